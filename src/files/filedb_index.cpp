// filedb_index.cpp: fills the file database from the search path. An update
// pass on a worker thread walks every search folder; later folder additions
// run on an add-folder thread, never beside a pass. It also keeps the role
// and type tables, the per-folder kind filters, the objects without a file
// of their own and the typed-name counts.

#include <atomic>
#include <condition_variable>
#include <set>
#include <thread>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "files/filedb_internal.h"
#include "files/filedb_state.h"
#include "files/fileref_internal.h"
#include "files/path_cache_internal.h"
#include "files/prefs_hooks.h"
#include "kiv/db.h"
#include "kiv/fileformats.h"
#include "kiv/filekinds.h"
#include "kiv/kernel.h"

namespace {

t_symbol* sym(const char* s) { return gensym(s); }

struct RoleRecord {
    long id;
    long showsuffix;
};

std::mutex s_roles_lock;
std::unordered_map<t_symbol*, RoleRecord> s_roles;
std::vector<std::pair<t_symbol*, long>> s_roledefs;

// Type rows by code and lower-cased suffix: every file asks, so the answer
// is kept rather than asked of the engine each time.
std::mutex s_types_lock;
std::unordered_map<std::string, long> s_types;

// Folder key → kind name → "include" or "ignore".
std::mutex s_filters_lock;
bool s_have_filters = false;
std::map<std::string, std::map<std::string, std::string>> s_filters;

struct VirtualRecord {
    t_symbol* kind;
    t_symbol* name;
    t_symbol* file;
};
std::mutex s_queues_lock;
std::vector<VirtualRecord> s_virtuals;
std::vector<short> s_addfolders;

// The test gate and scan hook.
std::mutex s_gate_lock;
std::condition_variable s_gate_cv;
bool s_gate_held = false;
void (*s_scanhook)(short, const char*, void*) = nullptr;
void* s_scanhook_data = nullptr;
std::atomic<long> s_pause_ms{10};

// The validity marks of a running pass. "Every present file is unconfirmed"
// is written into the rows only when somebody could read it: until then the
// pass keeps the folders it has dealt with in a temporary table, and a file
// of a folder not yet dealt with holds 1 where it reads 0. An unchanged
// folder then costs no row writes at all, and its files go 1 -> 0 -> 1 only
// when a reader comes between. Every statement of a thread other than the
// pass's settles the marks first (writes the zeros and drops the shortcut),
// so no reader, nor a test at the gate or in the scan hook, sees anything
// but what the rows would hold had they been written at once.
std::recursive_mutex s_marks_lock;
std::atomic<bool> s_marks_lazy{false};
std::atomic<std::thread::id> s_marks_owner{};  // the pass's thread once it has claimed them
// The pass began with no file rows at all: then nothing reads 0 but what
// the pass itself would write, and it keeps no table either.
bool s_marks_empty = false;
std::set<std::string> s_marks_done;  // the folders dealt with; the table mirrors it
thread_local bool t_marks_settling = false;

const char kMarksTable[] = "CREATE TEMP TABLE IF NOT EXISTS pathcache_pass_folders (path_id "
                           "INTEGER PRIMARY KEY NOT NULL)";

bool marks_mine(void) { return s_marks_lazy && s_marks_owner == std::this_thread::get_id(); }

// Writes the zeros the shortcut stands for; the caller holds the lock.
void marks_write_locked(void)
{
    if (!s_marks_lazy)
        return;
    t_marks_settling = true;
    if (!s_marks_empty)
        pathcache_sql(nullptr,
                      "UPDATE files SET validity = 0 WHERE validity = 1 AND path_id_ext NOT IN "
                      "(SELECT path_id FROM pathcache_pass_folders)",
                      {});
    t_marks_settling = false;
    s_marks_lazy = false;
    s_marks_done.clear();
}

// A folder the pass deals with: its rows are made to hold what they read,
// so that what the pass writes into them from here on is plain. True when
// the folder had no rows at the pass's start.
bool marks_enter(const std::string& path_row, bool unchanged)
{
    std::lock_guard<std::recursive_mutex> hold(s_marks_lock);
    if (marks_mine() && !s_marks_done.count(path_row)) {
        s_marks_done.insert(path_row);
        if (s_marks_empty)
            return true;
        // An unchanged folder's present files read 0 and are confirmed: they
        // hold 1 already.
        if (!unchanged)
            pathcache_sql(nullptr,
                          "UPDATE files SET validity = 0 WHERE path_id_ext = ? AND validity = 1",
                          {path_row.c_str()});
        pathcache_sql(nullptr, "INSERT INTO pathcache_pass_folders (path_id) VALUES (?)",
                      {path_row.c_str()});
        return false;
    }
    if (unchanged)
        pathcache_sql(nullptr,
                      "UPDATE files SET validity = 1 WHERE path_id_ext = ? AND validity = 0",
                      {path_row.c_str()});
    return false;
}

// A folder read to its end: its files not seen are gone. A folder that had
// no rows holds only what the pass wrote, unless someone came between.
void marks_leave(const std::string& path_row, bool fresh)
{
    std::lock_guard<std::recursive_mutex> hold(s_marks_lock);
    if (fresh && marks_mine())
        return;
    pathcache_sql(nullptr, "UPDATE files SET validity = -1 WHERE path_id_ext = ? AND validity = 0",
                  {path_row.c_str()});
}

struct EarlierRow {
    std::string id;
    std::string date;
};

enum { FILTER_NONE, FILTER_IGNORE, FILTER_INCLUDE };

// The last date text of a folder scan: the files of a folder mostly share
// their dates, and each text costs a calendar conversion.
struct DateText {
    int64_t seconds = -1;
    char text[32] = "";
    const char* of(int64_t s)
    {
        if (s != seconds) {
            pathcache_datetostring((uint64_t)s, text, sizeof text);
            seconds = s;
        }
        return text;
    }
};

struct ScanContext {
    const char* name;
    short path;
    t_fourcc type;
    const char* fullpath;
    std::string path_row;
    std::unordered_map<std::string, EarlierRow>* earlier;
    const std::map<std::string, std::string>* kinds;
    int mode;
    DateText* dates;
    const t_fileref* listed;  // the folder listing's reference of the entry
};

std::string lower(const char* s)
{
    std::string out(s ? s : "");
    for (char& c : out)
        c = (char)tolower((unsigned char)c);
    return out;
}

std::string number(long v) { return std::to_string(v); }

std::string signature_of(short path)
{
    std::string out = "<null>";
    if (auto* cache = (t_pathcache_fast*)path_getcache()) {
        char* sig = nullptr;
        if (pathcache_fast_getfoldersignature(cache, path, &sig) == 0 && sig) {
            out = sig;
        }
        if (sig)
            sysmem_freeptr(sig);
    }
    return out;
}

void fourcc_text(t_fourcc type, char* out)
{
    if (!type) {
        out[0] = 0;
        return;
    }
    for (int i = 0; i < 4; i++)
        out[i] = (char)((type >> (24 - 8 * i)) & 0xff);
    out[4] = 0;
}

void set_changenotification(long on)
{
    if (t_object* db = pathcache_db())
        object_attr_setlong(db, sym("changenotification"), on);
}

void getfiltered_kinds(const char* fullpath, std::map<std::string, std::string>* kinds, int* mode)
{
    *mode = FILTER_NONE;
    kinds->clear();
    std::lock_guard<std::mutex> hold(s_filters_lock);
    if (!s_have_filters)
        return;
    char native[PATH_NAME_SIZE] = "";
    if (path_nameconform(fullpath, native, 0, 3) || !native[0])
        snprintf(native, sizeof native, "%s", fullpath);
    const std::map<std::string, std::string>* found = nullptr;
    auto it = s_filters.find(native);
    if (it != s_filters.end()) {
        found = &it->second;
    } else {
        for (const auto& entry : s_filters) {
            const std::string& key = entry.first;
            if (key.size() < 3 || key.compare(key.size() - 2, 2, "/*") != 0)
                continue;
            std::string base = key.substr(0, key.size() - 2);
            std::string cut = native;
            for (size_t slash; (slash = cut.rfind('/')) != std::string::npos && slash > 0;) {
                cut.erase(slash);
                if (cut == base) {
                    found = &entry.second;
                    break;
                }
            }
        }
    }
    if (!found)
        return;
    *kinds = *found;
    *mode = FILTER_IGNORE;
    for (const auto& k : *kinds)
        if (k.second == "include")
            *mode = FILTER_INCLUDE;
}

bool harvest_wanted(const char* suffix, t_symbol* kind, t_fourcc type)
{
    if (!suffix || !*suffix)
        return false;
    for (const char* s : {".kivref.xml", ".kivtut.xml", ".kivvig.xml"})
        if (!strcasecmp(suffix, s))
            return true;
    const t_fourcc json = KIV_FOURCC('J', 'S', 'O', 'N');
    if ((kind == sym("patcher") || kind == sym("helpfile")) && type == json)
        return true;
    return kind == sym("vogdsp") || kind == sym("vogjit");
}

void harvest(const char* name, short path, long object_id, t_symbol* object_name, t_symbol* kind)
{
    if (kind == sym("reffile") || kind == sym("tutorial") || kind == sym("vignette"))
        pathcache_harvest_xml(name, path, object_id, object_name, kind);
    else if (kind == sym("patcher") || kind == sym("helpfile") || kind == sym("vogdsp") ||
             kind == sym("vogjit"))
        pathcache_harvest_json(name, path, object_id, object_name, kind);
}

long addfile(ScanContext* c)
{
    if (!pathcache_db() || pathcache_freeing())
        return -1;
    t_symbol* kind = nullptr;
    filekind_getname(c->name, c->path, &kind);
    if (!kind)
        kind = sym("file");
    if (c->mode != FILTER_NONE) {
        auto it = c->kinds->find(kind->name);
        bool listed = it != c->kinds->end();
        if (c->mode == FILTER_IGNORE && listed && it->second == "ignore")
            return 0;
        if (c->mode == FILTER_INCLUDE && !(listed && it->second == "include"))
            return 0;
    }
    long showsuffix = 1;
    long role = pathcache_role_id(kind, &showsuffix);
    if (!role)
        showsuffix = 1;

    char stripped[256];
    snprintf(stripped, sizeof stripped, "%s", c->name);
    fileformat_stripsuffixnosub(stripped, &c->type, 1, 1);
    const char* suffix = strlen(stripped) < strlen(c->name) ? c->name + strlen(stripped) : nullptr;
    char shortname[256];
    snprintf(shortname, sizeof shortname, "%s", c->name);
    fileformat_stripsuffix(shortname, &c->type, 1);
    bool wanted = harvest_wanted(suffix, kind, c->type);

    int64_t created = 0, modified = 0, size = 0;
    // Gone since the folder was listed: skipped, and its row ends gone. The
    // listing's reference is read again rather than the name looked up in
    // the folder once more; an alias resolves as the name would.
    t_fileref now;
    if (fileref_fromfsref(&now, &c->listed->f_ref) ||
        fileref_getdatesandsize(&now, &modified, nullptr, &created, &size))
        return 0;
    char moddate[32], credate[32];
    snprintf(moddate, sizeof moddate, "%s", c->dates->of(modified));
    snprintf(credate, sizeof credate, "%s", c->dates->of(created));
    char fcc[5];
    fourcc_text(c->type, fcc);
    long type_id = pathcache_gettypekey(fcc, suffix ? suffix : "", "");
    const std::string type_text = number(type_id);
    const std::string size_text = number((long)size);

    std::string file_id;
    bool known = false;
    if (!g_pc.initialbuild) {
        auto it = c->earlier->find(c->name);
        if (it != c->earlier->end()) {
            known = true;
            file_id = it->second.id;
            pathcache_sql(nullptr,
                          "UPDATE files SET date_modified = ?, date_created = ?, size = ?, "
                          "validity = 1 WHERE file_id = ?",
                          {moddate, credate, size_text.c_str(), file_id.c_str()});
            wanted = wanted && it->second.date != moddate;
        }
    }
    if (!known) {
        long id = pathcache_insert("INSERT INTO files (filename, path_id_ext, type_id_ext, "
                                   "date_modified, date_created, size, validity) VALUES (?, ?, "
                                   "?, ?, ?, ?, 1)",
                                   {c->name, c->path_row.c_str(), type_text.c_str(), moddate,
                                    credate, size_text.c_str()});
        if (!id)
            return 0;
        file_id = number(id);
    }

    const char* object_name = showsuffix ? c->name : shortname;
    long object_id = 0;
    if (!g_pc.initialbuild && known) {
        t_object* r = nullptr;
        pathcache_sql(&r, "SELECT object_id FROM objects WHERE file_id_ext = ?", {file_id.c_str()});
        long n = db_result_numrecords(r);
        if (n > 0)
            object_id = db_result_long(r, n - 1, 0);
        if (r)
            object_free(r);
    }
    if (!object_id) {
        const std::string role_text = number(role);
        object_id = pathcache_insert("INSERT INTO objects (name, file_id_ext, typed_usage_count, "
                                     "flags, tags, role_id_ext, description) VALUES (?, ?, 0, 1, "
                                     "'', ?, '')",
                                     {object_name, file_id.c_str(), role_text.c_str()});
    }
    if (wanted && object_id)
        harvest(c->name, c->path, object_id, sym(object_name), kind);
    return 0;
}

void load_earlier(const std::string& path_row, std::unordered_map<std::string, EarlierRow>* out)
{
    t_object* r = nullptr;
    pathcache_sql(&r, "SELECT file_id, filename, date_modified FROM files WHERE path_id_ext = ?",
                  {path_row.c_str()});
    long n = db_result_numrecords(r);
    out->reserve((size_t)n);
    for (long i = 0; i < n; i++) {
        const char* id = db_result_string(r, i, 0);
        const char* name = db_result_string(r, i, 1);
        const char* date = db_result_string(r, i, 2);
        if (name)
            (*out)[name] = EarlierRow{id ? id : "", date ? date : ""};
    }
    if (r)
        object_free(r);
}

long addfolder_do(short path, short force, short beforeready, short* scanned,
                  const std::string& signature)
{
    if (scanned)
        *scanned = 0;
    if (!pathcache_db() || pathcache_freeing() || !prefs_hooks::kiv_getenablepathcache() ||
        (!beforeready && !pathcache_ready()))
        return -1;
    // The folder is opened only when it is to be read: an unchanged one
    // costs its statements alone.
    char name[PATH_NAME_SIZE] = "";
    char fullpath[PATH_NAME_SIZE] = "";
    if (path_getname(path, name, nullptr) || path_topathname(path, "", fullpath))
        return -1;
    if (name[0] == '.')
        return 0;
    char zero[32];
    pathcache_datetostring(0, zero, sizeof zero);

    pathcache_begin();
    std::string path_row;
    {
        t_object* r = nullptr;
        // path_id is the key: every row is distinct, and the first counts.
        pathcache_sql(&r, "SELECT path_id, signature FROM paths WHERE fullpath = ? LIMIT 1",
                      {fullpath});
        if (db_result_numrecords(r) > 0) {
            const char* id = db_result_string(r, 0, 0);
            const char* old = db_result_string(r, 0, 1);
            path_row = id ? id : "";
            pathcache_sql(nullptr, "UPDATE paths SET signature = ? WHERE path_id = ?",
                          {signature.c_str(), path_row.c_str()});
            // Without a signature of the fast cache nothing says the folder
            // is unchanged, so it is scanned.
            if (!force && old && signature != "<null>" && signature == old) {
                marks_enter(path_row, true);
                object_free(r);
                pathcache_end();
                return 0;
            }
        }
        if (r)
            object_free(r);
    }
    if (path_row.empty()) {
        long id = pathcache_insert("INSERT INTO paths (pathname, fullpath, date_modified, "
                                   "signature) VALUES (?, ?, ?, ?)",
                                   {name, fullpath, zero, signature.c_str()});
        if (!id) {
            pathcache_end();
            return -1;
        }
        path_row = number(id);
    }
    const bool fresh = marks_enter(path_row, false);
    t_folderstate* folder = path_openfolder(path);
    if (!folder) {
        // Gone since it was listed: what it held ends gone.
        marks_leave(path_row, fresh);
        pathcache_end();
        return -1;
    }
    std::unordered_map<std::string, EarlierRow> earlier;
    if (!g_pc.initialbuild)
        load_earlier(path_row, &earlier);
    std::map<std::string, std::string> kinds;
    int mode = FILTER_NONE;
    getfiltered_kinds(fullpath, &kinds, &mode);

    long result = 0;
    DateText dates;
    char entry[PATH_NAME_SIZE];
    t_fourcc type = 0;
    while (path_foldernextfile(folder, &type, entry, 0)) {
        if (entry[0] == '.')
            continue;
        if (s_scanhook) {
            // The hook reads as any other thread would.
            {
                std::lock_guard<std::recursive_mutex> hold(s_marks_lock);
                marks_write_locked();
            }
            s_scanhook(path, entry, s_scanhook_data);
        }
        ScanContext c{entry, path, type, fullpath, path_row, &earlier, &kinds, mode, &dates,
                      &folder->s_ref};
        if ((result = addfile(&c)) != 0)
            break;
    }
    marks_leave(path_row, fresh);
    if (scanned)
        *scanned = 1;
    pathcache_end();
    path_closefolder(folder);
    return result;
}

void finalize(void)
{
    if (!pathcache_db() || pathcache_freeing())
        return;
    pathcache_bind_metadata();
    if (pathcache_freeing())
        return;
    pathcache_metadata_dequeue();
    if (t_object* db = pathcache_db())
        object_method(db, sym("flush"));
    g_pc.ready = true;
    pathcache_marks_finish();
    set_changenotification(1);
    g_pc.initialbuild = false;
    g_pc.launched = true;
    pathcache_bind_ready();
}

void pause_gate(void)
{
    std::unique_lock<std::mutex> hold(s_gate_lock);
    s_gate_cv.wait(hold, [] { return !s_gate_held; });
}

void* addfolder_thread(void*)
{
    std::vector<short> taken;
    {
        std::lock_guard<std::mutex> hold(s_queues_lock);
        taken.swap(s_addfolders);
    }
    pathcache_begin();
    for (short path : taken) {
        short scanned = 0;
        addfolder_do(path, 0, 0, &scanned, signature_of(path));
    }
    set_changenotification(1);
    if (t_object* db = pathcache_db())
        object_method(db, sym("flush"));
    pathcache_end();
    g_pc.addfolder_running = false;
    return nullptr;
}

}  // namespace

// ---- roles and types ----

long pathcache_role_id(t_symbol* role, long* showsuffix)
{
    std::lock_guard<std::mutex> hold(s_roles_lock);
    auto it = s_roles.find(role);
    if (it == s_roles.end())
        return 0;
    if (showsuffix)
        *showsuffix = it->second.showsuffix;
    return it->second.id;
}

void pathcache_role_add(t_symbol* role, long showsuffix)
{
    if (!pathcache_db() || pathcache_freeing()) {
        cpost("Kiv: db cannot add role -- db not created yet\n");
        return;
    }
    if (!role)
        return;
    long id = 0;
    t_object* r = nullptr;
    pathcache_sql(&r, "SELECT DISTINCT role_id FROM roles WHERE rolename = ?", {role->name});
    if (db_result_numrecords(r) > 0)
        id = db_result_long(r, 0, 0);
    if (r)
        object_free(r);
    if (!id) {
        const std::string flag = number(showsuffix);
        id = pathcache_insert("INSERT INTO roles (rolename, show_suffix) VALUES (?, ?)",
                              {role->name, flag.c_str()});
    }
    if (!id)
        return;
    std::lock_guard<std::mutex> hold(s_roles_lock);
    s_roles[role] = RoleRecord{id, showsuffix};
}

void pathcache_roles_clear(void)
{
    std::lock_guard<std::mutex> hold(s_roles_lock);
    s_roles.clear();
}

void pathcache_roledefs_clear(void)
{
    std::lock_guard<std::mutex> hold(s_roles_lock);
    s_roledefs.clear();
}

void pathcache_types_clear(void)
{
    std::lock_guard<std::mutex> hold(s_types_lock);
    s_types.clear();
}

extern "C" long pathcache_role_define(t_symbol* role, long showsuffix)
{
    if (!role)
        return 0;
    {
        std::lock_guard<std::mutex> hold(s_roles_lock);
        s_roledefs.emplace_back(role, showsuffix);
    }
    if (pathcache_db())
        pathcache_role_add(role, showsuffix);
    return 0;
}

extern "C" long pathcache_gettypekey(const char* type, const char* suffix, const char* description)
{
    if (!pathcache_db() || pathcache_freeing())
        return 0;
    type = type ? type : "";
    suffix = suffix ? suffix : "";
    const std::string key = std::string(type) + '\x01' + lower(suffix);
    {
        std::lock_guard<std::mutex> hold(s_types_lock);
        auto it = s_types.find(key);
        if (it != s_types.end())
            return it->second;
    }
    long id = 0;
    t_object* r = nullptr;
    pathcache_sql(&r, "SELECT DISTINCT type_id FROM types WHERE fcc = ? AND suffix = ? COLLATE "
                      "NOCASE",
                  {type, suffix});
    if (db_result_numrecords(r) > 0)
        id = db_result_long(r, 0, 0);
    if (r)
        object_free(r);
    if (!id) {
        r = nullptr;
        pathcache_sql(&r, "SELECT DISTINCT type_id FROM types WHERE fcc = ? AND suffix = ''",
                      {type});
        if (db_result_numrecords(r) > 0)
            id = db_result_long(r, 0, 0);
        if (r)
            object_free(r);
    }
    if (!id)
        id = pathcache_insert("INSERT INTO types (fcc, suffix, description) VALUES (?, ?, ?)",
                              {type, suffix, description ? description : ""});
    if (id) {
        std::lock_guard<std::mutex> hold(s_types_lock);
        s_types[key] = id;
    }
    return id;
}

// ---- the update pass ----

void* pathcache_update_do(void*)
{
    pause_gate();
    pathcache_marks_claim();
    t_pathlink* list = g_pc.pass_list;
    g_pc.pass_list = nullptr;
    if (pathcache_db() && !pathcache_freeing()) {
        std::vector<std::pair<t_symbol*, long>> defs;
        {
            std::lock_guard<std::mutex> hold(s_roles_lock);
            defs = s_roledefs;
        }
        for (const auto& d : defs)
            pathcache_role_add(d.first, d.second);
        pathcache_begin();
        bool stopped = false;
        long scans = 0;
        for (t_pathlink* link = list; link; link = link->l_next) {
            if (g_pc.stop) {
                cpost("Kiv: aborting db update\n");
                stopped = true;
                break;
            }
            short scanned = 0;
            addfolder_do(link->l_path, 0, 1, &scanned, signature_of(link->l_path));
            // Only folders that were read load the system; unchanged ones
            // cost one statement.
            if (scanned && ++scans % 3 == 0 && s_pause_ms > 0)
                systhread_sleep(s_pause_ms);
        }
        if (!stopped) {
            pathcache_object_addvirtual_qfn();
            finalize();
            cpost("Kiv: db update complete\n");
        }
        pathcache_marks_abandon();
        pathcache_end();
    }
    pathcache_marks_abandon();
    path_freelist(list);
    g_pc.pass_running = false;
    return nullptr;
}

// ---- validity marks ----

void pathcache_marks_begin(void)
{
    std::lock_guard<std::recursive_mutex> hold(s_marks_lock);
    marks_write_locked();
    s_marks_owner = std::thread::id{};
    s_marks_done.clear();
    auto any = [](const char* sql) {
        t_object* r = nullptr;
        pathcache_sql(&r, sql, {});
        bool found = db_result_numrecords(r) > 0;
        if (r)
            object_free(r);
        return found;
    };
    s_marks_empty = !any("SELECT file_id FROM files LIMIT 1");
    if (s_marks_empty) {
        s_marks_lazy = true;
        return;
    }
    // A file left unconfirmed by a pass that never ended holds 0 already and
    // must go to 1 when its unchanged folder is confirmed: the shortcut
    // cannot tell it from the rest, so such a pass writes every row.
    if (any("SELECT file_id FROM files WHERE validity = 0 LIMIT 1") ||
        pathcache_sql(nullptr, kMarksTable, {}) ||
        pathcache_sql(nullptr, "DELETE FROM pathcache_pass_folders", {})) {
        pathcache_sql(nullptr, "UPDATE files SET validity = 0 WHERE validity = 1", {});
        return;
    }
    s_marks_lazy = true;
}

void pathcache_marks_claim(void)
{
    std::lock_guard<std::recursive_mutex> hold(s_marks_lock);
    if (s_marks_lazy)
        s_marks_owner = std::this_thread::get_id();
}

void pathcache_marks_settle(void)
{
    if (!s_marks_lazy || t_marks_settling || marks_mine())
        return;
    std::lock_guard<std::recursive_mutex> hold(s_marks_lock);
    marks_write_locked();
}

void pathcache_marks_finish(void)
{
    std::lock_guard<std::recursive_mutex> hold(s_marks_lock);
    if (marks_mine()) {
        t_marks_settling = true;
        if (!s_marks_empty)
            pathcache_sql(nullptr,
                          "UPDATE files SET validity = -1 WHERE validity = 0 OR (validity = 1 AND "
                          "path_id_ext NOT IN (SELECT path_id FROM pathcache_pass_folders))",
                          {});
        t_marks_settling = false;
        s_marks_lazy = false;
        s_marks_done.clear();
    } else {
        marks_write_locked();
        pathcache_sql(nullptr, "UPDATE files SET validity = -1 WHERE validity = 0", {});
    }
    s_marks_owner = std::thread::id{};
}

void pathcache_marks_abandon(void)
{
    std::lock_guard<std::recursive_mutex> hold(s_marks_lock);
    marks_write_locked();
    s_marks_owner = std::thread::id{};
}

// ---- folders joining and leaving ----

extern "C" short pathcache_addfolder(short path)
{
    if (!pathcache_db())
        return 0;
    set_changenotification(0);
    {
        std::lock_guard<std::mutex> hold(s_queues_lock);
        s_addfolders.push_back(path);
    }
    if (g_pc.addfolder_q)
        qelem_set(g_pc.addfolder_q);
    return 0;
}

extern "C" void pathcache_addfolder_qfn(void* q)
{
    if (!pathcache_db())
        return;
    std::lock_guard<std::mutex> hold(g_pc.thread_lock);
    if (g_pc.pass_running || g_pc.addfolder_running) {
        if (q)
            qelem_set(q);
        return;
    }
    if (g_pc.addfolder_thread) {
        systhread_join(g_pc.addfolder_thread, nullptr);
        g_pc.addfolder_thread = 0;
    }
    if (g_pc.update_thread) {
        systhread_join(g_pc.update_thread, nullptr);
        g_pc.update_thread = 0;
    }
    g_pc.addfolder_running = true;
    if (systhread_create(addfolder_thread, nullptr, 0, -30, 0, &g_pc.addfolder_thread)) {
        g_pc.addfolder_thread = 0;
        g_pc.addfolder_running = false;
    }
}

extern "C" short pathcache_removefolder(short path, short)
{
    if (!pathcache_db() || pathcache_freeing())
        return 0;
    set_changenotification(0);
    if (prefs_hooks::kiv_getenablepathcache()) {
        pathcache_begin();
        char fullpath[PATH_NAME_SIZE] = "";
        if (path_topotentialname(path, "", fullpath, 0)) {
            cpost("path_topotentialname failed in pathcache_removefolder_do()\n");
        } else {
            t_object* r = nullptr;
            pathcache_sql(&r, "SELECT DISTINCT path_id FROM paths WHERE fullpath = ?", {fullpath});
            if (db_result_numrecords(r) > 0) {
                const char* id = db_result_string(r, 0, 0);
                pathcache_sql(nullptr, "UPDATE files SET validity = -1 WHERE path_id_ext = ?",
                              {id ? id : ""});
            }
            if (r)
                object_free(r);
        }
        pathcache_end();
    }
    set_changenotification(1);
    return 0;
}

// ---- filters ----

extern "C" void pathcache_db_filter(void*, t_symbol*, long ac, t_atom* av)
{
    if (ac != 3 || !av)
        return;
    t_symbol* how = atom_getsym(av);
    t_symbol* folder = atom_getsym(av + 1);
    t_symbol* kind = atom_getsym(av + 2);
    if (how != sym("include") && how != sym("ignore"))
        return;
    char native[PATH_NAME_SIZE] = "";
    if (path_nameconform(folder->name, native, 0, 3) || !native[0])
        return;
    std::lock_guard<std::mutex> hold(s_filters_lock);
    s_have_filters = true;
    s_filters[native][kind->name] = how->name;
}

void pathcache_filters_clear(void)
{
    std::lock_guard<std::mutex> hold(s_filters_lock);
    s_filters.clear();
    s_have_filters = false;
}

extern "C" void pathcache_flushorphans(void)
{
    if (!pathcache_db() || pathcache_freeing())
        return;
    pathcache_begin();
    pathcache_sql(nullptr,
                  "DELETE FROM metadata WHERE object_id_ext IN (SELECT object_id FROM objects "
                  "JOIN files ON file_id_ext = file_id WHERE validity < 1)",
                  {});
    pathcache_sql(nullptr,
                  "DELETE FROM docs WHERE object_id_ext IN (SELECT object_id FROM objects JOIN "
                  "files ON file_id_ext = file_id WHERE validity < 1)",
                  {});
    pathcache_sql(nullptr,
                  "DELETE FROM objects WHERE file_id_ext IN (SELECT file_id FROM files WHERE "
                  "validity < 1)",
                  {});
    pathcache_sql(nullptr, "DELETE FROM files WHERE validity < 1", {});
    pathcache_end();
}

// ---- objects without a file of their own ----

namespace {

void queue_virtual(t_symbol* kind, t_symbol* name, t_symbol* file)
{
    std::lock_guard<std::mutex> hold(s_queues_lock);
    s_virtuals.push_back(VirtualRecord{kind, name, file});
}

}  // namespace

extern "C" void pathcache_object_addinternal(void*, t_symbol*, long ac, t_atom* av)
{
    if (!prefs_hooks::kiv_getenabledatabase() || ac < 1 || !av)
        return;
    pathcache_init();
    queue_virtual(sym("internal"), atom_getsym(av), nullptr);
}

extern "C" void pathcache_addvirtual(void*, t_symbol*, long ac, t_atom* av)
{
    if (ac < 2 || !av)
        return;
    queue_virtual(atom_getsym(av), atom_getsym(av + 1), ac > 2 ? atom_getsym(av + 2) : nullptr);
    if (pathcache_ready() && g_pc.virtual_q)
        qelem_set(g_pc.virtual_q);
}

extern "C" void pathcache_object_addvirtual_qfn(void)
{
    if (!pathcache_db() || pathcache_freeing())
        return;
    std::vector<VirtualRecord> taken;
    {
        std::lock_guard<std::mutex> hold(s_queues_lock);
        taken.swap(s_virtuals);
    }
    if (taken.empty())
        return;  // the application's file row is looked up for records only
    long app = 0;
    {
        t_object* r = nullptr;
        pathcache_sql(&r, "SELECT file_id FROM files WHERE filename = ?", {"Kiv.app"});
        if (db_result_numrecords(r) > 0)
            app = db_result_long(r, 0, 0);
        if (r)
            object_free(r);
    }
    t_symbol* empty = sym("");
    for (const VirtualRecord& v : taken) {
        bool internal = v.kind == sym("internal");
        bool filed = v.kind == sym("alias") || v.kind == sym("external");
        if (!internal && !filed)
            continue;
        if (!v.name || v.name == empty || (filed && (!v.file || v.file == empty)))
            continue;
        long file = app;
        if (filed) {
            std::string bundle = std::string(v.file->name) + ".kvo";
            t_object* r = nullptr;
            pathcache_sql(&r, "SELECT file_id FROM files WHERE filename = ?", {bundle.c_str()});
            if (db_result_numrecords(r) > 0)
                file = db_result_long(r, 0, 0);
            if (r)
                object_free(r);
        }
        const std::string file_text = number(file);
        const std::string pattern = pathcache_escape(v.name->name);
        t_object* r = nullptr;
        pathcache_sql(&r,
                      "SELECT object_id FROM objects WHERE file_id_ext = ? AND role_id_ext = 3 "
                      "AND name LIKE ? ESCAPE '#'",
                      {file_text.c_str(), pattern.c_str()});
        bool exists = db_result_numrecords(r) > 0;
        if (r)
            object_free(r);
        if (!exists)
            pathcache_sql(nullptr,
                          "INSERT INTO objects (file_id_ext, name, role_id_ext, flags, tags, "
                          "typed_usage_count, description) VALUES (?, ?, 3, ?, '', 0, '')",
                          {file_text.c_str(), v.name->name, v.kind == sym("alias") ? "4" : "2"});
    }
}

extern "C" long pathcache_object_typed(void*, t_symbol* name)
{
    if (!pathcache_db() || pathcache_freeing() || !name)
        return 0;
    const std::string patcher = number(pathcache_role_id(sym("patcher")));
    pathcache_sql(nullptr,
                  "UPDATE objects SET typed_usage_count = typed_usage_count + 1 WHERE name = ? "
                  "AND (role_id_ext = 3 OR role_id_ext = ?)",
                  {name->name, patcher.c_str()});
    return 0;
}

void pathcache_queues_clear(void)
{
    std::lock_guard<std::mutex> hold(s_queues_lock);
    s_virtuals.clear();
    s_addfolders.clear();
}

// ---- test hooks ----

void pathcache_test_holdgate(bool held)
{
    {
        std::lock_guard<std::mutex> hold(s_gate_lock);
        s_gate_held = held;
    }
    s_gate_cv.notify_all();
}

void pathcache_test_setscanhook(void (*fn)(short, const char*, void*), void* data)
{
    s_scanhook = fn;
    s_scanhook_data = data;
}

void pathcache_test_setpause(long ms) { s_pause_ms = ms; }

void pathcache_test_wait(void)
{
    std::lock_guard<std::mutex> hold(g_pc.thread_lock);
    for (t_systhread* t : {&g_pc.addfolder_thread, &g_pc.update_thread}) {
        if (*t) {
            systhread_join(*t, nullptr);
            *t = 0;
        }
    }
}

void pathcache_test_runaddfolders(void)
{
    pathcache_test_wait();
    g_pc.addfolder_running = true;
    addfolder_thread(nullptr);
}
