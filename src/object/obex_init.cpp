// obex_init.cpp: start-up and shutdown of the object system, its global
// tables, and the by-name binding to the outside video-family library.

#include "files/obfile_internal.h"
#include "kernel/scheduler_internal.h"
#include "kernel/strings_internal.h"
#include "kiv/kernel.h"
#include "kiv/parameters.h"
#include "kiv/xmltree.h"
#include "object/atomarray_internal.h"
#include "object/attr_internal.h"
#include "object/containers_internal.h"
#include "object/dictionary_internal.h"
#include "object/dictobj_internal.h"
#include "object/multigraph_internal.h"
#include "object/object_internal.h"
#include "object/registry_internal.h"
#include "object/startup_hooks.h"
#include "object/string_object_internal.h"

std::atomic<bool> _obex_init{false};
t_hashtab* _reg_object_namespace = nullptr;
t_hashtab* _reg_object_pointermap = nullptr;
t_messlist g_mess_attr_getdump = {};
t_messlist g_mess_attr_set = {};
t_obex_brx_functions g_obex_brx = {};
std::atomic<bool> g_obex_brx_bound{false};
t_symbol* ps_obex_default = nullptr;
t_symbol* ps_obex_object_clone = nullptr;
t_symbol* ps_obex_methods = nullptr;
t_symbol* ps_obex_stdargs = nullptr;
t_symbol* ps_obex_all = nullptr;
t_symbol* ps_obex_time = nullptr;
t_symbol* ps_obex_poundS = nullptr;

namespace {

t_messlist entry_of(const char* selector, method fn, char type)
{
    t_messlist m = {};
    m.sel = gensym(selector);
    m.fn = fn;
    m.argtypes[0] = type;
    return m;
}

}  // namespace

extern "C" long obex_brx_init(void)
{
    if (g_obex_brx_bound.load(std::memory_order_acquire))
        return 1;
    t_object* brx = gensym("brelix")->thing;
    if (!brx)
        return 0;
    // The order of the names is the order of the record's fields.
    static const char* const names[] = {
        "exp_brx_object_method",
        "exp_brx_object_getmethod",
        "exp_brx_object_findregistered",
        "exp_kiv_brx_obex_brxob_get",
        "exp_kiv_brx_method_is_attr",
        "exp_kiv_brx_method_is_undocumented",
        "exp_kiv_brx_method_is_groupreference",
        "exp_kiv_brx_obex_attrlist_get",
        "exp_brx_mop_ioproc_tosym",
        "exp_kiv_brx_classex_get",
        "exp_kiv_defer_method",
        "exp_kiv_brx_usurp_method",
    };
    static_assert(sizeof names / sizeof names[0] == sizeof(t_obex_brx_functions) / sizeof(method),
                  "one name per function");
    method* fields = (method*)&g_obex_brx;
    bool all = true;
    for (size_t i = 0; i < sizeof names / sizeof names[0]; i++) {
        fields[i] = zgetfn(brx, gensym(names[i]));
        all = all && fields[i];
    }
    // Readers test the flag before touching a function, so it goes up last.
    if (all)
        g_obex_brx_bound.store(true, std::memory_order_release);
    return all ? 1 : 0;
}

extern "C" t_kiv_err obex_init(void)
{
    if (_obex_init.exchange(true))
        return 0;
    rand_setseed(0);
    rerand();

    _mess_nonmethod = entry_of("nonmethod", (method)method_false, A_NOTHING);
    _mess_freemethod = entry_of("free", (method)object_free, A_NOTHING);
    g_mess_attr_getdump = entry_of("g_mess_attr_getdump", (method)object_attr_getdump, A_GIMME);
    g_mess_attr_set = entry_of("g_mess_attr_setvalueof", (method)object_attr_setvalueof, A_GIMME);

    ps_obex_default = gensym("default");
    ps_obex_object_clone = gensym("object_clone");
    ps_obex_methods = gensym("methods");
    ps_obex_stdargs = gensym("stdargs");
    ps_obex_all = gensym("all");
    ps_obex_time = gensym("time");
    ps_obex_poundS = gensym("#S");

    linklist_initclass();
    hashtab_initclass();
    _class_namespace = hashtab_new(59);
    if (!_class_namespace) {
        error("couldn't make class namespace");
        return -1;
    }
    t_symbol* nobox = gensym("nobox");
    class_register(nobox, g_linklist_class);
    class_register(nobox, g_hashtab_class);
    class_register(nobox, g_hashtab_entry_class);

    _reg_object_namespace = hashtab_new(59);
    if (!_reg_object_namespace) {
        error("couldn't make registered object namespace");
        return -1;
    }
    _reg_object_pointermap = hashtab_new(3499);
    if (!_reg_object_pointermap)
        return -1;

    // The classes of the object system, in the order later ones rely on.
    // The start-ups of atom arrays, the scheduler, strings, dictionaries and
    // the other object-system classes join this sequence as they land.
    method_object_initclass();
    atomarray_init();
    attr_init();
    scheduler_init();
    reg_object_init();
    object_reference_initclass();
    string_initclass();
    dictionary_initclass();
    startup_hooks::sketch_init();
    startup_hooks::object_refpage_init();
    quickmap_initclass();
    symobject_initclass();
    xmltree_init();
    multigraph_init();
    dictobj_initclass();
    obex_container_initclass();
    obfile_init();
    startup_hooks::parameter_init();
    startup_hooks::project_init();
    return 0;
}

extern "C" void obex_shutdown(void)
{
    startup_hooks::object_refpage_free();
    startup_hooks::parameter_free();
    startup_hooks::project_shutdown();
}
