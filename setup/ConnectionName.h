// The database name that the connection test opens, from the two fields.
#pragma once

#include <string>

namespace setup {

// The server field's text, followed by ":/" when it holds no ':'.
std::string ServerPart(const std::string& server);
// The database field's text, followed by ".gdb" when it holds no '.'.
std::string FilePart(const std::string& base);
// ServerPart(server) immediately followed by FilePart(base).
std::string DatabaseName(const std::string& server, const std::string& base);

}  // namespace setup
