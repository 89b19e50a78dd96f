// inlet_assistance.cpp: the assistance bubble and the connecting hints of
// inlets and outlets, driven by the canvas's hover events.

#include "tools/clue.h"
#include "view/inlet_assistance.h"

#include <cmath>

#include "kiv/objects.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "patcher/box_internal.h"
#include "toolkit/utf8_text.h"
#include "view/assistance.h"

namespace {

long s_testBubbles = -1;

bool assistance_bubbles()
{
    return s_testBubbles >= 0 ? s_testBubbles != 0 : preferences_getchar("assistance") != 0;
}

juce::Point<int> canvas_to_screen(PatcherComponent* c, double x, double y)
{
    juce::Point<int> w = c->getZoomController()->canvasToWorld(x, y);
    return c->getWorld()->localPointToGlobal(w);
}

}  // namespace

AssistanceComponent::AssistanceComponent(PatcherComponent* canvas) : canvas_(canvas) {}

void assistance_test_bubbles(long on) { s_testBubbles = on < 0 ? -1 : on != 0; }

AssistanceComponent::~AssistanceComponent()
{
    // At once, not faded: the next pin the pointer reaches is often under
    // the bubble, and the toolkit drops events on a window that another one
    // covers, even one that lets clicks through.
    if (auto* b = bubble_.getComponent()) {
        b->setFadeTimes(fadeInTime, 0);
        b->deleteMe();
    }
    if (!assistance_bubbles())
        jclue_clear();
}

void AssistanceComponent::show()
{
    const CanvasGesture& g = canvas_->gesture();
    auto* bc = dynamic_cast<BoxComponent*>(g.nearComponent);
    if (!bc || (g.nearCode != 2 && g.nearCode != 3))
        return;
    bool inlet = g.nearCode == 2;
    t_jbox* box = bc->box();
    t_rect r = box->patching_rect;
    auto tl = canvas_to_screen(canvas_, r.x, r.y);
    auto br = canvas_to_screen(canvas_, r.x + r.width, r.y + r.height);
    juce::Rectangle<int> screenBox(tl, br);
    t_rect pin{0, 0, 0, 0};
    if (jbox_ioplacement(box, canvas_->view ? &canvas_->view->ob : nullptr, g.nearIndex, &pin,
                         nullptr, inlet ? 0 : 1))
        return;
    auto tip = canvas_to_screen(canvas_, r.x + pin.x + pin.width / 2, r.y + pin.y + pin.height / 2);
    char text[ASSIST_STRING_MAX] = "";
    char cold = 0;
    assist_getstring(bc->getObject(), inlet ? ASSIST_INLET : ASSIST_OUTLET, g.nearIndex, text,
                     inlet ? &cold : nullptr);
    double zoom = canvas_->getZoomFactor();
    double pw = std::round(pin.width * zoom);
    ringColour = (inlet && cold ? juce::Colours::blue : juce::Colours::red).withAlpha(0.3f);
    ringWidth = (float)(3 * zoom);
    // The ring, on the canvas around the pin.
    auto local = canvas_->getLocalPoint(nullptr, tip);
    int reach = (int)std::ceil(pw + ringWidth) + 1;
    setBounds(local.x - reach, local.y - reach, 2 * reach, 2 * reach);
    setVisible(true);
    if (!assistance_bubbles()) {
        // Only the ring: the words go to the clue window.
        t_object* obj = jbox_get_object(bc->getObject());
        t_symbol* cls = obj ? object_classname(obj) : nullptr;
        jclue_writetext(0, cls ? cls->name : "", text);
        return;
    }
    auto* b = bubble_.getComponent();
    if (!b) {
        b = new MyBubbleMessageComponent();
        b->addToDesktop(juce::ComponentPeer::windowIsTemporary |
                        juce::ComponentPeer::windowIgnoresMouseClicks |
                        juce::ComponentPeer::windowIgnoresKeyPresses);
        b->setAlwaysOnTop(true);
        bubble_ = b;
        b->setFadeTimes(fadeInTime, fadeOutTime);
    }
    // The arrow points at the ring's edge, on the bubble's side, so the
    // window never lies under the pointer.
    juce::String words = utf8_string(text);
    int off = reach + 1;
    b->showAt(tip.x + off, tip.y, screenBox, words);
    if (b->arrowSide() == 3)
        b->showAt(tip.x - off, tip.y, screenBox, words);
}

void AssistanceComponent::paint(juce::Graphics& g)
{
    auto r = getLocalBounds().toFloat().reduced(1 + ringWidth / 2);
    g.setColour(ringColour);
    g.drawEllipse(r, ringWidth);
}

AssistancePatcherComponentListener::~AssistancePatcherComponentListener()
{
    if (auto* a = assistance_.getComponent())
        delete a;
}

void AssistancePatcherComponentListener::makeAssistanceComponent(PatcherComponent* c)
{
    if (auto* a = assistance_.getComponent())
        delete a;
    assistance_ = nullptr;
    if (!c || c->getPresentation())
        return;
    auto* a = new AssistanceComponent(c);
    a->setInterceptsMouseClicks(false, false);
    c->addChildComponent(a);
    a->toFront(false);
    assistance_ = a;
    a->show();
}

void AssistancePatcherComponentListener::hint(const char* idle, const char* held,
                                              const char* free)
{
    const char* text = !connecting ? idle
                       : juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() ? held
                                                                                      : free;
    jclue_writetext(0, "connect", str_tr(text));
}

void AssistancePatcherComponentListener::mouseEnterOutletArea(PatcherComponent* c)
{
    // The hint first: with bubbles off the assistance text takes the clue
    // window, and written after the hint it would never be seen.
    hint("Click and drag to connect from the outlet",
         "Release mouse button to connect to highlighted outlet",
         "Click and drag to connect to highlighted outlet");
    makeAssistanceComponent(c);
}

void AssistancePatcherComponentListener::mouseEnterInletArea(PatcherComponent* c)
{
    hint("Drag to connect from this inlet", "Release mouse button to connect to highlighted inlet",
         "Click to connect to highlighted inlet");
    makeAssistanceComponent(c);
}

void AssistancePatcherComponentListener::leave()
{
    makeAssistanceComponent(nullptr);
    jclue_clear();
}

void AssistancePatcherComponentListener::mouseConnectBegin(PatcherComponent*)
{
    connecting = true;
    makeAssistanceComponent(nullptr);
}

void AssistancePatcherComponentListener::mouseConnectEnd(PatcherComponent*)
{
    connecting = false;
    makeAssistanceComponent(nullptr);
}
