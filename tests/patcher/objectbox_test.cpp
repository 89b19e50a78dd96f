// objectbox_test.cpp: object boxes made in a patcher from box dictionaries,
// as a patcher file or a paste makes them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kernel/creation_internal.h"
#include "kernel/dispatch_internal.h"
#include "kiv/attr_access.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/string_object.h"
#include "files/userhistory_internal.h"
#include "patcher/box_internal.h"
#include "patcher/objectbox_internal.h"
#include "patcher/textfield_internal.h"
#include "support/patch_fixture.h"

namespace {

// Makes object boxes from box dictionaries and checks the object each one holds, the text it shows
// and saves, and what happens when new text is entered. Three small classes help: a box that is
// its own object, an object with one saved attribute, and a receiver that takes a patcher's place
// for "replace". Each is registered on first use and kept in a static pointer, so no test depends
// on another having run. The fixture builds patchers and box entries; make() uses up the entry it
// gets, and TearDown frees the patchers.
t_symbol* sym(const char* s) { return gensym(s); }

// A user-interface class of the test's own: a bare box that shows itself.
struct TestKnob {
    // Must stay the first member, because the same pointer is used as a TestKnob, a t_jbox and a
    // t_object.
    t_jbox b;
};

t_class* s_knob_class = nullptr;

void* testknob_new(t_symbol*, long argc, t_atom* argv)
{
    t_dictionary* d = object_dictionaryarg(argc, argv);
    // Without a box dictionary nothing is allocated and the constructor returns null.
    auto* x = d ? (TestKnob*)object_alloc(s_knob_class) : nullptr;
    if (!x)
        return nullptr;
    if (jbox_new(&x->b, 0, argc, argv) != 0) {
        object_free(x);
        return nullptr;
    }
    // The box is its own object, so firstin points back at it instead of at a separate held
    // object.
    x->b.firstin = (t_object*)x;
    // Attributes from the dictionary are applied after jbox_new has set the box up, and jbox_ready
    // comes last, when they are in place.
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void testknob_free(TestKnob* x) { jbox_free(&x->b); }

void testknob_initclass()
{
    // A second call returns at once, so the class is registered a single time however many tests
    // ask for it.
    if (s_knob_class)
        return;
    t_class* c = class_new("testknob", (method)testknob_new, (method)testknob_free,
                           sizeof(TestKnob), nullptr, A_GIMME, 0);
    // Marks the class as one whose constructor takes a box dictionary, which testknob_new insists
    // on. It is set before the class is registered.
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_register(gensym("box"), c);
    s_knob_class = c;
}

// A box class of the test's own that saves one attribute (default 0) and
// writes old-style "save" text.
struct Saver {
    // The object header has to come first, since the tests cast a held t_object pointer to Saver.
    t_object ob;
    t_atom_long level;
};

t_class* s_saver_class = nullptr;

// Arguments are ignored on purpose of the round trip below: a level other than 0 in a new object
// can only have come from its saved attributes, not from the "save" text.
void* saver_new(t_symbol*, long, t_atom*) { return object_alloc(s_saver_class); }

// Adds "#N saver" and the current level to the buffer b, for example "#N saver 5" when level is 5.
void saver_save(Saver* x, void* b)
{
    t_atom a[3];
    atom_setsym(a, gensym("#N"));
    atom_setsym(a + 1, gensym("saver"));
    atom_setlong(a + 2, x->level);
    binbuf_insert(b, nullptr, 3, a);
}

void saver_initclass()
{
    if (s_saver_class)
        return;
    t_class* c = class_new("saver", (method)saver_new, nullptr, sizeof(Saver), nullptr, A_GIMME, 0);
    // The attribute reads and writes the level field directly through its offset, with no getter
    // or setter, so a test can change the field and the save code sees it.
    class_addattr(c, attr_offset_new("level", gensym("long"), 0, nullptr, nullptr,
                                     offsetof(Saver, level)));
    // "save" asks for the attribute to be written with the box, and the default of 0 lets a value
    // equal to it be left out.
    class_attr_addattr_parse(c, "level", "save", "long", 0, "1");
    class_attr_addattr_parse(c, "level", "default", "long", 0, "0");
    // A_CANT keeps "save" from being sent as an ordinary message; its argument is a raw buffer
    // pointer that only C code can supply.
    class_addmethod(c, (method)saver_save, "save", A_CANT, 0);
    class_register(gensym("box"), c);
    s_saver_class = c;
}

// Stands in for a patcher's "replace": keeps a copy of the template box entry
// and the box it was asked to replace.
struct Replacer {
    t_object ob;
    // A copy that belongs to the test, which frees it itself, since the class has no free method.
    t_dictionary* box;
    // Borrowed, and used only to compare it with the box that was retyped.
    t_object* replaced;
};

t_class* s_replacer_class = nullptr;

// Expects two arguments, the template dictionary and then the box to replace. The template has the
// shape of a patcher file: a "boxes" array whose first entry holds the "box" dictionary.
t_kiv_err replacer_replace(Replacer* x, t_symbol*, long ac, t_atom* av)
{
    t_dictionary* d = ac >= 2 ? (t_dictionary*)atom_getobj(av) : nullptr;
    long n = 0;
    t_atom* boxes = nullptr;
    t_dictionary* entry = nullptr;
    t_dictionary* box = nullptr;
    // The getters return 0 on success, so a nonzero result ends the chain. Each step uses what the
    // one before it found, so their order matters.
    if (!d || dictionary_getatoms(d, gensym("boxes"), &n, &boxes) || n < 1 ||
        !(entry = (t_dictionary*)atom_getobj(boxes)) ||
        dictionary_getdictionary(entry, gensym("box"), (t_object**)&box) || !box)
        return -1;
    // Copied because the template is the sender's and need not outlive this call, while the test
    // reads it afterwards.
    x->box = dictionary_new();
    dictionary_clone_to_existing(box, x->box);
    x->replaced = (t_object*)atom_getobj(av + 1);
    return 0;
}

Replacer* replacer_new()
{
    // The class is made on the first call and reused after that.
    if (!s_replacer_class) {
        s_replacer_class = class_new("test_replacer", nullptr, nullptr, sizeof(Replacer), nullptr, 0);
        class_addmethod(s_replacer_class, (method)replacer_replace, "replace", A_GIMME, 0);
        class_register(gensym("nobox"), s_replacer_class);
    }
    return (Replacer*)object_alloc(s_replacer_class);
}

class ObjectBox : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Runs after the test body, so Patch objects local to a test, with their cords to held
        // objects, are already gone.
        for (t_object* p : patchers_)
            object_free(p);
    }

    // A patcher with #-arguments given as text ("7 foo").
    t_object* make_patcher(const char* arguments = nullptr)
    {
        t_dictionary* d = dictionary_new();
        if (arguments) {
            // Starting from a zero count and a null pointer makes atom_setparse allocate the
            // array, which is freed here once the dictionary has the atoms.
            long ac = 0;
            t_atom* av = nullptr;
            atom_setparse(&ac, &av, arguments);
            dictionary_appendatoms(d, sym("arguments"), ac, av);
            sysmem_freeptr(av);
        }
        t_atom a;
        atom_setobj(&a, d);
        auto* p = (t_object*)object_new_typed(sym("nobox"), sym("jpatcher"), 1, &a);
        object_free(d);
        // A patcher that could not be made is not recorded, so TearDown has no null pointer to
        // free.
        if (p)
            patchers_.push_back(p);
        return p;
    }

    // The box entry of an object box; `more` adds keys to it.
    static t_dictionary* entry(const char* text)
    {
        t_dictionary* d = dictionary_new();
        dictionary_appendsym(d, sym("kivclass"), sym("newobj"));
        dictionary_appendstring(d, sym("text"), text);
        // Left, top, width and height. The retyping tests look for 10 and 20 again as the position
        // of the new box.
        t_atom rect[4];
        atom_setfloat(rect, 10.);
        atom_setfloat(rect + 1, 20.);
        atom_setfloat(rect + 2, 60.);
        atom_setfloat(rect + 3, 22.);
        dictionary_appendatoms(d, sym("patching_rect"), 4, rect);
        return d;
    }

    // Makes the box as the patcher's paste does for a class that takes its
    // box dictionary: "#P" names the patcher while the box is made.
    static t_jbox* make(t_object* patcher, t_dictionary* box)
    {
        // By reference, so freeing the entry below leaves the patcher alone. The entry itself is
        // used up here even when no box comes back, and callers must not touch it again.
        dictionary_appendobject_flags(box, sym("#P"), patcher, OBJ_FLAG_REF);
        t_atom a;
        atom_setobj(&a, box);
        auto* made = (t_jbox*)object_new_typed(sym("box"), sym("newobj"), 1, &a);
        object_free(box);
        return made;
    }
    t_jbox* make(t_object* patcher, const char* text) { return make(patcher, entry(text)); }

    static std::string boxtext(t_jbox* b)
    {
        return b && b->textfield ? textfield_getptr((t_textfield*)b->textfield) : "(none)";
    }

    // The "text" the box writes when its patcher is saved.
    static std::string savedtext(t_jbox* b)
    {
        t_dictionary* d = dictionary_new();
        jbox_appendtodictionary(b, d);
        const char* text = nullptr;
        // A missing text gives "" here, not "(none)" as in boxtext. The string is copied before
        // its dictionary is freed.
        std::string result = dictionary_getstring(d, sym("text"), &text) == 0 && text ? text : "";
        object_free(d);
        return result;
    }

    // Collects posted lines for the whole test, so the tests that compare them call clear() first
    // to drop what their setup may have posted.
    PostCapture capture_;
    std::vector<t_object*> patchers_;
};

TEST_F(ObjectBox, MakesItsObjectThroughTheClassFactory)
{
    t_object* p = make_patcher();
    ASSERT_NE(p, nullptr);
    t_jbox* b = make(p, "+ 5");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(object_classname(b), sym("newobj"));
    ASSERT_NE(b->firstin, nullptr);
    EXPECT_EQ(object_classname(b->firstin), sym("+"));
    EXPECT_FALSE(jbox_get_bogus(b));
    EXPECT_EQ(boxtext(b), "+ 5");

    // The held object knows its box and patcher.
    t_object* box = nullptr;
    // The object finds its box under "#B", the reverse of the box's firstin.
    object_obex_lookup(b->firstin, sym("#B"), &box);
    EXPECT_EQ(box, (t_object*)b);
    EXPECT_EQ(b->patcher, p);

    // The box's inlets and outlets are the object's.
    EXPECT_EQ(jbox_numinlets(b), inlet_count(b->firstin));
    EXPECT_EQ(jbox_numoutlets(b), outlet_count(b->firstin));
    // The counts are also checked as plain numbers, since the two comparisons above would pass if
    // both sides were wrong in the same way.
    EXPECT_EQ(jbox_numinlets(b), 2);
    EXPECT_EQ(jbox_numoutlets(b), 1);

    Patch patch;
    t_object* out = patch.probe("out");
    // The cord starts at the held object, not at the box around it: 3 goes in, 5 is added, 8 comes
    // out.
    patch.connect(b->firstin, 0, out);
    patch.send(b->firstin, "3");
    EXPECT_EQ(patch.take(), (std::vector<std::string>{"out: int 8"}));
}

TEST_F(ObjectBox, PoundArgumentsShowTheValueAndSaveTheTextAsWritten)
{
    // A patcher's arguments begin with its #0, so #1 is the second.
    t_object* p = make_patcher("1001 7");
    t_jbox* b = make(p, "+ #1");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->firstin, nullptr);
    EXPECT_EQ(boxtext(b), "+ 7");
    // The text as written is kept apart from the text shown. Saving "+ 7" instead would tie the
    // box to 7 whatever arguments its patcher is given later.
    t_object* frozen = object_attr_getobj(b, sym("frozen_text"));
    ASSERT_NE(frozen, nullptr);
    EXPECT_STREQ(string_getptr((t_string*)frozen), "+ #1");
    EXPECT_EQ(savedtext(b), "+ #1");

    Patch patch;
    t_object* out = patch.probe("out");
    patch.connect(b->firstin, 0, out);
    patch.send(b->firstin, "1");
    EXPECT_EQ(patch.take(), (std::vector<std::string>{"out: int 8"}));
}

TEST_F(ObjectBox, AnUnknownClassLeavesAPlaceholderThatKeepsItsText)
{
    t_object* p = make_patcher();
    capture_.clear();
    t_jbox* b = make(p, "nosuchthing 1 2");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(jbox_get_bogus(b));
    ASSERT_NE(b->firstin, nullptr);
    EXPECT_EQ(object_classname(b->firstin), sym("jbogus"));
    EXPECT_EQ(capture_.texts(), (std::vector<std::string>{"nosuchthing: No such object"}));
    EXPECT_EQ(boxtext(b), "nosuchthing 1 2");
    EXPECT_EQ(savedtext(b), "nosuchthing 1 2");

    t_symbol* name = nullptr;
    // The name comes back through the pointer argument. It is the word that was typed, not the
    // placeholder's own class, jbogus.
    object_method(b, sym("postname"), &name);
    EXPECT_EQ(name, sym("nosuchthing"));

    // It is filled with the placeholder colour.
    t_jboxdrawparams params{};
    jnewobj_getdrawparams((t_newobj*)b, nullptr, &params);
    t_jrgba bogus;
    jpatcher_get_boguscolor(&bogus);
    EXPECT_EQ(params.fillcolor.red, bogus.red);
    EXPECT_EQ(params.fillcolor.green, bogus.green);
    EXPECT_EQ(params.fillcolor.blue, bogus.blue);
}

// A placeholder is documented by the help name its word is declared with,
// when that name fits the help-name buffer; else by the word itself.
TEST_F(ObjectBox, APlaceholderTakesTheHelpNameItsWordIsDeclaredWith)
{
    // 300 characters cannot fit the 256-byte buffer used below, so this declared name has to be
    // passed over.
    const std::string overlong(300, 'h');
    nametab_add(sym("objectboxtest_documented"), sym("objectboxtest_documented"),
                sym("objectboxtest_manual"));
    nametab_add(sym("objectboxtest_overlong"), sym("objectboxtest_overlong"),
                sym(overlong.c_str()));
    const struct {
        const char* text;
        const char* help;
    } cases[] = {
        {"objectboxtest_documented 1", "objectboxtest_manual"},
        {"objectboxtest_overlong", "objectboxtest_overlong"},
        {"objectboxtest_undeclared", "objectboxtest_undeclared"},
    };
    t_object* p = make_patcher();
    for (const auto& c : cases) {
        t_jbox* b = make(p, c.text);
        ASSERT_NE(b, nullptr) << c.text;
        ASSERT_TRUE(jbox_get_bogus(b)) << c.text;
        // Cleared first for each case, so a call that writes nothing fails the comparison instead
        // of passing on leftover text.
        char help[256] = "";
        jbogus_helpname(b->firstin, help);
        EXPECT_STREQ(help, c.help);
    }
}

TEST_F(ObjectBox, EmptyAndUnevaluatedBoxesHoldNothing)
{
    t_object* p = make_patcher();
    t_jbox* empty = make(p, "");
    ASSERT_NE(empty, nullptr);
    // No text means no object, and that is not an error: the box is empty, not a placeholder.
    EXPECT_EQ(empty->firstin, nullptr);
    EXPECT_FALSE(jbox_get_bogus(empty));
    EXPECT_TRUE(jbox_is_empty_newobj(empty));

    t_dictionary* d = entry("+ 1");
    // With "noeval" the text is kept and shown but no object is made from it, though "+ 1" names a
    // real class.
    dictionary_appendlong(d, sym("noeval"), 1);
    t_jbox* noeval = make(p, d);
    ASSERT_NE(noeval, nullptr);
    EXPECT_EQ(noeval->firstin, nullptr);
    EXPECT_FALSE(jbox_get_bogus(noeval));
    EXPECT_EQ(boxtext(noeval), "+ 1");
}

TEST_F(ObjectBox, MadeObjectsThatNobodyRecordedBecomePlaceholders)
{
    t_object* p = make_patcher();
    // "donewobj": the caller claims to have made the object already, and
    // recorded none.
    g_kiv_newest = nullptr;
    t_dictionary* d = entry("+ 1");
    dictionary_appendlong(d, sym("donewobj"), 1);
    t_jbox* b = make(p, d);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(jbox_get_bogus(b));
    // "+" is a known class, so the placeholder shows that the box relied on the recorded object
    // and did not fall back to its text.
    EXPECT_EQ(object_classname(b->firstin), sym("jbogus"));

}

TEST_F(ObjectBox, ABoxDictionaryWithoutPatcherMakesNothing)
{
    capture_.clear();
    t_dictionary* d = entry("+ 1");
    t_atom a;
    atom_setobj(&a, d);
    // Called directly because make() would add "#P". The entry therefore stays with the test,
    // which frees it at the end.
    EXPECT_EQ(jnewobj_new(sym("newobj"), 1, &a), nullptr);
    EXPECT_EQ(capture_.texts(),
              (std::vector<std::string>{"no patcher in box dictionary constructor"}));
    object_free(d);
}

TEST_F(ObjectBox, RetypingReplacesTheBoxByANewOne)
{
    t_object* p = make_patcher();
    t_jbox* b = make(p, "+ 1");
    ASSERT_NE(b, nullptr);
    // Taken before the retyping, which puts another box in this one's place; after that b is not
    // used, and the new box is found by the same id.
    t_symbol* id = b->id;
    textfield_settext((t_textfield*)b->textfield, "- 10");
    jnewobj_enter((t_newobj*)b);

    auto* now = (t_jbox*)jpatcher_getboxfromid(p, id);
    ASSERT_NE(now, nullptr);
    ASSERT_NE(now->firstin, nullptr);
    EXPECT_EQ(object_classname(now->firstin), sym("-"));
    EXPECT_EQ(boxtext(now), "- 10");
    // The new box stands where the old one stood.
    EXPECT_EQ(now->patching_rect.x, 10.);
    EXPECT_EQ(now->patching_rect.y, 20.);
}

TEST_F(ObjectBox, RetypingSendsThePatcherATemplateOfTheNewBox)
{
    t_object* p = make_patcher();
    t_dictionary* d = entry("+ 1");
    dictionary_appendsym(d, sym("varname"), sym("adder"));
    t_jbox* b = make(p, d);
    ASSERT_NE(b, nullptr);

    Replacer* r = replacer_new();
    // For the length of the call the box believes the Replacer is its patcher, so "replace" lands
    // there and the real patcher changes nothing.
    b->patcher = &r->ob;
    textfield_settext((t_textfield*)b->textfield, "- 10");
    jnewobj_enter((t_newobj*)b);
    // Put back before the Replacer is freed, so the box is not left pointing at a dead object when
    // TearDown frees its real patcher.
    b->patcher = p;

    ASSERT_NE(r->box, nullptr);
    EXPECT_EQ(r->replaced, (t_object*)b);
    t_symbol* s = nullptr;
    dictionary_getsym(r->box, sym("kivclass"), &s);
    EXPECT_EQ(s, sym("newobj"));
    const char* text = nullptr;
    dictionary_getstring(r->box, sym("text"), &text);
    EXPECT_STREQ(text, "- 10");
    t_atom_long lines = 0;
    dictionary_getlong(r->box, sym("linecount"), &lines);
    // The new text's line count is sent as -1 instead of the old box's count.
    EXPECT_EQ(lines, -1);
    // s still holds newobj from above, so a template without "varname" fails the next check.
    dictionary_getsym(r->box, sym("varname"), &s);
    EXPECT_EQ(s, sym("adder"));
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(dictionary_getatoms(r->box, sym("patching_rect"), &ac, &av), 0);
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(atom_getfloat(av), 10.);
    EXPECT_FALSE(dictionary_hasentry(r->box, sym("hint"))) << "empty texts are left out";
    object_free(r->box);
    object_free(r);
}

TEST_F(ObjectBox, RetypingASubpatcherKeepsItAndRenamesIt)
{
    t_object* p = make_patcher();
    t_jbox* b = make(p, "p first");
    ASSERT_NE(b, nullptr);
    // Remembered so that the test can tell whether the same subpatcher survives, and with it
    // everything inside.
    t_object* sub = b->firstin;
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(object_classname(sub), sym("jpatcher"));
    EXPECT_EQ(object_attr_getsym(sub, sym("name")), sym("first"));
    EXPECT_EQ(object_attr_getchar(sub, sym("locked")), 0);

    textfield_settext((t_textfield*)b->textfield, "patcher second");
    jnewobj_enter((t_newobj*)b);
    // "p" and "patcher" name the same class, so only the name changes. The box is not replaced
    // either, which is why b can still be used here, unlike after retyping "+ 1".
    EXPECT_EQ(b->firstin, sub);
    EXPECT_EQ(object_attr_getsym(sub, sym("name")), sym("second"));
    EXPECT_EQ(boxtext(b), "patcher second");
}

TEST_F(ObjectBox, ASubpatcherIsNamedWithTheTextOfItsBoxNeverItsQuotedForm)
{
    struct Case {
        const char* text;
        const char* name;
    };
    // Quotes group the words but are not part of the name. Unquoted words, numbers included, are
    // joined with spaces, so "p take 12" is named "take 12". A quoted space is kept as a name, and
    // "p" alone gives an empty one.
    const Case cases[] = {
        {"p \"my sub\"", "my sub"},
        {"patcher \"my sub\"", "my sub"},
        {"p \" \"", " "},
        {"p my sub", "my sub"},
        {"p \"a;b, c\"", "a;b, c"},
        {"p take 12", "take 12"},
        {"p", ""},
    };
    for (const auto& c : cases) {
        t_object* p = make_patcher();
        t_jbox* b = make(p, c.text);
        ASSERT_NE(b, nullptr) << c.text;
        ASSERT_NE(b->firstin, nullptr) << c.text;
        EXPECT_STREQ(object_attr_getsym(b->firstin, sym("name"))->name, c.name) << c.text;
        // Retyped with another name, the same way.
        textfield_settext((t_textfield*)b->textfield, "patcher \"other sub\"");
        jnewobj_enter((t_newobj*)b);
        EXPECT_STREQ(object_attr_getsym(b->firstin, sym("name"))->name, "other sub") << c.text;
    }
}

TEST_F(ObjectBox, EnteredClassNamesComeFirstInTheHistory)
{
    t_object* p = make_patcher();
    t_jbox* b = make(p, "p first");
    ASSERT_NE(b, nullptr);
    textfield_settext((t_textfield*)b->textfield, "patcher second");
    jnewobj_enter((t_newobj*)b);

    long count = 0;
    t_symbol** texts = nullptr;
    t_symbol** kinds = nullptr;
    // Searches by the beginning of a word. Only the class name of the entered text is expected, so
    // "patcher second" is found as "patcher", and the two arrays returned are the test's to free.
    userhistory_search(sym("newobj"), "patch", &count, &texts, &kinds);
    ASSERT_GE(count, 1);
    EXPECT_EQ(texts[0], sym("patcher"));
    EXPECT_EQ(kinds[0], sym("object"));
    sysmem_freeptr(texts);
    sysmem_freeptr(kinds);
}

TEST_F(ObjectBox, RetypingWithoutTextOrFieldChangesNothing)
{
    t_object* p = make_patcher();
    t_jbox* empty = make(p, "");
    jnewobj_enter((t_newobj*)empty);
    // Entering an empty box must not swap it for another: its id still leads to the same pointer.
    EXPECT_EQ(jpatcher_getboxfromid(p, empty->id), (t_object*)empty);

    capture_.clear();
    // The field is taken away only for the call and put back, so the box has it again when it is
    // freed.
    t_object* tf = empty->textfield;
    empty->textfield = nullptr;
    jnewobj_enter((t_newobj*)empty);
    empty->textfield = tf;
    EXPECT_EQ(capture_.texts(), (std::vector<std::string>{"jnewobj_enter: no textfield!"}));
}

TEST_F(ObjectBox, TextNamingAUserInterfaceClassGivesThatClassesBox)
{
    // The class has to exist before the box is made, or its name would not be found.
    testknob_initclass();
    t_object* p = make_patcher();
    // Typed with capitals while the class is registered as "testknob", so the match must ignore
    // case.
    t_dictionary* d = entry("TestKnob");
    dictionary_appendsym(d, sym("id"), sym("obj-77"));
    dictionary_appendsym(d, sym("varname"), sym("knob1"));
    t_jbox* b = make(p, d);
    ASSERT_NE(b, nullptr);
    // The result is the user-interface box itself, not an object box that holds one. It takes over
    // the id, name and position from the entry.
    EXPECT_EQ(object_classname(b), sym("testknob"));
    EXPECT_EQ(b->id, sym("obj-77"));
    EXPECT_EQ(b->varname, sym("knob1"));
    EXPECT_EQ(b->patching_rect.x, 10.);
    EXPECT_EQ(b->patching_rect.y, 20.);
    EXPECT_EQ(jpatcher_getboxfromid(p, sym("obj-77")), (t_object*)b);
}

TEST_F(ObjectBox, SavesTheObjectsStateAndRestoresIt)
{
    saver_initclass();
    t_object* p = make_patcher();
    t_jbox* b = make(p, "saver");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->firstin, nullptr);
    auto* saver = (Saver*)b->firstin;

    // At its default the attribute is not written.
    t_dictionary* d = dictionary_new();
    jnewobj_jsave((t_newobj*)b, d);
    EXPECT_FALSE(dictionary_hasentry(d, sym("saved_object_attributes")));
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, sym("save"), &ac, &av), 0);
    // Only the first three atoms are compared, since more may follow what saver_save wrote.
    ASSERT_GE(ac, 3);
    EXPECT_EQ(Patch::atoms_text(3, av), "#N saver 0");
    object_free(d);

    // Set directly in the field. Now that it differs from the default of 0, the attribute must be
    // written.
    saver->level = 5;
    d = dictionary_new();
    jnewobj_jsave((t_newobj*)b, d);
    t_dictionary* saved = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, sym("saved_object_attributes"), (t_object**)&saved), 0);
    t_atom_long level = 0;
    EXPECT_EQ(dictionary_getlong(saved, sym("level"), &level), 0);
    EXPECT_EQ(level, 5);

    // A box made from that entry is made by its "save" text and gets the
    // attribute back.
    t_dictionary* e = entry("not evaluated");
    ASSERT_EQ(dictionary_getatoms(d, sym("save"), &ac, &av), 0);
    dictionary_appendatoms(e, sym("save"), ac, av);
    // The entry takes over the dictionary added to it, while saved still belongs to d. Without a
    // copy, freeing both would free it twice.
    t_dictionary* copy = dictionary_new();
    dictionary_clone_to_existing(saved, copy);
    dictionary_appenddictionary(e, sym("saved_object_attributes"), (t_object*)copy);
    t_jbox* again = make(p, e);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->firstin, nullptr);
    EXPECT_EQ(object_classname(again->firstin), sym("saver"));
    // The constructor ignores the 5 in the "save" text, so the level was restored from the saved
    // attributes.
    EXPECT_EQ(((Saver*)again->firstin)->level, 5);
    EXPECT_FALSE(jbox_get_bogus(again));
    // Freed last, because av and saved point into it.
    object_free(d);
}

TEST_F(ObjectBox, DrawParametersAndTheOldColourMessage)
{
    t_object* p = make_patcher();
    t_jbox* b = make(p, "+ 1");
    t_jboxdrawparams params{};
    jnewobj_getdrawparams((t_newobj*)b, nullptr, &params);
    EXPECT_EQ(params.cornersize, 10.f);
    EXPECT_EQ(params.borderwidth, 3.f);
    EXPECT_EQ(params.inletheight, 3.f);
    EXPECT_EQ(params.fillcolor.red, 1.);  // "bgcolor" white

    struct PaletteCase { long n; double red, green, blue; };
    // Number 1 gives a colour of the palette and 15 another. 16 and -1 lie outside it and give
    // white, just as 0 does, instead of reading past either end.
    const PaletteCase cases[] = {
        {0, 1., 1., 1.},
        {1, 204 / 255., 156 / 255., 97 / 255.},
        {15, 1., 138 / 255., 215 / 255.},
        {16, 1., 1., 1.},
        {-1, 1., 1., 1.},
    };
    for (const PaletteCase& c : cases) {
        jnewobj_color((t_newobj*)b, c.n);
        EXPECT_DOUBLE_EQ(b->color.red, c.red) << c.n;
        EXPECT_DOUBLE_EQ(b->color.green, c.green) << c.n;
        EXPECT_DOUBLE_EQ(b->color.blue, c.blue) << c.n;
    }
    // Old patchers name the colour "bordercolor".
    double border[4] = {0., 0., 0., 0.};
    // The last case above was -1, so white is expected. The array starts at zeros, and a call that
    // filled in nothing would not pass.
    ASSERT_EQ(object_attr_getdouble_array(b, sym("bordercolor"), 4, border), 4);
    EXPECT_DOUBLE_EQ(border[0], 1.);
    jnewobj_color((t_newobj*)b, 1);
    object_attr_getdouble_array(b, sym("bordercolor"), 4, border);
    // Changing the colour must show under the old name too: for number 1 the blue part is 97/255,
    // no longer 1.
    EXPECT_DOUBLE_EQ(border[2], 97 / 255.);
}

}  // namespace
