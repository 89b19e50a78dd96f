// modal_answer.h: modal loops answered from inside themselves: a watch that
// acts on the modal component once one is up, and the file dialog's answer,
// a file or folder named and confirmed.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "support/timer_looks.h"

inline bool no_modal() { return juce::Component::getCurrentlyModalComponent() == nullptr; }

// Acts on the modal component once one is up, from its own loop; until
// then the watch looks again a few milliseconds on, unless `stopped` says
// the call that would have run the loop has returned. A look posted straight
// back would run in the same pass of the message queue, which never returns
// while the watch keeps posting.
inline void on_modal(std::function<void(juce::Component*)> act,
                     std::function<bool()> stopped = [] { return false; })
{
    timer_look(5, [act, stopped] {
        if (stopped())
            return;
        if (juce::Component* m = juce::Component::getCurrentlyModalComponent()) {
            act(m);
            return;
        }
        on_modal(act, stopped);
    });
}

template <typename T>
T* child_of(juce::Component* in, const std::function<bool(T*)>& wanted = {})
{
    if (!in)
        return nullptr;
    for (juce::Component* c : in->getChildren()) {
        if (auto* t = dynamic_cast<T*>(c); t && (!wanted || wanted(t)))
            return t;
        if (T* deeper = child_of<T>(c, wanted))
            return deeper;
    }
    return nullptr;
}

// Names a file or folder in the file dialog up and confirms it, as its
// button does once the name is one it may choose.
inline void choose_in_dialog(juce::Component* modal, const std::string& folder, const char* name)
{
    auto* browser = child_of<juce::FileBrowserComponent>(modal);
    if (browser) {
        browser->setRoot(juce::File(folder));
        browser->setFileName(name);
    }
    if (!browser || !browser->currentFileIsValid()) {
        ADD_FAILURE() << "no file dialog, or " << name << " is not in it";
        modal->exitModalState(0);
        return;
    }
    modal->exitModalState(1);
}
