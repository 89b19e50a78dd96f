// menu_bar.cpp: a window's menu bar, whose menus that do not fit its width
// go behind one last item. The toolkit's bar lays every name out at its
// own width and cuts off what passes the edge, so in a narrow window the
// last menus could not be clicked.

#include "shell/menu_bar.h"

#include <vector>

namespace {

KivMenuBarComponent* s_opening = nullptr;

// The bar's handlers open menus through the toolkit's code, which asks the
// model for them; the model learns which bar asks from this.
struct Opening {
    explicit Opening(KivMenuBarComponent* bar) : previous(s_opening) { s_opening = bar; }
    ~Opening() { s_opening = previous; }
    KivMenuBarComponent* previous;
};

}  // namespace

KivMenuBarComponent::KivMenuBarComponent(juce::MenuBarModel* model) : juce::MenuBarComponent(model)
{
}

juce::String KivMenuBarComponent::overflowText() { return juce::String::fromUTF8("\xc2\xbb"); }

KivMenuBarComponent* KivMenuBarComponent::opening() { return s_opening; }

void KivMenuBarComponent::resized()
{
    // The toolkit gives each name its width, one after another; its item
    // components are this bar's children, in the order of the names.
    juce::MenuBarComponent::resized();
    const int count = getNumChildComponents();
    std::vector<int> widths((size_t)count);
    int total = 0;
    for (int i = 0; i < count; ++i)
        total += widths[(size_t)i] = getChildComponent(i)->getWidth();
    overflow_ = -1;
    if (total <= getWidth())
        return;
    const int more = getLookAndFeel().getMenuBarItemWidth(*this, 0, overflowText());
    int x = 0, shown = 0;
    while (shown < count && x + widths[(size_t)shown] + more <= getWidth())
        x += widths[(size_t)shown++];
    overflow_ = shown;
    // The menus past it take no room and no clicks: a hit needs a width.
    getChildComponent(shown)->setBounds(x, 0, more, getHeight());
    for (int i = shown + 1; i < count; ++i)
        getChildComponent(i)->setBounds(x + more, 0, 0, getHeight());
}

void KivMenuBarComponent::mouseDown(const juce::MouseEvent& e)
{
    Opening o(this);
    juce::MenuBarComponent::mouseDown(e);
}

void KivMenuBarComponent::mouseDrag(const juce::MouseEvent& e)
{
    Opening o(this);
    juce::MenuBarComponent::mouseDrag(e);
}

void KivMenuBarComponent::mouseMove(const juce::MouseEvent& e)
{
    Opening o(this);
    juce::MenuBarComponent::mouseMove(e);
}

// Left and right go from menu to menu among those shown: the toolkit's own
// steps would open the menus behind the last item at its place.
bool KivMenuBarComponent::keyPressed(const juce::KeyPress& key)
{
    Opening o(this);
    const bool left = key.isKeyCode(juce::KeyPress::leftKey);
    if (overflow_ < 0 || (!left && !key.isKeyCode(juce::KeyPress::rightKey)))
        return juce::MenuBarComponent::keyPressed(key);
    const int shown = overflow_ + 1;
    const int current = juce::jlimit(0, shown - 1, open_);
    showMenu((current + (left ? shown - 1 : 1)) % shown);
    return true;
}
