/* kiv_audio_api.c: the outside audio engine, as far as the application
   reaches it. No engine runs here: the engine's state record lives here
   and the "cycle~" stand-in's engine object changes it; audio processing
   is on only while that object says so. */

#include "kiv_audio_state.h"

#define KIVAUDIO_EXPORT __attribute__((visibility("default")))

static t_kivaudio_state s_state = {
    .default_iovs = 512,
    .default_sigvs = 64,
    .default_sr = 44100.0,
    .cpuscale = 1.0,
    .cpulimit = 0.0,
};

KIVAUDIO_EXPORT long z_sysinit(long unused)
{
    (void)unused;
    return 0;
}

KIVAUDIO_EXPORT long sys_getdspstate(void)
{
    return s_state.dspstate;
}

KIVAUDIO_EXPORT t_kivaudio_state* kivaudio_getstate(void)
{
    return &s_state;
}
