// inlet_menu_test.cpp: the menu a click on an inlet opens: the headed lists
// of what the box understands, the actions after them, the texts of message
// entries, the colour icons, and the box a chosen entry makes.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dataview/quickref.h"
#include "kiv/dictionary.h"
#include "kiv/inlets.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/object_attributes.h"
#include "kiv/symbols.h"
#include "patcher/box_internal.h"
#include "shell/jdialog.h"
#include "view/patcher_component.h"
#include "view/textfield_component.h"
#include "view/textfield_editor.h"
#include "view/view_fixture.h"

namespace {

// Builds the menu for a test box into a record, flattens the JUCE menu into rows and compares
// their texts and ids, or passes a chosen message name to the code that makes a message box. Small
// classes registered at run time supply boxes whose messages and attributes are known exactly. A
// record is filled by the build call and has to outlive any use of the ids it gave, as choosing an
// entry reads it again. The tests with a shown view go further, checking the text editor that
// opens and a box freed while its menu is up.
struct Row {
    bool header;
    int id;
    std::string text;
};

// Walks the top level of the menu in display order; the iterator does not descend into submenus.
std::vector<Row> rows_of(t_jpopupmenu* m)
{
    std::vector<Row> rows;
    auto* menu = (juce::PopupMenu*)jpopupmenu_getjucemenu(m);
    for (juce::PopupMenu::MenuItemIterator it(*menu); it.next();) {
        const auto& item = it.getItem();
        // Separators are dropped so that a position in the result counts headers and entries only,
        // which lets a test find the actions by counting back from the end.
        if (item.isSeparator)
            continue;
        rows.push_back({item.isSectionHeader, item.itemID, item.text.toStdString()});
    }
    return rows;
}

// Keeps the menu's order, so comparing the whole vector checks which sections exist and how they
// follow one another.
std::vector<std::string> headers_of(const std::vector<Row>& rows)
{
    std::vector<std::string> out;
    for (const Row& r : rows)
        if (r.header)
            out.push_back(r.text);
    return out;
}

// A record the tests own, its icons released with it.
struct Record {
    // The memory starts zeroed, so a record that no call has filled still holds null entries and a
    // total of 0 when it is cleared.
    Record() : r((t_quickref_record*)sysmem_newptrclear((long)sizeof(t_quickref_record))) {}
    ~Record()
    {
        // Clearing reads the record to find what it holds, so it has to come before the memory is
        // given back.
        quickref_record_clear(r);
        sysmem_freeptr(r);
    }
    t_quickref_record* r;
};

// An object with messages of chosen argument types: "pair" takes two ints,
// "mix" an int and an optional float, "go" nothing.
struct t_talker {
    // The object header must stay the first member, because pointers to this struct and to
    // t_object are cast to each other.
    t_object ob;
    // Backs the "depth" attribute, which reaches it by its offset in the struct.
    t_atom_long depth;
};

// The handlers are empty because the tests look at the argument types they are registered with and
// never at their effect.
void talker_pair(t_talker*, long, long) {}
void talker_mix(t_talker*, long, double) {}
void talker_go(t_talker*) {}

// Declared ahead because the constructor allocates from this class, while the function that builds
// the class names the constructor.
t_class* talker_class();

void* talker_new(t_symbol*, long, t_atom*)
{
    auto* x = (t_talker*)object_alloc(talker_class());
    // The inlet gives the cord from a chosen message box something to end at.
    if (x)
        inlet_new(x, nullptr);
    return x;
}

t_class* talker_class()
{
    // The static runs the lambda on the first call and later calls return the same class, so tests
    // can call this freely. They do so before naming "qrtest_talker" in a box, since the name is
    // known only once the class is registered.
    static t_class* c = [] {
        t_class* k = class_new("qrtest_talker", (method)talker_new, nullptr,
                               (long)sizeof(t_talker), nullptr, A_GIMME, 0);
        // The argument types end with a 0; leaving it out would make the call read past its
        // arguments.
        class_addmethod(k, (method)talker_pair, "pair", A_LONG, A_LONG, 0);
        class_addmethod(k, (method)talker_mix, "mix", A_LONG, A_DEFFLOAT, 0);
        class_addmethod(k, (method)talker_go, "go", 0);
        // Declared as "long" here, the attribute appears in the menu as "[int]".
        class_addattr(k, attr_offset_new("depth", gensym("long"), 0, nullptr, nullptr,
                                         (long)offsetof(t_talker, depth)));
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

// Allocates the object without running talker_new and without a box round it, so the caller has to
// free it.
t_object* new_talker() { return (t_object*)object_alloc(talker_class()); }

// Saves the box into a fresh dictionary and reads "text" back, so the tests compare what a saved
// patcher would hold. A box that saves no text gives an empty string.
std::string saved_text(t_object* box)
{
    t_dictionary* d = dictionary_new();
    jbox_appendtodictionary((t_jbox*)box, d);
    const char* text = nullptr;
    // The text is copied into the string before the dictionary is freed, so the result does not
    // depend on the dictionary's memory.
    std::string out = dictionary_getstring(d, gensym("text"), &text) == 0 && text ? text : "";
    object_free(d);
    return out;
}

// The view tests' box has only box attributes, which the plain menu leaves
// out: messages and actions remain.
TEST(InletMenu, ListsWhatTheBoxUnderstandsThenActionsNamingIt)
{
    ViewPatcher p;
    t_object* box = p.box("a", 100, 100, 80, 30, juce::Colours::orange);
    Record rec;
    t_jpopupmenu* m = quickref_inletmenu_build(box, 0, 1, rec.r);
    ASSERT_NE(m, nullptr);
    const std::vector<Row> rows = rows_of(m);
    EXPECT_EQ(headers_of(rows), (std::vector<std::string>{"Messages:", "Actions:"}));
    // Guards the subtraction below: with fewer than four rows the unsigned index would wrap round.
    ASSERT_GE(rows.size(), 4u);
    const std::vector<std::string> actions = {
        "Open viewtestbox Help File", "Open viewtestbox Reference",
        "Search for viewtestbox in File Browser", "Send Message..."};
    for (size_t i = 0; i < actions.size(); i++) {
        // Picks the last four rows: with 7 rows in the menu, i = 0 reads row 3 and i = 3 reads row
        // 6.
        const Row& r = rows[rows.size() - actions.size() + i];
        EXPECT_EQ(r.text, actions[i]);
        // Action ids carry on after the record's entries: a total of 5 gives the four actions the
        // ids 6 to 9.
        EXPECT_EQ(r.id, rec.r->total + 1 + (int)i);
    }
    jpopupmenu_destroy(m);
}

TEST(InletMenu, ReadOnlyAttributesJoinWithTheirMarkWhenAsked)
{
    ViewPatcher p;
    t_object* box = p.box("a", 100, 100, 80, 30, juce::Colours::orange);
    Record plain, all;
    t_jpopupmenu* m = quickref_inletmenu_build(box, 1, 1, plain.r);
    // The value 1 brings in the attributes of this box; 3 also brings in the read-only ones.
    t_jpopupmenu* n = quickref_inletmenu_build(box, 3, 1, all.r);
    ASSERT_TRUE(m && n);
    const std::vector<Row> rows = rows_of(m);
    EXPECT_EQ(headers_of(rows),
              (std::vector<std::string>{"Attributes:", "Messages:", "Actions:"}));
    // Every attribute item is indented and settable, in order.
    bool inattrs = false;
    std::string last;
    for (const Row& r : rows) {
        if (r.header) {
            // Each header switches the checks on or off, so they apply only to the rows between
            // "Attributes:" and the next header.
            inattrs = r.text == "Attributes:";
            continue;
        }
        if (!inattrs)
            continue;
        // rfind with position 0 can match only at the start, which makes this a test for the
        // prefix of four spaces.
        ASSERT_EQ(r.text.rfind("    ", 0), 0u) << r.text;
        // The name runs from the fifth character to the next space: in "    depth [int]" the space
        // is at 9, so 5 characters from 4 give "depth".
        const std::string name = r.text.substr(4, r.text.find(' ', 4) - 4);
        EXPECT_TRUE(object_attr_usercanset(box, gensym(name.c_str()))) << r.text;
        // The comparison is strict, so a repeated entry fails as well as one out of order. The
        // empty string held at first sorts before any entry.
        EXPECT_LT(last, r.text);
        last = r.text;
    }

    long gets = 0;
    // The mark is six characters long. The size check comes first because subtracting 6 from a
    // shorter length would wrap round.
    for (const Row& r : rows_of(n))
        if (r.text.size() > 6 && r.text.compare(r.text.size() - 6, 6, " (get)") == 0)
            gets++;
    for (const Row& r : rows)
        EXPECT_EQ(r.text.find(" (get)"), std::string::npos) << r.text;
    // Without at least one marked entry in the larger menu, the absence of marks in the smaller
    // one would prove little.
    EXPECT_GT(gets, 0);
    EXPECT_GT(all.r->total, plain.r->total);
    jpopupmenu_destroy(m);
    jpopupmenu_destroy(n);
}

TEST(InletMenu, AnObjectBoxListsItsBoxPartFirstWhenAsked)
{
    // Registers the class, so that the text of the new box finds it by name.
    talker_class();
    ViewPatcher p;
    t_object* box = make_box_text(p.obj, "t", "qrtest_talker", 100, 200);
    ASSERT_NE(box, nullptr);
    Record plain, both;
    t_jpopupmenu* m = quickref_inletmenu_build(box, 0, 1, plain.r);
    t_jpopupmenu* n = quickref_inletmenu_build(box, 3, 1, both.r);
    ASSERT_TRUE(m && n);
    // Even with the value 0 there is an "Attributes:" section here, because "depth" belongs to the
    // object and not to its box.
    EXPECT_EQ(headers_of(rows_of(m)),
              (std::vector<std::string>{"Attributes:", "Messages:", "Actions:"}));
    EXPECT_EQ(headers_of(rows_of(n)),
              (std::vector<std::string>{"Box Attributes:", "Box Messages:", "Attributes:",
                                        "Messages:", "Actions:"}));
    EXPECT_GT(both.r->boxcount, 0);
    // These positions in the record rise in the order the sections are shown: box attributes, box
    // messages, then the object's attributes.
    EXPECT_LT(both.r->boxattributes, both.r->boxmessages);
    EXPECT_LT(both.r->boxmessages, both.r->objectattributes);
    jpopupmenu_destroy(m);
    jpopupmenu_destroy(n);
}

TEST(InletMenu, AFrozenAttributeShowsItsFrozenValue)
{
    talker_class();
    ViewPatcher p;
    t_object* box = make_box_text(p.obj, "t", "qrtest_talker", 100, 200);
    ASSERT_NE(box, nullptr);
    // The attribute lives on the object inside the box, so both the setting and the freezing
    // address that object.
    t_object* o = jbox_get_object(box);
    object_attr_setlong(o, gensym("depth"), 3);
    // Freezing takes the value held at that moment, so 3 has to be set first.
    ASSERT_EQ(object_attr_freeze(o, gensym("depth"), 1), 0);
    Record rec;
    t_jpopupmenu* m = quickref_inletmenu_build(box, 0, 1, rec.r);
    ASSERT_NE(m, nullptr);
    // Stays empty if no row starts with the name, and the comparison below then fails.
    std::string depth;
    for (const Row& r : rows_of(m))
        if (r.text.rfind("    depth", 0) == 0)
            depth = r.text;
    // The current value stands in parentheses and the frozen one in braces.
    EXPECT_EQ(depth, "    depth [int] (val = 3) {3}");
    jpopupmenu_destroy(m);
}

struct MessageText {
    const char* selector;
    const char* entry;
};

TEST(InletMenu, MessageEntriesNameTheirArgumentTypes)
{
    t_object* o = new_talker();
    // Sized to the most entries a list may have, so there is room whatever number the object
    // reports.
    std::vector<t_symbol*> entries(QUICKREF_MAXENTRIES);
    long count = 0;
    object_obex_quickref_extended(o, 0x174, &count, entries.data(), nullptr);
    // A message without arguments gets no brackets but keeps the space after its name. An optional
    // float shows its default inside its own brackets.
    const MessageText cases[] = {
        {"pair", "    pair [int, int]"},
        {"mix", "    mix [int, float [0.0]]"},
        {"go", "    go "},
    };
    for (const MessageText& c : cases) {
        bool found = false;
        // Searches the whole list, so the entry's place among the others does not matter.
        for (long i = 0; i < count; i++)
            found = found || std::string(entries[(size_t)i]->name) == c.entry;
        EXPECT_TRUE(found) << c.selector;
    }
    // No patcher owns this object, so the test frees it.
    object_free(o);
}

TEST(InletMenu, AColourWithAlphaGetsATwoTriangleIcon)
{
    t_jrgba half{1, 0, 0, 0.5};
    t_jsurface* s = jbox_quickref_makecoloricon(&half);
    ASSERT_NE(s, nullptr);
    t_jrgba upper{0, 0, 0, 0}, lower{0, 0, 0, 0};
    // The pixel at (2, 2) lies in the upper left triangle, which shows the colour opaque, and (10,
    // 10) lies in the lower right one, which keeps the alpha of 0.5.
    jgraphics_image_surface_get_pixel(s, 2, 2, &upper);
    jgraphics_image_surface_get_pixel(s, 10, 10, &lower);
    EXPECT_NEAR(upper.alpha, 1, 0.02);
    EXPECT_NEAR(upper.red, 1, 0.02);
    EXPECT_NEAR(lower.alpha, 0.5, 0.02);
    // The caller owns the surface, so it goes before the variable takes the next one.
    jgraphics_surface_destroy(s);

    t_jrgba full{0, 0, 1, 1};
    s = jbox_quickref_makecoloricon(&full);
    jgraphics_image_surface_get_pixel(s, 10, 10, &lower);
    // With an alpha of 1 the lower triangle is opaque too.
    EXPECT_NEAR(lower.alpha, 1, 0.02);
    EXPECT_NEAR(lower.blue, 1, 0.02);
    jgraphics_surface_destroy(s);
}

// An object of more attributes than the record holds: the list stops at its
// last entry instead of running past it.
struct t_crowd {
    t_object ob;
    t_atom_long value;
};

t_class* crowd_class()
{
    static t_class* c = [] {
        // The class has no constructor, as its object comes straight from object_alloc and is
        // never made by name.
        t_class* k = class_new("qrtest_crowd", nullptr, nullptr, (long)sizeof(t_crowd), nullptr,
                               0, 0);
        // The names run from "many0" to "many599", and all the attributes share one field because
        // only their number matters.
        for (int i = 0; i < 600; i++) {
            const std::string name = "many" + std::to_string(i);
            class_addattr(k, attr_offset_new(name.c_str(), gensym("long"), 0, nullptr, nullptr,
                                             (long)offsetof(t_crowd, value)));
        }
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

TEST(InletMenu, SixHundredAttributesFillTheRecordAndNoMore)
{
    auto* x = (t_object*)object_alloc(crowd_class());
    ASSERT_NE(x, nullptr);
    Record rec;
    long count = 0;
    object_obex_quickref_extended(x, 0x40 | 0x20, &count, rec.r->entries, rec.r->icons);
    // The call reports its count in a separate variable, so the total is copied into the record by
    // hand before its destructor clears it.
    rec.r->total = count;
    // The count must be the limit itself and not 600, since code that walks the entries trusts it.
    EXPECT_EQ(count, (long)QUICKREF_MAXENTRIES);
    for (long i = 0; i < count; i++)
        EXPECT_NE(rec.r->entries[i], nullptr) << i;
    object_free(x);
}

// "Send Message..." asks for the message; under the tests' dialog
// suppression nothing is asked and the object hears nothing.
TEST(InletMenu, SendMessageUnderDialogSuppressionSendsNothing)
{
    ViewPatcher p;
    t_object* box = p.box("a", 100, 100, 80, 30, juce::Colours::orange);
    t_object* v = p.view();
    ASSERT_NE(v, nullptr);
    // The switch is global, so its earlier value is put back for the tests that follow.
    const long was = g_kiv_testing_dialogsuppress;
    g_kiv_testing_dialogsuppress = 1;
    // Entries left by earlier activity would otherwise look like a message sent here.
    viewtest_log().clear();
    Record rec;
    t_jpopupmenu* m = quickref_inletmenu_build(box, 0, 1, rec.r);
    ASSERT_NE(m, nullptr);
    const std::vector<Row> rows = rows_of(m);
    // The id is looked up by text because it depends on how many entries come before the actions;
    // -1 means the row was not found.
    int send = -1;
    for (const Row& r : rows)
        if (r.text == "Send Message...")
            send = r.id;
    ASSERT_NE(send, -1);
    quickref_inletmenu_act(rec.r, v, 1, send);
    EXPECT_TRUE(viewtest_log().empty());
    jpopupmenu_destroy(m);
    g_kiv_testing_dialogsuppress = was;
}

struct Chosen {
    const char* selector;
    const char* text;
};

TEST(InletMenu, AChosenMessageMakesAConnectedMessageBoxAboveTheBox)
{
    talker_class();
    // The selector's declared arguments become numbered placeholders: two ints give "$1 $2" and
    // none gives the bare name. A name the object does not know gets a single "$1".
    const Chosen cases[] = {
        {"pair", "pair $1 $2"},
        {"go", "go"},
        {"unknown", "unknown $1"},
    };
    for (const Chosen& c : cases) {
        // A new patcher for each case keeps the expected cord count at 1.
        ViewPatcher p;
        t_object* box = make_box_text(p.obj, "t", "qrtest_talker", 100, 200);
        ASSERT_NE(box, nullptr);
        // Makes sure the box really holds the test object, as the texts expected below depend on
        // its declared messages.
        ASSERT_EQ(object_classname(jbox_get_object(box)), gensym("qrtest_talker"));
        // No view is passed, so the box is made without a text editor being opened on it.
        t_object* made = jbox_quickref_makeobject(box, nullptr, 0, gensym(c.selector));
        ASSERT_NE(made, nullptr) << c.selector;
        t_rect r{0, 0, 0, 0}, b{0, 0, 0, 0};
        jbox_get_patching_rect(made, &r);
        jbox_get_patching_rect(box, &b);
        EXPECT_EQ(r.x, b.x) << c.selector;
        // The message box shares the left edge and sits 30 higher: for a box at y 200 it is at
        // 170.
        EXPECT_EQ(r.y, b.y - 30) << c.selector;
        EXPECT_EQ(object_classname(made), gensym("message")) << c.selector;
        EXPECT_EQ(saved_text(made), c.text) << c.selector;
        EXPECT_EQ(cord_count(p.obj), 1) << c.selector;
    }
}

struct InletMenuShown : ShownViewTest {};

TEST_F(InletMenuShown, AMessageWithArgumentsStartsEditingWithTheArgumentsHighlighted)
{
    talker_class();
    openView(true);
    t_object* box = make_box_text(p.obj, "t", "qrtest_talker", 100, 200);
    ASSERT_NE(box, nullptr);
    t_object* made = jbox_quickref_makeobject(box, view, 0, gensym("pair"));
    ASSERT_NE(made, nullptr);
    // The view's "editbox" attribute names the box being edited, here the new one.
    EXPECT_EQ(object_attr_getobj(view, gensym("editbox")), made);
    BoxComponent* bc = canvas()->boxComponentFromBox(made);
    ASSERT_TRUE(bc && bc->getTextfieldComponent());
    TextfieldTextEditor* editor = bc->getTextfieldComponent()->getEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getText().toStdString(), "pair $1 $2");
    // The selector stays outside the highlight, so typing replaces just the placeholders.
    EXPECT_EQ(editor->getHighlightedText().toStdString(), "$1 $2");

    // A message without arguments is made whole, not edited.
    object_method(view, gensym("endeditbox"));
    t_object* plain = jbox_quickref_makeobject(box, view, 0, gensym("go"));
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(object_attr_getobj(view, gensym("editbox")), plain);
}

// Frees the box once the menu shows, then chooses the first item.
struct FreeThenChoose : MenuWatcher<FreeThenChoose> {
    t_object* box = nullptr;
    bool ran = false;
    void act(juce::Component* menu)
    {
        ran = true;
        // The box goes first and the keys follow, so the choice arrives when the menu's box no
        // longer exists.
        object_free(box);
        // The down key highlights the first item and the return key chooses it.
        menu->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
        menu->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    }
};

TEST_F(InletMenuShown, ABoxFreedWhileItsMenuIsOpenTakesNoChoice)
{
    talker_class();
    openView(true);
    t_object* box = make_box_text(p.obj, "t", "qrtest_talker", 100, 200);
    ASSERT_NE(box, nullptr);
    auto watch = std::make_shared<FreeThenChoose>();
    watch->box = box;
    // Posted before the menu is shown, because the watcher has to act while the call below is
    // still running.
    watch->post();
    jbox_quickref_show(box, view, 0, 0);
    watch->done = true;
    // Without this check the test would pass even if the menu never opened.
    EXPECT_TRUE(watch->ran);
    // An empty patcher shows both that the old box is gone and that the choice made no message
    // box.
    EXPECT_EQ(jpatcher_get_firstobject(p.obj), nullptr);
    EXPECT_EQ(cord_count(p.obj), 0);
}

}  // namespace
