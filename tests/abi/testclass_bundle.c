/* testclass_bundle.c: a bundle written in C whose main defines and registers
   a class the way plug-ins do, through libkiv's exported names only. */
#include "kiv/kernel.h"

typedef struct {
    t_object ob;
    t_atom_long total;
} t_testcounter;

static t_class* s_testcounter_class;

static void* testcounter_new(t_atom_long start)
{
    t_testcounter* x = (t_testcounter*)object_alloc(s_testcounter_class);
    if (x)
        x->total = start;
    return x;
}

static void* testcounter_add(t_testcounter* x, t_atom_long n)
{
    x->total += n;
    return (void*)(t_ptr_int)x->total;
}

KIV_BUNDLE_MAIN(bundle)
{
    t_class* c = class_new("testcounter", (method)testcounter_new, NULL, sizeof(t_testcounter),
                           NULL, A_DEFLONG, 0);
    class_addmethod(c, (method)testcounter_add, "add", A_ARG_LONG, 0);
    s_testcounter_class = c;
    return (int)class_register(gensym("nobox"), c);
}
