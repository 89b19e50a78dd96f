// traverse_test.cpp: walking nested patchers, the recursive operations on
// them, and finding boxes by name path, id path and class.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/attr_access.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_traverse.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/test_patcher.h"
#include "support/patch_fixture.h"

namespace {

t_symbol* sym(const char* s) { return gensym(s); }

// A class whose free bang is logged with its argument.
struct Banged {
    t_object ob;
    // The first argument in the box text, used to tell the objects apart in the log.
    t_symbol* tag;
};

// Set once by banged_initclass and needed by banged_new, so no banged box may be made before that
// call.
t_class* s_banged_class = nullptr;
// One log shared by all the objects, so it also records the order of bangs between them.
std::vector<std::string> s_bangs;

void* banged_new(t_symbol*, long ac, t_atom* av)
{
    auto* x = (Banged*)object_alloc(s_banged_class);
    // The text "banged outer" gives the tag "outer". Without an argument the tag is the empty
    // symbol rather than null, since the log methods read its name unchecked.
    if (x)
        x->tag = ac > 0 ? atom_getsym(av) : sym("");
    return x;
}

void banged_freebang(Banged* x) { s_bangs.push_back(std::string("free ") + x->tag->name); }
// The symbol handed over with the message is logged too, giving lines such as "close a bang".
void banged_closebang(Banged* x, t_symbol* s) { s_bangs.push_back(std::string("close ") + x->tag->name + " " + s->name); }
void banged_loadbang(Banged* x) { s_bangs.push_back(std::string("load ") + x->tag->name); }

void banged_initclass()
{
    // The class outlives each test while SetUp runs for every one, so it must be registered just
    // once.
    if (s_banged_class)
        return;
    t_class* c = class_new("banged", (method)banged_new, nullptr, sizeof(Banged), nullptr, A_GIMME, 0);
    class_addmethod(c, (method)banged_freebang, "freebang", A_CANT, 0);
    class_addmethod(c, (method)banged_closebang, "closebang", A_CANT, 0);
    class_addmethod(c, (method)banged_loadbang, "loadbang", A_CANT, 0);
    // The "box" name space is where the text of an object box is looked up, so "banged a" in a box
    // finds this class.
    class_register(sym("box"), c);
    s_banged_class = c;
}

class Walks : public ::testing::Test {
protected:
    void SetUp() override
    {
        banged_initclass();
        // Cleared at the start of each test, so bangs logged while an earlier test's patcher was
        // being freed do not count.
        s_bangs.clear();
        top_ = new_patcher();
        ASSERT_NE(top_, nullptr);
    }
    void TearDown() override
    {
        // Tests here do not free boxes or subpatchers one by one; they leave them to the top
        // patcher.
        if (top_)
            object_free(top_);
    }

    static t_object* new_patcher()
    {
        t_dictionary* d = dictionary_new();
        t_atom a;
        atom_setobj(&a, d);
        auto* p = (t_object*)object_new_typed(sym("nobox"), sym("jpatcher"), 1, &a);
        // The dictionary stays the caller's and is freed as soon as the patcher is made.
        object_free(d);
        return p;
    }

    // An object box in p; `name` gives it a scripting name.
    static t_jbox* box(t_object* p, const char* text, const char* name = nullptr,
                       const char* kivclass = "newobj")
    {
        t_dictionary* d = dictionary_new();
        dictionary_appendsym(d, sym("kivclass"), sym(kivclass));
        dictionary_appendstring(d, sym("text"), text);
        if (name)
            dictionary_appendsym(d, sym("varname"), sym(name));
        // The entry is a reference, so freeing the dictionary below leaves the patcher alive.
        dictionary_appendobject_flags(d, sym("#P"), p, OBJ_FLAG_REF);
        t_atom a;
        atom_setobj(&a, d);
        auto* made = (t_jbox*)object_new_typed(sym("box"), sym(kivclass), 1, &a);
        object_free(d);
        return made;
    }

    // A subpatcher box in p; answers the patcher inside.
    static t_object* sub(t_object* p, const char* name = nullptr, t_jbox** holder = nullptr)
    {
        t_jbox* b = box(p, "p", name);
        if (holder)
            *holder = b;
        // The holder is the box in the outer patcher and the answer is the patcher inside it. They
        // are different objects, and tests compare against one or the other.
        return b ? jpatcher_subpatcherfrombox((t_object*)b) : nullptr;
    }

    t_object* top_ = nullptr;
};

long count_things(void* data, t_object*)
{
    ++*static_cast<long*>(data);
    // Zero tells the walk to go on; a nonzero answer stops it.
    return 0;
}

TEST_F(Walks, IterationEntersSubpatchersOnlyWhenAsked)
{
    box(top_, "+ 1");
    t_object* inner = sub(top_);
    ASSERT_NE(inner, nullptr);
    box(inner, "+ 2");
    box(inner, "+ 3");

    long own = 0;
    jpatcher_iterate(top_, count_things, &own, JPATCHER_ITERATE_BOXES, nullptr);
    // The two boxes are "+ 1" and the one holding the subpatcher.
    EXPECT_EQ(own, 2);
    long all = 0;
    jpatcher_iterate(top_, count_things, &all, JPATCHER_ITERATE_BOXES | JPATCHER_ITERATE_DESCEND,
                     nullptr);
    // Descending adds the two inner boxes to the same two: 2 + 2 = 4.
    EXPECT_EQ(all, 4);
}

struct StopAt {
    t_object* at;
    long calls;
};

long stop_at(void* data, t_object* thing)
{
    auto* s = static_cast<StopAt*>(data);
    s->calls++;
    // The comparison gives 1 at the wanted object, which stops the walk, and 0 elsewhere.
    return thing == s->at;
}

TEST_F(Walks, AStopInsideASubpatcherReportsTheBoxThatHoldsIt)
{
    // New boxes go to the head of the box list: "+ 1" comes after the holder.
    box(top_, "+ 1");
    t_jbox* holder = nullptr;
    t_object* inner = sub(top_, nullptr, &holder);
    ASSERT_NE(inner, nullptr);
    t_jbox* deep = box(inner, "+ 2");
    StopAt s = {(t_object*)deep, 0};
    t_object* result = nullptr;
    // The return value and the result differ here: the call returns null, while result names the
    // box in the start patcher through which the walk went down, not the deep box itself.
    EXPECT_EQ(jpatcher_iterate(top_, stop_at, &s, JPATCHER_ITERATE_BOXES | JPATCHER_ITERATE_DESCEND,
                               &result),
              nullptr);
    EXPECT_EQ(result, (t_object*)holder);
    // The two calls are for the holder and the deep box.
    EXPECT_EQ(s.calls, 2);  // the box after the holder is not reached

    // A stop at the start patcher itself answers the patcher.
    StopAt self = {top_, 0};
    // A marker that is no real object: if the walk wrote to result in this case, the check below
    // would show it.
    result = (t_object*)1;
    EXPECT_EQ(jpatcher_iterate(top_, stop_at, &self, JPATCHER_ITERATE_PATCHERS, &result), top_);
    EXPECT_EQ(result, (t_object*)1);
    EXPECT_EQ(self.calls, 1);
}

struct Visits {
    std::vector<t_object*> seen;
    // The patcher at which visit gives a nonzero answer; null means every patcher is accepted.
    t_object* refuse = nullptr;
    long answer = 1;
};

long visit(t_object* p, void* data)
{
    auto* v = static_cast<Visits*>(data);
    v->seen.push_back(p);
    return p == v->refuse ? v->answer : 0;
}

TEST_F(Walks, TraversalStopsOrSkipsASubtreeAsItsFlagsSay)
{
    // The box list holds the newest box first: a's box comes before b's.
    t_object* b = sub(top_);
    t_object* a = sub(top_);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    t_object* a1 = sub(a);
    ASSERT_NE(a1, nullptr);

    Visits all;
    // Starts at -1 so that the 0 checked below must have been written by the traversal.
    long result = -1;
    jpatcher_traverse(top_, visit, &all, &result);
    // A patcher comes before those inside it, and a whole subtree before the next sibling: a and
    // its child a1, then b.
    EXPECT_EQ(all.seen, (std::vector<t_object*>{top_, a, a1, b}));
    EXPECT_EQ(result, 0);

    Visits start;
    start.refuse = top_;
    // A value other than 1 shows that the function's own answer is handed back, not just a flag.
    start.answer = 7;
    jpatcher_traverse(top_, visit, &start, &result);
    EXPECT_EQ(start.seen, (std::vector<t_object*>{top_}));
    EXPECT_EQ(result, 7);

    Visits stop;
    stop.refuse = a;
    jpatcher_traverse(top_, visit, &stop, &result);
    // By default a refusal ends the whole traversal, so b is not visited although it lies outside
    // a.
    EXPECT_EQ(stop.seen, (std::vector<t_object*>{top_, a}));
    EXPECT_EQ(result, 1);

    Visits skip;
    skip.refuse = a;
    jpatcher_traverse_flags(top_, visit, &skip, &result, JPATCHER_TRAVERSE_SKIPSUBTREE);
    // With this flag the refusal costs just what is inside a: a1 is left out and b is still
    // visited. The result stays 0, so the caller is not told of the refusal.
    EXPECT_EQ(skip.seen, (std::vector<t_object*>{top_, a, b}));
    EXPECT_EQ(result, 0);

    Visits post;
    jpatcher_traverse_flags(top_, visit, &post, &result, JPATCHER_TRAVERSE_POSTORDER);
    // Postorder turns parent and child round, so the start patcher comes last.
    EXPECT_EQ(post.seen, (std::vector<t_object*>{a1, a, b, top_}));
}

TEST_F(Walks, EditPermissionsReachEveryNestedPatcher)
{
    t_object* inner = sub(top_);
    ASSERT_NE(inner, nullptr);
    // The setting is made on the top patcher, but the checks read the nested one to see that it
    // was carried down.
    jpatcher_noedit(top_);
    EXPECT_EQ(jpatcher_getnoedit(inner), 1);
    jpatcher_allowedit(top_, sym("pretty-please"));
    // A different word leaves the refusal in force; "please" is what lifts it below.
    EXPECT_EQ(jpatcher_getnoedit(inner), 1);
    jpatcher_allowedit(top_, sym("please"));
    EXPECT_EQ(jpatcher_getnoedit(top_), 0);
    EXPECT_EQ(jpatcher_getnoedit(inner), 0);

    // Abstraction contents cannot be edited unless modification is allowed.
    jpatcher_setclass(top_);
    EXPECT_EQ(jpatcher_getnoedit(inner), 1);
    // Editing comes back while the patchers still count as abstraction contents; that mark is
    // removed separately by jpatcher_clearclass.
    jpatcher_applyedit(top_);
    EXPECT_EQ(jpatcher_getnoedit(inner), 0);
    jpatcher_clearclass(top_);
    EXPECT_EQ(reinterpret_cast<t_jpatcher*>(inner)->abstraction, 0);
}

TEST_F(Walks, FreeBangsComeInnermostFirstAndOnlyOnce)
{
    box(top_, "banged outer");
    t_object* inner = sub(top_);
    ASSERT_NE(inner, nullptr);
    box(inner, "banged inner");
    jpatcher_freebang(top_);
    // The repeat, and the direct call on the inner patcher after it, must add nothing to the log,
    // since both objects already had their bang.
    jpatcher_freebang(top_);
    jpatcher_freebang(inner);
    EXPECT_EQ(s_bangs, (std::vector<std::string>{"free inner", "free outer"}));
}

TEST_F(Walks, CloseBangsReachTheBoxObjectsWithBang)
{
    box(top_, "banged a");
    box(top_, "+ 1");
    jpatcher_closebang(top_);
    // The message carries the symbol "bang", which the object logs after its tag.
    EXPECT_EQ(s_bangs, (std::vector<std::string>{"close a bang"}));
}

TEST_F(Walks, AnOrdinaryBoxGetsItsLoadBangInTheMiddlePassOnly)
{
    t_jbox* b = box(top_, "banged x");
    ASSERT_NE(b, nullptr);
    // The passes that must do nothing run first, so the empty log is checked before pass 1 writes
    // to it.
    for (long pass : {0, 2})
        jpatcher_loadbangfun((t_object*)b, pass);
    EXPECT_TRUE(s_bangs.empty());
    jpatcher_loadbangfun((t_object*)b, 1);
    EXPECT_EQ(s_bangs, (std::vector<std::string>{"load x"}));
}

TEST_F(Walks, BoxesAreFoundByClassCountAndByExactText)
{
    box(top_, "* 100");
    t_jbox* i1 = box(top_, "+ 100");
    // Same number as the box before but written as a float, which matters for the search by text
    // below.
    t_jbox* f = box(top_, "+ 100.");  // the head of the box list
    t_atom q[2];
    atom_setsym(q, sym("+"));
    // The second atom is a position counted from 1, so 0 finds nothing.
    atom_setlong(q + 1, 0);
    EXPECT_EQ(jpatcher_nthintobox(top_, 2, q), nullptr);
    atom_setlong(q + 1, 1);
    EXPECT_EQ(jpatcher_nthintobox(top_, 2, q), (t_object*)f);
    atom_setlong(q + 1, 2);
    // Counting runs from the head of the list: "+ 100." is 1 and "+ 100" is 2. The "*" box is of
    // another class and is not counted, so 3 finds nothing.
    EXPECT_EQ(jpatcher_nthintobox(top_, 2, q), (t_object*)i1);
    atom_setlong(q + 1, 3);
    EXPECT_EQ(jpatcher_nthintobox(top_, 2, q), nullptr);

    t_atom text[2];
    atom_setsym(text, sym("+"));
    atom_setlong(text + 1, 100);
    // The atom's type must match as well as its value: the integer 100 finds "+ 100", and the
    // float finds "+ 100." although the numbers are equal.
    EXPECT_EQ(jpatcher_classintobox(top_, 2, text), (t_object*)i1);
    atom_setfloat(text + 1, 100.);
    EXPECT_EQ(jpatcher_classintobox(top_, 2, text), (t_object*)f);
    EXPECT_EQ(jpatcher_classintobox(top_, 0, text), nullptr);
}

TEST_F(Walks, TouchedMarksAreClearedForEveryClassInTheTree)
{
    t_object* inner = sub(top_);
    ASSERT_NE(inner, nullptr);
    t_jbox* b = box(inner, "banged t");
    jbox_set_touchedflag(b, 1);
    // Marking the box also marks the class of the object inside it.
    EXPECT_EQ(class_touchedflag_get(s_banged_class), 1);
    jpatcher_touchedflag_clear(top_);
    // The box lies in the subpatcher, so clearing from the top must go down to reach it.
    EXPECT_EQ(jbox_get_touchedflag(b), 0);
}

// ---- names ----

TEST_F(Walks, NamePathsReachBoxesInNestedPatchers)
{
    t_object* a = sub(top_, "a");
    ASSERT_NE(a, nullptr);
    t_jbox* b = box(a, "+ 1", "b");
    ASSERT_NE(b, nullptr);
    t_object* held = nullptr;
    EXPECT_EQ(jpatcher_resolvebox(top_, sym("a::b"), nullptr), (t_object*)b);
    // A run of three colons separates names just as two do, and so does the single one below.
    EXPECT_EQ(jpatcher_resolvebox(top_, sym("a:::b"), nullptr), (t_object*)b);
    EXPECT_EQ(jpatcher_resolvebox_ex(top_, sym("a:b"), nullptr, &held), (t_object*)b);
    // The last argument receives the patcher in which the box was found, here a and not the start
    // patcher.
    EXPECT_EQ(held, a);
    // The same path resolved to an object gives what is inside the box instead of the box.
    EXPECT_EQ(jpatcher_resolveobj(top_, sym("a::b"), nullptr), b->firstin);
    // An unknown name fails both at the end of a path and, in the next check, at its start.
    EXPECT_EQ(jpatcher_resolvebox(top_, sym("a::c"), nullptr), nullptr);
    EXPECT_EQ(jpatcher_resolvebox(top_, sym("x::b"), nullptr), nullptr);
    EXPECT_EQ(jpatcher_resolvepatcher(top_, sym("a")), a);
    // "parent" steps out to the enclosing patcher, so from inside a the path leads back to the box
    // that holds a.
    EXPECT_EQ(jpatcher_resolvebox(a, sym("parent::a"), nullptr), jpatcher_getnamedbox(top_, sym("a")));
    EXPECT_EQ(jpatcher_resolvepatcher(a, sym("parent")), top_);
    EXPECT_EQ(jpatcher_resolvepatcher(a, sym("b::parent")), nullptr);  // b holds no patcher

    // Box ids work the same way.
    t_jbox* holder = (t_jbox*)jpatcher_getnamedbox(top_, sym("a"));
    ASSERT_NE(holder, nullptr);
    // box() passes no id, so the path is built from the ids the boxes were given when made.
    std::string idpath = std::string(holder->id->name) + "::" + b->id->name;
    EXPECT_EQ(jpatcher_resolvebox_boxpath(top_, sym(idpath.c_str())), (t_object*)b);
    EXPECT_EQ(jpatcher_resolveobj_boxpath(top_, sym(idpath.c_str())), b->firstin);
}

TEST_F(Walks, AGlobalPathStartsAtTheNamedPatcher)
{
    t_object* a = sub(top_);
    ASSERT_NE(a, nullptr);
    t_jbox* b = box(a, "+ 1", "b");
    object_attr_setsym(a, sym("globalpatchername"), sym("g3walks"));
    t_object* held = nullptr;
    // The leading colon makes the first name a global one, so the search starts in a although the
    // call is made on the top patcher and a's box has no name.
    EXPECT_EQ(jpatcher_resolvebox(top_, sym(":g3walks::b"), nullptr), (t_object*)b);
    // The global name alone leads to a patcher and not to a box, so the answer is null while held
    // still reports the patcher.
    EXPECT_EQ(jpatcher_resolvebox_ex(top_, sym(":g3walks"), nullptr, &held), nullptr);
    EXPECT_EQ(held, a);
    // The name is visible beyond this patcher, so it is given up before the test ends.
    object_attr_setsym(a, sym("globalpatchername"), sym(""));
}

TEST_F(Walks, ALastNameThatIsAnAttributeOfABoxWithoutAPatcherNamesTheBox)
{
    t_jbox* m = box(top_, "1", "m", "message");
    ASSERT_NE(m, nullptr);
    t_symbol* attr = nullptr;
    // A message box has no patcher to search, so the last name is tried as one of its attributes
    // and handed back through attr.
    EXPECT_EQ(jpatcher_resolvebox(top_, sym("m::patching_rect"), &attr), (t_object*)m);
    EXPECT_EQ(attr, sym("patching_rect"));
    // Reset so that the null checked below belongs to the failed lookup.
    attr = nullptr;
    EXPECT_EQ(jpatcher_resolvebox(top_, sym("m::nosuchattribute"), &attr), nullptr);
    EXPECT_EQ(attr, nullptr);
}

TEST_F(Walks, AnInstanceSuffixWithoutAPolyNamesTheBoxItself)
{
    t_jbox* v = box(top_, "+ 1", "voices");
    t_jbox* dotted = box(top_, "+ 2", "voices.x");
    // A marker that is no real object, so that the null checked below must have been written by
    // the call.
    t_object* instance = (t_object*)1;
    // ".3" is read as an instance number. The box holds no poly, so the box itself is found and no
    // instance is reported.
    EXPECT_EQ(jpatcher_getnamedbox_ex(top_, sym("voices.3"), &instance), (t_object*)v);
    EXPECT_EQ(instance, nullptr);
    // 0 is not taken as an instance number, and no box carries the full name "voices.0".
    EXPECT_EQ(jpatcher_getnamedbox_ex(top_, sym("voices.0"), nullptr), nullptr);
    // A suffix that is not a number belongs to the name, so this finds the box really called
    // "voices.x"; "voices.y" finds none.
    EXPECT_EQ(jpatcher_getnamedbox_ex(top_, sym("voices.x"), nullptr), (t_object*)dotted);
    EXPECT_EQ(jpatcher_getnamedbox_ex(top_, sym("voices.y"), nullptr), nullptr);
    std::string id = std::string(v->id->name) + ".2";
    // Ids take the same numeric suffix as names.
    EXPECT_EQ(jpatcher_getboxfromid_ex(top_, sym(id.c_str()), nullptr), (t_object*)v);
}

TEST_F(Walks, ASubpatcherIsFoundByItsFileName)
{
    t_object* a = sub(top_);
    ASSERT_NE(a, nullptr);
    t_object* a1 = sub(a);
    ASSERT_NE(a1, nullptr);
    // These patchers are made in memory and not read from a file, so the name is set directly.
    reinterpret_cast<t_jpatcher*>(a1)->filename = sym("inner.kivpat");
    // The match lies two levels down, so the search must go through a to reach it.
    EXPECT_EQ(jpatcher_findnamedsubpatcher(top_, sym("inner.kivpat"), 0), a1);
    EXPECT_EQ(jpatcher_findnamedsubpatcher(top_, sym("other.kivpat"), 0), nullptr);
}

TEST_F(Walks, ObjectNameNamesTheNewestBox)
{
    t_jbox* b = box(top_, "+ 1");
    ASSERT_NE(b, nullptr);
    jpatcher_objectname(top_, sym("fresh"));
    EXPECT_EQ(b->varname, sym("fresh"));
    // The name must also work for lookup, not just be stored in the box.
    EXPECT_EQ(jpatcher_getnamedbox(top_, sym("fresh")), (t_object*)b);
}

}  // namespace

// A function called on one box may free others, not only its own: the walk
// never reaches a freed box and still visits every box that remains.
TEST(PatcherIteration, AFunctionThatFreesTheNextBoxDoesNotLeaveItBehind)
{
    TestPatcher p;
    t_object* first = p.box("obj-1", "t b");
    t_object* second = p.box("obj-2", "t b");
    t_object* third = p.box("obj-3", "t b");
    ASSERT_TRUE(first && second && third);
    struct Visit {
        // Set to null after the free, so the box is freed once, during the first call.
        t_object* doomed;
        std::vector<t_object*> seen;
    } visit{second, {}};
    t_object* result = nullptr;
    // The lambda captures nothing, as it must to convert to a plain function pointer; its state
    // travels through the data argument.
    jpatcher_iterate(
        p.obj,
        [](void* data, t_object* box) -> long {
            auto* v = static_cast<Visit*>(data);
            v->seen.push_back(box);
            if (v->doomed) {
                // The first call is for the newest box, third, and frees second, the next in the
                // list. A walk that had noted its next box before calling would go on to freed
                // memory.
                object_free(v->doomed);
                v->doomed = nullptr;
            }
            return 0;
        },
        &visit, JPATCHER_ITERATE_BOXES, &result);
    // The list runs newest first, so the box freed is the one after the first visited.
    EXPECT_EQ(visit.seen, (std::vector<t_object*>{third, first}));
}
