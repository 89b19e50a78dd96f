// umenu_test.cpp: the pop-up menu's items and messages: item texts, output
// by prefix mode, selecting, stepping, editing, the items attribute, toggle
// mode and the value interface, old colours, old boxes and old patcher text,
// and bad input.

#include <algorithm>
#include <cstring>

#include "kiv/binbuf.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchercontroller.h"
#include "object/attr_attrs_internal.h"
#include "uiplugins/umenu_fixture.h"

namespace {

t_atom S(const char* s)
{
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

t_atom L(t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    return a;
}

t_atom F(double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    return a;
}

// Takes the atoms by value so that data() gives typedmess a writable array. The count is narrowed
// to short, so a caller must stay at or below 32767 atoms; the largest list sent here has 3000.
void send_atoms(t_object* x, const char* selector, std::vector<t_atom> atoms)
{
    typedmess(x, gensym(selector), (short)atoms.size(), atoms.data());
}

// Evaluates old patcher text into the patcher, as a paste does.
void paste_text(t_object* p, const std::string& text)
{
    void* b = binbuf_new();
    // The handle holds the bare characters with no closing zero, so the length must go along to
    // binbuf_text. The binbuf keeps its own parsed form, which is why the handle can be freed
    // before the paste.
    t_handle h = sysmem_newhandle((long)text.size());
    std::copy(text.begin(), text.end(), *h);
    binbuf_text(b, h, (long)text.size());
    sysmem_freehandle(h);
    jpatcher_pastefrombinbuf(p, b, 1);
    freeobject(static_cast<t_object*>(b));
}

// The box made last, wherever the paste put it in the patcher's list.
t_object* newest_box() { return gensym("g_kiv_newest_box")->thing; }

// Walks from lead byte to lead byte and checks that each is followed by the right number of
// continuation bytes. It tests the byte pattern alone, which is enough to notice a character cut
// in half. An empty string passes.
bool valid_utf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        auto c = (unsigned char)s[i];
        // The top bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes. A stray
        // continuation byte such as 0xA9 matches no pattern and gives 0.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Zero must be refused here, or the loop would not advance. The second test catches a
        // sequence that runs past the end, before its bytes are read.
        if (!n || i + n > s.size())
            return false;
        for (size_t k = 1; k < n; k++)
            if (((unsigned char)s[i + k] & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

}  // namespace

TEST_F(UmenuTest, ItemTextsFollowTheirAtoms)
{
    // A lone dash or <separator> is a separator with empty text, while an escaped dash is a plain
    // item and two dashes are ordinary text. Round brackets disable an item when they enclose the
    // whole joined text, so the atoms "(" and ")" become "( )" and count as well.
    struct Case {
        std::vector<t_atom> atoms;
        const char* text;
        bool enabled;
    } cases[] = {
        {{S("a")}, "a", true},
        {{F(2.0)}, "2.", true},
        {{F(1.5)}, "1.5", true},
        {{F(0.1)}, "0.1", true},
        {{S("foo"), L(1), F(2.5)}, "foo 1 2.5", true},
        {{S("-")}, "", false},
        {{S("<separator>")}, "", false},
        {{S("\\-")}, "-", true},
        {{S("-"), S("-")}, "- -", true},
        {{S("(off)")}, "(off)", false},
        {{S("<(on)>")}, "<(on)>", true},
        {{S("("), S(")")}, "( )", false},
    };
    t_object* m = menu();
    ASSERT_NE(m, nullptr);
    for (const Case& c : cases) {
        send(m, "clear");
        send_atoms(m, "append", c.atoms);
        // Nothing selects an item beforehand: the check relies on the first item appended to an
        // empty menu becoming the current one.
        EXPECT_EQ(attr(m, "activename"), c.text) << c.text;
        // Only an enabled item goes out when chosen.
        PostCapture capture;
        send(m, "int 0");
        EXPECT_EQ(!outputs(capture).empty(), c.enabled) << c.text;
    }
}

TEST_F(UmenuTest, OutputFollowsThePrefixMode)
{
    // Mode 0 glues the prefix to the first atom, mode 1 sends it as an atom of its own and mode 2
    // leaves it out. A leading float turns into text with six decimals, so 1.5 goes out as
    // foo_1.500000 although the item's own text reads 1.5.
    struct Case {
        const char* prefix;
        long mode;
        std::vector<t_atom> item;
        Lines out;
    } cases[] = {
        {"foo_", 0, {S("bar"), L(1), L(2)}, {"msg: foo_bar 1 2", "idx: 0"}},
        {"foo_", 1, {S("bar"), L(1), L(2)}, {"msg: foo_ bar 1 2", "idx: 0"}},
        {"foo_", 2, {S("bar"), L(1), L(2)}, {"msg: bar 1 2", "idx: 0"}},
        {"foo_", 0, {L(7), S("x")}, {"msg: foo_7 x", "idx: 0"}},
        {"foo_", 0, {F(1.5)}, {"msg: foo_1.500000", "idx: 0"}},
        {"", 0, {S("\\-")}, {"msg: -", "idx: 0"}},
        {"", 0, {L(5)}, {"msg: 5", "idx: 0"}},
        {"", 0, {F(2.5)}, {"msg: 2.500000", "idx: 0"}},
        {"", 0, {L(1), S("b")}, {"msg: 1 b", "idx: 0"}},
        {"", 0, {S("bar"), L(1), L(2)}, {"msg: bar 1 2", "idx: 0"}},
        // Without atoms only the index goes out, whatever the prefix.
        {"", 0, {}, {"idx: 0"}},
        {"foo_", 0, {}, {"idx: 0"}},
    };
    t_object* m = menu();
    ASSERT_NE(m, nullptr);
    for (const Case& c : cases) {
        send(m, "clear");
        send_atoms(m, "append", c.item);
        object_attr_setsym(m, gensym("prefix"), gensym(c.prefix));
        object_attr_setlong(m, gensym("prefix_mode"), c.mode);
        PostCapture capture;
        send(m, "bang");
        EXPECT_EQ(outputs(capture), c.out) << c.prefix << " " << c.mode;
    }
}

TEST_F(UmenuTest, NextAndPrevSkipDisabledItemsAndWrap)
{
    // The items are a at 0, a separator at 1, b at 2 and the disabled (c) at 3. From 0, next
    // passes over 1 to 2, the second next passes over 3 and wraps to 0, and prev wraps back past 3
    // to 2.
    t_object* m = menu("@items a , - , b , (c)");
    ASSERT_NE(m, nullptr);
    PostCapture capture;
    send(m, "next");
    send(m, "next");
    send(m, "prev");
    EXPECT_EQ(outputs(capture),
              (Lines{"msg: b", "idx: 2", "msg: a", "idx: 0", "msg: b", "idx: 2"}));
    // An empty menu and one whose single item is disabled offer nothing to step to. The search has
    // to end by itself, and the output stays at the six lines of the three moves above.
    send(m, "clear");
    send(m, "next");
    send(m, "append (x)");
    send(m, "next");
    EXPECT_EQ(outputs(capture).size(), 6u);
}

TEST_F(UmenuTest, ADisabledItemBecomesCurrentWithoutOutputAndBangSendsIt)
{
    t_object* m = menu("@items a , (b)");
    ASSERT_NE(m, nullptr);
    PostCapture capture;
    send(m, "int 1");
    EXPECT_TRUE(outputs(capture).empty());
    EXPECT_EQ(attr(m, "activeindex"), "1");
    send(m, "bang");
    EXPECT_EQ(outputs(capture), (Lines{"msg: (b)", "idx: 1"}));
    // The float is truncated, so 0.9 selects item 0. Index 7 is out of range and adds no output.
    send(m, "float 0.9");
    send(m, "int 7");
    EXPECT_EQ(outputs(capture), (Lines{"msg: (b)", "idx: 1", "msg: a", "idx: 0"}));
}

TEST_F(UmenuTest, SelectingByTextComparesTheStoredText)
{
    t_object* m = menu("@items a , b c , (d)");
    ASSERT_NE(m, nullptr);
    PostCapture capture;
    send(m, "symbol b c");
    // The brackets belong to the stored text, so they must be given to find the item, and a
    // disabled item can be found this way.
    send(m, "setsymbol (d)");
    EXPECT_EQ(attr(m, "activeindex"), "2");
    // The set message accepts either a text or an index. A text that matches no item and an index
    // out of range both leave the current item as it was. Of all the messages in this test, symbol
    // alone produces output.
    send(m, "set a");
    EXPECT_EQ(attr(m, "activeindex"), "0");
    send(m, "set 1");
    EXPECT_EQ(attr(m, "activename"), "b c");
    send(m, "set nothing");
    send(m, "set 9");
    EXPECT_EQ(attr(m, "activeindex"), "1");
    EXPECT_EQ(outputs(capture), (Lines{"msg: b c", "idx: 1"}));
}

TEST_F(UmenuTest, DeleteLowersTheCurrentIndexForEachItemAtOrBelowIt)
{
    // Indices refer to the list as it was before the message, and a repeated one counts once. With
    // c current at 2, "delete 0 0 2" removes a and c, two items at or below it, so the index
    // becomes 2 - 2 = 0. Invalid indices such as 9 and -1 are skipped. Deleting all three gives 2
    // - 3 = -1, the index of an empty menu.
    struct Case {
        const char* items;
        const char* current;
        const char* del;
        const char* left;
        const char* index;
    } cases[] = {
        {"a , b , c", "2", "delete 0 0 2", "b", "0"},
        {"a , b , c", "1", "delete 2 9 -1", "a, b", "1"},
        {"a , b , c", "0", "delete 1", "a, c", "0"},
        {"a , b , c", "2", "delete 2 1 0", "<empty>", "-1"},
    };
    for (const Case& c : cases) {
        t_object* m = menu((std::string("@items ") + c.items).c_str(), c.del);
        ASSERT_NE(m, nullptr);
        send(m, std::string("set ") + c.current);
        send(m, c.del);
        EXPECT_EQ(attr(m, "items"), c.left) << c.del;
        EXPECT_EQ(attr(m, "activeindex"), c.index) << c.del;
    }
}

TEST_F(UmenuTest, TheItemsAttributeJoinsItemsWithCommas)
{
    t_object* m = menu();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(attr(m, "items"), "<empty>");
    long ac = 0;
    t_atom* av = nullptr;
    // The empty stretch between two commas is an item, but the comma at the end starts none, so
    // this makes three items. Read back, the empty item shows as two adjoining commas.
    atom_setparse(&ac, &av, "a , , b 2 ,");
    object_attr_setvalueof(m, gensym("items"), ac, av);
    sysmem_freeptr(av);
    PostCapture capture;
    send(m, "count");
    EXPECT_EQ(outputs(capture), (Lines{"dump: count 3"}));
    EXPECT_EQ(attr(m, "items"), "a,, b 2");
    // The text that an empty menu reports is also accepted as a value and clears the list, so
    // reading the attribute and writing it back does not create an item called <empty>.
    object_attr_setsym(m, gensym("items"), gensym("<empty>"));
    send(m, "count");
    EXPECT_EQ(outputs(capture), (Lines{"dump: count 3", "dump: count 0"}));
}

TEST_F(UmenuTest, InsertAndSetitemPlaceAndReplaceItems)
{
    t_object* m = menu("@items a , b");
    ASSERT_NE(m, nullptr);
    PostCapture capture;
    // Positions out of range are clamped to the ends. The list goes from a, b to a, x, b, then a,
    // x, b, z, then y, a, x, b, z. Item 2 is therefore x when it is checked and replaced.
    send(m, "insert 1 x");
    send(m, "insert 99 z");
    send(m, "insert -3 y");
    send(m, "checkitem 2");
    send(m, "setitem 2 (q)");
    EXPECT_EQ(attr(m, "items"), "y, a, (q), b, z");
    send(m, "insert 0");
    // Comparing everything captured so far also shows that the edits before this one posted
    // nothing.
    EXPECT_EQ(capture.texts(), Lines{"missing argument for message insert"});
    // The replaced item keeps its check mark; showchecked finds it.
    send(m, "showchecked");
    EXPECT_EQ(attr(m, "activeindex"), "2");
    send(m, "clearchecks");
    // Moves away from item 2 first, so that a showchecked that still found the old mark would show
    // in the index.
    send(m, "set 0");
    send(m, "showchecked");
    EXPECT_EQ(attr(m, "activeindex"), "0");
    // Disabled by its text, enabled again by hand.
    send(m, "enableitem 2 1");
    send(m, "int 2");
    EXPECT_EQ(outputs(capture), (Lines{"msg: (q)", "idx: 2"}));
}

TEST_F(UmenuTest, ToggleModeRestoresItsStateAndOutputsTwice)
{
    t_object* m = menu("@menumode 3 @items a , b , c , d");
    ASSERT_NE(m, nullptr);
    PostCapture capture;
    // In Toggle mode the value is a pair, the item index followed by the toggle state. Setting it
    // sends the item, reports the toggle and sends the item again, hence five lines. The count
    // travels in a pointer argument, as the method call requires.
    t_atom v[2] = {L(3), L(1)};
    object_method(m, gensym("setvalueof"), (void*)2, v);
    EXPECT_EQ(outputs(capture), (Lines{"msg: d", "idx: 3", "dump: toggle 1", "msg: d", "idx: 3"}));
    long ac = 0;
    t_atom* av = nullptr;
    // The method allocates the atoms because both variables start out as zero and null, and the
    // caller has to free them.
    object_method(m, gensym("getvalueof"), &ac, &av);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getlong(av), 3);
    EXPECT_EQ(atom_getlong(av + 1), 1);
    sysmem_freeptr(av);
    capture.clear();
    // The state is 1 at this point. Toggle flips it to 0, reports it and sends the item; settoggle
    // changes it back silently, so the last line comes from gettoggle.
    send(m, "toggle");
    send(m, "settoggle 1");
    send(m, "gettoggle");
    EXPECT_EQ(outputs(capture), (Lines{"dump: toggle 0", "msg: d", "idx: 3", "dump: toggle 1"}));
    // Out of Toggle mode the toggle messages do nothing.
    object_attr_setlong(m, gensym("menumode"), 0);
    send(m, "toggle");
    send(m, "gettoggle");
    EXPECT_EQ(outputs(capture).size(), 4u);
}

TEST_F(UmenuTest, PattrModeGivesAndTakesTheItemText)
{
    t_object* m = menu("@pattrmode 1 @items a , b c");
    ASSERT_NE(m, nullptr);
    send(m, "set 1");
    long ac = 0;
    t_atom* av = nullptr;
    object_method(m, gensym("getvalueof"), &ac, &av);
    ASSERT_EQ(ac, 1);
    // The whole text arrives as one symbol, blank included, rather than as one atom per word. That
    // keeps the value a single atom, which setvalueof can match against the stored text.
    EXPECT_EQ(atom_getsym(av), gensym("b c"));
    sysmem_freeptr(av);
    PostCapture capture;
    t_atom v = S("a");
    object_method(m, gensym("setvalueof"), (void*)1, &v);
    EXPECT_EQ(outputs(capture), (Lines{"msg: a", "idx: 0"}));
    // No value, no change.
    object_method(m, gensym("setvalueof"), (void*)0, nullptr);
    object_method(m, gensym("getvalueof"), nullptr, nullptr);
    EXPECT_EQ(outputs(capture).size(), 2u);
}

TEST_F(UmenuTest, SetrgbSetsTheColoursItsCountNames)
{
    const char* colours[] = {"textcolor", "textcolor2", "bgcolor",  "hltcolor",
                             "bgcolor2",  "framecolor", "togcolor", "discolor"};
    // Fewer than six numbers change nothing. Six set four colours, nine add bgcolor2 and eighteen
    // set all eight, while twenty-one set just textcolor and bgcolor. A count between the known
    // ones, such as 7, acts like the next lower one. The names must keep the order of the colours
    // array, since changes are collected in that order.
    struct Case {
        long count;
        std::vector<std::string> changed;
    } cases[] = {
        {5, {}},
        {6, {"textcolor", "textcolor2", "bgcolor", "hltcolor"}},
        {9, {"textcolor", "textcolor2", "bgcolor", "hltcolor", "bgcolor2"}},
        {18, {"textcolor", "textcolor2", "bgcolor", "hltcolor", "bgcolor2", "framecolor",
              "togcolor", "discolor"}},
        {21, {"textcolor", "bgcolor"}},
        {7, {"textcolor", "textcolor2", "bgcolor", "hltcolor"}},
    };
    for (const Case& c : cases) {
        // Each count needs a fresh menu: a colour already set by an earlier case would get the
        // same value again and not show up as changed.
        t_object* m = menu("", std::to_string(c.count).c_str());
        ASSERT_NE(m, nullptr);
        std::vector<std::string> before;
        for (const char* name : colours)
            before.push_back(attr(m, name));
        std::vector<t_atom> values;
        // Each triple is 51, 0, 0, a dark red. The defaults are greys, so a colour that is set
        // differs from its old value.
        for (long i = 0; i < c.count; i++)
            values.push_back(L(i % 3 == 0 ? 51 : 0));
        send_atoms(m, "setrgb", values);
        std::vector<std::string> changed;
        for (size_t i = 0; i < std::size(colours); i++)
            if (attr(m, colours[i]) != before[i])
                changed.push_back(colours[i]);
        EXPECT_EQ(changed, c.changed) << c.count;
    }
}

// A new menu has the colours its attributes name as defaults, and keeps the
// ones its box dictionary sets: neither the old names (0 to 255) nor the
// colour roles put values of their own in their place.
TEST_F(UmenuTest, ColoursTakeTheirDefaultsAndTheDictionarysValues)
{
    struct Case {
        const char* name;
        const char* byDefault;
    } cases[] = {
        {"textcolor", "0.15 0.15 0.15 1."}, {"textcolor2", "0.15 0.15 0.15 1."},
        {"bgcolor", "1. 1. 1. 1."},         {"bgcolor2", "1. 1. 1. 1."},
        {"arrowcolor", "0.22 0.22 0.22 1."}, {"arrowbgcolor", "0.86 0.86 0.86 1."},
        {"framecolor", "0.5 0.5 0.5 1."},   {"togcolor", "0.55 0.55 0.55 1."},
        {"hltcolor", "0.92 0.92 0.92 1."},  {"discolor", "0.43 0.43 0.43 1."},
    };
    t_object* plain = menu("", "plain");
    // Both menus exist before either is read, so values given to one would be noticed if they
    // leaked into the other's defaults.
    std::string set;
    for (const Case& c : cases)
        set += std::string(" @") + c.name + " 0.25 0.5 0.75 1.";
    t_object* given = menu(set.c_str(), "given");
    ASSERT_TRUE(plain && given);
    for (const Case& c : cases) {
        EXPECT_EQ(attr(plain, c.name), c.byDefault) << c.name;
        EXPECT_EQ(attr(given, c.name), "0.25 0.5 0.75 1.") << c.name;
    }
}

TEST_F(UmenuTest, TheOldColourMessageTakesThePalette)
{
    t_object* m = menu();
    ASSERT_NE(m, nullptr);
    send(m, "color 0");
    EXPECT_EQ(attr(m, "textcolor"), "0. 0. 0. 1.");
    // An index beyond the palette gives the same colour as index 16. The components are compared
    // with a tolerance, since they are floating-point numbers.
    send(m, "color 40");
    t_jrgba last{0, 0, 0, 0};
    set_jrgba_from_boxcolor_index(16, &last);
    t_jrgba got{0, 0, 0, 0};
    object_attr_getjrgba(m, gensym("textcolor"), &got);
    EXPECT_NEAR(got.red, last.red, 1e-6);
    EXPECT_NEAR(got.green, last.green, 1e-6);
    EXPECT_NEAR(got.blue, last.blue, 1e-6);
}

TEST_F(UmenuTest, TheBoxColourSetsTheTextColourAndIsNotSaved)
{
    t_object* m = menu();
    ASSERT_NE(m, nullptr);
    t_jrgba red{1, 0, 0, 1};
    // Writing the general box colour passes through to textcolor. The flags below are read from
    // this object's own attribute.
    object_attr_setjrgba(m, gensym("color"), &red);
    EXPECT_EQ(attr(m, "textcolor"), "1. 0. 0. 1.");
    EXPECT_EQ(object_attr_attr_getlong(m, gensym("color"), gensym("save")), 0);
    EXPECT_EQ(object_attr_attr_getlong(m, gensym("color"), gensym("invisible")), 1);
}

TEST_F(UmenuTest, TheModeAttributeDisablesWhatTheModeDoesNotUse)
{
    // In these cases labelclick is usable in mode 2 alone, and modes 1 and 2 disable everything
    // about the arrow. In modes 0 and 3, arrowlink 1 disables the two arrow colours and arrow 0
    // disables arrowframe. The lists follow the order of the names in the loop below.
    struct Case {
        const char* set;
        std::vector<std::string> disabled;
    } cases[] = {
        {"@menumode 0 @arrowlink 1", {"labelclick", "arrowcolor", "arrowbgcolor"}},
        {"@menumode 3 @arrowlink 0", {"labelclick"}},
        {"@menumode 0 @arrowlink 0 @arrow 0", {"labelclick", "arrowframe"}},
        {"@menumode 2",
         {"arrow", "arrowframe", "arrowlink", "arrowcolor", "arrowbgcolor"}},
        {"@menumode 1",
         {"labelclick", "arrow", "arrowframe", "arrowlink", "arrowcolor", "arrowbgcolor"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        t_object* m = menu(c.set, std::to_string(n++).c_str());
        ASSERT_NE(m, nullptr);
        std::vector<std::string> disabled;
        for (const char* name :
             {"labelclick", "arrow", "arrowframe", "arrowlink", "arrowcolor", "arrowbgcolor"})
            if (object_attr_getdisabled(m, gensym(name)))
                disabled.push_back(name);
        EXPECT_EQ(disabled, c.disabled) << c.set;
    }
    // A mode past Toggle leaves the mode.
    t_object* m = menu("@menumode 2", "last");
    // The value is refused, not clamped: clamping would give 3 instead of the 2 set before.
    object_attr_setlong(m, gensym("menumode"), 4);
    EXPECT_EQ(attr(m, "menumode"), "2");
}

TEST_F(UmenuTest, LongItemTextsAreCutOnACodePoint)
{
    const std::string e = "\xC3\xA9";
    // Texts hold at most 1023 bytes, and e takes two. After 1022 letters it would end at 1024, so
    // it is dropped whole; after 1021 it just fits. In the third case 1020 letters, a blank and
    // one e make 1023, and the second e goes. In the fourth the blank is byte 1022 and stays,
    // although nothing after it fits.
    struct Case {
        std::vector<std::string> words;
        std::string text;
    } cases[] = {
        {{std::string(1022, 'a') + e}, std::string(1022, 'a')},
        {{std::string(1021, 'a') + e}, std::string(1021, 'a') + e},
        {{std::string(1020, 'a'), e + e}, std::string(1020, 'a') + " " + e},
        {{std::string(1021, 'a'), e + e}, std::string(1021, 'a') + " "},
        {{std::string(2000, 'a'), "b"}, std::string(1023, 'a')},
    };
    t_object* m = menu();
    ASSERT_NE(m, nullptr);
    for (const Case& c : cases) {
        std::vector<t_atom> atoms;
        for (const std::string& w : c.words)
            atoms.push_back(S(w.c_str()));
        send(m, "clear");
        send_atoms(m, "append", atoms);
        std::string text = attr(m, "activename");
        EXPECT_TRUE(valid_utf8(text));
        EXPECT_EQ(text, c.text) << c.text.size();
    }
}

TEST_F(UmenuTest, AConcatenatedSelectorIsCutOnACodePoint)
{
    const std::string e = "\xC3\xA9";
    t_object* m = menu();
    ASSERT_NE(m, nullptr);
    object_attr_setsym(m, gensym("prefix"), gensym(std::string(510, 'p').c_str()));
    // The prefix fills 510 bytes and the first two-byte character would end at 512. It is left out
    // whole instead of leaving one of its bytes behind, and the 3 still follows as a separate
    // atom.
    send_atoms(m, "append", {S((e + e).c_str()), L(3)});
    PostCapture capture;
    send(m, "bang");
    EXPECT_EQ(outputs(capture), (Lines{"msg: " + std::string(510, 'p') + " 3", "idx: 0"}));
}

TEST_F(UmenuTest, OldMenusReachPoundXAndAFreeLetsGoOnlyOfItsOwn)
{
    t_symbol* x = gensym("#X");
    paste_text(p.obj, "#P user umenu 10 20 100 65585 1 64 0 1;\n#X append foo;\n#X append bar;\n");
    t_object* first = newest_box();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(object_classname(first), gensym("umenu"));
    EXPECT_EQ(attr(first, "items"), "foo, bar");
    // Creating a menu from old text stores it in the symbol's thing, which is how the append lines
    // that follow find their receiver. The second paste redirects it, so baz does not reach the
    // first menu.
    EXPECT_EQ(x->thing, first);
    paste_text(p.obj, "#P user umenu 10 60 100 65585 1 64 0 0;\n#X append baz;\n");
    t_object* second = newest_box();
    ASSERT_NE(second, first);
    EXPECT_EQ(attr(second, "items"), "baz");
    // The older menu goes: "#X" still names the newer one.
    object_free(first);
    EXPECT_EQ(x->thing, second);
    object_free(second);
    // Freeing the menu that the symbol names must clear it, or the next paste would send a message
    // to a freed object.
    EXPECT_EQ(x->thing, nullptr);
    // Text for "#X" now reaches nothing.
    paste_text(p.obj, "#X append lost;\n");
}

TEST_F(UmenuTest, OldArgumentsBecomeDictionaryKeys)
{
    // The first three arguments give left, top and width, and the mode argument counts from 1, so
    // 4 becomes menumode 3. Words after the numbers are the items, separated by escaped commas.
    // Three arguments are too few: the box is still made, but with the default place and width.
    struct Case {
        const char* text;
        const char* rect;
        const char* menumode;
        const char* labelclick;
        const char* items;
        const char* fontsize;
    } cases[] = {
        {"#P user umenu 10 20 100 65585 1 64 0 1;", "10. 20. 100.", "0", "1", "<empty>", "12."},
        {"#P user umenu 10 20 100 65585 4 64;", "10. 20. 100.", "3", "0", "<empty>", "12."},
        {"#P user umenu 5 6 70 0 foo \\, bar baz;", "5. 6. 70.", "0", "0", "foo, bar baz",
         nullptr},
        {"#P user umenu 5 6 70;", "0. 0. 100.", "0", "0", "<empty>", nullptr},
    };
    for (const Case& c : cases) {
        paste_text(p.obj, c.text);
        t_object* m = newest_box();
        ASSERT_NE(m, nullptr) << c.text;
        ASSERT_EQ(object_classname(m), gensym("umenu")) << c.text;
        // Compares just the start of the text, leaving the height open.
        EXPECT_EQ(attr(m, "patching_rect").substr(0, strlen(c.rect)), c.rect) << c.text;
        EXPECT_EQ(attr(m, "menumode"), c.menumode) << c.text;
        EXPECT_EQ(attr(m, "labelclick"), c.labelclick) << c.text;
        EXPECT_EQ(attr(m, "items"), c.items) << c.text;
        // A null font size marks the cases where the size is not checked.
        if (c.fontsize) {
            EXPECT_EQ(attr(m, "fontsize"), c.fontsize) << c.text;
        }
        object_free(m);
    }
}

// The old menu class's arguments: arrow, autosize and alignment from the
// arguments, and menus marked as imported, whose lone dash is an item.
TEST_F(UmenuTest, TheOldMenuClassArgumentsMarkTheMenuImported)
{
    t_object* m = menu();
    ASSERT_NE(m, nullptr);
    // Fetches the class's argument converter and calls it directly, so the dictionary can be
    // examined before a box is made from it.
    auto fn = (t_kiv_err(*)(t_dictionary*, t_symbol*, long, t_atom*))zgetfn(m, gensym("stdargs"));
    ASSERT_NE(fn, nullptr);
    t_dictionary* d = dictionary_new();
    std::vector<t_atom> args = {L(1), L(2), L(90), L(9), L(1), L(0), L(1), L(7)};
    EXPECT_EQ(fn(d, gensym("ubumenu"), (long)args.size(), args.data()), 0);
    t_atom_long v = -1;
    EXPECT_EQ(dictionary_getlong(d, gensym("ubumenu_import"), &v), 0);
    EXPECT_EQ(v, 1);
    // The variable is reused, but each expected value differs from the one before it (1, 3, 0, 2),
    // so a lookup that left it alone would fail the next check.
    dictionary_getlong(d, gensym("menumode"), &v);
    EXPECT_EQ(v, 3);
    dictionary_getlong(d, gensym("arrow"), &v);
    EXPECT_EQ(v, 0);
    dictionary_getlong(d, gensym("align"), &v);
    EXPECT_EQ(v, 2);
    // Too few arguments write nothing.
    t_dictionary* empty = dictionary_new();
    fn(empty, gensym("umenu"), 3, args.data());
    EXPECT_EQ(dictionary_hasentry(empty, gensym("patching_rect")), 0);
    object_free(empty);

    dictionary_appendsym(d, gensym("kivclass"), gensym("umenu"));
    dictionary_appendsym(d, gensym("id"), gensym("imported"));
    t_object* imported = viewtest_makebox(p.obj, d);
    ASSERT_NE(imported, nullptr);
    print_outlets("imported");
    // In an imported menu the appended dash becomes a real item and reads back as \\-, whereas the
    // inserted one is still a separator and reads back as -. The insertion moves the real item to
    // index 1, which int 1 then sends.
    send(imported, "append -");
    send(imported, "insert 0 -");
    PostCapture capture;
    send(imported, "int 1");
    EXPECT_EQ(attr(imported, "items"), "-, \\-");
    EXPECT_EQ(outputs(capture), (Lines{"msg: -", "idx: 1"}));
}

TEST_F(UmenuTest, BadInputLeavesTheMenuWhole)
{
    t_object* m = menu("@items a , b");
    ASSERT_NE(m, nullptr);
    PostCapture capture;
    // Mixes missing arguments, wrong types and indices out of range. For setcheck, 55296 is the
    // first surrogate and 1114112 is one past the last Unicode code point, so neither is a
    // character.
    const char* texts[] = {
        "int foo", "float bar", "insert", "delete", "delete 7 8", "setitem", "setitem 9 q",
        "checkitem", "checkitem 9", "enableitem 99 0", "setcheck -5", "setcheck 55296",
        "setcheck 1114112", "setcheck foo", "setrgb 1 2", "setrgb a b c d e f", "mode 9",
        "mode -1", "color -3", "set", "symbol", "setsymbol", "toggle x", "prefix_set",
        "prefix_set 1", "prefix_set 1 0", "prefix_set 1 0 7", "prefix_set 1 0 7.5 2",
        "prefix_set 0 0 <none> -3 9", "types 1 2 3", "depth -4", "add_types 1", "menumode 9",
        "prefix_autopopulate", "populate"};
    for (const char* t : texts)
        send(m, t);
    // The joined text would run to about six million bytes, far beyond what an item can hold. It
    // still makes one item, the third.
    std::vector<t_atom> huge(3000, S(std::string(2000, 'x').c_str()));
    send_atoms(m, "append", huge);
    // A symbol stands where the index belongs, so nothing is inserted and the count below stays at
    // 3.
    send_atoms(m, "insert", {S("x")});
    // Only the start is compared, because the oversized third item follows it.
    EXPECT_EQ(attr(m, "items").substr(0, 4), "a, b");
    EXPECT_EQ(attr(m, "depth"), "0");
    capture.clear();
    send(m, "count");
    EXPECT_EQ(outputs(capture), (Lines{"dump: count 3"}));
}
