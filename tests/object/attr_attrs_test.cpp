// attr_attrs_test.cpp: attributes made from value sources, attributes of
// attributes on objects and classes, and the frozen, disabled and invisible
// states of an object's attributes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "object/attr_access_test_support.h"
#include "object/attr_attrs_internal.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"

namespace {

// Asks the attribute itself for its value, with null where the owning object would go. That suits
// attributes that hold their own value; one that reads a field of its owner needs a real object.
std::string attr_value(t_object* attr)
{
    long ac = 0;
    t_atom* av = nullptr;
    object_method(attr, gensym("get"), nullptr, &ac, &av);
    std::string text = atoms_text(ac, av);
    if (av)
        sysmem_freeptr(av);
    return text;
}

// Gives "error" for any failure, be it the attribute or the attr-attr that is missing. Tests that
// must tell the two apart look the attr-attr up directly.
std::string attrattr_value(t_object* x, const char* attr, const char* attrattr)
{
    long ac = 0;
    t_atom* av = nullptr;
    if (object_attr_attr_getvalueof(x, gensym(attr), gensym(attrattr), &ac, &av))
        return "error";
    std::string text = atoms_text(ac, av);
    if (av)
        sysmem_freeptr(av);
    return text;
}

// With frozenonly set, an attribute that is not frozen gives "error". With 0 the read falls back
// to the current value, so the pair of calls shows which of the two was used.
std::string frozen_value(t_object* x, const char* attr, long frozenonly)
{
    long ac = 0;
    t_atom* av = nullptr;
    if (object_attr_getvalueof_frozen(x, gensym(attr), frozenonly, &ac, &av))
        return "error";
    std::string text = atoms_text(ac, av);
    if (av)
        sysmem_freeptr(av);
    return text;
}

// True when the object's lookup ends at another attribute than the class's. An attribute the class
// lacks altogether counts as local too, because the class lookup then gives null.
bool is_local(t_object* x, const char* attr, t_class* c)
{
    t_object* found = object_attr_get(x, gensym(attr));
    return found && found != class_attr_get(c, gensym(attr));
}

// ---- constructors ----

struct Made {
    // Names the row in failure messages. The attribute beside it is built while the table is being
    // filled and freed by the loop that checks it.
    const char* what;
    t_object* attr;
    const char* value;
};

TEST(AttributeNew, EachValueSourceSetsTheValue)
{
    TargetFixture f;
    // Must come before the table, because the "attrval" row reads "count" from this object while
    // the table is being built and is expected to hold 9.
    f.x->count = 9;
    t_atom none[1] = {};
    t_atom two[] = {L(1), S("b")};
    // In the "format" row the letters l and s each take one argument. Variadic arguments are not
    // converted to the type expected, so the long is written 4L and not 4.
    const Made cases[] = {
        {"atoms", attribute_new_atoms("a", gensym("atom"), 0, 2, two), "1 'b'"},
        {"symbol, no atoms", attribute_new_atoms("a", gensym("symbol"), 0, 0, none), "''"},
        {"symbol, null atoms", attribute_new_atoms("a", gensym("symbol"), 0, 0, nullptr), "''"},
        {"long, no atoms", attribute_new_atoms("a", gensym("long"), 0, 0, none), ""},
        {"parse", attribute_new_parse("a", gensym("atom"), 0, "3 foo 2.5"), "3 'foo' 2.5"},
        {"format", attribute_new_format("a", gensym("atom"), 0, "ls", 4L, gensym("z")),
         "4 'z'"},
        {"attrval", attribute_new_attrval("a", gensym("long"), 0, gensym("count"),
                                          (t_object*)f.x),
         "9"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.attr, nullptr) << c.what;
        EXPECT_EQ(attr_value(c.attr), c.value) << c.what;
        EXPECT_EQ(object_classname(c.attr), gensym("attribute")) << c.what;
        object_free(c.attr);
    }
}

// ---- adding to objects and classes ----

TEST(AddAttr, ToAnObjectNotifiesAttrAdded)
{
    TargetFixture f;
    // Declared after f, so it is destroyed first and detaches while the watched object still
    // exists.
    ListenerFixture l(f.x);
    EXPECT_EQ(object_addattr_parse((t_object*)f.x, "extra", "long", 0, "5 6"), 0);
    EXPECT_EQ(value_text(f.x, "extra"), "5 6");
    t_atom one = S("x");
    EXPECT_EQ(object_addattr_atoms((t_object*)f.x, "more", "symbol", 0, 1, &one), 0);
    EXPECT_EQ(object_addattr_format((t_object*)f.x, "third", "long", 0, "l", 3L), 0);
    EXPECT_EQ(value_text(f.x, "third"), "3");
    // The parse, atoms and format forms each announce their attribute once, which makes three.
    EXPECT_EQ(l.count("attr_added"), 3);
    EXPECT_EQ(object_addattr_parse(nullptr, "extra", "long", 0, "1"), -2);
}

TEST(AddAttr, ToAClassReachesEveryInstance)
{
    TargetFixture f;
    EXPECT_EQ(class_addattr_parse(f.c, "shared", "long", 0, "7"), 0);
    // This instance exists before "atoms" is added to the class further down, yet it reads that
    // value too: lookup goes to the class at the time of the call.
    Target* y = f.another();
    EXPECT_EQ(value_text(y, "shared"), "7");
    EXPECT_EQ(class_addattr_format(f.c, "fmt", "symbol", 0, "s", gensym("q")), 0);
    t_atom v = L(2);
    EXPECT_EQ(class_addattr_atoms(f.c, "atoms", "long", 0, 1, &v), 0);
    EXPECT_EQ(value_text(y, "atoms"), "2");
    EXPECT_EQ(class_addattr_parse(nullptr, "shared", "long", 0, "7"), -2);
    // The fixture frees its own x but not what another() returns, so the test has to.
    object_free(y);
}

TEST(AttrAttr, OnAnObjectGoesOnItsOwnCopyOfTheClassAttribute)
{
    TargetFixture f;
    Target* y = f.another();
    t_object* x = (t_object*)f.x;
    // Writing the label on the class's attribute would show it in every instance. The object is
    // therefore given a clone of "count" first, and the label goes on that.
    EXPECT_EQ(object_attr_addattr_parse(x, "count", "label", "symbol", 0, "Count"), 0);
    EXPECT_TRUE(is_local(x, "count", f.c));
    EXPECT_EQ(attrattr_value(x, "count", "label"), "'Count'");
    EXPECT_EQ(object_attr_attr_get((t_object*)y, gensym("count"), gensym("label")), nullptr);
    EXPECT_FALSE(is_local((t_object*)y, "count", f.c));
    // The copy keeps reading and writing the object's field.
    object_attr_setlong(x, gensym("count"), 4);
    EXPECT_EQ(f.x->count, 4);
    object_free(y);
}

TEST(AttrAttr, OnAClassIsSeenByEveryInstance)
{
    TargetFixture f;
    Target* y = f.another();
    EXPECT_EQ(class_attr_addattr_parse(f.c, "color", "style", "symbol", 0, "rgba"), 0);
    EXPECT_EQ(attrattr_value((t_object*)y, "color", "style"), "'rgba'");
    // The style is read from the attribute's "style" attr-attr. An attribute without one and a
    // null attribute both give null.
    EXPECT_EQ(attr_style_get(class_attr_get(f.c, gensym("color"))), gensym("rgba"));
    EXPECT_EQ(attr_style_get(class_attr_get(f.c, gensym("size"))), nullptr);
    EXPECT_EQ(attr_style_get(nullptr), nullptr);
    EXPECT_NE(class_attr_attr_get(f.c, gensym("color"), gensym("style")), nullptr);

    t_atom v = S("onoff");
    // The attr-attr is there already, so this replaces its value, rgba by onoff, and adds nothing.
    EXPECT_EQ(class_attr_attr_setvalueof(f.c, gensym("color"), gensym("style"), 1, &v), 0);
    long ac = 0;
    t_atom* av = nullptr;
    EXPECT_EQ(class_attr_attr_getvalueof(f.c, gensym("color"), gensym("style"), &ac, &av), 0);
    EXPECT_EQ(atoms_text(ac, av), "'onoff'");
    sysmem_freeptr(av);
    object_free(y);
}

TEST(AttrAttr, MissingAttributesGiveMinusOne)
{
    TargetFixture f;
    t_object* x = (t_object*)f.x;
    t_atom v = L(1);
    long ac = 0;
    t_atom* av = nullptr;
    EXPECT_EQ(class_attr_addattr_parse(f.c, "nosuch", "label", "symbol", 0, "x"), -1);
    EXPECT_EQ(class_attr_addattr(f.c, gensym("nosuch"), nullptr), -1);
    EXPECT_EQ(object_attr_attr_setvalueof(x, gensym("nosuch"), gensym("label"), 1, &v), -1);
    EXPECT_EQ(object_attr_attr_getvalueof(x, gensym("nosuch"), gensym("label"), &ac, &av), -1);
    EXPECT_EQ(class_attr_attr_getvalueof(f.c, gensym("nosuch"), gensym("label"), &ac, &av), -1);
    // Here the attribute exists and just the attr-attr is missing: the lookup gives null and the
    // long read gives 0. A result of 0 therefore does not tell a missing attr-attr from one that
    // holds 0.
    EXPECT_EQ(object_attr_attr_get(x, gensym("count"), gensym("label")), nullptr);
    EXPECT_EQ(object_attr_attr_getlong(x, gensym("count"), gensym("order")), 0);
    {
        // Keeps whatever this failing call may post out of the test output. The text is not
        // checked, just the return code.
        PostCapture posts;
        EXPECT_EQ(object_attr_addattr_parse(x, "nosuch", "label", "symbol", 0, "x"), -1);
    }
}

TEST(AttrAttr, GetlongReadsTheFirstValue)
{
    TargetFixture f;
    t_object* x = (t_object*)f.x;
    // Two values are stored, and the read takes the first, 3, and drops the rest.
    object_attr_addattr_parse(x, "count", "order", "long", 0, "3 4");
    EXPECT_EQ(object_attr_attr_getlong(x, gensym("count"), gensym("order")), 3);
}

TEST(EnforceLocal, ClonesOnceAndReportsWhatItCannotFind)
{
    TargetFixture f;
    t_object* x = (t_object*)f.x;
    ListenerFixture l(x);
    EXPECT_EQ(object_attr_enforcelocal(x, gensym("count")), 0);
    t_object* local = object_attr_get(x, gensym("count"));
    EXPECT_NE(local, class_attr_get(f.c, gensym("count")));
    // Enforcing again succeeds without cloning: the pointer stays the same and "attr_added" has
    // been heard once. A second clone would throw away whatever had been set on the first.
    EXPECT_EQ(object_attr_enforcelocal(x, gensym("count")), 0);
    EXPECT_EQ(object_attr_get(x, gensym("count")), local);
    EXPECT_EQ(l.count("attr_added"), 1);

    PostCapture posts;
    EXPECT_EQ(object_attr_enforcelocal(x, gensym("nosuch")), -1);
    // The class name is made unique at run time, so the expected text is put together from the
    // object and not written out.
    EXPECT_EQ(posts.texts(),
              (std::vector<std::string>{std::string("object_attr_enforcelocal: could not enforce "
                                                    "nosuch in ") +
                                        object_classname(x)->name}));
}

// ---- frozen values ----

TEST(Freeze, KeepsTheValueUntilCopiedBack)
{
    TargetFixture f;
    t_object* x = (t_object*)f.x;
    object_attr_setlong(x, gensym("count"), 3);
    {
        // The scope ends the listener before the later writes. Outside it a new one is attached
        // just before the copy back, so its count of "attr_modified" holds nothing but that copy.
        ListenerFixture l(x);
        EXPECT_EQ(object_attr_freeze(x, gensym("count"), 1), 0);
        ASSERT_EQ(l.count("attr_freeze"), 1);
        EXPECT_EQ(l.heard.back().sender, x);
        EXPECT_EQ(l.heard.back().data, object_attr_get(x, gensym("count")));
    }
    // Freezing does not lock the attribute. The live value moves on to 5 while the frozen one
    // stays 3, and both frozen reads prefer the 3.
    object_attr_setlong(x, gensym("count"), 5);
    EXPECT_EQ(frozen_value(x, "count", 1), "3");
    EXPECT_EQ(frozen_value(x, "count", 0), "3");
    EXPECT_EQ(value_text(x, "count"), "5");

    ListenerFixture l(x);
    // Copying back is an ordinary set: the 3 lands in the object's field and clients hear
    // "attr_modified".
    EXPECT_EQ(object_attr_copyfrozenvalue(x, gensym("count")), 0);
    EXPECT_EQ(f.x->count, 3);
    EXPECT_EQ(l.count("attr_modified"), 1);
}

TEST(Freeze, UnfreezingWhatWasNeverFrozenFailsAndAddsNothing)
{
    TargetFixture f;
    t_object* x = (t_object*)f.x;
    // The failure must come before any clone is made, so x still uses the class's attribute
    // afterwards and no "frozen" attr-attr appears.
    EXPECT_EQ(object_attr_freeze(x, gensym("count"), 0), -1);
    EXPECT_FALSE(is_local(x, "count", f.c));
    EXPECT_EQ(object_attr_attr_get(x, gensym("count"), gensym("frozen")), nullptr);
    EXPECT_EQ(object_attr_copyfrozenvalue(x, gensym("count")), -1);
    EXPECT_EQ(object_attr_freeze(x, gensym("nosuch"), 1), -1);
    EXPECT_EQ(frozen_value(x, "count", 1), "error");
    // Never frozen, so the fallback gives the live value, which is 0 in a new object.
    EXPECT_EQ(frozen_value(x, "count", 0), "0");
}

TEST(Freeze, UnfreezingKeepsTheFrozenValue)
{
    TargetFixture f;
    t_object* x = (t_object*)f.x;
    object_attr_setlong(x, gensym("count"), 3);
    object_attr_freeze(x, gensym("count"), 1);
    object_attr_setlong(x, gensym("count"), 8);
    // Unfreezing clears the "frozen" flag but leaves "freezevalue" at 3. Reads go by the flag, so
    // frozen-only now fails and the other read gives the live 8, not the stored 3.
    EXPECT_EQ(object_attr_freeze(x, gensym("count"), 0), 0);
    EXPECT_EQ(attrattr_value(x, "count", "frozen"), "0");
    EXPECT_EQ(attrattr_value(x, "count", "freezevalue"), "3");
    EXPECT_EQ(frozen_value(x, "count", 1), "error");
    EXPECT_EQ(frozen_value(x, "count", 0), "8");
    // Freezing again takes the value of the moment.
    EXPECT_EQ(object_attr_freeze(x, gensym("count"), 1), 0);
    EXPECT_EQ(frozen_value(x, "count", 1), "8");
}

TEST(Freeze, OneObjectsFreezeLeavesTheOthersOfItsClass)
{
    TargetFixture f;
    Target* y = f.another();
    object_attr_setlong(f.x, gensym("count"), 3);
    // The frozen state is kept in attr-attrs, so it needs a copy of "count" local to x. On the
    // class's attribute it would freeze y as well.
    EXPECT_EQ(object_attr_freeze((t_object*)f.x, gensym("count"), 1), 0);
    EXPECT_TRUE(is_local((t_object*)f.x, "count", f.c));
    EXPECT_EQ(object_attr_attr_get((t_object*)y, gensym("count"), gensym("frozen")), nullptr);
    EXPECT_EQ(frozen_value((t_object*)y, "count", 1), "error");
    object_free(y);
}

TEST(Freeze, AValueWithManyAtomsIsKeptWhole)
{
    TargetFixture f;
    t_object* x = (t_object*)f.x;
    t_atom_long values[] = {1, 2, 3};
    object_attr_setlong_array(x, gensym("list"), 3, values);
    EXPECT_EQ(object_attr_freeze(x, gensym("list"), 1), 0);
    // Replaces all three values by a single 9, so the copy back has to restore the number of
    // values as well as the values.
    object_attr_setlong(x, gensym("list"), 9);
    EXPECT_EQ(object_attr_copyfrozenvalue(x, gensym("list")), 0);
    EXPECT_EQ(value_text(x, "list"), "1 2 3");
}

// ---- disabled and invisible ----

TEST(Disabled, TheObjectsTableOverridesTheAttrAttr)
{
    TargetFixture f;
    t_object* x = (t_object*)f.x;
    // Set on the class, so it holds for an instance as long as that instance has no disabled table
    // of its own.
    class_attr_addattr_parse(f.c, "color", "disabled", "long", 0, "1");
    EXPECT_EQ(object_attr_getdisabled(x, gensym("color")), 1);
    EXPECT_EQ(object_attr_getdisabled(x, gensym("size")), 0);
    {
        ListenerFixture l(x);
        EXPECT_EQ(object_attr_setdisabled(x, gensym("size"), 1), 0);
        ASSERT_EQ(l.count("attr_setdisabled"), 1);
        EXPECT_EQ(l.heard.back().data, object_attr_get(x, gensym("size")));
    }
    EXPECT_EQ(object_attr_getdisabled(x, gensym("size")), 1);
    // "color" was never set on x, yet it now reads as enabled although its attr-attr says 1. Once
    // an object has its table, the table alone answers, for attributes it does not list as well.
    EXPECT_EQ(object_attr_getdisabled(x, gensym("color")), 0);
    EXPECT_EQ(object_attr_setdisabled(x, gensym("size"), 0), 0);
    EXPECT_EQ(object_attr_getdisabled(x, gensym("size")), 0);
    // Any nonzero value counts as on: 7 goes in and 1 is read back.
    EXPECT_EQ(object_attr_setdisabled(x, gensym("color"), 7), 0);
    EXPECT_EQ(object_attr_getdisabled(x, gensym("color")), 1);

    Target* y = f.another();
    // Another instance has no table, so the class's attr-attrs still decide there.
    EXPECT_EQ(object_attr_getdisabled((t_object*)y, gensym("color")), 1);
    EXPECT_EQ(object_attr_getdisabled((t_object*)y, gensym("size")), 0);
    object_free(y);
}

TEST(Disabled, MissingAttributesGiveMinusOne)
{
    TargetFixture f;
    // Setting reports the missing attribute, whereas the getter below answers 0 both for a missing
    // attribute and for a null object.
    EXPECT_EQ(object_attr_setdisabled((t_object*)f.x, gensym("nosuch"), 1), -1);
    EXPECT_EQ(object_attr_getdisabled((t_object*)f.x, gensym("nosuch")), 0);
    EXPECT_EQ(object_attr_getdisabled(nullptr, gensym("size")), 0);
}

TEST(Invisible, AddsALocalAttrAttrOrSetsTheOneFound)
{
    TargetFixture f;
    t_object* x = (t_object*)f.x;
    Target* y = f.another();
    {
        ListenerFixture l(x);
        // Nothing called "invisible" exists yet, so x gets its own copy of "count" and the
        // attr-attr is added there, out of y's sight.
        EXPECT_EQ(object_attr_setinvisible(x, gensym("count"), 1), 0);
        ASSERT_EQ(l.count("attr_setinvisible"), 1);
        EXPECT_EQ(l.heard.back().data, object_attr_get(x, gensym("count")));
    }
    EXPECT_EQ(attrattr_value(x, "count", "invisible"), "1");
    EXPECT_EQ(object_attr_attr_get((t_object*)y, gensym("count"), gensym("invisible")), nullptr);
    // This time the attr-attr is found on x's copy and is simply set to 0; it is not removed.
    EXPECT_EQ(object_attr_setinvisible(x, gensym("count"), 0), 0);
    EXPECT_EQ(attrattr_value(x, "count", "invisible"), "0");

    // An attr-attr of the class's attribute is set where it is, for all.
    class_attr_addattr_parse(f.c, "level", "invisible", "char", 0, "0");
    EXPECT_EQ(object_attr_setinvisible(x, gensym("level"), 1), 0);
    EXPECT_FALSE(is_local(x, "level", f.c));
    EXPECT_EQ(attrattr_value((t_object*)y, "level", "invisible"), "1");

    EXPECT_EQ(object_attr_setinvisible(x, gensym("nosuch"), 1), -1);
    object_free(y);
}

}  // namespace
