// fileformats_internal.h: the file-format registry's records and start-up,
// the application object's message handlers for formats and kinds, and the
// file-kind records.
#pragma once

#include "kiv/fileformats.h"
#include "kiv/filekinds.h"
#include "kiv/paths.h"

extern "C" {

struct _hashtab;
struct _linklist;

// One registered suffix and type pair.
typedef struct fileformat {
    t_symbol* f_suffix;        // with its dot, as registered
    t_fourcc f_type;
    t_atom_long f_nosub;       // 1: never appended to a bare name, never stripped
    t_symbol* f_description;   // the empty symbol when none was given
    short f_ambiguous;         // the suffix has more than one entry; never cleared
} t_fileformat;

// One data sniffer; at most one per type.
typedef struct fileformat_snifferentry {
    t_fourcc s_type;
    t_atom_long s_bytes;
    t_fileformat_sniffer s_fn;
    void* s_data;
} t_fileformat_snifferentry;

// The data of a template sniffer: one value per byte, 0-255 that byte,
// 0xFFFF any byte, anything else never matches.
typedef struct fileformat_template {
    long t_count;
    uint16_t t_values[1];      // t_count values
} t_fileformat_template;

// ---- start-up and the kiv receiver's messages ----
void fileformat_init(void);
void fileformat_shutdown(void);
// The "fileformat" message: suffix, type, [nosub], [description], [kind].
void fileformat_message(void* x, t_symbol* s, long ac, t_atom* av);
// The "definesniffer" message: type, then one template value per byte.
void fileformat_definesniffer(void* x, t_symbol* s, long ac, t_atom* av);
// The "formats" message.
void fileformat_printlist(void);
// The template sniffer over t_fileformat_template data.
long fileformat_templatesniffer(t_filehandle fh, const unsigned char* data, long zero,
                                long available, t_atom_long filesize, void* snifferdata);

// ---- packages ----
// 1 when the item is a package; the extension (no dot) comes back as a new
// pointer the caller frees with sysmem_freeptr, null when there is none.
short fileformat_ispackage(const t_fsref* ref, char** extension, t_fourcc* type);
// 1 with ".extension" in out (when given; PATH_NAME_SIZE bytes) for a
// package; the item's type in *type either way (0 when it has none).
short fileformat_ispkg(const char* name, short path, char* out, t_fourcc* type);
// Splits at the last dot (not a leading one); base and suffix hold the name.
void fileformat_divide(const char* name, char* base, char* suffix);

// ---- file kinds ----
typedef struct filekind {
    t_object k_ob;
    t_symbol* k_name;
    struct filekind* k_parent;
    char k_showextension;
    t_symbol* k_definedfoldername;
    struct _linklist* k_children;   // of t_filekind, refers only
    struct _linklist* k_pairs;      // of t_filekind_pair, owned
    t_symbol* k_iconfile;
    struct _jsurface* k_icon;
} t_filekind;

typedef struct filekind_pair {
    t_symbol* p_suffix;
    t_symbol* p_type;
} t_filekind_pair;

void filekind_initclass(void);
t_filekind* filekind_new(t_symbol* name);
void filekind_add(t_symbol* kind, t_symbol* suffix, t_symbol* type, t_symbol* description);
// The "definekind" message: kind name, then "@parent", "@showextension", "@folder".
t_kiv_err filekind_define(void* x, t_symbol* s, long ac, t_atom* av);
// The "dumpkinds" message.
void filekind_dump(void);
long filekind_getname_fromfilename(const char* name, t_fourcc type, t_symbol** kind);
long filekind_suffixtokindname(t_symbol* suffix, t_symbol* type, t_symbol** kind);
void filekind_iconfileforname(t_symbol* kind, const char* filename);
long filekind_getproperty(t_symbol* kind, t_symbol* attrname, long* ac, t_atom** av);
t_kiv_err filekind_namelookup(t_symbol* kind, t_filekind** out);
void filekind_seticonfile(t_filekind* x, const char* filename);
// The kind of a file in a folder (-1: no folder refinement); null when none.
t_filekind* filekind_getobj(const char* name, short path);

}  // extern "C"
