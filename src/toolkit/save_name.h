// save_name.h: the save panel's last word on the name it returns: the
// suffix of the type added when the name has none, and the question asked
// before that name replaces what is already there.
#pragma once

#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/base.h"

struct SaveNameRule {
    bool autoextension = false;
    // What a name without a suffix of the types is saved as.
    t_fourcc type = 0;
    std::vector<t_fourcc> types;
    // The name the caller suggested.
    std::string proposed;
};

// The suffix to add to the file name ("" for none): with the automatic
// extension on, the first suffix the file-format registry has for the
// rule's type, unless the name already ends in a suffix of one of the types
// or in the suggested name's own suffix.
std::string savename_suffixtoadd(const char* name, const SaveNameRule& rule);

// Asks whether the save may replace the file or folder there: true for
// Replace, false for Cancel.
bool savename_askreplace(const juce::File& file);

// Takes over the box's confirm button, which Return and double clicks also
// press: the name gets its suffix, and when it names something that exists
// the user is asked first; Cancel there goes back to the box. The name box
// then holds the name that is returned.
void savename_confirm(juce::FileChooserDialogBox& box, juce::FileBrowserComponent& browser,
                      const SaveNameRule& rule);
