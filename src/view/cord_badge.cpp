// cord_badge.cpp: watchpoint badges, the breakpoint dot and the watchpoint
// bubble of cords. They sit in the canvas's patching overlay, not in the
// cord, so they are kept here by cord component and go with it.

#include "tools/clue.h"
#include "view/cord_badge.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "app/app_services.h"
#include "patcher/patcher_internal.h"
#include "patcher/patchline_internal.h"
#include "toolkit/utf8_text.h"

// Shows the watchpoint state of cords with overlay components that are made on demand and kept in
// one table keyed by cord component. An update creates the badge once the cord has a wiretap or is
// disabled and deletes it when neither holds. While the cord pulsates, a dot runs repeatedly from
// its start to the badge; afterwards it runs on to the end and deletes itself. A message repaints
// the badge and opens the bubble beside it. These components keep a plain pointer to their cord,
// so cordbadge_release must run while the cord component still exists.
const juce::Colour kCordMonitorColour(234, 161, 88), kCordBreakColour(221, 70, 82),
    kCordDisabledColour(204, 219, 204);

namespace {

// Safe pointers, because the dot deletes itself and an overlay may delete its children: an entry
// then reads null and the component can be made again.
struct CordExtras {
    juce::Component::SafePointer<PatchlineBadgeComponent> badge;
    juce::Component::SafePointer<PatchlineMessageAnimation> animation;
    juce::Component::SafePointer<WatchpointDisplayComponent> display;
};

std::unordered_map<PatchlineComponent*, CordExtras>& extras()
{
    // Allocated once and not destroyed at exit, so a cord component torn down during shutdown
    // still finds the table.
    static auto* m = new std::unordered_map<PatchlineComponent*, CordExtras>();
    return *m;
}

t_jpatchline* line_of(PatchlineComponent* c)
{
    return c ? reinterpret_cast<t_jpatchline*>(c->getObject()) : nullptr;
}

PatcherComponent* canvas_of(PatchlineComponent* c)
{
    // A cord that is not inside a canvas layer has no canvas: its badge then counts as locked, and
    // no new badge or dot can be placed.
    for (juce::Component* p = c ? c->getParentComponent() : nullptr; p;
         p = p->getParentComponent())
        if (auto* layer = dynamic_cast<PatcherLayerComponent*>(p))
            return layer->owner();
    return nullptr;
}

juce::Component* overlay_of(PatchlineComponent* c)
{
    PatcherComponent* canvas = canvas_of(c);
    return canvas ? (juce::Component*)canvas->patchingOverlayLayer() : nullptr;
}

}  // namespace

// Works from plain values only. A hidden cord shows its badge only in an unlocked view; a locked
// view shows badges only while tracing or on disabled cords. Example: id 12, flags 2, unlocked,
// not tracing gives the text "12" in height 12, white at alpha 0.4, on a break-coloured disc at
// alpha 0.4.
CordBadgeLook cordbadge_look(long id, long flags, bool disabled, bool hidden, bool unlocked,
                             bool tracing)
{
    CordBadgeLook k;
    k.drawn = (!hidden || unlocked) && (tracing || unlocked || disabled);
    k.alpha = tracing ? 1.0f : 0.4f;
    if (disabled) {
        k.text = "x";
        // Being disabled wins over the watchpoint's kind: even flags 3 gives the single
        // break-coloured disc with "x", not the nested pair.
        flags = 0;
    } else if (id != -1) {
        char t[32];
        snprintf(t, sizeof t, "%ld", id);
        k.text = t;
    }
    k.fontHeight = k.text.length() > 1 ? 12.0f : 14.0f;
    // Both bits together must be tested before either one alone. The nested case leaves disc
    // unset, as paint takes its two colours directly.
    if (flags == 3 && !disabled)
        k.nested = true;
    else if ((flags & 2) || disabled)
        k.disc = kCordBreakColour;
    else if (flags & 1)
        k.disc = kCordMonitorColour;
    else
        k.disc = kCordDisabledColour;
    k.disc = k.disc.withMultipliedAlpha(k.alpha);
    k.textColour =
        (flags || disabled) ? juce::Colours::white.withAlpha(k.alpha) : juce::Colours::darkgrey;
    return k;
}

// ---- the badge ----

PatchlineBadgeComponent::PatchlineBadgeComponent(PatchlineComponent* cord)
    : ZoomableComponent(cord->getZoomController()), cord_(cord)
{
    shadow_.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 2, {0, 0}));
    setComponentEffect(&shadow_);
    // Clicks fall through to whatever lies under the badge.
    setInterceptsMouseClicks(false, false);
    // The cord announces its changes, and each one moves the badge through changeListenerCallback.
    cord_->addChangeListener(this);
}

PatchlineBadgeComponent::~PatchlineBadgeComponent()
{
    // The component holds only a pointer to the effect, and shadow_ is destroyed before the
    // component base, so it is unhooked first.
    setComponentEffect(nullptr);
    cord_->removeChangeListener(this);
}

CordBadgeLook PatchlineBadgeComponent::look() const
{
    t_jpatchline* l = line_of(cord_);
    PatcherComponent* canvas = canvas_of(cord_);
    bool unlocked = canvas && !canvas->getLocked();
    // Without a wiretap the id is -1, which means no number, and the flags are 0.
    long id = l && l->wiretap ? wiretap_get_id(l->wiretap) : -1;
    long flags = l && l->wiretap ? wiretap_get_flags(l->wiretap) : 0;
    return cordbadge_look(id, flags, l && l->disabled, l && l->hidden, unlocked, g_kiv_trace);
}

void PatchlineBadgeComponent::getBoundsCanvasRelative(double* x, double* y, double* w, double* h)
{
    // Centres the badge on the cord's longest segment, with two extra pixels of width and height
    // beyond the disc. A segment from (0,0) to (100,0) with size 16 gives x 42, y -8 and an extent
    // of 18.
    double x1, y1, x2, y2;
    cord_->getLongestSegmentCanvasRelative(&x1, &y1, &x2, &y2);
    double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    *x = cx - size / 2;
    *y = cy - size / 2;
    *w = *h = size + 2;
    if (auto* path = static_cast<t_jpath*>(jpatchline_getpath(line_of(cord_)))) {
        double nx = 0, ny = 0;
        // The distance along the cord to the badge is stored as a by-product; the breakpoint dot
        // reads it as the place to stop. Without a path the old value stays.
        position = (float)jgraphics_path_getnearestpoint(path, cx, cy, &nx, &ny);
    }
}

void PatchlineBadgeComponent::paint(juce::Graphics& g, const juce::AffineTransform& t)
{
    CordBadgeLook k = look();
    if (!k.drawn)
        return;
    juce::Graphics::ScopedSaveState save(g);
    // Only the scale of the transform is applied, since drawing starts at the component's own
    // corner.
    g.addTransform(juce::AffineTransform::scale(t.mat00, t.mat11));
    if (k.nested) {
        g.setColour(kCordMonitorColour.withMultipliedAlpha(k.alpha));
        g.fillEllipse(0, 0, size, size);
        g.setColour(kCordBreakColour.withMultipliedAlpha(k.alpha));
        // The inner disc has 60 % of the diameter and is centred: at size 16 it starts at 3.2 and
        // is 9.6 wide.
        g.fillEllipse(0.2f * size, 0.2f * size, 0.6f * size, 0.6f * size);
    } else {
        g.setColour(k.disc);
        g.fillEllipse(0, 0, size, size);
    }
    g.setColour(k.textColour);
    g.setFont(juce::Font("Arial", k.fontHeight, juce::Font::bold));
    g.drawText(k.text, juce::Rectangle<float>(0, 0, size, size), juce::Justification::centred,
               false);
}

void PatchlineBadgeComponent::mouseEnter(const juce::MouseEvent&)
{
    PatcherComponent* canvas = canvas_of(cord_);
    if (!canvas || canvas->getLocked() || canvas->lineSelection.getNumSelected() > 1)
        return;
    cord_->setMouseIsOver(true);
    t_jpatchline* l = line_of(cord_);
    long flags = l && l->wiretap ? wiretap_get_flags(l->wiretap) : 0;
    // Flags 3 comes first because it would also match the single-bit tests. A break has two texts,
    // as it takes effect only while tracing.
    const char* key = flags == 3 ? "monitor_break"
                      : (flags & 1) ? "monitor"
                      : (flags & 2) ? (g_kiv_trace ? "break_enabled" : "break_disabled")
                                    : "disabled";
    jclue_writemessage("patchline_badge", key);
}

void PatchlineBadgeComponent::mouseExit(const juce::MouseEvent&)
{
    cord_->setMouseIsOver(false);
    jclue_writetext(0, "", "");
}

// ---- the breakpoint dot ----

PatchlineMessageAnimation::PatchlineMessageAnimation(PatchlineComponent* cord,
                                                     PatchlineBadgeComponent* badge)
    : ZoomableComponent(cord->getZoomController()), cord_(cord), badge_(badge)
{
    setInterceptsMouseClicks(false, false);
    cord_->addChangeListener(this);
}

PatchlineMessageAnimation::~PatchlineMessageAnimation()
{
    stopTimer();
    cord_->removeChangeListener(this);
}

double PatchlineMessageAnimation::pathLength()
{
    auto* path = static_cast<t_jpath*>(jpatchline_getpath(line_of(cord_)));
    return path ? jgraphics_path_getlength(path) : 0;
}

float PatchlineMessageAnimation::stopPoint()
{
    // The badge can be deleted while the dot is still running; the dot then stops halfway along
    // the cord.
    if (auto* b = badge_.getComponent())
        return b->position;
    return (float)(pathLength() / 2);
}

// Starts the repeating run from the cord's start to the stop point. Called during a run, it begins
// again from the start.
void PatchlineMessageAnimation::triggerBreakpointAnimation()
{
    startPosition = 0;
    endPosition = stopPoint();
    startTime_ = viewclock_now();
    currentPosition = startPosition;
    breakpointMode = true;
    restartPending = false;
    startTimer(frameInterval_);
    updateComponentBounds();
}

// Starts the final run from the stop point to the cord's end, after which timerCallback deletes
// the dot. Callers must not keep a plain pointer to it.
void PatchlineMessageAnimation::triggerContinueAnimation()
{
    startPosition = stopPoint();
    endPosition = (float)pathLength();
    startTime_ = viewclock_now();
    currentPosition = startPosition;
    breakpointMode = false;
    restartPending = false;
    startTimer(frameInterval_);
    updateComponentBounds();
}

void PatchlineMessageAnimation::timerCallback()
{
    // The pause at the stop point has just ended, so the run starts over and the timer returns
    // from the hold time to the frame interval.
    if (restartPending) {
        currentPosition = startPosition;
        startTime_ = viewclock_now();
        restartPending = false;
        startTimer(frameInterval_);
    }
    double e = viewclock_now() - startTime_;
    if (e < travelTime_) {
        // Linear in elapsed time, so late ticks do not slow the dot. From 0 to 80 with a travel
        // time of 250, an elapsed 100 gives position 32.
        currentPosition = startPosition + (endPosition - startPosition) * (float)(e / travelTime_);
    } else if (!breakpointMode) {
        // Nothing may touch a member after this, hence the return. The destructor stops the timer
        // and leaves the cord's listeners, and the table's safe pointer turns null.
        delete this;
        return;
    } else {
        currentPosition = endPosition;
        // The same timer now measures the pause: its next tick comes after the hold time and
        // restarts the run.
        restartPending = true;
        startTimer(holdTime_);
    }
    updateComponentBounds();
}

void PatchlineMessageAnimation::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // The cord changed shape, so the target is measured again. A dot waiting at the stop point
    // moves along at once, while one under way gets its new place on the next tick.
    if (breakpointMode) {
        endPosition = stopPoint();
        if (restartPending)
            currentPosition = endPosition;
    } else {
        endPosition = (float)pathLength();
    }
    updateComponentBounds();
}

void PatchlineMessageAnimation::getBoundsCanvasRelative(double* x, double* y, double* w,
                                                        double* h)
{
    double px = 0, py = 0;
    if (auto* path = static_cast<t_jpath*>(jpatchline_getpath(line_of(cord_))))
        jgraphics_path_getpointalongpath(path, currentPosition, &px, &py);
    *x = px - 7;
    *y = py - 7;
    *w = *h = 16;
}

void PatchlineMessageAnimation::paint(juce::Graphics& g, const juce::AffineTransform& t)
{
    juce::Graphics::ScopedSaveState save(g);
    g.addTransform(juce::AffineTransform::scale(t.mat00, t.mat11));
    g.setColour(juce::Colour(36, 145, 64).withAlpha(0.7f));
    // The circle's centre is at (7, 7), the offset getBoundsCanvasRelative takes off, so the dot
    // sits exactly on the path.
    g.fillEllipse(1, 1, 12, 12);
}

// ---- the watchpoint bubble ----

WatchpointDisplayComponent::WatchpointDisplayComponent(PatchlineComponent* cord) : cord_(cord)
{
    setUseActivityIndicator(true);
    setInterceptsMouseClicks(true, true);
    setFadeTimes(0, 250);
    setMessageDuration(1500);
}

void WatchpointDisplayComponent::show(juce::Component* badge)
{
    t_jpatchline* l = line_of(cord_);
    if (!l || !l->wiretap)
        return;
    long length = 0;
    char* text = nullptr;
    // The text is allocated for the caller, so it is freed below even when it is empty and no
    // bubble appears.
    object_attr_gettext(l->wiretap, gensym("lastmessage"), &length, &text);
    if (text && *text) {
        if (!isOnDesktop())
            addToDesktop(juce::ComponentPeer::windowIsTemporary |
                         juce::ComponentPeer::windowIgnoresKeyPresses);
        showAt(badge, utf8_string(text));
    }
    if (text)
        sysmem_freeptr(text);
}

// ---- kept per cord ----

void cordbadge_update(PatchlineComponent* cord)
{
    t_jpatchline* l = line_of(cord);
    if (!l)
        return;
    // Most cords never have a badge: keep nothing for them.
    if (!l->wiretap && !l->disabled && !extras().count(cord))
        return;
    CordExtras& e = extras()[cord];
    if (l->wiretap || l->disabled) {
        // Without an overlay the entry stays empty, and a later update tries again.
        if (!e.badge) {
            juce::Component* overlay = overlay_of(cord);
            if (!overlay)
                return;
            auto* b = new PatchlineBadgeComponent(cord);
            overlay->addAndMakeVisible(b);
            e.badge = b;
        }
        e.badge->updateComponentBounds();
        e.badge->repaint();
    } else if (auto* b = e.badge.getComponent()) {
        // The entry itself remains until cordbadge_release; only its badge pointer becomes null.
        delete b;
    }
}

void cordbadge_updatepulsation(PatchlineComponent* cord)
{
    t_jpatchline* l = line_of(cord);
    if (!l)
        return;
    CordExtras& e = extras()[cord];
    if (l->pulsate) {
        if (!e.animation) {
            juce::Component* overlay = overlay_of(cord);
            if (!overlay)
                return;
            // The badge may be null here, as a cord can pulsate without one.
            auto* a = new PatchlineMessageAnimation(cord, e.badge.getComponent());
            overlay->addAndMakeVisible(a);
            e.animation = a;
        }
        e.animation->triggerBreakpointAnimation();
    } else if (auto* a = e.animation.getComponent()) {
        a->triggerContinueAnimation();
    }
}

void cordbadge_gotmessage(PatchlineComponent* cord)
{
    auto it = extras().find(cord);
    if (it == extras().end() || !it->second.badge)
        return;
    CordExtras& e = it->second;
    e.badge->repaint();
    // One bubble serves all later messages of the cord.
    if (!e.display)
        e.display = new WatchpointDisplayComponent(cord);
    e.display->show(e.badge.getComponent());
}

void cordbadge_release(PatchlineComponent* cord)
{
    auto it = extras().find(cord);
    if (it == extras().end())
        return;
    // The entry is copied and erased before anything is deleted, so a lookup made during the
    // deletions finds nothing. The badge goes last, since the dot refers to it.
    CordExtras e = it->second;
    extras().erase(it);
    delete e.animation.getComponent();
    delete e.display.getComponent();
    delete e.badge.getComponent();
}

PatchlineBadgeComponent* cordbadge_badge(PatchlineComponent* cord)
{
    // Looks up with find, as indexing would add an empty entry for each cord asked about.
    auto it = extras().find(cord);
    return it == extras().end() ? nullptr : it->second.badge.getComponent();
}

PatchlineMessageAnimation* cordbadge_animation(PatchlineComponent* cord)
{
    auto it = extras().find(cord);
    return it == extras().end() ? nullptr : it->second.animation.getComponent();
}

WatchpointDisplayComponent* cordbadge_display(PatchlineComponent* cord)
{
    auto it = extras().find(cord);
    return it == extras().end() ? nullptr : it->second.display.getComponent();
}
