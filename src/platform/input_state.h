// input_state.h: the system log entry, the pointer and the state of keys and
// the mouse button, asked of the X server directly (not through events), so
// they answer on any thread and while no window of ours has the focus.
// Without a display every query answers 0.
#pragma once

extern "C" {

// Writes a text to the system log as one entry.
void cocoa_utils_outputdebugstring(const char* text);

// Hides the pointer over the whole screen, and shows it again once every
// hide has been matched by a show.
void cocoa_utils_hidecursor(void);
void cocoa_utils_showcursor(void);
// 1 while the server holds the pointer hidden for us.
long cocoa_utils_cursorhidden(void);

// 1 while the left mouse button is down.
long cocoa_utils_leftmousebuttondown(void);
// 1 while the key of that X keycode (the code key presses carry) is down.
long cocoa_utils_keydown(long keycode);
// 1 while the key is down: Ctrl is command, Shift, Alt is option, Super is
// control. Caps Lock: 1 while it is on.
long cocoa_utils_cmddown(void);
long cocoa_utils_shiftdown(void);
long cocoa_utils_alphalockdown(void);
long cocoa_utils_optiondown(void);
long cocoa_utils_ctrldown(void);
// 1 only when a window of this process is active and Ctrl and period are
// both down; 0 without the toolkit.
long cocoa_utils_cmdperioddown(void);

enum {
    INPUT_STATE_CMD = 1,
    INPUT_STATE_SHIFT = 2,
    INPUT_STATE_ALPHALOCK = 4,
    INPUT_STATE_OPTION = 8,
    INPUT_STATE_CTRL = 16
};
// The five modifiers above at one reading of the server.
unsigned input_state_modifiers(void);

}  // extern "C"
