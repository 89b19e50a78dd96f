// project_file.cpp: the project file, a dictionary written as JSON text into
// the project folder, read into the project, and cloned with its folder.
// Project files come from outside: a key of the wrong type is skipped with
// one warning and the rest is read.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/project.h"
#include "browser/project_zip.h"
#include "browser/project_organize.h"
#include "browser/relative_path.h"
#include "kiv/atoms.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/json.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/qelem.h"
#include "kiv/symbols.h"
#include "kiv/systime.h"
#include "object/charset_internal.h"

namespace {

// Longest item name: no file name on the disk is longer.
constexpr size_t kItemNameMax = 255;

t_symbol* S(const char* s) { return gensym(s); }

// A project without a name reads as the empty string, so messages and the file names built from it
// never meet a null.
const char* pname(t_project* x) { return x->name ? x->name->name : ""; }

// A folder's full path name; empty when it has none.
std::string folder_name(short path)
{
    // path_topathname answers nonzero on failure. Folder 0 and a failed lookup both come back as
    // empty text, which the callers below test instead of an error code.
    char full[PATH_NAME_SIZE];
    if (!path || path_topathname(path, "", full))
        return {};
    return full;
}

// Text in composed UTF-8 when it holds non-ASCII bytes.
std::string conformed(const char* text)
{
    // Null text is taken as empty, so a caller may pass on what it read without a test.
    std::string s = text ? text : "";
    char* out = nullptr;
    long size = 0;
    // Only an answer of 1 with a buffer replaces the text; the buffer is then ours and is freed
    // once copied. With any other answer the input goes back unchanged.
    if (kivstring_conform(s.c_str(), (long)s.size(), &out, &size) == 1 && out) {
        s = out;
        sysmem_freeptr(out);
    }
    return s;
}

// A text entry (a string or a symbol); false when absent or of another type.
bool get_text(t_dictionary* d, const char* key, std::string& out)
{
    t_atom a;
    // Text can be stored in two ways: a string entry is tried first, then a symbol atom. On false,
    // out is left as it was, so a caller's default (an empty label, say) survives.
    if (dictionary_entryisstring(d, S(key))) {
        const char* text = nullptr;
        if (dictionary_getstring(d, S(key), &text) || !text)
            return false;
        out = text;
        return true;
    }
    if (dictionary_getatom(d, S(key), &a) || atom_gettype(&a) != A_SYM || !atom_getsym(&a))
        return false;
    out = atom_getsym(&a)->name;
    return true;
}

// A number entry. Absent: false, no message. Of another type: false, with
// one warning naming the key.
bool get_number(t_project* x, t_dictionary* d, const char* key, double* out)
{
    if (!dictionary_hasentry(d, S(key)))
        return false;
    t_atom a;
    // A failed read is given the type A_NOTHING, so it takes the same warning path as an entry of
    // the wrong type.
    long type = dictionary_getatom(d, S(key), &a) ? (long)A_NOTHING : (long)atom_gettype(&a);
    if (type != A_LONG && type != A_FLOAT) {
        object_warn(&x->ob, "project %s: \"%s\" is not a number, ignored", pname(x), key);
        return false;
    }
    *out = atom_getfloat(&a);
    return true;
}

// Sets the field only when the key holds a number; otherwise the field keeps its value. Any
// nonzero number counts as on, so 0.5 stores 1.
void read_flag(t_project* x, t_dictionary* d, const char* key, char* field)
{
    double v = 0;
    if (get_number(x, d, key, &v))
        *field = v != 0;
}

// A number entry read quietly, as the keys of nested records are: absent or of
// another type gives the default.
long get_flag_quiet(t_dictionary* d, const char* key)
{
    t_atom a;
    if (dictionary_getatom(d, S(key), &a))
        return 0;
    long type = atom_gettype(&a);
    return (type == A_LONG || type == A_FLOAT) && atom_getfloat(&a) != 0;
}

// A dictionary entry. Absent: null, no message; of another type: null, with
// one warning.
t_dictionary* get_dictionary(t_project* x, t_dictionary* d, const char* key, const char* what)
{
    if (!dictionary_hasentry(d, S(key)))
        return nullptr;
    // The dictionary handed back still belongs to d: the readers use it while d lives and never
    // free it.
    t_dictionary* sub = nullptr;
    if (!dictionary_entryisdictionary(d, S(key)) || dictionary_getdictionary(d, S(key),
                                                                             (t_object**)&sub)) {
        object_warn(&x->ob, "project %s: %s is not a dictionary, skipped", pname(x), what);
        return nullptr;
    }
    return sub;
}

void read_date(t_project* x, t_dictionary* d, const char* key, t_datetime* date)
{
    // The date is written only after both tests pass, so a bad value leaves the project's date
    // alone. The range test comes before the cast because converting a double that is out of range
    // to an integer is undefined. A fraction is dropped: 10.9 becomes 10 seconds.
    double v = 0;
    if (!get_number(x, d, key, &v))
        return;
    // Seconds a date can hold: below zero, past 2^64 or not a number is none.
    if (!(v >= 0 && v < 18446744073709551616.0)) {
        object_warn(&x->ob, "project %s: \"%s\" is not a date, ignored", pname(x), key);
        return;
    }
    systime_secondstodate((unsigned long)v, date);
}

void read_viewrect(t_project* x, t_dictionary* d)
{
    if (!dictionary_hasentry(d, S("viewrect")))
        return;
    long ac = 0;
    t_atom* av = nullptr;
    // The count is checked before the types, so the loop never reads past the array. All four
    // atoms are checked before anything is stored: a symbol in third place leaves the whole old
    // rectangle, not half of a new one. The order is x, y, width, height, as project_serialize
    // writes it.
    bool ok = !dictionary_getatoms(d, S("viewrect"), &ac, &av) && ac == 4 && av;
    for (long i = 0; ok && i < 4; i++)
        ok = atom_gettype(av + i) == A_LONG || atom_gettype(av + i) == A_FLOAT;
    if (!ok) {
        object_warn(&x->ob, "project %s: \"viewrect\" needs four numbers, ignored", pname(x));
        return;
    }
    x->viewrect = t_rect{atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                         atom_getfloat(av + 3)};
}

// The entries of a dictionary in stored order, walked once: looking each key
// up again would cost a search per key in a large dictionary.
struct Entries {
    // Both pointers are borrowed from the dictionary that was walked, so it must outlive the list.
    // The range loops below iterate over the list of a temporary Entries; binding to that member
    // keeps the temporary alive until the loop ends.
    struct Entry {
        t_symbol* key;
        t_dictionary* dict;  // the value when it is a dictionary, else null
    };
    std::vector<Entry> list;
    explicit Entries(t_dictionary* d)
    {
        // collect is static, so it has no hidden this argument and can be passed as a plain
        // function; the object travels as the extra argument instead.
        dictionary_funall(d, (method)collect, this);
    }
    static void* collect(t_dictionary_entry* e, Entries* self)
    {
        t_atom value;
        dictionary_entry_getvalue(e, &value);
        t_object* o = atom_gettype(&value) == A_OBJ ? (t_object*)atom_getobj(&value) : nullptr;
        // An entry that holds something else is still listed, with a null dict, so that the caller
        // can name its key in a warning and go on to the next.
        bool isdict = o && object_classname(o) == S("dictionary");
        t_dictionary* dict = isdict ? (t_dictionary*)o : nullptr;
        self->list.push_back(Entry{dictionary_entry_getkey(e), dict});
        return nullptr;
    }
};

// ---- reading the search path ----

void read_searchentry(t_project* x, t_dictionary* e, short projectfolder)
{
    // Reads one search path entry, "path" before "bootpath". Text that leads to a folder is added
    // as it stands. Otherwise "projectrelativepath" decides when present: it must lead to a folder
    // from the project's own, or the entry is dropped. Without that key the unresolved text is
    // added anyway, so a folder that is absent for now stays in the list.
    std::string path;
    if (!get_text(e, "path", path) && !get_text(e, "bootpath", path))
        return;
    path = conformed(path.c_str());
    short folder = 0;
    char rest[PATH_NAME_SIZE] = "";
    // A nonempty rest means that the text did not end at a folder, which counts as not found, just
    // like an error.
    if (path_frompathname(path.c_str(), &folder, rest) || rest[0]) {
        std::string relative;
        if (get_text(e, "projectrelativepath", relative)) {
            char name[PATH_NAME_SIZE] = "";
            short found = 0;
            if (!projectfolder ||
                path_fromrelativepath(projectfolder, relative.c_str(), name, &found) || name[0])
                return;
            path = folder_name(found);
            if (path.empty())
                return;
        }
    }
    std::string label;
    get_text(e, "label", label);
    // Absent flags read as 0, so an entry without an "enabled" key is added disabled.
    project_searchpath_doadd(x, S(path.c_str()), get_flag_quiet(e, "recursive"), -1,
                             get_flag_quiet(e, "enabled"), S(label.c_str()));
}

void read_searchpath(t_project* x, t_dictionary* d)
{
    // The old list goes even when the file has no "searchpath" key: the project then ends up with
    // just its own folder's entry.
    if (x->searchpath)
        linklist_clear(x->searchpath);
    if (t_dictionary* sp = get_dictionary(x, d, "searchpath", "\"searchpath\"")) {
        short projectfolder = project_getprojectfolder(x);
        for (const auto& e : Entries(sp).list) {
            if (!e.dict) {
                object_warn(&x->ob, "project %s: search path entry %s is not a dictionary, skipped",
                            pname(x), e.key->name);
                continue;
            }
            read_searchentry(x, e.dict, projectfolder);
        }
    }
    // write_searchpath leaves the project folder's own entry out, so it has to be added again
    // after each read. The rebuild comes last, when the list is complete.
    project_searchpath_addself(x);
    project_searchpath_rebuild(x);
}

// ---- reading the contents ----

void open_deferred(t_project* x, t_symbol* name, short, t_atom*)
{
    // Only the name was queued, not the item: the item may have been deleted since, and then the
    // lookup finds none and nothing opens.
    if (t_dataspec* spec = project_items_find(x, name->name, nullptr))
        project_open_dataspec(x, spec);
}

// A name that would reach outside the project folder, or that no file has.
bool item_name_refused(t_project* x, const std::string& name)
{
    // Tested on the conformed name, the one that will be stored. The length is in bytes, not
    // characters: an accented letter takes two or more. The name comes from the file, so the
    // warning shows 64 bytes of it at most.
    const char* why = nullptr;
    if (name.empty())
        why = "is empty";
    else if (name.size() > kItemNameMax)
        why = "is too long";
    else if (name.find('/') != std::string::npos || name == ".." || name == ".")
        why = "names a folder";
    if (!why)
        return false;
    std::string shown = name.size() > 64 ? name.substr(0, 64) + "..." : name;
    object_warn(&x->ob, "project %s: item name %s %s, skipped", pname(x), shown.c_str(), why);
    return true;
}

short item_folder(t_dictionary* item, short projectfolder)
{
    // The stored folder of an item, or 0 for none, which leaves the item to be looked up.
    // "bootpath" wins while it still leads to a folder. If the project was moved from /a/P to /b/P
    // and /a is gone, the boot path of /a/P/code fails, but the relative one, taken from the new
    // project folder, finds /b/P/code.
    t_dictionary* single = nullptr;
    if (!dictionary_entryisdictionary(item, S("singleton")) ||
        dictionary_getdictionary(item, S("singleton"), (t_object**)&single) || !single)
        return 0;
    std::string text;
    short folder = 0;
    char rest[PATH_NAME_SIZE] = "";
    if (get_text(single, "bootpath", text) &&
        !path_frompathname(conformed(text.c_str()).c_str(), &folder, rest) && !rest[0])
        return folder;
    if (projectfolder && get_text(single, "projectrelativepath", text) &&
        !path_fromrelativepath(projectfolder, text.c_str(), rest, &folder) && !rest[0])
        return folder;
    return 0;
}

void read_item(t_project* x, t_symbol* key, t_dictionary* item, short projectfolder)
{
    // Conformed first, so that the checks, the search for an existing item and the stored name all
    // use the same form of the text.
    std::string name = conformed(key->name);
    if (item_name_refused(x, name))
        return;
    long local = get_flag_quiet(item, "local");
    long toplevel = get_flag_quiet(item, "toplevel");
    t_symbol* kind = nullptr;
    std::string kindtext;
    if (get_text(item, "kind", kindtext) && !kindtext.empty())
        kind = S(kindtext.c_str());
    short folder = item_folder(item, projectfolder);

    // Names are unique in a project, ignoring case, so an entry "Foo" meets an earlier "foo". An
    // item whose file is known is kept with its kind and folder; it just becomes explicit and
    // takes the flags of this entry. A missing one is deleted and made anew, so that the folder
    // read from this entry gets its chance.
    if (t_dataspec* old = project_items_find(x, name.c_str(), nullptr)) {
        if (!old->missing) {
            old->explicit_ = 1;
            old->local = local;
            old->toplevel = toplevel;
            return;
        }
        project_delete_dataspec(x, old, 1);
    }
    t_dataspec* spec =
        project_create_dataspec(x, S(name.c_str()), kind, 1, local, toplevel, folder);
    if (!spec)
        return;
    // A refused item has not passed to the project, so it is freed by hand, its list of parents
    // before the block that points to it.
    if (project_add_dataspec(x, spec)) {
        error("project: error adding dataspec for %s (invalid data type)", name.c_str());
        if (spec->parents)
            object_free(spec->parents);
        sysmem_freeptr(spec);
        return;
    }
    project_add_dependencies_forspec(x, spec);
    // Opening waits in the queue, so no patcher opens while the file is still being read. A
    // project made with noautoopen, as project_clone makes its copy, opens nothing.
    if (!x->noautoopen && spec->toplevel && project_spec_ispatcher(spec))
        defer_low(&x->ob, (t_deferfn)open_deferred, spec->name, 0, nullptr);
}

void read_contents(t_project* x, t_dictionary* d)
{
    t_dictionary* contents = get_dictionary(x, d, "contents", "\"contents\"");
    if (!contents)
        return;
    short projectfolder = project_getprojectfolder(x);
    // The category name serves only for the warnings. It is not passed to read_item, so the items
    // under an unknown category are read like the others.
    for (const auto& cat : Entries(contents).list) {
        if (!cat.dict) {
            object_warn(&x->ob, "project %s: category %s is not a dictionary, skipped", pname(x),
                        cat.key->name);
            continue;
        }
        if (!project_category_byname(cat.key->name))
            object_warn(&x->ob, "invalid category %s in project %s", cat.key->name, pname(x));
        for (const auto& item : Entries(cat.dict).list) {
            if (!item.dict) {
                object_warn(&x->ob, "project %s: item %s is not a dictionary, skipped", pname(x),
                            item.key->name);
                continue;
            }
            read_item(x, item.key, item.dict, projectfolder);
        }
    }
}

// ---- writing ----

// "projectrelativepath" of a folder, when the project has a folder on the
// same volume.
bool relative_to_project(t_project* x, const std::string& folder, std::string& out)
{
    // A project without a folder gives 0 here, for which folder_name is empty, and the answer is
    // false. The callers then write the boot path alone.
    short projectfolder = project_has_path(x) ? project_getprojectfolder(x) : 0;
    std::string base = folder_name(projectfolder);
    if (base.empty())
        return false;
    char rel[PATH_NAME_SIZE] = "";
    if (path_torelativepath(base.c_str(), folder.c_str(), rel))
        return false;
    out = rel;
    return true;
}

struct ContentsWalk {
    t_dictionary* categories[PROJECT_NUMCATEGORIES] = {};
};

t_dictionary* item_dictionary(t_project* x, t_dataspec* spec)
{
    // Builds the record that read_item reads back. The flags are written only when set, since an
    // absent one reads as 0. "singleton" is written only for an item with a known folder.
    t_dictionary* item = dictionary_new();
    dictionary_appendsym(item, S("kind"), spec->kind ? spec->kind : S("file"));
    if (spec->local)
        dictionary_appendlong(item, S("local"), 1);
    if (spec->toplevel)
        dictionary_appendlong(item, S("toplevel"), 1);
    if (spec->path) {
        t_dictionary* single = dictionary_new();
        std::string full = folder_name(spec->path);
        if (!full.empty()) {
            // When there is no boot form the full path is written under the same key; item_folder
            // resolves either.
            std::string boot = path_bootform(full.c_str());
            const char* shown = boot.empty() ? full.c_str() : boot.c_str();
            dictionary_appendstring(single, S("bootpath"), shown);
            std::string rel;
            if (relative_to_project(x, full, rel))
                dictionary_appendstring(single, S("projectrelativepath"), rel.c_str());
        }
        dictionary_appenddictionary(item, S("singleton"), (t_object*)single);
    }
    return item;
}

t_dictionary* write_contents(t_project* x)
{
    t_dictionary* contents = dictionary_new();
    for (long c = 0; c < PROJECT_NUMCATEGORIES; c++) {
        t_linklist* l = x->items[c];
        // A category without items is left out. One that holds only dependencies is still written,
        // as an empty dictionary.
        long n = l ? (long)linklist_getsize(l) : 0;
        if (n == 0)
            continue;
        t_dictionary* cat = dictionary_new();
        for (long i = 0; i < n; i++) {
            auto* spec = (t_dataspec*)linklist_getindex(l, i);
            // Only explicit items are written; those that are merely dependencies are not. An
            // embedded patcher has no folder on disk, so PROJECT_NOPATH never reaches
            // item_dictionary.
            if (!spec || !spec->name || !spec->explicit_ || spec->path == PROJECT_NOPATH)
                continue;
            dictionary_appenddictionary(cat, spec->name, (t_object*)item_dictionary(x, spec));
        }
        // The category table is null before project_init, so a project with items can be written
        // only after it.
        dictionary_appenddictionary(contents, project_getcatref(c)->name, (t_object*)cat);
    }
    return contents;
}

t_dictionary* write_searchpath(t_project* x)
{
    t_dictionary* sp = dictionary_new();
    long written = 0;
    for (long i = 0; x->searchpath && i < (long)linklist_getsize(x->searchpath); i++) {
        auto* e = (t_project_searchentry*)linklist_getindex(x->searchpath, i);
        // Symbols are unique per text, so comparing pointers is enough to recognise an empty slot.
        if (!e || e->self || !e->path || e->path == S("<none>"))
            continue;
        t_dictionary* entry = dictionary_new();
        // An entry whose folder has no path name is written with the text it was added with, so it
        // is not lost from the file.
        std::string full = folder_name(e->vol);
        if (full.empty())
            full = e->path->name;
        std::string boot = path_bootform(full.c_str());
        if (boot.empty())
            boot = full;
        if (!boot.empty()) {
            dictionary_appendstring(entry, S("bootpath"), boot.c_str());
            std::string rel;
            if (relative_to_project(x, full, rel))
                dictionary_appendstring(entry, S("projectrelativepath"), rel.c_str());
        }
        dictionary_appendsym(entry, S("label"), e->label ? e->label : S(""));
        dictionary_appendlong(entry, S("recursive"), e->recursive ? 1 : 0);
        dictionary_appendlong(entry, S("enabled"), e->enabled ? 1 : 0);
        char key[32];
        // Keys count the entries written, not the list positions: the project's own entry, A, an
        // empty slot and B give "0" for A and "1" for B.
        snprintf(key, sizeof key, "%ld", written++);
        dictionary_appenddictionary(sp, S(key), (t_object*)entry);
    }
    return sp;
}

void openactions_deferred(t_project* x, t_symbol*, short, t_atom*) { project_openactions_read(x); }

bool name_is_plain(const char* name)
{
    // strcmp answers 0 for equal strings, so the last two tests are true when the name is neither
    // of the two dot names.
    return name && name[0] && !strchr(name, '/') && strcmp(name, "..") && strcmp(name, ".");
}

}  // namespace

extern "C" void project_initload(t_project* x)
{
    if (!x || !project_has_path(x))
        return;
    short folder = project_getprojectfolder(x);
    if (!folder)
        return;
    char file[PATH_NAME_SIZE];
    // The file is named after the project: a project named Foo reads Foo.kivproj from its folder.
    snprintf(file, sizeof file, "%s.kivproj", pname(x));
    t_dictionary* d = nullptr;
    // Returns before anything is cleared, so an absent or unreadable file leaves the project's
    // content alone.
    if (dictionary_read(file, folder, &d) || !d)
        return;
    // The clear makes room for the file's items: project_deserialize merges into an item already
    // there rather than replacing the lot.
    project_clear(x);
    project_deserialize(x, d);
    project_refresh(x);
    // Queued after the openings that read_item asked for, and run once this load has returned.
    defer_low(&x->ob, (t_deferfn)openactions_deferred, nullptr, 0, nullptr);
    // The readers copy numbers and symbols out of the dictionary and keep no pointer into it, so
    // it can go now.
    object_free(d);
}

extern "C" long project_deserialize(t_project* x, t_dictionary* d)
{
    if (!x || !d)
        return -1;
    // A device project takes its name from its patcher and ignores a "name" in the dictionary. An
    // empty device name is reported, but reading goes on.
    if (project_is_device(x) && x->devicepatcher) {
        t_symbol* device = nullptr;
        if (object_obex_lookupsym(x->devicepatcher, S("##devicename##"), &device) || !device ||
            !device->name[0])
            post("bad name");
        if (device)
            x->name = device;
    } else if (dictionary_hasentry(d, S("name"))) {
        t_atom a;
        // The stored name must be the very symbol of the project's name, so case counts: "foo"
        // does not match Foo. A file without a "name" key is accepted.
        if (dictionary_getatom(d, S("name"), &a) || atom_gettype(&a) != A_SYM ||
            atom_getsym(&a) != x->name) {
            object_error(&x->ob, "wrong name");
            return -1;
        }
    }
    if (!x->name || !x->name->name[0])
        object_warn(nullptr, "project has invalid name (project_deserialize()): what went wrong?");
    x->path = project_getprojectfolder(x);

    // A newer version only warns; the keys known here are still read. project_serialize writes
    // version 1.
    double version = 0;
    if (get_number(x, d, "version", &version) && version > 1)
        object_warn(nullptr, "project %s created with a newer version of Kiv", pname(x));
    read_date(x, d, "creationdate", &x->creationdate);
    read_date(x, d, "modificationdate", &x->modificationdate);
    read_viewrect(x, d);
    double organize = 0;
    // The setup runs only when the key holds a number, and after the field is set. Without it
    // neither changes.
    if (get_number(x, d, "autoorganize", &organize)) {
        x->autoorganize = organize != 0;
        project_organize_setup(x, 1);
    }
    read_flag(x, d, "preferlocal", &x->preferlocal);
    read_flag(x, d, "hideprojectwindow", &x->hideprojectwindow);
    read_flag(x, d, "showdependencies", &x->showdependencies);
    read_flag(x, d, "autolocalize", &x->autolocalize);
    read_flag(x, d, "detailsvisible", &x->detailsvisible);

    // The search path is read before the contents, so a lookup made while items are added uses the
    // paths of this file and not the previous ones.
    read_searchpath(x, d);
    read_contents(x, d);
    return 0;
}

extern "C" t_dictionary* project_serialize(t_project* x, t_dictionary** out)
{
    // Cleared first, so a caller that tests out after a failure never sees a stale pointer.
    if (out)
        *out = nullptr;
    if (!x)
        return nullptr;
    t_dictionary* d = dictionary_new();
    if (!d)
        return nullptr;
    // A device project writes no name: project_deserialize would take it from the patcher anyway.
    if (!project_is_device(x))
        dictionary_appendsym(d, S("name"), x->name ? x->name : S(""));
    dictionary_appendlong(d, S("version"), 1);
    dictionary_appendlong(d, S("creationdate"),
                          (t_atom_long)systime_datetoseconds(&x->creationdate));
    dictionary_appendlong(d, S("modificationdate"),
                          (t_atom_long)systime_datetoseconds(&x->modificationdate));
    t_atom rect[4];
    atom_setfloat(rect + 0, x->viewrect.x);
    atom_setfloat(rect + 1, x->viewrect.y);
    atom_setfloat(rect + 2, x->viewrect.width);
    atom_setfloat(rect + 3, x->viewrect.height);
    dictionary_appendatoms(d, S("viewrect"), 4, rect);
    dictionary_appendlong(d, S("autoorganize"), x->autoorganize ? 1 : 0);
    dictionary_appendlong(d, S("hideprojectwindow"), x->hideprojectwindow ? 1 : 0);
    dictionary_appendlong(d, S("showdependencies"), x->showdependencies ? 1 : 0);
    dictionary_appendlong(d, S("autolocalize"), x->autolocalize ? 1 : 0);
    dictionary_appenddictionary(d, S("contents"), (t_object*)write_contents(x));
    dictionary_appenddictionary(d, S("layout"), (t_object*)dictionary_new());
    dictionary_appenddictionary(d, S("searchpath"), (t_object*)write_searchpath(x));
    dictionary_appendlong(d, S("detailsvisible"), x->detailsvisible ? 1 : 0);
    // out and the return value are the same dictionary, to be freed once.
    if (out)
        *out = d;
    return d;
}

extern "C" t_project* project_clone(t_project* x, t_symbol* newname, short destination)
{
    if (!x || !newname)
        return nullptr;
    // The name becomes a folder's and a file's name: it may not reach elsewhere.
    if (!name_is_plain(newname->name)) {
        object_error(&x->ob, "can't clone project %s as %s: not a plain name", pname(x),
                     newname->name);
        return nullptr;
    }
    // The copy is made from the folder on disk, not from the project in memory: x itself is never
    // serialized here.
    short source = project_getprojectfolder(x);
    if (!source)
        return nullptr;
    if (!destination)
        destination = project_get_defaultpath(nullptr);
    if (!destination)
        return nullptr;
    // A copy onto the project folder would replace it, and one inside it
    // would copy itself: both are refused.
    std::string from = folder_name(source);
    std::string into = folder_name(destination);
    // Comparing one character past the folder's length takes in the slash. With from /p/Foo, the
    // destination /p/Foo/sub is inside, while /p/Foobar is not, since its seventh character is b
    // and not a slash. The last test below catches the destination /p with the new name Foo, which
    // would land on the source itself.
    bool inside = into == from || into.compare(0, from.size() + 1, from + "/") == 0;
    if (from.empty() || into.empty() || inside || into + "/" + newname->name == from) {
        object_error(&x->ob, "can't clone project %s into its own folder", pname(x));
        return nullptr;
    }
    short copy = 0;
    if (path_copyfolder(source, destination, newname->name, 1, &copy) || !copy)
        return nullptr;
    char oldfile[PATH_NAME_SIZE], newfile[PATH_NAME_SIZE];
    snprintf(oldfile, sizeof oldfile, "%s.kivproj", pname(x));
    snprintf(newfile, sizeof newfile, "%s.kivproj", newname->name);
    // The copied folder still holds the file under the old name. A clone with the same name in
    // another folder needs no rename. The result is not tested here: if the new name is not there,
    // the read below fails.
    if (strcmp(oldfile, newfile))
        path_renamefile(oldfile, copy, newfile);
    t_dictionary* d = nullptr;
    if (dictionary_read(newfile, copy, &d) || !d)
        return nullptr;
    // Every written search path is the user's: the project folder's own entry
    // is never written, so the copy keeps them all.
    dictionary_appendsym(d, S("name"), newname);
    // The new name has to be in the file before the copy is opened, because project_deserialize
    // refuses a file whose name differs from the project's. The error is kept aside so that the
    // dictionary is freed either way.
    long err = dictionary_write(d, newfile, copy);
    object_free(d);
    if (err)
        return nullptr;
    // The final 1 is noautoopen: the top-level patchers of the copy do not open by themselves.
    return (t_project*)object_new(S("nobox"), S("project"), newname, (long)copy, (long)1);
}

// Edits to a project are not written back: cloning writes the only file.
extern "C" void project_save(t_project*) {}
