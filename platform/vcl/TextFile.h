// The class library's text-file reading (Win32): a file opened for reading
// and read line by line.
#pragma once

#include <string>

#include "vcl/TextFileLines.h"
#include "win/UniqueHandle.h"

namespace vcl {

// The class library's text for a failed file operation, by the system's
// error code: "File not found", "Invalid filename", "Too many open files",
// "File access denied", else "I/O error <code>".
std::string InOutErrorText(unsigned long code);

class TTextFileReader {
public:
    // Opens an existing file for reading, shared with readers only, so the
    // open fails while another program writes it. Raises EInOutError.
    explicit TTextFileReader(const std::string& path);

    // The next line by the rules of TextFileLines.h; the empty text at the
    // end. Raises EInOutError when the system's read fails.
    std::string ReadLine();

    // Closes the file; the destructor does so on every other path, so a
    // failure raised in between leaves nothing open once it is caught.
    void Close() { file_.Close(); }

private:
    win::KernelHandle file_;
    TextLineReader lines_;
};

}  // namespace vcl
