#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/LineText.h"
#include "vcl/SysUtils.h"

namespace {

using vcl::RewriteBreaks;
using vcl::StringMemo;
using vcl::TLineBuffer;

struct BreakCase {
    std::string bytes;
    std::string loaded;
};

TEST(RewriteBreaks, EveryBreakBecomesCrLf) {
    const std::vector<BreakCase> cases = {
        {"", ""},
        {"abc", "abc"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\rb\r", "a\r\nb\r\n"},
        {"a\r\r\n", "a\r\n\r\n"},        // CR CR LF: two breaks
        {"a\n\rb", "a\r\n\r\nb"},        // LF CR: two breaks
        {"\n\n", "\r\n\r\n"},
        {"\r", "\r\n"},
        {"\n", "\r\n"},
        {"\r\n\n", "\r\n\r\n"},
        {"\r\r", "\r\n\r\n"},
        {"\n\r\n", "\r\n\r\n"},
        {"x\r\n\r\ny", "x\r\n\r\ny"},
        // Every other byte passes as it is: controls, Ctrl-Z, cp1251 letters.
        {"\t\x1A\x7F\xC0\xFF\xA8 ", "\t\x1A\x7F\xC0\xFF\xA8 "},
    };
    for (const auto& c : cases) EXPECT_EQ(RewriteBreaks(c.bytes), c.loaded) << "bytes: " << testing::PrintToString(c.bytes);
}

struct EditCase {
    std::string before;
    size_t index;  // ReplaceLine only
    std::string s;
    std::string after;
};

TEST(LineBuffer, ReplaceLineWorksOnPieces) {
    const std::vector<EditCase> cases = {
        {"", 0, "s", "s"},                                  // piece 0 always exists
        {"", 1, "s", ""},                                   // a missing piece: nothing
        {"a", 1, "s", "a"},
        {"a\r\n", 1, "s", "a\r\ns"},                        // the empty last piece
        {"a\r\n", 0, "s", "s\r\n"},
        {"a\r\nb\r\n", 0, "s", "s\r\nb\r\n"},
        {"a\r\nb\r\nc", 1, "s", "a\r\ns\r\nc"},
        {"a\r\nb\r\n", 2, "s", "a\r\nb\r\ns"},
        {"a\r\nb\r\n", 3, "s", "a\r\nb\r\n"},
        {"long line\r\nb", 0, "", "\r\nb"},
        {"x\r\n", 0, "longer than it was", "longer than it was\r\n"},
        // A lone CR or LF belongs to its piece.
        {"a\rb\r\nc", 0, "s", "s\r\nc"},
        {"a\r\nb\nc\r\nd", 1, "s", "a\r\ns\r\nd"},
        {"a\r\r\nb", 0, "s", "s\r\nb"},
        {"a\r\r\nb", 1, "s", "a\r\r\ns"},
        // s is taken as it stands, breaks and all.
        {"a\r\nb", 0, "x\r\ny", "x\r\ny\r\nb"},
        {"\r\n\r\n", 1, "s", "\r\ns\r\n"},
    };
    for (const auto& c : cases) {
        StringMemo memo(c.before);
        TLineBuffer buffer(memo);
        buffer.ReplaceLine(c.index, c.s);
        EXPECT_EQ(buffer.WholeText(), c.after)
            << "ReplaceLine(" << c.index << ") on " << testing::PrintToString(c.before);
    }
}

TEST(LineBuffer, ReplaceLineReplacesAWideLineWholeAndKeepsTheNext) {
    std::string wide(5000, 'w');
    StringMemo memo(wide + "\r\nsecond\r\n");
    TLineBuffer buffer(memo);
    buffer.ReplaceLine(0, "s");
    EXPECT_EQ(buffer.WholeText(), "s\r\nsecond\r\n");
}

TEST(LineBuffer, AppendLineAddsAtTheEnd) {
    const std::vector<EditCase> cases = {
        {"", 0, "a", "a\r\n"},
        {"", 0, "", "\r\n"},
        {"x\r\n", 0, "a", "x\r\na\r\n"},
        {"x", 0, "a", "x\r\na"},
        {"x\r", 0, "a", "x\r\r\na"},     // a lone CR is no break
        {"x\n", 0, "a", "x\n\r\na"},
        {"", 0, "p\r", "p\r\r\n"},       // s ending with CR: CR CR LF at the end
        {"x", 0, "p\r", "x\r\np\r"},     // ... or the text ends with that CR
        {"x\r\n", 0, "a\nb", "x\r\na\nb\r\n"},
    };
    for (const auto& c : cases) {
        StringMemo memo(c.before);
        TLineBuffer buffer(memo);
        buffer.AppendLine(c.s);
        EXPECT_EQ(buffer.WholeText(), c.after) << "AppendLine on " << testing::PrintToString(c.before);
    }
}

TEST(LineBuffer, ClearTextThenTwoLines) {
    StringMemo memo("left over\r\nfrom before");
    TLineBuffer buffer(memo);
    buffer.ClearText();
    EXPECT_EQ(buffer.WholeText(), "");
    buffer.AppendLine("a");
    buffer.AppendLine("b");
    EXPECT_EQ(buffer.WholeText(), "a\r\nb\r\n");
}

// A memo control that counts the whole texts it is given and refuses those
// longer than its capacity.
class SmallMemo : public vcl::IMemoText {
public:
    SmallMemo(std::string text, size_t capacity) : text_(std::move(text)), capacity_(capacity) {}
    const std::string& GetText() const override { return text_; }
    bool SetText(const std::string& ansi) override {
        ++setTextCalls;
        if (ansi.size() > capacity_) return false;
        text_ = ansi;
        return true;
    }
    void ReplaceText(size_t pos, size_t len, const std::string& ansi) override { text_.replace(pos, len, ansi); }
    int setTextCalls = 0;

private:
    std::string text_;
    size_t capacity_;
};

TEST(LineBuffer, LoadTextRewritesBreaksAndSetsTheTextOnce) {
    SmallMemo memo("old", 100);
    TLineBuffer buffer(memo);
    buffer.LoadText("a\nb\rc");
    EXPECT_EQ(buffer.WholeText(), "a\r\nb\r\nc");
    EXPECT_EQ(memo.setTextCalls, 1);
}

TEST(LineBuffer, LoadTextEqualToThePresentTextLeavesTheMemoAlone) {
    SmallMemo memo("a\r\nb", 100);
    TLineBuffer buffer(memo);
    buffer.LoadText("a\nb");  // loads as a CR LF b: what the memo holds
    EXPECT_EQ(memo.setTextCalls, 0);
    EXPECT_EQ(buffer.WholeText(), "a\r\nb");
}

TEST(LineBuffer, LoadTextTheMemoRefusesRaisesAndKeepsTheText) {
    SmallMemo memo("kept", 4);
    TLineBuffer buffer(memo);
    try {
        buffer.LoadText("too long");
        FAIL() << "no exception";
    } catch (const vcl::EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Text exceeds memo capacity");
    }
    EXPECT_EQ(buffer.WholeText(), "kept");
}

}  // namespace
