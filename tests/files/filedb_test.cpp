// filedb_test.cpp: the file database on the "sqlite" bundle, over search
// folders of the test's own and a preferences folder of its own.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/kiv_internal.h"
#include "files/fileformats_internal.h"
#include "files/filedb_internal.h"
#include "files/pathlists_internal.h"
#include "files/prefs_home.h"
#include "files/temp_tree.h"
#include "kiv/db.h"
#include "kiv/kernel.h"
#include "kiv/pathlists.h"
#include "support/bundle_host.h"
#include "support/file_size_limit.h"
#include "support/post_capture.h"
#include "support/syslog_capture.h"

namespace {

// Wraps gensym, which gives back the same symbol for equal text, so the tests can compare and look
// up symbols by name.
t_symbol* sym(const char* s) { return gensym(s); }

// The words are placed so the tests can tell which part was harvested: "reverb" stands in the
// description alone, the digest is padded with a newline, a tab and spaces, and "timing" is both
// the category and the tag.
const char kMetro[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<wbtobject name=\"metro\" category=\"timing\">\n"
    "  <digest>\n\tOutput a bang at regular intervals\n  </digest>\n"
    "  <description>Metro sends a reverb of bangs.</description>\n"
    "  <metadatalist>\n    <metadata name=\"tag\">timing</metadata>\n  </metadatalist>\n"
    "</wbtobject>\n";

// The tags text "a b" has to come out as two tags. The fftin~ box is there for the further tag
// "pfft", which the tests expect without its being written in the tags.
const char kPatcher[] =
    "{\"patcher\": {\"tags\": \"a b\", \"boxes\": ["
    "{\"box\": {\"kivclass\": \"inlet\", \"text\": \"\"}},"
    "{\"box\": {\"kivclass\": \"newobj\", \"text\": \"fftin~ 1\"}}]}}";

// A strict JSON reader that only says whether a text is one JSON value.
struct StrictJson {
    // The next unread byte. A successful str() or value() leaves it just past what was read; after
    // a failure its place means nothing, since valid() gives up at once.
    const char* p;
    const char* end;
    void ws()
    {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            p++;
    }
    // Reads one quoted string, starting on its opening quote. A raw control byte fails it, so an
    // unescaped newline or tab in a result file is caught here.
    bool str()
    {
        if (p >= end || *p != '"')
            return false;
        for (p++; p < end && *p != '"'; p++) {
            // The cast keeps UTF-8 bytes of 0x80 and above from turning negative where char is
            // signed, which would make them look like control bytes.
            if ((unsigned char)*p < 0x20)
                return false;
            if (*p == '\\') {
                if (++p >= end)
                    return false;
                if (*p == 'u') {
                    // Stops on the fourth hex digit, not past it, because the outer loop's own p++
                    // takes the last step.
                    for (int i = 0; i < 4; i++)
                        if (++p >= end || !isxdigit((unsigned char)*p))
                            return false;
                } else if (!strchr("\"\\/bfnrt", *p)) {
                    return false;
                }
            }
        }
        // Running out of text before the closing quote is a failure, so a result cut off inside a
        // string is not valid.
        if (p >= end)
            return false;
        p++;
        return true;
    }
    // Reads a string, an object or an array, calling itself for the members. Numbers, true, false
    // and null are refused, so a text holding one is reported as not valid.
    bool value()
    {
        ws();
        if (p >= end)
            return false;
        if (*p == '"')
            return str();
        if (*p == '{' || *p == '[') {
            char close = *p == '{' ? '}' : ']';
            bool obj = *p == '{';
            p++;
            ws();
            // The empty object or array is settled before the loop, because the loop demands a
            // member first and would refuse "{}" and "[]".
            if (p < end && *p == close) {
                p++;
                return true;
            }
            for (;;) {
                ws();
                if (obj) {
                    if (!str())
                        return false;
                    ws();
                    // The colon is stepped over within the test itself, so value() starts right
                    // behind it.
                    if (p >= end || *p++ != ':')
                        return false;
                }
                if (!value())
                    return false;
                ws();
                // Going back to the top after a comma demands another member, which is how a
                // trailing comma is refused: in "[\"a\",]" value() meets the closing bracket and
                // fails.
                if (p < end && *p == ',') {
                    p++;
                    continue;
                }
                if (p < end && *p == close) {
                    p++;
                    return true;
                }
                return false;
            }
        }
        return false;
    }
    static bool valid(const std::string& s)
    {
        StrictJson j{s.data(), s.data() + s.size()};
        if (!j.value())
            return false;
        j.ws();
        // Nothing but white space may follow the one value, so "{} {}" fails here although its
        // first value is good.
        return j.p == j.end;
    }
};

// Decodes one JSON string value found after "key" : in a result file.
std::vector<std::string> values_of(const std::string& file, const std::string& key)
{
    std::vector<std::string> out;
    // The spacing is part of the match: one space on each side of the colon and a string value
    // behind it. A key written in another layout is not found, and the caller gets fewer values.
    std::string needle = "\"" + key + "\" : \"";
    for (size_t at = file.find(needle); at != std::string::npos; at = file.find(needle, at + 1)) {
        std::string v;
        for (size_t i = at + needle.size(); i < file.size() && file[i] != '"'; i++) {
            if (file[i] != '\\') {
                v.push_back(file[i]);
                continue;
            }
            // Steps onto the character behind the backslash, so an escaped quote is consumed here
            // and never reaches the loop's test for the closing quote.
            char e = file[++i];
            if (e == 'u') {
                unsigned c = (unsigned)std::stoul(file.substr(i + 1, 4), nullptr, 16);
                // Skips the four hex digits; the loop's i++ then passes the last of them.
                i += 4;
                if (c < 0x80) {
                    v.push_back((char)c);
                } else {
                    // Builds the three UTF-8 bytes from the top 4, middle 6 and low 6 bits. For
                    // 2028: 2 gives e2, 0 gives 80 and 28 gives a8, the line separator one of the
                    // search tests stores.
                    v.push_back((char)(0xe0 | (c >> 12)));
                    v.push_back((char)(0x80 | ((c >> 6) & 0x3f)));
                    v.push_back((char)(0x80 | (c & 0x3f)));
                }
            } else {
                // Quotes, backslashes and slashes stand for themselves once the backslash is gone.
                v.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e);
            }
        }
        out.push_back(v);
    }
    return out;
}

// A file that can't be opened reads as an empty string, the same as an empty file, so a comparison
// with expected text fails in both cases.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Gives each test a fresh search folder with one reference page and one patcher, and a search list
// that starts empty. A test usually calls start() for the first pass, changes files or rows, runs
// pass() for another, and reads the tables through one(), col() and the helpers built on them. The
// pass runs apart from the test's thread, so the tables are read after pathcache_test_wait(),
// except where a test looks into a running pass on purpose.
class FileDb : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The bundle is loaded once by name; its classes stay.
        path_addnamed(PATHLIST_SEARCH, KIV_SQLITE_BUNDLE_DIR, 0, 0);
        // Opening a database is what makes the bundle load, and that has to happen while its
        // folder is on the search path. The probe itself is not used further, and the folder is
        // taken off again below so that no test scans it.
        t_database* probe = nullptr;
        db_open(sym("probe"), nullptr, &probe);
        db_close(&probe);
        path_removenamed(0, KIV_SQLITE_BUNDLE_DIR);
        // Reference pages are XML text with a double suffix.
        fileformat_add(sym(".xml"), sym("TEXT"), 0, sym("XML"), sym("xmlfile"));
        fileformat_add(sym(".kivref.xml"), sym("TEXT"), 1, sym("reference"), sym("reffile"));
        filekind_add(sym("reffile"), sym(".kivref.xml"), sym("TEXT"), sym("reference"));
        // The roles the file kinds define at start-up.
        pathcache_role_define(sym("patcher"), 0);
        // The tests search and filter by these role names, so the roles are defined before any
        // store is opened.
        pathcache_role_define(sym("reffile"), 1);
        pathcache_role_define(sym("helpfile"), 1);
    }

    void SetUp() override
    {
        if (!binary_serves_as_libkiv())
            GTEST_SKIP() << "this test binary cannot host the sqlite bundle";
        // The list is a global of the whole process. It is set aside, not emptied, so that a pass
        // sees the test's folders alone and TearDown can put the old list back.
        saved_search_ = g_pathlist_search;
        g_pathlist_search = nullptr;
        // The database stays off until start() or the test itself turns it on, which lets the
        // tests of the switched-off state use this fixture too.
        g_kiv_enabledatabase = false;
        search_ = tree_.folder("search");
        tree_.file("search/metro.kivref.xml", kMetro);
        tree_.file("search/p.kivpat", kPatcher);
    }

    void TearDown() override
    {
        // The hook goes first because its data pointer leads to a local variable of the test body,
        // which no longer exists by now.
        pathcache_test_setscanhook(nullptr, nullptr);
        pathcache_test_close();
        // Frees the list the test built. The saved one is a separate list and takes its place on
        // the next line.
        path_freelist(g_pathlist_search);
        g_pathlist_search = saved_search_;
        g_kiv_enabledatabase = false;
    }

    void add_search(const std::string& folder, bool recursive = true)
    {
        path_build(&g_pathlist_search, posix_folder_id(folder), recursive ? 1 : 0);
    }

    // Turns the database on and runs the first pass to its end.
    void start(bool with_metro = true)
    {
        // The folder and the switch must both be in place before pathcache_new(): with the switch
        // off it opens no database, and the first pass walks the list as it finds it.
        add_search(search_);
        g_kiv_enabledatabase = true;
        if (with_metro)
            message(pathcache_object_addinternal, {"metro"});
        pathcache_new();
        // pathcache_new() can return while the pass is still running, so without this wait the
        // queries that follow would race with it.
        pathcache_test_wait();
    }

    // A pass that reads every folder again, as after the fast cache saw
    // them change.
    void pass()
    {
        // Overwrites the stored signature of every folder with a text that won't match, so none is
        // taken for unchanged. The files inside are still judged one by one, and an untouched file
        // is confirmed without a new harvest.
        pathcache_sql(nullptr, "UPDATE paths SET signature = 'changed'", {});
        pathcache_update();
        pathcache_test_wait();
    }

    // Calls a message handler the way the kernel would, with a selector and an atom list. Every
    // word travels as a symbol, and the atoms live only until the handler returns.
    static void message(void (*fn)(void*, t_symbol*, long, t_atom*),
                        std::vector<std::string> words, t_symbol* s = sym("db"))
    {
        std::vector<t_atom> av(words.size());
        for (size_t i = 0; i < words.size(); i++)
            atom_setsym(&av[i], sym(words[i].c_str()));
        fn(nullptr, s, (long)av.size(), av.data());
    }

    // Returns the first column of every row, with the values in v bound to the question marks in
    // order. An SQL NULL reads "(null)", so it can't be mistaken for an empty text.
    static std::vector<std::string> col(const char* sql, std::initializer_list<const char*> v = {})
    {
        t_object* r = nullptr;
        std::vector<std::string> out;
        pathcache_sql(&r, sql, v);
        for (long i = 0; i < db_result_numrecords(r); i++) {
            const char* s = db_result_string(r, i, 0);
            // The text is copied into the vector because it is read from the result object, which
            // is freed below.
            out.push_back(s ? s : "(null)");
        }
        if (r)
            object_free(r);
        return out;
    }

    // Returns the first row's value, or "(none)" when there is no row. That keeps a missing row
    // apart from a NULL value, and several tests rest on the difference.
    static std::string one(const char* sql, std::initializer_list<const char*> v = {})
    {
        auto c = col(sql, v);
        return c.empty() ? "(none)" : c[0];
    }

    // Splits the summary in the objects table at its commas and drops leading spaces: "a, b" gives
    // a and b. An empty summary gives an empty set, and an object that isn't there gives the one
    // entry "(none)". If several objects share the name, only the first row returned is read.
    static std::set<std::string> tags_of(const char* name)
    {
        std::set<std::string> out;
        std::string tags = one("SELECT tags FROM objects WHERE name = ?", {name});
        std::stringstream ss(tags);
        for (std::string t; std::getline(ss, t, ',');) {
            t.erase(0, t.find_first_not_of(' '));
            out.insert(t);
        }
        return out;
    }

    // The answers the tests rely on: "1" for a file the last pass confirmed, "0" for one not
    // confirmed yet, "-1" for one that is gone while its row remains, and "(none)" for no row at
    // all.
    static std::string validity(const char* filename)
    {
        return one("SELECT validity FROM files WHERE filename = ?", {filename});
    }

    std::string dbfile() const
    {
        char full[PATH_NAME_SIZE] = "";
        pathcache_getfilepath(nullptr, nullptr, full);
        return full;
    }

    // Runs the search that groups its hits by kind and returns the text of the result file. The
    // lambda captures nothing, so it converts to the plain function pointer that message() takes.
    std::string simpledocsearch(const std::string& text)
    {
        std::string out = tree_.path("result.json");
        message([](void* x, t_symbol* s, long ac, t_atom* av) { pathcache_db_simpledocsearch(x, s, ac, av); },
                {out, text});
        return slurp(out);
    }

    // The same round trip for the search within one kind, which answers with an array where the
    // grouped search answers with an object.
    std::string search(const std::string& kind, const std::string& text)
    {
        std::string out = tree_.path("search.json");
        message([](void* x, t_symbol* s, long ac, t_atom* av) { pathcache_db_search(x, s, ac, av); },
                {out, kind, text});
        return slurp(out);
    }

    PrefsHome prefs_;
    TempTree tree_;
    std::string search_;
    // The process's own search list, held here from SetUp to TearDown.
    t_pathlink* saved_search_ = nullptr;
};

TEST_F(FileDb, TheFirstPassIndexesHarvestsAndBindsTheReadySymbol)
{
    // Symbols are shared by the whole process, so when other tests ran before in it, this also
    // checks that closing their stores unbound the symbol again.
    EXPECT_EQ(gensym("###KIV_DB_READY###")->thing, nullptr);
    start();
    EXPECT_NE(gensym("###KIV_DB_READY###")->thing, nullptr);
    EXPECT_EQ(col("SELECT value FROM environment WHERE key = 'version'"),
              std::vector<std::string>{"6.1.0"});
    // The three built-in roles must keep these numbers. Another test writes 3 straight into a
    // metadata row to mean the object role.
    EXPECT_EQ(one("SELECT role_id FROM roles WHERE rolename = 'file'"), "1");
    EXPECT_EQ(one("SELECT role_id FROM roles WHERE rolename = 'folder'"), "2");
    EXPECT_EQ(one("SELECT role_id FROM roles WHERE rolename = 'object'"), "3");
    EXPECT_EQ(one("SELECT type_id FROM types WHERE fcc = 'fold'"), "1");
    // The text expected below as the description is the page's digest, with its padding trimmed,
    // and not the text of its description element.
    EXPECT_EQ(tags_of("metro"), std::set<std::string>{"timing"});
    EXPECT_EQ(one("SELECT description FROM objects WHERE name = 'metro'"),
              "Output a bang at regular intervals");
    // "pfft" comes from the fftin~ box; the other two come from the tags text.
    EXPECT_EQ(tags_of("p"), (std::set<std::string>{"a", "b", "pfft"}));
    // The file is private to the user.
    struct stat st {};
    ASSERT_EQ(stat(dbfile().c_str(), &st), 0);
    // The mask leaves the permission bits alone, since st_mode also holds the file type.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(dbfile().find("/Kiv/"), std::string::npos);
    EXPECT_EQ(dbfile().substr(dbfile().size() - 8), ".x64.db3");
}

TEST_F(FileDb, OffTheMessagesDoNothingAndSearchesWriteEmptyResults)
{
    add_search(search_);
    pathcache_new();
    EXPECT_EQ(pathcache_db(), nullptr);
    {
        // The capture covers just the two messages, so the check is that neither of them posts a
        // word while the database is off.
        PostCapture posts;
        pathcache_reset();
        message(pathcache_dump, {tree_.path("dump")});
        EXPECT_TRUE(posts.texts().empty());
    }
    EXPECT_FALSE(std::ifstream(tree_.path("dump.files.kivdbtable")).good());
    // The two empty results differ in their brackets: the search within a kind writes an array,
    // the grouped one an object. Readers get well-formed JSON even with no database.
    EXPECT_EQ(search("reffile", "x"), "{\n\t\"results\" : [\n\t]\n}\n");
    EXPECT_EQ(simpledocsearch("x"), "{\n\t\"results\" : {\n\t}\n}\n");
}

// A search result replaces the file whole: a link planted at the name the
// temporary file once had is not followed, and a write cut short keeps the
// old result and says so.
TEST_F(FileDb, SearchResultsReplaceTheFileWholeAndAFailedWriteSaysSo)
{
    add_search(search_);
    pathcache_new();
    const std::string empty = "{\n\t\"results\" : {\n\t}\n}\n";
    tree_.file("victim.txt", "victim");
    // Were the search to write through this name, the link would lead it to victim.txt and the
    // text checked below would change.
    tree_.link("result.json.tmp", tree_.path("victim.txt"));
    EXPECT_EQ(simpledocsearch("x"), empty);
    EXPECT_EQ(slurp(tree_.path("victim.txt")), "victim");
    tree_.file("result.json", "old result");
    {
        PostCapture posts;
        {
            // The empty result is 22 bytes long, so a limit of 8 is sure to cut its write short.
            // The inner block lifts the limit before the checks, while the capture around it still
            // holds what was posted.
            FileSizeLimit full(8);
            message([](void* x, t_symbol* s, long ac, t_atom* av) { pathcache_db_simpledocsearch(x, s, ac, av); },
                    {tree_.path("result.json"), "x"});
        }
        EXPECT_EQ(posts.texts().size(), 1u);
    }
    // The old text has to survive whole, which could not be if the file were opened for writing in
    // place.
    EXPECT_EQ(slurp(tree_.path("result.json")), "old result");
}

TEST_F(FileDb, DamagedOrOtherVersionFilesAreKeptAsOldAndRebuilt)
{
    // Each file is laid down where the database lives, then the store opens.
    struct Case {
        const char* what;
        void (*make)(const std::string& file);
    };
    // The cases fail at different depths: a sound database with another version, a file that is no
    // database, one with the right version but half its pages gone, and one that opens but whose
    // index contradicts its own definition.
    const Case cases[] = {
        {"another version",
         [](const std::string& f) {
             t_database* db = nullptr;
             db_open(sym("t"), f.c_str(), &db);
             db_query(db, nullptr, "CREATE TABLE environment (id INTEGER PRIMARY KEY, key, value)", nullptr);
             db_query(db, nullptr, "INSERT INTO environment (key, value) VALUES ('version', '6.0.0')", nullptr);
             db_close(&db);
         }},
        {"random bytes",
         [](const std::string& f) {
             std::string junk;
             // The bytes follow from i alone, so every run sees the same junk. The first is 13 and
             // not the "S" an SQLite file starts with.
             for (int i = 0; i < 8192; i++)
                 junk.push_back((char)((i * 7919 + 13) & 0xff));
             std::ofstream(f, std::ios::binary) << junk;
         }},
        {"cut in half",
         [](const std::string& f) {
             t_database* db = nullptr;
             db_open(sym("t"), f.c_str(), &db);
             db_query(db, nullptr, "CREATE TABLE environment (id INTEGER PRIMARY KEY, key, value)", nullptr);
             db_query(db, nullptr, "INSERT INTO environment (key, value) VALUES ('version', '6.1.0')", nullptr);
             db_query(db, nullptr, "CREATE TABLE filler (a)", nullptr);
             // 400 rows of 200 random bytes make about 80,000 bytes of content, so cutting the
             // file in half takes away whole pages that its header still counts.
             for (int i = 0; i < 400; i++)
                 db_query(db, nullptr, "INSERT INTO filler VALUES (randomblob(200))", nullptr);
             db_close(&db);
             struct stat st {};
             stat(f.c_str(), &st);
             // The cut comes after the close, so nothing can write the lost pages back.
             truncate(f.c_str(), st.st_size / 2);
         }},
        {"failing the check",
         [](const std::string& f) {
             t_database* db = nullptr;
             db_open(sym("t"), f.c_str(), &db);
             db_query(db, nullptr, "CREATE TABLE environment (id INTEGER PRIMARY KEY, key, value)", nullptr);
             db_query(db, nullptr, "INSERT INTO environment (key, value) VALUES ('version', '6.1.0')", nullptr);
             db_query(db, nullptr, "CREATE TABLE t (a)", nullptr);
             db_query(db, nullptr, "CREATE INDEX i ON t (a)", nullptr);
             db_query(db, nullptr, "INSERT INTO t VALUES (1), (2), (3), (5)", nullptr);
             // SQLite refuses ordinary changes to its schema table, and this setting lets the next
             // statement through.
             db_query(db, nullptr, "PRAGMA writable_schema = ON", nullptr);
             // The index entries were stored ascending as 1, 2, 3, 5. Rewriting only the
             // definition to descending leaves them in the wrong order, which an integrity check
             // reports although version and file structure are fine.
             db_query(db, nullptr, "UPDATE sqlite_master SET sql = 'CREATE INDEX i ON t (a DESC)' WHERE name = 'i'", nullptr);
             db_close(&db);
         }},
    };
    add_search(search_);
    for (const Case& c : cases) {
        pathcache_getfilepath(nullptr, nullptr, nullptr);
        const std::string file = dbfile();
        // Both files of the previous case are removed, or its .old file could be taken for the one
        // this case should leave.
        remove(file.c_str());
        remove((file + ".old").c_str());
        c.make(file);
        // Taken before the store opens, because the kept file must match it byte for byte.
        const std::string before = slurp(file);
        g_kiv_enabledatabase = true;
        message(pathcache_object_addinternal, {"metro"});
        pathcache_new();
        pathcache_test_wait();
        ASSERT_NE(pathcache_db(), nullptr) << c.what;
        EXPECT_EQ(slurp(file + ".old"), before) << c.what;
        EXPECT_EQ(one("SELECT value FROM environment WHERE key = 'version'"), "6.1.0") << c.what;
        EXPECT_EQ(validity("metro.kivref.xml"), "1") << c.what;
        EXPECT_EQ(tags_of("metro"), std::set<std::string>{"timing"}) << c.what;
        // Closing at the end of each round lets the next one replace the file with no database
        // open on it, and makes pathcache_new() open a fresh store.
        pathcache_test_close();
    }
}

TEST_F(FileDb, ResetRestoresTheSeedRowsAndLongStatementsAreRefused)
{
    start();
    pathcache_role_define(sym("patcher"), 0);
    pathcache_reset();
    // The reset starts a pass of its own, and the last check below needs the patcher confirmed
    // again.
    pathcache_test_wait();
    EXPECT_EQ(col("SELECT rolename FROM roles WHERE role_id <= 3 ORDER BY role_id"),
              (std::vector<std::string>{"file", "folder", "object"}));
    EXPECT_EQ(one("SELECT type_id FROM types WHERE fcc = 'fold'"), "1");
    EXPECT_EQ(validity("p.kivpat"), "1");

    SyslogCapture log;
    // "SELECT 1 -- " is 12 characters, so the comment fills the statement up to exactly 4096. It
    // is otherwise good SQL, which leaves its length as the only ground for refusal.
    std::string sql = "SELECT 1 -- " + std::string(4096 - 12, 'x');
    ASSERT_EQ(sql.size(), 4096u);
    EXPECT_EQ(pathcache_sql(nullptr, sql.c_str(), {}), -1);
    EXPECT_NE(log.text().find("DB: Query Overrun!"), std::string::npos);
    // One character less, 4095, is the longest statement that still runs.
    sql.pop_back();
    EXPECT_EQ(pathcache_sql(nullptr, sql.c_str(), {}), 0);
}

TEST_F(FileDb, DotNamesAreLeftOut)
{
    tree_.folder("search/.hidden");
    tree_.file("search/.hidden/inside.txt");
    tree_.file("search/.dotfile");
    start();
    EXPECT_EQ(one("SELECT COUNT(*) FROM files WHERE filename LIKE '.%'"), "0");
    // The name inside.txt has no dot in front. It can be missing only because its folder was not
    // entered.
    EXPECT_EQ(one("SELECT COUNT(*) FROM files WHERE filename = 'inside.txt'"), "0");
    EXPECT_EQ(one("SELECT COUNT(*) FROM paths WHERE pathname = '.hidden'"), "0");
}

TEST_F(FileDb, FiltersIncludeOrIgnoreKindsAndStarKeysCoverOnlyTheFoldersBelow)
{
    tree_.file("search/notes.txt");
    tree_.folder("search/Examples");
    tree_.file("search/Examples/e.kivpat", kPatcher);
    tree_.file("search/Examples/e.txt");
    tree_.folder("search/Examples/deep");
    tree_.file("search/Examples/deep/d.kivpat", kPatcher);
    tree_.file("search/Examples/deep/d.txt");
    // With an include filter the folder takes in that kind alone, so notes.txt gets no row. The
    // filters are sent before the first pass, which has to obey them already.
    message(pathcache_db_filter, {"include", search_, "patcher"});
    message(pathcache_db_filter, {"ignore", search_ + "/Examples/*", "patcher"});
    start();
    EXPECT_EQ(validity("p.kivpat"), "1");
    EXPECT_EQ(validity("notes.txt"), "(none)");
    // The star key is not the folder itself: Examples has no filter.
    EXPECT_EQ(validity("e.kivpat"), "1");
    // This file also shows that the include filter on the search folder does not reach down into
    // Examples.
    EXPECT_EQ(validity("e.txt"), "1");
    // The folder named deep lies below Examples, so the star key covers it: its patcher is ignored
    // and its text file is taken in.
    EXPECT_EQ(validity("d.kivpat"), "(none)");
    EXPECT_EQ(validity("d.txt"), "1");
}

TEST_F(FileDb, ATouchedReferenceIsReharvestedAndAnUnchangedOneConfirmed)
{
    start();
    EXPECT_EQ(one("SELECT COUNT(*) FROM docs WHERE doc_title = 'metro Reference'"), "1");
    // A marker: a new harvest would overwrite it, so finding it after the pass proves that the
    // page was confirmed without being harvested again.
    pathcache_sql(nullptr, "UPDATE docs SET doc_content = 'stale'", {});
    pass();
    EXPECT_EQ(validity("metro.kivref.xml"), "1");
    EXPECT_EQ(one("SELECT doc_content FROM docs WHERE doc_title = 'metro Reference'"), "stale");

    std::string changed = kMetro;
    // The search includes the closing tag because the category attribute holds "timing" earlier in
    // the text. The six letters are replaced by six, so the length stays the same here.
    changed.replace(changed.find("timing</metadata>"), 6, "tempo!");
    changed.replace(changed.find("Output a bang"), 13, "Emit bangs");
    tree_.file("search/metro.kivref.xml", changed);
    // The file may be rewritten within the same second it was first made. A time 100 seconds ahead
    // makes sure its modification time differs.
    struct utimbuf later {time(nullptr) + 100, time(nullptr) + 100};
    utime(tree_.path("search/metro.kivref.xml").c_str(), &later);
    pass();
    EXPECT_NE(one("SELECT doc_content FROM docs WHERE doc_title = 'metro Reference'"), "stale");
    // The old tag and description are gone, not kept beside the new ones.
    EXPECT_EQ(tags_of("metro"), std::set<std::string>{"tempo!"});
    EXPECT_EQ(one("SELECT description FROM objects WHERE name = 'metro'"),
              "Emit bangs at regular intervals");
}

struct UserMetadata {
    const char* what;
    // In order: the object's name, its role, the metadata class and the value.
    std::vector<std::string> added;  // db.addmetadata's four words
    const char* file;                // the file changed before the next pass
    std::string from, to;            // the change in its text
    const char* object;
    // Only values of class tag belong here, so the case that adds a description expects the tag of
    // the page alone.
    std::set<std::string> tags;      // the object's tags after the pass
};

// What the user added stays through every harvest; only what the last
// harvest of a file made gives way to what the file holds now.
TEST_F(FileDb, AReharvestKeepsTheMetadataTheUserAdded)
{
    // In the second case the user adds b while the file also holds it. When the file then drops b,
    // the tag must stay, so the harvest may not claim a value as its own just because the text is
    // equal.
    const UserMetadata cases[] = {
        {"a tag of a patcher", {"p", "patcher", "tag", "mine"}, "search/p.kivpat", "a b", "a c",
         "p", {"a", "c", "mine", "pfft"}},
        {"a tag the patcher's file also held, then dropped", {"p", "patcher", "tag", "b"},
         "search/p.kivpat", "a b", "a", "p", {"a", "b", "pfft"}},
        {"a tag of an object its reference page describes", {"metro", "object", "tag", "clock"},
         "search/metro.kivref.xml", "timing</metadata>", "tempo!</metadata>", "metro",
         {"clock", "tempo!"}},
        {"a description of an object its reference page describes",
         {"metro", "object", "description", "mine"}, "search/metro.kivref.xml",
         "timing</metadata>", "tempo!</metadata>", "metro", {"tempo!"}},
    };
    for (const UserMetadata& c : cases) {
        // The previous case changed one of these files, so both are written anew before the store
        // starts.
        tree_.file("search/metro.kivref.xml", kMetro);
        tree_.file("search/p.kivpat", kPatcher);
        pathcache_getfilepath(nullptr, nullptr, nullptr);
        // Each case begins with no database, or tags of an earlier case would show up in this
        // one's set.
        remove(dbfile().c_str());
        start();
        message(pathcache_addmetadata, c.added);
        std::string text = slurp(tree_.path(c.file));
        text.replace(text.find(c.from), c.from.size(), c.to);
        tree_.file(c.file, text);
        struct utimbuf later {time(nullptr) + 100, time(nullptr) + 100};
        utime(tree_.path(c.file).c_str(), &later);
        pass();
        EXPECT_EQ(tags_of(c.object), c.tags) << c.what;
        // The summary alone would not show a lost or doubled row. The user's value must stand in
        // the table exactly once.
        EXPECT_EQ(one("SELECT COUNT(*) FROM metadata WHERE object_name = ? AND class = ? AND "
                      "data = ?",
                      {c.added[0].c_str(), c.added[2].c_str(), c.added[3].c_str()}),
                  "1")
            << c.what;
        pathcache_test_close();
        // start() adds the search folder again in the next round, so the list is emptied to keep
        // the folder from being in it twice.
        path_freelist(g_pathlist_search);
        g_pathlist_search = nullptr;
    }
}

// Files of one name in several folders are objects of one name: the harvest
// of one takes away only what it made itself.
TEST_F(FileDb, AReharvestKeepsWhatSameNamedFilesElsewhereGave)
{
    pathcache_role_define(sym("patcher"), 0);
    for (const char* f : {"one", "two"}) {
        tree_.folder(f);
        // Each copy of q carries its folder's name as its tag, which shows afterwards which file a
        // tag came from.
        tree_.file(std::string(f) + "/q.kivpat",
                   std::string("{\"patcher\": {\"tags\": \"") + f + "\", \"boxes\": []}}");
        add_search(tree_.path(f));
    }
    start();
    auto tags = [] {
        // Reads the metadata rows of all objects named q together, since a summary column would
        // show just one of them.
        return col("SELECT DISTINCT data FROM metadata WHERE object_name = 'q' AND class = 'tag' "
                   "ORDER BY data");
    };
    ASSERT_EQ(tags(), (std::vector<std::string>{"one", "two"}));
    tree_.file("one/q.kivpat", "{\"patcher\": {\"tags\": \"uno\", \"boxes\": []}}");
    struct utimbuf later {time(nullptr) + 100, time(nullptr) + 100};
    utime(tree_.path("one/q.kivpat").c_str(), &later);
    pass();
    // The tag "one" gave way to "uno" because its own file changed. "two" must stay, though the
    // other file has the same name and role.
    EXPECT_EQ(tags(), (std::vector<std::string>{"two", "uno"}));
}

TEST_F(FileDb, ARemovedFolderKeepsItsRowAndItsFilesReadGoneUntilOrphansAreFlushed)
{
    start();
    pathcache_removefolder(posix_folder_id(search_), 0);
    // The files read as gone as soon as the call returns, with no pass and no wait between.
    EXPECT_EQ(validity("p.kivpat"), "-1");
    EXPECT_EQ(one("SELECT COUNT(*) FROM paths WHERE pathname = 'search'"), "1");
    // This is what deletes the rows of gone files, and with them the object p that came from one.
    // The folder's row outlives it.
    pathcache_flushorphans();
    EXPECT_EQ(validity("p.kivpat"), "(none)");
    EXPECT_EQ(one("SELECT COUNT(*) FROM objects WHERE name = 'p'"), "0");
    EXPECT_EQ(one("SELECT COUNT(*) FROM paths WHERE pathname = 'search'"), "1");
    // The internal object has no file of its own and stays.
    EXPECT_EQ(one("SELECT COUNT(*) FROM objects WHERE name = 'metro'"), "1");
}

TEST_F(FileDb, VirtualObjectsAndTypedNames)
{
    g_kiv_enabledatabase = true;
    // An alias sent without a target makes no object, as the count after the pass shows.
    message(pathcache_addvirtual, {"alias", "nofile"});
    message(pathcache_addvirtual, {"internal", "gate"});
    // The underscore and the percent sign are wildcards of SQL's LIKE. Used as a pattern this name
    // matches "myxalxas", with each wildcard standing for an x, and the alias added further down
    // relies on that.
    message(pathcache_addvirtual, {"alias", "my_al%as", "p"});
    tree_.file("search/pp.kivpat", kPatcher);
    pathcache_role_define(sym("patcher"), 0);
    start(false);
    EXPECT_EQ(one("SELECT COUNT(*) FROM objects WHERE name = 'nofile'"), "0");
    EXPECT_EQ(one("SELECT flags FROM objects WHERE name = 'gate'"), "2");
    EXPECT_EQ(one("SELECT flags FROM objects WHERE name = 'my_al%as'"), "4");
    // A second alias whose name the first would match as a pattern is a row of its own.
    message(pathcache_addvirtual, {"alias", "myxalxas", "p"});
    pathcache_object_addvirtual_qfn();
    EXPECT_EQ(one("SELECT COUNT(*) FROM objects WHERE name = 'myxalxas'"), "1");

    // Gives p a second object under another role beside the patcher from the file. A typed name
    // says nothing of the role, so the two calls below must count on both rows.
    message(pathcache_addvirtual, {"internal", "p"});
    pathcache_object_addvirtual_qfn();
    pathcache_object_typed(nullptr, sym("p"));
    pathcache_object_typed(nullptr, sym("p"));
    EXPECT_EQ(col("SELECT typed_usage_count FROM objects WHERE name = 'p' ORDER BY role_id_ext"),
              (std::vector<std::string>{"2", "2"}));
}

TEST_F(FileDb, MainThreadMessagesCompleteWhileThePassIsHeldAtTheGate)
{
    pathcache_role_define(sym("patcher"), 0);
    // The gate is held before the store exists, so the first pass can't slip through ahead of the
    // checks.
    pathcache_test_holdgate(true);
    add_search(search_);
    g_kiv_enabledatabase = true;
    pathcache_new();
    ASSERT_NE(pathcache_db(), nullptr);
    EXPECT_EQ(gensym("###KIV_DB_READY###")->thing, nullptr);
    // These calls run while the pass is stopped. If one of them waited for the pass, the test
    // would hang, because this same thread opens the gate further down.
    message(pathcache_addmetadata, {"p", "patcher", "tag", "held"});
    pathcache_object_typed(nullptr, sym("p"));
    // The result is empty because no file has been confirmed at this point, not because the search
    // fails.
    EXPECT_EQ(search("reffile", "bang"), "{\n\t\"results\" : [\n\t]\n}\n");
    pathcache_test_holdgate(false);
    pathcache_test_wait();
    EXPECT_NE(gensym("###KIV_DB_READY###")->thing, nullptr);
    // The record sent before the pass ended is applied at its end.
    EXPECT_EQ(tags_of("p").count("held"), 1u);
    EXPECT_EQ(validity("p.kivpat"), "1");
}

TEST_F(FileDb, FilesAndFoldersVanishingMidScanEndGone)
{
    tree_.folder("search/sub");
    tree_.file("search/sub/s1.txt");
    tree_.file("search/sub/s2.txt");
    tree_.file("search/z1.txt");
    tree_.file("search/z2.txt");
    start();
    // The file must be known and confirmed first, or "-1" at the end would prove nothing.
    ASSERT_EQ(validity("s1.txt"), "1");
    struct Hook {
        TempTree* tree;
        bool done = false;
    } hook{&tree_};
    pathcache_test_setscanhook(
        [](short, const char*, void* data) {
            auto* h = (Hook*)data;
            // The hook is called again for later files of the pass, but the removal is done once,
            // at the first call.
            if (h->done)
                return;
            h->done = true;
            remove(h->tree->path("search/z1.txt").c_str());
            remove(h->tree->path("search/z2.txt").c_str());
            remove(h->tree->path("search/sub/s1.txt").c_str());
            remove(h->tree->path("search/sub/s2.txt").c_str());
            // The folder goes last because rmdir removes only an empty one.
            rmdir(h->tree->path("search/sub").c_str());
        },
        &hook);
    pass();
    EXPECT_TRUE(hook.done);
    // The pass must reach its end although files and a folder it was about to read are gone.
    EXPECT_NE(gensym("###KIV_DB_READY###")->thing, nullptr);
    for (const char* f : {"z1.txt", "z2.txt", "s1.txt", "s2.txt"})
        EXPECT_EQ(validity(f), "-1") << f;
    EXPECT_EQ(validity("p.kivpat"), "1");
}

TEST_F(FileDb, SimpleSearchGroupsByKindAndWritesStrictJson)
{
    pathcache_role_define(sym("reffile"), 1);
    pathcache_role_define(sym("helpfile"), 1);
    // A help file with no boxes and no tags matches by name alone, which gives the second group a
    // hit whose text is empty.
    tree_.file("search/metro.kivhelp", "{\"patcher\": {\"boxes\": []}}");
    start();
    // The word stands in the page's description, so the reference page is the one hit and the help
    // group has to be left out altogether.
    const std::string plain = simpledocsearch("reverb");
    // A pair of single or double quotes around the text is taken off before the search, so all
    // three spellings write the same file.
    EXPECT_EQ(simpledocsearch("'reverb'"), plain);
    EXPECT_EQ(simpledocsearch("\"reverb\""), plain);
    EXPECT_TRUE(StrictJson::valid(plain)) << plain;
    EXPECT_NE(plain.find("\"reffile\" : ["), std::string::npos);
    EXPECT_EQ(plain.find("\"helpfile\""), std::string::npos);
    EXPECT_EQ(plain.find("\n,\n"), std::string::npos) << "one group needs no separator";
    EXPECT_EQ(values_of(plain, "filename"), std::vector<std::string>{"metro.kivref.xml"});

    const std::string help = simpledocsearch("metro");
    EXPECT_TRUE(StrictJson::valid(help)) << help;
    // Pins the exact separator: the comma stands on a line of its own between the groups, and the
    // reference group comes before the help group.
    EXPECT_NE(help.find("\t\t]\n,\n\t\t\"helpfile\" : ["), std::string::npos) << help;
    auto texts = values_of(help, "text");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], "");

    EXPECT_EQ(simpledocsearch("nothing matches this"), "{\n\t\"results\" : {\n\t}\n}\n");
}

TEST_F(FileDb, SearchTextsAreOneLineAndEscapedWhateverTheyHold)
{
    pathcache_role_define(sym("reffile"), 1);
    start();
    // With the "zq " put in front, the last letter a ends at byte 4993 and the four euros fill the
    // next 12 bytes. Shortening the text must not leave half a character or a broken escape
    // behind.
    std::string cut(4990, 'a');
    cut += "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac";  // euros across the cut
    const std::string texts[] = {
        "two \\\\ backslashes",
        "lines\nand\r\ntabs\tend",
        "a \"quote\" and <script>",
        "line\xe2\x80\xa8separator",
        cut,
    };
    for (const std::string& t : texts) {
        // Puts the same text into every docs row, with "zq" in front as a word the search is sure
        // to hit.
        pathcache_sql(nullptr, "UPDATE docs SET doc_content = ?", {("zq " + t).c_str()});
        const std::string out = search("reffile", "zq");
        EXPECT_TRUE(StrictJson::valid(out)) << out.substr(0, 200);
        size_t lines = (size_t)std::count(out.begin(), out.end(), '\n');
        // The frame of the result takes four lines and the single row five, so a newline left
        // inside a text would show up as a tenth.
        EXPECT_EQ(lines, 9u) << "each row is four lines and a close";
        // Measures every line by the distance between newlines; none may pass 4095 bytes however
        // long the stored text is.
        for (size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1)
            EXPECT_LE(nl - at, 4095u);
        auto got = values_of(out, "text");
        ASSERT_EQ(got.size(), 1u);
        if (t == texts[0]) {
            EXPECT_EQ(got[0], "zq two \\\\ backslashes");
        } else if (t == texts[1]) {
            // A run of white space becomes one space, so the carriage return and newline together
            // give a single one.
            EXPECT_EQ(got[0], "zq lines and tabs end");
        } else if (t == texts[2]) {
            EXPECT_EQ(got[0], "zq a \"quote\" and <script>");
        }
    }
}

TEST_F(FileDb, GoneAndUnconfirmedFilesNeverShow)
{
    pathcache_role_define(sym("reffile"), 1);
    start();
    // Shows first that the word is found while the page is confirmed, so the empty results below
    // can only come from the changed validity.
    ASSERT_NE(search("reffile", "bang").find("metro"), std::string::npos);
    for (const char* v : {"0", "-1"}) {
        pathcache_sql(nullptr, "UPDATE files SET validity = ?", {v});
        EXPECT_EQ(search("reffile", "bang"), "{\n\t\"results\" : [\n\t]\n}\n") << v;
        EXPECT_EQ(simpledocsearch("bang"), "{\n\t\"results\" : {\n\t}\n}\n") << v;
    }
}

TEST_F(FileDb, UnparsableXmlPostsOneErrorAndStoresNothing)
{
    // The digest and the outer element are never closed, so the parser runs out of text.
    tree_.file("search/broken.kivref.xml", "<wbtobject name=\"broken\"><digest>no end");
    // The capture has to exist before start(), as the error is posted during the first pass.
    PostCapture posts;
    start();
    std::vector<std::string> errors;
    for (const PostedLine& l : posts.lines())
        if (l.kind == 1)
            errors.push_back(l.text);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("pathcache: could not parse xml document broken.kivref.xml"),
              std::string::npos);
    EXPECT_EQ(one("SELECT COUNT(*) FROM docs WHERE doc_title LIKE 'broken%'"), "0");
    EXPECT_EQ(one("SELECT COUNT(*) FROM metadata WHERE object_name = 'broken'"), "0");
}

TEST_F(FileDb, MetadataArgumentCountsImportAndExport)
{
    start();
    {
        PostCapture posts;
        // Three atoms where the message needs four: the value to store is missing.
        t_atom av[3];
        atom_setsym(&av[0], sym("metro"));
        atom_setsym(&av[1], sym("object"));
        atom_setsym(&av[2], sym("tag"));
        pathcache_addmetadata(nullptr, sym("db.addmetadata"), 3, av);
        EXPECT_EQ(posts.texts(), std::vector<std::string>{"wrong number of args for addmetadata"});
    }
    message(pathcache_addmetadata, {"metro", "object", "tag", "clock"});
    EXPECT_EQ(tags_of("metro"), (std::set<std::string>{"timing", "clock"}));
    // A row of an object that is gone.
    pathcache_sql(nullptr,
                  "INSERT INTO metadata (object_id_ext, class, data, object_name, "
                  "object_role_id_ext) VALUES (999, 'tag', 'ghost', 'ghost', 3)",
                  {});
    const std::string file = tree_.path("meta.json");
    message(pathcache_exportmetadata, {file});
    ASSERT_TRUE(StrictJson::valid(slurp(file)));
    // Empties the table, so whatever is found after the import came from the file.
    pathcache_sql(nullptr, "DELETE FROM metadata", {});
    message(pathcache_importmetadata, {file});
    // The ghost row was exported with the rest, but it names an object that doesn't exist, and the
    // import leaves it out.
    EXPECT_EQ(one("SELECT COUNT(*) FROM metadata WHERE data = 'ghost'"), "0");
    EXPECT_EQ(col("SELECT data FROM metadata WHERE object_name = 'metro' AND class = 'tag' ORDER BY data"),
              (std::vector<std::string>{"clock", "timing"}));

    // An import lacking a column stops before it adds anything.
    std::string text = slurp(file);
    size_t at = text.find("\"object_role_id_ext\"");
    ASSERT_NE(at, std::string::npos);
    // Both names are 20 characters with their quotes, so the text stays good JSON and only the
    // column name is wrong. The import then has to stop on the missing column and not on a parse
    // error.
    text.replace(at, 20, "\"renamed_column_xyz\"");
    std::ofstream(tree_.path("bad.json")) << text;
    pathcache_sql(nullptr, "DELETE FROM metadata", {});
    message(pathcache_importmetadata, {tree_.path("bad.json")});
    EXPECT_EQ(one("SELECT COUNT(*) FROM metadata"), "0");
}

TEST_F(FileDb, ValuesWithQuotesAndWildcardsAreBoundNotSpliced)
{
    // The quote would end an SQL text and the other two signs are LIKE wildcards, all within one
    // file name.
    tree_.file("search/it's 100%_done.txt");
    start();
    EXPECT_EQ(validity("it's 100%_done.txt"), "1");
    // The count is taken before the search below, which carries SQL text in its words; the table
    // must still be there with the same number of rows.
    const std::string docs = one("SELECT COUNT(*) FROM docs");
    EXPECT_EQ(search("reffile", "'); DROP TABLE docs; --"), "{\n\t\"results\" : [\n\t]\n}\n");
    EXPECT_EQ(one("SELECT COUNT(*) FROM docs"), docs);
    // A search for a literal % finds nothing rather than everything.
    EXPECT_EQ(search("reffile", "%"), "{\n\t\"results\" : [\n\t]\n}\n");
}

TEST_F(FileDb, InsertsOnTwoThreadsEachGetTheirOwnRowIds)
{
    start();
    // Each thread inserts rows it can tell apart as fast as it can; every ID
    // handed out must name the row its thread inserted.
    using Made = std::vector<std::pair<long, std::string>>;
    // The insert and the reading of its row ID have to be one step. If the other thread's insert
    // came between them, both calls could hand back the ID of the same row.
    auto insert = [](const char* who, Made* made) {
        for (int i = 0; i < 2000; i++) {
            std::string suffix = std::string(who) + std::to_string(i);
            long id = pathcache_insert("INSERT INTO types (fcc, suffix, description) VALUES "
                                       "('test', ?, '')",
                                       {suffix.c_str()});
            made->emplace_back(id, std::move(suffix));
        }
    };
    // Each thread fills its own vector, so the lists need no lock, and they are read only after
    // both joins.
    Made made_a, made_b;
    std::thread a(insert, ".a", &made_a);
    std::thread b(insert, ".b", &made_b);
    a.join();
    b.join();
    std::set<long> ids;
    int wrong = 0;
    for (const Made* made : {&made_a, &made_b}) {
        for (const auto& m : *made) {
            ids.insert(m.first);
            const std::string row = std::to_string(m.first);
            // Looks the row up by the ID that was handed out and compares the suffix, which is
            // unique to one thread and one round.
            if (one("SELECT suffix FROM types WHERE type_id = ?", {row.c_str()}) != m.second)
                wrong++;
        }
    }
    EXPECT_EQ(wrong, 0);
    // Twice 2000 inserts must give 4000 different IDs; a repeated one would shrink the set.
    EXPECT_EQ(ids.size(), 4000u);
}

TEST_F(FileDb, ARecordPushedOntoSameNamedObjectsEndsOnTheLastAndInEverySummary)
{
    pathcache_role_define(sym("patcher"), 0);
    for (const char* f : {"one", "two", "three"}) {
        tree_.folder(f);
        tree_.file(std::string(f) + "/q.kivpat", "{\"patcher\": {\"boxes\": []}}");
        add_search(tree_.path(f));
    }
    start();
    // Sorted by ID, so that back() is the object made last.
    const std::vector<std::string> objects =
        col("SELECT object_id FROM objects WHERE name = 'q' ORDER BY object_id");
    ASSERT_EQ(objects.size(), 3u);
    // The ID the next metadata row will get; coalesce turns the NULL of an empty table into 0.
    const std::string next = one("SELECT coalesce(max(metadata_id), 0) + 1 FROM metadata");
    message(pathcache_addmetadata, {"q", "patcher", "tag", "shared"});
    // Three objects share the name, yet one row must come out of it, under the first free ID.
    EXPECT_EQ(col("SELECT metadata_id FROM metadata WHERE data = 'shared'"),
              (std::vector<std::string>{next}));
    EXPECT_EQ(one("SELECT object_id_ext FROM metadata WHERE data = 'shared'"), objects.back());
    // Every object's summary shows the tag although the row itself belongs to the last one.
    EXPECT_EQ(col("SELECT tags FROM objects WHERE name = 'q'"),
              (std::vector<std::string>{"shared", "shared", "shared"}));
}

// Passes over folders the fast cache knows, so unchanged ones are confirmed
// without being read.
class FileDbCached : public FileDb {
protected:
    void SetUp() override
    {
        FileDb::SetUp();
        // The cache belongs to the process, so an earlier one is dropped before the new one is
        // built.
        path_dropcache();
        path_buildcache();
        for (const char* f : {"a", "b", "c"}) {
            tree_.folder(f);
            tree_.file(std::string(f) + "/" + f + ".txt");
        }
    }
    void TearDown() override
    {
        // The store is closed by the base class first and the cache dropped afterwards, so no pass
        // is left using it.
        FileDb::TearDown();
        path_dropcache();
    }
    void start_abc()
    {
        for (const char* f : {"a", "b", "c"})
            add_search(tree_.path(f));
        start();
        // Without a real signature folder a could not be recognised as unchanged, and the tests
        // that rely on that would not be testing it.
        ASSERT_NE(one("SELECT signature FROM paths WHERE pathname = 'a'"), "<null>");
    }
    std::vector<std::string> abc() const
    {
        return {validity("a.txt"), validity("b.txt"), validity("c.txt")};
    }
};

TEST_F(FileDbCached, UnchangedFoldersAreConfirmedAndFoldersLeftOutEndGone)
{
    start_abc();
    EXPECT_EQ(abc(), (std::vector<std::string>{"1", "1", "1"}));
    // c leaves the search list without being removed from the database.
    path_freelist(g_pathlist_search);
    // The list is built again without c. The store isn't told, so it has to find out during the
    // update.
    g_pathlist_search = nullptr;
    add_search(search_);
    add_search(tree_.path("a"));
    add_search(tree_.path("b"));
    pathcache_update();
    pathcache_test_wait();
    // c.txt still exists on disk; it reads as gone because its folder is no longer reached by the
    // pass.
    EXPECT_EQ(abc(), (std::vector<std::string>{"1", "1", "-1"}));
    EXPECT_EQ(validity("p.kivpat"), "1");
}

TEST_F(FileDbCached, AFileLeftUnconfirmedByAnEarlierPassIsConfirmedWithItsUnchangedFolder)
{
    start_abc();
    // As a pass that never reached its end leaves it.
    pathcache_sql(nullptr, "UPDATE files SET validity = 0 WHERE filename = 'b.txt'", {});
    pathcache_update();
    pathcache_test_wait();
    EXPECT_EQ(abc(), (std::vector<std::string>{"1", "1", "1"}));
}

TEST_F(FileDbCached, AFileOfAnOlderLayoutGainsTheIndexesAndStillServes)
{
    start_abc();
    pathcache_sql(nullptr, "DROP INDEX objects_name_role", {});
    pathcache_sql(nullptr, "DROP INDEX files_path", {});
    pathcache_sql(nullptr, "DROP TRIGGER harvested_row_gone", {});
    // SQLite drops a table's indexes together with the table, so harvested_object goes here too
    // and is expected back below with the others.
    pathcache_sql(nullptr, "DROP TABLE harvested", {});
    pathcache_test_close();
    g_kiv_enabledatabase = true;
    // Opening the store again has to add what is missing and keep the file's rows.
    pathcache_new();
    pathcache_test_wait();
    EXPECT_EQ(col("SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name"),
              (std::vector<std::string>{"files_path", "harvested_object", "objects_name_role"}));
    EXPECT_EQ(col("SELECT name FROM sqlite_master WHERE type = 'trigger'"),
              std::vector<std::string>{"harvested_row_gone"});
    EXPECT_EQ(abc(), (std::vector<std::string>{"1", "1", "1"}));
    EXPECT_EQ(validity("p.kivpat"), "1");
}

TEST_F(FileDbCached, ReadersDuringAPassSeeEveryPresentFileUnconfirmedUntilItsFolderIsDone)
{
    start_abc();
    // At the gate nothing is confirmed yet.
    pathcache_test_holdgate(true);
    pathcache_update();
    EXPECT_EQ(abc(), (std::vector<std::string>{"0", "0", "0"}));
    EXPECT_EQ(search("reffile", "bang"), "{\n\t\"results\" : [\n\t]\n}\n");
    pathcache_test_holdgate(false);
    pathcache_test_wait();
    EXPECT_EQ(abc(), (std::vector<std::string>{"1", "1", "1"}));

    // b is read again; from inside its scan a is confirmed and c not yet.
    const std::string b = one("SELECT fullpath FROM paths WHERE pathname = 'b'");
    pathcache_sql(nullptr, "UPDATE paths SET signature = 'changed' WHERE fullpath = ?", {b.c_str()});
    struct Seen {
        std::vector<std::string> abc;
    } seen;
    // Runs inside the scan of b and looks at all three files at that moment. The captureless
    // lambda can reach the local variable only through its data pointer.
    pathcache_test_setscanhook(
        [](short, const char* name, void* data) {
            if (!strcmp(name, "b.txt"))
                ((Seen*)data)->abc = {validity("a.txt"), validity("b.txt"), validity("c.txt")};
        },
        &seen);
    pathcache_update();
    pathcache_test_wait();
    // Folders are finished one after another in list order: a is done, b is being read, and c is
    // waiting.
    EXPECT_EQ(seen.abc, (std::vector<std::string>{"1", "0", "0"}));
    EXPECT_EQ(abc(), (std::vector<std::string>{"1", "1", "1"}));
}

}  // namespace

namespace {

// Sends the message through the application object by name, where the tests above call the handler
// directly. It uses no fixture and opens no store, so the empty result is enough to prove that the
// message arrived.
TEST(FileDbMessages, TheApplicationObjectHandsItsDbMessagesToTheStore)
{
    kiv_initclass();
    auto* kiv = (t_object*)kiv_new();
    ASSERT_NE(kiv, nullptr);
    TempTree tree;
    const std::string out = tree.path("result.json");
    t_atom av[2];
    atom_setsym(&av[0], gensym(out.c_str()));
    atom_setsym(&av[1], gensym("anything"));
    t_atom rv;
    object_method_typed(kiv, gensym("db.simpledocsearch"), 2, av, &rv);
    EXPECT_EQ(slurp(out), "{\n\t\"results\" : {\n\t}\n}\n");
    object_free(kiv);
}

}  // namespace
