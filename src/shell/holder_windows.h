// holder_windows.h: the borderless windows that hold a patcher view other
// than a document window: palettes (jpatcherholder) and pop-ups
// (jpopupholder), and the follower that keeps a window next to another.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/base.h"

extern "C" {
void jpatcherholder_initclass(void);
void jpopupholder_initclass(void);
}

// Keeps a component next to a top-level component as that one moves,
// resizes, comes to front, hides or shows. Edge bits: 0x1 follows the left
// edge (else the right), 0x4 the top edge (else the bottom).
class WindowFollower : public juce::ComponentListener {
public:
    WindowFollower(juce::Component* follower, juce::Component* followed, int edges);
    ~WindowFollower() override;
    juce::Component* followed() const { return followed_; }

    void componentMovedOrResized(juce::Component& c, bool moved, bool resized) override;
    void componentBroughtToFront(juce::Component& c) override;
    void componentVisibilityChanged(juce::Component& c) override;
    void componentBeingDeleted(juce::Component& c) override;

private:
    juce::Component* follower_;
    juce::Component* followed_;
    int edges_;
    juce::Rectangle<int> last_;
};

// Platform glue: makes a window's native window a child (transient) of
// another's, so the window manager keeps them together; and undoes it.
void AssociateWithParent(juce::Component* child, juce::Component* parent);
void DisassociateFromParent(juce::Component* child);

// The palette's click screen, for tests that look at what it tracks.
struct PatcherClickScreenState {
    t_object* trackedbox;
    t_symbol* caption;
    juce::Component* protobutton;
};
bool jpatcherholder_clickscreen_state(t_object* holder, PatcherClickScreenState* state);
