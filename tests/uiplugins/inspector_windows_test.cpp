// inspector_windows_test.cpp: the inspector windows over real boxes: the
// global controller's window for a selection of number boxes, its layout,
// place and tabs, how it follows the selection and the active window; and
// the single-object windows with their object's hooks.

#include "ui_fixture.h"

#include <cstring>
#include <memory>

#include "dataview/inspector_windows.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/object_attributes.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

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
    if (x && x->rows)
        hashtab_getkeys(x->rows, &n, &keys);
    for (long i = 0; i < n; i++)
        if (t_attreditor* row = jinspector_row(x, keys[i]))
            if (row->shown)
                out.push_back(row->name->name);
    if (keys)
        sysmem_freeptr(keys);
    std::sort(out.begin(), out.end());
    return out;
}

void set_window_width(t_object* view, double width)
{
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
    t_object ob;
    t_object* assoc;
};

void assocwindow_getassoc(t_assocwindow* x, t_object** out)
{
    if (out)
        *out = x->assoc;
}

t_object* assoc_window(t_object* assoc)
{
    static t_class* c = [] {
        t_class* k = class_new("insptest_window", nullptr, nullptr, (long)sizeof(t_assocwindow),
                               nullptr, 0);
        class_addmethod(k, (method)assocwindow_getassoc, "getassoc", A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto* w = (t_assocwindow*)object_alloc(c);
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
        if (watched)
            object_attach_byptr_register(record, watched, gensym("box"));
    }
    ~FreedWatch()
    {
        if (record->watched)
            object_detach_byptr(record, record->watched);
        object_free(record);
    }
    FreedWatch(const FreedWatch&) = delete;
    FreedWatch& operator=(const FreedWatch&) = delete;
    bool freed() const { return record->freed; }
    Record* record = nullptr;
};

struct InspectorWindows : UiPluginTest {
    void SetUp() override
    {
        UiPluginTest::SetUp();
        if (IsSkipped())
            return;
        jinspector_initclass();
        inspectorcontroller_forget();
        singleinspector_forget();
        ctl = inspectorcontroller_global();
        ASSERT_NE(ctl, nullptr);
    }
    void TearDown() override
    {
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
    drain_queue();
    const t_rect r = view_rect(w);
    EXPECT_EQ(r.x, 200);
    EXPECT_EQ(r.y, 200);
    EXPECT_EQ(r.width, 500);
    EXPECT_EQ(r.height, 400);
    EXPECT_STREQ(object_attr_getsym(ctl->patcher, S("title"))->name, "number inspector");
    ASSERT_TRUE(ctl->tabbox);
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
    atom_setlong(&all_tab, JINSPECTOR_VIEW_ALL);
    typedmess(ctl->tabbox, S("int"), 1, &all_tab);
    EXPECT_EQ(ctl->viewindex, JINSPECTOR_VIEW_ALL);
    const std::vector<std::string> all = shown_rows(ctl->inspector);
    for (long c : {'b', 'g'})
        object_method(ctl->searchbox, S("key"), view, (void*)c, (void*)0, (void*)c);
    const std::vector<std::string> shown = shown_rows(ctl->inspector);
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(shown.size(), all.size());
    for (const std::string& name : shown)
        EXPECT_NE(name.find("bg"), std::string::npos) << name;
    viewtest_save_picture(render(ctl->view), "inspector-global-filtered-bg.png");
}

struct Widths {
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
    const Widths cases[] = {
        {300, {1, 1, 299, 22}, {-10, -10, 1, 1}},
        {324, {1, 1, 323, 22}, {-10, -10, 1, 1}},
        {325, {1, 1, 260, 22}, {266, 2, 55, 21}},
        {500, {1, 1, 260, 22}, {266, 2, 230, 21}},
    };
    for (const Widths& c : cases) {
        set_window_width(w, c.window);
        ASSERT_EQ(view_rect(w).width, c.window);
        const t_rect t = box_rect(ctl->tabbox), s = box_rect(ctl->searchbox);
        EXPECT_EQ(t.x, c.tab.x) << c.window;
        EXPECT_EQ(t.width, c.tab.width) << c.window;
        EXPECT_EQ(t.height, c.tab.height) << c.window;
        EXPECT_EQ(s.x, c.search.x) << c.window;
        EXPECT_EQ(s.y, c.search.y) << c.window;
        EXPECT_EQ(s.width, c.search.width) << c.window;
        const t_rect i = box_rect((t_object*)ctl->inspector);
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
             std::vector<t_atom> other = atoms_of({b, a});
             inspectorcontroller_setup(view, 2, other.data(), 0);
         },
         true},
        {"a drag of 50 steps",
         [&] {
             object_notify(view, S("startdrag"), nullptr);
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
             t_object* win = assoc_window(jpatcher_get_firstview(ctl->patcher));
             inspectorcontroller_activewindow(ctl, win);
             object_free(win);
             EXPECT_EQ(ctl->followed, view);
         },
         false},
    };
    for (const Step& s : steps) {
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
    FreedWatch watch((t_object*)ctl->inspector);
    for (int i = 0; i < 50; i++) {
        select(i % 2 ? std::initializer_list<t_object*>{b} : std::initializer_list<t_object*>{a});
        ASSERT_FALSE(watch.freed()) << i;
    }
    object_notify(view, S("enddrag"), nullptr);
    EXPECT_TRUE(watch.freed());
    ASSERT_TRUE(ctl->objects);
    EXPECT_EQ(ctl->objects->count, 1);
    EXPECT_EQ(ctl->objects->objects[0], b);
}

struct FirstTab {
    const char* text;  // an object box's text, or null for a number box
    long view;
};

TEST_F(InspectorWindows, WithNoTabChosenYetTheBoxKindChoosesTheFirstTab)
{
    openView(true);
    const FirstTab cases[] = {{nullptr, JINSPECTOR_VIEW_BASIC}, {"metro 100", JINSPECTOR_VIEW_COMMON}};
    for (const FirstTab& c : cases) {
        inspectorcontroller_forget();
        t_object* box = c.text ? make_box_text(p.obj, "o1", c.text, 100, 100)
                               : uibox("number", "n1", 20, 20, 50, 22);
        ASSERT_TRUE(box);
        std::vector<t_atom> sel = atoms_of({box});
        inspectorcontroller_setup(view, 1, sel.data(), 0);
        ASSERT_TRUE(ctl->inspector) << (c.text ? c.text : "number");
        EXPECT_EQ(ctl->viewindex, c.view) << (c.text ? c.text : "number");
        inspectorcontroller_setup(nullptr, 0, nullptr, 0);
    }
}

}  // namespace
