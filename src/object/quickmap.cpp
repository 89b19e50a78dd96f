// quickmap.cpp: the two-way map between pairs of words. Two data tables, one
// each way, so either key finds the other without a walk; neither ever frees
// a key.

#include "kiv/kernel.h"
#include "kiv/quickmap.h"
#include "object/containers_internal.h"

// Stores each pair twice, as key1 to key2 in one hash table and as key2 to key1 in the other, so a
// lookup by either word is a single table lookup. Adding, dropping and the read-only setting go to
// both tables, while a lookup reads just the one for its direction. quickmap_initclass must have
// run first, since quickmap_new returns null until the class exists. The calls that take a map do
// nothing on a null one, and those with a result return -2.
struct _quickmap {
    t_object ob;
    t_hashtab* forward;   // key1 -> key2
    t_hashtab* backward;  // key2 -> key1
};

namespace {

t_class* s_quickmap_class = nullptr;

// Also runs on a half-built map from quickmap_new, where either table may be null.
void quickmap_free(t_quickmap* x)
{
    if (x->forward)
        object_free(x->forward);
    if (x->backward)
        object_free(x->backward);
}

t_hashtab* data_table(void)
{
    t_hashtab* h = hashtab_new(0);
    // The flag goes on while the table is empty, before a word that may be no object is stored as
    // a value.
    if (h)
        hashtab_flags(h, OBJ_FLAG_DATA);
    return h;
}

}  // namespace

extern "C" void quickmap_initclass(void)
{
    if (s_quickmap_class)
        return;
    t_class* c = class_new("quickmap", (method)quickmap_new, (method)quickmap_free,
                           sizeof(t_quickmap), 0L, 0);
    if (!c)
        return;
    class_addmethod(c, (method)quickmap_add, "add", A_CANT, 0);
    class_addmethod(c, (method)quickmap_drop, "drop", A_CANT, 0);
    class_addmethod(c, (method)quickmap_lookup_key1, "lookup_key1", A_CANT, 0);
    class_addmethod(c, (method)quickmap_lookup_key2, "lookup_key2", A_CANT, 0);
    class_addmethod(c, (method)quickmap_readonly, "readonly", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_quickmap_class = c;
}

extern "C" KIV_API t_quickmap* quickmap_new(void)
{
    if (!s_quickmap_class)
        return nullptr;
    t_quickmap* x = (t_quickmap*)object_alloc(s_quickmap_class);
    if (!x)
        return nullptr;
    x->forward = data_table();
    x->backward = data_table();
    // A map holds both tables or is not handed out; object_free reaches quickmap_free, which
    // releases whichever table was made.
    if (!x->forward || !x->backward) {
        object_free(x);
        return nullptr;
    }
    return x;
}

extern "C" KIV_API t_kiv_err quickmap_add(t_quickmap* x, void* key1, void* key2)
{
    if (!x)
        return -2;
    // Adding (A, B) stores A -> B here and B -> A below.
    hashtab_store(x->forward, (t_symbol*)key1, (t_object*)key2);
    return hashtab_store(x->backward, (t_symbol*)key2, (t_object*)key1);
}

extern "C" KIV_API t_kiv_err quickmap_drop(t_quickmap* x, void* key1, void* key2)
{
    if (!x)
        return -2;
    // Each word is removed from its own table without consulting the other, so the caller must
    // pass both words of the same pair.
    hashtab_chuckkey(x->forward, (t_symbol*)key1);
    return hashtab_chuckkey(x->backward, (t_symbol*)key2);
}

extern "C" KIV_API t_kiv_err quickmap_lookup_key1(t_quickmap* x, void* key1, void** value)
{
    if (!x)
        return -2;
    return hashtab_lookup(x->forward, (t_symbol*)key1, (t_object**)value);
}

extern "C" KIV_API t_kiv_err quickmap_lookup_key2(t_quickmap* x, void* key2, void** value)
{
    if (!x)
        return -2;
    return hashtab_lookup(x->backward, (t_symbol*)key2, (t_object**)value);
}

extern "C" KIV_API void quickmap_readonly(t_quickmap* x, long readonly)
{
    if (!x)
        return;
    hashtab_readonly(x->forward, readonly);
    hashtab_readonly(x->backward, readonly);
}
