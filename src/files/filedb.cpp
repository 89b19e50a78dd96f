// filedb.cpp: the file database's store: the database file in the
// preferences folder, the schema and its version, the statement runner,
// reset, dump, logging and closing. The engine is the outside "sqlite"
// object; every name, path and pattern reaches it as a bound value.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "files/file_dialogs_internal.h"
#include "files/file_platform.h"
#include "files/filedb_internal.h"
#include "files/filedb_readers.h"
#include "files/filedb_state.h"
#include "files/fileref_internal.h"
#include "files/pathlists_internal.h"
#include "files/prefs_hooks.h"
#include "kiv/db.h"
#include "kiv/kernel.h"
#include "kiv/preferences.h"
#include "kiv/systime.h"

t_pathcache_state g_pc;

extern "C" const char* pathcache_nativefilepath(void) { return g_pc.nativepath.c_str(); }

namespace {

t_symbol* sym(const char* s) { return gensym(s); }

long as_long(void* answer) { return (long)(intptr_t)answer; }

// What "###KIV_DB_READY###" is bound to: only its being non-null counts.
struct ReadyMarker {
    t_object ob;
} s_ready_marker;

// Every statement of the store passes here one at a time, so that an insert
// and the row ID read after it are one step no other thread's insert can
// come between: the engine's own lock covers one message only. Recursive,
// as an insert holds it across its two messages.
std::recursive_mutex s_statements;
// How deep this thread holds it: the validity marks are settled before the
// outermost hold only, never while holding it, so that a thread settling
// them never waits for the pass while the pass waits for this lock.
thread_local int t_statement_depth = 0;

// Statements run by every thread, and by this one: counted before each runs,
// under the lock, so a thread can tell whether anyone else came between.
std::atomic<unsigned long> s_statements_run{0};
thread_local unsigned long t_statements_run = 0;

struct StatementHold {
    StatementHold()
    {
        if (t_statement_depth == 0)
            pathcache_marks_settle();
        s_statements.lock();
        t_statement_depth++;
    }
    ~StatementHold()
    {
        t_statement_depth--;
        s_statements.unlock();
    }
};

enum { RUN_PLAIN, RUN_SAFE };

long run(int how, t_object** result, const char* sql, std::initializer_list<const char*> values)
{
    // Looked up once: every statement names its method.
    static t_symbol* const execstring = gensym("execstring");
    static t_symbol* const execstring_safe = gensym("execstring_safe");
    t_symbol* method = how == RUN_SAFE ? execstring_safe : execstring;
    t_object* db = pathcache_db();
    if (result)
        *result = nullptr;
    if (!db)
        return 0;
    if (!sql || strlen(sql) >= DB_QUERY_MAX) {
        cpost("DB: Query Overrun!\n");
        return -1;
    }
    const char* bound[32];
    size_t n = 0;
    for (const char* v : values)
        if (n < 31)
            bound[n++] = v ? v : "";
    bound[n] = nullptr;
    long err;
    {
        StatementHold hold;
        s_statements_run++;
        t_statements_run++;
        err = as_long(object_method(db, method, (void*)sql, (void*)result, (void*)bound));
    }
    if (err) {
        cpost("   ERROR: %i\n", (int)err);
        cpost("     SQL: %s\n", sql);
        if (err == -1974)
            error("You may need to restart Kiv for full functionality of database features.");
    }
    return err;
}

// Copies a file byte for byte, written whole beside the target and renamed
// over it (private to the user, as the database is).
bool copy_file(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    if (!in)
        return false;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    return file_replacecontent(to.c_str(), data.data(), data.size(), 0600) == 0;
}

bool create_dbobject(void)
{
    // The file is made private before the engine first opens it.
    int fd = open(g_pc.nativepath.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd >= 0)
        close(fd);
    chmod(g_pc.nativepath.c_str(), 0600);
    t_atom av[10];
    atom_setsym(&av[0], sym("@log"));
    atom_setlong(&av[1], g_pc.log);
    atom_setsym(&av[2], sym("@rambased"));
    atom_setlong(&av[3], 0);
    atom_setsym(&av[4], sym("@filename"));
    atom_setsym(&av[5], sym(g_pc.nativepath.c_str()));
    atom_setsym(&av[6], sym("@db"));
    atom_setsym(&av[7], sym("__kiv5db__"));
    atom_setsym(&av[8], sym("@changenotification"));
    atom_setlong(&av[9], 0);
    auto* db = (t_object*)object_new_typed(sym("nobox"), sym("sqlite"), 10, av);
    g_pc.integrity_checked = false;
    g_pc.db.store(db);
    return db != nullptr;
}

void free_dbobject(void)
{
    t_object* db = g_pc.db.exchange(nullptr);
    if (db)
        object_free(db);
}

// The first value of a one-column answer, or "" without one.
std::string first_value(const char* sql, std::initializer_list<const char*> values, long* err)
{
    t_object* r = nullptr;
    *err = run(RUN_PLAIN, &r, sql, values);
    std::string out;
    if (r) {
        if (const char* v = db_result_string(r, 0, 0))
            out = v;
        object_free(r);
    }
    return out;
}

// Asks whether the open file is a sound database of this schema: 0 yes,
// 1 damaged (no database, failed check), 2 another version.
int check_file(void)
{
    long err = 0;
    if (!g_pc.integrity_checked) {
        std::string integrity = first_value("PRAGMA integrity_check", {}, &err);
        if (err || integrity != "ok")
            return 1;
        g_pc.integrity_checked = true;
    }
    // Before the first write: a new file takes its page size from here, and
    // the environment table is not made with a journal and a sync of its
    // own.
    for (const char* pragma : {"PRAGMA encoding = 'UTF-8'", "PRAGMA synchronous = OFF",
                               "PRAGMA journal_mode = OFF", "PRAGMA page_size = 65536",
                               "PRAGMA cache_size = 8000"}) {
        t_object* r = nullptr;
        pathcache_sql(&r, pragma, {});
        if (r)
            object_free(r);
    }
    if (pathcache_sql(nullptr,
                      "CREATE TABLE IF NOT EXISTS environment (id INTEGER PRIMARY KEY NOT NULL, "
                      "key VARCHAR(256), value TEXT)",
                      {}))
        return 1;
    t_object* r = nullptr;
    if (pathcache_sql(&r, "SELECT DISTINCT value FROM environment WHERE key = ?", {"version"}))
        return 1;
    long rows = db_result_numrecords(r);
    int answer = 0;
    if (rows > 0) {
        const char* v = db_result_string(r, 0, 0);
        if (!v || strcmp(v, PATHCACHE_SCHEMA_VERSION) != 0 || rows > 1)
            answer = 2;
    } else {
        pathcache_sql(nullptr, "INSERT INTO environment (key, value) VALUES (?, ?)",
                      {"version", PATHCACHE_SCHEMA_VERSION});
        g_pc.initialbuild = true;
    }
    if (r)
        object_free(r);
    return answer;
}

// Keeps the file that will not serve as "<name>.old" and starts afresh.
bool set_aside(void)
{
    free_dbobject();
    std::string old = g_pc.nativepath + ".old";
    if (!copy_file(g_pc.nativepath, old))
        cpost("Kiv: could not keep a copy of the database as %s\n", old.c_str());
    if (remove(g_pc.nativepath.c_str()) != 0)
        return false;
    // Journal files of the old one would be applied to the new one.
    remove((g_pc.nativepath + "-journal").c_str());
    remove((g_pc.nativepath + "-wal").c_str());
    return create_dbobject();
}

const char* const kTables[] = {
    "CREATE TABLE IF NOT EXISTS paths (path_id INTEGER PRIMARY KEY NOT NULL, pathname "
    "VARCHAR(256), fullpath VARCHAR(512), date_modified VARCHAR(256), signature VARCHAR(256))",
    "CREATE TABLE IF NOT EXISTS files (file_id INTEGER PRIMARY KEY NOT NULL, path_id_ext "
    "INTEGER, type_id_ext INTEGER, filename VARCHAR(256), date_created VARCHAR(256), "
    "date_modified VARCHAR(256), size INTEGER, validity INTEGER)",
    "CREATE TABLE IF NOT EXISTS objects (object_id INTEGER PRIMARY KEY NOT NULL, file_id_ext "
    "INTEGER, name VARCHAR(256), role_id_ext INTEGER, typed_usage_count INTEGER, flags "
    "INTEGER, tags TEXT, description TEXT)",
    "CREATE TABLE IF NOT EXISTS metadata (metadata_id INTEGER PRIMARY KEY NOT NULL, "
    "object_id_ext INTEGER, class VARCHAR(256), data TEXT, object_name VARCHAR(256), "
    "object_role_id_ext INTEGER)",
    "CREATE TABLE IF NOT EXISTS types (type_id INTEGER PRIMARY KEY NOT NULL, fcc CHAR(4), "
    "suffix VARCHAR(64), description VARCHAR(256))",
    "CREATE TABLE IF NOT EXISTS roles (role_id INTEGER PRIMARY KEY NOT NULL, rolename "
    "VARCHAR(256), show_suffix INTEGER)",
    "CREATE TABLE IF NOT EXISTS docs (doc_id INTEGER PRIMARY KEY NOT NULL, object_id_ext "
    "INTEGER, doc_title VARCHAR(256), doc_type VARCHAR(256), doc_content INTEGER)",
    // A folder's rows are read and confirmed by folder on every pass.
    "CREATE INDEX IF NOT EXISTS files_path ON files (path_id_ext)",
    // Metadata finds its objects by name and role, once per record and
    // harvested file. A file of an older layout gains it on opening.
    "CREATE INDEX IF NOT EXISTS objects_name_role ON objects (name, role_id_ext)",
    // The metadata rows each harvest made, by the object of the harvested
    // file: its next harvest replaces those and nothing else, so neither
    // what the user added nor what files of the same name gave is lost. A
    // row that goes takes its mark with it.
    "CREATE TABLE IF NOT EXISTS harvested (metadata_id_ext INTEGER PRIMARY KEY NOT NULL, "
    "object_id_ext INTEGER)",
    "CREATE INDEX IF NOT EXISTS harvested_object ON harvested (object_id_ext)",
    "CREATE TRIGGER IF NOT EXISTS harvested_row_gone AFTER DELETE ON metadata BEGIN DELETE FROM "
    "harvested WHERE metadata_id_ext = OLD.metadata_id; END",
};

void join_threads(void)
{
    for (t_systhread* t : {&g_pc.addfolder_thread, &g_pc.update_thread}) {
        std::lock_guard<std::mutex> hold(g_pc.thread_lock);
        if (*t) {
            systhread_join(*t, nullptr);
            *t = 0;
        }
    }
}

}  // namespace

// ---- shared within the module ----

t_object* pathcache_db(void) { return g_pc.db.load(); }
bool pathcache_freeing(void) { return g_pc.freeing.load(); }
bool pathcache_ready(void) { return g_pc.ready.load(); }

long pathcache_sql(t_object** result, const char* sql, std::initializer_list<const char*> values)
{
    return run(RUN_PLAIN, result, sql, values);
}

long pathcache_sql_safe(t_object** result, const char* sql,
                        std::initializer_list<const char*> values)
{
    return run(RUN_SAFE, result, sql, values);
}

bool pathcache_isopen(void) { return pathcache_db() != nullptr; }

long pathcache_read(t_object** result, const char* sql, std::initializer_list<const char*> values)
{
    if (result)
        *result = nullptr;
    if (!pathcache_db())
        return -1;
    return run(RUN_SAFE, result, sql, values);
}

long pathcache_insert(const char* sql, std::initializer_list<const char*> values)
{
    // A plain insert and getlastinsertid under the statement lock: RETURNING
    // would give the same ID but makes the engine buffer it in a table of
    // its own for every row, doubling the cost of an insert.
    StatementHold hold;
    if (run(RUN_PLAIN, nullptr, sql, values))
        return 0;
    t_object* db = pathcache_db();
    return db ? as_long(object_method(db, sym("getlastinsertid"))) : 0;
}

unsigned long pathcache_others_statements(void) { return s_statements_run - t_statements_run; }

void pathcache_begin(void)
{
    if (t_object* db = pathcache_db())
        object_method(db, sym("starttransaction"));
}

void pathcache_end(void)
{
    if (t_object* db = pathcache_db())
        object_method(db, sym("endtransaction"));
}

std::string pathcache_escape(const char* name)
{
    std::string out;
    for (const char* p = name ? name : ""; *p; p++) {
        if (*p == '%' || *p == '_' || *p == '#')
            out.push_back('#');
        out.push_back(*p);
    }
    return out;
}

void pathcache_datetostring(uint64_t seconds, char* buffer, size_t size)
{
    // A file date counts from UTC: the calendar's own offset would shift it.
    struct tm d;
    file_platform_localdate((int64_t)seconds, &d);
    snprintf(buffer, size, "%4u-%02u-%02u %02u:%02u:%02u", (unsigned)(d.tm_year + 1900),
             (unsigned)(d.tm_mon + 1), (unsigned)d.tm_mday, (unsigned)d.tm_hour,
             (unsigned)d.tm_min, (unsigned)d.tm_sec);
}

// ---- the store ----

extern "C" void pathcache_init(void)
{
    std::lock_guard<std::mutex> hold(g_pc.init_lock);
    if (g_pc.inited)
        return;
    for (const char* s : {"chapter", "external", "ignore", "include", "internal", "private",
                          "abstraction", "pfft", "poly", "midi", "ruv", "brelix", "vog",
                          "vogdsp", "vogjit"})
        gensym(s);
    pathcache_getfilepath(nullptr, nullptr, nullptr);
    g_pc.addfolder_q = qelem_new(nullptr, (t_qelemfn)pathcache_addfolder_qfn);
    g_pc.virtual_q = qelem_new(nullptr, (t_qelemfn)pathcache_object_addvirtual_qfn);
    g_pc.inited = true;
}

extern "C" short pathcache_getfilepath(char* name, short* path, char* fullname)
{
    char app[PATH_NAME_SIZE] = "";
    path_topathname(path_getapppath(), "", app);
    std::string file;
    for (const char* p = app; *p; p++)
        file.push_back(*p == '/' || *p == ':' || *p == '\\' ? '-' : (char)tolower((unsigned char)*p));
    // Canonical folder names may end in a separator; the name does not.
    while (!file.empty() && file.back() == '-' && file.size() > 1 && strlen(app) > 1 &&
           app[strlen(app) - 1] == '/')
        file.pop_back();
    file += ".x64.db3";
    if (file.size() > 511)
        file.resize(511);
    short prefs = 0;
    short err = prefs_hooks::preferences_path("", 1, &prefs);
    std::string native;
    if (!err) {
        char full[PATH_NAME_SIZE] = "";
        char conformed[PATH_NAME_SIZE] = "";
        // The file need not exist yet: its folder's name is taken instead.
        if (!path_topathname(prefs, "", full) && !path_nameconform(full, conformed, 1, 3)) {
            native = conformed;
            if (native.empty() || native.back() != '/')
                native.push_back('/');
            native += file;
        }
    }
    g_pc.filename = file;
    g_pc.nativepath = native;
    g_pc.prefspath = err ? 0 : prefs;
    g_pc.usetransactions = true;
    if (name)
        snprintf(name, 512, "%s", file.c_str());
    if (path)
        *path = g_pc.prefspath;
    if (fullname)
        snprintf(fullname, PATH_NAME_SIZE, "%s", native.c_str());
    return err;
}

extern "C" void pathcache_new(void)
{
    if (pathcache_db() || !prefs_hooks::kiv_getenabledatabase())
        return;
    pathcache_init();
    if (g_pc.nativepath.empty())
        return;  // no preferences folder: the store stays off
    if (create_dbobject() && !pathcache_freeing())
        pathcache_update();
}

extern "C" long pathcache_update(void)
{
    if (!pathcache_db() || g_pc.updating.exchange(true))
        return 0;
    {
        // A pass after db.reset waits for an add-folder run to end.
        std::lock_guard<std::mutex> hold(g_pc.thread_lock);
        if (g_pc.update_thread) {
            if (g_pc.pass_running) {
                g_pc.updating = false;
                return 0;
            }
            systhread_join(g_pc.update_thread, nullptr);
            g_pc.update_thread = 0;
        }
        if (g_pc.addfolder_thread) {
            systhread_join(g_pc.addfolder_thread, nullptr);
            g_pc.addfolder_thread = 0;
        }
    }
    cpost("Kiv: starting db update (schema version %s)\n", PATHCACHE_SCHEMA_VERSION);
    pathcache_create_schema();
    if (!pathcache_db()) {
        pathcache_marks_abandon();
        g_pc.updating = false;
        return 0;
    }
    // The search list belongs to the main thread: the pass walks a copy.
    t_pathlink* copy = nullptr;
    path_copylist(g_pathlist_search, &copy);
    g_pc.pass_list = copy;
    {
        std::lock_guard<std::mutex> hold(g_pc.thread_lock);
        g_pc.pass_running = true;
        if (systhread_create(pathcache_update_do, nullptr, 0, -30, 0, &g_pc.update_thread)) {
            g_pc.update_thread = 0;
            g_pc.pass_running = false;
            path_freelist(copy);
            g_pc.pass_list = nullptr;
            pathcache_marks_abandon();
        }
    }
    g_pc.updating = false;
    return 0;
}

extern "C" void pathcache_create_schema(void)
{
    for (int attempt = 0; attempt < 2 && pathcache_db(); attempt++) {
        int state = check_file();
        if (state == 0)
            break;
        if (state == 2)
            cpost("WARNING! Your database is old. We need to toss it.  It will be backed up and "
                  "then we will rebuild a new db for you.\n");
        else
            cpost("WARNING! Your database is damaged. It will be backed up and then we will "
                  "rebuild a new db for you.\n");
        if (attempt == 1 || !set_aside()) {
            // A file that cannot be replaced is never written to.
            free_dbobject();
            return;
        }
    }
    if (!pathcache_db())
        return;
    pathcache_begin();
    for (const char* table : kTables)
        pathcache_sql(nullptr, table, {});
    pathcache_types_clear();
    pathcache_gettypekey("fold", "", "Folder");
    pathcache_gettypekey("", "", "None");
    pathcache_gettypekey("    ", "", "None");
    pathcache_gettypekey("iLaI", "", "Internal Object");
    pathcache_role_add(sym("file"), 1);
    pathcache_role_add(sym("folder"), 1);
    pathcache_role_add(sym("object"), 0);
    g_pc.roles_defined = true;
    pathcache_marks_begin();
    pathcache_end();
}

extern "C" void pathcache_reset(void)
{
    if (!pathcache_db())
        return;
    join_threads();
    for (const char* table : {"docs", "environment", "files", "metadata", "objects", "paths",
                              "roles", "types", "harvested"}) {
        std::string sql = std::string("DROP TABLE IF EXISTS ") + table;
        pathcache_sql(nullptr, sql.c_str(), {});
    }
    pathcache_roles_clear();
    pathcache_types_clear();
    pathcache_update();
}

extern "C" void pathcache_dumptable(short path, const char* base, const char* table)
{
    char name[PATH_NAME_SIZE];
    snprintf(name, sizeof name, "%s.%s.kivdbtable", base, table);
    char full[PATH_NAME_SIZE] = "";
    char folder[PATH_NAME_SIZE] = "";
    if (path_topathname(path, "", full) || path_nameconform(full, folder, 1, 3))
        return;
    std::string native = folder;
    if (native.empty() || native.back() != '/')
        native.push_back('/');
    native += name;
    std::string sql = std::string("SELECT * FROM ") + table;
    t_object* r = nullptr;
    if (pathcache_sql(&r, sql.c_str(), {}) == 0 && r)
        object_method(r, sym("export"), sym(native.c_str()));
    if (r)
        object_free(r);
}

extern "C" void pathcache_dump(void*, t_symbol*, long ac, t_atom* av)
{
    if (!pathcache_db())
        return;
    char name[PATH_NAME_SIZE] = "";
    short path = 0;
    bool have = false;
    if (ac > 0 && av && atom_gettype(av) == A_SYM && *atom_getsym(av)->name) {
        have = !path_frompotentialpathname(atom_getsym(av)->name, &path, name) && name[0];
    } else {
        t_fourcc type = KIV_FOURCC('J', 'S', 'O', 'N');
        t_fourcc out = 0;
        snprintf(name, sizeof name, "kivdb");
        // The name begins the names of the tables' files; no suffix belongs to it.
        const char autoextension = saveas_getautoextension();
        saveas_autoextension(0);
        have = saveasdialog_extended(name, &path, &out, &type, 1) == 0;
        saveas_autoextension(autoextension);
    }
    if (!have) {
        error("kiv cannot create file for database dump");
        return;
    }
    for (const char* table : {"environment", "files", "metadata", "objects", "paths", "roles",
                              "types"})
        pathcache_dumptable(path, name, table);
}

extern "C" void pathcache_db_log(void*, t_symbol*, long ac, t_atom* av)
{
    g_pc.log = ac > 0 && av ? (long)atom_getlong(av) : 1;
    if (t_object* db = pathcache_db())
        object_attr_setlong(db, sym("log"), g_pc.log);
}

extern "C" void pathcache_free(void)
{
    g_pc.freeing = true;
    t_object* db = pathcache_db();
    if (db) {
        object_method(db, sym("flush"));
        pathcache_sql(nullptr, "VACUUM", {});
    }
    g_pc.stop = true;
    join_threads();
    g_pc.db.store(nullptr);
    for (void** q : {&g_pc.addfolder_q, &g_pc.virtual_q}) {
        if (*q)
            qelem_free(*q);
        *q = nullptr;
    }
    pathcache_queues_clear();
    pathcache_metadata_clear();
    if (db) {
        object_method(db, sym("create_backup"));
        object_free(db);
    }
    g_pc.inited = false;
}

// The end of a pass: the marker that tells every component the file
// database is ready.
void pathcache_bind_ready(void) { gensym("###KIV_DB_READY###")->thing = &s_ready_marker.ob; }

void pathcache_test_close(void)
{
    pathcache_test_holdgate(false);
    pathcache_free();
    gensym("###KIV_DB_READY###")->thing = nullptr;
    pathcache_roles_clear();
    pathcache_types_clear();
    pathcache_filters_clear();
    g_pc.freeing = false;
    g_pc.stop = false;
    g_pc.ready = false;
    g_pc.launched = false;
    g_pc.initialbuild = false;
    g_pc.roles_defined = false;
    g_pc.log = 0;
}
