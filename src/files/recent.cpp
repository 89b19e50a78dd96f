// recent.cpp: the lists of recently used files and projects behind the
// recent-items menus. Each use of a document puts it first; the lists are
// kept in "recentitems.txt" in the preferences folder, written again after
// every change, and read back at their first use in a run.

#include "files/recent_internal.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "files/prefs_hooks.h"
#include "files/ui_hooks.h"
#include "kernel/app_hooks.h"
#include "kernel/message_text_internal.h"
#include "kiv/atoms.h"
#include "kiv/binbuf.h"
#include "kiv/fileformats.h"
#include "kiv/fileinfo.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/menus.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "kiv/sysfile.h"
#include "kiv/systime.h"

namespace {

const char* const k_recentfile = "recentitems.txt";
// A recent-items file holds a line per item; anything this large is not one,
// and reading it would only cost memory.
constexpr long k_recent_maxfile = 1L << 20;
// Entries kept in each list: the menu shows them all, and a longer one would
// be hard to read.
constexpr long k_recent_max = 20;
constexpr t_fourcc k_projecttype = KIV_FOURCC('m', 'P', 'r', 'j');

t_linklist* s_recent_patcher_list = nullptr;
t_linklist* s_recent_project_list = nullptr;
bool s_recent_inited = false;
t_recententry* s_recent_patcher_oldest = nullptr;
t_recententry* s_recent_project_oldest = nullptr;
// A change the file does not hold: its write failed.
bool s_recent_dirty = false;
// While the file's own lines are taken, nothing has changed.
bool s_recent_reading = false;

// Which list an operation works on.
enum RecentKind { RECENT_FILES, RECENT_PROJECTS };

t_linklist* recent_list(RecentKind kind)
{
    return kind == RECENT_FILES ? s_recent_patcher_list : s_recent_project_list;
}

t_recententry*& recent_oldest(RecentKind kind)
{
    return kind == RECENT_FILES ? s_recent_patcher_oldest : s_recent_project_oldest;
}

// The message of the kind's lines in the file, and its menu command.
const char* recent_message(RecentKind kind)
{
    return kind == RECENT_FILES ? "recentfile" : "recentproject";
}

const char* recent_command(RecentKind kind)
{
    return kind == RECENT_FILES ? "openrecent" : "openrecentproject";
}

t_linklist* recent_newlist()
{
    t_linklist* list = linklist_new();
    // Entries are plain memory blocks, freed with the list.
    if (list)
        linklist_flags(list, OBJ_FLAG_MEMORY);
    return list;
}

// Every entry in list order; an absent list has none.
std::vector<t_recententry*> recent_entries(RecentKind kind)
{
    std::vector<t_recententry*> out;
    t_linklist* list = recent_list(kind);
    if (!list)
        return out;
    for (long i = 0, n = (long)linklist_getsize(list); i < n; i++)
        if (auto* e = (t_recententry*)linklist_getindex(list, i))
            out.push_back(e);
    return out;
}

t_symbol* recent_pathname(t_recententry* e)
{
    if (!e->pathname) {
        char text[PATH_NAME_SIZE];
        if (path_topathname(e->folder, e->name->name, text) == 0)
            e->pathname = gensym(text);
    }
    return e->pathname;
}

long recent_changed(RecentKind kind);

// The lists come from the file at their first use, whatever uses them first:
// a list sent or looked up before any menu was filled is the file's too.
void recent_ensure()
{
    if (!s_recent_inited)
        recent_init();
}

void recent_enumerate_kind(RecentKind kind, struct object* menu, struct object* command)
{
    recent_ensure();
    ui_hooks::jmenu_clearenums(menu, command);
    for (t_recententry* e : recent_entries(kind))
        e->item = ui_hooks::jmenu_addenum(menu, command, e->name->name);
}

t_recententry* recent_fromcmd_kind(RecentKind kind, t_atom_long item)
{
    for (t_recententry* e : recent_entries(kind))
        if (e->item == item)
            return e;
    return nullptr;
}

t_recententry* recent_fromname_kind(RecentKind kind, t_symbol* pathname)
{
    recent_ensure();
    for (t_recententry* e : recent_entries(kind))
        if (recent_pathname(e) == pathname)
            return e;
    return nullptr;
}

void recent_getlist_kind(RecentKind kind, long* count, t_atom** list)
{
    recent_ensure();
    std::vector<t_recententry*> entries = recent_entries(kind);
    if (count)
        *count = (long)entries.size();
    if (entries.empty() || !list)
        return;
    auto* atoms = (t_atom*)sysmem_newptr((unsigned long)(entries.size() * sizeof(t_atom)));
    if (!atoms) {
        if (count)
            *count = 0;
        return;
    }
    for (size_t i = 0; i < entries.size(); i++) {
        t_symbol* name = recent_pathname(entries[i]);
        atom_setsym(atoms + i, name ? name : entries[i]->name);
    }
    *list = atoms;
}

void recent_pruneoldest_kind(RecentKind kind)
{
    recent_ensure();
    t_recententry* oldest = nullptr;
    for (t_recententry* e : recent_entries(kind))
        if (!oldest || e->time < oldest->time)
            oldest = e;
    recent_oldest(kind) = oldest;
    if (!oldest)
        return;
    linklist_deleteobject(recent_list(kind), oldest);
    // The entry is gone: keeping its address would leave a dangling record.
    recent_oldest(kind) = nullptr;
    recent_changed(kind);
}

// The entry naming the same file as the key, or null.
t_recententry* recent_match(RecentKind kind, const t_recententry* key)
{
    for (t_recententry* e : recent_entries(kind))
        if (recent_find(e, key))
            return e;
    return nullptr;
}

t_recententry* recent_newentry(const t_recententry& from)
{
    auto* e = (t_recententry*)sysmem_newptr(sizeof(t_recententry));
    if (e)
        *e = from;
    return e;
}

// Puts an entry into its list: first, for a use now, or before the first
// entry used earlier, for a use the file or a message dates.
void recent_place(RecentKind kind, t_recententry* e, bool first)
{
    long at = 0;
    if (!first) {
        std::vector<t_recententry*> entries = recent_entries(kind);
        at = (long)entries.size();
        for (long i = 0; i < (long)entries.size(); i++)
            if (recent_checkinsert(e, entries[i])) {
                at = i;
                break;
            }
    }
    linklist_insertindex(recent_list(kind), e, at);
}

// The list is kept in order of use, so the entries past its length are the
// ones used longest ago.
void recent_trim(RecentKind kind)
{
    t_linklist* list = recent_list(kind);
    while (list && linklist_getsize(list) > k_recent_max)
        linklist_deleteindex(list, (long)linklist_getsize(list) - 1);
}

// The file as the lists are now; 0, or the error, which is posted.
long recent_write()
{
    short path = 0;
    if (short err = recent_getpath(&path)) {
        error("error %d writing %s", err, k_recentfile);
        return err;
    }
    t_handle h = sysmem_newhandle(0);
    if (!h) {
        error("error %d writing %s", -108, k_recentfile);
        return -108;
    }
    for (RecentKind kind : {RECENT_FILES, RECENT_PROJECTS})
        for (t_recententry* e : recent_entries(kind))
            // An entry whose path cannot be made any more is left out.
            recent_saveline(e, h, recent_message(kind));
    long size = sysmem_handlesize(h);
    long err = prefs_hooks::prefs_writefile(path, k_recentfile, size ? *h : "", (size_t)size);
    sysmem_freehandle(h);
    if (!err)
        s_recent_dirty = false;
    return err;
}

// A list changed: the file is written at once, so a run that ends badly
// keeps what it used, and the menus showing the list are built again.
long recent_changed(RecentKind kind)
{
    if (s_recent_reading)
        return 0;
    s_recent_dirty = true;
    long err = recent_write();
    if (t_object* kiv = gensym("kiv")->thing)
        object_method(kiv, gensym("refreshmenu"), gensym(recent_command(kind)));
    return err;
}

long recent_recentitem(RecentKind kind, t_symbol* type, t_symbol* pathname, t_atom_long time)
{
    t_fourcc filetype = 0;
    if (type)
        fileformat_symtofiletype(type, &filetype);
    if (!pathname || !*pathname->name)
        return 0;
    short path = 0;
    char name[PATH_NAME_SIZE];
    // A file that is gone is no recent item.
    if (path_frompathname(pathname->name, &path, name) || !name[0])
        return 0;
    recent_ensure();
    // Kept as the path names layer writes it, whatever form the line gave.
    char full[PATH_NAME_SIZE];
    if (path_topathname(path, name, full))
        return 0;
    // The file's times are signed 32-bit numbers of unsigned seconds.
    const t_recententry key{gensym(name), path, filetype, (uint32_t)time, 0, gensym(full)};
    t_recententry* e = recent_match(kind, &key);
    if (e) {
        if (!recent_checkinsert(&key, e))
            return 0;
        linklist_chuckobject(recent_list(kind), e);
        e->time = key.time;
    } else if (!(e = recent_newentry(key))) {
        return 0;
    }
    recent_place(kind, e, false);
    recent_trim(kind);
    return recent_changed(kind);
}

bool recent_kindof(const t_recententry* e, RecentKind* kind)
{
    for (RecentKind k : {RECENT_FILES, RECENT_PROJECTS})
        if (t_linklist* list = recent_list(k))
            if (linklist_objptr2index(list, (void*)e) >= 0) {
                *kind = k;
                return true;
            }
    return false;
}

bool is_sym(const t_atom& a, const char* name = nullptr)
{
    return atom_gettype(&a) == A_SYM && (!name || !std::strcmp(atom_getsym(&a)->name, name));
}

// One message of the file, its closing semicolon left out: taken when it is
// exactly "kiv recentfile|recentproject type pathname [time]".
bool recent_readline(const std::vector<t_atom>& m)
{
    if (m.size() < 4 || m.size() > 5 || !is_sym(m[0], "kiv") ||
        !(is_sym(m[1], "recentfile") || is_sym(m[1], "recentproject")) || !is_sym(m[2]) ||
        !is_sym(m[3]))
        return false;
    if (m.size() == 5 && atom_gettype(&m[4]) != A_LONG)
        return false;
    recent_recentitem(is_sym(m[1], "recentfile") ? RECENT_FILES : RECENT_PROJECTS,
                      atom_getsym(&m[2]), atom_getsym(&m[3]),
                      m.size() == 5 ? atom_getlong(&m[4]) : 0);
    return true;
}

}  // namespace

// ---- both forms of each list operation ----

extern "C" void recent_enumerate(struct object* menu, struct object* command)
{
    recent_enumerate_kind(RECENT_FILES, menu, command);
}

extern "C" void recent_project_enumerate(struct object* menu, struct object* command)
{
    recent_enumerate_kind(RECENT_PROJECTS, menu, command);
}

extern "C" t_recententry* recent_fromcmd(t_atom_long item)
{
    return recent_fromcmd_kind(RECENT_FILES, item);
}

extern "C" t_recententry* recent_project_fromcmd(t_atom_long item)
{
    return recent_fromcmd_kind(RECENT_PROJECTS, item);
}

extern "C" t_recententry* recent_fromname(t_symbol* pathname)
{
    return recent_fromname_kind(RECENT_FILES, pathname);
}

extern "C" t_recententry* recent_project_fromname(t_symbol* pathname)
{
    return recent_fromname_kind(RECENT_PROJECTS, pathname);
}

extern "C" void recent_getlist(long* count, t_atom** list)
{
    recent_getlist_kind(RECENT_FILES, count, list);
}

extern "C" void recent_project_getlist(long* count, t_atom** list)
{
    recent_getlist_kind(RECENT_PROJECTS, count, list);
}

extern "C" void recent_pruneoldest(void) { recent_pruneoldest_kind(RECENT_FILES); }

extern "C" void recent_project_pruneoldest(void) { recent_pruneoldest_kind(RECENT_PROJECTS); }

// ---- adding, opening, the messages and the file ----

extern "C" KIV_API short recent_add(const char* filename, short path, t_fourcc type, long)
{
    const uint32_t now = (uint32_t)app_hooks::systime_seconds();
    char pathname[PATH_NAME_SIZE];
    if (!filename || !*filename || path_topathname(path, filename, pathname))
        return 0;
    recent_ensure();
    const RecentKind kind = type == k_projecttype ? RECENT_PROJECTS : RECENT_FILES;
    // The path name is kept from the start: once the file is gone it can
    // no longer be made, and the entry is still reported and found by it.
    const t_recententry key{gensym(filename), path, type, now, 0, gensym(pathname)};
    t_recententry* e = recent_match(kind, &key);
    if (e) {
        linklist_chuckobject(recent_list(kind), e);
        e->time = now;
    } else if (!(e = recent_newentry(key))) {
        return -108;
    }
    recent_place(kind, e, true);
    recent_trim(kind);
    return (short)recent_changed(kind);
}

extern "C" void recent_openentry(t_recententry* e)
{
    RecentKind kind = RECENT_FILES;
    if (!e || !recent_kindof(e, &kind))
        return;
    if (!path_exists(e->folder, e->name->name)) {
        t_symbol* shown = recent_pathname(e);
        error("%s: no longer there, taken off the recent items", (shown ? shown : e->name)->name);
        linklist_deleteobject(recent_list(kind), e);
        recent_changed(kind);
        // Chosen from a menu: the user looks for the file, not the console.
        post_shownew();
        return;
    }
    // Copied out: opening uses the file again, which moves the entry.
    char name[PATH_NAME_SIZE];
    std::snprintf(name, sizeof name, "%s", e->name->name);
    ui_hooks::menuload_file(name, e->folder, e->type);
}

extern "C" long recent_recentfile(t_symbol* type, t_symbol* pathname, t_atom_long time)
{
    return recent_recentitem(RECENT_FILES, type, pathname, time);
}

extern "C" long recent_recentproject(t_symbol* type, t_symbol* pathname, t_atom_long time)
{
    return recent_recentitem(RECENT_PROJECTS, type, pathname, time);
}

extern "C" void recent_save(void)
{
    // Each change was written as it came; only one whose write failed is left.
    if (s_recent_inited && s_recent_dirty)
        recent_write();
}

extern "C" void recent_exec(void) {}

extern "C" void recent_init(void)
{
    if (!s_recent_patcher_list)
        s_recent_patcher_list = recent_newlist();
    if (!s_recent_project_list)
        s_recent_project_list = recent_newlist();
    s_recent_inited = true;
    s_recent_reading = true;
    recent_open();
    s_recent_reading = false;
}

extern "C" void recent_open(void)
{
    short path = 0;
    if (recent_getpath(&path) == 0)
        recent_readitems(k_recentfile, path);
}

extern "C" long recent_readitems(const char* filename, short path)
{
    t_filehandle fh = nullptr;
    // A missing file is the usual case and no error.
    if (!filename || path_opensysfile(filename, path, &fh, READ_PERM))
        return 0;
    // A file that is there but holds no list is kept aside by the write
    // that would replace it.
    auto unreadable = [&](bool is) { prefs_hooks::prefs_setunreadable(filename, path, is); };
    long size = 0;
    if (short err = (short)sysfile_geteof(fh, &size)) {
        sysfile_close(fh);
        error("%s: can't read, error %d", filename, err);
        unreadable(true);
        return 0;
    }
    if (size > k_recent_maxfile) {
        sysfile_close(fh);
        error("%s: too large for a recent-items file, not read", filename);
        unreadable(true);
        return 0;
    }
    t_handle text = sysmem_newhandle(0);
    t_kiv_err err = text ? sysfile_readtextfile(fh, text, 0, SYSFILE_TEXT_NATIVE) : -108;
    sysfile_close(fh);
    void* b = err ? nullptr : binbuf_new();
    if (b)
        err = binbuf_text(b, text, sysmem_handlesize(text));
    if (text)
        sysmem_freehandle(text);
    if (err || !b) {
        if (b)
            object_free(b);
        error("%s: can't read, error %ld", filename, (long)(err ? err : -108));
        unreadable(true);
        return 0;
    }

    // The file is never evaluated as message text: any line of it would
    // reach the application object, "kiv quit;" as well as a recent item.
    long taken = 0, refused = 0;
    std::vector<t_atom> message;
    long typeoffset = 0, valueoffset = 0;
    t_atom a;
    bool more = true;
    while (more) {
        more = binbuf_getatom(b, &typeoffset, &valueoffset, &a) == 0;
        if (more && atom_gettype(&a) != A_SEMI) {
            message.push_back(a);
            continue;
        }
        if (!message.empty()) {
            if (recent_readline(message))
                taken++;
            else
                refused++;
        }
        message.clear();
    }
    object_free(b);
    if (refused)
        error("%s: lines that are not recent items were not run (%ld)", filename, refused);
    unreadable(refused && !taken);
    return taken;
}

extern "C" short recent_savefile(t_recententry* entry, t_handle h)
{
    return recent_saveline(entry, h, "recentfile");
}

extern "C" short recent_saveline(t_recententry* entry, t_handle h, const char* message)
{
    if (!entry || !h || !message)
        return -1;
    char pathname[PATH_NAME_SIZE];
    if (short err = path_topathname(entry->folder, entry->name->name, pathname))
        return err;
    // Written as the message text writer writes a symbol, escaped and quoted,
    // so the reader takes back the same path whatever it holds.
    t_atom a;
    atom_setsym(&a, gensym(pathname));
    t_message_writer w;
    message_writer_add(&w, &a, 0);
    t_symbol* type = fileformat_filetypetosym(entry->type, nullptr);
    std::vector<char> line(w.out.size() + std::strlen(type->name) + std::strlen(message) + 64);
    int n = std::snprintf(line.data(), line.size(), "kiv %s %s %s %d;\n", message, type->name,
                          w.out.c_str(), (int)(int32_t)entry->time);
    if (n > 0)
        sysmem_ptrandhand(line.data(), h, n);
    return 0;
}

extern "C" short recent_getpath(short* path) { return prefs_hooks::preferences_path("", 1, path); }

extern "C" long recent_checkinsert(const t_recententry* a, const t_recententry* b)
{
    return a && b && a->time > b->time;
}

extern "C" long recent_find(const t_recententry* a, const t_recententry* b)
{
    return a && b && a->name == b->name && a->folder == b->folder && a->type == b->type;
}

extern "C" long recent_addinternal(void) { return 0; }

extern "C" long recent_inited(void) { return s_recent_inited; }

extern "C" void recent_forget(void)
{
    for (t_linklist** list : {&s_recent_patcher_list, &s_recent_project_list}) {
        if (*list)
            object_free(*list);
        *list = nullptr;
    }
    s_recent_patcher_oldest = s_recent_project_oldest = nullptr;
    s_recent_inited = s_recent_dirty = s_recent_reading = false;
}
