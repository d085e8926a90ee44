/*
 * Checks three text rules by tables of input and expected output: the closing full stop of an
 * error box, the text for a failure at start, and a title made from a program path. The two
 * full-stop rules part on the same input: "stop!" stays as it is under the first and gains a stop
 * under the second. The title rule is handed its lowering as a function, so the results here do
 * not depend on the code page of the machine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/TextRules.h"

namespace {

struct Case {
    std::string in;
    std::string out;
};

// The last byte is compared as unsigned with '.', 0x2E: '-' is 0x2D and gets nothing, '/' is 0x2F
// and gets a stop. The last UTF-8 byte 0xBB would be negative as a signed char and lose its stop.
TEST(ErrorBoxText, FullStopOnlyAfterAByteAboveTheFullStop) {
    const std::vector<Case> cases = {
        {"", ""},
        {"File not found", "File not found."},
        {"I/O error 32", "I/O error 32."},
        {"done.", "done."},
        {"stop!", "stop!"},
        {"(note)", "(note)"},
        {"a,", "a,"},
        {"a-", "a-"},
        {"a\"", "a\""},
        {"a#", "a#"},
        {"a ", "a "},
        {"a\r\n", "a\r\n"},
        {"a\r", "a\r"},
        {"a\t", "a\t"},
        {"a/", "a/."},   // '/' sorts after '.'
        {"a:", "a:."},
        {"a~", "a~."},
        {"a?", "a?."},
        {"\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB", "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB."},  // UTF-8 "файл"
        {"Cannot open file \"C:\\x\\baze.ini\". File not found",
         "Cannot open file \"C:\\x\\baze.ini\". File not found."},
    };
    for (const auto& c : cases) EXPECT_EQ(vcl::ErrorBoxText(c.in), c.out) << testing::PrintToString(c.in);
}

// The box of a failure at start: its own full-stop rule, a stop unless the
// message is empty or ends with one.
TEST(StartFailureText, FullStopUnlessTheMessageEndsWithOne) {
    const std::vector<Case> cases = {
        {"", ""},
        {"Class TBitBtx not found", "Class TBitBtx not found."},
        {"done.", "done."},
        {"stop!", "stop!."},
        {"(note)", "(note)."},
        {"a,", "a,."},
        {"a ", "a ."},
        {"a\r\n", "a\r\n."},
        {"1.5", "1.5."},
        {"\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB", "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB."},  // UTF-8 "файл"
    };
    // The address is padded to eight hex digits, and an empty message still leaves both breaks at
    // the end.
    for (const auto& c : cases)
        EXPECT_EQ(vcl::StartFailureText("EReadError", "FbSetup.exe", 0x0040A1BC, c.in),
                  "Exception EReadError in module FbSetup.exe at 0040A1BC.\r\n" + c.out + "\r\n")
            << testing::PrintToString(c.in);
}

// Lowering of code page 1251: Latin and Cyrillic capitals, Ё.
std::string LowerCp1251(const std::string& s) {
    std::string out = s;
    for (char& ch : out) {
        // Where char is signed, the bytes from 0x80 up would be negative and miss the ranges
        // below.
        unsigned char c = static_cast<unsigned char>(ch);
        // Both ranges lie 0x20 below their small letters, as 0xC0 to 0xE0; 0xA8 lies 0x10 below
        // its own and needs the branch after this one.
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF))
            ch = char(c + 0x20);
        else if (c == 0xA8)
            ch = char(0xB8);
    }
    return out;
}

// The point is looked for behind the last backslash, and what follows the first character is
// lowered, so "FbSetup" gives "Fbsetup" while "aBC DEF" keeps its small "a".
TEST(TitleFromPath, NameBeforeItsFirstPointFirstCharacterKept) {
    const std::vector<Case> cases = {
        {"C:\\Tools\\TOOL.EXE", "Tool"},
        {"C:\\Tools\\setup.new.exe", "setup"},
        {"C:\\Tools\\.x.exe", ""},
        {"C:\\Tools\\FbSetup.exe", "Fbsetup"},
        {"C:\\my.dir\\TOOL.EXE", "Tool"},       // a point in a folder counts not
        {"C:\\Tools\\NOPOINT", "Nopoint"},
        {"C:\\Tools\\X.EXE", "X"},
        {"C:\\Tools\\x.EXE", "x"},
        {"TOOL.EXE", "Tool"},
        {"C:\\Tools\\aBC DEF.exe", "abc def"},
        // ПРОГРАММА.EXE -> Программа; the first capital stays.
        {"C:\\\xCF\xD0\xCE\xC3\xD0\xC0\xCC\xCC\xC0.EXE", "\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0"},
        {"C:\\\xA8\xA8.exe", "\xA8\xB8"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vcl::TitleFromPath(c.in, LowerCp1251), c.out) << testing::PrintToString(c.in);
}

}  // namespace
