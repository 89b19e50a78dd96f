// device_window.cpp: "navowind", the holder of a patcher view shown inside
// the host application's window, in the device area the host reserves.
// The host names its window ("windowhandle") and the area ("devicerects");
// the device component is carried into the host window by a borderless
// native window made an X child of it, so it stays over the device area.

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/juce_interop.h"
#include "kiv/kernel.h"
#include "kiv/linklist.h"
#include "kiv/objects.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "shell/device_window.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

::Display* x_display()
{
    auto* xws = juce::XWindowSystem::getInstanceWithoutCreating();
    return xws ? xws->getDisplay() : nullptr;
}

::Window parent_of(::Display* d, ::Window w)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    // A failed query answers 0, the same as having no parent, so callers have one case to test.
    if (!XQueryTree(d, w, &root, &parent, &children, &n))
        return 0;
    // XQueryTree allocates the child list whether or not it is wanted, and the caller has to
    // release it.
    if (children)
        XFree(children);
    // A window directly under the root counts as having no parent, so the keyboard focus is never
    // handed to the root window.
    return parent == root ? 0 : parent;
}

}  // namespace

struct t_navowind;

// Carries a device component into a native window that is a child of the
// host's window, at the component's offset in the host window.
class NavoDeviceCompHolder : public juce::Component, public juce::ComponentListener {
public:
    explicit NavoDeviceCompHolder(juce::Component* c) : held(c)
    {
        // The position is read before the component is moved to 0,0 below; afterwards its place in
        // the host window would be lost.
        offset = held->getPosition();
        size = {held->getWidth(), held->getHeight()};
        setSize(size.x, size.y);
        addAndMakeVisible(held);
        held->setTopLeftPosition(0, 0);
        held->addComponentListener(this);
    }
    ~NavoDeviceCompHolder() override
    {
        // The held component may have moved on to a newer holder already.
        if (juce::Component* c = held.getComponent()) {
            // The listener goes even when the component now sits in another holder; otherwise it
            // would keep a pointer to this deleted one.
            c->removeComponentListener(this);
            if (c->getParentComponent() == this)
                removeChildComponent(c);
        }
        removeFromDesktop();
    }

    // The host window's coordinates are the child window's own: the offset
    // is the position, no flip of screen coordinates is needed under X11.
    void preReposition(void*) { setBounds(offset.x, offset.y, size.x, size.y); }
    void reposition() { setBounds(offset.x, offset.y, size.x, size.y); }

    // Takes the held component's position as a displacement of the holder, then puts the component
    // back at its origin. With offset 100,50 and the component moved to 10,5, the offset becomes
    // 110,55 and the holder moves there. A plain resize adds 0,0 and changes just the size.
    void componentMovedOrResized(juce::Component& c, bool, bool) override
    {
        if (reentered)
            return;
        // Moving the component back to 0,0 calls this listener again; the flag makes that nested
        // call return at once.
        reentered = true;
        offset += c.getPosition();
        size = {c.getWidth(), c.getHeight()};
        c.setTopLeftPosition(0, 0);
        reposition();
        reentered = false;
    }

    void componentVisibilityChanged(juce::Component& c) override
    {
        // Hiding the device ends the holder. The deletion waits for the message loop because this
        // call comes from the component's own listener list, while the holder is still in use.
        if (!c.isVisible())
            juce::MessageManager::callAsync(
                [safe = juce::Component::SafePointer<NavoDeviceCompHolder>(this)] {
                    // The pointer is null if the device's destructor deleted the holder first, and
                    // deleting null does nothing.
                    delete safe.getComponent();
                });
    }

    void removeFromDesktop()
    {
        if (!isOnDesktop())
            return;
        juce::Component::removeFromDesktop();
    }

private:
    // Not owned: it turns null when the device component is deleted elsewhere.
    juce::Component::SafePointer<juce::Component> held;
    // The holder's place in the host window; the held component itself rests at 0,0.
    juce::Point<int> offset;
    juce::Point<int> size;
    bool reentered = false;
};

// Nobody keeps the holder made here. It deletes itself after the component is hidden, or the
// component's destructor finds it as its parent and deletes it.
void AddAsChildWindow(juce::Component* c, void* hostwindow)
{
    auto* holder = new NavoDeviceCompHolder(c);
    holder->preReposition(hostwindow);
    // Style flags 0 ask for a window without title bar or border, and the second argument makes it
    // a native child of the host's window.
    holder->addToDesktop(0, hostwindow);
    holder->setVisible(true);
    holder->reposition();
}

void MakeParentKeyWindow(juce::Component* c)
{
    // A component inside a holder has no peer of its own: getPeer finds the holder's, whose X
    // parent is the host's window.
    juce::ComponentPeer* peer = c ? c->getPeer() : nullptr;
    ::Display* d = x_display();
    if (!peer || !d)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window parent = parent_of(d, (::Window)(juce::pointer_sized_uint)peer->getNativeHandle());
    if (!parent)
        return;
    XSetInputFocus(d, parent, RevertToParent, CurrentTime);
    // The focus request may still sit in Xlib's output buffer; the flush sends it now.
    XFlush(d);
}

// The visible device area. It clips the view's own component, which it borrows as a child while
// shown and gives back undeleted when hidden. The t_navowind creates it and deletes it.
class NavoDeviceComponent : public juce::Component {
public:
    NavoDeviceComponent(t_navowind* w, t_object* v) : wind(w), view(v)
    {
        setOpaque(true);
        setBroughtToFrontOnMouseClick(true);
    }
    ~NavoDeviceComponent() override;

    void makeVisible(void* hostwindow);
    void makeInvisible()
    {
        // Hiding comes first: a holder listening to this component schedules its own deletion on
        // that change.
        setVisible(false);
        if (isOnDesktop())
            removeFromDesktop();
        if (content) {
            removeChildComponent(content);
            content = nullptr;
        }
    }
    void updateDeviceRects();
    void unselectDevice()
    {
        // Focus in a child counts too. Without focus inside the device nothing happens, so focus
        // held elsewhere is not taken away.
        if (hasKeyboardFocus(true))
            MakeParentKeyWindow(this);
    }

    void paint(juce::Graphics& g) override
    {
        t_jrgba c = {1, 1, 1, 1};
        if (view)
            object_attr_getjrgba(view, S("bgcolor"), &c);
        // The component declares itself opaque, so it must cover its whole area whatever alpha the
        // view's colour has.
        c.alpha = 1.;
        g.fillAll(juce_color_from_jrgba(&c));
    }
    void focusOfChildComponentChanged(FocusChangeType) override
    {
        if (view)
            object_method(view, S("activate"), hasKeyboardFocus(true) ? -1L : 0L);
    }

    t_navowind* wind;
    t_object* view;
    // Borrowed from the view, and null while the device is hidden.
    juce::Component* content = nullptr;
};

struct t_navowind {
    t_object ob;
    void* obex;
    NavoDeviceComponent* component;
    t_object* assoc;
    // Two rectangles of x, y, width, height: the whole view in host window coordinates, then its
    // visible part relative to the first.
    long devicerects[8];
    // Typed as an object but used as the host's native window handle: it goes to addToDesktop as
    // the parent.
    t_object* windowhandle;
    // How many values devicerects holds; 0 until the host sets it.
    long devicerectscount;
};

namespace {

t_class* s_navowind_class = nullptr;
// Every live navowind, for "iterate"; made with the first instance.
t_linklist* s_instances = nullptr;

juce::Component* view_component(t_object* view)
{
    juce::Component* c = nullptr;
    // The method is looked up first, so a view without one gives null. The component comes back
    // through the pointer.
    if (view && zgetfn(view, S("getcomponent")))
        object_method(view, S("getcomponent"), &c);
    return c;
}

}  // namespace

// The holder would go once the message loop runs; a device going away takes
// its holder along at once, as nothing else can.
NavoDeviceComponent::~NavoDeviceComponent()
{
    // This also queues the holder's own deletion; the direct delete below makes that queued call
    // find null.
    makeInvisible();
    if (auto* holder = dynamic_cast<NavoDeviceCompHolder*>(getParentComponent())) {
        holder->removeChildComponent(this);
        delete holder;
    }
}

void NavoDeviceComponent::makeVisible(void* hostwindow)
{
    if (!view)
        return;
    juce::Component* c = view_component(view);
    // Showing a visible device again starts afresh: the content is detached, the old holder is
    // sent on its way, and the view is asked for its component again.
    if (c && isVisible()) {
        makeInvisible();
        c = view_component(view);
    }
    if (c) {
        content = c;
        // The content fills the area unless a full set of device rectangles places it differently
        // just below.
        c->setBounds(0, 0, getWidth(), getHeight());
        addChildComponent(c);
        updateDeviceRects();
        c->setVisible(true);
    }
    setVisible(true);
    // Without a host window the component is marked visible but gets no native window here.
    if (hostwindow)
        AddAsChildWindow(this, hostwindow);
    object_method(view, S("seteventcontextparam"), wind);
}

void NavoDeviceComponent::updateDeviceRects()
{
    if (!view || wind->devicerectscount != 8)
        return;
    const long* r = wind->devicerects;
    // With 100,50,400,300 and 20,10,200,150 the device sits at 120,60, sized 200 by 150. The
    // content lies at -20,-10, sized 400 by 300, so its origin still falls at 100,50 in the host.
    setBounds((int)(r[0] + r[4]), (int)(r[1] + r[5]), (int)r[6], (int)r[7]);
    if (content)
        content->setBounds((int)-r[4], (int)-r[5], (int)r[2], (int)r[3]);
}

namespace {

void* navowind_new(t_symbol*, long ac, t_atom* av)
{
    // The first argument must be the view object; anything else makes no navowind.
    if (ac < 1 || atom_gettype(av) != A_OBJ || !atom_getobj(av))
        return nullptr;
    auto* view = (t_object*)atom_getobj(av);
    auto* x = (t_navowind*)object_alloc(s_navowind_class);
    if (!x)
        return nullptr;
    object_register(S("nobox"), symbol_unique(), x);
    x->assoc = view;
    for (long& v : x->devicerects)
        v = 0;
    x->devicerectscount = 0;
    x->windowhandle = nullptr;
    object_attach_byptr(x, view);
    // Attached to itself, so changes of its own attributes arrive in navowind_notify.
    object_attach_byptr(x, x);
    x->component = new NavoDeviceComponent(x, view);
    t_rect r = {};
    object_attr_get_rect(view, S("windowrect"), &r);
    if (r.x != 0. || r.y != 0.)
        x->component->setBounds(juce::roundToInt(r.x), juce::roundToInt(r.y),
                                juce::roundToInt(r.width), juce::roundToInt(r.height));
    else
        x->component->setSize(juce::roundToInt(r.width), juce::roundToInt(r.height));
    if (!s_instances)
        s_instances = linklist_new();
    linklist_append(s_instances, x);
    return x;
}

void navowind_free(t_navowind* x)
{
    // Off the list first, so "iterate" cannot reach an instance that is being taken apart.
    if (s_instances)
        linklist_chuckobject(s_instances, x);
    object_detach_byptr(x, x->assoc);
    object_detach_byptr(x, x);
    delete x->component;
    x->component = nullptr;
    object_unregister(x);
}

// The handle is read at this moment: setting "windowhandle" later does not move a device already
// shown.
void navowind_vis(t_navowind* x) { x->component->makeVisible(x->windowhandle); }
void navowind_invis(t_navowind* x) { x->component->makeInvisible(); }

// Passes the request to the view; the navowind itself is not freed here.
long navowind_close(t_navowind* x)
{
    if (x->assoc)
        object_method(x->assoc, S("close"));
    return 0;
}

long navowind_getrect(t_navowind* x, t_rect* r)
{
    if (!x->component || !r)
        return 0;
    const juce::Rectangle<int> b = x->component->getBounds();
    *r = {(double)b.getX(), (double)b.getY(), (double)b.getWidth(), (double)b.getHeight()};
    return -1;
}

long navowind_setrect(t_navowind* x, t_rect* r)
{
    if (!x->component || !r)
        return 0;
    x->component->setBounds(juce::roundToInt(r->x), juce::roundToInt(r->y),
                            juce::roundToInt(r->width), juce::roundToInt(r->height));
    return -1;
}

t_object* navowind_getassoc(t_navowind* x) { return x->assoc; }
t_object* navowind_getwind(t_navowind* x) { return &x->ob; }

void* navowind_getsyswind(t_navowind* x)
{
    juce::ComponentPeer* p = x->component ? x->component->getPeer() : nullptr;
    // Null until the component has a native window.
    return p ? p->getNativeHandle() : nullptr;
}

void navowind_getcomponentpeer(t_navowind* x, juce::ComponentPeer** out)
{
    if (out)
        *out = x->component ? x->component->getPeer() : nullptr;
}

void navowind_repaint(t_navowind* x)
{
    if (x->component)
        x->component->repaint();
}

void navowind_screentocanvas(t_navowind* x, long sx, long sy, double* cx, double* cy)
{
    if (!x->component)
        return;
    // A null source component means screen coordinates.
    const juce::Point<int> p = x->component->getLocalPoint(nullptr, juce::Point<int>((int)sx, (int)sy));
    if (cx)
        *cx = p.x;
    if (cy)
        *cy = p.y;
}

// Doubles do not travel through untyped calls: the point comes by pointer.
void navowind_canvastoscreen(t_navowind* x, double* cx, double* cy, long* sx, long* sy)
{
    if (!x->component || !cx || !cy)
        return;
    const juce::Point<int> p = x->component->localPointToGlobal(
        juce::Point<int>(juce::roundToInt(*cx), juce::roundToInt(*cy)));
    if (sx)
        *sx = p.x;
    if (sy)
        *sy = p.y;
}

void navowind_scrollto(t_navowind* x, void* a, void* b)
{
    if (x->assoc)
        object_method(x->assoc, S("scrollto"), a, b);
}

// Carries the callback and its argument through the single pointer that the list walk passes on.
struct IterateCall {
    long (*fn)(t_object*, void*, t_object*);
    void* arg;
};

long iterate_one(t_navowind* x, IterateCall* call)
{
    return x->assoc ? call->fn(x->assoc, call->arg, &x->ob) : 0;
}

// The receiver does not matter: the walk covers the whole instance list, giving the callback each
// view, the argument and its navowind.
long navowind_iterate(t_navowind*, void*, long (*fn)(t_object*, void*, t_object*), void* arg)
{
    if (!s_instances || !fn)
        return 0;
    // May live on the stack, as the walk is over before this returns.
    IterateCall call = {fn, arg};
    return (long)linklist_funall_break(s_instances, (t_matchfn)iterate_one, &call);
}

t_kiv_err navowind_notify(t_navowind* x, t_symbol*, t_symbol* msg, void* sender, void* data)
{
    // Notices from the view, which is attached too, are ignored; just this object's own attribute
    // changes count.
    if (sender == x && msg == S("attr_modified") && data) {
        t_symbol* name = (t_symbol*)object_method(data, S("getname"));
        if (name == S("devicerects") && x->component)
            x->component->updateDeviceRects();
    }
    return 0;
}

void navowind_unselectdevice(t_navowind* x)
{
    if (x->component)
        x->component->unselectDevice();
}

}  // namespace

extern "C" void navowind_initclass(void)
{
    // A repeated call leaves the registered class alone.
    if (s_navowind_class)
        return;
    t_class* c = class_new("navowind", (method)navowind_new, (method)navowind_free,
                           (long)sizeof(t_navowind), nullptr, A_GIMME, 0);
    class_obexoffset_set(c, (long)offsetof(t_navowind, obex));
    const struct {
        method fn;
        const char* name;
    } methods[] = {
        {(method)navowind_vis, "vis"},
        {(method)navowind_invis, "invis"},
        {(method)navowind_close, "close"},
        {(method)navowind_getrect, "getrect"},
        {(method)navowind_setrect, "setrect"},
        {(method)navowind_getassoc, "getassoc"},
        {(method)navowind_getwind, "getwind"},
        {(method)navowind_getsyswind, "getsyswind"},
        {(method)navowind_getcomponentpeer, "getcomponentpeer"},
        {(method)navowind_repaint, "repaint"},
        {(method)navowind_screentocanvas, "screentocanvas"},
        {(method)navowind_canvastoscreen, "canvastoscreen"},
        {(method)navowind_scrollto, "scrollto"},
        {(method)navowind_iterate, "iterate"},
        {(method)navowind_notify, "notify"},
        {(method)navowind_unselectdevice, "unselectdevice"},
    };
    for (const auto& m : methods)
        class_addmethod(c, m.fn, m.name, A_CANT, 0);
#define OFF(f) (long)offsetof(t_navowind, f)
    class_addattr(c, attr_offset_new("assoc", S("object"), ATTR_FLAG_USER_NOSET, nullptr, nullptr,
                                     OFF(assoc)));
    // The 8 must agree with the field's length and with the count that updateDeviceRects requires.
    class_addattr(c, attr_offset_array_new("devicerects", S("long"), 8, 0, nullptr, nullptr,
                                           OFF(devicerectscount), OFF(devicerects)));
    class_addattr(c, attr_offset_new("windowhandle", S("object"), 0, nullptr, nullptr,
                                     OFF(windowhandle)));
#undef OFF
    class_register(S("nobox"), c);
    // navowind_new allocates from this pointer, so this function has to run before the first
    // instance is made.
    s_navowind_class = c;
}
