// param_window_test.cpp: the parameter window of a top-level patcher: one
// row per parameter, edits going into the companions' attributes, the cells
// a read-only or Blob parameter offers, and the window's place.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "dataview/jdataview_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/memory.h"
#include "kiv/registry.h"
#include "params/params_fixture.h"
#include "support/post_capture.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// Loads a patcher with four parameters and opens its parameter window for each test. The row
// pointers the table gives are the t_param_object companions themselves, so a test can change a
// cell and look at the companion's field, or the other way round.
class ParamWindow : public ParamsTest {
protected:
    void SetUp() override
    {
        viewtest_setup();
        ParamsTest::SetUp();
        // The names and orders are chosen so that sorting by one differs from sorting by the
        // other: a and gain share order 1, c has 2, and blob is given none. Type 3 makes the last
        // one a Blob.
        p_ = load("four.kivpat",
                  {box_entry("obj-1", "param_tester",
                             "\"parameter_longname\" : \"c\", \"parameter_order\" : 2"),
                   box_entry("obj-2", "param_tester",
                             "\"parameter_longname\" : \"a\", \"parameter_order\" : 1"),
                   box_entry("obj-3", "param_tester",
                             "\"parameter_longname\" : \"gain\", \"parameter_order\" : 1"),
                   box_entry("obj-4", "param_tester",
                             "\"parameter_longname\" : \"blob\", \"parameter_type\" : 3")});
        ASSERT_NE(p_, nullptr);
        hub_ = (t_param_hub*)parameter_get_hub_for_patcher(p_, 0);
        ASSERT_NE(hub_, nullptr);
        // The hub is sent gather and then swap before its window is opened. A test that loads a
        // patcher of its own sends the same pair.
        object_method(hub_, S("gather"), nullptr);
        object_method(hub_, S("swap"));
        open();
    }
    void TearDown() override
    {
        // The window goes while the hub is still there to be asked about it; the base class tears
        // down the rest after that.
        close();
        ParamsTest::TearDown();
    }
    // Any box of the patcher would lead to the same hub, and obj-1 is just the way in. The viewer
    // and patcher pointers are taken again each time, since those of a closed window are dead. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    void open()
    {
        param_hub_summon(jbox_get_object(box(p_, "obj-1")));
        ASSERT_NE(hub_->window, nullptr);
        viewer_ = (t_object*)object_method(hub_->window, S("getviewer"), nullptr);
        ASSERT_NE(viewer_, nullptr);
        patcher_ = jbox_get_patcher(viewer_);
        ASSERT_TRUE(pump_until([this] { return jpatcher_get_firstview(patcher_) != nullptr; }));
    }
    void close()
    {
        // All three are checked because a test may have closed the window already or unloaded the
        // patcher with its hub. Clearing patcher_ afterwards makes a second call harmless, but
        // viewer_ keeps its old value until open() runs again.
        if (hub_ && hub_->window && patcher_)
            object_free(patcher_);
        patcher_ = nullptr;
    }
    t_jdataview* table() { return (t_jdataview*)object_attr_getobj(viewer_, S("dv")); }
    std::vector<void*> rows()
    {
        std::vector<void*> out;
        // The array ends with a null pointer and belongs to the caller, while the rows in it do
        // not.
        if (void** all = jdataview_getallrows(table())) {
            for (void** r = all; *r; r++)
                out.push_back(*r);
            sysmem_freeptr(all);
        }
        return out;
    }
    // Finds a row by the long name it has now, matching case. After a rename the old name gives
    // null, so a test that renames has to hold on to the pointer.
    void* row(const char* name)
    {
        for (void* r : rows())
            if (!strcmp(((t_param_object*)r)->parameter_longname->name, name))
                return r;
        return nullptr;
    }
    std::string cell(const char* column, void* r)
    {
        char text[512] = "";
        jdataview_getcelltext(table(), S(column), r, text, sizeof text);
        return text;
    }
    // Goes through the table as a typed edit would, with a single atom, and not straight to the
    // attribute.
    void edit(const char* column, void* r, t_atom* a)
    {
        jdataview_setcellvalue(table(), S(column), r, 1, a);
    }
    long editable(const char* column, void* r)
    {
        return jdataview_getcelleditable(table(), S(column), r);
    }
    bool grey(const char* column, void* r)
    {
        // The colour starts at zero, so a cell whose colour is left unset counts as not grey.
        // Comparing with == is exact here because a double holds 0.5 without rounding.
        t_jrgba c{};
        jdataview_getcelltextcolor(table(), S(column), r, &c);
        return c.red == 0.5 && c.green == 0.5 && c.blue == 0.5;
    }

    t_object* p_ = nullptr;
    t_param_hub* hub_ = nullptr;
    t_object* viewer_ = nullptr;
    // The patcher of the parameter window itself, not the loaded one, which is p_.
    t_object* patcher_ = nullptr;
};

TEST_F(ParamWindow, ShowsEveryParameterAndEditsGoToTheCompanion)
{
    ASSERT_EQ(rows().size(), 4u);
    void* gain = row("gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(cell("parameter_type", gain), "Float");
    EXPECT_EQ(cell("parameter_type", row("blob")), "Blob");
    t_atom a;
    atom_setlong(&a, 5);
    // Each edit is checked on both sides: in the companion's field, and in the text the table then
    // gives for the cell.
    edit("parameter_steps", gain, &a);
    EXPECT_EQ(((t_param_object*)gain)->parameter_steps.load(), 5);
    EXPECT_EQ(cell("parameter_steps", gain), "5");
    // A unit style is edited by its text and stored as a number. Percent is set first so that the
    // fall back to the native style further down shows as a change.
    atom_setsym(&a, S("Percent"));
    edit("parameter_unitstyle", gain, &a);
    EXPECT_EQ(((t_param_object*)gain)->parameter_unitstyle.load(), PARAM_UNIT_PERCENT);
    EXPECT_EQ(cell("parameter_unitstyle", gain), "Percent");
    // A text not in the list gives the native style.
    atom_setsym(&a, S("Furlongs"));
    edit("parameter_unitstyle", gain, &a);
    EXPECT_EQ(((t_param_object*)gain)->parameter_unitstyle.load(), PARAM_UNIT_NATIVE);
    settle();
    viewtest_save_picture(screen_image(), "param-window-screen.png");
}

TEST_F(ParamWindow, AReadOnlyRowEditsOnlyItsNamesAndOrderTheRestGrey)
{
    void* gain = row("gain");
    ASSERT_NE(gain, nullptr);
    ((t_param_object*)gain)->readonly = 1;
    struct Case {
        const char* column;
        long editable;
        bool grey;
    };
    // The flag is set straight in the companion, after the window has opened, so these answers
    // must follow the field as it is when asked. Just the two names and the order stay editable,
    // and those are also the ones not drawn grey.
    const Case cases[] = {
        {"parameter_longname", 1, false},    {"parameter_shortname", 1, false},
        {"parameter_order", 1, false},       {"parameter_type", 0, true},
        {"parameter_steps", 0, true},        {"parameter_range", 0, true},
        {"parameter_mval", 0, true},         {"parameter_initial", 0, true},
        {"parameter_unitstyle", 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(editable(c.column, gain), c.editable) << c.column;
        EXPECT_EQ(grey(c.column, gain), c.grey) << c.column;
    }
    // A check box draws no text: it is only refused.
    EXPECT_EQ(editable("parameter_linknames", gain), 0);
    ((t_param_object*)gain)->readonly = 0;
}

TEST_F(ParamWindow, ABlobRowShowsAndEditsOnlyTheBlobColumns)
{
    void* gain = row("gain");
    ASSERT_NE(gain, nullptr);
    // Checked while gain is still a Float, so that the refusals and empty cells below can be put
    // down to the change of type.
    EXPECT_EQ(editable("parameter_steps", gain), 1);
    EXPECT_NE(cell("parameter_range", gain), "");
    object_attr_setlong(gain, S("parameter_type"), 3);
    ASSERT_EQ(((t_param_object*)gain)->parameter_type.load(), 3);
    struct Case {
        const char* column;
        long editable;
        bool shown;
    };
    // Here shown means that the cell gives some text. A column a Blob lacks is both empty and
    // refused, while the value, the long name and the initial switch keep both text and editing.
    const Case cases[] = {
        {"parameter_range", 0, false},      {"parameter_unitstyle", 0, false},
        {"parameter_exponent", 0, false},   {"parameter_steps", 0, false},
        {"parameter_modmode", 0, false},    {"parameter_speedlim", 0, false},
        {"parameter_defer", 0, false},      {"parameter_mval", 1, true},
        {"parameter_longname", 1, true},    {"parameter_initial_enable", 1, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(editable(c.column, gain), c.editable) << c.column;
        EXPECT_EQ(!cell(c.column, gain).empty(), c.shown) << c.column;
    }
    EXPECT_EQ(cell("parameter_type", gain), "Blob");
}

TEST_F(ParamWindow, ReopeningKeepsTheWindowsRectangle)
{
    t_object* view = jpatcher_get_firstview(patcher_);
    ASSERT_NE(view, nullptr);
    t_rect moved = {120, 140, 700, 260};
    patcherview_set_rect(view, &moved);
    // What the view reports after the move is the measure, not the numbers asked for, so an
    // adjustment made by the window does not fail the test.
    t_rect before{};
    patcherview_get_rect(view, &before);
    close();
    // Freeing the window's patcher must also clear the hub's pointer to it. That way open() gets a
    // new window and not a dead one.
    EXPECT_EQ(hub_->window, nullptr);
    open();
    t_rect after{};
    patcherview_get_rect(jpatcher_get_firstview(patcher_), &after);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
}

}  // namespace

namespace {

// The names of the rows in their order in the table.
std::string order_of(t_jdataview* dv)
{
    std::string out;
    t_jsection* s = jdataview_defaultsection(dv);
    // Walks the section by place, so the result follows the current sorting. Places without a row
    // are passed over, and the names are joined by single spaces, as in "a blob c gain".
    for (long i = 0, n = jdataview_section_getnumrows(dv, s); i < n; i++)
        if (void* r = jdataview_id2row(dv, s, i))
            out += std::string(out.empty() ? "" : " ") +
                   ((t_param_object*)r)->parameter_longname->name;
    return out;
}

TEST_F(ParamWindow, RenamingMovesTheRowOnlyWhenSortedByName)
{
    struct Case {
        const char* sortedby;
        const char* before;
        const char* after;
    };
    // By name, a comes first and moves to the end once it is called zz. By order, a and gain both
    // have 1, and the renamed row stays ahead of gain, so the new name does not disturb the tie.
    const Case cases[] = {
        {"parameter_longname", "a blob c gain", "blob c gain zz"},
        {"parameter_order", "blob a gain c", "blob zz gain c"},
    };
    for (const Case& c : cases) {
        jdataview_sortcolumn(table(), S(c.sortedby), 1);
        EXPECT_EQ(order_of(table()), c.before) << c.sortedby;
        // The pointer is fetched before the rename and used again to undo it, since looking up "a"
        // would find nothing in between.
        void* a = row("a");
        ASSERT_NE(a, nullptr);
        object_attr_setsym(a, S("parameter_longname"), S("zz"));
        EXPECT_EQ(order_of(table()), c.after) << c.sortedby;
        // The old name is put back so that the next case starts from the same four names.
        object_attr_setsym(a, S("parameter_longname"), S("a"));
    }
}

}  // namespace

namespace {

TEST_F(ParamWindow, ABlobHoldingADictionaryShowsItsEntries)
{
    void* blob = row("blob");
    ASSERT_NE(blob, nullptr);
    t_dictionary* d = dictionary_new();
    // Three different keys, so the cell should count three entries.
    for (const char* key : {"one", "two", "three"})
        dictionary_appendlong(d, S(key), 1);
    t_atom a;
    atom_setobj(&a, d);
    object_attr_setvalueof(blob, S("parameter_mval"), 1, &a);
    EXPECT_EQ(cell("parameter_mval", blob), "3 entries");
    t_atom value;
    // The count goes in as the room for one atom and comes back as the number of atoms given.
    long count = 1;
    jdataview_getcellvalue(table(), S("parameter_mval"), blob, &count, &value);
    ASSERT_EQ(count, 1);
    // The value handed out is the same summary text as a symbol, not the dictionary, so whoever
    // reads the cell gets no object to hold or free.
    ASSERT_EQ(atom_gettype(&value), A_SYM);
    EXPECT_STREQ(atom_getsym(&value)->name, "3 entries");
    // Cells a Blob does not show are empty, and an empty shown one says so.
    EXPECT_EQ(cell("parameter_steps", blob), "");
    EXPECT_EQ(cell("parameter_initial", blob), "empty");
    // The test box keeps the value's atoms, not the dictionary: it goes once
    // nothing names it.
    t_atom none;
    atom_setlong(&none, 0);
    object_attr_setvalueof(blob, S("parameter_mval"), 1, &none);
    object_free(d);
}

}  // namespace

namespace {

// Hears the table's cell switches: the last state each column was given.
struct CellListener {
    t_object ob;
};

// Points at a map local to the running test and is null otherwise, in which case the listener
// ignores cell switches. The test must clear it before the map goes out of scope.
std::map<std::string, long>* s_heard = nullptr;
// The objects heard going.
std::vector<void*>* s_gone = nullptr;

// Keeps two kinds of message: the sender of a "free", and the new state of a cell in
// "cellenabled". The cell carries a column id, which is turned into the column's name through the
// sending table. A later switch overwrites an earlier one, and the row is not recorded, so a test
// should change one row at a time.
void* listener_notify(CellListener*, t_symbol*, t_symbol* msg, void* sender, void* data)
{
    if (msg == gensym("free") && s_gone)
        s_gone->push_back(sender);
    if (msg == gensym("cellenabled") && data && s_heard) {
        auto* cell = (t_jdv_cell*)data;
        if (t_symbol* col = jdataview_id2colname((t_jdataview*)sender, cell->desc.column))
            (*s_heard)[col->name] = (long)cell->value;
    }
    return nullptr;
}

t_class* listener_class()
{
    // The static makes and registers the class once per process, however many tests ask for it.
    static t_class* c = [] {
        t_class* made = class_new("paramwindow_listener", nullptr, nullptr,
                                  (long)sizeof(CellListener), nullptr, 0, 0);
        class_addmethod(made, (method)listener_notify, "notify", A_CANT, 0);
        class_register(gensym("nobox"), made);
        return made;
    }();
    return c;
}

TEST_F(ParamWindow, FloatToBlobSwitchesOffTheCellsABlobLacks)
{
    void* gain = row("gain");
    ASSERT_NE(gain, nullptr);
    std::map<std::string, long> heard;
    // Set before the listener is attached and the type changed, so no switch is missed.
    s_heard = &heard;
    auto* l = (t_object*)object_alloc(listener_class());
    ASSERT_NE(l, nullptr);
    object_attach_byptr_register(l, table(), gensym("nobox"));
    object_attr_setlong(gain, S("parameter_type"), 3);
    const char* off[] = {"parameter_range",     "parameter_unitstyle", "parameter_exponent",
                         "parameter_steps",     "parameter_modmode",   "parameter_speedlim",
                         "parameter_defer",     "parameter_modrange"};
    for (const char* col : off) {
        // The count is checked first because operator[] adds a missing column with the value 0,
        // and the next line would then pass for a column that was never heard.
        ASSERT_EQ(heard.count(col), 1u) << col;
        EXPECT_EQ(heard[col], 0) << col;
    }
    // Switched back, a Float's cells come on again.
    object_attr_setlong(gain, S("parameter_type"), 0);
    for (const char* col : {"parameter_range", "parameter_steps", "parameter_mval"})
        EXPECT_EQ(heard[col], 1) << col;
    // The listener leaves the table before it is freed, so the table is not left notifying a dead
    // object.
    object_detach_byptr(l, table());
    object_free(l);
    s_heard = nullptr;
}

}  // namespace

namespace {

// A first opening posts nothing: the window, its viewer and the hub each
// register what they attach to before they attach, and the window works.
TEST_F(ParamWindow, OpeningAWindowPostsNothing)
{
    t_object* other = load("fresh.kivpat",
                           {box_entry("obj-1", "param_tester", "\"parameter_longname\" : \"f\"")});
    ASSERT_NE(other, nullptr);
    auto* hub = (t_param_hub*)parameter_get_hub_for_patcher(other, 0);
    ASSERT_NE(hub, nullptr);
    object_method(hub, S("gather"), nullptr);
    object_method(hub, S("swap"));
    // Capture starts after the patcher is loaded and the hub filled, so only posts made by opening
    // the window count.
    PostCapture posts;
    param_hub_summon(jbox_get_object(box(other, "obj-1")));
    ASSERT_NE(hub->window, nullptr);
    auto* viewer = (t_object*)object_method(hub->window, S("getviewer"), nullptr);
    ASSERT_NE(viewer, nullptr);
    t_object* patcher = jbox_get_patcher(viewer);
    // Waits until the window has settled and not merely until a view exists, so that posts made
    // late in the opening are caught too.
    ASSERT_TRUE(pump_until([&] {
        t_object* view = jpatcher_get_firstview(patcher);
        return view && window_settled(rec(view)->canvas);
    }));
    EXPECT_EQ(posts.texts(), std::vector<std::string>{});
    auto* dv = (t_jdataview*)object_attr_getobj(viewer, S("dv"));
    void** all = jdataview_getallrows(dv);
    ASSERT_NE(all, nullptr);
    // One parameter should give one row: the first entry is set, and the second is already the
    // null that ends the array.
    EXPECT_NE(all[0], nullptr);
    EXPECT_EQ(all[1], nullptr);
    sysmem_freeptr(all);
    settle();
    viewtest_save_picture(screen_image(), "param-window-first-opened.png");
    unload(other);
}

// The box here is a plain one without a parameter, so its patcher has no hub. Two calls give two
// posts: one for that box and one for a null object, which is answered with the same text.
TEST_F(ParamWindow, SummoningWithoutAHubSaysSoAndOpensNothing)
{
    t_object* other = load("other.kivpat", {box_entry("obj-1", "newobj", "", false)});
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(parameter_get_hub_for_patcher(other, 0), nullptr);
    PostCapture posts;
    param_hub_summon(jbox_get_object(box(other, "obj-1")));
    param_hub_summon(nullptr);
    const std::vector<std::string> texts = posts.texts();
    ASSERT_EQ(texts.size(), 2u);
    for (const std::string& t : texts)
        EXPECT_EQ(t, "parameter: missing parameter hub.");
    // Asking in vain must not leave a hub behind.
    EXPECT_EQ(parameter_get_hub_for_patcher(other, 0), nullptr);
}

}  // namespace

namespace {

TEST_F(ParamWindow, FreeingTheServedPatcherTakesItsWindowAlong)
{
    std::vector<void*> gone;
    s_gone = &gone;
    auto* l = (t_object*)object_alloc(listener_class());
    ASSERT_NE(l, nullptr);
    // The listener watches the window's patcher, not the loaded one, so what it hears is the
    // window going.
    object_attach_byptr_register(l, patcher_, gensym("nobox"));
    // Kept only as an address to compare with; after the unload it must not be followed.
    t_object* window = patcher_;
    unload(p_);
    // Everything these pointed at went with the unload. Cleared, they make close() in TearDown do
    // nothing instead of freeing the window again.
    p_ = nullptr;
    hub_ = nullptr;
    patcher_ = nullptr;
    // Exactly one "free" is expected: none would mean the window outlived its patcher, and two
    // would mean it was announced twice.
    EXPECT_EQ(std::count(gone.begin(), gone.end(), window), 1);
    object_free(l);
    s_gone = nullptr;
}

}  // namespace
