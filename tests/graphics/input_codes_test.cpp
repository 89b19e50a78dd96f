// The system's key, character and modifier codes from the toolkit's, and
// back; cursor types.

#include <gtest/gtest.h>

#include "graphics/input_codes.h"
#include "kiv/jgraphics.h"

// Checks the conversions between the toolkit's key presses, modifier flags and cursor types and
// the system's own numbers. Fixed tables go through plain conversion functions, so the tests share
// no state and can run in any order. Keys and modifiers are also converted back where the way back
// keeps enough information.
TEST(KeyCodes, LettersGoLowerCaseAndSpecialKeysNegative)
{
    using K = juce::KeyPress;
    const std::pair<long, long> cases[] = {
        {'Q', 'q'}, {'q', 'q'}, {'1', '1'}, {K::spaceKey, -2}, {K::escapeKey, -3},
        {K::returnKey, -4}, {K::upKey, -9}, {K::F1Key, -17}, {K::F16Key, -32},
        {K::numberPad0, -33}, {K::rewindKey, -54},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kiv_keycode_from_juce_keycode(c.first), c.second) << c.first;
        // Letters are skipped on the way back because case is lost: 'Q' and 'q' both give 'q'.
        if (c.second < 0) {
            EXPECT_EQ(juce_keycode_from_kiv_keycode(c.second), c.first) << c.second;
        }
    }
    // -1 and -55 lie just outside the tested codes -2 to -54 and come back unchanged.
    EXPECT_EQ(juce_keycode_from_kiv_keycode(-1), -1);
    EXPECT_EQ(juce_keycode_from_kiv_keycode(-55), -55);
}

TEST(KeyCodes, CharactersOfKeysAndControlLetters)
{
    using K = juce::KeyPress;
    const int super = kivtk::superModifier;
    struct Case {
        juce::KeyPress press;
        int extra;
        long character;
    };
    // Super folds a plain letter to its control code, 'c' being 99 and 99 - 96 = 3, but leaves the
    // alt character 0x00e7 alone.
    const Case cases[] = {
        {K('c', juce::ModifierKeys(), 'c'), super, 3},  // Super is the control key
        {K('c', juce::ModifierKeys::altModifier, 0x00e7), super, 0x00e7},
        {K('c', juce::ModifierKeys::ctrlModifier, 'c'), 0, 'c'},
        {K(K::F11Key), 0, 16},
        {K(K::F13Key, juce::ModifierKeys(), 0), 0, 0},
        {K(K::upKey), 0, 30},
        {K(K::deleteKey), 0, 127},
        {K(K::pageDownKey), 0, 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kiv_character_from_juce_keypress(c.press, c.extra), c.character)
            << c.press.getTextDescription();
    for (long quiet : {1L, 4L, 11L, 12L, 16L, 28L, 29L, 30L, 31L, 127L})
        EXPECT_EQ(juce_textcharacter_from_kiv_character(quiet), 0) << quiet;
    EXPECT_EQ(juce_textcharacter_from_kiv_character('a'), 'a');
}

TEST(Modifiers, ClicksAndKeysGiveTheSystemsBits)
{
    using M = juce::ModifierKeys;
    const int super = kivtk::superModifier, caps = kivtk::capsLockModifier;
    struct Case {
        int flags;
        int extra;
        long repeat;
        long modifiers;
    };
    // The sums are bits: 160 = 128 + 32, 148 = 128 + 16 + 4, 10 = 8 + 2.
    const Case cases[] = {
        {M::rightButtonModifier, 0, 0, 160},
        {M::leftButtonModifier, super, 0, 148},
        {M::ctrlModifier, 0, 0, 1},
        {M::shiftModifier | M::altModifier, 0, 0, 10},
        {M::middleButtonModifier, caps, 1, 64 + 256 + 512},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kiv_modifiers_from_juce_modifier_keys(M(c.flags), c.repeat, c.extra), c.modifiers)
            << c.flags;
    int extra = 0;
    auto back = juce_modifiers_from_kiv_modifiers(128, &extra);
    EXPECT_TRUE(back.isRightButtonDown());
    EXPECT_EQ(extra, super);
    // extra still holds super from the call before, so the 0 below proves it is overwritten; 256
    // and 512 leave no flag behind.
    back = juce_modifiers_from_kiv_modifiers(1 | 2 | 8 | 256 | 512, &extra);
    EXPECT_EQ(back.getRawFlags(), M::ctrlModifier | M::shiftModifier | M::altModifier);
    EXPECT_EQ(extra, 0);
}

TEST(Cursors, TypesMapByTableAndOthersAreNormal)
{
    using C = juce::MouseCursor;
    EXPECT_EQ(jmouse_cursortype_to_juce_cursortype(0), C::NoCursor);
    EXPECT_EQ(jmouse_cursortype_to_juce_cursortype(1), C::NormalCursor);
    EXPECT_EQ(jmouse_cursortype_to_juce_cursortype(3), C::IBeamCursor);
    EXPECT_EQ(jmouse_cursortype_to_juce_cursortype(18), C::BottomRightCornerResizeCursor);
    // Unmapped numbers get the same answer as type 1.
    EXPECT_EQ(jmouse_cursortype_to_juce_cursortype(25), C::NormalCursor);
    EXPECT_EQ(jmouse_cursortype_to_juce_cursortype(-1), C::NormalCursor);
}
