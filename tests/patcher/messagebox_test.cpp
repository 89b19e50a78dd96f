// messagebox_test.cpp: message and comment boxes made in a patcher from box
// dictionaries, as a patcher file or a paste makes them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/attr_access.h"
#include "kiv/binbuf.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "object/json_internal.h"
#include "patcher/box_internal.h"
#include "patcher/messagebox_internal.h"
#include "patcher/textfield_internal.h"
#include "support/patch_fixture.h"

namespace {

// Runs message and comment boxes end to end and compares what they send, show and save with
// literal strings. The fixture gives each test a fresh patcher and builds every box from a
// dictionary that is freed once the box exists. A Patch then connects the box to a labelled probe,
// sends it a line of text, and take() hands back the lines that arrived, in order. Boxes stay in
// the fixture's patcher after the test body, so a Patch local to the test is destroyed before that
// patcher is freed.
t_symbol* sym(const char* s) { return gensym(s); }

class TextBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        t_dictionary* d = dictionary_new();
        t_atom a;
        atom_setobj(&a, d);
        patcher_ = (t_object*)object_new_typed(sym("nobox"), sym("jpatcher"), 1, &a);
        object_free(d);
        // A fatal failure here skips the test body, but TearDown still runs, which is why it
        // checks the pointer before freeing.
        ASSERT_NE(patcher_, nullptr);
    }
    void TearDown() override
    {
        if (patcher_)
            object_free(patcher_);
    }

    t_jbox* make(const char* kivclass, const char* text)
    {
        t_dictionary* d = dictionary_new();
        dictionary_appendsym(d, sym("kivclass"), sym(kivclass));
        dictionary_appendstring(d, sym("text"), text);
        // The patcher goes in by reference: the dictionary is freed a few lines later, while the
        // same patcher must serve further boxes and TearDown.
        dictionary_appendobject_flags(d, sym("#P"), patcher_, OBJ_FLAG_REF);
        t_atom a;
        atom_setobj(&a, d);
        auto* made = (t_jbox*)object_new_typed(sym("box"), sym(kivclass), 1, &a);
        object_free(d);
        return made;
    }

    static std::string shown(t_jbox* b)
    {
        // "(none)" keeps a box without a text field apart from one whose text is empty, which
        // shows as "".
        return b && b->textfield ? textfield_getptr((t_textfield*)b->textfield) : "(none)";
    }

    static std::string saved(t_jbox* b)
    {
        t_dictionary* d = dictionary_new();
        jbox_appendtodictionary(b, d);
        const char* text = nullptr;
        // The text is copied into a std::string before the dictionary is freed, so no pointer got
        // from the dictionary outlives it.
        std::string result = dictionary_getstring(d, sym("text"), &text) == 0 && text ? text : "(none)";
        object_free(d);
        return result;
    }

    // What a message box of the text sends when it gets the input.
    std::vector<std::string> sent(const char* text, const char* input)
    {
        t_jbox* b = make("message", text);
        if (!b)
            return {"(no box)"};
        std::vector<std::string> out;
        {
            // The inner scope destroys the Patch, with its cord to the box, before the box itself
            // is freed.
            Patch p;
            p.connect((t_object*)b, 0, p.probe("out"));
            p.send((t_object*)b, input);
            out = p.take();
        }
        object_free(b);
        return out;
    }

    t_object* patcher_ = nullptr;
};

struct Sent {
    const char* text;
    const char* input;
    std::vector<std::string> out;
};

TEST_F(TextBoxes, AMessageBoxSendsItsTextWithTheArgumentsOfWhatItGets)
{
    // A comma ends one message and starts the next. With "$2 $1" and input 5 6, $1 is 5 and $2 is
    // 6, so "list 6 5" comes out. A lone number leaves as int or float, several as a list.
    const Sent cases[] = {
        {"1 2, 3", "bang", {"out: list 1 2", "out: int 3"}},
        {"$2 $1", "5 6", {"out: list 6 5"}},
        {"$1", "7", {"out: int 7"}},
        {"foo $1", "2.5", {"out: foo 2.5"}},
        {"bang", "bang", {"out: bang"}},
        {"a, b 1, 2.5", "9", {"out: a", "out: b 1", "out: float 2.5"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sent(c.text, c.input), c.out) << c.text << " <- " << c.input;
}

TEST_F(TextBoxes, ATypedSelectorIsTheMessagesTypeAndAnyOtherSelectorIsItsFirstAtom)
{
    // For symbol, int, float and list the selector only names the type, so $1 is the value after
    // it. For "foo 2" the selector counts: $1 is foo and $2 is 2.
    const Sent cases[] = {
        {"got $1", "symbol abc", {"out: got abc"}},
        {"got $1", "int 3", {"out: got 3"}},
        {"got $1", "float 2.5", {"out: got 2.5"}},
        {"got $1 $2", "list 1 2", {"out: got 1 2"}},
        {"$1 $2 x", "foo 2", {"out: foo 2 x"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sent(c.text, c.input), c.out) << c.text << " <- " << c.input;
}

TEST_F(TextBoxes, ALineAfterASemicolonGoesToTheObjectBoundToItsFirstWord)
{
    // Only "1" leaves by the outlet. The word foo picks the receiver and is dropped: "foo bar 7"
    // arrives as "bar 7" and "foo 2" as the int 2.
    t_jbox* b = make("message", "1; foo bar 7; foo 2");
    ASSERT_NE(b, nullptr);
    Patch p;
    t_object* r = p.make("receive foo");
    ASSERT_NE(r, nullptr);
    p.connect(r, 0, p.probe("r"));
    p.connect((t_object*)b, 0, p.probe("out"));
    p.send((t_object*)b, "bang");
    EXPECT_EQ(p.take(), (std::vector<std::string>{"out: int 1", "r: bar 7", "r: int 2"}));
}

TEST_F(TextBoxes, SetReplacesTheTextWithoutSending)
{
    t_jbox* b = make("message", "1");
    ASSERT_NE(b, nullptr);
    Patch p;
    p.connect((t_object*)b, 0, p.probe("out"));
    p.send((t_object*)b, "set 4 5");
    EXPECT_TRUE(p.take().empty());
    EXPECT_EQ(shown(b), "4 5");
    p.send((t_object*)b, "bang");
    EXPECT_EQ(p.take(), (std::vector<std::string>{"out: list 4 5"}));
    // A bare "set" empties the text, and the bang that follows must then send nothing at all.
    p.send((t_object*)b, "set");
    EXPECT_EQ(shown(b), "");
    p.send((t_object*)b, "bang");
    EXPECT_TRUE(p.take().empty());
}

TEST_F(TextBoxes, AMessageBoxMaySetItsOwnTextWhileSendingIt)
{
    // Its first message comes back into it as "set" (through [route set] and
    // a second box): the rest of the text is still sent as it was when the
    // send began.
    t_jbox* a = make("message", "set 3, 8");
    t_jbox* b = make("message", "set $1");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    Patch p;
    t_object* route = p.make("route set");
    ASSERT_NE(route, nullptr);
    p.connect((t_object*)a, 0, p.probe("out"));
    p.connect((t_object*)a, 0, route);
    p.connect(route, 0, (t_object*)b);
    p.connect((t_object*)b, 0, (t_object*)a);
    // The bang sends "set 3", which route turns into 3 and b turns back into "set 3" for a. So a
    // already holds "3" while its first send is still running, yet 8 must follow.
    p.send((t_object*)a, "bang");
    EXPECT_EQ(shown(a), "3");
    EXPECT_EQ(p.take(), (std::vector<std::string>{"out: set 3", "out: int 8"}));
}

TEST_F(TextBoxes, TheMessageTextIsShownAndSavedWithItsSeparators)
{
    // A line after a semicolon starts on a line of its own.
    t_jbox* b = make("message", "1 2, 3; foo bar $1");
    ASSERT_NE(b, nullptr);
    // The space after the semicolon becomes a carriage return, the one after the comma stays, and
    // $1 is saved unreplaced.
    EXPECT_EQ(saved(b), "1 2, 3;\rfoo bar $1");
    EXPECT_EQ(shown(b), "1 2, 3;\rfoo bar $1");
    // Text that already has the break must come back unchanged, otherwise each save and reload
    // would add another.
    t_jbox* again = make("message", "1 2, 3;\rfoo bar $1");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(saved(again), "1 2, 3;\rfoo bar $1");
    EXPECT_EQ(jbox_numinlets(b), 1);
    EXPECT_EQ(jbox_numoutlets(b), 1);
}

TEST_F(TextBoxes, TypedTextBecomesTheNewMessage)
{
    t_jbox* b = make("message", "1");
    ASSERT_NE(b, nullptr);
    textfield_settext((t_textfield*)b->textfield, "7, 8");
    // Stands in for a user finishing an edit: the new text is put in the field first, then "enter"
    // makes the box take it as its message.
    object_method(b, sym("enter"));
    Patch p;
    p.connect((t_object*)b, 0, p.probe("out"));
    p.send((t_object*)b, "bang");
    EXPECT_EQ(p.take(), (std::vector<std::string>{"out: int 7", "out: int 8"}));
    EXPECT_EQ(saved(b), "7, 8");
}

TEST_F(TextBoxes, AMessageBoxReadFromAPatcherDictionarySendsThroughItsCord)
{
    const char* json = R"({"boxes": [
        {"box": {"id": "obj-1", "kivclass": "message", "text": "1 2, 3", "numinlets": 1,
                 "numoutlets": 1, "patching_rect": [10, 10, 50, 22]}},
        {"box": {"id": "obj-2", "kivclass": "newobj", "text": "send g3msg", "numinlets": 1,
                 "numoutlets": 0, "patching_rect": [10, 50, 80, 22]}}],
      "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}}]})";
    t_jsonreader* reader = jsonreader_new();
    t_atom parsed;
    // Starts as a null object, so a parse that yields nothing is caught by the assertion below.
    atom_setobj(&parsed, nullptr);
    jsonreader_parse(reader, json, &parsed);
    object_free(reader);
    auto* d = static_cast<t_dictionary*>(atom_getobj(&parsed));
    ASSERT_NE(d, nullptr);
    t_atom a;
    atom_setobj(&a, d);
    t_object* p = (t_object*)object_new_typed(sym("nobox"), sym("jpatcher"), 1, &a);
    object_free(d);
    ASSERT_NE(p, nullptr);
    {
        // The receiver lives in a Patch of its own, so the message can reach it only through the
        // patcher's cord to "send g3msg" and the shared name. The block also ends the Patch before
        // the patcher is freed.
        Patch probe;
        t_object* r = probe.make("receive g3msg");
        probe.connect(r, 0, probe.probe("r"));
        t_object* m = jpatcher_getboxfromid(p, sym("obj-1"));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(object_classname(m), sym("message"));
        probe.send(m, "bang");
        EXPECT_EQ(probe.take(), (std::vector<std::string>{"r: list 1 2", "r: int 3"}));
    }
    object_free(p);
}

TEST_F(TextBoxes, ACommentKeepsAndSavesItsTextAndHasNoInletsOrOutlets)
{
    t_jbox* b = make("comment", "tune it, then; play");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(object_classname(b), sym("comment"));
    // Unlike in a message box, the semicolon causes no line break: a comment's text is not split
    // into messages.
    EXPECT_EQ(shown(b), "tune it, then; play");
    EXPECT_EQ(saved(b), "tune it, then; play");
    EXPECT_EQ(jbox_numinlets(b), 0);
    EXPECT_EQ(jbox_numoutlets(b), 0);
}

TEST_F(TextBoxes, AnOldCommentWaitsForTheNextInletOrOutletBox)
{
    t_atom av[2];
    atom_setsym(av, sym("left"));
    atom_setsym(av + 1, sym("input"));
    // No box is made: the null result is the expected one, and the words are kept in a buffer
    // bound to a global symbol.
    EXPECT_EQ(comlet_new(sym("comlet"), 2, av), nullptr);
    void* held = sym("g_inout_binlet")->thing;
    ASSERT_NE(held, nullptr);
    long t = 0, v = 0;
    t_atom a;
    std::vector<std::string> words;
    // t and v carry the read position from call to call, so both start at 0. Reading stops at the
    // end or at the first atom that is not a symbol.
    while (binbuf_getatom(held, &t, &v, &a) == 0 && atom_gettype(&a) == A_SYM)
        words.push_back(atom_getsym(&a)->name);
    EXPECT_EQ(words, (std::vector<std::string>{"left", "input"}));
}

}  // namespace
