// text_filter.h: the text editor's input restrictions with a set of
// characters it refuses. The toolkit's own restriction keeps a length and a
// set of allowed characters only; this filter also drops forbidden ones. The
// editor runs every insertion through its filter, so typed and pasted text
// are filtered alike; text set by the program is not.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TextRestrictionFilter : public juce::TextEditor::InputFilter {
public:
    // A maximum length below 1 is none; empty allowed characters allow all.
    TextRestrictionFilter(int maxLength, const juce::String& allowed,
                          const juce::String& forbidden);
    // Keeps the allowed characters, then drops the forbidden ones, then cuts
    // what would pass the length.
    juce::String filterNewText(juce::TextEditor& editor, const juce::String& input) override;

private:
    int maxLength;
    juce::String allowed;
    juce::String forbidden;
};

// Gives the editor a filter of its own with those restrictions.
void texteditor_setinputrestrictions(juce::TextEditor& editor, int maxLength,
                                     const juce::String& allowed, const juce::String& forbidden);
