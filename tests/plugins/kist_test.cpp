// kist_test.cpp: the keyed collection from its bundle: sharing and refer,
// the editing messages, sorts, lookups, cursors, nth, min and max, a key
// receiver removing the element, the text file form both ways and its
// errors, the binary sniff, the embedded dictionary and old patcher text.
// The editor's closing checks are tested with the real editor, in the
// editor's window tests.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "kiv/atomarray.h"
#include "kiv/dictionary.h"
#include "kiv/paths.h"
#include "plugin_fixture.h"
#include "shell/alerts_testing.h"

namespace {

using Log = std::vector<std::string>;

// One kist's story. What the setup messages send is dropped, so expected covers the inputs alone,
// in sending order: an element's key on outlet 1, then its data on outlet 0.
struct Case {
    const char* name;
    std::vector<const char*> setup;   // messages sent before the probes count
    std::vector<const char*> inputs;  // then these
    Log expected;
};

// Gives each test a temporary folder of its own in which bare file names are found and written,
// and helpers that run messages and compare the log, the files and the console.
class Kist : public PluginTest {
protected:
    // The base class is set up first and torn down last, so the path calls of this class run in
    // between.
    void SetUp() override
    {
        PluginTest::SetUp();
        // mkdtemp writes the folder's real name over the six X, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/kist_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        char name[512] = "";
        ASSERT_EQ(path_frompathname(dir.c_str(), &folder, name), 0);
        // Messages such as "read out.txt" carry no folder. The test folder therefore goes on the
        // search path and also becomes the default folder.
        ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, dir.c_str(), 0, 0), 0);
        // Kept for TearDown, since the default folder is shared by the whole process and later
        // tests would otherwise inherit a deleted one.
        old_default = path_getdefault();
        path_setdefault(folder, 0);
        alerts_testing_clear();
    }
    void TearDown() override
    {
        alerts_testing_clear();
        path_setdefault(old_default, 0);
        path_removenamed(0, dir.c_str());
        // The single quotes hold because the name is the fixed template plus the characters
        // mkdtemp chose, none of which is a quote.
        std::string cmd = "rm -rf '" + dir + "'";
        (void)std::system(cmd.c_str());
        PluginTest::TearDown();
    }

    // Each call makes and frees its own kist, so cases can't see each other's elements.
    Log run_case(const Case& c)
    {
        t_object* x = patch.make_probed("kist");
        EXPECT_NE(x, nullptr);
        // ASSERT can't be used in a function that returns a value, so a failed creation is
        // reported by EXPECT and leaves here with an empty log.
        if (!x)
            return {};
        for (const char* m : c.setup)
            patch.send(x, m);
        // Some setup messages may send output of their own; it must not be counted as an answer to
        // the inputs.
        patch.take();
        for (const char* m : c.inputs)
            patch.send(x, m);
        Log got = patch.take();
        patch.free(x);
        return got;
    }

    // Every element, as dump sends it (key line, data line).
    Log dump(t_object* x)
    {
        // The closing bang of outlet 3 is taken off, which leaves pairs of lines that callers can
        // walk two at a time. This fits a kist probed without a prefix of its own; with another
        // prefix the bang would stay.
        patch.take();
        patch.send(x, "dump");
        Log got = patch.take();
        if (!got.empty() && got.back() == "out3: bang")
            got.pop_back();
        return got;
    }

    std::string file(const std::string& name) const { return dir + "/" + name; }
    // Opened as binary so that the carriage returns ending each element are compared as written. A
    // file that can't be opened reads as an empty string.
    std::string slurp(const std::string& name) const
    {
        std::ifstream in(file(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Replaces the file if it exists. The stream closes on return, so a read message sent next
    // sees the whole text.
    void put(const std::string& name, const std::string& text) const
    {
        std::ofstream out(file(name), std::ios::binary);
        out << text;
    }
    // Picks the console lines that start with "error" and leaves the console as it is, so it can
    // be called twice for the same errors. Clear the console first when counting those of one
    // message.
    Log errors()
    {
        Log out;
        for (const std::string& line : patch.console())
            if (line.rfind("error", 0) == 0)
                out.push_back(line);
        return out;
    }

    std::string dir;
    short folder = 0;
    short old_default = 0;
};

}  // namespace

// Insert opens a place by raising indexes: into 1, 2, 3, "insert 2 x" gives 1, 2, 3, 4 with x
// second. If the index is absent the new element goes to the end, so 1 and 5 with "insert 3 y"
// dump as 1, 6, 3, and insert2 adds 4 without raising 6.
TEST_F(Kist, EditingMessages)
{
    // The last case makes a duplicate index: from 3 a, 2 b, "insert 2 x" puts x before b and
    // raises b to 3, while a, standing earlier, keeps 3. "remove 3" takes the first, a, and a
    // lookup of 3 must then find b. "separate 2" on 1, 2, 3, 5 gives 1, 3, 4, 5, as the gap at 4
    // absorbs the shift.
    const std::vector<Case> cases = {
        {"insert before an existing index",
         {"1 a", "2 b", "3 c", "insert 2 x"},
         {"dump"},
         {"out1: int 1", "out0: symbol a", "out1: int 2", "out0: symbol x", "out1: int 3",
          "out0: symbol b", "out1: int 4", "out0: symbol c", "out3: bang"}},
        {"insert past the end raises nothing below",
         {"1 a", "2 b", "insert 7 y"},
         {"dump"},
         {"out1: int 1", "out0: symbol a", "out1: int 2", "out0: symbol b", "out1: int 7",
          "out0: symbol y", "out3: bang"}},
        {"insert of an absent index raises the ones above",
         {"1 a", "5 b", "insert 3 y", "insert2 4 z"},
         {"dump"},
         {"out1: int 1", "out0: symbol a", "out1: int 6", "out0: symbol b", "out1: int 3",
          "out0: symbol y", "out1: int 4", "out0: symbol z", "out3: bang"}},
        {"delete renumbers", {"1 a", "2 b", "3 c", "delete 2"}, {"dump"},
         {"out1: int 1", "out0: symbol a", "out1: int 2", "out0: symbol c", "out3: bang"}},
        {"remove does not", {"1 a", "2 b", "3 c", "remove 2"}, {"dump"},
         {"out1: int 1", "out0: symbol a", "out1: int 3", "out0: symbol c", "out3: bang"}},
        {"nstore takes the symbol from another element",
         {"nstore 1 foo old", "2 b", "nstore 5 foo a"},
         {"dump", "foo"},
         {"out1: int 2", "out0: symbol b", "out1: int 5", "out0: symbol a", "out3: bang",
          "out1: int 5", "out0: symbol a"}},
        {"nstore symbol first", {"3 gone", "nstore bar 3 x y"}, {"3", "bar"},
         {"out1: int 3", "out0: x y", "out1: int 3", "out0: x y"}},
        {"store replaces in place", {"1 a", "store foo b", "2 c", "store foo d", "1 e"}, {"dump"},
         {"out1: int 1", "out0: symbol e", "out1: symbol foo", "out0: symbol d", "out1: int 2",
          "out0: symbol c", "out3: bang"}},
        {"merge appends data", {"1 a", "merge 1 b c", "merge 2 z"}, {"1", "2"},
         {"out1: int 1", "out0: a b c", "out1: int 2", "out0: symbol z"}},
        {"swap exchanges keys, float truncated", {"1 a", "2 b", "swap 1 2.9"}, {"dump"},
         {"out1: int 2", "out0: symbol a", "out1: int 1", "out0: symbol b", "out3: bang"}},
        {"sub replaces in range and outputs", {"1 a b c"}, {"sub 1 2 x 9 y"},
         {"out1: int 1", "out0: a x c"}},
        {"nsub outputs nothing", {"1 a b c", "nsub 1 1 z"}, {"1"}, {"out1: int 1", "out0: z b c"}},
        {"assoc and deassoc", {"1 a", "store s old", "assoc s 1"}, {"s", "dump", "deassoc s 1", "s"},
         {"out1: int 1", "out0: symbol a", "out1: int 1", "out0: symbol a", "out3: bang"}},
        {"subsym renames", {"store old 7", "subsym new old"}, {"old", "new"},
         {"out1: symbol new", "out0: int 7"}},
        {"separate frees an index", {"1 a", "2 b", "3 c", "5 e", "separate 2"}, {"dump"},
         {"out1: int 1", "out0: symbol a", "out1: int 3", "out0: symbol b", "out1: int 4",
          "out0: symbol c", "out1: int 5", "out0: symbol e", "out3: bang"}},
        {"renumber and renumber2", {"4 a", "store s b", "9 c", "renumber 1", "renumber2 2"}, {"dump"},
         {"out1: int 1", "out0: symbol a", "out1: symbol s", "out0: symbol b", "out1: int 3",
          "out0: symbol c", "out3: bang"}},
        {"clear", {"1 a", "clear"}, {"length", "1"}, {"out0: int 0"}},
        {"an index held twice is found in the later element once the first goes",
         {"3 a", "2 b", "insert 2 x", "remove 3"}, {"3", "dump"},
         {"out1: int 3", "out0: symbol b", "out1: int 2", "out0: symbol x", "out1: int 3",
          "out0: symbol b", "out3: bang"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run_case(c), c.expected) << c.name;
}

// A refused message must report one error that names it and leave the elements as they were; a
// partial edit would show in the second dump.
TEST_F(Kist, BadArgumentsChangeNothing)
{
    // Most fail by the number or type of their arguments, but "swap 1 9" is well formed and fails
    // because no element has the key 9.
    const char* bad[] = {"list 1.5 a", "store 1.5 a", "store foo", "nstore 1 2 3", "nstore a b c",
                         "insert foo a", "insert", "merge 2.5 a", "delete 1.5", "remove", "swap 1",
                         "swap 1 2 3", "goto", "goto 2.5", "nth 1 x", "nth 1.5 1", "sub", "swap 1 9"};
    t_object* x = patch.make_probed("kist");
    ASSERT_NE(x, nullptr);
    patch.send(x, "1 a b");
    patch.send(x, "2 c");
    Log before = dump(x);
    for (const char* m : bad) {
        // Errors pile up on the console, so without this the count of one would hold for the first
        // message alone.
        patch.clear_console();
        patch.send(x, m);
        Log errs = errors();
        std::string word = m;
        // For a word without arguments, such as "insert", find gives npos and substr keeps the
        // whole text.
        word = word.substr(0, word.find(' '));
        ASSERT_EQ(errs.size(), 1u) << m;
        EXPECT_NE(errs[0].find("bad arguments for message '" + word + "'"), std::string::npos)
            << m << ": " << errs[0];
    }
    EXPECT_EQ(dump(x), before);
}

// The first argument gives the order, -1 or 0 ascending and 1 descending; the second is the data
// position counted from 0, or -1 for the key. For "sort 0 1" the data 9 1, 5 and 7 0 compare as 1,
// 5 and 0, since 5 has no second atom, which gives the keys 3, 1, 2.
TEST_F(Kist, Sorts)
{
    const std::vector<Case> cases = {
        {"by first atom ascending", {"1 c", "2 a", "3 b"}, {"sort -1", "dump"},
         {"out1: int 2", "out0: symbol a", "out1: int 3", "out0: symbol b", "out1: int 1",
          "out0: symbol c", "out3: bang"}},
        {"by key ascending, symbols first", {"3 a", "store z b", "1 c", "store m d"}, {"sort -1 -1", "dump"},
         {"out1: symbol m", "out0: symbol d", "out1: symbol z", "out0: symbol b", "out1: int 1",
          "out0: symbol c", "out1: int 3", "out0: symbol a", "out3: bang"}},
        {"by key descending", {"1 a", "3 b", "2 c"}, {"sort 1 -1", "dump"},
         {"out1: int 3", "out0: symbol b", "out1: int 2", "out0: symbol c", "out1: int 1",
          "out0: symbol a", "out3: bang"}},
        {"numbers after symbols, descending keeps ties", {"1 5", "2 x", "3 2.5", "4 5"}, {"sort 1 0", "dump"},
         {"out1: int 1", "out0: int 5", "out1: int 4", "out0: int 5", "out1: int 3", "out0: float 2.5",
          "out1: int 2", "out0: symbol x", "out3: bang"}},
        {"short elements use their last atom", {"1 9 1", "2 5", "3 7 0"}, {"sort 0 1", "dump"},
         {"out1: int 3", "out0: 7 0", "out1: int 1", "out0: 9 1", "out1: int 2", "out0: int 5",
          "out3: bang"}},
    };
    for (const Case& c : cases) {
        // Numeric data are logged as "out0: list 7 0" and the cases leave out the type word;
        // cutting the 11 characters of "out0: list " and putting "out0: " back makes the two
        // agree.
        Log got = run_case(c);
        // Data of two numbers go out as lists.
        for (std::string& s : got)
            if (s == "out0: list 7 0" || s == "out0: list 9 1")
                s = "out0: " + s.substr(11);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// The cursor stands on the element to be sent next, and next and prev both send it before moving.
// So "start", "prev", "prev" sends the first element and then the last, and a goto sends nothing
// by itself.
TEST_F(Kist, LookupsCursorsAndStatistics)
{
    const std::vector<const char*> three = {"1 a b", "2 5", "store foo x y z"};
    // Atom positions count from 1, and "max 0" works as "max 1". In "max 2" the element with the
    // single 9 takes no part, so 8 from element 3 wins. When no element reaches the position, as
    // in "min 3", a bare 0 goes out without a key.
    const std::vector<Case> cases = {
        {"int, float and symbol lookups", three, {"1", "2.7", "foo", "foo 1 2", "9", "bar"},
         {"out1: int 1", "out0: a b", "out1: int 2", "out0: int 5", "out1: symbol foo",
          "out0: x y z", "out1: symbol foo", "out0: x y z"}},
        {"next wraps", three, {"next", "next", "bang", "next"},
         {"out1: int 1", "out0: a b", "out1: int 2", "out0: int 5", "out1: symbol foo",
          "out0: x y z", "out1: int 1", "out0: a b"}},
        {"start then prev, prev", three, {"start", "prev", "prev"},
         {"out1: int 1", "out0: a b", "out1: symbol foo", "out0: x y z"}},
        {"end then next", three, {"end", "next"}, {"out1: symbol foo", "out0: x y z"}},
        {"goto a missing key goes to the first", three, {"next", "goto 99", "next"},
         {"out1: int 1", "out0: a b", "out1: int 1", "out0: a b"}},
        {"goto a symbol", three, {"goto foo", "prev"}, {"out1: symbol foo", "out0: x y z"}},
        {"nth", three, {"nth 1 2", "nth 1 3", "nth foo 3", "nth 7 1"}, {"out0: symbol b", "out0: symbol z"}},
        {"length", three, {"length"}, {"out0: int 3"}},
        {"max and min", {"1 9", "2 4 7", "3 8 8"}, {"max 2", "min 3", "min", "max 0"},
         {"out1: int 3", "out0: int 8", "out0: int 0", "out1: int 2", "out0: int 4", "out1: int 1",
          "out0: int 9"}},
        {"empty collection", {}, {"next", "prev", "dump", "1", "min"}, {"out3: bang", "out0: int 0"}},
    };
    for (const Case& c : cases) {
        Log got = run_case(c);
        for (std::string& s : got)
            if (s.rfind("out0: list ", 0) == 0)
                s = "out0: " + s.substr(11);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// Positions count from 1, so 0 can't name an atom and is refused with an error.
TEST_F(Kist, NthOfZeroIsAnError)
{
    t_object* x = patch.make_probed("kist");
    ASSERT_NE(x, nullptr);
    patch.send(x, "1 a b");
    patch.clear_console();
    patch.send(x, "nth 1 0");
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("bad arguments for message 'nth'"), std::string::npos);
}

namespace {

// Removes the element whose key it hears, through the kist it is wired to.
struct Remover {
    // Must stay the first member, because the struct is handled through t_object pointers.
    t_object ob;
    t_object* target;
};
// Shared by the whole process, because a class stays registered after the test that made it.
t_class* s_remover_class = nullptr;

// Runs while the kist is still sending: the key goes out first, so the element is gone before its
// data would follow.
void remover_int(Remover* r, t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    typedmess(r->target, gensym("remove"), 1, &a);
}

// Fills the constructor argument of class_new for both helper classes; their objects are made with
// object_alloc instead.
void remover_dummy(Remover*) {}

}  // namespace

// After sending a key the kist has to look again whether the element still exists. Here the key 1
// goes out and its data must not, since they went with the element.
TEST_F(Kist, KeyReceiverRemovingTheElementStopsTheData)
{
    if (!s_remover_class) {
        s_remover_class = class_new("kist_test_remover", (method)remover_dummy, nullptr,
                                    (long)sizeof(Remover), nullptr, 0);
        class_addmethod(s_remover_class, (method)remover_int, "int", A_LONG, 0);
        class_register(gensym("nobox"), s_remover_class);
    }
    t_object* x = patch.make_probed("kist");
    ASSERT_NE(x, nullptr);
    auto* r = (Remover*)object_alloc(s_remover_class);
    r->target = x;
    patch.adopt((t_object*)r);
    patch.connect(x, 1, (t_object*)r);
    patch.send(x, "1 a");
    patch.send(x, "2 b");
    patch.take();
    patch.send(x, "1");
    EXPECT_EQ(patch.take(), Log({"out1: int 1"}));
    // A dump goes on with the rest; next with what follows.
    patch.send(x, "3 c");
    // Both remaining elements vanish during the dump, each as its key is heard. The walk must
    // still reach 3 after 2 is removed and finish with its bang, and the length is then 0.
    patch.send(x, "dump");
    EXPECT_EQ(patch.take(), Log({"out1: int 2", "out1: int 3", "out3: bang"}));
    patch.send(x, "length");
    EXPECT_EQ(patch.take(), Log({"out0: int 0"}));
}

namespace {

// Stores new data under the key it hears, through the kist it is wired to.
struct Replacer {
    t_object ob;
    t_object* target;
};
t_class* s_replacer_class = nullptr;

// Sends the list "n fresh" back, which stores new data under the key whose own data are still to
// be sent.
void replacer_int(Replacer* r, t_atom_long n)
{
    t_atom a[2];
    atom_setlong(a, n);
    atom_setsym(a + 1, gensym("fresh"));
    typedmess(r->target, gensym("list"), 2, a);
}

}  // namespace

// The data must be fetched after the key has gone out: "stale" read beforehand would be old by
// then. The key appears once in the log, as storing by itself sends nothing.
TEST_F(Kist, KeyReceiverReplacingTheElementGetsTheNewData)
{
    if (!s_replacer_class) {
        s_replacer_class = class_new("kist_test_replacer", (method)remover_dummy, nullptr,
                                     (long)sizeof(Replacer), nullptr, 0);
        class_addmethod(s_replacer_class, (method)replacer_int, "int", A_LONG, 0);
        class_register(gensym("nobox"), s_replacer_class);
    }
    t_object* x = patch.make_probed("kist");
    ASSERT_NE(x, nullptr);
    auto* r = (Replacer*)object_alloc(s_replacer_class);
    r->target = x;
    patch.adopt((t_object*)r);
    patch.connect(x, 1, (t_object*)r);
    patch.send(x, "1 stale");
    patch.send(x, "2 other");
    patch.take();
    patch.send(x, "1");
    EXPECT_EQ(patch.take(), Log({"out1: int 1", "out0: symbol fresh"}));
}

// Lookups by index must find, after any run of edits, the first element in
// collection order with the key: what a dump shows. The keys mix the dense
// small indexes, negative ones and far ones, and the data sizes cross from
// a few atoms to many, so every way an element is stored and found is used.
TEST_F(Kist, IndexLookupsAgreeWithTheOrderAfterEdits)
{
    // Besides the small indexes the list holds values around 64 and 128 and one that doesn't fit
    // in 32 bits.
    const std::vector<long long> keys = {-7, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                         16, 17, 40, 63, 64, 65, 127, 128, 300, 5000000000LL};
    const char* syms[] = {"p", "q", "r"};
    // The seed is fixed, so a failing step comes again when the same build is run.
    std::mt19937 gen(11);
    auto key = [&] { return std::to_string(keys[gen() % keys.size()]); };
    // Text for the atoms after a key, with a leading space so that it can be appended directly, as
    // in " d12 d7". One call in four draws 1 to 40 atoms, the others 1 to 3.
    auto data = [&] {
        std::string d;
        long n = 1 + (long)(gen() % 4 == 0 ? gen() % 40 : gen() % 3);
        for (long i = 0; i < n; i++)
            d += " d" + std::to_string(gen() % 100);
        return d;
    };
    t_object* x = patch.make_probed("kist");
    ASSERT_NE(x, nullptr);
    for (int step = 0; step < 600; step++) {
        std::string m;
        // Plain stores take three of the seventeen draws, and clear comes up just once in eight of
        // the default draws, so the collection has time to grow. Messages that name an absent key
        // may be refused; that is part of the mix.
        switch (gen() % 17) {
        case 0: case 1: case 2: m = key() + data(); break;
        case 3: m = "store " + key() + data(); break;
        case 4: m = "remove " + key(); break;
        case 5: m = "delete " + key(); break;
        case 6: m = "insert " + key() + data(); break;
        case 7: m = "insert2 " + key() + data(); break;
        case 8: m = "renumber " + key(); break;
        case 9: m = "renumber2 " + key(); break;
        case 10: m = "swap " + key() + " " + key(); break;
        case 11: m = "separate " + key(); break;
        case 12: m = "nstore " + key() + " " + syms[gen() % 3] + data(); break;
        case 13: m = std::string("assoc ") + syms[gen() % 3] + " " + key(); break;
        case 14: m = "merge " + key() + data(); break;
        case 15: m = gen() % 2 ? "sort -1 -1" : "sort 1 0"; break;
        default: m = gen() % 8 ? "remove " + key() : "clear"; break;
        }
        patch.send(x, m.c_str());
        // The order is compared after every tenth edit, which makes 60 checks of all the keys in
        // 600 steps.
        if (step % 10 != 9)
            continue;
        Log order = dump(x);
        for (long long k : keys) {
            std::string line = "out1: int " + std::to_string(k);
            Log expected;
            // Each stored element has at least one atom, so the dump is pairs of a key line and a
            // data line. The first pair with the key is the expected answer; for an absent key it
            // stays empty, and the lookup must send nothing.
            for (size_t i = 0; i + 1 < order.size(); i += 2)
                if (order[i] == line) {
                    expected = {order[i], order[i + 1]};
                    break;
                }
            patch.take();
            patch.send(x, std::to_string(k).c_str());
            ASSERT_EQ(patch.take(), expected) << "key " << k << " after step " << step << ": " << m;
        }
    }
}

// Elements short and long, replaced by longer ones, removed and stored
// again into the room they left, and stored again after a clear, keep
// exactly their own data.
TEST_F(Kist, ElementsOfEverySizeKeepTheirData)
{
    // Builds numbered atoms: stem "a" with 3 gives "a0 a1 a2", so a lost, moved or foreign atom
    // shows in the dump.
    auto atoms = [](const char* stem, int n) {
        std::string d;
        for (int i = 0; i < n; i++)
            d += std::string(i ? " " : "") + stem + std::to_string(i);
        return d;
    };
    // The two log lines of one element. Data of a single symbol are logged with the word symbol,
    // longer data without it.
    auto line = [](int key, const std::string& d) {
        return Log{"out1: int " + std::to_string(key),
                   std::string("out0: ") + (d.find(' ') == std::string::npos ? "symbol " : "") + d};
    };
    t_object* x = patch.make_probed("kist");
    ASSERT_NE(x, nullptr);
    // The second round stores into a collection that has been filled and cleared before.
    for (int round = 0; round < 2; round++) {
        Log expected;
        for (int k = 1; k <= 40; k++)
            patch.send(x, (std::to_string(k) + " " + atoms("a", k)).c_str());
        // Sizes change at each stage: element k begins with k atoms, the odd ones go, the even
        // ones grow by one atom, and the odd ones return with 41 - k. Key 1 thus comes back with
        // 40 atoms where it had one.
        for (int k = 1; k <= 40; k += 2)
            patch.send(x, ("remove " + std::to_string(k)).c_str());
        for (int k = 2; k <= 40; k += 2)
            patch.send(x, (std::to_string(k) + " " + atoms("b", k + 1)).c_str());
        for (int k = 1; k <= 40; k += 2)
            patch.send(x, (std::to_string(k) + " " + atoms("c", 41 - k)).c_str());
        // Even keys come first in the expected dump, because they were replaced in place while the
        // odd ones were removed and stored again at the end.
        for (int k = 2; k <= 40; k += 2)
            for (const std::string& s : line(k, atoms("b", k + 1)))
                expected.push_back(s);
        for (int k = 1; k <= 40; k += 2)
            for (const std::string& s : line(k, atoms("c", 41 - k)))
                expected.push_back(s);
        EXPECT_EQ(dump(x), expected) << "round " << round;
        patch.send(x, "clear");
    }
}

// Boxes with the same name work on one collection. The prefixes a1_, a2_ and b_ tell in the shared
// log which box has answered.
TEST_F(Kist, SharingAndRefer)
{
    t_object* a1 = patch.make_probed("kist shared_a", "a1_");
    t_object* a2 = patch.make_probed("kist shared_a", "a2_");
    t_object* b = patch.make_probed("kist shared_b", "b_");
    ASSERT_TRUE(a1 && a2 && b);
    patch.send(a1, "1 x");
    patch.take();
    patch.send(a2, "1");
    EXPECT_EQ(patch.take(), Log({"a2_1: int 1", "a2_0: symbol x"}));
    patch.send(b, "1");
    EXPECT_TRUE(patch.take().empty());
    patch.send(b, "refer shared_a");
    patch.send(b, "1");
    EXPECT_EQ(patch.take(), Log({"b_1: int 1", "b_0: symbol x"}));
    // Referring to what is in use, or to a name that is no kist, keeps the data.
    patch.clear_console();
    // Referring to the collection already in use says nothing, so the single console line below
    // must come from the unknown name.
    patch.send(b, "refer shared_a");
    patch.send(b, "refer nothing_here");
    Log console = patch.console();
    ASSERT_EQ(console.size(), 1u);
    EXPECT_NE(console[0].find("refer: nothing_here is not a kist"), std::string::npos);
    // Box b still refers to the collection after both boxes created with its name are gone, so the
    // data must outlive them.
    patch.free(a1);
    patch.free(a2);
    patch.send(b, "1");
    EXPECT_EQ(patch.take(), Log({"b_1: int 1", "b_0: symbol x"}));
    // A name bound to something else is refused.
    EXPECT_EQ(patch.make("kist 5"), nullptr);
    t_object* other = patch.probe("taken");
    // Binds the name to an object that is no collection. The box is made all the same, but with an
    // error about the name.
    gensym("kist_taken")->thing = other;
    patch.clear_console();
    t_object* c = patch.make_probed("kist kist_taken", "c_");
    // Unbound before any ASSERT can leave the test, as the symbol is global and would go on
    // pointing at the probe.
    gensym("kist_taken")->thing = nullptr;
    EXPECT_NE(c, nullptr);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("name kist_taken in use"), std::string::npos);
}

// In the text form the key stands before the comma and the data after it, each element ending in a
// semicolon and a carriage return. An element with both an index and a symbol writes both, as in
// "3 bar, x;".
TEST_F(Kist, WritesAndReadsText)
{
    t_object* x = patch.make_probed("kist");
    ASSERT_NE(x, nullptr);
    patch.send(x, "1 a b");
    patch.send(x, "store foo 2.5");
    patch.send(x, "nstore 3 bar x");
    patch.send(x, "write out.txt");
    for (const std::string& l : patch.console())
        ADD_FAILURE() << l;
    EXPECT_EQ(slurp("out.txt"), "1, a b;\rfoo, 2.5;\r3 bar, x;\r");
    Log before = dump(x);
    t_object* y = patch.make_probed("kist", "y");
    patch.send(y, "read out.txt");
    patch.take();
    patch.send(y, "dump");
    Log got = patch.take();
    Log expected;
    // Rewrites the first kist's lines for the second one's prefix: "out1: int 1" loses three
    // characters and becomes "y1: int 1". The closing bang, which the dump helper removed, is
    // added back.
    for (std::string s : before)
        expected.push_back("y" + s.substr(3));
    expected.push_back("y3: bang");
    EXPECT_EQ(got, expected);
    // Symbols holding the text's own punctuation or reading as numbers
    // survive the round trip.
    t_object* w = patch.make_probed("kist", "w");
    t_atom odd[4];
    // Built from atoms because message text would turn "12" into a number and ";" into a
    // separator, and the symbols under test would never reach the kist.
    atom_setlong(odd, 8);
    atom_setsym(odd + 1, gensym("a,b"));
    atom_setsym(odd + 2, gensym(";"));
    atom_setsym(odd + 3, gensym("12"));
    typedmess(w, gensym("list"), 4, odd);
    t_atom numeric[2];
    atom_setsym(numeric, gensym("1.5"));
    atom_setsym(numeric + 1, gensym("2"));
    typedmess(w, gensym("store"), 2, numeric);
    // Line breaks, tabs and form feeds inside a symbol are no separators
    // once read back.
    t_atom control[2];
    atom_setlong(control, 9);
    atom_setsym(control + 1, gensym("line\nbreak\ttab\fpage"));
    typedmess(w, gensym("list"), 2, control);
    patch.take();
    patch.send(w, "9");
    Log control_before = patch.take();
    patch.send(w, "write punct.txt");
    // Emptied before reading, so the answers that follow can come from the file alone.
    patch.send(w, "clear");
    patch.send(w, "read punct.txt");
    patch.take();
    patch.send(w, "8");
    Log punct = patch.take();
    ASSERT_EQ(punct.size(), 2u) << slurp("punct.txt");
    EXPECT_EQ(punct[1], "w0: a,b ; 12") << slurp("punct.txt");
    EXPECT_TRUE(errors().empty()) << slurp("punct.txt");
    patch.send(w, "9");
    EXPECT_EQ(patch.take(), control_before) << slurp("punct.txt");
    patch.send(w, "length");
    // Three elements, as stored: had a break inside a symbol ended an element, the count would
    // differ.
    EXPECT_EQ(patch.take(), Log({"w0: int 3"})) << slurp("punct.txt");
    // An element with no key and one with no data.
    put("odd.txt", ", a;\n5,;\n\"two words\", \"x y\" 1.5 $1;");
    // The written file must repeat the text that was read, with the element without a key, the one
    // without data, the quotes and "$1" kept, and carriage returns between the elements.
    patch.send(y, "read odd.txt");
    patch.send(y, "write back.txt");
    EXPECT_EQ(slurp("back.txt"), ", a;\r5,;\r\"two words\", \"x y\" 1.5 $1;\r");
}

// A write replaces the file whole: a temporary file left by an earlier run
// is not written through, a full path name is written to its own folder, a
// link keeps naming the file and the file its mode.
TEST_F(Kist, WritingReplacesTheFileWhole)
{
    t_object* x = patch.make_probed("kist");
    ASSERT_NE(x, nullptr);
    patch.send(x, "store 1 x");
    const std::string stale(1201, 'S');
    put(".k3.txt.kist-tmp", stale);
    // Far longer than the six bytes written over it, so any rest of the old text would show.
    put("k3.txt", std::string(3000, 'O'));
    patch.clear_console();
    patch.send(x, "write k3.txt");
    EXPECT_EQ(slurp("k3.txt"), "1, x;\r");
    EXPECT_EQ(slurp(".k3.txt.kist-tmp"), stale);
    ASSERT_EQ(mkdir(file("sub").c_str(), 0755), 0);
    patch.send(x, ("write " + file("sub/f.txt")).c_str());
    EXPECT_EQ(slurp("sub/f.txt"), "1, x;\r");
    put("real.txt", "old");
    ASSERT_EQ(chmod(file("real.txt").c_str(), 0600), 0);
    ASSERT_EQ(symlink("real.txt", file("link.txt").c_str()), 0);
    patch.send(x, "write link.txt");
    struct stat st;
    // lstat looks at the link itself, where stat further down follows it to the file.
    ASSERT_EQ(lstat(file("link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(slurp("real.txt"), "1, x;\r");
    ASSERT_EQ(stat(file("real.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(errors().empty());
    // A folder that is not there fails and says so.
    patch.send(x, ("write " + file("nowhere/f.txt")).c_str());
    EXPECT_EQ(errors().size(), 1u);
    patch.free(x);
}

TEST_F(Kist, TextErrors)
{
    struct TextCase {
        const char* text;
        // The length after reading. The element "9 old" stored before is not in it, since even an
        // empty text replaces the contents.
        long stored;
        long line;  // 0: no error
    } cases[] = {
        {"1, a b", 0, 1},
        {"1.5, a;", 0, 1},
        {"1, a b; 2, c;", 2, 0},
        {"1, a; 2, b; 3 ; x", 2, 3},
        {"1, a; 2, b c", 1, 2},
        {"1, a, b;", 0, 1},
        {"", 0, 0},
        {"   \n\r  ", 0, 0},
    };
    for (const TextCase& c : cases) {
        put("t.txt", c.text);
        // The box carries a name because the error text begins with it.
        t_object* x = patch.make_probed("kist kt 1");
        ASSERT_NE(x, nullptr);
        patch.send(x, "9 old");
        patch.clear_console();
        patch.send(x, "read t.txt");
        patch.take();
        patch.send(x, "length");
        EXPECT_EQ(patch.take(), Log({"out0: int " + std::to_string(c.stored)})) << c.text;
        Log errs = errors();
        if (c.line) {
            ASSERT_EQ(errs.size(), 1u) << c.text;
            EXPECT_NE(errs[0].find("kt: errors in text file in line " + std::to_string(c.line)),
                      std::string::npos)
                << errs[0];
        } else {
            EXPECT_TRUE(errs.empty()) << c.text;
        }
        patch.free(x);
    }
    // A long line is one element however long.
    std::string longline = "1,";
    // Atoms are numbered from w0 and positions from 1, so position 20000 must hold w19999.
    for (int i = 0; i < 20000; i++)
        longline += " w" + std::to_string(i);
    put("long.txt", longline + ";");
    t_object* x = patch.make_probed("kist");
    patch.send(x, "read long.txt");
    patch.take();
    patch.send(x, "nth 1 20000");
    EXPECT_EQ(patch.take(), Log({"out0: symbol w19999"}));
    // A missing file.
    patch.clear_console();
    // A read that finds no file must leave the collection alone: the one long element is still
    // counted below.
    patch.send(x, "read no_such_file.txt");
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("can't find file no_such_file.txt"), std::string::npos);
    EXPECT_EQ(object_attr_getsym(x, gensym("filename")), gensym(""));
    patch.send(x, "length");
    EXPECT_EQ(patch.take(), Log({"out0: int 1"}));
}

TEST_F(Kist, BinarySniff)
{
    // Atoms in the kernel's binary form: read as binary, whatever the name.
    void* b = binbuf_new();
    binbuf_text(b, nullptr, 0);
    t_atom av[4];
    atom_setlong(av, 4);
    // Separators are atom types of their own, so type and value are set by hand; a symbol ","
    // would be taken as data.
    av[1].type = A_COMMA;
    av[1].value.w_long = 0;
    atom_setsym(av + 2, gensym("bin"));
    av[3].type = A_SEMI;
    av[3].value.w_long = 0;
    binbuf_append(b, nullptr, 4, av);
    ASSERT_EQ(binbuf_write(b, "atoms.kvb", folder, 1), 0);
    freeobject((t_object*)b);
    // UTF-8 text under a type that is not 'TEXT' stays text.
    put("utf.kvb", "1, \xC3\xA9t\xC3\xA9;\r");
    t_object* x = patch.make_probed("kist");
    ASSERT_NE(x, nullptr);
    patch.send(x, "read atoms.kvb");
    patch.take();
    for (const std::string& l : patch.console())
        ADD_FAILURE() << l;
    patch.send(x, "4");
    EXPECT_EQ(patch.take(), Log({"out1: int 4", "out0: symbol bin"}));
    patch.send(x, "read utf.kvb");
    patch.take();
    patch.send(x, "1");
    EXPECT_EQ(patch.take(), Log({"out1: int 1", "out0: symbol \xC3\xA9t\xC3\xA9"}));
    // A truncated or garbage file never crashes; the data is what it is.
    put("junk.kvb", std::string("\x01\x02\xff\xfe garbage", 13));
    // These two reads have no expected result; getting past them is the check. The 13 bytes
    // include the literal's closing zero.
    patch.send(x, "read junk.kvb");
    put("junk.txt", std::string("\x01\x02\xff\xfe, ;;;,", 10));
    patch.send(x, "read junk.txt");
    patch.take();
}

namespace {

// Stands for an abstraction's patcher: all the collection reads of it is
// its "arguments".
struct ArgPatcher {
    // Stays first, as the patcher is passed around as a t_object.
    t_object ob;
    void* obex;
    t_atom args[4];
    // How many of the four atoms are in use; the attribute "arguments" reads this count together
    // with args.
    t_atom_long nargs;
};

// The class is built on the first call by the initializer of a static, so later calls return the
// same class and don't register it again.
t_class* arg_patcher_class()
{
    static t_class* c = [] {
        t_class* k = class_new("kist_test_patcher", nullptr, nullptr, sizeof(ArgPatcher), nullptr, 0);
        class_obexoffset_set(k, offsetof(ArgPatcher, obex));
        class_addattr(k, attr_offset_array_new("arguments", gensym("atom"), 4, 0, nullptr, nullptr,
                                               offsetof(ArgPatcher, nargs), offsetof(ArgPatcher, args)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

}  // namespace

// The saved data take two ways into a new box: a dictionary bound to "#D" while the box is made,
// or old text messages sent to "#T" after it.
TEST_F(Kist, EmbeddedDictionaryAndOldText)
{
    t_object* x = patch.make_probed("kist");
    ASSERT_NE(x, nullptr);
    patch.send(x, "embed 1");
    patch.send(x, "1 a #1");
    patch.send(x, "store foo b");
    patch.send(x, "nstore 3 bar c");
    t_dictionary* box = dictionary_new();
    object_method(x, gensym("appendtodictionary"), box);
    t_dictionary* kd = nullptr;
    // kd refers to the dictionary inside box and is not a copy, so it goes when box is freed and
    // must not be freed here.
    ASSERT_EQ(dictionary_getdictionary(box, gensym("kist_data"), (t_object**)&kd), 0);
    t_atom_long count = 0;
    dictionary_getlong(kd, gensym("count"), &count);
    EXPECT_EQ(count, 3);
    // Made from that dictionary, a box starts with the elements; without
    // an enclosing patcher the placeholders stay.
    t_object* pound_d = gensym("#D")->thing;
    // The binding is global, so it holds for the creation of one box and is put back before any
    // ASSERT can leave the test.
    gensym("#D")->thing = (t_object*)box;
    t_object* y = patch.make_probed("kist", "y");
    gensym("#D")->thing = pound_d;
    ASSERT_NE(y, nullptr);
    patch.take();
    patch.send(y, "dump");
    Log got = patch.take();
    EXPECT_EQ(got, Log({"y1: int 1", "y0: a #1", "y1: symbol foo", "y0: symbol b", "y1: int 3",
                        "y0: symbol c", "y3: bang"}));
    // The dump shows the index alone, so this lookup proves that the symbol bar was saved too.
    patch.send(y, "bar");
    EXPECT_EQ(patch.take(), Log({"y1: int 3", "y0: symbol c"}));
    // Inside an abstraction with arguments, #1 becomes its first argument.
    auto* abstraction = (ArgPatcher*)object_alloc(arg_patcher_class());
    // Argument 0 stands for #0, the patcher's own.
    atom_setsym(abstraction->args, gensym("1001"));
    atom_setsym(abstraction->args + 1, gensym("first"));
    // Two atoms are in use: args[0] for #0 and args[1] for #1, so the stored "a #1" becomes "a
    // first".
    abstraction->nargs = 2;
    t_object* pound_p = gensym("#P")->thing;
    gensym("#P")->thing = (t_object*)abstraction;
    gensym("#D")->thing = (t_object*)box;
    t_object* v = patch.make_probed("kist", "v");
    gensym("#D")->thing = pound_d;
    gensym("#P")->thing = pound_p;
    ASSERT_NE(v, nullptr);
    patch.take();
    patch.send(v, "1");
    EXPECT_EQ(patch.take(), Log({"v1: int 1", "v0: a first"}));
    // The box goes before the patcher it was made in.
    patch.free(v);
    freeobject((t_object*)abstraction);
    object_free(box);

    // Old patcher text: the lines after the creation line reach the box
    // through "#T".
    t_object* z = patch.make_probed("kist", "z");
    t_object* t = gensym("#T")->thing;
    // Making a box leaves it bound to "#T", which is how the lines after it find their receiver.
    ASSERT_EQ(t, z);
    const char* lines[] = {"flags 1 0", "1 a b", "store foo 2", "nstore bar 3 x"};
    for (const char* l : lines)
        patch.send(t, l);
    EXPECT_EQ(object_attr_getlong(z, gensym("embed")), 1);
    patch.take();
    patch.send(z, "dump");
    EXPECT_EQ(patch.take(), Log({"z1: int 1", "z0: a b", "z1: symbol foo", "z0: int 2", "z1: int 3",
                                 "z0: symbol x", "z3: bang"}));
    void* state = binbuf_new();
    object_method(z, gensym("pstate"), state);
    long type = 0, value = 0;
    t_atom got_state[2];
    // type and value hold the read position and are moved on by each call, so both start at 0 and
    // are passed again unchanged.
    ASSERT_EQ(binbuf_getatom(state, &type, &value, got_state), 0);
    ASSERT_EQ(binbuf_getatom(state, &type, &value, got_state + 1), 0);
    EXPECT_EQ(Patch::atoms_text(2, got_state), "kist 1");
    freeobject((t_object*)state);
}

