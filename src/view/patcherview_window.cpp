// patcherview_window.cpp: the view between its holder window, its owner and
// its patcher: showing, hiding, activation and closing, the window-level
// requests passed on to the holder, the title, the bar switches, the file
// type questions of saving, and the menus the frame and toolbar ask for.

#include "tools/console.h"
#include "view/patcherview_find.h"
#include "view/patcherview_geometry.h"
#include "view/patcherview_window.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "browser/drawer.h"
#include "kernel/strings_internal.h"
#include "object/attr_give.h"
#include "shell/menus_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attributes.h"
#include "kiv/fileformats.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jbox.h"
#include "kiv/linklist.h"
#include "kiv/menus.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_services.h"
#include "shell/native_windows.h"
#include "shell/toolkit_events.h"
#include "view/patcher_component.h"
#include "view/patcher_frame.h"

extern "C" {
// A non-zero `fromtitle` is taken here to mean that the title was given rather than derived:
// patcherview_computedtitle() then adds no brackets, and the title override reads as on.
KIV_API t_symbol* jpatcher_get_windowtitle(t_object* p, long* fromtitle);
KIV_API long jpatcher_getnumviews(t_object* p);
KIV_API long jpatcher_getnumwindowviews(t_object* p);
}

namespace {

// Symbols are interned, so equal names give the same pointer and the code below can compare them
// with `==`.
t_symbol* S(const char* s) { return gensym(s); }

t_jpatcher* jp(t_patcherview* x) { return reinterpret_cast<t_jpatcher*>(x->patcher); }

// False for a null object, so callers can test an optional owner or holder and its method in one
// step.
bool has_method(t_object* o, const char* name) { return o && zgetfn(o, gensym(name)); }

// The attribute is looked up before it is read, so a missing holder and a holder without that
// attribute both come back as null.
t_object* holder_obj(t_object* holder, const char* attr)
{
    return holder && object_attr_get(holder, S(attr)) ? object_attr_getobj(holder, S(attr))
                                                      : nullptr;
}

// The window's main view: the holder's `assoc`, else the view itself.
t_patcherview* main_view(t_patcherview* x)
{
    t_patcherview* m = patcherview_record(holder_obj(x->holder, "assoc"));
    return m ? m : x;
}

// The component the patcher names to take the focus when its window shows.
juce::Component* default_focus_box(t_patcherview* x)
{
    // The patcher stores the focus box as a symbol; a null or empty one means that no box was
    // chosen. The symbol is tried first as a box's name, then as its id.
    t_jpatcher* p = jp(x);
    if (!p || !p->defaultfocusbox || !*p->defaultfocusbox->name || !x->canvas)
        return nullptr;
    t_object* box = jpatcher_getnamedbox(x->patcher, p->defaultfocusbox);
    if (!box)
        box = jpatcher_getboxfromid(x->patcher, p->defaultfocusbox);
    BoxComponent* bc = box ? x->canvas->boxComponentFromBox(box) : nullptr;
    if (!bc)
        return nullptr;
    // The component inside the box is preferred, since that is what takes the typing; a box that
    // contains none is focused itself.
    juce::Component* c = bc->getContainedComponent();
    return c ? c : bc;
}

}  // namespace

// Null both for a null view and for a view without a frame, so callers need one test before they
// touch the bars, tabs or drawer.
PatcherFrameComponent* patcherview_frame(t_patcherview* x)
{
    return x ? static_cast<PatcherFrameComponent*>(x->frame) : nullptr;
}

// ---- showing and hiding ----

extern "C" void patcherview_dovisible(t_patcherview* x, long front)
{
    if (!x)
        return;
    // Set before the holder and the boxes are told, so whatever they call back into already finds
    // the view visible.
    x->visible = 1;
    jpatcher_redrawpendingnow(x->patcher);
    juce::Component* focus = nullptr;
    if (x->holder) {
        object_method(x->holder, S("vis"), (void*)(t_atom_long)front);
        // The holder answers through the pointer. A component it names wins outright: neither
        // `focusonvis` nor the patcher's own focus box is consulted then.
        if (front && has_method(x->holder, "getdefaultfocuscomponent"))
            object_method(x->holder, S("getdefaultfocuscomponent"), &focus);
    }
    patcherview_tellboxes(x, "patcherview_vis");
    if (x->canvas)
        x->canvas->patcherviewnotify_viewspan();
    if (x->holder && front) {
        // A holder that wants no focus on showing skips only the focus
        // steps: the read-only toolbar and the notification still follow.
        bool wantsfocus = true;
        if (!focus) {
            wantsfocus = has_method(x->holder, "focusonvis") &&
                         object_method(x->holder, S("focusonvis")) != nullptr;
            if (wantsfocus) {
                // The canvas content is the fallback; the patcher's chosen box replaces it when
                // that box has a component on this canvas.
                focus = x->canvas ? x->canvas->getContent() : nullptr;
                if (juce::Component* c = default_focus_box(x))
                    focus = c;
            }
        }
        // A component that is not on screen cannot take the focus, and JUCE asserts on the
        // attempt, hence the isShowing() test.
        if (wantsfocus && focus && focus->isShowing())
            focus->grabKeyboardFocus();
        // An abstraction that may not be modified gets the read-only toolbar, or an empty id if it
        // names none. The current id is copied to `savetoolbarid` first, because the next step
        // overwrites it.
        t_jpatcher* p = jp(x);
        if (p && p->abstraction && !p->allowmod && p->path <= 0) {
            p->savetoolbarid = p->toolbarid;
            object_attr_setsym(x->patcher, S("toolbarid"),
                               p->readonlytoolbarid ? p->readonlytoolbarid : S(""));
        }
    }
    patcherview_notifyattr(x, "visible");
}

// Works only on a visible view, so a repeated call does nothing. The steps are ordered: the
// rectangle is stored, the owner told and the closebang sent while the view still counts as
// visible; only then are the flag cleared and the holder hidden.
extern "C" void patcherview_invis(t_patcherview* x)
{
    if (!x || !x->visible)
        return;
    // The view's rect is the canvas's, as a file stores it: the window grows
    // around it by its bars when it opens again.
    if (jpatcher_getnumwindowviews(x->patcher) == 1)
        patcherview_getrect(x, &jp(x)->defrect);
    if (x->owner && has_method(x->owner, "patcherview_invis"))
        object_method(x->owner, S("patcherview_invis"), x);
    // A window that is only being rebuilt, as during an `exec` message in patcherview_window(), is
    // not closing, so the patcher gets no closebang. Neither does one whose holder is of class
    // navowind.
    if (!x->recreatingwindow && (!x->holder || object_classname(x->holder) != S("navowind")))
        typedmess(x->patcher, S("closebang"), 0, nullptr);
    x->visible = 0;
    // A view that borrows its holder, such as one shown in another window's drawer, must not hide
    // that window. The argument tells the holder whether the view is being freed or just hidden.
    if (x->ownsholder && x->holder)
        object_method(x->holder, S("invis"), (void*)(t_atom_long)x->freeing);
    patcherview_tellboxes(x, "patcherview_invis");
    if (x->canvas)
        x->canvas->stoppedShowing();
    patcherview_notifyattr(x, "visible");
    // Drops the list but not the windows on it, which the view does not own. The null pointer lets
    // patcherview_addtempwindow() start a new list after the next showing.
    if (x->tempwindows) {
        linklist_chuck(x->tempwindows);
        x->tempwindows = nullptr;
    }
}

extern "C" void patcherview_close(t_patcherview* x)
{
    // Must come before patcherview_invis(), which hands this flag to the holder; it also keeps
    // patcherview_activate() from sending to the boxes of a dying view.
    x->freeing = 1;
    patcherview_invis(x);
    t_jpatcher* p = jp(x);
    // The last view takes the patcher with it when the patcher has neither a box nor an associated
    // object, or may not be modified. A modifiable patcher inside a parent's box outlives its
    // window, so there only the view is freed. Either way the caller must not use `x` afterwards.
    if (jpatcher_getnumviews(x->patcher) == 1 && ((!p->box && !p->assoc) || !p->allowmod))
        object_free(x->patcher);
    else
        object_free(x);
}

// The two differ only in `front`: the first may take the keyboard focus, the second leaves it
// where it is.
void patcherview_vis(t_patcherview* x) { patcherview_dovisible(x, 1); }
void patcherview_makevisible(t_patcherview* x) { patcherview_dovisible(x, 0); }

// With two or more views on the patcher this view is freed, so the pointer is dead on return; a
// single view is merely hidden and can be shown again.
void patcherview_hidewindow(t_patcherview* x)
{
    if (!x->visible)
        return;
    if (jpatcher_getnumviews(x->patcher) >= 2)
        object_free(x);
    else
        patcherview_invis(x);
}

void patcherview_okclose(t_patcherview* x, char* prompt, short* result)
{
    // Only a non-zero answer from the owner settles the question. Zero falls through to the rule
    // below, just as if there were no owner.
    if (x->owner && has_method(x->owner, "okclose")) {
        t_atom_long answer = 0;
        object_method(x->owner, S("okclose"), prompt, &answer);
        if (answer) {
            if (result)
                *result = (short)answer;
            return;
        }
    }
    // This edition writes no patcher file: a window whose Save would reach
    // only its patcher has no save to offer, so it asks nothing.
    t_jpatcher* p = jp(x);
    // With one window and an owner that has `saveto`, the result is 0; with two windows on the
    // same patcher it is 3, since the other window still shows the content.
    const bool saves = (x->owner && has_method(x->owner, "saveto")) || (p && p->saver);
    if (result)
        *result = jpatcher_getnumwindowviews(x->patcher) >= 2 || !saves ? 3 : 0;
}

void* patcherview_forbidclose(t_patcherview* x)
{
    // Only the last view asks the patcher; while others remain, closing this one cannot lose the
    // patcher, so nothing forbids it.
    if (jpatcher_getnumviews(x->patcher) <= 1)
        return (void*)jpatcher_forbidclose(x->patcher);
    return nullptr;
}

long patcherview_refcountoverride(t_patcherview* x)
{
    t_jpatcher* p = jp(x);
    return p && p->allowmod && p->path < 0 ? 1 : 0;
}

void* patcherview_wclose(t_patcherview* x)
{
    if (!x->holder)
        return nullptr;
    // The window closes only on behalf of its main view. A view that shares the holder but is not
    // its `assoc`, such as a drawer's, gets null and the window stays.
    t_object* assoc = holder_obj(x->holder, "assoc");
    if (!assoc || assoc == &x->ob)
        return object_method(x->holder, S("close"));
    return nullptr;
}

void patcherview_activate(t_patcherview* x, short flag)
{
    // Reduced to 0 or 1 so that it compares with `active`. The early return on no change also ends
    // repeated calls when views deactivate one another.
    char on = flag ? 1 : 0;
    if (x->active == on)
        return;
    if (on && x->holder && object_attr_get(x->holder, S("commandtarget"))) {
        // One view at a time is the holder's command target. The previous one is deactivated
        // before it is replaced, so two views in a window do not both stay active. Deactivating
        // this view leaves the target as it is.
        t_object* target = object_attr_getobj(x->holder, S("commandtarget"));
        if (target && target != &x->ob && patcherview_record(target))
            object_method(target, S("activate"), (void*)0);
        object_attr_setobj(x->holder, S("commandtarget"), &x->ob);
    }
    x->active = on;
    if (x->canvas)
        x->canvas->patcherviewnotify_activate(on);
    if (on)
        patcherview_findactivated(x);
    // Set by an `exec` in patcherview_window(). It swallows the box messages of one change of
    // activation and then clears itself, so the following change reaches the boxes again.
    if (x->skipactivationpass) {
        x->skipactivationpass = 0;
        return;
    }
    if (x->freeing)
        return;
    for (t_object* box : patcherview_boxes(x)) {
        // Boxes that hold an object of class `active` receive 1 or 0. The method is called through
        // its exact signature, so the value arrives as an integer.
        t_object* o = jbox_getobject(reinterpret_cast<t_jbox*>(box));
        if (o && object_classname(o) == S("active"))
            if (method m = zgetfn(o, S("int")))
                ((void (*)(t_object*, t_atom_long))m)(o, on);
    }
}

void patcherview_processactive(t_patcherview* x, long flag)
{
    if (!x->tempwindows)
        return;
    // The pointers are copied first because a window's handler may add or remove a temporary
    // window, which would shift the indexes during the walk.
    std::vector<t_object*> windows;
    for (long i = 0; i < linklist_getsize(x->tempwindows); i++)
        windows.push_back((t_object*)linklist_getindex(x->tempwindows, i));
    for (t_object* w : windows)
        object_method(w, S(flag ? "vis" : "invis"), x);
}

long patcherview_addtempwindow(t_patcherview* x, t_object* window)
{
    if (!window)
        return -1;
    // The list is made on first use, so a view without temporary windows keeps a null pointer,
    // which the other functions test for.
    if (!x->tempwindows) {
        x->tempwindows = linklist_new();
        // The list only points at the windows: they free themselves.
        linklist_flags(x->tempwindows, OBJ_FLAG_REF);
    }
    return (long)linklist_append(x->tempwindows, window);
}

long patcherview_removetempwindow(t_patcherview* x, t_object* window)
{
    if (!x->tempwindows || !window)
        return -1;
    // Takes the window off the list without freeing it.
    return (long)linklist_chuckobject(x->tempwindows, window);
}

// Shows a view in this window's drawer; null means the one the drawer showed last. If that gives
// no view either, the controller is asked to open the reference, for a help file, or its default
// tab, and nothing further happens here.
void patcherview_opendrawerwithpatcherview(t_patcherview* x, t_object* drawerview)
{
    PatcherFrameComponent* f = patcherview_frame(x);
    if (!f || !x->drawercontroller)
        return;
    t_object* current = object_attr_getobj(x->drawercontroller, S("activeview"));
    if (!drawerview)
        drawerview = current;
    t_patcherview* d = patcherview_record(drawerview);
    if (!d) {
        if (jp(x)->ishelpfile)
            drawercontroller_reference(x->drawercontroller, 1);
        else
            drawercontroller_clicked(x->drawercontroller,
                                     drawercontroller_defaulttab(x->drawercontroller));
        return;
    }
    // The outgoing view is deactivated before it is hidden. Reopening the same view skips this, so
    // it does not flicker off and on.
    if (current && current != drawerview && patcherview_isvisible(current)) {
        object_method(current, S("activate"), (void*)0);
        object_method(current, S("invis"));
    }
    if (!d->frame)
        d->frame = new PatcherFrameComponent(d);
    // A view made with a window of its own gives it up for this window's:
    // nothing else would free it.
    if (d->ownsholder && d->holder && d->holder != x->holder) {
        // The pointer is cleared before the holder is freed, so nothing run during the freeing
        // reaches the dying window through this view.
        t_object* own = d->holder;
        d->holder = nullptr;
        object_free(own);
    }
    // The drawer's view borrows the window's holder. With `ownsholder` at 0, hiding it later
    // leaves the window itself on screen.
    d->holder = x->holder;
    d->ownsholder = 0;
    patcherview_dovisible(d, 0);
    void* component = nullptr;
    // The component comes back through the pointer, not as the result.
    object_method(drawerview, S("getcomponent"), &component);
    f->openDrawer(static_cast<juce::Component*>(component));
    object_attr_setobj(x->drawercontroller, S("activeview"), drawerview);
    f->updateDrawerButtonState(object_attr_getsym(x->drawercontroller, S("activeviewname")));
}

void patcherview_deactivatedrawerview(t_patcherview* x)
{
    if (!x->drawercontroller)
        return;
    // `activeview` is left set on purpose of reopening: patcherview_opendrawerwithpatcherview()
    // with null reads it to find this view again.
    t_object* current = object_attr_getobj(x->drawercontroller, S("activeview"));
    if (current && patcherview_isvisible(current)) {
        object_method(current, S("activate"), (void*)0);
        object_method(current, S("invis"));
    }
}

// ---- opening the drawer with a new window ----

// Opens the window's drawer on what it showed last, else on its default tab.
void patcherview_patcherdrawer(t_patcherview* x)
{
    patcherview_opendrawerwithpatcherview(main_view(x), nullptr);
}

void patcherview_kivwindow(t_patcherview* x)
{
    // A view with an owner opens the shared window; otherwise the drawer's controller handles it
    // and is told whether the drawer is open.
    t_patcherview* m = main_view(x);
    if (m->owner) {
        jkivwindow_show();
    } else if (m->drawercontroller) {
        PatcherFrameComponent* f = patcherview_frame(m);
        drawercontroller_kivwindow(m->drawercontroller, f && f->isDrawerOpen() ? 1 : 0);
    }
}

void patcherview_recreate_vis(t_patcherview* x) { patcherview_tellboxes(x, "recreate_vis"); }
void patcherview_recreate_invis(t_patcherview* x) { patcherview_tellboxes(x, "recreate_invis"); }

// ---- holder messages ----

void* patcherview_window(t_patcherview* x, t_symbol* s, long ac, t_atom* av)
{
    if (ac == 0 || !av || !x->holder)
        return nullptr;
    // The old value is kept and put back at the end, so a call nested inside a rebuild does not
    // end the outer one early.
    char wasrecreating = x->recreatingwindow;
    // `exec` may replace the window. The two flags keep that from looking like a close and reopen:
    // no closebang is sent and the next activation does not reach the boxes.
    if (x->visible && atom_gettype(av) == A_SYM && atom_getsym(av) == S("exec")) {
        x->skipactivationpass = 1;
        x->recreatingwindow = 1;
    }
    void* r = object_method(x->holder, S("window"), s, (void*)ac, av);
    // A rebuilt window has a new peer, so the holder must be tied to it again.
    if (x->recreatingwindow)
        patcherview_seteventcontextparam(x, x->holder);
    x->recreatingwindow = wasrecreating;
    return r;
}

void patcherview_fullscreen(t_patcherview* x, t_object* o, long flag)
{
    if (!x->holder)
        return;
    object_method(x->holder, S("fullscreen"), o, (void*)flag);
    // Full screen may give the window a new peer.
    patcherview_seteventcontextparam(x, x->holder);
}

void patcherview_topmost(t_patcherview* x, t_object* o, long flag)
{
    if (x->holder)
        object_method(x->holder, S("topmost"), o, (void*)flag);
}

void patcherview_savewindow(t_patcherview* x, void* data, t_symbol* name)
{
    if (x->holder)
        object_method(x->holder, S("savewindow"), data, name);
}

// The answer is the result: the holder's window object, as the window
// object itself answers.
t_object* patcherview_getwind(t_patcherview* x)
{
    // Falls back to the view itself, so the result is not null merely because the holder is
    // missing or has no `getwind`.
    return x->holder && has_method(x->holder, "getwind")
               ? (t_object*)object_method(x->holder, S("getwind"))
               : &x->ob;
}

void* patcherview_getsyswind(t_patcherview* x)
{
    return x->holder && has_method(x->holder, "getsyswind")
               ? object_method(x->holder, S("getsyswind"))
               : nullptr;
}

void* patcherview_ownerdrawsresizer(t_patcherview* x)
{
    return x->owner && has_method(x->owner, "drawsresizer")
               ? object_method(x->owner, S("drawsresizer"))
               : nullptr;
}

void patcherview_updatelookandfeel(t_patcherview* x)
{
    if (x->owner && has_method(x->owner, "updatelookandfeel"))
        object_method(x->owner, S("updatelookandfeel"));
}

void patcherview_extension(t_patcherview* x, char* buf, long size)
{
    if (!buf || size <= 0)
        return;
    if (x->patcher && has_method(x->patcher, "extension")) {
        object_method(x->patcher, S("extension"), buf, (void*)size);
        return;
    }
    // The size must include the ending zero: ".kivpat" has 7 characters, so 8 bytes hold it, while
    // 7 give an empty string rather than a cut one.
    const char* ext = ".kivpat";
    if ((long)std::strlen(ext) < size)
        std::strcpy(buf, ext);
    else
        buf[0] = 0;
}

void patcherview_seteventcontextparam(t_patcherview*, t_object* holder)
{
    if (!holder || !has_method(holder, "getcomponentpeer"))
        return;
    // The peer stays null while the window is not on the desktop; nothing is set then, and the
    // call has to be repeated once a peer exists.
    juce::ComponentPeer* peer = nullptr;
    object_method(holder, S("getcomponentpeer"), &peer);
    if (peer)
        kivtk::setEventContextParam(peer, holder);
}

t_object* patcherview_getassoc(t_patcherview* x) { return &x->ob; }

t_object* patcherview_rootpatcherview(t_patcherview* x, t_object** out)
{
    // Without a holder or its `assoc` the view is its own root, so the result is never null. It is
    // given both ways, as return value and through `out`.
    t_object* v = holder_obj(x->holder, "assoc");
    if (!v)
        v = &x->ob;
    if (out)
        *out = v;
    return v;
}

t_object* patcherview_currenttabpatcherview(t_patcherview* x, t_object** out)
{
    // The two answers differ when there is no current tab: `out` then holds this view while the
    // return value is null.
    if (out)
        *out = &x->ob;
    PatcherFrameComponent* f = patcherview_frame(main_view(x));
    t_object* tab = f ? f->getCurrentTabPatcherview() : nullptr;
    if (!tab)
        return nullptr;
    if (out)
        *out = tab;
    return tab;
}

void patcherview_popupmenu(t_patcherview* x, t_object* menu, long px, long py)
{
    t_object* w = x->holder ? patcherview_getwind(x) : nullptr;
    if (!w || !menu)
        return;
    jmenu_popup(reinterpret_cast<t_jmenu*>(menu), w, px, py, nullptr);
}

void patcherview_invalidatetoolbar(t_patcherview* x)
{
    if (PatcherFrameComponent* f = patcherview_frame(x))
        f->invalidateToolbar();
}

void patcherview_toolbarclick(t_patcherview* x, void* item)
{
    auto* it = static_cast<t_jtoolbaritem*>(item);
    if (!it || !it->menu || !it->menu->id)
        return;
    t_symbol* id = it->menu->id;
    if (id == S("patchernavmenu") || id == S("vogpatchernavmenu"))
        jmenu_command_invalidate(S("openparents"), &it->menu->ob, &x->ob);
}

// On success without an owner's answer, `types` receives a newly allocated array of one entry that
// the caller must free with sysmem_freeptr(). On failure `count` is left untouched.
long patcherview_gettypelist(t_patcherview* x, long* count, t_fourcc** types)
{
    if (!count || !types)
        return -1;
    if (x->owner && has_method(x->owner, "gettypelist"))
        return (long)(t_atom_long)object_method(x->owner, S("gettypelist"), x, count, types);
    *types = (t_fourcc*)sysmem_newptr((long)sizeof(t_fourcc));
    if (!*types)
        return -1;
    (*types)[0] = jpatcher_filetype(x->patcher);
    *count = 1;
    return 0;
}

long patcherview_getdeftype(t_patcherview* x, t_fourcc* type)
{
    if (x->owner && has_method(x->owner, "getdeftype"))
        return (long)(t_atom_long)object_method(x->owner, S("getdeftype"), x, type);
    if (type)
        *type = jpatcher_filetype(x->patcher);
    return 0;
}

// No size is passed, so `out` must have room for 32 bytes, ending zero included.
long patcherview_getdefext(t_patcherview* x, char* out)
{
    if (x->owner && has_method(x->owner, "getdefext"))
        return (long)(t_atom_long)object_method(x->owner, S("getdefext"), x, out);
    if (!out)
        return -1;
    t_symbol* suffix = nullptr;
    fileformat_typetofirstsuffix(jpatcher_filetype(x->patcher), &suffix);
    std::snprintf(out, 32, "%s", suffix && *suffix->name ? suffix->name : ".kivpat");
    t_jpatcher* p = jp(x);
    if (p && p->oldformat && p->filename) {
        // An old-format file called "foo.help" has 8 characters; the comparison starts at index 3,
        // matches ".help" and gives ".kivhelp". The length test keeps the start from falling
        // before the name.
        const char* n = p->filename->name;
        size_t len = std::strlen(n);
        if (len >= 5 && std::strcmp(n + len - 5, ".help") == 0)
            std::strcpy(out, ".kivhelp");
    }
    return 0;
}

long patcherview_rawsave(t_patcherview* x, long* flag)
{
    if (!x->owner || !has_method(x->owner, "rawsave"))
        return -1;
    // Preset to 1 before the owner is called with the same pointer, so the owner can still
    // overwrite it.
    if (flag)
        *flag = 1;
    return (long)(t_atom_long)object_method(x->owner, S("rawsave"), x->owner, flag);
}

// ---- menus ----

void patcherview_listparents(t_patcherview* x, t_object* menu, t_object* command)
{
    // Collected from the nearest parent upwards, so index 0 is the direct parent. With parents A,
    // B and top level T, the menu reads T, B, A with the values 2, 1, 0.
    std::vector<t_object*> chain;
    for (t_object* p = jpatcher_get_parentpatcher(x->patcher); p;
         p = jpatcher_get_parentpatcher(p))
        chain.push_back(p);
    // A top-level patcher adds nothing, not even the separator.
    if (chain.empty())
        return;
    // Top level first; an item's value counts the further parents to climb.
    for (size_t i = chain.size(); i-- > 0;) {
        t_object* p = chain[i];
        t_symbol* name = jpatcher_get_name(p);
        if (!name || !*name->name) {
            long explicitly = 0;
            name = jpatcher_get_windowtitle(p, &explicitly);
        }
        char text[512];
        std::snprintf(text, sizeof text, "%s", name ? name->name : "");
        debracket(text);
        void* item = nullptr;
        jmenu_addenum2(menu, command, text, &item);
        if (item)
            reinterpret_cast<t_jmenuitem*>(item)->data = (t_atom_long)i;
    }
    jmenu_addseparator(menu);
}

void patcherview_listboxcontextitems(t_patcherview*, t_object*, t_object*) {}
void patcherview_boxcontextitems(t_patcherview*, t_object*, t_object*, t_object*) {}

// ---- attributes ----

t_symbol* patcherview_computedtitle(t_patcherview* x)
{
    if (x->owner && object_attr_get(x->owner, S("title"))) {
        long n = 0;
        t_atom* a = nullptr;
        if (!object_attr_getvalueof(x->owner, S("title"), &n, &a) && n > 0) {
            t_symbol* s = atom_getsym(a);
            // The atom array belongs to this function, but the symbol is interned and outlives it.
            sysmem_freeptr(a);
            return s;
        }
        if (a)
            sysmem_freeptr(a);
    }
    if (x->title)
        return x->title;
    long explicitly = 0;
    t_symbol* t = jpatcher_get_windowtitle(x->patcher, &explicitly);
    const char* name = t && *t->name ? t->name : str_tr("sub patch");
    t_jpatcher* p = jp(x);
    // A patcher in a box that may not be modified shows its derived name in brackets: "foo"
    // becomes "[foo]". A title given explicitly is left bare.
    if (!explicitly && p && p->box && !p->allowmod) {
        char buf[1024];
        std::snprintf(buf, sizeof buf, "[%s]", name);
        return gensym(buf);
    }
    if (x->locked && !x->presentation && t)
        return t;
    return gensym(name);
}

t_kiv_err patcherview_title_get(t_patcherview* x, t_object*, long* ac, t_atom** av)
{
    t_atom a;
    atom_setsym(&a, patcherview_computedtitle(x));
    return attr_give_atoms(ac, av, 1, &a);
}

t_kiv_err patcherview_titleoverride_get(t_patcherview* x, t_object*, long* ac, t_atom** av)
{
    long explicitly = 0;
    jpatcher_get_windowtitle(x->patcher, &explicitly);
    // Follows the sources of patcherview_computedtitle(): on if the owner has a title attribute,
    // the view has a title, or the patcher's title was given.
    bool on = (x->owner && object_attr_get(x->owner, S("title"))) || x->title || explicitly;
    t_atom a;
    atom_setlong(&a, on ? 1 : 0);
    return attr_give_atoms(ac, av, 1, &a);
}

t_kiv_err patcherview_toolbarid_set(t_patcherview* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    t_symbol* id = atom_getsym(av);
    if (id == x->toolbarid)
        return 0;
    t_symbol* prev = x->toolbarid;
    // Stored before the frame is told, so code that runs from there sees the new id. The first id,
    // set when there was none before, does not trigger a toolbar change.
    x->toolbarid = id;
    PatcherFrameComponent* f = patcherview_frame(x);
    if (prev && x->toolbarvisible && f)
        f->toolbarChanged();
    return 0;
}

t_kiv_err patcherview_bar_set(t_patcherview* x, t_object* attr, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    // One setter serves three attributes and tells them apart by name; whatever is neither the
    // toolbar nor the status bar is treated as the bookmarks bar.
    t_symbol* name = ((t_attr*)attr)->name;
    char v = atom_getlong(av) ? 1 : 0;
    PatcherFrameComponent* f = patcherview_frame(x);
    if (name == S("toolbarvisible")) {
        if (v == (x->toolbarvisible ? 1 : 0))
            return 0;
        // Without a frame the value is just stored. With one that turns out to have no toolbar,
        // asking for 1 stores 0, so a later request for 1 is tried again instead of being taken
        // for no change.
        if (f) {
            f->setToolbarVisible(v);
            if (v)
                f->toolbarChanged();
        }
        // A frame without a toolbar keeps the switch off.
        x->toolbarvisible = f && !f->hasToolbar() ? 0 : v;
    } else if (name == S("statusbarvisible")) {
        if (v == (x->statusbarvisible ? 1 : 0))
            return 0;
        if (f)
            f->setStatusbarVisible(v);
        x->statusbarvisible = v;
    } else {
        if (v == (x->bookmarksbarvisible ? 1 : 0))
            return 0;
        if (f)
            f->setBookmarksBarVisible(v);
        x->bookmarksbarvisible = v;
    }
    return 0;
}

// ---- the frame's life with the view ----

void patcherview_makeframe(t_patcherview* x)
{
    // The canvas must exist first, because the frame is sized from it. A second call keeps the
    // existing frame.
    if (x->frame || !x->canvas)
        return;
    auto* f = new PatcherFrameComponent(x);
    // Set before updateTabs(), so that anything it calls can already reach the frame through the
    // view.
    x->frame = f;
    f->updateTabs();
    f->setBounds(f->getBoundsForPatcherComponentBounds(x->canvas->getBounds()));
}

void patcherview_freeframe(t_patcherview* x)
{
    delete patcherview_frame(x);
    // Afterwards patcherview_frame() gives null and the bar, tab and drawer calls turn into
    // no-ops.
    x->frame = nullptr;
}

juce::Rectangle<int> patcherview_framebounds(t_patcherview* x, juce::Rectangle<int> canvas)
{
    PatcherFrameComponent* f = patcherview_frame(x);
    return f ? f->getBoundsForPatcherComponentBounds(canvas) : canvas;
}

juce::Rectangle<int> patcherview_framerect(t_patcherview* x)
{
    PatcherFrameComponent* f = patcherview_frame(x);
    if (!f)
        return {};
    // A component without a parent is its own top level, so `w != f` means that the frame sits
    // inside a window; its area is then taken from the window's peer.
    juce::Component* w = f->getTopLevelComponent();
    if (w != f && w->isOnDesktop())
        return kivtk::areaBelowMenuBar(w->getPeer());
    return f->getBounds();
}

t_kiv_err patcherview_jframe_get(t_patcherview* x, t_object*, long* ac, t_atom** av)
{
    return attr_give_obj(ac, av, (t_object*)x->frame);
}

void patcherview_frame_patchernotify(t_patcherview* x, t_symbol* msg)
{
    PatcherFrameComponent* f = patcherview_frame(x);
    if (!f)
        return;
    if (msg == S("tabschanged"))
        f->updateTabs();
    else if (msg == S("obtrusiveerror"))
        f->updateObtrusiveErrors();
    else if (msg == S("begintransaction") || msg == S("endtransaction"))
        f->updateToolbarTimer();
}
