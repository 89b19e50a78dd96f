// storage_cases.h: helpers shared by the number, gating and list object
// tests: a box with a probe on every outlet ("out0" the leftmost), messages
// sent into given inlets, and the assist and inletinfo answers.
#pragma once

#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "support/patch_fixture.h"

using Log = std::vector<std::string>;

struct Step {
    long inlet;
    const char* message;
};

struct BoxCase {
    const char* box;
    std::vector<Step> steps;
    Log expected;
};

// Makes the box, probes its outlets, sends the steps and returns the log.
inline Log run_box(const BoxCase& c)
{
    Patch p;
    t_object* x = p.make(c.box);
    if (!x)
        return {"no object"};
    p.probe_outlets(x);
    for (const Step& s : c.steps)
        p.send(x, s.message, s.inlet);
    return p.take();
}

inline int inletinfo_of(t_object* x, long index)
{
    char out = 0;
    object_method(x, gensym("inletinfo"), nullptr, (void*)(t_ptr_int)index, &out);
    return out;
}

// Binds an object to a name for one test and puts the old binding back.
class Binding {
public:
    Binding(const char* name, void* thing) : sym_(gensym(name)), saved_(sym_->thing)
    {
        sym_->thing = (t_object*)thing;
    }
    ~Binding() { sym_->thing = saved_; }
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

private:
    t_symbol* sym_;
    t_object* saved_;
};
