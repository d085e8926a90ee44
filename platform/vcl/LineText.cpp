/*
 * Edits a memo's text through its IMemoText interface, so the same code runs on a real control or
 * on a plain string. Text from a file passes through RewriteBreaks first, which lets the other
 * operations look for CR LF alone. Positions are byte offsets into the current text, worked out
 * afresh for each edit.
 */
#include "vcl/LineText.h"

#include "vcl/SysUtils.h"

namespace vcl {
namespace {

const std::string kBreak = "\r\n";

bool EndsWithBreak(const std::string& text) {
    return text.size() >= 2 && text.compare(text.size() - 2, 2, kBreak) == 0;
}

}  // namespace

bool StringMemo::SetText(const std::string& ansi) {
    text_ = ansi;
    return true;
}

void StringMemo::ReplaceText(size_t pos, size_t len, const std::string& ansi) {
    text_.replace(pos, len, ansi);
}

std::string RewriteBreaks(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    for (size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '\r') {
            out += kBreak;
            // The LF of a pair is stepped over here, or it would be counted as a second break.
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += kBreak;
        } else {
            out += c;
        }
    }
    return out;
}

void TLineBuffer::LoadText(const std::string& fileBytes) {
    std::string text = RewriteBreaks(fileBytes);
    // An equal text is left in place: the memo is neither reset nor redrawn.
    if (text == memo_.GetText()) return;
    if (!memo_.SetText(text)) throw EInvalidOperation("Text exceeds memo capacity");
}

// A final break stays final and a missing one stays missing: "a" plus "b" gives "a\r\nb", while
// "a\r\n" plus "b" gives "a\r\nb\r\n".
void TLineBuffer::AppendLine(const std::string& s) {
    const std::string& text = memo_.GetText();
    if (text.empty() || EndsWithBreak(text))
        memo_.ReplaceText(text.size(), 0, s + kBreak);
    else
        memo_.ReplaceText(text.size(), 0, kBreak + s);
}

void TLineBuffer::ReplaceLine(size_t index, const std::string& s) {
    const std::string& text = memo_.GetText();
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) {
        size_t br = text.find(kBreak, start);
        if (br == std::string::npos) return;  // no such piece
        start = br + 2;
    }
    // With "ab\r\ncd" and index 1, start is 4 and end is 6, so just "cd" is replaced and the
    // breaks stay.
    size_t end = text.find(kBreak, start);
    if (end == std::string::npos) end = text.size();
    memo_.ReplaceText(start, end - start, s);
}

void TLineBuffer::ClearText() {
    if (!memo_.GetText().empty()) memo_.SetText(std::string());
}

}  // namespace vcl
