// bubble_message.cpp: speech bubbles and the pop-up texts of built-in
// objects. Bubbles delete themselves (after a fade, a timeout or the loss of
// their target), so whoever keeps one holds it through a safe pointer.

#include "view/bubble_message.h"

#include <algorithm>
#include <cmath>

#include "kiv/attr_access.h"
#include "kiv/objects.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "toolkit/utf8_text.h"
#include "view/patcher_component.h"

namespace {

// Falls back from the display at the point to the primary display and then to a fixed 1024 by 768
// area, so the placement arithmetic has a non-empty rectangle to work with even when no display is
// reported.
juce::Rectangle<int> monitor_for(juce::Point<int> p)
{
    auto& displays = juce::Desktop::getInstance().getDisplays();
    if (auto* d = displays.getDisplayForPoint(p))
        return d->userArea;
    if (auto* d = displays.getPrimaryDisplay())
        return d->userArea;
    return {0, 0, 1024, 768};
}

juce::String system_font_name()
{
    // Both a missing symbol and an empty name lead to the fallback font.
    t_symbol* s = preferences_getsym("system_fontname");
    return s && s->name[0] ? utf8_string(s->name) : "Arial";
}

}  // namespace

void bubble_outline(juce::Path& p, juce::Rectangle<float> body, float corner,
                    juce::Point<float> tip, int side, float where, float arrowWidth)
{
    float l = body.getX(), t = body.getY(), r = body.getRight(), b = body.getBottom();
    // The corner is held to half the shorter side so that opposite curves cannot overlap: a 40 by
    // 20 body with corner 15 gets 10.
    float c = std::min(corner, std::min(body.getWidth(), body.getHeight()) * 0.5f);
    float half = arrowWidth * 0.5f;
    // Interpolates between the two ends of a side. The callers pass ends already pulled in by the
    // corner and half the arrow base, so the base stays on the straight part for any `where` in
    // 0..1.
    auto along = [&](float from, float to) { return from + (to - from) * where; };
    // The outline runs clockwise from just after the top left corner. Each arrow is spliced in
    // while its side is being walked, so the path remains one closed shape.
    p.startNewSubPath(l + c, t);
    if (side == 0) {
        // With a body from 0 to 100, corner 3 and arrow width 6, m can lie between 6 and 94;
        // `where` 0.5 gives 50 and a base from 47 to 53.
        float m = along(l + c + half, r - c - half);
        p.lineTo(m - half, t);
        p.lineTo(tip);
        p.lineTo(m + half, t);
    }
    p.lineTo(r - c, t);
    p.quadraticTo(r, t, r, t + c);
    if (side == 3) {
        float m = along(t + c + half, b - c - half);
        p.lineTo(r, m - half);
        p.lineTo(tip);
        p.lineTo(r, m + half);
    }
    p.lineTo(r, b - c);
    p.quadraticTo(r, b, r - c, b);
    if (side == 2) {
        // This side is walked from right to left, so the ends are swapped and `where` 0 lies at
        // the right. The left side likewise counts from the bottom up.
        float m = along(r - c - half, l + c + half);
        p.lineTo(m + half, b);
        p.lineTo(tip);
        p.lineTo(m - half, b);
    }
    p.lineTo(l + c, b);
    p.quadraticTo(l, b, l, b - c);
    if (side == 1) {
        float m = along(b - c - half, t + c + half);
        p.lineTo(l, m + half);
        p.lineTo(tip);
        p.lineTo(l, m - half);
    }
    p.lineTo(l, t + c);
    p.quadraticTo(l, t, l + c, t);
    p.closeSubPath();
}

// ---- the shape ----

MyBubbleComponent::MyBubbleComponent()
    : outlineColour(getLookAndFeel()
                        .findColour(juce::TooltipWindow::textColourId)
                        .withAlpha(0.4f)),
      circleColour(juce::Colours::red.withAlpha(0.3f))
{
    setAlwaysOnTop(true);
    // A plain bubble lets the mouse through to what lies under it; PopupComponent turns this back
    // on for itself.
    setInterceptsMouseClicks(false, false);
}

// x and y are totals for both sides together: the default 16 leaves 8 pixels left and right of
// centred text. The bottom value enlarges the body but not the content area. New values count from
// the next placement.
void MyBubbleComponent::setMargins(int x, int y, int bottom)
{
    marginX = x;
    marginY = y;
    extraBottom = bottom;
}

// Stores settings without rebuilding the path. Call it before the placement at a point, since the
// placement at a rectangle switches the circle off again.
void MyBubbleComponent::setUseCircle(bool on, double radius, float ring, bool cold)
{
    useCircle = on;
    circleRadius = radius;
    ringWidth = ring;
    circleColour = (cold ? juce::Colours::blue : juce::Colours::red).withAlpha(0.3f);
}

// The minimum applies after the margins: a 20 pixel text with margin 16 and minimum 60 gives 60,
// not 76. A minimum of 0 means none.
void MyBubbleComponent::contentSize(int& w, int& h)
{
    getContentSize(w, h);
    w += marginX;
    h += marginY;
    if (minimumWidth > 0)
        w = std::max(w, minimumWidth);
}

// Measures the free strips between the rectangle and the edges of its monitor. A strip is negative
// where the rectangle reaches past that edge, which makes the side lose the comparison in
// setPosition.
void MyBubbleComponent::getAvailableSpace(int& left, int& right, int& above, int& below,
                                          juce::Rectangle<int> r)
{
    auto m = monitor_for(r.getCentre());
    left = r.getX() - m.getX();
    right = m.getRight() - r.getRight();
    above = r.getY() - m.getY();
    below = m.getBottom() - r.getBottom();
}

// Puts the body on the side of the rectangle with the most room, 6 pixels away, with the arrow tip
// on the middle of the facing edge. The content must be laid out first, because its size decides
// the position.
void MyBubbleComponent::setPosition(juce::Rectangle<int> r)
{
    useCircle = false;
    int w = 0, h = 0;
    contentSize(w, h);
    int bodyh = h + extraBottom;
    int left, right, above, below;
    getAvailableSpace(left, right, above, below, r);
    juce::Rectangle<int> body;
    juce::Point<float> tip;
    int side;
    // On a monitor of 1000 by 800, a 50 by 20 box at (100, 300) has 100 left, 850 right, 300 above
    // and 480 below: the right side wins and the body starts at x 156.
    if (left > right && left > above && left > below) {
        body = {r.getX() - 6 - w, r.getCentreY() - bodyh / 2, w, bodyh};
        tip = {(float)r.getX(), (float)r.getCentreY()};
        side = 3;
    } else if (right > above && right > below) {
        // Left needs no second comparison: had it been larger than right here, it would also have
        // beaten above and below and been taken already.
        body = {r.getRight() + 6, r.getCentreY() - bodyh / 2, w, bodyh};
        tip = {(float)r.getRight(), (float)r.getCentreY()};
        side = 1;
    } else if (above > below) {
        body = {r.getCentreX() - w / 2, r.getY() - 6 - bodyh, w, bodyh};
        tip = {(float)r.getCentreX(), (float)r.getY()};
        side = 2;
    } else {
        body = {r.getCentreX() - w / 2, r.getBottom() + 6, w, bodyh};
        tip = {(float)r.getCentreX(), (float)r.getBottom()};
        side = 0;
    }
    // The content area excludes the extra bottom, which the outline adds.
    updatePathAndBounds(tip, body.withHeight(h), side);
}

// Keeps the body clear of both the rectangle (10 pixels vertically) and the point (75 pixels
// horizontally), while the arrow reaches to the point itself. Unlike the other overload it leaves
// the circle setting alone.
void MyBubbleComponent::setPosition(int x, int y, juce::Rectangle<int> r)
{
    int w = 0, h = 0;
    contentSize(w, h);
    auto m = monitor_for({x, y});
    int by;
    // A point in the upper half prefers the space above: for a rectangle from y 100 to 120, a
    // point at y 105 and height 30, the body starts at 60 if the monitor's top is above that.
    if (y < r.getCentreY() && r.getY() - 10 - h > m.getY())
        by = r.getY() - 10 - h;
    else if (y + h + 10 > m.getBottom())
        by = r.getY() - 10 - h;
    else
        by = r.getBottom() + 10;
    int bx, side;
    // The left side needs room for the body and the gap: with the monitor starting at 0, width 100
    // and x 300, 175 is less than 300, so the body spans 125 to 225.
    if (x < r.getCentreX() && m.getX() + w + 75 < x) {
        bx = x - 75 - w;
        side = 3;
    } else if (x + w + 75 <= m.getRight()) {
        bx = x + 75;
        side = 1;
    } else {
        bx = x - 75 - w;
        side = 3;
    }
    updatePathAndBounds({(float)x, (float)y}, {bx, by, w, h}, side);
}

// Takes the tip and content in screen coordinates, builds the paths there, derives the window's
// bounds from them, and then moves everything to the window's own origin. Both placements end
// here.
void MyBubbleComponent::updatePathAndBounds(juce::Point<float> tip, juce::Rectangle<int> content,
                                            int side)
{
    side_ = side;
    contentArea = content;
    bubblePath.clear();
    circlePath.clear();
    if (useCircle)
        circlePath.addEllipse(tip.x - (float)circleRadius, tip.y - (float)circleRadius,
                              (float)circleRadius * 2, (float)circleRadius * 2);
    // The outline covers the extra bottom too, while contentArea keeps the height the content
    // asked for.
    auto body = content.withHeight(content.getHeight() + extraBottom).toFloat();
    bubble_outline(bubblePath, body, cornerSize, tip, side, 0.5f, 6.0f);
    auto bounds = bubblePath.getBounds().getSmallestIntegerContainer();
    if (useCircle)
        bounds = bounds.getUnion(circlePath.getBounds().getSmallestIntegerContainer());
    // A stroke lies half outside its path, so the window is widened on all sides; otherwise the
    // ring and the outline would be cut off at the window's edge.
    int grow = (int)std::lround(ringWidth);
    bounds = bounds.expanded(grow);
    bounds.setSize(std::max(0, bounds.getWidth()), std::max(0, bounds.getHeight()));
    // The paths and the content area must all move by the same amount, and only after the bounds
    // are final. With bounds starting at x 150, a body at 156 ends up at 6.
    auto shift = juce::AffineTransform::translation((float)-bounds.getX(), (float)-bounds.getY());
    bubblePath.applyTransform(shift);
    circlePath.applyTransform(shift);
    contentArea.translate(-bounds.getX(), -bounds.getY());
    setBounds(bounds);
    repaint();
}

void MyBubbleComponent::paint(juce::Graphics& g)
{
    if (showBubble) {
        auto pb = bubblePath.getBounds();
        // At least 1, so that the division below holds for an empty path as well.
        float top = pb.getY(), H = std::max(1.0f, pb.getHeight());
        // Turns a height in the window into a gradient position: with top 3 and H 40, y 23 becomes
        // 0.5. Values outside the bubble are clamped to 0 or 1.
        auto at = [&](float y) { return juce::jlimit(0.0, 1.0, (double)((y - top) / H)); };
        juce::ColourGradient grad(juce::Colour(151, 151, 151), 0, top, juce::Colour(18, 18, 18), 0,
                                  top + H, false);
        float ct = (float)contentArea.getY(), ch = (float)contentArea.getHeight();
        // The stops follow the content area, not the whole path, so an arrow above it and an extra
        // bottom below it keep the plain end colours. Most of the change falls around the middle.
        grad.addColour(at(ct), juce::Colour(151, 151, 151));
        grad.addColour(at(ct + 0.45f * ch), juce::Colour(92, 92, 92));
        grad.addColour(at(ct + 0.55f * ch), juce::Colour(56, 56, 56));
        grad.addColour(at(ct + ch), juce::Colour(18, 18, 18));
        g.setGradientFill(grad);
        g.fillPath(bubblePath);
        g.setColour(outlineColour);
        g.strokePath(bubblePath, juce::PathStrokeType(1.33f));
    }
    // Drawn independently of showBubble, so the ring can appear without a body.
    if (useCircle) {
        g.setColour(circleColour);
        g.strokePath(circlePath, juce::PathStrokeType(ringWidth));
    }
    if (showBubble) {
        juce::Graphics::ScopedSaveState save(g);
        // The clip comes before the origin moves, because contentArea is given in window
        // coordinates. paintContent then draws from (0, 0), and the saved state undoes both
        // afterwards.
        g.reduceClipRegion(contentArea);
        g.setOrigin(contentArea.getPosition());
        paintContent(g, contentArea.getWidth(), contentArea.getHeight());
    }
}

// ---- the activity dot ----

void ActivityIndicator::paint(juce::Graphics& g, int, int height)
{
    g.setColour(lit_ ? juce::Colour(255, 230, 128) : juce::Colour(153, 153, 153));
    // The dot covers x 4 to 11, which is why the message bubble reserves 11 pixels for it. At
    // height 30 it runs from y 11.5 to 18.5.
    g.fillEllipse(4.0f, (float)height / 2 - 3.5f, 7.0f, 7.0f);
}

// Asks for no repaint itself: the callers in the message bubble repaint or show it around this
// call. The timer's end does its own repaint.
void ActivityIndicator::light()
{
    lit_ = true;
    startTimer(175);
}

void ActivityIndicator::timerCallback()
{
    // One shot: each light() gives a single period.
    stopTimer();
    lit_ = false;
    owner_->repaint();
}

// ---- the message bubble ----

MyBubbleMessageComponent::MyBubbleMessageComponent()
    : textColour(PatcherComponent::s_assistanceTextColour),
      font(system_font_name(), 13.0f, juce::Font::bold)
{
}

MyBubbleMessageComponent::~MyBubbleMessageComponent()
{
    // The indicator goes first because its timer calls back into this bubble. Leaving the target's
    // listener list then keeps the target from notifying a deleted object.
    activityIndicator.reset();
    forgetTarget();
}

void MyBubbleMessageComponent::forgetTarget()
{
    if (target)
        target->removeComponentListener(this);
    target = nullptr;
}

// Breaks the text into lines of similar length, at most 250 wide. The window keeps its size until
// the next setPosition, which reads the result through getContentSize.
void MyBubbleMessageComponent::layout(const juce::String& text)
{
    text_ = text;
    juce::AttributedString s;
    s.setJustification(juce::Justification::centredLeft);
    s.append(text, font, textColour);
    textLayout.createLayoutWithBalancedLineLengths(s, 250.0f);
}

// Switching on twice keeps the existing dot and its lit state. The change alters the content width
// by 11, which takes effect at the next placement.
void MyBubbleMessageComponent::setUseActivityIndicator(bool on)
{
    if (on && !activityIndicator)
        activityIndicator = std::make_unique<ActivityIndicator>(this);
    else if (!on)
        activityIndicator.reset();
}

void MyBubbleMessageComponent::setText(const juce::String& text)
{
    layout(text);
    // Raises the window without taking the keyboard focus.
    if (isOnDesktop())
        toFront(false);
    repaint();
    if (activityIndicator)
        activityIndicator->light();
}

// The layout has to precede setPosition, which measures it. This overload neither follows a
// component nor starts the end timer.
void MyBubbleMessageComponent::showAt(juce::Rectangle<int> r, const juce::String& text)
{
    layout(text);
    setPosition(r);
    fadeIn();
    if (activityIndicator)
        activityIndicator->light();
}

void MyBubbleMessageComponent::showAt(int x, int y, juce::Rectangle<int> r,
                                      const juce::String& text)
{
    layout(text);
    setPosition(x, y, r);
    fadeIn();
    if (activityIndicator)
        activityIndicator->light();
}

bool MyBubbleMessageComponent::appIsInFront()
{
    if (juce::Process::isForegroundProcess())
        return true;
    // Some window managers (and a bare X server) give no focus at all: with
    // none of our windows knowing, nobody else is in front either.
    auto& desk = juce::Desktop::getInstance();
    for (int i = 0; i < desk.getNumComponents(); i++)
        if (auto* peer = desk.getComponent(i)->getPeer())
            if (peer->isFocused())
                return false;
    return true;
}

// Tests four points instead of the whole area, so a window covering just the middle goes
// unnoticed. A null window or an empty rectangle counts as not showing.
bool MyBubbleMessageComponent::cornersShow(juce::Component* top, juce::Rectangle<int> r,
                                           juce::Component* ignore)
{
    if (!top || r.isEmpty())
        return false;
    auto& desk = juce::Desktop::getInstance();
    // The right and bottom edges are exclusive: a 10 by 10 rectangle at (0, 0) is tested at 9, not
    // 10.
    const juce::Point<int> corners[4] = {r.getTopLeft(),
                                         {r.getRight() - 1, r.getY()},
                                         {r.getX(), r.getBottom() - 1},
                                         {r.getRight() - 1, r.getBottom() - 1}};
    for (auto p : corners) {
        juce::Component* found = nullptr;
        // Desktop windows are kept back to front: the last that holds the
        // point is the one seen there.
        for (int i = desk.getNumComponents(); i-- > 0;) {
            juce::Component* c = desk.getComponent(i);
            if (c == ignore || !c->isVisible() || !c->getScreenBounds().contains(p))
                continue;
            found = c;
            break;
        }
        // This also fails when none of the windows holds the point, since found is then null and
        // top is not.
        if (found != top)
            return false;
    }
    return true;
}

void MyBubbleMessageComponent::showAt(juce::Component* c, const juce::String& text)
{
    // The old target is released first, so that showing at the same component again does not leave
    // two registrations.
    forgetTarget();
    setText(text);
    // Without a component the text is still replaced, but the bubble stays where it was and
    // follows nothing.
    if (!c)
        return;
    auto screen = c->getScreenBounds();
    setPosition(screen);
    target = c;
    c->addComponentListener(this);
    // The target is followed even when this fails, so a bubble that is not faded in still keeps
    // its place up to date.
    if (appIsInFront() && cornersShow(c->getTopLevelComponent(), screen, this)) {
        fadeIn();
        if (activityIndicator)
            activityIndicator->light();
        // A duration below 1 means no timeout. While the mouse is over the bubble the countdown
        // waits for mouseExit.
        if (messageDuration >= 1 && !mouseOver)
            endTimer_.startTimer(messageDuration);
    }
}

void MyBubbleMessageComponent::updatePosition()
{
    if (target)
        setPosition(target->getScreenBounds());
}

void MyBubbleMessageComponent::takeSnapshot()
{
    // Cleared first for two reasons: an empty window leaves a null image, and paint, which is
    // called to fill the new image, draws the live content when there is none.
    snapshot = juce::Image();
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    float scale = 1.0f;
    // Rendered at the display's scale, so that the fading image is as sharp as the live bubble.
    if (auto* d = juce::Desktop::getInstance().getDisplays().getDisplayForRect(getScreenBounds()))
        scale = (float)d->scale;
    snapshot = createComponentSnapshot(getLocalBounds(), true, scale);
}

void MyBubbleMessageComponent::fadeIn()
{
    // Fully shown and not fading. The first call gets past this because targetOpacity starts at 0.
    if (isVisible() && opacity == 1 && targetOpacity == 1)
        return;
    snapshot = juce::Image();
    // Shows at once and also calls off a fade-out in progress, including the deletion that would
    // have ended it.
    if (fadeInTime < 1) {
        opacity = targetOpacity = 1;
        deleteWhenFaded = false;
        fadeTimer_.stopTimer();
        setVisible(true);
        repaint();
        return;
    }
    // The image is taken of the opaque bubble and the fade then starts from 0. Becoming visible
    // comes last, so the bubble does not flash up at full strength.
    opacity = 1;
    takeSnapshot();
    opacity = 0;
    targetOpacity = 1;
    fadeEndTime = viewclock_now() + fadeInTime;
    deleteWhenFaded = false;
    fadeTimer_.startTimer(fadeStepInterval);
    setVisible(true);
}

// May delete the object before returning, so callers must not touch the bubble afterwards. It
// fades only when visible and given a fade-out time.
void MyBubbleMessageComponent::deleteMe()
{
    if (fadeOutTime > 0 && isVisible()) {
        // A repeated call during the fade-out must not push its end further away.
        if (targetOpacity == 0 && deleteWhenFaded)
            return;
        // An image left by an unfinished fade-in is reused. A new one is taken at full opacity,
        // and the current value is then restored so the fade continues from there.
        if (snapshot.isNull()) {
            double keep = opacity;
            opacity = 1;
            takeSnapshot();
            opacity = keep;
        }
        targetOpacity = 0;
        fadeEndTime = viewclock_now() + fadeOutTime;
        deleteWhenFaded = true;
        fadeTimer_.startTimer(fadeStepInterval);
        return;
    }
    delete this;
}

// Serves both timers: id 1 is the end of the message time, the other the fade step.
void MyBubbleMessageComponent::timerCallback(int id)
{
    if (id == 1) {
        endTimer_.stopTimer();
        deleteMe();
        return;
    }
    double now = viewclock_now();
    double left = fadeEndTime - now;
    // Under one step from the end the next step would divide by (almost)
    // nothing: land on the target instead.
    if (left >= fadeStepInterval) {
        // Covers an equal share of what remains: with 217 ms left of a fade from 1 to 0 and steps
        // of 33, 1 / 6.58 takes off 0.152 and leaves 0.848. Since the share comes from the clock,
        // late steps catch up.
        opacity += (targetOpacity - opacity) / (left / fadeStepInterval);
        opacity = juce::jlimit(0.0, 1.0, opacity);
        repaint();
        return;
    }
    opacity = targetOpacity;
    fadeTimer_.stopTimer();
    if (deleteWhenFaded) {
        // No member may be used after this.
        delete this;
        return;
    }
    // Without the image, paint returns to live drawing and later texts show.
    snapshot = juce::Image();
    repaint();
}

void MyBubbleMessageComponent::getContentSize(int& width, int& height)
{
    // Rounded up so the last fraction of a pixel is not cut: 80.2 becomes 81, and 92 with the dot.
    // The margins are added by contentSize.
    width = (int)std::ceil(textLayout.getWidth()) + (activityIndicator ? 11 : 0);
    height = (int)std::ceil(textLayout.getHeight());
}

void MyBubbleMessageComponent::paintContent(juce::Graphics& g, int width, int height)
{
    int left = 0;
    if (activityIndicator) {
        activityIndicator->paint(g, width, height);
        left = 11;
    }
    float w = textLayout.getWidth(), h = textLayout.getHeight();
    // Centres the text in what the dot leaves free: width 108, dot 11 and text 80.2 give 11 + 16.8
    // / 2 = 19.4.
    float x = (float)left + ((float)(width - left) - w) / 2;
    float y = ((float)height - h) / 2;
    textLayout.draw(g, {x, y, w, h});
}

void MyBubbleMessageComponent::paint(juce::Graphics& g)
{
    // The image stands in only during a fade. It was made through this same branch, so it holds
    // the extra content too.
    if (opacity >= 1 || snapshot.isNull()) {
        MyBubbleComponent::paint(g);
        paintExtraContent(g);
        return;
    }
    g.setOpacity((float)opacity);
    g.drawImage(snapshot, getLocalBounds().toFloat());
}

// Holds the bubble open by stopping the countdown; a fade-out that has already begun goes on.
void MyBubbleMessageComponent::mouseEnter(const juce::MouseEvent&)
{
    mouseOver = true;
    if (messageDuration > 0)
        endTimer_.stopTimer();
}

void MyBubbleMessageComponent::mouseExit(const juce::MouseEvent&)
{
    mouseOver = false;
    // Leaving grants the full duration again, not the rest of the earlier one.
    if (messageDuration > 0)
        endTimer_.startTimer(messageDuration);
}

void MyBubbleMessageComponent::componentMovedOrResized(juce::Component& c, bool, bool)
{
    if (&c == target)
        updatePosition();
}

// The bubble goes at once, without a fade. The target still exists during this call, so it can be
// unregistered from; afterwards the pointer would dangle.
void MyBubbleMessageComponent::componentBeingDeleted(juce::Component& c)
{
    if (&c != target)
        return;
    forgetTarget();
    delete this;
}

void MyBubbleMessageComponent::componentVisibilityChanged(juce::Component& c)
{
    if (&c != target || c.isVisible())
        return;
    forgetTarget();
    delete this;
}

void MyBubbleMessageComponent::componentParentHierarchyChanged(juce::Component& c)
{
    // Moving to another parent is fine as long as the target is still on screen.
    if (&c != target || c.isShowing())
        return;
    forgetTarget();
    delete this;
}

// ---- pop-up texts at boxes ----

PopupComponent::PopupComponent(BoxComponent* box) : boxComponent(box)
{
    setUseActivityIndicator(true);
    // Needed for mouseEnter and mouseExit, which keep the pop-up open while it is being read.
    setInterceptsMouseClicks(true, true);
    setFadeTimes(0, 250);
    setMessageDuration(1500);
}

void PopupComponent::show(const juce::String& text)
{
    // The window must exist before showAt, which places it in screen coordinates. Its flags keep
    // key presses from going to the pop-up.
    if (!isOnDesktop())
        addToDesktop(juce::ComponentPeer::windowIsTemporary |
                     juce::ComponentPeer::windowIgnoresKeyPresses);
    showAt(boxComponent, text);
}

// The handle is a plain Popper behind a t_object pointer, not an object that can receive messages;
// pass it to the popup functions alone.
extern "C" t_object* popup_new(void) { return reinterpret_cast<t_object*>(new Popper()); }

extern "C" void popup_show(t_object* handle, t_object* box, t_object* view, const char* text)
{
    auto* popper = reinterpret_cast<Popper*>(handle);
    if (!popper || !box || !view)
        return;
    // The safe pointer turns null once the bubble has deleted itself, and a new one is made. While
    // it lives, box and view are merely checked for null and the text goes to the box it was made
    // for.
    if (!popper->bubble) {
        void* canvas = nullptr;
        object_method(view, gensym("patchercomponent"), &canvas);
        auto* pc = static_cast<PatcherComponent*>(canvas);
        BoxComponent* bc = pc ? pc->boxComponentFromBox(box) : nullptr;
        if (bc)
            popper->bubble = new PopupComponent(bc);
    }
    // Still null when the view has no canvas or the canvas has no component for the box; nothing
    // is shown then.
    if (auto* b = popper->bubble.getComponent())
        b->show(utf8_string(text));
}

extern "C" void popup_free(t_object* handle) { delete reinterpret_cast<Popper*>(handle); }
