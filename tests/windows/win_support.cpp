/*
 * Gives the Windows tests their file helpers, a polling wait, a message marker window and direct
 * access to the guardian service. The file helpers use the ANSI Win32 calls and mostly pass over
 * failures in silence, so a test has to check the result it depends on. RawRemove builds on the
 * others: it polls RawState through WaitFor until the service stops, then RawExists until its
 * entry is gone. PostedMarker depends on its creating thread running a message loop.
 */
#include "win_support.h"

#include "setup/ServiceControl.h"

namespace wintest {

void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::string name = data.cFileName;
            // In a do-while, continue still evaluates the condition, so the search moves on to the
            // next entry.
            if (name == "." || name == "..") continue;
            std::string path = folder + "\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                // DeleteFileA refuses a read-only file, so the attributes are reset first.
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(find, &data));
        // The search handle keeps the folder in use, so it is closed before RemoveDirectoryA,
        // which also needs the folder to be empty.
        FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
}

std::string FreshFolder(const std::string& name) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // GetTempPathA ends its result with a backslash, so the name is appended directly.
    std::string folder = std::string(temp) + name;
    RemoveTree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// An empty file and one that cannot be opened both return an empty string; ok tells them apart.
std::string ReadBytes(const std::string& path, bool* ok) {
    if (ok) *ok = false;
    // Sharing for writing lets a file be read while another process still has it open for writing.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::string();
    std::string bytes;
    // A 10000-byte file arrives as 4096, 4096 and 1808 bytes; the next read succeeds with got at
    // 0, which ends the loop.
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got) bytes.append(buffer, got);
    CloseHandle(h);
    if (ok) *ok = true;
    return bytes;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    // CREATE_ALWAYS is denied on an existing read-only, hidden or system file, so those attributes
    // are cleared first.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
}

void CopyTree(const std::string& from, const std::string& to) {
    // An existing target folder is kept: its files of the same name are overwritten and its other
    // files stay.
    CreateDirectoryA(to.c_str(), nullptr);
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((from + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            CopyTree(from + "\\" + name, to + "\\" + name);
        else
            CopyFileA((from + "\\" + name).c_str(), (to + "\\" + name).c_str(), FALSE);
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs) {
    ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (condition()) return true;
        // The last check catches a condition that came true during the final sleep.
        if (GetTickCount64() > end) return condition();
        Sleep(20);
    }
}

namespace {
const UINT kMarkerMessage = WM_APP + 1;
}  // namespace

PostedMarker::PostedMarker() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"FbsPostedMarker";
    RegisterClassW(&wc);  // fails harmlessly once the class exists
    hwnd_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            wc.hInstance, nullptr);
    // Messages sent during creation arrive before this pointer is set; Proc then sees null and
    // leaves them to DefWindowProcW. The window keeps this object's address, so the object must
    // stay in place.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

PostedMarker::~PostedMarker() { DestroyWindow(hwnd_); }

// Posting returns at once; onMessage runs only when the owning thread dispatches the message.
void PostedMarker::Post() const { PostMessageW(hwnd_, kMarkerMessage, 0, 0); }

LRESULT CALLBACK PostedMarker::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<PostedMarker*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == kMarkerMessage && self) {
        if (self->onMessage) self->onMessage();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// Raw access to the real manager, apart from the code under test.
DWORD RawState() {
    SC_HANDLE m = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!m) return 0;
    // No service state has the value 0 (SERVICE_STOPPED is 1), so 0 can stand for an unreadable
    // state.
    DWORD state = 0;
    if (SC_HANDLE s = OpenServiceA(m, setup::kGuardianService, SERVICE_QUERY_STATUS)) {
        SERVICE_STATUS st{};
        if (QueryServiceStatus(s, &st)) state = st.dwCurrentState;
        CloseServiceHandle(s);
    }
    CloseServiceHandle(m);
    return state;
}

bool RawExists() {
    SC_HANDLE m = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE s = OpenServiceA(m, setup::kGuardianService, SERVICE_QUERY_STATUS);
    if (s) CloseServiceHandle(s);
    CloseServiceHandle(m);
    return s != nullptr;
}

// Stops and deletes the stand-in service; one that refuses the stop has its
// process ended.
void RawRemove() {
    SC_HANDLE m = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (SC_HANDLE s = OpenServiceA(m, setup::kGuardianService, SERVICE_ALL_ACCESS)) {
        SERVICE_STATUS st{};
        ControlService(s, SERVICE_CONTROL_STOP, &st);
        // State 0 counts as stopped, so a service that can no longer be read does not hold up the
        // wait.
        auto stopped = [] { DWORD state = RawState(); return state == 0 || state == SERVICE_STOPPED; };
        if (!wintest::WaitFor(stopped, 3000)) {
            // The stand-in's own control ends it when it refuses the stop.
            ControlService(s, 200, &st);
            wintest::WaitFor(stopped);
        }
        // This only marks the service for deletion; the entry goes once the service has stopped
        // and its open handles are closed, hence the closing before the final wait.
        DeleteService(s);
        CloseServiceHandle(s);
    }
    CloseServiceHandle(m);
    wintest::WaitFor([] { return !RawExists(); });
}

}  // namespace wintest
