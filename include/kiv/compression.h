/* compression.h: bytes carried through text: compressed patcher text (zlib,
   six-bit letters, framed lines) and binary data text in dictionaries. */
#ifndef KIV_COMPRESSION_H
#define KIV_COMPRESSION_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;

KIV_API long compression_compressjson_headless(const char* text, int length, t_handle h);
KIV_API long compression_decompressjson_headless(const char* text, long length, t_handle h);
KIV_API t_kiv_err binarydata_appendtodictionary(const char* bytes, long count, t_symbol* key,
                                                t_symbol* type, struct _dictionary* d);

KIV_EXTERN_C_END

#endif
