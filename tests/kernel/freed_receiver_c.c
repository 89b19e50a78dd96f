/* freed_receiver_c.c: what a plug-in written in C does, outside any patcher:
   it wires one sender into another object's leftmost inlet, a numbered inlet,
   a proxy inlet and an outlet, frees that object before the sender, and sends
   again. Each receiver writes its tag and the inlet a number came in by. */
#include <stdio.h>
#include <string.h>

#include "kiv/kernel.h"

typedef struct {
    t_object ob;
    char tag;
    void* proxy;
    long inletnum;
    void* out;
} t_wired;

static t_class* s_wired_class;
static char* s_log;
static size_t s_logsize;

static void wired_note(t_wired* x, long inlet)
{
    size_t used = strlen(s_log);
    snprintf(s_log + used, s_logsize - used, "%s%c%ld", used ? " " : "", x->tag, inlet);
}

static void wired_int(t_wired* x, t_atom_long n)
{
    (void)n;
    wired_note(x, proxy_getinlet((t_object*)x));
}

static void wired_in1(t_wired* x, t_atom_long n)
{
    (void)n;
    wired_note(x, 1);
}

static void wired_free(t_wired* x)
{
    if (x->proxy)
        object_free(x->proxy);
}

static t_wired* wired_new(char tag)
{
    if (!s_wired_class) {
        s_wired_class = class_new("c_wired_receiver", NULL, (method)wired_free, sizeof(t_wired),
                                  NULL, 0);
        class_addmethod(s_wired_class, (method)wired_int, "int", A_LONG, 0);
        class_addmethod(s_wired_class, (method)wired_in1, "in1", A_LONG, 0);
        class_register(gensym("nobox"), s_wired_class);
    }
    t_wired* x = (t_wired*)object_alloc(s_wired_class);
    x->tag = tag;
    return x;
}

static void send_into(void* outlet, char* log, size_t size)
{
    s_log = log;
    s_logsize = size;
    log[0] = 0;
    outlet_int(outlet, 1);
}

void freed_receiver_scene(char* before, char* after, size_t size)
{
    t_wired* src = wired_new('s');
    void* out = intout(src);
    t_wired* older = wired_new('o');
    t_wired* doomed = wired_new('d');
    t_wired* chained = wired_new('c');
    t_wired* newer = wired_new('n');
    struct inlet* numbered = intin(doomed, 1);
    doomed->proxy = proxy_new(doomed, 2, &doomed->inletnum);
    doomed->out = outlet_new(doomed, NULL);
    outlet_add(doomed->out, chained);

    outlet_add(out, older);
    outlet_add(out, doomed);
    outlet_add(out, numbered);
    outlet_add(out, proxy_getinletptr(doomed->proxy));
    outlet_add(out, doomed->out);
    outlet_add(out, newer);

    send_into(out, before, size);
    object_free(doomed);
    send_into(out, after, size);

    object_free(src);
    object_free(older);
    object_free(chained);
    object_free(newer);
}
