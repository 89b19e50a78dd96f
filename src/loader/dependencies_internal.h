// dependencies_internal.h: the list of files a patcher needs (its externals,
// abstractions, declared files and listed files and folders), for the patcher
// model, the project code and the collective builder.
#pragma once

#include "kiv/base.h"
#include "kiv/collectives.h"

extern "C" {

enum {
    DEPENDENCY_FLAG_EXPLICIT = 1,       // listed in the top patcher's own list
    DEPENDENCY_FLAG_FROMONLYFOLDER = 2  // met only as the content of a listed folder
};

typedef struct _atomarray t_atomarray;

// One file of a list.
typedef struct _dependency {
    t_object d_ob;
    t_symbol* d_name;          // as found, usually with its suffix
    t_fourcc d_type;           // 'fold' for a folder, 0 when unknown
    t_atomarray* d_sources;    // names of the files whose scan met it
    t_atom_long d_flags;
    short d_path;              // 0: not found
    uint64_t d_modtime;        // seconds since 1904 when added, 0 when unknown
    int64_t d_size;
} t_dependency;

typedef struct _linklist t_linklist;
// Which objects' declarations each scanned patcher file held.
typedef struct dependency_declarers t_dependency_declarers;

typedef struct _dependencylist {
    t_object l_ob;
    t_object* l_patcher;       // not owned
    t_linklist* l_list;        // owned t_dependency records; null before a refresh
    t_symbol* l_source;        // the name recorded for files met now
    long l_foldermode;
    t_linklist* l_previous;    // the last scan, during a refresh
    t_dependency_declarers* l_declarers;
    t_dependency_declarers* l_prevdeclarers;
} t_dependencylist;

// Registers "dependency" and "dependencylist" (nobox). Safe to call again.
void dependency_initclass(void);
void dependencylist_initclass(void);

t_dependency* dependency_new(t_symbol* name, t_fourcc type);
void dependency_addsource(t_dependency* d, t_symbol* name);
// 1 when the very symbol is among the sources.
long dependency_hassource(t_dependency* d, t_symbol* name);

t_dependencylist* dependencylist_new(t_object* patcher);
void dependencylist_refresh(t_dependencylist* x);
long dependencylist_getsize(t_dependencylist* x);
long dependencylist_getfilteredsize(t_dependencylist* x, long flags);
t_dependency* dependencylist_getindex(t_dependencylist* x, long index);
t_dependency* dependencylist_getnamed(t_dependencylist* x, t_symbol* name, const t_fourcc* types,
                                      short ntypes);
void dependencylist_funall(t_dependencylist* x, method fn, void* arg);
long dependencylist_buildcollective(t_dependencylist* x, t_xpcoll* coll, long flags);
t_dependency* dependencylist_adddependency(t_dependencylist* x, t_symbol* name, short path,
                                           const t_fourcc* types, short ntypes, long flags,
                                           t_symbol* source, long noinvestigate);
void dependencylist_addfile(t_dependencylist* x, long flags, t_symbol* name, long path);
void dependencylist_addfilename(t_dependencylist* x, long flags, t_symbol* name);
void dependencylist_addfiletype(t_dependencylist* x, long flags, t_symbol* name, long path,
                                t_symbol* type);
long dependencylist_isexcludedfromcollective(t_dependency* d);

}  // extern "C"
