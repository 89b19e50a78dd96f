// completion_window_test.cpp: the completion pop-up of a box being edited in
// a real window: names from a fixture file database through the "ezquery"
// bundle, filled in and highlighted, chosen with the keys or a double click;
// a class's arguments and attributes from a fixture responder; the window's
// size, its description link, and boxes and views that go while it shows.

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dataview/autocompletion.h"
#include "docs/hypertext.h"
#include "files/temp_tree.h"
#include "files/userhistory_internal.h"
#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/symbols.h"
#include "kiv/textfield.h"
#include "patcher/help_entries_internal.h"
#include "patcher/box_internal.h"
#include "patcher/objectbox_completion.h"
#include "patcher/textfield_internal.h"
#include "support/bundle_host.h"
#include "view/object_insert.h"
#include "view/textfield_component.h"
#include "view/textfield_editor.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// The log that actestbox_enter writes to. It lives as long as the process and is shared by the
// tests, so SetUp empties it before each one.
std::vector<std::string>& heard()
{
    static std::vector<std::string> h;
    return h;
}

// ---- the fixture file database ----

void make_database(const std::string& file)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // One file (1) and two roles; each object row added below points at file 1 and role 1,
    // "object". The whole script is gathered in one string and run by a single sqlite3_exec.
    std::string sql =
        "CREATE TABLE files (file_id INTEGER PRIMARY KEY, validity INTEGER);"
        "CREATE TABLE roles (role_id INTEGER PRIMARY KEY, rolename TEXT);"
        "CREATE TABLE objects (object_id INTEGER PRIMARY KEY, file_id_ext INTEGER, name TEXT, "
        "role_id_ext INTEGER, typed_usage_count INTEGER, flags INTEGER);"
        "CREATE TABLE metadata (object_id_ext INTEGER, class TEXT, data TEXT);"
        "INSERT INTO files VALUES (1, 1);"
        "INSERT INTO roles VALUES (1, 'object'), (2, 'patcher');";
    // Two names begin with met, eight hold it further on; the last ones
    // hold quotes, "@" and ";".
    const char* names[] = {"metro",  "metrobox", "amet1",  "bmet2",   "cmet3",  "dmet4",
                           "emet5",  "fmet6",    "gmet7",  "hmet8",   "q\"uote", "q'uote",
                           "x@y",    "semi;colon"};
    // The id ties an object row to its metadata row, so both inserts must use it before it goes
    // up.
    int id = 1;
    for (const char* n : names) {
        std::string quoted;
        // Within an SQL string literal a single quote is written twice: q'uote goes in as
        // 'q''uote'. A double quote, "@" or ";" needs no escape there.
        for (const char* c = n; *c; c++) {
            quoted += *c;
            if (*c == '\'')
                quoted += '\'';
        }
        sql += "INSERT INTO objects VALUES (" + std::to_string(id) + ", 1, '" + quoted +
               "', 1, 0, 0);";
        sql += "INSERT INTO metadata VALUES (" + std::to_string(id) + ", 'tag', 'test');";
        id++;
    }
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK)
        << (err ? err : "");
    sqlite3_close(db);
}

// ---- the fixture responder: names from the database as the object box
// answers them, and its own class information for metro ----

struct t_acresponder {
    // Must stay the first member: object_alloc's result is handled as a t_object, and the methods
    // receive the same pointer as a t_acresponder.
    t_object ob;
};

// This method and the next two pass straight on to the object box's own functions, so the tests
// run the real token, replacement and query code. What the fixture makes up itself is the
// information on metro.
long responder_tokenmode(t_acresponder*, const char* text, long caret, const char** start)
{
    return objectbox_tokenmode(text, caret, start);
}

long responder_replacenametext(t_acresponder*, const char* name, const char* text, void*,
                               char** newtext, long* selstart, long* selend)
{
    return objectbox_replacenametext(name, text, newtext, selstart, selend);
}

void responder_query(t_acresponder*, const char* text, long kind, long* count, t_symbol*** names,
                     t_symbol*** roles)
{
    objectbox_autocompletion_query(nullptr, text, kind, count, names, roles);
}

char* text_of(const char* s) { return const_cast<char*>(s); }

// Answers for metro alone. The count and pointer are cleared first, so another class gets a clean
// "no records". The records are one sysmem block, while the strings in them are literals: whoever
// releases the block must not free or write to the strings.
void responder_getargumentinfo(t_acresponder*, t_symbol* cls, long* count, void** records)
{
    *count = 0;
    *records = nullptr;
    if (cls != S("metro"))
        return;
    // The 3 here, the entries filled in and the count handed back must agree. The same goes for
    // the 5 of the attributes.
    auto* a = (t_acargument*)sysmem_newptrclear(3 * sizeof(t_acargument));
    // The three records cover the ways a row is written. With type float and a last field of 1 the
    // row reads "interval (float)"; with a last field of 0 it reads "count (float, required)";
    // without a type it is just "label", though its last field is 0 too.
    a[0] = {S("interval"), text_of("interval"), text_of("float"), text_of("the period"),
            text_of("Time between <o>metro</o> bangs"), 1};
    a[1] = {S("count"), text_of("count"), text_of("float"), text_of("bangs"), nullptr, 0};
    a[2] = {S("label"), text_of("label"), nullptr, nullptr, nullptr, 0};
    *count = 3;
    *records = a;
}

void responder_getattributeinfo(t_acresponder*, t_symbol* cls, long* count, void** records)
{
    *count = 0;
    *records = nullptr;
    if (cls != S("metro"))
        return;
    // The order matters, since the expected rows follow it. Three names begin with "int" when case
    // is ignored: interval, Interp and intro.
    auto* a = (t_acattribute*)sysmem_newptrclear(5 * sizeof(t_acattribute));
    a[0] = {S("active"), text_of("int"), nullptr, text_of("on or off"), 0, 1};
    // The third and fourth strings differ in their first letter so that a test can tell which one
    // the row shows: "@interval (float) - the period" comes from the fourth.
    a[1] = {S("interval"), text_of("float"), text_of("The period"), text_of("the period"), 0, 1};
    // The row for this one is expected to be "@Interp (int)", without the description text. The
    // capital checks that the prefix match ignores case.
    a[2] = {S("Interp"), text_of("int"), nullptr, text_of("TEXT_HERE"), 0, 1};
    // A last field of 4 turns the type into a plural with its number: "@color (4 floats)". With no
    // description the row ends there.
    a[3] = {S("color"), text_of("float"), nullptr, nullptr, 0, 4};
    a[4] = {S("intro"), nullptr, nullptr, nullptr, 0, 1};
    *count = 5;
    *records = a;
}

// For a name other than metro, *text is left as the caller set it, and the result is 0 in both
// cases, so the caller has to start from a known value. The <o> mark in the text is what becomes
// the link the description test follows.
long responder_getdescription(t_acresponder*, t_symbol* name, void*, char** text)
{
    if (name == S("metro"))
        *text = text_of("Bangs at intervals; see <o>metro</o>.");
    return 0;
}

// The digest is the detail after the name in the list: "metro - bangs at intervals". metrobox gets
// none, so its row is the bare name. As above, *digest is written for metro only, but *icon is
// cleared for all names.
void* responder_getnametextandicon(t_acresponder*, t_symbol* name, t_symbol*, char** digest,
                                   void** icon)
{
    *icon = nullptr;
    if (name == S("metro"))
        *digest = text_of("bangs at intervals");
    return nullptr;
}

// Registers the class and makes its one object on the first call, then returns that same object to
// each box that asks. It is not freed between tests, so it must hold no state of a single test.
t_object* responder()
{
    static t_object* r = [] {
        t_class* c = class_new("actest_responder", nullptr, nullptr,
                               (long)sizeof(t_acresponder), nullptr, 0);
        class_addmethod(c, (method)responder_tokenmode, "tokenmode", A_CANT, 0);
        class_addmethod(c, (method)responder_replacenametext, "replacenametext", A_CANT, 0);
        class_addmethod(c, (method)responder_query, "autocompletion_query", A_CANT, 0);
        class_addmethod(c, (method)responder_getargumentinfo, "getargumentinfo", A_CANT, 0);
        class_addmethod(c, (method)responder_getattributeinfo, "getattributeinfo", A_CANT, 0);
        class_addmethod(c, (method)responder_getdescription, "getdescription", A_CANT, 0);
        class_addmethod(c, (method)responder_getnametextandicon, "getnametextandicon", A_CANT,
                        0);
        class_register(S("nobox"), c);
        return (t_object*)object_alloc(c);
    }();
    return r;
}

// ---- a box that edits on click and hands out the fixture responder ----

struct t_actestbox {
    // Must come first, as the code casts between t_actestbox and t_object and hands &x->b to the
    // jbox functions.
    t_jbox b;
};

void actestbox_settext(t_actestbox* x, const char* text) { jbox_settext(&x->b, text); }

// Notes the field's text at the moment the box is told of "enter", which is how the double-click
// test learns both that the message came and which name was chosen. A null text is noted as empty.
void actestbox_enter(t_actestbox* x)
{
    const char* text = textfield_getptr((t_textfield*)jbox_get_textfield((t_object*)x));
    heard().push_back(std::string("enter ") + (text ? text : ""));
}

// Hands out the shared responder. This is the hook through which the field's pop-up gets the
// fixture's answers instead of an object box's.
void actestbox_autocompletion(t_actestbox*, t_object** completion)
{
    if (completion)
        *completion = responder();
}

void* actestbox_new(t_symbol* s, long argc, t_atom* argv)
{
    auto* x = (t_actestbox*)viewtest_boxalloc(s, JBOX_TEXTFIELD, argc, argv);
    if (!x)
        return nullptr;
    // Without this a click would not begin the editing, and beginEditing would find no editor. The
    // field is set up before jbox_ready declares the box finished.
    textfield_set_editonclick(jbox_get_textfield((t_object*)x), 1);
    textfield_set_wantsreturn(jbox_get_textfield((t_object*)x), 0);
    jbox_ready(&x->b);
    return x;
}

void actestbox_free(t_actestbox* x) { jbox_free(&x->b); }

// SetUp calls this before each test, but a class is to be registered once in a process, hence the
// flag.
void actestbox_setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    t_class* c = class_new("actestbox", (method)actestbox_new, (method)actestbox_free,
                           (long)sizeof(t_actestbox), nullptr, A_GIMME, 0);
    jbox_initclass(c, JBOX_TEXTFIELD);
    class_addmethod(c, (method)actestbox_settext, "settext", A_CANT, 0);
    class_addmethod(c, (method)actestbox_enter, "enter", A_CANT, 0);
    class_addmethod(c, (method)actestbox_autocompletion, "autocompletion", A_CANT, 0);
    class_register(S("box"), c);
}

// The names of the reference pages asked for, filled by heard_refpage once a test has made it the
// listener.
std::vector<std::string>& refpages()
{
    static std::vector<std::string> r;
    return r;
}

void heard_refpage(const char* name) { refpages().push_back(name ? name : ""); }

// ---- the fixture ----

struct CompletionWindow : ShownViewTest {
    // The order counts: the bundle's folder must be on the search path before the query object is
    // asked for, and the database must be written before the query's file name is pointed at it.
    // The box comes last, when its completion has something to read.
    void SetUp() override
    {
        // A skip leaves SetUp here, and the test body does not run, but TearDown still does, so
        // its steps must cope with a set-up that never happened.
        if (!binary_serves_as_libkiv())
            GTEST_SKIP() << "this test binary cannot host the ezquery bundle";
        viewtest_setup();
        actestbox_setup();
        heard().clear();
        refpages().clear();
        // The size a user gives the pop-up outlives the pop-up itself, so it is dropped before and
        // after each test; otherwise the size test would change what later tests measure.
        AutoCompletionComponent::resetClassState();
        // clickRow writes this JUCE global. Clearing it keeps a button left down by a failed test
        // from reaching the next one.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, KIV_EZQUERY_BUNDLE_DIR, 0, 0), 0);
        userhistory_forget();
        file = tree.path("files.db3");
        make_database(file);
        // The query object belongs to the object box code, not to this fixture; just its file name
        // is changed, so that names come from the fixture's database.
        t_object* query = objectbox_completionquery();
        ASSERT_TRUE(query) << "the ezquery class was not found";
        object_attr_setsym(query, S("filename"), S(file.c_str()));
        box = viewtest_makebox(p.obj, viewtest_boxdict("actestbox", "t", 40, 40, 160, 24));
        ASSERT_NE(box, nullptr);
    }
    void TearDown() override
    {
        openrefpage_test_listen(nullptr);
        AutoCompletionComponent::resetClassState();
        userhistory_forget();
        path_removenamed(0, KIV_EZQUERY_BUNDLE_DIR);
    }
    // Keys are sent through the view's peer, so this waits until the peer has the focus. A failed
    // assertion leaves only this helper, which is why the tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE; the same holds for beginEditing and clickRow.
    void open(bool unlocked = false)
    {
        openView(unlocked);
        ASSERT_TRUE(pump_until([&] { return canvas()->getPeer()->isFocused(); }));
    }
    // With no argument this is the fixture's own box; the insertion test passes the box it has
    // just made.
    BoxComponent* component(t_object* b = nullptr)
    {
        return canvas()->boxComponentFromBox(b ? b : box);
    }
    TextfieldComponent* field(t_object* b = nullptr) { return component(b)->getTextfieldComponent(); }
    TextfieldTextEditor* editor() { return field()->getEditor(); }
    // The pop-up exists only while the field is edited and is null afterwards. A pointer kept
    // across endEdit is stale, so tests that edit again must ask again.
    AutoCompletionComponent* completion() { return field()->getCompletion(); }
    // Moves, presses and releases at the middle of the field, in the coordinates of the peer's
    // component. The clock is moved on afterwards because tests click the same spot repeatedly,
    // and two close clicks would count as one double click.
    void clickField()
    {
        auto centre = peer()->getComponent().getLocalPoint(field(),
                                                           field()->getLocalBounds().getCentre());
        mouse(centre.toFloat(), {}, 0);
        mouse(centre.toFloat(), {}, juce::ModifierKeys::leftButtonModifier);
        mouse(centre.toFloat(), {}, 0);
        time += 1000;  // never a double click
    }
    void beginEditing()
    {
        clickField();
        ASSERT_NE(editor(), nullptr);
        ASSERT_NE(completion(), nullptr);
    }
    // Until the editor's notices posted so far, and those they post in
    // turn, have been handled: each round waits for a message posted after
    // them.
    void flush()
    {
        for (int round = 0; round < 3; round++) {
            // The flag is shared with the callback rather than held on the stack: if the wait
            // fails, this function returns while the message may still be queued, and the callback
            // then writes to memory it still owns.
            auto reached = std::make_shared<bool>(false);
            juce::MessageManager::callAsync([reached] { *reached = true; });
            ASSERT_TRUE(pump_until([reached] { return *reached; }));
        }
    }
    // With wait false the caller sees the state straight after the key, before the posted notices
    // are handled. The Down test needs this to catch text that the next notice replaces.
    void key(const juce::KeyPress& k, bool wait = true)
    {
        peer()->handleKeyPress(k);
        if (wait)
            flush();
    }
    // Sends one key per char and flushes after each, so completion runs letter by letter as for a
    // slow typist. The text must be ASCII, since each char is taken as a whole character.
    void type(const char* text)
    {
        for (const char* c = text; *c; c++)
            key(juce::KeyPress(*c, juce::ModifierKeys(), (juce::juce_wchar)*c));
    }
    std::string text() { return editor() ? editor()->getText().toStdString() : ""; }
    std::string highlighted() { return editor() ? editor()->getHighlightedText().toStdString() : ""; }
    // The rows of a section as the list paints them: text and detail.
    std::vector<std::string> rows(t_symbol* section)
    {
        // Stays empty both when there is no pop-up and when the section has no rows, so tests
        // check listBoxVisible first. Text and detail are joined by a blank: "@interval" and
        // "(float) - the period" become "@interval (float) - the period".
        std::vector<std::string> out;
        AutoCompletionComponent* c = completion();
        for (int r = 0; c && r < c->getNumRowsForSection(section); r++) {
            juce::Image icon;
            juce::String t, d;
            c->getSectionItem(section, r, icon, t, d);
            out.push_back((d.isEmpty() ? t : t + " " + d).toStdString());
        }
        return out;
    }
    // Compares the text without the detail, so "@interval" finds its row whatever type and
    // description follow. The result is the row within the section, not in the whole list, or -1
    // when there is none.
    int rowOf(t_symbol* section, const char* name)
    {
        AutoCompletionComponent* c = completion();
        for (int r = 0; c && r < c->getNumRowsForSection(section); r++) {
            juce::Image icon;
            juce::String t, d;
            c->getSectionItem(section, r, icon, t, d);
            if (t == name)
                return r;
        }
        return -1;
    }
    // A made-up single click without modifiers or drag, for calling sectionItemClicked directly.
    // It carries no useful position; clickRow is the way to test real hits.
    juce::MouseEvent anEvent(juce::Component* on)
    {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.f,
                                0.f, 0.f, 0.f, 0.f, on, on, juce::Time(), {}, juce::Time(), 1,
                                false);
    }
    // A click or double click on a row of the pop-up, through its own peer.
    void clickRow(int row, int clicks)
    {
        AutoCompletionComponent* c = completion();
        // The pop-up is a desktop window of its own, so the fixture's mouse(), which goes to the
        // view's peer, would not reach it.
        juce::ComponentPeer* p = c->getPeer();
        ASSERT_NE(p, nullptr);
        // The row's place is taken relative to the list box with scrolling counted in, then turned
        // into the pop-up's coordinates, which its peer expects.
        juce::Rectangle<int> r = c->getListBox()->getRowPosition(row, true);
        juce::Point<float> at =
            c->getLocalPoint(c->getListBox(), r.getCentre()).toFloat();
        for (int i = 0; i < clicks; i++) {
            // Each click is a press and a release, 20 ms apart. With clicks = 2 the presses come
            // at +20 and +60 ms, close enough for JUCE to count a double click. The last event has
            // no buttons, so the global modifiers end up clear.
            for (int buttons : {(int)juce::ModifierKeys::leftButtonModifier, 0}) {
                time += 20;
                juce::ModifierKeys::currentModifiers = juce::ModifierKeys(buttons);
                p->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                                    juce::ModifierKeys(buttons),
                                    juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, time);
            }
        }
        time += 1000;
    }

    TempTree tree;
    std::string file;
    t_object* box = nullptr;
};

// The sections by their place in the list, 0 to 2; there is no range check. The argument and
// attribute sections are named directly in the tests.
t_symbol* section(int i)
{
    static const char* names[] = {"text_completion", "name_matches", "descriptions_tags"};
    return S(names[i]);
}

TEST_F(CompletionWindow, TypedNamesFillInTheBestMatchHighlighted)
{
    // The saved text is what the user typed, without the filled-in part. For "metrob" the field
    // shows "metrobox" with "ox" highlighted, while "metrob" is saved.
    struct {
        const char* typed;
        const char* text;
        const char* highlight;
        const char* saved;
    } cases[] = {
        {"met", "metro", "ro", "met"},
        // Leading blanks are not queried and go with the filled-in name.
        {"  met", "metro", "ro", "met"},
        {"metrob", "metrobox", "ox", "metrob"},
        // Quotes, "@" and ";" are only text.
        {"q\"", "q\"uote", "uote", "q\""},
        {"x@", "x@y", "y", "x@"},
        {"semi;", "semi;colon", "colon", "semi;"},
    };
    ASSERT_NO_FATAL_FAILURE(open());
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(beginEditing());
        type(c.typed);
        ASSERT_TRUE(completion()->listBoxVisible()) << c.typed;
        EXPECT_EQ(text(), c.text) << c.typed;
        EXPECT_EQ(highlighted(), c.highlight) << c.typed;
        EXPECT_EQ(completion()->getSavedText().toStdString(), c.saved) << c.typed;
        EXPECT_TRUE(completion()->isAutoFilled()) << c.typed;
        key(juce::KeyPress(juce::KeyPress::escapeKey));
        // Ending the edit removes the pop-up, so the next case starts with a new one and carries
        // nothing over.
        component()->endEdit();
        ASSERT_EQ(field()->getCompletion(), nullptr) << "the pop-up goes with the editing";
    }
}

TEST_F(CompletionWindow, MetShowsTwoCompletionsAndBackspaceDoesNotRefill)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(beginEditing());
    type("met");
    AutoCompletionComponent* c = completion();
    ASSERT_TRUE(c->listBoxVisible());
    EXPECT_EQ(c->getSectionHeaderName(section(0)), "Text Completion");
    EXPECT_TRUE(c->getSectionHeaderShowItemCount(section(0)));
    EXPECT_EQ(rows(section(0)), (std::vector<std::string>{"metro - bangs at intervals", "metrobox"}));
    EXPECT_TRUE(c->isShowing());
    EXPECT_TRUE(c->isAlwaysOnTop());
    // The editor has to keep the focus, or the letters typed next would go to the list's window
    // instead of the text.
    EXPECT_TRUE(editor()->hasKeyboardFocus(false)) << "the pop-up never takes the keys";
    {
        juce::Image shot = c->createComponentSnapshot(c->getLocalBounds());
        viewtest_save_picture(shot, "completion-met.png");
        viewtest_save_picture(screen_image(), "completion-met-screen.png");
    }
    // The next letter replaces the highlight and completes again.
    type("r");
    // The field held "metro" with "ro" highlighted. Typing "r" replaces those two letters, giving
    // "metr", and completion adds the "o" again.
    EXPECT_EQ(text(), "metro");
    EXPECT_EQ(highlighted(), "o");
    // Backspace removes just the highlighted "o". Filling in again here would make it impossible
    // to delete a completed name, so the list stays but the text is left alone.
    key(juce::KeyPress(juce::KeyPress::backspaceKey));
    EXPECT_EQ(text(), "metr");
    EXPECT_EQ(highlighted(), "");
    EXPECT_FALSE(c->isAutoFilled());
    EXPECT_TRUE(c->listBoxVisible());
}

TEST_F(CompletionWindow, SpaceKeepsTheFilledNameAndArgumentsFollow)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(beginEditing());
    type("met");
    type(" ");
    // An ordinary key would replace the highlighted "ro" and leave "met ". The space instead
    // accepts the name, and the caret lands after it, at 5 + 1 = 6.
    EXPECT_EQ(text(), "metro ");
    EXPECT_EQ(editor()->getCaretPosition(), 6);
    AutoCompletionComponent* c = completion();
    // Mode 1 is expected after the name and a blank, where arguments come next; the attribute test
    // expects 2 once an "@" word is begun.
    EXPECT_EQ(c->getMode(), 1);
    ASSERT_TRUE(c->listBoxVisible());
    EXPECT_EQ(c->getSectionHeaderName(S("arguments")), "metro Arguments (3)");
    EXPECT_EQ(c->getSectionHeaderName(S("attributes")), "metro Attributes (5)");
    EXPECT_TRUE(c->isSectionOpen(S("arguments")));
    EXPECT_FALSE(c->isSectionOpen(S("attributes")));
    EXPECT_EQ(rows(S("arguments")),
              (std::vector<std::string>{"interval (float)", "count (float, required)", "label"}));
    {
        juce::Image shot = c->createComponentSnapshot(c->getLocalBounds());
        viewtest_save_picture(shot, "completion-arguments.png");
    }
}

TEST_F(CompletionWindow, MovingThePatcherWindowClosesTheListUntilTheNextKey)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(beginEditing());
    type("me");
    AutoCompletionComponent* c = completion();
    ASSERT_TRUE(c->listBoxVisible());
    juce::Component* top = canvas()->getTopLevelComponent();
    // The list is a separate window placed by screen position, so it would be left behind when the
    // patcher window moves. It is expected to close at once, without a flush.
    top->setTopLeftPosition(top->getPosition() + juce::Point<int>(60, 40));
    EXPECT_FALSE(c->listBoxVisible());
    EXPECT_FALSE(c->isOnDesktop());
    type("t");
    ASSERT_TRUE(c->listBoxVisible());
    const juce::Point<int> under =
        editor()->getScreenPosition() + juce::Point<int>(0, editor()->getHeight() + 4);
    // The position is worked out from the editor after the move, so a list that reopened at its
    // old place would fail here.
    EXPECT_EQ(c->getScreenPosition(), under);
}

TEST_F(CompletionWindow, EightNameMatchesShowFiveAndShowMore)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(beginEditing());
    type("met");
    AutoCompletionComponent* c = completion();
    ASSERT_TRUE(c->listBoxVisible());
    EXPECT_EQ(c->getNumRowsForSection(section(1)), 8);
    // The section reports all 8 names, but the list box holds its header and the first five, 6
    // rows. metro and metrobox are not among the 8, as they are in Text Completion already.
    EXPECT_EQ(c->getListBox()->sectionRowCount(section(1)), 1 + 5);
    EXPECT_TRUE(c->sectionShowsMoreOrLess(section(1)));
    EXPECT_EQ(c->getListBox()->sectionRowCount(section(0)), 1 + 2) << "Text Completion shows all";
}

TEST_F(CompletionWindow, DownPastTheLastRowPutsTheTypedTextBack)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(beginEditing());
    type("met");
    AutoCompletionComponent* c = completion();
    ASSERT_TRUE(c->listBoxVisible());
    const juce::KeyPress down(juce::KeyPress::downKey);
    key(down);
    EXPECT_EQ(text(), "metro") << "the first row fills in its name";
    // List row 0 is the section header, so the first name is row 1.
    EXPECT_EQ(c->getListBox()->getSelectedRow(0), 1);
    int presses = 1;
    const int rowsShown = c->getListBox()->getNumRows();
    // Goes on until nothing is selected. The bound on presses ends the loop should the selection
    // never clear, and the check after it then fails instead of the test hanging.
    while (c->getListBox()->getSelectedRow(0) >= 0 && presses <= rowsShown) {
        key(down, false);
        presses++;
        // Flushes only while a row is still selected. After the last Down the notice must stay
        // unhandled, since it would turn the restored "met" into "metro" before it can be checked.
        if (c->getListBox()->getSelectedRow(0) >= 0)
            flush();
    }
    EXPECT_LT(c->getListBox()->getSelectedRow(0), 0);
    EXPECT_EQ(text(), "met") << "the saved text is back";
    flush();
    // Its notice completes it as typing did.
    EXPECT_EQ(text(), "metro");
    EXPECT_EQ(highlighted(), "ro");
}

TEST_F(CompletionWindow, ADoubleClickCompletesAndEndsTheEditing)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(beginEditing());
    type("met");
    AutoCompletionComponent* c = completion();
    ASSERT_TRUE(c->listBoxVisible());
    int row = 0;
    // Turns row 1 of Text Completion, metrobox, into a row of the whole list, which counts headers
    // too.
    c->getListBox()->sectionAndRowToRow(section(0), 1, row);
    ASSERT_NO_FATAL_FAILURE(clickRow(row, 2));
    // The editing may end from a posted message, so this waits for the editor to go rather than
    // checking at once.
    ASSERT_TRUE(pump_until([&] { return editor() == nullptr; }));
    EXPECT_EQ(heard(), (std::vector<std::string>{"enter metrobox"}));
}

TEST_F(CompletionWindow, TheFirstSizeIsRowsAndTheUsersSizeStays)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(beginEditing());
    type("met");
    AutoCompletionComponent* c = completion();
    ASSERT_TRUE(c->listBoxVisible());
    // Headers of three sections, two names and five of eight.
    EXPECT_EQ(c->getListBox()->getNumRows(), 10);
    EXPECT_EQ(c->getContentComponent()->getWidth(), 350);
    EXPECT_EQ(c->getContentComponent()->getHeight(), 10 * 20 + 67);
    EXPECT_EQ(c->getHeight(), 10 * 20 + 67 + 20) << "the resizer's strip is below";
    // Below the editor, 4 pixels down.
    juce::Point<int> under = editor()->getScreenPosition() + juce::Point<int>(0, editor()->getHeight() + 4);
    EXPECT_EQ(c->getScreenPosition(), under);
    // The user drags the corner.
    c->setSize(500, 320);
    component()->endEdit();
    ASSERT_NO_FATAL_FAILURE(beginEditing());
    type("semi");
    // The first pop-up went with endEdit, so the pointer is fetched anew. "semi" gives fewer rows
    // than "met", yet the user's size holds: 320 less the 20 of the resizer's strip leaves 300 for
    // the content.
    c = completion();
    ASSERT_TRUE(c->listBoxVisible());
    EXPECT_EQ(c->getContentComponent()->getWidth(), 500);
    EXPECT_EQ(c->getContentComponent()->getHeight(), 300);
}

TEST_F(CompletionWindow, AttributesMatchTheirPrefixAndTheHeaderCountsAll)
{
    // "@int" keeps three of the five attributes in the responder's order. "@zz" keeps none, but
    // the list still shows with its headers, and the count in the header remains that of the
    // class, 5.
    struct {
        const char* typed;
        std::vector<std::string> rows;
    } cases[] = {
        {"metro @int", {"@interval (float) - the period", "@Interp (int)", "@intro"}},
        {"metro 5 @", {"@active (int) - on or off", "@interval (float) - the period",
                       "@Interp (int)", "@color (4 floats)", "@intro"}},
        {"metro @zz", {}},
    };
    ASSERT_NO_FATAL_FAILURE(open());
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(beginEditing());
        type(c.typed);
        AutoCompletionComponent* w = completion();
        EXPECT_EQ(w->getMode(), 2) << c.typed;
        ASSERT_TRUE(w->listBoxVisible()) << c.typed;
        EXPECT_EQ(rows(S("attributes")), c.rows) << c.typed;
        EXPECT_EQ(w->getSectionHeaderName(S("attributes")), "metro Attributes (5)") << c.typed;
        EXPECT_TRUE(w->isSectionOpen(S("attributes")));
        EXPECT_FALSE(w->isSectionOpen(S("arguments")));
        component()->endEdit();
    }
}

TEST_F(CompletionWindow, ChoosingAnAttributeReplacesTheLastAtWord)
{
    // The caret goes right after the name put in, not to the end of the text. In "metro @in 5" the
    // "@in" is replaced and the caret is at 6 + 9 = 15, before " 5". In the last case the "@a"
    // stays, and the caret is at 11 + 9 = 20. With no "@" word the name is added at the end.
    struct {
        const char* typed;
        const char* text;
        int caret;
    } cases[] = {
        {"metro ", "metro @interval", 15},
        {"metro @in 5", "metro @interval 5", 15},
        {"metro @a 1 @in", "metro @a 1 @interval", 20},
    };
    ASSERT_NO_FATAL_FAILURE(open());
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(beginEditing());
        type(c.typed);
        AutoCompletionComponent* w = completion();
        ASSERT_TRUE(w->listBoxVisible()) << c.typed;
        const int row = rowOf(S("attributes"), "@interval");
        ASSERT_GE(row, 0) << c.typed;
        w->sectionItemClicked(S("attributes"), row, anEvent(w));
        EXPECT_EQ(text(), c.text) << c.typed;
        EXPECT_EQ(editor()->getCaretPosition(), c.caret) << c.typed;
        // Lets the notices of the edit just made arrive; if the pop-up took them for typing, it
        // could change the text again.
        flush();
        EXPECT_EQ(text(), c.text) << "the window's own edit is not completed again";
        component()->endEdit();
    }
}

TEST_F(CompletionWindow, TheDescriptionLinkOpensTheReferencePageOfObjectsOnly)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(beginEditing());
    type("met");
    AutoCompletionComponent* c = completion();
    ASSERT_TRUE(c->listBoxVisible());
    // Selecting metro brings its description into the pane, where <o>metro</o> has become a link
    // whose href is "object metro".
    c->sectionItemClicked(section(0), 0, anEvent(c));
    MarkupComponent* pane = c->getContent()->getDescriptionPane();
    ASSERT_EQ(pane->getLayout()->getNumLinks(), 1);
    EXPECT_EQ(pane->getLayout()->getLink(0)->href, "object metro");
    {
        juce::Image shot = c->createComponentSnapshot(c->getLocalBounds());
        viewtest_save_picture(shot, "completion-description.png");
    }
    openrefpage_test_listen(heard_refpage);
    // A page opens only for the word "object" followed by a name. Quotes keep a name with a blank
    // and a semicolon in one piece: "a b;" arrives whole and without its quotes.
    struct {
        const char* href;
        std::vector<std::string> opened;
    } cases[] = {
        {"object metro", {"metro"}}, {"object", {}}, {"help metro", {}}, {"", {}},
        {"object \"a b;\"", {"a b;"}},
    };
    for (const auto& k : cases) {
        refpages().clear();
        pane->linkClicked(pane->getLayout(), k.href);
        EXPECT_EQ(refpages(), k.opened) << k.href;
    }
}

TEST_F(CompletionWindow, ABoxOrViewFreedWhileThePopUpShows)
{
    // The box is freed in the first pass and the view in the second. Each pass must leave a box
    // and no view behind, as open() makes a new view.
    for (bool freeView : {false, true}) {
        ASSERT_NO_FATAL_FAILURE(open());
        ASSERT_NO_FATAL_FAILURE(beginEditing());
        type("met");
        // A SafePointer turns null when its component is deleted, so the test can see that the
        // pop-up is gone without touching freed memory.
        juce::Component::SafePointer<AutoCompletionComponent> c(completion());
        ASSERT_TRUE(c && c->listBoxVisible());
        if (freeView) {
            object_free(view);
            view = nullptr;
        } else {
            object_free(box);
            // The next pass needs a box to click, so the freed one is replaced by another at the
            // same place.
            box = viewtest_makebox(p.obj, viewtest_boxdict("actestbox", "t", 40, 40, 160, 24));
        }
        EXPECT_FALSE(c) << (freeView ? "view" : "box");
        // Messages posted by the typing may still be queued when their box or view is gone;
        // handling them now shows that they do not reach the deleted components.
        flush();
        if (view) {
            object_free(view);
            view = nullptr;
        }
    }
}

// An object box's own responder, in a view that starts unlocked: the view's
// insertion asks for completion at once when told to.
TEST_F(CompletionWindow, InsertingAnObjectBoxCompletesWhenAsked)
{
    ASSERT_NO_FATAL_FAILURE(open(true));
    // Both boxes get "met"; they differ in the flag and in their place, at y = 120 and y = 160, so
    // they do not overlap. The editor and pop-up exist either way, but the list is to show at once
    // only when ask is 1.
    for (long ask : {0L, 1L}) {
        t_atom a;
        atom_setsym(&a, S("met"));
        t_object* made = patcherview_inserttextobj_autocomplete(rec(view), 1, &a,
                                                                t_pt{40, 120 + 40.0 * ask}, ask);
        ASSERT_NE(made, nullptr);
        TextfieldComponent* f = field(made);
        ASSERT_NE(f->getEditor(), nullptr);
        ASSERT_NE(f->getCompletion(), nullptr) << "object boxes hand out their responder";
        EXPECT_EQ(f->getCompletion()->listBoxVisible(), ask != 0) << ask;
        component(made)->endEdit();
    }
}

}  // namespace
