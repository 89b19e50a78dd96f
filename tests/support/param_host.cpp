// param_host.cpp: the tests' host application: its interface, automation
// buffer, audio buffer and device objects (see param_host.h).

#include "support/param_host.h"

#include <cstring>

#include "kiv/kernel.h"
#include "kiv/hashtab.h"
#include "kiv/jpatcher.h"

namespace {

// The records as the host lays them out: 40 bytes, the time, the index,
// the value, 32 bits unused and two reserved words.
struct WireRecord {
    // Field offsets are 0, 8, 16, 20, 24 and 32, 40 bytes in all. buffer_write reads the caller's
    // bytes straight through this struct, so changing a type or the order misreads every record.
    double time;
    int64_t index;
    float value;
    uint32_t reserved;
    int64_t reserved2[2];
};

// One struct serves the buffer, audio, interface and device classes. ob must stay first, since
// t_object* and t_host_part* are cast to each other. state is borrowed from the ParamHost or
// ParamHostDevice that made the part, which deletes it after the parts are freed. buffer and audio
// are set on the interface only and stay null on the others.
struct t_host_part {
    t_object ob;
    ParamHost::State* state;
    t_object* buffer;  // the interface's automation buffer
    t_object* audio;   // and its audio buffer
    t_atom_long plugcontext;
};

// Looks the class up by name first, so setup runs only the first time a name is used; a later call
// with the same name and another setup gets the class as it was first made.
t_class* part_class(const char* name, void (*setup)(t_class*))
{
    t_class* c = class_findbyname(gensym("nobox"), gensym(name));
    if (c)
        return c;
    c = class_new(name, nullptr, nullptr, sizeof(t_host_part), nullptr, 0);
    setup(c);
    class_register(gensym("nobox"), c);
    return c;
}

t_object* part_new(t_class* c, ParamHost::State* state)
{
    auto* x = (t_host_part*)object_alloc(c);
    x->state = state;
    x->buffer = nullptr;
    x->audio = nullptr;
    x->plugcontext = 1;
    return &x->ob;
}

// ---- the automation buffer ----

long buffer_write(t_host_part* x, long, long, const WireRecord* r)
{
    // A full buffer or a null record answers 0 and stores nothing; 1 means the record was taken.
    if (x->state->full || !r)
        return 0;
    // Copies everything but the 32 unused bits, so a test can check the two reserved words as
    // well.
    x->state->records.push_back(
        {r->time, r->index, r->value, {r->reserved2[0], r->reserved2[1]}});
    return 1;
}

// ---- the audio buffer ----

void audio_schedtime(t_host_part* x, double* time)
{
    if (time)
        *time = x->state->schedtime;
}

// ---- the interface ----

t_object* iface_automationoutput(t_host_part* x) { return x->buffer; }

t_object* iface_audiobuffer(t_host_part* x)
{
    // The audio object exists either way; the flag only hides it, so a test can switch a running
    // host to one without an audio buffer.
    return x->state->has_audiobuffer ? x->audio : nullptr;
}

// ---- the device ----

void device_begingesture(t_host_part* x) { x->state->gestures++; }

t_kiv_err device_getparameterstate(t_host_part* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    // A call without arguments asks for index -1, which answers 0 unless the test put -1 in the
    // table.
    long index = ac > 0 ? (long)atom_getlong(av) : -1;
    // Uses find, not [], so asking adds no entry. With the table {3: 2}, index 3 answers 2 and
    // index 4 answers 0.
    auto it = x->state->parameter_states.find(index);
    long answer = it == x->state->parameter_states.end() ? 0 : it->second;
    // The answer goes into rv alone. With state_is_integer off it is a symbol, while the return
    // value stays 0, so a caller has to look at the atom's type.
    if (rv) {
        if (x->state->state_is_integer)
            atom_setlong(rv, answer);
        else
            atom_setsym(rv, gensym("unknown"));
    }
    return 0;
}

void note(t_host_part* x, const std::string& line)
{
    // The same lock that State::take holds, so a line sent from another thread is either in the
    // list taken or left for the next one.
    std::lock_guard<std::mutex> hold(x->state->lock);
    x->state->messages.push_back(line);
}

void device_focus(t_host_part* x, t_atom_long index) { note(x, "focus " + std::to_string(index)); }

void device_deviceselected(t_host_part* x) { note(x, "deviceselected"); }

t_kiv_err device_getdevicestate(t_host_part* x, t_symbol*, long, t_atom*, t_atom* rv)
{
    if (rv)
        atom_setlong(rv, x->state->device_state);
    return 0;
}

t_kiv_err device_typed(t_host_part* x, t_symbol* s, long ac, t_atom* av, t_atom*)
{
    // The line starts with the selector, which lets one method serve both blob_changed and
    // fileref_changed. Arguments that are not symbols become "?": "fileref_changed gain" with the
    // number 5 is recorded as "fileref_changed gain ?".
    std::string line = s->name;
    for (long i = 0; i < ac; i++)
        line += std::string(" ") + (av[i].type == A_SYM ? av[i].value.w_sym->name : "?");
    note(x, line);
    return 0;
}

// The items as new blocks the caller frees: the texts, and an enabled flag
// each; the second array is not used by this host.
void device_contextmenu_items(t_host_part* x, t_atom_long, long* count, t_symbol*** items,
                              void** second, char** flags)
{
    long n = (long)x->state->menu_items.size();
    // With no texts set, none of the outputs is written, so the caller's own starting values for
    // count and items remain.
    if (!count || !items || n == 0)
        return;
    *items = (t_symbol**)sysmem_newptrclear(sizeof(t_symbol*) * n);
    // One byte for each item; a caller that passes no flags still gets the texts.
    if (flags)
        *flags = (char*)sysmem_newptrclear(n);
    for (long i = 0; i < n; i++) {
        (*items)[i] = gensym(x->state->menu_items[i].c_str());
        if (flags && *flags)
            (*flags)[i] = 1;
    }
    if (second)
        *second = nullptr;
    *count = n;
}

void device_contextmenu_action(t_host_part* x, t_atom_long index, t_atom_long item)
{
    note(x, "contextmenu_action " + std::to_string(index) + " " + std::to_string(item));
}

void device_getlearningcolor(t_host_part* x, double* color, int32_t* result)
{
    if (color)
        color[0] = color[1] = color[2] = color[3] = 1;
    if (result)
        *result = x->state->learning_color;
}

t_class* device_class_named(const char* name)
{
    // The methods are the same whatever the class name. Those added with A_GIMMEBACK take a
    // symbol, a count, atoms and a result atom; those with A_CANT get their arguments as the
    // caller passed them, so their C signatures must match the call exactly.
    return part_class(name, [](t_class* c) {
        class_addmethod(c, (method)device_begingesture, "begingesture", 0);
        class_addmethod(c, (method)device_getparameterstate, "getparameterstate", A_GIMMEBACK,
                        0);
        class_addmethod(c, (method)device_getlearningcolor, "getlearningcolor", A_CANT, 0);
        class_addmethod(c, (method)device_focus, "focus", A_CANT, 0);
        class_addmethod(c, (method)device_deviceselected, "deviceselected", A_CANT, 0);
        class_addmethod(c, (method)device_getdevicestate, "getdevicestate", A_GIMMEBACK, 0);
        class_addmethod(c, (method)device_typed, "blob_changed", A_GIMMEBACK, 0);
        class_addmethod(c, (method)device_typed, "fileref_changed", A_GIMMEBACK, 0);
        class_addmethod(c, (method)device_contextmenu_items, "contextmenu_items", A_CANT, 0);
        class_addmethod(c, (method)device_contextmenu_action, "contextmenu_action", A_CANT, 0);
    });
}

// What the marker symbol held before it was bound. Both variables are shared by the whole process,
// as the symbol is, not kept for each host.
t_object* s_navo9_before = nullptr;
bool s_navo9_bound = false;

// ---- the host's kernel object ----

struct t_host_kernel {
    t_object ob;
    // Held by pointer because object_alloc works from a size and runs no C++ constructor; whoever
    // allocates the object makes the log and must delete it.
    std::vector<std::string>* log;
};

void kernel_showhelptext(t_host_kernel* x, const char* a, const char* b)
{
    // Null texts become empty but the spaces stay: "gain" and null give "showhelptext gain " with
    // a space at the end.
    x->log->push_back(std::string("showhelptext ") + (a ? a : "") + " " + (b ? b : ""));
}

void kernel_clearhelptext(t_host_kernel* x, t_object* device)
{
    x->log->push_back(device ? "clearhelptext device" : "clearhelptext");
}

// ---- remote objects ----

struct t_host_remote {
    t_object ob;
    t_atom_long lastindex;
    std::vector<std::string>* log;
    t_object* patcher;
    t_symbol* key;
};

t_class* s_remote_class = nullptr;

// Finds the patcher's table of remote boxes, making it on first use when create is set. The lookup
// returns 0 on success, hence the negation. Null when there is no patcher, or no table and create
// is false.
t_hashtab* remote_table(t_object* patcher, bool create)
{
    t_object* t = nullptr;
    if (patcher && !object_obex_lookup(patcher, gensym("_remote_hash"), &t) && t)
        return (t_hashtab*)t;
    if (!create || !patcher)
        return nullptr;
    t_hashtab* h = hashtab_new(0);
    // The table refers to the boxes without owning them; each box takes its own entry out in
    // remote_free.
    hashtab_flags(h, OBJ_FLAG_REF);
    object_obex_store(patcher, gensym("_remote_hash"), (t_object*)h);
    return h;
}

void* remote_new(t_symbol*, long, t_atom*)
{
    auto* x = (t_host_remote*)object_alloc(s_remote_class);
    x->lastindex = 0;
    x->log = new std::vector<std::string>;
    // "#P" is read here and kept, because remote_free needs the same patcher later, when the
    // symbol may hold something else. If it is null, the box is in no table.
    x->patcher = gensym("#P")->thing;
    // A key of its own for each box, so several in one patcher do not replace one another.
    x->key = symbol_unique();
    if (t_hashtab* h = remote_table(x->patcher, true))
        hashtab_store(h, x->key, &x->ob);
    return x;
}

void remote_free(t_host_remote* x)
{
    // Removes the entry so that the table keeps no pointer to a freed box. Passing false avoids
    // making a new table just to remove something from it.
    if (t_hashtab* h = remote_table(x->patcher, false))
        hashtab_chuckkey(h, x->key);
    delete x->log;
}

void remote_index(t_host_remote* x, t_atom_long i)
{
    x->log->push_back("index " + std::to_string(i));
}

void remote_relink(t_host_remote* x) { x->log->push_back("relink"); }

}  // namespace

// Builds the four parts around one State, so what a test sets through state() is seen by each of
// them at once. The buffer and audio objects are attached to the interface before it is put in the
// obex, so whoever finds it there finds it complete. The patcher is kept by pointer for the
// destructor and must outlive this object.
ParamHost::ParamHost(t_object* toppatcher, const char* device_class)
    : patcher_(toppatcher), state_(new State)
{
    t_class* buffer = part_class("param_host_buffer", [](t_class* c) {
        class_addmethod(c, (method)buffer_write, "write", A_CANT, 0);
    });
    t_class* audio = part_class("param_host_audio", [](t_class* c) {
        class_addmethod(c, (method)audio_schedtime, "server_getschedtime", A_CANT, 0);
    });
    t_class* iface = part_class("param_host_interface", [](t_class* c) {
        class_addattr(c, attr_offset_new("plugcontext", gensym("long"), 0, nullptr, nullptr,
                                         (long)offsetof(t_host_part, plugcontext)));
        class_addmethod(c, (method)iface_automationoutput, "automationoutput", A_CANT, 0);
        class_addmethod(c, (method)iface_audiobuffer, "audiobuffer", A_CANT, 0);
    });
    t_class* device = device_class_named(device_class);
    interface_ = part_new(iface, state_);
    auto* parts = (t_host_part*)interface_;
    parts->buffer = part_new(buffer, state_);
    parts->audio = part_new(audio, state_);
    device_ = part_new(device, state_);
    // Referred to, not owned: the host frees its own objects.
    object_obex_storeflags(patcher_, gensym("##pluginterface##"), interface_, OBJ_FLAG_REF);
    object_obex_storeflags(patcher_, gensym("##plugdevice##"), device_, OBJ_FLAG_REF);
}

ParamHost::~ParamHost()
{
    // The obex entries go first, so the patcher cannot lead to a part that is already freed. The
    // buffer and audio pointers are then read from the interface before it is freed itself, and
    // the state goes after the parts that point to it.
    object_obex_chuck(patcher_, gensym("##pluginterface##"));
    object_obex_chuck(patcher_, gensym("##plugdevice##"));
    auto* parts = (t_host_part*)interface_;
    object_free(parts->buffer);
    object_free(parts->audio);
    object_free(interface_);
    object_free(device_);
    delete state_;
    // Does nothing when the marker is not bound. The binding is not counted, so this also ends one
    // made by a ParamHostDevice.
    bind_navo9(false);
}

void ParamHost::bind_navo9(bool on)
{
    t_symbol* marker = gensym("##is_host_Navo9##");
    // Binding twice must not save twice: the second save would store the 1 set here as the earlier
    // value, and unbinding would leave the marker at 1.
    if (on && !s_navo9_bound) {
        s_navo9_before = marker->thing;
        // A plain 1 in a pointer field, to be compared and never followed as an object.
        marker->thing = (t_object*)(t_ptr_int)1;
        s_navo9_bound = true;
    } else if (!on && s_navo9_bound) {
        marker->thing = s_navo9_before;
        s_navo9_bound = false;
    }
}

std::vector<std::string> ParamHost::State::take()
{
    std::lock_guard<std::mutex> hold(lock);
    std::vector<std::string> out;
    // The swap empties the list, so each call returns only what came since the last one.
    out.swap(messages);
    return out;
}

void ParamHost::register_remote()
{
    // remote_new allocates from s_remote_class, so this has to run before a box of the class is
    // made; later calls change nothing.
    if (s_remote_class)
        return;
    t_class* c = class_new("navo.remote~", (method)remote_new, (method)remote_free,
                           sizeof(t_host_remote), nullptr, A_GIMME, 0);
    class_addattr(c, attr_offset_new("lastindex", gensym("long"), 0, nullptr, nullptr,
                                     (long)offsetof(t_host_remote, lastindex)));
    class_addmethod(c, (method)remote_index, "index", A_CANT, 0);
    class_addmethod(c, (method)remote_relink, "relink", A_CANT, 0);
    class_register(gensym("box"), c);
    s_remote_class = c;
}

std::vector<std::string> ParamHost::remote_log(t_object* remote)
{
    // The cast is unchecked: remote must be a "navo.remote~" box made by remote_new. Reading
    // empties the log.
    auto* x = (t_host_remote*)remote;
    std::vector<std::string> out;
    out.swap(*x->log);
    return out;
}

void ParamHost::set_lastindex(t_object* remote, long lastindex)
{
    ((t_host_remote*)remote)->lastindex = lastindex;
}

// Saves what "tobra_kernel" held and puts its own object there. When two of these overlap, the
// later one saves the earlier one's object, so they must be destroyed in reverse order or the
// symbol is left pointing at a freed object.
ParamHostKernel::ParamHostKernel()
{
    t_class* c = class_findbyname(gensym("nobox"), gensym("param_host_kernel"));
    if (!c) {
        c = class_new("param_host_kernel", nullptr, nullptr, sizeof(t_host_kernel), nullptr, 0);
        class_addmethod(c, (method)kernel_showhelptext, "showhelptext", A_CANT, 0);
        class_addmethod(c, (method)kernel_clearhelptext, "clearhelptext", A_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    auto* k = (t_host_kernel*)object_alloc(c);
    k->log = new std::vector<std::string>;
    kernel_ = &k->ob;
    before_ = gensym("tobra_kernel")->thing;
    gensym("tobra_kernel")->thing = kernel_;
}

ParamHostKernel::~ParamHostKernel()
{
    // The symbol is put back before the object is freed, so it never points at freed memory. The
    // log is deleted by hand, as the class was made without a free method.
    gensym("tobra_kernel")->thing = before_;
    auto* k = (t_host_kernel*)kernel_;
    delete k->log;
    object_free(kernel_);
}

std::vector<std::string> ParamHostKernel::take()
{
    auto* k = (t_host_kernel*)kernel_;
    std::vector<std::string> out;
    out.swap(*k->log);
    return out;
}

ParamHostDevice::ParamHostDevice(const char* devicename, t_dictionary* patcher, bool navo9)
    : state_(new ParamHost::State), bound_(navo9)
{
    device_ = part_new(device_class_named("navoowner"), state_);
    // The host keeps what it hands over: the patcher only refers to it.
    t_hashtab* prototype = hashtab_new(0);
    // With this flag, freeing the table at the end of the constructor leaves the device alive.
    hashtab_flags(prototype, OBJ_FLAG_REF);
    if (devicename)
        hashtab_store(prototype, gensym("##devicename##"), (t_object*)gensym(devicename));
    hashtab_store(prototype, gensym("##plugdevice##"), device_);
    // Bound before the patcher is made, so the marker is already there for whatever runs during
    // its creation.
    if (bound_)
        ParamHost::bind_navo9(true);
    t_symbol* next = gensym("##nextobexprototype##");
    next->thing = (t_object*)prototype;
    t_atom a;
    atom_setobj(&a, patcher);
    patcher_ = (t_object*)object_new_typed(gensym("nobox"), gensym("jpatcher"), patcher ? 1 : 0,
                                           patcher ? &a : nullptr);
    // Cleared at once, so the next patcher made does not pick up this device, and before the table
    // it points to is freed.
    next->thing = nullptr;
    object_free(prototype);
}

ParamHostDevice::~ParamHostDevice()
{
    // The patcher's obex refers to the device, so the patcher goes first; it is null when it could
    // not be made. The device then goes before the state it points to.
    if (patcher_)
        object_free(patcher_);
    object_free(device_);
    delete state_;
    if (bound_)
        ParamHost::bind_navo9(false);
}
