// messagebox.cpp: the message box (class "message"). Its text is message
// text: commas separate messages, a semicolon starts a line addressed to the
// object bound to its first word, and $1 … $9 take the atoms of the message
// that made the box send. What comes before the first semicolon leaves the
// box's one outlet.

#include "patcher/messagebox_internal.h"

#include <cstring>
#include <string>

#include "kernel/atombuf_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/binbuf.h"
#include "kiv/classes.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/dictionary.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/outlets.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "patcher/box_internal.h"
#include "patcher/textfield_internal.h"

namespace {

t_class* s_message_class = nullptr;
t_class* s_relay_class = nullptr;

// It paints its background only while pressed (see getdrawparams).
constexpr long kInitFlags = JBOX_DRAWFIRSTIN | JBOX_TEXTFIELD | JBOX_TEXTATOMS | JBOX_DRAWIOLOCKED |
                            JBOX_PAINTSBACKGROUND;
constexpr long kClassFlags = JBOX_TEXTFIELD | JBOX_FIXWIDTH | JBOX_TEXTJUSTIFICATION;

t_symbol* sym(const char* s) { return gensym(s); }

// The first line of the text is evaluated with the relay as its receiver,
// so the kernel's evaluator does the commas, semicolons and $-arguments and
// the relay only hands each message to the outlet.
struct Relay {
    t_object ob;
    void* outlet;
};

void relay_bang(Relay* r) { outlet_bang(r->outlet); }
void relay_int(Relay* r, t_atom_long n) { outlet_int(r->outlet, n); }
void relay_float(Relay* r, double f) { outlet_float(r->outlet, f); }
void relay_list(Relay* r, t_symbol*, long ac, t_atom* av) { outlet_list(r->outlet, nullptr, (short)ac, av); }
void relay_anything(Relay* r, t_symbol* s, long ac, t_atom* av) { outlet_anything(r->outlet, s, (short)ac, av); }

void relay_initclass()
{
    if (s_relay_class)
        return;
    t_class* c = class_new("jmessage_relay", nullptr, nullptr, (long)sizeof(Relay), nullptr, 0);
    if (!c)
        return;
    // Every selector must reach the outlet, never the attribute layer.
    c->c_flags |= CLASS_FLAG_NOATTRIBUTES;
    class_addmethod(c, (method)relay_bang, "bang", 0);
    class_addmethod(c, (method)relay_int, "int", A_LONG, 0);
    class_addmethod(c, (method)relay_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)relay_list, "list", A_GIMME, 0);
    class_addmethod(c, (method)relay_anything, "anything", A_GIMME, 0);
    class_register(sym("nobox"), c);
    s_relay_class = c;
}

// The text as the box shows and saves it.
std::string text_of(t_jmessage* x)
{
    if (!x->b.textatoms)
        return "";
    t_handle h = sysmem_newhandle(0);
    if (!h)
        return "";
    long size = 0;
    atombuf_totext_flags(x->b.textatoms, h, &size, 0);
    std::string s(*h ? *h : "", *h ? (size_t)size : 0);
    sysmem_freehandle(h);
    size_t nul = s.find('\0');
    if (nul != std::string::npos)
        s.resize(nul);
    return s;
}

void replace_text(t_jmessage* x, long argc, t_atom* argv)
{
    t_atombuf* made = atombuf_new(argc, argv);
    if (!made)
        return;
    if (x->b.textatoms)
        atombuf_free(x->b.textatoms);
    x->b.textatoms = made;
    jbox_updatetextfield(&x->b);
}

}  // namespace

extern "C" {

void* jmessage_new(t_symbol*, long argc, t_atom* argv)
{
    t_dictionary* d = object_dictionaryarg(argc, argv);
    if (!d || !s_message_class || !s_relay_class)
        return nullptr;
    auto* x = (t_jmessage*)object_alloc(s_message_class);
    if (!x)
        return nullptr;
    x->outlet = nullptr;
    x->relay = nullptr;
    x->pressed = 0;
    if (jbox_new(&x->b, kInitFlags, argc, argv) != 0) {
        object_free(x);
        return nullptr;
    }
    x->b.firstin = (t_object*)x;
    x->outlet = outlet_new((t_object*)x, nullptr);
    if (auto* r = (Relay*)object_alloc(s_relay_class)) {
        r->outlet = x->outlet;
        x->relay = (t_object*)r;
    }
    if (t_object* tf = x->b.textfield) {
        object_attr_setchar(tf, sym("editwhenunlocked"), 1);
        object_attr_setchar(tf, sym("autofixwidth"), 1);
        object_attr_setchar(tf, sym("editonclick"), 0);
        object_attr_setchar(tf, sym("wantsreturn"), 0);
    }
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void jmessage_free(t_jmessage* x)
{
    if (x->relay) {
        object_free(x->relay);
        x->relay = nullptr;
    }
    jbox_free(&x->b);
}

void jmessage_send(t_jmessage* x, long argc, t_atom* argv)
{
    t_atombuf* text = x->b.textatoms;
    if (!x->relay || !text || text->a_argc <= 0)
        return;
    // A message sent on may come back as "set" and replace the text while
    // it is read: the evaluation reads its own copy.
    t_atombuf* copy = atombuf_new((long)text->a_argc, text->a_argv);
    if (!copy)
        return;
    atombuf_eval(copy, argc, argv, x->relay);
    atombuf_free(copy);
}

void jmessage_set(t_jmessage* x, t_symbol*, long argc, t_atom* argv)
{
    replace_text(x, argc, argv);
}

void jmessage_enter(t_jmessage* x)
{
    t_object* tf = x->b.textfield;
    if (!tf)
        return;
    const char* typed = textfield_getptr((t_textfield*)tf);
    std::string text(typed ? typed : "");
    if (text == text_of(x))
        return;
    char* ptr = &text[0];
    atombuf_text_flags(&x->b.textatoms, &ptr, (long)text.size(), 0);
    jbox_updatetextfield(&x->b);
}

}  // extern "C"

namespace {

void jmessage_bang(t_jmessage* x) { jmessage_send(x, 0, nullptr); }

void jmessage_int(t_jmessage* x, t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    jmessage_send(x, 1, &a);
}

void jmessage_float(t_jmessage* x, double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    jmessage_send(x, 1, &a);
}

void jmessage_list(t_jmessage* x, t_symbol*, long argc, t_atom* argv) { jmessage_send(x, argc, argv); }

// The typed selectors name the type of their atoms, so "$1" of "symbol abc"
// is abc. Any other message counts its selector as its first atom, so "$1" of
// a message box fed "foo 2" is foo.
void jmessage_anything(t_jmessage* x, t_symbol* s, long argc, t_atom* argv)
{
    if (s == sym("symbol") || s == sym("int") || s == sym("float") || s == sym("list")) {
        jmessage_send(x, argc, argv);
        return;
    }
    constexpr long kMax = 255;
    t_atom atoms[kMax + 1];
    long n = argc < kMax ? argc : kMax;
    atom_setsym(atoms, s);
    if (n > 0 && argv)
        memcpy(atoms + 1, argv, sizeof(t_atom) * (size_t)n);
    jmessage_send(x, n + 1, atoms);
}

// ---- the mouse: a click sends the text as a bang would ----

// Whether the point (in the box's own coordinates) lies on the box as that
// view shows it.
bool inside(t_jmessage* x, t_object* view, t_pt pt)
{
    t_rect r{};
    if (jbox_get_rect_for_view((t_object*)x, view, &r) != 0)
        return false;
    return pt.x >= 0 && pt.y >= 0 && pt.x <= r.width && pt.y <= r.height;
}

void set_pressed(t_jmessage* x, bool on)
{
    if ((x->pressed != 0) == on)
        return;
    x->pressed = on ? 1 : 0;
    jbox_redraw(&x->b);
}

void jmessage_mousedown(t_jmessage* x, t_object*, t_pt, long) { set_pressed(x, true); }

// Dragged off the box the highlight goes, and comes back on the way in.
void jmessage_mousedrag(t_jmessage* x, t_object* view, t_pt pt, long)
{
    set_pressed(x, inside(x, view, pt));
}

void jmessage_mouseup(t_jmessage* x, t_object* view, t_pt pt, long)
{
    bool send = inside(x, view, pt);
    set_pressed(x, false);
    if (send)
        jmessage_send(x, 0, nullptr);
}

// Pressed, the box is filled a mid grey under its text; otherwise it shows
// the patcher through, as it always has.
void jmessage_getdrawparams(t_jmessage* x, t_object*, t_jboxdrawparams* params)
{
    if (!params)
        return;
    if (x->pressed)
        params->fillcolor = t_jrgba{0.7, 0.7, 0.7, 1.};
    else
        params->fillcolor.alpha = 0;
}

void jmessage_assist(t_jmessage*, void*, long io, long, char* text)
{
    if (!text)
        return;
    strncpy_zero(text, io == 1 ? "Bang Outputs Message, Set Changes Message" : "Message", 512);
}


}  // namespace

// Old patcher text: x, y, width, font, then the text; the comment box reads
// its old form the same way.
extern "C" t_kiv_err jmessage_stdargs(t_dictionary* d, t_symbol*, long argc, t_atom* argv)
{
    if (!d)
        return -1;
    t_atom rect[4];
    for (int i = 0; i < 3; i++)
        atom_setfloat(rect + i, (float)(argc > i ? atom_getfloat(argv + i) : 0.));
    atom_setfloat(rect + 3, 0.);
    dictionary_appendatoms(d, sym("patching_rect"), 4, rect);
    if (argc > 4) {
        long size = 0;
        char* text = nullptr;
        if (atom_gettext(argc - 4, argv + 4, &size, &text, 0) == 0 && text) {
            if (*text)
                dictionary_appendstring(d, sym("text"), text);
            sysmem_freeptr(text);
        }
    }
    return 0;
}

extern "C" void jmessage_initclass(void)
{
    if (s_message_class)
        return;
    relay_initclass();
    t_class* c = class_new("message", (method)jmessage_new, (method)jmessage_free,
                           (long)sizeof(t_jmessage), nullptr, A_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, kClassFlags);
    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 50. 22.");

    class_addmethod(c, (method)jmessage_bang, "bang", 0);
    class_addmethod(c, (method)jmessage_int, "int", A_LONG, 0);
    class_addmethod(c, (method)jmessage_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)jmessage_list, "list", A_GIMME, 0);
    class_addmethod(c, (method)jmessage_anything, "anything", A_GIMME, 0);
    class_addmethod(c, (method)jmessage_set, "set", A_GIMME, 0);
    class_addmethod(c, (method)jmessage_enter, "enter", A_CANT, 0);
    class_addmethod(c, (method)jmessage_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)jmessage_mousedown, "mousedown", A_CANT, 0);
    class_addmethod(c, (method)jmessage_mousedrag, "mousedrag", A_CANT, 0);
    class_addmethod(c, (method)jmessage_mouseup, "mouseup", A_CANT, 0);
    class_addmethod(c, (method)jmessage_getdrawparams, "getdrawparams", A_CANT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", A_CANT, 0);
    class_addmethod(c, (method)jmessage_stdargs, "stdargs", A_CANT, 0);
    class_addmethod(c, (method)jbox_notify, "notify", A_CANT, 0);

    if (class_register(sym("box"), c) != 0)
        return;
    s_message_class = c;
}
