/* db.h: the database wrapper. A database is an object of the outside class
   "sqlite"; a query answers with a "sqlite_result" whose records and fields
   count from 0 and whose values are text. Statement texts hold only the
   program's own words, names and numbers: every value travels as a
   parameter bound to a "?" of the statement, never inside its text. */
#ifndef KIV_DB_H
#define KIV_DB_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

typedef struct object t_database;
typedef struct object t_db_result;
typedef struct object t_db_view;

/* Longer statement texts are refused. */
enum { DB_QUERY_MAX = 4096 };

KIV_API long db_open(t_symbol* dbname, const char* fullpath, t_database** db);
KIV_API long db_close(t_database** db);
/* The values after the statement text are NUL-terminated strings, one for
   each "?" in order, ended by a null pointer. */
KIV_API long db_query(t_database* db, t_db_result** result, const char* sql, ...);
KIV_API long db_query_silent(t_database* db, t_db_result** result, const char* sql, ...);
KIV_API long db_query_getlastinsertid(t_database* db, long* id);
KIV_API long db_query_table_new(t_database* db, const char* tablename);
KIV_API long db_query_table_addcolumn(t_database* db, const char* tablename,
                                      const char* columnname, const char* columntype,
                                      const char* constraint);
KIV_API long db_transaction_start(t_database* db);
KIV_API long db_transaction_end(t_database* db);
KIV_API long db_transaction_flush(t_database* db);

KIV_API long db_view_create(t_database* db, const char* sql, t_db_view** view);
KIV_API long db_view_remove(t_database* db, t_db_view** view);
KIV_API long db_view_getresult(t_db_view* view, t_db_result** result);
KIV_API long db_view_setquery(t_db_view* view, const char* query);

KIV_API long db_result_numrecords(t_db_result* result);
KIV_API long db_result_numfields(t_db_result* result);
KIV_API char** db_result_nextrecord(t_db_result* result);
KIV_API long db_result_reset(t_db_result* result);
KIV_API long db_result_clear(t_db_result* result);
KIV_API char* db_result_fieldname(t_db_result* result, long field);
KIV_API char* db_result_string(t_db_result* result, long record, long field);
KIV_API long db_result_long(t_db_result* result, long record, long field);
KIV_API float db_result_float(t_db_result* result, long record, long field);
KIV_API unsigned long db_result_datetimeinseconds(t_db_result* result, long record, long field);

/* Date and time text "YYYY-MM-DD hh:mm:ss" of seconds since 1904, local
   time; the buffer holds at least 20 bytes. */
KIV_API long db_util_datetostring(unsigned long seconds, char* text);
KIV_API unsigned long db_util_stringtodate(const char* text, unsigned long* seconds);

/* The file database's metadata table, written as the result object's
   export to the file named by the first atom (a symbol), or without one to
   "exported-metadata.json" in the preferences folder. */
KIV_API void pathcache_exportmetadata(void* x, t_symbol* s, long ac, t_atom* av);

KIV_EXTERN_C_END

#endif
