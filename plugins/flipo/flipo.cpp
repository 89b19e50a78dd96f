// flipo.cpp: the toggle box. It holds one integer, shows a cross while the
// integer is not 0, flips between 1 and 0 on a click or a bang and sends its
// value out of its one outlet.
//
// Messages may come on the scheduler thread while the view paints on the
// main one, so the value and the value last drawn are read and written
// atomically.

#include "kiv/kernel.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/parameters.h"
#include "kiv/translation.h"

#include <cstddef>

#include "commonsyms.h"
#include "jpatcher_syms.h"
#include "uiclass.h"

namespace {

// Not a value anyone sends: the first assignment after it always repaints.
constexpr t_atom_long kNotDrawn = -123456789;
constexpr long kAssistMax = 512;

typedef struct _flipo {
    t_jbox j_box;
    t_atom_long state;
    t_atom_long drawnstate;
    t_jrgba bgcolor;
    t_jrgba bordercolor;
    t_jrgba checkedcolor;
    void* outlet;
} t_flipo;

t_class* s_flipo_class = nullptr;

t_atom_long flipo_state(t_flipo* x) { return __atomic_load_n(&x->state, __ATOMIC_ACQUIRE); }

// Asks for a repaint only when the value differs from the one last drawn.
void flipo_redrawifchanged(t_flipo* x)
{
    t_atom_long now = flipo_state(x);
    if (__atomic_exchange_n(&x->drawnstate, now, __ATOMIC_ACQ_REL) != now)
        jbox_redraw(&x->j_box);
}

void flipo_int(t_flipo* x, t_atom_long n)
{
    __atomic_store_n(&x->state, n, __ATOMIC_RELEASE);
    outlet_int(x->outlet, n);
    object_notify(x, common_symbols->s_modified, nullptr);
    flipo_redrawifchanged(x);
}

void flipo_bang(t_flipo* x) { flipo_int(x, flipo_state(x) == 0 ? 1 : 0); }

// Truncated toward zero as the kernel converts floats: past the integer
// range it saturates, NaN gives 0.
void flipo_float(t_flipo* x, double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    flipo_int(x, atom_getlong(&a));
}

void flipo_set(t_flipo* x, t_atom_long n)
{
    __atomic_store_n(&x->state, n, __ATOMIC_RELEASE);
    object_notify(x, common_symbols->s_modified, nullptr);
    flipo_redrawifchanged(x);
}

void flipo_preset(t_flipo* x) { preset_int((t_object*)x, (long)flipo_state(x)); }

void flipo_mousedown(t_flipo* x, t_object*, t_pt, long) { flipo_bang(x); }

t_kiv_err flipo_getvalueof(t_flipo* x, long* ac, t_atom** av)
{
    return uiclass_getvalueof_long((long)flipo_state(x), ac, av);
}

t_kiv_err flipo_setvalueof(t_flipo* x, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    t_atom_long n = atom_getlong(av);
    __atomic_store_n(&x->state, n, __ATOMIC_RELEASE);
    outlet_int(x->outlet, n);
    flipo_redrawifchanged(x);
    return 0;
}

t_kiv_err flipo_state_get(t_flipo* x, t_object*, long* ac, t_atom** av)
{
    char alloc = 0;
    if (!ac || !av || atom_alloc(ac, av, &alloc) != 0)
        return -1;
    atom_setlong(*av, flipo_state(x));
    *ac = 1;
    return 0;
}

// The attribute repaints through its "paint" mark, past the value last
// drawn: that value is unknown from here, so the next assignment repaints
// even when it brings back the value drawn before.
t_kiv_err flipo_state_set(t_flipo* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    __atomic_store_n(&x->state, atom_getlong(av), __ATOMIC_RELEASE);
    __atomic_store_n(&x->drawnstate, kNotDrawn, __ATOMIC_RELEASE);
    return 0;
}

void flipo_paint(t_flipo* x, t_object* view)
{
    if (flipo_state(x) == 0)
        return;
    t_jgraphics* g = patcherview_get_jgraphics(view);
    t_rect r;
    if (!g || jbox_get_rect_for_view((t_object*)x, view, &r) != 0)
        return;
    jgraphics_set_source_jrgba(g, &x->checkedcolor);
    jgraphics_set_line_width(g, 1);
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_SQUARE);
    jgraphics_move_to(g, 4, 4);
    jgraphics_line_to(g, r.width - 4, r.height - 4);
    jgraphics_stroke(g);
    jgraphics_move_to(g, r.width - 4, 4);
    jgraphics_line_to(g, 4, r.height - 4);
    jgraphics_stroke(g);
}

void flipo_getdrawparams(t_flipo* x, t_object*, t_jboxdrawparams* params)
{
    if (!params)
        return;
    params->cornersize = 4;
    params->borderwidth = 2;
    params->bordercolor = x->bordercolor;
    params->fillcolor = x->bgcolor;
}

// Only the toggle's own changes: another object's "color" says nothing
// about this box.
void* flipo_notify(t_flipo* x, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    if (sender == x)
        return uiclass_notify(&x->j_box, s, msg, sender, data, ps_bgcolor);
    return jbox_notify(&x->j_box, s, msg, sender, data);
}

// Old boxes: x, y and the side of the square.
t_kiv_err flipo_stdargs(t_dictionary* d, t_symbol*, long argc, t_atom* argv)
{
    if (!d || argc < 3 || !argv)
        return 0;
    double side = atom_getfloat(argv + 2);
    uiclass_set_patching_rect(d, atom_getfloat(argv), atom_getfloat(argv + 1), side, side);
    return 0;
}

void flipo_assist(t_flipo*, void*, long kind, long index, char* text)
{
    if (!text || index != 0)
        return;
    if (kind == 1)
        strncpy_zero(text, str_tr("int Sets Toggle, bang Reverses It"), kAssistMax);
    else if (kind == 2)
        strncpy_zero(text, str_tr("Output 1 or 0 When Toggle Is Set"), kAssistMax);
}

void* flipo_new(t_symbol*, long argc, t_atom* argv)
{
    t_dictionary* d = object_dictionaryarg(argc, argv);
    if (!d || !s_flipo_class)
        return nullptr;
    auto* x = (t_flipo*)object_alloc(s_flipo_class);
    if (!x)
        return nullptr;
    if (jbox_new(&x->j_box, JBOX_DRAWFIRSTIN | JBOX_NOEFFECT_8 | JBOX_GROWY |
                                JBOX_PAINTSBACKGROUND,
                 argc, argv) != 0) {
        object_free(x);
        return nullptr;
    }
    x->outlet = intout(x);
    x->j_box.firstin = (t_object*)x;
    x->state = 0;
    x->drawnstate = kNotDrawn;
    attr_dictionary_process(x, d);
    jbox_ready(&x->j_box);
    return x;
}

void flipo_free(t_flipo* x) { jbox_free(&x->j_box); }

void flipo_color(t_class* c, const char* name, long offset, const char* label,
                 const char* defaultvalue)
{
    uiclass_attr_rgba(c, name, offset, label, defaultvalue);
    class_attr_addattr_parse(c, name, "basic", "long", 0, "1");
}

void flipo_initclass(void)
{
    t_class* c = class_new("toggle", (method)flipo_new, (method)flipo_free,
                           (long)sizeof(t_flipo), nullptr, A_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_COLOR | JBOX_FIXWIDTH);

    class_addmethod(c, (method)flipo_paint, "paint", A_CANT, 0);
    class_addmethod(c, (method)flipo_getdrawparams, "getdrawparams", A_CANT, 0);
    class_addmethod(c, (method)flipo_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)flipo_stdargs, "stdargs", A_CANT, 0);
    class_addmethod(c, (method)flipo_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)flipo_bang, "bang", 0);
    class_addmethod(c, (method)flipo_int, "int", A_LONG, 0);
    class_addmethod(c, (method)flipo_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)flipo_set, "set", A_LONG, 0);
    class_addmethod(c, (method)flipo_preset, "preset", 0);
    class_addmethod(c, (method)flipo_mousedown, "mousedown", A_CANT, 0);
    class_addmethod(c, (method)flipo_getvalueof, "getvalueof", A_CANT, 0);
    class_addmethod(c, (method)flipo_setvalueof, "setvalueof", A_CANT, 0);

    class_addattr(c, attr_offset_new("state", gensym("atom_long"), 0, (method)flipo_state_get,
                                     (method)flipo_state_set, offsetof(t_flipo, state)));
    class_attr_addattr_parse(c, "state", "default", "long", 0, "0");
    class_attr_addattr_parse(c, "state", "paint", "long", 0, "1");
    class_attr_addattr_parse(c, "state", "invisible", "long", 1, "1");

    uiclass_category_begin(c, "Color");
    flipo_color(c, "bgcolor", offsetof(t_flipo, bgcolor), "Background Color", "1. 1. 1. 1.");
    flipo_color(c, "bordercolor", offsetof(t_flipo, bordercolor), "Border Color",
                "0.5 0.5 0.5 1.");
    flipo_color(c, "checkedcolor", offsetof(t_flipo, checkedcolor), "Checked Color",
                "0. 0. 0. 1.");
    uiclass_category_end(c);

    class_parameter_register_default_color(c, ps_bgcolor, gensym("control_text_bg"));
    class_parameter_register_default_color(c, gensym("bordercolor"), gensym("control_bg"));
    class_parameter_register_default_color(c, gensym("checkedcolor"), gensym("control_fg"));

    uiclass_hide_color(c);
    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 20. 20.");

    s_flipo_class = c;
    class_register(gensym("box"), c);
}

}  // namespace

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    common_symbols_init();
    jpatcher_syms_init();
    flipo_initclass();
    return 0;
}
