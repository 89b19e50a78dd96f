// box_replace.cpp: the patcher's "replace": each named box is removed and a
// template box is pasted in its place, so the new box is built exactly as a
// box read from a file is, with the old box's id, place in the stacking
// order, position, scripting name and cords.

#include "kiv/kernel.h"
#include "kiv/jpatcher_sets.h"
#include "kiv/jpatcher_stacking.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_sets_internal.h"
#include "patcher/patcher_syms.h"

namespace {

t_object* atom_object(t_atom* a)
{
    return a && atom_gettype(a) == A_OBJ ? static_cast<t_object*>(atom_getobj(a)) : nullptr;
}

t_dictionary* as_dictionary(t_object* o)
{
    return o && o->magic == KIV_OBJECT_MAGIC && object_classname(o) == gensym("dictionary")
               ? reinterpret_cast<t_dictionary*>(o)
               : nullptr;
}

// Width and height of a rectangle entry; both 0 when it is missing.
void entry_size(t_dictionary* d, t_symbol* key, double* w, double* h)
{
    long ac = 0;
    t_atom* av = nullptr;
    *w = *h = 0;
    if (!dictionary_getatoms(d, key, &ac, &av) && ac >= 4) {
        *w = atom_getfloat(av + 2);
        *h = atom_getfloat(av + 3);
    }
}

void put_sym(t_dictionary* d, t_symbol* key, t_symbol* value)
{
    dictionary_deleteentry(d, key);
    dictionary_appendsym(d, key, value);
}

void put_long(t_dictionary* d, const char* key, long value)
{
    dictionary_deleteentry(d, gensym(key));
    dictionary_appendlong(d, gensym(key), value);
}

void put_text(t_dictionary* d, const char* key, const char* text)
{
    if (text && *text)
        put_sym(d, gensym(key), gensym(text));
}

void put_numbers(t_dictionary* d, t_symbol* key, long n, const double* v)
{
    t_atom a[4];
    for (long i = 0; i < n; i++)
        atom_setfloat(a + i, v[i]);
    dictionary_deleteentry(d, key);
    dictionary_appendatoms(d, key, n, a);
}

// Writes the position (x, y) with the size (w, h): as a position alone when
// the template's size has a zero in it, so the new box keeps its own size.
void put_place(t_dictionary* d, t_symbol* rectkey, t_symbol* positionkey, double x, double y,
               double w, double h, bool positiononly)
{
    if (positiononly) {
        const double v[2] = {x, y};
        put_numbers(d, positionkey, 2, v);
    } else {
        const double v[4] = {x, y, w, h};
        put_numbers(d, rectkey, 4, v);
    }
}

void set_position(t_object* box, t_symbol* key, double x, double y)
{
    t_atom v[2];
    atom_setfloat(v, x);
    atom_setfloat(v + 1, y);
    object_attr_setvalueof(box, key, 2, v);
}

struct template_sizes {
    double width, height, pwidth, pheight;
    bool patchingzero, presentationzero;
};

void replace_one(t_jpatcher* x, t_dictionary* patch, t_dictionary* box, const template_sizes& t,
                 t_jbox* old, long keep)
{
    t_object* p = &x->ob;
    long linecount = 0;
    t_atom* lines = nullptr;
    jpatcher_baglines(p, &old->b_ob, &linecount, &lines);

    t_rect patching = old->patching_rect;
    t_rect presentation = old->presentation_rect;
    bool inpresentation = old->presentation != 0;
    void* after = nullptr;
    linklist_next(x->boxlist, old, &after);
    t_symbol* afterid = after ? static_cast<t_jbox*>(after)->id : nullptr;

    put_sym(box, ps_id, old->id);
    if (old->varname && old->varname->name[0])
        put_sym(box, ps_varname, old->varname);
    if (keep) {
        put_text(box, "annotation", old->annotation);
        put_text(box, "hint", old->hint);
        put_long(box, "background", old->background);
        put_long(box, "hidden", old->hidden);
        put_long(box, "ignoreclick", old->ignoreclick);
    }

    put_place(box, ps_patching_rect, ps_patching_position, patching.x, patching.y, t.width,
              t.height, t.patchingzero);
    bool presentationposition = false;
    if (inpresentation) {
        double w = t.presentationzero ? t.width : t.pwidth;
        double h = t.presentationzero ? t.height : t.pheight;
        presentationposition = w == 0 || h == 0;
        put_place(box, ps_presentation_rect, ps_presentation_position, presentation.x,
                  presentation.y, w, h, presentationposition);
        put_long(box, "presentation", 1);
    } else {
        dictionary_deleteentry(box, gensym("presentation"));
        dictionary_deleteentry(box, ps_presentation_rect);
    }

    dictionary_deleteentry(box, gensym("orderbefore"));
    dictionary_deleteentry(box, gensym("orderfront"));
    if (afterid)
        put_sym(box, gensym("orderbefore"), afterid);
    else
        put_long(box, "orderfront", 1);

    t_symbol* id = old->id;
    t_atom a;
    atom_setobj(&a, &old->b_ob);
    object_method_typed(p, gensym("remove"), 1, &a, nullptr);

    // The paste connects the bagged cords to the new box by its id; the
    // entry then goes again, and with it the line dictionaries.
    t_symbol* linekey = gensym("lines");
    dictionary_deleteentry(patch, linekey);
    if (linecount)
        dictionary_appendatoms(patch, linekey, linecount, lines);
    if (lines)
        sysmem_freeptr(lines);
    jpatcher_pastefromdictionary(p, patch);
    dictionary_deleteentry(patch, linekey);

    // The paste completes the entry with the class's default rectangles,
    // and a box that applies its entry again does so in key order, after
    // the position: a position alone is set on the new box once more.
    t_object* made = jpatcher_getboxfromid(p, id);
    if (made && t.patchingzero)
        set_position(made, ps_patching_position, patching.x, patching.y);
    if (made && presentationposition)
        set_position(made, ps_presentation_position, presentation.x, presentation.y);
}

}  // namespace

extern "C" KIV_API t_kiv_err jpatcher_replace(t_object* p, t_symbol*, long argc, t_atom* argv)
{
    t_jpatcher* x = jpatcher_record(p);
    if (!x || argc < 2 || !argv)
        return -1;
    t_dictionary* patch = as_dictionary(atom_object(argv));
    if (!patch)
        return -1;
    long count = 0;
    t_atom* boxes = nullptr;
    if (t_kiv_err err = dictionary_getatoms(patch, gensym("boxes"), &count, &boxes))
        return err;
    t_dictionary* first = count > 0 ? as_dictionary(atom_object(boxes)) : nullptr;
    if (!first)
        return -1;
    t_object* inner = nullptr;
    if (t_kiv_err err = dictionary_getdictionary(first, ps_box, &inner))
        return err;
    t_dictionary* box = as_dictionary(inner);
    if (!box)
        return -1;

    template_sizes t;
    entry_size(box, ps_patching_rect, &t.width, &t.height);
    entry_size(box, ps_presentation_rect, &t.pwidth, &t.pheight);
    t.patchingzero = t.width == 0 || t.height == 0;
    t.presentationzero = t.pwidth == 0 || t.pheight == 0;

    long keep = 0;
    long firstbox = 1;
    if (atom_gettype(argv + 1) == A_LONG) {
        keep = (long)atom_getlong(argv + 1);
        firstbox = 2;
    }
    for (long i = firstbox; i < argc; i++)
        if (t_jbox* old = jpatcher_boxofpatcher(x, argv + i))
            replace_one(x, patch, box, t, old, keep);
    return 0;
}
