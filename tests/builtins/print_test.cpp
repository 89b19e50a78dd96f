// print_test.cpp: print's console lines and names, and the error stream with
// its `error` boxes and subscribers that act while the stream is walked.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/error_stream.h"
#include "kiv/kernel.h"
#include "support/atom_builders.h"
#include "support/long_translation.h"
#include "support/patch_fixture.h"

namespace {

// The line is compared whole, with the "post" kind and the name in front.
struct PrintCase {
    const char* box;
    const char* message;
    const char* line;
};

TEST(Print, WritesEveryMessageInItsConsoleForm)
{
    // A float on its own is written with six decimals, so 1.5 becomes 1.500000, while inside a
    // list 2.5 stays short. A selector is followed by a blank even without arguments, hence "foo
    // ". Quotes make `a b` one atom and are not printed. The selector `list` is dropped, so an
    // empty list leaves only the name, but `symbol` is kept.
    const PrintCase cases[] = {
        {"print", "1.5", "post print: 1.500000"},
        {"print", "5", "post print: 5"},
        {"print", "-3", "post print: -3"},
        {"print", "bang", "post print: bang"},
        {"print", "1 2.5 foo", "post print: 1 2.5 foo"},
        {"print", "list \"a b\" 2", "post print: a b 2"},
        {"print", "foo", "post print: foo "},
        {"print", "foo bar 1 2.5", "post print: foo bar 1 2.5"},
        {"print", "symbol foo", "post print: symbol foo"},
        {"print 3", "foo bar", "post 3: foo bar"},
        {"print here", "0.25", "post here: 0.250000"},
        {"print here", "list", "post here: "},
    };
    for (const auto& c : cases) {
        Patch p;
        t_object* x = p.make(c.box);
        ASSERT_TRUE(x) << c.box;
        p.clear_console();
        p.send(x, c.message);
        std::vector<std::string> lines = p.console();
        // One message must give exactly one line; the assertion also guards the access to
        // lines[0].
        ASSERT_EQ(lines.size(), 1u) << c.box << " <- " << c.message;
        EXPECT_EQ(lines[0], c.line) << c.box << " <- " << c.message;
    }
}

// The method hands its answer back through the pointer. A null result means that nothing was
// written, which the tests keep apart from an empty name.
t_symbol* postname_of(t_object* x)
{
    t_symbol* name = nullptr;
    object_method(x, gensym("postname"), &name);
    return name;
}

TEST(Print, PostnameIsTheFirstArgumentAndEmptyForPrint)
{
    struct Name {
        const char* box;
        const char* name;
    };
    // `print print` counts as unnamed, just like a plain `print`. Numbers are turned into text,
    // and an attribute is not taken for the name, whether it stands alone or after one.
    const Name cases[] = {
        {"print", ""},      {"print print", ""},    {"print foo", "foo"},
        {"print 3", "3"},   {"print 2.5", "2.5"},   {"print @popup 1", ""},
        {"print bar @popup 1", "bar"},
    };
    for (const auto& c : cases) {
        Patch p;
        t_object* x = p.make(c.box);
        ASSERT_TRUE(x) << c.box;
        t_symbol* name = postname_of(x);
        ASSERT_TRUE(name) << c.box;
        EXPECT_STREQ(name->name, c.name) << c.box;
    }
}

TEST(Print, LongSelectorIsCutAndFillsTheLine)
{
    Patch p;
    t_object* x = p.make("print");
    ASSERT_TRUE(x);
    p.clear_console();
    std::string selector(3000, 'a');
    t_atom a = L(1);
    // The symbol is sent directly, with one argument that no longer fits behind the selector.
    p.send(x, gensym(selector.c_str()), 1, &a);
    // A selector one short of the line still gets its blank, then what fits.
    std::string shorter(2045, 'b');
    p.send(x, gensym(shorter.c_str()), 1, &a);
    std::vector<std::string> lines = p.console();
    ASSERT_EQ(lines.size(), 2u);
    // A line holds 2047 characters after the name. The first selector fills it alone and its
    // argument is lost. The second takes 2045, plus a blank and the "1", which makes exactly 2047.
    EXPECT_EQ(lines[0], "post print: " + selector.substr(0, 2047));
    EXPECT_EQ(lines[1], "post print: " + shorter + " 1");
}

TEST(Print, PopupAttributeTakesAnyNonZeroAsOn)
{
    Patch p;
    t_object* x = p.make("print @popup 1");
    ASSERT_TRUE(x);
    t_symbol* popup = gensym("popup");
    EXPECT_EQ(object_attr_getlong(x, popup), 1);
    // Any non-zero value is stored as 1, so 5 does not read back as 5.
    object_attr_setlong(x, popup, 5);
    EXPECT_EQ(object_attr_getlong(x, popup), 1);
    // Printing with the bubble on still writes the console line; without a
    // view there is no bubble to show.
    p.clear_console();
    p.send(x, "7");
    EXPECT_EQ(p.console(), (std::vector<std::string>{"post print: 7"}));
    object_attr_setlong(x, popup, 0);
    EXPECT_EQ(object_attr_getlong(x, popup), 0);
    // Switching off twice must leave it off, which rules out a setter that toggles.
    object_attr_setlong(x, popup, 0);
    p.send(x, "8");
    EXPECT_EQ(object_attr_getlong(x, popup), 0);
}

TEST(Print, AssistHasOneInletText)
{
    Patch p;
    t_object* x = p.make("print");
    ASSERT_TRUE(x);
    char text[512] = "";
    // The 1 selects the inlet side and the 0 the first inlet, both passed as pointer-sized
    // arguments. The expected text begins with a blank.
    object_method(x, gensym("assist"), nullptr, (void*)1, (void*)0, text);
    EXPECT_STREQ(text, " Anything to be Printed in Kiv Window");
}

// ---- the error stream ----

t_object* listening_error(Patch& p, const char* probe)
{
    // The argument 1 makes the box listen from its creation, so the order in which tests call this
    // helper is also the order of subscription.
    t_object* e = p.make("error 1");
    if (e)
        p.connect(e, 0, p.probe(probe));
    return e;
}

TEST(ErrorStream, ErrorBoxHearsErrorsRaisedElsewhere)
{
    Patch p;
    listening_error(p, "out");
    t_object* other = p.make("trigger");
    t_object* named = p.make("print foo");
    ASSERT_TRUE(other && named);
    // The name in front depends on the source: a class name for the plain box, the postname `foo`
    // for the named print, and nothing for a null object.
    object_error(other, "bad thing");
    object_error(named, "oops %d", 3);
    object_error(nullptr, "bad thing");
    EXPECT_EQ(p.take(), (std::vector<std::string>{"out: error trigger: bad thing",
                                                  "out: error foo: oops 3",
                                                  "out: error bad thing"}));
    // The error still reaches the console as well.
    EXPECT_EQ(p.console().front(), "error trigger: bad thing");
}

TEST(ErrorStream, NewestSubscriberHearsFirst)
{
    Patch p;
    listening_error(p, "first");
    listening_error(p, "second");
    object_error(nullptr, "x");
    // Each new subscriber goes in front of the older ones. The tests below rely on this to decide
    // who is reached first.
    EXPECT_EQ(p.take(), (std::vector<std::string>{"second: error x", "first: error x"}));
}

TEST(ErrorStream, ErrorBoxListensOnlyWhenTold)
{
    Patch p;
    t_object* e = p.make("error");
    ASSERT_TRUE(e);
    p.connect(e, 0, p.probe("out"));
    object_error(nullptr, "a");
    p.send(e, "1");
    p.send(e, "1");  // already listening: still one subscription
    object_error(nullptr, "b");
    p.send(e, "0");
    p.send(e, "0");
    object_error(nullptr, "c");
    // Floats are truncated before the test for zero: 2.5 becomes 2 and switches on, while 0.5
    // becomes 0 and switches off.
    p.send(e, "2.5");
    object_error(nullptr, "d");
    p.send(e, "0.5");  // truncates to 0
    object_error(nullptr, "e");
    // "b" appears once although `1` was sent twice, and "a", "c" and "e" fell while the box was
    // off.
    EXPECT_EQ(p.take(), (std::vector<std::string>{"out: error b", "out: error d"}));
}

TEST(ErrorStream, FreedErrorBoxIsUnsubscribed)
{
    Patch p;
    t_object* e = listening_error(p, "gone");
    listening_error(p, "kept");
    // Freeing has to take the box out of the stream, or the next error would be sent to released
    // memory.
    p.free(e);
    object_error(nullptr, "after");
    EXPECT_EQ(p.take(), (std::vector<std::string>{"kept: error after"}));
}

TEST(ErrorStream, TextParsesIntoAtoms)
{
    Patch p;
    listening_error(p, "out");
    object_error(nullptr, "value 3 out of range 1.5");
    EXPECT_EQ(p.take(), (std::vector<std::string>{"out: error value 3 out of range 1.5"}));
}

// A subscriber that acts on what it hears.
enum class Act { none, free_self, unsubscribe_other, raise, subscribe_new };

// The object header must stay the first member, since pointers to the Listener and to its t_object
// are cast into each other. `patch` and `other` are borrowed, not owned.
struct Listener {
    t_object ob;
    Patch* patch;
    Act act;
    t_object* other;
    int heard;
};

// Created on first use by listener() and then shared by the tests that follow.
t_class* s_listener_class = nullptr;

void listener_error(Listener* x, t_symbol*, long ac, t_atom* av)
{
    // Counting and recording come before the action, because after free_self the listener no
    // longer exists and must not be touched.
    x->heard++;
    x->patch->record("listener: " + Patch::atoms_text(ac, av));
    switch (x->act) {
    case Act::free_self:
        // The listener has to leave the stream before its memory goes, as its class has no free
        // routine to do that.
        error_unsubscribe(&x->ob);
        object_free(x);
        break;
    case Act::unsubscribe_other:
        error_unsubscribe(x->other);
        break;
    case Act::raise:
        // This error is raised while another is being handed out. If it were handed out too, the
        // listener would call itself without end.
        object_error(&x->ob, "again");
        break;
    case Act::subscribe_new:
        error_subscribe(x->other);
        break;
    case Act::none:
        break;
    }
}

void* listener_new() { return object_alloc(s_listener_class); }

// Returns a listener that is not yet subscribed. The caller subscribes it and adopts it into the
// patch, unless it frees itself.
Listener* listener(Patch& p, Act act, t_object* other = nullptr)
{
    if (!s_listener_class) {
        s_listener_class = class_new("errlistener", (method)listener_new, nullptr,
                                     sizeof(Listener), nullptr, 0);
        // A_GIMME delivers selector, count and atoms, which is the signature of listener_error.
        class_addmethod(s_listener_class, (method)listener_error, "error", A_GIMME, 0);
        class_register(gensym("nobox"), s_listener_class);
    }
    auto* x = (Listener*)object_new(gensym("nobox"), gensym("errlistener"));
    x->patch = &p;
    x->act = act;
    x->other = other;
    x->heard = 0;
    return x;
}

TEST(ErrorStream, SubscriberMayFreeItselfWhileTheListIsWalked)
{
    Patch p;
    listening_error(p, "box");
    // Subscribed after the box and so reached before it: the walk has to go on to the box from an
    // entry that has just been removed. The listener is not adopted, since it frees itself on the
    // first error.
    Listener* x = listener(p, Act::free_self);
    error_subscribe(&x->ob);
    object_error(nullptr, "one");
    object_error(nullptr, "two");
    EXPECT_EQ(p.take(), (std::vector<std::string>{"listener: one", "box: error one",
                                                  "box: error two"}));
}

TEST(ErrorStream, SubscriberMayUnsubscribeTheNextOne)
{
    Patch p;
    Listener* later = listener(p, Act::none);
    p.adopt(&later->ob);
    // `later` subscribes first, which places it right behind `first`, so it is the next entry when
    // it is removed.
    error_subscribe(&later->ob);
    Listener* first = listener(p, Act::unsubscribe_other, &later->ob);
    p.adopt(&first->ob);
    error_subscribe(&first->ob);
    object_error(nullptr, "one");
    object_error(nullptr, "two");
    // The class does not unsubscribe on freeing, so the test has to do it before the patch goes.
    error_unsubscribe(&first->ob);
    EXPECT_EQ(p.take(), (std::vector<std::string>{"listener: one", "listener: two"}));
    EXPECT_EQ(later->heard, 0);
    EXPECT_EQ(first->heard, 2);
}

TEST(ErrorStream, ErrorRaisedByASubscriberIsPostedButNotHandedOut)
{
    Patch p;
    listening_error(p, "box");
    Listener* x = listener(p, Act::raise);
    p.adopt(&x->ob);
    error_subscribe(&x->ob);
    object_error(nullptr, "first");
    error_unsubscribe(&x->ob);
    EXPECT_EQ(x->heard, 1);
    // Neither subscriber hears "again", but the console below shows both errors.
    EXPECT_EQ(p.take(), (std::vector<std::string>{"listener: first", "box: error first"}));
    std::vector<std::string> console = p.console();
    ASSERT_EQ(console.size(), 2u);
    EXPECT_EQ(console[1], "error errlistener: again");
}

TEST(ErrorStream, SubscriberAddedDuringAWalkHearsTheNextError)
{
    Patch p;
    Listener* added = listener(p, Act::none);
    p.adopt(&added->ob);
    Listener* x = listener(p, Act::none, &added->ob);
    p.adopt(&x->ob);
    // Switched on just for the first error. `added` joins during that walk and does not hear
    // "one".
    x->act = Act::subscribe_new;
    error_subscribe(&x->ob);
    object_error(nullptr, "one");
    // Back to none, otherwise "two" would subscribe `added` a second time and the single
    // unsubscribe below would leave one entry behind.
    x->act = Act::none;
    object_error(nullptr, "two");
    error_unsubscribe(&x->ob);
    error_unsubscribe(&added->ob);
    EXPECT_EQ(added->heard, 1);
    EXPECT_EQ(x->heard, 2);
}

TEST(ErrorStream, TwiceSubscribedHearsTwiceUntilUnsubscribed)
{
    Patch p;
    Listener* x = listener(p, Act::none);
    p.adopt(&x->ob);
    EXPECT_TRUE(error_subscribe(&x->ob));
    EXPECT_TRUE(error_subscribe(&x->ob));
    object_error(nullptr, "a");
    error_unsubscribe(&x->ob);
    object_error(nullptr, "b");
    error_unsubscribe(&x->ob);
    error_unsubscribe(&x->ob);  // no longer there: nothing happens
    object_error(nullptr, "c");
    // Each unsubscribe removes one entry: "a" is heard twice, "b" once and "c" not at all, which
    // makes 3.
    EXPECT_EQ(x->heard, 3);
}

// The inlet's help text, translated into more than the caller's buffer
// holds, is cut to that buffer.
TEST(Print, ALongTranslationOfItsAssistIsCutToTheBuffer)
{
    Patch p;
    t_object* x = p.make("print");
    ASSERT_TRUE(x);
    // Fetched before the translation is in place, because the English text is what the translation
    // is given to replace.
    const std::string english = assist_in_512(x, nullptr, 1, 0);
    ASSERT_FALSE(english.empty());
    LongTranslation translation({english});
    EXPECT_EQ(assist_in_512(x, nullptr, 1, 0), LongTranslation::cut());
}

}  // namespace
