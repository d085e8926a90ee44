/*
 * Checks the table of external commands used by setup and the command line built from a folder and
 * one table entry.
 */
#include <gtest/gtest.h>

#include <string>

#include "setup/InstallCommands.h"

namespace {

using setup::CommandLine;
using setup::kInstallCommands;

// Order matters: entry 1 installs the service that entry 2 starts.
TEST(InstallCommands, TableInStartOrder) {
    EXPECT_STREQ(kInstallCommands[0].tool, "Firebird-2\\bin\\instreg");
    EXPECT_STREQ(kInstallCommands[0].arguments, "install -z");
    // Spelled out as UTF-8 bytes, this pins the encoding of the stored text.
    EXPECT_STREQ(kInstallCommands[0].failureText,
                 "\xD0\x9D\xD0\xB5\xD0\xBC\xD0\xBE\xD0\xB3\xD1\x83 "  // Немогу
                 "\xD0\xB2\xD1\x8B\xD0\xBF\xD0\xBE\xD0\xBB\xD0\xBD\xD0\xB8\xD1\x82\xD1\x8C "  // выполнить
                 "instreg install !");
    EXPECT_STREQ(kInstallCommands[1].tool, "Firebird-2\\bin\\instsvc");
    EXPECT_STREQ(kInstallCommands[1].arguments, "install -auto -classic -guardian -z");
    EXPECT_STREQ(kInstallCommands[1].failureText, "Немогу выполнить instsvc install !");
    EXPECT_STREQ(kInstallCommands[2].tool, "Firebird-2\\bin\\instsvc");
    EXPECT_STREQ(kInstallCommands[2].arguments, "start");
    EXPECT_STREQ(kInstallCommands[2].failureText, "Немогу выполнить instsvc start !");
}

TEST(InstallCommands, QuotedToolPathThenArguments) {
    // Nothing is inserted between folder and tool, so the folder must bring its own trailing
    // backslash.
    EXPECT_EQ(CommandLine("C:\\Tool\\", kInstallCommands[0]),
              "\"C:\\Tool\\Firebird-2\\bin\\instreg\" install -z");
    // The quotes close before the arguments, so the spaces in the path don't split it.
    EXPECT_EQ(CommandLine("C:\\Program Files\\My Tool\\", kInstallCommands[1]),
              "\"C:\\Program Files\\My Tool\\Firebird-2\\bin\\instsvc\" install -auto -classic -guardian -z");
    // These folder bytes are not valid UTF-8 and must pass through unchanged.
    EXPECT_EQ(CommandLine("D:\\\xCF\xE0\xEF\xEA\xE0\\", kInstallCommands[2]),
              "\"D:\\\xCF\xE0\xEF\xEA\xE0\\Firebird-2\\bin\\instsvc\" start");
}

}  // namespace
