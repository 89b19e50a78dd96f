// brx_matrix.cpp: the video family's library, as far as the system reaches
// it. Loading it registers the class "brx.matrix" and binds "brelix" to the
// library's own object, which takes the messages the application's
// placeholder forwards and answers the family's functions by name. Matrices
// are registered by name in the "brelix" name space and answer "lock",
// "getinfo", "setinfo" and "getdata".

#include <cstring>

#include "brx_matrix_info.h"
#include "kiv/kernel.h"

namespace {

struct t_brx_matrix {
    t_object ob;
    t_symbol* name;
    long lock;
    t_brx_matrix_info info;
    char* data;
};

// The object bound to "brelix" while the library is loaded.
struct t_brx_library {
    t_object ob;
    t_symbol* last;   // the selector of the last message it was sent
};

t_class* s_matrix_class = nullptr;
t_class* s_library_class = nullptr;

t_symbol* brelix_space() { return gensym("brelix"); }

// Bytes of one plane of one cell; 0 for a type the library does not know.
long type_bytes(t_symbol* type)
{
    if (type == gensym("char"))
        return 1;
    if (type == gensym("long") || type == gensym("float32"))
        return 4;
    if (type == gensym("float64"))
        return 8;
    return 0;
}

// Lays the matrix out for info's type, plane count and dimensions, with
// fresh zeroed data. 0, or -1 leaving the matrix as it was.
long matrix_layout(t_brx_matrix* x, const t_brx_matrix_info* want)
{
    long bytes = type_bytes(want->type);
    long dimcount = want->dimcount;
    long planes = want->planecount;
    if (!bytes || dimcount < 1 || dimcount > BRX_MATRIX_MAXDIMS || planes < 1 || planes > 32)
        return -1;
    t_brx_matrix_info info = {};
    info.type = want->type;
    info.flags = x->info.flags;
    info.dimcount = dimcount;
    info.planecount = planes;
    // Sizes stay far below what a long holds: each dimension is capped and
    // the product checked as it grows.
    long size = bytes * planes;
    for (long i = 0; i < dimcount; i++) {
        long d = want->dim[i];
        if (d < 1 || d > 65536 || size > (1L << 31) / d)
            return -1;
        info.dim[i] = d;
        info.dimstride[i] = size;
        size *= d;
    }
    char* data = (char*)sysmem_newptrclear((unsigned long)size);
    if (!data)
        return -1;
    if (x->data)
        sysmem_freeptr(x->data);
    x->data = data;
    info.size = size;
    x->info = info;
    return 0;
}

// brx.matrix [name] [planecount] [type] [dim ...]: 4 planes of "char" and
// one cell unless told otherwise; without a name one is made up.
void* matrix_new(t_symbol*, long ac, t_atom* av)
{
    auto* x = (t_brx_matrix*)object_alloc(s_matrix_class);
    if (!x)
        return nullptr;
    x->name = nullptr;
    x->lock = 0;
    x->data = nullptr;
    std::memset(&x->info, 0, sizeof x->info);
    t_brx_matrix_info want = {};
    want.type = gensym("char");
    want.planecount = 4;
    long i = 0;
    t_symbol* name = nullptr;
    if (i < ac && atom_gettype(av + i) == A_SYM)
        name = atom_getsym(av + i++);
    if (i < ac && atom_gettype(av + i) == A_LONG)
        want.planecount = (long)atom_getlong(av + i++);
    if (i < ac && atom_gettype(av + i) == A_SYM)
        want.type = atom_getsym(av + i++);
    for (; i < ac && want.dimcount < BRX_MATRIX_MAXDIMS && atom_gettype(av + i) == A_LONG; i++)
        want.dim[want.dimcount++] = (long)atom_getlong(av + i);
    if (!want.dimcount) {
        want.dimcount = 2;
        want.dim[0] = want.dim[1] = 1;
    }
    if (matrix_layout(x, &want) != 0) {
        object_error((t_object*)x, "brx.matrix: bad planecount, type or dimensions");
        object_free(x);
        return nullptr;
    }
    if (!name)
        name = symbol_unique();
    // Any other answer means the registry has freed this one: another class
    // holds the name, or a matrix that does gave us a reference we do not keep.
    if (void* got = object_register(brelix_space(), name, x); got != x) {
        error("brx.matrix: %s is taken", name->name);
        if (got)
            object_release((t_object*)got);
        return nullptr;
    }
    x->name = name;
    return x;
}

void matrix_free(t_brx_matrix* x)
{
    if (x->name)
        object_unregister(x);
    if (x->data)
        sysmem_freeptr(x->data);
}

// "lock" (state): answers the state before.
void* matrix_lock(t_brx_matrix* x, long state)
{
    long before = x->lock;
    x->lock = state ? 1 : 0;
    return (void*)before;
}

void* matrix_getinfo(t_brx_matrix* x, t_brx_matrix_info* out)
{
    if (!out)
        return (void*)-1L;
    *out = x->info;
    return nullptr;
}

void* matrix_setinfo(t_brx_matrix* x, const t_brx_matrix_info* in)
{
    if (!in || matrix_layout(x, in) != 0)
        return (void*)-1L;
    return nullptr;
}

// "getdata": answers the data itself; the caller's words past the selector
// are not read, as untyped calls may leave them unset.
void* matrix_getdata(t_brx_matrix* x)
{
    return x->data;
}

void library_anything(t_brx_library* x, t_symbol* s, long, t_atom*)
{
    x->last = s;
}

void* library_lastmessage(t_brx_library* x)
{
    return x->last;
}

// ---- the family's functions, found by name on the library's object ----

void* exp_brx_object_method(void* ob, t_symbol* s, void* p1, void* p2, void* p3, void* p4,
                            void* p5, void* p6, void* p7)
{
    // Matrices are ordinary objects, so the system's own dispatch serves.
    return object_method(ob, s, p1, p2, p3, p4, p5, p6, p7);
}

method exp_brx_object_getmethod(void* ob, t_symbol* s)
{
    return object_getmethod(ob, s);
}

void* exp_brx_object_findregistered(t_symbol* name)
{
    return name ? object_findregistered(brelix_space(), name) : nullptr;
}

// The library wraps no boxes, adds no attributes or documentation and
// defers nothing of its own: these answer "none".
void* exp_kiv_brx_obex_brxob_get(void*) { return nullptr; }
long exp_kiv_brx_method_is_attr(void*, t_symbol*) { return 0; }
long exp_kiv_brx_method_is_undocumented(void*, t_symbol*) { return 0; }
long exp_kiv_brx_method_is_groupreference(void*, t_symbol*) { return 0; }
void* exp_kiv_brx_obex_attrlist_get(void*) { return nullptr; }
t_symbol* exp_brx_mop_ioproc_tosym(void*) { return nullptr; }
void* exp_kiv_brx_classex_get(void*) { return nullptr; }
long exp_kiv_defer_method(void*, t_symbol*) { return 0; }
long exp_kiv_brx_usurp_method(void*, t_symbol*) { return 0; }

void library_bind()
{
    t_class* c = class_new("brx.library", nullptr, nullptr, (long)sizeof(t_brx_library), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, (method)library_anything, "anything", A_GIMME, 0);
    class_addmethod(c, (method)library_lastmessage, "lastmessage", A_CANT, 0);
    const struct { const char* name; method fn; } functions[] = {
        {"exp_brx_object_method", (method)exp_brx_object_method},
        {"exp_brx_object_getmethod", (method)exp_brx_object_getmethod},
        {"exp_brx_object_findregistered", (method)exp_brx_object_findregistered},
        {"exp_kiv_brx_obex_brxob_get", (method)exp_kiv_brx_obex_brxob_get},
        {"exp_kiv_brx_method_is_attr", (method)exp_kiv_brx_method_is_attr},
        {"exp_kiv_brx_method_is_undocumented", (method)exp_kiv_brx_method_is_undocumented},
        {"exp_kiv_brx_method_is_groupreference", (method)exp_kiv_brx_method_is_groupreference},
        {"exp_kiv_brx_obex_attrlist_get", (method)exp_kiv_brx_obex_attrlist_get},
        {"exp_brx_mop_ioproc_tosym", (method)exp_brx_mop_ioproc_tosym},
        {"exp_kiv_brx_classex_get", (method)exp_kiv_brx_classex_get},
        {"exp_kiv_defer_method", (method)exp_kiv_defer_method},
        {"exp_kiv_brx_usurp_method", (method)exp_kiv_brx_usurp_method},
    };
    for (const auto& f : functions)
        class_addmethod(c, f.fn, f.name, A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_library_class = c;
    auto* x = (t_brx_library*)object_alloc(c);
    if (!x)
        return;
    x->last = nullptr;
    // Lives as long as the process: nothing unbinds the family.
    gensym("brelix")->thing = (t_object*)x;
}

}  // namespace

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    t_class* c = class_new("brx.matrix", (method)matrix_new, (method)matrix_free,
                           (long)sizeof(t_brx_matrix), nullptr, A_GIMME, 0);
    if (!c)
        return -1;
    class_addmethod(c, (method)matrix_lock, "lock", A_CANT, 0);
    class_addmethod(c, (method)matrix_getinfo, "getinfo", A_CANT, 0);
    class_addmethod(c, (method)matrix_setinfo, "setinfo", A_CANT, 0);
    class_addmethod(c, (method)matrix_getdata, "getdata", A_CANT, 0);
    if (class_register(gensym("box"), c) != 0)
        return -1;
    s_matrix_class = c;
    library_bind();
    return 0;
}
