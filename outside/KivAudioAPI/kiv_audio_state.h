/* kiv_audio_state.h: the state record of our stand-in audio engine, as the
   engine keeps it and the audio status object reads it, and how a bundle
   finds the engine's framework (the copy start-up loaded). The record's
   layout is the engine's own; only these two sides read it. */
#ifndef KIV_AUDIO_STATE_H
#define KIV_AUDIO_STATE_H

#ifndef _GNU_SOURCE
#define _GNU_SOURCE /* RTLD_DEFAULT */
#endif
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#define KIVAUDIO_ENGINE_CLASS "dsp_engine"
#define KIVAUDIO_DRIVER_CLASS "dsp_driver"
#define KIVAUDIO_NAME 64
#define KIVAUDIO_CHOICES 16
#define KIVAUDIO_DRIVERS 8
#define KIVAUDIO_SUBDRIVERS 4
#define KIVAUDIO_OPTIONS 8
#define KIVAUDIO_VALUES 8
#define KIVAUDIO_CHANNELS 32

typedef struct _kivaudio_subdriver {
    char name[KIVAUDIO_NAME];
    long menuindex;
} t_kivaudio_subdriver;

typedef struct _kivaudio_driver {
    char name[KIVAUDIO_NAME];
    long menuindex;
    long nsub;
    t_kivaudio_subdriver sub[KIVAUDIO_SUBDRIVERS];
} t_kivaudio_driver;

typedef struct _kivaudio_option {
    char name[KIVAUDIO_NAME];
    long nvalues;
    char values[KIVAUDIO_VALUES][KIVAUDIO_NAME];
    long value;
} t_kivaudio_option;

typedef struct _kivaudio_state {
    void* driver; /* the current driver object, or null */
    long driver_iovs, driver_sigvs;
    double driver_sr;
    long default_iovs, default_sigvs;
    double default_sr;
    long niovs, nsr, nsigvs;
    long iovs_choices[KIVAUDIO_CHOICES];
    double sr_choices[KIVAUDIO_CHOICES];
    long sigvs_choices[KIVAUDIO_CHOICES];
    long ndrivers;
    t_kivaudio_driver drivers[KIVAUDIO_DRIVERS];
    char curdriver[KIVAUDIO_NAME];
    char cursubdriver[KIVAUDIO_NAME];
    long noptions;
    t_kivaudio_option options[KIVAUDIO_OPTIONS];
    long ninputs, noutputs;
    char innames[KIVAUDIO_CHANNELS][KIVAUDIO_NAME];
    char outnames[KIVAUDIO_CHANNELS][KIVAUDIO_NAME];
    short inmap[KIVAUDIO_CHANNELS];
    short outmap[KIVAUDIO_CHANNELS];
    long info[2];
    double cpuraw, cpuscale, cpuload;
    double cpulimit; /* a fraction */
    long optimize, takeover, timecode;
    long driver_inputs, driver_outputs;
    long latency[2]; /* what the driver object's latency answers */
    long dspstate;
    long override_flag;
    char lastcommand[256]; /* the engine's last command, as text */
} t_kivaudio_state;

typedef t_kivaudio_state* (*t_kivaudio_getstate_fn)(void);

/* The framework file of the application the caller runs in: beside libkiv
   (NAME.app/Contents/Linux) when that is the real library, else in the
   Kiv.app next to one of the folders around the caller's own file. 0 with
   the path in out. */
static inline int kivaudio_framework_path(const void* self, char* out, size_t size)
{
    static const char tail[] = "/Frameworks/KivAudioAPI.framework/Contents/Linux/KivAudioAPI.so";
    char dir[PATH_MAX];
    Dl_info info;
    const void* probes[2] = {dlsym(RTLD_DEFAULT, "gensym"), self};
    for (int i = 0; i < 2; i++) {
        memset(&info, 0, sizeof info);
        if (!probes[i] || !dladdr(probes[i], &info) || !info.dli_fname || !realpath(info.dli_fname, dir))
            continue;
        for (int up = 0; up < 8; up++) {
            char* slash = strrchr(dir, '/');
            if (!slash || slash == dir)
                break;
            *slash = 0;
            size_t n = strlen(dir);
            if (up == 0 && n > 15 && strcmp(dir + n - 15, "/Contents/Linux") == 0) {
                if ((size_t)snprintf(out, size, "%.*s%s", (int)(n - 6), dir, tail) < size && access(out, R_OK) == 0)
                    return 0;
            }
            if ((size_t)snprintf(out, size, "%s/Kiv.app/Contents%s", dir, tail) < size && access(out, R_OK) == 0)
                return 0;
        }
    }
    return -1;
}

/* The framework, loaded as start-up loads it (the same file gives the same
   copy); null without one. */
static inline void* kivaudio_framework_open(const void* self)
{
    char path[PATH_MAX + 128];
    if (kivaudio_framework_path(self, path, sizeof path) != 0)
        return NULL;
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

#endif
