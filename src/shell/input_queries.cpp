// input_queries.cpp: the old key, mouse-button and cursor calls over the
// platform's input state, and the pointer moved through the toolkit.

#include "shell/input_queries.h"

#include <juce_events/juce_events.h>

#include "kernel/post_internal.h"
#include "kiv/jgraphics.h"
#include "platform/input_state.h"

// Answers the old C calls about keys and the mouse button by narrowing platform input queries to a
// short, with nothing remembered between calls. The combined modifier word is built from a single
// read of the input state, and pointer moves are unpacked and handed to the toolkit. The cursor
// calls change no cursor; they end in one helper that posts a message.
extern "C" KIV_API short CmdKeyDown(void) { return (short)cocoa_utils_cmddown(); }
extern "C" KIV_API short ShiftKeyDown(void) { return (short)cocoa_utils_shiftdown(); }
extern "C" KIV_API short OptionKeyDown(void) { return (short)cocoa_utils_optiondown(); }
extern "C" KIV_API short CtrlKeyDown(void) { return (short)cocoa_utils_ctrldown(); }
extern "C" short AlphaLockDown(void) { return (short)cocoa_utils_alphalockdown(); }
extern "C" KIV_API short IsKeyDown(long keycode) { return (short)cocoa_utils_keydown(keycode); }
extern "C" KIV_API short AnyKeyDown(void) { return 0; }
extern "C" short CmdPeriodDown(void) { return (short)cocoa_utils_cmdperioddown(); }
extern "C" short IsLeftMouseButtonDown(void) { return (short)cocoa_utils_leftmousebuttondown(); }

// Reads the modifiers once, so the bits all describe the same moment. Held keys are OR-ed
// together: command with shift gives 0x100 | 0x200 = 0x300, and no modifiers give 0.
extern "C" KIV_API unsigned short CurrentOptionKeysDown(void)
{
    unsigned m = input_state_modifiers();
    unsigned short bits = 0;
    if (m & INPUT_STATE_CMD)
        bits |= 0x100;
    if (m & INPUT_STATE_SHIFT)
        bits |= 0x200;
    if (m & INPUT_STATE_ALPHALOCK)
        bits |= 0x400;
    if (m & INPUT_STATE_OPTION)
        bits |= 0x800;
    if (m & INPUT_STATE_CTRL)
        bits |= 0x1000;
    return bits;
}

extern "C" KIV_API void movecursor(long packed)
{
    // The toolkit moves the pointer; without it there is none to move.
    if (!juce::MessageManager::getInstanceWithoutCreating())
        return;
    // The horizontal position sits in the high 16 bits and the vertical in the low 16. The int16_t
    // cast restores the sign, so points left of or above the origin survive: 0xFFF60014 gives x =
    // -10, y = 20.
    int x = (int16_t)(((unsigned long)packed >> 16) & 0xFFFF);
    int y = (int16_t)((unsigned long)packed & 0xFFFF);
    jmouse_setposition_global(x, y);
}

// ---- the old cursors: none of them is supported ----

namespace {
// Order matters: wind_setcursor indexes this with type - 1, so type 1 is arrowcursor and type 10
// diaggrowcursor.
const char* const kCursorNames[] = {"arrowcursor", "waitcursor",     "editcursor",
                                    "handcursor",  "crosscursor",    "pencilcursor",
                                    "blankcursor", "fourgrowcursor", "twogrowcursor",
                                    "diaggrowcursor"};

void not_supported(const char* name) { bug("%s: not supported", name); }
}  // namespace

// The range test keeps the index inside the ten names; other types, 0 included, return silently.
// Extra arguments are never read.
extern "C" KIV_API void wind_setcursor(short type, ...)
{
    if (type >= 1 && type <= 10)
        not_supported(kCursorNames[type - 1]);
}

extern "C" void arrowcursor(void) { not_supported("arrowcursor"); }
extern "C" void waitcursor(void) { not_supported("waitcursor"); }
extern "C" void editcursor(void) { not_supported("editcursor"); }
extern "C" void handcursor(void) { not_supported("handcursor"); }
extern "C" void crosscursor(void) { not_supported("crosscursor"); }
extern "C" void pencilcursor(void) { not_supported("pencilcursor"); }
extern "C" void blankcursor(void) { not_supported("blankcursor"); }
extern "C" void fourgrowcursor(void) { not_supported("fourgrowcursor"); }
extern "C" void twogrowcursor(void) { not_supported("twogrowcursor"); }
extern "C" void diaggrowcursor(void) { not_supported("diaggrowcursor"); }
extern "C" void nocursor(void) { not_supported("nocursor"); }
