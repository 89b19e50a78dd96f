// charset_internal.h: the converter class and the helpers the readers of old
// patchers, binary atom files and text files use.
#pragma once

#include <iconv.h>

#include "kiv/charset.h"

extern "C" {

struct t_charset_converter {
    t_object c_ob;
    iconv_t c_handle;         // 0 when none
    const char* c_src;        // converter names from the alias table
    const char* c_dst;
};

void charset_init(void);
t_charset_converter* charset_converter_new(t_symbol* src, t_symbol* dst);
// 0, -1 for bad arguments or a failed conversion, -4 when memory ran out.
t_kiv_err charset_converter_convert(t_charset_converter* x, const char* in, long inbytes,
                                    char** out, long* outbytes);
void charset_converter_free(t_charset_converter* x);
const char* charset_encoding_sym2enc(t_symbol* encoding);
t_symbol* charset_whichencoding(const char* text, long length, long* isplainascii);
// A negative length converts the whole text with its NUL.
char* charset_utf8tomacroman(const char* text, long length, long* outlen);
char* charset_macromantoutf8(const char* text, long length, long* outlen);
t_symbol* charset_utf8tomacroman_sym(t_symbol* s);
t_symbol* charset_macromantoutf8_sym(t_symbol* s);
// 1 with a normalized copy when the text has non-ASCII bytes, else 0.
long kivstring_conform(const char* text, long length, char** out, long* outsize);
// UTF-16 units (the platform string here) to composed UTF-8.
long kivstring_conform_cfstring(const unsigned short* units, long length, char** out,
                                long* outsize);
unsigned short* UTF8ToUnicode(const char* s, long* outlen);
char* UnicodeToUTF8(const unsigned short* s, long len, long* outsize);

}  // extern "C"
