// machoglue_test.cpp: handing the interface's functions to the outside API
// framework: where it is found, what it is offered and in which order, and
// the table written from the export list.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "files/temp_tree.h"
#include "kernel/memory_internal.h"
#include "kiv/kernel.h"
#include "loader/machoglue_internal.h"

namespace {

const std::string kFrameworks = KIV_TEST_FRAMEWORKS_DIR;
const std::string kAppFrameworks = KIV_TEST_APP_DIR "/Kiv.app/Contents/Frameworks";
const std::string kNowhere = "/nonexistent/Frameworks";

std::string entry_line(const char* entry, void* fn)
{
    char line[128];
    snprintf(line, sizeof line, "%s %p", entry, fn);
    return line;
}

template <typename R = const char*>
R call_in_framework(const char* name)
{
    auto fn = reinterpret_cast<R (*)()>(cfbundle_getfunction(machoglue_bundle(), name));
    return fn ? fn() : R();
}

class Machoglue : public ::testing::Test {
protected:
    void TearDown() override
    {
        machoglue_close();
        machoglue_setfolders(nullptr, nullptr);
    }

    std::string marker_of(t_cfbundle* b)
    {
        auto fn = reinterpret_cast<const char* (*)()>(cfbundle_getfunction(b, "testapi_marker"));
        return fn ? fn() : "";
    }
};

TEST_F(Machoglue, PrivateFrameworkWinsOverTheSystemWideOne)
{
    struct Case { std::string private_folder, system_folder, marker; };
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
        cfbundle_release(b);
    }
}

TEST_F(Machoglue, FrameworkOfferingPostGetsAbiThenPostOnce)
{
    machoglue_setfolders((kFrameworks + "/postonly").c_str(), kNowhere.c_str());
    machoglue_init();
    ASSERT_NE(machoglue_bundle(), nullptr);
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
    EXPECT_EQ(call_in_framework("testapi_log"), expected);
}

TEST_F(Machoglue, TheBuiltFrameworkKeepsWhatItIsHanded)
{
    machoglue_setfolders(kAppFrameworks.c_str(), kNowhere.c_str());
    machoglue_init();
    ASSERT_NE(machoglue_bundle(), nullptr);
    EXPECT_EQ(call_in_framework<long>("kivapi_abi"), 1);
    auto kept = reinterpret_cast<void* (*)(const char*)>(cfbundle_getfunction(machoglue_bundle(), "kivapi_function"));
    ASSERT_NE(kept, nullptr);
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
    EXPECT_EQ(machoglue_address("getbytes16"), (void*)&getbytes16);
    // The C library has a function of this name; the lookup must not take it.
    EXPECT_EQ(machoglue_address("snprintf"), nullptr);
    EXPECT_EQ(machoglue_address("no_such_function"), nullptr);
}

TEST(MachoglueTable, FollowsTheExportListGroupByGroup)
{
    std::set<std::string> exported;
    std::ifstream in(KIV_EXPORTS_FILE);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            exported.insert(line);
    std::set<std::string> listed;
    short group = 1;
    for (const t_machoglue_entry* e = machoglue_table; e->name; e++) {
        EXPECT_GE(e->group, group) << e->name;
        EXPECT_LE(e->group, 32) << e->name;
        group = e->group;
        EXPECT_TRUE(listed.insert(e->name).second) << e->name;
    }
    EXPECT_EQ(listed, exported);
    EXPECT_EQ(machoglue_table_count, (long)listed.size());
}

}  // namespace
