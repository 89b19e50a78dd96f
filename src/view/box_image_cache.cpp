// box_image_cache.cpp: a box component's buffered image within the budget
// all cached box images share.

#include "view/box_image_cache.h"

#include "patcher/box_image_budget.h"
#include "view/patcher_component.h"

namespace {

// What the toolkit's software image of that size allocates: rows of whole
// pixels rounded up to four bytes.
size_t image_bytes(bool opaque, int width, int height)
{
    // An opaque image takes three bytes a pixel, so its rows may need padding: 5 pixels make 15
    // bytes, rounded up to 16. At four bytes a pixel the rounding changes nothing.
    const size_t stride = ((size_t)(opaque ? 3 : 4) * (size_t)width + 3) & ~(size_t)3;
    return stride * (size_t)height;
}

}  // namespace

// Clears the valid area with the image, since a new image has nothing painted yet. Zeroing the
// count keeps a second drop from giving the same bytes back twice.
void BoxImageCache::drop()
{
    image_ = juce::Image();
    valid_.clear();
    boximage_release(bytes_);
    bytes_ = 0;
}

// True lets the component's repaint carry on to the screen; false would stop it here.
bool BoxImageCache::invalidateAll()
{
    valid_.clear();
    return true;
}

bool BoxImageCache::invalidate(const juce::Rectangle<int>& area)
{
    valid_.subtract(area);
    return true;
}

void BoxImageCache::paint(juce::Graphics& g)
{
    // Nothing the box's painting asks for may free this image meanwhile.
    BoxComponent::Painting painting(owner_);
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto bounds = owner_.getLocalBounds();
    const auto imageBounds = bounds * scale;
    const bool opaque = owner_.isOpaque();
    if (image_.isNull() || image_.getBounds() != imageBounds) {
        drop();
        const int w = juce::jmax(1, imageBounds.getWidth());
        const int h = juce::jmax(1, imageBounds.getHeight());
        const size_t bytes = image_bytes(opaque, w, h);
        // drop() has left no image and a count of 0, so after a refusal the next paint tries
        // again.
        if (!boximage_reserve(bytes)) {
            owner_.paintEntireComponent(g, false);
            return;
        }
        bytes_ = bytes;
        image_ = juce::Image(opaque ? juce::Image::RGB : juce::Image::ARGB, w, h, !opaque);
    }
    if (!valid_.containsRectangle(bounds)) {
        juce::Graphics imageGraphics(image_);
        auto& lg = imageGraphics.getInternalContext();
        lg.addTransform(juce::AffineTransform::scale(scale));
        // Parts still valid are clipped out, so only the stale ones are painted again.
        for (auto& r : valid_)
            lg.excludeClipRectangle(r);
        if (!opaque) {
            lg.setFill(juce::Colours::transparentBlack);
            lg.fillRect(bounds, true);
            lg.setFill(juce::Colours::black);
        }
        owner_.paintEntireComponent(imageGraphics, true);
    }
    valid_ = bounds;
    // The image was painted with the owner's alpha ignored, so it is applied here, once.
    g.setColour(juce::Colours::black.withAlpha(owner_.getAlpha()));
    g.drawImageTransformed(
        image_,
        juce::AffineTransform::scale((float)bounds.getWidth() / (float)imageBounds.getWidth(),
                                     (float)bounds.getHeight() / (float)imageBounds.getHeight()),
        false);
}
