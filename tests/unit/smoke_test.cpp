#include <gtest/gtest.h>

#include "test_support.h"
#include "vorl_launcher.h"

TEST(Smoke, MessageRule) {
    EXPECT_EQ(FormatMessageText("a %s b", "x"), "a x b");
}
