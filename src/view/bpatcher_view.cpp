// bpatcher_view.cpp: how a bpatcher shows its inner patcher in each view of
// its parent: a component over the box that holds the canvas of an inner
// view of its own, shifted by the box's offset.

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/objects.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "view/bpatcher_box.h"
#include "view/patcher_component.h"
#include "view/patcherview.h"

namespace {

// One per view of the parent that shows the box; it sits over the box and
// clips the inner canvas to it.
class BPatcherComponent : public juce::Component {
public:
    BPatcherComponent(t_jbpatcher* box, t_object* parentview) : box_(box), parentview_(parentview)
    {
        setInterceptsMouseClicks(false, true);
    }
    ~BPatcherComponent() override { dropPatcher(); }

    t_object* parentView() const { return parentview_; }
    t_object* innerView() const { return innerview_; }

    void attachPatcher()
    {
        dropPatcher();
        if (!box_->haspatcher)
            return;
        // The holder puts the inner canvas into this component on "vis".
        t_atom a[4];
        atom_setobj(a, box_->box.firstin);
        atom_setsym(a + 1, gensym("bpatcher_holder"));
        atom_setobj(a + 2, static_cast<juce::Component*>(this));
        atom_setobj(a + 3, parentview_);
        innerview_ = (t_object*)object_new_typed(gensym("nobox"), gensym("patcherview"), 4, a);
        if (innerview_) {
            object_attr_setchar(innerview_, gensym("enablehscroll"), box_->enablehscroll);
            object_attr_setchar(innerview_, gensym("enablevscroll"), box_->enablevscroll);
            object_attr_setobj(innerview_, gensym("owner"), nullptr);
            object_method(innerview_, gensym("vis"));
            zoomTo(object_attr_getfloat(parentview_, gensym("zoomfactor")));
        }
        moveContents();
    }

    void zoomTo(double z)
    {
        if (!innerview_ || !(z > 0))
            return;
        object_attr_setfloat(innerview_, gensym("zoomfactor"), z);
        moveContents();
    }

    void dropPatcher()
    {
        if (!innerview_)
            return;
        t_object* v = innerview_;
        innerview_ = nullptr;
        object_free(v);
    }

    void moveContents()
    {
        t_patcherview* v = innerview_ ? patcherview_record(innerview_) : nullptr;
        if (!v || !v->canvas)
            return;
        // The inner canvas point (-offset) sits at the top-left of the area
        // inside the frame, at the inner view's zoom.
        double z = v->canvas->getZoomFactor();
        int ox = (int)std::lround(box_->offset[0] * z), oy = (int)std::lround(box_->offset[1] * z);
        juce::Rectangle<int> area = contentArea();
        v->canvas->setBounds(area.getX() + ox, area.getY() + oy, std::max(1, area.getWidth() - ox),
                             std::max(1, area.getHeight() - oy));
        // A zoom keeps the inner view's middle: the canvas origin goes back
        // to its corner.
        t_pt origin{0, 0};
        v->canvas->scrollViewportTo(&origin, false);
    }

    void resized() override { moveContents(); }

    // A module's frame keeps its bars and sides clear of the inner canvas.
    juce::Rectangle<int> contentArea() const
    {
        if (!box_->modulemode)
            return getLocalBounds();
        return getLocalBounds().reduced(MODULE_SIDEWIDTH, MODULE_BARHEIGHT);
    }

    void updateScroll()
    {
        if (!innerview_)
            return;
        object_attr_setchar(innerview_, gensym("enablehscroll"), box_->enablehscroll);
        object_attr_setchar(innerview_, gensym("enablevscroll"), box_->enablevscroll);
    }

    bool hitTest(int x, int y) override
    {
        if (!juce::Component::hitTest(x, y))
            return false;
        // With drag-scrolling, Command-Shift leaves the click to the box.
        juce::ModifierKeys mods = juce::ModifierKeys::getCurrentModifiersRealtime();
        if (box_->lockeddragscroll && mods.isCommandDown() && mods.isShiftDown())
            return false;
        return true;
    }

    void paint(juce::Graphics&) override {}

    void paintOverChildren(juce::Graphics& g) override
    {
        if (box_->modulemode)
            bpatcher_module_draw(box_, g, getWidth(), getHeight());
        // Unlocked, a box without a border still shows its edge.
        bool locked = !parentview_ || patcherview_get_locked(parentview_);
        if (box_->border)
            g.setColour(juce::Colours::black);
        else if (!locked)
            g.setColour(juce::Colours::lightblue);
        else
            return;
        g.drawRect(getLocalBounds(), 1);
    }

private:
    t_jbpatcher* box_;
    t_object* parentview_;
    t_object* innerview_ = nullptr;
};

std::map<t_jbpatcher*, std::vector<BPatcherComponent*>>& components()
{
    static std::map<t_jbpatcher*, std::vector<BPatcherComponent*>> all;
    return all;
}

BPatcherComponent* find(t_jbpatcher* x, t_object* parentview)
{
    auto it = components().find(x);
    if (it == components().end())
        return nullptr;
    for (BPatcherComponent* c : it->second)
        if (c->parentView() == parentview)
            return c;
    return nullptr;
}

}  // namespace

t_object* bpatcher_innerview(t_jbpatcher* x, t_object* parentview)
{
    BPatcherComponent* c = find(x, parentview);
    return c ? c->innerView() : nullptr;
}

void bpatcher_components_drop(t_jbpatcher* x)
{
    auto it = components().find(x);
    if (it != components().end())
        for (BPatcherComponent* c : it->second)
            c->dropPatcher();
}

void bpatcher_components_attach(t_jbpatcher* x)
{
    auto it = components().find(x);
    if (it != components().end())
        for (BPatcherComponent* c : it->second)
            c->attachPatcher();
}

void bpatcher_components_updateborder(t_jbpatcher* x)
{
    auto it = components().find(x);
    if (it != components().end())
        for (BPatcherComponent* c : it->second) {
            c->resized();
            c->repaint();
        }
    jbox_redraw(&x->box);
}

void bpatcher_components_updatescroll(t_jbpatcher* x)
{
    auto it = components().find(x);
    if (it != components().end())
        for (BPatcherComponent* c : it->second)
            c->updateScroll();
}

void bpatcher_components_move(t_jbpatcher* x)
{
    auto it = components().find(x);
    if (it != components().end())
        for (BPatcherComponent* c : it->second)
            c->moveContents();
}

extern "C" void jbpatcher_newpatcherview(t_jbpatcher* x, t_object* parentview)
{
    t_patcherview* pv = patcherview_record(parentview);
    BoxComponent* bc = pv && pv->canvas ? pv->canvas->boxComponentFromBox((t_object*)x) : nullptr;
    if (!bc || find(x, parentview))
        return;
    auto* c = new BPatcherComponent(x, parentview);
    components()[x].push_back(c);
    // The box component owns it and keeps it over the box's own rectangle.
    object_method(parentview, gensym("setcontainedcomponent"), x, static_cast<juce::Component*>(c));
    // The box hears the parent view's zoom changes.
    object_attach_byptr(x, parentview);
    c->attachPatcher();
    c->resized();
}

extern "C" void jbpatcher_notifyzoom(t_jbpatcher* x, t_object* parentview)
{
    if (BPatcherComponent* c = find(x, parentview))
        c->zoomTo(object_attr_getfloat(parentview, gensym("zoomfactor")));
}

extern "C" void jbpatcher_freepatcherview(t_jbpatcher* x, t_object* parentview)
{
    BPatcherComponent* c = find(x, parentview);
    if (!c)
        return;
    object_detach_byptr(x, parentview);
    auto& list = components()[x];
    list.erase(std::remove(list.begin(), list.end(), c), list.end());
    if (list.empty())
        components().erase(x);
    // The box component that holds it destroys it; one it never took goes here.
    auto* bc = dynamic_cast<BoxComponent*>(c->getParentComponent());
    if (!bc || bc->getContainedComponent() != c)
        delete c;
}
