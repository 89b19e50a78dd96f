// querykind.cpp: the query kinds. Each kind runs one fixed statement on the
// file database's own connection: the fixed tags are words of the program,
// and a caller's role name is always a bound value, never statement text.

#include "browser/querykind.h"

#include <cstring>
#include <string>

#include "files/filedb_readers.h"
#include "kiv/classes.h"
#include "kiv/db.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "view/jdrag_internal.h"

namespace {

// A kind as the object system sees it. The t_object must stay the first member, because
// querykind_generic casts a t_object pointer straight back to this struct. kindquery may be null:
// querykind_get then picks a question by kindname, while querykind_execute reports a count of 0.
struct t_querykind {
    t_object ob;
    t_symbol* kindname;
    t_symbol* kindlabel;
    void* kindextra;
    t_querykind_fn kindquery;
};

// Null until querykind_initclass has registered the class, which also makes it the flag that stops
// a second registration.
t_class* s_class = nullptr;

// The pairs a statement selects, joined with files and roles.
const char kBase[] =
    "SELECT objects.name, roles.rolename FROM objects "
    "JOIN files ON files.file_id = objects.file_id_ext "
    "JOIN roles ON roles.role_id = objects.role_id_ext ";
// An object can have several metadata rows, so this join can repeat a pair; DISTINCT or INTERSECT
// in tagged() removes the repeats.
const char kTagJoin[] = "JOIN metadata ON metadata.object_id_ext = objects.object_id ";
// Both halves must hold. Flags 2 with validity -1 passes, since bit 2 stands in for a valid file;
// flags 10 has that bit too but fails, being 8 or more.
const char kValid[] = "WHERE objects.flags < 8 AND (files.validity > -1 OR (objects.flags & 2)) ";

// The argument goes into the statement as SQL text, so it is either a quoted literal such as
// 'patcher' or the ? placeholder that run_generic binds.
std::string role_is(const char* role)
{
    return std::string("AND objects.role_id_ext IN (SELECT role_id FROM roles WHERE rolename = ") +
           role + ") ";
}

// Starts without AND or WHERE so that it can follow either one in tagged(). The tag is pasted
// between quotes unescaped, so only fixed words from this file belong here.
std::string tag_is(const char* tag)
{
    return std::string("metadata.class = 'tag' AND metadata.data LIKE '") + tag + "' ";
}

// A fixed kind's statement: the first tag under the valid-object and role
// conditions, intersected with the pairs that carry the second tag.
std::string tagged(bool patchers_only, const char* tag, const char* second)
{
    std::string sql = std::string("SELECT DISTINCT objects.name, roles.rolename FROM objects ") +
                      "JOIN files ON files.file_id = objects.file_id_ext " +
                      "JOIN roles ON roles.role_id = objects.role_id_ext " + kTagJoin + kValid +
                      (patchers_only ? role_is("'patcher'") : std::string()) + "AND " +
                      tag_is(tag);
    // INTERSECT compares the name and role pair, not the object id. The second half needs no
    // validity or role condition, because a pair must also come out of the first half to survive.
    if (second)
        sql += std::string("INTERSECT ") + kBase + kTagJoin + "WHERE " + tag_is(second);
    // ORDER BY has to come last, where it sorts the whole compound statement by its first column,
    // the name.
    return sql + "ORDER BY 1";
}

long run_fixed(t_object** result, bool patchers_only, const char* tag, const char* second)
{
    std::string sql = tagged(patchers_only, tag, second);
    return pathcache_read(result, sql.c_str(), {});
}

// Built on the first call and kept for the life of the program, so the reference handed out stays
// valid.
const std::string& generic_sql()
{
    static const std::string sql = std::string("SELECT DISTINCT objects.name, roles.rolename ") +
                                   "FROM objects JOIN files ON files.file_id = objects.file_id_ext " +
                                   "JOIN roles ON roles.role_id = objects.role_id_ext " + kValid +
                                   role_is("?") + "ORDER BY 1";
    return sql;
}

// A null role is bound as an empty string, so the placeholder always receives a value.
long run_generic(t_object** result, const char* rolename)
{
    return pathcache_read(result, generic_sql().c_str(), {rolename ? rolename : ""});
}

struct Fixed {
    const char* name;
    bool patchers;
    const char* tag;
    const char* second;
};

// Read only by querykind_statement. The FIXED functions below repeat the same role flags and tags
// for the queries that really run, so a change to one must be made in both.
const Fixed kFixed[] = {
    {"bpatchers", true, "bpatcher", nullptr},      {"abstractions", true, "abstraction", nullptr},
    {"pfft_abstractions", true, "pfft", nullptr},  {"poly_abstractions", true, "poly", nullptr},
    {"midi_abstractions", true, "midi", "abstraction"},
    {"ruv_abstractions", true, "ruv", "abstraction"},
    {"brx_abstractions", true, "brelix", "abstraction"},
    {"dsp_vog", false, "dsp", "vog"},              {"brx_vog", false, "brelix", "vog"},
};

// A t_querykind_fn has no room for tags, so each combination gets its own function with the values
// built in. The kind passed as first argument is ignored.
#define FIXED(fn, patchers, tag, second)                                                     \
    long fn(t_object*, t_object** result) { return run_fixed(result, patchers, tag, second); }
FIXED(query_bpatchers, true, "bpatcher", nullptr)
FIXED(query_abstractions, true, "abstraction", nullptr)
FIXED(query_pfft, true, "pfft", nullptr)
FIXED(query_poly, true, "poly", nullptr)
FIXED(query_midi, true, "midi", "abstraction")
FIXED(query_ruv, true, "ruv", "abstraction")
FIXED(query_brx, true, "brelix", "abstraction")
FIXED(query_dsp_vog, false, "dsp", "vog")
FIXED(query_brx_vog, false, "brelix", "vog")

struct KindRow {
    const char* label;
    const char* name;
    t_querykind_fn query;
};

// The row order is the order of the list querykind_init fills. In the first row the name is also
// the role querykind_generic binds, so renaming it changes what is searched.
const KindRow kKinds[] = {
    {"Patchers", "patcher", querykind_generic},
    {"Bpatchers", "bpatchers", query_bpatchers},
    {"Abstractions", "abstractions", query_abstractions},
    {"pfft~ Abstractions", "pfft_abstractions", query_pfft},
    {"poly~ Abstractions", "poly_abstractions", query_poly},
    {"MIDI Abstractions", "midi_abstractions", query_midi},
    {"Audio Abstractions", "ruv_abstractions", query_ruv},
    {"Brelix Abstractions", "brx_abstractions", query_brx},
    {"vog~ Patchers", "dsp_vog", query_dsp_vog},
    {"brx.vog Patchers", "brx_vog", query_brx_vog},
};

// Registers the class if needed, so a kind can be made before querykind_init has run. Returns null
// when allocation fails.
void* querykind_make(t_symbol* name, t_symbol* label, t_querykind_fn query, void* extra)
{
    querykind_initclass();
    auto* x = static_cast<t_querykind*>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->kindname = name;
    x->kindlabel = label;
    x->kindquery = query;
    x->kindextra = extra;
    return x;
}

void querykind_free(t_querykind*) {}

// Fills the outputs from a result, which it frees: the arrays stay as the
// caller set them when nothing was found.
void fill_from(t_object* r, long* count, t_symbol*** names, t_symbol*** roles)
{
    // A null result counts as no records.
    long n = r ? db_result_numrecords(r) : 0;
    *count = n;
    if (n > 0) {
        auto* out = reinterpret_cast<t_symbol**>(sysmem_newptr(sizeof(t_symbol*) * (size_t)n));
        auto* out_roles =
            roles ? reinterpret_cast<t_symbol**>(sysmem_newptr(sizeof(t_symbol*) * (size_t)n)) : nullptr;
        // The outputs are written only once every requested array exists, so a caller never gets
        // names without the roles it asked for.
        if (!out || (roles && !out_roles)) {
            sysmem_freeptr(out);
            sysmem_freeptr(out_roles);
            *count = 0;
            object_free(r);
            return;
        }
        // Most results share one role: its symbol is looked up once.
        t_symbol* last = nullptr;
        for (long i = 0; i < n; i++) {
            const char* name = db_result_string(r, i, 0);
            out[i] = gensym(name ? name : "");
            if (out_roles) {
                const char* role = db_result_string(r, i, 1);
                role = role ? role : "";
                // Compares with the previous row only: patcher, patcher, object costs two symbol
                // lookups, not three.
                if (!last || strcmp(last->name, role) != 0)
                    last = gensym(role);
                out_roles[i] = last;
            }
        }
        *names = out;
        if (roles)
            *roles = out_roles;
    }
    if (r)
        object_free(r);
}

void querykind_execute(t_querykind* x, long* count, t_symbol*** names, t_symbol*** roles)
{
    t_object* r = nullptr;
    // The status is dropped here, so a failed query and an empty one both give a count of 0. A
    // failing query may still have left a result, which is freed.
    if (!x->kindquery || x->kindquery(&x->ob, &r) != 0) {
        *count = 0;
        if (r)
            object_free(r);
        return;
    }
    fill_from(r, count, names, roles);
}

// The questions of the kinds made by a list's category name alone.
long query_patchers(t_object*, t_object** result) { return run_generic(result, "patcher"); }
long query_objects(t_object*, t_object** result) { return run_generic(result, "object"); }
long query_clippings(t_object*, t_object** result) { return run_generic(result, "clipping"); }
FIXED(query_navo, true, "navo", nullptr)
FIXED(query_midi_patchers, true, "midi", nullptr)
FIXED(query_audio, true, "audio", nullptr)

struct NamedRow {
    const char* name;
    t_querykind_fn query;
};

// Matched exactly, case included, and apart from the kKinds names: "midi" here asks for one tag,
// while "midi_abstractions" there needs two.
const NamedRow kNamed[] = {
    {"objects", query_objects},
    {"abstractions", query_abstractions},
    {"dsp code generator", query_dsp_vog},
    {"brelix code generator", query_brx_vog},
    {"brelix abstractions", query_brx},
    {"ruv abstractions", query_ruv},
    {"poly abstractions", query_poly},
    {"pfft abstractions", query_pfft},
    {"clippings", query_clippings},
    {"patchers", query_patchers},
    {"navo", query_navo},
    {"midi", query_midi_patchers},
    {"audio", query_audio},
};

// A kind with a query runs it; one made by a category name alone runs that
// category's question. 0 with the outputs filled (the arrays untouched
// when nothing was found), else non-zero with a count of 0.
long querykind_get(t_querykind* x, long* count, t_symbol*** names, t_symbol*** roles)
{
    *count = 0;
    t_querykind_fn query = x->kindquery;
    // The kind's own query wins; the table is consulted only while none is set.
    for (const NamedRow& k : kNamed)
        if (!query && x->kindname && strcmp(x->kindname->name, k.name) == 0)
            query = k.query;
    if (!query)
        return -1;
    t_object* r = nullptr;
    if (long err = query(&x->ob, &r)) {
        if (r)
            object_free(r);
        return err;
    }
    fill_from(r, count, names, roles);
    return 0;
}

void querykind_getlabel(t_querykind* x, t_symbol** label) { *label = x->kindlabel; }

// Appends n entries to a grown array; false when memory ran out.
bool grow(t_symbol*** array, long have, long more)
{
    // The caller's pointer is replaced only on success, so after a failure it still holds the
    // array it had.
    void* grown = *array ? sysmem_resizeptr(*array, sizeof(t_symbol*) * (size_t)(have + more))
                         : sysmem_newptr(sizeof(t_symbol*) * (size_t)(have + more));
    if (!grown)
        return false;
    *array = static_cast<t_symbol**>(grown);
    return true;
}

}  // namespace

// Null and names outside kFixed, "patcher" among them, give the generic statement with its ? still
// unbound.
std::string querykind_statement(const char* kindname)
{
    for (const Fixed& f : kFixed)
        if (kindname && strcmp(f.name, kindname) == 0)
            return tagged(f.patchers, f.tag, f.second);
    return generic_sql();
}

extern "C" void querykind_initclass(void)
{
    if (s_class)
        return;
    t_class* c = class_new("querykind", (method)querykind_make, (method)querykind_free,
                           (long)sizeof(t_querykind), nullptr, A_CANT, 0);
    class_addmethod(c, (method)querykind_execute, "execute", A_CANT, 0);
    class_addmethod(c, (method)querykind_getlabel, "getlabel", A_CANT, 0);
    class_addmethod(c, (method)querykind_get, "get", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_class = c;
}

extern "C" t_object* querykind_new(t_symbol* name, t_symbol* label, t_querykind_fn query,
                                   void* extra)
{
    return static_cast<t_object*>(querykind_make(name, label, query, extra));
}

extern "C" void querykind_init(t_linklist** list)
{
    // The list is made before the database check, so with the database closed the caller gets an
    // empty list. Labels are translated once, as the kinds are made.
    querykind_initclass();
    *list = linklist_new();
    if (!pathcache_isopen())
        return;
    for (const KindRow& k : kKinds)
        if (t_object* kind =
                querykind_new(gensym(k.name), gensym(str_tr(k.label)), k.query, nullptr))
            linklist_append(*list, kind);
}

extern "C" long querykind_generic(t_object* kind, t_object** result)
{
    // The kind's name doubles as the role to bind; a null kind or name searches for an empty role.
    auto* x = reinterpret_cast<t_querykind*>(kind);
    return run_generic(result, x && x->kindname ? x->kindname->name : "");
}

extern "C" long querykind_dogeneric(t_object** result, const char* rolename, long usekinds)
{
    if (result)
        *result = nullptr;
    if (!pathcache_isopen())
        return -1;
    if (usekinds && rolename) {
        // Symbols are unique per string, so comparing pointers compares the names.
        t_symbol* name = gensym(rolename);
        for (const KindRow& k : kKinds)
            if (gensym(k.name) == name) {
                // A kind's question needs no instance of its own.
                t_querykind stand{};
                // Only the name is filled in, since querykind_generic reads it back as the role.
                // This object lives on the stack, so a query must neither keep nor free it.
                stand.kindname = name;
                return k.query(&stand.ob, result);
            }
    }
    // Reached for names outside the table, such as "object", and for every name when usekinds is
    // 0; the name is then bound as a plain role.
    return run_generic(result, rolename);
}

extern "C" long querykind_getdragfiles(t_object* target, long, long* count, t_symbol*** names,
                                       t_symbol*** messages)
{
    t_linklist* roles = nullptr;
    jdrag_inquire(target, &roles);
    if (!roles)
        return 0;
    long total = 0;
    t_symbol** found = nullptr;
    t_symbol** sent = nullptr;
    for (long i = 0, n = (long)linklist_getsize(roles); i < n; i++) {
        auto* entry = static_cast<t_draginquiry*>(linklist_getindex(roles, i));
        t_object* r = nullptr;
        // Passing 1 lets a drop target ask for a kind such as "bpatchers" as well as a plain role.
        // An entry that fails is skipped and the rest still count.
        if (!entry || !entry->role ||
            querykind_dogeneric(&r, entry->role->name, 1) != 0 || !r) {
            if (r)
                object_free(r);
            continue;
        }
        long more = db_result_numrecords(r);
        // Both arrays must grow before anything is copied, and total moves only afterwards,
        // keeping them in step. With total 3 and more 2, slots 3 and 4 are filled and total
        // becomes 5. A file found through two roles is listed twice.
        if (more > 0 && grow(&found, total, more) && grow(&sent, total, more)) {
            for (long k = 0; k < more; k++) {
                const char* name = db_result_string(r, k, 0);
                found[total + k] = gensym(name ? name : "");
                sent[total + k] = entry->message ? entry->message : gensym("");
            }
            total += more;
        }
        object_free(r);
    }
    // Freed only after the loop, which reads its entries in place.
    jdrag_freeinquirylist(roles);
    *count = total;
    *names = found;
    *messages = sent;
    return 0;
}
