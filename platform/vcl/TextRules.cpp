#include "vcl/TextRules.h"

namespace vcl {

std::string ErrorBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
    return message;
}

std::string TitleFromPath(const std::string& ansiPath,
                          const std::function<std::string(const std::string&)>& lowerAnsi) {
    size_t slash = ansiPath.rfind('\\');
    std::string name = slash == std::string::npos ? ansiPath : ansiPath.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    if (name.size() <= 1) return name;
    return name.substr(0, 1) + lowerAnsi(name.substr(1));
}

}  // namespace vcl
