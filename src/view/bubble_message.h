// bubble_message.h: speech bubbles: small always-on-top desktop windows with
// a dark rounded body and an arrow at a point or a rectangle, holding a
// short text, used for labels, assistance, probes, watchpoint values and the
// pop-up texts of built-in objects.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "kiv/kernel.h"
#include "view/view_clock.h"

class BoxComponent;

// Appends the bubble outline: a rounded body with an arrow on one side
// (0 top, 1 left, 2 bottom, 3 right) at `where` (0..1) along it, its base
// `arrowWidth` wide, its tip at `tip`.
void bubble_outline(juce::Path& p, juce::Rectangle<float> body, float corner,
                    juce::Point<float> tip, int side, float where, float arrowWidth);

class MyBubbleComponent : public juce::Component {
public:
    MyBubbleComponent();
    ~MyBubbleComponent() override = default;

    virtual void getContentSize(int& width, int& height) = 0;
    virtual void paintContent(juce::Graphics& g, int width, int height) = 0;

    void setPosition(juce::Rectangle<int> r);
    void setPosition(int x, int y, juce::Rectangle<int> r);
    void getAvailableSpace(int& left, int& right, int& above, int& below, juce::Rectangle<int> r);
    void updatePathAndBounds(juce::Point<float> tip, juce::Rectangle<int> content, int side);
    void paint(juce::Graphics& g) override;

    void setMargins(int x, int y, int extraBottom);
    void setMinimumWidth(int w) { minimumWidth = w; }
    void setRound(float corner) { cornerSize = corner; }
    void setShowBubble(bool on) { showBubble = on; }
    void setUseCircle(bool on, double radius, float ring, bool cold);

    // The side the arrow took at the last placement, and the content area.
    int arrowSide() const { return side_; }
    juce::Rectangle<int> getContentArea() const { return contentArea; }

protected:
    juce::Colour outlineColour;
    juce::Path bubblePath;
    juce::Rectangle<int> contentArea;
    float cornerSize = 3;
    int marginX = 16, marginY = 16;
    bool useCircle = false;
    double circleRadius = 0;
    float ringWidth = 3;
    int extraBottom = 0;
    int minimumWidth = 0;
    juce::Path circlePath;
    juce::Colour circleColour;
    bool showBubble = true;

private:
    void contentSize(int& w, int& h);
    int side_ = -1;
};

class MyBubbleMessageComponent;

// A dot left of the text that lights for 175 ms at every new text.
class ActivityIndicator : public ViewTimer {
public:
    explicit ActivityIndicator(MyBubbleMessageComponent* owner) : owner_(owner) {}
    void paint(juce::Graphics& g, int width, int height);
    void light();
    void timerCallback() override;
    bool isLit() const { return lit_; }

private:
    MyBubbleMessageComponent* owner_;
    bool lit_ = false;
};

class MyBubbleMessageComponent : public MyBubbleComponent, public juce::ComponentListener {
public:
    MyBubbleMessageComponent();
    ~MyBubbleMessageComponent() override;

    void setText(const juce::String& text);
    void showAt(juce::Rectangle<int> r, const juce::String& text);
    void showAt(int x, int y, juce::Rectangle<int> r, const juce::String& text);
    void showAt(juce::Component* c, const juce::String& text);
    void fadeIn();
    // Fades out and deletes itself, or deletes itself at once.
    void deleteMe();
    virtual void timerCallback(int id);
    virtual void paintExtraContent(juce::Graphics&) {}

    void setFadeTimes(int in, int out)
    {
        fadeInTime = in;
        fadeOutTime = out;
    }
    void setMessageDuration(int ms) { messageDuration = ms; }
    void setUseActivityIndicator(bool on);

    void getContentSize(int& width, int& height) override;
    void paintContent(juce::Graphics& g, int width, int height) override;
    void paint(juce::Graphics& g) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;

    void componentMovedOrResized(juce::Component&, bool, bool) override;
    void componentBeingDeleted(juce::Component&) override;
    void componentVisibilityChanged(juce::Component&) override;
    void componentParentHierarchyChanged(juce::Component&) override;

    double getOpacity() const { return opacity; }
    double getTargetOpacity() const { return targetOpacity; }
    bool isFading() const { return fadeTimer_.isTimerRunning(); }
    bool isWaitingToEnd() const { return endTimer_.isTimerRunning(); }
    juce::Component* getTarget() const { return target; }
    ActivityIndicator* getActivityIndicator() const { return activityIndicator.get(); }
    const juce::TextLayout& getTextLayout() const { return textLayout; }
    const juce::String& getText() const { return text_; }

    // Whether the process counts as being in front, and whether every corner
    // of the rectangle shows the given window: a bubble at a covered box is
    // placed but not shown.
    static bool appIsInFront();
    static bool cornersShow(juce::Component* top, juce::Rectangle<int> screen,
                            juce::Component* ignore);

protected:
    juce::Colour textColour;
    juce::Font font;
    juce::TextLayout textLayout;
    juce::Image snapshot;
    int fadeInTime = 0, fadeOutTime = 0, messageDuration = 0;
    bool mouseOver = false;
    juce::Component* target = nullptr;
    bool deleteWhenFaded = false;
    double opacity = 1, targetOpacity = 0;
    int fadeStepInterval = 33;
    double fadeEndTime = 0;
    std::unique_ptr<ActivityIndicator> activityIndicator;

private:
    void layout(const juce::String& text);
    void updatePosition();
    juce::String text_;
    void forgetTarget();
    void takeSnapshot();
    ViewCallbackTimer fadeTimer_{[this] { timerCallback(0); }};
    ViewCallbackTimer endTimer_{[this] { timerCallback(1); }};
};

// The bubble of the "popup" functions: points at a box, takes clicks,
// stays 1,500 ms and fades out over 250 ms.
class PopupComponent : public MyBubbleMessageComponent {
public:
    explicit PopupComponent(BoxComponent* box);
    void show(const juce::String& text);
    BoxComponent* boxComponent;
};

// The handle the popup functions give their callers; its end deletes the
// bubble it still holds.
struct Popper {
    juce::Component::SafePointer<PopupComponent> bubble;
    ~Popper()
    {
        if (auto* b = bubble.getComponent())
            delete b;
    }
};

extern "C" {
// A new, empty handle for texts next to a box.
t_object* popup_new(void);
// Shows the text in a bubble next to the box in the view, reusing the bubble
// while it lasts.
void popup_show(t_object* popper, t_object* box, t_object* view, const char* text);
// Ends the handle and its bubble; null is ignored.
void popup_free(t_object* popper);
}
