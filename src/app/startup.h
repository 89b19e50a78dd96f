// startup.h: the application's start-up and shutdown sequences and the
// main-thread tick.
#pragma once

#include <atomic>

#include "kiv/base.h"

extern "C" {

// Hands the foundation (platform, kernel, object, files) the rooms above it
// through its registration points (app/room_hooks.cpp). Both start-ups call
// it before their first step; a program that uses the library without either
// calls it first.
void kiv_rooms_connect(void);
// Brings the whole system up in its fixed order: 0 after the last step.
short kiv_startup(void);
// The start-up without the application: the kernel, the object system, the
// patcher model, files, collectives, the built-in classes and the scheduler's
// hooks, for programs that drive ticks and polls themselves (tests,
// benchmarks, fuzz targets). No system timer, no application object.
void kiv_startup_headless(void);
// Takes the system down in its fixed order; only after kiv_startup was entered.
void kiv_shutdown(void);
// One main-thread tick: the queues, the heaps, the main-thread clocks and,
// outside overdrive, one poll of the global scheduler.
void kiv_tick(void);

// Loads the outside audio-engine framework and calls its "z_sysinit" with 0.
void ad_load(void);
// Releases the audio-engine framework when one was loaded.
void ad_unload(void);
// In standalone mode queues the check for the application's own files.
void kernel_init(void);
// Registers the built-in object classes in start-up order.
void internals_initclass(void);
// Stores the process-wide plug-in options.
void plug_setoptions(t_atom_long audio, t_atom_long midi, void* extra);

}  // extern "C"

// The tick serial number: starts at 1 and grows by one per tick.
extern std::atomic<long> g_kiv_serialno;
// The resource file current at start-up (0 on Linux).
extern short g_kiv_resnum;
