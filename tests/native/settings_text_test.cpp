/*
 * Checks, by tables and by random input, the bytes that a save of two settings lines gives and the
 * database name that goes into the second of them. A missing file is passed as an empty optional
 * and an existing one as its bytes, so no case touches a disk. DatabasePart shortens the field
 * first, and its result then goes to SavedSettingsText as the second line. One test drives a line
 * buffer directly instead, to reach the path without a file while the memo still holds text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "setup/SettingsText.h"
#include "vcl/LineText.h"

namespace {

using setup::DatabasePart;
using setup::SavedSettingsText;

struct PartCase {
    std::string field;
    std::string part;
};

// The match ignores case and may stand anywhere, not just at the end. In ".gd.gdbb" the four bytes
// from index 3 go, and the ".gd" and "b" around them join to a ".gdb" that is not looked at again.
TEST(DatabasePart, EveryGdbRemovedInOnePass) {
    const std::vector<PartCase> cases = {
        {"C:\\DB\\BASE.GDB", "C:\\DB\\BASE"},
        {"base.Gdb.gDB", "base"},
        {"D:\\db.old\\main.gdb", "D:\\db.old\\main"},
        {"main.fdb", "main.fdb"},
        {"x.g.gdbdb", "x.gdb"},      // the new occurrence stays
        {"base.gdbak", "baseak"},
        {".gdb", ""},
        {"", ""},
        {"BASE.GDB", "BASE"},
        {".gd.gdbb", ".gdb"},
        {"..gdb", "."},
        {"a.gd", "a.gd"},
        {"a.gdb.gdb.gdb", "a"},
        {" BASE.GDB ", " BASE "},
        {"\xC1\xC0\xC7\xC0.GDB", "\xC1\xC0\xC7\xC0"},
        {".GDb", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DatabasePart(c.field), c.part) << c.field;
}

struct SaveCase {
    const char* what;
    // No value means no file, which is not the same as an empty one: the first gives a break after
    // the second line, the second does not.
    std::optional<std::string> before;
    std::string written;
};

// Two old lines are replaced and the rest is kept from the second break on, so "l1\r\nl2\r\n"
// keeps its last break while "l1\r\nl2" has none to keep.
TEST(SavedSettingsText, EveryKindOfFileBefore) {
    const std::string S = "localhost:/", D = "BASE";
    const std::string SD = S + "\r\n" + D;
    const std::vector<SaveCase> cases = {
        {"no file", std::nullopt, SD + "\r\n"},
        {"empty file", std::string(), SD},
        {"one line", std::string("old"), SD},
        {"one line and a break", std::string("old\r\n"), SD},
        {"one line and an LF", std::string("old\n"), SD},
        {"one line and a CR", std::string("old\r"), SD},
        {"a break alone", std::string("\r\n"), SD},
        {"two lines", std::string("l1\r\nl2"), SD},
        {"two lines and a break", std::string("l1\r\nl2\r\n"), SD + "\r\n"},
        {"two breaks alone", std::string("\r\n\r\n"), SD + "\r\n"},
        {"three lines", std::string("l1\r\nl2\r\nl3\r\n"), SD + "\r\nl3\r\n"},
        {"three lines, LF, none at the end", std::string("l1\nl2\nl3"), SD + "\r\nl3"},
        {"two lines split by a CR", std::string("l1\rl2"), SD},
        {"mixed breaks kept as CR LF", std::string("l1\r\nl2\r\nl3\nl4\r"), SD + "\r\nl3\r\nl4\r\n"},
        {"a wide first line", std::string(3000, 'w') + "\r\nl2\r\nl3", SD + "\r\nl3"},
    };
    for (const auto& c : cases) EXPECT_EQ(SavedSettingsText(c.before, S, D), c.written) << c.what;
}

TEST(SavedSettingsText, DesignTimeFieldsGiveNineteenAndSeventeenBytes) {
    const std::string S = "localhost:/", D = DatabasePart("BASE.GDB");
    EXPECT_EQ(SavedSettingsText(std::nullopt, S, D), "localhost:/\r\nBASE\r\n");
    // 11 bytes of "localhost:/", 2 of the break, 4 of "BASE" and 2 of the last break make 19; over
    // a file with one break the last 2 are missing.
    EXPECT_EQ(SavedSettingsText(std::nullopt, S, D).size(), 19u);
    EXPECT_EQ(SavedSettingsText(std::string("a\r\nb"), S, D).size(), 17u);
}

TEST(SavedSettingsText, EmptyDatabasePartInANewFile) {
    EXPECT_EQ(SavedSettingsText(std::nullopt, ":/", DatabasePart(".gdb")), ":/\r\n\r\n");
}

// The rule for an existing file: S, CR LF, D, then the loaded text from its
// second break on. Checked against many small files of letters and breaks.
TEST(SavedSettingsText, ExistingFilesFollowTheSecondBreakRule) {
    // A fixed seed gives the same files on each run, so a failure can be repeated.
    std::mt19937 random(7);
    const char alphabet[] = {'a', 'b', '\r', '\n'};
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        int n = int(random() % 9);
        for (int i = 0; i < n; ++i) bytes += alphabet[random() % 4];
        std::string loaded = vcl::RewriteBreaks(bytes);
        size_t first = loaded.find("\r\n");
        // The search goes on behind the two bytes of the first break. For "a\nb\nab", loaded as
        // "a\r\nb\r\nab", the breaks are at 1 and 4, and the kept tail is "\r\nab".
        size_t second = first == std::string::npos ? first : loaded.find("\r\n", first + 2);
        std::string expected = "S:\r\nD";
        if (second != std::string::npos) expected += loaded.substr(second);
        ASSERT_EQ(SavedSettingsText(bytes, "S:", "D"), expected) << testing::PrintToString(bytes);
    }
}

TEST(PutSettingsLines, NoFileKeepsLeftOverTextOut) {
    vcl::StringMemo memo("services text\r\n");
    vcl::TLineBuffer buffer(memo);
    setup::PutSettingsLines(buffer, false, "S:", "D");
    EXPECT_EQ(buffer.WholeText(), "S:\r\nD\r\n");
}

TEST(SettingsFile, PathBelowTheProgramFolder) {
    EXPECT_STREQ(setup::kSettingsFile, "TempLates\\config\\baze.ini");
    EXPECT_EQ(std::string(setup::kSettingsFile).size(), 25u);
}

}  // namespace
