// project.h: the project object, its items in six categories, its search path
// and its file, as the browser, the file layer and the loaders reach them.
// Everything here runs on the main thread.
#pragma once

#include "kiv/base.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/geometry.h"
#include "kiv/linklist.h"
#include "kiv/systime.h"

struct pathcache_fast;

extern "C" {

// ---- constants ----

enum {
    // The folder of a project (device projects) or of an item (an embedded
    // device patcher) that has no folder on disk.
    PROJECT_NOPATH = 0x7FFF,
    // Six categories, in table order.
    PROJECT_NUMCATEGORIES = 6,
};

enum {
    PROJECT_CAT_PATCHERS = 0,
    PROJECT_CAT_MEDIA = 1,
    PROJECT_CAT_CODE = 2,
    PROJECT_CAT_DATA = 3,
    PROJECT_CAT_EXTERNALS = 4,
    PROJECT_CAT_OTHER = 5,
};

// An item's flags as one word, as the tree reads them.
enum {
    PROJECT_ITEMFLAG_TOPLEVEL = 1,
    PROJECT_ITEMFLAG_EXPLICIT = 2,
    PROJECT_ITEMFLAG_LOCAL = 4,
    PROJECT_ITEMFLAG_MISSING = 8,
    PROJECT_ITEMFLAG_MISMATCH = 16,
    PROJECT_ITEMFLAG_MARKED = 32,
};

// Answers of a walk over the items (project_iterate_specs).
enum {
    PROJECT_ITER_CONTINUE = 0,
    PROJECT_ITER_FREE = 1,  // free this item (project_free_dataspec) and go on
    PROJECT_ITER_STOP = 2,
};

// ---- records ----

// One category: its name (also its subfolder's name), the file kinds it takes
// (none: all) and the kinds it refuses (none: nothing). Lists of symbols,
// owned by the table.
typedef struct _project_catref {
    t_symbol* name;
    t_linklist* kinds;
    t_linklist* exclude;
} t_project_catref;

// One item. A sysmem_newptrclear block owned by its category's list.
typedef struct _dataspec {
    t_symbol* name;
    t_symbol* kind;
    long toplevel;
    long explicit_;
    long local;
    long missing;
    long mismatch;
    t_linklist* parents;  // non-owning: the patcher items that depend on this one
    t_object* openpatcher;
    char reopen;
    long marked;
    void* watcher;
    short path;  // last folder found; 0: look it up; PROJECT_NOPATH: embedded patcher
    t_object* patcher;
} t_dataspec;

typedef struct _project t_project;

// One search-path entry. A sysmem_newptrclear block owned by the project's
// `searchpath` list.
typedef struct _project_searchentry {
    t_project* owner;
    t_symbol* path;  // as added; "<none>" for an empty slot
    short vol;       // the folder; 0 for an empty slot
    char recursive;
    char enabled;
    char self;  // the project folder's own entry
    t_symbol* label;
} t_project_searchentry;

// The project object.
struct _project {
    t_object ob;
    void* obex;
    t_symbol* name;
    short path;
    t_datetime creationdate;
    t_datetime modificationdate;
    t_linklist* searchpath;  // of t_project_searchentry, owning
    struct pathcache_fast* searchindex;
    char searchpathdirty;
    t_object* treebox;
    t_object* window;
    t_object* detailsbox;
    t_object* detailspanel;
    t_linklist* items[PROJECT_NUMCATEGORIES];  // of t_dataspec, owning
    char preferlocal;
    char autoorganize;
    char hideprojectwindow;
    char showdependencies;
    char autolocalize;
    long openpatchers;
    void* watchers[PROJECT_NUMCATEGORIES];
    char noautoopen;
    t_object* searchpathwindow;
    t_rect viewrect;
    char detailsvisible;
    t_dataspec* cachedselection;
    void* refreshqelem;
    t_object* devicepatcher;
    // Items by case-folded name, so a name is found (and kept unique) at once
    // whatever the number of items. Kept by the project_items_* helpers.
    void* itemnames;
};

// ---- Part: the model (project.cpp) ----

long project_init(void);
long project_shutdown(void);

// The constructor, called through object_new("nobox", "project", name, path,
// noautoopen); path and noautoopen are words (pass them as long).
void* project_new(t_symbol* name, long path, long noautoopen);
void project_free(t_project* x);

// Opens the project of that project file, or returns the one already open.
t_object* project_load(const char* filename, short path);
void project_unload(t_project* x);
// Adds a project to the loaded ones (once), as opening its file does.
void project_register_loaded(t_project* x);

// The project of the current event, or null.
t_object* event_getproject(void);

long project_has_path(t_project* x);
void project_clear(t_project* x);

// A device project of the host edition.
long project_is_device(t_project* x);

// The category table, shared by all projects; null before project_init.
t_linklist* project_catrefs(void);
t_project_catref* project_getcatref(long index);
long project_category_to_index(t_project_catref* ref);
t_project_catref* project_category_for_filekind(t_symbol* kind);
// Whether the category takes files of that kind.
long project_category_accepts(t_project_catref* ref, t_symbol* kind);
// The category named so, ignoring case; null when none.
t_project_catref* project_category_byname(const char* name);

// Calls fn for every item, categories in table order, items last to first;
// fn answers one of PROJECT_ITER_*.
typedef long (*t_project_itemfn)(t_project* x, t_dataspec* spec, void* arg);
void project_iterate_specs(t_project* x, t_project_itemfn fn, void* arg);

// The category lists and the name table together: every addition to or
// removal from a category list goes through these.
void project_items_append(t_project* x, long category, t_dataspec* spec);
void project_items_insert(t_project* x, long category, t_dataspec* spec, long index);
// Takes the item out of its list without freeing it; 0, or -1 when not there.
long project_items_remove(t_project* x, t_dataspec* spec);
// The item of that name ignoring case, or null; with category, its category.
t_dataspec* project_items_find(t_project* x, const char* name, long* category);
long project_items_category(t_project* x, t_dataspec* spec);

// Notifies the attached clients "add", "delete" or "modified" about a file.
typedef struct _project_itemnote {
    const char* filename;
    t_ptr_int reserved;
    t_ptr_int path;
} t_project_itemnote;
void project_notify_item(t_project* x, t_symbol* message, const char* filename, short path);
// Coalesced refresh of the tree box.
void project_refresh(t_project* x);
// Frees the project after the current event.
void project_free_deferred(t_project* x);

// Case conversion into a buffer of `size` bytes.
void string_toupper(const char* in, char* out, long size);
void string_tolower(const char* in, char* out, long size);
void string_firstupper(const char* in, char* out, long size);

// ---- Part: the project file (project_file.cpp) ----

void project_initload(t_project* x);
long project_deserialize(t_project* x, t_dictionary* d);
// A new dictionary the caller frees; also stored through out when given.
t_dictionary* project_serialize(t_project* x, t_dictionary** out);
t_project* project_clone(t_project* x, t_symbol* newname, short destination);
void project_save(t_project* x);

// ---- Part: the project folder and default locations (project_folder.cpp) ----

short project_getprojectfolder(t_project* x);
void project_getprojectfoldername(t_project* x, char* out);
short project_get_defaultpath(t_project* x);
short project_setdefaultpath(short folder, long isdevice);
void project_getdefaultpotentialpath(char* out, long isdevice);
void project_setdefaultpotentialpath(char* name, long isdevice);
void project_clean_defaultpath(long isdevice);
long project_showprojectfolder(t_project* x);
void project_reveal(t_project* x);
void project_managefolders(t_project* x);
long project_path_is_valid(short path);
short project_getdefaultparentpath(void);
long project_clean_path(t_project* x);
// Forgets both default folders, as if the preferences had chosen none (a new
// home for tests).
void project_defaultpaths_forget(void);

// ---- Part: the search path (project_searchpath.cpp) ----

// Adds the project's search-path messages to the class.
void project_searchpath_classinit(t_class* c);
long project_searchpath_doadd(t_project* x, t_symbol* path, long recursive, long index,
                              long enabled, t_symbol* label);
void project_searchpath_addself(t_project* x);
void project_searchpath_rebuild(t_project* x);
void project_searchpath_dirty(t_project* x);
void project_searchpath_forceenable_nosave(t_project* x, long index, long enabled);
void project_searchpath_free(t_project* x);
// The folders of the project's search context: a new array the caller frees.
long project_getsearchpath(t_project* x, long* count, short** paths);
// The `projectsearchpaths` command.
long project_projectsearchpaths(t_project* x);

// ---- Part: locating files (project_locate.cpp) ----

short project_object_locatefile(t_object* project, char* name, short* outpath, t_fourcc* outtype,
                                const t_fourcc* typelist, short numtypes, long flags);
short project_locatefile_flags(t_project* x, char* name, short* outpath, t_fourcc* outtype,
                               const t_fourcc* typelist, short numtypes, long* islocal,
                               long flags);
short project_locatefile_extended(char* name, short* outpath, t_fourcc* outtype,
                                  const t_fourcc* typelist, short numtypes, long flags);
short project_locate_dataspec(t_project* x, t_dataspec* spec, char* name, short* outpath,
                              long* islocal);
short project_locatefile(t_project* x, char* name, short* outpath, t_fourcc* outtype,
                         const t_fourcc* typelist, short numtypes);
short project_resolvefile(t_project* x, const char* name, short* outpath);
short project_resolvefile_nocollectives(t_project* x, const char* name, short* outpath);
short project_containsfile(t_project* x, char* name, short* outpath, const t_fourcc* typelist,
                           short numtypes, t_dataspec** item);
short project_containsfile_nocollectives(t_project* x, char* name, short* outpath,
                                         const t_fourcc* typelist, short numtypes,
                                         t_dataspec** item);

// ---- Part: items and dependencies (project_items.cpp) ----

// Adds the project's item and file-usage messages to the class, and registers
// the `project_cx` class.
void project_items_classinit(t_class* c);
t_dataspec* project_init_dataspec(t_project* x, t_symbol* name, t_symbol* kind, long explicit_,
                                  long local, long toplevel, short folder);
t_dataspec* project_create_dataspec(t_project* x, t_symbol* name, t_symbol* kind, long explicit_,
                                    long local, long toplevel, short folder);
t_dataspec* project_create_dataspec_forfile(t_project* x, t_symbol* name, short folder,
                                            long explicit_, long local, long toplevel,
                                            short storedfolder);
t_dataspec* project_create_dataspec_forjpatcher(t_project* x, t_object* patcher);
long project_add_dataspec(t_project* x, t_dataspec* spec);
long project_add_file(t_project* x, t_symbol* name, short folder, long index, t_dataspec** item);
long project_filewantsglobal(t_project* x, const char* name);
void project_setfilewantsglobal(t_project* x, const char* name, long flag);
short project_getpathforcategory(t_project* x, t_project_catref* category);
long project_copylocalfile(t_project* x, t_project_catref* category, const char* name, short folder,
                           short* outfolder);
long project_movelocalfile(t_project* x, t_project_catref* category, const char* name, short folder,
                           short* outfolder);
void project_update_dataspecs(t_project* x);
void project_delete_dataspec(t_project* x, t_dataspec* spec, long force);
// Frees one item (it must already be out of its category list).
void project_free_dataspec(t_project* x, t_dataspec* spec);
void project_add_dependencies_forspec(t_project* x, t_dataspec* spec);
void project_update_dependencies_forspec(t_project* x, t_dataspec* spec);
// The `showdependencies` setter.
void project_setshowdependencies(t_project* x, long flag);
long project_spec_ispatcher(t_dataspec* spec);
long project_itemname_is_unique(t_project* x, const char* name);
long project_compareitemname(const char* a, const char* b);

// ---- Part: opening an item (project_open.cpp) ----

// Opens the item in an event of the project: 1 when something was opened.
long project_open_dataspec(t_project* x, t_dataspec* spec);

}  // extern "C"
