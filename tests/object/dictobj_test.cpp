// dictobj_test.cpp: named dictionaries, the dict box and the dictwrap
// object: key paths, indexed values, sharing by name, JSON files, kist
// exchange and the text editor, with stand-ins of our own for kist and jed.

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
#include "support/patch_fixture.h"

namespace {

t_symbol* sym(const char* s) { return gensym(s); }

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string name_of(t_object* x) { return ((t_dictobj*)x)->name->name; }

bool registered(const std::string& name)
{
    return object_findregistered(sym("dictionary"), sym(name.c_str())) != nullptr;
}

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
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].find(name), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("dict_names_visible"), std::string::npos) << log[0];
    p.send(d, "getnames 1");
    log = p.take();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(name), std::string::npos) << log[0];
}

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

struct IndexCase {
    const char* message;
    const char* error;  // null: none
    const char* after;  // what get list then sends
};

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
        Patch p;
        t_object* d = p.make_probed("dict dict_index");
        p.send(d, "set list 1 2 3");
        p.clear_console();
        p.send(d, c.message);
        std::vector<std::string> want;
        if (c.error)
            want.push_back(c.error);
        EXPECT_EQ(p.console(), want) << c.message;
        p.take();
        p.send(d, "get list");
        EXPECT_EQ(p.take(), std::vector<std::string>{c.after}) << c.message;
    }
}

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
    void SetUp() override
    {
        old_default = path_getdefault();
        char leaf[2048];
        short folder = 0;
        ASSERT_EQ(path_frompathname(tree.root().c_str(), &folder, leaf), 0);
        path_setdefault(folder, 0);
    }
    void TearDown() override { path_setdefault(old_default, 0); }
    TempTree tree;
    short old_default = 0;
};

TEST_F(DictFiles, WriteAddsTheJsonSuffixInTheDefaultFolder)
{
    Patch p;
    t_object* d = p.make_probed("dict dict_write");
    p.send(d, "set greeting hello");
    p.send(d, "write out");
    std::string text = slurp(tree.path("out.json"));
    EXPECT_NE(text.find("\"greeting\" : \"hello\""), std::string::npos) << text;
}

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
    path_removenamed(0, elsewhere.root().c_str());
}

// ---- kist collections ----

t_class* s_kist_data_class = nullptr;
t_class* s_kist_class = nullptr;
std::vector<std::string> s_kist_stores;

struct t_kist_standin {
    t_object ob;
};

void* kist_new(t_symbol*, long, t_atom*) { return object_alloc(s_kist_class); }

void kist_store(t_kist_standin*, t_symbol*, long ac, t_atom* av)
{
    s_kist_stores.push_back(Patch::atoms_text(ac, av));
}

void kist_classes()
{
    if (s_kist_class)
        return;
    s_kist_data_class = class_new("kist_data_standin", nullptr, nullptr, sizeof(t_kist_data),
                                  nullptr, 0, 0);
    class_register(sym("nobox"), s_kist_data_class);
    s_kist_class = class_new("kist", (method)kist_new, nullptr, sizeof(t_kist_standin), nullptr,
                             A_GIMME, 0);
    class_addmethod(s_kist_class, (method)kist_store, "store", A_GIMME, 0);
    class_register(sym("box"), s_kist_class);
}

t_kist_row* row(int16_t flags, int64_t ikey, t_symbol* skey, t_atom_long value)
{
    auto* r = (t_kist_row*)sysmem_newptrclear(sizeof(t_kist_row));
    r->count = 1;
    r->keyflags = flags;
    r->intkey = ikey;
    r->symkey = skey;
    atom_setlong(r->atoms, value);
    return r;
}

TEST(DictKist, PullMakesSymbolKeysOfIntegerAndSymbolKeys)
{
    kist_classes();
    auto* data = (t_kist_data*)object_alloc(s_kist_data_class);
    t_symbol* name = sym("dict_kist_pull");
    data->name = name;
    data->rows = linklist_new();
    linklist_flags(data->rows, OBJ_FLAG_MEMORY);
    linklist_append(data->rows, row(KIST_KEY_INT, 3, nullptr, 30));
    linklist_append(data->rows, row(KIST_KEY_SYM, 0, sym("x"), 40));
    // Past 32 bits the key keeps every digit.
    linklist_append(data->rows, row(KIST_KEY_INT, 5000000000LL, nullptr, 50));
    linklist_append(data->rows, row(0, 0, nullptr, 60));
    name->thing = (t_object*)data;

    Patch p;
    t_object* d = p.make_probed("dict dict_kist_target");
    p.send(d, "pull_from_kist dict_kist_pull");
    p.send(d, "getkeys");
    EXPECT_EQ(p.take(), std::vector<std::string>{"out2: 3 x 5000000000"});
    name->thing = nullptr;
    object_free(data->rows);
    object_free(data);

    p.send(d, "pull_from_kist dict_kist_unbound");
    EXPECT_EQ(p.console(),
              std::vector<std::string>{"error dict: dict_kist_unbound is not an object reference"});
}

TEST(DictKist, PushStoresEveryKeyWithDictionariesByName)
{
    kist_classes();
    s_kist_stores.clear();
    Patch p;
    t_object* other = p.make_probed("dict dict_kist_inner", "o");
    (void)other;
    t_object* d = p.make_probed("dict dict_kist_push");
    p.send(d, "set a 1 2");
    p.send(d, "set b dictionary dict_kist_inner");
    p.send(d, "push_to_kist coll");
    ASSERT_EQ(s_kist_stores.size(), 2u);
    EXPECT_EQ(s_kist_stores[0], "a 1 2");
    // The copy stored under b has no name of its own: it goes as it is.
    EXPECT_EQ(s_kist_stores[1].substr(0, 2), "b ");
}

// ---- the editor ----

t_class* s_jed_class = nullptr;

struct t_jed_standin {
    t_object ob;
    t_object* owner;
    t_symbol* title;
    char scratch;
    char visible;
    std::string* text;
};

void* jed_new(t_object* owner)
{
    auto* x = (t_jed_standin*)object_alloc(s_jed_class);
    x->owner = owner;
    x->text = new std::string;
    return x;
}

void jed_free(t_jed_standin* x)
{
    object_method(x->owner, sym("edclose"), nullptr, 0L, x);
    delete x->text;
}

void jed_settext(t_jed_standin* x, const char* text, t_symbol*) { *x->text = text; }

void jed_gettext(t_jed_standin* x, t_handle* out)
{
    *out = sysmem_newhandle((long)x->text->size() + 1);
    memcpy(**out, x->text->c_str(), x->text->size() + 1);
}

void jed_classes()
{
    if (s_jed_class)
        return;
    s_jed_class = class_new("jed", (method)jed_new, (method)jed_free, sizeof(t_jed_standin),
                            nullptr, A_CANT, 0);
    class_addmethod(s_jed_class, (method)jed_settext, "settext", A_CANT, 0);
    class_addmethod(s_jed_class, (method)jed_gettext, "gettext", A_CANT, 0);
    class_addattr(s_jed_class, attr_offset_new("title", sym("symbol"), 0, nullptr, nullptr,
                                               offsetof(t_jed_standin, title)));
    class_addattr(s_jed_class, attr_offset_new("scratch", sym("char"), 0, nullptr, nullptr,
                                               offsetof(t_jed_standin, scratch)));
    class_addattr(s_jed_class, attr_offset_new("visible", sym("char"), 0, nullptr, nullptr,
                                               offsetof(t_jed_standin, visible)));
    class_register(sym("nobox"), s_jed_class);
}

TEST(DictEditor, WithoutAnEditorClassEditDoesNothing)
{
    if (s_jed_class)
        GTEST_SKIP() << "the stand-in editor is registered already";
    Patch p;
    t_object* d = p.make_probed("dict dict_noeditor");
    p.send(d, "edit");
    EXPECT_EQ(((t_dictobj*)d)->editor, nullptr);
    EXPECT_TRUE(p.console().empty());
}

TEST(DictEditor, TheEditorGetsTheJsonAndItsTextComesBackOnClose)
{
    jed_classes();
    Patch p;
    t_object* d = p.make_probed("dict dict_editor");
    p.send(d, "set k 1");
    p.send(d, "edit");
    auto* ed = (t_jed_standin*)((t_dictobj*)d)->editor;
    ASSERT_NE(ed, nullptr);
    EXPECT_STREQ(ed->title->name, "Dictionary Editor");
    EXPECT_EQ(ed->scratch, 1);
    EXPECT_NE(ed->text->find("\"k\" : 1"), std::string::npos) << *ed->text;

    // Text that is not JSON: the alert's first button keeps the window open.
    *ed->text = "{ not json";
    short result = 3;
    object_method(d, sym("okclose"), "", &result);
    EXPECT_EQ(result, 4);
    p.send(d, "get k");
    EXPECT_EQ(p.take(), std::vector<std::string>{"out1: k 1"});

    *ed->text = "{ \"k\" : 2 }";
    result = 3;
    object_method(d, sym("okclose"), "", &result);
    EXPECT_EQ(result, 3);
    p.send(d, "get k");
    EXPECT_EQ(p.take(), std::vector<std::string>{"out1: k 2"});
}

// ---- dictwrap ----

TEST(Dictwrap, AnswersThroughTheResultAtom)
{
    t_atom name;
    atom_setsym(&name, sym("dict_wrap"));
    auto* w = (t_object*)object_new_typed(sym("nobox"), sym("dictwrap"), 1, &name);
    ASSERT_NE(w, nullptr);
    t_atom args[3], rv;
    atom_setsym(args, sym("k"));
    atom_setlong(args + 1, 4);
    atom_setlong(args + 2, 5);
    EXPECT_EQ(object_method_typed(w, sym("set"), 3, args, &rv), 0);

    atom_setlong(&rv, 0);
    EXPECT_EQ(object_method_typed(w, sym("get"), 1, args, &rv), 0);
    ASSERT_EQ(rv.type, A_OBJ);
    EXPECT_EQ(object_classname(rv.value.w_obj), sym("atomarray"));
    EXPECT_EQ(atomarray_getsize((t_atomarray*)rv.value.w_obj), 2);
    object_free(rv.value.w_obj);

    atom_setsym(args, sym("k[5]"));
    EXPECT_NE(object_method_typed(w, sym("get"), 1, args, &rv), 0);

    atom_setsym(args, sym("k"));
    EXPECT_EQ(object_method_typed(w, sym("contains"), 1, args, &rv), 0);
    EXPECT_EQ(atom_getlong(&rv), 1);
    object_free(w);
    EXPECT_FALSE(registered("dict_wrap"));
}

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
