// tab.cpp: the "tab" box: a row of segmented tabs, one chosen. It takes
// "int" and "set" (the index), "symbol" (the name), "next" and "prev", keeps
// its look's attributes, stores the drag callback its owner gives, and
// reports the choice through its "activetab" and "activetabname" attributes;
// a press and a release of a tab reach the drag callback.

#include "kiv/kernel.h"
#include "kiv/attributes.h"
#include "kiv/bundle.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"

#include <cstddef>
#include <cstring>

namespace {

// The box keeps its tabs as an array of symbols and the choice as an index, with -1 for none. The
// messages and a mouse press end in tab_choose or tab_int, which check the index, set the
// attribute through the attribute system and ask for a redraw. Painting and hit testing both
// divide the box's width evenly by the tab count, so they have to change together. The tab list
// can be replaced without the index being touched, so code that reads the choice checks it against
// the count again.
constexpr long kMaxTabs = 64;

// Called with the name and left edge of a tab on a press, and with a null name and 0 on a release.
typedef void (*t_tab_dragfn)(void* arg, t_object* tab, t_symbol* name, double xoffset);

typedef struct _tab {
    t_jbox b;
    // Written by the "tabs" attribute together with the array below, and so at most kMaxTabs.
    long tabcount;
    t_symbol* tabs[kMaxTabs];
    t_atom_long activetab;
    t_atom_long mode;
    t_atom_long rounded;
    t_atom_long valign;
    t_atom_long segmented;
    t_atom_long border;
    t_jrgba textcolor, tabcolor, htextcolor, htabcolor, clicktextcolor, clicktabcolor;
    t_jrgba hovertextcolor, hovertabcolor, borderoncolor;
    t_tab_dragfn dragfn;
    void* dragarg;
} t_tab;

t_class* s_tab_class = nullptr;

t_symbol* S(const char* s) { return gensym(s); }

// Falls back to Arial when the box has no font name or an empty one, so the result is never null.
template <class T>
const char* font_of(T* x)
{
    t_symbol* name = jbox_get_fontname(&x->b.b_ob);
    return name && name->name[0] ? name->name : "Arial";
}

// Gives the empty symbol when nothing is chosen or when the index lies beyond a list that has
// since become shorter.
t_symbol* active_name(t_tab* x)
{
    return x->activetab >= 0 && x->activetab < x->tabcount && x->tabs[x->activetab]
               ? x->tabs[x->activetab]
               : S("");
}

t_kiv_err activetabname_get(t_tab* x, t_object*, long* ac, t_atom** av)
{
    // A caller that brings no atoms gets one newly allocated; otherwise the name is written into
    // the caller's first atom.
    if (!*ac || !*av) {
        *av = (t_atom*)sysmem_newptr(sizeof(t_atom));
        if (!*av)
            return -1;
    }
    *ac = 1;
    atom_setsym(*av, active_name(x));
    return 0;
}

// Makes "activetabname" readable only: the name follows from the index and is not stored.
t_kiv_err refuse_set(t_tab*, t_object*, long, t_atom*) { return -1; }

// Out-of-range indices leave the choice as it was.
void tab_choose(t_tab* x, t_atom_long index)
{
    if (index < 0 || index >= x->tabcount)
        return;
    // Set by name instead of by assigning the field, so that whoever watches the attribute is
    // told.
    object_attr_setlong(x, S("activetab"), index);
    jbox_redraw(&x->b);
}

// -1 leaves no tab chosen.
void tab_int(t_tab* x, t_atom_long index)
{
    // Handled apart because tab_choose refuses negative indices. If nothing is chosen already, -1
    // falls through to tab_choose and is ignored there, with no second notice.
    if (index == -1 && x->activetab != -1) {
        object_attr_setlong(x, S("activetab"), -1);
        jbox_redraw(&x->b);
        return;
    }
    tab_choose(x, index);
}

// The box has no outlet, so "set" chooses as "int" does; watchers still
// hear the attribute change.
void tab_set(t_tab* x, t_atom_long index) { tab_int(x, index); }

// One tab on, or back, round the ends; with none chosen, the first or the
// last.
void tab_step(t_tab* x, long step)
{
    if (x->tabcount <= 0)
        return;
    if (x->activetab < 0 || x->activetab >= x->tabcount)
        return tab_choose(x, step > 0 ? 0 : x->tabcount - 1);
    // Adding the count keeps the sum from going negative: with three tabs, one back from 0 is (0 -
    // 1 + 3) % 3 = 2.
    tab_choose(x, (x->activetab + step + x->tabcount) % x->tabcount);
}

void tab_next(t_tab* x) { tab_step(x, 1); }
void tab_prev(t_tab* x) { tab_step(x, -1); }

void tab_symbol(t_tab* x, t_symbol* name)
{
    // Symbols are unique for their text, so comparing pointers compares names. The first of two
    // tabs with the same name wins, and an unknown name changes nothing.
    for (long i = 0; i < x->tabcount; i++)
        if (x->tabs[i] == name)
            return tab_choose(x, i);
}

// Keeps one callback, so a new one replaces the old; a null fn turns the reports off. The argument
// is passed back untouched and must stay valid as long as the callback is set.
void tab_setdragcallback(t_tab* x, t_tab_dragfn fn, void* arg)
{
    x->dragfn = fn;
    x->dragarg = arg;
}

// Turns a horizontal position into a tab index, or -1 if there are no tabs or no width. With three
// tabs over 300, 150 gives tab 1. Positions outside are pulled to the nearest end, so 300 gives 2
// and not 3.
long tab_at(t_tab* x, t_object* view, double px)
{
    t_rect r{0, 0, 0, 0};
    jbox_get_rect_for_view(&x->b.b_ob, view, &r);
    if (x->tabcount <= 0 || r.width <= 0)
        return -1;
    const long i = (long)(px / (r.width / (double)x->tabcount));
    return i < 0 ? 0 : i >= x->tabcount ? x->tabcount - 1 : i;
}

// The owner's drag callback hears of the tab pressed, with its left edge in
// the box (the inspector opens its "All" menu below it there), and of the
// release with no name.
void tab_mousedown(t_tab* x, t_object* view, t_pt pt, long)
{
    const long i = tab_at(x, view, pt.x);
    if (i < 0)
        return;
    // The choice is made before the callback runs, so the callback already sees the pressed tab as
    // the active one.
    tab_choose(x, i);
    if (!x->dragfn || !x->tabs[i])
        return;
    t_rect r{0, 0, 0, 0};
    jbox_get_rect_for_view(&x->b.b_ob, view, &r);
    // The left edge is measured from the box's own left: tab 2 of 4 in a width of 200 starts at
    // 100.
    x->dragfn(x->dragarg, &x->b.b_ob, x->tabs[i], (double)i * r.width / (double)x->tabcount);
}

void tab_mouseup(t_tab* x, t_object*, t_pt, long)
{
    // Sent for every release, even when the press found no tab to report.
    if (x->dragfn)
        x->dragfn(x->dragarg, &x->b.b_ob, nullptr, 0);
}

void tab_paint(t_tab* x, t_object* view)
{
    t_jgraphics* g = patcherview_get_jgraphics(view);
    if (!g)
        return;
    t_rect r{0, 0, 0, 0};
    jbox_get_rect_for_view(&x->b.b_ob, view, &r);
    if (x->tabcount <= 0)
        return;
    const double w = r.width / (double)x->tabcount;
    // A radius above half the height is cut down to it: with a height of 20, a rounded value of 15
    // gives 10.
    const double radius = x->rounded > r.height / 2 ? r.height / 2 : (double)x->rounded;
    t_jfont* font = jfont_create(font_of(x), 0, 1,
                                 jbox_get_fontsize(&x->b.b_ob));
    // The whole row is filled in the plain colour first, and the chosen segment, dividers and
    // names go on top. The half pixel inset puts one pixel lines on whole pixels.
    jgraphics_rectangle_rounded(g, 0.5, 0.5, r.width - 1, r.height - 1, radius, radius);
    jgraphics_set_source_jrgba(g, &x->tabcolor);
    jgraphics_fill(g);
    for (long i = 0; i < x->tabcount; i++) {
        const bool on = i == x->activetab;
        if (on) {
            // The chosen segment: rounded only at the row's own ends.
            const double left = i * w, right = (i + 1) * w;
            jgraphics_rectangle_rounded(g, left + 0.5, 0.5, w - 1, r.height - 1, radius, radius);
            // Squares off the left corners with a rectangle over the left half, unless this is the
            // first tab. The right half is treated the same way below, and one fill paints the
            // joined path.
            if (i > 0)
                jgraphics_rectangle(g, left + 0.5, 0.5, w / 2, r.height - 1);
            if (i + 1 < x->tabcount)
                jgraphics_rectangle(g, right - w / 2 - 0.5, 0.5, w / 2, r.height - 1);
            jgraphics_set_source_jrgba(g, &x->htabcolor);
            jgraphics_fill(g);
        }
        // A divider belongs to the left edge of its tab, so the first has none, and the one to the
        // right of the chosen tab is drawn over it in the next round.
        if (i > 0 && x->segmented) {
            jgraphics_move_to(g, i * w, 3);
            jgraphics_line_to(g, i * w, r.height - 3);
            jgraphics_set_line_width(g, 1);
            jgraphics_set_source_jrgba(g, &x->borderoncolor);
            jgraphics_stroke(g);
        }
        // A tab without a name, or a font that could not be made, leaves out the text but not the
        // shapes.
        if (font && x->tabs[i])
            if (t_jtextlayout* t =
                    jtextlayout_withbgcolor(g, on ? &x->htabcolor : &x->tabcolor)) {
                jtextlayout_settextcolor(t, on ? &x->htextcolor : &x->textcolor);
                // The text gets two pixels of margin on each side, hence the width less four.
                jtextlayout_set(t, x->tabs[i]->name, font, i * w + 2, 0, w - 4, r.height,
                                JGRAPHICS_TEXT_JUSTIFICATION_CENTERED, 0);
                jtextlayout_draw(t, g);
                jtextlayout_destroy(t);
            }
    }
    // The outline comes last so that the segments don't cover it. It takes htabcolor, while
    // borderoncolor colours the dividers.
    if (x->border) {
        jgraphics_rectangle_rounded(g, 0.5, 0.5, r.width - 1, r.height - 1, radius, radius);
        jgraphics_set_line_width(g, 1);
        jgraphics_set_source_jrgba(g, &x->htabcolor);
        jgraphics_stroke(g);
    }
    if (font)
        jfont_destroy(font);
}

void* tab_new(t_symbol*, long ac, t_atom* av)
{
    t_dictionary* d = object_dictionaryarg(ac, av);
    if (!d)
        return nullptr;
    auto* x = (t_tab*)object_alloc(s_tab_class);
    if (!x)
        return nullptr;
    if (jbox_new(&x->b, 0, ac, av)) {
        object_free(x);
        return nullptr;
    }
    x->b.firstin = (t_object*)x;
    // Zero would mean the first tab, so "none" has to be set before the attributes are read.
    x->activetab = -1;
    x->textcolor = {.45, .45, .45, 1};
    x->tabcolor = {.8, .8, .8, 1};
    x->htextcolor = {1, 1, 1, 1};
    x->htabcolor = {.6, .6, .6, 1};
    x->borderoncolor = {.9, .9, .9, 1};
    // Values from the dictionary replace the defaults above, so this must follow them; the box is
    // declared ready once its attributes stand.
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void tab_free(t_tab* x) { jbox_free(&x->b); }

void add_long(t_class* c, const char* name, long offset)
{
    class_addattr(c, attr_offset_new(name, S("long"), 0, nullptr, nullptr, offset));
}

// A colour is an array of four doubles laid over a t_jrgba, so the field at the offset must be of
// that type.
void add_colour(t_class* c, const char* name, long offset)
{
    class_addattr(c, attr_offset_array_new(name, S("float64"), 4, 0, nullptr,
                                           (method)jgraphics_attr_setrgba, 0, offset));
}

}  // namespace

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    t_class* c = class_new("tab", (method)tab_new, (method)tab_free, (long)sizeof(t_tab),
                           nullptr, A_GIMME, 0);
    if (!c)
        return -1;
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_FONTATTR);
    class_addmethod(c, (method)tab_paint, "paint", A_CANT, 0);
    class_addmethod(c, (method)tab_mousedown, "mousedown", A_CANT, 0);
    class_addmethod(c, (method)tab_mouseup, "mouseup", A_CANT, 0);
    class_addmethod(c, (method)tab_int, "int", A_LONG, 0);
    class_addmethod(c, (method)tab_symbol, "symbol", A_SYM, 0);
    class_addmethod(c, (method)tab_set, "set", A_LONG, 0);
    class_addmethod(c, (method)tab_next, "next", 0);
    class_addmethod(c, (method)tab_prev, "prev", 0);
    class_addmethod(c, (method)tab_setdragcallback, "setdragcallback", A_CANT, 0);
    // Ties the array to its count, so setting "tabs" updates tabcount as well. activetab is not
    // changed with it.
    class_addattr(c, attr_offset_array_new("tabs", S("symbol"), kMaxTabs, 0, nullptr, nullptr,
                                           (long)offsetof(t_tab, tabcount),
                                           (long)offsetof(t_tab, tabs)));
    add_long(c, "activetab", (long)offsetof(t_tab, activetab));
    class_addattr(c, attribute_new("activetabname", S("symbol"), 0, (method)activetabname_get,
                                   (method)refuse_set));
    add_long(c, "mode", (long)offsetof(t_tab, mode));
    add_long(c, "rounded", (long)offsetof(t_tab, rounded));
    add_long(c, "valign", (long)offsetof(t_tab, valign));
    add_long(c, "segmented", (long)offsetof(t_tab, segmented));
    add_long(c, "border", (long)offsetof(t_tab, border));
    add_colour(c, "textcolor", (long)offsetof(t_tab, textcolor));
    add_colour(c, "tabcolor", (long)offsetof(t_tab, tabcolor));
    add_colour(c, "htextcolor", (long)offsetof(t_tab, htextcolor));
    add_colour(c, "htabcolor", (long)offsetof(t_tab, htabcolor));
    add_colour(c, "clicktextcolor", (long)offsetof(t_tab, clicktextcolor));
    add_colour(c, "clicktabcolor", (long)offsetof(t_tab, clicktabcolor));
    add_colour(c, "hovertextcolor", (long)offsetof(t_tab, hovertextcolor));
    add_colour(c, "hovertabcolor", (long)offsetof(t_tab, hovertabcolor));
    add_colour(c, "borderoncolor", (long)offsetof(t_tab, borderoncolor));
    if (class_register(S("box"), c))
        return -1;
    // Set only after the class is registered, since tab_new allocates from it.
    s_tab_class = c;
    return 0;
}
