/* jbox.h: the box base that begins every box object, its flag word, its
   drawing parameters and the functions box classes and plug-ins call. The
   records are part of the plug-in interface (every user-interface class embeds
   the box base as its first member): field order and widths are held by the
   assertions at the end. */
#ifndef KIV_JBOX_H
#define KIV_JBOX_H

#include "kiv/base.h"
#include "kiv/atombuf.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/geometry.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;
struct _patcherview;

/* The box flag word a class gives to jbox_initclass and to jbox_new; each of
   the two reads its own bits. The bits marked "no effect" are accepted and
   ignored so that classes written for older flag sets keep working. */
typedef enum _jbox_flags {
    JBOX_DRAWFIRSTIN = 1 << 0,        /* inlet 0 is the object itself */
    JBOX_NOFRAME = 1 << 1,            /* no frame is drawn */
    JBOX_DRAWINLAST = 1 << 2,         /* frame drawn over the contents when locked */
    JBOX_NOEFFECT_8 = 1 << 3,         /* no effect */
    JBOX_NOGROW = 1 << 4,             /* cannot be resized */
    JBOX_GROWY = 1 << 5,              /* height resized with the width */
    JBOX_GROWBOTH = 1 << 6,           /* width and height resized independently */
    JBOX_IGNORECLICK = 1 << 7,        /* ignores clicks; "ignoreclick" is fixed */
    JBOX_CANHILITE = 1 << 8,          /* can take the keyboard focus */
    JBOX_BACKGROUND = 1 << 9,         /* in the background layer */
    JBOX_NOEFFECT_400 = 1 << 10,      /* no effect */
    JBOX_TEXTFIELD = 1 << 11,         /* has a text field, font attributes, text methods */
    JBOX_MOUSEDRAGDELTA = 1 << 12,    /* drags report deltas */
    JBOX_COLOR = 1 << 13,             /* the class gets the "color" attribute */
    JBOX_TEXTATOMS = 1 << 14,         /* the box text is kept as atoms */
    JBOX_DRAWIOLOCKED = 1 << 15,      /* inlets and outlets drawn when locked */
    JBOX_PAINTSBACKGROUND = 1 << 16,  /* the view fills the background first */
    JBOX_INSPECTBOX = 1 << 17,        /* the inspector shows the box itself */
    JBOX_FONTATTR = 1 << 18,          /* font attributes without the text methods */
    JBOX_FIXWIDTH = 1 << 19,          /* the class gets "bfixwidth" */
    JBOX_NOEFFECT_100000 = 1 << 20,   /* no effect */
    JBOX_TEXTJUSTIFICATION = 1 << 21  /* the class gets "textjustification" */
} e_jbox_flags;
typedef long jbox_flags;

/* The box base. A user-interface class's own fields follow it. */
typedef struct _jbox {
    t_object b_ob;
    void* obex;
    t_object* patcher;
    t_rect patching_rect;
    t_rect presentation_rect;
    t_symbol* varname;
    t_symbol* id;
    t_object* firstin;
    t_object* textfield;
    t_symbol* fontname;
    double fontsize;
    char* hint;
    t_jrgba color;
    t_atombuf* textatoms;
    uint64_t tempmarks;
    char redrawmode;
    char hidden;
    char canhilite;
    char background;
    char ignoreclick;
    char bogus;
    char drawfirstin;
    char drawframe;
    char growy;
    char growboth;
    char nogrow;
    char drawinlast;
    char paintoverchildren;
    char mousedragdelta;
    char presentation;
    char drawiolocked;
    char draghover;
    char paintsbackground;
    char hinttrack;
    char fontface;
    char* annotation;
    char opaque;
    char useimagebuffer;
    char inspectbox;
    char editactive;
    t_symbol* prototypename;
    char newobjclass;
    char boxstate;
    char textjustification;
    t_object* dropview;
} t_jbox;

/* Bits of `boxstate`. */
#define JBOX_STATE_READY 1
#define JBOX_STATE_FIRSTPAINT 2

/* The drawing parameters of a box, filled by jbox_getdrawparams. */
typedef struct _jboxdrawparams {
    float inletheight;
    float inletoffset;
    float outletheight;
    float outletoffset;
    float reserved;
    float cornersize;
    float borderwidth;
    t_jrgba bordercolor;
    t_jrgba fillcolor;
} t_jboxdrawparams;

/* ---- the base: class set-up, construction, readiness, teardown ---- */
KIV_API void jbox_initclass(t_class* c, long flags);
KIV_API t_kiv_err jbox_new(t_jbox* b, long flags, long argc, t_atom* argv);
KIV_API void jbox_ready(t_jbox* b);
KIV_API void jbox_free(t_jbox* b);
KIV_API void* jbox_notify(t_jbox* b, t_symbol* s, t_symbol* msg, void* sender, void* data);

/* ---- redraw and text ---- */
KIV_API void jbox_redraw(t_jbox* b);

/* Offscreen layers a box paints once and copies until it invalidates them.
   Start answers a context to draw the layer in (end it after drawing), or
   null while the cached image stands. Without a view, invalidating and
   removing reach every view of the box's patcher. */
KIV_API struct _jgraphics* jbox_start_layer(t_object* box, t_object* view, t_symbol* name,
                                            double width, double height);
KIV_API t_kiv_err jbox_end_layer(t_object* box, t_object* view, t_symbol* name);
KIV_API t_kiv_err jbox_paint_layer(t_object* box, t_object* view, t_symbol* name, double x,
                                   double y);
KIV_API t_kiv_err jbox_invalidate_layer(t_object* box, t_object* view, t_symbol* name);
KIV_API t_kiv_err jbox_remove_layer(t_object* box, t_object* view, t_symbol* name);
KIV_API void jbox_redrawcontents(t_jbox* b);
KIV_API void jbox_updatetextfield(t_jbox* b);
KIV_API void jbox_updatetextfield_safe(t_jbox* b, long lock);
KIV_API void jbox_updatetextfield_lockmutex(t_jbox* b, void* mutex);

/* ---- names, captions, focus ---- */
KIV_API t_symbol* jbox_get_boxpath(t_jbox* b);
KIV_API void jbox_hide_caption(t_jbox* b);
KIV_API void jbox_show_caption(t_jbox* b);
KIV_API void jbox_grabfocus(t_jbox* b);

/* ---- geometry ---- */
KIV_API void jbox_validaterects(t_jbox* b);

/* ---- inlets and outlets ---- */
KIV_API void* jbox_getinlet(t_jbox* b, long n);
KIV_API void* jbox_getoutlet(t_jbox* b, long n);

/* ---- accessors ---- */
/* The patcher of a box and the object it holds; null for no box. */
KIV_API t_object* jbox_get_patcher(t_object* box);
KIV_API t_object* jbox_get_object(t_object* box);
/* Rectangles by attribute: get needs exactly four values (else -1); set passes
   each number through single precision. */
KIV_API t_kiv_err jbox_get_patching_rect(t_object* box, t_rect* r);
KIV_API t_kiv_err jbox_set_patching_rect(t_object* box, t_rect* r);
KIV_API t_kiv_err jbox_get_presentation_rect(t_object* box, t_rect* r);
KIV_API t_kiv_err jbox_set_presentation_rect(t_object* box, t_rect* r);
KIV_API t_kiv_err jbox_get_rect_for_sym(t_object* box, t_symbol* name, t_rect* r);
KIV_API t_kiv_err jbox_set_rect_for_sym(t_object* box, t_symbol* name, t_rect* r);
/* Sets "presentation_rect", then, when that succeeded, "patching_rect". */
KIV_API t_kiv_err jbox_set_rect(t_object* box, t_rect* r);

KIV_EXTERN_C_END

KIV_STATIC_ASSERT(sizeof(t_jrgba) == 32, "colour is four doubles");
KIV_STATIC_ASSERT(sizeof(t_rect) == 32, "rectangle is four doubles");
KIV_STATIC_ASSERT(offsetof(t_jbox, b_ob) == 0, "jbox header first");
KIV_STATIC_ASSERT(offsetof(t_jbox, obex) == 32, "jbox obex after the header");
KIV_STATIC_ASSERT(offsetof(t_jbox, patcher) == 40, "jbox patcher");
KIV_STATIC_ASSERT(offsetof(t_jbox, patching_rect) == 48, "jbox patching_rect");
KIV_STATIC_ASSERT(offsetof(t_jbox, presentation_rect) == 80, "jbox presentation_rect");
KIV_STATIC_ASSERT(offsetof(t_jbox, varname) == 112, "jbox varname");
KIV_STATIC_ASSERT(offsetof(t_jbox, id) == 120, "jbox id");
KIV_STATIC_ASSERT(offsetof(t_jbox, firstin) == 128, "jbox firstin");
KIV_STATIC_ASSERT(offsetof(t_jbox, textfield) == 136, "jbox textfield");
KIV_STATIC_ASSERT(offsetof(t_jbox, fontname) == 144, "jbox fontname");
KIV_STATIC_ASSERT(offsetof(t_jbox, fontsize) == 152, "jbox fontsize");
KIV_STATIC_ASSERT(offsetof(t_jbox, hint) == 160, "jbox hint");
KIV_STATIC_ASSERT(offsetof(t_jbox, color) == 168, "jbox color");
KIV_STATIC_ASSERT(offsetof(t_jbox, textatoms) == 200, "jbox textatoms");
KIV_STATIC_ASSERT(offsetof(t_jbox, tempmarks) == 208, "jbox tempmarks");
KIV_STATIC_ASSERT(offsetof(t_jbox, redrawmode) == 216, "jbox redrawmode");
KIV_STATIC_ASSERT(offsetof(t_jbox, hidden) == 217, "jbox hidden");
KIV_STATIC_ASSERT(offsetof(t_jbox, canhilite) == 218, "jbox canhilite");
KIV_STATIC_ASSERT(offsetof(t_jbox, background) == 219, "jbox background");
KIV_STATIC_ASSERT(offsetof(t_jbox, ignoreclick) == 220, "jbox ignoreclick");
KIV_STATIC_ASSERT(offsetof(t_jbox, bogus) == 221, "jbox bogus");
KIV_STATIC_ASSERT(offsetof(t_jbox, drawfirstin) == 222, "jbox drawfirstin");
KIV_STATIC_ASSERT(offsetof(t_jbox, drawframe) == 223, "jbox drawframe");
KIV_STATIC_ASSERT(offsetof(t_jbox, growy) == 224, "jbox growy");
KIV_STATIC_ASSERT(offsetof(t_jbox, growboth) == 225, "jbox growboth");
KIV_STATIC_ASSERT(offsetof(t_jbox, nogrow) == 226, "jbox nogrow");
KIV_STATIC_ASSERT(offsetof(t_jbox, drawinlast) == 227, "jbox drawinlast");
KIV_STATIC_ASSERT(offsetof(t_jbox, paintoverchildren) == 228, "jbox paintoverchildren");
KIV_STATIC_ASSERT(offsetof(t_jbox, mousedragdelta) == 229, "jbox mousedragdelta");
KIV_STATIC_ASSERT(offsetof(t_jbox, presentation) == 230, "jbox presentation");
KIV_STATIC_ASSERT(offsetof(t_jbox, drawiolocked) == 231, "jbox drawiolocked");
KIV_STATIC_ASSERT(offsetof(t_jbox, draghover) == 232, "jbox draghover");
KIV_STATIC_ASSERT(offsetof(t_jbox, paintsbackground) == 233, "jbox paintsbackground");
KIV_STATIC_ASSERT(offsetof(t_jbox, hinttrack) == 234, "jbox hinttrack");
KIV_STATIC_ASSERT(offsetof(t_jbox, fontface) == 235, "jbox fontface");
KIV_STATIC_ASSERT(offsetof(t_jbox, annotation) == 240, "jbox annotation");
KIV_STATIC_ASSERT(offsetof(t_jbox, opaque) == 248, "jbox opaque");
KIV_STATIC_ASSERT(offsetof(t_jbox, useimagebuffer) == 249, "jbox useimagebuffer");
KIV_STATIC_ASSERT(offsetof(t_jbox, inspectbox) == 250, "jbox inspectbox");
KIV_STATIC_ASSERT(offsetof(t_jbox, editactive) == 251, "jbox editactive");
KIV_STATIC_ASSERT(offsetof(t_jbox, prototypename) == 256, "jbox prototypename");
KIV_STATIC_ASSERT(offsetof(t_jbox, newobjclass) == 264, "jbox newobjclass");
KIV_STATIC_ASSERT(offsetof(t_jbox, boxstate) == 265, "jbox boxstate");
KIV_STATIC_ASSERT(offsetof(t_jbox, textjustification) == 266, "jbox textjustification");
KIV_STATIC_ASSERT(offsetof(t_jbox, dropview) == 272, "jbox dropview");
KIV_STATIC_ASSERT(sizeof(t_jbox) == 280, "jbox is 280 bytes");

KIV_STATIC_ASSERT(offsetof(t_jboxdrawparams, inletheight) == 0, "drawparams inlet height");
KIV_STATIC_ASSERT(offsetof(t_jboxdrawparams, inletoffset) == 4, "drawparams inlet offset");
KIV_STATIC_ASSERT(offsetof(t_jboxdrawparams, outletheight) == 8, "drawparams outlet height");
KIV_STATIC_ASSERT(offsetof(t_jboxdrawparams, outletoffset) == 12, "drawparams outlet offset");
KIV_STATIC_ASSERT(offsetof(t_jboxdrawparams, reserved) == 16, "drawparams reserved");
KIV_STATIC_ASSERT(offsetof(t_jboxdrawparams, cornersize) == 20, "drawparams corner size");
KIV_STATIC_ASSERT(offsetof(t_jboxdrawparams, borderwidth) == 24, "drawparams border width");
KIV_STATIC_ASSERT(offsetof(t_jboxdrawparams, bordercolor) == 32, "drawparams border colour");
KIV_STATIC_ASSERT(offsetof(t_jboxdrawparams, fillcolor) == 64, "drawparams fill colour");
KIV_STATIC_ASSERT(sizeof(t_jboxdrawparams) == 96, "drawparams is 96 bytes");

#endif /* KIV_JBOX_H */
