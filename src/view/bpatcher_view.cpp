// bpatcher_view.cpp: how a bpatcher shows its inner patcher in each view of
// its parent: a component over the box that holds the canvas of an inner
// view of its own, shifted by the box's offset.

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <map>
#include <vector>

#include "kiv/atoms.h"
#include "kiv/objects.h"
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
        t_atom a[2];
        atom_setobj(a, box_->box.firstin);
        atom_setsym(a + 1, gensym(""));
        innerview_ = (t_object*)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, a);
        if (t_patcherview* v = patcherview_record(innerview_))
            if (v->canvas)
                addAndMakeVisible(v->canvas);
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
        // The inner canvas point (-offset) sits at the component's top-left.
        v->canvas->setBounds((int)box_->offset[0], (int)box_->offset[1],
                             std::max(1, getWidth() - (int)box_->offset[0]),
                             std::max(1, getHeight() - (int)box_->offset[1]));
    }

    void resized() override { moveContents(); }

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
    c->setBounds(bc->getLocalBounds());
    c->attachPatcher();
}

extern "C" void jbpatcher_freepatcherview(t_jbpatcher* x, t_object* parentview)
{
    BPatcherComponent* c = find(x, parentview);
    if (!c)
        return;
    auto& list = components()[x];
    list.erase(std::remove(list.begin(), list.end(), c), list.end());
    if (list.empty())
        components().erase(x);
    // Out of the box component before it deletes its children.
    if (juce::Component* parent = c->getParentComponent())
        parent->removeChildComponent(c);
    delete c;
}
