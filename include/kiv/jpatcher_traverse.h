/* jpatcher_traverse.h: walking a patcher and the patchers nested in it (box
   iteration, patcher traversal, applying a function to every box or cord)
   and the recursive operations built on the walks: edit permissions, close
   and free bangs, class updates, path updates, preview notification, class
   "touched" marks and finding boxes by class. */
#ifndef KIV_JPATCHER_TRAVERSE_H
#define KIV_JPATCHER_TRAVERSE_H

#include "kiv/base.h"
#include "kiv/classes.h"
#include "kiv/hashtab.h"
#include "kiv/jbox.h"

KIV_EXTERN_C_BEGIN

/* Box iteration: the callback gets (user data, box or object or patcher);
   non-zero stops. */
typedef long (*t_jpatcher_iterate_fn)(void* data, t_object* thing);
/* Patcher traversal: the callback gets (patcher, user data); non-zero stops
   (or, with JPATCHER_TRAVERSE_SKIPSUBTREE, skips that patcher's subtree). */
typedef long (*t_jpatcher_traverse_fn)(t_object* patcher, void* data);

/* Flags of jpatcher_iterate. */
enum {
    JPATCHER_ITERATE_DESCEND = 0x1,
    JPATCHER_ITERATE_SKIPEMPTY = 0x2,
    JPATCHER_ITERATE_BOXES = 0x4,
    JPATCHER_ITERATE_BOXNAMESPACE = 0x8,
    JPATCHER_ITERATE_PATCHERS = 0x10
};

/* Flags of jpatcher_traverse_flags and the walks below it. */
enum {
    JPATCHER_TRAVERSE_NOFILES = 0x1,
    JPATCHER_TRAVERSE_POSTORDER = 0x2,
    JPATCHER_TRAVERSE_SKIPSUBTREE = 0x4
};

/* ---- the walks ---- */
KIV_API t_object* jpatcher_iterate(t_object* p, t_jpatcher_iterate_fn fn, void* data, long flags,
                                   t_object** result);
KIV_API long jpatcher_traverse_flags(t_object* p, t_jpatcher_traverse_fn fn, void* data,
                                     long* result, long flags);
KIV_API long jpatcher_traverse(t_object* p, t_jpatcher_traverse_fn fn, void* data, long* result);
KIV_API long jpatcher_traverseunique(t_object* p, t_jpatcher_traverse_fn fn, void* data,
                                     t_hashtab* visited, long* result);
KIV_API long jpatcher_subtraverse(t_object* p, t_jpatcher_traverse_fn fn, void* data, long flags,
                                  t_hashtab* visited);
KIV_API void jpatcher_traverseclear(t_object* p);
KIV_API void jpatcher_clearvisited(t_object* p);
/* fn(element, a, b, c) for every box or cord in list order; 0 for a patcher
   without such a list. */
KIV_API long jpatcher_applytoboxes(t_object* p, method fn, void* a, void* b, void* c);
KIV_API long jpatcher_applytolines(t_object* p, method fn, void* a, void* b, void* c);

/* ---- recursive operations ---- */
KIV_API void jpatcher_noedit(t_object* p);
KIV_API void jpatcher_setnoedit(t_object* p, long flag);
KIV_API void jpatcher_allowedit(t_object* p, t_symbol* word);
KIV_API void jpatcher_applyedit(t_object* p);
KIV_API void jpatcher_setclass(t_object* p);
KIV_API void jpatcher_clearclass(t_object* p);
KIV_API long jpatcher_getnoedit(t_object* p);
/* The load bang of one box in one of the three passes (0 "preset", 2
   "loadbang", "loadmess", "patcherargs", 1 the rest); always 0. */
KIV_API long jpatcher_loadbangfun(t_object* box, long pass);
KIV_API void jpatcher_closebang(t_object* p);
KIV_API void jpatcher_freebang(t_object* p);
KIV_API void jpatcher_classupdate(t_object* p, t_symbol* filename);
KIV_API void jpatcher_updatepathids(t_object* p);
/* 1 when the patcher's own path changed (its boxes are then left alone). */
KIV_API long jpatcher_updateobjectpaths(t_object* p);
KIV_API void jpatcher_notifypreview(t_object* p, long value);
/* argv: the enable value and the depth flag. */
KIV_API void jpatcher_setrock(t_object* p, void* unused, t_atom* argv);
KIV_API long jpatcher_getdirty(t_object* p);
KIV_API void jpatcher_setdirty(t_object* p, long flag);

/* ---- class "touched" marks ---- */
KIV_API long class_touchedflag_get(t_class* c);
KIV_API void class_touchedflag_set(t_class* c);
KIV_API void class_touchedflag_clear(t_class* c);
KIV_API long jbox_get_touchedflag(t_jbox* b);
KIV_API void jbox_set_touchedflag(t_jbox* b, long flag);
KIV_API void jpatcher_touchedflag_clear(t_object* p);

/* ---- finding boxes by class ---- */
/* argv: a class name and an index counted from 1. */
KIV_API t_object* jpatcher_nthintobox(t_object* p, long argc, t_atom* argv);
/* argv: a class name and the box's stored text after it. */
KIV_API t_object* jpatcher_classintobox(t_object* p, long argc, t_atom* argv);
/* 1 when both hold the same atoms: same count, types and 64-bit values. */
KIV_API long jpatcher_atombuf_match(long ac1, t_atom* av1, long ac2, t_atom* av2);

/* 1 when the object is a patcher ("jpatcher", "bpatcher" or "newobj"). */
KIV_API short ispatcher(void* x);

KIV_EXTERN_C_END

#endif /* KIV_JPATCHER_TRAVERSE_H */
