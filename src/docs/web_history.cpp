// web_history.cpp: a web view box's history: one entry per distinct URL
// visited (title, visits, last visit), newest first, and the stack of URLs
// that back and forward move along. The history is written as XML to the
// maker's folder in the user's data folder, privately and in one step.

#include <cstring>
#include <string>

#include "app/prefs_internal.h"
#include "docs/jweb.h"
#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/fileops.h"
#include "kiv/filedialogs.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/outlets.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "kiv/sysfile.h"
#include "kiv/systime.h"
#include "kiv/xmltree.h"
#include "toolkit/dialogs.h"

namespace {

// Stays null until jweb_history_init has registered the class; history_new allocates from it.
t_class* s_history_class = nullptr;
// The two keywords are kept as interned symbols, so file_name can recognise them by comparing
// pointers. Until jweb_history_init sets them they are null and match no name.
t_symbol* s_default = nullptr;
t_symbol* s_documentation = nullptr;
constexpr t_fourcc kTextType = 0x54455854;  // 'TEXT'

t_symbol* S(const char* s) { return gensym(s); }

// Only allocates: jweb_history_add fills in the fields straight after object_new. An entry holds
// symbols and numbers and owns no memory of its own, so its free method has nothing to do.
void* history_new(void) { return object_alloc(s_history_class); }
void history_free(t_jweb_history*) {}

// Entries oldest first by their last visit: one goes before another when
// its last visit is not later.
long by_last_access(void* a, void* b)
{
    return ((t_jweb_history*)a)->last_access <= ((t_jweb_history*)b)->last_access;
}

// Index 0 of the stack is the newest page, and stackposition counts how far back from it the box
// now stands. With the stack C, B, A and position 2 the box is at A; a recorded visit to D drops C
// and B and leaves D, A with position 0.
void update_stack(t_jweb* x, t_jweb_history* entry)
{
    if (!x->historystack) {
        x->historystack = linklist_new();
        if (!x->historystack) {
            error("NO HISTORYSTACK!");
            return;
        }
        // The stack holds the URL symbols themselves, not objects, so freeing the list must not
        // try to free its items.
        linklist_flags(x->historystack, OBJ_FLAG_DATA);
    }
    // A zero recordnext lets one visit pass without touching the stack, as a move along the stack
    // needs; it is set again below, so the visit after that is recorded. The loop also checks the
    // list's size, since stackposition may be larger than a stack that was just made.
    if (x->recordnext) {
        // The pages ahead of the current one go.
        for (t_atom_long i = 0; i < x->stackposition && linklist_getsize(x->historystack); ++i)
            linklist_chuckindex(x->historystack, 0);
        x->stackposition = 0;
        if (linklist_getindex(x->historystack, 0) != entry->url)
            linklist_insertindex(x->historystack, entry->url, 0);
    }
    x->recordnext = 1;
}

// A history file's name: one of the two keywords or a plain file name in
// the history folder; false (posted) for a name that reaches elsewhere.
bool file_name(t_jweb* x, t_symbol* s, std::string* name)
{
    if (s == s_default) {
        *name = "jweb_history.xml";
        return true;
    }
    if (s == s_documentation) {
        *name = "jweb_documentation_history.xml";
        return true;
    }
    const char* n = s->name;
    // The test for two dots looks anywhere in the name, so "a..b.xml" is refused as well as
    // "../b.xml". On a refusal the caller's name is left unchanged.
    if (!n[0] || std::strchr(n, '/') || std::strchr(n, '\\') || std::strstr(n, "..")) {
        object_error((t_object*)x, "writehistory: %s is not a file name of the history folder",
                     n);
        return false;
    }
    *name = n;
    return true;
}

// Looks at the first argument only. Null, for no arguments or a first one that is no symbol, makes
// the callers ask the user with a file dialog.
t_symbol* first_symbol(long ac, t_atom* av)
{
    return ac > 0 && av && atom_gettype(av) == A_SYM ? atom_getsym(av) : nullptr;
}

// The document's text as the tree writer writes a file.
bool document_text(t_xmltree_document* doc, std::string* out)
{
    // The tree writer only writes to a file handle, so it is given one backed by memory that grows
    // as it writes. The LEAVE flag keeps that memory after the file is closed, as it is read
    // further down and freed here.
    t_handle h = sysmem_newhandle(0);
    t_filehandle fh = nullptr;
    if (!h || sysfile_openhandle(h, SYSFILE_FLAG_WRITABLE | SYSFILE_FLAG_GROWABLE |
                                        SYSFILE_FLAG_LEAVE, &fh)) {
        if (h)
            sysmem_freehandle(h);
        return false;
    }
    for (t_xmltree_node* c = doc->node.firstchild; c; c = c->nextsibling)
        xmltree_node_write(c, fh, 0);
    // The size has to be asked for while the file is still open. The handle is dereferenced only
    // once writing is over, because growing may move its block.
    long size = 0;
    sysfile_geteof(fh, &size);
    sysfile_close(fh);
    *out = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n\n";
    if (size > 0)
        out->append(*h, (size_t)size);
    sysmem_freehandle(h);
    return true;
}

}  // namespace

extern "C" void jweb_history_init(void)
{
    // Set before the early return, so a repeated call is harmless and registers the class only
    // once.
    s_default = S("_default");
    s_documentation = S("_documentation");
    if (s_history_class)
        return;
    t_class* c = class_new("jweb_history", (method)history_new, (method)history_free,
                           (long)sizeof(t_jweb_history), nullptr, 0);
    if (!c || class_register(S("nobox"), c) != 0)
        return;
    // Recorded only after registration succeeded, so that a later call can try again after a
    // failure.
    s_history_class = c;
}

// Records a visit and returns its entry, which x->history owns, or null for an empty URL or when a
// list or entry cannot be made. A known URL keeps its one entry, which moves to the front with one
// more view; a new one starts at zero views and so ends with 1.
extern "C" t_jweb_history* jweb_history_add(t_jweb* x, char* url, t_symbol* title)
{
    if (!url || !url[0])
        return nullptr;
    // A URL of a scheme and a host alone gets its root slash.
    size_t n = std::strlen(url), slashes = 0;
    for (size_t i = 0; i < n; ++i)
        slashes += url[i] == '/';
    std::string text = url;
    if (slashes <= 2 && url[n - 1] != '/')
        text += '/';
    // Interned after the slash was added, so both spellings give the same symbol and the search
    // below can compare pointers.
    t_symbol* u = S(text.c_str());
    if (!x->history) {
        x->history = linklist_new();
        if (!x->history) {
            error("NO HISTORY!");
            return nullptr;
        }
    }
    t_jweb_history* entry = nullptr;
    const long count = (long)linklist_getsize(x->history);
    for (long i = 0; i < count; ++i) {
        auto* e = (t_jweb_history*)linklist_getindex(x->history, i);
        if (e && e->url == u) {
            // The same page again: nothing changes.
            if (i == 0)
                return e;
            // Taken out of the list without being freed, since the same entry goes back in at the
            // front. The loop must end here, as the count no longer fits the list.
            linklist_chuckindex(x->history, i);
            entry = e;
            break;
        }
    }
    if (!entry) {
        entry = (t_jweb_history*)object_new(S("nobox"), S("jweb_history"));
        if (!entry)
            return nullptr;
        entry->url = entry->title = S("");
        entry->views = entry->last_access = 0;
    }
    entry->url = u;
    // The latest title replaces the old one, and is never null, so the output and the file writer
    // can use it unchecked.
    entry->title = title ? title : S("");
    entry->views++;
    entry->last_access = (t_atom_long)systime_seconds();
    linklist_insertindex(x->history, entry, 0);
    update_stack(x, entry);
    return entry;
}

// Moves one page towards the oldest and returns its URL, or returns null and stays put at the end:
// with three pages, position 0 goes to 1, but position 2 stays. It leaves recordnext alone; if
// that is nonzero when the page's visit is recorded, update_stack drops the pages ahead.
extern "C" t_symbol* jweb_history_back(t_jweb* x)
{
    if (!x->historystack)
        return nullptr;
    const t_atom_long position = x->stackposition + 1;
    if (position < linklist_getsize(x->historystack)) {
        x->stackposition = position;
        return (t_symbol*)linklist_getindex(x->historystack, (long)position);
    }
    return nullptr;
}

extern "C" t_symbol* jweb_history_forward(t_jweb* x)
{
    if (!x->historystack)
        return nullptr;
    const t_atom_long position = x->stackposition - 1;
    // The upper bound matters too, as the position is kept apart from the list and could exceed
    // its size.
    if (position >= 0 && position < linklist_getsize(x->historystack)) {
        x->stackposition = position;
        return (t_symbol*)linklist_getindex(x->historystack, (long)position);
    }
    return nullptr;
}

extern "C" void jweb_history_canback(t_jweb* x, long* flag)
{
    if (!flag)
        return;
    // No stack counts as an empty one and gives 0. At the oldest page the size equals the position
    // plus one: three pages at position 2 cannot go back.
    const t_atom_long size = x->historystack ? linklist_getsize(x->historystack) : 0;
    *flag = size > 0 && size != x->stackposition + 1;
}

extern "C" void jweb_history_canforward(t_jweb* x, long* flag)
{
    if (!flag)
        return;
    const t_atom_long size = x->historystack ? linklist_getsize(x->historystack) : 0;
    *flag = size > 0 && x->stackposition != 0;
}

// Sends one "history" message per entry with URL, title, views and last visit, then "history done"
// so the receiver knows the list is complete. An empty list still sends the end mark; a box
// without a list sends nothing.
extern "C" void jweb_history_get(t_jweb* x)
{
    if (!x->history)
        return;
    const long count = (long)linklist_getsize(x->history);
    for (long i = 0; i < count; ++i) {
        auto* e = (t_jweb_history*)linklist_getindex(x->history, i);
        if (!e)
            continue;
        t_atom a[4];
        atom_setsym(a, e->url);
        atom_setsym(a + 1, e->title);
        atom_setlong(a + 2, e->views);
        atom_setlong(a + 3, e->last_access);
        outlet_anything(x->outlet, S("history"), 4, a);
    }
    t_atom done;
    atom_setsym(&done, S("done"));
    outlet_anything(x->outlet, S("history"), 1, &done);
}

// Returns the folder's path number, making the folder if needed, or 0 after posting an error.
// Callers treat 0 as failure.
extern "C" short jweb_history_getpath(void)
{
    short support = 0;
    if (short err = cocoa_utils_appsupportfolderpath(&support)) {
        error("jweb: error %d locating user-domain Application Support folder", err);
        return 0;
    }
    short folder = 0;
    if (short err = path_createfolder(support, "Vostrel", &folder)) {
        error("jweb: error %d path_createfolder looking for or creating user-domain Vostrel "
              "folder",
              err);
        return 0;
    }
    return folder;
}

extern "C" void jweb_history_write(t_jweb* x, t_symbol*, long ac, t_atom* av)
{
    if (!x->history)
        return;
    std::string name;
    short path = 0;
    if (t_symbol* s = first_symbol(ac, av)) {
        // The name is checked first, so a refused one does not create the folder.
        if (!file_name(x, s, &name) || !(path = jweb_history_getpath()))
            return;
    } else {
        char chosen[PATH_NAME_SIZE] = "jweb_history.xml";
        t_fourcc type = kTextType;
        const t_fourcc types[] = {kTextType};
        // A nonzero result means no file was chosen, and nothing is written or posted.
        if (saveasdialog_extended(chosen, &path, &type, types, 1))
            return;
        name = chosen;
    }
    auto* doc = (t_xmltree_document*)object_new(S("nobox"), S("xmltree_document"));
    if (!doc) {
        object_error((t_object*)x, "could not create new XML document");
        return;
    }
    xmltree_document_createheader(doc, S("utf-8"));
    t_xmltree_element* root = xmltree_document_createelement(doc, S("jweb_history"));
    xmltree_node_appendchild(&doc->node, &root->node);
    const long count = (long)linklist_getsize(x->history);
    for (long i = 0; i < count; ++i) {
        auto* e = (t_jweb_history*)linklist_getindex(x->history, i);
        if (!e)
            continue;
        t_xmltree_element* el = xmltree_document_createelement(doc, S("history_entry"));
        // These attribute names, and the two element names, are the ones jweb_history_read looks
        // for; change them together.
        xmltree_element_setattribute_sym(el, S("url"), e->url);
        xmltree_element_setattribute_sym(el, S("title"), e->title);
        xmltree_element_setattribute_long(el, S("views"), e->views);
        xmltree_element_setattribute_long(el, S("last_access"), e->last_access);
        xmltree_node_appendchild(&root->node, &el->node);
    }
    std::string text;
    const bool made = document_text(doc, &text);
    // The text is a copy by now, so the document can go before the result is tested, and both
    // outcomes release it.
    object_free(doc);
    if (!made) {
        object_error((t_object*)x, "could not create new XML document");
        return;
    }
    // A private file, put in place whole: a failed write leaves the old one.
    prefs_writefile(path, name.c_str(), text.data(), text.size());
}

// Merges a file into the present history instead of replacing it. Every exit after the document is
// made has to free it.
extern "C" void jweb_history_read(t_jweb* x, t_symbol*, long ac, t_atom* av)
{
    if (!x->history) {
        x->history = linklist_new();
        if (!x->history)
            return;
    }
    char full[PATH_NAME_SIZE] = "";
    if (t_symbol* s = first_symbol(ac, av)) {
        std::string name;
        short path = 0;
        if (!file_name(x, s, &name) || !(path = jweb_history_getpath()))
            return;
        char found[PATH_NAME_SIZE];
        short where = 0;
        // The lookup back from the full path serves only to find out whether the file exists; its
        // results are not used.
        if (path_topathname(path, name.c_str(), full) ||
            path_frompathname(full, &where, found)) {
            object_error((t_object*)x, "could not find specified history file");
            return;
        }
    } else {
        char chosen[PATH_NAME_SIZE] = "jweb_history.xml";
        short path = 0;
        t_fourcc type = kTextType;
        const t_fourcc types[] = {kTextType};
        if (open_dialog(chosen, &path, &type, types, 1) || path_topathname(path, chosen, full))
            return;
    }
    auto* doc = (t_xmltree_document*)object_new(S("nobox"), S("xmltree_document"));
    if (!doc)
        return;
    t_atom file;
    atom_setsym(&file, S(full));
    if (xmltree_document_read(doc, nullptr, 1, &file)) {
        object_error((t_object*)x, "error reading document '%s'", full);
        object_free(doc);
        return;
    }
    t_linklist* roots = xmltree_document_getelementsbytagname(doc, S("jweb_history"));
    const bool ours = roots && linklist_getsize(roots) > 0;
    // Releases the list alone: the elements in it belong to the document. The size was therefore
    // read beforehand.
    if (roots)
        linklist_chuck(roots);
    if (!ours) {
        object_error((t_object*)x, "not a jweb_history file");
        object_free(doc);
        return;
    }
    t_linklist* entries = xmltree_document_getelementsbytagname(doc, S("history_entry"));
    const long count = entries ? (long)linklist_getsize(entries) : 0;
    for (long i = 0; i < count; ++i) {
        auto* el = (t_xmltree_element*)linklist_getindex(entries, i);
        t_symbol* url = el ? xmltree_element_getattribute_sym(el, S("url")) : nullptr;
        if (!url || !url->name[0])
            continue;
        t_symbol* title = xmltree_element_getattribute_sym(el, S("title"));
        char text[PATH_NAME_SIZE];
        snprintf_zero(text, sizeof text, "%s", url->name);
        // Going through the normal visit gives the URL its root slash and finds an entry already
        // there. The file's count then replaces the entry's and is not added to it: 3 views here
        // and 5 in the file give 5.
        t_jweb_history* e = jweb_history_add(x, text, title ? title : S(""));
        if (!e)
            continue;
        // A missing count or time keeps what the visit just recorded.
        if (xmltree_element_getattributenode(el, S("views")))
            e->views = xmltree_element_getattribute_long(el, S("views"));
        if (xmltree_element_getattributenode(el, S("last_access")))
            e->last_access = xmltree_element_getattribute_long(el, S("last_access"));
    }
    if (entries)
        linklist_chuck(entries);
    // Only now, as the elements used in the loop live in the document.
    object_free(doc);
    // The entries were inserted in file order and then given the file's times, so the list has to
    // be sorted by them.
    jweb_history_sort(x);
}

extern "C" void jweb_history_sort(t_jweb* x)
{
    if (x->history)
        linklist_sort(x->history, by_last_access);
}

// Clears both pointers, so a second call does nothing and a later visit makes new lists. The
// stack's symbols do not depend on the entries, so the order of the two does not matter.
extern "C" void jweb_history_free(t_jweb* x)
{
    if (x->history) {
        object_free(x->history);
        x->history = nullptr;
    }
    if (x->historystack) {
        object_free(x->historystack);
        x->historystack = nullptr;
    }
}
