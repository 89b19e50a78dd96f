// object_reveal.cpp: finding an object's patcher view, opening one when
// asked, and highlighting or inspecting boxes there. Main thread only.

#include <vector>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/dispatch.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "kiv/typed_calls.h"

namespace {

// Finds the patcher view an object is seen in, then tints or inspects boxes there. object_reveal
// is the centre: it gets the patcher from patcher_of and either answers with an existing view or
// opens one, with bpatcher_candidate choosing when the patcher sits inside a bpatcher. The show
// and inspect calls pass their first object to it and send their message to the view it returns,
// so the first object decides the view for the whole list.
t_symbol* S(const char* s) { return gensym(s); }

constexpr long kTingeMost = 256;

// Tries the object's own "#P" entry first. Only a box is then asked for the object it holds, and
// that object's "#P" is used; null means no patcher was found.
t_object* patcher_of(t_object* x)
{
    t_object* patcher = nullptr;
    if (object_obex_lookup(x, S("#P"), &patcher) == 0 && patcher)
        return patcher;
    const bool boxlike = object_classname(x) == S("newobj") ||
                         (object_class(x) && (object_class(x)->c_flags & CLASS_FLAG_BOX));
    if (!boxlike)
        return nullptr;
    t_object* held = jbox_get_object(x);
    // A box may answer with itself, and looking there again would give the same empty result.
    if (!held || held == x)
        return nullptr;
    patcher = nullptr;
    if (object_obex_lookup(held, S("#P"), &patcher) == 0 && patcher)
        return patcher;
    return nullptr;
}

// Method answers arrive as bare pointers. Null, or something without the object magic, becomes
// null here, so callers need only one test.
t_object* as_view(void* answer)
{
    auto* v = (t_object*)answer;
    return v && v->magic == KIV_OBJECT_MAGIC ? v : nullptr;
}

// The first view of the patcher that a bpatcher does not hold; failing that,
// one the owner opens or a new one; failing that, the first bpatcher view.
t_object* bpatcher_candidate(t_object* patcher)
{
    t_object* remembered = nullptr;
    const long n = (long)object_attr_getlong(patcher, S("numviews"));
    for (long i = 0; i < n; i++) {
        t_object* view = as_view(object_method(patcher, S("getnthview"), (void*)(t_ptr_int)i));
        if (!view)
            continue;
        // The view hands its holder back through the pointer it is given.
        t_object* holder = nullptr;
        object_method(view, S("getholder"), &holder);
        if (holder && object_classname(holder) == S("bpatcher_holder")) {
            // The first view held by a bpatcher is kept as the last resort while the search goes
            // on for one with its own window.
            if (!remembered)
                remembered = view;
            continue;
        }
        return view;
    }
    t_object* candidate = nullptr;
    t_object* assoc = as_view(object_method(patcher, S("getassoc")));
    // zgetfn tests that the method exists before the associated object is asked to open the
    // patcher.
    if (assoc && zgetfn(assoc, S("openassoc")))
        candidate = as_view(object_method(assoc, S("openassoc"), patcher));
    if (!candidate) {
        t_atom a;
        atom_setobj(&a, patcher);
        candidate = as_view(object_new_typed(S("nobox"), S("patcherview"), 1, &a));
    }
    return candidate ? candidate : remembered;
}

}  // namespace

extern "C" KIV_API void* object_reveal(t_object* x, long open)
{
    if (!x || x->magic != KIV_OBJECT_MAGIC)
        return nullptr;
    t_object* patcher = patcher_of(x);
    if (!patcher)
        return nullptr;
    // Without open this is a pure query: no window is made or raised, and the answer can be null.
    if (!open)
        return jpatcher_get_firstview(patcher);
    t_object* candidate = jpatcher_containedwithin(patcher, S("bpatcher"), 1)
                              ? bpatcher_candidate(patcher)
                              : jpatcher_get_firstview(patcher);
    t_object* assoc = as_view(object_method(patcher, S("getassoc")));
    // An associated object that can open the patcher takes precedence over the candidate.
    if (assoc && zgetfn(assoc, S("openassoc"))) {
        if (t_object* view = as_view(object_method(assoc, S("openassoc"), patcher)))
            return view;
        // The owner gave no view, so the candidate is dropped and the patcher itself is told to
        // show below.
        candidate = nullptr;
    }
    if (candidate) {
        object_method(candidate, S("vis"));
        return candidate;
    }
    object_method(patcher, S("vis"));
    // Asked again after "vis", because the view may have come into being through that message.
    return jpatcher_get_firstview(patcher);
}

extern "C" void object_tinge(t_object* view, long count, t_object** objects, t_atom* data)
{
    if (!view || count <= 0 || !objects)
        return;
    // The atom array holds at most 256 objects; the rest are not tinted.
    const long n = count < kTingeMost ? count : kTingeMost;
    t_atom atoms[kTingeMost];
    for (long i = 0; i < n; i++)
        atom_setobj(atoms + i, objects[i]);
    object_method(view, S("tinge"), (void*)(t_ptr_int)n, atoms, data, (void*)1, (void*)1,
                  (void*)0);
}

extern "C" KIV_API void object_show(long count, t_object** objects, t_atom* data)
{
    if (count <= 0 || !objects || !objects[0])
        return;
    if (t_object* view = (t_object*)object_reveal(objects[0], 1))
        object_tinge(view, count, objects, data);
}

extern "C" void object_show_ifvisible(long count, t_object** objects, t_atom* data)
{
    if (count <= 0 || !objects || !objects[0])
        return;
    // The 0 makes this the quiet variant of object_show: with no view open, nothing happens.
    if (t_object* view = (t_object*)object_reveal(objects[0], 0))
        object_tinge(view, count, objects, data);
}

extern "C" KIV_API void object_inspect(long count, t_object** objects)
{
    if (count <= 0 || !objects || !objects[0])
        return;
    auto* view = (t_object*)object_reveal(objects[0], 1);
    if (!view)
        return;
    std::vector<t_atom> boxes;
    for (long i = 0; i < count; i++) {
        t_object* box = nullptr;
        // "#B" leads from an object to its box. Objects without one are left out, so the inspector
        // may get fewer entries than count.
        if (objects[i] && object_obex_lookup(objects[i], S("#B"), &box) == 0 && box) {
            t_atom a;
            atom_setobj(&a, box);
            boxes.push_back(a);
        }
    }
    object_method_typed(view, S("inspector"), (long)boxes.size(), boxes.data(), nullptr);
}
