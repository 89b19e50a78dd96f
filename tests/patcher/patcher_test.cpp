// patcher_test.cpp: the patcher object: defaults and settings, names and ids,
// the class factories, the symbol set, saving, and a patcher read from a
// patcher file and written back.

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kiv/kernel.h"
#include "kiv/atomarray.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/hashtab.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"
#include "kernel/dispatch_internal.h"
#include "object/json_internal.h"
#include "patcher/box_internal.h"
#include "patcher/test_patcher.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_syms.h"
#include "support/patch_fixture.h"
#include "support/next_unique_name.h"
#include "support/post_capture.h"

using Patcher = TestPatcher;

namespace {


// A file that cannot be opened gives an empty string and no error here, so a missing fixture first
// shows as a failed parse in the caller.
std::string read_file(const std::string& name)
{
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The parsed patcher file; the caller frees it.
t_dictionary* parse(const std::string& text)
{
    t_jsonreader* r = jsonreader_new();
    t_atom result;
    // The atom starts as a null object, so that a parse which stores nothing comes back as null
    // for the caller to check.
    atom_setobj(&result, nullptr);
    jsonreader_parse(r, text.c_str(), &result);
    // Only the reader is freed. The parsed dictionary outlives it and passes to the caller.
    object_free(r);
    return static_cast<t_dictionary*>(atom_getobj(&result));
}

// The flag must match what the object really is, since a plain t_object pointer does not tell an
// atom array from a dictionary and each has its own writer call.
std::string json_of(t_object* o, bool array)
{
    t_jsonwriter* w = jsonwriter_new();
    if (array)
        jsonwriter_writeatomarray(w, o);
    else
        jsonwriter_writedictionary(w, o);
    t_handle out = nullptr;
    jsonwriter_getoutput(w, &out);
    // Either a null handle or a null pointer inside it counts as empty text. The characters are
    // copied into the string before the writer is freed.
    std::string text = out && *out ? *out : "";
    object_free(w);
    return text;
}

// The result is borrowed from d and must not be used after d is freed; callers free only the
// outermost dictionary. It stays null when the lookup stores nothing.
t_dictionary* subdictionary(t_dictionary* d, const char* key)
{
    t_object* o = nullptr;
    dictionary_getdictionary(d, gensym(key), &o);
    return reinterpret_cast<t_dictionary*>(o);
}

// Reads an attribute as a list of doubles whatever number type it holds, so integer, flag and
// rectangle attributes can all be compared in one way. An attribute without values gives an empty
// vector.
std::vector<double> doubles(t_object* x, const char* attr)
{
    long ac = 0;
    // Starting from null asks the attribute call to supply the memory, which is why it is released
    // here after the values are copied.
    t_atom* av = nullptr;
    object_attr_getvalueof(x, gensym(attr), &ac, &av);
    std::vector<double> v;
    for (long i = 0; i < ac; i++)
        v.push_back(atom_getfloat(av + i));
    sysmem_freeptr(av);
    return v;
}


}  // namespace

TEST(PatcherObject, NewPatcherHasItsDefaults)
{
    Patcher a, b;
    ASSERT_NE(a.obj, nullptr);
    EXPECT_EQ(doubles(a.obj, "defrect"), (std::vector<double>{0, 0, 640, 480}));
    EXPECT_EQ(doubles(a.obj, "gridsize"), (std::vector<double>{15, 15}));
    EXPECT_EQ(object_attr_getlong(a.obj, gensym("statusbarvisible")), 2);
    EXPECT_EQ(object_attr_getlong(a.obj, gensym("toolbarvisible")), 1);
    EXPECT_EQ(object_attr_getlong(a.obj, gensym("boxanimatetime")), 200);
    EXPECT_EQ(a->classnamespace, gensym("box"));
    EXPECT_EQ(a->nextboxid, 1);
    EXPECT_EQ(a->locked, 1);
    EXPECT_EQ(doubles(a.obj, "bgcolor"), (std::vector<double>{1, 1, 1, 1}));
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix "pat-".
    EXPECT_EQ(std::string(a->patcherid->name).rfind("pat-", 0), 0u);
    EXPECT_NE(a->patcherid, b->patcherid);
    EXPECT_EQ(jpatcher_frompatcherid(a->patcherid), a.obj);
    // The id is kept in a local because b's fields cannot be read once the patcher is freed. The
    // symbol itself can still be looked up afterwards.
    t_symbol* gone = b->patcherid;
    object_free(b.obj);
    // Cleared so that the wrapper does not free the same patcher again when it goes out of scope.
    b.obj = nullptr;
    EXPECT_EQ(jpatcher_frompatcherid(gone), nullptr);
}

// A patcher registers under a unique name; when another class holds that
// name the registry frees the new patcher, which is not freed again, and
// the next one gets a free name.
TEST(PatcherObject, ANewPatcherWhoseUniqueNameIsTakenIsFreedOnce)
{
    // This must be the name the next registration will pick, so nothing that uses up a unique name
    // may come between this call and the creation of the patcher below.
    t_symbol* next = next_unique_name();
    ASSERT_NE(next, nullptr);
    t_object* holder = (t_object*)dictionary_new();
    ASSERT_EQ(object_register(gensym("nobox"), next, holder), holder);
    EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr), nullptr);
    // The failed attempt must not have displaced the holder: the name still leads to the
    // dictionary.
    EXPECT_EQ(object_findregistered(gensym("nobox"), next), holder);
    Patcher p;
    EXPECT_NE(p.obj, nullptr);
    object_free(holder);
}

TEST(PatcherObject, SettersKeepTheirRules)
{
    struct Case {
        const char* attr;
        std::vector<double> given;
        std::vector<double> read;
    };
    // Two grid values are judged one by one: {30, 1} takes 30 for the first and leaves the second
    // at its default of 15, which gives {30, 15}.
    const Case cases[] = {
        {"gridsize", {1}, {15, 15}},          // 1 or less is ignored
        {"gridsize", {20}, {20, 20}},         // one value sets both
        {"gridsize", {30, 1}, {30, 15}},
        {"statusbarvisible", {5}, {0}},       // above 2 becomes 0
        {"boxanimatetime", {20000}, {10000}}, // clipped
        {"boxanimatetime", {-3}, {0}},
        {"locked", {0}, {1}},                 // the setter ignores the value
        {"enablehscroll", {7}, {1}},
    };
    for (const auto& c : cases) {
        // A fresh patcher for each case, because several expected values are defaults that an
        // earlier case would have overwritten.
        Patcher p;
        std::vector<t_atom> av(c.given.size());
        for (size_t i = 0; i < c.given.size(); i++)
            atom_setfloat(&av[i], c.given[i]);
        // All values are sent as floats, even to integer attributes such as "locked", so the
        // setters have to convert them.
        object_attr_setvalueof(p.obj, gensym(c.attr), (long)av.size(), av.data());
        EXPECT_EQ(doubles(p.obj, c.attr), c.read) << c.attr << " " << c.given[0];
    }
}

TEST(PatcherObject, SettersWithoutAValueChangeNothing)
{
    Patcher p;
    for (const char* attr : {"enablehscroll", "statusbarvisible", "toolbarvisible"}) {
        t_object* a = object_attr_get(p.obj, gensym(attr));
        ASSERT_NE(a, nullptr) << attr;
        // The setter is taken from the attribute and called directly with no atoms, so that its
        // own return value, -1, can be seen.
        auto set = (t_kiv_err(*)(t_object*, t_object*, long, t_atom*))((t_attr*)a)->set;
        EXPECT_EQ(set(p.obj, a, 0, nullptr), -1) << attr;
    }
    EXPECT_EQ(object_attr_getlong(p.obj, gensym("statusbarvisible")), 2);
    t_atom three[3];
    for (auto& a : three)
        atom_setlong(&a, 9);
    // A rectangle needs four values. With three, none of them is taken and the rectangle stays at
    // zeros.
    object_attr_setvalueof(p.obj, gensym("openrect"), 3, three);
    EXPECT_EQ(doubles(p.obj, "openrect"), (std::vector<double>{0, 0, 0, 0}));
}

TEST(PatcherObject, TheTitleIsTheTextOfItsAtomsNeverTheirQuotedForm)
{
    auto word = [](const char* s) {
        t_atom a;
        atom_setsym(&a, gensym(s));
        return a;
    };
    t_atom number;
    atom_setlong(&number, 12);
    struct Case {
        std::vector<t_atom> atoms;
        const char* title;
    };
    // Several atoms are joined with one space between them, so the symbol "take" and the integer
    // 12 give "take 12". A symbol that holds spaces, quotes, commas or semicolons is taken over
    // without added quotes or backslashes.
    const Case cases[] = {
        {{word("my patch")}, "my patch"},
        {{word(" ")}, " "},
        {{word("my"), word("patch")}, "my patch"},
        {{word("a;b, \"c\"")}, "a;b, \"c\""},
        {{word("take"), number}, "take 12"},
    };
    for (const auto& c : cases) {
        Patcher p;
        // The cast is there because the attribute call takes a pointer to non-const atoms, while
        // the cases are const.
        object_attr_setvalueof(p.obj, gensym("title"), (long)c.atoms.size(),
                               const_cast<t_atom*>(c.atoms.data()));
        EXPECT_STREQ(object_attr_getsym(p.obj, gensym("title"))->name, c.title);
    }

    // Read from a file and written back, the title stays as it was.
    t_dictionary* d = dictionary_new();
    dictionary_appendsym(d, gensym("title"), gensym("my patch"));
    Patcher read(d);
    // The dictionary can go as soon as the patcher is built; the title read below is the patcher's
    // own.
    object_free(d);
    EXPECT_STREQ(object_attr_getsym(read.obj, gensym("title"))->name, "my patch");
    t_dictionary* top = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(read.obj, top), 0);
    t_symbol* written = nullptr;
    // The patcher writes itself as one entry, "patcher", inside the dictionary it is given, so its
    // keys are one level down.
    dictionary_getsym(subdictionary(top, "patcher"), gensym("title"), &written);
    ASSERT_NE(written, nullptr);
    EXPECT_STREQ(written->name, "my patch");
    object_free(top);
}

TEST(PatcherObject, FreeingLeavesTheViewsAlone)
{
    // A plain linked list plays the view: for this test it only has to be an object whose life can
    // be followed.
    t_object* view = static_cast<t_object*>(object_new(gensym("nobox"), gensym("linklist")));
    {
        Patcher p;
        linklist_append(p->viewlist, view);
    }
    // The magic number in the object header is the sign of a live object. It is read after the
    // inner scope has freed the patcher along with its view list.
    EXPECT_EQ(view->magic, KIV_OBJECT_MAGIC);
    object_free(view);
}

TEST(PatcherNaming, NewIdsSkipIdsInUse)
{
    Patcher p;
    ASSERT_NE(make_box(p.obj, "obj-3", "t b b"), nullptr);
    ASSERT_NE(make_box(p.obj, "obj-4", "t b b"), nullptr);
    // The counter is set back on purpose to an id that is in use. From 3, "obj-3" and "obj-4" are
    // taken, so "obj-5" comes out and the counter moves on to 6.
    p->nextboxid = 3;
    EXPECT_EQ(jpatcher_newobjid(p.obj), gensym("obj-5"));
    EXPECT_EQ(p->nextboxid, 6);
    EXPECT_NE(jpatcher_getboxfromid(p.obj, gensym("obj-4")), nullptr);
    EXPECT_EQ(jpatcher_getboxfromid(p.obj, gensym("obj-9")), nullptr);
}

TEST(PatcherNaming, UniqueBoxNamesAppendAnIndex)
{
    Patcher p;
    // The name table only pairs a symbol with an object pointer here, so one arbitrary object can
    // stand under several names.
    t_object* stand = static_cast<t_object*>(object_new(gensym("nobox"), gensym("linklist")));
    jpatcher_namedbox_store(p.operator->(), gensym("a"), stand);
    jpatcher_namedbox_store(p.operator->(), gensym("a[1]"), stand);
    struct Case {
        const char* asked;
        const char* given;
    };
    // The name asked for is taken as a whole, its index included: a taken "a[1]" gets a new index
    // behind it, "a[1][1]", and is not counted on to "a[2]". A free name comes back unchanged.
    const Case cases[] = {{"a", "a[2]"}, {"a[1]", "a[1][1]"}, {"b", "b"}};
    for (const auto& c : cases)
        EXPECT_EQ(jpatcher_uniqueboxname(p.obj, gensym(c.asked)), gensym(c.given)) << c.asked;
    // The names are taken out before the object is freed, so the patcher is not left with pointers
    // to a dead object.
    jpatcher_namedbox_remove(p.operator->(), gensym("a"), stand);
    jpatcher_namedbox_remove(p.operator->(), gensym("a[1]"), stand);
    object_free(stand);
}

// A patcher remembers where the numbers of a name left off, and still
// gives the lowest free number, as a walk from 1 would: after a number is
// given up, when asked twice without the name being taken, and past names
// taken by hand.
TEST(PatcherNaming, UniqueBoxNamesTakeTheLowestFreeNumber)
{
    Patcher p;
    t_object* stand = static_cast<t_object*>(object_new(gensym("nobox"), gensym("linklist")));
    struct Step {
        char op;             // '+' store, '-' remove, '?' ask and store what is given, '=' ask only
        const char* name;    // stored or removed; asked: the name asked for
        const char* given;   // asked: the name that must come back
    };
    // With n to n[3] stored, dropping n[2] makes it the next answer, and asking twice without
    // storing repeats it. Once it is taken again, n[4] follows, and with n[5] and n[6] stored by
    // hand the next is n[7]. Dropping n[1] and n[6] brings them back lowest first, then n[8].
    // Removing "n[01]", which was never stored, must not free n[1], so n[9] follows.
    const Step steps[] = {
        {'+', "n", nullptr},     {'?', "n", "n[1]"},      {'?', "n", "n[2]"},
        {'?', "n", "n[3]"},      {'-', "n[2]", nullptr},  {'=', "n", "n[2]"},
        {'=', "n", "n[2]"},      {'?', "n", "n[2]"},      {'?', "n", "n[4]"},
        {'+', "n[5]", nullptr},  {'+', "n[6]", nullptr},  {'?', "n", "n[7]"},
        {'-', "n[1]", nullptr},  {'-', "n[6]", nullptr},  {'?', "n", "n[1]"},
        {'?', "n", "n[6]"},      {'?', "n", "n[8]"},      {'-', "n[01]", nullptr},
        {'?', "n", "n[9]"},      {'+', "n[1][1]", nullptr}, {'?', "n[1]", "n[1][2]"},
        {'?', "m", "m"},
    };
    // A name can be listed here twice, as n[2] is: given, removed and given again. The clean-up at
    // the end therefore also removes names that are already gone, which has to do no harm.
    std::vector<t_symbol*> held;
    for (const Step& st : steps) {
        t_symbol* name = gensym(st.name);
        if (st.op == '+') {
            jpatcher_namedbox_store(p.operator->(), name, stand);
            held.push_back(name);
        } else if (st.op == '-') {
            jpatcher_namedbox_remove(p.operator->(), name, stand);
        } else {
            t_symbol* given = jpatcher_uniqueboxname(p.obj, name);
            EXPECT_EQ(given, gensym(st.given)) << st.op << " " << st.name;
            // With '=' the answer is not stored, so the name stays free and the next request must
            // give it again.
            if (st.op == '?') {
                jpatcher_namedbox_store(p.operator->(), given, stand);
                held.push_back(given);
            }
        }
    }
    for (t_symbol* s : held)
        jpatcher_namedbox_remove(p.operator->(), s, stand);
    object_free(stand);
}

// The table of named boxes grows with the patcher: every name of many boxes
// is found again, and a name gone is gone.
TEST(PatcherNaming, ManyNamedBoxesAreEachFound)
{
    Patcher p;
    std::vector<t_object*> boxes;
    for (int i = 0; i < 3000; i++)
        boxes.push_back(static_cast<t_object*>(object_new(gensym("nobox"), gensym("linklist"))));
    for (int i = 0; i < 3000; i++)
        jpatcher_namedbox_store(p.operator->(), gensym(("v" + std::to_string(i)).c_str()), boxes[i]);
    // Every second name goes, the even numbers, so the lookups below mix hits and misses in a
    // table that has both grown and had entries removed.
    for (int i = 0; i < 3000; i += 2)
        jpatcher_namedbox_remove(p.operator->(), gensym(("v" + std::to_string(i)).c_str()), boxes[i]);
    for (int i = 0; i < 3000; i++)
        EXPECT_EQ(jpatcher_getnamedbox(p.obj, gensym(("v" + std::to_string(i)).c_str())),
                  i % 2 ? boxes[i] : nullptr)
            << i;
    long count = 0;
    t_symbol** names = nullptr;
    // The array of names is allocated for the caller and freed below. The symbols in it are shared
    // and are not freed.
    ASSERT_EQ(jpatcher_getboxnames(p.obj, &count, &names), 0);
    EXPECT_EQ(count, 1500);
    sysmem_freeptr(names);
    // The 1500 odd names that are left must go before their objects do, or the table would point
    // to freed memory.
    for (int i = 1; i < 3000; i += 2)
        jpatcher_namedbox_remove(p.operator->(), gensym(("v" + std::to_string(i)).c_str()), boxes[i]);
    for (t_object* b : boxes)
        object_free(b);
}

TEST(PatcherNaming, GlobalNamesAreUniqueAndFreedByRenaming)
{
    Patcher first, second, third;
    t_atom g;
    atom_setsym(&g, gensym("g"));
    // The first patcher takes "g" and the second gets "g[1]". When the first renames itself to
    // "h", "g" is free again, so the third gets the plain name even though "g[1]" is still in use.
    object_attr_setvalueof(first.obj, gensym("globalpatchername"), 1, &g);
    object_attr_setvalueof(second.obj, gensym("globalpatchername"), 1, &g);
    EXPECT_EQ(first->globalpatchername, gensym("g"));
    EXPECT_EQ(second->globalpatchername, gensym("g[1]"));
    t_atom h;
    atom_setsym(&h, gensym("h"));
    object_attr_setvalueof(first.obj, gensym("globalpatchername"), 1, &h);
    object_attr_setvalueof(third.obj, gensym("globalpatchername"), 1, &g);
    EXPECT_EQ(third->globalpatchername, gensym("g"));
    // The same patcher asking again keeps its name.
    EXPECT_EQ(jpatcher_uniqueglobalpatchername(third.obj, gensym("g")), gensym("g"));
}

TEST(PatcherNaming, NameChangesAreLoggedOnlyWhileTheLogExists)
{
    Patcher p;
    // No log is open yet, so this change is dropped and the old name maps to itself. That is why
    // the same change has to be appended again after the log is opened.
    jpatcher_appendnamechange(p.obj, gensym("obj-1"), gensym("obj-7"));
    EXPECT_EQ(jpatcher_getnamechange(p.obj, gensym("obj-1")), gensym("obj-1"));
    jpatcher_beginlognamechanges(p.obj);
    jpatcher_appendnamechange(p.obj, gensym("obj-1"), gensym("obj-7"));
    EXPECT_EQ(jpatcher_getnamechange(p.obj, gensym("obj-1")), gensym("obj-7"));
    // A name without an entry maps to itself even while the log is open, so callers can pass any
    // id through the lookup.
    EXPECT_EQ(jpatcher_getnamechange(p.obj, gensym("obj-2")), gensym("obj-2"));
    jpatcher_endlognamechanges(p.obj);
    EXPECT_EQ(jpatcher_getnamechange(p.obj, gensym("obj-1")), gensym("obj-1"));
}

TEST(PatcherNaming, MonikersNameTheBoxOrItsObject)
{
    Patcher p;
    t_object* box = make_box(p.obj, "obj-1", "t b b");
    ASSERT_NE(box, nullptr);
    t_object* inside = jbox_getobject(reinterpret_cast<t_jbox*>(box));
    ASSERT_NE(inside, nullptr);
    // Each moniker is a new dictionary that the caller frees. The box and the object inside it
    // need separate monikers, since each must lead back to exactly the object it was made for.
    t_dictionary* forbox = jpatcher_monikerforobject(p.obj, box);
    t_dictionary* forobject = jpatcher_monikerforobject(p.obj, inside);
    ASSERT_NE(forbox, nullptr);
    ASSERT_NE(forobject, nullptr);
    EXPECT_EQ(jpatcher_objectformoniker(p.obj, (t_object*)forbox), box);
    EXPECT_EQ(jpatcher_objectformoniker(p.obj, (t_object*)forobject), inside);
    // A box pointer is no moniker and comes back as it is.
    EXPECT_EQ(jpatcher_objectformoniker(p.obj, box), box);
    // Deleted and made again with the same id, the box is found again.
    t_atom id;
    atom_setsym(&id, gensym("obj-1"));
    EXPECT_EQ(object_method_typed(p.obj, gensym("remove"), 1, &id, nullptr), 0);
    // The moniker identifies the box by what is written in it, not by a pointer. It therefore
    // finds nothing while the box is gone, and finds the new box once one with the same id exists.
    EXPECT_EQ(jpatcher_objectformoniker(p.obj, (t_object*)forbox), nullptr);
    t_object* again = make_box(p.obj, "obj-1", "t b b");
    EXPECT_EQ(jpatcher_objectformoniker(p.obj, (t_object*)forbox), again);
    object_free(forbox);
    object_free(forobject);
}

TEST(ClassFactory, OneFactoryPerNameSpace)
{
    Patcher a, b, plain;
    // Two patchers share a name space that only this test uses, while the third keeps its default.
    // The factory for the default, and for a null patcher, is the object bound to the symbol "#N".
    a->classnamespace = gensym("vogtest");
    b->classnamespace = gensym("vogtest");
    t_object* fa = jpatcher_getclassfactory(a.obj);
    ASSERT_NE(fa, nullptr);
    EXPECT_EQ(jpatcher_getclassfactory(b.obj), fa);
    EXPECT_EQ(jpatcher_getclassfactory(plain.obj), gensym("#N")->thing);
    EXPECT_EQ(jpatcher_getclassfactory(nullptr), gensym("#N")->thing);
    // A class the name space does not hold gives none and clears the register.
    g_kiv_newest = plain.obj;
    t_object* made = jpatcher_classfactory_anything(
        reinterpret_cast<t_jpatcher_classfactory*>(fa), gensym("nosuchclass"), 0, nullptr);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(g_kiv_newest, nullptr);
}

TEST(ClassFactory, DomainRecordsTakeTheirFileType)
{
    struct Case {
        const char* type;
        t_fourcc code;
        const char* extension;
    };
    // The first two types bring a code and an extension of their own. Without a type the code is 0
    // and the extension falls back to "kivpat".
    const Case cases[] = {
        {"vogdsp", KIV_FOURCC('g', 'D', 'S', 'P'), "vogdsp"},
        {"vogbrx", KIV_FOURCC('g', 'B', 'R', 'X'), "vogbrx"},
        {nullptr, 0, "kivpat"},
    };
    for (const auto& c : cases) {
        t_symbol* name = gensym(c.type ? c.type : "plaindomain");
        auto* d = reinterpret_cast<t_patcherdomain_info*>(
            patcherdomain_info_new(name, c.type ? gensym(c.type) : nullptr, nullptr));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->filetype, c.code) << name->name;
        EXPECT_EQ(d->extension, gensym(c.extension));
        // Creating the record is enough to make it findable by name, and freeing it takes it out
        // again, so no separate registration or removal is needed.
        EXPECT_EQ(patcherdomain_info_lookup(name), (t_object*)d);
        object_free(d);
        EXPECT_EQ(patcherdomain_info_lookup(name), nullptr);
    }
}

TEST(PatcherSymbols, NamesAreInternedAtStartUp)
{
    // Symbols are interned, so comparing pointers is enough to show that each variable stands for
    // that very name. The prefixes of the variables are not part of the names.
    EXPECT_EQ(ps_kivclass, gensym("kivclass"));
    EXPECT_EQ(ps_jp_position, gensym("position"));
    EXPECT_EQ(ps_varname_unset, gensym("varname_unset"));
    EXPECT_EQ(ps_set, gensym("set"));
}

TEST(PatcherUtilities, GetMethodAnswersOnlyRealMethods)
{
    Patcher p;
    EXPECT_EQ(my_object_getmethod(p.obj, gensym("save")), nullptr);
    EXPECT_NE(my_object_getmethod(p.obj, gensym("appendtodictionary")), nullptr);
    // A null object gives a null method, so a caller has one result to check in either case.
    EXPECT_EQ(my_object_getmethod(nullptr, gensym("appendtodictionary")), nullptr);
}

TEST(PatcherUtilities, ObjectAtomsOfAClass)
{
    Patcher p;
    t_atom a[2];
    atom_setobj(a, p.obj);
    atom_setlong(a + 1, 3);
    EXPECT_EQ(atom_getobjclass(a, jpatcher_class()), p.obj);
    EXPECT_EQ(atom_getobjclass(a + 1, jpatcher_class()), nullptr);
    t_object* out = nullptr;
    // The index picks one atom out of a count of 2. Index 0 holds the patcher and gives 0 with the
    // object stored; index 1 holds an integer and index 2 lies past the end, and both give -1.
    EXPECT_EQ(atom_arg_getobjclass(&out, 0, 2, a, jpatcher_class()), 0);
    EXPECT_EQ(out, p.obj);
    EXPECT_EQ(atom_arg_getobjclass(&out, 1, 2, a, jpatcher_class()), -1);
    EXPECT_EQ(atom_arg_getobjclass(&out, 2, 2, a, jpatcher_class()), -1);
}

TEST(PatcherUtilities, PostedDictionaryKeepsPercentSigns)
{
    t_dictionary* d = dictionary_new();
    // If this text were used as a format string, "%s" would be read as a directive and would ask
    // for an argument that does not exist.
    dictionary_appendsym(d, gensym("text"), gensym("100%s done"));
    // Started after the dictionary is filled, so that what it gathers is the post under test,
    // which must be a single one.
    PostCapture posts;
    postdictionary((t_object*)d);
    ASSERT_EQ(posts.texts().size(), 1u);
    EXPECT_NE(posts.texts()[0].find("100%s done"), std::string::npos);
    object_free(d);
}

TEST(PatcherFiles, FileTypeFollowsTheNameSpace)
{
    Patcher p;
    EXPECT_EQ(jpatcher_getfiletype(p.obj), gensym("JSON"));
    EXPECT_EQ(jpatcher_filetype(p.obj), KIV_FOURCC('J', 'S', 'O', 'N'));
    // The file type is worked out from the name space at the time of the call, so changing the
    // field is enough to change the answer.
    p->classnamespace = gensym("vogdsp");
    EXPECT_EQ(jpatcher_getfiletype(p.obj), gensym("SVOG"));
}

TEST(PatcherFiles, FileNameStripsThePatcherSuffix)
{
    Patcher p;
    // The path number is merely stored, so 7 needs no real folder behind it. The suffix is dropped
    // from the display name but kept in the file name.
    jpatcher_filename(p.obj, "song.kivpat", 7);
    EXPECT_EQ(p->name, gensym("song"));
    EXPECT_EQ(p->filename, gensym("song.kivpat"));
    EXPECT_EQ(p->path, 7);
}

// Saving writes no patcher text in this edition: an attempt must not empty the
// file that is there.
TEST(PatcherFiles, SavingLeavesTheFileAsItWas)
{
    const std::string file = std::string(::testing::TempDir()) + "kept.kivpat";
    {
        std::ofstream out(file);
        out << "{ \"patcher\" : {} }\n";
    }
    short path = 0;
    char name[PATH_NAME_SIZE];
    // Splits the full path into a folder number and a bare file name, the form in which the
    // patcher calls below take a file.
    ASSERT_EQ(path_frompathname(file.c_str(), &path, name), 0);
    Patcher p;
    jpatcher_filename(p.obj, name, path);
    PostCapture posts;
    EXPECT_NE(jpatcher_saveto(p.obj, nullptr, name, path, 0), 0);
    EXPECT_EQ(read_file(file), "{ \"patcher\" : {} }\n");
    // The whole list of posts is compared, so a second message would fail the test as well as a
    // wrong one.
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{"jpatcher_saveto: error -1 writing " +
                                                       std::string(name)}));
    EXPECT_EQ(p->filename, gensym(name));
}

TEST(PatcherDictionary, OpenRectDecidesWhichRectanglesAreWritten)
{
    struct Case {
        std::vector<double> openrect;
        bool rect;
        bool open;
    };
    // All zeros means there is no opening rectangle, so only "rect" is written. A full opening
    // rectangle replaces "rect". One with a position but no size, such as {10, 20, 0, 0}, is
    // written together with "rect".
    const Case cases[] = {
        {{0, 0, 0, 0}, true, false},
        {{10, 20, 300, 200}, false, true},
        {{10, 20, 0, 0}, true, true},
    };
    for (const auto& c : cases) {
        Patcher p;
        jpatcher_setopenrect(p.obj, c.openrect[0], c.openrect[1], c.openrect[2], c.openrect[3]);
        t_dictionary* top = dictionary_new();
        ASSERT_EQ(jpatcher_appendtodictionary(p.obj, top), 0);
        t_dictionary* pd = subdictionary(top, "patcher");
        ASSERT_NE(pd, nullptr);
        EXPECT_EQ(dictionary_hasentry(pd, gensym("rect")) != 0, c.rect) << c.openrect[0];
        EXPECT_EQ(dictionary_hasentry(pd, gensym("openrect")) != 0, c.open) << c.openrect[0];
        // The default background colour is left out of the dictionary, whatever the opening
        // rectangle is.
        EXPECT_FALSE(dictionary_hasentry(pd, gensym("bgcolor")));
        object_free(top);
    }
    EXPECT_EQ(jpatcher_appendtodictionary(nullptr, nullptr), -1);
}

TEST(PatcherDictionary, BackgroundColourIsWrittenWhenItDiffersOrWithImprint)
{
    // Two separate reasons to write the colour: the first patcher has grey instead of the default
    // white, while the second keeps white and only has its imprint flag set.
    Patcher changed, imprinted;
    t_jrgba grey = {0.5, 0.5, 0.5, 1};
    jpatcher_setbgcolor(changed.obj, &grey);
    imprinted->imprint = 1;
    for (t_object* p : {changed.obj, imprinted.obj}) {
        t_dictionary* top = dictionary_new();
        jpatcher_appendtodictionary(p, top);
        EXPECT_TRUE(dictionary_hasentry(subdictionary(top, "patcher"), gensym("bgcolor")));
        object_free(top);
    }
}

TEST(PatcherDictionary, TopPatcherWritesAnEmptyDependencyCache)
{
    Patcher p;
    t_dictionary* top = dictionary_new();
    jpatcher_appendtodictionary(p.obj, top);
    t_dictionary* pd = subdictionary(top, "patcher");
    EXPECT_TRUE(dictionary_entryisatomarray(pd, gensym("dependency_cache")));
    // Starts at -1 so that the 0 checked below must have come from the call: the entry is there
    // and it is empty.
    long ac = -1;
    t_atom* av = nullptr;
    dictionary_getatoms(pd, gensym("dependency_cache"), &ac, &av);
    EXPECT_EQ(ac, 0);
    object_free(top);
}

TEST(PatcherDictionary, LinesSortIntoTheCanonicalOrder)
{
    const char* text = R"({ "lines" : [
        { "patchline" : { "source" : [ "obj-2", 0 ], "destination" : [ "obj-1", 0 ] } },
        { "patchline" : { "source" : [ "obj-1", 0 ], "destination" : [ "obj-3", 0 ] } },
        { "patchline" : { "source" : [ "obj-1", 0 ], "destination" : [ "obj-2", 1 ] } },
        { "patchline" : { "source" : [ "obj-1", 1 ], "destination" : [ "obj-2", 0 ] } },
        { "patchline" : { "source" : [ "obj-1", 0 ], "destination" : [ "obj-2", 0 ] } },
        { "patchline" : { "hidden" : 0 } }
    ] })";
    // The entries are given out of order on purpose, and the last one has neither a source nor a
    // destination.
    t_dictionary* d = parse(text);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(jpatcher_sortnameddictionary(d, gensym("lines")), 0);
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, gensym("lines"), &ac, &av), 0);
    std::vector<std::string> order;
    for (long i = 0; i < ac; i++) {
        t_dictionary* l =
            subdictionary(static_cast<t_dictionary*>(atom_getobj(av + i)), "patchline");
        long sac = 0, dac = 0;
        t_atom* sav = nullptr;
        t_atom* dav = nullptr;
        // A result other than 0 means the key is missing. Such a cord is noted as "none", so its
        // place in the order can be checked too.
        if (dictionary_getatoms(l, gensym("source"), &sac, &sav) ||
            dictionary_getatoms(l, gensym("destination"), &dac, &dav)) {
            order.push_back("none");
            continue;
        }
        order.push_back(std::string(atom_getsym(sav)->name) + ":" +
                        std::to_string(atom_getlong(sav + 1)) + ">" + atom_getsym(dav)->name +
                        ":" + std::to_string(atom_getlong(dav + 1)));
    }
    // Source ids rise, and for one source the higher outlet comes first. Cords from one outlet go
    // by destination id, the higher inlet first: from obj-1 outlet 0 that gives obj-2 inlet 1,
    // obj-2 inlet 0, then obj-3. The cord without ends comes last.
    EXPECT_EQ(order, (std::vector<std::string>{"obj-1:1>obj-2:0", "obj-1:0>obj-2:1",
                                               "obj-1:0>obj-2:0", "obj-1:0>obj-3:0",
                                               "obj-2:0>obj-1:0", "none"}));
    EXPECT_EQ(jpatcher_sortnameddictionary(d, gensym("other")), -1);
    object_free(d);
}

TEST(PatcherDictionary, BoxEntriesGetTheirKeysInOrder)
{
    t_dictionary* d = parse(R"({ "boxes" : [ { "box" : { "text" : "t", "id" : "obj-1",
        "kivclass" : "newobj" } }, { "nobox" : 1 } ] })");
    ASSERT_NE(d, nullptr);
    // The error does not stop the work: the first box has its keys put in order all the same, as
    // the check below shows.
    EXPECT_NE(jpatcher_sortnameddictionary(d, gensym("boxes")), 0);  // the last lacked "box"
    long ac = 0;
    t_atom* av = nullptr;
    dictionary_getatoms(d, gensym("boxes"), &ac, &av);
    t_dictionary* box = subdictionary(static_cast<t_dictionary*>(atom_getobj(av)), "box");
    long count = 0;
    t_symbol** keys = nullptr;
    dictionary_getkeys_ordered(box, &count, &keys);
    std::vector<std::string> names;
    for (long i = 0; i < count; i++)
        names.push_back(keys[i]->name);
    // The key array came from the dictionary call and goes back through its partner, not through
    // the plain memory call.
    dictionary_freekeys(box, count, keys);
    EXPECT_EQ(names, (std::vector<std::string>{"id", "kivclass", "text"}));
    object_free(d);
}

namespace {

// The box id and the outlet or inlet at one end of a written cord.
std::string cord_end(t_dictionary* line, const char* key)
{
    long ac = 0;
    t_atom* av = nullptr;
    // An end has to be exactly two atoms, the box id and a number, which come out as, say,
    // "obj-3:0". Anything else gives "none", which matches no expected end.
    if (dictionary_getatoms(line, gensym(key), &ac, &av) || ac != 2)
        return "none";
    return std::string(atom_getsym(av)->name) + ":" + std::to_string(atom_getlong(av + 1));
}

// The inner entries of a written "boxes" or "lines" array.
std::vector<t_dictionary*> entries(t_dictionary* d, const char* key, const char* inner)
{
    // A missing key leaves the vector empty. The pointers in it belong to d, so they are good only
    // until d is freed.
    long ac = 0;
    t_atom* av = nullptr;
    std::vector<t_dictionary*> out;
    if (!dictionary_getatoms(d, gensym(key), &ac, &av))
        for (long i = 0; i < ac; i++)
            out.push_back(subdictionary(static_cast<t_dictionary*>(atom_getobj(av + i)), inner));
    return out;
}

}  // namespace

// Copy, the clipboard and undo write large selections: every box and cord of
// a big patcher, or a part of them, comes out once, in the list orders.
TEST(PatcherDictionary, ATenThousandBoxPatcherIsWrittenWholeAndInPart)
{
    constexpr long kBoxes = 10000;
    // The file text is put together by hand. Every entry but the first is preceded by a comma, and
    // each box carries its own number as text, so a mix-up between boxes would show.
    std::string text = "{ \"boxes\" : [ ";
    for (long i = 1; i <= kBoxes; i++)
        text += std::string(i > 1 ? ", " : "") + "{ \"box\" : { \"kivclass\" : \"message\", " +
                "\"id\" : \"obj-" + std::to_string(i) + "\", \"text\" : \"" +
                std::to_string(i) + "\" } }";
    // A chain, obj-1 into obj-2 and so on.
    text += " ], \"lines\" : [ ";
    // One cord fewer than boxes: the last goes from obj-9999 into obj-10000.
    for (long i = 1; i < kBoxes; i++)
        text += std::string(i > 1 ? ", " : "") + "{ \"patchline\" : { \"source\" : [ \"obj-" +
                std::to_string(i) + "\", 0 ], \"destination\" : [ \"obj-" +
                std::to_string(i + 1) + "\", 0 ] } }";
    text += " ] }";
    t_dictionary* file = parse(text);
    ASSERT_NE(file, nullptr);
    Patcher p(file);
    object_free(file);
    ASSERT_NE(p.obj, nullptr);
    ASSERT_EQ(linklist_getsize(p->boxlist), kBoxes);
    ASSERT_EQ(linklist_getsize(p->linelist), kBoxes - 1);

    t_dictionary* top = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(p.obj, top), 0);
    t_dictionary* pd = subdictionary(top, "patcher");
    ASSERT_NE(pd, nullptr);
    // Boxes and cords come out in the order the text gave them: the cords
    // are made last first, each going to the head of the cord list.
    std::vector<t_dictionary*> boxes = entries(pd, "boxes", "box");
    ASSERT_EQ((long)boxes.size(), kBoxes);
    for (long i = 0; i < kBoxes; i++) {
        const std::string id = "obj-" + std::to_string(i + 1);
        t_symbol* written = nullptr;
        dictionary_getsym(boxes[(size_t)i], ps_id, &written);
        const char* t = nullptr;
        dictionary_getstring(boxes[(size_t)i], gensym("text"), &t);
        // These checks stop the test at the first mismatch. Otherwise one shifted entry could
        // print thousands of failures.
        ASSERT_EQ(written ? written->name : "none", id);
        ASSERT_STREQ(t, std::to_string(i + 1).c_str()) << id;
    }
    std::vector<t_dictionary*> lines = entries(pd, "lines", "patchline");
    ASSERT_EQ((long)lines.size(), kBoxes - 1);
    // Entry k starts at box k + 1, so entry 0 is the cord from obj-1 to obj-2.
    for (long k = 0; k < kBoxes - 1; k++) {
        const long from = k + 1;
        ASSERT_EQ(cord_end(lines[(size_t)k], "source"), "obj-" + std::to_string(from) + ":0");
        ASSERT_EQ(cord_end(lines[(size_t)k], "destination"),
                  "obj-" + std::to_string(from + 1) + ":0");
    }
    object_free(top);

    // Every third box, named last first, and every third cord: they come out
    // in the list orders all the same, and the marks are gone afterwards.
    std::vector<t_atom> chosen, cords;
    // Steps down 10000, 9997 and so on to 1, since 9999 is a multiple of 3. That makes 3334 boxes,
    // named in the reverse of the list order.
    for (long i = kBoxes; i >= 1; i -= 3) {
        t_atom a;
        atom_setsym(&a, gensym(("obj-" + std::to_string(i)).c_str()));
        chosen.push_back(a);
    }
    // The cords are walked item by item rather than fetched by index, and the walk ends when no
    // next item is stored. Positions 0, 3, 6 and so on are picked, 3333 in all.
    void* item = linklist_getindex(p->linelist, 0);
    for (long k = 0; item; k++) {
        if (k % 3 == 0) {
            t_atom a;
            atom_setobj(&a, item);
            cords.push_back(a);
        }
        void* next = nullptr;
        linklist_next(p->linelist, item, &next);
        item = next;
    }
    t_dictionary* part = dictionary_new();
    // Boxes are chosen by their id symbols and cords by object pointers. Both calls add to the
    // same dictionary, under "boxes" and "lines".
    ASSERT_EQ(jpatcher_appendboxestodictionary(p.obj, part, (long)chosen.size(), chosen.data()), 0);
    ASSERT_EQ(jpatcher_appendlinestodictionary(p.obj, part, (long)cords.size(), cords.data()), 0);
    boxes = entries(part, "boxes", "box");
    ASSERT_EQ(boxes.size(), chosen.size());
    for (size_t j = 0; j < boxes.size(); j++) {
        t_symbol* written = nullptr;
        dictionary_getsym(boxes[j], ps_id, &written);
        // Because the ids were given last first, entry j must match the choice counted from the
        // end: entry 0 is obj-1, the last one chosen.
        ASSERT_EQ(written, atom_getsym(&chosen[chosen.size() - 1 - j])) << j;
    }
    lines = entries(part, "lines", "patchline");
    ASSERT_EQ(lines.size(), cords.size());
    for (size_t j = 0; j < lines.size(); j++) {
        // The picked cords are the 1st, 4th, 7th and so on of the chain, so their sources are
        // obj-1, obj-4, obj-7.
        const long from = 1 + 3 * (long)j;
        ASSERT_EQ(cord_end(lines[j], "source"), "obj-" + std::to_string(from) + ":0");
    }
    object_free(part);
    // A mark left on a box, on a cord or on the patcher could carry over into a later selection,
    // so all three are checked.
    for (t_object* b = static_cast<t_object*>(linklist_getindex(p->boxlist, 0)); b;) {
        ASSERT_EQ(reinterpret_cast<t_jbox*>(b)->tempmarks, 0u);
        void* next = nullptr;
        linklist_next(p->boxlist, b, &next);
        b = static_cast<t_object*>(next);
    }
    EXPECT_EQ(p->tempmark, 0);
    for (const t_atom& a : cords)
        EXPECT_EQ(static_cast<t_jpatchline*>(atom_getobj(&a))->tempmark, 0);
}

// ---- a patcher read from a file ----

class ModelPatcher : public ::testing::Test {
protected:
    // Loads the model file, takes its "patcher" entry and builds the patcher from it. A fatal
    // failure at any of these steps keeps the test body from running, so the tests can use p() and
    // x() without checking them.
    void SetUp() override
    {
        file_ = parse(read_file(std::string(KIV_FIXTURES_DIR) + "/patchers/model.kivpat"));
        ASSERT_NE(file_, nullptr);
        inner_ = subdictionary(file_, "patcher");
        ASSERT_NE(inner_, nullptr);
        patcher_ = std::make_unique<Patcher>(inner_);
        ASSERT_NE(patcher_->obj, nullptr);
    }
    void TearDown() override
    {
        // The patcher goes before the dictionary it was read from, because its boxes may still
        // have to do with that dictionary.
        patcher_.reset();
        object_free(file_);
    }
    t_object* p() const { return patcher_->obj; }
    t_jpatcher* x() const { return reinterpret_cast<t_jpatcher*>(patcher_->obj); }
    t_jbox* box(const char* id) const
    {
        // Gives null when no box has the id, so tests check the result before using its fields.
        return reinterpret_cast<t_jbox*>(jpatcher_getboxfromid(p(), gensym(id)));
    }

    // Being a member, it is already capturing when SetUp builds the patcher. Messages posted while
    // the file is read would otherwise be missed.
    PostCapture posts_;
    t_dictionary* file_ = nullptr;
    // Points into file_ and is not freed on its own.
    t_dictionary* inner_ = nullptr;
    std::unique_ptr<Patcher> patcher_;
};

TEST_F(ModelPatcher, ReadsThePatcherKeys)
{
    EXPECT_EQ(doubles(p(), "rect"), (std::vector<double>{34, 79, 700, 500}));
    EXPECT_EQ(doubles(p(), "gridsize"), (std::vector<double>{20, 20}));
    // As the loader gives an abstraction its arguments: #0 first, then #1.
    EXPECT_EQ(doubles(p(), "arguments"), (std::vector<double>{1000, 5}));
    EXPECT_EQ(x()->fileversion, 1);
    // Counts the boxes, including the two that could not be made and became placeholders.
    EXPECT_EQ(object_attr_getlong(p(), gensym("count")), 5);
    EXPECT_EQ(linklist_getsize(x()->linelist), 2);
    // The construction bindings are back as they were.
    EXPECT_EQ(gensym("#P")->thing, nullptr);
    EXPECT_EQ(gensym("#PD")->thing, nullptr);
}

TEST_F(ModelPatcher, UnknownClassesBecomePlaceholdersThatSayWhy)
{
    // The full list is compared, so a message from any other box of the file would fail the test.
    std::vector<std::string> errors;
    for (const auto& l : posts_.lines())
        errors.push_back(l.text);
    // The object box's text goes through the object creator, which reports in
    // its own words; a box class that cannot be made is reported here.
    EXPECT_EQ(errors, (std::vector<std::string>{"nosuchthing: No such object",
                                                "fancyslider: no such object"}));
    t_jbox* ui = box("obj-4");
    ASSERT_NE(ui, nullptr);
    // A placeholder is a real box: it keeps the id from the file and can be looked up by it. Only
    // its bogus flag sets it apart.
    EXPECT_TRUE(ui->bogus);
    EXPECT_TRUE(box("obj-3")->bogus);
}

TEST(PatcherDictionary, PlaceholderTakesItsRectFromThePositionAndKeepsItsKeys)
{
    t_dictionary* entry = parse(R"({ "box" : { "kivclass" : "nosuchslider", "id" : "obj-1",
        "patching_position" : [ 10.0, 20.0 ], "steps" : 12 } })");
    ASSERT_NE(entry, nullptr);
    Patcher p;
    PostCapture posts;
    t_atom a, rv;
    atom_setobj(&a, entry);
    // Reset to null so that a creation that stores nothing cannot be mistaken for one that
    // returned a box.
    atom_setobj(&rv, nullptr);
    EXPECT_EQ(jpatcher_newobject(p.obj, ps_newobject, 1, &a, &rv), 0);
    // Freed before the box is saved, so the keys found below must have been kept by the
    // placeholder.
    object_free(entry);
    auto* ui = static_cast<t_jbox*>(atom_getobj(&rv));
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(ui->bogus);
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{"nosuchslider: no such object"}));
    t_rect r;
    // The entry gives only the position, 10 and 20. The width of 100 and the height of 20 are what
    // the placeholder supplies.
    jbox_getrect(ui, ps_patching_rect, &r);
    EXPECT_EQ((std::vector<double>{r.x, r.y, r.width, r.height}),
              (std::vector<double>{10, 20, 100, 20}));
    t_dictionary* saved = dictionary_new();
    object_method(ui, gensym("appendtodictionary"), saved);
    t_symbol* cls = nullptr;
    dictionary_getsym(saved, ps_kivclass, &cls);
    // The class from the entry is written, not the placeholder's own, so a patcher saved this way
    // still names the class that could not be made.
    EXPECT_EQ(cls, gensym("nosuchslider"));
    t_atom_long steps = 0;
    EXPECT_EQ(dictionary_getlong(saved, gensym("steps"), &steps), 0);
    // The placeholder has no use for this key, yet it must come back with its value.
    EXPECT_EQ(steps, 12);
    object_free(saved);
}

// An object class without the box base, named as a box's class, is not made
// with the box's arguments (it would stand nowhere in the patcher and outlive
// it): the box is a placeholder that keeps the entry, in the patcher's list.
TEST(PatcherDictionary, AnObjectClassNamedAsABoxClassBecomesAPlaceholder)
{
    for (const char* cls : {"t", "print", "+", "loadbang"}) {
        std::string text = std::string(R"({ "box" : { "kivclass" : ")") + cls +
                           R"(", "id" : "obj-2", "patching_rect" : [ 20.0, 100.0, 25.0, 25.0 ] } })";
        t_dictionary* entry = parse(text.c_str());
        ASSERT_NE(entry, nullptr);
        Patcher p;
        PostCapture posts;
        t_atom a, rv;
        atom_setobj(&a, entry);
        atom_setobj(&rv, nullptr);
        EXPECT_EQ(jpatcher_newobject(p.obj, ps_newobject, 1, &a, &rv), 0) << cls;
        object_free(entry);
        auto* b = static_cast<t_jbox*>(atom_getobj(&rv));
        ASSERT_NE(b, nullptr) << cls;
        // These names belong to objects that go inside a box, not to box classes, so each has to
        // end up as the placeholder class.
        EXPECT_EQ(object_classname(b), gensym("juibogus")) << cls;
        EXPECT_TRUE(b->bogus) << cls;
        EXPECT_EQ(posts.texts(), std::vector<std::string>{std::string(cls) + ": no such object"});
        // The list holds exactly one box and it is the one returned, so no half-made object is
        // left beside it.
        EXPECT_EQ(linklist_getsize(p->boxlist), 1) << cls;
        EXPECT_EQ(linklist_getindex(p->boxlist, 0), b) << cls;
    }
}

TEST(PatcherDictionary, ABoxGivenOnlyItsPositionStandsThere)
{
    for (const char* cls : {"newobj", "message", "comment"}) {
        std::string text = std::string(R"({ "box" : { "kivclass" : ")") + cls +
                           R"(", "id" : "obj-1", "text" : "t b", "patching_position" : [ 100.12, 50.0 ] } })";
        t_dictionary* entry = parse(text.c_str());
        ASSERT_NE(entry, nullptr);
        Patcher p;
        t_atom a, rv;
        atom_setobj(&a, entry);
        atom_setobj(&rv, nullptr);
        EXPECT_EQ(jpatcher_newobject(p.obj, ps_newobject, 1, &a, &rv), 0);
        object_free(entry);
        auto* b = static_cast<t_jbox*>(atom_getobj(&rv));
        ASSERT_NE(b, nullptr) << cls;
        t_rect r;
        jbox_getrect(b, ps_patching_rect, &r);
        // The position is compared as a double, so a fraction such as .12 must not be rounded to
        // whole pixels.
        EXPECT_DOUBLE_EQ(r.x, 100.12) << cls;
        EXPECT_DOUBLE_EQ(r.y, 50.0) << cls;
        // The entry gives no size, so the box has to find one of its own.
        EXPECT_GT(r.width, 0) << cls;
    }
}

TEST(PatcherDictionary, EntryWithoutAClassMakesNothing)
{
    t_dictionary* entry = parse(R"({ "box" : { "id" : "obj-1", "text" : "t b b" } })");
    Patcher p;
    t_atom a, rv;
    atom_setobj(&a, entry);
    atom_setobj(&rv, nullptr);
    // A failed creation must leave no trace: an error code, no object in the result and nothing in
    // the box list.
    EXPECT_NE(jpatcher_newobject(p.obj, ps_newobject, 1, &a, &rv), 0);
    EXPECT_EQ(atom_getobj(&rv), nullptr);
    EXPECT_EQ(linklist_getsize(p->boxlist), 0);
    object_free(entry);
}

TEST_F(ModelPatcher, BoxTextKeepsTheArgumentPlaceholder)
{
    t_jbox* plus = box("obj-2");
    ASSERT_NE(plus, nullptr);
    t_object* obj = jbox_getobject(plus);
    ASSERT_NE(obj, nullptr);
    t_dictionary* saved = dictionary_new();
    object_method(plus, gensym("appendtodictionary"), saved);
    const char* text = nullptr;
    dictionary_getstring(saved, gensym("text"), &text);
    // Saving writes the text as it was typed, not with the value filled in. Written as "+ 5", the
    // abstraction would lose its argument.
    EXPECT_STREQ(text, "+ #1");
    object_free(saved);
    // The object was made with the argument: 3 + 5.
    Patch patch;
    // The probe records what reaches it. The object is taken straight from its box and wired to
    // the probe, so its result can be read without a cord in the model patcher.
    t_object* out = patch.probe("out");
    patch.connect(obj, 0, out);
    patch.send(obj, "3");
    EXPECT_EQ(patch.take(), (std::vector<std::string>{"out: int 8"}));
}

TEST_F(ModelPatcher, SubpatcherLivesInItsBox)
{
    t_jbox* holder = box("obj-5");
    ASSERT_NE(holder, nullptr);
    t_object* sub = jpatcher_subpatcherfrombox(&holder->b_ob);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(object_attr_getlong(sub, gensym("count")), 1);
    // The model nests only one level deep, so the parent and the top patcher are the same.
    EXPECT_EQ(jpatcher_get_parentpatcher(sub), p());
    EXPECT_EQ(jpatcher_get_toppatcher(sub), p());
}

TEST_F(ModelPatcher, WritingAndSortingGivesTheFileBack)
{
    t_dictionary* written = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(p(), written), 0);
    t_dictionary* pd = subdictionary(written, "patcher");
    ASSERT_NE(pd, nullptr);
    // Both sides are sorted before they are compared, so a difference in order between the file
    // and the patcher's lists does not count.
    EXPECT_EQ(jpatcher_sortdictionary(pd), 0);
    // The boxes may have added to the dictionary they were read from: the
    // file is read afresh.
    t_dictionary* file = parse(read_file(std::string(KIV_FIXTURES_DIR) + "/patchers/model.kivpat"));
    t_dictionary* expected = subdictionary(file, "patcher");
    EXPECT_EQ(jpatcher_sortdictionary(expected), 0);
    for (const char* key : {"boxes", "lines"}) {
        t_object* mine = nullptr;
        t_object* theirs = nullptr;
        dictionary_getatomarray(pd, gensym(key), &mine);
        dictionary_getatomarray(expected, gensym(key), &theirs);
        ASSERT_NE(mine, nullptr) << key;
        ASSERT_NE(theirs, nullptr) << key;
        // Comparing the JSON text covers each key and value of the entries at any depth, nested
        // patchers included.
        EXPECT_EQ(json_of(mine, true), json_of(theirs, true)) << key;
    }
    // Checked apart from the loop, which compares only "boxes" and "lines".
    EXPECT_TRUE(dictionary_hasentry(pd, gensym("dependency_cache")));
    object_free(file);
    object_free(written);
}

TEST_F(ModelPatcher, PastedBoxesWithTakenIdsGetFreshOnesAndTheirCords)
{
    t_dictionary* again = parse(read_file(std::string(KIV_FIXTURES_DIR) +
                                          "/patchers/model.kivpat"));
    ASSERT_NE(again, nullptr);
    jpatcher_pastefromdictionary(p(), again);
    object_free(again);
    // All five boxes are pasted although their ids are taken, so the count doubles to 10, and the
    // cords double from 2 to 4.
    EXPECT_EQ(object_attr_getlong(p(), gensym("count")), 10);
    ASSERT_EQ(linklist_getsize(x()->linelist), 4);
    t_jbox* t1 = box("obj-1");
    // The two new cords start at the new trigger, not at obj-1.
    for (long i = 0; i < 2; i++) {
        // New cords go to the head of the list, so the pasted ones are at index 0 and 1.
        auto* l = static_cast<t_jpatchline*>(linklist_getindex(x()->linelist, i));
        EXPECT_NE(l->box1, &t1->b_ob);
        // Looking up the source box by its own id must lead back to that box. If an id were
        // shared, the lookup could give the older one.
        EXPECT_EQ(jpatcher_getboxfromid(p(), reinterpret_cast<t_jbox*>(l->box1)->id), l->box1);
    }
    // The paste uses the name change log to lead the cords to the renamed boxes, and has to close
    // it afterwards.
    EXPECT_EQ(x()->namechanges, nullptr);
}

TEST(PatcherMessages, MovingConnectedBoxesMovesTheirCordsMidpoints)
{
    t_dictionary* d = parse(R"({ "boxes" : [
        { "box" : { "kivclass" : "newobj", "id" : "obj-1", "text" : "t b b",
                    "patching_rect" : [ 10.0, 10.0, 60.0, 22.0 ] } },
        { "box" : { "kivclass" : "newobj", "id" : "obj-2", "text" : "t b b",
                    "patching_rect" : [ 10.0, 90.0, 60.0, 22.0 ] } } ],
        "lines" : [ { "patchline" : { "source" : [ "obj-1", 0 ], "destination" : [ "obj-2", 0 ],
                    "midpoints" : [ 50.0, 60.0 ] } } ] })");
    ASSERT_NE(d, nullptr);
    Patcher p;
    jpatcher_pastefromdictionary(p.obj, d);
    object_free(d);
    ASSERT_EQ(linklist_getsize(p->linelist), 1);
    t_atom av[5];
    // The message takes the name of the rectangle, then the horizontal and vertical shift, here 10
    // and 0, then the ids of the boxes to move.
    atom_setsym(av, ps_patching_rect);
    atom_setlong(av + 1, 10);
    atom_setlong(av + 2, 0);
    atom_setsym(av + 3, gensym("obj-1"));
    atom_setsym(av + 4, gensym("obj-2"));
    EXPECT_EQ(object_method_typed(p.obj, gensym("moveboxes"), 5, av, nullptr), 0);
    auto* l = static_cast<t_jpatchline*>(linklist_getindex(p->linelist, 0));
    // Both ends of the cord move, so its midpoint moves by the same amount: 50 + 10 gives 60, and
    // the vertical 60 stays.
    EXPECT_EQ((std::vector<double>{l->midpoints[0], l->midpoints[1]}),
              (std::vector<double>{60, 60}));
    t_rect r;
    jbox_getrect(reinterpret_cast<t_jbox*>(jpatcher_getboxfromid(p.obj, gensym("obj-2"))),
                 ps_patching_rect, &r);
    EXPECT_EQ(r.x, 20);
    // Too few atoms, or none, change nothing.
    object_method_typed(p.obj, gensym("moveboxes"), 3, av, nullptr);
    object_method_typed(p.obj, gensym("remove"), 0, nullptr, nullptr);
    // The cord can still be read here because neither message removed a box, which would have
    // taken its cords along.
    EXPECT_EQ(l->midpoints[0], 60);
    EXPECT_EQ(object_attr_getlong(p.obj, gensym("count")), 2);
}
