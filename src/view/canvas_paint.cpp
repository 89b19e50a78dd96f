// canvas_paint.cpp: what a canvas paints behind and over its boxes and
// cords: the patcher background in its locked and editing colours, the
// frame of the patcher's opening area, the editing grid, the rubber band,
// the drag-and-drop frame and the scroll-bar corner.

#include <cmath>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/juce_interop.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "shell/look_and_feel.h"
#include "view/patcher_component.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

juce::Colour editing_colour(t_object* patcher)
{
    // White is the answer both without a patcher and when the getter reports an error by a nonzero
    // return.
    t_jrgba c{1, 1, 1, 1};
    if (!patcher || jpatcher_get_editing_bgcolor(patcher, &c))
        return juce::Colours::white;
    return juce_color_from_jrgba(&c);
}

bool same_colour(const t_jrgba& a, const t_jrgba& b)
{
    // Exact comparison: a colour that differs in the slightest counts as the patcher's own.
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// A holder that paints behind the patcher (a bpatcher's box) lets a patcher
// of its own colour show through.
bool holder_paints_background(PatcherComponent* c, const t_jrgba& bg)
{
    t_patcherview* view = c->view;
    if (c->snapshot || !view)
        return false;
    // The holder must both have the method and answer nonzero to it; having it is not enough.
    t_object* holder = view->holder;
    if (!holder || !zgetfn(holder, S("paintsbackground")) ||
        !object_method(holder, S("paintsbackground")))
        return false;
    t_object* assoc = zgetfn(holder, S("getassoc"))
                          ? (t_object*)object_method(holder, S("getassoc"))
                          : nullptr;
    // With no associated patcher there is no colour to compare, so the holder's background is
    // taken as it is.
    if (!assoc)
        return true;
    t_jrgba other{0, 0, 0, 0};
    // The four values are written straight through the address of red, which relies on the colour
    // being four doubles in a row. Fewer than four read means no usable colour, and the canvas
    // paints its own.
    if (object_attr_getdouble_array(assoc, S("bgcolor"), 4, &other.red) < 4)
        return false;
    return same_colour(other, bg);
}

bool in_opening_mode(PatcherComponent* c)
{
    // Both sides are reduced to 0 or 1 first, so any nonzero attribute value matches a canvas in
    // presentation.
    return c->patcher &&
           (c->getPresentation() ? 1 : 0) ==
               (object_attr_getlong(c->patcher, S("openinpresentation")) ? 1 : 0);
}

}  // namespace

void PatcherContentComponent::makeGridBrushImageCurrent()
{
    t_object* patcher = owner_ ? owner_->patcher : nullptr;
    juce::Colour bg = editing_colour(patcher);
    double gx = 0, gy = 0;
    if (patcher)
        jpatcher_get_gridsize(patcher, &gx, &gy);
    // A zero grid size turns the grid off: paint draws it only for spacings above zero. Past this
    // point owner_ is not null, since a nonzero size can only have come from its patcher.
    if (gx == 0 || gy == 0) {
        gridSpacingX = gridSpacingY = 0;
        return;
    }
    double z = owner_->getZoomFactor();
    double sx = gx * z, sy = gy * z;
    if (!(sx > 0) || !(sy > 0))
        return;
    bool lines = owner_->view && owner_->view->grid;
    // The tile is rebuilt only when zoomed spacing, style or background differs from what it was
    // drawn with. Anything new that affects its look has to join this test, or a stale tile stays
    // in use.
    if (gridImage.isValid() && sx == gridSpacingX && sy == gridSpacingY && lines == gridLines &&
        bg == gridColour)
        return;
    gridImage = juce::Image();
    // About 512 pixels of whole cells: one fill covers the view, and the
    // remainder keeps repeated tiles on the true spacing.
    auto tile_size = [](double s, double* remainder) {
        if (s < 512) {
            // For a spacing of 16.5, 512 / 16.5 rounds to 31 cells, which span 511.5 pixels. The
            // tile becomes 512 wide and the remainder 0.5, the error that each repeat adds and
            // paint takes out again.
            double n = std::round(512 / s);
            int size = (int)std::round(n * s);
            *remainder = size - n * s;
            return size;
        }
        return (int)std::round(s);
    };
    int tw = tile_size(sx, &gridRemainderX), th = tile_size(sy, &gridRemainderY);
    gridImage = juce::Image(juce::Image::ARGB, std::max(1, tw), std::max(1, th), true,
                            juce::NativeImageType());
    gridSpacingX = sx;
    gridSpacingY = sy;
    gridLines = lines;
    gridColour = bg;
    juce::Graphics g(gridImage);
    if (lines) {
        g.setColour(bg.contrasting(0.1f));
        for (int k = 0;; k++) {
            // Each line is rounded from its own multiple, so errors don't add up: a spacing of
            // 16.5 gives 0, 17, 33, 50.
            int x = (int)std::round(k * sx);
            if (x >= tw)
                break;
            g.fillRect(x, 0, 1, th);
        }
        for (int k = 0;; k++) {
            int y = (int)std::round(k * sy);
            if (y >= th)
                break;
            g.fillRect(0, y, tw, 1);
        }
    } else {
        // Single pixels at the crossings are fainter to the eye than whole lines, and get twice
        // the contrast.
        g.setColour(bg.contrasting(0.2f));
        for (int i = 0; (int)std::round(i * sx) < tw; i++)
            for (int j = 0; (int)std::round(j * sy) < th; j++)
                g.fillRect((int)std::round(i * sx), (int)std::round(j * sy), 1, 1);
    }
}

void PatcherContentComponent::paint(juce::Graphics& g)
{
    if (!owner_)
        return;
    t_object* patcher = owner_->patcher;
    int W = getWidth(), H = getHeight();
    if (owner_->getLocked()) {
        t_jrgba bg{1, 1, 1, 1};
        if (patcher)
            jpatcher_get_bgcolor(patcher, &bg);
        // Returning without a fill leaves the content unpainted, so the holder's background stays
        // visible. Locked canvases show no grid or frame either way.
        if (holder_paints_background(owner_, bg))
            return;
        g.fillAll(juce_color_from_jrgba(&bg));
        return;
    }
    int x0 = 0, y0 = 0;
    owner_->canvasToComponentPosition(this, 0, 0, &x0, &y0);
    juce::Colour bg = editing_colour(patcher);
    bool opening = in_opening_mode(owner_);
    int cx = W, cy = H;
    // The opening area runs from the canvas origin to a far corner. For each dimension a nonzero
    // device size wins over the width or height in openrect.
    if (opening && patcher) {
        double dw = object_attr_getfloat(patcher, S("devicewidth"));
        double dh = object_attr_getfloat(patcher, S("deviceheight"));
        double open[4] = {0, 0, 0, 0};
        object_attr_getdouble_array(patcher, S("openrect"), 4, open);
        if (dw != 0 || dh != 0 || open[2] > 0 || open[3] > 0) {
            owner_->canvasToComponentPosition(this, dw != 0 ? dw : open[2],
                                              dh != 0 ? dh : open[3], &cx, &cy);
            // An unset dimension maps to the origin's own position. Where that is pixel 0, the
            // frame runs to the edge of the component instead.
            if (cx == 0)
                cx = W;
            if (cy == 0)
                cy = H;
        }
    }
    juce::Rectangle<int> frame(x0, y0, cx - x0, cy - y0);
    if (opening) {
        // What lies outside the opening area gets a slightly contrasting shade, so the frame shows
        // even without its outline.
        juce::RectangleList<int> outside(getLocalBounds());
        outside.subtract(frame);
        g.setColour(bg.contrasting(0.05f));
        g.fillRectList(outside);
    }
    g.setColour(bg);
    g.fillRect(frame);
    // Has to run before the spacings are read below, since it may rebuild the tile or switch the
    // grid off.
    makeGridBrushImageCurrent();
    if (gridSpacingX > 0 && gridSpacingY > 0 && gridImage.isValid()) {
        PatcherViewport* vp = owner_->getViewport();
        auto pos = owner_->getViewPositionTarget();
        juce::Rectangle<int> visible(pos.x, pos.y, vp->getMaximumVisibleWidth(),
                                     vp->getMaximumVisibleHeight());
        // The fraction of a cell by which the origin is offset. With the origin at 40 and a
        // spacing of 15, 40 / 15 leaves 0.667, so the tiling starts at 10.
        double fx = x0 / gridSpacingX - std::floor(x0 / gridSpacingX);
        double fy = y0 / gridSpacingY - std::floor(y0 / gridSpacingY);
        // The second term counts the whole tiles scrolled past, by integer division, and takes out
        // their summed remainder. At position 1100 with a 512-pixel tile and a remainder of 0.5,
        // two tiles shift the start left by 1.
        int ax = (int)std::round(fx * gridSpacingX) -
                 (int)std::round(gridRemainderX * (pos.x / gridImage.getWidth()));
        int ay = (int)std::round(fy * gridSpacingY) -
                 (int)std::round(gridRemainderY * (pos.y / gridImage.getHeight()));
        g.setTiledImageFill(gridImage, ax, ay, 1.0f);
        g.fillRect(visible);
    }
    if (opening) {
        g.setColour(bg.contrasting(0.7f));
        // Grown by one pixel, so that the one-pixel outline lies around the frame and not over its
        // contents.
        auto outline = frame.expanded(1);
        g.drawRect(outline.withSize(std::max(0, outline.getWidth()),
                                    std::max(0, outline.getHeight())),
                   1);
    }
}

void PatcherContentComponent::paintOverChildren(juce::Graphics& g)
{
    if (!owner_)
        return;
    const CanvasGesture& gest = owner_->gesture();
    if (gest.rubberBand) {
        auto* world = owner_->getWorld();
        // The band is kept in the world component's coordinates, hence the shifted origin. The
        // saved state is restored at the end of this block; without that the drag-and-drop frame
        // below would be shifted too.
        juce::Graphics::ScopedSaveState state(g);
        g.setOrigin(world->getX(), world->getY());
        g.setColour(juce::Colours::black);
        g.drawRect(gest.band, 1);
        g.setColour(PatcherComponent::s_boxActiveSelectionColour);
        g.fillRect(gest.band);
    }
    if (owner_->getDragAndDropActive()) {
        g.setColour(juce::Colours::mediumblue.withAlpha(0.25f));
        auto visible = owner_->getViewport()->getViewArea();
        g.drawRect(visible, 6);
    }
}

void PatcherViewport::paint(juce::Graphics& g)
{
    int mw = getMaximumVisibleWidth(), mh = getMaximumVisibleHeight();
    // The corner exists only where both scroll bars take up room. An 800 by 600 viewport showing
    // 788 by 588 leaves a 12 by 12 square to paint.
    if (getWidth() <= mw || getHeight() <= mh)
        return;
    // Under any other look and feel the corner stays unpainted.
    if (auto* look = dynamic_cast<KivLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()))
        look->drawViewportCorner(g, mw, mh, getWidth() - mw, getHeight() - mh);
}
