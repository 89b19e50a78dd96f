// input_codes.cpp: key, character and modifier codes, the mouse pointer,
// cursors over boxes and views, and display areas.

#include "graphics/input_codes.h"

#include <cctype>

#include "kiv/jgraphics.h"
#include "kiv/juce_interop.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/kernel.h"

namespace {

// One key under both numberings: the toolkit's code and the negative code used outside it. The
// same table serves both directions.
struct SpecialKey {
    int juce;
    long kiv;
};

// The toolkit's constants are variables on Linux, so the table is built at
// first use.
const std::vector<SpecialKey>& special_keys()
{
    static const std::vector<SpecialKey> keys = [] {
        using K = juce::KeyPress;
        // The negative codes run without a gap from -2 to -54, and juce_keycode_from_kiv_keycode
        // uses those two ends as its range test. A key added beyond them needs that test widened
        // too.
        std::vector<SpecialKey> v = {
            {K::spaceKey, -2},     {K::escapeKey, -3},    {K::returnKey, -4},
            {K::tabKey, -5},       {K::deleteKey, -6},    {K::backspaceKey, -7},
            {K::insertKey, -8},    {K::upKey, -9},        {K::downKey, -10},
            {K::leftKey, -11},     {K::rightKey, -12},    {K::pageUpKey, -13},
            {K::pageDownKey, -14}, {K::homeKey, -15},     {K::endKey, -16},
        };
        const int fkeys[16] = {K::F1Key,  K::F2Key,  K::F3Key,  K::F4Key,  K::F5Key,  K::F6Key,
                               K::F7Key,  K::F8Key,  K::F9Key,  K::F10Key, K::F11Key, K::F12Key,
                               K::F13Key, K::F14Key, K::F15Key, K::F16Key};
        // F1 to F16 take -17 to -32.
        for (int i = 0; i < 16; ++i)
            v.push_back({fkeys[i], -17 - i});
        const int pad[10] = {K::numberPad0, K::numberPad1, K::numberPad2, K::numberPad3,
                             K::numberPad4, K::numberPad5, K::numberPad6, K::numberPad7,
                             K::numberPad8, K::numberPad9};
        // Number pad digits 0 to 9 take -33 to -42.
        for (int i = 0; i < 10; ++i)
            v.push_back({pad[i], -33 - i});
        const SpecialKey rest[] = {
            {K::numberPadAdd, -43},      {K::numberPadSubtract, -44},
            {K::numberPadMultiply, -45}, {K::numberPadDivide, -46},
            {K::numberPadSeparator, -47}, {K::numberPadDecimalPoint, -48},
            {K::numberPadEquals, -49},   {K::numberPadDelete, -50},
            {K::playKey, -51},           {K::stopKey, -52},
            {K::fastForwardKey, -53},    {K::rewindKey, -54},
        };
        for (const auto& r : rest)
            v.push_back(r);
        return v;
    }();
    return keys;
}

// Keys that give a character code of their own, whatever their text.
long key_character(int code)
{
    using K = juce::KeyPress;
    if (code == K::upKey) return 30;
    if (code == K::downKey) return 31;
    if (code == K::leftKey) return 28;
    if (code == K::rightKey) return 29;
    if (code == K::deleteKey) return 127;
    if (code == K::homeKey) return 1;
    if (code == K::endKey) return 4;
    if (code == K::pageUpKey) return 11;
    if (code == K::pageDownKey) return 12;
    // F1 to F12 share the character 16, so they can be told apart only by key code. F13 to F16 are
    // not in this list.
    const int fkeys[12] = {K::F1Key, K::F2Key, K::F3Key, K::F4Key,  K::F5Key,  K::F6Key,
                           K::F7Key, K::F8Key, K::F9Key, K::F10Key, K::F11Key, K::F12Key};
    for (int f : fkeys)
        if (code == f)
            return 16;
    return -1;
}

}  // namespace

// Letters come from the toolkit in upper case and leave in lower case, so 65 becomes 97 whether or
// not shift is down. Codes that are neither letters nor in the table pass through unchanged.
extern "C" KIV_API long kiv_keycode_from_juce_keycode(long code)
{
    if (code >= 'A' && code <= 'Z')
        return code - 'A' + 'a';
    for (const auto& k : special_keys())
        if (k.juce == code)
            return k.kiv;
    return code;
}

// Undoes only the special codes. Letters are not turned back to upper case: 97 stays 97.
extern "C" KIV_API long juce_keycode_from_kiv_keycode(long code)
{
    // Ordinary characters leave at once without a search of the table.
    if (code < -54 || code > -2)
        return code;
    for (const auto& k : special_keys())
        if (k.kiv == code)
            return k.juce;
    return code;
}

// Ctrl is reported as command, and super, which the toolkit's own flags do not carry, as control.
// That is why super and caps lock arrive separately in extra.
long kiv_modifiers_from_juce_modifier_keys(const juce::ModifierKeys& m, long isrepeat, int extra)
{
    long r = 0;
    if (m.isCtrlDown())
        r |= kivmod_command;
    if (m.isShiftDown())
        r |= kivmod_shift;
    // Super also counts as a context click, as the right button does below, so code that tests for
    // a context click need not know which of the two was used.
    if (extra & kivtk::superModifier)
        r |= kivmod_control | kivmod_contextclick;
    if (m.isAltDown())
        r |= kivmod_option;
    if (m.isLeftButtonDown())
        r |= kivmod_leftbutton;
    if (m.isRightButtonDown())
        r |= kivmod_rightbutton | kivmod_contextclick;
    if (m.isMiddleButtonDown())
        r |= kivmod_middlebutton;
    if (extra & kivtk::capsLockModifier)
        r |= kivmod_capslock;
    if (isrepeat)
        r |= kivmod_repeat;
    return r;
}

long kiv_modifiers_from_juce_modifier_keys(const juce::ModifierKeys& m, long isrepeat)
{
    // Super and caps lock are read at the time of this call. For a key press that was recorded
    // earlier, kiv_modifiers_from_keyrecord uses the values stored with it.
    return kiv_modifiers_from_juce_modifier_keys(m, isrepeat, kivtk::currentExtraModifiers());
}

// The reverse mapping, though not an exact one: super alone becomes control plus context click,
// and comes back as super plus the right button. Caps lock and repeat are not carried over.
juce::ModifierKeys juce_modifiers_from_kiv_modifiers(long mods, int* extra)
{
    int flags = 0;
    int x = 0;
    if (mods & kivmod_command)
        flags |= juce::ModifierKeys::ctrlModifier;
    if (mods & kivmod_shift)
        flags |= juce::ModifierKeys::shiftModifier;
    if (mods & kivmod_control)
        x |= kivtk::superModifier;
    if (mods & kivmod_option)
        flags |= juce::ModifierKeys::altModifier;
    if (mods & kivmod_leftbutton)
        flags |= juce::ModifierKeys::leftButtonModifier;
    if (mods & kivmod_rightbutton)
        flags |= juce::ModifierKeys::rightButtonModifier;
    if (mods & kivmod_middlebutton)
        flags |= juce::ModifierKeys::middleButtonModifier;
    if (mods & kivmod_contextclick) {
        x |= kivtk::superModifier;
        flags |= juce::ModifierKeys::rightButtonModifier;
    }
    // Super can only be returned this way, so it is lost for a caller that passes null.
    if (extra)
        *extra = x;
    return juce::ModifierKeys(flags);
}

long kiv_character_from_juce_keypress(const juce::KeyPress& press, int extra)
{
    // Fixed characters come before the key's text, so the arrows and similar keys give the same
    // code whatever text the press carries.
    long c = key_character(press.getKeyCode());
    if (c < 0)
        c = (long)press.getTextCharacter();
    // Super is the control key here.
    bool control = (extra & kivtk::superModifier) != 0;
    // With alt held as well, the key keeps its ordinary character.
    if (control && !press.getModifiers().isAltDown()) {
        long k = press.getKeyCode();
        if (k >= 'a' && k <= 'z')
            k = k - 'a' + 'A';
        // Gives the classic control characters: super with c goes from 99 to 67, and 67 - 64 is 3.
        // Only codes 64 to 95 qualify, giving 0 to 31; other keys fall through to the character
        // found above.
        if (k - 64 >= 0 && k - 64 <= 31)
            return k - 64;
    }
    return c;
}

long kiv_character_from_juce_keypress(const juce::KeyPress& press)
{
    return kiv_character_from_juce_keypress(press, kivtk::currentExtraModifiers());
}

long kiv_modifiers_from_keyrecord(const kivtk::KeyRecord& r)
{
    // A key press never carries mouse buttons.
    return kiv_modifiers_from_juce_modifier_keys(r.press.getModifiers().withoutMouseButtons(),
                                                 r.isRepeat ? 1 : 0, r.extraModifiers);
}

extern "C" KIV_API long juce_textcharacter_from_kiv_character(long c)
{
    switch (c) {
    // These are exactly the values key_character can return for a key, so the two lists have to
    // change together. Such characters name keys rather than text, hence no text character. A
    // control character with the same number, such as 1, is also turned into 0.
    case 1: case 4: case 11: case 12: case 16: case 28: case 29: case 30: case 31: case 127:
        return 0;
    default: return c;
    }
}

extern "C" KIV_API long jkeyboard_getcurrentmodifiers(void)
{
    return kiv_modifiers_from_juce_modifier_keys(juce::ModifierKeys::currentModifiers, 0);
}

extern "C" KIV_API long jkeyboard_getcurrentmodifiers_realtime(void)
{
    // Without a message manager the toolkit is not running, so there is no keyboard state to ask
    // for. The check looks for one without creating it.
    if (!juce::MessageManager::getInstanceWithoutCreating())
        return 0;
    // Both halves are read from the live state; mixing in the current values from the last events
    // could combine two different moments.
    return kiv_modifiers_from_juce_modifier_keys(
        juce::ModifierKeys::getCurrentModifiersRealtime(), 0, kivtk::realtimeExtraModifiers());
}

// ---- the pointer ----

extern "C" KIV_API void jmouse_getposition_global(int* x, int* y)
{
    // The toolkit's position is fractional, and toInt cuts the fraction off rather than rounding.
    auto p = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().toInt();
    if (x)
        *x = p.x;
    if (y)
        *y = p.y;
}

extern "C" KIV_API void jmouse_setposition_global(int x, int y)
{
    juce::Desktop::getInstance().getMainMouseSource().setScreenPosition(
        juce::Point<float>((float)x, (float)y));
}

// Takes canvas coordinates of the view and turns them into screen coordinates before moving the
// pointer; fractions of a pixel are dropped.
extern "C" KIV_API void jmouse_setposition_view(t_object* view, double cx, double cy)
{
    if (!view)
        return;
    double sx = 0., sy = 0.;
    patcherview_canvas_to_screen(view, cx, cy, &sx, &sy);
    jmouse_setposition_global((int)sx, (int)sy);
}

extern "C" KIV_API void jmouse_setposition_box(t_object* view, t_object* box, double bx, double by)
{
    if (!view)
        return;
    // Without a box the rectangle stays at zero, so bx and by count from the canvas origin. For a
    // box at 100, 40 in the view, the offset 5, 6 leads to 105, 46.
    t_rect r{0., 0., 0., 0.};
    if (box)
        jbox_get_rect_for_view(box, view, &r);
    jmouse_setposition_view(view, r.x + bx, r.y + by);
}

// ---- cursors ----

juce::MouseCursor::StandardCursorType jmouse_cursortype_to_juce_cursortype(long type)
{
    // JUCE 7 put ParentCursor at 0, so the order is mapped, not offset.
    using C = juce::MouseCursor;
    // The index is the public cursor number, so the order must not change, and a new entry needs
    // the bound 18 below raised. Numbers outside 0 to 18 give the normal arrow.
    static const C::StandardCursorType types[19] = {
        C::NoCursor,
        C::NormalCursor,
        C::WaitCursor,
        C::IBeamCursor,
        C::CrosshairCursor,
        C::CopyingCursor,
        C::PointingHandCursor,
        C::DraggingHandCursor,
        C::LeftRightResizeCursor,
        C::UpDownResizeCursor,
        C::UpDownLeftRightResizeCursor,
        C::TopEdgeResizeCursor,
        C::BottomEdgeResizeCursor,
        C::LeftEdgeResizeCursor,
        C::RightEdgeResizeCursor,
        C::TopLeftCornerResizeCursor,
        C::TopRightCornerResizeCursor,
        C::BottomLeftCornerResizeCursor,
        C::BottomRightCornerResizeCursor,
    };
    return type >= 0 && type <= 18 ? types[type] : C::NormalCursor;
}

namespace {

// A box takes precedence: its component gets the cursor in the given view, or in each view of its
// patcher when no view is given. Without a box the cursor goes to the view's content component.
// With neither, nothing happens.
void jmouse_dosetcursor(t_object* view, t_object* box, const juce::MouseCursor& cursor)
{
    if (box) {
        t_object* views = nullptr;
        if (view)
            views = view;
        else if (t_object* patcher = jbox_get_patcher(box))
            views = jpatcher_get_firstview(patcher);
        // Given a view, the step expression ends the loop after one pass; otherwise it walks on
        // through the patcher's views.
        for (t_object* v = views; v; v = view ? nullptr : patcherview_get_nextview(v)) {
            // Reset for each view, so a view that has no component for the box is skipped instead
            // of using the one found before.
            juce::Component* c = nullptr;
            object_method(v, gensym("boxcomponent"), box, &c);
            if (c)
                c->setMouseCursor(cursor);
        }
        return;
    }
    if (view) {
        juce::Component* c = nullptr;
        object_method(view, gensym("patchercontentcomponent"), &c);
        if (c) {
            c->setMouseCursor(cursor);
            // Shows the new cursor at once, without waiting for the next mouse move.
            c->updateMouseCursor();
        }
    }
}

}  // namespace

extern "C" KIV_API void jmouse_setcursor(t_object* view, t_object* box, long type)
{
    jmouse_dosetcursor(view, box, juce::MouseCursor(jmouse_cursortype_to_juce_cursortype(type)));
}

// The hot spot is the point of the image that sits at the pointer's position. A surface without an
// image leaves the present cursor in place.
extern "C" KIV_API void jmouse_setcursor_surface(t_object* view, t_object* box, t_jsurface* s,
                                                 int hotx, int hoty)
{
    juce::Image* image = jgraphics_image_from_surface(s);
    if (!image)
        return;
    jmouse_dosetcursor(view, box, juce::MouseCursor(*image, hotx, hoty));
}

// ---- displays ----

namespace {

void rect_of(const juce::Rectangle<int>& r, t_rect* out)
{
    out->x = r.getX();
    out->y = r.getY();
    out->width = r.getWidth();
    out->height = r.getHeight();
}

}  // namespace

extern "C" KIV_API long jmonitor_getnumdisplays(void)
{
    return juce::Desktop::getInstance().getDisplays().displays.size();
}

// The index runs from 0 to one less than jmonitor_getnumdisplays. Any other index gives an
// all-zero rectangle, so a caller can recognise it by the zero width.
extern "C" KIV_API void jmonitor_getdisplayrect(long workarea, long index, t_rect* rect)
{
    if (!rect)
        return;
    *rect = t_rect{0., 0., 0., 0.};
    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    if (index < 0 || index >= displays.size())
        return;
    // A non-zero workarea leaves out the space taken by panels and docks; zero gives the whole
    // display.
    rect_of(workarea ? displays.getReference((int)index).userArea
                     : displays.getReference((int)index).totalArea,
            rect);
}

extern "C" KIV_API void jmonitor_getdisplayrect_foralldisplays(long workarea, t_rect* rect)
{
    if (!rect)
        return;
    // One rectangle around all displays. When they differ in size or are offset, it also covers
    // points that lie on none of them.
    rect_of(juce::Desktop::getInstance().getDisplays().getTotalBounds(workarea != 0), rect);
}
