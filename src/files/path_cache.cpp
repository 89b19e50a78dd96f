// path_cache.cpp: the fast path cache. Every file of every cached folder is
// indexed by its lower-case name and by its lower-case base name, so that the
// locator answers from memory; a folder's watcher reports changes, and the
// path layer then re-reads the folder whole.

#include "files/path_cache_internal.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/file_platform.h"
#include "files/fileref_internal.h"
#include "kiv/classes.h"
#include "kiv/fileformats.h"
#include "kiv/fileinfo.h"
#include "kiv/fileops.h"
#include "kiv/filewatcher.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "kiv/systhread.h"
#include "kiv/systime.h"
#include "object/digests_internal.h"

namespace {

// KEY_SIZE bounds the table keys and is also the room that pathcache_fast_locatefile assumes in
// its caller's name buffer. PIECE_SIZE must stay at or below SIGNATURE_START: the signature buffer
// grows by one doubling per piece, which is enough only while a piece is no larger than the
// buffer.
enum { SLOTS = 101, KEY_SIZE = 512, SIGNATURE_START = 4096, PIECE_SIZE = 1024 };

t_class* s_cache_class;
t_class* s_folder_class;
t_class* s_file_class;
t_class* s_basename_class;

// Folder keys are path IDs stored in the key word of the table.
t_symbol* folder_key(short path) { return (t_symbol*)(intptr_t)path; }

// The lower-case key of a name. Non-ASCII names are put in composed form and
// folded through ICU, so that the cache agrees with the disk's case rule.
t_symbol* lower_key(const char* name)
{
    // Keys are cut to KEY_SIZE - 1 bytes, so two longer names that agree that far share a key. A
    // plain ASCII name skips ICU: "Kick.WAV" becomes "kick.wav" by adding 32 to each capital.
    char out[KEY_SIZE];
    bool ascii = true;
    for (const char* p = name; *p; p++)
        if ((unsigned char)*p >= 0x80)
            ascii = false;
    if (ascii) {
        size_t i = 0;
        for (; name[i] && i < KEY_SIZE - 1; i++)
            out[i] = (name[i] >= 'A' && name[i] <= 'Z') ? (char)(name[i] + 32) : name[i];
        out[i] = 0;
        return gensym(out);
    }
    // Each stage falls back to the one before: a name that cannot be composed is used as it is,
    // and one that ICU cannot convert, such as malformed UTF-8, becomes its own key without
    // folding.
    char composed[KEY_SIZE * 2];
    if (file_platform_composed(name, composed, sizeof composed))
        strncpy_zero(composed, name, sizeof composed);
    UErrorCode status = U_ZERO_ERROR;
    UChar units[KEY_SIZE * 2];
    int32_t n = 0;
    u_strFromUTF8(units, KEY_SIZE * 2, &n, composed, -1, &status);
    UChar lowered[KEY_SIZE * 2];
    int32_t m = U_SUCCESS(status) ? u_strToLower(lowered, KEY_SIZE * 2, units, n, "", &status) : 0;
    if (U_SUCCESS(status))
        u_strToUTF8(out, KEY_SIZE, nullptr, lowered, m, &status);
    if (U_FAILURE(status))
        strncpy_zero(out, composed, KEY_SIZE);
    return gensym(out);
}

// Holds the cache's mutex for a scope. The handle is copied so that unlocking does not read the
// cache again, and a null handle is skipped because pathcache_fast_free also runs on a cache whose
// mutex could not be made.
struct CacheLock {
    explicit CacheLock(t_pathcache_fast* x) : m((t_systhread_mutex)x->lock) { if (m) systhread_mutex_lock(m); }
    ~CacheLock() { if (m) systhread_mutex_unlock(m); }
    t_systhread_mutex m;
};

// A snapshot of a list's items: the lists may shrink while we act on them.
template <typename T>
std::vector<T*> items_of(t_linklist* list)
{
    // Only pointers are copied, so an entry freed after the snapshot leaves a dangling one in it.
    // The second resize trims the vector to the number of items actually delivered.
    std::vector<T*> out((size_t)linklist_getsize(list));
    if (!out.empty())
        out.resize((size_t)linklist_makearray(list, (void**)out.data(), (long)out.size()));
    return out;
}

// The index of a type in the caller's list, which serves as its rank: with three types asked for,
// the first gives 0, the last gives 2 and a type not listed gives -1.
long type_position(t_fourcc type, const t_fourcc* typelist, short numtypes)
{
    for (short i = 0; i < numtypes; i++)
        if (typelist[i] == type)
            return i;
    return -1;
}

void folder_entry_filechanged_method(t_folder_entry* x, char* name, long path)
{
    folder_entry_filechanged(x, name, (short)path);
}

// The disk's rule inside one folder: a name spelled exactly as asked wins
// over one that matches only ignoring case.
t_file_entry* exact_twin(t_pathcache_fast* x, t_file_entry* f, const char* requested)
{
    // Only the entry that holds the name table's slot carries the duplicate flag, so an unflagged
    // entry has no twin to look for. With "Kick.wav" and "kick.wav" in one folder, both have the
    // key "kick.wav" and the first one read holds the slot.
    if (strcmp(f->name->name, requested) == 0 || !(f->flags & FILE_ENTRY_DUPLICATE))
        return f;
    // The name table keeps one entry per key, so the twin can be reached only through the base
    // name list. Entries of other folders are passed over, which leaves the choice between folders
    // as it was.
    t_object* found = nullptr;
    if (hashtab_lookup(x->basenames, f->basekey, &found) || !found)
        return f;
    for (t_file_entry* g : items_of<t_file_entry>(((t_basename_entry*)found)->files))
        if (g->folder == f->folder && !g->stale && strcmp(g->name->name, requested) == 0)
            return g;
    return f;
}

// A file date counts from UTC: the calendar's own offset would shift it.
void split_date(uint64_t seconds, t_datetime* d)
{
    // A zero date counts as unknown and leaves every field zero. Otherwise the C library's offsets
    // are undone: tm_year 100 and tm_mon 0 become year 2000, month 1.
    memset(d, 0, sizeof *d);
    if (!seconds)
        return;
    struct tm tm;
    file_platform_localdate((int64_t)seconds, &tm);
    d->year = tm.tm_year + 1900;
    d->month = tm.tm_mon + 1;
    d->day = tm.tm_mday;
    d->hour = tm.tm_hour;
    d->minute = tm.tm_min;
    d->second = tm.tm_sec;
}

}  // namespace

extern "C" void pathcache_fast_init(void)
{
    // s_cache_class is assigned after the other three classes, so finding it set means all four
    // exist. The entry constructors call this function too and can therefore be used before any
    // cache is made.
    if (s_cache_class)
        return;
    t_symbol* nobox = gensym("nobox");
    s_file_class = class_new("file_entry", nullptr, (method)file_entry_free, sizeof(t_file_entry), nullptr, 0);
    s_basename_class = class_new("basename_entry", nullptr, (method)basename_entry_free,
                                 sizeof(t_basename_entry), nullptr, 0);
    s_folder_class = class_new("folder_entry", nullptr, (method)folder_entry_free, sizeof(t_folder_entry),
                               nullptr, 0);
    class_addmethod(s_folder_class, (method)folder_entry_filechanged_method, "filechanged", A_CANT, 0);
    s_cache_class = class_new("pathcache_fast", nullptr, (method)pathcache_fast_free,
                              sizeof(t_pathcache_fast), nullptr, 0);
    class_register(nobox, s_file_class);
    class_register(nobox, s_basename_class);
    class_register(nobox, s_folder_class);
    class_register(nobox, s_cache_class);
}

extern "C" t_pathcache_fast* pathcache_fast_new(void)
{
    pathcache_fast_init();
    t_pathcache_fast* x = (t_pathcache_fast*)object_alloc(s_cache_class);
    if (!x)
        return nullptr;
    x->folders = hashtab_new(SLOTS);
    x->basenames = hashtab_new(SLOTS);
    x->names = hashtab_new(SLOTS);
    t_systhread_mutex m = nullptr;
    systhread_mutex_new(&m, 0);
    x->lock = m;
    // A partly built cache goes through pathcache_fast_free, which tests each member for null.
    if (!x->folders || !x->basenames || !x->names || !x->lock) {
        object_free(x);
        return nullptr;
    }
    // The name table only refers to file entries. Their owner is the folder's file list, and
    // without this flag an entry would be freed a second time along with the table.
    hashtab_flags(x->names, OBJ_FLAG_DATA);
    return x;
}

extern "C" void pathcache_fast_free(t_pathcache_fast* x)
{
    // Folders first: freeing a file entry takes it out of the other two tables.
    {
        // The inner block releases the mutex before it is destroyed further down. The other two
        // tables must still exist here, because file_entry_free looks itself up in both.
        CacheLock lock(x);
        if (x->folders)
            object_free(x->folders);
        x->folders = nullptr;
    }
    if (x->basenames)
        object_free(x->basenames);
    if (x->names)
        object_free(x->names);
    x->basenames = x->names = nullptr;
    if (x->lock)
        systhread_mutex_free((t_systhread_mutex)x->lock);
    x->lock = nullptr;
}

extern "C" void pathacache_fast_setfolderchangedcallback(t_pathcache_fast* x, t_pathcache_folderchanged fn,
                                                         void* userdata)
{
    if (!x)
        return;
    // There is one callback per cache, and a second call replaces it. The userdata pointer is kept
    // and handed back at each change, so it must stay valid as long as the callback is set.
    x->changed = fn;
    x->changed_data = userdata;
}

// ---- entries ----

extern "C" t_folder_entry* folder_entry_new(t_pathcache_fast* owner, short path)
{
    pathcache_fast_init();
    t_folder_entry* x = (t_folder_entry*)object_alloc(s_folder_class);
    if (!x)
        return nullptr;
    x->files = linklist_new();
    x->path = path;
    // A plain back pointer, not ownership. file_entry_free finds the tables through it, so a
    // folder entry must not outlive its cache.
    x->owner = owner;
    if (!x->files) {
        object_free(x);
        return nullptr;
    }
    return x;
}

extern "C" void folder_entry_free(t_folder_entry* x)
{
    // The watcher goes before the files, so that it cannot report to a folder that is already half
    // taken down.
    if (x->watcher)
        object_free(x->watcher);
    x->watcher = nullptr;
    if (x->files)
        object_free(x->files);
    x->files = nullptr;
}

extern "C" int64_t folder_entry_getlatestmoddate(t_folder_entry* x)
{
    // -1 means no folder entry, while 0 is the answer for a folder that has no dated files.
    return x ? (int64_t)x->latestmoddate : -1;
}

extern "C" void folder_entry_filechanged(t_folder_entry* x, const char*, short path)
{
    // The file name is ignored because the unit of change is the whole folder. The callback may
    // re-read the folder, which frees x, so nothing here may touch x once the call has been made.
    if (x && x->owner && x->owner->changed)
        x->owner->changed(x->owner->changed_data, path);
}

extern "C" void folder_entry_removefile(t_folder_entry* x, t_file_entry* file)
{
    if (x && file && x->files)
        linklist_deleteobject(x->files, file);
}

namespace {

// An entry whose dates and size the folder's listing has read already
// (`listed`), or that reads them itself (null).
t_file_entry* make_file_entry(t_folder_entry* folder, t_symbol* name, short path, t_fourcc type,
                              const t_fileref* listed)
{
    pathcache_fast_init();
    t_file_entry* x = (t_file_entry*)object_alloc(s_file_class);
    if (!x)
        return nullptr;
    x->folder = folder;
    x->name = name;
    x->path = path;
    x->type = type;
    // The suffix comes off only when the type is known. "Kick.WAV", once recognised, has the full
    // key "kick.wav" and the base key "kick"; a file of unknown type keeps its suffix in both
    // keys.
    char base[KEY_SIZE];
    strncpy_zero(base, name->name, sizeof base);
    if (type)
        fileformat_stripsuffix(base, &type, 1);
    x->basekey = lower_key(base);
    x->fullkey = lower_key(name->name);
    int64_t created = 0, modified = 0, accessed = 0, size = 0;
    // A zero creation date in the listing is taken to mean that it carries no dates, and the disk
    // is then asked for this one file.
    if (listed && listed->f_created) {
        x->moddate = (uint64_t)listed->f_modified;
        x->size = (uint64_t)listed->f_size;
    } else if (path_getfiledatesandsize(name->name, path, &created, &modified, &accessed, &size) == 0) {
        x->moddate = (uint64_t)modified;
        x->size = (uint64_t)size;
    }
    return x;
}

t_file_entry* add_file(t_pathcache_fast* x, t_folder_entry* folder, t_symbol* name, short path,
                       t_fourcc type, const t_fileref* listed);

}  // namespace

extern "C" t_file_entry* file_entry_new(t_folder_entry* folder, t_symbol* name, short path, t_fourcc type)
{
    // The entry is not put into the name table, the base name table or the folder's list; add_file
    // and its caller do that.
    return make_file_entry(folder, name, path, type, nullptr);
}

extern "C" void file_entry_free(t_file_entry* x)
{
    // An entry without a folder or an owner is in no table. add_file clears the folder to get this
    // early exit when it has to give up a new entry.
    t_pathcache_fast* cache = x->folder ? x->folder->owner : nullptr;
    if (!cache)
        return;
    t_object* found = nullptr;
    // The slot is cleared only if this very entry holds it. A duplicate shares the key without
    // being stored, and must not push out the entry that is.
    if (cache->names && x->fullkey && hashtab_lookup(cache->names, x->fullkey, &found) == 0 &&
        found == (t_object*)x)
        hashtab_chuckkey(cache->names, x->fullkey);
    t_object* be = nullptr;
    if (cache->basenames && x->basekey && hashtab_lookup(cache->basenames, x->basekey, &be) == 0 && be) {
        t_basename_entry* b = (t_basename_entry*)be;
        // Chucking takes the pointer out without freeing the file, which is already being freed.
        // The base name entry goes with its last file, so a pointer to it may be dead after any
        // file entry is freed.
        linklist_chuckobject(b->files, x);
        if (linklist_getsize(b->files) == 0)
            hashtab_delete(cache->basenames, x->basekey);
    }
}

extern "C" t_basename_entry* basename_entry_new(t_symbol* key)
{
    pathcache_fast_init();
    t_basename_entry* x = (t_basename_entry*)object_alloc(s_basename_class);
    if (!x)
        return nullptr;
    x->key = key;
    x->files = linklist_new();
    if (!x->files) {
        object_free(x);
        return nullptr;
    }
    // The list borrows its files from the folder entries; freeing a base name entry must leave
    // them alone.
    linklist_flags(x->files, OBJ_FLAG_DATA);
    return x;
}

extern "C" void basename_entry_free(t_basename_entry* x)
{
    if (x->files)
        object_free(x->files);
    x->files = nullptr;
}

extern "C" t_file_entry* pathcache_fast_addfile(t_pathcache_fast* x, t_folder_entry* folder, t_symbol* name,
                                                short path, t_fourcc type)
{
    return add_file(x, folder, name, path, type, nullptr);
}

namespace {

t_file_entry* add_file(t_pathcache_fast* x, t_folder_entry* folder, t_symbol* name, short path,
                       t_fourcc type, const t_fileref* listed)
{
    if (!x || !folder || !name)
        return nullptr;
    // Zero asks for the type to be worked out from the name, as pathcache_fast_addfolder does for
    // each file it lists. It has to happen before the entry is made, since the base key depends on
    // it.
    if (!type)
        fileformat_type(name->name, &type);
    t_file_entry* file = make_file_entry(folder, name, path, type, listed);
    if (!file)
        return nullptr;
    t_object* found = nullptr;
    t_basename_entry* be = nullptr;
    if (hashtab_lookup(x->basenames, file->basekey, &found) == 0 && found) {
        be = (t_basename_entry*)found;
    } else {
        be = basename_entry_new(file->basekey);
        if (!be || hashtab_store(x->basenames, file->basekey, (t_object*)be)) {
            // Not yet in any table: freeing must not touch the others.
            file->folder = nullptr;
            object_free(file);
            if (be)
                object_free(be);
            return nullptr;
        }
    }
    found = nullptr;
    // The first file added under a name keeps the slot, so the order in which folders are added
    // decides which one is found. A later file only flags the holder, yet still joins the base
    // name list below.
    if (hashtab_lookup(x->names, file->fullkey, &found) == 0 && found)
        ((t_file_entry*)found)->flags |= FILE_ENTRY_DUPLICATE;
    else
        hashtab_store(x->names, file->fullkey, (t_object*)file);
    linklist_append(be->files, file);
    // The tables do not own the new entry. The caller has to append it to the folder's file list,
    // as pathcache_fast_addfolder does, or nothing will free it with the folder.
    return file;
}

}  // namespace

// ---- folders ----

extern "C" short pathcache_fast_addfolder(t_pathcache_fast* x, short path)
{
    if (!x)
        return -1;
    // Adding over a cached folder would leave its new files out of the name
    // table when the old entry is replaced: read it afresh instead.
    pathcache_fast_removefolder(x, path);
    t_folder_entry* folder = folder_entry_new(x, path);
    if (!folder)
        return 0;
    // Watching starts before the folder is read, so a change made during the reading is reported
    // too.
    folder->watcher = (t_object*)filewatcher_new((t_object*)folder, path, "");
    if (folder->watcher)
        filewatcher_start(folder->watcher);
    t_folderstate* state = path_openfolder(path);
    // The old entry is gone by now, so a folder that can no longer be opened ends up uncached.
    // Freeing the new entry frees its watcher as well.
    if (!state) {
        object_free(folder);
        return -1;
    }
    char name[PATH_NAME_SIZE];
    uint64_t latest = 0;
    while (path_foldernextfile(state, nullptr, name, 0)) {
        if (name[0] == '.')
            continue;
        // The listing has just read the item's dates and size.
        t_file_entry* file = add_file(x, folder, gensym(name), path, 0, &state->s_ref);
        if (!file)
            continue;
        linklist_append(folder->files, file);
        if (file->moddate > latest)
            latest = file->moddate;
    }
    path_closefolder(state);
    folder->latestmoddate = latest;
    // The folder enters the table only when its list is complete, so a thread asking for its
    // signature under the lock finds either no folder or a fully read one.
    CacheLock lock(x);
    hashtab_store(x->folders, folder_key(path), (t_object*)folder);
    return 0;
}

extern "C" short pathcache_fast_removefolder(t_pathcache_fast* x, short path)
{
    if (!x)
        return -1;
    CacheLock lock(x);
    t_object* found = nullptr;
    if (hashtab_lookup(x->folders, folder_key(path), &found) || !found)
        return -1;
    // Deleting the key frees the folder entry and its files, and each file takes itself out of the
    // name and base name tables. The lock is held throughout, which keeps signature readers off
    // the list meanwhile.
    hashtab_delete(x->folders, folder_key(path));
    return 0;
}

extern "C" t_folder_entry* pathcache_fast_getfolderentry(t_pathcache_fast* x, short path)
{
    // Takes no lock, so that callers already holding it can call this. The entry returned lasts
    // only until the folder is removed or read again.
    t_object* found = nullptr;
    if (!x || hashtab_lookup(x->folders, folder_key(path), &found))
        return nullptr;
    return (t_folder_entry*)found;
}

extern "C" int64_t pathcache_fast_getfolderlatestmoddate(t_pathcache_fast* x, short path)
{
    t_folder_entry* f = pathcache_fast_getfolderentry(x, path);
    return f ? folder_entry_getlatestmoddate(f) : -1;
}

extern "C" long pathcache_fast_getsize(t_pathcache_fast* x)
{
    // Counts distinct lower-case names, not files: "a.txt" in two folders counts once.
    return x ? (long)hashtab_getsize(x->names) : 0;
}

// ---- locating ----

extern "C" short pathcache_fast_locatefile(t_pathcache_fast* x, char* name, short* outpath, t_fourcc* outtype,
                                           const t_fourcc* typelist, short numtypes)
{
    if (!x || !name || !*name)
        return -1;
    // The full key is taken before the suffix is cut, and the change in length tells whether a
    // suffix of one of the wanted types was there. If "kick.wav" loses its suffix, the full name
    // is looked up; a bare "kick" goes through the base names.
    char base[KEY_SIZE];
    strncpy_zero(base, name, sizeof base);
    t_symbol* fullkey = lower_key(base);
    size_t length = strlen(base);
    if (numtypes > 0)
        fileformat_stripsuffix(base, typelist, numtypes);
    bool stripped = strlen(base) != length;
    t_file_entry* result = nullptr;
    t_fileinfo info {};

    if (numtypes <= 0 || stripped) {
        t_object* found = nullptr;
        if (hashtab_lookup(x->names, fullkey, &found) || !found)
            return -1;
        t_file_entry* f = exact_twin(x, (t_file_entry*)found, name);
        if (path_extendedfileinfo(f->name->name, f->path, &info, typelist, numtypes, 1)) {
            // Gone from disk: the caller's slower searches decide.
            hashtab_chuckkey(x->names, fullkey);
            return -1;
        }
        // The type was guessed from the name when the folder was read; the disk's answer replaces
        // it.
        f->type = info.type;
        result = f;
    } else {
        t_object* found = nullptr;
        if (hashtab_lookup(x->basenames, lower_key(base), &found) || !found)
            return -1;
        t_basename_entry* be = (t_basename_entry*)found;
        std::vector<t_file_entry*> files = items_of<t_file_entry>(be->files);
        bool stale = false;
        long best = -1;
        t_fileinfo bestinfo {};
        // Each candidate is checked on disk. Without a full name match the lowest rank in typelist
        // wins: ranks 2, 0, 1 pick the second file. The strict comparison lets the earlier file
        // win a tie.
        for (t_file_entry* f : files) {
            t_fileinfo fi {};
            if (path_extendedfileinfo(f->name->name, f->path, &fi, typelist, numtypes, 1)) {
                f->stale = 1;
                stale = true;
                continue;
            }
            f->type = fi.type;
            long position = type_position(fi.type, typelist, numtypes);
            if (position < 0)
                continue;
            // A file whose whole name was asked for beats any that matches only by base name:
            // "kick" without a suffix wins over "kick.wav", whatever the order of the types.
            if (f->fullkey == fullkey) {
                result = exact_twin(x, f, name);
                bestinfo = fi;
                break;
            }
            if (!result || position < best) {
                result = f;
                best = position;
                bestinfo = fi;
            }
        }
        info = bestinfo;
        if (stale) {
            // From the end, so that the list's order of the rest stays put.
            CacheLock lock(x);
            // Removing the last file of a base name also deletes its base name entry, so the loop
            // runs on the snapshot and be must not be used from here on.
            for (size_t i = files.size(); i-- > 0;)
                if (files[i]->stale && files[i] != result)
                    folder_entry_removefile(files[i]->folder, files[i]);
        }
    }
    if (!result)
        return -1;
    // The warning appears once per entry, not at every lookup, because the second flag stays set
    // on it.
    if ((result->flags & FILE_ENTRY_DUPLICATE) && !(result->flags & FILE_ENTRY_WARNED)) {
        char pathname[PATH_NAME_SIZE];
        if (path_topathname(result->path, result->name->name, pathname))
            strncpy_zero(pathname, result->name->name, sizeof pathname);
        post("Warning: you have multiple files in your search path with the name %s", result->name->name);
        post("  using this file: %s", pathname);
        result->flags |= FILE_ENTRY_WARNED;
    }
    // The caller gets the name as spelled on disk, so its buffer needs KEY_SIZE bytes. The name
    // and type are written before an alias is resolved, so after -1 they may already have changed.
    strncpy_zero(name, result->name->name, KEY_SIZE);
    if (outtype)
        *outtype = result->type;
    if (info.flags & PATH_FILEINFO_ALIAS) {
        short target = 0;
        if (path_resolvefile(name, result->path, &target))
            return -1;
        if (outpath)
            *outpath = target;
        return 0;
    }
    if (outpath)
        *outpath = result->path;
    return 0;
}

// ---- signatures ----

extern "C" short folder_entry_getsignature(t_folder_entry* x, char** signature)
{
    if (signature)
        *signature = nullptr;
    if (!x || !signature)
        return -1;
    // The digest covers name, date and size of each file in list order, so the same files listed
    // in another order give another signature. The buffer handed out is freed by the caller with
    // sysmem_freeptr.
    std::vector<t_file_entry*> files = items_of<t_file_entry>(x->files);
    long capacity = SIGNATURE_START, used = 0;
    char* buffer = (char*)sysmem_newptr(capacity);
    if (!buffer)
        return -1;
    for (t_file_entry* f : files) {
        char piece[PIECE_SIZE];
        int n = snprintf(piece, sizeof piece, "%s%lu%lu", f->name->name, (unsigned long)f->moddate,
                         (unsigned long)f->size);
        // snprintf returns the length it would have needed, so a cut piece is counted as the 1023
        // bytes really written. "a.txt" with date 100 and size 5 gives "a.txt1005", and the zero
        // byte kept after it separates it from the next piece.
        long len = n < 0 ? 0 : (n >= (int)sizeof piece ? (long)sizeof piece - 1 : n);
        if (used + len + 1 > capacity) {
            char* grown = (char*)sysmem_resizeptr(buffer, capacity * 2);
            if (!grown) {
                sysmem_freeptr(buffer);
                return -1;
            }
            buffer = grown;
            capacity *= 2;
        }
        memcpy(buffer + used, piece, len);
        buffer[used + len] = 0;
        used += len + 1;
    }
    // A folder without cached files has no signature, and the answer is -1 rather than a digest of
    // nothing.
    if (!used) {
        sysmem_freeptr(buffer);
        return -1;
    }
    // An MD5 digest is 32 hex digits, and the last byte is for the closing zero.
    char hex[33];
    md5_hex(buffer, (size_t)used, hex);
    sysmem_freeptr(buffer);
    char* out = (char*)sysmem_newptr(sizeof hex);
    if (!out)
        return -1;
    memcpy(out, hex, sizeof hex);
    *signature = out;
    return 0;
}

extern "C" short pathcache_fast_getfoldersignature(t_pathcache_fast* x, short path, char** signature)
{
    if (signature)
        *signature = nullptr;
    if (!x)
        return -1;
    // Worker threads ask this: the folder must not go while we read it.
    CacheLock lock(x);
    t_folder_entry* f = pathcache_fast_getfolderentry(x, path);
    return f ? folder_entry_getsignature(f, signature) : -1;
}

// ---- dumps ----

namespace {

void dump_folder(t_folder_entry* f)
{
    // The result is not checked: on failure the pointer stays null and the folder is still
    // printed, with a blank in place of the signature.
    char* signature = nullptr;
    folder_entry_getsignature(f, &signature);
    char pathname[PATH_NAME_SIZE];
    if (path_topathname(f->path, "", pathname))
        pathname[0] = 0;
    t_datetime d;
    split_date(f->latestmoddate, &d);
    cpost("folder: %s    %4lu-%02lu-%02lu %02lu:%02lu:%02lu    %s\n", signature ? signature : "",
          (unsigned long)d.year, (unsigned long)d.month, (unsigned long)d.day, (unsigned long)d.hour,
          (unsigned long)d.minute, (unsigned long)d.second, pathname);
    if (signature)
        sysmem_freeptr(signature);
    for (t_file_entry* file : items_of<t_file_entry>(f->files)) {
        split_date(file->moddate, &d);
        // The four type characters are printed from the highest byte down, the order in which the
        // code is written.
        t_fourcc t = file->type;
        cpost("%10lu    '%c%c%c%c'    %4u-%02u-%02u %02u:%02u:%02u    %s\n", (unsigned long)file->size,
              (char)(t >> 24), (char)(t >> 16), (char)(t >> 8), (char)t, (unsigned)d.year, (unsigned)d.month,
              (unsigned)d.day, (unsigned)d.hour, (unsigned)d.minute, (unsigned)d.second, file->name->name);
    }
    cpost("%s\n", std::string(76, '-').c_str());
}

// Folders in the order of their keys, so that dumps read the same each run.
std::vector<t_folder_entry*> folders_of(t_pathcache_fast* x)
{
    std::vector<t_folder_entry*> out;
    long count = 0;
    t_symbol** keys = nullptr;
    if (hashtab_getkeys(x->folders, &count, &keys) || !keys)
        return out;
    std::vector<short> paths;
    // The keys are not real symbols: this undoes the cast made by folder_key, and they must never
    // be read as names.
    for (long i = 0; i < count; i++)
        paths.push_back((short)(intptr_t)keys[i]);
    sysmem_freeptr(keys);
    // The IDs run from high to low, so -3 is listed before -7.
    std::sort(paths.begin(), paths.end(), [](short a, short b) { return a > b; });
    for (short p : paths)
        if (t_folder_entry* f = pathcache_fast_getfolderentry(x, p))
            out.push_back(f);
    return out;
}

}  // namespace

extern "C" void pathcache_fast_dump(t_pathcache_fast* x)
{
    if (!x)
        return;
    // The lock stays for the whole dump, since the loop works on bare folder pointers that a
    // removal would free.
    CacheLock lock(x);
    cpost("pathcache_fast_dump: %d folders, %d files, and %d basenames\n", (int)hashtab_getsize(x->folders),
          (int)hashtab_getsize(x->names), (int)hashtab_getsize(x->basenames));
    for (t_folder_entry* f : folders_of(x))
        dump_folder(f);
}

extern "C" void pathcache_fast_dumpfolder(t_pathcache_fast* x, short path)
{
    if (!x)
        return;
    CacheLock lock(x);
    if (t_folder_entry* f = pathcache_fast_getfolderentry(x, path))
        dump_folder(f);
}

extern "C" void pathcache_fast_dumpsignatures(t_pathcache_fast* x)
{
    if (!x)
        return;
    CacheLock lock(x);
    for (t_folder_entry* f : folders_of(x)) {
        char* signature = nullptr;
        // Unlike the full dump, this one leaves out folders that have no signature, such as empty
        // ones.
        if (folder_entry_getsignature(f, &signature))
            continue;
        char pathname[PATH_NAME_SIZE];
        if (path_topathname(f->path, "", pathname))
            pathname[0] = 0;
        cpost("%s    %s\n", signature, pathname);
        sysmem_freeptr(signature);
    }
}
