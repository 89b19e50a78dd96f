// box_component_events.cpp: a box component's mouse, wheel, key and focus
// handling. It asks its canvas first; only what the canvas hands on reaches
// the object, as a message with the view, the point in canvas units from
// the box's top-left and the modifier bits.
//
// Any message may free the box and this component with it: every handler
// holds a guard and checks it after each call out.

#include <algorithm>
#include <vector>

#include "graphics/input_codes.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/eventcontext.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/linklist.h"
#include "kiv/objects.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "kiv/textfield.h"
#include "view/patcher_component.h"
#include "view/textfield_component.h"

namespace {

// Turns a box component's input events into messages for the object, with the canvas deciding
// first which of them get that far. A press may go to a hosted child instead, and the drags and
// the release that follow are then forwarded to that child by hand. mouseDown, mouseDrag and
// mouseUp share mouseDownSent_, captured_ and the saved cursors, so they must be read as one
// gesture. Held keys sit in one list across all boxes until keyStateChanged or focusLost reports
// them released. Two companion objects report hovering and movement, and the last part handles
// files dragged onto the box.
t_symbol* S(const char* s) { return gensym(s); }

typedef long (*mouse_fn)(void*, t_object*, t_pt, long);

// Stands in for a missing mouse method, so sendMouseMessage can call without a branch; its 0 reads
// as "not wanted" or "not consumed" to mouseDown.
long nothing_mouse(void*, t_object*, t_pt, long) { return 0; }

// Keys sent as `key` and not yet answered by `keyup`: one list for every
// box, as a key may come up while another box has the focus.
std::vector<juce::KeyPress>& keys_down()
{
    // Belongs to no box, so the loops below can still look at it after a message has freed the
    // component they run in.
    static std::vector<juce::KeyPress> keys;
    return keys;
}

// Where the next drag delta is measured from, in screen pixels.
juce::Point<int> s_lastorigin;

long mods_of(const juce::MouseEvent& e) { return kiv_modifiers_from_juce_modifier_keys(e.mods, 0); }

struct KeyArgs {
    long code, mods, character;
};

// Translates a toolkit key press into the code, modifiers and character that the object's key
// methods take. The extra modifiers are read at the moment of the call, not from the key press.
KeyArgs key_args(const juce::KeyPress& k, bool repeat)
{
    int extra = kivtk::currentExtraModifiers();
    return {kiv_keycode_from_juce_keycode(k.getKeyCode()),
            kiv_modifiers_from_juce_modifier_keys(k.getModifiers(), repeat ? 1 : 0, extra),
            kiv_character_from_juce_keypress(k, extra)};
}

}  // namespace

// Must stay equal to kMargin, which the painting code uses for the same border.
double BoxComponent::getMargin() { return 3.0; }

// Converts the event to canvas units and subtracts the box's corner: a click at canvas (120, 45)
// on a box at (100, 40) gives (20, 5). Points in the margin above or to the left come out
// negative.
t_pt BoxComponent::messagePoint(const juce::MouseEvent& e)
{
    t_pt pt{0, 0};
    canvas_->componentPositionToCanvas(this, e.x, e.y, &pt.x, &pt.y);
    t_rect r{0, 0, 0, 0};
    if (canvas_->view)
        jbox_get_rect_for_view(box_, &canvas_->view->ob, &r);
    pt.x -= r.x;
    pt.y -= r.y;
    return pt;
}

long BoxComponent::sendMouseMessage(const juce::MouseEvent& e, t_symbol* selector)
{
    t_patcherview* view = canvas_->view;
    if (!view)
        return 0;
    // A class may hand its mouse to another object: ask for both.
    method m = object_method_direct_getmethod(box_, selector);
    void* receiver = object_method_direct_getobject(box_, selector);
    // Both parts are needed: a method without a receiver, or the reverse, sends nothing and
    // returns 0.
    mouse_fn fn = m && receiver ? (mouse_fn)m : nothing_mouse;
    return fn(receiver, &view->ob, messagePoint(e), mods_of(e));
}

void BoxComponent::mouseDown(const juce::MouseEvent& e)
{
    SafePointer<BoxComponent> guard(this);
    // Cleared first, because several paths below leave before the object gets its mousedown, and
    // mouseUp must then send no mouseup.
    mouseDownSent_ = false;
    long code = 0, index = 0;
    bool madeUseBox = false;
    t_patcherview* view = canvas_->view;
    // An unselected box in an unlocked patcher may ask to be used as if locked. A selected box, or
    // a cord being drawn, keeps the click for editing.
    if (view && !canvas_->getLocked() && !isSelected() && !canvas_->hasPendingLines()) {
        if (sendMouseMessage(e, S("wantsunlockedinteraction"))) {
            if (!guard)
                return;
            double cx = 0, cy = 0;
            canvas_->componentPositionToCanvas(this, e.x, e.y, &cx, &cy);
            jbox_hittest(box(), &view->ob, t_pt{cx, cy}, &code, &index);
            // On an inlet or outlet the user makes a cord, whatever the object wants.
            if (code != 2 && code != 3) {
                if (contained_)
                    contained_->setWantsKeyboardFocus(true);
                // Happens before the canvas sees the click, so the canvas already knows which box
                // is in use when it decides.
                canvas_->setCurrentUseBox(this);
                madeUseBox = true;
            }
        }
        if (!guard)
            return;
    }
    // code and index are still 0 unless the hit test above ran. A false result means the canvas
    // has used the click itself.
    if (!canvas_->mouseDown(e, this, code, index, true) || !guard)
        return;
    // A box that already holds the focus gets no focus change from this click, so the object is
    // told here; focusTold_ keeps it from being told twice.
    if (madeUseBox && hasKeyboardFocus(true))
        focusGainedHandling();
    if (!guard)
        return;
    long mods = mods_of(e);
    if (canvas_->getLocked()) {
        // With the preference on, an Option click is not offered as a context menu and goes on as
        // an ordinary press.
        bool help = canvas_->view && gensym("kiv")->thing &&
                    preferences_getchar("helpinlockedpatchers") && (mods & kivmod_option);
        if (!help && (mods & kivmod_contextclick)) {
            // A nonzero answer ends the press here; zero lets it continue as a normal mousedown.
            long consumed = sendMouseMessage(e, S("boxcontextmenu"));
            if (!guard || consumed)
                return;
        }
    }
    // A hosted component takes the whole gesture, unless Command-Shift sends
    // the click to the object. Text fields come with box text editing.
    bool hostedClicks = containedClicks_ || containedChildClicks_;
    if (!canvas_->getLocked() && contained_ && hostedClicks &&
        !((mods & kivmod_command) && (mods & kivmod_shift))) {
        // Clicks must be switched on before the search below, since getComponentAt passes over
        // components that do not accept them.
        contained_->setInterceptsMouseClicks(containedClicks_, containedChildClicks_);
        juce::Component* child = getComponentAt(e.getPosition());
        if (child && child != this) {
            // Stored before the call because the child may delete itself while handling the press;
            // captured_ then reads as null, hence the tests after it.
            captured_ = child;
            child->mouseDown(e.getEventRelativeTo(child));
            if (!guard)
                return;
            if (captured_ && madeUseBox)
                captured_->toFront(false);
            if (captured_) {
                childCursor_ = getMouseCursor();
                setMouseCursor(captured_->getMouseCursor());
            }
            return;
        }
    }
    // Set before the message, so a release handled while the object is still inside its mousedown
    // finds it and clears it.
    mouseDownSent_ = true;
    savedCursor_ = getMouseCursor();
    usergesture_begin(1);
    sendMouseMessage(e, S("mousedown"));
    // If the release has already come, the flag is false and the cursor is not hidden; no later
    // mouseUp would bring it back.
    if (guard && mouseDownSent_ && box()->mousedragdelta) {
        // The press position is kept for the whole gesture: the pointer returns there on release,
        // and it picks the monitor for the edge test.
        downScreen_ = e.getScreenPosition();
        s_lastorigin = downScreen_;
        setMouseCursor(juce::MouseCursor::NoCursor);
    }
}

void BoxComponent::mouseDrag(const juce::MouseEvent& e)
{
    SafePointer<BoxComponent> guard(this);
    // A captured child gets its drags from here, as the toolkit keeps sending the whole gesture to
    // the component first pressed.
    if (auto* child = captured_.getComponent()) {
        child->mouseDrag(e.getEventRelativeTo(child));
        if (guard && captured_)
            setMouseCursor(captured_->getMouseCursor());
        return;
    }
    if (!canvas_->mouseDrag(e, this) || !guard)
        return;
    if (!box()->mousedragdelta) {
        sendMouseMessage(e, S("mousedrag"));
        return;
    }
    juce::Point<int> now = e.getScreenPosition();
    // Measured from the last event, not from the press: from (100, 100) to (103, 98) gives (3,
    // -2).
    juce::Point<int> delta = now - s_lastorigin;
    s_lastorigin = now;
    // Also swallows the event that the pointer's own jump to the centre causes, since s_lastorigin
    // was set to that spot.
    if (delta.isOrigin())
        return;
    t_patcherview* view = canvas_->view;
    method m = object_method_direct_getmethod(box_, S("mousedragdelta"));
    void* receiver = object_method_direct_getobject(box_, S("mousedragdelta"));
    // The point argument carries the movement in screen pixels here, not a position in the box, so
    // zoom does not change it.
    if (view && m && receiver)
        ((mouse_fn)m)(receiver, &view->ob, t_pt{(double)delta.x, (double)delta.y}, mods_of(e));
    if (!guard)
        return;
    // Near the monitor's edge the pointer goes back to its centre, so a drag
    // never runs out of screen; the warp itself is no movement.
    const juce::Displays::Display* d =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(downScreen_);
    if (!d)
        return;
    juce::Rectangle<int> area = d->totalArea;
    // Leaves a band of 10 pixels along each edge. A 1920 by 1080 monitor at (0, 0) gives 1900 by
    // 1060 at (10, 10), with its centre at (960, 540). The size is kept from going negative on a
    // very small area.
    area = juce::Rectangle<int>(area.getX() + 10, area.getY() + 10,
                                std::max(0, area.getWidth() - 20),
                                std::max(0, area.getHeight() - 20));
    if (!area.contains(now)) {
        juce::Point<int> centre(area.getX() + area.getWidth() / 2,
                                area.getY() + area.getHeight() / 2);
        juce::Desktop::setMousePosition(centre);
        s_lastorigin = centre;
    }
}

void BoxComponent::mouseUp(const juce::MouseEvent& e)
{
    SafePointer<BoxComponent> guard(this);
    if (auto* child = captured_.getComponent()) {
        child->mouseUp(e.getEventRelativeTo(child));
        if (!guard)
            return;
        // A nonzero answer keeps the child captured after the release, until focusLostHandling
        // lets it go. The default of 0 ends the capture with the gesture.
        long keep = 0;
        if (method m = zgetfn(box_, S("unlockedinteraction_continuousfocus")))
            keep = ((long (*)(t_object*))m)(box_);
        if (!guard)
            return;
        if (!keep) {
            // Undoes what mouseDown set up: the child is let go, clicks pass through it again
            // while unlocked, and the cursor from before the press returns.
            captured_ = nullptr;
            if (contained_ && !canvas_->getLocked())
                contained_->setInterceptsMouseClicks(false, false);
            setMouseCursor(childCursor_);
            canvas_->mouseUp(e, this);
            return;
        }
    }
    bool toObject = canvas_->mouseUp(e, this);
    if (!guard)
        return;
    // The object gets a mouseup only if the canvas hands the release on and a mousedown was sent
    // before it.
    if (toObject && mouseDownSent_) {
        mouseDownSent_ = false;
        if (box()->mousedragdelta) {
            // The hidden pointer was moved about during the drag, so it goes back to where the
            // press began, and the object is told of a release at that same point.
            juce::Desktop::setMousePosition(downScreen_);
            setMouseCursor(savedCursor_);
            sendMouseMessage(e.withNewPosition(e.mouseDownPosition), S("mouseup"));
        } else {
            sendMouseMessage(e, S("mouseup"));
        }
        usergesture_end();
    }
    if (guard)
        mouseDownSent_ = false;
}

void BoxComponent::mouseMove(const juce::MouseEvent& e)
{
    SafePointer<BoxComponent> guard(this);
    if (canvas_->mouseMove(e, this) && guard)
        sendMouseMessage(e, S("mousemove"));
}

void BoxComponent::mouseEnter(const juce::MouseEvent& e)
{
    SafePointer<BoxComponent> guard(this);
    // The annotation appears before the canvas is asked, so it shows even when the canvas keeps
    // the event from the object.
    showAnnotation();
    if (guard && canvas_->mouseEnter(e, this) && guard)
        sendMouseMessage(e, S("mouseenter"));
}

void BoxComponent::mouseExit(const juce::MouseEvent& e)
{
    SafePointer<BoxComponent> guard(this);
    clearAnnotation();
    if (guard && canvas_->mouseExit(e, this) && guard)
        sendMouseMessage(e, S("mouseleave"));
}

void BoxComponent::mouseDoubleClick(const juce::MouseEvent& e)
{
    SafePointer<BoxComponent> guard(this);
    if (canvas_->mouseDoubleClick(e, this) && guard)
        sendMouseMessage(e, S("mousedoubleclick"));
}

void BoxComponent::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& w)
{
    t_patcherview* view = canvas_->view;
    // Only a class that has the method takes the wheel from the canvas.
    method m = view && canvas_->mouseWheelMove(e, this) && zgetfn(box_, S("mousewheel"))
                   ? object_method_direct_getmethod(box_, S("mousewheel"))
                   : nullptr;
    void* receiver = m ? object_method_direct_getobject(box_, S("mousewheel")) : nullptr;
    if (!m || !receiver) {
        // The enclosing components take it: the canvas scrolls.
        Component::mouseWheelMove(e, w);
        return;
    }
    ((void (*)(void*, t_object*, t_pt, long, double, double))m)(
        receiver, &view->ob, messagePoint(e), mods_of(e), (double)w.deltaX, (double)w.deltaY);
}

// ---- keys ----

bool BoxComponent::keyPressed(const juce::KeyPress& key)
{
    t_patcherview* view = canvas_->view;
    if (!view || (!view->unlockedinteraction && !canvas_->getLocked()))
        return false;
    SafePointer<BoxComponent> guard(this);
    auto& keys = keys_down();
    // A repeating key is entered once, so it gets one keyup however many key messages were sent.
    if (std::find(keys.begin(), keys.end(), key) == keys.end())
        keys.push_back(key);
    long handled = 0;
    if (method m = zgetfn(box_, S("key"))) {
        kivtk::KeyRecord record = kivtk::currentKeyRecord(key);
        KeyArgs a = key_args(key, record.isRepeat);
        handled = ((long (*)(t_object*, t_object*, long, long, long))m)(box_, &view->ob, a.code,
                                                                        a.mods, a.character);
    }
    if (handled)
        return true;
    // An Escape the object did not handle moves the focus from the box to the canvas content. The
    // result is still false, so others may act on the key as well.
    if (guard && key.getKeyCode() == juce::KeyPress::escapeKey && canvas_->getContent() &&
        canvas_->getContent()->isShowing())
        canvas_->getContent()->grabKeyboardFocus();
    return false;
}

namespace {

// Never flagged as a repeat. The view is tested here so that callers can pass the canvas's view as
// it is.
void send_keyup(t_object* box, t_patcherview* view, const juce::KeyPress& k)
{
    if (!view)
        return;
    if (method m = zgetfn(box, S("keyup"))) {
        KeyArgs a = key_args(k, false);
        ((long (*)(t_object*, t_object*, long, long, long))m)(box, &view->ob, a.code, a.mods,
                                                              a.character);
    }
}

}  // namespace

bool BoxComponent::keyStateChanged(bool)
{
    SafePointer<BoxComponent> guard(this);
    auto& keys = keys_down();
    for (size_t i = keys.size(); i-- > 0 && guard;) {
        // The size is checked again because a keyup method may itself shorten the list. Walking
        // backwards keeps an erase from shifting the entries still to be visited.
        if (i >= keys.size() || keys[i].isCurrentlyDown())
            continue;
        juce::KeyPress k = keys[i];
        // Copied and taken out before the message, so that a nested call does not report the same
        // key again.
        keys.erase(keys.begin() + (long)i);
        send_keyup(box_, canvas_->view, k);
    }
    // The event is not claimed, so other components can watch key states too.
    return false;
}

void BoxComponent::focusLost(FocusChangeType)
{
    SafePointer<BoxComponent> guard(this);
    auto& keys = keys_down();
    // Every key still held counts as released, because this component may not hear when it really
    // comes up. Each is removed before its message, so the loop ends even if the object causes
    // another loss of focus.
    while (!keys.empty() && guard) {
        juce::KeyPress k = keys.back();
        keys.pop_back();
        send_keyup(box_, canvas_->view, k);
    }
}

// Lets the object look at a key before it is used and change it: code, modifiers and character go
// in by address, and the key is rebuilt from what comes back. False drops the key; without a
// keyfilter method or a view it passes unchanged.
bool BoxComponent::keyPressedFilter(juce::KeyPress& key)
{
    t_patcherview* view = canvas_->view;
    method m = zgetfn(box_, S("keyfilter"));
    if (!m || !view)
        return true;
    kivtk::KeyRecord record = kivtk::currentKeyRecord(key);
    KeyArgs a = key_args(key, record.isRepeat);
    long r = ((long (*)(t_object*, t_object*, long*, long*, long*))m)(box_, &view->ob, &a.code,
                                                                    &a.mods, &a.character);
    int extra = 0;
    juce::ModifierKeys mods = juce_modifiers_from_kiv_modifiers(a.mods, &extra);
    key = juce::KeyPress((int)juce_keycode_from_kiv_keycode(a.code), mods,
                         (juce::juce_wchar)juce_textcharacter_from_kiv_character(a.character));
    return r != 0;
}

// ---- focus ----

void BoxComponent::focusOfChildComponentChanged(FocusChangeType)
{
    // Children count as well, so moving the focus from the box to its own text field is no loss.
    if (hasKeyboardFocus(true))
        focusGainedHandling();
    else
        focusLostHandling();
}

void BoxComponent::focusGainedHandling()
{
    t_patcherview* view = canvas_->view;
    // In an unlocked patcher the object is not told; the repaint brings up the editing highlight
    // that paintOverChildren draws.
    if (!view || (!view->unlockedinteraction && !canvas_->getLocked())) {
        repaint();
        return;
    }
    if (focusTold_)
        return;
    // Set before the message, so a focus change that the object causes does not send focusgained
    // again.
    focusTold_ = true;
    if (method m = zgetfn(box_, S("focusgained")))
        ((void (*)(t_object*, t_object*))m)(box_, &view->ob);
    // Gaining the focus starts an edit of the box's text, unless the field is set not to activate.
    if (textfield_ && textfield_->textfield() &&
        !textfield_get_noactivate(textfield_->textfield()))
        beginEdit(nullptr);
}

void BoxComponent::focusLostHandling()
{
    SafePointer<BoxComponent> guard(this);
    if (captured_) {
        // A child kept across gestures lets go with the focus.
        if (contained_ && !canvas_->getLocked())
            contained_->setInterceptsMouseClicks(false, false);
        captured_ = nullptr;
        canvas_->setUnlockedInteraction(false);
        canvas_->setCurrentUseBox(nullptr);
    }
    repaint();
    // focuslost is sent only to an object that was sent focusgained, so the two come in pairs.
    if (!focusTold_)
        return;
    focusTold_ = false;
    t_patcherview* view = canvas_->view;
    if (view)
        if (method m = zgetfn(box_, S("focuslost")))
            ((void (*)(t_object*, t_object*))m)(box_, &view->ob);
}

// ---- listener and movement watcher ----

namespace {

void tell_box_listeners(BoxComponent* bc, const char* selector)
{
    auto* p = reinterpret_cast<t_jpatcher*>(bc->canvas()->patcher);
    if (!p || !p->boxlisteners || !linklist_getsize(p->boxlisteners))
        return;
    // A copy: a listener may leave the list while told.
    std::vector<t_object*> listeners;
    // The list's size is read once, before anything is sent, so this loop sees an unchanging list.
    for (long i = 0, n = (long)linklist_getsize(p->boxlisteners); i < n; i++)
        listeners.push_back((t_object*)linklist_getindex(p->boxlisteners, i));
    t_object* box = bc->getObject();
    // A listener without a method for the selector is passed over.
    for (t_object* o : listeners)
        if (o && zgetfn(o, S(selector)))
            object_method(o, S(selector), box);
}

// Hovering feeds the tooltip of boxes that track their hint and the box
// listeners of the patcher.
class BoxComponentMouseListener : public juce::MouseListener {
public:
    // Registers itself here and leaves in its destructor, so it must not outlive the component.
    // The false limits it to events on the box itself, not on its children.
    explicit BoxComponentMouseListener(BoxComponent* bc) : bc_(bc) { bc->addMouseListener(this, false); }
    ~BoxComponentMouseListener() override { bc_->removeMouseListener(this); }

    void mouseMove(const juce::MouseEvent&) override
    {
        if (bc_->canvas()->getLocked()) {
            // A box that does not track its hint ends tracking that is still running, for instance
            // from a box the mouse was on before.
            if (bc_->box()->hinttrack) {
                patcherview_set_tooltip_tracking(1);
                patcherview_track_tooltip_for_component(bc_);
            } else if (patcherview_get_tooltip_tracking()) {
                patcherview_stop_tooltip_tracking();
            }
        }
        // Sent in locked and unlocked patchers alike, unlike the tooltip work above.
        tell_box_listeners(bc_, "boxmousemove");
    }
    void mouseEnter(const juce::MouseEvent&) override
    {
        if (bc_->canvas()->getLocked() && bc_->box()->hinttrack)
            patcherview_start_tooltip_tracking();
        tell_box_listeners(bc_, "boxmouseenter");
    }
    void mouseExit(const juce::MouseEvent&) override
    {
        if (bc_->canvas()->getLocked() && bc_->box()->hinttrack)
            patcherview_stop_tooltip_tracking();
        tell_box_listeners(bc_, "boxmouseleave");
    }
    void mouseDrag(const juce::MouseEvent&) override
    {
        if (bc_->canvas()->getLocked() && bc_->box()->hinttrack)
            patcherview_track_tooltip_for_component(bc_);
    }

private:
    BoxComponent* bc_;
};

class MyComponentMovementWatcher : public juce::ComponentMovementWatcher {
public:
    explicit MyComponentMovementWatcher(BoxComponent* bc)
        : juce::ComponentMovementWatcher(bc), bc_(bc)
    {
    }
    void componentMovedOrResized(bool, bool) override { bc_->notify_screenrect(); }
    // A new window may put the box elsewhere on the screen, so it is reported like a move.
    void componentPeerChanged() override { componentMovedOrResized(true, false); }
    void componentVisibilityChanged() override
    {
        t_patcherview* view = bc_->canvas()->view;
        t_object* box = bc_->getObject();
        // The class may implement just one of the two watched methods, so each is looked up when
        // it is sent.
        if (view)
            if (method m = zgetfn(box, S("boxvisibilitychanged")))
                ((void (*)(t_object*, t_object*, long))m)(box, &view->ob,
                                                          bc_->isVisible() ? 1 : 0);
    }

private:
    BoxComponent* bc_;
};

}  // namespace

// Can be called more than once: a companion that exists is kept.
void BoxComponent::attachEventCompanions()
{
    if (!mouseListener_)
        mouseListener_ = std::make_unique<BoxComponentMouseListener>(this);
    // Only objects that ask to hear of moves and visibility get a watcher: it
    // listens to every parent, which costs each of them one listener a box.
    if (!movementWatcher_ &&
        (zgetfn(box_, S("boxscreenrectchanged")) || zgetfn(box_, S("boxvisibilitychanged"))))
        movementWatcher_ = std::make_unique<MyComponentMovementWatcher>(this);
}

// Also called by setContainedComponent, so the object may hear this without having moved.
void BoxComponent::notify_screenrect()
{
    t_patcherview* view = canvas_->view;
    if (view)
        if (method m = zgetfn(box_, S("boxscreenrectchanged")))
            ((void (*)(t_object*, t_object*))m)(box_, &view->ob);
}

// ---- file drags ----

namespace {

// One symbol per path, in order.
std::vector<t_atom> path_atoms(const juce::StringArray& files)
{
    std::vector<t_atom> atoms((size_t)files.size());
    for (int i = 0; i < files.size(); i++)
        atom_setsym(&atoms[(size_t)i], gensym(files[i].toRawUTF8()));
    return atoms;
}

// For messages that take no argument but the box; a class without the method is skipped.
void send_plain(t_object* box, const char* selector)
{
    if (method m = zgetfn(box, S(selector)))
        ((void (*)(t_object*))m)(box);
}

}  // namespace

bool BoxComponent::isInterestedInFileDrag(const juce::StringArray& files)
{
    // The object sees the actual paths before it answers, so it can accept some files and refuse
    // others. An empty list or a class without cancatchels is refused without asking.
    t_patcherview* view = canvas_->view;
    method m = zgetfn(box_, S("cancatchels"));
    if (files.isEmpty() || !view || !m)
        return false;
    std::vector<t_atom> atoms = path_atoms(files);
    return ((long (*)(t_object*, t_object*, long, t_atom*))m)(box_, &view->ob, (long)atoms.size(),
                                                              atoms.data()) != 0;
}

void BoxComponent::fileDragEnter(const juce::StringArray&, int, int)
{
    // The highlight and its repaint come first; nothing here touches the component after the
    // object's method has run.
    fileDropHighlight = true;
    repaint();
    send_plain(box_, "filedragenter");
}

void BoxComponent::fileDragMove(const juce::StringArray&, int, int)
{
    send_plain(box_, "filedragmove");
}

void BoxComponent::fileDragExit(const juce::StringArray&)
{
    fileDropHighlight = false;
    repaint();
    send_plain(box_, "filedragexit");
}

void BoxComponent::filesDropped(const juce::StringArray& files, int x, int y)
{
    SafePointer<BoxComponent> guard(this);
    t_patcherview* view = canvas_->view;
    if (!files.isEmpty() && view)
        if (method m = zgetfn(box_, S("catchels"))) {
            // The atoms last until the end of this call, so an object that wants the paths later
            // must copy them.
            std::vector<t_atom> atoms = path_atoms(files);
            ((void (*)(t_object*, t_object*, long, t_atom*, long, long))m)(
                box_, &view->ob, (long)atoms.size(), atoms.data(), x, y);
        }
    // The toolkit sends no exit after a drop, so it is done here: the highlight goes off and the
    // object gets filedragexit after its catchels.
    if (guard)
        fileDragExit(files);
}
