// param_host.h: a stand-in for the host application, for the parameter and
// device project tests only (never shipped). It publishes in a top-level
// patcher's obex a host interface (plugcontext 1; "automationoutput" gives a buffer that
// records what is written to it and can be made full; "audiobuffer" gives
// an object answering "server_getschedtime") and a host device of class
// "tobra_device" (or "navoowner") that counts gestures, answers
// "getparameterstate" from a table, "getlearningcolor" with a set colour
// number, "getdevicestate" with a set state and "contextmenu_items" with set
// texts, and records the other messages it gets ("focus 3",
// "deviceselected", "blob_changed", "fileref_changed gain /a.wav",
// "contextmenu_action 0 2"). It binds the host edition 9 marker on
// request, and a "tobra_kernel" object that records help texts while a
// ParamHostKernel lives. Boxes of class "navo.remote~" (ParamHost::
// register_remote) keep themselves in their patcher's "_remote_hash" and
// record the indexes and relinks they get. Make the host after the patcher
// and before the patcher's hub (a hub looks for the host once, when it is
// made), and let it go before the patcher.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kiv/base.h"
#include "kiv/dictionary.h"

// One automation record as the host read it from the hub's bytes.
struct ParamHostRecord {
    double time;
    int64_t index;
    float value;
    int64_t reserved[2];
};

class ParamHost {
public:
    explicit ParamHost(t_object* toppatcher, const char* device_class = "tobra_device");
    ~ParamHost();
    ParamHost(const ParamHost&) = delete;
    ParamHost& operator=(const ParamHost&) = delete;

    // The host's state, read and set by the tests.
    struct State {
        std::vector<ParamHostRecord> records;
        bool full = false;
        double schedtime = 0;
        bool has_audiobuffer = true;
        long gestures = 0;
        std::map<long, long> parameter_states;  // index -> the answer
        bool state_is_integer = true;
        int32_t learning_color = 0;
        long device_state = 0;
        std::vector<std::string> menu_items;  // contextmenu_items answers these
        // What the device was told, in order; guarded, as the hub's host
        // thread may send too.
        std::vector<std::string> messages;
        std::mutex lock;
        std::vector<std::string> take();
    };
    State& state() { return *state_; }

    t_object* interface_object() const { return interface_; }
    t_object* device() const { return device_; }

    // Binds "##is_host_Navo9##" to 1, or back to what it held.
    static void bind_navo9(bool on);
    // Registers the box class "navo.remote~" (once).
    static void register_remote();
    // What a remote box was told ("index 2", "relink"), and its lastindex.
    static std::vector<std::string> remote_log(t_object* remote);
    static void set_lastindex(t_object* remote, long lastindex);

private:
    t_object* patcher_;
    t_object* interface_;
    t_object* device_;
    State* state_;
};

// A device patcher as the host makes one: its "##devicename##" (none when
// null) and a host
// device of class "navoowner" under "##plugdevice##" are in its obex from
// its first step (handed over through "##nextobexprototype##"), so a
// "project" in its dictionary is read as a device project. The host edition
// marker is bound while it lives when asked. Freeing the patcher frees an
// embedded project with it.
class ParamHostDevice {
public:
    explicit ParamHostDevice(const char* devicename, t_dictionary* patcher = nullptr,
                             bool navo9 = true);
    ~ParamHostDevice();
    ParamHostDevice(const ParamHostDevice&) = delete;
    ParamHostDevice& operator=(const ParamHostDevice&) = delete;

    t_object* patcher() const { return patcher_; }
    t_object* device() const { return device_; }

private:
    ParamHost::State* state_;
    t_object* device_;
    t_object* patcher_;
    bool bound_;
};

// The host's kernel object, bound to "tobra_kernel" while it lives; it
// records "showhelptext A B" and "clearhelptext" (with "device" when the
// device under the mouse was given).
class ParamHostKernel {
public:
    ParamHostKernel();
    ~ParamHostKernel();
    ParamHostKernel(const ParamHostKernel&) = delete;
    ParamHostKernel& operator=(const ParamHostKernel&) = delete;
    std::vector<std::string> take();

private:
    t_object* kernel_;
    t_object* before_;
};
