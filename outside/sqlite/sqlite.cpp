// sqlite.cpp: the outside database classes over SQLite 3. "sqlite" holds one
// database (a file, or memory when "rambased"), "sqlite_result" the records
// of one query as text, "sqlite_view" a query kept to be run again.
// "execstring" runs exactly one statement and binds every value given to
// the statement's placeholders as text: values never become SQL text, and
// the "log" attribute writes statements only, never values. One connection
// serves every thread: each message holds the object's lock for one
// statement, so transactions nest by count across threads and a thread
// waits at most one statement for another.

#include <sqlite3.h>

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kiv/kernel.h"

namespace {

// Both execstring messages go through execute, which takes a prepared statement from the cache or
// makes one, checks and binds the values, runs it to its end and resets it, all under the
// database's lock. Rows are copied out whole into a ResultData, so a result needs neither the
// statement nor the database afterwards. A view holds just its query text and a pointer to its
// database, while the database lists its views, so each side can unhook itself from the other when
// freed. The transaction messages share one depth counter, and only the outermost start and end
// reach SQLite.
t_class* s_sqlite_class = nullptr;
t_class* s_result_class = nullptr;
t_class* s_view_class = nullptr;

struct t_sqlite_view;

// Prepared statements by text, kept so that a statement run again skips
// the parse; a cache that grows past this is emptied.
constexpr size_t kCacheMax = 64;

// The C++ members of a database sit here behind a pointer because object_alloc is given a class of
// plain memory and runs no constructors. sqlite_new makes this with new, and sqlite_free deletes
// it last.
struct SqliteState {
    // Keyed by a view of the entry's own copy of the text, so a lookup
    // copies nothing.
    struct Cached {
        std::string text;
        sqlite3_stmt* stmt;
    };
    // Each entry lives on the heap so that its text stays at one address when the map rehashes;
    // the keys point into that text. Destroying an entry does not finalize its statement, so
    // entries must go through forget_statements.
    std::unordered_map<std::string_view, std::unique_ptr<Cached>> statements;
    // The views still attached to this database. A view freed earlier takes itself off the list,
    // and sqlite_free frees the ones that remain.
    std::vector<t_sqlite_view*> views;
    // Held from the lookup of a statement to its reset, so no other thread can rebind, step or
    // finalize it midway.
    std::recursive_mutex lock;
};

struct t_sqlite {
    t_object ob;
    t_atom_long rambased;
    t_symbol* filename;
    // Filled by the attribute called "db"; the field named db below is the open connection, not
    // this name.
    t_symbol* dbname;
    t_atom_long log;
    t_atom_long changenotification;
    sqlite3* db;
    long depth;  // transactions started and not yet ended
    SqliteState* state;
};

// Cells are stored record after record, so record j, field i is cell j * fields + i. With two
// fields and the records ("a", NULL) and ("bc", ""), the arena holds a, NUL, b, c, NUL, NUL and
// the offsets are 0, -1, 2, 5. Offsets are collected first because the arena may move while it
// grows, which would break pointers taken early.
struct ResultData {
    std::vector<std::string> names;
    std::string arena;               // every value, each followed by a NUL
    std::vector<ptrdiff_t> offsets;  // per cell into the arena; -1 for NULL
    std::vector<char*> cells;        // record after record, made at the end
    long fields = 0;
    long records = 0;
};

struct t_sqlite_result {
    t_object ob;
    ResultData* data;
    // Index of the record that nextrecord hands out next; it equals the record count once all have
    // been read.
    long cursor;
};

struct t_sqlite_view {
    t_object ob;
    t_sqlite* owner;
    t_symbol* query;
};

// ---- results ----

void result_free(t_sqlite_result* r) { delete r->data; }

long result_numrecords(t_sqlite_result* r) { return r->data ? r->data->records : 0; }

long result_numfields(t_sqlite_result* r) { return r->data ? r->data->fields : 0; }

// Hands out one record as an array of numfields pointers, with a null pointer for each NULL value,
// then moves the cursor on. The array belongs to the result and lasts until the result is cleared,
// imported into or freed.
char** result_nextrecord(t_sqlite_result* r)
{
    // A statement without columns has no cells, so the fields test keeps the index below from
    // reaching into an empty vector.
    if (!r->data || r->cursor >= r->data->records || r->data->fields == 0)
        return nullptr;
    // With three fields and the cursor at 2, this is the address of cell 6, and the cursor becomes
    // 3.
    return &r->data->cells[(size_t)(r->cursor++ * r->data->fields)];
}

long result_reset(t_sqlite_result* r)
{
    r->cursor = 0;
    return 0;
}

// Drops the records and the field names alike, so numfields is 0 afterwards too. Pointers handed
// out earlier by nextrecord, fieldnamebyindex or valuebyindex no longer hold.
long result_clear(t_sqlite_result* r)
{
    if (r->data)
        *r->data = ResultData();
    r->cursor = 0;
    return 0;
}

// Gives a pointer into the result's own string, valid even for an empty name, where it points at
// the closing NUL.
char* result_fieldname(t_sqlite_result* r, long field)
{
    if (!r->data || field < 0 || field >= r->data->fields)
        return nullptr;
    return &r->data->names[(size_t)field][0];
}

// Null means either an index out of range or an SQL NULL, so a caller that must tell them apart
// has to check the counts first. The cursor is neither used nor moved.
char* result_value(t_sqlite_result* r, long record, long field)
{
    if (!r->data || record < 0 || record >= r->data->records || field < 0 ||
        field >= r->data->fields)
        return nullptr;
    return r->data->cells[(size_t)(record * r->data->fields + field)];
}

// ---- export and import ----
// A result travels as JSON: {"fields": [names], "records": [[values]]}, each
// value a string or null. Escaping covers quote, backslash, the control
// characters, "<" and the two line separators JavaScript rejects in strings,
// so the file can be read by any strict reader or embedded in a page.

void json_string(std::string* out, const char* s)
{
    out->push_back('"');
    for (const unsigned char* p = (const unsigned char*)s; *p; p++) {
        char buf[8];
        if (*p == '"' || *p == '\\') {
            out->push_back('\\');
            out->push_back((char)*p);
        } else if (*p < 0x20 || *p == '<') {
            snprintf(buf, sizeof buf, "\\u%04x", *p);
            out->append(buf);
        } else if (p[0] == 0xe2 && p[1] == 0x80 && (p[2] == 0xa8 || p[2] == 0xa9)) {
            // These are the three UTF-8 bytes of U+2028 and U+2029. Looking ahead to p[1] and p[2]
            // stays within the string, since the closing NUL fails a comparison and ends the test
            // early.
            out->append(p[2] == 0xa8 ? "\\u2028" : "\\u2029");
            // Two bytes are skipped here and the loop's own step skips the third.
            p += 2;
        } else {
            out->push_back((char)*p);
        }
    }
    out->push_back('"');
}

// Through the one writer of users' files, so a failure leaves the old file
// whole. The name is a full path.
bool write_whole(const char* name, const void* data, size_t size)
{
    return path_replacefilecontent(name, 0, (const char*)data, (long)size, 0) == 0;
}

long result_export(t_sqlite_result* r, t_symbol* filename)
{
    if (!filename || !*filename->name)
        return -1;
    std::string out = "{\n\t\"fields\" : [";
    // A result without data is written as one with no fields and no records, a form that
    // parse_result accepts.
    const long fields = r->data ? r->data->fields : 0;
    const long records = r->data ? r->data->records : 0;
    for (long i = 0; i < fields; i++) {
        out += i ? ", " : " ";
        json_string(&out, r->data->names[(size_t)i].c_str());
    }
    out += " ],\n\t\"records\" : [";
    for (long j = 0; j < records; j++) {
        out += j ? ",\n\t\t[" : "\n\t\t[";
        for (long i = 0; i < fields; i++) {
            out += i ? ", " : " ";
            const char* v = r->data->cells[(size_t)(j * fields + i)];
            if (v)
                json_string(&out, v);
            else
                out += "null";
        }
        out += " ]";
    }
    out += records ? "\n\t]\n}\n" : " ]\n}\n";
    if (!write_whole(filename->name, out.data(), out.size())) {
        object_error(&r->ob, "can't write %s", filename->name);
        return -1;
    }
    return 0;
}

// Reads just the part of JSON that export writes: objects with known keys, arrays, strings and
// null. Numbers and booleans are refused. Every read is checked against end, and after a failure p
// may stand in the middle of a token, so the caller has to give up the whole parse.
struct JsonReader {
    const char* p;
    const char* end;
    void skip()
    {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            p++;
    }
    // Skips white space and consumes c only if it comes next. Otherwise p stays on the character
    // found, so another take can try a different one.
    bool take(char c)
    {
        skip();
        if (p < end && *p == c) {
            p++;
            return true;
        }
        return false;
    }
    // Appends one code point as one to four bytes of UTF-8. U+00E9 takes the second branch: 0xc0 |
    // 3 and 0x80 | 0x29 give the bytes c3 a9.
    static void put_utf8(std::string* out, unsigned long c)
    {
        if (c < 0x80) {
            out->push_back((char)c);
        } else if (c < 0x800) {
            out->push_back((char)(0xc0 | (c >> 6)));
            out->push_back((char)(0x80 | (c & 0x3f)));
        } else if (c < 0x10000) {
            out->push_back((char)(0xe0 | (c >> 12)));
            out->push_back((char)(0x80 | ((c >> 6) & 0x3f)));
            out->push_back((char)(0x80 | (c & 0x3f)));
        } else {
            out->push_back((char)(0xf0 | (c >> 18)));
            out->push_back((char)(0x80 | ((c >> 12) & 0x3f)));
            out->push_back((char)(0x80 | ((c >> 6) & 0x3f)));
            out->push_back((char)(0x80 | (c & 0x3f)));
        }
    }
    // Reads exactly four hex digits in either case, so the value is at most 0xffff. The length is
    // checked once up front, which is why the loop can read without testing end.
    bool hex4(unsigned long* v)
    {
        if (end - p < 4)
            return false;
        *v = 0;
        for (int i = 0; i < 4; i++) {
            char c = *p++;
            *v <<= 4;
            if (c >= '0' && c <= '9')
                *v |= (unsigned long)(c - '0');
            else if (c >= 'a' && c <= 'f')
                *v |= (unsigned long)(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                *v |= (unsigned long)(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }
    // A string, or null (null sets *isnull).
    bool value(std::string* out, bool* isnull)
    {
        skip();
        *isnull = false;
        if (end - p >= 4 && !strncmp(p, "null", 4)) {
            p += 4;
            *isnull = true;
            return true;
        }
        if (p >= end || *p != '"')
            return false;
        p++;
        while (p < end && *p != '"') {
            // JSON allows control characters in strings only as escapes, so a raw newline or tab
            // ends the parse.
            if ((unsigned char)*p < 0x20)
                return false;
            if (*p != '\\') {
                out->push_back(*p++);
                continue;
            }
            if (++p >= end)
                return false;
            char e = *p++;
            switch (e) {
            case '"': case '\\': case '/': out->push_back(e); break;
            case 'b': out->push_back('\b'); break;
            case 'f': out->push_back('\f'); break;
            case 'n': out->push_back('\n'); break;
            case 'r': out->push_back('\r'); break;
            case 't': out->push_back('\t'); break;
            case 'u': {
                unsigned long c = 0;
                if (!hex4(&c))
                    return false;
                // A code point above U+FFFF is written as a high and a low surrogate, two escapes
                // in a row. A high one without its low partner is refused, and so is a low one on
                // its own.
                if (c >= 0xd800 && c < 0xdc00) {
                    unsigned long lo = 0;
                    if (end - p < 6 || p[0] != '\\' || p[1] != 'u')
                        return false;
                    p += 2;
                    if (!hex4(&lo) || lo < 0xdc00 || lo > 0xdfff)
                        return false;
                    c = 0x10000 + ((c - 0xd800) << 10) + (lo - 0xdc00);
                } else if (c >= 0xdc00 && c < 0xe000) {
                    return false;
                }
                if (c == 0)
                    return false;  // values are NUL-terminated texts
                put_utf8(out, c);
                break;
            }
            default: return false;
            }
        }
        if (p >= end)
            return false;
        p++;
        return true;
    }
    // Matches a key and its colon. The key is read as any other string, so an escaped spelling of
    // the same name matches too.
    bool key(const char* want)
    {
        std::string k;
        bool isnull = false;
        return value(&k, &isnull) && !isnull && k == want && take(':');
    }
};

// Fills d as it reads, so d is half filled when this returns false and must then be thrown away.
// The two keys must come in the order export writes them, with none in between.
bool parse_result(const std::string& text, ResultData* d)
{
    JsonReader in{text.data(), text.data() + text.size()};
    if (!in.take('{') || !in.key("fields") || !in.take('['))
        return false;
    // The closing bracket is tried first so that an empty list is accepted; after that each comma
    // must be followed by a value, so a trailing comma fails.
    if (!in.take(']')) {
        do {
            std::string name;
            bool isnull = false;
            if (!in.value(&name, &isnull) || isnull)
                return false;
            d->names.push_back(name);
        } while (in.take(','));
        if (!in.take(']'))
            return false;
    }
    d->fields = (long)d->names.size();
    if (!in.take(',') || !in.key("records") || !in.take('['))
        return false;
    if (!in.take(']')) {
        do {
            if (!in.take('['))
                return false;
            long n = 0;
            if (!in.take(']')) {
                do {
                    std::string v;
                    bool isnull = false;
                    if (!in.value(&v, &isnull))
                        return false;
                    if (isnull) {
                        d->offsets.push_back(-1);
                    } else {
                        d->offsets.push_back((ptrdiff_t)d->arena.size());
                        d->arena += v;
                        d->arena.push_back(0);
                    }
                    n++;
                } while (in.take(','));
                if (!in.take(']'))
                    return false;
            }
            // Cells are found by multiplying with the field count, so one short or long record
            // would shift all those after it.
            if (n != d->fields)
                return false;
            d->records++;
        } while (in.take(','));
        if (!in.take(']'))
            return false;
    }
    if (!in.take('}'))
        return false;
    // White space may follow the last brace, anything else makes the file invalid.
    in.skip();
    if (in.p != in.end)
        return false;
    // The arena has its final size here, so addresses inside it can be taken.
    d->cells.reserve(d->offsets.size());
    for (ptrdiff_t at : d->offsets)
        d->cells.push_back(at < 0 ? nullptr : &d->arena[(size_t)at]);
    return true;
}

// Replaces the result's records with a file's; a file that does not parse
// whole leaves the result empty.
long result_import(t_sqlite_result* r, t_symbol* filename)
{
    if (!r->data)
        r->data = new ResultData;
    *r->data = ResultData();
    r->cursor = 0;
    // The old records are already gone at this point, so a missing name or a file that can't be
    // opened leaves the result empty as well.
    if (!filename || !*filename->name)
        return -1;
    FILE* f = fopen(filename->name, "rb");
    if (!f) {
        object_error(&r->ob, "can't read %s", filename->name);
        return -1;
    }
    std::string text;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    fclose(f);
    ResultData d;
    if (!parse_result(text, &d)) {
        object_error(&r->ob, "%s is not an exported result", filename->name);
        return -1;
    }
    *r->data = std::move(d);
    return 0;
}

void* result_new(t_symbol*, long, t_atom*)
{
    auto* r = (t_sqlite_result*)object_alloc(s_result_class);
    if (r)
        r->data = new ResultData;
    return r;
}

// ---- statements ----

bool blank_tail(const char* tail)
{
    // White space and further semicolons may follow the statement. "SELECT 1; ;" passes, while
    // "SELECT 1; -- note" is refused, since a comment after the semicolon counts as more text.
    for (; tail && *tail; tail++)
        if (!isspace((unsigned char)*tail) && *tail != ';')
            return false;
    return true;
}

// Finalizes before clearing, because the map knows nothing of SQLite's memory. It must run with no
// statement in use and before the connection is closed.
void forget_statements(t_sqlite* x)
{
    for (auto& entry : x->state->statements)
        sqlite3_finalize(entry.second->stmt);
    x->state->statements.clear();
}

// Returns a statement that the cache owns: callers reset it but never finalize it. The lookup
// compares the exact text, so two spellings of one query take two entries. Call it with the lock
// held and the connection open.
sqlite3_stmt* statement_for(t_sqlite* x, const char* sql)
{
    auto found = x->state->statements.find(std::string_view(sql));
    if (found != x->state->statements.end())
        return found->second->stmt;
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(x->db, sql, -1, &stmt, &tail) != SQLITE_OK) {
        object_error(&x->ob, "can't prepare statement: %s", sqlite3_errmsg(x->db));
        return nullptr;
    }
    // SQLite reports success but gives no statement for text that is empty or holds only comments.
    if (!stmt) {
        object_error(&x->ob, "the statement text holds no statement");
        return nullptr;
    }
    if (!blank_tail(tail)) {
        // One statement per call: a second one hidden behind the first is
        // never run.
        sqlite3_finalize(stmt);
        object_error(&x->ob, "the statement text holds more than one statement");
        return nullptr;
    }
    // The new statement is not in the map yet, so emptying the cache here leaves it alive.
    if (x->state->statements.size() >= kCacheMax)
        forget_statements(x);
    // The entry gets its own copy of the text, as the caller's buffer may not outlive this call.
    // The key is taken from that copy, and moving the unique_ptr into the map does not move the
    // text.
    auto cached = std::make_unique<SqliteState::Cached>(SqliteState::Cached{sql, stmt});
    std::string_view key(cached->text);
    x->state->statements.emplace(key, std::move(cached));
    return stmt;
}

// Runs the statement to its end and copies each row, leaving the last step's code in *rc. A result
// is returned even if a step failed, so the caller must look at *rc and free it; null comes back
// only when the allocation fails.
t_sqlite_result* read_rows(t_sqlite* x, sqlite3_stmt* stmt, int* rc)
{
    auto* r = (t_sqlite_result*)object_alloc(s_result_class);
    if (!r) {
        *rc = SQLITE_NOMEM;
        return nullptr;
    }
    r->data = new ResultData;
    ResultData& d = *r->data;
    d.fields = sqlite3_column_count(stmt);
    for (long i = 0; i < d.fields; i++) {
        const char* name = sqlite3_column_name(stmt, (int)i);
        d.names.emplace_back(name ? name : "");
    }
    while ((*rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int i = 0; i < (int)d.fields; i++) {
            // Asking for text makes SQLite convert numbers to text. The byte count further down
            // has to be asked for after this, so that it measures the converted form.
            const unsigned char* text = sqlite3_column_text(stmt, i);
            // A NULL value has no text and is marked by -1, which keeps it apart from an empty
            // string, stored as a lone NUL.
            if (!text) {
                d.offsets.push_back(-1);
                continue;
            }
            d.offsets.push_back((ptrdiff_t)d.arena.size());
            d.arena.append((const char*)text, (size_t)sqlite3_column_bytes(stmt, i));
            d.arena.push_back(0);
        }
        d.records++;
    }
    // The addresses are taken only now that no row can make the arena grow and move.
    d.cells.reserve(d.offsets.size());
    for (ptrdiff_t at : d.offsets)
        d.cells.push_back(at < 0 ? nullptr : &d.arena[(size_t)at]);
    (void)x;
    return r;
}

// Returns 0 on success and -1 on failure. The values end at the first null pointer, so an SQL NULL
// can't be passed as a value, and a null array means no values. With result null the rows are
// stepped through and dropped.
long execute(t_sqlite* x, const char* sql, t_object** result, const char* const* values,
             bool readonly)
{
    // Cleared before any check, so the caller finds null here after every early return.
    if (result)
        *result = nullptr;
    if (!x->db || !sql)
        return -1;
    std::lock_guard<std::recursive_mutex> hold(x->state->lock);
    sqlite3_stmt* stmt = statement_for(x, sql);
    if (!stmt)
        return -1;
    if (readonly && !sqlite3_stmt_readonly(stmt)) {
        object_error(&x->ob, "execstring_safe runs statements that only read");
        return -1;
    }
    int given = 0;
    while (values && values[given])
        given++;
    // SQLite gives the highest placeholder number, not how many placeholders the text shows: "?1"
    // used twice takes one value.
    const int wanted = sqlite3_bind_parameter_count(stmt);
    if (given != wanted) {
        object_error(&x->ob, "the statement takes %d values, %d given", wanted, given);
        return -1;
    }
    for (int i = 0; i < given; i++) {
        // Placeholders count from 1 and the values from 0. SQLITE_TRANSIENT has SQLite copy the
        // text during the call.
        if (sqlite3_bind_text(stmt, i + 1, values[i], -1, SQLITE_TRANSIENT) != SQLITE_OK) {
            object_error(&x->ob, "can't bind value %d: %s", i + 1, sqlite3_errmsg(x->db));
            sqlite3_clear_bindings(stmt);
            return -1;
        }
    }
    if (x->log)
        object_post(&x->ob, "%s", sql);
    int rc = SQLITE_DONE;
    t_sqlite_result* r = nullptr;
    if (result) {
        r = read_rows(x, stmt, &rc);
    } else {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
    }
    long err = 0;
    // The error text is read before the reset below, while it still belongs to the failed step.
    // Rows collected up to the failure are thrown away, so a caller never gets part of a result.
    if (rc != SQLITE_DONE) {
        object_error(&x->ob, "statement failed: %s", sqlite3_errmsg(x->db));
        if (r)
            object_free(r);
        r = nullptr;
        err = -1;
    }
    // The statement stays in the cache, so it must be reset before it can be bound again, which
    // also ends its hold on the tables it read. Clearing the bindings frees the copied values.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (result)
        *result = (t_object*)r;
    return err;
}

long sqlite_execstring(t_sqlite* x, const char* sql, t_object** result, const char* const* values)
{
    return execute(x, sql, result, values, false);
}

// For statements built from what a user typed: only reading ones run.
long sqlite_execstring_safe(t_sqlite* x, const char* sql, t_object** result,
                            const char* const* values)
{
    return execute(x, sql, result, values, true);
}

// Runs a fixed text outside the statement cache. It takes no lock itself; the transaction messages
// call it with the lock already held.
long run_plain(t_sqlite* x, const char* sql)
{
    if (!x->db)
        return -1;
    char* message = nullptr;
    if (sqlite3_exec(x->db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        object_error(&x->ob, "%s failed: %s", sql, message ? message : "");
        sqlite3_free(message);
        return -1;
    }
    return 0;
}

// The number is returned inside the pointer and must not be followed. It belongs to the
// connection, so an insert by another thread in between changes it.
void* sqlite_getlastinsertid(t_sqlite* x)
{
    std::lock_guard<std::recursive_mutex> hold(x->state->lock);
    return (void*)(intptr_t)(x->db ? sqlite3_last_insert_rowid(x->db) : 0);
}

// Only the first start sends BEGIN: start, start, end, end moves the depth 1, 2, 1, 0 and gives
// one BEGIN and one COMMIT. If BEGIN fails the depth returns to 0, so the next start tries again.
long sqlite_starttransaction(t_sqlite* x)
{
    std::lock_guard<std::recursive_mutex> hold(x->state->lock);
    if (x->depth++ > 0)
        return 0;
    long err = run_plain(x, "BEGIN");
    if (err)
        x->depth = 0;
    return err;
}

// An end without a start is ignored and reported as success, and the depth never falls below zero.
long sqlite_endtransaction(t_sqlite* x)
{
    std::lock_guard<std::recursive_mutex> hold(x->state->lock);
    if (x->depth <= 0)
        return 0;
    if (--x->depth > 0)
        return 0;
    return run_plain(x, "COMMIT");
}

// Commits what has been done so far and opens a new transaction at once. The depth is kept, so the
// ends still owed by the callers match up as before. Outside a transaction there is nothing to do.
long sqlite_flush(t_sqlite* x)
{
    std::lock_guard<std::recursive_mutex> hold(x->state->lock);
    if (x->depth <= 0)
        return 0;
    long err = run_plain(x, "COMMIT");
    if (!err)
        err = run_plain(x, "BEGIN");
    if (err)
        x->depth = 0;
    return err;
}

// A copy of the whole database beside its file, taken through the engine
// so that it is consistent even with a transaction open. The copy is made in
// memory and put in place by the one writer of users' files.
long sqlite_create_backup(t_sqlite* x)
{
    if (!x->db || x->rambased || !x->filename || !*x->filename->name)
        return -1;
    std::lock_guard<std::recursive_mutex> hold(x->state->lock);
    std::string target = std::string(x->filename->name) + ".backup";
    sqlite3* copy = nullptr;
    long err = -1;
    if (sqlite3_open(":memory:", &copy) == SQLITE_OK) {
        if (sqlite3_backup* b = sqlite3_backup_init(copy, "main", x->db, "main")) {
            // -1 copies all pages in one step; finish then reports an error from that step as
            // well.
            sqlite3_backup_step(b, -1);
            err = sqlite3_backup_finish(b) == SQLITE_OK ? 0 : -1;
        }
    }
    // An empty database serialises to no bytes at all, and no memory.
    sqlite3_int64 size = 0;
    unsigned char* bytes = err ? nullptr : sqlite3_serialize(copy, "main", &size, 0);
    if (err || (!bytes && size > 0) || !write_whole(target.c_str(), bytes, (size_t)size))
        err = -1;
    sqlite3_free(bytes);
    sqlite3_close(copy);
    if (err)
        object_error(&x->ob, "can't back up to %s", target.c_str());
    return err;
}

// ---- views ----

void view_free(t_sqlite_view* v)
{
    // A view whose database is being freed has had its owner cleared and must not touch the list.
    if (!v->owner)
        return;
    auto& views = v->owner->state->views;
    for (auto it = views.begin(); it != views.end(); ++it) {
        if (*it == v) {
            views.erase(it);
            break;
        }
    }
}

// Runs the query afresh on each call and hands the new result to the caller, as the view keeps no
// reference to it. Null means no database, an empty query or a failed statement.
void* view_getresult(t_sqlite_view* v)
{
    if (!v->owner || !v->query || !*v->query->name)
        return nullptr;
    t_object* result = nullptr;
    // An empty list of values, so a query with placeholders is refused by the count check in
    // execute.
    const char* none[] = {nullptr};
    if (sqlite_execstring(v->owner, v->query->name, &result, none))
        return nullptr;
    return result;
}

void* sqlite_createview(t_sqlite* x, t_symbol* query)
{
    auto* v = (t_sqlite_view*)object_alloc(s_view_class);
    if (!v)
        return nullptr;
    v->owner = x;
    v->query = query ? query : gensym("");
    x->state->views.push_back(v);
    return v;
}

// Frees the view only if this database lists it. The search compares pointers without following
// them, and the loop must end right after object_free, because view_free has just changed the list
// being walked.
long sqlite_removeview(t_sqlite* x, t_sqlite_view* v)
{
    for (t_sqlite_view* kept : x->state->views) {
        if (kept == v) {
            object_free(v);  // leaves the list itself
            return 0;
        }
    }
    return -1;
}

// ---- the database ----

void sqlite_free(t_sqlite* x)
{
    if (x->state) {
        // The list is taken away and each owner cleared first, so that view_free does not erase
        // from the vector while this loop walks it.
        std::vector<t_sqlite_view*> views;
        views.swap(x->state->views);
        for (t_sqlite_view* v : views) {
            v->owner = nullptr;
            object_free(v);
        }
        // sqlite3_close refuses to close a connection that still has unfinalized statements, so
        // the cache is emptied first.
        forget_statements(x);
    }
    if (x->db) {
        std::lock_guard<std::recursive_mutex> hold(x->state->lock);
        // Closing would roll back an open transaction; this commits it, however deep the starts
        // were nested.
        if (x->depth > 0)
            sqlite3_exec(x->db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(x->db);
    }
    delete x->state;
}

void* sqlite_new(t_symbol*, long ac, t_atom* av)
{
    auto* x = (t_sqlite*)object_alloc(s_sqlite_class);
    if (!x)
        return nullptr;
    // Defaults come before the attribute arguments, which may replace them. As rambased starts at
    // 1, a filename alone still gives a database in memory; a file needs rambased 0 as well.
    x->rambased = 1;
    x->filename = gensym("");
    x->dbname = gensym("");
    // Made before anything can fail, as sqlite_free uses it on the error path below.
    x->state = new SqliteState;
    attr_args_process(x, (short)ac, av);
    const bool in_memory = x->rambased || !x->filename || !*x->filename->name;
    const char* where = in_memory ? ":memory:" : x->filename->name;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    flags |= SQLITE_OPEN_FULLMUTEX;
    // SQLite usually gives a handle even when opening fails. It supplies the message and still has
    // to be closed, which object_free does through sqlite_free.
    if (sqlite3_open_v2(where, &x->db, flags, nullptr) != SQLITE_OK) {
        object_error(&x->ob, "can't open database %s: %s", where,
                     x->db ? sqlite3_errmsg(x->db) : "out of memory");
        object_free(x);
        return nullptr;
    }
    // Waits up to 2000 milliseconds for a lock held by another connection to the same file before
    // a statement fails as busy.
    sqlite3_busy_timeout(x->db, 2000);
    return x;
}

void add_attr(t_class* c, const char* name, const char* type, long offset)
{
    if (t_object* attr = attr_offset_new(name, gensym(type), 0, nullptr, nullptr, offset))
        class_addattr(c, attr);
}

}  // namespace

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    t_symbol* nobox = gensym("nobox");
    // The class pointers are set once, so running this again registers nothing twice.
    if (!s_sqlite_class) {
        t_class* c = class_new("sqlite", (method)sqlite_new, (method)sqlite_free,
                               (long)sizeof(t_sqlite), nullptr, A_GIMME, 0);
        add_attr(c, "rambased", "long", (long)offsetof(t_sqlite, rambased));
        add_attr(c, "filename", "symbol", (long)offsetof(t_sqlite, filename));
        add_attr(c, "db", "symbol", (long)offsetof(t_sqlite, dbname));
        add_attr(c, "log", "long", (long)offsetof(t_sqlite, log));
        add_attr(c, "changenotification", "long", (long)offsetof(t_sqlite, changenotification));
        class_addmethod(c, (method)sqlite_execstring, "execstring", A_CANT, 0);
        class_addmethod(c, (method)sqlite_execstring_safe, "execstring_safe", A_CANT, 0);
        class_addmethod(c, (method)sqlite_create_backup, "create_backup", A_CANT, 0);
        class_addmethod(c, (method)sqlite_getlastinsertid, "getlastinsertid", A_CANT, 0);
        class_addmethod(c, (method)sqlite_starttransaction, "starttransaction", A_CANT, 0);
        class_addmethod(c, (method)sqlite_endtransaction, "endtransaction", A_CANT, 0);
        class_addmethod(c, (method)sqlite_flush, "flush", A_CANT, 0);
        class_addmethod(c, (method)sqlite_createview, "createview", A_CANT, 0);
        class_addmethod(c, (method)sqlite_removeview, "removeview", A_CANT, 0);
        class_register(nobox, c);
        s_sqlite_class = c;

        c = class_new("sqlite_result", (method)result_new, (method)result_free,
                      (long)sizeof(t_sqlite_result), nullptr, A_GIMME, 0);
        class_addmethod(c, (method)result_numrecords, "numrecords", A_CANT, 0);
        class_addmethod(c, (method)result_numfields, "numfields", A_CANT, 0);
        class_addmethod(c, (method)result_nextrecord, "nextrecord", A_CANT, 0);
        class_addmethod(c, (method)result_reset, "reset", A_CANT, 0);
        class_addmethod(c, (method)result_clear, "clear", A_CANT, 0);
        class_addmethod(c, (method)result_fieldname, "fieldnamebyindex", A_CANT, 0);
        class_addmethod(c, (method)result_value, "valuebyindex", A_CANT, 0);
        class_addmethod(c, (method)result_export, "export", A_CANT, 0);
        class_addmethod(c, (method)result_import, "import", A_CANT, 0);
        class_register(nobox, c);
        s_result_class = c;

        // There is no constructor: views come from createview, which sets the owner that getresult
        // needs.
        c = class_new("sqlite_view", nullptr, (method)view_free, (long)sizeof(t_sqlite_view),
                      nullptr, 0);
        add_attr(c, "query", "symbol", (long)offsetof(t_sqlite_view, query));
        class_addmethod(c, (method)view_getresult, "getresult", A_CANT, 0);
        class_register(nobox, c);
        s_view_class = c;
    }
    return 0;
}
