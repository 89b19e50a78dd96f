// quitprobe_bundle.cpp: the box "quitprobe", which registers a quit task, so
// a test of the whole runtime can see its shutdown from the outside. The
// task posts one line; with the argument "hang" it then never returns, as a
// shutdown that is stuck.

#include <unistd.h>

#include "kiv/kernel.h"

namespace {

struct t_quitprobe {
    t_object ob;
};

t_class* s_quitprobe_class = nullptr;

void quitprobe_report(void*) { post("quitprobe: the quit tasks ran"); }

void quitprobe_hang(void*)
{
    post("quitprobe: the shutdown hangs");
    for (;;)
        pause();
}

void* quitprobe_new(t_symbol*, long ac, t_atom* av)
{
    auto* x = (t_quitprobe*)object_alloc(s_quitprobe_class);
    bool hang = ac > 0 && atom_getsym(av) == gensym("hang");
    // The tasks take no object: they run when the patcher may be gone.
    if (x)
        quittask_install((method)(hang ? quitprobe_hang : quitprobe_report), nullptr);
    return x;
}

}  // namespace

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    s_quitprobe_class = class_new("quitprobe", (method)quitprobe_new, nullptr,
                                  (long)sizeof(t_quitprobe), nullptr, A_GIMME, 0);
    return (int)class_register(gensym("box"), s_quitprobe_class);
}
