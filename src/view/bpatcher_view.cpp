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
#include "kiv/objects.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "view/bpatcher_box.h"
#include "view/patcher_component.h"
#include "view/patcherview.h"

namespace {

// One per view of the parent that shows the box; it sits over the box and
// clips the inner canvas to it.
class BPatcherComponent : public juce::Component, private juce::ComponentListener {
public:
    BPatcherComponent(t_jbpatcher* box, t_object* parentview) : box_(box), parentview_(parentview)
    {
        setInterceptsMouseClicks(false, true);
    }
    ~BPatcherComponent() override
    {
        follow(nullptr);
        dropPatcher();
    }

    // Keeps to the box component's size, which changes with the parent's
    // zoom too.
    void follow(juce::Component* bc)
    {
        if (followed_)
            followed_->removeComponentListener(this);
        followed_ = bc;
        if (bc) {
            bc->addComponentListener(this);
            setBounds(bc->getLocalBounds());
        }
    }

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
        // The inner canvas point (-offset) sits at the component's top-left,
        // at the inner view's zoom.
        double z = v->canvas->getZoomFactor();
        int ox = (int)std::lround(box_->offset[0] * z), oy = (int)std::lround(box_->offset[1] * z);
        v->canvas->setBounds(ox, oy, std::max(1, getWidth() - ox), std::max(1, getHeight() - oy));
        // A zoom keeps the inner view's middle: the canvas origin goes back
        // to its corner.
        t_pt origin{0, 0};
        v->canvas->scrollViewportTo(&origin, false);
    }

    void resized() override { moveContents(); }

private:
    void componentMovedOrResized(juce::Component& c, bool, bool wasResized) override
    {
        if (wasResized && &c == followed_)
            setBounds(c.getLocalBounds());
    }

public:

private:
    t_jbpatcher* box_;
    t_object* parentview_;
    t_object* innerview_ = nullptr;
    juce::Component* followed_ = nullptr;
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
    bc->addAndMakeVisible(c);
    c->follow(bc);
    // The box hears the parent view's zoom changes.
    object_attach_byptr(x, parentview);
    c->attachPatcher();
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
    // Out of the box component before it deletes its children.
    if (juce::Component* parent = c->getParentComponent())
        parent->removeChildComponent(c);
    delete c;
}
