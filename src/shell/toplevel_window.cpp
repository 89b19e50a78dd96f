// toplevel_window.cpp: the toolkit window of a window object.

#include "shell/toplevel_window.h"

#include <algorithm>

#include "kiv/attr_access.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/paths.h"
#include "shell/look_and_feel.h"
#include "shell/native_menus.h"
#include "shell/native_windows.h"
#include "shell/toolkit_events.h"
#include "shell/window_order.h"
#include "shell/windows_quit.h"
#include "toolkit/screens.h"
#include "toolkit/utf8_text.h"

namespace {

// How many windows hold each of the six cascade positions.
unsigned char s_wind_canons[6];

t_object* kiv_object() { return gensym("kiv")->thing; }

// Sends a message only to an object that has it.
void* call_if(t_object* o, const char* name, void* a = nullptr, void* b = nullptr)
{
    if (!o || !zgetfn(o, gensym(name)))
        return nullptr;
    return object_method(o, gensym(name), a, b);
}

}  // namespace

bool KivTopLevelWindow::settingName = false;

int toplevel_cascadecount(int slot) { return slot >= 0 && slot < 6 ? s_wind_canons[slot] : 0; }

void ChildComponentBoundsConstrainer::checkBounds(juce::Rectangle<int>& b,
                                                  const juce::Rectangle<int>& old,
                                                  const juce::Rectangle<int>&, bool top,
                                                  bool left, bool bottom, bool right)
{
    auto* child = child_.getComponent();
    if (!child)
        return;
    auto cb = child->getBounds();
    int minw = getMinimumWidth(), maxw = getMaximumWidth();
    int minh = getMinimumHeight(), maxh = getMaximumHeight();
    if (left) {
        int want = cb.getX() + (b.getX() - old.getX());
        int got = juce::jlimit(cb.getRight() - maxw, cb.getRight() - minw, want);
        b.setLeft(b.getX() + (got - want));
    }
    if (right) {
        int want = cb.getWidth() + (b.getWidth() - old.getWidth());
        int got = juce::jlimit(minw, maxw, want);
        b.setWidth(b.getWidth() + (got - want));
    }
    if (top) {
        int want = cb.getY() + (b.getY() - old.getY());
        int got = juce::jlimit(cb.getBottom() - maxh, cb.getBottom() - minh, want);
        b.setTop(b.getY() + (got - want));
    }
    if (bottom)
        b.setHeight(juce::jlimit(minh, maxh, b.getHeight()));
}

KivTopLevelWindow::KivTopLevelWindow(t_jwind* wind, t_object* owner)
    : juce::DocumentWindow("", juce::Colours::white, 7, false), wind_(wind), owner_(owner)
{
    kivtk::installEventTap();
    kivtk::stateGravityInHints();
    setWantsKeyboardFocus(false);
    setUsingNativeTitleBar(true);
    setDropShadowEnabled(false);
    setResizable(true, false);
    juce::Component* content = nullptr;
    call_if(owner_, "patchercomponent", &content);
    if (content) {
        constrainer_.setChild(content);
        setConstrainer(&constrainer_);
    }
    constrainer_.setSizeLimits(50, 50, 32768, 32768);
    // The bar first, so that the window is placed and sized with it.
    jm_attachwindow(this);

    // Made at its place in the cascade, not at the origin and then moved:
    // the toolkit takes a window's position back from the server at every
    // configure event, and until the manager has carried out the move the
    // server still says the origin, where the window would then be shown.
    // A new window has no frame yet, so the offsets alone.
    int pos = 0;
    for (int i = 1; i < 6; ++i)
        if (s_wind_canons[i] < s_wind_canons[pos])
            pos = i;
    auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    setBounds(area.getX() + 25 + 25 * pos, area.getY() + 25 + 25 * pos, 800,
              600 + kivtk::menuBarHeight(*this));
    addToDesktop(getDesktopWindowStyleFlags());
    kivtk::setEventContextParam(getPeer(), wind_);
    s_wind_canons[pos]++;
    slot_ = pos;

    updateTitle();
    updateDirty();
    updateBackgroundColor();
}

KivTopLevelWindow::~KivTopLevelWindow()
{
    jm_detachwindow(this);
    setMenuBar(nullptr);
    makeInvisible(0);
    removeFromDesktop();
}

void KivTopLevelWindow::releaseCascadeSlot()
{
    if (slot_ >= 0 && slot_ < 6) {
        if (s_wind_canons[slot_])
            s_wind_canons[slot_]--;
        slot_ = 127;
    }
}

void KivTopLevelWindow::setName(const juce::String& name)
{
    settingName = true;
    juce::DocumentWindow::setName(name);
    kivtk::setTitleWithMark(getPeer(), name);
    settingName = false;
}

void KivTopLevelWindow::paint(juce::Graphics& g)
{
    // Paints come from JUCE's timer, not from an X event: the root of the
    // window opens their pair and closes it after the children.
    kivtk::notifyBeginEventContext(kivtk::paintContext, wind_);
    paintOpen_ = true;
    juce::Colour c = getOwnerBackgroundColor();
    if (!notitle && !reallyFullScreen)
        c = c.withAlpha(1.f);
    else if (c.isOpaque() != isOpaque())
        triggerAsyncUpdate();
    g.fillAll(c);
}

void KivTopLevelWindow::paintOverChildren(juce::Graphics&)
{
    if (paintOpen_) {
        paintOpen_ = false;
        kivtk::notifyEndEventContext();
    }
}

void KivTopLevelWindow::handleAsyncUpdate() { updateBackgroundColor(); }

juce::Colour KivTopLevelWindow::getOwnerBackgroundColor() const
{
    t_jrgba c{1., 1., 1., 1.};
    t_object* target = wind_ ? wind_->commandtarget : nullptr;
    if (target && object_attr_get(target, gensym("bgcolor")) &&
        object_attr_getjrgba(target, gensym("bgcolor"), &c) == 0)
        return juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue,
                                           (float)c.alpha);
    return juce::Colours::white;
}

void KivTopLevelWindow::updateBackgroundColor()
{
    juce::Colour c = getOwnerBackgroundColor();
    if (!notitle && !reallyFullScreen)
        c = c.withAlpha(1.f);
    if (reallyFullScreen && c.isOpaque() != isOpaque()) {
        setFullScreen(false);
        setBackgroundColour(c);
        setOpaque(c.isOpaque());
        setFullScreen(true);
    } else {
        setBackgroundColour(c);
        // JUCE keeps a window opaque where the display cannot show
        // transparency; the component still tells its own truth.
        setOpaque(c.isOpaque());
    }
}

juce::Rectangle<int> KivTopLevelWindow::getOwnerArea() const
{
    return getBounds().withTrimmedTop(kivtk::menuBarHeight(*this));
}

void KivTopLevelWindow::setOwnerArea(juce::Rectangle<int> area)
{
    auto bounds = area.withTop(area.getY() - kivtk::menuBarHeight(*this));
    setBounds(bounds);
    followPlace(bounds.getPosition());
}

// A place given before the first one was checked on the screen is the one
// to check: the check would otherwise move the window back to the first.
void KivTopLevelWindow::followPlace(juce::Point<int> position)
{
    if (askedPlace_)
        askedPlace_ = position;
}

void KivTopLevelWindow::setOwnerSize(int width, int height)
{
    setSize(width, height + kivtk::menuBarHeight(*this));
}

// The area the owner asked for while the window stands at the size it was
// cut to; once the window is resized, what it shows.
juce::Rectangle<int> KivTopLevelWindow::getAskedOwnerArea() const
{
    auto area = getOwnerArea();
    if (cut_ && area.getWidth() == cut_->cut.getWidth() && area.getHeight() == cut_->cut.getHeight())
        return area.withSize(cut_->asked.getWidth(), cut_->asked.getHeight());
    return area;
}

void KivTopLevelWindow::resized()
{
    // Every way of sizing the window comes here before anything is painted.
    // The toolkit paints a window through an image of its size, which it
    // cannot allocate for one as large as a file may ask. What was asked is
    // remembered, so that the owner's rect stays what it asked for.
    auto asked = getOwnerArea();
    if (screens_fit(*this)) {
        cut_ = Cut{asked, getOwnerArea()};
        return;
    }
    juce::DocumentWindow::resized();
    if (auto* bar = getMenuBarComponent())
        bar->setLookAndFeel(&KivLookAndFeel::shared());
    // A bar put on or taken off a window on the screen grows or shrinks the
    // window, once the bars have settled: a bar replaced by another is taken
    // off and put on in one go, and moving the window for that would close
    // the menus the configure events meet.
    int top = kivtk::menuBarHeight(*this);
    if (top != menuBar_) {
        if (!isOnDesktop()) {
            menuBar_ = top;
        } else if (!isVisible()) {
            // Not on the screen yet (a window takes its bar off before it
            // is first shown): no menu is open and no configure event comes
            // between, and fitted later the window would show at the
            // bounds that made room for the bar, its owner's area moved up
            // and grown by it.
            fitMenuBar();
        } else if (!menuBarFitPending_) {
            menuBarFitPending_ = true;
            juce::Component::SafePointer<KivTopLevelWindow> self(this);
            juce::MessageManager::callAsync([self] {
                if (self)
                    self->fitMenuBar();
            });
        }
    }
    if (auto* c = getContentComponent())
        c->setBounds(0, top, getWidth(), juce::jmax(0, getHeight() - top));
}

// The owner's area keeps its place and size: the window grows or shrinks
// above it. A full screen or maximised window keeps its bounds instead.
void KivTopLevelWindow::fitMenuBar()
{
    menuBarFitPending_ = false;
    int top = kivtk::menuBarHeight(*this);
    int grow = top - menuBar_;
    menuBar_ = top;
    if (grow != 0 && isOnDesktop() && !isFullScreen() && !isMinimised() && !maximised_) {
        setBounds(getX(), getY() - grow, getWidth(), getHeight() + grow);
        // A window not yet checked on the screen is checked at its new place,
        // and one let go while hidden comes back grown as it is now.
        followPlace(getPosition());
        if (letGoBounds_)
            letGoBounds_ = letGoBounds_->withTop(letGoBounds_->getY() - grow);
    }
}

void KivTopLevelWindow::moved()
{
    juce::DocumentWindow::moved();
    releaseCascadeSlot();
}

// The manager may still carry out its own placement after the move asked
// for after the map (openbox does, now and then), or have read a position
// hint the toolkit wrote over before it. The toolkit tells of the window's
// map as its coming to the front: once the manager has framed and shown it,
// a window whose client area is found elsewhere than where it asked is moved
// there.
void KivTopLevelWindow::placeAsAskedOnceShown()
{
    if (!askedPlace_)
        return;
    auto* peer = getPeer();
    if (!peer || !peer->getFrameSizeIfPresent() || !kivtk::isShown(peer) ||
        kivtk::isPlacedByClientArea(peer))
        return;
    auto want = *askedPlace_;
    askedPlace_.reset();
    if (getPosition() != want)
        setTopLeftPosition(want);
}

// Shows a window whose native window was never framed where its bounds say,
// its client area there, not its frame's corner: what the system calls a
// window's place is its content's, which a saved rect then gives back as it
// was. The request after the map and the check once shown cover a manager
// that read the hint after the toolkit wrote it over.
void KivTopLevelWindow::showForTheFirstTime(juce::Rectangle<int> bounds)
{
    kivtk::keepPositionOnMap(getPeer(), bounds, true);
    setVisible(true);
    paintWithTheMap();
    kivtk::askPositionAfterMap(getPeer(), bounds.getPosition());
    askedPlace_ = bounds.getPosition();
}

// The toolkit's first paint of a native window (and its first after the
// image it paints into was dropped, three idle seconds on) asks the server
// again for the position the toolkit holds. Once a window is mapped, the
// manager frames it at the screen's origin and moves the frame into place
// after: a configure event read in between leaves the toolkit holding a
// position at the origin, which that request would make the window's own.
// Painted with the map, the request goes out while the toolkit still holds
// the place the window asked for.
void KivTopLevelWindow::paintWithTheMap()
{
    if (auto* peer = getPeer()) {
        repaint();
        peer->performAnyPendingRepaintsNow();
    }
}

void KivTopLevelWindow::broughtToFront()
{
    juce::DocumentWindow::broughtToFront();
    placeAsAskedOnceShown();
    t_object* kiv = kiv_object();
    // JUCE makes a window active when its peer has the focus (the window
    // manager's answer comes as an event); asking for the focus is the way in.
    if (!isActiveWindow()) {
        if (auto* peer = getPeer())
            peer->grabFocus();
    } else if (kiv && object_attr_getobj(kiv, gensym("activewindow")) != (t_object*)wind_)
        activeWindowStatusChanged();
}

void KivTopLevelWindow::activeWindowStatusChanged()
{
    kivtk::ScopedEventContext context(kivtk::windowContext, wind_);
    juce::DocumentWindow::activeWindowStatusChanged();
    t_object* kiv = kiv_object();
    if (isActiveWindow()) {
        if (wind_)
            wind_->active = 1;
        if (kiv)
            object_attr_setobj(kiv, gensym("activewindow"), (t_object*)wind_);
        if (wind_ && wind_->commandtarget)
            call_if(wind_->commandtarget, "activate", (void*)(t_atom_long)-1);
        if (kiv && !floating)
            object_attr_setobj(kiv, gensym("activenonfloatingwindow"), (t_object*)wind_);
    } else {
        if (wind_)
            wind_->active = 0;
        if (wind_ && wind_->commandtarget)
            call_if(wind_->commandtarget, "activate", (void*)(t_atom_long)0);
    }
    repaint();
}

int KivTopLevelWindow::getDesktopWindowStyleFlags() const
{
    int flags = juce::DocumentWindow::getDesktopWindowStyleFlags();
    if (floating)
        flags |= kivwindow_floating;
    if (notitle)
        flags |= kivwindow_notitlebar;
    if (hud)
        flags |= kivwindow_hud;
    return flags;
}

void KivTopLevelWindow::closeButtonPressed()
{
    if (wind_ && !wind_userclose(this))
        jwind_close(wind_);
}

void KivTopLevelWindow::applyNativeStyle()
{
    // A HUD window floats too: X has no HUD look of its own.
    kivtk::setFloatingStyle(getPeer(), floating || hud);
    kivtk::setEventContextParam(getPeer(), wind_);
    kivtk::setModified(getPeer(), dirtyMark_);
    kivtk::setTitleWithMark(getPeer(), getName());
}

void KivTopLevelWindow::recreateDesktopWindow()
{
    if (!isOnDesktop())
        return;
    if (recreatePostponed) {
        recreateRequested = true;
        return;
    }
    ++recreations;
    auto bounds = getBounds();
    bool visible = isVisible();
    call_if(owner_, "recreate_invis");
    kivtk::placeByFrameFromNowOn(getPeer());
    setVisible(false);
    bool refull = false;
    if (reallyFullScreen) {
        setFullScreen(false);
        refull = true;
    }
    removeFromDesktop();
    updateBackgroundColor();
    if (notitle || reallyFullScreen) {
        setTitleBarButtonsRequired(0, false);
        setUsingNativeTitleBar(false);
        setTitleBarHeight(0);
    } else {
        setUsingNativeTitleBar(true);
        setTitleBarButtonsRequired((minimiseButton ? 1 : 0) | (zoomButton ? 2 : 0) |
                                       (closeButton ? 4 : 0),
                                   false);
    }
    addToDesktop(getDesktopWindowStyleFlags());
    applyNativeStyle();
    if (refull)
        setFullScreen(true);
    // The new native window has never been mapped.
    askedPlace_.reset();
    showByClientArea_ = true;
    letGoBounds_.reset();
    if (visible)
        showForTheFirstTime(bounds);
    else
        kivtk::keepPositionOnMap(getPeer(), bounds);
    if (!notitle && !reallyFullScreen && !floating)
        setProxyIcon();
    call_if(owner_, "recreate_vis");
    setBounds(bounds.getX() + 1, bounds.getY() + 1, bounds.getWidth() + 1, bounds.getHeight() + 1);
    setBounds(bounds);
}

void KivTopLevelWindow::peerRecreated()
{
    applyNativeStyle();
    showByClientArea_ = true;
    letGoBounds_.reset();
}

void KivTopLevelWindow::makeVisible()
{
    if (!owner_)
        return;
    auto bounds = getBounds();
    // Let go at its frame's corner as it was hidden, the window was told
    // that corner as its place, which it still holds unless moved since:
    // its content's place is the one it had, where the frame put there
    // shows it again. Held otherwise, the first paint's request for it
    // would move the window up and left by the frame at each showing.
    if (letGoBounds_ && getPeer()) {
        auto frame = kivtk::frameOf(getPeer());
        if (bounds == letGoBounds_->translated(-frame.getLeft(), -frame.getTop()))
            bounds = *letGoBounds_;
    }
    letGoBounds_.reset();
    juce::Component* content = nullptr;
    call_if(owner_, "getcomponent", &content);
    if (content)
        setContentNonOwned(content, false);
    setBounds(bounds);
    // A native window never framed, or hidden before the manager framed it,
    // is shown with its content where its bounds say; one framed and let go
    // at its frame's corner is framed there again, as the toolkit assumes.
    bool byClientArea = getPeer() && !isVisible() && showByClientArea_;
    askedPlace_.reset();
    if (byClientArea) {
        showForTheFirstTime(bounds);
    } else {
        kivtk::keepPositionOnMap(getPeer(), bounds);
        setVisible(true);
        paintWithTheMap();
    }
    toFront(true);
    setBroughtToFrontOnMouseClick(true);
}

void KivTopLevelWindow::makeInvisible(long)
{
    askedPlace_.reset();
    if (auto* peer = getPeer(); peer && isVisible()) {
        bool framed = peer->getFrameSizeIfPresent() && !kivtk::isPlacedByClientArea(peer);
        if (framed) {
            kivtk::releaseAtFrameCorner(peer, getPosition());
            letGoBounds_ = getBounds();
        } else {
            letGoBounds_.reset();
        }
        showByClientArea_ = !framed;
    }
    kivtk::placeByFrameFromNowOn(getPeer());
    setVisible(false);
    t_object* kiv = kiv_object();
    if (kiv && object_attr_get(kiv, gensym("activewindow")) &&
        object_attr_getobj(kiv, gensym("activewindow")) == (t_object*)wind_)
        object_attr_setobj(kiv, gensym("activewindow"), nullptr);
    if (getContentComponent())
        clearContentComponent();
    releaseCascadeSlot();
}

void KivTopLevelWindow::updateComponent()
{
    juce::Component* content = nullptr;
    call_if(owner_, "getcomponent", &content);
    if (content)
        setContentNonOwned(content, false);
}

void KivTopLevelWindow::setTopmost(bool on)
{
    if (auto* peer = getPeer())
        peer->setAlwaysOnTop(on);
}

void KivTopLevelWindow::setReallyFullScreen(bool on)
{
    reallyFullScreen = on;
    if (!notitle && on)
        recreateDesktopWindow();
    setFullScreen(on);
    if (!on && !notitle)
        recreateDesktopWindow();
}

void KivTopLevelWindow::moveIfOffDisplay()
{
    auto* peer = getPeer();
    if (!peer)
        return;
    auto frame = kivtk::frameOf(peer);
    int top = frame.getTop();
    if (!notitle && top == 0)
        top = 20;
    juce::Rectangle<int> strip(getX() - frame.getLeft(), getY() - top,
                               getWidth() + frame.getLeft() + frame.getRight(), top);
    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    juce::RectangleList<int> areas;
    for (const auto& d : displays)
        areas.addWithoutMerging(d.userArea);
    if (areas.containsRectangle(strip))
        return;
    const juce::Displays::Display* best = nullptr;
    double nearest = 1000000.;
    for (const auto& d : displays) {
        double dist = d.userArea.getTopLeft().getDistanceFrom(strip.getTopLeft());
        if (dist < nearest) {
            nearest = dist;
            best = &d;
        }
    }
    if (!best)
        return;
    auto m = best->userArea;
    int dx = 0, dy = 0;
    if (strip.getX() < m.getX())
        dx = m.getX() - strip.getX();
    else if (strip.getRight() > m.getRight())
        dx = m.getRight() - strip.getRight();
    if (strip.getY() < m.getY())
        dy = m.getY() - strip.getY();
    else if (strip.getBottom() > m.getBottom())
        dy = -(strip.getBottom() - m.getBottom() + getHeight() / 2);
    setTopLeftPosition(getX() + dx, getY() + dy);
}

void KivTopLevelWindow::updateDirty()
{
    bool dirty = owner_ && object_attr_get(owner_, gensym("dirty")) &&
                 object_attr_getchar(owner_, gensym("dirty")) != 0;
    if (dirty != dirtyMark_) {
        dirtyMark_ = dirty;
        kivtk::setModified(getPeer(), dirty);
    }
}

void KivTopLevelWindow::updateTitle()
{
    t_symbol* title = owner_ && object_attr_get(owner_, gensym("title"))
                          ? object_attr_getsym(owner_, gensym("title"))
                          : gensym("");
    setName(utf8_string(title ? title->name : nullptr));
    setProxyIcon();
}

void KivTopLevelWindow::setProxyIcon()
{
    // X has no proxy icon: the title shows the name and its mark only. The
    // mark is set again as the native call would have cleared it.
    kivtk::setModified(getPeer(), dirtyMark_);
}

void KivTopLevelWindow::setMaximised(bool on)
{
    if (on == maximised_)
        return;
    if (!on && !maximised_)
        return;
    if (on)
        normalBounds_ = getBounds();
    maximised_ = on;
    auto* peer = getPeer();
    if (peer)
        kivtk::setPeerMaximised(peer, on);
    juce::Rectangle<int> target;
    if (on) {
        auto& displays = const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays());
        displays.refresh();
        target = displays.getPrimaryDisplay()->userArea;
    } else {
        target = normalBounds_;
    }
    if (target.getWidth() > 0 && target.getHeight() > 0 && target != getBounds())
        setBounds(target);
    resized();
}

bool KivTopLevelWindow::isMaximised() const { return maximised_; }
