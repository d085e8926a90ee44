// Exceptions of the class library and the text conversions at the edge of
// the window.
//
// Two kinds of text meet in this program:
//  - data texts (field contents, file bytes, paths): std::string in the
//    system's ANSI code page, one byte a character, never converted;
//  - interface texts (captions, messages, exception messages): std::string
//    in UTF-8, so that the tool's Russian texts show whatever the locale.
// Conversions happen only where a text crosses from one kind to the other.
#pragma once

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

namespace vcl {

// Base of every exception the toolkit raises; Message() is UTF-8.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    const std::string& Message() const { return message_ = what(); }
    virtual const char* ClassName() const { return "Exception"; }

private:
    mutable std::string message_;
};

#define VCL_EXCEPTION(Name, Base)                                        \
    class Name : public Base {                                           \
    public:                                                              \
        using Base::Base;                                                \
        const char* ClassName() const override { return #Name; }         \
    }

// The silent abort: the default handling shows nothing for it.
VCL_EXCEPTION(EAbort, Exception);
VCL_EXCEPTION(EInvalidOperation, Exception);
VCL_EXCEPTION(EStreamError, Exception);
VCL_EXCEPTION(EFCreateError, EStreamError);
VCL_EXCEPTION(EFOpenError, EStreamError);
VCL_EXCEPTION(EWriteError, EStreamError);
VCL_EXCEPTION(EReadError, EStreamError);
VCL_EXCEPTION(EInOutError, Exception);
VCL_EXCEPTION(EResNotFound, Exception);

// The class name and the text under which a failure is shown: the toolkit's
// exceptions by their own, exhausted memory by the class library's
// EOutOfMemory and its text (not the run time's), anything else by the run
// time's text.
inline const char* FailureClassName(const std::exception& e) {
    if (const auto* ve = dynamic_cast<const Exception*>(&e)) return ve->ClassName();
    return dynamic_cast<const std::bad_alloc*>(&e) ? "EOutOfMemory" : "Exception";
}
inline std::string FailureMessage(const std::exception& e) {
    if (const auto* ve = dynamic_cast<const Exception*>(&e)) return ve->Message();
    return dynamic_cast<const std::bad_alloc*>(&e) ? "Out of memory" : e.what();
}

#ifdef _WIN32
std::wstring Utf8ToWide(const std::string& utf8);
std::string WideToUtf8(const std::wstring& wide);
std::wstring AnsiToWide(const std::string& ansi);
std::string WideToAnsi(const std::wstring& wide);
std::string AnsiToUtf8(const std::string& ansi);

// The system's text for an error code, in UTF-8, with trailing blanks,
// control characters and full stops removed; empty when it has none.
std::string SysErrorMessage(unsigned long code);
#endif

}  // namespace vcl
