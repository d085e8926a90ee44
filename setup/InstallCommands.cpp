/*
 * Holds the install steps as a table of program, arguments and failure text, and builds a command
 * line from an entry.
 */
#include "setup/InstallCommands.h"

namespace setup {

const std::array<InstallCommand, 3> kInstallCommands = {{
    {"Firebird-2\\bin\\instreg", "install -z", "Немогу выполнить instreg install !"},
    {"Firebird-2\\bin\\instsvc", "install -auto -classic -guardian -z",
     "Немогу выполнить instsvc install !"},
    {"Firebird-2\\bin\\instsvc", "start", "Немогу выполнить instsvc start !"},
}};

// The quotes keep a folder with spaces in one piece.
std::string CommandLine(const std::string& programFolder, const InstallCommand& command) {
    return "\"" + programFolder + command.tool + "\" " + command.arguments;
}

}  // namespace setup
