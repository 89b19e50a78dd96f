// legacy_entries.cpp: entry points of retired interfaces. Each only tells
// that it is gone, so that old callers fail visibly instead of silently.

#include "builtins/legacy_entries.h"

#include "kernel/post_internal.h"
#include "kiv/kernel.h"

// Keeps old entry points callable by their C names. This one still produces something: it ignores
// its arguments and creates a "picture" object of the "nobox" kind with no atoms. The others post
// a message naming themselves, touch none of their arguments, and return null where they have a
// result.
extern "C" void* qpicture_new(t_symbol*, long, t_atom*)
{
    return object_new_typed(gensym("nobox"), gensym("picture"), 0, nullptr);
}

extern "C" void* patchbox(void)
{
    error("patchbox: no longer supported!");
    return nullptr;
}

// The null result means that a caller gets no editor to pass to ed_vis or ed_settext.
extern "C" KIV_API void* ed_new(t_object*)
{
    error("ed_new: no longer supported");
    return nullptr;
}

extern "C" KIV_API void ed_vis(void*) { error("ed_vis: no longer supported"); }

extern "C" KIV_API void ed_settext(void*, t_handle, long)
{
    error("ed_settext: no longer supported");
}

extern "C" void* ed_open(void*)
{
    bug("ed_open: need to implement");
    return nullptr;
}

extern "C" void* ed_binbuf(void*, void*)
{
    bug("ed_binbuf: need to implement");
    return nullptr;
}

extern "C" void* ed_openfile(void*, const char*, short)
{
    bug("ed_openfile: need to implement");
    return nullptr;
}

extern "C" void* off_new(void*)
{
    bug("off_new: not supported");
    return nullptr;
}

// With no result to return, the posted message is the only sign that nothing was done.
extern "C" void off_size(void*, void*) { bug("off_size: not supported"); }
extern "C" void off_maxrect(void*, void*) { bug("off_maxrect: not supported"); }
extern "C" void off_tooff(void*, void*) { bug("off_tooff: not supported"); }
extern "C" void off_copyrect(void*, void*) { bug("off_copyrect: not supported"); }
extern "C" void off_copy(void*) { bug("off_copy: not supported"); }
extern "C" void off_free(void*) { bug("off_free: not supported"); }
