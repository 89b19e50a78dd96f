// dataview_demo_test.cpp: the two demonstration boxes, "jdatatest" and
// "fcb", made in a patcher from their box dictionaries, shown in a window
// driven through its peer and pictured, poked by their messages, and freed
// while they show.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dataview/dataview_view_fixture.h"
#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/inlets.h"
#include "kiv/message_text.h"
#include "kiv/objects.h"
#include "support/kept_classes.h"
#include "support/post_capture.h"
#include "support/queue_drain.h"
#include "windows/window_fixture.h"

// The Demo fixture calls this in its constructor, so the class is set up before a test makes a
// "jdatatest" box.
extern "C" void jdatatest_initclass(void);

namespace {

// What reaches an inlet: "list 2 3 26.0", integers as integers, floats
// with one decimal.
struct t_sink {
    // The object header stays the first member, so a t_sink pointer can pass as a plain object to
    // the outlet calls and to object_free.
    t_object ob;
    // Borrowed from the fixture. The allocation runs no C++ constructor, so listen() has to fill
    // this in before a message can arrive.
    std::vector<std::string>* heard;
};

void sink_list(t_sink* x, t_symbol* s, long ac, t_atom* av)
{
    // A null selector is written as "list", so the line has a first word either way.
    std::string line = s ? s->name : "list";
    for (long i = 0; i < ac; i++) {
        char word[64];
        // The decimal keeps the atom types apart in the expected lines: a float 26 reads "26.0"
        // and an integer 26 reads "26". Differences smaller than a tenth are rounded away.
        if (atom_gettype(av + i) == A_FLOAT)
            snprintf(word, sizeof word, " %.1f", atom_getfloat(av + i));
        else
            snprintf(word, sizeof word, " %s", atom_string(av + i));
        line += word;
    }
    x->heard->push_back(line);
}

t_class* sink_class()
{
    // The static's initialiser runs on the first call alone, so the class is made and registered
    // once per process and later tests get the same pointer.
    static t_class* c = [] {
        t_class* k = test_keepclass(
            class_new("dvview_sink", nullptr, nullptr, (long)sizeof(t_sink), nullptr, 0));
        // A_GIMME hands the handler the selector and the raw atom array, so one method takes lists
        // of any length and mix of types.
        class_addmethod(k, (method)sink_list, "list", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Sends a message with number arguments through typed dispatch. Whole numbers go as integers and
// others as floats: {0, 0, 1.5} becomes integer 0, integer 0, float 1.5. With asFloats set they
// all go as floats.
void send(t_object* box, const char* selector, std::initializer_list<double> numbers,
          bool asFloats = false)
{
    std::vector<t_atom> atoms;
    for (double n : numbers) {
        t_atom a;
        // Going to long and back gives n again just for whole numbers. The numbers must fit a
        // long, since converting one out of range is undefined.
        if (asFloats || n != (double)(long)n)
            atom_setfloat(&a, n);
        else
            atom_setlong(&a, (long)n);
        atoms.push_back(a);
    }
    object_method_typed(box, gensym(selector), (long)atoms.size(), atoms.data(), nullptr);
}

// The words come first and the integers after them, whatever the message: {"one"}, {80} arrives as
// "one 80".
void send_symbols(t_object* box, const char* selector, std::initializer_list<const char*> words,
                  std::initializer_list<long> numbers = {})
{
    std::vector<t_atom> atoms;
    for (const char* w : words) {
        t_atom a;
        atom_setsym(&a, gensym(w));
        atoms.push_back(a);
    }
    for (long n : numbers) {
        t_atom a;
        atom_setlong(&a, n);
        atoms.push_back(a);
    }
    object_method_typed(box, gensym(selector), (long)atoms.size(), atoms.data(), nullptr);
}

// Compares red, green and blue and leaves alpha out. With the default slack, 178 matches anything
// from 175 to 181.
bool near(juce::Colour a, juce::Colour b, int slack = 3)
{
    return std::abs(a.getRed() - b.getRed()) <= slack &&
           std::abs(a.getGreen() - b.getGreen()) <= slack &&
           std::abs(a.getBlue() - b.getBlue()) <= slack;
}

std::string text_of(juce::Colour c) { return c.toDisplayString(false).toStdString(); }

// A test makes its box in the base's patcher, opens a window and works on the box's component,
// whose cells text() reads and at() finds. A test that expects output also calls listen(), which
// hooks a sink to the box's first outlet and gathers its lines in heard.
struct Demo : ShownList {
    // GoogleTest builds a new fixture for each test, so this call is repeated within one process
    // and has to bear that.
    Demo() { jdatatest_initclass(); }
    // Runs before the base is torn down, so the patcher's box is still there to be unhooked from,
    // provided the test has not freed it. A test that listens must therefore leave its box alive.
    ~Demo() override
    {
        // The sink comes off the outlet before it is freed; the other order would leave the outlet
        // holding a dead object.
        if (sink && sinkBox)
            outlet_rm(outlet_nth(sinkBox, 0), sink);
        if (sink)
            object_free(sink);
    }
    t_object* make(const char* cls, const char* id, double w, double h)
    {
        return viewtest_makebox(p.obj, viewtest_boxdict(cls, id, 10, 10, w, h));
    }
    // Opens the window; the box's component once it shows.
    DataViewComponent* open(t_object* box)
    {
        openView(false);
        // A fatal assertion inside openView returns from openView alone, so its failure has to be
        // asked for here before the view is used.
        if (HasFatalFailure())
            return nullptr;
        DataViewComponent* c = component_in(view, box);
        // A missing component ends the test of the condition before the wait, so the lambda never
        // calls through null. Callers get null for either failure and assert on it.
        if (!c || !pump_until([&] { return c->isShowing(); }))
            return nullptr;
        // Runs what was queued while the window opened, so that a test starts from a component
        // with no such work pending.
        drain_queue();
        return c;
    }
    t_jdataview* viewOf(DataViewComponent* c) { return c->getDataView(); }
    int idOf(DataViewComponent* c, const char* column)
    {
        return (int)jdataview_colname2id(viewOf(c), gensym(column));
    }
    // The row is an index from 0 in the section's displayed order, not the client's row reference,
    // so the same index can give another text after a sort.
    std::string text(DataViewComponent* c, t_jsection* s, int row, const char* column)
    {
        char buffer[64];
        c->getSectionCellText(s, row, idOf(c, column), buffer, sizeof buffer);
        return buffer;
    }
    // A point of a cell, from its left and top, in the component.
    juce::Point<int> at(DataViewComponent* c, t_jsection* s, int row, const char* column, int dx,
                        int dy)
    {
        // This rectangle is in the table's coordinates. It is moved into the component's, which
        // both the snapshots and the clicks use.
        const juce::Rectangle<int> cell =
            c->getTable()->getSectionCellPosition(s, idOf(c, column), row, true);
        return c->getLocalPoint(c->getTable(), cell.getPosition()) + juce::Point<int>(dx, dy);
    }
    juce::Image snapshot(DataViewComponent* c)
    {
        // At scale 1 over the local bounds, one image pixel is one component unit, so a point from
        // at() indexes the picture directly.
        return c->createComponentSnapshot(c->getLocalBounds(), true, 1.f);
    }
    void listen(t_object* box)
    {
        sink = (t_sink*)object_alloc(sink_class());
        // Set before the sink is connected, because the handler writes through this pointer
        // without testing it.
        sink->heard = &heard;
        outlet_add(outlet_nth(box, 0), sink);
        sinkBox = box;
    }
    // Both pointers stay null in a test that never listens, and the destructor then has nothing to
    // undo.
    t_sink* sink = nullptr;
    t_object* sinkBox = nullptr;
    std::vector<std::string> heard;
};

// ---- jdatatest ----

TEST_F(Demo, TheTestTableShowsTwoSectionsSortedOnColumnTwoInItsColumnsColours)
{
    t_object* box = make("jdatatest", "dt", 360, 220);
    ASSERT_NE(box, nullptr);
    DataViewComponent* c = open(box);
    ASSERT_NE(c, nullptr);
    t_jdataview* v = viewOf(c);
    // Index 0 is a section without rows here; the two named sections follow it at 1 and 2.
    ASSERT_EQ(jdataview_numsections(v), 3);
    t_jsection* one = section_at(v, 1);
    t_jsection* two = section_at(v, 2);
    EXPECT_STREQ(jdataview_section_getname(v, one)->name, "section one");
    EXPECT_STREQ(jdataview_section_getname(v, two)->name, "section two");
    EXPECT_EQ(jdataview_section_getnumrows(v, section_at(v, 0)), 0);
    EXPECT_EQ(jdataview_section_getnumrows(v, one), 2);
    EXPECT_EQ(jdataview_section_getnumrows(v, two), 2);
    // Column "two" shows twice the row's number, so rows 1 to 4 read 2, 4, 6, 8. The order rises
    // inside each section, with rows 1 and 2 in the first and 3 and 4 in the second.
    EXPECT_EQ((std::vector<std::string>{text(c, one, 0, "two"), text(c, one, 1, "two"),
                                        text(c, two, 0, "two"), text(c, two, 1, "two")}),
              (std::vector<std::string>{"2", "4", "6", "8"}));
    EXPECT_EQ(text(c, two, 0, "one"), "1--3");
    EXPECT_EQ(c->getSortColumn(), idOf(c, "two"));

    settle();
    const juce::Image image = snapshot(c);
    viewtest_save_picture(image, "jdatatest.png");
    // Column colours, odd rows at 0.9 of them, away from the texts.
    struct Sample {
        t_jsection* section;
        int row;
        const char* column;
        juce::Colour colour;
    };
    // The odd rows' values are worked out from the column colour: 198 × 0.9 = 178.2 gives 178, and
    // 215, 232, 137 give 193.5, 208.8, 123.3, so 194, 209, 123.
    const Sample samples[] = {
        {one, 0, "one", juce::Colour(198, 198, 198)},
        {one, 1, "one", juce::Colour(178, 178, 178)},
        {one, 0, "two", juce::Colour(215, 232, 137)},
        {two, 1, "two", juce::Colour(194, 209, 123)},
        {two, 0, "five", juce::Colour(239, 211, 225)},
    };
    for (const auto& k : samples) {
        SCOPED_TRACE(k.column);
        // Inside this loop p is a point and hides the fixture's patcher of the same name.
        const juce::Point<int> p = at(c, k.section, k.row, k.column, 44, 2);
        EXPECT_TRUE(near(image.getPixelAt(p.x, p.y), k.colour))
            << text_of(image.getPixelAt(p.x, p.y));
    }
    // Column "three": a grey square crossed from corner to corner.
    const juce::Rectangle<int> cell =
        c->getTable()->getSectionCellPosition(one, idOf(c, "three"), 0, true);
    const juce::Point<int> centre = at(c, one, 0, "three", cell.getWidth() / 2,
                                       cell.getHeight() / 2);
    // Six pixels below the top at half the width lies between the two diagonals, so the square's
    // own grey shows there, while the centre is where the lines cross.
    const juce::Point<int> fill = at(c, one, 0, "three", cell.getWidth() / 2, 6);
    // The wide slack of 60 accepts a line that is blended with the grey around it.
    EXPECT_TRUE(near(image.getPixelAt(centre.x, centre.y), juce::Colours::black, 60))
        << text_of(image.getPixelAt(centre.x, centre.y));
    EXPECT_TRUE(near(image.getPixelAt(fill.x, fill.y), juce::Colour(230, 230, 230)))
        << text_of(image.getPixelAt(fill.x, fill.y));
}

TEST_F(Demo, AClickOnColumnTwosHeaderReversesTheOrderInEachSection)
{
    t_object* box = make("jdatatest", "dt", 360, 220);
    DataViewComponent* c = open(box);
    ASSERT_NE(c, nullptr);
    t_jdataview* v = viewOf(c);
    t_jsection* one = section_at(v, 1);
    t_jsection* two = section_at(v, 2);
    juce::TableHeaderComponent& header = c->getTable()->getHeader();
    // Both header calls count visible columns only: the true asks for such an index, and
    // getColumnPosition expects one. An index that counted hidden columns could point at another
    // title.
    const juce::Point<int> title = c->getLocalPoint(
        &header, header.getColumnPosition(header.getIndexOfColumnId(idOf(c, "two"), true))
                     .getCentre());
    click(c, title.x, title.y);
    auto order = [&] {
        return std::vector<std::string>{text(c, one, 0, "two"), text(c, one, 1, "two"),
                                        text(c, two, 0, "two"), text(c, two, 1, "two")};
    };
    // The new order may come some time after the click, so it is polled for. Sections keep their
    // places and turn round inside: 2, 4 and 6, 8 become 4, 2 and 8, 6.
    ASSERT_TRUE(pump_until([&] { return order()[0] == "4"; }));
    EXPECT_EQ(order(), (std::vector<std::string>{"4", "2", "8", "6"}));
    settle();
    viewtest_save_picture(snapshot(c), "jdatatest-reversed.png");
}

TEST_F(Demo, TheTestTablesMessagesChangeItsColumnsRowsAndScrolling)
{
    t_object* box = make("jdatatest", "dt", 360, 220);
    DataViewComponent* c = open(box);
    ASSERT_NE(c, nullptr);
    t_jdataview* v = viewOf(c);
    juce::TableHeaderComponent& header = c->getTable()->getHeader();
    PostCapture posts;

    // A second row 4 at the end of the first section, with the first's texts.
    object_method(box, gensym("addrow"));
    t_jsection* first = section_at(v, 0);
    ASSERT_EQ(jdataview_section_getnumrows(v, first), 1);
    EXPECT_EQ(number_of(jdataview_id2row(v, first, 0)), 4);
    // Two rows in each named section and the added one make 2 + 2 + 1 = 5. Reference 4 is counted
    // twice, as it now stands in two sections.
    EXPECT_EQ(jdataview_getnumrows(v), 5);
    EXPECT_EQ(text(c, first, 0, "two"), "8");

    // A column made hidden, then shown with its defaults.
    object_method_typed(box, gensym("addcolumn"), 0, nullptr, nullptr);
    t_jcolumn* added = jdataview_getnamedcolumn(v, gensym("col 6"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(header.getColumnName((int)jcolumn_getid(added)), "col 6");
    EXPECT_TRUE(header.isColumnVisible((int)jcolumn_getid(added)));
    EXPECT_EQ(jcolumn_getwidth(added), 100);
    EXPECT_EQ(jcolumn_getminwidth(added), 50);
    EXPECT_EQ(jcolumn_getmaxwidth(added), 200);

    send_symbols(box, "setcolumnwidth", {"one"}, {80});
    EXPECT_EQ(header.getColumnWidth(idOf(c, "one")), 80);
    send_symbols(box, "setcolumnvisible", {"one"}, {0});
    EXPECT_FALSE(header.isColumnVisible(idOf(c, "one")));
    // The id is saved first because the column pointer must not be used once the column is
    // deleted. The header is then searched with false, which includes hidden columns, so -1 means
    // gone and not merely hidden.
    const int addedId = (int)jcolumn_getid(added);
    send_symbols(box, "deletecolumn", {"col 6"});
    EXPECT_EQ(jdataview_getnamedcolumn(v, gensym("col 6")), nullptr);
    EXPECT_EQ(header.getIndexOfColumnId(addedId, false), -1);
    // Names that no column has change nothing.
    send_symbols(box, "setcolumnwidth", {"none"}, {80});
    send_symbols(box, "deletecolumn", {"none"});

    // Earlier messages may have posted lines, and the comparison below is for the exact list.
    posts.clear();
    send_symbols(box, "colname", {"x"});
    // The argument "x" does not choose the title: column "three" takes "oof!" whatever is sent
    // here.
    EXPECT_EQ(header.getColumnName(idOf(c, "three")), "oof!");
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{
                                 "DataViewComponent::handleNotification: unknown notification [three]"}));

    posts.clear();
    object_method(box, gensym("bang"));
    object_method(box, gensym("scrollstuff"));
    const std::vector<std::string> said = posts.texts();
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(said[0], "test");
    // Searching backwards from position 0 can match at the very start alone, so this is a prefix
    // test. The rest of the line is left open.
    EXPECT_EQ(said[1].rfind("horiz ", 0), 0u) << said[1];
    EXPECT_EQ(said[2].rfind("vert ", 0), 0u) << said[2];
}

TEST_F(Demo, TheTestTablesCellsAnswerAndTakeTheirValues)
{
    t_object* box = make("jdatatest", "dt", 360, 220);
    DataViewComponent* c = open(box);
    ASSERT_NE(c, nullptr);
    t_jdataview* v = viewOf(c);
    // Reads a cell by the client's row reference. The count goes in as room for one atom, and any
    // other count coming back is reported as -1, which no expected value uses.
    auto value = [&](const char* column, long row) {
        t_atom a = {};
        long count = 1;
        jdataview_getcellvalue(v, gensym(column), ref(row), &count, &a);
        return count == 1 ? (long)atom_getlong(&a) : -1;
    };
    auto set = [&](const char* column, long row, long n) {
        t_atom a;
        atom_setlong(&a, n);
        jdataview_setcellvalue(v, gensym(column), ref(row), 1, &a);
    };
    // Row 2 may be edited every other time it is asked, starting with yes.
    EXPECT_EQ((std::vector<long>{jdataview_getcelleditable(v, gensym("five"), ref(2)),
                                 jdataview_getcelleditable(v, gensym("five"), ref(2)),
                                 jdataview_getcelleditable(v, gensym("five"), ref(2)),
                                 jdataview_getcelleditable(v, gensym("five"), ref(2))}),
              (std::vector<long>{1, 0, 1, 0}));
    EXPECT_EQ(jdataview_getcelleditable(v, gensym("five"), ref(1)), 1);

    // Column four: rows 1 and 3 checked; the table ends before row 50.
    EXPECT_EQ((std::vector<long>{value("four", 1), value("four", 2), value("four", 3),
                                 value("four", 4), value("four", 50)}),
              (std::vector<long>{1, 0, 1, 0, 0}));
    set("four", 2, 0x101);
    set("four", 50, 1);
    set("four", 1000, 1);
    // The value written was 0x101, which is 257; its low byte is 1, so reading 1 back shows that
    // the rest was dropped.
    EXPECT_EQ(value("four", 2), 1) << "the low byte";
    // The write to row 50 left no trace, and the one to row 1000 had to be harmless as well.
    EXPECT_EQ(value("four", 50), 0);
    set("four", 2, 0);

    // Column five's rows: components of kinds 1 to 4, values through value5.
    for (long row = 1; row <= 5; row++) {
        // Starting from -1 shows that the client really wrote the 0 checked afterwards. Row 5 is
        // one past the rows with a component and must answer kind 0.
        long options = -1;
        EXPECT_EQ(jdataview_getcellcomponent(v, gensym("five"), ref(row), &options),
                  row <= 4 ? row : 0);
        EXPECT_EQ(options, 0);
    }
    PostCapture posts;
    set("five", 3, 7);
    set("five", 1, 9);
    set("five", 2, 5);
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{"row three value5", "row one value5",
                                                       "some other value row 2"}));
    // Rows 1 and 3 hold separate values, so the later write of 9 does not disturb the 7.
    EXPECT_EQ(value("five", 3), 7);
    EXPECT_EQ(value("five", 1), 9);
    set("five", 3, 0);
    set("five", 1, 1);
}

// The check box column's value message, counted on its way to the box.
method s_check4 = nullptr;
// These two are globals because the method that uses them is a plain function and can capture
// nothing. A null list turns the recording off.
std::vector<std::string>* s_check4Heard = nullptr;

// Takes the place of the class's own "check4" for one click. It notes the row and value, then
// passes the call on, so the check table still changes. Its parameters must match the real
// method's, as an A_CANT method is called without type checks.
void counting_check4(t_object* x, t_symbol* column, void* row, long count, t_atom* values)
{
    if (s_check4Heard)
        s_check4Heard->push_back("check4 " + std::to_string(number_of(row)) + " " +
                                 std::to_string(count > 0 ? (long)atom_getlong(values) : -1));
    if (s_check4)
        ((void (*)(t_object*, t_symbol*, void*, long, t_atom*))s_check4)(x, column, row, count,
                                                                         values);
}

TEST_F(Demo, RowsOneAndThreeAreTickedAndAClickOnRowTwosBoxWritesOneOnce)
{
    t_object* box = make("jdatatest", "dt", 360, 220);
    DataViewComponent* c = open(box);
    ASSERT_NE(c, nullptr);
    t_jdataview* v = viewOf(c);
    t_jsection* one = section_at(v, 1);
    t_jsection* two = section_at(v, 2);
    // The check table is the class's: row 2 goes back as it was.
    struct Untick {
        // The destructor does the restoring, so it happens even when a fatal assertion leaves the
        // test early. It runs before the fixture frees the view that v points to.
        t_jdataview* v;
        ~Untick()
        {
            t_atom zero;
            atom_setlong(&zero, 0);
            jdataview_setcellvalue(v, gensym("four"), ref(2), 1, &zero);
        }
    } untick{v};
    settle();
    // A tick is drawn near black; an empty box's outline is not.
    auto blackPixels = [&](const juce::Image& image, t_jsection* s, int row) {
        int n = 0;
        for (int dy = 3; dy < 15; dy++)
            for (int dx = 3; dx < 18; dx++) {
                const juce::Point<int> q = at(c, s, row, "four", dx, dy);
                // A dark green channel is enough to stand for near black here. The scan covers 12
                // by 15 pixels from 3 in, which keeps it off the cell's left and top edges.
                n += image.getPixelAt(q.x, q.y).getGreen() < 40 ? 1 : 0;
            }
        return n;
    };
    juce::Image image = snapshot(c);
    viewtest_save_picture(image, "jdatatest-ticks.png");
    struct Tick {
        t_jsection* section;
        int row;  // rows 1, 2, 3, 4 in display order
        bool ticked;
    };
    const Tick ticks[] = {{one, 0, true}, {one, 1, false}, {two, 0, true}, {two, 1, false}};
    for (const auto& k : ticks) {
        SCOPED_TRACE(std::to_string(k.row) + (k.section == one ? " in one" : " in two"));
        const int n = blackPixels(image, k.section, k.row);
        // A tick needs no more than three dark pixels to count, but an empty box may not have a
        // single one.
        if (k.ticked)
            EXPECT_GE(n, 3);
        else
            EXPECT_EQ(n, 0);
    }

    std::vector<std::string> heard;
    t_class* cls = object_class(box);
    // The present method has to be fetched before it is replaced, both to forward to and to put
    // back. The replacement is made on the class, so it would hold for other boxes of that class
    // too.
    s_check4 = zgetfn(box, gensym("check4"));
    s_check4Heard = &heard;
    class_addmethod(cls, (method)counting_check4, "check4", A_CANT, 0);
    const juce::Point<int> box2 = at(c, one, 1, "four", 10, 9);
    click(c, box2.x, box2.y);
    // Put back straight after the click, since the class outlives this test while the list it
    // would write to is local.
    class_addmethod(cls, s_check4, "check4", A_CANT, 0);
    s_check4Heard = nullptr;
    // One line exactly: row 2, value 1. A click that wrote the value twice would add a second.
    EXPECT_EQ(heard, std::vector<std::string>{"check4 2 1"});
    t_atom a = {};
    long count = 1;
    jdataview_getcellvalue(v, gensym("four"), ref(2), &count, &a);
    EXPECT_EQ(atom_getlong(&a), 1);
    settle();
    image = snapshot(c);
    viewtest_save_picture(image, "jdatatest-row-two-ticked.png");
    EXPECT_GE(blackPixels(image, one, 1), 3);
}

TEST_F(Demo, TheTestTableTellsThePointerOverBoxesOfItsPatcher)
{
    t_object* box = make("jdatatest", "dt", 200, 120);
    p.box("other", 250, 200, 60, 40, juce::Colours::green);
    DataViewComponent* c = open(box);
    ASSERT_NE(c, nullptr);
    PostCapture posts;
    // Both points lie in "other", which spans 250 to 310 across and 200 to 240 down, and outside
    // the table's box, which ends at 210 and 130. The qualifier is needed because the fixture's
    // own at() hides the base's.
    mouse(ShownViewTest::at(260, 210), {}, 0);
    mouse(ShownViewTest::at(270, 215), {}, 0);
    char expected[64];
    // The posted line names the box by its address in hexadecimal, so the expected text can only
    // be built once the box exists.
    snprintf(expected, sizeof expected, "boxmouseenter %lx",
             (unsigned long)(t_ptr_uint)p.byid("other"));
    ASSERT_TRUE(pump_until([&] {
        for (const std::string& line : posts.texts())
            if (line == expected)
                return true;
        return false;
    }));
}

// ---- fcb ----

TEST_F(Demo, TheGridSendsACellsValueAndGreysItForTwoIndexes)
{
    t_object* box = make("fcb", "grid", 380, 260);
    ASSERT_NE(box, nullptr);
    DataViewComponent* c = open(box);
    ASSERT_NE(c, nullptr);
    listen(box);
    t_jsection* s = section_at(viewOf(c), 0);
    // A cell of the grid starts at 20 plus row times column, both from 0: row 2, column 3 gives 20
    // + 2 × 3 = 26.
    EXPECT_EQ(text(c, s, 2, "c 3"), "26.00");
    send(box, "list", {2, 3});
    EXPECT_EQ(heard, (std::vector<std::string>{"list 2 3 26.0"}));
    const juce::Point<int> grey = at(c, s, 2, "c 3", 46, 2);
    // The message does not promise an immediate repaint, so new snapshots are taken until the cell
    // turns grey.
    ASSERT_TRUE(pump_until([&] {
        const juce::Image image = snapshot(c);
        return near(image.getPixelAt(grey.x, grey.y), juce::Colour(171, 171, 171));
    }));
    const juce::Image image = snapshot(c);
    viewtest_save_picture(image, "fcb.png");
    // The rest keep the grid's colours: 0.8 grey on even rows, 1.0 on odd
    // ones, redder in odd columns.
    struct Sample {
        int row;
        const char* column;
        juce::Colour colour;
    };
    // Row parity goes by the reference, one more than the index. An odd column has 0.1 less red:
    // 0.8 becomes 0.7, or 179, on even rows, and 1.0 becomes 0.9, or 230, on odd ones.
    const Sample samples[] = {
        {0, "c 0", juce::Colour(255, 255, 255)},  // row reference 1, odd
        {1, "c 0", juce::Colour(204, 204, 204)},
        {1, "c 1", juce::Colour(179, 204, 204)},
        {2, "c 1", juce::Colour(230, 255, 255)},
    };
    for (const auto& k : samples) {
        SCOPED_TRACE(std::to_string(k.row) + " " + k.column);
        const juce::Point<int> p = at(c, s, k.row, k.column, 46, 2);
        EXPECT_TRUE(near(image.getPixelAt(p.x, p.y), k.colour))
            << text_of(image.getPixelAt(p.x, p.y));
    }
}

TEST_F(Demo, TheGridTakesValuesAndGrowsByAColumnOfZeros)
{
    t_object* box = make("fcb", "grid", 380, 260);
    DataViewComponent* c = open(box);
    ASSERT_NE(c, nullptr);
    t_jsection* s = section_at(viewOf(c), 0);
    send(box, "setcell", {0, 0, 1.5});
    EXPECT_EQ(text(c, s, 0, "c 0"), "1.50");
    // The 7 travels as an integer and setcell takes it, unlike the value message tried further
    // down.
    send(box, "setcell", {1, 1, 7}, false);
    EXPECT_EQ(text(c, s, 1, "c 1"), "7.00");
    // A value message takes floats only.
    t_atom a;
    atom_setlong(&a, 3);
    // Reference 1 is the row at index 0. The integer is ignored, so the cell keeps its starting 20
    // + 0 × 2 = 20.
    jdataview_setcellvalue(viewOf(c), gensym("c 2"), ref(1), 1, &a);
    EXPECT_EQ(text(c, s, 0, "c 2"), "20.00");
    atom_setfloat(&a, 3.25);
    jdataview_setcellvalue(viewOf(c), gensym("c 2"), ref(1), 1, &a);
    EXPECT_EQ(text(c, s, 0, "c 2"), "3.25");

    object_method(box, gensym("addcolumn"));
    juce::TableHeaderComponent& header = c->getTable()->getHeader();
    // Ten columns, "c 0" to "c 9", and the new one. It can be found as "c 10" although its title
    // is empty.
    ASSERT_EQ(header.getNumColumns(false), 11);
    EXPECT_EQ(header.getColumnName(header.getColumnIdOfIndex(10, false)), "");
    EXPECT_NE(jdataview_getnamedcolumn(viewOf(c), gensym("c 10")), nullptr);
    EXPECT_EQ(text(c, s, 4, "c 10"), "0.00");
    EXPECT_EQ(text(c, s, 0, "c 0"), "1.50") << "the old cells keep their values";

    object_method(box, gensym("addrow"));
    EXPECT_EQ(jdataview_getnumrows(viewOf(c)), 11);
    // New cells are zeros and do not follow the starting rule, which would give 20 + 10 × 3 = 50
    // here. The old last row still reads 20 + 9 × 3 = 47.
    EXPECT_EQ(text(c, s, 10, "c 3"), "0.00");
    EXPECT_EQ(text(c, s, 9, "c 3"), "47.00");
}

TEST_F(Demo, TheGridIgnoresCellsOutsideIt)
{
    t_object* box = make("fcb", "grid", 380, 260);
    DataViewComponent* c = open(box);
    ASSERT_NE(c, nullptr);
    listen(box);
    t_jsection* s = section_at(viewOf(c), 0);
    // Valid indexes run from 0 to 9, so these pairs step just outside at either end, in the row,
    // in the column and in both.
    for (auto cell : std::vector<std::pair<double, double>>{{-1, 0}, {0, -1}, {10, 0}, {0, 10},
                                                            {-1, -1}, {10, 10}}) {
        SCOPED_TRACE(std::to_string(cell.first) + " " + std::to_string(cell.second));
        send(box, "list", {cell.first, cell.second});
        send(box, "setcell", {cell.first, cell.second, 1.5});
        send(box, "list", {cell.first, cell.second, 2.5});
    }
    EXPECT_TRUE(heard.empty());
    // A click's report for a cell outside the grid selects nothing.
    jdataview_selected(viewOf(c), gensym("c 12"), ref(1));
    // Reference 11 is one past the ten rows. The other two calls give a column number that is too
    // high and a name without a number.
    jdataview_selected(viewOf(c), gensym("c 1"), ref(11));
    jdataview_selected(viewOf(c), gensym("nonumber"), ref(1));
    for (int row = 0; row < 10; row++)
        EXPECT_EQ(text(c, s, row, "c 9"), juce::String(20 + row * 9).toStdString() + ".00");
}

TEST_F(Demo, TheGridsScrollBarsAreSetByMessage)
{
    t_object* box = make("fcb", "grid", 380, 260);
    DataViewComponent* c = open(box);
    ASSERT_NE(c, nullptr);
    PostCapture posts;
    send(box, "setscroll", {0, 1});
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{"scroller call succeeded"}));
}

// ---- freed while shown ----

TEST_F(Demo, ABoxFreedWhileItShowsInTwoViewsLetsBothComponentsGoFirst)
{
    for (const char* cls : {"jdatatest", "fcb"}) {
        SCOPED_TRACE(cls);
        t_object* box = make(cls, cls, 300, 200);
        ASSERT_NE(box, nullptr);
        // The window is opened on the first pass alone. On the second, the box is made in a
        // patcher that already shows.
        if (!view) {
            openView(false);
            ASSERT_FALSE(HasFatalFailure());
        }
        t_object* second = p.view();
        ASSERT_NE(component_in(view, box), nullptr);
        ASSERT_NE(component_in(second, box), nullptr);
        // The box goes while both views are alive, so two components have to let go of it. The
        // queue is drained afterwards to run whatever they had deferred, with the box already
        // gone.
        object_free(box);
        EXPECT_EQ(p.byid(cls), nullptr);
        drain_queue();
        object_free(second);
    }
}

TEST_F(Demo, AViewClosedBeforeItsComponentsDeferredStartLeavesNothingBehind)
{
    t_object* box = make("jdatatest", "dt", 300, 200);
    DataViewComponent* c = open(box);
    ASSERT_NE(c, nullptr);
    t_object* second = p.view();
    ASSERT_NE(component_in(second, box), nullptr);
    // Nothing drains the queue between making this view and freeing it, so work its component
    // deferred is still waiting when the component goes.
    object_free(second);
    drain_queue();
    // Asked without a view, the lookup must give the first window's component, and the count after
    // it shows that the closed one was taken off the list.
    EXPECT_EQ(jdataview_componentforview(viewOf(c), nullptr), c);
    EXPECT_EQ(c->getDataView()->tables->components.size(), 1u);
}

}  // namespace
