// dictobj_yaml_test.cpp: YAML files through the "yaml" bundle, loaded by name
// from the search path: a fixture read and written back, dictionaries
// written and read back equal, and bad input refused with a clear error.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "files/temp_tree.h"
#include "kiv/dictionary.h"
#include "kiv/kernel.h"
#include "kiv/pathlists.h"
#include "object/dictobj_internal.h"
#include "object/json_test_support.h"
#include "support/bundle_host.h"
#include "support/file_size_limit.h"
#include "support/replaced_file.h"
#include "support/patch_fixture.h"
#include "support/post_capture.h"

namespace {

t_symbol* sym(const char* s) { return gensym(s); }

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class Yaml : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!binary_serves_as_libkiv())
            GTEST_SKIP() << "this test binary cannot host the yaml bundle";
        ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, KIV_YAML_BUNDLE_DIR, 0, 0), 0);
    }
    // The search path knows a folder's files as they were when it was added.
    void search_tree() { ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, tree.root().c_str(), 0, 0), 0); }
    void TearDown() override
    {
        path_removenamed(0, tree.root().c_str());
        path_removenamed(0, KIV_YAML_BUNDLE_DIR);
    }
    // Reads a file of the tree; the code, and the dictionary when it gives one.
    long read(const std::string& rel, t_dictionary** d)
    {
        return dictionary_read_yaml(tree.path(rel).c_str(), 0, d);
    }
    TempTree tree;
};

TEST_F(Yaml, AFixtureReadThroughTheDictObjectKeepsOrderTypesAndNesting)
{
    tree.file("data.yml", slurp(KIV_FIXTURES_DIR "/yaml/settings.yaml"));
    search_tree();
    Patch p;
    t_object* d = p.make_probed("dict dict_yaml_fixture");
    p.send(d, "read data.yml");
    ASSERT_TRUE(p.console().empty()) << p.console()[0];
    p.send(d, "getkeys");
    EXPECT_EQ(p.take(), std::vector<std::string>{
                            "out2: name version ratio enabled disabled nothing quoted spaced tags "
                            "nested people empty_text"});
    t_dictionary* x = ((t_dictobj*)d)->dictionary;
    t_atom a;
    struct Want {
        const char* key;
        short type;
    } types[] = {{"version", A_LONG}, {"ratio", A_FLOAT}, {"quoted", A_SYM}, {"spaced", A_SYM}};
    for (const Want& w : types) {
        ASSERT_EQ(dictionary_getatom(x, sym(w.key), &a), 0) << w.key;
        EXPECT_EQ(a.type, w.type) << w.key;
    }
    EXPECT_EQ(dictionary_getatom(x, sym("quoted"), &a), 0);
    EXPECT_STREQ(atom_getsym(&a)->name, "42");
    // true and false are what the JSON reader makes of them.
    t_dictionary* json = nullptr;
    ASSERT_EQ(dictobj_dictionaryfromstring(&json, "{\"enabled\":true,\"disabled\":false}", 1,
                                           nullptr),
              0);
    t_atom j;
    dictionary_getatom(json, sym("enabled"), &j);
    dictionary_getatom(x, sym("enabled"), &a);
    EXPECT_EQ(a.type, j.type);
    EXPECT_EQ(a.value.w_long, j.value.w_long);
    object_free(json);
    p.send(d, "get nested::deeper::n");
    EXPECT_EQ(p.take(), std::vector<std::string>{"out1: nested::deeper::n -12"});
    p.send(d, "get tags");
    EXPECT_EQ(p.take(), std::vector<std::string>{"out1: tags red 7 <atomarray-object>"});

    // Written back and read again, nothing changes.
    p.send(d, ("write " + tree.path("again.yaml")).c_str());
    t_dictionary* again = nullptr;
    ASSERT_EQ(read("again.yaml", &again), 0) << slurp(tree.path("again.yaml"));
    EXPECT_EQ(json_write_dictionary(again), json_write_dictionary(x));
    object_free(again);
}

TEST_F(Yaml, ADictionaryWrittenAsYamlReadsBackEqual)
{
    t_dictionary* d = dictionary_new();
    dictionary_appendsym(d, sym("looks like a number"), sym("12"));
    dictionary_appendsym(d, sym("looks like true"), sym("true"));
    dictionary_appendsym(d, sym("empty"), sym(""));
    dictionary_appendsym(d, sym("punctuation"), sym("a: b # c"));
    dictionary_appendsym(d, sym("12"), sym("key reads as a number"));
    dictionary_appendfloat(d, sym("whole float"), 2.0);
    dictionary_appendlong(d, sym("negative"), -7);
    t_atom inner[2];
    atom_setlong(inner, 1);
    atom_setsym(inner + 1, sym("x"));
    t_atom list[3];
    atom_setsym(list, sym("first"));
    atom_setobj(list + 1, (t_object*)atomarray_new(2, inner));
    atom_setfloat(list + 2, 0.25);
    dictionary_appendatoms(d, sym("list"), 3, list);
    t_dictionary* sub = dictionary_new();
    dictionary_appendlong(sub, sym("deep"), 1);
    dictionary_appenddictionary(d, sym("sub"), (t_object*)sub);

    std::string file = tree.path("round.yaml");
    ASSERT_EQ(dictionary_write_yaml(d, file.c_str(), 0), 0);
    t_dictionary* back = nullptr;
    ASSERT_EQ(read("round.yaml", &back), 0) << slurp(file);
    EXPECT_EQ(json_write_dictionary(back), json_write_dictionary(d)) << slurp(file);
    object_free(back);
    object_free(d);
}

std::string nested(long levels)
{
    std::string s = "k: ";
    s.append((size_t)levels, '[');
    s.append((size_t)levels, ']');
    return s + "\n";
}

std::string alias_bomb()
{
    std::string s = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
    char prev = 'a';
    for (char c = 'b'; c <= 'j'; c++) {
        s += std::string(1, c) + ": &" + c + " [";
        for (int i = 0; i < 10; i++)
            s += std::string(i ? ", *" : "*") + prev;
        s += "]\n";
        prev = c;
    }
    return s;
}

TEST_F(Yaml, BadInputIsRefusedWithItsLineAndReason)
{
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        {"malformed", "a: [1, 2\nb: }", "line"},
        {"not a mapping", "- 1\n- 2\n", "the document is not a mapping"},
        {"key not a scalar", "? [1, 2]\n: v\n", "a key must be a scalar"},
        {"deep", nested(100000), "nested too deep"},
        {"alias bomb", alias_bomb(), "more nodes than may be made"},
        {"invalid utf-8", "a: \xff\xfe\n", "line"},
    };
    for (const Case& c : cases) {
        tree.file("bad.yaml", c.text);
        PostCapture posts;
        t_dictionary* d = nullptr;
        EXPECT_NE(read("bad.yaml", &d), 0) << c.name;
        EXPECT_EQ(d, nullptr) << c.name;
        ASSERT_EQ(posts.lines().size(), 1u) << c.name;
        EXPECT_EQ(posts.lines()[0].kind, 1) << c.name;
        EXPECT_NE(posts.lines()[0].text.find(c.says), std::string::npos)
            << c.name << ": " << posts.lines()[0].text;
        EXPECT_NE(posts.lines()[0].text.find("bad.yaml"), std::string::npos) << c.name;
    }
}

TEST_F(Yaml, AnOversizedFileIsRefusedBeforeItIsRead)
{
    std::string path = tree.path("huge.yaml");
    {
        std::ofstream out(path, std::ios::binary);
        out.seekp(65L * 1024 * 1024);
        out.put('\n');
    }
    PostCapture posts;
    t_dictionary* d = nullptr;
    EXPECT_NE(read("huge.yaml", &d), 0);
    EXPECT_EQ(d, nullptr);
    ASSERT_EQ(posts.lines().size(), 1u);
    EXPECT_NE(posts.lines()[0].text.find("larger than"), std::string::npos);
}

// A YAML file is written as every file of the user's: the old one is
// replaced whole, keeping its mode, never cut and written in place, and a
// write that fails half way leaves it as it was.
TEST_F(Yaml, AWriteReplacesTheOldFileWholeOrLeavesIt)
{
    struct Case {
        const char* what;
        rlim_t limit;  // bytes a write may reach; 0 for no limit
        bool written;
    } cases[] = {
        {"written", 0, true},
        {"cut short by a full disk", 100, false},
    };
    t_dictionary* d = dictionary_new();
    dictionary_appendsym(d, sym("text"), sym(std::string(4000, 'y').c_str()));
    const std::string old = "old: text\n";
    const std::string file = tree.path("out.yaml");
    for (const Case& c : cases) {
        tree.file("out.yaml", old);
        ASSERT_EQ(chmod(file.c_str(), 0640), 0);
        HeldFile reader(file);
        ASSERT_TRUE(reader.held());
        PostCapture posts;
        long err = 0;
        {
            std::unique_ptr<FileSizeLimit> limit = file_size_limit_unless_zero(c.limit);
            err = dictionary_write_yaml(d, file.c_str(), 0);
        }
        EXPECT_EQ(reader.bytes(), old) << c.what;
        EXPECT_EQ(permissions_of(file), 0640u) << c.what;
        EXPECT_EQ(names_in(tree.root()), std::vector<std::string>{"out.yaml"}) << c.what;
        if (c.written) {
            EXPECT_EQ(err, 0) << c.what;
            t_dictionary* back = nullptr;
            ASSERT_EQ(read("out.yaml", &back), 0) << c.what;
            EXPECT_EQ(json_write_dictionary(back), json_write_dictionary(d)) << c.what;
            object_free(back);
            EXPECT_TRUE(posts.lines().empty()) << c.what;
        } else {
            EXPECT_NE(err, 0) << c.what;
            EXPECT_EQ(slurp(file), old) << c.what;
            ASSERT_EQ(posts.lines().size(), 1u) << c.what;
            EXPECT_EQ(posts.lines()[0].text,
                      "yaml: " + file + ": cannot be written, error " + std::to_string(err))
                << c.what;
        }
    }
    object_free(d);
}

}  // namespace
