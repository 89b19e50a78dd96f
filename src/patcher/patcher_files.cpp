// patcher_files.cpp: small questions a patcher answers about its names and
// file, and the few fields old text and pastes read and set.

#include <cstring>

#include "kiv/kernel.h"
#include "kiv/atoms.h"
#include "kiv/symbols.h"
#include "patcher/patcher_internal.h"

namespace {

t_jpatcher* as_patcher(t_object* p)
{
    return p && jpatcher_is_patcher(p) ? reinterpret_cast<t_jpatcher*>(p) : nullptr;
}

bool is_empty(t_symbol* s) { return !s || !s->name[0]; }

}  // namespace

extern "C" KIV_API t_symbol* jpatcher_getname(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    return x && x->name ? x->name : gensym("");
}

// A patcher never saved answers with its title, as its window shows it.
extern "C" KIV_API t_symbol* jpatcher_getfilename(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return gensym("");
    if (!is_empty(x->filename))
        return x->filename;
    return x->title ? x->title : gensym("");
}

extern "C" KIV_API void jpatcher_extension(t_object*, char* buffer, long size)
{
    if (!buffer || size <= 0)
        return;
    const char* ext = ".kivpat";
    if ((long)std::strlen(ext) < size)
        std::strcpy(buffer, ext);
    else
        buffer[0] = 0;
}

extern "C" KIV_API t_symbol* jpatcher_get_windowtitle(t_object* p, long* fromtitle)
{
    t_jpatcher* x = as_patcher(p);
    bool titled = x && !is_empty(x->title);
    if (fromtitle)
        *fromtitle = titled ? 1 : 0;
    if (titled)
        return x->title;
    return x && x->name ? x->name : gensym("");
}

extern "C" KIV_API void jpatcher_setoffset(t_object* p, double dx, double dy)
{
    if (t_jpatcher* x = as_patcher(p)) {
        x->pasteoffset[0] = dx;
        x->pasteoffset[1] = dy;
    }
}

extern "C" KIV_API void jpatcher_getoffset(t_object* p, double* pair)
{
    t_jpatcher* x = as_patcher(p);
    if (x && pair) {
        pair[0] = x->pasteoffset[0];
        pair[1] = x->pasteoffset[1];
    }
}

extern "C" KIV_API long jpatcher_getlinecount(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    return x ? x->oldlinecount : 0;
}

extern "C" KIV_API void jpatcher_clearlinecount(t_object* p)
{
    if (t_jpatcher* x = as_patcher(p))
        x->oldlinecount = 0;
}

// While "#PO" names a patcher, old text's next "#N vpatcher" builds into it
// instead of opening a window of its own.
extern "C" KIV_API void jpatcher_preventwindow(t_object* p)
{
    gensym("#P")->thing = p;
    gensym("#PO")->thing = p;
}

extern "C" KIV_API void jpatcher_unpreventwindow(t_object*) { gensym("#PO")->thing = nullptr; }

// True when a comes first: the shorter of two equal prefixes, and equal
// strings, count as in order.
extern "C" KIV_API long jpatcher_string_cmpfn(const char* a, const char* b)
{
    if (!a || !b)
        return 0;
    size_t la = std::strlen(a), lb = std::strlen(b);
    size_t n = la < lb ? la : lb;
    for (size_t i = 0; i < n; i++)
        if (a[i] != b[i])
            return (unsigned char)a[i] < (unsigned char)b[i] ? 1 : 0;
    return la <= lb ? 1 : 0;
}
