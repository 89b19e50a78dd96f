// save_name.cpp: the save panel's last word on the name it returns. The
// suffix of the type is added before the panel closes, so the question
// about replacing a file is asked about the name really saved, and asked
// once: the toolkit's own question, about the name as typed, never comes.

#include "toolkit/save_name.h"

#include <strings.h>

#include <cstring>

#include "kiv/alerts.h"
#include "kiv/fileformats.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "toolkit/toolkit_hooks.h"
#include "toolkit/utf8_text.h"

namespace {

std::string suffix_of(const char* name)
{
    std::vector<char> out(strlen(name) + 1);
    fileformat_suffix(name, out.data());
    return out.data();
}

// The box's confirm button is the one that carries the browser's verb.
juce::Button* confirm_button(juce::FileBrowserComponent& browser)
{
    juce::Component* content = browser.getParentComponent();
    if (!content)
        return nullptr;
    for (auto* c : content->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*>(c);
            b && b->getButtonText() == browser.getActionVerb())
            return b;
    return nullptr;
}

// The format with the text put in; the translated format only when it
// fits, as sprintf_tr keeps it.
std::string format_tr(const char* format, const juce::String& text)
{
    std::vector<char> out(strlen(format) + text.getNumBytesAsUTF8() + 1);
    toolkit_hooks::sprintf_tr_text(out.data(), format, text.toRawUTF8());
    return out.data();
}

}  // namespace

std::string savename_suffixtoadd(const char* name, const SaveNameRule& rule)
{
    if (!rule.autoextension || !name || !*name)
        return {};
    std::vector<char> found(strlen(name) + 1);
    fileformat_typesuffix(name, found.data(), rule.types.data(), (short)rule.types.size());
    if (found[0])
        return {};
    // Callers suggest suffixes the registry may not know (".xml" for text,
    // ".kivswatches" for JSON): a name that keeps one is what they asked for.
    const std::string own = suffix_of(name);
    if (!own.empty() && strcasecmp(own.c_str(), suffix_of(rule.proposed.c_str()).c_str()) == 0)
        return {};
    t_symbol* first = nullptr;
    fileformat_typetofirstsuffix(rule.type, &first);
    return first ? first->name : "";
}

bool savename_askreplace(const juce::File& file)
{
    const std::string message =
        format_tr("\xe2\x80\x9c%s\xe2\x80\x9d already exists. Do you want to replace it?",
                  file.getFileName());
    const std::string explanation =
        format_tr("A file or folder with this name is already in \xe2\x80\x9c%s\xe2\x80\x9d. "
                  "Replacing it will overwrite its contents.",
                  file.getParentDirectory().getFullPathName());
    // Cancel comes first, so Return (which just confirmed the name) and
    // Escape both keep the file; Replace takes a deliberate choice.
    return toolkit_hooks::advise_explain(message.c_str(), explanation.c_str(),
                                          toolkit_hooks::str_tr("Cancel"),
                                          toolkit_hooks::str_tr("Replace"), nullptr)
           == 3;
}

void savename_confirm(juce::FileChooserDialogBox& box, juce::FileBrowserComponent& browser,
                      const SaveNameRule& rule)
{
    juce::Button* confirm = confirm_button(browser);
    if (!confirm)
        return;
    juce::Component::SafePointer<juce::FileChooserDialogBox> safe(&box);
    confirm->onClick = [safe, &browser, rule] {
        if (!safe || !browser.currentFileIsValid())
            return;
        const juce::File typed = browser.getSelectedFile(0);
        const std::string suffix =
            savename_suffixtoadd(typed.getFileName().toRawUTF8(), rule);
        const juce::File chosen =
            suffix.empty() ? typed
                           : typed.getSiblingFile(typed.getFileName()
                                                  + utf8_string(suffix.c_str()));
        if (chosen.exists() && !savename_askreplace(chosen))
            return;
        if (!safe)
            return;
        if (!suffix.empty())
            browser.setFileName(chosen.getRelativePathFrom(browser.getRoot()));
        safe->exitModalState(1);
    };
}
