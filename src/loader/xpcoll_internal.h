// xpcoll_internal.h: open collectives inside the library: the list of open
// collectives, lookups by name and volume, entries opened as file handles,
// and the hooks the file layer calls for positive path IDs.
#pragma once

#include "kiv/collectives.h"
#include "kiv/fileinfo.h"
#include "kiv/sysfile.h"

extern "C" {

// Start-up step "collectives": the class, the list, volume numbers from 10
// and the shared temporary folder. Safe to call again.
void xpcoll_init(void);
void xpcoll_close(void);

// Making and freeing records.
t_xpcoll* xpcoll_new(t_symbol* name, short folder, t_filehandle fh, short volume);
t_xpcoll* xpcoll_newfile(t_symbol* name, short path, short perm);
t_xpcoll* xpcoll_newresfile(t_symbol* name, short path);
short xpcoll_newvolid(void);
void xpcoll_free(t_xpcoll* x);
void xpcoll_closefile(t_xpcoll* x);
void xpcoll_latefree(t_xpcoll* x);

// Finding collectives.
t_xpcoll* xpcoll_fromvolid(short volume);
short xpcoll_voltoname(short volume, char* out);
short xpcoll_sourcetype(short ignored, short volume);
t_xpcoll* xpcoll_resfile(long refnum);
t_xpcoll* xpcoll_fromname(t_symbol* name);

// Finding entries; names are compared lower-cased, at most 511 bytes.
t_xpcentry* xpcoll_getnamedentry(t_xpcoll* x, t_symbol* name);
t_xpcentry* xpcoll_gettypenamedentry(t_xpcoll* x, t_symbol* name, t_fourcc type);
long xpcoll_hasname(t_xpcoll* x, t_symbol* name, t_fourcc type);
t_xpcentry* xpcoll_getnamedentry_lowercase(t_xpcoll* x, t_symbol* lowername);
// Tells the lookups of an entry just appended to the list and filled in.
void xpcoll_indexentry(t_xpcoll* x, t_xpcentry* e);

// The key of an entry lookup: a lower-cased name or null, and a type or 0.
typedef struct xpcentry_key {
    t_symbol* k_name;
    t_fourcc k_type;
} t_xpcentry_key;

// Match callbacks of the lookups above.
long xpcoll_findentry(t_xpcentry* e, t_xpcentry_key* key);
long xpcoll_findvolid(t_xpcoll* x, void* volume);
long xpcoll_findname(t_xpcoll* x, t_symbol* lowername);
long xpcoll_findresnum(t_xpcoll* x, void* refnum);

typedef struct xpcoll_search {
    t_symbol* s_name;
    t_xpcentry* s_entry;
    t_xpcoll* s_coll;
} t_xpcoll_search;
long xpcoll_searchopen(t_xpcoll* x, t_xpcoll_search* search);

// Entries as files.
short xpcoll_openentry(t_xpcoll* x, t_xpcentry* e, t_filehandle* fh);
t_handle xpcoll_loadresource(t_xpcoll* x, t_xpcentry* e);

// Hooks of the file layer for positive path IDs.
short xpcoll_filesearch(const char* name, short volume, short* outvolume, t_fourcc* type,
                        const t_fourcc* typelist, short numtypes, char* lowpriority);
short xpcoll_gettype(const char* name, short volume, const t_fourcc* typelist, short numtypes,
                     t_fileinfo* info);
short event_locatefile_collectiveload(char* name, short* outpath, t_fourcc* outtype,
                                      const t_fourcc* typelist, short numtypes);
// The folder path ID and file name of the collective of that volume: 0, or -1
// when none is open or its data lies in memory.
short xpcoll_filelocation(short volume, short* path, char* name);
short xpcoll_fileisresource(short volume);
// 1 with the instance temporary folder of the collective of that volume.
short xpcoll_instancetempfolder(short volume, short* path);

// Entry attributes.
long xpcoll_getentryflags(t_xpcoll* x, t_symbol* name);
void xpcoll_setentryflags(t_xpcoll* x, t_symbol* name, long flags);
void xpcoll_renameentry(t_xpcoll* x, t_symbol* name, t_symbol* newname);
long xpcoll_haslowpriority(t_xpcoll* x);
long xpcentry_islowpriority(t_xpcentry* e, void* unused);

// Temporary folders.
void xpcoll_createtempfolder(void);
short xpcoll_temppath_forinstance(t_xpcoll* x);
short xpcoll_gettemppath_forinstance(t_xpcoll* x);
short xpcoll_istemppath(short path);
// The shared temporary folder "kvt", 0 when it could not be made.
short xpcoll_sharedtemppath(void);

// 1 when the text can be used as one plain file name in a folder: not empty,
// no separator of any style, not "." or "..". Entry names come from the file
// and are never trusted as paths.
long xpcoll_nameissafe(const char* name);

void xpcoll_setdebug(long on);
long xpcoll_getdebug(void);

// Entry points kept for callers that do nothing here.
void xpcoll_inittemppath(void);
void xpcoll_addtemppathtosearchpath(void);
void xpcoll_deltempfiles(void);
void xpcoll_copylibraryentry(void);
void xpcoll_findlibrary(void);
void xpcoll_copylibraries(t_xpcoll* x);
void xpcentry_free(t_xpcentry* e);
void xpcoll_iterate(t_xpcentry* e);

}  // extern "C"

#include <vector>

// The entries as they are now, in list order: a walk that may look entries
// up, or add some, must not hold the list while it does, and stepping by
// index would walk the list again for every entry.
std::vector<t_xpcentry*> xpcoll_entries(t_xpcoll* x);
