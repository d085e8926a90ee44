/*
 * Looks the password up in the environment anew at each call.
 */
#include "setup/AdminPassword.h"

#include <cstdlib>

namespace setup {

std::string AdminPassword() {
    const char* value = std::getenv("ISC_PASSWORD");
    return value ? value : "masterkey";
}

}  // namespace setup
