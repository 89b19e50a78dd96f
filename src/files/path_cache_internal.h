// path_cache_internal.h: the fast path cache, an in-memory index of the files
// of the search path's folders by lower-case name and base name, with a
// per-folder signature that the file database compares between scans.
#pragma once

#include <cstdint>

#include "kiv/base.h"
#include "kiv/hashtab.h"
#include "kiv/linklist.h"

extern "C" {

struct folder_entry;

// Called with (user data, folder path ID) when a cached folder changed on disk.
typedef void (*t_pathcache_folderchanged)(void* userdata, short path);

typedef struct pathcache_fast {
    t_object ob;
    t_hashtab* folders;     // path ID -> folder_entry (owned)
    t_hashtab* basenames;   // lower-case base name -> basename_entry (owned)
    t_hashtab* names;       // lower-case full name -> first file_entry (not owned)
    t_pathcache_folderchanged changed;
    void* changed_data;
    void* lock;             // folders table and signatures (worker threads read them)
} t_pathcache_fast;

// file_entry flags.
enum {
    FILE_ENTRY_DUPLICATE = 1,   // a file of the same lower-case name was added after this one
    FILE_ENTRY_WARNED = 2       // the duplicate warning for this file has been posted
};

typedef struct folder_entry {
    t_object ob;
    t_linklist* files;          // file_entry, in enumeration order (owned)
    uint64_t latestmoddate;     // largest modification date of the files; 0 when empty
    short path;
    t_object* watcher;          // the folder's file watcher (owned); null when none
    t_pathcache_fast* owner;
} t_folder_entry;

typedef struct file_entry {
    t_object ob;
    t_fourcc type;
    t_symbol* name;             // as on disk
    t_symbol* fullkey;          // lower-case name
    t_symbol* basekey;          // lower-case name without the suffix of its type
    short path;
    short stale;                // found missing on disk during a search
    long flags;                 // FILE_ENTRY_*
    uint64_t moddate;
    uint64_t size;
    t_folder_entry* folder;
} t_file_entry;

typedef struct basename_entry {
    t_object ob;
    t_symbol* key;
    t_linklist* files;          // file_entry sharing the key, in the order added (not owned)
} t_basename_entry;

// Creates the four classes on first use.
void pathcache_fast_init(void);
t_pathcache_fast* pathcache_fast_new(void);
void pathcache_fast_free(t_pathcache_fast* x);
// The name keeps the spelling under which the path layer installs its handler.
void pathacache_fast_setfolderchangedcallback(t_pathcache_fast* x, t_pathcache_folderchanged fn,
                                              void* userdata);
short pathcache_fast_addfolder(t_pathcache_fast* x, short path);
short pathcache_fast_removefolder(t_pathcache_fast* x, short path);
// name holds at least 512 bytes; 0 found, -1 not.
short pathcache_fast_locatefile(t_pathcache_fast* x, char* name, short* outpath, t_fourcc* outtype,
                                const t_fourcc* typelist, short numtypes);
// A new text the caller frees with sysmem_freeptr; -1 and none for an uncached
// or empty folder.
short pathcache_fast_getfoldersignature(t_pathcache_fast* x, short path, char** signature);
void pathcache_fast_dump(t_pathcache_fast* x);
void pathcache_fast_dumpsignatures(t_pathcache_fast* x);
void pathcache_fast_dumpfolder(t_pathcache_fast* x, short path);
long pathcache_fast_getsize(t_pathcache_fast* x);
t_folder_entry* pathcache_fast_getfolderentry(t_pathcache_fast* x, short path);
int64_t pathcache_fast_getfolderlatestmoddate(t_pathcache_fast* x, short path);

t_folder_entry* folder_entry_new(t_pathcache_fast* owner, short path);
void folder_entry_free(t_folder_entry* x);
int64_t folder_entry_getlatestmoddate(t_folder_entry* x);
short folder_entry_getsignature(t_folder_entry* x, char** signature);
void folder_entry_removefile(t_folder_entry* x, t_file_entry* file);
// The watcher's notice: (entry, file name, path ID).
void folder_entry_filechanged(t_folder_entry* x, const char* name, short path);

t_file_entry* file_entry_new(t_folder_entry* folder, t_symbol* name, short path, t_fourcc type);
void file_entry_free(t_file_entry* x);
t_basename_entry* basename_entry_new(t_symbol* key);
void basename_entry_free(t_basename_entry* x);
// Adds one file to the tables; the caller appends it to the folder's list.
t_file_entry* pathcache_fast_addfile(t_pathcache_fast* x, t_folder_entry* folder, t_symbol* name,
                                     short path, t_fourcc type);

}  // extern "C"
