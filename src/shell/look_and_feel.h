// look_and_feel.h: the application's look of toolkit-drawn controls, as far
// as menus need it, and the pop-up menu look with a font of its own.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KivLookAndFeel : public juce::LookAndFeel_V1 {
public:
    KivLookAndFeel();
    ~KivLookAndFeel() override = default;

    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                           const juce::String& text, const juce::String& shortcutKeyText,
                           const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator,
                                   int standardMenuItemHeight, int& idealWidth,
                                   int& idealHeight) override;
    int getMenuWindowFlags() override;

    void setDrawPopupMenuBackgroundIsInToolbar(bool on) { drawPopupMenuBackgroundIsInToolbar = on; }

    double menuItemHeightFactor = 1.5;
    int menuLeftBorder = 0;
    bool drawPopupMenuBackgroundIsInToolbar = false;

    // The one instance the shell's menu bars use.
    static KivLookAndFeel& shared();
};

class JPopupMenuLookAndFeel : public KivLookAndFeel {
public:
    JPopupMenuLookAndFeel();
    juce::Font getPopupMenuFont() override { return font; }
    juce::Font font;
};

// JUCE 7 reports no highlighted items: item drawing reports them here, with
// the item's text, once each time the highlight moves.
void kivlnf_notice_highlight(const juce::String& text);
// The font named by the preference "system_fontname", resolved by the
// drawing layer.
juce::Font kivlnf_system_font(float size, bool bold);
