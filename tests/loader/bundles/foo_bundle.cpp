// foo_bundle.cpp: an external whose main registers the box class "foo" and
// posts the class name the loader bound to "#I" while main ran.

#include "kiv/kernel.h"

namespace {

struct t_foo {
    t_object ob;
    t_atom_long argc;
};

t_class* s_foo_class = nullptr;

void* foo_new(t_symbol*, long ac, t_atom*)
{
    auto* x = (t_foo*)object_alloc(s_foo_class);
    if (x)
        x->argc = ac;
    return x;
}

}  // namespace

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    t_symbol* installing = (t_symbol*)gensym("#I")->thing;
    post("foo: main runs for %s", installing ? installing->name : "(nothing)");
    s_foo_class = class_new("foo", (method)foo_new, nullptr, (long)sizeof(t_foo), nullptr,
                            A_GIMME, 0);
    return (int)class_register(gensym("box"), s_foo_class);
}
