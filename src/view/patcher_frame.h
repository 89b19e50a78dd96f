// patcher_frame.h: the content of a patcher window: bookmarks bar, message
// bar, find bar, canvas (or tabs), status bar and toolbar stacked top to
// bottom, with a side drawer on the right. Showing a bar or the drawer grows
// the window around the canvas in a short animation.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "view/animation_sequence.h"
#include "view/patcher_component.h"
#include "view/subpatcher_tabs.h"
#include "view/patcherview.h"
#include "view/window_bars.h"

class PatcherComponent;
class PatcherTabbedComponent;
class PatcherToolbarComponent;
class DividerComponent;
class DrawerComponent;
class FindComponent;
class PatcherFrameComponent;

// Gets focus news by two routes: the Component callbacks cover this container and its children,
// while FocusChangeListener reports focus moves across the whole application.
class PatcherFrameComponentFocusContainer : public juce::Component,
                                            public juce::FocusChangeListener {
public:
    explicit PatcherFrameComponentFocusContainer(PatcherFrameComponent* frame);
    ~PatcherFrameComponentFocusContainer() override;
    void focusGained(FocusChangeType cause) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    void globalFocusChanged(juce::Component* focused) override;

private:
    // Not owned. The frame holds this container in focus_, so the pointer must not be used once
    // the frame is gone.
    PatcherFrameComponent* frame_;
    // Turns null by itself when the remembered component is deleted, so test it before giving
    // focus back.
    juce::Component::SafePointer<juce::Component> lastFocused_;
};

class BookmarksBarComponent : public juce::Component {
public:
    // The frame argument is ignored. The bar starts 0 wide and 26 high, so it shows nothing until
    // a layout gives it a width.
    explicit BookmarksBarComponent(PatcherFrameComponent*) { setBounds(0, 0, 0, 26); }
    void paint(juce::Graphics& g) override;
};

// Owns the bars, toolbar, divider and drawer through unique_ptr, but refers to the canvas and tabs
// through SafePointer. Code using either of those two must expect null, even if an earlier call
// returned a component.
class PatcherFrameComponent : public juce::Component,
                              public juce::ComponentListener,
                              public MessageBarComponentListener,
                              public juce::ChangeListener {
public:
    explicit PatcherFrameComponent(t_patcherview* view);
    // Several unique_ptr members point to types that this header forward declares. Deleting them
    // needs the full types, so the destructor's body belongs where those are defined.
    ~PatcherFrameComponent() override;

    void resized() override;
    juce::Rectangle<int> getBoundsForPatcherComponentBounds(juce::Rectangle<int> r) const;
    bool isFindVisible() const;
    void setFindVisible(bool show, bool selectAllShown);
    void setToolbarVisible(bool visible);
    void setStatusbarVisible(bool visible);
    void setBookmarksBarVisible(bool visible);
    void toolbarChanged();
    void invalidateToolbar();
    void updateToolbarTimer();
    void updateTabs();
    void updateObtrusiveErrors();
    void openDrawer(juce::Component* content);
    void closeDrawer();
    void updateDrawerButtonState(t_symbol* name);
    void getMonitorRectReducedByWindowBorders(juce::Rectangle<int>& r) const;
    void ensureWindowIsStillOnMonitor();

    void componentMovedOrResized(juce::Component& c, bool wasMoved, bool wasResized) override;
    void messageBarClicked(MessageBarComponent* bar) override;
    void messageBarClearButtonClicked(MessageBarComponent* bar) override;
    void messageBarLinkButtonClicked(MessageBarComponent* bar,
                                     juce::HyperlinkButton* button) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    t_patcherview* getView() const { return view_; }
    PatcherComponent* getCanvas() const { return canvas_.getComponent(); }
    PatcherTabbedComponent* getTabs() const { return tabs_.getComponent(); }
    // The toolbar's refresh asks for this first and falls back to the frame's own view object when
    // it gets null.
    t_object* getCurrentTabPatcherview() const;
    PatcherToolbarComponent* getToolbar() const { return toolbar_.get(); }
    // Tells whether a toolbar object exists, not whether it is showing.
    bool hasToolbar() const { return toolbar_ != nullptr; }
    StatusBarComponent* getStatusBar() const { return statusbar_.get(); }
    MessageBarComponent* getMessageBar() const { return messagebar_.get(); }
    BookmarksBarComponent* getBookmarksBar() const { return bookmarks_.get(); }
    FindComponent* getFindBar() const { return findbar_.get(); }
    DividerComponent* getDivider() const { return divider_.get(); }
    DrawerComponent* getDrawer() const { return drawer_.get(); }
    bool isDrawerOpen() const { return drawerOpen_; }
    bool isTransitionRunning() const { return transition_; }
    // Hands out the member itself, so callers act on the frame's own sequence and must not keep
    // the reference longer than the frame.
    ComponentAnimationSequence& getSequence() { return sequence_; }

private:
    juce::Component* window() const;
    juce::Component* column() const;
    void animateWindowTo(juce::Rectangle<int> target);
    juce::Rectangle<int> transitionTarget();

    t_patcherview* view_;
    // Neither tabs_ nor canvas_ keeps its component alive; ownedTabs_ below is the member that
    // does so for a tabbed component.
    juce::Component::SafePointer<PatcherTabbedComponent> tabs_;
    juce::Component::SafePointer<PatcherComponent> canvas_;
    // Members are destroyed in reverse order, so unless they are reset earlier, ownedTabs_ and the
    // drawer go before the toolbar, and the bookmarks bar goes last. The Component base is still
    // intact then, which lets each child detach from its parent.
    std::unique_ptr<BookmarksBarComponent> bookmarks_;
    std::unique_ptr<MessageBarComponent> messagebar_;
    std::unique_ptr<FindComponent> findbar_;
    std::unique_ptr<StatusBarComponent> statusbar_;
    std::unique_ptr<PatcherFrameComponentFocusContainer> focus_;
    std::unique_ptr<PatcherToolbarComponent> toolbar_;
    std::unique_ptr<DividerComponent> divider_;
    std::unique_ptr<DrawerComponent> drawer_;
    std::unique_ptr<PatcherTabbedComponent> ownedTabs_;
    bool transition_ = false;
    bool fitToMonitor_ = false;
    bool drawerOpen_ = false;
    bool bookmarksOn_ = false;
    bool bookmarksTransition_ = false;
    bool statusOn_ = false;
    bool statusTransition_ = false;
    // The one flag here that starts true: a new frame counts its toolbar as on, while the
    // bookmarks bar, status bar and drawer start off.
    bool toolbarOn_ = true;
    bool fullScreen_ = false;
    ComponentAnimationSequence sequence_;
    juce::Rectangle<int> windowAtStart_;
    bool relaidSinceDrawer_ = false;
    juce::Rectangle<int> canvasAtDrawer_;
};
