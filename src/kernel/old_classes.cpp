// old_classes.cpp: the older way of defining a class. An install record is
// filled step by step (setup or c_new, then addmess and its kin) and c_install
// turns it into a registered class record whose message list starts with the
// hidden entry holding the record, which is what old class handles point at.

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kernel/creation_internal.h"
#include "kernel/memory_internal.h"
#include "kernel/old_classes_internal.h"
#include "kernel/post_internal.h"
#include "kernel/symbols_internal.h"
#include "kernel/type_list_entries.h"
#include "kernel/va_words.h"
#include "kiv/kernel.h"
#include "object/object_internal.h"

namespace {

// The calls that define a class take no class argument: they act on whichever install record is on
// top of one global stack. c_setup pushes a record, the setup and add functions fill its image,
// method array and alias list, and c_install copies them into memory the class keeps, registers
// the class, then pops and frees the record. Each c_setup therefore needs its own c_install, made
// after the calls that fill the record. obj_new and box_obj_new run that same sequence on first
// use and go straight to allocation once the handle is set.
const char* const k_out_of_memory = "out of memory while creating a class";

// Zeroed at birth by c_setup, so an unset field reads as null, zero or false. The record owns
// methods and aliases; c_newmess only while owns_newmess says so.
struct install_record {
    t_messlist* methods;
    long count;
    long capacity;
    t_class image;           // only the fields an old-style class sets are used
    bool owns_newmess;       // image.c_newmess was allocated by setup
    // Where setup writes the constructor for the loader. It is null for classes defined through
    // obj_new or box_obj_new, which have to use c_new instead.
    t_messlist* loader_entry;
    // Nonzero makes the class a box class at install, whatever its flags say.
    short path;
    // The handle variable given to setup, used when c_install is called without one.
    t_messlist** classvar;
    t_symbol** aliases;      // oldest first; registered newest first
    long aliascount;
    // Set when setup turns the class down; c_install then drops the record and registers nothing.
    bool refused;
    install_record* previous;
};

// The newest record is on top; the loader nests records when a bundle's main
// loads another bundle.
install_record* s_util_kiv_install = nullptr;

// Does not unlink the record, so a record on the stack has to go through install_pop_free.
void install_free(install_record* r)
{
    if (r->owns_newmess && r->image.c_newmess)
        sysmem_freeptr(r->image.c_newmess);
    if (r->methods)
        sysmem_freeptr(r->methods);
    if (r->aliases)
        sysmem_freeptr(r->aliases);
    sysmem_freeptr(r);
}

// Expects r to be the top record: the one below becomes current again before r is freed.
void install_pop_free(install_record* r)
{
    s_util_kiv_install = r->previous;
    install_free(r);
}

// Without a record the entry is ignored. When memory runs out it is dropped with an error, and the
// entries gathered so far stay.
void install_append(const t_messlist& entry)
{
    install_record* r = s_util_kiv_install;
    if (!r)
        return;
    // The array grows ten entries at a time: with count and capacity both 10, the eleventh entry
    // raises the capacity to 20.
    if (r->count == r->capacity) {
        long capacity = r->capacity + 10;
        // The result is kept apart from r->methods, so a failed resize does not lose the old
        // array.
        t_ptr grown = sysmem_resizeptr(r->methods, capacity * sizeof(t_messlist));
        if (!grown) {
            error("%s", k_out_of_memory);
            return;
        }
        r->methods = (t_messlist*)grown;
        r->capacity = capacity;
    }
    r->methods[r->count++] = entry;
}

t_messlist entry_of(t_symbol* sel, method f, char type)
{
    t_messlist m = {};
    m.sel = sel;
    m.fn = f;
    m.argtypes[0] = type;
    return m;
}

void strip_external_suffix(char* name)
{
    t_fourcc types[64];
    short count = 0;
    typelist_make(types, 2, &count);
    fileformat_stripsuffix(name, types, count);
}

// Builds the selector from prefix and inlet number: "in" with 2 gives "in2", "ft" with 2 gives
// "ft2". A number outside 1 to 9 is reported and then treated as 1, so 12 still registers the
// method, as "in1".
void add_inlet_method(method f, short n, const char* prefix, char type)
{
    if (n < 1 || n > 9) {
        error("inlet method out of range");
        n = 1;
    }
    char sel[8];
    snprintf(sel, sizeof sel, "%s%d", prefix, (int)n);
    install_append(entry_of(gensym(sel), f, type));
}

// Tries twice. A second try that succeeds raises g_kiv_memislow; when both fail the result is null
// and the flag is left alone.
t_class* allocate_class_record(void)
{
    if (t_ptr p = sysmem_newptrclear(sizeof(t_class)))
        return (t_class*)p;
    t_ptr p = sysmem_newptrclear(sizeof(t_class));
    if (p)
        g_kiv_memislow.store(true);
    return (t_class*)p;
}

// The hidden entry 0 holds the record; instances point at entry 1.
t_messlist* build_messlist(install_record* r, t_class* c)
{
    // One entry more for the hidden record and one for the terminator: 3 methods make 5 entries,
    // with the methods at 1 to 3 and entry 4 left zero. Scans such as method_scan stop at that
    // null selector.
    long total = r->count + 2;
    t_messlist* list = (t_messlist*)sysmem_newptrclear(total * sizeof(t_messlist));
    if (!list)
        return nullptr;
    // The selector field carries the class pointer here, so a scan for selectors has to start at
    // entry 1. instance_of and class_noinlet cast it back.
    list[0].sel = (t_symbol*)c;
    for (long i = 0; i < r->count; i++)
        list[i + 1] = r->methods[i];
    c->c_messlist = list;
    c->c_messcount = total;
    return list;
}

// A kernel class named like one of the creator object's constructors becomes
// a box class made by that constructor. The first three entries are the
// creator's own messages, not constructors.
void adopt_creator_constructor(t_class* c)
{
    t_messlist* m = g_kiv_qnewobj.messlist;
    if (!m || !c->c_sym)
        return;
    for (long i = 0; m[i].sel; i++) {
        if (i < 3)
            continue;
        if (m[i].sel == c->c_sym) {
            c->c_flags |= CLASS_FLAG_BOX;
            // Points into the creator's own list rather than at a copy, so the class depends on
            // that list staying in place.
            c->c_newmess = &m[i];
            return;
        }
    }
}

// Each alias is a full class record under another name. The copy is shallow: it shares the message
// list and constructor entry with c, so c must be complete before this runs.
void register_aliases(install_record* r, t_class* c, t_symbol* name_space)
{
    for (long i = r->aliascount - 1; i >= 0; i--) {
        t_class* copy = (t_class*)sysmem_newptr(sizeof(t_class));
        if (!copy) {
            error("%s", k_out_of_memory);
            return;
        }
        *copy = *c;
        copy->c_sym = r->aliases[i];
        copy->c_flags |= CLASS_FLAG_ALIAS;
        // A taken name keeps its class; the copy is not needed then.
        if (class_doregister(name_space, copy) != 0)
            sysmem_freeptr(copy);
    }
}

t_class* install_new_class(install_record* r, t_messlist** var, t_symbol** name_space)
{
    t_class* c = allocate_class_record();
    if (!c) {
        error("%s", k_out_of_memory);
        return nullptr;
    }
    *c = r->image;
    // Appended before build_messlist, which fixes the list's size. The path is tested as well
    // because the box flag it brings is only set further down.
    if ((c->c_flags & CLASS_FLAG_BOX) || r->path)
        install_append(entry_of(gensym("sendbox"), (method)object_sendbox, A_GIMME));
    t_messlist* list = build_messlist(r, c);
    if (!list) {
        error("%s", k_out_of_memory);
        // Only the class record is freed here. A constructor entry from setup still belongs to the
        // install record and goes with it when c_install pops.
        sysmem_freeptr(c);
        return nullptr;
    }
    // The class now owns the constructor entry setup made.
    r->owns_newmess = false;
    // c_new leaves the constructor null, so the hidden entry stands in for it.
    // adopt_creator_constructor may still replace it below.
    if (!c->c_newmess)
        c->c_newmess = &list[0];
    *var = list;
    class_setpath(c, r->path);
    // Both branches can set the box flag, so the name space is chosen after them. check_alias only
    // queues a name on the record; register_aliases uses it later.
    if (r->path) {
        c->c_flags |= CLASS_FLAG_BOX;
        if (c->c_filename && c->c_sym)
            check_alias(c->c_filename->name, c->c_sym->name);
    } else {
        adopt_creator_constructor(c);
    }
    *name_space = gensym((c->c_flags & CLASS_FLAG_BOX) ? "box" : "nobox");
    // A setup function that never named its class still gets a usable
    // handle, but there is no name to register it under.
    if (c->c_sym)
        class_doregister(*name_space, c);
    return c;
}

// A bundle that registered its class itself: find it by its file's name.
t_class* install_find_class(install_record* r, t_symbol** name_space)
{
    t_symbol* file = r->image.c_filename ? r->image.c_filename : r->image.c_sym;
    if (!file)
        return nullptr;
    char name[512];
    strncpy_zero(name, file->name, sizeof name);
    strip_external_suffix(name);
    t_symbol* s = gensym(name);
    static const char* const spaces[] = {"box", "nobox"};
    // "box" is searched first, so it wins when both spaces hold the name. The space that matched
    // is passed back so the aliases go into the same one.
    for (const char* ns : spaces) {
        *name_space = gensym(ns);
        if (t_class* c = class_getifloaded(*name_space, s))
            return c;
    }
    return nullptr;
}

// Takes the class handle, whose entry 0 holds the class, and not an instance's message list, which
// starts one entry later. A null handle, as after a failed install, gives null.
void* instance_of(t_messlist* handle)
{
    return handle ? object_alloc((t_class*)handle[0].sel) : nullptr;
}

}  // namespace

extern "C" void c_setup(t_messlist* loader_entry, t_symbol* classname, int path,
                        t_symbol* filename)
{
    install_record* r = (install_record*)sysmem_newptrclear(sizeof(install_record));
    t_messlist* methods = (t_messlist*)sysmem_newptrclear(10 * sizeof(t_messlist));
    if (!r || !methods) {
        error("%s", k_out_of_memory);
        if (r)
            sysmem_freeptr(r);
        if (methods)
            sysmem_freeptr(methods);
        return;
    }
    r->methods = methods;
    r->capacity = 10;
    r->image.c_sym = classname;
    r->image.c_filename = filename;
    r->loader_entry = loader_entry;
    r->path = (short)path;
    r->previous = s_util_kiv_install;
    s_util_kiv_install = r;
}

// Fills the loader's entry in place and gives the class a separate copy of it. It needs a record
// with a loader entry, and a menu function makes it refuse the class.
extern "C" void setup_valist(t_messlist** ident, method makefun, method freefun, short size,
                             method menufun, int type, va_list ap)
{
    install_record* r = s_util_kiv_install;
    if (r && menufun) {
        error("%s: old user interface objects not supported",
              r->image.c_sym ? r->image.c_sym->name : "");
        r->refused = true;
        return;
    }
    if (!r || !r->loader_entry) {
        bug("extern class install: no newmess defined");
        return;
    }
    t_messlist* entry = r->loader_entry;
    entry->fn = makefun;
    memset(entry->argtypes, 0, sizeof entry->argtypes);
    va_type_codes(ap, type, entry->argtypes, 6);

    t_messlist* newmess = (t_messlist*)sysmem_newptr(sizeof(t_messlist));
    if (!newmess) {
        error("%s", k_out_of_memory);
        return;
    }
    *newmess = *entry;
    // A second setup on the same record replaces the first one's constructor copy.
    if (r->owns_newmess && r->image.c_newmess)
        sysmem_freeptr(r->image.c_newmess);
    r->image.c_freefun = freefun;
    r->image.c_size = size;
    // This overwrites the file name c_setup stored, so class_setname has to come after setup to
    // have a lasting effect. The flags are likewise assigned whole, not added to.
    r->image.c_filename = r->image.c_sym;
    r->image.c_flags = CLASS_FLAG_BOX | CLASS_FLAG_NOATTRIBUTES;
    r->image.c_newmess = newmess;
    r->owns_newmess = true;
    r->classvar = ident;
}

// Resets names, flags and constructor in the image but keeps the methods and aliases already
// gathered. Flags meant to last must be set after it.
extern "C" void c_new(t_symbol* name, method freefun, long size, long noheader, long noinlet)
{
    install_record* r = s_util_kiv_install;
    if (!r)
        return;
    r->image.c_sym = name;
    r->image.c_filename = name;
    r->image.c_freefun = freefun;
    r->image.c_size = size;
    r->image.c_noheader = noheader ? 1 : 0;
    r->image.c_noinlet = noinlet ? 1 : 0;
    r->image.c_flags = 0;
    if (r->owns_newmess && r->image.c_newmess)
        sysmem_freeptr(r->image.c_newmess);
    r->image.c_newmess = nullptr;
    r->owns_newmess = false;
}

// Either argument may be null, which leaves that name as it was.
extern "C" KIV_API void class_setname(const char* classname, const char* filename)
{
    install_record* r = s_util_kiv_install;
    if (!r)
        return;
    if (classname)
        r->image.c_sym = gensym(classname);
    if (filename)
        r->image.c_filename = gensym(filename);
}

extern "C" void c_addmess(method f, t_symbol* s, int type, ...)
{
    // A null selector ends a message list, so such an entry would hide the methods added after it.
    if (!s)
        return;
    t_messlist entry = entry_of(s, f, 0);
    va_list ap;
    va_start(ap, type);
    va_type_codes(ap, type, entry.argtypes, 7);
    va_end(ap);
    install_append(entry);
}

extern "C" void addmess_valist(method f, const char* s, int type, va_list ap)
{
    if (!s)
        return;
    t_messlist entry = entry_of(gensym(s), f, 0);
    va_type_codes(ap, type, entry.argtypes, 7);
    install_append(entry);
}

extern "C" KIV_API void addbang(method f) { install_append(entry_of(ps_bang, f, A_NOTHING)); }

extern "C" KIV_API void addint(method f) { install_append(entry_of(ps_int, f, A_LONG)); }

extern "C" KIV_API void addfloat(method f) { install_append(entry_of(ps_float, f, A_FLOAT)); }

extern "C" KIV_API void addinx(method f, short n) { add_inlet_method(f, n, "in", A_LONG); }

extern "C" KIV_API void addftx(method f, short n) { add_inlet_method(f, n, "ft", A_FLOAT); }

extern "C" void addanything(method f) { install_append(entry_of(ps_anything, f, A_GIMME)); }

extern "C" void addlist(method f) { install_append(entry_of(ps_list, f, A_GIMME)); }

// Only queues the name on the top record; c_install registers it. A call after the record is
// popped would reach the record below, or do nothing if there is none.
extern "C" KIV_API void alias(const char* name)
{
    install_record* r = s_util_kiv_install;
    if (!r || !name)
        return;
    t_symbol* s = gensym(name);
    // Registering one name twice would only fail the second time.
    for (long i = 0; i < r->aliascount; i++)
        if (r->aliases[i] == s)
            return;
    t_ptr grown = sysmem_resizeptr(r->aliases, (r->aliascount + 1) * sizeof(t_symbol*));
    if (!grown) {
        error("%s", k_out_of_memory);
        return;
    }
    r->aliases = (t_symbol**)grown;
    r->aliases[r->aliascount++] = s;
}

// Queues the file's name as an alias when it differs from the class's: file "plus" with class "+"
// adds "plus". The second comparison, after stripping, stops a file that differs only by its
// suffix from adding the class's own name.
extern "C" void check_alias(const char* filename, const char* classname)
{
    if (!filename || !classname || !strcmp(filename, classname))
        return;
    char name[512];
    strncpy_zero(name, filename, sizeof name);
    strip_external_suffix(name);
    if (strcmp(name, classname))
        alias(name);
}

// With a handle variable, from ident or else from setup, it builds a new class, and failure gives
// null. Without one it looks for a class the bundle registered itself; finding none is no failure
// there, and only the alias steps are skipped.
extern "C" method c_install(t_messlist** ident)
{
    install_record* r = s_util_kiv_install;
    if (!r)
        return nullptr;
    if (r->refused) {
        install_pop_free(r);
        return nullptr;
    }
    t_messlist** var = ident ? ident : r->classvar;
    t_symbol* name_space = nullptr;
    t_class* c = var ? install_new_class(r, var, &name_space) : install_find_class(r, &name_space);
    if (var && !c) {
        install_pop_free(r);
        return nullptr;
    }
    if (c) {
        // This calls alias() for the file's other object names, which adds them to the top record.
        // It must therefore run before register_aliases reads the list and before the record is
        // popped.
        nametab_makealiases(c->c_filename);
        register_aliases(r, c, name_space);
    }
    // Read before the pop, which frees the record holding it.
    method menufun = r->image.c_menufun;
    install_pop_free(r);
    return menufun;
}

extern "C" void class_setnoinlet(t_class* c)
{
    if (c)
        c->c_noinlet = 1;
}

extern "C" KIV_API void class_noinlet(t_messlist* m)
{
    if (m)
        class_setnoinlet((t_class*)m[0].sel);
}

// Zero means either that no record is open or that the open one has no path.
extern "C" short install_loadingpath(void)
{
    return s_util_kiv_install ? s_util_kiv_install->path : 0;
}

// Takes the file name, without suffix, and the path from the open record, if there is one. The
// record stays on the stack for c_install to finish.
extern "C" t_kiv_err box_class_register(t_class* c)
{
    if (!c)
        return -2;
    if (install_record* r = s_util_kiv_install) {
        if (r->image.c_filename) {
            char name[512];
            strncpy_zero(name, r->image.c_filename->name, sizeof name);
            strip_external_suffix(name);
            c->c_filename = gensym(name);
        }
        class_setpath(c, r->path);
    }
    return class_doregister(gensym("box"), c);
}

// The handle in *ident marks the class as defined: setupfn runs only while it is null. If the
// install fails it stays null, so the result is null and the next call tries again.
extern "C" void* obj_new(t_messlist** ident, method setupfn)
{
    if (!ident)
        return nullptr;
    if (!*ident && setupfn) {
        c_setup(nullptr, nullptr, 0, nullptr);
        setupfn(nullptr);
        c_install(ident);
    }
    return instance_of(*ident);
}

extern "C" void* box_obj_new(t_messlist** ident, method setupfn)
{
    if (!ident)
        return nullptr;
    if (!*ident && setupfn) {
        c_setup(nullptr, nullptr, 0, nullptr);
        setupfn(nullptr);
        // Set after setupfn because c_new clears the flags, and before c_install because the flag
        // decides there on the "sendbox" method and the "box" name space.
        if (s_util_kiv_install)
            s_util_kiv_install->image.c_flags |= CLASS_FLAG_BOX;
        c_install(ident);
    }
    return instance_of(*ident);
}

extern "C" void* c_newobject(t_messlist* ident) { return instance_of(ident); }

extern "C" KIV_API void* newobject(void* classhandle)
{
    return instance_of((t_messlist*)classhandle);
}
