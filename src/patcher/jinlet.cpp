// jinlet.cpp: the inlet and outlet boxes. Each wires one kernel inlet or
// outlet of its patcher to itself, so that a box showing the patcher passes
// messages in and out, and draws itself as a small numbered tile.

#include "patcher/jinlet_internal.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/inlets_internal.h"
#include "kiv/atom_format.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/binbuf.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/string_object.h"
#include "kiv/translation.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "view/patcherview.h"

namespace {

// Both boxes share one layout; the code below reads either through it and
// tells them apart by the class.
typedef t_jinlet t_iobox;
// The four asserts let one pointer type serve both structs: a t_joutlet cast to t_iobox has its
// outlet read through the inlet field. Change the layout of one struct and the other has to
// follow, or the build stops here.
static_assert(offsetof(t_jinlet, inlet) == offsetof(t_joutlet, outlet), "same layout");
static_assert(offsetof(t_jinlet, comment) == offsetof(t_joutlet, comment), "same layout");
static_assert(offsetof(t_jinlet, lastindex) == offsetof(t_joutlet, lastindex), "same layout");
static_assert(sizeof(t_jinlet) == sizeof(t_joutlet), "same layout");

// Both stay null until the initclass functions at the end of the file fill them. Until then
// iobox_new gets a null class and returns null. is_outlet_box compares with the second one, so
// these pointers are also what tells the two kinds apart.
t_class* s_jinlet_class = nullptr;
t_class* s_joutlet_class = nullptr;

// No frame, inlets drawn last, height follows width.
constexpr long kBoxFlags = JBOX_NOFRAME | JBOX_DRAWINLAST | JBOX_GROWY;
// Passed to snprintf in iobox_assist, so the caller's text buffer must hold at least this many
// bytes, terminator included.
constexpr long kAssistMax = 512;

t_symbol* S(const char* s) { return gensym(s); }

bool is_outlet_box(t_iobox* x) { return object_class(x) == s_joutlet_class; }

// The box that shows the patcher, when there is one.
t_jbox* outer_box(t_iobox* x)
{
    // The link runs from this box to the patcher it sits in, then to the box showing that patcher.
    // Null is an ordinary result for a patcher that no box shows, and callers test for it.
    t_jpatcher* p = x && x->patcher ? (t_jpatcher*)x->patcher : nullptr;
    return p ? (t_jbox*)p->box : nullptr;
}

long getindex(t_iobox* x)
{
    // The number is looked up afresh on each call instead of being stored, so a new order shows at
    // once. The lastindex field is just the number seen at the last paint.
    t_jbox* outer = outer_box(x);
    if (!outer || !x->inlet)
        return 0;
    // The shared field really holds an outlet when x is an outlet box, so the lookup has to match
    // the kind.
    return is_outlet_box(x) ? jbox_getoutletindex(outer, x->inlet)
                            : jbox_getinletindex(outer, x->inlet);
}

// Numbers of inlet and outlet boxes follow their order, so moving, adding or
// removing one may renumber all the others.
void redraw_other_ioboxes(t_iobox* x)
{
    t_jpatcher* p = x->patcher ? (t_jpatcher*)x->patcher : nullptr;
    // A patcher being freed is left alone, since its boxes are going away and need no new numbers.
    if (!p || p->freeing || !p->boxlist)
        return;
    long n = (long)linklist_getsize(p->boxlist);
    for (long i = 0; i < n; i++) {
        t_jbox* other = (t_jbox*)linklist_getindex(p->boxlist, i);
        // The calling box is skipped: iobox_paint calls this while drawing itself, and already
        // uses the new number.
        if (!other || other == &x->b)
            continue;
        jbox_redrawifpeer(other, S("inlet"));
        jbox_redrawifpeer(other, S("outlet"));
    }
}

void label(t_iobox* x, char* buf, long size)
{
    if (!buf || size <= 0)
        return;
    // Emptied first, so that the return for a narrow box leaves a valid empty string. Width 14
    // still gets a label, 13.9 does not.
    buf[0] = 0;
    if (!x || x->b.patching_rect.width < 14)
        return;
    // Index 3 gives "3", and index 0 gives the letter. snprintf cuts to fit: index 12 with a size
    // of 2 leaves "1" and the terminator.
    long index = getindex(x);
    if (index)
        snprintf(buf, (size_t)size, "%ld", index);
    else
        snprintf(buf, (size_t)size, "%s", is_outlet_box(x) ? "o" : "i");
}

void free_cords_at(t_jpatcher* p, void* io)
{
    if (!p || !p->linelist)
        return;
    // The cords are gathered before any is freed, because freeing one may change the list that the
    // loop walks by position.
    std::vector<t_object*> doomed;
    long n = (long)linklist_getsize(p->linelist);
    for (long i = 0; i < n; i++) {
        auto* l = (t_jpatchline*)linklist_getindex(p->linelist, i);
        // An inlet can be the receiving end of a cord and an outlet its source, so testing both
        // ends serves both kinds of box. A cord is gathered once even if both ends match.
        if (l && (l->outlet == io || l->receiver == io))
            doomed.push_back((t_object*)l);
    }
    for (t_object* l : doomed)
        object_free(l);
}

// ---- creation and freeing ----

void* iobox_new(t_class* c, bool outlet, long argc, t_atom* argv)
{
    t_dictionary* d = object_dictionaryarg(argc, argv);
    // The box is built from a dictionary, so a call without one creates nothing.
    if (!d || !c)
        return nullptr;
    auto* x = (t_iobox*)object_alloc(c);
    if (!x)
        return nullptr;
    if (jbox_new(&x->b, kBoxFlags, argc, argv)) {
        object_free(x);
        return nullptr;
    }
    // Valid only once jbox_new has succeeded. The kernel inlet or outlet below is made on this
    // patcher, and outer_box starts from it.
    x->patcher = x->b.patcher;
    if (outlet) {
        // An outlet box puts the outlet on the patcher and an inlet on itself that forwards there.
        // The cast stores the outlet in the shared field.
        t_outlet* out = c_outlet_new(x->patcher, nullptr);
        x->inlet = (t_inlet*)out;
        if (t_inlet* in = c_inlet_new((t_object*)x, (t_object*)out, nullptr, nullptr))
            inlet_chain(in);
    } else {
        // The inlet box is the mirror image: its own outlet comes first, because the patcher's
        // inlet needs it as the target. If the outlet can't be made, the field stays null, and
        // getindex, iobox_imbed and iobox_free all check for that.
        t_outlet* out = c_outlet_new((t_object*)x, nullptr);
        t_inlet* in = out ? c_inlet_new(x->patcher, (t_object*)out, nullptr, nullptr) : nullptr;
        x->inlet = in;
        inlet_chain(in);
    }
    x->b.firstin = (t_object*)x;
    x->comment = string_new("");
    x->lastindex = 0;
    // If a box already shows the patcher, it gains the new inlet or outlet now. Otherwise
    // iobox_imbed hands it over when it is given a box.
    if (t_jbox* outer = outer_box(x)) {
        if (outlet)
            jbox_outlet(outer, x->inlet);
        else
            jbox_inlet(outer, x->inlet);
    }
    // The saved attributes go in after the defaults, so a saved comment replaces the empty string
    // set above.
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void iobox_free(t_iobox* x)
{
    if (!x)
        return;
    bool outlet = is_outlet_box(x);
    if (void* io = x->inlet) {
        // Cleared before anything is taken down, so that a getindex call made along the way
        // returns 0 and doesn't look up a pointer that is being freed.
        x->inlet = nullptr;
        t_jbox* outer = outer_box(x);
        t_object* outerpatcher = outer ? outer->patcher : nullptr;
        // This branch needs an outer patcher that answers the message, and then leaves freeing io
        // to it. In every other case, including no outer box at all, the steps are done by hand
        // below; with a null patcher free_cords_at returns at once.
        if (outerpatcher && zgetfn(outerpatcher, S("freelinesconnectedto"))) {
            // The outer patcher takes the cords at that inlet or outlet of the
            // box down, frees it and brings the box's lists up to date.
            object_method(outerpatcher, S("freelinesconnectedto"), outer, (void*)1, io);
        } else {
            // The cords at it would keep a freed end.
            free_cords_at((t_jpatcher*)outerpatcher, io);
            // Freeing takes it out of the patcher's list; a box mirroring that
            // list must not keep pointing at it.
            freeobject((t_object*)io);
            if (outer) {
                jbox_io(outer);
                jbox_notifyviews(outer, S("inletoutlet"));
                jbox_redraw(outer);
            }
        }
    }
    (void)outlet;
    // Done after the inlet or outlet is gone, so that the remaining boxes work out their new
    // numbers, and before jbox_free, while this box's base is still intact.
    redraw_other_ioboxes(x);
    jbox_free(&x->b);
    if (x->comment) {
        object_free(x->comment);
        x->comment = nullptr;
    }
}

// ---- methods ----

void iobox_imbed(t_iobox* x, t_jbox* box)
{
    // The inlet or outlet already exists here and is just handed to the given box, the same step
    // iobox_new takes when an outer box is present.
    if (!x || !box || !x->inlet)
        return;
    if (is_outlet_box(x))
        jbox_outlet(box, x->inlet);
    else
        jbox_inlet(box, x->inlet);
}

long iobox_getindex(t_iobox* x) { return x ? getindex(x) : 0; }

void iobox_assist(t_iobox* x, void*, long, long, char* text)
{
    if (!text)
        return;
    // A comment takes the place of the stock text and is shown in quotes. A missing or empty one
    // falls back to the translated description for the kind of box.
    const char* comment = x && x->comment ? string_getptr(x->comment) : "";
    if (comment && *comment)
        snprintf(text, kAssistMax, "\"%s\"", comment);
    else
        snprintf(text, kAssistMax, "%s",
                 str_tr(is_outlet_box(x) ? "Sends Messages Out Patcher's Outlet"
                                         : "Outputs Incoming Messages to Patcher"));
}

void iobox_jsave(t_iobox* x, t_dictionary* d)
{
    if (!x || !d)
        return;
    // The key is written even when there is no comment, as an empty string.
    const char* comment = x->comment ? string_getptr(x->comment) : "";
    dictionary_appendstring(d, S("comment"), comment ? comment : "");
}

long iobox_getdrawparams(t_iobox*, t_object*, t_jboxdrawparams* params)
{
    if (params) {
        params->cornersize = 16;
        params->borderwidth = 0;
    }
    return 0;
}

void iobox_mousedoubleclick(t_iobox* x)
{
    t_jbox* outer = outer_box(x);
    t_object* outerpatcher = outer ? outer->patcher : nullptr;
    if (!outerpatcher)
        return;
    // Sent before the view list is read, since a patcher that is not on show may have no view yet.
    // If there still is none, the highlight is skipped.
    object_method(outerpatcher, S("vis"));
    t_jpatcher* op = (t_jpatcher*)outerpatcher;
    t_object* view = op->viewlist ? (t_object*)linklist_getindex(op->viewlist, 0) : nullptr;
    if (view) {
        t_atom a;
        atom_setobj(&a, (t_object*)outer);
        // The view's tinge takes the box list, the actions, then whether to
        // scroll to the box, animate and keep the tinge: this one shows
        // where the box is and fades.
        object_method(view, S("tinge"), (void*)1, &a, nullptr, (void*)1, (void*)1, (void*)0);
    }
}

void iobox_paint(t_iobox* x, t_object* view)
{
    if (!x)
        return;
    // Painting is where a changed number is noticed. If a box goes from 2 to 1, it stores 1 and
    // asks the others to redraw; its next paint finds 1 equal to 1 and asks for nothing. Storing
    // before asking is what lets the redraws die out.
    long index = getindex(x);
    if (index != x->lastindex) {
        x->lastindex = index;
        redraw_other_ioboxes(x);
    }
    t_jgraphics* g = patcherview_get_jgraphics(view);
    if (!g)
        return;
    bool outlet = is_outlet_box(x);
    t_rect r;
    // The presentation rectangle is used when the view is in presentation mode and the box is part
    // of it; otherwise the patching one is used.
    jbox_getrect(&x->b,
                 view && object_attr_getchar(view, S("presentation")) && x->b.presentation
                     ? S("presentation_rect")
                     : S("patching_rect"),
                 &r);
    const t_jrgba tile = {164 / 255., 164 / 255., 164 / 255., 1};
    const t_jrgba mark = outlet ? t_jrgba{0, 116 / 255., 127 / 255., 1}
                                : t_jrgba{108 / 255., 95 / 255., 70 / 255., 1};
    if (r.width > 0 && r.height > 0) {
        jgraphics_save(g);
        // Scaling turns the box into a unit square, so the shapes below are given as fractions: in
        // a 25 by 25 box the inset of 0.2 is 5 units. The restore ends this, because the text
        // further down is placed in real units.
        jgraphics_scale(g, r.width, r.height);
        jgraphics_set_source_jrgba(g, &tile);
        jgraphics_rectangle_rounded(g, 0, 0, 1, 1, 0.3, 0.3);
        jgraphics_fill(g);
        jgraphics_set_source_jrgba(g, &mark);
        jgraphics_rectangle_rounded(g, 0.2, 0.2, 0.6, 0.6, 0.2, 0.2);
        jgraphics_fill(g);
        // A bar a fifth of the width, centred, joins the mark to an edge: from the top to the
        // middle for an inlet, from the middle to the bottom for an outlet.
        jgraphics_rectangle(g, 0.4, outlet ? 0.5 : 0, 0.2, 0.5);
        jgraphics_fill(g);
        jgraphics_restore(g);
    }
    char text[32];
    label(x, text, sizeof text);
    if (!text[0])
        return;
    double w = r.width;
    // Font and text area follow the width alone. At width 25 the font is 11.25 and the text area
    // runs from 5 to 20 both ways.
    t_jfont* font = jfont_create("Arial", 0, 1, 0.45 * w);
    t_jtextlayout* layout = font ? jtextlayout_withbgcolor(g, outlet ? &mark : &tile) : nullptr;
    if (layout) {
        const t_jrgba white = {1, 1, 1, 1};
        // Centred both ways: horizontal 2, vertical 16.
        jtextlayout_set(layout, text, font, 0.2 * w, 0.2 * w, 0.6 * w, 0.6 * w, 2 | 16, 0);
        jtextlayout_settextcolor(layout, &white);
        jtextlayout_draw(layout, g);
        jtextlayout_destroy(layout);
    }
    if (font)
        jfont_destroy(font);
}

// The comment an old-format "comlet" line left for the next inlet or outlet,
// taken once: the holder is cleared so that it cannot reach a second box.
std::string take_pending_comment()
{
    // The pending comment travels through the object bound to this symbol. The class check matters
    // because anything else bound there can't be read as a binbuf.
    t_object* holder = S("g_inout_binlet")->thing;
    if (!holder || !object_classname_compare(holder, S("binbuf")))
        return "";
    std::vector<t_atom> atoms;
    long typeoffset = 0, valueoffset = 0;
    t_atom a;
    // A nonzero result ends the loop. The two offsets carry the reading position from one call to
    // the next, so both must start at 0.
    while (!binbuf_getatom(holder, &typeoffset, &valueoffset, &a))
        atoms.push_back(a);
    binbuf_set(holder, nullptr, 0, nullptr);
    if (atoms.empty())
        return "";
    long size = 0;
    char* text = nullptr;
    std::string result;
    // atom_gettext returns nonzero on failure and allocates the text itself, so it is copied into
    // the string and then freed here.
    if (!atom_gettext((long)atoms.size(), atoms.data(), &size, &text, 0) && text)
        result = text;
    if (text)
        sysmem_freeptr(text);
    return result;
}

// Old-format conversion: the old atoms x, y, size.
void iobox_stdargs(t_dictionary* d, t_symbol*, long argc, t_atom* argv)
{
    if (!d)
        return;
    // Missing atoms count as 0. The size serves as both width and height: 10 20 15 becomes the
    // rectangle 10 20 15 15.
    t_atom_long v[3] = {0, 0, 0};
    for (long i = 0; i < argc && i < 3 && argv; i++)
        v[i] = atom_getlong(argv + i);
    t_atom rect[4];
    atom_setlong(rect, v[0]);
    atom_setlong(rect + 1, v[1]);
    atom_setlong(rect + 2, v[2]);
    atom_setlong(rect + 3, v[2]);
    dictionary_appendatoms(d, S("patching_rect"), 4, rect);
    // Taken even if it proves empty, in which case no comment key is added.
    std::string comment = take_pending_comment();
    if (!comment.empty())
        dictionary_appendsym(d, S("comment"), S(comment.c_str()));
}

// ---- attributes ----

t_kiv_err comment_get(t_iobox* x, t_object*, long* ac, t_atom** av)
{
    if (!ac || !av)
        return -1;
    // No string means zero atoms and success, not an error.
    if (!x || !x->comment) {
        *ac = 0;
        return 0;
    }
    if (t_kiv_err err = atom_alloc(ac, av, nullptr))
        return err;
    const char* text = string_getptr(x->comment);
    atom_setsym(*av, S(text ? text : ""));
    return 0;
}

t_kiv_err comment_set(t_iobox* x, t_object*, long ac, t_atom* av)
{
    if (!x)
        return -1;
    // Just the first atom counts, and it must be a symbol: a number or an empty argument list
    // clears the comment.
    const char* text = ac > 0 && av && atom_gettype(av) == A_SYM ? atom_getsym(av)->name : "";
    // The new string is made first so that a failure keeps the old comment.
    t_string* s = string_new(text);
    if (!s)
        return -1;
    if (x->comment)
        object_free(x->comment);
    x->comment = s;
    return 0;
}

// Turns down every attempt to set the attribute it is given to in make_class, where the value is
// the kernel inlet or outlet that the box manages itself.
t_kiv_err refuse_set(void*, void*, long, t_atom*) { return -1; }

t_class* make_class(const char* name, method newfn, method freefn, const char* ioattr)
{
    t_class* c = class_new(name, newfn, freefn, (long)sizeof(t_iobox), nullptr, A_GIMME, 0);
    if (!c)
        return nullptr;
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_FIXWIDTH);

    // The field holds a string object while the attribute deals in symbols, so both accessors are
    // supplied to convert between them.
    class_addattr(c, attr_offset_new("comment", S("object"), 0, (method)comment_get,
                                     (method)comment_set, (long)offsetof(t_iobox, comment)));
    class_attr_addattr_parse(c, "comment", "style", "symbol", 0, "text_onesymbol");
    t_atom a;
    atom_setsym(&a, S(str_tr("Comment")));
    class_attr_addattr_atoms(c, "comment", "label", "symbol", 0, 1, &a);
    atom_setsym(&a, S(str_tr("Behavior")));
    class_attr_addattr_atoms(c, "comment", "category", "symbol", 0, 1, &a);
    // The box writes its own comment when saved, in iobox_jsave.
    class_attr_addattr_parse(c, "comment", "selfsave", "long", 0, "1");
    class_attr_addattr_parse(c, "comment", "basic", "long", 0, "1");

    // Exposes the raw inlet or outlet pointer under the kind's own name, read through the offset
    // the asserts at the top keep equal.
    class_addattr(c, attr_offset_new(ioattr, S("object"),
                                     ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOGET | ATTR_FLAG_USER_NOSET,
                                     nullptr, (method)refuse_set, (long)offsetof(t_iobox, inlet)));
    class_attr_addattr_parse(c, "patching_rect", "default", "atom", 0, "0. 0. 25. 25.");

    class_addmethod(c, (method)iobox_jsave, "jsave", A_CANT, 0);
    class_addmethod(c, (method)iobox_paint, "paint", A_CANT, 0);
    class_addmethod(c, (method)iobox_imbed, "imbed", A_CANT, 0);
    class_addmethod(c, (method)iobox_getdrawparams, "getdrawparams", A_CANT, 0);
    class_addmethod(c, (method)iobox_mousedoubleclick, "mousedoubleclick", A_CANT, 0);
    class_addmethod(c, (method)iobox_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)iobox_stdargs, "stdargs", A_CANT, 0);
    class_addmethod(c, (method)iobox_getindex, "getindex", A_CANT, 0);
    // The same handler as the mouse double click, under a second name that carries a label.
    class_addmethod(c, (method)iobox_mousedoubleclick, "dblclick", A_CANT, 0);
    if (t_method_object* m = class_getmethod_object(c, S("dblclick")))
        object_addattr_parse((t_object*)m, "label", "symbol", 0, "\"Open Parent\"");
    class_register(S("box"), c);
    return c;
}

}  // namespace

extern "C" {

void* jinlet_new(t_symbol*, long argc, t_atom* argv)
{
    return iobox_new(s_jinlet_class, false, argc, argv);
}

void* joutlet_new(t_symbol*, long argc, t_atom* argv)
{
    return iobox_new(s_joutlet_class, true, argc, argv);
}

// The class system calls these with each kind's own type; the casts here and below rest on the
// matching layouts.
void jinlet_free(t_jinlet* x) { iobox_free(x); }
void joutlet_free(t_joutlet* x) { iobox_free((t_iobox*)x); }

long jinlet_getindex(t_jinlet* x) { return iobox_getindex(x); }
long joutlet_getindex(t_joutlet* x) { return iobox_getindex((t_iobox*)x); }

void jinlet_label(t_jinlet* x, char* buf, long size) { label(x, buf, size); }
void joutlet_label(t_joutlet* x, char* buf, long size) { label((t_iobox*)x, buf, size); }

// The old-text converters of the two classes, for callers that fill a box
// dictionary themselves.
KIV_API long jinlet_stdargs(t_dictionary* d, t_symbol* s, long argc, t_atom* argv)
{
    // Both converters do the same work, since the old format of the two kinds is the same. They
    // return 0 even for a null dictionary, which iobox_stdargs ignores.
    iobox_stdargs(d, s, argc, argv);
    return 0;
}

KIV_API long joutlet_stdargs(t_dictionary* d, t_symbol* s, long argc, t_atom* argv)
{
    iobox_stdargs(d, s, argc, argv);
    return 0;
}

void jinlet_initclass(void)
{
    // A second call does nothing. If make_class fails the pointer stays null, so a later call
    // tries again.
    if (!s_jinlet_class)
        s_jinlet_class = make_class("inlet", (method)jinlet_new, (method)jinlet_free, "inlet");
}

void joutlet_initclass(void)
{
    if (!s_joutlet_class)
        s_joutlet_class =
            make_class("outlet", (method)joutlet_new, (method)joutlet_free, "outlet");
}

}  // extern "C"
