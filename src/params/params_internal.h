// params_internal.h: the records of the parameter companion and the hub, and
// what the parameter modules call of each other.
//
// Ownership: a companion belongs to exactly one holder at a time. While it
// has an entry in a name table the table owns it (a prune, a bisection step,
// a takeover or the table's removal frees it, once); without one it dies
// with its owner. The owner's obex only refers to it.
//
// Threads: ticks run on scheduler and host threads. Every field they read
// or write is atomic, and the ramp state changes under the companion's lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "kiv/kernel.h"
#include "kiv/dictionary.h"
#include "kiv/parameter.h"
#include "params/parameter_system.h"

extern "C" {

typedef struct _param_object {
    t_object ob;
    void* obex;
    t_object* owner;  // cleared by the owner's "free"
    char enabled;
    std::atomic<int32_t> parameter_type;
    char type_enable;
    t_atom_long parameter_order;
    std::atomic<t_atom_long> parameter_index;
    char parameter_linknames;
    t_symbol* parameter_longname;
    t_symbol* parameter_shortname;
    std::atomic<double> parameter_mmin;
    std::atomic<double> parameter_mmax;
    t_atom* enum_items;  // under lock: the host reads texts from its thread
    std::atomic<t_atom_long> enum_count;
    std::atomic<double> parameter_lmin;
    std::atomic<double> parameter_lmax;
    std::atomic<double> parameter_lval;
    t_object* blob_value;  // an atom array, under lock
    std::atomic<int32_t> parameter_modmode;
    double parameter_modmin;
    double parameter_modmax;
    char parameter_initial_enable;
    t_object* initial_value;  // an atom array
    char initial_applied;
    std::atomic<int32_t> parameter_unitstyle;
    std::atomic<double> parameter_exponent;
    std::atomic<t_atom_long> parameter_steps;
    std::atomic<double> parameter_speedlim;
    std::atomic<char> parameter_defer;
    t_symbol* parameter_units;
    t_symbol* parameter_info;
    t_object* patcher;  // cleared by the patcher's "free"
    t_symbol* table_name;
    void* register_element;
    char register_deferred;
    std::atomic<int32_t> parameter_bogus;
    char text_buffer[256];
    std::atomic<char> registered;
    char parameter_focus;
    t_symbol* parameter_annotation_name;
    std::atomic<char> parameter_invisible;
    std::atomic<char> no_notify;
    std::atomic<double> held_value;
    std::atomic<int32_t> setting_count;
    char syncing_varname;
    std::atomic<double> parameter_automation_value;
    std::atomic<double> automation_rate;
    std::atomic<double> automation_time;
    std::atomic<double> automation_remaining;
    std::atomic<double> parameter_modulation_value;
    std::atomic<double> modulation_rate;
    std::atomic<double> modulation_time;
    std::atomic<double> modulation_remaining;
    std::atomic<int32_t> parameter_automation_state;
    std::atomic<char> change_pending;
    char parameter_dirty;
    t_symbol* parameter_assignment_text_midi;
    t_symbol* parameter_assignment_text_key;
    t_symbol* parameter_assignment_text_macro;
    t_atom_long parameter_mapping_index;
    int32_t parameter_learning_mode;
    t_symbol* parameter_fileref_path;
    t_symbol* parameter_fileref_displaypath;
    t_symbol* parameter_fileref_displayname;
    t_symbol* last_boxpath;
    char readonly;
    std::atomic<char> notify_change;
    t_object* value_attribute;
    std::atomic<double> last_delivery;
    void* speedlim_clock;
    void* defer_element;
    t_atom_long automation_clients;
    std::atomic<char> accept_while_restoring;
    t_critical lock;
    std::atomic<int32_t> defer_pending;
} t_param_object;

// Life states (parameter_bogus).
enum {
    PARAM_ALIVE = 0,
    PARAM_MODE_OFF = 1,
    PARAM_OWNER_FREED = 2,
    PARAM_OWNER_REPLACED = 3
};

// Event-context variants of the parameter kind (9).
enum {
    PARAM_CONTEXT_KIND = 9,
    PARAM_VARIANT_VALUEOF = 2305,
    PARAM_VARIANT_LVAL = 2306,
    PARAM_VARIANT_ECHO = 2307,
    PARAM_VARIANT_ENDRESTOREPRESET = 2308,
    PARAM_VARIANT_RESTORE = 2309
};

// Unit styles.
enum {
    PARAM_UNIT_INT = 0,
    PARAM_UNIT_FLOAT = 1,
    PARAM_UNIT_TIME = 2,
    PARAM_UNIT_HZ = 3,
    PARAM_UNIT_DB = 4,
    PARAM_UNIT_PERCENT = 5,
    PARAM_UNIT_PAN = 6,
    PARAM_UNIT_SEMITONES = 7,
    PARAM_UNIT_MIDI = 8,
    PARAM_UNIT_CUSTOM = 9,
    PARAM_UNIT_NATIVE = 10
};

// The longest enumeration the attributes take, and the most atoms a saved
// setting may carry; more are cut.
constexpr long kParamArrayMax = 256;

// ---- the hub ----

typedef struct _param_collection {
    t_linklist* parameters;  // of companions, referred to
    t_param_object** automatable;
    t_atom_long automatable_count;
    t_object** remotes;
    t_atom_long remote_count;
    t_hashtab* filerefs;
    t_linklist* fileref_list;
    t_atom_long fileref_count;
    char attached;
    // Past the record's fields: gathered with the flag, which leaves new
    // unindexed parameters of the top-level patcher out; the swap leaves
    // them without an index too, rather than give them the places counted
    // for others.
    char left_out_new;
    // Where each member's element sits and the names members are filed
    // under (param_hub.cpp), kept in step with the list so that a member
    // coming or going costs no walk of it.
    struct ParamMemberIndex* index;
} t_param_collection;

typedef struct _param_hub {
    t_object ob;
    void* obex;
    t_object* patcher;  // cleared by the patcher's "free"
    t_object* window;
    t_param_collection collection_a;
    t_param_collection collection_b;
    t_param_collection* current;
    t_object* host_interface;
    t_object* host_device;
    t_hashtab* restore_table;
    t_hashtab* applying_table;
    void* blob_out;
    void* blob_pending;
    float sample_rate;
    double ms_per_sample;
    t_dictionary* names_dictionary;
    t_param_object* selected;
    char in_setblob;
    uint32_t device_state;
    char owner_freed;
    t_linklist* pending_changes;
    char highlander_pending;
    // Past the record's fields: the host calls queries, ticks and automation
    // from its own thread while the main thread gathers, swaps, prunes,
    // restores and frees. This recursive region guards the collections, the
    // pending list and the restore tables; it is taken before any
    // companion's lock. Values reach owners, whose clocks take their
    // scheduler's clock region, and the scheduler calls owners holding it:
    // so that region (of the served patcher's scheduler, kept when the hub
    // is made) is taken before the hub's.
    t_critical lock;
    t_critical clock_region;
    // Counts the members the hub forgot: a walk that calls out to owners
    // (which may free companions) checks its next member again after one.
    long forgotten;
    t_linklist* ticking;  // the pending list a tick works through
} t_param_hub;

// ---- symbols the modules share ----

struct ParamSyms {
    t_symbol* empty;
    t_symbol* parameter;  // the name tables' name space, quotes included
    t_symbol* nobox;
    t_symbol* box;
    t_symbol* param_object;
    t_symbol* param_hub;
    t_symbol* underscore_parameter;
    t_symbol* parameter_dictionary;
    t_symbol* parameter_hub;
    t_symbol* parameter_hash;
    t_symbol* pluginterface;
    t_symbol* plugdevice;
    t_symbol* is_host_navo9;
    t_symbol* pound_p;
    t_symbol* pound_b;
    t_symbol* pound_d;
    t_symbol* pound_s;
    t_symbol* valueof;
    t_symbol* parameter_enable;
    t_symbol* parameter_owner;
    t_symbol* varname;
    t_symbol* free_;
    t_symbol* attr_modified;
    t_symbol* loadbang_parameter;
    t_symbol* loadbang_start;
    t_symbol* modified;
    t_symbol* getname;
    t_symbol* hashtab_entry_new;
    t_symbol* hashtab_entry_free;
    t_symbol* param_add;
    t_symbol* param_remove;
    t_symbol* param_automate;
    t_symbol* param_modulate;
    t_symbol* getscheduler;
    t_symbol* getnamesforboxpath;
    t_symbol* substitute_curdata;
    t_symbol* has_gathered;
    t_symbol* automappingindexexists;
    t_symbol* traverse;
    t_symbol* filepath;
    t_symbol* getassoc;
    t_symbol* getindex;
    t_symbol* id;
    t_symbol* plugcontext;
    t_symbol* automationoutput;
    t_symbol* audiobuffer;
    t_symbol* server_getschedtime;
    t_symbol* write;
    t_symbol* begingesture;
    t_symbol* getparameterstate;
    t_symbol* getlearningcolor;
    t_symbol* tobra_device;
    t_symbol* navoowner;
    t_symbol* valuetostring;
    t_symbol* stringtovalue;
    t_symbol* sprintf_;
    t_symbol* getargs;
    t_symbol* eval;
    t_symbol* paramtype;
    t_symbol* methods;
    t_symbol* real_method;
    t_symbol* pre_method;
    t_symbol* post_method;
    t_symbol* anything;
    t_symbol* list;
    t_symbol* disabled;
    t_symbol* enumenabled;
    t_symbol* inspector;
    t_symbol* blobenable;
    t_symbol* enumvals;
    t_symbol* readonly;
    t_symbol* getvalueof;
    t_symbol* setvalueof;
};
const ParamSyms& param_syms();

// ---- the companion (param_object.cpp) ----

t_class* param_object_class(void);
void param_object_initclass(void);
void* param_object_new(t_object* owner);
void param_object_free(t_param_object* x);
t_param_object* object_parameter_lookup(t_object* owner, long create);
// The companion of a valid object, or null; never creates one.
t_param_object* param_object_of(t_object* owner);
t_object* param_object_toplevelpatcher(t_param_object* x);
t_symbol* param_object_patcher_to_hashtab_name(t_object* patcher);
t_symbol* param_object_get_boxpath(t_param_object* x);
long param_object_determine_readonly(t_param_object* x);
void param_object_loadfn(t_param_object* x);
void param_object_notify(t_param_object* x, t_symbol* s, t_symbol* msg, void* sender,
                         void* data);
void param_object_bogusify(t_param_object* x, t_object* freed);
void param_object_copy(t_param_object* from, t_param_object* to);
void param_object_parameter_setblobval(t_param_object* x, long ac, t_atom* av);
void parameter_atom_fix_objects(t_atom* src, t_atom* dst, long freeflag);
void param_object_get_automation_state(t_param_object* x);
long param_object_is_dead(t_param_object* x);
// The name table and reverse table of a table name; null when absent.
t_hashtab* param_nametable(t_symbol* table_name);
t_hashtab* param_reversetable(t_symbol* table_name);
// Takes a patcher's name tables away: dead companions in them are freed,
// live ones lose their entry and later die with their owners.
void param_nametable_remove(t_object* patcher);
// Whether the companion has an entry in a name table (and so belongs to it).
long param_object_in_table(t_param_object* x);
// Frees a dead companion taken out of its table.
void param_object_free_dead(t_param_object* x);

// ---- attributes (param_attrs.cpp) ----

void param_object_addattrs(t_class* c);
// Sets an attribute of the companion by name; the notifications follow.
t_kiv_err param_setattr_long(t_param_object* x, t_symbol* name, t_atom_long v);
t_kiv_err param_setattr_float(t_param_object* x, t_symbol* name, double v);
void param_update_disabled_states(t_param_object* x);
t_kiv_err param_object_parameter_type_set(t_param_object* x, t_object* attr, long ac,
                                          t_atom* av);
t_kiv_err param_object_parameter_invisible_set(t_param_object* x, t_object* attr, long ac,
                                               t_atom* av);
long param_object_visibility(t_param_object* x);
long param_object_modmode(t_param_object* x);

// ---- conversions (param_convert.cpp) ----

double param_object_low(t_param_object* x);
double param_object_high(t_param_object* x);
double param_object_clip_and_step(t_param_object* x, double v);
double param_object_parameter_do_lval_set(t_param_object* x, double v);
double param_object_linear2real(t_param_object* x, double v);
double param_object_real2linear(t_param_object* x, double v);
double param_object_distance2real(t_param_object* x, double v);
double param_object_real2distance(t_param_object* x, double v);
double param_round(double v);
t_kiv_err param_object_parameter_valuetostring(t_param_object* x, char* buf, long size,
                                               double linear);
char* param_object_parameter_string_get(t_param_object* x, char** out, double linear);
t_kiv_err param_object_parameter_stringtovalue(t_param_object* x, double* value,
                                               const char* text);
double param_object_parameter_value_get(t_param_object* x, const char* text);
void param_object_get_value_and_unit(const char* text, double* value, char* unit);
void param_object_parameter_num2note(long n, char* buf, long size);
void param_object_parameter_cnote2str(long n, char* buf, long size, long shift);
long param_object_parameter_note2num(const char* text);

// ---- the owner's side (param_owner.cpp) ----

t_param_object* object_parameter_getparameter(t_object* value_attribute);
t_object* param_value_attribute(t_object* owner);
t_kiv_err object_parameter_enable_set(t_object* owner, t_object* attr, long ac, t_atom* av);
t_kiv_err object_parameter_enable(t_object* owner, t_param_object* x);
void object_parameter_add_dummy_attrs(t_object* owner);
void object_parameter_remove_dummy_attrs(t_object* owner);
t_symbol* object_parameter_path(t_object* owner);
// "get" and a name posts the setting; any other selector sets the setting of
// that name.
void object_parameter_anything(t_object* owner, t_symbol* s, long ac, t_atom* av);

// ---- values (param_delivery.cpp) ----

t_kiv_err object_valueof_get(t_object* owner, t_object* attr, long* ac, t_atom** av);
t_kiv_err object_valueof_set(t_object* owner, t_object* attr, long ac, t_atom* av);
t_kiv_err param_object_parameter_lval_setter(t_param_object* x, double v);
void param_object_parameter_setlval(t_param_object* x, double v);
t_kiv_err param_object_set_automation_value(t_param_object* x, double v);
t_kiv_err param_object_tick(t_param_object* x, long force, double now);
t_kiv_err param_object_tick_finish(t_param_object* x, double now);
void param_object_slclock(t_param_object* x);
void param_object_deferq(t_param_object* x);
double param_object_now(t_param_object* x);

// ---- host and setting state (param_queries.cpp, param_hub.cpp) ----

long object_parameter_is_parameter(t_object* x);
void object_parameter_getplugdevice(t_object* x, t_object** device);
// The device of the box or patcher under the mouse, or null. Main thread.
t_object* object_parameter_deviceundermouse(void);
void object_parameter_navo_gesture_begin(t_object* device);
long object_parameter_is_in_endrestorepreset(t_object* device);
void param_begin_setting_state(t_param_object* x, long state);
void param_end_setting_state(void);
long param_get_setting_state(t_param_object* x);

// ---- the hub (param_hub.cpp) ----

void param_hub_initclass(void);
t_param_hub* param_hub_of(t_object* toppatcher);
t_kiv_err param_hub_create_param_automation(t_param_hub* hub, t_param_object* x);
t_kiv_err param_hub_write_param_automation(t_param_hub* hub, t_atom_long index, float value);
void param_hub_print(t_param_hub* hub);
// While the hub restores (its restore table exists).
long param_hub_is_restoring(t_param_hub* hub);
// Automated and Stored: a Float, Int or Enum the host indexes.
bool param_is_automatable(t_param_object* x);
// Stored Only values, and Blobs that are not Hidden.
bool param_is_stored_value(t_param_object* x);
// The automatable parameter at an index of the current collection; null for
// an index the host may not use. Under the hub's lock.
t_param_object* param_hub_lookup(t_param_hub* hub, t_atom_long index);
// The companion is still a member of the current collection.
bool param_hub_holds(t_param_hub* hub, t_param_object* x);
// Queues a companion for the next tick (once).
void param_hub_schedule_param_change(t_param_hub* hub, t_param_object* x);
// Whether the first companion may stay before the second in parameter order.
long param_object_before(void* a, void* b);

// ---- the parameter window (param_hub_window.cpp) ----

void param_hub_window_initclass(void);
// Opens or raises the hub's window, its rows the current collection's.
void param_hub_show_window(t_param_hub* hub);
// Opens the window of the hub of the object's top-level patcher; an error
// without one.
void param_hub_summon(t_object* x);
// Adds the companions as rows, enabling the live ones and their cells.
void param_hub_windata_addsomerows(t_object* viewer, long count, t_object** rows);
void param_hub_gather_automation_state(t_param_hub* hub);
// A File parameter's path changed: the host device hears of it.
void param_hub_fileref_changed(t_param_hub* hub, t_symbol* name, t_symbol* path);
// The save, restore, automation and modulation methods of the hub's class.
void param_hub_restore_addmethods(t_class* c);
void param_hub_automation_addmethods(t_class* c);
// The hub's region, held for a scope. The hub attaches, detaches and
// notifies under it, which takes the global timer region, and the scheduler
// holds that region while its clocks reach the hub: so the timer region is
// taken first, then the clock region, then the hub's own
// (kernel/critical_internal.h).
struct ParamHubLock {
    t_param_hub* hub;
    explicit ParamHubLock(t_param_hub* h) : hub(h)
    {
        critical_enter(nullptr);
        if (hub->clock_region)
            critical_enter(hub->clock_region);
        critical_enter(hub->lock);
    }
    ~ParamHubLock()
    {
        critical_exit(hub->lock);
        if (hub->clock_region)
            critical_exit(hub->clock_region);
        critical_exit(nullptr);
    }
    ParamHubLock(const ParamHubLock&) = delete;
    ParamHubLock& operator=(const ParamHubLock&) = delete;
};

// A companion's lock, taken after the clock region of its owner's scheduler:
// what runs under it sets and unsets the box's clocks and its owner's value,
// which reach that region, and the host thread holds the region (through
// ParamHubLock) before it takes the box's lock (kernel/critical_internal.h).
t_critical param_object_lock_enter(t_param_object* x);
void param_object_lock_exit(t_param_object* x, t_critical region);

// ---- the method wrappers (param_methods.cpp) ----

method class_parameter_get_override_method_for_name(t_symbol* name);
void parameter_get_methods(t_object* x, t_symbol* selector, long mode, method* real,
                           method* pre, method* post);
t_kiv_err parameter_default_bang(t_object* x);
t_kiv_err parameter_default_anything_post(t_object* x, t_symbol* s, long ac, t_atom* av);

// ---- start-up and the test class (param_startup.cpp) ----

void* param_tester_init(void);

}  // extern "C"

#include <vector>

// The items of a list in order, read in one walk: reading them by index
// walks the list from its head each time.
inline std::vector<void*> param_list_items(t_linklist* list)
{
    std::vector<void*> out;
    t_atom_long n = list ? linklist_getsize(list) : 0;
    if (n > 0) {
        out.resize((size_t)n);
        out.resize((size_t)std::max<t_atom_long>(0, linklist_makearray(list, out.data(), (long)n)));
    }
    return out;
}
