// toplevel_window.h: the toolkit window behind every window object: a
// DocumentWindow with the native title bar, placed on a cascade, built from
// the window object's style switches and coloured by its owner.
#pragma once

#include <optional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "shell/jwind.h"

// Limits interactive resizing by the size of one child rather than of the
// window; it also tells whether our own resizer is being dragged.
class ChildComponentBoundsConstrainer : public juce::ComponentBoundsConstrainer {
public:
    void setChild(juce::Component* c) { child_ = c; }
    void checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                     const juce::Rectangle<int>& limits, bool top, bool left, bool bottom,
                     bool right) override;
    void resizeStart() override { sizing_ = true; }
    void resizeEnd() override { sizing_ = false; }
    bool isUserSizing() const { return sizing_; }

private:
    juce::Component::SafePointer<juce::Component> child_;
    bool sizing_ = false;
};

// The system's extra window style bits.
enum { kivwindow_floating = 0x800, kivwindow_notitlebar = 0x1000, kivwindow_hud = 0x2000 };

class KivTopLevelWindow : public juce::DocumentWindow, private juce::AsyncUpdater {
public:
    KivTopLevelWindow(t_jwind* wind, t_object* owner);
    ~KivTopLevelWindow() override;

    void setName(const juce::String& name) override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void focusGained(FocusChangeType) override {}
    void focusLost(FocusChangeType) override {}
    void resized() override;
    void moved() override;
    void broughtToFront() override;
    void activeWindowStatusChanged() override;
    int getDesktopWindowStyleFlags() const override;
    juce::BorderSize<int> getBorderThickness() override { return {}; }
    void closeButtonPressed() override;

    // Rebuilds the native window; postponed while `exec` runs.
    void recreateDesktopWindow();

    void makeVisible();
    void makeInvisible(long flag);
    void updateComponent();
    void setTopmost(bool on);
    void setReallyFullScreen(bool on);
    void moveIfOffDisplay();
    void updateDirty();
    void updateTitle();
    void setProxyIcon();
    void updateBackgroundColor();
    juce::Colour getOwnerBackgroundColor() const;
    void releaseCascadeSlot();

    // The maximised state of its own beside minimised and full screen.
    void setMaximised(bool on);
    bool isMaximised() const;

    // The owner's area: the window less the menu bar at its top. The bar
    // adds to the window, so the owner keeps the size it asks for.
    juce::Rectangle<int> getOwnerArea() const;
    // The owner's area as asked for when that was larger than a window can
    // be, while the window stands at the size it was cut to; else the area.
    juce::Rectangle<int> getAskedOwnerArea() const;
    void setOwnerArea(juce::Rectangle<int> area);
    void setOwnerSize(int width, int height);
    // The program placed the window there (its bounds' corner).
    void followPlace(juce::Point<int> position);

    t_jwind* wind() const { return wind_; }
    t_object* owner() const { return owner_; }
    ChildComponentBoundsConstrainer& constrainer() { return constrainer_; }
    int cascadeSlot() const { return slot_; }

    bool floating = false;
    bool notitle = false;
    bool reallyFullScreen = false;
    bool zoomButton = true, closeButton = true, minimiseButton = true;
    bool recreateRequested = false;
    bool recreatePostponed = false;
    bool hud = false;
    // How often the native window was rebuilt.
    int recreations = 0;
    // A JUCE call made a new peer (a change of the resizable switch): our
    // native styles and event data go onto it.
    void peerRecreated();

    // True while a window's title is being set (menu updates skip it).
    static bool settingName;

private:
    void handleAsyncUpdate() override;
    void applyNativeStyle();
    void placeAsAskedOnceShown();
    void showForTheFirstTime(juce::Rectangle<int> bounds);
    void paintWithTheMap();
    void fitMenuBar();

    t_jwind* wind_;
    t_object* owner_;
    ChildComponentBoundsConstrainer constrainer_;
    int slot_ = 127;
    bool dirtyMark_ = false;
    bool maximised_ = false;
    juce::Rectangle<int> normalBounds_;
    bool paintOpen_ = false;
    // The height of the menu bar the window's bounds make room for, and
    // whether a change of the bar waits to be fitted.
    int menuBar_ = 0;
    bool menuBarFitPending_ = false;
    // Whether the next showing puts the content, not the frame's corner, at
    // the window's position: true until the manager has framed the native
    // window and let it go at the frame's corner.
    bool showByClientArea_ = true;
    // The window's bounds as it was let go at its frame's corner: the
    // server then tells the toolkit that corner as the window's place.
    std::optional<juce::Rectangle<int>> letGoBounds_;
    // Where a window shown for the first time asked to be, until it is shown.
    std::optional<juce::Point<int>> askedPlace_;
    // The owner's area last asked for larger than a window can be, and the
    // area the window was cut to.
    struct Cut {
        juce::Rectangle<int> asked, cut;
    };
    std::optional<Cut> cut_;
};

// Test access: the number of windows holding each cascade position.
int toplevel_cascadecount(int slot);
