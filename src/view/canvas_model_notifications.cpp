// canvas_model_notifications.cpp: the box notifications about text settings
// and keyboard focus, applied to the box's component on the canvas.

#include "view/patcher_component.h"
#include "view/patcher_toolbar.h"
#include "view/textfield_component.h"

#include <memory>

#include "kiv/jbox.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "toolkit/utf8_text.h"

// Applies box notifications to the component that stands for the box on the canvas, and drops them
// where the lookup finds no such component. Text settings and focus go straight to the component,
// while a caption request first asks the object for its text and rectangle. One caption window,
// held in a function-local static, serves the boxes together, so showing a caption for one
// replaces what another had up.
void PatcherComponent::boxnotify_textmargins(t_object* box)
{
    if (BoxComponent* bc = boxComponentFromBox(box))
        bc->notify_textmargins();
}

void PatcherComponent::boxnotify_textsetting(t_object* box, void (BoxComponent::*notify)())
{
    if (BoxComponent* bc = boxComponentFromBox(box))
        (bc->*notify)();
}

void PatcherComponent::boxnotify_grabfocus(t_object* box)
{
    BoxComponent* bc = boxComponentFromBox(box);
    if (!bc)
        return;
    // The component that edits the box's text takes keys while it edits.
    juce::Component* target = bc;
    if (TextfieldComponent* tf = bc->getTextfieldComponent())
        if (tf->isEditing())
            target = tf;
    // The false asks about the target alone, so focus held by one of its children does not count.
    // A component that is not showing cannot take the keyboard, so it is left as it is.
    if (!target->hasKeyboardFocus(false) && target->isShowing())
        target->grabKeyboardFocus();
}

// ---- box captions ----

namespace {

std::unique_ptr<ToolbarCaptionComponent>& box_caption()
{
    static std::unique_ptr<ToolbarCaptionComponent> caption;
    return caption;
}

}  // namespace

void BoxComponent::showCaption(const juce::String& text, int x, int y, int width, int height)
{
    auto& caption = box_caption();
    auto origin = getScreenPosition();
    int tx = origin.x + x, ty = origin.y + y;
    if (caption && caption->getText() == text) {
        int cx = 0, cy = 0, cw = 0, ch = 0;
        caption->getShowBelowLocation(cx, cy, cw, ch);
        // Asked for again where it already stands: nothing changes.
        if (cx == tx && cy == ty && cw == width && ch == height)
            return;
    }
    caption.reset();
    caption = std::make_unique<ToolbarCaptionComponent>(text, true, false);
    // A width or height of 0 stands for the component's own, so an object that fills in no size
    // gets its caption under the whole box.
    caption->showBelowGlobalRect(tx, ty, width ? width : getWidth(), height ? height : getHeight());
}

void BoxComponent::hideCaption()
{
    box_caption().reset();
}

ToolbarCaptionComponent* BoxComponent::currentCaption()
{
    return box_caption().get();
}

void PatcherComponent::boxnotify_showcaption(t_object* box)
{
    BoxComponent* bc = boxComponentFromBox(box);
    t_object* o = bc ? jbox_get_object(box) : nullptr;
    if (!o)
        return;
    method m = zgetfn(o, gensym("getcaptioninfo"));
    if (!m)
        return;
    char text[128] = "";
    long x = 0, y = 0, w = 0, h = 0;
    ((void (*)(t_object*, char*, long, long*, long*, long*, long*))m)(o, text, (long)sizeof text,
                                                                      &x, &y, &w, &h);
    // The object wrote into the buffer itself; the forced zero limits the text to 127 bytes even
    // if it filled all 128.
    text[sizeof text - 1] = 0;
    bc->showCaption(utf8_string(text), (int)x, (int)y, (int)w, (int)h);
}

void PatcherComponent::boxnotify_hidecaption(t_object*)
{
    BoxComponent::hideCaption();
}
