// dictobj_test.cpp: named dictionaries, the dict box and the dictwrap
// object: key paths, indexed values, sharing by name, JSON files, and the
// exchange with collections of the real kist bundle.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "files/temp_tree.h"
#include "kiv/dictionary.h"
#include "kiv/json.h"
#include "kiv/kernel.h"
#include "kiv/pathlists.h"
#include "object/dictobj_internal.h"
#include "support/bundle_host.h"
#include "support/patch_fixture.h"

namespace {

t_symbol* sym(const char* s) { return gensym(s); }

// Binary mode keeps the bytes as written, without line-end translation. A file that cannot be
// opened gives an empty string, so a caller sees the failure as text it does not find.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The cast is unchecked: x must be a dict box, since its fields are read as those of a t_dictobj.
std::string name_of(t_object* x) { return ((t_dictobj*)x)->name->name; }

// Looks the name up among registered dictionaries, apart from any dict box, so a test can tell
// whether a name outlives the box that held it.
bool registered(const std::string& name)
{
    return object_findregistered(sym("dictionary"), sym(name.c_str())) != nullptr;
}

// The replace itself sends nothing, and take empties the log: the first take holds just the answer
// to get, the second just the answer to getsize. Each part of the path before the last becomes a
// nested dictionary.
TEST(Dict, ReplaceMakesThePathAndGetSendsTheValueFromOutletOne)
{
    Patch p;
    t_object* d = p.make_probed("dict dict_path_a");
    ASSERT_NE(d, nullptr);
    p.send(d, "replace a::b::c 5");
    p.send(d, "get a::b::c");
    EXPECT_EQ(p.take(), std::vector<std::string>{"out1: a::b::c 5"});
    p.send(d, "getsize a::b::c");
    EXPECT_EQ(p.take(), std::vector<std::string>{"out1: a::b::c 1"});
}

// Unlike replace, set does not build the levels of a path. The error names the first level that is
// missing, here a, not the whole path.
TEST(Dict, SetThroughAMissingDictionaryNamesIt)
{
    Patch p;
    t_object* d = p.make_probed("dict dict_path_b");
    p.send(d, "set a::b::c 5");
    EXPECT_EQ(p.console(),
              std::vector<std::string>{"error dict: no dictionary named a, cannot access values"});
    // contains never complains, and answers 0.
    p.clear_console();
    p.send(d, "contains a::b");
    EXPECT_TRUE(p.console().empty());
    EXPECT_EQ(p.take(), std::vector<std::string>{"out2: int 0"});
}

// A generated name is the letter u and nine digits. The second box has a label of its own, n, so
// whatever it sends cannot be mistaken for the answers of d.
TEST(Dict, WithoutANameItGetsAUniqueOneThatGetnamesLeavesOutUnlessAsked)
{
    Patch p;
    t_object* d = p.make_probed("dict");
    std::string name = name_of(d);
    EXPECT_TRUE(std::regex_match(name, std::regex("u[0-9]{9}"))) << name;
    t_object* named = p.make_probed("dict dict_names_visible", "n");
    (void)named;
    p.send(d, "getnames");
    std::vector<std::string> log = p.take();
    // An ASSERT, because the lines below index log[0], which must exist.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].find(name), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("dict_names_visible"), std::string::npos) << log[0];
    p.send(d, "getnames 1");
    log = p.take();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(name), std::string::npos) << log[0];
}

// The prefix of a log line is the box's label and the outlet number, so b1 is outlet one of b.
// Freeing a must leave both the value and the registration in place; freeing the last holder ends
// the registration.
TEST(Dict, TwoOfOneNameShareTheDictionaryUntilBothAreFreed)
{
    Patch p;
    t_object* a = p.make_probed("dict dict_shared", "a");
    t_object* b = p.make_probed("dict dict_shared", "b");
    p.send(a, "set k 1");
    p.send(b, "get k");
    EXPECT_EQ(p.take(), std::vector<std::string>{"b1: k 1"});
    p.free(a);
    p.send(b, "get k");
    EXPECT_EQ(p.take(), std::vector<std::string>{"b1: k 1"});
    EXPECT_TRUE(registered("dict_shared"));
    p.free(b);
    EXPECT_FALSE(registered("dict_shared"));
}

// One row of the index table: the message sent, the sole console line it may cause, and the whole
// list as it stands afterwards, which shows that a refused write changed nothing.
struct IndexCase {
    const char* message;
    const char* error;  // null: none
    const char* after;  // what get list then sends
};

// Indices count from zero, so list[1] turns 1 2 3 into 1 7 3, and list[3] is the first one past
// the end. A negative index, one too large for 32 bits and one that is no number all give the same
// range error, with the key quoted as typed. A valid index with two values is refused too, for an
// array member takes exactly one.
TEST(Dict, IndexedSetsWriteInPlaceOrSayWhyNot)
{
    const IndexCase cases[] = {
        {"set list[1] 7", nullptr, "out1: list 1 7 3"},
        {"set list[3] 7", "error dict: index out of range for key list[3]", "out1: list 1 2 3"},
        {"set list[-1] 7", "error dict: index out of range for key list[-1]", "out1: list 1 2 3"},
        {"set list[99999999999] 7", "error dict: index out of range for key list[99999999999]",
         "out1: list 1 2 3"},
        {"set list[x] 7", "error dict: index out of range for key list[x]", "out1: list 1 2 3"},
        {"set list[1] 7 8", "error dict: wrong number of values for setting array member list[1]",
         "out1: list 1 2 3"},
    };
    for (const IndexCase& c : cases) {
        // Each row starts from its own patch and the list 1 2 3, so the write of the first row
        // cannot show up in the next.
        Patch p;
        t_object* d = p.make_probed("dict dict_index");
        p.send(d, "set list 1 2 3");
        p.clear_console();
        p.send(d, c.message);
        // Left empty when the row names no error; the comparison then demands a silent console.
        std::vector<std::string> want;
        if (c.error)
            want.push_back(c.error);
        EXPECT_EQ(p.console(), want) << c.message;
        // Drops whatever the set may have sent, so that the next take holds only the answer to
        // get.
        p.take();
        p.send(d, "get list");
        EXPECT_EQ(p.take(), std::vector<std::string>{c.after}) << c.message;
    }
}

// A key set without values still counts one value, not zero. The word dictionary before a
// registered name stores that dictionary's content, reachable as copy::inner; before an unknown
// name, both words are kept as two ordinary values.
TEST(Dict, SetAloneStoresTheEmptySymbolAndDictionaryNamesCopyARegisteredOne)
{
    Patch p;
    t_object* other = p.make_probed("dict dict_other", "o");
    p.send(other, "set inner 9");
    t_object* d = p.make_probed("dict dict_setforms");
    p.send(d, "set k");
    p.send(d, "getsize k");
    EXPECT_EQ(p.take(), std::vector<std::string>{"out1: k 1"});
    p.send(d, "set copy dictionary dict_other");
    p.send(d, "get copy::inner");
    EXPECT_EQ(p.take(), std::vector<std::string>{"out1: copy::inner 9"});
    p.send(d, "set plain dictionary nobody_has_this_name");
    p.send(d, "get plain");
    EXPECT_EQ(p.take(), std::vector<std::string>{"out1: plain dictionary nobody_has_this_name"});
}

TEST(Dict, AppendGrowsAnArrayOrSetsAMissingKey)
{
    Patch p;
    t_object* d = p.make_probed("dict dict_append");
    p.send(d, "set k 1 2 3");
    p.send(d, "append k 4");
    p.send(d, "get k");
    EXPECT_EQ(p.take(), std::vector<std::string>{"out1: k 1 2 3 4"});
    auto* x = (t_dictobj*)d;
    // The text sent by get would not show how the entry is stored, so the type is asked of the
    // dictionary itself.
    EXPECT_TRUE(dictionary_entryisatomarray(x->dictionary, sym("k")));
    p.send(d, "append fresh 8 9");
    p.send(d, "get fresh");
    EXPECT_EQ(p.take(), std::vector<std::string>{"out1: fresh 8 9"});
}

TEST(Dict, GetOfANestedDictionarySendsAUniqueNameItIsRegisteredUnder)
{
    Patch p;
    t_object* d = p.make_probed("dict dict_nested");
    p.send(d, "replace a::b 1");
    p.send(d, "get a");
    std::vector<std::string> log = p.take();
    ASSERT_EQ(log.size(), 1u);
    std::smatch m;
    // regex_match must cover the whole line, so nothing may follow the name. The match m points
    // into log[0], so log has to stay unchanged until m[1] is used.
    ASSERT_TRUE(std::regex_match(log[0], m, std::regex("out1: a dictionary (u[0-9]{9})"))) << log[0];
    EXPECT_TRUE(registered(m[1]));

    // An atom array among values goes out as the symbol that stands for it.
    auto* x = (t_dictobj*)d;
    t_atom inner[2];
    atom_setlong(inner, 1);
    atom_setlong(inner + 1, 2);
    t_atom vals[2];
    atom_setsym(vals, sym("head"));
    atom_setobj(vals + 1, (t_object*)atomarray_new(2, inner));
    dictionary_appendatoms(x->dictionary, sym("mixed"), 2, vals);
    p.send(d, "get mixed");
    EXPECT_EQ(p.take(), std::vector<std::string>{"out1: mixed head <atomarray-object>"});
}

// An empty dictionary sends no message at all, not an empty one. Unsorted keys come in the order
// they were set, b before a. The first remove is silent and the second finds nothing, which leaves
// one error on the console.
TEST(Dict, GetkeysSendsKeysInOrderOrSorted)
{
    Patch p;
    t_object* d = p.make_probed("dict dict_keys");
    p.send(d, "getkeys");
    EXPECT_TRUE(p.take().empty());
    p.send(d, "set b 1");
    p.send(d, "set a 2");
    p.send(d, "getkeys");
    EXPECT_EQ(p.take(), std::vector<std::string>{"out2: b a"});
    p.send(d, "getkeys 1");
    EXPECT_EQ(p.take(), std::vector<std::string>{"out2: a b"});
    p.send(d, "remove b");
    p.send(d, "remove b");
    EXPECT_EQ(p.console(), std::vector<std::string>{"error dict: failed to remove key named 'b'"});
}

// The refusal is a warning, and the box still sends its name from outlet zero, as the last line
// expects.
TEST(Dict, CloningItsOwnNameWarnsAndCopiesNothing)
{
    Patch p;
    t_object* d = p.make_probed("dict dict_self");
    p.send(d, "set k 1");
    p.send(d, "dictionary dict_self");
    EXPECT_EQ(p.console(),
              std::vector<std::string>{"warning dict: cannot clone dictionary 'dict_self' to itself."});
    EXPECT_EQ(p.take(), std::vector<std::string>{"out0: dictionary dict_self"});
}

// ---- files ----

class DictFiles : public ::testing::Test {
protected:
    // Makes the temporary folder the default one, where write puts a file given by bare name. The
    // old default is saved before the assertion, because TearDown restores it even when SetUp
    // fails.
    void SetUp() override
    {
        old_default = path_getdefault();
        char leaf[2048];
        short folder = 0;
        ASSERT_EQ(path_frompathname(tree.root().c_str(), &folder, leaf), 0);
        path_setdefault(folder, 0);
    }
    void TearDown() override { path_setdefault(old_default, 0); }
    // Built before SetUp and destroyed after TearDown, so the folder exists for as long as the
    // default points to it.
    TempTree tree;
    short old_default = 0;
};

// The name out has no suffix and the file is looked for as out.json. The expected text includes
// the spaces around the colon, so a change in how JSON is laid out breaks this test.
TEST_F(DictFiles, WriteAddsTheJsonSuffixInTheDefaultFolder)
{
    Patch p;
    t_object* d = p.make_probed("dict dict_write");
    p.send(d, "set greeting hello");
    p.send(d, "write out");
    std::string text = slurp(tree.path("out.json"));
    EXPECT_NE(text.find("\"greeting\" : \"hello\""), std::string::npos) << text;
}

// The file lies in a second folder, not in the default one that the fixture sets, so it can be
// found through the search path alone. Reading replaces the content: the key old is gone
// afterwards. The error for a missing file quotes the name as typed, without a suffix.
TEST_F(DictFiles, ReadFindsTheJsonFileOnTheSearchPath)
{
    TempTree elsewhere;
    elsewhere.file("data.json", "{ \"n\" : 3, \"s\" : \"x\" }");
    // The search path knows a folder's files as they were when it was added.
    ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, elsewhere.root().c_str(), 0, 0), 0);
    Patch p;
    t_object* d = p.make_probed("dict dict_read");
    p.send(d, "set old 1");
    p.send(d, "read data");
    EXPECT_TRUE(p.console().empty());
    p.send(d, "getkeys");
    EXPECT_EQ(p.take(), std::vector<std::string>{"out2: n s"});
    p.send(d, "read nothing_here");
    EXPECT_EQ(p.console(), std::vector<std::string>{"error dict: file not found: nothing_here"});
    // The search path belongs to the whole process, so the folder is taken off again before
    // elsewhere goes out of scope.
    path_removenamed(0, elsewhere.root().c_str());
}

// ---- kist collections, through the kist bundle ----

class DictKist : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, but TearDown still runs.
        if (!binary_serves_as_libkiv())
            GTEST_SKIP() << "this test binary cannot host the kist bundle";
        ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, KIV_PLUGINS_DIR, 0, 0), 0);
    }
    void TearDown() override
    {
        path_removenamed(0, tree.root().c_str());
        path_removenamed(0, KIV_PLUGINS_DIR);
    }
    // The search path knows a folder's files as they were when it was added.
    void search_tree() { ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, tree.root().c_str(), 0, 0), 0); }
    // The collection's elements as its dump sends them.
    std::vector<std::string> dump(Patch& p, t_object* k)
    {
        // Throws away what was logged before, so the result holds the dump alone.
        p.take();
        p.send(k, "dump");
        std::vector<std::string> got = p.take();
        // Drops the closing bang of the dump. This works only for a collection probed under the
        // label k, as the comparison includes it.
        if (!got.empty() && got.back() == "k3: bang")
            got.pop_back();
        return got;
    }
    TempTree tree;
};

// Rows with an integer key, a symbol key, both and neither, read by the
// collection from its text: the symbol key wins, an integer key becomes its
// digits (all of them past 32 bits), a row without keys is left out, and
// the entry of that key is replaced.
TEST_F(DictKist, PullMakesSymbolKeysOfEveryKindOfRow)
{
    // The row "7 both" has both kinds of key and is stored under both; 5000000000 is above
    // 4294967296 and would not survive 32 bits; ", 60" has no key; "9," has a key without values.
    tree.file("dict_kist_rows.txt", "3, 30;\rx, 40;\r7 both, 70 71;\r5000000000, 50;\r, 60;\r9,;\r");
    search_tree();
    Patch p;
    t_object* k = p.make_probed("kist dict_kist_rows 1", "k");
    ASSERT_NE(k, nullptr);
    p.send(k, "read dict_kist_rows.txt");
    p.send(k, "length");
    // All six rows are in the collection, the keyless one included, so its absence from the dict
    // is the work of the pull.
    ASSERT_EQ(p.take(), (std::vector<std::string>{"k2: bang", "k0: int 6"}));
    t_object* d = p.make_probed("dict dict_kist_target");
    p.send(d, "set x old");
    p.send(d, "pull_from_kist dict_kist_rows");
    EXPECT_TRUE(p.console().empty()) << p.console()[0];
    p.send(d, "getkeys");
    // The old x stood first, yet now follows 3: replacing removes the entry and adds it anew at
    // the end. The keyless 60 left no key, while 9 has one although its row holds no values.
    EXPECT_EQ(p.take(), std::vector<std::string>{"out2: 3 x both 5000000000 9"});
    struct Value {
        const char* get;
        const char* sent;
    } values[] = {
        {"get 3", "out1: 3 30"},
        {"get x", "out1: x 40"},
        {"get both", "out1: both 70 71"},
        {"get 5000000000", "out1: 5000000000 50"},
    };
    for (const Value& v : values) {
        p.send(d, v.get);
        EXPECT_EQ(p.take(), std::vector<std::string>{v.sent}) << v.get;
    }
}

// Lives as long as the process, so a test that reads it must first set it to zero.
long s_probe_frees = 0;

void freeprobe_free(t_object*) { s_probe_frees++; }

// An object of someone else's, which says when it is freed.
t_object* freeprobe_new()
{
    // The class is made and registered once, on the first call; later calls reuse it.
    static t_class* c = [] {
        t_class* made = class_new("dict_kist_freeprobe", nullptr, (method)freeprobe_free,
                                  (long)sizeof(t_object), nullptr, 0, 0);
        class_register(sym("nobox"), made);
        return made;
    }();
    return (t_object*)object_alloc(c);
}

// What a dict pushes, a dict of the same name pulls back: every key that
// has values is stored under its symbol, a named dictionary goes by its
// name, an unnamed copy and any other object as they are; the dict that
// pulls an object keeps it by reference and never frees it.
TEST_F(DictKist, PushThenPullOfTheSameNameKeepsEveryKey)
{
    s_probe_frees = 0;
    t_object* probe = freeprobe_new();
    Patch p;
    t_object* k = p.make_probed("kist dict_kist_coll 1", "k");
    ASSERT_NE(k, nullptr);
    p.make_probed("dict dict_kist_inner", "o");
    t_object* d = p.make_probed("dict dict_kist_push");
    p.send(d, "set a 1 2");
    p.send(d, "set s hello");
    p.send(d, "set empty");
    p.send(d, "set b dictionary dict_kist_inner");
    p.send(d, "replace n::deep 5");
    // Sent as atoms rather than text, since an object reference cannot be typed into a message.
    t_atom held[2];
    atom_setsym(held, sym("p"));
    atom_setobj(held + 1, probe);
    p.send(d, sym("set"), 2, held);
    // Sending the nested dictionary names it, from then on.
    p.send(d, "get n");
    std::vector<std::string> got = p.take();
    ASSERT_EQ(got.size(), 1u);
    // What remains after the fixed prefix is the generated name, which differs from run to run and
    // is needed for the comparisons below.
    const std::string nested = got[0].substr(std::string("out1: n dictionary ").size());
    p.send(d, "push_to_kist dict_kist_coll");
    EXPECT_TRUE(p.console().empty()) << p.console()[0];
    // An element holding an object sends no data.
    EXPECT_EQ(dump(p, k), (std::vector<std::string>{
                              "k1: symbol a", "k0: list 1 2", "k1: symbol s", "k0: symbol hello",
                              "k1: symbol empty", "k0: symbol", "k1: symbol b", "k1: symbol n",
                              "k0: dictionary " + nested, "k1: symbol p"}));
    // A dict of another name starts empty, so every key it lists came through the collection.
    t_object* back = p.make_probed("dict dict_kist_back", "back");
    p.send(back, "pull_from_kist dict_kist_coll");
    p.send(back, "getkeys");
    EXPECT_EQ(p.take(), std::vector<std::string>{"back2: a s empty b n p"});
    p.send(back, "get a");
    p.send(back, "get s");
    p.send(back, "get n");
    p.send(back, "get p");
    EXPECT_EQ(p.take(), (std::vector<std::string>{"back1: a 1 2", "back1: s hello",
                                                  "back1: n dictionary " + nested,
                                                  "back1: p <other-object>"}));
    // Freeing the dict that pulled the probe must leave the count at zero.
    p.free(back);
    EXPECT_EQ(s_probe_frees, 0);
    // Guards against a second free should the dict have freed the probe after all.
    if (s_probe_frees == 0)
        object_free(probe);
}

// A name with nothing bound, or bound to something that is no collection
// of that name, is refused with the error that says so; a push makes no
// collection of its own.
TEST_F(DictKist, ANameWithoutACollectionIsRefused)
{
    Patch p;
    t_object* d = p.make_probed("dict dict_kist_refuser");
    p.send(d, "set a 1");
    p.make_probed("dict dict_kist_notakist", "o");
    struct Refusal {
        const char* message;
        const char* error;
    } refusals[] = {
        {"pull_from_kist dict_kist_unbound", "error dict: dict_kist_unbound is not an object reference"},
        {"push_to_kist dict_kist_unbound", "error dict: dict_kist_unbound is not an object reference"},
        {"pull_from_kist dict_kist_notakist", "error dict: dict_kist_notakist is not a valid kist reference"},
        {"push_to_kist dict_kist_notakist", "error dict: dict_kist_notakist is not a valid kist reference"},
    };
    // A dict's name is bound to nothing; a registered dictionary's name is.
    sym("dict_kist_notakist")->thing = (t_object*)((t_dictobj*)d)->dictionary;
    for (const Refusal& r : refusals) {
        p.clear_console();
        p.send(d, r.message);
        EXPECT_EQ(p.console(), std::vector<std::string>{r.error}) << r.message;
    }
    // Symbols are shared by the whole process, so the binding must be undone before the dictionary
    // it points to is gone.
    sym("dict_kist_notakist")->thing = nullptr;
    // The refused push to this name must not have bound anything to it.
    EXPECT_EQ(sym("dict_kist_unbound")->thing, nullptr);
    p.send(d, "getkeys");
    EXPECT_EQ(p.take(), std::vector<std::string>{"out2: a"});
}

// The editor itself, closed with valid and invalid text, is tested with the
// real editor in its window tests.
TEST(DictEditor, WithoutAnEditorClassEditDoesNothing)
{
    Patch p;
    t_object* d = p.make_probed("dict dict_noeditor");
    p.send(d, "edit");
    EXPECT_EQ(((t_dictobj*)d)->editor, nullptr);
    EXPECT_TRUE(p.console().empty());
}

// ---- dictwrap ----

TEST(Dictwrap, AnswersThroughTheResultAtom)
{
    // The return value of a method call is an error code, zero for success; the answer itself
    // arrives in rv.
    t_atom name;
    atom_setsym(&name, sym("dict_wrap"));
    auto* w = (t_object*)object_new_typed(sym("nobox"), sym("dictwrap"), 1, &name);
    ASSERT_NE(w, nullptr);
    t_atom args[3], rv;
    atom_setsym(args, sym("k"));
    atom_setlong(args + 1, 4);
    atom_setlong(args + 2, 5);
    EXPECT_EQ(object_method_typed(w, sym("set"), 3, args, &rv), 0);

    // Presets rv to an integer, so a get that leaves it untouched fails the type check below.
    atom_setlong(&rv, 0);
    EXPECT_EQ(object_method_typed(w, sym("get"), 1, args, &rv), 0);
    ASSERT_EQ(rv.type, A_OBJ);
    EXPECT_EQ(object_classname(rv.value.w_obj), sym("atomarray"));
    EXPECT_EQ(atomarray_getsize((t_atomarray*)rv.value.w_obj), 2);
    // The array that get hands out is the caller's to free.
    object_free(rv.value.w_obj);

    // The array under k has two elements, so index 5 is out of range and shows as a nonzero error
    // code.
    atom_setsym(args, sym("k[5]"));
    EXPECT_NE(object_method_typed(w, sym("get"), 1, args, &rv), 0);

    atom_setsym(args, sym("k"));
    EXPECT_EQ(object_method_typed(w, sym("contains"), 1, args, &rv), 0);
    EXPECT_EQ(atom_getlong(&rv), 1);
    object_free(w);
    EXPECT_FALSE(registered("dict_wrap"));
}

// With embed on, saving the box puts the content under the key data as a nested dictionary. An
// empty dictionary stands in for the one of the box, and appendtodictionary is called directly.
// Only box is freed, as data is part of it.
TEST(Dict, EmbeddingStoresTheContentInTheBoxDictionary)
{
    Patch p;
    t_object* d = p.make_probed("dict dict_embed @embed 1");
    p.send(d, "set k 3");
    t_dictionary* box = dictionary_new();
    object_method(d, sym("appendtodictionary"), box);
    t_object* data = nullptr;
    ASSERT_EQ(dictionary_getdictionary(box, sym("data"), &data), 0);
    t_atom_long k = 0;
    EXPECT_EQ(dictionary_getlong((t_dictionary*)data, sym("k"), &k), 0);
    EXPECT_EQ(k, 3);
    object_free(box);
}

}  // namespace
