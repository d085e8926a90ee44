// The end-to-end driver: starts the real tool in a folder of its own, finds
// its windows, reads and drives its controls and boxes, and checks what it
// left behind. Every wait is bounded, and a tool still running when its
// Tool object goes away is killed, so a case can never hang a test run.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

// Longest wait for the tool's first window (a cold Wine start is slow).
inline constexpr Ms kStartTimeout = 20s;
// Default for every other wait.
inline constexpr Ms kWaitTimeout = 10s;

// ---- texts and paths -------------------------------------------------------

std::wstring Utf8ToWide(const std::string& utf8);
std::string WideToUtf8(const std::wstring& wide);
std::wstring AnsiToWide(const std::string& ansi);
std::string WideToAnsi(const std::wstring& wide);
// Shows control characters, so a failed comparison of texts is readable.
std::string Printable(const std::wstring& text);

// A Unix path (as CMake gives it) as the Windows path Wine maps it to.
std::string UnixToWindows(const std::string& unixPath);
// The built tool, as the build names it (a Windows path).
std::string ToolExe();
// A file of the Windows build tree by its path relative to the build's top
// (for instance "tests/fixtures/instreg.exe"), as a Windows path.
std::string BuildFile(const std::string& relative);
// A file of the source tree by its path relative to the top.
std::string SourceFile(const std::string& relative);

// ---- files -----------------------------------------------------------------

std::optional<std::string> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);    // a file, not a folder
bool FolderExists(const std::string& path);
void MakeFolders(const std::string& path);   // with every missing parent
void RemoveTree(const std::string& path);    // nothing when it is missing
std::string ParentFolder(const std::string& path);

// The prefix's own files that the set-up action writes (a 32-bit process's
// system32 is syswow64 on disk).
inline const std::string kServices = "C:\\windows\\system32\\drivers\\etc\\services";
inline const std::string kLibrary = "C:\\windows\\system32\\GDS32.DLL";

// The prefix's services file and system-folder library as they are when it
// is made, put back so when it ends: each file's bytes, neither left
// read-only, and a library (or a folder of its name) that was not there
// removed.
class SetUpFilesKept {
public:
    SetUpFilesKept();
    ~SetUpFilesKept();
    SetUpFilesKept(const SetUpFilesKept&) = delete;
    SetUpFilesKept& operator=(const SetUpFilesKept&) = delete;
    // The services file's bytes as they were; none when there was no file.
    const std::optional<std::string>& Services() const { return services_; }

private:
    std::optional<std::string> services_, library_;
};

// Keeps the set-up action's first two stages silent while it lives: the
// services file holds the port line and the system folder a library; both
// are put back as they were when it ends.
class QuietFirstStages {
public:
    QuietFirstStages();

private:
    SetUpFilesKept kept_;
};

// Every file below a folder with its bytes, by path relative to the folder.
using Tree = std::map<std::string, std::string>;
Tree ReadTree(const std::string& folder);

// The last access time of a file (0 when it cannot be read), and a way to
// put it back before its last write, so that a later read of the file shows
// (the file system updates it on a read once it is older than the write).
std::uint64_t LastAccess(const std::string& path);
void AgeLastAccess(const std::string& path);

// ---- the registry ----------------------------------------------------------

// A text value under HKEY_CURRENT_USER; nullopt when the key or the value is
// missing.
std::optional<std::string> RegText(const std::string& key, const std::string& name);
bool RegKeyExists(const std::string& key);
void RegSetText(const std::string& key, const std::string& name, const std::string& value);
void RegDeleteTree(const std::string& key);  // nothing when it is missing

// ---- the sandbox -----------------------------------------------------------

// A fresh program folder under C:\e2e\, emptied when it is made; the tool's
// exe is copied into it under the given file name.
class Sandbox {
public:
    // name: the folder's name below C:\e2e (the case's name makes a good one).
    Sandbox(const std::string& name, const std::string& exeName = "FbSetup.exe");

    const std::string& Folder() const { return folder_; }     // ends without "\"
    const std::string& ExePath() const { return exePath_; }
    // The path of a file in the folder ("TempLates\\config\\baze.ini").
    std::string Path(const std::string& relative) const;

    // Writes a file below the folder, making its folders.
    void Write(const std::string& relative, const std::string& bytes) const;
    // Copies a file into the folder under a relative name.
    void Copy(const std::string& from, const std::string& relative) const;
    std::optional<std::string> Read(const std::string& relative) const;
    bool Exists(const std::string& relative) const;

private:
    std::string folder_;
    std::string exePath_;
};

// ---- the tool's process ----------------------------------------------------

struct StartOptions {
    int show = SW_SHOWNORMAL;                 // STARTUPINFO.wShowWindow
    std::string workingFolder;                // empty: the exe's folder
    std::string arguments;                    // after the exe's quoted path
    // Added to the tool's environment (name, value).
    std::vector<std::pair<std::string, std::string>> env;
};

class Tool {
public:
    // Starts the exe; throws when CreateProcess fails.
    explicit Tool(const std::string& exePath, const StartOptions& options = {});
    // Kills the tool when it still runs.
    ~Tool();
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;

    DWORD Pid() const { return pi_.dwProcessId; }
    DWORD Tid() const { return pi_.dwThreadId; }
    HANDLE Process() const { return pi_.hProcess; }

    bool Running() const;
    // The exit code, or nullopt when the tool still runs after the timeout.
    std::optional<DWORD> WaitExit(Ms timeout = kWaitTimeout);
    // WaitExit, and when it times out kill the tool and return nullopt.
    std::optional<DWORD> WaitExitOrKill(Ms timeout = kWaitTimeout);
    void Kill();

    // The main window (caption "Настройка"), once it is visible (or once it
    // exists, when visible is false); nullptr after the timeout or when the
    // tool has ended.
    HWND WaitMainWindow(Ms timeout = kStartTimeout, bool visible = true);
    // The application's own top-level window, the owner of the main window
    // (the taskbar entry); nullptr when there is none.
    HWND AppWindow() const;
    HWND MainWindow() const { return main_; }
    // A control of the main window by its id (the ids of the controls below).
    HWND Control(int id) const;

    // The visible top-level windows of the tool, in z-order.
    std::vector<HWND> TopWindows() const;
    // A visible top-level window of the tool with this caption, waiting up
    // to the timeout; nullptr when none came.
    HWND WaitWindow(const std::wstring& caption, Ms timeout = kWaitTimeout) const;
    // A visible top-level window with a caption other than the main window
    // and the application's window (a box), by its window class when one is
    // given; nullptr when none came.
    HWND WaitBox(Ms timeout = kWaitTimeout, const std::wstring& windowClass = L"") const;
    // True when no box comes within the time (a short look).
    bool NoBoxFor(Ms time = 1500ms) const;
    // Every top-level window of the tool, visible or not, for a message.
    std::string DescribeWindows() const;
    // The tool's hint window while one is shown, else nullptr.
    HWND ShownHint() const;

    // The window of the tool's thread that holds the keyboard focus, and
    // the active one.
    HWND Focus() const;
    HWND Active() const;
    // Waits until the focus is on the window; false after the timeout.
    bool WaitFocus(HWND hwnd, Ms timeout = kWaitTimeout) const;

    // Waits until the tool's thread has handled every message sent before
    // (a round trip to its window); false when it did not answer in time.
    bool Settle(Ms timeout = kWaitTimeout) const;

private:
    PROCESS_INFORMATION pi_{};
    HWND main_ = nullptr;
};

// ---- the main window's controls --------------------------------------------

enum ControlId : int {
    Ed_SERVER = 101,
    Ed_BASE = 102,
    BB_BASE = 103,
    BB_FBInstall = 104,
    M_Messech = 105,
    BB_FBCheck = 106,
    BB_Services = 107,
    BB_Load = 108,
    BB_Close = 109,
    BB_Save = 110,
    GroupBox1 = 111,
    Panel1 = 112,
};
// "Ed_SERVER" for Ed_SERVER and so on; the number for an unknown id.
std::string ControlName(int id);
// The id of a control window, or 0.
int IdOf(HWND hwnd);

// ---- windows ---------------------------------------------------------------

// The window's text (WM_GETTEXT, wide).
std::wstring Text(HWND hwnd);
// The same as bytes of the ANSI code page (a field's data text).
std::string AnsiText(HWND hwnd);
void SetText(HWND hwnd, const std::wstring& text);
void SetAnsiText(HWND hwnd, const std::string& text);
std::wstring ClassOf(HWND hwnd);
// The selection of an edit or memo (EM_GETSEL): start, end.
std::pair<int, int> Selection(HWND hwnd);
// The window's rectangle relative to its parent's client area (for a
// top-level window: the screen).
RECT RectInParent(HWND hwnd);
RECT ClientRect(HWND hwnd);
RECT ScreenRect(HWND hwnd);
std::string Describe(const RECT& r);  // "left, top, width, height"
// The child windows (direct children only), in z-order.
std::vector<HWND> Children(HWND parent);
// A direct child by class and text; nullptr when none.
HWND ChildByText(HWND parent, const std::wstring& windowClass, const std::wstring& text);

// ---- input -----------------------------------------------------------------

// Makes the window the foreground window, so that keys reach the tool.
bool BringToFront(HWND hwnd);
// Presses a button as a click does (posted BM_CLICK, so a handler that
// opens a box does not hold the driver).
void Click(HWND button);
// Real keys through SendInput to the foreground window. A key is a virtual
// key code; the modifiers are held around it.
enum Mod : unsigned { kNone = 0, kShift = 1, kCtrl = 2, kAlt = 4 };
void Key(WORD vk, unsigned mods = kNone);
void Tab();
void ShiftTab();
void Enter();
void Space();
void Esc();
void AltF4();
// Alt with a letter as the tool's thread sees it (WM_SYSKEYDOWN/WM_SYSCHAR
// posted to the focused window); the letter may be Cyrillic.
void AltLetter(HWND focused, wchar_t letter);
// A key posted to a window (WM_KEYDOWN, WM_KEYUP; the tool's loop makes
// the character of it), for a window that is not in front.
void PostKey(HWND hwnd, WORD vk);
// Characters posted to a window (WM_CHAR), as typing them gives; any
// character, Cyrillic ones included.
void PostChars(HWND hwnd, const std::wstring& chars);
// A real click of the left mouse button in the middle of a window (it goes
// wherever the system sends it: nowhere when the window is disabled).
void MouseClick(HWND hwnd);
// Moves the mouse pointer to the middle of a window (real input).
void MouseTo(HWND hwnd);
// The close box of a window's title bar (WM_SYSCOMMAND SC_CLOSE).
void CloseBox(HWND hwnd);
// A quit message to the tool's thread, as the terminate request posts it.
void PostQuit(DWORD tid);

// ---- boxes -----------------------------------------------------------------

// Answer codes.
enum Answer : int { kOK = 1, kCancel = 2, kAbort = 3, kRetry = 4, kIgnore = 5, kYes = 6, kNo = 7 };

struct BoxButton {
    HWND hwnd;
    int id;
    std::wstring caption;
};

struct Box {
    HWND hwnd = nullptr;
    std::wstring windowClass;
    std::wstring caption;
    std::wstring text;          // the message, exactly as the box holds it
    bool hasIcon = false;
    std::vector<BoxButton> buttons;  // left to right

    // Captions of the buttons, left to right.
    std::vector<std::wstring> Captions() const;
    // The button with this answer id; nullptr when none.
    HWND Button(int id) const;
    bool IsSystemBox() const { return windowClass == L"#32770"; }
};

// Reads a box: the class library's message form (text: STATIC id 50; icon:
// STATIC id 51; buttons: BUTTON children with their answer ids) or the
// system's message box ("#32770", text in its static control).
Box ReadBox(HWND hwnd);
// Waits for a box of the tool and reads it; a Box with hwnd nullptr when
// none came.
Box WaitReadBox(const Tool& tool, Ms timeout = kWaitTimeout);
// Waits until the box's window is gone; false after the timeout.
bool WaitGone(HWND hwnd, Ms timeout = kWaitTimeout);

// The button sets of the class library's boxes, left to right.
extern const std::vector<std::wstring> kPlainButtons;          // "OK"
extern const std::vector<std::wstring> kYesNoCancelButtons;    // "&Yes" "&No" "Cancel"
extern const std::vector<std::wstring> kAbortRetryIgnoreButtons;  // "&Abort" "&Retry" "&Ignore"

// What each kind of box must look like when it opens: caption, text (exact),
// icon, buttons left to right, and the first focus (on the leftmost button).
::testing::AssertionResult IsPlainBox(const Tool& tool, const Box& box, const std::wstring& title,
                                      const std::wstring& text);
::testing::AssertionResult IsWarningBox(const Tool& tool, const Box& box, const std::vector<std::wstring>& buttons,
                                        const std::wstring& text);
::testing::AssertionResult IsErrorBox(const Box& box, const std::wstring& title, const std::wstring& text);

// The ways a user ends a box; Terminate is the quit message that a
// terminate request posts to the box's thread.
enum class BoxKey { Click, Enter, Space, Esc, CloseBox, AltF4, Letter, Terminate };
std::string BoxKeyName(BoxKey key);
inline void PrintTo(BoxKey key, std::ostream* os) { *os << BoxKeyName(key); }
// Acts on an open box: Click presses the button with the id; Letter types
// the underlined letter of that button's caption; the keys go to the box,
// brought in front first.
void ActOnBox(const Box& box, BoxKey key, int id = kOK);

// ---- the exe's resources ---------------------------------------------------

// Rewrites the RCDATA resources of an exe file for which rewrite gives a new
// content (nullopt leaves a resource as it is); the number rewritten.
int RewriteResources(const std::string& exePath,
                     const std::function<std::optional<std::string>(const std::string&)>& rewrite);

}  // namespace e2e
