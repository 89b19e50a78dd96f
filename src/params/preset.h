// preset.h: the preset box's set-up, the old-format slot list the creator
// makes, and the lock every user of the "_preset" binding holds.
#pragma once

#include "kiv/kernel.h"

extern "C" {

// Registers "preset" in "box" and the old-format "vpreset" class.
void jpreset_initclass(void);
// "#N vpreset": a slot list bound to "#X" that the next preset box takes.
void* vpreset_new(long count);

// The "_preset" binding is one for the process and stores may run on the
// scheduler thread: each bind, each "preset" call and each recall happens
// under this recursive lock, and so does every read of the binding.
void preset_binding_lock(void);
void preset_binding_unlock(void);

}  // extern "C"

// Holds the binding's lock for a scope.
struct PresetBindingHold {
    PresetBindingHold() { preset_binding_lock(); }
    ~PresetBindingHold() { preset_binding_unlock(); }
    PresetBindingHold(const PresetBindingHold&) = delete;
    PresetBindingHold& operator=(const PresetBindingHold&) = delete;
};
