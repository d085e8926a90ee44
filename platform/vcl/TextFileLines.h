// The line rules of the class library's text-file reading. Portable.
// LF and CR LF end a line, a CR not followed by LF is dropped, 0x1A ends
// the text of its line (the rest of that line is skipped), the end of the
// bytes ends a line, and reads past the end give the empty text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace vcl {

class TextLineReader {
public:
    // Fills up to capacity bytes and returns how many; 0 at the end.
    // A failure of the read is raised by the source and passes through.
    using Source = std::function<size_t(char* buffer, size_t capacity)>;

    explicit TextLineReader(Source source);
    explicit TextLineReader(std::string bytes);

    std::string ReadLine();

private:
    bool Fill();          // false at the end
    int Peek();           // -1 at the end
    int Take();

    Source source_;
    std::string buffer_;
    size_t pos_ = 0;
    bool ended_ = false;
};

}  // namespace vcl
