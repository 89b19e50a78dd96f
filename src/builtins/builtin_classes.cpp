// builtin_classes.cpp: the registration of the built-in box classes, in the
// start-up order. Registration order matters where two classes share a name
// (the integer operator classes come before the float ones).

#include "builtins/builtin_classes.h"
#include "midi/midi_internal.h"

extern "C" {
// These are declared by hand with C linkage, so the linker matches them by name alone: a
// definition whose parameters change still links without complaint. A class that no included
// header declares needs a line here and a call in builtins_initclasses.
void obj2_init(void);
void expr_initclass(void);
void ifthen_initclass(void);
void absval_initclass(void);
void accum_initclass(void);
void bag_initclass(void);
void bangbang_initclass(void);
void change_initclass(void);
void gate_initclass(void);
void integer_initclass(void);
void pack_initclass(void);
void random_initclass(void);
void switch_initclass(void);
void unpack_initclass(void);
void loadbang_initclass(void);
void send_initclass(void);
void receive_initclass(void);
void value_initclass(void);
void print_initclass(void);
void through_initclass(void);
void active_initclass(void);
void closebang_initclass(void);
void error_initclass(void);
void freebang_initclass(void);
void grab_initclass(void);
void key_initclass(void);
void keyup_initclass(void);
void pcontrol_initclass(void);
void pvar_initclass(void);
void trigger_initclass(void);
void thispatcher_initclass(void);
void route_initclass(void);
void messfilt_initclass(void);
void follow_initclass(void);
void menubar_initclass(void);
}

// Runs the registrations one after the other in the written order. None of them returns a result,
// so a failed one does not stop the rest.
extern "C" void builtins_initclasses(void)
{
    // A plain flag without a lock, so calls have to come from one thread.
    static bool done = false;
    if (done)
        return;
    // Set before the first registration, so a call made from inside one of them returns at once
    // instead of starting the sequence again.
    done = true;
    obj2_init();
    expr_initclass();
    ifthen_initclass();
    absval_initclass();
    accum_initclass();
    bag_initclass();
    bangbang_initclass();
    change_initclass();
    gate_initclass();
    integer_initclass();
    pack_initclass();
    random_initclass();
    switch_initclass();
    unpack_initclass();
    loadbang_initclass();
    send_initclass();
    receive_initclass();
    value_initclass();
    print_initclass();
    through_initclass();
    active_initclass();
    closebang_initclass();
    error_initclass();
    freebang_initclass();
    grab_initclass();
    key_initclass();
    keyup_initclass();
    pcontrol_initclass();
    pvar_initclass();
    trigger_initclass();
    thispatcher_initclass();
    route_initclass();
    messfilt_initclass();
    // The braced list compiles only while all these functions share one type, because auto has to
    // deduce a single element type. They run from left to right.
    for (auto fn : {midiin_initclass, rtin_initclass, sysexin_initclass, notein_initclass,
                    polyin_initclass, ctlin_initclass, pgmin_initclass, touchin_initclass,
                    bendin_initclass, noteout_initclass, polyout_initclass, ctlout_initclass,
                    pgmout_initclass, touchout_initclass, bendout_initclass, midiout_initclass,
                    midiparse_initclass, midiformat_initclass, stripnote_initclass})
        fn();
    follow_initclass();
    menubar_initclass();
}
