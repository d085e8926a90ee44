/*
 * Pins where the administrator password comes from: ISC_PASSWORD wins whenever it is set, even to
 * an empty text, else the default applies.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "setup/AdminPassword.h"

namespace {

TEST(AdminPassword, FromTheEnvironmentElseTheFactoryDefault) {
    setenv("ISC_PASSWORD", "from-env", 1);
    EXPECT_EQ(setup::AdminPassword(), "from-env");
    setenv("ISC_PASSWORD", "", 1);
    EXPECT_EQ(setup::AdminPassword(), "");
    unsetenv("ISC_PASSWORD");
    EXPECT_EQ(setup::AdminPassword(), "masterkey");
}

}  // namespace
