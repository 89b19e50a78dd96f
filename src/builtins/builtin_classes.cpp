// builtin_classes.cpp: the registration of the built-in box classes, in the
// start-up order. Registration order matters where two classes share a name
// (the integer operator classes come before the float ones).

#include "builtins/builtin_classes.h"

// Classes still being written are weak until they land.
#define KIV_BUILTIN(name) extern "C" void name(void) __attribute__((weak));
KIV_BUILTIN(obj2_init)
KIV_BUILTIN(expr_initclass)
KIV_BUILTIN(ifthen_initclass)
KIV_BUILTIN(absval_initclass)
KIV_BUILTIN(accum_initclass)
KIV_BUILTIN(bag_initclass)
KIV_BUILTIN(bangbang_initclass)
KIV_BUILTIN(change_initclass)
KIV_BUILTIN(gate_initclass)
KIV_BUILTIN(integer_initclass)
KIV_BUILTIN(pack_initclass)
KIV_BUILTIN(random_initclass)
KIV_BUILTIN(switch_initclass)
KIV_BUILTIN(unpack_initclass)
KIV_BUILTIN(send_initclass)
KIV_BUILTIN(receive_initclass)
KIV_BUILTIN(value_initclass)
KIV_BUILTIN(print_initclass)
KIV_BUILTIN(through_initclass)
KIV_BUILTIN(error_initclass)
KIV_BUILTIN(trigger_initclass)
KIV_BUILTIN(route_initclass)
// -- further classes of the number-storage, gating and list helper (h3):
// -- further classes of the trigger, route and print helper (h4):
// -- further classes of the named-channel helper (h5):
// -- further classes of the expression helpers (h1, h2):
#undef KIV_BUILTIN

namespace {
void call(void (*init)(void))
{
    if (init)
        init();
}
}  // namespace

extern "C" void builtins_initclasses(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    call(obj2_init);
    call(expr_initclass);
    call(ifthen_initclass);
    call(absval_initclass);
    call(accum_initclass);
    call(bag_initclass);
    call(bangbang_initclass);
    call(change_initclass);
    call(gate_initclass);
    call(integer_initclass);
    call(pack_initclass);
    call(random_initclass);
    call(switch_initclass);
    call(unpack_initclass);
    call(send_initclass);
    call(receive_initclass);
    call(value_initclass);
    call(print_initclass);
    call(through_initclass);
    call(error_initclass);
    call(trigger_initclass);
    call(route_initclass);
    // -- calls of the number-storage, gating and list helper (h3):
    // -- calls of the trigger, route and print helper (h4):
    // -- calls of the named-channel helper (h5):
    // -- calls of the expression helpers (h1, h2):
}
