/*
 * Builds the path of the services file and appends the port line to a loaded text that lacks the
 * marker; the line holds the marker itself, so a second pass adds nothing.
 */
#include "setup/ServicesFile.h"

namespace setup {

const std::string kPortLine =
    std::string("gds_db") + std::string(11, ' ') + "3050/tcp" + std::string(27, ' ') +
    "#Interbase Server\r";

std::string ServicesPath(const std::string& windowsFolder) {
    return windowsFolder + kServicesBelowWindows;
}

bool HoldsServicesMarker(const std::string& text) {
    return text.find(kServicesMarker) != std::string::npos;
}

bool AddPortLine(vcl::TLineBuffer& buffer) {
    if (HoldsServicesMarker(buffer.WholeText())) return false;
    buffer.AppendLine(kPortLine);
    return true;
}

std::optional<std::string> UpdatedServicesText(const std::string& fileBytes) {
    // A memo of its own lets the same AddPortLine step run without a form.
    vcl::StringMemo memo;
    vcl::TLineBuffer buffer(memo);
    buffer.LoadText(fileBytes);
    if (!AddPortLine(buffer)) return std::nullopt;
    return buffer.WholeText();
}

}  // namespace setup
