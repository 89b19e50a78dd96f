// jdataview_fixture.h: a data view with displays that record what the view
// tells and asks them, a client whose answers a test sets, and an object
// attached to the view that records what it hears.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dataview/jdataview_display.h"
#include "kiv/jdataview.h"
#include "kiv/kernel.h"
#include "support/kept_classes.h"
#include "support/queue_drain.h"

// A row reference: any non-null word the client chooses.
inline void* row_ref(long n) { return (void*)(t_ptr_int)(0x1000 + n * 8); }

// A patcher view as the displays know it: only its address is compared.
inline t_object* fake_view(int n)
{
    // The array is static so that each number keeps the same address from call to call. The number
    // must lie between 0 and 7, and fake_view(0) is a real address too, not a null view.
    static char views[8];
    return (t_object*)(void*)&views[n];
}

// What one notification carried.
struct Heard {
    // Copied out of the symbol so that tests can compare it with string literals.
    std::string name;
    // Kept as a bare address: tests compare it with the column or row they expect and do not read
    // through it.
    void* data = nullptr;
    t_jdv_cell cell{};       // a copy, for the cell notifications
    bool consistent = true;  // the record named a row and column the view had then
};

// Notifications go to `heard` and most direct calls to `calls`, while selections, scroll requests
// and scroll bar settings have fields of their own. What the display answers comes from plain
// fields that a test may change at any moment. The order between a notification and a direct call
// is not recorded, as they land in different lists.
class RecordingDisplay : public DataViewDisplay {
public:
    explicit RecordingDisplay(t_jdataview* view) : DataViewDisplay(view) {}

    // The record is copied and checked during the call, because the rows it names may have moved
    // or gone by the time the test looks at it.
    void handleNotification(t_jdataview* view, t_symbol* name, void* data) override
    {
        Heard h;
        h.name = name->name;
        h.data = data;
        // Only these notifications carry a t_jdv_cell. Others hand over a column or a row
        // reference; "showrow" with row_ref(4), for instance, passes the bare number 0x1020, which
        // must not be read as a record.
        if (is_cell(h.name) && data) {
            h.cell = *(t_jdv_cell*)data;
            // A negative column stands for the whole row, so there is no column to look up and the
            // row alone decides.
            h.consistent = jdataview_id2row(view, h.cell.desc.section, h.cell.desc.row) &&
                           (h.cell.desc.column < 0 ||
                            jdataview_id2column(view, (long)h.cell.desc.column));
        }
        // Pushed for every name; one without a cell record keeps a zeroed cell and counts as
        // consistent.
        heard.push_back(h);
    }
    void patchervis(t_object*) override { calls.push_back("patchervis"); }
    void patcherinvis(t_object*) override { calls.push_back("patcherinvis"); }
    void deferredStart() override { calls.push_back("deferredStart"); }
    void dataViewFreed() override { calls.push_back("dataViewFreed"); }

    // Answers a null-terminated array that the receiver frees with sysmem_freeptr, or a null
    // pointer rather than an empty array when nothing is selected.
    void** getSelection() override
    {
        if (selection.empty())
            return nullptr;
        // One slot more than there are rows, for the terminator: two selected rows take three
        // pointers.
        void** out = (void**)sysmem_newptr((long)((selection.size() + 1) * sizeof(void*)));
        for (size_t i = 0; i < selection.size(); i++)
            out[i] = selection[i];
        out[selection.size()] = nullptr;
        return out;
    }
    long selectedRowCount() override { return (long)selection.size(); }
    // Only records the call; `selection` stays as the test set it.
    void selectAll() override { calls.push_back("selectAll"); }
    // Really empties the selection, so that a test can see which display's selection was cleared.
    void deselect() override
    {
        selection.clear();
        calls.push_back("deselect");
    }
    // Keeps the latest request only.
    void selectRowInSection(t_jsection* section, long row) override
    {
        selectedAt = {section, row};
        calls.push_back("selectRowInSection");
    }
    void scrollToSection(t_jsection* section) override { scrolledTo.push_back(section); }
    void forceCellVisible(t_jsection* section, long row, long column) override
    {
        forced.push_back({section, row, column});
    }
    void setScrollBarsShown(bool vertical, bool horizontal) override
    {
        bars.push_back({vertical, horizontal});
    }
    void setVertScrollValues(double start, double size) override { vert = {start, size}; }
    void setHorizScrollValues(double start, double size) override { horiz = {start, size}; }
    // The range is fixed at 0 to 1000 and the rest is what was last set. On false the four outputs
    // are left untouched, which a test relies on.
    bool getVertScrollValues(double* minimum, double* maximum, double* start,
                             double* size) override
    {
        if (!hasScrollBars)
            return false;
        *minimum = 0, *maximum = 1000, *start = vert.first, *size = vert.second;
        return true;
    }
    // The range ends at 500 instead of 1000, so an answer taken from the wrong bar shows up in the
    // numbers.
    bool getHorizScrollValues(double* minimum, double* maximum, double* start,
                              double* size) override
    {
        if (!hasScrollBars)
            return false;
        *minimum = 0, *maximum = 500, *start = horiz.first, *size = horiz.second;
        return true;
    }
    bool getHeaderColumn(long index, DataViewHeaderColumn& column) override
    {
        // The negative index is refused before the cast to size_t, which would turn it into a huge
        // one.
        if (index < 0 || index >= (long)header.size())
            return false;
        column = header[(size_t)index];
        return true;
    }

    // The names heard, in order.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const Heard& h : heard)
            out.push_back(h.name);
        return out;
    }
    long count(const std::string& name) const
    {
        long n = 0;
        for (const Heard& h : heard)
            n += h.name == name;
        return n;
    }

    // The names whose data is a t_jdv_cell. handleNotification casts on the strength of this list,
    // so a name may be added only if its data is always such a record or null.
    static bool is_cell(const std::string& name)
    {
        return name == "rowchanged" || name == "1cellchanged" || name == "selectcell" ||
               name == "editcell" || name == "rowenabled" || name == "cellenabled";
    }

    // Tests usually clear this after their setup, so that only the step under test is left in it.
    std::vector<Heard> heard;
    // Runs from the display's construction, which is why the expected lists begin with
    // "patchervis".
    std::vector<std::string> calls;
    std::vector<void*> selection;
    // The row stays -1 until selectRowInSection is called for the first time.
    std::pair<t_jsection*, long> selectedAt{nullptr, -1};
    std::vector<t_jsection*> scrolledTo;
    struct Forced {
        t_jsection* section;
        long row;
        long column;
    };
    std::vector<Forced> forced;
    // Each pair is vertical, then horizontal; an empty list means that the view set nothing.
    std::vector<std::pair<bool, bool>> bars;
    std::pair<double, double> vert{0, 0}, horiz{0, 0};
    // When false, both scroll value getters fail as for a display without bars.
    bool hasScrollBars = true;
    std::vector<DataViewHeaderColumn> header;
};

// An object attached to the view: it records every notification it hears.
struct t_listener {
    t_object ob;
    // Borrowed from the test fixture; while it is null, notifications are dropped.
    std::vector<std::string>* heard;
};

// Only the message name is kept, so one notification sent through two displays appears as two
// equal entries.
inline t_kiv_err listener_notify(t_listener* x, t_symbol*, t_symbol* msg, void*, void*)
{
    if (x->heard)
        x->heard->push_back(msg->name);
    return 0;
}

inline t_class* listener_class()
{
    // The static initializer builds and registers the class once per process. It goes under
    // "nobox", the namespace that attach() names when it connects the listener to the view.
    static t_class* c = [] {
        t_class* k = test_keepclass(
            class_new("dvtest_listener", nullptr, nullptr, (long)sizeof(t_listener), nullptr, 0));
        class_addmethod(k, (method)listener_notify, "notify", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// What a test client answers, and what it was told ("selected a <row>").
struct ClientScript {
    // Cell texts by column name and row; copied with strncpy, so one as long
    // as the buffer fills it without a terminator, as careless clients do.
    std::map<std::pair<std::string, void*>, std::string> texts;
    std::string description;      // answered to "getcelldescription", the same way
    // A marker far from any count a test would answer, so that zero and small negative counts can
    // still be given as answers.
    static constexpr long kLeave = -1000000;
    long menuAnswered = kLeave;   // the count "getcellmenu" answers (kLeave: leaves it)
    long valuesAnswered = kLeave; // the count "getcellvalue" answers
    t_jrgba rowColor{0.5, 0.25, 0.125, 1};
    long indentLevel = 0;
    long kind = 0, options = 0;   // answered to the row component message
    // The clue strings are handed out by pointer, not copied, so they must outlive the view's use
    // of them.
    const char* clueTitle = nullptr;
    const char* clueText = nullptr;
    char clueIsMessage = 0;
    long editable = 1;
    std::vector<t_object*> fontTargets;
    t_object* fontView = nullptr;
    // One list for all the methods that report here, so it also shows their order across rows and
    // columns.
    std::vector<std::string> told;
};

// The script is borrowed and has to outlive the client. Methods read it without a null check, so a
// client needs a script before a view may call it.
struct t_testclient {
    t_object ob;
    char modal;
    ClientScript* script;
};

// The inverse of row_ref: row_ref(3) is 0x1018, and 0x18 / 8 gives "3" again.
inline std::string row_text(void* row)
{
    return std::to_string(((t_ptr_int)row - 0x1000) / 8);
}

namespace client_methods {

inline void getcelltext(t_testclient* x, t_symbol* col, void* row, char* text, long size)
{
    // The key joins column and row, so a text set for one column does not show up in another. A
    // cell without an entry leaves the buffer as it came.
    auto it = x->script->texts.find({col->name, row});
    if (it != x->script->texts.end())
        strncpy(text, it->second.c_str(), (size_t)size);
}
inline void getcelldescription(t_testclient* x, t_symbol*, void*, char* text, long size)
{
    strncpy(text, x->script->description.c_str(), (size_t)size);
}
// Writes 1, 2, 3 into at most three atoms and never past the count it was given. The count
// answered afterwards may be larger than what was filled, which is how a test plays a client that
// claims too much.
inline void getcellvalue(t_testclient* x, t_symbol*, void*, long* count, t_atom* values)
{
    for (long i = 0; i < *count && i < 3; i++)
        atom_setlong(values + i, i + 1);
    if (x->script->valuesAnswered != ClientScript::kLeave)
        *count = x->script->valuesAnswered;
}
inline void getcellmenu(t_testclient* x, t_symbol*, void*, long* count, t_atom* items, char**,
                        long* current)
{
    // Fills what it was given, and answers what it would have liked to.
    for (long i = 0; i < *count; i++)
        atom_setsym(items + i, gensym("item"));
    // The answered count is independent of the items written above: given room for 4, the client
    // fills 4 and may still answer 100.
    if (x->script->menuAnswered != ClientScript::kLeave)
        *count = x->script->menuAnswered;
    *current = 2;
}
inline void getrowcolor(t_testclient* x, void*, long odd, t_jrgba* color)
{
    *color = x->script->rowColor;
    // Replaces the script's alpha with 0.5 for odd rows and 1 for even ones, so the colour shows
    // which kind of row was asked about.
    color->alpha = odd ? 0.5 : 1;
}
inline t_atom_long getcellindentlevel(t_testclient* x, t_symbol*, void*)
{
    return x->script->indentLevel;
}
inline void rowcomponent(t_testclient* x, t_symbol*, void*, long* kind, long* options)
{
    *kind = x->script->kind;
    *options = x->script->options;
}
inline void cellclue(t_testclient* x, t_symbol*, void*, const char** title, const char** text,
                     char* ismessage, char*)
{
    *title = x->script->clueTitle;
    *text = x->script->clueText;
    *ismessage = x->script->clueIsMessage;
}
inline void headerclue(t_testclient* x, t_jcolumn*, long, const char** title, const char** text,
                       char* ismessage)
{
    *title = x->script->clueTitle;
    *text = x->script->clueText;
    *ismessage = x->script->clueIsMessage;
}
inline long getcelleditable(t_testclient* x, t_symbol*, void*) { return x->script->editable; }
// A new array is allocated for each call and no pointer to it is kept here, so it belongs to the
// caller.
inline void getfonttarget(t_testclient* x, long* count, t_atom** targets, t_object** view)
{
    *count = (long)x->script->fontTargets.size();
    *targets = (t_atom*)sysmem_newptr((long)(x->script->fontTargets.size() * sizeof(t_atom)));
    for (size_t i = 0; i < x->script->fontTargets.size(); i++)
        atom_setobj(*targets + i, x->script->fontTargets[i]);
    *view = x->script->fontView;
}
inline void paintcell(t_testclient* x, t_object*, t_symbol* col, void* row, long selected,
                      double width, double height)
{
    char line[128];
    // %g drops needless zeros: column "a", row 2, selected, 100 by 18 gives "paint a 2 1 100 18".
    snprintf(line, sizeof line, "paint %s %s %ld %g %g", col->name, row_text(row).c_str(),
             selected, width, height);
    x->script->told.push_back(line);
}
// Sets red alone; the other components keep what the caller put there.
inline void textcolor(t_testclient*, t_symbol*, void*, t_jrgba* color) { color->red = 1; }
// The column's own menu: items the client keeps.
inline void custommenu(t_testclient*, t_symbol*, void*, long* count, t_atom** items, char** enabled)
{
    // Static because the caller receives pointers to these arrays and reads them after the call
    // returns. They must not be freed. The middle item is a "-" and is disabled.
    static t_atom kept[3];
    static char on[3] = {1, 0, 1};
    for (int i = 0; i < 3; i++)
        atom_setsym(kept + i, gensym(i == 1 ? "-" : "entry"));
    *count = 3;
    *items = kept;
    *enabled = on;
}
inline void menuresult(t_testclient* x, t_symbol*, void* row, long chosen)
{
    x->script->told.push_back("menuresult " + row_text(row) + " " + std::to_string(chosen));
}
inline void setvalue(t_testclient* x, t_symbol*, void* row, long count, t_atom* values)
{
    // Only the first value is reported, and with a count of 0 the values are not read: "setvalue 2
    // 0 0".
    x->script->told.push_back("setvalue " + row_text(row) + " " + std::to_string(count) + " " +
                              std::to_string(count ? atom_getlong(values) : 0));
}
inline void textstyle(t_testclient*, t_symbol*, void*, long* style, long*) { *style = 2; }

// Messages whose only effect is to be told: "<selector> <column> <row>".
inline void told_cell(t_testclient* x, t_symbol* s, t_symbol* col, void* row)
{
    x->script->told.push_back(std::string(s->name) + " " + col->name + " " + row_text(row));
}
inline void told_row(t_testclient* x, t_symbol* s, void* row)
{
    x->script->told.push_back(std::string(s->name) + " " + row_text(row));
}

}  // namespace client_methods

// The method that names its selector: the class registers one function per
// message, each passing its own name on.
#define DVTEST_TOLD_CELL(sel)                                                                \
    +[](t_testclient* x, t_symbol* col, void* row) {                                         \
        client_methods::told_cell(x, gensym(sel), col, row);                                 \
    }
// The unary plus turns the lambda into a plain function pointer, which can be cast to `method`.
// That works only without captures, so the selector has to be a literal.
#define DVTEST_TOLD_ROW(sel) \
    +[](t_testclient* x, void* row) { client_methods::told_row(x, gensym(sel), row); }

// A client that answers everything; with `bare`, one that answers only
// "getcelltext".
inline t_class* client_class(bool bare)
{
    using namespace client_methods;
    static t_class* full = nullptr;
    static t_class* plain = nullptr;
    // A reference to the slot, so that the assignment below also fills the cache for later calls.
    t_class*& c = bare ? plain : full;
    if (c)
        return c;
    c = test_keepclass(class_new(bare ? "dvtest_bareclient" : "dvtest_client", nullptr, nullptr,
                                 (long)sizeof(t_testclient), nullptr, 0));
    class_addmethod(c, (method)getcelltext, "getcelltext", A_CANT, 0);
    // The bare class stops at "getcelltext", which lets a test see what the view does when a
    // client has no method for a message.
    if (!bare) {
        class_addmethod(c, (method)getcelldescription, "getcelldescription", A_CANT, 0);
        class_addmethod(c, (method)getcellvalue, "getcellvalue", A_CANT, 0);
        class_addmethod(c, (method)getcellmenu, "getcellmenu", A_CANT, 0);
        class_addmethod(c, (method)getrowcolor, "getrowcolor", A_CANT, 0);
        class_addmethod(c, (method)getcellindentlevel, "getcellindentlevel", A_CANT, 0);
        class_addmethod(c, (method)rowcomponent, "rowcomponent", A_CANT, 0);
        class_addmethod(c, (method)cellclue, "cellclue", A_CANT, 0);
        class_addmethod(c, (method)headerclue, "headerclue", A_CANT, 0);
        class_addmethod(c, (method)getcelleditable, "getcelleditable", A_CANT, 0);
        class_addmethod(c, (method)getfonttarget, "getfonttarget", A_CANT, 0);
        class_addmethod(c, (method)paintcell, "paintcell", A_CANT, 0);
        class_addmethod(c, (method)textcolor, "textcolor", A_CANT, 0);
        class_addmethod(c, (method)textstyle, "textstyle", A_CANT, 0);
        class_addmethod(c, (method)custommenu, "custommenu", A_CANT, 0);
        class_addmethod(c, (method)menuresult, "menuresult", A_CANT, 0);
        class_addmethod(c, (method)setvalue, "setvalue", A_CANT, 0);
        class_addmethod(c, (method)DVTEST_TOLD_CELL("selected"), "selected", A_CANT, 0);
        class_addmethod(c, (method)DVTEST_TOLD_CELL("doubleclick"), "doubleclick", A_CANT, 0);
        class_addmethod(c, (method)DVTEST_TOLD_CELL("contextualclick"), "contextualclick",
                        A_CANT, 0);
        class_addmethod(c, (method)DVTEST_TOLD_CELL("beginchange"), "beginchange", A_CANT, 0);
        class_addmethod(c, (method)DVTEST_TOLD_CELL("endchange"), "endchange", A_CANT, 0);
        class_addmethod(c, (method)DVTEST_TOLD_CELL("apply"), "apply", A_CANT, 0);
        class_addmethod(c, (method)DVTEST_TOLD_ROW("selectedrow"), "selectedrow", A_CANT, 0);
        class_addmethod(c, (method)DVTEST_TOLD_ROW("applyrow"), "applyrow", A_CANT, 0);
        // Exposes the struct's own field as an attribute, so a test may set `modal` directly and
        // the view can read it by name.
        class_addattr(c, attr_offset_new("modal", gensym("char"), 0, nullptr, nullptr,
                                         (long)offsetof(t_testclient, modal)));
    }
    class_register(gensym("nobox"), c);
    return c;
}

// The caller frees the client with object_free and keeps the script alive until then.
inline t_testclient* client_new(ClientScript* script, bool bare = false)
{
    auto* x = (t_testclient*)object_alloc(client_class(bare));
    x->script = script;
    return x;
}

// The displays belong to the list in made(), not to the view, so they can outlive a view that a
// test frees and still be inspected.
class DataViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs whatever an earlier test left in the queue before this test's view and displays
        // exist.
        drain_queue();
        made().clear();
        // The maker is global to all views, so the old one is kept and put back in TearDown.
        oldMaker_ = jdataview_setcomponentmaker(&DataViewTest::make);
        view = jdataview_new();
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        // A test that frees the view itself sets the pointer to null, which skips this.
        if (view)
            object_free(view);
        view = nullptr;
        // Whatever is still queued runs now, after the view has gone but while its displays still
        // exist to record it.
        drain_queue();
        if (listener_)
            object_free(listener_);
        made().clear();
        jdataview_setcomponentmaker(oldMaker_);
    }

    // Shows the view in a patcher view; the new display.
    RecordingDisplay* show(t_object* patcherview = nullptr)
    {
        // The maker adds to the list during the call below, so a grown list means that a display
        // was made; otherwise the answer is null.
        size_t before = made().size();
        jdataview_patchervis(view, patcherview, nullptr);
        return made().size() > before ? made().back().get() : nullptr;
    }

    // The names an object attached to the view has heard since it was attached.
    std::vector<std::string>& attach()
    {
        // Made on the first call only; later calls return the same list, with all that it has
        // gathered.
        if (!listener_) {
            listener_ = (t_listener*)object_alloc(listener_class());
            // Set before the listener is registered, so that no notification finds it without a
            // list.
            listener_->heard = &listened_;
            EXPECT_EQ(object_attach_byptr_register(listener_, view, gensym("nobox")), 0);
        }
        return listened_;
    }

    static std::vector<std::unique_ptr<RecordingDisplay>>& made()
    {
        // Static because the component maker is a plain function with no access to the fixture. It
        // therefore lives on between tests and has to be cleared by each.
        static std::vector<std::unique_ptr<RecordingDisplay>> list;
        return list;
    }
    static DataViewDisplay* make(t_jdataview* v)
    {
        // The list takes ownership and the view gets a bare pointer.
        made().push_back(std::make_unique<RecordingDisplay>(v));
        return made().back().get();
    }

    // A test that frees the view must null this, or TearDown frees it a second time.
    t_jdataview* view = nullptr;

private:
    t_jdataview_componentmaker oldMaker_ = nullptr;
    t_listener* listener_ = nullptr;
    std::vector<std::string> listened_;
};
