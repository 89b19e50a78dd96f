// patcher_traverse.cpp: walking a patcher and the patchers nested in its
// boxes (box iteration, patcher traversal, applying a function to every box
// or cord) and the recursive operations built on the walks.
//
// Each walk reads a snapshot of the box list, so a callback may change or
// replace the box it is given without upsetting the walk.

#include "kiv/jpatcher_traverse.h"

#include <cstring>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/dispatch.h"
#include "kiv/hashtab.h"
#include "kiv/linklist.h"
#include "kiv/locate.h"
#include "kiv/memory.h"
#include "kiv/strings.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_traverse_internal.h"
#include "patcher/controller_internal.h"

namespace {

// The class record has no spare flag byte, and 0x10 of c_flags already means
// a user-interface class: the touched mark takes a bit above the used ones.
constexpr t_atom_long kClassTouched = (t_atom_long)1 << 40;

t_symbol* sym(const char* s) { return gensym(s); }

// Turns null, or an object that is no patcher, into null, so callers test one pointer before they
// touch t_jpatcher fields. The way back to a plain object is &x->ob.
t_jpatcher* as_patcher(t_object* p)
{
    return p && jpatcher_is_patcher(p) ? reinterpret_cast<t_jpatcher*>(p) : nullptr;
}

// Copies the list's pointers out in order, so later changes to the list do not alter the sequence
// already taken. The copy holds pointers and keeps no object alive. jpatcher_freebang uses it to
// go over one and the same sequence twice.
std::vector<t_object*> snapshot(t_linklist* list)
{
    std::vector<t_object*> items;
    t_atom_long n = list ? linklist_getsize(list) : 0;
    if (n <= 0)
        return items;
    items.resize((size_t)n);
    t_atom_long got = linklist_makearray(list, (void**)items.data(), (long)n);
    // Keeps just the entries that were really written: if 5 were counted and 4 copied, the fifth
    // would otherwise stay a null item. A zero or negative answer leaves the vector empty.
    items.resize(got > 0 ? (size_t)got : 0);
    return items;
}

// The boxes, walked safely against boxes freed by the messages sent to them.
ListWalk boxes_of(t_jpatcher* x) { return ListWalk(x ? x->boxlist : nullptr); }

t_jbox* as_box(t_object* o) { return reinterpret_cast<t_jbox*>(o); }

// The object a box holds, or null for a box that holds none (a comment).
t_object* held_object(t_object* box) { return box ? as_box(box)->firstin : nullptr; }

// The answer is meant for comparison by pointer with an interned class symbol. A box that holds
// nothing gives null, which equals no such symbol.
t_symbol* classname_of_held(t_object* box)
{
    t_object* obj = box ? jbox_getobject(as_box(box)) : nullptr;
    return obj ? object_classname(obj) : nullptr;
}

// A method that is there and is not the class's "false" default.
method real_method(t_object* o, const char* name)
{
    method m = o ? my_object_getmethod(o, sym(name)) : nullptr;
    return m == (method)(void (*)(void))method_false ? nullptr : m;
}

// Calls fn for every subpatcher the object holds, in index order, until fn
// answers true; answers whether it did.
template <typename Fn>
bool each_subpatcher(t_object* obj, void* arg, Fn fn)
{
    long index = 0;
    // Compared with the answer just before: an object that answers A, B, B has fn called for A and
    // B, and the loop then ends.
    t_object* prev = nullptr;
    while (t_object* sub = jpatcher_nextsubpatcher(obj, &index, arg)) {
        // An object that answers the same patcher again ignores the index:
        // taking it once more would never end.
        if (sub == prev)
            break;
        prev = sub;
        if (fn(sub))
            return true;
    }
    return false;
}

// ---- box iteration ----

// 0: ran to its end; 1: stopped at a box (*stopbox is the box of x); 2:
// stopped at x itself by the patcher callback.
int iterate_patcher(t_jpatcher* x, t_jpatcher_iterate_fn fn, void* data, long flags, bool top,
                    t_object** stopbox)
{
    // The patcher is offered before its boxes, so a nonzero answer can keep the boxes from being
    // walked. At the start patcher this ends the whole walk with 2; in a nested one the 0 lets the
    // outer walk go on with its next box.
    if (flags & JPATCHER_ITERATE_PATCHERS) {
        if (fn(data, &x->ob)) {
            if (top)
                return 2;
            return 0;  // below the start: only this patcher's boxes are skipped
        }
    }
    for (t_object* box : boxes_of(x)) {
        t_object* obj = held_object(box);
        t_object* thing = box;
        // Without JPATCHER_ITERATE_BOXES the callback gets the held object, and for an empty box
        // the box itself, unless JPATCHER_ITERATE_SKIPEMPTY drops it. With the flag it gets the
        // box in both cases, and SKIPEMPTY has no effect.
        if (!(flags & JPATCHER_ITERATE_BOXES)) {
            if (obj)
                thing = obj;
            else if (flags & JPATCHER_ITERATE_SKIPEMPTY)
                continue;
        }
        // The box is offered before anything nested in it, so a stop here means its subpatchers
        // are not entered.
        if (fn(data, thing)) {
            *stopbox = box;
            return 1;
        }
        // The callback may have replaced the box's object: ask again.
        obj = held_object(box);
        if (!(flags & JPATCHER_ITERATE_DESCEND) || !obj)
            continue;
        bool stopped = each_subpatcher(obj, data, [&](t_object* sub) {
            t_jpatcher* s = as_patcher(sub);
            if (!s)
                return false;
            // Passes over a nested patcher, with all it contains, when its class namespace is
            // something other than "box". A null or empty namespace counts as "box".
            if ((flags & JPATCHER_ITERATE_BOXNAMESPACE) && s->classnamespace &&
                s->classnamespace != sym("box") && s->classnamespace != sym(""))
                return false;
            // The box found deeper down is dropped on purpose: the caller is told which box of its
            // own patcher led to the stop. If box A of the start holds a patcher and the callback
            // stops at box B inside it, A is reported.
            t_object* inner = nullptr;
            return iterate_patcher(s, fn, data, flags, false, &inner) == 1;
        });
        if (stopped) {
            *stopbox = box;
            return 1;
        }
    }
    return 0;
}

// ---- patcher traversal ----

bool visited_before(t_hashtab* visited, t_jpatcher* s)
{
    // Without a table, or for a patcher that has no id, nothing can be recognised, so the patcher
    // counts as new at each meeting.
    if (!visited || !s->patcherid)
        return false;
    t_object* found = nullptr;
    // A zero answer from the lookup means that the id was found.
    if (!hashtab_lookup(visited, s->patcherid, &found))
        return true;
    // Recorded at the first meeting, before the callback and the descent, so a patcher met again
    // inside its own subtree is passed over rather than entered a second time.
    hashtab_store(visited, s->patcherid, &s->ob);
    return false;
}

// The patchers below x; true when the walk was stopped.
bool traverse_below(t_jpatcher* x, t_jpatcher_traverse_fn fn, void* data, long flags,
                    t_hashtab* visited)
{
    for (t_object* box : boxes_of(x)) {
        t_object* obj = held_object(box);
        if (!obj)
            continue;
        bool stopped = each_subpatcher(obj, nullptr, [&](t_object* sub) {
            t_jpatcher* s = as_patcher(sub);
            // An object may answer the very patcher being walked; going into it again would
            // recurse without end.
            if (!s || s == x)
                return false;
            // A nested patcher that has a path is left out together with everything below it.
            if ((flags & JPATCHER_TRAVERSE_NOFILES) && s->path)
                return false;
            if (visited_before(visited, s))
                return false;
            // Children come before their patcher. The || also means that a stop below keeps the
            // callback from running on this patcher.
            if (flags & JPATCHER_TRAVERSE_POSTORDER)
                return traverse_below(s, fn, data, flags, visited) || fn(&s->ob, data) != 0;
            // A nonzero answer has two meanings. With JPATCHER_TRAVERSE_SKIPSUBTREE it skips what
            // lies below s and the walk goes on with the next patcher; without it the entire walk
            // ends.
            if (fn(&s->ob, data))
                return !(flags & JPATCHER_TRAVERSE_SKIPSUBTREE);
            return traverse_below(s, fn, data, flags, visited);
        });
        if (stopped)
            return true;
    }
    return false;
}

// Offers the start to fn and then walks what is below it. In the usual order the answer is fn's
// own value if the start stopped the walk, 1 if a patcher below did, and 0 if it ran to the end:
// an fn that answers 5 gives 5 at the start but 1 further down. A nonzero answer at the start
// skips everything below, whatever the flags.
long traverse_imp(t_object* p, t_jpatcher_traverse_fn fn, void* data, long* result, long flags,
                  t_hashtab* visited)
{
    long r = 0;
    t_jpatcher* x = as_patcher(p);
    if (x && fn) {
        // The start is recorded so that meeting it again below does not visit it twice. It is not
        // looked up first, so a start already in the table is still offered to fn.
        if (visited && x->patcherid)
            hashtab_store(visited, x->patcherid, &x->ob);
        if (flags & JPATCHER_TRAVERSE_POSTORDER) {
            if (traverse_below(x, fn, data, flags, visited))
                r = 1;
            else
                fn(&x->ob, data);  // the start's own answer is not reported
        }
        else if (!(r = fn(&x->ob, data)) && traverse_below(x, fn, data, flags, visited))
            r = 1;
    }
    // Written on every path, so a null fn or an object that is no patcher leaves 0 there rather
    // than an old value.
    if (result)
        *result = r;
    return r;
}

// ---- callbacks of the recursive operations ----

long set_noedit(t_object* p, void* flag)
{
    // The flag travels in the data pointer itself, not behind it. The cast needs no null test, as
    // the traversal hands its callbacks patchers only. Answering 0 keeps the walk going.
    as_patcher(p)->noedit = (char)(t_ptr_int)flag;
    return 0;
}

long set_abstraction(t_object* p, void* flag)
{
    as_patcher(p)->abstraction = (char)(t_ptr_int)flag;
    return 0;
}

long set_allowmod(t_object* p, void*)
{
    t_jpatcher* x = as_patcher(p);
    // Patchers that have a path keep their allowmod as it was, but the walk still goes on below
    // them.
    if (!x->path)
        x->allowmod = 1;
    return 0;
}

long clear_visited(t_object* p, void*)
{
    as_patcher(p)->visited = 0;
    return 0;
}

long freebang_inner(t_object* p, void*)
{
    jpatcher_freebang(p);
    return 0;
}

// Iteration callbacks take the data first and the object second, the reverse of the traversal
// callbacks above. Mixing the two up would swap the pointers.
long notify_preview(void* value, t_object* obj)
{
    if (method m = real_method(obj, "notifypreview"))
        ((void (*)(t_object*, long))m)(obj, (long)(t_ptr_int)value);
    return 0;
}

long enable_object(void* value, t_object* obj)
{
    if (method m = real_method(obj, "enable"))
        ((void (*)(t_object*, long))m)(obj, (long)(t_ptr_int)value);
    return 0;
}

// Casts what it is given to a box, so the walk that uses it must set JPATCHER_ITERATE_BOXES;
// otherwise it would be handed held objects.
long clear_touched(void*, t_object* box)
{
    if (t_object* obj = jbox_getobject(as_box(box)))
        class_touchedflag_clear(object_class(obj));
    return 0;
}

// Answers 1 when the patcher's own path changed. Under JPATCHER_TRAVERSE_SKIPSUBTREE that leaves
// out the patchers nested in it.
long update_paths(t_object* p, void*) { return jpatcher_updateobjectpaths(p); }

// Looks at this patcher alone. One that cannot be saved, belongs to a collective or has no
// controller reads as clean; nested patchers are left to jpatcher_getdirty.
bool patcher_dirty_here(t_jpatcher* x)
{
    if (!x->cansave || x->collective || !x->controller)
        return false;
    // Undo and redo keep serials, so an edit undone back to the clean
    // state reads as clean again.
    return jpatchercontroller_isdirty(x->controller) != 0;
}

// The first dirty patcher ends the walk, since one is enough for the answer.
long dirty_below(t_object* p, void*) { return patcher_dirty_here(as_patcher(p)) ? 1 : 0; }

}  // namespace

// ---- helpers for the rest of the library ----

extern "C" t_object* jpatcher_nextsubpatcher(t_object* obj, long* index, void* arg)
{
    if (!obj || !index)
        return nullptr;
    // A held patcher is its own one subpatcher; its "subpatcher" method does
    // not look at the index.
    if (jpatcher_is_patcher(obj))
        return (*index)++ == 0 ? obj : nullptr;
    // Only an untyped "subpatcher" method follows the enumeration's calling
    // convention (the box base's typed one answers a message instead).
    t_messlist* m = class_mess(object_class(obj), sym("subpatcher"));
    if (!m || !m->fn || m->argtypes[0] != A_CANT)
        return nullptr;
    // Advanced before the call, so the next request asks for the following item whatever this one
    // answers.
    long i = (*index)++;
    auto* sub = (t_object*)((void* (*)(t_object*, long, void*))m->fn)(obj, i, arg);
    // An answer that is no patcher becomes null, which callers take as the end: a patcher at index
    // 0 and another object at index 1 make an enumeration of one, and index 2 is not asked for.
    return sub && jpatcher_is_patcher(sub) ? sub : nullptr;
}

// The function is called with the element followed by the three values of the record. What it
// returns is dropped, so it cannot stop the walk that called it.
extern "C" void jpatcher_applyfunc(t_object* element, t_jpatcher_applyrecord* r)
{
    if (r && r->fn)
        ((void (*)(t_object*, void*, void*, void*))r->fn)(element, r->a, r->b, r->c);
}

extern "C" void jpatcher_call_object_method_typed(t_object* x, t_jpatcher_typedcall* call,
                                                  long argc, t_atom* argv)
{
    if (x && call && call->s)
        object_method_typed(x, call->s, argc, argv, nullptr);
}

// ---- the walks ----

extern "C" KIV_API t_object* jpatcher_iterate(t_object* p, t_jpatcher_iterate_fn fn, void* data,
                                              long flags, t_object** result)
{
    t_jpatcher* x = as_patcher(p);
    t_object* stopbox = nullptr;
    int r = x && fn ? iterate_patcher(x, fn, data, flags, true, &stopbox) : 0;
    // A stop by the patcher callback at the start is told by returning p, and *result is left
    // untouched. In the other cases the return value is null, and *result holds the box that led
    // to the stop, or null if there was none.
    if (r == 2)
        return p;
    if (result)
        *result = r == 1 ? stopbox : nullptr;
    return nullptr;
}

extern "C" KIV_API long jpatcher_traverse_flags(t_object* p, t_jpatcher_traverse_fn fn,
                                                void* data, long* result, long flags)
{
    return traverse_imp(p, fn, data, result, flags, nullptr);
}

extern "C" KIV_API long jpatcher_traverse(t_object* p, t_jpatcher_traverse_fn fn, void* data,
                                          long* result)
{
    return traverse_imp(p, fn, data, result, 0, nullptr);
}

// The table belongs to the caller and keeps its entries after the call, so walks from several
// starts can share it and enter a nested patcher with an id once among them.
extern "C" KIV_API long jpatcher_traverseunique(t_object* p, t_jpatcher_traverse_fn fn,
                                                void* data, t_hashtab* visited, long* result)
{
    return traverse_imp(p, fn, data, result, 0, visited);
}

// The start is neither offered to fn nor put in the table. The answer is just 1 for stopped or 0
// for not; the value fn returned is lost.
extern "C" KIV_API long jpatcher_subtraverse(t_object* p, t_jpatcher_traverse_fn fn, void* data,
                                             long flags, t_hashtab* visited)
{
    t_jpatcher* x = as_patcher(p);
    return x && fn && traverse_below(x, fn, data, flags, visited) ? 1 : 0;
}

extern "C" KIV_API void jpatcher_traverseclear(t_object* p)
{
    jpatcher_traverse(p, clear_visited, nullptr, nullptr);
}

extern "C" KIV_API void jpatcher_clearvisited(t_object* p)
{
    if (t_jpatcher* x = as_patcher(p))
        x->visited = 0;
}

extern "C" KIV_API long jpatcher_applytoboxes(t_object* p, method fn, void* a, void* b, void* c)
{
    t_jpatcher* x = as_patcher(p);
    // The answer tells whether there was a list to walk, not whether anything was called: an
    // existing but empty list still gives 1.
    if (!x || !x->boxlist)
        return 0;
    t_jpatcher_applyrecord r = {fn, a, b, c};
    for (t_object* box : boxes_of(x))
        jpatcher_applyfunc(box, &r);
    return 1;
}

extern "C" KIV_API long jpatcher_applytolines(t_object* p, method fn, void* a, void* b, void* c)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !x->linelist)
        return 0;
    t_jpatcher_applyrecord r = {fn, a, b, c};
    for (t_object* line : ListWalk(x->linelist))
        jpatcher_applyfunc(line, &r);
    return 1;
}

// ---- edit permissions ----

extern "C" KIV_API void jpatcher_noedit(t_object* p)
{
    jpatcher_traverse(p, set_noedit, (void*)1, nullptr);
}

// A zero flag changes nothing; jpatcher_allowedit is what takes the lock off.
extern "C" KIV_API void jpatcher_setnoedit(t_object* p, long flag)
{
    if (flag)
        jpatcher_noedit(p);
}

extern "C" KIV_API void jpatcher_allowedit(t_object* p, t_symbol* word)
{
    // Symbols are interned, so comparing pointers compares the words. Another word leaves the
    // locks as they are.
    if (word == sym("please"))
        jpatcher_traverse(p, set_noedit, (void*)0, nullptr);
}

extern "C" KIV_API void jpatcher_applyedit(t_object* p)
{
    jpatcher_traverse(p, set_allowmod, nullptr, nullptr);
}

extern "C" KIV_API void jpatcher_setclass(t_object* p)
{
    jpatcher_traverse(p, set_abstraction, (void*)1, nullptr);
}

extern "C" KIV_API void jpatcher_clearclass(t_object* p)
{
    jpatcher_traverse(p, set_abstraction, (void*)0, nullptr);
}

extern "C" KIV_API long jpatcher_getnoedit(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return 0;
    // noedit wins over the rest. Without it, an abstraction is locked until allowmod is set:
    // abstraction 1 with allowmod 0 gives 1, with allowmod 1 gives 0.
    return x->noedit || (x->abstraction && !x->allowmod) ? 1 : 0;
}

// ---- load, close and free bangs ----

extern "C" KIV_API long jpatcher_loadbangfun(t_object* box, long pass)
{
    if (!box)
        return 0;
    t_object* obj = jbox_getobject(as_box(box));
    t_symbol* cls = obj ? object_classname(obj) : nullptr;
    // The pass in which this box has its turn. A caller offers the box once for each pass, and the
    // call does nothing in the others. With passes run as 0, 1, 2, presets come first and the
    // three classes named below come last; an empty box falls into pass 1.
    long served;
    if (cls == sym("preset"))
        served = 0;
    else if (cls == sym("loadbang") || cls == sym("loadmess") || cls == sym("patcherargs"))
        served = 2;
    else
        served = 1;
    if (served != pass)
        return 0;
    // The box's own method takes precedence, and the held object's is tried when the box has none,
    // so one call fires at most one of them.
    if (method m = my_object_getmethod(box, sym("loadbang")))
        ((void (*)(t_object*))m)(box);
    else if (method m2 = obj ? my_object_getmethod(obj, sym("loadbang")) : nullptr)
        ((void (*)(t_object*))m2)(obj);
    return 0;
}

extern "C" KIV_API void jpatcher_closebang(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return;
    // Serves the objects in this patcher's own boxes and does not go down into subpatchers itself.
    for (t_object* box : boxes_of(x)) {
        t_object* obj = held_object(box);
        if (method m = obj ? my_object_getmethod(obj, sym("closebang")) : nullptr)
            ((void (*)(t_object*, t_symbol*))m)(obj, sym("bang"));
    }
}

extern "C" KIV_API void jpatcher_freebang(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || x->freebangdone)
        return;
    // Set first: a free bang that frees this patcher again must not recurse.
    x->freebangdone = 1;
    // One sequence serves both loops: nested patchers get their free bangs first, then the objects
    // held directly by this one.
    std::vector<t_object*> boxes = snapshot(x->boxlist);
    for (t_object* box : boxes)
        if (t_object* obj = held_object(box))
            each_subpatcher(obj, nullptr, [&](t_object* sub) {
                if (sub != p)
                    freebang_inner(sub, nullptr);
                return false;
            });
    for (t_object* box : boxes) {
        // Asked anew, because the free bangs of the nested patchers ran in between and may have
        // changed what the box holds.
        t_object* obj = held_object(box);
        // A held patcher had its turn in the first loop through jpatcher_freebang, so it is left
        // out here.
        if (obj && !jpatcher_is_patcher(obj))
            if (method m = my_object_getmethod(obj, sym("freebang")))
                ((void (*)(t_object*))m)(obj);
    }
}

// ---- class update, paths, preview, enabling ----

extern "C" KIV_API void jpatcher_classupdate(t_object* p, t_symbol* filename)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || x->collective || !filename)
        return;
    for (t_object* box : boxes_of(x)) {
        t_object* obj = held_object(box);
        if (!obj)
            continue;
        each_subpatcher(obj, nullptr, [&](t_object* sub) {
            t_jpatcher* s = as_patcher(sub);
            // Both names are compared as symbols, by pointer. A copy with allowmod set is left
            // alone, so it is not replaced by the updated file.
            if (s && (s->filename == filename || s->importedfilename == filename) && !s->allowmod) {
                if (method m = getfn(obj, sym("pupdate")))
                    ((void (*)(t_object*, t_object*, t_object*))m)(obj, box, sub);
            }
            // "pupdate" may have replaced the box's object: its old
            // subpatchers are gone.
            return held_object(box) != obj;
        });
    }
}

extern "C" KIV_API long jpatcher_updateobjectpaths(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return 0;
    if (x->path && x->filename && x->filename->name[0]) {
        // The search works on a copy, so the text of the shared symbol cannot be altered through
        // the buffer. A longer name is cut to 511 characters.
        char name[512];
        strncpy_zero(name, x->filename->name, sizeof(name));
        short path = 0;
        t_fourcc type = 0;
        if (locatefile_extended(name, &path, &type, nullptr, 0) == 0 && path != (short)x->path) {
            x->path = path;
            // Once the patcher's own path has changed, its boxes are not gone through in this
            // call. The 1 also tells jpatcher_updatepathids to leave out what is nested here.
            return 1;
        }
    }
    for (t_object* box : boxes_of(x)) {
        // Tracks whether a method has dealt with the path. "updatepath" goes to the box or else to
        // its object, and "box_updatepath" is sent in addition; the attribute route further down
        // is for objects that none of these served.
        bool ran = false;
        t_object* obj = held_object(box);
        if (method m = real_method(box, "updatepath")) {
            ((void (*)(t_object*))m)(box);
            ran = true;
        }
        else if (method m2 = obj && obj != box ? real_method(obj, "updatepath") : nullptr) {
            ((void (*)(t_object*))m2)(obj);
            ran = true;
        }
        if (method m = real_method(box, "box_updatepath")) {
            ((void (*)(t_object*))m)(box);
            ran = true;
        }
        if (ran || !obj)
            continue;
        // The class names, under "file", the attribute that holds its file. Writing the value just
        // read back to it runs the setter again with the same file name.
        auto* attrname = (t_symbol*)class_extra_lookup(object_class(obj), sym("file"));
        if (!attrname || !object_attr_get(obj, attrname))
            continue;
        long ac = 0;
        t_atom* av = nullptr;
        if (object_attr_getvalueof(obj, attrname, &ac, &av) == 0 && ac > 0)
            object_attr_setvalueof(obj, attrname, ac, av);
        // The value array is released here in every case, also when reading failed or gave no
        // atoms but left an array behind.
        if (av)
            sysmem_freeptr(av);
    }
    return 0;
}

extern "C" KIV_API void jpatcher_updatepathids(t_object* p)
{
    jpatcher_traverse_flags(p, update_paths, nullptr, nullptr, JPATCHER_TRAVERSE_SKIPSUBTREE);
}

extern "C" KIV_API void jpatcher_notifypreview(t_object* p, long value)
{
    jpatcher_iterate(p, notify_preview, (void*)(t_ptr_int)value,
                     JPATCHER_ITERATE_DESCEND | JPATCHER_ITERATE_SKIPEMPTY, nullptr);
}

extern "C" KIV_API void jpatcher_setrock(t_object* p, void*, t_atom* argv)
{
    if (!argv)
        return;
    // No count comes with the atoms, so the caller must supply two: the value for "enable", and
    // whether nested patchers are included.
    long value = (long)atom_getlong(argv);
    long deep = (long)atom_getlong(argv + 1);
    jpatcher_iterate(p, enable_object, (void*)(t_ptr_int)value,
                     JPATCHER_ITERATE_SKIPEMPTY | (deep ? JPATCHER_ITERATE_DESCEND : 0), nullptr);
}

extern "C" KIV_API long jpatcher_getdirty(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !x->cansave || x->collective)
        return 0;
    if (patcher_dirty_here(x))
        return 1;
    // Nested patchers with a file of their own are not counted, nor is what lies below them: an
    // edit there does not make this patcher dirty.
    return jpatcher_subtraverse(p, dirty_below, nullptr, JPATCHER_TRAVERSE_NOFILES, nullptr);
}

extern "C" KIV_API void jpatcher_setdirty(t_object*, long) {}

// ---- touched marks ----

extern "C" KIV_API long class_touchedflag_get(t_class* c)
{
    // Reduced to 0 or 1, since bit 40 would be lost in a long of 32 bits if the masked value were
    // returned.
    return c && (c->c_flags & kClassTouched) ? 1 : 0;
}

extern "C" KIV_API void class_touchedflag_set(t_class* c)
{
    if (c)
        c->c_flags |= kClassTouched;
}

extern "C" KIV_API void class_touchedflag_clear(t_class* c)
{
    if (c)
        c->c_flags &= ~kClassTouched;
}

extern "C" KIV_API long jbox_get_touchedflag(t_jbox* b)
{
    t_object* obj = b ? jbox_getobject(b) : nullptr;
    return obj ? class_touchedflag_get(object_class(obj)) : 0;
}

extern "C" KIV_API void jbox_set_touchedflag(t_jbox* b, long flag)
{
    // The mark sits on the class, not on the box: setting it through one box makes it read as set
    // for all boxes that hold an object of that class.
    t_object* obj = b ? jbox_getobject(b) : nullptr;
    if (!obj)
        return;
    if (flag)
        class_touchedflag_set(object_class(obj));
    else
        class_touchedflag_clear(object_class(obj));
}

extern "C" KIV_API void jpatcher_touchedflag_clear(t_object* p)
{
    jpatcher_iterate(p, clear_touched, nullptr, JPATCHER_ITERATE_DESCEND | JPATCHER_ITERATE_BOXES,
                     nullptr);
}

// ---- finding boxes by class ----

extern "C" KIV_API long jpatcher_atombuf_match(long ac1, t_atom* av1, long ac2, t_atom* av2)
{
    if (ac1 != ac2)
        return 0;
    // Type and raw value must both agree, so the integer 1 does not match the float 1.0, and
    // symbols match by pointer. Two empty lists match.
    for (long i = 0; i < ac1; i++)
        if (av1[i].type != av2[i].type || av1[i].value.w_long != av2[i].value.w_long)
            return 0;
    return 1;
}

extern "C" KIV_API t_object* jpatcher_nthintobox(t_object* p, long argc, t_atom* argv)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || argc < 2 || !argv || atom_gettype(argv) != A_SYM)
        return nullptr;
    t_symbol* cls = atom_getsym(argv);
    t_atom_long index = atom_getlong(argv + 1);
    t_atom_long count = 0;
    // The count goes up for boxes of the wanted class only and starts at 1: index 2 gives the
    // second such box, while index 0 or a negative one finds nothing.
    for (t_object* box : boxes_of(x))
        if (classname_of_held(box) == cls && ++count == index)
            return box;
    return nullptr;
}

extern "C" KIV_API t_object* jpatcher_classintobox(t_object* p, long argc, t_atom* argv)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || argc < 1 || !argv || atom_gettype(argv) != A_SYM)
        return nullptr;
    t_symbol* cls = atom_getsym(argv);
    for (t_object* box : boxes_of(x)) {
        // The first atom serves twice, as the class to look for and as the first word of the box
        // text. The whole text must agree, so "metro" does not find a box that reads "metro 500".
        t_atombuf* text = as_box(box)->textatoms;
        if (classname_of_held(box) == cls && text &&
            jpatcher_atombuf_match((long)text->a_argc, text->a_argv, argc, argv))
            return box;
    }
    return nullptr;
}
