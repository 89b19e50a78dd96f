// cell_colour.h: the colour cell (kind 4), a swatch that opens the shared
// colour panel, drags its colour out and takes colours dropped on it.
#pragma once

#include "dataview/cell_component.h"
#include "graphics/colour_panel.h"

class ColorCustomComponent : public DataTableComponent, public juce::DragAndDropTarget {
public:
    ColorCustomComponent(DataViewComponent* view, long options);
    ~ColorCustomComponent() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override {}
    void setState() override;
    bool returnKeyPressed() override;
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails&) override {}
    void itemDropped(const SourceDetails& details) override;

    // Attaches the shared colour panel to this cell and shows it.
    void popUpColourSelector();
    // The colour proxy's report, through the proxy's link to its cell: 1 a
    // gesture's first colour, 2 a further one, 3 the gesture's end, 4 the
    // panel left this cell.
    static void colorChangeCallback(void* link, long phase, const t_jrgba* colour);
    // Writes the colour through the view as four floats.
    void handleColorChange(const t_jrgba& colour);
    void notifyBegin();
    void notifyEnd();
    // A square of the cell's height in its colour, outlined in black.
    juce::Image createColorBox();

    juce::Colour getColour() const { return colour; }
    bool isSelectorShown() const { return selectorShown; }
    bool isDragOver() const { return dragOver; }
    t_colorproxy* getColorProxy() const;

    // A proxy and the cell it reports to, null once the cell has gone: the
    // proxy may outlive the cell that was deleted inside its report.
    struct ProxyLink {
        ColorCustomComponent* cell;
        t_colorproxy* proxy;
    };

private:
    juce::Colour colour;
    bool changeBegun = false;
    bool selectorShown = false;
    bool dragOver = false;
    ProxyLink* link = nullptr;
    // A proxy the panel let go of, freed later, never inside its own report.
    ProxyLink* retired = nullptr;
    // Reports of the proxy under way.
    int inProxyCall = 0;
};
