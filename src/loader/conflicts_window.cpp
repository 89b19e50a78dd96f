// conflicts_window.cpp: the Conflicts window of a patcher loaded from a
// collective: every entry whose device copy and disk file differ, with both
// versions' dates and sizes and a menu to choose which one a merge uses. The
// editor "resolveconflicts" owns the window; the box "rcviewer" answers the
// table's questions for it. The collective is the patcher's at each use: the
// attribute may be set again and the old collective freed meanwhile.

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/classes.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/recent.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "kiv/systime.h"
#include "kiv/translation.h"
#include "app/prefs_internal.h"
#include "dataview/jdataview_internal.h"
#include "files/file_platform.h"
#include "loader/collective_internal.h"
#include "loader/collective_merge.h"
#include "loader/loader_internal.h"
#include "loader/tool_windows.h"
#include "loader/xpcoll_internal.h"

extern "C" {
KIV_API t_object* jpatcher_windowalreadyopen(const char* filename, short path);
}

namespace {

t_symbol* S(const char* s) { return gensym(s); }

struct t_resolveconflicts {
    // The base must stay the first member: resolveconflicts_update casts a t_tooleditor* straight
    // to t_resolveconflicts*, and resolveconflicts_new hands out &x->ed in place of the whole
    // object.
    t_tooleditor ed;
};

// Set only after the class has been registered, so a non-null value means that windows can be
// made.
t_class* s_class = nullptr;
t_class* s_prefs = nullptr;

// The texts, translated once.
struct Texts {
    t_symbol* choose;
    t_symbol* usedevice;
    t_symbol* usedisk;
    t_symbol* noaction;
    t_symbol* devicenewer;
    t_symbol* deviceolder;
    t_symbol* disknewer;
    t_symbol* diskolder;
};
// Filled by make_texts before the editor class exists, so the cell callbacks use these symbols
// without testing them for null.
Texts s_texts;

// A text with an arrow before or after it: "← %s" and "%s →".
t_symbol* arrowed(const char* arrowformat, const char* text)
{
    char out[512];
    snprintf_tr(out, sizeof out, arrowformat, text);
    return gensym(out);
}

// Works in two steps: the age word goes into the format, then the arrow goes around the result.
// Untranslated, "Newer" turns "Use (%s) Device Version" into "Use (Newer) Device Version", and
// arrowed then puts the arrow at its side.
t_symbol* menu_text(const char* arrowformat, const char* format, const char* age)
{
    char filled[512];
    snprintf_tr(filled, sizeof filled, format, str_tr(age));
    return arrowed(arrowformat, filled);
}

void make_texts()
{
    // The arrows are written as UTF-8 bytes, so they don't depend on the source file's encoding.
    // Left belongs to the device and right to the disk, which matches the column order in
    // rc_columns.
    const char* left = "\xE2\x86\x90 %s";
    const char* right = "%s \xE2\x86\x92";
    s_texts.choose = gensym_tr("Choose...");
    s_texts.usedevice = arrowed(left, str_tr("Use Device Version"));
    s_texts.usedisk = arrowed(right, str_tr("Use Disk Version"));
    s_texts.noaction = gensym_tr("No Action");
    s_texts.devicenewer = menu_text(left, "Use (%s) Device Version", "Newer");
    s_texts.deviceolder = menu_text(left, "Use (%s) Device Version", "Older");
    s_texts.disknewer = menu_text(right, "Use (%s) Disk Version", "Newer");
    s_texts.diskolder = menu_text(right, "Use (%s) Disk Version", "Older");
}

const t_toolwindow_kind& kind()
{
    // A static local is built on the first call, so the gensym calls wait until the window is
    // wanted instead of running during static initialization. Its address stays the same for the
    // life of the process.
    static const t_toolwindow_kind k{"%s Conflicts", "resolveconflictswindow", "rcviewer",
                                     gensym("resolveconflicts_editor"),
                                     gensym("resolveconflicts_editor_prefs")};
    return k;
}

// The box keeps no conflict data of its own, so each cell callback goes back through its owner to
// reach the entries. collective_of accepts a null result.
t_resolveconflicts* editor_of(void* box) { return (t_resolveconflicts*)toolviewer_owner(box); }

// Gives null for a null editor and for an editor without a patcher. Callers treat a null
// collective as a table with no rows, so none of them needs a separate test for these cases.
t_xpcoll* collective_of(t_resolveconflicts* x)
{
    if (!x || !x->ed.patcher)
        return nullptr;
    return (t_xpcoll*)object_attr_getobj(x->ed.patcher, S("collective"));
}

// The n-th conflicting entry (from 1) in directory order, or null.
t_xpcentry* nth_conflict(t_xpcoll* coll, long n)
{
    if (!coll || n < 1)
        return nullptr;
    for (long i = 0, size = (long)linklist_getsize(coll->c_entries); i < size; i++) {
        auto* e = (t_xpcentry*)linklist_getindex(coll->c_entries, i);
        // The order of these tests matters: n goes down only for an entry that is a conflict. With
        // A in conflict, B not and C in conflict, n = 2 drops to 1 at A, is untouched at B and
        // reaches 0 at C, which is returned.
        if (e && xpcentry_isconflict(e) && --n == 0)
            return e;
    }
    return nullptr;
}

// A row is a position cast to a pointer, not the address of an entry. After the collective is
// replaced, an old row finds whatever conflict now has that position, or null, instead of pointing
// into freed memory. A null row is position 0 and finds nothing.
t_xpcentry* conflict_at(t_resolveconflicts* x, void* row)
{
    return nth_conflict(collective_of(x), (long)(t_ptr_int)row);
}

// Prefers e_name, then e_lookupname, then an empty string, so the result is never null. The text
// belongs to the symbol and must not be changed or freed.
const char* entry_name(const t_xpcentry* e)
{
    if (e->e_name)
        return e->e_name->name;
    return e->e_lookupname ? e->e_lookupname->name : "";
}

// Actions other than the two choices show as none made.
long chosen(const t_xpcentry* e)
{
    const long action = e->e_mergeaction;
    if (action == XPCENTRY_ACTION_USECOLLECTIVE || action == XPCENTRY_ACTION_USEDISK)
        return action;
    return XPCENTRY_ACTION_NONE;
}

// ---- the editor ----

void resolveconflicts_update(t_tooleditor* e)
{
    auto* x = (t_resolveconflicts*)e;
    t_xpcoll* coll = collective_of(x);
    // The table is told only how many rows it has; the cells are asked for later. The count must
    // agree with what nth_conflict can find, or the last rows would have no entry behind them.
    toolwindow_setrowcount(tooleditor_dataview(e), coll ? xpcoll_numconflicts(coll) : 0);
}

// ---- the table's cells ----

void rc_getcelltext(t_toolviewer* box, t_symbol* column, void* row, char* text, long size)
{
    t_xpcentry* e = conflict_at(editor_of(box), row);
    // Without an entry or any room the buffer is left as it came, not cleared.
    if (!e || !text || size <= 0)
        return;
    if (column == S("name")) {
        strncpy_zero(text, entry_name(e), size);
    } else if (column == S("device")) {
        // Both version columns pass the same e_type, so an external shows no size in either of
        // them.
        resolveconflicts_infostr(e->e_type, e->e_moddate, e->e_size, text, size);
    } else if (column == S("disk")) {
        resolveconflicts_infostr(e->e_type, e->e_diskmoddate, e->e_disksize, text, size);
    } else if (column == S("action")) {
        const long action = chosen(e);
        // chosen has already reduced other actions to none, so the last case covers everything
        // except the two choices.
        t_symbol* s = action == XPCENTRY_ACTION_USECOLLECTIVE ? s_texts.usedevice
                      : action == XPCENTRY_ACTION_USEDISK     ? s_texts.usedisk
                                                              : s_texts.choose;
        strncpy_zero(text, s->name, size);
    }
}

void rc_getcellvalue(t_toolviewer* box, t_symbol* column, void* row, long* count, t_atom* values)
{
    // count works both ways: the room in values on entry, the number written on return. A null
    // count is the one case in which nothing can be reported.
    t_xpcentry* e = conflict_at(editor_of(box), row);
    if (!count)
        return;
    // Whatever is not answered is no value.
    if (!e || column != S("action") || *count < 1 || !values) {
        *count = 0;
        return;
    }
    const long action = chosen(e);
    // These numbers are item positions in the menu from rc_getcellmenu and the indexes
    // rc_action_setvalue accepts: 0 none, 1 device, 2 disk. The three functions must change
    // together.
    atom_setlong(values, action == XPCENTRY_ACTION_USECOLLECTIVE ? 1
                         : action == XPCENTRY_ACTION_USEDISK     ? 2
                                                                 : 0);
    *count = 1;
}

void rc_getcellmenu(t_toolviewer* box, t_symbol* column, void* row, long* count, t_atom* items,
                    char** enabled, long*)
{
    t_xpcentry* e = conflict_at(editor_of(box), row);
    if (!count)
        return;
    if (!e || column != S("action") || !items) {
        *count = 0;
        return;
    }
    // Dates compare as the unsigned counts they are.
    const uint32_t device = e->e_moddate, disk = e->e_diskmoddate;
    // With a device date of 3000 and a disk date of 2000, the items read no action, newer device
    // version and older disk version.
    t_symbol* texts[3] = {s_texts.noaction,
                          device > disk ? s_texts.devicenewer : s_texts.deviceolder,
                          disk > device ? s_texts.disknewer : s_texts.diskolder};
    // The incoming count is the room in items, so a caller with room for 2 gets the first two
    // texts.
    const long n = *count < 3 ? *count : 3;
    for (long i = 0; i < n; i++)
        atom_setsym(items + i, texts[i]);
    *count = n;
    // The flags are allocated here and not freed here, so they pass to the caller. Every item is
    // enabled. If the allocation fails, *enabled is null while the items are still returned.
    if (enabled && n > 0) {
        *enabled = (char*)sysmem_newptr(n);
        if (*enabled)
            memset(*enabled, 1, (size_t)n);
    }
}

// Makes an undecided entry stand out by drawing its action text in opaque red. For other cells the
// colour is left as the caller set it.
void rc_getcelltextcolor(t_toolviewer* box, t_symbol* column, void* row, t_jrgba* color)
{
    t_xpcentry* e = conflict_at(editor_of(box), row);
    if (e && color && column == S("action") && chosen(e) == XPCENTRY_ACTION_NONE)
        *color = t_jrgba{1, 0, 0, 1};
}

// Uses the same test as rc_getcelltextcolor, so the style and the colour change together once a
// choice is made.
void rc_getcelltextstyle(t_toolviewer* box, t_symbol* column, void* row, long* style, long*)
{
    t_xpcentry* e = conflict_at(editor_of(box), row);
    if (e && style && column == S("action") && chosen(e) == XPCENTRY_ACTION_NONE)
        *style = 1;
}

void rc_action_rowcomponent(t_toolviewer*, t_symbol*, void*, long* component, long* options)
{
    if (component)
        *component = 5;
    if (options)
        *options = 5;
}

void rc_action_setvalue(t_toolviewer* box, t_symbol*, void* row, long ac, t_atom* av)
{
    t_resolveconflicts* x = editor_of(box);
    t_xpcentry* e = conflict_at(x, row);
    // Finding an entry also proves that x is not null, because collective_of gives null for a null
    // owner. The use of x->ed below relies on that.
    if (!e || ac < 1 || !av)
        return;
    const t_atom_long item = atom_getlong(av);
    // The item is used as an index into a three-element array, so the range has to be checked
    // first.
    if (item < 0 || item > 2)
        return;
    const long actions[3] = {XPCENTRY_ACTION_NONE, XPCENTRY_ACTION_USECOLLECTIVE,
                             XPCENTRY_ACTION_USEDISK};
    xpcentry_setmergeaction(e, actions[item]);
    // The action cell's text, colour and style all come from the merge action, so this row is
    // redrawn after the change.
    if (t_jdataview* v = tooleditor_dataview(&x->ed))
        jdataview_redrawrow(v, row);
}

// Opens one copy of the entry as a document of its own.
t_object* open_copy(const char* name, short path, t_fourcc type)
{
    // An entry name comes from the collective file: one plain name, never a path.
    if (!path || !xpcoll_nameissafe(name))
        return nullptr;
    // A copy that is already open is shown again instead of being loaded twice. The folder is part
    // of the search because the device and disk copies share one name.
    auto* target = jpatcher_windowalreadyopen(name, path);
    if (!target)
        target = (t_object*)fileload_unique(name, path, type, 1);
    if (target)
        object_method(target, S("vis"));
    return target;
}

void rc_doubleclick(t_toolviewer* box, t_symbol* column, void* row)
{
    t_resolveconflicts* x = editor_of(box);
    t_xpcoll* coll = collective_of(x);
    t_xpcentry* e = conflict_at(x, row);
    if (!e)
        return;
    // The load may change the entries: what is needed is read first.
    const std::string name = entry_name(e);
    const t_fourcc type = e->e_type;
    if (column == S("device")) {
        open_copy(name.c_str(), xpcoll_getvol(coll), type);
    } else if (column == S("disk")) {
        // Copied before the load, like the name and type, because recent_add needs it afterwards.
        // Only a disk copy that did open is added to the recent files.
        const short path = e->e_diskpath;
        if (open_copy(name.c_str(), path, type))
            recent_add(name.c_str(), path, type, 0);
    }
}

// The names must match those the columns ask for in rc_columns, such as "action_setvalue" and
// "getcelltextcolor"; a renamed method has to be changed in both places.
void rc_methods(t_class* c)
{
    class_addmethod(c, (method)rc_getcelltext, "getcelltext", A_CANT, 0);
    class_addmethod(c, (method)rc_getcellvalue, "getcellvalue", A_CANT, 0);
    class_addmethod(c, (method)rc_getcellmenu, "getcellmenu", A_CANT, 0);
    class_addmethod(c, (method)rc_getcelltextcolor, "getcelltextcolor", A_CANT, 0);
    class_addmethod(c, (method)rc_getcelltextstyle, "getcelltextstyle", A_CANT, 0);
    class_addmethod(c, (method)rc_action_rowcomponent, "action_rowcomponent", A_CANT, 0);
    class_addmethod(c, (method)rc_action_setvalue, "action_setvalue", A_CANT, 0);
    class_addmethod(c, (method)rc_doubleclick, "doubleclick", A_CANT, 0);
}

// The action column stands between the two versions, so the arrows in its texts point at the
// column each choice would use. The column names are the ones the cell callbacks compare against.
void rc_columns(t_toolviewer* x)
{
    toolviewer_addcolumn(x, "name", S("Name"), 200, 450);
    toolviewer_addcolumn(x, "device", S("Device Version"), 160, 250);
    if (t_jcolumn* c = toolviewer_addcolumn(x, "action", S("Action"), 140, 250)) {
        jcolumn_setrowcomponentmsg(c, S("action_rowcomponent"));
        jcolumn_setvaluemsg(c, S("action_setvalue"), nullptr, nullptr);
        jcolumn_setcelltextcolormsg(c, S("getcelltextcolor"));
        jcolumn_setcelltextstylemsg(c, S("getcelltextstyle"));
    }
    toolviewer_addcolumn(x, "disk", S("Disk Version"), 160, 250);
}

// ---- commands ----

long cmd_reveal(t_resolveconflicts* x, t_symbol*, long, t_atom*, t_atom*)
{
    t_jdataview* v = tooleditor_dataview(&x->ed);
    t_xpcoll* coll = collective_of(x);
    if (!v || !coll || jdataview_selectedrowcount(v) < 1)
        return 0;
    void** rows = jdataview_getselectedrows(v);
    if (!rows)
        return 0;
    t_xpcentry* e = nullptr;
    // Stops at the first selected row that still has an entry; further selected rows are ignored.
    for (long i = 0, n = jdataview_selectedrowcount(v); i < n && !e; i++)
        e = nth_conflict(coll, (long)(t_ptr_int)rows[i]);
    // Only the array of rows is released. The entry belongs to the collective and can still be
    // used below.
    sysmem_freeptr(rows);
    // The name comes from the collective file, so it has to pass the same test as in open_copy
    // before it is used with a folder.
    if (e && xpcoll_nameissafe(entry_name(e)))
        toolwindow_reveal(e->e_diskpath, entry_name(e));
    return 0;
}

long cmd_list(t_resolveconflicts* x, t_symbol*, long, t_atom*, t_atom*)
{
    t_xpcoll* coll = collective_of(x);
    // Ends at the first position without a conflict. Each step searches from the start of the list
    // again, so the cost grows faster than the number of entries.
    for (long n = 1; t_xpcentry* e = nth_conflict(coll, n); n++) {
        char device[512], disk[512];
        resolveconflicts_infostr(e->e_type, e->e_moddate, e->e_size, device, sizeof device);
        resolveconflicts_infostr(e->e_type, e->e_diskmoddate, e->e_disksize, disk, sizeof disk);
        post("conflict %ld: %s: device (%s), disk (%s)", n, entry_name(e), device, disk);
    }
    return 0;
}

// Counts the conflicts again, for when the collective has changed while the window was open.
long cmd_refresh(t_resolveconflicts* x, t_symbol*, long, t_atom*, t_atom*)
{
    resolveconflicts_update(&x->ed);
    return 0;
}

long enable_always(t_resolveconflicts*, t_symbol*) { return 1; }

// Needs a selected row, but cmd_reveal still checks the selection for itself.
long enable_reveal(t_resolveconflicts* x, t_symbol*)
{
    return tooleditor_firstselected(&x->ed) ? 1 : 0;
}

t_toolprefs* rcpreferences_new(t_tooleditor* x) { return toolprefs_new(s_prefs, x); }

void resolveconflicts_notify(t_resolveconflicts* x, t_symbol*, t_symbol* msg, void* sender,
                             void*)
{
    tooleditor_notify(&x->ed, &kind(), msg, sender, rcpreferences_new);
}

long resolveconflicts_updatecommand(t_resolveconflicts* x, t_symbol* command, long* handled)
{
    return tooleditor_updatecommand(&x->ed, command, handled);
}

void resolveconflicts_free(t_resolveconflicts* x) { tooleditor_free(&x->ed, &kind()); }

t_tooleditor* resolveconflicts_new(t_object* patcher)
{
    auto* x = (t_resolveconflicts*)object_alloc(s_class);
    if (!x)
        return nullptr;
    // The default rectangle; all four values are replaced when the patcher has preferences stored
    // under this kind's key.
    double rect[4] = {200, 100, 660, 380};
    if (t_toolprefs* p = toolprefs_lookup(patcher, kind().prefskey, s_prefs))
        for (int i = 0; i < 4; i++)
            rect[i] = p->rect[i];
    // Any result but 0 is a failure. The new object is then released here, so the caller gets
    // either a finished editor or null.
    if (toolwindow_make(&x->ed, &kind(), patcher, rect) != 0) {
        object_free(x);
        return nullptr;
    }
    return &x->ed;
}

void resolveconflicts_initclass(void)
{
    if (s_class)
        return;
    // The texts, the preferences class and the viewer class come before the editor class. s_class
    // is set last, so after a failure the next call tries again.
    make_texts();
    s_prefs = toolprefs_newclass("rcpreferences");
    toolviewer_newclass("rcviewer", rc_methods, rc_columns);
    t_class* c = class_new("resolveconflicts", nullptr, (method)resolveconflicts_free,
                           (long)sizeof(t_resolveconflicts), nullptr, 0, 0);
    if (!c)
        return;
    class_addmethod(c, (method)resolveconflicts_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)resolveconflicts_updatecommand, "updatecommand", A_CANT, 0);
    class_addcommand(c, (method)cmd_reveal, (method)enable_reveal, nullptr, "revealinfinder");
    class_addcommand(c, (method)cmd_list, (method)enable_always, nullptr, "listconflicts");
    class_addcommand(c, (method)cmd_refresh, (method)enable_always, nullptr, "refreshconflicts");
    if (class_register(S("nobox"), c) == 0)
        s_class = c;
}

}  // namespace

// A stored date counts from UTC, and the date formatter reads its record as
// UTC: the calendar's local offset must not come between them.
void resolveconflicts_infostr(t_fourcc type, uint32_t time, uint32_t size, char* text,
                              long length)
{
    if (!text || length <= 0)
        return;
    text[0] = 0;
    const time_t unix = (time_t)file_platform_unixfromdate((int64_t)time);
    struct tm utc {};
    gmtime_r(&unix, &utc);
    // struct tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 becomes
    // year 2024, month 1.
    t_datetime date{utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                    utc.tm_min,         utc.tm_sec,     0};
    char when[256];
    sysdateformat_formatdatetime(&date, 0x10, 0, when, sizeof when);
    char amount[128] = "";
    if (type != XPC_TYPE_EXTERNAL) {
        // Sizes are whole units rounded down: 1023 gives "1023 bytes", 1536 gives "1 KB", 1048575
        // gives "1023 KB" and 3000000 gives "2 MB".
        if (size < 1024)
            snprintf_tr(amount, sizeof amount, " - %ld bytes", (long)size);
        else if (size < 1048576)
            snprintf_tr(amount, sizeof amount, " - %ld KB", (long)(size / 1024));
        else
            snprintf_tr(amount, sizeof amount, " - %ld MB", (long)(size / 1048576));
    }
    // A result longer than the buffer is cut, and still ends with a zero byte.
    snprintf(text, (size_t)length, "%s%s", when, amount);
}

extern "C" void resolveconflicts_show(t_object* patcher)
{
    // Runs at each call but returns at once when the class exists. If it could not be made, no
    // window is shown.
    resolveconflicts_initclass();
    if (s_class)
        toolwindow_show(patcher, &kind(), resolveconflicts_new, resolveconflicts_update);
}
