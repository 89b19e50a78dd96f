// project_tree.cpp: the project as a tree box's model. A project opens no
// window in this edition, so the tree and details boxes it would address stay
// empty; the messages still answer any tree box that takes the project as its
// model. Main thread only.

#include "browser/project_tree.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/prefs_internal.h"
#include "browser/project.h"
#include "browser/project_organize.h"
#include "browser/project_zip.h"
#include "browser/project_items.h"
#include "browser/project_searchpath.h"
#include "browser/relative_path.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/filedialogs.h"
#include "kiv/filekinds.h"
#include "kiv/fileinfo.h"
#include "kiv/fileops.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/json.h"
#include "kiv/post.h"
#include "kiv/sysfile.h"
#include "kiv/jdrag.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/qelem.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// Turns a category reference into the index used for x->items. A null reference gives -1, and
// callers treat a negative result as "no category", so the item lists are not reached with a bad
// index.
long category_of(t_project_catref* ref)
{
    return ref ? project_category_to_index(ref) : -1;
}

// The kind starts out null and is tested after the call, so a look-up that sets no kind gives the
// generic "file" and callers get a symbol in both cases.
t_symbol* kind_of_file(const char* name, short folder)
{
    t_symbol* kind = nullptr;
    filekind_getname(name, folder, &kind);
    return kind ? kind : S("file");
}

// An item that stands for a patcher with no file of its own.
bool embedded(t_dataspec* spec) { return spec->path == PROJECT_NOPATH; }

// ---- reading the model ----

long tree_getnumcategories(t_project*)
{
    t_linklist* table = project_catrefs();
    return table ? (long)linklist_getsize(table) : 0;
}

t_project_catref* tree_getcategoryreference(t_project*, long index)
{
    return project_getcatref(index);
}

// An unknown category counts as empty rather than as an error, so a tree box that loops up to this
// count does nothing for it.
long tree_getnumitemsforcategory(t_project* x, t_project_catref* ref)
{
    long c = category_of(ref);
    return c < 0 ? 0 : (long)linklist_getsize(x->items[c]);
}

// Folds the separate state fields of an item into one bit mask for the tree box. The states are
// independent: an item that is both top level and local carries both bits.
long item_flags(t_dataspec* spec)
{
    long flags = 0;
    if (spec->toplevel)
        flags |= PROJECT_ITEMFLAG_TOPLEVEL;
    if (spec->explicit_)
        flags |= PROJECT_ITEMFLAG_EXPLICIT;
    if (spec->local)
        flags |= PROJECT_ITEMFLAG_LOCAL;
    if (spec->missing)
        flags |= PROJECT_ITEMFLAG_MISSING;
    if (spec->mismatch)
        flags |= PROJECT_ITEMFLAG_MISMATCH;
    if (spec->marked)
        flags |= PROJECT_ITEMFLAG_MARKED;
    return flags;
}

// Each out pointer may be null and is then skipped. When there is no such item none of them is
// written, so the caller must give its variables a start value. The strings belong to symbols and
// must not be freed.
void tree_getitemincategory(t_project* x, t_project_catref* ref, long index, const char** name,
                            const char** kind, long* flags)
{
    t_dataspec* spec = project_tree_item(x, ref, index);
    if (!spec)
        return;
    if (name)
        *name = spec->name ? spec->name->name : "";
    if (kind)
        *kind = spec->kind ? spec->kind->name : "file";
    if (flags)
        *flags = item_flags(spec);
}

void tree_getcategoryheadername(t_project*, t_project_catref* ref, const char** name)
{
    if (!name || category_of(ref) < 0)
        return;
    // The capitalised text is built in a local buffer that is gone on return, so the caller is
    // handed the string of a symbol made from it, which stays valid.
    char header[256];
    string_firstupper(ref->name->name, header, sizeof header);
    *name = gensym(header)->name;
}

void tree_getcategoryheadericon(t_project*, t_symbol** icon)
{
    if (icon)
        *icon = S("");
}

// The located file's path name in slash style, as the tooltip shows it.
std::string located_pathname(t_project* x, t_dataspec* spec)
{
    char name[PATH_NAME_SIZE];
    short path = 0;
    // A zero folder counts as a failure even when the look-up reports success, since no path name
    // can be built from it. The caller then shows the message text in place of a path.
    if (project_locate_dataspec(x, spec, name, &path, nullptr) != 0 || !path) {
        char text[PATH_NAME_SIZE];
        snprintf(text, sizeof text, tr_format("unable to locate %s"), spec->name->name);
        return text;
    }
    char full[PATH_NAME_SIZE];
    char out[PATH_NAME_SIZE] = "";
    if (path_topathname(path, name, full) || path_nameconform(full, out, 3, 3))
        return full;
    return out;
}

// Gives the tooltip text both as the result and through text, and both point at the same buffer,
// valid until the next call. A missing or embedded item has no file to look up, so its plain name
// is used; no item at all gives an empty string.
const char* tree_getitempathname(t_project* x, t_project_catref* ref, long index,
                                 const char** text)
{
    // One buffer shared by every project, as callers read it at once.
    static std::string shared;
    shared.clear();
    if (t_dataspec* spec = project_tree_item(x, ref, index)) {
        if (spec->missing || embedded(spec))
            shared = spec->name->name;
        else
            shared = located_pathname(x, spec);
    }
    if (text)
        *text = shared.c_str();
    return shared.c_str();
}

// Returns 1 when the item exists and 0 otherwise. An item without a kind is described as "file",
// the same fallback the item list uses.
long tree_getdragdescription(t_project* x, t_project_catref* ref, long index, t_symbol** name,
                             t_symbol** kind)
{
    t_dataspec* spec = project_tree_item(x, ref, index);
    if (!spec)
        return 0;
    if (name)
        *name = spec->name;
    if (kind)
        *kind = spec->kind ? spec->kind : S("file");
    return 1;
}

// Shared by the two single-click messages, which need a handler but change nothing; the work is
// done on selection and on double click.
void tree_nothing(t_project*) {}

void tree_categoryitemdoubleclicked(t_project* x, t_project_catref* ref, long index)
{
    if (t_dataspec* spec = project_tree_item(x, ref, index))
        project_open_dataspec(x, spec);
}

// ---- drag and drop ----

bool category_accepts_drag(t_project_catref* ref, t_object* drag)
{
    // A drag is accepted in two passes: first one of the category's kinds must match, then no
    // excluded kind may match. An exclusion therefore wins over a match.
    if (!ref || !drag)
        return false;
    // A category with no kinds listed takes anything that is not excluded. With two kinds listed
    // and a drag that matches the second, the loop below runs twice and stops with accepted set.
    bool accepted = !ref->kinds || !linklist_getsize(ref->kinds);
    for (long i = 0; !accepted && ref->kinds && i < (long)linklist_getsize(ref->kinds); i++)
        accepted = jdrag_matchdragrole(drag, (t_symbol*)linklist_getindex(ref->kinds, i), 0);
    for (long i = 0; accepted && ref->exclude && i < (long)linklist_getsize(ref->exclude); i++)
        if (jdrag_matchdragrole(drag, (t_symbol*)linklist_getindex(ref->exclude, i), 0))
            accepted = false;
    return accepted;
}

// Categories are tried in index order and the first match wins, so their order decides where a
// drag goes when several would accept it.
t_project_catref* accepting_category(t_object* drag)
{
    for (long i = 0; i < PROJECT_NUMCATEGORIES; i++)
        if (t_project_catref* ref = project_getcatref(i); ref && category_accepts_drag(ref, drag))
            return ref;
    return nullptr;
}

// Without a category the question is whether some category would take the drag, which is the
// choice tree_dragdrop then makes itself. The index plays no part in the answer.
long tree_acceptsdrag(t_project*, t_project_catref* ref, long, t_object* drag)
{
    if (!ref)
        return accepting_category(drag) ? 1 : 0;
    return category_of(ref) >= 0 && category_accepts_drag(ref, drag) ? 1 : 0;
}

// Returns 0 only when there is no drag or no category for it. A drop with no usable name, or one
// for which no entry could be made, still returns 1, with no entry added.
long tree_dragdrop(t_project* x, t_project_catref* ref, long index, t_object* drag)
{
    if (!drag)
        return 0;
    if (!ref) {
        // The drop hit no category, so an index would have no list to refer to. It is set to -1,
        // which appends the entry.
        ref = accepting_category(drag);
        index = -1;
    }
    long c = category_of(ref);
    if (c < 0)
        return 0;
    const char* dragged = jdrag_getitemstring(drag, 0, 0, 0);
    if (!dragged || !dragged[0])
        return 1;
    t_symbol* name = gensym(dragged);
    t_object* source = jdrag_getobject(drag, 0);
    t_symbol* kind = source ? object_attr_getsym(source, S("dragrole")) : nullptr;
    // True when the drag began in this project's own tree box. The entry is then moved, not
    // replaced, and the insert position below is worked out differently.
    const bool own = source && x->treebox && source == x->treebox;
    t_dataspec* moved = nullptr;
    long at = -1;
    // An entry of the same name in the target category is taken out first, so the list does not
    // hold it twice. A move keeps the entry object and with it its flags and parents; a drag from
    // elsewhere frees it and makes a new one. A match in another category is left alone.
    if (t_dataspec* old = project_items_find(x, name->name, &at); old && at == c) {
        project_items_remove(x, old);
        if (own)
            moved = old;
        else
            project_free_dataspec(x, old);
    }
    t_dataspec* spec = moved;
    if (!spec) {
        // The first patcher in an empty list becomes the one opened on load. The size is read
        // after the removal above, so replacing the only patcher also counts as an empty list.
        const long toplevel = c == PROJECT_CAT_PATCHERS && !linklist_getsize(x->items[c]);
        spec = project_create_dataspec(x, name, kind && kind->name[0] ? kind : nullptr, 1, 0,
                                       toplevel, 0);
    }
    if (!spec)
        return 1;
    // An entry from outside goes after the one it was dropped on: dropped on index 2, it is
    // inserted at 3. For a move the old entry has already left the list: in A B C D, dropping A on
    // C (index 2) leaves B C D and inserts at 2, giving B C A D.
    if (index < 0)
        project_items_append(x, c, spec);
    else
        project_items_insert(x, c, spec, own ? index : index + 1);
    project_refresh(x);
    return 1;
}

// A path-name symbol as a folder and a file name (empty for a folder).
bool resolve_pathname(t_symbol* s, short* folder, char* name)
{
    // Both outputs are cleared before anything can fail, so a false result leaves an empty name
    // and folder 0 instead of old values.
    name[0] = 0;
    *folder = 0;
    return s && s->name[0] && path_frompathname(s->name, folder, name) == 0 && *folder;
}

// Only tests the drop and adds nothing. Over a category it is all or nothing: one atom that is not
// a symbol, does not resolve or has an unwanted kind refuses the whole set. Without a category the
// flag alone decides.
long tree_cancatchels(t_project*, t_project_catref* ref, long flag, long ac, t_atom* av)
{
    if (!ref)
        return flag != 0 ? 1 : 0;
    if (category_of(ref) < 0 || ac <= 0 || !av)
        return 0;
    for (long i = 0; i < ac; i++) {
        char name[PATH_NAME_SIZE];
        short folder = 0;
        if (atom_gettype(av + i) != A_SYM || !resolve_pathname(atom_getsym(av + i), &folder, name))
            return 0;
        // An empty name means the path is a folder. A folder has no kind to compare, so it is
        // refused over a category.
        if (!name[0] || !project_category_accepts(ref, kind_of_file(name, folder)))
            return 0;
    }
    return 1;
}

// Adds what it can: an atom that does not resolve is skipped and the rest still go in. Returns 1
// if at least one file or folder was added.
long tree_catchels(t_project* x, t_project_catref* ref, long index, long ac, t_atom* av)
{
    long added = 0;
    // New files go after the entry they were dropped on, so index 2 gives position 3. Without a
    // valid category or index, -1 asks for the end of the list.
    long at = ref && category_of(ref) >= 0 && index >= 0 ? index + 1 : -1;
    for (long i = 0; av && i < ac; i++) {
        char name[PATH_NAME_SIZE];
        short folder = 0;
        if (atom_gettype(av + i) != A_SYM || !resolve_pathname(atom_getsym(av + i), &folder, name))
            continue;
        if (!name[0]) {
            // The project's addfolder message does the work for a folder; a null answer counts as
            // success.
            if (object_method(x, S("addfolder"), (void*)(t_ptr_int)folder) == nullptr)
                added = 1;
            continue;
        }
        // The position moves on only after a file was really added, which keeps the dropped order
        // without gaps: the first goes to 3, a refused one leaves it there, and the next takes 4.
        if (project_add_file(x, gensym(name), folder, at, nullptr)) {
            added = 1;
            if (at >= 0)
                at++;
        }
    }
    // One refresh after the loop covers the whole drop, and none is sent when nothing changed.
    if (added)
        project_refresh(x);
    return added;
}

// ---- the item menu ----

bool found_by_standard_search(const char* name)
{
    char buf[PATH_NAME_SIZE];
    // The look-up is given a scratch copy because its buffer is writable and the name is the
    // shared string of a symbol.
    strncpy_zero(buf, name, sizeof buf);
    short path = 0;
    return project_locatefile_extended(buf, &path, nullptr, nullptr, 0, 0) == 0;
}

bool found_by_index(t_project* x, const char* name)
{
    short path = 0;
    return project_resolvefile(x, name, &path) == 0;
}

bool below_project_folder(t_project* x, const char* name)
{
    short folder = project_getprojectfolder(x);
    short path = 0;
    return folder && path_resolvefile_recursive(name, folder, &path) == 0;
}

// Builds the item menu by position. project_contextualmenuresult receives only the position
// chosen, separator included, so an entry added, dropped or moved here must be matched there. A
// leading parenthesis marks an entry that is not available.
std::vector<std::string> menu_entries(t_project* x, t_dataspec* spec)
{
    if (project_is_device(x) && embedded(spec))
        return {"Open"};
    // Without a project path or a file of its own, an item can only be removed. The two disabled
    // entries and the separator stay in place so that removal keeps position 3.
    if (!project_has_path(x) || spec->missing || embedded(spec))
        return {"(Open", "(Show in File Manager", "-", "Remove From Project"};
    const char* name = spec->name->name;
    const bool patcher = project_spec_ispatcher(spec) != 0;
    std::vector<std::string> e = {"Open", "Show in File Manager", "-"};
    e.push_back(spec->explicit_ ? "Remove From Project" : "Include in Project");
    if (patcher && spec->explicit_)
        e.push_back(spec->toplevel ? "Don't Open on Project Load" : "Open on Project Load");
    else
        e.push_back("(Open on Project Load");
    // These two answers choose the texts at positions 5 and 6. For a global item: not indexed
    // offers to create a local copy; indexed below the project folder offers to use or overwrite
    // that copy; indexed elsewhere offers the search path's version or a new local copy.
    const bool indexed = found_by_index(x, name);
    const bool below = below_project_folder(x, name);
    if (spec->local) {
        e.push_back(found_by_standard_search(name) ? "Use Global Version" : "(Use Global Version");
        e.push_back(below ? "(Overwrite Project-Local Version" : "Create Project-Local Version");
    } else {
        e.push_back(!indexed ? "Create Project-Local Version"
                    : below  ? "Use Project-Local Version"
                             : "Use Project-Searchpath Version");
        e.push_back(!indexed ? "(Overwrite Project-Local Version"
                    : below  ? "Overwrite Project-Local Version"
                             : "Create Project-Local Version");
    }
    // Nothing rewrites a patcher file in this edition, so its dependencies
    // cannot be brought up to date.
    e.push_back("(Update Dependencies");
    return e;
}

long tree_getcontextualmenu(t_project* x, t_project_catref* ref, long index, long* count,
                            t_symbol*** items)
{
    return project_getcontextualmenu(x, ref, index, count, items);
}

// Hands the entries over as a new array of symbols. No pointer to it is kept here, so the memory
// is the caller's to release. On a 0 result the count and the array pointer are left as they were.
long answer_menu(const std::vector<std::string>& entries, long* count, t_symbol*** items)
{
    if (!count || !items)
        return 0;
    auto* array = (t_symbol**)sysmem_newptr((unsigned long)(entries.size() * sizeof(t_symbol*)));
    if (!array)
        return 0;
    for (size_t i = 0; i < entries.size(); i++)
        array[i] = gensym(entries[i].c_str());
    *count = (long)entries.size();
    *items = array;
    return 1;
}

void reveal_item(t_project* x, t_dataspec* spec)
{
    char name[PATH_NAME_SIZE];
    short path = 0;
    if (project_locate_dataspec(x, spec, name, &path, nullptr) != 0 || !path || embedded(spec))
        return;
    // The workspace object is made just to send this one message and is freed straight after.
    t_object* w = (t_object*)object_new(S("nobox"), S("workspace"));
    if (!w)
        return;
    object_method(w, S("revealinfinder"), (void*)(t_ptr_int)path, (void*)name);
    object_free(w);
}

// The item's file now lives in `folder`: the clients hear of it and the
// watcher follows it.
void moved_to(t_project* x, t_dataspec* spec, short folder)
{
    // Callers must set the item's local flag before they come here, as the refresh makes the tree
    // read the item's flags again.
    project_notify_item(x, S("modified"), spec->name->name, folder);
    project_watch_dataspec_forfile(x, spec, folder);
    project_refresh(x);
}

// Moves the item between its global and its project-local copy. Each failure returns before the
// flag is flipped, so the item keeps describing the copy it still uses.
void switch_copy(t_project* x, t_dataspec* spec, long category)
{
    char name[PATH_NAME_SIZE];
    strncpy_zero(name, spec->name->name, sizeof name);
    // Ask for the copy the item does not use now.
    long wish = spec->local ? 0 : 1;
    short path = 0;
    // The wish goes in as the copy asked for and comes back as the copy found. A global item asks
    // with 1: an answer of 1 means a local copy exists and only the flag changes, while 0 means
    // just the global file was found.
    if (project_locatefile_flags(x, name, &path, nullptr, nullptr, 0, &wish, 0) != 0 || !path)
        return;
    // The look-up falls back on the project's own copy: a local item with no
    // global copy has nothing to switch to, and calling it global would
    // misstate where its file is.
    if (spec->local && wish)
        return;
    // No local copy exists yet, so the file found is copied into the category's folder first, and
    // the copy becomes the item's location.
    if (!spec->local && !wish) {
        short copied = 0;
        if (project_copylocalfile(x, project_getcatref(category), name, path, &copied) != 0)
            return;
        path = copied;
        spec->path = 0;
    }
    spec->local = !spec->local;
    moved_to(x, spec, path);
}

// Copies the file the item uses now into the project, then makes the item local. The flag is set,
// not flipped, so an item that was already local stays so.
void localize_copy(t_project* x, t_dataspec* spec, long category)
{
    char name[PATH_NAME_SIZE];
    long wish = spec->local;
    short path = 0;
    if (project_locate_dataspec(x, spec, name, &path, &wish) != 0 || !path || embedded(spec))
        return;
    short copied = 0;
    if (project_copylocalfile(x, project_getcatref(category), name, path, &copied) != 0)
        return;
    spec->local = 1;
    spec->path = 0;
    moved_to(x, spec, copied);
}

// ---- the header menu ----

long cmd_addexistingfile(t_project* x);

long tree_getheadercontextualmenu(t_project*, t_project_catref* ref, long* count,
                                  t_symbol*** items)
{
    if (category_of(ref) < 0)
        return 0;
    return answer_menu({"Add Existing File...", "Add New File..."}, count, items);
}

void tree_headercontextualmenuresult(t_project* x, t_project_catref* ref, long chosen)
{
    // The choices 0 and 1 are the positions of the two entries in tree_getheadercontextualmenu, so
    // both must change together.
    if (category_of(ref) < 0)
        return;
    if (chosen == 0)
        cmd_addexistingfile(x);
    else if (chosen == 1)
        project_addnewfile(x, ref);
}

// ---- selection ----

void set_details(t_project* x, const std::string& text)
{
    t_object* box = x->detailsbox;
    if (!box)
        return;
    // The project registers itself as the box's listener, so a click on a link in the text comes
    // back as linkaction and reaches tree_linkaction.
    object_attr_setobj(box, S("listener"), &x->ob);
    object_attr_setsym(box, S("listenermessage"), S("linkaction"));
    // The old text is cleared first because the message below puts the new text in front of what
    // the box holds.
    object_attr_setsym(box, S("text"), S(""));
    object_method(box, S("prepend2"), S(text.c_str()));
}

void tree_categoryitemselected(t_project* x, t_project_catref* ref, long index)
{
    // Marks show the parents of the last item asked about, so a new selection clears them in all
    // categories. While a selection is cached for a rebuild they are kept.
    if (!x->cachedselection) {
        for (long c = 0; c < PROJECT_NUMCATEGORIES; c++)
            for (long i = 0; i < (long)linklist_getsize(x->items[c]); i++)
                ((t_dataspec*)linklist_getindex(x->items[c], i))->marked = 0;
    }
    if (project_tree_item(x, ref, index))
        set_details(x, project_details_text(x, ref, index));
}

void tree_headeritemselected(t_project* x, t_project_catref* ref)
{
    if (category_of(ref) >= 0)
        set_details(x, project_details_text(x, ref, -1));
}

// Called before the tree is rebuilt, with tree_regenerate_restoreselection after it. The item
// itself is remembered, not its index, so it can be found again if its position changes in
// between.
void tree_regenerate_cacheselection(t_project* x, t_project_catref* ref, long index)
{
    x->cachedselection = project_tree_item(x, ref, index);
}

void tree_regenerate_restoreselection(t_project* x)
{
    t_dataspec* spec = x->cachedselection;
    x->cachedselection = nullptr;
    if (!spec || !x->treebox)
        return;
    // Category and index are both worked out again, because the rebuild may follow a move. An item
    // that is in no list any more is not selected.
    long c = project_items_category(x, spec);
    if (c < 0)
        return;
    long index = linklist_objptr2index(x->items[c], spec);
    if (index >= 0)
        object_method(x->treebox, S("restoreselection"), project_getcatref(c),
                      (void*)(t_ptr_int)index);
}

void tree_linkaction(t_project* x, t_symbol*, long ac, t_atom* av)
{
    // The link name must match the showparents tag that project_details_text writes into the text.
    if (ac < 1 || !av || atom_getsym(av) != S("showparents") || !x->treebox)
        return;
    t_project_catref* ref = nullptr;
    long index = -1;
    // The reference and index start as null and -1, so if the tree box has no selection to report,
    // the item look-up gives null and nothing is marked.
    object_method(x->treebox, S("getselection"), &ref, &index);
    t_dataspec* spec = project_tree_item(x, ref, index);
    if (!spec || !spec->parents)
        return;
    // The marks reach the tree through item_flags when the refresh makes it read the items again.
    for (long i = 0; i < (long)linklist_getsize(spec->parents); i++)
        ((t_dataspec*)linklist_getindex(spec->parents, i))->marked = 1;
    project_refresh(x);
}

// ---- adding files ----

const t_fourcc kPatcherType = KIV_FOURCC('J', 'S', 'O', 'N');

// The empty patcher's dictionary, written through a temporary file.
bool write_empty_patcher(const char* name, short folder)
{
    auto* patcher = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr);
    if (!patcher)
        return false;
    t_dictionary* d = dictionary_new();
    // The steps are chained, so the file is written only after the patcher was stored in the
    // dictionary. Both objects are freed below whatever the outcome.
    bool ok = d && jpatcher_appendtodictionary(patcher, d) == 0 &&
              dictionary_write(d, name, folder) == 0;
    if (d)
        object_free(d);
    object_free(patcher);
    return ok;
}

bool create_empty_file(const char* name, short folder, t_fourcc type)
{
    t_filehandle fh = nullptr;
    if (path_createsysfile(name, folder, type, &fh) || !fh)
        return false;
    // Creating the file already leaves it on disk with no content; the handle only has to be
    // closed.
    sysfile_close(fh);
    return true;
}

long cmd_addexistingfile(t_project* x)
{
    char name[PATH_NAME_SIZE] = "";
    short folder = 0;
    t_fourcc type = 0;
    // A dialog that ends without a choice leaves the project unchanged. The result is 0 in that
    // case too, so it does not tell whether a file was added.
    if (open_dialog(name, &folder, &type, nullptr, -1) != 0)
        return 0;
    if (project_add_file(x, gensym(name), folder, -1, nullptr))
        project_refresh(x);
    return 0;
}

long cmd_addnewfile(t_project* x) { return project_addnewfile(x, nullptr); }

// ---- the inspector ----

long cmd_showprojectinspector(t_project* x)
{
    object_new(S("nobox"), S("singleinspector"), x);
    return 0;
}

void tree_inspector_title(t_project*, t_symbol** title)
{
    if (title)
        *title = gensym_tr("Project Inspector");
}

void tree_inspector_customize(t_project*, t_object* inspector)
{
    if (inspector)
        object_attr_setlong(inspector, S("name_width"), 260);
}

void tree_inspector_rect(t_project*, double*, double*, double* width, double* height)
{
    if (width)
        *width = 400;
    if (height)
        *height = 280;
}

// Enabler shared by the three menu commands, which are available whatever the state of the
// project.
long en_always(t_project*) { return 1; }

long tree_buildtohandle(t_project*) { return 0; }

}  // namespace

// The one bounds check for the messages that name an item by category and index. A null project,
// an unknown category or an index outside the list gives null; a list of 3 accepts 0 to 2.
extern "C" t_dataspec* project_tree_item(t_project* x, t_project_catref* category, long index)
{
    long c = x ? category_of(category) : -1;
    if (c < 0 || index < 0 || index >= (long)linklist_getsize(x->items[c]))
        return nullptr;
    return (t_dataspec*)linklist_getindex(x->items[c], index);
}

extern "C" long project_getcontextualmenu(t_project* x, t_project_catref* category, long index,
                                          long* count, t_symbol*** items)
{
    t_dataspec* spec = project_tree_item(x, category, index);
    return spec ? answer_menu(menu_entries(x, spec), count, items) : 0;
}

extern "C" void project_contextualmenuresult(t_project* x, t_project_catref* category, long index,
                                             long chosen)
{
    t_dataspec* spec = project_tree_item(x, category, index);
    if (!spec)
        return;
    const long c = category_of(category);
    // The cases are positions in the list built by menu_entries. Position 2 is the separator and
    // falls through to the default with no effect.
    switch (chosen) {
    case 0:
        project_open_dataspec(x, spec);
        break;
    case 1:
        reveal_item(x, spec);
        break;
    case 3:
        // The selection is dropped before the item is deleted, so the tree box does not go on
        // pointing at an entry that has left the list.
        if (x->treebox)
            object_method(x->treebox, S("deselect"));
        if (spec->explicit_) {
            project_delete_dataspec(x, spec, 0);
        } else {
            // An item that was only a dependency becomes a member in its own right, and its own
            // dependencies are then gathered as well.
            spec->explicit_ = 1;
            project_add_dependencies_forspec(x, spec);
        }
        project_refresh(x);
        break;
    case 4:
        spec->toplevel = !spec->toplevel;
        project_refresh(x);
        break;
    case 5:
        switch_copy(x, spec, c);
        break;
    case 6:
        localize_copy(x, spec, c);
        break;
    default:
        // 7 would rewrite the patcher file, which nothing does in this edition.
        break;
    }
}

// Builds the text of the details box in simple markup. A negative index stands for the header and
// gives the category's name; an index with no item gives an empty text.
std::string project_details_text(t_project* x, t_project_catref* category, long index)
{
    if (index < 0)
        return category_of(category) >= 0 ? category->name->name : "";
    t_dataspec* spec = project_tree_item(x, category, index);
    if (!spec)
        return "";
    char line[PATH_NAME_SIZE + 256];
    std::string text;
    snprintf(line, sizeof line, "<b>%s</b><br />", spec->name->name);
    text += line;
    snprintf(line, sizeof line, "Kind: <i>%s</i><br />", spec->kind ? spec->kind->name : "file");
    text += line;
    if (spec->missing) {
        text += "Path: <i><b>missing</b></i><br />";
    } else {
        char name[PATH_NAME_SIZE];
        short path = 0;
        // The value -1 means "not answered". If the look-up leaves it there, the item's own flag
        // decides; otherwise the copy actually found does.
        long islocal = -1;
        project_locate_dataspec(x, spec, name, &path, &islocal);
        const bool local = islocal == -1 ? spec->local != 0 : islocal != 0;
        // A mismatch means the file was found on the other side than expected, so the remark names
        // the opposite: a file found locally reads "project-local" followed by "[expected
        // global]".
        const char* expected =
            !spec->mismatch ? "" : local ? " [expected global]" : " [expected project-local]";
        snprintf(line, sizeof line, "Path: <i>%s</i> (%s)%s<br />",
                 located_pathname(x, spec).c_str(), local ? "project-local" : "global", expected);
        text += line;
    }
    if (spec->parents && linklist_getsize(spec->parents)) {
        snprintf(line, sizeof line,
                 "<i>%s</i> dependency [<showparents>show parent(s)</showparents>]<br />",
                 spec->explicit_ ? "Explicit" : "Implicit");
        text += line;
    }
    if (project_spec_ispatcher(spec)) {
        snprintf(line, sizeof line, "Is%s opened on project load%s<br />",
                 spec->toplevel ? "" : " <i>not</i>", spec->openpatcher ? " (currently open)" : "");
        text += line;
    }
    return text;
}

extern "C" long project_addnewfile(t_project* x, t_project_catref* category)
{
    if (!x)
        return 0;
    // The dialog opens in the category's folder when one is given, else in the project folder. A
    // project without a path gives 0, and the dialog then keeps its own start folder.
    short start = category ? project_getpathforcategory(x, category)
                           : project_has_path(x) ? project_getprojectfolder(x) : 0;
    char name[PATH_NAME_SIZE];
    strncpy_zero(name, "New File.kivpat", sizeof name);
    short folder = 0;
    t_fourcc type = kPatcherType;
    if (start)
        saveasdialog_pathset(start, 1);
    saveas_setselectedtype(kPatcherType);
    if (saveasdialog_extended(name, &folder, &type, &kPatcherType, 1) != 0)
        return 0;
    project_addnewfile_at(x, name, folder, type);
    return 0;
}

extern "C" t_dataspec* project_addnewfile_at(t_project* x, const char* name, short folder,
                                             t_fourcc type)
{
    if (!x || !name || !name[0] || !folder)
        return nullptr;
    // A new file never takes the place of one that is there.
    const bool made = !path_exists(folder, name) &&
                      (type == kPatcherType ? write_empty_patcher(name, folder)
                                            : create_empty_file(name, folder, type));
    if (!made) {
        object_error(&x->ob, "could not create file %s", name);
        return nullptr;
    }
    // The search path is rebuilt before the file is added, so that look-ups made while adding it
    // can already find the new file.
    project_searchpath_rebuild(x);
    t_dataspec* spec = nullptr;
    project_add_file(x, gensym(name), folder, -1, &spec);
    project_organize_setup(x, 0);
    if (spec) {
        project_open_dataspec(x, spec);
        // A patcher just made is there to be edited, so its first view is unlocked. Files of other
        // kinds open no patcher and skip this.
        if (spec->openpatcher)
            if (t_object* view = jpatcher_get_firstview(spec->openpatcher))
                object_attr_setlong(view, S("locked"), 0);
    }
    project_refresh(x);
    return spec;
}

extern "C" void project_update_projectview(t_project* x) { project_refresh(x); }

extern "C" void project_tree_classinit(t_class* c)
{
    struct Message {
        method fn;
        const char* name;
    } messages[] = {
        {(method)tree_getnumcategories, "getnumcategories"},
        {(method)tree_getcategoryreference, "getcategoryreference"},
        {(method)tree_getnumitemsforcategory, "getnumitemsforcategory"},
        {(method)tree_getitemincategory, "getitemincategory"},
        {(method)tree_getcategoryheadername, "getcategoryheadername"},
        {(method)tree_getcategoryheadericon, "getcategoryheadericon"},
        {(method)tree_getitempathname, "getitempathname"},
        {(method)tree_getdragdescription, "getdragdescription"},
        {(method)tree_nothing, "categoryitemclicked"},
        {(method)tree_nothing, "headeritemclicked"},
        {(method)tree_categoryitemdoubleclicked, "categoryitemdoubleclicked"},
        {(method)tree_acceptsdrag, "acceptsdrag"},
        {(method)tree_dragdrop, "dragdrop"},
        {(method)tree_cancatchels, "cancatchels"},
        {(method)tree_catchels, "catchels"},
        {(method)tree_getcontextualmenu, "getcontextualmenu"},
        {(method)project_contextualmenuresult, "contextualmenuresult"},
        {(method)tree_getheadercontextualmenu, "getheadercontextualmenu"},
        {(method)tree_headercontextualmenuresult, "headercontextualmenuresult"},
        {(method)tree_categoryitemselected, "categoryitemselected"},
        {(method)tree_headeritemselected, "headeritemselected"},
        {(method)tree_regenerate_cacheselection, "regenerate_cacheselection"},
        {(method)tree_regenerate_restoreselection, "regenerate_restoreselection"},
        {(method)tree_inspector_title, "inspector_title"},
        {(method)tree_inspector_customize, "inspector_customize"},
        {(method)tree_inspector_rect, "inspector_rect"},
        {(method)tree_buildtohandle, "buildtohandle"},
    };
    // A_CANT methods are called directly with untyped arguments, so nothing checks them: each
    // signature above must match exactly what the tree box or the inspector passes.
    for (const Message& m : messages)
        class_addmethod(c, m.fn, m.name, A_CANT, 0);
    // The link message arrives with a symbol and a list of atoms, so it is registered as A_GIMME
    // apart from the table.
    class_addmethod(c, (method)tree_linkaction, "linkaction", A_GIMME, 0);
    class_addcommand(c, (method)cmd_addnewfile, (method)en_always, nullptr, "addnewfile");
    class_addcommand(c, (method)cmd_addexistingfile, (method)en_always, nullptr,
                     "addexistingfile");
    class_addcommand(c, (method)cmd_showprojectinspector, (method)en_always, nullptr,
                     "showprojectinspector");
}
