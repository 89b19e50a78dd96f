/* charset.h: conversion between character sets, UTF-8 checking and stepping,
   and UTF-16 text normalized to composed form. All text inside Kiv is UTF-8. */
#ifndef KIV_CHARSET_H
#define KIV_CHARSET_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* A new NUL-ended buffer (freed with sysmem_freeptr), its length counting the
   NUL; 0, -1 for null arguments or an unknown set, else the converter's code. */
KIV_API t_kiv_err charset_convert(t_symbol* src_encoding, const char* in, long inbytes,
                                  t_symbol* dest_encoding, char** out, long* outbytes);
/* A negative length scans up to the NUL. */
KIV_API long charset_isvalidutf8(const char* text, long length, long* isplainascii);
KIV_API long charset_utf8_count(const char* utf8, long* bytecount);
KIV_API char* charset_utf8_offset(char* utf8, long n, long* byteoffset);
KIV_API unsigned short* charset_utf8tounicode(const char* s, long* outlen);
KIV_API char* charset_unicodetoutf8(const unsigned short* s, long len, long* outlen);

KIV_EXTERN_C_END

#endif
