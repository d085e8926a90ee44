// Ownership of one Windows handle: closed once, whichever way its scope is
// left. The owner names how it is closed, so that the tool's actions can
// close through the seam of WinApi.h, where tests see the calls.
#pragma once

#include <windows.h>

namespace win {

// CloseFn(handle) closes a handle that is neither null nor
// INVALID_HANDLE_VALUE and returns nonzero on success.
template <typename Handle, auto CloseFn>
class UniqueHandle {
public:
    explicit UniqueHandle(Handle handle) : handle_(handle) {}
    ~UniqueHandle() { Close(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    bool Valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    explicit operator bool() const { return Valid(); }
    Handle Get() const { return handle_; }

    // Closes now; false when the system refused the close. Later calls,
    // and the destructor, do nothing.
    bool Close() {
        bool ok = true;
        if (Valid()) ok = CloseFn(handle_) != 0;
        handle_ = nullptr;
        return ok;
    }

private:
    Handle handle_;
};

// A kernel handle closed directly, for code outside the seam.
inline BOOL CloseKernelHandle(HANDLE handle) { return ::CloseHandle(handle); }
using KernelHandle = UniqueHandle<HANDLE, CloseKernelHandle>;

}  // namespace win
