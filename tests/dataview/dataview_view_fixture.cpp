// dataview_view_fixture.cpp: the scripted client, its data view, the tests'
// cells and the ways of showing components.

#include "dataview/dataview_view_fixture.h"

#include <cstring>

#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/objects.h"
#include "support/kept_classes.h"
#include "support/queue_drain.h"
#include "windows/window_fixture.h"

namespace {

struct t_viewclient {
    // The object header has to come first, because a client pointer is cast to t_object* and back.
    t_object ob;
    // Borrowed from the ScriptedView that made the client; client_free deletes the menu but not
    // this.
    ViewScript* script;
    std::vector<t_atom>* menu;  // the column menu's atoms, which the client keeps
};

std::string name_of(t_symbol* s) { return s ? s->name : ""; }

void tell(t_viewclient* x, const std::string& line) { x->script->told.push_back(line); }

// Builds the form that tests compare against: event, column, row number, as in "selected name 4".
std::string cell_line(const char* what, t_symbol* col, void* row)
{
    return std::string(what) + " " + name_of(col) + " " + std::to_string(number_of(row));
}

// Counts the requests for each column before answering. Without a scripted text the answer is the
// column name and row number, such as "t 3", so rows still have distinct texts.
void client_getcelltext(t_viewclient* x, t_symbol* col, void* row, char* text, long size)
{
    x->script->textsAsked[name_of(col)]++;
    const std::string t = x->script->text ? x->script->text(name_of(col), number_of(row))
                                          : name_of(col) + " " + std::to_string(number_of(row));
    std::strncpy(text, t.c_str(), (size_t)size);
}

// The count is room on entry and the number of values on return. It is written only when the
// script answers; otherwise the caller's count stays as it was.
void client_getcellvalue(t_viewclient* x, t_symbol* col, void* row, long* count, t_atom* values)
{
    if (!x->script->value || *count < 1)
        return;
    if (x->script->value(name_of(col), number_of(row), values))
        *count = 1;
}

void client_getcellcolor(t_viewclient* x, t_symbol* col, void* row, long odd, t_jrgba* color)
{
    if (x->script->cellColor)
        *color = x->script->cellColor(name_of(col), number_of(row), odd);
}

// A kind is written only if one is scripted. The options pointer goes to the script itself, which
// may fill it in or leave it alone.
void client_rowcomp(t_viewclient* x, t_symbol* col, void* row, long* kind, long* options)
{
    if (x->script->kind)
        *kind = x->script->kind(name_of(col), number_of(row), options);
}

void client_paintcell(t_viewclient* x, t_object*, t_symbol* col, void* row, long, double,
                      double)
{
    tell(x, cell_line("paint", col, row));
}

void client_colmenu(t_viewclient* x, t_symbol*, void*, long* count, t_atom** items,
                    char** enabled)
{
    // The atoms are rebuilt at each request and the caller gets a pointer into this vector, so the
    // items hold only until the next request or until the client is freed.
    x->menu->clear();
    for (const std::string& s : x->script->menu) {
        t_atom a;
        atom_setsym(&a, gensym(s.c_str()));
        x->menu->push_back(a);
    }
    *count = (long)x->menu->size();
    *items = x->menu->data();
    *enabled = nullptr;
}

void client_colmenuresult(t_viewclient* x, t_symbol* col, void* row, long chosen)
{
    tell(x, cell_line("menuresult", col, row) + " " + std::to_string(chosen));
}

// Only the first value is recorded, as a whole number; an empty list is recorded as 0.
void client_setvalue(t_viewclient* x, t_symbol* col, void* row, long count, t_atom* values)
{
    tell(x, cell_line("setvalue", col, row) + " " +
                std::to_string(count > 0 ? (long)atom_getlong(values) : 0));
}

t_object* client_getrowobject(t_viewclient* x, void* row)
{
    auto it = x->script->rowObjects.find(number_of(row));
    return it == x->script->rowObjects.end() ? nullptr : it->second;
}

void client_gettooltip(t_viewclient* x, t_symbol*, void*, t_rect*, char* text, long size)
{
    std::strncpy(text, x->script->tooltip.c_str(), (size_t)size);
}

// The record of the sort running, for the comparison called without its
// client.
t_jdv_sortrec* s_sorting = nullptr;

// Remembers the record for client_bycustom, which receives only two rows and could not otherwise
// reach the script.
void client_sortdata(t_viewclient* x, t_symbol* col, t_jdv_sortrec* record)
{
    s_sorting = record;
    tell(x, "sortdata " + name_of(col));
}

// Without a record or a scripted comparison it answers 1 for every pair.
long client_bycustom(void* a, void* b)
{
    auto* x = s_sorting ? (t_viewclient*)s_sorting->client : nullptr;
    return x && x->script->compare ? x->script->compare(number_of(a), number_of(b)) : 1;
}

// One handler body serves five messages, since a handler is not told which message called it. N
// picks the word, so the order of this list must match the numbers used when client_class adds the
// methods.
template <int N>
void told_cell(t_viewclient* x, t_symbol* col, void* row)
{
    static const char* const what[] = {"selected", "doubleclick", "contextualclick",
                                       "beginchange", "endchange"};
    tell(x, cell_line(what[N], col, row));
}

void client_cellclue(t_viewclient* x, t_symbol* col, void* row, const char**, const char**,
                     char*, char*)
{
    tell(x, cell_line("clue", col, row));
}

// Although "selectedrow" begins with "selected", toldOf keeps the two apart by matching whole
// words.
void client_selectedrow(t_viewclient* x, void* row)
{
    tell(x, "selectedrow " + std::to_string(number_of(row)));
}

void client_free(t_viewclient* x) { delete x->menu; }

// Each of the two classes is built on first use and kept for later clients. They differ in whether
// they have "getcellcolor", so a view can be given a client with or without that method.
t_class* client_class(bool colourByCell)
{
    static t_class* classes[2] = {nullptr, nullptr};
    // A reference into the array, so the assignment below also fills the cache.
    t_class*& c = classes[colourByCell ? 1 : 0];
    if (c)
        return c;
    c = test_keepclass(class_new(colourByCell ? "dvview_colourclient" : "dvview_client", nullptr,
                                 (method)client_free, (long)sizeof(t_viewclient), nullptr, 0));
    class_addmethod(c, (method)client_getcelltext, "getcelltext", A_CANT, 0);
    class_addmethod(c, (method)client_getcellvalue, "getcellvalue", A_CANT, 0);
    if (colourByCell)
        class_addmethod(c, (method)client_getcellcolor, "getcellcolor", A_CANT, 0);
    class_addmethod(c, (method)client_rowcomp, "rowcomp", A_CANT, 0);
    class_addmethod(c, (method)client_paintcell, "paintcell", A_CANT, 0);
    class_addmethod(c, (method)client_colmenu, "colmenu", A_CANT, 0);
    class_addmethod(c, (method)client_colmenuresult, "colmenuresult", A_CANT, 0);
    class_addmethod(c, (method)client_setvalue, "setvalue", A_CANT, 0);
    class_addmethod(c, (method)client_getrowobject, "getrowobject", A_CANT, 0);
    class_addmethod(c, (method)client_gettooltip, "getcelltooltip", A_CANT, 0);
    class_addmethod(c, (method)client_sortdata, "sortdata", A_CANT, 0);
    class_addmethod(c, (method)client_bycustom, "bycustom", A_CANT, 0);
    class_addmethod(c, (method)told_cell<0>, "selected", A_CANT, 0);
    class_addmethod(c, (method)told_cell<1>, "doubleclick", A_CANT, 0);
    class_addmethod(c, (method)told_cell<2>, "contextualclick", A_CANT, 0);
    class_addmethod(c, (method)told_cell<3>, "beginchange", A_CANT, 0);
    class_addmethod(c, (method)told_cell<4>, "endchange", A_CANT, 0);
    class_addmethod(c, (method)client_selectedrow, "selectedrow", A_CANT, 0);
    class_addmethod(c, (method)client_cellclue, "cellclue", A_CANT, 0);
    class_register(gensym("nobox"), c);
    return c;
}

}  // namespace

// A line matches if it is the word alone or the word followed by a space. Asking for "selected"
// finds "selected name 4" but not "selectedrow 4". A line shorter than the word fails the
// comparison, so the index after it stays in range.
std::vector<std::string> ViewScript::toldOf(const std::string& word) const
{
    std::vector<std::string> lines;
    for (const std::string& line : told)
        if (line.compare(0, word.size(), word) == 0 &&
            (line.size() == word.size() || line[word.size()] == ' '))
            lines.push_back(line);
    return lines;
}

// ---- the scripted view ----

ScriptedView::ScriptedView(bool colourByCell)
{
    auto* x = (t_viewclient*)object_alloc(client_class(colourByCell));
    // The client points at this object's own member, so a ScriptedView must stay where it was
    // built. Script and menu are set before the view learns of the client, so any call from it
    // finds them ready.
    x->script = &script;
    x->menu = new std::vector<t_atom>;
    client = (t_object*)x;
    view = jdataview_new();
    jdataview_setclient(view, client);
}

// The view goes before the client it refers to. The script is a member and outlives both calls, so
// anything the client is told while they are freed still has somewhere to go.
ScriptedView::~ScriptedView()
{
    if (view)
        object_free(view);
    if (client)
        object_free(client);
}

// The name is also the label, so a test can refer to the column by gensym(name) when it sorts or
// looks up an id.
t_jcolumn* ScriptedView::column(const char* name, long width)
{
    t_jcolumn* c = jdataview_addcolumn(view, gensym(name), nullptr);
    jcolumn_setlabel(c, gensym(name));
    jcolumn_setmaxwidth(c, 1000);
    jcolumn_setwidth(c, width);
    return c;
}

t_jsection* ScriptedView::section(const char* name, bool headerVisible)
{
    return jdataview_newsection(view, name, nullptr, nullptr, 1, headerVisible ? 1 : 0);
}

// Rows are added in the order given, duplicates included. ref() turns a number into the row
// pointer that number_of() later turns back.
void ScriptedView::rows(t_jsection* s, std::initializer_list<long> refs)
{
    for (long n : refs)
        jdataview_addrowtosection(view, s, ref(n));
}

// Asks the view for the row at each position, so the result is the order after sorting rather than
// the order of adding.
std::vector<long> ScriptedView::order(t_jsection* s)
{
    std::vector<long> out;
    for (long i = 0, n = jdataview_section_getnumrows(view, s); i < n; i++)
        out.push_back(number_of(jdataview_id2row(view, s, i)));
    return out;
}

// ---- the tests' cells ----

std::vector<std::shared_ptr<TestCell::Heard>>& TestCell::made()
{
    // The list shares ownership of the records, so a test can still read what a cell heard after
    // the table has deleted it.
    static std::vector<std::shared_ptr<Heard>> list;
    return list;
}

TestCell::TestCell(DataViewComponent* v, long k, long o)
    : view(v), kind(k), options(o), heardRecord(std::make_shared<Heard>(Heard{k, o, {}}))
{
    made().push_back(heardRecord);
    heard = heardRecord.get();
}

TestCell::~TestCell()
{
    // The record outlives the cell, so this flag is how a test learns that the cell is gone.
    heard->alive = false;
    // As every cell, it owns what a test puts in it.
    deleteAllChildren();
}

void TestCell::setSectionRowAndColumn(void* s, int r, int c)
{
    section = s;
    row = r;
    columnId = c;
    heard->calls.push_back("place " + std::to_string(r));
}

void TestCell::edit()
{
    editing = true;
    heard->calls.push_back("edit");
}

// takesReturn decides whether the cell reports the key as used; the call is recorded either way.
bool TestCell::returnKeyPressed()
{
    heard->calls.push_back("return");
    return takesReturn;
}

void TestCell::paint(juce::Graphics& g) { g.fillAll(juce::Colours::magenta); }

namespace {

DataViewCellComponent* make_test_cell(DataViewComponent* view, long kind, long options)
{
    return new TestCell(view, kind, options);
}

}  // namespace

// Records from earlier tests are dropped before the new maker is installed. The previous maker is
// kept for the destructor, so nested makers must end in reverse order.
TestCellMaker::TestCellMaker()
{
    TestCell::made().clear();
    old = dataview_setcellmaker(make_test_cell);
}

TestCellMaker::~TestCellMaker() { dataview_setcellmaker(old); }

// ---- components not in windows ----

void DataViewViewTest::SetUp()
{
    drain_queue();
    dv = std::make_unique<ScriptedView>();
}

// Components go first, then the data view they show, then the patcher views they were shown in.
// The queue is drained last, so work queued by this teardown does not run in the next test.
void DataViewViewTest::TearDown()
{
    shown.clear();
    dv.reset();
    for (t_object* v : patcherviews)
        object_free(v);
    patcherviews.clear();
    drain_queue();
}

// Each call makes another patcher view, so calling twice gives two components on one data view.
// The patcher view is listed before anything can fail, so TearDown frees it even when null is
// returned.
DataViewComponent* DataViewViewTest::show(int width, int height)
{
    t_object* pv = p.view();
    patcherviews.push_back(pv);
    jdataview_patchervis(dv->view, pv, nullptr);
    auto* c = dynamic_cast<DataViewComponent*>(jdataview_componentforview(dv->view, pv));
    if (!c)
        return nullptr;
    shown.emplace_back(c);
    c->setBounds(0, 0, width, height);
    return c;
}

juce::Image DataViewViewTest::picture(DataViewComponent* c)
{
    // The image starts out transparent, so pixels that nothing painted can be told from painted
    // ones. The component needs a size first, which show() gives it.
    juce::Image image(juce::Image::ARGB, c->getWidth(), c->getHeight(), true);
    juce::Graphics g(image);
    c->paintEntireComponent(g, false);
    return image;
}

// ---- a component in a window ----

ShownDataView::~ShownDataView()
{
    // The patcher view deletes the component; the view may go first.
    dv.reset();
}

// Returns null if the window, the component or its appearance on screen fails, so callers have to
// check the result before using it.
DataViewComponent* ShownDataView::showInWindow()
{
    p.box("list", 10, 10, 300, 240, juce::Colours::white);
    openView(false);
    // A fatal assertion ends only the function it stands in, so a failure inside openView has to
    // be looked for here.
    if (::testing::Test::HasFatalFailure())
        return nullptr;
    // As a box holding the view shows it: the patcher view holds the component.
    jdataview_patchervis(dv->view, view, p.byid("list"));
    auto* c = dynamic_cast<DataViewComponent*>(jdataview_componentforview(dv->view, view));
    if (!c)
        return nullptr;
    if (!pump_until([&] { return c->isShowing(); }))
        return nullptr;
    return c;
}

// The cell's centre is found in the table's coordinates and converted to those of c, ready for a
// click on c.
juce::Point<int> ShownDataView::cellCentre(DataViewComponent* c, t_jsection* s, int row,
                                           const char* column)
{
    const int id = (int)jdataview_colname2id(dv->view, gensym(column));
    const juce::Rectangle<int> cell = c->getTable()->getSectionCellPosition(s, id, row, true);
    return c->getLocalPoint(c->getTable(), cell.getCentre());
}

DataViewComponent* component_in(t_object* patcherview, t_object* box)
{
    void* c = nullptr;
    object_method(patcherview, gensym("getcontainedcomponent"), box, &c);
    // The pointer comes back untyped, so it is first cast to juce::Component, which the dynamic
    // cast can check. If nothing was filled in, c is still null and so is the result.
    return dynamic_cast<DataViewComponent*>(static_cast<juce::Component*>(c));
}
