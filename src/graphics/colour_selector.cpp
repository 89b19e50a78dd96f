// colour_selector.cpp: the colour picker component and the shared swatch
// table with its file. The picker works in 8-bit toolkit colours; callers
// outside see jrgba.

#include "graphics/colour_selector.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/prefs_internal.h"
#include "kiv/atomarray.h"
#include "kiv/atoms.h"
#include "kiv/dictionary.h"
#include "kiv/json.h"
#include "kiv/juce_interop.h"
#include "kiv/objects.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "shell/kiv_application.h"
#include "toolkit/utf8_text.h"
#include "view/jdrag_internal.h"

namespace {

// The factory swatches as RRGGBB; 52 and 53 are given as fractions.
const unsigned kDefaultSwatches[SWATCHES_COUNT] = {
    0x000000, 0xFFFFFF, 0xDBDBDB, 0xD3D3D3, 0xB1B1B1, 0x898989, 0x5C5C5C, 0x424242,
    0xCF5F5F, 0xD35D8A, 0x97477C, 0xDF40B7, 0xED5CDD, 0xC154D7, 0x251360, 0x9D8DD3,
    0x671CB3, 0x522F74, 0x15406E, 0x156E69, 0x80B7C3, 0x0CE9E9, 0x3DA4B5, 0xADD1D1,
    0x88BF88, 0x8BD997, 0x51B552, 0x7AB551, 0xACD192, 0xC3D192, 0xD5DB8A, 0xEAEFAB,
    0xD7BD6E, 0x805C43, 0x6A3D1C, 0x685C0B, 0x781D8B, 0x644760, 0x956788, 0x836F7D,
    0x6B6F85, 0x6B8585, 0x5F705A, 0x24401C, 0x7E6C81, 0xED95FF, 0x5A5685, 0xF1E968,
    0xFF569E, 0x361120, 0x314819, 0x362211, 0x000000, 0x000000, 0xD3BCD5, 0xBD2FC1,
};

// The swatches of the preferences folder, read once and written at shutdown.
const char kSwatchFile[] = "swatches.kivswatches";

// Shared by the pickers in the program: a colour stored through one picker is what another reads
// at its next paint. Entries hold fractions 0..1 and are reached through swatches_palette(), which
// fills in the factory colours first.
t_jrgba s_swatches_palette[SWATCHES_COUNT];
// Set at the start of the first swatches_init(), whether or not a file could be read, so the
// preferences folder is tried once.
bool s_swatches_inited = false;
// True while the table holds changes that the preferences file lacks. swatches_shutdown() writes
// nothing unless this is set.
bool s_swatches_dirty = false;
// The number format last chosen in a picker: 1 for 0-255, 2 for 0-1, 3 for hex. A new picker
// starts with it and uses it minus one as a button index, so it has to stay within 1..3;
// setDisplayMode() clamps before storing.
int s_swatches_displaymode = 2;
bool s_swatches_defaults_set = false;

// Rounds a channel byte to six decimals, so 0xDB (219) becomes 219 / 255 = 0.858824. Turning that
// back into a byte still gives 219, since the rounding error is far smaller than one step of
// 1/255.
double six_places(unsigned byte) { return std::round(byte / 255.0 * 1e6) / 1e6; }

// Overwrites the whole table with opaque factory colours. The loop also fills 52 and 53, as black
// from their placeholder entries, so the two fractional colours must be assigned after it.
void swatches_set_defaults()
{
    for (int i = 0; i < SWATCHES_COUNT; i++) {
        unsigned c = kDefaultSwatches[i];
        s_swatches_palette[i] = {six_places((c >> 16) & 255), six_places((c >> 8) & 255),
                                 six_places(c & 255), 1.0};
    }
    s_swatches_palette[52] = {0.96, 0.44, 0.48, 1.0};
    s_swatches_palette[53] = {0.28, 0.92, 0.64, 1.0};
    s_swatches_defaults_set = true;
}

double clamp01(double x) { return x < 0 ? 0 : x > 1 ? 1 : x; }

juce::Colour hsb(float h, float s, float v) { return juce::Colour::fromHSV(h, s, v, 1.f); }

// Blends the colour into both square colours before drawing. An opaque colour therefore gives a
// flat area, while a translucent one lets the checks show through in proportion to its
// transparency.
void paint_checkerboard(juce::Graphics& g, juce::Rectangle<int> area, int cell, juce::Colour over)
{
    g.fillCheckerBoard(area.toFloat(), (float)cell, (float)cell,
                       juce::Colour(221, 221, 221).overlaidWith(over),
                       juce::Colours::white.overlaidWith(over));
}

}  // namespace

// ---- the parts ----

class JColourSpaceView : public juce::Component {
public:
    // The edge is a margin of e pixels around the colour field. The marker is 2 * e wide and high,
    // so it can be centred on the field's outermost colours without leaving the component.
    JColourSpaceView(JColourSelector& o, int e) : owner(o), edge(e)
    {
        addAndMakeVisible(marker);
        // Clicks on the marker fall through to this view; otherwise pressing on the current spot
        // would not start a drag.
        marker.setInterceptsMouseClicks(false, false);
        setMouseCursor(juce::MouseCursor::CrosshairCursor);
    }
    void paint(juce::Graphics& g) override
    {
        const int W = getWidth(), H = getHeight(), e = edge;
        auto clip = g.getClipBounds();
        // The start is rounded down to even and the end up to odd, so the 2 by 2 blocks sit on the
        // same grid whatever the clip is, and a partial repaint matches its surroundings. With e =
        // 7 the first x is 6, where s would fall just below 0; jlimit brings it back to 0.
        const int x0 = juce::jmax(clip.getX(), e) & ~1, x1 = juce::jmin(clip.getRight(), W - e) | 1;
        const int y0 = juce::jmax(clip.getY(), e) & ~1, y1 = juce::jmin(clip.getBottom(), H - e) | 1;
        const float sw = (float)juce::jmax(1, W - 2 * e), sh = (float)juce::jmax(1, H - 2 * e);
        for (int y = y0; y < y1; y += 2)
            for (int x = x0; x < x1; x += 2) {
                float s = juce::jlimit(0.f, 1.f, (float)(x - e) / sw);
                float v = juce::jlimit(0.f, 1.f, 1.f - (float)(y - e) / sh);
                g.setColour(hsb(owner.h, s, v));
                g.fillRect(x, y, 2, 2);
            }
        // Remembers which hue the field was painted with, so that refresh() can tell a hue change
        // from a mere move of the marker.
        lastHue = owner.h;
    }
    void mouseDown(const juce::MouseEvent& ev) override { mouseDrag(ev); }
    void mouseDrag(const juce::MouseEvent& ev) override
    {
        const float sw = (float)juce::jmax(1, getWidth() - 2 * edge);
        const float sh = (float)juce::jmax(1, getHeight() - 2 * edge);
        owner.setSV((float)(ev.x - edge) / sw, 1.f - (float)(ev.y - edge) / sh);
    }
    // Saturation and brightness move only the marker; the costly field is repainted when the hue
    // differs from the painted one. The marker's corner is s * (width - 2 * e), which puts its
    // centre e further in: with width 214, e = 7 and s = 0.5 the corner is 100 and the centre 107,
    // the pixel that mouseDrag() maps back to 0.5.
    void refresh()
    {
        if (owner.h != lastHue)
            repaint();
        const int e = edge;
        marker.setBounds(juce::roundToInt(owner.s * (float)(getWidth() - 2 * e)),
                         juce::roundToInt((1.f - owner.v) * (float)(getHeight() - 2 * e)), 2 * e,
                         2 * e);
    }
    void resized() override { refresh(); }

private:
    // A dark ring around a light one, so that the marker stands out on both bright and dark parts
    // of the field.
    struct Marker : juce::Component {
        void paint(juce::Graphics& g) override
        {
            auto r = getLocalBounds().toFloat();
            g.setColour(juce::Colour::greyLevel(0.1f));
            g.drawEllipse(r.reduced(1.f), 1.f);
            g.setColour(juce::Colour::greyLevel(0.9f));
            g.drawEllipse(r.reduced(2.f), 1.f);
        }
    } marker;
    JColourSelector& owner;
    int edge;
    // Starts outside the hue range 0..1, so the first refresh() asks for a paint whatever the hue
    // is.
    float lastHue = -1.f;
};

// The vertical hue strip: hue 0 at the top, 1 at the bottom, both red. It paints one row per pixel
// inside the margin and does not depend on the current colour, so refresh() has only the marker to
// move.
class JHueSelectorComp : public juce::Component {
public:
    JHueSelectorComp(JColourSelector& o, int e) : owner(o), edge(e)
    {
        addAndMakeVisible(marker);
        marker.setInterceptsMouseClicks(false, false);
    }
    void paint(juce::Graphics& g) override
    {
        const int W = getWidth(), H = getHeight(), e = edge;
        auto clip = g.getClipBounds();
        const float span = (float)juce::jmax(1, H - 2 * e);
        for (int y = juce::jmin(clip.getBottom(), H - e) - 1; y >= juce::jmax(e, clip.getY()); --y) {
            g.setColour(hsb((float)(y - e) / span, 1.f, 1.f));
            g.fillRect(e, y, W - 2 * e, 1);
        }
    }
    void mouseDown(const juce::MouseEvent& ev) override { mouseDrag(ev); }
    void mouseDrag(const juce::MouseEvent& ev) override
    {
        // The position may lie outside the strip during a drag; setHue() clamps it, so dragging
        // past an end holds the hue at 0 or 1.
        owner.setHue((float)(ev.y - edge) / (float)juce::jmax(1, getHeight() - 2 * edge));
    }
    void refresh()
    {
        marker.setBounds(0, juce::roundToInt(owner.h * (float)(getHeight() - 2 * edge)),
                         getWidth(), 2 * edge);
    }
    void resized() override { refresh(); }

private:
    struct Marker : juce::Component {
        void paint(juce::Graphics& g) override
        {
            const float W = (float)getWidth(), H = (float)getHeight();
            juce::Path p;
            p.addTriangle(1.f, 1.f, 0.3f * W, 0.5f * H, 1.f, H - 1.f);
            p.addTriangle(W - 1.f, 1.f, 0.7f * W, 0.5f * H, W - 1.f, H - 1.f);
            g.setColour(juce::Colours::white.withAlpha(0.75f));
            g.fillPath(p);
            g.setColour(juce::Colours::black.withAlpha(0.75f));
            g.strokePath(p, juce::PathStrokeType(1.2f));
        }
    } marker;
    JColourSelector& owner;
    int edge;
};

// The preview of the current colour, which is also a drag source: dragging from it carries the
// colour as text.
class ColourDisplayComp : public juce::Component {
public:
    explicit ColourDisplayComp(JColourSelector& o) : owner(o) {}
    void paint(juce::Graphics& g) override
    {
        paint_checkerboard(g, getLocalBounds(), 10, owner.getCurrentColour());
    }
    void mouseDrag(const juce::MouseEvent& e) override
    {
        auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
        // Drag events keep coming while the button is held, so a running drag must not be started
        // again. The two-pixel threshold keeps a slightly shaky click from becoming a drag.
        if (!container || container->isDragAndDropActive() || e.getDistanceFromDragStart() < 2)
            return;
        const juce::Colour c = owner.getCurrentColour();
        juce::Image img(juce::Image::ARGB, 16, 16, true);
        {
            juce::Graphics ig(img);
            ig.fillAll(c.withMultipliedAlpha(0.9f));
            ig.setColour(juce::Colours::black.withMultipliedAlpha(0.9f));
            ig.drawRect(0, 0, 16, 16, 1);
        }
        t_symbol* text = jdrag_color_tostring(c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(),
                                              c.getFloatAlpha());
        juce::Point<int> offset(-e.getMouseDownX(), -e.getMouseDownY());
        container->startDragging(utf8_string(text ? text->name : ""), this,
                                 juce::ScaledImage(img), true, &offset);
    }

private:
    JColourSelector& owner;
};

// The id is the button's place in the row counted from 1: 1 to 3 are the number formats, 4 is
// store, 5 load and 6 save. buttonClicked() works from this id, so the translated labels can
// change freely.
ColourTextButton::ColourTextButton(const juce::String& label, int id) : juce::TextButton(label), modeId(id) {}

void ColourTextButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    auto& lf = getLookAndFeel();
    lf.drawButtonBackground(g, *this,
                            findColour(getToggleState() ? buttonOnColourId : buttonColourId),
                            highlighted, down);
    juce::Font font(11.f, juce::Font::bold);
    // The bold toolkit font set above stays in use when the named font can't be had. The font is
    // copied by value before jfont_destroy(), so the drawing below does not depend on a pointer
    // obtained from f.
    if (t_jfont* f = jfont_create("Arial", 0, 1, 11.)) {
        if (juce::Font* jf = jfont_get_juce_font(f))
            font = *jf;
        jfont_destroy(f);
    }
    g.setFont(font);
    g.setColour(findColour(getToggleState() ? textColourOnId : textColourOffId)
                    .withMultipliedAlpha(isEnabled() ? 1.f : 0.5f));
    g.drawFittedText(getButtonText(), getLocalBounds().reduced(2, 0),
                     juce::Justification::centred, 1);
}

// The slider works in whole byte values 0..255 in every display mode; the mode changes just the
// text. The look and feel set here is taken off again in the picker's destructor.
JColourComponentSlider::JColourComponentSlider(const juce::String& name, JColourSelector& o)
    : juce::Slider(name), owner(o)
{
    setLookAndFeel(&KivApplication::lookAndFeel());
    setRange(0.0, 255.0, 1.0);
}

// Formats the byte in the owner's current mode: 204 reads "204" in mode 1, "0.80" in mode 2 (204 /
// 255) and "CC" in mode 3.
juce::String JColourComponentSlider::getTextFromValue(double value)
{
    char text[32];
    switch (owner.getDisplayMode()) {
    case 1:
        std::snprintf(text, sizeof text, "%d", (int)value);
        break;
    case 2:
        std::snprintf(text, sizeof text, "%.2f", value / 255.0);
        break;
    case 3:
        std::snprintf(text, sizeof text, "%X", (unsigned)(int)value);
        break;
    default:
        text[0] = 0;
    }
    return text;
}

// The reverse of getTextFromValue(), giving a value on the 0..255 scale: "204", "0.8" and "CC" all
// give 204 in their own modes. Numbers out of range are clamped, so "300" gives 255 in mode 1, and
// text that is no number parses as 0.
double JColourComponentSlider::getValueFromText(const juce::String& text)
{
    const std::string t = text.trim().toStdString();
    switch (owner.getDisplayMode()) {
    case 1:
        return juce::jlimit(0.0, 255.0, (double)std::strtol(t.c_str(), nullptr, 10));
    case 3:
        return juce::jlimit(0.0, 255.0, (double)std::strtol(t.c_str(), nullptr, 16));
    case 2:
        return clamp01(std::strtod(t.c_str(), nullptr)) * 255.0;
    default:
        return 0.0;
    }
}

SwatchComponent::SwatchComponent(JColourSelector& o, int i) : owner(o), index(i) {}

void SwatchComponent::mouseEnter(const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void SwatchComponent::mouseExit(const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void SwatchComponent::mouseDown(const juce::MouseEvent&) { click(); }

// In storing mode a click writes the current colour into this swatch, and the mode ends, so one
// press of the store button is good for one swatch. Otherwise the swatch becomes the current
// colour, with listeners told.
void SwatchComponent::click()
{
    if (owner.getStoringMode()) {
        owner.turnOffStoringMode();
        owner.setSwatchColour(index, owner.getCurrentColour());
        repaint();
    } else {
        owner.setCurrentColour(owner.getSwatchColour(index), false);
    }
}

void SwatchComponent::paint(juce::Graphics& g)
{
    auto area = getLocalBounds();
    // The black frame and the shrunken swatch mark where a click would store rather than pick.
    if (owner.getStoringMode() && hover) {
        g.setColour(juce::Colours::black);
        g.drawRect(area, 1);
        area = area.reduced(2);
    }
    const juce::Colour c = owner.getSwatchColour(index);
    paint_checkerboard(g, area, 6, c);
    if (hover) {
        g.setColour(c.contrasting());
        g.setFont(juce::Font(10.f, juce::Font::bold));
        g.drawSingleLineText(juce::String(index + 1), 3, 9);
    }
}

// ---- the picker ----

JColourSelector::JColourSelector(int f, int gap, int colourSpaceGap) : flags(f), edgeGap(gap)
{
    updateHSV();
    // Must be set before the sliders are made, because they ask their owner for the mode when they
    // format their text.
    displayMode = s_swatches_displaymode;
    if (flags & showSliders) {
        const char* names[4] = {"red", "green", "blue", "alpha"};
        for (int i = 0; i < 4; i++) {
            sliders[i] =
                std::make_unique<JColourComponentSlider>(utf8_string(str_tr(names[i])), *this);
            sliders[i]->setSliderStyle(juce::Slider::LinearBar);
            addChildComponent(*sliders[i]);
            // The alpha slider is made even without showAlpha and merely left hidden, since
            // update() and sliderValueChanged() test the first slider and then use all four.
            sliders[i]->setVisible(i < 3 || (flags & showAlpha));
            sliders[i]->addListener(this);
        }
    }
    if (flags & showColourSpace) {
        colourSpace = std::make_unique<JColourSpaceView>(*this, colourSpaceGap);
        hueSelector = std::make_unique<JHueSelectorComp>(*this, colourSpaceGap);
        addAndMakeVisible(*colourSpace);
        addAndMakeVisible(*hueSelector);
    }
    if (flags & showButtons) {
        const char* labels[6] = {"0-255", "0-1", "hex", str_tr("store"), str_tr("load"),
                                 str_tr("save")};
        for (int i = 0; i < 6; i++) {
            buttons[i] = std::make_unique<ColourTextButton>(utf8_string(labels[i]), i + 1);
            // The three formats and store are toggles that keep a lit state; load and save are
            // plain push buttons.
            if (i < 4)
                buttons[i]->setClickingTogglesState(true);
            buttons[i]->addListener(this);
            addAndMakeVisible(*buttons[i]);
        }
        buttons[displayMode - 1]->setToggleState(true, juce::dontSendNotification);
    }
    if (flags & showPreview) {
        preview = std::make_unique<ColourDisplayComp>(*this);
        addAndMakeVisible(*preview);
    }
    update();
}

// Runs before the slider members are destroyed. JUCE expects components to let go of a shared look
// and feel rather than stay registered with it.
JColourSelector::~JColourSelector()
{
    for (auto& sl : sliders)
        if (sl)
            sl->setLookAndFeel(nullptr);
}

juce::Component* JColourSelector::getPreview() const { return preview.get(); }

// Needed when a colour arrives as RGB. setHue() and setSV() leave it out on purpose, because they
// already hold the exact values.
void JColourSelector::updateHSV() { colour.getHSB(h, s, v); }

// Takes a colour from a caller, a swatch or the sliders. With suppress set, the parts are
// refreshed but listeners are not told. An equal colour returns before the flag is stored;
// otherwise the flag would linger and swallow the next real change.
void JColourSelector::setCurrentColour(juce::Colour c, bool suppress)
{
    if (!(flags & showAlpha))
        c = c.withAlpha((juce::uint8)255);
    if (c == colour)
        return;
    colour = c;
    updateHSV();
    suppressNextChange = suppress;
    update();
}

juce::Colour JColourSelector::getCurrentColour() const
{
    return (flags & showAlpha) ? colour : colour.withAlpha((juce::uint8)255);
}

void JColourSelector::setHue(float nh)
{
    nh = juce::jlimit(0.f, 1.f, nh);
    if (nh == h)
        return;
    // Hue, saturation and value are kept as floats and not derived again from the 8-bit colour.
    // For a grey (s = 0) the new hue leaves the RGB unchanged, and reading it back would give hue
    // 0 and throw the marker to the top.
    h = nh;
    colour = juce::Colour(h, s, v, colour.getFloatAlpha());
    update();
}

void JColourSelector::setSV(float ns, float nv)
{
    ns = juce::jlimit(0.f, 1.f, ns);
    nv = juce::jlimit(0.f, 1.f, nv);
    if (ns == s && nv == v)
        return;
    s = ns;
    v = nv;
    colour = juce::Colour(h, s, v, colour.getFloatAlpha());
    update();
}

// The common end of each colour change: it brings the parts in line with the colour, then tells
// listeners unless this one change was suppressed. The sliders are set without notification; a
// callback would go through sliderValueChanged() and back into setCurrentColour().
void JColourSelector::update()
{
    if (sliders[0]) {
        const juce::uint8 bytes[4] = {colour.getRed(), colour.getGreen(), colour.getBlue(),
                                      colour.getAlpha()};
        for (int i = 0; i < 4; i++)
            sliders[i]->setValue((double)bytes[i], juce::dontSendNotification);
    }
    if (colourSpace) {
        colourSpace->refresh();
        hueSelector->refresh();
    }
    if (preview)
        preview->repaint();
    if (suppressNextChange)
        suppressNextChange = false;
    else
        sendChangeMessage();
}

void JColourSelector::sliderValueChanged(juce::Slider*)
{
    if (!sliders[0])
        return;
    setCurrentColour(juce::Colour((juce::uint8)sliders[0]->getValue(),
                                  (juce::uint8)sliders[1]->getValue(),
                                  (juce::uint8)sliders[2]->getValue(),
                                  (juce::uint8)sliders[3]->getValue()),
                     false);
}

// Besides this picker's sliders, the choice is kept in the shared variable, so pickers made later
// start in the same format. Pickers already open keep theirs.
void JColourSelector::setDisplayMode(int mode)
{
    displayMode = juce::jlimit(1, 3, mode);
    s_swatches_displaymode = displayMode;
    for (auto& sl : sliders)
        if (sl)
            sl->updateText();
}

void JColourSelector::buttonClicked(juce::Button* b)
{
    auto* mb = dynamic_cast<ColourTextButton*>(b);
    if (!mb)
        return;
    const int n = mb->modeId;
    if (n >= 1 && n <= 3) {
        // The click has already toggled the button, so pressing the lit format would switch it
        // off. Turning it back on keeps exactly one of the three lit.
        if (n == displayMode) {
            mb->setToggleState(true, juce::dontSendNotification);
            return;
        }
        for (int i = 0; i < 3; i++)
            if (buttons[i] && i != n - 1)
                buttons[i]->setToggleState(false, juce::dontSendNotification);
        setDisplayMode(n);
    } else if (n == 4) {
        // Follows the toggle, so a second press cancels storing. The repaint clears the frame that
        // a hovered swatch may still show.
        storingMode = mb->getToggleState();
        if (!storingMode)
            repaint();
    } else if (n == 5) {
        loadFile();
    } else if (n == 6) {
        saveFile();
    }
}

void JColourSelector::turnOffStoringMode()
{
    storingMode = false;
    // The synchronous notification goes through buttonClicked(), which sees the toggle off and
    // repaints. When the button is already off, nothing is sent.
    if (buttons[3])
        buttons[3]->setToggleState(false, juce::sendNotificationSync);
}

void JColourSelector::mouseDown(const juce::MouseEvent&)
{
    dragStartX = getX();
    dragStartY = getY();
}

void JColourSelector::mouseDrag(const juce::MouseEvent& e)
{
    // The distance counts from the mouse press, so it is added to the position saved there; adding
    // it to the current position would pile up with every event. A picker in box mode stays where
    // its box puts it.
    if (!boxMode)
        setTopLeftPosition(dragStartX + e.getDistanceFromDragStartX(),
                           dragStartY + e.getDistanceFromDragStartY());
}

void JColourSelector::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour::greyLevel(0.9f));
    if (flags & showSliders) {
        g.setColour(juce::Colours::black);
        g.setFont(juce::Font("Arial", 11.f, juce::Font::plain));
        for (auto& sl : sliders)
            if (sl && sl->isVisible())
                g.drawText(sl->getName() + ":", 0, sl->getY(), sl->getX() - 8, sl->getHeight(),
                           juce::Justification::centredRight, true);
    }
    if (!boxMode) {
        g.setColour(juce::Colours::black);
        g.drawRect(getLocalBounds(), 1);
    }
}

bool JColourSelector::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey) {
        inputAttemptWhenModal();
        return true;
    }
    return false;
}

void JColourSelector::focusLost(FocusChangeType)
{
    // The check includes child components, so moving the focus into a slider's text field does not
    // close the picker.
    if (!hasKeyboardFocus(true))
        inputAttemptWhenModal();
}

void JColourSelector::inputAttemptWhenModal()
{
    if (isCurrentlyModal(false)) {
        getProperties().set("ignoreModalExitEvent", true);
        exitModalState(0);
    }
}

// Places the picker by the anchor, inside the user area of the anchor's display, and shows it as
// its own window. Where modal loops are permitted, the call blocks until inputAttemptWhenModal()
// ends it; elsewhere it returns 0 at once.
int JColourSelector::showAt(juce::Component* anchor)
{
    if (!anchor)
        return 0;
    auto screen = anchor->getScreenBounds();
    auto limit = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(screen.getPosition());
    t_rect moving{0, 0, (double)getWidth(), (double)getHeight()};
    t_rect near{(double)screen.getX(), (double)screen.getY(), (double)screen.getWidth(),
                (double)screen.getHeight()};
    t_rect inside{0, 0, 0, 0};
    if (limit) {
        auto a = limit->userArea;
        inside = {(double)a.getX(), (double)a.getY(), (double)a.getWidth(), (double)a.getHeight()};
    }
    jgraphics_position_one_rect_near_another_rect_but_keep_inside_a_third_rect(&moving, &near,
                                                                               &inside);
    setTopLeftPosition((int)moving.x, (int)moving.y);
    addToDesktop(juce::ComponentPeer::windowHasDropShadow);
    setVisible(true);
#if JUCE_MODAL_LOOPS_PERMITTED
    return runModalLoop();
#else
    return 0;
#endif
}

// Fixed parts are reserved from the bottom and the colour field takes the rest. For 300 by 420
// with all parts, alpha, gap 4 and 56 swatches: swatches 7 * 22 + 8 = 162, sliders 92, buttons 24,
// preview 38, so the field is 420 - 278 - 38 - 4 = 100 high and ends at y = 138. Sliders then run
// to 230, buttons start at 234, and the swatch rows go from 262 to 416.
void JColourSelector::resized()
{
    const int W = getWidth(), H = getHeight(), g = edgeGap;
    const int S = getNumSwatches();
    const int swatchSpace = S > 0 ? ((S + 7) / 8) * 22 + 2 * g : 0;
    const int n = 3 + ((flags & showAlpha) ? 1 : 0);
    const int sliderSpace = (flags & showSliders) ? juce::jmin(22 * n + g, proportionOfHeight(0.3f)) : 0;
    const int buttonSpace = (flags & showButtons) ? g + 20 : 0;
    topSpace = (flags & showPreview) ? juce::jmin(30 + 2 * g, proportionOfHeight(0.2f)) : g;
    int y = topSpace;
    if (flags & showColourSpace) {
        const int hueWidth = juce::jmin(50, proportionOfWidth(0.15f));
        colourSpace->setBounds(g, topSpace, W - g - hueWidth - 4,
                               H - (swatchSpace + sliderSpace + buttonSpace) - topSpace - g);
        const int hx = colourSpace->getRight() + 4;
        hueSelector->setBounds(hx, topSpace, W - g - hx, colourSpace->getHeight());
        y = H - (swatchSpace + sliderSpace + buttonSpace) - g;
    }
    if (flags & showSliders) {
        const int sh = juce::jmax(4, sliderSpace / n);
        for (int i = 0; i < n; i++) {
            sliders[i]->setBounds(proportionOfWidth(0.2f), y, proportionOfWidth(0.72f), sh - 2);
            y += sh;
        }
    }
    if (flags & showButtons) {
        const int by = y + g;
        buttons[0]->setBounds(2 * g, by, 47, 20);
        buttons[1]->setBounds(2 * g + 50, by, 37, 20);
        buttons[2]->setBounds(2 * g + 90, by, 37, 20);
        buttons[3]->setBounds(W - 2 * g - 150, by, 47, 20);
        buttons[4]->setBounds(W - 2 * g - 100, by, 47, 20);
        buttons[5]->setBounds(W - 2 * g - 50, by, 47, 20);
        y += 2 * g + 20;
    }
    if (flags & showPreview)
        preview->setBounds(2 * g, 2 * g, W - 4 * g, topSpace - 4 * g);
    // The swatch components are made on the first layout and again only if the count changes;
    // other layouts just move them.
    if ((int)swatches.size() != S) {
        swatches.clear();
        for (int i = 0; i < S; i++) {
            swatches.push_back(std::make_unique<SwatchComponent>(*this, i));
            addAndMakeVisible(*swatches.back());
        }
    }
    const int c = (W - 16) / 8;
    int x = 8;
    y += g;
    for (int i = 0; i < S; i++) {
        swatches[(size_t)i]->setBounds(x + 2, y + 2, c - 4, 18);
        if (i % 8 == 7) {
            x = 8;
            y += 22;
        } else {
            x += c;
        }
    }
}

// Exports a copy. The dirty flag is left alone, so unsaved changes still go to the preferences
// file at shutdown.
void JColourSelector::saveFile()
{
    char name[512] = "untitled.kivswatches";
    short path = 0;
    t_fourcc type = 0;
    t_fourcc types[1] = {KIV_FOURCC('J', 'S', 'O', 'N')};
    if (saveasdialog_extended(name, &path, &type, types, 1) == 0)
        swatches_write(name, path);
}

void JColourSelector::loadFile()
{
    char name[512] = "";
    short path = 0;
    t_fourcc type = 0;
    t_fourcc types[1] = {KIV_FOURCC('J', 'S', 'O', 'N')};
    if (open_dialog(name, &path, &type, types, 1) != 0)
        return;
    swatches_read(name, path);
    // Loading marks the table changed even when the file was unusable, so
    // shutdown keeps what the user now sees.
    s_swatches_dirty = true;
    update();
    repaint();
}

// ---- the picker with swatches ----

ColourSelectorWithSwatches::ColourSelectorWithSwatches(int f, int gap, int colourSpaceGap)
    : JColourSelector(f, gap, colourSpaceGap)
{
    setOpaque(true);
    setWantsKeyboardFocus(true);
    setBroughtToFrontOnMouseClick(true);
    setMouseClickGrabsKeyboardFocus(true);
    setName("Colour");
    // Triggers the first layout. It belongs here and not in the base constructor, because virtual
    // calls made there would not reach this class's swatch methods.
    setSize(300, 420);
}

int ColourSelectorWithSwatches::getNumSwatches() const
{
    swatches_init();
    return SWATCHES_COUNT;
}

juce::Colour ColourSelectorWithSwatches::getSwatchColour(int index) const
{
    if (index < 0 || index >= SWATCHES_COUNT)
        return juce::Colours::black;
    return juce_color_from_jrgba(&swatches_palette()[index]);
}

void ColourSelectorWithSwatches::setSwatchColour(int index, const juce::Colour& c)
{
    if (index < 0 || index >= SWATCHES_COUNT)
        return;
    // Goes through bytes, so a stored channel is a multiple of 1/255. The flag set below is what
    // gets the change written at shutdown.
    swatches_palette()[index] = {c.getRed() / 255.0, c.getGreen() / 255.0, c.getBlue() / 255.0,
                                 c.getAlpha() / 255.0};
    s_swatches_dirty = true;
}

// ---- the swatch table ----

extern "C" t_jrgba* swatches_palette(void)
{
    if (!s_swatches_defaults_set)
        swatches_set_defaults();
    return s_swatches_palette;
}

extern "C" void swatches_init(void)
{
    if (s_swatches_inited)
        return;
    s_swatches_inited = true;
    // The defaults go in before any file is read, because a read replaces just the entries it can
    // use. If no preferences folder is found, they are what remains.
    swatches_palette();
    short path = 0;
    if (preferences_path("", 1, &path))
        return;
    // A file of no swatches is kept aside by the save that would replace
    // it; the older file is only ever read.
    const long read = swatches_read(kSwatchFile, path);
    prefs_setunreadable(kSwatchFile, path, read && prefs_hasfile(kSwatchFile, path));
    // The older file is tried when the current one is missing or has no swatch list. Later saves
    // still go to the current name.
    if (read)
        swatches_read("swatches.kivpref", path);
}

// Returns 0 once the file has a non-empty "swatches" list, even if some entries are skipped, and
// -1 otherwise with the table untouched. Entries go by position: a bad third entry leaves swatch 3
// as it was and the fourth still lands in swatch 4. A shorter list leaves the tail alone, and
// surplus entries are ignored.
extern "C" long swatches_read(const char* name, short path)
{
    t_dictionary* d = nullptr;
    if (!name || dictionary_read(name, path, &d) != 0 || !d)
        return -1;
    long ac = 0;
    t_atom* av = nullptr;
    long result = -1;
    if (dictionary_getatoms(d, gensym("swatches"), &ac, &av) == 0 && ac > 0) {
        t_jrgba* table = swatches_palette();
        for (long i = 0; i < ac && i < SWATCHES_COUNT; i++) {
            if (atom_gettype(av + i) != A_OBJ)
                continue;
            auto* entry = (t_dictionary*)atom_getobj(av + i);
            if (!entry || object_classname((t_object*)entry) != gensym("dictionary"))
                continue;
            long cc = 0;
            t_atom* cv = nullptr;
            if (dictionary_getatoms(entry, gensym("color"), &cc, &cv) != 0 || cc < 4)
                continue;
            bool numbers = true;
            for (int k = 0; k < 4; k++)
                numbers = numbers && (atom_gettype(cv + k) == A_FLOAT || atom_gettype(cv + k) == A_LONG);
            if (!numbers)
                continue;
            // Outside input: colour channels stay within 0..1.
            table[i] = {clamp01(atom_getfloat(cv)), clamp01(atom_getfloat(cv + 1)),
                        clamp01(atom_getfloat(cv + 2)), clamp01(atom_getfloat(cv + 3))};
        }
        result = 0;
    }
    // Freed after the loop, when the numbers have been copied into the table as plain values.
    object_free(d);
    return result;
}

extern "C" long swatches_write(const char* name, short path)
{
    t_dictionary* d = dictionary_new();
    if (!d)
        return -1;
    t_atomarray* list = atomarray_new(0, nullptr);
    if (!list) {
        object_free(d);
        return -1;
    }
    // The list is to free its entry dictionaries along with itself. Once it has been appended to
    // d, the single object_free(d) below is the only release made here.
    atomarray_flags(list, ATOMARRAY_FLAG_FREECHILDREN);
    const t_jrgba* table = swatches_palette();
    for (int i = 0; i < SWATCHES_COUNT; i++) {
        t_dictionary* entry = dictionary_new();
        if (!entry)
            continue;
        t_atom c[4];
        atom_setfloat(c, table[i].red);
        atom_setfloat(c + 1, table[i].green);
        atom_setfloat(c + 2, table[i].blue);
        atom_setfloat(c + 3, table[i].alpha);
        dictionary_appendatoms(entry, gensym("color"), 4, c);
        t_atom a;
        atom_setobj(&a, entry);
        atomarray_appendatom(list, &a);
    }
    dictionary_appendatomarray(d, gensym("swatches"), (t_object*)list);
    long err = prefs_writedictionary(d, name, path);
    object_free(d);
    return err;
}

extern "C" void swatches_shutdown(void)
{
    if (!s_swatches_dirty)
        return;
    short path = 0;
    if (preferences_path("", 1, &path))
        return;
    // The flag is cleared only after a successful write, so after a failure the table still counts
    // as changed and another call tries again.
    if (swatches_write(kSwatchFile, path) == 0)
        s_swatches_dirty = false;
}

extern "C" long swatches_isdirty(void) { return s_swatches_dirty; }

// Puts the table back to the factory state in memory alone. With the dirty flag cleared, a
// following shutdown leaves the file on disk as it is.
extern "C" void swatches_reset(void)
{
    swatches_set_defaults();
    s_swatches_dirty = false;
    // As if read: no file of the preferences folder comes in.
    s_swatches_inited = true;
    s_swatches_displaymode = 2;
}

extern "C" int swatches_displaymode(void) { return s_swatches_displaymode; }
