// Closing windows: held windows hide, dirty ones ask to save, dependent
// subpatcher windows ask after their parent, and closing all windows takes
// those with a close button first and stops at a refusal.

#include "windows/window_fixture.h"

#include "patcher/patcher_internal.h"
#include "shell/jdialog.h"
#include "support/kept_classes.h"

namespace {

// Gives back jwind_close's result: 0 when the window closed or was only hidden, -1 when something
// refused. A 0 alone therefore doesn't prove the window is gone; open_window tells the two apart.
long close_window(stub_owner* o) { return jwind_close(o->wind); }

// Closing for real leaves the owner's wind null, while a hidden window keeps it, so hidden still
// counts as open here.
bool open_window(stub_owner* o) { return o->wind != nullptr; }

// Answers "parentpatcher" for a patcher whose box is not there: a view's
// stand-in naming the parent.
struct parent_link {
    // Must stay the first member: the same address is used as a parent_link by the method and as a
    // t_object when it is stored in a patcher's assoc.
    t_object ob;
    t_object* parent;
};

void parent_link_parentpatcher(parent_link* x, t_object** out) { *out = x->parent; }

t_class* parent_link_class()
{
    // The static makes the class once, on the first call; later calls get the same pointer.
    static t_class* c = test_nobox_class("windtest_parentlink", (long)sizeof(parent_link),
                                         (method)parent_link_parentpatcher, "parentpatcher",
                                         A_CANT);
    return c;
}

}  // namespace

TEST(Closing, AHeldWindowOnlyHides)
{
    stub_owner* o = stub_owner_new(0, 0, 300, 200);
    object_method(o->wind, gensym("vis"));
    // This is what turns the close below into a hide: the result is still 0, but the owner's
    // closes count stays at 0.
    object_method(o->wind, gensym("retain"));
    EXPECT_TRUE(o->wind->window->isVisible());
    EXPECT_EQ(close_window(o), 0);
    EXPECT_TRUE(open_window(o));
    EXPECT_FALSE(o->wind->window->isVisible());
    EXPECT_EQ(o->closes, 0);
    stub_owner_free(o);
}

TEST(Closing, ADirtyWindowAsksAndCancelKeepsIt)
{
    stub_owner* o = stub_owner_new(0, 0, 300, 200);
    o->filename = gensym("song.kivpat");
    o->dirty = 1;
    {
        // Each AlertAnswers has its own scope, so the second round starts with fresh answers and
        // an empty list of questions.
        AlertAnswers answers({"Cancel"});
        EXPECT_EQ(close_window(o), -1);
        EXPECT_EQ(answers.questions(),
                  (std::vector<std::string>{"Save changes to song.kivpat before closing?"}));
    }
    EXPECT_TRUE(open_window(o));
    EXPECT_EQ(o->dirty, 1);
    {
        AlertAnswers answers({"Don't Save"});
        EXPECT_EQ(close_window(o), 0);
        EXPECT_EQ(answers.questions().size(), 1u);
    }
    EXPECT_FALSE(open_window(o));
    // "Don't Save" clears the dirty flag as well as closing; Cancel above left it at 1.
    EXPECT_EQ(o->dirty, 0);
    EXPECT_EQ(o->closes, 1);
    stub_owner_free(o);
}

// The question once went into its 2,048 bytes with the name at any length.
TEST(Closing, ALongNameAsksAQuestionCutToItsBuffer)
{
    stub_owner* o = stub_owner_new(0, 0, 300, 200);
    const std::string name(5000, 'n');
    o->filename = gensym(name.c_str());
    o->dirty = 1;
    {
        AlertAnswers answers({"Cancel"});
        EXPECT_EQ(close_window(o), -1);
        ASSERT_EQ(answers.questions().size(), 1u);
        const std::string asked = answers.questions()[0];
        // 2,047 characters and the ending zero fill the 2,048 bytes, so a 5,000-character name has
        // to be cut.
        EXPECT_LE(asked.size(), 2047u);
        // With position 0, rfind can match only at the very start, so this checks the prefix.
        EXPECT_EQ(asked.rfind("Save changes to nnn", 0), 0u);
    }
    o->dirty = 0;
    stub_owner_free(o);
}

TEST(Closing, AFailedSaveKeepsTheWindowOpenAndDirty)
{
    stub_owner* o = stub_owner_new(0, 0, 300, 200);
    juce::TemporaryFile file(".kivpat");
    // TemporaryFile only picks a name; create() puts a real file there for filepath to point at.
    ASSERT_TRUE(file.getFile().create());
    o->filepath = gensym(file.getFile().getFullPathName().toRawUTF8());
    o->dirty = 1;
    o->saveresult = -1;
    {
        // The failed save goes on to the save dialog, which answers
        // cancelled here.
        g_kiv_testing_dialogsuppress = 1;
        AlertAnswers answers({"Save"});
        EXPECT_EQ(close_window(o), -1);
        g_kiv_testing_dialogsuppress = 0;
    }
    EXPECT_TRUE(open_window(o));
    EXPECT_EQ(o->dirty, 1);
    EXPECT_EQ(o->closes, 0);
    // Failed attempts count too, so saves is 1 here and 2 after the save that works.
    EXPECT_EQ(o->saves, 1);
    // A save that works closes the window clean.
    o->saveresult = 0;
    {
        AlertAnswers answers({"Save"});
        EXPECT_EQ(close_window(o), 0);
    }
    EXPECT_EQ(o->saves, 2);
    EXPECT_EQ(o->closes, 1);
    EXPECT_EQ(o->dirty, 0);
    stub_owner_free(o);
}

TEST(Closing, AnOwnersOkcloseAnswerDecides)
{
    struct Case {
        short answer;
        long result;
        long closes;
        char dirty;
    };
    // Read as answer, result, closes, dirty: 4 refuses and changes nothing, 3 closes but leaves
    // the dirty flag set, 2 closes and clears it.
    const Case cases[] = {{4, -1, 0, 1}, {3, 0, 1, 1}, {2, 0, 1, 0}};
    for (const auto& c : cases) {
        stub_owner* o = stub_owner_new(0, 0, 300, 200, juce::Colours::white, true);
        std::vector<std::string> log;
        o->log = &log;
        o->title = gensym("piece");
        o->dirty = 1;
        o->okanswer = c.answer;
        // Not expected to be used: should an alert appear after all, its question is recorded and
        // the check for no questions fails.
        AlertAnswers answers({"Cancel"});
        EXPECT_EQ(close_window(o), c.result) << c.answer;
        EXPECT_TRUE(answers.questions().empty()) << c.answer;  // no alert
        EXPECT_EQ(o->closes, c.closes) << c.answer;
        EXPECT_EQ(o->dirty, c.dirty) << c.answer;
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0], "okclose Save changes to piece before closing?");
        stub_owner_free(o);
    }
}

TEST(Closing, ADirtySubpatcherWindowAsksSecondAndItsCancelKeepsBoth)
{
    auto* top = (t_object*)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    auto* sub = (t_object*)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(sub, nullptr);
    auto* link = (parent_link*)object_alloc(parent_link_class());
    link->parent = top;
    reinterpret_cast<t_jpatcher*>(sub)->assoc = &link->ob;
    // Checks the link before it is relied on: the second question depends on sub leading to top.
    ASSERT_EQ(jpatcher_get_parentpatcher(sub), top);

    stub_owner* parent = stub_owner_new(0, 0, 300, 200);
    stub_owner* child = stub_owner_new(0, 0, 200, 100);
    // The two owners are tied only through their patchers; neither stub points at the other.
    parent->patcher = top;
    parent->title = gensym("main");
    parent->dirty = 1;
    child->patcher = sub;
    child->title = gensym("inner");
    child->dirty = 1;
    {
        // Answers are used in order: "Don't Save" goes to main, "Cancel" to inner. The one refusal
        // makes the whole close -1, and main stays open despite its own answer.
        AlertAnswers answers({"Don't Save", "Cancel"});
        EXPECT_EQ(close_window(parent), -1);
        EXPECT_EQ(answers.questions(),
                  (std::vector<std::string>{"Save changes to main before closing?",
                                            "Save changes to inner before closing?"}));
    }
    EXPECT_TRUE(open_window(parent));
    EXPECT_TRUE(open_window(child));
    EXPECT_EQ(child->dirty, 1);

    stub_owner_free(child);
    stub_owner_free(parent);
    // Unhooked before link is freed, so sub doesn't hold a dangling pointer when its own turn
    // comes.
    reinterpret_cast<t_jpatcher*>(sub)->assoc = nullptr;
    object_free(link);
    object_free(sub);
    object_free(top);
}

TEST(Closing, CloseAllTakesWindowsWithACloseButtonFirstAndStopsAtARefusal)
{
    std::vector<std::string> log;
    auto make = [&](const char* title, bool closebutton) {
        stub_owner* o = stub_owner_new(0, 0, 200, 100);
        o->title = gensym(title);
        o->log = &log;
        if (!closebutton)
            object_attr_setlong(o->wind, gensym("hasclose"), 0);
        return o;
    };
    stub_owner* a = make("a", false);
    stub_owner* b = make("b", true);
    stub_owner* c = make("c", true);
    EXPECT_EQ(jwind_closeall(), 0);
    // c and b have a close button and go newest first; a, without one, comes last.
    EXPECT_EQ(log, (std::vector<std::string>{"close c", "close b", "close a"}));
    // The owners outlive their windows, so each is still freed after its window has closed.
    for (auto* o : {a, b, c})
        stub_owner_free(o);

    log.clear();
    a = make("a", false);
    b = make("b", true);
    c = make("c", true);
    // c closes first, then b refuses: b logs no close, and a is never reached.
    b->forbid = 1;
    EXPECT_EQ(jwind_closeall(), -1);
    EXPECT_EQ(log, (std::vector<std::string>{"close c"}));
    EXPECT_TRUE(open_window(a));
    EXPECT_TRUE(open_window(b));
    for (auto* o : {a, b, c})
        stub_owner_free(o);
}

TEST(Closing, AModalComponentRefusesTheClose)
{
    stub_owner* o = stub_owner_new(0, 0, 300, 200);
    object_method(o->wind, gensym("vis"));
    juce::Component modal;
    modal.setSize(50, 50);
    modal.addToDesktop(0);
    // Returns at once instead of running a loop, so the close is tried while the component is
    // still modal. The owner is neither dirty nor retained, which leaves the modal state as the
    // reason for the -1.
    modal.enterModalState(false);
    EXPECT_EQ(close_window(o), -1);
    EXPECT_TRUE(open_window(o));
    modal.exitModalState(0);
    modal.removeFromDesktop();
    stub_owner_free(o);
}
