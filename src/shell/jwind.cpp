// jwind.cpp: the window object of every top-level document window. It owns
// the toolkit window, passes most document attributes through to its owner
// (normally a patcher view), closes with the save-changes question, and
// enumerates the windows in the platform's order.

#include "shell/jwind.h"

#include <cstring>
#include <vector>

#include "app/prefs_internal.h"
#include "kiv/attr_access.h"
#include "kiv/attributes.h"
#include "kiv/fileformats.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/memory.h"
#include "kiv/message_text.h"
#include "kiv/object_attributes.h"
#include "kiv/paths.h"
#include "kiv/qelem.h"
#include "kiv/recent.h"
#include "kiv/registry.h"
#include "kiv/strings.h"
#include "kiv/translation.h"
#include "object/attr_give.h"
#include "shell/alerts.h"
#include "shell/menus_internal.h"
#include "shell/native_menus.h"
#include "shell/native_windows.h"
#include "shell/toolkit_events.h"
#include "shell/toplevel_window.h"
#include "shell/window_order.h"
#include "shell/windows_quit.h"

namespace {

// Implements the "jwind" class, which stands between a document's owner object and its toolkit
// window. jwind_new ties the object to its owner and creates a KivTopLevelWindow; attributes then
// act on that window or are passed to the owner by owner_get and owner_set. A close request runs
// through jwind_close to jwind_doclose, which asks about unsaved changes, may call jwind_save, and
// ends by telling the owner to close. Window lists are read afresh from JUCE, so no list has to be
// kept in step, while steps through the front-to-back order ask the platform.
t_class* s_jwind_class = nullptr;
long s_untitled = 0;

t_symbol* S(const char* name) { return gensym(name); }

// A null object has no methods, so callers may pass an owner they have not tested.
bool has_method(t_object* o, const char* name) { return o && zgetfn(o, S(name)); }

// Sends a message the object need not understand. Null comes back both when the method is missing
// and when it returned null, so this suits callers that do not have to tell the two apart.
// Arguments travel as pointers.
void* call_if(t_object* o, const char* name, void* a = nullptr, void* b = nullptr,
              void* c = nullptr)
{
    if (!has_method(o, name))
        return nullptr;
    return object_method(o, S(name), a, b, c);
}

// Owners differ in the attributes they have, so the attribute is looked up before it is read. A
// null owner or a missing attribute reads as false.
bool owner_flag(t_object* owner, const char* name)
{
    return owner && object_attr_get(owner, S(name)) && object_attr_getchar(owner, S(name)) != 0;
}

// JUCE's list can hold top-level windows of other classes, for which the cast gives null. An index
// past the end gives null as well, so loops must test the result but need not fear a list that has
// shrunk.
KivTopLevelWindow* window_at(int i)
{
    return dynamic_cast<KivTopLevelWindow*>(juce::TopLevelWindow::getTopLevelWindow(i));
}

// Every window object, from the first top-level window to the last.
std::vector<t_jwind*> all_winds()
{
    // This is a snapshot. Closing a window does not take it out of the vector, so a loop that
    // closes windows has to ask still_open before it uses a later entry.
    std::vector<t_jwind*> r;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* w = window_at(i))
            if (w->wind())
                r.push_back(w->wind());
    return r;
}

// Compares addresses and does not read x, so it can be asked about an object that may already be
// freed.
bool still_open(t_jwind* x)
{
    for (auto* w : all_winds())
        if (w == x)
            return true;
    return false;
}

// ---- attributes ----

t_kiv_err owner_get(t_jwind* x, t_attr* attr, long* ac, t_atom** av)
{
    if (!x->assoc)
        return -1;
    long n = 0;
    t_atom* values = nullptr;
    if (t_kiv_err err = object_attr_getvalueof(x->assoc, attr->name, &n, &values))
        return err;
    // The atoms are handed on to the caller's ac and av first; the array that came from the owner
    // is then freed here whether or not that worked.
    t_kiv_err err = attr_give_atoms(ac, av, n, values);
    if (values)
        sysmem_freeptr(values);
    return err;
}

t_kiv_err owner_set(t_jwind* x, t_attr* attr, long ac, t_atom* av)
{
    if (!x->assoc)
        return -1;
    return object_attr_setvalueof(x->assoc, attr->name, ac, av);
}

// The setter for attributes that can only be read; it answers a write with an error.
t_kiv_err readonly_set(t_jwind*, t_attr*, long, t_atom*) { return -1; }

// Declares w in the calling function and makes that function return -1 when there is no toolkit
// window. Functions that need only the test mark w as unused.
#define WINDOW_OR_FAIL(x)          \
    KivTopLevelWindow* w = (x)->window; \
    if (!w)                        \
        return -1;

t_kiv_err refcount_get(t_jwind* x, t_attr*, long* ac, t_atom** av)
{
    return attr_give_long(ac, av, x->refcount);
}
t_kiv_err refcount_set(t_jwind* x, t_attr*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    // Only the number is stored. It takes effect at the next close request, when jwind_doclose
    // reads it.
    x->refcount = atom_getlong(av);
    return 0;
}
t_kiv_err active_get(t_jwind* x, t_attr*, long* ac, t_atom** av)
{
    return attr_give_long(ac, av, x->active);
}
t_kiv_err active_set(t_jwind* x, t_attr*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    // Sets the object's own flag; the toolkit window is not activated by it.
    x->active = (char)atom_getlong(av);
    return 0;
}

t_kiv_err hasgrow_get(t_jwind* x, t_attr*, long* ac, t_atom** av)
{
    WINDOW_OR_FAIL(x);
    return attr_give_long(ac, av, (w->getDesktopWindowStyleFlags() & 0x10) ? 1 : 0);
}
t_kiv_err hasgrow_set(t_jwind* x, t_attr*, long ac, t_atom* av)
{
    WINDOW_OR_FAIL(x);
    if (ac < 1 || !av)
        return -1;
    w->setResizable(atom_getlong(av) != 0, false);
    // JUCE puts the window on the desktop again for the new style.
    w->peerRecreated();
    return 0;
}

t_kiv_err hastitlebar_get(t_jwind* x, t_attr*, long* ac, t_atom** av)
{
    WINDOW_OR_FAIL(x);
    return attr_give_long(ac, av, (w->getDesktopWindowStyleFlags() & kivwindow_notitlebar) ? 0 : 1);
}
t_kiv_err hastitlebar_set(t_jwind* x, t_attr*, long ac, t_atom* av)
{
    WINDOW_OR_FAIL(x);
    if (ac < 1 || !av)
        return -1;
    // The attribute says "has a title bar" while the window stores the opposite, so writing 1
    // gives notitle false. The native window is rebuilt only when the stored value changes.
    bool notitle = atom_getlong(av) == 0;
    if (notitle != w->notitle) {
        w->notitle = notitle;
        w->recreateDesktopWindow();
    }
    // The active window stays in front of the rebuilt one.
    t_object* kiv = S("kiv")->thing;
    if (kiv && object_attr_get(kiv, S("activewindow"))) {
        t_object* active = object_attr_getobj(kiv, S("activewindow"));
        if (active && active != (t_object*)x)
            call_if(active, "bringtofront");
    }
    return 0;
}

// The switches stored in the toolkit window that rebuild its native window.
enum Switch { zoom_switch, minimise_switch, close_switch, floating_switch, hud_switch };

// Returns a reference, so the getter and setter templates share one mapping from switch to field.
// The default case stands for hud_switch: a new enumerator needs a case of its own or it would act
// on hud.
bool& switch_of(KivTopLevelWindow* w, Switch s)
{
    switch (s) {
    case zoom_switch: return w->zoomButton;
    case minimise_switch: return w->minimiseButton;
    case close_switch: return w->closeButton;
    case floating_switch: return w->floating;
    default: return w->hud;
    }
}

template <Switch s>
t_kiv_err switch_get(t_jwind* x, t_attr*, long* ac, t_atom** av)
{
    WINDOW_OR_FAIL(x);
    // Floating and hud are read from the style flags the window reports, and the three buttons
    // from the stored fields.
    if (s == floating_switch)
        return attr_give_long(ac, av, (w->getDesktopWindowStyleFlags() & kivwindow_floating) ? 1 : 0);
    if (s == hud_switch)
        return attr_give_long(ac, av, (w->getDesktopWindowStyleFlags() & kivwindow_hud) ? 1 : 0);
    return attr_give_long(ac, av, switch_of(w, s) ? 1 : 0);
}

template <Switch s>
t_kiv_err switch_set(t_jwind* x, t_attr*, long ac, t_atom* av)
{
    WINDOW_OR_FAIL(x);
    if (ac < 1 || !av)
        return -1;
    bool on = atom_getlong(av) != 0;
    // Floating rebuilds only when it changes; the others each time.
    if (s == floating_switch && on == w->floating)
        return 0;
    switch_of(w, s) = on;
    w->recreateDesktopWindow();
    return 0;
}

t_kiv_err fullscreen_get(t_jwind* x, t_attr*, long* ac, t_atom** av)
{
    WINDOW_OR_FAIL(x);
    return attr_give_long(ac, av, w->isFullScreen() ? 1 : 0);
}
t_kiv_err fullscreen_set(t_jwind* x, t_attr*, long ac, t_atom* av)
{
    WINDOW_OR_FAIL(x);
    if (ac < 1 || !av)
        return -1;
    w->setReallyFullScreen(atom_getlong(av) != 0);
    return 0;
}
t_kiv_err zoomed_get(t_jwind* x, t_attr*, long* ac, t_atom** av)
{
    WINDOW_OR_FAIL(x);
    return attr_give_long(ac, av, w->isMaximised() ? 1 : 0);
}
t_kiv_err zoomed_set(t_jwind* x, t_attr*, long ac, t_atom* av)
{
    WINDOW_OR_FAIL(x);
    if (ac < 1 || !av)
        return -1;
    w->setMaximised(atom_getlong(av) != 0);
    return 0;
}
t_kiv_err minimized_get(t_jwind* x, t_attr*, long* ac, t_atom** av)
{
    WINDOW_OR_FAIL(x);
    return attr_give_long(ac, av, w->isMinimised() ? 1 : 0);
}
t_kiv_err minimized_set(t_jwind* x, t_attr*, long ac, t_atom* av)
{
    WINDOW_OR_FAIL(x);
    if (ac < 1 || !av)
        return -1;
    w->setMinimised(atom_getlong(av) != 0);
    return 0;
}

// With no window, size and rect read as zeros and not as an error, unlike the getters that use
// WINDOW_OR_FAIL.
t_kiv_err size_get(t_jwind* x, t_attr*, long* ac, t_atom** av)
{
    auto b = x->window ? x->window->getOwnerArea() : juce::Rectangle<int>();
    t_atom a[2];
    atom_setfloat(a, b.getWidth());
    atom_setfloat(a + 1, b.getHeight());
    return attr_give_atoms(ac, av, 2, a);
}
t_kiv_err size_set(t_jwind* x, t_attr*, long ac, t_atom* av)
{
    // Two numbers are needed, and they are rounded to whole pixels: 640.6 and 480.2 give 641 by
    // 480. With no window the call still returns 0 and changes nothing.
    if (ac < 2 || !av)
        return -1;
    if (x->window)
        x->window->setOwnerSize(juce::roundToInt(atom_getfloat(av)),
                                juce::roundToInt(atom_getfloat(av + 1)));
    return 0;
}
t_kiv_err rect_get(t_jwind* x, t_attr*, long* ac, t_atom** av)
{
    t_atom a[4];
    auto b = x->window ? x->window->getOwnerArea() : juce::Rectangle<int>();
    atom_setfloat(a, b.getX());
    atom_setfloat(a + 1, b.getY());
    atom_setfloat(a + 2, b.getWidth());
    atom_setfloat(a + 3, b.getHeight());
    return attr_give_atoms(ac, av, 4, a);
}
t_kiv_err rect_set(t_jwind* x, t_attr*, long ac, t_atom* av)
{
    if (ac < 4 || !av)
        return -1;
    t_rect r{atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
             atom_getfloat(av + 3)};
    jwind_setrect(x, &r);
    return 0;
}
t_kiv_err assoc_get(t_jwind* x, t_attr*, long* ac, t_atom** av) { return attr_give_obj(ac, av, x->assoc); }
// The command target starts out as the owner and can be pointed elsewhere without touching assoc,
// so code must not take the two for the same object.
t_kiv_err commandtarget_get(t_jwind* x, t_attr*, long* ac, t_atom** av)
{
    return attr_give_obj(ac, av, x->commandtarget);
}
t_kiv_err commandtarget_set(t_jwind* x, t_attr*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    x->commandtarget = (t_object*)atom_getobj(av);
    return 0;
}
t_kiv_err next_get(t_jwind* x, t_attr*, long* ac, t_atom** av)
{
    t_jwind* n = jwind_getnext(x);
    // At the end of the window order the read fails with -1, so a caller gets an error and not a
    // null object.
    return n ? attr_give_obj(ac, av, (t_object*)n) : -1;
}
t_kiv_err prev_get(t_jwind* x, t_attr*, long* ac, t_atom** av)
{
    t_jwind* p = jwind_getprev(x);
    return p ? attr_give_obj(ac, av, (t_object*)p) : -1;
}
t_kiv_err hasmenu_get(t_jwind* x, t_attr*, long* ac, t_atom** av)
{
    WINDOW_OR_FAIL(x);
    (void)w;
    return attr_give_long(ac, av, x->hasmenu);
}
t_kiv_err hasmenu_set(t_jwind* x, t_attr*, long ac, t_atom* av)
{
    WINDOW_OR_FAIL(x);
    (void)w;
    if (ac < 1 || !av)
        return -1;
    x->hasmenu = atom_getlong(av) ? 1 : 0;
    // The flag is stored first, so the menu code can read the new value when it is given the
    // window.
    jm_attachwindow(x->window);
    return 0;
}
t_kiv_err reallyhasmenu_get(t_jwind* x, t_attr*, long* ac, t_atom** av)
{
    WINDOW_OR_FAIL(x);
    (void)w;
    return attr_give_long(ac, av, 1);
}

// An attribute that cannot be created is left out, and the rest of the class is still set up.
void add_attr(t_class* c, const char* name, const char* type, method get, method set)
{
    if (t_object* a = attribute_new(name, S(type), 0, get, set))
        class_addattr(c, a);
}

void add_attributes(t_class* c)
{
    // Attributes added through this helper are looked up on the owner under the same name, so the
    // owner has to use these names. With readonly, as for filepath, reads still go to the owner
    // but writes are refused here.
    auto owner = [c](const char* name, const char* type, bool readonly = false) {
        add_attr(c, name, type, (method)owner_get, readonly ? (method)readonly_set : (method)owner_set);
    };
    add_attr(c, "refcount", "long", (method)refcount_get, (method)refcount_set);
    add_attr(c, "active", "char", (method)active_get, (method)active_set);
    owner("hashorizscroll", "char");
    owner("hasvertscroll", "char");
    add_attr(c, "hasgrow", "char", (method)hasgrow_get, (method)hasgrow_set);
    add_attr(c, "hastitlebar", "char", (method)hastitlebar_get, (method)hastitlebar_set);
    add_attr(c, "haszoom", "char", (method)switch_get<zoom_switch>, (method)switch_set<zoom_switch>);
    add_attr(c, "hasminimize", "char", (method)switch_get<minimise_switch>,
             (method)switch_set<minimise_switch>);
    add_attr(c, "hasclose", "char", (method)switch_get<close_switch>, (method)switch_set<close_switch>);
    add_attr(c, "floating", "char", (method)switch_get<floating_switch>,
             (method)switch_set<floating_switch>);
    add_attr(c, "fullscreen", "char", (method)fullscreen_get, (method)fullscreen_set);
    add_attr(c, "zoomed", "char", (method)zoomed_get, (method)zoomed_set);
    add_attr(c, "minimized", "char", (method)minimized_get, (method)minimized_set);
    add_attr(c, "size", "float64", (method)size_get, (method)size_set);
    add_attr(c, "rect", "float64", (method)rect_get, (method)rect_set);
    owner("visible", "char");
    owner("title", "symbol");
    add_attr(c, "assoc", "object", (method)assoc_get, (method)readonly_set);
    add_attr(c, "commandtarget", "object", (method)commandtarget_get, (method)commandtarget_set);
    owner("dirty", "char");
    add_attr(c, "next", "object", (method)next_get, (method)readonly_set);
    add_attr(c, "prev", "object", (method)prev_get, (method)readonly_set);
    owner("listwindow", "char");
    owner("filepath", "symbol", true);
    add_attr(c, "hasmenu", "char", (method)hasmenu_get, (method)hasmenu_set);
    add_attr(c, "reallyhasmenu", "char", (method)reallyhasmenu_get, (method)readonly_set);
    add_attr(c, "ishud", "char", (method)switch_get<hud_switch>, (method)switch_set<hud_switch>);
}

// ---- creation and free ----

void jwind_makewind(t_jwind* x)
{
    t_rect r{0., 0., 0., 0.};
    object_attr_get_rect(x->assoc, S("windowrect"), &r);
    // x->window is set only after the constructor returns. Whatever calls back into x during
    // construction still finds null there.
    x->window = new KivTopLevelWindow(x, x->assoc);
    // A position of exactly 0, 0 counts as no position. {100, 0, 600, 400} sets the whole area,
    // {0, 0, 600, 400} only the size, and four zeros leave the window as its constructor made it.
    if (r.x != 0. || r.y != 0.)
        x->window->setOwnerArea({juce::roundToInt(r.x), juce::roundToInt(r.y),
                                 juce::roundToInt(r.width), juce::roundToInt(r.height)});
    else if (r.width > 0. && r.height > 0.)
        // Only the size: the window keeps its cascade position.
        x->window->setOwnerSize(juce::roundToInt(r.width), juce::roundToInt(r.height));
}

void jwind_repaint_task(t_jwind* x)
{
    if (x->window)
        x->window->repaint();
}

t_jwind* jwind_new(t_symbol*, long ac, t_atom* av)
{
    // The first argument must be an object, which becomes the owner; without it no window object
    // is made.
    if (ac < 1 || !av || atom_gettype(av) != A_OBJ || !atom_getobj(av))
        return nullptr;
    t_object* owner = (t_object*)atom_getobj(av);
    auto* x = (t_jwind*)object_alloc(s_jwind_class);
    if (!x)
        return nullptr;
    object_register(S("nobox"), symbol_unique(), x);
    x->window = nullptr;
    x->assoc = owner;
    x->commandtarget = owner;
    x->refcount = 0;
    for (auto& w : x->words)
        w = nullptr;
    for (auto& a : x->pendingrect)
        atom_setlong(&a, 0);
    x->wordcount = 0;
    x->pendingrectkind = 0;
    x->hasmenu = 1;
    x->active = 0;
    for (auto& c : x->constraint)
        c = 0;
    x->repaintq = qelem_new(x, (t_qelemfn)jwind_repaint_task);
    // Listening to the owner is what brings its attribute changes to jwind_notify, which keeps the
    // title and the dirty mark current. It starts before the window is made, one reason why
    // jwind_notify tests x->window.
    object_attach_byptr_register(x, owner, S("nobox"));
    jwind_makewind(x);
    return x;
}

void jwind_free(t_jwind* x)
{
    // The queue element goes first, so that no waiting repaint can run on an object that is being
    // taken apart. The menu target and the link to the owner are dropped next, before the window
    // is deleted.
    if (x->repaintq)
        qelem_free(x->repaintq);
    jmenu_cleartargetwind((t_object*)x);
    if (x->assoc)
        object_detach_byptr(x, x->assoc);
    delete x->window;
    x->window = nullptr;
}

// ---- messages ----

void menu_report(long ac, t_atom* av)
{
    // The window commands share this last step: an argument, when there is one, is passed to
    // interface_menubar_process. Direct calls such as jwind_sendtoback give no arguments and skip
    // it.
    if (ac > 0 && av)
        interface_menubar_process(atom_getlong(av));
}

// The Close command reaches the window as the menu's target; a patcher's
// "wclose" and the like are no user's close.
long jwind_close_message(t_jwind* x, t_symbol*, long, t_atom*)
{
    // A non-zero answer from wind_userclose means the close has been dealt with there. In the
    // other cases the ordinary jwind_close below does the work and its result is returned.
    if (x && x->window && jmenu_gettargetwind() == (t_object*)x && wind_userclose(x->window))
        return 0;
    return jwind_close(x);
}

void jwind_minimize(t_jwind* x, t_symbol*, long ac, t_atom* av)
{
    // Hidden and floating windows are left alone, but the menu argument below is still passed on.
    if (x->window && x->window->isVisible() && !x->window->floating)
        x->window->setMinimised(true);
    menu_report(ac, av);
}

void jwind_restore(t_jwind* x, t_symbol*, long ac, t_atom* av)
{
    if (x->window)
        x->window->setMinimised(false);
    menu_report(ac, av);
}

void jwind_zoomwindow(t_jwind* x, t_symbol*, long ac, t_atom* av)
{
    if (void* view = jwind_getsyswind(x))
        cocoa_utils_zoom(view);
    menu_report(ac, av);
}

long jwind_refresh(t_jwind* x, t_symbol*, long, t_atom*)
{
    if (x->window)
        x->window->sendLookAndFeelChange();
    return 0;
}

void jwind_bringtofront(t_jwind* x)
{
    // The true asks JUCE to give the window the keyboard focus as well.
    if (x->window)
        x->window->toFront(true);
}

long jwind_selectwindow(t_jwind* x, t_symbol*, long, t_atom*)
{
    jwind_bringtofront(x);
    return 0;
}

void jwind_sendbehind(t_jwind* x, t_jwind* other)
{
    if (!other || other == x || !x->window || !other->window)
        return;
    x->window->toBehind(other->window);
}

void jwind_sendwindowtoback(t_jwind* x, t_symbol*, long ac, t_atom* av)
{
    // x is first put behind the lowest window, if that one is ours, and then its native window is
    // sent to the back. When x is the lowest itself, jwind_sendbehind does nothing and only the
    // second step acts.
    if (t_jwind* bottom = jwind_fromsyswind(cocoa_utils_bottomwindow()))
        jwind_sendbehind(x, bottom);
    if (x->window)
        kivtk::toBack(x->window->getPeer());
    menu_report(ac, av);
}

void jwind_sendtoback(t_jwind* x) { jwind_sendwindowtoback(x, nullptr, 0, nullptr); }

void jwind_previouswindow(t_jwind* x, t_symbol*, long, t_atom*)
{
    t_jwind* p = jwind_getprev(x);
    // Wraps round: the window before the first is the bottom one.
    if (!p)
        p = jwind_fromsyswind(cocoa_utils_bottomwindow());
    if (p)
        jwind_bringtofront(p);
}

void jwind_nextwindow(t_jwind* x, t_symbol*, long, t_atom*)
{
    t_jwind* n = jwind_getnext(x);
    // Wraps from the last window to the top one. Sending x to the back before raising n turns
    // repeated calls into a tour: with the order A, B, C, the first call from A gives B, C, A, and
    // the next call from B goes on to C.
    if (!n)
        n = jwind_gettopwindow();
    if (n) {
        jwind_sendtoback(x);
        jwind_bringtofront(n);
    }
}

void jwind_vis(t_jwind* x)
{
    if (x->window)
        x->window->makeVisible();
}

void jwind_invis(t_jwind* x, long flag)
{
    if (x->window)
        x->window->makeInvisible(flag);
}

void jwind_updatecomponent(t_jwind* x)
{
    if (x->window)
        x->window->updateComponent();
}

// Returns -1 when r has been filled and 0 when it has not, the reverse of the error codes used by
// the attribute getters. The "setrect" message answers in the same way.
long jwind_getrect(t_jwind* x, t_rect* r)
{
    if (!x->window || !r)
        return 0;
    auto b = x->window->getOwnerArea();
    *r = t_rect{(double)b.getX(), (double)b.getY(), (double)b.getWidth(), (double)b.getHeight()};
    return -1;
}

long jwind_setrect_message(t_jwind* x, t_rect* r)
{
    if (!x->window || !r)
        return 0;
    jwind_setrect(x, r);
    return -1;
}

// Retaining and releasing only count; reaching 0 closes nothing. While the count is not 0,
// jwind_doclose normally hides the window where it would otherwise close it.
void jwind_retain(t_jwind* x) { x->refcount++; }
void jwind_release(t_jwind* x) { x->refcount--; }

void jwind_fullscreen(t_jwind* x, void*, long flag)
{
    // This message only enters full screen and ignores a zero flag; writing 0 to the "fullscreen"
    // attribute is the way out.
    if (x->window && flag)
        x->window->setReallyFullScreen(true);
}

void jwind_topmost(t_jwind* x, void*, long flag)
{
    if (x->window)
        x->window->setTopmost(flag != 0);
}

// Despite the name this gives the command target, which can differ from assoc once the attribute
// has been set. jwind_getowner is the one that returns assoc.
t_object* jwind_getassoc(t_jwind* x) { return x ? x->commandtarget : nullptr; }
t_object* jwind_getowner(t_jwind* x) { return x->assoc; }
t_jwind* jwind_getwind(t_jwind* x) { return x; }

void jwind_getcomponentpeer(t_jwind* x, juce::ComponentPeer** out)
{
    if (out)
        *out = x->window ? x->window->getPeer() : nullptr;
}

void jwind_repaint(t_jwind* x)
{
    // The repaint is left to jwind_repaint_task through the queue element, so nothing is drawn
    // inside this call.
    if (x->repaintq)
        qelem_set(x->repaintq);
}

void jwind_screentocanvas(t_jwind* x, long sx, long sy, double* cx, double* cy)
{
    if (!x->window)
        return;
    // A null source component means the point is in screen coordinates. Either output pointer may
    // be null, and with no window both outputs stay as they were.
    auto p = x->window->getLocalPoint(nullptr, juce::Point<int>((int)sx, (int)sy));
    if (cx)
        *cx = p.x;
    if (cy)
        *cy = p.y;
}

void jwind_canvastoscreen(t_jwind* x, double cx, double cy, long* sx, long* sy)
{
    if (!x->window)
        return;
    auto p = x->window->localPointToGlobal(
        juce::Point<int>(juce::roundToInt(cx), juce::roundToInt(cy)));
    if (sx)
        *sx = p.x;
    if (sy)
        *sy = p.y;
}

void jwind_moveifoffdisplay(t_jwind* x)
{
    if (x->window)
        x->window->moveIfOffDisplay();
}

long jwind_returns_one(t_jwind*) { return 1; }

void jwind_scrollto(t_jwind* x, void* a, void* b) { call_if(x->assoc, "scrollto", a, b); }

void jwind_notify(t_jwind* x, t_symbol*, t_symbol* msg, void*, void* data)
{
    // data is taken for an attribute only with the "attr_modified" message, so the test on msg has
    // to come before the cast.
    if (msg != S("attr_modified") || !data || !x->window)
        return;
    t_symbol* name = ((t_attr*)data)->name;
    if (name == S("dirty"))
        x->window->updateDirty();
    else if (name == S("title"))
        x->window->updateTitle();
}

t_jwind* jwind_withnativehandle(t_jwind*, void* handle)
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i) {
        auto* w = window_at(i);
        if (!w || !w->wind())
            continue;
        void* native = nullptr;
        // An owner that can name its own native window is asked first; only an owner without that
        // method is matched by the handle of the JUCE peer.
        if (has_method(w->owner(), "getnativewind"))
            object_method(w->owner(), S("getnativewind"), &native);
        else if (auto* peer = w->getPeer())
            native = peer->getNativeHandle();
        if (native == handle)
            return w->wind();
    }
    return nullptr;
}

long jwind_closeall_message(t_jwind*) { return jwind_closeall(); }

long jwind_iterate_message(t_jwind* x, method fn, void* arg) { return jwind_iterate(x, fn, arg); }

void jwind_movetomainscreen(t_jwind* x)
{
    if (!x->window)
        return;
    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    if (displays.isEmpty())
        return;
    // The user area is measured on the first display in JUCE's list. If it starts at 0, 25, the
    // window's top left corner goes to 100, 125; the size is kept.
    auto area = displays.getReference(0).userArea;
    x->window->setTopLeftPosition(area.getX() + 100, area.getY() + 100);
}

long jwind_canclose(t_jwind* x)
{
    return x->window && (x->window->getDesktopWindowStyleFlags() & 0x80) ? 1 : 0;
}

long jwind_save_message(t_jwind* x) { return jwind_save(x); }
long jwind_saveas_message(t_jwind* x) { return jwind_saveas(x); }

void add_messages(t_class* c)
{
    class_addmethod(c, (method)jwind_close_message, "close", A_GIMME, 0);
    class_addmethod(c, (method)jwind_minimize, "minimize", A_GIMME, 0);
    class_addmethod(c, (method)jwind_restore, "restore", A_GIMME, 0);
    class_addmethod(c, (method)jwind_zoomwindow, "zoomwindow", A_GIMME, 0);
    class_addmethod(c, (method)jwind_refresh, "refresh", A_GIMME, 0);
    class_addmethod(c, (method)jwind_selectwindow, "selectwindow", A_GIMME, 0);
    class_addmethod(c, (method)jwind_sendwindowtoback, "sendwindowtoback", A_GIMME, 0);
    class_addmethod(c, (method)jwind_previouswindow, "previouswindow", A_GIMME, 0);
    class_addmethod(c, (method)jwind_nextwindow, "nextwindow", A_GIMME, 0);
    // A_CANT methods get no argument checking, so a caller must pass exactly what the C++
    // signature expects. "imbed" and "retain" share one function, and "focusonvis" and
    // "paintsbackground" simply answer 1.
    const struct {
        method fn;
        const char* name;
    } priv[] = {
        {(method)jwind_vis, "vis"},
        {(method)jwind_invis, "invis"},
        {(method)jwind_updatecomponent, "updatecomponent"},
        {(method)jwind_getrect, "getrect"},
        {(method)jwind_setrect_message, "setrect"},
        {(method)jwind_retain, "imbed"},
        {(method)jwind_retain, "retain"},
        {(method)jwind_release, "release"},
        {(method)jwind_save_message, "save"},
        {(method)jwind_saveas_message, "saveas"},
        {(method)jwind_savewindow, "savewindow"},
        {(method)jwind_window, "window"},
        {(method)jwind_fullscreen, "fullscreen"},
        {(method)jwind_topmost, "topmost"},
        {(method)jwind_getassoc, "getassoc"},
        {(method)jwind_getowner, "getowner"},
        {(method)jwind_getwind, "getwind"},
        {(method)jwind_getsyswind, "getsyswind"},
        {(method)jwind_getcomponentpeer, "getcomponentpeer"},
        {(method)jwind_repaint, "repaint"},
        {(method)jwind_screentocanvas, "screentocanvas"},
        {(method)jwind_moveifoffdisplay, "moveifoffdisplay"},
        {(method)jwind_returns_one, "focusonvis"},
        {(method)jwind_returns_one, "paintsbackground"},
        {(method)jwind_scrollto, "scrollto"},
        {(method)jwind_notify, "notify"},
        {(method)jwind_closeall_message, "closeall"},
        {(method)jwind_withnativehandle, "withnativehandle"},
        {(method)jwind_iterate_message, "iterate"},
        {(method)jwind_movetomainscreen, "movetomainscreen"},
        {(method)jwind_bringtofront, "bringtofront"},
        {(method)jwind_sendtoback, "sendtoback"},
        {(method)jwind_sendbehind, "sendbehind"},
        {(method)jwind_canclose, "canclose"},
    };
    for (const auto& m : priv)
        class_addmethod(c, m.fn, m.name, A_CANT, 0);
    // Floating-point arguments do not travel through the untyped senders:
    // callers reach this one directly (zgetfn).
    class_addmethod(c, (method)jwind_canvastoscreen, "canvastoscreen", A_CANT, 0);
    jwind_addcommands(c);
}

// The name the save-changes question gives a document.
const char* document_name(t_object* owner)
{
    // The first attribute that exists and is not empty wins, so a file name comes before a title.
    // With none of them the result is an empty string and not null, which jwind_saveas tests for.
    for (const char* attr : {"filename", "name", "title"}) {
        if (!object_attr_get(owner, S(attr)))
            continue;
        t_symbol* s = object_attr_getsym(owner, S(attr));
        if (s && *s->name)
            return s->name;
    }
    return "";
}

bool is_within(t_object* patcher, t_object* ancestor)
{
    // The walk starts at the patcher itself, so a second window on the same patcher counts as
    // within it.
    for (t_object* p = patcher; p; p = jpatcher_get_parentpatcher(p))
        if (p == ancestor)
            return true;
    return false;
}

// Returns 0 when the window was closed or hidden and -1 when something stopped it. It calls itself
// for inner windows and leaves wind_nocancel_clear to jwind_close, which therefore runs it once,
// after the whole chain of closes.
long jwind_doclose(t_jwind* x)
{
    KivTopLevelWindow* w = x->window;
    // A window behind a modal dialog cannot close. The dialog is told of the attempt so that it
    // can react, and the close is refused.
    if (w && w->isCurrentlyBlockedByAnotherModalComponent()) {
        if (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->inputAttemptWhenModal();
        return -1;
    }
    t_object* owner = x->assoc;
    // Something else still holds this window, so it is only hidden, yet the caller gets 0 as for a
    // real close. An owner whose "refcountoverride" answers non-zero is closed despite the count.
    if (x->refcount != 0 && !(has_method(owner, "refcountoverride") &&
                              object_method(owner, S("refcountoverride")))) {
        if (has_method(owner, "hidewindow"))
            object_method(owner, S("hidewindow"));
        else if (w)
            w->makeInvisible(0);
        return 0;
    }
    if (has_method(owner, "forbidclose") && object_method(owner, S("forbidclose")))
        return -1;
    if (owner_flag(owner, "dirty")) {
        if (w)
            w->toFront(true);
        char question[2048];
        snprintf_tr(question, sizeof question, "Save changes to %s before closing?",
                    document_name(owner));
        short answer = 0;
        // An owner may put the question itself. Answer 4 stops the close, 3 closes with the dirty
        // flag left set, and 2 clears the flag and closes. With another answer, such as the
        // initial 0, wind_advise asks instead.
        if (has_method(owner, "okclose")) {
            object_method(owner, S("okclose"), question, &answer);
            if (answer == 4)
                return -1;
            if (answer == 3 || answer == 2) {
                if (answer == 2)
                    object_attr_setchar(owner, S("dirty"), 0);
                object_method(owner, S("close"));
                return 0;
            }
        }
        // The text goes in as the argument of "%s" because a document name may contain a percent
        // sign, which would be read as a format.
        short r = wind_advise((t_object*)x, "%s", question);
        // 3 cancels, 2 drops the changes and 1 saves them. A save that fails or is cancelled also
        // stops the close, so the unsaved document stays open.
        if (r == 3)
            return -1;
        if (r == 2)
            object_attr_setchar(owner, S("dirty"), 0);
        else if (r == 1 && jwind_save(x) != 0)
            return -1;
    }
    if (owner) {
        t_object* mine = patcherview_get_patcher(owner);
        auto winds = all_winds();
        // Dirty windows on patchers within this one are closed first, with their own questions,
        // and one refusal keeps the outer window open too. An inner close may take further windows
        // with it, so still_open comes before other->assoc is read.
        for (size_t i = winds.size(); i-- > 0;) {
            t_jwind* other = winds[i];
            if (other == x || !still_open(other) || !owner_flag(other->assoc, "dirty"))
                continue;
            t_object* theirs = other->assoc ? patcherview_get_patcher(other->assoc) : nullptr;
            if (mine && theirs && is_within(theirs, mine) && jwind_doclose(other) == -1)
                return -1;
        }
        // The owner does the actual closing, and x may be gone when this returns; nothing after it
        // may use x.
        object_method(owner, S("close"));
    }
    return 0;
}

}  // namespace

t_jwind* jwind_of(void* toolkitwindow)
{
    // The pointer must have been a juce::Component* before it became void*, because the first cast
    // is unchecked. A component of another class gives null.
    auto* w = dynamic_cast<KivTopLevelWindow*>((juce::Component*)toolkitwindow);
    return w ? w->wind() : nullptr;
}

extern "C" t_class* jwind_class(void) { return s_jwind_class; }

extern "C" void jwind_initclass(void)
{
    if (s_jwind_class)
        return;
    // The new class reaches s_jwind_class only at the end, after its messages and attributes are
    // added and it is registered. The pointer thus also marks the set-up as complete, and a second
    // call returns at once.
    t_class* c = class_new("jwind", (method)jwind_new, (method)jwind_free, (long)sizeof(t_jwind),
                           nullptr, A_GIMME, 0);
    if (!c)
        return;
    class_obexoffset_set(c, (long)offsetof(t_jwind, obex));
    add_messages(c);
    add_attributes(c);
    class_register(S("nobox"), c);
    // The window words are interned once, here.
    for (const char* word : {"nogrow", "grow", "nofloat", "float", "notitle", "title", "nozoom",
                             "zoom", "noclose", "close", "minimize", "nominimize", "menu",
                             "nomenu", "window", "maximize", "restore", "hud", "nohud",
                             "invalidatetoolbar", "processactive"})
        gensym(word);
    s_jwind_class = c;
}

extern "C" KIV_API t_object* jwind_getactive(void)
{
    auto* w = dynamic_cast<KivTopLevelWindow*>(juce::TopLevelWindow::getActiveTopLevelWindow());
    return w ? (t_object*)w->wind() : nullptr;
}

// Counts JUCE's top-level windows of whatever class. jwind_getat gives null for those that are not
// ours, so a loop from 0 to the count has to skip nulls.
extern "C" KIV_API long jwind_getcount(void) { return juce::TopLevelWindow::getNumTopLevelWindows(); }

extern "C" KIV_API t_object* jwind_getat(long index)
{
    if (index < 0 || index >= juce::TopLevelWindow::getNumTopLevelWindows())
        return nullptr;
    auto* w = window_at((int)index);
    return w ? (t_object*)w->wind() : nullptr;
}

extern "C" KIV_API t_symbol* jwind_nextuntitled(void)
{
    char name[32];
    // The counter goes up before it is used, so the first name is "Untitled1". Names are not given
    // back when a document closes, and wind_nextuntitledname draws from the same counter.
    snprintf_zero(name, sizeof(name), "Untitled%ld", ++s_untitled);
    return gensym(name);
}

extern "C" t_object* window_activetopview(void)
{
    t_object* w = jwind_getactive();
    return w ? (t_object*)object_method(w, gensym("getowner")) : nullptr;
}

extern "C" t_symbol* wind_nextuntitledname(void) { return jwind_nextuntitled(); }

extern "C" void jwind_close_temporaries(void)
{
    // Asks for an existing message manager without creating one, so the call does nothing when the
    // toolkit has not been started.
    if (juce::MessageManager::getInstanceWithoutCreating())
        kivtk::removeTemporaryWindows();
}

extern "C" void jwind_notifyprocessactive(long flag)
{
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* w = window_at(i))
            if (w->wind() && w->owner())
                call_if(w->owner(), "processactive", (void*)(t_atom_long)flag);
}

extern "C" void jwind_setrenderingengine(long index)
{
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* w = window_at(i))
            if (w->owner())
                if (auto* peer = w->getPeer())
                    peer->setCurrentRenderingEngine((int)index);
}

extern "C" void jwind_setactivelock(long flag)
{
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* w = window_at(i))
            if (w->owner()) {
                // A non-zero flag stops a click from raising the window. The owner is then told,
                // if it has the method, that its toolbar is out of date.
                w->setBroughtToFrontOnMouseClick(flag == 0);
                call_if(w->owner(), "invalidatetoolbar");
            }
}

extern "C" void jwind_setlockactivewindow(long flag) { kivtk::setActiveWindowLocked(flag != 0); }

extern "C" void* jwind_getsyswind(t_jwind* x)
{
    if (!x || !x->window)
        return nullptr;
    auto* peer = x->window->getPeer();
    return peer ? peer->getNativeHandle() : nullptr;
}

extern "C" t_jwind* jwind_fromsyswind(void* handle)
{
    // Needed because a window without a native peer also has a null handle and would match in the
    // loop below.
    if (!handle)
        return nullptr;
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* w = window_at(i))
            if (w->wind() && jwind_getsyswind(w->wind()) == handle)
                return w->wind();
    return nullptr;
}

extern "C" t_jwind* jwind_getprev(t_jwind* x)
{
    void* v = jwind_getsyswind(x);
    // The previous of the first window is the last: stop on coming round.
    for (int guard = 0; v && guard < 4096; ++guard) {
        v = cocoa_utils_prevwindow(v);
        if (v == jwind_getsyswind(x))
            return nullptr;
        if (t_jwind* w = jwind_fromsyswind(v))
            return w;
    }
    return nullptr;
}

extern "C" t_jwind* jwind_getnext(t_jwind* x)
{
    void* v = jwind_getsyswind(x);
    // Steps over native windows that are not ours and ends with null when the platform has no
    // further window, or at once when x has no native window.
    while (v) {
        v = cocoa_utils_nextwindow(v);
        if (t_jwind* w = jwind_fromsyswind(v))
            return w;
    }
    return nullptr;
}

extern "C" t_jwind* jwind_gettopwindow(void) { return jwind_fromsyswind(cocoa_utils_topwindow()); }

extern "C" long jwind_iterate(t_jwind*, method fn, void* arg)
{
    if (!fn)
        return 0;
    // fn must have exactly this form: owner, the caller's argument, window object, returning a
    // long. The first non-zero result ends the walk and is returned. Counting down lets fn close
    // the window it is given without moving those still to be visited.
    auto f = (long (*)(t_object*, void*, t_jwind*))fn;
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* w = window_at(i))
            if (w->wind() && w->owner())
                if (long r = f(w->owner(), arg, w->wind()))
                    return r;
    return 0;
}

extern "C" long jwind_closeall(void)
{
    // Windows with a close button go first, and a second pass takes the others from a new
    // snapshot. The first refusal ends both passes with -1, but windows closed by then stay
    // closed. A window that was merely hidden counts as closed.
    for (int pass = 0; pass < 2; ++pass) {
        auto winds = all_winds();
        for (size_t i = winds.size(); i-- > 0;) {
            t_jwind* x = winds[i];
            // A close may have closed others with it.
            if (!still_open(x))
                continue;
            bool hasclose = x->window && x->window->closeButton;
            if (pass == 0 && !hasclose)
                continue;
            if (jwind_close(x) != 0)
                return -1;
        }
    }
    return 0;
}

extern "C" long jwind_close(t_jwind* x)
{
    // A null window gives -1, and wind_nocancel_clear still runs, as it does after a refused
    // close.
    long r = x ? jwind_doclose(x) : -1;
    wind_nocancel_clear();
    return r;
}

extern "C" void jwind_setrect(t_jwind* x, const t_rect* r)
{
    if (!x || !x->window || !r)
        return;
    x->window->setOwnerArea({juce::roundToInt(r->x), juce::roundToInt(r->y),
                             juce::roundToInt(r->width), juce::roundToInt(r->height)});
}

// ---- saving ----

extern "C" long jwind_save(t_jwind* x)
{
    t_object* owner = x->assoc;
    if (!owner)
        return -1;
    if (has_method(owner, "rawsave")) {
        long handled = 0;
        long r = (long)(t_atom_long)object_method(owner, S("rawsave"), &handled);
        // An owner that sets handled has taken over the save, and its result is final even if it
        // is a failure. If it leaves handled at 0, the usual path below runs.
        if (handled)
            return r;
    }
    t_symbol* target = nullptr;
    long flag = 0;
    t_symbol* fp = object_attr_get(owner, S("filepath")) ? object_attr_getsym(owner, S("filepath"))
                                                         : nullptr;
    t_symbol* sfp = object_attr_get(owner, S("savefilepath"))
                        ? object_attr_getsym(owner, S("savefilepath"))
                        : nullptr;
    // The document's own path is preferred. "savefilepath" is used only when that is missing or
    // empty, and then the owner learns of it through flag 1 in "saveto".
    if (fp && *fp->name) {
        target = fp;
    } else if (sfp && *sfp->name) {
        target = sfp;
        flag = 1;
    }
    if (target) {
        short path = 0;
        char name[PATH_NAME_SIZE] = "";
        // A path that cannot be split and a "saveto" that fails both fall through to the save
        // dialog, so the user can choose another place.
        if (path_frompathname(target->name, &path, name) == 0 && name[0] &&
            (long)(t_atom_long)object_method(owner, S("saveto"), name, (void*)(t_atom_long)path,
                                              (void*)(t_atom_long)flag) == 0)
            return 0;
    }
    return jwind_saveas(x);
}

extern "C" long jwind_saveas(t_jwind* x)
{
    t_object* owner = x->assoc;
    if (!owner)
        return -1;
    // The remembered folder of saving documents.
    dialog_setkey(((t_fourcc)'m' << 24) | ((t_fourcc)'s' << 16) | ((t_fourcc)'a' << 8) | 'v');
    t_fourcc deftype = 0;
    call_if(owner, "getdeftype", &deftype);
    long ntypes = 0;
    t_fourcc* types = nullptr;
    // The owner allocates the type list and this function frees it at the end, also after a
    // cancel. Without the method, types stays null and the count 0.
    call_if(owner, "gettypelist", &ntypes, &types);
    // The owner writes straight into this buffer and is not told its size, so a suffix must fit in
    // 64 bytes with its terminator.
    char defext[64] = "";
    call_if(owner, "getdefext", defext);
    char name[PATH_NAME_SIZE] = "";
    short folder = 0;
    t_symbol* fp = object_attr_get(owner, S("filepath")) ? object_attr_getsym(owner, S("filepath"))
                                                         : nullptr;
    // A document that already has a file starts the dialog with that file's name and folder. A
    // path that cannot be split is treated as no path, which is why folder is set back to 0 below.
    if (fp && *fp->name && path_frompathname(fp->name, &folder, name) == 0 && name[0]) {
        saveasdialog_pathset(folder, 0);
    } else {
        folder = 0;
        const char* base = document_name(owner);
        if (*base) {
            strncpy_zero(name, base, sizeof(name));
            bool suffixed = false;
            // The suffix is added only when the name does not already suit one of the owner's
            // types. With no types and the suffix ".json", "song" becomes "song.json"; a document
            // without a name is offered as "Untitled.json".
            for (long i = 0; i < ntypes && types && !suffixed; ++i)
                suffixed = fileformat_suffixcouldmap(name, types[i]) != 0;
            if (!suffixed)
                strncat_zero(name, defext, sizeof(name));
        } else {
            snprintf_zero(name, sizeof(name), "Untitled%s", defext);
        }
    }
    // Stays -1 when the dialog is cancelled, which jwind_doclose takes as a reason to keep the
    // window open.
    long r = -1;
    t_fourcc outtype = deftype;
    if (saveasdialog_extended(name, &folder, &outtype, types, (short)ntypes) == 0) {
        r = (long)(t_atom_long)object_method(owner, S("saveto"), name, (void*)(t_atom_long)folder,
                                              (void*)(t_atom_long)0);
        // Only a file that was really written enters the recent list, with the type chosen in the
        // dialog.
        if (r == 0)
            recent_add(name, folder, outtype, 0);
    }
    if (types)
        sysmem_freeptr(types);
    return r;
}
