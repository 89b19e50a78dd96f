// native_view_box.cpp: "jglbox", which lets a box show a native view (for
// outside libraries that render into it) inside its box component in every
// patcher view. Under X11 the native view is a child X window of the peer's
// window, kept over the component's bounds. It selects no input, so clicks
// fall through to the toolkit window and reach the component, which passes
// them on to the box component.

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

#include "graphics/native_view_box.h"
#include "kiv/classes.h"
#include "kiv/kernel.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"

struct t_jglbox;

namespace {

::Display* x_display()
{
    auto* xws = juce::XWindowSystem::getInstanceWithoutCreating();
    return xws ? xws->getDisplay() : nullptr;
}

}  // namespace

class GLBoxComponent : public juce::Component, public juce::ComponentMovementWatcher {
public:
    GLBoxComponent(t_jglbox* g, t_object* v, juce::Component* viewcomp, juce::Component* boxcomp)
        : juce::ComponentMovementWatcher(viewcomp), glbox(g), view(v), box(boxcomp)
    {
        setOpaque(true);
        setVisible(false);
    }
    ~GLBoxComponent() override;

    unsigned long nativeWindow()
    {
        ensureNative();
        return native;
    }

    // Mouse events go on to the box component, unless it sent them itself.
    template <typename F>
    void pass(const juce::MouseEvent& e, F f)
    {
        if (box && e.originalComponent != box.getComponent())
            f(box.getComponent(), e);
    }
    void mouseMove(const juce::MouseEvent& e) override
    {
        pass(e, [](juce::Component* b, const juce::MouseEvent& m) { b->mouseMove(m); });
    }
    void mouseEnter(const juce::MouseEvent& e) override
    {
        pass(e, [](juce::Component* b, const juce::MouseEvent& m) { b->mouseEnter(m); });
    }
    void mouseExit(const juce::MouseEvent& e) override
    {
        pass(e, [](juce::Component* b, const juce::MouseEvent& m) { b->mouseExit(m); });
    }
    void mouseDown(const juce::MouseEvent& e) override
    {
        pass(e, [](juce::Component* b, const juce::MouseEvent& m) { b->mouseDown(m); });
    }
    void mouseDrag(const juce::MouseEvent& e) override
    {
        pass(e, [](juce::Component* b, const juce::MouseEvent& m) { b->mouseDrag(m); });
    }
    void mouseUp(const juce::MouseEvent& e) override
    {
        pass(e, [](juce::Component* b, const juce::MouseEvent& m) { b->mouseUp(m); });
    }
    void mouseDoubleClick(const juce::MouseEvent& e) override
    {
        pass(e, [](juce::Component* b, const juce::MouseEvent& m) { b->mouseDoubleClick(m); });
    }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }

    void componentVisibilityChanged() override {}
    void componentPeerChanged() override {}
    void componentMovedOrResized(bool, bool) override;
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    // The native window follows the component's place and visibility.
    void moved() override { placeNative(); }
    void resized() override { placeNative(); }
    void visibilityChanged() override { placeNative(); }
    void parentHierarchyChanged() override { placeNative(); }

    t_jglbox* glbox;
    t_object* view;
    juce::Component::SafePointer<juce::Component> box;

private:
    void ensureNative()
    {
        juce::ComponentPeer* peer = getPeer();
        ::Display* d = x_display();
        if (!peer || !d)
            return;
        auto parent = (::Window)(juce::pointer_sized_uint)peer->getNativeHandle();
        if (native && parent == nativeparent)
            return;
        destroyNative();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        const juce::Rectangle<int> r = areaInPeer();
        // No event mask: the toolkit's window under it gets every click.
        native = XCreateSimpleWindow(d, parent, r.getX(), r.getY(), (unsigned)juce::jmax(1, r.getWidth()),
                                     (unsigned)juce::jmax(1, r.getHeight()), 0, 0, 0);
        nativeparent = parent;
        XFlush(d);
    }

    // A child X window goes with its parent: destroy it only while the
    // window it was made in is still one of ours.
    static bool parentAlive(unsigned long parent)
    {
        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); i++)
            if ((unsigned long)(juce::pointer_sized_uint)juce::ComponentPeer::getPeer(i)->getNativeHandle() == parent)
                return true;
        return false;
    }

    void destroyNative()
    {
        ::Display* d = x_display();
        if (native && d && parentAlive(nativeparent)) {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            XDestroyWindow(d, native);
            XFlush(d);
        }
        native = 0;
        nativeparent = 0;
    }

    juce::Rectangle<int> areaInPeer()
    {
        juce::ComponentPeer* peer = getPeer();
        if (!peer)
            return {};
        return peer->getComponent().getLocalArea(this, getLocalBounds());
    }

    void placeNative()
    {
        ensureNative();
        ::Display* d = x_display();
        if (!native || !d)
            return;
        juce::XWindowSystemUtilities::ScopedXLock lock;
        const juce::Rectangle<int> r = areaInPeer();
        XMoveResizeWindow(d, native, r.getX(), r.getY(), (unsigned)juce::jmax(1, r.getWidth()),
                          (unsigned)juce::jmax(1, r.getHeight()));
        if (isShowing())
            XMapRaised(d, native);
        else
            XUnmapWindow(d, native);
        XFlush(d);
    }

    unsigned long native = 0;
    unsigned long nativeparent = 0;
};

struct t_jglbox {
    t_object ob;
    void* obex;
    t_object* owner;
    GLBoxComponent* component;
    // Every component still alive that was made for it: they outlive it in
    // their box components and must forget it when it goes.
    std::vector<GLBoxComponent*>* made;
};

// The box component deletes the component it holds; the jglbox must then
// not keep pointing at it.
GLBoxComponent::~GLBoxComponent()
{
    destroyNative();
    if (glbox) {
        if (glbox->component == this)
            glbox->component = nullptr;
        auto& made = *glbox->made;
        made.erase(std::remove(made.begin(), made.end(), this), made.end());
    }
}

void GLBoxComponent::componentMovedOrResized(bool, bool)
{
    placeNative();
    static t_symbol* s = gensym("boxscreenrectchanged");
    t_object* owner = glbox ? glbox->owner : nullptr;
    if (method m = owner ? object_getmethod(owner, s) : nullptr)
        ((void (*)(t_object*, t_object*))m)(owner, view);
}

namespace {

t_class* s_jglbox_class = nullptr;

t_symbol* S(const char* s) { return gensym(s); }

void* jglbox_new(t_object* owner)
{
    if (!owner || !s_jglbox_class)
        return nullptr;
    auto* x = (t_jglbox*)object_alloc(s_jglbox_class);
    if (!x)
        return nullptr;
    x->owner = owner;
    x->component = nullptr;
    x->made = new std::vector<GLBoxComponent*>();
    object_attach_byptr(x, owner);
    return x;
}

void jglbox_free(t_jglbox* x)
{
    // The components belong to the box components they were handed to.
    object_detach_byptr(x, x->owner);
    for (GLBoxComponent* c : *x->made)
        c->glbox = nullptr;
    delete x->made;
    x->made = nullptr;
}

long jglbox_notify(t_jglbox*, t_symbol*, t_symbol*, void*, void*) { return 0; }

void jglbox_newpatcherview(t_jglbox* x, t_object* view)
{
    juce::Component* viewcomp = nullptr;
    juce::Component* boxcomp = nullptr;
    object_method(view, S("getcomponent"), &viewcomp);
    object_method(view, S("boxcomponent"), x->owner, &boxcomp);
    if (x->component)
        object_error((t_object*)x, "ERROR GLBoxComponent should be NULL");
    x->component = new GLBoxComponent(x, view, viewcomp, boxcomp);
    x->made->push_back(x->component);
    object_method(view, S("setcontainedcomponent"), x->owner, x->component);
    x->component->setVisible(false);
}

void jglbox_nothing(t_jglbox*, t_object*) {}

void jglbox_nativewindow(t_jglbox* x, void** out)
{
    if (x->component && out)
        *out = (void*)(juce::pointer_sized_uint)x->component->nativeWindow();
}

void jglbox_setvisible(t_jglbox* x, long flag)
{
    if (x->component)
        x->component->setVisible(flag != 0);
}

void jglbox_setrect(t_jglbox* x, t_rect* r)
{
    if (x->component && r)
        x->component->setBounds((int)r->x, (int)r->y, (int)r->width, (int)r->height);
}

}  // namespace

juce::Component* jglbox_component(t_object* x)
{
    return x && object_class(x) == s_jglbox_class ? ((t_jglbox*)x)->component : nullptr;
}

extern "C" void jglbox_initclass(void)
{
    if (s_jglbox_class)
        return;
    t_class* c = class_new("jglbox", (method)jglbox_new, (method)jglbox_free, (long)sizeof(t_jglbox),
                           nullptr, A_CANT, 0);
    class_obexoffset_set(c, (long)offsetof(t_jglbox, obex));
    class_addmethod(c, (method)jglbox_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)jglbox_newpatcherview, "newpatcherview", A_CANT, 0);
    class_addmethod(c, (method)jglbox_nothing, "freepatcherview", A_CANT, 0);
    class_addmethod(c, (method)jglbox_nothing, "patcherview_notify_locked", A_CANT, 0);
    class_addmethod(c, (method)jglbox_nativewindow, "nativewindow", A_CANT, 0);
    class_addmethod(c, (method)jglbox_setvisible, "setvisible", A_CANT, 0);
    class_addmethod(c, (method)jglbox_setrect, "setrect", A_CANT, 0);
    class_register(S("nobox"), c);
    s_jglbox_class = c;
}
