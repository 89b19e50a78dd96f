/* fileformats.h: file types by suffix and by content. Suffixes (with their
   dot) map to four-char types and back; a file's type is decided by the
   package and folder checks, its suffix, and sniffers that read its first
   bytes. Type lists are arrays of types with a 16-bit count; a count of 0
   accepts every type. */
#ifndef KIV_FILEFORMATS_H
#define KIV_FILEFORMATS_H

#include "kiv/base.h"
#include "kiv/sysfile.h"

KIV_EXTERN_C_BEGIN

/* The type that stands for a folder. */
#define FILEFORMAT_FOLDER KIV_FOURCC('f', 'o', 'l', 'd')

/* Room every caller of fileformat_typetosuffix provides. */
enum { FILEFORMAT_MAXSUFFIXES = 64 };

/* typelist_make flags. */
enum { TYPELIST_DOCUMENTS = 1, TYPELIST_EXTERNALS = 2, TYPELIST_COLLECTIVES = 4 };

/* A data sniffer: the open file (null for data in memory), the first bytes,
   0, the bytes available to it, the file's size, its own data. Non-zero
   when the data are of its type. */
typedef long (*t_fileformat_sniffer)(t_filehandle fh, const unsigned char* data, long zero,
                                     long available, t_atom_long filesize, void* snifferdata);

/* ---- type lists ---- */
KIV_API short typelist_make(t_fourcc* types, long flags, short* count);
KIV_API short typelist_included(t_fourcc type, const t_fourcc* types, short count);
/* 0 with the type written; 1 (folders) or -1 (collectives) when none. */
KIV_API short getfiletype(const char* name, short path, t_fourcc* type);

/* ---- registration ---- */
KIV_API void fileformat_add(t_symbol* suffix, t_symbol* type, t_atom_long nosub,
                            t_symbol* description, t_symbol* kind);
KIV_API void fileformat_installsniffer(t_fourcc type, t_fileformat_sniffer fn, t_atom_long bytes,
                                       void* snifferdata);

/* ---- suffixes and types ---- */
/* out must hold the name. */
KIV_API void fileformat_suffix(const char* name, char* out);
KIV_API t_fourcc fileformat_suffixtotype(t_symbol* suffix);
KIV_API t_symbol* fileformat_suffixtodesc(t_symbol* suffix);
KIV_API short fileformat_subok(t_symbol* suffix);
/* suffixes (and descriptions) hold FILEFORMAT_MAXSUFFIXES symbols. */
KIV_API void fileformat_typetosuffix_description(t_fourcc type, t_symbol** suffixes,
                                                 t_symbol** descriptions, short* count);
KIV_API void fileformat_typetosuffix(t_fourcc type, t_symbol** suffixes, short* count);
KIV_API void fileformat_typetofirstsuffix(t_fourcc type, t_symbol** suffix);
KIV_API short fileformat_suffixcouldmap(const char* name, t_fourcc type);
KIV_API short fileformat_type(const char* name, t_fourcc* type);
/* base, when given, must hold the name. */
KIV_API short fileformat_match(const char* name, const t_fourcc* types, short count, char* base,
                               t_fourcc* type);
/* out must hold the name. */
KIV_API void fileformat_typesuffix(const char* name, char* out, const t_fourcc* types, short count);
KIV_API void fileformat_stripsuffix(char* name, const t_fourcc* types, short count);
KIV_API void fileformat_stripsuffixnosub(char* name, const t_fourcc* types, short count,
                                         short force);
/* out holds 5 bytes. */
KIV_API void fileformat_typetostring(t_fourcc type, char* out);
KIV_API t_symbol* fileformat_filetypetosym(t_fourcc type, t_symbol** out);
KIV_API t_fourcc fileformat_symtofiletype(t_symbol* s, t_fourcc* out);

/* ---- the type of a file ---- */
KIV_API short fileformat_filetype(const char* name, short path, t_fourcc* type,
                                  const t_fourcc* types, short count, short sniff);
KIV_API short fileformat_filetype_foldertest(const char* name, short path, t_fourcc* type,
                                             const t_fourcc* types, short count, short sniff,
                                             short foldertest);
KIV_API short fileformat_sniff(const char* name, short path, t_fourcc* type,
                               const t_fourcc* types, short count);
KIV_API short fileformat_sniffdata(const void* data, long length, t_fourcc* type,
                                   const t_fourcc* types, short count);

KIV_EXTERN_C_END

#endif
