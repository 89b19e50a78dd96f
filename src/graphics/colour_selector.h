// colour_selector.h: the colour picker component (hue and brightness field,
// sliders in three number formats, a grid of swatches) and the swatch table
// every picker of the process shares.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "kiv/jgraphics.h"

class JColourSpaceView;
class JHueSelectorComp;
class JColourComponentSlider;
class ColourDisplayComp;
class SwatchComponent;

// A mode button remembers which mode (1-6) it stands for.
class ColourTextButton : public juce::TextButton {
public:
    ColourTextButton(const juce::String& label, int id);
    // The look draws the button; the label is Arial 11 bold whatever the
    // look's button font.
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
    int modeId;
};

class JColourSelector : public juce::Component,
                        public juce::ChangeBroadcaster,
                        public juce::Slider::Listener,
                        public juce::Button::Listener {
public:
    enum { showAlpha = 1, showPreview = 2, showSliders = 4, showColourSpace = 8, showButtons = 16 };

    JColourSelector(int flags, int edgeGap, int colourSpaceGap);
    ~JColourSelector() override;

    virtual int getNumSwatches() const { return 0; }
    virtual juce::Colour getSwatchColour(int) const { return juce::Colours::black; }
    virtual void setSwatchColour(int, const juce::Colour&) {}
    void buttonStateChanged(juce::Button*) override {}
    void buttonClicked(juce::Button* b) override;
    void sliderValueChanged(juce::Slider* s) override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent&) override {}
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void focusLost(FocusChangeType cause) override;
    void resized() override;
    void inputAttemptWhenModal() override;

    void setCurrentColour(juce::Colour colour, bool suppress);
    juce::Colour getCurrentColour() const;
    void setHue(float h);
    void setSV(float s, float v);
    void update();
    void turnOffStoringMode();
    void setDisplayMode(int mode);
    int getDisplayMode() const { return displayMode; }
    bool getStoringMode() const { return storingMode; }
    void setBoxMode(bool on) { boxMode = on; }
    bool getBoxMode() const { return boxMode; }
    int showAt(juce::Component* anchor);
    void saveFile();
    void loadFile();

    // Reached by the parts: the hue, saturation and brightness they edit.
    float h = 0.f, s = 0.f, v = 1.f;

    // For tests and the colour panel: the parts, null when not shown.
    JColourComponentSlider* getSlider(int i) const { return sliders[i].get(); }
    ColourTextButton* getModeButton(int i) const { return buttons[i].get(); }
    SwatchComponent* getSwatch(int i) const { return (size_t)i < swatches.size() ? swatches[(size_t)i].get() : nullptr; }
    juce::Component* getPreview() const;
    int getTopSpace() const { return topSpace; }

private:
    juce::Colour colour{juce::Colours::white};
    std::unique_ptr<JColourComponentSlider> sliders[4];
    std::unique_ptr<ColourTextButton> buttons[6];
    std::unique_ptr<JColourSpaceView> colourSpace;
    std::unique_ptr<JHueSelectorComp> hueSelector;
    std::unique_ptr<ColourDisplayComp> preview;
    std::vector<std::unique_ptr<SwatchComponent>> swatches;
    int flags;
    int topSpace = 0, edgeGap;
    bool storingMode = false;
    int displayMode = 2;
    bool boxMode = false;
    bool suppressNextChange = false;
    int dragStartX = 0, dragStartY = 0;

    void updateHSV();
};

// The picker with the 56 shared swatches; the swatch file is read when the
// first picker asks for them.
class ColourSelectorWithSwatches : public JColourSelector {
public:
    ColourSelectorWithSwatches(int flags, int edgeGap, int colourSpaceGap);
    int getNumSwatches() const override;
    juce::Colour getSwatchColour(int index) const override;
    void setSwatchColour(int index, const juce::Colour& colour) override;
};

class JColourComponentSlider : public juce::Slider {
public:
    JColourComponentSlider(const juce::String& name, JColourSelector& owner);
    juce::String getTextFromValue(double value) override;
    double getValueFromText(const juce::String& text) override;

private:
    JColourSelector& owner;
};

class SwatchComponent : public juce::Component {
public:
    SwatchComponent(JColourSelector& owner, int index);
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void paint(juce::Graphics& g) override;
    // What a click does, without the mouse.
    void click();

private:
    JColourSelector& owner;
    int index;
    bool hover = false;
};

extern "C" {

// The shared swatch table: 56 entries.
enum { SWATCHES_COUNT = 56 };
t_jrgba* swatches_palette(void);
// Reads the preferences folder's swatch file (or the old fallback); once.
void swatches_init(void);
// Reads a swatch file into the table: 0, or -1 when it has no usable list
// (the table stays).
long swatches_read(const char* name, short path);
// Writes the table as a swatch file (through a temporary file): 0 or the
// error.
long swatches_write(const char* name, short path);
// Writes "swatches.kivswatches" when a swatch changed since start-up.
void swatches_shutdown(void);
// The table's changed flag, and going back to the defaults without reading
// the preferences folder (tests).
long swatches_isdirty(void);
void swatches_reset(void);
// The display mode new pickers start in.
int swatches_displaymode(void);

}  // extern "C"
