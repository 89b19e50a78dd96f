// keylistener_test.cpp: key presses and releases reported by a patcher view
// reach the published hook and every `key` or `keyup` object.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kiv/application.h"
#include "kiv/kernel.h"
#include "support/patch_fixture.h"

namespace {

// Feeds key presses and releases to kiv_unicodekeydown and kiv_unicodekeyup and checks both
// receivers: the hook bound to a symbol, which appends its four numbers to g_heard, and the probed
// objects, whose output the Patch records. The fixture clears g_heard and binds the hooks before
// each test, and unbinds them after it.
std::vector<std::string> g_heard;

// The hook is stored as a t_object pointer and called as a function, so the compiler cannot check
// that these four longs match what the caller passes.
void listen(long character, long nativekey, long modifiers, long keycode)
{
    g_heard.push_back(std::to_string(character) + " " + std::to_string(nativekey) + " "
                      + std::to_string(modifiers) + " " + std::to_string(keycode));
}

// Two key objects, each outlet probed as k<i> and l<i>; the hooks published.
class KeyListener : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_heard.clear();
        p_.make_probed("key", "k");
        p_.make_probed("key", "l");
        p_.make_probed("keyup", "u");
        gensym("##keylistener##")->thing = reinterpret_cast<t_object*>(&listen);
        gensym("##keyuplistener##")->thing = reinterpret_cast<t_object*>(&listen);
    }
    void TearDown() override
    {
        // Symbols outlive the test, so a hook left bound would go on hearing later tests' keys.
        gensym("##keylistener##")->thing = nullptr;
        gensym("##keyuplistener##")->thing = nullptr;
    }
    Patch p_;
};

struct KeyCase {
    const char* what;
    long character, nativekey, modifiers, keycode;
    std::vector<std::string> out;   // what the first key object's outlets get
};

TEST_F(KeyListener, EachKeyObjectGetsTheKeyRightToLeft)
{
    // Modifiers leave the objects as other bits than went in: 1 | 2 comes out as 768, and all five
    // as 7936. A character of 0 or a native key of -1 sends nothing, so those rows have no k0 or
    // no k1 line.
    const KeyCase cases[] = {
        {"command and shift", 97, 38, 1 | 2, 65, {"k3: int 65", "k2: int 768", "k1: int 38", "k0: int 97"}},
        {"every modifier", 97, 38, 1 | 2 | 4 | 8 | 256, 65,
         {"k3: int 65", "k2: int 7936", "k1: int 38", "k0: int 97"}},
        {"an arrow key has no character", 0, 111, 0, 30, {"k3: int 30", "k2: int 0", "k1: int 111"}},
        {"no native key", 97, -1, 0, 65, {"k3: int 65", "k2: int 0", "k0: int 97"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kiv_unicodekeydown(c.character, c.nativekey, c.modifiers, c.keycode), 1) << c.what;
        std::vector<std::string> first, second, other;
        // Splitting by first letter keeps each object's own order, which c.out checks; a keyup
        // line would land in other.
        for (const auto& line : p_.take())
            (line[0] == 'k' ? first : line[0] == 'l' ? second : other).push_back(line);
        EXPECT_EQ(first, c.out) << c.what;
        EXPECT_EQ(second.size(), c.out.size()) << c.what;
        EXPECT_TRUE(other.empty()) << c.what;
    }
}

TEST_F(KeyListener, Bit512ReachesTheHookButNoObject)
{
    EXPECT_EQ(kiv_unicodekeydown(97, 38, 512 | 1, 65), 1);
    EXPECT_EQ(kiv_unicodekeyup(97, 38, 512, 65), 1);
    EXPECT_TRUE(p_.take().empty());
    // The hook gets the modifiers unchanged: 512 | 1 arrives as 513.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"97 38 513 65", "97 38 512 65"}));
}

TEST_F(KeyListener, ReleasesGoToKeyupOnly)
{
    EXPECT_EQ(kiv_unicodekeyup(98, 11, 0, 66), 1);
    EXPECT_EQ(p_.take(),
              (std::vector<std::string>{"u3: int 66", "u2: int 0", "u1: int 11", "u0: int 98"}));
    EXPECT_EQ(g_heard, std::vector<std::string>{"98 11 0 66"});
}

// The shared outlets outlive their objects, so "none yet" is a fresh process.
TEST(KeyListenerNone, WithoutKeyObjectsTheHookStillHearsAndTheResultIs0)
{
    // The body runs in a child process, so its checks come back as the exit code. Only the press
    // hook is bound, hence one entry for two calls.
    EXPECT_EXIT(
        {
            gensym("##keylistener##")->thing = reinterpret_cast<t_object*>(&listen);
            long down = kiv_unicodekeydown(97, 38, 0, 65);
            long up = kiv_unicodekeyup(97, 38, 0, 65);
            std::exit(down == 0 && up == 0 && g_heard.size() == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
