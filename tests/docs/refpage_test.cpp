// refpage_test.cpp: the class reference data: which messages of a class a
// reference page lists, their order, the type names, the help name a class
// is filed under, the class-info lookups (none in this edition) and the
// module's shutdown.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "docs/refpage.h"
#include "kernel/creation_internal.h"
#include "kiv/kernel.h"
#include "object/object_internal.h"
#include "support/kept_classes.h"

namespace {

// The instance behind the fake class. The object header comes first, so that a t_probe pointer and
// a t_object pointer are the same address. The help text is borrowed, not copied: it must stay
// valid as long as the instance is asked for it.
struct t_probe {
    t_object ob;
    long nsig;
    const char* help;
};

long probe_nsiginlets(t_probe* x) { return x->nsig; }
// Writes up to 512 bytes, so whoever sends "helpname" must bring a buffer of at least that size.
void probe_helpname(t_probe* x, char* out) { strncpy_zero(out, x->help, 512); }
// Shared by nearly all the selectors; entries are told apart by their selector alone, never by
// their function.
void probe_nothing(t_probe*) {}

// A class whose message table holds the selectors the entries below name,
// each with its method object; instances answer "nsiginlets" and
// "helpname" as a case sets them.
t_class* probe_class()
{
    // The static makes the class once per process and each test gets the same one. A mark that a
    // test puts on a method object therefore stays there for the tests after it.
    static t_class* c = [] {
        t_class* k = test_keepclass(class_new("refpage_probe", nullptr, nullptr,
                                              (long)sizeof(t_probe), nullptr, 0));
        for (const char* s : {"bang", "int", "list", "signal", "assist", "help", "clear",
                              "getstate", "rebuild_geometry", "hiddenfor", "shown"})
            class_addmethod(k, (method)probe_nothing, s, 0);
        // A_CANT methods can't be reached by an ordinary message. These four differ in their
        // marks, which decides whether flag 0x4 lists them.
        for (const char* s : {"foo", "mousedown", "dblclick", "bar"})
            class_addmethod(k, (method)probe_nothing, s, A_CANT, 0);
        class_addmethod(k, (method)probe_nsiginlets, "nsiginlets", A_CANT, 0);
        class_addmethod(k, (method)probe_helpname, "helpname", A_CANT, 0);
        auto* methods = (t_hashtab*)class_extra_lookup(k, gensym("methods"));
        // Finds a method object by selector, so that marks can be put on it; it can be used only
        // after the methods have been added above.
        auto mo = [&](const char* s) {
            t_object* o = nullptr;
            hashtab_lookup(methods, gensym(s), &o);
            return o;
        };
        // With 0x4 the listing shows "bar" because of this mark and "foo", which has none, not at
        // all. "mousedown" is listed without a mark, while the next line hides "dblclick".
        object_addattr_parse(mo("bar"), "documentable", "long", 0, "1");
        object_addattr_parse(mo("dblclick"), "undocumented", "long", 0, "1");
        // The matching name is the second of two, so a check that compared only the first atom
        // would miss it.
        t_atom hidden[2];
        atom_setsym(hidden, gensym("someotherhelp"));
        atom_setsym(hidden + 1, gensym("probehelp"));
        object_addattr_atoms(mo("hiddenfor"), "undocumentedfor", "atom", 0, 2, hidden);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The entries a class's message list would hold, the first being none; a
// second "bang" shows that a selector is listed once.
std::vector<t_messlist> probe_entries()
{
    // The first element is a blank one that the listing skips. A count of 4 thus covers the blank
    // and three messages, "bang int list".
    std::vector<t_messlist> entries(1);
    auto add = [&](const char* s, char type) {
        t_messlist m = {};
        // The entry was zeroed first, so the argument types after the one set below are already
        // terminated.
        m.sel = gensym(s);
        m.fn = (method)probe_nothing;
        m.argtypes[0] = type;
        entries.push_back(m);
    };
    for (const char* s : {"bang", "int", "list", "signal", "assist", "help"})
        add(s, 0);
    for (const char* s : {"foo", "mousedown", "dblclick", "bar"})
        add(s, A_CANT);
    for (const char* s : {"clear", "getstate", "rebuild_geometry", "hiddenfor", "bang"})
        add(s, 0);
    // Two blank entries follow: the first is the terminator, the second gets a selector below. The
    // vector then has 18 entries, and the full count spans the last, so only the terminator can
    // keep "shown" out, a selector the class really has.
    entries.push_back(t_messlist{});
    entries.push_back(t_messlist{});
    entries.back().sel = gensym("shown");  // past the end: never reached
    return entries;
}

// Joins the selectors with blanks, so that a whole selection can be compared with one string. A
// null list gives an empty string.
std::string names_of(t_linklist* list)
{
    std::string out;
    for (long i = 0; list && i < (long)linklist_getsize(list); i++) {
        auto* m = (t_messlist*)linklist_getindex(list, i);
        out += (out.empty() ? "" : " ") + std::string(m->sel->name);
    }
    return out;
}

// The video family's answers a case fakes: "int" is one of the instance's
// attribute methods and "list" a group reference.
long fake_is_attr(void*, t_symbol* s) { return s == gensym("int"); }
// Hides nothing, so whatever the family's row leaves out is due to the other two answers.
long fake_is_undocumented(void*, t_symbol*) { return 0; }
long fake_is_groupreference(void*, t_symbol* s) { return s == gensym("list"); }
void* fake_brxob_get(void*) { return nullptr; }

// Puts the fake functions into the global table for the life of the object. The old table and flag
// are copied before the constructor body overwrites them, and the destructor puts them back even
// when a check has failed.
struct FakeFamily {
    FakeFamily() : saved(g_obex_brx), bound(g_obex_brx_bound.load())
    {
        g_obex_brx.obex_brxob_get = (method)fake_brxob_get;
        g_obex_brx.method_is_attr = (method)fake_is_attr;
        g_obex_brx.method_is_undocumented = (method)fake_is_undocumented;
        g_obex_brx.method_is_groupreference = (method)fake_is_groupreference;
        // Stored after the four functions are in place, so code that finds the flag set also finds
        // the table filled.
        g_obex_brx_bound.store(true);
    }
    ~FakeFamily()
    {
        g_obex_brx = saved;
        g_obex_brx_bound.store(bound);
    }
    t_obex_brx_functions saved;
    bool bound;
};

// One call and its expected listing. Without an instance a null object is passed and the two
// answers given here go unused; with family set, the fake table is in force during the call.
struct SelectionCase {
    const char* what;
    long flags;
    long count;  // 0: all the entries
    bool instance;
    long nsig;
    const char* help;
    bool family;
    const char* listed;
};

}  // namespace

TEST(RefpageSelection, TheMessagesAPageListsFollowTheFlagsAndTheInstance)
{
    // The plain row is the measure for the others: "assist" is left out, "signal" needs signal
    // inlets, the second "bang" isn't repeated and A_CANT entries don't appear. Flags 0x12 take
    // away bang, getstate and rebuild_geometry; adding 0x40 (0x52) brings back bang and
    // rebuild_geometry, and 0x100 on top (0x152) leaves just those two. In the family's row "int"
    // and "list" drop out of the 0x12 result, one as an attribute method, the other as a group
    // reference.
    const SelectionCase cases[] = {
        {"plain", 0, 0, true, 2, "probe", false,
         "bang int list signal help clear getstate rebuild_geometry hiddenfor"},
        {"count - 1 entries", 0, 4, true, 2, "probe", false, "bang int list"},
        {"signal without signal inlets", 0, 0, true, 0, "probe", false,
         "bang int list help clear getstate rebuild_geometry hiddenfor"},
        {"strict", 0x1, 0, true, 2, "probe", false,
         "bang int list signal clear getstate rebuild_geometry hiddenfor"},
        {"entries no message reaches", 0x4, 0, true, 2, "probe", false,
         "bang int list signal help mousedown bar clear getstate rebuild_geometry hiddenfor"},
        {"no instance", 0x4, 0, false, 0, "", false, "mousedown bar"},
        {"hidden for this help name", 0, 0, true, 2, "probehelp", false,
         "bang int list signal help clear getstate rebuild_geometry"},
        {"0x2|0x10 without 0x40", 0x12, 0, true, 2, "probe", false,
         "int list signal help clear hiddenfor"},
        {"0x2|0x10|0x40", 0x52, 0, true, 2, "probe", false,
         "bang int list signal help clear rebuild_geometry hiddenfor"},
        {"0x2|0x10|0x40 and only special", 0x152, 0, true, 2, "probe", false,
         "bang rebuild_geometry"},
        {"special selectors kept", 0xA, 0, true, 2, "probe", false,
         "bang int list signal help clear getstate rebuild_geometry hiddenfor"},
        {"clear and bang by 0x80", 0x22, 0, true, 2, "probe", false,
         "int list signal help rebuild_geometry hiddenfor"},
        {"the family's own answers", 0x12, 0, true, 2, "probe", true,
         "signal help clear hiddenfor"},
    };
    t_class* c = probe_class();
    std::vector<t_messlist> entries = probe_entries();
    // The terminator ends the walk before the last entry.
    const long all = (long)entries.size();
    for (const SelectionCase& k : cases) {
        // A new instance for each case, filled in before the call because the listing asks it for
        // its inlets and help name while it runs.
        auto* x = (t_probe*)object_alloc(c);
        x->nsig = k.nsig;
        x->help = k.help;
        t_linklist* out = nullptr;
        {
            // Null when the case wants no fake. The inner block ends the object's life right after
            // the call, so the real table is back before the results are checked and the next case
            // starts.
            std::unique_ptr<FakeFamily> family(k.family ? new FakeFamily : nullptr);
            EXPECT_EQ(object_refpage_messlist(c, k.instance ? &x->ob : nullptr, entries.data(),
                                              k.count ? k.count : all, &out, k.flags),
                      0)
                << k.what;
        }
        EXPECT_EQ(names_of(out), k.listed) << k.what;
        // The list holds the class's own entries, not copies.
        if (out && linklist_getsize(out) > 0) {
            // The list points into the vector, so the vector must outlive it and must not grow
            // while the list is in use.
            auto* first = (t_messlist*)linklist_getindex(out, 0);
            EXPECT_GE(first, entries.data()) << k.what;
            EXPECT_LT(first, entries.data() + entries.size()) << k.what;
        }
        // Freeing the list must leave its entries alone, since the next case walks the same
        // vector.
        if (out)
            object_free(out);
        object_free(x);
    }
}

TEST(RefpageSelection, OnlyTheFirstEntryGivesAnEmptyListAndBadArgumentsLeaveTheResult)
{
    t_class* c = probe_class();
    std::vector<t_messlist> entries = probe_entries();
    t_linklist* out = nullptr;
    // A count of 1 covers only the blank first entry. That is a valid call: it succeeds and gives
    // a list without items, not null.
    EXPECT_EQ(object_refpage_messlist(c, nullptr, entries.data(), 1, &out, 0), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(linklist_getsize(out), 0);
    struct Bad {
        const char* what;
        t_messlist* entries;
        long count;
        bool withOut;
    };
    const Bad bad[] = {
        {"no entries", nullptr, 5, true},
        {"count 0", entries.data(), 0, true},
        {"negative count", entries.data(), -3, true},
        {"no result", entries.data(), 5, false},
    };
    for (const Bad& b : bad) {
        // The empty list from the call above serves as a marker: a refused call must neither
        // replace it nor add to it.
        t_linklist* before = out;
        // The last case passes no place for the result at all; out itself is then untouched, and
        // the two checks below hold for it as well.
        t_linklist** result = b.withOut ? &out : nullptr;
        EXPECT_EQ(object_refpage_messlist(c, nullptr, b.entries, b.count, result, 0), -1)
            << b.what;
        EXPECT_EQ(out, before) << b.what;
        EXPECT_EQ(linklist_getsize(out), 0) << b.what;
    }
    object_free(out);
}

TEST(RefpageSelection, SortingPutsTheNumberAndListMessagesFirstThenTheRestByName)
{
    const char* given[] = {"list", "zap", "bang", "apple", "int", "anything", "float", "apple"};
    // Sized in full beforehand, because the list keeps pointers to the elements and a growing
    // vector would move them.
    std::vector<t_messlist> entries(sizeof given / sizeof given[0]);
    t_linklist* list = linklist_new();
    // The items are structs inside the vector, not objects, so the list has to treat them as plain
    // data; the flag is set before the first one goes in.
    linklist_flags(list, OBJ_FLAG_DATA);
    for (size_t i = 0; i < entries.size(); i++) {
        entries[i] = {};
        entries[i].sel = gensym(given[i]);
        linklist_append(list, &entries[i]);
    }
    linklist_sort(list, object_refpage_messlist_sort);
    // Of the given names, the four number and list messages come in a fixed order and the others
    // alphabetically. The first "apple" was given at index 3 and has to land at index 5, ahead of
    // its twin at 6.
    EXPECT_EQ(names_of(list), "bang int float list anything apple apple zap");
    // Two equal names keep their order.
    EXPECT_EQ(linklist_getindex(list, 5), &entries[3]);
    object_free(list);
}

TEST(RefpageNames, SelectorsAndTypesAreNamedAsPagesWriteThem)
{
    struct Pair {
        const char* given;
        const char* named;
    };
    // The mapping is by whole selector, not by beginning: "mousedown" becomes "(mouse)", but plain
    // "mouse" stays as it is, like "bang".
    const Pair messages[] = {
        {"input1", "(MIDI)"},       {"input", "(MIDI)"},        {"dblclick", "(mouse)"},
        {"mousedown", "(mouse)"},   {"mousedrag", "(mouse)"},   {"mouseup", "(mouse)"},
        {"mousedoubleclick", "(mouse)"}, {"catchels", "(drag)"}, {"acceptsdrag_locked", "(drag)"},
        {"acceptsdrag_unlocked", "(drag)"}, {"bang", "bang"},   {"mouse", "mouse"},
    };
    for (const Pair& p : messages) {
        t_symbol* s = object_refpage_mess2sym(gensym(p.given));
        EXPECT_STREQ(s->name, p.named) << p.given;
        // Asked with the name the page shows, not the selector given: a name in parentheses takes
        // no arguments, any other may.
        EXPECT_EQ(object_refpage_mess_can_have_args(s), s->name[0] == '(' ? 0 : 1) << p.given;
    }
    // Sizes of a number fold into one name, so "char" and "long" are both "int"; types without
    // such a group keep their own name.
    const Pair types[] = {{"char", "int"},       {"long", "int"},   {"float32", "float"},
                          {"float64", "float"},  {"atom", "atom"},  {"symbol", "symbol"}};
    for (const Pair& p : types)
        EXPECT_STREQ(object_refpage_attr2kivtype(gensym(p.given))->name, p.named) << p.given;
    // Indexed by the code itself, 0 to 14. Codes 5 to 7 repeat the names of 1 to 3, and 8 is
    // "list". The rest give a symbol with an empty name and never null, as the name is read
    // straight from the result.
    const char* codes[] = {"", "int", "float", "symbol", "", "int", "float", "symbol", "list", "",
                           "", "", "", "", ""};
    for (long code = 0; code < 15; code++)
        EXPECT_STREQ(object_refpage_argtype2sym(code)->name, codes[code]) << code;
}

TEST(RefpageLookups, EveryClassInfoLookupAnswersNone)
{
    t_object* x = (t_object*)object_alloc(probe_class());
    EXPECT_EQ(object_refpage_get_class_info(x), nullptr);
    // Known and unknown names are mixed on purpose: a class that exists must get the same empty
    // answer as one that doesn't.
    for (const char* name : {"jbox", "newobj", "refpage_probe", "no such class"}) {
        EXPECT_EQ(object_refpage_get_class_info_fromclassname(gensym(name)), nullptr) << name;
        EXPECT_EQ(object_refpage_get_class_info_fromclassname_ex(gensym("box"), gensym(name)),
                  nullptr)
            << name;
    }
    EXPECT_EQ(object_refpage_get_fallback_dictionary_item(x, gensym("attributes"),
                                                          gensym("color")),
              nullptr);
    // Filled beforehand so that an unwanted write shows: the call has to leave the caller's buffer
    // as it was.
    char name[64] = "kept";
    object_gethelpfilename(x, name);
    EXPECT_STREQ(name, "kept");
    object_free(x);
}

TEST(RefpageLookups, AHiddenMethodIsToldApartByItsMarks)
{
    t_class* c = probe_class();
    auto* methods = (t_hashtab*)class_extra_lookup(c, gensym("methods"));
    auto mo = [&](const char* s) {
        t_object* o = nullptr;
        hashtab_lookup(methods, gensym(s), &o);
        return o;
    };
    auto* x = (t_probe*)object_alloc(c);
    struct Case {
        const char* method;
        const char* help;
        long hidden;
    };
    // The mark on "dblclick" hides it under any help name. "hiddenfor" is hidden only where the
    // instance answers "probehelp"; another name or an empty one doesn't match. "bang" has no
    // mark, so even "probehelp" leaves it visible.
    const Case cases[] = {
        {"dblclick", "probe", 1}, {"hiddenfor", "probehelp", 1}, {"hiddenfor", "probe", 0},
        {"hiddenfor", "", 0},     {"bang", "probehelp", 0},
    };
    for (const Case& k : cases) {
        // The same instance is used throughout, so the help name must be asked for at each call;
        // an answer kept from the previous row would fail the next.
        x->help = k.help;
        EXPECT_EQ(object_refpage_method_is_undocumented(&x->ob, mo(k.method)), k.hidden)
            << k.method << " for " << k.help;
    }
    // Without an instance there is no help name to compare, so a mark that depends on one hides
    // nothing.
    EXPECT_EQ(object_refpage_method_is_undocumented(nullptr, mo("hiddenfor")), 0);
    // The mark is added to a method object that already exists, and the very next call has to see
    // it.
    object_addattr_parse(mo("getstate"), "groupreference", "long", 0, "1");
    EXPECT_EQ(object_refpage_method_is_groupreference(nullptr, mo("getstate")), 1);
    EXPECT_EQ(object_refpage_method_is_groupreference(c, mo("bang")), 0);
    object_free(x);
}

namespace {

// Initialises the name table on both sides of a test, so that it starts from a fresh table and the
// names it adds don't reach other tests.
struct HelpNames : ::testing::Test {
    void SetUp() override { nametab_init(); }
    void TearDown() override { nametab_init(); }
};

}  // namespace

TEST_F(HelpNames, TheNameTablesHelpNameComesFirstThenPatcherForJpatcher)
{
    // Runs before anything is added, so it shows the fallbacks: "jpatcher" becomes "patcher", and
    // an unknown name comes back unchanged.
    EXPECT_STREQ(object_refpage_objname2objname(gensym("jpatcher"))->name, "patcher");
    EXPECT_STREQ(object_refpage_objname2objname(gensym("refpage_any"))->name, "refpage_any");
    // The arguments are the name, its file and its help name. An empty help name falls back to the
    // file, so "refpage_plus" gives "refpage_plusfile", while "refpage_minus" gives its help name
    // rather than its file.
    nametab_add(gensym("refpage_plus"), gensym("refpage_plusfile"), gensym(""));
    nametab_add(gensym("refpage_minus"), gensym("refpage_arith"), gensym("refpage_arithhelp"));
    nametab_add(gensym("jpatcher"), gensym("pfile"), gensym("patcherhelp"));
    EXPECT_STREQ(object_refpage_objname2objname(gensym("refpage_plus"))->name, "refpage_plusfile");
    EXPECT_STREQ(object_refpage_objname2objname(gensym("refpage_minus"))->name,
                 "refpage_arithhelp");
    // The same name as in the first check, now with an entry in the table, which wins over the
    // built-in "patcher".
    EXPECT_STREQ(object_refpage_objname2objname(gensym("jpatcher"))->name, "patcherhelp");
}

namespace {

// Stands in for the application. It only points to the test's vector, so the vector has to exist
// for as long as messages may arrive.
struct t_app {
    t_object ob;
    std::vector<std::string>* heard;
};

void app_killjargon(t_app* x) { x->heard->push_back("killjargon"); }

}  // namespace

TEST(RefpageModule, ShutdownSendsKilljargonToTheApplicationOnce)
{
    static t_class* c = test_keepclass(
        test_nobox_class("refpage_app", (long)sizeof(t_app), (method)app_killjargon,
                         "killjargon", A_NOTHING));
    std::vector<std::string> heard;
    auto* app = (t_app*)object_alloc(c);
    app->heard = &heard;
    t_symbol* kiv = gensym("kiv");
    t_object* was = kiv->thing;
    // The shutdown finds the application through the object bound to this symbol, so the fake is
    // put there and the earlier binding kept for restoring.
    kiv->thing = &app->ob;
    object_refpage_free();
    // The old binding is put back before the module starts again, so the restart doesn't meet the
    // fake application.
    kiv->thing = was;
    // The module is shared by the whole test program; starting it again leaves it usable for tests
    // that run later.
    object_refpage_init();
    // Comparing the whole vector fails on no message, on a second one and on a different one
    // alike.
    EXPECT_EQ(heard, std::vector<std::string>{"killjargon"});
    object_free(app);
}
