// cell_colour.cpp: the colour cell. A gesture in the colour panel is one
// change of the cell: one begin-change, the colours as four floats, one
// end-change, also when the panel goes in the middle of it.

#include "dataview/cell_colour.h"

#include "kiv/atoms.h"
#include "kiv/juce_interop.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "toolkit/utf8_text.h"
#include "view/jdrag_internal.h"

namespace {

// The parsed drag of a description, null when it names no live drag.
t_jdrag* drag_of(const juce::var& description)
{
    return jdrag_fromstring(description.toString().toRawUTF8());
}

bool all_of_role(t_jdrag* drag, const char* role)
{
    return jdrag_matchdragrole((t_object*)drag, gensym(role), 0) != 0;
}

t_jrgba rgba_of(juce::Colour c) { return jrgba_from_juce_color(c); }

using ProxyLink = ColorCustomComponent::ProxyLink;

// Freeing a proxy lets the panel go, which reports to the proxy once more:
// its link no longer names a cell by then.
void free_link(ProxyLink* link)
{
    if (!link)
        return;
    link->cell = nullptr;
    if (link->proxy)
        object_free(link->proxy);
    delete link;
}

// A proxy in the middle of a report goes once the report has returned.
void free_link_later(ProxyLink* link)
{
    link->cell = nullptr;
    colorproxy_enable(link->proxy, nullptr);
    juce::MessageManager::callAsync([link] { free_link(link); });
}

}  // namespace

ColorCustomComponent::ColorCustomComponent(DataViewComponent* v, long options)
    : DataTableComponent(v, options)
{
}

ColorCustomComponent::~ColorCustomComponent()
{
    // A gesture cut short by the cell's going still ends.
    notifyEnd();
    if (link && inProxyCall > 0)
        free_link_later(link);
    else
        free_link(link);
    free_link(retired);
}

t_colorproxy* ColorCustomComponent::getColorProxy() const { return link ? link->proxy : nullptr; }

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
    if (link)
        colorproxy_setcolor(link->proxy, &c);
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

void ColorCustomComponent::mouseDown(const juce::MouseEvent&)
{
    DataViewComponent* v = getView();
    if (v && v->isMenuOpen()) {
        inputAttemptWhenModal();
        return;
    }
    // The view disables a cell without stopping its clicks.
    if (!isEnabled())
        return;
    juce::Component::SafePointer<juce::Component> alive(this);
    notifyClicked();
    if (alive)
        popUpColourSelector();
}

bool ColorCustomComponent::returnKeyPressed()
{
    popUpColourSelector();
    return true;
}

void ColorCustomComponent::popUpColourSelector()
{
    if (!isEnabled())
        return;
    if (retired && inProxyCall == 0) {
        free_link(retired);
        retired = nullptr;
    }
    if (!link) {
        auto* made = new ProxyLink{this, nullptr};
        made->proxy = colorproxy_new(colorChangeCallback, made);
        if (!made->proxy) {
            delete made;
            return;
        }
        link = made;
    }
    const t_jrgba c = rgba_of(colour);
    // Attaching the panel here lets go of its last client, which may be
    // this cell's earlier proxy, reporting its end first.
    colorproxy_enable(link->proxy, &c);
    selectorShown = true;
    changeBegun = false;
    repaint();
}

void ColorCustomComponent::colorChangeCallback(void* data, long phase, const t_jrgba* c)
{
    auto* from = static_cast<ProxyLink*>(data);
    ColorCustomComponent* cell = from ? from->cell : nullptr;
    if (!cell)
        return;
    // The client hears each write at once and may delete the cell.
    juce::Component::SafePointer<juce::Component> alive(cell);
    cell->inProxyCall++;
    switch (phase) {
    case 1:
        cell->notifyBegin();
        if (alive && c)
            cell->handleColorChange(*c);
        break;
    case 2:
        if (c)
            cell->handleColorChange(*c);
        break;
    case 3:
        cell->notifyEnd();
        if (alive && c)
            cell->handleColorChange(*c);
        break;
    case 4:
        cell->notifyEnd();
        if (!alive)
            return;
        // The proxy reporting is freed later, not inside its report.
        if (cell->link == from) {
            free_link(cell->retired);
            cell->retired = cell->link;
            cell->link = nullptr;
        }
        cell->selectorShown = false;
        cell->repaint();
        break;
    default:
        break;
    }
    if (alive)
        cell->inProxyCall--;
}

void ColorCustomComponent::handleColorChange(const t_jrgba& c)
{
    juce::Component::SafePointer<juce::Component> alive(this);
    notifyBegin();
    DataViewComponent* v = getView();
    if (!alive || !v)
        return;
    t_atom values[4];
    atom_setfloat(values, c.red);
    atom_setfloat(values + 1, c.green);
    atom_setfloat(values + 2, c.blue);
    atom_setfloat(values + 3, c.alpha);
    v->setSectionCellValues(section, row, column, 4, values);
    if (alive)
        repaint();
}

void ColorCustomComponent::notifyBegin()
{
    if (changeBegun)
        return;
    changeBegun = true;
    if (DataViewComponent* v = getView())
        v->notifyBeginChange(section, row, column);
}

void ColorCustomComponent::notifyEnd()
{
    if (!changeBegun)
        return;
    changeBegun = false;
    if (DataViewComponent* v = getView())
        v->notifyEndChange(section, row, column);
}

juce::Image ColorCustomComponent::createColorBox()
{
    const int side = juce::jmax(1, getHeight());
    juce::Image box(juce::Image::ARGB, side, side, true);
    juce::Graphics g(box);
    g.fillAll(colour);
    g.setColour(juce::Colours::black);
    g.drawRect(0, 0, side, side, 1);
    return box;
}

void ColorCustomComponent::mouseDrag(const juce::MouseEvent& e)
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (!container || container->isDragAndDropActive())
        return;
    juce::Image image = createColorBox();
    image.multiplyAllAlphas(0.9f);
    t_symbol* text = jdrag_color_tostring(colour.getFloatRed(), colour.getFloatGreen(),
                                          colour.getFloatBlue(), colour.getFloatAlpha());
    // The image stays where the pointer took the cell.
    juce::Point<int> offset(-e.getMouseDownX(), -e.getMouseDownY());
    container->startDragging(utf8_string(text ? text->name : ""), this, juce::ScaledImage(image),
                             true, &offset);
}

bool ColorCustomComponent::isInterestedInDragSource(const SourceDetails& details)
{
    t_jdrag* drag = drag_of(details.description);
    if (!drag || !isEnabled())
        return false;
    jdrag_clearactions(drag);
    return all_of_role(drag, "attribute") || all_of_role(drag, "color");
}

void ColorCustomComponent::itemDragEnter(const SourceDetails&)
{
    dragOver = true;
    repaint();
}

void ColorCustomComponent::itemDragExit(const SourceDetails&)
{
    dragOver = false;
    repaint();
}

void ColorCustomComponent::itemDropped(const SourceDetails& details)
{
    juce::Component::SafePointer<juce::Component> alive(this);
    t_jdrag* drag = drag_of(details.description);
    // An attribute is taken only so that it is not dropped elsewhere.
    if (drag && !all_of_role(drag, "attribute") && all_of_role(drag, "color")) {
        if (t_object* source = jdrag_getobject((t_object*)drag, 0)) {
            long count = 0;
            t_atom* values = nullptr;
            object_attr_getvalueof(source, gensym("color"), &count, &values);
            t_jrgba c;
            if (count > 0 && values && atoms_to_jrgba(count, values, &c) == 0) {
                handleColorChange(c);
                if (alive)
                    notifyEnd();
            }
            if (values)
                sysmem_freeptr(values);
        }
    }
    if (!alive)
        return;
    dragOver = false;
    repaint();
}
