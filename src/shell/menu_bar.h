// menu_bar.h: the menu bar a window shows over the one menu model. A window
// too narrow for every menu's name shows those that fit and one last item,
// "»", whose menu holds the others as submenus, so every menu stays in reach
// at any width the window takes.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KivMenuBarComponent : public juce::MenuBarComponent {
public:
    explicit KivMenuBarComponent(juce::MenuBarModel* model);

    // The first menu behind the last item, or -1 while every menu fits.
    int overflowIndex() const { return overflow_; }
    // What the last item shows.
    static juce::String overflowText();
    // The bar whose handler is opening a menu now, or null: the model hears
    // only an index, and the same index stands for another menu in a bar of
    // another width.
    static KivMenuBarComponent* opening();
    // The model tells which menu it gave this bar last.
    void menuGiven(int index) { open_ = index; }

    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseMove(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;

private:
    int overflow_ = -1;
    int open_ = -1;
};
