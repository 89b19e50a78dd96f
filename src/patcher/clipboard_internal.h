// clipboard_internal.h: the patcher model's view of the system clipboard.
// The clipboard object holds nothing of its own: each call reads or writes
// the system clipboard.
#pragma once

#include "kiv/kernel.h"
#include "kiv/dictionary.h"

extern "C" {

// Data type codes, one bit each.
enum {
    CLIPBOARD_TEXT = 1,
    CLIPBOARD_OLDTEXT = 2,
    CLIPBOARD_JSON = 4,
    CLIPBOARD_IMAGE = 8,
    CLIPBOARD_ATTRJSON = 16,
    CLIPBOARD_OTHERTEXT = 256
};

typedef struct _clipboard {
    t_object ob;
} t_clipboard;

void clipboard_initclass(void);
t_clipboard* clipboard_new(void);
void clipboard_free(t_clipboard* x);

long clipboard_hasdatatype(t_clipboard* x, long type);
long clipboard_getdatasize(t_clipboard* x, long type);
t_kiv_err clipboard_getdata(t_clipboard* x, void* out, long type);
t_kiv_err clipboard_setdata(t_clipboard* x, long length, long type, const char* text);
t_kiv_err clipboard_getimage(t_clipboard* x, t_object** image);
t_kiv_err clipboard_clear(t_clipboard* x);
t_kiv_err clipboard_todictionary(t_clipboard* x, t_dictionary** d);
t_kiv_err clipboard_fromdictionary(t_clipboard* x, t_dictionary* d);
t_kiv_err clipboard_fromdictionary_compress(t_clipboard* x, t_dictionary* d, long compress);
// With *header set on entry, bare text gets the default patcher header and
// trailer; *header is then 1 when the text carried "kiv v2;", else 0. The
// messages go through the old-text filter.
t_kiv_err clipboard_tobinbuf(t_clipboard* x, void* binbuf, long* header);
t_kiv_err clipboard_frombinbuf(t_clipboard* x, void* binbuf);
void clipboard_getcopytext(t_clipboard* x, t_handle h);
long clipboard_objectcount(t_clipboard* x);
void clipboard_newfrom(t_clipboard* x);

t_kiv_err clipboard_info(long type, long* size, t_handle h);
long clipboard_ishandlejson(t_clipboard* x, t_handle h);
long clipboard_ishandlebinbuf(t_clipboard* x, t_handle h);
long clipboard_getdatatypeforhandle(t_clipboard* x, t_handle h);
long clipboard_stringintext(const char* pattern, t_handle h, long start);
long clipboard_symintext(t_symbol* s, t_handle h, long start);
long clipboard_isobject(const char* text, long length);
long clipboard_objectcount_json(t_clipboard* x, t_handle h);
long clipboard_objectcount_binbuf(t_clipboard* x, t_handle h);
void clipboard_getcopytext_binbuf(t_clipboard* x, t_handle h, t_handle result);
void clipboard_getcopytext_json(t_clipboard* x, t_handle h, t_handle result);

// The or-ed codes of the kinds of data the clipboard holds.
KIV_API long jclipboard_datatypes(void);

}  // extern "C"
