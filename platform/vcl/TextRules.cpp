/*
 * Shapes message texts and the application title by pure string rules, without system calls.
 */
#include "vcl/TextRules.h"

#include <cstdio>

namespace vcl {

std::string ErrorBoxText(const std::string& message) {
    // The cast makes bytes from 0x80 up sort after '.', as Cyrillic letters need. "Failed" gains a
    // stop, while "Failed!" does not, since '!' sorts before '.'.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
    return message;
}

std::string StartFailureText(const std::string& className, const std::string& moduleName,
                             std::uintptr_t address, const std::string& message) {
    char where[16];
    std::snprintf(where, sizeof where, "%08lX", static_cast<unsigned long>(address));
    std::string stop = (!message.empty() && message.back() != '.') ? "." : "";
    return "Exception " + className + " in module " + moduleName + " at " + where + ".\r\n" + message + stop +
           "\r\n";
}

std::string TitleFromPath(const std::string& ansiPath,
                          const std::function<std::string(const std::string&)>& lowerAnsi) {
    size_t slash = ansiPath.rfind('\\');
    std::string name = slash == std::string::npos ? ansiPath : ansiPath.substr(slash + 1);
    // "C:\Tools\SETUP.V2.EXE" is cut to "SETUP" here and becomes "Setup" below.
    name = name.substr(0, name.find('.'));
    if (name.size() <= 1) return name;
    return name.substr(0, 1) + lowerAnsi(name.substr(1));
}

}  // namespace vcl
