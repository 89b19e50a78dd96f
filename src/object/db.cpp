// db.cpp: the database wrapper. Each function is one message to the outside
// "sqlite" object, its views or results; the wrapper keeps no state. Table
// and column names are checked and quoted, and types and constraints come
// from a fixed list, because they are the only words of a statement that a
// caller's text decides; every value is a bound parameter.

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/app_hooks.h"
#include "kiv/db.h"
#include "kiv/kernel.h"
#include "files/paths_internal.h"

namespace {

t_symbol* sym(const char* name) { return gensym(name); }

// Message answers come back pointer-wide even when they mean a number; intptr_t makes an integer
// of the same width before it is narrowed to long.
long as_long(void* answer) { return (long)(intptr_t)answer; }

// Accepts 1 to 255 ASCII letters, digits and underscores, not starting with a digit. A double
// quote cannot pass, which is why quoted() can wrap a name without escaping anything inside it.
bool valid_name(const char* name)
{
    if (!name || !*name || strlen(name) > 255)
        return false;
    if (!(isalpha((unsigned char)name[0]) || name[0] == '_'))
        return false;
    // The walk starts at the first character again, so the 0x80 test also covers it: in some
    // locales isalpha takes such bytes for letters.
    for (const char* p = name; *p; p++)
        if (!(isalnum((unsigned char)*p) || *p == '_') || (unsigned char)*p >= 0x80)
            return false;
    return true;
}

// Compares whole texts without regard to case. The lengths must agree first, so INT is not taken
// for the start of INTEGER. Spacing counts too: NOT NULL with two blanks between the words matches
// nothing.
bool same_words(const char* a, const char* b)
{
    return strlen(a) == strlen(b) && strncasecmp(a, b, strlen(b)) == 0;
}

// INTEGER, REAL and the others, or CHAR(n) and VARCHAR(n).
bool valid_type(const char* type)
{
    static const char* const kTypes[] = {"INTEGER", "INT",     "REAL",     "FLOAT", "DOUBLE",
                                         "TEXT",    "BLOB",    "NUMERIC",  "BOOLEAN",
                                         "DATE",    "DATETIME"};
    if (!type)
        return false;
    for (const char* t : kTypes)
        if (same_words(type, t))
            return true;
    // With VARCHAR(255), p points at 255), digits becomes 3, p[3] is the closing bracket and p[4]
    // the end, so the type passes. CHAR() has no digit and CHAR(123456) has six, so both fail. The
    // test for the end keeps further SQL from following a good type.
    for (const char* prefix : {"CHAR(", "VARCHAR("}) {
        size_t n = strlen(prefix);
        if (strncasecmp(type, prefix, n) != 0)
            continue;
        const char* p = type + n;
        size_t digits = 0;
        while (isdigit((unsigned char)p[digits]))
            digits++;
        if (digits >= 1 && digits <= 5 && p[digits] == ')' && p[digits + 1] == 0)
            return true;
    }
    return false;
}

bool valid_constraint(const char* constraint)
{
    static const char* const kConstraints[] = {
        "NOT NULL",     "UNIQUE",         "NOT NULL UNIQUE",      "UNIQUE NOT NULL",
        "PRIMARY KEY",  "PRIMARY KEY NOT NULL", "DEFAULT NULL",   "DEFAULT 0",
        "DEFAULT 1",    "DEFAULT ''",     "NOT NULL DEFAULT 0",   "NOT NULL DEFAULT ''",
        "COLLATE NOCASE"};
    for (const char* c : kConstraints)
        if (same_words(constraint, c))
            return true;
    return false;
}

std::string quoted(const char* name) { return std::string("\"") + name + "\""; }

// The values after a statement text, ended by a null pointer; most
// statements take a few, which need no allocation.
struct Values {
    // Room for 15 values and the closing null. From the sixteenth value on, the whole list lives
    // in the vector and data() switches to it. The pointer data() returns reaches into this struct
    // or its vector, so the struct must outlive the statement that uses it.
    const char* inline_values[16];
    std::vector<const char*> more;
    const char* const* data() const { return more.empty() ? inline_values : more.data(); }
};

// Gathers pointers, not texts, so the caller's strings must last until the statement has run. A
// null cannot stand for a value in the middle of the list, because the reading stops there.
void collect_values(va_list ap, Values* out)
{
    size_t n = 0;
    while (const char* v = va_arg(ap, const char*)) {
        // At n = 14 the fifteenth value still fits, leaving slot 15 for the null. At n = 15 the
        // test fails: the 15 collected pointers move to the vector and the sixteenth follows them.
        if (n + 1 < 16) {
            out->inline_values[n++] = v;
            continue;
        }
        if (out->more.empty())
            out->more.assign(out->inline_values, out->inline_values + n);
        out->more.push_back(v);
        n++;
    }
    if (out->more.empty())
        out->inline_values[n] = nullptr;
    else
        out->more.push_back(nullptr);
}

// Statements from the query and table functions meet here. A null database answers 0, like a
// success, and leaves result as it was, so a caller that wants rows should start with a null
// result.
long run(t_database* db, t_db_result** result, const char* sql, const char* const* values)
{
    if (!db)
        return 0;
    if (!sql || strlen(sql) >= DB_QUERY_MAX) {
        cpost("DB: Query Overrun!\n");
        return -1;
    }
    return as_long(object_method(db, sym("execstring"), sql, result, values));
}

// The log attribute is put back to what it was, not to 1, so a database that was already quiet
// stays quiet. No return lies between switching it off and restoring it, so a refused statement
// restores it too.
long run_silent(t_database* db, t_db_result** result, const char* sql, const char* const* values)
{
    if (!db)
        return 0;
    t_atom_long saved = object_attr_getlong(db, sym("log"));
    object_attr_setlong(db, sym("log"), 0);
    long err = run(db, result, sql, values);
    object_attr_setlong(db, sym("log"), saved);
    return err;
}

const char* value_of(t_db_result* result, long record, long field)
{
    if (!result)
        return nullptr;
    return (const char*)object_method(result, sym("valuebyindex"), (void*)(intptr_t)record,
                                      (void*)(intptr_t)field);
}

// All six numbers must be read; a date without a time yields three and fails. On failure d is left
// unset, so callers look at the answer before using it.
bool read_date(const char* text, t_datetime* d)
{
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!text || sscanf(text, "%4u-%2u-%2u %2u:%2u:%2u", &year, &month, &day, &hour, &minute,
                        &second) != 6)
        return false;
    *d = t_datetime{};
    d->year = year;
    d->month = month;
    d->day = day;
    d->hour = hour;
    d->minute = minute;
    d->second = second;
    return true;
}

}  // namespace

// Whatever *db holds on entry is freed first, so it must be null or a live database, not an
// uninitialised pointer. A null fullpath leaves out both file attributes and passes the name
// alone.
extern "C" KIV_API long db_open(t_symbol* dbname, const char* fullpath, t_database** db)
{
    if (!db)
        return -1;
    if (*db) {
        object_free(*db);
        *db = nullptr;
    }
    // Exactly enough: four atoms for the two file attributes and two for @db. Another attribute
    // needs a larger array.
    t_atom av[6];
    long ac = 0;
    std::string filename;
    if (fullpath) {
        char conformed[PATH_NAME_SIZE];
        if (path_nameconform(fullpath, conformed, 3, 1))
            strncpy_zero(conformed, fullpath, sizeof conformed);
        const char* colon = strchr(conformed, ':');
        if (!colon) {
            filename = conformed;
        } else {
            // With a volume named Data, Data:/a.db becomes /Volumes/Data/a.db; the same path on
            // the boot volume becomes /a.db.
            std::string volume(conformed, (size_t)(colon - conformed));
            // The one volume of this system is the root of the tree.
            if (volume == path_bootname())
                filename = colon + 1;
            else
                filename = "/Volumes/" + volume + (colon + 1);
        }
        atom_setsym(&av[ac++], sym("@rambased"));
        atom_setlong(&av[ac++], 0);
        atom_setsym(&av[ac++], sym("@filename"));
        atom_setsym(&av[ac++], gensym(filename.c_str()));
    }
    atom_setsym(&av[ac++], sym("@db"));
    atom_setsym(&av[ac++], dbname ? dbname : sym(""));
    *db = (t_database*)object_new_typed(sym("nobox"), sym("sqlite"), ac, av);
    return *db ? 0 : -1;
}

extern "C" KIV_API long db_close(t_database** db)
{
    if (db && *db) {
        object_free(*db);
        *db = nullptr;
    }
    return 0;
}

// The values after sql end with a null pointer, also when there are none. They are collected
// before va_end, and the Values object stays on this stack frame while run uses it.
extern "C" KIV_API long db_query(t_database* db, t_db_result** result, const char* sql, ...)
{
    va_list ap;
    va_start(ap, sql);
    Values values;
    collect_values(ap, &values);
    va_end(ap);
    return run(db, result, sql, values.data());
}

extern "C" KIV_API long db_query_silent(t_database* db, t_db_result** result, const char* sql, ...)
{
    va_list ap;
    va_start(ap, sql);
    Values values;
    collect_values(ap, &values);
    va_end(ap);
    return run_silent(db, result, sql, values.data());
}

// The answer is 0 even without a database, and id then keeps its old value.
extern "C" KIV_API long db_query_getlastinsertid(t_database* db, long* id)
{
    if (db && id)
        *id = as_long(object_method(db, sym("getlastinsertid")));
    return 0;
}

// The key column is named after the table without one final s: events gets event_id, and a table
// called s gets _id. SQLite makes an INTEGER PRIMARY KEY column the row id, so rows inserted
// without it are numbered automatically.
extern "C" KIV_API long db_query_table_new(t_database* db, const char* tablename)
{
    if (!valid_name(tablename)) {
        error("db: bad table name %.64s", tablename ? tablename : "(none)");
        return -1;
    }
    std::string singular = tablename;
    if (!singular.empty() && singular.back() == 's')
        singular.pop_back();
    std::string column = singular + "_id";
    // A table name can be within the limit while its column is not: 253 characters with no final s
    // become 256 with _id, so the derived name is checked as well.
    if (!valid_name(column.c_str())) {
        error("db: bad table name %.64s", tablename);
        return -1;
    }
    std::string sql = "CREATE TABLE IF NOT EXISTS " + quoted(tablename) + " ( " + quoted(column.c_str()) +
                      " INTEGER PRIMARY KEY NOT NULL )";
    const char* none[] = {nullptr};
    return run(db, nullptr, sql.c_str(), none);
}

// Each text is checked before it joins the statement, as in ALTER TABLE "events" ADD COLUMN "hits"
// INTEGER DEFAULT 0. Type and constraint go in unquoted, so their lists are what keeps other SQL
// out. The statement runs with logging off, but its error code still reaches the caller.
extern "C" KIV_API long db_query_table_addcolumn(t_database* db, const char* tablename,
                                                const char* columnname, const char* columntype,
                                                const char* constraint)
{
    if (!valid_name(tablename)) {
        error("db: bad table name %.64s", tablename ? tablename : "(none)");
        return -1;
    }
    if (!valid_name(columnname)) {
        error("db: bad column name %.64s", columnname ? columnname : "(none)");
        return -1;
    }
    if (!valid_type(columntype)) {
        error("db: column type %.64s is not one the database takes", columntype ? columntype : "(none)");
        return -1;
    }
    if (constraint && !valid_constraint(constraint)) {
        error("db: column constraint %.64s is not one the database takes", constraint);
        return -1;
    }
    std::string sql = "ALTER TABLE " + quoted(tablename) + " ADD COLUMN " + quoted(columnname) +
                      " " + columntype;
    if (constraint)
        sql += std::string(" ") + constraint;
    const char* none[] = {nullptr};
    return run_silent(db, nullptr, sql.c_str(), none);
}

extern "C" KIV_API long db_transaction_start(t_database* db)
{
    return db ? as_long(object_method(db, sym("starttransaction"))) : 0;
}

extern "C" KIV_API long db_transaction_end(t_database* db)
{
    return db ? as_long(object_method(db, sym("endtransaction"))) : 0;
}

extern "C" KIV_API long db_transaction_flush(t_database* db)
{
    return db ? as_long(object_method(db, sym("flush"))) : 0;
}

// *view is cleared before the database is tested, so after a failure the caller holds null and not
// an old view.
extern "C" KIV_API long db_view_create(t_database* db, const char* sql, t_db_view** view)
{
    if (!view)
        return -1;
    *view = nullptr;
    if (!db)
        return -1;
    // An absent query travels as a null symbol, so the method never reads
    // a word nobody passed.
    t_symbol* query = sql && *sql ? gensym(sql) : nullptr;
    *view = (t_db_view*)object_method(db, sym("createview"), query);
    return *view ? 0 : -1;
}

extern "C" KIV_API long db_view_remove(t_database* db, t_db_view** view)
{
    if (db && view && *view)
        object_method(db, sym("removeview"), *view);
    if (view)
        *view = nullptr;
    return 0;
}

// A null view still answers 0 and yields a null result, so the caller must test the result and not
// the code.
extern "C" KIV_API long db_view_getresult(t_db_view* view, t_db_result** result)
{
    if (!result)
        return -1;
    *result = view ? (t_db_result*)object_method(view, sym("getresult")) : nullptr;
    return 0;
}

extern "C" KIV_API long db_view_setquery(t_db_view* view, const char* query)
{
    if (!view)
        return -1;
    return object_attr_setsym(view, sym("query"), gensym(query ? query : ""));
}

// A null result counts as an empty one, so a loop over its records runs zero times.
extern "C" KIV_API long db_result_numrecords(t_db_result* result)
{
    return result ? as_long(object_method(result, sym("numrecords"))) : 0;
}

extern "C" KIV_API long db_result_numfields(t_db_result* result)
{
    return result ? as_long(object_method(result, sym("numfields"))) : 0;
}

extern "C" KIV_API char** db_result_nextrecord(t_db_result* result)
{
    return result ? (char**)object_method(result, sym("nextrecord")) : nullptr;
}

extern "C" KIV_API long db_result_reset(t_db_result* result)
{
    return result ? as_long(object_method(result, sym("reset"))) : 0;
}

extern "C" KIV_API long db_result_clear(t_db_result* result)
{
    return result ? as_long(object_method(result, sym("clear"))) : 0;
}

extern "C" KIV_API char* db_result_fieldname(t_db_result* result, long field)
{
    return result ? (char*)object_method(result, sym("fieldnamebyindex"), (void*)(intptr_t)field)
                  : nullptr;
}

extern "C" KIV_API char* db_result_string(t_db_result* result, long record, long field)
{
    return (char*)value_of(result, record, field);
}

// Reads the leading number of the stored text: 12.7 gives 12. A missing value and text without a
// number give 0, which looks the same as a stored 0.
extern "C" KIV_API long db_result_long(t_db_result* result, long record, long field)
{
    long value = 0;
    const char* text = value_of(result, record, field);
    if (!text || sscanf(text, "%ld", &value) != 1)
        return 0;
    return value;
}

extern "C" KIV_API float db_result_float(t_db_result* result, long record, long field)
{
    float value = 0;
    const char* text = value_of(result, record, field);
    if (!text || sscanf(text, "%f", &value) != 1)
        return 0;
    return value;
}

extern "C" KIV_API unsigned long db_result_datetimeinseconds(t_db_result* result, long record,
                                                            long field)
{
    t_datetime d;
    if (!read_date(value_of(result, record, field), &d))
        return 0;
    return app_hooks::systime_datetoseconds(&d);
}

// text needs room for 20 bytes: 8 digits of date, 6 of time, 5 separators and the ending zero.
// read_date takes the same layout back.
extern "C" KIV_API long db_util_datetostring(unsigned long seconds, char* text)
{
    if (!text)
        return 0;
    t_datetime d{};
    app_hooks::systime_secondstodate(seconds, &d);
    return snprintf(text, 20, "%4u-%02u-%02u %02u:%02u:%02u", (unsigned)d.year, (unsigned)d.month,
                    (unsigned)d.day, (unsigned)d.hour, (unsigned)d.minute, (unsigned)d.second);
}

extern "C" KIV_API unsigned long db_util_stringtodate(const char* text, unsigned long* seconds)
{
    t_datetime d;
    unsigned long value = read_date(text, &d) ? app_hooks::systime_datetoseconds(&d) : 0;
    if (seconds)
        *seconds = value;
    return value;
}
