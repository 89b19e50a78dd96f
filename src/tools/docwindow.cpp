// docwindow.cpp: the documentation window. A locked patcher holds a web view
// and, unless dynamic documentation is on, a search field above it; the
// window object owns both and answers the browser commands. One window is
// the documentation window, which later requests reuse. The document sets
// (the vignettes, reference pages and tutorials of the "docs" folder) give
// the related-documents menu and the page's patch.

#include "tools/docwindow.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpopupmenu.h"
#include "kiv/json.h"
#include "kiv/loader.h"
#include "kiv/locate.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/special_folders.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "object/attr_give.h"
#include "object/xmltree_internal.h"
#include "tools/docsearch.h"
#include "tools/tool_panel.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// ---- styles ----

typedef struct _docstyle {
    // The object header comes first because object_alloc's result is cast straight to this struct.
    t_object ob;
    t_symbol* name;
    double rect[4];
    long usecount;
    // Points at this style's row of s_remembered and is not owned, so style_free leaves it alone.
    // The rect above is a copy that style_refresh brings up to date.
    double* remembered;
    double bgcolor[4];
} t_docstyle;

struct StyleRow {
    const char* name;
    double rect[4];
    const char* preference;
    const char* label;
};

// A row's index here is also its index in s_remembered. Row 0 doubles as the default:
// docwindow_new starts from its rectangle, and style_named falls back to the style of that name.
const StyleRow kStyles[] = {
    {"document", {100, 100, 800, 600}, "docwindow_docrect", "Document Window Location"},
    {"toc", {100, 100, 800, 600}, "docwindow_tocrect", "TOC Window Location"},
    {"tutorial", {600, 100, 800, 600}, "docwindow_tutrect", "Tutorials Window Location"},
    {"reference", {500, 100, 800, 600}, "docwindow_refrect", "Reference Window Location"},
    {"search", {100, 100, 800, 600}, "docwindow_searchrect", "Search Window Location"},
};
constexpr int kStyleCount = (int)(sizeof kStyles / sizeof kStyles[0]);

// The live rectangles as x, y, width and height. The preference setters and keep_rect write them,
// and rect_get reads them back, so a window's last place becomes the preference's value.
double s_remembered[kStyleCount][4];
t_class* s_style_class = nullptr;
// Set only once the class is registered; docwindow_initclass also takes it as the sign that its
// work is done.
t_class* s_class = nullptr;
// The style objects stay until quit: a table made once and never destroyed
// keeps them reachable to the end.
std::map<t_symbol*, t_docstyle*>& s_styles = *new std::map<t_symbol*, t_docstyle*>;
// Not owned. docwindow_free clears it, so a closed window is not reused by the next docwindow_new.
t_docwindow* s_current = nullptr;
// Read on the first page_for call rather than at startup. It stays null after a failed read, so
// the next request tries again.
t_dictionary* s_lookup = nullptr;
// Keyed "folder|subfolder", as in "refpages|kiv-ref". docwindow_setofurl hands out pointers into
// this map, which the next build_sets makes invalid.
std::map<std::string, DocSet> s_sets;
// Kept without a trailing slash, since open_online appends a path that begins with one. Empty
// means there is no online copy to open.
std::string s_onlinebase;

// Takes the style out of the table by its name, so style_named cannot return a freed object.
void style_free(t_docstyle* x) { s_styles.erase(x->name); }

// Follows the style's remembered rectangle.
void style_refresh(t_docstyle* x)
{
    if (x && x->remembered)
        std::copy(x->remembered, x->remembered + 4, x->rect);
}

t_docstyle* style_named(t_symbol* name)
{
    // gensym gives one symbol per text, so the table can be searched by pointer.
    if (!name || !*name->name)
        name = S("document");
    auto it = s_styles.find(name);
    if (it != s_styles.end())
        return it->second;
    // An unknown style name gets the document style. Null comes back only when that style is
    // missing as well, which is why callers test the result.
    it = s_styles.find(S("document"));
    return it != s_styles.end() ? it->second : nullptr;
}

const char* attr_name(t_object* attr)
{
    // A null attribute or one without a name gives "", which matches no preference, so style_index
    // answers -1 and the getter or setter reports an error.
    auto* name = attr ? (t_symbol*)object_method(attr, S("getname")) : nullptr;
    return name ? name->name : "";
}

int style_index(const char* preference)
{
    for (int i = 0; i < kStyleCount; i++)
        if (!std::strcmp(kStyles[i].preference, preference))
            return i;
    return -1;
}

// The five rectangle preferences, one getter and setter apiece through the
// attribute's name.
t_kiv_err rect_get(t_object*, t_object* attr, long* ac, t_atom** av)
{
    // One function serves all five preferences: the attribute's name is looked up in kStyles, and
    // the index found picks the rectangle.
    const int i = style_index(attr_name(attr));
    if (i < 0)
        return -1;
    return attr_give_rect(ac, av, s_remembered[i]);
}

t_kiv_err rect_set(t_object*, t_object* attr, long ac, t_atom* av)
{
    const int i = style_index(attr_name(attr));
    if (i < 0)
        return -1;
    // On an error the code is passed on and the style object is not refreshed.
    if (t_kiv_err err = toolpanel_setrect(s_remembered[i], 50, ac, av))
        return err;
    // Windows are placed from the style object's own copy, so without this refresh a changed
    // preference would not reach the next window.
    style_refresh(style_named(S(kStyles[i].name)));
    return 0;
}

t_kiv_err onlinebase_get(t_object*, t_object*, long* ac, t_atom** av)
{
    return attr_give_sym(ac, av, S(s_onlinebase.c_str()));
}

// Only a web address can be the base: it is handed to the desktop browser.
t_kiv_err onlinebase_set(t_object*, t_object*, long ac, t_atom* av)
{
    // No arguments count as an empty text, which passes the check below and clears the address.
    const char* text = ac > 0 && av ? atom_getsym(av)->name : "";
    if (*text && std::strncmp(text, "https://", 8) && std::strncmp(text, "http://", 7)) {
        error("docwindow: %s: the online documentation address must be a web address", text);
        return -1;
    }
    s_onlinebase = text;
    // All trailing slashes go, so that joining the address with a path in open_online does not
    // double them.
    while (!s_onlinebase.empty() && s_onlinebase.back() == '/')
        s_onlinebase.pop_back();
    return 0;
}

// ---- the document lookup ----

void read_lookup()
{
    if (s_lookup)
        return;
    short path = 0;
    // The file is read only when its folder was found; a failure of either step ends in the same
    // message.
    if (translation_getinterfacepath("doc-qlookup.json", &path) ||
        dictionary_read("doc-qlookup.json", path, &s_lookup)) {
        // Whatever a failed read left in the pointer is dropped, so that known sees no lookup at
        // all.
        s_lookup = nullptr;
        cpost("no doc-qlookup.json in your interfaces folder\n");
    }
}

// The second column is the key under which the lookup file groups documents of that extension.
const char* const kExtensions[][2] = {
    {".kivref.xml", "refpages"}, {".kivvig.xml", "vignettes"}, {".kivtut.xml", "tutorials"}};

const char* doc_extension(const std::string& name, const char** kind)
{
    // The extension may stand anywhere in the name, not just at its end. The result points into
    // the table and needs no freeing; on no match, kind is left as it was.
    for (const auto& e : kExtensions)
        if (name.find(e[0]) != std::string::npos) {
            if (kind)
                *kind = e[1];
            return e[0];
        }
    return nullptr;
}

// The lookup is nested three deep: kind, folder, file name. For "foo.kivref.xml" the kind is
// "refpages", and each folder under it is tried in turn until one has an entry of that full name.
bool known(const std::string& name)
{
    const char* kind = nullptr;
    if (!s_lookup || !doc_extension(name, &kind))
        return false;
    t_dictionary* folders = nullptr;
    if (dictionary_getdictionary(s_lookup, S(kind), (t_object**)&folders) || !folders)
        return false;
    long count = 0;
    t_symbol** keys = nullptr;
    dictionary_getkeys(folders, &count, &keys);
    bool found = false;
    for (long i = 0; i < count && !found; i++) {
        t_dictionary* sub = nullptr;
        t_dictionary* entry = nullptr;
        // The order matters: a folder's dictionary is searched only after it was fetched without
        // error and is not null.
        found = !dictionary_getdictionary(folders, keys[i], (t_object**)&sub) && sub &&
                !dictionary_getdictionary(sub, S(name.c_str()), (t_object**)&entry) && entry;
    }
    // The key array was allocated by dictionary_getkeys and goes back through its matching call,
    // whether or not the name was found.
    if (keys)
        dictionary_freekeys(folders, count, keys);
    return found;
}

// ---- document sets ----

struct SetRow {
    const char* folder;
    const char* subfolder;
    const char* extension;
    // The element whose name attribute holds the document's title, and whose private attribute can
    // hide the file.
    const char* title;
    // The element whose name attribute gives the patch to open, or null for sets whose files are
    // not searched for one.
    const char* openfile;
    bool reference;
};

// The first two columns are both the path below the docs folder and the set's key in s_sets. They
// must match the last two folders of a page's URL, because docwindow_setofurl builds its key from
// those.
const SetRow kSets[] = {
    {"vignettes", "intro", ".kivvig.xml", "vignette", nullptr, false},
    {"vignettes", "core", ".kivvig.xml", "vignette", nullptr, false},
    {"refpages", "brx-ref", ".kivref.xml", "wbtobject", nullptr, true},
    {"refpages", "kiv-ref", ".kivref.xml", "wbtobject", nullptr, true},
    {"refpages", "ruv-ref", ".kivref.xml", "wbtobject", nullptr, true},
    {"tutorials", "kiv-tut", ".kivtut.xml", "chapter", "openfile", false},
    {"tutorials", "ruv-tut", ".kivtut.xml", "chapter", "openfile", false},
    {"tutorials", "brx-tut", ".kivtut.xml", "chapter", "openfile", false},
};

std::string decode_entities(const std::string& text)
{
    long length = (long)text.size();
    // The length goes in as the size of the text and comes back as the size of the result, which
    // is used below in place of a terminator.
    char* decoded = xmltree_unconvert_entities(text.data(), &length);
    if (!decoded)
        return text;
    std::string out(decoded, (size_t)length);
    // The converted buffer belongs to the caller. When there is none, the text is returned
    // unconverted.
    sysmem_freeptr(decoded);
    return out;
}

// The element's opening tag from its name to the next ">", or "" without one.
std::string element_tag(const std::string& text, const char* element)
{
    const size_t at = text.find(element);
    // Text that ends before the tag closes gives "" as well, so a tag cut off by the end of the
    // buffer counts as absent.
    if (at == std::string::npos)
        return "";
    const size_t end = text.find('>', at);
    return end == std::string::npos ? "" : text.substr(at, end - at);
}

// The attribute's quoted value in a tag: the attribute's name, then its
// opening quote (only blanks and "=" between), up to the closing quote.
bool tag_value(const std::string& tag, const char* attribute, std::string* value)
{
    // Tries each place where the attribute's name occurs until one is a whole word followed by a
    // quoted value. In a tag with filename="a" name="b", asking for name passes over the first
    // hit, because an "e" stands before it, and gives b. The output is written only on success.
    const size_t n = std::strlen(attribute);
    for (size_t at = tag.find(attribute); at != std::string::npos;
         at = tag.find(attribute, at + 1)) {
        // "name" is not the end of "filename".
        if (at > 0 && !std::strchr(" \t\r\n", tag[at - 1]))
            continue;
        size_t q = at + n;
        while (q < tag.size() && (tag[q] == ' ' || tag[q] == '='))
            q++;
        if (q >= tag.size() || tag[q] != '"')
            continue;
        const size_t close = tag.find('"', q + 1);
        // An opening quote with no closing one ends the search, since the rest of the tag cannot
        // be split reliably.
        if (close == std::string::npos)
            return false;
        *value = decode_entities(tag.substr(q + 1, close - q - 1));
        return true;
    }
    return false;
}

// Whether the title element marks its file private: a quoted non-zero
// integer after the name's value.
bool is_private(const std::string& text, const char* element)
{
    // The search for the private attribute starts after the closing quote of the name's value, so
    // a title that contains the word "private" does not hide its file.
    const std::string tag = element_tag(text, element);
    const size_t name = tag.find("name");
    const size_t quote = name == std::string::npos ? name : tag.find('"', name);
    const size_t close = quote == std::string::npos ? quote : tag.find('"', quote + 1);
    if (close == std::string::npos)
        return false;
    std::string value;
    if (!tag_value(tag.substr(close + 1), "private", &value) || value.empty())
        return false;
    char* end = nullptr;
    // The whole value must be a number: "1" hides the file, while "0" and "yes" do not.
    const long v = std::strtol(value.c_str(), &end, 10);
    return end && !*end && v != 0;
}

// Whether the title is of the form "words N: text", giving the words up to
// the last blank before the colon and N.
bool numbered(const char* title, std::string* words, long* number)
{
    // For "Part 12: Filters" the head is "Part 12", the words are "Part" and the number is 12. The
    // outputs are written only when the whole form matches.
    const char* colon = std::strchr(title, ':');
    if (!colon)
        return false;
    const std::string head(title, (size_t)(colon - title));
    const size_t blank = head.rfind(' ');
    // Without a blank there is no number to split off, and a blank right before the colon leaves
    // nothing to parse.
    if (blank == std::string::npos || blank + 1 >= head.size())
        return false;
    char* end = nullptr;
    const long n = std::strtol(head.c_str() + blank + 1, &end, 10);
    // Anything left after the digits rejects the title, so "Part 2b: Filters" is not numbered.
    if (!end || *end)
        return false;
    *words = head.substr(0, blank);
    *number = n;
    return true;
}

void build_set(const std::string& docs, const SetRow& row)
{
    const std::string folder = docs + "/" + row.folder + "/" + row.subfolder;
    DIR* dir = opendir(folder.c_str());
    // A missing folder adds no set at all, and pages in it are then treated as belonging to none.
    // A folder that exists but has no matching files does add a set, with no entries.
    if (!dir)
        return;
    DocSet set;
    set.extension = row.extension;
    set.reference = row.reference;
    while (dirent* e = readdir(dir)) {
        const std::string file = e->d_name;
        const size_t ext = file.find(row.extension);
        // A file whose name starts with the extension would give an empty document name, so it is
        // passed over too.
        if (ext == std::string::npos || ext == 0)
            continue;
        FILE* f = std::fopen((folder + "/" + file).c_str(), "rb");
        if (!f)
            continue;
        char head[2048];
        // At most 2047 bytes are read, which keeps the scan of a large folder short. The title's
        // tag has to close within them to give a title.
        const size_t n = std::fread(head, 1, sizeof head - 1, f);
        std::fclose(f);
        const std::string text(head, n);
        // A private file is dropped before it becomes an entry, so neither the related-documents
        // menu nor the patch lookup sees it.
        if (is_private(text, row.title))
            continue;
        DocEntry entry;
        // The name is stored without its extension; related_menu puts the set's extension back
        // when a document is chosen.
        entry.name = file.substr(0, ext);
        std::string value;
        if (tag_value(element_tag(text, row.title), "name", &value))
            entry.title = S(value.c_str());
        if (row.openfile && tag_value(element_tag(text, row.openfile), "name", &value)) {
            entry.openfile = S(value.c_str());
            // Lets docwindow_pagepatch give up early on sets in which no file names a patch.
            set.hasopenfiles = true;
        }
        set.entries.push_back(entry);
    }
    closedir(dir);
    std::sort(set.entries.begin(), set.entries.end(),
              [](const DocEntry& a, const DocEntry& b) {
                  // When just one of the two has no title, that one goes first.
                  if (a.title != b.title && (!a.title || !b.title))
                      return !a.title;
                  // Two untitled entries are ordered by file name. Past this point both titles are
                  // set, as docwindow_titlebefore requires.
                  if (!a.title)
                      return a.name < b.name;
                  return docwindow_titlebefore(a.title, b.title);
              });
    s_sets[std::string(row.folder) + "|" + row.subfolder] = set;
}

void build_sets(const std::string& docs)
{
    // The old sets go even when there is no folder to read, so an empty path leaves no sets.
    s_sets.clear();
    if (docs.empty())
        return;
    for (const SetRow& row : kSets)
        build_set(docs, row);
}

std::string native_docs_folder()
{
    short docs = 0;
    char name[PATH_NAME_SIZE], native[PATH_NAME_SIZE];
    // The steps run in order and stop at the first failure, each using what the one before it
    // found. The empty result makes build_sets store nothing.
    if (path_sysnameinpath("docs", &docs) || !docs || path_topathname(docs, "", name) ||
        path_nameconform(name, native, 1, 5))
        return "";
    std::string s = native;
    // build_set adds its own slash, so trailing ones are removed; the size test keeps a lone "/"
    // from becoming an empty path.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// The page's file name: the URL's last path component.
std::string page_file(const t_docwindow* x)
{
    const std::string url = x->url ? x->url->name : "";
    const size_t slash = url.rfind('/');
    std::string file = slash == std::string::npos ? url : url.substr(slash + 1);
    // A fragment or query is no part of the file name: "foo.kivref.xml#top" gives
    // "foo.kivref.xml".
    const size_t tail = file.find_first_of("#?");
    if (tail != std::string::npos)
        file.resize(tail);
    return file;
}

// The result points into the set, so it lasts only as long as the set does.
const DocEntry* entry_named(const DocSet& set, const std::string& name)
{
    for (const DocEntry& e : set.entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

}  // namespace

std::string docwindow_pagepatch(const t_docwindow* x)
{
    const DocSet* set = docwindow_setofurl(x->url ? x->url->name : "");
    if (!set)
        return "";
    const std::string file = page_file(x);
    if (set->reference) {
        // A reference page's patch is derived from its name by dropping two extensions:
        // "foo.kivref.xml" becomes "foo.kivref", then "foo", and gives "foo.kivhelp". A name with
        // fewer than two extensions, or with nothing before them, gives no patch.
        std::string base = file;
        for (int i = 0; i < 2; i++) {
            const size_t dot = base.rfind('.');
            if (dot == std::string::npos || dot == 0)
                return "";
            base.resize(dot);
        }
        return base + ".kivhelp";
    }
    if (!set->hasopenfiles)
        return "";
    // Other sets look the page up by the part of its name before the first dot, and use the patch
    // its file named when the set was built.
    const DocEntry* e = entry_named(*set, file.substr(0, file.find('.')));
    return e && e->openfile ? e->openfile->name : "";
}

namespace {

// ---- the window ----

t_object* app() { return S("kiv")->thing; }

bool ask_web(t_docwindow* x, const char* question)
{
    if (!x->web)
        return false;
    // Starts at zero, so a question the web view leaves unanswered counts as no.
    char answer = 0;
    object_method(x->web, S(question), &answer);
    return answer != 0;
}

bool uses_dynamic_docs()
{
    // Asked afresh each time, and false while there is no application object. A window keeps the
    // layout it was built with, because only build_window decides whether there is a search field.
    t_object* a = app();
    return a && object_attr_getlong(a, S("usedynamicdocs")) != 0;
}

double search_height(const t_docwindow* x) { return x->search ? 24 : 0; }

// The search field takes the top 24 units over the full width and the web view takes the rest: in
// a window 600 high it starts at 24 and is 576 high. In a window lower than the field its height
// stops at 0 instead of going negative.
void layout(t_docwindow* x)
{
    const double t = search_height(x);
    if (x->web) {
        t_rect r{0, t, x->rect[2], std::max(0.0, x->rect[3] - t)};
        object_attr_set_rect(x->web, S("patching_rect"), &r);
    }
    if (x->search) {
        t_rect r{0, 0, x->rect[2], 24};
        object_attr_set_rect(x->search, S("patching_rect"), &r);
    }
}

// The window's rectangle follows its view's.
bool follow_view(t_docwindow* x)
{
    t_rect r{};
    // On failure x->rect keeps its last values, and the false result tells callers not to store or
    // apply them.
    if (!x->view || object_attr_get_rect(x->view, S("rect"), &r))
        return false;
    x->rect[0] = r.x;
    x->rect[1] = r.y;
    x->rect[2] = r.width;
    x->rect[3] = r.height;
    return true;
}

// The view's rectangle becomes the style's, as it does whenever the window
// changes style or goes.
void keep_rect(t_docwindow* x)
{
    // Needs the view, so it has to run before forget_parts clears it, and before x->style changes,
    // or the place would be saved under the wrong style.
    if (!follow_view(x))
        return;
    t_docstyle* st = style_named(x->style);
    if (st && st->remembered) {
        std::copy(x->rect, x->rect + 4, st->remembered);
        style_refresh(st);
    }
}

void forget_parts(t_docwindow* x)
{
    // Ends the attachments made in build_window. The web view was never attached by this object,
    // so it is only forgotten.
    if (x->view)
        object_detach_byptr(x, x->view);
    if (x->search)
        object_detach_byptr(x, x->search);
    if (x->patcher)
        object_detach_byptr(x, x->patcher);
    // With the pointers null, a second call does nothing, and docwindow_free finds no patcher left
    // to free.
    x->view = x->web = x->search = nullptr;
    x->patcher = nullptr;
}

void docwindow_free(t_docwindow* x)
{
    // The order counts: the place is saved while the view is still known, then the parts are
    // detached, and the patcher is freed last. Were it still attached, its "free" notice would
    // come back to docwindow_notify and free this object again.
    keep_rect(x);
    if (s_current == x)
        s_current = nullptr;
    // Held in a local because forget_parts clears the field before the patcher is freed.
    t_object* p = x->patcher;
    if (p)
        toolpanel_forgetowner(p, &x->ob);
    forget_parts(x);
    if (p)
        object_free(p);
}

void* docwindow_notify(t_docwindow* x, t_symbol*, t_symbol* msg, void* sender, void* data)
{
    // The patcher is going first, for instance when the window is closed. This object then follows
    // it, but must not free the patcher a second time.
    if (msg == S("free") && sender == x->patcher) {
        keep_rect(x);
        // The views go after the window and ask their owner for their place.
        toolpanel_forgetowner(x->patcher, &x->ob);
        // Clears x->patcher, so the docwindow_free that object_free leads to leaves the dying
        // patcher alone. Nothing may touch x after that call.
        forget_parts(x);
        object_free(x);
        return nullptr;
    }
    if (msg == S("attr_modified") && sender == x->view && x->view) {
        t_symbol* name = (t_symbol*)object_method((t_object*)data, S("getname"));
        // A move or resize of the window arrives here as a change of the view's rect, and the web
        // view and search field are fitted to the new size.
        if (name == S("rect") && follow_view(x))
            layout(x);
        return nullptr;
    }
    if (msg == S("searchtext") && sender == x->search) {
        auto* text = (t_symbol*)data;
        if (text && *text->name)
            docwindow_generate_result_page(x, text->name);
    }
    return nullptr;
}

bool build_window(t_docwindow* x, t_docstyle* st, const char* url)
{
    // Without a style the rectangle that docwindow_new filled in stays in use.
    if (st) {
        st->usecount++;
        std::copy(st->rect, st->rect + 4, x->rect);
    }
    x->patcher = toolpanel_newpatcher(str_tr("Documentation"), x->rect, "docwindow");
    if (!x->patcher)
        return false;
    // Being attached to the patcher is what brings its "free" notice to docwindow_notify.
    toolpanel_attach(&x->ob, x->patcher);
    const bool dynamic = uses_dynamic_docs();
    const double t = dynamic ? 0 : 24;
    x->web = newobject_sprintf(
        x->patcher,
        "@kivclass jweb @url %s @patching_rect %.2f %.2f %.2f %.2f @scrollbars 1 "
        "@mirroractive 1 @patcher_title 1 @patcher_title_prefix \"%s\" @enablefind 1",
        url, 0.0, t, x->rect[2], std::max(0.0, x->rect[3] - t), str_tr("Documentation"));
    if (!dynamic) {
        t_symbol* font = preferences_getsym("system_fontname");
        x->search = newobject_sprintf(
            x->patcher,
            "@kivclass searchentry @emptytext \"%s\" @patching_rect %.6f %.6f %.6f %.6f "
            "@fontname \"%s\" @fontsize 11.6 @output_on_keypress 0 @repetitious 1",
            str_tr("Search Documentation"), 1.0, 1.0, x->rect[2] - 2, 22.0,
            font && *font->name ? font->name : "Arial");
        // The attachment delivers the field's "searchtext" notice, which starts a search.
        if (x->search)
            toolpanel_attach(&x->ob, x->search);
    }
    object_method(x->patcher, S("vis"));
    x->view = jpatcher_get_firstview(x->patcher);
    // The window still works without a view, but then its rectangle is neither followed nor saved,
    // and the find command does nothing.
    if (x->view) {
        object_attach_byptr(&x->ob, x->view);
        object_attr_setobj(x->view, S("owner"), &x->ob);
    }
    // Replaces the rectangles given in the creation texts above with those a later resize would
    // give.
    layout(x);
    return true;
}

// The page to show for a document name.
std::string page_for(const char* name)
{
    std::string n = name ? name : "";
    read_lookup();
    // With dynamic documentation, a document listed in the lookup is shown by one page,
    // kiv_docs.html, with the document's name as the fragment: "foo.kivref.xml" becomes that
    // page's path followed by "#foo".
    if (uses_dynamic_docs() && known(n)) {
        char found[PATH_NAME_SIZE] = "kiv_docs.html";
        short path = 0;
        t_fourcc type = 0;
        char pathname[PATH_NAME_SIZE];
        // If the page is not found, n is unchanged and the document's own file is shown instead.
        if (!locatefile_extended(found, &path, &type, nullptr, 0) &&
            !path_topathname(path, found, pathname)) {
            std::string base = n;
            if (base.find(":/") != std::string::npos)
                base = base.substr(base.rfind('/') + 1);
            base.resize(base.find(doc_extension(base, nullptr)));
            n = std::string(pathname) + "#" + base;
        }
    }
    // A name that is already a URL is passed through; anything else is taken as a path and
    // converted.
    if (n.find("://") != std::string::npos)
        return n;
    char url[PATH_NAME_SIZE];
    // The empty string is the sign of failure that docwindow_new reports.
    if (path_tourl(n.c_str(), url))
        return "";
    return url;
}

void* docwindow_new(t_symbol* name, t_symbol* style, long newwindow)
{
    // The page is worked out before any window is touched, so a request that fails leaves the
    // current window as it was.
    const std::string url = page_for(name ? name->name : "");
    if (url.empty()) {
        error("docwindow: %s: can't find the document", name ? name->name : "");
        return nullptr;
    }
    // An empty style is stored as null, which style_named reads as the document style.
    if (!style || !*style->name)
        style = nullptr;
    if (t_docwindow* x = s_current) {
        // Saves the place under the old style before the new one is set. The reused window does
        // not move; the new style only decides where its place is saved from now on.
        keep_rect(x);
        x->style = style;
        docwindow_showurl(x, url.c_str());
        if (x->patcher)
            object_method(x->patcher, S("vis"));
        return x;
    }
    auto* x = (t_docwindow*)object_alloc(s_class);
    if (!x)
        return nullptr;
    // Cleared before build_window, because on failure object_free runs docwindow_free, which reads
    // these fields.
    x->patcher = x->view = x->web = x->search = nullptr;
    x->style = style;
    x->url = S(url.c_str());
    t_docstyle* st = style_named(style);
    // Covers the case in which no style object exists at all.
    std::copy(kStyles[0].rect, kStyles[0].rect + 4, x->rect);
    if (!build_window(x, st, url.c_str())) {
        object_free(x);
        return nullptr;
    }
    if (!newwindow)
        s_current = x;
    return x;
}

// ---- commands ----

void related_menu(t_docwindow* x)
{
    const DocSet* set = docwindow_setofurl(x->url ? x->url->name : "");
    if (!set || set->entries.empty())
        return;
    t_jpopupmenu* menu = jpopupmenu_create();
    if (!menu)
        return;
    t_symbol* family = preferences_getsym("system_fontname");
    t_jfont* font = jfont_create(family && *family->name ? family->name : "Arial", 0,
                                 JGRAPHICS_FONT_WEIGHT_BOLD, 11.5);
    if (font)
        jpopupmenu_setfont(menu, font);
    // Ids start at 1, so that 0 can mean that nothing was chosen; id 3 stands for entries[2].
    int id = 1;
    for (const DocEntry& e : set->entries)
        jpopupmenu_additem(menu, id++, e.title ? e.title->name : e.name.c_str(), nullptr, 0, 0,
                           nullptr);
    int mx = 0, my = 0;
    jmouse_getposition_global(&mx, &my);
    const int chosen = jpopupmenu_popup(menu, t_pt{(double)mx, (double)my}, 0);
    jpopupmenu_destroy(menu);
    if (font)
        jfont_destroy(font);
    // Guards the index below: a dismissed menu or an id outside the list ends here.
    if (chosen < 1 || chosen > (int)set->entries.size())
        return;
    t_atom a;
    // Entry name and set extension together give back the file name, such as "foo" and
    // ".kivref.xml". The application object gets the request, not this window.
    atom_setsym(&a, S((set->entries[(size_t)chosen - 1].name + set->extension).c_str()));
    if (t_object* k = app())
        typedmess(k, S("showdoc"), 1, &a);
}

void open_patch(t_docwindow* x)
{
    // The same call decides in enabled whether the command is offered, so the two cannot disagree
    // about a page.
    const std::string patch = docwindow_pagepatch(x);
    if (!patch.empty())
        nameload_unique(patch.c_str(), 0, nullptr, 1, 1);
}

void open_online(t_docwindow* x)
{
    const std::string url = x->url ? x->url->name : "";
    const size_t dynamic = url.find("/dynamic");
    // Only a local page under docs/dynamic goes further, and only when an address is set.
    if (s_onlinebase.empty() || url.compare(0, 7, "file://") ||
        url.find("docs/dynamic") == std::string::npos || dynamic == std::string::npos)
        return;
    t_atom a;
    // The part of the URL from "/dynamic" on is carried over: a page ending in "docs/dynamic/a"
    // opens as the address followed by "/docs/kiv6/dynamic/a".
    atom_setsym(&a, S((s_onlinebase + "/docs/kiv6" + url.substr(dynamic)).c_str()));
    if (t_object* k = app())
        typedmess(k, S("launchbrowser"), 1, &a);
}

long enabled(t_docwindow* x, t_symbol* cmd)
{
    if (cmd == S("find"))
        return 1;
    if (cmd == S("browser_fwd"))
        return ask_web(x, "canforward");
    if (cmd == S("browser_back"))
        return ask_web(x, "canback");
    if (cmd == S("browser_home"))
        return x->web != nullptr;
    if (cmd == S("browser_related"))
        return x->web && !s_sets.empty();
    if (cmd == S("browser_patch"))
        return !docwindow_pagepatch(x).empty();
    if (cmd == S("browser_web"))
        return x->web && x->url && std::strstr(x->url->name, "file://");
    // The question is the command's name with "can" before it, so "copy" asks the web view
    // "cancopy".
    for (const char* c : {"cut", "copy", "paste", "selectall"})
        if (cmd == S(c))
            return ask_web(x, (std::string("can") + c).c_str());
    return 0;
}

long command(t_docwindow* x, t_symbol* s, long ac, t_atom* av, t_atom* rv)
{
    // A command whose part is missing falls through the chain and does nothing. The editing
    // commands reach the web view with a "b" in front, "copy" as "bcopy", while "selectall" keeps
    // its name.
    if (s == S("browser_fwd") && x->web)
        object_method(x->web, S("forward"));
    else if (s == S("browser_back") && x->web)
        object_method(x->web, S("back"));
    else if (s == S("find") && x->view)
        object_method_typed(x->view, S("rawfind"), ac, av, nullptr);
    else if (s == S("browser_home") && app())
        typedmess(app(), S("docintro"), 0, nullptr);
    else if (s == S("browser_related"))
        related_menu(x);
    else if (s == S("browser_patch"))
        open_patch(x);
    else if (s == S("browser_web"))
        open_online(x);
    else if (x->web && (s == S("cut") || s == S("copy") || s == S("paste")))
        object_method(x->web, S((std::string("b") + s->name).c_str()));
    else if (x->web && s == S("selectall"))
        object_method(x->web, S("selectall"));
    // The answer is 1 whether or not a branch was taken; the caller may pass null when it wants
    // none.
    if (rv)
        atom_setlong(rv, 1);
    return 0;
}

long command_enabled(t_docwindow* x, t_symbol* s) { return enabled(x, s); }

long docwindow_updatecommand(t_docwindow* x, t_symbol* cmd, long* answer)
{
    const long r = enabled(x, cmd);
    if (answer)
        *answer = r;
    return r;
}

}  // namespace

t_docwindow* docwindow_current(void) { return s_current; }

void docwindow_showurl(t_docwindow* x, const char* url)
{
    if (!x || !url)
        return;
    // The related-documents menu, the patch and the online page are all worked out from x->url, so
    // it has to change together with the web view's attribute.
    x->url = S(url);
    if (x->web)
        object_attr_setsym(x->web, S("url"), x->url);
}

const DocSet* docwindow_setofurl(const char* url)
{
    // Builds the set's key from the last two folders. From "docs/refpages/kiv-ref/foo.kivref.xml"
    // the file name is cut off, the last slash left becomes "|", and what follows the slash before
    // it is "refpages|kiv-ref".
    std::string u = url ? url : "";
    if (u.find(".xml") == std::string::npos)
        return nullptr;
    size_t last = u.rfind('/');
    if (last == std::string::npos)
        return nullptr;
    u.resize(last);
    last = u.rfind('/');
    if (last == std::string::npos)
        return nullptr;
    u[last] = '|';
    // The separator was just overwritten, so this search finds the slash in front of the first of
    // the two folders.
    const size_t before = u.rfind('/', last);
    const std::string key = before == std::string::npos ? u : u.substr(before + 1);
    auto it = s_sets.find(key);
    return it == s_sets.end() ? nullptr : &it->second;
}

bool docwindow_titlebefore(t_symbol* a, t_symbol* b)
{
    std::string wa, wb;
    long na = 0, nb = 0;
    // With the same words the numbers decide, so "Part 2: B" comes before "Part 10: A", which
    // plain text order would reverse. Equal numbers, different words or unnumbered titles are
    // compared as text. Neither symbol may be null.
    if (numbered(a->name, &wa, &na) && numbered(b->name, &wb, &nb) && wa == wb && na != nb)
        return na < nb;
    return std::strcmp(a->name, b->name) < 0;
}

std::string docwindow_attribute(const std::string& text, const char* element,
                                const char* attribute)
{
    std::string value;
    // The result is ignored because value stays empty when the element or the attribute is not
    // found.
    tag_value(element_tag(text, element), attribute, &value);
    return value;
}

void docwindow_test_buildsets(const char* docsfolder) { build_sets(docsfolder ? docsfolder : ""); }

std::string docwindow_onlinebase(void) { return s_onlinebase; }

extern "C" void docwindow_initclass(void)
{
    if (s_class)
        return;
    t_class* c = class_new("docstyle", nullptr, (method)style_free, (long)sizeof(t_docstyle),
                           nullptr, 0, 0);
    // Without the style class, the window class and the preferences are not set up either.
    if (!c || class_register(S("nobox"), c))
        return;
    s_style_class = c;
    for (int i = 0; i < kStyleCount; i++) {
        // The default goes in first, so the preference has a usable value even if no saved one
        // arrives or the style object cannot be made.
        std::copy(kStyles[i].rect, kStyles[i].rect + 4, s_remembered[i]);
        auto* st = (t_docstyle*)object_alloc(s_style_class);
        if (!st)
            continue;
        st->name = S(kStyles[i].name);
        st->usecount = 0;
        st->remembered = s_remembered[i];
        for (double& v : st->bgcolor)
            v = 1;
        style_refresh(st);
        // The styles must be in the table before the preferences are defined below, since rect_set
        // refreshes them through it.
        s_styles[st->name] = st;
    }

    c = class_new("docwindow", (method)docwindow_new, (method)docwindow_free,
                  (long)sizeof(t_docwindow), nullptr, A_SYM, A_DEFSYM, A_DEFLONG, 0);
    if (!c)
        return;
    class_addmethod(c, (method)docwindow_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)docwindow_updatecommand, "updatecommand", A_CANT, 0);
    // All of these share one handler and one enabler, which tell them apart by name. A new command
    // needs its name here and a case in both command and enabled.
    for (const char* name : {"browser_fwd", "browser_back", "find", "browser_home",
                             "browser_related", "browser_patch", "browser_web", "cut", "copy",
                             "paste", "selectall"})
        class_addcommand(c, (method)command, (method)command_enabled, nullptr, name);
    class_addattr(c, attr_offset_new("view", S("object"), ATTR_FLAG_USER_NOSET, nullptr, nullptr,
                                     (long)offsetof(t_docwindow, view)));
    if (class_register(S("nobox"), c))
        return;
    s_class = c;

    // The saved rectangles reach their setters as they are defined.
    for (const StyleRow& row : kStyles)
        preferences_define(row.preference, "atom", row.label, "rect", "", 0, (method)rect_get,
                           (method)rect_set, PREFERENCES_FLAGS_INVISIBLE);
    preferences_define("docwindow_onlinebase", "symbol", "Online Documentation Address", "text",
                       "Interface", 0, (method)onlinebase_get, (method)onlinebase_set, 0);
    // Outside the tests the docs folder is read just this once, so files added later do not join
    // the sets during the run.
    build_sets(native_docs_folder());
}
