// inspector_edits_test.cpp: how the inspector writes: value changes as one
// undoable step or directly with the change listener told, instance
// attributes added and renamed, a pasted attribute applied, and a row dropped
// on a box making a message box wired to it.

#include "dataview/inspector_fixture.h"

#include "kiv/jdataview.h"
#include "kiv/jpatchercontroller.h"
#include "patcher/textfield_internal.h"

using namespace insptest;

namespace {

t_symbol* V() { return gensym("value"); }

// Records the notifications it hears.
struct t_listener {
    t_object ob;
};

// Shared by all listeners and outlives a test, so SetUp clears it.
std::vector<std::pair<std::string, std::string>>& heard()
{
    static std::vector<std::pair<std::string, std::string>> h;
    return h;
}

void* listener_notify(t_listener*, t_symbol*, t_symbol* msg, void*, void* data)
{
    // What data points to depends on the message: a symbol for inspectorchange, two atoms, old
    // name then new, for attr_renamed. Its text is copied here, as in untitled_attr_1>gain; other
    // messages are recorded with an empty detail.
    std::string detail;
    if (msg == gensym("inspectorchange") && data)
        detail = ((t_symbol*)data)->name;
    if (msg == gensym("attr_renamed") && data) {
        auto* names = (t_atom*)data;
        detail = std::string(atom_getsym(names)->name) + ">" + atom_getsym(names + 1)->name;
    }
    heard().push_back({msg->name, detail});
    return nullptr;
}

t_object* listener()
{
    static t_class* c = nullptr;
    if (!c) {
        c = test_keepclass(class_new("insp_listener", nullptr, nullptr,
                                     (long)sizeof(t_listener), nullptr, 0));
        class_addmethod(c, (method)listener_notify, "notify", A_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    return (t_object*)object_alloc(c);
}

// An object outside any patcher with two three-number attributes.
struct t_triple {
    t_object ob;
    // The current lengths of a and b, which the attributes read and write along with the values.
    long acount, bcount;
    t_atom_long a[3], b[3];
};

t_object* triple()
{
    static t_class* c = nullptr;
    if (!c) {
        c = test_keepclass(
            class_new("insp_triple", nullptr, nullptr, (long)sizeof(t_triple), nullptr, 0));
        class_addattr(c, attr_offset_array_new("A", S("long"), 3, 0, nullptr, nullptr,
                                               (long)offsetof(t_triple, acount),
                                               (long)offsetof(t_triple, a)));
        class_addattr(c, attr_offset_array_new("B", S("long"), 3, 0, nullptr, nullptr,
                                               (long)offsetof(t_triple, bcount),
                                               (long)offsetof(t_triple, b)));
        class_register(gensym("nobox"), c);
    }
    auto* x = (t_triple*)object_alloc(c);
    // With the counts at 3 a fresh object reads as 0 0 0 and not as an empty list; the paste test
    // relies on that for A.
    x->acount = x->bcount = 3;
    return (t_object*)x;
}

std::vector<long> longs(t_object* o, const char* name)
{
    long ac = 0;
    // A null av asks the getter to allocate the atoms, so they are freed here, after a failed call
    // too. A failure gives an empty vector, the same as an attribute with no values.
    t_atom* av = nullptr;
    std::vector<long> out;
    if (object_attr_getvalueof(o, gensym(name), &ac, &av) == 0)
        for (long i = 0; i < ac; i++)
            out.push_back((long)atom_getlong(av + i));
    if (av)
        sysmem_freeptr(av);
    return out;
}

class InspectorEditsTest : public InspectorTest {
protected:
    void SetUp() override
    {
        InspectorTest::SetUp();
        heard().clear();
    }
    void TearDown() override
    {
        // The base tears down first, with the objects in loose_ still alive.
        InspectorTest::TearDown();
        for (t_object* o : loose_)
            object_free(o);
        loose_.clear();
    }
    // Takes ownership and returns the same pointer, so a creating call can be wrapped in it. Boxes
    // in the patcher are not kept here.
    t_object* keep(t_object* o)
    {
        loose_.push_back(o);
        return o;
    }
    // A value set as a cell sets it: begin, values, end.
    static void drag(t_jinspector* x, const char* name, std::vector<double> values)
    {
        t_attreditor* row = jinspector_row(x, gensym(name));
        ASSERT_NE(row, nullptr) << name;
        // The begin and end calls bracket the whole drag, so the values between them can become
        // one undo step.
        jdataview_begincellchange(x->dataview, V(), row);
        for (double v : values) {
            t_atom a;
            atom_setfloat(&a, v);
            jdataview_setcellvalue(x->dataview, V(), row, 1, &a);
        }
        jdataview_endcellchange(x->dataview, V(), row);
    }
    // Follows the patcher's own chain of boxes; comparing two such lists, before and after, finds
    // a new box.
    static std::vector<t_object*> boxes_of(t_object* patcher)
    {
        std::vector<t_object*> out;
        for (t_object* b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            out.push_back(b);
        return out;
    }
    std::vector<t_object*> loose_;
};

}  // namespace

TEST_F(InspectorEditsTest, ABoxTargetChangeIsOneUndoableStep)
{
    t_object* a = uibox();
    t_object* b = uibox();
    ASSERT_TRUE(a && b);
    // Different levels, so the undo has to give each box its own old value back.
    object_attr_setfloat(a, gensym("level"), 1);
    object_attr_setfloat(b, gensym("level"), 2);
    t_jinspector* x = inspect({a, b}, nullptr, [](t_dictionary* d) {
        dictionary_appendlong(d, gensym("boxtarget"), 1);
    });
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(x->boxtarget);
    t_object* c = jpatcher_get_controller(patcher);
    ASSERT_NE(c, nullptr);
    // Taken before the drag, so that after one undo the state can be compared with it: equal again
    // means the drag left no second step.
    const long undos = jpatchercontroller_canundo(c);
    // 3 and 4 are passing values: one undo goes from 5 straight to 1 and 2.
    drag(x, "level", {3, 4, 5});
    EXPECT_EQ(object_attr_getfloat(a, gensym("level")), 5);
    EXPECT_EQ(object_attr_getfloat(b, gensym("level")), 5);
    EXPECT_FALSE(x->inchange);
    ASSERT_TRUE(jpatchercontroller_canundo(c));
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "attrchange");
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(object_attr_getfloat(a, gensym("level")), 1);
    EXPECT_EQ(object_attr_getfloat(b, gensym("level")), 2);
    EXPECT_EQ(jpatchercontroller_canundo(c), undos);
}

TEST_F(InspectorEditsTest, WithoutABoxTargetObjectsChangeDirectlyAndTheListenerIsTold)
{
    t_object* o = keep(triple());
    t_jinspector* x = inspect({o});
    ASSERT_NE(x, nullptr);
    t_object* l = keep(listener());
    // Any object with attributes can be listened to.
    t_object* change = keep(triple());
    // Set directly on the inspector. l is attached to change and not to o, so what it hears came
    // by way of the change listener.
    x->changelistener = change;
    ASSERT_EQ(object_attach_byptr_register(l, change, gensym("nobox")), 0);
    t_attreditor* row = jinspector_row(x, gensym("A"));
    ASSERT_NE(row, nullptr);
    t_atom v[3];
    for (long i = 0; i < 3; i++)
        atom_setlong(v + i, 4 + i);
    jdataview_begincellchange(x->dataview, V(), row);
    jdataview_setcellvalue(x->dataview, V(), row, 3, v);
    jdataview_endcellchange(x->dataview, V(), row);
    EXPECT_EQ(longs(o, "A"), (std::vector<long>{4, 5, 6}));
    const std::vector<std::pair<std::string, std::string>> told = {{"inspectorchange", "A"}};
    // The whole record is compared, so begin, set and end together have to tell exactly once.
    EXPECT_EQ(heard(), told);
    object_detach_byptr(l, change);
}

TEST_F(InspectorEditsTest, NewInstanceAttributesAreNumberedAndARenameKeepsTheValue)
{
    t_object* o = keep(triple());
    t_jinspector* x = inspect({o});
    ASSERT_NE(x, nullptr);
    // Called twice to see the second name step past the first: untitled_attr_1, then
    // untitled_attr_2.
    jinspector_tool_addinstance(x);
    jinspector_tool_addinstance(x);
    for (const char* name : {"untitled_attr_1", "untitled_attr_2"}) {
        EXPECT_TRUE(has_row(x, name)) << name;
        EXPECT_TRUE(object_attr_instanceattr(o, gensym(name))) << name;
    }
    // 17 marks this attribute: each case below looks for it under the name the row then has.
    object_attr_setlong(o, gensym("untitled_attr_1"), 17);
    t_object* l = keep(listener());
    object_attach_byptr(l, o);
    t_attreditor* row = jinspector_row(x, gensym("untitled_attr_1"));
    // The instance attribute's name can be typed over.
    long kind = 0, options = 0;
    object_method(x, gensym("name_rowcomponent"), gensym("name"), row, &kind, &options);
    EXPECT_EQ(std::make_pair(kind, options), std::make_pair(2L, 1L));

    struct Case {
        const char* typed;  // null: no atoms
        const char* row;
    };
    // The three that change nothing come first, and one row pointer serves for all four. Renaming
    // to gain comes last, since the checks after the loop need the old name gone.
    const Case cases[] = {{nullptr, "untitled_attr_1"},
                          {"untitled_attr_1", "untitled_attr_1"},
                          // A name another row has is refused: that row stays.
                          {"untitled_attr_2", "untitled_attr_1"},
                          {"gain", "gain"}};
    for (const Case& c : cases) {
        t_atom a;
        atom_setsym(&a, c.typed ? gensym(c.typed) : gensym(""));
        jdataview_setcellvalue(x->dataview, gensym("name"), row, c.typed ? 1 : 0, &a);
        EXPECT_EQ(std::string(row->name->name), c.row) << (c.typed ? c.typed : "(none)");
        // The lookup by name has to give the same row pointer: a rename changes the row in place
        // and does not make another.
        EXPECT_EQ(jinspector_row(x, gensym(c.row)), row) << c.row;
        EXPECT_EQ(object_attr_getlong(o, gensym(c.row)), 17) << c.row;
    }
    EXPECT_TRUE(has_row(x, "untitled_attr_2"));
    EXPECT_FALSE(has_row(x, "untitled_attr_1"));
    EXPECT_EQ(object_attr_get(o, gensym("untitled_attr_1")), nullptr);
    char text[64];
    jdataview_getcelltext(x->dataview, gensym("attrname"), row, text, sizeof text);
    EXPECT_STREQ(text, "gain");
    // Searched for, not compared whole: l listens to the object itself here and may hear other
    // messages.
    const std::pair<std::string, std::string> renamed = {"attr_renamed", "untitled_attr_1>gain"};
    EXPECT_NE(std::find(heard().begin(), heard().end(), renamed), heard().end());
    object_detach_byptr(l, o);

    // The renamed attribute goes as an instance attribute.
    jinspector_tool_removeinstance(x, nullptr, row);
    EXPECT_FALSE(has_row(x, "gain"));
    EXPECT_EQ(object_attr_get(o, gensym("gain")), nullptr);
}

TEST_F(InspectorEditsTest, APastedAttributeSetsOneOfItsShapeOnEveryObject)
{
    t_object* p = keep(triple());
    t_object* q1 = keep(triple());
    t_object* q2 = keep(triple());
    t_atom v[3];
    for (long i = 0; i < 3; i++)
        atom_setlong(v + i, i + 1);
    object_attr_setvalueof(p, gensym("A"), 3, v);
    // The clipboard form of A (1 2 3), as copying it builds it.
    t_dictionary* attrs = dictionary_new();
    // Stored under A and applied to B below: the match is by shape, three longs, and not by name.
    // So B becomes 1 2 3 and A stays 0 0 0.
    dictionary_appendatoms(attrs, gensym("A"), 3, v);
    t_jinspector* x = inspect({q1, q2});
    ASSERT_NE(x, nullptr);
    // The row's own list of objects is used, so one call reaches both q1 and q2.
    objectlist_apply(jinspector_row(x, gensym("B"))->objects, gensym("B"), attrs);
    for (t_object* q : {q1, q2}) {
        EXPECT_EQ(longs(q, "B"), (std::vector<long>{1, 2, 3}));
        EXPECT_EQ(longs(q, "A"), (std::vector<long>{0, 0, 0}));
    }
    // Applying leaves the dictionary with the test, which frees it.
    object_free(attrs);
}

TEST_F(InspectorEditsTest, ARowDroppedOnABoxMakesAMessageBoxWiredToIt)
{
    t_object* source = objectbox("insp_thing");
    t_object* target = newobject_sprintf(patcher, "@kivclass message @text hello");
    ASSERT_TRUE(source && target);
    // The role is what makes a box accept a drop; source is without one and is tried at the end.
    ASSERT_EQ(object_addattr_parse(target, "droprole", "symbol", 0, "box"), 0);
    // A name that box text would read as a string and an attribute.
    t_symbol* odd = gensym("say\"hi\"@text");
    t_object* one[1] = {source};
    t_objectlist* list = objectlist_new(1, one);
    ASSERT_NE(objectlist_addattr(list, odd, gensym("atom"), 0, 0, nullptr), nullptr);
    object_free(list);
    t_jinspector* x = inspect({source});
    ASSERT_NE(x, nullptr);
    struct Case {
        t_symbol* name;
        std::string text;
    };
    // The text is a label for failure messages and is not compared with the box.
    const Case cases[] = {{gensym("bgcolor"), "bgcolor $1"}, {odd, "a name with quotes and @"}};
    for (const Case& c : cases) {
        t_attreditor* row = jinspector_row(x, c.name);
        ASSERT_NE(row, nullptr) << c.name->name;
        const std::vector<t_object*> before = boxes_of(patcher);
        object_method(row, gensym("dropaction"), target, nullptr, nullptr, nullptr);
        const std::vector<t_object*> after = boxes_of(patcher);
        ASSERT_EQ(after.size(), before.size() + 1) << c.text;
        // The drop's result is not used, so the new box is found as the one in after that is not
        // in before.
        t_object* made = nullptr;
        for (t_object* b : after)
            if (std::find(before.begin(), before.end(), b) == before.end())
                made = b;
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(object_classname(made), gensym("message"));
        auto* tf = (t_textfield*)((t_jbox*)made)->textfield;
        ASSERT_NE(tf, nullptr);
        // The box's text read as a message gives the name and "$1".
        long ac = 0;
        t_atom* av = nullptr;
        atom_setparse(&ac, &av, textfield_getptr(tf));
        // Two atoms show that the name held together: read as loose text, the quotes and the @ in
        // say"hi"@text would split it or start an attribute.
        ASSERT_EQ(ac, 2) << textfield_getptr(tf);
        EXPECT_EQ(atom_getsym(av), c.name) << textfield_getptr(tf);
        long size = 0;
        char* dollar = nullptr;
        // The parsed argument need not be a symbol, so it is turned back into text to compare it
        // with $1.
        atom_gettext(1, av + 1, &size, &dollar, 0);
        EXPECT_STREQ(dollar, "$1") << textfield_getptr(tf);
        sysmem_freeptr(dollar);
        sysmem_freeptr(av);
        bool wired = false;
        // The wire has to run from the new box's first outlet to the target's first inlet; numbers
        // count from 0.
        for (t_object* l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
            wired = wired || (jpatchline_get_box1(l) == made && jpatchline_get_box2(l) == target &&
                              jpatchline_get_outletnum(l) == 0 && jpatchline_get_inletnum(l) == 0);
        EXPECT_TRUE(wired) << c.text;
    }
    // A target without a drop role takes nothing.
    const size_t count = boxes_of(patcher).size();
    object_method(jinspector_row(x, gensym("bgcolor")), gensym("dropaction"), source, nullptr,
                  nullptr, nullptr);
    EXPECT_EQ(boxes_of(patcher).size(), count);
}
