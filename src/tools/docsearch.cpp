// docsearch.cpp: the documentation search. Four queries of the file
// database (vignettes, tutorials, reference pages, help patchers) become an
// XHTML page in the temporary folder, which the window's web view shows.
// Everything from the database is text from files anyone may have written,
// and the page's links drive the application: names and excerpts are
// escaped, link targets percent-encoded, and the excerpt is cut on
// characters, never inside one.

#include "tools/docsearch.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/percent_escapes.h"
#include "files/filedb_internal.h"
#include "kiv/db.h"
#include "kiv/fileops.h"
#include "kiv/locate.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/special_folders.h"
#include "kiv/translation.h"
#include "tools/docwindow.h"

namespace {

// The excerpt's reach in characters: how far before the match a capital is
// looked for, and how much text follows the match.
constexpr size_t kLookBack = 49;
// Counted from the first character of the match, and a lower bound of sorts: docsearch_excerpt
// runs on from there to the next blank so that a word is not split.
constexpr size_t kFollowing = 150;

// Besides counting searches, this numbers the page files: the third successful search writes
// searchresults3.html.
std::atomic<long> s_count{0};
bool s_styles_copied = false;
// Empty in normal use, when docwindow_generate_result_page queries the file database; a runner set
// here takes the database's place.
DocSearchRunner s_test_runner;

// The role is bound to the second placeholder of the query. The content flag picks the query and,
// with it, the kind of link and whether an excerpt follows, so query and page code must agree on
// it.
struct Category {
    const char* heading;
    const char* role;
    bool content;
};

// Page order follows this table. Its four entries match the four slots of Results and the loops in
// docsearch_writepage, which count to 4 by hand.
const Category kCategories[] = {
    {"Vignettes", "vignette", true},
    {"Tutorials", "tutorial", true},
    {"Reference Pages", "reffile", true},
    {"Help Patchers", "helpfile", false},
};

// The placeholders are bound in the order pattern, role, and the columns are read by position as
// rec[0], rec[1] and rec[2]. DISTINCT covers the content too, so an object with two different
// matching texts gives two rows.
const char* const kWithContent =
    "SELECT DISTINCT objects.name, files.filename, docs.doc_content FROM docs "
    "JOIN objects ON docs.object_id_ext = objects.object_id "
    "JOIN files ON objects.file_id_ext = files.file_id "
    "WHERE docs.doc_content LIKE ? ESCAPE '#' "
    "AND objects.role_id_ext = (SELECT role_id FROM roles WHERE rolename = ?) "
    "AND files.validity = 1";
// Without the content column, DISTINCT folds several matching texts of one object and file into a
// single row. Rows have two columns here, so rec[2] must not be read for them.
const char* const kNamesOnly =
    "SELECT DISTINCT objects.name, files.filename FROM docs "
    "JOIN objects ON docs.object_id_ext = objects.object_id "
    "JOIN files ON objects.file_id_ext = files.file_id "
    "WHERE docs.doc_content LIKE ? ESCAPE '#' "
    "AND objects.role_id_ext = (SELECT role_id FROM roles WHERE rolename = ?) "
    "AND files.validity = 1";

// The excerpt is measured in characters while std::string::find answers in bytes; the offset kept
// with each code point joins the two.
struct Char {
    uint32_t cp;
    size_t at;  // its first byte in the text
};

// The code point at p (of n bytes left) and its length; a byte that begins
// no well-formed character is U+FFFD, one byte long.
uint32_t decode(const unsigned char* p, size_t n, size_t* len)
{
    *len = 1;
    // The length stays 1 until the whole sequence has passed its checks, so after a bad byte the
    // caller resumes at the very next one and loses no good character behind it.
    const unsigned char c = p[0];
    if (c < 0x80)
        return c;
    int more = 0;
    uint32_t cp = 0, least = 0;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII, and the last
    // range stops at F4 because F5 and above would lie past U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
        more = 1;
        cp = c & 0x1F;
        least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        more = 2;
        cp = c & 0x0F;
        least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        more = 3;
        cp = c & 0x07;
        least = 0x10000;
    } else {
        return 0xFFFD;
    }
    // The lead byte counts among the n left, so a character with two more bytes needs n to be at
    // least 3; a sequence cut off by the end of the text fails here before anything past it is
    // read.
    if ((size_t)more >= n)
        return 0xFFFD;
    for (int i = 1; i <= more; i++) {
        if ((p[i] & 0xC0) != 0x80)
            return 0xFFFD;
        // Each continuation byte adds six bits: E2 80 94 goes from 0x2 to 0x80 and then to 0x2014,
        // the em dash.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Refuses what the byte ranges above let through: overlong forms such as E0 80 80, surrogates
    // such as ED A0 80, and F4 90 80 80, which is past the last code point.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0xFFFD;
    *len = (size_t)more + 1;
    return cp;
}

// The offsets rise strictly from entry to entry, which the searches in docsearch_excerpt rely on.
// The loop always ends, since decode reports a length of at least 1.
std::vector<Char> characters(const char* text, size_t n)
{
    std::vector<Char> out;
    // Each character takes at least one byte, so n entries are enough and the vector does not grow
    // in the loop.
    out.reserve(n);
    for (size_t i = 0; i < n;) {
        size_t len = 1;
        const uint32_t cp = decode((const unsigned char*)text + i, n - i, &len);
        out.push_back({cp, i});
        i += len;
    }
    return out;
}

void append_utf8(std::string* out, uint32_t cp)
{
    // Expects a code point that decode or append_plain has already made valid, and checks nothing
    // itself. For example, 0xE9 becomes C3 A9.
    if (cp < 0x80) {
        *out += (char)cp;
    } else if (cp < 0x800) {
        *out += (char)(0xC0 | (cp >> 6));
        *out += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out += (char)(0xE0 | (cp >> 12));
        *out += (char)(0x80 | ((cp >> 6) & 0x3F));
        *out += (char)(0x80 | (cp & 0x3F));
    } else {
        *out += (char)(0xF0 | (cp >> 18));
        *out += (char)(0x80 | ((cp >> 12) & 0x3F));
        *out += (char)(0x80 | ((cp >> 6) & 0x3F));
        *out += (char)(0x80 | (cp & 0x3F));
    }
}

// One character of the excerpt as page text: the typographic marks old
// documents use become plain ones, and what XML cannot hold a blank.
void append_plain(std::string* out, uint32_t cp)
{
    // This replacement has to come before the escaping below: U+201C first becomes a plain quote
    // and then leaves as &quot;.
    switch (cp) {
    case 0xA0: cp = ' '; break;
    case 0x2014: cp = '-'; break;
    case 0x201C:
    case 0x201D: cp = '"'; break;
    case 0x2018:
    case 0x2019: cp = '\''; break;
    case 0xFFFE:
    case 0xFFFF: cp = 0xFFFD; break;
    default:
        // Tabs and line breaks fall under this too, so an excerpt comes out as one line of running
        // text.
        if (cp < 0x20 || cp == 0x7F)
            cp = ' ';
    }
    switch (cp) {
    case '&': *out += "&amp;"; break;
    case '<': *out += "&lt;"; break;
    case '>': *out += "&gt;"; break;
    case '"': *out += "&quot;"; break;
    case '\'': *out += "&#39;"; break;
    default: append_utf8(out, cp);
    }
}

// The style sheet link climbs three folders from results through search and docwindow to kiv,
// where copy_styles puts the file. Moving either the pages or the style file means changing both.
const char* const kHeader =
    "<!DOCTYPE html PUBLIC '-//W3C//DTD XHTML 1.0 Transitional//EN' "
    "'http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd'>"
    "\t\t\t\t\t\t\t<html xmlns='http://www.w3.org/1999/xhtml'>"
    "\t\t\t\t\t\t\t<head>"
    "\t\t\t\t\t\t\t\t<meta http-equiv='Content-Type' content='text/html; charset=UTF-8' />"
    "\t\t\t\t\t\t\t\t<title>Search Results</title>"
    "\t\t\t\t\t\t\t\t<link rel='stylesheet' href='../../../_kiv_common.css' type='text/css' />"
    "\t\t\t\t\t\t\t\t</head>"
    "\t\t\t\t\t\t\t<body>";

// Owns the query results, so an early return from docsearch_writepage frees those already fetched.
// A copy would free them twice; hand it on by reference.
struct Results {
    t_object* r[4] = {nullptr, nullptr, nullptr, nullptr};
    ~Results()
    {
        for (t_object* o : r)
            if (o)
                object_free(o);
    }
};

// A query that gave no result object counts as one without records, so its category is left off
// the page.
long records_of(t_object* r) { return r ? db_result_numrecords(r) : 0; }

void add_line(std::string* page, const std::string& line)
{
    *page += line;
    *page += '\n';
}

// The format must hold exactly one %ld. Text beyond 63 characters would be cut, which the short
// formats used here do not reach.
std::string printed(const char* fmt, long n)
{
    char buf[64];
    snprintf(buf, sizeof buf, fmt, n);
    return buf;
}

// Writes the page to a temporary file beside its name and renames it into
// place, so that a web view never reads half a page.
long write_whole(const std::string& folder, const std::string& name, const std::string& text)
{
    // The temporary file lies in the target's own folder because rename replaces a file in one
    // step only within one file system.
    const std::string target = folder + "/" + name;
    std::vector<char> temp(folder.begin(), folder.end());
    const std::string tail = "/." + name + ".XXXXXX";
    temp.insert(temp.end(), tail.begin(), tail.end());
    // mkstemp writes the chosen name over the X's, so it needs a writable, terminated buffer; the
    // same buffer then names the file for rename and unlink.
    temp.push_back(0);
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        cpost("docwindow: %s - error %d creating temp file\n", target.c_str(), errno);
        return -(long)errno;
    }
    long err = 0;
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        // A signal that interrupts the write before any byte is taken is no failure; the same
        // stretch is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            err = -(long)(errno ? errno : EIO);
            cpost("docwindow: error writing search results (%d)\n", (int)err);
            break;
        }
        // write may take fewer bytes than it was given, so the loop goes on from what was really
        // written.
        done += (size_t)n;
    }
    // Some file systems report a failed write only at close, so this counts as an error as well,
    // unless an earlier one is already held.
    if (close(fd) != 0 && !err)
        err = -(long)errno;
    if (!err && rename(temp.data(), target.c_str()) != 0) {
        err = -(long)errno;
        cpost("docwindow: %s - error %d creating eof\n", target.c_str(), (int)err);
    }
    // On any failure the temporary file is removed and a page already standing under the target
    // name is left as it was.
    if (err)
        unlink(temp.data());
    return err;
}

}  // namespace

std::string docsearch_escape(const std::string& text)
{
    // Working byte by byte is sound for UTF-8, since these five marks are ASCII and do not occur
    // inside longer characters. Both kinds of quote are replaced, so the result fits in an
    // attribute as well as in text.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string docsearch_percent(const std::string& text) { return percent_escape(text, "-._~/"); }

std::string docsearch_boundtext(const char* text)
{
    std::string s = text ? text : "";
    if (s.size() <= kDocSearchTextMax)
        return s;
    // s[cut] is the first byte to be dropped. If it begins a character the cut stays; if it is the
    // third byte of one, the cut moves back two and the whole character goes.
    size_t cut = kDocSearchTextMax;
    // Back to the first byte of the character the bound falls in.
    while (cut > 0 && ((unsigned char)s[cut] & 0xC0) == 0x80)
        cut--;
    s.resize(cut);
    return s;
}

std::string docsearch_likepattern(const std::string& text)
{
    // The outer percent signs are added after the escaping, so they stay wildcards and the text
    // may stand anywhere in the content. The queries name '#' as the escape character to match.
    return "%" + pathcache_escape(text.c_str()) + "%";
}

std::string docsearch_excerpt(const char* content, const std::string& text)
{
    const std::string c = content ? content : "";
    const std::vector<Char> chars = characters(c.data(), c.size());
    const size_t n = chars.size();
    size_t match = 0, matchlen = 0;
    // An empty text would be found at offset 0, so it is set apart as no match and nothing is
    // marked.
    const size_t found = text.empty() ? std::string::npos : c.find(text);
    // Turns the byte offset into a character index. In "Él ring" the word "ring" is found at byte
    // 4, but É takes two bytes, so match becomes 3.
    if (found != std::string::npos) {
        while (match < n && chars[match].at < found)
            match++;
        // A text that begins inside a character of the content is no match.
        if (match < n && chars[match].at == found) {
            size_t e = match;
            while (e < n && chars[e].at < found + text.size())
                e++;
            matchlen = e - match;
        } else {
            // With no match the excerpt starts from the beginning of the content, and a matchlen
            // of 0 keeps the marks out.
            match = 0;
        }
    }
    // If no capital is in reach, the excerpt begins at the match itself.
    size_t start = match;
    const size_t lowest = match > kLookBack ? match - kLookBack : 0;
    // Walks back from the match towards a likely start of sentence, trying the match first. With
    // match 60 it tries 60 down to 11. The test comes before the decrement, so empty content does
    // not enter the loop.
    for (size_t k = std::min(match + 1, n); k-- > lowest;) {
        if (chars[k].cp >= 'A' && chars[k].cp <= 'Z') {
            start = k;
            break;
        }
    }
    size_t end = n;
    // match is at most n, so the subtraction cannot wrap. With n 400 and match 60, end starts at
    // 209 and moves to the next blank or the end. Blanks are sought in the original characters, so
    // a line break does not stop it.
    if (n - match >= kFollowing) {
        end = match + kFollowing - 1;
        while (end < n && chars[end].cp != ' ')
            end++;
    }
    // The match is shown whole, however long the text searched for.
    if (end < match + matchlen)
        end = match + matchlen;
    std::string out;
    // The range holds the whole match, as start is at most match and end was raised to cover it,
    // so an opened <strong> is closed again.
    for (size_t k = start; k < end; k++) {
        if (matchlen && k == match)
            out += "<strong>";
        append_plain(&out, chars[k].cp);
        if (matchlen && k + 1 == match + matchlen)
            out += "</strong>";
    }
    if (end - start > kFollowing)
        out += " ...";
    return out;
}

long docsearch_writepage(const DocSearchRunner& run, const DocSearchLocator& locate,
                         const char* text, const std::string& folder, long count,
                         std::string* page)
{
    // The same shortened text makes the pattern and is sought in the excerpts, so what is marked
    // is what was searched for.
    const std::string searched = docsearch_boundtext(text);
    const std::string pattern = docsearch_likepattern(searched);
    Results results;
    // All four queries run before any page text is built, because the total stands at the top and
    // a failing query must leave no page behind.
    for (int i = 0; i < 4; i++) {
        const char* sql = kCategories[i].content ? kWithContent : kNamesOnly;
        if (long err = run(&results.r[i], sql, pattern.c_str(), kCategories[i].role))
            return err;
    }
    long total = 0;
    for (t_object* r : results.r)
        total += records_of(r);

    std::string out;
    out.reserve(4096);
    add_line(&out, kHeader);
    add_line(&out, "<div class='basestyle'>");
    add_line(&out, "<div class='searchresults'>");
    add_line(&out, "\t<div class='bodytext'>");
    add_line(&out, printed("\t\t %ld total search results", total));
    add_line(&out, "\t</div>");
    for (int i = 0; i < 4; i++) {
        t_object* r = results.r[i];
        const long records = records_of(r);
        if (records <= 0)
            continue;
        add_line(&out, "\t<div class='header2'>" +
                           docsearch_escape(str_tr(kCategories[i].heading)) +
                           printed(" (%ld results)</div>", records));
        add_line(&out, "\t<ul>");
        while (char** rec = db_result_nextrecord(r)) {
            // A null column is read as empty text, since a std::string cannot be made from a null
            // pointer.
            const std::string name = rec[0] ? rec[0] : "";
            const std::string file = rec[1] ? rec[1] : "";
            if (!kCategories[i].content) {
                const std::string target = docsearch_percent(file);
                add_line(&out, "\t\t<li><a href=\"kiv:openfilefront/" + target + "/" + target +
                                   "\">" + docsearch_escape(name) + "</a></li>");
                continue;
            }
            std::string url;
            // A row without a file name, or whose file has no URL, is left out, as its entry would
            // have nothing to link to.
            if (file.empty() || !locate(file.c_str(), &url))
                continue;
            add_line(&out, "\t\t<li><a href=\"" + docsearch_escape(url) + "\">" +
                               docsearch_escape(name) + "</a>");
            // The excerpt is finished markup, escaped character by character; escaping it again
            // would show its <strong> tags as text.
            add_line(&out, "\t\t<p>" + docsearch_excerpt(rec[2], searched) + "</p></li>");
        }
        add_line(&out, "\t</ul>");
    }
    add_line(&out, "</div></div></body></html>");

    char name[64];
    snprintf(name, sizeof name, "searchresults%ld.html", count);
    if (long err = write_whole(folder, name, out))
        return err;
    // The path is handed back only once the page is in place; a caller that does not need it
    // passes null.
    if (page)
        *page = folder + "/" + name;
    return 0;
}

// ---- the window's search ----

namespace {

short subfolder(short parent, const char* name)
{
    // Zero stands for no folder and is passed down: if kiv cannot be made, the three folders below
    // it are zero as well.
    short out = 0;
    if (!parent || path_createfolder(parent, name, &out))
        return 0;
    return out;
}

std::string native_of(short folder)
{
    char name[PATH_NAME_SIZE], native[PATH_NAME_SIZE];
    if (!folder || path_topathname(folder, "", name) || path_nameconform(name, native, 1, 5))
        return "";
    // Callers join names with a slash of their own, so "/tmp/kiv/" becomes "/tmp/kiv"; a lone "/"
    // is kept.
    std::string s = native;
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

struct Folders {
    short kiv = 0, docwindow = 0, search = 0, results = 0;
};

Folders make_folders()
{
    // The folders nest as kiv/docwindow/search/results, so each must be made before the next.
    Folders f;
    f.kiv = subfolder(path_tempfolder(), "kiv");
    f.docwindow = subfolder(f.kiv, "docwindow");
    f.search = subfolder(f.docwindow, "search");
    f.results = subfolder(f.search, "results");
    return f;
}

bool copy_file(const std::string& from, const std::string& to)
{
    // The destination must contain a slash, since it is split at the last one into the folder and
    // name write_whole takes.
    FILE* in = fopen(from.c_str(), "rb");
    if (!in)
        return false;
    std::string data;
    char buf[8192];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, in)) > 0)
        data.append(buf, n);
    fclose(in);
    const size_t slash = to.rfind('/');
    return write_whole(to.substr(0, slash), to.substr(slash + 1), data) == 0;
}

// The style files the page and the documents it links to read, from the
// folder that holds "_kiv_common.css" on the search path.
void copy_styles(const Folders& f)
{
    char name[PATH_NAME_SIZE] = "_kiv_common.css";
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0))
        return;
    const std::string from = native_of(path);
    if (from.empty())
        return;
    // Sources are relative to the folder found above. The destinations keep the files at the
    // levels from which pages refer to them, as the page header does with its style sheet.
    const struct {
        const char* source;
        short folder;
        const char* name;
    } files[] = {
        {"/_kiv_common.css", f.kiv, "_kiv_common.css"},
        {"/_kiv_common.xml", f.docwindow, "_kiv_common.xml"},
        {"/_kiv_common.xsl", f.docwindow, "_kiv_common.xsl"},
        {"/_kiv_platform.xsl", f.docwindow, "_kiv_platform.xsl"},
        {"/vignettes/_kiv_vig_common.xsl", f.search, "_kiv_vig_common.xsl"},
        {"/vignettes/core/_kiv_vig.xsl", f.search, "_kiv_vig.xsl"},
    };
    // The files are copied independently: one that is missing, or whose folder could not be made,
    // does not hold back the rest.
    for (const auto& c : files) {
        const std::string to = native_of(c.folder);
        if (!to.empty())
            copy_file(from + c.source, to + "/" + c.name);
    }
}

}  // namespace

long docsearch_count(void) { return s_count.load(); }

// Asking for the folder also makes it, together with its parents; the answer is empty when that
// fails.
std::string docsearch_resultsfolder(void) { return native_of(make_folders().results); }

void docsearch_test_setrunner(const DocSearchRunner& run) { s_test_runner = run; }

void docsearch_test_reset(void)
{
    // A runner set by docsearch_test_setrunner stays in force; setting an empty one brings the
    // database back.
    s_count = 0;
    s_styles_copied = false;
}

void docwindow_generate_result_page(struct _docwindow* x, const char* text)
{
    // An empty text is turned away here because its pattern would match any content. The database
    // is required only when no test runner stands in for it.
    if (!x || !text || !*text || (!s_test_runner && !pathcache_db()))
        return;
    const Folders f = make_folders();
    const std::string folder = native_of(f.results);
    if (folder.empty())
        return;
    DocSearchRunner run = s_test_runner;
    if (!run)
        run = [](t_object** result, const char* sql, const char* pattern, const char* role) {
            // The list fills the placeholders in order, the pattern first and the role second, as
            // both queries expect.
            return pathcache_sql_safe(result, sql, {pattern, role});
        };
    auto locate = [](const char* file, std::string* url) {
        char buf[PATH_NAME_SIZE];
        if (path_tourl(file, buf))
            return false;
        *url = buf;
        return true;
    };
    // The count goes up only for searches whose queries all succeed, so it
    // is taken before the page and given back when no page is written.
    const long count = ++s_count;
    std::string page;
    // A non-zero result means a query or the writing failed; the window then keeps what it was
    // showing.
    if (docsearch_writepage(run, locate, text, folder, count, &page)) {
        --s_count;
        return;
    }
    // Copied once per run, after the first page is written and before it is shown, so the style
    // files are in place when the view loads it.
    if (!s_styles_copied) {
        s_styles_copied = true;
        copy_styles(f);
    }
    // Spelt as the application spells every file's URL: the web view trusts
    // the results folder's pages under that spelling alone.
    char url[PATH_NAME_SIZE];
    // By now the page exists, so the count stays raised even if its path is too long or has no URL
    // and nothing is shown.
    if (page.size() >= PATH_NAME_SIZE || path_tourl(page.c_str(), url))
        return;
    docwindow_showurl(x, url);
}
