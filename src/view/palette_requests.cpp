// palette_requests.cpp: what the object palette asks of the view it floats
// over: new boxes from box dictionaries and from old prototype text, each
// one undoable step, and the palette itself shown in its holder window.

#include "view/object_insert.h"

#include "browser/objectpalette.h"
#include "kiv/atomarray.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "toolkit/screens.h"
#include "view/patcherview_geometry.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// The palette's own view and the view it serves: one at a time, as the
// palette is one.
t_object* s_paletteview = nullptr;
t_object* s_palettetarget = nullptr;

t_pt insert_point(t_patcherview* x)
{
    // The view keeps no click point of its own: nothing opens the palette
    // from a click, so new boxes go to the middle of what the view shows.
    t_rect r{0, 0, 0, 0};
    patcherview_getvisiblecanvasrect(x, &r);
    return t_pt{r.x + r.width / 2, r.y + r.height / 2};
}

// Puts the box dictionary's top-left at the point, whichever rectangle
// key it carries.
void place_box(t_dictionary* box, t_pt pt)
{
    long n = 0;
    t_atom* av = nullptr;
    if (!dictionary_getatoms(box, S("patching_rect"), &n, &av) && av && n >= 4) {
        t_atom r[4];
        atom_setfloat(r, pt.x);
        atom_setfloat(r + 1, pt.y);
        r[2] = av[2];
        r[3] = av[3];
        dictionary_appendatoms(box, S("patching_rect"), 4, r);
    }
    t_atom p[2];
    atom_setfloat(p, pt.x);
    atom_setfloat(p + 1, pt.y);
    dictionary_appendatoms(box, S("patching_position"), 2, p);
}

// (dictionary {"box": attributes}): the box at the insertion point, selected
// and in front, as one undoable step. The caller keeps the dictionary.
void patcherview_newobjects(t_patcherview* x, t_dictionary* d)
{
    t_object* controller = x->patcher ? jpatcher_get_controller(x->patcher) : nullptr;
    t_object* box = nullptr;
    if (!controller || !d || dictionary_getdictionary(d, S("box"), &box) || !box)
        return;
    auto* attrs = (t_dictionary*)box;
    t_symbol* cls = nullptr;
    if (!dictionary_getsym(attrs, S("kivclass"), &cls) && cls && !patcherview_isboxclass(cls) &&
        !dictionary_hasentry(attrs, S("text"))) {
        dictionary_appendsym(attrs, S("kivclass"), S("newobj"));
        dictionary_appendsym(attrs, S("text"), cls);
    }
    place_box(attrs, insert_point(x));
    jpatchercontroller_setpatcherview(controller, &x->ob);
    t_atom a;
    atom_setobj(&a, d);
    jpatchercontroller_newobjects(controller, 81, 1, &a);
    jpatchercontroller_setpatcherview(controller, nullptr);
}

// (message text, prototype name): the text pasted at the insertion point as
// one undoable step, its boxes recording the prototype's name.
void patcherview_prototype_binbuf(t_patcherview* x, void* binbuf, t_symbol* name)
{
    t_object* controller = x->patcher ? jpatcher_get_controller(x->patcher) : nullptr;
    if (!controller || !binbuf)
        return;
    const t_pt pt = insert_point(x);
    jpatchercontroller_setpatcherview(controller, &x->ob);
    if (name && name != S(""))
        jpatchercontroller_setprotoname(controller, name);
    jpatchercontroller_setposition(controller, pt.x, pt.y);
    jpatchercontroller_pastefrombinbuf(controller, binbuf, 0, 0x80 | 0x100 | 0x10 | 0x1);
    jpatchercontroller_setpatcherview(controller, nullptr);
}

void free_paletteview()
{
    t_object* v = s_paletteview;
    s_paletteview = s_palettetarget = nullptr;
    if (v)
        object_free(v);
}

}  // namespace

extern "C" {

void patcherview_addpalettemessages(t_class* c)
{
    class_addmethod(c, (method)patcherview_newobjects, "newobjects", A_CANT, 0);
    class_addmethod(c, (method)patcherview_prototype_binbuf, "prototype_binbuf", A_CANT, 0);
}

void patcherview_initpalettepatcher(t_object* view)
{
    t_patcherview* x = patcherview_record(view);
    if (!x || x->locked || x->freeing)
        return;
    t_object* palette = S("__objectpalette__")->thing;
    t_object* patcher = nullptr;
    if (!palette) {
        t_rect r{0, 0, 0, 0};
        long ac = 0;
        t_atom* av = nullptr;
        // The preference's getter reads the palette back, which is not there
        // yet: it gives the stored rectangle.
        if (!preferences_getatoms("objectpalette_rect", &ac, &av) && av && ac >= 4)
            r = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                 atom_getfloat(av + 3)};
        if (av)
            sysmem_freeptr(av);
        // The palette lays itself out in the rect it starts with, and its
        // holder can be no larger than the screens.
        r = screens_cut(r);
        patcher = objectpalette_startup(&palette, &r);
    } else {
        patcher = objectpalette_startup(&palette, nullptr);
    }
    if (!patcher || !palette)
        return;
    // The holder serves one target for its life: another view gets a new one.
    if (s_paletteview && s_palettetarget != view)
        free_paletteview();
    if (!s_paletteview) {
        t_atom av[4];
        atom_setobj(av, patcher);
        atom_setsym(av + 1, S("jpatcherholder"));
        atom_setobj(av + 2, view);
        atom_setobj(av + 3, palette);
        s_paletteview = (t_object*)object_new_typed(S("nobox"), S("patcherview"), 4, av);
        if (!s_paletteview)
            return;
        s_palettetarget = view;
    }
    object_method(s_paletteview, S("vis"));
}

void patcherview_forgetpalette(t_object* view)
{
    if (view && (view == s_palettetarget || view == s_paletteview)) {
        if (view == s_paletteview)
            s_paletteview = s_palettetarget = nullptr;
        else
            free_paletteview();
    }
}

}  // extern "C"
