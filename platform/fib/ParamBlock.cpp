/*
 * Turns the "name=value" lines into the byte block that the Firebird client takes when attaching.
 * Each non-empty line must match an entry of kItems; its text is then copied unconverted behind a
 * tag.
 */
#include "fib/ParamBlock.h"

#include <ibase.h>

#include <cctype>

#include "fib/FIBDatabase.h"

namespace fib {

namespace {

struct Item {
    const char* name;
    char tag;
};
const Item kItems[] = {
    {"user_name", isc_dpb_user_name},
    {"password", isc_dpb_password},
    {"lc_ctype", isc_dpb_lc_ctype},
    {"sql_role_name", isc_dpb_sql_role_name},
};

// Only the line's side is lowered, so the names in kItems must be lower case. Both sides must end
// together: "user" does not match "user_name".
bool SameName(const std::string& line, size_t length, const char* name) {
    size_t i = 0;
    for (; i < length && name[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return false;
    return i == length && !name[i];
}

}  // namespace

std::vector<char> BuildParamBlock(const vcl::TStringList& list) {
    std::vector<char> bytes{isc_dpb_version1};
    for (const std::string& line : list.Lines()) {
        if (line.empty()) continue;
        size_t eq = line.find('=');
        const Item* item = nullptr;
        if (eq != std::string::npos)
            for (const Item& candidate : kItems)
                if (SameName(line, eq, candidate.name)) item = &candidate;
        if (!item) {
            // A line without "=" may be a stray password: keep it out of the text.
            throw EFIBError(eq == std::string::npos ? std::string("A connection parameter has no name")
                                                    : "Unknown connection parameter " + line.substr(0, eq));
        }
        size_t length = line.size() - eq - 1;
        // The length is stored in one byte, which sets the limit.
        if (length > 255) throw EFIBError(std::string("The connection parameter ") + item->name + " is too long");
        // For "user_name=ann" eq is 9 and length 3: the tag, the byte 3, then the three letters.
        bytes.push_back(item->tag);
        bytes.push_back(char(static_cast<unsigned char>(length)));
        bytes.insert(bytes.end(), line.begin() + long(eq) + 1, line.end());
    }
    return bytes;
}

}  // namespace fib
