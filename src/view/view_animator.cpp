// view_animator.cpp: component moves and fades counted on the view clock.
#include "view/view_animator.h"

#include <algorithm>
#include <cmath>

namespace {

// A snapshot that stands in for a component while it fades out, so the
// component itself can be hidden (or freed) at once.
class ProxyComponent : public juce::Component {
public:
    explicit ProxyComponent(juce::Component& c)
    {
        setWantsKeyboardFocus(false);
        // Clicks pass through the snapshot to whatever lies beneath, as they would if the
        // component were already gone.
        setInterceptsMouseClicks(false, false);
        setBounds(c.getBounds());
        setTransform(c.getTransform());
        setAlpha(c.getAlpha());
        // The picture is taken at the scale the component appears on screen, so it stays sharp on
        // a dense display; a scale of zero or less falls back to 1.
        float scale = juce::Component::getApproximateScaleFactorForComponent(&c);
        image_ = c.createComponentSnapshot(c.getLocalBounds(), false, scale > 0 ? scale : 1.0f);
        if (juce::Component* parent = c.getParentComponent()) {
            parent->addAndMakeVisible(this);
            // Being a sibling directly behind the component gives the snapshot the same place
            // among overlapping siblings. It needs the shared parent first, hence the order.
            toBehind(&c);
        }
    }

    void paint(juce::Graphics& g) override
    {
        g.setOpacity(1.0f);
        // The image may hold more pixels than the bounds: 100 units wide taken at scale 2 gives
        // 200 pixels, drawn back at 0.5. The floor of 1 avoids dividing by zero when the image is
        // empty.
        float sx = (float)getWidth() / (float)std::max(1, image_.getWidth());
        float sy = (float)getHeight() / (float)std::max(1, image_.getHeight());
        g.drawImageTransformed(image_, juce::AffineTransform::scale(sx, sy), false);
    }

private:
    juce::Image image_;
};

}  // namespace

// One component's animation, with at most one live task per component. The component is held
// weakly and may be deleted midway; with a proxy the fade still runs to its end, because step()
// then drives the proxy instead.
struct ViewAnimator::Task {
    juce::Component::SafePointer<juce::Component> component;
    std::unique_ptr<ProxyComponent> proxy;
    juce::Rectangle<int> destination;
    double destAlpha = 1;
    double msElapsed = 0, msTotal = 1;
    double startSpeed = 0, midSpeed = 0, endSpeed = 0, lastProgress = 0;
    // Current edges and alpha are kept as fractions. Reading them back from the component's
    // whole-number bounds would lose the small steps of a slow move.
    double left = 0, top = 0, right = 0, bottom = 0, alpha = 1;
    bool moving = false, changingAlpha = false;
    // Marks a cancelled or finished task. During a tick it stays in the list until the loop is
    // done, because its own step() may still be running.
    bool dead = false;

    // Starts the task, or retargets a running one from where the component stands now. The
    // component must exist: it is used unchecked.
    void reset(const juce::Rectangle<int>& bounds, float finalAlpha, int ms, bool useProxy,
               double startSpd, double endSpd)
    {
        juce::Component* c = component.getComponent();
        msElapsed = 0;
        msTotal = std::max(1, ms);
        lastProgress = 0;
        destination = bounds;
        destAlpha = finalAlpha;
        moving = bounds != c->getBounds();
        changingAlpha = finalAlpha != c->getAlpha();
        left = c->getX();
        top = c->getY();
        right = c->getRight();
        bottom = c->getBottom();
        alpha = c->getAlpha();
        // Speeds are relative: the whole path is covered in the time given.
        double inv = 4.0 / (startSpd + endSpd + 2.0);
        startSpeed = std::max(0.0, startSpd * inv);
        midSpeed = inv;
        endSpeed = std::max(0.0, endSpd * inv);
        // An old proxy goes before a new one is made, so a retargeted task never shows two.
        proxy.reset();
        if (useProxy && c->getParentComponent())
            proxy = std::make_unique<ProxyComponent>(*c);
        c->setVisible(!proxy);
    }

    // Maps the share of time (0 to 1) to the share of distance. Speed changes linearly from start
    // to mid over the first half and from mid to end over the second. Start and end speeds of 0
    // give a mid speed of 2: a quarter of the time covers 0.125, half 0.5, three quarters 0.875.
    // Speeds of 1 and 1 give plain linear motion.
    double timeToDistance(double t) const
    {
        if (t < 0.5)
            return t * (startSpeed + t * (midSpeed - startSpeed));
        return 0.5 * (startSpeed + 0.5 * (midSpeed - startSpeed)) +
               (t - 0.5) * (midSpeed + (t - 0.5) * (endSpeed - midSpeed));
    }

    // One tick; false when the task is over (its component is then at its
    // destination) or was cancelled meanwhile.
    bool step(double elapsed)
    {
        juce::Component* c = proxy ? proxy.get() : component.getComponent();
        if (!c)
            return false;
        msElapsed += elapsed;
        double progress = msElapsed / msTotal;
        if (progress >= 0 && progress < 1.0) {
            progress = timeToDistance(progress);
            // The share of the remaining distance to cover now, not of the whole. Going linearly
            // from 0 to 100, a tick from progress 0.25 to 0.5 gives 0.25 / 0.75, a third of the 75
            // left: 25 becomes 50.
            double delta = (progress - lastProgress) / (1.0 - lastProgress);
            lastProgress = progress;
            if (delta < 1.0) {
                bool busy = false;
                if (moving) {
                    left += (destination.getX() - left) * delta;
                    top += (destination.getY() - top) * delta;
                    right += (destination.getRight() - right) * delta;
                    bottom += (destination.getBottom() - bottom) * delta;
                    juce::Rectangle<int> b((int)std::lround(left), (int)std::lround(top),
                                           (int)std::lround(right - left),
                                           (int)std::lround(bottom - top));
                    // Once rounding lands on the destination, a pure move ends early; a task that
                    // also changes alpha runs until its time is up.
                    if (b != destination) {
                        c->setBounds(b);
                        busy = true;
                    }
                }
                // Moving can call back into code that cancels this task.
                if (dead)
                    return false;
                if (changingAlpha) {
                    alpha += (destAlpha - alpha) * delta;
                    c->setAlpha((float)alpha);
                    busy = true;
                }
                if (busy)
                    return true;
            }
        }
        finish();
        return false;
    }

    void finish()
    {
        if (juce::Component* c = component.getComponent()) {
            c->setAlpha((float)destAlpha);
            c->setBounds(destination);
            // The calls above can run code that deletes the component, so the weak pointer is
            // tested again. After a fade to 0 the component stays hidden with alpha 0.
            if (proxy && component)
                component->setVisible(destAlpha > 0);
        }
    }
};

ViewAnimator::ViewAnimator() = default;

ViewAnimator::~ViewAnimator()
{
    stopTimer();
}

ViewAnimator& ViewAnimator::shared()
{
    static ViewAnimator* a = new ViewAnimator;  // lives to exit, as the desktop's
    return *a;
}

ViewAnimator::Task* ViewAnimator::find(juce::Component* c) const
{
    // Dead tasks are passed over, so a component cancelled during a tick can get a new task in
    // that same tick.
    for (const auto& t : tasks_)
        if (!t->dead && t->component.getComponent() == c)
            return t.get();
    return nullptr;
}

// Notes a change for the next tick to announce. The timer must run even with no tasks left, or the
// message for the last cancellation would never go out.
void ViewAnimator::changed()
{
    changePending_ = true;
    if (!isTimerRunning()) {
        // Restarting the count here keeps idle time from being taken as elapsed time by the first
        // tick.
        lastTime_ = viewclock_now();
        startTimer(kTickMs);
    }
}

void ViewAnimator::animateComponent(juce::Component* component,
                                    const juce::Rectangle<int>& finalBounds, float finalAlpha,
                                    int milliseconds, bool useProxyComponent, double startSpeed,
                                    double endSpeed)
{
    if (!component)
        return;
    // A component already animating keeps its task and is given the new target; no change message
    // is queued for that.
    Task* t = find(component);
    if (!t) {
        tasks_.push_back(std::make_unique<Task>());
        t = tasks_.back().get();
        t->component = component;
        changed();
    }
    t->reset(finalBounds, finalAlpha, milliseconds, useProxyComponent,
             std::max(0.0, startSpeed), std::max(0.0, endSpeed));
    if (!isTimerRunning()) {
        lastTime_ = viewclock_now();
        startTimer(kTickMs);
    }
}

void ViewAnimator::fadeOut(juce::Component* component, int milliseconds)
{
    if (!component)
        return;
    if (component->isShowing() && milliseconds > 0)
        animateComponent(component, component->getBounds(), 0.0f, milliseconds, true, 1.0, 1.0);
    // Also hides the component where no proxy was made: no time given, not showing, or no parent
    // to hold one.
    component->setVisible(false);
}

void ViewAnimator::fadeIn(juce::Component* component, int milliseconds)
{
    if (!component || (component->isVisible() && component->getAlpha() == 1.0f))
        return;
    // Alpha drops to 0 before the component is shown, so it never flashes opaque, and reset() then
    // takes 0 as the starting alpha.
    component->setAlpha(0.0f);
    component->setVisible(true);
    animateComponent(component, component->getBounds(), 1.0f, milliseconds, false, 1.0, 1.0);
}

void ViewAnimator::cancelAnimation(juce::Component* component, bool moveToFinalPosition)
{
    Task* t = find(component);
    if (!t)
        return;
    if (moveToFinalPosition)
        t->finish();
    t->dead = true;
    // Inside a tick the loop in timerCallback() still indexes the list, so the task is just marked
    // and swept there afterwards.
    if (!ticking_)
        tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(),
                                    [](const std::unique_ptr<Task>& p) { return p->dead; }),
                     tasks_.end());
    changed();
}

void ViewAnimator::cancelAllAnimations(bool moveToFinalPositions)
{
    if (tasks_.empty())
        return;
    for (auto& t : tasks_) {
        if (t->dead)
            continue;
        if (moveToFinalPositions)
            t->finish();
        t->dead = true;
    }
    if (!ticking_)
        tasks_.clear();
    changed();
}

bool ViewAnimator::isAnimating(juce::Component* component) const
{
    return find(component) != nullptr;
}

juce::Rectangle<int> ViewAnimator::getComponentDestination(juce::Component* component) const
{
    if (Task* t = find(component))
        return t->destination;
    return component ? component->getBounds() : juce::Rectangle<int>();
}

void ViewAnimator::timerCallback()
{
    double now = viewclock_now();
    double elapsed = now - lastTime_;
    lastTime_ = now;
    // While this is set, cancelling marks tasks instead of erasing them, which keeps the indexes
    // and the task pointer below valid.
    ticking_ = true;
    // Tasks added by callbacks during this tick start on the next one.
    size_t n = tasks_.size();
    for (size_t i = 0; i < n; ++i) {
        // Callbacks may grow the list and move its storage, so it is indexed afresh; the task
        // itself stays put on the heap.
        Task* t = tasks_[i].get();
        if (t->dead)
            continue;
        if (!t->step(elapsed)) {
            if (!t->dead)
                changePending_ = true;
            t->dead = true;
        }
    }
    ticking_ = false;
    // Erasing a task also deletes its proxy, after finish() has settled the real component.
    tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(),
                                [](const std::unique_ptr<Task>& p) { return p->dead; }),
                 tasks_.end());
    if (tasks_.empty())
        stopTimer();
    if (changePending_) {
        // Cleared before sending, so a change made by a listener is kept for the next tick.
        changePending_ = false;
        // Listeners may start new animations; they tick from here on.
        sendSynchronousChangeMessage();
        if (!tasks_.empty() && !isTimerRunning()) {
            lastTime_ = viewclock_now();
            startTimer(kTickMs);
        }
    }
}
