// foundation_alone_test.cpp: the foundation's objects linked with nothing
// above them and no toolkit. What they run here needs no higher room: the
// digests are computed, and a query that asks the rooms above answers the
// default its registration point states while nothing is registered.

#include <gtest/gtest.h>

#include <cstring>

#include "object/digests_internal.h"
#include "platform/input_state.h"
#include "platform/platform_hooks.h"

namespace {

TEST(FoundationAlone, Md5GivesThePublishedDigests)
{
    const struct {
        const char* text;
        const char* digest;
    } published[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : published) {
        char hex[33];
        md5_hex(c.text, std::strlen(c.text), hex);
        EXPECT_STREQ(hex, c.digest) << '"' << c.text << '"';
    }
}

// Without the toolkit registered there is no window of ours to be in front,
// so Command-period is never down, display or not.
TEST(FoundationAlone, CommandPeriodIsUpWithNoToolkitRegistered)
{
    ASSERT_EQ(platform_hooks::table(), nullptr);
    EXPECT_EQ(platform_hooks::toolkit_behind(), 1);
    EXPECT_EQ(cocoa_utils_cmdperioddown(), 0);
}

}  // namespace
