/* input_state.h: the keys and the mouse button as they are now (not as the
   last event said), the unique tick count and the old pointer calls. Ctrl is
   command, Alt is option, Super is control. */
#ifndef KIV_INPUT_STATE_H
#define KIV_INPUT_STATE_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* Non-zero while that key is held. */
KIV_API short CmdKeyDown(void);
KIV_API short ShiftKeyDown(void);
KIV_API short OptionKeyDown(void);
KIV_API short CtrlKeyDown(void);
/* Non-zero while the key of that X keycode (the code key events carry) is
   held. */
KIV_API short IsKeyDown(long keycode);
/* Always 0. */
KIV_API short AnyKeyDown(void);
/* Command 256, Shift 512, Caps Lock 1024, Option 2048, Control 4096, ORed. */
KIV_API unsigned short CurrentOptionKeysDown(void);
/* The tick count (1/60 second), strictly increasing from call to call. */
KIV_API long UniqueTickCount(void);
/* Moves the pointer to x (high 16 bits, signed), y (low 16 bits, signed). */
KIV_API void movecursor(long packed);
/* Old cursor types 1 to 10: posts that the type is not supported. */
KIV_API void wind_setcursor(short type, ...);

KIV_EXTERN_C_END

#endif
