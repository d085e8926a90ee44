// The one seam between the tool's actions and the Windows services they call.
//
// Every call that an action makes to the service manager, the process
// snapshot, the shell or the kernel goes through Win(), so that a test can
// put a fake in its place for the failures Windows will not produce on
// request (no administrator rights, a service that vanishes between two
// calls). The real implementation forwards each call unchanged; no rule of
// the tool lives here.
#pragma once

#include <windows.h>
#include <winsvc.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdint>
#include <string>

#include "win/UniqueHandle.h"

namespace win {

// The ANSI process entry whatever UNICODE says; its size is fixed by Windows.
using ProcessEntryA = tagPROCESSENTRY32;
static_assert(sizeof(ProcessEntryA) == 296, "ANSI PROCESSENTRY32 is 296 bytes");

class IWinApi {
public:
    virtual ~IWinApi() = default;

    // Service control manager.
    virtual SC_HANDLE OpenSCManagerA(LPCSTR machine, LPCSTR database, DWORD access) = 0;
    virtual SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR name, DWORD access) = 0;
    virtual BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status) = 0;
    virtual BOOL StartServiceA(SC_HANDLE service, DWORD argc, LPCSTR* argv) = 0;
    virtual BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status) = 0;
    virtual BOOL CloseServiceHandle(SC_HANDLE handle) = 0;
    virtual DWORD GetLastError() = 0;

    // Process snapshot (tool-help), ANSI entries.
    virtual HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId) = 0;
    virtual BOOL Process32First(HANDLE snapshot, ProcessEntryA* entry) = 0;
    virtual BOOL Process32Next(HANDLE snapshot, ProcessEntryA* entry) = 0;
    virtual BOOL CloseHandle(HANDLE handle) = 0;

    // Shell.
    virtual int SHFileOperationA(LPSHFILEOPSTRUCTA operation) = 0;
    virtual HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                                    LPCSTR folder, INT show) = 0;

    // Kernel.
    virtual UINT WinExec(LPCSTR commandLine, UINT show) = 0;
    virtual UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) = 0;
    virtual DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) = 0;
    virtual void Sleep(DWORD milliseconds) = 0;
    // Milliseconds of elapsed time since some fixed moment; never the time of day.
    virtual std::uint64_t ElapsedMilliseconds() = 0;
};

// The implementation in force: the real one unless a test has replaced it.
IWinApi& Win();
// The implementation that calls Windows; a fake may forward to it.
IWinApi& RealWin();

// Puts a replacement in force for its lifetime (tests only; not thread-safe).
class ScopedWinApi {
public:
    explicit ScopedWinApi(IWinApi& replacement);
    ~ScopedWinApi();
    ScopedWinApi(const ScopedWinApi&) = delete;
    ScopedWinApi& operator=(const ScopedWinApi&) = delete;

private:
    IWinApi* previous_;
};

// Handles that are closed through the seam.
inline BOOL CloseThroughSeam(HANDLE handle) { return Win().CloseHandle(handle); }
inline BOOL CloseServiceThroughSeam(SC_HANDLE handle) { return Win().CloseServiceHandle(handle); }
using SeamHandle = UniqueHandle<HANDLE, CloseThroughSeam>;
using SeamServiceHandle = UniqueHandle<SC_HANDLE, CloseServiceThroughSeam>;

// The running executable's folder with a trailing "\", in the ANSI code page.
std::string ProgramFolder();
// True only when a file (not a folder) exists at the path; never raises.
bool FileExists(const std::string& path);

}  // namespace win
