// filedb_search.cpp: the documentation searches. Results go to a JSON file
// that a documentation page reads; it is written beside its target and
// renamed over it, so a failure leaves the old file whole.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/filedb_internal.h"
#include "files/fileref_internal.h"
#include "kiv/db.h"
#include "kiv/fileops.h"
#include "kiv/kernel.h"

namespace {

// Every line, its line feed left out, is at most this long.
constexpr size_t kLineMax = 4095;

// One match of a search. Its strings are copies, so rows stay usable after the database result is
// freed; text stays empty for help files.
struct Row {
    std::string name, filename, text;
};

// One JSON string body: quote, backslash and control characters escaped,
// and "<" and U+2028/2029 too, so the value may sit inside a page's script.
std::string escaped(const std::string& s, size_t room)
{
    std::string out;
    const auto* p = (const unsigned char*)s.data();
    const auto* end = p + s.size();
    while (p < end) {
        std::string piece;
        size_t take = 1;
        char buf[8];
        if (*p == '"' || *p == '\\') {
            piece = {'\\', (char)*p};
        } else if (*p < 0x20 || *p == '<') {
            snprintf(buf, sizeof buf, "\\u%04x", *p);
            piece = buf;
        } else if (end - p >= 3 && p[0] == 0xe2 && p[1] == 0x80 && (p[2] == 0xa8 || p[2] == 0xa9)) {
            piece = p[2] == 0xa8 ? "\\u2028" : "\\u2029";
            take = 3;
        } else {
            // A whole UTF-8 character or nothing of it.
            take = *p >= 0xf0 ? 4 : *p >= 0xe0 ? 3 : *p >= 0xc0 ? 2 : 1;
            // A sequence cut short by the end of the string is copied as far as it goes, so p
            // never passes end.
            if ((size_t)(end - p) < take)
                take = (size_t)(end - p);
            piece.assign((const char*)p, take);
        }
        if (out.size() + piece.size() > room)
            break;
        out += piece;
        p += take;
    }
    return out;
}

// Leading whitespace goes and every run of it becomes one space, so a
// result is one line.
std::string cleaned(const char* text)
{
    std::string out;
    // Starting as if after whitespace drops the leading run. A trailing run still leaves one
    // space.
    bool white = true;
    for (const char* p = text ? text : ""; *p; p++) {
        if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') {
            if (!white)
                out.push_back(' ');
            white = true;
            continue;
        }
        white = false;
        out.push_back(*p);
    }
    return out;
}

// Only the value is shortened, so the closing quote and comma always fit. For the key "name" with
// a comma, head takes 13 bytes and tail 2, leaving 4080 for the escaped value.
std::string field_line(const char* key, const std::string& value, bool comma)
{
    std::string head = std::string("\t\t\t\"") + key + "\" : \"";
    std::string tail = comma ? "\"," : "\"";
    return head + escaped(value, kLineMax - head.size() - tail.size()) + tail;
}

// Gathers the whole document in memory, so the target is not touched until save runs.
struct ResultFile {
    std::string text;
    void line(const std::string& l)
    {
        text += l;
        text.push_back('\n');
    }
};

// Fills rows with the matches of one role and returns false only on a database error; no match is
// a success with empty rows.
bool query(const char* kind, const std::string& search, bool titles, std::vector<Row>* rows)
{
    rows->clear();
    const bool help = !strcmp(kind, "helpfile");
    // The outer percent signs match the text anywhere, while those typed by the user are escaped
    // and match only themselves.
    std::string pattern = "%" + pathcache_escape(search.c_str()) + "%";
    // Help files leave out the content column, so DISTINCT folds several matching documents of one
    // object and file into a single row. Rows whose validity reads 0 (unconfirmed) or -1 (gone)
    // are skipped.
    std::string sql = std::string("SELECT DISTINCT objects.name, files.filename") +
                      (help ? "" : ", docs.doc_content") +
                      " FROM docs JOIN objects ON docs.object_id_ext = objects.object_id JOIN "
                      "files ON objects.file_id_ext = files.file_id WHERE objects.role_id_ext = "
                      "(SELECT role_id FROM roles WHERE rolename = ?) AND files.validity = 1 AND "
                      "(docs.doc_content LIKE ? ESCAPE '#'" +
                      (titles ? " OR docs.doc_title LIKE ? ESCAPE '#')" : ")");
    t_object* r = nullptr;
    // The number of bound values must follow the number of "?" in the statement: the title
    // condition adds a third, which takes the same pattern.
    long err = titles ? pathcache_sql_safe(&r, sql.c_str(), {kind, pattern.c_str(), pattern.c_str()})
                      : pathcache_sql_safe(&r, sql.c_str(), {kind, pattern.c_str()});
    if (err) {
        cpost("error with db.search query\n");
        return false;
    }
    for (long i = 0; i < db_result_numrecords(r); i++) {
        const char* name = db_result_string(r, i, 0);
        const char* file = db_result_string(r, i, 1);
        // A column can come back null, and a std::string must not be built from a null pointer.
        rows->push_back(Row{name ? name : "", file ? file : "",
                            help ? "" : cleaned(db_result_string(r, i, 2))});
    }
    if (r)
        object_free(r);
    return true;
}

// Commas go between rows but not after the last, as JSON requires.
void write_rows(ResultFile* f, const std::vector<Row>& rows)
{
    for (size_t i = 0; i < rows.size(); i++) {
        f->line("\t\t{");
        f->line(field_line("name", rows[i].name, true));
        f->line(field_line("filename", rows[i].filename, true));
        f->line(field_line("text", rows[i].text, false));
        f->line(i + 1 < rows.size() ? "\t\t}," : "\t\t}");
    }
}

// The file goes to a temporary name beside the target and replaces it only
// when written whole.
bool save(const char* target, const std::string& text)
{
    short path = 0;
    char name[PATH_NAME_SIZE] = "";
    char full[PATH_NAME_SIZE] = "", native[PATH_NAME_SIZE] = "";
    // The target is split into a folder and a file name, and the folder is then turned into a
    // native path. A failed step or an empty name ends the save before anything is written.
    if (path_frompotentialpathname(target, &path, name) || !name[0] ||
        path_topathname(path, "", full) || path_nameconform(full, native, 1, 3)) {
        cpost("error with db.search getting a proper path/name combination\n");
        return false;
    }
    std::string file = native;
    if (file.empty() || file.back() != '/')
        file.push_back('/');
    file += name;
    if (short err = file_replacecontent(file.c_str(), text.data(), text.size(), 0666)) {
        error("error with db.search: %s - error %d writing search results", name, (int)err);
        return false;
    }
    return true;
}

// Takes one quote off each end, each checked by itself, so the two need not match. The length cut
// comes first, so the last character tested is the last one kept. The second emptiness test
// matters for a lone quote, which the first step already removes.
std::string unquoted(const char* text)
{
    std::string s(text ? text : "");
    if (s.size() > kLineMax)
        s.resize(kLineMax);
    if (!s.empty() && (s.front() == '"' || s.front() == '\''))
        s.erase(0, 1);
    if (!s.empty() && (s.back() == '"' || s.back() == '\''))
        s.pop_back();
    return s;
}

// A number or other non-symbol atom reads as empty text rather than being converted.
const char* text_of(const t_atom* a)
{
    return atom_gettype(a) == A_SYM ? atom_getsym(a)->name : "";
}

}  // namespace

// Takes the target file and the search text, and looks in titles as well as content. It returns 0
// in every case; failures show only in the console.
extern "C" long pathcache_db_simpledocsearch(void*, t_symbol*, long ac, t_atom* av)
{
    if (ac != 2 || !av)
        return 0;
    const std::string search = unquoted(text_of(av + 1));
    ResultFile f;
    f.line("{");
    f.line("\t\"results\" : {");
    bool first = true;
    std::vector<Row> rows;
    for (const char* kind : {"reffile", "tutorial", "vignette", "helpfile"}) {
        // One failed query abandons the whole search before save, so the previous results file
        // stays.
        if (!query(kind, search, true, &rows))
            return 0;
        if (rows.empty())
            continue;
        // The comma is written ahead of the second and later sections, because it is not known
        // while closing one whether a later kind will have rows.
        if (!first)
            f.line(",");
        first = false;
        f.line(std::string("\t\t\"") + kind + "\" : [");
        write_rows(&f, rows);
        f.line("\t\t]");
    }
    f.line("\t}");
    f.line("}");
    save(text_of(av), f.text);
    return 0;
}

// Takes the target file, a role name and the search text, which is used as it comes, quotes
// included. It searches content only and writes one flat array; with no match the file is still
// replaced, holding an empty array.
extern "C" long pathcache_db_search(void*, t_symbol*, long ac, t_atom* av)
{
    if (ac != 3 || !av)
        return 0;
    std::vector<Row> rows;
    if (!query(text_of(av + 1), text_of(av + 2), false, &rows))
        return 0;
    ResultFile f;
    f.line("{");
    f.line("\t\"results\" : [");
    write_rows(&f, rows);
    f.line("\t]");
    f.line("}");
    save(text_of(av), f.text);
    return 0;
}
