// textfield_internal.h: the text field record and its methods, for the boxes
// and the patcher view's editor.
#pragma once

#include "kiv/kernel.h"
#include "kiv/textfield.h"

#include <string>

struct _jfont;
struct _jtextlayout;

// The layout a long text was last painted with, and what it was made from.
struct textfield_painted {
    std::string text;
    struct _jfont* font = nullptr;  // a reference of the layout's own
    double width = 0., height = 0.;
    long justification = 0, flags = 0;
    struct _jtextlayout* layout = nullptr;
};

extern "C" {

typedef struct _textfield {
    t_object header;
    t_object* owner;           // the box that owns the field
    char* text;                // owned, zero-terminated
    long capacity;             // characters the buffer holds without the terminator
    t_jrgba textcolor;
    double textmargins[4];     // left, top, right, bottom
    double emwidth;            // the font's em size, rounded up, from the last layout
    double emheight;
    t_symbol* emptytext;
    t_object* editview;        // the view whose editor is editing the text
    struct _jfont* cache_font; // null: no layout cached
    long cache_mode;
    double cache_wrapwidth;
    double cache_width;
    double cache_height;
    long cache_numlines;
    double cache_minwidth;
    double cache_minheight;
    char editwhenunlocked;
    char editonclick;
    char selectallonedit;
    char noactivate;
    char readonly;
    char wordwrap;
    char useellipsis;
    char autoscroll;
    char wantsreturn;
    char wantstab;
    char autofixwidth;
    char isediting;
    char underline;
    char dontsave;
    char visible;
    char ready;
    char justification;
    struct textfield_painted* painted;  // null until a long text is painted
} t_textfield;

// Registers the "nobox" class "textfield"; idempotent.
void textfield_initclass(void);

void* textfield_new(t_symbol* s, long argc, t_atom* argv);
void textfield_free(t_textfield* x);

t_kiv_err textfield_settext(t_textfield* x, const char* text);
t_kiv_err textfield_appendtext(t_textfield* x, const char* text);
t_kiv_err textfield_prependtext(t_textfield* x, const char* text);
t_kiv_err textfield_gettextptr(t_textfield* x, char** text, long* capacity);
char* textfield_getptr(t_textfield* x);
char* textfield_getptr_forview(t_textfield* x, t_object* view);
t_kiv_err textfield_resizetextbuffer(t_textfield* x, long n);
void textfield_seteditview(t_textfield* x, t_object* view);
t_kiv_err textfield_getlayoutinfo(t_textfield* x, long mode, double* width, double* height,
                                  long* numlines, double* minwidth, double* minheight);
struct _jfont* textfield_createfont(t_textfield* x);
t_kiv_err textfield_newtextlayout(t_textfield* x, t_object* view, struct _jtextlayout** layout);
void textfield_paint(t_textfield* x, t_object* view);
t_kiv_err textfield_notify(t_textfield* x, t_symbol* s, t_symbol* msg, void* sender, void* data);
t_kiv_err textfield_appendtodictionary(t_textfield* x, t_dictionary* d);
void textfield_clearlayoutcache(t_textfield* x);
void textfield_notifytextchanged(t_textfield* x);
// The "ready" attribute is read-only to everyone else: the box base raises it
// through this once the box is ready, and text changes are announced from then on.
void textfield_setready(t_object* tf, long ready);

}  // extern "C"
