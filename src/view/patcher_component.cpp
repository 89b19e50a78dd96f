// patcher_component.cpp: the canvas of a view: its component tree, the
// coordinate spaces and the zoom controller, its preferences, the model's
// notifications applied to its components, the content bounds, the
// visibility of boxes and cords for the view's state, and the selections.

#include "view/patcher_component.h"

#include <algorithm>
#include <cmath>

#include "graphics/colour_panel.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatcher_sets.h"
#include "kiv/juce_interop.h"
#include "kiv/message_text.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/preferences.h"
#include "kiv/qelem.h"
#include "kiv/symbols.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "view/cord_handles.h"
#include "view/sizing_handles.h"

namespace {

t_jbox* as_jbox(t_object* box) { return reinterpret_cast<t_jbox*>(box); }

// Callback of the queue element boundsq_. setBoundsPending asks for it, and doUpdateBounds
// withdraws the request at its end, so notifications that come in a burst can share one layout
// pass.
void bounds_task(PatcherComponent* c)
{
    if (c)
        c->doUpdateBounds();
}

// ---- the six canvas preferences ----

t_kiv_err give_colour(const juce::Colour& c, long* ac, t_atom** av)
{
    char alloc = 0;
    if (t_kiv_err err = atom_alloc_array(4, ac, av, &alloc))
        return err;
    // The order red, green, blue, alpha is the one the "rgba" preferences use; the components run
    // from 0 to 1, so opaque white goes out as 1 1 1 1.
    atom_setfloat(*av, c.getFloatRed());
    atom_setfloat(*av + 1, c.getFloatGreen());
    atom_setfloat(*av + 2, c.getFloatBlue());
    atom_setfloat(*av + 3, c.getFloatAlpha());
    *ac = 4;
    return 0;
}

// Parses into a local first: atoms that are no colour return the error and leave the old colour as
// it was.
t_kiv_err take_colour(juce::Colour* c, long ac, t_atom* av)
{
    t_jrgba rgba{0, 0, 0, 0};
    if (t_kiv_err err = atoms_to_jrgba(ac, av, &rgba))
        return err;
    *c = juce_color_from_jrgba(&rgba);
    return 0;
}

t_kiv_err give_long(long v, long* ac, t_atom** av)
{
    char alloc = 0;
    if (t_kiv_err err = atom_alloc(ac, av, &alloc))
        return err;
    atom_setlong(*av, v);
    *ac = 1;
    return 0;
}

}  // namespace

// One set of colours for all canvases. They are plain transparent until define_preferences fills
// them in, which the first canvas built does.
juce::Colour PatcherComponent::s_boxSelectionColour;
juce::Colour PatcherComponent::s_boxActiveSelectionColour;
juce::Colour PatcherComponent::s_assistanceBackgroundColour;
juce::Colour PatcherComponent::s_assistanceTextColour;
// In milliseconds: how long boxes and cords fade when the visibility is updated without animation.
// An animated update takes the patcher's "boxanimatetime" instead.
long PatcherComponent::s_boxfadetime = 200;
long PatcherComponent::s_scrollanimatetime = 200;

extern "C" {
// The accessors ignore their first two arguments, as the values live in statics and not in an
// object. The setters store and do no more: a canvas picks up a new selection colour when it next
// asks getBoxSelectionColour.
t_kiv_err patchercomponent_getboxselectioncolor(void*, void*, long* ac, t_atom** av)
{
    return give_colour(PatcherComponent::s_boxSelectionColour, ac, av);
}
t_kiv_err patchercomponent_setboxselectioncolor(void*, void*, long ac, t_atom* av)
{
    return take_colour(&PatcherComponent::s_boxSelectionColour, ac, av);
}
t_kiv_err patchercomponent_getboxactiveselectioncolor(void*, void*, long* ac, t_atom** av)
{
    return give_colour(PatcherComponent::s_boxActiveSelectionColour, ac, av);
}
t_kiv_err patchercomponent_setboxactiveselectioncolor(void*, void*, long ac, t_atom* av)
{
    return take_colour(&PatcherComponent::s_boxActiveSelectionColour, ac, av);
}
t_kiv_err patchercomponent_getassistancebgcolor(void*, void*, long* ac, t_atom** av)
{
    return give_colour(PatcherComponent::s_assistanceBackgroundColour, ac, av);
}
t_kiv_err patchercomponent_setassistancebgcolor(void*, void*, long ac, t_atom* av)
{
    return take_colour(&PatcherComponent::s_assistanceBackgroundColour, ac, av);
}
t_kiv_err patchercomponent_getassistancetextcolor(void*, void*, long* ac, t_atom** av)
{
    return give_colour(PatcherComponent::s_assistanceTextColour, ac, av);
}
t_kiv_err patchercomponent_setassistancetextcolor(void*, void*, long ac, t_atom* av)
{
    return take_colour(&PatcherComponent::s_assistanceTextColour, ac, av);
}
t_kiv_err patchercomponent_getboxfadetime(void*, void*, long* ac, t_atom** av)
{
    return give_long(PatcherComponent::s_boxfadetime, ac, av);
}
// Without atoms the old value stays and the call still reports success.
t_kiv_err patchercomponent_setboxfadetime(void*, void*, long ac, t_atom* av)
{
    if (ac >= 1 && av)
        PatcherComponent::s_boxfadetime = (long)atom_getlong(av);
    return 0;
}
t_kiv_err patchercomponent_getscrollanimatetime(void*, void*, long* ac, t_atom** av)
{
    return give_long(PatcherComponent::s_scrollanimatetime, ac, av);
}
t_kiv_err patchercomponent_setscrollanimatetime(void*, void*, long ac, t_atom* av)
{
    if (ac >= 1 && av)
        PatcherComponent::s_scrollanimatetime = (long)atom_getlong(av);
    return 0;
}
}  // extern "C"

namespace {

// The defaults are stored before the preferences are defined, so they can't overwrite a value that
// one of the setters has put in.
void define_preferences()
{
    PatcherComponent::s_boxSelectionColour = juce::Colours::lightgrey.withAlpha(0.5f);
    PatcherComponent::s_boxActiveSelectionColour = juce::Colours::skyblue.withAlpha(0.5f);
    PatcherComponent::s_assistanceBackgroundColour = juce::Colours::black.withAlpha(0.55f);
    PatcherComponent::s_assistanceTextColour = juce::Colours::white;
    // Without the application object (headless start-ups) there is nothing
    // to hang them on; the defaults above hold.
    if (!gensym("kiv")->thing)
        return;
    preferences_define("box_inactiveselectioncolor", "atom", "Box Select-Highlight Color", "rgba",
                       "Patching", 0, (method)patchercomponent_getboxselectioncolor,
                       (method)patchercomponent_setboxselectioncolor, 0);
    preferences_define("box_activeselectioncolor", "atom", "Box Select-Highlight Color (Active)",
                       "rgba", "Patching", 0, (method)patchercomponent_getboxactiveselectioncolor,
                       (method)patchercomponent_setboxactiveselectioncolor, 0);
    preferences_define("assistance_bgcolor", "atom", "Assistance Background Color", "rgba",
                       "Assistance", 0, (method)patchercomponent_getassistancebgcolor,
                       (method)patchercomponent_setassistancebgcolor, 0);
    preferences_define("assistance_textcolor", "atom", "Assistance Text Color", "rgba",
                       "Assistance", 0, (method)patchercomponent_getassistancetextcolor,
                       (method)patchercomponent_setassistancetextcolor, 0);
    preferences_define("patcher_boxfadetime", "long", "Box Fade Time (ms)", "", "Patching", 0,
                       (method)patchercomponent_getboxfadetime,
                       (method)patchercomponent_setboxfadetime, 0);
    preferences_define("patcher_scrollanimatetime", "long", "Scroll Animation Time (ms)", "",
                       "Patching", 0, (method)patchercomponent_getscrollanimatetime,
                       (method)patchercomponent_setscrollanimatetime, 0);
}

}  // namespace

// ---- the zoom controller and zoomable components ----

ZoomController::ZoomController(juce::Component* owner, juce::Component* world)
    : owner_(owner), world_(world)
{
}

// Stores the factor with its two transforms, then walks the tree from the owner so that the
// zoomable components below it take their new bounds. The factor must not be 0: worldToCanvas
// divides by it.
void ZoomController::ZoomTo(double z)
{
    zoom_ = z;
    forward_ = juce::AffineTransform::scale((float)z, (float)z);
    inverse_ = forward_.inverted();
    notifyZoom(owner_);
}

// Handles a component before its children. The order matters, because updateComponentBounds places
// a child relative to its parent, and a parent moved later would leave the child in the wrong
// place.
void ZoomController::notifyZoom(juce::Component* c)
{
    if (!c)
        return;
    if (auto* z = dynamic_cast<ZoomableComponent*>(c))
        z->updateComponentBounds();
    for (int i = c->getNumChildComponents(); i-- > 0;)
        notifyZoom(c->getChildComponent(i));
}

juce::Point<int> ZoomController::canvasToWorld(double x, double y) const
{
    // Doubles all the way: the single-precision transform loses the half
    // pixel that decides the rounding far from the origin.
    double wx = x * zoom_, wy = y * zoom_;
    // Rounds before adding the origin, halves away from zero: at zoom 1.5, x 3 gives 4.5 and so 5
    // pixels from the origin, x -3 gives -5.
    return {(int)std::lround(wx) + originX(), (int)std::lround(wy) + originY()};
}

// Either result pointer may be null. Nothing is rounded here, so a round trip through
// canvasToWorld need not give the same number back: at zoom 1.5 canvas 3 becomes pixel 5, and
// pixel 5 comes back as 3.33.
void ZoomController::worldToCanvas(double wx, double wy, double* x, double* y) const
{
    if (x)
        *x = (wx - originX()) / zoom_;
    if (y)
        *y = (wy - originY()) / zoom_;
}

// A null component, or the world itself, means that x and y are world pixels already; anything
// else is first translated through the component tree.
void ZoomController::componentPositionToCanvas(juce::Component* c, int x, int y, double* cx,
                                               double* cy) const
{
    juce::Point<int> w(x, y);
    if (c && world_ && c != world_)
        w = world_->getLocalPoint(c, w);
    worldToCanvas(w.x, w.y, cx, cy);
}

void ZoomController::canvasToComponentPosition(juce::Component* c, double cx, double cy, int* x,
                                               int* y) const
{
    // The rounding to whole pixels happens in the world, before the shift into the component, so a
    // canvas point falls on the same pixel whichever component asks for it.
    juce::Point<int> w = canvasToWorld(cx, cy);
    // Layers share the world's origin; a component not yet in the tree is
    // placed as if it were in one.
    if (c && world_ && c != world_ && !dynamic_cast<PatcherLayerComponent*>(c))
        w = c->getLocalPoint(world_, w);
    if (x)
        *x = w.x;
    if (y)
        *y = w.y;
}

ZoomableComponent::ZoomableComponent(ZoomController* zc) : zc_(zc)
{
    getProperties().set("ZoomableComponent", true);
}

// The toolkit's property array grows to room for eight entries at its first,
// and shrinks to what it holds (two at least) when one is removed: room for
// eight on every box, text field and cord came to a fifth of the view's
// memory in a large patcher.
void ZoomableComponent::trimProperties()
{
    static const juce::Identifier spare("kivpropertyroom");
    // Setting and removing a spare entry leaves the properties as they were; the removal is what
    // makes the array give up its unused room.
    getProperties().set(spare, true);
    getProperties().remove(spare);
}

// Converts both corners instead of the position and the size, so boxes that touch on the canvas
// still touch in pixels. At zoom 1.5 a box from 1 to 2 covers pixels 2 to 3 (1.5 and 3 rounded)
// and its neighbour from 2 to 3 covers 3 to 5: widths of 1 and 2, but no gap between them.
void ZoomableComponent::updateComponentBounds()
{
    double x = 0, y = 0, w = 0, h = 0;
    getBoundsCanvasRelative(&x, &y, &w, &h);
    int l = 0, t = 0, r = 0, b = 0;
    juce::Component* parent = getParentComponent();
    zc_->canvasToComponentPosition(parent, x, y, &l, &t);
    zc_->canvasToComponentPosition(parent, x + w, y + h, &r, &b);
    juce::Rectangle<int> bounds(l, t, r - l, b - t);
    // Glides to the new bounds just while the controller carries an animation time, which
    // updateVisibilityOfContent sets for the length of its pass. A component that is not visible
    // is placed at once.
    if (isVisible() && zc_->animationTime > 0)
        zc_->animator().animateComponent(this, bounds, 1.0f, zc_->animationTime, false, 1.0, 1.0);
    else
        setBounds(bounds);
}

// ---- the tree ----

void PatcherViewport::visibleAreaChanged(const juce::Rectangle<int>&)
{
    // The viewport calls this when its visible part moves or changes size, so the view hears about
    // the steps of a scroll animation too, not just about its end.
    if (owner_ && owner_->view)
        object_method(owner_->view, gensym("visiblecanvasrectnotify"));
}

// Pulls the position back into the range 0 to content size minus visible size. With content 1000
// wide and 400 visible, position 700 becomes 600; content narrower than the view gives 0. It reads
// and sets the patcher view position, so during an animation it corrects the target and lets the
// movement go on.
void PatcherViewport::constrainVisibleArea()
{
    if (!constrain || !getViewedComponent())
        return;
    int px = getPatcherViewPositionX(), py = getPatcherViewPositionY();
    int maxx = std::max(0, getViewedComponent()->getWidth() - getMaximumVisibleWidth());
    int maxy = std::max(0, getViewedComponent()->getHeight() - getMaximumVisibleHeight());
    int x = juce::jlimit(0, maxx, px), y = juce::jlimit(0, maxy, py);
    if (x != px || y != py)
        setPatcherViewPosition(x, y);
}

// Leaves the view where the last step put it; the target is not applied.
void PatcherViewport::stopAnimation()
{
    stopTimer();
    endTime_ = 0;
}

// Starts a timed scroll that replaces a running one, or jumps at once when ms is 0 or less.
void PatcherViewport::setPatcherViewPosition(int x, int y, int ms)
{
    stopAnimation();
    if (ms <= 0) {
        setViewPosition(x, y);
        return;
    }
    endTime_ = viewclock_now() + ms;
    targetX_ = x;
    targetY_ = y;
    startTimer(kAnimationPeriod);
}

// During an animation this just redirects the target and keeps the end time, so a layout pass can
// adjust the position without cutting the movement short.
void PatcherViewport::setPatcherViewPosition(int x, int y)
{
    if (isAnimating()) {
        targetX_ = x;
        targetY_ = y;
        return;
    }
    setViewPosition(x, y);
}

// Reports where the view is going, not where it is at the moment. doUpdateBounds depends on this:
// it would otherwise lay out around a point halfway through the animation.
int PatcherViewport::getPatcherViewPositionX() const
{
    return isAnimating() ? targetX_ : getViewPositionX();
}

int PatcherViewport::getPatcherViewPositionY() const
{
    return isAnimating() ? targetY_ : getViewPositionY();
}

// Moves by the remaining distance divided by the steps that are left, which evens out late timer
// calls and follows a target changed on the way. With 100 pixels and 5 steps left it moves 20,
// then 80 over 4 steps gives 20 again. When no step is left, or both shares round to 0 (2 pixels
// over 5 steps is 0.4), it finishes at the target.
void PatcherViewport::timerCallback()
{
    long steps = (long)((endTime_ - viewclock_now()) / kAnimationPeriod);
    if (steps > 0) {
        auto pos = getViewPosition();
        int dx = (int)std::lround((targetX_ - pos.x) / (double)steps);
        int dy = (int)std::lround((targetY_ - pos.y) / (double)steps);
        if (dx != 0 || dy != 0) {
            setViewPosition(pos.x + dx, pos.y + dy);
            return;
        }
    }
    // The animation is ended before the last move, so code called from that move, such as the
    // visible area's message, no longer finds it running.
    int x = targetX_, y = targetY_;
    stopAnimation();
    setViewPosition(x, y);
}

void PatcherViewport::scrollBarMoved(juce::ScrollBar* bar, double start)
{
    // The user took the scroll bar: an animation would fight the hand. The
    // bars also echo every position the viewport takes, later: those leave
    // the animation alone.
    int s = juce::roundToInt(start);
    bool echo = bar == &getHorizontalScrollBar() ? s == getViewPositionX() : s == getViewPositionY();
    if (!echo)
        stopAnimation();
    juce::Viewport::scrollBarMoved(bar, start);
}

// Builds the tree from the inside out: the layers go into the world, the world into the content
// and the content into the viewport. The zoom controller needs world_, and it must exist before
// any box or cord component asks for coordinates.
PatcherComponent::PatcherComponent(t_object* p, t_patcherview* v) : patcher(p), view(v)
{
    static bool first = true;
    // Once per process, by the first canvas. The flag is cleared before the work starts, so a
    // canvas made in the course of it would not define the preferences again.
    if (first) {
        first = false;
        for (const char* s : {"minimumviewspan", "devicewidth", "deviceheight", "boxmouseenter",
                              "boxmousemove", "boxmouseleave"})
            gensym(s);
        define_preferences();
    }
    // Comes first, so that setBoundsPending has an element to set from here on.
    boundsq_ = qelem_new(this, (t_qelemfn)bounds_task);
    content_ = new PatcherContentComponent(this);
    world_ = new PatcherWorldComponent();
    bgBoxLayer_ = new PatcherLayerComponent(this);
    boxLayer_ = new PatcherLayerComponent(this);
    lineLayer_ = new PatcherLayerComponent(this);
    editingLayer_ = new PatcherLayerComponent(this);
    patchingLayer_ = new PatcherLayerComponent(this);
    presentationLayer_ = new PatcherLayerComponent(this);
    // The first argument is for the component itself, the second for its children: the world and
    // the layers let a click on empty canvas through to the content, while the boxes in them still
    // get theirs.
    world_->setInterceptsMouseClicks(false, true);
    for (auto* l : {bgBoxLayer_, boxLayer_, lineLayer_, editingLayer_, patchingLayer_,
                    presentationLayer_})
        l->setInterceptsMouseClicks(false, true);
    // Cords are found by the canvas's own hit test, never by the toolkit's.
    lineLayer_->setInterceptsMouseClicks(false, false);
    zoom_ = std::make_unique<ZoomController>(this, world_);
    controller = patcher ? jpatcher_get_controller(patcher) : nullptr;
    content_->addAndMakeVisible(world_);
    // The order of adding is the order from back to front. updateVisibilityOfContent later moves
    // the cord layer, depending on whether the view is locked.
    for (auto* l : {bgBoxLayer_, boxLayer_, lineLayer_, editingLayer_, patchingLayer_,
                    presentationLayer_})
        world_->addAndMakeVisible(l);
    viewport_ = new PatcherViewport(this);
    addAndMakeVisible(viewport_);
    // With true the viewport owns the content and deletes it, so the destructor has no delete for
    // content_.
    viewport_->setViewedComponent(content_, true);
    // The world is 65536 pixels square and starts with its middle at the content's top-left
    // corner; doUpdateBounds moves it from there. The size is in pixels and does not grow with the
    // zoom, so at a factor of 2 it holds half as many canvas units in each direction.
    world_->setBounds(-32768, -32768, 65536, 65536);
    for (auto* l : {bgBoxLayer_, boxLayer_, lineLayer_, editingLayer_, patchingLayer_,
                    presentationLayer_})
        l->setBounds(0, 0, 65536, 65536);
    // Not opaque: the window under it paints first and so opens the paint's
    // event context for every repaint of the canvas.

    patchercomponent_addstandardlisteners(this);
}

// Takes the canvas down from the outside in: first those who hold pointers to its components
// (listeners, handles, selections), then the components, then the layers and the world, and at the
// end the helpers the components used. A new member that points to a box or a cord has to let go
// before the loops that delete them.
PatcherComponent::~PatcherComponent()
{
    // Listeners are told while the boxes and cords still exist, and the list is emptied so that
    // nothing below calls them again.
    callListeners([this](PatcherComponentListener* l) { l->freeingPatcherComponent(this); });
    listeners_.clear();
    // Handles listen to their boxes, which go below.
    freeMoveAndSizeAids();
    BoxComponent::hideCaption();
    // The screen is the canvas's own; tinges are owned by nobody but would
    // tick on after their layer went.
    disableScreen_.reset();
    // Counts down because deleting a child takes it out of the layer and shifts the indices above
    // it.
    for (int i = editingLayer_->getNumChildComponents(); i-- > 0;)
        if (auto* t = dynamic_cast<TingeComponent*>(editingLayer_->getChildComponent(i)))
            delete t;
    delete editingLayer_;
    delete patchingLayer_;
    delete presentationLayer_;
    editingLayer_ = patchingLayer_ = presentationLayer_ = nullptr;
    // The components go without telling the selections: nobody listens now.
    t_patcherview* v = view;
    view = nullptr;
    // Emptied before the components are deleted, so the sets hold no pointers to freed ones. With
    // view null, notifySelectionChanged sends no attribute notice.
    boxSelection.deselectAll();
    lineSelection.deselectAll();
    view = v;
    for (size_t i = lines_.size(); i-- > 0;)
        delete lines_[i];
    lines_.clear();
    for (size_t i = boxes_.size(); i-- > 0;)
        delete boxes_[i];
    boxes_.clear();
    boxmap_.clear();
    linemap_.clear();
    // Toolkit components never delete their children: the world and its
    // layers go by hand before the viewport takes the content with it.
    delete bgBoxLayer_;
    delete boxLayer_;
    delete lineLayer_;
    delete world_;
    // Deletes the viewport, and with it the content it owns.
    deleteAllChildren();
    // Zoomable components keep a plain pointer to the controller, so it has to outlive them.
    zoom_.reset();
    // The element carries this canvas as its argument and must not be left to call back once the
    // canvas is gone.
    if (boundsq_)
        qelem_free(boundsq_);
}

// A canvas without a view counts as unlocked, and likewise as not in presentation.
bool PatcherComponent::getLocked() const { return view && view->locked; }

bool PatcherComponent::getPresentation() const { return view && view->presentation; }

// Null when the box has no component on this canvas. The notification methods rely on that to pass
// over such boxes.
BoxComponent* PatcherComponent::boxComponentFromBox(t_object* box) const
{
    auto it = boxmap_.find(box);
    return it == boxmap_.end() ? nullptr : it->second;
}

PatchlineComponent* PatcherComponent::lineComponentFromLine(t_object* line) const
{
    auto it = linemap_.find(line);
    return it == linemap_.end() ? nullptr : it->second;
}

// Goes on to the end of the parent chain and keeps the last canvas met, so for canvases nested in
// one another it gives the outermost; a canvas with none around it gives itself.
PatcherComponent* PatcherComponent::getTopLevelPatcherComponent()
{
    PatcherComponent* top = this;
    for (auto* c = getParentComponent(); c; c = c->getParentComponent())
        if (auto* p = dynamic_cast<PatcherComponent*>(c))
            top = p;
    return top;
}

// Null and repeated listeners are dropped, so a listener is called once for an event and one
// removal takes it out.
void PatcherComponent::addPatcherComponentListener(PatcherComponentListener* l)
{
    if (l && std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end())
        listeners_.push_back(l);
}

void PatcherComponent::removePatcherComponentListener(PatcherComponentListener* l)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

void PatcherComponent::resized()
{
    // The viewport is sized first, as doUpdateBounds at the end works from the visible size it
    // reports.
    viewport_->setBounds(0, 0, getWidth(), getHeight());
    if (view)
        object_method(view, gensym("resizenotify"));
    doUpdateBounds();
}

void PatcherComponent::paint(juce::Graphics& g)
{
    // Only what the viewport leaves uncovered: a holder that paints the
    // background shows through the rest.
    juce::RectangleList<int> outside(getLocalBounds());
    if (viewport_)
        outside.subtract(viewport_->getBounds());
    g.setColour(juce::Colours::lightgrey);
    g.fillRectList(outside);
}

juce::Point<int> PatcherComponent::getViewPositionTarget() const
{
    return {viewport_->getPatcherViewPositionX(), viewport_->getPatcherViewPositionY()};
}

void PatcherComponent::lookAndFeelChanged()
{
    if (view)
        object_method(view, gensym("updatelookandfeel"));
}

// ---- bounds and visibility ----

void PatcherComponent::setBoundsPending()
{
    if (boundsq_)
        qelem_set(boundsq_);
}

// Sizes the content so that it covers the canvas origin, the boxes' span, the view's minimum span
// and the part now in view, then shifts the world so that the left and top of that area land on
// the content's corner. The visible corner is remembered in canvas units before anything moves and
// restored afterwards, so the user sees no jump. While boundsFrozen is set it does nothing, and a
// pending request stays pending.
void PatcherComponent::doUpdateBounds()
{
    if (boundsFrozen || !viewport_)
        return;
    auto pos = getViewPositionTarget();
    double vl = 0, vt = 0, vr = 0, vb = 0;
    componentPositionToCanvas(content_, pos.x, pos.y, &vl, &vt);
    componentPositionToCanvas(content_, pos.x + viewport_->getMaximumVisibleWidth(),
                              pos.y + viewport_->getMaximumVisibleHeight(), &vr, &vb);
    t_rect span{0, 0, 0, 0};
    if (patcher)
        jpatcher_boxspan(patcher, &view->ob, 0, nullptr, &span);
    // The canvas origin is kept in the area: boxes that begin at x 100 give left 0, boxes that
    // begin at -50 give left -50.
    double left = std::min(0.0, span.x), top = std::min(0.0, span.y);
    double right = std::max((double)getWidth(), span.x + span.width);
    double bottom = std::max((double)getHeight(), span.y + span.height);
    if (view) {
        // Read as x, y, width and height; it counts as soon as one of the two sizes is above 0.
        const double* m = view->minimumviewspan;
        if (m[2] > 0 || m[3] > 0) {
            left = std::min(left, m[0]);
            top = std::min(top, m[1]);
            right = std::max(right, m[0] + m[2]);
            bottom = std::max(bottom, m[1] + m[3]);
        }
    }
    // Includes what is in view at the moment, so the content doesn't shrink under a user who has
    // scrolled past the last box. Callers that want it to shrink scroll to the start first, as
    // ZoomTo and updateVisibilityOfContent do.
    right = std::max(right, vr);
    bottom = std::max(bottom, vb);
    if (getZoomFactor() <= 1.0) {
        // Room for the scroll bars, so one bar's thickness does not by
        // itself call for the other bar.
        double W = viewport_->getWidth(), H = viewport_->getHeight();
        double T = viewport_->getScrollBarThickness();
        bool mayH = viewport_->isHorizontalScrollBarShown();
        bool mayV = viewport_->isVerticalScrollBarShown();
        bool hShown = false, vShown = false;
        // One bar can make the other necessary. In a view 400 by 300 with bars 10 thick, an area
        // 500 wide calls for the horizontal bar, which leaves 290 of the height: boxes 295 high
        // now need the vertical bar too, and bottom grows by 10. Boxes 200 high don't, and the
        // lone bar's 10 is taken off bottom further down.
        if (right - left > W) {
            if (mayH) {
                hShown = true;
                if (std::round(span.y + span.height) - std::round(std::min(0.0, span.y)) > H - T &&
                    mayV) {
                    bottom += T;
                    vShown = true;
                }
            }
        } else if (bottom - top > H && mayV) {
            vShown = true;
            if (std::round(span.x + span.width) - std::round(std::min(0.0, span.x)) > W - T &&
                mayH) {
                right += T;
                hShown = true;
            }
        }
        // No overlay scroll bars: a lone bar takes its room from the view.
        if (hShown && !vShown)
            bottom -= T;
        else if (vShown && !hShown)
            right -= T;
    }
    // The span goes in again because taking off a lone bar's thickness may have cut into an edge
    // that a box defines, and the outermost box must stay within reach.
    auto wl = zoom_->canvasToWorld(left, top);
    auto wr = zoom_->canvasToWorld(std::max(right, span.x + span.width),
                                   std::max(bottom, span.y + span.height));
    // In a viewport the content's own position is the scroll position, so this also scrolls to the
    // start; the position set below brings the view back.
    if (content_->getWidth() != wr.x - wl.x || content_->getHeight() != wr.y - wl.y)
        content_->setBounds(0, 0, wr.x - wl.x, wr.y - wl.y);
    // Puts the canvas point (left, top) on the content's corner. When left goes from 0 to -50 at
    // zoom 1, the world moves 50 pixels to the right and everything in it moves along.
    world_->setTopLeftPosition(-wl.x, -wl.y);
    int px = 0, py = 0;
    // The remembered corner has to be converted again here, as the world's shift has changed which
    // content pixel it falls on.
    canvasToComponentPosition(content_, vl, vt, &px, &py);
    viewport_->setPatcherViewPosition(px, py);
    viewport_->constrainVisibleArea();
    // A request still waiting is covered by this pass. It is withdrawn last, so one made by the
    // calls above goes as well.
    if (boundsq_)
        qelem_unset(boundsq_);
}

// Sizes the viewport first, then shows and places the boxes without animation; the placing needs
// no earlier layout of the boxes.
void PatcherComponent::initBoundsAndVisibility()
{
    resized();
    updateVisibilityOfContent(false, true);
}

// Brings the whole canvas in line with the view's locked and presentation states: trims the
// selections, fades boxes and cords in or out, orders the layers and lays the content out afresh
// while holding on to the scroll position as far as the new content allows.
void PatcherComponent::updateVisibilityOfContent(bool animate, bool updateBounds)
{
    // Animated, the patcher's time serves for both placing and fading; Shift
    // slows it down seven times, to watch.
    int animationTime = 0, fadeTime = (int)s_boxfadetime;
    if (animate && patcher) {
        long t = (long)object_attr_getlong(patcher, gensym("boxanimatetime"));
        if (juce::ModifierKeys::currentModifiers.isShiftDown())
            t *= 7;
        animationTime = fadeTime = (int)t;
    }
    ViewAnimator& animator = zoom_->animator();
    viewport_->repaint();
    bool locked = getLocked(), presentation = getPresentation();
    if (content_->isShowing())
        content_->grabKeyboardFocus();
    // This notice and "enddrag" below bracket a burst: each item that the two selections drop in
    // between sends an attribute notice of its own.
    if (view)
        object_notify(view, gensym("startdrag"), nullptr);
    boxSelection.updateSelectionForView();
    lineSelection.updateSelectionForView();
    if (view)
        object_notify(view, gensym("enddrag"), nullptr);
    // updateComponentBounds reads this time, so the boxes placed in the loop glide. It must go
    // back to 0 after the loop, or later placements, such as those of a zoom, would glide too.
    if (animate)
        zoom_->animationTime = animationTime;
    for (BoxComponent* bc : boxes_) {
        t_jbox* b = bc->box();
        // The hidden flag counts in a locked view and the presentation flag in presentation, and a
        // box has to pass both tests. A hidden box therefore still shows while the patcher is
        // unlocked, where it can be edited.
        bool shown = (!locked || !jbox_get_hidden(&b->b_ob)) &&
                     (!presentation || jbox_get_presentation(&b->b_ob));
        if (shown) {
            bc->notify_locked(locked);
            if (!bc->isVisible()) {
                // A fade ends where it began: placed first unless the
                // placement is animated too.
                if (updateBounds && animationTime == 0)
                    bc->updateComponentBounds();
                animator.fadeIn(bc, fadeTime);
            }
            bc->repaint();
        } else {
            animator.fadeOut(bc, fadeTime);
            bc->notify_locked(locked);
        }
        if (updateBounds)
            bc->updateComponentBounds();
        // ignoreclick works in a locked view; unlocked, all boxes take clicks so that they can be
        // selected and moved.
        bool clicks = !locked || !b->ignoreclick;
        bc->setInterceptsMouseClicks(clicks, clicks);
    }
    if (animate)
        zoom_->animationTime = 0;
    // Locked: cords between the background boxes and the others; unlocked:
    // in front of every box.
    lineLayer_->toBehind(locked ? boxLayer_ : editingLayer_);
    lineLayer_->setVisible(true);
    patchingLayer_->setVisible(!presentation);
    presentationLayer_->setVisible(presentation);
    for (PatchlineComponent* lc : lines_) {
        // Presentation shows no cords at all; in patching, a hidden cord disappears once the view
        // is locked.
        bool shown = !presentation && (!locked || !jpatchline_get_hidden(lc->getObject()));
        if (shown) {
            lc->updateComponentBounds();
            if (!lc->isVisible())
                animator.fadeIn(lc, fadeTime);
        } else {
            animator.fadeOut(lc, fadeTime);
        }
    }
    patchernotify_bglocked();
    if (locked || presentation)
        content_->setMouseCursor(juce::MouseCursor::NormalCursor);
    // Remembers the visible corner in canvas units, scrolls to the canvas origin for the layout
    // and goes back. Without the detour doUpdateBounds would count the old visible area into the
    // content: at zoom 1 a view 400 wide at x 2000 would keep the content 2400 wide, though the
    // boxes now end at 500. From the origin it comes to 500, and constrainVisibleArea then brings
    // the view back to 100.
    double px = 0, py = 0;
    auto pos = getViewPositionTarget();
    componentPositionToCanvas(content_, pos.x, pos.y, &px, &py);
    int ox = 0, oy = 0;
    canvasToComponentPosition(content_, 0, 0, &ox, &oy);
    viewport_->setPatcherViewPosition(ox, oy);
    doUpdateBounds();
    int nx = 0, ny = 0;
    canvasToComponentPosition(content_, px, py, &nx, &ny);
    viewport_->setPatcherViewPosition(nx, ny);
    viewport_->constrainVisibleArea();
    repaint();
}

// Zooms around an anchor, the middle of the selected boxes or else of the visible area, and leaves
// that point in the middle of the view as far as the content reaches.
void PatcherComponent::ZoomTo(double factor)
{
    // Factors near 1 become exactly 1, so zooming out and in again by steps doesn't end at
    // something like 0.999.
    if (factor > 0.99 && factor < 1.01)
        factor = 1.0;
    if (std::fabs(getZoomFactor() - factor) < 0.001)
        return;
    double ax = 0, ay = 0;
    long n = 0;
    t_atom* sel = nullptr;
    // The call gives 0 on success, also for an empty selection, hence the test of n. Starting with
    // n at 0 makes it allocate the array, which is freed below on both paths.
    if (!getSelectedBoxes(&n, &sel) && n > 0) {
        t_rect span{0, 0, 0, 0};
        jpatcher_boxspan(patcher, &view->ob, n, sel, &span);
        ax = span.x + span.width / 2;
        ay = span.y + span.height / 2;
    } else {
        auto pos = getViewPositionTarget();
        // Has to be worked out before the factor changes, as the pixels of the present view mean
        // canvas points under the old factor.
        componentPositionToCanvas(
            content_, pos.x + juce::roundToInt(viewport_->getMaximumVisibleWidth() / 2.0),
            pos.y + juce::roundToInt(viewport_->getMaximumVisibleHeight() / 2.0), &ax, &ay);
    }
    if (sel)
        sysmem_freeptr(sel);
    zoom_->ZoomTo(factor);
    // From the start of the content, so that the old scroll position, read with the new factor,
    // doesn't stretch the content.
    viewport_->setPatcherViewPosition(0, 0);
    doUpdateBounds();
    int px = 0, py = 0;
    canvasToComponentPosition(content_, ax, ay, &px, &py);
    // Half the visible size before the anchor: with 400 pixels visible and the anchor at pixel 700
    // the view starts at 500.
    viewport_->setPatcherViewPosition(
        juce::roundToInt(px - viewport_->getMaximumVisibleWidth() / 2.0),
        juce::roundToInt(py - viewport_->getMaximumVisibleHeight() / 2.0));
    viewport_->constrainVisibleArea();
    for (BoxComponent* bc : boxes_)
        bc->invalidateAllLayers();
    repaint();
}

// ---- box notifications ----

void PatcherComponent::boxnotify_newobject(t_object* box)
{
    // A second notice for the same box is ignored, so a box has one component on a canvas.
    if (!box || boxComponentFromBox(box))
        return;
    // The whole canvas is repainted when it stops being empty; boxnotify_free does the same when
    // it becomes empty.
    if (boxes_.empty())
        repaint();
    boxSelection.deselectAll();
    lineSelection.deselectAll();
    auto* bc = new BoxComponent(this, box);
    bc->attachEventCompanions();
    // The map comes before the calls below, since they find the component through it.
    // boxnotify_zorder in turn comes before updateComponentBounds, because it gives the component
    // the parent layer its position is worked out against.
    boxmap_[box] = bc;
    boxes_.push_back(bc);
    boxnotify_canhilite(box);
    boxnotify_zorder(box);
    setBoundsPending();
    boxnotify_ignoreclick(box);
    boxnotify_hidden(box);
    boxnotify_presentation(box);
    bc->updateComponentBounds();
    // Looked up first, as a box's class need not have this method.
    if (view)
        if (method m = zgetfn(box, gensym("newpatcherview")))
            ((void (*)(t_object*, t_object*))m)(box, &view->ob);
    setBoundsPending();
}

void PatcherComponent::boxnotify_free(t_object* box)
{
    if (BoxComponent* bc = boxComponentFromBox(box)) {
        // The gesture, the handles and the selection let go of the component while it still
        // exists; it leaves the list and the map before it is deleted. For a box without a
        // component just the layout is requested.
        boxGoingDuringGesture(bc);
        freeAidsOfBox(bc);
        // Fading out is not built: the component goes at once.
        boxSelection.deselect(bc);
        boxes_.erase(std::remove(boxes_.begin(), boxes_.end(), bc), boxes_.end());
        boxmap_.erase(box);
        delete bc;
    }
    setBoundsPending();
    if (boxes_.empty())
        repaint();
}

void PatcherComponent::boxnotify_zorder(t_object* box)
{
    if (!box)
        return;
    bool background = jbox_get_background(box) != 0;
    // The box in front of this one, from the model, or the hint when one is set for this very box.
    t_object* ref = box == nextHintFor ? nextHint : jbox_get_nextobject(box);
    // Background boxes and the others live in separate layers, so a neighbour from the other kind
    // is no use as a reference. A foreground box looks further ahead: in the order B, C
    // (background), D, box B skips C and goes behind D.
    if (ref && background && !jbox_get_background(ref))
        ref = nullptr;
    if (!background)
        while (ref && jbox_get_background(ref))
            ref = jbox_get_nextobject(ref);
    BoxComponent* bc = boxComponentFromBox(box);
    if (!bc)
        return;
    PatcherLayerComponent* layer = background ? bgBoxLayer_ : boxLayer_;
    if (bc->getParentComponent() != layer) {
        // Adding a component to a layer takes it out of its former one, which is how a box changes
        // between background and foreground. In a layer that is not visible it can't stay
        // selected.
        layer->addChildComponent(bc);
        if (!layer->isVisible())
            boxSelection.deselect(bc);
    }
    BoxComponent* refc = ref ? boxComponentFromBox(ref) : nullptr;
    // A neighbour that has no component yet, or sits in the other layer, can't be a reference: the
    // box goes to the front of its own layer.
    if (refc && refc->getParentComponent() == layer)
        bc->toBehind(refc);
    else
        bc->toFront(false);
    // This shows a box and doesn't hide one; hiding is left to boxnotify_hidden.
    if (!view || !jbox_hiddenforview(as_jbox(box), &view->ob))
        bc->setVisible(true);
}

void PatcherComponent::boxnotify_background(t_object* box)
{
    boxnotify_zorder(box);
    setBoundsPending();
}

void PatcherComponent::boxnotify_rect(t_object* box)
{
    if (BoxComponent* bc = boxComponentFromBox(box))
        bc->notify_rect();
    setBoundsPending();
}

void PatcherComponent::boxnotify_presentation_rect(t_object* box)
{
    if (BoxComponent* bc = boxComponentFromBox(box))
        bc->notify_presentation_rect();
    setBoundsPending();
}

void PatcherComponent::boxnotify_presentation(t_object* box)
{
    if (BoxComponent* bc = boxComponentFromBox(box)) {
        bc->notify_presentation();
        // A box that has left what the view shows must not stay selected, as commands on the
        // selection would reach it unseen.
        if (!bc->isVisible())
            boxSelection.deselect(bc);
    }
}

void PatcherComponent::boxnotify_hidden(t_object* box)
{
    if (BoxComponent* bc = boxComponentFromBox(box)) {
        bc->setVisible(!view || !jbox_hiddenforview(as_jbox(box), &view->ob));
        bc->repaint();
    }
    setBoundsPending();
}

void PatcherComponent::boxnotify_ignoreclick(t_object* box)
{
    BoxComponent* bc = boxComponentFromBox(box);
    // Unlocked views skip this, since all boxes take clicks there; updateVisibilityOfContent reads
    // the flag when it runs for a locked view.
    if (bc && getLocked()) {
        bool clicks = !as_jbox(box)->ignoreclick;
        bc->setInterceptsMouseClicks(clicks, clicks);
    }
}

void PatcherComponent::boxnotify_canhilite(t_object* box)
{
    if (BoxComponent* bc = boxComponentFromBox(box))
        bc->notify_canhilite(getLocked());
}

void PatcherComponent::boxnotify_redraw(t_object* box)
{
    if (BoxComponent* bc = boxComponentFromBox(box))
        bc->repaintCanvasInset(0);
}

void PatcherComponent::boxnotify_redrawcontents(t_object* box)
{
    BoxComponent* bc = boxComponentFromBox(box);
    if (!bc)
        return;
    t_jboxdrawparams params{};
    jbox_getdrawparams(as_jbox(box), view ? &view->ob : nullptr, &params);
    // Repaints just the inside of the border, where boxnotify_redraw takes the whole box; a
    // negative border width counts as 0.
    bc->repaintCanvasInset(params.borderwidth > 0 ? params.borderwidth : 0);
}

void PatcherComponent::boxnotify_color(t_object* box)
{
    if (BoxComponent* bc = boxComponentFromBox(box))
        bc->repaint();
}

void PatcherComponent::boxnotify_annotation(t_object* box)
{
    if (BoxComponent* bc = boxComponentFromBox(box)) {
        bc->invalidateFrame();
        bc->repaint();
    }
}

void PatcherComponent::boxnotify_inletoutlet(t_object* box)
{
    if (BoxComponent* bc = boxComponentFromBox(box))
        bc->invalidateFrame();
}

void PatcherComponent::boxnotify_outline(t_object* box)
{
    if (boxComponentFromBox(box))
        jbox_redraw(as_jbox(box));
}

void PatcherComponent::boxnotify_opaque(t_object* box)
{
    // An opaque component promises to fill its whole area, and the toolkit then leaves out what
    // lies under it, so this has to follow the box's flag.
    if (BoxComponent* bc = boxComponentFromBox(box))
        bc->setOpaque(as_jbox(box)->opaque != 0);
}

void PatcherComponent::boxnotify_useimagebuffer(t_object* box)
{
    if (BoxComponent* bc = boxComponentFromBox(box))
        bc->updateBuffering();
}

void PatcherComponent::boxnotify_textchanged(t_object* box)
{
    if (BoxComponent* bc = boxComponentFromBox(box))
        bc->notify_textchanged();
}

// ---- cord notifications ----

void PatcherComponent::linenotify_newobject(t_object* line)
{
    // As for boxes, a repeated notice is ignored. The cord is added invisible, and
    // linenotify_hidden places and shows it if the view's state calls for it.
    if (!line || lineComponentFromLine(line))
        return;
    auto* lc = new PatchlineComponent(this, line);
    linemap_[line] = lc;
    lines_.push_back(lc);
    lineLayer_->addChildComponent(lc);
    linenotify_hidden(line);
    setBoundsPending();
}

void PatcherComponent::linenotify_hidden(t_object* line)
{
    if (PatchlineComponent* lc = lineComponentFromLine(line)) {
        bool shown = !getPresentation() && (!getLocked() || !jpatchline_get_hidden(line));
        // Placed before it appears, so it doesn't flash up in an old position. A cord that stays
        // hidden is not placed; that is made up for when it is shown.
        if (shown)
            lc->updateComponentBounds();
        lc->setVisible(shown);
    }
    setBoundsPending();
}

void PatcherComponent::linenotify_free(t_object* line)
{
    if (PatchlineComponent* lc = lineComponentFromLine(line)) {
        // The gesture, the listeners and the selection drop the cord before it is deleted; a
        // pointer kept by one of them would dangle at the next mouse move.
        if (gesture_.nearComponent == lc)
            updateMouseNearParameters(0, nullptr, 0);
        if (gesture_.draggedLine == lc)
            gesture_.draggedLine = nullptr;
        callListeners([this, lc](PatcherComponentListener* l) { l->freeingLine(this, lc); });
        lineSelection.deselect(lc);
        lines_.erase(std::remove(lines_.begin(), lines_.end(), lc), lines_.end());
        linemap_.erase(line);
        delete lc;
    }
    setBoundsPending();
}

void PatcherComponent::linenotify_linechanged(t_object* line)
{
    if (PatchlineComponent* lc = lineComponentFromLine(line))
        lc->notify_linechanged();
    setBoundsPending();
}

void PatcherComponent::linenotify_color(t_object* line)
{
    if (PatchlineComponent* lc = lineComponentFromLine(line))
        lc->repaint();
}

// ---- patcher and view notifications ----

void PatcherComponent::patchernotify_bgcolor() { repaint(); }

void PatcherComponent::patchernotify_bglocked()
{
    // The background lock matters while editing: in a locked view background boxes take clicks
    // whatever it says. The layer itself takes none; just its children are switched.
    bool take = getLocked() || !(patcher && jpatcher_get_bglocked(patcher));
    bgBoxLayer_->setInterceptsMouseClicks(false, take);
}

void PatcherComponent::patcherviewnotify_activate(bool active)
{
    // A cord half made in a window the user left would wait there unseen.
    if (!active && hasPendingLines())
        cordedit_abandon(this);
    // The selection colour depends on whether the view is active, so selected items have to be
    // drawn again.
    repaint();
}

void PatcherComponent::patcherviewnotify_presentation() { updateVisibilityOfContent(true, true); }

void PatcherComponent::patcherviewnotify_viewspan() { doUpdateBounds(); }

// ---- selection ----

juce::Colour PatcherComponent::getBoxSelectionColour() const
{
    return view && view->active ? s_boxActiveSelectionColour : s_boxSelectionColour;
}

void PatcherComponent::notifySelectionChanged(t_symbol* type)
{
    // A duplicate repeats its step only for the selection it made.
    dupMemory = t_rect{0, 0, 0, 0};
    if (gesture_.mouseIsDown)
        gesture_.selectionChanged = true;
    scaleTool_.reset();
    // The colour panel follows the selection.
    colorpanel_notify_selection_changed(this);
    // Selected cords carry end handles.
    if (type == gensym("patchline"))
        cordhandles_schedule(this);
}

void SelectedComponentSet::itemSelected(SelectableComponent* c)
{
    // The set already holds the component at this point, so one that can't be selected is taken
    // out again.
    if (!c->canSelect()) {
        deselect(c);
        return;
    }
    c->getProperties().set("selected", true);
    c->selectionStatusChanged(true);
    c->repaint();
    notifySelectionChanged(c);
}

void SelectedComponentSet::itemDeselected(SelectableComponent* c)
{
    c->getProperties().set("selected", false);
    c->selectionStatusChanged(false);
    c->repaint();
    notifySelectionChanged(c);
}

void SelectedComponentSet::notifySelectionChanged(SelectableComponent* c)
{
    // Cords come to the front of their layer when the selection touches them. Boxes don't, as
    // their order belongs to the model and boxnotify_zorder applies it.
    bool box = c->getType() == gensym("box");
    if (!box)
        c->toFront(false);
    if (owner_->view) {
        // Listeners to the view's selection attribute learn of the change here, once for each
        // item. Without a view the notice is left out, which the canvas's destructor makes use of.
        t_object* attr = object_attr_get(&owner_->view->ob,
                                         gensym(box ? "selectedboxes" : "selectedlines"));
        object_notify(&owner_->view->ob, gensym("attr_modified"), attr);
    }
    updateComponent(c);
    owner_->notifySelectionChanged(c->getType());
}

void SelectedComponentSet::updateComponent(SelectableComponent* c)
{
    if (auto* bc = dynamic_cast<BoxComponent*>(c))
        sizinghandles_update(owner_, bc);
}

// Fits the selection to the view's state: nothing stays selected in a locked view, and
// presentation drops the cords and the boxes that are not part of it. What remains gets its sizing
// handles updated.
void SelectedComponentSet::updateSelectionForView()
{
    if (owner_->getLocked()) {
        deselectAll();
        return;
    }
    // Counts down, as deselect removes the item and shifts those after it.
    if (owner_->getPresentation())
        for (int i = getNumSelected(); i-- > 0;) {
            SelectableComponent* c = getSelectedItem(i);
            if (c->getType() != gensym("box") || !jbox_get_presentation(c->getObject()))
                deselect(c);
        }
    for (int i = getNumSelected(); i-- > 0;)
        updateComponent(getSelectedItem(i));
}

// Gives the selected objects as atoms, with free slots before and after them for the caller's own
// arguments: 3 selected with leading 1 and trailing 2 make 6 atoms, the objects at 1 to 3. With
// *count 0 the array is allocated here and the caller frees it; otherwise *atoms must have room
// for the total, and *count is left unchanged. An empty selection without extra slots succeeds
// with a null array.
t_kiv_err SelectedComponentSet::getSelectedObjects(long* count, t_atom** atoms, long leading,
                                                   long trailing)
{
    if (!count || !atoms)
        return -1;
    long total = leading + getNumSelected() + trailing;
    if (*count == 0) {
        *atoms = total ? (t_atom*)sysmem_newptr(total * (long)sizeof(t_atom)) : nullptr;
        if (total && !*atoms)
            return -1;
        *count = total;
    } else if (*count < total || !*atoms) {
        return -1;
    }
    t_atom* a = *atoms;
    // Clears the whole array first, so the leading and trailing slots hold defined empty atoms
    // until the caller fills them.
    for (long i = 0; i < total; i++) {
        a[i].type = 0;
        a[i].value.w_long = 0;
    }
    for (int i = 0; i < getNumSelected(); i++)
        atom_setobj(a + leading + i, getSelectedItem(i)->getObject());
    return 0;
}

// Replaces the selection. Null atoms or a count of 0 just clear it, and entries that are no
// objects or have no component on this canvas are passed over without an error.
t_kiv_err SelectedComponentSet::setSelectedObjects(long count, t_atom* atoms)
{
    deselectAll();
    for (long i = 0; atoms && i < count; i++) {
        t_object* o = atom_gettype(atoms + i) == A_OBJ ? (t_object*)atom_getobj(atoms + i) : nullptr;
        if (!o)
            continue;
        SelectableComponent* c = owner_->boxComponentFromBox(o);
        if (!c)
            c = owner_->lineComponentFromLine(o);
        if (!c)
            continue;
        if (owner_->getPresentation() && c->getType() == gensym("box") &&
            !jbox_get_presentation(o))
            continue;
        // itemSelected still has its say here and takes out a component that refuses to be
        // selected.
        addToSelection(c);
    }
    return 0;
}
