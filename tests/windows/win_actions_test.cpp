// The set-up action's Windows steps, in-process: the guardian search over
// the real process list and through the seam, the shell copy, the wait, and
// the four stages with the stand-in server distribution.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "setup/InstallCommands.h"
#include "setup/ServicesFile.h"
#include "setup/SetUpAction.h"
#include "setup/U_Main.h"
#include "win_support.h"

using wintest::ForwardingWinApi;
using wintest::PostedMarker;
using wintest::RecordingUi;

namespace {

// ---- the guardian search over real processes ------------------------------

// A copy of the stand-in guardian under another file name, running as a
// plain process until the object goes.
class NamedProcess {
public:
    NamedProcess(const std::string& folder, const std::string& fileName) {
        path_ = folder + "\\" + fileName;
        CopyFileA((wintest::FixtureBin() + "fbguard.exe").c_str(), path_.c_str(), FALSE);
        // The path is quoted because the folder may contain blanks. The line is kept in a string
        // of its own, as CreateProcess takes a writable buffer.
        std::string line = "\"" + path_ + "\" --linger=60";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        started_ = CreateProcessA(path_.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  folder.c_str(), &si, &pi_);
    }
    // The process is ended and waited for before its file is deleted, since Windows does not
    // delete the file of a running program. The wait also keeps it out of the next search. If the
    // start failed, only the file is removed.
    ~NamedProcess() {
        if (started_) {
            TerminateProcess(pi_.hProcess, 0);
            WaitForSingleObject(pi_.hProcess, 5000);
            CloseHandle(pi_.hProcess);
            CloseHandle(pi_.hThread);
        }
        DeleteFileA(path_.c_str());
    }
    bool started() const { return started_ != FALSE; }

private:
    std::string path_;
    PROCESS_INFORMATION pi_{};
    BOOL started_ = FALSE;
};

class GuardianSearch : public ::testing::Test {
protected:
    void SetUp() override {
        wintest::RawRemove();
        // The search covers the processes of the whole machine, so a guardian that runs already
        // would spoil the cases that expect none.
        ASSERT_FALSE(setup::GuardianRunning()) << "a guardian process runs already";
        folder_ = wintest::FreshFolder("fbs-guardian-search");
    }
    void TearDown() override { wintest::RemoveTree(folder_); }
    std::string folder_;
};

}  // namespace

TEST_F(GuardianSearch, OnlyTheExactNamesCount) {
    struct Case {
        const char* fileName;
        bool found;
    };
    // The names are compared as a whole and with their letter case: other capitals, a letter in
    // front or a second extension all count as a different program.
    for (Case c : {Case{"fbguard.exe", true}, Case{"ibguard.exe", true},
                   Case{"FBGUARD.EXE", false}, Case{"Fbguard.exe", false},
                   Case{"xfbguard.exe", false}, Case{"ibguard.exe.exe", false}}) {
        SCOPED_TRACE(c.fileName);
        // Lives for one round of the loop, so the process is gone before the next name is tried.
        NamedProcess process(folder_, c.fileName);
        ASSERT_TRUE(process.started());
        EXPECT_EQ(setup::GuardianRunning(), c.found);
    }
}

TEST_F(GuardianSearch, TwoGuardiansAreFoundAsOne) {
    // Each process gets a folder of its own. The inner block ends both processes before the folder
    // is removed.
    std::string other = wintest::FreshFolder("fbs-guardian-search-2");
    {
        NamedProcess first(folder_, "fbguard.exe");
        NamedProcess second(other, "ibguard.exe");
        ASSERT_TRUE(first.started() && second.started());
        EXPECT_TRUE(setup::GuardianRunning());
    }
    wintest::RemoveTree(other);
}

TEST_F(GuardianSearch, TheGuardianServiceIsFoundByItsProcess) {
    // The guardian runs as a service here, not as a plain process. The search never looks at the
    // service's name; it finds the service because its program file is fbguard.exe.
    std::string binary = "\"" + wintest::FixtureBin() + "fbguard.exe\" --service";
    SC_HANDLE m = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE s = CreateServiceA(m, "FirebirdGuardianDefaultInstance", "Stand-in guardian",
                                 SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                 SERVICE_ERROR_NORMAL, binary.c_str(), nullptr, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(StartServiceA(s, 0, nullptr));
    // Both handles are closed before the removal below, because a service marked for deletion goes
    // only when its last handle is closed.
    CloseServiceHandle(s);
    CloseServiceHandle(m);
    // The process appears and disappears some time after the calls return, so both states are
    // waited for instead of checked once.
    EXPECT_TRUE(wintest::WaitFor([] { return setup::GuardianRunning(); }));
    wintest::RawRemove();
    EXPECT_TRUE(wintest::WaitFor([] { return !setup::GuardianRunning(); }));
}

// ---- the guardian search through the seam ---------------------------------

namespace {

// A made-up value that is only compared and must not reach the real system; the fakes therefore
// answer CloseHandle for it themselves.
const HANDLE kSnapshot = reinterpret_cast<HANDLE>(0x4242);

// A process list of our own.
class FakeSnapshot : public ForwardingWinApi {
public:
    std::vector<std::string> names;
    bool noSnapshot = false;
    // The default lies beyond any list, so no read fails unless a case asks for it.
    size_t failAt = SIZE_MAX;  // the entry whose read fails
    // Accounting.
    DWORD flags = 0, processId = 1;
    // Counts the entries handed out, not the calls; the call that meets the end of the list is not
    // included.
    size_t reads = 0;
    std::vector<HANDLE> closed;
    std::vector<std::string> errors;

    HANDLE CreateToolhelp32Snapshot(DWORD f, DWORD p) override {
        flags = f;
        processId = p;
        return noSnapshot ? INVALID_HANDLE_VALUE : kSnapshot;
    }
    BOOL Process32First(HANDLE s, win::ProcessEntryA* e) override { return Read(s, e, true); }
    BOOL Process32Next(HANDLE s, win::ProcessEntryA* e) override { return Read(s, e, false); }
    // Notes the handle without closing anything, so that the test can see that the snapshot was
    // closed exactly once.
    BOOL CloseHandle(HANDLE h) override {
        closed.push_back(h);
        return TRUE;
    }

private:
    size_t next_ = 0;
    BOOL Read(HANDLE s, win::ProcessEntryA* e, bool first) {
        // Process32First must come while nothing has been read, Process32Next only after an entry.
        // After a failed first read next_ is still 0, so going on with Process32Next is noted as
        // an error too.
        if (first != (next_ == 0)) errors.push_back("first/next out of turn");
        // The caller has to fill in the size before the call, as the real functions require. 296
        // is the 260 bytes of the name and the 36 bytes of the fields before it.
        if (e->dwSize != 296) errors.push_back("dwSize is not 296");
        if (s != kSnapshot) return FALSE;
        // A failed read looks like the end of the list: it gives FALSE and does not move on.
        if (next_ >= names.size() || next_ == failAt) return FALSE;
        ++reads;
        // Clearing first keeps the rest of a longer name out of a shorter one. A name of 260
        // characters fills the field, and then no NUL follows it.
        std::memset(e->szExeFile, 0, sizeof e->szExeFile);
        const std::string& n = names[next_++];
        std::memcpy(e->szExeFile, n.data(), std::min(n.size(), sizeof e->szExeFile));
        return TRUE;
    }
};

}  // namespace

TEST(GuardianSearchThroughTheSeam, WalksToTheEndAndClosesTheSnapshot) {
    const std::string full(260, 'a');  // fills the name with no NUL
    struct Case {
        const char* name;
        std::vector<std::string> names;
        size_t failAt;
        bool found;
        size_t reads;
    };
    // A match does not stop the walk: with the guardian first of three, three entries are still
    // read. A read that fails ends the walk but keeps the answer so far, so a guardian seen before
    // it counts and one behind it does not.
    const std::vector<Case> cases = {
        {"guardian last", {"System", "explorer.exe", "fbguard.exe"}, SIZE_MAX, true, 3},
        {"guardian first, walk goes on", {"ibguard.exe", "a.exe", "b.exe"}, SIZE_MAX, true, 3},
        {"only entry", {"fbguard.exe"}, SIZE_MAX, true, 1},
        {"capitals and longer names", {"FBGUARD.EXE", "xibguard.exe", "fbguard.ex"}, SIZE_MAX, false,
         3},
        {"name of 260 characters", {full, "b.exe"}, SIZE_MAX, false, 2},
        {"empty list", {}, SIZE_MAX, false, 0},
        {"first read fails", {"fbguard.exe"}, 0, false, 0},
        {"read after a match fails", {"fbguard.exe", "a.exe", "b.exe"}, 1, true, 1},
        {"read before a match fails", {"a.exe", "fbguard.exe"}, 1, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSnapshot fake;
        fake.names = c.names;
        fake.failAt = c.failAt;
        // Comes after the fake, so the real functions are back before the fake goes.
        win::ScopedWinApi seam(fake);
        EXPECT_EQ(setup::GuardianRunning(), c.found);
        EXPECT_EQ(fake.flags, static_cast<DWORD>(TH32CS_SNAPPROCESS));
        EXPECT_EQ(fake.processId, 0u);
        EXPECT_EQ(fake.reads, c.reads);
        // One close, and of the right handle, also where the list is empty or a read fails.
        EXPECT_EQ(fake.closed, std::vector<HANDLE>{kSnapshot});
        // The text behind the check is evaluated only when it fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(fake.errors.empty()) << fake.errors.front();
    }
}

TEST(GuardianSearchThroughTheSeam, NoSnapshotMeansNoGuardian) {
    FakeSnapshot fake;
    fake.noSnapshot = true;
    fake.names = {"fbguard.exe"};
    win::ScopedWinApi seam(fake);
    EXPECT_FALSE(setup::GuardianRunning());
    // INVALID_HANDLE_VALUE is not a handle, so it must not be passed to CloseHandle.
    EXPECT_TRUE(fake.closed.empty());
}

// ---- the shell copy --------------------------------------------------------

namespace {

class CapturingShell : public ForwardingWinApi {
public:
    int result = 0;
    int calls = 0;
    // A copy of the record. Its pointers may be stale after the call, so the texts they lead to
    // are taken into from and to during it.
    SHFILEOPSTRUCTA seen{};
    std::string from, to;  // the lists as far as their double NUL
    int SHFileOperationA(LPSHFILEOPSTRUCTA op) override {
        ++calls;
        seen = *op;
        from = List(op->pFrom);
        to = List(op->pTo);
        // Set after the record was copied, so seen still holds what the caller passed.
        op->fAnyOperationsAborted = TRUE;  // not looked at
        return result;
    }

private:
    // A shell file list ends each name with a NUL and the whole list with one more. For "ab" and
    // two NULs the loop stops at the first of them and the result is "ab" with one NUL; a second
    // name in the list would show up in the result.
    static std::string List(const char* p) {
        std::string list;
        while (p[0] || p[1]) list += *p++;
        return list + std::string(1, '\0');  // ends with one NUL; the second ended the loop
    }
};

}  // namespace

TEST(ShellCopyFile, HandsTheShellTheRecordAsGiven) {
    // Zero alone means success; the other values stand for any failure the shell may report.
    for (int result : {0, 1, 0x402, 1223}) {
        SCOPED_TRACE(result);
        CapturingShell shell;
        shell.result = result;
        win::ScopedWinApi seam(shell);
        const std::string source = "C:\\Program Files\\tool\\GDS32.DLL";
        const std::string target = "C:\\windows\\system32\\GDS32.DLL";
        EXPECT_EQ(ShellCopyFile(source, target), result == 0);
        ASSERT_EQ(shell.calls, 1);
        EXPECT_EQ(shell.seen.hwnd, nullptr);
        EXPECT_EQ(shell.seen.wFunc, static_cast<UINT>(FO_COPY));
        EXPECT_EQ(shell.from, source + std::string(1, '\0'));
        EXPECT_EQ(shell.to, target + std::string(1, '\0'));
        // The exact flags matter, because with others the shell could ask the user or show its
        // windows differently.
        EXPECT_EQ(shell.seen.fFlags, 0x50);
        EXPECT_EQ(shell.seen.fAnyOperationsAborted, FALSE);
        EXPECT_EQ(shell.seen.hNameMappings, nullptr);
        EXPECT_EQ(shell.seen.lpszProgressTitle, nullptr);
    }
}

TEST(ShellCopyFile, CopiesAndReplacesRealFiles) {
    std::string folder = wintest::FreshFolder("fbs-shell-copy");
    std::string source = folder + "\\source.dll", target = folder + "\\GDS32.DLL";
    wintest::WriteBytes(source, "new bytes");
    EXPECT_TRUE(ShellCopyFile(source, target));
    EXPECT_EQ(wintest::ReadBytes(target), "new bytes");
    wintest::WriteBytes(source, "newer bytes");
    EXPECT_TRUE(ShellCopyFile(source, target));  // replaced without a question
    EXPECT_EQ(wintest::ReadBytes(target), "newer bytes");
    // A missing source is reported as a failure, and no empty target is left behind.
    EXPECT_FALSE(ShellCopyFile(folder + "\\missing.dll", folder + "\\other.dll"));
    EXPECT_FALSE(win::FileExists(folder + "\\other.dll"));
    wintest::RemoveTree(folder);
}

// A 32-bit process that writes to system32 writes to syswow64 (on Windows
// and under Wine alike); what it reads there comes from the same place.
TEST(ShellCopyFile, System32OfA32BitProcessIsSysWow64) {
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    std::string folder = wintest::FreshFolder("fbs-shell-copy-sys");
    std::string source = folder + "\\probe.dll";
    wintest::WriteBytes(source, "probe");
    // The process id keeps the name apart from other runs, as the file lands in the real system
    // folder.
    std::string name = "fbs-copy-probe-" + std::to_string(GetCurrentProcessId()) + ".dll";
    std::string viaSystem32 = std::string(windows) + "\\system32\\" + name;
    ASSERT_TRUE(ShellCopyFile(source, viaSystem32));
    EXPECT_TRUE(win::FileExists(viaSystem32));
    EXPECT_TRUE(win::FileExists(std::string(windows) + "\\syswow64\\" + name));
    // From a 32-bit process, sysnative leads to the real system32, and the file must not be there.
    EXPECT_FALSE(win::FileExists(std::string(windows) + "\\sysnative\\" + name));
    DeleteFileA(viaSystem32.c_str());
    wintest::RemoveTree(folder);
}

// The services file's folder is exempt from that redirection (on Windows
// and under Wine alike): the 32-bit tool reads and writes the system's own.
TEST(ShellCopyFile, ServicesFolderOfA32BitProcessIsNotRedirected) {
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    std::string name = "fbs-etc-probe-" + std::to_string(GetCurrentProcessId());
    std::string viaSystem32 = std::string(windows) + "\\system32\\drivers\\etc\\" + name;
    // Written through the system32 path on purpose, the same way the tool reaches the services
    // file. The two checks below tell in which folder it arrived.
    wintest::WriteBytes(viaSystem32, "probe");
    EXPECT_TRUE(win::FileExists(std::string(windows) + "\\sysnative\\drivers\\etc\\" + name));
    EXPECT_FALSE(win::FileExists(std::string(windows) + "\\syswow64\\drivers\\etc\\" + name));
    DeleteFileA(viaSystem32.c_str());
}

// ---- the wait ---------------------------------------------------------------

namespace {

// A clock that moves only when the wait sleeps or a handled message takes
// time. Each sleep posts the marker, so that the next pass has a message to
// handle.
class FakeClock : public ForwardingWinApi {
public:
    std::uint64_t now = 0;
    std::vector<DWORD> sleeps;
    std::vector<std::string>* log = nullptr;
    const PostedMarker* marker = nullptr;
    // Time moves on first, then the sleep is logged and the marker posted. The message thus waits
    // for the following pass and cannot be handled in this one.
    void Sleep(DWORD ms) override {
        sleeps.push_back(ms);
        now += ms;
        if (log) log->push_back("sleep");
        if (marker) marker->Post();
    }
    std::uint64_t ElapsedMilliseconds() override { return now; }
};

}  // namespace

// With 10 milliseconds a pass, one second takes 100 passes and 59 seconds take 5900. Zero seconds
// still take one, because the messages are handled and the sleep is done before the time is
// checked.
TEST(WaitSeconds, PassesUntilTheSpanHasElapsed) {
    struct Case {
        unsigned char seconds;
        std::uint64_t start;
        size_t passes;
    };
    // The last start lies just before a 32-bit millisecond counter wraps.
    for (Case c : {Case{0, 0, 1}, Case{1, 0, 100}, Case{2, 123456, 200}, Case{59, 0, 5900},
                   Case{2, 0xFFFFFFFFull - 5, 200}}) {
        SCOPED_TRACE(int(c.seconds));
        std::vector<std::string> log;
        PostedMarker marker;
        marker.onMessage = [&] { log.push_back("messages"); };
        FakeClock clock;
        // With a start 5 below the 32-bit limit, the first sleep already passes it. A counter cut
        // to 32 bits would then give a wrong span, while 200 passes are still expected.
        clock.now = c.start;
        clock.log = &log;
        clock.marker = &marker;
        win::ScopedWinApi seam(clock);
        // Gives the first pass its message; the later ones get theirs from the sleep before.
        marker.Post();
        WaitSeconds(c.seconds);
        EXPECT_EQ(clock.sleeps.size(), c.passes);
        EXPECT_TRUE(std::all_of(clock.sleeps.begin(), clock.sleeps.end(),
                                [](DWORD ms) { return ms == 10; }));
        // Each pass handles the waiting messages, then sleeps.
        ASSERT_EQ(log.size(), 2 * c.passes);
        for (size_t i = 0; i < log.size(); ++i) ASSERT_EQ(log[i], i % 2 ? "sleep" : "messages") << i;
    }
}

TEST(WaitSeconds, ANestedActionHoldsThePass) {
    FakeClock clock;
    PostedMarker marker;
    marker.onMessage = [&] { clock.now += 5000; };  // an action with its boxes
    win::ScopedWinApi seam(clock);
    marker.Post();
    WaitSeconds(2);
    // The message takes 5000 milliseconds, more than the span of 2000. The pass it belongs to
    // still ends with its sleep, and no other follows.
    EXPECT_EQ(clock.sleeps.size(), 1u);
}

TEST(WaitSeconds, WaitsOnTheRealClock) {
    PostedMarker marker;
    int handled = 0;
    marker.onMessage = [&] { ++handled; };
    marker.Post();
    // No fake clock is installed here, so the wait and this measurement both run on the system's
    // time.
    ULONGLONG start = GetTickCount64();
    WaitSeconds(1);
    ULONGLONG elapsed = GetTickCount64() - start;
    EXPECT_GE(elapsed, 1000u);
    EXPECT_EQ(handled, 1);
}

// ---- the stages with sandbox folders --------------------------------------

namespace {

// Points the Windows folder and the program folder into sandboxes, and logs
// the starts, the copies and the wait's sleeps; each sleep posts the marker,
// so that every pass of the wait has a message to handle.
class SandboxWin : public ForwardingWinApi {
public:
    std::string windowsFolder, exePath;
    std::vector<UINT> windowsSizes;
    std::vector<std::string> execs;
    std::vector<UINT> shows;
    std::vector<std::string>* log = nullptr;
    const PostedMarker* marker = nullptr;
    int copies = 0;
    std::string copyTarget;

    // The requested size is kept for a later check. snprintf stays within the buffer and ends the
    // text with a NUL.
    UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) override {
        windowsSizes.push_back(size);
        std::snprintf(buffer, size, "%s", windowsFolder.c_str());
        return static_cast<UINT>(windowsFolder.size());
    }
    DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) override {
        // A null module means the program itself, and only that answer is replaced; a question
        // about a loaded library goes to the system.
        if (module) return ForwardingWinApi::GetModuleFileNameA(module, buffer, size);
        std::snprintf(buffer, size, "%s", exePath.c_str());
        return static_cast<DWORD>(exePath.size());
    }
    UINT WinExec(LPCSTR line, UINT show) override {
        execs.push_back(line);
        shows.push_back(show);
        // Logged before the start is tried, so a failure box stands behind the start it belongs
        // to.
        if (log) log->push_back(std::string("exec ") + line);
        return ForwardingWinApi::WinExec(line, show);
    }
    int SHFileOperationA(LPSHFILEOPSTRUCTA op) override {
        ++copies;
        // Takes the first name of the list, since the assignment stops at the first NUL.
        copyTarget = op->pTo;
        if (log) log->push_back("copy");
        return ForwardingWinApi::SHFileOperationA(op);
    }
    void Sleep(DWORD ms) override {
        if (log) log->push_back("sleep");
        // Unlike FakeClock this really sleeps, so the tests with the wait take their full two
        // seconds.
        ForwardingWinApi::Sleep(ms);
        if (marker) marker->Post();
    }
};

// The sandbox with a process list of our own.
class FakeSnapshotWin : public SandboxWin {
public:
    // Takes the sandbox over as it is at this moment, so its folders have to be set before. Counts
    // and lists then go their own way, but the log and the marker are pointers and stay shared.
    FakeSnapshotWin(const SandboxWin& base, std::vector<std::string> names)
        : SandboxWin(base), names_(std::move(names)) {}
    HANDLE CreateToolhelp32Snapshot(DWORD, DWORD) override { return kSnapshot; }
    BOOL Process32First(HANDLE, win::ProcessEntryA* e) override {
        // Starting over lets the same list be searched more than once.
        next_ = 0;
        return Next(e);
    }
    BOOL Process32Next(HANDLE, win::ProcessEntryA* e) override { return Next(e); }
    // The made-up snapshot handle is answered here; other handles are real ones and have to be
    // closed by the system.
    BOOL CloseHandle(HANDLE h) override { return h == kSnapshot ? TRUE : SandboxWin::CloseHandle(h); }

private:
    std::vector<std::string> names_;
    size_t next_ = 0;
    BOOL Next(win::ProcessEntryA* e) {
        if (next_ >= names_.size()) return FALSE;
        std::snprintf(e->szExeFile, sizeof e->szExeFile, "%s", names_[next_++].c_str());
        return TRUE;
    }
};

class Stages : public ::testing::Test {
protected:
    void SetUp() override {
        // This folder and the program folder have a blank in their names, so a path that is not
        // quoted where it must be shows up.
        root_ = wintest::FreshFolder("fbs stages");
        win_.windowsFolder = root_ + "\\windows";
        CreateDirectoryA(win_.windowsFolder.c_str(), nullptr);
        // From the outer folder to the inner one, because CreateDirectoryA makes just the last
        // part of a path.
        for (const char* sub : {"\\system32", "\\system32\\drivers", "\\system32\\drivers\\etc"})
            CreateDirectoryA((win_.windowsFolder + sub).c_str(), nullptr);
        program_ = root_ + "\\program folder\\";
        CreateDirectoryA(program_.c_str(), nullptr);
        // No file is created under this name; the path serves to tell the program its folder.
        win_.exePath = program_ + "FbSetup.exe";
    }
    void TearDown() override { wintest::RemoveTree(root_); }

    std::string Services() const { return win_.windowsFolder + "\\system32\\drivers\\etc\\services"; }
    std::string Library() const { return win_.windowsFolder + "\\system32\\GDS32.DLL"; }
    void ShipLibrary() { CopyFileA((wintest::FixtureDist() + "GDS32.DLL").c_str(),
                                   (program_ + "GDS32.DLL").c_str(), FALSE); }

    // The starts, the boxes that the test logs and the wait's passes in one
    // log: a message waits in the queue from the start on, and every sleep
    // posts the next.
    void LogTheWait() {
        win_.log = &log_;
        win_.marker = &marker_;
        marker_.onMessage = [&] { log_.push_back("messages"); };
        marker_.Post();
    }
    // The starts (with their boxes) come first; then the wait, whose every
    // pass handles the waiting messages, then sleeps.
    static void ExpectStartsThenTheWait(const std::vector<std::string>& log,
                                        const std::vector<std::string>& starts) {
        // At least one whole pass must follow the starts, which makes two entries more.
        ASSERT_GT(log.size(), starts.size() + 1);
        EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + starts.size()), starts);
        // The division drops an odd entry, and the next check then fails on a pass that was cut
        // off. With 3 starts and 403 entries there are 200 passes, and 3 + 400 gives 403 again.
        size_t passes = (log.size() - starts.size()) / 2;
        EXPECT_EQ(log.size(), starts.size() + 2 * passes);
        for (size_t i = starts.size(); i < log.size(); ++i)
            ASSERT_EQ(log[i], (i - starts.size()) % 2 ? "sleep" : "messages") << "entry " << i;
    }

    std::string root_, program_;
    SandboxWin win_;
    RecordingUi ui_;
    std::vector<std::string> log_;
    PostedMarker marker_;
    vcl::StringMemo memo_;
    // Works on memo_, so it has to be declared after it: members are built in this order and
    // destroyed in the reverse one.
    vcl::TMemoStrings lines_{memo_};
};

}  // namespace

TEST_F(Stages, ServicesFileUpdate) {
    const std::string port = setup::kPortLine;
    struct Case {
        const char* name;
        std::string before;
        std::string after;
        bool added;
        size_t size = 0;  // of the file written, when it matters
    };
    // The lower-case marker counts wherever it stands, even in a comment or inside a word, and the
    // file then keeps its bytes. Otherwise the text is written anew with CR LF breaks, and a break
    // follows the port line only where the file ended with one or was empty. The port line has 70
    // characters, so "a" gives 1 + 2 + 70 = 73 bytes.
    const std::vector<Case> cases = {
        {"marker in a comment, LF breaks", "x 1/tcp\n# gds_db here\n", "", false},
        {"marker inside a word", "mygds_dbx 1/tcp", "", false},
        {"marker in capitals only", "GDS_DB 3050/tcp\r\n", "GDS_DB 3050/tcp\r\n" + port + "\r\n", true},
        {"one letter and CR LF", "a\r\n", "a\r\n" + port + "\r\n", true, 75},
        {"one letter", "a", "a\r\n" + port, true, 73},
        {"empty file", "", port + "\r\n", true, 72},
        {"LF breaks", "a\nb\n", "a\r\nb\r\n" + port + "\r\n", true},
        {"lone CR at the end", "a\r", "a\r\n" + port + "\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wintest::WriteBytes(Services(), c.before);
        RecordingUi ui;
        std::string shownMemo;
        // The memo is read while the box is up, because it is empty again when the call has
        // returned.
        ui.onShow = [&] { shownMemo = memo_.GetText(); };
        win::ScopedWinApi seam(win_);
        EXPECT_EQ(setup::UpdateServicesFile(lines_, ui), win_.windowsFolder);
        EXPECT_EQ(wintest::ReadBytes(Services()), c.added ? c.after : c.before);
        // Zero means that the case names no size.
        if (c.size) {
            EXPECT_EQ(wintest::ReadBytes(Services()).size(), c.size);
        }
        if (c.added) {
            EXPECT_EQ(ui.shown, std::vector<std::string>{setup::kPortLineAddedText});
            EXPECT_EQ(shownMemo, c.after);  // the memo shows the text while the box is up
        } else {
            EXPECT_TRUE(ui.shown.empty());
        }
        EXPECT_EQ(memo_.GetText(), "");
    }
    // Checks the buffer size passed in each of the calls made above.
    EXPECT_TRUE(std::all_of(win_.windowsSizes.begin(), win_.windowsSizes.end(),
                            [](UINT s) { return s == 255; }));
}

TEST_F(Stages, SecondPressAfterAnUpdateShowsNothing) {
    wintest::WriteBytes(Services(), "a\r\n");
    win::ScopedWinApi seam(win_);
    setup::UpdateServicesFile(lines_, ui_);
    std::string once = wintest::ReadBytes(Services());
    RecordingUi second;
    // Finds the port line that the first call wrote, so it neither adds it twice nor shows a box.
    setup::UpdateServicesFile(lines_, second);
    EXPECT_TRUE(second.shown.empty());
    EXPECT_EQ(wintest::ReadBytes(Services()), once);
}

TEST_F(Stages, ServicesFileFailures) {
    win::ScopedWinApi seam(win_);
    const std::vector<std::string> failed = {setup::kPortLineFailedText};

    // Missing: not created; the buffer keeps what it held.
    memo_.SetText("earlier\r\n");
    // The Windows folder is returned in spite of the failure; the stage for the client library
    // needs it.
    EXPECT_EQ(setup::UpdateServicesFile(lines_, ui_), win_.windowsFolder);
    EXPECT_EQ(ui_.shown, failed);
    EXPECT_FALSE(win::FileExists(Services()));
    EXPECT_EQ(memo_.GetText(), "earlier\r\n");

    // Read-only: unchanged; the memo keeps the text with the port line.
    wintest::WriteBytes(Services(), "a\n");
    // The attribute still allows reading but not writing, so the failure comes only after the memo
    // has received the new text.
    SetFileAttributesA(Services().c_str(), FILE_ATTRIBUTE_READONLY);
    RecordingUi readOnly;
    setup::UpdateServicesFile(lines_, readOnly);
    EXPECT_EQ(readOnly.shown, failed);
    EXPECT_EQ(wintest::ReadBytes(Services()), "a\n");
    EXPECT_EQ(memo_.GetText(), "a\r\n" + setup::kPortLine + "\r\n");
    // Taken off again, since the file is written once more below and has to be deleted at the end.
    SetFileAttributesA(Services().c_str(), FILE_ATTRIBUTE_NORMAL);

    // A NUL byte: left untouched.
    const std::string withNul("a\0b\r\n", 5);
    wintest::WriteBytes(Services(), withNul);
    RecordingUi nul;
    setup::UpdateServicesFile(lines_, nul);
    EXPECT_EQ(nul.shown, failed);
    EXPECT_EQ(wintest::ReadBytes(Services()), withNul);
}

TEST_F(Stages, ClientLibrary) {
    win::ScopedWinApi seam(win_);
    const std::vector<std::string> notFound = {setup::kLibraryNotFoundText};

    // Present in any letter case: nothing happens.
    for (const char* name : {"GDS32.DLL", "gds32.dll", "Gds32.Dll"}) {
        SCOPED_TRACE(name);
        std::string path = win_.windowsFolder + "\\system32\\" + name;
        wintest::WriteBytes(path, "any content");
        RecordingUi ui;
        setup::ProvideClientLibrary(win_.windowsFolder, ui);
        EXPECT_TRUE(ui.shown.empty());
        // No copy was even tried, so a library that is present is not replaced, whatever it
        // contains.
        EXPECT_EQ(win_.copies, 0);
        DeleteFileA(path.c_str());
    }

    // The boxes and the copy in one sequence; a box notes whether the
    // library is in the system folder while it is up.
    std::vector<std::string> log;
    win_.log = &log;
    auto logged = [&](RecordingUi& ui) {
        ui.onShow = [&] {
            // Notes the state of the disk at the moment of the box. If the copy ran before the
            // not-found text, the entry would carry the addition and differ from notFoundBox.
            log.push_back("box " + ui.shown.back() + (win::FileExists(Library()) ? ", library there" : ""));
        };
    };
    const std::string notFoundBox = std::string("box ") + setup::kLibraryNotFoundText;

    // Missing, source missing too: both texts, the not-found text first.
    RecordingUi noSource;
    logged(noSource);
    setup::ProvideClientLibrary(win_.windowsFolder, noSource);
    // The copy is tried without a look at the source first; that the source is missing shows only
    // in its failure.
    EXPECT_EQ(log, (std::vector<std::string>{notFoundBox, "copy",
                                             std::string("box ") + setup::kLibraryCopyFailedText}));
    EXPECT_EQ(win_.copyTarget, Library());

    // Missing, source shipped: the not-found text while the library is still
    // missing, then the copy under the capital name.
    ShipLibrary();
    log.clear();
    RecordingUi copied;
    logged(copied);
    setup::ProvideClientLibrary(win_.windowsFolder, copied);
    EXPECT_EQ(log, (std::vector<std::string>{notFoundBox, "copy"}));
    EXPECT_EQ(copied.shown, notFound);
    // Takes the pointer to this test's local list away before the later calls.
    win_.log = nullptr;
    EXPECT_EQ(wintest::ReadBytes(Library()), wintest::ReadBytes(program_ + "GDS32.DLL"));
    WIN32_FIND_DATAA data;
    // The search gives the name as the folder stores it. Opening the file would succeed in any
    // letter case and could not show that the capitals were kept.
    HANDLE find = FindFirstFileA(Library().c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    FindClose(find);
    EXPECT_STREQ(data.cFileName, "GDS32.DLL");
    RecordingUi again;
    setup::ProvideClientLibrary(win_.windowsFolder, again);
    EXPECT_TRUE(again.shown.empty());

    // A folder of that name counts as missing; the copy aims at its path.
    DeleteFileA(Library().c_str());
    CreateDirectoryA(Library().c_str(), nullptr);
    RecordingUi folder;
    int before = win_.copies;
    setup::ProvideClientLibrary(win_.windowsFolder, folder);
    // Asserted before the first text is read by its index.
    ASSERT_FALSE(folder.shown.empty());
    EXPECT_EQ(folder.shown[0], setup::kLibraryNotFoundText);
    EXPECT_EQ(win_.copies, before + 1);
    EXPECT_EQ(win_.copyTarget, Library());
}

namespace {

struct CallLine {
    std::string time, exe, folder, commandLine;
};

// Splits each line of the tools' log at its tabs. The command line comes last and takes the rest
// of the line, so a tab inside it does no harm. Sorting by the time text puts the calls in the
// order they were made in, whichever tool wrote its line first.
std::vector<CallLine> ReadCalls(const std::string& logPath) {
    std::vector<CallLine> calls;
    std::istringstream in(wintest::ReadBytes(logPath));
    std::string line;
    while (std::getline(in, line)) {
        // The file is split at LF, so the CR of each break would otherwise stick to the command
        // line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        CallLine c;
        std::istringstream fields(line);
        std::getline(fields, c.time, '\t');
        std::getline(fields, c.exe, '\t');
        std::getline(fields, c.folder, '\t');
        std::getline(fields, c.commandLine);
        calls.push_back(c);
    }
    std::sort(calls.begin(), calls.end(),
              [](const CallLine& a, const CallLine& b) { return a.time < b.time; });
    return calls;
}

}  // namespace

TEST_F(Stages, YesStartsTheThreeToolsAndWaits) {
    wintest::RawRemove();
    wintest::CopyTree(wintest::FixtureDist() + "Firebird-2", program_ + "Firebird-2");
    ui_.answers = {vcl::mrYes};
    LogTheWait();
    win::ScopedWinApi seam(win_);
    ULONGLONG start = GetTickCount64();
    setup::AskAndInstall(ui_);
    ULONGLONG elapsed = GetTickCount64() - start;

    EXPECT_EQ(ui_.asked, std::vector<std::string>{setup::kInstallQuestionText});
    EXPECT_TRUE(ui_.shown.empty());
    // The call comes back only after the wait, which starts once the three tools have been
    // started.
    EXPECT_GE(elapsed, 2000u);
    std::vector<std::string> lines;
    // Built with the program's own function and folder, so the test compares which commands run
    // and in what order.
    for (const auto& command : setup::kInstallCommands)
        lines.push_back(setup::CommandLine(program_, command));
    EXPECT_EQ(win_.execs, lines);
    std::vector<std::string> starts;
    for (const std::string& line : lines) starts.push_back("exec " + line);
    ExpectStartsThenTheWait(log_, starts);
    EXPECT_EQ(win_.shows, (std::vector<UINT>{5, 5, 5}));

    // Each tool ran with its command line, in the tool's current folder.
    std::string log = program_ + "Firebird-2\\bin\\calls.log";
    // WinExec does not wait for a tool to end, so the log may be complete only some time after the
    // action has returned.
    ASSERT_TRUE(wintest::WaitFor([&] { return ReadCalls(log).size() == 3; }));
    std::vector<CallLine> calls = ReadCalls(log);
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i].commandLine, lines[i]);
        // The tools inherit the current folder of the test and are not started in their own.
        EXPECT_EQ(calls[i].folder, cwd);
    }
    // The service was installed and started: the next search finds the guardian.
    EXPECT_TRUE(wintest::WaitFor([] { return setup::GuardianRunning(); }));
    // The service belongs to the machine and not to the sandbox folder, so it has to be removed
    // separately.
    wintest::RawRemove();
}

TEST_F(Stages, YesWithoutTheDistributionShowsThreeFailures) {
    ui_.answers = {vcl::mrYes};
    LogTheWait();
    // The boxes go into the same log as the starts, which shows that each failure is reported
    // before the next tool is tried.
    ui_.onShow = [&] { log_.push_back("box " + ui_.shown.back()); };
    win::ScopedWinApi seam(win_);
    ULONGLONG start = GetTickCount64();
    setup::AskAndInstall(ui_);
    // The wait takes place even though no tool could be started.
    EXPECT_GE(GetTickCount64() - start, 2000u);
    std::vector<std::string> expected;
    for (const auto& command : setup::kInstallCommands) {
        expected.push_back("exec " + setup::CommandLine(program_, command));
        expected.push_back(std::string("box ") + command.failureText);
    }
    ExpectStartsThenTheWait(log_, expected);
}

TEST_F(Stages, NoAsksToTerminateAndCancelEnds) {
    LogTheWait();
    win::ScopedWinApi seam(win_);
    ui_.answers = {vcl::mrNo};
    setup::AskAndInstall(ui_);
    // No asks once to end the program, and the call still returns, since this object only counts
    // the request.
    EXPECT_EQ(ui_.terminates, 1);
    // A message has been waiting in the queue since LogTheWait, so even one pass of the wait would
    // have left an entry.
    EXPECT_TRUE(log_.empty()) << "a start or a wait: " << log_.front();

    RecordingUi cancel;  // no answer queued: Cancel
    setup::AskAndInstall(cancel);
    EXPECT_EQ(cancel.asked.size(), 1u);
    // Cancel leaves the program running, which is what sets it apart from No.
    EXPECT_EQ(cancel.terminates, 0);
    EXPECT_TRUE(cancel.shown.empty());
    EXPECT_TRUE(log_.empty()) << "a start or a wait: " << log_.front();
}

TEST_F(Stages, WholeActionInOrder) {
    // A prepared machine: no box at all, no question.
    wintest::WriteBytes(Services(), "gds_db 3050/tcp\r\n");
    wintest::WriteBytes(Library(), "x");
    {
        // The process list is made up, so the result does not depend on what runs on the machine.
        FakeSnapshotWin prepared(win_, {"System", "fbguard.exe"});
        win::ScopedWinApi seam(prepared);
        setup::RunSetUpAction(lines_, ui_);
    }
    EXPECT_TRUE(ui_.shown.empty());
    EXPECT_TRUE(ui_.asked.empty());

    // Nothing prepared: failure of the first stage, then the second's texts,
    // then the question.
    DeleteFileA(Services().c_str());
    DeleteFileA(Library().c_str());
    // No answer is queued, so the question is cancelled and no tool is started.
    RecordingUi bare;
    std::vector<std::string> order;
    // Records the message boxes only; the question goes to asked and is checked on its own below.
    bare.onShow = [&] { order.push_back(bare.shown.back()); };
    {
        FakeSnapshotWin none(win_, {"System"});
        win::ScopedWinApi seam(none);
        setup::RunSetUpAction(lines_, bare);
    }
    // The failure of the first stage does not stop the action: the library and the question still
    // get their turn.
    EXPECT_EQ(order, (std::vector<std::string>{setup::kPortLineFailedText, setup::kLibraryNotFoundText,
                                               setup::kLibraryCopyFailedText}));
    EXPECT_EQ(bare.asked, std::vector<std::string>{setup::kInstallQuestionText});
}
