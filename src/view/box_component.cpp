// box_component.cpp: the component of one box on a canvas: its place from
// the box's rectangle, the painting of its background, frame and content
// through a drawing context handed to the object, its text field child, its
// hit test, its tooltip, its annotation and its cached layers.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/juce_interop.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/textfield_internal.h"
#include "toolkit/screens.h"
#include "toolkit/utf8_text.h"
#include "tools/clue.h"
#include "view/box_component_lookup.h"
#include "view/box_image_cache.h"
#include "view/patcher_component.h"
#include "view/textfield_component.h"

namespace {

// Places one box's component on its canvas, paints it in two passes and answers hit tests,
// tooltips and annotations for it. paint draws what lies under the child components and
// paintOverChildren what lies over them; both build a drawing context with makeContext and lend it
// to the view while the object paints. The background and frame are kept in named layers that must
// be invalidated whenever something they show changes, which the notify methods, resized and the
// two IfChanged methods see to. Sizes come from the box's rectangle in canvas units plus a margin,
// and are scaled by the canvas zoom where pixels are needed. Much of the work needs the canvas's
// view, which may be null, so it is tested before use.
t_symbol* S(const char* s) { return gensym(s); }

// Boxes extend this far (canvas units) beyond their rectangle, so outlines
// and highlights drawn around them stay inside the component.
constexpr double kMargin = 3.0;

// The layer names tie drawing to invalidation: paint fills the first, paintOverChildren the
// second, and invalidateFrame must name both.
t_symbol* sym_bglayer() { return gensym("#bglayer"); }
t_symbol* sym_framelayer() { return gensym("#framelayer"); }

// A zero from jrgba_compare is taken as "different", the reverse of how strcmp-like functions
// answer.
bool colour_differs(const t_jrgba& a, const t_jrgba& b) { return jrgba_compare(&a, &b) == 0; }

}  // namespace

// While this is set, hitTest skips the toolkit's own test, so a box that ignores mouse clicks can
// still be found by its shape.
bool BoxComponent::s_specialHitTestMode = false;

BoxComponent::BoxComponent(PatcherComponent* canvas, t_object* b)
    : SelectableComponent(canvas->getZoomController()), canvas_(canvas), box_(b)
{
    static bool first = true;
    if (first) {
        first = false;
        for (const char* s : {"#framelayer", "#bglayer", "paint", "gethintdelay", "boxmousemove",
                              "boxmouseenter", "boxmouseleave", "paintoverchildren",
                              "wantsunlockedinteraction"})
            gensym(s);
    }
    setOpaque(box()->opaque != 0);
    updateBuffering();
    getProperties().set("selected", false);
    getProperties().set("BoxComponent", true);
    trimProperties();
    // The text field is a plain child component: the destructor's deleteAllChildren deletes it.
    if (t_object* tf = jbox_get_textfield(box_)) {
        textfield_ = new TextfieldComponent(this);
        textfield_->editWhenUnlocked = object_attr_getchar(tf, S("editwhenunlocked")) != 0;
        addAndMakeVisible(textfield_);
        textfield_->place();
    }
    // Comes last because it works on textfield_; it brings the new component, its field and the
    // object in line with the canvas's present lock state.
    notify_locked(canvas_->getLocked());
}

BoxComponent::~BoxComponent()
{
    invalidateFrame();
    // getLayer created these objects and the map holds bare pointers, so each must be freed before
    // the map is cleared.
    for (auto& entry : layers_)
        object_free(entry.second);
    layers_.clear();
    if (selectionPath_)
        jgraphics_path_destroy(selectionPath_);
    t_patcherview* view = canvas_->view;
    // The object hears that this view goes away while its component and child components still
    // exist.
    if (view)
        if (method m = zgetfn(box_, gensym("freepatcherview")))
            ((void (*)(t_object*, t_object*))m)(box_, &view->ob);
    // The hosted component is both owned by contained_ and a child. Deleting it through its owner
    // first takes it out of the child list; the other order would leave contained_ with a dangling
    // pointer.
    contained_.reset();
    deleteAllChildren();
}

// Gives the box's rectangle grown by the margin on each side. A box at (10, 20) of size 100 by 22
// yields (7, 17) and 106 by 28. The view's own rectangle is used when the box is in the
// presentation and there is a view; otherwise the patching rectangle is.
void BoxComponent::getBoundsCanvasRelative(double* x, double* y, double* w, double* h)
{
    t_rect r{0, 0, 0, 0};
    t_patcherview* view = canvas_->view;
    if (box()->presentation && view)
        jbox_get_rect_for_view(box_, &view->ob, &r);
    else
        jbox_get_patching_rect(box_, &r);
    *x = r.x - kMargin;
    *y = r.y - kMargin;
    *w = r.width + 2 * kMargin;
    *h = r.height + 2 * kMargin;
}

// A box whose text is being edited cannot be selected.
bool BoxComponent::canSelect() { return !(textfield_ && textfield_->isEditing()); }

void BoxComponent::notify_locked(bool locked)
{
    notify_canhilite(locked);
    // paintFrame chooses the inlet and outlet colour, and whether to draw them at all, by the lock
    // state, so a layer drawn before the change is stale.
    invalidateFrame();
    t_patcherview* view = canvas_->view;
    if (view)
        if (method m = zgetfn(box_, gensym("patcherview_notify_locked")))
            ((void (*)(t_object*, t_object*, long))m)(box_, &view->ob, locked ? 1 : 0);
    // In an unlocked patcher the hosted component lets clicks through, so that they reach the box
    // for editing; locking gives back the click settings it came with.
    if (contained_) {
        if (locked)
            contained_->setInterceptsMouseClicks(containedClicks_, containedChildClicks_);
        else
            contained_->setInterceptsMouseClicks(false, false);
    }
    // Locking ends an editing of the box's text.
    if (locked && textfield_ && textfield_->getEditor())
        endEdit();
    if (textfield_)
        textfield_->updateMouseInterception();
}

void BoxComponent::notify_canhilite(bool locked)
{
    // An unlocked box can take the keyboard focus whatever its class; a locked one needs
    // canhilite.
    bool wants = !locked || jbox_get_canhilite(box_);
    setWantsKeyboardFocus(wants);
    setMouseClickGrabsKeyboardFocus(wants);
}

void BoxComponent::notify_presentation_rect()
{
    invalidateFrame();
    placeFromBox();
}

void BoxComponent::placeFromBox()
{
    // The object may change its own rectangle from within its paint method. Moving the component
    // then would change its bounds under the running paint, so the placement is put off to an
    // asynchronous update.
    if (painting_ > 0) {
        laterBounds_.triggerAsyncUpdate();
        return;
    }
    // This placement reads the current rectangle, so one still waiting has nothing left to do.
    laterBounds_.cancelPendingUpdate();
    updateComponentBounds();
}

void BoxComponent::notify_presentation()
{
    t_patcherview* view = canvas_->view;
    if (view) {
        if (method m = zgetfn(box_, gensym("patcherview_notify_presentation")))
            ((void (*)(t_object*, t_object*))m)(box_, &view->ob);
        // Visibility is worked out after the object has been told, so a change it makes to its
        // hidden state in that call counts.
        setVisible(!jbox_hiddenforview(box(), &view->ob));
    }
    invalidateFrame();
    repaint();
}

// Repaints the inside of the box, leaving out the margin and a further inset given in canvas
// units. Each part is cut to whole pixels by itself: at zoom 1.5 an inset of 2 gives 3 + 4 = 7
// pixels.
void BoxComponent::repaintCanvasInset(double inset)
{
    double z = canvas_->getZoomFactor();
    int d = (int)(inset * z) + (int)(kMargin * z);
    repaint(getLocalBounds().reduced(d));
}

// ---- text settings ----

void BoxComponent::notify_textmargins()
{
    if (textfield_)
        textfield_->place();
}

void BoxComponent::notify_textchanged()
{
    if (textfield_)
        textfield_->somethingChanged();
    repaint();
}

// The other settings change how the text shows or edits; the field reads
// them when it paints or begins an edit.
void BoxComponent::notify_editonclick() { notify_textchanged(); }
void BoxComponent::notify_wantstab() { notify_textchanged(); }
void BoxComponent::notify_wantsreturn() { notify_textchanged(); }
void BoxComponent::notify_autoscroll() { notify_textchanged(); }
void BoxComponent::notify_useellipsis() { notify_textchanged(); }
void BoxComponent::notify_wordwrap() { notify_textchanged(); }
void BoxComponent::notify_readonly() { notify_textchanged(); }
void BoxComponent::notify_textcolor() { notify_textchanged(); }

// ---- layers ----

t_object* BoxComponent::getLayer(t_symbol* name, bool create)
{
    auto it = layers_.find(name);
    if (it != layers_.end())
        return it->second;
    // With create false this is a pure look-up that returns null for an unknown name.
    if (!create)
        return nullptr;
    auto* layer = (t_object*)object_new(gensym("nobox"), gensym("boxlayer"), name);
    // A failed creation is not stored, so the map never holds null and the next request tries
    // again. invalidateAllLayers and the destructor rely on that when they use entries unchecked.
    if (layer)
        layers_[name] = layer;
    return layer;
}

// Returns 0 when a layer was freed and -1 when there was none of that name. A pointer got earlier
// from getLayer is dead after this.
long BoxComponent::removeLayer(t_symbol* name)
{
    auto it = layers_.find(name);
    if (it == layers_.end())
        return -1;
    object_free(it->second);
    layers_.erase(it);
    return 0;
}

// Marks one layer stale but keeps it in the map; -1 means that no such layer exists yet.
long BoxComponent::invalidateLayer(t_symbol* name)
{
    auto it = layers_.find(name);
    if (it == layers_.end())
        return -1;
    object_method(it->second, gensym("invalidate"));
    return 0;
}

void BoxComponent::invalidateAllLayers()
{
    for (auto& entry : layers_)
        object_method(entry.second, gensym("invalidate"));
}

// Drops both layers, because the frame may have been drawn into either: paint puts it in the
// background layer, paintOverChildren in the frame layer.
void BoxComponent::invalidateFrame()
{
    t_object* view = canvas_->view ? &canvas_->view->ob : nullptr;
    if (!view)
        return;
    jbox_invalidate_layer(box_, view, sym_framelayer());
    jbox_invalidate_layer(box_, view, sym_bglayer());
}

void BoxComponent::invalidateBGIfChanged(const t_jboxdrawparams& p)
{
    // The cache remembers what the layer was last drawn with. Border changes are left to
    // invalidateFrameIfChanged.
    if (colour_differs(p.fillcolor, bgCache_.color) || p.cornersize != bgCache_.corner) {
        if (canvas_->view)
            jbox_invalidate_layer(box_, &canvas_->view->ob, sym_bglayer());
        bgCache_.color = p.fillcolor;
        bgCache_.corner = p.cornersize;
    }
}

// Must run before the layers are started in a paint, or the old border would be shown once more.
// The remembered values are updated along with the invalidation, so an unchanged border costs one
// comparison.
void BoxComponent::invalidateFrameIfChanged(const t_jboxdrawparams& p)
{
    if (colour_differs(p.bordercolor, frameCache_.color) || p.borderwidth != frameCache_.width ||
        p.cornersize != frameCache_.corner) {
        invalidateFrame();
        frameCache_.color = p.bordercolor;
        frameCache_.width = p.borderwidth;
        frameCache_.corner = p.cornersize;
    }
}

// ---- hosted component ----

void BoxComponent::setContainedComponent(juce::Component* c)
{
    // Takes ownership of c and deletes the component hosted before; null just removes it.
    contained_.reset(c);
    if (c) {
        containedClicks_ = containedChildClicks_ = true;
        // Remembers the click settings the component arrived with, before the unlocked state
        // switches them off; notify_locked and mouseDown put them back from here.
        c->getInterceptsMouseClicks(containedClicks_, containedChildClicks_);
        addAndMakeVisible(c);
        if (!canvas_->getLocked())
            c->setInterceptsMouseClicks(false, false);
    }
    // Called directly since the box's own size has not changed, yet the new child needs its place.
    resized();
    notify_screenrect();
}

void BoxComponent::placeContained()
{
    if (contained_) {
        // The margin is scaled to pixels, then cut to whole ones. At zoom 1.5 it is 4.5, so the
        // child starts at pixel 4 and is 9 pixels narrower than the component.
        double a = kMargin * canvas_->getZoomFactor();
        contained_->setBounds((int)a, (int)a, (int)(getWidth() - 2 * a),
                              (int)(getHeight() - 2 * a));
    }
}

// A buffered component is painted through an image of its whole size, and a
// box's stored rect may ask for tens of thousands of pixels a side: a box
// larger than the screens is painted straight into the window, which clips
// it to what it shows.
void BoxComponent::updateBuffering()
{
    const bool buffered = box()->useimagebuffer && canvas_->getZoomFactor() <= 4 &&
                          screens_hold(getWidth(), getHeight());
    // The cache is replaced only when the answer flips, so resizing a buffered box keeps its cache
    // object. The component owns and deletes what it is given here.
    if (buffered != (getCachedComponentImage() != nullptr))
        setCachedComponentImage(buffered ? new BoxImageCache(*this) : nullptr);
}

void BoxComponent::dropBufferedImage()
{
    // Gives up the pixels but leaves the cache object attached, so updateBuffering still counts
    // the box as buffered.
    if (juce::CachedComponentImage* image = getCachedComponentImage())
        image->releaseResources();
}

void BoxComponent::resized()
{
    // The new size may cross the limit for buffering, so that is settled first; the layers were
    // drawn for the old size and must go in any case.
    updateBuffering();
    invalidateFrame();
    placeContained();
    if (textfield_)
        textfield_->place();
}

void BoxComponent::moved() { placeContained(); }

// ---- painting ----

t_jgraphics* BoxComponent::makeContext(juce::Graphics& g, const juce::AffineTransform& t,
                                       double grow, double* u_out)
{
    double z = canvas_->getZoomFactor();
    // The margin is rounded to whole pixels so the box's edge falls on a pixel boundary, and u is
    // that inset in canvas units. At zoom 1.5 the margin is 4.5 pixels, the inset 5 and u 5 / 1.5,
    // about 3.33; at zoom 1 both are 3.
    int inset = (int)std::floor(kMargin * z + 0.5);
    double u = inset / z;
    t_rect r{0, 0, 0, 0};
    double x, y, w, h;
    getBoundsCanvasRelative(&x, &y, &w, &h);
    r.width = w - 2 * kMargin;
    r.height = h - 2 * kMargin;
    // The shift by u comes before t, so (0, 0) in the context is the box's own corner and the
    // margin lies at negative coordinates.
    auto transform = juce::AffineTransform::translation((float)u, (float)u).followedBy(t);
    *u_out = u;
    // Both callers pass 2 for grow, which makes room for u on each side.
    return jgraphics_create_internal(g, transform, r.width + grow * u, r.height + grow * u);
}

void BoxComponent::applyTextInfo()
{
    t_jbox* b = box();
    if (!(b->boxstate & JBOX_STATE_FIRSTPAINT))
        return;
    // Cleared before the work below, so this runs once for the box even if that work leads to
    // another paint.
    b->boxstate &= ~JBOX_STATE_FIRSTPAINT;
    // The three numbers stand for: fix the width, re-line the patching rectangle, re-line the
    // presentation rectangle. They stay 0 without the attribute, which skips all three steps.
    t_atom_long info[3] = {0, 0, 0};
    if (object_attr_get(box_, S("boxtextinfo"))) {
        object_attr_getlong_array(box_, S("boxtextinfo"), 3, info);
        // The attribute is used up here, so it does not stay on the box after its first paint.
        object_deleteattr(box_, S("boxtextinfo"));
    }
    if (info[0])
        jbox_bfixwidth(b, S("fixwidth"), 0, nullptr);
    t_symbol* cls = object_classname(box_);
    if (cls == S("newobj") || cls == S("comment") || cls == S("message")) {
        if (!b->growboth && info[1] > 0)
            jbox_reline(b, S("patching_rect"), (long)info[1]);
        if (b->presentation && info[2] > 0)
            jbox_reline(b, S("presentation_rect"), (long)info[2]);
    }
    // Runs after the re-lining, since that may have changed the rectangles.
    jbox_validaterects(b);
}

void BoxComponent::paintFrame(t_jgraphics* g, const t_jboxdrawparams& p, double width,
                              double height)
{
    double t = p.borderwidth;
    if (t > 0 && p.bordercolor.alpha > 0) {
        jgraphics_new_path(g);
        // A stroke is centred on its path, so the path is moved in by half the border. With a
        // border of 2 on a width of 100 it runs from 1 to 99 and the line covers exactly 0 to 100.
        jgraphics_rectangle_rounded(g, t / 2, t / 2, width - t, height - t, p.cornersize,
                                    p.cornersize);
        jgraphics_set_source_jrgba(g, &p.bordercolor);
        jgraphics_set_line_width(g, t);
        jgraphics_stroke(g);
    }
    t_patcherview* view = canvas_->view;
    if (!view)
        return;
    bool locked = canvas_->getLocked();
    // Opaque black stands if the patcher has no such attribute. The read fills four doubles
    // starting at red, so it depends on the colour's fields lying in the order red, green, blue,
    // alpha.
    t_jrgba io{0, 0, 0, 1};
    object_attr_getdouble_array(canvas_->patcher,
                                S(locked ? "locked_iocolor" : "unlocked_iocolor"), 4, &io.red);
    // The presentation shows neither inlets and outlets nor the mark below.
    if (canvas_->getPresentation())
        return;
    if (!locked || box()->drawiolocked) {
        // The first round draws the inlets, the second the outlets; the round's number also tells
        // jbox_ioplacement which kind is meant.
        for (int outlet = 0; outlet < 2; outlet++) {
            long n = outlet ? jbox_numoutlets(box()) : jbox_numinlets(box());
            for (long i = 0; i < n; i++) {
                t_rect r{0, 0, 0, 0};
                double corner = 0;
                jbox_ioplacement(box(), &view->ob, i, &r, &corner, outlet);
                jgraphics_new_path(g);
                jgraphics_rectangle_rounded(g, r.x, r.y, r.width, r.height, corner, corner);
                jgraphics_set_source_jrgba(g, &io);
                jgraphics_fill(g);
            }
        }
    }
    // While patching, a pale outline marks the boxes that are also in the presentation. Its width
    // of 5 reaches 2.5 beyond the edge, which still fits the margin of 3.
    if (!locked && jbox_get_presentation(box_)) {
        jgraphics_new_path(g);
        jgraphics_rectangle_rounded(g, 0, 0, width, height, p.cornersize, p.cornersize);
        t_jrgba salmon = jrgba_from_juce_color(juce::Colours::salmon.withAlpha(0.25f));
        jgraphics_set_source_jrgba(g, &salmon);
        jgraphics_set_line_width(g, 5);
        jgraphics_stroke(g);
    }
}

// The object's painter inside the box, clipped to the component shrunk by
// the inset, with a fresh path before and after.
void BoxComponent::paintClipped(juce::Graphics& gr, t_jgraphics* g, method m)
{
    // Must round as makeContext does, or the clip would not line up with the box's corner.
    int inset = (int)std::floor(kMargin * canvas_->getZoomFactor() + 0.5);
    jgraphics_save(g);
    // The clip belongs to the toolkit's graphics and the drawing state to the context, so both are
    // saved; they are restored in reverse order.
    gr.saveState();
    gr.reduceClipRegion(getLocalBounds().reduced(inset));
    jgraphics_new_path(g);
    ((void (*)(t_object*, t_object*))m)(box_, &canvas_->view->ob);
    jgraphics_new_path(g);
    gr.restoreState();
    jgraphics_restore(g);
}

void BoxComponent::paint(juce::Graphics& gr, const juce::AffineTransform& t)
{
    t_patcherview* view = canvas_->view;
    if (!view)
        return;
    // From here on the object's methods may run, and placeFromBox holds back changes of bounds as
    // long as painting_ is above zero.
    Painting painting(*this);
    applyTextInfo();
    bool locked = canvas_->getLocked();
    // The exact opposite of the test in paintOverChildren, so the frame is drawn in one of the two
    // passes and never in both.
    bool frameHere = locked && !box()->drawinlast;
    double x, y, w, h;
    getBoundsCanvasRelative(&x, &y, &w, &h);
    double width = w - 2 * kMargin, height = h - 2 * kMargin;
    t_jboxdrawparams p{};
    jbox_getdrawparams(box(), &view->ob, &p);
    double u = 0;
    t_jgraphics* g = makeContext(gr, t, 2, &u);
    if (!g)
        return;
    // The object's paint method receives just the box and the view, so the context travels through
    // the view. It has to be taken back before the context is destroyed below.
    patcherview_set_jgraphics(&view->ob, g);
    bool fill = box()->paintsbackground && p.fillcolor.alpha > 0;
    if (fill || frameHere) {
        invalidateBGIfChanged(p);
        if (frameHere)
            invalidateFrameIfChanged(p);
        // A layer is used only when a fill or a visible border is to be seen. Otherwise paintFrame
        // draws straight into the window, as a locked box may still show its inlets and outlets.
        if (fill || (p.borderwidth > 0 && p.bordercolor.alpha > 0)) {
            auto background = [&](t_jgraphics* into) {
                // The fill is moved in by half the border like the frame's path, so the two share
                // an outline.
                if (fill) {
                    double bt = p.borderwidth;
                    jgraphics_new_path(into);
                    jgraphics_rectangle_rounded(into, bt / 2, bt / 2, width - bt, height - bt,
                                                p.cornersize, p.cornersize);
                    jgraphics_set_source_jrgba(into, &p.fillcolor);
                    jgraphics_fill(into);
                }
                if (frameHere)
                    paintFrame(into, p, width, height);
            };
            if (t_jgraphics* lg = jbox_start_layer(box_, &view->ob, sym_bglayer(),
                                                   width + 2 * u, height + 2 * u)) {
                // The layer is larger by u on each side. Drawing is shifted by u inside it and the
                // layer is later painted at -u, so the box's corner comes out at 0 again.
                jgraphics_translate(lg, u, u);
                background(lg);
                jbox_end_layer(box_, &view->ob, sym_bglayer());
            }
            // A box too large for a layer is drawn into the window itself.
            if (jbox_paint_layer(box_, &view->ob, sym_bglayer(), -u, -u) != 0)
                background(g);
        } else if (frameHere) {
            paintFrame(g, p, width, height);
        }
    }
    if (box()->draghover) {
        t_jrgba blue = jrgba_from_juce_color(juce::Colours::lightblue.withAlpha(0.65f));
        jgraphics_new_path(g);
        jgraphics_rectangle_rounded(g, 0, 0, width, height, p.cornersize, p.cornersize);
        jgraphics_set_source_jrgba(g, &blue);
        jgraphics_set_line_width(g, 4);
        jgraphics_stroke(g);
    }
    // The object paints over its background and the drag highlight, but under its child
    // components.
    if (method m = my_object_getmethod(box_, S("paint")))
        paintClipped(gr, g, m);
    patcherview_set_jgraphics(&view->ob, nullptr);
    jgraphics_destroy(g);
}

void BoxComponent::paintOverChildren(juce::Graphics& gr, const juce::AffineTransform& t)
{
    t_patcherview* view = canvas_->view;
    if (!view)
        return;
    Painting painting(*this);
    bool locked = canvas_->getLocked();
    // An unlocked box shows its frame above its children; a locked one does so if drawinlast is
    // set, and otherwise paint has drawn it already.
    bool frameHere = !locked || box()->drawinlast;
    double x, y, w, h;
    getBoundsCanvasRelative(&x, &y, &w, &h);
    double width = w - 2 * kMargin, height = h - 2 * kMargin;
    t_jboxdrawparams p{};
    jbox_getdrawparams(box(), &view->ob, &p);
    double u = 0;
    t_jgraphics* g = makeContext(gr, t, 2, &u);
    if (!g)
        return;
    patcherview_set_jgraphics(&view->ob, g);
    // Both the flag and the method are needed; a class with the method alone is not called.
    if (box()->paintoverchildren)
        if (method m = my_object_getmethod(box_, S("paintoverchildren")))
            paintClipped(gr, g, m);
    if (frameHere) {
        invalidateFrameIfChanged(p);
        if (p.borderwidth > 0 && p.bordercolor.alpha > 0) {
            if (t_jgraphics* lg = jbox_start_layer(box_, &view->ob, sym_framelayer(),
                                                   width + 2 * u, height + 2 * u)) {
                jgraphics_translate(lg, u, u);
                paintFrame(lg, p, width, height);
                jbox_end_layer(box_, &view->ob, sym_framelayer());
            }
            if (jbox_paint_layer(box_, &view->ob, sym_framelayer(), -u, -u) != 0)
                paintFrame(g, p, width, height);
        } else {
            // Without a visible border there is no layer, but inlets, outlets and the presentation
            // mark may still have to be drawn.
            paintFrame(g, p, width, height);
        }
    }
    if (!locked) {
        bool target = view->explorertarget == box_;
        // The edit box highlight waits for the canvas's edit box: while a
        // text field edits in this view, that box is the one.
        bool editing = textfield_ && textfield_->isEditing() && hasKeyboardFocus(true);
        if (target || editing) {
            // The explorer's target keeps this colour and wins over editing; for editing alone the
            // patcher's own colour replaces it.
            t_jrgba c = jrgba_from_juce_color(juce::Colours::goldenrod.withAlpha(0.25f));
            if (!target)
                object_attr_getdouble_array(canvas_->patcher, S("edit_framecolor"), 4, &c.red);
            jgraphics_new_path(g);
            jgraphics_rectangle_rounded(g, 0, 0, width, height, p.cornersize, p.cornersize);
            jgraphics_set_source_jrgba(g, &c);
            jgraphics_set_line_width(g, 5);
            jgraphics_stroke(g);
        }
    }
    if (box()->draghover) {
        t_jrgba blue = jrgba_from_juce_color(juce::Colours::mediumblue.withAlpha(0.25f));
        jgraphics_new_path(g);
        // Moved in by half its width of 6, this line stays wholly inside the box, covering 0 to 6
        // from each edge.
        jgraphics_rectangle_rounded(g, 3, 3, width - 6, height - 6, p.cornersize, p.cornersize);
        jgraphics_set_source_jrgba(g, &blue);
        jgraphics_set_line_width(g, 6);
        jgraphics_stroke(g);
    }
    const char* note = jbox_get_annotation(box_);
    if (!locked && note && *note) {
        t_jrgba pale = jrgba_from_juce_color(juce::Colours::palegoldenrod.withAlpha(0.7f));
        jgraphics_new_path(g);
        // A square of 6 set 3 from the top and right edges: on a box 100 wide it covers 91 to 97.
        jgraphics_rectangle(g, width - 9, 3, 6, 6);
        jgraphics_set_source_jrgba(g, &pale);
        jgraphics_fill(g);
    }
    if (!locked && !canvas_->getPresentation() && !box()->editactive && isSelected()) {
        double bt = p.borderwidth;
        // The selection shape depends on these four numbers alone, so the path is kept until one
        // of them changes. The comparison is bytewise, so anything the shape comes to depend on
        // must join the key.
        double key[4] = {bt, p.cornersize, width, height};
        if (!selectionPath_ || std::memcmp(key, selectionKey_, sizeof key) != 0) {
            if (selectionPath_)
                jgraphics_path_destroy(selectionPath_);
            jgraphics_new_path(g);
            jgraphics_rectangle_rounded(g, bt / 2, bt / 2, width - bt, height - bt,
                                        p.cornersize, p.cornersize);
            // The copy belongs to this component and is destroyed before the next one is made, or
            // by the destructor.
            selectionPath_ = jgraphics_copy_path(g);
            std::memcpy(selectionKey_, key, sizeof key);
        }
        t_jrgba c = jrgba_from_juce_color(canvas_->getBoxSelectionColour());
        // Empties the current path, which still holds the rectangle when the copy was made just
        // above, so the shape is not in it twice.
        jgraphics_new_path(g);
        if (selectionPath_)
            jgraphics_append_path(g, selectionPath_);
        jgraphics_set_source_jrgba(g, &c);
        jgraphics_fill(g);
    }
    patcherview_set_jgraphics(&view->ob, nullptr);
    jgraphics_destroy(g);
}

// ---- hit test and tooltip ----

bool BoxComponent::hitTest(int x, int y)
{
    if (!s_specialHitTestMode && !Component::hitTest(x, y))
        return false;
    double cx = 0, cy = 0;
    // x and y count from this component, so its position is added to get the parent's coordinates
    // that the canvas converts.
    canvas_->worldToCanvas(x + getX(), y + getY(), &cx, &cy);
    long code = 0, index = 0;
    jbox_hittest(box(), canvas_->view ? &canvas_->view->ob : nullptr, t_pt{cx, cy}, &code,
                 &index);
    // Code 0 means that nothing was hit, and the mouse then goes to whatever lies beneath.
    return code != 0;
}

juce::String BoxComponent::getTooltip()
{
    // Tooltips belong to locked patchers; while editing, or with hint_disabled set, the empty
    // string shows none.
    if (!canvas_->getLocked() || object_attr_getlong(box_, S("hint_disabled")))
        return {};
    const char* hint = jbox_get_hintstring(box_);
    return hint ? utf8_string(hint) : juce::String();
}

int BoxComponent::getDelayBeforeTipAppears()
{
    // Stays 0 for a class without the method.
    t_atom_long delay = 0;
    if (method m = zgetfn(box_, S("gethintdelay")))
        ((void (*)(t_object*, t_atom_long*))m)(box_, &delay);
    return (int)delay;
}

juce::MouseCursor BoxComponent::getMouseCursor()
{
    // The object's handlers set the cursor while the object has the mouse.
    t_patcherview* view = canvas_->view;
    if (canvas_->getLocked() || (view && view->unlockedinteraction))
        return Component::getMouseCursor();
    return juce::MouseCursor::NormalCursor;
}

// ---- annotation ----

void BoxComponent::showAnnotation()
{
    // Set even when there is no text to show.
    annotationShown_ = true;
    const char* note = jbox_get_annotation(box_);
    if (!note || !*note) {
        // Without an annotation the clue would come from the class's
        // reference data, which has none here.
        return;
    }
    long usertext = 1;
    std::string headline;
    t_object* o = jbox_get_object(box_);
    t_symbol* name = o && object_attr_get(o, S("annotation_name"))
                         ? object_attr_getsym(o, S("annotation_name"))
                         : nullptr;
    // The headline is the object's annotation_name if it has one. Otherwise a box without a
    // scripting name uses its description, and one with a name joins class and name: a "toggle"
    // named "start" gives "toggle (start)".
    if (name && *name->name) {
        headline = name->name;
        long n = 0;
        t_atom* a = nullptr;
        // A zero result is success here. The count is checked before the atom is read, since a
        // successful call may still give no value.
        if (!object_attr_attr_getvalueof(o, S("annotation_name"), S("invisible"), &n, &a) &&
            n > 0 && atom_getlong(a))
            usertext = 0;
        // The atoms were allocated for this caller, so they are freed whether or not the value was
        // used.
        if (a)
            sysmem_freeptr(a);
    } else {
        t_symbol* varname = jbox_get_varname(box_);
        if (!varname || !*varname->name) {
            t_symbol* d = jbox_getdescription(box());
            headline = d ? d->name : "";
        } else {
            t_symbol* cls = o ? object_classname(o) : nullptr;
            char buf[512];
            std::snprintf(buf, sizeof buf, "%s (%s)", cls ? cls->name : "", varname->name);
            headline = buf;
        }
    }
    jclue_writetext(usertext, headline.c_str(), note);
}

void BoxComponent::clearAnnotation()
{
    annotationShown_ = false;
    jclue_clear();
}

// Finds the box behind a component in two ways: from a BoxComponent itself, or from a "kivbox"
// property holding the box's pointer as a 64-bit integer. A property of another type is ignored
// and gives null.
t_object* boxcomponent_getbox(juce::Component* c)
{
    if (!c)
        return nullptr;
    if (auto* b = dynamic_cast<BoxComponent*>(c))
        return b->getObject();
    const juce::var* v = c->getProperties().getVarPointer("kivbox");
    return v && v->isInt64() ? (t_object*)(juce::pointer_sized_int)(juce::int64)*v : nullptr;
}

extern "C" KIV_API t_object* jmouse_getobject(void)
{
    // Without a message manager there is no user interface to ask, and this look-up does not
    // create one.
    if (!juce::MessageManager::getInstanceWithoutCreating())
        return nullptr;
    juce::Component* c =
        juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    // The innermost box wins, so a box inside a box's own patcher is found.
    bool overcontent = false;
    for (; c; c = c->getParentComponent()) {
        // The climb goes from the component under the mouse outwards. A box ends it at once; the
        // patcher is returned when the content was passed on the way to its canvas, so a part of
        // the canvas outside the content gives null.
        if (t_object* box = boxcomponent_getbox(c))
            return box;
        if (dynamic_cast<PatcherContentComponent*>(c))
            overcontent = true;
        else if (auto* canvas = dynamic_cast<PatcherComponent*>(c))
            return overcontent ? canvas->patcher : nullptr;
    }
    return nullptr;
}
