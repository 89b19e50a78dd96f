// print.cpp: `print`, which writes every message it receives to the console
// under a name of the user's choice and can show the last one in a bubble
// next to its box.

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "kiv/kernel.h"
#include "kiv/translation.h"
#include "view/bubble_message.h"

namespace {

// The longest text a line holds, as the console's own buffers.
constexpr long kPrintBuffer = 2048;

// State of one print. Once it is built, popup, bubble, popup_text and show_qelem are read and
// changed under s_popup_lock, because message threads and the main thread share them.
struct t_print {
    t_object ob;
    t_atom name;
    char popup;
    t_object* bubble;
    // Owned copy of the last message received while popup was on; each new copy replaces and frees
    // the one before, and print_free releases the last.
    char* popup_text;
    void* show_qelem;
};

t_class* s_print_class = nullptr;

// Printing runs on any thread that sends messages, the bubble on the main
// thread: one lock keeps the text, the bubble and the queue element of every
// print consistent between them.
std::mutex s_popup_lock;

// Runs from the queue element. It looks up the box and the patcher's first view on each call, so a
// print without a box, or whose patcher has no view, shows nothing.
void print_showbubble(t_print* x)
{
    static t_symbol* const s_box = gensym("#B");
    static t_symbol* const s_patcher = gensym("#P");
    static t_symbol* const s_firstview = gensym("firstview");
    t_object* box = nullptr;
    t_object* patcher = nullptr;
    object_obex_lookup(x, s_box, &box);
    object_obex_lookup(x, s_patcher, &patcher);
    if (!patcher && box)
        patcher = jbox_get_patcher(box);
    if (!box || !patcher)
        return;
    t_object* view = object_attr_getobj(patcher, s_firstview);
    if (!view)
        return;
    // The lookups above run without the lock and popup may be switched off meanwhile, so bubble
    // and text are tested only once it is held.
    std::lock_guard<std::mutex> hold(s_popup_lock);
    if (x->bubble && x->popup_text)
        popup_show(x->bubble, box, view, x->popup_text);
}

// Common end of the message handlers: the console line goes out first, without the lock; then,
// with popup on, the text is kept and its drawing is queued.
void print_text(t_print* x, const char* text)
{
    // Passed through %s, so a percent sign in a message is printed and not read as a format.
    object_post(&x->ob, "%s", text);
    std::lock_guard<std::mutex> hold(s_popup_lock);
    if (!x->popup)
        return;
    size_t n = std::strlen(text);
    // The text is mostly in a caller's stack buffer, while the bubble is drawn later and needs a
    // copy. Without memory the earlier text stays and no drawing is queued.
    char* copy = sysmem_newptr((unsigned long)n + 1);
    if (!copy)
        return;
    std::memcpy(copy, text, n + 1);
    sysmem_freeptr(x->popup_text);
    x->popup_text = copy;
    if (x->show_qelem)
        qelem_set(x->show_qelem);
}

t_kiv_err print_popup_set(t_print* x, void*, long ac, t_atom* av)
{
    char on = 0;
    // A float is compared as a float, so 0.5 switches popup on; no argument means off.
    if (ac > 0 && av)
        on = atom_gettype(av) == A_FLOAT ? atom_getfloat(av) != 0.0 : atom_getlong(av) != 0;
    std::lock_guard<std::mutex> hold(s_popup_lock);
    if (on == x->popup)
        return 0;
    x->popup = on;
    if (on) {
        if (!x->bubble)
            x->bubble = popup_new();
        if (!x->show_qelem)
            x->show_qelem = qelem_new(x, (t_qelemfn)print_showbubble);
    } else {
        if (x->bubble)
            popup_free(x->bubble);
        if (x->show_qelem)
            qelem_free(x->show_qelem);
        // Cleared so that switching on again makes new ones and print_free does not free the old
        // ones twice.
        x->bubble = nullptr;
        x->show_qelem = nullptr;
    }
    return 0;
}

void* print_new(t_symbol*, long ac, t_atom* av)
{
    auto* x = (t_print*)object_alloc(s_print_class);
    if (!x)
        return nullptr;
    // Set before attr_args_process below, whose popup setter compares with the old value and tests
    // both pointers.
    x->popup = 0;
    x->bubble = nullptr;
    x->popup_text = nullptr;
    x->show_qelem = nullptr;
    // Counts the arguments ahead of the first attribute: `foo @popup 1` gives 1 and the name foo,
    // `@popup 1` gives 0 and the name print.
    long plain = av ? attr_args_offset((int)ac, av) : 0;
    if (plain > 0 && (av[0].type == A_SYM || av[0].type == A_LONG || av[0].type == A_FLOAT))
        x->name = av[0];
    else
        atom_setsym(&x->name, gensym("print"));
    attr_args_process(x, (short)ac, av);
    return x;
}

void print_free(t_print* x)
{
    std::lock_guard<std::mutex> hold(s_popup_lock);
    // The queue element goes first, since its function uses the bubble and the text released after
    // it.
    if (x->show_qelem)
        qelem_free(x->show_qelem);
    if (x->bubble)
        popup_free(x->bubble);
    sysmem_freeptr(x->popup_text);
}

void print_bang(t_print* x) { print_text(x, "bang"); }

void print_int(t_print* x, t_atom_long n)
{
    // The longest 64-bit value, -9223372036854775808, takes 20 characters.
    char text[64];
    snprintf(text, sizeof text, "%lld", (long long)n);
    print_text(x, text);
}

void print_float(t_print* x, double f)
{
    // %f writes out all integer digits, so a value near 1e308 needs over 300 characters; the short
    // buffer of print_int would cut it.
    char text[kPrintBuffer];
    snprintf(text, sizeof text, "%f", f);
    print_text(x, text);
}

void print_list(t_print* x, t_symbol*, long ac, t_atom* av)
{
    char text[kPrintBuffer];
    text[0] = 0;
    char* p = text;
    long size = kPrintBuffer;
    if (ac > 0 && av)
        atom_gettext(ac, av, &size, &p, 2);
    print_text(x, text);
}

void print_anything(t_print* x, t_symbol* s, long ac, t_atom* av)
{
    char text[kPrintBuffer];
    size_t n = std::strlen(s->name);
    if (n >= (size_t)kPrintBuffer - 1) {
        // No room for the atoms: the selector alone, cut.
        std::memcpy(text, s->name, kPrintBuffer - 1);
        text[kPrintBuffer - 1] = 0;
    } else {
        std::memcpy(text, s->name, n);
        text[n] = ' ';
        text[n + 1] = 0;
        // The atoms follow the selector and its space: after `volume`, 6 characters, they start at
        // offset 7 with 2041 bytes left.
        char* p = text + n + 1;
        long size = kPrintBuffer - (long)(n + 1);
        if (ac > 0 && av)
            atom_gettext(ac, av, &size, &p, 2);
    }
    print_text(x, text);
}

void print_dblclick(t_print*) { post_show(); }

void print_assist(t_print*, void*, long m, long a, char* s)
{
    if (m == 1 && a == 0)
        std::snprintf(s, 512, "%s", str_tr(" Anything to be Printed in Kiv Window"));
}

// The console names the row by this; the empty symbol means the class name.
void print_postname(t_print* x, t_symbol** out)
{
    if (!out)
        return;
    if (x->name.type == A_SYM) {
        t_symbol* s = x->name.value.w_sym;
        *out = s == gensym("print") ? gensym("") : s;
        return;
    }
    char text[64];
    text[0] = 0;
    char* p = text;
    long size = sizeof text;
    // A number as the name, as in `print 5`, is turned into text because the console takes a
    // symbol.
    atom_gettext(1, &x->name, &size, &p, 0);
    *out = gensym(text);
}

}  // namespace

extern "C" void print_initclass(void)
{
    if (s_print_class)
        return;
    t_class* c = class_new("print", (method)print_new, (method)print_free, sizeof(t_print),
                           nullptr, A_GIMME, 0);
    class_addmethod(c, (method)print_bang, "bang", 0);
    class_addmethod(c, (method)print_int, "int", A_LONG, 0);
    class_addmethod(c, (method)print_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)print_list, "list", A_GIMME, 0);
    class_addmethod(c, (method)print_anything, "anything", A_GIMME, 0);
    class_addmethod(c, (method)print_dblclick, "dblclick", A_CANT, 0);
    class_addmethod(c, (method)print_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)print_postname, "postname", A_CANT, 0);

    // The setter makes and frees the bubble and the queue element; writing the field alone would
    // turn popup on without them.
    class_addattr(c, attr_offset_new("popup", gensym("char"), 0, nullptr,
                                     (method)print_popup_set, offsetof(t_print, popup)));
    class_attr_addattr_parse(c, "popup", "default", "symbol", 0, "0");
    class_attr_addattr_parse(c, "popup", "style", "symbol", 0, "onoff");
    t_atom a;
    atom_setsym(&a, gensym(str_tr("Popup When Message Received")));
    class_attr_addattr_atoms(c, "popup", "label", "symbol", 0, 1, &a);
    class_attr_addattr_parse(c, "popup", "basic", "long", 0, "1");
    atom_setsym(&a, gensym(str_tr("Behavior")));
    class_attr_addattr_atoms(c, "popup", "category", "symbol", 0, 1, &a);

    class_register(gensym("box"), c);
    s_print_class = c;
}
