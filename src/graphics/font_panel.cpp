// font_panel.cpp: the font panel object. It follows the active window's
// view, takes that view's selection as its targets, shows their font in the
// font panel window and applies what the user picks to every target, as one
// undoable edit when the targets are boxes. It also keeps the recent and
// favourite font lists.

#include "graphics/font_panel.h"

#include <cstring>
#include <vector>

#include "app/prefs_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/json.h"
#include "kiv/memory.h"
#include "kiv/message_text.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "kernel/message_text_internal.h"
#include "shell/panels.h"

#include <map>

// Ties together the application object, whose attribute changes tell what was picked and which
// window is active, a view whose selection supplies the targets, and the targets themselves.
// Changes arrive in fontpanel_notify, which either rereads the targets from the view or passes a
// picked value on to fontpanel_setattr. New targets go through fontpanel_settarget, which has
// fontpanel_refresh show their font in the window. The public functions share the instance in
// s_fontpanel, and those that only report or redraw do not create it. The client window functions
// give other window classes font attributes, with the values kept in a map keyed by window.
extern "C" struct _fontpanel {
    t_object ob;
    // Owned array of plain object pointers. The panel does not attach to the targets, so it gets
    // no notice from them and relies on the view to tell when they change.
    t_object** targets;
    long count;
    // Attached to while it is set, so this pointer may only be changed together with an attach or
    // a detach.
    t_object* view;
    // Set between the view's "startdrag" and "enddrag"; selection changes are ignored meanwhile.
    char dragging;
    t_dictionary* recent;
    t_dictionary* favorites;
};

namespace {

t_class* s_fontpanel_class = nullptr;
t_fontpanel* s_fontpanel = nullptr;

const char kRecentFile[] = "recentfonts.kivfonts";
const char kFavoriteFile[] = "favoritefonts.kivfonts";

t_symbol* S(const char* s) { return gensym(s); }
t_object* kiv_object() { return gensym("kiv")->thing; }

// A list file that is there but cannot be read is kept aside by the save
// at shutdown, which would replace it.
t_dictionary* read_list(const char* name)
{
    // The path is filled by the first call and used by the second, so their order matters. If
    // either fails, the caller gets an empty dictionary to collect names in.
    short path = 0;
    t_dictionary* d = nullptr;
    if (preferences_path("", 0, &path) == 0 && prefs_readstore(name, path, &d) == 0)
        return d;
    return dictionary_new();
}

void add_name(t_dictionary* d, t_symbol* name)
{
    // The font name is the key, so a list holds a name once: picking a listed font again changes
    // nothing.
    if (!d || !name || name == S("") || dictionary_hasentry(d, name))
        return;
    dictionary_appendsym(d, name, S(""));
}

void fontpanel_settarget(t_fontpanel* x, long count, t_atom* av)
{
    // The old array goes before the new atoms are looked at, so a count of 0 or null atoms simply
    // clears the targets.
    sysmem_freeptr(x->targets);
    x->targets = nullptr;
    x->count = 0;
    if (count > 0 && av) {
        // There is room for every atom, but atoms that hold no object are skipped and the rest
        // close up. With three atoms of which the second is a number, count ends as 2 and slots 0
        // and 1 are filled.
        x->targets = (t_object**)sysmem_newptrclear(count * (long)sizeof(t_object*));
        for (long i = 0; i < count; i++)
            if (atom_gettype(av + i) == A_OBJ && atom_getobj(av + i))
                x->targets[x->count++] = (t_object*)atom_getobj(av + i);
    }
    // An empty target list leaves the window showing the last font.
    if (x->count > 0)
        fontpanel_refresh();
}

void fontpanel_checkselection(t_fontpanel* x)
{
    // Without a view there is nobody to ask, and the present targets stay.
    if (!x->view)
        return;
    long ac = 0;
    t_atom* av = nullptr;
    // The view answers "fonttarget" with atoms allocated for this call. fontpanel_settarget copies
    // the object pointers out of them, so they can be freed right after it.
    object_attr_getvalueof(x->view, S("fonttarget"), &ac, &av);
    fontpanel_settarget(x, ac, av);
    sysmem_freeptr(av);
}

void fontpanel_dropview(t_fontpanel* x)
{
    // Detaching needs the pointer, so it comes before the field is cleared. The targets are left
    // alone here; callers that want them gone clear them as well.
    if (x->view)
        object_detach_byptr(x, x->view);
    x->view = nullptr;
}

void fontpanel_setview(t_fontpanel* x, t_object* view, bool readselection)
{
    // With a view already set, the same view changes nothing, and a window that inspects the
    // present targets does not take over either. Otherwise the old view is detached before the new
    // one is considered.
    if (x->view) {
        if (view == x->view)
            return;
        if (view) {
            // An inspector showing the very objects targeted keeps the view.
            t_object* owner = object_attr_getobj(view, S("owner"));
            if (owner && x->count > 0) {
                // "matchinspectees" takes the targets as atoms, so they are wrapped in a temporary
                // array. A nonzero answer keeps both view and targets, so that opening an
                // inspector on the selected boxes does not take the panel away from them.
                std::vector<t_atom> atoms((size_t)x->count);
                for (long i = 0; i < x->count; i++)
                    atom_setobj(&atoms[(size_t)i], x->targets[i]);
                if (object_method(owner, S("matchinspectees"), (void*)(t_ptr_int)x->count,
                                  atoms.data()))
                    return;
            }
        }
        fontpanel_dropview(x);
    }
    // No view, as when no window is active, also means no targets.
    if (!view) {
        fontpanel_settarget(x, 0, nullptr);
        return;
    }
    // Only patcher views and windows that declare themselves font clients can become the view,
    // since these are the ones expected to answer "fonttarget".
    if (object_classname(view) == S("patcherview") ||
        object_attr_getlong(view, S("fontpanel_isclientwindow"))) {
        object_attach_byptr_register(x, view, S("nobox"));
        x->view = view;
        if (readselection)
            fontpanel_checkselection(x);
    }
}

void fontpanel_activewindow(t_fontpanel* x, t_object* window)
{
    // The active window is not itself the view: its "getassoc" answer is. A null window gives a
    // null view, which clears the targets.
    t_object* view = window ? (t_object*)object_method(window, S("getassoc")) : nullptr;
    fontpanel_setview(x, view, true);
}

bool is_box_target(t_object* t, t_object** controller)
{
    // A target counts as a box when its class is found in the "box" name space. It also needs a
    // patcher with a controller, because the edit is made through that controller.
    if (!t || !class_findbyname(S("box"), object_classname(t)))
        return false;
    t_object* patcher = jbox_get_patcher(t);
    *controller = patcher ? jpatcher_get_controller(patcher) : nullptr;
    return *controller != nullptr;
}

bool values_differ(t_object* t, t_symbol* attr, long ac, t_atom* av)
{
    long oc = 0;
    t_atom* ov = nullptr;
    // A failed read or another number of atoms counts as a difference, so the loop compares atoms
    // only when both arrays have ac of them.
    bool differ = object_attr_getvalueof(t, attr, &oc, &ov) != 0 || oc != ac;
    for (long i = 0; !differ && i < ac; i++)
        differ = !atom_equal(ov + i, av + i);
    sysmem_freeptr(ov);
    return differ;
}

// Sets an attribute on the targets; whether anything was set.
bool fontpanel_setattr(t_fontpanel* x, t_symbol* attr, long ac, t_atom* av)
{
    if (x->count <= 0)
        return false;
    t_object* controller = nullptr;
    // The first target alone decides the route. If it is a box, its controller makes the edit for
    // the whole list; otherwise the attribute is set on each target directly, without a
    // transaction.
    if (is_box_target(x->targets[0], &controller)) {
        std::vector<t_atom> changed;
        // Only boxes whose value would really change go into the edit. If ten boxes are selected
        // and seven already have the size, the transaction holds three.
        for (long i = 0; i < x->count; i++)
            if (values_differ(x->targets[i], attr, ac, av)) {
                t_atom a;
                atom_setobj(&a, x->targets[i]);
                changed.push_back(a);
            }
        // Returning before the transaction begins keeps a pick that changes nothing from leaving
        // an empty undo step.
        if (changed.empty())
            return false;
        // The begin and end calls must stay paired around the edit; they make the change of
        // several boxes a single step to undo.
        jpatchercontroller_begintransaction_localized(controller, S("changefont"));
        jpatchercontroller_setattr(controller, (long)changed.size(), changed.data(), attr, ac, av);
        jpatchercontroller_endtransaction(controller);
        return true;
    }
    for (long i = 0; i < x->count; i++)
        object_attr_setvalueof(x->targets[i], attr, ac, av);
    return true;
}

void fontpanel_kivchanged(t_fontpanel* x, t_object* kiv, t_symbol* name)
{
    bool changed = false;
    t_atom a;
    // This branch and "quitting" return early, because they do not edit a font and the targets
    // need no "fontinfochanged". The picks fall through to the end of the method.
    if (name == S("activewindow")) {
        fontpanel_activewindow(x, object_attr_getobj(kiv, S("activewindow")));
        return;
    } else if (name == S("fontpanelfontname")) {
        t_symbol* font = object_attr_getsym(kiv, name);
        // The font becomes a recent one even when there are no targets or they already use it.
        fontpanel_addrecent(font);
        atom_setsym(&a, font);
        changed = fontpanel_setattr(x, S("fontname"), 1, &a);
    } else if (name == S("fontpanelfontsize")) {
        atom_setfloat(&a, object_attr_getfloat(kiv, name));
        changed = fontpanel_setattr(x, S("fontsize"), 1, &a);
    } else if (name == S("fontpanelfontface")) {
        atom_setlong(&a, object_attr_getlong(kiv, name));
        changed = fontpanel_setattr(x, S("fontface"), 1, &a);
    } else if (name == S("fontpanelfontcolor")) {
        // The colour is passed on with as many atoms as the application object gave, and the atoms
        // are freed whether or not the read succeeded.
        long ac = 0;
        t_atom* av = nullptr;
        if (object_attr_getvalueof(kiv, name, &ac, &av) == 0 && ac > 0)
            changed = fontpanel_setattr(x, S("textcolor"), ac, av);
        sysmem_freeptr(av);
    } else if (name == S("quitting")) {
        if (object_attr_getlong(kiv, name))
            fontpanel_hide();
        return;
    }
    // Sent once the values are in place, so a target that reads its font in response finds the new
    // one. When boxes were edited, targets that already had the value are told too.
    if (changed)
        for (long i = 0; i < x->count; i++)
            object_method(x->targets[i], S("fontinfochanged"));
}

t_kiv_err fontpanel_notify(t_fontpanel* x, t_symbol*, t_symbol* msg, void* sender, void* data)
{
    if (msg == S("free")) {
        // The targets came with the view and are not watched on their own, so they are dropped
        // together with it.
        if (x->view) {
            fontpanel_dropview(x);
            fontpanel_settarget(x, 0, nullptr);
        }
        return 0;
    }
    t_object* kiv = kiv_object();
    if (msg == S("attr_modified")) {
        // For "attr_modified" the data is the attribute object, and its name tells what changed.
        auto* name = data ? (t_symbol*)object_method(data, S("getname")) : nullptr;
        if (!name)
            return 0;
        // The same message comes from two senders: the application object reports picks and window
        // changes, the view reports selection changes.
        if (sender == kiv)
            fontpanel_kivchanged(x, kiv, name);
        else if (sender == x->view && !x->dragging &&
                 (name == S("fonttarget") || name == S("selectedboxes") || name == S("editbox")))
            fontpanel_checkselection(x);
    } else if (sender == x->view && msg == S("startdrag")) {
        x->dragging = 1;
    } else if (sender == x->view && msg == S("enddrag")) {
        x->dragging = 0;
        // The selection may have changed many times during the drag; it is read once, now that it
        // has settled.
        fontpanel_checkselection(x);
    }
    return 0;
}

void fontpanel_set(t_fontpanel* x, long count, t_atom* av, t_object* view)
{
    // Takes the view as given, without the class and inspector tests of fontpanel_setview, because
    // the caller has already chosen it. A null view leaves the panel with targets but no view.
    if (x->view != view) {
        fontpanel_dropview(x);
        if (view) {
            object_attach_byptr_register(x, view, S("nobox"));
            x->view = view;
        }
    }
    fontpanel_settarget(x, count, av);
}

void fontpanel_show(t_fontpanel* x)
{
    // The window has to be visible first, since fontpanel_refresh does nothing while it is hidden.
    fontpanel_platform_makevisible(1);
    std::vector<t_atom> atoms((size_t)x->count);
    for (long i = 0; i < x->count; i++)
        atom_setobj(&atoms[(size_t)i], x->targets[i]);
    // Setting the same targets again is what fills the window. They are copied into atoms
    // beforehand because fontpanel_settarget frees the array they are stored in.
    fontpanel_settarget(x, x->count, atoms.data());
}

void fontpanel_hide_method(t_fontpanel*) { fontpanel_hide(); }

void* fontpanel_new(long count, t_atom* av, t_object* view)
{
    auto* x = (t_fontpanel*)object_alloc(s_fontpanel_class);
    if (!x)
        return nullptr;
    // fontpanel_set, called below, frees the old targets and compares the old view, so these
    // fields need values before it runs.
    x->targets = nullptr;
    x->count = 0;
    x->view = nullptr;
    x->dragging = 0;
    // This attachment brings the attribute changes of the application object to fontpanel_notify;
    // without it no pick would reach the targets.
    if (t_object* kiv = kiv_object())
        object_attach_byptr_register(x, kiv, S("nobox"));
    x->recent = read_list(kRecentFile);
    x->favorites = read_list(kFavoriteFile);
    fontpanel_set(x, count, av, view);
    return x;
}

void fontpanel_free(t_fontpanel* x)
{
    // Both attachments are undone here, so that neither the view nor the application object goes
    // on notifying a freed panel.
    sysmem_freeptr(x->targets);
    fontpanel_dropview(x);
    if (t_object* kiv = kiv_object())
        object_detach_byptr(x, kiv);
    if (x->recent)
        object_free(x->recent);
    if (x->favorites)
        object_free(x->favorites);
}

void fontpanel_initclass(void)
{
    if (s_fontpanel_class)
        return;
    // No constructor is registered: instances are made by fontpanel_new, which needs
    // s_fontpanel_class set first.
    t_class* c = class_new("fontpanel", nullptr, (method)fontpanel_free,
                           (long)sizeof(t_fontpanel), nullptr, 0, 0);
    class_addmethod(c, (method)fontpanel_set, "set", A_CANT, 0);
    class_addmethod(c, (method)fontpanel_show, "show", A_CANT, 0);
    class_addmethod(c, (method)fontpanel_hide_method, "hide", A_CANT, 0);
    class_addmethod(c, (method)fontpanel_notify, "notify", A_CANT, 0);
    class_register(S("nobox"), c);
    s_fontpanel_class = c;
}

// ---- client windows ----

// The window classes that take part give no storage of their own, so the
// stored values live here, by window.
struct client_fields {
    t_symbol* fontname = nullptr;
    long fontface = 0;
    double fontsize = 12.0;
    double fontcolor[4] = {0, 0, 0, 1};
    long fixedwidth = 0;
};

std::map<t_object*, client_fields>& clients()
{
    // Made on first use. Looking a window up with [] adds it with the default values, so even
    // reading a font attribute creates an entry.
    static std::map<t_object*, client_fields> table;
    return table;
}

t_kiv_err give_atoms(long* ac, t_atom** av, long n)
{
    char alloc = 0;
    if (atom_alloc_array(n, ac, av, &alloc) != 0)
        return -1;
    *ac = n;
    return 0;
}

t_symbol* attr_name(t_object* attr) { return (t_symbol*)object_method(attr, S("getname")); }

t_kiv_err client_get(t_object* x, t_object* attr, long* ac, t_atom** av)
{
    client_fields& f = clients()[x];
    // One getter serves several attributes and tells them apart by name. The last branch stands
    // for "fontpanel_isfixedwidth", so a new attribute using this getter needs a branch before it.
    t_symbol* n = attr_name(attr);
    if (n == S("fontcolor")) {
        if (give_atoms(ac, av, 4))
            return -1;
        for (int i = 0; i < 4; i++)
            atom_setfloat(*av + i, f.fontcolor[i]);
        return 0;
    }
    if (give_atoms(ac, av, 1))
        return -1;
    if (n == S("fontname"))
        atom_setsym(*av, f.fontname ? f.fontname : S(""));
    else if (n == S("fontface"))
        atom_setlong(*av, f.fontface);
    else if (n == S("fontsize"))
        atom_setfloat(*av, f.fontsize);
    else
        atom_setlong(*av, f.fixedwidth);
    return 0;
}

t_kiv_err client_set(t_object* x, t_object* attr, long ac, t_atom* av)
{
    // An empty value is accepted and changes nothing.
    if (ac < 1 || !av)
        return 0;
    client_fields& f = clients()[x];
    t_symbol* n = attr_name(attr);
    if (n == S("fontname"))
        f.fontname = atom_getsym(av);
    else if (n == S("fontface"))
        f.fontface = (long)atom_getlong(av);
    else if (n == S("fontsize"))
        f.fontsize = atom_getfloat(av);
    else if (n == S("fontcolor"))
        for (long i = 0; i < 4 && i < ac; i++)
            f.fontcolor[i] = atom_getfloat(av + i);
    else
        f.fixedwidth = (long)atom_getlong(av);
    return 0;
}

t_kiv_err client_fonttarget_get(t_object* x, t_object*, long* ac, t_atom** av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != 0)
        return -1;
    // A client window is its own target, so the panel reads and sets the font attributes on the
    // window itself.
    atom_setobj(*av, x);
    *ac = 1;
    return 0;
}

t_kiv_err client_answer_one(t_object*, t_object*, long* ac, t_atom** av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != 0)
        return -1;
    atom_setlong(*av, 1);
    *ac = 1;
    return 0;
}

// Keeps both font panel commands enabled at all times.
long fontpanel_enable(t_object*, t_symbol*) { return 1; }

long client_showfontpanel(t_object* w)
{
    t_fontpanel* p = fontpanel_getinstance();
    if (!p)
        return 1;
    long ac = 0;
    t_atom* av = nullptr;
    object_attr_getvalueof(w, S("fonttarget"), &ac, &av);
    // The window becomes the view as well as the target, so the panel hears of its end. The atoms
    // can be freed afterwards because the targets were copied.
    fontpanel_set(p, ac, av, w);
    sysmem_freeptr(av);
    fontpanel_show(p);
    return 1;
}

long client_hidefontpanel(t_object*)
{
    fontpanel_hide();
    return 1;
}

}  // namespace

extern "C" {

t_fontpanel* fontpanel_getinstance(void)
{
    // If making the instance fails, the pointer stays null and the next call tries again, so
    // callers test the result.
    if (!s_fontpanel) {
        fontpanel_initclass();
        s_fontpanel = (t_fontpanel*)fontpanel_new(0, nullptr, nullptr);
    }
    return s_fontpanel;
}

void fontpanel_addrecent(t_symbol* name)
{
    if (t_fontpanel* x = fontpanel_getinstance())
        add_name(x->recent, name);
}

void fontpanel_addfavorite(t_symbol* name)
{
    if (t_fontpanel* x = fontpanel_getinstance())
        add_name(x->favorites, name);
}

t_dictionary* fontpanel_getrecent(void)
{
    t_fontpanel* x = fontpanel_getinstance();
    return x ? x->recent : nullptr;
}

t_dictionary* fontpanel_getfavorites(void)
{
    t_fontpanel* x = fontpanel_getinstance();
    return x ? x->favorites : nullptr;
}

void fontpanel_shutdown(void)
{
    // Uses the instance directly: if the panel was not used in this session, nothing was added and
    // nothing is written.
    t_fontpanel* x = s_fontpanel;
    short path = 0;
    if (!x || preferences_path("", 1, &path) != 0)
        return;
    if (x->recent)
        prefs_writedictionary(x->recent, kRecentFile, path);
    if (x->favorites)
        prefs_writedictionary(x->favorites, kFavoriteFile, path);
}

void fontpanel_refresh(void)
{
    t_fontpanel* x = s_fontpanel;
    if (!x || x->count <= 0 || !cocoa_utils_fontpanel_isvisible())
        return;
    // The window shows the values of the first target, and the others only decide which of them
    // are marked as mixed.
    t_object* first = x->targets[0];
    t_symbol* name = object_attr_getsym(first, S("fontname"));
    long face = (long)object_attr_getlong(first, S("fontface"));
    double size = object_attr_getfloat(first, S("fontsize"));
    long mixed = 0;
    // The bits are 1 for the name, 2 for the face and 4 for the size. With Arial 12 plain, Arial
    // 14 plain and Arial 14 bold, the second target sets 4 and the third adds 2, giving 6. At 7
    // nothing more can be found, so the loop stops.
    for (long i = 1; i < x->count && mixed != 7; i++) {
        t_object* t = x->targets[i];
        if (object_attr_getsym(t, S("fontname")) != name)
            mixed |= 1;
        if ((long)object_attr_getlong(t, S("fontface")) != face)
            mixed |= 2;
        if (object_attr_getfloat(t, S("fontsize")) != size)
            mixed |= 4;
    }
    long fixed = object_attr_getlong(first, S("fontpanel_isclientwindow"))
                     ? (long)object_attr_getlong(first, S("fontpanel_isfixedwidth"))
                     : 0;
    // Opaque black stands in when the first target has no "textcolor" of at least four components.
    t_jrgba colour{0, 0, 0, 1};
    long ac = 0;
    t_atom* av = nullptr;
    if (object_attr_getvalueof(first, S("textcolor"), &ac, &av) == 0 && ac >= 4)
        colour = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                  atom_getfloat(av + 3)};
    sysmem_freeptr(av);
    if (name && name != S(""))
        cocoa_utils_fontpanel_setselection(name->name, &colour, fixed, mixed, size);
}

long fontpanel_isvisible(void) { return cocoa_utils_fontpanel_isvisible(); }
void fontpanel_hide(void) { fontpanel_platform_makevisible(0); }
void fontpanel_platform_makevisible(long on) { cocoa_utils_fontpanel_show(on); }

t_symbol* fontpanel_enforce_fixedwidth(t_symbol* name)
{
    // A null name and a proportional font both give the default fixed-width family.
    if (name && jfont_isfixedwidth(name->name))
        return name;
    return gensym(jfont_get_default_fixedwidth_name());
}

long fontpanel_gettargets(t_object*** targets)
{
    t_fontpanel* x = s_fontpanel;
    // The array belongs to the panel and is freed when the targets next change, so callers must
    // not keep it. Passing null asks for the count alone.
    if (targets)
        *targets = x ? x->targets : nullptr;
    return x ? x->count : 0;
}

t_object* fontpanel_getview(void) { return s_fontpanel ? s_fontpanel->view : nullptr; }

void fontpanel_settargets(long count, t_atom* targets, t_object* view)
{
    if (t_fontpanel* x = fontpanel_getinstance())
        fontpanel_set(x, count, targets, view);
}

void fontpanel_clientwindow_initclass(t_class* c)
{
    if (!c)
        return;
    // These attributes describe the window rather than store a setting, so they have no setter and
    // are closed to setting.
    const long fixed = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET;
    class_addattr(c, attribute_new("fonttarget", S("object"), fixed,
                                   (method)client_fonttarget_get, nullptr));
    class_addattr(c, attribute_new("fontname", S("symbol"), 0, (method)client_get,
                                   (method)client_set));
    class_addattr(c, attribute_new("fontface", S("char"), 0, (method)client_get,
                                   (method)client_set));
    class_addattr(c, attribute_new("fontsize", S("float64"), 0, (method)client_get,
                                   (method)client_set));
    class_addattr(c, attribute_new("fontcolor", S("float64"), 0, (method)client_get,
                                   (method)client_set));
    class_addattr(c, attribute_new("fontpanel_isclientwindow", S("char"), fixed,
                                   (method)client_answer_one, nullptr));
    class_addattr(c, attribute_new("fontpanel_isfixedwidth", S("char"), 0, (method)client_get,
                                   (method)client_set));
    class_addcommand(c, (method)client_showfontpanel, (method)fontpanel_enable, nullptr,
                     "showfontpanel");
    class_addcommand(c, (method)client_hidefontpanel, (method)fontpanel_enable, nullptr,
                     "hidefontpanel");
}

void fontpanel_clientwindow_getfontinfo(t_object* w, t_symbol** name, double* size, long* face)
{
    if (name)
        *name = object_attr_getsym(w, S("fontname"));
    if (size)
        *size = object_attr_getfloat(w, S("fontsize"));
    if (face)
        *face = (long)object_attr_getlong(w, S("fontface"));
}

void fontpanel_clientwindow_setfontinfo(t_object* w, t_symbol* name, long face, double size)
{
    object_attr_setsym(w, S("fontname"), name);
    object_attr_setfloat(w, S("fontsize"), size);
    object_attr_setlong(w, S("fontface"), face);
    t_fontpanel* x = s_fontpanel;
    // The window is redrawn only when this client is the sole target; fontpanel_refresh itself
    // checks that the panel is visible.
    if (x && x->count == 1 && x->targets[0] == w)
        fontpanel_refresh();
}

void fontpanel_clientwindow_free(t_object* w) { clients().erase(w); }

// Counts instead of using [], which would add the very entry it asks about.
bool fontpanel_clientwindow_known(t_object* w) { return clients().count(w) != 0; }

void fontpanel_reset(void)
{
    // The lists are not written first, so names added since the last save are lost; the next use
    // reads the files again.
    if (s_fontpanel) {
        object_free(s_fontpanel);
        s_fontpanel = nullptr;
    }
}

}  // extern "C"
