#include "vcl/MemoStrings.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "vcl/SysUtils.h"
#include "win/UniqueHandle.h"

namespace vcl {
namespace {

// Closed on every path.
using FileHandle = win::KernelHandle;

// A temporary file that is deleted unless it has been moved into place.
class TempFile {
public:
    explicit TempFile(std::string path) : path_(std::move(path)) {}
    ~TempFile() {
        if (!path_.empty()) DeleteFileA(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& Path() const { return path_; }
    void Release() { path_.clear(); }

private:
    std::string path_;
};

std::string FullPath(const std::string& path) {
    DWORD n = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::vector<char> buffer(n);
    DWORD m = GetFullPathNameA(path.c_str(), n, buffer.data(), nullptr);
    if (m == 0 || m >= n) return path;
    return std::string(buffer.data(), m);
}

std::string FolderOf(const std::string& fullPath) {
    size_t slash = fullPath.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : fullPath.substr(0, slash + 1);
}

[[noreturn]] void RaiseOpen(const std::string& path, const std::string& cause) {
    throw EFOpenError("Cannot open file \"" + AnsiToUtf8(FullPath(path)) + "\". " + cause);
}

[[noreturn]] void RaiseCreate(const std::string& path, DWORD code) {
    throw EFCreateError("Cannot create file \"" + AnsiToUtf8(FullPath(path)) + "\". " +
                        SysErrorMessage(code));
}

[[noreturn]] void RaiseWrite() { throw EWriteError("Stream write error"); }

}  // namespace

void TMemoStrings::LoadFile(const std::string& path) {
    FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) RaiseOpen(path, SysErrorMessage(GetLastError()));

    std::string bytes;
    std::vector<char> chunk(64 * 1024);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.Get(), chunk.data(), DWORD(chunk.size()), &got, nullptr))
            throw EReadError("Stream read error");
        if (got == 0) break;
        bytes.append(chunk.data(), got);
    }
    // The memo ends its text at a NUL, so such a file cannot be held whole;
    // refusing it keeps a shortened copy from ever being written back.
    if (bytes.find('\0') != std::string::npos) RaiseOpen(path, "The file holds a NUL byte");

    LoadText(bytes);
}

void TMemoStrings::SaveFile(const std::string& path) {
    const std::string text = WholeText();
    const std::string full = FullPath(path);

    // Fail up front, leaving the file as it is, when it cannot be opened for
    // writing with nobody else sharing it: read-only, held open elsewhere, a
    // folder, or a missing folder. A missing file is created by the move.
    {
        FileHandle probe(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!probe.Valid()) {
            DWORD code = GetLastError();
            if (code != ERROR_FILE_NOT_FOUND) RaiseCreate(path, code);
        }
        // The attribute is asked for as well: a process with the rights to
        // ignore it may open the file, but the save still must not replace it.
        DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            RaiseCreate(path, ERROR_ACCESS_DENIED);
    }

    // The new text goes to a file of its own in the same folder; only a
    // complete, flushed copy replaces the old file.
    std::vector<char> tempName(MAX_PATH + 1);
    if (!GetTempFileNameA(FolderOf(full).c_str(), "fbs", 0, tempName.data()))
        RaiseCreate(path, GetLastError());
    TempFile temp(tempName.data());
    {
        FileHandle out(CreateFileA(temp.Path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!out.Valid()) RaiseCreate(path, GetLastError());
        size_t done = 0;
        while (done < text.size()) {
            DWORD want = DWORD(std::min<size_t>(text.size() - done, 1 << 20));
            DWORD wrote = 0;
            if (!WriteFile(out.Get(), text.data() + done, want, &wrote, nullptr) || wrote != want)
                RaiseWrite();
            done += wrote;
        }
        if (!FlushFileBuffers(out.Get())) RaiseWrite();
        if (!out.Close()) RaiseWrite();
    }
    if (!MoveFileExA(temp.Path().c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        RaiseCreate(path, GetLastError());
    temp.Release();
}

}  // namespace vcl
