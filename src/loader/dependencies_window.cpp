// dependencies_window.cpp: the Dependencies window of a patcher: its
// dependency list as a table of names, kinds and the files that need them,
// with the patcher's own entries editable, added, removed, undone and redone
// as patcher edits. The editor "dependencies" owns the window and keeps the
// rows shown; the box "dpviewer" answers the table's questions for it.

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "kiv/atom_format.h"
#include "kiv/atomarray.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/classes.h"
#include "kiv/fileformats.h"
#include "kiv/filekinds.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/jpopupmenu.h"
#include "kiv/locate.h"
#include "kiv/memory.h"
#include "kiv/menus.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/paths.h"
#include "kiv/preferences.h"
#include "kiv/recent.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "dataview/jdataview_internal.h"
#include "loader/dependencies_internal.h"
#include "loader/loader_internal.h"
#include "loader/tool_windows.h"
#include "loader/xpcoll_internal.h"
#include "object/class_properties.h"
#include "patcher/patcher_internal.h"

extern "C" {
KIV_API t_object* jpatcher_getdependencylist(t_object* p);
KIV_API long jpatcher_getnumdependencies(t_object* p);
KIV_API long jpatcher_getdependencyat(t_object* p, long index, t_symbol** name, t_fourcc* type);
KIV_API long jpatcher_getdependencyindex(t_object* p, t_symbol* name, t_fourcc type);
KIV_API t_kiv_err jpatchercontroller_adddependency(t_object* c, t_symbol* name, t_fourcc type);
KIV_API t_kiv_err jpatchercontroller_removedependencyat(t_object* c, long index);
KIV_API t_kiv_err jpatchercontroller_setdependencyat(t_object* c, long index, t_symbol* name,
                                                     t_fourcc type);
KIV_API t_object* jpatcher_windowalreadyopen(const char* filename, short path);
KIV_API void jpatcher_updatedependencies(t_object* p);
}

namespace {

t_symbol* S(const char* s) { return gensym(s); }

constexpr t_fourcc kFolder = FILEFORMAT_FOLDER;
constexpr t_fourcc kJSON = KIV_FOURCC('J', 'S', 'O', 'N');

// One line of the table. The record belongs to the patcher's dependency list, so the pointer is
// good until that list is refreshed; dependencies_update then builds the rows anew.
struct ShownRow {
    t_dependency* dependency;
    long index;  // in the whole list
};

// The editor behind the window. The t_tooleditor must stay the first member, because
// dependencies_update and dependencypreferences_new cast its address straight to t_dependencies.
struct t_dependencies {
    t_tooleditor ed;
    std::vector<ShownRow>* rows;  // owned, in list order
    // Fetched again at each update and not owned, so dependencies_free drops the pointer without
    // freeing the list.
    t_dependencylist* list;       // the patcher's
    char showobjects;
    char showfoldercontents;
    // Set while dependencies_update runs, so that the announcement caused by its own reading of
    // the list does not start a second update inside the first.
    char updating;
    char asking;  // the patcher is asked to walk its list again
};

t_class* s_class = nullptr;
t_class* s_prefs = nullptr;

// The static is built at the first call, so gensym runs then and not during the program's static
// initialization. The title format, window name, viewer class and preference keys are shared by
// every caller through this one record.
const t_toolwindow_kind& kind()
{
    static const t_toolwindow_kind k{"%s Dependencies", "dependencieswindow", "dpviewer",
                                     gensym("dependencies_editor"),
                                     gensym("dependencies_editor_prefs")};
    return k;
}

bool is_empty(t_symbol* s) { return !s || !s->name[0]; }

bool is_valid(t_object* x) { return x && x->magic == KIV_OBJECT_MAGIC; }

t_dependencies* editor_of(void* box) { return (t_dependencies*)toolviewer_owner(box); }

// The row's record; null for a row beyond the rows shown.
ShownRow* shown(t_dependencies* x, long row)
{
    // Rows count from 1, the vector from 0: with three rows shown, row 3 gives element 2, while
    // rows 0 and 4 give null. Callers rely on the null to ignore questions about stale or missing
    // rows.
    if (!x || !x->rows || row < 1 || row > (long)x->rows->size())
        return nullptr;
    return &(*x->rows)[(size_t)row - 1];
}

// The table passes its row number inside a pointer argument; it is turned back into a number here
// and is not to be dereferenced.
ShownRow* shown(t_dependencies* x, void* row) { return shown(x, (long)(t_ptr_int)row); }

bool is_explicit(const t_dependency* d) { return (d->d_flags & DEPENDENCY_FLAG_EXPLICIT) != 0; }

// The file types hidden while showobjects is off. This is a fixed set, separate from the type list
// that is_external_type asks for.
bool is_object_type(t_fourcc type)
{
    return type == KIV_FOURCC('i', 'L', 'a', 'F') || type == KIV_FOURCC('i', 'L', 'a', 'X') ||
           type == KIV_FOURCC('k', 'v', '6', '4');
}

bool is_external_type(t_fourcc type)
{
    t_fourcc types[32];
    short count = 0;
    typelist_make(types, TYPELIST_EXTERNALS, &count);
    return typelist_included(type, types, count) != 0;
}

// The patcher's own entries stay visible whatever the switches say, since they are the ones that
// can be edited. With both switches off, a record with flags 2 is hidden, but one with flags 3 is
// shown because its explicit bit is set.
bool filtered_out(const t_dependencies* x, const t_dependency* d)
{
    if ((x->showobjects && x->showfoldercontents) || is_explicit(d))
        return false;
    if (!x->showobjects && is_object_type(d->d_type))
        return true;
    return !x->showfoldercontents && (d->d_flags & DEPENDENCY_FLAG_FROMONLYFOLDER);
}

// Whether an entry stored as a path finds the dependency's file, as the
// list looks for it: the list names such a file by its name alone, in the
// folder where it was found.
bool finds_file_of(t_symbol* listed, t_fourcc listedtype, const t_dependency* d)
{
    // A file that was not found has no folder to compare with, and an entry without a separator is
    // a plain name, which the earlier passes of explicit_index have compared already.
    if (!d->d_path || d->d_type == kFolder || !strpbrk(listed->name, "/:\\"))
        return false;
    char located[PATH_NAME_SIZE];
    // A path too long for the buffer is refused, because a shortened copy could find some other
    // file.
    if (strlen(listed->name) >= sizeof located)
        return false;
    strncpy_zero(located, listed->name, (long)sizeof located);
    // Without a listed type the suffix decides. If that gives no type either, the search below
    // runs with no type list at all.
    t_fourcc type = listedtype;
    if (!type)
        fileformat_type(located, &type);
    short path = 0;
    t_fourcc found = 0;
    // A nonzero result means nothing was found. The search works on the local copy, which is
    // compared afterwards as the name of the file found, so the listed symbol itself is left
    // alone.
    if (locatefile_extended(located, &path, &found, type ? &type : nullptr, type ? 1 : 0))
        return false;
    // Both the folder and the name must agree. Comparing the symbols as pointers is enough, since
    // gensym gives one symbol per text.
    return path == d->d_path && gensym(located) == d->d_name;
}

// The patcher's own entry for the dependency: the first of that name and
// type; an entry listed without a type stands for a file of any type, and
// one stored as a path for the file it finds.
long explicit_index(t_object* patcher, const t_dependency* d)
{
    // Three passes, from the strictest match to the loosest, so that an exact entry wins over an
    // untyped or a path entry standing earlier in the list. The answer is a position in the
    // patcher's own list, not a table row.
    t_symbol* name = d->d_name;
    const t_fourcc type = d->d_type;
    long index = jpatcher_getdependencyindex(patcher, name, type);
    if (index >= 0)
        return index;
    const long n = jpatcher_getnumdependencies(patcher);
    // Skipped when the record has no type, because the lookup above has then already asked for
    // this name with type 0.
    for (long i = 0; type && i < n; i++) {
        t_symbol* listed = nullptr;
        t_fourcc listedtype = 0;
        if (!jpatcher_getdependencyat(patcher, i, &listed, &listedtype) && listed == name &&
            !listedtype)
            return i;
    }
    // Last because it searches for files on disk, once for each entry stored as a path, until one
    // matches.
    for (long i = 0; i < n; i++) {
        t_symbol* listed = nullptr;
        t_fourcc listedtype = 0;
        if (!jpatcher_getdependencyat(patcher, i, &listed, &listedtype) && listed &&
            finds_file_of(listed, listedtype, d))
            return i;
    }
    // No entry stands for this record: cmd_remove then does nothing, and dp_name_setvalue changes
    // the record instead of the patcher's list.
    return -1;
}

// The source names, each without ".kivpat" and what follows it.
std::vector<t_symbol*> source_names(t_dependency* d, bool stripped)
{
    // The result keeps the order and the number of the stored sources, even where two names become
    // equal once stripped. open_source needs this, as it picks from the stripped names and uses
    // the same index in the full ones.
    std::vector<t_symbol*> names;
    long ac = 0;
    t_atom* av = nullptr;
    if (!d->d_sources || atomarray_getatoms(d->d_sources, &ac, &av) || !av)
        return names;
    for (long i = 0; i < ac; i++) {
        t_symbol* s = atom_getsym(av + i);
        if (stripped) {
            // The cut is at the first occurrence, so "synth.kivpat" becomes "synth" and a name
            // without that text stays whole.
            const char* cut = strstr(s->name, ".kivpat");
            if (cut)
                s = gensym(std::string(s->name, (size_t)(cut - s->name)).c_str());
        }
        names.push_back(s);
    }
    return names;
}

std::string type_text(t_dependency* d)
{
    // Without a folder there is no file whose kind could be asked, so the record's type alone
    // chooses between the two words.
    if (!d->d_path)
        return str_tr(d->d_type == kFolder ? "folder" : "missing");
    t_symbol* kindname = nullptr;
    if (filekind_getname(d->d_name->name, d->d_path, &kindname) || is_empty(kindname))
        return str_tr("unknown");
    if (kindname != S("object"))
        return kindname->name;
    // Objects are told apart by a property looked up for the file: the value "yes" gives plain
    // "object", and anything else, a missing property included, counts as third-party.
    t_symbol* factory =
        classfilename_getproperty_forfile(d->d_name, d->d_path, S("wbtfactoryexternal"));
    return str_tr(factory == S("yes") ? "object" : "object (third-party)");
}

void copy_text(char* text, long size, const char* value)
{
    if (text && size > 0)
        strncpy_zero(text, value, size);
}

// ---- updating ----

void dependencies_update(t_tooleditor* e)
{
    auto* x = (t_dependencies*)e;
    // Reading the list refreshes it, which announces itself to this editor.
    if (!x || x->updating)
        return;
    // From here to the reset at the end there must be no early return, or the window would stop
    // updating for good.
    x->updating = 1;
    t_object* patcher = x->ed.patcher;
    x->list = patcher ? (t_dependencylist*)jpatcher_getdependencylist(patcher) : nullptr;
    if (x->rows) {
        // The old rows may point at records that the refresh has replaced, so they are thrown away
        // whole rather than matched against the new list.
        x->rows->clear();
        for (long i = 0, n = dependencylist_getsize(x->list); i < n; i++) {
            t_dependency* d = dependencylist_getindex(x->list, i);
            if (d && !filtered_out(x, d))
                x->rows->push_back(ShownRow{d, i});
        }
    }
    // The count is given after the rows are in place, because the table asks for cells by row
    // number and must find the new rows behind the new count.
    toolwindow_setrowcount(tooleditor_dataview(e), x->rows ? (long)x->rows->size() : 0);
    x->updating = 0;
}

// ---- the table's cells ----

void dp_getcelltext(t_toolviewer* box, t_symbol* column, void* row, char* text, long size)
{
    // When there is no such row, or no room for text, the caller's buffer is left as it was.
    // Columns are told apart by comparing symbols, so the names here must equal those given in
    // dp_columns.
    ShownRow* r = shown(editor_of(box), row);
    if (!r || !text || size <= 0)
        return;
    t_dependency* d = r->dependency;
    if (column == S("name")) {
        copy_text(text, size, d->d_name->name);
    } else if (column == S("type")) {
        copy_text(text, size, type_text(d).c_str());
    } else if (column == S("sources")) {
        std::vector<t_symbol*> names = source_names(d, true);
        if (names.empty())
            return;
        std::vector<t_atom> atoms(names.size());
        for (size_t i = 0; i < names.size(); i++)
            atom_setsym(&atoms[i], names[i]);
        // The text is made straight in the caller's buffer: length goes in as its size and out as
        // its address, which is why nothing is copied afterwards.
        long length = size;
        char* out = text;
        atom_gettext((long)atoms.size(), atoms.data(), &length, &out, 0x8);
    }
}

// Answers only for a folder in the patcher's own list; for other cells the outputs stay untouched
// and the table's defaults hold.
void dp_getcellfiletypes(t_toolviewer* box, t_symbol* column, void* row, long* count,
                         t_fourcc** types, char* allocated)
{
    ShownRow* r = shown(editor_of(box), row);
    if (!r || !count || !types || column != S("name") || !is_explicit(r->dependency) ||
        r->dependency->d_type != kFolder)
        return;
    // The "choose" button then asks for a folder.
    auto* one = (t_fourcc*)sysmem_newptr((long)sizeof(t_fourcc));
    if (!one)
        return;
    one[0] = kFolder;
    *types = one;
    *count = 1;
    if (allocated)
        *allocated = 1;
}

void dp_name_rowcomponent(t_toolviewer* box, t_symbol*, void* row, long* component,
                          long* options)
{
    // Both outputs are written even when the row does not exist, as zero, so the cell is then
    // plain text. The condition matches the one in dp_name_setvalue: what looks editable is what
    // accepts an edit.
    ShownRow* r = shown(editor_of(box), row);
    const bool editable = r && is_explicit(r->dependency);
    if (component)
        *component = editable ? 2 : 0;
    if (options)
        *options = editable ? 0x19 : 0;
}

// The name after the last separator, when the search path finds it by that
// name alone; else the whole text.
t_symbol* stored_name(t_symbol* text, t_fourcc type)
{
    const char* last = nullptr;
    for (const char* p = text->name; *p; p++)
        if (*p == '/' || *p == ':' || *p == '\\')
            last = p;
    // Text without a separator is already a plain name, and text that ends in one, such as
    // "samples/", has no name after it; both are stored as given.
    if (!last || !last[1])
        return text;
    char name[PATH_NAME_SIZE];
    if (strlen(last + 1) >= sizeof name)
        return text;
    strncpy_zero(name, last + 1, (long)sizeof name);
    short path = 0;
    // Folders are looked up by a different call than files, and count as found only when a folder
    // id comes back too. For "disk:/sets/kit" the result is "kit" if that name is found, else the
    // whole text.
    if (type == kFolder) {
        if (!nameinpath(name, &path) && path)
            return gensym(last + 1);
        return text;
    }
    // With type 0 the lookup accepts a file of any type. The symbol returned is made from the
    // original text, not from the buffer the search was given.
    t_fourcc found = 0;
    if (!locatefile_extended(name, &path, &found, type ? &type : nullptr, type ? 1 : 0))
        return gensym(last + 1);
    return text;
}

void dp_name_setvalue(t_toolviewer* box, t_symbol*, void* row, long ac, t_atom* av)
{
    t_dependencies* x = editor_of(box);
    ShownRow* r = shown(x, row);
    if (!r || !is_explicit(r->dependency) || ac < 1 || !av || !x->ed.patcher)
        return;
    t_symbol* text = atom_getsym(av);
    if (is_empty(text))
        return;
    // A folder stays a folder whatever is typed. For a file the type follows the new name's
    // suffix, and an unknown suffix gives 0, which explicit_index later takes as a file of any
    // type.
    t_dependency* d = r->dependency;
    t_fourcc type = 0;
    if (d->d_type == kFolder)
        type = kFolder;
    else if (fileformat_type(text->name, &type))
        type = 0;
    t_symbol* stored = stored_name(text, type);
    // The index must be worked out before the edit, while the record and its old name still exist.
    long index = explicit_index(x->ed.patcher, d);
    t_object* controller = jpatcher_get_controller(x->ed.patcher);
    // The edit refreshes the list and the window with it: the record read
    // here is gone by then.
    if (index >= 0 && controller &&
        jpatchercontroller_setdependencyat(controller, index, stored, type) == 0)
        return;
    // Reached when no entry stands for the record, there is no controller, or the edit fails. The
    // record is still valid here, because no successful edit has refreshed the list.
    d->d_name = text;
    dependencies_update(&x->ed);
}

// ---- double-clicks ----

void find_in(t_object* target, t_symbol* name, t_fourcc type)
{
    // The window is brought up in any case. The search that follows is for patchers that can be
    // edited and have a view.
    object_method(target, S("vis"));
    if (!jpatcher_is_patcher(target) || jpatcher_get_noedit(target))
        return;
    t_object* view = jpatcher_get_firstview(target);
    if (!view)
        return;
    char text[PATH_NAME_SIZE];
    strncpy_zero(text, name->name, (long)sizeof text);
    // The suffix is taken off before searching, in the local copy, since the text looked for is
    // the name as written in a patcher. Without a type the name is searched as it stands.
    if (type)
        fileformat_stripsuffix(text, &type, 1);
    object_method(view, S("executefind"), (void*)text);
}

void note_recent(t_object* loaded)
{
    // A patcher without a file name or folder has not come from a file that could be opened again,
    // so it is not noted.
    if (!loaded || !jpatcher_is_patcher(loaded))
        return;
    auto* p = reinterpret_cast<t_jpatcher*>(loaded);
    if (is_empty(p->filename) || !p->path)
        return;
    t_fourcc type = 0;
    fileformat_type(p->filename->name, &type);
    recent_add(p->filename->name, (short)p->path, type, 0);
}

// The source chosen: the only one, or one picked from a menu of them. -1
// when none is.
long choose_source(const std::vector<t_symbol*>& shownnames)
{
    // Returns a position counting from 0. With a single source no menu appears, so the
    // double-click acts at once.
    if (shownnames.empty())
        return -1;
    if (shownnames.size() == 1)
        return 0;
    t_jpopupmenu* menu = jpopupmenu_create();
    if (!menu)
        return -1;
    t_symbol* family = preferences_getsym("system_fontname");
    t_jfont* font = jfont_create(family && family->name[0] ? family->name : "Arial", 0, 1, 11.5);
    if (font)
        jpopupmenu_setfont(menu, font);
    // Menu items are numbered from 1, so that 0 can mean that nothing was picked; item 3 comes
    // back as index 2.
    for (size_t i = 0; i < shownnames.size(); i++)
        jpopupmenu_additem(menu, (int)i + 1, shownnames[i]->name, nullptr, 0, 0, nullptr);
    int x = 0, y = 0;
    jmouse_getposition_global(&x, &y);
    t_pt at{(double)x, (double)y};
    int chosen = jpopupmenu_popup(menu, at, 0);
    jpopupmenu_destroy(menu);
    // The font is released after the menu that uses it.
    if (font)
        jfont_destroy(font);
    return chosen > 0 && chosen <= (int)shownnames.size() ? chosen - 1 : -1;
}

void open_source(t_dependencies* x, t_dependency* d)
{
    // The record may go while menus and loads run.
    t_symbol* name = d->d_name;
    const t_fourcc type = d->d_type;
    const t_atom_long flags = d->d_flags;
    // Full names for finding and loading, stripped ones for the menu; both are read before the
    // menu opens, and the chosen index fits either.
    std::vector<t_symbol*> sources = source_names(d, false);
    long chosen = choose_source(source_names(d, true));
    // Read after the menu has closed, so that a patcher the editor lost meanwhile is seen as null.
    t_object* patcher = x->ed.patcher;
    if (chosen < 0 || !patcher)
        return;
    t_symbol* source = sources[(size_t)chosen];
    t_object* target = nullptr;
    // An empty first source stands for the shown patcher itself, as does its own name; neither
    // needs a search or a load.
    if ((chosen == 0 && is_empty(source)) || source == object_attr_getsym(patcher, S("name"))) {
        target = patcher;
    } else {
        // A source names a file, never a path.
        if (!xpcoll_nameissafe(source->name))
            return;
        target = jpatcher_windowalreadyopen(source->name, 0);
        // Tried only for dependencies met by scanning, those with neither flag set. The order runs
        // from a window already open, through a subpatcher inside this patcher, to loading the
        // file.
        if (!target &&
            !(flags & (DEPENDENCY_FLAG_EXPLICIT | DEPENDENCY_FLAG_FROMONLYFOLDER)))
            target = jpatcher_findnamedsubpatcher(patcher, source, 1);
        if (!target) {
            // Only a file loaded here goes to the recent list; a window that was already open does
            // not.
            target = (t_object*)stringload_unique(source->name, 1);
            note_recent(target);
        }
    }
    if (target)
        find_in(target, name, type);
}

void open_file(t_symbol* name, short path)
{
    // A refused name ends the whole action, before any window is looked for or file loaded.
    if (!xpcoll_nameissafe(name->name))
        return;
    // The folder is passed along with the name, so that a window of a same-named file elsewhere is
    // not taken for this one.
    auto* target = jpatcher_windowalreadyopen(name->name, path);
    if (!target)
        target = (t_object*)fileload_unique(name->name, path, kJSON, 1);
    if (!target)
        return;
    object_method(target, S("vis"));
    recent_add(name->name, path, kJSON, 0);
}

// The query is data: whatever the name holds stays one text.
void browse_for(t_dependency* d)
{
    // The application object is found through the symbol it is bound to; while none is bound, the
    // request is dropped.
    t_object* app = S("kiv")->thing;
    if (!app)
        return;
    std::string name = d->d_name->name;
    // Externals are searched without their extension. Only the part from the last dot goes, so
    // "a.b.ext" becomes "a.b".
    if (is_external_type(d->d_type)) {
        size_t dot = name.rfind('.');
        if (dot != std::string::npos)
            name.resize(dot);
    }
    t_atom a[2];
    atom_setsym(a, S("@default_query"));
    atom_setsym(a + 1, gensym(("ezquery name is " + name).c_str()));
    object_method_typed(app, S("newfilebrowser"), 2, a, nullptr);
}

void dp_doubleclick(t_toolviewer* box, t_symbol* column, void* row)
{
    t_dependencies* x = editor_of(box);
    ShownRow* r = shown(x, row);
    if (!r)
        return;
    // The sources column leads to whatever needs the file; the other columns lead to the file
    // itself. A JSON file that was not found has no folder to open from, so double-clicking it
    // does nothing.
    t_dependency* d = r->dependency;
    if (column == S("sources"))
        open_source(x, d);
    else if (d->d_type != kJSON)
        browse_for(d);
    else if (d->d_path)
        open_file(d->d_name, d->d_path);
}

// These are called directly with C arguments, which is what A_CANT declares, so each signature
// must match what the table passes. The two names beginning with "name_" must equal the messages
// set in dp_columns.
void dp_methods(t_class* c)
{
    class_addmethod(c, (method)dp_getcelltext, "getcelltext", A_CANT, 0);
    class_addmethod(c, (method)dp_getcellfiletypes, "getcellfiletypes", A_CANT, 0);
    class_addmethod(c, (method)dp_name_rowcomponent, "name_rowcomponent", A_CANT, 0);
    class_addmethod(c, (method)dp_name_setvalue, "name_setvalue", A_CANT, 0);
    class_addmethod(c, (method)dp_doubleclick, "doubleclick", A_CANT, 0);
}

// The first text of each column is the key the cell methods compare and must not be translated;
// the title is. Only the name column gets the messages that make cells editable.
void dp_columns(t_toolviewer* x)
{
    if (t_jcolumn* c = toolviewer_addcolumn(x, "name", gensym_tr("Name"), 250, 450)) {
        jcolumn_setrowcomponentmsg(c, S("name_rowcomponent"));
        jcolumn_setvaluemsg(c, S("name_setvalue"), nullptr, nullptr);
    }
    toolviewer_addcolumn(x, "type", gensym_tr("Type"), 120, 250);
    toolviewer_addcolumn(x, "sources", gensym_tr("Sources"), 120, 250);
}

// ---- commands ----

ShownRow* selected(t_dependencies* x) { return shown(x, tooleditor_firstselected(&x->ed)); }

// Numbered after the patcher's own list, past any name it holds already, so
// that every add adds.
void add_entry(t_dependencies* x, const char* format, t_fourcc type)
{
    t_object* patcher = x->ed.patcher;
    t_object* controller = patcher ? jpatcher_get_controller(patcher) : nullptr;
    if (!controller)
        return;
    char name[256];
    // With three entries the first try is number 4; if an entry was removed earlier and that name
    // is still held, 5 is tried, and so on. The list is finite, so a free number is reached. The
    // format must take exactly one long.
    for (long n = jpatcher_getnumdependencies(patcher) + 1;; n++) {
        snprintf(name, sizeof name, format, n);
        if (jpatcher_getdependencyindex(patcher, gensym(name), 0) < 0)
            break;
    }
    jpatchercontroller_adddependency(controller, gensym(name), type);
    dependencies_update(&x->ed);
}

long cmd_addfile(t_dependencies* x, t_symbol*, long, t_atom*, t_atom*)
{
    add_entry(x, "Dependency_%ld", 0);
    return 0;
}

long cmd_addfolder(t_dependencies* x, t_symbol*, long, t_atom*, t_atom*)
{
    add_entry(x, "Folder_%ld", kFolder);
    return 0;
}

// Removes one entry for the selected row, as an edit through the patcher's controller.
long cmd_remove(t_dependencies* x, t_symbol*, long, t_atom*, t_atom*)
{
    ShownRow* r = selected(x);
    t_object* patcher = x->ed.patcher;
    t_object* controller = patcher ? jpatcher_get_controller(patcher) : nullptr;
    if (!r || !controller)
        return 0;
    long index = explicit_index(patcher, r->dependency);
    if (index < 0)
        return 0;
    jpatchercontroller_removedependencyat(controller, index);
    // The row and its record may be gone after the removal, so nothing reads them again before the
    // rows are rebuilt.
    dependencies_update(&x->ed);
    return 0;
}

// Looking again walks the patcher again, files on disk may have come or
// gone; the patcher answers with this same message.
long cmd_update(t_dependencies* x, t_symbol*, long, t_atom*, t_atom*)
{
    // The command runs twice: the outer call asks the patcher, whose answer comes back here with
    // asking set and rebuilds the rows. Without the flag the two would call each other endlessly.
    if (x->asking || !x->ed.patcher) {
        dependencies_update(&x->ed);
        return 0;
    }
    x->asking = 1;
    jpatcher_updatedependencies(x->ed.patcher);
    x->asking = 0;
    return 0;
}

long cmd_reveal(t_dependencies* x, t_symbol*, long, t_atom*, t_atom*)
{
    ShownRow* r = selected(x);
    // The command is enabled for any selected row, so a file that was not found is turned away
    // here.
    if (r && r->dependency->d_path)
        toolwindow_reveal(r->dependency->d_path, r->dependency->d_name->name);
    return 0;
}

long cmd_showobjects(t_dependencies* x, t_symbol*, long, t_atom*, t_atom*)
{
    // Only the choice of rows changes, so an update is enough and the patcher is not asked to walk
    // again.
    x->showobjects = !x->showobjects;
    dependencies_update(&x->ed);
    return 0;
}

long cmd_showfoldercontents(t_dependencies* x, t_symbol*, long, t_atom*, t_atom*)
{
    x->showfoldercontents = !x->showfoldercontents;
    dependencies_update(&x->ed);
    return 0;
}

// The shown patcher's first view, while the patcher is still an object.
t_object* shown_view(t_dependencies* x)
{
    return is_valid(x->ed.patcher) ? jpatcher_get_firstview(x->ed.patcher) : nullptr;
}

// Serves both undo and redo: the command's own symbol is passed on to the patcher's view, which
// holds the edits made from this window. Without a view the result is -1.
long cmd_undoredo(t_dependencies* x, t_symbol* s, long ac, t_atom* av, t_atom* rv)
{
    t_object* view = shown_view(x);
    if (!view) {
        if (rv)
            atom_setlong(rv, -1);
        return -1;
    }
    object_method_typed(view, s, ac, av, rv);
    return 0;
}

long enable_always(t_dependencies*, t_symbol*) { return 1; }

long enable_remove(t_dependencies* x, t_symbol*)
{
    ShownRow* r = selected(x);
    return r && is_explicit(r->dependency) ? 1 : 0;
}

long enable_reveal(t_dependencies* x, t_symbol*) { return selected(x) ? 1 : 0; }

// Asked when the menu is shown, so this is also where the check mark is brought in line with the
// switch.
long enable_showobjects(t_dependencies* x, t_symbol* s)
{
    jmenu_command_setstate(s, x->showobjects);
    return 1;
}

long enable_showfoldercontents(t_dependencies* x, t_symbol* s)
{
    jmenu_command_setstate(s, x->showfoldercontents);
    return 1;
}

// The view decides whether there is something to undo or redo; without one the command is
// disabled.
long enable_undoredo(t_dependencies* x, t_symbol* s)
{
    t_object* view = shown_view(x);
    return view ? (long)(t_ptr_int)object_method(view, S("updatecommand"), s) : 0;
}

// ---- the editor ----

t_toolprefs* dependencypreferences_new(t_tooleditor* e)
{
    auto* x = (t_dependencies*)e;
    // Carries the two switches over to the preferences, from which dependencies_new reads them
    // back for the next window.
    t_toolprefs* p = toolprefs_new(s_prefs, e);
    if (p) {
        p->showobjects = x->showobjects;
        p->showfoldercontents = x->showfoldercontents;
    }
    return p;
}

void dependencies_notify(t_dependencies* x, t_symbol*, t_symbol* msg, void* sender, void*)
{
    tooleditor_notify(&x->ed, &kind(), msg, sender, dependencypreferences_new);
}

long dependencies_updatecommand(t_dependencies* x, t_symbol* command, long* handled)
{
    return tooleditor_updatecommand(&x->ed, command, handled);
}

void dependencies_free(t_dependencies* x)
{
    // The rows outlive this call, so a cell asked for while the window is being taken down still
    // has rows to read. This also runs for an editor whose creation failed halfway, where rows may
    // be null, which delete accepts.
    tooleditor_free(&x->ed, &kind());
    delete x->rows;
    x->rows = nullptr;
    x->list = nullptr;
}

t_tooleditor* dependencies_new(t_object* patcher)
{
    auto* x = (t_dependencies*)object_alloc(s_class);
    if (!x)
        return nullptr;
    // A failed allocation gives null instead of an exception, and is handled below together with a
    // window that could not be made.
    x->rows = new (std::nothrow) std::vector<ShownRow>;
    x->list = nullptr;
    double rect[4] = {200, 100, 585, 380};
    // Saved preferences replace the default rectangle and must be read before the window is made,
    // since it is made with that rectangle.
    if (t_toolprefs* p = toolprefs_lookup(patcher, kind().prefskey, s_prefs)) {
        for (int i = 0; i < 4; i++)
            rect[i] = p->rect[i];
        x->showobjects = p->showobjects;
        x->showfoldercontents = p->showfoldercontents;
    }
    if (!x->rows || toolwindow_make(&x->ed, &kind(), patcher, rect) != 0) {
        // Freeing the object runs dependencies_free, which releases the rows, so they are not
        // deleted here.
        object_free(x);
        return nullptr;
    }
    return &x->ed;
}

void add_command(t_class* c, method handler, method enabler, const char* name)
{
    class_addcommand(c, handler, enabler, nullptr, name);
}

void dependencies_initclass(void)
{
    // s_class is set only after the class has been registered, so a failed attempt is tried again
    // at the next call.
    if (s_class)
        return;
    dependencylist_initclass();
    s_prefs = toolprefs_newclass("dependencyprefrences");
    // The viewer's name must equal the one in kind(), by which the window names its table.
    toolviewer_newclass("dpviewer", dp_methods, dp_columns);
    t_class* c = class_new("dependencies", nullptr, (method)dependencies_free,
                           (long)sizeof(t_dependencies), nullptr, 0, 0);
    if (!c)
        return;
    class_addmethod(c, (method)dependencies_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)dependencies_updatecommand, "updatecommand", A_CANT, 0);
    add_command(c, (method)cmd_addfile, (method)enable_always, "addfiledependency");
    add_command(c, (method)cmd_addfolder, (method)enable_always, "addfolderdependency");
    add_command(c, (method)cmd_remove, (method)enable_remove, "removedependency");
    add_command(c, (method)cmd_update, (method)enable_always, "updatedependencies");
    add_command(c, (method)cmd_reveal, (method)enable_reveal, "revealinfinder");
    add_command(c, (method)cmd_showobjects, (method)enable_showobjects, "showobjects");
    add_command(c, (method)cmd_showfoldercontents, (method)enable_showfoldercontents,
                "showfoldercontents");
    add_command(c, (method)cmd_undoredo, (method)enable_undoredo, "undo");
    add_command(c, (method)cmd_undoredo, (method)enable_undoredo, "redo");
    if (class_register(S("nobox"), c) == 0)
        s_class = c;
}

}  // namespace

// The entry point. Classes are registered at the first call, and nothing opens if that failed. The
// window code is given dependencies_new to make an editor and dependencies_update to fill it.
extern "C" void dependencies_show(t_object* patcher)
{
    dependencies_initclass();
    if (s_class)
        toolwindow_show(patcher, &kind(), dependencies_new, dependencies_update);
}
