// The line buffer's file operations on real files under Windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FullDisk.h"
#include "vcl/MemoStrings.h"
#include "vcl/SysUtils.h"
#include "vcl/TextRules.h"

namespace {

using vcl::StringMemo;
using vcl::TMemoStrings;

// When started as the child of the title test, this program only writes its
// application title to the named file and ends.
[[maybe_unused]] const bool kTitleChild = [] {
    // This is the initializer of a namespace-scope constant, so it runs before main and the child
    // never reaches the test runner. Without the variable it returns at once and the tests run as
    // usual.
    const char* out = std::getenv("FBS_WRITE_TITLE_TO");
    if (!out || !*out) return false;
    std::string title = vcl::ApplicationTitle();
    HANDLE h = CreateFileA(out, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD wrote = 0;
    WriteFile(h, title.data(), DWORD(title.size()), &wrote, nullptr);
    CloseHandle(h);
    ExitProcess(0);
    return true;
}();

// 32 << 20 is 33554432 bytes, large enough for the parent to catch a save half done. The parent
// also compares file sizes with this number to tell a finished save from a partial one.
constexpr size_t kSaveChildBytes = 32 << 20;

// When started with FBS_SAVE_FOREVER_TO, this program saves a large text to
// the named file again and again until it is killed.
[[maybe_unused]] const bool kSaveChild = [] {
    const char* target = std::getenv("FBS_SAVE_FOREVER_TO");
    if (!target || !*target) return false;
    // The text has no line breaks, so nothing is rewritten and the saved file has exactly
    // kSaveChildBytes bytes.
    StringMemo memo(std::string(kSaveChildBytes, 's'));
    TMemoStrings lines(memo);
    for (;;) lines.SaveFile(target);
    return true;
}();

// A file that cannot be opened gives nullopt and an empty one gives "", so tests can tell a
// missing file from an empty one. Sharing both reading and writing lets it look at a file that
// others hold open, as far as they allow it.
std::optional<std::string> ReadBytes(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
    CloseHandle(h);
    return bytes;
}

// CREATE_ALWAYS cuts an existing file to nothing before writing. A write that stores fewer bytes
// than asked counts as a failure.
bool WriteBytes(const std::string& path, const std::string& bytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD wrote = 0;
    bool ok = WriteFile(h, bytes.data(), DWORD(bytes.size()), &wrote, nullptr) && wrote == bytes.size();
    CloseHandle(h);
    return ok;
}

// A relative path is resolved against the current folder, which the fixture sets to the test's
// own. That is how "missing.ini" becomes the full path the messages are expected to show. The path
// must fit in MAX_PATH.
std::string FullPath(const std::string& path) {
    char buffer[MAX_PATH];
    DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, buffer, nullptr);
    return std::string(buffer, n);
}

// Names come back spelled as the disk has them and in the order the file system lists them, so a
// test expecting several names must sort first. A folder that cannot be listed gives the same
// empty result as an empty one.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = data.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(h, &data));
    FindClose(h);
    return names;
}

void RemoveTree(const std::string& folder) {
    for (const auto& name : NamesIn(folder)) {
        std::string path = folder + "\\" + name;
        // DeleteFileA refuses a read-only file, and one test leaves such a file behind, so the
        // attributes are reset first. A folder stays a folder through this call, so the check
        // below still recognizes it.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            RemoveTree(path);
        else
            DeleteFileA(path.c_str());
    }
    RemoveDirectoryA(folder.c_str());
}

// Returns the low 32 bits of the size, enough for the files here, which are far below 4 GiB. A
// file that has vanished between listing and asking counts as 0.
size_t SizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ? data.nFileSizeLow : 0;
}

// True when nobody else holds the file open.
bool Closed(const std::string& path) {
    // A share mode of 0 makes the open fail while any other handle to the file exists, including
    // one that a load or save in this process forgot to close.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

// Turns the outcome into a text, so that one EXPECT_EQ checks both class and message. An exception
// of another class gives "wrong class: " and its text, and an action that raises nothing gives "no
// failure"; neither can match an expected message.
template <class E>
std::string FailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const E& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return std::string("wrong class: ") + e.what();
    }
    return "no failure";
}

// Builds the expected message from the full path, converted from ANSI to UTF-8, and the system's
// text for the code. It uses the same vcl helpers as the program, so the tests hold in whatever
// language the system words its errors.
std::string CannotOpen(const std::string& path, DWORD code) {
    return "Cannot open file \"" + vcl::AnsiToUtf8(FullPath(path)) + "\". " + vcl::SysErrorMessage(code);
}

std::string CannotCreate(const std::string& path, DWORD code) {
    return "Cannot create file \"" + vcl::AnsiToUtf8(FullPath(path)) + "\". " + vcl::SysErrorMessage(code);
}

// Every test works in a fresh folder of its own, made the current folder so
// that relative paths can be given.
class MemoFiles : public testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        static int counter = 0;
        // The process id keeps two runs apart and the counter keeps the tests of one run apart,
        // for example fbs-memo-1234-1 and then fbs-memo-1234-2. GetTempPathA ends its result with
        // a backslash, so none is added.
        folder_ = std::string(temp) + "fbs-memo-" + std::to_string(GetCurrentProcessId()) + "-" +
                  std::to_string(++counter);
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
        char current[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, current);
        previous_ = current;
        SetCurrentDirectoryA(folder_.c_str());
    }
    void TearDown() override {
        // Windows does not remove a folder that is a process's current one, so the earlier folder
        // has to be restored before RemoveTree.
        SetCurrentDirectoryA(previous_.c_str());
        RemoveTree(folder_);
    }
    std::string Path(const std::string& name) const { return folder_ + "\\" + name; }

    std::string folder_;
    std::string previous_;
    // Must stay declared before lines_, which is built on it: members are initialized in the order
    // of declaration. The starting text is what the failing loads expect to find unchanged.
    StringMemo memo_{"earlier text\r\n"};
    TMemoStrings lines_{memo_};
};

TEST_F(MemoFiles, LoadMissingFileNamesItsFullPath) {
    std::string message = FailureOf<vcl::EFOpenError>([&] { lines_.LoadFile("missing.ini"); });
    EXPECT_EQ(message, CannotOpen(Path("missing.ini"), ERROR_FILE_NOT_FOUND));
    EXPECT_NE(message.find(folder_), std::string::npos) << message;
    // The system's text must come without its closing full stop.
    EXPECT_NE(message.back(), '.');
    EXPECT_EQ(lines_.WholeText(), "earlier text\r\n");
    EXPECT_FALSE(ReadBytes(Path("missing.ini")));
}

TEST_F(MemoFiles, LoadMissingFolder) {
    // Here the folder is missing, not just the file, and the system reports that with a different
    // code than in the test above.
    EXPECT_EQ(FailureOf<vcl::EFOpenError>([&] { lines_.LoadFile("nowhere\\baze.ini"); }),
              CannotOpen(Path("nowhere\\baze.ini"), ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(lines_.WholeText(), "earlier text\r\n");
}

// Paths are ANSI (code page 1251 here); messages are UTF-8.
TEST_F(MemoFiles, MessagesCarryTheCyrillicPathAsUtf8) {
    // The folder does not exist, so both load and save fail and name the path. The four bytes CF
    // F0 EE E3 must each become two in UTF-8: D0 9F, D1 80, D0 BE, D0 B3.
    const std::string path = "\xCF\xF0\xEE\xE3\\baze.ini";  // Прог\baze.ini
    std::string open = FailureOf<vcl::EFOpenError>([&] { lines_.LoadFile(path); });
    std::string create = FailureOf<vcl::EFCreateError>([&] { lines_.SaveFile(path); });
    for (const auto& message : {open, create})
        EXPECT_NE(message.find("\\\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3\\baze.ini\". "), std::string::npos) << message;
}

TEST_F(MemoFiles, LoadRewritesBreaksAndClosesTheFile) {
    // Covers each kind of break: a lone LF, a lone CR, CR before CRLF and LF before CR. In
    // "c\r\r\nd" the first CR is one break and the CRLF another, so an empty line appears;
    // "d\n\re" gives two breaks in the same way.
    ASSERT_TRUE(WriteBytes(Path("f.txt"), "a\nb\rc\r\r\nd\n\re"));
    lines_.LoadFile(Path("f.txt"));
    EXPECT_EQ(lines_.WholeText(), "a\r\nb\r\nc\r\n\r\nd\r\n\r\ne");
    EXPECT_TRUE(Closed(Path("f.txt")));
}

TEST_F(MemoFiles, LoadAFileHeldOpenForWritingFails) {
    ASSERT_TRUE(WriteBytes(Path("f.txt"), "text"));
    // The writer itself permits other readers, so the sharing violation arises because the load
    // does not agree to share the file with a writer.
    HANDLE writer = CreateFileA(Path("f.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(FailureOf<vcl::EFOpenError>([&] { lines_.LoadFile(Path("f.txt")); }),
              CannotOpen(Path("f.txt"), ERROR_SHARING_VIOLATION));
    CloseHandle(writer);
    EXPECT_EQ(lines_.WholeText(), "earlier text\r\n");
}

TEST_F(MemoFiles, LoadSharesTheFileWithReaders) {
    ASSERT_TRUE(WriteBytes(Path("f.txt"), "text"));
    // This reader shares reading only, so the load succeeds only if it asks for no write access.
    HANDLE reader = CreateFileA(Path("f.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_NO_THROW(lines_.LoadFile(Path("f.txt")));
    CloseHandle(reader);
    EXPECT_EQ(lines_.WholeText(), "text");
}

TEST_F(MemoFiles, LoadAFolderFails) {
    ASSERT_TRUE(CreateDirectoryA(Path("baze.ini").c_str(), nullptr));
    std::string message = FailureOf<vcl::EFOpenError>([&] { lines_.LoadFile(Path("baze.ini")); });
    // Only the start of the message is compared, since the test leaves open which system error
    // opening a folder gives.
    EXPECT_EQ(message.rfind("Cannot open file \"" + vcl::AnsiToUtf8(Path("baze.ini")) + "\". ", 0), 0u) << message;
    EXPECT_EQ(lines_.WholeText(), "earlier text\r\n");
}

TEST_F(MemoFiles, LoadRefusesAFileWithANulByte) {
    // The length is given because the constructor would otherwise stop at the NUL and keep only
    // "gds_db". It counts 6 characters, the NUL, 4 for "tail" and 2 for the break, 13 in all.
    const std::string bytes("gds_db\0tail\r\n", 13);
    ASSERT_TRUE(WriteBytes(Path("services"), bytes));
    EXPECT_EQ(FailureOf<vcl::EFOpenError>([&] { lines_.LoadFile(Path("services")); }),
              "Cannot open file \"" + vcl::AnsiToUtf8(Path("services")) + "\". The file holds a NUL byte");
    EXPECT_EQ(lines_.WholeText(), "earlier text\r\n");
    EXPECT_EQ(ReadBytes(Path("services")), bytes);
    EXPECT_TRUE(Closed(Path("services")));
}

// A file that opens but whose read fails: a kernel file of the loopback
// device, through Wine's drive Z:. None on this machine: the case skips.
std::string FileWhoseReadFails() {
    for (const char* path : {"Z:\\sys\\class\\net\\lo\\speed", "Z:\\sys\\class\\net\\lo\\duplex"}) {
        HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        if (h == INVALID_HANDLE_VALUE) continue;
        char byte;
        DWORD got = 0;
        // Opening proves nothing here, so one byte is actually read; only a path whose read fails
        // is returned. An empty result tells the caller to skip.
        bool fails = !ReadFile(h, &byte, 1, &got, nullptr);
        CloseHandle(h);
        if (fails) return path;
    }
    return {};
}

TEST_F(MemoFiles, LoadWhoseReadFailsRaisesAndKeepsTheBuffer) {
    const std::string path = FileWhoseReadFails();
    if (path.empty()) GTEST_SKIP() << "no file whose read fails";
    EXPECT_EQ(FailureOf<vcl::EReadError>([&] { lines_.LoadFile(path); }), "Stream read error");
    EXPECT_EQ(lines_.WholeText(), "earlier text\r\n");
}

// A memo control that cannot hold more than a few bytes.
class TinyMemo : public vcl::IMemoText {
public:
    const std::string& GetText() const override { return text_; }
    bool SetText(const std::string& ansi) override {
        // A refusal leaves text_ as it was. The starting "old" is within the limit, while the 16
        // characters of "longer than four" are not.
        if (ansi.size() > 4) return false;
        text_ = ansi;
        return true;
    }
    void ReplaceText(size_t pos, size_t len, const std::string& ansi) override { text_.replace(pos, len, ansi); }

private:
    std::string text_ = "old";
};

TEST_F(MemoFiles, LoadTextTheMemoRefusesClosesTheFile) {
    TinyMemo tiny;
    TMemoStrings lines(tiny);
    ASSERT_TRUE(WriteBytes(Path("f.txt"), "longer than four"));
    EXPECT_EQ(FailureOf<vcl::EInvalidOperation>([&] { lines.LoadFile(Path("f.txt")); }),
              "Text exceeds memo capacity");
    EXPECT_EQ(lines.WholeText(), "old");
    EXPECT_TRUE(Closed(Path("f.txt")));
}

TEST_F(MemoFiles, RoundTripKeepsEveryByte) {
    std::string bytes;
    // NUL is left out because a load refuses it. CR and LF are left out because alone they would
    // be rewritten as CRLF; they are added below in pairs, which must pass unchanged. The 1A byte
    // must not be taken as an end of file, and the last line has no break.
    for (int c = 1; c < 256; ++c)
        if (c != '\r' && c != '\n') bytes += char(c);
    bytes += "\r\n\xCF\xF0\xE8\xEC\xE5\xF0\r\n\x1A\r\nlast";
    ASSERT_TRUE(WriteBytes(Path("in.txt"), bytes));
    lines_.LoadFile(Path("in.txt"));
    EXPECT_EQ(lines_.WholeText(), bytes);
    lines_.SaveFile(Path("out.txt"));
    EXPECT_EQ(ReadBytes(Path("out.txt")), bytes);
    EXPECT_TRUE(Closed(Path("out.txt")));
}

TEST_F(MemoFiles, LfOnlyFileComesBackWithCrLf) {
    ASSERT_TRUE(WriteBytes(Path("f.txt"), "one\ntwo\n"));
    lines_.LoadFile(Path("f.txt"));
    lines_.SaveFile(Path("f.txt"));
    EXPECT_EQ(ReadBytes(Path("f.txt")), "one\r\ntwo\r\n");
}

TEST_F(MemoFiles, EmptyTextGivesAnEmptyFile) {
    // The earlier content is longer than the new, so any bytes left over from it would show.
    ASSERT_TRUE(WriteBytes(Path("f.txt"), "an earlier, longer content"));
    lines_.ClearText();
    lines_.SaveFile(Path("f.txt"));
    EXPECT_EQ(ReadBytes(Path("f.txt")), "");
    lines_.SaveFile(Path("new.txt"));
    EXPECT_EQ(ReadBytes(Path("new.txt")), "");
}

TEST_F(MemoFiles, SaveLeavesOnlyTheFileInItsFolder) {
    ASSERT_TRUE(WriteBytes(Path("baze.ini"), "old"));
    lines_.SaveFile("baze.ini");
    EXPECT_EQ(ReadBytes(Path("baze.ini")), "earlier text\r\n");
    // The exact listing also proves that no helper file stays behind after a save.
    EXPECT_EQ(NamesIn(folder_), std::vector<std::string>{"baze.ini"});
}

TEST_F(MemoFiles, SaveIntoAReadOnlyFileFailsAndLeavesIt) {
    ASSERT_TRUE(WriteBytes(Path("baze.ini"), "old content"));
    ASSERT_TRUE(SetFileAttributesA(Path("baze.ini").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(FailureOf<vcl::EFCreateError>([&] { lines_.SaveFile("baze.ini"); }),
              CannotCreate(Path("baze.ini"), ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadBytes(Path("baze.ini")), "old content");
    EXPECT_EQ(NamesIn(folder_), std::vector<std::string>{"baze.ini"});
}

TEST_F(MemoFiles, SaveIntoAFileHeldOpenFailsAndLeavesIt) {
    ASSERT_TRUE(WriteBytes(Path("baze.ini"), "old content"));
    // The last mode shares both reading and writing, and even that must not let the save through.
    // The handle is closed before the content is read back, as ReadBytes could not open the file
    // while it is shared with nobody.
    for (DWORD share : {DWORD(0), DWORD(FILE_SHARE_READ), DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE)}) {
        // Another program reading it: whatever it shares, the save needs the
        // file to itself.
        HANDLE other = CreateFileA(Path("baze.ini").c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(other, INVALID_HANDLE_VALUE);
        EXPECT_EQ(FailureOf<vcl::EFCreateError>([&] { lines_.SaveFile(Path("baze.ini")); }),
                  CannotCreate(Path("baze.ini"), ERROR_SHARING_VIOLATION))
            << "share " << share;
        CloseHandle(other);
        EXPECT_EQ(ReadBytes(Path("baze.ini")), "old content");
    }
    EXPECT_EQ(NamesIn(folder_), std::vector<std::string>{"baze.ini"});
}

TEST_F(MemoFiles, SaveOntoAFolderFails) {
    ASSERT_TRUE(CreateDirectoryA(Path("baze.ini").c_str(), nullptr));
    std::string message = FailureOf<vcl::EFCreateError>([&] { lines_.SaveFile(Path("baze.ini")); });
    EXPECT_EQ(message, CannotCreate(Path("baze.ini"), ERROR_ACCESS_DENIED));
    DWORD attributes = GetFileAttributesA(Path("baze.ini").c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(NamesIn(folder_), std::vector<std::string>{"baze.ini"});
}

TEST_F(MemoFiles, SaveIntoAMissingFolderCreatesNothing) {
    EXPECT_EQ(FailureOf<vcl::EFCreateError>([&] { lines_.SaveFile("TempLates\\config\\baze.ini"); }),
              CannotCreate(Path("TempLates\\config\\baze.ini"), ERROR_PATH_NOT_FOUND));
    // The save must not create the missing folders on its way to failing.
    EXPECT_TRUE(NamesIn(folder_).empty());
    EXPECT_EQ(lines_.WholeText(), "earlier text\r\n");
}

// The replaced file keeps its hidden and system attributes and the spelling
// of its name, whatever the path says; its content is the new text.
TEST_F(MemoFiles, SaveKeepsTheAttributesAndTheNameOfTheFile) {
    // The last case, 0, makes sure that a plain file does not gain an attribute.
    // SetFileAttributesA takes FILE_ATTRIBUTE_NORMAL to say "none", hence the choice below.
    for (DWORD kept : {DWORD(FILE_ATTRIBUTE_HIDDEN), DWORD(FILE_ATTRIBUTE_SYSTEM),
                       DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), DWORD(0)}) {
        SCOPED_TRACE(kept);
        // Created in capitals and saved in small letters: both spellings mean the same file to
        // Windows, and the listing below must still show BAZE.INI.
        ASSERT_TRUE(WriteBytes(Path("BAZE.INI"), "old content"));
        ASSERT_TRUE(SetFileAttributesA(Path("BAZE.INI").c_str(), kept ? kept : FILE_ATTRIBUTE_NORMAL));
        lines_.SaveFile("baze.ini");
        EXPECT_EQ(ReadBytes(Path("baze.ini")), "earlier text\r\n");
        EXPECT_EQ(GetFileAttributesA(Path("baze.ini").c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), kept);
        // Saved again with the attributes in place.
        lines_.SaveFile(Path("baze.ini"));
        EXPECT_EQ(GetFileAttributesA(Path("baze.ini").c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), kept);
        EXPECT_EQ(NamesIn(folder_), std::vector<std::string>{"BAZE.INI"});
        SetFileAttributesA(Path("baze.ini").c_str(), FILE_ATTRIBUTE_NORMAL);
        // The file is removed so that the next pass creates it afresh: CREATE_ALWAYS in WriteBytes
        // is refused on an existing file that is hidden or system.
        DeleteFileA(Path("baze.ini").c_str());
    }
}

// A folder too long for the system's temporary names (more than MAX_PATH - 14
// characters) still takes a file whose full path fits in MAX_PATH.
TEST_F(MemoFiles, SaveIntoADeepFolder) {
    // MAX_PATH - 12 characters, the longest folder the system makes.
    std::string deep = folder_;
    // The variable rest counts the characters still missing, backslashes included. A piece of 60
    // is used only when more than 62 are missing, so at least 2 remain, enough for a backslash and
    // one letter. With 100 missing, the first piece takes 61 and the second takes the other 39 as
    // a backslash and 38 letters.
    for (size_t rest = MAX_PATH - 12 - deep.size(); rest > 0;) {
        size_t length = rest > 62 ? 60 : rest - 1;
        deep.append(1, '\\').append(length, 'd');
        rest -= length + 1;
        ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr)) << deep.size();
    }
    // With MAX_PATH at 260 the folder has 248 characters, above the limit of 246, and the target
    // has 257, which still fits.
    ASSERT_GT(deep.size(), size_t(MAX_PATH - 14));
    const std::string target = deep + "\\baze.ini";
    ASSERT_LT(target.size(), size_t(MAX_PATH));
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "existing file" : "new file");
        if (existing) ASSERT_TRUE(WriteBytes(target, "old content"));
        else DeleteFileA(target.c_str());
        lines_.SaveFile(target);
        EXPECT_EQ(ReadBytes(target), "earlier text\r\n");
        EXPECT_EQ(NamesIn(deep), std::vector<std::string>{"baze.ini"});
    }
}

// Saves killed part-way leave at most one stray file beside the target,
// however often it happens, and the next save leaves none.
TEST_F(MemoFiles, SavesKilledPartWayLeaveAtMostOneStrayFile) {
    const std::string target = Path("baze.ini");
    ASSERT_TRUE(WriteBytes(target, "old content"));
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    for (int kill = 1; kill <= 3; ++kill) {
        SCOPED_TRACE(kill);
        // Puts the short content back before each child starts. The target can then reach
        // kSaveChildBytes only through a complete save by this child, not through one left from
        // the pass before.
        ASSERT_TRUE(WriteBytes(target, "old content"));
        // The child inherits this environment and so turns into the endless saver in kSaveChild.
        // The variable is removed right after the start and before the assertion, so no later
        // child can pick it up.
        SetEnvironmentVariableA("FBS_SAVE_FOREVER_TO", target.c_str());
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        std::string command = std::string("\"").append(self).append("\"");
        BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                      &startup, &process);
        SetEnvironmentVariableA("FBS_SAVE_FOREVER_TO", nullptr);
        ASSERT_TRUE(started);
        // Killed after a save of its own has gone through, while a file
        // beside the target is seen growing: the next save is writing.
        std::map<std::string, size_t> sizes;
        for (int i = 0; i < 30000; ++i, Sleep(1)) {
            std::map<std::string, size_t> now;
            for (const auto& name : NamesIn(folder_))
                if (name != "baze.ini") now[name] = SizeOf(Path(name));
            // A file not seen before has size 0 in the map, so it counts as growing once it holds
            // a byte. A stray file from an earlier kill keeps its size and stops counting after
            // the first look, and a file of full size is no longer being written.
            bool growing = std::any_of(now.begin(), now.end(), [&](const auto& file) {
                return file.second > sizes[file.first] && file.second < kSaveChildBytes;
            });
            if (growing && SizeOf(target) == kSaveChildBytes) break;
            sizes = now;
        }
        TerminateProcess(process.hProcess, 1);
        // TerminateProcess only starts the ending of the process; the wait makes sure that its
        // files are closed before the folder is listed.
        WaitForSingleObject(process.hProcess, 30000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        // Two names are the target and one stray file. Fewer would mean that the kill missed the
        // write; more, on the second or third pass, that earlier strays were not cleared away.
        ASSERT_GE(NamesIn(folder_).size(), 2u) << "no save was cut short";
        EXPECT_LE(NamesIn(folder_).size(), 2u) << "stray files pile up";
    }
    lines_.SaveFile(target);
    EXPECT_EQ(ReadBytes(target), "earlier text\r\n");
    EXPECT_EQ(NamesIn(folder_), std::vector<std::string>{"baze.ini"});
}

// A small file system of its own, mounted by the test run when it can be
// (the folder then holds the file "mounted"): a write that runs out of
// space part-way must leave the earlier file whole.
TEST_F(MemoFiles, FullDiskLeavesTheEarlierFileWhole) {
    const char* unixFolder = std::getenv("FBS_FULL_DISK");
    if (!unixFolder || !*unixFolder) GTEST_SKIP() << "FBS_FULL_DISK not set";
    std::string disk = std::string("Z:") + unixFolder;
    // Turns the Unix path into one on Wine's drive Z:, for example /mnt/small into Z:\mnt\small.
    for (char& c : disk)
        if (c == '/') c = '\\';
    if (!ReadBytes(disk + "\\mounted")) GTEST_SKIP() << "no small file system mounted at " << disk;

    const std::string target = disk + "\\baze.ini", filler = disk + "\\filler";
    const std::string old(8192, 'o');
    ASSERT_TRUE(WriteBytes(target, old));
    // Room for part of the new text only.
    ASSERT_TRUE(FillDiskLeaving(filler, 16384));

    lines_.ClearText();
    lines_.AppendLine(std::string(40000, 'n'));
    EXPECT_EQ(FailureOf<vcl::EWriteError>([&] { lines_.SaveFile(target); }), "Stream write error");
    EXPECT_EQ(ReadBytes(target), old);
    std::vector<std::string> names = NamesIn(disk);
    std::sort(names.begin(), names.end());
    // Sorted because the listing order is not fixed. The exact list shows that the part already
    // written was removed after the failure.
    EXPECT_EQ(names, (std::vector<std::string>{"baze.ini", "filler", "mounted"}));

    // With room again the same save goes through.
    DeleteFileA(filler.c_str());
    lines_.SaveFile(target);
    EXPECT_EQ(ReadBytes(target), lines_.WholeText());
    DeleteFileA(target.c_str());
}

TEST(ApplicationTitle, ThisProgram) {
    // The title comes from the name of the running executable without its extension, so renaming
    // the test program breaks this test.
    EXPECT_EQ(vcl::ApplicationTitle(), "windows_tests");  // the first character as the file spells it
}

// The path is read as OEM text: a file whose ANSI name is the code page 866
// spelling of ПРОГ is titled Прог.
TEST_F(MemoFiles, ApplicationTitleReadsThePathAsOemText) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    const std::string exe = Path("\x8F\x90\x8E\x83.exe");
    if (!CopyFileA(self, exe.c_str(), FALSE)) {
        // Wine gives ERROR_FILE_NOT_FOUND for every non-ASCII name when the
        // Unix locale it runs in is not installed.
        ASSERT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
        GTEST_SKIP() << "no file with a non-ASCII name can be made here (Unix locale missing?)";
    }
    const std::string out = Path("title.txt");
    // The copy ends itself in kTitleChild before any test runs. The variable is removed again
    // before the assertion, so it cannot reach another child.
    SetEnvironmentVariableA("FBS_WRITE_TITLE_TO", out.c_str());
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string command = "\"" + exe + "\"";
    BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  &startup, &process);
    SetEnvironmentVariableA("FBS_WRITE_TITLE_TO", nullptr);
    ASSERT_TRUE(started);
    // The title file is complete only when the child has ended, so it must not be read before this
    // wait.
    WaitForSingleObject(process.hProcess, 30000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // The name is all capitals, yet the title keeps only the first one and lowers the rest. That
    // works for these bytes only when they are read as code page 866, and the result is expected
    // in UTF-8.
    EXPECT_EQ(ReadBytes(out), std::string("Прог"));
}

}  // namespace
