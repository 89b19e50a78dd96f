// browser_db_fixture.h: the file database on the "sqlite" bundle over a
// search folder of tagged patchers, for the browser's queries.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>
#include <utime.h>

#include <ctime>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/kiv_internal.h"
#include "files/filedb_internal.h"
#include "files/pathlists_internal.h"
#include "files/prefs_home.h"
#include "files/temp_tree.h"
#include "kiv/db.h"
#include "kiv/kernel.h"
#include "kiv/pathlists.h"
#include "support/bundle_host.h"

// Gives each test its own folder tree and search list. A test writes its files with patcher(),
// then calls start(), and may change them with touch_and_pass(); queries go through sql() or
// message().
class BrowserDb : public ::testing::Test {
protected:
    // Opening a throwaway database while the bundle's folder is on the search path brings the
    // bundle in. The folder is then taken off again, so later databases have to work without it.
    static void SetUpTestSuite()
    {
        path_addnamed(PATHLIST_SEARCH, KIV_SQLITE_BUNDLE_DIR, 0, 0);
        t_database* probe = nullptr;
        db_open(gensym("probe"), nullptr, &probe);
        db_close(&probe);
        path_removenamed(0, KIV_SQLITE_BUNDLE_DIR);
        pathcache_role_define(gensym("patcher"), 0);
        pathcache_role_define(gensym("helpfile"), 1);
    }

    void SetUp() override
    {
        if (!binary_serves_as_libkiv())
            GTEST_SKIP() << "this test binary cannot host the sqlite bundle";
        saved_search_ = g_pathlist_search;
        // The global list is set aside so that a pass sees just the folders given to add_search();
        // TearDown frees the test's list and puts the saved one back.
        g_pathlist_search = nullptr;
        g_kiv_enabledatabase = false;
        search_ = tree_.folder("search");
    }

    void TearDown() override
    {
        // The store is closed before the list of folders it works on is freed.
        pathcache_test_close();
        path_freelist(g_pathlist_search);
        g_pathlist_search = saved_search_;
        g_kiv_enabledatabase = false;
    }

    // A patcher file whose dictionary carries the tags.
    void patcher(const std::string& rel, const std::string& tags)
    {
        // The tags go into the JSON text as they are, so they must not contain quotes or
        // backslashes.
        tree_.file(rel, "{\"patcher\": {\"tags\": \"" + tags + "\", \"boxes\": []}}");
    }

    void add_search(const std::string& folder)
    {
        path_build(&g_pathlist_search, posix_folder_id(folder), 1);
    }

    // Turns the store on and runs its first pass to the ready symbol.
    void start()
    {
        // The folder and the switch have to be in place before pathcache_new(), and the test's
        // files before start().
        add_search(search_);
        g_kiv_enabledatabase = true;
        pathcache_new();
        pathcache_test_wait();
        ASSERT_NE(gensym("###KIV_DB_READY###")->thing, nullptr);
    }

    // A file changed on disk, read again by the next pass.
    void touch_and_pass(const std::string& rel, const std::string& text)
    {
        tree_.file(rel, text);
        // File times set this way count whole seconds, so a rewrite within the same second could
        // look unchanged; 100 seconds ahead makes the difference certain.
        struct utimbuf later {time(nullptr) + 100, time(nullptr) + 100};
        utime(tree_.path(rel).c_str(), &later);
        // Replaces the stored signatures, so that the update finds a difference and does not pass
        // the folder over.
        pathcache_sql(nullptr, "UPDATE paths SET signature = 'changed'", {});
        pathcache_update();
        pathcache_test_wait();
    }

    static void sql(const char* text, std::initializer_list<const char*> values = {})
    {
        ASSERT_EQ(pathcache_sql(nullptr, text, values), 0) << text;
    }

    // Calls a message handler directly with the words as its arguments. They all arrive as
    // symbols, even a word that looks like a number.
    static void message(void (*fn)(void*, t_symbol*, long, t_atom*),
                        std::vector<std::string> words)
    {
        std::vector<t_atom> av(words.size());
        for (size_t i = 0; i < words.size(); i++)
            atom_setsym(&av[i], gensym(words[i].c_str()));
        fn(nullptr, gensym("db"), (long)av.size(), av.data());
    }

    PrefsHome prefs_;
    TempTree tree_;
    std::string search_;
    t_pathlink* saved_search_ = nullptr;
};
