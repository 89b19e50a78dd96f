// markupbox_window_test.cpp: a markup box in a locked patcher in a real
// window: its links clicked through the window's peer, and its picture.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "docs/hypertext.h"
#include "docs/markup.h"
#include "kiv/atoms.h"
#include "kiv/atom_format.h"
#include "kiv/attr_attrs.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/memory.h"
#include "kiv/dictionary.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "support/long_translation.h"
#include "support/post_capture.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

// Two links that take different routes: "foo 1 2" is meant for the outlet, while the leading ";"
// in "; r hi" addresses the receiver named r. Tests find tokens by their text, so a word they look
// up should occur once, as big, world, go and send do here.
const char* const k_text =
    "Hello <b>big</b> world <a href=\"foo 1 2\">go</a> <a href=\"; r hi\">send</a>";

// A listener that notes what the box calls it with.
struct t_heard {
    // Must stay the first member: a t_heard is allocated and passed around as a t_object pointer.
    t_object ob;
};
// A global, since the handlers are plain C functions with no route back to the fixture. It
// outlives a click, so a test clears it before each one.
std::vector<std::string> s_heard;

void heard_href(t_heard*, const char* href) { s_heard.push_back(std::string("href ") + href); }
// The count goes first in the line, so that three atoms (foo, 1, 2) are told from one symbol that
// contains blanks: "atoms 3 foo 1 2". Anything that is not a symbol is read as an integer.
void heard_atoms(t_heard*, long ac, t_atom* av)
{
    std::string line = "atoms " + std::to_string(ac);
    for (long i = 0; i < ac; ++i)
        line += std::string(" ") + (atom_gettype(av + i) == A_SYM ? atom_getsym(av + i)->name
                                                                  : std::to_string(
                                                                        atom_getlong(av + i)));
    s_heard.push_back(line);
}

// Makes one listener, which the caller must free. The class is built and registered on the first
// call and kept in the static; its own constructor returns null and is not used, since
// object_alloc makes the instance directly.
t_object* heard_new()
{
    static t_class* c = nullptr;
    if (!c) {
        c = class_new("markupheard", (method)+[]() -> void* { return nullptr; }, nullptr,
                      (long)sizeof(t_heard), nullptr, 0);
        // A_CANT because both handlers take native arguments, a char pointer or a count with an
        // array, and not a checked atom list.
        class_addmethod(c, (method)heard_href, "href", A_CANT, 0);
        class_addmethod(c, (method)heard_atoms, "atoms", A_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    return (t_object*)object_alloc(c);
}

// Clicks are judged by what gets printed. The box m is wired to one print, and a receive r to
// another, so both a link sent out of the outlet and one sent to the receiver end up as posts that
// printed() can read.
struct MarkupWindow : ShownViewTest {
    // Builds the patcher and waits until the box is on screen. A failed ASSERT leaves only this
    // function, not the test that called it. The text is set in here, so a test that wants the
    // parse errors must start its PostCapture first.
    void open(const char* text)
    {
        markup_initclass();
        box = viewtest_makebox(p.obj, viewtest_boxdict("markup", "m", 20, 20, 300, 100));
        ASSERT_NE(box, nullptr);
        object_attr_setsym(box, gensym("text"), gensym(text));
        make_box_text(p.obj, "p", "print", 20, 200);
        p.cord("m", "p");
        make_box_text(p.obj, "r", "receive r", 200, 200);
        make_box_text(p.obj, "q", "print", 200, 250);
        p.cord("r", "q");
        openView(false);
        // text() and the helpers built on it use the component unchecked, so nothing may call them
        // before this wait has succeeded.
        ASSERT_TRUE(pump_until([&] {
            auto* c = markup_getcomponent(box);
            return c && c->isShowing();
        }));
    }
    HypertextComponent* text() { return markup_getcomponent(box)->getLayout(); }
    // Index of the first token whose text equals the word exactly, or -1 when there is none.
    int token(const char* word)
    {
        const auto& t = text()->getTextLayout();
        for (int i = 0; i < t.getNumTokens(); ++i)
            if (t.getTokenText(i) == word)
                return i;
        return -1;
    }
    // A token's box in the hypertext.
    juce::Rectangle<float> bounds(const char* word)
    {
        return text()->getTextLayout().getTokenBounds(token(word));
    }
    // The middle of a token as the window's peer sees it.
    juce::Point<float> on(const char* word)
    {
        // The centre is rounded to whole pixels in the hypertext's own coordinates, then converted
        // to those of the peer's component, where mouse() places its events.
        auto c = bounds(word).getCentre().toInt();
        return peer()->getComponent().getLocalPoint(text(), c).toFloat();
    }
    // A hover with no button, a press and a release, all at one point. The button counts as
    // released because the last event carries no modifier.
    void click(const char* word)
    {
        mouse(on(word), {}, 0);
        mouse(on(word), {}, juce::ModifierKeys::leftButtonModifier);
        mouse(on(word), {}, 0);
    }
    // Parses the line into atoms, takes the first as the message name and passes on the rest:
    // define_element o "object %s" 1 0 0 1 gives seven atoms, so six arguments. The null av makes
    // atom_setparse allocate the array, which is freed here.
    void send(const char* message)
    {
        long ac = 0;
        t_atom* av = nullptr;
        atom_setparse(&ac, &av, message);
        object_method_typed(box, atom_getsym(av), ac - 1, av + 1, nullptr);
        sysmem_freeptr(av);
    }
    std::vector<std::string> errors(const PostCapture& posts)
    {
        std::vector<std::string> out;
        for (const auto& l : posts.lines())
            if (l.classname == "markup")
                out.push_back(l.text);
        return out;
    }
    // Filters by class name alone, so the posts of the two print boxes come back in one list.
    std::vector<std::string> printed(const PostCapture& posts)
    {
        std::vector<std::string> out;
        for (const auto& l : posts.lines())
            if (l.classname == "print")
                out.push_back(l.text);
        return out;
    }

    // Set by open(), except in the translation test, which makes the box itself and opens no view.
    t_object* box = nullptr;
};

}  // namespace

TEST_F(MarkupWindow, ALinkClickedWherePressedActs)
{
    open(k_text);
    ASSERT_EQ(text()->getNumLinks(), 2);
    struct Click { const char* name; const char* press; const char* release;
                   std::vector<std::string> printed; };
    // The expected "hi " ends in a blank because the message is a name without arguments, while
    // "foo 1 2" is the name foo followed by two. The third case shows that a link acts only if the
    // button comes up on the link it went down on.
    const Click cases[] = {
        {"go leaves the outlet", "go", "go", {"foo 1 2"}},
        {"send goes to the receiver", "send", "send", {"hi "}},
        {"pressed on go, released on send", "go", "send", {}},
        {"plain text clicks nothing", "world", "world", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so that the posts of an earlier click are not counted
        // again.
        PostCapture posts;
        mouse(on(c.press), {}, 0);
        mouse(on(c.press), {}, juce::ModifierKeys::leftButtonModifier);
        // Moves with the button still down before letting go, which makes the third case a drag
        // from one link to the other.
        mouse(on(c.release), {}, juce::ModifierKeys::leftButtonModifier);
        mouse(on(c.release), {}, 0);
        EXPECT_EQ(printed(posts), c.printed);
    }
}

TEST_F(MarkupWindow, LinksAreBlueAndBoldHasMoreInk)
{
    open(k_text);
    juce::Image image = render(view);
    viewtest_save_picture(image, "markup_box.png");
    // The hypertext's origin in the canvas picture.
    auto origin = canvas()->getLocalPoint(text(), juce::Point<int>(0, 0));
    auto go = bounds("go").toNearestInt() + origin;
    // Only pure blue counts, so blended pixels at the edges of letters are left out. The underline
    // alone gives about one full row of the token's width, and two pixels are allowed for its
    // ends.
    int blue = 0;
    for (int y = go.getY(); y < go.getBottom(); ++y)
        for (int x = go.getX(); x < go.getRight(); ++x)
            if (image.getPixelAt(x, y) == juce::Colour(0, 0, 255))
                ++blue;
    EXPECT_GE(blue, go.getWidth() - 2) << "an underline's worth of link colour";
    // Bold against plain, the same word in the same place of a line.
    auto ink = [&](const char* markup) {
        // The new text has to be set before bounds() is asked, since the token's rectangle comes
        // from the current layout.
        object_attr_setsym(box, gensym("text"), gensym(markup));
        juce::Image picture = render(view);
        viewtest_save_picture(picture, "markup_ink.png");
        auto r = bounds("big").toNearestInt() + origin;
        // Darkness summed over the token: a white pixel adds 0 and a black one 1, so thicker
        // strokes give a larger sum.
        double sum = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                sum += 1.0 - picture.getPixelAt(x, y).getBrightness();
        return sum;
    };
    // Measured first and kept, because the next call replaces the text. Bold must exceed it by
    // more than 5 percent: a plain sum of 100 needs over 105.
    const double plain = ink("big");
    EXPECT_GT(ink("<b>big</b>"), 1.05 * plain);
}

TEST_F(MarkupWindow, AnUnclosedTagReportsAndKeepsTheRunsBefore)
{
    // Started before open(), which is where the text is set and parsed.
    PostCapture posts;
    open("a <b>x");
    std::vector<std::string> texts;
    for (const auto& l : posts.lines())
        if (l.classname == "markup")
            texts.push_back(l.text);
    // One post for the error and one that quotes the parsed text. The quote shows the text wrapped
    // in a foo element, whose closing tag arrives while b is still open.
    ASSERT_EQ(texts.size(), 2u);
    // Tests only the beginning; what follows the line number is left open.
    EXPECT_EQ(texts[0].rfind("parsing error at line 1: ", 0), 0u) << texts[0];
    EXPECT_EQ(texts[1], "text: <foo>a <b>x</foo>");
    EXPECT_EQ(token("a"), 0);
}

TEST_F(MarkupWindow, ALinkElementSendsItsFormattedTarget)
{
    open("");
    PostCapture posts;
    // Defined before a text uses it. The element's content fills the %s, so metro between o tags
    // becomes the href "object metro".
    send("define_element o \"object %s\" 1 0 0 1");
    object_attr_setsym(box, gensym("text"), gensym("see <o>metro</o> now"));
    ASSERT_EQ(text()->getNumLinks(), 1);
    EXPECT_EQ(text()->getLink(0)->href, "object metro");
    EXPECT_TRUE(text()->getTextLayout().getTokenFont(token("metro")).isUnderlined());
    EXPECT_FALSE(text()->getTextLayout().getTokenFont(token("now")).isUnderlined());
    click("metro");
    EXPECT_EQ(printed(posts), std::vector<std::string>{"object metro"});
    EXPECT_EQ(errors(posts), std::vector<std::string>{});
}

TEST_F(MarkupWindow, DefineElementRefusesFewArgumentsAndBadFormats)
{
    open("");
    struct Refusal { const char* message; const char* error; };
    // The first line is one number short. The others are formats that a single string cannot fill:
    // in printf terms a second %s has no argument, %d and %n want other types, and %999999s pads
    // to 999999 characters.
    const Refusal cases[] = {
        {"define_element o \"object %s\" 1 0 0", "not enough arguments for define_element"},
        {"define_element o \"%s %s\" 1 0 0 1", "define_element: bad format"},
        {"define_element o %d 1 0 0 1", "define_element: bad format"},
        {"define_element o %n 1 0 0 1", "define_element: bad format"},
        {"define_element o %999999s 1 0 0 1", "define_element: bad format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        PostCapture posts;
        send(c.message);
        // Read before the text below is set, so only what define_element itself posted is
        // compared.
        EXPECT_EQ(errors(posts), std::vector<std::string>{c.error});
        object_attr_setsym(box, gensym("text"), gensym("<o>metro</o>"));
        EXPECT_EQ(text()->getNumLinks(), 0) << "nothing defined";
    }
}

TEST_F(MarkupWindow, ListenersAndPreservedHrefsTakeTheLink)
{
    open(k_text);
    t_object* listener = heard_new();
    struct Route { const char* name; bool preserve; bool listen; std::vector<std::string> printed;
                   std::vector<std::string> heard; };
    // With preservehref the whole href stays one symbol, so it prints as a name without arguments,
    // "foo 1 2 " with the blank at its end. Without it the href is split into three atoms.
    const Route cases[] = {
        {"one symbol out of the outlet", true, false, {"foo 1 2 "}, {}},
        {"the href to the listener", true, true, {}, {"href foo 1 2"}},
        {"the atoms to the listener", false, true, {}, {"atoms 3 foo 1 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The box keeps its attributes from case to case, so each case sets all three.
        object_attr_setchar(box, gensym("preservehref"), c.preserve ? 1 : 0);
        object_attr_setobj(box, gensym("listener"), c.listen ? listener : nullptr);
        // The message must suit preservehref: heard_href expects a string and heard_atoms a count
        // with an array.
        object_attr_setsym(box, gensym("listenermessage"),
                           gensym(c.preserve ? "href" : "atoms"));
        s_heard.clear();
        PostCapture posts;
        click("go");
        EXPECT_EQ(printed(posts), c.printed);
        EXPECT_EQ(s_heard, c.heard);
    }
    // Detached first, so the box does not keep a pointer to a freed listener.
    object_attr_setobj(box, gensym("listener"), nullptr);
    object_free(listener);
}

TEST_F(MarkupWindow, TheTextAsTextIsTheCallersToFreeAndLeavesTheBoxsOwn)
{
    open("");
    struct Shown { const char* what; const char* text; };
    const Shown cases[] = {
        {"an empty text", ""},
        {"plain text", "plain words"},
        {"mark-up", k_text},
    };
    for (const auto& c : cases) {
        object_attr_setsym(box, gensym("text"), gensym(c.text));
        // Twice: the first copy freed must not take the box's text with it.
        for (int round = 0; round < 2; round++) {
            // Starting values that no correct answer has, so a call that writes nothing fails.
            // Even an empty text must give a pointer, with length 0.
            long length = -1;
            char* got = nullptr;
            EXPECT_EQ(object_attr_gettext(box, gensym("text"), &length, &got), 0) << c.what;
            ASSERT_NE(got, nullptr) << c.what;
            EXPECT_STREQ(got, c.text) << c.what;
            EXPECT_EQ(length, (long)std::strlen(c.text)) << c.what;
            sysmem_freeptr(got);
        }
    }
}

// Under a translation that makes its inlet's and outlet's texts longer than
// the caller's 512 bytes, each is cut to them; the box need not be shown.
TEST_F(MarkupWindow, ALongTranslationOfItsDescriptionsIsCutToTheBuffer)
{
    markup_initclass();
    box = viewtest_makebox(p.obj, viewtest_boxdict("markup", "m", 20, 20, 300, 100));
    ASSERT_NE(box, nullptr);
    // Fetched before the translation exists, since LongTranslation is built from these English
    // texts.
    const std::vector<std::string> english = {assist_in_512(box, box, 1, 0),
                                              assist_in_512(box, box, 2, 0)};
    LongTranslation translation(english);
    EXPECT_EQ(assist_in_512(box, box, 1, 0), LongTranslation::cut()) << english[0];
    EXPECT_EQ(assist_in_512(box, box, 2, 0), LongTranslation::cut()) << english[1];
}
