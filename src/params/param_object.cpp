// param_object.cpp: the parameter companion. It is made when its owner first
// switches parameter mode on, registers under a unique long name in the name
// tables of the owner's top-level patcher, follows its owner's and patcher's
// notifications, hands its settings to a successor that takes its name and
// goes with whichever holder owns it (see params_internal.h).

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kiv/atomarray.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/jpatcher_traverse.h"
#include "kiv/string_object.h"
#include "kiv/translation.h"
#include "params/params_internal.h"

extern "C" const ParamSyms& param_syms()
{
    // The table is built on the first call and shared from then on. Symbols are unique per text,
    // so the code can compare these pointers with == and need not compare strings.
    static const ParamSyms s = [] {
        ParamSyms y;
        y.empty = gensym("");
        y.parameter = gensym("\"parameter\"");
        y.nobox = gensym("nobox");
        y.box = gensym("box");
        y.param_object = gensym("param_object");
        y.param_hub = gensym("param_hub");
        y.underscore_parameter = gensym("_parameter");
        y.parameter_dictionary = gensym("_parameter_dictionary");
        y.parameter_hub = gensym("_parameter_hub");
        y.parameter_hash = gensym("_parameter_hash");
        y.pluginterface = gensym("##pluginterface##");
        y.plugdevice = gensym("##plugdevice##");
        y.is_host_navo9 = gensym("##is_host_Navo9##");
        y.pound_p = gensym("#P");
        y.pound_b = gensym("#B");
        y.pound_d = gensym("#D");
        y.pound_s = gensym("#S");
        y.valueof = gensym("valueof");
        y.parameter_enable = gensym("parameter_enable");
        y.parameter_owner = gensym("parameter_owner");
        y.varname = gensym("varname");
        y.free_ = gensym("free");
        y.attr_modified = gensym("attr_modified");
        y.loadbang_parameter = gensym("loadbang_parameter");
        y.loadbang_start = gensym("loadbang_start");
        y.modified = gensym("modified");
        y.getname = gensym("getname");
        y.hashtab_entry_new = gensym("hashtab_entry_new");
        y.hashtab_entry_free = gensym("hashtab_entry_free");
        y.param_add = gensym("param_add");
        y.param_remove = gensym("param_remove");
        y.param_automate = gensym("param_automate");
        y.param_modulate = gensym("param_modulate");
        y.getscheduler = gensym("getscheduler");
        y.getnamesforboxpath = gensym("getnamesforboxpath");
        y.substitute_curdata = gensym("substitute_curdata");
        y.has_gathered = gensym("has_gathered");
        y.automappingindexexists = gensym("automappingindexexists");
        y.traverse = gensym("traverse");
        y.filepath = gensym("filepath");
        y.getassoc = gensym("getassoc");
        y.getindex = gensym("getindex");
        y.id = gensym("id");
        y.plugcontext = gensym("plugcontext");
        y.automationoutput = gensym("automationoutput");
        y.audiobuffer = gensym("audiobuffer");
        y.server_getschedtime = gensym("server_getschedtime");
        y.write = gensym("write");
        y.begingesture = gensym("begingesture");
        y.getparameterstate = gensym("getparameterstate");
        y.getlearningcolor = gensym("getlearningcolor");
        y.tobra_device = gensym("tobra_device");
        y.navoowner = gensym("navoowner");
        y.valuetostring = gensym("valuetostring");
        y.stringtovalue = gensym("stringtovalue");
        y.sprintf_ = gensym("sprintf");
        y.getargs = gensym("getargs");
        y.eval = gensym("eval");
        y.paramtype = gensym("paramtype");
        y.methods = gensym("methods");
        y.real_method = gensym("real_method");
        y.pre_method = gensym("pre_method");
        y.post_method = gensym("post_method");
        y.anything = gensym("anything");
        y.list = gensym("list");
        y.disabled = gensym("disabled");
        y.enumenabled = gensym("enumenabled");
        y.inspector = gensym("inspector");
        y.blobenable = gensym("blobenable");
        y.enumvals = gensym("enumvals");
        y.readonly = gensym("readonly");
        y.getvalueof = gensym("getvalueof");
        y.setvalueof = gensym("setvalueof");
        return y;
    }();
    return s;
}

namespace {

const ParamSyms& S() { return param_syms(); }

// Null until param_object_initclass has finished; param_object_of compares against it before it
// casts, so no object passes for a companion before then.
t_class* s_param_object_class = nullptr;

constexpr long kParamNameTableSlots = 1021;

t_object* obex_object(void* x, t_symbol* key)
{
    t_object* value = nullptr;
    if (!x || object_obex_lookup(x, key, &value))
        return nullptr;
    return value;
}

t_object* owner_box(t_param_object* x) { return x->owner ? obex_object(x->owner, S().pound_b) : nullptr; }

bool is_hashtab(t_object* o) { return o && object_classname(o) == gensym("hashtab"); }

t_symbol* reverse_name(t_hashtab* rtab, t_param_object* x)
{
    // The reverse table is keyed by the companion's address. The cast to a symbol only satisfies
    // the table's key type; the key is not to be read as a symbol.
    t_symbol* name = nullptr;
    if (!rtab || hashtab_lookupsym(rtab, (t_symbol*)x, &name))
        return nullptr;
    return name;
}

t_param_object* table_entry(t_hashtab* htab, t_symbol* name)
{
    // The cast relies on the name table holding nothing but companions, which are what
    // param_object_loadfn stores there.
    t_object* value = nullptr;
    if (!htab || !name || hashtab_lookup(htab, name, &value))
        return nullptr;
    return (t_param_object*)value;
}

// Takes this companion's own entry out of both tables (found through the
// reverse table, so a new name it was given but never registered under is
// left alone, with whoever holds it).
void remove_own_entry(t_param_object* x, t_hashtab* htab, t_hashtab* rtab)
{
    t_symbol* name = reverse_name(rtab, x);
    if (!name)
        return;
    // The name may meanwhile stand for another companion, so the forward entry goes only if it
    // still leads to x. The reverse entry is x's own and goes in any case.
    if (table_entry(htab, name) == x)
        hashtab_chuckkey(htab, name);
    hashtab_chuckkey(rtab, (t_symbol*)x);
}

// Takes a dead companion out of both tables and frees it: the table owned it.
void remove_dead(t_param_object* dead, t_symbol* name, t_hashtab* htab, t_hashtab* rtab)
{
    // Both entries go before the companion is freed; otherwise a lookup by name or by address
    // could still return the freed pointer.
    if (table_entry(htab, name) == dead)
        hashtab_chuckkey(htab, name);
    if (rtab)
        hashtab_chuckkey(rtab, (t_symbol*)dead);
    param_object_free_dead(dead);
}

t_object* patcher_controller(t_object* patcher)
{
    return patcher ? jpatcher_get_controller(patcher) : nullptr;
}

// The owner goes in the middle of a replace: its successor keeps its own
// settings and takes only the name.
bool replacing(t_object* patcher)
{
    // The running transaction is recognised by its displayed name, so that name is compared with
    // the localized text for "replace" and not with a fixed word. No controller, no transaction or
    // no translation counts as not replacing.
    t_object* controller = patcher_controller(patcher);
    t_object* top = controller ? jpatchercontroller_toptransaction(controller) : nullptr;
    if (!top)
        return false;
    const char* name = (const char*)object_method(top, S().getname);
    const char* replace = nullptr;
    localize_lookupstring(gensym("transactions"), gensym("replace"), &replace);
    return name && replace && !std::strcmp(name, replace);
}

t_atomarray* clone_array(t_object* a)
{
    if (!a)
        return nullptr;
    long ac = 0;
    t_atom* av = nullptr;
    // The atoms got here still belong to the source array and are not freed. The copy gets its
    // own: parameter_atom_fix_objects clones dictionaries and turns strings into symbols, so
    // neither array depends on the other's objects.
    if (atomarray_getatoms((t_atomarray*)a, &ac, &av))
        return nullptr;
    t_atomarray* copy = atomarray_new(0, nullptr);
    if (!copy)
        return nullptr;
    // An empty source gives an empty array, which differs from the null given for a missing source
    // or a failed allocation.
    if (ac > 0) {
        t_atom* fixed = (t_atom*)sysmem_newptrclear(sizeof(t_atom) * (unsigned long)ac);
        if (!fixed) {
            object_free(copy);
            return nullptr;
        }
        for (long i = 0; i < ac; i++)
            parameter_atom_fix_objects(av + i, fixed + i, 0);
        atomarray_setatoms(copy, ac, fixed);
        sysmem_freeptr(fixed);
    }
    atomarray_flags(copy, 1);
    return copy;
}

void attach_patcher(t_param_object* x, t_object* patcher)
{
    // The early return keeps the companion from attaching twice to one patcher. On a change the
    // old patcher is left first, so x->patcher names the one patcher it listens to; null just
    // detaches.
    if (x->patcher == patcher)
        return;
    if (x->patcher)
        object_detach_byptr(x, x->patcher);
    x->patcher = patcher;
    if (patcher)
        object_attach_byptr_register(x, patcher, S().nobox);
}

}  // namespace

// ---- tables ----

extern "C" t_hashtab* param_nametable(t_symbol* table_name)
{
    if (!table_name || table_name == S().empty)
        return nullptr;
    // The registry could hold an object of another class under this name, so the class is checked
    // before the cast.
    auto* found = (t_object*)object_findregistered(S().parameter, table_name);
    return is_hashtab(found) ? (t_hashtab*)found : nullptr;
}

extern "C" t_hashtab* param_reversetable(t_symbol* table_name)
{
    if (!table_name || table_name == S().empty)
        return nullptr;
    // Unlike the name table, the reverse table is not registered; it hangs on the name symbol
    // itself, where parameter_get_hub_for_patcher puts it and param_nametable_remove takes it off.
    t_object* bound = table_name->thing;
    return is_hashtab(bound) ? (t_hashtab*)bound : nullptr;
}

extern "C" long param_object_in_table(t_param_object* x)
{
    if (!x || !x->table_name || x->table_name == S().empty)
        return 0;
    t_hashtab* htab = param_nametable(x->table_name);
    t_symbol* name = reverse_name(param_reversetable(x->table_name), x);
    // Both directions must agree: the reverse table gives a name for x, and the name table leads
    // from that name back to x. A name taken over by another companion therefore counts as not in
    // the table.
    return htab && name && table_entry(htab, name) == x ? 1 : 0;
}

extern "C" long param_object_is_dead(t_param_object* x)
{
    // The comparison is by rank: PARAM_OWNER_FREED and any state above it count as dead. A null
    // companion does not.
    return x && x->parameter_bogus.load() >= PARAM_OWNER_FREED ? 1 : 0;
}

extern "C" void param_object_free_dead(t_param_object* x)
{
    if (!x)
        return;
    // Out of its table already: freeing must not look there again.
    x->table_name = S().empty;
    object_free(x);
}

extern "C" void param_nametable_remove(t_object* patcher)
{
    t_symbol* name = param_object_patcher_to_hashtab_name(patcher);
    t_hashtab* htab = param_nametable(name);
    if (!htab)
        return;
    // The patcher's slot is emptied only if it refers to this very table, so that no reference to
    // it is left behind once the table is gone.
    if (obex_object(patcher, S().parameter_hash) == (t_object*)htab)
        object_obex_chuck(patcher, S().parameter_hash);
    // The reverse table must be fetched before the symbol's thing is cleared, since
    // param_reversetable finds it there. Once the name table is unregistered too, lookups by this
    // name give null.
    t_hashtab* rtab = param_reversetable(name);
    name->thing = nullptr;
    object_unregister(htab);

    long n = 0;
    t_symbol** keys = nullptr;
    // Dead companions are only gathered in the loop and freed after both tables are gone. No table
    // is being walked while they go, and their cleared table_name keeps param_object_free from
    // searching one.
    std::vector<t_param_object*> dead;
    if (!hashtab_getkeys(htab, &n, &keys) && keys) {
        for (long i = 0; i < n; i++) {
            t_param_object* x = table_entry(htab, keys[i]);
            if (!x)
                continue;
            // Live ones lose their entry and later go with their owners.
            x->table_name = S().empty;
            if (param_object_is_dead(x))
                dead.push_back(x);
        }
        sysmem_freeptr(keys);
    }
    if (rtab)
        object_free(rtab);
    hashtab_chuck(htab);
    for (t_param_object* x : dead)
        param_object_free_dead(x);
}

extern "C" t_symbol* param_object_patcher_to_hashtab_name(t_object* patcher)
{
    if (!patcher)
        return S().empty;
    char text[256];
    // The patcher's address makes the name differ between patchers that exist together and lets
    // any caller work it out again from the patcher alone.
    snprintf(text, sizeof text, "__parameter_%p", (void*)patcher);
    return gensym(text);
}

extern "C" t_object* parameter_get_hub_for_patcher(t_object* patcher, long create)
{
    if (!patcher)
        return nullptr;
    if (t_object* hub = obex_object(patcher, S().parameter_hub))
        return hub;
    // With create at 0 this is a pure lookup and changes nothing in the patcher.
    if (!create)
        return nullptr;
    t_symbol* name = param_object_patcher_to_hashtab_name(patcher);
    // Stays false when the tables are already there, so that a failure to make the hub does not
    // remove tables this call did not create.
    bool made = false;
    if (!param_nametable(name)) {
        // Every parameter of the top patcher is looked up here as it
        // registers, and a patcher may hold thousands: sized as the
        // registry's large name spaces are, not at the default 59.
        t_hashtab* htab = hashtab_new(kParamNameTableSlots);
        t_hashtab* rtab = hashtab_new(kParamNameTableSlots);
        // The two tables are needed as a pair, so if one cannot be made the other is given back.
        if (!htab || !rtab) {
            if (htab)
                object_free(htab);
            if (rtab)
                object_free(rtab);
            return nullptr;
        }
        // The tables hold references; whoever frees a companion says so.
        hashtab_flags(htab, OBJ_FLAG_REF);
        hashtab_flags(rtab, OBJ_FLAG_DATA);
        // The registry frees what it is given when another class holds the
        // name: its answer is what counts.
        auto* registered = (t_object*)object_register(S().parameter, name, htab);
        if (registered != (t_object*)htab || !is_hashtab(registered)) {
            object_free(rtab);
            return nullptr;
        }
        object_obex_storeflags(patcher, S().parameter_hash, (t_object*)htab, OBJ_FLAG_REF);
        // From here on param_reversetable finds the table through the name symbol.
        name->thing = (t_object*)rtab;
        made = true;
    }
    auto* hub = (t_object*)object_new(S().nobox, S().param_hub, patcher);
    if (!hub) {
        // No table without a hub to take it away with its patcher.
        if (made)
            param_nametable_remove(patcher);
        return nullptr;
    }
    object_obex_store(patcher, S().parameter_hub, hub);
    return hub;
}

extern "C" t_object* object_parameter_get_hub(t_object* x)
{
    // The hub belongs to the top-level patcher, so objects in nested patchers share one. It is
    // looked up here but not created: an object outside a patcher, or in one without a hub, gets
    // null.
    t_object* patcher = x ? obex_object(x, S().pound_p) : nullptr;
    t_object* top = patcher ? jpatcher_get_toppatcher(patcher) : nullptr;
    return top ? parameter_get_hub_for_patcher(top, 0) : nullptr;
}

// ---- creation and lookup ----

extern "C" t_class* param_object_class(void) { return s_param_object_class; }

extern "C" void* param_object_new(t_object* owner)
{
    auto* x = (t_param_object*)object_alloc(s_param_object_class);
    if (!x)
        return nullptr;
    object_obex_store(x, S().pound_s, scheduler_fromobject(owner));
    x->owner = owner;
    // A negative index means that none has been given; param_object_get_automation_state does
    // nothing until it is 0 or more.
    x->parameter_index = -1;
    x->parameter_longname = S().empty;
    x->parameter_shortname = S().empty;
    x->parameter_mmax = 127;
    x->parameter_lmax = 127;
    x->parameter_modmax = 127;
    x->parameter_unitstyle = PARAM_UNIT_NATIVE;
    x->parameter_exponent = 1;
    x->parameter_speedlim = 1;
    x->parameter_units = S().empty;
    x->parameter_info = S().empty;
    x->table_name = S().empty;
    x->parameter_annotation_name = S().empty;
    x->parameter_assignment_text_midi = S().empty;
    x->parameter_assignment_text_key = S().empty;
    x->parameter_assignment_text_macro = S().empty;
    x->parameter_fileref_path = S().empty;
    x->parameter_fileref_displaypath = S().empty;
    x->parameter_fileref_displayname = S().empty;
    x->last_boxpath = nullptr;
    x->accept_while_restoring = 1;
    // Both queue elements call back with x, so param_object_free has to free them before x goes.
    x->defer_element = qelem_new(x, (t_qelemfn)param_object_deferq);
    critical_new(&x->lock);
    x->register_element = qelem_new(x, (t_qelemfn)param_object_loadfn);
    if (object_register(S().nobox, symbol_unique(), x) != x)
        return nullptr;  // the registry has freed it
    // This makes the owner listen to the companion. The other direction, the companion listening
    // to its owner, is set up at the end of object_parameter_lookup, once the settings are in.
    if (owner)
        object_attach_byptr(owner, x);
    attach_patcher(x, owner ? obex_object(owner, S().pound_p) : nullptr);
    return x;
}

extern "C" t_param_object* param_object_of(t_object* owner)
{
    t_object* x = owner ? obex_object(owner, S().underscore_parameter) : nullptr;
    // The slot is checked by class before the cast; anything else stored under this key gives
    // null.
    return x && object_class(x) == s_param_object_class ? (t_param_object*)x : nullptr;
}

extern "C" t_param_object* object_parameter_lookup(t_object* owner, long create)
{
    if (!owner)
        return nullptr;
    // An existing companion is returned whatever create says, so repeated calls do not make a
    // second one.
    if (t_param_object* x = param_object_of(owner))
        return x;
    if (!create)
        return nullptr;
    auto* x = (t_param_object*)object_new(S().nobox, S().param_object, owner);
    if (!x) {
        t_symbol* cls = object_classname(owner);
        object_error(owner, "%s: could not create parameter object", cls ? cls->name : "");
        return nullptr;
    }
    auto* d = (t_dictionary*)obex_object(owner, S().parameter_dictionary);
    // The owner's dictionary holds settings waiting for the companion. They are applied once,
    // here, and the dictionary is then dropped.
    if (d && object_classname((t_object*)d) == gensym("dictionary")) {
        // These four first, in this order: the rest are read against them.
        const char* first[] = {"parameter_linknames", "parameter_type", "parameter_mmin",
                               "parameter_mmax"};
        for (const char* key : first) {
            t_symbol* k = gensym(key);
            t_atom a;
            if (dictionary_getatom(d, k, &a))
                continue;
            t_atom v;
            // The range limits are set as floats and the other two as integers, whatever number
            // type was saved: a saved parameter_mmax of 64 arrives as 64.0.
            if (k == gensym("parameter_mmin") || k == gensym("parameter_mmax"))
                atom_setfloat(&v, atom_getfloat(&a));
            else
                atom_setlong(&v, atom_getlong(&a));
            if (atom_gettype(&a) == A_LONG || atom_gettype(&a) == A_FLOAT)
                object_attr_setvalueof(x, k, 1, &v);
            // Deleted even if its value was not a number and was skipped, so the pass over the
            // remaining keys does not set it again.
            dictionary_deleteentry(d, k);
        }
        long n = 0;
        t_symbol** keys = nullptr;
        if (!dictionary_getkeys_ordered(d, &n, &keys) && keys) {
            for (long i = 0; i < n; i++) {
                long ac = 0;
                t_atom* av = nullptr;
                // Keys that name no attribute of the companion are passed over. The atoms belong
                // to the dictionary and are not freed here.
                if (!object_attr_get(x, keys[i]) || dictionary_getatoms(d, keys[i], &ac, &av))
                    continue;
                object_attr_setvalueof(x, keys[i], ac > kParamArrayMax ? kParamArrayMax : ac, av);
            }
            dictionary_freekeys(d, n, keys);
        }
        // Out of the owner's slot first, so that the owner does not keep a pointer to a freed
        // dictionary.
        object_obex_chuck(owner, S().parameter_dictionary);
        object_free(d);
    } else {
        // Without saved settings the companion starts as a blob.
        param_setattr_long(x, gensym("parameter_type"), PARAM_TYPE_BLOB);
    }
    object_attach_byptr_register(x, owner, S().box);
    // The slot holds a reference and does not own the companion: it may outlive its owner in the
    // name table, where a successor can still take over its settings.
    object_obex_storeflags(owner, S().underscore_parameter, (t_object*)x, OBJ_FLAG_REF);
    return x;
}

// ---- where it lives ----

extern "C" t_object* param_object_toplevelpatcher(t_param_object* x)
{
    if (!x || !x->owner)
        return nullptr;
    t_object* patcher = obex_object(x->owner, S().pound_p);
    t_object* top = patcher ? jpatcher_get_toppatcher(patcher) : nullptr;
    // A side effect of the lookup: the table name is filled in while it is empty. A name already
    // set is kept, even if the top-level patcher has changed; param_object_loadfn sets it anew.
    if (top && (!x->table_name || x->table_name == S().empty))
        x->table_name = param_object_patcher_to_hashtab_name(top);
    return top;
}

extern "C" t_symbol* param_object_get_boxpath(t_param_object* x)
{
    // Works only while the owner is set, because the box is reached through it; without a box the
    // empty symbol is returned.
    t_object* box = x ? owner_box(x) : nullptr;
    t_symbol* path = box ? jbox_get_boxpath((t_jbox*)box) : nullptr;
    return path ? path : S().empty;
}

extern "C" long param_object_determine_readonly(t_param_object* x)
{
    t_object* patcher = x && x->owner ? obex_object(x->owner, S().pound_p) : nullptr;
    // Walks outward from the owner's patcher. A nested patcher with a file path of its own gives
    // 1; one without a path passes the question on to its parent. An owner directly in the
    // top-level patcher gives 0.
    while (patcher) {
        t_object* parent = jpatcher_get_parentpatcher(patcher);
        if (!parent)
            break;  // the top level itself does not count
        t_symbol* file = object_attr_getsym(patcher, S().filepath);
        if (file && file != S().empty && file->name[0])
            return 1;
        patcher = parent;
    }
    return 0;
}

// ---- registration ----

namespace {

t_symbol* atom_name(t_atom* a)
{
    t_atom fixed;
    atom_setsym(&fixed, S().empty);
    parameter_atom_fix_objects(a, &fixed, 0);
    // An object left at this point is the copy of a dictionary made by parameter_atom_fix_objects.
    // It belongs to this function, so it is freed, and a dictionary gives no name.
    if (atom_gettype(&fixed) == A_OBJ) {
        object_free(atom_getobj(&fixed));
        return S().empty;
    }
    if (atom_gettype(&fixed) == A_SYM)
        return atom_getsym(&fixed);
    char text[64];
    // Numbers become their text: 3 gives the name "3" and 0.5 gives "0.5".
    if (atom_gettype(&fixed) == A_LONG)
        snprintf_zero(text, sizeof text, "%lld", (long long)atom_getlong(&fixed));
    else
        snprintf_zero(text, sizeof text, "%g", atom_getfloat(&fixed));
    return gensym(text);
}

// The base of a long name: the text before its first "[", within the first
// 256 characters.
std::string name_base(t_symbol* name)
{
    // "gain[3]" gives "gain", so a numbered name is numbered afresh and does not grow to
    // "gain[3][1]". The cap at 256 also keeps base, brackets and number within the 300 characters
    // candidate() has.
    std::string s(name && name->name ? name->name : "");
    if (s.size() > 256)
        s.resize(256);
    size_t bracket = s.find('[');
    if (bracket != std::string::npos)
        s.resize(bracket);
    return s;
}

t_symbol* candidate(const std::string& base, t_atom_long n)
{
    char text[300];
    snprintf(text, sizeof text, "%s[%lld]", base.c_str(), (long long)n);
    return gensym(text);
}

// found means the name is free to take; self means that x already holds the name the search
// arrived at.
enum class Search { found, self };

// The bisection over suffix numbers. Dead holders met on the way are taken
// out (and freed: their table owned them).
Search free_name(t_param_object* x, t_symbol* wanted, t_hashtab* htab, t_hashtab* rtab,
                 t_symbol** result)
{
    std::string base = name_base(wanted);
    t_atom_long low = 1;
    // With one live "gain" in the table, high starts at 1 + 10 = 11. The search tries 6, 3, 2 and
    // 1, finds each free, and ends with high at 0 and "gain[1]" as the result.
    t_atom_long high = (htab ? hashtab_getsize(htab) : 0) + 10;
    // Every turn either raises low past an active holder or lowers high;
    // the bound only guards against a table that changes under the search.
    t_atom_long turns = 4 * high + 64;
    while (turns-- > 0) {
        // The added 0.5 rounds halves up, so low 1 and high 2 give 2.
        t_atom_long n = (t_atom_long)((double)(low + high) * 0.5 + 0.5);
        t_symbol* cand = candidate(base, n);
        t_param_object* holder = table_entry(htab, cand);
        if (holder == x) {
            *result = cand;
            return Search::self;
        }
        if (holder && !param_object_is_dead(holder)) {
            // When low has caught up with high, the range must grow or there would be nothing left
            // to try. With low and high both 1 and "gain[1]" held by a live companion, high
            // becomes 2, low becomes 2, and "gain[2]" is tried next.
            while (low >= high)
                high++;
            // Numbers below a live holder are not tried again. The result is therefore a free
            // number but not always the lowest: if 6 is held, a free 1 is passed over.
            low = n + 1;
            continue;
        }
        // A dead holder's number counts as free once the holder is gone, so the search goes on
        // downward as for an empty one.
        if (holder)
            remove_dead(holder, cand, htab, rtab);
        high = n - 1;
        if (low <= high)
            continue;
        *result = cand;
        return Search::found;
    }
    // Not reached with a table that holds still: the first free number then.
    for (t_atom_long n = 1;; n++) {
        // Here a dead holder counts as taken: the loop stops at x itself or at a number with no
        // entry.
        t_symbol* cand = candidate(base, n);
        t_param_object* holder = table_entry(htab, cand);
        if (holder == x) {
            *result = cand;
            return Search::self;
        }
        if (!holder) {
            *result = cand;
            return Search::found;
        }
    }
}

}  // namespace

extern "C" void param_object_loadfn(t_param_object* x)
{
    if (!x)
        return;
    // Kept from before the hub and the name search have their say, so that the end of the function
    // can tell whether the name came out different from what was asked for.
    t_symbol* wanted_long = x->parameter_longname;
    t_symbol* wanted_short = x->parameter_shortname;
    t_object* top = param_object_toplevelpatcher(x);
    if (!top)
        return;
    // A companion that died before it ever registered has no name to claim.
    if (x->parameter_bogus.load() != PARAM_ALIVE && !x->registered.load())
        return;
    // This makes repeated calls do nothing: a load message and the queue element may both lead
    // here, and only the first one registers. A changed top-level patcher gets past the test.
    if (top == x->patcher && x->registered.load())
        return;
    // The companion was attached to its owner's own patcher when made; from here it follows the
    // top-level one, whose tables hold its name.
    if (top != x->patcher)
        attach_patcher(x, top);

    t_object* hub = parameter_get_hub_for_patcher(top, 1);
    if (!hub)
        cpost("missing phub in loadfn\n");

    t_object* sched = hub ? (t_object*)object_method(hub, S().getscheduler) : nullptr;
    // Made and freed outside the box's lock: a clock takes its scheduler's
    // clock region, which the host thread holds before the box's lock.
    void* fresh = sched ? clock_new_withscheduler(x, (method)param_object_slclock, sched)
                        : clock_new(x, (method)param_object_slclock);
    // Only the pointers are exchanged under the lock; the old clock is freed after it is released.
    critical_enter(x->lock);
    void* old = x->speedlim_clock;
    x->speedlim_clock = fresh;
    critical_exit(x->lock);
    if (old)
        object_free(old);

    // param_object_toplevelpatcher fills this name in only while it is empty, so a companion whose
    // top-level patcher changed gets the new one here.
    x->table_name = param_object_patcher_to_hashtab_name(top);
    t_hashtab* htab = param_nametable(x->table_name);
    if (!htab)
        cpost("missing htab in loadfn\n");
    t_hashtab* rtab = param_reversetable(x->table_name);
    if (!rtab)
        cpost("missing rtab in loadfn\n");

    // -1 stands for no order from the hub; the companion's own order is then kept.
    t_atom_long order = -1;
    t_symbol* use_long = wanted_long;
    t_symbol* use_short = wanted_short;
    if (hub) {
        // The hub can hold names for this box path, and they go before the companion's own. The
        // array is read as long name, short name and order, each used only if the array is long
        // enough.
        auto* names = (t_atomarray*)object_method(hub, S().getnamesforboxpath,
                                                  param_object_get_boxpath(x));
        if (names) {
            long ac = 0;
            t_atom* av = nullptr;
            atomarray_getatoms(names, &ac, &av);
            if (ac >= 1 && av)
                use_long = atom_name(av);
            if (ac >= 2)
                use_short = atom_name(av + 1);
            if (ac >= 3)
                order = atom_getlong(av + 2);
            object_free(names);
        }
    }

    bool generated = false;
    // Without any name the box's scripting name is used, and failing that a unique one made from
    // the owner's class name.
    if (!use_long || use_long == S().empty) {
        t_object* box = owner_box(x);
        t_symbol* varname = box ? jbox_get_varname(box) : nullptr;
        if (!varname || varname == S().empty)
            varname = jpatcher_uniqueboxname(top, object_classname(x->owner));
        use_long = varname ? varname : S().empty;
        x->parameter_longname = use_long;
        generated = true;
    }

    t_param_object* predecessor = nullptr;
    t_symbol* newname = use_long;
    t_param_object* holder = table_entry(htab, use_long);
    // The name is already x's own: the tables are right as they stand, so nothing is stored and no
    // one is told.
    if (holder == x) {
        x->parameter_longname = use_long;
        x->registered = 1;
        return;
    }
    if (holder && param_object_is_dead(holder)) {
        // x leaves its own former name before it takes over the dead holder's, or it would be
        // listed under two names.
        remove_own_entry(x, htab, rtab);
        // A successor takes the settings only if the former owner was simply freed. After a
        // replace it keeps its own and takes just the name.
        if (holder->parameter_bogus.load() == PARAM_OWNER_FREED)
            param_object_copy(holder, x);
        x->parameter_bogus = PARAM_ALIVE;
        hashtab_chuckkey(htab, use_long);
        if (rtab)
            hashtab_chuckkey(rtab, (t_symbol*)holder);
        holder->table_name = S().empty;
        object_obex_storeflags(x->owner, S().underscore_parameter, (t_object*)x, OBJ_FLAG_REF);
        // The dead holder is out of the tables but not yet freed, because the hub still has to
        // move its data from the old companion to the new one.
        predecessor = holder;
    } else if (holder) {
        // A live companion holds the name, so x gets a numbered one: the second "gain" in a
        // patcher whose other numbers are free becomes "gain[1]".
        t_symbol* found = nullptr;
        if (free_name(x, use_long, htab, rtab, &found) == Search::self) {
            // It already holds the name the search settles on: it keeps it.
            x->parameter_longname = found;
            x->registered = 1;
            object_attr_touch(x, gensym("parameter_longname"));
            return;
        }
        newname = found;
        remove_own_entry(x, htab, rtab);
    } else {
        remove_own_entry(x, htab, rtab);
    }

    // Compared with the name x came in with, so a name from the hub, a number added and a name
    // made up here all count as a change.
    bool long_changed = newname != wanted_long;
    bool short_changed = false;
    x->parameter_longname = newname;
    if (use_short != x->parameter_shortname) {
        x->parameter_shortname = use_short ? use_short : S().empty;
        short_changed = true;
    }
    // An empty short name falls back to the long name as registered, number included.
    if (x->parameter_shortname == S().empty) {
        x->parameter_shortname = newname;
        short_changed = true;
    }
    if (order >= 0 && order != x->parameter_order)
        x->parameter_order = order;

    x->readonly = (char)param_object_determine_readonly(x);
    // The two entries must go in and out together; param_object_in_table and remove_own_entry
    // depend on their matching.
    if (htab)
        hashtab_store(htab, newname, (t_object*)x);
    if (rtab)
        hashtab_storesym(rtab, (t_symbol*)x, newname);

    if (predecessor) {
        // The substitution has to come before the free, since the hub is handed both companions.
        if (hub)
            object_method(hub, S().substitute_curdata, predecessor, x);
        param_object_free_dead(predecessor);
    }

    x->registered = 1;
    param_object_parameter_do_lval_set(x, x->parameter_lval.load());

    if (x->initial_value && x->parameter_initial_enable) {
        t_object* device = nullptr;
        object_parameter_getplugdevice((t_object*)x, &device);
        bool gathered = hub && object_method(hub, S().has_gathered);
        // Without a device the initial value is applied. Inside a device an automated parameter
        // does not get it here; one that is not automated gets it if the hub has already gathered
        // or if its visibility is 2.
        if (!device || (!object_parameter_is_automated(x->owner) &&
                        (gathered || x->parameter_invisible.load() == 2))) {
            long ac = 0;
            t_atom* av = nullptr;
            if (!atomarray_getatoms((t_atomarray*)x->initial_value, &ac, &av) && ac > 0)
                object_attr_setvalueof(x, gensym("parameter_mval"), ac, av);
        }
    }
    param_object_get_automation_state(x);
    // The owner listens to these attributes, so it is told last, when the tables, the value and
    // the automation state are settled.
    if (long_changed || generated)
        object_attr_touch(x, gensym("parameter_longname"));
    if (short_changed)
        object_attr_touch(x, gensym("parameter_shortname"));
}

// ---- notifications ----

namespace {

long collect_owner(void* list, t_object* owner)
{
    // Owners are only gathered during the walk and registered afterwards, so no name changes while
    // the patcher's list is being read. Returning 0 lets the walk go on.
    if (param_object_of(owner))
        ((std::vector<t_object*>*)list)->push_back(owner);
    return 0;
}

// Registers the companions of a patcher's boxes in the order the boxes were
// made, which is the order of the file (each new box goes to the head of
// the patcher's list).
void register_in_patcher(t_object* patcher)
{
    std::vector<t_object*> owners;
    t_object* stopped = nullptr;
    jpatcher_iterate(patcher, collect_owner, &owners, 0, &stopped);
    for (auto it = owners.rbegin(); it != owners.rend(); ++it) {
        // The companion is looked up again for each owner, since registering one may affect
        // another. Those attached elsewhere, such as ones already moved to the top-level patcher,
        // are left out.
        t_param_object* c = param_object_of(*it);
        if (c && c->patcher == patcher && !c->register_deferred)
            param_object_loadfn(c);
    }
}

}  // namespace

extern "C" void param_object_notify(t_param_object* x, t_symbol*, t_symbol* msg, void* sender,
                                    void* data)
{
    if (!x || !msg)
        return;
    if (msg == S().free_) {
        if (sender && sender == x->owner) {
            // x may be freed by this call, so it must not be touched afterwards.
            param_object_bogusify(x, (t_object*)sender);
            return;
        }
        if (sender && sender == x->patcher) {
            // The patcher is kept in a local because x->patcher is cleared before the name table
            // is dealt with.
            t_object* patcher = x->patcher;
            object_detach_byptr(x, patcher);
            x->patcher = nullptr;
            // A name table goes with its patcher, hub or not.
            if (!jpatcher_get_parentpatcher(patcher))
                param_nametable_remove(patcher);
        }
        return;
    }
    if (msg == S().loadbang_parameter) {
        // The patcher tells its clients in no set order; its boxes register
        // in the order they stand in it, so a patcher gets the same names
        // every time it loads.
        if (sender && sender == x->patcher)
            register_in_patcher((t_object*)sender);
        // If the pass over the patcher has already registered x, param_object_loadfn returns
        // early; the call matters when x was not among the patcher's boxes.
        if (!x->register_deferred)
            param_object_loadfn(x);
        return;
    }
    // The messages below are about the owner alone; the same messages from the patcher stop here.
    if (!x->owner || sender != x->owner)
        return;
    if (msg == S().attr_modified) {
        auto* attr = (t_object*)data;
        t_symbol* name = attr ? (t_symbol*)object_method(attr, S().getname) : nullptr;
        // With linked names a new scripting name of the box becomes the long name as well. Changes
        // that arrive while syncing_varname is set are left alone.
        if (name == S().varname && x->parameter_linknames && !x->syncing_varname &&
            x->value_attribute) {
            t_object* box = owner_box(x);
            t_symbol* varname = box ? jbox_get_varname(box) : nullptr;
            if (varname)
                object_attr_setsym(x->value_attribute, gensym("parameter_longname"), varname);
        }
        return;
    }
    if (msg == S().modified) {
        int32_t type = x->parameter_type.load();
        char vis = x->parameter_invisible.load();
        // The same condition as in param_object_parameter_setblobval: types up to PARAM_TYPE_ENUM
        // only at visibility 1, blobs at any visibility but 2. Others have no blob to refresh.
        if ((type <= PARAM_TYPE_ENUM && vis == 1) || (type == PARAM_TYPE_BLOB && vis != 2)) {
            long ac = 0;
            t_atom* av = nullptr;
            // The blob setter makes its own copy of the atoms, so the array fetched here is freed
            // whether or not it was used.
            if (!object_getvalueof_ext(x->owner, &ac, &av, x) && ac > 0)
                param_object_parameter_setblobval(x, ac, av);
            if (av)
                sysmem_freeptr(av);
            // Raised only around the two touches below, so that code they reach can tell this
            // change came from the owner's own message.
            x->notify_change = 1;
        }
        object_attr_touch(x, gensym("parameter_lval"));
        object_attr_touch(x, gensym("parameter_mval"));
        x->notify_change = 0;
    }
}

extern "C" void param_object_bogusify(t_param_object* x, t_object* freed)
{
    if (!x)
        return;
    // The owner is needed after x->owner has been cleared, hence the local. Its patcher is
    // likewise read while the owner is still at hand.
    t_object* owner = x->owner;
    if (freed)
        object_detach_byptr(x, freed);
    // The owner also listened to the companion; that link goes too, or a dead companion could
    // notify an object that no longer exists.
    if (owner)
        object_detach_byptr(owner, x);
    t_object* owner_patcher = owner ? obex_object(owner, S().pound_p) : nullptr;
    if (x->patcher) {
        object_detach_byptr(x, x->patcher);
        x->patcher = nullptr;
    }
    int32_t state = replacing(owner_patcher) ? PARAM_OWNER_REPLACED : PARAM_OWNER_FREED;
    if (owner) {
        // Must come before the owner is cleared, because the box path is found through the owner.
        // Afterwards this is what is left of where the companion stood.
        x->last_boxpath = param_object_get_boxpath(x);
        // The slot is emptied only if it still refers to x; if another companion is there, it
        // stays.
        if (param_object_of(owner) == x)
            object_obex_chuck(owner, S().underscore_parameter);
        x->owner = nullptr;
    }
    x->value_attribute = nullptr;
    param_setattr_long(x, gensym("parameter_bogus"), state);
    // Without a table entry nothing else owns it: it goes with its owner.
    if (!param_object_in_table(x))
        object_free(x);
}

// ---- settings passed on ----

extern "C" void param_object_copy(t_param_object* from, t_param_object* to)
{
    if (!from || !to || from == to)
        return;
    // Names, index, automation state, assignments, mapping and file references pass on in every
    // case. The settings in the block below pass on only if the old companion was not read-only;
    // otherwise the new one keeps its own.
    to->parameter_order = from->parameter_order;
    to->parameter_longname = from->parameter_longname;
    to->parameter_shortname = from->parameter_shortname;
    to->parameter_index = from->parameter_index.load();
    to->parameter_automation_state = from->parameter_automation_state.load();
    to->parameter_dirty = from->parameter_dirty;
    to->parameter_assignment_text_midi = from->parameter_assignment_text_midi;
    to->parameter_assignment_text_key = from->parameter_assignment_text_key;
    to->parameter_assignment_text_macro = from->parameter_assignment_text_macro;
    to->parameter_learning_mode = from->parameter_learning_mode;
    to->parameter_mapping_index = from->parameter_mapping_index;
    to->parameter_fileref_path = from->parameter_fileref_path;
    to->parameter_fileref_displaypath = from->parameter_fileref_displaypath;
    to->parameter_fileref_displayname = from->parameter_fileref_displayname;
    if (!from->readonly) {
        to->parameter_type = from->parameter_type.load();
        to->type_enable = from->type_enable;
        to->parameter_mmin = from->parameter_mmin.load();
        to->parameter_mmax = from->parameter_mmax.load();
        // The list is copied under the old companion's lock, and the copy is put in place under
        // the new one's. The two locks are not held together, so their order cannot matter.
        critical_enter(from->lock);
        long count = (long)from->enum_count.load();
        t_atom* items = nullptr;
        if (count > 0 && from->enum_items &&
            (items = (t_atom*)sysmem_newptr(sizeof(t_atom) * (unsigned long)count)))
            std::memcpy(items, from->enum_items, sizeof(t_atom) * (size_t)count);
        critical_exit(from->lock);
        critical_enter(to->lock);
        t_atom* old = to->enum_items;
        to->enum_items = items;
        // The count follows the pointer: if the copy could not be made, it is 0 and no reader runs
        // past a missing list.
        to->enum_count = items ? count : 0;
        critical_exit(to->lock);
        if (old)
            sysmem_freeptr(old);
        to->parameter_lmin = from->parameter_lmin.load();
        to->parameter_lmax = from->parameter_lmax.load();
        to->parameter_modmode = from->parameter_modmode.load();
        to->parameter_modmin = from->parameter_modmin;
        to->parameter_modmax = from->parameter_modmax;
        to->parameter_initial_enable = from->parameter_initial_enable;
        // A copy and not the same array, since each companion frees its own initial value.
        t_atomarray* initial = clone_array(from->initial_value);
        if (to->initial_value)
            object_free(to->initial_value);
        to->initial_value = (t_object*)initial;
        to->initial_applied = from->initial_applied;
        to->parameter_unitstyle = from->parameter_unitstyle.load();
        to->parameter_exponent = from->parameter_exponent.load();
        to->parameter_steps = from->parameter_steps.load();
        to->parameter_speedlim = from->parameter_speedlim.load();
        to->parameter_defer = from->parameter_defer.load();
        to->parameter_units = from->parameter_units;
        to->parameter_info = from->parameter_info;
        to->parameter_annotation_name = from->parameter_annotation_name;
        to->parameter_invisible = from->parameter_invisible.load();
        // The blob is copied under the lock because param_object_parameter_setblobval swaps and
        // then frees it; without the lock it could vanish during the copy.
        critical_enter(from->lock);
        t_atomarray* blob = clone_array(from->blob_value);
        critical_exit(from->lock);
        critical_enter(to->lock);
        t_object* oldblob = to->blob_value;
        to->blob_value = (t_object*)blob;
        critical_exit(to->lock);
        if (oldblob)
            object_free(oldblob);
    }
    to->registered = 1;
}

extern "C" void param_object_parameter_setblobval(t_param_object* x, long ac, t_atom* av)
{
    if (!x || ac < 0)
        return;
    int32_t type = x->parameter_type.load();
    char vis = x->parameter_invisible.load();
    if (!((type <= PARAM_TYPE_ENUM && vis == 1) || (type == PARAM_TYPE_BLOB && vis != 2)))
        return;
    if (ac > 0 && !av)
        return;
    // With ac at 0 no memory is taken and an empty array becomes the new blob, which replaces the
    // old one like any other.
    t_atom* fixed = ac > 0 ? (t_atom*)sysmem_newptrclear(sizeof(t_atom) * (unsigned long)ac)
                           : nullptr;
    if (ac > 0 && !fixed)
        return;
    for (long i = 0; i < ac; i++)
        parameter_atom_fix_objects(av + i, fixed + i, 0);
    t_atomarray* made = atomarray_new(0, nullptr);
    if (!made) {
        // No array took over the dictionary copies, so they have to be freed one by one before the
        // atoms that hold them.
        for (long i = 0; i < ac; i++)
            if (atom_gettype(fixed + i) == A_OBJ)
                object_free(atom_getobj(fixed + i));
        sysmem_freeptr(fixed);
        return;
    }
    if (ac > 0)
        atomarray_setatoms(made, ac, fixed);
    atomarray_flags(made, 1);
    if (fixed)
        sysmem_freeptr(fixed);
    // The new array is complete before the lock is taken, so a reader under the lock sees either
    // the old blob or the new one. The old one is freed after the lock is released.
    critical_enter(x->lock);
    t_object* old = x->blob_value;
    x->blob_value = (t_object*)made;
    critical_exit(x->lock);
    if (old)
        object_free(old);
}

extern "C" void parameter_atom_fix_objects(t_atom* src, t_atom* dst, long freeflag)
{
    if (!src || !dst)
        return;
    if (atom_gettype(src) != A_OBJ) {
        *dst = *src;
        return;
    }
    auto* o = (t_object*)atom_getobj(src);
    t_symbol* cls = o ? object_classname(o) : nullptr;
    // A string object becomes a symbol with the same text, which needs no owner. With freeflag set
    // the string itself is freed once its text has been taken.
    if (cls == gensym("string")) {
        const char* text = string_getptr((t_string*)o);
        atom_setsym(dst, gensym(text ? text : ""));
        if (freeflag)
            object_free(o);
    } else if (cls == gensym("dictionary")) {
        // The copy belongs to whoever holds dst: atom_name frees it at once, and
        // param_object_parameter_setblobval does so when it has to give up.
        t_object* copy = object_clone(o);
        if (copy)
            atom_setobj(dst, copy);
        else
            atom_setsym(dst, S().empty);
    } else {
        // Other objects are not carried over; an empty symbol keeps the atom's place, so the count
        // and positions stay the same.
        atom_setsym(dst, S().empty);
    }
}

extern "C" void param_object_get_automation_state(t_param_object* x)
{
    if (!x || !x->owner || x->parameter_index.load() < 0)
        return;
    t_object* device = nullptr;
    object_parameter_getplugdevice((t_object*)x, &device);
    if (!device)
        return;
    t_atom index, rv;
    atom_setlong(&index, x->parameter_index.load());
    atom_setlong(&rv, 0);
    // Marked as holding nothing before the call, so that only an integer put there by the device
    // is taken as the state; any other outcome gives 0.
    rv.type = A_NOTHING;
    object_method_typed(device, S().getparameterstate, 1, &index, &rv);
    x->parameter_automation_state =
        atom_gettype(&rv) == A_LONG ? (int32_t)atom_getlong(&rv) : 0;
}

// ---- freeing ----

extern "C" void param_object_free(t_param_object* x)
{
    // The clock is taken out under the lock and freed outside it, the same order as in
    // param_object_loadfn.
    critical_enter(x->lock);
    void* clock = x->speedlim_clock;
    x->speedlim_clock = nullptr;
    critical_exit(x->lock);
    if (clock)
        object_free(clock);
    // Freed before the fields its callback would use are taken apart.
    if (x->defer_element) {
        qelem_free(x->defer_element);
        x->defer_element = nullptr;
    }
    // The owner is still set if the companion is freed without param_object_bogusify having run.
    // Both directions are then detached here and the owner's slot is emptied.
    if (t_object* owner = x->owner) {
        object_detach_byptr(x, owner);
        object_detach_byptr(owner, x);
        if (param_object_of(owner) == x)
            object_obex_chuck(owner, S().underscore_parameter);
        x->owner = nullptr;
    }
    if (x->patcher) {
        object_detach_byptr(x, x->patcher);
        x->patcher = nullptr;
    }
    if (x->register_element) {
        qelem_free(x->register_element);
        x->register_element = nullptr;
    }
    if (x->enum_items) {
        sysmem_freeptr(x->enum_items);
        x->enum_items = nullptr;
    }
    x->enum_count = 0;
    if (x->initial_value) {
        object_free(x->initial_value);
        x->initial_value = nullptr;
    }
    // param_object_free_dead and param_nametable_remove clear the table name beforehand, so their
    // companions skip this search; any other takes its own entry out.
    if (x->table_name && x->table_name != S().empty) {
        t_hashtab* htab = param_nametable(x->table_name);
        t_hashtab* rtab = param_reversetable(x->table_name);
        remove_own_entry(x, htab, rtab);
    }
    if (x->blob_value) {
        object_free(x->blob_value);
        x->blob_value = nullptr;
    }
    // The lock goes last, since the clock swap at the top still enters it.
    critical_free(x->lock);
    x->lock = nullptr;
}

// ---- automation clients ----

namespace {

void param_automate(t_param_object* x, void* data)
{
    // Notifications are sent only while at least one client has signed on, which spares the work
    // for parameters nobody follows.
    if (x->automation_clients > 0)
        object_notify(x, S().param_automate, data);
}

void param_modulate(t_param_object* x, void* data)
{
    if (x->automation_clients > 0)
        object_notify(x, S().param_modulate, data);
}

void autoclient_add(t_param_object* x) { x->automation_clients++; }

void autoclient_remove(t_param_object* x)
{
    // The count stops at 0, so one remove too many does not cancel a later add.
    if (x->automation_clients > 0)
        x->automation_clients--;
}

}  // namespace

// ---- the class ----

extern "C" void param_object_initclass(void)
{
    // A second call finds the class set and does nothing.
    if (s_param_object_class)
        return;
    t_class* c = class_new("param_object", (method)param_object_new, (method)param_object_free,
                           (long)sizeof(t_param_object), nullptr, A_CANT, 0);
    if (!c)
        return;
    class_obexoffset_set(c, (long)offsetof(t_param_object, obex));
    // A_CANT marks methods called from C with untyped arguments; they cannot be reached by a typed
    // message.
    class_addmethod(c, (method)param_object_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)param_automate, "param_automate", A_CANT, 0);
    class_addmethod(c, (method)param_modulate, "param_modulate", A_CANT, 0);
    class_addmethod(c, (method)autoclient_add, "parameter_autoclient_add", A_CANT, 0);
    class_addmethod(c, (method)autoclient_remove, "parameter_autoclient_remove", A_CANT, 0);
    param_object_addattrs(c);
    class_register(S().nobox, c);
    // Set last, when methods and attributes are in place and the class is registered.
    s_param_object_class = c;
}
