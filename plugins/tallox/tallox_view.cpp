// tallox_view.cpp: the number boxes in a patcher view: the text field they
// type into, the keys they take, the drags that change the value (a float
// box follows the digit under the pointer), their size and their painting.

#include "tallox.h"

#include <cmath>
#include <cstring>

#include "commonsyms.h"
#include "jpatcher_syms.h"
#include "uiclass.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/textfield.h"

namespace {

// Key codes of the view.
enum {
    kKeyEscape = -3,
    kKeyReturn = -4,
    kKeyTab = -5,
    kKeyDelete = -6,
    kKeyBackspace = -7,
    kKeyUp = -9,
    kKeyDown = -10,
    kKeyLeft = -11,
    kKeyRight = -12,
    kKeyHome = -15,
    kKeyEnd = -16,
};

// Bit tested in the modifiers of both drag handlers; while it is set, the same pointer movement
// changes the value by a tenth as much.
constexpr long kShift = 2;

// May be null, so callers test the result before they use the field.
t_object* textfield_of(t_tallox* x) { return jbox_get_textfield((t_object*)x); }

void set_fieldtext(t_tallox* x, const char* text)
{
    if (t_object* tf = textfield_of(x))
        object_method(tf, s_tallox_syms.settext, text);
}

// The field shows what the value is: the typed text goes.
void restore_fieldtext(t_tallox* x)
{
    char text[kTalloxTextSize];
    tallox_tostring(x, text, kTalloxTextSize);
    set_fieldtext(x, text);
}

// False for a null view as well as for a view that is editing some other box.
bool editing_in(t_tallox* x, t_object* view)
{
    return view && object_attr_getobj(view, common_symbols->s_editbox) == (t_object*)x;
}

// Ends the view's editing of the box without taking what was typed.
void end_editing_untaken(t_tallox* x, t_object* view)
{
    if (!view)
        return;
    // tallox_enter returns at once while this flag is up. It covers just the one call: left set,
    // it would make the box ignore the next number typed.
    x->discardentry = 1;
    object_method(view, gensym("endeditbox"));
    x->discardentry = 0;
}

// Recolours the text field alone. The background and the float box's own text pick their colours
// from x->dragging when they are drawn.
void set_dragcolor(t_tallox* x, bool dragging)
{
    if (t_object* tf = textfield_of(x))
        textfield_set_textcolor(tf, dragging ? &x->htextcolor : &x->textcolor);
}

// Called on each drag movement, but only the first after a press does anything. Starting here and
// not on the press means that a plain click shows no drag colours.
void begin_drag(t_tallox* x)
{
    if (x->dragging)
        return;
    set_dragcolor(x, true);
    x->dragging = 1;
    jbox_redraw(&x->j_box);
}

bool accepts_character(t_tallox* x, long c)
{
    // A float box is judged as decimal whatever its format attribute holds. The minus sign and the
    // decimal point are not listed here because tallox_keyfilter decides on them before it calls
    // this.
    switch (tallox_isfloat(x) ? (t_atom_long)kFormatDecimal : tallox_getformat(x)) {
    case kFormatDecimal: return c >= '0' && c <= '9';
    case kFormatHex:
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    case kFormatOctal: return c >= '1' && c <= '8';
    case kFormatBinary: return c == '0' || c == '1';
    case kFormatMidi:
    case kFormatMidiC4:
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'g') || (c >= 'A' && c <= 'G') ||
               c == '#';
    default: return false;
    }
}

// The spacing of 32-bit floats at the value's magnitude.
double float_spacing(double v)
{
    int exponent = 0;
    // frexp gives v as m * 2^exponent with m from 0.5 up to 1, and a 32-bit float has 24
    // significant bits, so neighbours lie 2^(exponent - 24) apart. For 1.0 the exponent is 1 and
    // the spacing 2^-23, about 0.00000012. For 0 the exponent is 0, which gives 2^-24.
    std::frexp(v, &exponent);
    return std::ldexp(1., exponent - 24);
}

// 32-bit precision where the value has it; beyond the range of such
// floats the double stays, as rounding would make it infinite.
double to_float_precision(double v)
{
    if (!std::isfinite(v) || std::fabs(v) > 3.4028234663852886e38)
        return v;
    return (double)(float)v;
}

// The value's text laid out as the float box shows it in the view, or null.
t_jtextlayout* jflonum_textlayout(t_tallox* x, t_object* view)
{
    t_rect r{0, 0, 0, 0};
    jbox_get_rect_for_view((t_object*)x, view, &r);
    t_object* tf = textfield_of(x);
    // Nothing has been created yet at this point, so the early return has nothing to release. A
    // layout that is returned belongs to the caller, who must destroy it.
    if (r.width == 0 || r.height == 0 || !tf)
        return nullptr;
    auto* font = (t_jfont*)object_method(tf, s_tallox_syms.createfont);
    if (!font)
        return nullptr;
    t_jtextlayout* layout = jtextlayout_withbgcolor(patcherview_get_jgraphics(view),
                                                    x->dragging ? &x->hbgcolor : &x->bgcolor);
    double left = 0, top = 0, right = 0, bottom = 0;
    textfield_get_textmargins(tf, &left, &top, &right, &bottom);
    char text[kTalloxTextSize];
    tallox_tostring(x, text, kTalloxTextSize);
    double w = r.width - left - right, h = r.height - top - bottom;
    const long just = JGRAPHICS_TEXT_JUSTIFICATION_LEFT;
    jtextlayout_set(layout, text, font, left, top, w, h, just, JGRAPHICS_TEXTLAYOUT_NOWRAP);
    long length = (long)std::strlen(text);
    // Index of the last character the layout holds. It is compared with the text's length to see
    // whether the whole number found room.
    long n = jtextlayout_getnumchars(layout) - 1;
    if (n < 0)
        n = 0;
    // Entered when characters were left out or when the box has a fixed number of places.
    // Otherwise the first layout already shows the full text.
    if (n < length - 1 || x->numdecimalplaces != 0) {
        const char* point = std::strchr(text, '.');
        long at = point ? (long)(point - text) : -1;
        if (at < 0) {
            // No decimal point, as in "inf" or a short exponent form: the text is just ended after
            // the last character that was laid out.
            text[n + 1] = 0;
        } else if (at > n) {
            // Room for the three points and the end within the buffer.
            if (n > kTalloxTextSize - 4)
                n = kTalloxTextSize - 4;
            // Even the whole-number part is too wide, so points replace its tail; a number cut
            // there without a mark would read as a smaller one. The four bytes include the
            // terminating zero.
            std::memcpy(text + n, "...", 4);
        } else {
            // Places that fit after the point. With "3.14159", the point at 1 and n at 4, d is 3,
            // and formatting the value again gives "3.142", rounded and not merely cut. A box set
            // to 2 places lowers d to 2 and shows "3.14". With d at 0 the text is "3.".
            long d = n - at;
            if (x->numdecimalplaces && x->numdecimalplaces < d)
                d = (long)x->numdecimalplaces;
            jflonum_floattostring(tallox_getfloat(x), d, text, kTalloxTextSize);
        }
        jtextlayout_set(layout, text, font, left, top, w, h, just,
                        JGRAPHICS_TEXTLAYOUT_NOWRAP | JGRAPHICS_TEXTLAYOUT_USEELLIPSIS);
    }
    jfont_destroy(font);
    return layout;
}

}  // namespace

// ---- the text field ----

double tallox_leftmargin(t_tallox* x) { return x->triangle ? (x->triscale + 1.) * 6. : 4.; }

void tallox_set_textmargins(t_tallox* x)
{
    // The left margin leaves room for the triangle: 12 at a scale of 1, or 4 without one.
    // tallox_oksize counts on the other numbers too: its 4 extra in width is the right margin and
    // its 6 in height the top and bottom ones.
    if (t_object* tf = textfield_of(x))
        textfield_set_textmargins(tf, tallox_leftmargin(x), 3., 4., 3.);
}

void tallox_setup_textfield(t_tallox* x)
{
    t_object* tf = textfield_of(x);
    bool isfloat = tallox_isfloat(x);
    if (tf) {
        // A press on the box begins a drag, so a click must not open the field for typing.
        textfield_set_noactivate(tf, 1);
        textfield_set_editonclick(tf, 0);
        tallox_set_textmargins(x);
        textfield_set_textcolor(tf, &x->textcolor);
        textfield_set_wordwrap(tf, 0);
        // jflonum_textlayout fits a float to the width itself, so the field's own ellipsis is
        // wanted for integers only.
        textfield_set_useellipsis(tf, isfloat ? 0 : 1);
        textfield_set_wantsreturn(tf, 0);
        textfield_set_wantstab(tf, 0);
        textfield_set_autoscroll(tf, 1);
        // The float box draws its own text.
        if (isfloat)
            object_attr_setchar(tf, ps_visible, 0);
        object_attr_setchar(tf, gensym("dontsave"), 1);
        set_fieldtext(x, "0");
    }
    // Done even without a text field, so the box starts with a value in either case. Mind the
    // argument order: jflonum_assign takes the force flag before the value, tallox_assign after
    // it.
    if (isfloat)
        jflonum_assign(x, true, true, 0.);
    else
        tallox_assign(x, 0, true, true);
}

t_kiv_err tallox_attr_settextcolor(t_tallox* x, t_object*, long ac, t_atom* av)
{
    if (ac >= 4 && av) {
        x->textcolor.red = atom_getfloat(av);
        x->textcolor.green = atom_getfloat(av + 1);
        x->textcolor.blue = atom_getfloat(av + 2);
        x->textcolor.alpha = atom_getfloat(av + 3);
    }
    // During a drag the field wears the highlight colour; the new colour is then applied by the
    // mouse-up handler. Fewer than four atoms leave the stored colour as it was.
    if (textfield_of(x) && !x->dragging)
        set_dragcolor(x, false);
    return 0;
}

t_kiv_err tallox_attr_settriangle(t_tallox* x, t_object*, long ac, t_atom* av)
{
    if (ac >= 1 && av)
        x->triangle = atom_getlong(av) != 0;
    // The left margin depends on whether there is a triangle and on its scale, so both setters
    // work the margins out again.
    tallox_set_textmargins(x);
    return 0;
}

t_kiv_err tallox_attr_settriscale(t_tallox* x, t_object*, long ac, t_atom* av)
{
    if (ac >= 1 && av)
        x->triscale = atom_getfloat(av);
    tallox_set_textmargins(x);
    return 0;
}

// ---- focus and keys ----

void tallox_select(t_tallox* x) { qelem_set(x->selectqelem); }

void tallox_focusgained(t_tallox* x, t_object*)
{
    if (x->cantchange)
        return;
    x->focus = 1;
    jbox_redraw(&x->j_box);
}

void tallox_focuslost(t_tallox* x, t_object* view)
{
    if (x->cantchange)
        return;
    x->focus = 0;
    // discardentry stays clear here, so unlike end_editing_untaken this does not hold tallox_enter
    // back from taking the typed text.
    if (editing_in(x, view))
        object_method(view, gensym("endeditbox"));
    jbox_redraw(&x->j_box);
}

long tallox_keyfilter(t_tallox* x, t_object* view, long* keycode, long* modifiers,
                      long* character)
{
    (void)modifiers;
    long code = keycode ? *keycode : 0;
    long c = character ? *character : 0;
    // The order of the tests matters: Tab and Escape act on the box and return 0 to keep the key
    // from the field, while 1 lets a key through. For Tab, the field gets the value's text back
    // before editing ends, and the bang goes out last, when the box is no longer being edited.
    if (code == kKeyTab) {
        restore_fieldtext(x);
        end_editing_untaken(x, view);
        outlet_bang(x->tabout);
        return 0;
    }
    if (c == '-') {
        t_atom_long format = tallox_isfloat(x) ? (t_atom_long)kFormatDecimal : tallox_getformat(x);
        // Relies on the format constants being consecutive from decimal to the second note format.
        // In note names the minus may also belong to the octave, as in "C-2".
        return format >= kFormatDecimal && format <= kFormatMidiC4 && format != kFormatOctal;
    }
    switch (code) {
    case kKeyRight:
    case kKeyLeft:
    case kKeyDelete:
    case kKeyEnd:
    case kKeyHome:
    case kKeyBackspace:
    case kKeyReturn: return 1;
    default: break;
    }
    if (c == '.' && tallox_isfloat(x))
        return 1;
    if (code == kKeyEscape) {
        restore_fieldtext(x);
        end_editing_untaken(x, view);
        jbox_redraw(&x->j_box);
        return 0;
    }
    return accepts_character(x, c) ? 1 : 0;
}

long tallox_key(t_tallox* x, t_object* view, long keycode, long modifiers, long character)
{
    if (x->cantchange || x->dragging)
        return 0;
    bool alnum = (character >= '0' && character <= '9') || (character >= 'a' && character <= 'z') ||
                 (character >= 'A' && character <= 'Z');
    // A coarse test that picks out typing; the filter then narrows it to what the box's format
    // takes. It gets copies because it expects pointers. An accepted character is inserted through
    // the view as a one-character string.
    if (character == '-' || character == '.' || alnum) {
        long code = keycode, mods = modifiers, c = character;
        if (tallox_keyfilter(x, view, &code, &mods, &c)) {
            char text[2] = {(char)character, 0};
            object_method(view, gensym("insertboxtext"), x, gensym(text));
            jbox_redraw(&x->j_box);
            return 1;
        }
    }
    if (!tallox_isfloat(x) && (keycode == kKeyUp || keycode == kKeyDown)) {
        t_atom_long v = tallox_getlong(x);
        // Unsigned arithmetic lets the largest value wrap when stepped, where signed overflow
        // would be undefined. What is sent is the value tallox_assign returns, which need not be
        // the one asked for.
        v = keycode == kKeyUp ? (t_atom_long)((unsigned long long)v + 1)
                              : (t_atom_long)((unsigned long long)v - 1);
        v = tallox_assign(x, v, false, true);
        if (x->valueout)
            outlet_int(x->valueout, v);
        return 1;
    }
    if (keycode == kKeyTab) {
        outlet_bang(x->tabout);
        return 1;
    }
    return 0;
}

void tallox_enter(t_tallox* x)
{
    // Tab and Escape end the editing themselves and keep the value.
    if (x->discardentry)
        return;
    t_object* tf = textfield_of(x);
    const char* text = tf ? (const char*)object_method(tf, s_tallox_syms.getptr) : nullptr;
    // The bang is sent after the assignment, so what it puts out is based on the new value.
    tallox_assignstring(x, text ? text : "", true);
    jbox_redraw(&x->j_box);
    object_method(x, s_tallox_syms.bang);
}

// ---- mouse, `number` ----

void tallox_mousedown(t_tallox* x, t_object*, t_pt, long)
{
    // Kept first: the release compares with it, whatever the press does.
    tallox_lock(x);
    // The atom holds a type and a value; the lock keeps another thread from changing one between
    // the copying of the two.
    x->downvalue = x->value;
    tallox_unlock(x);
    if (x->cantchange) {
        jbox_set_mousedragdelta((t_object*)x, 0);
        return;
    }
    if (x->outputonclick)
        tallox_output(x);
    jbox_set_mousedragdelta((t_object*)x, 1);
    // Clears what is left of an earlier drag, so that the first pixels of this one count from
    // zero.
    x->dragremainder = 0;
    x->dragstep = 1.0;
}

void tallox_mousedragdelta(t_tallox* x, t_object*, t_pt delta, long modifiers)
{
    if (x->cantchange)
        return;
    begin_drag(x);
    // delta.y grows downwards and is subtracted below, so dragging up raises the value. With Shift
    // a pixel counts 0.1: 4 pixels only add 0.4 to the remainder, and after 12 about 1.2 has
    // gathered, which moves the value by 1 and keeps 0.2.
    double d = (modifiers & kShift) ? delta.y * 0.1 : delta.y;
    x->dragremainder += d;
    double whole = std::trunc(x->dragremainder);
    // The test for a finite number guards the conversion below, which is undefined for infinity or
    // NaN.
    if (whole == 0 || !std::isfinite(whole))
        return;
    t_atom_long n = (t_atom_long)whole;
    t_atom_long old = tallox_getlong(x);
    t_atom_long v = tallox_assign(x, (t_atom_long)((unsigned long long)old - (unsigned long long)n),
                                  false, true);
    // Taken off before the comparison, so movement that leaves the value as it was is not saved up
    // and does not have to be undone when the drag turns back.
    x->dragremainder -= whole;
    if (v == old)
        return;
    if (!x->mouseup && x->valueout)
        outlet_int(x->valueout, v);
    jbox_redraw(&x->j_box);
}

void tallox_mouseup(t_tallox* x, t_object*, t_pt, long)
{
    set_dragcolor(x, false);
    x->dragging = 0;
    tallox_lock(x);
    bool moved = atom_getlong(&x->value) != atom_getlong(&x->downvalue);
    tallox_unlock(x);
    // A click that cannot change the value has nothing to send.
    if (x->mouseup && moved && !x->cantchange)
        tallox_output(x);
    jbox_redraw(&x->j_box);
}

// ---- mouse, `flonum` ----

void jflonum_mousedown(t_tallox* x, t_object* view, t_pt pt, long)
{
    // Saved first: the release puts the places back even after a press
    // that changes nothing.
    x->saveddecimalplaces = x->numdecimalplaces;
    tallox_lock(x);
    x->downvalue = x->value;
    tallox_unlock(x);
    if (x->cantchange) {
        jbox_set_mousedragdelta((t_object*)x, 0);
        return;
    }
    // A drag cannot step away from infinity or NaN, so it begins at 0.
    if (!std::isfinite(tallox_getfloat(x)))
        jflonum_assign(x, false, true, 0.);
    if (x->outputonclick && x->valueout)
        outlet_float(x->valueout, tallox_getfloat(x));
    jbox_set_mousedragdelta((t_object*)x, 1);
    // 0 stands for no fixed number of places. Six are set for the layout below, so that there are
    // decimals to click on.
    if (x->numdecimalplaces == 0)
        x->numdecimalplaces = 6;
    double step = 1.0;
    if (t_jtextlayout* layout = jflonum_textlayout(x, view)) {
        long count = jtextlayout_getnumchars(layout);
        long point = -1, clicked = count - 1;
        for (long i = 0; i < count; i++) {
            long c = 0;
            jtextlayout_getchar(layout, i, &c);
            if (c == '.')
                point = i;
            t_rect box{0, 0, 0, 0};
            jtextlayout_getcharbox(layout, i, &box);
            // Finds the first character whose right edge reaches the pointer; past the end, the
            // last one counts. The loop stops there, so the point is recorded only if it lies at
            // or before the pointer.
            if (box.x + box.width >= pt.x) {
                clicked = i;
                break;
            }
        }
        if (point < 0 || clicked <= point) {
            x->numdecimalplaces = 0;
            step = 1.0;
        } else {
            // Distance from the point gives the step. In "3.14" the point is at 1 and a click on
            // the 4 at 3, so k is 2 and the step 0.01. A box without fixed places shows k of them
            // for the length of the drag.
            long k = clicked - point;
            step = 1.0;
            for (long i = 0; i < k; i++)
                step *= 0.1;
            if (x->saveddecimalplaces == 0)
                x->numdecimalplaces = k;
        }
        jtextlayout_destroy(layout);
    } else {
        // Without a layout the six places set above have no use, so the box's own setting comes
        // back.
        x->numdecimalplaces = x->saveddecimalplaces;
    }
    double spacing = float_spacing(tallox_getfloat(x));
    // A step below the spacing of 32-bit floats would be lost in rounding. Near 1000000 the
    // spacing is 0.0625, so a step of 0.01 is raised to 0.1.
    while (step < spacing)
        step *= 10.;
    x->dragstep = step;
    // A float box that had no finite value starts the drag from 0.
    tallox_lock(x);
    x->downvalue = x->value;
    tallox_unlock(x);
}

void jflonum_mousedragdelta(t_tallox* x, t_object*, t_pt delta, long modifiers)
{
    if (x->cantchange)
        return;
    begin_drag(x);
    double s = (modifiers & kShift) ? x->dragstep * 0.1 : x->dragstep;
    double value = tallox_getfloat(x);
    // Rounding to whole steps puts the result on a multiple of s: 3.14159 dragged up one pixel at
    // 0.01 gives 314.159 + 1, rounded to 315, so 3.15. From 0 there is nothing to round off.
    double next = value != 0 ? std::round(value / s - delta.y) * s : -s * delta.y;
    next = to_float_precision(next);
    double v = jflonum_assign(x, false, true, next);
    if (!x->mouseup && x->valueout)
        outlet_float(x->valueout, v);
    jbox_redraw(&x->j_box);
}

void jflonum_mouseup(t_tallox* x, t_object*, t_pt, long)
{
    set_dragcolor(x, false);
    x->dragging = 0;
    tallox_lock(x);
    double now = atom_getfloat(&x->value), down = atom_getfloat(&x->downvalue);
    tallox_unlock(x);
    // A NaN never counts as moved.
    bool moved = now != down && !std::isnan(now) && !std::isnan(down);
    if (x->mouseup && moved && !x->cantchange)
        tallox_output(x);
    // Ends the places chosen for the drag; done before the redraw so that the box is painted with
    // its own setting again.
    x->numdecimalplaces = x->saveddecimalplaces;
    jbox_redraw(&x->j_box);
}

// ---- size and painting ----

long tallox_oksize(t_tallox* x, t_rect* r)
{
    if (!r)
        return 0;
    t_object* box = (t_object*)x;
    t_symbol* family = jbox_get_fontname(box);
    t_jfont* font = jfont_create(family ? family->name : "", jbox_get_font_slant(box),
                                 jbox_get_font_weight(box), jbox_get_fontsize(box));
    double w = 0, h = 0;
    if (font) {
        jfont_text_measure(font, "M", &w, &h);
        jfont_destroy(font);
    }
    // The small subtraction keeps measuring noise from adding a pixel: 14.00001 gives 14 and a
    // height of 20, not 21. The height is set outright, whereas the width is only raised when it
    // is too small. Without a font both measures stay 0.
    r->height = std::ceil(h - 0.0001) + 6;
    double least = tallox_leftmargin(x) + w + 4;
    if (r->width < least)
        r->width = least;
    return 0;
}

void tallox_getdrawparams(t_tallox* x, t_object*, t_jboxdrawparams* params)
{
    if (!params)
        return;
    params->cornersize = 6.0f;
    params->borderwidth = x->bordercolor.alpha != 0 ? 2.0f : 0.f;
    params->bordercolor = x->bordercolor;
    params->fillcolor = x->dragging ? x->hbgcolor : x->bgcolor;
}

void tallox_paint(t_tallox* x, t_object* view)
{
    // The flag is read and cleared in one locked step, before the text is made. A change that
    // comes later sets it again and is picked up by the next paint.
    tallox_lock(x);
    bool dirty = x->textdirty != 0;
    x->textdirty = 0;
    tallox_unlock(x);
    if (dirty) {
        char text[kTalloxTextSize];
        tallox_tostring(x, text, kTalloxTextSize);
        if (text[0])
            set_fieldtext(x, text);
    }
    t_jgraphics* g = patcherview_get_jgraphics(view);
    if (!g)
        return;
    t_rect r{0, 0, 0, 0};
    jbox_get_rect_for_view((t_object*)x, view, &r);
    if (x->triangle) {
        double s = x->triscale;
        // Centres a triangle 12 * s high and 6 * s wide. In a box 20 high at a scale of 1, t is 4
        // and the corners are (4,4), (10,10) and (4,16), which ends short of the text margin at
        // 12.
        double t = (r.height - 12 * s) * 0.5;
        jgraphics_set_line_width(g, 1);
        jgraphics_move_to(g, 4, t);
        jgraphics_line_to(g, 6 * s + 4, t + 6 * s);
        jgraphics_line_to(g, 4, t + 12 * s);
        jgraphics_close_path(g);
        jgraphics_set_source_jrgba(g, x->focus ? &x->htricolor : &x->tricolor);
        jgraphics_fill(g);
    }
    if (!tallox_isfloat(x))
        return;
    t_object* tf = textfield_of(x);
    // While this view edits the field, painting the value as well would put it over the typed
    // text. Other views of the same box still draw it.
    if (tf && object_attr_getobj(tf, s_tallox_syms.editview) == view)
        return;
    if (t_jtextlayout* layout = jflonum_textlayout(x, view)) {
        jtextlayout_settextcolor(layout, x->dragging ? &x->htextcolor : &x->textcolor);
        jtextlayout_draw(layout, g);
        jtextlayout_destroy(layout);
    }
}

void* tallox_notify(t_tallox* x, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    // The float box would want an image buffer for an opaque background
    // only where text cannot be antialiased onto a transparent one.
    if (tallox_isfloat(x) && msg == common_symbols->s_attr_modified && data &&
        !jgraphics_system_canantialiastexttotransparentbg()) {
        auto* name = (t_symbol*)object_method((t_object*)data, common_symbols->s_getname);
        if (name == ps_bgcolor)
            object_attr_setchar(x, common_symbols->s_useimagebuffer, x->bgcolor.alpha >= 1);
    }
    // Reached for every message, including the ones handled above, so the common box handling
    // still takes place.
    return uiclass_notify(&x->j_box, s, msg, sender, data, ps_bgcolor);
}
