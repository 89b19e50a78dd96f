// labrik.cpp: the text button ("textbutton"): a rounded button that shows a
// label, sends a bang (Button mode) or its state (Toggle mode) when clicked,
// sends its label as a message, tells when the idle mouse comes over it, and
// can size itself to its label.
//
// Messages and the blink clock may run on the scheduler's thread while the
// main thread paints and takes the mouse: the state, the pressed look and the
// mode are read and written atomically, and the colours and labels under the
// instance's lock. Sizing the box to its label happens on the main thread.

#include "kiv/kernel.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/translation.h"

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "commonsyms.h"
#include "jpatcher_syms.h"
#include "uiclass.h"

namespace {

// Includes the closing zero, so a shortened label takes at most 511 bytes; textbutton_candidate
// works with that lower number as its limit.
constexpr long kTextBufferSize = 512;
// What an assistance buffer holds at the least.
constexpr size_t kAssistSize = 512;

// The numbers are the values of the "mode" attribute and are saved with it. Dot mode draws a small
// dot in place of the label, and textbutton_output sends nothing in it.
enum { kModeButton = 0, kModeToggle = 1, kModeDot = 2 };

// Draws the first inlet, draws inlets last, grows both ways (0x8 has no effect).
constexpr long kBoxFlags = JBOX_DRAWFIRSTIN | JBOX_DRAWINLAST | JBOX_NOEFFECT_8 | JBOX_GROWBOTH;
// The font attributes (with the box's text colour) and the box "color".
constexpr long kClassFlags = JBOX_FONTATTR | JBOX_COLOR;

// The box comes first, so one pointer serves as the button, its t_jbox and its t_object; the casts
// all through the code need it to stay there. It also means that no attribute field has offset 0,
// which textbutton_attr_getcolor relies on.
typedef struct _textbutton {
    t_jbox b;
    t_atom_long active;
    void* blink;
    t_atom_long blinktime;
    t_atom_long mode;
    t_atom_long outputmode;
    t_atom_long state;
    t_symbol* text;
    t_symbol* texton;
    // Code points of each label, the off label at 0 and the on label at 1. Painting puts in the
    // full lengths, and textbutton_fit then lowers the one for the label being drawn.
    t_atom_long textlen[2];
    char textbuf[kTextBufferSize];
    // The clickable and painted area in the box's own coordinates, worked out again from the view
    // at each paint and in the mouse methods that test the pointer against it.
    t_rect button;
    double spacing_x;
    double spacing_y;
    double rounded;
    t_atom_long border;
    t_atom_long fontlink;
    // Set while the idle mouse is over the button, for the mouseover colours. It differs from
    // pointerinside: a press in "Mouse up" mode clears hover but sets pointerinside, and painting
    // wants both before it uses those colours.
    t_atom_long hover;
    t_atom_long pressed;
    t_atom_long truncate;
    // Whether the press began inside the button. It lets a drag that comes back in restore the
    // pressed look, while a press begun outside does not take hold by being dragged in.
    t_atom_long pressedinside;
    // The last answer given on the idle outlet, or set by a press or drag. The idle methods
    // compare with it, so that a 1 or 0 goes out on a crossing and not at each move.
    t_atom_long pointerinside;
    t_atom_long align;
    t_atom_long tosymbol;
    t_jrgba bgcolor;
    t_jrgba textcolor;
    t_jrgba bgovercolor;
    t_jrgba textovercolor;
    t_jrgba bgoncolor;
    t_jrgba textoncolor;
    t_jrgba bgoveroncolor;
    t_jrgba textoveroncolor;
    t_jrgba bordercolor;
    t_jrgba borderoncolor;
    t_symbol* annotation_name;
    t_atom_long underline;
    void* out_left;
    void* out_label;
    void* out_idle;
    // Guards the labels and colours. It is null when the mutex could not be made, and Hold then
    // does nothing.
    t_systhread_mutex lock;
} t_textbutton;

t_class* s_textbutton_class = nullptr;

// The class's own names, made after registration.
struct TextbuttonSymbols {
    t_symbol* text;
    t_symbol* texton;
    t_symbol* mode;
    t_symbol* state;
    t_symbol* fontlink;
    t_symbol* spacing_x;
    t_symbol* spacing_y;
    t_symbol* align;
    t_symbol* truncate;
    t_symbol* bgovercolor;
    t_symbol* bgoncolor;
    t_symbol* bgoveroncolor;
    t_symbol* textoncolor;
    t_symbol* textoveroncolor;
    t_symbol* list;
};
// Filled at the end of textbutton_initclass, before a button can be made. Attribute names are
// compared with these by pointer, not by their text.
TextbuttonSymbols s_syms;

// Acquire here pairs with release in store: a thread that sees a new value also sees what the
// writing thread wrote before it.
t_atom_long load(const t_atom_long& v) { return __atomic_load_n(&v, __ATOMIC_ACQUIRE); }
void store(t_atom_long& v, t_atom_long n) { __atomic_store_n(&v, n, __ATOMIC_RELEASE); }

// Locks for the length of a scope. The mutex is of the normal kind, not a recursive one, so code
// inside a Hold must not call anything that takes another on the same button, as textbutton_label
// does.
struct Hold {
    explicit Hold(t_textbutton* x) : m(x->lock)
    {
        if (m)
            systhread_mutex_lock(m);
    }
    ~Hold()
    {
        if (m)
            systhread_mutex_unlock(m);
    }
    // A copy would unlock the same mutex a second time when it went out of scope.
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    t_systhread_mutex m;
};

// Takes the pointer under the lock and lets go before returning. Callers can then send the label
// through an outlet with no lock held, which matters because a patch may lead that message
// straight back into this button.
t_symbol* textbutton_label(t_textbutton* x, bool on)
{
    Hold hold(x);
    return on ? x->texton : x->text;
}

t_symbol* empty_symbol() { return gensym(""); }
t_symbol* name_of(t_symbol* s) { return s ? s : empty_symbol(); }

// ---- the label as a message ----

void textbutton_labelout(t_textbutton* x, t_symbol* label)
{
    label = name_of(label);
    // With tosymbol on, the whole label is the message name, blanks included: "Button On" goes out
    // as one symbol with no arguments. With it off, the text is parsed, and the same label becomes
    // the message Button with the argument On.
    if (x->tosymbol) {
        outlet_anything(x->out_label, label, 0, nullptr);
        return;
    }
    long ac = 0;
    t_atom* av = nullptr;
    // An empty or blank label gives no atoms and so sends nothing. The parsed array belongs to
    // this function, which frees it on this path and again at the end of the normal one.
    if (atom_setparse(&ac, &av, label->name) != 0 || ac <= 0 || !av) {
        if (av)
            sysmem_freeptr(av);
        return;
    }
    // An outlet takes a short's count of atoms.
    short n = (short)(ac > SHRT_MAX ? SHRT_MAX : ac);
    // The first atom picks the kind of message: "12" goes out as the int 12, "1.5" as a float, "1
    // 2" as a list, and "set 3" as set with the argument 3. A label starting with another kind of
    // atom sends nothing.
    long type = atom_gettype(av);
    if (type == A_SYM)
        outlet_anything(x->out_label, atom_getsym(av), (short)(n - 1), av + 1);
    else if (n == 1 && type == A_LONG)
        outlet_int(x->out_label, atom_getlong(av));
    else if (n == 1 && type == A_FLOAT)
        outlet_float(x->out_label, atom_getfloat(av));
    else if (n > 1 && (type == A_LONG || type == A_FLOAT))
        outlet_list(x->out_label, s_syms.list, n, av);
    sysmem_freeptr(av);
}

// The label outlet before the left one.
void textbutton_output(t_textbutton* x)
{
    switch (load(x->mode)) {
    case kModeButton:
        textbutton_labelout(x, textbutton_label(x, false));
        outlet_bang(x->out_left);
        break;
    case kModeToggle: {
        // Read once, so that the label and the number sent agree even if another thread changes
        // the state between the two outlets.
        t_atom_long state = load(x->state);
        textbutton_labelout(x, textbutton_label(x, state == 1));
        outlet_int(x->out_left, state);
        break;
    }
    default:
        break;
    }
}

// ---- state, mode and the pressed look ----

void textbutton_setstate(t_textbutton* x, t_atom_long v, bool modified, bool repaint)
{
    // Goes through the "state" attribute and not store(), so that the change passes through the
    // attribute system; its setter, textbutton_attr_setstate, keeps v as 0 or 1. The modified flag
    // is left off when the value came in through textbutton_setvalueof.
    t_atom a;
    atom_setlong(&a, v);
    object_attr_setvalueof(x, s_syms.state, 1, &a);
    if (modified)
        object_notify(x, common_symbols->s_modified, nullptr);
    if (repaint)
        jbox_redraw(&x->b);
}

// The press shown for a message: the look goes on now, and the clock calls textbutton_blink to
// take it off after blinktime milliseconds.
void textbutton_press(t_textbutton* x)
{
    store(x->pressed, 1);
    jbox_redraw(&x->b);
    clock_delay(x->blink, x->blinktime);
}

void textbutton_blink(t_textbutton* x)
{
    store(x->pressed, 0);
    jbox_redraw(&x->b);
}

void textbutton_setmode(t_textbutton* x, t_atom_long v, bool modified)
{
    // Exchange gives back the old mode in the same step, so two threads setting the same new mode
    // cannot both see a change.
    t_atom_long old = __atomic_exchange_n(&x->mode, v, __ATOMIC_ACQ_REL);
    if (v != old) {
        // Attributes for the "on" side are enabled in Toggle mode and disabled in the others.
        // Going from 0 to 1 gives off = 0 and enables them; setting 1 again leaves them alone.
        long off = v != kModeToggle;
        for (t_symbol* name : {s_syms.texton, s_syms.textoncolor, s_syms.bgoveroncolor,
                               s_syms.textoveroncolor})
            object_attr_setdisabled((t_object*)x, name, off);
    }
    if (modified)
        object_notify(x, common_symbols->s_modified, nullptr);
}

// ---- messages ----

void textbutton_int(t_textbutton* x, t_atom_long n)
{
    // In Toggle mode any nonzero number means on, so 5 stores 1, sends the "on" label and then 1.
    // In the other modes the number is not used and the call is a press.
    if (load(x->mode) == kModeToggle)
        store(x->state, n != 0);
    else
        textbutton_press(x);
    // The state is stored before this line because textbutton_output reads it back. The call after
    // it then announces the same value through the attribute and repaints.
    textbutton_output(x);
    textbutton_setstate(x, load(x->state), true, true);
}

// Truncated toward zero; out-of-range and undefined values are not converted.
void textbutton_float(t_textbutton* x, double f)
{
    // The bounds lie just inside the range of a 64-bit integer, about 9.223e18, because converting
    // a double beyond it is undefined in C++. A NaN fails f == f and stays 0. For example 0.7
    // becomes 0, which turns a toggle off, and -1.5 becomes -1, which turns it on.
    t_atom_long n = 0;
    if (f >= 9.2e18)
        n = LLONG_MAX;
    else if (f <= -9.2e18)
        n = LLONG_MIN;
    else if (f == f)
        n = (t_atom_long)f;
    textbutton_int(x, n);
}

void textbutton_bang(t_textbutton* x)
{
    if (load(x->mode) == kModeToggle) {
        // The new state has to be in place before the output, which loads it. A toggle at 0
        // becomes 1 and sends the "on" label and 1.
        textbutton_setstate(x, load(x->state) ? 0 : 1, true, true);
        textbutton_output(x);
        jbox_redraw(&x->b);
        return;
    }
    textbutton_press(x);
    textbutton_output(x);
}

void textbutton_set(t_textbutton* x, t_atom_long n)
{
    // Changes the state with no output. In Button mode the argument is ignored and the state goes
    // back to 0, with no repaint asked for; in Dot mode nothing happens.
    switch (load(x->mode)) {
    case kModeButton:
        textbutton_setstate(x, 0, true, false);
        break;
    case kModeToggle:
        textbutton_setstate(x, n != 0, true, true);
        break;
    default:
        break;
    }
}

void textbutton_bysymbol(t_textbutton* x, t_symbol* s, long argc, t_atom* argv, bool output)
{
    if (argc < 1 || !argv) {
        object_error((t_object*)x, "missing argument for message %s", s->name);
        return;
    }
    if (argc != 1 || atom_gettype(argv) != A_SYM) {
        object_error((t_object*)x, "bad argument(s) for message %s", s->name);
        return;
    }
    // The argument is matched against the two labels by pointer. The off label is tried first, so
    // when both labels are the same the state becomes 0. A symbol that is neither label is ignored
    // without an error.
    t_symbol* label = atom_getsym(argv);
    t_atom_long v;
    if (label == textbutton_label(x, false))
        v = 0;
    else if (label == textbutton_label(x, true))
        v = 1;
    else
        return;
    textbutton_setstate(x, v, true, true);
    if (output)
        textbutton_output(x);
}

void textbutton_symbol(t_textbutton* x, t_symbol* s, long argc, t_atom* argv)
{
    textbutton_bysymbol(x, s, argc, argv, true);
}

void textbutton_setsymbol(t_textbutton* x, t_symbol* s, long argc, t_atom* argv)
{
    textbutton_bysymbol(x, s, argc, argv, false);
}

// The old box palette, kept for old patchers.
void textbutton_color(t_textbutton* x, t_atom_long n)
{
    // Numbers below 1 keep this grey, which is also the default bgcolor. Others are held to 15 and
    // moved up by one: 1 gives palette index 2, and both 15 and 40 give 16.
    t_jrgba c{0.75, 0.75, 0.75, 1.};
    if (n >= 1)
        set_jrgba_from_boxcolor_index((long)(n < 15 ? n : 15) + 1, &c);
    t_atom av[4];
    jrgbatoatoms(&c, av);
    // Set as an attribute and not written to the field, so the colour is stored under the lock by
    // its setter and textbutton_notify hears of it.
    object_attr_setvalueof(x, ps_bgcolor, 4, av);
    jbox_redraw(&x->b);
}

// A recall sends "mode 1" and then the state.
void textbutton_preset(t_textbutton* x)
{
    if (load(x->mode) != kModeToggle)
        return;
    // The mode has to come first: a number reaching the button in Button mode would count as a
    // press and leave the state as it was.
    preset_store("ossl", x, object_classname(x), s_syms.mode, 1L);
    preset_int((t_object*)x, (long)load(x->state));
}

// Dot mode has no value to give: the count is 0 and nothing is written.
t_kiv_err textbutton_getvalueof(t_textbutton* x, long* ac, t_atom** av)
{
    switch (load(x->mode)) {
    case kModeToggle:
        return uiclass_getvalueof_long((long)load(x->state), ac, av);
    case kModeButton:
        // Button mode has no state to keep, so -1 stands for it, and textbutton_setvalueof turns
        // -1 back into Button mode.
        return uiclass_getvalueof_long(-1, ac, av);
    default:
        if (ac)
            *ac = 0;
        return 0;
    }
}

t_kiv_err textbutton_setvalueof(t_textbutton* x, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    t_atom_long v = atom_getlong(av);
    // The value carries the mode too: -1 selects Button mode and sends nothing, while any other
    // number selects Toggle mode. A value of 3 thus gives Toggle mode with state 1, and sends the
    // "on" label and 1.
    textbutton_setmode(x, v == -1 ? kModeButton : kModeToggle, false);
    if (v != -1) {
        store(x->state, v != 0);
        textbutton_output(x);
        // Not flagged as modified, since the value was handed in from outside and need not be
        // reported back.
        textbutton_setstate(x, load(x->state), false, true);
    }
    return 0;
}

void textbutton_assist(t_textbutton* x, void*, long kind, long index, char* text)
{
    if (!text)
        return;
    // Stays null for an inlet or outlet not listed here and for the left outlet in Dot mode; the
    // caller's buffer is then left as it was.
    const char* what = nullptr;
    if (kind == 1 && index == 0) {
        what = "Messages in";
    } else if (kind == 2) {
        if (index == 0) {
            t_atom_long mode = load(x->mode);
            if (mode == kModeToggle)
                what = "Int (0/1)";
            else if (mode == kModeButton)
                what = x->outputmode ? "Bang when Mouse Up" : "Bang when Mouse Down";
        } else if (index == 1) {
            what = "Item Symbol";
        } else if (index == 2) {
            what = "Idle Mouse";
        }
    }
    if (what)
        std::snprintf(text, kAssistSize, "%s", str_tr(what));
}

// ---- attribute accessors ----

t_kiv_err textbutton_attr_setmode(t_textbutton* x, void*, long ac, t_atom* av)
{
    if (ac > 0 && av)
        textbutton_setmode(x, atom_getlong(av), true);
    return 0;
}

t_kiv_err textbutton_attr_getmode(t_textbutton* x, void*, long* ac, t_atom** av)
{
    return uiclass_getvalueof_long((long)load(x->mode), ac, av);
}

t_kiv_err textbutton_attr_setstate(t_textbutton* x, void*, long ac, t_atom* av)
{
    // The one place that brings an attribute value to 0 or 1. Painting and output test for exactly
    // 1, and the mouse methods flip with 1 - state, so a stored 2 would break them. It does not
    // repaint; textbutton_setstate asks for that.
    if (ac > 0 && av)
        store(x->state, atom_getlong(av) != 0);
    return 0;
}

t_kiv_err textbutton_attr_getstate(t_textbutton* x, void*, long* ac, t_atom** av)
{
    return uiclass_getvalueof_long((long)load(x->state), ac, av);
}

t_kiv_err textbutton_attr_setfontlink(t_textbutton* x, void*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    t_atom_long on = atom_getlong(av) != 0;
    t_atom_long was = x->fontlink;
    x->fontlink = on;
    // While the label sets the size, spacing can be edited and alignment and truncation cannot;
    // with the link off it is the other way round.
    object_attr_setdisabled((t_object*)x, s_syms.spacing_x, !on);
    object_attr_setdisabled((t_object*)x, s_syms.spacing_y, !on);
    object_attr_setdisabled((t_object*)x, s_syms.align, on);
    object_attr_setdisabled((t_object*)x, s_syms.truncate, on);
    // Sized by its label, the box is not sized by hand.
    x->b.nogrow = on ? 1 : 0;
    x->b.growboth = on ? 0 : 1;
    // Centres the text just when the link goes from off to on, so setting it on again does not
    // touch the alignment.
    if (on && !was)
        object_attr_setlong(x, s_syms.align, 1);
    return 0;
}

// A label is a symbol; numbers become their text.
t_kiv_err textbutton_attr_setlabel(t_textbutton* x, t_object* attr, long ac, t_atom* av)
{
    if (ac < 1 || !av || !attr)
        return 0;
    t_symbol* s = nullptr;
    char text[64];
    switch (atom_gettype(av)) {
    case A_SYM:
        s = atom_getsym(av);
        break;
    case A_FLOAT:
        // Two decimals, so 2 becomes "2.00" and 3.14159 becomes "3.14". A very large float would
        // need hundreds of digits; snprintf cuts it to the 63 characters that fit.
        std::snprintf(text, sizeof text, "%2.2f", atom_getfloat(av));
        s = gensym(text);
        break;
    case A_LONG:
        std::snprintf(text, sizeof text, "%lld", (long long)atom_getlong(av));
        s = gensym(text);
        break;
    default:
        return 0;
    }
    // Both label attributes share this setter and its getter, and the attribute's own name tells
    // which one is meant. The symbol is made before the lock is taken, so just the pointer is
    // written under it.
    bool on = ((t_attr*)attr)->name == s_syms.texton;
    Hold hold(x);
    (on ? x->texton : x->text) = s;
    return 0;
}

t_kiv_err textbutton_attr_getlabel(t_textbutton* x, t_object* attr, long* ac, t_atom** av)
{
    char alloc = 0;
    if (!ac || !av || !attr || atom_alloc(ac, av, &alloc) != 0)
        return -1;
    bool on = ((t_attr*)attr)->name == s_syms.texton;
    atom_setsym(*av, name_of(textbutton_label(x, on)));
    *ac = 1;
    return 0;
}

// Colours are written and read under the lock, as painting reads them.
t_kiv_err textbutton_attr_setcolor(t_textbutton* x, t_object* attr, long ac, t_atom* av)
{
    Hold hold(x);
    return jgraphics_attr_setrgba((t_object*)x, attr, ac, av);
}

t_kiv_err textbutton_attr_getcolor(t_textbutton* x, t_object* attr, long* ac, t_atom** av)
{
    // Asks the attribute for its field's offset, so that one getter serves all ten colours. An
    // offset of 0 or less means there is no colour to read, since the box itself lies at the start
    // of the button.
    long offset = attr ? (long)(t_ptr_int)object_method(attr, gensym("getoffset")) : 0;
    char alloc = 0;
    if (!ac || !av || offset <= 0 || atom_alloc_array(4, ac, av, &alloc) != 0)
        return -1;
    t_jrgba c;
    {
        // The four channels are copied in one go, so a colour being set on another thread cannot
        // be read half old and half new. Turning them into atoms needs no lock.
        Hold hold(x);
        std::memcpy(&c, (char*)x + offset, sizeof c);
    }
    jrgbatoatoms(&c, *av);
    *ac = 4;
    return 0;
}

// ---- geometry ----

t_rect textbutton_buttonrect(const t_textbutton* x, double w, double h)
{
    // A stroke lies half on each side of its path, so the path is moved in by half the border.
    // With a border of 2, a box of 100 by 20 gives {1, 1, 98, 18}, and the stroke reaches just to
    // the box's edges.
    double b = (double)x->border;
    return t_rect{b / 2, b / 2, w - b, h - b};
}

// Places the button in the box as the view shows it; the box's height.
double textbutton_place(t_textbutton* x, t_object* view)
{
    t_rect r{0, 0, 0, 0};
    // Asked for at each event because the box's rectangle depends on the view the event came from.
    jbox_get_rect_for_view((t_object*)x, view, &r);
    x->button = textbutton_buttonrect(x, r.width, r.height);
    return r.height;
}

bool textbutton_inside(const t_textbutton* x, double boxheight, t_pt p)
{
    // Edges count as inside. With a border of 2, x = 0.5 lies in the box but outside the button. A
    // border thicker than the box makes the width or height negative, and then no point is inside.
    const t_rect& r = x->button;
    return p.y >= 0 && p.y <= boxheight && p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y &&
           p.y <= r.y + r.height;
}

// ---- fitting the label ----

// Appends up to `count` code points of `src` to the buffer, each whole and
// only while it fits below `limit` bytes; answers the bytes used.
long append_chars(char* buf, long used, long limit, const char* src, long count)
{
    const char* p = src;
    for (long i = 0; i < count && *p; i++) {
        long step = 0;
        charset_utf8_offset((char*)p, 1, &step);
        // Stops before a character that would be cut: with 510 bytes used and a limit of 511, a
        // two-byte character is left out whole. A step of 0 or less also ends the loop, so the
        // text cannot hold it in place.
        if (step <= 0 || used + step > limit)
            break;
        std::memcpy(buf + used, p, (size_t)step);
        used += step;
        p += step;
    }
    // Writes one byte past what was used, so limit must be at least one less than the buffer's
    // size.
    buf[used] = 0;
    return used;
}

long append_bytes(char* buf, long used, const char* src)
{
    // Has no limit of its own. The caller must have kept room for src and its closing zero, as
    // textbutton_candidate does for its dots.
    long n = (long)std::strlen(src);
    std::memcpy(buf + used, src, (size_t)n + 1);
    return used + n;
}

// The candidate for n of the label's `total` code points, in the buffer. A
// form longer than the buffer keeps whole code points: the start, and for a
// cut in the middle also the end.
void textbutton_candidate(t_textbutton* x, const char* label, long total, long n)
{
    char* buf = x->textbuf;
    const long last = kTextBufferSize - 1;
    buf[0] = 0;
    // The full label gets no dots, and neither does a cut to fewer than four characters: "Button
    // On" at n = 3 is just "But".
    if (n < 4 || n == total) {
        append_chars(buf, 0, last, label, n);
        return;
    }
    if (x->truncate == 1) {
        // Leaves three bytes for the dots. For "Button On", nine characters, n = 7 keeps six of
        // them and gives "Button...".
        long used = append_chars(buf, 0, last - 3, label, n - 1);
        append_bytes(buf, used, "...");
        return;
    }
    // The head gets k - 1 characters and the tail n - k. For "Button On" with n = 8, k is 4: the
    // head is "But", the tail starts at character 5, and the result is "But..n On". In bytes the
    // head stops at 254, so a long label still has room for its end.
    long k = n / 2;
    long used = append_chars(buf, 0, (last - 2) / 2, label, k - 1);
    used = append_bytes(buf, used, "..");
    const char* tail = charset_utf8_offset((char*)label, total - (n - k), nullptr);
    long tailbytes = (long)std::strlen(tail);
    // Drops characters from the front of the tail until the rest fits, so what is lost comes from
    // the middle of the label and its last characters stay.
    while (*tail && used + tailbytes > last) {
        long step = 0;
        charset_utf8_offset((char*)tail, 1, &step);
        if (step <= 0)
            break;
        tail += step;
        tailbytes -= step;
    }
    append_chars(buf, used, last, tail, n - k);
}

// Shortens the shown label until it fits `room`: from its full length, one
// character at a time, a length of 1 being used unmeasured.
void textbutton_fit(t_textbutton* x, t_jfont* font, const char* label, int index, double room)
{
    long total = charset_utf8_count(label, nullptr);
    long n = total;
    textbutton_candidate(x, label, total, n);
    for (;;) {
        double width = 0, height = 0;
        jfont_text_measure(font, x->textbuf, &width, &height);
        // The text must be narrower than the room; an equal width is cut further. An empty label
        // stops here at once, as n is 0, even when the button has no room at all.
        if (room > width || n <= 0)
            break;
        n--;
        textbutton_candidate(x, label, total, n);
        if (n <= 1)
            break;
    }
    x->textlen[index] = n;
}

void textbutton_resetlengths(t_textbutton* x, t_symbol* text, t_symbol* texton)
{
    x->textlen[0] = charset_utf8_count(name_of(text)->name, nullptr);
    x->textlen[1] = charset_utf8_count(name_of(texton)->name, nullptr);
}

// ---- sizing to the label (main thread) ----

void textbutton_sizetofont(t_textbutton* x)
{
    // Tested again here, because the link may have been turned off between the deferred call and
    // now.
    if (!x->fontlink)
        return;
    t_jfont* font = jbox_createfont((t_object*)x);
    if (!font)
        return;
    t_symbol *text, *texton;
    {
        Hold hold(x);
        text = name_of(x->text);
        texton = name_of(x->texton);
    }
    textbutton_resetlengths(x, text, texton);
    double w = 0, h = 0;
    jfont_text_measure(font, text->name, &w, &h);
    // A toggle is sized for the wider of its two labels, taking the height measured with it, so
    // the box keeps its size when the state changes.
    if (load(x->mode) == kModeToggle) {
        double won = 0, hon = 0;
        jfont_text_measure(font, texton->name, &won, &hon);
        if (won > w) {
            w = won;
            h = hon;
        }
    }
    jfont_destroy(font);
    // The extra 8 in the width matches the 4 pixels textbutton_paint leaves on each side of the
    // text. A label of 60 by 16 with spacing 4 and 4 gives a box of 76 by 24.
    t_size size{2 * x->spacing_x + w + 8, 2 * x->spacing_y + h};
    jbox_set_size((t_object*)x, &size);
}

// Gives the sizing the form that defer calls; the symbol and atoms are not used.
void textbutton_sizetofont_deferred(t_object* x, t_symbol*, short, t_atom*)
{
    textbutton_sizetofont((t_textbutton*)x);
}

// ---- notifications ----

bool is_one_of(t_symbol* name, std::initializer_list<t_symbol*> names)
{
    for (t_symbol* n : names)
        if (name == n)
            return true;
    return false;
}

void* textbutton_notify(t_textbutton* x, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    // Acts on changes to the button's own attributes. Other messages, and changes in other
    // objects, go straight to uiclass_notify at the end, which is also called for the ones handled
    // here.
    if (msg == common_symbols->s_attr_modified && sender == x && data) {
        auto* name = (t_symbol*)object_method((t_object*)data, common_symbols->s_getname);
        if (is_one_of(name, {ps_bgcolor, s_syms.bgovercolor, s_syms.bgoncolor,
                             s_syms.bgoveroncolor}) &&
            !jgraphics_system_canantialiastexttotransparentbg()) {
            // Where the system cannot smooth text over a transparent background, the image buffer
            // is used just when all four backgrounds are opaque: one alpha of 0.5 turns it off.
            // The attribute is set after the lock is released, as setting it can lead back into
            // this method.
            bool opaque;
            {
                Hold hold(x);
                opaque = x->bgcolor.alpha >= 1 && x->bgovercolor.alpha >= 1 &&
                         x->bgoncolor.alpha >= 1 && x->bgoveroncolor.alpha >= 1;
            }
            object_attr_setchar(x, ps_useimagebuffer, opaque ? 1 : 0);
        }
        // These are the attributes that the fitted size depends on. The box's own size must stay
        // out of the list, or each fitting would ask for another.
        if (x->fontlink &&
            is_one_of(name, {s_syms.fontlink, ps_fontname, ps_fontsize, ps_fontface, s_syms.text,
                             s_syms.texton, s_syms.mode, s_syms.spacing_x, s_syms.spacing_y}))
            defer((t_object*)x, textbutton_sizetofont_deferred, nullptr, 0, nullptr);
    }
    return uiclass_notify(&x->b, s, msg, sender, data, ps_bgcolor);
}

// ---- painting ----

struct Look {
    t_jrgba bg, fg, frame, dot;
    t_symbol* label;
    int index;
};

Look textbutton_look(t_textbutton* x, t_atom_long mode, t_atom_long state, bool pressed, bool over)
{
    // Filled under a single lock, so the colours and the label belong together. Pressing shows the
    // colours of the other state: an off button takes the "on" background and text, an on toggle
    // the "off" ones. The mouseover colours count just when it is not pressed.
    Look look;
    Hold hold(x);
    bool on = mode == kModeToggle && state == 1;
    if (on) {
        look.bg = pressed ? x->bgcolor : over ? x->bgoveroncolor : x->bgoncolor;
        look.fg = pressed ? x->textcolor : over ? x->textoveroncolor : x->textoncolor;
    } else {
        look.bg = pressed ? x->bgoncolor : over ? x->bgovercolor : x->bgcolor;
        look.fg = pressed ? x->textoncolor : over ? x->textovercolor : x->textcolor;
    }
    look.frame = state == 1 || (mode == kModeButton && pressed) ? x->borderoncolor : x->bordercolor;
    look.dot = x->textcolor;
    // A held toggle shows the label its release would give.
    look.index = mode == kModeToggle && on != pressed ? 1 : 0;
    look.label = name_of(look.index ? x->texton : x->text);
    return look;
}

long justification_of(t_atom_long align)
{
    switch (align) {
    case 0:
        return JGRAPHICS_TEXT_JUSTIFICATION_LEFT | JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED;
    case 1:
        return JGRAPHICS_TEXT_JUSTIFICATION_CENTERED;
    case 2:
        return JGRAPHICS_TEXT_JUSTIFICATION_RIGHT | JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED;
    default:
        return JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED;
    }
}

void textbutton_paint(t_textbutton* x, t_object* view)
{
    t_jgraphics* g = patcherview_get_jgraphics(view);
    if (!g)
        return;
    t_rect r{0, 0, 0, 0};
    jbox_get_rect_for_view((t_object*)x, view, &r);
    const double w = r.width, h = r.height;
    t_jfont* font = jbox_createfont((t_object*)x);
    if (!font)
        return;
    const bool active = x->active != 0;
    // A button disabled while held would otherwise keep its pressed look, since the mouse methods
    // return early once it is inactive. It has to be cleared before the look is read below.
    if (!active)
        store(x->pressed, 0);
    const t_atom_long mode = load(x->mode);
    Look look = textbutton_look(x, mode, load(x->state), load(x->pressed) != 0,
                                x->hover && x->pointerinside);
    // Halves the opacity of the copies in look, so the attributes keep their values and the full
    // colours return when the button is active again.
    if (!active)
        for (t_jrgba* c : {&look.bg, &look.fg, &look.frame, &look.dot})
            c->alpha *= 0.5;
    if (mode != kModeDot) {
        t_symbol *text, *texton;
        {
            Hold hold(x);
            text = x->text;
            texton = x->texton;
        }
        textbutton_resetlengths(x, text, texton);
        jfont_set_underline(font, x->underline);
    }
    x->button = textbutton_buttonrect(x, w, h);
    const t_rect& b = x->button;
    const char* shown = look.label->name;
    if (x->truncate && mode != kModeDot) {
        // With a box 100 wide, a border of 2 and spacing 4, the label has 98 - 4 = 94 to fit in.
        // The result is left in textbuf, which shown points to until the text is drawn.
        textbutton_fit(x, font, look.label->name, look.index, b.width - x->spacing_x);
        shown = x->textbuf;
    }

    jgraphics_rectangle_rounded(g, b.x, b.y, b.width, b.height, x->rounded, x->rounded);
    jgraphics_set_source_jrgba(g, &look.bg);
    // Keeps the path after filling, so the stroke below follows the same rounded outline. The
    // border is drawn second and covers the edge of the fill.
    jgraphics_fill_preserve(g);
    jgraphics_set_line_width(g, (double)x->border);
    jgraphics_set_source_jrgba(g, &look.frame);
    jgraphics_stroke(g);

    if (mode == kModeDot) {
        // A dot 4 across, centred in the box: at 100 by 20 its corner is at 48, 8.
        jgraphics_ellipse(g, w / 2 - 2, h / 2 - 2, 4, 4);
        jgraphics_set_source_jrgba(g, &look.dot);
        jgraphics_fill(g);
    } else if (t_jtextlayout* layout = jtextlayout_withbgcolor(g, &look.bg)) {
        jtextlayout_settextcolor(layout, &look.fg);
        jtextlayout_set(layout, shown, font, 4, 4, w - 8, h - 8, justification_of(x->align),
                        x->truncate ? JGRAPHICS_TEXTLAYOUT_NOWRAP : 0);
        jtextlayout_draw(layout, g);
        jtextlayout_destroy(layout);
    }
    // Once the font is made, each path through the function ends here; a return added above would
    // have to destroy the font itself.
    jfont_destroy(font);
}

void* textbutton_getdrawparams(t_textbutton* x, t_object* view, t_jboxdrawparams* params)
{
    if (!params)
        return nullptr;
    params->cornersize = 0;
    if (patcherview_get_locked(view)) {
        params->bordercolor.alpha = 0;
        return nullptr;
    }
    params->bordercolor.alpha = 0.3;
    // In an unlocked patcher the box is edited, not played. A pointer last reported as inside is
    // reported as gone, and the flag is cleared first so that the 0 goes out once and not at each
    // paint.
    if (x->pointerinside == 1) {
        x->pointerinside = 0;
        outlet_int(x->out_idle, 0);
    }
    return nullptr;
}

// ---- the mouse (main thread) ----

void textbutton_tell(t_textbutton* x, t_symbol* what, t_pt pt)
{
    // Passes the address of this call's own copy of the point, which is good only until
    // object_notify returns.
    object_notify(x, what, &pt);
}

void textbutton_mousedown(t_textbutton* x, t_object* view, t_pt pt, long)
{
    if (!x->active)
        return;
    double height = textbutton_place(x, view);
    // In "Mouse up" mode the press just arms the button, and textbutton_mouseup acts on it. In
    // "Mouse down" mode the output is sent right here.
    if (x->outputmode) {
        x->pointerinside = 1;
        x->hover = 0;
        bool in = textbutton_inside(x, height, pt);
        store(x->pressed, in);
        x->pressedinside = in;
    } else {
        x->pointerinside = 1;
        textbutton_int(x, 1 - load(x->state));
        // Has to follow textbutton_int, which in Button mode sets the pressed look and starts the
        // blink clock. A toggle drops the look at once, as it already shows its new state and a
        // press would show the colours of the old one.
        store(x->pressed, load(x->mode) == kModeButton);
    }
    textbutton_tell(x, ps_mousedown, pt);
    jbox_redraw(&x->b);
}

void textbutton_mousedrag(t_textbutton* x, t_object* view, t_pt pt, long)
{
    if (!x->active)
        return;
    textbutton_tell(x, ps_mousedrag, pt);
    bool in = textbutton_inside(x, textbutton_place(x, view), pt);
    x->pointerinside = in;
    bool pressed = load(x->pressed) != 0;
    // Leaving takes the pressed look away, and coming back restores it if the press began inside.
    // After a press begun outside, pressedinside is 0, so entering matches neither case and the
    // button stays unpressed.
    if (pressed && !in) {
        store(x->pressed, 0);
        jbox_redraw(&x->b);
    } else if (!pressed && in == (x->pressedinside != 0)) {
        store(x->pressed, in);
        jbox_redraw(&x->b);
    }
}

// A drag out of the button has already taken the pressed look away.
void textbutton_mouseup(t_textbutton* x, t_object* view, t_pt pt, long)
{
    if (!x->active)
        return;
    bool in = textbutton_inside(x, textbutton_place(x, view), pt);
    x->pointerinside = in;
    if (x->outputmode) {
        // Acts just when the button is still pressed and the pointer is over it, so dragging out
        // before letting go cancels the click.
        if (load(x->pressed) && in) {
            textbutton_int(x, 1 - load(x->state));
            // Cleared after textbutton_int, because in Button mode that call sets the pressed look
            // again.
            store(x->pressed, 0);
        }
        x->hover = in;
    } else {
        store(x->pressed, 0);
    }
    textbutton_tell(x, ps_mouseup, pt);
    jbox_redraw(&x->b);
}

void textbutton_mousedoubleclick(t_textbutton* x, t_object*, t_pt pt, long)
{
    if (x->active)
        textbutton_tell(x, ps_mousedoubleclick, pt);
}

void textbutton_mousemove(t_textbutton* x, t_object* view, t_pt pt, long)
{
    if (!x->active || load(x->mode) == kModeDot)
        return;
    t_atom_long in = textbutton_inside(x, textbutton_place(x, view), pt);
    if (in != x->pointerinside) {
        x->pointerinside = in;
        outlet_int(x->out_idle, in);
    }
    t_atom_long was = x->hover;
    x->hover = in;
    // Repaints on leaving and at each move inside, but not for moves that stay outside the button.
    if (was != in || in)
        jbox_redraw(&x->b);
}

void textbutton_mouseenter(t_textbutton* x, t_object* view, t_pt pt, long)
{
    // Shares pointerinside with textbutton_mousemove, so whichever comes first reports the
    // crossing and the other stays quiet.
    t_atom_long in = textbutton_inside(x, textbutton_place(x, view), pt);
    if (in != x->pointerinside) {
        x->pointerinside = in;
        outlet_int(x->out_idle, in);
    }
}

void textbutton_mouseleave(t_textbutton* x, t_object*, t_pt, long)
{
    if (x->pointerinside == 1) {
        x->pointerinside = 0;
        outlet_int(x->out_idle, 0);
    }
    // Noted before both are cleared, so the box is repainted just when its look may change.
    bool was = x->hover || load(x->pressed);
    x->hover = 0;
    store(x->pressed, 0);
    if (was)
        jbox_redraw(&x->b);
}

// ---- life cycle ----

void textbutton_free(t_textbutton* x)
{
    // The clock goes first, as its tick writes to the button and redraws the box; the lock goes
    // last, after the parts whose work might take it. The null tests are needed because
    // textbutton_new frees a button whose box could not be made, before it has a clock or a lock.
    if (x->blink)
        freeobject((t_object*)x->blink);
    x->blink = nullptr;
    jbox_free(&x->b);
    if (x->lock)
        systhread_mutex_free(x->lock);
    x->lock = nullptr;
}

void* textbutton_new(t_symbol*, long argc, t_atom* argv)
{
    t_dictionary* d = object_dictionaryarg(argc, argv);
    if (!d || !s_textbutton_class)
        return nullptr;
    auto* x = (t_textbutton*)object_alloc(s_textbutton_class);
    if (!x)
        return nullptr;
    if (jbox_new(&x->b, kBoxFlags, argc, argv) != 0) {
        object_free(x);
        return nullptr;
    }
    // Outlets are made from right to left, so the order of these three lines sets their places:
    // left, label and idle are 0, 1 and 2, as textbutton_assist counts them.
    x->out_idle = intout(x);
    x->out_label = outlet_new(x, nullptr);
    x->out_left = outlet_new(x, nullptr);
    x->b.firstin = (t_object*)x;
    // Made before the attributes are read, since the label and colour setters take it. If it
    // cannot be made, the button still works, with Hold doing nothing.
    if (systhread_mutex_new(&x->lock, SYSTHREAD_MUTEX_NORMAL) != 0)
        x->lock = nullptr;
    x->text = empty_symbol();
    x->texton = empty_symbol();
    x->annotation_name = empty_symbol();
    x->active = 1;
    x->blinktime = 150;
    x->outputmode = 1;
    x->truncate = 1;
    x->align = 1;
    x->tosymbol = 1;
    // The first mode set counts as a change and sets what it disables.
    x->mode = -1;
    // Runs the attribute setters with the saved values, so it must follow the starting values
    // above, which it may replace.
    attr_dictionary_process(x, d);
    // After the dictionary, so a new button starts off and unpressed whatever the dictionary held.
    store(x->state, 0);
    store(x->pressed, 0);
    x->hover = 0;
    x->blink = clock_new(x, (method)textbutton_blink);
    // Comes last, because from here the box may be drawn and has to be complete.
    jbox_ready(&x->b);
    return x;
}

// ---- the class ----

t_object* add_attr(t_class* c, const char* name, const char* type, long offset,
                   method get = nullptr, method set = nullptr, long flags = 0)
{
    t_object* a = attr_offset_new(name, gensym(type), flags, get, set, offset);
    if (a)
        class_addattr(c, a);
    return a;
}

void attrattr(t_class* c, const char* name, const char* attrattr, const char* type,
              const char* text)
{
    class_attr_addattr_parse(c, name, attrattr, type, 0, text);
}

void label(t_class* c, const char* name, const char* text)
{
    class_attr_addattr_format(c, name, "label", "symbol", 0, "s", gensym_tr(text));
}

void enumvals(t_class* c, const char* name, std::initializer_list<const char*> texts)
{
    // Room for four entries; further texts are dropped.
    t_atom v[4];
    long n = 0;
    for (const char* t : texts)
        if (n < 4)
            atom_setsym(v + n++, gensym_tr(t));
    class_attr_addattr_atoms(c, name, "enumvals", "atom", 0, n, v);
}

void clip(t_class* c, const char* name, double min, double max, bool usemax)
{
    // The lower bound holds in each case, the upper one just with usemax. For "border", with 0, 0
    // and false, -3 becomes 0 while 50 stays.
    if (t_object* a = class_attr_get(c, gensym(name)))
        attr_addfilter_clip(a, min, max, 1, usemax ? 1 : 0);
}

// A saved attribute with its default, label and style.
void saved(t_class* c, const char* name, const char* type, const char* def, const char* text,
           const char* style)
{
    attrattr(c, name, "save", "long", "1");
    // The two labels pass no default here, because a default given as text would be parsed and
    // "Button On" would fall apart into two atoms.
    if (def)
        attrattr(c, name, "default", type, def);
    label(c, name, text);
    if (style)
        attrattr(c, name, "style", "symbol", style);
}

void sticky_category(t_class* c, const char* category)
{
    // The category sticks to the attributes added after this call until sticky_clear, so the two
    // calls must stay paired around each group. The attribute object is freed here if the class
    // does not take it.
    t_object* a = attribute_new_format("category", gensym("symbol"), 0, "s", gensym_tr(category));
    if (a && class_sticky(c, gensym("sticky_attr"), gensym("category"), a))
        object_free(a);
}

void sticky_clear(t_class* c) { class_sticky_clear(c, gensym("sticky_attr"), gensym("category")); }

void color_attr(t_class* c, const char* name, long offset, const char* text, const char* def)
{
    uiclass_attr_rgba(c, name, offset, text, def);
    // Replaces the accessors the colour was made with by the ones that take the lock; without
    // this, painting could read a colour while it is being written.
    if (t_object* a = class_attr_get(c, gensym(name))) {
        object_method(a, gensym("setmethod"), gensym("set"), (method)textbutton_attr_setcolor);
        object_method(a, gensym("setmethod"), gensym("get"), (method)textbutton_attr_getcolor);
    }
}

void textbutton_addattributes(t_class* c)
{
#define OFF(field) (long)offsetof(t_textbutton, field)
    sticky_category(c, "Value");
    add_attr(c, "mode", "long", OFF(mode), (method)textbutton_attr_getmode,
             (method)textbutton_attr_setmode);
    saved(c, "mode", "long", "0", "Mode", "enumindex");
    enumvals(c, "mode", {"Button", "Toggle"});
    // The menu names just two modes, but 2 is allowed as well, so Dot mode can be set by number.
    clip(c, "mode", 0, 2, true);
    attrattr(c, "mode", "paint", "long", "1");
    attrattr(c, "mode", "basic", "long", "1");
    attrattr(c, "mode", "order", "long", "1");

    add_attr(c, "outputmode", "long", OFF(outputmode));
    saved(c, "outputmode", "long", "1", "Output Mode", "enumindex");
    enumvals(c, "outputmode", {"Mouse down", "Mouse up"});
    attrattr(c, "outputmode", "paint", "long", "1");
    attrattr(c, "outputmode", "basic", "long", "1");
    attrattr(c, "outputmode", "order", "long", "5");

    add_attr(c, "truncate", "long", OFF(truncate));
    saved(c, "truncate", "long", "1", "Text Truncation", "enumindex");
    enumvals(c, "truncate",
             {"No truncation", "Truncate from the right", "Truncate from the middle"});
    clip(c, "truncate", 0, 2, true);
    attrattr(c, "truncate", "paint", "long", "1");
    attrattr(c, "truncate", "order", "long", "7");

    add_attr(c, "spacing_x", "float64", OFF(spacing_x));
    saved(c, "spacing_x", "float64", "4.", "Horizontal Spacing", nullptr);
    attrattr(c, "spacing_x", "paint", "long", "1");
    add_attr(c, "spacing_y", "float64", OFF(spacing_y));
    saved(c, "spacing_y", "float64", "4.", "Vertical Spacing", nullptr);
    attrattr(c, "spacing_y", "paint", "long", "1");

    add_attr(c, "align", "long", OFF(align));
    saved(c, "align", "long", "1", "Text Alignment", "enumindex");
    enumvals(c, "align", {"Left", "Center", "Right"});
    clip(c, "align", 0, 2, true);
    attrattr(c, "align", "paint", "long", "1");
    attrattr(c, "align", "basic", "long", "1");
    attrattr(c, "align", "order", "long", "8");

    add_attr(c, "fontlink", "long", OFF(fontlink), nullptr,
             (method)textbutton_attr_setfontlink);
    saved(c, "fontlink", "long", "0", "Link Button Size to Font Size", "onoff");
    attrattr(c, "fontlink", "paint", "long", "1");
    attrattr(c, "fontlink", "order", "long", "4");

    // Not passed to saved(), so the state is not kept with the patcher; that fits textbutton_new,
    // which starts each button at 0.
    add_attr(c, "state", "long", OFF(state), (method)textbutton_attr_getstate,
             (method)textbutton_attr_setstate, ATTR_FLAG_USER_NOSET);
    attrattr(c, "state", "invisible", "long", "1");

    // The offset is 0 because the accessors find the field by the attribute's name and not by an
    // offset.
    add_attr(c, "text", "atom", 0, (method)textbutton_attr_getlabel,
             (method)textbutton_attr_setlabel);
    saved(c, "text", "atom", nullptr, "Text \"Off\" Label", "text_onesymbol");
    add_attr(c, "texton", "atom", 0, (method)textbutton_attr_getlabel,
             (method)textbutton_attr_setlabel);
    saved(c, "texton", "atom", nullptr, "Text \"On\" Label", "text_onesymbol");
    // One symbol each, blanks and all.
    for (const char* name : {"text", "texton"}) {
        t_atom def;
        // name[4] is the closing zero of "text" but the "o" of "texton", so it picks the default
        // label here and the order number below.
        atom_setsym(&def, gensym(name[4] ? "Button On" : "Button"));
        class_attr_addattr_atoms(c, name, "default", "atom", 0, 1, &def);
        attrattr(c, name, "paint", "long", "1");
        attrattr(c, name, "basic", "long", "1");
        attrattr(c, name, "order", "long", name[4] ? "3" : "2");
    }

    add_attr(c, "tosymbol", "long", OFF(tosymbol));
    saved(c, "tosymbol", "long", "1", "Output as One Symbol", "onoff");
    attrattr(c, "tosymbol", "order", "long", "6");

    add_attr(c, "blinktime", "long", OFF(blinktime));
    saved(c, "blinktime", "long", "150", "Blink Time in Milliseconds", nullptr);
    clip(c, "blinktime", 20, 2000, true);

    add_attr(c, "active", "long", OFF(active));
    saved(c, "active", "long", "1", "Enabled", "onoff");
    attrattr(c, "active", "paint", "long", "1");
    attrattr(c, "active", "order", "long", "1");
    sticky_clear(c);

    sticky_category(c, "Appearance");
    add_attr(c, "border", "long", OFF(border));
    saved(c, "border", "long", "2", "Border Thickness", nullptr);
    clip(c, "border", 0, 0, false);
    attrattr(c, "border", "paint", "long", "1");
    add_attr(c, "rounded", "float64", OFF(rounded));
    saved(c, "rounded", "float64", "14.", "Round-ness of Box Corners", nullptr);
    clip(c, "rounded", 0, 0, false);
    attrattr(c, "rounded", "paint", "long", "1");
    add_attr(c, "underline", "long", OFF(underline));
    saved(c, "underline", "long", "0", "Underline", "onoff");
    attrattr(c, "underline", "paint", "long", "1");
    sticky_clear(c);

    uiclass_hide_color(c);

    sticky_category(c, "Color");
    struct ColorAttr {
        const char* name;
        long offset;
        const char* label;
        const char* def;
        const char* role;
        bool basic;
    };
    // One row per colour, walked twice: first to add the attributes within the category, then,
    // once it is cleared, to register the roles by name. A new colour needs its field in the
    // struct and a row here.
    const ColorAttr colors[] = {
        {"bgcolor", OFF(bgcolor), "Background Color (Off)", "0.75 .75 .75 1.", "control_bg",
         true},
        {"textcolor", OFF(textcolor), "Text Color (Off)", "0.15 0.15 0.15 1.", "control_fg_off",
         true},
        {"bgovercolor", OFF(bgovercolor), "Background Color (Off Mouseover)", ".7 .7 .7 1.",
         "control_bg", false},
        {"textovercolor", OFF(textovercolor), "Text Color (Off Mouseover)", "0.1 0.1 0.1 1.",
         "control_fg_off", false},
        {"bgoncolor", OFF(bgoncolor), "Background Color (On)", ".55 .55 .55 1.",
         "control_selection", false},
        {"textoncolor", OFF(textoncolor), "Text Color (On)", "1. 1. 1. 1.", "control_fg_on",
         false},
        {"bgoveroncolor", OFF(bgoveroncolor), "Background Color (On Mouseover)", ".5 .5 .5 1.",
         "control_selection", false},
        {"textoveroncolor", OFF(textoveroncolor), "Text Color (On Mouseover)", ".9 .9 .9 1.",
         "control_fg_on", false},
        {"bordercolor", OFF(bordercolor), "Border Color (Off)", ".6 .6 .6 1.",
         "control_fg_zombie", false},
        {"borderoncolor", OFF(borderoncolor), "Border Color (On)", ".4 .4 .4 1.",
         "control_fg_zombie", false},
    };
    for (const ColorAttr& a : colors) {
        color_attr(c, a.name, a.offset, a.label, a.def);
        if (a.basic)
            attrattr(c, a.name, "basic", "long", "1");
    }
    sticky_clear(c);

    add_attr(c, "annotation_name", "symbol", OFF(annotation_name));
    attrattr(c, "annotation_name", "invisible", "long", "1");

    // Colour roles: a role the colour styles do not know leaves the default.
    for (const ColorAttr& a : colors)
        class_parameter_register_default_color(c, gensym(a.name), gensym(a.role));
#undef OFF
}

void textbutton_initclass(void)
{
    t_class* c = class_new("textbutton", (method)textbutton_new, (method)textbutton_free,
                           (long)sizeof(t_textbutton), nullptr, A_GIMME, 0);
    if (!c)
        return;
    // Has the patcher hand over a dictionary when it makes the box; textbutton_new gives up
    // without one.
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, kClassFlags);

    class_addmethod(c, (method)textbutton_bang, "bang", 0);
    class_addmethod(c, (method)textbutton_int, "int", A_LONG, 0);
    class_addmethod(c, (method)textbutton_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)textbutton_set, "set", A_LONG, 0);
    class_addmethod(c, (method)textbutton_symbol, "symbol", A_GIMME, 0);
    class_addmethod(c, (method)textbutton_setsymbol, "setsymbol", A_GIMME, 0);
    class_addmethod(c, (method)textbutton_color, "color", A_LONG, 0);
    class_addmethod(c, (method)textbutton_preset, "preset", 0);
    // A_CANT marks the methods that the system calls with its own arguments, so that a message
    // typed in a patch cannot reach them with wrong ones.
    class_addmethod(c, (method)textbutton_paint, "paint", A_CANT, 0);
    class_addmethod(c, (method)textbutton_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)textbutton_mousedown, "mousedown", A_CANT, 0);
    class_addmethod(c, (method)textbutton_mousedoubleclick, "mousedoubleclick", A_CANT, 0);
    class_addmethod(c, (method)textbutton_mouseup, "mouseup", A_CANT, 0);
    class_addmethod(c, (method)textbutton_mousemove, "mousemove", A_CANT, 0);
    class_addmethod(c, (method)textbutton_mouseenter, "mouseenter", A_CANT, 0);
    class_addmethod(c, (method)textbutton_mouseleave, "mouseleave", A_CANT, 0);
    class_addmethod(c, (method)textbutton_mousedrag, "mousedrag", A_CANT, 0);
    class_addmethod(c, (method)textbutton_getdrawparams, "getdrawparams", A_CANT, 0);
    class_addmethod(c, (method)textbutton_getvalueof, "getvalueof", A_CANT, 0);
    class_addmethod(c, (method)textbutton_setvalueof, "setvalueof", A_CANT, 0);
    class_addmethod(c, (method)textbutton_assist, "assist", A_CANT, 0);
    uiclass_mark_method(c, "color", "undocumented");

    textbutton_addattributes(c);

    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 100. 20.");
    class_attr_addattr_parse(c, "patching_size", "min", "float64", 0, "6. 6.");
    // On failure s_textbutton_class stays null, and textbutton_new then makes nothing. The
    // attributes and methods have to be added before this call.
    if (class_register(gensym("box"), c) != 0)
        return;
    s_textbutton_class = c;

    s_syms.text = gensym("text");
    s_syms.texton = gensym("texton");
    s_syms.mode = gensym("mode");
    s_syms.state = gensym("state");
    s_syms.fontlink = gensym("fontlink");
    s_syms.spacing_x = gensym("spacing_x");
    s_syms.spacing_y = gensym("spacing_y");
    s_syms.align = gensym("align");
    s_syms.truncate = gensym("truncate");
    s_syms.bgovercolor = gensym("bgovercolor");
    s_syms.bgoncolor = gensym("bgoncolor");
    s_syms.bgoveroncolor = gensym("bgoveroncolor");
    s_syms.textoncolor = gensym("textoncolor");
    s_syms.textoveroncolor = gensym("textoveroncolor");
    s_syms.list = gensym("list");
}

}  // namespace

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    // The shared symbol tables come first, as the button's methods use both common_symbols and the
    // ps_ names.
    common_symbols_init();
    jpatcher_syms_init();
    textbutton_initclass();
    return 0;
}
