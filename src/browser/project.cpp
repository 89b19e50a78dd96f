// project.cpp: the project object. Its class, the six categories items fall
// into, the list of projects opened from files, and which project the current
// event belongs to. Everything runs on the main thread.

#include "browser/project.h"
#include "browser/project_zip.h"

#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "browser/project_tree.h"
#include "browser/project_organize.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/eventcontext.h"
#include "kiv/memory.h"
#include "kiv/menus.h"
#include "kiv/objects.h"
#include "kiv/outlets.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/qelem.h"
#include "kiv/registry.h"
#include "kiv/special_folders.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "params/parameter_system.h"

namespace {

// Keeps a project's items in one list per category plus a table from folded name to item, and
// answers the messages, commands and attributes that work on them. project_init builds the
// category table and the class; it must run before project_new, which allocates from that class,
// refuses unsuitable folders and then sets up the lists, the table and the search path. Items
// enter through project_items_insert and leave through project_items_remove, which update list and
// table together, while project_free and project_clear empty both in bulk. project_load keeps a
// shared list of opened projects, and project_free takes the project out of it before anything
// else is torn down.
t_class* s_project_class = nullptr;
// Null until project_init runs and again after project_shutdown, so the lookups below test it
// first.
t_linklist* s_project_catrefs = nullptr;
// Made by the first project_register_loaded and freed by project_unload when the last project
// leaves, so null means that no project is registered. It refers to projects without owning them.
t_linklist* s_loader_projectlist = nullptr;
t_symbol* pps_none = nullptr;
t_symbol* ps_project = nullptr;

// Item name, case-folded, to the item and its category.
struct ItemEntry {
    t_dataspec* spec;
    // Also the index into x->items of the list that holds the item.
    long category;
};
using ItemNames = std::unordered_map<std::string, ItemEntry>;

// The project struct holds the table as an untyped pointer. project_new creates it with new and
// project_free deletes it through this cast, so the cast type and the created type have to stay
// the same.
ItemNames* item_names(t_project* x) { return static_cast<ItemNames*>(x->itemnames); }

// Gives the key under which an item is filed: "Kick.WAV" becomes "kick.wav", and a null name
// becomes the empty string. Writers and readers of the table must both go through here, or lookups
// miss.
std::string folded(const char* name)
{
    std::string s = name ? name : "";
    for (char& c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}

// An empty set gives null, not an empty list. project_category_accepts relies on this: null kinds
// means that any kind is let in, whereas an empty list would let none in.
t_linklist* symbol_list(std::initializer_list<const char*> names)
{
    if (!names.size())
        return nullptr;
    t_linklist* l = linklist_new();
    // The entries are shared symbols from gensym, so the list must not free them.
    linklist_flags(l, OBJ_FLAG_DATA);
    for (const char* n : names)
        linklist_append(l, gensym(n));
    return l;
}

void catrefs_build()
{
    if (s_project_catrefs)
        return;
    s_project_catrefs = linklist_new();
    linklist_flags(s_project_catrefs, OBJ_FLAG_MEMORY);
    struct Row {
        const char* name;
        std::initializer_list<const char*> kinds, exclude;
    };
    // A row's position becomes its category index, the same index used for x->items. The order
    // also decides matches, since project_category_for_filekind takes the first row that accepts.
    // "other" has no kinds and so takes whatever it doesn't exclude; it has to come last.
    const Row rows[] = {
        {"patchers", {"patcher", "helpfile", "clipping"}, {}},
        {"media", {"audiofile", "moviefile", "imagefile", "vectorimagefile"}, {}},
        {"code", {"javascript", "shader", "java", "lua", "vogbrx", "vogdsp"}, {}},
        {"data", {"textfile", "xmlfile", "json", "material", "model"}, {}},
        {"externals", {"object"}, {}},
        {"other",
         {},
         {"patcher", "helpfile", "vogbrx", "vogdsp", "audiofile", "moviefile", "imagefile",
          "vectorimagefile", "javascript", "shader", "java", "lua", "textfile", "xmlfile", "json",
          "material", "model", "collective", "object"}},
    };
    for (const Row& r : rows) {
        auto* ref = (t_project_catref*)sysmem_newptrclear(sizeof(t_project_catref));
        ref->name = gensym(r.name);
        ref->kinds = symbol_list(r.kinds);
        ref->exclude = symbol_list(r.exclude);
        linklist_append(s_project_catrefs, ref);
    }
}

void catrefs_free()
{
    if (!s_project_catrefs)
        return;
    // The outer list owns just the memory of each row, so the two symbol lists inside a row are
    // freed here first. Freeing the outer list alone would leak them.
    for (long i = 0; i < (long)linklist_getsize(s_project_catrefs); i++) {
        auto* ref = (t_project_catref*)linklist_getindex(s_project_catrefs, i);
        if (ref->kinds)
            object_free(ref->kinds);
        if (ref->exclude)
            object_free(ref->exclude);
    }
    object_free(s_project_catrefs);
    s_project_catrefs = nullptr;
}

// Compares pointers, which is enough because gensym gives one symbol per text. A null list holds
// nothing.
bool list_has(t_linklist* l, t_symbol* s)
{
    for (long i = 0; l && i < (long)linklist_getsize(l); i++)
        if (linklist_getindex(l, i) == s)
            return true;
    return false;
}

// Reads through the pointer to check the magic number, so it turns away null and things that
// aren't objects, but the address itself must still be readable.
bool valid_object(t_object* x) { return x && x->magic == KIV_OBJECT_MAGIC; }

void collect_project(void* item, void* arg)
{
    if (item)
        static_cast<std::vector<t_project*>*>(arg)->push_back((t_project*)item);
}

void collect_item(void* item, void* arg)
{
    if (item)
        static_cast<std::vector<t_dataspec*>*>(arg)->push_back((t_dataspec*)item);
}

// A list's items in order, in one pass.
std::vector<t_dataspec*> list_items(t_linklist* l)
{
    std::vector<t_dataspec*> out;
    if (l)
        linklist_funall(l, collect_item, &out);
    return out;
}

// Runs from the queue element made in project_new after project_refresh sets it. The tree box may
// have gone or not been made by then, hence the test.
void project_refresh_task(t_project* x)
{
    if (x->treebox)
        object_method(x->treebox, gensym("refresh"));
}

// A folder's path as the system names it ("/home/a"), without a final "/"
// but the root's.
std::string system_path(short path)
{
    char full[PATH_NAME_SIZE];
    char out[PATH_NAME_SIZE] = "";
    // Either call failing, or an empty result, gives the empty string, which callers treat as "no
    // system name".
    if (path_topathname(path, "", full) || path_nameconform(full, out, 3, 3) || !out[0])
        return "";
    std::string s = out;
    // "/home/a/" becomes "/home/a", while "/" stays as it is because one character is always left.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

std::string home_path()
{
    const char* home = getenv("HOME");
    std::string s = home && *home ? home : "";
    char real[PATH_NAME_SIZE];
    // Links in HOME are resolved so that the text comparison in folder_refused can match a real
    // folder. If the path can't be resolved, the plain value is used.
    if (!s.empty() && realpath(s.c_str(), real))
        s = real;
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// A folder that holds more than one piece of work, where a project folder
// would gather the user's whole home or desktop.
bool folder_refused(short path, const char* fullname)
{
    std::string sys = system_path(path);
    // Without a system name the check goes on with the library's own full name, so a failed
    // conversion doesn't let the folder through unchecked.
    if (sys.empty())
        sys = fullname;
    // The root, an empty name and a full name ending in "/" are refused outright, before the
    // comparisons with home and desktop.
    if (sys.empty() || sys == "/" || fullname[0] == 0 || fullname[strlen(fullname) - 1] == '/')
        return true;
    std::string home = home_path();
    if (!home.empty() && sys == home)
        return true;
    // Takes the last part of the path: for "/home/a/Desktop" the slash is at 7 and the text from 8
    // is "Desktop". Any folder of that exact name is refused, wherever it lies.
    size_t slash = sys.find_last_of('/');
    if (sys.substr(slash == std::string::npos ? 0 : slash + 1) == "Desktop")
        return true;
    // Catches a desktop folder that goes by another name, such as a translated one. A zero path
    // means that none is known.
    short desk = path_desktopfolder();
    return desk && system_path(desk) == sys;
}

// Takes a freed item out of every other item's parents; a list left empty
// goes, as a parents list exists only while it names someone.
void forget_parent(t_project* x, t_dataspec* parent)
{
    for (long c = 0; c < PROJECT_NUMCATEGORIES; c++)
        for (t_dataspec* spec : list_items(x->items[c])) {
            if (!spec->parents || linklist_objptr2index(spec->parents, parent) < 0)
                continue;
            // The same parent may be listed more than once, so entries are removed until the call
            // reports that none was found.
            while (linklist_chuckobject(spec->parents, parent) == 0) {
            }
            if (linklist_getsize(spec->parents) == 0) {
                object_free(spec->parents);
                spec->parents = nullptr;
            }
        }
}

// ---- messages of this file ----

void project_notify(t_project* x, t_symbol*, t_symbol* msg, t_object* sender, void*)
{
    // The order matters: the search path window is checked first, as it isn't an item. For an
    // item's patcher, the pointer is cleared and the sender detached before the count changes, so
    // nothing here points at the dying patcher afterwards.
    if (msg == gensym("free")) {
        if (sender && sender == x->searchpathwindow) {
            x->searchpathwindow = nullptr;
            return;
        }
        for (t_dataspec* spec : list_items(x->items[PROJECT_CAT_PATCHERS])) {
            if (sender && spec->openpatcher == sender) {
                spec->openpatcher = nullptr;
                object_detach_byptr(x, sender);
                // The old count is kept to tell a real drop from 1 to 0 from a count that was
                // already 0. Going from 2 to 1 keeps the project; going from 1 to 0 without a
                // project window frees it.
                long was = x->openpatchers;
                if (x->openpatchers > 0)
                    x->openpatchers--;
                // The free is put off because this runs inside a notification sent to x, and
                // freeing x here would pull it away from under the caller.
                if (!x->window && was == 1)
                    project_free_deferred(x);
                return;
            }
        }
    } else if (msg == gensym("wclose")) {
        // Edits made in the window only mark the paths dirty; the rebuild happens once, when it
        // closes, and not at all if nothing changed.
        if (sender && sender == x->searchpathwindow && x->searchpathdirty) {
            project_searchpath_rebuild(x);
            x->searchpathdirty = 0;
        }
    }
}

void project_vis(t_project*) {}
void project_unvis(t_project*) {}
void project_parentpatcher_changed(t_project*) {}

// project_free makes the same call, so a project may have its watchers freed twice and
// project_filewatchers_free has to cope with that.
void project_releaseresources(t_project* x) { project_filewatchers_free(x); }

long project_updatecommand(t_project* x, t_symbol* command, long* handled)
{
    // Claims the command whether or not it is enabled; the return value carries the enabled state.
    if (handled)
        *handled = 1;
    return object_commandenabled(&x->ob, command);
}

void* project_serialize_message(t_project* x, t_dictionary** out)
{
    return project_serialize(x, out);
}

long project_deserialize_message(t_project* x, t_dictionary* d)
{
    return project_deserialize(x, d);
}

short project_getdefaultpath_message(t_project* x) { return project_get_defaultpath(x); }

void project_getfoldername_message(t_project* x, char* out)
{
    project_getprojectfoldername(x, out);
}

// ---- commands ----

long en_always(t_project*) { return 1; }
long en_haspath(t_project* x) { return project_has_path(x) ? 1 : 0; }
long cmd_nothing(t_project*) { return 0; }
long cmd_showprojectfolder(t_project* x) { return project_showprojectfolder(x); }
long cmd_projectsearchpaths(t_project* x) { return project_projectsearchpaths(x); }
long en_showitemdetails(t_project* x)
{
    // The menu's check mark follows the flag whenever the menu asks.
    jmenu_command_setstate(gensym("showitemdetails"), x->detailsvisible ? 1 : 0);
    return 1;
}
long cmd_showitemdetails(t_project* x)
{
    x->detailsvisible = !x->detailsvisible;
    return 0;
}
// Takes the long argument form, unlike its neighbours, because it answers through rv: 1 is stored
// there if the caller gave a place for it.
long cmd_savecoll(t_project*, t_symbol*, long, t_atom*, t_atom* rv)
{
    if (rv)
        atom_setlong(rv, 1);
    return 0;
}

// ---- attributes ----

t_kiv_err set_flag(char* field, long ac, t_atom* av)
{
    // No arguments leave the flag as it was and still count as success. Otherwise the value is
    // reduced to 0 or 1 before it is stored, since a long such as 256 cut down to a char would
    // turn into 0.
    if (ac < 1 || !av)
        return 0;
    *field = atom_getlong(av) != 0;
    return 0;
}

t_kiv_err set_autoorganize(t_project* x, t_object*, long ac, t_atom* av)
{
    // Tested here as well as in set_flag, so that an empty call doesn't run the organising setup.
    if (ac < 1 || !av)
        return 0;
    set_flag(&x->autoorganize, ac, av);
    // Comes after the flag is stored, so the setup sees the new value.
    project_organize_setup(x, 0);
    return 0;
}

t_kiv_err set_hideprojectwindow(t_project* x, t_object*, long ac, t_atom* av)
{
    return set_flag(&x->hideprojectwindow, ac, av);
}

t_kiv_err set_autolocalize(t_project* x, t_object*, long ac, t_atom* av)
{
    return set_flag(&x->autolocalize, ac, av);
}

t_kiv_err set_showdependencies(t_project* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    // The field isn't written here; the change goes through project_setshowdependencies, so that
    // turning the flag takes the same path from the attribute as from code.
    project_setshowdependencies(x, atom_getlong(av) != 0);
    return 0;
}

// The attribute is typed as a char at the given offset, so the offset must be that of a char field
// in t_project, which is also what set_flag writes.
void add_flag_attr(t_class* c, const char* name, long offset, method setter, const char* label)
{
    class_addattr(c, attr_offset_new(name, gensym("char"), 0, nullptr, setter, offset));
    class_attr_addattr_parse(c, name, "style", "symbol", 0, "onoff");
    class_attr_addattr_format(c, name, "label", "symbol", 0, "s", gensym_tr(label));
    class_attr_addattr_format(c, name, "category", "symbol", 0, "s", gensym_tr("Project"));
}

// A patcher opened again before the call came keeps the project.
void free_deferred_task(t_project* x, t_symbol*, short, t_atom*)
{
    // The count is read again when the task runs, not when it was queued, because it can have
    // risen in between.
    if (x->openpatchers == 0)
        object_free(x);
}

}  // namespace

// ---- the category table ----

extern "C" t_linklist* project_catrefs(void) { return s_project_catrefs; }

extern "C" t_project_catref* project_getcatref(long index)
{
    // The index may come straight from a caller: negative values, values past the end and a table
    // not yet built all give null.
    if (!s_project_catrefs || index < 0 || index >= (long)linklist_getsize(s_project_catrefs))
        return nullptr;
    return (t_project_catref*)linklist_getindex(s_project_catrefs, index);
}

extern "C" long project_category_to_index(t_project_catref* ref)
{
    if (!ref || !s_project_catrefs)
        return -1;
    return (long)linklist_objptr2index(s_project_catrefs, ref);
}

// Both tests must pass. "lua" is accepted by "code", whose kinds list it, and refused by "other",
// whose exclude list has it. A row with neither list would accept everything.
extern "C" long project_category_accepts(t_project_catref* ref, t_symbol* kind)
{
    if (!ref || !kind)
        return 0;
    if (ref->kinds && !list_has(ref->kinds, kind))
        return 0;
    return !(ref->exclude && list_has(ref->exclude, kind));
}

extern "C" t_project_catref* project_category_for_filekind(t_symbol* kind)
{
    // A missing or empty kind is treated as "file". No row lists that kind, so it falls through to
    // "other", which doesn't exclude it.
    if (!kind || !kind->name[0])
        kind = gensym("file");
    for (long i = 0; i < PROJECT_NUMCATEGORIES; i++) {
        t_project_catref* ref = project_getcatref(i);
        if (project_category_accepts(ref, kind))
            return ref;
    }
    // Reached by a kind that no row lists and that "other" excludes: "collective" is one. Callers
    // must be ready for null.
    return nullptr;
}

extern "C" t_project_catref* project_category_byname(const char* name)
{
    // The name test sits in the loop condition, so a null name skips the loop and gives null.
    for (long i = 0; name && i < PROJECT_NUMCATEGORIES; i++) {
        t_project_catref* ref = project_getcatref(i);
        if (ref && !strcasecmp(ref->name->name, name))
            return ref;
    }
    return nullptr;
}

// ---- items ----

extern "C" void project_items_append(t_project* x, long category, t_dataspec* spec)
{
    project_items_insert(x, category, spec, -1);
}

extern "C" void project_items_insert(t_project* x, long category, t_dataspec* spec, long index)
{
    if (!x || !spec || category < 0 || category >= PROJECT_NUMCATEGORIES)
        return;
    t_linklist* l = x->items[category];
    // With three items, index 1 inserts before the second, while -1, 3 or anything above appends.
    if (index < 0 || index >= (long)linklist_getsize(l))
        linklist_append(l, spec);
    else
        linklist_insertindex(l, spec, index);
    // The table has one entry per folded name, so a second item of the same name takes the entry
    // over. The first stays in its list but can no longer be found by name.
    if (spec->name)
        (*item_names(x))[folded(spec->name->name)] = ItemEntry{spec, category};
}

// Takes the item out of its list and the table without freeing it; the caller still owns the item
// and must dispose of it. Answers 0, or -1 if the project doesn't hold it.
extern "C" long project_items_remove(t_project* x, t_dataspec* spec)
{
    long category = project_items_category(x, spec);
    if (category < 0) {
        // Not under its name in the table (renamed in place): look through the lists.
        for (long i = 0; x && spec && i < PROJECT_NUMCATEGORIES; i++)
            if (x->items[i] && linklist_objptr2index(x->items[i], spec) >= 0) {
                category = i;
                break;
            }
        if (category < 0)
            return -1;
    }
    linklist_chuckobject(x->items[category], spec);
    if (spec->name) {
        auto it = item_names(x)->find(folded(spec->name->name));
        // The entry may belong to another item with the same folded name. If "A.txt" and then
        // "a.txt" were added, the entry is the second one's, and removing the first must leave it
        // alone.
        if (it != item_names(x)->end() && it->second.spec == spec)
            item_names(x)->erase(it);
    }
    return 0;
}

extern "C" t_dataspec* project_items_find(t_project* x, const char* name, long* category)
{
    if (!x || !name || !x->itemnames)
        return nullptr;
    // Case is ignored, and `category` is written on success alone, so a caller's preset value
    // survives a miss.
    auto it = item_names(x)->find(folded(name));
    if (it == item_names(x)->end())
        return nullptr;
    if (category)
        *category = it->second.category;
    return it->second.spec;
}

extern "C" long project_items_category(t_project* x, t_dataspec* spec)
{
    long category = -1;
    // The found item must be this very one, not another filed under the same name. Hence -1
    // doesn't prove that the item is absent, which is why project_items_remove goes on to search
    // the lists.
    if (spec && spec->name && project_items_find(x, spec->name->name, &category) == spec)
        return category;
    return -1;
}

extern "C" void project_iterate_specs(t_project* x, t_project_itemfn fn, void* arg)
{
    if (!x || !fn)
        return;
    for (long c = 0; c < PROJECT_NUMCATEGORIES; c++) {
        // A snapshot, so that an answer may free the item it was given.
        std::vector<t_dataspec*> list = list_items(x->items[c]);
        // Walks backwards, last item first. The snapshot isn't refreshed during the walk, so a
        // callback must not free a different item that is still to come; it should answer
        // PROJECT_ITER_FREE when that item's turn arrives.
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            t_dataspec* spec = *it;
            long answer = fn(x, spec, arg);
            if (answer == PROJECT_ITER_FREE) {
                // Unlinks before freeing: first list and table, then the parents lists of the
                // other items, and the memory last, so that no remaining item names a freed one.
                project_items_remove(x, spec);
                forget_parent(x, spec);
                project_free_dataspec(x, spec);
            } else if (answer == PROJECT_ITER_STOP) {
                // Ends the whole walk, including the categories not yet reached.
                return;
            }
        }
    }
}

extern "C" void project_notify_item(t_project* x, t_symbol* message, const char* filename,
                                    short path)
{
    if (!x)
        return;
    // The note lives on this stack frame and borrows the file name, so a receiver that needs
    // either later must copy it.
    t_project_itemnote note = {filename ? filename : "", 0, path};
    object_notify(x, message, &note);
}

extern "C" void project_refresh(t_project* x)
{
    if (x && x->refreshqelem)
        qelem_set(x->refreshqelem);
}

extern "C" void project_free_deferred(t_project* x)
{
    if (x)
        defer_low(&x->ob, (t_deferfn)free_deferred_task, nullptr, 0, nullptr);
}

// ---- strings ----

extern "C" void string_toupper(const char* in, char* out, long size)
{
    // A null buffer or one without room for the final zero is left untouched.
    if (!out || size < 1)
        return;
    long i = 0;
    // Stops one short of the size to keep room for the zero: "abcdef" with size 4 gives "ABC". A
    // null input gives an empty string. The cast keeps bytes above 127 from reaching toupper as
    // negative values.
    for (; in && in[i] && i < size - 1; i++)
        out[i] = (char)toupper((unsigned char)in[i]);
    out[i] = 0;
}

extern "C" void string_tolower(const char* in, char* out, long size)
{
    if (!out || size < 1)
        return;
    long i = 0;
    for (; in && in[i] && i < size - 1; i++)
        out[i] = (char)tolower((unsigned char)in[i]);
    out[i] = 0;
}

extern "C" void string_firstupper(const char* in, char* out, long size)
{
    // Lowers everything first and then raises the first letter, so "hELLO" becomes "Hello". The
    // buffer rules are those of string_tolower, and the test below repeats them because that call
    // may have written nothing.
    string_tolower(in, out, size);
    if (out && size > 0 && out[0])
        out[0] = (char)toupper((unsigned char)out[0]);
}

// ---- the class ----

extern "C" long project_init(void)
{
    // The class pointer is set at the very end, so a second call returns here without registering
    // the class again.
    if (s_project_class)
        return 0;
    pps_none = gensym("<none>");
    ps_project = gensym("project");
    catrefs_build();

    t_class* c = class_new("project", (method)project_new, (method)project_free,
                           (long)sizeof(t_project), nullptr, A_CANT, 0);
    // Tells the class where the object's extension slot lies; it must name the obex field of this
    // very struct.
    class_obexoffset_set(c, (long)offsetof(t_project, obex));
    class_addmethod(c, (method)project_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)project_vis, "vis", 0);
    class_addmethod(c, (method)project_unvis, "unvis", 0);
    class_addmethod(c, (method)project_parentpatcher_changed, "parentpatcher_changed", A_CANT, 0);
    class_addmethod(c, (method)project_releaseresources, "releaseresources", A_CANT, 0);
    class_addmethod(c, (method)project_updatecommand, "updatecommand", A_CANT, 0);
    class_addmethod(c, (method)project_serialize_message, "serialize", A_CANT, 0);
    class_addmethod(c, (method)project_deserialize_message, "deserialize", A_CANT, 0);
    class_addmethod(c, (method)project_getdefaultpath_message, "getdefaultpath", A_CANT, 0);
    class_addmethod(c, (method)project_getfoldername_message, "getfoldername", A_CANT, 0);
    project_searchpath_classinit(c);
    project_items_classinit(c);
    project_zip_classinit(c);

    struct Command {
        method cmd, enabler;
        const char* name;
    } commands[] = {
        {(method)cmd_showprojectfolder, (method)en_haspath, "showprojectfolder"},
        {(method)cmd_nothing, (method)en_always, "showprojectinspector"},
        {(method)cmd_projectsearchpaths, (method)en_always, "projectsearchpaths"},
        {(method)cmd_nothing, (method)en_haspath, "consolidate"},
        {(method)cmd_nothing, (method)en_haspath, "snapshot"},
        {(method)cmd_nothing, (method)en_haspath, "deconsolidate"},
        {(method)cmd_savecoll, (method)en_always, "savecoll"},
        {(method)cmd_nothing, (method)en_always, "addnewfile"},
        {(method)cmd_nothing, (method)en_always, "addexistingfile"},
        {(method)cmd_showitemdetails, (method)en_showitemdetails, "showitemdetails"},
    };
    // Pairs each command with the function that says whether it is enabled. The entries using
    // en_haspath stay disabled for a project without a folder.
    for (const Command& k : commands)
        class_addcommand(c, k.cmd, k.enabler, nullptr, k.name);
    project_organize_classinit(c);

    add_flag_attr(c, "autoorganize", (long)offsetof(t_project, autoorganize),
                  (method)set_autoorganize, "Keep Project Folder Organized");
    add_flag_attr(c, "hideprojectwindow", (long)offsetof(t_project, hideprojectwindow),
                  (method)set_hideprojectwindow, "Hide Project Window After Opening");
    add_flag_attr(c, "showdependencies", (long)offsetof(t_project, showdependencies),
                  (method)set_showdependencies, "Show Patcher Dependencies");
    add_flag_attr(c, "autolocalize", (long)offsetof(t_project, autolocalize),
                  (method)set_autolocalize, "Always Localize Project Items");
    // project_load builds the file name it compares from this field, so changing it on a live
    // project would stop that project from being recognised as already open.
    class_addattr(c, attr_offset_new("name", gensym("symbol"), ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, (long)offsetof(t_project, name)));
    class_attr_addattr_parse(c, "name", "invisible", "long", 0, "1");

    project_tree_classinit(c);
    class_register(gensym("nobox"), c);
    s_project_class = c;
    return 0;
}

extern "C" long project_shutdown(void)
{
    catrefs_free();
    project_clean_defaultpath(0);
    project_clean_defaultpath(1);
    return 0;
}

extern "C" void* project_new(t_symbol* name, long path_word, long noautoopen)
{
    // The constructor is called through object_new with word-sized arguments, so the path arrives
    // as a long and is narrowed here.
    short path = (short)path_word;
    // A path of 0 or PROJECT_NOPATH names no folder, so there is nothing to check. The folder and
    // name checks come before the allocation, so their early returns have nothing to undo.
    if (path != 0 && path != PROJECT_NOPATH) {
        char full[PATH_NAME_SIZE];
        if (path_topathname(path, "", full))
            return nullptr;
        if (folder_refused(path, full)) {
            const char* n = name ? name->name : "";
            error("The project '%s' appears to have been moved to an inappropriate location (%s).",
                  n, full);
            error("Please put the %s.kivproj file back in its original enclosing folder and try "
                  "again.",
                  n);
            return nullptr;
        }
    }
    if (!name || !name->name[0]) {
        object_warn(nullptr, "a project without a name is like a day without sunshine. fatal.");
        return nullptr;
    }
    auto* x = (t_project*)object_alloc(s_project_class);
    if (!x)
        return nullptr;
    x->name = name;
    x->path = path;
    x->itemnames = new ItemNames();
    for (long i = 0; i < PROJECT_NUMCATEGORIES; i++) {
        // The lists own their items' memory; their other parts are freed item by item.
        x->items[i] = linklist_new();
        linklist_flags(x->items[i], OBJ_FLAG_MEMORY);
    }
    x->preferlocal = 1;
    x->autoorganize = 1;
    x->hideprojectwindow = 0;
    x->showdependencies = 1;
    x->autolocalize = 0;
    x->detailsvisible = 0;
    x->noautoopen = noautoopen != 0;
    x->viewrect = t_rect{0, 0, 300, 500};
    x->refreshqelem = qelem_new(x, (t_qelemfn)project_refresh_task);
    systime_datetime(&x->creationdate);
    x->modificationdate = x->creationdate;
    // Any other answer means the registry has freed it.
    if (object_register(gensym("nobox"), symbol_unique(), x) != x)
        return nullptr;
    // Made before the load, as project_searchpath_addself and the load may add to it.
    x->searchpath = linklist_new();
    linklist_flags(x->searchpath, OBJ_FLAG_MEMORY);
    x->searchindex = nullptr;
    if (path != PROJECT_NOPATH) {
        project_searchpath_addself(x);
        project_initload(x);
    }
    // A load may already have built the search index, in which case a second rebuild is skipped. A
    // project without a folder has no load and is always built here.
    if (path == PROJECT_NOPATH || !x->searchindex)
        project_searchpath_rebuild(x);
    // Cleared last, so that changes made during set-up don't cause a rebuild when the search path
    // window first closes.
    x->searchpathdirty = 0;
    return x;
}

extern "C" void project_free(t_project* x)
{
    project_filewatchers_free(x);
    // Leaves the list of opened projects early, so that project_load can't hand out a project that
    // is half torn down.
    project_unload(x);
    if (x->window) {
        object_free(x->window);
        x->window = nullptr;
    }
    if (t_object* w = x->searchpathwindow) {
        // The field is cleared and the window detached before it is freed, so its "free" message
        // doesn't come back to this project.
        x->searchpathwindow = nullptr;
        object_detach_byptr(x, w);
        object_free(w);
    }
    // Every item goes, so the lists and the name table are emptied first and
    // the items freed after, in walk order, without a search per item.
    std::vector<t_dataspec*> specs;
    for (long c = 0; c < PROJECT_NUMCATEGORIES; c++) {
        std::vector<t_dataspec*> list = list_items(x->items[c]);
        // Takes the items in reverse, the same order in which project_iterate_specs visits them.
        specs.insert(specs.end(), list.rbegin(), list.rend());
        if (x->items[c]) {
            // Drops the list but not its items, which `specs` still points to. Freeing it as an
            // object would release their memory as well, and the loop below would then touch freed
            // items.
            linklist_chuck(x->items[c]);
            x->items[c] = nullptr;
        }
    }
    if (x->itemnames)
        item_names(x)->clear();
    for (t_dataspec* spec : specs)
        project_free_dataspec(x, spec);
    project_searchpath_free(x);
    if (x->searchpath) {
        object_free(x->searchpath);
        x->searchpath = nullptr;
    }
    if (x->refreshqelem) {
        qelem_free(x->refreshqelem);
        x->refreshqelem = nullptr;
    }
    // The table goes after the items, so a lookup made while an item is being freed meets an empty
    // table and not a deleted one.
    delete item_names(x);
    x->itemnames = nullptr;
}

extern "C" void project_clear(t_project* x)
{
    if (!x)
        return;
    for (long i = 0; i < PROJECT_NUMCATEGORIES; i++) {
        t_linklist* l = x->items[i];
        for (t_dataspec* spec : list_items(l)) {
            // linklist_clear releases just the memory of each item, so the parents list hanging
            // from it has to be freed beforehand.
            if (spec->parents) {
                object_free(spec->parents);
                spec->parents = nullptr;
            }
        }
        if (l)
            linklist_clear(l);
    }
    // The table pointed at the items just released, so it must be emptied along with the lists.
    if (x->itemnames)
        item_names(x)->clear();
}

// ---- loaded projects ----

extern "C" t_object* project_load(const char* filename, short path)
{
    if (!filename || !*filename)
        return nullptr;
    std::vector<t_project*> loaded;
    if (s_loader_projectlist)
        linklist_funall(s_loader_projectlist, collect_project, &loaded);
    // An open project matches when both its name plus ".kivproj" and its folder agree. It is then
    // sent "vis" and returned, so the same file doesn't give two objects. Same-named files in
    // different folders remain separate projects.
    for (t_project* p : loaded) {
        if (!p->name)
            continue;
        std::string file = std::string(p->name->name) + ".kivproj";
        if (file == filename && project_getprojectfolder(p) == path) {
            object_method(p, gensym("vis"));
            return &p->ob;
        }
    }
    std::string name = filename;
    // "song.kivproj" gives the project name "song"; a name without the ending is used whole.
    size_t at = name.find(".kivproj");
    if (at != std::string::npos)
        name.resize(at);
    // The two longs after the name become path_word and noautoopen of project_new. Null comes back
    // if that refuses the folder or the name.
    auto* p = (t_project*)object_new(gensym("nobox"), ps_project, gensym(name.c_str()), (long)path,
                                     (long)0);
    if (!p)
        return nullptr;
    project_register_loaded(p);
    return &p->ob;
}

extern "C" void project_register_loaded(t_project* x)
{
    if (!x)
        return;
    if (!s_loader_projectlist) {
        s_loader_projectlist = linklist_new();
        linklist_flags(s_loader_projectlist, OBJ_FLAG_REF);
    }
    // Registering twice is harmless. A single entry matters because project_unload removes the
    // project just once.
    if (linklist_objptr2index(s_loader_projectlist, x) < 0)
        linklist_append(s_loader_projectlist, x);
}

extern "C" void project_unload(t_project* x)
{
    if (!x || !s_loader_projectlist)
        return;
    linklist_chuckobject(s_loader_projectlist, x);
    // Compares against zero after the removal, so the list goes with its last project and a later
    // registration makes a fresh one.
    if (linklist_getsize(s_loader_projectlist) == 0) {
        object_free(s_loader_projectlist);
        s_loader_projectlist = nullptr;
    }
}

extern "C" t_object* event_getproject(void)
{
    // A context with no object of its own (a clock, a queue) still runs for
    // the patcher of an inner one.
    t_object* top = nullptr;
    // Walks from the innermost event context outwards. A context whose object is a project answers
    // at once; otherwise the project comes from the object's top patcher. `top` carries over from
    // one round to the next, so a context without an object tries the last patcher found again.
    for (t_eventcontext* c = eventcontext_get(); c; c = c->previous) {
        if (valid_object(c->object)) {
            if (object_classname(c->object) == gensym("project"))
                return c->object;
            top = object_top_patcher(c->object);
        }
        if (valid_object(top)) {
            t_object* p = object_attr_getobj(top, gensym("project"));
            if (valid_object(p))
                return p;
        }
    }
    return nullptr;
}

extern "C" long project_has_path(t_project* x)
{
    if (!x)
        return 0;
    if (!x->name || !x->name->name[0]) {
        object_warn(nullptr, "project has invalid name (project_has_path()): what went wrong?");
        return 0;
    }
    // Both 0 and PROJECT_NOPATH count as having no folder.
    return x->path != 0 && x->path != PROJECT_NOPATH;
}

extern "C" long project_is_device(t_project* x)
{
    if (!x || !x->devicepatcher || !param_host_is_navo9())
        return 0;
    t_object* plug = nullptr;
    // A non-zero answer from the lookup means that the entry wasn't found, so that case and an
    // empty entry both say no. The class name is read only after this test.
    if (object_obex_lookup(x->devicepatcher, gensym("##plugdevice##"), &plug) || !plug)
        return 0;
    return object_classname(plug) == gensym("navoowner");
}
