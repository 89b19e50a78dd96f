// attr_attrs_shared_test.cpp: attribute sets that objects built alike share.
// Whatever one object changes through its own attributes stays its own, as
// if it had its own copies; objects that make the same change come to the
// same set; and once no more sets may be made, an object takes its own copy.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "object/attr_access_test_support.h"
#include "object/attr_sets_internal.h"
#include "support/atom_builders.h"

namespace {

// Any nonzero return reads as "error", so a missing attribute and a missing attr-attr look alike
// here. Symbols come back in quotes from atoms_text, which is why the tests compare with "'Hue'"
// and not "Hue".
std::string attrattr_text(void* x, const char* attr, const char* attrattr)
{
    // A count of 0 with a null pointer asks the read to allocate the atoms, which this function
    // then owns and frees once the text is made.
    long ac = 0;
    t_atom* av = nullptr;
    if (object_attr_attr_getvalueof((t_object*)x, gensym(attr), gensym(attrattr), &ac, &av))
        return "error";
    std::string text = atoms_text(ac, av);
    if (av)
        sysmem_freeptr(av);
    return text;
}

// A set of two value-holding attributes, "shade" (0, label "Shade", order 1)
// and "tone" ('warm', label "Tone"), made from a model as the parameters make
// theirs. A model alike gives the same set; another label another one.
t_attrset* shade_and_tone(const std::string& label = "Shade")
{
    t_object* model = attribute_new("model", gensym("atom"), 0, nullptr, nullptr);
    t_atom zero = L(0);
    object_addattr_atoms(model, "shade", "long", 0, 1, &zero);
    t_atom text = S(label.c_str());
    object_attr_addattr_atoms(model, "shade", "label", "symbol", 0, 1, &text);
    object_attr_addattr_parse(model, "shade", "order", "long", 0, "1");
    t_atom warm = S("warm");
    object_addattr_atoms(model, "tone", "symbol", 0, 1, &warm);
    object_attr_addattr_parse(model, "tone", "label", "symbol", 0, "Tone");
    // When a set comes back, the model is no longer this function's to free. On null it still is,
    // hence the free below.
    t_attrset* set = attrset_take(model);
    if (!set)
        object_free(model);
    return set;
}

// Objects handed out by member() begin on the very same set pointer, so a change that leaked from
// one into the set would show in the other. The object inside f is never put on the set.
struct SharedFixture {
    TargetFixture f{"attr_shared"};
    t_attrset* set;
    std::vector<Target*> made;

    explicit SharedFixture(const std::string& label = "Shade") : set(shade_and_tone(label)) {}
    ~SharedFixture()
    {
        // A destructor's body runs before its members are destroyed, so these objects go while f,
        // whose sets vector they point to, still exists.
        for (Target* t : made)
            object_free(t);
    }
    Target* member()
    {
        Target* t = f.another();
        made.push_back(t);
        object_attrset_use(t, set);
        return t;
    }
};

// One row: change is applied to x alone, then read is run on both objects and must give changed
// for x and unchanged for y.
struct Change {
    const char* what;
    std::function<void(Target*)> change;
    std::function<std::string(Target*)> read;
    const char* changed;
    const char* unchanged;
};

TEST(SharedAttributes, WhatOneObjectChangesStaysItsOwn)
{
    // Builds a reader for one attribute's label. The inner lambda copies the pointer and not the
    // text, which is enough because the names passed in are string literals.
    auto label = [](const char* attr) {
        return [=](Target* t) { return attrattr_text(t, attr, "label"); };
    };
    const Change cases[] = {
        {"an attr-attr's value",
         [](Target* t) {
             t_atom hue = S("Hue");
             object_attr_attr_setvalueof((t_object*)t, gensym("shade"), gensym("label"), 1, &hue);
         },
         label("shade"), "'Hue'", "'Shade'"},
        {"an attr-attr added",
         [](Target* t) { object_attr_addattr_parse((t_object*)t, "shade", "style", "symbol", 0, "onoff"); },
         [](Target* t) { return attrattr_text(t, "shade", "style"); }, "'onoff'", "error"},
        {"a value set by name",
         [](Target* t) { object_attr_setlong(t, gensym("shade"), 7); },
         [](Target* t) { return value_text(t, "shade"); }, "7", "0"},
        {"a value set by a message",
         [](Target* t) {
             t_atom eight = L(8);
             // An untyped message passes the atom count as a pointer-sized argument, so 1 is cast
             // to void*, followed by the address of the atoms.
             object_method(t, gensym("shade"), (void*)1, &eight);
         },
         [](Target* t) { return value_text(t, "shade"); }, "8", "0"},
        {"made invisible",
         [](Target* t) { object_attr_setinvisible((t_object*)t, gensym("tone"), 1); },
         [](Target* t) { return attrattr_text(t, "tone", "invisible"); }, "1", "error"},
        {"frozen",
         [](Target* t) { object_attr_freeze((t_object*)t, gensym("tone"), 1); },
         [](Target* t) { return attrattr_text(t, "tone", "freezevalue"); }, "'warm'", "error"},
        {"deleted",
         [](Target* t) { object_deleteattr(t, gensym("tone")); },
         [](Target* t) { return value_text(t, "tone"); }, "error", "'warm'"},
        {"deleted after its own copy was made",
         [](Target* t) {
             // With its own copy in place x has two sources for "tone", the copy and the set.
             // Deleting must hide both: were just the copy removed, the set's 'warm' would show
             // again instead of "error".
             object_attr_enforcelocal((t_object*)t, gensym("tone"));
             object_deleteattr(t, gensym("tone"));
         },
         [](Target* t) { return value_text(t, "tone"); }, "error", "'warm'"},
    };
    for (const Change& c : cases) {
        SCOPED_TRACE(c.what);
        // New objects for each row keep the changes from piling up, so a failure belongs to the
        // row named in the trace.
        SharedFixture s;
        ASSERT_NE(s.set, nullptr);
        Target* x = s.member();
        Target* y = s.member();
        c.change(x);
        EXPECT_EQ(c.read(x), c.changed);
        EXPECT_EQ(c.read(y), c.unchanged);
        // y reads as before whatever x did; so does x where it changed nothing.
        EXPECT_EQ(label("shade")(y), "'Shade'");
        EXPECT_EQ(value_text(y, "shade"), "0");
    }
}

// Sharing works by content: equal changes made separately end in one set, and undoing a change
// leads back to the set the object started from.
TEST(SharedAttributes, ObjectsMakingTheSameChangeComeToOneSetAndBackToTheFirst)
{
    SharedFixture s;
    Target* x = s.member();
    Target* y = s.member();
    t_atom hue = S("Hue");
    object_attr_attr_setvalueof((t_object*)x, gensym("shade"), gensym("label"), 1, &hue);
    // Counted after x's change and before y's. x's change may make a set, but y's equal change
    // must find that one and leave the count as it is.
    long sets = attrset_count();
    object_attr_attr_setvalueof((t_object*)y, gensym("shade"), gensym("label"), 1, &hue);
    EXPECT_EQ(attrset_count(), sets);
    EXPECT_NE(object_attrset_get(x), s.set);
    EXPECT_EQ(object_attrset_get(y), object_attrset_get(x));
    // The attribute objects are shared too, not just the set that lists them.
    EXPECT_EQ(object_attr_get(y, gensym("shade")), object_attr_get(x, gensym("shade")));
    t_atom back = S("Shade");
    object_attr_attr_setvalueof((t_object*)x, gensym("shade"), gensym("label"), 1, &back);
    EXPECT_EQ(object_attrset_get(x), s.set);
    EXPECT_EQ(attrset_count(), sets);
}

TEST(SharedAttributes, NamesComeFromTheClassThenTheSetInItsOrderThenTheObject)
{
    SharedFixture s;
    Target* x = s.member();
    t_atom one = L(1);
    object_addattr_atoms((t_object*)x, "extra", "long", 0, 1, &one);
    // "tone" gets its own copy after "extra" was added, so listing by the object's own additions
    // alone would give extra before tone. The expected order shows that the copy keeps its place
    // in the set.
    object_attr_enforcelocal((t_object*)x, gensym("tone"));
    long n = 0;
    t_symbol** names = nullptr;
    ASSERT_EQ(object_attr_getnames(x, &n, &names), 0);
    std::vector<std::string> tail;
    // Names the class knows are left out, since the order within the class is not what is tested
    // here.
    for (long i = 0; i < n; i++)
        if (!class_attr_get(s.f.c, names[i]))
            tail.push_back(names[i]->name);
    sysmem_freeptr(names);
    EXPECT_EQ(tail, (std::vector<std::string>{"shade", "tone", "extra"}));
}

TEST(SharedAttributes, AnAttributeAddedAlikeToObjectsIsOneAndAnnounced)
{
    SharedFixture s;
    Target* x = s.member();
    Target* y = s.member();
    // Attached to x alone and after x took its set, so the single message expected below is the
    // one for x's own "badge".
    ListenerFixture heard(x);
    for (Target* t : {x, y}) {
        t_atom one = L(1);
        t_object* badge = attribute_new_atoms("badge", gensym("long"), 0, 1, &one);
        object_addattr_parse(badge, "label", "symbol", 0, "Badge");
        ASSERT_EQ(object_addattr_shared(t, badge), 0);
    }
    // Two separate badge objects were built with equal content, yet both lookups must give one
    // pointer.
    t_object* badge = object_attr_get(x, gensym("badge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(object_attr_get(y, gensym("badge")), badge);
    EXPECT_EQ(attrattr_text(y, "badge", "label"), "'Badge'");
    ASSERT_EQ(heard.heard.size(), 1u);
    EXPECT_EQ(heard.heard[0].msg, gensym("attr_added"));
    EXPECT_EQ(heard.heard[0].data, badge);
}

TEST(SharedAttributes, WithNoRoomForSetsAnObjectTakesItsOwnCopies)
{
    // A set of its own, so no change below was made and remembered before.
    SharedFixture s("Shade when full");
    Target* x = s.member();
    Target* y = s.member();
    // Setting the limit to the present count leaves no room for another set. This has to follow
    // the making of the fixture and its members, which need their set first. The old limit is kept
    // to be put back.
    long was = attrset_limit(attrset_count());
    t_atom hue = S("Hue");
    object_attr_attr_setvalueof((t_object*)x, gensym("shade"), gensym("label"), 1, &hue);
    object_attr_setlong(x, gensym("shade"), 3);
    EXPECT_EQ(object_attrset_get(x), s.set);
    // x stays on the set but finds its own "shade" ahead of the set's, so the label and the value
    // 3 are written to that copy and y still reads the first label.
    EXPECT_NE(object_attr_get(x, gensym("shade")), attrset_lookup(s.set, gensym("shade")));
    EXPECT_EQ(attrattr_text(x, "shade", "label"), "'Hue'");
    EXPECT_EQ(value_text(x, "shade"), "3");
    EXPECT_EQ(attrattr_text(y, "shade", "label"), "'Shade when full'");
    // A deletion with no room gives y its own copies of the rest.
    object_deleteattr(y, gensym("shade"));
    // A set cannot be kept with one attribute missing when no smaller set may be made, so y leaves
    // it altogether and lives on copies of what remains.
    EXPECT_EQ(object_attrset_get(y), nullptr);
    EXPECT_EQ(value_text(y, "shade"), "error");
    EXPECT_EQ(value_text(y, "tone"), "'warm'");
    EXPECT_EQ(attrattr_text(y, "tone", "label"), "'Tone'");
    // The limit outlives this test, so it must be restored for those that follow. The checks above
    // are EXPECTs, which carry on after a failure and so do not skip this.
    attrset_limit(was);
    EXPECT_EQ(attrattr_text(x, "shade", "label"), "'Hue'");
    EXPECT_EQ(value_text(x, "tone"), "'warm'");
}

}  // namespace
