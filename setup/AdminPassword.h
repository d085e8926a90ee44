// The tool's one setting outside the window.
#pragma once

#include <string>

namespace setup {

// The database administrator's password: ISC_PASSWORD (the client's own
// convention), else "masterkey", the server's factory default.
std::string AdminPassword();

}  // namespace setup
