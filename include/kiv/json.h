/* json.h: dictionaries to and from JSON files. */
#ifndef KIV_JSON_H
#define KIV_JSON_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;

/* Writes the dictionary as JSON to the named file of the folder (type 'JSON'):
   0, or the error of creating or writing the file. */
KIV_API long dictionary_write(struct _dictionary* d, const char* filename, short path);
/* Reads the named JSON file of the folder into a new dictionary the caller owns
   (*d null on failure): 0, the error of opening the file, or -1. */
KIV_API long dictionary_read(const char* filename, short path, struct _dictionary** d);

KIV_EXTERN_C_END

#endif
