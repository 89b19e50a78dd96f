// xpcoll.cpp: open collectives. Each one is a folder to the file layer, known
// by its volume number (a positive path ID); this file keeps the list of open
// collectives, their reference counts and late frees, their temporary
// folders, the lookup of entries by name and type, and entries opened as file
// handles.

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/clocks.h"
#include "kiv/collectives.h"
#include "kiv/eventcontext.h"
#include "kiv/fileformats.h"
#include "kiv/fileops.h"
#include "kiv/linklist.h"
#include "kiv/locate.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/registry.h"
#include "kiv/special_folders.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "files/sysfile_internal.h"
#include "kernel/scheduler_internal.h"
#include "loader/collective_internal.h"
#include "loader/collective_merge.h"
#include "loader/xpcoll_internal.h"

namespace {

// Leads from a volume number or file name to an open collective, from there to one of its entries,
// and on to a file handle. xpcoll_new puts its records on the list s_open, which the searches for
// a collective walk; entry names go through an index guarded by s_index_lock. An opened entry adds
// a reference to its collective, and xpcoll_dereference takes one away, freeing the record at once
// or, where it has a c_latefree clock, after a delay. xpcoll_init makes the shared temporary
// folder; collectives made before that get no folder of their own.
constexpr long kLateFreeDelay = 60000;
// The kind of event context that event_locatefile_collectiveload looks for.
constexpr long kCollectiveLoadContext = 10;
// Numbering starts above 0, because xpcoll_fromvolid treats 0 and below as no collective.
constexpr short kFirstVolume = 10;
// A bit in c_flags that hides a collective from xpcoll_fromname; its volume number still finds it.
constexpr long kSkipByName = 0x1;
constexpr size_t kCollNameMax = 511;
// Callers of the name lookups by volume give file-name buffers of this size.
constexpr long kFileNameSize = 512;
constexpr size_t kTempNameMax = 2047;
// One component of a Linux path holds at most 255 bytes; the instance folder
// name keeps its unique tail, so the collective's part is cut before it.
constexpr size_t kFolderBaseMax = 200;

const t_fourcc kTypeOldCollective = XPCOLL_OLDFILETYPE;
const t_fourcc kTypeCollective = XPCOLL_FILETYPE;
const t_fourcc kTypeFrozen = KIV_FOURCC('k', 'v', 'f', 'r');

t_class* s_xpcoll_class = nullptr;
t_linklist* s_open = nullptr;
short s_nextvolume = kFirstVolume;
// 0 while there is no shared folder, which makes xpcoll_temppath_forinstance give 0 too.
short s_sharedtemp = 0;
long s_debug = 0;
bool s_initialised = false;

// Each collective's entries by lookup name, in list order, so that a
// collective of thousands of abstractions answers a name without walking
// its list. Entries are indexed as they are filled in; a list that holds a
// count other than the index knows (an entry appended some other way, a
// rename) is indexed again whole at the next lookup.
struct EntryIndex {
    // No list has a size of -1, so a new index does not pass for a finished one, even for an empty
    // list.
    long count = -1;
    std::unordered_map<t_symbol*, std::vector<t_xpcentry*>> byname;
};

// Guards s_indexes and the entry vectors in it, but not the entry lists themselves. It is not
// recursive, so code holding it must not call the name lookups.
std::mutex s_index_lock;
// Keyed by address, so xpcoll_free has to erase the key: a later collective at the same address
// could otherwise be answered with entries already freed.
std::unordered_map<const t_xpcoll*, EntryIndex> s_indexes;

// The list does not own the collectives: they free themselves.
t_linklist* open_list()
{
    if (!s_open) {
        s_open = linklist_new();
        linklist_flags(s_open, OBJ_FLAG_REF);
    }
    return s_open;
}

t_symbol* lookup_symbol(const char* name)
{
    return name ? xpcentry_lookupname(name) : nullptr;
}

// Cuts a UTF-8 text to at most max bytes without splitting a character.
void cut_utf8(std::string& text, size_t max)
{
    if (text.size() <= max)
        return;
    size_t cut = max;
    while (cut > 0 && ((unsigned char)text[cut] & 0xC0) == 0x80)
        cut--;
    text.resize(cut);
}

// The collective's own name for its instance folder: without its suffix,
// and with separators made plain so the folder lands inside the shared one
// whatever the name holds.
std::string instance_base(const t_xpcoll* x)
{
    std::string base = x->c_name ? x->c_name->name : "";
    if (base.size() > kCollNameMax)
        base.resize(kCollNameMax);
    // A dot in first place is not taken for a suffix, so ".song" keeps its whole name, while
    // "my.song.txt" becomes "my.song".
    size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot != 0)
        base.resize(dot);
    for (char& ch : base)
        if (ch == '/' || ch == ':' || ch == '\\')
            ch = '_';
    cut_utf8(base, kFolderBaseMax);
    return base;
}

// Returns the first match in the order the collectives were opened, or null.
t_xpcoll* first_collective(t_matchfn fn, void* arg)
{
    void* found = nullptr;
    linklist_findfirst(open_list(), &found, fn, arg);
    return (t_xpcoll*)found;
}

// Also called from xpcoll_new, so a collective can be made before xpcoll_init has run; the class
// is made once.
void xpcoll_initclass()
{
    if (s_xpcoll_class)
        return;
    t_class* c = class_new("xpcoll", nullptr, (method)xpcoll_free, (long)sizeof(t_xpcoll), nullptr,
                           0, 0);
    // These names are how code that holds just the object reaches the reference count: "fopen"
    // adds one, "fclose" takes one away.
    class_addmethod(c, (method)xpcoll_reference, "fopen", A_CANT, 0);
    class_addmethod(c, (method)xpcoll_dereference, "fclose", A_CANT, 0);
    class_addmethod(c, (method)xpcoll_haslowpriority, "haslowpriority", A_CANT, 0);
    class_addmethod(c, (method)xpcoll_renameentry, "renameentry", A_CANT, 0);
    class_addmethod(c, (method)xpcoll_getentryflags, "getentryflags", A_CANT, 0);
    class_addmethod(c, (method)xpcoll_setentryflags, "setentryflags", A_CANT, 0);
    xpcoll_addmergemethods(c);
    class_register(gensym("nobox"), c);
    s_xpcoll_class = c;
}

// Offered at start-up; the registry keeps its own 'kv@c' sniffer, installed
// earlier, and drops this one.
long xpcoll_sniff(t_filehandle, const unsigned char* data, long, long available, t_atom_long,
                  void*)
{
    return data && available >= 4 && !memcmp(data, "kv@c", 4);
}

// Moves the contents of an opened handle into the caller's. The old shell is freed as memory and
// not closed, because the file and the reference on the collective now belong to the copy.
void fill_handle(t_filehandle out, t_filehandle opened)
{
    *out = *opened;
    sysmem_freeptr(opened);
}

}  // namespace

// ---- start-up ----

extern "C" void xpcoll_init(void)
{
    xpcoll_initclass();
    if (s_initialised)
        return;
    s_initialised = true;
    open_list();
    fileformat_installsniffer(kTypeCollective, xpcoll_sniff, 4, nullptr);
    xpcoll_createtempfolder();
}

extern "C" void xpcoll_close(void) {}

// ---- records ----

extern "C" short xpcoll_newvolid(void)
{
    return s_nextvolume++;
}

// On success the record takes over fh and closes it when freed; on null the handle is still the
// caller's, which is why the callers close it themselves.
extern "C" t_xpcoll* xpcoll_new(t_symbol* name, short folder, t_filehandle fh, short volume)
{
    xpcoll_initclass();
    t_xpcoll* x = (t_xpcoll*)object_alloc(s_xpcoll_class);
    if (!x)
        return nullptr;
    x->c_name = name ? name : gensym("");
    x->c_entries = linklist_new();
    x->c_volume = volume;
    x->c_folder = folder;
    x->c_fh = fh;
    x->c_countsdirty = 1;
    // The name is set before the two steps that follow: the list makes the record findable, and
    // the temporary folder's name is built from c_name.
    linklist_append(open_list(), x);
    x->c_temppath = xpcoll_temppath_forinstance(x);
    return x;
}

extern "C" t_xpcoll* xpcoll_newfile(t_symbol* name, short path, short perm)
{
    if (!name)
        return nullptr;
    t_filehandle fh = nullptr;
    if (path_opensysfile(name->name, path, &fh, perm))
        return nullptr;
    // The volume number is drawn after the file has opened, so a failed open uses none up.
    t_xpcoll* x = xpcoll_new(name, path, fh, xpcoll_newvolid());
    if (!x)
        sysfile_close(fh);
    return x;
}

extern "C" t_xpcoll* xpcoll_newresfile(t_symbol* name, short path)
{
    // No resource forks here: opening one fails as for a file without one.
    if (!name)
        return nullptr;
    t_filehandle fh = nullptr;
    if (path_openressysfile(name->name, path, &fh, READ_PERM))
        return nullptr;
    t_xpcoll* x = xpcoll_new(name, path, fh, xpcoll_newvolid());
    if (!x)
        sysfile_close(fh);
    return x;
}

extern "C" void xpcoll_closefile(t_xpcoll* x)
{
    if (!x)
        return;
    // Without the clock a later xpcoll_dereference frees at once instead of waiting, and no timer
    // is left pointing at the record.
    if (x->c_latefree) {
        clock_free(x->c_latefree);
        x->c_latefree = nullptr;
    }
    if (t_filehandle fh = x->c_fh) {
        // Cleared before closing, so a second call finds nothing to close.
        x->c_fh = nullptr;
        // Handles made by xpcoll_fromnameddata carry "leave" while open; dropping it here lets the
        // close release their memory.
        fh->fh_flags &= ~(uint32_t)SYSFILE_FLAG_LEAVE;
        sysfile_close(fh);
    }
}

// Runs as the class's free method, so callers use object_free. The record leaves the open list
// first, which keeps the lookups from finding it while it is taken apart, and the files are closed
// before the temporary folder is deleted.
extern "C" void xpcoll_free(t_xpcoll* x)
{
    if (!x)
        return;
    if (s_open)
        linklist_chuckobject(s_open, x);
    {
        std::lock_guard<std::mutex> hold(s_index_lock);
        s_indexes.erase(x);
    }
    if (x->c_entries) {
        object_free(x->c_entries);
        x->c_entries = nullptr;
    }
    xpcoll_closefile(x);
    if (x->c_temppath) {
        path_deletefolder(x->c_temppath, nullptr);
        x->c_temppath = 0;
    }
}

// ---- opening ----

extern "C" KIV_API t_xpcoll* xpcoll_open(const char* name, short path, t_fourcc type, short load,
                                         short argc, t_atom* argv)
{
    if (!name)
        return nullptr;
    t_symbol* s = gensym(name);
    t_xpcoll* x = nullptr;
    if (type == kTypeCollective) {
        x = xpcoll_newfile(s, path, READ_PERM);
    } else {
        x = xpcoll_newresfile(s, path);
        // On this branch a negative argc is not a count but a folder, taken over when path is
        // positive. It is then set to 0, so xpcoll_load does not see a negative number of
        // arguments.
        if (x && path > 0 && argc < 0)
            x->c_folder = argc;
        if (argc < 0)
            argc = 0;
    }
    if (!x) {
        error("%s: error opening file", name);
        return nullptr;
    }
    // The directory has to be read before either step below, as both work on the entries it
    // yields.
    if (short err = xpcoll_loaddirectory(x)) {
        error("%s: error %d making directory", name, (int)err);
        object_free(x);
        return nullptr;
    }
    if (load)
        xpcoll_load(x, argc, argv);
    else
        xpcoll_copyassets(x);
    return x;
}

extern "C" KIV_API t_xpcoll* xpcoll_opensysfile(const char* name, t_fourcc type, t_filehandle fh,
                                                short load, short argc, t_atom* argv)
{
    const char* label = name ? name : "";
    short volume = xpcoll_newvolid();
    // A null handle is reported as an error. The name serves as a label here: the data comes from
    // fh, and the memory folder marks the collective as having no file of its own on disk.
    t_xpcoll* x = fh ? xpcoll_new(gensym(label), XPCOLL_MEMORYFOLDER, fh, volume) : nullptr;
    if (!x) {
        error("%s: error opening file", label);
        return nullptr;
    }
    if (type == kTypeOldCollective || type == kTypeCollective || type == kTypeFrozen) {
        if (short err = xpcoll_loaddirectory(x)) {
            error("%s: error %d making directory", label, (int)err);
            x->c_fh = nullptr;  // the caller keeps its handle
            object_free(x);
            return nullptr;
        }
    } else {
        // Some other type of file becomes a collective with a single entry, made from the handle
        // itself.
        xpcoll_addentry(x, label, type, fh, 0);
    }
    if (load)
        xpcoll_load(x, argc, argv);
    else
        xpcoll_copyassets(x);
    return x;
}

extern "C" KIV_API t_xpcoll* xpcoll_fromnameddata(t_handle data, long create, t_symbol* name)
{
    // A collective that already holds an entry of this name is returned as it is, whatever data
    // and create say.
    if (name) {
        if (t_xpcoll* found = xpcoll_fromname(name))
            return found;
    }
    if (!data || !create || !name)
        return nullptr;
    t_handle mem = sysmem_newhandleclear(16);
    if (!mem)
        return nullptr;
    t_filehandle fh = nullptr;
    // Left alone while open, freed once the collective clears "leave" on close.
    long flags = SYSFILE_FLAG_WRITABLE | SYSFILE_FLAG_GROWABLE | SYSFILE_FLAG_LEAVE |
                 SYSFILE_FLAG_FREEONCLOSE;
    if (sysfile_openhandle(mem, flags, &fh)) {
        sysmem_freehandle(mem);
        return nullptr;
    }
    // The collective gets a unique name of its own; the requested name goes to its entry, which is
    // what xpcoll_fromname searches by.
    t_xpcoll* x = xpcoll_new(symbol_unique(), XPCOLL_MEMORYFOLDER, fh, xpcoll_newvolid());
    if (!x) {
        // No record took the handle over, so "leave" has to be cleared here for the close to free
        // the memory.
        fh->fh_flags &= ~(uint32_t)SYSFILE_FLAG_LEAVE;
        sysfile_close(fh);
        return nullptr;
    }
    // Having this clock is what switches xpcoll_dereference from freeing at once to freeing after
    // kLateFreeDelay.
    x->c_latefree = clock_new_withscheduler(x, (method)xpcoll_latefree, scheduler_getglobal(1));
    t_filehandle src = nullptr;
    // The caller's data is opened with "leave", so closing src further down does not free it.
    if (sysfile_openhandle(data, SYSFILE_FLAG_LEAVE, &src)) {
        object_free(x);
        return nullptr;
    }
    char suffix[PATH_NAME_SIZE] = "";
    fileformat_suffix(name->name, suffix);
    // The type comes from the name's suffix; a name without one is stored with type 0.
    t_fourcc type = suffix[0] ? fileformat_suffixtotype(gensym(suffix)) : 0;
    t_xpcentry* e = xpcoll_addfilehandle(x, name->name, src, type, 0, 0);
    sysfile_close(src);
    if (!e || xpcoll_writeerror(x)) {
        object_free(x);
        return nullptr;
    }
    return x;
}

// ---- references ----

extern "C" KIV_API void xpcoll_reference(t_xpcoll* x)
{
    if (!x)
        return;
    // A new user cancels a pending late free, so a collective reopened within the delay is kept.
    x->c_refcount++;
    if (x->c_latefree)
        clock_unset(x->c_latefree);
}

extern "C" KIV_API void xpcoll_dereference(t_xpcoll* x)
{
    if (!x)
        return;
    x->c_refcount--;
    if (x->c_latefree) {
        // The clock is restarted on each release, even while others still hold a reference;
        // xpcoll_latefree looks at the count when it fires. With two users, the first release
        // starts the wait and the second starts it afresh.
        clock_unset(x->c_latefree);
        clock_delay(x->c_latefree, kLateFreeDelay);
    } else if (x->c_refcount <= 0) {
        // The record may be gone after this call, so the caller must not touch it again.
        object_free(x);
    }
}

extern "C" void xpcoll_latefree(t_xpcoll* x)
{
    // The count is tested again here, because a clock may have been started while other references
    // remained.
    if (x && x->c_refcount <= 0)
        object_free(x);
}

// ---- finding collectives ----

extern "C" long xpcoll_findvolid(t_xpcoll* x, void* volume)
{
    // The number travels in the pointer argument and is cut back to a short for the comparison.
    return x && x->c_volume == (short)(intptr_t)volume;
}

extern "C" long xpcoll_findname(t_xpcoll* x, t_symbol* lowername)
{
    return x && !(x->c_flags & kSkipByName) && xpcoll_getnamedentry_lowercase(x, lowername) != nullptr;
}

extern "C" long xpcoll_findresnum(t_xpcoll* x, void* refnum)
{
    // A collective without a resource file has 0 here and must not match, hence the first test on
    // c_resfile.
    return x && x->c_resfile && x->c_resfile == (int32_t)(intptr_t)refnum;
}

extern "C" t_xpcoll* xpcoll_fromvolid(short volume)
{
    // Volume 0 is a collective being written: never a folder to anyone.
    if (volume <= 0)
        return nullptr;
    return first_collective((t_matchfn)xpcoll_findvolid, (void*)(intptr_t)volume);
}

extern "C" KIV_API short xpcoll_getvol(t_xpcoll* x)
{
    return x ? x->c_volume : 0;
}

extern "C" short xpcoll_voltoname(short volume, char* out)
{
    t_xpcoll* x = xpcoll_fromvolid(volume);
    if (!x || !out)
        return -1;
    // The buffer must hold kFileNameSize bytes; a longer name is cut to fit.
    strncpy_zero(out, x->c_name->name, kFileNameSize);
    return 0;
}

extern "C" short xpcoll_sourcetype(short, short volume)
{
    t_xpcoll* x = xpcoll_fromvolid(volume);
    return (x && x->c_resfile) ? 1 : 0;
}

extern "C" t_xpcoll* xpcoll_resfile(long refnum)
{
    if (!refnum)
        return nullptr;
    return first_collective((t_matchfn)xpcoll_findresnum, (void*)(intptr_t)refnum);
}

extern "C" t_xpcoll* xpcoll_fromname(t_symbol* name)
{
    if (!name)
        return nullptr;
    // Finds the collective that holds an entry of this name, not one that is itself called so.
    return first_collective((t_matchfn)xpcoll_findname, lookup_symbol(name->name));
}

// ---- finding entries ----

extern "C" long xpcoll_findentry(t_xpcentry* e, t_xpcentry_key* key)
{
    if (!e || !key || (e->e_flags & XPCENTRY_FLAG_HIDDEN))
        return 0;
    if (!key->k_name)
        return (e->e_flags & XPCENTRY_FLAG_TOPLEVEL) != 0;
    return key->k_name == e->e_lookupname && (!key->k_type || key->k_type == e->e_type);
}

namespace {


// Under the lock.
EntryIndex& index_of(t_xpcoll* x)
{
    EntryIndex& index = s_indexes[x];
    long count = (long)linklist_getsize(x->c_entries);
    if (index.count == count)
        return index;
    index.byname.clear();
    index.count = 0;
    for (t_xpcentry* e : xpcoll_entries(x)) {
        if (e && e->e_lookupname)
            index.byname[e->e_lookupname].push_back(e);
        index.count++;
    }
    return index;
}

t_xpcentry* find_entry(t_xpcoll* x, t_symbol* lowername, t_fourcc type)
{
    if (!x || !x->c_entries)
        return nullptr;
    t_xpcentry_key key = {lowername, type};
    // No name asks for the top-level entry, which the index cannot answer, so the list is walked.
    // Callers for which a null name is a mistake must test for it themselves.
    if (!lowername) {
        void* found = nullptr;
        linklist_findfirst(x->c_entries, &found, (t_matchfn)xpcoll_findentry, &key);
        return (t_xpcentry*)found;
    }
    std::lock_guard<std::mutex> hold(s_index_lock);
    EntryIndex& index = index_of(x);
    auto it = index.byname.find(lowername);
    if (it == index.byname.end())
        return nullptr;
    // Several entries may share a name. They are tried in list order, and the flags are read now
    // rather than when indexed, so hiding an entry takes effect without a new index.
    for (t_xpcentry* e : it->second)
        if (xpcoll_findentry(e, &key))
            return e;
    return nullptr;
}

}  // namespace

// Returns a snapshot of pointers; the entries still belong to the collective's list and must not
// be used after it is freed.
std::vector<t_xpcentry*> xpcoll_entries(t_xpcoll* x)
{
    std::vector<t_xpcentry*> out;
    if (!x || !x->c_entries)
        return out;
    long count = (long)linklist_getsize(x->c_entries);
    if (count <= 0)
        return out;
    out.resize((size_t)count);
    // Trimmed to the number actually copied, in case that is less than the size first asked for.
    out.resize((size_t)linklist_makearray(x->c_entries, (void**)out.data(), count));
    return out;
}

extern "C" void xpcoll_indexentry(t_xpcoll* x, t_xpcentry* e)
{
    if (!x || !e || !x->c_entries)
        return;
    std::lock_guard<std::mutex> hold(s_index_lock);
    auto it = s_indexes.find(x);
    if (it == s_indexes.end())
        return;  // made whole at the first lookup
    EntryIndex& index = it->second;
    // Only the entry just appended, and only onto an index that was whole
    // before it; anything else waits for the next lookup.
    if (index.count + 1 != (long)linklist_getsize(x->c_entries))
        return;
    void* last = nullptr;
    linklist_last(x->c_entries, &last);
    if (last != e)
        return;
    if (e->e_lookupname)
        index.byname[e->e_lookupname].push_back(e);
    index.count++;
}

extern "C" t_xpcentry* xpcoll_getnamedentry_lowercase(t_xpcoll* x, t_symbol* lowername)
{
    return find_entry(x, lowername, 0);
}

// The name is turned into its lookup form first, while the lowercase variant above expects that
// already done. A null name gives the top-level entry.
extern "C" t_xpcentry* xpcoll_getnamedentry(t_xpcoll* x, t_symbol* name)
{
    return find_entry(x, name ? lookup_symbol(name->name) : nullptr, 0);
}

extern "C" t_xpcentry* xpcoll_gettypenamedentry(t_xpcoll* x, t_symbol* name, t_fourcc type)
{
    // Tested here because a null name would otherwise select the top-level entry.
    if (!name)
        return nullptr;
    return find_entry(x, lookup_symbol(name->name), type);
}

extern "C" long xpcoll_hasname(t_xpcoll* x, t_symbol* name, t_fourcc type)
{
    return xpcoll_gettypenamedentry(x, name, type) ? 1 : 0;
}

// Returns 1 on a hit, with the entry and its collective written into the search record; on a miss
// the record is left as it was. The test on s_name rejects the top-level entry that a null name
// would bring.
extern "C" long xpcoll_searchopen(t_xpcoll* x, t_xpcoll_search* search)
{
    if (!search)
        return 0;
    t_xpcentry* e = xpcoll_getnamedentry(x, search->s_name);
    if (!e || !search->s_name)
        return 0;
    search->s_entry = e;
    search->s_coll = x;
    return 1;
}

// ---- entries as files ----

extern "C" t_handle xpcoll_loadresource(t_xpcoll*, t_xpcentry*)
{
    // Resource files cannot be opened here, so no collective has one.
    return nullptr;
}

// On success the new handle holds a reference on the collective, so neither the file record nor
// the memory it looks into goes away while the handle is in use. On failure the output is null and
// the count is unchanged.
extern "C" short xpcoll_openentry(t_xpcoll* x, t_xpcentry* e, t_filehandle* fh)
{
    if (fh)
        *fh = nullptr;
    if (!x || !e || !fh)
        return -1;
    // Offsets and sizes are taken as signed 32-bit numbers; data past that,
    // or past the end of what the collective holds, is a damaged directory.
    uint64_t end = (uint64_t)e->e_offset + e->e_size;
    if (end > XPC_DATA_LIMIT)
        return -1;
    t_filehandle opened = nullptr;
    if (x->c_resfile) {
        t_handle res = xpcoll_loadresource(x, e);
        if (!res || sysfile_openhandle(res, 0, &opened))
            return -1;
    } else if (x->c_folder == XPCOLL_MEMORYFOLDER) {
        t_filehandle own = x->c_fh;
        if (!own || !(own->fh_flags & (SYSFILE_FLAG_MEMHANDLE | SYSFILE_FLAG_MEMPTR)) ||
            !own->fh_mem || !*own->fh_mem)
            return -1;
        long length = 0;
        if (sysfile_geteof(own, &length) || end > (uint64_t)length)
            return -1;
        char* base = *own->fh_mem;
        // A windowed handle shows part of a larger block, and entry offsets count from the start
        // of that part.
        if (own->fh_flags & SYSFILE_FLAG_WINDOW)
            base += own->fh_windowoffset;
        // A view of the collective's memory: the entry's bytes are not copied.
        if (sysfile_openptrsize(base + e->e_offset, (long)e->e_size, 0, &opened))
            return -1;
    } else {
        // Each open gets its own file handle, so reading one entry does not move the position of
        // another. The length is checked before the handle is narrowed to the entry.
        if (path_opensysfile(x->c_name->name, x->c_folder, &opened, READ_PERM))
            return -1;
        long length = 0;
        if (sysfile_geteof(opened, &length) || end > (uint64_t)length ||
            sysfile_subfile(opened, (long)e->e_offset, (long)e->e_size)) {
            sysfile_close(opened);
            return -1;
        }
    }
    x->c_refcount++;
    // Opening an entry cancels a pending late free, just as xpcoll_reference does.
    if (x->c_latefree)
        clock_unset(x->c_latefree);
    sysfile_setobject(opened, (t_object*)x);
    *fh = opened;
    return 0;
}

// Fills a handle supplied by the caller, which is left unchanged on failure. A null name opens the
// top-level entry.
extern "C" KIV_API short xpcoll_openfile(const char* name, short volume, t_filehandle fh, short)
{
    if (!fh)
        return -1;
    // A volume that is no longer open fails: a file of the same name found
    // elsewhere would be some other file than the one asked for.
    t_xpcoll* x = xpcoll_fromvolid(volume);
    if (!x)
        return -1;
    t_xpcentry* e = xpcoll_getnamedentry(x, name ? gensym(name) : nullptr);
    if (!e)
        return -1;
    t_filehandle opened = nullptr;
    if (xpcoll_openentry(x, e, &opened))
        return -1;
    fill_handle(fh, opened);
    return 0;
}

// ---- search hooks of the file layer ----

extern "C" short xpcoll_filesearch(const char* name, short volume, short* outvolume, t_fourcc* type,
                                   const t_fourcc* typelist, short numtypes, char* lowpriority)
{
    if (!name)
        return -1;
    t_symbol* s = gensym(name);
    // Volume 0 asks for whichever open collective holds the name, skipping those flagged
    // kSkipByName; with a volume number that flag is not looked at.
    t_xpcoll* x = volume ? xpcoll_fromvolid(volume) : xpcoll_fromname(s);
    if (!x || !x->c_volume)
        return -1;
    t_xpcentry* e = xpcoll_getnamedentry(x, s);
    // The outputs are written after this last test, so a failed search leaves them alone.
    if (!e || !typelist_included(e->e_type, typelist, numtypes))
        return -1;
    if (type)
        *type = e->e_type;
    if (outvolume)
        *outvolume = x->c_volume;
    if (lowpriority)
        *lowpriority = (e->e_flags & XPCENTRY_FLAG_LOWPRIORITY) ? 1 : 0;
    return 0;
}

extern "C" short xpcoll_gettype(const char* name, short volume, const t_fourcc* typelist,
                                short numtypes, t_fileinfo* info)
{
    t_xpcoll* x = xpcoll_fromvolid(volume);
    if (!x || !name)
        return -1;
    t_xpcentry* e = xpcoll_getnamedentry(x, gensym(name));
    if (!e || !typelist_included(e->e_type, typelist, numtypes))
        return -1;
    if (info)
        info->type = e->e_type;
    return 0;
}

namespace {

// The answer of the one collective a patcher is being built from.
short collective_answer(char* name, short volume, short* outpath, t_fourcc* outtype,
                        const t_fourcc* typelist, short numtypes)
{
    short vol = 0;
    t_fourcc type = 0;
    char low = 0;
    short first = xpcoll_filesearch(name, volume, &vol, &type, typelist, numtypes, &low);
    if (first == 0 && !low) {
        if (outpath)
            *outpath = vol;
        if (outtype)
            *outtype = type;
        return 0;
    }
    char suffix[PATH_NAME_SIZE] = "";
    fileformat_typesuffix(name, suffix, typelist, numtypes);
    // A name that already carries a suitable suffix is not tried with others. If first is 0 here,
    // the entry was found but is low priority, so the search is also left to others.
    if (suffix[0] || first == 0)
        return 1;
    size_t length = strlen(name);
    // For a bare "foo" and a type whose suffix is ".txt", "foo.txt" is looked up. Types go in the
    // caller's order, and the first hit ends the search.
    for (short i = 0; i < numtypes && typelist; i++) {
        t_symbol* suffixes[FILEFORMAT_MAXSUFFIXES] = {};
        short count = 0;
        fileformat_typetosuffix(typelist[i], suffixes, &count);
        if (count > FILEFORMAT_MAXSUFFIXES)
            count = FILEFORMAT_MAXSUFFIXES;
        for (short j = 0; j < count; j++) {
            if (!suffixes[j] || !fileformat_subok(suffixes[j]))
                continue;
            // The >= keeps one byte for the closing zero that strcpy writes below.
            if (length + strlen(suffixes[j]->name) >= PATH_NAME_SIZE)
                continue;
            std::string trial = std::string(name) + suffixes[j]->name;
            low = 0;
            if (xpcoll_filesearch(trial.c_str(), volume, &vol, &type, typelist, numtypes, &low))
                continue;
            // The caller's name is changed before the priority test, so it carries the suffix even
            // when 1 is returned for a low-priority entry.
            strcpy(name, trial.c_str());
            if (low)
                return 1;
            if (outpath)
                *outpath = vol;
            if (outtype)
                *outtype = type;
            return 0;
        }
    }
    return 1;
}

}  // namespace

extern "C" short event_locatefile_collectiveload(char* name, short* outpath, t_fourcc* outtype,
                                                 const t_fourcc* typelist, short numtypes)
{
    if (!name)
        return 1;
    // Goes from the current context outward. The first collective load with a usable patcher and
    // volume decides the result, even when its collective does not have the file.
    for (t_eventcontext* c = eventcontext_get(); c; c = c->previous) {
        if (c->kind != kCollectiveLoadContext)
            continue;
        // The patcher being built is the context's data; some callers hand
        // it as the context's object instead.
        t_object* patcher = c->data ? (t_object*)c->data : c->object;
        if (!patcher)
            continue;
        t_atom_long volume = object_attr_getlong(patcher, gensym("vol"));
        // Volumes are shorts above 0, so the range is tested before the cast below could turn a
        // larger number into some other volume.
        if (volume <= 0 || volume > 0x7fff) {
            t_symbol* filename = object_attr_getsym(patcher, gensym("filename"));
            cpost("bad trigger of collective load for patcher %s\n",
                  filename ? filename->name : "");
            continue;
        }
        return collective_answer(name, (short)volume, outpath, outtype, typelist, numtypes);
    }
    return 1;
}

extern "C" short xpcoll_filelocation(short volume, short* path, char* name)
{
    t_xpcoll* x = xpcoll_fromvolid(volume);
    // A collective in memory has no folder or file to report.
    if (!x || x->c_folder == XPCOLL_MEMORYFOLDER)
        return -1;
    if (path)
        *path = x->c_folder;
    if (name)
        strncpy_zero(name, x->c_name->name, kFileNameSize);
    return 0;
}

extern "C" short xpcoll_fileisresource(short volume)
{
    return xpcoll_sourcetype(0, volume);
}

extern "C" short xpcoll_instancetempfolder(short volume, short* path)
{
    t_xpcoll* x = xpcoll_fromvolid(volume);
    // The result is a yes or no, not an error code: 0 means there is no folder, and path is left
    // unwritten.
    if (!x || !x->c_temppath)
        return 0;
    if (path)
        *path = x->c_temppath;
    return 1;
}

// ---- entry attributes ----

extern "C" long xpcoll_getentryflags(t_xpcoll* x, t_symbol* name)
{
    if (!name)
        return 0;
    t_xpcentry* e = xpcoll_getnamedentry(x, name);
    return e ? e->e_flags : 0;
}

extern "C" void xpcoll_setentryflags(t_xpcoll* x, t_symbol* name, long flags)
{
    if (!name)
        return;
    if (t_xpcentry* e = xpcoll_getnamedentry(x, name))
        e->e_flags = flags;
}

extern "C" void xpcoll_renameentry(t_xpcoll* x, t_symbol* name, t_symbol* newname)
{
    if (!name || !newname)
        return;
    if (t_xpcentry* e = xpcoll_getnamedentry(x, name)) {
        e->e_name = newname;
        e->e_lookupname = lookup_symbol(newname->name);
        std::lock_guard<std::mutex> hold(s_index_lock);
        // The number of entries does not change with a rename, so the count test in index_of would
        // not notice it. The index is dropped here and built again at the next lookup.
        s_indexes.erase(x);
    }
}

extern "C" long xpcentry_islowpriority(t_xpcentry* e, void*)
{
    return e && (e->e_flags & XPCENTRY_FLAG_LOWPRIORITY) ? 1 : 0;
}

extern "C" long xpcoll_haslowpriority(t_xpcoll* x)
{
    if (!x || !x->c_entries)
        return 0;
    void* found = nullptr;
    linklist_findfirst(x->c_entries, &found, (t_matchfn)xpcentry_islowpriority, nullptr);
    return found ? 1 : 0;
}

// ---- temporary folders ----

extern "C" void xpcoll_createtempfolder(void)
{
    // Cleared first, so that an early return leaves no shared folder rather than an old one.
    s_sharedtemp = 0;
    short temp = path_tempfolder();
    char tempname[PATH_NAME_SIZE] = "";
    if (!temp || path_topathname(temp, "", tempname)) {
        cpost("error locating temporary folder\n");
        return;
    }
    short shared = 0;
    if (short err = path_createnewfolder(temp, "kvt", &shared)) {
        cpost("error %d creating folder '%s' in '%s'\n", (int)err, "kvt", tempname);
        return;
    }
    s_sharedtemp = shared;
    char sharedname[PATH_NAME_SIZE] = "";
    path_topathname(shared, "", sharedname);
    t_filehandle fh = nullptr;
    bool written = false;
    // Writes one zero byte to find out whether the folder takes files. A failure is posted, but
    // the folder stays in use.
    if (path_createsysfile("oobo", shared, 0, &fh) == 0) {
        long count = 1;
        const char zero = 0;
        written = sysfile_write(fh, &count, &zero) == 0 && count == 1;
        // The close stands on the left so that it runs even after a failed write.
        written = sysfile_close(fh) == 0 && written;
    }
    if (!written)
        cpost("could not write file in temporary folder '%s'\n", sharedname);
}

extern "C" short xpcoll_temppath_forinstance(t_xpcoll* x)
{
    if (!x || !s_sharedtemp)
        return 0;
    // A collective "Song.txt" gets a folder named "Song_coll_" and a unique symbol, so two open
    // copies of one file do not share a folder.
    std::string folder = instance_base(x) + "_coll_" + symbol_unique()->name;
    cut_utf8(folder, kTempNameMax);
    short out = 0;
    if (path_createfolder(s_sharedtemp, folder.c_str(), &out))
        return 0;
    return out;
}

extern "C" short xpcoll_gettemppath_forinstance(t_xpcoll* x)
{
    return x ? x->c_temppath : 0;
}

extern "C" short xpcoll_istemppath(short path)
{
    // The first test keeps path 0 from matching while there is no shared folder.
    return path && path == s_sharedtemp ? 1 : 0;
}

extern "C" short xpcoll_sharedtemppath(void)
{
    return s_sharedtemp;
}

// Accepts a single plain path component: "a.txt" and "..a" pass, while an empty name, "..", "../a"
// and "c:a" do not.
extern "C" long xpcoll_nameissafe(const char* name)
{
    if (!name || !name[0])
        return 0;
    if (!strcmp(name, ".") || !strcmp(name, ".."))
        return 0;
    return strpbrk(name, "/:\\") ? 0 : 1;
}

// ---- debugging and entry points that do nothing ----

extern "C" void xpcoll_setdebug(long on)
{
    s_debug = on ? 1 : 0;
}

extern "C" long xpcoll_getdebug(void)
{
    return s_debug;
}

extern "C" void xpcoll_inittemppath(void) {}
extern "C" void xpcoll_addtemppathtosearchpath(void) {}
extern "C" void xpcoll_deltempfiles(void) {}
extern "C" void xpcoll_copylibraryentry(void) {}
extern "C" void xpcoll_findlibrary(void) {}
extern "C" void xpcoll_copylibraries(t_xpcoll*) {}
extern "C" void xpcentry_free(t_xpcentry*) {}

extern "C" void xpcoll_iterate(t_xpcentry* e)
{
    if (e)
        post("entry %s flags %d", e->e_name ? e->e_name->name : "", (int)e->e_flags);
}
