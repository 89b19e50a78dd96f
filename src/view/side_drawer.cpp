// side_drawer.cpp: the drawer, its bar of tab buttons and the divider.

#include "view/side_drawer.h"

#include "browser/drawer.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/symbols.h"
#include "shell/look_and_feel.h"
#include "toolkit/utf8_text.h"
#include "view/patcher_frame.h"

// ---- divider ----

DividerComponent::DividerComponent(juce::Component* target) : target_(target)
{
    setSize(6, 0);
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
}

void DividerComponent::mouseEnter(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
}

void DividerComponent::mouseExit(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

void DividerComponent::mouseDown(const juce::MouseEvent&)
{
    // Drag distances count from the press, so the width at that moment is the base for each step.
    if (target_)
        atPress_ = target_->getBounds();
}

void DividerComponent::mouseDrag(const juce::MouseEvent& e)
{
    if (!target_)
        return;
    // The target lies right of the divider, so dragging left widens it: 300 at the press and a
    // distance of -40 give 340. In a parent 800 wide the limit is 794, leaving room for the
    // divider's 6. Without a parent the limit is 0.
    int most = getParentComponent() ? getParentComponent()->getWidth() - getWidth() : 0;
    int w = juce::jlimit(0, std::max(0, most), atPress_.getWidth() - e.getDistanceFromDragStartX());
    target_->setSize(w, target_->getHeight());
}

void DividerComponent::paint(juce::Graphics& g)
{
    juce::Colour grey(202, 202, 202);
    g.setGradientFill(juce::ColourGradient(grey, 0, 0, grey.darker(0.3f), (float)(getWidth() - 1),
                                           0, false));
    g.fillAll();
    if (!target_)
        return;
    float r = 0.4f * (float)std::min(getWidth(), getHeight());
    float cx = getWidth() / 2.f, cy = getHeight() / 2.f;
    g.setGradientFill(juce::ColourGradient(juce::Colours::white, cx + 0.1f * r, cy + r,
                                           juce::Colours::black, cx, cy - 4 * r, true));
    g.fillEllipse(cx - r, cy - r, 2 * r, 2 * r);
}

// ---- drawer bar ----

DrawerBarComponent::DrawerBarComponent(t_object* controller) : controller_(controller)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    long n = 0;
    t_atom* av = nullptr;
    // A zero result means success; the controller's list decides which buttons exist and their
    // order.
    if (controller && !object_attr_getvalueof(controller, gensym("tabs"), &n, &av)) {
        for (long i = 0; i < n; i++) {
            t_symbol* s = atom_getsym(av + i);
            auto b = std::make_unique<juce::TextButton>(utf8_string(s->name));
            b->setTooltip({});
            b->setWantsKeyboardFocus(false);
            b->setMouseClickGrabsKeyboardFocus(false);
            b->addListener(this);
            // The shared group together with toggling on click keeps one tab lit and turns the
            // previous one off.
            b->setRadioGroupId(1);
            b->setClickingTogglesState(true);
            // Neighbouring buttons join: of three, the first connects on the right, the middle on
            // both sides, the last on the left. A single one has no connected edge.
            int edges = (i > 0 ? juce::Button::ConnectedOnLeft : 0) |
                        (i < n - 1 ? juce::Button::ConnectedOnRight : 0);
            b->setConnectedEdges(edges);
            addAndMakeVisible(b.get());
            buttons_.push_back(std::move(b));
        }
    }
    if (av)
        sysmem_freeptr(av);
    setSize(0, 26);
}

void DrawerBarComponent::updateButtonState(t_symbol* name)
{
    // A null name turns all buttons off. No notification is sent, so showing the controller's
    // state doesn't come back to it as a click.
    for (auto& b : buttons_)
        b->setToggleState(name && b->getButtonText() == utf8_string(name->name),
                          juce::dontSendNotification);
}

void DrawerBarComponent::paint(juce::Graphics& g)
{
    // Under another look and feel the bar paints no background.
    if (auto* lf = dynamic_cast<KivLookAndFeel*>(&getLookAndFeel()))
        lf->paintBarBackground(g, getWidth(), getHeight(), false, windowbars_isactive(this));
}

void DrawerBarComponent::resized()
{
    if (buttons_.empty())
        return;
    // Two passes, because centring needs the sum of the fitted widths first. Widths of 60, 50 and
    // 40 in a bar of 300 start at 75, 135 and 185.
    int total = 0;
    for (auto& b : buttons_) {
        b->changeWidthToFitText(b->getHeight());
        total += b->getWidth();
    }
    int x = (getWidth() - total) / 2;
    for (auto& b : buttons_) {
        b->setBounds(x, 0, b->getWidth(), getHeight());
        x += b->getWidth();
    }
}

void DrawerBarComponent::buttonClicked(juce::Button* b)
{
    // The button's text serves as the tab's name, so it must stay the text taken from the
    // controller.
    if (controller_)
        drawercontroller_clicked(controller_, gensym(b->getButtonText().toRawUTF8()));
}

// ---- drawer ----

DrawerComponent::DrawerComponent(PatcherFrameComponent* frame)
    : controller_(frame->getView()->drawercontroller)
{
    // The bar must exist before setSize, because resized uses bar_ without a test.
    bar_ = std::make_unique<DrawerBarComponent>(controller_);
    addAndMakeVisible(bar_.get());
    // Read before the size is set, since resized writes the current width back to this attribute.
    int w = controller_ ? (int)object_attr_getlong(controller_, gensym("drawerwidth")) : 0;
    setSize(std::max(0, w), getHeight());
}

DrawerComponent::~DrawerComponent()
{
    // The content is only detached, not deleted; it isn't the drawer's own.
    if (auto* c = content_.getComponent())
        removeChildComponent(c);
    bar_.reset();
}

void DrawerComponent::setContentComponent(juce::Component* c)
{
    if (c == content_.getComponent())
        return;
    if (auto* old = content_.getComponent())
        removeChildComponent(old);
    content_ = c;
    if (c) {
        c->setTopLeftPosition(0, 0);
        addAndMakeVisible(c);
    }
    // Called directly because exchanging the content leaves the drawer's size unchanged, and the
    // new content still has to go below the bar.
    resized();
}

void DrawerComponent::resized()
{
    // The next drawer of this controller opens as wide.
    if (controller_)
        object_attr_setlong(controller_, gensym("drawerwidth"), getWidth());
    bar_->setBounds(0, 0, getWidth(), bar_->getHeight());
    if (auto* c = content_.getComponent())
        c->setBounds(0, bar_->getHeight(), getWidth(), std::max(0, getHeight() - bar_->getHeight()));
    // Lets the parent lay out its other children when the divider changes the width. JUCE calls
    // resized only on a real size change, so this settles once the parent keeps the width.
    if (auto* p = getParentComponent())
        p->resized();
}
