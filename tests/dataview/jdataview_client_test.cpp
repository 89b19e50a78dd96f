// jdataview_client_test.cpp: what a data view asks its client and tells it:
// presets that stand when a client does not answer, answers cut to what the
// caller gave, clues, the font panel, and a client that goes first.

#include <cstring>
#include <string>
#include <vector>

#include "dataview/jdataview_fixture.h"
#include "graphics/font_panel.h"
#include "support/clue_text.h"
#include "tools/clue.h"

namespace {

using Names = std::vector<std::string>;

// Pairs the view of the base fixture with a scripted client. A test fills script with the answers
// the client is to give, calls a jdataview function on the view, then checks the return value, the
// output arguments or script.told, the list of messages the client recorded. The client works from
// the address of script, so answers changed in the middle of a test count from the next call on.
// Tests that need a client without answers attach a second one and detach it again before freeing
// it.
class DataViewClientTest : public DataViewTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the view that receives the client below belongs to
        // the base fixture.
        DataViewTest::SetUp();
        // The clues the view looks up by class and element.
        clue_fixture("kivclues.json");
        client = client_new(&script);
        jdataview_setclient(view, (t_object*)client);
        a = gensym("a");
    }
    void TearDown() override
    {
        // The base is torn down while the client still exists; the client goes last. A test that
        // frees the client itself sets the pointer to null, which keeps it from being freed twice
        // here.
        DataViewTest::TearDown();
        if (client)
            object_free(client);
    }
    // Held by value in the fixture, so it outlives the client that points to it and can still be
    // read after that client has been freed.
    ClientScript script;
    t_testclient* client = nullptr;
    t_symbol* a = nullptr;
};

// Row 0 answers "a", "" and "c": the empty cell takes its separator with it, which gives "a\tc\r".
// Row 1 gives "d\te\tf\r". Row 2 has no scripted text and adds nothing, not even a row end.
TEST_F(DataViewClientTest, TextOfRowsSkipsEmptyCellsAndHiddenColumnsAndEndsEachRow)
{
    for (const char* name : {"a", "b", "c"})
        jdataview_addcolumn(view, gensym(name), nullptr);
    // The hidden column does have texts, "x" and "y", so their absence from the result comes from
    // its being hidden and not from a missing answer.
    jdataview_addcolumn_hidden(view, gensym("h"), nullptr);
    const char* texts[2][4] = {{"a", "", "c", "x"}, {"d", "e", "f", "y"}};
    const char* names[4] = {"a", "b", "c", "h"};
    for (long r = 0; r < 2; r++)
        for (int col = 0; col < 4; col++)
            script.texts[{names[col], row_ref(r)}] = texts[r][col];
    // No count is passed: a null pointer ends the list of rows.
    void* rows[] = {row_ref(0), row_ref(1), row_ref(2), nullptr};
    char* text = nullptr;
    jdataview_gettextinrows(view, rows, (char*)"\t", &text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "a\tc\rd\te\tf\r");
    // The text is allocated for the caller, who has to free it with sysmem_freeptr.
    sysmem_freeptr(text);
    // When no row yields a text, or no rows are given, the output pointer is not written. A caller
    // must therefore set it before the call and must not free it blindly afterwards.
    char* untouched = (char*)"left";
    void* silent[] = {row_ref(2), nullptr};
    jdataview_gettextinrows(view, silent, (char*)"\t", &untouched);
    EXPECT_STREQ(untouched, "left");
    jdataview_gettextinrows(view, nullptr, (char*)"\t", &untouched);
    EXPECT_STREQ(untouched, "left");
}

// The client's colour wins where there is one. Otherwise the third argument chooses between the
// view's own two: 0 gives a red of 1 and 1 gives 0.95. Without a row the client's colour is not
// used, even though this client has one.
TEST_F(DataViewClientTest, RowsWithoutTheClientsColourAlternateTheViewsTwo)
{
    t_jrgba c{};
    jdataview_getrowcolor(view, row_ref(1), 1, &c);
    EXPECT_EQ(c.red, 0.5) << "the client's";
    EXPECT_EQ(c.alpha, 0.5);
    jdataview_getrowcolor(view, nullptr, 1, &c);
    EXPECT_EQ(c.red, 0.95) << "no row: the view's";
    ClientScript bare;
    // A client made with true as second argument leaves the questions of these tests unanswered,
    // so what comes back is the view's own preset.
    t_testclient* plain = client_new(&bare, true);
    jdataview_setclient(view, (t_object*)plain);
    jdataview_getrowcolor(view, row_ref(1), 0, &c);
    EXPECT_EQ(c.red, 1);
    jdataview_getrowcolor(view, row_ref(1), 1, &c);
    EXPECT_EQ(c.red, 0.95);
    EXPECT_EQ(jdataview_colorbycell(view), 0);
    // The view lets go of the second client before it is freed. TearDown knows only the fixture's
    // client and would not clean up this one.
    jdataview_setclient(view, nullptr);
    object_free(plain);
}

// One call for a cell's text. A result of 0 means the client could be asked, even if it had
// nothing to say; -1 means that the row, the column name or the client was lacking. The text must
// hold in both situations.
struct TextCase {
    const char* what;
    bool withRow;
    const char* column;  // null for none
    bool withClient;
    long result;
    const char* text;
};

TEST_F(DataViewClientTest, CellTextIsTheClientsForItsCellsAndEmptyOtherwise)
{
    script.texts[{"a", row_ref(1)}] = "apple";
    const TextCase cases[] = {
        {"answered", true, "a", true, 0, "apple"},
        {"another column", true, "b", true, 0, ""},
        {"no row", false, "a", true, -1, ""},
        {"no column name", true, nullptr, true, -1, ""},
        {"no client", true, "a", false, -1, ""},
    };
    for (const auto& c : cases) {
        // Set anew on each pass, because the case without a client leaves the view with none.
        jdataview_setclient(view, c.withClient ? (t_object*)client : nullptr);
        char buffer[64];
        // Filled without a terminator, so an empty text can only come from the call itself, which
        // has to write one on its failing paths too.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(jdataview_getcelltext(view, c.column ? gensym(c.column) : nullptr,
                                        c.withRow ? row_ref(1) : nullptr, buffer, sizeof buffer),
                  c.result)
            << c.what;
        EXPECT_STREQ(buffer, c.text) << c.what;
    }
}

// The size is the capacity passed to the view and includes the terminator: a size of 8 leaves room
// for seven bytes of text.
struct CutCase {
    const char* what;
    std::string answer;
    long size;
    const char* text;
};

// A client may fill the buffer to its last byte without a terminator, or
// cut its text inside a character: the caller gets a terminated text that
// ends on a whole character.
TEST_F(DataViewClientTest, AnswersThatFillTheBufferAreTerminatedOnAWholeCharacter)
{
    // The euro sign takes three bytes. After "abcde" it fills the 8 bytes exactly, but the
    // terminator needs the last one; two bytes of the sign would remain, so the whole sign is
    // dropped and "abcde" is left. After "abcd" the seven bytes fit and the sign stays. With a
    // size of 5, "ab" and two of the four bytes of the last character would fit, so "ab" remains.
    const CutCase cases[] = {
        {"fits", "abc", 8, "abc"},
        {"fills it", "abcdefgh", 8, "abcdefg"},
        {"e acute cut", "abcdef\xc3\xa9", 8, "abcdef"},
        {"e acute whole", "abcde\xc3\xa9z", 8, "abcde\xc3\xa9"},
        {"euro cut after one byte", "abcdef\xe2\x82\xac", 8, "abcdef"},
        {"euro cut after two", "abcde\xe2\x82\xac", 8, "abcde"},
        {"euro whole", "abcd\xe2\x82\xac", 8, "abcd\xe2\x82\xac"},
        {"four bytes cut", "ab\xf0\x9f\x8e\xb5", 5, "ab"},
        {"one byte", "abc", 1, ""},
    };
    for (const auto& c : cases) {
        script.description = c.answer;
        script.texts[{"a", row_ref(1)}] = c.answer;
        // The buffer is one byte longer than the size passed on. That extra '#' must survive,
        // which shows that the terminator is not written behind the caller's buffer.
        std::vector<char> buffer((size_t)c.size + 1, '#');
        jdataview_getcelldescription(view, a, row_ref(1), buffer.data(), c.size);
        EXPECT_STREQ(buffer.data(), c.text) << c.what << ": description";
        EXPECT_EQ(buffer[(size_t)c.size], '#') << c.what << ": past the buffer";
        jdataview_getcelltext(view, a, row_ref(1), buffer.data(), c.size);
        EXPECT_STREQ(buffer.data(), c.text) << c.what << ": text";
    }
}

// The count works in both directions: the caller passes the capacity in it and reads the number of
// items from it. An answer of 600 for 512 places is cut to 512, and one of -5 is raised to 0, so
// the caller can loop up to the count without overrunning its array.
TEST_F(DataViewClientTest, MenuAndValueCountsAreCutToTheCapacity)
{
    std::vector<t_atom> items(512);
    long count = 512;
    long current = 0;
    char* enabled = (char*)"stale";
    script.menuAnswered = 600;
    EXPECT_EQ(jdataview_getcellmenu(view, a, row_ref(1), &count, items.data(), &enabled,
                                    &current),
              0);
    EXPECT_EQ(count, 512);
    EXPECT_EQ(enabled, nullptr);
    EXPECT_EQ(current, 2);
    script.menuAnswered = -5;
    // The count has to hold the capacity again before each call, since the call before may have
    // overwritten it.
    count = 512;
    jdataview_getcellmenu(view, a, row_ref(1), &count, items.data(), &enabled, &current);
    EXPECT_EQ(count, 0);

    t_atom values[2];
    script.valuesAnswered = 3;
    count = 2;
    EXPECT_EQ(jdataview_getcellvalue(view, a, row_ref(1), &count, values), 0);
    EXPECT_EQ(count, 2);
    // With kLeave the client does not touch the count, and the capacity of 1 comes back as if it
    // were the number of values.
    script.valuesAnswered = ClientScript::kLeave;
    count = 1;
    jdataview_getcellvalue(view, a, row_ref(1), &count, values);
    EXPECT_EQ(count, 1) << "unanswered, the capacity stands";
    EXPECT_EQ(atom_getlong(values), 1);
    EXPECT_EQ(jdataview_getcellvalue(view, a, nullptr, &count, values), -1);

    ClientScript bare;
    t_testclient* plain = client_new(&bare, true);
    jdataview_setclient(view, (t_object*)plain);
    // An unanswered menu differs from unanswered values: here the count drops from the capacity of
    // 512 to 0 instead of standing, and the current item becomes -1, for none.
    count = 512;
    current = 4;
    EXPECT_EQ(jdataview_getcellmenu(view, a, row_ref(1), &count, items.data(), &enabled,
                                    &current),
              0);
    EXPECT_EQ(count, 0) << "no menu: no items";
    EXPECT_EQ(current, -1);
    jdataview_setclient(view, nullptr);
    object_free(plain);
}

// Each output starts with a value other than its preset, so a check passes only if the call writes
// the preset although the client stays silent.
TEST_F(DataViewClientTest, UnansweredQuestionsLeaveTheirPresets)
{
    ClientScript bare;
    t_testclient* plain = client_new(&bare, true);
    jdataview_setclient(view, (t_object*)plain);
    jdataview_addcolumn(view, a, nullptr);
    long length = 9;
    // The length reports -1 when unanswered, whereas the units below report 0 for the same silent
    // client. The return values are not uniform, but the outputs are preset in both cases.
    EXPECT_EQ(jdataview_getcelltextlength(view, a, row_ref(1), &length), -1);
    EXPECT_EQ(length, 0);
    char units[16] = "stale";
    EXPECT_EQ(jdataview_getcellunits(view, a, row_ref(1), units, sizeof units), 0);
    EXPECT_STREQ(units, "");
    long count = 7;
    // The address of units serves merely as some pointer that is not null; nothing reads through
    // it, because the call must replace it with null.
    t_atom* syms = (t_atom*)units;
    EXPECT_EQ(jdataview_getcellunitsyms(view, a, row_ref(1), &count, &syms), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(syms, nullptr);
    t_jsurface* icon = (t_jsurface*)units;
    jdataview_getcellicon(view, a, row_ref(1), &icon);
    EXPECT_EQ(icon, nullptr);
    t_fourcc* types = (t_fourcc*)units;
    char folder = 1;
    jdataview_getcellfiletypes(view, a, row_ref(1), &count, &types, &folder);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(types, nullptr);
    EXPECT_EQ(folder, 0);
    // A cell counts as editable unless the client says otherwise.
    EXPECT_EQ(jdataview_getcelleditable(view, a, row_ref(1)), 1);
    EXPECT_EQ(jdataview_getcellfilterval(view, a, row_ref(1)), nullptr);
    EXPECT_EQ(jdataview_getrowobject(view, row_ref(1)), nullptr);
    char tip[8] = "stale";
    t_rect cell{0, 0, 10, 10};
    jdataview_getcelltooltip(view, a, row_ref(1), &cell, tip, sizeof tip);
    EXPECT_STREQ(tip, "");
    // The preset text colour is opaque, with an alpha of 1, not the all-zero colour an empty
    // structure would give.
    t_jrgba colour{0.3, 0.3, 0.3, 0.3};
    jdataview_getcelltextcolor(view, a, row_ref(1), &colour);
    EXPECT_EQ(colour.red, 0);
    EXPECT_EQ(colour.alpha, 1);
    long style = 5, unused = 5;
    jdataview_getcelltextstyle(view, a, row_ref(1), &style, &unused);
    EXPECT_EQ(style, 0);
    EXPECT_EQ(unused, 0);
    long options = 3;
    EXPECT_EQ(jdataview_getcellcomponent(view, a, row_ref(1), &options), 0);
    EXPECT_EQ(options, 0);
    jdataview_setclient(view, nullptr);
    object_free(plain);
}

// Component, text colour, text style, indent and change messages each depend on a setting of the
// column. The client here could answer from the start, but it is consulted only after the column
// has been given the message's name.
TEST_F(DataViewClientTest, ColumnMessagesGoOnlyWhenTheColumnNamesThem)
{
    t_jcolumn* c = jdataview_addcolumn(view, a, nullptr);
    // Without a row component message the column's kind stands.
    jcolumn_setcheckbox(c, gensym("toggle"));
    long options = 9;
    EXPECT_EQ(jdataview_getcellcomponent(view, a, row_ref(1), &options), 1);
    EXPECT_EQ(options, 0);
    jcolumn_setrowcomponentmsg(c, gensym("rowcomponent"));
    // The client's kind 5 now replaces the check box's 1, and its options replace the 0. For a
    // column the view does not have, the kind is 0 even though the client would still answer 5.
    script.kind = 5;
    script.options = 0x20;
    EXPECT_EQ(jdataview_getcellcomponent(view, a, row_ref(1), &options), 5);
    EXPECT_EQ(options, 0x20);
    EXPECT_EQ(jdataview_getcellcomponent(view, gensym("zz"), row_ref(1), &options), 0);

    jcolumn_setcelltextcolormsg(c, gensym("textcolor"));
    jcolumn_setcelltextstylemsg(c, gensym("textstyle"));
    t_jrgba colour{};
    jdataview_getcelltextcolor(view, a, row_ref(1), &colour);
    EXPECT_EQ(colour.red, 1);
    long style = 0;
    // The last output is optional: null is accepted in its place.
    jdataview_getcelltextstyle(view, a, row_ref(1), &style, nullptr);
    EXPECT_EQ(style, 2);

    EXPECT_EQ(jdataview_getcellindent(view, a, row_ref(1)), 0) << "no spacing";
    // The indent is the client's level times the column's spacing, here 2 times 12.5, which is 25.
    // Without a spacing, or for an unknown column, it is 0.
    jcolumn_setindentspacing(c, 12.5);
    script.indentLevel = 2;
    EXPECT_EQ(jdataview_getcellindent(view, a, row_ref(1)), 25);
    EXPECT_EQ(jdataview_getcellindent(view, gensym("zz"), row_ref(1)), 0);

    jcolumn_setvaluemsg(c, nullptr, gensym("beginchange"), gensym("endchange"));
    jdataview_begincellchange(view, a, row_ref(1));
    EXPECT_EQ(view->inchange, 1);
    jdataview_endcellchange(view, a, row_ref(1));
    EXPECT_EQ(view->inchange, 0);
    // Clearing the messages silences the client but does not stop the view from tracking the
    // change: inchange still becomes 1. It stays 0 only when the column itself is unknown.
    jcolumn_setvaluemsg(c, nullptr, nullptr, nullptr);
    jdataview_begincellchange(view, a, row_ref(2));
    EXPECT_EQ(view->inchange, 1) << "set even without a message";
    jdataview_endcellchange(view, a, row_ref(2));
    jdataview_begincellchange(view, gensym("zz"), row_ref(2));
    EXPECT_EQ(view->inchange, 0) << "no such column: nothing";
    // Only the first change appears. The one on row 2 ran after the messages were cleared.
    EXPECT_EQ(script.told, (Names{"beginchange a 1", "endchange a 1"}));
}

TEST_F(DataViewClientTest, ValuesAndTheColumnsMenuGoThroughTheColumnsMessages)
{
    t_jcolumn* c = jdataview_addcolumn(view, a, nullptr);
    t_atom five;
    atom_setlong(&five, 5);
    // The column has no value message yet, so this value is dropped. The final list of messages
    // holds a single setvalue, from the same call made after the message was named.
    jdataview_setcellvalue(view, a, row_ref(1), 1, &five);
    long count = 9;
    t_atom* items = &five;
    char* enabled = (char*)"stale";
    jdataview_getcolumnmenuforcell(view, a, row_ref(1), &count, &items, &enabled);
    EXPECT_EQ(count, 0) << "no menu message";
    EXPECT_EQ(items, nullptr);
    EXPECT_EQ(enabled, nullptr);
    jcolumn_setvaluemsg(c, gensym("setvalue"), nullptr, nullptr);
    jcolumn_setcustommenu(c, gensym("custommenu"), gensym("menuresult"));
    jdataview_setcellvalue(view, a, row_ref(1), 1, &five);
    jdataview_getcolumnmenuforcell(view, a, row_ref(1), &count, &items, &enabled);
    // An assertion that stops the test, because the items and the enabled flags are indexed next
    // and would be null without a menu.
    ASSERT_EQ(count, 3);
    EXPECT_EQ(atom_getsym(items + 1), gensym("-"));
    // The flags run parallel to the items: the separator at index 1 is the item that cannot be
    // chosen.
    EXPECT_EQ(enabled[1], 0);
    jdataview_cellcolumnmenuresult(view, a, row_ref(1), 3);
    EXPECT_EQ(script.told, (Names{"setvalue 1 1 5", "menuresult 1 3"}));
}

// One way for a cell to be missing. The same series of calls is made for each, so that no function
// can forget one of the three checks.
struct MissingCase {
    const char* what;
    void* row;
    const char* column;  // null for none
};

// Null rows, null names and names no column has: every answer is a default
// and the client hears nothing.
TEST_F(DataViewClientTest, MissingRowsAndColumnsGetTheDefaults)
{
    t_jcolumn* c = jdataview_addcolumn(view, a, nullptr);
    jdataview_addrow(view, row_ref(1));
    // The messages are named and answers scripted beforehand, so the silence checked below is due
    // to the missing row or column and not to a column that asks for nothing.
    jcolumn_setvaluemsg(c, gensym("setvalue"), gensym("beginchange"), gensym("endchange"));
    jcolumn_setcustompaint(c, gensym("paintcell"));
    jcolumn_setcellcluemsg(c, gensym("cellclue"));
    jcolumn_setcelltextcolormsg(c, gensym("textcolor"));
    jcolumn_setindentspacing(c, 10);
    script.indentLevel = 1;
    script.clueTitle = "t";
    script.clueText = "x";
    const MissingCase cases[] = {
        {"null row", nullptr, "a"},
        {"null column", row_ref(1), nullptr},
        {"unknown column", row_ref(1), "zz"},
    };
    for (const auto& k : cases) {
        t_symbol* col = k.column ? gensym(k.column) : nullptr;
        // A known clue is put up on each pass. Entering a missing cell must leave it standing,
        // although the script has a title and a text ready.
        jclue_writetext(0, "kept", "clue");
        t_celldesc desc{7, 7, nullptr};
        jdataview_celldesc(view, col, k.row, &desc);
        // The cases lack either a row or a column, so -1 in either field is accepted; the 7 in
        // both fields beforehand shows that the call wrote it.
        EXPECT_TRUE(desc.row == -1 || desc.column == -1) << k.what;
        t_atom v;
        atom_setlong(&v, 1);
        jdataview_setcellvalue(view, col, k.row, 1, &v);
        jdataview_begincellchange(view, col, k.row);
        jdataview_endcellchange(view, col, k.row);
        jdataview_clientpaintcell(view, nullptr, nullptr, col, k.row, 10, 10, 0);
        jdataview_cellenter(view, col, k.row);
        EXPECT_STREQ(jclue_lasttext(), "kept: clue") << k.what;
        EXPECT_EQ(jdataview_getcellindent(view, col, k.row), 0) << k.what;
        t_jrgba colour{};
        jdataview_getcelltextcolor(view, col, k.row, &colour);
        EXPECT_EQ(colour.red, 0) << k.what;
        long options = 1;
        EXPECT_EQ(jdataview_getcellcomponent(view, col, k.row, &options), 0) << k.what;
    }
    // For a cell that exists, the description gives the row's position, 0 for the first row added,
    // but the column's id and not its position.
    t_celldesc known{};
    jdataview_celldesc(view, a, row_ref(1), &known);
    EXPECT_EQ(known.row, 0);
    EXPECT_EQ(known.column, jcolumn_getid(c));
    EXPECT_EQ(known.section, jdataview_defaultsection(view));
    EXPECT_TRUE(script.told.empty());
}

// Seven calls leave four messages: a click without a row or a column name, and a row selection
// without a row, are not passed on.
TEST_F(DataViewClientTest, UserActionsReachTheClientThatImplementsThem)
{
    jdataview_selected(view, a, row_ref(1));
    jdataview_doubleclick(view, a, row_ref(2));
    jdataview_contextualclick(view, a, row_ref(3));
    jdataview_selectedrow(view, row_ref(4));
    jdataview_selected(view, a, nullptr);
    jdataview_selected(view, nullptr, row_ref(1));
    jdataview_selectedrow(view, nullptr);
    EXPECT_EQ(script.told, (Names{"selected a 1", "doubleclick a 2", "contextualclick a 3",
                                  "selectedrow 4"}));
    // A client that lacks the methods is simply not told; the calls must still return normally.
    ClientScript bare;
    t_testclient* plain = client_new(&bare, true);
    jdataview_setclient(view, (t_object*)plain);
    jdataview_selected(view, a, row_ref(1));
    jdataview_doubleclick(view, a, row_ref(2));
    EXPECT_TRUE(bare.told.empty());
    jdataview_setclient(view, nullptr);
    object_free(plain);
}

// Of three calls one reaches the client: the first comes before the column has a paint message,
// and the last has no row. The recorded message ends with the width and height, 40 and 18.
TEST_F(DataViewClientTest, CustomPaintCallsTheColumnsMethodWithTheCellsSize)
{
    t_jcolumn* c = jdataview_addcolumn(view, a, nullptr);
    jdataview_clientpaintcell(view, nullptr, nullptr, a, row_ref(1), 40, 18, 1);
    EXPECT_TRUE(script.told.empty()) << "no paint message";
    jcolumn_setcustompaint(c, gensym("paintcell"));
    jdataview_clientpaintcell(view, gensym("paintcell"), nullptr, a, row_ref(1), 40, 18, 1);
    jdataview_clientpaintcell(view, gensym("paintcell"), nullptr, a, nullptr, 40, 18, 1);
    EXPECT_EQ(script.told, Names{"paint a 1 1 40 18"});
}

// No column is added here, so the client's answer must get through for a name the view has no
// column for.
TEST_F(DataViewClientTest, EditabilityIsTheClientsAnswerCalledDirectly)
{
    script.editable = 0;
    EXPECT_EQ(jdataview_getcelleditable(view, a, row_ref(1)), 0);
    script.editable = 1;
    EXPECT_EQ(jdataview_getcelleditable(view, a, row_ref(1)), 1);
    EXPECT_EQ(jdataview_colorbycell(view), 0);
}

// ---- clues ----

TEST_F(DataViewClientTest, CellCluesShowOnlyForColumnsThatAskForThem)
{
    t_jcolumn* c = jdataview_addcolumn(view, a, nullptr);
    jclue_writetext(0, "before", "this");
    jdataview_cellenter(view, a, row_ref(1));
    EXPECT_STREQ(jclue_lasttext(), "before: this") << "no clue message: unchanged";
    jcolumn_setcellcluemsg(c, gensym("cellclue"));
    script.clueTitle = "Title";
    script.clueText = "what the cell is";
    jdataview_cellenter(view, a, row_ref(1));
    EXPECT_STREQ(jclue_lasttext(), "Title: what the cell is");
    script.clueTitle = "jdataview";
    script.clueText = "columnheader";
    script.clueIsMessage = 1;
    jdataview_cellenter(view, a, row_ref(1));
    EXPECT_STREQ(jclue_lasttext(), "jdataview: columnheader");
    script.clueTitle = nullptr;
    jclue_writetext(0, "kept", "text");
    jdataview_cellenter(view, a, row_ref(1));
    EXPECT_STREQ(jclue_lasttext(), "kept: text") << "no title: unchanged";
    jdataview_cellexit(view, a, row_ref(1));
    EXPECT_STREQ(jclue_lasttext(), "");
}

// The last argument is the kind of mouse event: 0 and 1 put up a clue, 2 takes it away. A null
// column clears the clue as well, even with 0.
TEST_F(DataViewClientTest, HeaderCluesFallBackToTheViewsOwnReference)
{
    t_jcolumn* c = jdataview_addcolumn(view, a, nullptr);
    jclue_writetext(0, "x", "y");
    jdataview_columnheadermouse(view, c, 0);
    EXPECT_STREQ(jclue_lasttext(), "jdataview: columnheader") << "no message";
    jdataview_setcolumnheadercluemsg(view, gensym("headerclue"));
    script.clueTitle = "Name";
    script.clueText = "the file's name";
    jdataview_columnheadermouse(view, c, 1);
    EXPECT_STREQ(jclue_lasttext(), "Name: the file's name");
    jdataview_columnheadermouse(view, c, 2);
    EXPECT_STREQ(jclue_lasttext(), "");
    jclue_writetext(0, "x", "y");
    jdataview_columnheadermouse(view, nullptr, 0);
    EXPECT_STREQ(jclue_lasttext(), "");
}

// ---- the font panel, modal editors ----

TEST_F(DataViewClientTest, TheFontPanelTakesTheClientsTargets)
{
    t_object* target = (t_object*)client_new(&script, true);
    // The client hands out a separate object as its target, so the panel's entry cannot be
    // mistaken for the client itself.
    script.fontTargets = {target};
    jdataview_updatefontpanelforclient(view, 0);
    t_object** targets = nullptr;
    ASSERT_EQ(fontpanel_gettargets(&targets), 1);
    EXPECT_EQ(targets[0], target);
    // The panel is reached without the view, so its targets do not go with the view. The list is
    // emptied before the target is freed, or it would keep a pointer to a dead object.
    fontpanel_settargets(0, nullptr, nullptr);
    object_free(target);
}

TEST_F(DataViewClientTest, AModalEditorMarksTheClientModal)
{
    // Any value other than 0 counts as entering: 4 reaches the client as 1.
    jdataview_entermodalstate(view, 4);
    EXPECT_EQ(client->modal, 1);
    jdataview_entermodalstate(view, 0);
    EXPECT_EQ(client->modal, 0);
}

// ---- the client goes first ----

TEST_F(DataViewClientTest, AClientFreedFirstIsForgottenAndEveryAnswerIsADefault)
{
    RecordingDisplay* d = show();
    t_jcolumn* c = jdataview_addcolumn(view, a, nullptr);
    jcolumn_setcellcluemsg(c, gensym("cellclue"));
    jcolumn_setvaluemsg(c, gensym("setvalue"), gensym("beginchange"), gensym("endchange"));
    jdataview_addrow(view, row_ref(1));
    script.texts[{"a", row_ref(1)}] = "apple";
    object_free(client);
    // Keeps TearDown from freeing the client a second time.
    client = nullptr;
    EXPECT_EQ(jdataview_getclient(view), nullptr);
    char text[16] = "stale";
    EXPECT_EQ(jdataview_getcelltext(view, a, row_ref(1), text, sizeof text), -1);
    EXPECT_STREQ(text, "");
    t_jrgba colour{};
    jdataview_getrowcolor(view, row_ref(1), 1, &colour);
    EXPECT_EQ(colour.red, 0.95);
    EXPECT_EQ(jdataview_getcelleditable(view, a, row_ref(1)), 1);
    // From here on the calls only have to return. The selection still reaches the display, counted
    // once below, since the view's displays do not depend on a client.
    jdataview_selectcell(view, a, row_ref(1));
    jdataview_begincellchange(view, a, row_ref(1));
    jdataview_endcellchange(view, a, row_ref(1));
    jdataview_cellenter(view, a, row_ref(1));
    jdataview_entermodalstate(view, 1);
    jdataview_updatefontpanelforclient(view, 0);
    void* rows[] = {row_ref(1), nullptr};
    jdataview_applytorows(view, gensym("apply"), 1, rows);
    EXPECT_EQ(d->count("selectcell"), 1);
    EXPECT_TRUE(script.told.empty());
}

TEST_F(DataViewClientTest, ANewClientReplacesTheOldOneWhichMayThenGo)
{
    ClientScript second;
    t_testclient* other = client_new(&second);
    jdataview_setclient(view, (t_object*)other);
    // Freeing the replaced client must leave the new one attached: the view may forget a client on
    // its death only if it is still the current one.
    object_free(client);
    client = nullptr;
    EXPECT_EQ(jdataview_getclient(view), (t_object*)other);
    jdataview_selected(view, a, row_ref(1));
    EXPECT_EQ(second.told, Names{"selected a 1"});
    // The replacement is local to this test, so it is detached and freed here; TearDown has a null
    // client and frees nothing.
    jdataview_setclient(view, nullptr);
    object_free(other);
}

}  // namespace
