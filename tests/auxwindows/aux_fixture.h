// aux_fixture.h: a stand-in patcher view for the holder windows (its
// component with box components in it, "rect", "visible" and the messages a
// holder asks), stand-in boxes with a patching rectangle, and a recorder
// that answers a palette's questions.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "kiv/atoms.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/kernel.h"
#include "kiv/objects.h"
#include "windows/window_fixture.h"

namespace aux {

inline t_symbol* S(const char* s) { return gensym(s); }

// With size above 1 the attribute is a fixed array of that many elements, otherwise a single
// value. Getter and setter are null, so reads and writes go straight to the struct memory at
// offset; the type name must therefore match the field's C type, "float64" for a double and "char"
// for a char.
inline void add_attr(t_class* c, const char* name, const char* type, long offset, long size = 1)
{
    class_addattr(c, size > 1 ? attr_offset_array_new(name, S(type), size, 0, nullptr, nullptr, 0,
                                                      offset)
                              : attr_offset_new(name, S(type), 0, nullptr, nullptr, offset));
}

// ---- boxes: a patching rectangle is all a palette reads of them ----
struct t_stubbox {
    // The object header has to stay the first member: the code casts between the struct pointer
    // and t_object*, which only works while both share one address.
    t_object ob;
    double patching_rect[4];
};

inline t_stubbox* stubbox_new(double x, double y, double w, double h)
{
    // The class is built on the first call and kept in the static, so later calls only allocate an
    // instance and the name is registered once.
    static t_class* c = nullptr;
    if (!c) {
        c = class_new("g47stubbox", nullptr, nullptr, sizeof(t_stubbox), nullptr, 0);
        add_attr(c, "patching_rect", "float64", (long)offsetof(t_stubbox, patching_rect), 4);
        class_register(S("nobox"), c);
    }
    auto* b = (t_stubbox*)object_alloc(c);
    b->patching_rect[0] = x;
    b->patching_rect[1] = y;
    b->patching_rect[2] = w;
    b->patching_rect[3] = h;
    return b;
}

// A box component: paints its colour.
struct BoxComponent : juce::Component {
    juce::Colour colour;
    // Borrowed, and null by default, in which case a click leaves no trace.
    std::vector<std::string>* log = nullptr;
    explicit BoxComponent(juce::Colour c) : colour(c) {}
    void paint(juce::Graphics& g) override { g.fillAll(colour); }
    void mouseDown(const juce::MouseEvent&) override
    {
        if (log)
            log->push_back("box mousedown");
    }
};

// ---- the view ----
struct t_stubview {
    t_object ob;
    double rect[4];
    char visible;
    t_object* patcher;
    juce::Component* component;
    // A pointer rather than a map, because object_alloc hands out raw memory and runs no C++
    // constructors. The map itself belongs to StubView.
    std::map<juce::Component*, t_object*>* boxes;
    // Null means there is no toolbar item; the bounds message then leaves the caller's rectangle
    // as it was.
    juce::Rectangle<int>* toolbaritem;
    juce::Component* contained;
    t_object* containedbox;
    long closes;
};

// Closing is only counted; the view and its components stay alive until StubView goes.
inline void stubview_close(t_stubview* v) { v->closes++; }

inline void stubview_component(t_stubview* v, juce::Component** out)
{
    if (out)
        *out = v->component;
}

// The map is keyed by component, so finding a box means scanning the values. A box that is not in
// the map gives null, not a stale pointer.
inline void stubview_boxcomponent(t_stubview* v, t_object* box, juce::Component** out)
{
    if (!out)
        return;
    *out = nullptr;
    for (const auto& e : *v->boxes)
        if (e.second == box)
            *out = e.first;
}

inline void stubview_toolbaritem(t_stubview* v, t_symbol*, t_rect* r)
{
    if (r && v->toolbaritem)
        *r = {(double)v->toolbaritem->getX(), (double)v->toolbaritem->getY(),
              (double)v->toolbaritem->getWidth(), (double)v->toolbaritem->getHeight()};
}

// The box component owns what it is handed, deleting what it held before.
inline void stubview_setcontained(t_stubview* v, t_object* box, juce::Component* c)
{
    // The old component is deleted before the new one is stored, and a JUCE component leaves its
    // parent as it dies, so the former box component keeps no dangling child. Passing null for c
    // just empties the slot. If the box is unknown, c is still held and later deleted, but has no
    // parent.
    juce::Component* boxcomp = nullptr;
    stubview_boxcomponent(v, box, &boxcomp);
    delete v->contained;
    v->contained = c;
    v->containedbox = box;
    if (boxcomp && c)
        boxcomp->addAndMakeVisible(c);
}

inline t_class* stubview_class()
{
    static t_class* c = nullptr;
    if (!c) {
        c = class_new("g47stubview", nullptr, nullptr, sizeof(t_stubview), nullptr, 0);
        // Three selectors share one handler, so a holder gets the same component whichever of them
        // it asks for.
        class_addmethod(c, (method)stubview_component, "getcomponent", A_CANT, 0);
        class_addmethod(c, (method)stubview_component, "patchercomponent", A_CANT, 0);
        class_addmethod(c, (method)stubview_component, "patchercontentcomponent", A_CANT, 0);
        class_addmethod(c, (method)stubview_boxcomponent, "boxcomponent", A_CANT, 0);
        class_addmethod(c, (method)stubview_toolbaritem, "gettoolbaritemscreenbounds", A_CANT, 0);
        class_addmethod(c, (method)stubview_setcontained, "setcontainedcomponent", A_CANT, 0);
        class_addmethod(c, (method)stubview_close, "close", A_CANT, 0);
        add_attr(c, "rect", "float64", (long)offsetof(t_stubview, rect), 4);
        add_attr(c, "visible", "char", (long)offsetof(t_stubview, visible));
        add_attr(c, "patcher", "object", (long)offsetof(t_stubview, patcher));
        class_register(S("nobox"), c);
    }
    return c;
}

// A view whose component (w by h, grey) holds the given boxes.
struct StubView {
    t_stubview* v;
    std::map<juce::Component*, t_object*> boxes;
    std::vector<std::unique_ptr<BoxComponent>> comps;
    std::vector<t_stubbox*> boxobjs;
    juce::Rectangle<int> item;

    // The view object keeps the address of the boxes member, so a StubView must stay where it was
    // built for as long as the view is in use.
    StubView(double x, double y, double w, double h)
    {
        v = (t_stubview*)object_alloc(stubview_class());
        v->rect[0] = x;
        v->rect[1] = y;
        v->rect[2] = w;
        v->rect[3] = h;
        v->visible = 1;
        v->patcher = nullptr;
        v->component = new BoxComponent(juce::Colour(0xff707880));
        // The component takes whole pixels while rect keeps the doubles: a width of 300.5 gives a
        // component 300 wide. Only the size is applied; x and y live in rect alone.
        v->component->setSize((int)w, (int)h);
        v->boxes = &boxes;
        v->toolbaritem = nullptr;
        v->contained = nullptr;
        v->containedbox = nullptr;
        v->closes = 0;
    }
    ~StubView()
    {
        // Children go before parents: the contained component may sit inside a box component, and
        // those sit inside the view's component. JUCE parents do not delete their children, so
        // each is deleted here. The view object goes last because its fields are read until then.
        delete v->contained;
        comps.clear();
        delete v->component;
        for (t_stubbox* b : boxobjs)
            object_free(b);
        object_free(v);
    }
    t_object* obj() { return &v->ob; }
    // The same rectangle goes to the box attribute and to the component, so addBox(10, 20, 60, 24,
    // c) reads back as 10, 20, 60, 24 from both. The returned object stays owned by this StubView.
    t_object* addBox(int x, int y, int w, int h, juce::Colour c)
    {
        t_stubbox* b = stubbox_new(x, y, w, h);
        auto comp = std::make_unique<BoxComponent>(c);
        comp->setBounds(x, y, w, h);
        // Until box components exist, a component names its box this way.
        comp->getProperties().set("kivbox", (juce::int64)(juce::pointer_sized_int)&b->ob);
        v->component->addAndMakeVisible(comp.get());
        boxes[comp.get()] = &b->ob;
        // The move leaves comp empty, so everything that needs comp.get() has to come before it.
        comps.push_back(std::move(comp));
        boxobjs.push_back(b);
        return &b->ob;
    }
    // Boxes are indexed in the order they were added, from 0; i must be below the number of addBox
    // calls.
    juce::Component* boxComponent(size_t i) { return comps[i].get(); }
};

// ---- the target: counts showtarget ----
struct t_stubtarget {
    t_object ob;
    long showtargets;
};
inline void stubtarget_showtarget(t_stubtarget* t) { t->showtargets++; }
inline t_stubtarget* stubtarget_new()
{
    static t_class* c = nullptr;
    if (!c) {
        c = class_new("g47stubtarget", nullptr, nullptr, sizeof(t_stubtarget), nullptr, 0);
        class_addmethod(c, (method)stubtarget_showtarget, "showtarget", A_CANT, 0);
        class_register(S("nobox"), c);
    }
    auto* t = (t_stubtarget*)object_alloc(c);
    t->showtargets = 0;
    return t;
}

// ---- the handler: answers from its settings, logs the selectors ----
struct t_stubhandler {
    t_object ob;
    int64_t options;
    long clickanswer;
    long specialcount;
    t_symbol* trackanswer;
    // Null makes "keyaction" answer the number 0 instead of an object.
    t_object* keybox;
    t_symbol* caption;
    std::vector<std::string>* log;
};

inline void stubhandler_note(t_stubhandler* h, const char* what)
{
    if (h->log)
        h->log->push_back(what);
}

// One function serves several selectors and tells them apart by s. The selector is logged before
// the answer is chosen, so even one without a setting is recorded: "specialclick" falls through to
// 0. With clickanswer at 2, "clickaction" logs its name and puts 2 in rv.
inline t_kiv_err stubhandler_ask(t_stubhandler* h, t_symbol* s, long, t_atom*, t_atom* rv)
{
    stubhandler_note(h, s->name);
    const std::string n = s->name;
    if (n == "clickaction" || n == "doubleclickaction")
        atom_setlong(rv, h->clickanswer);
    else if (n == "specialcount")
        atom_setlong(rv, h->specialcount);
    else if (n == "trackaction")
        atom_setsym(rv, h->trackanswer);
    else if (n == "keyaction") {
        if (h->keybox)
            atom_setobj(rv, h->keybox);
        else
            atom_setlong(rv, 0);
    } else if (n == "caption")
        atom_setsym(rv, h->caption);
    else
        atom_setlong(rv, 0);
    return 0;
}

// Fills the caller's integer directly instead of a return atom, and is not logged.
inline void stubhandler_options(t_stubhandler* h, int64_t* flags)
{
    *flags = h->options;
}
inline void stubhandler_invisaction(t_stubhandler* h) { stubhandler_note(h, "invisaction"); }

inline t_stubhandler* stubhandler_new(std::vector<std::string>* log)
{
    static t_class* c = nullptr;
    if (!c) {
        c = class_new("g47stubhandler", nullptr, nullptr, sizeof(t_stubhandler), nullptr, 0);
        for (const char* n : {"trackaction", "clickaction", "doubleclickaction", "keyaction",
                              "caption", "specialcount", "specialclick"})
            class_addmethod(c, (method)stubhandler_ask, n, A_GIMMEBACK, 0);
        class_addmethod(c, (method)stubhandler_options, "holderoptions", A_CANT, 0);
        class_addmethod(c, (method)stubhandler_invisaction, "invisaction", A_CANT, 0);
        class_register(S("nobox"), c);
    }
    auto* h = (t_stubhandler*)object_alloc(c);
    h->options = 0;
    h->clickanswer = 0;
    h->specialcount = 0;
    // Both symbol answers get a value here, so "trackaction" and "caption" have a symbol to return
    // even if a test sets neither.
    h->trackanswer = S("slider");
    h->keybox = nullptr;
    h->caption = S("");
    h->log = log;
    return h;
}

// Matches whole entries only, whatever their position or count: "click" is not heard in a log
// holding "clickaction".
inline bool heard(const std::vector<std::string>& log, const std::string& what)
{
    for (const std::string& s : log)
        if (s == what)
            return true;
    return false;
}

// A mouse event at a point of a component, as the toolkit would send it.
inline juce::MouseEvent mouse_at(juce::Component* c, juce::Point<int> p)
{
    // The point is in the component's own coordinates and doubles as the mouse-down position, so
    // the event shows no movement. It carries no modifiers or buttons, a click count of 0 and no
    // drag.
    const juce::Point<float> pos = p.toFloat();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos, {}, 0.f, 0.f,
                            0.f, 0.f, 0.f, c, c, juce::Time::getCurrentTime(), pos,
                            juce::Time::getCurrentTime(), 0, false);
}

inline void keep_picture(const juce::Image& image, const std::string& name)
{
    juce::File folder(KIV_WINDOW_PICTURES);
    folder.createDirectory();
    juce::File f = folder.getChildFile(name + ".png");
    // A FileOutputStream on an existing file writes at its end, so without the delete a second run
    // would add its PNG after the old one.
    f.deleteFile();
    juce::FileOutputStream out(f);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

}  // namespace aux
