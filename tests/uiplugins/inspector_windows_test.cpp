// inspector_windows_test.cpp: the inspector windows over real boxes: the
// global controller's window for a selection of number boxes, its layout,
// place and tabs, how it follows the selection and the active window; and
// the single-object windows with their object's hooks.

#include "ui_fixture.h"

#include <cstring>
#include <memory>

#include "app/kiv_internal.h"
#include "dataview/inspector_windows.h"
#include "dataview/quickref.h"
#include "support/clue_text.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/attr_attrs.h"
#include "kiv/object_attributes.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// The vector gets its full size first, because atom_setobj writes into atoms that already exist.
// The order of the list is kept, and it matters: the controller treats {b, a} as a different
// selection from {a, b}.
std::vector<t_atom> atoms_of(std::initializer_list<t_object*> objects)
{
    std::vector<t_atom> a(objects.size());
    size_t i = 0;
    for (t_object* o : objects)
        atom_setobj(&a[i++], o);
    return a;
}

t_rect box_rect(t_object* box)
{
    // Starting from zeros means a rectangle the getter leaves unwritten reads as 0, 0, 0, 0 and
    // not as stack garbage, so a failed read shows up as a plain mismatch in the tests.
    t_rect r{0, 0, 0, 0};
    jbox_get_patching_rect(box, &r);
    return r;
}

t_rect view_rect(t_object* view)
{
    t_rect r{0, 0, 0, 0};
    patcherview_get_rect(view, &r);
    return r;
}

std::vector<std::string> tabs_of(t_object* tab)
{
    // With a zero count and a null pointer the getter allocates the atom array itself, so this
    // function owns it. The names are copied into strings before the array is freed.
    long ac = 0;
    t_atom* av = nullptr;
    object_attr_getvalueof(tab, S("tabs"), &ac, &av);
    std::vector<std::string> out;
    for (long i = 0; i < ac; i++)
        out.push_back(atom_getsym(av + i)->name);
    if (av)
        sysmem_freeptr(av);
    return out;
}

// The names of the rows the inspector shows now.
std::vector<std::string> shown_rows(t_jinspector* x)
{
    std::vector<std::string> out;
    long n = 0;
    t_symbol** keys = nullptr;
    // A null inspector, or one that has no row table yet, gives an empty list. Tests that loop
    // over the result therefore check that it isn't empty first.
    if (x && x->rows)
        hashtab_getkeys(x->rows, &n, &keys);
    for (long i = 0; i < n; i++)
        if (t_attreditor* row = jinspector_row(x, keys[i]))
            if (row->shown)
                out.push_back(row->name->name);
    if (keys)
        sysmem_freeptr(keys);
    // The hash table promises no useful key order. Sorting lets a caller compare the whole vector
    // with an expected list.
    std::sort(out.begin(), out.end());
    return out;
}

void set_window_width(t_object* view, double width)
{
    // The "rect" attribute is set as four values together, so the current x, y and height are read
    // back and sent again. Only the width changes.
    t_rect r = view_rect(view);
    t_atom a[4];
    atom_setfloat(a, r.x);
    atom_setfloat(a + 1, r.y);
    atom_setfloat(a + 2, width);
    atom_setfloat(a + 3, r.height);
    object_attr_setvalueof(view, S("rect"), 4, a);
}

// A stand-in window whose associated object the test chooses.
struct t_assocwindow {
    // The object header must be the first member: the code casts freely between t_assocwindow* and
    // t_object*, and the object system reads the header at the start of the memory.
    t_object ob;
    t_object* assoc;
};

t_object* assocwindow_getassoc(t_assocwindow* x) { return x->assoc; }

t_object* assoc_window(t_object* assoc)
{
    // The static initialiser runs on the first call only, so the class is registered once however
    // many windows the tests make.
    static t_class* c = [] {
        t_class* k = class_new("insptest_window", nullptr, nullptr, (long)sizeof(t_assocwindow),
                               nullptr, 0);
        // A_CANT marks a method that is called directly from C with untyped arguments. That is
        // what lets it return an object pointer.
        class_addmethod(k, (method)assocwindow_getassoc, "getassoc", A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto* w = (t_assocwindow*)object_alloc(c);
    // The pointer is borrowed. The caller frees the window itself and keeps the associated object
    // alive as long as the window may be asked for it.
    w->assoc = assoc;
    return &w->ob;
}

// Hears whether an object was freed: a freed inspector's place may hold the
// next one, so pointers alone cannot tell a rebuild.
struct FreedWatch {
    struct Record {
        t_object ob;
        t_object* watched;
        bool freed;
    };
    static t_kiv_err record_notify(Record* x, t_symbol*, t_symbol* msg, void* sender, void*)
    {
        // Other notifications, and a "free" from a different sender, are ignored. On the awaited
        // one the record detaches and clears its pointer, so the destructor won't try to detach
        // from an object that no longer exists.
        if (msg == gensym("free") && sender == x->watched) {
            x->freed = true;
            object_detach_byptr(x, x->watched);
            x->watched = nullptr;
        }
        return 0;
    }
    explicit FreedWatch(t_object* watched)
    {
        static t_class* c = [] {
            t_class* k = class_new("insptest_freedwatch", nullptr, nullptr, (long)sizeof(Record),
                                   nullptr, 0);
            class_addmethod(k, (method)record_notify, "notify", A_CANT, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        record = (Record*)object_alloc(c);
        record->watched = watched;
        record->freed = false;
        // Attaching needs a registered object, and this call registers it under "box" if
        // necessary. A null object is accepted: nothing is attached and freed() stays false.
        if (watched)
            object_attach_byptr_register(record, watched, gensym("box"));
    }
    ~FreedWatch()
    {
        // If the watched object is still alive, the record must detach before it is freed;
        // otherwise a later notification would go to a dead listener.
        if (record->watched)
            object_detach_byptr(record, record->watched);
        object_free(record);
    }
    // The watch owns its record. A copy would free the same record a second time.
    FreedWatch(const FreedWatch&) = delete;
    FreedWatch& operator=(const FreedWatch&) = delete;
    bool freed() const { return record->freed; }
    Record* record = nullptr;
};

struct InspectorWindows : UiPluginTest {
    void SetUp() override
    {
        UiPluginTest::SetUp();
        // A skip inside the base SetUp returns from that function only, so it has to be tested
        // here. In that case ctl stays null, which is why TearDown checks it before use.
        if (IsSkipped())
            return;
        jinspector_initclass();
        // The controller, the single windows and the tab choices keep state outside the fixture.
        // Clearing them here stops a place or tab left by one test from deciding the result of the
        // next.
        inspectorcontroller_forget();
        singleinspector_forget();
        jinspector_classtabs_clear();
        ctl = inspectorcontroller_global();
        ASSERT_NE(ctl, nullptr);
    }
    void TearDown() override
    {
        // An open inspector window is freed first, then the remembered state is dropped, and then
        // the queue is drained, so that deferred work runs while the base fixture is still up.
        if (ctl && ctl->patcher)
            object_free(ctl->patcher);
        inspectorcontroller_forget();
        singleinspector_forget();
        drain_queue();
        UiPluginTest::TearDown();
    }
    // Two number boxes, selected in the shown unlocked view.
    void two_numbers()
    {
        openView(true);
        a = uibox("number", "n1", 20, 20, 50, 22);
        b = uibox("number", "n2", 20, 60, 50, 22);
        ASSERT_TRUE(a && b);
        select({a, b});
    }
    void select(std::initializer_list<t_object*> boxes)
    {
        std::vector<t_atom> sel = atoms_of(boxes);
        object_attr_setvalueof(view, S("selectedboxes"), (long)sel.size(), sel.data());
    }
    // The controller ready to follow: a new one ignores the selection until
    // the view ends its first drag and transaction.
    void follow()
    {
        inspectorcontroller_setactiveview(ctl, view);
        object_notify(view, S("enddrag"), nullptr);
        object_notify(view, S("endtransaction"), nullptr);
    }

    t_inspectorcontroller* ctl = nullptr;
    t_object* a = nullptr;
    t_object* b = nullptr;
};

TEST_F(InspectorWindows, TheGlobalWindowShowsTheSelectionOfTwoNumberBoxes)
{
    two_numbers();
    follow();
    ASSERT_TRUE(ctl->inspector);
    t_object* w = inspectorcontroller_vis(ctl, 0);
    ASSERT_NE(w, nullptr);
    // Work put off to the queue must have run before the window's rectangle, title and tabs are
    // read.
    drain_queue();
    const t_rect r = view_rect(w);
    EXPECT_EQ(r.x, 200);
    EXPECT_EQ(r.y, 200);
    EXPECT_EQ(r.width, 500);
    EXPECT_EQ(r.height, 400);
    EXPECT_STREQ(object_attr_getsym(ctl->patcher, S("title"))->name, "number inspector");
    ASSERT_TRUE(ctl->tabbox);
    // Comparing whole vectors checks the number and the order of the tabs as well as their names.
    EXPECT_EQ(tabs_of(ctl->tabbox),
              (std::vector<std::string>{"Basic", "Layout", "Recent", "All \xE2\x96\xBC"}));
    viewtest_save_picture(render(w), "inspector-global-two-numbers.png");
}

TEST_F(InspectorWindows, TheSearchFieldFiltersTheRowsByTheirNames)
{
    two_numbers();
    follow();
    ASSERT_TRUE(ctl->inspector && ctl->searchbox);
    inspectorcontroller_vis(ctl, 0);
    t_atom all_tab;
    // The view is switched to all attributes first, so the filter works on the full set of rows
    // and not on the few of the Basic tab.
    atom_setlong(&all_tab, JINSPECTOR_VIEW_ALL);
    typedmess(ctl->tabbox, S("int"), 1, &all_tab);
    EXPECT_EQ(ctl->viewindex, JINSPECTOR_VIEW_ALL);
    const std::vector<std::string> all = shown_rows(ctl->inspector);
    // The letters arrive one by one, as typing would send them. The arguments after the view are
    // key code, modifiers and text character, cast to pointers because the call is untyped.
    for (long c : {'b', 'g'})
        object_method(ctl->searchbox, S("key"), view, (void*)c, (void*)0, (void*)c);
    const std::vector<std::string> shown = shown_rows(ctl->inspector);
    // Without this check an empty result would pass the loop below, which would then have nothing
    // to examine. The strict comparison after it proves that some rows really were hidden.
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(shown.size(), all.size());
    for (const std::string& name : shown)
        EXPECT_NE(name.find("bg"), std::string::npos) << name;
    viewtest_save_picture(render(ctl->view), "inspector-global-filtered-bg.png");
}

TEST_F(InspectorWindows, AViewOpensTheInspectorOnItsSelection)
{
    two_numbers();
    // follow() is deliberately not called: the view's own message has to be enough to make the
    // window, take over the selection of two boxes and set the followed view.
    object_method(view, S("inspector"));
    ASSERT_TRUE(ctl->objects && ctl->patcher && ctl->view);
    EXPECT_EQ(ctl->objects->count, 2);
    EXPECT_EQ(ctl->followed, view);
    EXPECT_TRUE(patcherview_get_visible(ctl->view));
}

TEST_F(InspectorWindows, AnEditChangesEveryBoxAndOneUndoRestoresThem)
{
    two_numbers();
    follow();
    ASSERT_TRUE(ctl->inspector);
    t_jinspector* x = ctl->inspector;
    t_attreditor* row = jinspector_row(x, S("minimum"));
    ASSERT_NE(row, nullptr);
    t_object* c = jpatcher_get_controller(p.obj);
    ASSERT_NE(c, nullptr);
    // The undo count is taken before the edit and compared after a single undo. Had the edit left
    // one step per box, one undo would leave the count one too high, and one box would still hold
    // 7.
    const long undos = jpatchercontroller_canundo(c);
    const std::vector<double> before_a = numbers(a, "minimum"), before_b = numbers(b, "minimum");
    // Begin, set and end together form one edit of the cell. The row stands for both boxes, so the
    // single value 7 must reach a and b alike.
    jdataview_begincellchange(x->dataview, S("value"), row);
    t_atom v;
    atom_setlong(&v, 7);
    jdataview_setcellvalue(x->dataview, S("value"), row, 1, &v);
    jdataview_endcellchange(x->dataview, S("value"), row);
    EXPECT_EQ(numbers(a, "minimum"), std::vector<double>{7});
    EXPECT_EQ(numbers(b, "minimum"), std::vector<double>{7});
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(numbers(a, "minimum"), before_a);
    EXPECT_EQ(numbers(b, "minimum"), before_b);
    EXPECT_EQ(jpatchercontroller_canundo(c), undos);
}

struct Enabled {
    const char* command;
    long enabled;
};

TEST_F(InspectorWindows, TheWindowsCommandsFollowTheSelectedRow)
{
    two_numbers();
    follow();
    ASSERT_TRUE(inspectorcontroller_vis(ctl, 0) && ctl->inspector);
    t_object* c = &ctl->ob;
    // Before any row is selected only adding an attribute is possible, since copying, freezing and
    // opening the reference all need a row to act on.
    const Enabled none[] = {{"addattr", 1}, {"copy", 0}, {"freeze", 0}, {"attr_ref", 0}};
    for (const Enabled& e : none)
        EXPECT_EQ(object_commandenabled(c, S(e.command)), e.enabled) << e.command;
    t_attreditor* row = jinspector_row(ctl->inspector, S("bgcolor"));
    ASSERT_NE(row, nullptr);
    jdataview_selectcell(ctl->inspector->dataview, S("value"), row);
    // The row is neither frozen nor changed at this point, so "freeze" is on while "unfreeze" and
    // "revert" are off. After the freeze below, the first two swap.
    const Enabled selected[] = {{"copy", 1},    {"copyattribute", 1}, {"attr_ref", 1},
                                {"freeze", 1},  {"unfreeze", 0},      {"removeattr", 0},
                                {"revert", 0}};
    for (const Enabled& e : selected)
        EXPECT_EQ(object_commandenabled(c, S(e.command)), e.enabled) << e.command;
    t_atom rv;
    object_handlecommand(c, S("freeze"), 0, nullptr, &rv);
    EXPECT_TRUE(object_attr_frozen(a, S("bgcolor")));
    EXPECT_TRUE(object_attr_frozen(b, S("bgcolor")));
    EXPECT_EQ(object_commandenabled(c, S("freeze")), 0);
    EXPECT_EQ(object_commandenabled(c, S("unfreeze")), 1);
    object_handlecommand(c, S("unfreeze"), 0, nullptr, &rv);
    EXPECT_FALSE(object_attr_frozen(a, S("bgcolor")));
}

struct Widths {
    // The window's width is the input; tab and search are the rectangles expected for the two
    // boxes at that width.
    double window;
    t_rect tab;
    t_rect search;
};

TEST_F(InspectorWindows, TheSearchFieldShowsOnlyInWindowsWiderThan324)
{
    two_numbers();
    follow();
    t_object* w = inspectorcontroller_vis(ctl, 0);
    ASSERT_TRUE(w && ctl->tabbox && ctl->searchbox);
    // Up to 324 the tabs take the width less one (300 gives 299) and the search field is parked
    // outside the window at -10, -10. From 325 the tabs are fixed at 260, and the field starts at
    // 266 and takes the width less 270: 325 gives 55 and 500 gives 230.
    const Widths cases[] = {
        {300, {1, 1, 299, 22}, {-10, -10, 1, 1}},
        {324, {1, 1, 323, 22}, {-10, -10, 1, 1}},
        {325, {1, 1, 260, 22}, {266, 2, 55, 21}},
        {500, {1, 1, 260, 22}, {266, 2, 230, 21}},
    };
    for (const Widths& c : cases) {
        set_window_width(w, c.window);
        // The layout is judged only once the view has really taken the new width; otherwise the
        // numbers below would belong to the previous case.
        ASSERT_EQ(view_rect(w).width, c.window);
        const t_rect t = box_rect(ctl->tabbox), s = box_rect(ctl->searchbox);
        EXPECT_EQ(t.x, c.tab.x) << c.window;
        EXPECT_EQ(t.width, c.tab.width) << c.window;
        EXPECT_EQ(t.height, c.tab.height) << c.window;
        EXPECT_EQ(s.x, c.search.x) << c.window;
        EXPECT_EQ(s.y, c.search.y) << c.window;
        EXPECT_EQ(s.width, c.search.width) << c.window;
        const t_rect i = box_rect((t_object*)ctl->inspector);
        // The inspector begins directly under the tabs: their top at 1 plus their height of 22 is
        // 23, at every width.
        EXPECT_EQ(i.y, 23) << c.window;
        EXPECT_EQ(i.width, c.window) << c.window;
    }
}

TEST_F(InspectorWindows, ReopeningTheClosedWindowPutsItWhereItWas)
{
    two_numbers();
    follow();
    t_object* w = inspectorcontroller_vis(ctl, 0);
    ASSERT_TRUE(w);
    t_atom r[4];
    const double place[4] = {240, 230, 420, 350};
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, place[i]);
    object_attr_setvalueof(w, S("rect"), 4, r);
    // Freeing the patcher closes the window, and the controller must clear its own pointers to it.
    // Its objects go too, so follow() has to run again before the window can be shown a second
    // time.
    object_free(ctl->patcher);
    EXPECT_EQ(ctl->patcher, nullptr);
    EXPECT_EQ(ctl->objects, nullptr);
    follow();
    w = inspectorcontroller_vis(ctl, 0);
    ASSERT_TRUE(w);
    const t_rect again = view_rect(w);
    EXPECT_EQ(again.x, 240);
    EXPECT_EQ(again.y, 230);
    EXPECT_EQ(again.width, 420);
    EXPECT_EQ(again.height, 350);
}

TEST_F(InspectorWindows, TheControllerFollowsSelectionsDragsAndWindows)
{
    two_numbers();
    follow();
    ASSERT_TRUE(ctl->inspector);
    // Each step acts on the state the previous one left, so their order matters. The flag says
    // whether the inspector that existed before the step must have been freed by it.
    struct Step {
        const char* what;
        std::function<void()> act;
        bool rebuilt;
    };
    const Step steps[] = {
        {"the same boxes in the same order",
         [&] {
             std::vector<t_atom> same = atoms_of({a, b});
             inspectorcontroller_setup(view, 2, same.data(), 0);
         },
         false},
        {"the same boxes reordered",
         [&] {
             // Both boxes are still selected, but the first one has changed, and that alone is
             // enough for a rebuild.
             std::vector<t_atom> other = atoms_of({b, a});
             inspectorcontroller_setup(view, 2, other.data(), 0);
         },
         true},
        {"a drag of 50 steps",
         [&] {
             object_notify(view, S("startdrag"), nullptr);
             // Even steps select a and odd steps select b. The last step, 49, is odd, so the drag
             // ends with b alone selected, which differs from the pair held before it.
             for (int i = 0; i < 50; i++)
                 select(i % 2 ? std::initializer_list<t_object*>{b}
                              : std::initializer_list<t_object*>{a});
             object_notify(view, S("enddrag"), nullptr);
         },
         true},
        {"a locked window becoming active",
         [&] {
             ViewPatcher other;
             t_object* locked = other.view();
             object_attr_setlong(locked, S("locked"), 1);
             t_object* win = assoc_window(locked);
             inspectorcontroller_activewindow(ctl, win);
             object_free(win);
             EXPECT_EQ(ctl->followed, view);
             object_free(locked);
         },
         false},
        {"the inspector's own window becoming active",
         [&] {
             inspectorcontroller_vis(ctl, 0);
             // If the controller followed its own window, clicking in the inspector would make it
             // lose the boxes it is showing.
             t_object* win = assoc_window(jpatcher_get_firstview(ctl->patcher));
             inspectorcontroller_activewindow(ctl, win);
             object_free(win);
             EXPECT_EQ(ctl->followed, view);
         },
         false},
    };
    for (const Step& s : steps) {
        // A new watch is needed for each step, because an earlier step may have replaced the
        // inspector. Rebuilt or not, there must be an inspector afterwards.
        FreedWatch watch((t_object*)ctl->inspector);
        s.act();
        EXPECT_EQ(watch.freed(), s.rebuilt) << s.what;
        EXPECT_TRUE(ctl->inspector) << s.what;
    }
}

TEST_F(InspectorWindows, ADragRebuildsTheInspectorOnlyAtItsEnd)
{
    two_numbers();
    follow();
    object_notify(view, S("startdrag"), nullptr);
    // The watch starts after "startdrag", so it covers just the selection changes and the end of
    // the drag. The check inside the loop tells at which of the 50 steps an early rebuild
    // happened.
    FreedWatch watch((t_object*)ctl->inspector);
    for (int i = 0; i < 50; i++) {
        select(i % 2 ? std::initializer_list<t_object*>{b} : std::initializer_list<t_object*>{a});
        ASSERT_FALSE(watch.freed()) << i;
    }
    object_notify(view, S("enddrag"), nullptr);
    EXPECT_TRUE(watch.freed());
    ASSERT_TRUE(ctl->objects);
    EXPECT_EQ(ctl->objects->count, 1);
    // Step 49 is odd and selected b, so the rebuilt inspector must hold the last selection of the
    // drag and not its first.
    EXPECT_EQ(ctl->objects->objects[0], b);
}

struct FirstTab {
    const char* text;  // an object box's text, or null for a number box
    long view;
};

TEST_F(InspectorWindows, WithNoTabChosenYetTheBoxKindChoosesTheFirstTab)
{
    openView(true);
    const FirstTab cases[] = {
        {nullptr, JINSPECTOR_VIEW_BASIC},
        {"metro 100", JINSPECTOR_VIEW_COMMON},
    };
    for (const FirstTab& c : cases) {
        // The state is cleared for every case, so a tab noted for the number box can't influence
        // the one chosen for the object box.
        inspectorcontroller_forget();
        jinspector_classtabs_clear();
        t_object* box = c.text ? make_box_text(p.obj, "o1", c.text, 100, 100)
                               : uibox("number", "n1", 20, 20, 50, 22);
        ASSERT_TRUE(box);
        std::vector<t_atom> sel = atoms_of({box});
        inspectorcontroller_setup(view, 1, sel.data(), 0);
        ASSERT_TRUE(ctl->inspector) << (c.text ? c.text : "number");
        EXPECT_EQ(ctl->viewindex, c.view) << (c.text ? c.text : "number");
        // A null view with no boxes ends the round, so the next case doesn't start from this
        // case's selection.
        inspectorcontroller_setup(nullptr, 0, nullptr, 0);
    }
}

// ---- boxes the quick reference makes ----

TEST_F(InspectorWindows, BangOverAnInletMakesAConnectedButtonAboveIt)
{
    openView(true);
    t_object* pack = make_box_text(p.obj, "k", "pack 0 0 0", 100, 200);
    ASSERT_NE(pack, nullptr);
    // The index counts inlets from zero, so 2 is the third and last inlet of "pack 0 0 0". That is
    // why the button must lie to the right of the box's left edge, with its top 30 above the box's
    // top.
    t_object* made = jbox_quickref_makeobject(pack, view, 2, S("bang"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(object_classname(made), S("button"));
    const t_rect r = box_rect(made), b = box_rect(pack);
    EXPECT_EQ(r.y, b.y - 30);
    EXPECT_GT(r.x, b.x);
    EXPECT_EQ(cord_count(p.obj), 1);
    // The new box must not be left open for text editing.
    EXPECT_EQ(object_attr_getobj(view, S("editbox")), nullptr);
}

TEST_F(InspectorWindows, AnAttributeEntryMakesAnAttruiBoxNamingIt)
{
    openView(true);
    t_object* n = uibox("number", "n1", 100, 200, 50, 22);
    ASSERT_NE(n, nullptr);
    // The same call as for "bang", but an attribute's name yields an attrui box already set to
    // that attribute, joined to the number box by one cord.
    t_object* made = jbox_quickref_makeobject(n, view, 0, S("bgcolor"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(object_classname(made), S("attrui"));
    EXPECT_EQ(object_attr_getsym(made, S("attr")), S("bgcolor"));
    EXPECT_EQ(cord_count(p.obj), 1);
    viewtest_save_picture(render(view), "quickref-attrui.png");
}

TEST_F(InspectorWindows, AHoveredAttributeShowsItsLabelInTheClueWindow)
{
    openView(true);
    t_object* n = uibox("number", "n1", 100, 200, 50, 22);
    ASSERT_NE(n, nullptr);
    jbox_quickref_trackitem(n, S("bgcolor"), S("attributes"), nullptr);
    EXPECT_EQ(clue_text(), "bgcolor: Background Color");
    jbox_quickref_trackitem(n, S(""), S("attributes"), nullptr);
    EXPECT_EQ(clue_text(), "");
}

// ---- single-object windows ----

// An object that offers itself for inspection: a number, a colour and a
// text, a rectangle hook that writes only a width, and the notifications it
// hears from its window.
struct t_subject {
    // The header comes first, as the object system requires. The list is held by pointer because
    // object_alloc runs no C++ constructors: new_subject makes it and subject_free deletes it.
    t_object ob;
    t_atom_long level;
    double tint[4];
    t_symbol* label;
    std::vector<std::string>* heard;
};

void subject_inspector_rect(t_subject*, double*, double*, double* width, double*)
{
    *width = 500;
}

// It lets its window add an attribute "extra" and remove it again.
long subject_addattr_enable(t_subject*) { return 1; }
long subject_removeattr_enable(t_subject*, t_symbol* name) { return name == gensym("extra"); }

void subject_addattr(t_subject* x, t_symbol*, long, t_atom*, t_atom* rv)
{
    // The attribute is added to this one object and not to its class, so other subjects don't get
    // it. Its name goes back through rv to tell the caller what was added.
    object_addattr(x, attribute_new("extra", gensym("long"), 0, nullptr, nullptr));
    atom_setsym(rv, gensym("extra"));
}

void subject_removeattr(t_subject* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    // rv is set to 1 only if a name was given, it is "extra" and the deletion returned 0. In every
    // other case it is left untouched.
    if (ac > 0 && atom_getsym(av) == gensym("extra") && object_deleteattr(x, gensym("extra")) == 0)
        atom_setlong(rv, 1);
}

// The title and toolbar the subjects give their windows; null gives none.
t_symbol* s_subject_title = nullptr;

void subject_inspector_title(t_subject*, t_symbol** title)
{
    // With no title set the caller's value isn't written, so the window keeps its default.
    if (s_subject_title)
        *title = s_subject_title;
}

void subject_inspector_toolbarid(t_subject*, t_symbol** id)
{
    if (s_subject_title)
        *id = s_subject_title;
}

t_kiv_err subject_notify(t_subject* x, t_symbol*, t_symbol* msg, void*, void* data)
{
    // Only changes reported with an attribute name are recorded. The test can then compare the
    // whole list and notice a missing or a doubled report.
    if (msg == gensym("inspectorchange") && data)
        x->heard->push_back(((t_symbol*)data)->name);
    return 0;
}

void subject_free(t_subject* x) { delete x->heard; }

t_object* new_subject()
{
    static t_class* c = [] {
        t_class* k = class_new("insptest_subject", nullptr, (method)subject_free,
                               (long)sizeof(t_subject), nullptr, 0);
        class_addattr(k, attr_offset_new("level", gensym("long"), 0, nullptr, nullptr,
                                         (long)offsetof(t_subject, level)));
        class_addattr(k, attr_offset_array_new("tint", gensym("float64"), 4, 0, nullptr, nullptr,
                                               0, (long)offsetof(t_subject, tint)));
        t_atom style;
        // This style is what places the attribute in the window's Color tab, and it is the only
        // one of the three attributes that has it.
        atom_setsym(&style, gensym("rgba"));
        class_attr_addattr_atoms(k, "tint", "style", "symbol", 0, 1, &style);
        // Shown by the colour tab for its style, not for a category of that name.
        t_atom look;
        atom_setsym(&look, gensym("Look"));
        class_attr_addattr_atoms(k, "tint", "category", "symbol", 0, 1, &look);
        class_addattr(k, attr_offset_new("label", gensym("symbol"), 0, nullptr, nullptr,
                                         (long)offsetof(t_subject, label)));
        class_addmethod(k, (method)subject_inspector_rect, "inspector_rect", A_CANT, 0);
        class_addmethod(k, (method)subject_notify, "notify", A_CANT, 0);
        class_addmethod(k, (method)subject_inspector_title, "inspector_title", A_CANT, 0);
        class_addmethod(k, (method)subject_addattr_enable, "addattr_enable", A_CANT, 0);
        class_addmethod(k, (method)subject_removeattr_enable, "removeattr_enable", A_CANT, 0);
        // A_GIMMEBACK methods take a symbol, a count and atoms, plus one more atom for the result.
        // The A_CANT hooks above instead write through the plain C pointers they are given.
        class_addmethod(k, (method)subject_addattr, "addattr", A_GIMMEBACK, 0);
        class_addmethod(k, (method)subject_removeattr, "removeattr", A_GIMMEBACK, 0);
        class_addmethod(k, (method)subject_inspector_toolbarid, "inspector_toolbarid", A_CANT,
                        0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto* x = (t_subject*)object_alloc(c);
    // The class has no constructor function, so the fields that must hold something usable are
    // filled in here.
    x->heard = new std::vector<std::string>;
    x->label = gensym("");
    return &x->ob;
}

TEST_F(InspectorWindows, ThePreferencesWindowIsOneWindowAtTheApplicationsSize)
{
    // The application object, as start-up makes it.
    if (!S("kiv")->thing)
        m_obj_init();
    t_object* kiv = S("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    typedmess(kiv, S("preferences"), 0, nullptr);
    t_singleinspector* w = singleinspector_find(kiv);
    ASSERT_NE(w, nullptr);
    // Sending the message a second time must find the existing window again, so the pointer stays
    // the same.
    typedmess(kiv, S("preferences"), 0, nullptr);
    EXPECT_EQ(singleinspector_find(kiv), w);
    ASSERT_TRUE(w->patcher && w->view);
    EXPECT_STREQ(object_attr_getsym(w->patcher, S("title"))->name, "Preferences");
    const t_rect r = view_rect(w->view);
    EXPECT_EQ(r.x, 100);
    EXPECT_EQ(r.y, 100);
    EXPECT_EQ(r.width, 640);
    EXPECT_EQ(r.height, 360);
    ASSERT_TRUE(w->inspector);
    EXPECT_EQ(object_attr_getsym(w->inspector, S("clueclass")), S("kiv"));
    viewtest_save_picture(render(w->view), "inspector-preferences.png");
    // Closing the window must also remove it from the lookup, although the application object it
    // belongs to lives on.
    object_free(w->patcher);
    EXPECT_EQ(singleinspector_find(kiv), nullptr);
}

TEST_F(InspectorWindows, AnObjectsWindowTakesItsHooksAndDefaults)
{
    t_object* o = new_subject();
    t_singleinspector* w = (t_singleinspector*)object_new(S("nobox"), S("singleinspector"), o);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->view && w->inspector);
    // Only a width of 500 from the object: the rest are the defaults.
    const t_rect r = view_rect(w->view);
    EXPECT_EQ(r.x, 100);
    EXPECT_EQ(r.y, 100);
    EXPECT_EQ(r.width, 500);
    EXPECT_EQ(r.height, 400);
    EXPECT_EQ(jinspector_viewname(w->inspector, JINSPECTOR_VIEW_COMMON), S("Color"));
    singleinspector_change_category(w, S("Color"));
    // The Color tab is now chosen, so "level" is hidden. Its row still exists, which is why
    // jinspector_row can find it below.
    EXPECT_EQ(shown_rows(w->inspector), std::vector<std::string>{"tint"});
    viewtest_save_picture(render(w->view), "inspector-single-color.png");

    // An edit in the window: the object hears which attribute changed.
    t_attreditor* row = jinspector_row(w->inspector, S("level"));
    ASSERT_NE(row, nullptr);
    t_atom v;
    atom_setlong(&v, 7);
    // The untyped call needs the atom count as a pointer-sized argument: (void*)1 means one atom,
    // held in v.
    object_method(w->inspector, S("value_setvalue"), S("value"), row, (void*)1, &v);
    EXPECT_EQ(object_attr_getlong(o, S("level")), 7);
    EXPECT_EQ(*((t_subject*)o)->heard, std::vector<std::string>{"level"});

    // Freeing the object closes its window.
    FreedWatch closed(w->patcher);
    object_free(o);
    EXPECT_TRUE(closed.freed());
    EXPECT_EQ(singleinspector_find(o), nullptr);
}

TEST_F(InspectorWindows, TitlesWithQuotesAtsAndSemicolonsReachTheWindowAsTheyAre)
{
    // Quotes, at signs and semicolons have a meaning in message and attribute text. A title that
    // was parsed as text on its way to the window would be cut or split, so it must come back
    // exactly as given.
    for (const char* title : {"say \"hi\"", "@title x", "a; b", "\"; @ ;\""}) {
        s_subject_title = gensym(title);
        t_object* o = new_subject();
        t_singleinspector* w = singleinspector_new(o);
        ASSERT_TRUE(w && w->patcher) << title;
        EXPECT_STREQ(object_attr_getsym(w->patcher, S("title"))->name, title);
        EXPECT_STREQ(object_attr_getsym(w->patcher, S("toolbarid"))->name, title);
        EXPECT_TRUE(w->inspector) << title;
        object_free(o);
        EXPECT_EQ(singleinspector_find(o), nullptr) << title;
    }
    // The variable is static and outlives the test, so a title left in it would appear in windows
    // of later subjects.
    s_subject_title = nullptr;
}

TEST_F(InspectorWindows, AnObjectAddsAndRemovesAttributesThroughItsWindow)
{
    t_object* o = new_subject();
    t_singleinspector* w = singleinspector_new(o);
    ASSERT_TRUE(w && w->inspector);
    t_object* c = &w->ob;
    EXPECT_EQ(object_commandenabled(c, S("addattr_single")), 1);
    t_atom rv;
    object_handlecommand(c, S("addattr_single"), 0, nullptr, &rv);
    t_attreditor* row = jinspector_row(w->inspector, S("extra"));
    ASSERT_NE(row, nullptr);
    // The attribute now exists, but no row is selected yet. Selecting the row of "extra" turns the
    // command on, since the object's hook agrees to remove that name only.
    EXPECT_EQ(object_commandenabled(c, S("removeattr_single")), 0);
    jdataview_selectcell(w->inspector->dataview, S("value"), row);
    EXPECT_EQ(object_commandenabled(c, S("removeattr_single")), 1);
    object_handlecommand(c, S("removeattr_single"), 0, nullptr, &rv);
    // The removal is checked on both sides: the window has dropped the row and the object has lost
    // the attribute.
    EXPECT_EQ(jinspector_row(w->inspector, S("extra")), nullptr);
    EXPECT_EQ(object_attr_get(o, S("extra")), nullptr);
    // Undo belongs to patchers alone.
    EXPECT_EQ(object_commandenabled(c, S("undo")), 0);
    object_free(o);
}

TEST_F(InspectorWindows, AWindowReopensWhereItWasClosed)
{
    t_object* o = new_subject();
    t_singleinspector* w = singleinspector_new(o);
    ASSERT_TRUE(w && w->view);
    t_atom r[4];
    // Moved: a single window keeps the size its object asked for.
    const double place[4] = {150, 140, 500, 400};
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, place[i]);
    object_attr_setvalueof(w->view, S("rect"), 4, r);
    // Only the window is closed and the object stays alive. The old pointer must not be used after
    // this, so w is assigned again from the new window.
    object_free(w->patcher);
    EXPECT_EQ(singleinspector_find(o), nullptr);
    w = singleinspector_new(o);
    ASSERT_TRUE(w && w->view);
    const t_rect again = view_rect(w->view);
    EXPECT_EQ(again.x, 150);
    EXPECT_EQ(again.y, 140);
    EXPECT_EQ(again.width, 500);
    EXPECT_EQ(again.height, 400);
    object_free(o);
}

TEST_F(InspectorWindows, ATabChosenForOnePatcherOpensTheNextOne)
{
    ViewPatcher first, second;
    t_singleinspector* w = singleinspector_new(first.obj);
    ASSERT_TRUE(w && w->tabbox);
    // The patcher's own hooks, asked in the window's forms.
    EXPECT_STREQ(object_attr_getsym(w->patcher, S("title"))->name, " inspector");
    EXPECT_EQ(view_rect(w->view).width, 560);
    t_atom a;
    atom_setsym(&a, S("Recent"));
    typedmess(w->tabbox, S("symbol"), 1, &a);
    EXPECT_EQ(w->category, S("Recent"));
    // The first window is closed before the second opens, so the choice can't come from a window
    // still on screen. It must have been kept for a different object of the same kind.
    object_free(w->patcher);
    t_singleinspector* next = singleinspector_new(second.obj);
    ASSERT_TRUE(next && next->tabbox);
    EXPECT_EQ(next->category, S("Recent"));
    // The stored category and the tab drawn as active are separate values, so both are checked.
    EXPECT_EQ(object_attr_getsym(next->tabbox, S("activetabname")), S("Recent"));
    object_free(next->patcher);
}

}  // namespace
