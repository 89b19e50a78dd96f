// querylist_test.cpp: the query result list in a real window over the file
// database of a folder of tagged patchers: what fills each category, the
// filters, headers of empty categories, two lists sharing one table, and
// the drag a double click makes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/kiv_internal.h"
#include "browser/querylist.h"
#include "files/filedb_internal.h"
#include "files/pathlists_internal.h"
#include "files/prefs_home.h"
#include "files/temp_tree.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/db.h"
#include "kiv/filekinds.h"
#include "kiv/juce_interop.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "support/bundle_host.h"
#include "view/jdrag_internal.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

// Builds a folder of small tagged patcher files, has the path cache index it, adds one object row
// and one clipping row by SQL, and shows querylist boxes over the result in a real window. SetUp
// prepares the data but no box: a test calls open() first, and comp(), section(), shown() and
// filter() then work on the box it made. Reads go to the component's model, while filters travel
// as messages to the box. The lists draw on one shared table, so a filter sent to one box reaches
// the others too. TearDown undoes the global search list and the database.
t_symbol* S(const char* s) { return gensym(s); }

// Hears the drags a list hands its clients, and reads each while it lasts:
// the role of its first source, or "no drag".
struct t_draglog {
    t_object ob;
    // Borrowed from the fixture, which has to outlive the log object; TearDown frees the log while
    // the vector still exists.
    std::vector<std::string>* drags;
};

t_kiv_err draglog_notify(t_draglog* x, t_symbol*, t_symbol* msg, void*, void* data)
{
    // The type of data depends on the message, so the cast to a symbol below holds only for
    // "fakedrag".
    if (msg != gensym("fakedrag") || !data)
        return 0;
    // The drag arrives as a symbol whose name is the drag in string form. It is looked up here,
    // inside the notification, and only the role's text is kept, so nothing in the vector points
    // into the drag afterwards.
    t_jdrag* d = jdrag_fromstring(static_cast<t_symbol*>(data)->name);
    t_object* source = d ? jdrag_getobject((t_object*)d, 0) : nullptr;
    x->drags->push_back(source ? object_attr_getsym(source, gensym("dragrole"))->name
                               : "no drag");
    return 0;
}

t_object* draglog(std::vector<std::string>* drags)
{
    // The static makes the class once, at the first call; later tests in the same process reuse it
    // instead of registering it again.
    static t_class* c = [] {
        // The class has no constructor function, so object_alloc gives a bare object and the drags
        // pointer has to be set by hand before the log is attached to a box.
        t_class* k = class_new("querylist_test_log", nullptr, nullptr, sizeof(t_draglog), nullptr,
                               0);
        class_addmethod(k, (method)draglog_notify, "notify", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto* x = static_cast<t_draglog*>(object_alloc(c));
    x->drags = drags;
    return &x->ob;
}

// Thirty-one two-byte letters: 62 bytes, one short of the kept text.
std::string zhe31()
{
    std::string s;
    for (int i = 0; i < 31; i++)
        s += "\xD0\xB6";
    return s;
}

struct QueryListWindow : ShownViewTest {
    // The order matters: the database bundle is opened first, then the files are written, then the
    // search list is swapped, and only then does the cache start, since it indexes what the search
    // list holds at that time.
    void SetUp() override
    {
        if (!binary_serves_as_libkiv())
            GTEST_SKIP() << "this test binary cannot host the sqlite bundle";
        viewtest_setup();
        querylist_initclass();
        querylist_test_reset();
        // The bundle's folder is on the search path just while the probe database opens and
        // closes, so the bundle can be found there; it is taken off again before the test's own
        // search list is put in place.
        path_addnamed(PATHLIST_SEARCH, KIV_SQLITE_BUNDLE_DIR, 0, 0);
        t_database* probe = nullptr;
        db_open(S("probe"), nullptr, &probe);
        db_close(&probe);
        path_removenamed(0, KIV_SQLITE_BUNDLE_DIR);
        pathcache_role_define(S("patcher"), 0);
        std::string folder = files_.folder("search");
        // Name and tags of each file. The tags decide the categories: "bdelay", with two tags,
        // lands in both "abstractions" and "brelix abstractions", and "plain", with none, only in
        // "patchers".
        const std::pair<const char*, const char*> patchers[] = {
            {"Abstraction1", "abstraction"}, {"abstraction2", "abstraction"},
            {"spectral", "pfft"},            {"voice", "poly"},
            {"reverb", "ruv abstraction"},   {"bdelay", "brelix abstraction"},
            {"vogdsp", "dsp vog"},           {"brxvog", "brelix vog"},
            {"host", "navo"},                {"notes", "midi"},
            {"mixer", "audio"},              {"plain", ""},
        };
        for (auto& p : patchers)
            patcher(p.first, p.second);
        // 62 bytes of two-byte letters and then an "a", which is the 63rd byte. The long filter
        // test needs a name that goes on with something other than another such letter.
        patcher(zhe31() + "a", "");
        // The global list is set aside, not freed, and the new one starts from null, so the index
        // covers the test folder alone and the expected entries can be complete lists.
        saved_ = g_pathlist_search;
        g_pathlist_search = nullptr;
        path_build(&g_pathlist_search, posix_folder_id(folder), 1);
        g_kiv_enabledatabase = true;
        pathcache_new();
        // The inserts below copy from rows that indexing creates, so they have to wait for it to
        // finish.
        pathcache_test_wait();
        ASSERT_NE(S("###KIV_DB_READY###")->thing, nullptr);
        // An object and a clipping, beside the patcher files.
        for (const char* role : {"object", "clipping"})
            sql("INSERT INTO roles (rolename, show_suffix) VALUES (?, 0)", {role});
        const std::pair<const char*, const char*> others[] = {{"counter", "object"},
                                                              {"snippet", "clipping"}};
        // Takes the file ID from the row of "plain" and gives it a new name and role. Were "plain"
        // not indexed yet, the SELECT would find no row and the statement would succeed while
        // inserting nothing. The role is looked up by name, so the roles have to be inserted
        // first.
        for (auto& o : others)
            sql("INSERT INTO objects (file_id_ext, name, role_id_ext, flags) SELECT file_id_ext, "
                "?, (SELECT role_id FROM roles WHERE rolename = ?), 0 FROM objects WHERE name = ?",
                {o.first, o.second, "plain"});
    }
    void TearDown() override
    {
        // Null when a test ended before open() made the log.
        if (log)
            object_free(log);
        querylist_test_reset();
        pathcache_test_close();
        // Frees the test's list while the global still points at it; with the next line first, the
        // saved list would be freed instead.
        path_freelist(g_pathlist_search);
        g_pathlist_search = saved_;
        g_kiv_enabledatabase = false;
    }
    void patcher(const std::string& name, const char* tags)
    {
        files_.file("search/" + name + ".kivpat",
                    std::string("{\"patcher\": {\"tags\": \"") + tags + "\", \"boxes\": []}}");
    }
    static void sql(const char* text, std::initializer_list<const char*> values)
    {
        // ASSERT leaves only this helper, not its caller: a failed statement is recorded, and
        // SetUp goes on.
        ASSERT_EQ(pathcache_sql(nullptr, text, values), 0) << text;
    }
    t_object* make_list(const char* id, double x)
    {
        t_object* b = viewtest_makebox(p.obj, viewtest_boxdict("querylist", id, x, 0, 200, 420));
        EXPECT_NE(b, nullptr);
        return b;
    }
    void open()
    {
        box = make_list("q", 0);
        ASSERT_NE(box, nullptr);
        log = draglog(&drags);
        // Attached before the view opens, so the log is already listening when the component
        // appears.
        object_attach_byptr_register(log, box, S("box"));
        openView(false);
        ASSERT_TRUE(pump_until([&] { return comp() && comp()->isShowing(); }));
    }
    // Null until the view has made the component, which is why open() pumps messages until it
    // exists and is showing.
    QueryListComponent* comp(t_object* b = nullptr) { return querylist_getcomponent(b ? b : box); }
    // Searches by header name whether or not the header is visible, so a category emptied by a
    // filter is still found. Null means no category has that name.
    void* section(const char* name, t_object* b = nullptr)
    {
        QueryList& m = comp(b)->model;
        for (int i = 0; i < m.getNumSections(); i++)
            if (m.getSectionHeaderName(m.getSectionAtIndex(i)) == name)
                return m.getSectionAtIndex(i);
        return nullptr;
    }
    // The category's shown entries, as "name role".
    std::vector<std::string> shown(const char* category)
    {
        std::vector<std::string> out;
        void* s = section(category);
        QueryList& m = comp()->model;
        // Rows are counted for closed categories too, so nothing has to be opened first. An
        // unknown category gives an empty list.
        for (int r = 0; s && r < m.getNumRowsForSection(s); r++)
            if (t_object* e = m.entryAt(s, r)) {
                t_symbol* name = nullptr;
                object_method(e, S("getname"), &name);
                out.push_back(std::string(name->name) + " " +
                              object_attr_getsym(e, S("dragrole"))->name);
            }
        return out;
    }
    void filter(const char* message, const char* text, t_object* b = nullptr)
    {
        t_atom a;
        atom_setsym(&a, S(text ? text : ""));
        // Null text sends the message with no argument at all, while "" sends one empty symbol;
        // the filter test covers both.
        object_method_typed(b ? b : box, S(message), text ? 1 : 0, &a, nullptr);
    }

    PrefsHome prefs_;
    TempTree files_;
    t_pathlink* saved_ = nullptr;
    t_object* box = nullptr;
    t_object* log = nullptr;
    std::vector<std::string> drags;
};

using Names = std::vector<std::string>;

TEST_F(QueryListWindow, EachCategoryListsWhatItsQuestionFinds)
{
    open();
    long count = 0;
    t_symbol** names = nullptr;
    object_method(box, S("getcategories"), &count, &names);
    // Fatal on a mismatch, because the loop below reads 13 names from the array.
    ASSERT_EQ(count, 13);
    const char* order[] = {"objects",           "abstractions",      "dsp code generator",
                           "brelix code generator", "brelix abstractions", "ruv abstractions",
                           "poly abstractions", "pfft abstractions", "clippings",
                           "patchers",          "navo",              "midi",
                           "audio"};
    for (int i = 0; i < 13; i++)
        EXPECT_STREQ(names[i]->name, order[i]);
    // The caller owns the array but not the symbols in it.
    sysmem_freeptr(names);
    struct Case {
        const char* category;
        Names entries;
    };
    // The role can depend on the category: "voice" is a poly_patcher under "poly abstractions" but
    // a plain patcher under "patchers". "brxvog", tagged "brelix vog", is a code generator and no
    // abstraction.
    const Case cases[] = {
        {"objects", {"counter object"}},
        {"abstractions",
         {"Abstraction1 patcher", "abstraction2 patcher", "bdelay patcher", "reverb patcher"}},
        {"dsp code generator", {"vogdsp patcher"}},
        {"brelix code generator", {"brxvog patcher"}},
        {"brelix abstractions", {"bdelay patcher"}},
        {"ruv abstractions", {"reverb patcher"}},
        {"poly abstractions", {"voice poly_patcher"}},
        {"pfft abstractions", {"spectral pfft_patcher"}},
        {"clippings", {"snippet clipping"}},
        {"patchers",
         {"Abstraction1 patcher", "abstraction2 patcher", "bdelay patcher", "brxvog patcher",
          "host patcher", "mixer patcher", "notes patcher", "plain patcher", "reverb patcher",
          "spectral patcher", "vogdsp patcher", "voice patcher", zhe31() + "a patcher"}},
        {"navo", {"host patcher"}},
        {"midi", {"notes patcher"}},
        {"audio", {"mixer patcher"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(c.category), c.entries) << c.category;
    // Categories start closed.
    EXPECT_FALSE(comp()->model.isSectionOpen(section("patchers")));
    // Two opened, the rest closed: a picture to look at.
    comp()->list.setHeaderOpen(section("abstractions"), true);
    comp()->list.setHeaderOpen(section("patchers"), true);
    settle();
    viewtest_save_picture(comp()->createComponentSnapshot(comp()->getLocalBounds()),
                          "querylist-open.png");
}

TEST_F(QueryListWindow, StartsWithCountsCaseAndContainsLooksAnywhere)
{
    open();
    struct Case {
        const char* message;
        const char* text;  // null: no argument
        Names abstractions;
    };
    // "Ab" keeps Abstraction1 and drops abstraction2, whose first letter is small; "str" occurs
    // inside both names, "STR" in neither. An empty text and a missing one both bring all four
    // entries back.
    const Case cases[] = {
        {"perform_filter_startswith", "Ab", {"Abstraction1 patcher"}},
        {"perform_filter_contains", "str", {"Abstraction1 patcher", "abstraction2 patcher"}},
        {"perform_filter_contains", "STR", {}},
        {"perform_filter_startswith", "", Names{"Abstraction1 patcher", "abstraction2 patcher",
                                               "bdelay patcher", "reverb patcher"}},
        {"perform_filter_contains", nullptr, Names{"Abstraction1 patcher", "abstraction2 patcher",
                                                  "bdelay patcher", "reverb patcher"}},
    };
    for (const Case& c : cases) {
        filter(c.message, "zzz");  // a filter before, that each case undoes
        filter(c.message, c.text);
        EXPECT_EQ(shown("abstractions"), c.abstractions)
            << c.message << " " << (c.text ? c.text : "none");
    }
}

TEST_F(QueryListWindow, ACategoryWithNothingLeftHasNoHeaderUntilTheFilterClears)
{
    open();
    // Counted with every category closed, so it is the number of headers alone.
    int all = comp()->list.getNumRows();
    filter("perform_filter_startswith", "host");
    QueryList& m = comp()->model;
    EXPECT_FALSE(m.isSectionHeaderVisible(section("objects")));
    EXPECT_TRUE(m.isSectionHeaderVisible(section("navo")));
    EXPECT_TRUE(m.isSectionHeaderVisible(section("patchers")));
    // Two headers, closed.
    EXPECT_EQ(comp()->list.getNumRows(), 2);
    filter("perform_filter_startswith", "");
    EXPECT_TRUE(m.isSectionHeaderVisible(section("objects")));
    EXPECT_EQ(comp()->list.getNumRows(), all);
    EXPECT_EQ(all, 13);
}

TEST_F(QueryListWindow, FilteringOneListChangesWhatAnotherShows)
{
    // Made before open(), so one view holds both boxes; x is 210 to clear the first list's width
    // of 200.
    t_object* other = make_list("q2", 210);
    open();
    ASSERT_NE(comp(other), nullptr);
    // The pointer is kept across the filter: it still names the category once its header is
    // hidden.
    void* navo = section("navo", other);
    comp(other)->list.setHeaderOpen(navo, true);
    int before = comp(other)->list.getNumRows();
    // A filter sent to the first list only.
    filter("perform_filter_contains", "mix");
    EXPECT_FALSE(comp(other)->model.isSectionHeaderVisible(navo));
    EXPECT_LT(comp(other)->list.getNumRows(), before);
    // "mix" matches only "mixer", which is in "patchers" and "audio". The opened "navo" adds
    // neither header nor row.
    EXPECT_EQ(comp(other)->list.getNumRows(), 2);  // the headers of "patchers" and "audio"
}

TEST_F(QueryListWindow, ADoubleClickOnAPfftEntryDragsItWithItsOwnRoleAndThePatcherIcon)
{
    open();
    void* pfft = section("pfft abstractions");
    QueryList& m = comp()->model;
    juce::Image icon;
    juce::String name, digest;
    m.getSectionItem(pfft, 0, icon, name, digest);
    EXPECT_EQ(name, "spectral");
    // The entry's drag role is pfft_patcher, yet its icon is the one for patchers: the icon does
    // not simply follow the role.
    EXPECT_EQ(querylist_iconkind(m.entryAt(pfft, 0)), S("patcher"));
    EXPECT_EQ(querylist_iconkind(m.entryAt(section("objects"), 0)), S("object"));
    auto now = juce::Time::getCurrentTime();
    // A hand-made event with a click count of 2, passed straight to the model, so the drag is
    // already logged when the call returns.
    juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {5.f, 5.f}, {}, 0, 0, 0,
                       0, 0, comp(), comp(), now, {5.f, 5.f}, now, 2, false);
    m.sectionItemDoubleClicked(pfft, 0, e);
    EXPECT_EQ(drags, Names{"pfft_patcher"});
    // A click selects the entry and names it.
    m.selectedRowsChangedInSection(pfft, 0);
    EXPECT_EQ(object_attr_getsym(box, S("selectedname")), S("spectral"));
}

TEST_F(QueryListWindow, AFilterTextOverSixtyThreeBytesIsCutOnACharacterBoundary)
{
    open();
    std::string longer = zhe31();
    for (int i = 0; i < 4; i++)
        longer += "\xD0\xB6";  // 70 bytes
    // The text is 35 letters, 70 bytes. A cut at 63 bytes would split the 32nd letter, and its
    // stray first byte would not match the "a" in the name; dropping back to 62 bytes leaves 31
    // whole letters, which do match. Uncut, the text would match nothing.
    filter("perform_filter_startswith", longer.c_str());
    EXPECT_EQ(shown("patchers"), Names{zhe31() + "a patcher"});
    filter("perform_filter_contains", longer.c_str());
    EXPECT_EQ(shown("patchers"), Names{zhe31() + "a patcher"});
}

}  // namespace
