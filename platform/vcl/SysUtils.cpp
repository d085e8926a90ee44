/*
 * Converts text between the ANSI code page, UTF-8 and UTF-16, and fetches the system's error
 * texts. The public conversions pick a code page for two shared helpers, and ANSI reaches UTF-8 by
 * way of UTF-16. No state is kept between calls.
 */
#include "vcl/SysUtils.h"

#include <windows.h>

namespace vcl {
namespace {

std::wstring ToWide(UINT codePage, const std::string& s) {
    // The system call rejects a length of zero, so empty text is answered here.
    if (s.empty()) return {};
    // Without a buffer the call only measures. The length is passed explicitly, so no terminator
    // is counted and embedded zeros survive.
    int n = MultiByteToWideChar(codePage, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(codePage, 0, s.data(), int(s.size()), out.data(), n);
    return out;
}

std::string FromWide(UINT codePage, const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(codePage, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(codePage, 0, w.data(), int(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

std::wstring Utf8ToWide(const std::string& utf8) { return ToWide(CP_UTF8, utf8); }
std::string WideToUtf8(const std::wstring& wide) { return FromWide(CP_UTF8, wide); }
std::wstring AnsiToWide(const std::string& ansi) { return ToWide(CP_ACP, ansi); }
std::string WideToAnsi(const std::wstring& wide) { return FromWide(CP_ACP, wide); }
std::string AnsiToUtf8(const std::string& ansi) { return WideToUtf8(AnsiToWide(ansi)); }

std::string SysErrorMessage(unsigned long code) {
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer ? buffer : L"", n);
    // The system allocated this text, so it is freed once copied. On failure the pointer stays
    // null and n is 0, which gives an empty result.
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() <= L' ' || text.back() == L'.')) text.pop_back();
    return WideToUtf8(text);
}

}  // namespace vcl
