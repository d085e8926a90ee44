/*
 * Works out the text that a settings save writes. DatabasePart prepares the second line's value,
 * and PutSettingsLines places both values in a buffer that is either freshly loaded or emptied
 * first. SavedSettingsText runs the same placement over a private buffer and returns the result.
 */
#include "setup/SettingsText.h"

namespace setup {
namespace {

// ASCII only: the letters of ".gdb" are ASCII, and no other byte matches.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool GdbAt(const std::string& s, size_t i) {
    static const char kGdb[] = ".gdb";
    // The caller keeps i below the size, so the unsigned subtraction cannot wrap.
    if (s.size() - i < 4) return false;
    for (size_t k = 0; k < 4; ++k)
        if (LowerAscii(s[i + k]) != kGdb[k]) return false;
    return true;
}

}  // namespace

std::string DatabasePart(const std::string& base) {
    std::string out;
    out.reserve(base.size());
    for (size_t i = 0; i < base.size();) {
        if (GdbAt(base, i)) {
            // Copied bytes are not looked at again: "a.GDB.gdb" gives "a", but "a.g.gdbdb" gives
            // "a.gdb".
            i += 4;
        } else {
            out += base[i++];
        }
    }
    return out;
}

void PutSettingsLines(vcl::TLineBuffer& buffer, bool fileLoaded,
                      const std::string& serverPart, const std::string& databasePart) {
    if (!fileLoaded) {
        // Whatever an earlier use left in the buffer stays out of the file.
        buffer.ClearText();
        buffer.AppendLine(serverPart);
        buffer.AppendLine(databasePart);
        return;
    }
    bool hadBreak = buffer.WholeText().find("\r\n") != std::string::npos;
    buffer.ReplaceLine(0, serverPart);
    if (hadBreak)
        buffer.ReplaceLine(1, databasePart);
    else
        buffer.AppendLine(databasePart);
}

std::string SavedSettingsText(const std::optional<std::string>& fileBytes,
                              const std::string& serverPart, const std::string& databasePart) {
    vcl::StringMemo memo;
    vcl::TLineBuffer buffer(memo);
    if (fileBytes) buffer.LoadText(*fileBytes);
    PutSettingsLines(buffer, fileBytes.has_value(), serverPart, databasePart);
    return buffer.WholeText();
}

}  // namespace setup
