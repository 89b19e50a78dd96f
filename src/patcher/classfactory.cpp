// classfactory.cpp: the class factories through which object boxes make their
// objects in patchers of other class name spaces than "box", and the records
// that describe patcher domains.

#include <mutex>

#include "kiv/kernel.h"
#include "kiv/classes.h"
#include "kiv/hashtab.h"
#include "kiv/objects.h"
#include "kiv/object_attributes.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "kernel/dispatch_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/literal_symbols.h"

namespace {

// Keeps one factory object for each class name space and a table of patcher domain records.
// jpatcher_getclassfactory finds a patcher's factory in the registry or makes and registers it; a
// message sent to the factory reaches jpatcher_classfactory_anything, which makes an object of the
// class the message names. Domain records are separate: patcherdomain_info_new enters them in
// s_domains, patcherdomain_info_lookup reads them, and freeing a record takes it out. Both classes
// are set up on first use by the functions that need them.
t_class* s_classfactory_class = nullptr;
t_class* s_domaininfo_class = nullptr;
t_hashtab* s_domains = nullptr;  // domain name to its record, made on first use

t_symbol* factory_namespace() { return KIV_SYM("jpatcher_classfactory"); }

// A factory made by class name has no creator, so its objects come from object_new_typed.
void* classfactory_new(t_symbol* name_space)
{
    return jpatcher_classfactory_new(name_space, nullptr);
}

// Unregistered when freed, so that jpatcher_getclassfactory does not find a dead factory.
void classfactory_free(t_jpatcher_classfactory* x) { object_unregister(x); }

void* domaininfo_new(t_symbol* name, t_symbol* type, void* data)
{
    auto* x = static_cast<t_patcherdomain_info*>(object_alloc(s_domaininfo_class));
    if (!x)
        return nullptr;
    x->data = data;
    // Never null, since the name is the record's key in s_domains.
    x->name = name ? name : KIV_SYM("");
    struct typecode {
        const char* name;
        t_fourcc type;
    };
    static const typecode codes[] = {
        {"vogdsp", KIV_FOURCC('g', 'D', 'S', 'P')}, {"vogpix", KIV_FOURCC('g', 'P', 'I', 'X')},
        {"vogmat", KIV_FOURCC('g', 'M', 'A', 'T')}, {"vogxpr", KIV_FOURCC('g', 'X', 'P', 'R')},
        {"vogbrx", KIV_FOURCC('g', 'B', 'R', 'X')},
    };
    x->extension = type ? type : KIV_SYM("kivpat");
    // Stays 0 for a type not in the table, or for none. "vogpix" gives the code 'gPIX'; a null
    // type gives the extension "kivpat" and 0.
    x->filetype = 0;
    for (const auto& c : codes)
        if (type == gensym(c.name))
            x->filetype = c.type;
    return x;
}

void domaininfo_free(t_patcherdomain_info* x)
{
    // A record freed by its owner must not stay in the table.
    t_object* found = nullptr;
    // A later record may have taken over the same name, so the entry is removed only if it still
    // points to this one.
    if (s_domains && !hashtab_lookup(s_domains, x->name, &found) && found == (t_object*)x)
        hashtab_chuckkey(s_domains, x->name);
}

}  // namespace

extern "C" void jpatcher_classfactory_initclass(void)
{
    if (s_classfactory_class)
        return;
    t_class* c = class_new("jpatcher_classfactory", (method)classfactory_new,
                           (method)classfactory_free, sizeof(t_jpatcher_classfactory), nullptr,
                           A_SYM, 0);
    // Handles messages that have no method of their own: the selector arrives as `s` and is taken
    // as the class to make.
    class_addmethod(c, (method)jpatcher_classfactory_anything, "anything", A_GIMMEBACK, 0);
    class_register(KIV_SYM("nobox"), c);
    s_classfactory_class = c;
}

extern "C" t_object* jpatcher_classfactory_new(t_symbol* name_space, t_jpatcher_creator creator)
{
    jpatcher_classfactory_initclass();
    auto* x = static_cast<t_jpatcher_classfactory*>(object_alloc(s_classfactory_class));
    if (!x)
        return nullptr;
    x->name_space = name_space ? name_space : KIV_SYM("box");
    x->creator = creator;
    return &x->ob;
}

extern "C" t_object* jpatcher_classfactory_anything(t_jpatcher_classfactory* x, t_symbol* s,
                                                    long argc, t_atom* argv)
{
    t_object* made;
    // The creator, if there is one, replaces object_new_typed entirely and gets the name space as
    // both its first and last argument.
    if (x->creator)
        made = x->creator(x->name_space, s, argc, argv, x->name_space);
    else
        made = static_cast<t_object*>(object_new_typed(x->name_space, s, argc, argv));
    // Set on every call, so after a failure it is null and not the object made before.
    g_kiv_newest = made;
    return made;
}

extern "C" KIV_API t_object* jpatcher_getclassfactory(t_object* p)
{
    t_symbol* ns = p ? object_attr_getsym(p, KIV_SYM("classnamespace")) : nullptr;
    // No patcher, no name space, an empty one or "box" all mean the ordinary factory bound to #N.
    if (!p || !ns || ns == KIV_SYM("box") || ns == KIV_SYM(""))
        return KIV_SYM("#N")->thing;
    auto* found = static_cast<t_object*>(object_findregistered(factory_namespace(), ns));
    if (found)
        return found;
    t_atom a;
    atom_setsym(&a, ns);
    auto* made = static_cast<t_object*>(
        object_new_typed(KIV_SYM("nobox"), KIV_SYM("jpatcher_classfactory"), 1, &a));
    // The pointer handed out is the one object_register returns, not the one passed in.
    if (made)
        made = static_cast<t_object*>(object_register(factory_namespace(), ns, made));
    return made;
}

extern "C" void patcherdomain_info_initclass(void)
{
    static std::once_flag once;
    std::call_once(once, [] {
        t_class* c = class_new("patcherdomain_info", (method)domaininfo_new,
                               (method)domaininfo_free, sizeof(t_patcherdomain_info), nullptr,
                               A_CANT, 0);
        class_register(KIV_SYM("nobox"), c);
        s_domaininfo_class = c;
    });
}

extern "C" t_object* patcherdomain_info_new(t_symbol* name, t_symbol* type, void* data)
{
    patcherdomain_info_initclass();
    // Calls the constructor directly, so the class must be set up on the line before.
    auto* x = static_cast<t_object*>(domaininfo_new(name, type, data));
    if (!x)
        return nullptr;
    if (!s_domains)
        s_domains = hashtab_new(0);
    // The table refers to records; their owners free them.
    hashtab_storeflags(s_domains, ((t_patcherdomain_info*)x)->name, x, 1);
    return x;
}

// Null for a null or unknown name, and also before the first record has created the table.
extern "C" t_object* patcherdomain_info_lookup(t_symbol* name)
{
    t_object* found = nullptr;
    if (s_domains && name)
        hashtab_lookup(s_domains, name, &found);
    return found;
}
