// The class library's text-file reading on real files under Windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "vcl/SysUtils.h"
#include "vcl/TextFile.h"

namespace {

namespace fs = std::filesystem;

// Four codes have a text of their own; the rest give their number in decimal. The last row guards
// the unsigned conversion: 0xFFFFFFFF must come out as 4294967295, not -1.
TEST(InOutErrorText, ByTheSystemsCode) {
    const struct {
        unsigned long code;
        const char* text;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, "File not found"},
        {ERROR_PATH_NOT_FOUND, "Invalid filename"},
        {ERROR_TOO_MANY_OPEN_FILES, "Too many open files"},
        {ERROR_ACCESS_DENIED, "File access denied"},
        {ERROR_SUCCESS, "I/O error 0"},
        {ERROR_INVALID_FUNCTION, "I/O error 1"},
        {ERROR_INVALID_HANDLE, "I/O error 6"},
        {ERROR_SHARING_VIOLATION, "I/O error 32"},
        {ERROR_LOCK_VIOLATION, "I/O error 33"},
        {ERROR_DISK_FULL, "I/O error 112"},
        {0xFFFFFFFFul, "I/O error 4294967295"},
    };
    for (const auto& c : cases) EXPECT_EQ(vcl::InOutErrorText(c.code), c.text) << c.code;
}

// A folder of its own for each case, with one file written in it.
class TextFile : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test's name make the folder unique, so test programs running side
        // by side do not touch each other's files.
        folder_ = fs::temp_directory_path() / ("fbs-textfile-" + std::to_string(GetCurrentProcessId()) +
                                               "-" + info->name());
        fs::create_directories(folder_);
        // Binary mode keeps the line ends as written, a deliberate mix of CR LF and bare LF. The
        // temporary stream is closed at the end of the statement, so the file is complete before
        // the test opens it.
        std::ofstream(folder_ / "baze.ini", std::ios::binary) << "line 1\r\nline 2\nline 3\r\n";
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a file still held open cannot turn
        // the clean-up into a failure of its own.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    std::string Path(const char* name = "baze.ini") const { return (folder_ / name).string(); }

    // The file opened by somebody else, with the given access and sharing.
    HANDLE Hold(DWORD access, DWORD share) const {
        // Gives INVALID_HANDLE_VALUE when the open is refused; otherwise the caller must close the
        // handle.
        return CreateFileA(Path().c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    fs::path folder_;
};

// Turns the result of opening into text: the error's message, or "opened". A reader that did open
// is destroyed on leaving the try block, and other exception types pass through to the test.
std::string OpenFailure(const std::string& path) {
    try {
        vcl::TTextFileReader reader(path);
    } catch (const vcl::EInOutError& e) {
        return e.Message();
    }
    return "opened";
}

TEST_F(TextFile, ReadsLinesThenNothingAndClosesTheFile) {
    vcl::TTextFileReader reader(Path());
    EXPECT_EQ(reader.ReadLine(), "line 1");
    EXPECT_EQ(reader.ReadLine(), "line 2");
    EXPECT_EQ(reader.ReadLine(), "line 3");
    // Reading past the end gives an empty string each time and does not throw, so the result alone
    // does not tell the end from an empty line.
    EXPECT_EQ(reader.ReadLine(), "");
    EXPECT_EQ(reader.ReadLine(), "");
    reader.Close();
    // A share mode of 0 is refused while anyone else has the file open, so success proves that
    // Close let go of it.
    HANDLE alone = Hold(GENERIC_READ | GENERIC_WRITE, 0);
    EXPECT_NE(alone, INVALID_HANDLE_VALUE);
    CloseHandle(alone);
}

// Another reader may hold it; a writer may not open it (the other reader
// would let it).
TEST_F(TextFile, SharedWithReadersOnly) {
    // This handle permits writing by others, so the refusal of the writer below can come only from
    // the sharing the text reader asked for.
    HANDLE reader = Hold(GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    {
        // Close is not called here; leaving the block has to release the file.
        vcl::TTextFileReader file(Path());
        EXPECT_EQ(file.ReadLine(), "line 1");
        HANDLE writer = Hold(GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
        if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    }
    CloseHandle(reader);
    HANDLE alone = Hold(GENERIC_READ | GENERIC_WRITE, 0);
    EXPECT_NE(alone, INVALID_HANDLE_VALUE) << "closed when it goes out of scope";
    CloseHandle(alone);
}

TEST_F(TextFile, OpenFailuresNameTheirCause) {
    EXPECT_EQ(OpenFailure(Path("missing.ini")), "File not found");
    // A missing folder gives a different system code from a missing file, and so a different text.
    EXPECT_EQ(OpenFailure(Path("nowhere\\baze.ini")), "Invalid filename");
    // Windows refuses to open a folder as an ordinary file with access denied, although the name
    // exists.
    fs::create_directory(folder_ / "folder.ini");
    EXPECT_EQ(OpenFailure(Path("folder.ini")), "File access denied");
    // The writer would let others read, but the text reader does not tolerate a writer that is
    // already there. That is a sharing violation, code 32, which has no text of its own.
    HANDLE writer = Hold(GENERIC_WRITE, FILE_SHARE_READ);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(OpenFailure(Path()), "I/O error 32");
    CloseHandle(writer);
}

}  // namespace
