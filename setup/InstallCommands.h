// The server's installation commands, started in table order.
#pragma once

#include <array>
#include <string>

namespace setup {

struct InstallCommand {
    const char* tool;         // relative to the program folder, no extension
    const char* arguments;
    const char* failureText;  // UTF-8; shown when the start fails
};

extern const std::array<InstallCommand, 3> kInstallCommands;

// '"', the program folder (with its trailing '\'), the tool path, '"', a
// blank and the arguments.
std::string CommandLine(const std::string& programFolder, const InstallCommand& command);

}  // namespace setup
