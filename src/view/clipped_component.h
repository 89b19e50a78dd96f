// clipped_component.h: a component that shows another component through an
// outline: only what lies inside the path is drawn and takes the mouse.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ClippedToPathComponent;

// Holds the content off the visible tree, with a window peer of our own that
// maps every window operation back onto the clipping component.
class PeerHolderComp : public juce::Component {
public:
    explicit PeerHolderComp(ClippedToPathComponent& owner);
    juce::ComponentPeer* createNewPeer(int styleFlags, void* native) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    ClippedToPathComponent& owner_;
};

class ClippedToPathComponent : public juce::Component {
public:
    ClippedToPathComponent();
    ~ClippedToPathComponent() override;

    // The content is not owned: the caller keeps and deletes it.
    void setContentComponent(juce::Component* content);
    juce::Component* getContentComponent() const { return content_; }
    void setClippingPath(const juce::Path& path);
    bool isComponentContentComponentOrHolderComponent(const juce::Component* c) const;
    juce::Component* getHolder() const { return holder_.get(); }
    juce::ComponentPeer* getHolderPeer() const { return peer_; }

    void resized() override;
    void paint(juce::Graphics& g) override;
    bool hitTest(int x, int y) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    void passOnMouseEventToPeer(const juce::MouseEvent& e, bool buttons);

    std::unique_ptr<PeerHolderComp> holder_;
    juce::Component* content_ = nullptr;
    juce::Path path_;
    juce::ComponentPeer* peer_ = nullptr;
};
