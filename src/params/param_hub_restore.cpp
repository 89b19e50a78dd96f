// param_hub_restore.cpp: the host's save and restore of a patcher's
// parameters: the state as a dictionary or JSON text, the stored values as
// an opaque blob, the remotes' indexes, the File parameters' paths, and the
// restore that collects what arrives between its beginning and its end and
// applies it in one pass. All of it is host input: what is not of the
// expected type is skipped, and a blob is read only within its length.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "kiv/atomarray.h"
#include "kiv/jpatcher.h"
#include "object/dictionary_internal.h"
#include "object/json_internal.h"
#include "params/params_internal.h"

namespace {

const ParamSyms& S() { return param_syms(); }

bool is_number(const t_atom* a) { return a && (a->type == A_LONG || a->type == A_FLOAT); }

// The host hands over objects it calls dictionaries: anything else gives -1.
bool is_dictionary(t_dictionary* d)
{
    return d && object_classname((t_object*)d) == gensym("dictionary");
}

// A nonzero result from object_obex_lookup means the key was not found, so a missing object and a
// missing key both come back as null.
t_object* obex_object(void* x, t_symbol* key)
{
    t_object* value = nullptr;
    if (!x || object_obex_lookup(x, key, &value))
        return nullptr;
    return value;
}

// Values reach owners, which may free other companions meanwhile: after the
// hub forgot one, each next member is checked again.
template <typename F>
void each_parameter(t_param_hub* hub, F f)
{
    // The list comes from the collection that is current at the start. seen is not refreshed, so
    // from the first forgetting on, the remaining pointers have to pass param_hub_holds before
    // they are read.
    t_param_collection* c = hub->current;
    long seen = hub->forgotten;
    for (void* item : param_list_items(c ? c->parameters : nullptr)) {
        auto* m = (t_param_object*)item;
        if (m && (seen == hub->forgotten || param_hub_holds(hub, m)))
            f(m);
    }
}

// Does nothing without a table or a name, so param_hub_beginrestore may call it even when its
// hashtab_new failed. When the atom array cannot be made, the table keeps what it had under the
// name.
void store_atoms(t_hashtab* table, t_symbol* name, long ac, t_atom* av)
{
    if (!table || !name)
        return;
    if (t_atomarray* a = atomarray_new(ac, av))
        hashtab_store(table, name, (t_object*)a);
}

void store_one(t_hashtab* table, t_symbol* name, const t_atom& a)
{
    t_atom copy = a;
    store_atoms(table, name, 1, &copy);
}

// On success av points into the atom array that the table holds: the caller must not free it, and
// it is good only while that entry lives. An empty array counts as no value.
bool table_atoms(t_hashtab* table, t_symbol* name, long* ac, t_atom** av)
{
    t_object* value = nullptr;
    if (!table || !name || hashtab_lookup(table, name, &value) || !value)
        return false;
    return !atomarray_getatoms((t_atomarray*)value, ac, av) && *ac > 0 && *av;
}

// The stored values as a dictionary; null when there are none.
t_dictionary* stored_values(t_param_hub* hub)
{
    // The dictionary is made when the first value turns up and belongs to the caller. Companions
    // that are not alive are skipped.
    t_dictionary* d = nullptr;
    each_parameter(hub, [&](t_param_object* m) {
        if (!param_is_stored_value(m) || m->parameter_bogus.load() != PARAM_ALIVE)
            return;
        critical_enter(m->lock);
        bool has = m->blob_value != nullptr;
        critical_exit(m->lock);
        // A companion with no cached value gets one from its owner first. That runs the owner's
        // code, so the companion's lock is released around it and taken again below to copy the
        // result.
        if (!has && m->owner) {
            long ac = 0;
            t_atom* av = nullptr;
            if (!object_getvalueof_ext(m->owner, &ac, &av, m) && ac > 0 && av)
                param_object_parameter_setblobval(m, ac, av);
            // object_getvalueof_ext hands the atoms over, so they are freed here even when it
            // reported an error or a count of 0.
            if (av)
                sysmem_freeptr(av);
        }
        critical_enter(m->lock);
        long ac = 0;
        t_atom* av = nullptr;
        std::vector<t_atom> atoms;
        // The atoms are copied out under the lock, with their objects passed through
        // parameter_atom_fix_objects, so that the dictionary can be filled after the lock is
        // released without pointing into blob_value.
        if (m->blob_value && !atomarray_getatoms((t_atomarray*)m->blob_value, &ac, &av) && av) {
            atoms.resize((size_t)ac);
            for (long i = 0; i < ac; i++)
                parameter_atom_fix_objects(av + i, &atoms[(size_t)i], 0);
        }
        critical_exit(m->lock);
        if (atoms.empty() || (!d && !(d = dictionary_new())))
            return;
        dictionary_appendatoms(d, m->parameter_longname, (long)atoms.size(), atoms.data());
    });
    return d;
}

t_dictionary* fileref_values(t_param_hub* hub)
{
    t_dictionary* d = nullptr;
    each_parameter(hub, [&](t_param_object* m) {
        // The type is tested first, so a patcher without File parameters makes no dictionary and
        // the caller gets null.
        if (m->parameter_type.load() != PARAM_TYPE_FILE || (!d && !(d = dictionary_new())))
            return;
        dictionary_appendsym(d, m->parameter_longname, m->parameter_fileref_path);
    });
    return d;
}

// Whole numbers for Int and Enum values, rounded half away from zero in
// single precision; a number no integer can hold is dropped.
bool to_integer(t_atom* a)
{
    // 2.4 becomes 2.9 and is cut to 2; 2.5 becomes 3; -2.5 becomes -3. Single precision means that
    // 16777217 comes out as 16777216. The limit of 9.0e18 lies below 2 to the 63rd, so the cast
    // cannot overflow. Atoms that are not floats pass unchanged.
    if (a->type != A_FLOAT)
        return true;
    double v = a->value.w_float;
    if (!std::isfinite(v) || std::fabs(v) >= 9.0e18)
        return false;
    float f = (float)v;
    atom_setlong(a, (t_atom_long)(f + (f < 0 ? -0.5f : 0.5f)));
    return true;
}

// Works in two ways. While a restore collects, the values go into the hub's table and wait for
// param_hub_endrestore. Outside a restore they go into a temporary table, are given to the owners
// at once, and the table is freed.
void apply_stored_values(t_param_hub* hub, t_dictionary* d)
{
    bool temporary = !hub->restore_table;
    t_hashtab* table = temporary ? hashtab_new(0) : hub->restore_table;
    if (!table)
        return;
    each_parameter(hub, [&](t_param_object* m) {
        long ac = 0;
        t_atom* av = nullptr;
        if (!param_is_stored_value(m) || !dictionary_entryisatomarray(d, m->parameter_longname) ||
            dictionary_getatoms(d, m->parameter_longname, &ac, &av) || ac < 1 || !av)
            return;
        // A copy is taken because the loop below rewrites atoms in place, and av still belongs to
        // the dictionary.
        std::vector<t_atom> atoms(av, av + ac);
        int32_t type = m->parameter_type.load();
        for (t_atom& a : atoms) {
            // One atom that cannot be used drops the parameter's whole value: a list of three with
            // an infinite float in it stores nothing, rather than two atoms.
            if ((type == PARAM_TYPE_INT || type == PARAM_TYPE_ENUM) && !to_integer(&a))
                return;
            if (a.type == A_FLOAT && !std::isfinite(a.value.w_float))
                return;
            // The dictionary keeps its own objects; these are the table's.
            parameter_atom_fix_objects(&a, &a, 0);
        }
        store_atoms(table, m->parameter_longname, (long)atoms.size(), atoms.data());
    });
    if (!temporary)
        return;
    // A second walk hands the values out after the first has checked them all, so no owner runs
    // while the dictionary is still being read.
    each_parameter(hub, [&](t_param_object* m) {
        long ac = 0;
        t_atom* av = nullptr;
        if (m->owner && param_is_stored_value(m) && table_atoms(table, m->parameter_longname,
                                                                &ac, &av))
            object_attr_setvalueof(m->owner, S().valueof, ac, av);
    });
    // Freed last, since the atoms given to the owners point into this table.
    object_free(table);
}

// Sets the automation value and the linear value together and zeroes the rate left by an earlier
// ramp. A value that is not finite leaves the parameter as it was.
void apply_value(t_param_object* x, double v)
{
    if (!std::isfinite(v))
        return;
    x->parameter_automation_value = v;
    x->automation_rate = 0.0;
    // The count is raised for the length of the set call. It is a counter and not a flag, so
    // nested calls balance; a return added between the two steps would leave it raised.
    x->setting_count.fetch_add(1);
    param_object_parameter_setlval(x, v);
    x->setting_count.fetch_sub(1);
}

// The caller has to make sure that the companion has an owner: param_hub_endrestore and fileref()
// both test it. With context set, the owner's code runs inside a restore event context that
// carries the companion. A null path is sent as the empty symbol.
void set_file(t_param_object* x, t_symbol* path, bool context)
{
    t_atom a;
    atom_setsym(&a, path ? path : S().empty);
    if (context)
        eventcontext_begin(PARAM_CONTEXT_KIND, PARAM_VARIANT_RESTORE, nullptr, (t_object*)x);
    object_attr_setvalueof(x->owner, S().valueof, 1, &a);
    if (context)
        eventcontext_end();
}

// Takes the address of the hub's field so that it can be nulled with the free: other methods read
// a non-null restore_table as a restore in progress.
void free_table(t_hashtab** t)
{
    if (*t) {
        object_free(*t);
        *t = nullptr;
    }
}

void free_block(void** b)
{
    if (*b) {
        sysmem_freeptr(*b);
        *b = nullptr;
    }
}

void* copy_block(const void* bytes, long length)
{
    // Gives null when there is no memory; getblob reports that as an error.
    void* b = sysmem_newptr(length);
    if (b)
        std::memcpy(b, bytes, (size_t)length);
    return b;
}

void send_typed(t_object* device, t_symbol* s, long ac, t_atom* av)
{
    t_atom rv;
    atom_setlong(&rv, 0);
    object_method_typed(device, s, ac, av, &rv);
}

t_symbol* text_symbol(const char* text) { return text ? gensym(text) : S().empty; }

// ---- methods ----

t_kiv_err param_hub_saveparamstodictionary(t_param_hub* hub, t_dictionary* d)
{
    // The layout is the one param_hub_restoreparamsfromdictionary reads: a float under the long
    // name of each automatable parameter with an owner, plus the sub-dictionaries "blob" and
    // "fileref" when they have something in them.
    if (!hub || !is_dictionary(d))
        return -1;
    ParamHubLock lock(hub);
    t_param_collection* c = hub->current;
    for (t_atom_long i = 0; c && i < c->automatable_count; i++) {
        t_param_object* x = param_hub_lookup(hub, i);
        if (x && x->owner)
            dictionary_appendfloat(d, x->parameter_longname,
                                   (float)x->parameter_automation_value.load());
    }
    // The sub-dictionary is handed over to d by the append and is not freed here.
    if (t_dictionary* blob = stored_values(hub))
        dictionary_appenddictionary(d, gensym("blob"), (t_object*)blob);
    if (t_dictionary* files = fileref_values(hub))
        dictionary_appenddictionary(d, gensym("fileref"), (t_object*)files);
    return 0;
}

t_kiv_err param_hub_saveremotestodictionary(t_param_hub* hub, t_dictionary* d)
{
    if (!hub || !is_dictionary(d))
        return -1;
    ParamHubLock lock(hub);
    t_param_collection* c = hub->current;
    // A remote is saved under the path of its box with its last index as the value. One without a
    // box or a path cannot be found again by name and is left out.
    for (t_atom_long i = 0; c && c->remotes && i < c->remote_count; i++) {
        t_object* r = c->remotes[i];
        t_object* box = r ? obex_object(r, S().pound_b) : nullptr;
        t_symbol* path = box ? jbox_get_boxpath((t_jbox*)box) : nullptr;
        if (path)
            dictionary_appendlong(d, path, object_attr_getlong(r, gensym("lastindex")));
    }
    return 0;
}

t_kiv_err to_json(t_param_hub* hub, t_handle* out, t_kiv_err (*fill)(t_param_hub*, t_dictionary*))
{
    // The handle must be null on entry. That guards a handle the caller still holds, and lets the
    // last line tell success by *out alone.
    if (!hub || !out || *out)
        return -1;
    t_dictionary* d = dictionary_new();
    if (!d)
        return -1;
    // fill takes the hub's lock for itself. The writing below works on a private dictionary and
    // needs no lock.
    t_kiv_err err = fill(hub, d);
    t_jsonwriter* writer = err ? nullptr : jsonwriter_new();
    if (writer) {
        jsonwriter_writedictionary(writer, (t_object*)d);
        t_handle h = nullptr;
        jsonwriter_getoutput(writer, &h);
        // The output is detached before the writer is freed, so the handle outlives the writer and
        // passes to the caller.
        jsonwriter_detachoutput(writer, 1);
        object_free(writer);
        *out = h;
    }
    object_free(d);
    return !err && *out ? 0 : -1;
}

t_kiv_err param_hub_saveparamstojson(t_param_hub* hub, t_handle* out)
{
    return to_json(hub, out, param_hub_saveparamstodictionary);
}

t_kiv_err param_hub_saveremotestojson(t_param_hub* hub, t_handle* out)
{
    return to_json(hub, out, param_hub_saveremotestodictionary);
}

t_kiv_err param_hub_beginrestore(t_param_hub* hub, t_dictionary*)
{
    // The second argument is not used. Opening a restore while another is collecting or being
    // applied throws the earlier table away, with a message on the console.
    ParamHubLock lock(hub);
    if (hub->restore_table) {
        cpost("param hub restore -- recursive restore: THIS IS BAD\n");
        free_table(&hub->restore_table);
    }
    if (hub->applying_table) {
        cpost("param hub restore -- recursive restore (inrestore): THIS IS BAD\n");
        free_table(&hub->applying_table);
    }
    hub->restore_table = hashtab_new(0);
    // The new table is seeded with a value for stored parameters, so one that the host's data does
    // not mention still has an entry when the restore ends. Entries that arrive later use the same
    // long names.
    each_parameter(hub, [&](t_param_object* m) {
        m->accept_while_restoring = 0;
        if (!param_is_stored_value(m))
            return;
        long ac = 0;
        t_atom* av = nullptr;
        // The initial value is used once, and initial_applied marks it as spent; later restores
        // seed the owner's current value instead. These atoms belong to initial_value, so the
        // early return must not free them.
        if (m->parameter_initial_enable && !m->initial_applied && m->initial_value) {
            m->initial_applied = 1;
            if (!atomarray_getatoms((t_atomarray*)m->initial_value, &ac, &av) && ac > 0)
                store_atoms(hub->restore_table, m->parameter_longname, ac, av);
            return;
        }
        if (m->owner && !object_attr_getvalueof(m->owner, S().valueof, &ac, &av) && ac > 0)
            store_atoms(hub->restore_table, m->parameter_longname, ac, av);
        // Here the atoms came from object_attr_getvalueof and are the caller's to free, unlike
        // those of the initial value above.
        if (av)
            sysmem_freeptr(av);
    });
    return 0;
}

t_kiv_err param_hub_endrestore(t_param_hub* hub)
{
    ParamHubLock lock(hub);
    if (!hub->restore_table) {
        cpost("param hub restore -- end restore called without begin: THIS IS BAD\n");
        return 0;
    }
    // Clearing restore_table before anything is applied ends the collecting: an automation value
    // or file path set by an owner's reaction now takes effect directly instead of landing in the
    // table being read.
    hub->applying_table = hub->restore_table;
    hub->restore_table = nullptr;
    t_hashtab* table = hub->applying_table;
    bool stored = false;
    // With an empty table the whole pass is skipped, including the branches that set current
    // values again.
    if (hashtab_getsize(table) > 0) {
        each_parameter(hub, [&](t_param_object* m) {
            if (!m->owner)
                return;
            // Cleared by param_hub_beginrestore and set again here, just before this companion
            // gets its value.
            m->accept_while_restoring = 1;
            long ac = 0;
            t_atom* av = nullptr;
            int32_t type = m->parameter_type.load();
            if (table_atoms(table, m->parameter_longname, &ac, &av)) {
                if (param_is_automatable(m)) {
                    // An entry of the wrong type is ignored, and the parameter then does not fall
                    // back to its current value either, since that branch needs the entry to be
                    // missing.
                    if (is_number(av))
                        apply_value(m, atom_getfloat(av));
                } else if (type == PARAM_TYPE_FILE) {
                    if (av->type == A_SYM)
                        set_file(m, av->value.w_sym, true);
                } else {
                    object_attr_setvalueof(m->owner, S().valueof, ac, av);
                    stored = true;
                }
            } else if (type <= PARAM_TYPE_ENUM && m->parameter_invisible.load() != 2) {
                // A numeric parameter without an entry gets its current linear value again, unless
                // its visibility is 2, the hidden one.
                apply_value(m, m->parameter_lval.load());
            } else if (type == PARAM_TYPE_FILE) {
                // This path is the parameter's own and not one that was restored, so it is sent
                // without the restore context.
                set_file(m, m->parameter_fileref_path, false);
            }
        });
    }
    free_table(&hub->applying_table);
    // The host hears once about all stored values set in this pass, and not at all while its
    // device is in the end of a preset restore.
    if (stored && hub->host_device && !object_parameter_is_in_endrestorepreset(hub->host_device))
        send_typed(hub->host_device, gensym("blob_changed"), 0, nullptr);
    // The kept bytes serve getblob while a restore collects; after the values are applied getblob
    // reads them from the companions.
    free_block(&hub->blob_pending);
    return 0;
}

t_kiv_err param_hub_endrestorepreset(t_param_hub* hub)
{
    ParamHubLock lock(hub);
    // param_hub_endrestore takes the hub's lock again inside this one, so the lock has to allow
    // nesting on one thread. The context spans the whole pass, and the contexts of set_file open
    // and close within it.
    eventcontext_begin(PARAM_CONTEXT_KIND, PARAM_VARIANT_ENDRESTOREPRESET, nullptr,
                       hub->host_device);
    param_hub_endrestore(hub);
    eventcontext_end();
    return 0;
}

t_kiv_err param_hub_endrestorepreset_invalid(t_param_hub* hub)
{
    ParamHubLock lock(hub);
    // Drops an open restore without applying it: the collected values and the kept blob are freed
    // and no owner is called. Without an open restore it does nothing.
    if (hub->restore_table) {
        free_table(&hub->restore_table);
        free_table(&hub->applying_table);
        free_block(&hub->blob_pending);
    }
    return 0;
}

long param_hub_is_in_endrestorepreset(t_param_hub* hub)
{
    ParamHubLock lock(hub);
    return hub->host_device && object_parameter_is_in_endrestorepreset(hub->host_device) ? 1 : 0;
}

t_kiv_err param_hub_restoreparamsfromdictionary(t_param_hub* hub, t_dictionary* d)
{
    if (!hub || !is_dictionary(d))
        return -1;
    ParamHubLock lock(hub);
    // The lock is held from the begin to the end, so no other locked call can slip a value in
    // between. The methods called here take the same lock again.
    param_hub_beginrestore(hub, nullptr);
    t_param_collection* c = hub->current;
    // The method is fetched by name because it is private to another source file. The cast repeats
    // its signature by hand. With a restore open, the calls below clip the values and put them in
    // the table.
    auto set = (t_kiv_err(*)(t_param_hub*, t_atom_long, double, double, double, double))zgetfn(
        (t_object*)hub, gensym("setautomationvalue"));
    for (t_atom_long i = 0; c && i < c->automatable_count && set; i++) {
        t_param_object* x = param_hub_lookup(hub, i);
        t_atom a;
        // JSON writes a whole float without its point: any number counts.
        if (!x || dictionary_getatom(d, x->parameter_longname, &a) || !is_number(&a))
            continue;
        set(hub, i, atom_getfloat(&a), 0, 0, 0);
    }
    t_object* blob = nullptr;
    if (!dictionary_getdictionary(d, gensym("blob"), &blob) && blob &&
        object_classname(blob) == gensym("dictionary"))
        apply_stored_values(hub, (t_dictionary*)blob);
    t_object* files = nullptr;
    if (!dictionary_getdictionary(d, gensym("fileref"), &files) && files &&
        object_classname(files) == gensym("dictionary")) {
        each_parameter(hub, [&](t_param_object* m) {
            t_atom a;
            // The path is only collected here. param_hub_endrestore sends it to the owner, inside
            // the restore context.
            if (m->parameter_type.load() == PARAM_TYPE_FILE && hub->restore_table &&
                !dictionary_getatom((t_dictionary*)files, m->parameter_longname, &a) &&
                a.type == A_SYM)
                store_one(hub->restore_table, m->parameter_longname, a);
        });
    }
    param_hub_endrestore(hub);
    return 0;
}

t_kiv_err param_hub_restoreremotesfromdictionary(t_param_hub* hub, t_dictionary* d)
{
    if (!hub || !is_dictionary(d))
        return -1;
    ParamHubLock lock(hub);
    // Every object in the patcher's remote hash is first sent the index -1, so that remotes the
    // dictionary does not name do not keep an index from before.
    t_object* rh = obex_object(hub->patcher, gensym("_remote_hash"));
    if (rh && object_classname(rh) == gensym("hashtab"))
        hashtab_methodall((t_hashtab*)rh, gensym("index"), (void*)(t_ptr_int)-1);
    long n = 0;
    t_symbol** keys = nullptr;
    if (hub->patcher && !dictionary_getkeys(d, &n, &keys) && keys) {
        for (long i = 0; i < n; i++) {
            t_atom a;
            // Entries that are not integers are skipped, and so are paths that no longer lead to a
            // navo.remote~ box.
            if (dictionary_getatom(d, keys[i], &a) || a.type != A_LONG)
                continue;
            if (t_object* o = jpatcher_resolveobj_boxpath(hub->patcher, keys[i]))
                if (object_classname(o) == gensym("navo.remote~"))
                    object_method(o, gensym("index"), (void*)(t_ptr_int)a.value.w_long);
        }
        dictionary_freekeys(d, n, keys);
    }
    t_param_collection* c = hub->current;
    if (c && c->remote_count > 0 && c->remotes) {
        // The remotes are then packed and numbered afresh. With slots of last index 5, empty and
        // 2, the array becomes 2, 5, empty, and the two remotes get the indexes 1 and 0 in place
        // of 5 and 2.
        std::vector<t_object*> live;
        for (t_atom_long i = 0; i < c->remote_count; i++)
            if (c->remotes[i])
                live.push_back(c->remotes[i]);
        // The stable sort keeps remotes with equal last indexes in the order they had.
        std::stable_sort(live.begin(), live.end(), [](t_object* a, t_object* b) {
            return object_attr_getlong(a, gensym("lastindex")) <
                   object_attr_getlong(b, gensym("lastindex"));
        });
        // Slots past the live remotes are nulled, since remote_count is not reduced.
        for (t_atom_long i = 0; i < c->remote_count; i++)
            c->remotes[i] = i < (t_atom_long)live.size() ? live[(size_t)i] : nullptr;
        // live is a separate copy, so this loop does not depend on what a remote does to the array
        // when it gets its index.
        for (size_t i = 0; i < live.size(); i++)
            object_method(live[i], gensym("index"), (void*)(t_ptr_int)i);
    }
    return 0;
}

t_kiv_err from_json(t_param_hub* hub, const char* text,
                    t_kiv_err (*restore)(t_param_hub*, t_dictionary*))
{
    if (!hub || !text)
        return -1;
    t_dictionary* d = dictionary_fromjson(text);
    if (!d)
        return -1;
    t_kiv_err err = restore(hub, d);
    // The dictionary is freed as soon as the restore returns, so a restore has to copy whatever it
    // keeps.
    object_free(d);
    return err;
}

t_kiv_err param_hub_restoreparamsfromjson(t_param_hub* hub, const char* text)
{
    return from_json(hub, text, param_hub_restoreparamsfromdictionary);
}

t_kiv_err param_hub_restoreremotesfromjson(t_param_hub* hub, const char* text)
{
    return from_json(hub, text, param_hub_restoreremotesfromdictionary);
}

t_kiv_err param_hub_getblob(t_param_hub* hub, void** bytes, t_atom_long* length)
{
    ParamHubLock lock(hub);
    // The block given out belongs to the hub and lasts until the next getblob, which frees it even
    // when its own arguments are null. The host must not free it.
    free_block(&hub->blob_out);
    if (!bytes || !length)
        return -1;
    *bytes = nullptr;
    *length = 0;
    // While a restore collects, the owners do not have the new values yet, so the bytes last
    // received by setblob are given back as they came.
    if (hub->restore_table && hub->blob_pending) {
        long n = sysmem_ptrsize(hub->blob_pending);
        if (!(hub->blob_out = copy_block(hub->blob_pending, n)))
            return -1;
        *bytes = hub->blob_out;
        *length = n;
        return 0;
    }
    t_dictionary* d = stored_values(hub);
    if (!d)
        return -1;
    t_handle h = nullptr;
    object_method(d, gensym("serializeblob"), &h);
    object_free(d);
    if (!h || !*h) {
        if (h)
            sysmem_freehandle(h);
        return -1;
    }
    // The text with its end, so that the block reads back alone.
    long n = (long)std::strlen(*h) + 1;
    // n counts the closing zero: a text of 3 characters is reported as 4 bytes.
    hub->blob_out = copy_block(*h, n);
    sysmem_freehandle(h);
    if (!hub->blob_out)
        return -1;
    *bytes = hub->blob_out;
    *length = n;
    return 0;
}

t_kiv_err param_hub_setblob(t_param_hub* hub, const char* bytes, t_atom_long length)
{
    if (!bytes || length <= 0 || length > 0x7fffffff)
        return 0;
    ParamHubLock lock(hub);
    // The raw bytes are kept before they are parsed, so getblob can return them during the restore
    // even if the parse fails.
    if (hub->restore_table) {
        free_block(&hub->blob_pending);
        hub->blob_pending = copy_block(bytes, (long)length);
    }
    // The reader wants an ended text; the host's bytes need not end.
    auto* text = (char*)sysmem_newptr((long)length + 1);
    if (!text)
        return 0;
    std::memcpy(text, bytes, (size_t)length);
    text[length] = 0;
    t_dictionary* d = dictionary_new();
    // The flag covers both the parse and the applying, where owners may run. It is cleared on the
    // one path that leads out.
    hub->in_setblob = 1;
    // The length passed is the host's count, without the zero added above. A nonzero result means
    // the text could not be read, and nothing is applied.
    if (d && !object_method(d, gensym("deserializeblob"), (void*)(t_ptr_int)length, text))
        apply_stored_values(hub, d);
    hub->in_setblob = 0;
    if (d)
        object_free(d);
    sysmem_freeptr(text);
    return 0;
}

t_kiv_err param_hub_blobtest(t_param_hub* hub, t_dictionary*)
{
    // Runs the stored values through a full cycle: read as a blob, set again from the blob,
    // applied by the end of the restore. Because a restore is open, setblob only fills the table.
    ParamHubLock lock(hub);
    param_hub_beginrestore(hub, nullptr);
    void* bytes = nullptr;
    t_atom_long length = 0;
    if (!param_hub_getblob(hub, &bytes, &length) && bytes) {
        // bytes is the hub's own block, which another getblob would free; the copy keeps the data
        // through setblob.
        std::vector<char> copy((char*)bytes, (char*)bytes + length);
        param_hub_setblob(hub, copy.data(), length);
    }
    param_hub_endrestore(hub);
    return 0;
}

t_param_object* fileref(t_param_hub* hub, const char* name)
{
    t_param_collection* c = hub->current;
    t_object* value = nullptr;
    if (!name || !c || !c->filerefs || hashtab_lookup(c->filerefs, gensym(name), &value) ||
        !value)
        return nullptr;
    auto* x = (t_param_object*)value;
    // Symbols are unique, so comparing pointers compares names. An entry whose companion has since
    // been renamed, or has lost its owner, counts as not found.
    return x->parameter_longname == gensym(name) && x->owner ? x : nullptr;
}

void set_fileref(t_param_hub* hub, t_param_object* x, t_symbol* dname, t_symbol* dpath,
                 t_symbol* path)
{
    // The three fields change at once even during a restore, because the table carries only the
    // path: the display name and display path would otherwise be lost.
    x->parameter_fileref_path = path;
    x->parameter_fileref_displayname = dname;
    x->parameter_fileref_displaypath = dpath;
    if (hub->restore_table) {
        t_atom a;
        atom_setsym(&a, path);
        store_one(hub->restore_table, x->parameter_longname, a);
    } else {
        set_file(x, path, true);
    }
}

t_kiv_err param_hub_openfileref(t_param_hub* hub, const char* name, const char* dname,
                                const char* dpath, const char* path)
{
    ParamHubLock lock(hub);
    if (t_param_object* x = fileref(hub, name))
        set_fileref(hub, x, text_symbol(dname), text_symbol(dpath), text_symbol(path));
    return 0;
}

t_kiv_err param_hub_clearfileref(t_param_hub* hub, const char* name)
{
    ParamHubLock lock(hub);
    // Clearing is opening with three empty texts, so the owner receives the empty symbol as its
    // value.
    if (t_param_object* x = fileref(hub, name))
        set_fileref(hub, x, S().empty, S().empty, S().empty);
    return 0;
}

t_kiv_err param_hub_filerefprogress(t_param_hub* hub, const char* name, t_atom_long progress)
{
    ParamHubLock lock(hub);
    if (t_param_object* x = fileref(hub, name))
        object_attr_setlong(x->owner, gensym("filerefprogress"), progress);
    return 0;
}

t_kiv_err param_hub_filerefdecodemode(t_param_hub* hub, const char* name, t_atom_long* out)
{
    ParamHubLock lock(hub);
    t_param_object* x = fileref(hub, name);
    // When the name is unknown *out is left alone and the result is still 0, so the caller has to
    // set it beforehand.
    if (x && out)
        *out = object_attr_getlong(x->owner, gensym("decodemode"));
    return 0;
}

}  // namespace

extern "C" void param_hub_fileref_changed(t_param_hub* hub, t_symbol* name, t_symbol* path)
{
    if (!hub || !name)
        return;
    ParamHubLock lock(hub);
    t_param_collection* c = hub->current;
    t_object* value = nullptr;
    // The host's device is told only about names found among the current collection's File
    // parameters. The message carries the name and the path, the latter empty when null.
    if (!c || !c->filerefs || hashtab_lookup(c->filerefs, name, &value) || !hub->host_device)
        return;
    t_atom a[2];
    atom_setsym(a, name);
    atom_setsym(a + 1, path ? path : S().empty);
    send_typed(hub->host_device, gensym("fileref_changed"), 2, a);
}

extern "C" void param_hub_restore_addmethods(t_class* c)
{
    const struct {
        method fn;
        const char* name;
    } methods[] = {
        {(method)param_hub_saveparamstodictionary, "saveparamstodictionary"},
        {(method)param_hub_saveparamstojson, "saveparamstojson"},
        {(method)param_hub_saveremotestodictionary, "saveremotestodictionary"},
        {(method)param_hub_saveremotestojson, "saveremotestojson"},
        {(method)param_hub_restoreparamsfromdictionary, "restoreparamsfromdictionary"},
        {(method)param_hub_restoreparamsfromjson, "restoreparamsfromjson"},
        {(method)param_hub_restoreremotesfromdictionary, "restoreremotesfromdictionary"},
        {(method)param_hub_restoreremotesfromjson, "restoreremotesfromjson"},
        {(method)param_hub_beginrestore, "beginrestore"},
        {(method)param_hub_endrestore, "endrestore"},
        {(method)param_hub_endrestorepreset, "endrestorepreset"},
        {(method)param_hub_endrestorepreset_invalid, "endrestorepreset_invalid"},
        {(method)param_hub_is_in_endrestorepreset, "is_in_endrestorepreset"},
        {(method)param_hub_getblob, "getblob"},
        {(method)param_hub_setblob, "setblob"},
        {(method)param_hub_blobtest, "blobtest"},
        {(method)param_hub_openfileref, "openfileref"},
        {(method)param_hub_clearfileref, "clearfileref"},
        {(method)param_hub_filerefprogress, "filerefprogress"},
        {(method)param_hub_filerefdecodemode, "filerefdecodemode"},
    };
    // As with the automation methods, A_CANT leaves the arguments unchecked: the C signatures
    // above are the contract with the host's side.
    for (const auto& m : methods)
        class_addmethod(c, m.fn, m.name, A_CANT, 0);
}
