// param_hub.cpp: the hub of a top-level patcher: made with the patcher's
// name tables and taking them away with it, keeping hubs to top-level
// patchers, collecting companions as they register, answering the
// registering companion's questions, and writing automation records into the
// host's buffer. The hub holds only references: companions belong to their
// name table or their owner, and a member's "free" takes it out of the hub's
// collection, so nothing the hub keeps is ever read after it is freed.

#include <cstring>
#include <string>
#include <vector>

#include "kiv/atomarray.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_traverse.h"
#include "params/params_internal.h"

namespace {

const ParamSyms& S() { return param_syms(); }

t_class* s_hub_class = nullptr;

t_object* obex_object(void* x, t_symbol* key)
{
    t_object* value = nullptr;
    if (!x || object_obex_lookup(x, key, &value))
        return nullptr;
    return value;
}

void collection_init(t_param_collection* c)
{
    std::memset(c, 0, sizeof *c);
    c->automatable_count = -1;
    c->remote_count = -1;
    c->fileref_count = -1;
}

bool is_param_object(void* o) { return o && object_class((t_object*)o) == param_object_class(); }

// Detaches from the collection's members and frees what it holds (never the
// members themselves).
void collection_release(t_param_hub* hub, t_param_collection* c)
{
    if (c->attached || c->parameters) {
        for (long i = 0, n = c->parameters ? (long)linklist_getsize(c->parameters) : 0; i < n;
             i++)
            if (void* p = linklist_getindex(c->parameters, i))
                object_detach_byptr(hub, p);
        for (t_atom_long i = 0; c->remotes && i < c->remote_count; i++)
            if (c->remotes[i])
                object_detach_byptr(hub, c->remotes[i]);
    }
    c->attached = 0;
    if (c->parameters)
        object_free(c->parameters);
    if (c->automatable)
        sysmem_freeptr(c->automatable);
    if (c->remotes)
        sysmem_freeptr(c->remotes);
    if (c->filerefs)
        hashtab_chuck(c->filerefs);
    if (c->fileref_list)
        object_free(c->fileref_list);
    collection_init(c);
}

t_linklist* reference_list()
{
    t_linklist* l = linklist_new();
    if (l)
        linklist_flags(l, OBJ_FLAG_REF);
    return l;
}

// A member that goes takes its places in the collections with it.
void forget_member(t_param_hub* hub, t_param_object* x)
{
    for (t_param_collection* c : {&hub->collection_a, &hub->collection_b}) {
        if (c->parameters)
            while (linklist_chuckobject(c->parameters, x)) {
            }
        for (t_atom_long i = 0; c->automatable && i < c->automatable_count; i++)
            if (c->automatable[i] == x)
                c->automatable[i] = nullptr;
    }
    if (hub->selected == x)
        hub->selected = nullptr;
    if (hub->pending_changes) {
        // Records are plain memory holding the companion first.
        for (long i = (long)linklist_getsize(hub->pending_changes) - 1; i >= 0; i--) {
            auto* record = (t_param_object**)linklist_getindex(hub->pending_changes, i);
            if (record && *record == x)
                linklist_deleteindex(hub->pending_changes, i);
        }
    }
}

void forget_remote(t_param_hub* hub, t_object* remote)
{
    for (t_param_collection* c : {&hub->collection_a, &hub->collection_b})
        for (t_atom_long i = 0; c->remotes && i < c->remote_count; i++)
            if (c->remotes[i] == remote)
                c->remotes[i] = nullptr;
}

void add_parameter(t_param_hub* hub, t_param_object* x)
{
    if (!hub->current)
        hub->current = &hub->collection_a;
    t_param_collection* c = hub->current;
    if (!c->parameters && !(c->parameters = reference_list()))
        return;
    if (linklist_objptr2index(c->parameters, x) >= 0) {
        object_attach_byptr(hub, x);
        return;
    }
    t_param_object* old = nullptr;
    for (long i = 0, n = (long)linklist_getsize(c->parameters); i < n && !old; i++) {
        auto* m = (t_param_object*)linklist_getindex(c->parameters, i);
        if (m && m->parameter_longname == x->parameter_longname)
            old = m;
    }
    if (old) {
        if (old->parameter_bogus.load() < PARAM_OWNER_FREED)
            object_error((t_object*)old,
                         "attempting to replace a non-bogus object in param_hub_add_parameter!");
        linklist_substitute(c->parameters, old, x);
        object_attach_byptr(hub, x);
        for (t_atom_long i = 0; c->automatable && i < c->automatable_count; i++)
            if (c->automatable[i] == old) {
                c->automatable[i] = x;
                x->parameter_index = i;
            }
        return;
    }
    long at = -1;
    for (long i = 0, n = (long)linklist_getsize(c->parameters); i < n; i++) {
        auto* m = (t_param_object*)linklist_getindex(c->parameters, i);
        if (m && m->parameter_order >= x->parameter_order) {
            at = i;
            break;
        }
    }
    if (at >= 0)
        linklist_insertindex(c->parameters, x, at);
    else
        linklist_append(c->parameters, x);
    object_attach_byptr(hub, x);
}

long collect_subhubs(t_object* patcher, void* data)
{
    if (jpatcher_get_parentpatcher(patcher) && obex_object(patcher, S().parameter_hub))
        ((std::vector<t_object*>*)data)->push_back(patcher);
    return 0;
}

void highlander(t_param_hub* hub, t_symbol*, short, t_atom*)
{
    hub->highlander_pending = 0;
    t_object* p = hub->patcher;
    if (!p || jpatcher_get_toppatcher(p) != p)
        return;
    std::vector<t_object*> subs;
    long result = 0;
    jpatcher_traverse(p, collect_subhubs, &subs, &result);
    for (t_object* sub : subs) {
        t_object* subhub = obex_object(sub, S().parameter_hub);
        param_nametable_remove(sub);
        object_obex_chuck(sub, S().parameter_hub);
        if (subhub)
            object_free(subhub);
    }
}

// ---- methods ----

void* param_hub_new(t_object* patcher)
{
    auto* hub = (t_param_hub*)object_alloc(s_hub_class);
    if (!hub)
        return nullptr;
    collection_init(&hub->collection_a);
    collection_init(&hub->collection_b);
    hub->patcher = patcher;
    if (patcher)
        object_attach_byptr_register(hub, patcher, S().nobox);
    t_object* iface = obex_object(patcher, S().pluginterface);
    if (iface && object_attr_getlong(iface, S().plugcontext) == 1) {
        hub->host_interface = iface;
        hub->host_device = obex_object(patcher, S().plugdevice);
        // The host's objects may go first: their "free" clears the hub's hold.
        object_attach_byptr_register(hub, iface, S().nobox);
        if (hub->host_device)
            object_attach_byptr_register(hub, hub->host_device, S().nobox);
    }
    if (t_hashtab* htab = param_nametable(param_object_patcher_to_hashtab_name(patcher)))
        object_attach_byptr(hub, htab);
    for (t_eventcontext* c = eventcontext_get(); c; c = c->previous)
        if (c->kind == class_loading)
            return hub;
    hub->highlander_pending = 1;
    defer_low((t_object*)hub, (t_deferfn)highlander, nullptr, 0, nullptr);
    return hub;
}

void param_hub_free(t_param_hub* hub)
{
    if (hub->window) {
        t_object* w = hub->window;
        hub->window = nullptr;
        object_detach_byptr(hub, w);
        object_free(w);
    }
    if (hub->patcher) {
        object_detach_byptr(hub, hub->patcher);
        hub->patcher = nullptr;
    }
    for (t_object** host : {&hub->host_interface, &hub->host_device})
        if (*host) {
            object_detach_byptr(hub, *host);
            *host = nullptr;
        }
    hub->current = nullptr;
    collection_release(hub, &hub->collection_a);
    collection_release(hub, &hub->collection_b);
    for (t_hashtab** t : {&hub->restore_table, &hub->applying_table})
        if (*t) {
            object_free(*t);
            *t = nullptr;
        }
    for (void** b : {&hub->blob_out, &hub->blob_pending})
        if (*b) {
            sysmem_freeptr(*b);
            *b = nullptr;
        }
    if (hub->names_dictionary) {
        object_free(hub->names_dictionary);
        hub->names_dictionary = nullptr;
    }
    if (hub->pending_changes) {
        object_free(hub->pending_changes);
        hub->pending_changes = nullptr;
    }
}

void param_hub_notify(t_param_hub* hub, t_symbol*, t_symbol* msg, void* sender, void* data)
{
    if (!msg)
        return;
    t_hashtab* htab = param_nametable(param_object_patcher_to_hashtab_name(hub->patcher));
    if (msg == S().hashtab_entry_new || msg == S().hashtab_entry_free) {
        if (!htab || sender != htab)
            return;
        t_object* value = nullptr;
        if (hashtab_lookup(htab, (t_symbol*)data, &value) || !is_param_object(value))
            return;
        auto* x = (t_param_object*)value;
        if (msg == S().hashtab_entry_new) {
            add_parameter(hub, x);
            object_notify(hub, S().param_add, x);
        } else {
            // A member stays attached while the hub holds it, so its "free"
            // always takes it out; a dead one leaving the table goes now.
            if (param_object_is_dead(x)) {
                object_detach_byptr(hub, x);
                forget_member(hub, x);
            }
            object_notify(hub, S().param_remove, x);
        }
        return;
    }
    if (msg == S().loadbang_start) {
        if (sender == hub->patcher && !hub->highlander_pending)
            highlander(hub, nullptr, 0, nullptr);
        return;
    }
    if (msg != S().free_ || !sender)
        return;
    if (sender == hub->patcher) {
        t_object* p = hub->patcher;
        if (jpatcher_get_toppatcher(p) == p)
            hub->owner_freed = 1;
        object_detach_byptr(hub, p);
        param_nametable_remove(p);
        hub->patcher = nullptr;
    } else if (sender == hub->host_interface || sender == hub->host_device) {
        object_detach_byptr(hub, sender);
        if (sender == hub->host_interface)
            hub->host_interface = nullptr;
        if (sender == hub->host_device)
            hub->host_device = nullptr;
    } else if (sender == hub->window) {
        object_detach_byptr(hub, sender);
        hub->window = nullptr;
    } else if (is_param_object(sender)) {
        object_detach_byptr(hub, sender);
        forget_member(hub, (t_param_object*)sender);
        object_notify(hub, S().param_remove, sender);
    } else if (object_classname((t_object*)sender) == gensym("navo.remote~")) {
        object_detach_byptr(hub, sender);
        forget_remote(hub, (t_object*)sender);
    }
}

t_object* param_hub_getscheduler(t_param_hub* hub)
{
    return hub->patcher ? scheduler_fromobject(hub->patcher) : nullptr;
}

long param_hub_has_gathered(t_param_hub* hub)
{
    return hub->current && hub->current->automatable_count >= 0 ? 1 : 0;
}

t_atomarray* names_array(long ac, t_atom* av)
{
    t_atomarray* a = atomarray_new(ac, av);
    return a;
}

t_atomarray* param_hub_getnamesforboxpath(t_param_hub* hub, t_symbol* path)
{
    if (!path)
        return nullptr;
    if (hub->names_dictionary && dictionary_hasentry(hub->names_dictionary, path)) {
        long ac = 0;
        t_atom* av = nullptr;
        t_atomarray* out = nullptr;
        if (!dictionary_getatoms(hub->names_dictionary, path, &ac, &av) && ac >= 1 && av) {
            // Only names and an order travel this way.
            std::vector<t_atom> kept;
            for (long i = 0; i < ac && i < 3; i++)
                if (av[i].type != A_OBJ)
                    kept.push_back(av[i]);
            if (!kept.empty())
                out = names_array((long)kept.size(), kept.data());
        }
        dictionary_deleteentry(hub->names_dictionary, path);
        if (out)
            return out;
    }
    t_param_collection* c = hub->current;
    for (long i = 0, n = c && c->parameters ? (long)linklist_getsize(c->parameters) : 0; i < n;
         i++) {
        auto* m = (t_param_object*)linklist_getindex(c->parameters, i);
        if (m && m->last_boxpath == path && m->parameter_bogus.load() >= PARAM_OWNER_FREED) {
            t_atom a[3];
            atom_setsym(a, m->parameter_longname);
            atom_setsym(a + 1, m->parameter_shortname);
            atom_setlong(a + 2, m->parameter_order);
            return names_array(3, a);
        }
    }
    return nullptr;
}

void param_hub_substitute_curdata(t_param_hub* hub, t_param_object* old, t_param_object* x)
{
    t_hashtab* htab = param_nametable(param_object_patcher_to_hashtab_name(hub->patcher));
    t_param_collection* c = hub->current;
    if (!c)
        return;
    if (htab) {
        t_linklist* list = reference_list();
        if (list) {
            object_method(htab, gensym("tolinklist"), list);
            if (c->parameters)
                object_free(c->parameters);
            c->parameters = list;
        }
    }
    for (t_atom_long i = 0; c->automatable && i < c->automatable_count; i++)
        if (c->automatable[i] == old) {
            c->automatable[i] = x;
            x->parameter_index = i;
        }
}

t_kiv_err param_hub_automappingindexexists(t_param_hub* hub, t_atom_long index, long* result)
{
    if (!result)
        return 0;
    *result = 0;
    t_param_collection* c = hub->current;
    for (long i = 0, n = c && c->parameters ? (long)linklist_getsize(c->parameters) : 0; i < n;
         i++) {
        auto* m = (t_param_object*)linklist_getindex(c->parameters, i);
        if (m && m->parameter_mapping_index == index) {
            *result = 1;
            break;
        }
    }
    return 0;
}

const char* state_word(t_param_object* m)
{
    int32_t b = m->parameter_bogus.load();
    return b >= PARAM_OWNER_FREED ? "bogus" : b == PARAM_MODE_OFF ? "inactive" : "";
}

}  // namespace

extern "C" t_param_hub* param_hub_of(t_object* toppatcher)
{
    t_object* hub = obex_object(toppatcher, S().parameter_hub);
    return hub && object_class(hub) == s_hub_class ? (t_param_hub*)hub : nullptr;
}

extern "C" long param_hub_is_restoring(t_param_hub* hub)
{
    return hub && hub->restore_table ? 1 : 0;
}

extern "C" void param_hub_print(t_param_hub* hub)
{
    if (!hub)
        return;
    t_param_collection* c = hub->current;
    if (c && c->parameters) {
        post("==================Kiv List");
        for (long i = 0, n = (long)linklist_getsize(c->parameters); i < n; i++) {
            auto* m = (t_param_object*)linklist_getindex(c->parameters, i);
            if (m)
                post("%ld: %s (%lld) %s", i, m->parameter_longname->name,
                     (long long)m->parameter_order, state_word(m));
        }
    }
    if (c && c->automatable) {
        post("==================Tob Table");
        for (t_atom_long i = 0; i < c->automatable_count; i++) {
            t_param_object* m = c->automatable[i];
            if (m)
                post("%ld: %s (%lld) %s", (long)i, m->parameter_longname->name,
                     (long long)m->parameter_order, state_word(m));
            else
                post("%ld: MISSING or NOGOOD!", (long)i);
        }
    }
}

// ---- automation records ----

namespace {

struct AutomationRecord {
    double time;
    int64_t index;
    float value;
    uint32_t reserved;
    int64_t reserved2[2];
};
static_assert(sizeof(AutomationRecord) == 40, "the host's record is 40 bytes");
static_assert(offsetof(AutomationRecord, value) == 16, "the value follows the index");

}  // namespace

extern "C" t_kiv_err param_hub_write_param_automation(t_param_hub* hub, t_atom_long index,
                                                      float value)
{
    if (!hub || !hub->host_interface)
        return -1;
    auto* buffer = (t_object*)object_method(hub->host_interface, S().automationoutput);
    if (!buffer)
        return -1;
    double time = 0;
    if (auto* audio = (t_object*)object_method(hub->host_interface, S().audiobuffer))
        object_method(audio, S().server_getschedtime, &time);
    AutomationRecord record;
    std::memset(&record, 0, sizeof record);
    record.time = time;
    record.index = index;
    record.value = value;
    if (!object_method(buffer, S().write, (void*)1, (void*)1, &record)) {
        cpost("create_param_automation: parambuffer is full!\n");
        return -1;
    }
    return 0;
}

extern "C" t_kiv_err param_hub_create_param_automation(t_param_hub* hub, t_param_object* x)
{
    if (!hub || !x || !hub->host_interface)
        return -1;
    t_param_collection* c = hub->current;
    t_atom_long index = x->parameter_index.load();
    if (index < 0 || !c || !c->automatable || index >= c->automatable_count)
        return -1;
    return param_hub_write_param_automation(hub, index,
                                            (float)x->parameter_automation_value.load());
}

extern "C" void param_hub_initclass(void)
{
    if (s_hub_class)
        return;
    t_class* c = class_new("param_hub", (method)param_hub_new, (method)param_hub_free,
                           (long)sizeof(t_param_hub), nullptr, A_CANT, 0);
    if (!c)
        return;
    class_obexoffset_set(c, (long)offsetof(t_param_hub, obex));
    class_addmethod(c, (method)param_hub_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)param_hub_getscheduler, "getscheduler", A_CANT, 0);
    class_addmethod(c, (method)param_hub_has_gathered, "has_gathered", A_CANT, 0);
    class_addmethod(c, (method)param_hub_getnamesforboxpath, "getnamesforboxpath", A_CANT, 0);
    class_addmethod(c, (method)param_hub_substitute_curdata, "substitute_curdata", A_CANT, 0);
    class_addmethod(c, (method)param_hub_automappingindexexists, "automappingindexexists",
                    A_CANT, 0);
    class_register(S().nobox, c);
    s_hub_class = c;
}
