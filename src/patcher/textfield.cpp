// textfield.cpp: the text field, the text object of every text-bearing box.
// It keeps the box text in a buffer of its own, measures it for the box
// geometry (caching the last layout) and tells the box's views of changes.

#include "patcher/textfield_internal.h"

#include <cmath>
#include <cstring>
#include <string>

#include "kiv/attr_access.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/string_object.h"
#include "kiv/symbols.h"
#include "object/object_internal.h"
#include "patcher/literal_symbols.h"
#include "view/patcherview.h"

namespace {

// Stores text in a growable buffer, measures and paints it, and registers the class that exposes
// both. Setting, appending or prepending text ends in textfield_notifytextchanged, which drops the
// cached measurement and, once the field is ready, tells the patcher and the owner. Two caches
// stand side by side: the cache_ fields keep the last measurement for textfield_getlayoutinfo, and
// painted keeps a whole layout of a long text for textfield_paint. The measurement cache does not
// compare the text, so code that changes the buffer has to clear it, while painting compares the
// text itself. textfield_initclass must have run before textfield_new can make a field.
t_class* s_textfield_class = nullptr;

// Capacities count characters without the terminator, so 31 means a buffer of 32 bytes.
constexpr long kInitialCapacity = 31;
// Used as the wrap width when word wrap is off, so wide that lines are not broken for lack of
// room.
constexpr double kNoWrap = 1000000000.;

// The owner box's patcher; none for an owner that is not a box.
t_object* owner_patcher(t_textfield* x) { return x->owner ? jbox_get_patcher(x->owner) : nullptr; }

// The small subtraction absorbs rounding noise: 12.00005 gives 12 instead of 13, while 12.3 still
// gives 13.
double ceil_rounded(double v) { return std::ceil(v - 0.0001); }

// The owner box's "frozen_text": the box text as written, with its
// #-arguments, while the atoms hold the arguments' values.
const char* frozen_text(t_textfield* x)
{
    // The attribute is looked up before it is read, so an owner without it gives null, just like
    // one whose value is unset.
    if (!x->owner || !object_attr_get(x->owner, KIV_SYM("frozen_text")))
        return nullptr;
    t_object* s = object_attr_getobj(x->owner, KIV_SYM("frozen_text"));
    return s ? string_getptr((t_string*)s) : nullptr;
}

// Does nothing when the owner has no patcher.
void box_notify(t_textfield* x, t_symbol* msg)
{
    if (t_object* patcher = owner_patcher(x))
        jpatcher_boxnotify(patcher, x->owner, msg);
}

// Makes room for length characters plus the terminator. It grows to exactly that size and never
// shrinks; on -4 the text pointer and the capacity are unchanged.
t_kiv_err grow_to(t_textfield* x, long length)
{
    if (length <= x->capacity)
        return 0;
    char* bigger = (char*)sysmem_resizeptr(x->text, (unsigned long)length + 1);
    // The result is held in a local first, since writing a failed resize straight to x->text would
    // lose the only pointer to the text.
    if (!bigger)
        return -4;
    x->text = bigger;
    x->capacity = length;
    return 0;
}

// Read-only flags alone do not stop a set through the attribute functions.
t_kiv_err refuse_set(void*, void*, long, t_atom*) { return -1; }

// The offset is a byte position in t_textfield, so the type name has to match the width of the
// field found there. ATTR_FLAG_NOSET also selects refuse_set as the setter.
void add_attr(t_class* c, const char* name, const char* type, long offset, long flags = 0)
{
    method set = (flags & ATTR_FLAG_NOSET) ? (method)refuse_set : nullptr;
    class_addattr(c, attr_offset_new(name, gensym(type), flags, nullptr, set, offset));
}

void add_char_attr(t_class* c, const char* name, long offset, long flags = 0)
{
    add_attr(c, name, "char", offset, flags);
}

// What a layout of the field's text for a view is made from: the text the
// view shows, a font for the caller to destroy (null when none could be
// made), and the size and flags of the field's rectangle for that view.
struct layout_inputs {
    const char* text;
    t_jfont* font;
    double width, height;
    long flags;
};

// The owner's own getptr_forview is preferred over the field's. The text pointer is borrowed, so
// it has to be used before the text it points to changes.
layout_inputs inputs_for(t_textfield* x, t_object* view)
{
    layout_inputs in = {nullptr, nullptr, 0., 0., 0};
    typedef char* (*t_forview)(t_object*, t_object*);
    // zgetfn: object_getmethod answers a do-nothing method for a missing one.
    if (method m = x->owner ? zgetfn(x->owner, KIV_SYM("getptr_forview")) : nullptr)
        in.text = ((t_forview)m)(x->owner, view);
    else
        in.text = textfield_getptr_forview(x, view);
    // A null text is handled together with an empty one, so callers can take the length of in.text
    // without a null check.
    if (!in.text || !*in.text)
        in.text = x->emptytext ? x->emptytext->name : "";
    in.font = textfield_createfont(x);
    double rect[4] = {0., 0., 0., 0.};
    // The presentation rectangle counts only when the view is in presentation mode and the box is
    // part of it; otherwise the patching rectangle is used.
    bool presentation = view && object_attr_getchar(view, KIV_SYM("presentation")) &&
                        object_attr_getchar(x->owner, KIV_SYM("presentation"));
    object_attr_getdouble_array(x->owner,
                                gensym(presentation ? "presentation_rect" : "patching_rect"), 4,
                                rect);
    // Margins 0 and 2 come off the width, 1 and 3 off the height. With the default margins a box
    // of 100 by 22 leaves 92 by 16 for the text.
    const double* m = x->textmargins;
    in.width = rect[2] - m[0] - m[2];
    in.height = rect[3] - m[1] - m[3];
    // The ellipsis setting wins over word wrap: with it on the flags are 3 whether or not wrapping
    // is on.
    in.flags = x->useellipsis ? 3 : (!x->wordwrap ? 1 : 0);
    return in;
}

// Texts from this long keep the layout they were last painted with.
constexpr size_t kPaintedFrom = 4096;

// Layout and font are tested separately because a kept entry may hold just one of them. The
// pointer is reset so that the next long text starts a new entry.
void forget_painted(t_textfield* x)
{
    if (textfield_painted* p = x->painted) {
        if (p->layout)
            jtextlayout_destroy(p->layout);
        if (p->font)
            jfont_destroy(p->font);
        delete p;
        x->painted = nullptr;
    }
}

}  // namespace

extern "C" {

// Takes the owner object as first argument and, optionally, a dictionary whose "text" entry
// becomes the initial text.
void* textfield_new(t_symbol*, long argc, t_atom* argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != A_OBJ || !atom_getobj(argv)) {
        error("textfield_new: first parameter needs to be the owner.");
        return nullptr;
    }
    if (!s_textfield_class)
        return nullptr;
    auto* x = (t_textfield*)object_alloc(s_textfield_class);
    if (!x)
        return nullptr;
    x->owner = (t_object*)atom_getobj(argv);
    x->text = (char*)sysmem_newptrclear(kInitialCapacity + 1);
    if (!x->text) {
        error("textfield_new: can't allocate text buffer.");
        object_free(x);
        return nullptr;
    }
    x->capacity = kInitialCapacity;
    x->textcolor = t_jrgba{0., 0., 0., 1.};
    // The margins run left, top, right, bottom.
    x->textmargins[0] = 4.;
    x->textmargins[1] = 3.;
    x->textmargins[2] = 4.;
    x->textmargins[3] = 3.;
    x->emptytext = KIV_SYM("");
    x->editonclick = 1;
    x->selectallonedit = 1;
    x->wordwrap = 1;
    x->wantsreturn = 1;
    x->visible = 1;
    x->justification = 1;
    x->painted = nullptr;

    if (argc >= 2 && atom_gettype(argv + 1) == A_OBJ) {
        auto* d = (t_dictionary*)atom_getobj(argv + 1);
        const char* text = nullptr;
        // An A_OBJ atom can hold any kind of object, so the class is checked before the dictionary
        // call. textfield_settext copies the string, so the dictionary may go away afterwards.
        if (d && object_classname_compare(d, KIV_SYM("dictionary")) &&
            dictionary_getstring(d, KIV_SYM("text"), &text) == 0 && text)
            textfield_settext(x, text);
    }
    object_obex_autostimulate_set(x, 1);
    return x;
}

// Releases the cached font, the kept layout and the buffer. The owner and the edit view are only
// referred to and are left alone.
void textfield_free(t_textfield* x)
{
    if (!x)
        return;
    textfield_clearlayoutcache(x);
    forget_painted(x);
    if (x->text)
        sysmem_freeptr(x->text);
    x->text = nullptr;
}

// cache_font doubles as the validity mark: while it is null the other cache_ fields are stale and
// must not be used.
void textfield_clearlayoutcache(t_textfield* x)
{
    if (x && x->cache_font) {
        jfont_destroy(x->cache_font);
        x->cache_font = nullptr;
    }
}

// The cache is dropped before the ready test, so text set while the field is being built is still
// measured afresh later.
void textfield_notifytextchanged(t_textfield* x)
{
    textfield_clearlayoutcache(x);
    if (!x->ready)
        return;
    if (t_object* patcher = owner_patcher(x)) {
        jbox_validaterects((t_jbox*)x->owner);
        jpatcher_boxnotify(patcher, x->owner, KIV_SYM("textchanged"));
    }
    // The owner is told last, after its patcher, and also when it has no patcher.
    if (x->owner && object_getmethod(x->owner, KIV_SYM("textchanged")))
        object_method(x->owner, KIV_SYM("textchanged"));
}

// Setting the text the field already holds returns 0 without a notification and keeps the cached
// measurement. A shorter text reuses the buffer, so the capacity does not drop.
t_kiv_err textfield_settext(t_textfield* x, const char* text)
{
    if (!x || !text)
        return -1;
    if (strcmp(text, x->text) == 0)
        return 0;
    long length = (long)strlen(text);
    if (length > x->capacity) {
        // A fresh buffer of exactly the text's size: the old one stays until
        // the new one is had, so a failure keeps the previous text.
        char* bigger = (char*)sysmem_newptr((unsigned long)length + 1);
        if (!bigger) {
            object_error((t_object*)x, "textfield_settext: out of memory\n");
            return -4;
        }
        sysmem_freeptr(x->text);
        x->text = bigger;
        x->capacity = length;
    }
    memcpy(x->text, text, (size_t)length + 1);
    textfield_notifytextchanged(x);
    return 0;
}

// Copies the addition over the old terminator and brings its own: "ab" plus "cd" writes "cd" and
// the terminator from offset 2. An empty addition still notifies.
t_kiv_err textfield_appendtext(t_textfield* x, const char* text)
{
    if (!x || !text)
        return -1;
    long have = (long)strlen(x->text);
    long add = (long)strlen(text);
    if (t_kiv_err err = grow_to(x, have + add))
        return err;
    memcpy(x->text + have, text, (size_t)add + 1);
    textfield_notifytextchanged(x);
    return 0;
}

t_kiv_err textfield_prependtext(t_textfield* x, const char* text)
{
    if (!x || !text)
        return -1;
    long have = (long)strlen(x->text);
    long add = (long)strlen(text);
    if (t_kiv_err err = grow_to(x, have + add))
        return err;
    // The old text moves first, terminator included, or the new start would overwrite it; memmove
    // is needed because the ranges overlap. Putting "hi " before "world" shifts six bytes to
    // offset 3, then copies three bytes to the front without a terminator.
    memmove(x->text + add, x->text, (size_t)have + 1);
    memcpy(x->text, text, (size_t)add);
    textfield_notifytextchanged(x);
    return 0;
}

t_kiv_err textfield_gettextptr(t_textfield* x, char** text, long* capacity)
{
    if (!x || !text)
        return -1;
    // The caller may write into the buffer, so no cached layout can be trusted.
    textfield_clearlayoutcache(x);
    *text = x->text;
    // The capacity leaves out the terminator, so a caller may write that many characters and a
    // final zero.
    if (capacity)
        *capacity = x->capacity;
    return 0;
}

// The buffer stays the field's own, and the pointer is good only until the next call that
// reallocates it.
char* textfield_getptr(t_textfield* x)
{
    if (!x)
        return nullptr;
    textfield_clearlayoutcache(x);
    return x->text;
}

// An unlocked view gets the frozen text when there is one; a locked view, or no view, gets the
// field's buffer. The frozen text belongs to the owner's string object, so callers must only read
// the result despite its type.
char* textfield_getptr_forview(t_textfield* x, t_object* view)
{
    if (!x)
        return nullptr;
    if (view && !object_attr_getchar(view, KIV_SYM("locked"))) {
        if (const char* frozen = frozen_text(x))
            return (char*)frozen;
    }
    return textfield_getptr(x);
}

// n counts characters without the terminator. Shrinking cuts the text: "hello" resized to 3
// becomes "hel". After growing, the old terminator still ends the text.
t_kiv_err textfield_resizetextbuffer(t_textfield* x, long n)
{
    if (!x || n < 0)
        return -1;
    char* resized = (char*)sysmem_resizeptr(x->text, (unsigned long)n + 1);
    if (!resized)
        return -1;
    x->text = resized;
    x->capacity = n;
    // A shrunk buffer must still hold a terminated text.
    x->text[n] = '\0';
    return 0;
}

// The edit view is the one textfield_paint skips, and isediting makes textfield_getlayoutinfo
// count an empty last line. A null view ends editing.
void textfield_seteditview(t_textfield* x, t_object* view)
{
    if (!x)
        return;
    x->editview = view;
    x->isediting = view ? 1 : 0;
}

// The caller owns the returned font and has to destroy it or pass it on.
t_jfont* textfield_createfont(t_textfield* x)
{
    if (!x)
        return nullptr;
    t_jfont* font = jbox_createfont(x->owner);
    if (font && x->underline)
        jfont_set_underline(font, 1);
    return font;
}

// Width and height go in as the proposed size and come back as the measured size with margins. On
// -1 they are left as they were.
t_kiv_err textfield_getlayoutinfo(t_textfield* x, long mode, double* width, double* height,
                                  long* numlines, double* minwidth, double* minheight)
{
    if (!x || !width || !height)
        return -1;
    t_jfont* font = textfield_createfont(x);
    if (!font)
        return -1;

    const char* text = x->text;
    const char* frozen = frozen_text(x);
    // The longer of the two texts is measured, so the box has room for either. The cache cannot
    // tell which text it came from, so it is dropped here, and such a box is measured anew on each
    // call.
    if (frozen && strlen(frozen) > strlen(text)) {
        text = frozen;
        textfield_clearlayoutcache(x);
    }
    char* scratch = nullptr;
    size_t length = strlen(text);
    if (x->isediting && length && (text[length - 1] == '\n' || text[length - 1] == '\r')) {
        // The editor shows an empty last line: an M there makes it count.
        scratch = (char*)sysmem_newptr((unsigned long)length + 2);
        // If the allocation fails, the text is measured as it stands, without the extra line.
        if (scratch) {
            memcpy(scratch, text, length);
            scratch[length] = 'M';
            scratch[length + 1] = '\0';
            text = scratch;
        }
    }

    double emw = 0., emh = 0.;
    jfont_get_em_dimensions(font, &emw, &emh);
    x->emwidth = ceil_rounded(emw);
    x->emheight = ceil_rounded(emh);
    // A proposed size below one em is raised to it before the wrap width is worked out.
    if (*width < x->emwidth)
        *width = x->emwidth;
    if (*height < x->emheight)
        *height = x->emheight;

    const double* m = x->textmargins;
    // A width of 100 with side margins of 4 and 4 wraps at 92.
    double wrapwidth = x->wordwrap ? *width - m[0] - m[2] : kNoWrap;

    // The text is not part of this test; changes to it count only because they clear the cache.
    // The mode matters only as zero or nonzero. On a hit the font made above is surplus and is
    // destroyed.
    if (x->cache_font && jfont_isequalto(x->cache_font, font) &&
        (x->cache_mode != 0) == (mode != 0) && x->cache_wrapwidth == wrapwidth) {
        jfont_destroy(font);
    }
    else {
        double w = 0., h = 0.;
        long lines = 0;
        jfont_text_measuretext_wrapped(font, text, wrapwidth, mode, &w, &h, &lines);
        // This must come before the new font is stored, since it destroys whatever cache_font
        // holds. From then on the cache owns the font.
        textfield_clearlayoutcache(x);
        x->cache_font = font;
        x->cache_mode = mode;
        x->cache_wrapwidth = wrapwidth;
        // With the default margins a measured 57.3 by 13.2 is stored as 66 by 20: rounded up to 58
        // and 14, plus 8 and 6.
        x->cache_width = ceil_rounded(w) + m[0] + m[2];
        x->cache_height = ceil_rounded(h) + m[1] + m[3];
        x->cache_numlines = lines;
        // The minimum size is one em plus the margins, whatever the text.
        x->cache_minwidth = x->emwidth + m[0] + m[2];
        x->cache_minheight = x->emheight + m[1] + m[3];
    }
    if (scratch)
        sysmem_freeptr(scratch);

    *width = x->cache_width;
    *height = x->cache_height;
    if (numlines)
        *numlines = x->cache_numlines;
    if (minwidth)
        *minwidth = x->cache_minwidth;
    if (minheight)
        *minheight = x->cache_minheight;
    return 0;
}

// On success the caller owns the layout and has to destroy it.
t_kiv_err textfield_newtextlayout(t_textfield* x, t_object* view, t_jtextlayout** layout)
{
    if (!x || !layout)
        return -1;
    layout_inputs in = inputs_for(x, view);
    *layout = jtextlayout_withbgcolor(patcherview_get_jgraphics(view), nullptr);
    if (!*layout || !in.font) {
        if (in.font)
            jfont_destroy(in.font);
        return -1;
    }
    jtextlayout_set(*layout, in.text, in.font, 0., 0., in.width, in.height, x->justification,
                    in.flags);
    // The layout keeps no font of its own in this edition.
    jfont_destroy(in.font);
    return 0;
}

void textfield_paint(t_textfield* x, t_object* view)
{
    if (!x || view == x->editview)
        return;
    t_jgraphics* g = patcherview_get_jgraphics(view);
    if (!g)
        return;
    static const t_jrgba grey = {0.5, 0.5, 0.5, 1.};
    // Grey is for the placeholder, so the test looks at the field's own text and not at the text
    // about to be drawn.
    const t_jrgba* color = x->text[0] ? &x->textcolor : &grey;
    layout_inputs in = inputs_for(x, view);
    if (!in.font)
        return;
    // A long text is laid out again only when what it is laid out from
    // changes: each paint of it, a window's worth at a time, would otherwise
    // lay all of it out. A short one is quicker laid out than kept.
    if (std::strlen(in.text) < kPaintedFrom) {
        // A text that has become short gives up the layout kept from its longer days.
        forget_painted(x);
        t_jtextlayout* layout = jtextlayout_withbgcolor(g, nullptr);
        if (layout) {
            jtextlayout_set(layout, in.text, in.font, 0., 0., in.width, in.height,
                            x->justification, in.flags);
            jtextlayout_settextcolor(layout, color);
            jtextlayout_draw(layout, g);
            jtextlayout_destroy(layout);
        }
        jfont_destroy(in.font);
        return;
    }
    if (!x->painted)
        x->painted = new textfield_painted;
    textfield_painted& p = *x->painted;
    // The null tests come first so that jfont_isequalto is not given a missing font. The colour is
    // not compared because it is set on every paint, so a new colour needs no new layout.
    if (!p.layout || !p.font || !jfont_isequalto(p.font, in.font) || p.width != in.width ||
        p.height != in.height || p.justification != x->justification || p.flags != in.flags ||
        p.text != in.text) {
        if (!p.layout)
            p.layout = jtextlayout_create();
        if (p.font)
            jfont_destroy(p.font);
        // The kept entry holds its own reference, which is why in.font can be destroyed below on
        // either path.
        p.font = jfont_reference(in.font);
        p.text = in.text;
        p.width = in.width;
        p.height = in.height;
        p.justification = x->justification;
        p.flags = in.flags;
        jtextlayout_set(p.layout, in.text, in.font, 0., 0., in.width, in.height, x->justification,
                        in.flags);
    }
    jfont_destroy(in.font);
    jtextlayout_settextcolor(p.layout, color);
    jtextlayout_draw(p.layout, g);
}

// Until the field is ready, any notification just drops the cached measurement. After that only
// the field's own attribute changes matter, and data is then the changed attribute.
t_kiv_err textfield_notify(t_textfield* x, t_symbol*, t_symbol* msg, void* sender, void* data)
{
    if (!x)
        return 0;
    if (!x->ready) {
        textfield_clearlayoutcache(x);
        return 0;
    }
    if (sender != x || msg != KIV_SYM("attr_modified") || !data)
        return 0;
    if (!owner_patcher(x)) {
        post("textfield_notify: no patcher.");
        return 0;
    }
    t_symbol* name = ((t_attr*)data)->name;
    struct Reaction {
        const char* attr;
        bool dropcache;
    };
    // dropcache marks the attributes whose change discards the cached measurement. A change to an
    // attribute that is not listed here is not passed on to the box.
    static const Reaction reactions[] = {
        {"textcolor", false},   {"textmargins", true}, {"noactivate", false},
        {"readonly", false},    {"wordwrap", true},    {"useellipsis", true},
        {"autoscroll", false},  {"wantsreturn", false}, {"wantstab", false},
        {"underline", false},   {"editonclick", false}, {"justification", true},
    };
    for (const Reaction& r : reactions) {
        if (name != gensym(r.attr))
            continue;
        // The cache test in textfield_getlayoutinfo sees margins only through the wrap width, so a
        // top margin going from 3 to 10 would otherwise return the old height.
        if (r.dropcache)
            textfield_clearlayoutcache(x);
        box_notify(x, name);
        break;
    }
    return 0;
}

// Writes the field's own text, not the frozen one, under the key that textfield_new reads back.
t_kiv_err textfield_appendtodictionary(t_textfield* x, t_dictionary* d)
{
    if (!x || !d)
        return -1;
    return dictionary_appendstring(d, KIV_SYM("text"), x->text);
}

// The class is checked because the parameter may be any object, and the cast would otherwise write
// into a foreign structure.
void textfield_setready(t_object* tf, long ready)
{
    if (tf && object_classname_compare(tf, KIV_SYM("textfield")))
        ((t_textfield*)tf)->ready = ready ? 1 : 0;
}

// Calling it again after success does nothing.
void textfield_initclass(void)
{
    if (s_textfield_class)
        return;
    t_class* c = class_new("textfield", (method)textfield_new, (method)textfield_free,
                           (long)sizeof(t_textfield), nullptr, A_GIMME, 0);
    if (!c)
        return;
    // A_CANT marks methods that take C arguments: they are called from code and cannot be reached
    // by typed messages.
    class_addmethod(c, (method)textfield_settext, "settext", A_CANT, 0);
    class_addmethod(c, (method)textfield_appendtext, "appendtext", A_CANT, 0);
    class_addmethod(c, (method)textfield_prependtext, "prependtext", A_CANT, 0);
    class_addmethod(c, (method)textfield_gettextptr, "gettextptr", A_CANT, 0);
    class_addmethod(c, (method)textfield_getptr, "getptr", A_CANT, 0);
    class_addmethod(c, (method)textfield_getptr_forview, "getptr_forview", A_CANT, 0);
    class_addmethod(c, (method)textfield_resizetextbuffer, "resizetextbuffer", A_CANT, 0);
    class_addmethod(c, (method)textfield_seteditview, "seteditview", A_CANT, 0);
    class_addmethod(c, (method)textfield_getlayoutinfo, "getlayoutinfo", A_CANT, 0);
    class_addmethod(c, (method)textfield_createfont, "createfont", A_CANT, 0);
    class_addmethod(c, (method)textfield_newtextlayout, "newtextlayout", A_CANT, 0);
    class_addmethod(c, (method)textfield_paint, "paint", A_CANT, 0);
    class_addmethod(c, (method)textfield_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)textfield_appendtodictionary, "appendtodictionary", A_CANT, 0);

    const long readonly = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET;
    add_attr(c, "owner", "object", offsetof(t_textfield, owner), readonly);
    // The attribute covers four consecutive doubles from this offset, so the field has to keep
    // exactly that shape.
    class_addattr(c, attr_offset_array_new("textcolor", KIV_SYM("float64"), 4, 0, nullptr,
                                           nullptr, 0, offsetof(t_textfield, textcolor)));
    class_addattr(c, attr_offset_array_new("textmargins", KIV_SYM("float64"), 4, 0, nullptr,
                                           nullptr, 0, offsetof(t_textfield, textmargins)));
    add_attr(c, "emptytext", "symbol", offsetof(t_textfield, emptytext));
    add_attr(c, "editview", "object", offsetof(t_textfield, editview), readonly);
    add_char_attr(c, "editwhenunlocked", offsetof(t_textfield, editwhenunlocked));
    add_char_attr(c, "editonclick", offsetof(t_textfield, editonclick));
    add_char_attr(c, "selectallonedit", offsetof(t_textfield, selectallonedit));
    add_char_attr(c, "noactivate", offsetof(t_textfield, noactivate));
    add_char_attr(c, "readonly", offsetof(t_textfield, readonly));
    add_char_attr(c, "wordwrap", offsetof(t_textfield, wordwrap));
    add_char_attr(c, "useellipsis", offsetof(t_textfield, useellipsis));
    add_char_attr(c, "autoscroll", offsetof(t_textfield, autoscroll));
    add_char_attr(c, "wantsreturn", offsetof(t_textfield, wantsreturn));
    add_char_attr(c, "wantstab", offsetof(t_textfield, wantstab));
    add_char_attr(c, "autofixwidth", offsetof(t_textfield, autofixwidth));
    add_char_attr(c, "isediting", offsetof(t_textfield, isediting));
    add_char_attr(c, "underline", offsetof(t_textfield, underline));
    add_char_attr(c, "dontsave", offsetof(t_textfield, dontsave));
    add_char_attr(c, "visible", offsetof(t_textfield, visible));
    add_char_attr(c, "ready", offsetof(t_textfield, ready), readonly);
    add_char_attr(c, "justification", offsetof(t_textfield, justification));
    // The class pointer is stored only once registration succeeds; until then textfield_new
    // returns null. The "nobox" name space keeps the class apart from the boxes.
    if (class_register(KIV_SYM("nobox"), c) == 0)
        s_textfield_class = c;
}

}  // extern "C"
