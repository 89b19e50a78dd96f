// clipped_component.cpp: the component clipped to a path, its hidden holder
// and the holder's window peer, which has no native window: the toolkit
// treats the content as on screen while the clipping component draws it and
// feeds it the mouse.

#include "view/clipped_component.h"

namespace {

// Routes painting and mouse input between a clipping component and content that hangs under a
// separate desktop component, the holder. Mouse events reach the clipping component first and go
// to the holder's peer, which delivers them into the content; the content's repaint requests come
// back through that peer, and paint then renders the holder into an image that fills the path.
// Both sides share one coordinate system, because resized gives the holder and the content the
// clipping component's size. The holder has to join the desktop before its peer can be fetched and
// used.
class ClippedToPathPeer : public juce::ComponentPeer {
public:
    ClippedToPathPeer(juce::Component& holder, ClippedToPathComponent& owner)
        : juce::ComponentPeer(holder, 0), owner_(owner)
    {
    }

    void* getNativeHandle() const override { return nullptr; }
    void setVisible(bool) override {}
    void setTitle(const juce::String&) override {}
    void setBounds(const juce::Rectangle<int>&, bool) override {}
    juce::Rectangle<int> getBounds() const override
    {
        return owner_.getScreenBounds();
    }
    juce::Point<float> localToGlobal(juce::Point<float> p) override
    {
        return owner_.localPointToGlobal(p);
    }
    juce::Point<float> globalToLocal(juce::Point<float> p) override
    {
        return owner_.getLocalPoint(nullptr, p);
    }
    void setMinimised(bool) override {}
    // The toolkit asks the top component's peer this when it decides whether a component is
    // showing, so true would make the content count as off screen.
    bool isMinimised() const override { return false; }
    void setFullScreen(bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon(const juce::Image&) override {}
    // The point is in the holder's coordinates, which are also the clipping component's, so a
    // point outside the outline counts as outside the window.
    bool contains(juce::Point<int> p, bool) const override
    {
        return owner_.hitTest(p.x, p.y);
    }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    // A false result would make the toolkit replace the window with a new peer, leaving the
    // pointer the clipping component keeps stale.
    bool setAlwaysOnTop(bool) override { return true; }
    void toFront(bool) override {}
    void toBehind(juce::ComponentPeer*) override {}
    bool isFocused() const override { return owner_.hasKeyboardFocus(true); }
    void grabFocus() override
    {
        if (juce::ComponentPeer* p = owner_.getPeer())
            p->grabFocus();
    }
    // The toolkit lets a peer be asked for text input only through its
    // public refresh, which finds the focused target itself.
    void textInputRequired(juce::Point<int>, juce::TextInputTarget&) override
    {
        if (juce::ComponentPeer* p = owner_.getPeer())
            p->refreshTextInputTarget();
    }
    void repaint(const juce::Rectangle<int>& area) override { owner_.repaint(area); }
    void performAnyPendingRepaintsNow() override {}
    void setAlpha(float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {"Software Renderer"}; }

private:
    ClippedToPathComponent& owner_;
};

}  // namespace

PeerHolderComp::PeerHolderComp(ClippedToPathComponent& owner) : owner_(owner)
{
    setVisible(true);
}

juce::ComponentPeer* PeerHolderComp::createNewPeer(int, void*)
{
    return new ClippedToPathPeer(*this, owner_);
}

void PeerHolderComp::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (juce::Component* c = owner_.getContentComponent())
        c->mouseWheelMove(e.getEventRelativeTo(c), wheel);
}

ClippedToPathComponent::ClippedToPathComponent() : holder_(std::make_unique<PeerHolderComp>(*this))
{
    // Runs in the constructor body because the new peer asks the clipping component for its
    // bounds, so that component's members must exist by now. The holder owns the peer; peer_ only
    // borrows it.
    holder_->addToDesktop(0);
    peer_ = holder_->getPeer();
    resized();
}

ClippedToPathComponent::~ClippedToPathComponent()
{
    // The content is detached, not deleted. It must still exist here, or have been cleared with
    // setContentComponent(nullptr) before its owner deleted it.
    if (content_ && holder_)
        holder_->removeChildComponent(content_);
    holder_.reset();
}

void ClippedToPathComponent::setContentComponent(juce::Component* content)
{
    if (content_)
        holder_->removeChildComponent(content_);
    content_ = content;
    if (content_)
        holder_->addAndMakeVisible(content_);
    resized();
}

void ClippedToPathComponent::setClippingPath(const juce::Path& path)
{
    // The path is in this component's own coordinates and is not rescaled by resized, so a size
    // change needs a new path from the caller.
    path_ = path;
    repaint();
}

bool ClippedToPathComponent::isComponentContentComponentOrHolderComponent(
    const juce::Component* c) const
{
    return c && (c == content_ || c == holder_.get());
}

void ClippedToPathComponent::resized()
{
    // The holder is sized first because the content takes its bounds from it.
    holder_->setSize(getWidth(), getHeight());
    if (content_)
        content_->setBounds(holder_->getLocalBounds());
}

void ClippedToPathComponent::paint(juce::Graphics& g)
{
    int w = holder_->getWidth(), h = holder_->getHeight();
    if (w <= 0 || h <= 0)
        return;
    // The image starts at 0,0 so that its pixels match component coordinates, and an image fill
    // repeats beyond its edges, so it must reach the clip's far edge. A holder 200 wide with a
    // clip ending at 250 gives an image 250 wide.
    juce::Rectangle<int> clip = g.getClipBounds();
    // Only the clip area of the content is rendered.
    juce::Image image(juce::Image::ARGB, juce::jmax(w, clip.getRight()),
                      juce::jmax(h, clip.getBottom()), true);
    {
        juce::Graphics ig(image);
        ig.reduceClipRegion(clip);
        holder_->paintEntireComponent(ig, false);
    }
    g.setFillType(juce::FillType(image, juce::AffineTransform()));
    g.fillPath(path_);
    // The outline is drawn last, over the edge of the content. Its stroke is centred on the path,
    // so 2.5 pixels fall on either side.
    g.setColour(juce::Colours::grey);
    g.strokePath(path_, juce::PathStrokeType(5.0f));
}

bool ClippedToPathComponent::hitTest(int x, int y)
{
    // The 1.0 is the tolerance for flattening curves, not a margin around the outline.
    return juce::Component::hitTest(x, y) && path_.contains((float)x, (float)y, 1.0f);
}

void ClippedToPathComponent::passOnMouseEventToPeer(const juce::MouseEvent& e, bool buttons)
{
    if (!peer_)
        return;
    // The event's own modifiers: the held buttons tell the holder's mouse
    // source a press from a move.
    peer_->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, e.position,
                            buttons ? e.mods : e.mods.withoutMouseButtons(),
                            juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation,
                            e.eventTime.toMilliseconds());
}

void ClippedToPathComponent::mouseEnter(const juce::MouseEvent& e) { passOnMouseEventToPeer(e, false); }
void ClippedToPathComponent::mouseExit(const juce::MouseEvent& e) { passOnMouseEventToPeer(e, false); }
void ClippedToPathComponent::mouseMove(const juce::MouseEvent& e) { passOnMouseEventToPeer(e, false); }
void ClippedToPathComponent::mouseDown(const juce::MouseEvent& e) { passOnMouseEventToPeer(e, true); }
void ClippedToPathComponent::mouseDrag(const juce::MouseEvent& e) { passOnMouseEventToPeer(e, true); }
// During a release the event still names the button that went up. Passing no buttons is what lets
// the holder's mouse source see the release.
void ClippedToPathComponent::mouseUp(const juce::MouseEvent& e) { passOnMouseEventToPeer(e, false); }

void ClippedToPathComponent::mouseWheelMove(const juce::MouseEvent& e,
                                            const juce::MouseWheelDetails& wheel)
{
    if (!peer_) {
        juce::Component::mouseWheelMove(e, wheel);
        return;
    }
    peer_->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, e.position,
                            e.eventTime.toMilliseconds(), wheel);
}
