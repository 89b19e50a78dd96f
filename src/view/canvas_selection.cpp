// canvas_selection.cpp: rubber-band selection and the colour of the selection.

#include <cmath>

#include "kiv/attr_access.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/symbols.h"
#include "view/patcher_component.h"

namespace {

// A box is caught by its inner part: a band grazing its outline misses it.
constexpr double kBoxMargin = 3.0;

bool was_selected_at_drag_start(juce::Component* c)
{
    // The mark is a property on the component itself; one that carries no mark counts as not
    // selected.
    return (bool)c->getProperties().getWithDefault("selected_at_drag_start", false);
}

bool band_selects(bool hit, bool toggle, bool before)
{
    // When toggling, the band inverts what it touches: a box selected before is dropped when hit
    // and kept when missed. Otherwise only the hit counts.
    return toggle ? (hit != before) : hit;
}

}  // namespace

void PatcherComponent::selectWithin(bool boxes, bool lines, const juce::Rectangle<int>* rect,
                                    bool toggle)
{
    if (getLocked())
        return;
    // Without a patcher nothing is hidden or locked.
    bool bglocked = patcher && jpatcher_get_bglocked(patcher);
    bool fgvisible = !(patcher && jpatcher_get_fghidden(patcher));
    bool bgvisible = !(patcher && jpatcher_get_bghidden(patcher));
    bool presentation = getPresentation();
    if (boxes) {
        // The selection is rebuilt from nothing on each call, so a shrinking band lets go of what
        // it no longer touches. This is why toggling relies on the marks from the start of the
        // drag and not on the current selection.
        boxSelection.deselectAll();
        double margin = kBoxMargin * getZoomFactor();
        // Copied: selecting may reorder nothing, but a listener may add boxes.
        std::vector<BoxComponent*> all = boxes_;
        for (BoxComponent* bc : all) {
            t_object* box = bc->getObject();
            bool background = jbox_get_background(box) != 0;
            // Background boxes must be visible and unlocked, foreground boxes only visible; in
            // presentation a box must also belong to it. An ineligible box stays deselected even
            // if it was selected before.
            bool eligible = (background ? bgvisible && !bglocked : fgvisible) &&
                            (!presentation || jbox_get_presentation(box));
            if (!eligible)
                continue;
            // No rectangle means select all, whatever toggle says.
            if (!rect) {
                boxSelection.addToSelection(bc);
                continue;
            }
            // Box and band are compared in world coordinates, where the margin grows with the
            // zoom. At zoom 2 it is 6 pixels, so a 100 by 40 box at (50, 50) is caught by the 88
            // by 28 area at (56, 56).
            auto b = world_->getLocalArea(bc->getParentComponent(), bc->getBounds());
            juce::Rectangle<int> inner((int)std::lround(b.getX() + margin),
                                       (int)std::lround(b.getY() + margin),
                                       (int)std::lround(b.getWidth() - 2 * margin),
                                       (int)std::lround(b.getHeight() - 2 * margin));
            if (band_selects(inner.intersects(*rect), toggle, was_selected_at_drag_start(bc)))
                boxSelection.addToSelection(bc);
        }
    }
    if (lines && !presentation) {
        lineSelection.deselectAll();
        std::vector<PatchlineComponent*> all = lines_;
        for (PatchlineComponent* lc : all) {
            bool hit = !rect || lc->intersects(*rect, nullptr);
            // Toggling needs a band: without one, each line is simply selected.
            if (band_selects(hit, toggle && rect, was_selected_at_drag_start(lc)))
                lineSelection.addToSelection(lc);
        }
    }
}

long PatcherComponent::getColorOfSelection(t_jrgba* colour)
{
    SelectableComponent* c = nullptr;
    // Lines come before boxes, and only the first selected item is asked.
    if (lineSelection.getNumSelected())
        c = lineSelection.getSelectedItem(0);
    else if (boxSelection.getNumSelected())
        c = boxSelection.getSelectedItem(0);
    if (!c || !colour)
        return 0;
    t_object* o = c->getObject();
    // An object may name the attribute that holds its main colour; without a name, or with an
    // empty one, "color" is read.
    t_symbol* name = object_attr_getsym(o, gensym("colorattrname"));
    if (!name || name == gensym(""))
        name = gensym("color");
    object_attr_getjrgba(o, name, colour);
    return 1;
}
