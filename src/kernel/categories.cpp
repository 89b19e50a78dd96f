// categories.cpp: the object categories, each listing the names of the
// classes that belong to it. Filled by the application's oblist messages on
// the main thread, so the lists are read-only (no locks) and never freed.

#include <strings.h>

#include "kiv/kernel.h"
#include "kiv/categories.h"

namespace {

// One category: its name and the list of its class symbols. A record is linked into s_categories
// once both fields are set, and it stays there for the life of the program.
struct t_category {
    t_linklist* classes;
    t_symbol* name;
};
static_assert(sizeof(t_category) == 16, "a category record is two words");

t_linklist* s_categories = nullptr;

// Both levels use this kind of list, the one of categories and the one of classes inside each
// category. Null means the list could not be made.
t_linklist* sorted_list_new(void)
{
    t_linklist* list = linklist_new();
    if (!list)
        return nullptr;
    linklist_readonly(list, 1);
    // Items are category records and symbols, never objects to free.
    linklist_flags(list, OBJ_FLAG_DATA);
    return list;
}

// The list's identity tells what its items are: s_categories holds records, while every other list
// here holds plain symbols. A category must therefore be inserted through s_categories itself, or
// its record would be read as a symbol.
t_symbol* name_of_item(t_linklist* list, void* item)
{
    return list == s_categories ? ((t_category*)item)->name : (t_symbol*)item;
}

// Before the first item that sorts after the new name, so equal names keep
// the order in which they came.
void insert_sorted(t_linklist* list, void* item, t_symbol* name)
{
    long n = (long)linklist_getsize(list);
    long i = 0;
    for (; i < n; i++) {
        void* there = linklist_getindex(list, i);
        // Case is ignored, and an equal name does not stop the walk. With delay, filter and gate
        // in the list, Filter passes delay and filter, stops at gate and goes in at index 2.
        if (strcasecmp(name->name, name_of_item(list, there)->name) < 0)
            break;
    }
    if (i < n)
        linklist_insertindex(list, item, i);
    else
        linklist_append(list, item);
}

// Symbols are compared by address, so two spellings that differ in case are two categories,
// although they sort as equal.
t_category* category_find(t_symbol* name)
{
    if (!s_categories)
        return nullptr;
    long n = (long)linklist_getsize(s_categories);
    for (long i = 0; i < n; i++) {
        auto* c = (t_category*)linklist_getindex(s_categories, i);
        if (c && c->name == name)
            return c;
    }
    return nullptr;
}

// The array is a fresh block that passes to the caller; the symbols in it are shared, not copied.
// n must be above zero and no more than the list's size.
t_symbol** names_of(t_linklist* list, long n)
{
    auto** out = (t_symbol**)sysmem_newptr((unsigned long)(n * sizeof(t_symbol*)));
    if (!out)
        return nullptr;
    for (long i = 0; i < n; i++)
        out[i] = name_of_item(list, linklist_getindex(list, i));
    return out;
}

// Meant for a category's class list, whose items are symbols. In s_categories the items are
// records, so a symbol would never match.
bool list_holds(t_linklist* list, t_symbol* s)
{
    long n = (long)linklist_getsize(list);
    for (long i = 0; i < n; i++)
        if (linklist_getindex(list, i) == s)
            return true;
    return false;
}

}  // namespace

// Creates the category on its first use, then files the class under it. The result is 0 on every
// path, so it does not tell whether anything was added. A class added twice to one category is
// listed twice.
extern "C" KIV_API long finder_symaddclass(t_object*, t_symbol* category, t_symbol* classname,
                                           t_symbol*)
{
    if (!category || !classname)
        return 0;
    if (!s_categories && !(s_categories = sorted_list_new()))
        return 0;
    t_category* c = category_find(category);
    if (!c) {
        c = (t_category*)sysmem_newptr(sizeof(t_category));
        if (!c)
            return 0;
        // The class list is made before the record is linked, so a failure here only has to free
        // the record, and no walker meets a category without a list.
        c->classes = sorted_list_new();
        if (!c->classes) {
            sysmem_freeptr(c);
            return 0;
        }
        c->name = category;
        insert_sorted(s_categories, c, category);
    }
    insert_sorted(c->classes, classname, classname);
    return 0;
}

extern "C" KIV_API void finder_getcategories(long* count, t_symbol*** categories)
{
    if (!count)
        return;
    long n = s_categories ? (long)linklist_getsize(s_categories) : 0;
    *count = 0;
    // Without a place for the names the count stays 0, even when categories exist. The names
    // pointer is written only along with a count above 0, so callers must test the count first.
    if (n <= 0 || !categories)
        return;
    if (t_symbol** names = names_of(s_categories, n)) {
        *categories = names;
        *count = n;
    }
}

extern "C" KIV_API void finder_getclasses(t_symbol* category, long* count, t_symbol*** classes)
{
    if (!count)
        return;
    *count = 0;
    t_category* c = category ? category_find(category) : nullptr;
    long n = c ? (long)linklist_getsize(c->classes) : 0;
    if (n <= 0 || !classes)
        return;
    if (t_symbol** names = names_of(c->classes, n)) {
        *classes = names;
        *count = n;
    }
}

// Returns -1 for a missing output pointer, -4 when the scratch array cannot be had, and 0
// otherwise, including when no category holds the class. Names come out in the sorted order of the
// categories.
extern "C" KIV_API t_kiv_err finder_getcategories_forclassname(t_symbol* classname, long* count,
                                                               t_symbol*** categories)
{
    if (!count || !categories)
        return -1;
    *count = 0;
    *categories = nullptr;
    long n = s_categories ? (long)linklist_getsize(s_categories) : 0;
    if (n <= 0)
        return 0;
    // Sized for the worst case, a class found in every category. The matches are then copied to an
    // array of the exact size: with 30 categories and 2 matches, 240 bytes of scratch give a
    // 16-byte result.
    auto** taken = (t_symbol**)sysmem_newptr((unsigned long)(n * sizeof(t_symbol*)));
    if (!taken)
        return -4;
    long found = 0;
    for (long i = 0; i < n; i++) {
        auto* c = (t_category*)linklist_getindex(s_categories, i);
        if (list_holds(c->classes, classname))
            taken[found++] = c->name;
    }
    if (found > 0) {
        auto** out = (t_symbol**)sysmem_newptr((unsigned long)(found * sizeof(t_symbol*)));
        if (out) {
            for (long i = 0; i < found; i++)
                out[i] = taken[i];
            *categories = out;
            *count = found;
        }
    }
    sysmem_freeptr(taken);
    return 0;
}

extern "C" KIV_API void finder_test(t_object*)
{
    if (!s_categories)
        return;
    long n = (long)linklist_getsize(s_categories);
    for (long i = 0; i < n; i++) {
        auto* c = (t_category*)linklist_getindex(s_categories, i);
        post("cat: %s", c->name->name);
        long k = (long)linklist_getsize(c->classes);
        for (long j = 0; j < k; j++)
            post(" %s", ((t_symbol*)linklist_getindex(c->classes, j))->name);
    }
}

// Categories come only from oblist; plug-ins still call this from main.
extern "C" KIV_API void finder_addclass(const char*, const char*, ...) {}
