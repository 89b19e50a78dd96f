// dataview_text_filter_test.cpp: the text editor's input restrictions with
// forbidden characters, on text typed key by key and on pasted text.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "dataview/text_filter.h"

namespace {

struct Restriction {
    int maxLength;
    const char* allowed;
    const char* forbidden;
    const char* before;  // set by the program, never filtered
    const char* input;
    const char* after;
};

void type(juce::TextEditor& e, const juce::String& text)
{
    for (juce::juce_wchar c : text)
        e.keyPressed(juce::KeyPress((int)c, juce::ModifierKeys(), c));
}

void paste(juce::TextEditor& e, const juce::String& text)
{
    juce::SystemClipboard::copyTextToClipboard(text);
    e.paste();
}

const Restriction kRestrictions[] = {
    // Forbidden characters go, wherever they stand.
    {0, "", ";,", "", "a;b,c;", "abc"},
    // Nothing forbidden, nothing allowed: all of it.
    {0, "", "", "", "a;b c", "a;b c"},
    // First the allowed are kept, then the forbidden dropped.
    {0, "0123456789.", ".", "", "1.5x2", "152"},
    // The length counts what is left after the filter.
    {3, "", "x", "", "axbxcd", "abc"},
    {4, "", ";", "ab", ";c;d;e", "abcd"},
    // Text the program set stays as it is; typing adds after it.
    {0, "", ";", "a;b", ";c", "a;bc"},
    // Text full already: nothing more goes in.
    {2, "", "", "ab", "c", "ab"},
    // Characters outside the ASCII range are forbidden as any.
    {0, "", "\xc3\xa9", "", "caf\xc3\xa9s", "cafs"},
};

TEST(TextRestriction, TypedAndPastedTextLoseTheForbiddenCharacters)
{
    for (const Restriction& k : kRestrictions) {
        for (bool pasted : {false, true}) {
            SCOPED_TRACE(std::string(k.input) + (pasted ? " pasted" : " typed"));
            juce::TextEditor e;
            e.setText(juce::String::fromUTF8(k.before), false);
            e.moveCaretToEnd();
            texteditor_setinputrestrictions(e, k.maxLength, juce::String::fromUTF8(k.allowed),
                                            juce::String::fromUTF8(k.forbidden));
            const juce::String input = juce::String::fromUTF8(k.input);
            if (pasted)
                paste(e, input);
            else
                type(e, input);
            EXPECT_EQ(e.getText().toStdString(), std::string(k.after));
        }
    }
}

TEST(TextRestriction, ASelectionReplacedByTheInputMakesRoomWithinTheLength)
{
    juce::TextEditor e;
    e.setText("abc", false);
    texteditor_setinputrestrictions(e, 3, "", "-");
    e.setHighlightedRegion({1, 3});
    paste(e, "-x-y-z");
    EXPECT_EQ(e.getText(), "axy");
}

}  // namespace
