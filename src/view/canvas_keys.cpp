// canvas_keys.cpp: keys typed into a canvas. The canvas uses some for
// editing (selecting a neighbour, deleting), hands the rest to the view's key
// delegate and reports every key going down and up to the objects that
// listen to the keyboard. Tab in a locked view follows the boxes' focus chain.

#include <algorithm>
#include <vector>

#include "graphics/input_codes.h"
#include "kernel/msg_stack_internal.h"
#include "kiv/application.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "kiv/atomarray.h"
#include "kiv/preferences.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_services.h"
#include "patcher/patcher_snap.h"
#include "shell/menus_internal.h"
#include "shell/toolkit_events.h"
#include "view/box_moving.h"
#include "view/circle_menu.h"
#include "view/cord_editing.h"
#include "view/patcher_component.h"

namespace {

// Routes each key press through a fixed chain: a cord being drawn, then editing in an unlocked
// view, then the view's key delegate, then the keyboard listeners. A step that uses the key ends
// the editing and delegate part, while listeners hear of the key either way unless an early return
// was taken. Keys reported as down go into one list shared by all canvases, and key state changes
// compare that list with the keyboard to report releases. Handlers may delete the canvas, so a
// guard pointer is tested along the way.
t_symbol* S(const char* s) { return gensym(s); }

bool in_trace_loop() { return g_msg_debug.intraceloop.load(std::memory_order_relaxed) != 0; }

// The keys held down, in the order they went down; shared by every canvas,
// as a key pressed in one window is released wherever the focus is then.
struct HeldKey {
    juce::KeyPress press;
    // Taken when the key goes down, so the release reports the same codes even if the modifiers
    // have changed since.
    long character, nativekey, modifiers, keycode;
};
std::vector<HeldKey>& held_keys()
{
    static std::vector<HeldKey> keys;
    return keys;
}

// `repeat` changes nothing but the modifiers value. The initializers follow the field order of
// `HeldKey`.
HeldKey held_key(const juce::KeyPress& key, bool repeat)
{
    kivtk::KeyRecord record = kivtk::currentKeyRecord(key);
    int extra = kivtk::currentExtraModifiers();
    return {key, kiv_character_from_juce_keypress(key, extra), (long)record.nativeKeyCode,
            kiv_modifiers_from_juce_modifier_keys(key.getModifiers(), repeat ? 1 : 0, extra),
            kiv_keycode_from_juce_keycode(key.getKeyCode())};
}

// Tests mark presses as the platform's auto-repeats, which only a held key
// on a real keyboard makes.
bool s_testRepeat = false;

// Without the application object there are no preferences: all off.
char pref_char(const char* name) { return S("kiv")->thing ? preferences_getchar(name) : 0; }

// The help key: help for the one selected box, else the introduction.
constexpr int kHelpKey = 5;

// The application's key command for the character in a patcher, trying the
// other case of a letter when the typed one has none.
t_object* lookup_key_command(long character)
{
    // Values outside 1 to 0x10ffff, the end of the Unicode range, cannot be turned into a
    // character to look up.
    t_object* kiv = S("kiv")->thing;
    if (!kiv || character <= 0 || character > 0x10ffff)
        return nullptr;
    auto lookup = [kiv](juce::juce_wchar c) -> t_object* {
        juce::String text = juce::String::charToString(c);
        t_atom args[2];
        atom_setsym(args, S("patcher"));
        atom_setsym(args + 1, gensym(text.toRawUTF8()));
        t_atom rv;
        // Starts as a symbol, so a lookup that writes no result reads as "no command"; only an
        // object counts as found.
        atom_setsym(&rv, S(""));
        object_method(kiv, S("lookupcommand"), S("lookupcommand"), (void*)(t_ptr_int)2, args,
                      &rv);
        return atom_gettype(&rv) == A_OBJ ? (t_object*)atom_getobj(&rv) : nullptr;
    };
    auto c = (juce::juce_wchar)character;
    if (t_object* found = lookup(c))
        return found;
    // A typed "S" is looked up as "S" and then as "s". A digit has no other case, so it gets no
    // second lookup.
    juce::juce_wchar other = juce::CharacterFunctions::isUpperCase(c)
                                 ? juce::CharacterFunctions::toLowerCase(c)
                                 : juce::CharacterFunctions::toUpperCase(c);
    return other != c ? lookup(other) : nullptr;
}

// A used key shows its effect before the next key arrives, not at the
// toolkit's next paint.
void paint_now(juce::Component* c)
{
    if (juce::ComponentPeer* peer = c->getPeer())
        peer->performAnyPendingRepaintsNow();
}

// Gives 1 to 4 for up, down, left and right, the direction numbers passed to
// `jpatcher_findnextbox`, and 0 for any other key.
long arrow_direction(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::upKey)
        return 1;
    if (code == juce::KeyPress::downKey)
        return 2;
    if (code == juce::KeyPress::leftKey)
        return 3;
    if (code == juce::KeyPress::rightKey)
        return 4;
    return 0;
}

// Tab moves along the boxes' `nextfocus` (or `prevfocus`) names when locked.
class PatcherKeyboardFocusTraverser : public juce::ComponentTraverser {
public:
    explicit PatcherKeyboardFocusTraverser(PatcherComponent* canvas) : canvas_(canvas) {}
    juce::Component* getDefaultComponent(juce::Component*) override { return nullptr; }
    juce::Component* getNextComponent(juce::Component* current) override
    {
        return step(current, "nextfocus");
    }
    juce::Component* getPreviousComponent(juce::Component* current) override
    {
        return step(current, "prevfocus");
    }
    std::vector<juce::Component*> getAllComponents(juce::Component*) override { return {}; }

private:
    // Follows one link of the chain. When the view is unlocked, the name is empty or unknown, or
    // the target does not want the focus, the focus goes to the canvas content instead of further
    // along the chain.
    juce::Component* step(juce::Component* current, const char* attr)
    {
        if (canvas_->getLocked())
            if (auto* bc = dynamic_cast<BoxComponent*>(current)) {
                t_symbol* name = object_attr_getsym(bc->getObject(), S(attr));
                if (name && name != S("")) {
                    // The name is tried as a box's name first and as a box id second, so a name
                    // wins over an equal id.
                    t_object* next = jpatcher_getnamedbox(canvas_->patcher, name);
                    if (!next)
                        next = jpatcher_getboxfromid(canvas_->patcher, name);
                    BoxComponent* to = next ? canvas_->boxComponentFromBox(next) : nullptr;
                    if (to && to->getWantsKeyboardFocus())
                        return to;
                }
            }
        return canvas_->getContent();
    }
    PatcherComponent* canvas_;
};

}  // namespace

// Stays in effect for all canvases until it is switched off again.
extern "C" void patcherview_test_keyrepeat(long on) { s_testRepeat = on != 0; }

bool PatcherContentComponent::keyPressed(const juce::KeyPress& key)
{
    return owner_->keyPressedFromContentComponent(key);
}

bool PatcherContentComponent::keyStateChanged(bool)
{
    owner_->keyStateChangedFromContentComponent();
    // Never claims the change, so other components hear of it too.
    return false;
}

std::unique_ptr<juce::ComponentTraverser> PatcherContentComponent::createFocusTraverser()
{
    return std::make_unique<PatcherKeyboardFocusTraverser>(owner_);
}

bool PatcherComponent::sendKeyMessageToObject(t_object* o, const juce::KeyPress& key,
                                              t_symbol* selector, bool repeat)
{
    // No object, no such method or no view all read as "key not used".
    method m = o ? zgetfn(o, selector) : nullptr;
    if (!m || !view)
        return false;
    HeldKey k = held_key(key, repeat);
    return ((long (*)(t_object*, t_object*, long, long, long))m)(o, &view->ob, k.keycode,
                                                                 k.modifiers, k.character) != 0;
}

bool PatcherComponent::keyPressedFromContentComponent(const juce::KeyPress& key)
{
    // Becomes null if a handler below deletes the canvas; members may be touched after such a call
    // only once it has been tested.
    juce::Component::SafePointer<PatcherComponent> guard(this);
    bool repeat = kivtk::currentKeyRecord(key).isRepeat || s_testRepeat;
    // A cord being drawn takes every key; only Escape does anything, and
    // that is giving the cord up.
    if (hasPendingLines()) {
        if (key.getKeyCode() == juce::KeyPress::escapeKey)
            cordedit_abandon(this);
        if (guard)
            paint_now(this);
        return true;
    }
    bool used = false;
    // During a mouse gesture or in a locked view the editing part is skipped and the key goes
    // straight to the delegate.
    if (!getLocked() && !gesture_.mouseIsDown) {
        if (key.getModifiers().isCommandDown()) {
            long direction = arrow_direction(key);
            // Command with anything but an arrow is passed on at once, without reaching the
            // delegate or the keyboard listeners.
            if (!direction)
                return false;
            t_object* found = nullptr;
            // The search starts from the first selected box; with no selection, the patcher's
            // first object is taken.
            if (boxSelection.getNumSelected()) {
                t_object* from = boxSelection.getSelectedItem(0)->getObject();
                jpatcher_findnextbox(patcher, view ? &view->ob : nullptr, from, direction, 0,
                                     nullptr, &found);
            } else {
                found = jpatcher_get_firstobject(patcher);
            }
            if (!found)
                return false;
            t_atom a;
            // The found box replaces the whole selection.
            atom_setobj(&a, found);
            boxSelection.setSelectedObjects(1, &a);
            if (guard)
                scrollSelectedObjectsIntoView(true);
            used = true;
        } else if (key.getKeyCode() == juce::KeyPress::tabKey) {
            // Tab in an unlocked view clears both selections and returns the focus to the canvas.
            // It returns here, so neither its press nor its release is reported to the listeners.
            boxSelection.deselectAll();
            lineSelection.deselectAll();
            content_->grabKeyboardFocus();
            if (guard)
                paint_now(this);
            return true;
        } else {
            // Nudging gets the first chance; each later step runs only if the key is still unused.
            used = boxmoving_nudge(this, key);
            if ((key.getKeyCode() == juce::KeyPress::deleteKey ||
                 key.getKeyCode() == juce::KeyPress::backspaceKey) &&
                (boxSelection.getNumSelected() || lineSelection.getNumSelected())) {
                // Deleting while the debugger shows a message would free what it shows.
                if (!in_trace_loop())
                    deleteSelection();
                // Counts as used even when nothing was deleted, so the key does not fall through
                // to text editing or a key command.
                used = true;
            }
            if (!used && guard)
                used = keyEditsSelection(key);
            if (!used && guard && key.getKeyCode() == juce::KeyPress::escapeKey &&
                (getInspectorButton() || getCircleMenu())) {
                circlemenu_removeaids(this);
                used = true;
            }
            // Auto-repeats are left out, so holding a key runs its command once.
            if (!used && guard && !repeat)
                used = runKeyCommand(key);
        }
    }
    // The canvas went away while handling the key, so the key counts as used.
    if (!guard)
        return true;
    if (!used && view && view->keydelegate)
        used = sendKeyMessageToObject(view->keydelegate, key, S("key"), repeat);
    if (!guard)
        return used;
    if (!in_trace_loop()) {
        auto& keys = held_keys();
        bool track = true;
        // Looks for an earlier entry of the same key. An auto-repeat that finds one is not
        // reported again. A fresh press that finds one means its release never arrived, so that
        // release is reported first and listeners see down, up, down.
        for (size_t i = keys.size(); i-- > 0;) {
            if (keys[i].press.getKeyCode() != key.getKeyCode())
                continue;
            if (repeat) {
                track = false;
            } else {
                // Copied and erased before the report, because listeners run during it and may
                // change the list.
                HeldKey k = keys[i];
                keys.erase(keys.begin() + (long)i);
                kiv_unicodekeyup(k.character, k.nativekey, k.modifiers, k.keycode);
            }
            break;
        }
        // Only the outermost canvas reports the press, so a nested one does not report it a second
        // time.
        if (track && getTopLevelPatcherComponent() == this) {
            // Recorded without the repeat mark, even if the first event seen for this key was a
            // repeat.
            HeldKey k = held_key(key, false);
            kiv_unicodekeydown(k.character, k.nativekey, k.modifiers, k.keycode);
            held_keys().push_back(k);
        }
    }
    if (used && guard)
        paint_now(this);
    // An Escape nothing wanted closes the find bar.
    if (!used && guard && view && key.getKeyCode() == juce::KeyPress::escapeKey)
        object_method(&view->ob, S("finddoneclicked"));
    return used;
}

void PatcherComponent::keyStateChangedFromContentComponent()
{
    juce::Component::SafePointer<PatcherComponent> guard(this);
    auto& keys = held_keys();
    // The toolkit does not say which key changed, so each held key is checked, newest first.
    // Listeners called in the loop can shrink the list, hence the test of the index: if the list
    // is emptied while i is 1, i = 0 is skipped.
    for (size_t i = keys.size(); i-- > 0 && guard;) {
        if (i >= keys.size())
            continue;
        // The first test also compares modifiers, the second only the key code. Together they keep
        // a letter held when Shift is let go before it.
        if (keys[i].press.isCurrentlyDown() ||
            juce::KeyPress::isKeyCurrentlyDown(keys[i].press.getKeyCode()))
            continue;
        HeldKey k = keys[i];
        // Removed before reporting, so a nested call cannot report the same release twice.
        keys.erase(keys.begin() + (long)i);
        kiv_unicodekeyup(k.character, k.nativekey, k.modifiers, k.keycode);
        // The release goes to the delegate of the canvas that notices it, which need not be the
        // one that got the press.
        if (guard && view && view->keydelegate)
            sendKeyMessageToObject(view->keydelegate, k.press, S("keyup"), false);
    }
}

bool PatcherComponent::keyEditsSelection(const juce::KeyPress& key)
{
    // The help key counts as used whether or not there was anything to open.
    if (key.getKeyCode() == kHelpKey) {
        if (boxSelection.getNumSelected() == 1) {
            if (view)
                object_method(&view->ob, S("help"));
        } else if (t_object* kiv = S("kiv")->thing) {
            object_method_typed(kiv, S("docintro"), 0, nullptr, nullptr);
        }
        return true;
    }
    // Typing opens a box's text only when it is the sole selection, with no cords selected. Escape
    // never opens it.
    if (boxSelection.getNumSelected() != 1 || lineSelection.getNumSelected() ||
        key.getKeyCode() == juce::KeyPress::escapeKey)
        return false;
    // Each mode has its own preference. With it off, Return is the one key that still opens the
    // text.
    bool autoedit = pref_char(getPresentation() ? "autoboxedit_presentation" : "autoboxedit_patching");
    if (!autoedit && key.getKeyCode() != juce::KeyPress::returnKey)
        return false;
    if (key.getModifiers().isCommandDown() || key.getModifiers().isAltDown() || in_trace_loop())
        return false;
    auto* bc = dynamic_cast<BoxComponent*>(boxSelection.getSelectedItem(0));
    juce::Component::SafePointer<PatcherComponent> guard(this);
    // The key is the first the opened text gets.
    if (!bc || !bc->beginEdit(&key))
        return false;
    // Deselected only after editing has begun, and only if the canvas survived it.
    if (guard)
        boxSelection.deselectAll();
    return true;
}

bool PatcherComponent::runKeyCommand(const juce::KeyPress& key)
{
    HeldKey k = held_key(key, false);
    t_object* entry = lookup_key_command(k.character);
    auto* p = reinterpret_cast<t_jpatcher*>(patcher);
    // The command must also be enabled for the patcher's class namespace.
    if (!entry || !view || !p || !interface_keycommand_enabled(entry, p->classnamespace))
        return false;
    long ac = 0;
    t_atom* av = nullptr;
    // An entry holds the argument count at index 0, the view's method name at index 2 and the
    // arguments from index 3 on, so fewer than three atoms cannot name a method.
    if (atomarray_getatoms((t_atomarray*)entry, &ac, &av) || ac < 3)
        return false;
    method m = zgetfn(&view->ob, atom_getsym(av + 2));
    if (!m)
        return false;
    // The command lands where the mouse is over the canvas.
    juce::Point<int> mouse = content_->getMouseXYRelative();
    double x = 0, y = 0;
    componentPositionToCanvas(content_, mouse.x, mouse.y, &x, &y);
    // With grid snapping on, the mouse point is moved onto the grid before the command gets it.
    if (view->gridsnap)
        jpatcher_snappointtogrid(patcher, &x, &y);
    // Limits the stated count to the atoms present: an entry of 5 atoms that claims 4 arguments
    // passes 2.
    long n = std::min((long)atom_getlong(av), ac - 3);
    ((void (*)(t_object*, long, t_atom*, double, double))m)(&view->ob, n, av + 3, x, y);
    // The method's result is not looked at; a command that ran counts as used. The canvas is not
    // touched after the call, and the caller tests its guard before going on.
    return true;
}
