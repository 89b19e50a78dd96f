// param_methods_test.cpp: methods registered through the parameter method
// wrappers (pre functions, the class's own method, the value written into
// valueof or handed to a post function) and the param_tester box.

#include "params/params_fixture.h"
#include "patcher/test_patcher.h"
#include "support/post_capture.h"

namespace {

// The object header must come first, because the same pointer is used as a t_object and as a
// t_wrapped. count stays between 0 and 8, the room in atoms.
struct t_wrapped {
    t_object ob;
    long count;
    t_atom atoms[8];
};

// One log shared by the handlers of all instances. It lives as long as the program, so a test has
// to clear it before the message it wants to observe.
std::vector<std::string>& calls()
{
    static std::vector<std::string> c;
    return c;
}

// With no value it returns success and leaves ac and av as the caller set them, so callers should
// start from 0 and null.
t_kiv_err wrapped_get(t_wrapped* x, long* ac, t_atom** av)
{
    if (!x->count)
        return 0;
    char alloc = 0;
    if (atom_alloc_array(x->count, ac, av, &alloc))
        return -1;
    memcpy(*av, x->atoms, sizeof(t_atom) * (size_t)x->count);
    *ac = x->count;
    return 0;
}

t_kiv_err wrapped_set(t_wrapped* x, long ac, t_atom* av)
{
    // Atoms beyond the eighth are dropped so that the copy stays inside the array: ten atoms in
    // leave a count of 8.
    x->count = ac < 8 ? ac : 8;
    memcpy(x->atoms, av, sizeof(t_atom) * (size_t)x->count);
    return 0;
}

void real_int(t_wrapped*, t_atom_long v) { calls().push_back("int " + std::to_string(v)); }
// Runs ahead of real_int when the box is a parameter, and its return value replaces the argument:
// 3 reaches real_int as 6.
t_atom_long pre_double(t_wrapped*, t_atom_long v) { return 2 * v; }
void real_float(t_wrapped*, double v)
{
    char text[32];
    // The %g format drops trailing zeros, which is why the table below can expect \"float 0.25\".
    snprintf(text, sizeof text, "float %g", v);
    calls().push_back(text);
}
void real_anything(t_wrapped*, t_symbol* s, long ac, t_atom* av)
{
    calls().push_back(std::string("anything ") + s->name + " " + typed_text(ac, av));
}
// Logs only the selector, so its entry differs from the real method's and shows which of the two
// ran first.
void post_anything(t_wrapped*, t_symbol* s, long, t_atom*)
{
    calls().push_back(std::string("post ") + s->name);
}
void plain_bang(t_wrapped*) { calls().push_back("bang"); }

// A box class whose methods go through the wrappers.
void wrapped_class()
{
    // More than one test asks for this class and it stays registered, so later calls must return
    // before adding it again.
    if (class_findbyname(gensym("box"), gensym("param_wrapped")))
        return;
    t_class* c = class_new("param_wrapped", (method)(void* (*)(void))[]() -> void* {
        auto* x = (t_wrapped*)object_alloc(
            class_findbyname(gensym("box"), gensym("param_wrapped")));
        // Set by hand so that a new box has no value until something is published into it.
        x->count = 0;
        return x;
    }, nullptr, sizeof(t_wrapped), nullptr, 0);
    // The arguments after the flags depend on them: a pre or post function comes first, then the
    // argument types, closed by 0. A flag without its function would make the argument types be
    // read in the wrong place.
    class_parameter_addmethod(c, (method)real_int, "int", PARAM_METHOD_PRE, (method)pre_double,
                              A_LONG, 0);
    class_parameter_addmethod(c, (method)real_float, "float", 0, A_FLOAT, 0);
    class_parameter_addmethod(c, (method)real_anything, "anything", 0, A_GIMME, 0);
    class_parameter_addmethod(c, (method)real_anything, "list", PARAM_METHOD_POST,
                              (method)post_anything, A_GIMME, 0);
    class_parameter_addmethod(c, (method)plain_bang, "bang", PARAM_METHOD_PLAIN, 0);
    // The value methods are added directly, not through the wrappers, since the wrappers
    // themselves use them to publish a value.
    class_addmethod(c, (method)wrapped_get, "getvalueof", A_CANT, 0);
    class_addmethod(c, (method)wrapped_set, "setvalueof", A_CANT, 0);
    class_register(gensym("box"), c);
}

struct Wrapped {
    const char* message;
    // Nonzero turns the box into a parameter of the given type; at 0 the type is not used.
    long mode;
    int type;
    std::vector<std::string> calls;
    const char* value;  // the owner's own value afterwards
};

class ParamMethods : public ParamsTest {};

// As a parameter, \"3\" is doubled by the pre function, logged as \"int 6\" and published as F6, a
// float for type 0. Without parameter mode the real method gets the plain 3 and nothing is
// published. A list goes to its post function instead of being stored, and bang is merely called.
TEST_F(ParamMethods, WrappersRewriteCallAndPublish)
{
    wrapped_class();
    const Wrapped cases[] = {
        {"3", 1, 0, {"int 6"}, "F6"},
        {"3", 0, 0, {"int 3"}, ""},
        {"0.25", 1, 0, {"float 0.25"}, "F0.25"},
        {"0.25", 0, 0, {"float 0.25"}, ""},
        {"foo 1 2", 1, 3, {"anything foo L1 L2"}, "Sfoo L1 L2"},
        {"foo 1 2", 0, 3, {"anything foo L1 L2"}, ""},
        {"1 2 3", 1, 3, {"anything list L1 L2 L3", "post list"}, ""},
        {"bang", 1, 3, {"bang"}, ""},
    };
    // Deliveries come at once only a speed limit after the last one: the
    // patcher's own scheduler stands well past it.
    t_object* sched = scheduler_new();
    scheduler_settime(sched, 1000);
    for (const Wrapped& c : cases) {
        TestPatcher p;
        // Stored under #S, the scheduler becomes this patcher's own. All cases share it, so it is
        // freed only after the loop, when every patcher has gone and the queue is empty.
        object_obex_store(p.obj, gensym("#S"), sched);
        t_object* o = jbox_get_object(p.box("obj-1", "param_wrapped"));
        ASSERT_NE(o, nullptr);
        if (c.mode) {
            object_attr_setlong(o, gensym("parameter_enable"), 1);
            attr_set(param_object_of(o), "parameter_type", std::to_string(c.type).c_str());
            drain_queue();
        }
        // Enabling and setting the type may already have called handlers, so the log is emptied
        // just before the message.
        calls().clear();
        long ac = 0;
        t_atom* av = nullptr;
        atom_setparse(&ac, &av, c.message);
        // Chooses the message from the parsed atoms: a leading symbol names it and the rest are
        // its arguments, several numbers form a list, and a single number goes as int or float by
        // its type.
        if (av[0].type == A_SYM)
            typedmess(o, atom_getsym(av), (short)(ac - 1), av + 1);
        else if (ac > 1)
            typedmess(o, gensym("list"), (short)ac, av);
        else if (av[0].type == A_LONG)
            typedmess(o, gensym("int"), 1, av);
        else
            typedmess(o, gensym("float"), 1, av);
        sysmem_freeptr(av);
        EXPECT_EQ(calls(), c.calls) << c.message << " " << c.mode;
        auto* w = (t_wrapped*)o;
        // Read straight from the box with no drain in between, so the value must have been
        // published during the message itself.
        EXPECT_EQ(typed_text(w->count, w->atoms), c.value) << c.message << " " << c.mode;
    }
    drain_queue();
    object_free(sched);
}

TEST_F(ParamMethods, APlainMethodHasNoRealMethod)
{
    wrapped_class();
    t_class* c = class_findbyname(gensym("box"), gensym("param_wrapped"));
    auto* methods = (t_hashtab*)class_extra_lookup(c, gensym("methods"));
    t_object* bang = nullptr;
    t_object* integer = nullptr;
    ASSERT_EQ(hashtab_lookup(methods, gensym("bang"), &bang), 0);
    ASSERT_EQ(hashtab_lookup(methods, gensym("int"), &integer), 0);
    // The entry for a plain method carries no real_method, while int shows its real and pre
    // functions and, without the post flag, no post function.
    EXPECT_EQ(object_attr_get(bang, gensym("real_method")), nullptr);
    EXPECT_NE(object_attr_get(integer, gensym("real_method")), nullptr);
    EXPECT_NE(object_attr_get(integer, gensym("pre_method")), nullptr);
    EXPECT_EQ(object_attr_get(integer, gensym("post_method")), nullptr);
    // A null class is refused with -2 before anything is added.
    EXPECT_EQ(class_parameter_addmethod(nullptr, (method)plain_bang, "bang", 0, 0), -2);
}

// ---- the test box ----

class ParamTester : public ParamsTest {};

TEST_F(ParamTester, KeepsAnyAtomsAsItsValue)
{
    t_object* p = load("tester.kivpat", {box_entry("obj-1", "param_tester", kGainSettings)});
    ASSERT_NE(p, nullptr);
    t_object* o = owner(p, "obj-1");
    EXPECT_EQ(companion(p, "obj-1")->parameter_type.load(), PARAM_TYPE_FLOAT);
    t_object* fresh = (t_object*)object_new(gensym("box"), gensym("param_tester"));
    // Starts at 5 so that the 0 below proves the call wrote the count, instead of leaving it as it
    // was.
    long ac = 5;
    t_atom* av = nullptr;
    EXPECT_EQ(object_getvalueof(fresh, &ac, &av), 0);
    EXPECT_EQ(ac, 0);
    object_free(fresh);
    t_atom three[3];
    atom_setlong(three, 1);
    atom_setsym(three + 1, gensym("two"));
    atom_setfloat(three + 2, 3.5);
    // The parameter's type is float, yet an integer, a symbol and a float come back with their own
    // types: the box stores atoms without converting them.
    object_setvalueof(o, 3, three);
    // Count and pointer are reset so that the call allocates the atoms itself; the test then frees
    // them.
    ac = 0;
    av = nullptr;
    ASSERT_EQ(object_getvalueof(o, &ac, &av), 0);
    EXPECT_EQ(typed_text(ac, av), "L1 Stwo F3.5");
    sysmem_freeptr(av);
}

TEST_F(ParamTester, WithoutAHubItsTestMessagesSayHubIsMissing)
{
    TestPatcher p;
    t_object* o = jbox_get_object(p.box("obj-1", "param_tester"));
    PostCapture posts;
    for (const char* message : {"print", "gather", "blobtest"})
        typedmess(o, gensym(message), 0, nullptr);
    object_method(o, gensym("dblclick"));
    // Four posts for three messages and one double-click, so each request reports the missing hub
    // exactly once.
    EXPECT_EQ(posts.texts(), std::vector<std::string>(4, "parameter: missing parameter hub."));
    // The box was never enabled as a parameter, and asking for the hub must not make one as a side
    // effect.
    EXPECT_EQ(parameter_get_hub_for_patcher(p.obj, 0), nullptr);
}

TEST_F(ParamTester, PrintListsTheHubsParameters)
{
    t_object* p = load("print.kivpat", {box_entry("obj-1", "param_tester", kGainSettings)});
    ASSERT_NE(p, nullptr);
    PostCapture posts;
    // The message goes to the box, but the list comes from its hub in the format of
    // param_hub_print: position, long name, and order in parentheses.
    typedmess(owner(p, "obj-1"), gensym("print"), 0, nullptr);
    EXPECT_EQ(posts.texts(),
              (std::vector<std::string>{"==================Kiv List", "0: gain (0) "}));
}

}  // namespace
