// Helpers of the in-process Windows tests: a seam that forwards to Windows
// unless a test overrides a call, a recorder of the boxes an action shows,
// and the stand-in server distribution built beside the tests.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "setup/ActionUi.h"
#include "vcl/Dialogs.h"
#include "win/WinApi.h"

namespace wintest {

// Every call goes to Windows; a test overrides what it needs.
class ForwardingWinApi : public win::IWinApi {
public:
    SC_HANDLE OpenSCManagerA(LPCSTR m, LPCSTR d, DWORD a) override {
        return win::RealWin().OpenSCManagerA(m, d, a);
    }
    SC_HANDLE OpenServiceA(SC_HANDLE m, LPCSTR n, DWORD a) override {
        return win::RealWin().OpenServiceA(m, n, a);
    }
    BOOL QueryServiceStatus(SC_HANDLE s, LPSERVICE_STATUS st) override {
        return win::RealWin().QueryServiceStatus(s, st);
    }
    BOOL StartServiceA(SC_HANDLE s, DWORD c, LPCSTR* v) override {
        return win::RealWin().StartServiceA(s, c, v);
    }
    BOOL ControlService(SC_HANDLE s, DWORD c, LPSERVICE_STATUS st) override {
        return win::RealWin().ControlService(s, c, st);
    }
    BOOL CloseServiceHandle(SC_HANDLE h) override { return win::RealWin().CloseServiceHandle(h); }
    DWORD GetLastError() override { return win::RealWin().GetLastError(); }
    HANDLE CreateToolhelp32Snapshot(DWORD f, DWORD p) override {
        return win::RealWin().CreateToolhelp32Snapshot(f, p);
    }
    BOOL Process32First(HANDLE s, win::ProcessEntryA* e) override {
        return win::RealWin().Process32First(s, e);
    }
    BOOL Process32Next(HANDLE s, win::ProcessEntryA* e) override {
        return win::RealWin().Process32Next(s, e);
    }
    BOOL CloseHandle(HANDLE h) override { return win::RealWin().CloseHandle(h); }
    int SHFileOperationA(LPSHFILEOPSTRUCTA op) override { return win::RealWin().SHFileOperationA(op); }
    HINSTANCE ShellExecuteA(HWND o, LPCSTR v, LPCSTR f, LPCSTR p, LPCSTR d, INT s) override {
        return win::RealWin().ShellExecuteA(o, v, f, p, d, s);
    }
    UINT WinExec(LPCSTR c, UINT s) override { return win::RealWin().WinExec(c, s); }
    UINT GetWindowsDirectoryA(LPSTR b, UINT s) override {
        return win::RealWin().GetWindowsDirectoryA(b, s);
    }
    DWORD GetModuleFileNameA(HMODULE m, LPSTR b, DWORD s) override {
        return win::RealWin().GetModuleFileNameA(m, b, s);
    }
    void Sleep(DWORD ms) override { win::RealWin().Sleep(ms); }
    std::uint64_t ElapsedMilliseconds() override { return win::RealWin().ElapsedMilliseconds(); }
};

// Records every box; the warning box answers from a queue (Cancel when empty).
class RecordingUi : public setup::IActionUi {
public:
    std::vector<std::string> shown;
    std::deque<int> answers;
    std::vector<std::string> asked;
    int terminates = 0;
    std::function<void()> onShow;  // runs inside each plain box

    void ShowMessage(const std::string& utf8Text) override {
        shown.push_back(utf8Text);
        if (onShow) onShow();
    }
    int AskYesNoCancel(const std::string& utf8Text) override {
        asked.push_back(utf8Text);
        if (answers.empty()) return vcl::mrCancel;
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    void Terminate() override { ++terminates; }
};

// A hidden window of the test's thread: each message posted to it runs
// onMessage when a loop handles it, so a test sees where the application's
// handling of waiting messages happens.
class PostedMarker {
public:
    PostedMarker();
    ~PostedMarker();
    PostedMarker(const PostedMarker&) = delete;
    PostedMarker& operator=(const PostedMarker&) = delete;
    void Post() const;
    std::function<void()> onMessage;

private:
    HWND hwnd_ = nullptr;
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
};

// A Unix path of the build as the Windows path Wine maps it to (drive Z:).
inline std::string UnixToWindows(const std::string& unixPath) {
    std::string path = "Z:" + unixPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// The stand-in distribution: GDS32.DLL and Firebird-2\bin\*.exe below it.
inline std::string FixtureDist() { return UnixToWindows(FBS_FIXTURE_DIST) + "\\"; }
inline std::string FixtureBin() { return FixtureDist() + "Firebird-2\\bin\\"; }

// A fresh folder below the system's temporary folder.
std::string FreshFolder(const std::string& name);
void RemoveTree(const std::string& folder);
std::string ReadBytes(const std::string& path, bool* ok = nullptr);
void WriteBytes(const std::string& path, const std::string& bytes);
void CopyTree(const std::string& from, const std::string& to);

// Polls until the condition holds or the time is up; its last answer.
bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs = 10000);

// Raw calls to the real service manager, apart from the code under test,
// on the guardian service: its state (0 when it cannot be read), whether it
// exists, and its removal (stopped first; one that refuses the stop is ended
// by the stand-in's own control).
DWORD RawState();
bool RawExists();
void RawRemove();

}  // namespace wintest
