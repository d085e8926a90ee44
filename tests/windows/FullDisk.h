// Filling the small file system that tests/windows/full-disk mounts.
#pragma once

#include <windows.h>

#include <string>

// Fills the disk with the file at `filler`, then frees `room` bytes of it,
// so that the next write finds only that much space. False when the disk
// could not be filled that far.
inline bool FillDiskLeaving(const std::string& filler, DWORD room) {
    HANDLE h = CreateFileA(filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const std::string chunk(4096, 'f');
    DWORD wrote = 0, size = 0;
    while (WriteFile(h, chunk.data(), DWORD(chunk.size()), &wrote, nullptr) && wrote == chunk.size()) size += wrote;
    size += wrote;
    bool ok = size >= room && SetFilePointer(h, LONG(size - room), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
              SetEndOfFile(h);
    CloseHandle(h);
    return ok;
}
