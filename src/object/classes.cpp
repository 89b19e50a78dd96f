// classes.cpp: class records, their message lists and methods, the class name
// spaces, finding (and loading) a class by name, aliases, copies and
// subclasses.

#include <cstring>
#include <vector>

#include "kernel/app_hooks.h"
#include "kernel/creation_internal.h"
#include "kernel/loader_hooks.h"
#include "kernel/old_classes_internal.h"
#include "kernel/post_internal.h"
#include "kernel/strings_internal.h"
#include "kernel/symbols_internal.h"
#include "kernel/type_list_entries.h"
#include "kernel/va_words.h"
#include "kiv/kernel.h"
#include "kiv/parameters.h"
#include "object/attr_attrs_internal.h"
#include "object/attr_internal.h"
#include "object/attributes_internal.h"
#include "object/containers_internal.h"
#include "object/object_hooks.h"
#include "object/object_internal.h"

extern "C" {
// Name space symbol -> table of class records. While it is null, lookups find no class and
// registering returns -1.
t_hashtab* _class_namespace = nullptr;
t_messlist _mess_nonmethod = {};
t_messlist _mess_freemethod = {};
}

namespace {

// Long message lists are hashed through the method objects; below this many
// entries (hidden entry and terminator included) a scan is cheaper.
constexpr t_atom_long kHashedEntryCount = 21;
constexpr long kNamespaceSlots = 59;
constexpr long kTypeCodesMax = 7;
constexpr long kConstructorCodesMax = 6;
// Room for the types of every kind the file-type registry can list.
constexpr short kTypeListMax = 128;

// Interned on first use: the symbol table exists only after mess_init.
struct class_symbols {
    t_symbol* box = gensym("box");
    t_symbol* nobox = gensym("nobox");
    t_symbol* free_ = gensym("free");
    t_symbol* classname = gensym("classname");
    t_symbol* methods = gensym("methods");
    t_symbol* sticky_method = gensym("sticky_method");
    t_symbol* attributes = gensym("attributes");
    t_symbol* name_space = gensym("namespace");
    t_symbol* filevolume = gensym("filevolume");
    t_symbol* file = gensym("file");
    t_symbol* getvalueof = gensym("getvalueof");
    t_symbol* setvalueof = gensym("setvalueof");
    t_symbol* parameter_enable = gensym("parameter_enable");
    t_symbol* object_clone = gensym("object_clone");
    t_symbol* patcher = gensym("patcher");
    t_symbol* p = gensym("p");
};

const class_symbols& syms()
{
    static const class_symbols s;
    return s;
}

// The class being constructed through class_super_construct on this thread.
thread_local t_class* tls_inheritance_slot = nullptr;

// The hidden first entry takes no arguments, so its type-code bytes hold the kind as one integer.
// memcpy avoids a misaligned or wrongly typed write through a cast pointer.
void messlist_set_kind(t_messlist* entry, t_atom_long kind)
{
    std::memcpy(entry->argtypes, &kind, sizeof kind);
}

// Reads type codes up to the terminating 0 into types (room for max codes
// and the 0). Returns 1 when more than max codes were given.
t_hashtab* class_table_find(t_symbol* name_space)
{
    if (!_class_namespace)
        return nullptr;
    t_object* table = nullptr;
    // Looks without creating: an unknown name space leaves table null, where
    // class_namespace_fromsym would make one. A null name space means "nobox".
    hashtab_lookup(_class_namespace, name_space ? name_space : syms().nobox, &table);
    return (t_hashtab*)table;
}

bool table_has(t_hashtab* table, t_symbol* key)
{
    t_object* value = nullptr;
    return table && hashtab_lookup(table, key, &value) == 0;
}

t_class* class_table_lookup(t_hashtab* table, t_symbol* name)
{
    t_object* c = nullptr;
    if (!table || !name || hashtab_lookup(table, name, &c))
        return nullptr;
    return (t_class*)c;
}

// The name without a suffix of an external-object file type, or null when it
// has none.
t_symbol* name_without_suffix(t_symbol* name)
{
    char text[512];
    strncpy_zero(text, name->name, sizeof text);
    t_fourcc types[kTypeListMax];
    short count = 0;
    typelist_make(types, 2, &count);
    fileformat_stripsuffix(text, types, count);
    if (std::strcmp(text, name->name) == 0)
        return nullptr;
    return gensym(text);
}

struct casefree_search {
    const char* text;
    t_class* found;
};

void casefree_match(t_hashtab_entry* e, void* arg)
{
    auto* search = (casefree_search*)arg;
    // The callback has no way to stop the walk, so later entries are passed over once found is
    // set. Among names that differ only in case, the first one visited wins.
    if (!search->found && e->key && stringcasecmp(e->key->name, search->text) == 0)
        search->found = (t_class*)e->value;
}

t_class* class_table_lookup_casefree(t_hashtab* table, t_symbol* name)
{
    casefree_search search = {name->name, nullptr};
    hashtab_funall(table, casefree_match, &search);
    return search.found;
}

// The creator object's entry for a selector; its list is null until the
// creation table exists.
t_messlist* creator_entry(t_symbol* s)
{
    for (t_messlist* m = g_kiv_qnewobj.messlist; m && m->sel; m++)
        if (m->sel == s)
            return m;
    return nullptr;
}

// Reads the table through the extras, so it also works while the class is still being built;
// class_getmethod_object needs c_methods, which class_register sets.
t_method_object* class_methods_lookup(t_class* c, t_symbol* s)
{
    auto* table = (t_hashtab*)class_extra_lookup(c, syms().methods);
    t_object* mo = nullptr;
    if (!table || hashtab_lookup(table, s, &mo))
        return nullptr;
    return (t_method_object*)mo;
}

t_hashtab* object_attribute_table(t_object* x)
{
    t_object* attrs = nullptr;
    if (!x || object_obex_lookup(x, syms().attributes, &attrs))
        return nullptr;
    return (t_hashtab*)attrs;
}

t_messlist* messlist_find(t_class* c, t_symbol* s)
{
    for (t_atom_long i = 0; i < c->c_messcount; i++)
        if (c->c_messlist[i].sel == s)
            return c->c_messlist + i;
    return nullptr;
}

// Makes room for one more entry before the terminator. An alias or copy shares
// its list with the class it came from, so growing it in place would pull the
// list from under that class and its instances: it gets a list of its own.
// A registered class can have instances; one still being built has none.
bool class_may_have_instances(t_class* c)
{
    return (c->c_flags & CLASS_FLAG_BOX) || (c->c_extra && table_has(c->c_extra, syms().name_space));
}

// Returns the slot for the new entry, which is where the old terminator was. For a fresh class
// with 3 entries (hidden, classname, terminator) the count becomes 4, index 3 is cleared as the
// new terminator and index 2 goes to the caller, who must fill it at once, since a null selector
// there ends a scan early. Null is returned before the class's list or count is changed.
t_messlist* messlist_grow(t_class* c)
{
    t_atom_long count = c->c_messcount + 1;
    t_messlist* list;
    if (c->c_flags & CLASS_FLAG_ALIAS) {
        list = (t_messlist*)sysmem_newptrclear(sizeof(t_messlist) * count);
        if (!list)
            return nullptr;
        std::memcpy(list, c->c_messlist, sizeof(t_messlist) * c->c_messcount);
        // The hidden entry now names the copy and not the class it came from. class_free reads
        // this as the sign that the list belongs to the copy and goes with it.
        list[0].sel = (t_symbol*)c;
    } else if (class_may_have_instances(c)) {
        // Instances point into the list they were made with: a grown list
        // must not move from under them. The old block stays, reachable, as
        // the class record does; both lists name the same class.
        list = (t_messlist*)sysmem_newptrclear(sizeof(t_messlist) * count);
        if (!list)
            return nullptr;
        std::memcpy(list, c->c_messlist, sizeof(t_messlist) * c->c_messcount);
        static std::vector<t_messlist*>* retired = new std::vector<t_messlist*>;
        retired->push_back(c->c_messlist);
    } else {
        list = (t_messlist*)sysmem_resizeptr(c->c_messlist, sizeof(t_messlist) * count);
        if (!list)
            return nullptr;
    }
    c->c_messlist = list;
    c->c_messcount = count;
    std::memset(list + count - 1, 0, sizeof(t_messlist));
    return list + count - 2;
}

// The "file" extra names the first attribute whose style ends in "file".
void class_find_file_attribute(t_class* c)
{
    long count = 0;
    t_symbol** names = nullptr;
    hashtab_getkeys(c->c_attributes, &count, &names);
    for (long i = 0; i < count; i++) {
        t_object* attr = nullptr;
        hashtab_lookup(c->c_attributes, names[i], &attr);
        t_symbol* style = attr ? attr_style_get(attr) : nullptr;
        // strstr finds the first "file", and the next test wants nothing after it: a style
        // "openfile" matches, "filename" does not.
        const char* at = style ? std::strstr(style->name, "file") : nullptr;
        if (at && at[4] == 0) {
            class_extra_storeflags(c, syms().file, (t_object*)names[i], 2);
            break;
        }
    }
    if (names)
        sysmem_freeptr(names);
}

// A shallow copy: message list, constructor entry, attributes and extras are shared with c. That
// is why copies carry CLASS_FLAG_ALIAS and class_free releases only what is their own.
t_class* class_record_copy(t_class* c)
{
    auto* copy = (t_class*)sysmem_newptr(sizeof(t_class));
    if (copy)
        std::memcpy(copy, c, sizeof(t_class));
    return copy;
}

// Frees a copy that did not make it into a name space, and the list it got
// when it had to grow its own.
void class_record_discard(t_class* copy, t_class* source)
{
    if (copy->c_messlist != source->c_messlist)
        sysmem_freeptr(copy->c_messlist);
    sysmem_freeptr(copy);
}

}  // namespace

// ---- building and registering ----

extern "C" t_class* class_new_valist(const char* name, method mnew, method mfree, long size,
                                     method mmenu, int type, va_list ap)
{
    if (!name)
        return nullptr;
    auto* c = (t_class*)sysmem_newptrclear(sizeof(t_class));
    if (!c)
        return nullptr;
    c->c_sym = gensym(name);
    c->c_filename = c->c_sym;
    c->c_freefun = mfree;
    c->c_size = size;
    c->c_menufun = mmenu;

    c->c_newmess = (t_messlist*)sysmem_newptrclear(sizeof(t_messlist));
    if (!c->c_newmess) {
        sysmem_freeptr(c);
        return nullptr;
    }
    // The constructor's entry is kept apart from the message list and has the class name as its
    // selector. A null mnew can be filled in later from the superclass by class_subclass.
    c->c_newmess->sel = c->c_sym;
    c->c_newmess->fn = mnew;
    // Codes past the sixth are dropped without a word: the entry has no room.
    va_type_codes(ap, type, c->c_newmess->argtypes, kConstructorCodesMax);

    c->c_messlist = (t_messlist*)sysmem_newptrclear(sizeof(t_messlist) * 3);
    if (!c->c_messlist) {
        post("class_new: could not allocate messlist handle");
        sysmem_freeptr(c->c_newmess);
        sysmem_freeptr(c);
        return nullptr;
    }
    // Entry 0 points back at the class in place of a selector. No symbol has that address, so
    // scans by selector pass over it, and being nonzero it does not end them.
    c->c_messlist[0].sel = (t_symbol*)c;
    messlist_set_kind(c->c_messlist, CLASS_KIND_OBEX);
    c->c_messlist[1].sel = syms().classname;
    c->c_messlist[1].fn = (method)object_classname;
    c->c_messlist[1].argtypes[0] = A_CANT;
    c->c_messcount = 3;
    return c;
}

// Files a method twice: as an entry in the message list and as a method object in the "methods"
// extra, which class_fastmess uses for long lists once the class is registered. The type codes
// after name must end in 0, since reading stops there.
extern "C" KIV_API t_kiv_err class_addmethod(t_class* c, method m, const char* name, ...)
{
    if (!c || !name)
        return -2;
    t_messlist entry = {};
    entry.sel = gensym(name);
    entry.fn = m;
    va_list ap;
    va_start(ap, name);
    int first = va_arg(ap, int);
    if (va_type_codes(ap, first, entry.argtypes, kTypeCodesMax))
        bug("class_addmethod: too many args!");
    va_end(ap);

    attr_class_method_changed(c, entry.sel);
    t_method_object* old = class_methods_lookup(c, entry.sel);
    // A class with CLASS_FLAG_METHODOBJECTS_ONLY skips the list; once it is registered,
    // class_fastmess finds its methods in the method table.
    if (!(c->c_flags & CLASS_FLAG_METHODOBJECTS_ONLY) && c->c_messlist) {
        // A selector added again keeps its place in the list.
        t_messlist* slot = old ? messlist_find(c, entry.sel) : nullptr;
        if (!slot)
            slot = messlist_grow(c);
        if (!slot)
            return -1;
        *slot = entry;
    }

    t_method_object* mo = method_object_new_messlist(&entry);
    if (!mo)
        return 0;
    // Attributes filed under "sticky_method" go onto each method added while they are set, until
    // class_sticky_clear removes them.
    if (auto* sticky = (t_hashtab*)class_extra_lookup(c, syms().sticky_method))
        object_attrhash_apply((t_object*)mo, sticky);
    // A subclass is redefining a method it already has. The new method object takes over the old
    // one's attributes, which must happen while the old one is still in the table.
    if (old && c->c_superclass) {
        if (t_hashtab* attrs = object_attribute_table((t_object*)old))
            object_attrhash_apply((t_object*)mo, attrs);
        object_addattr_parse((t_object*)mo, "overridden", "long", 0, "1");
    }
    // Replacing the old method object frees it.
    if (class_sticky(c, syms().methods, entry.sel, (t_object*)mo)) {
        object_free(mo);
        return -1;
    }
    return 0;
}

// Finishes a class: works out parameter support and constructor types, publishes the method table
// and files the record under its name. Attributes belong in the class before this call, as the
// prototypes and the file attribute are taken from those present now.
extern "C" KIV_API t_kiv_err class_register(t_symbol* name_space, t_class* c)
{
    if (!c)
        return -2;
    if (!_class_namespace)
        return -1;
    if (!name_space)
        name_space = syms().nobox;
    bool box = name_space == syms().box;

    if (box) {
        // class_method answers method_false for a selector the class lacks, so both value methods
        // must be there. A class that already has a parameter_enable attribute is left alone.
        if (class_method(c, syms().getvalueof) != (method)method_false &&
            class_method(c, syms().setvalueof) != (method)method_false &&
            !table_has(c->c_attributes, syms().parameter_enable)) {
            object_hooks::class_parameter_init(c);
            c->c_flags |= CLASS_FLAG_PARAMETER;
        }
        // When the creation table has an entry of the same name, its type codes replace the
        // constructor's. The array is cleared first so that a shorter list leaves nothing behind:
        // three codes overwritten by one give that one and then zeros.
        if (t_messlist* made = creator_entry(c->c_sym); made && c->c_newmess) {
            std::memset(c->c_newmess->argtypes, 0, sizeof c->c_newmess->argtypes);
            for (long i = 0; i < kConstructorCodesMax && made->argtypes[i]; i++)
                c->c_newmess->argtypes[i] = made->argtypes[i];
        }
    }

    if (c->c_attributes) {
        class_prototype_register_all(c);
        hashtab_readonly(c->c_attributes, 1);
        if (box)
            class_find_file_attribute(c);
    }

    if (c->c_extra) {
        hashtab_readonly(c->c_extra, 1);
        if (auto* methods = (t_hashtab*)class_extra_lookup(c, syms().methods)) {
            hashtab_readonly(methods, 1);
            // In a newly built class c_methods is null until here, and messages are found by
            // scanning the list. From now on class_fastmess and class_getmethod_object can use the
            // table.
            c->c_methods = methods;
        }
    }

    if (box) {
        // Added before the flag marks the class as one with instances, so
        // that the list may still move.
        class_addmethod(c, (method)object_sendbox, "sendbox", A_GIMME, 0);
        c->c_flags |= CLASS_FLAG_BOX;
        // A name taken in "box" is not an error: the first class stays.
        box_class_register(c);
        return 0;
    }
    return class_doregister(name_space, c);
}

extern "C" t_kiv_err class_doregister(t_symbol* name_space, t_class* c)
{
    if (!c)
        return -2;
    if (!name_space)
        name_space = syms().nobox;
    if (app_hooks::kiv_debugsetting()) {
        post("registering class %s in %s", c->c_sym->name, name_space->name);
        hashtab_print(c->c_attributes);
    }
    t_hashtab* table = class_namespace_fromsym(name_space);
    if (!table)
        return -1;
    if (table_has(table, c->c_sym))
        return -3;
    // Class records are not objects: the table must neither free nor message them.
    if (hashtab_storeflags(table, c->c_sym, (t_object*)c, 2))
        return -1;

    // An alias shares its source's extras, so writing a name space or path there would change the
    // source class too.
    if (!(c->c_flags & CLASS_FLAG_ALIAS)) {
        t_symbol* was = nullptr;
        if (c->c_extra && !hashtab_lookupsym(c->c_extra, syms().name_space, &was)) {
            post("warning duplicate class registration for %s (was %s, registering %s)",
                 c->c_sym->name, was ? was->name : "", name_space->name);
            hashtab_chuckkey(c->c_extra, syms().name_space);
        }
        class_extra_storeflags(c, syms().name_space, (t_object*)name_space, 2);
        // A nonzero loading path is recorded as the class's path, which is what class_getpath and
        // class_isexternal go by.
        if (short path = install_loadingpath())
            class_setpath(c, path);
    }
    if (name_space == syms().box)
        object_hooks::object_refpage_get_class_info_fromclassname(c->c_sym);
    return 0;
}

// Makes the name space on first use, so registering into a new one needs no setup; only
// _class_namespace itself must exist.
extern "C" t_hashtab* class_namespace_fromsym(t_symbol* name_space)
{
    if (!_class_namespace)
        return nullptr;
    if (!name_space)
        name_space = syms().nobox;
    if (t_hashtab* table = class_table_find(name_space))
        return table;
    t_hashtab* table = hashtab_new(kNamespaceSlots);
    if (!table)
        return nullptr;
    if (hashtab_store(_class_namespace, name_space, (t_object*)table)) {
        object_free(table);
        return nullptr;
    }
    return table;
}

extern "C" t_kiv_err class_namespace_getclassnames(t_symbol* name_space, long* count,
                                                   t_symbol*** names)
{
    if (!count || !names)
        return -2;
    // Always an array of our own: the caller's values are not a capacity.
    *count = 0;
    *names = nullptr;
    // An unknown name space is no error: the result is 0 with no names. The caller frees a
    // returned array with sysmem_freeptr.
    if (t_hashtab* table = class_table_find(name_space))
        hashtab_getkeys(table, count, names);
    return 0;
}

// Files a shallow copy of c under another name. It goes straight to class_doregister, without the
// preparation class_register does, so c is to be registered first; its BOX flag also decides
// between "box" and "nobox". A taken name gives -3 and the copy is discarded.
extern "C" KIV_API t_kiv_err class_alias(t_class* c, t_symbol* aliasname)
{
    if (!c || !aliasname)
        return -2;
    t_class* copy = class_record_copy(c);
    if (!copy)
        return -1;
    copy->c_sym = aliasname;
    copy->c_flags |= CLASS_FLAG_ALIAS;
    t_kiv_err err =
        class_doregister((c->c_flags & CLASS_FLAG_BOX) ? syms().box : syms().nobox, copy);
    if (err)
        class_record_discard(copy, c);
    return err;
}

extern "C" KIV_API t_kiv_err class_copy(t_symbol* src_ns, t_symbol* src_name, t_symbol* dst_ns,
                                        t_symbol* dst_name)
{
    t_class* c = class_findbyname(src_ns, src_name);
    if (!c)
        return -1;
    t_class* copy = class_record_copy(c);
    if (!copy)
        return -1;
    copy->c_flags &= ~(t_atom_long)(CLASS_FLAG_BOX | CLASS_FLAG_ALIAS);
    // Set before class_register, which adds a sendbox method: if the list has to grow for it,
    // messlist_grow then gives the copy its own list and leaves the shared one in place.
    copy->c_flags |= CLASS_FLAG_ALIAS;
    copy->c_sym = dst_name ? dst_name : src_name;
    t_symbol* ns = dst_ns ? dst_ns : src_ns;
    t_kiv_err err = class_register(ns, copy);
    if (c->c_flags & CLASS_FLAG_BOX)
        copy->c_flags |= CLASS_FLAG_BOX;
    // A copy that no name space took is referred to by nothing.
    if (class_table_lookup(class_table_find(ns), copy->c_sym) != copy)
        class_record_discard(copy, c);
    return err;
}

extern "C" KIV_API t_kiv_err class_free(t_class* c)
{
    if (!c)
        return -2;
    attr_class_method_changed(c, nullptr);
    // An alias or copy shares everything but its record with its source;
    // releasing the shared parts would pull them from under that class.
    if (c->c_flags & CLASS_FLAG_ALIAS) {
        // Entry 0 names this record only after messlist_grow gave the copy a list of its own;
        // otherwise it names the source, which keeps the list.
        if (c->c_messlist && c->c_messlist[0].sel == (t_symbol*)c)
            sysmem_freeptr(c->c_messlist);
        sysmem_freeptr(c);
        return 0;
    }
    t_messlist* list = c->c_messlist;
    // class_new_valist makes c_newmess a separate block, but if it points inside the message list
    // it goes with that block and must not be freed again. The range is checked while list is
    // still allocated.
    bool newmess_in_list =
        list && c->c_newmess >= list && c->c_newmess < list + c->c_messcount;
    if (list)
        sysmem_freeptr(list);
    if (c->c_newmess && !newmess_in_list)
        sysmem_freeptr(c->c_newmess);
    if (c->c_attributes)
        object_free(c->c_attributes);
    if (c->c_extra)
        object_free(c->c_extra);
    sysmem_freeptr(c);
    return 0;
}

// Call this before adding the subclass's own methods: an inherited method takes the place of one
// the subclass already has, while one added later replaces the inherited one and is marked
// "overridden".
extern "C" KIV_API t_kiv_err class_subclass(t_class* superclass, t_class* subclass)
{
    if (!superclass || !subclass)
        return -2;
    subclass->c_superclass = superclass;
    subclass->c_noheader = superclass->c_noheader;
    subclass->c_noinlet = superclass->c_noinlet;
    // The flags are taken over whole, so class_set_ui on the subclass has a lasting effect only
    // after this call.
    subclass->c_flags = superclass->c_flags;
    subclass->c_obexoffset = superclass->c_obexoffset;
    if (subclass->c_newmess && !subclass->c_newmess->fn && superclass->c_newmess)
        subclass->c_newmess->fn = superclass->c_newmess->fn;
    if (!subclass->c_freefun)
        subclass->c_freefun = superclass->c_freefun;

    // Starts at 2 because class_new_valist already gave the subclass its hidden entry and
    // classname; the null selector of the terminator ends the loop.
    for (t_atom_long i = 2; superclass->c_messlist && i < superclass->c_messcount; i++) {
        const t_messlist& m = superclass->c_messlist[i];
        if (!m.sel)
            break;
        const char* t = m.argtypes;
        // All seven codes are passed, then a 0. Reading stops at the first 0, so a method with two
        // codes hands over just those two, and one that uses all seven still has an end.
        class_addmethod(subclass, m.fn, m.sel->name, t[0], t[1], t[2], t[3], t[4], t[5], t[6],
                        0);
        t_method_object* mo = class_methods_lookup(subclass, m.sel);
        if (!mo)
            continue;
        if (t_hashtab* attrs =
                object_attribute_table((t_object*)class_methods_lookup(superclass, m.sel)))
            object_attrhash_apply((t_object*)mo, attrs);
        object_addattr_format((t_object*)mo, "derived", "symbol", 0, "s", superclass->c_sym);
    }

    if (superclass->c_attributes) {
        // In the superclass's order, so the subclass saves them in it too.
        long count = 0;
        t_symbol** names = nullptr;
        hashtab_getkeys_ordered(superclass->c_attributes, &count, &names);
        for (long i = 0; i < count; i++) {
            t_object* attr = nullptr;
            hashtab_lookup(superclass->c_attributes, names[i], &attr);
            // Cloned because each class frees its own attribute table in class_free, so the two
            // must not share attribute objects. An attribute that gives no clone is passed over.
            if (t_object* clone = attr ? object_clone(attr) : nullptr)
                class_addattr(subclass, clone);
        }
        if (names)
            sysmem_freeptr(names);
    }
    return 0;
}

extern "C" KIV_API t_object* class_super_construct_imp(t_class* c, void* a1, void* a2, void* a3,
                                                       void* a4, void* a5, void* a6, void* a7,
                                                       void* a8)
{
    if (!c || !c->c_superclass)
        return nullptr;
    t_class* held = class_inheritance_stack_get();
    // In a chain C -> B -> A the most derived class stays in the slot.
    if (!held || held->c_superclass != c)
        class_inheritance_stack_set(c);
    t_class* super = c->c_superclass;
    auto* ns = (t_symbol*)class_extra_lookup(super, syms().name_space);
    auto* x = (t_object*)object_new_imp(ns, super->c_sym, a1, a2, a3, a4, a5, a6, a7, a8);
    // Put back also when the construction failed and x is null, so that objects made later on this
    // thread are not taken for parts of this one.
    class_inheritance_stack_set(held);
    return x;
}

extern "C" KIV_API t_object* class_super_construct(t_class* c, ...)
{
    void* a[8];
    va_list ap;
    va_start(ap, c);
    va_words(ap, a, sizeof a / sizeof *a);
    va_end(ap);
    return class_super_construct_imp(c, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}

extern "C" t_class* class_inheritance_stack_get(void) { return tls_inheritance_slot; }

extern "C" void class_inheritance_stack_set(t_class* c) { tls_inheritance_slot = c; }

extern "C" void class_set_ui(t_class* c)
{
    if (c)
        c->c_flags |= CLASS_FLAG_UIOBJECT;
}

// ---- finding ----

extern "C" t_class* class_getifloaded(t_symbol* name_space, t_symbol* classname)
{
    if (!classname)
        return nullptr;
    t_hashtab* table = class_table_find(name_space);
    if (!table)
        return nullptr;
    // The exact name goes first, so a class whose own name ends in a file suffix is still found;
    // only then is the suffix stripped.
    if (t_class* c = class_table_lookup(table, classname))
        return c;
    t_symbol* stripped = name_without_suffix(classname);
    return stripped ? class_table_lookup(table, stripped) : nullptr;
}

extern "C" t_class* class_getifloaded_casefree(t_symbol* name_space, t_symbol* classname)
{
    // An exact match, with or without the suffix, beats one that differs in case. The search
    // without case walks the whole table, so it comes last.
    if (t_class* c = class_getifloaded(name_space, classname))
        return c;
    t_hashtab* table = class_table_find(name_space);
    if (!table)
        return nullptr;
    if (t_class* c = class_table_lookup_casefree(table, classname))
        return c;
    t_symbol* stripped = name_without_suffix(classname);
    return stripped ? class_table_lookup_casefree(table, stripped) : nullptr;
}

// A name space other than "box" may always load. For "box" or null, the two names compared below
// and the selectors of the creation table are refused, so no file is searched for them.
extern "C" long class_mayload(t_symbol* name_space, t_symbol* classname)
{
    if (name_space && name_space != syms().box)
        return 1;
    return classname != syms().patcher && classname != syms().p && !creator_entry(classname);
}

extern "C" short class_load(t_symbol* classname)
{
    if (!classname)
        return -1;
    char filename[512];
    if (nametab_filename_whole(filename, classname) < 0)
        return -1;
    t_fourcc types[kTypeListMax];
    short count = 0;
    // This first list decides which files the search may find, the second one below which types
    // may be loaded. If the search hits a file whose type is not in the second list, nothing is
    // loaded and the result is -1.
    typelist_make(types, 3, &count);
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(filename, &path, &type, types, count))
        return -1;
    t_symbol* objectname = classname;
    nametab_objectname(filename, &objectname);
    typelist_make(types, 2, &count);
    for (short i = 0; i < count; i++)
        if (types[i] == type)
            return loader_hooks::external_load(filename, path, objectname);
    return -1;
}

extern "C" KIV_API t_class* class_findbyname(t_symbol* name_space, t_symbol* classname)
{
    if (!classname)
        return nullptr;
    if (t_class* c = class_getifloaded(name_space, classname))
        return c;
    if (!class_mayload(name_space, classname) || class_load(classname))
        return nullptr;
    // A zero from class_load means that the file was loaded, not that it registered this class, so
    // the table is asked again and may still give null.
    return class_getifloaded(name_space, classname);
}

extern "C" t_class* class_findbyname_casefree(t_symbol* name_space, t_symbol* classname)
{
    if (!classname)
        return nullptr;
    if (t_class* c = class_getifloaded_casefree(name_space, classname))
        return c;
    if (!class_mayload(name_space, classname) || class_load(classname))
        return nullptr;
    return class_getifloaded_casefree(name_space, classname);
}

extern "C" long classname_isexternal(t_symbol* classname)
{
    return classname_getpath(classname) != 0;
}

extern "C" short classname_getpath(t_symbol* classname)
{
    return class_getpath(class_getifloaded(syms().box, classname));
}

// ---- reading the record ----

extern "C" KIV_API t_symbol* class_nameget(t_class* c) { return c ? c->c_sym : nullptr; }

extern "C" KIV_API long class_obexoffset_get(t_class* c) { return c ? (long)c->c_obexoffset : 0; }

extern "C" KIV_API void class_obexoffset_set(t_class* c, long offset)
{
    if (c)
        c->c_obexoffset = offset;
}

extern "C" KIV_API long class_is_box(t_class* c)
{
    return c && (c->c_flags & CLASS_FLAG_BOX) ? 1 : 0;
}

extern "C" KIV_API long class_is_ui(t_class* c)
{
    return c && (c->c_flags & CLASS_FLAG_UIOBJECT) ? 1 : 0;
}

extern "C" KIV_API t_symbol* class_namespace(t_class* c)
{
    auto* ns = (t_symbol*)class_extra_lookup(c, syms().name_space);
    return ns ? ns : ps_;
}

extern "C" KIV_API short class_getpath(t_class* c)
{
    t_atom_long path = 0;
    if (!c || !c->c_extra || hashtab_lookuplong(c->c_extra, syms().filevolume, &path))
        return 0;
    return (short)path;
}

extern "C" KIV_API t_kiv_err class_setpath(t_class* c, short path)
{
    if (!c)
        return -1;
    // Stored directly: a path of 0 is a value, which class_extra_store refuses.
    if (!c->c_extra && !(c->c_extra = hashtab_new(0)))
        return -1;
    return hashtab_storelong(c->c_extra, syms().filevolume, path);
}

extern "C" method class_menufun_get(t_class* c) { return c ? c->c_menufun : nullptr; }

extern "C" long class_isexternal(t_class* c) { return class_getpath(c) != 0; }

// ---- methods ----

extern "C" t_messlist* class_fastmess(t_class* c, t_symbol* s)
{
    if (!c)
        return nullptr;
    // A class whose methods live only in its method objects has a short list
    // that never holds them: it is always looked up through the table.
    if (c->c_methods && (c->c_messcount >= kHashedEntryCount ||
                         (c->c_flags & CLASS_FLAG_METHODOBJECTS_ONLY))) {
        // The threshold of 21 entries stands for 19 selectors plus the hidden entry and the
        // terminator. The result here is the entry inside the method object, not the slot in
        // c_messlist.
        t_object* mo = nullptr;
        if (hashtab_lookup(c->c_methods, s, &mo) || !mo)
            return nullptr;
        return &((t_method_object*)mo)->messlist;
    }
    for (t_messlist* m = c->c_messlist; m && m->sel; m++)
        if (m->sel == s)
            return m;
    return nullptr;
}

// There are three special results: the shared nonmethod entry when there is no class or list, the
// shared free entry for "free", and null for a selector the class lacks, which callers must test
// for.
extern "C" KIV_API t_messlist* class_mess(t_class* c, t_symbol* s)
{
    if (!c || !c->c_messlist)
        return &_mess_nonmethod;
    if (s == syms().free_)
        return &_mess_freemethod;
    return class_fastmess(c, s);
}

extern "C" KIV_API method class_method(t_class* c, t_symbol* s)
{
    // Tested before the class, so "free" answers object_free even for a null class.
    if (s == syms().free_)
        return (method)object_free;
    if (!c || !c->c_messlist)
        return (method)method_false;
    t_messlist* m = class_fastmess(c, s);
    // An unknown selector gives method_false, which can be called and returns 0. An entry filed
    // with a null function still gives null, hence the two tests in class_clonable.
    return m ? m->fn : (method)method_false;
}

extern "C" KIV_API t_method_object* class_getmethod_object(t_class* c, t_symbol* s)
{
    t_object* mo = nullptr;
    if (!c || !c->c_methods || hashtab_lookup(c->c_methods, s, &mo))
        return nullptr;
    return (t_method_object*)mo;
}

extern "C" KIV_API long class_clonable(t_class* c)
{
    method m = class_method(c, syms().object_clone);
    return m && m != (method)method_false ? 1 : 0;
}

extern "C" KIV_API long method_true(void) { return 1; }

// Its address is also the sign for "no such method" that class_register and class_clonable compare
// with, so a class that files it for a selector counts as lacking that method.
extern "C" KIV_API long method_false(void) { return 0; }
