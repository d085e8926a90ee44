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

// Where the last part of a path begins: 0 when it has no folder part.
size_t NameStart(const std::string& path) { return path.find_last_of("\\/") + 1; }

// The temporary file of a save: the target's name with its first character
// made '~'. It is as long as the target's path, so it fits wherever the
// target fits, and each target has one, so a save cut short by the death of
// the process leaves a file that the next save takes over.
std::string TempPathFor(const std::string& fullPath) {
    std::string temp = fullPath;
    size_t first = NameStart(temp);
    if (first == temp.size())
        temp += '~';
    else
        temp[first] = temp[first] == '~' ? '_' : '~';
    return temp;
}

// The existing file's path with its name spelt as the folder holds it: the
// replacement then keeps that spelling where the system would take ours.
std::string StoredSpelling(const std::string& fullPath) {
    WIN32_FIND_DATAA data;
    HANDLE found = FindFirstFileA(fullPath.c_str(), &data);
    if (found == INVALID_HANDLE_VALUE) return fullPath;
    FindClose(found);
    return fullPath.substr(0, NameStart(fullPath)) + data.cFileName;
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
    const DWORD attributes = GetFileAttributesA(path.c_str());
    {
        FileHandle probe(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!probe.Valid()) {
            DWORD code = GetLastError();
            if (code != ERROR_FILE_NOT_FOUND) RaiseCreate(path, code);
        }
        // The attribute is asked for as well: a process with the rights to
        // ignore it may open the file, but the save still must not replace it.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            RaiseCreate(path, ERROR_ACCESS_DENIED);
    }
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    // Windows keeps these through the replacement, Wine takes those of the
    // new file: the new file is made with them, so both end alike.
    const DWORD kept = exists ? attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) : 0;

    // The new text goes to a file of its own in the same folder; only a
    // complete, flushed copy replaces the old file.
    TempFile temp(TempPathFor(full));
    // A leftover of a save cut short keeps the attributes it was made with,
    // and a hidden or system file refuses to be overwritten without them.
    SetFileAttributesA(temp.Path().c_str(), FILE_ATTRIBUTE_NORMAL);
    {
        FileHandle out(CreateFileA(temp.Path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   kept ? kept : FILE_ATTRIBUTE_NORMAL, nullptr));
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
    if (exists) {
        // The system's own replacement keeps the old file's security, creation
        // time and name. It wants full paths.
        if (ReplaceFileA(StoredSpelling(full).c_str(), temp.Path().c_str(), nullptr, 0, nullptr,
                         nullptr)) {
            temp.Release();
            return;
        }
        // Only a file that has gone since the check, or one removed before the
        // new one could take its place, leaves the name free for the move.
        DWORD code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_UNABLE_TO_MOVE_REPLACEMENT)
            RaiseCreate(path, code);
    }
    if (!MoveFileExA(temp.Path().c_str(), full.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        RaiseCreate(path, GetLastError());
    temp.Release();
}

}  // namespace vcl
