/* memory.h: every block of the system and the plug-ins comes from here.
   Blocks carry a guard footer that is checked on every size query and free. */
#ifndef KIV_MEMORY_H
#define KIV_MEMORY_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

KIV_API t_ptr sysmem_newptr(unsigned long size);
KIV_API t_ptr sysmem_newptrclear(unsigned long size);
KIV_API long sysmem_freeptr(void* ptr);
KIV_API long sysmem_ptrsize(void* ptr);
KIV_API t_ptr sysmem_resizeptr(void* ptr, unsigned long newsize);
KIV_API t_ptr sysmem_resizeptrclear(void* ptr, unsigned long newsize);
/* Source first. The ranges may overlap. */
KIV_API void sysmem_copyptr(const void* src, void* dst, long bytes);

KIV_API t_handle sysmem_newhandle(long size);
KIV_API t_handle sysmem_newhandleclear(unsigned long size);
KIV_API void sysmem_freehandle(t_handle h);
KIV_API long sysmem_handlesize(t_handle h);
KIV_API long sysmem_resizehandle(t_handle h, long newsize);
KIV_API long sysmem_lockhandle(t_handle h, long lock);
KIV_API long sysmem_nullterminatehandle(t_handle h);
KIV_API long sysmem_appendtextptrtohand(const char* text, t_handle h);
KIV_API long sysmem_ptrandhand(const void* p, t_handle h, long size);
KIV_API long sysmem_ptrbeforehand(const void* p, t_handle h, unsigned long size);

KIV_API t_handle newhandle(long size);
KIV_API void disposhandle(t_handle h);
KIV_API long growhandle(t_handle h, long size);

KIV_API char* getbytes(long size);
KIV_API void freebytes(void* ptr, long size);

KIV_EXTERN_C_END

#endif
