/* collectives.h: collectives, single files that bundle patchers, externals
   and support files. An open collective is seen as one more folder, its
   volume number a positive path ID; its entries are the files inside. */
#ifndef KIV_COLLECTIVES_H
#define KIV_COLLECTIVES_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* ==== the file format and the entry record ==== */

/* The file type and suffix of a collective; 'kivc' is the older kind that
   kept its contents in a resource fork (never opened here: no forks). */
#define XPCOLL_FILETYPE KIV_FOURCC('k', 'v', '@', 'c')
#define XPCOLL_OLDFILETYPE KIV_FOURCC('k', 'i', 'v', 'c')

/* Entry flags (the "flag" word; other bits are kept as they are). */
enum {
    XPCENTRY_FLAG_LOADONOPEN = 0x01, /* a patcher or text loaded with the collective */
    XPCENTRY_FLAG_HIDDEN = 0x02,     /* never found by name */
    XPCENTRY_FLAG_RESFORK = 0x04,    /* listed from an old resource-fork collective */
    XPCENTRY_FLAG_TOPLEVEL = 0x10,   /* what a lookup with no name finds */
    XPCENTRY_FLAG_LOWPRIORITY = 0x20 /* a file on disk wins over this entry */
};

typedef struct xpcoll t_xpcoll;

/* One entry of a collective, in directory order in its collective's list.
   32-bit fields hold exactly what the file stores. */
typedef struct xpcentry {
    t_object e_ob;
    t_xpcoll* e_coll;         /* the owner */
    t_symbol* e_lookupname;   /* the name with ASCII letters lower-cased */
    uint32_t e_offset;        /* absolute file offset of the data ("of32") */
    t_fourcc e_type;          /* "type" */
    uint32_t e_size;          /* "sz32" */
    t_fourcc e_restype;       /* "rsrc"; 0 unless a resource */
    t_symbol* e_resname;      /* "rnam" or null */
    long e_flags;             /* "flag", XPCENTRY_FLAG_* and bits kept unread */
    long e_resid;             /* "rsid" */
    long e_version;           /* "vers" */
    t_symbol* e_author;       /* "auth" or null */
    t_fourcc e_creator;       /* "crea" */
    long e_creatorversion;    /* "cvrs" */
    long e_compression;       /* "comp" */
    long e_checksum;          /* "cksm" */
    t_symbol* e_name;         /* "fnam", in its own case; null when none */
    uint32_t e_moddate;       /* "mdat": seconds since 1904, 0 for none */
    /* merge bookkeeping */
    short e_diskpath;
    uint32_t e_diskmoddate;
    uint32_t e_disksize;
    long e_mergeaction;       /* 2 when new */
} t_xpcentry;

/* ==== open collectives and entry lookup ==== */

/* The folder of a collective whose data is held in memory by its handle. */
#define XPCOLL_MEMORYFOLDER 32767

/* An open collective, in the order its fields have always had. */
struct xpcoll {
    t_object c_ob;
    t_symbol* c_name;            /* the file name; a unique symbol for named data */
    struct _linklist* c_entries; /* t_xpcentry records in directory order, owned */
    short c_volume;              /* its path ID, 10 and up; 0 while written */
    short c_folder;              /* folder of the file, or XPCOLL_MEMORYFOLDER */
    struct filehandle* c_fh;     /* owned */
    short c_argc;                /* the load's arguments, kept for the record */
    t_atom* c_argv;
    int32_t c_resfile;           /* non-zero only for an old resource-fork collective */
    short c_loading;             /* 1 while loaded */
    long c_refcount;
    t_object* c_client;
    method c_clientcallback;     /* (client, collective, loaded object) */
    long c_flags;                /* bit 0: skipped by a search by entry name */
    long c_conflicts;
    long c_unresolvedconflicts;
    long c_countsdirty;
    void* c_latefree;            /* clock; only for collectives made from named data */
    short c_temppath;            /* instance temporary folder, 0 when none */
};

KIV_API t_xpcoll* xpcoll_open(const char* name, short path, t_fourcc type, short load, short argc,
                              t_atom* argv);
/* The collective owns the handle on success; on failure the caller keeps it. */
KIV_API t_xpcoll* xpcoll_opensysfile(const char* name, t_fourcc type, struct filehandle* fh,
                                     short load, short argc, t_atom* argv);
KIV_API t_xpcoll* xpcoll_fromnameddata(t_handle data, long create, t_symbol* name);
KIV_API void xpcoll_reference(t_xpcoll* x);
KIV_API void xpcoll_dereference(t_xpcoll* x);
KIV_API short xpcoll_getvol(t_xpcoll* x);
/* fh is a zeroed handle record that the entry's window is opened into. */
KIV_API short xpcoll_openfile(const char* name, short volume, struct filehandle* fh, short perm);

/* ==== loading collective contents ==== */

/* Copies the assets out, then loads the start-up texts ("init*") and every
   patcher marked to load on open, in directory order. */
KIV_API void xpcoll_load(t_xpcoll* x, short argc, t_atom* argv);
/* Every object the collective loads goes to callback(client, collective,
   object) instead of being shown; its result is the load's result. */
KIV_API void xpcoll_setclientcallback(t_xpcoll* x, t_object* client, method callback);

KIV_EXTERN_C_END

#endif
