// look_and_feel.cpp: how the application's controls look: light shaded
// buttons, thin scroll bars, menus on a slightly translucent background,
// rounded tabs, and the painters our lists and bars share.

#include "shell/look_and_feel.h"
#include "shell/menu_bar.h"

#include "kiv/jgraphics.h"
#include "kiv/juce_interop.h"
#include "kiv/preferences.h"
#include "toolkit/dialogs.h"

namespace {

juce::String s_last_highlight;

// The level runs from 0 (black) to 255 (white) and the colour is opaque. A level outside that
// range would wrap in the cast to a byte.
juce::Colour grey(int level) { return juce::Colour((juce::uint8)level, (juce::uint8)level, (juce::uint8)level); }

// A family name resolved through the drawing layer's font map, so "Lucida
// Grande" and "Arial" draw with the fonts the application ships.
juce::Font mapped_font(const char* family, float size, bool bold)
{
    // This font is the fallback: it keeps the size and weight asked for when the drawing layer
    // gives no font for the family.
    juce::Font font(size, bold ? juce::Font::bold : juce::Font::plain);
    if (t_jfont* f = jfont_create(family, 0, bold ? 1 : 0, size)) {
        // The font is copied by value before `f` is destroyed, so nothing returned refers to it.
        if (juce::Font* jf = jfont_get_juce_font(f))
            font = *jf;
        jfont_destroy(f);
    }
    return font;
}

// The button Return presses: the one with the keys, or while no button of
// its window has them, the one Return is the shortcut of.
bool presses_on_return(const juce::Button& button)
{
    if (button.hasKeyboardFocus(false))
        return true;
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    // In a dialog where OK has the Return shortcut and Cancel has the keys, Cancel answers true
    // above and OK answers false here. A focused text field, a button of another window or no
    // focus at all (the cast of null gives null) leaves OK as Return's button.
    if (dynamic_cast<juce::Button*>(focused) &&
        focused->getTopLevelComponent() == button.getTopLevelComponent())
        return false;
    return button.isRegisteredForShortcut(juce::KeyPress(juce::KeyPress::returnKey));
}

// Walks the whole tree below `c`, since buttons may sit in nested panels. `c` itself is not
// tested, so callers pass the window.
void repaint_return_buttons(juce::Component& c)
{
    for (juce::Component* child : c.getChildren()) {
        if (auto* b = dynamic_cast<juce::Button*>(child))
            if (b->isRegisteredForShortcut(juce::KeyPress(juce::KeyPress::returnKey)))
                b->repaint();
        repaint_return_buttons(*child);
    }
}

// The toolkit repaints only the buttons that gain or lose the keys; the
// Return button of a window whose keys went to a field draws itself as
// Return's again.
struct ReturnButtonFollower : juce::FocusChangeListener {
    void globalFocusChanged(juce::Component* now) override
    {
        // The focused component is null when nothing has the keys; there is then no window to
        // refresh.
        if (now)
            repaint_return_buttons(*now->getTopLevelComponent());
    }
};

// Called from the button painter, so the listener is added when a button is first drawn. Comparing
// the desktop's address, where a plain flag would do for one desktop, lets a different desktop
// object get the listener too, while repeated paints add nothing.
void follow_focus()
{
    static ReturnButtonFollower follower;
    static juce::Desktop* following = nullptr;
    juce::Desktop& desktop = juce::Desktop::getInstance();
    if (following != &desktop) {
        desktop.addFocusChangeListener(&follower);
        following = &desktop;
    }
}

// These keys store flags in a component's own property set, so the painters can read them from the
// component without a subclass or a separate table.
const juce::Identifier kClassicBar("kivClassicScrollbar");
const juce::Identifier kMenuInToolbar("kivMenuInToolbar");

}  // namespace

// A null component, or one whose top-level parent is not a TopLevelWindow, counts as inactive. The
// painters then use their paler colours.
bool kivlnf_window_active(const juce::Component* c)
{
    if (!c)
        return false;
    if (auto* w = dynamic_cast<const juce::TopLevelWindow*>(c->getTopLevelComponent()))
        return w->isActiveWindow();
    return false;
}

// This stores the flag without repainting; drawScrollbar reads it at the bar's next paint.
void kivlnf_set_classic(juce::ScrollBar& bar, bool classic)
{
    bar.getProperties().set(kClassicBar, classic);
}

bool kivlnf_is_classic(const juce::ScrollBar& bar)
{
    return (bool)bar.getProperties().getWithDefault(kClassicBar, false);
}

// The mark stays on the target until it is set again. drawPopupMenuBackgroundWithOptions reads it
// each time a menu belonging to that target paints its background.
void kivlnf_set_menu_in_toolbar(juce::Component& target, bool inToolbar)
{
    target.getProperties().set(kMenuInToolbar, inToolbar);
}

void KivViewport::lookAndFeelChanged()
{
    juce::Viewport::lookAndFeelChanged();
    // The application's default look is asked here, not the look this viewport may have been
    // given. With a default look of another class, `overlay` becomes false and the bar thickness
    // stays as the toolkit set it.
    auto* look = dynamic_cast<KivLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel());
    overlay = look && look->getViewportMouseoverScrollMode();
    if (look)
        setScrollBarThickness(look->getDefaultScrollbarWidth());
}

void kivlnf_paint_editor_corner(juce::Graphics& g, juce::Component& editor, int thickness)
{
    // The corner is the square at the bottom right where the two scroll bars meet. An editor with
    // a look of another class gets nothing drawn.
    if (auto* look = dynamic_cast<KivLookAndFeel*>(&editor.getLookAndFeel()))
        look->drawViewportCorner(g, editor.getWidth() - thickness, editor.getHeight() - thickness,
                                 thickness, thickness);
}

juce::Font kivlnf_system_font(float size, bool bold)
{
    t_symbol* name = preferences_getsym("system_fontname");
    // A missing preference and an empty one both fall back to Arial.
    const char* family = name && name->name[0] ? name->name : "Arial";
    return mapped_font(family, size, bold);
}

KivLookAndFeel::KivLookAndFeel()
{
    setColour(juce::PopupMenu::headerTextColourId, juce::Colours::grey);
    // The background is 95% opaque; drawPopupMenuBackground fetches it by its id, so setting that
    // colour later changes the menus too.
    setColour(juce::PopupMenu::backgroundColourId, juce::Colour::greyLevel(198.f / 255.f).withAlpha(0.95f));
}

// The look is made at the first call and lasts until the process exits. Callers get a reference to
// the one object and must not delete it.
KivLookAndFeel& KivLookAndFeel::shared()
{
    static KivLookAndFeel look;
    return look;
}

void KivLookAndFeel::drawPopupMenuBackgroundWithOptions(juce::Graphics& g, int width, int height,
                                                        const juce::PopupMenu::Options& options)
{
    // A menu paints after the click that opened it has returned, so the
    // flag comes from the component the menu belongs to.
    juce::Component* target = options.getTargetComponent();
    bool marked = target && (bool)target->getProperties().getWithDefault(kMenuInToolbar, false);
    // Either source is enough: the member set by a caller, or the mark on the target. The setter
    // puts the old value back on return, so a toolbar menu does not change how the next menu is
    // drawn by this same look.
    bool inToolbar = drawPopupMenuBackgroundIsInToolbar || marked;
    const juce::ScopedValueSetter<bool> flag(drawPopupMenuBackgroundIsInToolbar, inToolbar);
    drawPopupMenuBackground(g, width, height);
}

void KivLookAndFeel::drawMenuBarItem(juce::Graphics& g, int width, int height, int itemIndex,
                                     const juce::String& itemText, bool isMouseOverItem,
                                     bool isMenuOpen, bool isMouseOverBar,
                                     juce::MenuBarComponent& menuBar)
{
    auto* bar = dynamic_cast<KivMenuBarComponent*>(&menuBar);
    // The item that stands for the entries that do not fit shows the bar's overflow text in place
    // of its own name. With a bar of another class the cast gives null and every item keeps its
    // text.
    const bool more = bar && bar->overflowIndex() == itemIndex;
    juce::LookAndFeel_V1::drawMenuBarItem(g, width, height, itemIndex,
                                          more ? KivMenuBarComponent::overflowText() : itemText,
                                          isMouseOverItem, isMenuOpen, isMouseOverBar, menuBar);
}

void KivLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    if (drawPopupMenuBackgroundIsInToolbar) {
        // The gradient spans the clip's top and bottom, not `height`, so during a partial repaint
        // it runs over just the repainted part.
        auto clip = g.getClipBounds();
        juce::Colour top = juce::Colour::greyLevel(202.f / 255.f);
        g.setGradientFill(juce::ColourGradient(top, 0.f, (float)clip.getY(), top.darker(0.3f), 0.f,
                                               (float)clip.getBottom(), false));
        g.fillAll();
        return;
    }
    g.setColour(findColour(juce::PopupMenu::backgroundColourId));
    // The pixels outside the 3-pixel corners are left unpainted.
    g.fillRoundedRectangle(0.f, 0.f, (float)width, (float)height, 3.f);
}

void KivLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area,
                                       bool isSeparator, bool isActive, bool isHighlighted,
                                       bool isTicked, bool hasSubMenu, const juce::String& text,
                                       const juce::String& shortcutKeyText,
                                       const juce::Drawable* icon, const juce::Colour* textColour)
{
    const int width = area.getWidth(), height = area.getHeight();
    if (isSeparator) {
        // A dark line with a light one a pixel below it reads as a groove. Both stop 5.5 pixels
        // short of the sides.
        float y = (float)height / 2.f;
        g.setColour(juce::Colour(0x33000000));
        g.drawLine(5.5f, y, (float)width - 5.5f, y);
        g.setColour(juce::Colour(0x66FFFFFF));
        g.drawLine(5.5f, y + 1.f, (float)width - 5.5f, y + 1.f);
        return;
    }
    juce::Colour colour;
    if (isHighlighted) {
        juce::Colour hl = findColour(juce::PopupMenu::highlightedBackgroundColourId);
        g.setGradientFill(juce::ColourGradient(hl, 0.f, 0.f, hl.darker(0.3f), 0.f,
                                               (float)height - 2.f, false));
        g.fillRect(1, 1, width - 2, height - 2);
        colour = findColour(juce::PopupMenu::highlightedTextColourId);
        // Disabled rows are not reported. This runs at each paint of the highlighted row, so the
        // same text can be reported several times in a row.
        if (isActive)
            kivlnf_notice_highlight(text);
    } else {
        // An item's own colour counts only while the row is not highlighted; on the highlight
        // gradient the highlight's text colour is used instead.
        colour = textColour ? *textColour : findColour(juce::PopupMenu::textColourId);
    }
    // Dimming comes after the colour is chosen, so it applies to highlighted rows and custom
    // colours alike. The icon below is drawn at the same 0.3.
    if (!isActive)
        colour = colour.withMultipliedAlpha(0.3f);
    juce::Font font = getPopupMenuFont();
    // The font shrinks to fit low rows: the 14-pixel menu font is kept down to a row of about 18.2
    // pixels, and a 13-pixel row gets a 10-pixel font.
    if (font.getHeight() > (float)height / 1.3f)
        font.setHeight((float)height / 1.3f);
    // With no border set, the column for the icon or tick is as wide as the row is high.
    // getIdealPopupMenuItemSize makes the same choice, and the two must agree or the text gets
    // less room than was measured for it.
    const int left = menuLeftBorder ? menuLeftBorder : height;
    // An icon takes the place of the tick, so a ticked item with an icon shows the icon alone.
    if (icon) {
        icon->drawWithin(g, juce::Rectangle<float>(2.f, 2.f, (float)left - 4.f, (float)height - 4.f),
                         juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                         isActive ? 1.f : 0.3f);
    } else if (isTicked) {
        auto tick = getTickShape(1.f);
        float ascent = font.getAscent();
        g.setColour(colour);
        // The tick is scaled to the height of the font's ascent and centred on the row, so it
        // matches the text beside it.
        g.fillPath(tick, tick.getTransformToScaleToFit(
                             2.f, (float)height / 2.f - ascent / 2.f, (float)left - 4.f, ascent, true));
    }
    g.setColour(colour);
    g.setFont(font);
    // The text stays on one line and may be squeezed to 70% of its width before it is shortened.
    g.drawFittedText(text, left, 0, width - left - 4, height, juce::Justification::centredLeft, 1,
                     0.7f);
    if (shortcutKeyText.isNotEmpty()) {
        juce::Font small = font;
        // Shortcuts are set at three quarters of the item's font size and end 8 pixels from the
        // right edge.
        small.setHeight(font.getHeight() * 0.75f);
        small.setHorizontalScale(0.95f);
        g.setFont(small);
        g.drawText(shortcutKeyText, left, 0, width - left - 8, height,
                   juce::Justification::centredRight, true);
    }
    if (hasSubMenu) {
        float a = 0.6f * font.getAscent();
        // In a row 200 wide and 20 high the arrow starts at x = 188. With an ascent of 12, `a` is
        // 7.2 and the tip lies at about 192.3. The colour set for the text is still in force and
        // paints the arrow.
        float x0 = (float)width - 0.6f * (float)height;
        float mid = (float)height / 2.f;
        juce::Path arrow;
        arrow.addTriangle(x0, mid - a / 2.f, x0, mid + a / 2.f, x0 + 0.6f * a, mid);
        g.fillPath(arrow);
    }
}

juce::Font KivLookAndFeel::getPopupMenuFont() { return kivlnf_system_font(14.f, true); }

void KivLookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator,
                                               int standardMenuItemHeight, int& idealWidth,
                                               int& idealHeight)
{
    if (isSeparator) {
        idealWidth = 50;
        // A separator takes half a normal row, or 10 pixels when no standard height is given.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }
    juce::Font font = getPopupMenuFont();
    if (standardMenuItemHeight > 0 && font.getHeight() > (float)standardMenuItemHeight / 1.5f)
        font.setHeight((float)standardMenuItemHeight / 1.5f);
    idealHeight = standardMenuItemHeight > 0
                      ? standardMenuItemHeight
                      : juce::roundToInt(font.getHeight() * menuItemHeightFactor);
    // The column width is added twice: on the left for the icon or tick, and again on the right as
    // room for the submenu arrow.
    idealWidth = font.getStringWidth(text) + 2 * (menuLeftBorder ? menuLeftBorder : idealHeight);
}

int KivLookAndFeel::getMenuWindowFlags()
{
    // The literal is too large for a signed int, so it is cast before it joins the toolkit's flag.
    return juce::ComponentPeer::windowHasDropShadow | (int)0x80000000;
}

namespace {

// The height of the toolkit's scroll arrows at a menu's top and bottom
// (its PopupMenuSettings::scrollZone): a row under them is hidden.
constexpr int kMenuScrollZone = 24;

// The row the menu window highlights: it holds the accessibility focus,
// which the toolkit moves with its highlight.
juce::Component* highlighted_row(juce::Component& window)
{
    // Only direct children are looked at, and `false` asks whether the row itself holds the focus,
    // not something inside it. Null means that no row is highlighted.
    for (juce::Component* row : window.getChildren())
        if (auto* h = row->getAccessibilityHandler())
            if (h->hasFocus(false))
                return row;
    return nullptr;
}

// The toolkit's menus move their highlight with the arrow keys without
// scrolling to it: in a menu taller than the screen the highlight left the
// rows shown, and Return chose an item the user never saw. After the
// toolkit's own step the menu scrolls as its mouse wheel scrolls it (which
// stops at the ends), until the row stands clear of the scroll arrows.
struct HighlightInView : juce::KeyListener {
    bool keyPressed(const juce::KeyPress& key, juce::Component* window) override
    {
        // Returning false leaves other keys, such as Return and Escape, to the menu window's own
        // handling.
        if (!window ||
            (!key.isKeyCode(juce::KeyPress::upKey) && !key.isKeyCode(juce::KeyPress::downKey)))
            return false;
        // Handling a key can close and delete the menu. The safe pointer becomes null in that
        // case, and the scrolling is skipped.
        juce::Component::SafePointer<juce::Component> menu(window);
        window->keyPressed(key);
        if (menu)
            scroll_to_highlight(*menu);
        // The step is taken: the toolkit must not take it a second time.
        return true;
    }

    static void scroll_to_highlight(juce::Component& window)
    {
        juce::Component* row = highlighted_row(window);
        if (!row)
            return;
        // Rows count as visible between 24 and the window's height less 24. In a 400-pixel window
        // a row whose bottom is at 390 gives by = 390 - 376 = 14, and a row whose top is at 10
        // gives by = -14.
        const int low = kMenuScrollZone, high = window.getHeight() - kMenuScrollZone;
        int by = 0;
        if (row->getBottom() > high)
            by = row->getBottom() - high;
        else if (row->getY() < low)
            by = row->getY() - low;
        if (by == 0)
            return;
        // The wheel scrolls the rows by 240 pixels a unit, upward for a
        // negative one.
        juce::MouseWheelDetails wheel{};
        // The divisor is 10 * 24 = 240, the pixels per wheel unit. Moving the rows up by 14 takes
        // a deltaY of about -0.058, which the menu turns back into 14 pixels.
        wheel.deltaY = -(float)by / (10.f * (float)kMenuScrollZone);
        const juce::Time now = juce::Time::getCurrentTime();
        // mouseWheelMove needs an event, so one is made up with the window as its component and
        // default values for the position and modifiers. The distance travels in `wheel` alone.
        const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.f,
                                 0.f, 0.f, 0.f, 0.f, &window, &window, now, {}, now, 1, false);
        window.mouseWheelMove(e, wheel);
    }
};

}  // namespace

void KivLookAndFeel::preparePopupMenuWindow(juce::Component& window)
{
    static HighlightInView keeper;
    // Removing the listener first leaves it registered once, however often a window is prepared,
    // and does nothing on a new window. One static listener serves all menus because it keeps no
    // state, and it outlives their windows.
    window.removeKeyListener(&keeper);
    window.addKeyListener(&keeper);
}

// The toolkit's own pop-up font until a caller sets one.
JPopupMenuLookAndFeel::JPopupMenuLookAndFeel() : font(17.f) {}

// ---- fonts and buttons ----

juce::Typeface::Ptr KivLookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    // The name "Sans Serif" is replaced by the toolkit's default sans serif family at the same
    // height and style. Other names go to the base class as they are.
    if (font.getTypefaceName() == "Sans Serif") {
        juce::Font f(juce::Font::getDefaultSansSerifFontName(), font.getHeight(),
                     font.getStyleFlags());
        return juce::LookAndFeel_V1::getTypefaceForFont(f);
    }
    return juce::LookAndFeel_V1::getTypefaceForFont(font);
}

// The radius is the same along both axes. A corner passed as false stays square, which lets
// connected buttons meet flush. The shape is added to `path`, so earlier contents remain.
void KivLookAndFeel::createRoundedPath(juce::Path& path, float x, float y, float width,
                                       float height, float radius, bool topLeft, bool topRight,
                                       bool bottomLeft, bool bottomRight)
{
    path.addRoundedRectangle(x, y, width, height, radius, radius, topLeft, topRight, bottomLeft,
                             bottomRight);
}

void KivLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                          const juce::Colour&, bool, bool isButtonDown)
{
    const float w = (float)button.getWidth(), h = (float)button.getHeight();
    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    juce::Path outline;
    // On a button 80 wide the right edge lies at 79.5, inside the button. When connected on the
    // right it lies at 80.5, where the border falls outside and is clipped, so the seam shows just
    // the neighbour's left border.
    createRoundedPath(outline, 0.5f, 2.5f, right ? w : w - 1.f, h - 5.f, 3.f, !left, !right,
                      !left, !right);
    // What Return presses is blue, and the button with the keys has a
    // ring, so a user sees which answer the keys give.
    follow_focus();
    // Blue for Return is tested before the toggle state, so a switched-on button that Return
    // presses is blue too.
    juce::Colour top = presses_on_return(button) ? juce::Colour(150, 195, 245)
                       : button.getToggleState() ? grey(250)
                                                 : grey(202).brighter(0.5f);
    juce::Colour bottom = top.darker(0.3f);
    // Reversing the gradient makes a held button look pressed in.
    if (isButtonDown)
        std::swap(top, bottom);
    // The colours are lightened after they are chosen, so Return's button keeps a paler blue in an
    // inactive window.
    if (!kivlnf_window_active(&button)) {
        top = top.brighter(0.4f);
        bottom = bottom.brighter(0.4f);
    }
    g.setGradientFill(juce::ColourGradient(top, 0.f, 0.f, bottom, 0.f, h - 6.f, false));
    g.fillPath(outline);
    if (button.hasKeyboardFocus(false)) {
        g.setColour(kivlnf_focus_colour());
        g.strokePath(outline, juce::PathStrokeType(2.f));
    } else {
        g.setColour(juce::Colour(0x4C000000));
        g.strokePath(outline, juce::PathStrokeType(1.f));
    }
}

juce::Colour kivlnf_focus_colour() { return juce::Colour(30, 100, 210); }

// ---- scroll bars ----

bool KivLookAndFeel::getViewportMouseoverScrollMode()
{
    // 0 forces overlay bars and 1 forces classic ones. Any other value follows the system's
    // preference, which is negated because it answers the opposite question.
    switch (preferences_getlong("setscrollbarmode")) {
    case 0:
        return true;
    case 1:
        return false;
    default:
        return !cocoa_utils_getscrollbarpreference();
    }
}

// The overlay width of 11 is the 7-pixel thumb with 2 pixels on either side, as drawScrollbar
// places it. The preference is read at each call, and a KivViewport picks up a change in
// lookAndFeelChanged.
int KivLookAndFeel::getDefaultScrollbarWidth() { return getViewportMouseoverScrollMode() ? 11 : 15; }

void KivLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int, int, int width,
                                   int height, bool vertical, int thumbStart, int thumbSize,
                                   bool, bool isMouseDown)
{
    // A mark on the bar can make it classic while the rest are overlays, but it cannot turn a
    // classic bar into an overlay.
    const bool classic = !getViewportMouseoverScrollMode() || kivlnf_is_classic(bar);
    const float inset = classic ? 4.f : 2.f, thickness = classic ? 8.f : 7.f;
    juce::Path thumb;
    // The thumb is drawn 4 pixels short at both ends: a start of 50 and a size of 30 give a shape
    // from 54 to 76. With no size the path stays empty, which both styles test below.
    if (thumbSize > 0) {
        if (vertical)
            thumb.addRoundedRectangle(inset, (float)thumbStart + 4.f, thickness,
                                      (float)thumbSize - 8.f, 4.f);
        else
            thumb.addRoundedRectangle((float)thumbStart + 4.f, inset, (float)thumbSize - 8.f,
                                      thickness, 4.f);
    }
    if (classic) {
        // The shading runs across the bar's short side, brightest at 70%. drawViewportCorner
        // repeats these colours and stops so that the corner continues the tracks; change them
        // together.
        juce::ColourGradient track(grey(242), 0.f, 0.f, grey(239), vertical ? (float)width : 0.f,
                                   vertical ? 0.f : (float)height, false);
        track.addColour(0.7, grey(253));
        g.setGradientFill(track);
        g.fillRect(0, 0, width, height);
        g.setColour(grey(228));
        if (vertical)
            g.drawLine(0.5f, 0.f, 0.5f, (float)height);
        else
            g.drawLine(0.f, 0.5f, (float)width, 0.5f);
        // When the whole range is visible there is nothing to scroll, and the track is drawn
        // without a thumb.
        if (!thumb.isEmpty() && bar.getRangeLimit().getLength() > bar.getCurrentRangeSize()) {
            g.setColour(grey(195));
            g.fillPath(thumb);
        }
        return;
    }
    // An overlay bar has no track, so without a thumb it paints nothing and the content under it
    // shows.
    if (thumb.isEmpty())
        return;
    g.setColour(grey(115).withAlpha(isMouseDown ? 0.67f : 0.6f));
    g.fillPath(thumb);
    // The thin white edge sets the translucent grey thumb apart from dark content.
    g.setColour(juce::Colours::white.withAlpha(0.92f));
    g.strokePath(thumb, juce::PathStrokeType(0.4f));
}

void KivLookAndFeel::drawViewportCorner(juce::Graphics& g, int x, int y, int width, int height)
{
    // The saved state restores the origin on return, so the caller's later drawing is not shifted.
    juce::Graphics::ScopedSaveState save(g);
    g.setOrigin(x, y);
    const float w = (float)width, h = (float)height;
    juce::ColourGradient across(grey(242), 0.f, 0.f, grey(239), w, 0.f, false);
    across.addColour(0.7, grey(253));
    juce::ColourGradient down(grey(242), 0.f, 0.f, grey(239), 0.f, h, false);
    down.addColour(0.7, grey(253));
    juce::Path upper, lower;
    // The square is split along its diagonal. The upper right half is shaded from left to right
    // like the vertical bar above it, the lower left half from top to bottom like the horizontal
    // bar beside it.
    upper.addTriangle(0.f, 0.f, w, 0.f, w, h);
    lower.addTriangle(0.f, 0.f, 0.f, h, w, h);
    g.setGradientFill(across);
    g.fillPath(upper);
    g.setGradientFill(down);
    g.fillPath(lower);
}

// ---- sliders, tooltips and window borders ----

juce::Label* KivLookAndFeel::createSliderTextBox(juce::Slider& slider)
{
    // The label is new and passes to the caller; the toolkit's slider deletes its text box.
    auto* l = new juce::Label("n", {});
    l->setJustificationType(juce::Justification::centred);
    l->setFont(mapped_font("Arial", 14.f, false));
    const bool bar = slider.getSliderStyle() == juce::Slider::LinearBar;
    const juce::Colour text = slider.findColour(juce::Slider::textBoxTextColourId);
    const juce::Colour back = slider.findColour(juce::Slider::textBoxBackgroundColourId);
    const juce::Colour outline = slider.findColour(juce::Slider::textBoxOutlineColourId);
    // The Label ids colour the text at rest and the TextEditor ids colour the editor that opens
    // for typing, so each colour is set for both.
    l->setColour(juce::Label::textColourId, text);
    l->setColour(juce::TextEditor::textColourId, text);
    // In a bar slider the text lies over the bar. The label is therefore transparent, and the
    // editor covers the bar at 70% while a value is typed.
    l->setColour(juce::Label::backgroundColourId, bar ? juce::Colours::transparentBlack : back);
    l->setColour(juce::TextEditor::backgroundColourId, back.withAlpha(bar ? 0.7f : 1.f));
    l->setColour(juce::Label::outlineColourId, outline);
    l->setColour(juce::TextEditor::outlineColourId, outline);
    return l;
}

namespace {

// Sizing and drawing share this layout, so a tooltip breaks its lines where it was measured. Lines
// are at most 400 pixels wide and are balanced in length. The colour does not affect the size, so
// getTooltipBounds can pass black.
juce::TextLayout tooltip_layout(const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification(juce::Justification::left);
    s.append(text, kivlnf_system_font(13.f, false), colour);
    juce::TextLayout tl;
    tl.createLayoutWithBalancedLineLengths(s, 400.f);
    return tl;
}

}  // namespace

juce::Rectangle<int> KivLookAndFeel::getTooltipBounds(const juce::String& tipText,
                                                      juce::Point<int> screenPos,
                                                      juce::Rectangle<int> parentArea)
{
    juce::TextLayout tl = tooltip_layout(tipText, juce::Colours::black);
    // The margins come to 4 pixels at each side and 2 above and below, since drawTooltip centres
    // the text in the window.
    const int w = (int)(tl.getWidth() + 8.f), h = (int)(tl.getHeight() + 4.f);
    // The tip goes to the side of the pointer that faces the middle of the area. In an area from 0
    // to 1000, a 100-pixel tip for a pointer at x = 900 spans 788 to 888. constrainedWithin then
    // moves a tip that would still stick out.
    return juce::Rectangle<int>(screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12)
                                                                      : screenPos.x + 24,
                                screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6)
                                                                      : screenPos.y + 6,
                                w, h)
        .constrainedWithin(parentArea);
}

void KivLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width,
                                 int height)
{
    g.fillAll(findColour(juce::TooltipWindow::backgroundColourId));
    juce::TextLayout tl = tooltip_layout(text, findColour(juce::TooltipWindow::textColourId));
    tl.draw(g, juce::Rectangle<float>((float)width, (float)height)
                   .withSizeKeepingCentre(tl.getWidth(), tl.getHeight()));
}

void KivLookAndFeel::drawResizableWindowBorder(juce::Graphics& g, int w, int h,
                                               const juce::BorderSize<int>& border,
                                               juce::ResizableWindow&)
{
    const float t = (float)border.getTop();
    g.setColour(juce::Colours::darkgrey);
    // The top border's thickness is used for all four sides. A stroke is centred on its path, so
    // insetting the path by half the thickness puts the outer edge of the line on the window's
    // edge.
    g.drawRoundedRectangle(t / 2.f, t / 2.f, (float)w - t, (float)h - t, 15.f, t);
}

// ---- tabs ----

juce::Font KivLookAndFeel::tabFont() { return mapped_font("Lucida Grande", 13.6f, true); }

int KivLookAndFeel::getTabButtonBestWidth(juce::TabBarButton& button, int tabDepth)
{
    const juce::String text = button.getButtonText().trim();
    // The overlap is counted twice because both ends of a tab lose that much to the slanted or
    // inset sides; drawTabButtonText leaves the same space free.
    int width = tabFont().getStringWidth(text) + 2 * getTabButtonOverlap(tabDepth) + 30;
    // Short names still get a tab of 60 pixels. A tab named "?" is exempt and stays as narrow as
    // its text allows.
    if (text != "?")
        width = juce::jmax(width, 60);
    return width;
}

void KivLookAndFeel::createTabButtonShape(juce::TabBarButton& button, juce::Path& path, bool,
                                          bool)
{
    const float w = (float)button.getWidth(), h = (float)button.getHeight();
    // `s` is how far the sides are set in along the bar, and `e` is how far the base reaches past
    // the button.
    const float s = (float)getTabButtonOverlap(0) + 0.5f, e = 4.5f;
    juce::Path p;
    auto poly = [&p](std::initializer_list<juce::Point<float>> pts) {
        bool first = true;
        for (auto pt : pts) {
            if (first)
                p.startNewSubPath(pt);
            else
                p.lineTo(pt);
            first = false;
        }
        p.closeSubPath();
    };
    switch (button.getTabbedButtonBar().getOrientation()) {
    case juce::TabbedButtonBar::TabsAtBottom:
        // The points at -e and w + e lie outside the button on the side that joins the content.
        // The rounding of those corners is thus mostly clipped away and the tab meets the content
        // squarely. The two side orientations below do the same turned by 90 degrees.
        poly({{0, 0}, {s, h}, {w - s, h}, {w, 0}, {w + e, -e}, {-e, -e}});
        break;
    case juce::TabbedButtonBar::TabsAtLeft:
        poly({{w, 0}, {0, s}, {0, h - s}, {w, h}, {w + e, h + e}, {w + e, -e}});
        break;
    case juce::TabbedButtonBar::TabsAtRight:
        poly({{0, 0}, {w, s}, {w, h - s}, {0, h}, {-e, h + e}, {-e, -e}});
        break;
    default:
        // Tabs at the top have upright sides, set in by `s`, standing on a foot that starts 1.5
        // pixels above the bottom edge and runs past both ends.
        poly({{-e, h + 0.5f}, {w + e, h + 0.5f}, {w + e, h - 1.5f}, {w - s, h - 1.5f},
              {w - s, 0.5f}, {s, 0.5f}, {s, h - 1.5f}, {-e, h - 1.5f}});
        break;
    }
    // The rounding applies to every corner, which is why the outlines above are given as plain
    // polygons. The result replaces whatever `path` held.
    path = p.createPathWithRoundedCorners(5.f);
}

void KivLookAndFeel::fillTabButtonShape(juce::TabBarButton& button, juce::Graphics& g,
                                        const juce::Path& path, bool, bool)
{
    const auto r = path.getBounds();
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), b = r.getBottom();
    const bool A = kivlnf_window_active(&button);
    const bool front = button.isFrontTab();
    // The front tab has the same fill whether or not the window is active. Back tabs are darker in
    // an active window, but in an inactive one they run through the same greys as the front tab,
    // and the edge lines tell them apart.
    if (front)
        g.setGradientFill(juce::ColourGradient(grey(234), 0.f, y, grey(204), 0.f, b - 2.f, false));
    else
        g.setGradientFill(juce::ColourGradient(grey(A ? 200 : 234), 0.f, y, grey(A ? 165 : 204),
                                               0.f, b, false));
    g.fillPath(path);
    g.setColour(grey(A ? 125 : 190));
    g.strokePath(path, juce::PathStrokeType(0.5f));
    auto line = [&g](int level, float x0, float y0, float x1, float y1) {
        g.setColour(grey(level));
        g.drawLine(x0, y0, x1, y1);
    };
    if (front) {
        line(251, x + 13, y + 1, x + w - 13, y + 1);
        line(216, x + 8, b - 1, x + w - 8, b - 1);
        line(220, x + 4, b - 1, x + 8, b - 1);
        line(220, x + w - 4, b - 1, x + w - 8, b - 1);
        // The dark base line is drawn just as two 4-pixel stubs under the front tab, while back
        // tabs get it along their length. The gap makes the front tab look joined to the content.
        line(A ? 79 : 180, x + 1, b - 2, x + 5, b - 2);
        line(A ? 79 : 180, x + w - 1, b - 2, x + w - 5, b - 2);
    } else {
        line(A ? 208 : 240, x + 13, y + 1, x + w - 13, y + 1);
        line(A ? 79 : 180, x + 4, b - 2, x + w - 4, b - 2);
        line(228, x + 8, b - 1, x + w - 8, b - 1);
    }
}

void KivLookAndFeel::drawTabButtonText(juce::TabBarButton& button, juce::Graphics& g, bool, bool)
{
    const auto orientation = button.getTabbedButtonBar().getOrientation();
    // For tabs at the left or right the text runs along the button's height, so length and depth
    // change places below.
    const bool sideways = orientation == juce::TabbedButtonBar::TabsAtLeft ||
                          orientation == juce::TabbedButtonBar::TabsAtRight;
    const int overlap = getTabButtonOverlap(0);
    juce::Rectangle<int> area = button.getLocalBounds();
    area = sideways ? area.reduced(0, overlap) : area.reduced(overlap, 0);
    const float x = (float)area.getX(), y = (float)area.getY();
    const float w = (float)area.getWidth(), h = (float)area.getHeight();
    const float length = sideways ? h : w, depth = sideways ? w : h;
    juce::Font font = tabFont();
    // The underline is what shows that the tab has the keyboard focus.
    font.setUnderline(button.hasKeyboardFocus(false));
    juce::GlyphArrangement glyphs;
    // The text is laid out horizontally at the origin and turned into place afterwards, so one
    // layout serves the four orientations. It may use one line for each 12 pixels of depth and at
    // least one: a depth of 30 allows two.
    glyphs.addFittedText(font, button.getButtonText().trim(), 0.f, 0.f, length, depth,
                         juce::Justification::centredTop,
                         juce::jmax(1, (int)(depth / 12.f)), 0.7f);
    const float o = y + (float)juce::roundToInt(h / 2.f - font.getHeight() / 2.f);
    juce::AffineTransform t;
    if (orientation == juce::TabbedButtonBar::TabsAtLeft)
        t = juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi)
                .translated(x, o + h);
    else if (orientation == juce::TabbedButtonBar::TabsAtRight)
        t = juce::AffineTransform::rotation(juce::MathConstants<float>::halfPi).translated(x + w, o);
    else
        t = juce::AffineTransform::translation(x, o + 1.f);
    // The light copy is drawn first and the dark one a pixel higher, which leaves a light edge
    // below the letters. In the other order the light copy would cover the text.
    g.setColour(grey(215));
    glyphs.draw(g, t);
    g.setColour(kivlnf_window_active(&button) ? juce::Colours::black : grey(120));
    glyphs.draw(g, t.translated(0.f, -1.f));
}

void KivLookAndFeel::drawTabButton(juce::TabBarButton& button, juce::Graphics& g,
                                   bool isMouseOver, bool isMouseDown)
{
    // The outline is built once and handed to the fill. The text comes last because the fill would
    // cover it.
    juce::Path shape;
    createTabButtonShape(button, shape, isMouseOver, isMouseDown);
    fillTabButtonShape(button, g, shape, isMouseOver, isMouseDown);
    drawTabButtonText(button, g, isMouseOver, isMouseDown);
}

// Shades a fifth of the bar's depth along the edge where the tabs meet the content, then draws a
// line on that edge. For tabs at the top of a bar 30 high, the band runs from y = 24 to 30 and is
// darkest at 30.
void KivLookAndFeel::drawTabAreaBehindFrontButton(juce::TabbedButtonBar& bar, juce::Graphics& g,
                                                  int w, int h)
{
    const float fw = (float)w, fh = (float)h;
    const juce::Colour dark = juce::Colours::black.withAlpha(0.15f);
    const juce::Colour clear = juce::Colours::transparentBlack;
    juce::Rectangle<float> band;
    juce::ColourGradient shade;
    // The switch has a default branch, so these are set for any orientation. The half-pixel
    // offsets centre the line on the edge's outermost row or column of pixels.
    float lx0, ly0, lx1, ly1;
    switch (bar.getOrientation()) {
    case juce::TabbedButtonBar::TabsAtBottom: {
        float d = fh * 0.2f;
        band = {0.f, 0.f, fw, d};
        shade = juce::ColourGradient(dark, 0.f, 0.f, clear, 0.f, d, false);
        lx0 = 0, ly0 = 0.5f, lx1 = fw, ly1 = 0.5f;
        break;
    }
    case juce::TabbedButtonBar::TabsAtLeft: {
        float d = fw * 0.2f;
        band = {fw - d, 0.f, d, fh};
        shade = juce::ColourGradient(dark, fw, 0.f, clear, fw - d, 0.f, false);
        lx0 = fw - 0.5f, ly0 = 0, lx1 = fw - 0.5f, ly1 = fh;
        break;
    }
    case juce::TabbedButtonBar::TabsAtRight: {
        float d = fw * 0.2f;
        band = {0.f, 0.f, d, fh};
        shade = juce::ColourGradient(dark, 0.f, 0.f, clear, d, 0.f, false);
        lx0 = 0.5f, ly0 = 0, lx1 = 0.5f, ly1 = fh;
        break;
    }
    default: {
        float d = fh * 0.2f;
        band = {0.f, fh - d, fw, d};
        shade = juce::ColourGradient(dark, 0.f, fh, clear, 0.f, fh - d, false);
        lx0 = 0, ly0 = fh - 0.5f, lx1 = fw, ly1 = fh - 0.5f;
        break;
    }
    }
    g.setGradientFill(shade);
    // The fill reaches 2 pixels beyond the band so that rounding leaves no gap at its ends. Past
    // its last stop the gradient stays clear, so the extra strip adds no shade.
    g.fillRect(band.expanded(2.f));
    g.setColour(grey(228));
    g.drawLine(lx0, ly0, lx1, ly1);
}

juce::Button* KivLookAndFeel::createTabBarExtrasButton()
{
    juce::Path p;
    // The translucent white disc is 10 units larger on each side than the dark one, which leaves a
    // light ring that keeps the button visible on a dark bar.
    p.addEllipse(-10.f, -10.f, 120.f, 120.f);
    juce::DrawablePath ellipse;
    ellipse.setPath(p);
    ellipse.setFill(juce::Colours::white.withAlpha(0.6f));
    p.clear();
    p.addEllipse(0.f, 0.f, 100.f, 100.f);
    // The plus is built from three rectangles that touch without overlapping. Under the even-odd
    // rule set below they become holes in the disc, and an overlap would be filled in again.
    p.addRectangle(22.f, 43.f, 56.f, 14.f);
    p.addRectangle(43.f, 22.f, 14.f, 21.f);
    p.addRectangle(43.f, 57.f, 14.f, 21.f);
    p.setUsingNonZeroWinding(false);
    juce::DrawablePath shape;
    shape.setPath(p);
    shape.setFill(juce::Colour(0x59000000));
    juce::DrawableComposite normal;
    // The composite deletes its children, so it is given released copies. The local shapes cannot
    // be handed over themselves, and each of them is needed twice.
    normal.addAndMakeVisible(ellipse.createCopy().release());
    normal.addAndMakeVisible(shape.createCopy().release());
    // The normal image holds its own copy of the shape, so the darker fill affects only the hover
    // image made next.
    shape.setFill(juce::Colour(0xCC000000));
    juce::DrawableComposite over;
    over.addAndMakeVisible(ellipse.createCopy().release());
    over.addAndMakeVisible(shape.createCopy().release());
    auto* db = new juce::DrawableButton("tabs", juce::DrawableButton::ImageFitted);
    // The button copies the images, so the local ones may go at the end of the function. With no
    // image for the pressed state it shows the hover image.
    db->setImages(&normal, &over, nullptr);
    return db;
}

// ---- table headers ----

void KivLookAndFeel::drawTableHeaderBackground(juce::Graphics& g,
                                               juce::TableHeaderComponent& header)
{
    const int w = header.getWidth(), h = header.getHeight();
    g.fillAll(juce::Colours::white);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFFEDEDED), 0.f, 0.f,
                                           juce::Colour(0xFFD4D4D4), 0.f, (float)h, false));
    g.fillAll();
    g.setColour(juce::Colours::black.withAlpha(0.2f));
    g.fillRect(0, h - 1, w, 1);
    // The count and the positions both refer to visible columns. The separators stop one pixel
    // above the bottom, since the colour is translucent and would look darker where it crossed the
    // bottom line.
    for (int i = header.getNumColumns(true); --i >= 0;)
        g.fillRect(header.getColumnPosition(i).getRight() - 1, 0, 1, h - 1);
}

void KivLookAndFeel::drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent&,
                                           const juce::String& columnName, int, int width,
                                           int height, bool isMouseOver, bool isMouseDown,
                                           int columnFlags)
{
    // The tints are translucent, so the header background painted before shows through. A pressed
    // column takes the stronger tint even while the mouse is over it.
    if (isMouseDown)
        g.fillAll(juce::Colour(0x8899AADD));
    else if (isMouseOver)
        g.fillAll(juce::Colour(0x5599AADD));
    float r = (float)width - 6.f;
    const float h = (float)height;
    if (columnFlags & (juce::TableHeaderComponent::sortedForwards |
                       juce::TableHeaderComponent::sortedBackwards)) {
        const float t = 0.3f * h, x0 = r - 1.25f * t;
        // `f` turns the triangle over. At a height of 20, forwards puts the base at y = 12 and the
        // tip at 8, pointing up; backwards puts the base at 8 and the tip at 12, pointing down.
        const float f = (columnFlags & juce::TableHeaderComponent::sortedForwards) ? 0.4f : 0.6f;
        juce::Path tri;
        tri.addTriangle(x0, h - f * h, x0 + t / 2.f, f * h, x0 + t, h - f * h);
        g.setColour(juce::Colours::black.withAlpha(0.6f));
        g.fillPath(tri);
        // The name now ends where the arrow begins. In a column 100 wide and 20 high, r goes from
        // 94 to 86.5 and the text gets 82 pixels from x = 4.
        r = x0;
    }
    g.setColour(juce::Colours::black);
    g.setFont(mapped_font("Arial", 14.f, true));
    g.drawFittedText(columnName, 4, 0, (int)r - 4, height, juce::Justification::centredLeft, 1,
                     0.7f);
}

// ---- toolbars, bars and lists ----

void KivLookAndFeel::paintToolbarBackground(juce::Graphics& g, int width, int height,
                                            juce::Toolbar& toolbar)
{
    // A vertical toolbar is shaded across its width and a horizontal one across its height, so the
    // gradient runs over the short side either way.
    paintBarBackground(g, width, height, toolbar.isVertical(), kivlnf_window_active(&toolbar));
}

void KivLookAndFeel::paintToolbarButtonBackground(juce::Graphics& g, int width, int height,
                                                  bool isMouseOver, bool isMouseDown,
                                                  juce::ToolbarItemComponent&)
{
    // An idle button paints nothing, and the bar's background shows through.
    if (!isMouseOver && !isMouseDown)
        return;
    g.setColour(juce::Colours::white);
    g.drawRoundedRectangle(1.5f, 1.5f, (float)width - 3.f, (float)height - 3.f, 4.f, 2.f);
}

void KivLookAndFeel::paintBarBackground(juce::Graphics& g, int width, int height,
                                        bool alongWidth, bool active)
{
    // An inactive window's bar is lighter and its gradient flatter, so it recedes beside the
    // active one.
    const juce::Colour base = grey(active ? 202 : 232);
    const juce::Colour end = base.darker(active ? 0.25f : 0.1f);
    g.setGradientFill(juce::ColourGradient(base, 0.f, 0.f, end,
                                           alongWidth ? (float)width - 1.f : 0.f,
                                           alongWidth ? 0.f : (float)height - 1.f, false));
    g.fillAll();
}

void KivLookAndFeel::paintStatusBarBackground(juce::Graphics& g, int width, int height, bool,
                                              bool active)
{
    g.fillAll(grey(active ? 202 : 232));
    g.setColour(juce::Colour(0x4C000000));
    // The two half-pixel strips draw soft edges at the top and bottom over the flat background.
    g.fillRect(0.5f, 0.5f, (float)width - 1.f, 0.5f);
    g.fillRect(0.5f, (float)height - 0.5f, (float)width - 1.f, 0.5f);
}

void KivLookAndFeel::fillHeaderBackground(juce::Graphics& g, int width, int height,
                                          bool selected, bool bottomLine)
{
    juce::Colour c[5] = {juce::Colour(236, 237, 250), juce::Colour(225, 228, 243),
                         juce::Colour(219, 221, 239), juce::Colour(189, 192, 212), grey(153)};
    // The loop darkens the line colour in c[4] along with the gradient, so the edges of a selected
    // header still stand out from it.
    if (selected)
        for (auto& colour : c)
            colour = colour.darker(0.4f);
    const float h = (float)height;
    juce::ColourGradient grad(c[0], 0.f, 0.f, c[3], 0.f, h - 1.f, false);
    // The stops at 0.5 and 0.51 lie so close together that the colour steps at mid-height, which
    // gives the header its glossy look. Moved apart, they would blend into a plain gradient.
    grad.addColour(0.5, c[1]);
    grad.addColour(0.51, c[2]);
    g.setGradientFill(grad);
    g.fillAll();
    g.setColour(c[4]);
    g.fillRect(0, 0, width, 1);
    if (bottomLine)
        g.fillRect(0, height - 1, width, 1);
}

void KivLookAndFeel::paintSectionHeader(juce::Graphics& g, int width, int height, bool selected,
                                        const juce::String& title, bool hasTriangle, bool open,
                                        const juce::Font& font, const juce::String& rightText,
                                        bool bottomLine)
{
    fillHeaderBackground(g, width, height, selected, bottomLine);
    const juce::Colour fg = selected ? juce::Colours::white : juce::Colour(60, 60, 60);
    const float h = (float)height;
    g.setColour(fg);
    if (hasTriangle) {
        juce::Path tri;
        // An open section has its triangle pointing down, a closed one pointing right.
        if (open)
            tri.addTriangle(9.f, h / 2.f - 4.f, 13.5f, h / 2.f + 4.f, 18.f, h / 2.f - 4.f);
        else
            tri.addTriangle(10.f, h / 2.f - 4.5f, 17.f, h / 2.f, 10.f, h / 2.f + 4.5f);
        g.fillPath(tri);
    }
    // The triangle ends at x = 18 at most, so a title beside it starts at 23; without one it
    // starts at 4.
    const int x0 = hasTriangle ? 23 : 4;
    g.setFont(font);
    g.drawText(title, x0, 0, width - x0, height, juce::Justification::centredLeft, true);
    if (open && rightText.isNotEmpty()) {
        const int rw = font.getStringWidth(rightText);
        // The right-hand text is left out rather than run into the title. In a header 200 wide, a
        // text of 50 starts at 145 and is drawn only if the title ends before that.
        if (font.getStringWidth(title) + x0 < width - rw - 5)
            g.drawText(rightText, width - rw - 5, 0, rw + 5, height,
                       juce::Justification::centredLeft, true);
    }
}

void KivLookAndFeel::paintRowItem(juce::Graphics& g, int width, int height, bool selected,
                                  bool oddRow, const juce::Font& font, const juce::Image* image,
                                  const juce::String& title, const juce::String& detail)
{
    // The selection colour wins over the alternating row colours.
    g.fillAll(selected ? juce::Colour(70, 136, 197)
                       : oddRow ? juce::Colours::white : juce::Colour(243, 246, 249));
    g.setColour(selected ? juce::Colours::white : juce::Colour(60, 60, 60));
    // The image is drawn unscaled. The title starts at 36 with or without one, so titles line up
    // down the list, and an image wider than 24 pixels would run under the text.
    if (image && image->isValid())
        g.drawImageAt(*image, 12, 4);
    juce::Font bold = font.boldened();
    g.setFont(bold);
    g.drawText(title, 36, 0, width - 36, height, juce::Justification::centredLeft, true);
    if (detail.isNotEmpty()) {
        // The title is measured in the bold font it was drawn with; the plain font would put the
        // start of the detail too far left. The detail gets the width that remains and is
        // shortened if it does not fit.
        const int x = 36 + bold.getStringWidth(title);
        g.setFont(font);
        g.drawText(" - " + detail, x, 0, width - x, height, juce::Justification::centredLeft,
                   true);
    }
}
