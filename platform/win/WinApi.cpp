/*
 * Routes the tool's Windows calls through one replaceable object. Callers reach it by Win(), which
 * follows a pointer that starts at the real implementation and that ScopedWinApi swaps for its
 * lifetime. ProgramFolder goes through that pointer too, while FileExists asks Windows directly,
 * so a replacement does not affect it.
 */
#include "win/WinApi.h"

#include <vector>

namespace win {
namespace {

class RealWinApi final : public IWinApi {
public:
    // The leading :: selects the Windows function. Without it this method would call itself
    // without end, and the same holds for the methods below that share a Windows name.
    SC_HANDLE OpenSCManagerA(LPCSTR machine, LPCSTR database, DWORD access) override {
        return ::OpenSCManagerA(machine, database, access);
    }
    SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR name, DWORD access) override {
        return ::OpenServiceA(manager, name, access);
    }
    BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status) override {
        return ::QueryServiceStatus(service, status);
    }
    BOOL StartServiceA(SC_HANDLE service, DWORD argc, LPCSTR* argv) override {
        return ::StartServiceA(service, argc, argv);
    }
    BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status) override {
        return ::ControlService(service, control, status);
    }
    BOOL CloseServiceHandle(SC_HANDLE handle) override { return ::CloseServiceHandle(handle); }
    DWORD GetLastError() override { return ::GetLastError(); }

    HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId) override {
        return ::CreateToolhelp32Snapshot(flags, processId);
    }
    BOOL Process32First(HANDLE snapshot, ProcessEntryA* entry) override {
        return ::Process32First(snapshot, entry);
    }
    BOOL Process32Next(HANDLE snapshot, ProcessEntryA* entry) override {
        return ::Process32Next(snapshot, entry);
    }
    BOOL CloseHandle(HANDLE handle) override { return ::CloseHandle(handle); }

    int SHFileOperationA(LPSHFILEOPSTRUCTA operation) override {
        return ::SHFileOperationA(operation);
    }
    HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                            LPCSTR folder, INT show) override {
        return ::ShellExecuteA(owner, verb, file, parameters, folder, show);
    }

    UINT WinExec(LPCSTR commandLine, UINT show) override { return ::WinExec(commandLine, show); }
    UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) override {
        return ::GetWindowsDirectoryA(buffer, size);
    }
    DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) override {
        return ::GetModuleFileNameA(module, buffer, size);
    }
    void Sleep(DWORD milliseconds) override { ::Sleep(milliseconds); }
    // The 64-bit counter does not wrap after about 49.7 days as the 32-bit one does, so
    // differences stay valid.
    std::uint64_t ElapsedMilliseconds() override { return ::GetTickCount64(); }
};

RealWinApi real;
IWinApi* current = &real;

}  // namespace

IWinApi& Win() { return *current; }
IWinApi& RealWin() { return real; }

// Only the address is kept, so the replacement must outlive this object. Nested scopes must end in
// reverse order, because each restores what it found.
ScopedWinApi::ScopedWinApi(IWinApi& replacement) : previous_(current) { current = &replacement; }
// A SeamHandle looks up the implementation when it closes, so one opened under the replacement
// should be closed before this point.
ScopedWinApi::~ScopedWinApi() { current = previous_; }

std::string ProgramFolder() {
    // The buffer grows until the whole path fits: a path may exceed MAX_PATH.
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        DWORD size = static_cast<DWORD>(buffer.size());
        DWORD length = Win().GetModuleFileNameA(nullptr, buffer.data(), size);
        if (length == 0) return std::string();
        // A complete path returns its length without the terminator, which is less than size. A
        // truncated one returns size itself, so the loop retries with a doubled buffer.
        if (length < size) {
            std::string path(buffer.data(), length);
            // For "C:\Tools\setup.exe" the last separator is at index 8, so nine characters
            // remain: "C:\Tools\". With no separator, npos + 1 wraps to 0 and the result is empty.
            return path.substr(0, path.find_last_of("\\/") + 1);
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool FileExists(const std::string& path) {
    DWORD attributes = ::GetFileAttributesA(path.c_str());
    // A failed query of any kind, not only a missing file, gives false.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace win
