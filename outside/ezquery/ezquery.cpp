// ezquery.cpp: the query object of object-name completion. "ezquery" opens
// the file database named by its "filename" attribute read-only, and its
// "sqlstring" runs one fixed statement with every value bound as text, so
// typed text never becomes SQL. A result holds its rows; each row answers
// its columns as symbols. A missing or unreadable database answers no rows
// and reports one error for as long as it stays so.

#include <sqlite3.h>

#include <string>
#include <vector>

#include "kiv/kernel.h"

namespace {

t_class* s_query_class = nullptr;
t_class* s_result_class = nullptr;
t_class* s_row_class = nullptr;

struct t_ezquery {
    t_object ob;
    t_symbol* filename;
    sqlite3* db;
    t_symbol* opened;    // the file db belongs to
    t_symbol* reported;  // the file last reported as unusable
};

struct t_ezrow {
    t_object ob;
    std::vector<t_symbol*>* values;
};

struct t_ezresult {
    t_object ob;
    std::vector<t_ezrow*>* rows;
};

void close_db(t_ezquery* x)
{
    if (x->db)
        sqlite3_close(x->db);
    x->db = nullptr;
    x->opened = nullptr;
}

void report(t_ezquery* x, const char* what)
{
    t_symbol* f = x->filename ? x->filename : gensym("");
    if (x->reported == f)
        return;
    x->reported = f;
    object_error(&x->ob, "ezquery: %s: %s", f->name, what);
}

bool open_db(t_ezquery* x)
{
    if (x->db && x->opened == x->filename)
        return true;
    close_db(x);
    if (!x->filename || !x->filename->name[0]) {
        report(x, "no database");
        return false;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(x->filename->name, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        if (db)
            sqlite3_close(db);
        report(x, "cannot open the database");
        return false;
    }
    x->db = db;
    x->opened = x->filename;
    return true;
}

void* query_new(t_symbol*, long ac, t_atom* av)
{
    auto* x = static_cast<t_ezquery*>(object_alloc(s_query_class));
    if (!x)
        return nullptr;
    x->filename = gensym("");
    x->db = nullptr;
    x->opened = nullptr;
    x->reported = nullptr;
    attr_args_process(x, (short)ac, av);
    return x;
}

void query_free(t_ezquery* x) { close_db(x); }

void row_free(t_ezrow* r) { delete r->values; }

void result_free(t_ezresult* r)
{
    if (r->rows)
        for (t_ezrow* row : *r->rows)
            object_free(row);
    delete r->rows;
}

long result_getsize(t_ezresult* r) { return r->rows ? (long)r->rows->size() : 0; }

// The rows as object atoms in a new array (sysmem_freeptr it); the rows
// stay the result's.
void result_getatoms(t_ezresult* r, long* count, t_atom** atoms)
{
    if (!count || !atoms)
        return;
    *count = 0;
    *atoms = nullptr;
    long n = result_getsize(r);
    if (!n)
        return;
    auto* a = reinterpret_cast<t_atom*>(sysmem_newptr(sizeof(t_atom) * (size_t)n));
    if (!a)
        return;
    for (long i = 0; i < n; i++)
        atom_setobj(a + i, (*r->rows)[(size_t)i]);
    *count = n;
    *atoms = a;
}

t_kiv_err row_getindex(t_ezrow* r, long column, t_atom* out)
{
    if (!out || column < 0 || !r->values || column >= (long)r->values->size())
        return -1;
    atom_setsym(out, (*r->values)[(size_t)column]);
    return 0;
}

// (statement, number of values, values, result atom): the result object, or
// null in the atom when the statement could not run.
t_kiv_err query_sqlstring(t_ezquery* x, const char* sql, long nvalues, const char** values,
                          t_atom* result)
{
    if (result)
        atom_setobj(result, nullptr);
    if (!sql || !result || !open_db(x))
        return -1;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(x->db, sql, -1, &st, nullptr) != SQLITE_OK) {
        report(x, sqlite3_errmsg(x->db));
        sqlite3_finalize(st);
        return -1;
    }
    for (long i = 0; i < nvalues; i++)
        sqlite3_bind_text(st, (int)(i + 1), values[i] ? values[i] : "", -1, SQLITE_TRANSIENT);
    auto* res = static_cast<t_ezresult*>(object_alloc(s_result_class));
    if (!res) {
        sqlite3_finalize(st);
        return -1;
    }
    res->rows = new std::vector<t_ezrow*>();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        auto* row = static_cast<t_ezrow*>(object_alloc(s_row_class));
        if (!row)
            break;
        row->values = new std::vector<t_symbol*>();
        for (int c = 0, n = sqlite3_column_count(st); c < n; c++) {
            const unsigned char* v = sqlite3_column_text(st, c);
            row->values->push_back(gensym(v ? reinterpret_cast<const char*>(v) : ""));
        }
        res->rows->push_back(row);
    }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        report(x, sqlite3_errmsg(x->db));
        sqlite3_finalize(st);
        object_free(res);
        return -1;
    }
    sqlite3_finalize(st);
    x->reported = nullptr;
    atom_setobj(result, res);
    return 0;
}

}  // namespace

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    if (s_query_class)
        return 0;
    t_class* c = class_new("ezquery", (method)query_new, (method)query_free,
                           (long)sizeof(t_ezquery), nullptr, A_GIMME, 0);
    if (t_object* attr = attr_offset_new("filename", gensym("symbol"), 0, nullptr, nullptr,
                                         (long)offsetof(t_ezquery, filename)))
        class_addattr(c, attr);
    class_addmethod(c, (method)query_sqlstring, "sqlstring", A_CANT, 0);
    class_register(gensym("box"), c);
    s_query_class = c;

    c = class_new("ezquery_result", nullptr, (method)result_free, (long)sizeof(t_ezresult),
                  nullptr, 0);
    class_addmethod(c, (method)result_getsize, "getsize", A_CANT, 0);
    class_addmethod(c, (method)result_getatoms, "getatoms", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_result_class = c;

    c = class_new("ezquery_row", nullptr, (method)row_free, (long)sizeof(t_ezrow), nullptr, 0);
    class_addmethod(c, (method)row_getindex, "getindex", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_row_class = c;
    return 0;
}
