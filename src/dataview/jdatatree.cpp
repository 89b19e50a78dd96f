// jdatatree.cpp: the tree view's objects, "jdatatree" and "jdatatreeitem",
// and the functions a client builds and shows its tree through. The tree
// attaches to its root item and forgets it when the item goes; an item in a
// tree belongs to its component, and freeing either frees the other.

#include <algorithm>

#include "dataview/jdatatree.h"
#include "dataview/jdatatree_component.h"
#include "kiv/classes.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"

extern "C" void jdatatreetest_initclass(void);

namespace {

t_class* s_tree_class = nullptr;
t_class* s_item_class = nullptr;

struct Names {
    t_symbol* nobox = gensym("nobox");
    t_symbol* free_ = gensym("free");
    t_symbol* free_cb = gensym("free_cb");
    t_symbol* populate = gensym("populate");
    t_symbol* setcontainedcomponent = gensym("setcontainedcomponent");
    t_symbol* getcontainedcomponent = gensym("getcontainedcomponent");
};

const Names& names()
{
    static const Names n;
    return n;
}

std::vector<DataTreeComponent*>& components(t_jdatatree* x) { return *x->components; }

// Stores the function in the tree and in every component it shows in.
template <class Fn>
void set_callback(t_jdatatree* x, Fn t_jdatatree_callbacks::*slot, Fn fn)
{
    if (!x)
        return;
    x->callbacks.*slot = fn;
    // Each may change how the rows look.
    for (DataTreeComponent* c : components(x)) {
        t_jdatatree_callbacks copy = c->getCallbacks();
        copy.*slot = fn;
        c->setCallbacks(copy);
        c->repaint();
    }
}

void detach_root(t_jdatatree* x)
{
    if (x->root)
        object_detach_byptr(x, x->root);
    x->root = nullptr;
}

void* tree_new(void) { return jdatatree_new(); }

void tree_free(t_jdatatree* x)
{
    detach_root(x);
    if (x->components) {
        for (DataTreeComponent* c : components(x))
            c->forgetTree();
        delete x->components;
    }
    x->components = nullptr;
    x->component = nullptr;
}

t_kiv_err tree_notify(t_jdatatree* x, t_symbol*, t_symbol* msg, void* sender, void*)
{
    // Only the root is attached to, and an item tells only of its freeing.
    if (sender && sender == x->root && msg == names().free_) {
        object_detach_byptr(x, x->root);
        x->root = nullptr;
    }
    return 0;
}

void* item_new_method(t_symbol* name, void* data) { return jdatatreeitem_new(name, data); }

// An item in a tree is freed by its component, which has let it go by
// then. One freed by its creator while its component lives takes the
// component, and the items below it, out of the tree with it.
void item_free(t_jdatatreeitem* x)
{
    DataTreeItemComponent* c = x->component;
    x->component = nullptr;
    if (!c)
        return;
    c->forgetItem();
    if (juce::TreeViewItem* parent = c->getParentItem()) {
        parent->removeSubItem(c->getIndexInParent(), true);
        return;
    }
    // A tree whose root it was heard of its freeing already.
    if (juce::TreeView* view = c->getOwnerView(); view && view->getRootItem() == c)
        view->setRootItem(nullptr);
    delete c;
}

void item_free_cb(t_jdatatreeitem* x)
{
    post("freeing jdatatreeitem (callback from Component)");
    object_free(x);
}

DataTreeItemComponent* component_of(t_jdatatreeitem* x) { return x ? x->component : nullptr; }

// Whether the item lies at or below the other: adding it there would make a
// loop of ownership.
bool is_at_or_below(const juce::TreeViewItem* item, const juce::TreeViewItem* other)
{
    for (const juce::TreeViewItem* p = item; p; p = p->getParentItem())
        if (p == other)
            return true;
    return false;
}

}  // namespace

extern "C" {

t_jdatatree* jdatatree_new(void)
{
    if (!s_tree_class)
        jdatatree_initclass();
    auto* x = s_tree_class ? (t_jdatatree*)object_alloc(s_tree_class) : nullptr;
    if (!x)
        return nullptr;
    x->client = nullptr;
    x->root = nullptr;
    x->component = nullptr;
    x->callbacks = t_jdatatree_callbacks{};
    x->components = new std::vector<DataTreeComponent*>;
    return x;
}

void jdatatree_setclient(t_jdatatree* x, t_object* client)
{
    if (x)
        x->client = client;
}

t_object* jdatatree_getclient(t_jdatatree* x) { return x ? x->client : nullptr; }

t_jdatatreeitem* jdatatree_getrootitem(t_jdatatree* x) { return x ? x->root : nullptr; }

void jdatatree_setrootitem(t_jdatatree* x, t_jdatatreeitem* item)
{
    if (!x || !x->component)
        return;
    DataTreeItemComponent* c = component_of(item);
    // An item below another belongs to it, and one at the root of another
    // view's tree to that tree: neither can be shared.
    if (c && (c->getParentItem() || (c->getOwnerView() && c->getOwnerView() != x->component))) {
        object_error((t_object*)x, "jdatatree_setrootitem: %s has a place already",
                     item->name->name);
        return;
    }
    if (x->root != item)
        detach_root(x);
    if (c) {
        x->component->setRootItem(c);
        if (x->root != item) {
            x->root = item;
            object_attach_byptr_register(x, item, names().nobox);
        }
    } else {
        x->component->setRootItem(nullptr);
        x->root = nullptr;
    }
}

void jdatatree_setrootitemvisible(t_jdatatree* x, long visible)
{
    if (x && x->component)
        x->component->setRootItemVisible(visible != 0);
}

void jdatatree_set_openclose_method(t_jdatatree* x, t_jdatatree_openclose_fn fn)
{
    set_callback(x, &t_jdatatree_callbacks::openclose, fn);
}

void jdatatree_set_click_method(t_jdatatree* x, t_jdatatree_click_fn fn)
{
    set_callback(x, &t_jdatatree_callbacks::click, fn);
}

void jdatatree_set_dblclick_method(t_jdatatree* x, t_jdatatree_click_fn fn)
{
    set_callback(x, &t_jdatatree_callbacks::dblclick, fn);
}

void jdatatree_set_select_method(t_jdatatree* x, t_jdatatree_select_fn fn)
{
    set_callback(x, &t_jdatatree_callbacks::select, fn);
}

void jdatatree_set_gettext_method(t_jdatatree* x, t_jdatatree_gettext_fn fn)
{
    set_callback(x, &t_jdatatree_callbacks::gettext, fn);
}

void jdatatree_set_gettextstyle_method(t_jdatatree* x, t_jdatatree_gettextstyle_fn fn)
{
    set_callback(x, &t_jdatatree_callbacks::gettextstyle, fn);
}

void jdatatree_set_gettextcolor_method(t_jdatatree* x, t_jdatatree_gettextcolor_fn fn)
{
    set_callback(x, &t_jdatatree_callbacks::gettextcolor, fn);
}

void jdatatree_set_paint_method(t_jdatatree* x, t_jdatatree_paint_fn fn)
{
    set_callback(x, &t_jdatatree_callbacks::paint, fn);
}

void jdatatree_set_subitems_method(t_jdatatree* x, t_jdatatree_subitems_fn fn)
{
    set_callback(x, &t_jdatatree_callbacks::subitems, fn);
}

void jdatatree_patchervis(t_jdatatree* x, t_object* patcherview)
{
    if (!x || !patcherview || !x->client)
        return;
    const Names& n = names();
    auto* c = new DataTreeComponent(x, patcherview);
    components(x).push_back(c);
    object_method(patcherview, n.setcontainedcomponent, x->client, c);
    // A view without the client's box takes nothing: the component is
    // nobody's then.
    void* held = nullptr;
    object_method(patcherview, n.getcontainedcomponent, x->client, &held);
    if (held != static_cast<juce::Component*>(c)) {
        delete c;
        return;
    }
    x->component = c;
    t_jdatatreeitem* root = nullptr;
    if (method populate = zgetfn(x->client, n.populate))
        root = (t_jdatatreeitem*)((void* (*)(t_object*, t_jdatatree*))populate)(x->client, x);
    jdatatree_setrootitem(x, root);
    // A root the tree would not take stays nobody's: it goes now.
    if (root && x->root != root)
        object_free(root);
    c->setCallbacks(x->callbacks);
}

void jdatatree_patcherinvis(t_jdatatree* x, t_object* patcherview)
{
    if (!x)
        return;
    auto& list = components(x);
    auto it = std::find_if(list.begin(), list.end(), [&](DataTreeComponent* c) {
        return c->getPatcherView() == patcherview;
    });
    if (it == list.end())
        return;
    DataTreeComponent* c = *it;
    // The view deletes the component next, and its items with it; another
    // view's component, shown later, keeps its root.
    if (c == x->component) {
        detach_root(x);
        x->component = nullptr;
    }
    list.erase(it);
    c->forgetTree();
}

t_jdatatreeitem* jdatatreeitem_new(t_symbol* name, void* data)
{
    if (!s_item_class)
        jdatatree_initclass();
    auto* x = s_item_class ? (t_jdatatreeitem*)object_alloc(s_item_class) : nullptr;
    if (!x)
        return nullptr;
    x->name = name ? name : gensym("");
    x->data = data;
    x->component = new DataTreeItemComponent(x);
    return x;
}

long jdatatreeitem_getindex(t_jdatatreeitem* x)
{
    DataTreeItemComponent* c = component_of(x);
    return c && c->getParentItem() ? c->getIndexInParent() : -1;
}

void jdatatreeitem_addchild(t_jdatatreeitem* parent, t_jdatatreeitem* child)
{
    jdatatreeitem_addchild_atindex(parent, child, -1);
}

void jdatatreeitem_addchild_atindex(t_jdatatreeitem* parent, t_jdatatreeitem* child, long index)
{
    DataTreeItemComponent* p = component_of(parent);
    DataTreeItemComponent* c = component_of(child);
    if (!p || !c)
        return;
    // A child belongs to one parent; a tree's root, or an item above the
    // parent, would be owned twice.
    const juce::TreeView* view = c->getOwnerView();
    if (c->getParentItem() || (view && view->getRootItem() == c) || is_at_or_below(p, c)) {
        object_error((t_object*)parent, "jdatatreeitem_addchild: %s has a place already",
                     child->name->name);
        return;
    }
    p->addSubItem(c, index < 0 || index > p->getNumSubItems() ? -1 : (int)index);
}

void jdatatreeitem_removechild_atindex(t_jdatatreeitem* x, long index)
{
    DataTreeItemComponent* c = component_of(x);
    if (c && index >= 0 && index < c->getNumSubItems())
        c->removeSubItem((int)index, true);
}

void jdatatree_initclass(void)
{
    if (!s_item_class) {
        t_class* c = class_new("jdatatreeitem", (method)item_new_method, (method)item_free,
                               (long)sizeof(t_jdatatreeitem), nullptr, A_CANT, 0);
        if (c) {
            class_addmethod(c, (method)item_free_cb, "free_cb", A_CANT, 0);
            class_register(names().nobox, c);
            s_item_class = c;
        }
    }
    if (!s_tree_class) {
        t_class* c = class_new("jdatatree", (method)tree_new, (method)tree_free,
                               (long)sizeof(t_jdatatree), nullptr, 0);
        if (c) {
            class_addmethod(c, (method)tree_notify, "notify", A_CANT, 0);
            class_register(names().nobox, c);
            s_tree_class = c;
        }
    }
    jdatatreetest_initclass();
}

}  // extern "C"
