// Finding windows: foreign top-level windows are counted but have no window
// object; untitled names count on; creation needs an owner; window-backed
// attributes need enough values; the active window and its view; the
// process coming to the foreground reaches every owner.

#include "windows/window_fixture.h"

TEST(WindowList, AForeignWindowIsCountedButHasNoWindowObject)
{
    long before = jwind_getcount();
    stub_owner* o = stub_owner_new(0, 0, 200, 100);
    juce::DocumentWindow foreign("tool", juce::Colours::grey, 0, true);
    EXPECT_EQ(jwind_getcount(), before + 2);
    int found = 0;
    for (long i = 0; i < jwind_getcount(); ++i) {
        t_object* w = jwind_getat(i);
        auto* tl = juce::TopLevelWindow::getTopLevelWindow((int)i);
        if (tl == &foreign) {
            EXPECT_EQ(w, nullptr);
        }
        if (w == (t_object*)o->wind)
            found++;
    }
    EXPECT_EQ(found, 1);
    EXPECT_EQ(jwind_getat(-1), nullptr);
    EXPECT_EQ(jwind_getat(jwind_getcount()), nullptr);
    stub_owner_free(o);
}

TEST(WindowList, UntitledNamesCountOnForBothCallers)
{
    std::string first = jwind_nextuntitled()->name;
    ASSERT_EQ(first.rfind("Untitled", 0), 0u);
    long n = std::stol(first.substr(8));
    EXPECT_EQ(std::string(jwind_nextuntitled()->name), "Untitled" + std::to_string(n + 1));
    // New patchers take their names from the same counter.
    EXPECT_EQ(std::string(wind_nextuntitledname()->name), "Untitled" + std::to_string(n + 2));
}

TEST(WindowList, NoOwnerGivesNoWindow)
{
    EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("jwind"), 0, nullptr), nullptr);
    t_atom a;
    atom_setlong(&a, 3);
    EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("jwind"), 1, &a), nullptr);
    atom_setobj(&a, nullptr);
    EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("jwind"), 1, &a), nullptr);
}

TEST(WindowList, TooFewValuesAreRefused)
{
    stub_owner* o = stub_owner_new(10, 20, 300, 200);
    auto bounds = o->wind->window->getBounds();
    t_atom a[4];
    for (int i = 0; i < 4; ++i)
        atom_setfloat(a + i, 50. * (i + 1));
    EXPECT_EQ(object_attr_setvalueof(o->wind, gensym("rect"), 3, a), -1);
    EXPECT_EQ(object_attr_setvalueof(o->wind, gensym("size"), 1, a), -1);
    EXPECT_EQ(o->wind->window->getBounds(), bounds);
    EXPECT_EQ(object_attr_setvalueof(o->wind, gensym("rect"), 4, a), 0);
    EXPECT_EQ(o->wind->window->getBounds(), juce::Rectangle<int>(50, 100, 150, 200));
    EXPECT_EQ(object_attr_setvalueof(o->wind, gensym("size"), 2, a), 0);
    EXPECT_EQ(o->wind->window->getBounds(), juce::Rectangle<int>(50, 100, 50, 100));
    stub_owner_free(o);
}

TEST(WindowList, TheActiveWindowGivesItsView)
{
    stub_owner* o = stub_owner_new(0, 0, 200, 100);
    object_method(o->wind, gensym("vis"));
    // A loaded window manager can drop the activation asked for as the window
    // maps; asking again is what a user's click would do.
    bool active = pump_until([&] { return jwind_getactive() == (t_object*)o->wind; }, 3000);
    for (int ask = 0; !active && ask < 5; ask++) {
        object_method(o->wind, gensym("bringtofront"));
        active = pump_until([&] { return jwind_getactive() == (t_object*)o->wind; }, 3000);
    }
    EXPECT_TRUE(active);
    EXPECT_EQ(o->wind->active, 1);
    EXPECT_GT(o->activations, 0);
    EXPECT_EQ(window_activetopview(), &o->ob);
    stub_owner_free(o);
}

TEST(WindowList, TheForegroundReachesEveryOwner)
{
    stub_owner* a = stub_owner_new(0, 0, 200, 100);
    stub_owner* b = stub_owner_new(0, 0, 200, 100);
    jwind_notifyprocessactive(0);
    jwind_notifyprocessactive(1);
    for (auto* o : {a, b}) {
        EXPECT_EQ(o->processactive[0], 1);
        EXPECT_EQ(o->processactive[1], 1);
    }
    stub_owner_free(a);
    stub_owner_free(b);
}

TEST(WindowList, AQuestionAboutAVanishedWindowIsNotFatal)
{
    // Once a window exists, an X error about a window that is gone (here one
    // that never was) is forgiven instead of ending the process.
    stub_owner* o = stub_owner_new(0, 0, 200, 100);
    ::Display* d = juce::XWindowSystem::getInstance()->getDisplay();
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        EXPECT_EQ(XQueryTree(d, (::Window)0x7ffffff0, &root, &parent, &children, &count), 0);
        XSync(d, False);
    }
    EXPECT_NE(jwind_getcount(), 0);
    stub_owner_free(o);
}
