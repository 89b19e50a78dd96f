// param_host.h: a stand-in for the host application, for the parameter
// tests only (never shipped). It publishes in a top-level patcher's obex a
// host interface (plugcontext 1; "automationoutput" gives a buffer that
// records what is written to it and can be made full; "audiobuffer" gives
// an object answering "server_getschedtime") and a host device of class
// "tobra_device" that counts gestures, answers "getparameterstate" from a
// table and "getlearningcolor" with a set colour number. It binds the host
// edition 9 marker on request. Make it after the patcher and before the
// patcher's hub (a hub looks for the host once, when it is made), and let
// it go before the patcher.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "kiv/base.h"

// One automation record as the host read it from the hub's bytes.
struct ParamHostRecord {
    double time;
    int64_t index;
    float value;
    int64_t reserved[2];
};

class ParamHost {
public:
    explicit ParamHost(t_object* toppatcher);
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
    };
    State& state() { return *state_; }

    t_object* interface_object() const { return interface_; }
    t_object* device() const { return device_; }

    // Binds "##is_host_Navo9##" to 1, or back to what it held.
    static void bind_navo9(bool on);

private:
    t_object* patcher_;
    t_object* interface_;
    t_object* device_;
    State* state_;
};
