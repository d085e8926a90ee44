// The text model of the memo's line buffer. Portable.
//
// The text is a byte string in the ANSI code page, held by the memo control.
// Its line break is CR LF. The pieces are the text split at every CR LF (a
// text with n breaks has n+1 pieces; the empty text has one empty piece);
// the lines are the pieces less an empty last one. A CR or LF outside a
// CR LF pair is an ordinary character of its piece.
#pragma once

#include <cstddef>
#include <string>

namespace vcl {

// What the line buffer needs of the memo control (implemented by TMemo).
class IMemoText {
public:
    virtual ~IMemoText() = default;
    virtual const std::string& GetText() const = 0;          // ANSI bytes, exactly as held
    virtual bool SetText(const std::string& ansi) = 0;        // whole new text; false when the control refuses (it then keeps its old text)
    virtual void ReplaceText(size_t pos, size_t len, const std::string& ansi) = 0;  // replace a stretch
};

// A memo text with no control behind it: a plain string that never refuses.
class StringMemo : public IMemoText {
public:
    StringMemo() = default;
    explicit StringMemo(std::string text) : text_(std::move(text)) {}
    const std::string& GetText() const override { return text_; }
    bool SetText(const std::string& ansi) override;
    void ReplaceText(size_t pos, size_t len, const std::string& ansi) override;

private:
    std::string text_;
};

// The loaded form of a file's bytes: a CR LF pair is kept, a lone CR and a
// lone LF each become CR LF (so CR CR LF and LF CR are two breaks each);
// every other byte stays.
std::string RewriteBreaks(const std::string& bytes);

// The buffer's operations on the memo's text, file access aside.
class TLineBuffer {
public:
    explicit TLineBuffer(IMemoText& memo) : memo_(memo) {}
    virtual ~TLineBuffer() = default;

    // Takes a file's bytes: breaks rewritten, the memo left alone when the
    // result equals its text; raises EInvalidOperation "Text exceeds memo
    // capacity" when the memo refuses it (the text then stays as it was).
    void LoadText(const std::string& fileBytes);
    std::string WholeText() const { return memo_.GetText(); }
    // Adds s at the end: s CR LF after an empty text or a final CR LF,
    // otherwise CR LF s. s is taken as it stands.
    void AppendLine(const std::string& s);
    // Replaces piece index by s when the text holds at least index breaks;
    // otherwise does nothing.
    void ReplaceLine(size_t index, const std::string& s);
    void ClearText();

protected:
    IMemoText& memo_;
};

}  // namespace vcl
