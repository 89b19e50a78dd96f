// tallox.h: the number boxes' shared record and the routines their files
// share. `number` holds a 64-bit integer, `flonum` a double; both classes use
// one record, one constructor and most methods.
#pragma once

#include "kiv/kernel.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"

// The value's text never needs more.
constexpr long kTalloxTextSize = 256;

// Display formats of `number`.
enum {
    kFormatDecimal = 0,
    kFormatHex = 1,
    kFormatOctal = 2,
    kFormatBinary = 3,
    kFormatMidi = 4,
    kFormatMidiC4 = 5,
};

typedef struct _tallox {
    t_jbox j_box;
    t_atom minimum;      // type 0: none
    t_atom maximum;
    t_atom value;        // a long atom in `number`, a float atom in `flonum`
    t_atom drawnvalue;   // the value of the last repaint request
    t_atom downvalue;    // the value when the mouse went down
    double dragremainder;
    double dragstep;
    void* tabout;
    char textdirty;
    char cantchange;
    char mouseup;
    char triangle;
    char dragging;
    char outputonclick;
    t_atom_long format;
    t_atom_long numdecimalplaces;
    t_atom_long saveddecimalplaces;
    t_atom_long focus;
    t_jrgba bgcolor;
    t_jrgba textcolor;
    t_jrgba htextcolor;
    t_jrgba hbgcolor;
    t_jrgba bordercolor;
    t_jrgba tricolor;
    t_jrgba htricolor;
    double triscale;
    void* selectqelem;
    t_symbol* colorattrname;
    // Our own. Messages may come on the scheduler thread while the main
    // thread paints: the value, its bounds, the format and the text's state
    // change only under the lock.
    t_systhread_mutex lock;
    void* valueout;
    // Set while the box itself ends an editing whose text is not to be taken.
    char discardentry;
} t_tallox;

struct TalloxSymbols {
    t_symbol* none;    // "<none>", translated
    t_symbol* empty;
    t_symbol* preset;  // "_preset"
    t_symbol* minimum;
    t_symbol* maximum;
    t_symbol* tostring;
    t_symbol* settext;
    t_symbol* getptr;
    t_symbol* bang;
    t_symbol* editview;
    t_symbol* createfont;
};
extern TalloxSymbols s_tallox_syms;
extern t_atom s_tallox_none;
extern t_class* s_tallox_class;
extern t_class* s_jflonum_class;

bool tallox_isfloat(const t_tallox* x);

// ---- values (tallox.cpp) ----
void tallox_lock(t_tallox* x);
void tallox_unlock(t_tallox* x);
// Clamps to the bounds and stores; notifies "modified" when asked; asks for
// a repaint when forced or when the value differs from the one shown. The
// value stored.
t_atom_long tallox_assign(t_tallox* x, t_atom_long v, bool force, bool notify);
double jflonum_assign(t_tallox* x, bool force, bool notify, double v);
// The value now, as a long or a double whatever the class.
t_atom_long tallox_getlong(t_tallox* x);
double tallox_getfloat(t_tallox* x);
t_atom_long tallox_getformat(t_tallox* x);
// Sends the value out of the left outlet.
void tallox_output(t_tallox* x);
void tallox_bang(t_tallox* x);

// ---- text (tallox_text.cpp) ----
// Makes what reading number text needs; once, from the bundle's entry.
void tallox_text_init(void);
// The value's text in the box's format or places; always ends in a zero.
void tallox_tostring(t_tallox* x, char* text, long size);
void tallox_formatlong(t_atom_long v, t_atom_long format, char* text, long size);
// The float's text with `places` decimals: -1 the full six-place form, 0
// the whole number and a point. Text too long for the buffer is written in
// the shortest form that reads back the same value.
void jflonum_floattostring(double v, long places, char* text, long size);
void jflonum_displaytext(double v, long places, char* text, long size);
// Sets the value from typed text (force as given, notified).
void tallox_assignstring(t_tallox* x, const char* text, bool force);
t_atom_long tallox_parselong(const char* text, t_atom_long format);
double tallox_parsefloat(const char* text);

// ---- text field, keys, mouse, painting (tallox_view.cpp) ----
void tallox_setup_textfield(t_tallox* x);
void tallox_set_textmargins(t_tallox* x);
double tallox_leftmargin(t_tallox* x);
void tallox_select(t_tallox* x);
void tallox_focusgained(t_tallox* x, t_object* view);
void tallox_focuslost(t_tallox* x, t_object* view);
long tallox_key(t_tallox* x, t_object* view, long keycode, long modifiers, long character);
long tallox_keyfilter(t_tallox* x, t_object* view, long* keycode, long* modifiers,
                      long* character);
void tallox_enter(t_tallox* x);
void tallox_mousedown(t_tallox* x, t_object* view, t_pt pt, long modifiers);
void tallox_mousedragdelta(t_tallox* x, t_object* view, t_pt delta, long modifiers);
void tallox_mouseup(t_tallox* x, t_object* view, t_pt pt, long modifiers);
void jflonum_mousedown(t_tallox* x, t_object* view, t_pt pt, long modifiers);
void jflonum_mousedragdelta(t_tallox* x, t_object* view, t_pt delta, long modifiers);
void jflonum_mouseup(t_tallox* x, t_object* view, t_pt pt, long modifiers);
long tallox_oksize(t_tallox* x, t_rect* r);
void tallox_getdrawparams(t_tallox* x, t_object* view, t_jboxdrawparams* params);
void tallox_paint(t_tallox* x, t_object* view);
t_kiv_err tallox_attr_settextcolor(t_tallox* x, t_object* attr, long ac, t_atom* av);
t_kiv_err tallox_attr_settriangle(t_tallox* x, t_object* attr, long ac, t_atom* av);
t_kiv_err tallox_attr_settriscale(t_tallox* x, t_object* attr, long ac, t_atom* av);
void* tallox_notify(t_tallox* x, t_symbol* s, t_symbol* msg, void* sender, void* data);
