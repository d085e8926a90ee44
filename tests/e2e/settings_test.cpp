// The settings file through the save and load buttons of the real tool:
// what a save writes for every kind of file it finds, what a load puts into
// the fields, and what the user sees when either cannot do its work.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../windows/FullDisk.h"
#include "Driver.h"

using namespace e2e;

namespace {

const std::string kSettings = "TempLates\\config\\baze.ini";
const std::wstring kSaved = L"настройки сохранены";
const std::wstring kSaveFailed = L"ошибка сохранения настроек";
const std::wstring kMissingSettings =
    L"Фаил не найден !!!\r\rИли вы скинули программу\r не в ту папку\r или он удален";

// Shows CR, LF and other control bytes, so that a failed comparison of file
// bytes is readable.
std::string Bytes(const std::optional<std::string>& bytes) {
    if (!bytes) return "(no file)";
    std::string out;
    for (unsigned char c : *bytes) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else out += char(c);
    }
    return out;
}

// The system's text for an error code as the tool puts it into a message:
// trailing blanks, control characters and full stops removed.
std::wstring SystemText(DWORD code) {
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer ? buffer : L"", n);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() <= L' ' || text.back() == L'.')) text.pop_back();
    return text;
}

// True when no other program holds the file open: an open that shares
// nothing succeeds.
bool NobodyHolds(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

// A handle of the test's own on the settings file, closed with the object.
class Held {
public:
    Held(const std::string& path, DWORD access, DWORD share)
        : h_(CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
        if (h_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
    }
    ~Held() { CloseHandle(h_); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    HANDLE Handle() const { return h_; }

private:
    HANDLE h_;
};

class Settings : public ::testing::Test {
protected:
    // A fresh program folder; the tool starts with Launch(), so that a case
    // can put its files in place first.
    void MakeBox(const std::string& caseName) { box_ = std::make_unique<Sandbox>(caseName); }
    void Launch() { LaunchExe(box_->ExePath()); }
    void LaunchExe(const std::string& exe) {
        tool_ = std::make_unique<Tool>(exe);
        main_ = tool_->WaitMainWindow();
        // Thrown, so that the case stops here and not in a cascade of checks.
        if (!main_) throw std::runtime_error(tool_->Running() ? "no main window" : "the tool ended without a window");
    }
    void Start(const std::string& caseName) {
        MakeBox(caseName);
        Launch();
    }
    void TearDown() override {
        if (tool_ && tool_->Running()) {
            Click(C(BB_Close));
            EXPECT_EQ(tool_->WaitExitOrKill(), 0u) << "the tool did not end by its close button";
        }
    }

    HWND C(int id) const { return tool_->Control(id); }
    std::string Ini() const { return box_->Path(kSettings); }
    void WriteIni(const std::string& bytes) const { box_->Write(kSettings, bytes); }
    std::optional<std::string> ReadIni() const { return ReadFileBytes(Ini()); }

    void SetFields(const std::string& server, const std::string& base) const {
        SetAnsiText(C(Ed_SERVER), server);
        SetAnsiText(C(Ed_BASE), base);
        tool_->Settle();
    }
    std::string Server() const { return AnsiText(C(Ed_SERVER)); }
    std::string Base() const { return AnsiText(C(Ed_BASE)); }
    std::string Memo() const { return Printable(Text(C(M_Messech))); }

    // Presses a button and reads the box that its action opens.
    Box Press(int id) const {
        Click(C(id));
        return WaitReadBox(*tool_);
    }
    // Presses a button whose action must show nothing; a box that comes
    // anyway is reported and ended, so the next press is not held up.
    ::testing::AssertionResult PressQuietly(int id) const {
        Click(C(id));
        tool_->Settle();
        HWND h = tool_->WaitBox(400ms);
        if (!h) return ::testing::AssertionSuccess();
        Box b = ReadBox(h);
        ActOnBox(b, BoxKey::Enter);
        WaitGone(b.hwnd);
        return ::testing::AssertionFailure() << "a box came: \"" << Printable(b.text) << "\"";
    }
    void End(const Box& b) const {
        ActOnBox(b, BoxKey::Enter);
        EXPECT_TRUE(WaitGone(b.hwnd)) << "the box did not end";
        tool_->Settle();
    }

    // A save that must end with the plain box of this text over an empty
    // memo, the fields untouched.
    void ExpectSave(const std::wstring& message) {
        const std::string server = Server(), base = Base();
        Box b = Press(BB_Save);
        ASSERT_TRUE(IsPlainBox(*tool_, b, L"Fbsetup", message));
        EXPECT_EQ(Memo(), "") << "the memo is emptied before the box";
        End(b);
        EXPECT_EQ(Memo(), "");
        EXPECT_EQ(Server(), server) << "the save changed the server field";
        EXPECT_EQ(Base(), base) << "the save changed the database field";
    }

    std::unique_ptr<Sandbox> box_;
    std::unique_ptr<Tool> tool_;
    HWND main_ = nullptr;
};

// ---- the save -------------------------------------------------------------

// What a save with the start texts ("localhost", "BASE.GDB") writes for each
// file that it finds.
struct SaveRow {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file
    std::string after;
};

void PrintTo(const SaveRow& r, std::ostream* os) { *os << r.name << ": " << Bytes(r.before); }

const std::string kS = "localhost:/";
const std::string kD = "BASE";

class SaveTable : public Settings, public ::testing::WithParamInterface<SaveRow> {};

TEST_P(SaveTable, WritesTheTwoLinesAndKeepsTheRest) {
    MakeBox(std::string("save-") + GetParam().name);
    if (GetParam().before) WriteIni(*GetParam().before);
    else MakeFolders(ParentFolder(Ini()));
    Launch();
    ExpectSave(kSaved);
    EXPECT_EQ(Bytes(ReadIni()), Bytes(GetParam().after));
    EXPECT_TRUE(NobodyHolds(Ini())) << "the tool left the file open";
}

const std::string kWide(300, 'w');  // wider than the memo
std::string ManyLines() {
    std::string s;
    for (int i = 0; i < 2000; ++i) s += std::to_string(i) + std::string(44, 'm') + "\r\n";
    return s;
}
const std::string kManyLines = ManyLines();

INSTANTIATE_TEST_SUITE_P(
    Files, SaveTable,
    ::testing::Values(
        // The 19 bytes of a new file; the memo's one empty line stays out of it.
        SaveRow{"none", std::nullopt, kS + "\r\n" + kD + "\r\n"},
        // The 17 bytes: no break after line 2.
        SaveRow{"empty", "", kS + "\r\n" + kD},
        SaveRow{"one-line", "old", kS + "\r\n" + kD},
        SaveRow{"one-line-break", "old\r\n", kS + "\r\n" + kD},
        SaveRow{"two-lines", "old\r\nOLD", kS + "\r\n" + kD},
        SaveRow{"two-lines-break", "old\r\nOLD\r\n", kS + "\r\n" + kD + "\r\n"},
        SaveRow{"three-lines", "old\r\nOLD\r\nthird\r\n", kS + "\r\n" + kD + "\r\nthird\r\n"},
        SaveRow{"four-lines-no-end-break", "a\r\nb\r\nc\r\nd", kS + "\r\n" + kD + "\r\nc\r\nd"},
        SaveRow{"lf-only", "a\nb\nc", kS + "\r\n" + kD + "\r\nc"},
        SaveRow{"lf-only-kept-lines", "a\nb\nc\nd\n", kS + "\r\n" + kD + "\r\nc\r\nd\r\n"},
        SaveRow{"cr-two-lines", "a\rb", kS + "\r\n" + kD},
        SaveRow{"cr-only-kept-lines", "a\rb\rc\rd", kS + "\r\n" + kD + "\r\nc\r\nd"},
        // CR CR LF loads as two breaks.
        SaveRow{"cr-cr-lf", "a\r\r\nc", kS + "\r\n" + kD + "\r\nc"},
        // Old lines of any length are replaced whole.
        SaveRow{"wide-lines", kWide + "\r\n" + kWide + "\r\n" + kWide, kS + "\r\n" + kD + "\r\n" + kWide},
        // No length limit: 100 KB of kept lines, far beyond what the memo shows.
        SaveRow{"long-file", "a\r\nb\r\n" + kManyLines + "z", kS + "\r\n" + kD + "\r\n" + kManyLines + "z"},
        // Bytes of the code page in the kept lines stay as they were.
        SaveRow{"kept-bytes", "a\r\nb\r\n\xC1\xE0\xE7\xE0 \x1A\x7F\xFF\r\n", kS + "\r\n" + kD + "\r\n\xC1\xE0\xE7\xE0 \x1A\x7F\xFF\r\n"}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& c : n)
            if (c == '-') c = '_';
        return n;
    });

// The two fields as typed and the two lines a new file gets for them.
TEST_F(Settings, SaveFormsTheServerAndDatabaseParts) {
    MakeBox("save-parts");
    MakeFolders(ParentFolder(Ini()));
    Launch();
    struct Row {
        std::string server, base, line1, line2;
    };
    const Row rows[] = {
        {"localhost", "C:\\DB\\BASE.GDB", "localhost:/", "C:\\DB\\BASE"},
        {"localhost", "base.Gdb.gDB", "localhost:/", "base"},
        {"localhost", "D:\\db.old\\main.gdb", "localhost:/", "D:\\db.old\\main"},
        {"localhost", "main.fdb", "localhost:/", "main.fdb"},
        {"localhost", "x.g.gdbdb", "localhost:/", "x.gdb"},
        {"localhost", "base.gdbak", "localhost:/", "baseak"},
        {"localhost", ".gdb", "localhost:/", ""},
        {"localhost", "", "localhost:/", ""},
        // Blanks stay as typed; a ":" anywhere keeps the server text as it is.
        {" host ", " b.gdb ", " host :/", " b "},
        {"srv:/", "BASE", "srv:/", "BASE"},
        {"srv:3050", "b", "srv:3050", "b"},
        {":", "b", ":", "b"},
        {"", "b", ":/", "b"},
        // Bytes of the code page pass unchanged.
        {"\xF1\xE5\xF0\xE2\xE5\xF0", "\xC4:\\\xC1\xE0\xE7\xE0.GDB", "\xF1\xE5\xF0\xE2\xE5\xF0:/", "\xC4:\\\xC1\xE0\xE7\xE0"},
        // A server text wider than the memo.
        {kWide, "b", kWide + ":/", "b"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(Bytes(r.server) + " / " + Bytes(r.base));
        DeleteFileA(Ini().c_str());
        SetFields(r.server, r.base);
        ExpectSave(kSaved);
        EXPECT_EQ(Bytes(ReadIni()), Bytes(r.line1 + "\r\n" + r.line2 + "\r\n"));
    }
}

// A press with unchanged fields writes the same bytes again; after a load of
// what the save wrote, too, except for a ".gdb" that the single pass left.
TEST_F(Settings, SaveLoadSaveKeepsTheBytes) {
    MakeBox("save-load-save");
    WriteIni("old\r\nOLD\r\nkept\r\n");
    Launch();
    const std::string wrote = "localhost:/\r\nBASE\r\nkept\r\n";
    ExpectSave(kSaved);
    EXPECT_EQ(Bytes(ReadIni()), Bytes(wrote));
    ExpectSave(kSaved);
    EXPECT_EQ(Bytes(ReadIni()), Bytes(wrote));
    EXPECT_TRUE(PressQuietly(BB_Load));
    EXPECT_EQ(Server(), "localhost:/");
    EXPECT_EQ(Base(), "BASE");
    ExpectSave(kSaved);
    EXPECT_EQ(Bytes(ReadIni()), Bytes(wrote));

    SetFields("srv", "x.g.gdbdb");
    ExpectSave(kSaved);
    EXPECT_EQ(Bytes(ReadIni()), Bytes("srv:/\r\nx.gdb\r\nkept\r\n"));
    EXPECT_TRUE(PressQuietly(BB_Load));
    EXPECT_EQ(Base(), "x.gdb");
    ExpectSave(kSaved);
    EXPECT_EQ(Bytes(ReadIni()), Bytes("srv:/\r\nx\r\nkept\r\n"));
    EXPECT_TRUE(PressQuietly(BB_Load));
    ExpectSave(kSaved);
    EXPECT_EQ(Bytes(ReadIni()), Bytes("srv:/\r\nx\r\nkept\r\n"));
}

// A hidden system file whose name is spelt in capitals: the save replaces
// its text and keeps the rest as it was.
TEST_F(Settings, SaveKeepsTheFilesAttributesAndName) {
    MakeBox("save-hidden");
    box_->Write("TempLates\\config\\BAZE.INI", "old\r\nOLD\r\nkept\r\n");
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    ASSERT_TRUE(SetFileAttributesA(Ini().c_str(), kept));
    Launch();
    ExpectSave(kSaved);
    ExpectSave(kSaved);
    EXPECT_EQ(ReadTree(box_->Path("TempLates")),
              (Tree{{"config\\", ""}, {"config\\BAZE.INI", "localhost:/\r\nBASE\r\nkept\r\n"}}));
    EXPECT_EQ(GetFileAttributesA(Ini().c_str()) & kept, kept);
}

// The file cannot be written: the failure message alone, over an empty
// memo; no folder is made and what was there stays as it was.
struct UnwritableRow {
    const char* name;
    std::function<void(const Sandbox&)> arrange;
};

void PrintTo(const UnwritableRow& r, std::ostream* os) { *os << r.name; }

class SaveFails : public Settings, public ::testing::WithParamInterface<UnwritableRow> {};

TEST_P(SaveFails, ShowsTheFailureMessageAndLeavesEverythingAsItWas) {
    MakeBox(std::string("save-fails-") + GetParam().name);
    GetParam().arrange(*box_);
    const bool hadTemplates = FolderExists(box_->Path("TempLates"));
    const Tree before = hadTemplates ? ReadTree(box_->Path("TempLates")) : Tree{};
    const DWORD attributes = GetFileAttributesA(Ini().c_str());
    Launch();
    ExpectSave(kSaveFailed);
    EXPECT_EQ(FolderExists(box_->Path("TempLates")), hadTemplates) << "the save made a folder";
    if (hadTemplates) {
        EXPECT_EQ(ReadTree(box_->Path("TempLates")), before) << "files changed, or a stray file stayed";
    }
    EXPECT_EQ(GetFileAttributesA(Ini().c_str()), attributes);
    // The window goes on: the same press fails the same way.
    ExpectSave(kSaveFailed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveFails,
    ::testing::Values(
        UnwritableRow{"missing-folder", [](const Sandbox&) {}},
        UnwritableRow{"missing-config", [](const Sandbox& b) { MakeFolders(b.Path("TempLates")); }},
        UnwritableRow{"read-only",
                      [](const Sandbox& b) {
                          b.Write(kSettings, "old\r\nOLD\r\nkept\r\n");
                          SetFileAttributesA(b.Path(kSettings).c_str(), FILE_ATTRIBUTE_READONLY);
                      }},
        UnwritableRow{"folder-at-path",
                      [](const Sandbox& b) {
                          MakeFolders(b.Path(kSettings));
                          WriteFileBytes(b.Path(kSettings + "\\inside"), "x");
                      }}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& c : n)
            if (c == '-') c = '_';
        return n;
    });

// Another program writes the file: the load before the save fails, and the
// default handling shows its text; nothing is written, the memo keeps its
// text, and no message of the save's own follows.
TEST_F(Settings, SaveOfAFileHeldOpenForWritingShowsTheErrorBox) {
    MakeBox("save-held");
    const std::string old = "old\r\nOLD\r\nkept\r\n";
    WriteIni(old);
    Launch();
    {
        Held writer(Ini(), GENERIC_WRITE, FILE_SHARE_READ);
        Box b = Press(BB_Save);
        EXPECT_TRUE(IsErrorBox(b, L"Fbsetup",
                               L"Cannot open file \"" + AnsiToWide(Ini()) + L"\". " +
                                   SystemText(ERROR_SHARING_VIOLATION) + L"."));
        EXPECT_EQ(Memo(), "\\r\\n") << "the memo lost what it held";
        End(b);
        EXPECT_TRUE(tool_->NoBoxFor(700ms)) << "a message of the save's own followed";
        EXPECT_EQ(Memo(), "\\r\\n");
    }
    EXPECT_EQ(Bytes(ReadIni()), Bytes(old));
    // Once the other program lets go, the same press saves.
    ExpectSave(kSaved);
    EXPECT_EQ(Bytes(ReadIni()), Bytes("localhost:/\r\nBASE\r\nkept\r\n"));
}

// A disk that fills up while the new text is written: the failure message,
// and the earlier file stays whole. The program folder's TempLates\config is
// a 64 KB file system that the test run mounts (the case skips without it).
TEST_F(Settings, SaveOnAFullDiskKeepsTheEarlierFileWhole) {
    const char* unixFolder = std::getenv("FBS_E2E_FULL_DISK");
    if (!unixFolder || !*unixFolder) GTEST_SKIP() << "FBS_E2E_FULL_DISK not set";
    const std::string folder = UnixToWindows(unixFolder);
    const std::string config = folder + "\\TempLates\\config";
    if (!FileExists(config + "\\mounted")) GTEST_SKIP() << "no small file system mounted at " << config;

    const std::string ini = config + "\\baze.ini", filler = config + "\\filler", exe = folder + "\\FbSetup.exe";
    DeleteFileA(ini.c_str());
    DeleteFileA(filler.c_str());
    ASSERT_TRUE(CopyFileA(ToolExe().c_str(), exe.c_str(), FALSE));
    // 24 KB of lines of an ordinary length: Wine's memo wraps a line without
    // blanks in a time that grows with the square of its length (24,000
    // characters take some 5 s), which this case is not about.
    std::string kept;
    for (int i = 0; i < 300; ++i) kept += std::string(78, 'k') + "\r\n";
    const std::string old = "old:/\r\nOLD\r\n" + kept;
    WriteFileBytes(ini, old);
    // Room for part of the new text only.
    ASSERT_TRUE(FillDiskLeaving(filler, 8192));

    LaunchExe(exe);
    const std::string server(3000, 's');
    SetFields(server, "BASE.GDB");
    ExpectSave(kSaveFailed);
    EXPECT_EQ(ReadFileBytes(ini), old) << "the earlier file is not whole";
    WIN32_FIND_DATAA fd;
    std::vector<std::string> names;
    HANDLE f = FindFirstFileA((config + "\\*").c_str(), &fd);
    if (f != INVALID_HANDLE_VALUE) {
        do {
            std::string n = fd.cFileName;
            if (n != "." && n != "..") names.push_back(n);
        } while (FindNextFileA(f, &fd));
        FindClose(f);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"baze.ini", "filler", "mounted"})) << "a stray file stayed";

    // With room again the same press saves.
    ASSERT_TRUE(DeleteFileA(filler.c_str()));
    ExpectSave(kSaved);
    EXPECT_EQ(ReadFileBytes(ini), server + ":/\r\nBASE\r\n" + kept);
    Click(C(BB_Close));
    EXPECT_EQ(tool_->WaitExitOrKill(), 0u);
    DeleteFileA(ini.c_str());
    DeleteFileA(exe.c_str());
}

// ---- the load -------------------------------------------------------------

struct LoadRow {
    const char* name;
    std::string file;
    std::string server, base;  // what the fields show afterwards
};

// Every file of the table, loaded by one tool, press after press: each
// press reads the file afresh, shows nothing, and leaves the file closed.
TEST_F(Settings, LoadPutsTheFirstTwoLinesIntoTheFields) {
    const std::string longLine(300, 'L');
    const LoadRow rows[] = {
        {"as saved", "localhost:/\r\nBASE\r\n", "localhost:/", "BASE"},
        {"as saved, no end break", "localhost:/\r\nBASE", "localhost:/", "BASE"},
        {"empty", "", "", ""},
        {"one line", "one", "one", ""},
        {"one line, break", "one\r\n", "one", ""},
        {"three lines", "a\r\nb\r\nc\r\n", "a", "b"},
        {"lf only", "a\nb\nc\n", "a", "b"},
        {"cr only", "a\rb\rc\r", "abc", ""},
        {"cr cr lf", "a\r\r\nb\r\r\n", "a", "b"},
        {"leading break", "\r\nsecond\r\nthird", "", "second"},
        {"leading lf", "\nsecond", "", "second"},
        {"300 characters", longLine + "\r\n" + longLine + "x", longLine, longLine + "x"},
        {"ctrl-z in line 2", "s\r\nab\x1A" "cd\r\nthird", "s", "ab"},
        {"ctrl-z ends line 2", "s\r\n\x1A", "s", ""},
        // After a Ctrl-Z in line 1, line 2 is read from the line that follows.
        {"ctrl-z in line 1", "a\x1A" "b\r\nc\r\n", "a", "c"},
        {"byte-order mark", "\xEF\xBB\xBFs\r\nb", "\xEF\xBB\xBFs", "b"},
        {"code page bytes", "\xF1\xE5\xF0\xE2\xE5\xF0:/\r\n\xC1\xE0\xE7\xE0", "\xF1\xE5\xF0\xE2\xE5\xF0:/", "\xC1\xE0\xE7\xE0"},
        {"blanks", " a \r\n b \r\n", " a ", " b "},
        {"two empty lines", "\r\n\r\n", "", ""},
    };
    Start("load-table");
    for (const LoadRow& r : rows) {
        SCOPED_TRACE(r.name);
        WriteIni(r.file);
        SetFields("before", "before");
        EXPECT_TRUE(PressQuietly(BB_Load));
        EXPECT_EQ(Bytes(Server()), Bytes(r.server));
        EXPECT_EQ(Bytes(Base()), Bytes(r.base));
        EXPECT_TRUE(NobodyHolds(Ini())) << "the tool left the file open";
        EXPECT_EQ(Bytes(ReadIni()), Bytes(r.file)) << "the load changed the file";
    }
}

// No file at the path, in each way it can be missing: the message, then an
// empty database field; the server field keeps what the user typed.
TEST_F(Settings, LoadOfAMissingFileSaysSoAndEmptiesTheDatabaseField) {
    Start("load-missing");
    struct Row {
        const char* name;
        std::function<void()> arrange;
    };
    const Row rows[] = {
        {"no folder", [] {}},
        {"no file", [&] { MakeFolders(ParentFolder(Ini())); }},
        {"a folder at the path", [&] { MakeFolders(Ini()); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        RemoveTree(box_->Path("TempLates"));
        r.arrange();
        SetFields("typed", "typed.gdb");
        Box b = Press(BB_Load);
        ASSERT_TRUE(IsPlainBox(*tool_, b, L"Fbsetup", kMissingSettings));
        EXPECT_EQ(Base(), "typed.gdb") << "the field is emptied after the box, not before";
        End(b);
        EXPECT_EQ(Base(), "");
        EXPECT_EQ(Server(), "typed");
    }
    EXPECT_FALSE(FileExists(Ini())) << "the load made a file";
}

// Another program writes the file: the error box of the default handling
// with the number 32; the fields stay, and the file is not held.
TEST_F(Settings, LoadOfAFileHeldOpenForWritingShowsIOError32) {
    MakeBox("load-held");
    WriteIni("srv:/\r\nbase\r\n");
    Launch();
    SetFields("typed", "typed");
    {
        Held writer(Ini(), GENERIC_WRITE, FILE_SHARE_READ);
        Box b = Press(BB_Load);
        EXPECT_TRUE(IsErrorBox(b, L"Fbsetup", L"I/O error 32."));
        End(b);
        EXPECT_EQ(Server(), "typed");
        EXPECT_EQ(Base(), "typed");
    }
    // A reader beside the load is no hindrance.
    Held reader(Ini(), GENERIC_READ, FILE_SHARE_READ);
    EXPECT_TRUE(PressQuietly(BB_Load));
    EXPECT_EQ(Server(), "srv:/");
    EXPECT_EQ(Base(), "base");
}

// The system will not let the load read the file: the error box of the
// default handling names the cause, the fields stay, and the tool holds the
// file no longer. Plain file modes do not stop root, so the test run makes
// each program folder's baze.ini a link to a kernel file (see denied-file);
// a case skips where the machine has none.
class LoadRefused : public Settings {
protected:
    // The program folder for the kind ("open" or "read"), with the tool in
    // it; empty when the case must skip.
    std::string Folder(const std::string& kind) {
        const char* unixFolder = std::getenv("FBS_E2E_DENIED_FILE");
        if (!unixFolder || !*unixFolder) return "";
        std::string folder = UnixToWindows(unixFolder) + "\\" + kind;
        if (!FileExists(folder + "\\" + kSettings)) return "";
        exe_ = folder + "\\FbSetup.exe";
        if (!CopyFileA(ToolExe().c_str(), exe_.c_str(), FALSE)) throw std::runtime_error("cannot copy the tool");
        return folder;
    }
    // The failure the test itself meets when it reads the file.
    static DWORD ReadFailure(const std::string& path, bool& opened) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        opened = h != INVALID_HANDLE_VALUE;
        if (!opened) return GetLastError();
        char buffer[4096];
        DWORD read = 0;
        DWORD code = ReadFile(h, buffer, sizeof buffer, &read, nullptr) ? 0 : GetLastError();
        CloseHandle(h);
        return code;
    }
    // Presses the load button and checks the box and the fields.
    void ExpectRefused(const std::wstring& text) {
        LaunchExe(exe_);
        SetFields("typed", "typed");
        Box b = Press(BB_Load);
        EXPECT_TRUE(IsErrorBox(b, L"Fbsetup", text));
        End(b);
        EXPECT_EQ(Server(), "typed");
        EXPECT_EQ(Base(), "typed");
        // The window goes on: the same press fails the same way.
        b = Press(BB_Load);
        EXPECT_TRUE(IsErrorBox(b, L"Fbsetup", text));
        End(b);
    }
    void TearDown() override {
        Settings::TearDown();
        if (!exe_.empty()) DeleteFileA(exe_.c_str());
    }
    std::string exe_;
};

TEST_F(LoadRefused, AFileThatMayNotBeOpenedShowsFileAccessDenied) {
    const std::string folder = Folder("open");
    if (folder.empty()) GTEST_SKIP() << "no file that refuses reading";
    bool opened = true;
    ASSERT_EQ(ReadFailure(folder + "\\" + kSettings, opened), DWORD(ERROR_ACCESS_DENIED));
    ASSERT_FALSE(opened);
    ExpectRefused(L"File access denied.");
}

TEST_F(LoadRefused, AReadThatFailsShowsTheSystemsNumberAndClosesTheFile) {
    const std::string folder = Folder("read");
    if (folder.empty()) GTEST_SKIP() << "no file whose read fails";
    const std::string ini = folder + "\\" + kSettings;
    bool opened = false;
    const DWORD code = ReadFailure(ini, opened);
    ASSERT_TRUE(opened);
    ASSERT_NE(code, 0u);
    ExpectRefused(L"I/O error " + std::to_wstring(code) + L".");
    // Held by nobody: an open that shares nothing succeeds.
    HANDLE h = CreateFileA(ini.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << "the tool left the file open";
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

// ---- a program folder with blanks and Cyrillic letters ----------------------

TEST_F(Settings, ProgramFolderWithBlanksAndCyrillicLetters) {
    MakeBox(WideToAnsi(L"Мои программы\\Настройка базы ёЁ"));
    ASSERT_NE(box_->Folder().find(' '), std::string::npos);
    Launch();

    // No folder yet: both buttons say so.
    Box b = Press(BB_Load);
    EXPECT_TRUE(IsPlainBox(*tool_, b, L"Fbsetup", kMissingSettings));
    End(b);
    SetFields("\xF1\xE5\xF0\xE2\xE5\xF0", "\xC1\xE0\xE7\xE0.gdb");
    ExpectSave(kSaveFailed);

    MakeFolders(ParentFolder(Ini()));
    ExpectSave(kSaved);
    EXPECT_EQ(Bytes(ReadIni()), Bytes("\xF1\xE5\xF0\xE2\xE5\xF0:/\r\n\xC1\xE0\xE7\xE0\r\n"));
    SetFields("x", "y");
    EXPECT_TRUE(PressQuietly(BB_Load));
    EXPECT_EQ(Bytes(Server()), Bytes("\xF1\xE5\xF0\xE2\xE5\xF0:/"));
    EXPECT_EQ(Bytes(Base()), Bytes("\xC1\xE0\xE7\xE0"));

    // The path in the error box comes out as the user reads it.
    Held writer(Ini(), GENERIC_WRITE, FILE_SHARE_READ);
    b = Press(BB_Save);
    EXPECT_TRUE(IsErrorBox(b, L"Fbsetup",
                           L"Cannot open file \"C:\\e2e\\Мои программы\\Настройка базы ёЁ\\TempLates\\config\\baze.ini\". " +
                               SystemText(ERROR_SHARING_VIOLATION) + L"."));
    End(b);
}

}  // namespace
