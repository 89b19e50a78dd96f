// param_host.cpp: the tests' host application: its interface, automation
// buffer, audio buffer and device objects (see param_host.h).

#include "support/param_host.h"

#include <cstring>

#include "kiv/kernel.h"

namespace {

// The records as the host lays them out: 40 bytes, the time, the index,
// the value, 32 bits unused and two reserved words.
struct WireRecord {
    double time;
    int64_t index;
    float value;
    uint32_t reserved;
    int64_t reserved2[2];
};

struct t_host_part {
    t_object ob;
    ParamHost::State* state;
    t_object* buffer;  // the interface's automation buffer
    t_object* audio;   // and its audio buffer
    t_atom_long plugcontext;
};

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
    if (x->state->full || !r)
        return 0;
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
    return x->state->has_audiobuffer ? x->audio : nullptr;
}

// ---- the device ----

void device_begingesture(t_host_part* x) { x->state->gestures++; }

t_kiv_err device_getparameterstate(t_host_part* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    long index = ac > 0 ? (long)atom_getlong(av) : -1;
    auto it = x->state->parameter_states.find(index);
    long answer = it == x->state->parameter_states.end() ? 0 : it->second;
    if (rv) {
        if (x->state->state_is_integer)
            atom_setlong(rv, answer);
        else
            atom_setsym(rv, gensym("unknown"));
    }
    return 0;
}

void device_getlearningcolor(t_host_part* x, double* color, int32_t* result)
{
    if (color)
        color[0] = color[1] = color[2] = color[3] = 1;
    if (result)
        *result = x->state->learning_color;
}

t_object* s_navo9_before = nullptr;
bool s_navo9_bound = false;

}  // namespace

ParamHost::ParamHost(t_object* toppatcher) : patcher_(toppatcher), state_(new State)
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
    t_class* device = part_class("tobra_device", [](t_class* c) {
        class_addmethod(c, (method)device_begingesture, "begingesture", 0);
        class_addmethod(c, (method)device_getparameterstate, "getparameterstate", A_GIMMEBACK,
                        0);
        class_addmethod(c, (method)device_getlearningcolor, "getlearningcolor", A_CANT, 0);
    });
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
    object_obex_chuck(patcher_, gensym("##pluginterface##"));
    object_obex_chuck(patcher_, gensym("##plugdevice##"));
    auto* parts = (t_host_part*)interface_;
    object_free(parts->buffer);
    object_free(parts->audio);
    object_free(interface_);
    object_free(device_);
    delete state_;
    bind_navo9(false);
}

void ParamHost::bind_navo9(bool on)
{
    t_symbol* marker = gensym("##is_host_Navo9##");
    if (on && !s_navo9_bound) {
        s_navo9_before = marker->thing;
        marker->thing = (t_object*)(t_ptr_int)1;
        s_navo9_bound = true;
    } else if (!on && s_navo9_bound) {
        marker->thing = s_navo9_before;
        s_navo9_bound = false;
    }
}
