/* quickmap.h: a two-way map between pairs of machine words (usually
   symbols). The map never frees its keys. */
#ifndef KIV_QUICKMAP_H
#define KIV_QUICKMAP_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

typedef struct _quickmap t_quickmap;

KIV_API t_quickmap* quickmap_new(void);
/* key1 -> key2 forward and key2 -> key1 backward; the backward store's result. */
KIV_API t_kiv_err quickmap_add(t_quickmap* x, void* key1, void* key2);
KIV_API t_kiv_err quickmap_drop(t_quickmap* x, void* key1, void* key2);
KIV_API t_kiv_err quickmap_lookup_key1(t_quickmap* x, void* key1, void** value);
KIV_API t_kiv_err quickmap_lookup_key2(t_quickmap* x, void* key2, void** value);
KIV_API void quickmap_readonly(t_quickmap* x, long readonly);

KIV_EXTERN_C_END

#endif
