// typed_calls_test.cpp: typed sends, direct method calls, creation and
// attribute setting from plain values, arrays, formats, text, binbufs and
// object values, and patcher arguments put into atoms.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "kiv/atom_format.h"
#include "kiv/binbuf.h"
#include "kiv/kernel.h"
#include "kiv/typed_calls.h"
#include "object_test_support.h"
#include "support/atom_builders.h"

namespace {

// The object under test. The t_object header must stay the first member, because a Target pointer
// is passed wherever an object is expected. The class finds the other fields by offsetof, so they
// can move but not be renamed alone.
struct Target {
    t_object ob;
    void* obex;
    t_atom_long level;
    t_atom_long steps[4];
    // Number of entries of steps in use, from 0 to 4; the "steps" attribute keeps it up to date.
    t_atom_long nsteps;
};

// What the last message or constructor received.
struct Heard {
    t_symbol* selector = nullptr;
    std::vector<t_atom> atoms;
};
// Shared by all the methods below and overwritten by each call, so a test must check it before the
// next send. SetUp clears it, which leaves a null selector as the sign that nothing arrived.
Heard g_heard;

// Joins atoms into one text so that a whole message can be compared at once. The zero size and
// null pointer make atom_gettext allocate the text, which is copied and then freed here. A failed
// conversion gives "error", which no test expects.
std::string text(const std::vector<t_atom>& atoms)
{
    long size = 0;
    char* out = nullptr;
    if (atom_gettext((long)atoms.size(), const_cast<t_atom*>(atoms.data()), &size, &out, 0))
        return "error";
    std::string s = out;
    sysmem_freeptr(out);
    return s;
}

// Copies the atoms, because the sender's array may be gone once the call returns.
void hear(t_symbol* s, long ac, t_atom* av)
{
    g_heard.selector = s;
    g_heard.atoms.assign(av, av + ac);
}

void target_take(Target*, t_symbol* s, long ac, t_atom* av) { hear(s, ac, av); }

// The calling form of methods with a return atom: the count comes back.
t_kiv_err target_answer(Target*, t_symbol* s, long ac, t_atom* av, t_atom* rv)
{
    hear(s, ac, av);
    // The return atom is optional; a caller may pass null.
    if (rv)
        atom_setlong(rv, ac);
    // A value other than 0 lets the tests tell the method's own result from the plain success of a
    // send.
    return 7;
}

// Gives the object's value as its level followed by "db". With no count or no array it allocates
// two atoms that the caller must free; otherwise it writes into the caller's array. For level 12,
// a count of 0 yields "12 db", while a count of 1 yields just "12".
t_kiv_err target_getvalueof(Target* x, long* ac, t_atom** av)
{
    if (*ac <= 0 || !*av)
        *av = (t_atom*)sysmem_newptr(sizeof(t_atom) * 2);
    atom_setlong(*av, x->level);
    long n = 1;
    // A caller with room for a single atom must not get a second one written past its array.
    if (*ac == 0 || *ac > 1)
        atom_setsym(*av + n++, gensym("db"));
    *ac = n;
    return 0;
}

// Null until target_class has run. target_new allocates from it, so the class has to be registered
// before an object is made by name.
t_class* g_target_class = nullptr;

// Records the creation arguments and allocates the object, but applies no attributes from them.
void* target_new(t_symbol* s, long ac, t_atom* av)
{
    hear(s, ac, av);
    return object_alloc(g_target_class);
}

// The name is made once and kept, so registering the class and creating objects by name use the
// same symbol.
t_symbol* target_name()
{
    static t_symbol* name = gensym(unique_name("typed_target").c_str());
    return name;
}

// Registers the class on first use and returns the same one afterwards, so every test shares it.
t_class* target_class()
{
    if (!g_target_class) {
        t_class* c = class_new(target_name()->name, M(target_new), nullptr, sizeof(Target),
                               nullptr, A_GIMME, 0);
        class_obexoffset_set(c, offsetof(Target, obex));
        class_addmethod(c, M(target_take), "take", A_GIMME, 0);
        // A_GIMMEBACK is the form that passes a return atom, matching the extra rv parameter of
        // target_answer; "take" has no such parameter and uses A_GIMME.
        class_addmethod(c, M(target_answer), "answer", A_GIMMEBACK, 0);
        class_addmethod(c, M(target_getvalueof), "getvalueof", A_CANT, 0);
        class_addattr(c, attr_offset_new("level", gensym("long"), 0, nullptr, nullptr,
                                         offsetof(Target, level)));
        // An array of at most 4 longs. Setting it writes the values to steps and their number to
        // nsteps.
        class_addattr(c, attr_offset_array_new("steps", gensym("long"), 4, 0, nullptr, nullptr,
                                               offsetof(Target, nsteps),
                                               offsetof(Target, steps)));
        class_register(gensym("nobox"), c);
        g_target_class = c;
    }
    return g_target_class;
}

// Gives each test two new objects: x receives the calls and source supplies values. Level 12 in
// source is where the "12" and "12 db" in the tests come from.
struct TypedCalls : ::testing::Test {
    void SetUp() override
    {
        g_heard = Heard();
        x = (Target*)object_alloc(target_class());
        source = (Target*)object_alloc(target_class());
        source->level = 12;
    }
    void TearDown() override
    {
        object_free(x);
        object_free(source);
    }

    Target* x = nullptr;
    Target* source = nullptr;
    t_symbol* take = gensym("take");
};

// ---- typed sends ----

TEST_F(TypedCalls, SingleValuesArriveAsOneAtom)
{
    struct Case {
        // The lambdas below capture nothing, so they convert to this plain function pointer and
        // one table can cover sends with different value types.
        t_kiv_err (*send)(Target*, t_symbol*);
        const char* heard;
    };
    const Case cases[] = {
        {[](Target* t, t_symbol* s) { return object_method_long(t, s, -5, nullptr); }, "-5"},
        {[](Target* t, t_symbol* s) { return object_method_char(t, s, 250, nullptr); }, "250"},
        {[](Target* t, t_symbol* s) { return object_method_float(t, s, 0.5f, nullptr); }, "0.5"},
        {[](Target* t, t_symbol* s) { return object_method_double(t, s, 2.25, nullptr); }, "2.25"},
        {[](Target* t, t_symbol* s) { return object_method_sym(t, s, gensym("hi"), nullptr); },
         "hi"},
    };
    for (const Case& c : cases) {
        // Cleared in each round, so a send that never arrives cannot pass on what the previous one
        // left.
        g_heard = Heard();
        EXPECT_EQ(c.send(x, take), 0);
        EXPECT_EQ(g_heard.selector, take);
        EXPECT_EQ(text(g_heard.atoms), c.heard);
    }
    EXPECT_EQ(object_method_obj(x, take, (t_object*)source, nullptr), 0);
    ASSERT_EQ(g_heard.atoms.size(), 1u);
    // The atom must hold the very same object, so the pointer is compared rather than a text.
    EXPECT_EQ(atom_getobj(&g_heard.atoms[0]), source);
}

TEST_F(TypedCalls, TheReturnAtomAndResultComeBack)
{
    t_atom rv;
    EXPECT_EQ(object_method_long(x, gensym("answer"), 3, &rv), 7);
    // The atom holds the number of arguments received, 1, and not the value 3 that was sent.
    EXPECT_EQ(atom_getlong(&rv), 1);
}

TEST_F(TypedCalls, ArraysOfEveryLengthAreSentWhole)
{
    std::vector<t_atom_long> values(3000);
    // Each value differs from its index and its neighbours, so a shifted or repeated atom would
    // show.
    for (size_t i = 0; i < values.size(); i++)
        values[i] = (t_atom_long)i * 3;
    // Past the stack array the atoms are allocated; every one still arrives.
    ASSERT_EQ(object_method_long_array(x, take, 3000, values.data(), nullptr), 0);
    ASSERT_EQ(g_heard.atoms.size(), 3000u);
    EXPECT_EQ(atom_getlong(&g_heard.atoms[0]), 0);
    EXPECT_EQ(atom_getlong(&g_heard.atoms[2999]), 2999 * 3);

    // Values above 127 show that chars are taken as unsigned: 255 must arrive as 255 and not as
    // -1.
    unsigned char bytes[3] = {1, 128, 255};
    object_method_char_array(x, take, 3, bytes, nullptr);
    EXPECT_EQ(text(g_heard.atoms), "1 128 255");
    float floats[2] = {0.5f, -1.0f};
    object_method_float_array(x, take, 2, floats, nullptr);
    // A whole float is written with its dot, so "-1." also shows that the value did not become a
    // long.
    EXPECT_EQ(text(g_heard.atoms), "0.5 -1.");
    double doubles[1] = {4.75};
    object_method_double_array(x, take, 1, doubles, nullptr);
    EXPECT_EQ(text(g_heard.atoms), "4.75");
    t_symbol* syms[2] = {gensym("a"), gensym("b")};
    object_method_sym_array(x, take, 2, syms, nullptr);
    EXPECT_EQ(text(g_heard.atoms), "a b");
    t_object* objs[1] = {(t_object*)source};
    object_method_obj_array(x, take, 1, objs, nullptr);
    EXPECT_EQ(atom_getobj(&g_heard.atoms[0]), source);
}

TEST_F(TypedCalls, SourcesOfAtomsAreSentAsBuilt)
{
    // The format has one letter for each argument; here s takes a symbol and z a plain C string.
    EXPECT_EQ(object_method_format(x, take, nullptr, "lsz", 1, gensym("two"), "three"), 0);
    EXPECT_EQ(text(g_heard.atoms), "1 two three");
    EXPECT_EQ(object_method_parse(x, take, "4 five 6.5", nullptr), 0);
    EXPECT_EQ(text(g_heard.atoms), "4 five 6.5");

    void* b = binbuf_new();
    t_atom parts[2] = {L(8), S("nine")};
    binbuf_append(b, nullptr, 2, parts);
    EXPECT_EQ(object_method_binbuf(x, take, b, nullptr), 0);
    EXPECT_EQ(text(g_heard.atoms), "8 nine");
    // Sending from a binbuf does not use it up, so it is still freed here.
    freeobject((t_object*)b);

    // This asks source for its value through target_getvalueof, hence both atoms; the call after
    // it reads the level attribute alone.
    EXPECT_EQ(object_method_objval(x, take, (t_object*)source, nullptr), 0);
    EXPECT_EQ(text(g_heard.atoms), "12 db");
    EXPECT_EQ(object_method_attrval(x, take, gensym("level"), (t_object*)source, nullptr), 0);
    EXPECT_EQ(text(g_heard.atoms), "12");
}

TEST_F(TypedCalls, AMissingSourceObjectSendsNothing)
{
    EXPECT_EQ(object_method_objval(x, take, nullptr, nullptr), -2);
    EXPECT_EQ(object_method_attrval(x, take, gensym("level"), nullptr, nullptr), -2);
    // The failure must come before the send, so the selector is still null from SetUp.
    EXPECT_EQ(g_heard.selector, nullptr);
}

// ---- direct calls ----

TEST_F(TypedCalls, DirectCallsReachTheMethodFunction)
{
    // The function is called directly, without a lookup by name. The selector take is just handed
    // on to it, although the class binds that name to another method.
    method m = M(target_answer);
    t_atom rv;
    t_atom args[2] = {L(1), L(2)};
    EXPECT_EQ(call_method_typed(m, x, take, 2, args, &rv), 7);
    EXPECT_EQ(atom_getlong(&rv), 2);
    EXPECT_EQ(call_method_sym(m, x, take, gensym("q"), &rv), 7);
    EXPECT_EQ(text(g_heard.atoms), "q");
    EXPECT_EQ(call_method_char(m, x, take, 200, &rv), 7);
    EXPECT_EQ(text(g_heard.atoms), "200");

    std::vector<double> many(3000, 0.5);
    EXPECT_EQ(call_method_double_array(m, x, take, 3000, many.data(), &rv), 7);
    // The count that comes back shows that a long array is passed whole on this path too.
    EXPECT_EQ(atom_getlong(&rv), 3000);

    // The return atom stands before the format here, because the variable arguments have to come
    // last.
    EXPECT_EQ(call_method_format(m, x, take, &rv, "ll", 3, 4), 7);
    EXPECT_EQ(text(g_heard.atoms), "3 4");
    EXPECT_EQ(call_method_parse(m, x, take, "x y z", &rv), 7);
    EXPECT_EQ(atom_getlong(&rv), 3);
    EXPECT_EQ(call_method_objval(m, x, take, (t_object*)source, &rv), 7);
    EXPECT_EQ(text(g_heard.atoms), "12 db");
    EXPECT_EQ(call_method_attrval(m, x, take, gensym("level"), (t_object*)source, &rv), 7);
    EXPECT_EQ(text(g_heard.atoms), "12");
}

TEST_F(TypedCalls, ANullMethodIsNotCalled)
{
    t_atom rv;
    t_atom_long values[2] = {1, 2};
    // The other arguments are valid, so the missing method is the one reason left for the -2.
    void* b = binbuf_new();
    EXPECT_EQ(call_method_typed(nullptr, x, take, 0, nullptr, &rv), -2);
    EXPECT_EQ(call_method_long(nullptr, x, take, 1, &rv), -2);
    EXPECT_EQ(call_method_long_array(nullptr, x, take, 2, values, &rv), -2);
    EXPECT_EQ(call_method_format(nullptr, x, take, &rv, "l", 1), -2);
    EXPECT_EQ(call_method_parse(nullptr, x, take, "1", &rv), -2);
    EXPECT_EQ(call_method_binbuf(nullptr, x, take, b, &rv), -2);
    EXPECT_EQ(call_method_objval(nullptr, x, take, (t_object*)source, &rv), -2);
    // One check covers all the calls above: none of them may reach a method.
    EXPECT_EQ(g_heard.selector, nullptr);
    freeobject((t_object*)b);
}

// ---- creation and attributes ----

TEST_F(TypedCalls, ObjectsAreMadeFromEverySource)
{
    t_symbol* nobox = gensym("nobox");
    std::vector<void*> made;
    // target_new records its arguments, so each text check has to follow its own creation before
    // the next one overwrites it.
    made.push_back(object_new_format(nobox, target_name(), "ls", 5, gensym("wide")));
    EXPECT_EQ(text(g_heard.atoms), "5 wide");
    made.push_back(object_new_parse(nobox, target_name(), "6 @level 2"));
    // The attribute part reaches the constructor as ordinary atoms, after the 6.
    EXPECT_EQ(text(g_heard.atoms), "6 @level 2");
    made.push_back(object_new_objval(nobox, target_name(), (t_object*)source));
    EXPECT_EQ(text(g_heard.atoms), "12 db");
    made.push_back(object_new_attrval(nobox, target_name(), gensym("level"), (t_object*)source));
    EXPECT_EQ(text(g_heard.atoms), "12");
    for (void* o : made) {
        EXPECT_NE(o, nullptr);
        object_free(o);
    }
    // Without a source object there are no arguments to build from, and nothing is created.
    EXPECT_EQ(object_new_objval(nobox, target_name(), nullptr), nullptr);
}

TEST_F(TypedCalls, AttributesAreSetFromEverySource)
{
    t_symbol* steps = gensym("steps");
    EXPECT_EQ(object_attr_setformat(x, steps, "lll", 1, 2, 3), 0);
    EXPECT_EQ(x->nsteps, 3);
    EXPECT_EQ(x->steps[2], 3);
    EXPECT_EQ(object_attr_setparse(x, steps, "7 8"), 0);
    // A shorter list also lowers the count, from 3 to 2.
    EXPECT_EQ(x->nsteps, 2);
    EXPECT_EQ(x->steps[1], 8);

    void* b = binbuf_new();
    t_atom parts[1] = {L(9)};
    binbuf_append(b, nullptr, 1, parts);
    EXPECT_EQ(object_attr_setbinbuf(x, gensym("level"), b), 0);
    EXPECT_EQ(x->level, 9);
    freeobject((t_object*)b);

    EXPECT_EQ(object_attr_setobjval(x, gensym("level"), (t_object*)source), 0);
    // The value of source starts with 12, and that is what the single long takes.
    EXPECT_EQ(x->level, 12);
    source->steps[0] = 40;
    source->nsteps = 1;
    // The first name is the attribute to set on x, the second the one to read from source, so
    // level receives the 40 held in steps.
    EXPECT_EQ(object_attr_setattrval(x, gensym("level"), steps, (t_object*)source), 0);
    EXPECT_EQ(x->level, 40);
}

// ---- patcher arguments ----

// Stands for the patcher: all the code reads of it is its "arguments".
struct ArgPatcher {
    t_object ob;
    void* obex;
    // Entry 0 counts as an argument too, and nargs says how many of the four entries are in use.
    t_atom args[4];
    t_atom_long nargs;
};

// The static is initialised by a lambda that runs once, so the class is registered a single time.
// It has no constructor; the test allocates the object directly.
t_class* arg_patcher_class()
{
    static t_class* c = [] {
        t_class* k = class_new(unique_name("typed_patcher").c_str(), nullptr, nullptr,
                               sizeof(ArgPatcher), nullptr, 0);
        class_obexoffset_set(k, offsetof(ArgPatcher, obex));
        class_addattr(k, attr_offset_array_new("arguments", gensym("atom"), 4, 0, nullptr,
                                               nullptr, offsetof(ArgPatcher, nargs),
                                               offsetof(ArgPatcher, args)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(TypedCalls, PlaceholdersTakeThePatchersArguments)
{
    ArgPatcher* p = (ArgPatcher*)object_alloc(arg_patcher_class());
    // Marker digit N names argument N.
    p->args[0] = S("zero");
    p->args[1] = L(10);
    p->args[2] = S("two");
    // Entries 0 to 2 are in use, which puts "#3" just past the end.
    p->nargs = 3;
    // The patcher is found through the object's "#P" entry, so it must be stored before any
    // replacing.
    ASSERT_EQ(object_obex_store(x, gensym("#P"), (t_object*)p), 0);

    t_atom atoms[4] = {S("#1"), S("#2-b"), S("keep"), S("#3")};
    // A marker alone takes the argument itself, so "#1" becomes 10. Inside a longer symbol its
    // text is put in, so "#2-b" becomes "two-b". With a last parameter of 0, the unmatched "#3"
    // turns into 0.
    ASSERT_EQ(object_replaceargs(x, 4, atoms, '#', 0), 0);
    EXPECT_EQ(text(std::vector<t_atom>(atoms, atoms + 4)), "10 two-b keep 0");

    t_atom kept[1] = {S("#3")};
    // With a last parameter of 1, a marker without an argument is left as it stands.
    ASSERT_EQ(object_replaceargs(x, 1, kept, '#', 1), 0);
    EXPECT_EQ(text(std::vector<t_atom>(kept, kept + 1)), "#3");

    // The entry is removed before the patcher is freed; otherwise x would hold a dangling pointer
    // until TearDown frees it.
    object_obex_store(x, gensym("#P"), nullptr);
    object_free(p);
}

TEST_F(TypedCalls, AnObjectWithoutAPatcherHasNoArguments)
{
    t_atom atoms[1] = {S("#1")};
    EXPECT_EQ(object_replaceargs(x, 1, atoms, '#', 0), -1);
    // On failure the atoms are left unchanged. Symbols are unique for each text, so comparing
    // pointers is enough.
    EXPECT_EQ(atoms[0].value.w_sym, gensym("#1"));
}

}  // namespace
