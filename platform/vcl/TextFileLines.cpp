/*
 * Splits bytes into lines, taken from a callback in chunks or from a string given whole. ReadLine
 * consumes bytes through Take and Peek, which call Fill when the buffer runs out.
 */
#include "vcl/TextFileLines.h"

namespace vcl {
namespace {
constexpr size_t kChunk = 4096;
constexpr char kCtrlZ = 0x1A;
}  // namespace

TextLineReader::TextLineReader(Source source) : source_(std::move(source)) {}

TextLineReader::TextLineReader(std::string bytes) : buffer_(std::move(bytes)), ended_(true) {}

bool TextLineReader::Fill() {
    // Unread bytes are never overwritten: a refill happens only when all are consumed.
    if (pos_ < buffer_.size()) return true;
    if (ended_) return false;
    buffer_.resize(kChunk);
    size_t n = source_(buffer_.data(), buffer_.size());
    buffer_.resize(n);
    pos_ = 0;
    if (n == 0) ended_ = true;
    return n != 0;
}

int TextLineReader::Peek() {
    return Fill() ? static_cast<unsigned char>(buffer_[pos_]) : -1;
}

int TextLineReader::Take() {
    int c = Peek();
    if (c >= 0) ++pos_;
    return c;
}

std::string TextLineReader::ReadLine() {
    std::string line;
    bool cut = false;  // a Ctrl-Z has ended the text of this line
    for (;;) {
        int c = Take();
        if (c < 0 || c == '\n') break;
        if (c == '\r') {
            // Peek may load the next chunk, so a CR LF split between two chunks still ends one
            // line.
            if (Peek() == '\n') {
                Take();
                break;
            }
            continue;  // a lone CR is dropped
        }
        if (c == kCtrlZ) cut = true;
        if (!cut) line += char(c);
    }
    return line;
}

}  // namespace vcl
