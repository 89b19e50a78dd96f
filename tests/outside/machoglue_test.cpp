// machoglue_test.cpp: handing the interface's functions to the outside API
// framework: where it is found, what it is offered and in which order, and
// the table written from the export list.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files/temp_tree.h"
#include "kernel/memory_internal.h"
#include "kiv/kernel.h"
#include "loader/machoglue_internal.h"

namespace {

const std::string kFrameworks = KIV_TEST_FRAMEWORKS_DIR;
const std::string kAppFrameworks = KIV_TEST_APP_DIR "/Kiv.app/Contents/Frameworks";
const std::string kNowhere = "/nonexistent/Frameworks";

struct NamedEntry {
    short group;
    const char* name;
};
const NamedEntry kNamed[] = {
#define NAMED_ENTRY(group, name) {group, #name},
#define NEVER_ENTRY(name)
#include "outside/frameworks/named_entries.h"
#undef NAMED_ENTRY
#undef NEVER_ENTRY
};
const char* const kNever[] = {
#define NAMED_ENTRY(group, name)
#define NEVER_ENTRY(name) #name,
#include "outside/frameworks/named_entries.h"
#undef NAMED_ENTRY
#undef NEVER_ENTRY
};

// The position is the group: group g is at kGroups[g - 1], so group 28 is kGroups[27],
// machoglue_link28_parameter. A function put in the wrong place would have its offers counted
// under another group's number.
void (*const kGroups[32])(void) = {
    machoglue_link1_basic, machoglue_link2_scheduler, machoglue_link3_binbuf,
    machoglue_link4_loading, machoglue_link5_patcher, machoglue_link6_windows,
    machoglue_link7_path, machoglue_link8_timeqtimage, machoglue_link9_systhread,
    machoglue_link10_linklist, machoglue_link11_sysmenu, machoglue_link12_obex,
    machoglue_link13_attribute, machoglue_link14_systhread, machoglue_link15_bitwrap,
    machoglue_link16_timeline, machoglue_link17_plugins, machoglue_link18_menus,
    machoglue_link19_obex_utils, machoglue_link20_xmltree, machoglue_link21_miscdict,
    machoglue_link22_jpatcherlib1, machoglue_link23_jpatcherlib2, machoglue_link24_jgraphics,
    machoglue_link25_jpatcherlib_misc1, machoglue_link26_jdataview, machoglue_link27_itm,
    machoglue_link28_parameter, machoglue_link29_usergesture, machoglue_link30_obsolete,
    machoglue_link31_addmissing, machoglue_link32_eventcontext,
};

// Takes one name from each line, leaving out empty lines and those that start with #. A file that
// cannot be opened gives an empty set, not an error.
std::set<std::string> exported_names()
{
    std::set<std::string> exported;
    std::ifstream in(KIV_EXPORTS_FILE);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            exported.insert(line);
    return exported;
}

// Every {group, "name" row of a written table, in order.
std::vector<std::pair<int, std::string>> table_rows(const std::string& text)
{
    std::vector<std::pair<int, std::string>> rows;
    // Matches only an opening brace, digits, a comma, one space and a quoted name, so {28,
    // "syssem_create" gives the pair 28 and syssem_create. Rows spaced differently would be passed
    // over without notice.
    const std::regex row(R"re(\{(\d+), "([^"]+)")re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), row); it != std::sregex_iterator(); ++it)
        rows.emplace_back(std::stoi((*it)[1]), (*it)[2]);
    return rows;
}

std::string entry_line(const char* entry, void* fn)
{
    char line[128];
    snprintf(line, sizeof line, "%s %p", entry, fn);
    return line;
}

// Looks the function up by name in the bundle held at that moment and calls it without arguments.
// The cast is unchecked, so R must be the function's real return type. A name that is not found
// gives an empty R: a null pointer by default, 0 for long.
template <typename R = const char*>
R call_in_framework(const char* name)
{
    auto fn = reinterpret_cast<R (*)()>(cfbundle_getfunction(machoglue_bundle(), name));
    return fn ? fn() : R();
}

class Machoglue : public ::testing::Test {
protected:
    // The held bundle and the two folders outlive a single test, so they are put back here. This
    // also runs after a failed ASSERT, which leaves a test body early.
    void TearDown() override
    {
        machoglue_close();
        machoglue_setfolders(nullptr, nullptr);
    }

    // Asks the bundle it is given, not the held one, because machoglue_get hands back a bundle
    // without machoglue_init being run. The case where nothing is found comes here with a null
    // bundle and expects the empty text.
    std::string marker_of(t_cfbundle* b)
    {
        auto fn = reinterpret_cast<const char* (*)()>(cfbundle_getfunction(b, "testapi_marker"));
        return fn ? fn() : "";
    }
};

TEST_F(Machoglue, PrivateFrameworkWinsOverTheSystemWideOne)
{
    struct Case { std::string private_folder, system_folder, marker; };
    // In the first case both folders have a framework, so the marker shows which one is preferred.
    // The second leaves only the system-wide one, and the third has neither.
    const Case cases[] = {
        {kFrameworks + "/wide", kFrameworks + "/postonly", "wide"},
        {kNowhere, kFrameworks + "/postonly", "postonly"},
        {kNowhere, kNowhere, ""},
    };
    for (const auto& c : cases) {
        machoglue_setfolders(c.private_folder.c_str(), c.system_folder.c_str());
        t_cfbundle* b = machoglue_get("KivAPI.framework");
        EXPECT_EQ(marker_of(b), c.marker) << c.private_folder;
        EXPECT_EQ(b != nullptr, !c.marker.empty());
        // The bundle from machoglue_get is the caller's to release, once in each round; the third
        // case comes here with null.
        cfbundle_release(b);
    }
}

TEST_F(Machoglue, FrameworkOfferingPostGetsAbiThenPostOnce)
{
    machoglue_setfolders((kFrameworks + "/postonly").c_str(), kNowhere.c_str());
    machoglue_init();
    ASSERT_NE(machoglue_bundle(), nullptr);
    // The whole log is compared, so one more offer, a missing one or another order fails. The
    // version has to come before the first function.
    EXPECT_EQ(call_in_framework("testapi_log"), "abi_set 1\n" + entry_line("fset_post", (void*)&post) + "\n");
}

TEST_F(Machoglue, EntriesComeGroupByGroupWithTwiceOfferedOnesAtTheHead)
{
    machoglue_setfolders((kFrameworks + "/wide").c_str(), kNowhere.c_str());
    machoglue_init();
    ASSERT_NE(machoglue_bundle(), nullptr);
    // Group 1: outlet_int at its head, post and outlet_int in the export
    // list's order, then getbytes16, which is handed over unexported;
    // clock_new belongs to group 2. db_open, machoglue_init and nullfn are
    // never offered.
    const std::string expected = "abi_set 1\n" +
        entry_line("fset_outlet_int", (void*)&outlet_int) + "\n" +
        entry_line("fset_post", (void*)&post) + "\n" +
        entry_line("fset_outlet_int", (void*)&outlet_int) + "\n" +
        entry_line("fset_getbytes16", (void*)&getbytes16) + "\n" +
        entry_line("fset_clock_new", (void*)&clock_new) + "\n";
    // The wide framework does export entries for db_open, machoglue_init and nullfn, so their
    // absence from the log is the application's choice and not a failed lookup.
    EXPECT_EQ(call_in_framework("testapi_log"), expected);
}

TEST_F(Machoglue, TheBuiltFrameworkKeepsWhatItIsHanded)
{
    machoglue_setfolders(kAppFrameworks.c_str(), kNowhere.c_str());
    machoglue_init();
    ASSERT_NE(machoglue_bundle(), nullptr);
    EXPECT_EQ(call_in_framework<long>("kivapi_abi"), 1);
    // This function takes a name, which call_in_framework cannot pass, so it is looked up and cast
    // by hand.
    auto kept = reinterpret_cast<void* (*)(const char*)>(cfbundle_getfunction(machoglue_bundle(), "kivapi_function"));
    ASSERT_NE(kept, nullptr);
    // Getting the same addresses back shows that the framework stored each function under its own
    // name and did not merely receive the call.
    EXPECT_EQ(kept("post"), (void*)&post);
    EXPECT_EQ(kept("gensym"), (void*)&gensym);
    EXPECT_EQ(kept("typedmess"), (void*)&typedmess);
}

TEST_F(Machoglue, NothingFoundMeansNothingHeldAndCloseDoesNothing)
{
    machoglue_setfolders(kNowhere.c_str(), kNowhere.c_str());
    machoglue_init();
    EXPECT_EQ(machoglue_bundle(), nullptr);
    machoglue_close();
    EXPECT_EQ(machoglue_bundle(), nullptr);
}

TEST_F(Machoglue, FrameworkThatDoesNotLoadStaysHeldUntilClose)
{
    // The folder has the right name but nothing in it, so the search finds a framework that has no
    // code to load. Unlike a framework that is not found at all, it is held until it is closed.
    TempTree tree;
    tree.folder("KivAPI.framework");
    machoglue_setfolders(tree.root().c_str(), kNowhere.c_str());
    machoglue_init();
    EXPECT_NE(machoglue_bundle(), nullptr);
    machoglue_close();
    EXPECT_EQ(machoglue_bundle(), nullptr);
}

TEST(MachoglueAddress, OnlyTheApplicationsOwnFunctions)
{
    EXPECT_EQ(machoglue_address("post"), (void*)&post);
    // This function is missing from the export list, so the lookup cannot depend on that list.
    EXPECT_EQ(machoglue_address("getbytes16"), (void*)&getbytes16);
    // The C library has a function of this name; the lookup must not take it.
    EXPECT_EQ(machoglue_address("snprintf"), nullptr);
    EXPECT_EQ(machoglue_address("no_such_function"), nullptr);
}

TEST(MachoglueTable, FollowsTheExportListGroupByGroup)
{
    const std::set<std::string> exported = exported_names();
    std::set<std::string> listed;
    short group = 1;
    for (const t_machoglue_entry* e = machoglue_table; e->name; e++) {
        // The group only moves up from row to row: 1, 1, 2 passes, while 1, 2, 1 fails at the
        // third row.
        EXPECT_GE(e->group, group) << e->name;
        EXPECT_LE(e->group, 32) << e->name;
        group = e->group;
        // The insertion reports false for a name already seen, which catches a function listed
        // twice.
        EXPECT_TRUE(listed.insert(e->name).second) << e->name;
    }
    // The functions with C++ linkage are not handed over.
    std::set<std::string> c_functions;
    for (const std::string& name : exported)
        if (name.rfind("_Z", 0) != 0)
            c_functions.insert(name);
    EXPECT_EQ(listed, c_functions);
    EXPECT_EQ(machoglue_table_count, (long)listed.size());
    // At least one C++ name must have been filtered out; otherwise the comparison above would not
    // show that such names are kept from the table.
    EXPECT_LT(c_functions.size(), exported.size());
    // Those handed over unexported are not offered a second time through
    // the export list.
    for (const t_machoglue_unexported* u = machoglue_unexported; u->name; u++) {
        EXPECT_EQ(exported.count(u->name), 0u) << u->name;
        EXPECT_GE(u->group, 1) << u->name;
        EXPECT_LE(u->group, 32) << u->name;
    }
}

TEST_F(Machoglue, EachNamedFunctionThatExistsIsOfferedInItsGroupOnly)
{
    machoglue_setfolders((kFrameworks + "/named").c_str(), kNowhere.c_str());
    machoglue_init();
    ASSERT_NE(machoglue_bundle(), nullptr);
    auto clear = reinterpret_cast<void (*)()>(cfbundle_getfunction(machoglue_bundle(), "testapi_clear"));
    ASSERT_NE(clear, nullptr);
    // name -> the groups that offered it, with the address each time
    std::map<std::string, std::vector<std::pair<int, std::string>>> offered;
    for (int g = 1; g <= 32; g++) {
        // The log already has the calls made by machoglue_init, and later those of the previous
        // group, so it is emptied before each group is run alone.
        clear();
        kGroups[g - 1]();
        std::istringstream log(call_in_framework("testapi_log"));
        // Each line is two words, so reading them in pairs goes through the log: fset_post and its
        // address are stored under post with the group's number.
        for (std::string entry, address; log >> entry >> address;)
            offered[entry.substr(strlen("fset_"))].emplace_back(g, address);
    }
    for (const NamedEntry& e : kNamed) {
        void* fn = machoglue_address(e.name);
        // A null address means the application has no such function yet. It must then not be
        // offered at all, and there is nothing more to compare.
        if (!fn) {
            EXPECT_EQ(offered.count(e.name), 0u) << e.name;
            continue;
        }
        ASSERT_EQ(offered.count(e.name), 1u) << e.name << " is never offered";
        char address[32];
        snprintf(address, sizeof address, "%p", fn);
        // A function may be offered more than once, as outlet_int is, so the group and address of
        // each offer are checked.
        for (const auto& [group, given] : offered[e.name]) {
            EXPECT_EQ(group, e.group) << e.name;
            EXPECT_EQ(given, address) << e.name;
        }
    }
    for (const char* name : kNever)
        EXPECT_EQ(offered.count(name), 0u) << name;
    // outlet_int is offered at the group's head and again in place.
    EXPECT_EQ(offered["outlet_int"].size(), 2u);
    // These exist on this branch whatever else has landed.
    for (const char* name : {"fileusage_addfile", "fileusage_addfiletype", "fileusage_makefolder",
                             "project_newfromdevice"})
        EXPECT_EQ(offered[name].size(), 1u) << name;
}

// The families of the process services go with the parameters and remote
// objects, under the names their own headers give them.
TEST(MachoglueTable, ProcessSemaphoreAndSharedMemoryFamiliesAreGroupTwentyEight)
{
    std::map<std::string, short> groups;
    for (const t_machoglue_entry* e = machoglue_table; e->name; e++)
        groups[e->name] = e->group;
    for (const char* name : {"sysprocess_launch", "sysprocesswatcher_new", "syssem_create",
                             "syssem_close", "sysshmem_alloc", "sysshmem_close"}) {
        // The count comes first because indexing the map with a missing name would add it with
        // group 0.
        ASSERT_EQ(groups.count(name), 1u) << name;
        EXPECT_EQ(groups[name], 28) << name;
    }
}

TEST(MachoglueTable, PackageFunctionsAreNeverHandedOver)
{
    for (const char* name : kNever)
        EXPECT_EQ(machoglue_handsover(name), 0) << name;
    for (const std::string& name : exported_names())
        if (name.rfind("packages_", 0) == 0) {
            EXPECT_EQ(machoglue_handsover(name.c_str()), 0) << name;
        }
    // A name that must be handed over shows that the function does not simply answer 0 to
    // everything. The next one shows that a refusal is not tied to the packages_ prefix.
    EXPECT_EQ(machoglue_handsover("post"), 1);
    EXPECT_EQ(machoglue_handsover("db_open"), 0);
}

// The rules place functions that are not written yet too: a table written
// from an export list of every named function puts each in its group, and
// those handed over unexported among the unexported rows.
TEST(MachoglueTable, RulesPlaceEveryNamedFunctionInItsGroup)
{
    TempTree tree;
    std::set<std::string> unexported;
    for (const t_machoglue_unexported* u = machoglue_unexported; u->name; u++)
        unexported.insert(u->name);
    std::string exports = "# every named function\n";
    // The unexported names are left out of the list because the script writes rows for them by
    // itself; listed here as well, they would appear twice.
    for (const NamedEntry& e : kNamed)
        if (!unexported.count(e.name))
            exports += std::string(e.name) + "\n";
    const std::string list = tree.file("named.exports", exports);
    const std::string out = tree.path("table.cpp");
    // Runs the table script with CMake in script mode. The -D values must stand before -P to be
    // seen by the script, and the quotes keep paths with spaces whole.
    const std::string command = std::string("\"") + KIV_CMAKE_COMMAND + "\" -DEXPORTS=\"" + list +
        "\" -DOUTPUT=\"" + out + "\" -P \"" + KIV_MACHOGLUE_TABLE_SCRIPT + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    std::map<std::string, std::vector<int>> groups;
    for (const auto& [group, name] : table_rows(text.str()))
        groups[name].push_back(group);
    // Comparing with a list of one group catches three faults at once: a missing row gives an
    // empty list, a double row gives two numbers, and a wrong rule gives another number.
    for (const NamedEntry& e : kNamed)
        EXPECT_EQ(groups[e.name], std::vector<int>{e.group}) << e.name;
}

}  // namespace
