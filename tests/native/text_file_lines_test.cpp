#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "vcl/TextFileLines.h"

namespace {

using vcl::TextLineReader;

struct Case {
    std::string bytes;
    std::vector<std::string> lines;  // the first reads; every later read is empty
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"", {"", ""}},
        {"localhost:/\r\nBASE\r\n", {"localhost:/", "BASE", ""}},
        {"a\r\nb", {"a", "b", ""}},
        {"a\nb\n", {"a", "b", ""}},
        {"a\rb\rc", {"abc", ""}},                 // lone CRs are dropped
        {"a\r\r\nb", {"a", "b"}},                 // CR CR LF: one break
        {"\r\nb", {"", "b"}},
        {"a\n\rb", {"a", "b"}},
        {"a\r", {"a", ""}},
        {"one line", {"one line", ""}},
        {"a\x1A" "b\r\nc", {"a", "c"}},           // Ctrl-Z ends the line's text
        {"a\r\nb\x1A" "c\r\nd", {"a", "b", "d"}},
        {"a\x1A\rb\nc", {"a", "c"}},
        {"\x1A", {"", ""}},
        {"\xEF\xBB\xBF" "a\r\nb", {"\xEF\xBB\xBF" "a", "b"}},  // no byte-order mark known
        {"l1\r\nl2\r\nl3\r\n", {"l1", "l2", "l3", ""}},
        {"\xC1\xC0\xC7\xC0\t \r\n", {"\xC1\xC0\xC7\xC0\t ", ""}},
    };
    return cases;
}

void ExpectLines(TextLineReader& reader, const Case& c) {
    for (const auto& line : c.lines) EXPECT_EQ(reader.ReadLine(), line) << testing::PrintToString(c.bytes);
    EXPECT_EQ(reader.ReadLine(), "");
    EXPECT_EQ(reader.ReadLine(), "");
}

TEST(TextLineReader, WholeBuffer) {
    for (const auto& c : Cases()) {
        TextLineReader reader(c.bytes);
        ExpectLines(reader, c);
    }
}

// The same bytes handed over one at a time: a CR at the end of one read and
// its LF at the start of the next must still make one break.
TEST(TextLineReader, ByteByByteSource) {
    for (const auto& c : Cases()) {
        size_t pos = 0;
        const std::string bytes = c.bytes;
        TextLineReader reader([&](char* buffer, size_t capacity) -> size_t {
            if (pos == bytes.size() || capacity == 0) return 0;
            buffer[0] = bytes[pos++];
            return 1;
        });
        ExpectLines(reader, c);
    }
}

TEST(TextLineReader, NoLengthLimit) {
    std::string longLine(100000, 'x');
    longLine[50000] = 'y';
    size_t pos = 0;
    const std::string bytes = longLine + "\r\nsecond";
    TextLineReader reader([&](char* buffer, size_t capacity) -> size_t {
        size_t n = std::min(capacity, bytes.size() - pos);
        bytes.copy(buffer, n, pos);
        pos += n;
        return n;
    });
    EXPECT_EQ(reader.ReadLine(), longLine);
    EXPECT_EQ(reader.ReadLine(), "second");
}

TEST(TextLineReader, AFailedReadPassesThrough) {
    int calls = 0;
    TextLineReader reader([&](char* buffer, size_t) -> size_t {
        if (++calls > 1) throw std::runtime_error("read failed");
        const char text[] = "first\r\n";
        std::copy(text, text + 7, buffer);
        return 7;
    });
    EXPECT_EQ(reader.ReadLine(), "first");
    EXPECT_THROW(reader.ReadLine(), std::runtime_error);
}

}  // namespace
