// drag_badge.cpp: the drag-over badge. Its bounds follow the zoom; its
// circle and picture stay 16 pixels, drawn in the component's own pixels.

#include "view/drag_badge.h"

#include <algorithm>
#include <cstdio>

#include "kiv/juce_interop.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"

// Floats a small picture badge over the top-right corner of a box, as a child of the canvas's
// patching overlay. dragbadge_add builds and places it, and dragbadge_find gets it back through a
// component ID made from the box's address. The picture is not fetched until the first paint, when
// the feedback object is asked for its name. Box component and feedback object are held as plain
// pointers, so both must outlive the badge.
DragoverFeedbackBadgeComponent::DragoverFeedbackBadgeComponent(BoxComponent* box, t_object* obj)
    : ZoomableComponent(box->getZoomController()), boxComponent(box), feedbackObject(obj)
{
    shadow_.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 1, {0, 0}));
    setComponentEffect(&shadow_);
    setInterceptsMouseClicks(false, false);
}

// The component keeps a bare pointer to shadow_, a member destroyed before the base class, so the
// effect is unhooked first.
DragoverFeedbackBadgeComponent::~DragoverFeedbackBadgeComponent() { setComponentEffect(nullptr); }

// The right edges line up: a box at x 100 and 80 wide puts a 16-unit badge at x 164.
void DragoverFeedbackBadgeComponent::getBoundsCanvasRelative(double* x, double* y, double* w,
                                                             double* h)
{
    double bx = 0, by = 0, bw = 0, bh = 0;
    boxComponent->getBoundsCanvasRelative(&bx, &by, &bw, &bh);
    *x = bx + bw - size;
    *y = by;
    *w = *h = size;
}

void DragoverFeedbackBadgeComponent::paint(juce::Graphics& g, const juce::AffineTransform&)
{
    if (!feedbackObject)
        return;
    // Set before asking, so an object that has no picture is asked once and not at every paint.
    if (!loaded_) {
        loaded_ = true;
        t_symbol* name = nullptr;
        if (zgetfn(feedbackObject, gensym("drawdragoverfeedback")))
            object_method(feedbackObject, gensym("drawdragoverfeedback"), &name);
        if (name && name->name[0])
            jsvg_load_drawable(name, &drawable_);
    }
    if (!drawable_)
        return;
    float s = (float)size;
    g.setColour(juce::Colours::white);
    g.drawEllipse(0, 0, s, s, 3.0f);
    drawable_->drawWithin(g, {0.5f, 0.5f, std::max(0.0f, s - 1), std::max(0.0f, s - 1)},
                          juce::RectanglePlacement::stretchToFit, 1.0f);
}

juce::String dragbadge_id(t_object* box)
{
    char id[64];
    snprintf(id, sizeof id, "%lx_dofbadge", (unsigned long)(uintptr_t)box);
    return id;
}

DragoverFeedbackBadgeComponent* dragbadge_find(PatcherComponent* canvas, t_object* box)
{
    juce::Component* layer = canvas ? canvas->patchingOverlayLayer() : nullptr;
    if (!layer)
        return nullptr;
    juce::String id = dragbadge_id(box);
    for (auto* c : layer->getChildren())
        if (c->getComponentID() == id)
            return dynamic_cast<DragoverFeedbackBadgeComponent*>(c);
    return nullptr;
}

// Added hidden and shown only once its ID and bounds are set. Each call makes a new badge, and the
// overlay does not own it.
DragoverFeedbackBadgeComponent* dragbadge_add(PatcherComponent* canvas, BoxComponent* box,
                                              t_object* object)
{
    juce::Component* layer = canvas ? canvas->patchingOverlayLayer() : nullptr;
    if (!layer || !box)
        return nullptr;
    auto* b = new DragoverFeedbackBadgeComponent(box, object);
    layer->addChildComponent(b);
    b->toFront(false);
    b->setComponentID(dragbadge_id(box->getObject()));
    b->updateComponentBounds();
    b->setVisible(true);
    b->repaint();
    return b;
}
