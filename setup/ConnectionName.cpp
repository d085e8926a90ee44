/*
 * Joins two field texts into one database name, filling in what is missing: "srv" and "base" give
 * "srv:/base.gdb".
 */
#include "setup/ConnectionName.h"

namespace setup {

std::string ServerPart(const std::string& server) {
    return server.find(':') == std::string::npos ? server + ":/" : server;
}

std::string FilePart(const std::string& base) {
    return base.find('.') == std::string::npos ? base + ".gdb" : base;
}

std::string DatabaseName(const std::string& server, const std::string& base) {
    return ServerPart(server) + FilePart(base);
}

}  // namespace setup
