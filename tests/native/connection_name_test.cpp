/*
 * Checks how a server text and a file text are joined into one database name, first by a table of
 * whole names, then half by half.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/ConnectionName.h"

namespace {

struct Case {
    std::string server;
    std::string base;
    std::string name;
};

// A server text with no ':' in it gains ":/", and a file text with no '.' in it gains ".gdb";
// otherwise each stays as typed. So "a:b" and "x." join to "a:bx.", while two empty texts give
// ":/.gdb".
TEST(DatabaseName, ServerPartAndFilePart) {
    const std::vector<Case> cases = {
        {"localhost", "BASE.GDB", "localhost:/BASE.GDB"},
        {"", "BASE.GDB", ":/BASE.GDB"},
        {"localhost", "", "localhost:/.gdb"},
        {"", "", ":/.gdb"},
        {"localhost", "BASE", "localhost:/BASE.gdb"},
        {"srv:", "x", "srv:x.gdb"},             // a ':' at the end
        {"a:b", "x.", "a:bx."},                 // a ':' inside; a '.' at the end
        {":", "", ":.gdb"},
        {"host", "D:\\BASA\\BASE", "host:/D:\\BASA\\BASE.gdb"},
        {"host", "my.dir\\BASE", "host:/my.dir\\BASE"},  // the point of a folder counts
        {"host", "main.fdb", "host:/main.fdb"},
        {"host", "BASE.", "host:/BASE."},
        {" host ", " b ", " host :/ b .gdb"},   // nothing trimmed
    };
    for (const auto& c : cases)
        EXPECT_EQ(setup::DatabaseName(c.server, c.base), c.name) << c.server << " | " << c.base;
}

TEST(DatabaseName, PartsAlone) {
    EXPECT_EQ(setup::ServerPart("localhost"), "localhost:/");
    EXPECT_EQ(setup::ServerPart("x:/"), "x:/");
    EXPECT_EQ(setup::FilePart("BASE"), "BASE.gdb");
    EXPECT_EQ(setup::FilePart(".gdb"), ".gdb");
}

}  // namespace
