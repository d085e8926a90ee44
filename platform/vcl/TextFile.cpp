/*
 * Opens a file through Win32 and feeds its bytes in chunks to a TextLineReader, which splits them
 * into lines. Failures of the open and of the reads both leave as EInOutError.
 */
#include "vcl/TextFile.h"

#include <windows.h>

#include "vcl/SysUtils.h"

namespace vcl {
namespace {

// The error code must be fetched before any other system call can overwrite it.
[[noreturn]] void RaiseLastError() { throw EInOutError(InOutErrorText(GetLastError())); }

HANDLE OpenForReading(const std::string& path) {
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) RaiseLastError();
    return handle;
}

}  // namespace

std::string InOutErrorText(unsigned long code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND: return "File not found";
        case ERROR_PATH_NOT_FOUND: return "Invalid filename";
        case ERROR_TOO_MANY_OPEN_FILES: return "Too many open files";
        case ERROR_ACCESS_DENIED: return "File access denied";
        default: return "I/O error " + std::to_string(code);
    }
}

// The file is opened before the line reader is built, and nothing is read until the first
// ReadLine. The callback reads through this object's own handle.
TTextFileReader::TTextFileReader(const std::string& path)
    : file_(OpenForReading(path)),
      lines_([this](char* buffer, size_t capacity) -> size_t {
          DWORD read = 0;
          if (!ReadFile(file_.Get(), buffer, static_cast<DWORD>(capacity), &read, nullptr)) RaiseLastError();
          return read;
      }) {}

std::string TTextFileReader::ReadLine() { return lines_.ReadLine(); }

}  // namespace vcl
