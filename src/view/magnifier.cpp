// magnifier.cpp: the lens window. It follows the mouse through a global
// listener, finds the canvas under the point and shows it through a view of
// its own on the same patcher, zoomed so that half the lens's size of canvas
// fills the lens.

#include "view/magnifier.h"

#include <cmath>
#include <cstddef>

#include "kiv/atoms.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/memory.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "toolkit/utf8_text.h"
#include "view/clipped_component.h"
#include "view/patcher_component.h"
#include "view/patcherview.h"

namespace {

// Null until magnifier_initclass() has registered the class; that function uses it as its done
// flag.
t_class* s_class = nullptr;
// The one instance that magnifier_toggle() works on. It is made on the first toggle, stays alive
// while the window is hidden, and goes in magnifier_shutdown().
t_magnifier* s_magnifier = nullptr;

// Symbols are interned, so the same text gives the same pointer. That is why names are compared
// with == throughout.
t_symbol* S(const char* s) { return gensym(s); }

// The outermost canvas among c and its ancestors: a bpatcher's inner canvas
// thus leads to the canvas of the view that holds it.
PatcherComponent* outermost_canvas(juce::Component* c)
{
    PatcherComponent* found = nullptr;
    // The walk goes on after a match, so the last canvas found wins. The result is null when c is
    // null or lies in no canvas.
    for (; c; c = c->getParentComponent())
        if (auto* p = dynamic_cast<PatcherComponent*>(c))
            found = p;
    return found;
}

// Keeps the field and the attachment in step: the old view is detached before the new one is
// attached. Being attached is what brings a view's notifications to magnifier_notify(). Setting
// the same view again does nothing, so attachments don't pile up, and null just detaches.
void set_view_attr(t_magnifier* x, t_object** field, t_object* v)
{
    if (*field == v)
        return;
    if (*field)
        object_detach_byptr(x, *field);
    *field = v;
    if (v)
        object_attach_byptr(x, v);
}

// Reached through object_attr_setobj() in createPatcherview(). An empty value clears the field and
// drops the attachment.
t_kiv_err patcherview_attr_set(t_magnifier* x, t_object*, long ac, t_atom* av)
{
    set_view_attr(x, &x->patcherview, ac && av ? (t_object*)atom_getobj(av) : nullptr);
    return 0;
}

t_kiv_err floatingpatcherview_attr_set(t_magnifier* x, t_object*, long ac, t_atom* av)
{
    set_view_attr(x, &x->floatingpatcherview, ac && av ? (t_object*)atom_getobj(av) : nullptr);
    return 0;
}

void* magnifier_new(void)
{
    auto* x = (t_magnifier*)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->patcherview = nullptr;
    x->floatingpatcherview = nullptr;
    // The component keeps x as its way back to the two view fields, while x owns the component and
    // deletes it in magnifier_free().
    x->component = new PatcherMagnifierComponent(x);
    return x;
}

void magnifier_free(t_magnifier* x)
{
    PatcherMagnifierComponent* c = x->component;
    // Cleared first, so that a notification arriving during the teardown finds no component and
    // magnifier_notify() returns at once.
    x->component = nullptr;
    // A lens still on screen is closed by the normal path, which removes the global mouse listener
    // and frees the lens view before the component is deleted.
    if (c && c->isOnDesktop())
        c->toggle();
    delete c;
    set_view_attr(x, &x->patcherview, nullptr);
    set_view_attr(x, &x->floatingpatcherview, nullptr);
}

// Handles news from the two attached views: the source, which is the user's own view, and the
// lens, which is the view made for the magnifier. Any other sender is ignored.
t_kiv_err magnifier_notify(t_magnifier* x, t_symbol*, t_symbol* msg, void* sender, void* data)
{
    PatcherMagnifierComponent* c = x->component;
    if (!c)
        return 0;
    t_object* source = c->sourceView() ? &c->sourceView()->ob : nullptr;
    t_object* lens = c->lensView() ? &c->lensView()->ob : nullptr;
    if (!sender || (sender != source && sender != lens))
        return 0;
    if (msg == S("free")) {
        c->freePatcherview();
        return 0;
    }
    if (msg != S("attr_modified"))
        return 0;
    // For attr_modified, data is the attribute object, so its name has to be asked for.
    t_symbol* name = (t_symbol*)object_method((t_object*)data, S("getname"));
    // Any change of the source's visibility ends the magnification, whichever way it went. The
    // next position update over a canvas builds a new lens view.
    if (name == S("visible") && sender == source) {
        c->freePatcherview();
        c->repaint();
        return 0;
    }
    // Changes travel both ways, with the sender giving the direction: one made in the lens is
    // copied to the source too. The copying() test stops the echo of a copy in progress.
    if (name && c->isAttrSynchronized(name) && source && lens && !c->copying())
        c->synchronizeAttr(name, sender == source);
    return 0;
}

}  // namespace

// ---- settings button ----

void SettingsButtonComponent::paint(juce::Graphics& g)
{
    auto r = getLocalBounds().toFloat();
    g.setGradientFill(juce::ColourGradient(juce::Colours::white, 0, 0, juce::Colours::lightgrey, 0,
                                           r.getHeight(), false));
    g.fillRoundedRectangle(r, 3);
    g.setColour(juce::Colours::black);
    // Pulled in by half a pixel so the one-pixel outline falls inside the bounds and isn't cut at
    // the edges.
    g.drawRoundedRectangle(r.reduced(0.5f), 3, 1);
    juce::Path t;
    float w = r.getWidth(), h = r.getHeight();
    // A triangle pointing down, as on a pop-up menu. On a 14 by 14 button its corners are (2.8,
    // 4.2), (11.2, 4.2) and (7, 9.8).
    t.addTriangle(0.2f * w, 0.3f * h, 0.8f * w, 0.3f * h, 0.5f * w, 0.7f * h);
    g.fillPath(t);
}

// ---- the lens ----

PatcherMagnifierComponent::PatcherMagnifierComponent(t_magnifier* owner)
    : syncattrs_{S("presentation"), S("locked"), S("selectedboxes"), S("selectedlines")},
      magnifier_(owner),
      settings_(std::make_unique<SettingsButtonComponent>(*this)),
      clip_(std::make_unique<ClippedToPathComponent>())
{
    setOpaque(false);
    setAlwaysOnTop(true);
    addAndMakeVisible(*clip_);
    addAndMakeVisible(*settings_);
    // Must come last: it triggers resized(), which uses both clip_ and settings_.
    setBounds(100, 100, 200, 200);
}

PatcherMagnifierComponent::~PatcherMagnifierComponent()
{
    if (isOnDesktop())
        juce::Desktop::getInstance().removeGlobalMouseListener(this);
    // Done while clip_ still exists, because the lens canvas has to be taken out of it before the
    // lens view is freed.
    freePatcherview();
}

// Rebuilds the shapes that painting, clipping and hit testing share, so all three agree after a
// change of size.
void PatcherMagnifierComponent::resized()
{
    float w = (float)getWidth(), h = (float)getHeight();
    clip_->setBounds(getLocalBounds());
    lens_.clear();
    lens_.addEllipse(5, 5, w - 10, h - 10);
    clip_->setClippingPath(lens_);
    handle_.clear();
    // Angles run clockwise from twelve o'clock, so this arc goes from three to six o'clock. With
    // the line to the corner it closes the wedge between circle and corner that serves as the
    // grip.
    handle_.addCentredArc(w / 2, h / 2, (w - 10) / 2, (h - 10) / 2, 0, juce::MathConstants<float>::halfPi,
                          juce::MathConstants<float>::pi, true);
    handle_.lineTo(w - 5, h - 5);
    handle_.closeSubPath();
    // m is the distance from the inscribed circle to the window's corner along the diagonal, and o
    // is its share on each axis. For 200 by 200, m is about 41.4 and o is 29, so the button is 14
    // by 14 at (171, 171), on the grip.
    double m = std::sqrt((w / 2) * (w / 2) + (h / 2) * (h / 2)) - w / 2;
    int o = (int)std::lround(std::sqrt(m * m / 2));
    settings_->setBounds((int)w - o, (int)h - o, o / 2, o / 2);
}

void PatcherMagnifierComponent::paint(juce::Graphics& g)
{
    // White stands in while there is no source canvas; otherwise the lens view's canvas fills the
    // circle as a child of clip_.
    if (!sourcecanvas_) {
        g.setColour(juce::Colours::white);
        g.fillPath(lens_);
    }
    juce::PathStrokeType stroke(thickness_, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    g.setColour(juce::Colours::grey);
    g.strokePath(lens_, stroke);
    g.fillPath(handle_);
    g.strokePath(handle_, stroke);
}

bool PatcherMagnifierComponent::hitTest(int x, int y)
{
    // The window has no shape of its own: outside the circle, the grip and
    // the settings button the windows beneath take the mouse.
    juce::Point<float> p((float)x, (float)y);
    return lens_.contains(p) || handle_.contains(p) || settings_->getBounds().contains(x, y);
}

void PatcherMagnifierComponent::settingsButtonClicked()
{
    juce::PopupMenu menu;
    const char* items[] = {"Magnify under cursor", "Magnify under cursor when Option key is pressed",
                           "Magnify under magnifier"};
    // Item ids are the mode numbers 1 to 3, since 0 is what the menu reports when it is dismissed.
    for (int i = 0; i < 3; i++)
        menu.addItem(i + 1, utf8_string(str_tr(items[i])), true, mode_ == i + 1);
    // The menu answers later, when the lens may already be deleted; the safe pointer is null by
    // then.
    juce::Component::SafePointer<PatcherMagnifierComponent> self(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(settings_.get()),
                       [self](int chosen) {
                           if (self && chosen > 0)
                               self->setMode(chosen);
                       });
}

void PatcherMagnifierComponent::setMode(int m)
{
    if (m < 1 || m > 3 || m == mode_)
        return;
    mode_ = m;
    // Applies the new mode at once instead of waiting for the next mouse event. Option isn't
    // checked on this path, so choosing mode 2 looks under the cursor straight away.
    updateWithCurrentPosition();
}

// Opens or closes the window, judging by whether it is on the desktop. Closing frees the lens view
// but keeps the component, so mode and size last until the next opening.
void PatcherMagnifierComponent::toggle()
{
    auto& desktop = juce::Desktop::getInstance();
    if (!isOnDesktop()) {
        setVisible(true);
        // Placed before it joins the desktop, so the window first appears where it belongs.
        positionMagnifier(desktop.getMainMouseSource().getScreenPosition().roundToInt());
        addToDesktop(juce::ComponentPeer::windowIgnoresKeyPresses);
        // The global listener delivers mouse events from the application's other components, which
        // mouseMove() needs to follow the cursor. Each add here is paired with a removal on
        // closing or in the destructor.
        desktop.addGlobalMouseListener(this);
        updateWithCurrentPosition();
        return;
    }
    desktop.removeGlobalMouseListener(this);
    removeFromDesktop();
    setVisible(false);
    freePatcherview();
}

void PatcherMagnifierComponent::positionMagnifier(juce::Point<int> mouse)
{
    int w = getWidth(), h = getHeight();
    // In mode 3 the lens is centred on the mouse because it magnifies what lies beneath itself.
    // Otherwise it starts one lens width to the right, leaving the magnified spot uncovered.
    int left = mode_ == 3 ? mouse.x - w / 2 : mouse.x + w;
    if (mode_ != 3) {
        if (auto* d = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()) {
            // Kept on the main monitor: past its right edge the lens goes to
            // the cursor's left instead.
            auto area = d->userArea;
            // With a 200 wide lens, a right edge at 1440 and the mouse at 1100, left would be 1300
            // and the lens would end at 1500. It goes to 1100 - 400 = 700 instead, again one width
            // from the cursor, but not past the left edge.
            if (left + w > area.getRight())
                left = std::max(area.getX(), mouse.x - 2 * w);
        }
    }
    setTopLeftPosition(left, mouse.y - h / 2);
}

// Presses arrive in the coordinates of the component that was hit, so those from other components
// are converted to the lens's before the shapes are tested.
bool PatcherMagnifierComponent::pressIsOnLens(juce::Component* pressed, juce::Point<float> local) const
{
    juce::Point<float> p = pressed == this ? local : getLocalPoint(pressed, local);
    return lens_.contains(p) || handle_.contains(p);
}

void PatcherMagnifierComponent::mouseDown(const juce::MouseEvent& e)
{
    // Decided once per press and kept for the whole drag. A drag that began elsewhere in the
    // application therefore leaves the lens alone even if it passes over it.
    ignoredrag_ = !pressIsOnLens(e.eventComponent, e.position);
    if (!ignoredrag_ && e.eventComponent == this) {
        dragstart_[0] = getX();
        dragstart_[1] = getY();
    }
}

void PatcherMagnifierComponent::mouseDrag(const juce::MouseEvent& e)
{
    if (ignoredrag_)
        return;
    if (e.eventComponent == this) {
        // The offset counts from the press, so it is added to the window position saved in
        // mouseDown(), not to the current one.
        auto d = e.getOffsetFromDragStart();
        setTopLeftPosition(dragstart_[0] + d.x, dragstart_[1] + d.y);
        // In mode 3 moving the window is what changes the magnified spot; the other modes keep
        // their picture while the lens is dragged.
        if (mode_ == 3)
            updateWithCurrentPosition();
        return;
    }
    mouseMove(e);
}

void PatcherMagnifierComponent::mouseMove(const juce::MouseEvent& e)
{
    // Events from the lens or its children are dropped, so pointing at the magnified picture
    // doesn't shift it.
    if (e.eventComponent == this || (e.eventComponent && isParentOf(e.eventComponent)))
        return;
    // Mode 3 is absent here because it follows the window, not the mouse.
    if (mode_ == 1 || (mode_ == 2 && e.mods.isAltDown()))
        updateWithScreenPosition(e.getScreenPosition());
}

void PatcherMagnifierComponent::updateWithCurrentPosition()
{
    if (mode_ == 3)
        updateWithScreenPosition(getScreenBounds().getCentre());
    else
        updateWithScreenPosition(
            juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt());
}

juce::Component* PatcherMagnifierComponent::findComponentAt(juce::Point<int> p)
{
    auto& desktop = juce::Desktop::getInstance();
    // Top-level windows are listed back to front, so counting down meets the frontmost first. The
    // lens and its content are skipped, or it would find itself in mode 3. The first window whose
    // bounds hold the point ends the search.
    for (int i = desktop.getNumComponents(); --i >= 0;) {
        juce::Component* top = desktop.getComponent(i);
        if (!top || top == this || top == clip_.get() || clip_->isComponentContentComponentOrHolderComponent(top) ||
            !top->isVisible())
            continue;
        auto local = top->getLocalPoint(nullptr, p);
        if (top->getLocalBounds().contains(local))
            return top->getComponentAt(local);
    }
    return nullptr;
}

// Within the canvas already shown, only the centre moves. Another canvas is checked first and then
// gets a new lens view. Where nothing suitable lies under the point, the last picture stays.
void PatcherMagnifierComponent::updateWithScreenPosition(juce::Point<int> p)
{
    juce::Component* under = findComponentAt(p);
    if (!under)
        return;
    PatcherComponent* canvas = outermost_canvas(under);
    if (!(under == sourcecanvas_ || (canvas && canvas == sourcecanvas_))) {
        // The lens's own canvas is refused as a source, so the lens can't magnify itself.
        if (!canvas || (lensview_ && canvas == lensview_->canvas))
            return;
        t_patcherview* v = canvas->view;
        if (!v)
            return;
        // An owner has to agree: one without an allowmagnifier method, or whose method leaves yes
        // at 0, is not magnified. A view with no owner needs no permission.
        if (v->owner) {
            long yes = 0;
            if (!zgetfn(v->owner, S("allowmagnifier")))
                return;
            object_method(v->owner, S("allowmagnifier"), &yes);
            if (!yes)
                return;
        }
        // A view without a toolbar is magnified too: no patcher here names one
        // unless it asks, and the owner's `allowmagnifier` is how a view says no.
        sourcecanvas_ = canvas;
        sourceview_ = v;
        createPatcherview();
        if (!lensview_)
            return;
        centerMagnifierOnPosition(p);
        // The new view starts with its own settings, so it takes over the source's lock,
        // presentation and selection state.
        synchronizeAttributes();
        return;
    }
    centerMagnifierOnPosition(p);
}

void PatcherMagnifierComponent::createPatcherview()
{
    // Saved in locals because freePatcherview() clears both members; they are put back right after
    // it.
    t_patcherview* source = sourceview_;
    PatcherComponent* sourcecanvas = sourcecanvas_;
    freePatcherview();
    sourceview_ = source;
    sourcecanvas_ = sourcecanvas;
    if (!source || !source->patcher)
        return;
    t_atom a[2];
    atom_setobj(a, source->patcher);
    atom_setsym(a + 1, S(""));
    auto* view = (t_object*)object_new_typed(S("nobox"), S("patcherview"), 2, a);
    t_patcherview* v = view ? patcherview_record(view) : nullptr;
    if (!v || !v->canvas) {
        if (view)
            object_free(view);
        // Forgetting the source makes the next position update try again instead of taking this
        // canvas as already shown.
        sourceview_ = nullptr;
        sourcecanvas_ = nullptr;
        return;
    }
    lensview_ = v;
    if (PatcherViewport* vp = v->canvas->getViewport())
        vp->setConstrainViewPosition(false);
    // The lens view is scrolled by centerMagnifierOnPosition(), so it shows no scroll bars of its
    // own.
    object_attr_setchar(view, S("enablehscroll"), 0);
    object_attr_setchar(view, S("enablevscroll"), 0);
    clip_->setContentComponent(v->canvas);
    v->canvas->setWantsKeyboardFocus(false);
    object_method(view, S("vis"));
    v->canvas->setVisible(true);
    // These setters attach the magnifier to both views. They come last, so the setup above sends
    // it no notifications.
    object_attr_setobj(&magnifier_->ob, S("patcherview"), &source->ob);
    object_attr_setobj(&magnifier_->ob, S("floatingpatcherview"), view);
}

void PatcherMagnifierComponent::freePatcherview()
{
    t_patcherview* lens = lensview_;
    // The members are cleared and both views detached before the lens view is freed, so nothing
    // sent during the free is taken for news of a current view. The canvas leaves clip_ first for
    // the same reason: clip_ must not hold a deleted component. Calling this with no lens view is
    // fine.
    lensview_ = nullptr;
    sourceview_ = nullptr;
    sourcecanvas_ = nullptr;
    if (magnifier_) {
        set_view_attr(magnifier_, &magnifier_->patcherview, nullptr);
        set_view_attr(magnifier_, &magnifier_->floatingpatcherview, nullptr);
    }
    clip_->setContentComponent(nullptr);
    if (lens)
        object_free(&lens->ob);
    repaint();
}

void PatcherMagnifierComponent::centerMagnifierOnPosition(juce::Point<int> p)
{
    if (!sourceview_ || !lensview_ || !sourceview_->canvas)
        return;
    double w = sourceview_->canvas->getWidth(), h = sourceview_->canvas->getHeight();
    double W = getWidth(), H = getHeight();
    t_atom span[4];
    // Widens the scrollable area by half a lens on every side, so that even a canvas corner can
    // sit in the centre. For a 200 by 200 lens on an 800 by 600 canvas the span is -100, -100,
    // 1000, 800.
    atom_setfloat(span, -W / 2);
    atom_setfloat(span + 1, -H / 2);
    atom_setfloat(span + 2, w + W);
    atom_setfloat(span + 3, h + H);
    object_attr_setvalueof(&lensview_->ob, S("minimumviewspan"), 4, span);
    double cx = 0, cy = 0;
    auto local = sourceview_->canvas->getLocalPoint(nullptr, p);
    // Turns the screen point, by way of the source canvas's pixels, into canvas coordinates, so
    // the source's own scroll and zoom are taken into account.
    sourceview_->canvas->componentPositionToCanvas(sourceview_->canvas, local.x, local.y, &cx, &cy);
    int hw = (int)(W / 2), hh = (int)(H / 2);
    t_atom r[4];
    // For a 200 by 200 lens centred on canvas point (300, 200) the rectangle is 250, 150, 100,
    // 100, which the lens shows at twice the size.
    atom_setfloat(r, cx - hw / 2.0);
    atom_setfloat(r + 1, cy - hh / 2.0);
    atom_setfloat(r + 2, hw);
    atom_setfloat(r + 3, hh);
    object_attr_setvalueof(&lensview_->ob, S("visiblecanvasrect"), 4, r);
    repaint();
}

bool PatcherMagnifierComponent::isAttrSynchronized(t_symbol* name) const
{
    for (t_symbol* s : syncattrs_)
        if (s == name)
            return true;
    return false;
}

void PatcherMagnifierComponent::synchronizeAttr(t_symbol* name, bool fromSource)
{
    if (!sourceview_ || !lensview_)
        return;
    t_object* from = fromSource ? &sourceview_->ob : &lensview_->ob;
    t_object* to = fromSource ? &lensview_->ob : &sourceview_->ob;
    long ac = 0;
    // The getter allocates the array, which is freed here after the copy.
    t_atom* av = nullptr;
    if (object_attr_getvalueof(from, name, &ac, &av) != 0)
        return;
    // The copy notifies too: the guard keeps it from copying back.
    copying_ = true;
    object_attr_setvalueof(to, name, ac, av);
    copying_ = false;
    if (av)
        sysmem_freeptr(av);
}

void PatcherMagnifierComponent::synchronizeAttributes()
{
    for (t_symbol* s : syncattrs_)
        synchronizeAttr(s, true);
}

// ---- the class ----

extern "C" void magnifier_initclass(void)
{
    // A second call does nothing, so magnifier_toggle() can call this without knowing whether the
    // class exists.
    if (s_class)
        return;
    t_class* c = class_new("magnifier", (method)magnifier_new, (method)magnifier_free,
                           sizeof(t_magnifier), nullptr, 0);
    class_addmethod(c, (method)magnifier_notify, "notify", A_CANT, 0);
    class_addattr(c, attr_offset_new("patcherview", S("object"), 0, nullptr,
                                     (method)patcherview_attr_set,
                                     offsetof(t_magnifier, patcherview)));
    class_addattr(c, attr_offset_new("floatingpatcherview", S("object"), 0, nullptr,
                                     (method)floatingpatcherview_attr_set,
                                     offsetof(t_magnifier, floatingpatcherview)));
    class_register(S("nobox"), c);
    s_class = c;
}

extern "C" void magnifier_toggle(void)
{
    if (!s_magnifier) {
        magnifier_initclass();
        s_magnifier = (t_magnifier*)object_new_typed(S("nobox"), S("magnifier"), 0, nullptr);
        if (!s_magnifier)
            return;
    }
    if (s_magnifier->component)
        s_magnifier->component->toggle();
}

extern "C" void magnifier_shutdown(void)
{
    t_magnifier* x = s_magnifier;
    // Cleared before the free, so magnifier_get() gives null during the teardown and a later
    // toggle makes a new instance.
    s_magnifier = nullptr;
    if (x)
        object_free(x);
}

// Null before the first toggle and after shutdown; a non-null result doesn't mean the window is
// open.
t_magnifier* magnifier_get(void) { return s_magnifier; }
