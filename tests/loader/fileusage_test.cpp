// fileusage_test.cpp: the "#CX" messages file-usage declarations append for
// the dependency scanner, and the standalone builder's start-up file and
// extensions copy.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files/temp_tree.h"
#include "kiv/binbuf.h"
#include "kiv/kernel.h"
#include "kiv/loader.h"
#include "kiv/classes.h"
#include "loader/loader_bundles.h"
#include "files/paths_internal.h"
#include "loader/loader_internal.h"
#include "support/file_size_limit.h"
#include "support/post_capture.h"
#include "support/replaced_file.h"

namespace {

const t_fourcc kText = KIV_FOURCC('T', 'E', 'X', 'T');

// The list's atoms as "S#CX Saddfile L0 Sname L-3 ;".
std::string describe(void* list)
{
    std::string s;
    long t = 0, v = 0;
    t_atom a;
    char buf[600];
    while (binbuf_getatom(list, &t, &v, &a) == 0) {
        switch (a.type) {
        case A_LONG: snprintf(buf, sizeof buf, "L%lld", (long long)a.value.w_long); break;
        case A_SYM: snprintf(buf, sizeof buf, "S%s", a.value.w_sym->name); break;
        case A_SEMI: snprintf(buf, sizeof buf, ";"); break;
        default: snprintf(buf, sizeof buf, "?%d", a.type); break;
        }
        s += s.empty() ? "" : " ";
        s += buf;
    }
    return s;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class FileUsage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(tree.root().empty());
        folder = posix_folder_id(tree.root());
        ASSERT_NE(folder, 0);
        list = binbuf_new();
    }
    void TearDown() override { freeobject((t_object*)list); }

    TempTree tree;
    short folder = 0;
    void* list = nullptr;
};

TEST_F(FileUsage, EachDeclarationAppendsOneMessage)
{
    tree.file("loop.aif", "FORM");
    OnSearchPath search(tree.root());
    ASSERT_TRUE(search.added());
    const std::string here = std::to_string(folder);
    struct Case {
        std::function<void(void*)> declare;
        std::string atoms;
    };
    const Case cases[] = {
        // Without a folder the name is looked for and its folder reported.
        {[](void* l) { fileusage_addfile(l, 0, "loop.aif", 0); },
         "S#CX Saddfile L0 Sloop.aif L" + here + " ;"},
        {[](void* l) { fileusage_addfile(l, 0, "nowhere.aif", 0); },
         "S#CX Saddfile L0 Snowhere.aif L0 ;"},
        // With one, only the name's last component is kept.
        {[](void* l) { fileusage_addfile(l, 0, "Folder/loop.aif", -3); },
         "S#CX Saddfile L0 Sloop.aif L-3 ;"},
        {[](void* l) { fileusage_addfile(l, 7, "loop.aif", -3); },
         "S#CX Saddfile L7 Sloop.aif L-3 ;"},
        {[](void* l) { fileusage_addfiletype(l, 0, "Folder/loop.aif", -3, kText); },
         "S#CX Saddfiletype L0 Sloop.aif L-3 STEXT ;"},
        {[](void* l) { fileusage_addfiletype(l, 0, "loop.aif", 0, KIV_FOURCC('a', 'b', ' ', ' ')); },
         "S#CX Saddfiletype L0 Sloop.aif L" + here + " Sab ;"},
        {[](void* l) { fileusage_addfilename(l, 0, "drum loop.aif"); },
         "S#CX Saddfilename L0 Sdrum loop.aif ;"},
        {[](void* l) { fileusage_addpathname(l, 0, "root:/media/drums"); },
         "S#CX Saddpathname L0 Sroot:/media/drums ;"},
        {[](void* l) { fileusage_copyfolder(l, "media", 1); }, "S#CX Scopyfolder Smedia L1 ;"},
        {[](void* l) { fileusage_makefolder(l, "docs"); }, "S#CX Smakefolder Sdocs ;"},
    };
    for (const auto& c : cases) {
        binbuf_set(list, nullptr, 0, nullptr);
        c.declare(list);
        EXPECT_EQ(describe(list), c.atoms);
    }
}

TEST_F(FileUsage, DeclarationsAddUp)
{
    fileusage_makefolder(list, "docs");
    fileusage_addfile(list, 0, "a/b.txt", -3);
    EXPECT_EQ(describe(list), "S#CX Smakefolder Sdocs ; S#CX Saddfile L0 Sb.txt L-3 ;");
}

TEST_F(FileUsage, EnablingTheDatabaseWritesItsStartupFileExactly)
{
    tree.folder("init");
    const std::string file = tree.path("init/database.txt");
    for (const char* before : {"", "kiv db.enable 0; kiv and a much longer line besides;\n"}) {
        if (*before)
            tree.file("init/database.txt", before);
        PostCapture posts;
        appbuilder_enabledatabase(folder);
        EXPECT_EQ(read_file(file), "kiv db.enable 1;\n") << before;
        EXPECT_TRUE(posts.texts().empty());
    }
}

// An older start-up file is replaced whole, keeping its mode, never cut and
// written in place; a write that fails half way leaves it as it was.
TEST_F(FileUsage, EnablingTheDatabaseReplacesAnOlderFileWholeOrLeavesIt)
{
    struct Case {
        const char* what;
        rlim_t limit;  // bytes a write may reach; 0 for no limit
        const char* after;
    } cases[] = {
        {"written", 0, "kiv db.enable 1;\n"},
        {"cut short by a full disk", 8, "kiv db.enable 0;\n"},
    };
    tree.folder("init");
    const std::string file = tree.path("init/database.txt");
    for (const Case& c : cases) {
        tree.file("init/database.txt", "kiv db.enable 0;\n");
        ASSERT_EQ(chmod(file.c_str(), 0640), 0);
        HeldFile reader(file);
        ASSERT_TRUE(reader.held());
        PostCapture posts;
        {
            std::unique_ptr<FileSizeLimit> limit = file_size_limit_unless_zero(c.limit);
            appbuilder_enabledatabase(folder);
        }
        EXPECT_EQ(read_file(file), c.after) << c.what;
        EXPECT_EQ(reader.bytes(), "kiv db.enable 0;\n") << c.what;
        EXPECT_EQ(permissions_of(file), 0640u) << c.what;
        EXPECT_EQ(names_in(tree.path("init")), std::vector<std::string>{"database.txt"}) << c.what;
        EXPECT_EQ(posts.texts().size(), c.limit ? 1u : 0u) << c.what;
    }
}

TEST_F(FileUsage, EnablingTheDatabaseWhereItCannotBeWrittenSaysSo)
{
    {
        PostCapture posts;
        appbuilder_enabledatabase(folder);
        EXPECT_EQ(posts.texts(), std::vector<std::string>{"error -1 creating init folder"});
        EXPECT_FALSE(std::filesystem::exists(tree.path("init")));
    }
    tree.folder("init");
    tree.folder("init/database.txt");
    PostCapture posts;
    appbuilder_enabledatabase(folder);
    EXPECT_EQ(posts.texts(), std::vector<std::string>{"error -1302 creating database init file"});
}

// The application laid out in the test's tree, so its maker folder (the
// application folder itself here) is the tree; the real one comes back after.
class StandaloneBuilder : public FileUsage {
protected:
    void SetUp() override
    {
        FileUsage::SetUp();
        tree.folder("Kiv.app");
        tree.folder("Kiv.app/Contents");
        tree.folder("Kiv.app/Contents/Linux");
        path_getappfileref_from(tree.file("Kiv.app/Contents/Linux/runtime").c_str());
        path_findappfolders();
        path_getplugpaths();
        target = posix_folder_id(tree.folder("standalone"));
        ASSERT_NE(target, 0);
    }
    void TearDown() override
    {
        path_getappfileref();
        path_findappfolders();
        path_getplugpaths();
        FileUsage::TearDown();
    }

    short target = 0;
};

TEST_F(StandaloneBuilder, ExtensionsAreCopiedWithTheirSubfolders)
{
    tree.folder("extensions");
    tree.folder("extensions/brx.kvo");
    tree.file("extensions/brx.kvo/Info.plist", "<plist/>");
    tree.file("extensions/readme.txt", "text");
    PostCapture posts;
    appbuilder_copyextensions(target);
    EXPECT_TRUE(posts.texts().empty());
    EXPECT_EQ(read_file(tree.path("standalone/extensions/brx.kvo/Info.plist")), "<plist/>");
    EXPECT_EQ(read_file(tree.path("standalone/extensions/readme.txt")), "text");
}

TEST_F(StandaloneBuilder, NoExtensionsFolderToCopySaysSo)
{
    struct Case { bool as_file; const char* posted; };
    const Case cases[] = {
        {false, "error -1 locating extensions folder"},
        {true, "error -43 locating extensions folder"},
    };
    for (const auto& c : cases) {
        if (c.as_file)
            tree.file("extensions", "not a folder");
        PostCapture posts;
        appbuilder_copyextensions(target);
        EXPECT_EQ(posts.texts(), std::vector<std::string>{c.posted});
        EXPECT_FALSE(std::filesystem::exists(tree.path("standalone/extensions")));
    }
}

}  // namespace
