// The memo's line list: the line buffer with its file operations (Win32).
#pragma once

#include <string>

#include "vcl/LineText.h"

namespace vcl {

class TMemoStrings : public TLineBuffer {
public:
    explicit TMemoStrings(IMemoText& memo) : TLineBuffer(memo) {}

    // Reads the file whole (shared with readers only) into the memo.
    // Raises EFOpenError "Cannot open file "<full path>". <cause>" when it
    // cannot be opened, and also when it holds a NUL byte (which the memo
    // cannot hold); EReadError "Stream read error" when a read fails;
    // EInvalidOperation when the memo refuses the text. The buffer is then
    // unchanged.
    void LoadFile(const std::string& path);

    // Writes the text byte for byte. The new text goes to a temporary file
    // in the same folder that then replaces the file, so a failed write
    // leaves the earlier file whole; a replaced file keeps its hidden and
    // system attributes, its name and its security (on Windows also its
    // creation time, which Wine does not keep). Raises EFCreateError
    // "Cannot create file "<full path>". <cause>" when the file cannot be
    // written at all (read-only, held open by another program, a folder at
    // the path, a missing folder), EWriteError "Stream write error" when
    // writing fails.
    void SaveFile(const std::string& path);
};

}  // namespace vcl
