// patcher_tabs.cpp: which subpatchers a patcher's window shows as tabs, in
// which order, and under which names. The tab bar draws the list and
// listens for "tabschanged".

#include <cstdio>

#include "kiv/kernel.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "patcher/patcher_services.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "patcher/patcher_internal.h"

namespace {

// Keeps, for each host patcher, an ordered list of the tabs its window shows. A tab record links
// the patcher it stands for to the host that lists it; the record side sets or clears the host
// link and then calls the host side, which edits the list and sends "tabschanged". The host's list
// only refers to tabs, while each patcher holds its own record in its tab field. The list is made
// with the first tab, along with a record for the host itself, and dropped when that record is the
// only one left. A record attaches to its patcher's box, so moving the box sorts the list again.
struct t_patchertab {
    t_object ob;
    void* obex;  // attaching to the box needs one
    // Kept as exactly 0 or 1, because patchertabimpl_setshowontab compares it with a flag reduced
    // the same way.
    long show;
    // The patcher whose list this tab belongs to, or null. It is set before jpatcher_addtab and
    // cleared before jpatcher_removetab, and a nonnull value makes patchertabimpl_free take the
    // tab out of that list.
    t_object* host;
    // The patcher the tab stands for; equal to host for a root tab.
    t_object* tabpatcher;
    t_object* box;  // attached, to hear it move; none for a root tab
};

t_class* s_tab_class = nullptr;

t_jpatcher* as_patcher(t_object* p)
{
    return jpatcher_is_patcher(p) ? reinterpret_cast<t_jpatcher*>(p) : nullptr;
}

// Gives null for objects of another class, and for everything until patchertabimpl_initclass has
// run.
t_patchertab* as_tab(t_object* t)
{
    return t && s_tab_class && object_class(t) == s_tab_class ? reinterpret_cast<t_patchertab*>(t)
                                                             : nullptr;
}

// Asks the patcher for its current box instead of using the attached one, so ordering also works
// for a tab that is not attached.
t_object* box_of(t_patchertab* t)
{
    t_jpatcher* p = t ? as_patcher(t->tabpatcher) : nullptr;
    return p ? p->box : nullptr;
}

// Compares each tab with the one before it; a pair is out of order only if the later tab must
// strictly come first, so equal positions count as sorted.
bool tabs_in_order(t_linklist* tabs)
{
    for (long i = 1, n = (long)linklist_getsize(tabs); i < n; i++)
        if (jpatcher_addtab_cmpfun(linklist_getindex(tabs, i), linklist_getindex(tabs, i - 1)))
            return false;
    return true;
}

t_symbol* nonempty(t_symbol* s) { return s && s->name[0] ? s : nullptr; }

}  // namespace

// ---- the record ----

extern "C" t_object* patchertabimpl_new(t_object* tabpatcher, long show)
{
    patchertabimpl_initclass();
    auto* t = static_cast<t_patchertab*>(object_alloc(s_tab_class));
    if (!t)
        return nullptr;
    t->show = show ? 1 : 0;
    t->host = nullptr;
    t->tabpatcher = tabpatcher;
    t->box = nullptr;
    return &t->ob;
}

extern "C" void patchertabimpl_free(t_object* tab)
{
    t_patchertab* t = as_tab(tab);
    if (!t)
        return;
    // Leaves the host's list while the record is still intact. If only the host's root tab remains
    // after that, jpatcher_removetab frees that one as well.
    if (t->host)
        patchertabimpl_removetab(tab);
    if (t->box) {
        object_detach_byptr(t, t->box);
        t->box = nullptr;
    }
}

extern "C" t_kiv_err patchertabimpl_notify(t_object* tab, t_symbol*, t_symbol* msg,
                                           void* sender, void* data)
{
    t_patchertab* t = as_tab(tab);
    if (!t || sender != t->box)
        return 0;
    // The box is going away, so the pointer is dropped here and patchertabimpl_free will not
    // detach from a dead object.
    if (msg == gensym("free")) {
        t->box = nullptr;
    } else if (msg == gensym("attr_modified") && data &&
               object_method(data, gensym("getname")) == gensym("patching_rect")) {
        if (t->host)
            jpatcher_resorttabs(t->host);
    }
    return 0;
}

extern "C" void patchertabimpl_addtab(t_object* tab, t_object* host)
{
    t_patchertab* t = as_tab(tab);
    if (!t || !as_patcher(host))
        return;
    // Taking the tab out first also covers a second call with the same host: the tab is placed
    // afresh. If it was the only one beside the root tab, the host's list is dropped here and
    // built again below.
    if (t->host)
        patchertabimpl_removetab(tab);
    // A hidden tab ends up in no list and with no host, so whoever shows it again has to pass the
    // host again.
    if (!t->show)
        return;
    // Attaches at most once: the box stays attached when the tab leaves a list, and this check
    // stops a second attachment on its return.
    if (!t->box) {
        if (t_object* box = box_of(t)) {
            t->box = box;
            object_attach_byptr_register(t, box, gensym("box"));
        }
    }
    t->host = host;
    jpatcher_addtab(host, tab);
}

extern "C" void patchertabimpl_removetab(t_object* tab)
{
    t_patchertab* t = as_tab(tab);
    if (!t || !t->host)
        return;
    // The host is saved and the link cleared before the call, so a nested removal or free of this
    // tab finds no host and stops.
    t_object* host = t->host;
    t->host = nullptr;
    jpatcher_removetab(host, tab);
}

extern "C" void patchertabimpl_setshowontab(t_object* tab, long flag)
{
    t_patchertab* t = as_tab(tab);
    long show = flag ? 1 : 0;
    if (!t || t->show == show)
        return;
    // A tab with a host is a shown one, so this branch runs when it is being hidden: it leaves the
    // list, and the addtab call then returns early because show is 0. Showing it again takes the
    // other branch, which only stores the flag; the caller must add the tab itself, as
    // jpatcher_attrset_showontab does.
    if (t_object* host = t->host) {
        patchertabimpl_removetab(tab);
        t->show = show;
        patchertabimpl_addtab(tab, host);
    } else {
        t->show = show;
    }
}

extern "C" long patchertabimpl_getshowontab(t_object* tab)
{
    t_patchertab* t = as_tab(tab);
    return t ? t->show : 0;
}

// The record stores no name: patchertabimpl_attrget_tabname builds it on each read, so telling the
// host is enough.
extern "C" void patchertabimpl_updatename(t_object* tab)
{
    t_patchertab* t = as_tab(tab);
    if (t && t->host)
        jpatcher_patchernotify(t->host, gensym("tabschanged"));
}

extern "C" t_kiv_err patchertabimpl_attrget_tabname(t_object* tab, void*, long* argc,
                                                    t_atom** argv)
{
    t_patchertab* t = as_tab(tab);
    if (!t || !argc || !argv)
        return -1;
    t_jpatcher* p = as_patcher(t->tabpatcher);
    // Title first, then name, then "unnamed", with empty strings passed over. A root tab whose
    // patcher has an empty title and the name "synth" reads "synth (root)".
    t_symbol* name = p ? nonempty(p->title) : nullptr;
    if (!name && p)
        name = nonempty(p->name);
    if (!name)
        name = gensym("unnamed");
    if (t->host && t->host == t->tabpatcher) {
        char text[2048];
        // Limited to the buffer: a longer name is cut and may lose the suffix.
        snprintf(text, sizeof(text), "%s (root)", name->name);
        name = gensym(text);
    }
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc))
        return -1;
    atom_setsym(*argv, name);
    return 0;
}

extern "C" void patchertabimpl_initclass(void)
{
    if (s_tab_class)
        return;
    t_class* c = class_new("patchertabimpl", nullptr, (method)patchertabimpl_free,
                           (long)sizeof(t_patchertab), nullptr, 0, 0);
    class_obexoffset_set(c, (long)offsetof(t_patchertab, obex));
    class_addmethod(c, (method)patchertabimpl_notify, "notify", A_CANT, 0);
    class_addattr(c, attr_offset_new("tabpatcher", gensym("object"), 0, nullptr, nullptr,
                                     (long)offsetof(t_patchertab, tabpatcher)));
    class_addattr(c, attribute_new("tabname", gensym("symbol"),
                                   ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                   (method)patchertabimpl_attrget_tabname, nullptr));
    class_register(gensym("nobox"), c);
    // Set last, since this pointer marks the class as ready both for the early return above and
    // for as_tab.
    s_tab_class = c;
}

// ---- the host's list ----

// The root tab first; then by the left edge of the boxes, then their top.
extern "C" long jpatcher_addtab_cmpfun(void* a, void* b)
{
    t_object* ba = box_of(as_tab(static_cast<t_object*>(a)));
    t_object* bb = box_of(as_tab(static_cast<t_object*>(b)));
    if (!ba)
        return 1;
    if (!bb)
        return 0;
    t_rect ra{}, rb{};
    jbox_get_patching_rect(ba, &ra);
    jbox_get_patching_rect(bb, &rb);
    if (ra.x != rb.x)
        return ra.x < rb.x;
    return ra.y < rb.y;
}

extern "C" void jpatcher_addtab(t_object* host, t_object* tab)
{
    t_jpatcher* x = as_patcher(host);
    if (!x || !tab)
        return;
    if (!x->tabs) {
        x->tabs = linklist_new();
        if (!x->tabs)
            return;
        // The list refers to its tabs without owning them, so freeing it leaves them alive.
        linklist_flags(x->tabs, OBJ_FLAG_REF);
        // Needs x->tabs to be set already: without a list the call would only store the flag. It
        // comes back into this function to insert the root tab, and the existing list keeps that
        // inner call out of this block. With the root tab shown, adding a first subpatcher tab
        // therefore notifies twice.
        jpatcher_set_showrootpatcherontab(host, x->showrootpatcherontab);
        object_attr_setdisabled(host, gensym("showontab"), 1);
    }
    // A tab already listed is not inserted twice. A new one goes before the first tab it must
    // precede: with boxes at x 10, 50 and 90, one at 30 gets index 1, and one at 50 with the same
    // top as its twin gets index 2.
    if (linklist_objptr2index(x->tabs, tab) < 0) {
        long at = 0;
        for (long n = (long)linklist_getsize(x->tabs); at < n; at++)
            if (jpatcher_addtab_cmpfun(tab, linklist_getindex(x->tabs, at)))
                break;
        linklist_insertindex(x->tabs, tab, at);
    }
    jpatcher_patchernotify(host, gensym("tabschanged"));
}

extern "C" void jpatcher_removetab(t_object* host, t_object* tab)
{
    t_jpatcher* x = as_patcher(host);
    if (!x || !x->tabs || !tab)
        return;
    linklist_chuckobject(x->tabs, tab);
    // A root tab alone is not worth a list, so both go.
    if (x->tab && linklist_getsize(x->tabs) == 1 && linklist_getindex(x->tabs, 0) == x->tab) {
        t_object* root = x->tab;
        linklist_chuckobject(x->tabs, root);
        x->tab = nullptr;
        // Clearing the host first keeps patchertabimpl_free from calling back into this function
        // while the list is being taken down.
        if (t_patchertab* r = as_tab(root))
            r->host = nullptr;
        object_free(root);
        object_free(x->tabs);
        x->tabs = nullptr;
    }
    jpatcher_patchernotify(host, gensym("tabschanged"));
}

extern "C" void jpatcher_resorttabs(t_object* host)
{
    t_jpatcher* x = as_patcher(host);
    // Moves that leave the order unchanged stop here, so dragging a box notifies only when tabs
    // really change places.
    if (!x || !x->tabs || tabs_in_order(x->tabs))
        return;
    linklist_sort(x->tabs, jpatcher_addtab_cmpfun);
    jpatcher_patchernotify(host, gensym("tabschanged"));
}

extern "C" void jpatcher_set_showrootpatcherontab(t_object* p, long flag)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return;
    // Stored even when there is no list; jpatcher_addtab passes it back in when it makes one.
    x->showrootpatcherontab = flag ? 1 : 0;
    if (!x->tabs)
        return;
    if (!x->tab)
        x->tab = patchertabimpl_new(p, x->showrootpatcherontab);
    else
        patchertabimpl_setshowontab(x->tab, x->showrootpatcherontab);
    // Needed after both branches: a new tab is in no list yet, and one switched from hidden to
    // shown has only had its flag set. For a hidden tab the call adds nothing.
    patchertabimpl_addtab(x->tab, p);
}

// ---- the patcher's attributes ----

extern "C" t_kiv_err jpatcher_attrset_showontab(t_object* p, void*, long argc,
                                                t_atom* argv)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return -1;
    // No value counts as 0 here, whereas jpatcher_attrset_showrootpatcherontab leaves its flag
    // unchanged in that case.
    long flag = argc && argv ? (long)atom_getlong(argv) : 0;
    if (x->tab)
        patchertabimpl_setshowontab(x->tab, flag != 0);
    else
        x->tab = patchertabimpl_new(p, flag != 0);
    // Without a box there is no parent to list the tab; the record keeps the flag until
    // jpatcher_tab_embedded adds it.
    t_object* parent = x->box ? jpatcher_get_parentpatcher(p) : nullptr;
    if (x->tab && parent)
        patchertabimpl_addtab(x->tab, parent);
    return 0;
}

extern "C" t_kiv_err jpatcher_attrget_showontab(t_object* p, void*, long* argc,
                                                t_atom** argv)
{
    t_jpatcher* x = as_patcher(p);
    char alloc = 0;
    if (!x || atom_alloc(argc, argv, &alloc))
        return -1;
    atom_setlong(*argv, x->tab ? patchertabimpl_getshowontab(x->tab) : 0);
    return 0;
}

extern "C" t_kiv_err jpatcher_attrset_showrootpatcherontab(t_object* p, void*,
                                                           long argc, t_atom* argv)
{
    if (!as_patcher(p))
        return -1;
    if (argc && argv)
        jpatcher_set_showrootpatcherontab(p, atom_getlong(argv) != 0);
    return 0;
}

extern "C" t_kiv_err jpatcher_attrget_showrootpatcherontab(t_object* p, void*,
                                                           long* argc, t_atom** argv)
{
    t_jpatcher* x = as_patcher(p);
    char alloc = 0;
    if (!x || atom_alloc(argc, argv, &alloc))
        return -1;
    atom_setlong(*argv, x->showrootpatcherontab);
    return 0;
}

// ---- hooks of the patcher's own code ----

extern "C" void jpatcher_tab_embedded(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (x && x->tab && x->box)
        if (t_object* parent = jpatcher_get_parentpatcher(p))
            patchertabimpl_addtab(x->tab, parent);
}

extern "C" void jpatcher_tab_free(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return;
    // Subpatchers go before their parent, so the list holds at most the root tab.
    if (x->tabs) {
        // The tabs outlive the list, so their host links are cleared before it is freed; otherwise
        // freeing one later would reach back into this patcher.
        for (t_object* t : ListWalk(x->tabs))
            if (t_patchertab* r = as_tab(t))
                r->host = nullptr;
        object_free(x->tabs);
        x->tabs = nullptr;
    }
    if (x->tab) {
        // If this patcher is still listed in its parent, freeing the record takes it out of the
        // parent's list through patchertabimpl_free.
        t_object* own = x->tab;
        x->tab = nullptr;
        object_free(own);
    }
}

extern "C" void jpatcher_tab_titlechanged(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (x && x->tab)
        patchertabimpl_updatename(x->tab);
}
