// plug_options.cpp: the process-wide plug-in options, and the entry points
// plug-ins and the host edition still call though they have nothing to do.

#include <atomic>

#include "app/startup.h"
#include "kiv/application.h"

namespace {

// Set once at start-up on the main thread, read by plug-ins on any thread.
std::atomic<t_atom_long> s_plug_audiooptions{0};
std::atomic<t_atom_long> s_plug_midioptions{0};
std::atomic<void*> s_plug_extraoptions{nullptr};

}  // namespace

extern "C" void plug_setoptions(t_atom_long audio, t_atom_long midi, void* extra)
{
    s_plug_audiooptions = audio;
    s_plug_midioptions = midi;
    s_plug_extraoptions = extra;
}

extern "C" KIV_API void plug_getoptions(t_atom_long* audio, t_atom_long* midi, void** extra)
{
    if (audio)
        *audio = s_plug_audiooptions;
    if (midi)
        *midi = s_plug_midioptions;
    if (extra)
        *extra = s_plug_extraoptions;
}

extern "C" KIV_API void plug_init(void) {}
extern "C" KIV_API void plug_free(void) {}
extern "C" KIV_API void tobra_init(void) {}
