// window_commands.cpp: the `window` vocabulary of patchers. Sub-commands
// that change the window gather words and a rectangle, applied together by
// "exec" so that several style switches rebuild the native window once; the
// "get" sub-commands answer through the forwarding thispatcher's outlet.

#include <cstdio>

#include "kiv/attr_access.h"
#include "kiv/binbuf.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/object_attributes.h"
#include "kiv/outlets.h"
#include "kiv/post.h"
#include "shell/jwind.h"
#include "shell/native_windows.h"
#include "shell/toplevel_window.h"

namespace {

// Turns `window` messages into changes to a t_jwind, answers about it and a saved form of it.
// jwind_window puts jw_ before the first word and calls the method that jwind_addcommands
// registered under that name. Style words collect in x->words and a rectangle in x->pendingrect
// until jw_exec applies the rectangle, then the words in order. The constraint and get commands
// act at once. jwind_savewindow writes the same vocabulary into a binbuf.
t_symbol* S(const char* name) { return gensym(name); }

void push_word(t_jwind* x, t_symbol* word)
{
    // A word past the twentieth is dropped without a word.
    if (x->wordcount < jwind_maxwords)
        x->words[x->wordcount++] = word;
}

// Queues words up to the first argument that is not a symbol: `flags grow 1 close` queues grow
// alone.
void jw_flags(t_jwind* x, t_object*, long ac, t_atom* av)
{
    for (long i = 0; i < ac && av && atom_gettype(av + i) == A_SYM; ++i)
        push_word(x, atom_getsym(av + i));
}

void jw_title(t_jwind* x, t_object*, long, t_atom*) { push_word(x, S("title")); }
void jw_notitle(t_jwind* x, t_object*, long, t_atom*) { push_word(x, S("notitle")); }
void jw_menu(t_jwind* x, t_object*, long, t_atom*) { push_word(x, S("menu")); }
void jw_nomenu(t_jwind* x, t_object*, long, t_atom*) { push_word(x, S("nomenu")); }

void jw_zoom(t_jwind* x, t_object*, long ac, t_atom* av)
{
    bool on = ac > 0 && av && atom_getfloat(av) != 0.;
    push_word(x, S(on ? "maximize" : "restore"));
}

// Takes left, top, right, bottom and keeps x, y, width, height: 100 100 500 400 is kept as 100 100
// 400 300. There is one pending rectangle, so a later size or windowrect replaces an earlier one,
// and kind tells jw_exec which attribute to set. Any argument count but four leaves the pending
// one as it was.
void pending_rect(t_jwind* x, long ac, t_atom* av, char kind)
{
    if (ac != 4 || !av)
        return;
    x->pendingrect[0] = av[0];
    x->pendingrect[1] = av[1];
    atom_setlong(x->pendingrect + 2, (t_atom_long)(atom_getfloat(av + 2) - atom_getfloat(av)));
    atom_setlong(x->pendingrect + 3, (t_atom_long)(atom_getfloat(av + 3) - atom_getfloat(av + 1)));
    x->pendingrectkind = kind;
}

void jw_size(t_jwind* x, t_object*, long ac, t_atom* av) { pending_rect(x, ac, av, 1); }
void jw_windowrect(t_jwind* x, t_object*, long ac, t_atom* av) { pending_rect(x, ac, av, 2); }

// Fills minimum width and height, then maximum width and height. The minimums are settled first
// because each maximum is raised to at least its minimum: 200 100 150 gives 200, 100, 200, 32768.
void limits_of(long ac, t_atom* av, int limits[4])
{
    auto value = [&](long i, t_atom_long missing) {
        return i < ac && av ? atom_getlong(av + i) : missing;
    };
    limits[0] = (int)juce::jlimit<t_atom_long>(50, 32768, value(0, 50));
    limits[1] = (int)juce::jlimit<t_atom_long>(50, 32768, value(1, 50));
    limits[2] = (int)std::max<t_atom_long>(limits[0], std::min<t_atom_long>(32768, value(2, 32768)));
    limits[3] = (int)std::max<t_atom_long>(limits[1], std::min<t_atom_long>(32768, value(3, 32768)));
}

void jw_constrain(t_jwind* x, t_object*, long ac, t_atom* av)
{
    int l[4];
    limits_of(ac, av, l);
    // All zeros mean that no content limits are set, which makes jwind_savewindow write constrain
    // instead of constraincontent.
    for (auto& c : x->constraint)
        c = 0;
    if (x->window)
        x->window->constrainer().setSizeLimits(l[0], l[1], l[2], l[3]);
}

void jw_constraincontent(t_jwind* x, t_object*, long ac, t_atom* av)
{
    int l[4];
    limits_of(ac, av, l);
    // Kept without the frame, and even when there is no window. limits_of gives at least 50, so
    // these never look like the all-zero state.
    for (int i = 0; i < 4; ++i)
        x->constraint[i] = l[i];
    if (!x->window)
        return;
    // The limits set here count the frame too: with 4 at the left and 4 at the right, a minimum
    // width of 200 becomes 208.
    auto f = kivtk::frameOf(x->window->getPeer());
    int w = f.getLeft() + f.getRight(), h = f.getTop() + f.getBottom();
    x->window->constrainer().setSizeLimits(l[0] + w, l[1] + h, l[2] + w, l[3] + h);
}

void set_switch(t_jwind* x, const char* attr, long v) { object_attr_setlong(x, S(attr), v); }

// Symbols can be compared by address because gensym gives one symbol per name. A word that matches
// nothing is ignored.
void apply_word(t_jwind* x, t_symbol* w)
{
    struct Word {
        const char* word;
        const char* attr;
        long value;
    };
    static const Word words[] = {
        {"nofloat", "floating", 0}, {"float", "floating", 1},  {"notitle", "hastitlebar", 0},
        {"title", "hastitlebar", 1}, {"nozoom", "haszoom", 0}, {"zoom", "haszoom", 1},
        {"noclose", "hasclose", 0}, {"close", "hasclose", 1},  {"nominimize", "hasminimize", 0},
        {"minimize", "hasminimize", 1}, {"nohud", "ishud", 0}, {"hud", "ishud", 1},
        {"nomenu", "hasmenu", 0},   {"menu", "hasmenu", 1},
    };
    if (w == S("nogrow") || w == S("grow")) {
        long v = w == S("grow") ? 1 : 0;
        set_switch(x, "hasgrow", v);
        set_switch(x, "hashorizscroll", v);
        set_switch(x, "hasvertscroll", v);
        return;
    }
    // No attribute stands behind these two, so without a window the word has no effect.
    if (w == S("maximize") || w == S("restore")) {
        if (x->window)
            x->window->setMaximised(w == S("maximize"));
        return;
    }
    for (const auto& entry : words)
        if (w == S(entry.word)) {
            set_switch(x, entry.attr, entry.value);
            return;
        }
}

void jw_exec(t_jwind* x, t_object*, long, t_atom*)
{
    // The rectangle goes to the owner object, not to the window. Without an owner it is dropped,
    // as the kind is cleared either way.
    if (x->pendingrectkind && x->assoc)
        object_attr_setvalueof(x->assoc, S(x->pendingrectkind == 2 ? "windowrect" : "rect"), 4,
                               x->pendingrect);
    x->pendingrectkind = 0;
    // A switch set below can call for a rebuild of the native window. While this is true the
    // request is only noted, so several words cost one rebuild.
    if (x->window)
        x->window->recreatePostponed = true;
    for (long i = 0; i < x->wordcount; ++i)
        apply_word(x, x->words[i]);
    if (x->window) {
        // Must be cleared before the call below, or the rebuild would be postponed again.
        x->window->recreatePostponed = false;
        if (x->window->recreateRequested) {
            x->window->recreateRequested = false;
            x->window->recreateDesktopWindow();
        }
    }
    x->wordcount = 0;
}

// The slot holds the address of the cell that holds the outlet while a
// thispatcher forwards a message.
void* reply_outlet()
{
    auto* cell = (void**)S("g_thispatcher_out")->thing;
    return cell ? *cell : nullptr;
}

// The list has room for what and four values, so callers must keep ac at 4 or less.
void reply(t_symbol* what, long ac, t_atom* av)
{
    if (void* out = reply_outlet()) {
        t_atom list[5];
        atom_setsym(list, what);
        for (long i = 0; i < ac && i < 4; ++i)
            list[i + 1] = av[i];
        outlet_anything(out, S("window"), (short)(ac + 1), list);
    }
}

// Left, top, right, bottom of an owner rectangle; false when it cannot be read.
bool rect_atoms(t_object* o, t_symbol* attr, t_atom out[4])
{
    t_rect r{0., 0., 0., 0.};
    if (o && object_attr_get_rect(o, attr, &r) != 0)
        return false;
    atom_setlong(out, (t_atom_long)r.x);
    atom_setlong(out + 1, (t_atom_long)r.y);
    // The edge is summed before the fraction is cut: x 10.5 and width 20.5 give left 10 and right
    // 31.
    atom_setlong(out + 2, (t_atom_long)(r.x + r.width));
    atom_setlong(out + 3, (t_atom_long)(r.y + r.height));
    return true;
}

// Reads the style bits of the window itself, where jwind_savewindow reads the attributes. Bits
// 0x90 answer flags grow close nozoom nofloat nominimize. Sent directly, since reply carries at
// most four values after the first word.
void jw_getflags(t_jwind* x, t_object*, long, t_atom*)
{
    if (!reply_outlet() || !x->window)
        return;
    int f = x->window->getDesktopWindowStyleFlags();
    t_atom a[6];
    atom_setsym(a, S("flags"));
    atom_setsym(a + 1, S(f & 0x10 ? "grow" : "nogrow"));
    atom_setsym(a + 2, S(f & 0x80 ? "close" : "noclose"));
    atom_setsym(a + 3, S(f & 0x40 ? "zoom" : "nozoom"));
    atom_setsym(a + 4, S(f & kivwindow_floating ? "float" : "nofloat"));
    atom_setsym(a + 5, S(f & 0x20 ? "minimize" : "nominimize"));
    outlet_anything(reply_outlet(), S("window"), 6, a);
}

void jw_gettitle(t_jwind* x, t_object*, long, t_atom*)
{
    if (!reply_outlet() || !x->window)
        return;
    t_atom a;
    atom_setsym(&a, S(x->window->getDesktopWindowStyleFlags() & kivwindow_notitlebar ? "notitle"
                                                                                     : "title"));
    outlet_anything(reply_outlet(), S("window"), 1, &a);
}

// Answers with edges, the form the size command takes. It needs no window: without an owner object
// the patcher's defrect is used.
void jw_getsize(t_jwind* x, t_object* patcher, long, t_atom*)
{
    if (!reply_outlet())
        return;
    t_atom a[4];
    bool ok = x->assoc ? rect_atoms(x->assoc, S("rect"), a) : rect_atoms(patcher, S("defrect"), a);
    if (ok)
        reply(S("size"), 4, a);
}

void jw_getwindowrect(t_jwind* x, t_object*, long, t_atom*)
{
    t_atom a[4];
    if (reply_outlet() && rect_atoms(x->assoc, S("windowrect"), a))
        reply(S("windowrect"), 4, a);
}

void jw_getvisiblecanvasrect(t_jwind* x, t_object*, long, t_atom*)
{
    t_atom a[4];
    if (reply_outlet() && rect_atoms(x->assoc, S("visiblecanvasrect"), a))
        reply(S("visiblecanvasrect"), 4, a);
}

}  // namespace

// `window size 0 0 400 300` finds jw_size and hands it the four numbers. A sub-command with no
// method is ignored silently; only a missing or non-symbol first word is reported. The cast fixes
// the signature every handler must have.
extern "C" void jwind_window(t_jwind* x, t_object* patcher, long ac, t_atom* av)
{
    if (ac < 1 || !av || atom_gettype(av) != A_SYM) {
        error("patcher: window: bad arguments");
        return;
    }
    char name[256];
    snprintf(name, sizeof name, "jw_%s", atom_getsym(av)->name);
    if (method m = zgetfn((t_object*)x, S(name)))
        ((void (*)(t_jwind*, t_object*, long, t_atom*))m)(x, patcher, ac - 1, av + 1);
}

extern "C" void jwind_savewindow(t_jwind* x, t_object* b, t_symbol* lead)
{
    if (!x->window || !b)
        return;
    auto flag = [x](const char* attr) { return object_attr_getlong(x, S(attr)) != 0; };
    binbuf_vinsert(b, "sssssssss", lead, S("window"), S("flags"),
                   S(flag("hasgrow") ? "grow" : "nogrow"), S(flag("hasclose") ? "close" : "noclose"),
                   S(flag("haszoom") ? "zoom" : "nozoom"), S(flag("floating") ? "float" : "nofloat"),
                   S(flag("hasmenu") ? "menu" : "nomenu"),
                   S(flag("hasminimize") ? "minimize" : "nominimize"));
    // One of the two forms is written, not both. Content limits come first because they were
    // stored without the frame, while the constrainer's numbers include it.
    if (x->constraint[0] || x->constraint[1] || x->constraint[2] || x->constraint[3]) {
        binbuf_vinsert(b, "sssllll", lead, S("window"), S("constraincontent"),
                       (long)x->constraint[0], (long)x->constraint[1], (long)x->constraint[2],
                       (long)x->constraint[3]);
    } else if (auto* c = x->window->getConstrainer()) {
        binbuf_vinsert(b, "sssllll", lead, S("window"), S("constrain"), (long)c->getMinimumWidth(),
                       (long)c->getMinimumHeight(), (long)c->getMaximumWidth(),
                       (long)c->getMaximumHeight());
    }
    t_rect r{0., 0., 0., 0.};
    if (x->assoc) {
        object_attr_get_rect(x->assoc, S("rect"), &r);
    } else {
        auto bounds = x->window->getOwnerArea();
        r = t_rect{(double)bounds.getX(), (double)bounds.getY(), (double)bounds.getWidth(),
                   (double)bounds.getHeight()};
    }
    // The size command expects edges, so width and height are added back. The casts matter: these
    // are variable arguments, and each must be a long to match its l.
    binbuf_vinsert(b, "sssllll", lead, S("window"), S("size"), (long)r.x, (long)r.y,
                   (long)(r.x + r.width), (long)(r.y + r.height));
    binbuf_vinsert(b, "sss", lead, S("window"), S(flag("hastitlebar") ? "title" : "notitle"));
    // Must come last: on replay the size and style words above only wait until exec applies them.
    binbuf_vinsert(b, "sss", lead, S("window"), S("exec"));
}

extern "C" void jwind_addcommands(t_class* c)
{
    const struct {
        method fn;
        const char* name;
    } commands[] = {
        {(method)jw_flags, "jw_flags"},
        {(method)jw_title, "jw_title"},
        {(method)jw_notitle, "jw_notitle"},
        {(method)jw_menu, "jw_menu"},
        {(method)jw_nomenu, "jw_nomenu"},
        {(method)jw_zoom, "jw_zoom"},
        {(method)jw_size, "jw_size"},
        {(method)jw_windowrect, "jw_windowrect"},
        {(method)jw_constrain, "jw_constrain"},
        {(method)jw_constraincontent, "jw_constraincontent"},
        {(method)jw_exec, "jw_exec"},
        {(method)jw_getflags, "jw_getflags"},
        {(method)jw_gettitle, "jw_gettitle"},
        {(method)jw_getsize, "jw_getsize"},
        {(method)jw_getwindowrect, "jw_getwindowrect"},
        {(method)jw_getvisiblecanvasrect, "jw_getvisiblecanvasrect"},
    };
    // A_CANT leaves arguments unchecked, so a new handler must have the signature jwind_window
    // casts to and a name starting with jw_.
    for (const auto& m : commands)
        class_addmethod(c, m.fn, m.name, A_CANT, 0);
}
