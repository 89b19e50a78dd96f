// pending.cpp: stands in for the patcher model until it is built. No object is
// in a patcher yet.

#include "patcher/pending.h"

#include "kiv/post.h"

extern "C" t_object* jbox_get_patcher(t_object* box) { return nullptr; }

extern "C" t_object* jbox_get_object(t_object* box) { return nullptr; }

extern "C" void jpatcher_error_obtrusive(t_object* patcher, t_object* obj, const char* text)
{
    object_error(obj, "%s", text);
}

// ---- creation table ----
extern "C" void* comlet_new(t_symbol*, long, t_atom*) { return nullptr; }

// ---- watchpoints on patch cords (message-stack debugger) ----
extern "C" long wiretap_get_id(t_object*) { return 0; }

// ---- patcher: top patcher, outlets-disabled flag, in-patcher errors with an owner (sending through outlets) ----
#include <mutex>
#include <unordered_map>

namespace {
// No patcher record yet to hold the byte: kept beside it, keyed by patcher.
std::mutex s_outletsdisabled_mutex;
std::unordered_map<t_object*, char>& outletsdisabled_table()
{
    static std::unordered_map<t_object*, char> table;
    return table;
}
}  // namespace

extern "C" t_object* jpatcher_get_toppatcher(t_object* patcher) { return patcher; }

extern "C" char jpatcher_get_outletsdisabled(t_object* patcher)
{
    std::lock_guard<std::mutex> lock(s_outletsdisabled_mutex);
    auto it = outletsdisabled_table().find(patcher);
    return it == outletsdisabled_table().end() ? 0 : it->second;
}

extern "C" void jpatcher_set_outletsdisabled(t_object* patcher, char flag)
{
    std::lock_guard<std::mutex> lock(s_outletsdisabled_mutex);
    if (flag)
        outletsdisabled_table()[patcher] = flag;
    else
        outletsdisabled_table().erase(patcher);
}

extern "C" void jpatcher_error_obtrusive_owner(t_object*, t_object* obj, const char* text,
                                               t_object*, long, const char*, const char*,
                                               t_symbol*)
{
    object_error(obj, "%s", text);
}

// ---- the patcher's file formats (start-up) ----
// The application object that would pass the "fileformat" message on is not
// built yet, so the format goes to the registry directly.
#include "kiv/fileformats.h"
#include "kiv/symbols.h"

extern "C" void jpatcher_registerfileformats(void)
{
    fileformat_add(gensym(".json"), gensym("JSON"), 0, nullptr, gensym(""));
}

// ---- the patcher class made from a patcher dictionary (patcher file loading) ----
#include <cstring>

#include "kiv/atom_format.h"
#include "kiv/atoms.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/compat.h"
#include "kiv/dictionary.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"

namespace {

struct pending_patcher {
    t_object ob;
    t_linklist* boxes;  // the objects its boxes hold, freed with it
    char ishelpfile;
};

t_class* s_pending_patcher_class = nullptr;

// Whole-atom #1 to #9 take the patcher's arguments, as box text does.
void pending_patcher_substitute(long ac, t_atom* av, long argc, t_atom* argv)
{
    for (long i = 0; i < ac; i++) {
        if (av[i].type != A_SYM)
            continue;
        const char* name = av[i].value.w_sym->name;
        if (name[0] == '#' && name[1] >= '0' && name[1] <= '9' && !name[2]) {
            long index = name[1] - '0';
            if (index < argc)
                av[i] = argv[index];
        }
    }
}

void pending_patcher_makebox(pending_patcher* x, t_dictionary* box, long argc, t_atom* argv)
{
    long count = 0;
    t_atom* text = nullptr;
    if (dictionary_getatoms(box, gensym("text"), &count, &text) || count < 1)
        return;
    t_symbol* line = atom_getsym(text);
    long ac = 0;
    t_atom* av = nullptr;
    if (atom_setparse(&ac, &av, line->name) || ac < 1 || av[0].type != A_SYM) {
        sysmem_freeptr(av);
        return;
    }
    pending_patcher_substitute(ac - 1, av + 1, argc, argv);
    void* made = newinstance(av[0].value.w_sym, (short)(ac - 1), av + 1);
    if (made)
        linklist_append(x->boxes, made);
    sysmem_freeptr(av);
}

void* pending_patcher_new(t_symbol*, long ac, t_atom* av)
{
    auto* x = static_cast<pending_patcher*>(object_alloc(s_pending_patcher_class));
    if (!x)
        return nullptr;
    x->boxes = linklist_new();
    t_dictionary* d = ac > 0 ? static_cast<t_dictionary*>(atom_getobj(av)) : nullptr;
    if (!d)
        return x;
    long argc = 0;
    t_atom* argv = nullptr;
    dictionary_getatoms(d, gensym("arguments"), &argc, &argv);
    long count = 0;
    t_atom* boxes = nullptr;
    if (dictionary_getatoms(d, gensym("boxes"), &count, &boxes))
        return x;
    t_symbol* bound = gensym("#P");
    t_object* outer = bound->thing;
    bound->thing = &x->ob;
    for (long i = 0; i < count; i++) {
        auto* entry = static_cast<t_dictionary*>(atom_getobj(boxes + i));
        t_dictionary* box = nullptr;
        if (entry && !dictionary_getdictionary(entry, gensym("box"), (t_object**)&box) && box)
            pending_patcher_makebox(x, box, argc, argv);
    }
    bound->thing = outer;
    return x;
}

void pending_patcher_free(pending_patcher* x)
{
    if (x->boxes)
        object_free(x->boxes);
}

void pending_patcher_nothing(pending_patcher*) {}

void pending_patcher_filename(pending_patcher*, const char*, long, long) {}

}  // namespace

extern "C" void jpatcher_initclass(void)
{
    if (s_pending_patcher_class)
        return;
    t_class* c = class_new("jpatcher", (method)pending_patcher_new, (method)pending_patcher_free,
                           sizeof(pending_patcher), nullptr, A_GIMME, 0);
    class_addmethod(c, (method)pending_patcher_filename, "filename", A_CANT, 0);
    class_addmethod(c, (method)pending_patcher_nothing, "setclass", 0);
    class_addmethod(c, (method)pending_patcher_nothing, "vis", 0);
    class_addmethod(c, (method)pending_patcher_nothing, "front", 0);
    class_addattr(c, attr_offset_new("ishelpfile", gensym("char"), 0, nullptr, nullptr,
                                     offsetof(pending_patcher, ishelpfile)));
    class_register(gensym("nobox"), c);
    s_pending_patcher_class = c;
}

extern "C" void jpatcher_setobexprototype(t_object* prototype)
{
    gensym("##nextobexprototype##")->thing = prototype;
}
