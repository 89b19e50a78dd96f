// atomarray.cpp: the atom array class, a counted atom list as an object. Its
// storage always holds exactly its count of atoms, so every change
// reallocates; callers rely on getatoms pointing at exactly that many. A few
// atoms live in the array's own block instead of a block of their own.

#include "object/atomarray_internal.h"

#include <cstring>
#include <utility>

#include "kernel/message_text_internal.h"
#include "object/containers_internal.h"
#include "object/dictionary_internal.h"
#include "object/json_internal.h"

t_class* g_atomarray_class = nullptr;

namespace {

constexpr long kInlineAtoms = (long)(sizeof(((t_atomarray*)nullptr)->a_inline) / sizeof(t_atom));

size_t atom_bytes(long count) { return sizeof(t_atom) * (size_t)count; }

// The atoms sit in their own block exactly when there are more than the
// array's own room holds; every change keeps it so.
bool is_inline(const t_atomarray* x) { return x->av == x->a_inline; }

// A new block holding the atoms, or null; the source may be the array's own
// storage, which is therefore freed only after the copy.
t_atom* copy_block(long count, const t_atom* av)
{
    t_atom* block = (t_atom*)sysmem_newptr((unsigned long)atom_bytes(count));
    if (block && av)
        memcpy(block, av, atom_bytes(count));
    return block;
}

void release_storage(t_atomarray* x)
{
    if (x->av && !is_inline(x))
        sysmem_freeptr(x->av);
    x->av = nullptr;
    x->ac = 0;
}

// Moves count atoms (which may be the array's own, in either place) into the
// array's room, letting go of an outside block only once they are copied.
void set_inline(t_atomarray* x, long count, const t_atom* av)
{
    memmove(x->a_inline, av, atom_bytes(count));
    if (x->av && !is_inline(x))
        sysmem_freeptr(x->av);
    x->av = x->a_inline;
    x->ac = count;
}

// Swaps the atoms of two arrays, each set still pointed at from its new
// owner wherever it lives.
void swap_storage(t_atomarray* x, t_atomarray* y)
{
    bool x_inline = is_inline(x);
    bool y_inline = is_inline(y);
    std::swap(x->ac, y->ac);
    std::swap(x->av, y->av);
    std::swap(x->a_inline, y->a_inline);
    if (x_inline)
        y->av = y->a_inline;
    if (y_inline)
        x->av = x->a_inline;
}

}  // namespace

extern "C" KIV_API t_atomarray* atomarray_new(long ac, t_atom* av)
{
    if (!g_atomarray_class)
        return nullptr;
    t_atomarray* x = (t_atomarray*)object_alloc(g_atomarray_class);
    if (!x)
        return nullptr;
    x->ac = 0;
    x->av = nullptr;
    x->flags = 0;
    if (ac > 0 && av && atomarray_setatoms(x, ac, av) != 0) {
        object_free(x);
        return nullptr;
    }
    return x;
}

extern "C" KIV_API t_atomarray* atomarray_duplicate(t_atomarray* x)
{
    if (!x)
        return nullptr;
    return atomarray_new((long)x->ac, x->av);
}

extern "C" KIV_API t_atom_long atomarray_getsize(t_atomarray* x)
{
    return x ? x->ac : -1;
}

extern "C" KIV_API t_kiv_err atomarray_getatoms(t_atomarray* x, long* ac, t_atom** av)
{
    if (!x || !ac || !av)
        return -1;
    *ac = (long)x->ac;
    *av = x->av;
    return 0;
}

extern "C" KIV_API t_kiv_err atomarray_copyatoms(t_atomarray* x, long* ac, t_atom** av)
{
    if (!x || !ac || !av)
        return -1;
    return copyatoms((long)x->ac, x->av, ac, av);
}

extern "C" KIV_API t_kiv_err atomarray_getindex(t_atomarray* x, long index, t_atom* av)
{
    if (!x || !av || index < 0 || index >= x->ac)
        return -1;
    *av = x->av[index];
    return 0;
}

extern "C" t_kiv_err atomarray_setindex(t_atomarray* x, long index, t_atom* a)
{
    if (!x || !a || index < 0 || index >= x->ac)
        return -1;
    x->av[index] = *a;
    return 0;
}

extern "C" KIV_API t_kiv_err atomarray_setatoms(t_atomarray* x, long ac, t_atom* av)
{
    if (!x)
        return -1;
    if (ac < 0 || !av)
        ac = 0;
    if (ac && ac == x->ac) {
        // memmove: the atoms may be (part of) the array's own storage.
        memmove(x->av, av, atom_bytes(ac));
        return 0;
    }
    if (!ac) {
        release_storage(x);
        return 0;
    }
    if (ac <= kInlineAtoms) {
        set_inline(x, ac, av);
        return 0;
    }
    t_atom* block = copy_block(ac, av);
    release_storage(x);
    if (!block)
        return -1;
    x->av = block;
    x->ac = ac;
    return 0;
}

extern "C" KIV_API t_kiv_err atomarray_appendatoms(t_atomarray* x, long ac, t_atom* av)
{
    if (!x)
        return -1;
    if (ac <= 0 || !av)
        return 0;
    if (!x->ac)
        return atomarray_setatoms(x, ac, av);
    // A new block rather than a resize: the appended atoms may come from the
    // storage being replaced.
    long total = (long)x->ac + ac;
    if (total <= kInlineAtoms) {
        // Within the room the old atoms stay put; the new ones, even when
        // they are some of those, land past them.
        memmove(x->a_inline + x->ac, av, atom_bytes(ac));
        x->ac = total;
        return 0;
    }
    t_atom* block = copy_block(total, nullptr);
    if (!block)
        return -1;
    memcpy(block, x->av, atom_bytes((long)x->ac));
    memcpy(block + x->ac, av, atom_bytes(ac));
    if (!is_inline(x))
        sysmem_freeptr(x->av);
    x->av = block;
    x->ac = total;
    return 0;
}

extern "C" KIV_API t_kiv_err atomarray_appendatom(t_atomarray* x, t_atom* a)
{
    if (!x)
        return -1;
    if (!a)
        return 0;
    return atomarray_appendatoms(x, 1, a);
}

extern "C" KIV_API t_kiv_err atomarray_chuckindex(t_atomarray* x, long index)
{
    if (!x || index < 0 || index >= x->ac)
        return 0;
    if (x->ac == 1) {
        release_storage(x);
        return 0;
    }
    memmove(x->av + index, x->av + index + 1, atom_bytes((long)x->ac - index - 1));
    x->ac--;
    if (is_inline(x))
        return 0;
    if (x->ac <= kInlineAtoms) {
        set_inline(x, (long)x->ac, x->av);
        return 0;
    }
    // Shrinking cannot lose the atoms: when the resize fails the old block
    // stays, one atom longer than needed.
    if (t_atom* smaller = (t_atom*)sysmem_resizeptr(x->av, (unsigned long)atom_bytes((long)x->ac)))
        x->av = smaller;
    return 0;
}

extern "C" KIV_API void atomarray_clear(t_atomarray* x)
{
    if (x)
        release_storage(x);
}

extern "C" KIV_API void atomarray_funall(t_atomarray* x, method fun, void* arg)
{
    if (!x || !fun)
        return;
    for (t_atom_long i = 0; i < x->ac; i++)
        fun(x->av + i, arg);
}

extern "C" KIV_API void atomarray_flags(t_atomarray* x, long flags)
{
    if (x)
        x->flags = flags;
}

extern "C" KIV_API long atomarray_getflags(t_atomarray* x)
{
    return x ? (long)x->flags : -1;
}

extern "C" t_atomarray* atomarray_clone(t_atomarray* x)
{
    if (!x)
        return nullptr;
    t_atomarray* y = atomarray_new((long)x->ac, x->av);
    if (!y)
        return nullptr;
    y->flags = x->flags;
    for (t_atom_long i = 0; i < y->ac; i++) {
        t_atom* a = y->av + i;
        if (a->type != A_OBJ)
            continue;
        t_object* source = x->av[i].value.w_obj;
        t_object* copy = object_clone(source);
        if (!copy)
            cpost("atomarray_clone: non-clonable entity; class is %s",
                  source ? object_classname(source)->name : "<NULL>");
        a->value.w_obj = copy;
    }
    return y;
}

extern "C" void atomarray_free(t_atomarray* x)
{
    if (!x)
        return;
    if (x->flags & ATOMARRAY_FLAG_FREECHILDREN)
        for (t_atom_long i = 0; i < x->ac; i++)
            if (x->av[i].type == A_OBJ && x->av[i].value.w_obj)
                container_free_child(x->av[i].value.w_obj);
    release_storage(x);
}

extern "C" t_kiv_err atomarray_serializeblob(t_atomarray* x, t_handle* out)
{
    if (!x || !out)
        return -1;
    *out = nullptr;
    t_jsonwriter* writer = jsonwriter_new();
    if (!writer)
        return -4;
    t_kiv_err err = jsonwriter_writeatomarray(writer, (t_object*)x);
    if (!err)
        err = jsonwriter_getoutput(writer, out);
    // The handle outlives the writer: the caller owns it now.
    if (!err && *out)
        jsonwriter_detachoutput(writer, 1);
    object_free(writer);
    return err;
}

extern "C" t_kiv_err atomarray_deserializeblob(t_atomarray* x, long, const char* text)
{
    if (!x || !text)
        return -1;
    t_jsonreader* reader = jsonreader_new();
    if (!reader)
        return -4;
    t_atom result;
    atom_setobj(&result, nullptr);
    t_kiv_err err = jsonreader_parse(reader, text, &result);
    object_free(reader);
    if (result.type != A_OBJ || !result.value.w_obj)
        return err;
    t_object* parsed = result.value.w_obj;
    if (!object_classname_compare(parsed, gensym("atomarray"))) {
        object_free(parsed);
        return err;
    }
    // Swapping the flags with the atoms keeps each set of objects with the
    // array that knows whether it owns them; the old ones go with parsed.
    t_atomarray* y = (t_atomarray*)parsed;
    swap_storage(x, y);
    std::swap(x->flags, y->flags);
    object_free(y);
    for (t_atom_long i = 0; i < x->ac; i++)
        if (atomisstring(x->av + i))
            string_toatom(x->av + i);
    return err;
}

extern "C" long atomarray_replaceargs(t_atomarray* x, long argc, t_atom* argv, char lead,
                                      char keepmissing)
{
    if (!x)
        return 0;
    long changed = 0;
    for (t_atom_long i = 0; i < x->ac; i++)
        if (atom_replacearg(x->av + i, argc, argv, lead, keepmissing, 0))
            changed = 1;
    return changed;
}

extern "C" long atomarray_replacepoundargs(t_atomarray* x, long argc, t_atom* argv)
{
    return atomarray_replaceargs(x, argc, argv, '#', 0);
}

extern "C" t_kiv_err atomarray_getatoms64(t_atomarray* x, long* ac, t_atom64** av)
{
    return atomarray_getatoms(x, ac, av);
}

extern "C" t_kiv_err atomarray_setatoms64(t_atomarray* x, long ac, t_atom64* av)
{
    return atomarray_setatoms(x, ac, av);
}

extern "C" void atom_from_atom64(const t_atom64* src, t_atom* dst)
{
    if (src && dst)
        *dst = *src;
}

extern "C" void atom64_from_atom(const t_atom* src, t_atom64* dst)
{
    if (src && dst)
        *dst = *src;
}

extern "C" t_kiv_err atomarray_reset64(t_atomarray*) { return 0; }

extern "C" void atomarray_init(void)
{
    if (g_atomarray_class)
        return;
    t_class* c = class_new("atomarray", (method)atomarray_new, (method)atomarray_free,
                           sizeof(t_atomarray), 0L, A_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, (method)atomarray_setatoms, "setatoms", A_CANT, 0);
    class_addmethod(c, (method)atomarray_getatoms, "getatoms", A_CANT, 0);
    class_addmethod(c, (method)atomarray_setatoms64, "setatoms64", A_CANT, 0);
    class_addmethod(c, (method)atomarray_getatoms64, "getatoms64", A_CANT, 0);
    class_addmethod(c, (method)atomarray_copyatoms, "copyatoms", A_CANT, 0);
    class_addmethod(c, (method)atomarray_copyatoms, "getvalueof", A_CANT, 0);
    class_addmethod(c, (method)atomarray_setatoms, "setvalueof", A_CANT, 0);
    class_addmethod(c, (method)atomarray_getindex, "getindex", A_CANT, 0);
    class_addmethod(c, (method)atomarray_setindex, "setindex", A_CANT, 0);
    class_addmethod(c, (method)atomarray_duplicate, "duplicate", A_CANT, 0);
    class_addmethod(c, (method)atomarray_getsize, "getsize", A_CANT, 0);
    class_addmethod(c, (method)atomarray_clone, "object_clone", A_CANT, 0);
    class_addmethod(c, (method)atomarray_appendatom, "append", A_CANT, 0);
    class_addmethod(c, (method)atomarray_appendatoms, "appendatoms", A_CANT, 0);
    class_addmethod(c, (method)atomarray_chuckindex, "chuckindex", A_CANT, 0);
    class_addmethod(c, (method)atomarray_clear, "clear", A_CANT, 0);
    class_addmethod(c, (method)atomarray_funall, "funall", A_CANT, 0);
    class_addmethod(c, (method)atomarray_serializeblob, "serializeblob", A_CANT, 0);
    class_addmethod(c, (method)atomarray_deserializeblob, "deserializeblob", A_CANT, 0);
    class_register(gensym("nobox"), c);
    g_atomarray_class = c;
}
