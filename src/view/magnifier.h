// magnifier.h: the application's one lens window, which shows the patcher
// under the mouse (or under the lens) at twice its size through a view of
// its own, kept in step with the view it magnifies.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/kernel.h"

// Ties a t_magnifier record to the JUCE component that draws the lens and takes the mouse over it.
// The record points at the component and at two patcher views, and the component keeps a pointer
// of the record's type as well as its own source and lens views. A settings button reports presses
// through a small listener interface, which the component implements, so a press can end in its
// settingsButtonClicked.
class PatcherComponent;
class PatcherMagnifierComponent;
struct _patcherview;

typedef struct _magnifier {
    // The object header comes first, so that a pointer to the record can be passed as a t_object*.
    t_object ob;
    PatcherMagnifierComponent* component;
    t_object* patcherview;
    t_object* floatingpatcherview;
} t_magnifier;

class SettingsButtonComponentListener {
public:
    virtual ~SettingsButtonComponentListener() = default;
    virtual void settingsButtonClicked() = 0;
};

class SettingsButtonComponent : public juce::Component {
public:
    explicit SettingsButtonComponent(SettingsButtonComponentListener& l) : listener_(l) {}
    // Acts on the press, not the release, so the listener runs while the mouse button is still
    // down.
    void mouseDown(const juce::MouseEvent&) override { listener_.settingsButtonClicked(); }
    void paint(juce::Graphics& g) override;

private:
    // Not owned: the listener has to outlive the button.
    SettingsButtonComponentListener& listener_;
};

class ClippedToPathComponent;

class PatcherMagnifierComponent : public juce::Component, public SettingsButtonComponentListener {
public:
    explicit PatcherMagnifierComponent(t_magnifier* owner);
    // Has to be defined where ClippedToPathComponent is a complete type, because destroying clip_
    // deletes one; here it is only declared.
    ~PatcherMagnifierComponent() override;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent&) override {}
    bool hitTest(int x, int y) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void settingsButtonClicked() override;

    void toggle();
    void positionMagnifier(juce::Point<int> mouse);
    void updateWithCurrentPosition();
    void updateWithScreenPosition(juce::Point<int> p);
    juce::Component* findComponentAt(juce::Point<int> p);
    void createPatcherview();
    void freePatcherview();
    void centerMagnifierOnPosition(juce::Point<int> p);
    void synchronizeAttr(t_symbol* name, bool fromSource);
    void synchronizeAttributes();
    bool isAttrSynchronized(t_symbol* name) const;

    int mode() const { return mode_; }
    void setMode(int m);
    struct _patcherview* sourceView() const { return sourceview_; }
    struct _patcherview* lensView() const { return lensview_; }
    // Dereferences clip_ without a test, so it may be called only once the clip component exists.
    ClippedToPathComponent& lensClip() { return *clip_; }
    bool copying() const { return copying_; }
    void setCopying(bool on) { copying_ = on; }

private:
    bool pressIsOnLens(juce::Component* pressed, juce::Point<float> local) const;

    t_symbol* syncattrs_[4];
    t_magnifier* magnifier_;
    int mode_ = 1;
    std::unique_ptr<SettingsButtonComponent> settings_;
    std::unique_ptr<ClippedToPathComponent> clip_;
    float thickness_ = 5;
    juce::Path handle_;
    juce::Path lens_;
    int dragstart_[2] = {0, 0};
    PatcherComponent* sourcecanvas_ = nullptr;
    struct _patcherview* sourceview_ = nullptr;
    struct _patcherview* lensview_ = nullptr;
    bool ignoredrag_ = false;
    bool copying_ = false;
};

extern "C" {
void magnifier_initclass(void);
void magnifier_toggle(void);
void magnifier_shutdown(void);
}

// The application's magnifier, or null before the first toggle.
t_magnifier* magnifier_get(void);
