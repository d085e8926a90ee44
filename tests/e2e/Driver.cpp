/*
 * Runs the tool under test as a separate process and drives it through Win32 calls and messages. A
 * Sandbox gives a test a fresh folder with a copy of the exe, a Tool starts it and finds its
 * windows by process id, and the free functions read those windows, send them input and turn
 * message boxes into Box values for the Is...Box checks. Because the tool's thread runs on its
 * own, its windows are mostly polled for through WaitFor. WaitMainWindow has to succeed first:
 * Control, AppWindow and Settle work from the handle it stores. Failed file and resource writes
 * throw through Fail, whereas window lookups report a miss as null, empty or false.
 */
#include "Driver.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace e2e {

namespace {

// Two passes: the first call, with no buffer, returns the length, the second fills the string. The
// explicit length means that no terminator is counted and embedded zeros survive. Empty input
// returns early because the API treats a length of 0 as an error.
std::wstring Convert(UINT cp, const std::string& s) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(cp, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(cp, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// The same two passes in the other direction. The last two arguments must be null for UTF-8; for
// the ANSI code page it means that characters it lacks are replaced without notice.
std::string Convert(UINT cp, const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// Adds the calling thread's last error code in decimal, so code 5 reads "(error 5)".
void Fail(const std::string& what) {
    throw std::runtime_error(what + " (error " + std::to_string(GetLastError()) + ")");
}

// Polls the condition and tests it before the clock, so a timeout of 0 still gets one check. The
// wait can outlast its timeout by a step plus the time the condition itself takes.
template <class Pred>
bool WaitFor(Ms timeout, Pred pred, Ms step = 25ms) {
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(step);
    }
}

// Adds a backslash only where the folder does not already end in a separator. "C:\a" and "" give
// "C:\a\", and joining "*" to that gives "C:\a\*", which is how ReadTreeInto forms its pattern for
// the root.
std::string Joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    char last = folder.back();
    return (last == '\\' || last == '/') ? folder + name : folder + "\\" + name;
}

// Bounds a single message. A condition that sends several can therefore hold WaitFor well past the
// timeout its caller gave.
constexpr DWORD kSendTimeoutMs = 5000;
// Never SMTO_ABORTIFHUNG: Wine counts a thread as hung when its last
// message fetch is 5 s old and it is not waiting on its queue. A handler
// that ran for 5 s and has just created its box is such a thread until the
// box's loop first fetches, and a read of the box would come back empty at
// once. The timeout alone bounds a real hang.
constexpr UINT kSendFlags = SMTO_NORMAL;

// A failed or timed-out send returns 0, which a caller cannot tell from a real answer of 0; Text
// then yields an empty string.
LRESULT SendTimeout(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(hwnd, msg, w, l, kSendFlags, kSendTimeoutMs, &result)) return 0;
    return static_cast<LRESULT>(result);
}

}  // namespace

// ---- texts and paths -------------------------------------------------------

std::wstring Utf8ToWide(const std::string& utf8) { return Convert(CP_UTF8, utf8); }
std::string WideToUtf8(const std::wstring& wide) { return Convert(CP_UTF8, wide); }
// CP_ACP is the system's own ANSI code page, so the same bytes may give other characters on a
// machine with another locale.
std::wstring AnsiToWide(const std::string& ansi) { return Convert(CP_ACP, ansi); }
std::string WideToAnsi(const std::wstring& wide) { return Convert(CP_ACP, wide); }

// Makes line ends visible in failure messages: a carriage return and a line feed come out as the
// four characters \r\n instead of breaking the line.
std::string Printable(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L'\r') out += L"\\r";
        else if (c == L'\n') out += L"\\n";
        else if (c < 32) out += Utf8ToWide("\\x" + std::to_string(c));
        else out += c;
    }
    return WideToUtf8(out);
}

// Paths that do not begin with a slash pass through unchanged, so a Windows path may be given as
// well.
std::string UnixToWindows(const std::string& unixPath) {
    if (unixPath.empty() || unixPath[0] != '/') return unixPath;
    using DosName = WCHAR*(CDECL*)(const char*);
    // This export exists in Wine's kernel32 alone; on Windows the lookup gives null and the
    // fallback below is used.
    auto dosName = reinterpret_cast<DosName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    if (dosName) {
        if (WCHAR* w = dosName(unixPath.c_str())) {
            // Narrowed to the ANSI code page because the file functions here call the "A" versions
            // of the API.
            std::string s = WideToAnsi(w);
            // Wine allocates the returned name on the process heap and leaves it to the caller to
            // free.
            HeapFree(GetProcessHeap(), 0, w);
            return s;
        }
    }
    // Wine by default maps drive Z: to the Unix root, so "/tmp/a" becomes "Z:\tmp\a".
    std::string s = "Z:" + unixPath;
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

// The E2E_ macros here and below must be defined by the build as string literals holding paths.
std::string ToolExe() { return UnixToWindows(E2E_TOOL_EXE); }
std::string BuildFile(const std::string& relative) {
    return UnixToWindows(std::string(E2E_BUILD_DIR) + "/" + relative);
}
std::string SourceFile(const std::string& relative) {
    return UnixToWindows(std::string(E2E_SOURCE_DIR) + "/" + relative);
}

// ---- files -----------------------------------------------------------------

std::optional<std::string> ReadFileBytes(const std::string& path) {
    // Shares reading and writing, so a file that the tool still holds open for writing can be read
    // too, provided the tool shares it for reading.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // No value means that the file could not be opened; an empty file gives an empty string
    // instead.
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
    CloseHandle(h);
    return bytes;
}

// Replaces the whole file. CREATE_ALWAYS refuses an existing file that is read-only, which is why
// ~SetUpFilesKept resets the attributes before it writes.
void WriteFileBytes(const std::string& path, const std::string& bytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) Fail("cannot create " + path);
    DWORD put = 0;
    // Empty input skips the write and leaves a file of zero bytes. Otherwise a write that stored
    // fewer bytes than asked counts as a failure.
    bool ok = bytes.empty() || (WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
                                put == bytes.size());
    // Closed before the check, so that the exception does not leak the handle.
    CloseHandle(h);
    if (!ok) Fail("cannot write " + path);
}

// Takes both files into memory at construction; a file that cannot be opened is remembered as
// having no value.
SetUpFilesKept::SetUpFilesKept() : services_(ReadFileBytes(kServices)), library_(ReadFileBytes(kLibrary)) {}

// Puts the remembered bytes back. The attributes are reset first, since a test may have left a
// file read-only and it could then be neither overwritten nor deleted.
SetUpFilesKept::~SetUpFilesKept() {
    SetFileAttributesA(kServices.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (services_) WriteFileBytes(kServices, *services_);
    SetFileAttributesA(kLibrary.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The path may now hold a file or an empty folder. DeleteFileA removes the one and
    // RemoveDirectoryA the other; the call that does not fit fails without effect. After that a
    // library that was absent at the start stays absent.
    DeleteFileA(kLibrary.c_str());
    RemoveDirectoryA(kLibrary.c_str());
    if (library_) WriteFileBytes(kLibrary, *library_);
}

// The member kept_ is built before this body runs, so it has read the real files before they are
// overwritten. Its destructor puts them back even if a write here throws.
QuietFirstStages::QuietFirstStages() {
    if (!kept_.Services()) throw std::runtime_error("the prefix has no services file");
    WriteFileBytes(kServices, "gds_db 3050/tcp\r\n");
    WriteFileBytes(kLibrary, "stand-in");
}

// True for files alone; a folder of that name gives false, unlike Sandbox::Exists.
bool FileExists(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    // The invalid value has every bit set, the folder bit included, so without the first test a
    // missing path would pass for a folder.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Cuts at the last separator of either kind: "C:\a\b" gives "C:\a", "C:\a" gives "C:", and a bare
// name gives an empty string.
std::string ParentFolder(const std::string& path) {
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// Creates missing parents first, by recursion, and returns at once where the folder is already
// there.
void MakeFolders(const std::string& path) {
    if (path.empty() || FolderExists(path)) return;
    std::string parent = ParentFolder(path);
    // For "C:\a" the parent is "C:"; the test for the colon ends the recursion at the drive, which
    // cannot be created.
    if (!parent.empty() && parent.back() != ':') MakeFolders(parent);
    // An existing folder is no error here. "C:\a\" needs this: its parent "C:\a" is made by the
    // recursion, and creating "C:\a\" then finds it in place.
    if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        Fail("cannot create folder " + path);
}

// Deletes depth first, because Windows removes a folder only when it is empty. A missing path
// counts as done; an entry that cannot be deleted throws, with part of the tree already gone.
void RemoveTree(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return;
    // Windows refuses to delete a read-only entry, so the attribute is cleared first.
    if (a & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(path.c_str(), a & ~FILE_ATTRIBUTE_READONLY);
    if (!(a & FILE_ATTRIBUTE_DIRECTORY)) {
        if (!DeleteFileA(path.c_str())) Fail("cannot delete " + path);
        return;
    }
    WIN32_FIND_DATAA fd;
    HANDLE f = FindFirstFileA(Joined(path, "*").c_str(), &fd);
    if (f != INVALID_HANDLE_VALUE) {
        do {
            std::string name = fd.cFileName;
            // Following "." or ".." would recurse into the folder itself or climb out of it.
            if (name != "." && name != "..") RemoveTree(Joined(path, name));
        } while (FindNextFileA(f, &fd));
        // The search keeps the folder open, so it has to be closed before the folder can be
        // removed.
        FindClose(f);
    }
    if (!RemoveDirectoryA(path.c_str())) Fail("cannot remove folder " + path);
}

namespace {
// Adds the entries below root to the map under paths relative to root. A subfolder a with a file
// b.txt gives the keys "a\" and "a\b.txt".
void ReadTreeInto(const std::string& root, const std::string& rel, Tree& out) {
    WIN32_FIND_DATAA fd;
    HANDLE f = FindFirstFileA(Joined(Joined(root, rel), "*").c_str(), &fd);
    // A folder that cannot be searched adds nothing, so ReadTree gives the same empty result for a
    // missing folder as for an empty one.
    if (f == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = fd.cFileName;
        if (name == "." || name == "..") continue;
        std::string r = rel.empty() ? name : rel + "\\" + name;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // The trailing backslash sets a folder apart from a file, and the entry makes empty
            // folders show up when two trees are compared.
            out[r + "\\"] = "";
            ReadTreeInto(root, r, out);
        } else {
            // A file that cannot be opened stays in the tree under a marker instead of looking
            // deleted.
            out[r] = ReadFileBytes(Joined(root, r)).value_or("<unreadable>");
        }
    } while (FindNextFileA(f, &fd));
    FindClose(f);
}
}  // namespace

Tree ReadTree(const std::string& folder) {
    Tree t;
    ReadTreeInto(folder, "", t);
    return t;
}

// Joins the two halves into one count of 100 ns units, so two results can be compared as numbers.
// 0 means that the attributes could not be read.
std::uint64_t LastAccess(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA d;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &d)) return 0;
    return (std::uint64_t(d.ftLastAccessTime.dwHighDateTime) << 32) | d.ftLastAccessTime.dwLowDateTime;
}

// Moves the access time back, so that a later read can show as a change in LastAccess. On a Linux
// mount with relatime, an access time older than the last write is one that the next read updates.
void AgeLastAccess(const std::string& path) {
    // The backup flag lets CreateFileA open folders as well as files, and the attribute right
    // alone is enough to set times.
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) Fail("cannot open " + path);
    FILETIME write;
    GetFileTime(h, nullptr, nullptr, &write);
    // One day before the last write.
    std::uint64_t t = (std::uint64_t(write.dwHighDateTime) << 32) | write.dwLowDateTime;
    // FILETIME counts units of 100 ns: 86,400 seconds times 10,000,000 is 864,000,000,000.
    t -= 864000000000ULL;
    FILETIME access{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
    // The null arguments leave the creation time and the write time as they are.
    BOOL ok = SetFileTime(h, nullptr, &access, nullptr);
    CloseHandle(h);
    if (!ok) Fail("cannot set the access time of " + path);
}

// ---- the registry ----------------------------------------------------------

std::optional<std::string> RegText(const std::string& key, const std::string& name) {
    // Like the other registry helpers here, works below HKEY_CURRENT_USER. A missing key, a
    // missing value and a value that is not text all give no result.
    HKEY h;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0, size = 0;
    std::optional<std::string> value;
    // The first query has no buffer and fetches just the type and the size in bytes; the second
    // reads the data.
    if (RegQueryValueExA(h, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        std::string s(size, '\0');
        if (RegQueryValueExA(h, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(s.data()), &size) ==
            ERROR_SUCCESS) {
            // The size includes the terminator if one was stored, so trailing zeros are dropped. A
            // value that holds nothing else becomes an empty string, which still differs from no
            // value.
            s.resize(size);
            while (!s.empty() && s.back() == '\0') s.pop_back();
            value = s;
        }
    }
    RegCloseKey(h);
    return value;
}

bool RegKeyExists(const std::string& key) {
    HKEY h;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
}

// Opens the key if it exists and otherwise creates it together with its missing parents.
void RegSetText(const std::string& key, const std::string& name, const std::string& value) {
    HKEY h;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr) !=
        ERROR_SUCCESS)
        Fail("cannot create key " + key);
    // The size of a REG_SZ value counts its terminating zero, so "ab" is stored as 3 bytes.
    LONG r = RegSetValueExA(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>(value.size() + 1));
    RegCloseKey(h);
    if (r != ERROR_SUCCESS) Fail("cannot set value " + name);
}

// Clears what is below the key, then removes the key itself if it is still there. The results are
// ignored, so an absent key is no error.
void RegDeleteTree(const std::string& key) {
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
}

// ---- the sandbox -----------------------------------------------------------

Sandbox::Sandbox(const std::string& name, const std::string& exeName) {
    // The name decides the folder, and whatever an earlier sandbox of that name left there is
    // deleted. Two sandboxes in use at the same time therefore need different names.
    folder_ = "C:\\e2e\\" + name;
    RemoveTree(folder_);
    MakeFolders(folder_);
    // Path needs folder_, so the order matters. With the exe inside the sandbox, a Tool started
    // without a working folder runs in the exe's own folder.
    exePath_ = Path(exeName);
    if (!CopyFileA(ToolExe().c_str(), exePath_.c_str(), FALSE)) Fail("cannot copy " + ToolExe() + " to " + exePath_);
}

std::string Sandbox::Path(const std::string& relative) const { return Joined(folder_, relative); }

// Creates the folders on the way, so a test can write "a\b.txt" without preparing "a".
void Sandbox::Write(const std::string& relative, const std::string& bytes) const {
    std::string p = Path(relative);
    MakeFolders(ParentFolder(p));
    WriteFileBytes(p, bytes);
}

void Sandbox::Copy(const std::string& from, const std::string& relative) const {
    std::string p = Path(relative);
    MakeFolders(ParentFolder(p));
    if (!CopyFileA(from.c_str(), p.c_str(), FALSE)) Fail("cannot copy " + from + " to " + p);
}

std::optional<std::string> Sandbox::Read(const std::string& relative) const { return ReadFileBytes(Path(relative)); }
// True for a folder as well as for a file.
bool Sandbox::Exists(const std::string& relative) const {
    return GetFileAttributesA(Path(relative).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// ---- the tool's process ----------------------------------------------------

namespace {
// Builds an environment block from the driver's own variables and the extra ones. Names are
// compared in upper case, as Windows ignores their case, and the last entry put wins: an extra
// "path" replaces an inherited "Path".
std::wstring EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::map<std::wstring, std::wstring> vars;  // by upper-case name
    std::vector<std::wstring> order;
    auto put = [&](const std::wstring& entry) {
        // The search starts at the second character because Windows keeps per-drive entries such
        // as "=C:=C:\dir", whose names begin with an equals sign.
        size_t eq = entry.find(L'=', 1);
        std::wstring name = entry.substr(0, eq);
        std::wstring key = name;
        CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
        if (!vars.count(key)) order.push_back(key);
        vars[key] = entry;
    };
    if (LPWCH block = GetEnvironmentStringsW()) {
        for (LPWCH p = block; *p; p += wcslen(p) + 1) put(p);
        FreeEnvironmentStringsW(block);
    }
    for (auto& [name, value] : extra) put(Utf8ToWide(name + "=" + value));
    // Windows expects the entries of an environment block in order of their names.
    std::sort(order.begin(), order.end());
    std::wstring out;
    for (auto& key : order) {
        out += vars[key];
        out += L'\0';
    }
    // A second zero after the last entry's own ends the block: A=1, zero, B=2, zero, zero.
    out += L'\0';
    return out;
}

// Carries the wanted process id into the EnumWindows callbacks and the matching windows back out,
// through the LPARAM.
struct FindData {
    DWORD pid;
    std::vector<HWND> found;
};

// Keeps the visible top-level windows of one process. Returning TRUE lets the enumeration go on to
// the next window.
BOOL CALLBACK CollectTop(HWND hwnd, LPARAM lp) {
    auto* d = reinterpret_cast<FindData*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == d->pid && IsWindowVisible(hwnd)) d->found.push_back(hwnd);
    return TRUE;
}

// The same, with hidden windows included.
BOOL CALLBACK CollectAllTop(HWND hwnd, LPARAM lp) {
    auto* d = reinterpret_cast<FindData*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == d->pid) d->found.push_back(hwnd);
    return TRUE;
}

// For a window of another process GetWindowTextW reads the caption that the system stores and
// sends no message, so it cannot block on a busy tool. It does not fetch the text of another
// process's controls; Text does that. Captions are cut at 511 characters.
std::wstring CaptionOf(HWND hwnd) {
    wchar_t buf[512];
    int n = GetWindowTextW(hwnd, buf, 512);
    return std::wstring(buf, n > 0 ? static_cast<size_t>(n) : 0);
}
}  // namespace

namespace {
// Every tool runs in one job that ends with the driver: a driver that
// crashes leaves no tool behind to hold the test run's output open.
HANDLE ToolJob() {
    // Created at the first call and then shared. The handle is not closed here: the system closes
    // it when the driver ends, and that ends the tools in the job. If the job cannot be created
    // the result is null and the constructor of Tool goes on without it.
    static HANDLE job = [] {
        HANDLE j = CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
        info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (j) SetInformationJobObject(j, JobObjectExtendedLimitInformation, &info, sizeof info);
        return j;
    }();
    return job;
}
}  // namespace

Tool::Tool(const std::string& exePath, const StartOptions& options) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(options.show);
    // The quotes keep a path with spaces together as the first word of the command line, from
    // which CreateProcessW takes the program.
    std::wstring cmd = L"\"" + AnsiToWide(exePath) + L"\"";
    if (!options.arguments.empty()) cmd += L" " + AnsiToWide(options.arguments);
    std::wstring cwd = AnsiToWide(options.workingFolder.empty() ? ParentFolder(exePath) : options.workingFolder);
    std::wstring env;
    // With no extra variables env stays empty, null is passed below, and the tool inherits the
    // driver's environment.
    if (!options.env.empty()) env = EnvironmentWith(options.env);
    // CreateProcessW may write into the command line, so it gets the string's own buffer. The
    // Unicode flag has to go with the wide environment block, which would otherwise be read as
    // ANSI.
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE,
                        CREATE_SUSPENDED | (options.env.empty() ? 0 : CREATE_UNICODE_ENVIRONMENT),
                        env.empty() ? nullptr : env.data(), cwd.c_str(), &si, &pi_))
        Fail("cannot start " + exePath);
    // The tool is still suspended here, so it joins the job before its own code runs and before it
    // could start a process outside the job.
    if (HANDLE job = ToolJob()) AssignProcessToJobObject(job, pi_.hProcess);
    ResumeThread(pi_.hThread);
}

// Ends a tool that still runs, so a test that stops half-way leaves no process behind, then closes
// both handles.
Tool::~Tool() {
    if (pi_.hProcess) {
        if (Running()) Kill();
        CloseHandle(pi_.hProcess);
        CloseHandle(pi_.hThread);
    }
}

// A process handle becomes signalled when the process ends, so a wait of 0 ms that times out means
// it is still running.
bool Tool::Running() const { return WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }

// No value means that the tool did not end in time, which keeps this apart from an exit code of 0.
std::optional<DWORD> Tool::WaitExit(Ms timeout) {
    if (WaitForSingleObject(pi_.hProcess, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return code;
}

// Still returns no value when the tool had to be killed, so a caller can tell that from an exit of
// its own.
std::optional<DWORD> Tool::WaitExitOrKill(Ms timeout) {
    auto code = WaitExit(timeout);
    if (!code) Kill();
    return code;
}

void Tool::Kill() {
    // TerminateProcess returns before the process is gone. The wait gives it up to 5 seconds to
    // end and release its files, which a later Sandbox may have to delete.
    TerminateProcess(pi_.hProcess, 99);
    WaitForSingleObject(pi_.hProcess, 5000);
}

// Finds the main window by its exact caption and stores it in main_ for the other methods. With
// visible set to false a hidden main window is found too.
HWND Tool::WaitMainWindow(Ms timeout, bool visible) {
    WaitFor(timeout, [&] {
        FindData d{pi_.dwProcessId, {}};
        EnumWindows(visible ? CollectTop : CollectAllTop, reinterpret_cast<LPARAM>(&d));
        for (HWND h : d.found)
            if (CaptionOf(h) == L"Настройка") {
                main_ = h;
                return true;
            }
        // Ends the wait early when the tool has ended, since no window can follow. WaitFor's
        // result is therefore of no use here; the handle tells whether there was a hit.
        return !Running();
    });
    return main_;
}

namespace {
struct IdSearch {
    int id;
    HWND hit = nullptr;
};

// Stops the enumeration at the first window with the wanted id by returning FALSE.
BOOL CALLBACK MatchId(HWND h, LPARAM lp) {
    auto* s = reinterpret_cast<IdSearch*>(lp);
    if (GetDlgCtrlID(h) != s->id) return TRUE;
    s->hit = h;
    return FALSE;
}
}  // namespace

// The tool's application window is the owner of its main window, so it is known only once
// WaitMainWindow has found that.
HWND Tool::AppWindow() const { return main_ ? GetWindow(main_, GW_OWNER) : nullptr; }

HWND Tool::Control(int id) const {
    // The controls sit in the group box and the panel: search the whole tree.
    if (!main_) return nullptr;
    // EnumChildWindows also visits the children of children, unlike the Children function below.
    IdSearch s{id};
    EnumChildWindows(main_, MatchId, reinterpret_cast<LPARAM>(&s));
    return s.hit;
}

std::vector<HWND> Tool::TopWindows() const {
    FindData d{pi_.dwProcessId, {}};
    EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&d));
    return d.found;
}

// Looks among visible windows for an exact caption and gives null when the time runs out or the
// tool ends.
HWND Tool::WaitWindow(const std::wstring& caption, Ms timeout) const {
    HWND hit = nullptr;
    WaitFor(timeout, [&] {
        for (HWND h : TopWindows())
            if (CaptionOf(h) == caption) {
                hit = h;
                return true;
            }
        return !Running();
    });
    return hit;
}

// Takes as a box a visible top-level window that is neither the main nor the application window,
// is not minimized and has a title bar. WS_CAPTION consists of two style bits, one of them the
// border, so the whole mask is compared. An empty windowClass accepts windows of any class.
HWND Tool::WaitBox(Ms timeout, const std::wstring& windowClass) const {
    HWND hit = nullptr;
    WaitFor(timeout, [&] {
        HWND app = AppWindow();
        for (HWND h : TopWindows()) {
            if (h == main_ || h == app || IsIconic(h)) continue;
            // Hints have a border, but no title bar.
            if ((GetWindowLongW(h, GWL_STYLE) & WS_CAPTION) != WS_CAPTION) continue;
            if (!windowClass.empty() && ClassOf(h) != windowClass) continue;
            hit = h;
            return true;
        }
        return !Running();
    });
    return hit;
}

// Uses up the whole time when no box appears. A tool that ends in the meantime also gives true, so
// a caller that needs it alive has to check Running as well.
bool Tool::NoBoxFor(Ms time) const { return WaitBox(time) == nullptr; }

// Gives one line for failure messages: whether the tool runs, then caption, class, place and size
// of its top-level windows, hidden ones included.
std::string Tool::DescribeWindows() const {
    FindData d{pi_.dwProcessId, {}};
    EnumWindows(CollectAllTop, reinterpret_cast<LPARAM>(&d));
    std::string out = Running() ? "running" : "ended";
    for (HWND h : d.found) {
        out += "; \"" + WideToUtf8(CaptionOf(h)) + "\" " + WideToUtf8(ClassOf(h)) + " " +
               Describe(ScreenRect(h)) + (IsWindowVisible(h) ? "" : " hidden");
        Box b = ReadBox(h);
        if (!b.text.empty()) out += " text \"" + Printable(b.text) + "\"";
    }
    return out;
}

HWND Tool::ShownHint() const {
    // Window class names ignore case, hence the comparison without it.
    for (HWND h : TopWindows())
        if (_wcsicmp(ClassOf(h).c_str(), L"tooltips_class32") == 0) return h;
    return nullptr;
}

// GetFocus sees only the caller's own input queue, so the tool's first thread is asked through
// GetGUIThreadInfo. The call fails unless cbSize is set.
HWND Tool::Focus() const {
    GUITHREADINFO g{};
    g.cbSize = sizeof g;
    return GetGUIThreadInfo(pi_.dwThreadId, &g) ? g.hwndFocus : nullptr;
}

// Asks the same thread as Focus, but for the active window, which stays the same while the focus
// moves between its controls.
HWND Tool::Active() const {
    GUITHREADINFO g{};
    g.cbSize = sizeof g;
    return GetGUIThreadInfo(pi_.dwThreadId, &g) ? g.hwndActive : nullptr;
}

bool Tool::WaitFocus(HWND hwnd, Ms timeout) const {
    return WaitFor(timeout, [&] { return Focus() == hwnd; });
}

// Returns true once the main window's thread has answered six empty messages, with a pause after
// each. The last look at the clock comes after five pauses, so a timeout of 100 ms gives false
// even for an idle tool.
bool Tool::Settle(Ms timeout) const {
    // Each round trip lets the thread take at least one more queued message.
    auto end = std::chrono::steady_clock::now() + timeout;
    HWND target = main_;
    if (!target) return false;
    for (int i = 0; i < 6; ++i) {
        DWORD_PTR r;
        // WM_NULL has no effect of its own. An answer shows that the thread is handling messages.
        if (!SendMessageTimeoutW(target, WM_NULL, 0, 0, kSendFlags, kSendTimeoutMs, &r)) return false;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(30ms);
    }
    return true;
}

// ---- controls --------------------------------------------------------------

std::string ControlName(int id) {
    static const std::map<int, std::string> names = {
        {Ed_SERVER, "Ed_SERVER"}, {Ed_BASE, "Ed_BASE"},         {BB_BASE, "BB_BASE"},
        {BB_FBInstall, "BB_FBInstall"}, {M_Messech, "M_Messech"}, {BB_FBCheck, "BB_FBCheck"},
        {BB_Services, "BB_Services"}, {BB_Load, "BB_Load"},       {BB_Close, "BB_Close"},
        {BB_Save, "BB_Save"},         {GroupBox1, "GroupBox1"},   {Panel1, "Panel1"},
    };
    // An id without a name is shown as its number.
    auto it = names.find(id);
    return it == names.end() ? std::to_string(id) : it->second;
}

int IdOf(HWND hwnd) { return hwnd ? GetDlgCtrlID(hwnd) : 0; }

// ---- windows ---------------------------------------------------------------

std::wstring Text(HWND hwnd) {
    if (!hwnd) return {};
    // WM_GETTEXT is used because it also reads the controls of another process, with the system
    // carrying the buffer across.
    LRESULT n = SendTimeout(hwnd, WM_GETTEXTLENGTH, 0, 0);
    // One more character for the terminator that WM_GETTEXT writes. Its result does not count it,
    // so the resize below cuts it off again.
    std::wstring s(static_cast<size_t>(n) + 1, L'\0');
    LRESULT got = SendTimeout(hwnd, WM_GETTEXT, s.size(), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(got));
    return s;
}

std::string AnsiText(HWND hwnd) { return WideToAnsi(Text(hwnd)); }

void SetText(HWND hwnd, const std::wstring& text) {
    SendTimeout(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void SetAnsiText(HWND hwnd, const std::string& text) { SetText(hwnd, AnsiToWide(text)); }

std::wstring ClassOf(HWND hwnd) {
    wchar_t buf[256];
    int n = GetClassNameW(hwnd, buf, 256);
    return std::wstring(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// EM_GETSEL packs both positions into one result: 0x00050002 is a selection from 2 to 5. Positions
// above 65535 do not fit in this form.
std::pair<int, int> Selection(HWND hwnd) {
    LRESULT r = SendTimeout(hwnd, EM_GETSEL, 0, 0);
    return {LOWORD(r), HIWORD(r)};
}

RECT ScreenRect(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

RECT ClientRect(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return r;
}

RECT RectInParent(HWND hwnd) {
    RECT r = ScreenRect(hwnd);
    // For a window that is not a child GetParent may return its owner, so such a window keeps its
    // screen coordinates.
    HWND parent = (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
    // Null stands for the screen, and the 2 maps the rectangle's two corners as points.
    if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Gives left, top, width and height, not the right and bottom edges: a rectangle from 10, 20 to
// 110, 50 reads "10, 20, 100, 30".
std::string Describe(const RECT& r) {
    return std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right - r.left) + ", " +
           std::to_string(r.bottom - r.top);
}

// Lists direct children alone, from the top of the Z order down.
std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> out;
    for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) out.push_back(h);
    return out;
}

// Both comparisons are exact, so the text has to include the "&" of a button's access key.
HWND ChildByText(HWND parent, const std::wstring& windowClass, const std::wstring& text) {
    for (HWND h : Children(parent))
        if (ClassOf(h) == windowClass && Text(h) == text) return h;
    return nullptr;
}

// ---- input -----------------------------------------------------------------

bool BringToFront(HWND hwnd) {
    if (GetForegroundWindow() == hwnd) return true;
    // Windows may refuse the request and the switch can take a moment, so the outcome is polled
    // for up to 2 seconds instead of taken from the call.
    SetForegroundWindow(hwnd);
    return WaitFor(2s, [&] { return GetForegroundWindow() == hwnd; });
}

// Posted, not sent: a click may open a modal box, and a sent message would not return until that
// box was closed.
void Click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

namespace {
INPUT KeyInput(WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return in;
}

// Hands the events over in one call, so that other input cannot fall between them. They go to
// whichever window has the focus, so the target must be in front first; the pause gives it time to
// react.
void Send(std::vector<INPUT> inputs) {
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    std::this_thread::sleep_for(60ms);
}

// Releases the modifiers in the reverse order of pressing: Shift and Ctrl with Tab gives Shift
// down, Ctrl down, Tab down, Tab up, Ctrl up, Shift up.
std::vector<INPUT> WithMods(unsigned mods, std::vector<INPUT> middle) {
    std::vector<INPUT> v;
    if (mods & kShift) v.push_back(KeyInput(VK_SHIFT, false));
    if (mods & kCtrl) v.push_back(KeyInput(VK_CONTROL, false));
    if (mods & kAlt) v.push_back(KeyInput(VK_MENU, false));
    v.insert(v.end(), middle.begin(), middle.end());
    if (mods & kAlt) v.push_back(KeyInput(VK_MENU, true));
    if (mods & kCtrl) v.push_back(KeyInput(VK_CONTROL, true));
    if (mods & kShift) v.push_back(KeyInput(VK_SHIFT, true));
    return v;
}
}  // namespace

void Key(WORD vk, unsigned mods) { Send(WithMods(mods, {KeyInput(vk, false), KeyInput(vk, true)})); }
void Tab() { Key(VK_TAB); }
void ShiftTab() { Key(VK_TAB, kShift); }
void Enter() { Key(VK_RETURN); }
void Space() { Key(VK_SPACE); }
void Esc() { Key(VK_ESCAPE); }
void AltF4() { Key(VK_F4, kAlt); }

void AltLetter(HWND focused, wchar_t letter) {
    // The letter may have no key on the keyboard in use, so it goes to the
    // window as the keyboard driver would deliver it with Alt held.
    const LPARAM down = 1 | (1 << 29);
    // Bit 29 says that Alt is held and the low word is a repeat count of 1. The release adds bit
    // 30, the key was down before, and bit 31, it is going up.
    const LPARAM up = down | (1u << 30) | (1u << 31);
    // VkKeyScanW returns -1 for a letter without a key, which leaves 0xFF in the low byte. The key
    // messages then carry 0, and the letter itself travels in WM_SYSCHAR.
    WORD vk = LOBYTE(VkKeyScanW(letter));
    if (vk == 0xFF) vk = 0;
    PostMessageW(focused, WM_SYSKEYDOWN, vk, down);
    PostMessageW(focused, WM_SYSCHAR, letter, down);
    PostMessageW(focused, WM_SYSKEYUP, vk, up);
}

// Posts the key straight to one window, so that window need not be in front. The scan code belongs
// in lParam from bit 16 up.
void PostKey(HWND hwnd, WORD vk) {
    LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
    PostMessageW(hwnd, WM_KEYDOWN, vk, 1 | scan);
    PostMessageW(hwnd, WM_KEYUP, vk, 1 | scan | (1u << 30) | (1u << 31));
}

// Sends finished characters, so the text does not depend on the keyboard layout. The 1 is the
// repeat count.
void PostChars(HWND hwnd, const std::wstring& chars) {
    for (wchar_t c : chars) PostMessageW(hwnd, WM_CHAR, c, 1);
}

void MouseTo(HWND hwnd) {
    RECT r = ScreenRect(hwnd);
    INPUT in{};
    in.type = INPUT_MOUSE;
    // Absolute mouse positions run from 0 to 65535 across the primary screen. On a screen 1920
    // wide, a centre at 960 becomes 960 * 65535 / 1919 = 32784.
    in.mi.dx = ((r.left + r.right) / 2) * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
    in.mi.dy = ((r.top + r.bottom) / 2) * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof in);
}

// Clicks whatever lies at the centre of the window on the screen, so the window must not be
// covered there.
void MouseClick(HWND hwnd) {
    MouseTo(hwnd);
    std::this_thread::sleep_for(50ms);
    INPUT in[2]{};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
    std::this_thread::sleep_for(60ms);
}

// The same command that the close button in the title bar gives. It is posted so that the driver
// does not wait for the box's handler.
void CloseBox(HWND hwnd) { PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); }

// WM_QUIT goes to the thread, not to a window, and ends the message loop that fetches it.
void PostQuit(DWORD tid) { PostThreadMessageW(tid, WM_QUIT, 0, 0); }

// ---- boxes -----------------------------------------------------------------

std::vector<std::wstring> Box::Captions() const {
    std::vector<std::wstring> out;
    for (auto& b : buttons) out.push_back(b.caption);
    return out;
}

HWND Box::Button(int id) const {
    for (auto& b : buttons)
        if (b.id == id) return b.hwnd;
    return nullptr;
}

// Reads a box from its visible direct children. A null window gives a Box with a null hwnd, which
// the checks report as "no box".
Box ReadBox(HWND hwnd) {
    Box box;
    if (!hwnd) return box;
    box.hwnd = hwnd;
    box.windowClass = ClassOf(hwnd);
    box.caption = CaptionOf(hwnd);
    // System boxes and the class library's mark their parts differently. In a system box the icon
    // is known by its static style and the text by the id 0xFFFF; in the other the ids are 51 for
    // the icon and 50 for the text.
    const bool system = box.windowClass == L"#32770";
    for (HWND h : Children(hwnd)) {
        if (!IsWindowVisible(h)) continue;
        std::wstring cls = ClassOf(h);
        int id = GetDlgCtrlID(h);
        if (_wcsicmp(cls.c_str(), L"Button") == 0) {
            box.buttons.push_back({h, id, Text(h)});
        } else if (_wcsicmp(cls.c_str(), L"Static") == 0) {
            LONG style = GetWindowLongW(h, GWL_STYLE);
            bool icon = (style & SS_TYPEMASK) == SS_ICON;
            if (system ? icon : id == 51) box.hasIcon = true;
            else if (system ? id == 0xFFFF : id == 50) box.text = Text(h);
        }
    }
    // Puts the buttons in the order seen on the screen, whatever order they were created in. The
    // caption lists below and the focus check in CommonChecks count on the leftmost being first.
    std::sort(box.buttons.begin(), box.buttons.end(),
              [](const BoxButton& a, const BoxButton& b) { return ScreenRect(a.hwnd).left < ScreenRect(b.hwnd).left; });
    return box;
}

// Gives an empty Box if none appears in time. One that still shows no buttons after the extra wait
// is returned as it stands.
Box WaitReadBox(const Tool& tool, Ms timeout) {
    HWND h = tool.WaitBox(timeout);
    if (!h) return {};
    // Give the box the moment it needs to fill in its children.
    WaitFor(2s, [&] { return !ReadBox(h).buttons.empty(); });
    return ReadBox(h);
}

// Counts a box that is merely hidden as gone, as well as one that is destroyed.
bool WaitGone(HWND hwnd, Ms timeout) {
    return WaitFor(timeout, [&] { return !IsWindow(hwnd) || !IsWindowVisible(hwnd); });
}

// Captions from left to right as Box::Captions returns them, with the "&" that marks the access
// key.
const std::vector<std::wstring> kPlainButtons = {L"OK"};
const std::vector<std::wstring> kYesNoCancelButtons = {L"&Yes", L"&No", L"Cancel"};
const std::vector<std::wstring> kAbortRetryIgnoreButtons = {L"&Abort", L"&Retry", L"&Ignore"};

namespace {
std::string Join(const std::vector<std::wstring>& v) {
    std::string out;
    for (auto& s : v) out += (out.empty() ? "\"" : ", \"") + WideToUtf8(s) + "\"";
    return "{" + out + "}";
}

::testing::AssertionResult CommonChecks(const Tool& tool, const Box& box, const std::wstring& caption,
                                        bool icon, const std::vector<std::wstring>& buttons, const std::wstring& text) {
    // A missing box ends the check at once. The other mismatches are collected, so that one
    // failure message names them together.
    if (!box.hwnd) return ::testing::AssertionFailure() << "no box";
    auto fail = ::testing::AssertionFailure();
    bool ok = true;
    if (box.IsSystemBox()) {
        ok = false;
        fail << "a system box (#32770) where the class library's box belongs; ";
    }
    if (box.caption != caption) {
        ok = false;
        fail << "caption \"" << WideToUtf8(box.caption) << "\", want \"" << WideToUtf8(caption) << "\"; ";
    }
    if (box.text != text) {
        ok = false;
        fail << "text \"" << Printable(box.text) << "\", want \"" << Printable(text) << "\"; ";
    }
    if (box.hasIcon != icon) {
        ok = false;
        fail << (icon ? "no icon; " : "an icon; ");
    }
    if (box.Captions() != buttons) {
        ok = false;
        fail << "buttons " << Join(box.Captions()) << ", want " << Join(buttons) << "; ";
    }
    // Links captions to the ids their buttons must have. A caption that is not listed is skipped
    // here, as the comparison of the button lists has already dealt with it.
    static const std::map<std::wstring, int> codes = {{L"OK", kOK},       {L"Cancel", kCancel}, {L"&Abort", kAbort},
                                                      {L"&Retry", kRetry}, {L"&Ignore", kIgnore}, {L"&Yes", kYes},
                                                      {L"&No", kNo}};
    for (auto& b : box.buttons) {
        auto it = codes.find(b.caption);
        if (it != codes.end() && it->second != b.id) {
            ok = false;
            fail << "button \"" << WideToUtf8(b.caption) << "\" has id " << b.id << "; ";
        }
    }
    // Waits for the focus, since it may reach the button only after the box is shown.
    if (!box.buttons.empty() && !tool.WaitFocus(box.buttons.front().hwnd, 2s)) {
        ok = false;
        HWND f = tool.Focus();
        fail << "focus not on the leftmost button but on \"" << WideToUtf8(f ? Text(f) : L"nothing") << "\"; ";
    }
    // A modal box disables its owner, so an enabled main window means that the box is not modal to
    // it.
    if (tool.MainWindow() && IsWindowEnabled(tool.MainWindow())) {
        ok = false;
        fail << "the main window is not disabled while the box is open; ";
    }
    return ok ? ::testing::AssertionSuccess() : fail;
}
}  // namespace

::testing::AssertionResult IsPlainBox(const Tool& tool, const Box& box, const std::wstring& title,
                                      const std::wstring& text) {
    return CommonChecks(tool, box, title, false, kPlainButtons, text);
}

::testing::AssertionResult IsWarningBox(const Tool& tool, const Box& box, const std::vector<std::wstring>& buttons,
                                        const std::wstring& text) {
    return CommonChecks(tool, box, L"Warning", true, buttons, text);
}

::testing::AssertionResult IsErrorBox(const Box& box, const std::wstring& title, const std::wstring& text) {
    // The reverse of CommonChecks in one point: here the box must be the system's own #32770. It
    // collects the mismatches in the same way.
    if (!box.hwnd) return ::testing::AssertionFailure() << "no box";
    auto fail = ::testing::AssertionFailure();
    bool ok = true;
    if (!box.IsSystemBox()) {
        ok = false;
        fail << "not the system's box but a " << WideToUtf8(box.windowClass) << "; ";
    }
    if (box.caption != title) {
        ok = false;
        fail << "caption \"" << WideToUtf8(box.caption) << "\", want \"" << WideToUtf8(title) << "\"; ";
    }
    if (box.text != text) {
        ok = false;
        fail << "text \"" << Printable(box.text) << "\", want \"" << Printable(text) << "\"; ";
    }
    if (!box.hasIcon) {
        ok = false;
        fail << "no stop sign; ";
    }
    // The button is checked by its id because Windows writes the caption of a system box in its
    // own language.
    if (box.buttons.size() != 1 || box.buttons[0].id != kOK) {
        ok = false;
        fail << "buttons " << Join(box.Captions()) << ", want the system's OK alone; ";
    }
    return ok ? ::testing::AssertionSuccess() : fail;
}

std::string BoxKeyName(BoxKey key) {
    switch (key) {
    case BoxKey::Click: return "Click";
    case BoxKey::Enter: return "Enter";
    case BoxKey::Space: return "Space";
    case BoxKey::Esc: return "Esc";
    case BoxKey::CloseBox: return "CloseBox";
    case BoxKey::AltF4: return "AltF4";
    case BoxKey::Letter: return "Letter";
    case BoxKey::Terminate: return "Terminate";
    }
    return "?";
}

// The first three ways post messages and work without the box being in front. The others use real
// key input, which goes to the foreground window, so BringToFront has to come before them.
void ActOnBox(const Box& box, BoxKey key, int id) {
    if (key == BoxKey::Click) {
        Click(box.Button(id));
        return;
    }
    if (key == BoxKey::CloseBox) {
        CloseBox(box.hwnd);
        return;
    }
    if (key == BoxKey::Terminate) {
        // Posts to the thread that owns the box, so it is that thread's message loop that ends.
        PostQuit(GetWindowThreadProcessId(box.hwnd, nullptr));
        return;
    }
    BringToFront(box.hwnd);
    switch (key) {
    case BoxKey::Enter: Enter(); break;
    case BoxKey::Space: Space(); break;
    case BoxKey::Esc: Esc(); break;
    case BoxKey::AltF4: AltF4(); break;
    case BoxKey::Letter: {
        HWND b = box.Button(id);
        std::wstring caption = b ? Text(b) : L"";
        size_t amp = caption.find(L'&');
        // A button that is missing or has no access key leaves nothing to press.
        if (amp == std::wstring::npos || amp + 1 >= caption.size()) break;
        wchar_t letter = caption[amp + 1];
        SHORT scan = VkKeyScanW(letter);
        // Presses the key alone, without Alt. The high byte of the scan holds the shift state and
        // is dropped: for "&Yes" on a US layout 'Y' gives 0x0159, and the key sent is 0x59. A
        // result of -1 means that the layout has no such key.
        if (scan != -1) Key(LOBYTE(scan));
        break;
    }
    default: break;
    }
}

// ---- the exe's resources ---------------------------------------------------

namespace {
struct FoundResource {
    std::string name;  // "#n" for a numbered one
    WORD lang;
    std::string data;
};

// Called for each language of a resource. The language is kept because the update later addresses
// an entry by type, name and language together.
BOOL CALLBACK CollectLang(HMODULE mod, LPCSTR type, LPCSTR name, WORD lang, LONG_PTR lp) {
    auto* out = reinterpret_cast<std::vector<FoundResource>*>(lp);
    HRSRC r = FindResourceExA(mod, type, name, lang);
    HGLOBAL g = r ? LoadResource(mod, r) : nullptr;
    const char* p = g ? static_cast<const char*>(LockResource(g)) : nullptr;
    if (!p) return TRUE;
    // A numbered resource has its number in place of the name pointer, so it is kept as text such
    // as "#5". RewriteResources turns that back into a number.
    std::string n = IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name)) : name;
    // Copies the bytes, since the pointer is no longer valid once the module is freed.
    out->push_back({n, lang, std::string(p, SizeofResource(mod, r))});
    return TRUE;
}

BOOL CALLBACK CollectName(HMODULE mod, LPCSTR type, LPSTR name, LONG_PTR lp) {
    EnumResourceLanguagesA(mod, type, name, CollectLang, lp);
    return TRUE;
}
}  // namespace

int RewriteResources(const std::string& exePath,
                     const std::function<std::optional<std::string>(const std::string&)>& rewrite) {
    // Collects the RCDATA entries, offers the bytes of each to rewrite, and writes back those for
    // which it returns a value. The result is the number of entries rewritten.
    std::vector<FoundResource> found;
    // Loaded as data, so none of the exe's code runs.
    HMODULE mod = LoadLibraryExA(exePath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!mod) Fail("cannot load " + exePath);
    EnumResourceNamesA(mod, MAKEINTRESOURCEA(10) /* RT_RCDATA */, CollectName, reinterpret_cast<LONG_PTR>(&found));
    // The exe has to be unloaded before the update, as Windows does not let a mapped file be
    // rewritten.
    FreeLibrary(mod);
    std::vector<std::pair<FoundResource, std::string>> changes;
    for (auto& f : found)
        if (auto now = rewrite(f.data)) changes.push_back({f, *now});
    // With nothing to change the exe is left untouched.
    if (changes.empty()) return 0;
    // FALSE keeps the resources already in the exe; those that are not rewritten stay as they are.
    HANDLE u = BeginUpdateResourceA(exePath.c_str(), FALSE);
    if (!u) Fail("cannot update the resources of " + exePath);
    for (auto& [f, data] : changes) {
        LPCSTR name = f.name[0] == '#' ? MAKEINTRESOURCEA(std::stoi(f.name.substr(1))) : f.name.c_str();
        if (!UpdateResourceA(u, MAKEINTRESOURCEA(10), name, f.lang, data.data(), static_cast<DWORD>(data.size()))) {
            // TRUE discards the changes gathered so far, so a failure here leaves the exe as it
            // was.
            EndUpdateResourceA(u, TRUE);
            Fail("cannot rewrite resource " + f.name);
        }
    }
    // The changes reach the file in this call, so its result decides whether the rewrite worked.
    if (!EndUpdateResourceA(u, FALSE)) Fail("cannot write the resources of " + exePath);
    return static_cast<int>(changes.size());
}

}  // namespace e2e
