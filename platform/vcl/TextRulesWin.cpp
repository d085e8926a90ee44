// The application title from the running executable's path.
#include <windows.h>

#include <vector>

#include "vcl/SysUtils.h"
#include "vcl/TextRules.h"

namespace vcl {

std::string ApplicationTitle() {
    std::vector<char> path(MAX_PATH);
    DWORD n;
    while ((n = GetModuleFileNameA(nullptr, path.data(), DWORD(path.size()))) >= path.size())
        path.resize(path.size() * 2);
    // The path is taken as though it were OEM text.
    OemToCharBuffA(path.data(), path.data(), n);
    std::string title = TitleFromPath(std::string(path.data(), n), [](const std::string& s) {
        std::string lowered = s;
        if (!lowered.empty()) CharLowerBuffA(lowered.data(), DWORD(lowered.size()));
        return lowered;
    });
    return AnsiToUtf8(title);
}

}  // namespace vcl
