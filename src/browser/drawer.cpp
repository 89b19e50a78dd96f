// drawer.cpp: the drawer controller of a patcher window's view. It makes the
// drawer's tool views on first use, asks its owner view to show them, and
// watches every view it keeps, so that a view freed elsewhere is never read
// again. The drawer width is one value for every drawer and the preference.

#include "browser/drawer.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/prefs_internal.h"
#include "browser/explorer.h"
#include "dataview/inspector_windows.h"
#include "docs/refpage.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "object/attr_give.h"
#include "tools/console.h"
#include "tools/tool_panel.h"

namespace {

// Decides which tool view a patcher window's drawer shows, and makes, keeps and closes those
// views. A tab click goes to drawercontroller_clicked, which lets the patcher's associated object
// act first and otherwise calls the opener for that title. The opener makes or reuses its view,
// and drawercontroller_openview asks the owner to show one. The watched fields are set through
// keep, which pairs attaching with detaching, and drawer_notify clears them when a watched object
// is freed. The class and the translated titles are shared by all controllers, and
// drawercontroller_initclass must set them up first.
struct t_drawercontroller {
    t_object ob;
    // Set by drawercontroller_new after creation and not watched, so it must stay valid as long as
    // the controller is used. It is null until then.
    t_object* owner;
    t_object* explorerview;
    t_object* consoleview;
    t_object* inspectorview;
    t_object* referenceview;
    // Set through the activeview attribute. It may be the same object as one of the views above,
    // which is why keep looks at the other fields before detaching.
    t_object* activeview;
    t_symbol* activeviewname;
    // What stands behind the views: the drawer's own explorer and the
    // reference window whose view the drawer shows.
    t_object* explorer;
    t_object* reference;
};

t_symbol* S(const char* s) { return gensym(s); }

t_class* s_class = nullptr;
t_atom_long s_drawerwidth = 400;
char s_newpatchershowsdrawer = 1;
char s_helppatchershowsdrawer = 1;
bool s_prefsdefined = false;

enum { kExplorer, kInspector, kReference, kConsole, kTitles };
const char* const kTitleText[kTitles] = {"Explorer", "Inspector", "Reference", "Kiv"};
t_symbol* s_title[kTitles];

// Null, objects of other classes and calls before the class exists all give null, so the public
// functions test this result instead of checking the controller themselves.
t_drawercontroller* as_controller(t_object* o)
{
    return o && s_class && object_class(o) == s_class ? reinterpret_cast<t_drawercontroller*>(o)
                                                      : nullptr;
}

// Each watched object is attached once, whichever fields hold it.
bool holds(t_drawercontroller* x, t_object* o)
{
    // This list and the ones in forget and close_made must name the same fields. One missing here
    // would be detached while still held; one missing in forget would go on pointing at a freed
    // object.
    for (t_object* f : {x->explorerview, x->consoleview, x->inspectorview, x->referenceview,
                        x->activeview, x->reference})
        if (f == o)
            return true;
    return false;
}

// Sets a field, attaching to the new object and letting the old one go
// when no other field still holds it.
void keep(t_drawercontroller* x, t_object** field, t_object* o)
{
    t_object* old = *field;
    if (old == o)
        return;
    *field = o;
    // The field already has its new value here, so holds sees the old object just in other fields.
    // If consoleview and activeview are both V, setting activeview to W leaves V attached for
    // consoleview; when consoleview is cleared too, V is detached.
    if (old && !holds(x, old))
        object_detach_byptr(x, old);
    if (o)
        toolpanel_attach(&x->ob, o);
}

// Clears the fields without detaching, as the object is going away. One object can sit in several
// fields, so the loop doesn't stop at the first match.
void forget(t_drawercontroller* x, t_object* gone)
{
    for (t_object** f : {&x->explorerview, &x->consoleview, &x->inspectorview, &x->referenceview,
                         &x->activeview, &x->reference})
        if (*f == gone)
            *f = nullptr;
}

t_kiv_err activeview_set(t_drawercontroller* x, t_object*, long ac, t_atom* av)
{
    t_object* view = ac > 0 && av && atom_gettype(av) == A_OBJ ? (t_object*)atom_getobj(av)
                                                                : nullptr;
    keep(x, &x->activeview, view);
    return 0;
}

t_object* owner_patcher(t_drawercontroller* x)
{
    return x->owner ? patcherview_get_patcher(x->owner) : nullptr;
}

t_object* associated_owner(t_drawercontroller* x)
{
    t_object* p = owner_patcher(x);
    return p ? (t_object*)object_method(p, S("getassoc")) : nullptr;
}

// An associated object that answers drawertabs decides the tabs alone, even with an empty list.
// With no such object, or if reading fails, the four titles are used in the order of the enum.
// Either way the atoms read are freed here.
std::vector<t_symbol*> tabs_of(t_drawercontroller* x)
{
    std::vector<t_symbol*> tabs;
    if (t_object* assoc = associated_owner(x)) {
        long ac = 0;
        t_atom* av = nullptr;
        if (object_attr_get(assoc, S("drawertabs")) &&
            object_attr_getvalueof(assoc, S("drawertabs"), &ac, &av) == 0) {
            // The owner's list is outside input: only its names are tabs.
            for (long i = 0; i < ac; i++)
                if (atom_gettype(av + i) == A_SYM)
                    tabs.push_back(atom_getsym(av + i));
            if (av)
                sysmem_freeptr(av);
            return tabs;
        }
        if (av)
            sysmem_freeptr(av);
    }
    for (t_symbol* t : s_title)
        tabs.push_back(t);
    return tabs;
}

t_kiv_err tabs_get(t_drawercontroller* x, t_object*, long* ac, t_atom** av)
{
    std::vector<t_symbol*> tabs = tabs_of(x);
    std::vector<t_atom> a(tabs.size());
    for (size_t i = 0; i < tabs.size(); i++)
        atom_setsym(&a[i], tabs[i]);
    return attr_give_atoms(ac, av, (long)a.size(), a.data());
}

// Serves as getter for both the attribute and the preference, so the object arguments, which
// differ between the two, are ignored.
t_kiv_err width_get(t_object*, t_object*, long* ac, t_atom** av)
{
    return attr_give_long(ac, av, s_drawerwidth);
}

t_kiv_err width_set(t_object*, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    s_drawerwidth = atom_getlong(av);
    return 0;
}

// Runs at each drawercontroller_initclass and does nothing until the preferences class exists.
// Once it has gone through, the flag stops a second definition.
void define_preferences()
{
    if (s_prefsdefined || !preferences_class())
        return;
    s_prefsdefined = true;
    const long flags = PREFERENCES_FLAGS_INVISIBLE;
    preferences_defineoption("newpatchershowsdrawer", "New Patcher Shows Sidebar", "Interface",
                             &s_newpatchershowsdrawer, nullptr, flags);
    preferences_defineoption("helppatchershowsdrawer", "Help Patcher Shows Sidebar", "Interface",
                             &s_helppatchershowsdrawer, nullptr, flags);
    preferences_define("drawerwidth", "long", "Patcher Drawer Width", nullptr, "Drawer", 0,
                       (method)width_get, (method)width_set, flags);
}

void set_activeviewname(t_drawercontroller* x, t_symbol* name)
{
    object_attr_setsym(&x->ob, S("activeviewname"), name);
}

t_object* current_tab_view(t_drawercontroller* x)
{
    t_object* view = nullptr;
    if (x->owner)
        object_method(x->owner, S("currenttabpatcherview"), &view);
    return view ? view : x->owner;
}

// The views the drawer made are closed with what stands behind them: the
// explorer's window patcher, the console view's patcher, the reference
// window.
void close_made(t_drawercontroller* x)
{
    // The patchers are read from the views first, because the loop below clears the fields. The
    // watched objects are detached before anything is freed, so freeing them doesn't notify this
    // controller while it closes. The inspector view is let go of but not freed here.
    t_object* explorerpatcher =
        x->explorerview ? patcherview_get_patcher(x->explorerview) : nullptr;
    t_object* consolepatcher = x->consoleview ? patcherview_get_patcher(x->consoleview) : nullptr;
    t_object* explorer = x->explorer;
    t_object* reference = x->reference;
    for (t_object** f : {&x->explorerview, &x->consoleview, &x->inspectorview, &x->referenceview,
                         &x->activeview, &x->reference})
        keep(x, f, nullptr);
    x->explorer = nullptr;
    if (explorerpatcher)
        object_free(explorerpatcher);
    if (explorer)
        object_free(explorer);
    if (consolepatcher)
        object_free(consolepatcher);
    if (reference)
        object_free(reference);
}

void* drawer_notify(t_drawercontroller* x, t_symbol*, t_symbol* msg, void* sender, void*)
{
    if (msg == S("free") && sender)
        forget(x, (t_object*)sender);
    return nullptr;
}

void* drawer_new(t_symbol*, long, t_atom*)
{
    auto* x = static_cast<t_drawercontroller*>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->activeviewname = S("");
    return x;
}

void drawer_free(t_drawercontroller* x) { close_made(x); }

// The reference's name: the first selected object's help name, else the
// patcher's file name without its suffix.
std::string reference_name(t_drawercontroller* x)
{
    t_object* view = current_tab_view(x);
    long ac = 0;
    t_atom* av = nullptr;
    std::string name;
    // A selection settles the result: if its first entry has no object behind it, the name stays
    // empty and the file name isn't tried.
    if (view && object_attr_getvalueof(view, S("selectedboxes"), &ac, &av) == 0 && ac > 0) {
        t_object* box = atom_gettype(av) == A_OBJ ? (t_object*)atom_getobj(av) : nullptr;
        if (t_object* o = box ? jbox_get_object(box) : nullptr) {
            char help[512] = "";
            object_gethelpfilename(o, help);
            help[sizeof(help) - 1] = 0;
            name = help;
        }
    } else if (t_object* p = view ? patcherview_get_patcher(view) : nullptr) {
        t_symbol* file = jpatcher_get_filename(p);
        if (file && file->name[0]) {
            name = file->name;
            size_t dot = name.rfind('.');
            // Cuts at the last dot, so "a.b.txt" gives "a.b". A dot at position 0 doesn't count,
            // so ".foo" stays whole. The limit of 511 matches what the help buffer above can hold.
            if (dot != std::string::npos && dot > 0)
                name.resize(dot);
            if (name.size() > 511)
                name.resize(511);
        }
    }
    if (av)
        sysmem_freeptr(av);
    return name;
}

}  // namespace

extern "C" void drawercontroller_initclass(void)
{
    if (!s_class) {
        t_class* c = class_new("drawercontroller", (method)drawer_new, (method)drawer_free,
                               (long)sizeof(t_drawercontroller), nullptr, A_GIMME, 0);
        class_addmethod(c, (method)drawer_notify, "notify", A_CANT, 0);
        class_addattr(c, attr_offset_new("activeview", S("object"), 0, nullptr,
                                         (method)activeview_set,
                                         (long)offsetof(t_drawercontroller, activeview)));
        class_addattr(c, attr_offset_new("activeviewname", S("symbol"), 0, nullptr, nullptr,
                                         (long)offsetof(t_drawercontroller, activeviewname)));
        class_addattr(c, attribute_new("tabs", S("symbol"), ATTR_FLAG_NOSET, (method)tabs_get,
                                       nullptr));
        class_addattr(c, attribute_new("drawerwidth", S("long"), 0, (method)width_get,
                                       (method)width_set));
        class_register(S("nobox"), c);
        // The translated titles are interned once and later compared by pointer in
        // drawercontroller_clicked, so they must be filled before tabs_of hands them out.
        for (int i = 0; i < kTitles; i++)
            s_title[i] = gensym_tr(kTitleText[i]);
        s_class = c;
    }
    define_preferences();
}

extern "C" t_object* drawercontroller_new(t_object* view)
{
    drawercontroller_initclass();
    auto* x = static_cast<t_drawercontroller*>(object_new(S("nobox"), S("drawercontroller")));
    if (!x)
        return nullptr;
    x->owner = view;
    return &x->ob;
}

extern "C" t_symbol* drawercontroller_defaulttab(t_object* controller)
{
    t_drawercontroller* x = as_controller(controller);
    std::vector<t_symbol*> tabs = x ? tabs_of(x) : std::vector<t_symbol*>();
    return tabs.empty() ? S("") : tabs[0];
}

extern "C" void drawercontroller_clicked(t_object* controller, t_symbol* title)
{
    t_drawercontroller* x = as_controller(controller);
    if (!x || !title)
        return;
    if (t_object* assoc = associated_owner(x)) {
        set_activeviewname(x, title);
        long handled = 0;
        // The associated object gets the click first and stops the standard action by writing a
        // nonzero value into handled. If it leaves 0, one of the four titles still opens its
        // standard view, while another title has just set activeviewname.
        if (object_getmethod(assoc, S("drawertabclicked"))) {
            object_method(assoc, S("drawertabclicked"), x->owner, title, &handled);
            if (handled)
                return;
        }
    }
    if (title == s_title[kExplorer])
        drawercontroller_objectexplorer(controller, 1, 0, 0);
    else if (title == s_title[kInspector])
        drawercontroller_inspector(controller, 1, 0);
    else if (title == s_title[kReference])
        drawercontroller_reference(controller, 1);
    else if (title == s_title[kConsole])
        drawercontroller_kivwindow(controller, 1);
}

// Shows the explorer that explorer_get returns, not the one a drawer makes for itself. It is bound
// to the symbol below if nothing is bound there yet; an existing binding is left alone. Returns -1
// when there is no explorer.
long drawer_showexplorer(t_object* view, double px, double py)
{
    t_object* explorer = explorer_get();
    if (!explorer)
        return -1;
    t_symbol* bound = S("##explorer##");
    if (!bound->thing)
        bound->thing = explorer;
    // Its doubles travel as doubles: called through the method itself.
    typedef void (*settarget_fn)(t_object*, t_object*, double, double);
    if (auto fn = (settarget_fn)object_getmethod(explorer, S("settarget")))
        fn(explorer, view, px, py);
    object_method(explorer, S("show"), (void*)0);
    return 0;
}

extern "C" long drawercontroller_objectexplorer(t_object* controller, long draweropen, double px,
                                                double py)
{
    t_drawercontroller* x = as_controller(controller);
    if (!x)
        return -1;
    if (!drawercontroller_shouldopenindrawer(draweropen))
        return drawer_showexplorer(x->owner, px, py);
    set_activeviewname(x, s_title[kExplorer]);
    // The explorer and its view are made separately. If the view was freed elsewhere, explorerview
    // is null and the next call asks the same explorer for another one. The target is set on each
    // call, also for a reused view, so it follows the latest position.
    if (!x->explorerview) {
        if (!x->explorer) {
            explorer_initclass();
            x->explorer = (t_object*)object_new(S("box"), S("explorer"));
        }
        if (!x->explorer)
            return -1;
        keep(x, &x->explorerview, (t_object*)object_method(x->explorer, S("show"), (void*)1));
        object_attr_setobj(x->explorer, S("ownerpatcherview"), x->owner);
    }
    if (!x->explorerview)
        return -1;
    typedef void (*settarget_fn)(t_object*, t_object*, double, double);
    if (auto fn = (settarget_fn)object_getmethod(x->explorer, S("settarget")))
        fn(x->explorer, x->owner, px, py);
    drawercontroller_openview(controller, x->explorerview);
    return 0;
}

extern "C" void drawercontroller_inspector(t_object* controller, long draweropen, long editname)
{
    t_drawercontroller* x = as_controller(controller);
    if (!x)
        return;
    bool indrawer = drawercontroller_shouldopenindrawer(draweropen);
    if (indrawer)
        set_activeviewname(x, s_title[kInspector]);
    t_object* view = current_tab_view(x);
    long ac = 0;
    t_atom* av = nullptr;
    if (view)
        object_attr_getvalueof(view, S("selectedboxes"), &ac, &av);
    // The current tab's selection is handed over as atoms and freed below, after its last use. If
    // no controller comes back, the earlier inspector view stays; otherwise keep takes whatever
    // inspectorcontroller_vis returns, and a null result clears the field.
    if (t_inspectorcontroller* ic = inspectorcontroller_setup(view, ac, av, indrawer ? 1 : 0))
        keep(x, &x->inspectorview, inspectorcontroller_vis(ic, editname));
    if (av)
        sysmem_freeptr(av);
}

// The second argument has no effect: the reference goes to the drawer either way.
extern "C" void drawercontroller_reference(t_object* controller, long)
{
    t_drawercontroller* x = as_controller(controller);
    if (!x)
        return;
    std::string name = reference_name(x);
    // A non-empty name rebuilds the window even if it is the same as before. An empty name reuses
    // the view there is, or makes a first one under the empty name.
    if (!name.empty() || !x->referenceview) {
        if (t_object* old = x->reference) {
            keep(x, &x->reference, nullptr);
            object_free(old);
        }
        t_atom a[3];
        atom_setsym(a, gensym(name.c_str()));
        atom_setlong(a + 1, 0);
        atom_setobj(a + 2, x->owner);
        if (auto* w = (t_object*)object_new_typed(S("nobox"), S("refbarwindow"), 3, a)) {
            keep(x, &x->reference, w);
            keep(x, &x->referenceview, (t_object*)object_method(w, S("makepatcherview"), (void*)1));
        }
    }
    set_activeviewname(x, s_title[kReference]);
    if (x->referenceview)
        drawercontroller_openview(controller, x->referenceview);
    else if (x->owner)
        object_method(x->owner, S("deactivatedrawerview"));
}

// Without a valid controller jkivwindow_show takes over, so null may be passed here. For the
// drawer, one console view is made on first use and reused until it is freed or the controller
// closes.
extern "C" void drawercontroller_kivwindow(t_object* controller, long draweropen)
{
    t_drawercontroller* x = as_controller(controller);
    if (!x || !drawercontroller_shouldopenindrawer(draweropen)) {
        jkivwindow_show();
        return;
    }
    set_activeviewname(x, s_title[kConsole]);
    if (!x->consoleview)
        keep(x, &x->consoleview, jkivwindow_makeview(S("")));
    if (x->consoleview)
        drawercontroller_openview(controller, x->consoleview);
}

// Does nothing without an owner or a view. The controller doesn't record the active view here;
// that happens through the activeview attribute.
extern "C" void drawercontroller_openview(t_object* controller, t_object* view)
{
    t_drawercontroller* x = as_controller(controller);
    if (x && x->owner && view)
        object_method(x->owner, S("opendrawerwithpatcherview"), view);
}

extern "C" long drawercontroller_shouldopenindrawer(long flag) { return flag != 0; }

// Copies the pointers as they are at the moment of the call, without attaching to them. A null or
// foreign controller gives empty parts.
DrawerParts drawercontroller_test_parts(t_object* controller)
{
    DrawerParts p{};
    if (t_drawercontroller* x = as_controller(controller)) {
        p.explorerview = x->explorerview;
        p.consoleview = x->consoleview;
        p.inspectorview = x->inspectorview;
        p.referenceview = x->referenceview;
        p.explorer = x->explorer;
        p.reference = x->reference;
    }
    return p;
}
