// presk.cpp: the button box. Any message that reaches it, and a click, sends
// "bang" out of its one outlet; the inner disc flashes in the blink colour
// for 150 ms after a message and stays lit while the mouse is held down.
//
// Messages may come on the scheduler thread while the view paints on the
// main one, so the flash and press marks are read and written atomically.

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

// Runs the flash as a loop between messages, painting and a clock. A message raises the blinking
// mark, asks for a redraw and sends its bang; the paint that sees the mark draws the lit disc and
// arms the clock; the clock's tick lowers the mark and redraws. The mouse uses a separate pressed
// mark that needs no clock, and either mark alone lights the disc. The rest builds boxes from a
// dictionary, converts old box arguments and registers the class with its colours.
constexpr long kAssistMax = 512;
// How long the disc stays lit after the last paint that showed a flash.
constexpr t_atom_long kFlashMs = 150;
constexpr double kTwoPi = 6.283185307179586;

typedef struct _presk {
    // Must stay the first field, since a t_presk pointer is cast to t_object and handed to the box
    // calls.
    t_jbox j_box;
    void* clock;
    // 1 from the message that starts a flash until presk_tick, else 0.
    int blinking;
    int pressed;
    t_jrgba bgcolor;
    t_jrgba fgcolor;
    t_jrgba outlinecolor;
    t_jrgba blinkcolor;
    void* outlet;
} t_presk;

t_class* s_presk_class = nullptr;

struct PreskSymbols {
    t_symbol* fgcolor;
    t_symbol* button_pressed;
    t_symbol* button_activated;
};
PreskSymbols s_syms;

// The acquire load pairs with the release store in presk_put, so a thread that sees a mark also
// sees what was written before it was set.
int presk_get(const int* flag) { return __atomic_load_n(flag, __ATOMIC_ACQUIRE); }
void presk_put(int* flag, int v) { __atomic_store_n(flag, v, __ATOMIC_RELEASE); }

// A flash already showing is not started again, but every message still
// sends its bang.
void presk_bang(t_presk* x)
{
    // The exchange succeeds only for the caller that moves the mark from 0 to 1, so a burst of
    // messages asks for one redraw. On failure it overwrites idle, which is why idle is set anew
    // on each call.
    int idle = 0;
    if (__atomic_compare_exchange_n(&x->blinking, &idle, 1, false, __ATOMIC_ACQ_REL,
                                    __ATOMIC_ACQUIRE))
        jbox_redraw(&x->j_box);
    object_notify(x, s_syms.button_activated, nullptr);
    outlet_bang(x->outlet);
}

void presk_int(t_presk* x, t_atom_long) { presk_bang(x); }
void presk_float(t_presk* x, double) { presk_bang(x); }
void presk_list(t_presk* x, t_symbol*, long, t_atom*) { presk_bang(x); }

// Clock callback armed by presk_paint. The mark has to drop before the redraw, or the next paint
// would show the flash again and rearm the clock.
void presk_tick(t_presk* x)
{
    presk_put(&x->blinking, 0);
    jbox_redraw(&x->j_box);
}

// Sends its own bang without going through presk_bang, so a click leaves the blinking mark alone
// and notifies with button_pressed instead of button_activated.
void presk_mousedown(t_presk* x, t_object*, t_pt, long)
{
    presk_put(&x->pressed, 1);
    object_notify(x, s_syms.button_pressed, nullptr);
    outlet_bang(x->outlet);
    jbox_redraw(&x->j_box);
}

// Releasing the mouse sends nothing. The disc may stay lit for a while if a flash is still
// running.
void presk_mouseup(t_presk* x, t_object*, t_pt, long)
{
    presk_put(&x->pressed, 0);
    jbox_redraw(&x->j_box);
}

void presk_disc(t_jgraphics* g, double w, double h, double radius, const t_jrgba* color)
{
    // The centre comes from the size alone, so drawing coordinates start at the box's own corner
    // and the position in the rect is not used.
    jgraphics_arc(g, w * 0.5, h * 0.5, radius, 0, kTwoPi);
    jgraphics_close_path(g);
    jgraphics_set_source_jrgba(g, color);
    jgraphics_fill(g);
}

void presk_paint(t_presk* x, t_object* view)
{
    t_jgraphics* g = patcherview_get_jgraphics(view);
    t_rect r;
    if (!g || jbox_get_rect_for_view((t_object*)x, view, &r) != 0)
        return;
    // Read once, so that the colour drawn and the decision to arm the clock rest on the same value
    // even if the mark changes meanwhile.
    int blinking = presk_get(&x->blinking);
    // The larger disc goes first and the inner one covers its middle, leaving a ring. At a width
    // of 20 the radii are 8 and 6, so the ring is 2 wide.
    presk_disc(g, r.width, r.height, r.width * 0.4, &x->outlinecolor);
    bool lit = blinking || presk_get(&x->pressed);
    presk_disc(g, r.width, r.height, r.width * 0.3, lit ? &x->blinkcolor : &x->fgcolor);
    // Timing starts here and not in presk_bang, so a late paint does not shorten the flash. A
    // further paint during it restarts the delay: paints at 0 and 100 ms end it at 250 ms.
    if (blinking)
        clock_delay(x->clock, kFlashMs);
}

void presk_getdrawparams(t_presk* x, t_object*, t_jboxdrawparams* params)
{
    if (!params)
        return;
    params->cornersize = 8;
    params->borderwidth = 0;
    params->bordercolor = t_jrgba{0, 0, 0, 0};
    params->fillcolor = x->bgcolor;
}

void* presk_notify(t_presk* x, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    return uiclass_notify(&x->j_box, s, msg, sender, data, s_syms.fgcolor);
}

// An old argument as the old format kept it: a 16-bit integer.
double presk_oldarg(t_atom* a) { return (double)(float)(short)atom_getlong(a); }

// Old boxes: x, y, the side of the square and an old box colour number.
t_kiv_err presk_stdargs(t_dictionary* d, t_symbol*, long argc, t_atom* argv)
{
    if (!d || argc < 4 || !argv)
        return 0;
    double side = presk_oldarg(argv + 2);
    uiclass_set_patching_rect(d, presk_oldarg(argv), presk_oldarg(argv + 1), side, side);
    // Colour 0 writes no fgcolor entry. Other numbers are shifted by one for the lookup, so 3 asks
    // for index 4.
    if (short color = (short)atom_getlong(argv + 3)) {
        t_jrgba c;
        set_jrgba_from_boxcolor_index(color + 1, &c);
        dictionary_appendjrgba(d, s_syms.fgcolor, &c);
    }
    return 0;
}

void presk_assist(t_presk*, void*, long kind, long index, char* text)
{
    // There is one inlet and one outlet, so any other index leaves the text untouched.
    if (!text || index != 0)
        return;
    if (kind == 1)
        strncpy_zero(text, str_tr("Cause Indicator to Flash and bang Output"), kAssistMax);
    else if (kind == 2)
        strncpy_zero(text, str_tr("Output Received Message as bang"), kAssistMax);
}

void* presk_new(t_symbol*, long argc, t_atom* argv)
{
    t_dictionary* d = object_dictionaryarg(argc, argv);
    if (!d || !s_presk_class)
        return nullptr;
    auto* x = (t_presk*)object_alloc(s_presk_class);
    if (!x)
        return nullptr;
    if (jbox_new(&x->j_box, JBOX_DRAWFIRSTIN | JBOX_DRAWINLAST | JBOX_NOEFFECT_8 | JBOX_GROWY |
                                JBOX_PAINTSBACKGROUND,
                 argc, argv) != 0) {
        object_free(x);
        return nullptr;
    }
    x->outlet = outlet_new(x, "bang");
    x->clock = clock_new(x, (method)presk_tick);
    x->j_box.firstin = (t_object*)x;
    // Both marks must start at 0, as the exchange in presk_bang starts a flash only from there.
    x->blinking = 0;
    x->pressed = 0;
    // Saved attributes are applied before jbox_ready, so the box has its colours when it is
    // declared ready.
    attr_dictionary_process(x, d);
    jbox_ready(&x->j_box);
    return x;
}

void presk_free(t_presk* x)
{
    // The clock goes first, so that a pending tick cannot reach a box already torn down.
    if (x->clock)
        freeobject((t_object*)x->clock);
    jbox_free(&x->j_box);
}

// Ties a colour attribute to the t_jrgba field at the given offset. The order string sets its
// place among the others.
void presk_color(t_class* c, const char* name, long offset, const char* label,
                 const char* order, const char* defaultvalue)
{
    uiclass_attr_rgba(c, name, offset, label, defaultvalue);
    class_attr_addattr_parse(c, name, "order", "long", 0, order);
    class_attr_addattr_parse(c, name, "basic", "long", 0, "1");
}

void presk_initclass(void)
{
    t_class* c = class_new("button", (method)presk_new, (method)presk_free,
                           (long)sizeof(t_presk), nullptr, A_GIMME, 0);
    if (!c)
        return;
    // Makes new boxes arrive with a dictionary, which presk_new requires.
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_COLOR | JBOX_FIXWIDTH);

    class_addmethod(c, (method)presk_paint, "paint", A_CANT, 0);
    class_addmethod(c, (method)presk_getdrawparams, "getdrawparams", A_CANT, 0);
    class_addmethod(c, (method)presk_bang, "bang", 0);
    class_addmethod(c, (method)presk_int, "int", A_LONG, 0);
    class_addmethod(c, (method)presk_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)presk_list, "list", A_GIMME, 0);
    // Shares the list handler, since the selector and atoms are ignored either way.
    class_addmethod(c, (method)presk_list, "anything", A_GIMME, 0);
    class_addmethod(c, (method)presk_mousedown, "mousedown", A_CANT, 0);
    class_addmethod(c, (method)presk_mouseup, "mouseup", A_CANT, 0);
    class_addmethod(c, (method)presk_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)presk_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)presk_stdargs, "stdargs", A_CANT, 0);

    uiclass_category_begin(c, "Color");
    presk_color(c, "bgcolor", offsetof(t_presk, bgcolor), "Background Color", "1",
                "0.91328 0.91328 0.91328 0.75");
    presk_color(c, "fgcolor", offsetof(t_presk, fgcolor), "Button Color", "2", "1. 1. 1. 1.");
    presk_color(c, "outlinecolor", offsetof(t_presk, outlinecolor), "Outline Color", "3",
                "0.71328 0.71328 0.71328 1.");
    presk_color(c, "blinkcolor", offsetof(t_presk, blinkcolor), "Blink Color", "4",
                "1. 0.890196 0.090196 1.");
    uiclass_category_end(c);

    class_parameter_register_default_color(c, ps_bgcolor, gensym("control_bg"));
    class_parameter_register_default_color(c, gensym("fgcolor"), gensym("control_text_bg"));
    class_parameter_register_default_color(c, gensym("outlinecolor"),
                                           gensym("control_fg_zombie"));
    class_parameter_register_default_color(c, gensym("blinkcolor"), gensym("control_selection"));

    uiclass_hide_color(c);
    // Equal sides keep a new box square, which suits radii taken from the width alone.
    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0 0 20 20");

    // The symbols and the class pointer are filled in before class_register, because presk_new
    // refuses to build a box while s_presk_class is null.
    s_syms.fgcolor = gensym("fgcolor");
    s_syms.button_pressed = gensym("button_pressed");
    s_syms.button_activated = gensym("button_activated");
    s_presk_class = c;
    class_register(gensym("box"), c);
}

}  // namespace

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    // The symbol tables come first, as presk_initclass uses ps_bgcolor.
    common_symbols_init();
    jpatcher_syms_init();
    presk_initclass();
    return 0;
}
