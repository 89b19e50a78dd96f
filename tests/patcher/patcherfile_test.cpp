// patcherfile_test.cpp: patcher files read from disk and run: boxes and cords
// built from the file, load bangs at the end of the load, message boxes,
// subpatchers and abstractions, the firing order of a fanned-out outlet and
// where a box's inlets and outlets lie.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/startup.h"
#include "files/temp_tree.h"
#include "kernel/compat_internal.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/dispatch.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/linklist.h"
#include "kiv/loader.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"
#include "object/json_internal.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "support/post_capture.h"

namespace {

// The file that a "runscribble" box spoils when it is made, so that a test
// can tell whether a file was read again after that point.
std::string& scribble_target()
{
    static std::string target;
    return target;
}

void* scribble_new(t_symbol*, long, t_atom*)
{
    std::ofstream(scribble_target()) << "{ \"patcher\" : ";
    return object_alloc(class_findbyname(gensym("box"), gensym("runscribble")));
}

void scribble_register()
{
    if (class_findbyname(gensym("box"), gensym("runscribble")))
        return;
    t_class* c = class_new("runscribble", (method)scribble_new, nullptr, sizeof(t_object), nullptr,
                           A_GIMME, 0);
    class_register(gensym("box"), c);
}

// The run_* fixture files copied into a folder of their own on the search
// path, so that abstractions are found by name; patchers loaded from it are
// freed with the test.
class PatcherFileRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        scribble_register();
        ASSERT_FALSE(tree_.root().empty());
        namespace fs = std::filesystem;
        for (const auto& entry : fs::directory_iterator(std::string(KIV_FIXTURES_DIR) + "/patchers")) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("run_", 0) == 0)
                fs::copy_file(entry.path(), tree_.path(name));
        }
        default_ = path_getdefault();
        searched_ = path_addnamed(PATHLIST_SEARCH, tree_.root().c_str(), 0, 0) == 0;
        ASSERT_TRUE(searched_);
        folder_ = posix_folder_id(tree_.root());
        ASSERT_NE(folder_, 0);
        scribble_target() = tree_.path("run_addten.kivpat");
    }
    void TearDown() override
    {
        for (t_object* p : loaded_)
            object_free(p);
        if (searched_)
            path_removenamed(0, tree_.root().c_str());
        // A top-level load makes the file's folder the default; it goes with the tree.
        if (default_ < 0)
            path_setdefault(default_, 0);
        else
            path_setdefaultlist(nullptr);
    }

    // Loads a patcher file of the folder as a document is opened.
    t_object* load(const char* name)
    {
        auto* p = static_cast<t_object*>(fileload(name, folder_));
        if (p)
            loaded_.push_back(p);
        return p;
    }

    // The plain posts, in order, as the console shows them: "name: text",
    // the name being what the posting object answers to "postname" (a
    // print's name), else its class name. The posting objects live as long
    // as the loaded patchers.
    std::vector<std::string> posts() const
    {
        std::vector<std::string> out;
        for (const PostedLine& line : console_.lines()) {
            if (line.kind != 0)
                continue;
            std::string name = line.classname;
            t_symbol* postname = nullptr;
            if (line.obj && zgetfn(line.obj, gensym("postname")))
                object_method(line.obj, gensym("postname"), &postname);
            if (postname && postname->name[0])
                name = postname->name;
            out.push_back(name + ": " + line.text);
        }
        return out;
    }
    std::vector<std::string> errors() const
    {
        std::vector<std::string> out;
        for (const PostedLine& line : console_.lines())
            if (line.kind == 1)
                out.push_back(line.classname + ": " + line.text);
        return out;
    }

    static t_jbox* box(t_object* p, const char* id)
    {
        return reinterpret_cast<t_jbox*>(jpatcher_getboxfromid(p, gensym(id)));
    }
    static long cord_count(t_object* p)
    {
        return (long)linklist_getsize(reinterpret_cast<t_jpatcher*>(p)->linelist);
    }

    TempTree tree_;
    PostCapture console_;
    bool searched_ = false;
    short folder_ = 0;
    short default_ = 0;
    std::vector<t_object*> loaded_;
};

TEST_F(PatcherFileRun, LoadBangRunsTheChainOnceAtTheEndOfTheLoad)
{
    // [loadbang] -> [i 42] -> [+ 1] -> [print out]
    t_object* p = load("run_loadbang_chain.kivpat");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(cord_count(p), 3);
    EXPECT_EQ(posts(), std::vector<std::string>{"out: 43"});
    EXPECT_TRUE(errors().empty()) << errors()[0];

    // Within the same main tick a second load bang adds nothing; a later tick
    // is a new load bang.
    object_method(p, gensym("loadbang"));
    EXPECT_EQ(posts(), std::vector<std::string>{"out: 43"});
    kiv_tick();
    object_method(p, gensym("loadbang"));
    EXPECT_EQ(posts(), (std::vector<std::string>{"out: 43", "out: 43"}));
}

struct MessageRun {
    const char* file;
    const char* box_text;
    std::vector<std::string> posts;
};

TEST_F(PatcherFileRun, MessageBoxesSendTheirTextWhenTheLoadBangReachesThem)
{
    const MessageRun cases[] = {
        // commas separate messages, sent in order
        {"run_message_comma.kivpat", "1 2, 3", {"m: 1 2", "m: 3"}},
        // $1 ... $9 take the atoms of the incoming list
        {"run_message_dollar.kivpat", "5 6 -> $2 $1", {"s: 6 5"}},
        // a line after a semicolon goes to what its first word names
        {"run_message_semicolon.kivpat", ";foo bar 7", {"got: bar 7"}},
    };
    for (const auto& c : cases) {
        console_.clear();
        ASSERT_NE(load(c.file), nullptr) << c.file;
        EXPECT_EQ(posts(), c.posts) << c.box_text;
        EXPECT_TRUE(errors().empty()) << c.box_text << ": " << errors()[0];
    }
}

TEST_F(PatcherFileRun, SubpatcherPassesMessagesThroughItsInletAndOutletBoxes)
{
    // [i 5] -> [p adder] -> [print r], with [inlet] -> [+ 10] -> [outlet] inside
    t_object* p = load("run_subpatcher.kivpat");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(posts(), std::vector<std::string>{"r: 15"});
    t_jbox* adder = box(p, "obj-3");
    ASSERT_NE(adder, nullptr);
    EXPECT_EQ(jbox_numinlets(adder), 1);
    EXPECT_EQ(jbox_numoutlets(adder), 1);
}

TEST_F(PatcherFileRun, AbstractionUsedTwiceIsReadOnceAndGivesTwoPatchers)
{
    // The scribble box, made between the two uses, spoils the abstraction's
    // file: the second use works only from the text read for the first.
    t_object* p = load("run_abstraction_twice.kivpat");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(errors().empty()) << errors()[0];
    // [t b b] fires right to left: [i 2] first.
    EXPECT_EQ(posts(), (std::vector<std::string>{"b: 12", "a: 11"}));

    t_jbox* first = box(p, "obj-4");
    t_jbox* second = box(p, "obj-7");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    t_object* a = jbox_getobject(first);
    t_object* b = jbox_getobject(second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(object_classname(a), gensym("jpatcher"));
    EXPECT_EQ(object_classname(b), gensym("jpatcher"));
    EXPECT_NE(jpatcher_getboxfromid(a, gensym("obj-2")), jpatcher_getboxfromid(b, gensym("obj-2")));
}

TEST_F(PatcherFileRun, FannedOutOutletFiresRightToLeftThenBottomToTop)
{
    // [print a] at x 200, [print b] at 50, [print c] at 120; the cords come in
    // the file in the order b, a, c.
    // [print d], [print e], [print f] at x 100.2, 100.9, 100.5 (the same whole
    // number) and y 10, 40, 25; the cords come in the order d, e, f.
    ASSERT_NE(load("run_fanout.kivpat"), nullptr);
    std::vector<std::string> first, second;
    for (const std::string& line : posts()) {
        const char name = line[0];
        (name <= 'c' ? first : second).push_back(line);
    }
    EXPECT_EQ(first, (std::vector<std::string>{"a: bang", "c: bang", "b: bang"}));
    EXPECT_EQ(second, (std::vector<std::string>{"e: bang", "f: bang", "d: bang"}));
}

struct Placement {
    const char* id;
    double width;   // the box's width in the file
    long outlet;    // 0 inlet, 1 outlet
    long n;
    double x;       // -1: no such inlet or outlet
    double w;
};

TEST_F(PatcherFileRun, InletsAndOutletsLieWhereTheBoxWidthPutsThem)
{
    t_object* p = load("run_ioplacement.kivpat");
    ASSERT_NE(p, nullptr);
    const Placement cases[] = {
        {"obj-1", 100, 0, 0, 5, 9},    // one inlet, centre 9.5
        {"obj-2", 100, 0, 0, 5, 9},    // two inlets, both 9 wide (0.85 * 81 / 1.15 > 9)
        {"obj-2", 100, 0, 1, 86, 9},   // the second at the right margin, centre 90.5
        {"obj-2", 100, 0, 2, -1, 0},   // no third inlet
        {"obj-3", 12, 0, 0, 3, 6},     // too narrow: W - 9 = 3 > 1
        {"obj-4", 10, 0, 0, 1, 6},     // narrower still: 0.1 W, and 0.8 W capped at 6
        {"obj-5", 100, 1, 0, 5, 9},    // one outlet, as one inlet
        {"obj-5", 100, 1, 1, -1, 0},
    };
    for (const auto& c : cases) {
        t_jbox* b = box(p, c.id);
        ASSERT_NE(b, nullptr) << c.id;
        t_rect rect{};
        jbox_getrect(b, gensym("patching_rect"), &rect);
        ASSERT_EQ(rect.width, c.width) << c.id;
        t_rect r{-7, -7, -7, -7};
        double corner = 0;
        long err = jbox_ioplacement(b, nullptr, c.n, &r, &corner, c.outlet);
        if (c.x < 0) {
            EXPECT_EQ(err, -1) << c.id << " " << c.n;
            EXPECT_EQ(r.x, -7) << c.id << " " << c.n;
            continue;
        }
        EXPECT_EQ(err, 0) << c.id << " " << c.n;
        EXPECT_DOUBLE_EQ(r.x, c.x) << c.id << " " << c.n;
        EXPECT_DOUBLE_EQ(r.width, c.w) << c.id << " " << c.n;
    }
}

TEST_F(PatcherFileRun, CordFromAnOutletOutOfRangeIsRefusedAndTheRestLoads)
{
    // [t b] has one outlet; the file's first cord leaves its outlet 3.
    t_object* p = load("run_outlet_range.kivpat");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(errors(),
              std::vector<std::string>{"newobj: patchcord outlet out of range: deleting patchcord"});
    EXPECT_EQ(cord_count(p), 1);
    t_jbox* trigger = box(p, "obj-1");
    ASSERT_NE(trigger, nullptr);
    object_method(jbox_getobject(trigger), gensym("bang"));
    EXPECT_EQ(posts(), std::vector<std::string>{"x: bang"});
}

TEST_F(PatcherFileRun, APlaceholderGrowsPinsForItsCordsUpToItsLimit)
{
    // The missing class's box takes cords to its outlet 2 and inlet 3, and
    // refuses one from an outlet numbered past a long and one to inlet 1024.
    t_object* p = load("run_placeholder_pins.kivpat");
    ASSERT_NE(p, nullptr);
    // Cords are read last first, so the file's later refusal comes first.
    const std::vector<std::string> refusals = {
        "newobj: placeholder inlet 1024 out of range (at most 1024): deleting patchcord",
        "newobj: placeholder outlet 9223372036854775807 out of range (at most 1024): deleting "
        "patchcord",
    };
    std::vector<std::string> got = errors();
    ASSERT_GE(got.size(), refusals.size());
    EXPECT_EQ(std::vector<std::string>(got.end() - 2, got.end()), refusals);
    EXPECT_EQ(cord_count(p), 2);
    t_jbox* placeholder = box(p, "obj-2");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(jbox_numoutlets(placeholder), 3);
    EXPECT_EQ(jbox_numinlets(placeholder), 4);
}

TEST_F(PatcherFileRun, SubpatcherLoadBangsComeBeforeTheParents)
{
    // The top [loadbang] is made before the subpatcher, and still fires after it.
    ASSERT_NE(load("run_subpatcher_loadbang.kivpat"), nullptr);
    EXPECT_EQ(posts(), (std::vector<std::string>{"inner: bang", "top: bang"}));
}

// The ids of the box entries that name no class under "kivclass", in the
// patcher dictionary and the patchers nested in its boxes.
void classless_boxes(t_dictionary* patcher, std::vector<std::string>& out)
{
    long ac = 0;
    t_atom* av = nullptr;
    if (!patcher || dictionary_getatoms(patcher, gensym("boxes"), &ac, &av))
        return;
    for (long i = 0; i < ac; i++) {
        auto* element = static_cast<t_object*>(atom_getobj(av + i));
        t_object* box = nullptr;
        if (!element || dictionary_getdictionary((t_dictionary*)element, gensym("box"), &box) ||
            !box)
            continue;
        t_symbol* cls = nullptr;
        if (dictionary_getsym((t_dictionary*)box, gensym("kivclass"), &cls) || !cls) {
            t_symbol* id = nullptr;
            dictionary_getsym((t_dictionary*)box, gensym("id"), &id);
            out.push_back(id ? id->name : "(no id)");
        }
        t_object* inner = nullptr;
        if (!dictionary_getdictionary((t_dictionary*)box, gensym("patcher"), &inner))
            classless_boxes((t_dictionary*)inner, out);
    }
}

// "kivclass" is the one key that names a box's class: a box entry without
// it makes nothing, so every patcher the tests, fuzzing and `make run` read
// must name each class there.
TEST(PatcherFiles, EveryBoxOfTheStoredPatchersNamesItsClassUnderKivclass)
{
    namespace fs = std::filesystem;
    const fs::path fixtures(KIV_FIXTURES_DIR);
    std::vector<fs::path> files;
    for (const fs::path& dir : {fixtures / "patchers", fixtures / "runtime", fixtures / "json",
                                fixtures.parent_path().parent_path() / "examples"})
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().extension() == ".kivpat" || entry.path().extension() == ".json")
                files.push_back(entry.path());
    ASSERT_GT(files.size(), 10u);
    for (const fs::path& file : files) {
        std::ifstream in(file);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        t_jsonreader* reader = jsonreader_new();
        t_atom parsed;
        atom_setobj(&parsed, nullptr);
        jsonreader_parse(reader, text.c_str(), &parsed);
        object_free(reader);
        auto* d = static_cast<t_dictionary*>(atom_getobj(&parsed));
        ASSERT_NE(d, nullptr) << file;
        t_object* patcher = nullptr;
        EXPECT_EQ(dictionary_getdictionary(d, gensym("patcher"), &patcher), 0) << file;
        std::vector<std::string> classless;
        classless_boxes((t_dictionary*)patcher, classless);
        EXPECT_EQ(classless, std::vector<std::string>{}) << file;
        object_free(d);
    }
}

}  // namespace
