// docwindow_fixture.h: what the documentation window's tests share: a file
// database of documents made with the engine's own calls, read back through
// the "sqlite" bundle as the window reads the file database, and the
// runner and locator the results page is written with.
#pragma once

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include "files/temp_tree.h"
#include "kiv/db.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/symbols.h"
#include "support/bundle_host.h"
#include "tools/docsearch.h"

// One document row: its object's name and role, its file and whether that
// file is valid, and its content.
struct DocRow {
    std::string name, role, filename, content;
    int validity = 1;
};

// A database file of those rows in the file database's tables.
inline bool write_docdb(const std::string& path, const std::vector<DocRow>& rows)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    const char* schema =
        "CREATE TABLE files (file_id INTEGER PRIMARY KEY NOT NULL, path_id_ext INTEGER, "
        "type_id_ext INTEGER, filename VARCHAR(256), date_created VARCHAR(256), date_modified "
        "VARCHAR(256), size INTEGER, validity INTEGER);"
        "CREATE TABLE objects (object_id INTEGER PRIMARY KEY NOT NULL, file_id_ext INTEGER, "
        "name VARCHAR(256), role_id_ext INTEGER, typed_usage_count INTEGER, flags INTEGER, tags "
        "TEXT, description TEXT);"
        "CREATE TABLE roles (role_id INTEGER PRIMARY KEY NOT NULL, rolename VARCHAR(256), "
        "show_suffix INTEGER);"
        "CREATE TABLE docs (doc_id INTEGER PRIMARY KEY NOT NULL, object_id_ext INTEGER, doc_title "
        "VARCHAR(256), doc_type VARCHAR(256), doc_content INTEGER);"
        "INSERT INTO roles (rolename) VALUES ('vignette'), ('tutorial'), ('reffile'), "
        "('helpfile'), ('patcher');"
        "BEGIN;";
    bool ok = sqlite3_exec(db, schema, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* file = nullptr;
    sqlite3_stmt* object = nullptr;
    sqlite3_stmt* doc = nullptr;
    ok = ok &&
         sqlite3_prepare_v2(db, "INSERT INTO files (filename, validity) VALUES (?, ?)", -1, &file,
                            nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db,
                            "INSERT INTO objects (file_id_ext, name, role_id_ext) VALUES (?, ?, "
                            "(SELECT role_id FROM roles WHERE rolename = ?))",
                            -1, &object, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db, "INSERT INTO docs (object_id_ext, doc_content) VALUES (?, ?)", -1,
                            &doc, nullptr) == SQLITE_OK;
    for (const DocRow& r : rows) {
        if (!ok)
            break;
        sqlite3_bind_text(file, 1, r.filename.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(file, 2, r.validity);
        ok = sqlite3_step(file) == SQLITE_DONE;
        sqlite3_reset(file);
        sqlite3_bind_int64(object, 1, sqlite3_last_insert_rowid(db));
        sqlite3_bind_text(object, 2, r.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(object, 3, r.role.c_str(), -1, SQLITE_TRANSIENT);
        ok = ok && sqlite3_step(object) == SQLITE_DONE;
        sqlite3_reset(object);
        sqlite3_bind_int64(doc, 1, sqlite3_last_insert_rowid(db));
        sqlite3_bind_text(doc, 2, r.content.c_str(), -1, SQLITE_TRANSIENT);
        ok = ok && sqlite3_step(doc) == SQLITE_DONE;
        sqlite3_reset(doc);
    }
    sqlite3_finalize(file);
    sqlite3_finalize(object);
    sqlite3_finalize(doc);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The database file open through the "sqlite" bundle, and the runner that
// asks it as the window asks the file database (execstring_safe, the
// pattern and the role bound).
struct DocDb {
    explicit DocDb(const std::string& file)
    {
        db_open(gensym("docwindow-test"), file.c_str(), &db);
    }
    ~DocDb() { db_close(&db); }
    DocSearchRunner runner()
    {
        t_database* d = db;
        return [d](t_object** result, const char* sql, const char* pattern, const char* role) {
            const char* values[] = {pattern, role, nullptr};
            return (long)(intptr_t)object_method(d, gensym("execstring_safe"), (void*)sql,
                                                 (void*)result, (void*)values);
        };
    }
    t_database* db = nullptr;
};

// Locates files of that folder by name, as the search path would.
inline DocSearchLocator folder_locator(const std::string& folder)
{
    return [folder](const char* filename, std::string* url) {
        const std::string path = folder + "/" + filename;
        if (access(path.c_str(), F_OK) != 0)
            return false;
        *url = "file://" + docsearch_percent(path);
        return true;
    };
}

// Loads the "sqlite" bundle once, from the application folder.
inline bool load_sqlite_bundle()
{
    static const bool loaded = [] {
        if (!binary_serves_as_libkiv())
            return false;
        path_addnamed(PATHLIST_SEARCH, KIV_PLUGINS_DIR, 0, 0);
        t_database* probe = nullptr;
        db_open(gensym("probe"), nullptr, &probe);
        const bool made = probe != nullptr;
        db_close(&probe);
        return made;
    }();
    return loaded;
}
