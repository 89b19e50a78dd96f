// objectbox_completion.cpp: what the object box's completion pop-up asks
// while the user types: where the caret is, which class names fit the text
// (from the file database through the "ezquery" object, or from a domain's
// class name space), how a chosen name replaces the first word, and the
// order the user's recent choices give.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "files/filedb_internal.h"
#include "files/userhistory_internal.h"
#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/kernel.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "object/object_internal.h"
#include "patcher/box_internal.h"
#include "patcher/objectbox_completion.h"
#include "patcher/patcher_internal.h"

namespace {

// Shared by the whole process. The pointer alone cannot tell "not made yet" from "could not be
// made", so the flag beside it records that the one attempt has happened.
t_object* s_query = nullptr;
bool s_query_tried = false;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Each statement is fixed text: the typed text is only ever a bound value.
// Columns: name, rolename.
const char* const kPrefixStatement =
    "SELECT DISTINCT objects.name, roles.rolename FROM objects "
    "JOIN metadata ON metadata.object_id_ext = objects.object_id "
    "JOIN files ON objects.file_id_ext = files.file_id "
    "JOIN roles ON objects.role_id_ext = roles.role_id "
    "WHERE objects.name LIKE ?1 ESCAPE '?' AND objects.flags < 8 AND ("
    "(roles.rolename = 'object' AND (files.validity > -1 OR (objects.flags & 2) != 0)) OR "
    "(roles.rolename = 'patcher' AND objects.typed_usage_count > 0 AND files.validity > -1) OR "
    "(roles.rolename = 'patcher' AND metadata.class = 'tag' AND metadata.data LIKE 'abstraction' "
    "AND (files.validity > -1 OR (objects.flags & 2) != 0))) "
    "UNION SELECT DISTINCT objects.name, roles.rolename FROM objects "
    "JOIN files ON objects.file_id_ext = files.file_id "
    "JOIN roles ON objects.role_id_ext = roles.role_id "
    "WHERE objects.name LIKE ?1 ESCAPE '?' AND roles.rolename = 'object' AND objects.flags < 8 "
    "ORDER BY 1 ASC";

// The metadata join gives one row per metadata entry of an object. GROUP BY folds these into one
// row per name and role, and MAX carries the usage count out so that the most used names come
// first and ties go by name.
const char* const kContainsStatement =
    "SELECT name, rolename FROM (SELECT objects.name AS name, roles.rolename AS rolename, "
    "MAX(objects.typed_usage_count) AS used FROM objects "
    "JOIN metadata ON metadata.object_id_ext = objects.object_id "
    "JOIN files ON objects.file_id_ext = files.file_id "
    "JOIN roles ON objects.role_id_ext = roles.role_id "
    "WHERE objects.name LIKE ?1 ESCAPE '?' AND objects.flags < 8 AND ("
    "(roles.rolename = 'object' AND (files.validity > -1 OR (objects.flags & 2) != 0)) OR "
    "(roles.rolename = 'patcher' AND objects.typed_usage_count > 0 AND files.validity > -1) OR "
    "(roles.rolename = 'patcher' AND metadata.class = 'tag' AND metadata.data LIKE 'abstraction' "
    "AND (files.validity > -1 OR (objects.flags & 2) != 0))) "
    "GROUP BY objects.name, roles.rolename) ORDER BY used DESC, name ASC";

// SQLite applies INTERSECT and UNION from left to right, so the intersection binds first: a
// patcher must match the text and also carry the abstraction tag, and then matching objects are
// added without that demand. Both uses of ?1 take the same bound pattern.
const char* const kDescriptionStatement =
    "SELECT objects.name, roles.rolename FROM objects "
    "JOIN metadata ON metadata.object_id_ext = objects.object_id "
    "JOIN roles ON objects.role_id_ext = roles.role_id "
    "WHERE roles.rolename = 'patcher' AND metadata.class IN ('description', 'tag') "
    "AND metadata.data LIKE ?1 ESCAPE '?' "
    "INTERSECT SELECT objects.name, roles.rolename FROM objects "
    "JOIN metadata ON metadata.object_id_ext = objects.object_id "
    "JOIN roles ON objects.role_id_ext = roles.role_id "
    "WHERE metadata.class = 'tag' AND metadata.data LIKE 'abstraction' "
    "UNION SELECT objects.name, roles.rolename FROM objects "
    "JOIN metadata ON metadata.object_id_ext = objects.object_id "
    "JOIN roles ON objects.role_id_ext = roles.role_id "
    "WHERE roles.rolename = 'object' AND metadata.class IN ('description', 'tag') "
    "AND metadata.data LIKE ?1 ESCAPE '?'";

// The shapes of methods fetched by name with zgetfn. The cast is unchecked, so these must agree
// with what the query object and its results really implement.
typedef t_kiv_err (*t_sqlstringfn)(t_object*, const char*, long, const char**, t_atom*);
typedef long (*t_getsizefn)(t_object*);
typedef void (*t_getatomsfn)(t_object*, long*, t_atom**);
typedef t_kiv_err (*t_getindexfn)(t_object*, long, t_atom*);

bool begins_with(const char* name, const char* text)
{
    // Case counts here. An empty text compares zero characters and so begins every name.
    return strncmp(name, text, strlen(text)) == 0;
}

// Keeps a name and its role together while the list is filtered and reordered; hand_out splits
// them into parallel arrays only at the end. The symbols are not owned.
struct t_match {
    t_symbol* name;
    t_symbol* role;
};

// Gives the caller both arrays or neither. With no matches or a failed allocation the outputs are
// left untouched, which reads as "nothing found" because objectbox_autocompletion_query has
// already set the count to 0.
void hand_out(const std::vector<t_match>& m, long* count, t_symbol*** names, t_symbol*** roles)
{
    if (m.empty())
        return;
    auto* n = reinterpret_cast<t_symbol**>(sysmem_newptr(sizeof(t_symbol*) * m.size()));
    auto* r = reinterpret_cast<t_symbol**>(sysmem_newptr(sizeof(t_symbol*) * m.size()));
    if (!n || !r) {
        if (n)
            sysmem_freeptr(n);
        if (r)
            sysmem_freeptr(r);
        return;
    }
    for (size_t i = 0; i < m.size(); i++) {
        n[i] = m[i].name;
        r[i] = m[i].role;
    }
    *count = (long)m.size();
    *names = n;
    *roles = r;
}

// The user's recent names of the typed text first, in history order; the
// rest keep their order.
void reorder_by_history(const char* text, std::vector<t_match>& m)
{
    long n = 0;
    t_symbol** texts = nullptr;
    t_symbol** kinds = nullptr;
    userhistory_search(gensym("newobj"), text, &n, &texts, &kinds);
    if (n <= 0 || !texts) {
        // Either array may have been allocated even when the count is 0, so both are checked and
        // freed on this path too.
        if (texts)
            sysmem_freeptr(texts);
        if (kinds)
            sysmem_freeptr(kinds);
        return;
    }
    std::vector<t_match> front;
    // Marks the rows already placed in front, so that a name the history repeats does not put the
    // same row in twice.
    std::vector<bool> moved(m.size(), false);
    // The outer loop runs over the history, so its order wins: matches a, ab, abc with history
    // abc, a become abc, a, ab. Names are compared as symbol pointers, which works because gensym
    // gives one symbol per string. Each history entry moves at most one row.
    for (long h = 0; h < n; h++)
        for (size_t i = 0; i < m.size(); i++)
            if (!moved[i] && m[i].name == texts[h]) {
                moved[i] = true;
                front.push_back(m[i]);
                break;
            }
    for (size_t i = 0; i < m.size(); i++)
        if (!moved[i])
            front.push_back(m[i]);
    m.swap(front);
    sysmem_freeptr(texts);
    if (kinds)
        sysmem_freeptr(kinds);
}

void domain_query(t_symbol* space, const char* text, long mode, long* count, t_symbol*** names,
                  t_symbol*** roles)
{
    long n = 0;
    t_symbol** all = nullptr;
    class_namespace_getclassnames(space, &n, &all);
    if (n <= 0 || !all) {
        if (all)
            sysmem_freeptr(all);
        return;
    }
    // The names are copied so that the array can be freed at once, before any of the later steps.
    std::vector<t_symbol*> sorted(all, all + n);
    sysmem_freeptr(all);
    // Sorting comes before the limit of 1024 matches below, so a larger result loses its
    // alphabetically last names rather than arbitrary ones.
    std::sort(sorted.begin(), sorted.end(),
              [](t_symbol* a, t_symbol* b) { return strcmp(a->name, b->name) < 0; });
    std::vector<t_match> m;
    size_t len = strlen(text);
    for (t_symbol* s : sorted) {
        if (m.size() >= 1024)
            break;
        bool begins = begins_with(s->name, text);
        // A single character is too short for a search inside names: with "a", mode 1 finds
        // nothing in a domain. The database path has no such minimum.
        bool contains = !begins && len > 1 && strstr(s->name, text);
        // No class information answers a digest in this system, so mode 2
        // finds nothing in a domain.
        if ((mode == 0 && begins) || (mode == 1 && contains))
            m.push_back({s, gensym("object")});
    }
    hand_out(m, count, names, roles);
}

// "%", "_" and the escape character itself are matched literally.
std::string like_escaped(const char* text)
{
    std::string out;
    for (const char* p = text; *p; p++) {
        // For example, "a_b" becomes "a?_b", so the underscore no longer stands for any one
        // character. The "?" must agree with the ESCAPE clause of the statements.
        if (*p == '%' || *p == '_' || *p == '?')
            out.push_back('?');
        out.push_back(*p);
    }
    return out;
}

void database_query(const char* text, long mode, long* count, t_symbol*** names,
                    t_symbol*** roles)
{
    t_object* q = objectbox_completionquery();
    auto sqlstring = q ? (t_sqlstringfn)zgetfn(q, gensym("sqlstring")) : nullptr;
    if (!sqlstring)
        return;
    std::string escaped = like_escaped(text);
    // The wildcards are added after escaping, so they stay active while typed ones do not: "a_b"
    // gives "a?_b%" in mode 0 and "%a?_b%" in the other modes.
    std::string pattern = mode == 0 ? escaped + "%" : "%" + escaped + "%";
    const char* statement =
        mode == 0 ? kPrefixStatement : mode == 1 ? kContainsStatement : kDescriptionStatement;
    // Points into the buffer of pattern, which therefore has to stay alive and unchanged until the
    // call returns.
    const char* values[1] = {pattern.c_str()};
    t_atom result;
    // The return code of the call below is not looked at. Starting from a null object lets a call
    // that stores no result be recognised afterwards.
    atom_setobj(&result, nullptr);
    sqlstring(q, statement, 1, values, &result);
    auto* r = static_cast<t_object*>(atom_getobj(&result));
    if (!r)
        return;
    auto getsize = (t_getsizefn)zgetfn(r, gensym("getsize"));
    auto getatoms = (t_getatomsfn)zgetfn(r, gensym("getatoms"));
    long n = 0;
    t_atom* rows = nullptr;
    // An empty result skips getatoms, so rows stays null and the loop does not run.
    if (getsize && getatoms && getsize(r))
        getatoms(r, &n, &rows);
    std::vector<t_match> m;
    for (long i = 0; i < n && rows; i++) {
        auto* row = static_cast<t_object*>(atom_getobj(rows + i));
        auto getindex = row ? (t_getindexfn)zgetfn(row, gensym("getindex")) : nullptr;
        t_atom name, role;
        // A nonzero return from getindex means failure. A row without a readable symbol in column
        // 0 is skipped and the others still count.
        if (!getindex || getindex(row, 0, &name) || atom_gettype(&name) != A_SYM)
            continue;
        t_symbol* s = atom_getsym(&name);
        // The database ignores case; the completion does not.
        bool begins = begins_with(s->name, text);
        bool contains = strstr(s->name, text) != nullptr;
        // The three modes exclude each other, so a name is offered in only one of them. For "met",
        // "metro" belongs to mode 0 and "qmetro" to mode 1, while mode 2 keeps only names without
        // "met" that matched through their description or tags.
        bool keep = mode == 0 ? begins : mode == 1 ? (!begins && contains) : (!begins && !contains);
        if (!keep)
            continue;
        // The role when column 1 gives no symbol. Mode 2 does not read that column, so its names
        // all carry this role.
        t_symbol* rolename = gensym("object");
        if (mode != 2 && !getindex(row, 1, &role) && atom_gettype(&role) == A_SYM)
            rolename = atom_getsym(&role);
        m.push_back({s, rolename});
    }
    // Only the atom array is freed here; the row objects are not freed one by one. The result
    // object goes after it, once the last row has been read.
    if (rows)
        sysmem_freeptr(rows);
    object_free(r);
    // Tested after the case-sensitive filter, since rows from the database may all have been
    // dropped. The history is then not searched.
    if (m.empty())
        return;
    reorder_by_history(text, m);
    hand_out(m, count, names, roles);
}

// ---- the box's messages ----

t_object* completion_autocompletion(t_object* box, t_object** result)
{
    // The box acts as its own completion object, handed back both through the pointer and as the
    // return value.
    if (result)
        *result = box;
    return box;
}

long completion_tokenmode(t_object*, const char* text, long caret, const char** start)
{
    return objectbox_tokenmode(text, caret, start);
}

long completion_replacenametext(t_object*, const char* name, const char* text, void*,
                                char** newtext, long* selstart, long* selend)
{
    return objectbox_replacenametext(name, text, newtext, selstart, selend);
}

void completion_query(t_object* box, const char* text, long mode, long* count, t_symbol*** names,
                      t_symbol*** roles)
{
    objectbox_autocompletion_query(box, text, mode, count, names, roles);
}

// No reference pages answer class information here: no attributes, no
// arguments, no digest and no description.
long completion_getattributeinfo(t_object*, t_symbol*, long* count, void** records)
{
    if (count)
        *count = 0;
    if (records)
        *records = nullptr;
    return 0;
}

void completion_getargumentinfo(t_object*, t_symbol*, long* count, void** records)
{
    // Passing nulls is fine because the called function ignores its first two arguments and only
    // clears the outputs.
    completion_getattributeinfo(nullptr, nullptr, count, records);
}

// The text pointer is not written, so a caller has to go by the returned 0.
long completion_getdescription(t_object*, t_symbol*, void*, char**) { return 0; }

void* completion_getnametextandicon(t_object*, t_symbol*, t_symbol*, char**, void** icon)
{
    if (icon)
        *icon = nullptr;
    return nullptr;
}

}  // namespace

extern "C" t_object* objectbox_completionquery(void)
{
    if (!s_query && !s_query_tried) {
        // Set before the attempt, so a failure is remembered and later queries return null without
        // trying again.
        s_query_tried = true;
        s_query = static_cast<t_object*>(object_new(gensym("box"), gensym("ezquery")));
        if (s_query)
            object_attr_setsym(s_query, gensym("filename"), gensym(pathcache_nativefilepath()));
    }
    return s_query;
}

extern "C" long objectbox_tokenmode(const char* text, long caret, const char** start)
{
    if (!text)
        return 0;
    const char* p = text;
    while (*p && blank(*p))
        p++;
    // Stored before any decision, so the caller gets it in every mode. For a blank text it points
    // at the terminating zero.
    if (start)
        *start = p;
    while (*p && !blank(*p))
        p++;
    // With "cycle~ 440" the first word ends at offset 6: a caret at 5 is still in the name, a
    // caret at 6 already counts as in the arguments. A lone word without a following blank is a
    // name wherever the caret is.
    if (!*p || p - text > caret)
        return 0;
    // From here the caret plays no part: the rest of the text is scanned, and a word starting with
    // "@" gives 2 even when it lies after the caret.
    while (*p) {
        while (*p && blank(*p))
            p++;
        if (*p == '@')
            return 2;
        while (*p && !blank(*p))
            p++;
    }
    return 1;
}

extern "C" long objectbox_replacenametext(const char* name, const char* text, char** newtext,
                                          long* selstart, long* selend)
{
    if (!name)
        return 0;
    std::string out = name;
    // Leading blanks go together with the old word. Name "cycle~" and text "  osc 440" give
    // "cycle~ 440", with both selection ends at 6.
    if (text) {
        const char* p = text;
        while (*p && blank(*p))
            p++;
        while (*p && !blank(*p))
            p++;
        out += p;  // from the first blank after the first word, or nothing
    }
    long len = (long)strlen(name);
    if (newtext) {
        *newtext = sysmem_newptr((long)out.size() + 1);
        // The extra byte copies the terminating zero. If the allocation failed, *newtext is null
        // but the length and selection are still reported.
        if (*newtext)
            memcpy(*newtext, out.c_str(), out.size() + 1);
    }
    if (selstart)
        *selstart = len;
    if (selend)
        *selend = len;
    return len;
}

extern "C" void objectbox_autocompletion_query(t_object* box, const char* text, long mode,
                                               long* count, t_symbol*** names, t_symbol*** roles)
{
    // All three outputs are required. Only the count is reset below, so the two array pointers
    // mean something only when the count is above 0.
    if (!count || !names || !roles)
        return;
    *count = 0;
    if (!text)
        return;
    t_object* p = box ? jbox_get_patcher(box) : nullptr;
    t_symbol* space = p && jpatcher_is_patcher(p) ? reinterpret_cast<t_jpatcher*>(p)->classnamespace
                                                 : nullptr;
    // A missing or empty name space and "box" itself go to the file database; any other name space
    // is answered from its own classes, without the history reordering.
    if (space && space->name[0] && space != gensym("box"))
        domain_query(space, text, mode, count, names, roles);
    else
        database_query(text, mode, count, names, roles);
}

extern "C" const char* objectbox_completionstatement(long mode)
{
    // The same choice as in database_query, including that any mode other than 0 and 1 means the
    // description statement. The two have to change together.
    return mode == 0 ? kPrefixStatement : mode == 1 ? kContainsStatement : kDescriptionStatement;
}

extern "C" void objectbox_addcompletionmethods(t_class* c)
{
    // A_CANT registers these without argument types to check, so the C signature of each function
    // is the contract with whoever looks it up by name.
    class_addmethod(c, (method)completion_autocompletion, "autocompletion", A_CANT, 0);
    class_addmethod(c, (method)completion_tokenmode, "tokenmode", A_CANT, 0);
    class_addmethod(c, (method)completion_replacenametext, "replacenametext", A_CANT, 0);
    class_addmethod(c, (method)completion_query, "autocompletion_query", A_CANT, 0);
    class_addmethod(c, (method)completion_getattributeinfo, "getattributeinfo", A_CANT, 0);
    class_addmethod(c, (method)completion_getargumentinfo, "getargumentinfo", A_CANT, 0);
    class_addmethod(c, (method)completion_getdescription, "getdescription", A_CANT, 0);
    class_addmethod(c, (method)completion_getnametextandicon, "getnametextandicon", A_CANT, 0);
}
