// The set-up button of the real tool on the real prefix: the services file,
// the client library in the system folder, the guardian search and the
// installation with the stand-in server distribution.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "Driver.h"

using namespace e2e;

namespace {

const std::string kGuardianService = "FirebirdGuardianDefaultInstance";

// The text ends in a CR of its own, so a CR LF put after it makes the line end CR CR LF. It is 70
// bytes long, 72 with that CR LF; the numbers in the case names further down count on this.
const std::string kPortLine =
    "gds_db           3050/tcp                           #Interbase Server\r";

const std::wstring kAdded = L"Необходимая стока иницилизации ИнтерБеса добавлена";
const std::wstring kUpdateFailed = L"Ошибка стоки иницилизации ИнтерБеса";
const std::wstring kNotFound = L"Ненайден фаил GDS32.DLL в папке WinDirStr\\system32\\";
const std::wstring kCopyFailed = L"Ошибка копирования GDS32.DLL в папку WinDirStr\\system32\\";
const std::wstring kQuestion =
    L"Не запущена служба IBGuard или FBguard \rЗапустите службу или установите Interbase "
    L"DesckTop Edition\rУстановить (да/закрыть/пропустить)?";
const std::wstring kInstregFailed = L"Немогу выполнить instreg install !";
const std::wstring kInstallFailed = L"Немогу выполнить instsvc install !";
const std::wstring kStartFailed = L"Немогу выполнить instsvc start !";
const std::wstring kTitle = L"Fbsetup";

std::string Dist(const std::string& relative) { return BuildFile("tests/fixtures/dist/" + relative); }

// ---- the guardian service and processes, straight from the manager --------

DWORD ServiceState() {
    SC_HANDLE m = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    // Stays 0 when the service cannot be opened or queried. The real states begin at 1
    // (SERVICE_STOPPED), so callers read 0 as "not registered".
    DWORD state = 0;
    if (SC_HANDLE s = OpenServiceA(m, kGuardianService.c_str(), SERVICE_QUERY_STATUS)) {
        SERVICE_STATUS st{};
        if (QueryServiceStatus(s, &st)) state = st.dwCurrentState;
        CloseServiceHandle(s);
    }
    CloseServiceHandle(m);
    return state;
}

// Polls every 20 ms and returns true as soon as the condition holds. The condition is tested
// before the clock, so it runs at least once even with a zero timeout, and a slow condition can
// overrun the limit.
bool Until(const std::function<bool()>& condition, Ms timeout = kWaitTimeout) {
    auto end = GetTickCount64() + timeout.count();
    while (!condition()) {
        if (GetTickCount64() > end) return false;
        Sleep(20);
    }
    return true;
}

// Stops the service, waits for the stop, deletes it and waits until the manager no longer knows
// it. With no such service it falls straight through, so it serves both before and after a test.
void RemoveGuardianService() {
    SC_HANDLE m = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (SC_HANDLE s = OpenServiceA(m, kGuardianService.c_str(), SERVICE_ALL_ACCESS)) {
        SERVICE_STATUS st{};
        // The result is ignored on purpose: the call fails for a service that is already stopped,
        // and the wait below accepts that state at once.
        ControlService(s, SERVICE_CONTROL_STOP, &st);
        Until([] { DWORD state = ServiceState(); return state == 0 || state == SERVICE_STOPPED; });
        DeleteService(s);
        CloseServiceHandle(s);
    }
    CloseServiceHandle(m);
    // DeleteService only marks the service; the entry goes when the last handle to it is closed
    // and it has stopped. Hence the handles are closed first, and only then is the name awaited as
    // gone, so that it can be registered again.
    Until([] { return ServiceState() == 0; });
}

// A copy of the stand-in guardian under a given file name, running as a
// plain process while the object lives.
class NamedProcess {
public:
    NamedProcess(const std::string& fileName) {
        // The process id and the file name keep the folders of parallel runs and of differently
        // named guardians apart.
        folder_ = "C:\\e2e\\process-" + std::to_string(GetCurrentProcessId()) + "-" + fileName;
        RemoveTree(folder_);
        MakeFolders(folder_);
        std::string path = folder_ + "\\" + fileName;
        if (!CopyFileA(Dist("Firebird-2\\bin\\fbguard.exe").c_str(), path.c_str(), FALSE))
            throw std::runtime_error("cannot copy the stand-in guardian");
        // CreateProcessA takes the command line as a writable buffer, hence a std::string and
        // data() instead of a literal.
        std::string line = "\"" + path + "\" --linger=120";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        if (!CreateProcessA(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            folder_.c_str(), &si, &pi_))
            throw std::runtime_error("cannot start " + path);
    }
    ~NamedProcess() {
        // The process must have ended before its folder is removed, because Windows does not
        // delete the image of a running program. Termination is asynchronous, so the wait stands
        // between the two.
        TerminateProcess(pi_.hProcess, 0);
        WaitForSingleObject(pi_.hProcess, 5000);
        CloseHandle(pi_.hProcess);
        CloseHandle(pi_.hThread);
        RemoveTree(folder_);
    }

private:
    std::string folder_;
    // Raw handles closed by the destructor: a copy of the object would close them twice, so it is
    // kept as a local or behind a unique_ptr.
    PROCESS_INFORMATION pi_{};
};

// ---- what the stand-in tools recorded -------------------------------------

struct Call {
    std::string exe, folder, commandLine;
};

// The calls in the order of their processes' start.
std::vector<Call> Calls(const Sandbox& box) {
    std::vector<std::pair<std::string, Call>> timed;
    // A log that does not exist reads as empty text and gives no calls, so a test can poll this
    // before the first tool has written anything.
    std::istringstream in(box.Read("Firebird-2\\bin\\calls.log").value_or(""));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream fields(line);
        std::string time;
        Call c;
        std::getline(fields, time, '\t');
        std::getline(fields, c.exe, '\t');
        std::getline(fields, c.folder, '\t');
        // The last field is read to the end of the line, not to a tab, so a command line keeps any
        // tabs it contains.
        std::getline(fields, c.commandLine);
        timed.emplace_back(time, c);
    }
    // The stamps are compared as text, which matches the order in time only while they are written
    // with equal width. Equal stamps come out in no fixed order.
    std::sort(timed.begin(), timed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Call> calls;
    for (auto& t : timed) calls.push_back(t.second);
    return calls;
}

// ---- boxes -----------------------------------------------------------------

// A box of the tool: a visible captioned window besides the main one that
// has an area (the application's own window is visible but has none).
HWND WaitToolBox(const Tool& tool, Ms timeout = kWaitTimeout) {
    // Stays null both when the time runs out and when the tool ends first, so the result of Until
    // is not needed.
    HWND hit = nullptr;
    Until([&] {
        for (HWND h : tool.TopWindows()) {
            if (h == tool.MainWindow() || !(GetWindowLongW(h, GWL_STYLE) & WS_CAPTION)) continue;
            RECT r = ScreenRect(h);
            if (r.right > r.left && r.bottom > r.top) {
                hit = h;
                return true;
            }
        }
        // A tool that has ended can show no box, so this ends the wait early instead of using up
        // the timeout.
        return !tool.Running();
    }, timeout);
    return hit;
}

// Waits for a box and reads it. When none comes an empty Box is returned, and callers test its
// hwnd before they use the rest.
Box ReadToolBox(const Tool& tool, Ms timeout = kWaitTimeout) {
    HWND h = WaitToolBox(tool, timeout);
    if (!h) return Box{};
    Sleep(100);  // its controls are made right after it shows
    return ReadBox(h);
}

// ---- the case frame -------------------------------------------------------

// Keeps the machine's services file and system-folder library, and leaves
// no guardian service behind.
class SetUpCase : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveGuardianService();
        // The keeper is made before the first change to the services file or the library, so what
        // it holds is the machine's own state.
        kept_.emplace();
        if (!kept_->Services()) throw std::runtime_error("the prefix has no services file");
        // The path may hold a file or, after the folder test, a directory. Each call fails without
        // effect on the other kind, and the pair leaves nothing there if the directory is empty.
        DeleteFileA(kLibrary.c_str());
        RemoveDirectoryA(kLibrary.c_str());
    }
    void TearDown() override {
        // The tool is stopped first so that it cannot touch the files or the service while they
        // are put in order. The pointer is null when a test failed before Start had made the tool.
        if (tool_) tool_->Kill();
        RemoveGuardianService();
        kept_.reset();
    }

    // A sandbox with the tool, the client library and the distribution.
    void Start(const std::string& caseName, bool distribution = true, bool library = true) {
        // A test may call Start again in a loop, but only after Close: the old sandbox is replaced
        // here, while the old tool object lives on until the new one is made.
        box_ = std::make_unique<Sandbox>(caseName);
        if (library) box_->Copy(Dist("GDS32.DLL"), "GDS32.DLL");
        if (distribution)
            for (const char* tool : {"instreg.exe", "instsvc.exe", "fbguard.exe"})
                box_->Copy(Dist(std::string("Firebird-2\\bin\\") + tool),
                           std::string("Firebird-2\\bin\\") + tool);
        tool_ = std::make_unique<Tool>(box_->ExePath());
        main_ = tool_->WaitMainWindow();
        if (!main_) throw std::runtime_error(tool_->Running() ? "no main window" : "the tool ended without a window");
    }
    HWND C(int id) const { return tool_->Control(id); }
    // Needs a finished Start. The click returns while the action may still be waiting on a box, so
    // the calls that follow can read and answer it.
    void Press() const { Click(C(BB_FBInstall)); }

    // The next box must be a plain box with this text; it is closed.
    // whileUp runs while the box is still up.
    ::testing::AssertionResult Plain(const std::wstring& text, const std::function<void()>& whileUp = {}) const {
        Box b = ReadToolBox(*tool_);
        if (!b.hwnd) return ::testing::AssertionFailure() << "no box came; expected " << Printable(text);
        // The verdict is taken while the box is up but returned only after it is closed. A wrong
        // text therefore does not leave a box open to block the steps after it.
        auto result = IsPlainBox(*tool_, b, kTitle, text);
        if (whileUp) whileUp();
        ActOnBox(b, BoxKey::Enter);
        if (!WaitGone(b.hwnd)) return ::testing::AssertionFailure() << "the box did not end";
        return result;
    }
    // The installation question, answered with the key given.
    ::testing::AssertionResult Question(BoxKey key, int id = kOK) const {
        // Works like Plain, but expects the warning with three buttons. The id matters to the
        // calls that click a button; those that use a key mostly leave it at its default.
        Box b = ReadToolBox(*tool_);
        if (!b.hwnd) return ::testing::AssertionFailure() << "no question came";
        auto result = IsWarningBox(*tool_, b, kYesNoCancelButtons, kQuestion);
        ActOnBox(b, key, id);
        if (!WaitGone(b.hwnd)) return ::testing::AssertionFailure() << "the question did not end";
        return result;
    }
    // Nothing more is shown and the window works.
    ::testing::AssertionResult Quiet() const {
        // Success costs the full 1.5 seconds, since only time can show that no box comes. That is
        // shorter than the 2-second wait after a Yes, so tests that must cover that wait use a
        // longer span.
        if (HWND h = WaitToolBox(*tool_, 1500ms))
            return ::testing::AssertionFailure() << "a box came: " << WideToUtf8(ClassOf(h)) << " at "
                                                 << Describe(ScreenRect(h)) << ": " << Printable(ReadBox(h).text);
        // WaitToolBox also returns null when the tool has ended, so that case is caught here. A
        // main window still disabled would mean that a modal box holds it.
        if (!tool_->Running() || !IsWindowEnabled(main_)) return ::testing::AssertionFailure() << "the window is gone or disabled";
        return ::testing::AssertionSuccess();
    }
    void Close() {
        Click(C(BB_Close));
        EXPECT_EQ(tool_->WaitExitOrKill(), 0u);
    }

    // Members are destroyed in reverse order: the tool goes before its sandbox, and the keeper
    // goes last.
    std::optional<SetUpFilesKept> kept_;
    std::unique_ptr<Sandbox> box_;
    std::unique_ptr<Tool> tool_;
    HWND main_ = nullptr;
};

// The stages after the first stay silent: the library is in place and a
// guardian process runs.
class ServicesFile : public SetUpCase {
protected:
    void SetUp() override {
        SetUpCase::SetUp();
        // Must follow the base SetUp, which deletes the library. The contents do not matter here,
        // because the tool only looks for the file.
        WriteFileBytes(kLibrary, "stand-in");
        guardian_ = std::make_unique<NamedProcess>("fbguard.exe");
    }
    void TearDown() override {
        guardian_.reset();
        SetUpCase::TearDown();
    }
    std::unique_ptr<NamedProcess> guardian_;
};

}  // namespace

// ---- stage 1: the services file --------------------------------------------

struct ServicesCase {
    // Becomes both the test's name and a part of the sandbox name, so it keeps to letters, digits
    // and underscores, as googletest asks.
    const char* name;
    std::string before;
    std::string after;  // empty: untouched
};

class ServicesFileBytes : public ServicesFile, public ::testing::WithParamInterface<ServicesCase> {};

// Writes the bytes before the tool starts, presses once and compares the whole file afterwards.
// When a line is due, the memo is also checked while the box is up, because it is empty again once
// the action has ended.
TEST_P(ServicesFileBytes, AsTheRulesSay) {
    const ServicesCase& c = GetParam();
    WriteFileBytes(kServices, c.before);
    Start(std::string("services-") + c.name);
    Press();
    if (c.after.empty()) {
        EXPECT_TRUE(Quiet());
        EXPECT_EQ(ReadFileBytes(kServices), c.before) << "the file was touched";
    } else {
        Box b = ReadToolBox(*tool_);
        ASSERT_NE(b.hwnd, nullptr);
        EXPECT_TRUE(IsPlainBox(*tool_, b, kTitle, kAdded));
        EXPECT_EQ(AnsiText(C(M_Messech)), c.after) << "the memo shows the text while the box is up";
        ActOnBox(b, BoxKey::Enter);
        ASSERT_TRUE(WaitGone(b.hwnd));
        EXPECT_TRUE(Quiet());
        EXPECT_EQ(ReadFileBytes(kServices), c.after);
    }
    EXPECT_EQ(AnsiText(C(M_Messech)), "") << "the buffer is emptied";
    Close();
}

// The marker is found anywhere in the text, even inside a word, but only in small letters. The
// numbers in the names are the expected sizes: "a" gives 1 + 2 + 70 = 73 with no break at the end,
// "a" with CR LF gives 3 + 72 = 75, and an empty file gives 72. In LF_only the old breaks become
// CR LF too.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServicesFileBytes,
    ::testing::Values(
        ServicesCase{"marker_in_a_comment_LF", "echo 7/tcp\n# gds_db is here\n", ""},
        ServicesCase{"marker_in_a_word", "xgds_dbx 1/tcp\r\n", ""},
        ServicesCase{"marker_in_capitals", "GDS_DB 3050/tcp\r\n", "GDS_DB 3050/tcp\r\n" + kPortLine + "\r\n"},
        ServicesCase{"letter_CRLF_75", "a\r\n", "a\r\n" + kPortLine + "\r\n"},
        ServicesCase{"letter_73", "a", "a\r\n" + kPortLine},
        ServicesCase{"empty_72", "", kPortLine + "\r\n"},
        ServicesCase{"LF_only", "echo 7/tcp\nftp 21/tcp\n", "echo 7/tcp\r\nftp 21/tcp\r\n" + kPortLine + "\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServicesFile, ThePrefixsOwnFileGetsThePortLineOnceOnly) {
    // Taken from the keeper, not from the disk; SetUp has already thrown if there was no services
    // file, so the value exists.
    const std::string original = *kept_->Services();
    Start("services-prefix");
    Press();
    EXPECT_TRUE(Plain(kAdded));
    auto after = ReadFileBytes(kServices);
    ASSERT_TRUE(after);
    // Every break of the prefix's file comes back as CR LF.
    std::string expected;
    for (size_t i = 0; i < original.size(); ++i) {
        char ch = original[i];
        // The pair is tested before the single characters, otherwise CR LF would count as two
        // breaks. For example "a\r\nb\nc" becomes "a\r\nb\r\nc".
        if (ch == '\r' && i + 1 < original.size() && original[i + 1] == '\n') {
            expected += "\r\n";
            ++i;
        } else if (ch == '\r' || ch == '\n') {
            expected += "\r\n";
        } else {
            expected += ch;
        }
    }
    // The formula below holds only for a file that ends in a break. Without one the tool adds a
    // break before the port line and none after it, as in the case letter_73.
    ASSERT_TRUE(!original.empty() && (original.back() == '\n' || original.back() == '\r'));
    EXPECT_EQ(*after, expected + kPortLine + "\r\n");
    EXPECT_EQ(original.find("gds_db"), std::string::npos) << "the prefix's file had the marker already";
    // A second press finds the marker.
    Press();
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(ReadFileBytes(kServices), after);
    Close();
}

TEST_F(ServicesFile, MissingFileIsNotCreatedAndTheLaterStagesRun) {
    DeleteFileA(kServices.c_str());
    // The fixture had put the library in place; removing it gives the second stage something to
    // report, which shows that a failure in the first does not end the action.
    DeleteFileA(kLibrary.c_str());
    Start("services-missing");
    Press();
    EXPECT_TRUE(Plain(kUpdateFailed));
    EXPECT_TRUE(Plain(kNotFound));
    EXPECT_TRUE(Quiet());
    EXPECT_FALSE(FileExists(kServices));
    EXPECT_TRUE(FileExists(kLibrary));
    Close();
}

TEST_F(ServicesFile, ReadOnlyFileIsLeftAsItWasAndTheMemoKeepsTheText) {
    WriteFileBytes(kServices, "echo 7/tcp\n");
    SetFileAttributesA(kServices.c_str(), FILE_ATTRIBUTE_READONLY);
    Start("services-read-only");
    Press();
    EXPECT_TRUE(Plain(kUpdateFailed));
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(ReadFileBytes(kServices), "echo 7/tcp\n");
    // The text was already converted and extended when the write failed. Only a run without that
    // failure empties the memo.
    EXPECT_EQ(AnsiText(C(M_Messech)), "echo 7/tcp\r\n" + kPortLine + "\r\n");
    Close();
}

TEST_F(ServicesFile, FileWithANulByteIsLeftWhole) {
    // The explicit length is needed because construction from a plain literal would stop at the
    // first NUL and keep only "e". The 12 bytes are "echo" and CR LF in UTF-16 little endian.
    const std::string bytes("e\0c\0h\0o\0\r\0\n\0", 12);
    WriteFileBytes(kServices, bytes);
    Start("services-nul");
    Press();
    EXPECT_TRUE(Plain(kUpdateFailed));
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(ReadFileBytes(kServices), bytes);
    Close();
}

// ---- stage 2: the client library -------------------------------------------

class ClientLibrary : public SetUpCase {
protected:
    void SetUp() override {
        SetUpCase::SetUp();
        // The marker is already in the file and a guardian process runs, so only the library stage
        // can show anything. The base SetUp has left the library missing.
        WriteFileBytes(kServices, "gds_db 3050/tcp\r\n");
        guardian_ = std::make_unique<NamedProcess>("fbguard.exe");
    }
    void TearDown() override {
        guardian_.reset();
        SetUpCase::TearDown();
    }
    std::unique_ptr<NamedProcess> guardian_;
};

TEST_F(ClientLibrary, PresentInAnyLetterCaseIsLeftAlone) {
    // Written under a small-letter name and read back through kLibrary: Windows file names ignore
    // case, so both reach the same file.
    WriteFileBytes("C:\\windows\\system32\\gds32.dll", "present");
    Start("library-present");
    Press();
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(ReadFileBytes(kLibrary), "present");
    Close();
}

TEST_F(ClientLibrary, MissingIsCopiedIntoTheSystemFolder) {
    Start("library-copied");
    Press();
    // The check runs before the box is closed, which pins the order: the tool reports the missing
    // library first and copies it only after the answer.
    ASSERT_TRUE(Plain(kNotFound, [] {
        EXPECT_FALSE(FileExists(kLibrary)) << "the library is in the system folder while the not-found box is up";
    }));
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(ReadFileBytes(kLibrary), ReadFileBytes(Dist("GDS32.DLL")));
    // The 32-bit tool's system32 is syswow64 on disk.
    EXPECT_TRUE(FileExists("C:\\windows\\syswow64\\GDS32.DLL"));
    Press();
    EXPECT_TRUE(Quiet());
    Close();
}

TEST_F(ClientLibrary, MissingSourceGivesBothTexts) {
    Start("library-no-source", true, false);
    Press();
    EXPECT_TRUE(Plain(kNotFound));
    // The shell may show a window of its own; the tool's text follows.
    EXPECT_TRUE(Plain(kCopyFailed));
    EXPECT_TRUE(Quiet());
    EXPECT_FALSE(FileExists(kLibrary));
    Close();
}

TEST_F(ClientLibrary, AFolderOfThatNameCountsAsMissing) {
    CreateDirectoryA(kLibrary.c_str(), nullptr);
    Start("library-folder");
    Press();
    EXPECT_TRUE(Plain(kNotFound));
    // What the shell makes of a copy onto a folder is its own affair; the
    // tool shows at most its copy-failure text after it.
    Box b = ReadToolBox(*tool_, 3s);
    if (b.hwnd) {
        EXPECT_TRUE(IsPlainBox(*tool_, b, kTitle, kCopyFailed));
        ActOnBox(b, BoxKey::Enter);
        WaitGone(b.hwnd);
    }
    EXPECT_TRUE(Quiet());
    // The copy may have landed inside the folder. RemoveDirectoryA takes only empty folders, so a
    // file left here would keep the next SetUp from clearing the path.
    DeleteFileA((kLibrary + "\\GDS32.DLL").c_str());
    Close();
}

// ---- stages 3 and 4: the guardian and the installation --------------------

class Guardian : public SetUpCase {
protected:
    // Satisfies the first two stages and starts no guardian, so each test decides what the search
    // finds.
    void SetUp() override {
        SetUpCase::SetUp();
        WriteFileBytes(kServices, "gds_db 3050/tcp\r\n");
        WriteFileBytes(kLibrary, "stand-in");
    }
};

TEST_F(Guardian, ProcessesOfOtherNamesDoNotCount) {
    // One name differs only in case and the other only by a leading letter. Both must lead to the
    // question, so the match is on the whole name and its case, unlike the marker search in the
    // services file.
    for (const char* name : {"FBGUARD.EXE", "xibguard.exe"}) {
        SCOPED_TRACE(name);
        // Lives for one round of the loop, so the first lookalike is gone before the second is
        // tried.
        NamedProcess lookalike(name);
        Start(std::string("guardian-") + name);
        Press();
        EXPECT_TRUE(Question(BoxKey::Esc));
        EXPECT_TRUE(Quiet());
        EXPECT_FALSE(box_->Exists("Firebird-2\\bin\\calls.log")) << "a tool was started";
        Close();
    }
}

TEST_F(Guardian, ExactNamesCount) {
    for (const char* name : {"fbguard.exe", "ibguard.exe"}) {
        SCOPED_TRACE(name);
        NamedProcess guardian(name);
        Start(std::string("guardian-exact-") + name);
        Press();
        EXPECT_TRUE(Quiet());
        Close();
    }
}

TEST_F(Guardian, CancelEscAndTheCloseBoxEndTheAction) {
    Start("guardian-cancel");
    // The casts give the three pairs one type, which the braced list needs. All rounds share one
    // running tool, so each also shows that the question comes again after the previous refusal.
    for (auto [key, id] : {std::pair{BoxKey::Click, int(kCancel)}, std::pair{BoxKey::Esc, int(kOK)},
                           std::pair{BoxKey::CloseBox, int(kOK)}}) {
        SCOPED_TRACE(BoxKeyName(key));
        Press();
        EXPECT_TRUE(Question(key, id));
        EXPECT_TRUE(Quiet());
    }
    EXPECT_FALSE(box_->Exists("Firebird-2\\bin\\calls.log"));
    Close();
}

TEST_F(Guardian, NoEndsTheProgramAndStartsNothing) {
    Start("guardian-no");
    Press();
    EXPECT_TRUE(Question(BoxKey::Click, kNo));
    // Takes the place of Close: the answer itself must end the program, with exit code 0.
    EXPECT_EQ(tool_->WaitExitOrKill(), 0u);
    EXPECT_FALSE(box_->Exists("Firebird-2\\bin\\calls.log"));
    EXPECT_EQ(ServiceState(), 0u);
}

// Yes: the three tools in order from a folder with blanks, no message, and
// after the wait the next press finds the guardian and shows nothing.
TEST_F(Guardian, YesInstallsAndStartsTheGuardian) {
    Start("guardian yes with blanks");
    Press();
    EXPECT_TRUE(Question(BoxKey::Enter));
    // 2.5 seconds outlast the tool's 2-second wait, so a failure box shown at its end would still
    // be seen.
    EXPECT_EQ(WaitToolBox(*tool_, 2500ms), nullptr);
    // The log is written by separate processes, so the third entry may come later than the tool's
    // own wait.
    ASSERT_TRUE(Until([&] { return Calls(*box_).size() == 3; }));
    std::vector<Call> calls = Calls(*box_);
    std::string folder = box_->Folder() + "\\";
    // The paths are quoted because the sandbox folder has blanks; unquoted, the command would be
    // split at the first of them.
    const std::string expected[] = {
        "\"" + folder + "Firebird-2\\bin\\instreg\" install -z",
        "\"" + folder + "Firebird-2\\bin\\instsvc\" install -auto -classic -guardian -z",
        "\"" + folder + "Firebird-2\\bin\\instsvc\" start",
    };
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(calls[i].commandLine, expected[i]);
    EXPECT_TRUE(Until([] { return ServiceState() == SERVICE_RUNNING; }));
    Press();
    EXPECT_TRUE(Quiet());
    Close();
}

TEST_F(Guardian, YesWithoutTheDistributionShowsThreeFailures) {
    // Without the three programs each step fails with its own box, and a failure does not keep the
    // next step from being tried.
    Start("guardian-yes-missing", false);
    Press();
    EXPECT_TRUE(Question(BoxKey::Click, kYes));
    EXPECT_TRUE(Plain(kInstregFailed));
    EXPECT_TRUE(Plain(kInstallFailed));
    EXPECT_TRUE(Plain(kStartFailed));
    EXPECT_TRUE(Quiet());
    Close();
}

// During the 2-second wait a press runs its action at once, nested.
TEST_F(Guardian, APressDuringTheWaitRunsAtOnce) {
    Start("guardian-nested");
    Press();
    EXPECT_TRUE(Question(BoxKey::Click, kYes));
    Click(C(BB_Load));  // no settings file: its box
    // The limit is below the 2 seconds of the wait, so a box that comes in time proves that the
    // press was not held back until the wait ended.
    Box b = ReadToolBox(*tool_, 1500ms);
    ASSERT_NE(b.hwnd, nullptr) << "the press waited for the end of the wait";
    Sleep(2500);  // the wait's span ends while the nested box is open
    EXPECT_TRUE(IsWindowVisible(b.hwnd));
    ActOnBox(b, BoxKey::Enter);
    ASSERT_TRUE(WaitGone(b.hwnd));
    EXPECT_TRUE(Quiet());
    Close();
}

// Closing the window during the wait: it stays until the action has ended.
TEST_F(Guardian, ClosingDuringTheWaitEndsAfterIt) {
    Start("guardian-close");
    Press();
    EXPECT_TRUE(Question(BoxKey::Click, kYes));
    // Taken after the question has been seen to go, so the tool's wait may have begun a little
    // earlier. The bound below is therefore 1900 ms and not the full 2000.
    ULONGLONG answered = GetTickCount64();
    CloseBox(main_);
    EXPECT_EQ(tool_->WaitExitOrKill(), 0u);
    EXPECT_GE(GetTickCount64() - answered, 1900u) << "the program ended before the wait was over";
}

// A machine already prepared: the whole action ends without any box.
TEST_F(Guardian, PreparedMachineShowsNothing) {
    NamedProcess guardian("fbguard.exe");
    Start("prepared");
    // Read after Start and before the press, so the comparison covers just what the action does.
    std::string services = *ReadFileBytes(kServices);
    Press();
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(ReadFileBytes(kServices), services);
    EXPECT_EQ(ReadFileBytes(kLibrary), "stand-in");
    Close();
}

// ---- the check button -------------------------------------------------------

namespace {

const std::wstring kRunning = L"Запущен";
const std::wstring kTryStart = L"не Запущен, Попробую запустить";
const std::wstring kStarted = L"Поздравляю !!! все запустилось";
const std::wstring kServiceStartFailed =
    L"Не запустился сервис !!!\rУстановите FB\r\rили проверьте в службах установлен\r ли он и "
    L"коректно (проверьте пути)";

// Registers the guardian from the fixture folder without starting it. The name must be free, which
// SetUp sees to, and TearDown removes the service again.
void InstallGuardianService(DWORD startType) {
    // The path is quoted because the manager would otherwise take a blank in it as the end of the
    // program name.
    std::string binary = "\"" + Dist("Firebird-2\\bin\\fbguard.exe") + "\" --service";
    SC_HANDLE m = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE s = CreateServiceA(m, kGuardianService.c_str(), "Stand-in guardian", SERVICE_ALL_ACCESS,
                                 SERVICE_WIN32_OWN_PROCESS, startType, SERVICE_ERROR_NORMAL,
                                 binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!s) throw std::runtime_error("cannot register the stand-in guardian service");
    CloseServiceHandle(s);
    CloseServiceHandle(m);
}

class CheckButton : public SetUpCase {
protected:
    void Check() const { Click(C(BB_FBCheck)); }
};

}  // namespace

TEST_F(CheckButton, NotInstalledGivesTheStartFailure) {
    Start("check-missing");
    Check();
    EXPECT_TRUE(Plain(kTryStart));
    EXPECT_TRUE(Plain(kServiceStartFailed));
    EXPECT_TRUE(Quiet());
    Close();
}

TEST_F(CheckButton, DisabledGivesTheStartFailure) {
    // The service manager refuses to start a disabled service, so the user sees the same two boxes
    // as when none is registered.
    InstallGuardianService(SERVICE_DISABLED);
    Start("check-disabled");
    Check();
    EXPECT_TRUE(Plain(kTryStart));
    EXPECT_TRUE(Plain(kServiceStartFailed));
    EXPECT_TRUE(Quiet());
    EXPECT_NE(ServiceState(), static_cast<DWORD>(SERVICE_RUNNING));
    Close();
}

TEST_F(CheckButton, StoppedIsStartedAndThenReportedRunning) {
    InstallGuardianService(SERVICE_DEMAND_START);
    Start("check-stopped");
    Check();
    // Looks at the service while the first box is still up: the start must come only after the
    // user has closed it.
    ASSERT_TRUE(Plain(kTryStart, [] {
        EXPECT_EQ(ServiceState(), DWORD(SERVICE_STOPPED)) << "the service left the stopped state while the first box is up";
    }));
    EXPECT_TRUE(Plain(kStarted));
    EXPECT_TRUE(Quiet());
    // A service passes through a pending state before it runs, so the second check waits until the
    // manager reports it running; only then is the single "running" box due.
    ASSERT_TRUE(Until([] { return ServiceState() == SERVICE_RUNNING; }));
    Check();
    EXPECT_TRUE(Plain(kRunning));
    EXPECT_TRUE(Quiet());
    Close();
}
