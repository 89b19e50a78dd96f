// details_test.cpp: the details box in a locked patcher in a real window:
// its title, description and link buttons, and a click on a button.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "browser/details.h"
#include "kiv/atom_format.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

// Stands in for whatever listens to the box. The object header has to come first, because the same
// pointer is used as a t_object and as a t_actions.
struct t_actions {
    t_object ob;
    // Belongs to the fixture; the listener just appends to it.
    std::vector<std::string>* heard;
};

// The data of an "action" notice is the symbol of the button's action word. Other notices are
// ignored.
t_kiv_err actions_notify(t_actions* x, t_symbol*, t_symbol* msg, void*, void* data)
{
    if (msg == gensym("action"))
        x->heard->push_back(static_cast<t_symbol*>(data)->name);
    return 0;
}

t_object* actions(std::vector<std::string>* heard)
{
    // Made on the first call and reused by later tests, so the class is registered once.
    static t_class* c = nullptr;
    if (!c) {
        c = class_new("details_test_actions", nullptr, nullptr, sizeof(t_actions), nullptr, 0);
        class_addmethod(c, (method)actions_notify, "notify", A_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    auto* x = static_cast<t_actions*>(object_alloc(c));
    x->heard = heard;
    return &x->ob;
}

struct DetailsWindow : ShownViewTest {
    void SetUp() override
    {
        viewtest_setup();
        details_initclass();
    }
    void TearDown() override
    {
        if (listener)
            object_free(listener);
    }
    // Builds the box, sets its attributes and attaches the listener before the view opens, so no
    // action can be missed. Returns when the component is on the screen; the width decides how the
    // title wraps.
    void open(double width, const char* attributes)
    {
        t_dictionary* d = viewtest_boxdict("details", "d", 10, 10, width, 160);
        box = viewtest_makebox(p.obj, d);
        ASSERT_NE(box, nullptr);
        set(attributes);
        listener = actions(&heard);
        object_attach_byptr_register(listener, box, gensym("box"));
        openView(false);
        ASSERT_TRUE(pump_until([&] { return comp() && comp()->isShowing(); }));
    }
    // Attribute messages, "name words ; name words".
    void set(const char* text)
    {
        long ac = 0;
        t_atom* av = nullptr;
        atom_setparse(&ac, &av, text);
        long start = 0;
        // Runs one step past the last atom so that the last group, which has no semicolon after
        // it, is set too. For "a 1 ; b 2" the semicolon at 2 sets a from one value and moves start
        // to 3; at 5, the count, b is set. The end test comes first, so the atom past the end is
        // not read, and an empty group is skipped.
        for (long i = 0; i <= ac; i++)
            if (i == ac || atom_gettype(av + i) == A_SEMI) {
                if (i > start)
                    object_attr_setvalueof(box, atom_getsym(av + start), i - start - 1,
                                           av + start + 1);
                start = i + 1;
            }
        sysmem_freeptr(av);
    }
    // Sends the words as symbols in one "show" message; an empty list sends it with no arguments.
    void show(std::vector<const char*> words)
    {
        std::vector<t_atom> av(words.size());
        for (size_t i = 0; i < words.size(); i++)
            atom_setsym(&av[i], gensym(words[i]));
        object_method_typed(box, gensym("show"), (long)av.size(), av.data(), nullptr);
        settle();
    }
    DetailsComponent* comp() { return details_getcomponent(box); }
    // Empty as long as the component has not made its title.
    std::string title() { return comp()->title ? comp()->title->getText().toStdString() : ""; }
    // A button is made late, so its slot can still be null.
    bool shown(int i) { return comp()->buttons[i] && comp()->buttons[i]->isVisible(); }

    t_object* box = nullptr;
    t_object* listener = nullptr;
    std::vector<std::string> heard;
};

// Gives words to button1 alone, which leaves button2 to be set later by a test. The default title
// is shown as deftitle and defdigest joined by " - ".
const char kAttributes[] =
    "deftitle inspector ; defdigest \"what it is\" ; defdesc \"Select a box.\" ; "
    "button1 makeone \"Make One\" ; bgcolor 1. 1. 1. 1. ; defaultbgcolor 0.9 0.9 0.9 1. ; "
    "titlecolor 0. 0. 0. 1. ; defaulttitlecolor 0.3 0.3 0.3 1. ; textcolor 0.2 0.2 0.2 1. ; linkcolor 0. 0. 1. 1.";

struct ShowCase {
    const char* what;
    std::vector<const char*> words;
    std::string title, description;
    bool buttons;
};

TEST_F(DetailsWindow, DefaultsShowWithoutButtonsAndAClassShowsItsNameWithThem)
{
    open(300, kAttributes);
    // The order matters: the empty name comes after "metro", so it proves that the defaults return
    // and the buttons disappear again.
    const ShowCase cases[] = {
        {"no class", {}, "inspector - what it is", "Select a box.", false},
        {"a class without reference data", {"metro", "object"}, "metro", "", true},
        {"an empty name", {""}, "inspector - what it is", "Select a box.", false},
    };
    for (const ShowCase& c : cases) {
        show(c.words);
        EXPECT_EQ(title(), c.title) << c.what;
        EXPECT_EQ(comp()->description.toStdString(), c.description) << c.what;
        EXPECT_EQ(shown(0), c.buttons) << c.what;
        t_symbol* name = nullptr;
        object_method(box, gensym("getname"), &name);
        EXPECT_STREQ(name->name, c.words.empty() ? "" : c.words[0]) << c.what;
    }
}

TEST_F(DetailsWindow, ButtonsAreMadeOnceAtTheFirstShowThatFindsTheirWords)
{
    open(300, kAttributes);
    show({"metro"});
    ASSERT_TRUE(shown(0));
    // button2 has no words yet, so showing a class makes no button for it.
    EXPECT_FALSE(comp()->buttons[1]);
    set("button1 other Other ; button2 refresh Refresh");
    show({"metro"});
    // New words for a button that exists change neither its text nor its action, while button2,
    // which had none before, is made by this show.
    EXPECT_EQ(comp()->buttons[0]->getButtonText(), "Make One");
    EXPECT_STREQ(comp()->actions[0]->name, "makeone");
    ASSERT_TRUE(shown(1));
    EXPECT_GT(comp()->buttons[1]->getX(), comp()->buttons[0]->getRight() + 14);
    EXPECT_EQ(comp()->buttons[1]->getY(), comp()->getHeight() - 25);
    // The mouse events go to the window, so a point 8, 8 inside the button is converted to window
    // coordinates.
    auto at = peer()->getComponent().getLocalPoint(comp()->buttons[1].get(),
                                                    juce::Point<float>(8, 8));
    // A move, a press and a release, as a real click arrives. Comparing the whole list below shows
    // that one action was sent, and from the right button.
    mouse(at, {}, 0);
    mouse(at, {}, juce::ModifierKeys::leftButtonModifier);
    mouse(at, {}, 0);
    settle();
    EXPECT_EQ(heard, std::vector<std::string>{"refresh"});
    viewtest_save_picture(render(view), "details.png");
}

TEST_F(DetailsWindow, ANarrowBoxWrapsTheTitleAndMovesTheDescriptionDown)
{
    open(300, kAttributes);
    set("defdigest \"a digest long enough to need a second line in a narrow box\"");
    show({});
    // Measured at the full width first, as the base for the comparison after narrowing.
    const float wide = comp()->titlelayout.getHeight();
    const int lines = comp()->titlelayout.getNumLines();
    // The component is resized directly and read without waiting, so the layout must be redone
    // within the resize.
    comp()->setSize(120, comp()->getHeight());
    EXPECT_GT(comp()->titlelayout.getNumLines(), lines + 1);
    EXPECT_GT(comp()->titlelayout.getHeight(), wide * 1.5f);
    viewtest_save_picture(comp()->createComponentSnapshot(comp()->getLocalBounds()),
                          "details-narrow.png");
}

}  // namespace
