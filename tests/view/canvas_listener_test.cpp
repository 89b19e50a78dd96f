// canvas_listener_test.cpp: the canvas's listeners hear its events last
// registered first, once each however often they were added.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/atoms.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "view/view_fixture.h"

namespace {

// Frees a cord by way of the view, then the view itself, and compares what the recorders wrote
// into one shared vector. Since they share it, the order of its strings is the order in which the
// canvas called them. The listeners sit on the stack and are held by pointer, so those still
// registered must outlive the view, whose freeing calls them once more.
t_symbol* S(const char* s) { return gensym(s); }

struct Recorder : PatcherComponentListener {
    Recorder(std::vector<std::string>* heard, const char* name) : heard(heard), name(name) {}
    void freeingLine(PatcherComponent*, PatchlineComponent*) override
    {
        heard->push_back(name + " freeingLine");
    }
    void freeingPatcherComponent(PatcherComponent*) override
    {
        heard->push_back(name + " freeingPatcherComponent");
    }
    std::vector<std::string>* heard;
    std::string name;
};

// Sends the view `linenotify` with the atoms `free` and the cord, after which the canvas has no
// line component for that cord.
void free_cord_in_view(t_object* view, t_object* cord)
{
    t_atom a[2];
    atom_setsym(a, S("free"));
    atom_setobj(a + 1, cord);
    object_method_typed(view, S("linenotify"), 2, a, nullptr);
}

TEST(CanvasListeners, EachHearsOnceAndTheLastAddedHearsFirst)
{
    viewtest_setup();
    ViewPatcher p;
    p.box("a", 20, 20, 100, 60, juce::Colours::red);
    p.box("b", 200, 40, 80, 80, juce::Colours::green);
    t_object* cord = p.cord("a", "b");
    t_object* v = p.view();
    PatcherComponent* c = rec(v)->canvas;
    std::vector<std::string> heard;
    Recorder first(&heard, "first"), second(&heard, "second");
    // One that overrides nothing hears everything to no effect.
    PatcherComponentListener silent;
    c->addPatcherComponentListener(&silent);
    c->addPatcherComponentListener(&first);
    c->addPatcherComponentListener(&second);
    // Adding `first` again neither earns it a second call nor moves it ahead of `second`.
    c->addPatcherComponentListener(&first);
    ASSERT_NE(c->lineComponentFromLine(cord), nullptr);
    free_cord_in_view(v, cord);
    EXPECT_EQ(c->lineComponentFromLine(cord), nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"second freeingLine", "first freeingLine"}));

    heard.clear();
    c->removePatcherComponentListener(&second);
    object_free(v);
    EXPECT_EQ(heard, (std::vector<std::string>{"first freeingPatcherComponent"}));
}

}  // namespace
