// object_reveal_test.cpp: finding an object's patcher view, opening one when
// asked, and what the view is sent to tint or inspect boxes; a patcher a
// bpatcher box shows revealed in a window of its own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "tools/console.h"
#include "view/bpatcher_box.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

// A view of the tests' own: what it is sent, as the owner that opens it
// hands it out.
struct t_probeview {
    t_object ob;
    long tinged;         // the count of the last "tinge"
    long inspected;      // the atoms of the last "inspector", -1 before one
    t_object* first;     // the first object atom of the last "inspector"
};

t_class* s_probe = nullptr;

void* probe_tinge(t_probeview* x, long n, t_atom*, t_atom*, long, long, long)
{
    x->tinged = n;
    return nullptr;
}

void probe_inspector(t_probeview* x, t_symbol*, long ac, t_atom* av)
{
    x->inspected = ac;
    x->first = ac > 0 ? (t_object*)atom_getobj(av) : nullptr;
}

void* probe_vis(t_probeview*) { return nullptr; }

// The associated owner answers "openassoc" with the probe view.
void* probe_openassoc(t_probeview* x, t_object*) { return x; }

t_probeview* probe_new()
{
    if (!s_probe) {
        s_probe = class_new("probeview", nullptr, nullptr, (long)sizeof(t_probeview), nullptr, 0,
                            0);
        class_addmethod(s_probe, (method)probe_tinge, "tinge", A_CANT, 0);
        class_addmethod(s_probe, (method)probe_inspector, "inspector", A_GIMME, 0);
        class_addmethod(s_probe, (method)probe_vis, "vis", 0);
        class_addmethod(s_probe, (method)probe_openassoc, "openassoc", A_CANT, 0);
        class_register(gensym("nobox"), s_probe);
    }
    auto* x = (t_probeview*)object_alloc(s_probe);
    x->tinged = 0;
    x->inspected = -1;
    x->first = nullptr;
    return x;
}

long views_of(t_object* patcher) { return (long)object_attr_getlong(patcher, gensym("numviews")); }

}  // namespace

TEST(ObjectReveal, ShowingIfVisibleOpensNothingAndShowingOpensAView)
{
    ViewPatcher p;
    t_object* a = p.box("a", 20, 20, 40, 20, juce::Colours::red);
    ASSERT_EQ(views_of(p.obj), 0);
    object_show_ifvisible(1, &a, nullptr);
    EXPECT_EQ(views_of(p.obj), 0);
    EXPECT_EQ(object_reveal(a, 0), nullptr);
    object_show(1, &a, nullptr);
    EXPECT_EQ(views_of(p.obj), 1);
    t_object* view = (t_object*)object_reveal(a, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_NE(rec(view)->canvas->transientTinge, nullptr) << "the box is tinted";
    object_free(view);
}

TEST(ObjectReveal, AnObjectWithoutPatcherRevealsNothing)
{
    t_probeview* loose = probe_new();
    t_object* obj = &loose->ob;
    EXPECT_EQ(object_reveal(obj, 1), nullptr);
    EXPECT_EQ(object_reveal(nullptr, 1), nullptr);
    object_show(1, &obj, nullptr);
    object_inspect(1, &obj);
    object_free(loose);
}

TEST(ObjectReveal, TintingTakesAtMostTheAtomsItHas)
{
    t_probeview* view = probe_new();
    struct Case {
        long count;
        long sent;
    };
    const Case cases[] = {{1, 1}, {256, 256}, {300, 256}};
    std::vector<t_object*> objects(300, &view->ob);
    for (const Case& c : cases) {
        object_tinge(&view->ob, c.count, objects.data(), nullptr);
        EXPECT_EQ(view->tinged, c.sent) << c.count;
    }
    object_free(view);
}

TEST(ObjectReveal, TheOwnersViewIsRevealedAndSentTheBoxesToInspect)
{
    ViewPatcher p;
    t_object* a = p.box("a", 20, 20, 40, 20, juce::Colours::red);
    t_object* b = p.box("b", 80, 20, 40, 20, juce::Colours::blue);
    t_probeview* view = probe_new();
    object_method(p.obj, gensym("setassoc"), view);
    EXPECT_EQ(object_reveal(a, 1), view);
    t_object* objects[2] = {a, b};
    object_inspect(2, objects);
    EXPECT_EQ(view->inspected, 2);
    EXPECT_EQ(view->first, a) << "the first object's box";
    object_show(2, objects, nullptr);
    EXPECT_EQ(view->tinged, 2);
    EXPECT_EQ(views_of(p.obj), 0) << "no view of its own opened";
    object_method(p.obj, gensym("setassoc"), nullptr);
    object_free(view);
}

// An object in a patcher that a bpatcher box shows is revealed in a view of
// that patcher of its own, not in the box.
TEST(ObjectReveal, AnObjectInABpatcherIsRevealedInAWindowNotInTheBox)
{
    jbpatcher_initclass();
    ViewPatcher parent;
    t_object* parentview = parent.view();
    ASSERT_NE(parentview, nullptr);
    t_dictionary* d = dictionary_new();
    dictionary_appendsym(d, gensym("kivclass"), gensym("bpatcher"));
    dictionary_appendsym(d, gensym("id"), gensym("bp"));
    t_atom r[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, i < 2 ? 10 : 200);
    dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
    t_atom a, rv;
    atom_setobj(&a, d);
    atom_setobj(&rv, nullptr);
    jpatcher_newobject(parent.obj, gensym("newobject"), 1, &a, &rv);
    object_free(d);
    auto* bp = (t_jbpatcher*)atom_getobj(&rv);
    ASSERT_NE(bp, nullptr);
    object_attr_setchar(bp, gensym("embed"), 1);
    ASSERT_TRUE(bp->haspatcher);
    t_object* inner = bp->box.firstin;
    ASSERT_NE(inner, nullptr);
    t_object* box = make_box_text(inner, "in-1", "t i", 10, 10);
    ASSERT_NE(box, nullptr);
    t_object* boxview = bpatcher_innerview(bp, parentview);
    ASSERT_NE(boxview, nullptr);
    ASSERT_EQ(views_of(inner), 1);

    auto* shown = (t_object*)object_reveal(box, 1);
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown, boxview);
    EXPECT_EQ(views_of(inner), 2);
    if (shown != boxview)
        object_free(shown);
    object_free(parentview);
}
