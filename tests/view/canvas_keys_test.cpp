// canvas_keys_test.cpp: keys typed into a canvas: selecting a neighbour,
// deleting, the key delegate and the key-down and key-up reports.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/kiv_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attributes.h"
#include "kiv/object_attributes.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/preferences.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "patcher/box_internal.h"
#include "kiv/jbox.h"
#include "view/circle_menu.h"
#include "view/cord_editing.h"
#include "view/inspector_button.h"
#include "view/patcherview_find.h"
#include "view/textfield_component.h"
#include "view/textfield_editor.h"
#include "view/view_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

std::vector<std::string>& reports()
{
    static std::vector<std::string> r;
    return r;
}

void on_keydown(long character, long, long, long) { reports().push_back("down " + std::to_string(character)); }
void on_keyup(long character, long, long, long) { reports().push_back("up " + std::to_string(character)); }

// A key delegate that takes the keys it is told to and notes all it hears.
struct t_delegate {
    t_object ob;
    long take;
};
t_class* s_delegate = nullptr;

long delegate_key(t_delegate* x, t_object*, long, long, long character)
{
    reports().push_back("delegate key " + std::to_string(character));
    return x->take;
}

long delegate_keyup(t_delegate*, t_object*, long, long, long character)
{
    reports().push_back("delegate keyup " + std::to_string(character));
    return 0;
}

t_delegate* delegate_new()
{
    if (!s_delegate) {
        s_delegate = class_new("keytestdelegate", nullptr, nullptr, (long)sizeof(t_delegate),
                               nullptr, 0);
        class_addmethod(s_delegate, (method)delegate_key, "key", A_CANT, 0);
        class_addmethod(s_delegate, (method)delegate_keyup, "keyup", A_CANT, 0);
        class_register(S("nobox"), s_delegate);
    }
    auto* x = (t_delegate*)object_alloc(s_delegate);
    x->take = 0;
    return x;
}

struct Keys : ::testing::Test {
    ViewPatcher p;
    t_object* view = nullptr;
    void SetUp() override
    {
        reports().clear();
        p.box("a", 20, 20, 60, 30, juce::Colours::red);
        p.box("b", 120, 20, 60, 30, juce::Colours::green);
        p.cord("a", "b");
        S("##keylistener##")->thing = (t_object*)(void*)&on_keydown;
        S("##keyuplistener##")->thing = (t_object*)(void*)&on_keyup;
    }
    void TearDown() override
    {
        // Whatever a test left held goes up before the next.
        if (view)
            canvas()->keyStateChangedFromContentComponent();
        S("##keylistener##")->thing = nullptr;
        S("##keyuplistener##")->thing = nullptr;
        if (view)
            object_free(view);
        patcherview_test_startunlocked(0);
        patcherview_test_keyrepeat(0);
    }
    void open(bool unlocked)
    {
        patcherview_test_startunlocked(unlocked ? 1 : 0);
        view = p.view();
        patcherview_test_startunlocked(0);
        ASSERT_NE(view, nullptr);
    }
    PatcherComponent* canvas() { return rec(view)->canvas; }
    bool press(const juce::KeyPress& k) { return canvas()->getContent()->keyPressed(k); }
    BoxComponent* comp(const char* id) { return canvas()->boxComponentFromBox(p.byid(id)); }
};

TEST_F(Keys, CommandArrowsSelectTheFirstBoxThenItsNeighbour)
{
    open(true);
    const juce::KeyPress right(juce::KeyPress::rightKey, juce::ModifierKeys::commandModifier, 0);
    EXPECT_TRUE(press(right));
    ASSERT_EQ(canvas()->boxSelection.getNumSelected(), 1);
    EXPECT_EQ(canvas()->boxSelection.getSelectedItem(0)->getObject(),
              jpatcher_get_firstobject(p.obj));
    canvas()->boxSelection.selectOnly(comp("a"));
    EXPECT_TRUE(press(right));
    ASSERT_EQ(canvas()->boxSelection.getNumSelected(), 1);
    EXPECT_EQ(canvas()->boxSelection.getSelectedItem(0), comp("b"));
    // Nothing further right: not used, and not reported either.
    reports().clear();
    EXPECT_FALSE(press(right));
    EXPECT_TRUE(reports().empty());
}

TEST_F(Keys, DeleteRemovesTheSelectionAndTabClearsIt)
{
    open(true);
    canvas()->boxSelection.selectOnly(comp("a"));
    EXPECT_TRUE(press(juce::KeyPress(juce::KeyPress::tabKey)));
    EXPECT_EQ(canvas()->boxSelection.getNumSelected(), 0);
    canvas()->boxSelection.selectOnly(comp("a"));
    canvas()->lineSelection.addToSelection(canvas()->lineComponents()[0]);
    EXPECT_TRUE(press(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_EQ(p.byid("a"), nullptr);
    EXPECT_EQ(cord_count(p.obj), 0);
}

TEST_F(Keys, UnusedKeysReachTheDelegateEvenLocked)
{
    for (bool unlocked : {false, true}) {
        SCOPED_TRACE(unlocked);
        open(unlocked);
        t_delegate* d = delegate_new();
        rec(view)->keydelegate = (t_object*)d;
        reports().clear();
        EXPECT_FALSE(press(juce::KeyPress('q', {}, 'q')));
        d->take = 1;
        EXPECT_TRUE(press(juce::KeyPress('q', {}, 'q')));
        canvas()->keyStateChangedFromContentComponent();
        EXPECT_EQ(reports(), (std::vector<std::string>{"delegate key 113", "down 113",
                                                        "delegate key 113", "up 113", "down 113",
                                                        "up 113", "delegate keyup 113"}));
        rec(view)->keydelegate = nullptr;
        object_free(d);
        object_free(view);
        view = nullptr;
    }
}

TEST_F(Keys, AReleasedKeyIsReportedUpOnce)
{
    open(false);
    press(juce::KeyPress('a', {}, 'a'));
    canvas()->keyStateChangedFromContentComponent();
    canvas()->keyStateChangedFromContentComponent();
    EXPECT_EQ(reports(), (std::vector<std::string>{"down 97", "up 97"}));
}

// However often the platform repeats a held key, its listeners hear it go
// down once and up once.
TEST_F(Keys, AHeldKeyGoesDownAndUpOnceWhateverItsRepeats)
{
    open(false);
    const juce::KeyPress a('a', {}, 'a');
    press(a);
    patcherview_test_keyrepeat(1);
    for (int i = 0; i < 3; i++)
        press(a);
    patcherview_test_keyrepeat(0);
    canvas()->keyStateChangedFromContentComponent();
    EXPECT_EQ(reports(), (std::vector<std::string>{"down 97", "up 97"}));
}

// A cord being drawn takes every key without acting on it, and Escape
// gives the cord up.
TEST_F(Keys, ACordBeingDrawnTakesEveryKeyAndEscapeAbandonsIt)
{
    open(true);
    t_delegate* d = delegate_new();
    rec(view)->keydelegate = (t_object*)d;
    canvas()->boxSelection.selectOnly(comp("a"));
    t_rect before{};
    jbox_get_patching_rect(p.byid("a"), &before);
    ASSERT_NE(cordedit_startconnecting(canvas(), p.byid("a"), 0, true), nullptr);
    ASSERT_TRUE(canvas()->hasPendingLines());
    reports().clear();
    for (const juce::KeyPress& k : {juce::KeyPress(juce::KeyPress::rightKey),
                                    juce::KeyPress(juce::KeyPress::deleteKey),
                                    juce::KeyPress('q', {}, 'q')}) {
        EXPECT_TRUE(press(k)) << k.getTextDescription();
        EXPECT_TRUE(canvas()->hasPendingLines());
    }
    t_rect after{};
    ASSERT_NE(p.byid("a"), nullptr);
    jbox_get_patching_rect(p.byid("a"), &after);
    EXPECT_EQ(after.x, before.x);
    // Neither the delegate nor the key listeners heard of them.
    EXPECT_TRUE(reports().empty());
    EXPECT_TRUE(press(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(canvas()->hasPendingLines());
    EXPECT_EQ(cord_count(p.obj), 1);
    rec(view)->keydelegate = nullptr;
    object_free(d);
}

// Escape takes away a box's inspector button or circle menu, and is then
// not left to close the find bar.
TEST_F(Keys, EscapeRemovesTheInspectorButtonOrTheCircleMenu)
{
    open(true);
    object_method(view, S("executefind"), (void*)"x");
    for (bool ring : {false, true}) {
        SCOPED_TRACE(ring);
        if (ring)
            canvas()->showCircleMenuFor(comp("a"));
        else
            canvas()->showInspectorButtonFor(comp("a"));
        ASSERT_TRUE(canvas()->getCircleMenu() || canvas()->getInspectorButton());
        EXPECT_TRUE(press(juce::KeyPress(juce::KeyPress::escapeKey)));
        EXPECT_EQ(canvas()->getCircleMenu(), nullptr);
        EXPECT_EQ(canvas()->getInspectorButton(), nullptr);
        t_findbar_state bar{};
        patcherview_findbar_state(view, &bar);
        EXPECT_TRUE(bar.visible);
    }
}

TEST_F(Keys, AnUnusedEscapeClosesTheFindBar)
{
    open(true);
    object_method(view, S("executefind"), (void*)"x");
    t_findbar_state bar{};
    patcherview_findbar_state(view, &bar);
    ASSERT_TRUE(bar.visible);
    EXPECT_FALSE(press(juce::KeyPress(juce::KeyPress::escapeKey)));
    patcherview_findbar_state(view, &bar);
    EXPECT_FALSE(bar.visible);
}

// A box's text opens at a key typed on it alone: at Return, and at any key
// when typing edits the selected box; the key is the first of the text.
TEST_F(Keys, ATypedKeyOpensTheOneSelectedBoxsText)
{
    // The preference lives on the application object.
    m_obj_init();
    make_box_text(p.obj, "obj-1", "pack 0 0", 20, 100);
    open(true);
    auto box = [&] { return canvas()->boxComponentFromBox(p.byid("obj-1")); };
    ASSERT_NE(box()->getTextfieldComponent(), nullptr);
    // With a cord selected as well, no box is the one.
    canvas()->boxSelection.selectOnly(box());
    canvas()->lineSelection.addToSelection(canvas()->lineComponents()[0]);
    press(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(box()->getTextfieldComponent()->getEditor(), nullptr);
    canvas()->lineSelection.deselectAll();

    const juce::KeyPress x('x', {}, 'x');
    struct Case {
        char autoedit;
        juce::KeyPress key;
        bool opens;
        const char* text;
    } cases[] = {
        {0, x, false, ""},
        {0, juce::KeyPress(juce::KeyPress::returnKey), true, "pack 0 0"},
        {1, juce::KeyPress('x', juce::ModifierKeys::altModifier, 'x'), false, ""},
        {1, juce::KeyPress(juce::KeyPress::escapeKey), false, ""},
        // Last: entering the new text makes a new box of it.
        {1, x, true, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.getTextDescription() + " autoedit " + juce::String((int)c.autoedit));
        preferences_setchar("autoboxedit_patching", c.autoedit);
        canvas()->boxSelection.selectOnly(box());
        press(c.key);
        TextfieldComponent* tf = box()->getTextfieldComponent();
        ASSERT_EQ(tf->getEditor() != nullptr, c.opens);
        if (!c.opens)
            continue;
        EXPECT_EQ(tf->getEditor()->getText(), c.text);
        // Opened, it is no longer selected.
        EXPECT_EQ(canvas()->boxSelection.getNumSelected(), 0);
        canvas()->endEditBox();
    }
    preferences_setchar("autoboxedit_patching", 0);
}

// What the test key command heard: its arguments and where it ran.
std::vector<std::string>& commands()
{
    static std::vector<std::string> c;
    return c;
}

void view_keytestcommand(t_object*, long n, t_atom* av, double x, double y)
{
    std::string s = std::to_string(n);
    for (long i = 0; i < n; i++)
        s += " " + std::to_string((long)atom_getlong(av + i));
    commands().push_back(s + " at " + std::to_string((long)x) + " " + std::to_string((long)y));
}

TEST_F(Keys, AKeyCommandRunsAtTheMouseSnappedToTheGrid)
{
    // The key commands live on the application object.
    m_obj_init();
    class_addmethod(patcherview_class(), (method)view_keytestcommand, "keytestcommand", A_CANT,
                    0);
    t_atom def[4];
    atom_setsym(def, S("j"));
    atom_setsym(def + 1, S("patcher"));
    atom_setsym(def + 2, S("keytestcommand"));
    atom_setlong(def + 3, 7);
    object_method_typed(S("kiv")->thing, S("definecommand"), 4, def, nullptr);
    double grid[2] = {10, 10};
    object_attr_setdouble_array(p.obj, S("gridsize"), 2, grid);
    open(true);
    rec(view)->gridsnap = 1;
    commands().clear();
    // The mouse over canvas point (23, 47).
    int cx = 0, cy = 0;
    canvas()->canvasToComponentPosition(canvas()->getContent(), 23, 47, &cx, &cy);
    juce::Desktop::setMousePosition(canvas()->getContent()->localPointToGlobal(juce::Point<int>(cx, cy)));
    // The other case of the letter finds the command too.
    EXPECT_TRUE(press(juce::KeyPress('J', juce::ModifierKeys::shiftModifier, 'J')));
    EXPECT_EQ(commands(), std::vector<std::string>{"1 7 at 20 50"});
    // Locked, keys run no commands.
    commands().clear();
    object_free(view);
    open(false);
    press(juce::KeyPress('j', {}, 'j'));
    EXPECT_TRUE(commands().empty());
}

// Locked, Tab leaves a box for the one its `nextfocus` names, when that one
// takes the keys; otherwise the canvas gets them.
TEST_F(Keys, LockedTabFollowsTheNextFocusName)
{
    open(false);
    // A box whose class names its focus successor.
    object_addattr(p.byid("a"), attribute_new("nextfocus", S("symbol"), 0,
                                              (method)jbox_attrgetnextfocus,
                                              (method)jbox_attrsetnextfocus));
    object_attr_setsym(p.byid("a"), S("nextfocus"), S("b"));
    ASSERT_EQ(object_attr_getsym(p.byid("a"), S("nextfocus")), S("b"));
    std::unique_ptr<juce::ComponentTraverser> traverser =
        canvas()->getContent()->createFocusTraverser();
    // b does not take the keys yet.
    EXPECT_EQ(traverser->getNextComponent(comp("a")), canvas()->getContent());
    reinterpret_cast<t_jbox*>(p.byid("b"))->canhilite = 1;
    object_method(view, S("boxnotify"), S("canhilite"), p.byid("b"));
    EXPECT_EQ(traverser->getNextComponent(comp("a")), comp("b"));
    // b names nothing: back to the canvas.
    EXPECT_EQ(traverser->getNextComponent(comp("b")), canvas()->getContent());
}

}  // namespace
