// screens.cpp: the bound every window and every image cached for one keeps.

#include "toolkit/screens.h"

#include <algorithm>

// The displays are measured afresh at each call, with nothing kept, and widths and heights are
// compared with that rectangle or cut to it separately.
juce::Rectangle<int> screens_total(void)
{
    auto total = juce::Desktop::getInstance().getDisplays().getTotalBounds(false);
    return total.isEmpty() ? juce::Rectangle<int>(0, 0, 4096, 4096) : total;
}

bool screens_hold(int width, int height)
{
    auto most = screens_total();
    return width <= most.getWidth() && height <= most.getHeight();
}

t_rect screens_cut(const t_rect& r)
{
    auto most = screens_total();
    return t_rect{r.x, r.y, std::min(r.width, (double)most.getWidth()),
                  std::min(r.height, (double)most.getHeight())};
}

bool screens_fit(juce::Component& window)
{
    if (screens_hold(window.getWidth(), window.getHeight()))
        return false;
    auto most = screens_total();
    // The setSize call runs resized() again and so comes back here; by then both sides fit, and
    // that inner call returns false.
    window.setSize(std::min(window.getWidth(), most.getWidth()),
                   std::min(window.getHeight(), most.getHeight()));
    return true;
}
