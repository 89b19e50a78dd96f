// box_image_cache.h: the image a box component is buffered in. It paints as
// the toolkit's own buffered image does, but counts its bytes in the budget
// every cached box image shares (patcher/box_image_budget.h): a box whose
// image does not fit paints straight into what it paints on.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>

class BoxComponent;

class BoxImageCache : public juce::CachedComponentImage {
public:
    explicit BoxImageCache(BoxComponent& owner) : owner_(owner) {}
    ~BoxImageCache() override { drop(); }
    void paint(juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate(const juce::Rectangle<int>& area) override;
    void releaseResources() override { drop(); }
    // The bytes of the image held now; 0 while the box paints without one.
    size_t bytes() const { return bytes_; }

private:
    void drop();

    BoxComponent& owner_;
    juce::Image image_;
    size_t bytes_ = 0;
    juce::RectangleList<int> valid_;
    JUCE_DECLARE_NON_COPYABLE(BoxImageCache)
};
