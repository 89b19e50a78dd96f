// patcher_windows.cpp: the patcher's family, views, boxes and window
// requests as plain calls, for code that holds a patcher rather than sends
// it messages. Window requests run later on the main thread, as the patcher
// may be inside a send when asked.

#include <cstring>

#include "kiv/kernel.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_traverse.h"
#include "kiv/jwind.h"
#include "kiv/paths.h"
#include "kiv/preferences.h"
#include "kiv/geometry.h"
#include "kiv/object_attributes.h"
#include "kiv/symbols.h"
#include "patcher/patcher_internal.h"

namespace {

t_jpatcher* as_patcher(t_object* p)
{
    return p && jpatcher_is_patcher(p) ? reinterpret_cast<t_jpatcher*>(p) : nullptr;
}

bool is_empty(t_symbol* s) { return !s || !s->name[0]; }

// Does not answer null: an object that is no patcher, or an attribute without a symbol, gives the
// empty symbol, so callers may read the name directly.
t_symbol* attr_sym(t_object* p, const char* name)
{
    t_symbol* s = as_patcher(p) ? object_attr_getsym(p, gensym(name)) : nullptr;
    return s ? s : gensym("");
}

// Covers a missing list and a negative index; an index past the end is left to linklist_getindex.
t_object* nth(t_linklist* list, long i)
{
    return list && i >= 0 ? static_cast<t_object*>(linklist_getindex(list, i)) : nullptr;
}

// The message goes to the view at index 0 alone, and a patcher without views drops it silently.
void to_first_view(t_object* p, const char* msg, long ac, t_atom* av)
{
    t_jpatcher* x = as_patcher(p);
    if (t_object* view = x ? nth(x->viewlist, 0) : nullptr)
        typedmess(view, gensym(msg), (short)ac, av);
}

void send_dragactive(t_object* view, long on)
{
    if (!view)
        return;
    t_atom a;
    atom_setlong(&a, on);
    typedmess(view, gensym("dragactive"), 1, &a);
}

}  // namespace

// ---- names and files ----

extern "C" KIV_API t_symbol* jpatcher_getkivclass(t_object* p)
{
    return as_patcher(p) ? object_classname(p) : gensym("");
}

extern "C" KIV_API short jpatcher_getvol(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    // An object that is no patcher gives 0, the same answer as a patcher without a path.
    return x ? (short)x->path : 0;
}

extern "C" KIV_API t_symbol* jpatcher_getpathname(t_object* p) { return attr_sym(p, "pathname"); }

extern "C" KIV_API t_symbol* jpatcher_getfilepath(t_object* p) { return attr_sym(p, "filepath"); }

extern "C" KIV_API t_symbol* jpatcher_getrealfilepath(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return gensym("");
    t_symbol* folder = attr_sym(p, "pathname");
    // Both parts are needed for a real path: folder "/docs" and file name "a" give "/docs/a".
    // Failing that, the imported file's name is used and then the title, so the answer need not be
    // a path at all.
    if (!is_empty(folder) && !is_empty(x->filename)) {
        char full[PATH_NAME_SIZE];
        snprintf_zero(full, sizeof(full), "%s/%s", folder->name, x->filename->name);
        return gensym(full);
    }
    if (!is_empty(x->importedfilename))
        return x->importedfilename;
    return x->title ? x->title : gensym("");
}

// Callers pass 512 bytes; the method may write a whole path name, so it
// writes into room of its own and the name is cut to fit.
enum { HELPNAME_SIZE = 512 };

extern "C" KIV_API void jpatcher_helpname(t_object* p, char* buffer)
{
    if (!as_patcher(p) || !buffer)
        return;
    // Starts empty, so a method that writes nothing leaves the caller with an empty string rather
    // than stray bytes.
    char name[PATH_NAME_SIZE] = "";
    object_method(p, gensym("helpname"), name);
    strncpy_zero(buffer, name, HELPNAME_SIZE);
}

// ---- family ----

extern "C" KIV_API t_object* jpatcher_getparentpatcher(t_object* p)
{
    return as_patcher(p) ? jpatcher_get_parentpatcher(p) : nullptr;
}

// Without a parent the answer is null, not the empty symbol that jpatcher_getkivclass gives, so
// callers must test it before reading the name.
extern "C" KIV_API t_symbol* jpatcher_getparentclass(t_object* p)
{
    t_object* parent = jpatcher_getparentpatcher(p);
    return parent ? object_classname(parent) : nullptr;
}

extern "C" KIV_API t_object* jpatcher_gettoppatcher(t_object* p)
{
    return as_patcher(p) ? jpatcher_get_toppatcher(p) : nullptr;
}

extern "C" KIV_API void jpatcher_openparent(t_object* p)
{
    if (t_object* parent = jpatcher_getparentpatcher(p))
        typedmess(parent, gensym("vis"), 0, nullptr);
}

extern "C" KIV_API void jpatcher_opentoppatcher(t_object* p)
{
    if (t_object* top = jpatcher_gettoppatcher(p))
        typedmess(top, gensym("vis"), 0, nullptr);
}

// Index 0 is the parent; a chain shorter than asked opens nothing.
extern "C" KIV_API void jpatcher_openparentindex(t_object* p, t_symbol*, long ac, t_atom* av)
{
    // Without an argument the index is 0, which makes the call act like jpatcher_openparent.
    long index = ac > 0 && av ? (long)atom_getlong(av) : 0;
    if (index < 0 || !as_patcher(p))
        return;
    t_object* at = p;
    // Takes index + 1 steps up: index 0 goes to the parent, index 2 takes three steps. Running out
    // of parents leaves null, and nothing is opened.
    for (long up = 0; at && up <= index; up++)
        at = jpatcher_get_parentpatcher(at);
    if (at)
        typedmess(at, gensym("vis"), 0, nullptr);
}

extern "C" KIV_API t_object* jpatcher_getassoc(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    return x ? x->assoc : nullptr;
}

extern "C" KIV_API void jpatcher_setassoc(t_object* p, t_object* assoc)
{
    if (t_jpatcher* x = as_patcher(p))
        x->assoc = assoc;
}

// Gives the box that holds this patcher, or null if no box does.
extern "C" KIV_API t_object* jpatcher_getvnewobj(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    return x ? x->box : nullptr;
}

extern "C" KIV_API t_object* jpatcher_getvnewobjparent(t_object* p)
{
    // Goes up by way of the holding box to the patcher that box sits in, where
    // jpatcher_getparentpatcher asks for the parent directly.
    t_object* box = jpatcher_getvnewobj(p);
    return box ? jbox_get_patcher(box) : nullptr;
}

// A patcher enumerates itself as its only subpatcher.
extern "C" KIV_API t_object* jpatcher_subpatcher(t_object* p, long index, void*)
{
    return as_patcher(p) && index == 0 ? p : nullptr;
}

extern "C" KIV_API void jpatcher_getparent(t_object*, long* result)
{
    if (result)
        *result = 0;
}

extern "C" KIV_API void jpatcher_getlocked(t_object*, long* result)
{
    if (result)
        *result = 0;
}

// ---- views, boxes and cords ----

extern "C" KIV_API long jpatcher_getnumviews(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    return x && x->viewlist ? (long)linklist_getsize(x->viewlist) : 0;
}

extern "C" KIV_API long jpatcher_checkviewclass_cb(t_object* view, long*)
{
    // The view answers with an object atom (non-null when it owns one), which
    // reads as 0 taken as a number.
    return view && (object_attr_getobj(view, gensym("viewownswindow")) ||
                    object_attr_getlong(view, gensym("viewownswindow")))
               ? 1
               : 0;
}

extern "C" KIV_API long jpatcher_getnumwindowviews(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    long n = 0;
    // For an object that is no patcher x is null, but the count is then 0, so the loop body that
    // reads x->viewlist does not run.
    for (long i = 0, c = jpatcher_getnumviews(p); i < c; i++)
        n += jpatcher_checkviewclass_cb(nth(x->viewlist, i), nullptr);
    return n;
}

extern "C" KIV_API t_object* jpatcher_getnthview(t_object* p, long index)
{
    t_jpatcher* x = as_patcher(p);
    return x ? nth(x->viewlist, index) : nullptr;
}

extern "C" KIV_API t_object* jpatcher_getfirstview(t_object* p) { return jpatcher_getnthview(p, 0); }

extern "C" KIV_API t_object* jpatcher_getfirstline(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    return x ? nth(x->linelist, 0) : nullptr;
}

extern "C" KIV_API t_object* jpatcher_getnthobject(t_object* p, long index)
{
    t_jpatcher* x = as_patcher(p);
    return x ? nth(x->boxlist, index) : nullptr;
}

extern "C" KIV_API t_object* jpatcher_getfirstobject(t_object* p)
{
    return jpatcher_getnthobject(p, 0);
}

// None while no patcher view class is loaded.
extern "C" KIV_API t_object* jpatcher_makeview(t_object* p, t_object* parent)
{
    if (!as_patcher(p))
        return nullptr;
    return static_cast<t_object*>(object_method(p, gensym("makeview"), parent));
}

// An optional leading index picks one view; without it every view gets the
// message. Only a message to one view has a result.
extern "C" KIV_API void* jpatcher_view(t_object* p, t_symbol*, long ac, t_atom* av)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || ac <= 0 || !av)
        return nullptr;
    // Stands for all views. A negative index given by the caller has the same effect, since the
    // test below asks for 0 or more.
    long index = -1;
    // Steps past the index so that the selector comes first in both forms: "1 zoom 2" sends "zoom
    // 2" to view 1, and "zoom 2" sends it to all views.
    if (atom_gettype(av) == A_LONG) {
        index = (long)atom_getlong(av);
        av++;
        ac--;
    }
    if (ac <= 0 || atom_gettype(av) != A_SYM)
        return nullptr;
    t_symbol* msg = atom_getsym(av);
    if (index >= 0) {
        t_object* view = nth(x->viewlist, index);
        // The selector is one of the atoms counted, so the arguments are the ac - 1 that follow
        // it.
        return view ? (void*)typedmess(view, msg, (short)(ac - 1), av + 1) : nullptr;
    }
    for (long i = 0, n = jpatcher_getnumviews(p); i < n; i++)
        typedmess(nth(x->viewlist, i), msg, (short)(ac - 1), av + 1);
    return nullptr;
}

extern "C" KIV_API void jpatcher_savewindow(t_object* p, t_symbol*, long ac, t_atom* av)
{
    to_first_view(p, "savewindow", ac, av);
}

extern "C" KIV_API void jpatcher_topmost(t_object* p, t_symbol*, long ac, t_atom* av)
{
    to_first_view(p, "topmost", ac, av);
}

extern "C" KIV_API void jpatcher_fullscreen(t_object* p, t_symbol*, long ac, t_atom* av)
{
    to_first_view(p, "fullscreen", ac, av);
}

extern "C" KIV_API void jpatcher_dragenter(t_object*, t_symbol*, t_object* view)
{
    send_dragactive(view, 1);
}

extern "C" KIV_API void jpatcher_dragexit(t_object*, t_symbol*, t_object* view)
{
    send_dragactive(view, 0);
}

extern "C" KIV_API void jpatcher_dragmove(t_object*, t_symbol*, t_object*) {}

// ---- embedding ----

extern "C" KIV_API void jpatcher_imbed(t_object* p, t_object* box)
{
    if (as_patcher(p))
        object_method(p, gensym("imbed"), box);
}

// ---- order tests for sorting patcher dictionaries ----

extern "C" long jpatcher_string_cmpfn(const char* a, const char* b);

extern "C" KIV_API long jpatcher_dictionary_cmpfn_id(void* a, void* b)
{
    // A nonzero answer from dictionary_getsym means the id could not be read. If either id is
    // missing the two count as equal, and no order is claimed for them.
    t_symbol* ia = nullptr;
    t_symbol* ib = nullptr;
    if (!a || !b || dictionary_getsym(static_cast<t_dictionary*>(a), gensym("id"), &ia) ||
        dictionary_getsym(static_cast<t_dictionary*>(b), gensym("id"), &ib) || !ia || !ib)
        return 0;
    return jpatcher_string_cmpfn(ia->name, ib->name);
}

extern "C" KIV_API long jpatcher_sortdictionary_bykeys_cmpfn(void* a, void* b)
{
    if (!a || !b)
        return 0;
    // Here the arguments are dictionary entries, not whole dictionaries as in the comparison by
    // id. The two functions must not be swapped in a sort.
    t_symbol* ka = dictionary_entry_getkey(static_cast<t_dictionary_entry*>(a));
    t_symbol* kb = dictionary_entry_getkey(static_cast<t_dictionary_entry*>(b));
    return ka && kb ? jpatcher_string_cmpfn(ka->name, kb->name) : 0;
}

// ---- flags and links read by loading and the load-bang queue ----

extern "C" KIV_API t_object* jpatcher_getnextloadbang(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    return x ? x->nextloadbang : nullptr;
}

// The link is a field of the patcher itself, so a patcher can stand in one such chain at a time,
// and setting it again cuts the old link.
extern "C" KIV_API void jpatcher_setnextloadbang(t_object* p, t_object* next)
{
    if (t_jpatcher* x = as_patcher(p))
        x->nextloadbang = next;
}

extern "C" KIV_API long jpatcher_getcompiledflag(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    return x ? x->compiled : 0;
}

extern "C" KIV_API void jpatcher_setcompiledflag(t_object* p, long flag)
{
    if (t_jpatcher* x = as_patcher(p))
        x->compiled = flag ? 1 : 0;
}

extern "C" KIV_API long jpatcher_getfreed(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    return x ? x->freed : 0;
}

// ---- saving ----

extern "C" KIV_API long jpatcher_save_disabled(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    // With no patcher there is nothing to save, so saving reads as disabled.
    if (!x)
        return 1;
    if (jpatcher_getnoedit(p))
        return 1;
    // A patcher in a box with neither a path nor a "savefilepath" has no file of its own to be
    // saved to. One outside a box stays enabled here even if it has no path yet.
    return x->box && !x->path && is_empty(attr_sym(p, "savefilepath")) ? 1 : 0;
}

extern "C" KIV_API long jpatcher_saveas_disabled(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    // Stricter than the test for plain saving: the patcher must be both locked and in the old
    // format. An object that is no patcher gives 0 here, but 1 there.
    return x && jpatcher_getnoedit(p) && x->oldformat ? 1 : 0;
}

// ---- toolbar and status bar ----

extern "C" KIV_API t_kiv_err jpatcher_attrsettoolbarvisible(t_object* p, void*, long ac,
                                                            t_atom* av)
{
    t_jpatcher* x = as_patcher(p);
    // A missing value is refused before anything is written, so the setting keeps its old state.
    if (!x || ac <= 0 || !av)
        return -1;
    x->toolbarvisible = atom_getlong(av) ? 1 : 0;
    return 0;
}

extern "C" KIV_API t_kiv_err jpatcher_attrsetstatusbarvisible(t_object* p, void*, long ac,
                                                              t_atom* av)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || ac <= 0 || !av)
        return -1;
    t_atom_long v = atom_getlong(av);
    // The values 0, 1 and 2 are kept and others become 0. The range is tested at full width,
    // before the cast to char, which would otherwise turn 257 into 1.
    x->statusbarvisible = (char)(v < 0 || v > 2 ? 0 : v);
    return 0;
}

// ---- window requests ----

extern "C" KIV_API void jpatcher_dofront(t_object* p, t_symbol*, short, t_atom*)
{
    // Calls the window code directly with 1, where jpatcher_dofrontnocheck passes 0.
    // jpatcher_front and jpatcher_frontnocheck go through the patcher's messages instead.
    jpatcher_vis_imp(p, 1);
}

extern "C" KIV_API void jpatcher_dofrontnocheck(t_object* p, t_symbol*, short, t_atom*)
{
    jpatcher_vis_imp(p, 0);
}

extern "C" KIV_API void jpatcher_front(t_object* p)
{
    if (as_patcher(p))
        object_method(p, gensym("front"));
}

extern "C" KIV_API void jpatcher_frontnocheck(t_object* p)
{
    if (as_patcher(p))
        object_method(p, gensym("frontnocheck"));
}

extern "C" KIV_API void jpatcher_select(t_object* p)
{
    if (as_patcher(p))
        object_method(p, gensym("select"));
}

extern "C" KIV_API void jpatcher_dispose(t_object* p)
{
    if (as_patcher(p))
        object_method(p, gensym("dispose"));
}

// Path 0 matches any folder.
extern "C" KIV_API t_object* jpatcher_windowalreadyopen(const char* filename, short path)
{
    if (!filename)
        return nullptr;
    // Follows the links from window to view to patcher. A window without a view, or a view without
    // a patcher, ends in null at some step and is passed over.
    for (long i = 0, n = jwind_getcount(); i < n; i++) {
        t_object* wind = jwind_getat(i);
        t_object* view = wind ? object_attr_getobj(wind, gensym("assoc")) : nullptr;
        t_object* p = view ? object_attr_getobj(view, gensym("patcher")) : nullptr;
        t_jpatcher* x = as_patcher(p);
        // Patchers that sit in a box are left out, as are those without a file name. strcmp gives
        // nonzero for different names, so the comparison is exact, down to upper and lower case.
        if (!x || x->box || is_empty(x->filename) || std::strcmp(x->filename->name, filename))
            continue;
        // The first match in window order is returned. With path 0, two open files of the same
        // name in different folders are not told apart.
        if (!path || x->path == path)
            return p;
    }
    return nullptr;
}

// ---- other fields ----

extern "C" KIV_API void jpatcher_setclassnamespace(t_object* p, t_symbol* name_space)
{
    if (as_patcher(p))
        object_method(p, gensym("setclassnamespace"), name_space);
}

extern "C" KIV_API void jpatcher_release_resources(t_object* p)
{
    if (as_patcher(p))
        object_method(p, gensym("releaseresources"));
}

namespace {

// Only a holder box that has the attribute takes it.
void set_holder_attr(t_object* p, const char* name, long ac, t_atom* av)
{
    t_jpatcher* x = as_patcher(p);
    if (x && x->box && object_attr_get(x->box, gensym(name)))
        object_attr_setvalueof(x->box, gensym(name), ac, av);
}

}  // namespace

// The width goes to the box that holds the patcher, so a patcher without a holder box is
// unaffected.
extern "C" KIV_API void jpatcher_border(t_object* p, double width)
{
    t_atom a;
    atom_setfloat(&a, width);
    set_holder_attr(p, "border", 1, &a);
}

extern "C" KIV_API void jpatcher_offset(t_object* p, double dx, double dy)
{
    // Both distances travel as one attribute value of two atoms, horizontal first.
    t_atom a[2];
    atom_setfloat(a, dx);
    atom_setfloat(a + 1, dy);
    set_holder_attr(p, "offset", 2, a);
}

// The colour is left as it was when no default is set.
extern "C" KIV_API void jpatcher_getdefaultcolor(t_object* p, t_symbol* attrname, t_jrgba* color)
{
    if (!as_patcher(p) || !attrname || !color)
        return;
    // The call reports through frees whether the atoms must be released here.
    long ac = 0, frees = 0;
    t_atom* av = nullptr;
    // Nonzero means that no default could be read; the colour has not been touched by then.
    if (defaults_attr_getvalueof(p, attrname, &ac, &av, &frees))
        return;
    // A colour needs all four parts, in the order red, green, blue, alpha. A shorter value leaves
    // the colour as it was instead of changing part of it, and atoms after the fourth are ignored.
    if (ac >= 4) {
        color->red = atom_getfloat(av);
        color->green = atom_getfloat(av + 1);
        color->blue = atom_getfloat(av + 2);
        color->alpha = atom_getfloat(av + 3);
    }
    // Reached also when the value was too short, so the atoms are released whether or not they
    // were used. Without the frees flag they are not this function's to free.
    if (av && frees)
        sysmem_freeptr(av);
}

// Saving goes through the document's save path, locking through the views
// and the holder; these remain for callers that still use them.
extern "C" KIV_API void jpatcher_write(t_object*) {}
extern "C" KIV_API void jpatcher_dowrite(t_object*) {}
extern "C" KIV_API void jpatcher_writeas(t_object*) {}
extern "C" KIV_API void jpatcher_dowriteas(t_object*) {}
extern "C" KIV_API void jpatcher_setlocked(t_object*, long) {}
extern "C" KIV_API void jpatcher_updatelocked(t_object*) {}
extern "C" KIV_API void jpatcher_origin(t_object*) {}
extern "C" KIV_API long jpatcher_buildtohandle(t_object*, void*) { return 0; }
