// bpatcher_holder.cpp: what holds a bpatcher's inner view in place of a
// window. It answers the messages a view sends its holder: the inner canvas
// goes into the bpatcher's component, and window queries answer with the
// box's place in the parent.

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/outlets.h"
#include "kiv/symbols.h"
#include "view/bpatcher_box.h"
#include "view/patcher_component.h"
#include "view/patcherview.h"

namespace {

// Answers a view's holder messages from three pointers kept since construction: the inner view,
// the component over the box and, when given, the parent view. On vis and invis the inner view's
// canvas moves into the component and out again. Rectangle requests go through the box of the
// inner patcher, and window requests pass on to the parent view. Queries sent as "window" are not
// returned to the caller but sent out of an outlet found through a global symbol.
// bpatcher_holder_initclass has to run first, because holder_new allocates from s_class.
t_class* s_class = nullptr;

t_symbol* S(const char* s) { return gensym(s); }

struct t_bpatcher_holder {
    t_object ob;
    juce::Component* component;
    t_patcherview* innerview;
    t_patcherview* parentview;
};

void* holder_new(t_symbol*, long ac, t_atom* av)
{
    // The parent view may be left out, but an argument that is present must be a non-null object:
    // two arguments are accepted, three with a null third are refused. Arguments after the third
    // are ignored.
    if (ac < 2 || !av)
        return nullptr;
    for (long i = 0; i < ac && i < 3; i++)
        if (atom_gettype(av + i) != A_OBJ || !atom_getobj(av + i))
            return nullptr;
    auto* x = (t_bpatcher_holder*)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->innerview = (t_patcherview*)atom_getobj(av);
    x->component = (juce::Component*)atom_getobj(av + 1);
    x->parentview = ac >= 3 ? (t_patcherview*)atom_getobj(av + 2) : nullptr;
    return x;
}

// The three pointers are borrowed, so nothing is released here.
void holder_free(t_bpatcher_holder*) {}

void holder_vis(t_bpatcher_holder* x)
{
    juce::Component* canvas = x->innerview ? x->innerview->canvas : nullptr;
    if (!canvas || !x->component)
        return;
    if (juce::Component* parent = canvas->getParentComponent())
        parent->removeChildComponent(canvas);
    x->component->addAndMakeVisible(canvas);
    // These bounds are provisional. Sizing the canvas doesn't resize the component around it, so
    // JUCE would not call the component's resized() by itself; the explicit call below makes it
    // place the canvas.
    canvas->setBounds(x->component->getLocalBounds());
    // The component then shifts the canvas by the box's offset.
    x->component->resized();
}

// Detaches the canvas from whatever parent it has now, without deleting it. A later vis can add it
// again.
void holder_invis(t_bpatcher_holder* x)
{
    juce::Component* canvas = x->innerview ? x->innerview->canvas : nullptr;
    if (canvas)
        if (juce::Component* parent = canvas->getParentComponent())
            parent->removeChildComponent(canvas);
}

// The box's rectangle in the parent, in the parent view's current mode.
bool box_rect(t_bpatcher_holder* x, t_rect* r)
{
    // Without an inner view or a box, r is left as the caller set it. Without a parent view the
    // patching rectangle is used.
    t_object* box = x->innerview ? jpatcher_get_box(x->innerview->patcher) : nullptr;
    if (!box || !r)
        return false;
    if (x->parentview && x->parentview->presentation)
        jbox_get_presentation_rect(box, r);
    else
        jbox_get_patching_rect(box, r);
    return true;
}

// The result is -1 whether or not r was filled.
t_kiv_err holder_getrect(t_bpatcher_holder* x, t_rect* r)
{
    box_rect(x, r);
    return -1;
}

void* holder_parentpatcherview(t_bpatcher_holder* x) { return x->parentview; }

void* holder_getwind(t_bpatcher_holder* x)
{
    return x->parentview ? object_method(&x->parentview->ob, S("getwind")) : nullptr;
}

void* holder_focusonvis(t_bpatcher_holder*) { return nullptr; }

void* holder_getassoc(t_bpatcher_holder* x) { return x->innerview; }

void holder_selectwindow(t_bpatcher_holder* x)
{
    if (x->parentview)
        object_method(&x->parentview->ob, S("selectwindow"));
}

// The symbol's thing is the address of a variable that holds the outlet, not the outlet itself,
// hence the two steps. Reading it at each reply picks up the outlet current at that moment; with
// none, the reply is dropped.
void reply(t_symbol* word, const t_rect& r)
{
    // The outlet of the thispatcher being served, published by its class.
    t_symbol* s = gensym("g_thispatcher_out");
    void** slot = s->thing ? reinterpret_cast<void**>(s->thing) : nullptr;
    void* out = slot ? *slot : nullptr;
    if (!out)
        return;
    t_atom a[5];
    atom_setsym(a, word);
    atom_setlong(a + 1, (t_atom_long)r.x);
    atom_setlong(a + 2, (t_atom_long)r.y);
    // The last two values are the right and bottom edges, not the size: x 10, y 20, width 300,
    // height 200 goes out as 10 20 310 220. The sum is taken before the fraction is cut.
    atom_setlong(a + 3, (t_atom_long)(r.x + r.width));
    atom_setlong(a + 4, (t_atom_long)(r.y + r.height));
    outlet_anything(out, S("window"), 5, a);
}

bool rect_attr(t_patcherview* v, const char* name, t_rect* r)
{
    long ac = 0;
    t_atom* av = nullptr;
    // The attribute's values come back in memory that this function has to release, also when
    // fewer than four arrive. r is written only on success.
    if (object_attr_getvalueof(&v->ob, S(name), &ac, &av) != 0 || ac < 4 || !av) {
        if (av)
            sysmem_freeptr(av);
        return false;
    }
    *r = t_rect{atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                atom_getfloat(av + 3)};
    sysmem_freeptr(av);
    return true;
}

// getsize reports the box's place in the parent, while the other two read attributes of the inner
// view. An unknown word or a failed lookup sends no reply.
void holder_window(t_bpatcher_holder* x, void*, long ac, t_atom* av)
{
    if (ac < 1 || !av || atom_gettype(av) != A_SYM || !x->innerview)
        return;
    t_symbol* q = atom_getsym(av);
    t_rect r{0, 0, 0, 0};
    if (q == S("getsize")) {
        if (box_rect(x, &r))
            reply(S("size"), r);
    } else if (q == S("getwindowrect")) {
        if (rect_attr(x->innerview, "windowrect", &r))
            reply(S("windowrect"), r);
    } else if (q == S("getvisiblecanvasrect")) {
        if (rect_attr(x->innerview, "visiblecanvasrect", &r))
            reply(S("visiblecanvasrect"), r);
    }
}

}  // namespace

extern "C" void bpatcher_holder_initclass(void)
{
    // Makes a repeated call harmless: the class is registered once.
    if (s_class)
        return;
    t_class* c = class_new("bpatcher_holder", (method)holder_new, (method)holder_free,
                           sizeof(t_bpatcher_holder), nullptr, A_GIMME, 0);
    class_addmethod(c, (method)holder_vis, "vis", A_CANT, 0);
    class_addmethod(c, (method)holder_invis, "invis", A_CANT, 0);
    class_addmethod(c, (method)holder_getrect, "getrect", A_CANT, 0);
    class_addmethod(c, (method)holder_parentpatcherview, "parentpatcherview", A_CANT, 0);
    class_addmethod(c, (method)holder_getwind, "getwind", A_CANT, 0);
    class_addmethod(c, (method)holder_focusonvis, "focusonvis", A_CANT, 0);
    class_addmethod(c, (method)holder_getassoc, "getassoc", A_CANT, 0);
    class_addmethod(c, (method)holder_selectwindow, "selectwindow", A_CANT, 0);
    class_addmethod(c, (method)holder_window, "window", A_CANT, 0);
    class_register(S("nobox"), c);
    s_class = c;
}
