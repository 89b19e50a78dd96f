// look_and_feel.cpp: how the application's menus look: a light, slightly
// translucent background, a shaded highlight, shortcuts right-aligned in a
// smaller face.

#include "shell/look_and_feel.h"

#include "kiv/jgraphics.h"
#include "kiv/juce_interop.h"
#include "kiv/preferences.h"

namespace {

juce::String s_last_highlight;

}  // namespace

juce::Font kivlnf_system_font(float size, bool bold)
{
    t_symbol* name = preferences_getsym("system_fontname");
    const char* family = name && name->name[0] ? name->name : "Arial";
    juce::Font font(size, bold ? juce::Font::bold : juce::Font::plain);
    if (t_jfont* f = jfont_create(family, 0, bold ? 1 : 0, size)) {
        if (juce::Font* jf = jfont_get_juce_font(f))
            font = *jf;
        jfont_destroy(f);
    }
    return font;
}

KivLookAndFeel::KivLookAndFeel()
{
    setColour(juce::PopupMenu::headerTextColourId, juce::Colours::grey);
    setColour(juce::PopupMenu::backgroundColourId, juce::Colour::greyLevel(198.f / 255.f).withAlpha(0.95f));
}

KivLookAndFeel& KivLookAndFeel::shared()
{
    static KivLookAndFeel look;
    return look;
}

void KivLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    if (drawPopupMenuBackgroundIsInToolbar) {
        auto clip = g.getClipBounds();
        juce::Colour top = juce::Colour::greyLevel(202.f / 255.f);
        g.setGradientFill(juce::ColourGradient(top, 0.f, (float)clip.getY(), top.darker(0.3f), 0.f,
                                               (float)clip.getBottom(), false));
        g.fillAll();
        return;
    }
    g.setColour(findColour(juce::PopupMenu::backgroundColourId));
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
        if (isActive)
            kivlnf_notice_highlight(text);
    } else {
        colour = textColour ? *textColour : findColour(juce::PopupMenu::textColourId);
    }
    if (!isActive)
        colour = colour.withMultipliedAlpha(0.3f);
    juce::Font font = getPopupMenuFont();
    if (font.getHeight() > (float)height / 1.3f)
        font.setHeight((float)height / 1.3f);
    const int left = menuLeftBorder ? menuLeftBorder : height;
    if (icon) {
        icon->drawWithin(g, juce::Rectangle<float>(2.f, 2.f, (float)left - 4.f, (float)height - 4.f),
                         juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                         isActive ? 1.f : 0.3f);
    } else if (isTicked) {
        auto tick = getTickShape(1.f);
        float ascent = font.getAscent();
        g.setColour(colour);
        g.fillPath(tick, tick.getTransformToScaleToFit(
                             2.f, (float)height / 2.f - ascent / 2.f, (float)left - 4.f, ascent, true));
    }
    g.setColour(colour);
    g.setFont(font);
    g.drawFittedText(text, left, 0, width - left - 4, height, juce::Justification::centredLeft, 1,
                     0.7f);
    if (shortcutKeyText.isNotEmpty()) {
        juce::Font small = font;
        small.setHeight(font.getHeight() * 0.75f);
        small.setHorizontalScale(0.95f);
        g.setFont(small);
        g.drawText(shortcutKeyText, left, 0, width - left - 8, height,
                   juce::Justification::centredRight, true);
    }
    if (hasSubMenu) {
        float a = 0.6f * font.getAscent();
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
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }
    juce::Font font = getPopupMenuFont();
    if (standardMenuItemHeight > 0 && font.getHeight() > (float)standardMenuItemHeight / 1.5f)
        font.setHeight((float)standardMenuItemHeight / 1.5f);
    idealHeight = standardMenuItemHeight > 0
                      ? standardMenuItemHeight
                      : juce::roundToInt(font.getHeight() * menuItemHeightFactor);
    idealWidth = font.getStringWidth(text) + 2 * (menuLeftBorder ? menuLeftBorder : idealHeight);
}

int KivLookAndFeel::getMenuWindowFlags()
{
    return juce::ComponentPeer::windowHasDropShadow | (int)0x80000000;
}

// The toolkit's own pop-up font until a caller sets one.
JPopupMenuLookAndFeel::JPopupMenuLookAndFeel() : font(17.f) {}
