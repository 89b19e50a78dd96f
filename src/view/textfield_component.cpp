// textfield_component.cpp: the box's text, painted by its text field into a
// child of the box component placed inside the text margins.

#include "view/textfield_component.h"
#include "view/textfield_editor.h"

#include <algorithm>

#include "dataview/autocompletion.h"
#include "kiv/juce_interop.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "kiv/textfield.h"
#include "patcher/textfield_internal.h"

namespace {

// The box component's margin around the box rectangle, in canvas units.
constexpr double kBoxMargin = 3.0;

t_textfield* field(t_object* tf) { return reinterpret_cast<t_textfield*>(tf); }

}  // namespace

TextfieldComponent::TextfieldComponent(BoxComponent* owner)
    : ZoomableComponent(owner->getZoomController()), owner_(owner),
      textfield_((t_object*)jbox_get_textfield(owner->getObject()))
{
    setMouseCursor(juce::MouseCursor::IBeamCursor);
    updateMouseInterception();
    trimProperties();
}

void TextfieldComponent::getBoundsCanvasRelative(double* x, double* y, double* w, double* h)
{
    *x = *y = *w = *h = 0;
    juce::Component* layer = owner_->getParentComponent();
    if (!textfield_ || !layer)
        return;
    // From where the box component stands now, so the text keeps to it
    // while the box is being moved or animated.
    juce::Rectangle<int> b = owner_->getBounds();
    double bx = 0, by = 0, br = 0, bb = 0;
    zc_->componentPositionToCanvas(layer, b.getX(), b.getY(), &bx, &by);
    zc_->componentPositionToCanvas(layer, b.getRight(), b.getBottom(), &br, &bb);
    double l = 0, t = 0, r = 0, bottom = 0;
    textfield_get_textmargins(textfield_, &l, &t, &r, &bottom);
    *x = bx + l + kBoxMargin;
    *y = by + t + kBoxMargin;
    // Margins wider than a small box leave no room, not a negative one.
    *w = std::max(0.0, (br - bx) - l - r - 2 * kBoxMargin);
    *h = std::max(0.0, (bb - by) - t - bottom - 2 * kBoxMargin);
}

void TextfieldComponent::place()
{
    if (owner_->getParentComponent())
        updateComponentBounds();
}

bool TextfieldComponent::isEditing() const
{
    if (editor_)
        return true;
    PatcherComponent* canvas = owner_->canvas();
    return textfield_ && canvas->view && field(textfield_)->editview == &canvas->view->ob;
}

void TextfieldComponent::updateMouseInterception()
{
    bool takes = isEditing() ||
                 (owner_->canvas()->getLocked() && textfield_ && field(textfield_)->editonclick);
    setInterceptsMouseClicks(takes, takes);
}

void TextfieldComponent::somethingChanged()
{
    updateMouseInterception();
    if (editor_) {
        initTextEditorParams();
        initTextEditorBounds();
        initTextEditorFont();
        updateTextEditorText(false);
    }
    repaint();
}

void TextfieldComponent::paint(juce::Graphics& g, const juce::AffineTransform& t)
{
    t_patcherview* view = owner_->canvas()->view;
    if (!view || !textfield_ || isEditing() || !field(textfield_)->visible)
        return;
    // The context's size in canvas units.
    float w = (float)getWidth(), h = (float)getHeight();
    t.inverted().transformPoint(w, h);
    t_jgraphics* jg = jgraphics_create_internal(g, t, w, h);
    if (!jg)
        return;
    patcherview_set_jgraphics(&view->ob, jg);
    object_method(textfield_, gensym("paint"), &view->ob);
    patcherview_set_jgraphics(&view->ob, nullptr);
    jgraphics_destroy(jg);
}
