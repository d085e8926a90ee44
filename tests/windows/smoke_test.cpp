#include <gtest/gtest.h>

#include <windows.h>

#include "vcl/SysUtils.h"

// Proves the test really runs as a Windows program with the Russian code pages.
TEST(WineSystem, RussianCodePages) {
    EXPECT_EQ(GetACP(), 1251u);
    EXPECT_EQ(GetOEMCP(), 866u);
}

TEST(SysErrorMessage, TrimsTrailingFullStopAndBreaks) {
    std::string text = vcl::SysErrorMessage(ERROR_FILE_NOT_FOUND);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), '.');
    EXPECT_GT(static_cast<unsigned char>(text.back()), ' ');
}
