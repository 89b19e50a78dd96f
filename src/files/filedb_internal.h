// filedb_internal.h: the file database, an SQLite index of the search path
// (module `pathcache`): the store, the indexer, the documentation harvest
// and the searches share these.
#pragma once

#include <initializer_list>
#include <string>

#include "kiv/base.h"
#include "kiv/db.h"

// The schema this edition writes; any other in a file is rebuilt.
#define PATHCACHE_SCHEMA_VERSION "6.1.0"

extern "C" {
// ---- the store ----
void pathcache_init(void);
short pathcache_getfilepath(char* name, short* path, char* fullname);
void pathcache_new(void);
long pathcache_update(void);
void pathcache_create_schema(void);
void pathcache_reset(void);
void pathcache_dump(void* x, t_symbol* s, long ac, t_atom* av);
void pathcache_dumptable(short path, const char* base, const char* table);
void pathcache_db_log(void* x, t_symbol* s, long ac, t_atom* av);
void pathcache_free(void);
// The rooted native path of the database file, empty before the store has
// chosen it (object-name completion opens it).
const char* pathcache_nativefilepath(void);

// ---- the indexer ----
short pathcache_addfolder(short path);
short pathcache_removefolder(short path, short recursive);
long pathcache_gettypekey(const char* type, const char* suffix, const char* description);
long pathcache_role_define(t_symbol* role, long showsuffix);
void pathcache_db_filter(void* x, t_symbol* s, long ac, t_atom* av);
void pathcache_flushorphans(void);
void pathcache_object_addinternal(void* x, t_symbol* s, long ac, t_atom* av);
void pathcache_addvirtual(void* x, t_symbol* s, long ac, t_atom* av);
void pathcache_object_addvirtual_qfn(void);
long pathcache_object_typed(void* x, t_symbol* name);
void pathcache_addfolder_qfn(void* q);

// ---- metadata and documents ----
void pathcache_addmetadata(void* x, t_symbol* s, long ac, t_atom* av);
void pathcache_addobjectmetadata(void* x, t_symbol* s, long ac, t_atom* av);
long pathcache_update_metadata_summary(void* x, t_atom_long object_id);
void pathcache_importmetadata(void* x, t_symbol* s, long ac, t_atom* av);

// ---- searches ----
long pathcache_db_simpledocsearch(void* x, t_symbol* s, long ac, t_atom* av);
long pathcache_db_search(void* x, t_symbol* s, long ac, t_atom* av);
}  // extern "C"

// ---- shared within the module ----

// The database object, or null while the store is off.
t_object* pathcache_db(void);
bool pathcache_freeing(void);
bool pathcache_ready(void);
// Runs one statement with its values bound: 0, or the error code.
long pathcache_sql(t_object** result, const char* sql, std::initializer_list<const char*> values);
// The same through execstring_safe (statements that only read).
long pathcache_sql_safe(t_object** result, const char* sql,
                        std::initializer_list<const char*> values);
// An INSERT of one row: its row ID, or 0 when it failed. The statement and
// its ID are one step, so no thread reads another's ID.
long pathcache_insert(const char* sql, std::initializer_list<const char*> values);
void pathcache_begin(void);
void pathcache_end(void);
// How many statements threads other than this one have run so far.
unsigned long pathcache_others_statements(void);

// The validity marks of an update pass. At its start every present file is
// unconfirmed (reads 0); the pass confirms or scans folder after folder and
// its end marks what is left gone. See filedb_index.cpp for how the marks
// are kept.
void pathcache_marks_begin(void);
// The pass's thread takes the marks over.
void pathcache_marks_claim(void);
// Called before every statement: makes the rows read what the marks say
// for any thread but the pass's.
void pathcache_marks_settle(void);
// The end of a pass: what is still unconfirmed reads -1.
void pathcache_marks_finish(void);
// A pass that ends early or never starts: the rows keep reading 0.
void pathcache_marks_abandon(void);
// The role table's ID of a role (0 when it has none) and its suffix flag.
long pathcache_role_id(t_symbol* role, long* showsuffix = nullptr);
// A LIKE pattern matching the name exactly, with ESCAPE '#'.
std::string pathcache_escape(const char* name);
// "%4u-%02u-%02u %02u:%02u:%02u" of seconds since 1904.
void pathcache_datetostring(uint64_t seconds, char* buffer, size_t size);

// The harvests, on the indexer's threads.
void pathcache_harvest_xml(const char* filename, short path, long object_id, t_symbol* object_name,
                           t_symbol* kind);
void pathcache_harvest_json(const char* filename, short path, long object_id, t_symbol* object_name,
                            t_symbol* kind);
// Stores a document's text under its title, kind and object.
void pathcache_addcontent(const char* title, const char* type, long object_id, const char* text);
// End of a pass: binds harvested rows and refreshes the summaries.
void pathcache_bind_metadata(void);
void pathcache_metadata_dequeue(void);
// Forgets the queued metadata records (closing the store).
void pathcache_metadata_clear(void);

// Test hooks. A held gate makes the update pass wait before its first
// folder; the scan hook runs before each entry of a folder is entered.
void pathcache_test_holdgate(bool held);
void pathcache_test_setscanhook(void (*fn)(short path, const char* name, void* data), void* data);
// Milliseconds the pass rests after every third folder it reads.
void pathcache_test_setpause(long ms);
// Waits for the running update pass and add-folder run to end.
void pathcache_test_wait(void);
// Runs the queued folder additions at once on this thread.
void pathcache_test_runaddfolders(void);
// Forgets everything, closing the database object (between tests).
void pathcache_test_close(void);
