// cell_menu.h: the menu cell (kind 5): the cell's value as text beside
// up/down arrows, and a pop-up menu of the client's items or of fonts.
#pragma once

#include <vector>

#include "dataview/cell_component.h"

// Options of the menu kind.
constexpr long kMenuCellIndexValue = 0x0001;
constexpr long kMenuCellFontMenu = 0x0002;
constexpr long kMenuCellViewPaints = 0x0004;
constexpr long kMenuCellReportClick = 0x0008;
constexpr long kMenuCellNoShowFonts = 0x0010;
constexpr long kMenuCellClearItem = 0x0020;

class MenuCustomComponent : public DataTableComponent {
public:
    MenuCustomComponent(DataViewComponent* view, long options);
    ~MenuCustomComponent() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override {}
    void setState() override;
    bool returnKeyPressed() override;

    // Shows the menu and writes what is chosen.
    void popupMenu();
    // Fills a font menu from the font panel's recent and favourite fonts;
    // the menu row of the current font, or -1.
    int populateFontMenu(juce::PopupMenu& menu, t_symbol* current);

    int getCurrentIndex() const { return currentIndex; }
    const std::vector<t_symbol*>& getRecentFonts() const { return recentFonts; }
    const std::vector<t_symbol*>& getFavouriteFonts() const { return favouriteFonts; }

private:
    int currentIndex = 0;
    std::vector<t_symbol*> recentFonts;
    std::vector<t_symbol*> favouriteFonts;
};
