// The `window` vocabulary of patchers: words gathered and applied by
// "exec", rectangles, size limits, saving the state, bad arguments.

#include "windows/window_fixture.h"

#include "kiv/binbuf.h"
#include "support/post_capture.h"

namespace {

// Sends `window` with the words of a text ("flags nogrow").
void window(stub_owner* o, const char* text)
{
    // The loop below does not check the count, so a text may hold at most 32 words; the longest
    // one sent here has 22.
    t_atom av[32];
    long ac = 0;
    juce::StringArray words;
    words.addTokens(text, " ", "");
    for (const auto& w : words) {
        // A word of digits and minus signs becomes a long atom and the rest become symbols: "size
        // 10" sends the symbol size, then the number 10.
        if (w.containsOnly("-0123456789"))
            atom_setlong(av + ac, w.getLargeIntValue());
        else
            atom_setsym(av + ac, gensym(w.toRawUTF8()));
        ++ac;
    }
    // Count and atoms travel as untyped pointer-sized arguments, hence the widening cast of the
    // count.
    object_method(o->wind, gensym("window"), nullptr, (void*)(t_atom_long)ac, av);
}

long attr(stub_owner* o, const char* name) { return (long)object_attr_getlong(o->wind, gensym(name)); }

std::string binbuf_string(void* b)
{
    // The handle starts empty and binbuf_totext fills it. The string's length comes from size, not
    // from a terminator, and a size still at -1 or at 0 gives an empty string.
    t_handle h = sysmem_newhandle(0);
    long size = -1;
    binbuf_totext(b, h, &size);
    std::string s(size > 0 ? *h : "", (size_t)(size > 0 ? size : 0));
    sysmem_freehandle(h);
    return s;
}

}  // namespace

TEST(WindowCommands, NogrowMakesTheWindowFixedAndTheOwnerScrollless)
{
    stub_owner* o = stub_owner_new(0, 0, 300, 200);
    EXPECT_EQ(attr(o, "hasgrow"), 1);
    window(o, "flags nogrow");
    EXPECT_EQ(attr(o, "hasgrow"), 1);  // nothing changes before exec
    window(o, "exec");
    EXPECT_EQ(attr(o, "hasgrow"), 0);
    EXPECT_FALSE(o->wind->window->isResizable());
    // The stub starts with both scroll fields at 1, so a zero here was written by exec.
    EXPECT_EQ(o->hashorizscroll, 0);
    EXPECT_EQ(o->hasvertscroll, 0);
    stub_owner_free(o);
}

TEST(WindowCommands, SeveralStyleWordsRebuildTheNativeWindowOnce)
{
    stub_owner* o = stub_owner_new(0, 0, 300, 200);
    // Only the difference counts, so rebuilds made while the owner was set up do not matter.
    int before = o->wind->window->recreations;
    window(o, "flags float notitle hud");
    window(o, "exec");
    EXPECT_EQ(o->wind->window->recreations, before + 1);
    EXPECT_EQ(attr(o, "floating"), 1);
    EXPECT_EQ(attr(o, "hastitlebar"), 0);
    EXPECT_EQ(attr(o, "ishud"), 1);
    // The peer is fetched after exec, because the rebuild replaces the native window.
    int flags = o->wind->window->getPeer()->getStyleFlags();
    EXPECT_TRUE(flags & kivwindow_floating);
    EXPECT_TRUE(flags & kivwindow_hud);
    stub_owner_free(o);
}

TEST(WindowCommands, TheTwentyFirstWordIsDropped)
{
    stub_owner* o = stub_owner_new(0, 0, 300, 200);
    std::string words = "flags";
    // These twenty fill the list, as "flags" itself is not stored; noclose is then the 21st word.
    for (int i = 0; i < 20; ++i)
        words += " title";
    words += " noclose";
    window(o, words.c_str());
    EXPECT_EQ(o->wind->wordcount, 20);
    window(o, "zoom");
    EXPECT_EQ(o->wind->wordcount, 20);
    window(o, "exec");
    EXPECT_EQ(o->wind->wordcount, 0);
    // Still closable: noclose was dropped, not kept for exec.
    EXPECT_EQ(attr(o, "hasclose"), 1);
    stub_owner_free(o);
}

TEST(WindowCommands, ZoomQueuesMaximiseOrRestore)
{
    stub_owner* o = stub_owner_new(0, 0, 300, 200);
    window(o, "zoom");
    window(o, "zoom 1");
    ASSERT_EQ(o->wind->wordcount, 2);
    // gensym gives one symbol per name, so comparing pointers is enough.
    EXPECT_EQ(o->wind->words[0], gensym("restore"));
    EXPECT_EQ(o->wind->words[1], gensym("maximize"));
    stub_owner_free(o);
}

TEST(WindowCommands, SizeSetsTheOwnersRectOnExec)
{
    stub_owner* o = stub_owner_new(0, 0, 300, 200);
    window(o, "size 10 20 110");  // three numbers do nothing
    window(o, "exec");
    EXPECT_EQ(o->rect[2], 300.);
    window(o, "size 10 20 110 220");
    EXPECT_EQ(o->rect[0], 0.);
    window(o, "exec");
    // The message gives left, top, right, bottom and the rect holds x, y, width, height: 110 - 10
    // = 100 and 220 - 20 = 200.
    EXPECT_EQ(std::vector<double>(o->rect, o->rect + 4), (std::vector<double>{10, 20, 100, 200}));
    stub_owner_free(o);
}

TEST(WindowCommands, ConstrainClampsTheLimits)
{
    struct Case {
        const char* text;
        int minw, minh, maxw, maxh;
    };
    // A minimum below 50 rises to 50, a maximum above 32768 falls to it, and a maximum below its
    // minimum rises to meet it (100 becomes 300). No numbers give the widest range.
    const Case cases[] = {
        {"constrain 300 300 100 100", 300, 300, 300, 300},
        {"constrain 10 10 20000 40000", 50, 50, 20000, 32768},
        {"constrain", 50, 50, 32768, 32768},
    };
    stub_owner* o = stub_owner_new(0, 0, 300, 200);
    // The limits apply without exec. The cases share one owner, so the last also shows that a bare
    // constrain replaces earlier limits.
    for (const auto& c : cases) {
        window(o, c.text);
        auto& k = o->wind->window->constrainer();
        EXPECT_EQ(k.getMinimumWidth(), c.minw) << c.text;
        EXPECT_EQ(k.getMinimumHeight(), c.minh) << c.text;
        EXPECT_EQ(k.getMaximumWidth(), c.maxw) << c.text;
        EXPECT_EQ(k.getMaximumHeight(), c.maxh) << c.text;
    }
    stub_owner_free(o);
}

TEST(WindowCommands, ANewWindowSavesFiveLines)
{
    stub_owner* o = stub_owner_new(0, 0, 300, 200);
    // Written straight into the owner, so the saved size must come from its rect. The fraction is
    // cut: 10.7 saves as 10, and the right edge 10.7 + 300 as 310.
    o->rect[0] = 10.7;
    o->rect[1] = 20;
    void* b = binbuf_new();
    object_method(o->wind, gensym("savewindow"), b, gensym("#P"));
    EXPECT_EQ(binbuf_string(b),
              "#P window flags grow close zoom nofloat menu minimize;\r"
              "#P window constrain 50 50 32768 32768;\r"
              "#P window size 10 20 310 220;\r"
              "#P window title;\r"
              "#P window exec;\r");
    object_free(b);
    stub_owner_free(o);
}

TEST(WindowCommands, AFirstAtomThatIsNoWordIsRefused)
{
    stub_owner* o = stub_owner_new(0, 0, 300, 200);
    PostCapture posts;
    window(o, "12 nogrow");
    window(o, "nosuchcommand 1");
    // One post for two messages: the leading number is reported, the unknown word passes silently.
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{"patcher: window: bad arguments"}));
    EXPECT_EQ(o->wind->wordcount, 0);
    stub_owner_free(o);
}

TEST(WindowCommands, QuestionsOutsideThispatcherSendNothing)
{
    stub_owner* o = stub_owner_new(0, 0, 300, 200);
    // The symbol's thing points to a cell that holds the outlet, so both a missing cell and an
    // empty one mean no receiver.
    auto* cell = (void**)gensym("g_thispatcher_out")->thing;
    ASSERT_TRUE(!cell || !*cell);
    // Nothing to reach: nothing is sent and nothing breaks.
    window(o, "getsize");
    window(o, "getflags");
    window(o, "gettitle");
    stub_owner_free(o);
}
