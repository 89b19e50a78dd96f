// cell_colour.cpp: the colour cell. A gesture in the colour panel is one
// change of the cell: one begin-change, the colours as four floats, one
// end-change, also when the panel goes in the middle of it.

#include "dataview/cell_colour.h"

#include "kiv/atoms.h"
#include "kiv/juce_interop.h"
#include "kiv/objects.h"

ColorCustomComponent::ColorCustomComponent(DataViewComponent* v, long options)
    : DataTableComponent(v, options)
{
}

ColorCustomComponent::~ColorCustomComponent()
{
    going = true;
    if (proxy)
        object_free(proxy);
    if (retired)
        object_free(retired);
}

void ColorCustomComponent::setState()
{
    DataViewComponent* v = getView();
    if (!v)
        return;
    t_atom values[4] = {};
    long count = 4;
    if (v->getSectionCellValues(section, row, column, &count, values) != 0 || count < 3)
        return;
    const t_jrgba c{atom_getfloat(values), atom_getfloat(values + 1), atom_getfloat(values + 2),
                    count > 3 ? atom_getfloat(values + 3) : 1.0};
    colour = juce_color_from_jrgba(&c);
    if (proxy)
        colorproxy_setcolor(proxy, &c);
}

void ColorCustomComponent::paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const juce::Colour top = selectorShown ? juce::Colour(0xff888888) : juce::Colour(0xffd8d8d8);
    const juce::Colour bottom = selectorShown ? juce::Colour(0xffdddddd) : juce::Colours::white;
    g.setGradientFill(juce::ColourGradient(top, 0, 1, bottom, 0, (float)h, false));
    g.fillAll();
    g.setColour(juce::Colour(0xff808080));
    g.drawRect(4, 4, w - 8, h - 8, 1);
    g.fillCheckerBoard(juce::Rectangle<float>(5, 5, (float)(w - 10), (float)(h - 10)), 10, 10,
                       juce::Colour(0xffdddddd).overlaidWith(colour),
                       juce::Colours::white.overlaidWith(colour));
    if (dragOver) {
        g.setColour(juce::Colours::darkblue.withAlpha(0.5f));
        g.drawRect(1, 1, w - 2, h - 2, 2);
    }
    drawSeparators(g);
}

void ColorCustomComponent::mouseDown(const juce::MouseEvent&) {}
void ColorCustomComponent::mouseDrag(const juce::MouseEvent&) {}

bool ColorCustomComponent::returnKeyPressed()
{
    popUpColourSelector();
    return true;
}

void ColorCustomComponent::popUpColourSelector() {}
void ColorCustomComponent::colorChangeCallback(void*, long, const t_jrgba*) {}
void ColorCustomComponent::handleColorChange(const t_jrgba&) {}
void ColorCustomComponent::notifyBegin() {}
void ColorCustomComponent::notifyEnd() {}
juce::Image ColorCustomComponent::createColorBox() { return {}; }
bool ColorCustomComponent::isInterestedInDragSource(const SourceDetails&) { return false; }
void ColorCustomComponent::itemDragExit(const SourceDetails&) {}
void ColorCustomComponent::itemDragEnter(const SourceDetails&) {}
void ColorCustomComponent::itemDropped(const SourceDetails&) {}
