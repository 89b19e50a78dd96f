// view_fixture.cpp: the tests' user-interface box class and their patchers.

#include "view/view_fixture.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "kiv/atoms.h"
#include "kiv/attributes.h"
#include "kiv/attr_attrs.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/eventcontext.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/juce_interop.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "patcher/box_internal.h"
#include "patcher/box_layers.h"
#include "support/timer_looks.h"
#include "windows/window_fixture.h"

namespace {

// Gives view tests a box class that logs what it hears, patchers to hold such boxes, and a shown
// window driven by made-up mouse events. A box starts as a dictionary, goes through
// viewtest_makebox to the patcher's "newobject", and is built by viewtestbox_new on top of
// viewtest_boxalloc. The class has to be registered first, which the ViewPatcher constructor sees
// to by calling viewtest_setup. The message log, the last paint context and the event time are
// process-wide, so they carry over from one test to the next.
t_symbol* S(const char* s) { return gensym(s); }

// Appends one "id message" line: painting box "a" adds "a paint". A box without an id is logged as
// "?".
void record(t_viewtestbox* x, const char* what)
{
    viewtest_log().push_back(std::string(x->b.id ? x->b.id->name : "?") + " " + what);
}

// Opaque black is the colour until ViewPatcher::box puts its own over it, so a box made straight
// from a dictionary paints black. On null there is nothing to free here: viewtest_boxalloc has
// already released a refused box.
void* viewtestbox_new(t_symbol* s, long argc, t_atom* argv)
{
    auto* x = (t_viewtestbox*)viewtest_boxalloc(s, JBOX_DRAWFIRSTIN, argc, argv, [](void* p) {
        auto* y = (t_viewtestbox*)p;
        y->fill = t_jrgba{0, 0, 0, 1};
    });
    if (!x)
        return nullptr;
    // The outlet goes in before jbox_ready, the last step of making a box.
    outlet_new(x, nullptr);
    jbox_ready(&x->b);
    return x;
}

void viewtestbox_free(t_viewtestbox* x) { jbox_free(&x->b); }

void viewtestbox_paint(t_viewtestbox* x, t_object* view)
{
    // Logged before the graphics are asked for, so a paint counts even when it returns early
    // without drawing.
    record(x, "paint");
    // Outside an event the context goes back to -1, -1 and null, so a test cannot mistake an
    // earlier paint's context for this one's.
    if (t_eventcontext* e = eventcontext_get())
        viewtest_paintcontext() = ViewtestPaintContext{e->kind, e->variant, e->data};
    else
        viewtest_paintcontext() = ViewtestPaintContext{};
    t_jgraphics* g = patcherview_get_jgraphics(view);
    if (!g)
        return;
    // Only the width and height of r are used: drawing starts at 0, 0, the box's own corner.
    t_rect r{0, 0, 0, 0};
    jbox_get_rect_for_view((t_object*)x, view, &r);
    jgraphics_set_source_jrgba(g, &x->fill);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
}

void viewtestbox_vis(t_viewtestbox* x, t_object*) { record(x, "patcherview_vis"); }
// Test boxes ask their hints to wait a quarter of a second.
void viewtestbox_hintdelay(t_viewtestbox*, t_atom_long* delay) { *delay = kViewtestHintDelay; }
void viewtestbox_invis(t_viewtestbox* x, t_object*) { record(x, "patcherview_invis"); }
// "caption <id>", 5 right and 6 down from the box, the box's own size.
void viewtestbox_captioninfo(t_viewtestbox* x, char* text, long size, long* cx, long* cy,
                             long* cw, long* ch)
{
    // A caption longer than size - 1 characters is cut and still terminated. Without an id the
    // text is "caption " alone.
    snprintf(text, (size_t)size, "caption %s", x->b.id ? x->b.id->name : "");
    *cx = 5;
    *cy = 6;
    *cw = 0;
    *ch = 0;
}
void viewtestbox_newview(t_viewtestbox* x, t_object*) { record(x, "newpatcherview"); }
void viewtestbox_freeview(t_viewtestbox* x, t_object*) { record(x, "freepatcherview"); }
void viewtestbox_locked(t_viewtestbox* x, t_object*, long locked)
{
    record(x, locked ? "locked 1" : "locked 0");
}

}  // namespace

// Hands out a reference to one static record, made on the first call; viewtestbox_paint overwrites
// it whole at each paint.
ViewtestPaintContext& viewtest_paintcontext()
{
    static ViewtestPaintContext context;
    return context;
}

// The caller gets the log itself, not a copy, so a test can empty it before the step it wants to
// watch.
std::vector<std::string>& viewtest_log()
{
    static std::vector<std::string> log;
    return log;
}

namespace {
// False until viewtest_setup has taken its one reading.
bool s_display_open_after_start = false;
}

bool viewtest_display_open_after_start() { return s_display_open_after_start; }

void viewtest_setup()
{
    static bool done = false;
    if (done)
        return;
    // Set before the work starts, so the classes are registered once however many fixtures call
    // in.
    done = true;
    boxlayer_initclass();
    patcherview_initclass();
    // Read straight after patcherview_initclass, before a window can open the display.
    // getInstanceWithoutCreating only looks; a call that created the instance would change the
    // answer it is after.
    s_display_open_after_start = juce::XWindowSystem::getInstanceWithoutCreating() != nullptr;
    t_class* c = class_new("viewtestbox", (method)viewtestbox_new, (method)viewtestbox_free,
                           (long)sizeof(t_viewtestbox), nullptr, A_GIMME, 0);
    jbox_initclass(c, 0);
    // The casts to method hide the handlers' signatures from the compiler, so each handler's
    // parameters must be kept in step by hand with what the sender of that message passes.
    class_addmethod(c, (method)viewtestbox_paint, "paint", A_CANT, 0);
    class_addmethod(c, (method)viewtestbox_vis, "patcherview_vis", A_CANT, 0);
    class_addmethod(c, (method)viewtestbox_hintdelay, "gethintdelay", A_CANT, 0);
    class_addmethod(c, (method)viewtestbox_invis, "patcherview_invis", A_CANT, 0);
    class_addmethod(c, (method)viewtestbox_captioninfo, "getcaptioninfo", A_CANT, 0);
    class_addmethod(c, (method)viewtestbox_newview, "newpatcherview", A_CANT, 0);
    class_addmethod(c, (method)viewtestbox_freeview, "freepatcherview", A_CANT, 0);
    class_addmethod(c, (method)viewtestbox_locked, "patcherview_notify_locked", A_CANT, 0);
    // "box" is the name space viewtest_boxalloc searches; under another one the constructor would
    // find no class and return null.
    class_register(S("box"), c);
}

ViewPatcher::ViewPatcher(t_dictionary* d)
{
    viewtest_setup();
    t_atom a;
    atom_setobj(&a, d);
    // With no dictionary the argument count is 0, so the atom holding null is not passed on.
    obj = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), d ? 1 : 0, &a);
    t_rect r{0, 0, 400, 300};
    jpatcher_set_defrect(obj, &r);
}

ViewPatcher::~ViewPatcher()
{
    if (obj)
        object_free(obj);
}

// Allocates by class name, lets `before` set defaults, then turns the object into a box. The order
// matters: defaults set after jbox_new would wipe out values it had just read from the arguments.
// As the class is looked up from s, the same code serves "viewtestbox", "tagin" and "tagout".
void* viewtest_boxalloc(t_symbol* s, long flags, long argc, t_atom* argv,
                        const std::function<void(void*)>& before)
{
    t_class* c = class_findbyname(gensym("box"), s);
    auto* x = c ? (t_jbox*)object_alloc(c) : nullptr;
    if (!x)
        return nullptr;
    if (before)
        before(x);
    // A nonzero result is a refusal. The object is freed here, so callers just pass the null on.
    if (jbox_new(x, flags, argc, argv)) {
        object_free(x);
        return nullptr;
    }
    x->firstin = (t_object*)x;
    return x;
}

// The caller owns the dictionary until it hands it to viewtest_makebox. The rectangle is stored as
// four floats in the order x, y, width, height.
t_dictionary* viewtest_boxdict(const char* cls, const char* id, double x, double y, double w,
                               double h)
{
    t_dictionary* d = dictionary_new();
    dictionary_appendsym(d, S("kivclass"), S(cls));
    dictionary_appendsym(d, S("id"), S(id));
    t_atom r[4];
    atom_setfloat(r, x);
    atom_setfloat(r + 1, y);
    atom_setfloat(r + 2, w);
    atom_setfloat(r + 3, h);
    dictionary_appendatoms(d, S("patching_rect"), 4, r);
    return d;
}

t_object* viewtest_makebox(t_object* patcher, t_dictionary* d)
{
    t_atom a, rv;
    atom_setobj(&a, d);
    // Starts as null, so a patcher that fills in no result gives the caller null.
    atom_setobj(&rv, nullptr);
    jpatcher_newobject(patcher, S("newobject"), 1, &a, &rv);
    // Freed whether or not a box was made; the caller must not touch d after this call.
    object_free(d);
    return (t_object*)atom_getobj(&rv);
}

t_object* ViewPatcher::box(const char* id, double x, double y, double w, double h,
                           juce::Colour fill, bool background)
{
    t_dictionary* d = viewtest_boxdict("viewtestbox", id, x, y, w, h);
    if (background)
        dictionary_appendlong(d, S("background"), 1);
    // As a box the user makes: in front of the others.
    dictionary_appendlong(d, S("orderfront"), 1);
    // The entries above have to be in d by now, since this call frees it. The colour can only
    // follow, as viewtestbox_new sets black while the box is being made.
    t_object* b = viewtest_makebox(obj, d);
    // Outside the "box" name space the patcher makes a placeholder instead,
    // which has no colour of ours.
    if (b && object_classname(b) == S("viewtestbox"))
        ((t_viewtestbox*)b)->fill = jrgba_from_juce_color(fill);
    // A placeholder is returned too, with no colour written to it; writing one would treat its
    // record as a t_viewtestbox.
    return b;
}

// Joins the boxes by id through a "jpatchline" made from the patcher and a dictionary whose ends
// are pairs of id and index, such as "a" 0 to "b" 0. The dictionary is freed here whatever the
// result.
t_object* ViewPatcher::cord(const char* from, const char* to)
{
    t_dictionary* d = dictionary_new();
    t_atom a[2];
    atom_setsym(a, S(from));
    atom_setlong(a + 1, 0);
    dictionary_appendatoms(d, S("source"), 2, a);
    atom_setsym(a, S(to));
    atom_setlong(a + 1, 0);
    dictionary_appendatoms(d, S("destination"), 2, a);
    t_atom args[2];
    atom_setobj(args, obj);
    atom_setobj(args + 1, d);
    auto* l = (t_object*)object_new_typed(S("nobox"), S("jpatchline"), 2, args);
    object_free(d);
    return l;
}

t_object* ViewPatcher::byid(const char* id) const { return jpatcher_getboxfromid(obj, S(id)); }

// The view is made but not shown, and it is the caller's to free.
t_object* ViewPatcher::view(const char* holder)
{
    t_atom a[2];
    atom_setobj(a, obj);
    atom_setsym(a + 1, S(holder));
    return (t_object*)object_new_typed(S("nobox"), S("patcherview"), 2, a);
}

t_patcherview* rec(t_object* view) { return patcherview_record(view); }

void viewtest_save_picture(const juce::Image& image, const char* name)
{
    juce::File dir(KIV_WINDOW_PICTURES);
    dir.createDirectory();
    juce::File f = dir.getChildFile(name);
    // A JUCE FileOutputStream appends to a file that exists, so an older picture has to go first.
    f.deleteFile();
    juce::FileOutputStream out(f);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

// Needs both: the process in the foreground and one of its windows focused.
bool viewtest_has_focus()
{
    if (!juce::Process::isForegroundProcess())
        return false;
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); i++)
        if (juce::ComponentPeer::getPeer(i)->isFocused())
            return true;
    return false;
}

void viewtest_on_menu(std::function<void(juce::Component*)> act, std::function<bool()> stopped)
{
    // The look runs after this call has returned, so it holds its own copies of both functions.
    timer_look(5, [act, stopped] {
        // Asked before the windows are searched; returning without a new look ends the watch.
        if (stopped())
            return;
        // A menu that has given its answer stays showing until its window
        // is deleted, which a busy machine may put off past the next menu's
        // showing: only a menu still in its modal state is the one to act on.
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); i++) {
            juce::Component* c = desktop.getComponent(i);
            // With false, a modal component counts even when another modal one is in front of it.
            if (c->isShowing() && c->getName() == "menu" && c->isCurrentlyModal(false)) {
                act(c);
                // Leaves the loop at once, because act may close the menu and change the desktop's
                // list. No further look is set, so act runs at most once for each watch.
                return;
            }
        }
        viewtest_on_menu(act, stopped);
    });
}

// Paints into a cleared image with alpha, so whatever the canvas leaves unpainted stays
// transparent.
juce::Image render(t_object* view)
{
    PatcherComponent* c = rec(view)->canvas;
    juce::Image image(juce::Image::ARGB, c->getWidth(), c->getHeight(), true);
    juce::Graphics g(image);
    c->paintEntireComponent(g, false);
    return image;
}

t_object* make_box_text(t_object* patcher, const char* id, const char* text, double x, double y)
{
    t_dictionary* d = viewtest_boxdict("newobj", id, x, y, 60, 22);
    dictionary_appendstring(d, S("text"), text);
    return viewtest_makebox(patcher, d);
}

long cord_count(t_object* patcher)
{
    long n = 0;
    for (t_object* l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
        n++;
    return n;
}

// ---- module tags: "tagin" and "tagout" boxes that only carry a `tags`
// list, which module connections read ----

namespace {

// The size of the array and the limit given to the "tags" attribute; the two must stay equal.
constexpr long kMaxTags = 16;

struct t_viewtesttag {
    // Must stay the first member: the record is also used through t_jbox and t_object pointers.
    t_jbox b;
    long ntags;
    t_atom tags[kMaxTags];
};

void* viewtesttag_new(t_symbol* s, long argc, t_atom* argv)
{
    auto* x = (t_viewtesttag*)viewtest_boxalloc(s, JBOX_DRAWFIRSTIN, argc, argv, [](void* p) {
        auto* y = (t_viewtesttag*)p;
        // Zeroed before the attributes are read, so a box whose dictionary has no tags ends up
        // with an empty list.
        y->ntags = 0;
    });
    if (!x)
        return nullptr;
    outlet_new(x, nullptr);
    if (t_dictionary* d = object_dictionaryarg(argc, argv))
        attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void viewtesttag_free(t_viewtesttag* x) { jbox_free(&x->b); }

}  // namespace

void viewtest_tags_setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    viewtest_setup();
    for (const char* name : {"tagin", "tagout"}) {
        t_class* c = class_new(name, (method)viewtesttag_new, (method)viewtesttag_free,
                               (long)sizeof(t_viewtesttag), nullptr, A_GIMME, 0);
        c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
        jbox_initclass(c, 0);
        // The attribute keeps its count in ntags and its symbols in tags, found by these offsets.
        class_addattr(c, attr_offset_array_new("tags", S("symbol"), kMaxTags, 0, nullptr, nullptr,
                                               (long)offsetof(t_viewtesttag, ntags),
                                               (long)offsetof(t_viewtesttag, tags)));
        class_register(S("box"), c);
    }
}

// ---- a shown view ----

namespace {
juce::int64 s_last_event_time = 1000000;
}

// Starts 10000 ms after the last test's final event, too far for a double click across tests. The
// first test starts at 1010000 and its first event is stamped 1010050.
ShownViewTest::ShownViewTest() : time(s_last_event_time + 10000) {}

ShownViewTest::~ShownViewTest()
{
    s_last_event_time = std::max(s_last_event_time, time);
    // The modifier state is shared by the whole process; a key or button left down would reach the
    // next test.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    patcherview_test_startunlocked(0);
    // Freed in the destructor's body because the member p, with the patcher the view shows, is
    // destroyed after it.
    if (view)
        object_free(view);
}

// Makes the view, shows it, waits until the window is placed and focused, then parks the mouse
// outside. A failed ASSERT leaves this function alone; the calling test goes on unless it checks.
void ShownViewTest::openView(bool unlocked, const std::function<void(t_object*)>& prepare)
{
    // The flag applies to views made while it is set, so it is put back right after this one is
    // made.
    patcherview_test_startunlocked(unlocked ? 1 : 0);
    t_atom a;
    atom_setobj(&a, p.obj);
    view = (t_object*)object_new_typed(S("nobox"), S("patcherview"), 1, &a);
    patcherview_test_startunlocked(0);
    ASSERT_NE(view, nullptr);
    if (prepare)
        prepare(view);
    object_method(view, S("vis"));
    ASSERT_TRUE(pump_until([&] { return canvas()->isShowing() && canvas()->getPeer(); }));
    // The manager frames and places the window after the map, and the
    // toolkit hears where it went only from the events it handles. A press
    // sent before then brings the window to the front, which makes the move
    // asked for at the map there and then: the window would move between
    // the toolkit's record of the press and the drag. Both happen here.
    ASSERT_TRUE(pump_until([&] { return window_placed(peer()); }));
    peer()->getComponent().toFront(true);
    ASSERT_TRUE(pump_until([&] { return window_placed(peer()); }));
    ASSERT_TRUE(pump_until([&] { return peer()->isFocused() && viewtest_has_focus(); }));
    settle();
    // The toolkit sends no move to a point where the last event was, and
    // the last test's window stood where this one does: start from outside.
    mouse(juce::Point<float>(-100, -100), {}, 0);
}

// Converts canvas units to canvas pixels, then to the peer's component. The step between uses
// ints, so fractions of a pixel are lost.
juce::Point<float> ShownViewTest::at(double cx, double cy)
{
    int x = 0, y = 0;
    canvas()->canvasToComponentPosition(canvas(), cx, cy, &x, &y);
    return peer()->getComponent().getLocalPoint(canvas(), juce::Point<int>(x, y)).toFloat();
}

void ShownViewTest::mouse(juce::Point<float> pos, juce::ModifierKeys keys, int buttons)
{
    // JUCE takes the keys from the shared state and the buttons from the event.
    juce::ModifierKeys::currentModifiers = keys.withFlags(buttons);
    // Press, release and press again at one spot put the second press 100 ms after the first,
    // close enough for JUCE to count a double click.
    time += 50;
    peer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, pos,
                             keys.withFlags(buttons), juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, time);
}
