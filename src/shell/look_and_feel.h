// look_and_feel.h: the application's look of toolkit-drawn controls, the
// painters our own lists and bars call, and the pop-up menu look with a font
// of its own.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KivLookAndFeel : public juce::LookAndFeel_V1 {
public:
    KivLookAndFeel();
    ~KivLookAndFeel() override = default;

    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;
    void drawButtonBackground(juce::Graphics& g, juce::Button& button,
                              const juce::Colour& backgroundColour, bool isMouseOverButton,
                              bool isButtonDown) override;

    void drawScrollbarButton(juce::Graphics&, juce::ScrollBar&, int, int, int, bool, bool,
                             bool) override {}
    void drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width,
                       int height, bool isScrollbarVertical, int thumbStartPosition,
                       int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;
    int getScrollbarButtonSize(juce::ScrollBar&) override { return 0; }
    // JUCE 7 has no such questions: our viewport and code editor ask them.
    virtual bool getViewportMouseoverScrollMode();
    virtual void drawViewportCorner(juce::Graphics& g, int x, int y, int width, int height);

    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;
    void drawPopupMenuBackgroundWithOptions(juce::Graphics& g, int width, int height,
                                            const juce::PopupMenu::Options& options) override;
    void drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                           const juce::String& text, const juce::String& shortcutKeyText,
                           const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator,
                                   int standardMenuItemHeight, int& idealWidth,
                                   int& idealHeight) override;
    int getMenuWindowFlags() override;
    // Every menu window keeps the row the arrow keys highlight in view.
    void preparePopupMenuWindow(juce::Component& window) override;
    // A bar too narrow for its menus shows its last item as "»".
    void drawMenuBarItem(juce::Graphics& g, int width, int height, int itemIndex,
                         const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen,
                         bool isMouseOverBar, juce::MenuBarComponent& menuBar) override;

    juce::Label* createSliderTextBox(juce::Slider& slider) override;
    juce::Rectangle<int> getTooltipBounds(const juce::String& tipText,
                                          juce::Point<int> screenPos,
                                          juce::Rectangle<int> parentArea) override;
    void drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height) override;
    void drawResizableWindowBorder(juce::Graphics& g, int w, int h,
                                   const juce::BorderSize<int>& border,
                                   juce::ResizableWindow& window) override;

    void createTabButtonShape(juce::TabBarButton& button, juce::Path& path, bool isMouseOver,
                              bool isMouseDown) override;
    void fillTabButtonShape(juce::TabBarButton& button, juce::Graphics& g, const juce::Path& path,
                            bool isMouseOver, bool isMouseDown) override;
    void drawTabButtonText(juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver,
                           bool isMouseDown) override;
    int getTabButtonOverlap(int) override { return 4; }
    int getTabButtonSpaceAroundImage() override { return 4; }
    int getTabButtonBestWidth(juce::TabBarButton& button, int tabDepth) override;
    void drawTabButton(juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver,
                       bool isMouseDown) override;
    void drawTabAreaBehindFrontButton(juce::TabbedButtonBar& bar, juce::Graphics& g, int w,
                                      int h) override;
    // The tab text's font: "Lucida Grande" 13.6 bold through the font map.
    static juce::Font tabFont();
    juce::Button* createTabBarExtrasButton() override;

    void drawTableHeaderBackground(juce::Graphics& g, juce::TableHeaderComponent& header) override;
    void drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent& header,
                               const juce::String& columnName, int columnId, int width,
                               int height, bool isMouseOver, bool isMouseDown,
                               int columnFlags) override;

    void paintToolbarBackground(juce::Graphics& g, int width, int height,
                                juce::Toolbar& toolbar) override;
    void paintToolbarButtonBackground(juce::Graphics& g, int width, int height, bool isMouseOver,
                                      bool isMouseDown, juce::ToolbarItemComponent& item) override;

    // Painters our own lists, browsers and bars call.
    void fillHeaderBackground(juce::Graphics& g, int width, int height, bool selected,
                              bool bottomLine);
    void paintSectionHeader(juce::Graphics& g, int width, int height, bool selected,
                            const juce::String& title, bool hasTriangle, bool open,
                            const juce::Font& font, const juce::String& rightText,
                            bool bottomLine);
    void paintRowItem(juce::Graphics& g, int width, int height, bool selected, bool oddRow,
                      const juce::Font& font, const juce::Image* image,
                      const juce::String& title, const juce::String& detail);
    void paintBarBackground(juce::Graphics& g, int width, int height, bool alongWidth,
                            bool active);
    void paintStatusBarBackground(juce::Graphics& g, int width, int height, bool, bool active);
    static void createRoundedPath(juce::Path& path, float x, float y, float width, float height,
                                  float radius, bool topLeft, bool topRight, bool bottomLeft,
                                  bool bottomRight);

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

// Whether the window holding a component is active (false with none).
bool kivlnf_window_active(const juce::Component* c);
// The ring around the button that has the keyboard focus.
juce::Colour kivlnf_focus_colour();

// A scroll bar drawn classic whatever the scroll-bar mode: a property of
// the bar, as JUCE 7's bars have no such flag. The code editor sets it on
// both its bars.
void kivlnf_set_classic(juce::ScrollBar& bar, bool classic);
bool kivlnf_is_classic(const juce::ScrollBar& bar);

// A menu shown for that component draws as a menu in a toolbar (the look's
// `drawPopupMenuBackgroundIsInToolbar`) for as long as it is open.
void kivlnf_set_menu_in_toolbar(juce::Component& target, bool inToolbar);

// A viewport that asks the look and feel for its scroll-bar mode whenever
// its look and feel changes, and takes the bar width from it: JUCE 7's
// viewport asks nothing.
class KivViewport : public juce::Viewport {
public:
    using juce::Viewport::Viewport;
    void lookAndFeelChanged() override;
    // Overlay style: the bars float over the content (off in classic style).
    bool isOverlayStyle() const { return overlay; }

private:
    bool overlay = false;
};

// What the code editor does between its two scroll bars: the square of the
// bar thickness at the editor's bottom-right corner.
void kivlnf_paint_editor_corner(juce::Graphics& g, juce::Component& editor, int thickness);
