// canvas_overlays.cpp: what lies over a canvas for a while: the screen that
// disables it and the green highlights (tinges) that point the user to a
// rectangle, then fade.

#include "view/patcher_component.h"

#include <vector>

#include "kiv/atoms.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_sets.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"

// ---- the disable screen ----

PatcherComponentDisableScreen::PatcherComponentDisableScreen(PatcherComponent* canvas)
    : canvas_(canvas)
{
    // Always on top, so boxes that join the canvas later don't cover the screen. It takes the
    // mouse clicks that would otherwise land on what lies beneath.
    setAlwaysOnTop(true);
    setInterceptsMouseClicks(true, true);
    setBounds(canvas->getLocalBounds());
    canvas->addComponentListener(this);
}

PatcherComponentDisableScreen::~PatcherComponentDisableScreen()
{
    // The canvas keeps a bare pointer to each listener, so the screen has to unregister before it
    // goes.
    if (canvas_)
        canvas_->removeComponentListener(this);
}

void PatcherComponentDisableScreen::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(245, 245, 245).withAlpha(0.7f));
}

void PatcherComponentDisableScreen::componentMovedOrResized(juce::Component& c, bool, bool resized)
{
    // A move needs no answer: the screen is a child of the canvas and its position is relative to
    // it. Only a new size has to be copied.
    if (resized)
        setSize(c.getWidth(), c.getHeight());
}

void PatcherComponent::setPatcherDisabled(bool disabled)
{
    // Dropping the old screen serves both cases. Enabling is then done, and disabling twice builds
    // a new screen instead of stacking a second one.
    disableScreen_.reset();
    if (!disabled)
        return;
    disableScreen_ = std::make_unique<PatcherComponentDisableScreen>(this);
    addAndMakeVisible(disableScreen_.get());
}

// ---- tinges ----

TingeComponent::TingeComponent(PatcherComponent* canvas, const t_rect& rect)
    : ZoomableComponent(canvas->getZoomController()), canvas_(canvas),
      rect_{rect.x - 4, rect.y - 4, rect.width + 8, rect.height + 8}
{
    // A tinge only points at something, so clicks pass through to the boxes under it.
    setInterceptsMouseClicks(false, false);
}

TingeComponent::~TingeComponent()
{
    // Only the tinge on record clears the record. A persistent one was never stored there and must
    // not wipe the pointer to a transient one.
    if (canvas_->transientTinge == this)
        canvas_->transientTinge = nullptr;
}

// Reports the rectangle as the constructor widened it, by 4 canvas units on each side: 100 by 30
// at (10, 20) becomes 108 by 38 at (6, 16).
void TingeComponent::getBoundsCanvasRelative(double* x, double* y, double* w, double* h)
{
    *x = rect_.x;
    *y = rect_.y;
    *w = rect_.width;
    *h = rect_.height;
}

void TingeComponent::paint(juce::Graphics& g)
{
    g.setColour(juce::Colour(183, 255, 83).withAlpha((float)alpha));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), (float)(9 * canvas_->getZoomFactor()));
}

void TingeComponent::startFading(int firstMs) { startTimer(firstMs); }

// Starts the fade of a persistent tinge, which has no timer until now. On a transient one it cuts
// the first wait short.
void TingeComponent::fade()
{
    fading = true;
    startTimer(100);
}

void TingeComponent::timerCallback()
{
    // The first tick after startFading comes at the long interval; from here on the timer runs
    // every 100 ms.
    if (!fading) {
        fading = true;
        startTimer(100);
    }
    repaint();
    // From 0.5 in steps of 0.05, the fade takes about ten ticks, or roughly a second.
    if (alpha > 0) {
        alpha -= 0.05;
        return;
    }
    // Nothing holds a tinge but its parent's child list: it goes by itself.
    stopTimer();
    // No member may be touched after this. The destructor takes the tinge out of its parent and
    // clears the canvas's pointer.
    delete this;
}

TingeComponent* PatcherComponent::tinge(const t_rect* rect, bool scrollToShow, bool animate,
                                        bool persistent)
{
    if (!rect)
        return nullptr;
    if (scrollToShow && viewport_->isHorizontalScrollBarShown() &&
        viewport_->isVerticalScrollBarShown())
        scrollViewportToShow(rect, animate);
    // At most one transient tinge exists on a canvas: a new one replaces it even in mid-fade.
    // Persistent tinges are left alone.
    if (!persistent && transientTinge) {
        delete transientTinge;
        transientTinge = nullptr;
    }
    auto* t = new TingeComponent(this, *rect);
    editingLayer_->addAndMakeVisible(t);
    t->updateComponentBounds();
    t->alpha = 0.5;
    t->fading = false;
    // A persistent tinge gets no timer, so it stays until the caller hands the returned pointer to
    // fadeTinge.
    if (!persistent) {
        t->startFading(1000);
        transientTinge = t;
    }
    return t;
}

void PatcherComponent::fadeTinge(TingeComponent* t)
{
    if (t)
        t->fade();
}

// ---- the view's messages for overlays ----

extern "C" long patcherview_disableui(t_patcherview* x, long flag)
{
    if (x && x->canvas)
        x->canvas->setPatcherDisabled(flag != 0);
    return 0;
}

extern "C" void patcherview_dragactive(t_patcherview* x, long flag)
{
    if (x && x->canvas)
        x->canvas->setDragAndDropActive(flag != 0);
}

extern "C" void patcherview_fadetinge(t_patcherview*, TingeComponent* t)
{
    PatcherComponent::fadeTinge(t);
}

// Objects that tinge themselves take their turn first; the rest share one
// tinge over their span.
extern "C" void* patcherview_tinge(t_patcherview* x, long n, t_atom* boxes, t_atom* actions,
                                   long scroll, long animate, long persistent)
{
    if (!x || n <= 0 || !boxes || !x->canvas)
        return nullptr;
    std::vector<t_atom> rest;
    for (long i = 0; i < n; i++) {
        t_object* box = jpatcher_boxfromatom(x->patcher, boxes + i);
        t_object* o = box ? jbox_get_object(box) : nullptr;
        if (!o)
            continue;
        void* result = nullptr;
        // actions runs parallel to boxes, so entry i belongs to box i. An object without this
        // method leaves result null and joins the shared tinge.
        if (method m = zgetfn(o, gensym("tingeaction")))
            ((void (*)(t_object*, t_atom*, void**))m)(o, actions ? actions + i : nullptr, &result);
        if (result)
            continue;
        t_atom a;
        atom_setobj(&a, box);
        rest.push_back(a);
    }
    TingeComponent* t = nullptr;
    if (!rest.empty()) {
        t_rect span{0, 0, 0, 0};
        // A zero return means the span was found. An empty span draws nothing.
        if (!jpatcher_boxspan(x->patcher, &x->ob, (long)rest.size(), rest.data(), &span) &&
            span.width > 0 && span.height > 0)
            t = x->canvas->tinge(&span, scroll != 0, animate != 0, persistent != 0);
    }
    // A transient tinge deletes itself when its timer runs out, so its pointer is not handed to
    // the caller.
    return persistent ? t : nullptr;
}
