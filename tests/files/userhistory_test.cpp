// userhistory_test.cpp: the user history's lists, newest first, and the
// file that keeps them from one run to the next.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <dirent.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "files/prefs_home.h"
#include "files/userhistory_internal.h"
#include "kiv/kernel.h"
#include "support/post_capture.h"

namespace {

using Texts = std::vector<std::string>;

// Used both for the raw bytes and for reading the file as a dictionary, and it also appears at the
// start of the console message checked in the last test.
const char* const k_file = "userhistory.kivpref";

t_symbol* sym(const char* s) { return gensym(s); }

struct Found {
    long count = -7;  // what the caller had before the search
    Texts texts, kinds;
};

// The count starts at -7, so a search that leaves it untouched can be told from one that found
// nothing and set it to 0. The two arrays are the caller's to free, but the symbols in them are
// not, so their names are copied out.
Found search(const char* list, const char* text)
{
    Found f;
    t_symbol** texts = nullptr;
    t_symbol** kinds = nullptr;
    userhistory_search(sym(list), text, &f.count, &texts, &kinds);
    for (long i = 0; texts && kinds && i < f.count; i++) {
        f.texts.push_back(texts[i]->name);
        f.kinds.push_back(kinds[i]->name);
    }
    sysmem_freeptr(texts);
    sysmem_freeptr(kinds);
    return f;
}

class UserHistory : public ::testing::Test {
protected:
    // Each test is a run of its own: the history is read at its first use.
    void SetUp() override { userhistory_forget(); }
    // Forgetting again afterwards keeps the history, which outlives the fixture, from reaching a
    // later test.
    void TearDown() override { userhistory_forget(); }

    // The saved file read back as a dictionary (the caller frees it).
    t_dictionary* saved()
    {
        // Stays null when the file cannot be read, since an EXPECT does not stop the test. Callers
        // check for that before they use it.
        t_dictionary* d = nullptr;
        short prefs = posix_folder_id(home.folder());
        EXPECT_EQ(dictionary_read(k_file, prefs, &d), 0);
        return d;
    }

    // A new run that reads the file again.
    void restart() { userhistory_forget(); }

    // As a member it exists before SetUp runs and lasts until after TearDown, so the history is
    // forgotten while the folder is still there.
    PrefsHome home;
};

// One entry of a saved list: its keys in order and their values as text.
std::string entry_text(t_dictionary* list_entry)
{
    long n = 0;
    t_symbol** keys = nullptr;
    std::string out;
    dictionary_getkeys_ordered(list_entry, &n, &keys);
    for (long i = 0; i < n; i++) {
        t_atom a;
        dictionary_getatom(list_entry, keys[i], &a);
        out += std::string(i ? " " : "") + keys[i]->name + "=";
        // Numbers become "<n>" because dates differ from run to run. An entry then reads
        // "kind=object date=<n> text=metro", which checks its keys, their order and its texts at
        // once.
        out += atom_gettype(&a) == A_LONG ? "<n>" : atom_getsym(&a)->name;
    }
    dictionary_freekeys(list_entry, n, keys);
    return out;
}

// The entries still belong to the dictionary and are gone once it is freed. A null dictionary or a
// missing key gives an empty list, so callers check the size before they index.
std::vector<t_dictionary*> saved_list(t_dictionary* d, const char* key)
{
    std::vector<t_dictionary*> out;
    long ac = 0;
    t_atom* av = nullptr;
    if (!d || dictionary_getatoms(d, sym(key), &ac, &av))
        return out;
    for (long i = 0; i < ac; i++)
        out.push_back((t_dictionary*)atom_getobj(av + i));
    return out;
}

t_atom_long date_of(t_dictionary* entry)
{
    t_atom_long v = -1;
    dictionary_getlong(entry, sym("date"), &v);
    return v;
}

// Of three additions two entries remain: the second "metro" replaces the first and takes the
// front. The clock is read before and after, so the saved dates must lie between the two readings.
TEST_F(UserHistory, EnteringAgainMovesTheTextToTheFront)
{
    const t_atom_long start = (t_atom_long)systime_seconds();
    userhistory_add(sym("newobj"), sym("metro"), sym("object"), sym(""));
    userhistory_add(sym("newobj"), sym("line"), sym("object"), sym(""));
    userhistory_add(sym("newobj"), sym("metro"), sym("object"), sym(""));
    const t_atom_long end = (t_atom_long)systime_seconds();

    Found all = search("newobj", "");
    EXPECT_EQ(all.count, 2);
    EXPECT_EQ(all.texts, (Texts{"metro", "line"}));

    userhistory_save();
    t_dictionary* d = saved();
    ASSERT_NE(d, nullptr);
    auto list = saved_list(d, "newobj");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(entry_text(list[0]), "kind=object date=<n> text=metro");
    EXPECT_EQ(entry_text(list[1]), "kind=object date=<n> text=line");
    // Dates are the clock's seconds since 1904, metro's the later one.
    EXPECT_GE(date_of(list[0]), date_of(list[1]));
    EXPECT_GE(date_of(list[1]), start);
    EXPECT_LE(date_of(list[0]), end);
    object_free(d);
}

// The text may match anywhere, not just at the start: "etro" finds both "Metronome" and "metro". A
// list that exists but has no match sets the count to 0, while an unknown list leaves it at -7.
TEST_F(UserHistory, SearchFindsPartsOfTextsNewestFirst)
{
    userhistory_add(sym("newobj"), sym("metro"), sym("object"), nullptr);
    userhistory_add(sym("newobj"), sym("line"), sym("object"), nullptr);
    userhistory_add(sym("newobj"), sym("Metronome"), sym("object"), nullptr);

    struct Case {
        const char* list;
        const char* text;
        long count;
        Texts texts;
    } const cases[] = {
        {"newobj", "metr", 1, {"metro"}},
        {"newobj", "etro", 2, {"Metronome", "metro"}},
        {"newobj", "Met", 1, {"Metronome"}},  // case matters
        {"newobj", "zzz", 0, {}},
        {"unheard", "metro", -7, {}},         // the caller's count stays
    };
    for (const Case& c : cases) {
        Found f = search(c.list, c.text);
        EXPECT_EQ(f.count, c.count) << c.list << " " << c.text;
        EXPECT_EQ(f.texts, c.texts) << c.list << " " << c.text;
        if (c.count > 0) {
            EXPECT_EQ(f.kinds, Texts(c.texts.size(), "object")) << c.text;
        }
    }
}

TEST_F(UserHistory, EmptyOtherTextIsLeftOutOfTheFile)
{
    userhistory_add(sym("newobj"), sym("plain"), sym("object"), sym(""));
    userhistory_add(sym("newobj"), sym("hinted"), sym("object"), sym("a hint"));
    userhistory_save();
    t_dictionary* d = saved();
    ASSERT_NE(d, nullptr);
    auto list = saved_list(d, "newobj");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(entry_text(list[0]), "kind=object othertext=a hint date=<n> text=hinted");
    EXPECT_EQ(entry_text(list[1]), "kind=object date=<n> text=plain");
    object_free(d);

    // Written beside itself and renamed: nothing else is left in the folder.
    Texts names;
    // A leftover working file would show up here. Names that begin with a dot are passed over,
    // which also leaves out the folder's own two entries.
    if (DIR* dir = opendir(home.folder().c_str())) {
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(dir);
    }
    EXPECT_EQ(names, Texts{k_file});

    // Read back in the next run and written again, the empty one stays out.
    const std::string first = home.read(k_file);
    restart();
    EXPECT_EQ(search("newobj", "").texts, (Texts{"hinted", "plain"}));
    userhistory_save();
    // Equal bytes mean that the dates came through the reload too, and were not replaced by the
    // time of reading.
    EXPECT_EQ(home.read(k_file), first);
}

// The lists are written in the order they were made, read back in it and
// written in it again, never in the order the table's slots give, which
// follows where the names' symbols lie.
TEST_F(UserHistory, ListsKeepTheirOrderInTheFile)
{
    // Collects five names whose symbol addresses differ modulo 59; emplace ignores one whose
    // remainder is already taken. The map sorts them by that remainder.
    std::map<uintptr_t, t_symbol*> by_slot;
    for (int i = 0; by_slot.size() < 5; i++) {
        t_symbol* s = sym(("historylist" + std::to_string(i)).c_str());
        by_slot.emplace((uintptr_t)s % 59, s);
    }
    Texts made;
    // Adds them from the highest remainder down. With 3, 10 and 41, say, the lists are made as 41,
    // 10, 3, so writing them in slot order would turn them round and be noticed.
    for (auto it = by_slot.rbegin(); it != by_slot.rend(); ++it) {
        userhistory_add(it->second, sym("t"), sym("object"), sym(""));
        made.push_back(it->second->name);
    }
    auto keys_of_file = [&] {
        Texts out;
        t_dictionary* d = saved();
        long n = 0;
        t_symbol** keys = nullptr;
        if (d && !dictionary_getkeys_ordered(d, &n, &keys))
            for (long i = 0; i < n; i++)
                out.push_back(keys[i]->name);
        if (d) {
            dictionary_freekeys(d, n, keys);
            object_free(d);
        }
        return out;
    };
    userhistory_save();
    EXPECT_EQ(keys_of_file(), made);
    const std::string first = home.read(k_file);
    restart();
    // This search does more than check: it makes the new run read the file. Without a first use,
    // the save below would write nothing and the comparison would prove nothing.
    EXPECT_EQ(search(made[0].c_str(), "").texts, Texts{"t"});
    userhistory_save();
    EXPECT_EQ(home.read(k_file), first);
}

TEST_F(UserHistory, ARunThatNeverUsesItLeavesTheFileAlone)
{
    userhistory_save();
    EXPECT_EQ(home.read(k_file), "<missing>");

    const std::string bytes =
        "{\"newobj\": [{\"kind\": \"object\", \"date\": 1, \"text\": \"x\"}]}";
    home.write(k_file, bytes);
    struct stat before {};
    ASSERT_EQ(stat(home.file(k_file).c_str(), &before), 0);
    userhistory_save();
    struct stat after {};
    ASSERT_EQ(stat(home.file(k_file).c_str(), &after), 0);
    EXPECT_EQ(home.read(k_file), bytes);
    // Saving puts a new file in the old one's place, so a rewrite with the same content would
    // leave the bytes equal but change the inode number.
    EXPECT_EQ(after.st_ino, before.st_ino);

    // Searching a list nobody ever made leaves no list to write.
    home.write(k_file, "{}");
    restart();
    // The search is a first use and reads the file, but it must not create the list it asked for.
    // Otherwise the file would now hold an empty "newobj".
    search("newobj", "x");
    userhistory_save();
    EXPECT_EQ(home.read(k_file), "{}");
}

TEST_F(UserHistory, TheFileIsReadOnceAtTheFirstUse)
{
    home.write(k_file,
               "{\"newobj\": [{\"kind\": \"object\", \"date\": 3, \"text\": \"b\"},"
               "{\"kind\": \"object\", \"date\": 2, \"text\": \"a\"}],"
               "\"messages\": [{\"kind\": \"message\", \"date\": 1, \"text\": \"bang\"}]}");
    EXPECT_EQ(search("newobj", "").texts, (Texts{"b", "a"}));
    Found m = search("messages", "an");
    EXPECT_EQ(m.texts, Texts{"bang"});
    EXPECT_EQ(m.kinds, Texts{"message"});
    // Changed under a running history, the file is not read again.
    home.write(k_file, "{\"newobj\": [{\"kind\": \"object\", \"date\": 9, \"text\": \"z\"}]}");
    // The history holds "b", "a" from the first read, and adding "a" again moves it to the front.
    // Reading the file again here would bring in "z".
    userhistory_add(sym("newobj"), sym("a"), sym("object"), nullptr);
    EXPECT_EQ(search("newobj", "").texts, (Texts{"a", "b"}));
}

struct BadFile {
    const char* what;
    std::string bytes;
    Texts kept;    // the texts of "newobj" read from it
    long skipped;  // the entries the console says were skipped
};

// Each entry is judged on its own, so "ok" survives its bad neighbours. In the mistyped list a
// number, a string, an array and three entries with one wrong value each make 6 skipped. A list
// that is itself a string counts as 1, and a repeated text is dropped without being counted.
TEST_F(UserHistory, BadFilesGiveWhatTheyValidlyHoldAndChangeNothing)
{
    const std::string ok = "{\"kind\": \"object\", \"date\": 5, \"text\": \"ok\"}";
    const BadFile cases[] = {
        {"empty", "", {}, 0},
        {"binary", std::string("\x00\xff{\x01[", 5), {}, 0},
        {"huge", "{\"newobj\": [" + ok + "], \"pad\": \"" + std::string(4 << 20, 'p') + "\"}",
         {"ok"}, 0},
        {"an array", "[" + ok + "]", {}, 0},
        {"a list that is a string", "{\"newobj\": \"metro\"}", {}, 1},
        {"entries lacking keys",
         "{\"newobj\": [{\"kind\": \"object\", \"date\": 1}, {\"text\": \"t\", \"date\": 1},"
         "{\"text\": \"t\", \"kind\": \"object\"}, " + ok + "]}",
         {"ok"}, 3},
        {"mistyped entries",
         "{\"newobj\": [5, \"x\", [1], {\"text\": 5, \"kind\": \"object\", \"date\": 1},"
         "{\"text\": \"d\", \"kind\": \"object\", \"date\": \"today\"},"
         "{\"text\": \"k\", \"kind\": [\"a\"], \"date\": 1}, " + ok + "]}",
         {"ok"}, 6},
        {"a text twice", "{\"newobj\": [" + ok + ", " + ok + "]}", {"ok"}, 0},
        {"nested deep", std::string(20000, '[') + std::string(20000, ']'), {}, 0},
    };
    for (const BadFile& c : cases) {
        // The run has to begin anew for each case, because the file is read once per run and later
        // cases would otherwise see the first one's lists.
        restart();
        home.write(k_file, c.bytes);
        // Has to be in place before the search, as that is when the file is read and the console
        // told.
        PostCapture console;
        Found f = search("newobj", "");
        EXPECT_EQ(f.texts, c.kept) << c.what;
        if (c.kept.empty()) {
            EXPECT_EQ(f.count, -7) << c.what << ": no list is made of nothing";
        }
        // Reading a bad file must not rewrite it, so whatever could not be understood is still
        // there for its owner.
        EXPECT_EQ(home.read(k_file), c.bytes) << c.what;
        const Texts said = console.texts();
        const std::string skipped =
            c.skipped ? "userhistory.kivpref: entries without a text, a kind and a date were "
                        "skipped (" + std::to_string(c.skipped) + ")"
                      : "";
        EXPECT_EQ(std::count(said.begin(), said.end(), skipped), c.skipped ? 1 : 0) << c.what;
    }
}

}  // namespace
