// colour_panel.cpp: the colour panel object in front of the floating colour
// window, and the colour proxy through which code borrows the panel. Without
// a client, picked colours go to the selection of the front patcher window
// as one undoable edit.

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "graphics/colour_panel.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/dispatch.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/linklist.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "kiv/typed_calls.h"
#include "shell/jdialog.h"
#include "shell/menus_internal.h"
#include "shell/panels.h"
#include "view/patcher_component.h"

// Sends each picked colour from one shared panel either to the client that borrowed it or, without
// a client, to the selection of the front patcher window. colorpanel_initclass creates that panel,
// and the functions that look it up do nothing or return null or 0 before then. colorpanel_enable
// attaches and releases clients, which hear of it through notifications; a proxy turns these into
// calls of a plain callback with a phase number. A timer watches for the mouse button to go up,
// which ends a drag.
class ColorPanelMouseTrackTimer;

extern "C" {

struct _colorpanel {
    t_object ob;
    // The window's patcher and the picker box in it. Neither is owned, and both are cleared
    // together when either is freed.
    t_object* patcher;
    t_object* selector;
    // At most one client at a time; null means that picks go to the selection.
    t_object* client;
    // The colour the window is told to show. A pick does not write it; it is only passed on.
    t_jrgba color;
    char open;
    char tracking;
    // Created when a client first asks for it, then kept until the panel is freed.
    ColorPanelMouseTrackTimer* timer;
};

struct _colorproxy {
    t_object ob;
    colorproxy_callback callback;
    void* userdata;
    // 1 means that the next pick starts a drag, 2 that a drag is under way, 3 that it has ended.
    // The callback also gets 4 when the panel leaves, but that value is not stored here.
    long phase;
};

}  // extern "C"

namespace {

t_class* s_colorpanel_class = nullptr;
t_class* s_colorproxy_class = nullptr;
t_colorpanel* s_colorpanel = nullptr;
// Filled in by colorpanel_initclass and compared by pointer in colorproxy_notify.
t_symbol* ps_colorchanged = nullptr;
t_symbol* ps_panelattaching = nullptr;
t_symbol* ps_paneldetaching = nullptr;
t_symbol* ps_colormouseup = nullptr;

}  // namespace

// Tells the client the mouse went up, so a drag through the colours ends
// as one edit.
class ColorPanelMouseTrackTimer : public juce::Timer {
public:
    explicit ColorPanelMouseTrackTimer(t_colorpanel* p) : panel(p) {}
    void timerCallback() override
    {
        if (tracking && !juce::ModifierKeys::getCurrentModifiersRealtime().isLeftButtonDown()) {
            // Cleared before the client is told, so a new request for tracking made during that
            // call is not cancelled, and one release is reported once.
            tracking = false;
            colorpanel_mouseup(panel);
        }
    }
    t_colorpanel* panel;
    bool tracking = false;
};

namespace {

void colorpanel_stoptimer(t_colorpanel* x)
{
    // The timer is stopped but not deleted, so the next drag can use it again.
    if (x->timer) {
        x->timer->stopTimer();
        x->timer->tracking = false;
    }
    x->tracking = 0;
}

// The objects an object-list attribute of the view holds, in its order.
void collect_objects(t_object* view, const char* attr, std::vector<t_object*>& into)
{
    long n = 0;
    t_atom* a = nullptr;
    // A failed read adds nothing, which the caller sees as an empty selection.
    if (object_attr_getvalueof(view, gensym(attr), &n, &a) != 0)
        return;
    for (long i = 0; i < n; i++)
        if (atom_gettype(a + i) == A_OBJ && atom_getobj(a + i))
            into.push_back((t_object*)atom_getobj(a + i));
    // Only the array of atoms is released; the objects still belong to their patcher.
    if (a)
        sysmem_freeptr(a);
}

// The attribute that holds an object's colour: the one it names, else `color`.
t_symbol* colour_attribute(t_object* o)
{
    // The attribute is looked up first, so its value is read only from objects that have it.
    t_symbol* attr = object_attr_get(o, gensym("colorattrname"))
                         ? object_attr_getsym(o, gensym("colorattrname"))
                         : nullptr;
    return attr && attr != gensym("") ? attr : gensym("color");
}

// The colour goes to the selection of the front patcher window.
void colorpanel_toselection(const t_jrgba* c)
{
    // Floating windows are passed over, which leaves out the colour window itself, as
    // colorpanel_makepatcher opens it with the `float` flag.
    t_object* w = interface_gettopnonfloatingwindow();
    if (!w || object_classname(w) != gensym("jwind"))
        return;
    auto* view = (t_object*)object_method(w, gensym("getowner"));
    if (!view || object_classname(view) != gensym("patcherview"))
        return;
    // Both are lists of objects, boxes first.
    std::vector<t_object*> sel;
    collect_objects(view, "selectedboxes", sel);
    collect_objects(view, "selectedlines", sel);
    if (sel.empty())
        return;
    // Raised on every object before the edit and lowered again in the last loop, which also runs
    // when there was no controller.
    for (t_object* o : sel)
        object_attr_setchar(o, gensym("editactive"), 1);
    t_object* patcher = object_attr_getobj(view, gensym("patcher"));
    t_object* controller = patcher ? jpatcher_get_controller(patcher) : nullptr;
    if (controller) {
        // One transaction surrounds all the objects, so a single undo takes the colour back from
        // the whole selection.
        jpatchercontroller_begintransaction_localized(controller, gensym("colorchange"));
        t_atom colour[4];
        atom_setfloat(colour, c->red);
        atom_setfloat(colour + 1, c->green);
        atom_setfloat(colour + 2, c->blue);
        atom_setfloat(colour + 3, c->alpha);
        for (t_object* o : sel) {
            t_atom box;
            atom_setobj(&box, o);
            // The attribute is chosen per object, so one pick can set `color` on one and a
            // differently named attribute on the next.
            jpatchercontroller_setattr(controller, 1, &box, colour_attribute(o), 4, colour);
        }
        jpatchercontroller_endtransaction(controller);
    }
    for (t_object* o : sel)
        object_attr_setchar(o, gensym("editactive"), 0);
}

void colorpanel_colorchanged(t_colorpanel* x, const double* rgba)
{
    if (!rgba)
        return;
    t_jrgba c{rgba[0], rgba[1], rgba[2], rgba[3]};
    if (x->client) {
        // The colour passed here is a local variable: a listener, or a proxy's callback, has to
        // copy it to keep it beyond the call.
        object_notify(x, ps_colorchanged, &c);
        return;
    }
    colorpanel_toselection(&c);
}

void colorpanel_panelclosing(t_colorpanel* x)
{
    // Closing an already closed panel does nothing, so the client is not told twice.
    if (!x->open)
        return;
    cocoa_utils_colorpanel_init(nullptr);
    // Goes through colorpanel_enable so that the client hears `paneldetaching` and the timer
    // stops.
    if (x->client)
        colorpanel_enable(x->client, nullptr);
    x->open = 0;
}

t_kiv_err colorpanel_notify(t_colorpanel* x, t_symbol*, t_symbol* msg, void* sender, void*)
{
    if (msg != gensym("free"))
        return 0;
    // The colour window's patcher frees its box with it.
    if (sender == x->patcher || sender == x->selector) {
        x->patcher = nullptr;
        x->selector = nullptr;
    }
    // Losing the window counts as closing it, which also releases the client.
    colorpanel_panelclosing(x);
    return 0;
}

void colorpanel_free(t_colorpanel* x)
{
    // Stopped first, as the timer holds a pointer to this panel.
    colorpanel_stoptimer(x);
    delete x->timer;
    x->timer = nullptr;
    cocoa_utils_colorpanel_init(nullptr);
}

t_colorpanel* colorpanel_new(void)
{
    auto* x = (t_colorpanel*)object_alloc(s_colorpanel_class);
    if (!x)
        return nullptr;
    x->patcher = nullptr;
    x->selector = nullptr;
    x->client = nullptr;
    x->color = {0, 0, 0, 1};
    x->open = 0;
    x->tracking = 0;
    x->timer = nullptr;
    // Clients attach to the panel, and attaching needs a registered object; the unique name serves
    // just that.
    object_register(gensym("nobox"), symbol_unique(), x);
    return x;
}

// ---- the proxy ----

t_kiv_err colorproxy_notify(t_colorproxy* x, t_symbol*, t_symbol* msg, void*, void* data)
{
    if (msg == ps_panelattaching) {
        x->phase = 1;
    } else if (msg == ps_colorchanged) {
        // A pick after a finished drag starts a new one.
        if (x->phase > 2)
            x->phase = 1;
        // The callback gets the phase from before the step below. Three picks and a release give
        // 1, 2, 2, 3, and the next pick gives 1 again.
        if (x->callback)
            x->callback(x->userdata, x->phase, (t_jrgba*)data);
        // Tracking is requested once per drag, at its first pick.
        if (x->phase == 1) {
            colorpanel_clientwantsmousetracktimer((t_object*)x);
            x->phase = 2;
        }
    } else if (msg == ps_colormouseup) {
        if (x->phase == 1 || x->phase == 2) {
            // The end of a drag carries no colour, so the callback must accept null with phase 3.
            if (x->callback)
                x->callback(x->userdata, 3, nullptr);
            x->phase = 3;
        }
    } else if (msg == ps_paneldetaching) {
        // A drag cut short is ended with 3 before the 4 below; when none is under way, only the 4
        // is sent.
        if (x->phase == 2) {
            if (x->callback)
                x->callback(x->userdata, 3, nullptr);
            x->phase = 3;
        }
        if (x->callback)
            x->callback(x->userdata, 4, nullptr);
    }
    return 0;
}

// Releasing a proxy that is still the client sends it `paneldetaching`, so the callback and its
// user data must still be valid when the proxy is freed.
void colorproxy_free(t_colorproxy* x) { colorpanel_enable((t_object*)x, nullptr); }

}  // namespace

extern "C" {

void colorpanel_initclass(void)
{
    if (s_colorpanel_class)
        return;
    t_class* c = class_new("colorpanel", nullptr, (method)colorpanel_free,
                           (long)sizeof(t_colorpanel), nullptr, 0, 0);
    class_addmethod(c, (method)colorpanel_colorchanged, "colorchanged", A_CANT, 0);
    class_addmethod(c, (method)colorpanel_panelclosing, "panelclosing", A_CANT, 0);
    class_addmethod(c, (method)colorpanel_notify, "notify", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_colorpanel_class = c;

    t_class* p = class_new("colorproxy", nullptr, (method)colorproxy_free,
                           (long)sizeof(t_colorproxy), nullptr, 0, 0);
    class_addmethod(p, (method)colorproxy_notify, "notify", A_CANT, 0);
    class_addmethod(p, (method)colorproxy_enable, "enable", A_CANT, 0);
    class_register(gensym("nobox"), p);
    s_colorproxy_class = p;

    colorselector_initclass();
    // The symbols have to exist before the first notification, or colorproxy_notify would have
    // nothing to compare with.
    ps_colorchanged = gensym("colorchanged");
    ps_panelattaching = gensym("panelattaching");
    ps_paneldetaching = gensym("paneldetaching");
    ps_colormouseup = gensym("colormouseup");
    // Comes last because colorpanel_new allocates from the class stored above.
    s_colorpanel = colorpanel_new();
}

t_colorpanel* colorpanel_get(void) { return s_colorpanel; }

void colorpanel_open(t_colorpanel* x)
{
    // The panel is made known to the window code before the window is shown.
    cocoa_utils_colorpanel_init((t_object*)x);
    cocoa_utils_colorpanel_show(&x->color, 1);
    x->open = 1;
}

void colorpanel_setcolor(t_colorpanel* x) { cocoa_utils_colorpanel_setcolor(&x->color); }

void colorpanel_mouseup(t_colorpanel* x) { object_notify(x, ps_colormouseup, nullptr); }

// The argument is ignored, as tracking always concerns the one shared panel.
void colorpanel_clientwantsmousetracktimer(t_object*)
{
    t_colorpanel* x = s_colorpanel;
    if (!x)
        return;
    if (!x->timer)
        x->timer = new ColorPanelMouseTrackTimer(x);
    x->timer->tracking = true;
    // The button is looked at every 100 ms, so the client learns of a release about a tenth of a
    // second late at worst under normal load.
    x->timer->startTimer(100);
    x->tracking = 1;
}

// With a colour, makes the client current and opens the window; with a null colour, releases the
// client. The window itself is not closed here.
void colorpanel_enable(t_object* client, const t_jrgba* colour)
{
    t_colorpanel* x = s_colorpanel;
    if (!x)
        return;
    if (!colour) {
        colorpanel_stoptimer(x);
        // Only the current client can be released, so a late call from an earlier one does not
        // take the panel from its successor.
        if (client && client == x->client) {
            // Told before it is detached, as it would not hear the message afterwards.
            object_notify(x, ps_paneldetaching, nullptr);
            object_detach_byptr(client, x);
            x->client = nullptr;
        }
        return;
    }
    // The same client calling again only changes the colour and shows the window; it gets no
    // second `panelattaching`.
    if (client != x->client) {
        if (x->client) {
            object_notify(x, ps_paneldetaching, nullptr);
            object_detach_byptr(x->client, x);
        }
        x->client = client;
        // A null client with a colour is allowed: the panel then opens and serves the selection.
        if (client) {
            object_attach_byptr(client, x);
            object_notify(x, ps_panelattaching, nullptr);
        }
    }
    // Copied, so the caller's colour need not outlive the call.
    x->color = *colour;
    colorpanel_open(x);
}

// Reads the colour of the first selected object only and returns 1 on success. The result is 0
// with nothing selected or no colour to read.
long colorpanel_selectioncolor(PatcherComponent* canvas, t_jrgba* colour)
{
    if (!canvas || !colour)
        return 0;
    // Selected lines take precedence over selected boxes.
    SelectedComponentSet& set = canvas->lineSelection.getNumSelected() > 0 ? canvas->lineSelection
                                                                           : canvas->boxSelection;
    if (set.getNumSelected() == 0)
        return 0;
    t_object* o = set.getSelectedItem(0)->getObject();
    if (!o || object_attr_getcolor(o, colour_attribute(o), colour) != 0)
        return 0;
    return 1;
}

void colorpanel_notify_selection_changed(PatcherComponent* canvas)
{
    t_colorpanel* x = s_colorpanel;
    t_jrgba c;
    // The panel follows the selection only while it is open and nobody has borrowed it; otherwise
    // a click in a patcher would replace the client's colour.
    if (!x || !x->open || x->client || !colorpanel_selectioncolor(canvas, &c))
        return;
    x->color = c;
    colorpanel_setcolor(x);
}

t_object* colorpanel_makepatcher(t_colorpanel* x)
{
    if (!x)
        return nullptr;
    // Left, top, width and height; the last two also size the picker box below, so that it fills
    // the window.
    const double r[4] = {100, 100, 300, 400};
    t_dictionary* d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @title %s @presentation 0 @toolbarid \"\"", r[0], r[1], r[2],
        r[3], mayquote(str_tr("Colors")));
    if (!d)
        return nullptr;
    t_atom a;
    atom_setobj(&a, d);
    auto* p = (t_object*)object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a);
    // Released on both paths, before the check whether the patcher was created.
    object_free(d);
    if (!p)
        return nullptr;
    object_attr_setlong(p, gensym("locked"), 1);
    object_attr_setlong(p, gensym("enablehscroll"), 0);
    object_attr_setlong(p, gensym("enablevscroll"), 0);
    // The panel hears the window go; a patcher nobody registered is
    // registered first, as attaching asks for a name.
    if (object_attach_byptr(x, p) != 0) {
        object_register(gensym("nobox"), symbol_unique(), p);
        object_attach_byptr(x, p);
    }
    // The window flags are sent one by one, with `exec` following once both are set.
    for (const char* flag : {"float", "nozoom"}) {
        t_atom w[2];
        atom_setsym(w, gensym("flags"));
        atom_setsym(w + 1, gensym(flag));
        typedmess(p, gensym("window"), 2, w);
    }
    atom_setsym(&a, gensym("exec"));
    typedmess(p, gensym("window"), 1, &a);
    typedmess(p, gensym("noedit"), 0, nullptr);
    t_object* box =
        newobject_sprintf(p, "@kivclass colorselector @patching_rect 0 0 %.2f %.2f", r[2], r[3]);
    x->patcher = p;
    x->selector = box;
    // Gives the box its way back to the panel; without it a pick would stop at the box's
    // attribute.
    if (box)
        object_method(box, gensym("setpanel"), x);
    colorpanel_setcolor(x);
    // The box is listened to as well as the patcher, with the same second try after registering
    // it. colorpanel_notify clears both pointers whichever goes first.
    if (box && object_attach_byptr(x, box) != 0) {
        object_register(gensym("nobox"), symbol_unique(), box);
        object_attach_byptr(x, box);
    }
    // A reference: the panel outlives the window, which would free what its
    // extended header owns.
    object_obex_storeflags(p, gensym("colorpanel"), (t_object*)x, OBJ_FLAG_REF);
    return p;
}

t_object* colorpanel_getpatcher(void) { return s_colorpanel ? s_colorpanel->patcher : nullptr; }
t_object* colorpanel_getselectorbox(void)
{
    return s_colorpanel ? s_colorpanel->selector : nullptr;
}

t_object* colorpanel_getclient(void) { return s_colorpanel ? s_colorpanel->client : nullptr; }
// 0 also when the panel has not been created yet.
long colorpanel_isopen(void) { return s_colorpanel && s_colorpanel->open; }

t_colorproxy* colorproxy_new(colorproxy_callback callback, void* userdata)
{
    // A proxy may be the first thing to need the panel, so the classes are set up on demand.
    if (!s_colorproxy_class)
        colorpanel_initclass();
    auto* x = (t_colorproxy*)object_alloc(s_colorproxy_class);
    if (!x)
        return nullptr;
    x->callback = callback;
    // Handed back to the callback untouched and never freed here.
    x->userdata = userdata;
    x->phase = 1;
    return x;
}

void colorproxy_enable(t_colorproxy* x, const t_jrgba* colour)
{
    // While dialogs are suppressed this neither opens nor releases the panel. Freeing a proxy
    // calls colorpanel_enable directly and is not held back by the flag.
    if (!x || g_kiv_testing_dialogsuppress)
        return;
    colorpanel_enable((t_object*)x, colour);
}

void colorproxy_setcolor(t_colorproxy* x, const t_jrgba* colour)
{
    t_colorpanel* p = s_colorpanel;
    // Only the proxy that currently holds the panel may change its colour; for another the call
    // does nothing, and it does not open the window either.
    if (!x || !colour || !p || p->client != (t_object*)x)
        return;
    p->color = *colour;
    colorpanel_setcolor(p);
}

// 0 stands for a null proxy, as a live one is always in phase 1, 2 or 3.
long colorproxy_getphase(t_colorproxy* x) { return x ? x->phase : 0; }

}  // extern "C"
