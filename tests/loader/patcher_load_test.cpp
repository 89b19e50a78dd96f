// patcher_load_test.cpp: patcher files turned into patchers: the routes by
// type, patchers that would load themselves, abstractions parsed once per
// outermost load, the arguments a patcher receives and the load flags.

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kernel/memory_internal.h"
#include "kernel/qelem_internal.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/loader.h"
#include "kiv/objects.h"
#include "loader/loader_internal.h"
#include "loader/patcher_probe.h"
#include "object/json_internal.h"
#include "support/post_capture.h"

namespace {

constexpr t_fourcc kTEXT = KIV_FOURCC('T', 'E', 'X', 'T');

using PatcherLoad = PatcherFolder;

TEST_F(PatcherLoad, PatcherThatContainsItselfIsRefusedAndTheOuterStillLoads)
{
    fixture("selfload.kivpat");
    PostCapture posts;
    void* p = keep(fileload("selfload.kivpat", path_));
    ASSERT_NE(p, nullptr);
    const std::vector<std::string> expected = {
        "patcher attempting to load itself: selfload.kivpat",
        "perhaps you have mistakenly named a patcher file the same name as an object it "
        "contains. this is not permitted.",
    };
    const std::vector<std::string> texts = posts.texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 2), expected);
    EXPECT_EQ(posts.lines()[0].kind, 1);
    ASSERT_EQ(probes_made().size(), 1u);   // the box after the refused one is still made
    EXPECT_EQ(probes_made()[0].args, std::vector<std::string>{"after"});
    EXPECT_EQ(loader_loadunderway(), 0);
}

TEST_F(PatcherLoad, AbstractionUsedManyTimesIsParsedOncePerOutermostLoad)
{
    // The scribble box spoils sub.kivpat after its first use: the other 49
    // boxes load only when the parsed file is reused.
    write("sub.kivpat", patcher_text({"kivprobe"}));
    std::vector<std::string> boxes = {"sub", "kivscribble"};
    boxes.insert(boxes.end(), 49, "sub");
    write("outer.kivpat", patcher_text(boxes));
    scribble_target() = tree_.path("sub.kivpat");
    {
        PostCapture posts;
        ASSERT_NE(keep(fileload("outer.kivpat", path_)), nullptr);
        EXPECT_TRUE(posts.texts().empty());
        EXPECT_EQ(probes_made().size(), 50u);
    }
    // A later load reads the file again and meets the spoilt text.
    write("sub.kivpat", "{ \"patcher\" : ");
    PostCapture posts;
    ASSERT_NE(keep(fileload("outer.kivpat", path_)), nullptr);
    ASSERT_FALSE(posts.texts().empty());
    EXPECT_EQ(posts.texts()[0], "error parsing patcher file sub.kivpat");
    EXPECT_EQ(probes_made().size(), 50u);
}

// What the load held when a "kivkept" box was made.
unsigned long& kept_when_made()
{
    static unsigned long kept = 0;
    return kept;
}

void* kept_new(t_symbol*, long, t_atom*)
{
    kept_when_made() = loader_keptparses();
    static t_class* c = class_findbyname(gensym("box"), gensym("kivkept"));
    return object_alloc(c);
}

TEST_F(PatcherLoad, AFileUsedOnceInALoadIsNotHeldUntilTheLoadEnds)
{
    // Sixteen thousand distinct abstractions held every parse to the end.
    probe_detail::register_box("kivkept", (method)kept_new);
    write("once.kivpat", patcher_text({"kivprobe"}));
    write("twice.kivpat", patcher_text({"kivprobe"}));
    struct Case {
        std::vector<std::string> boxes;
        unsigned long kept;
    };
    const Case cases[] = {
        {{"once", "kivkept"}, 0},
        {{"once", "twice", "twice", "kivkept"}, 1},
        {{"twice", "twice", "twice", "once", "kivkept"}, 1},
    };
    for (const auto& c : cases) {
        write("outer.kivpat", patcher_text(c.boxes));
        probes_made().clear();
        kept_when_made() = 99;
        ASSERT_NE(keep(fileload("outer.kivpat", path_)), nullptr);
        EXPECT_EQ(kept_when_made(), c.kept) << c.boxes.size() << " boxes";
        EXPECT_EQ(probes_made().size(), c.boxes.size() - 1);
        EXPECT_EQ(loader_keptparses(), 0u);
    }
}

TEST_F(PatcherLoad, TopLevelPatcherKeepsPlaceholdersAndAnAbstractionGetsItsArguments)
{
    fixture("probeargs.kivpat");
    fixture("usesprobeargs.kivpat");
    ASSERT_NE(keep(fileload("probeargs.kivpat", path_)), nullptr);
    ASSERT_NE(keep(fileload("usesprobeargs.kivpat", path_)), nullptr);
    ASSERT_EQ(probes_made().size(), 2u);
    EXPECT_EQ(probes_made()[0].args, (std::vector<std::string>{"#0", "#1"}));
    EXPECT_EQ(probes_made()[1].args[1], "5");
    EXPECT_GE(std::stol(probes_made()[1].args[0]), 1000);
}

TEST_F(PatcherLoad, FailuresPostTheirErrorAndGiveNull)
{
    struct Case {
        const char* name;
        const char* text;   // null: no such file
        std::vector<std::string> first_lines;
    };
    const Case cases[] = {
        {"missing.kivpat", nullptr, {"can't load patcher: error -43 opening missing.kivpat"}},
        {"array.kivpat", "[ 1, 2 ]", {"patcher file array.kivpat missing patcher!"}},
        {"nopatcher.kivpat", "{ \"boxes\" : [ ] }", {"patcher file nopatcher.kivpat missing patcher!"}},
        {"broken.kivpat", "{ \"patcher\" : ", {"error parsing patcher file broken.kivpat"}},
    };
    for (const auto& c : cases) {
        if (c.text)
            write(c.name, c.text);
        PostCapture posts;
        EXPECT_EQ(jpatcher_load(c.name, path_, 0, nullptr), nullptr) << c.name;
        ASSERT_GE(posts.texts().size(), c.first_lines.size()) << c.name;
        EXPECT_EQ(posts.texts()[0], c.first_lines[0]) << c.name;
    }
}

// After the error the format gives, a line names the cause in words, and
// each failure counts once, so that an open the user asked for can tell.
TEST_F(PatcherLoad, FailuresNameTheirCauseAndCountOnce)
{
    struct Case {
        const char* name;
        std::string text;   // empty: no such file
        const char* cause;
    };
    const std::string cut = "{ \"patcher\" : { \"boxes\" : [ ";
    const Case cases[] = {
        {"missing.kivpat", "", "missing.kivpat: no such file or folder"},
        {"cut.kivpat", cut, "cut.kivpat: the JSON text ends early, at byte 28"},
        {"comma.kivpat", "{ \"patcher\" : , }", "comma.kivpat: the text is not well-formed JSON"},
        // UTF-16 by its mark, with half a character pair: no text at all.
        {"binary.kivpat", std::string("\xff\xfe\0\xd8\x41\0", 6),
         "binary.kivpat: not a patcher: the file is not text"},
        {"folder.kivpat", "", "folder.kivpat: is a folder"},
    };
    for (const auto& c : cases) {
        if (std::string(c.name) == "folder.kivpat")
            tree_.folder(c.name);
        else if (!c.text.empty())
            write(c.name, c.text);
        long before = loader_failurecount();
        PostCapture posts;
        EXPECT_EQ(jpatcher_load(c.name, path_, 0, nullptr), nullptr) << c.name;
        const auto lines = posts.texts();
        std::string all;
        for (const auto& l : lines)
            all += l + "\n";
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.cause), lines.end()) << all;
        EXPECT_EQ(loader_failurecount(), before + 1) << c.name;
    }
    // A patcher that loads counts nothing.
    write("good.kivpat", patcher_text({"kivprobe"}));
    long before = loader_failurecount();
    EXPECT_NE(keep(jpatcher_load("good.kivpat", path_, 0, nullptr)), nullptr);
    EXPECT_EQ(loader_failurecount(), before);
}

TEST_F(PatcherLoad, TypeDecidesTheRoute)
{
    write("notes.txt", "hello there;\n");
    write("help.kivhelp", patcher_text({"kivprobe"}));
    write("page.xml", "<page>text</page>\n");
    AppBinding app;
    PostCapture posts;
    // Message text that is no patcher gives nothing, with or without the editor.
    EXPECT_EQ(lowload_type("notes.txt", path_, kTEXT, 0, nullptr, 1), nullptr);
    EXPECT_EQ(lowload_type("notes.txt", path_, kTEXT, 0, nullptr, 0), nullptr);
    // A 'TEXT' file whose suffix is registered as JSON is read as JSON.
    EXPECT_NE(keep(lowload_type("help.kivhelp", path_, kTEXT, 0, nullptr, 0)), nullptr);
    EXPECT_EQ(probes_made().size(), 1u);
    // An ".xml" page is shown as a reference page with its full path.
    EXPECT_EQ(lowload_type("page.xml", path_, kTEXT, 0, nullptr, 1), nullptr);
    EXPECT_EQ(AppBinding::shown(), std::vector<std::string>{"root:" + tree_.path("page.xml")});
    // A binary patcher that cannot be opened is reported by the binary reader.
    EXPECT_EQ(lowload_type("absent.kivpat", path_, KIV_FOURCC('k', 'i', 'v', 'b'), 0, nullptr, 1),
              nullptr);
    EXPECT_EQ(posts.texts(), std::vector<std::string>{"absent.kivpat: error -43 opening file"});
    posts.clear();
    // A type no route takes gives null and says nothing.
    EXPECT_EQ(lowload_type("help.kivhelp", path_, KIV_FOURCC('g', 'D', 'S', 'P'), 0, nullptr, 1),
              nullptr);
    EXPECT_TRUE(posts.texts().empty());
    EXPECT_EQ(loader_loadunderway(), 0);
    EXPECT_EQ(loader_getnounlock(), 0);
}

TEST_F(PatcherLoad, FromBufferWithoutTextGivesAnEmptyPatcher)
{
    EXPECT_NE(keep(jpatcher_load_frombuffer(nullptr, 0, nullptr, 0, 0, nullptr)), nullptr);
    EXPECT_NE(keep(jpatcher_load_frombuffer("x.kivpat", path_, "{}", 0, 0, nullptr)), nullptr);
}

TEST_F(PatcherLoad, DictionaryLoadReplacesArgumentsFileNameAndNameSpace)
{
    t_dictionary* file = dictionary_new();
    t_dictionary* patcher = dictionary_new();
    t_atom stale[2];
    atom_setsym(stale, gensym("old"));
    atom_setsym(stale + 1, gensym("older"));
    dictionary_appendatoms(patcher, gensym("arguments"), 2, stale);
    dictionary_appenddictionary(file, gensym("patcher"), (t_object*)patcher);

    ASSERT_NE(keep(jpatcher_load_fromdictionary(nullptr, 0, file, 0, nullptr)), nullptr);
    EXPECT_FALSE(dictionary_hasentry(patcher, gensym("arguments")));
    EXPECT_FALSE(dictionary_hasentry(patcher, gensym("filename")));
    t_symbol* ns = nullptr;
    dictionary_getsym(patcher, gensym("classnamespace"), &ns);
    EXPECT_EQ(ns, gensym("box"));

    t_atom given[1];
    atom_setlong(given, 5);
    ASSERT_NE(keep(jpatcher_load_fromdictionary_namespace("mine.kivpat", path_, file, 1, given,
                                                          gensym("other"))),
              nullptr);
    long count = 0;
    t_atom* args = nullptr;
    ASSERT_EQ(dictionary_getatoms(patcher, gensym("arguments"), &count, &args), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(atom_getlong(args), 5);
    t_symbol* name = nullptr;
    dictionary_getsym(patcher, gensym("filename"), &name);
    EXPECT_EQ(name, gensym("mine.kivpat"));
    t_atom_long vol = 0;
    dictionary_getlong(patcher, gensym("vol"), &vol);
    EXPECT_EQ(vol, path_);
    dictionary_getsym(patcher, gensym("classnamespace"), &ns);
    EXPECT_EQ(ns, gensym("other"));
    object_free(file);
}

// The read's emptied chunks are kept between loads in a row, and given back
// once the program is idle after an outermost load: kept for good they held
// tens of megabytes after one large patcher was opened.
TEST_F(PatcherLoad, TheReadsChunksGoBackOnceTheProgramIsIdleAfterALoad)
{
    const std::string text = patcher_text(std::vector<std::string>(300, "kivprobe"));
    sysmem_arena_spares_release();
    ASSERT_NE(keep(lowload_jpatcher_frombuffer(text.c_str(), (long)text.size())), nullptr);
    sched_dequeue();
    EXPECT_EQ(sysmem_arena_spares_release(), 0);

    // Without the idle tick they are still there for the next read.
    ASSERT_NE(keep(lowload_jpatcher_frombuffer(text.c_str(), (long)text.size())), nullptr);
    EXPECT_GT(sysmem_arena_spares_release(), 0);
}

// Leaves emptied read chunks kept for the next read, as a read that asks
// for no release does.
void leave_spare_chunks()
{
    std::string text = "[";
    for (int i = 0; i < 4000; i++)
        text += (i ? "," : "") + std::string("{\"s\":\"text ") + std::to_string(i) + "\"}";
    text += "]";
    t_jsonreader* r = jsonreader_new();
    t_atom a;
    if (jsonreader_parse(r, text.c_str(), &a) == 0)
        object_free(a.value.w_obj);
    object_free(r);
}

// The tick after a second without a new request, as the program is when idle.
void quiet_tick()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    utils_poll();
}

// A freed patcher's pages go back once the program has been quiet for a
// second, through the tick, as they do a second after a load: nothing else
// would trim them until the next load. Without a request the tick keeps
// the read's chunks for the next read.
TEST_F(PatcherLoad, AFreedPatcherGivesItsMemoryBackOnceTheProgramIsQuiet)
{
    const std::string text = patcher_text(std::vector<std::string>(300, "kivprobe"));
    t_object* p = lowload_jpatcher_frombuffer(text.c_str(), (long)text.size());
    ASSERT_NE(p, nullptr);
    leave_spare_chunks();
    quiet_tick();
    EXPECT_EQ(sysmem_arena_spares_release(), 0) << "the load's own request";

    leave_spare_chunks();
    quiet_tick();
    EXPECT_GT(sysmem_arena_spares_release(), 0) << "no request, nothing given back";

    leave_spare_chunks();
    object_free(p);
    quiet_tick();
    EXPECT_EQ(sysmem_arena_spares_release(), 0) << "the free's request";
}

// The class defaults copied into the read tree's box dictionaries are cut
// from an arena of their own, which must hold nothing of the patcher once
// the tree is freed: no chunk stays.
TEST_F(PatcherLoad, TheDefaultsCopiedIntoTheReadTreeLeaveNoChunkBehind)
{
    const std::string text = patcher_text(std::vector<std::string>(300, "kivprobe"));
    sysmem_arena_spares_release();
    const long chunks = sysmem_arena_chunks();
    t_object* p = keep(lowload_jpatcher_frombuffer(text.c_str(), (long)text.size()));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(sysmem_arena_chunks(), chunks);
    EXPECT_NE(jpatcher_get_firstobject(p), nullptr);
}

TEST_F(PatcherLoad, LoadFromACollectiveRunsProtectedAndLeavesTheFlagClear)
{
    const std::string text = patcher_text({"kivprobe"});
    ASSERT_NE(keep(lowload_jpatcher_frombuffer(text.c_str(), (long)text.size())), nullptr);
    ASSERT_EQ(probes_made().size(), 1u);
    EXPECT_EQ(probes_made()[0].nounlock, 1);
    EXPECT_EQ(loader_getnounlock(), 0);
    EXPECT_EQ(loader_loadunderway(), 0);
}

// Runs f on a thread of its own whose stack is exactly that many bytes (the
// thread library would hand out a larger stack it has cached), below it a
// page that faults, and waits for it to end.
template <typename F> void on_stack_of(size_t bytes, F f)
{
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    char* block = (char*)mmap(nullptr, bytes + page, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    ASSERT_EQ(mprotect(block, page, PROT_NONE), 0);
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstack(&attr, block + page, bytes), 0);
    pthread_t thread;
    auto run = [](void* arg) -> void* {
        (*static_cast<F*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, &f), 0);
    pthread_attr_destroy(&attr);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    munmap(block, bytes + page);
}

// A chain of abstractions: top.kivpat holds "c1", each cK "c(K+1)", the last
// a probe. Gives the lines posted while top loads and whether the probe at
// the end was made.
struct ChainLoad {
    std::vector<std::string> lines;
    bool deepest_made = false;
    bool loaded = false;
};

class AbstractionChain : public PatcherFolder {
protected:
    void chain(long length)
    {
        for (long k = 1; k <= length; k++)
            write("c" + std::to_string(k) + ".kivpat",
                  patcher_text({k < length ? "c" + std::to_string(k + 1) : "kivprobe"}));
        write("top.kivpat", patcher_text({"c1"}));
    }
    ChainLoad load_top()
    {
        ChainLoad r;
        PostCapture posts;
        t_object* p = keep((t_object*)fileload("top.kivpat", path_));
        r.loaded = p != nullptr;
        r.lines = posts.texts();
        r.deepest_made = probes_made().size() == 1;
        return r;
    }
};

std::string nesting_refused(long level, long outer)
{
    return "abstractions nested too deeply: c" + std::to_string(level) + ".kivpat not loaded inside " +
           std::to_string(outer) + " others";
}

// 700 nested abstractions ran the stack out. Files nest at most 256 deep: top
// and 255 abstractions load, the 256th is refused with a line naming it,
// and everything above it still loads; the same on the main thread and on a
// thread with the usual 8 MB stack.
TEST_F(AbstractionChain, NestingPastTheBoundIsRefusedWithALineNamingTheFile)
{
    chain(700);
    const std::vector<std::string> expected = {nesting_refused(256, 256), "c256: No such object"};
    ChainLoad main_thread = load_top();
    EXPECT_TRUE(main_thread.loaded);
    EXPECT_EQ(main_thread.lines, expected);
    EXPECT_FALSE(main_thread.deepest_made);
    ChainLoad other;
    on_stack_of(8u << 20, [&] { other = load_top(); });
    EXPECT_TRUE(other.loaded);
    EXPECT_EQ(other.lines, expected);
    EXPECT_FALSE(other.deepest_made);
}

// A chain that ends just inside the bound loads whole, without a line.
TEST_F(AbstractionChain, NestingUpToTheBoundLoadsWhole)
{
    chain(255);
    ChainLoad r = load_top();
    EXPECT_TRUE(r.loaded);
    EXPECT_EQ(r.lines, std::vector<std::string>{});
    EXPECT_TRUE(r.deepest_made);
}

// A stack smaller than the usual one stops the chain before it runs out,
// with the same line, where the loader still has its reserve left.
TEST_F(AbstractionChain, ASmallStackStopsTheChainBeforeItsEnd)
{
    chain(255);
    ChainLoad r;
    on_stack_of(2u << 20, [&] { r = load_top(); });
    EXPECT_TRUE(r.loaded);
    EXPECT_FALSE(r.deepest_made);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].rfind("abstractions nested too deeply: c", 0), 0u) << r.lines[0];
}

TEST(LoadBangHold, CountsHoldsWithoutALowerBound)
{
    EXPECT_EQ(loadbang_suspend(), 1);
    EXPECT_EQ(loadbang_suspend(), 2);
    loadbang_resume();
    loadbang_resume();
    loadbang_resume();   // below zero: the next hold only brings it back
    EXPECT_EQ(loadbang_suspend(), 0);
    EXPECT_EQ(loadbang_suspend(), 1);
    loadbang_resume();
}

TEST(Placeholders, CrosshatchFillsHashDigits)
{
    t_atom v[LOADER_ARGPAD_COUNT];
    crosshatch(v);
    for (int i = 0; i < LOADER_ARGPAD_COUNT; i++)
        EXPECT_EQ(atom_getsym(v + i), gensym(("#" + std::to_string(i)).c_str()));
}

}  // namespace
