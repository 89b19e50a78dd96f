/* application.h: what the application layer offers plug-ins and the host
   edition: the plug-in options, the idle entry, the tick serial number and
   the key listeners the patcher view reports keyboard events to. */
#ifndef KIV_APPLICATION_H
#define KIV_APPLICATION_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* The process-wide plug-in options, written back in the order audio, MIDI,
   extra; any out-parameter may be null. */
KIV_API void plug_getoptions(t_atom_long* audio, t_atom_long* midi, void** extra);
/* Kept for plug-ins and the host edition; they do nothing. */
KIV_API void plug_init(void);
KIV_API void plug_free(void);
KIV_API void tobra_init(void);
/* The host edition's idle entry: one main-thread tick. */
KIV_API void tobra_idle(void);
/* The serial number of the current main-thread tick; two readings differ
   exactly when a tick has begun in between. */
KIV_API long serialno(void);

/* A key press (release) handled by a patcher view: the character (0 when
   none), the native key (-1 when none), the system modifiers and the system
   key code. 1 when `key` (`keyup`) objects exist to receive it, else 0. */
KIV_API long kiv_unicodekeydown(long character, long nativekey, long modifiers, long keycode);
KIV_API long kiv_unicodekeyup(long character, long nativekey, long modifiers, long keycode);

/* Opens the patcher file unless a window of it is open already, which is
   brought forward instead: the patcher, or null. */
KIV_API void* onecopy_fileload(const char* name, short path);

KIV_EXTERN_C_END

#endif
