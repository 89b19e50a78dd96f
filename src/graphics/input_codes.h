// input_codes.h: the system's key, character and modifier codes from the
// toolkit's key presses and modifier keys, and back. The functions that take
// toolkit types are for code of the library only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "shell/toolkit_events.h"

// Modifier bits (the code set objects receive).
enum {
    kivmod_command = 1,
    kivmod_shift = 2,
    kivmod_control = 4,
    kivmod_option = 8,
    kivmod_leftbutton = 16,
    kivmod_rightbutton = 32,
    kivmod_middlebutton = 64,
    kivmod_contextclick = 128,
    kivmod_capslock = 256,
    kivmod_repeat = 512,
};

// On Linux, Ctrl gives command and Super gives control: JUCE's modifiers
// carry no Super and no caps lock, so those come as our extra bits
// (kivtk::ExtraModifiers).
long kiv_modifiers_from_juce_modifier_keys(const juce::ModifierKeys& mods, long isrepeat,
                                           int extra);
// The same with Super and caps lock of the event being handled now.
long kiv_modifiers_from_juce_modifier_keys(const juce::ModifierKeys& mods, long isrepeat);
// Toolkit modifiers and extra bits of a modifier set; 256 and 512 dropped.
juce::ModifierKeys juce_modifiers_from_kiv_modifiers(long modifiers, int* extra = nullptr);
long kiv_character_from_juce_keypress(const juce::KeyPress& press, int extra);
long kiv_character_from_juce_keypress(const juce::KeyPress& press);
// The modifiers of a key record: its repeat flag gives 512.
long kiv_modifiers_from_keyrecord(const kivtk::KeyRecord& record);

// The toolkit cursor of a cursor type; any value outside 0..18 is normal.
juce::MouseCursor::StandardCursorType jmouse_cursortype_to_juce_cursortype(long type);
