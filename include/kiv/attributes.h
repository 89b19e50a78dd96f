/* attributes.h: attribute objects (values at an offset, arrays, values of
   their own, per-thread values) with their getters, setters and filters. */
#ifndef KIV_ATTRIBUTES_H
#define KIV_ATTRIBUTES_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* Bits of an attribute's flag word. The method-type bits only change what
   "getmethodtype" reports. */
typedef enum attr_flags {
    ATTR_FLAG_NOGET = 0x1,
    ATTR_FLAG_NOSET = 0x2,
    ATTR_FLAG_USER_NOGET = 0x100,
    ATTR_FLAG_USER_NOSET = 0x200,
    ATTR_FLAG_GET_TYPE65 = 0x10000,
    ATTR_FLAG_GET_TYPE66 = 0x20000,
    ATTR_FLAG_GET_TYPE67 = 0x40000,
    ATTR_FLAG_GET_TYPE68 = 0x80000,
    ATTR_FLAG_SET_TYPE65 = 0x1000000,
    ATTR_FLAG_SET_TYPE66 = 0x2000000,
    ATTR_FLAG_SET_TYPE67 = 0x4000000,
    ATTR_FLAG_SET_TYPE68 = 0x8000000,
    ATTR_FLAG_NODICTIONARY = 0x10000000
} e_attr_flags;

/* What every attribute object holds after its header. Plug-ins read it
   directly: field order and widths are held by the assertions at the end. */
typedef struct _attr {
    t_object ob;
    t_symbol* name; /* never null: the empty symbol stands for none */
    t_symbol* type;
    t_atom_long flags;
    method get; /* (owner, attr, long* count, t_atom** atoms) -> t_kiv_err */
    method set; /* (owner, attr, long count, t_atom* atoms) -> t_kiv_err */
    void* filterget;
    void* filterset;
} t_attr;

/* constructors; each answers null when memory runs out */
KIV_API t_object* attr_offset_new(const char* name, t_symbol* type, long flags, method mget,
                                  method mset, long offset);
KIV_API t_object* attr_offset_array_new(const char* name, t_symbol* type, long size, long flags,
                                        method mget, method mset, long offsetcount, long offset);
KIV_API t_object* attribute_new(const char* name, t_symbol* type, long flags, method mget,
                                method mset);
KIV_API t_object* attr_filter_clip_new(void);
KIV_API t_object* attr_filter_proc_new(method proc);

/* filter installers: 0, or -1 when the attribute is null or the filter
   cannot be made */
KIV_API t_kiv_err attr_addfilterset_clip(t_object* x, double min, double max, long usemin,
                                         long usemax);
KIV_API t_kiv_err attr_addfilter_clip(t_object* x, double min, double max, long usemin,
                                      long usemax);
KIV_API t_kiv_err attr_addfilterget_clip(t_object* x, double min, double max, long usemin,
                                         long usemax);
KIV_API t_kiv_err attr_addfilterset_clip_scale(t_object* x, double scale, double min, double max,
                                               long usemin, long usemax);
KIV_API t_kiv_err attr_addfilterget_clip_scale(t_object* x, double scale, double min, double max,
                                               long usemin, long usemax);
KIV_API t_kiv_err attr_addfilter_clip_scale(t_object* x, double scale, double min, double max,
                                            long usemin, long usemax);
KIV_API t_kiv_err attr_addfilterset_proc(t_object* x, method proc);
KIV_API t_kiv_err attr_addfilterget_proc(t_object* x, method proc);

KIV_EXTERN_C_END

KIV_STATIC_ASSERT(offsetof(t_attr, name) == 32, "name right after the header");
KIV_STATIC_ASSERT(offsetof(t_attr, type) == 40, "type second");
KIV_STATIC_ASSERT(offsetof(t_attr, flags) == 48, "flags word third");
KIV_STATIC_ASSERT(offsetof(t_attr, get) == 56, "getter");
KIV_STATIC_ASSERT(offsetof(t_attr, set) == 64, "setter");
KIV_STATIC_ASSERT(offsetof(t_attr, filterget) == 72, "get filter");
KIV_STATIC_ASSERT(offsetof(t_attr, filterset) == 80, "set filter last");
KIV_STATIC_ASSERT(sizeof(t_attr) == 88, "attribute base is 11 words");

#endif
