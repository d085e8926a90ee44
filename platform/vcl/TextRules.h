// Text rules of the application object. Portable, apart from
// ApplicationTitle.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vcl {

// The error box's text for a failure's message: a full stop is added when
// the message is not empty and its last byte sorts after '.'. (The caller
// shows no box at all for EAbort.)
std::string ErrorBoxText(const std::string& message);

// The run time's text for a failure at start, before the message loop runs:
// "Exception %s in module %s at %p.\r\n%s%s\r\n" with the class name, the
// module's file name, the code address in eight hexadecimal digits, the
// message, and a full stop when the message is not empty and does not end
// with one (unlike the error box, "!" or ")" at the end still gets one).
std::string StartFailureText(const std::string& className, const std::string& moduleName,
                             std::uintptr_t address, const std::string& message);

// The application title from the executable's path, already converted from
// the OEM to the ANSI code page: the file name after the last '\', cut at
// its first '.', the first character kept and the rest lowered by lowerAnsi.
std::string TitleFromPath(const std::string& ansiPath,
                          const std::function<std::string(const std::string&)>& lowerAnsi);

#ifdef _WIN32
// The whole title rule for the running executable (OEM-to-ANSI conversion,
// the system's ANSI lowering), in UTF-8 for display.
std::string ApplicationTitle();
#endif

}  // namespace vcl
