// text_filter.cpp: the input restrictions with forbidden characters.

#include "dataview/text_filter.h"

// Restricts what goes into a text editor by character sets and by length; an empty set or a length
// below 1 leaves that step out.
TextRestrictionFilter::TextRestrictionFilter(int maxLength_, const juce::String& allowed_,
                                             const juce::String& forbidden_)
    : maxLength(maxLength_), allowed(allowed_), forbidden(forbidden_)
{
}

juce::String TextRestrictionFilter::filterNewText(juce::TextEditor& editor,
                                                  const juce::String& input)
{
    juce::String t = input;
    if (allowed.isNotEmpty())
        t = t.retainCharacters(allowed);
    if (forbidden.isNotEmpty())
        t = t.removeCharacters(forbidden);
    // Cut last, so refused characters take no room: with a limit of 8, 6 characters present and 2
    // selected, 4 more fit.
    if (maxLength > 0) {
        // The selection is replaced by what is inserted, so it makes room.
        const int kept = editor.getTotalNumChars() - editor.getHighlightedRegion().getLength();
        t = t.substring(0, juce::jmax(0, maxLength - kept));
    }
    return t;
}

void texteditor_setinputrestrictions(juce::TextEditor& editor, int maxLength,
                                     const juce::String& allowed, const juce::String& forbidden)
{
    // The true hands the filter over to the editor, which deletes it.
    editor.setInputFilter(new TextRestrictionFilter(maxLength, allowed, forbidden), true);
}
