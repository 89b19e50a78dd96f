// pending.cpp: stands in for the tool windows not built yet.

#include "tools/pending.h"

#include <algorithm>
#include <atomic>

#include "kiv/classes.h"
#include "kiv/dispatch.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"

// ---- the text editor (patcher file loading) ----
extern "C" void jed_binbuf(void*) {}

extern "C" void jed_openfile(const char*, short) {}

// ---- File Preferences (start-up sequence) ----
extern "C" void filepreferences_initclass(void) {}

// ---- the File Preferences window's row list (search-path rows) ----
// No window yet, so there is no list to refresh; the calls are counted so
// that callers can be held to when they ask.
namespace {
std::atomic<long> s_filepreferences_updates{0};
}  // namespace

extern "C" void filepreferences_update(void) { s_filepreferences_updates++; }

extern "C" long filepreferences_updatecount(void) { return s_filepreferences_updates.load(); }

// ---- text editor windows (clipboard) ----
extern "C" struct object* jed_new(struct object*, long)
{
    if (!class_findbyname(gensym("nobox"), gensym("jed")))
        return nullptr;
    return (struct object*)object_new(gensym("nobox"), gensym("jed"));
}

// ---- the find bar (patcher window frame) ----
FindComponent::FindComponent(bool selectAllShown) : selectAll_(selectAllShown)
{
    setSize(0, kHeight);
    addAndMakeVisible(field_);
    field_.onTextChange = [this] { tellMaster("findtextchanged"); };
    field_.onReturnKey = [this] { tellMaster("findreturnkeypressed"); };
    field_.onEscapeKey = [this] { tellMaster("finddoneclicked"); };
}

void FindComponent::activateFind(bool show)
{
    setVisible(show);
    if (show && isShowing()) {
        field_.selectAll();
        field_.grabKeyboardFocus();
    }
}

void FindComponent::setFindText(const juce::String& text)
{
    field_.setText(text, juce::dontSendNotification);
}

void FindComponent::tellMaster(const char* selector)
{
    if (master_ && zgetfn(master_, gensym(selector)))
        object_method(master_, gensym(selector));
}

void FindComponent::resized() { field_.setBounds(8, 3, std::max(0, getWidth() / 2 - 8), 20); }

void FindComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(232, 232, 232)); }
