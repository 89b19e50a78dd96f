// patcher_toolbar.h: the toolbar at the bottom of a patcher window, built
// from a toolbar definition of the interface file named by the view's
// `toolbarid`.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "view/patcherview.h"
#include "view/view_clock.h"

struct t_jtoolbaritem;
struct t_jcommand;
class PatcherToolbarComponent;

// JUCE asks a factory for item ids and then has createItem build one component per id. The toolbar
// that asked takes ownership of what createItem returns, so the factory must not keep it for
// deletion.
class PatcherToolbarItemFactory : public juce::ToolbarItemFactory {
public:
    PatcherToolbarItemFactory(PatcherToolbarComponent* toolbar, t_patcherview* view,
                              t_symbol* id);
    void getAllToolbarItemIds(juce::Array<int>& ids) override;
    void getDefaultItemSet(juce::Array<int>& ids) override;
    juce::ToolbarItemComponent* createItem(int itemId) override;
    void updateToolbar();
    // The vector stores plain pointers, so clearing it frees none of the items it points to.
    // PatcherToolbarItemComponent also keeps a plain pointer to its item, so an item has to
    // outlive both.
    std::vector<t_jtoolbaritem*> items;

private:
    // Not owned. The toolbar holds the factory through factory_, so the pointer runs back to the
    // factory's own owner.
    PatcherToolbarComponent* toolbar_;
    t_patcherview* view_;
};

// The caption bubble under a toolbar item (and under boxes).
class ToolbarCaptionComponent : public juce::Component {
public:
    ToolbarCaptionComponent(const juce::String& text, bool enabled, bool statusBarShown);
    ~ToolbarCaptionComponent() override;
    void showBelow(juce::Component* c);
    void showBelowGlobalRect(int x, int y, int w, int h);
    void getShowBelowLocation(int& x, int& y, int& w, int& h) const;
    void setText(const juce::String& text);
    const juce::String& getText() const { return text_; }
    void updatePosition();
    void paint(juce::Graphics& g) override;

private:
    juce::String text_;
    juce::Font font_;
    bool enabled_;
    bool statusBarShown_;
    juce::Rectangle<int> anchor_;
};

class PatcherToolbarItemComponent : public juce::ToolbarItemComponent {
public:
    PatcherToolbarItemComponent(int id, t_jtoolbaritem* item, t_patcherview* view);
    ~PatcherToolbarItemComponent() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void clicked() override;
    bool getToolbarItemSizes(int depth, bool vertical, int& preferred, int& min,
                             int& max) override;
    void paintButtonArea(juce::Graphics& g, int w, int h, bool over, bool down) override;
    // Pure virtual in juce::ToolbarItemComponent, so it has to be defined for the class to be
    // instantiable, even with nothing to lay out.
    void contentAreaChanged(const juce::Rectangle<int>&) override {}

    void setState(t_atom_long value);
    t_atom_long getValue() const { return value_; }
    int getKind() const { return kind_; }
    t_jtoolbaritem* getItem() const { return item_; }
    void dialValueChanged();
    juce::String getCaption() const;
    void createCaptionComponent();
    void updateCaption();
    // Null while caption_ is empty. The item keeps ownership, so a caller must not delete the
    // bubble or hold the pointer past the item.
    ToolbarCaptionComponent* getCaptionComponent() const { return caption_.get(); }
    // Where the pointer goes back to after a dial drag (the press).
    juce::Point<int> getPressScreenPosition() const { return press_; }

private:
    t_jtoolbaritem* item_;
    t_jcommand* command_ = nullptr;
    t_patcherview* view_;
    int textWidth_ = 0;
    std::unique_ptr<juce::Drawable> normal_, down_;
    bool popsUp_ = false;
    int kind_ = 1;
    t_atom_long value_ = 0, max_ = 127;
    juce::Point<int> press_, last_;
    std::unique_ptr<ToolbarCaptionComponent> caption_;
};

// The timer is a private base, so outside code can't start or stop it. It can only ask through
// isRefreshing() whether the timer runs.
class PatcherToolbarComponent : public juce::Toolbar, private ViewTimer {
public:
    PatcherToolbarComponent(t_patcherview* view, t_symbol* id);
    ~PatcherToolbarComponent() override;
    void init();
    void toolbarChanged();
    void updateToolbar();
    void updateTimer();
    void setIsMouseInside(bool inside);
    bool isMouseInsideToolbar() const { return mouseInside_; }
    bool isWindowActive() const;
    PatcherToolbarItemComponent* getToolbarItemComponent(t_symbol* name) const;
    void getToolbarItemScreenBounds(t_symbol* name, t_rect* out) const;
    PatcherToolbarItemFactory* getFactory() const { return factory_.get(); }
    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;
    bool isRefreshing() const { return isTimerRunning(); }
    // The button that shows the items that do not fit, or null.
    juce::Button* getOverflowButton() const;

    // In milliseconds: 1000 / 333 gives about three refreshes a second.
    static constexpr int kRefreshMs = 333;

private:
    // A tick takes the same route as a direct call to updateToolbar(), so whatever that does must
    // be cheap enough to repeat while the timer runs.
    void timerCallback() override { updateToolbar(); }
    // Only declared here. Because mouse_ is a unique_ptr to this incomplete type, the toolbar's
    // constructor and destructor have to be defined where MouseWatch is complete; defaulting the
    // destructor in this header would not compile.
    struct MouseWatch;

    t_patcherview* view_;
    t_symbol* id_;
    // Members are destroyed before the juce::Toolbar base, which holds the item components. Items
    // still in the toolbar at that point outlive the factory, so their destructors must not reach
    // for it.
    std::unique_ptr<PatcherToolbarItemFactory> factory_;
    std::unique_ptr<MouseWatch> mouse_;
    bool mouseInside_ = false;
    bool wasActive_ = false;
};
