// attributes.cpp: the four attribute classes. Each keeps its value somewhere
// else (in the owner at an offset, as an array in the owner, in a buffer of
// its own, per thread) but answers the same messages, so code everywhere reads
// and writes any attribute without knowing where the value lives.

#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <vector>

#include "kiv/atom_format.h"
#include "kiv/kernel.h"
#include "object/attr_internal.h"
#include "kiv/kernel.h"
#include "object/object_internal.h"

// Null until attr_init interns it. The type tests in this file use syms().atom_long instead, which
// works even for attributes made before that.
t_symbol* ps_atom_long = nullptr;

namespace {

// Each of these four pointers is set by its init function once the class is registered. Until then
// it is null, attr_alloc answers null for it, and so the matching constructor answers null too.
t_class* s_attr_offset_class = nullptr;
t_class* s_attr_offset_array_class = nullptr;
t_class* s_attribute_class = nullptr;
t_class* s_attribute_threadspecific_class = nullptr;

// Whether the attribute classes still answer "getmethod" and "getflags" with
// their own functions, so that a lookup of an attribute's accessor or flags,
// made for every attribute setting, may call them without the method lookup.
// A later change of either on one of those classes turns this off for good.
std::atomic<bool> s_attr_classes_own{false};

// The set filter's copy lives on the stack up to this many values, so a
// usual filtered write never allocates; a longer one gets a copy on the heap.
constexpr long kFilterAtomsMax = 256;

// The type symbol turned into something a switch can take. An unknown type has element size 0,
// reads as 0 and ignores writes, so code that meets one needs no special path.
enum class vtype { unknown, chr, lng, int32, atom_long, float32, float64, sym, obj, atom, filepath };

struct attr_syms {
    t_symbol* chr;
    t_symbol* lng;
    t_symbol* int32;
    t_symbol* atom_long;
    t_symbol* float32;
    t_symbol* float64;
    t_symbol* sym;
    t_symbol* obj;
    t_symbol* pointer;
    t_symbol* atom;
    t_symbol* filepath;
    t_symbol* get;
    t_symbol* set;
    t_symbol* empty;
    t_symbol* get_default;
    t_symbol* set_default;
    t_symbol* filter;
    t_symbol* getsize;
    t_symbol* nobox;
};

// Interned on first use so that attributes made before attr_init still
// convert their values.
const attr_syms& syms()
{
    // The initialisers are matched to the fields of attr_syms by position, so a new symbol must go
    // at the same place in both lists. A function-local static is built once even when several
    // threads arrive together.
    static const attr_syms s = {
        gensym("char"),    gensym("long"),    gensym("int32"),       gensym("atom_long"),
        gensym("float32"), gensym("float64"), gensym("symbol"),      gensym("object"),
        gensym("pointer"), gensym("atom"),    gensym("filepath"),    gensym("get"),
        gensym("set"),     gensym(""),        gensym("get_default"), gensym("set_default"),
        gensym("filter"),  gensym("getsize"), gensym("nobox"),
    };
    return s;
}

// Compares pointers, not text, which works because gensym answers the same symbol for the same
// name. A null or unlisted type gives unknown.
vtype type_of(t_symbol* t)
{
    const attr_syms& s = syms();
    if (!t)
        return vtype::unknown;
    if (t == s.lng)
        return vtype::lng;
    if (t == s.float64)
        return vtype::float64;
    if (t == s.sym)
        return vtype::sym;
    if (t == s.chr)
        return vtype::chr;
    if (t == s.int32)
        return vtype::int32;
    if (t == s.atom_long)
        return vtype::atom_long;
    if (t == s.float32)
        return vtype::float32;
    // Both names mean a plain pointer in the value, so they share one kind and one size.
    if (t == s.obj || t == s.pointer)
        return vtype::obj;
    if (t == s.atom)
        return vtype::atom;
    if (t == s.filepath)
        return vtype::filepath;
    return vtype::unknown;
}

// The step in bytes from one element to the next. Each size must equal the width of what
// element_read and element_write move for that kind, or neighbouring elements would overlap:
// filepath is 2 because it is kept as an int16_t. 0 means the type is unknown.
long size_of(vtype t)
{
    switch (t) {
    case vtype::chr:
        return 1;
    case vtype::filepath:
        return 2;
    case vtype::int32:
    case vtype::float32:
        return 4;
    // These are moved as t_atom_long, double or a pointer, so the 8 relies on those being 64 bits
    // wide.
    case vtype::lng:
    case vtype::atom_long:
    case vtype::float64:
    case vtype::sym:
    case vtype::obj:
        return 8;
    case vtype::atom:
        return (long)sizeof(t_atom);
    case vtype::unknown:
        break;
    }
    return 0;
}

// Offset attributes keep their values in the object's own fields, which a
// paint or a notification on one thread may read while another thread sets
// them. Every load and store of such a value through the attribute holds
// the lock of its object's stripe, as a value of its own holds its
// attribute's, so a value of several words (a colour) is never read
// half old and half new. Nothing else is called while it is held but the
// allocator, which takes no attribute lock.
constexpr size_t kOffsetLockStripes = 64;

// Picks a lock from the object's address. For 0x1000 the shifts give 0x100 and 0x1, their xor is
// 257, and 257 % 64 is stripe 1. Two objects may share a stripe and std::mutex is not recursive,
// so a holder must not ask for a second stripe: it could be the same mutex.
std::mutex& offset_lock(const void* x)
{
    static std::mutex locks[kOffsetLockStripes];
    uintptr_t k = reinterpret_cast<uintptr_t>(x);
    return locks[((k >> 4) ^ (k >> 12)) % kOffsetLockStripes];
}

// A value-holding attribute's buffer and count are guarded by the lock of
// its stripe: a mutex of its own for each of the thousands of attributes a
// patcher makes cost more than the value itself. Nothing else is taken
// while one is held but the allocator.
std::mutex& value_lock(const t_attribute* x)
{
    // An array separate from the one in offset_lock, though the hash is the same, so an
    // attribute's value and an object's fields do not contend for one mutex.
    static std::mutex locks[kOffsetLockStripes];
    uintptr_t k = reinterpret_cast<uintptr_t>(x);
    return locks[((k >> 4) ^ (k >> 12)) % kOffsetLockStripes];
}

// Goes through memcpy because p is computed from a byte offset and may not be aligned for T; a
// cast and a dereference would then be undefined.
template <typename T>
T load(const char* p)
{
    T v;
    memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void store(char* p, T v)
{
    memcpy(p, &v, sizeof v);
}

// Only attr_offset keeps path IDs; the other classes reserve the bytes and
// read the element as 0.
void element_read(vtype t, const char* p, t_atom* out, bool filepath)
{
    switch (t) {
    case vtype::chr:
        // The cast to unsigned char makes the byte 0xFF read as 255 rather than -1 where char is
        // signed.
        atom_setlong(out, (unsigned char)*p);
        return;
    case vtype::lng:
    case vtype::atom_long:
        atom_setlong(out, load<t_atom_long>(p));
        return;
    case vtype::int32:
        atom_setlong(out, load<int32_t>(p));
        return;
    case vtype::float32:
        atom_setfloat(out, load<float>(p));
        return;
    case vtype::float64:
        atom_setfloat(out, load<double>(p));
        return;
    case vtype::sym:
        atom_setsym(out, load<t_symbol*>(p));
        return;
    case vtype::obj:
        atom_setobj(out, load<void*>(p));
        return;
    // Copies the type and the word alone, leaving other bytes of the caller's atom as they are.
    case vtype::atom: {
        t_atom a = load<t_atom>(p);
        out->type = a.type;
        out->value = a.value;
        return;
    }
    case vtype::filepath:
        atom_setlong(out, filepath ? load<int16_t>(p) : 0);
        return;
    case vtype::unknown:
        break;
    }
    // An unknown type still fills the atom, so the caller gets a 0 and not whatever the atom held
    // before. p is not touched on this path.
    atom_setlong(out, 0);
}

void element_write(vtype t, char* p, const t_atom* in, bool filepath)
{
    switch (t) {
    // Keeps the low 8 bits without clamping: 300 is stored as 44 and reads back as 44.
    case vtype::chr:
        *p = (char)(unsigned char)atom_getlong(in);
        return;
    case vtype::lng:
    case vtype::atom_long:
        store<t_atom_long>(p, atom_getlong(in));
        return;
    // Goes through unsigned types so that a value too large wraps to its low 32 bits: 4294967295
    // is stored as -1.
    case vtype::int32:
        store<int32_t>(p, (int32_t)(uint32_t)(t_atom_ulong)atom_getlong(in));
        return;
    case vtype::float32:
        store<float>(p, (float)atom_getfloat(in));
        return;
    case vtype::float64:
        store<double>(p, atom_getfloat(in));
        return;
    case vtype::sym:
        store<t_symbol*>(p, atom_getsym(in));
        return;
    // Stores the bare pointer. The value does not own the object, and nothing in this file frees
    // it through the value.
    case vtype::obj:
        store<void*>(p, atom_getobj(in));
        return;
    case vtype::atom: {
        // Only the type code and the word: padding bytes stay as they were.
        t_atom a = load<t_atom>(p);
        a.type = in->type;
        a.value = in->value;
        store<t_atom>(p, a);
        return;
    }
    case vtype::filepath:
        if (filepath)
            store<int16_t>(p, (int16_t)atom_getlong(in));
        return;
    case vtype::unknown:
        break;
    }
}

// Whether a full array clears the elements it was not given.
bool clears_tail(vtype t)
{
    // Used by attr_offset_array_set for arrays without a count field. Atom and filepath elements
    // past the given ones keep their old contents there; an unknown type has no bytes to clear.
    return t != vtype::atom && t != vtype::filepath && t != vtype::unknown;
}

// The atoms a getter fills: the caller's array (count > 0 and a pointer), cut
// to its capacity, or n new atoms (none for n = 0). -4, count 0, when memory
// runs out.
t_kiv_err output_atoms(long* ac, t_atom** av, long n, long* fill)
{
    // A caller with room for 2 atoms who asks for 5 values gets fill and *ac both set to 2,
    // without an error.
    if (*ac > 0 && *av) {
        *fill = n < *ac ? n : *ac;
        *ac = *fill;
        return 0;
    }
    *fill = 0;
    *ac = 0;
    *av = nullptr;
    if (n <= 0)
        return 0;
    // These atoms pass to the caller, who frees them with sysmem_freeptr, as attr_gettext does.
    auto* atoms = (t_atom*)sysmem_newptr((unsigned long)n * sizeof(t_atom));
    if (!atoms)
        return -4;
    *av = atoms;
    *ac = n;
    *fill = n;
    return 0;
}

// Reads count elements starting at data into the caller's atoms.
t_kiv_err read_elements(vtype t, const char* data, long count, long* ac, t_atom** av)
{
    // The caller holds the lock that guards data. For an unknown type size is 0 and data may be
    // null: each element then reads as 0 without data being touched.
    long fill = 0;
    if (t_kiv_err err = output_atoms(ac, av, count, &fill))
        return err;
    long size = size_of(t);
    for (long i = 0; i < fill; i++)
        element_read(t, data + i * size, *av + i, false);
    return 0;
}

using getter_fn = t_kiv_err (*)(void*, t_attr*, long*, t_atom**);
using setter_fn = t_kiv_err (*)(void*, t_attr*, long, t_atom*);
using filter_fn = t_kiv_err (*)(void*, void*, t_attr*, long, t_atom*);

// A method lookup may answer method_false instead of null, so a filter is accepted and called only
// when this is false for its "filter" method.
bool is_method_false(method m) { return m == (method)(void (*)(void))method_false; }

long method_long(void* x, t_symbol* s) { return (long)(intptr_t)object_method(x, s); }

// Common part of the four constructors. A null class, which is what the pointers above hold before
// their init, gives a null attribute.
t_attr* attr_alloc(t_class* c, const char* name, t_symbol* type, long flags, method mget,
                   method mset)
{
    auto* a = c ? (t_attr*)object_alloc(c) : nullptr;
    if (!a)
        return nullptr;
    a->name = gensym(name ? name : "");
    a->type = type;
    a->flags = flags;
    a->get = mget;
    a->set = mset;
    // The filters must be null before a constructor can fail, because its object_free goes through
    // free_filters, which would free whatever these fields held.
    a->filterget = nullptr;
    a->filterset = nullptr;
    return a;
}

// Null or empty types become "atom": an attribute that holds its own value
// can then keep whatever it is given.
t_symbol* type_or_atom(t_symbol* type)
{
    return type && type != syms().empty ? type : syms().atom;
}

void free_filters(t_attr* a)
{
    // One object installed as both filters is freed once.
    if (a->filterget && a->filterget != a->filterset)
        object_free(a->filterget);
    // When both slots hold one object the test above skips it, and this is where it is freed.
    if (a->filterset)
        object_free(a->filterset);
    a->filterget = nullptr;
    a->filterset = nullptr;
}

// For the two offset classes: their values lie in the owner, so the filters are all there is to
// release.
void attr_free(t_attr* a) { free_filters(a); }

// Takes no value lock, so no other thread may still be reading or writing the attribute when it is
// freed.
void attribute_free(t_attribute* x)
{
    free_filters(&x->attr);
    if (x->data)
        sysmem_freeptr(x->data);
    x->data = nullptr;
    x->count = 0;
}

void attribute_threadspecific_free(t_attribute_threadspecific* x)
{
    free_filters(&x->attr);
    // haskey is 0 when the key could not be made. The constructor and the clone function both free
    // such half-built objects, and the key field must then be left alone.
    if (x->haskey)
        systhread_key_delete(x->key);
    x->haskey = 0;
}

// The clone shares nothing with its source: its filters are clones of the
// source's. False when one cannot be made; the caller then frees the clone.
bool clone_filters(t_attr* src, t_attr* dst)
{
    // After a byte copy these fields point at the source's filters. They are cleared before
    // anything can fail; otherwise freeing the failed clone would free the source's filters.
    dst->filterget = nullptr;
    dst->filterset = nullptr;
    bool ok = true;
    if (src->filterset && !(dst->filterset = object_clone((t_object*)src->filterset)))
        ok = false;
    if (ok && src->filterget) {
        // One object serving as both filters in the source becomes one clone serving as both,
        // which keeps free_filters' single-free case working. That is why filterset is cloned
        // first.
        if (src->filterget == src->filterset)
            dst->filterget = dst->filterset;
        else if (!(dst->filterget = object_clone((t_object*)src->filterget)))
            ok = false;
    }
    return ok;
}

// Enough for the offset classes, whose fields are plain numbers: the clone names the same place in
// the owner as its source. The filters are the one part that needs its own copies.
t_object* clone_plain(t_attr* a)
{
    if (!a)
        return nullptr;
    auto* y = (t_attr*)object_clone_generic((t_object*)a);
    if (!y)
        return nullptr;
    if (!clone_filters(a, y)) {
        object_free(y);
        return nullptr;
    }
    return (t_object*)y;
}

// Element bytes for count elements, or -1 when that does not fit in a long.
long buffer_bytes(long count, long size)
{
    // Divides before multiplying, so the product cannot overflow. With a 64-bit long and size 8,
    // 1152921504606846975 elements still fit and one more gives -1. A size of 0, from an unknown
    // type, gives 0 bytes for any count that is not negative.
    if (count < 0 || (size > 0 && count > LONG_MAX / size))
        return -1;
    return count * size;
}

// slot is the address of the filterget or filterset field of a, or null when a is null, in which
// case it is not touched. A null filter removes the present one.
t_kiv_err set_filter(t_attr* a, t_object* filter, void** slot)
{
    if (!a)
        return -2;
    // A filter without a "filter" method is refused before anything changes, so on -1 the
    // attribute keeps its old filter and the caller still owns the new one.
    if (filter && is_method_false(object_getmethod(filter, syms().filter)))
        return -1;
    void* old = *slot;
    if (old == filter)
        return 0;
    *slot = filter;
    // The attribute owns its filters: one it no longer holds is freed, unless
    // it still serves as the other filter.
    if (old && old != a->filterget && old != a->filterset)
        object_free(old);
    return 0;
}

}  // namespace

// ---- sizes ----

extern "C" long attribute_sizeof(t_symbol* type)
{
    // The size is 0 for an unknown type, and a line is posted. Several accessors below call this
    // just for that message, after size_of has already told them the size is 0.
    long size = size_of(type_of(type));
    if (!size)
        post("attribute: unknown type '%s'", type ? type->name : "NULL");
    return size;
}

// ---- constructors ----

extern "C" KIV_API t_object* attr_offset_new(const char* name, t_symbol* type, long flags,
                                             method mget, method mset, long offset)
{
    // Methods passed in replace the default accessors. The offset counts bytes from the start of
    // the owner and is not checked, so it must name a field at least as wide as the type.
    auto* x = (t_attr_offset*)attr_alloc(s_attr_offset_class, name, type, flags,
                                         mget ? mget : (method)attr_offset_get,
                                         mset ? mset : (method)attr_offset_set);
    if (x)
        x->off = offset;
    return (t_object*)x;
}

extern "C" KIV_API t_object* attr_offset_array_new(const char* name, t_symbol* type, long size,
                                                   long flags, method mget, method mset,
                                                   long offsetcount, long offset)
{
    // size is the capacity in elements. offsetcount is the byte offset in the owner of a
    // t_atom_long that tells how many are in use; 0 means there is no such field and the array
    // counts as full.
    auto* x = (t_attr_offset_array*)attr_alloc(
        s_attr_offset_array_class, name, type, flags,
        mget ? mget : (method)attr_offset_array_get, mset ? mset : (method)attr_offset_array_set);
    if (!x)
        return nullptr;
    x->off = offset;
    x->size = size;
    x->offsetcount = offsetcount;
    return (t_object*)x;
}

extern "C" KIV_API t_object* attribute_new(const char* name, t_symbol* type, long flags,
                                           method mget, method mset)
{
    auto* x = (t_attribute*)attr_alloc(s_attribute_class, name, type_or_atom(type), flags,
                                       mget ? mget : (method)attribute_method_get,
                                       mset ? mset : (method)attribute_method_set);
    if (!x)
        return nullptr;
    // Null before the allocation below, since a failure there runs attribute_free, which frees a
    // data pointer that is not null.
    x->data = nullptr;
    x->count = 1;
    long bytes = attribute_sizeof(x->attr.type);
    // A new attribute holds one zeroed element. An unknown type has 0 bytes, so it is made without
    // a buffer but still with a count of 1, and reads as a single 0.
    if (bytes && !(x->data = sysmem_newptrclear((unsigned long)bytes))) {
        object_free(x);
        return nullptr;
    }
    return (t_object*)x;
}

extern "C" t_object* attribute_threadspecific_new(const char* name, t_symbol* type, long flags,
                                                  method mget, method mset)
{
    auto* x = (t_attribute_threadspecific*)attr_alloc(
        s_attribute_threadspecific_class, name, type_or_atom(type), flags,
        mget ? mget : (method)attribute_threadspecific_method_get,
        mset ? mset : (method)attribute_threadspecific_method_set);
    if (!x)
        return nullptr;
    // Must be 0 until the key exists, so that freeing the object after a failure does not delete a
    // key that was not made.
    x->haskey = 0;
    if (systhread_key_create(&x->key, nullptr) != 0) {
        object_free(x);
        return nullptr;
    }
    x->haskey = 1;
    return (t_object*)x;
}

// ---- default getters and setters ----

extern "C" t_kiv_err attr_offset_get(void* x, t_attr* a, long* ac, t_atom** av)
{
    if (!x || !a || !ac || !av)
        return -2;
    long fill = 0;
    // Asking for one element leaves room for at least one atom whenever there is no error, whether
    // the array is the caller's or new, so the single write below stays inside it.
    if (t_kiv_err err = output_atoms(ac, av, 1, &fill))
        return err;
    auto* off = (t_attr_offset*)a;
    std::lock_guard<std::mutex> hold(offset_lock(x));
    element_read(type_of(a->type), (const char*)x + off->off, *av, true);
    return 0;
}

extern "C" t_kiv_err attr_offset_set(void* x, t_attr* a, long ac, t_atom* av)
{
    // Needs at least one value and uses the first; further ones are ignored. Unlike the array
    // setter it refuses an empty list, as a single field has no empty state.
    if (!x || !a || ac <= 0 || !av)
        return -2;
    auto* off = (t_attr_offset*)a;
    std::lock_guard<std::mutex> hold(offset_lock(x));
    element_write(type_of(a->type), (char*)x + off->off, av, true);
    return 0;
}

extern "C" t_kiv_err attr_offset_array_get(void* x, t_attr* a, long* ac, t_atom** av)
{
    if (!x || !a || !ac || !av)
        return -2;
    auto* arr = (t_attr_offset_array*)a;
    long count = arr->size;
    // Taken before the count is read, so the count and the elements belong to the same write.
    std::lock_guard<std::mutex> hold(offset_lock(x));
    if (arr->offsetcount)
        count = (long)load<t_atom_long>((const char*)x + arr->offsetcount);
    // A count field holding more than the maximum would lead the read past the
    // array's end.
    if (count > arr->size)
        count = arr->size;
    if (count < 0)
        count = 0;
    vtype t = type_of(a->type);
    // Called for the message it posts: the read below goes on and gives zeros for the unknown
    // type.
    if (count && !size_of(t))
        attribute_sizeof(a->type);
    return read_elements(t, (const char*)x + arr->off, count, ac, av);
}

extern "C" t_kiv_err attr_offset_array_set(void* x, t_attr* a, long ac, t_atom* av)
{
    // Values promised but not given leave the array as it was; a count of 0
    // empties it.
    if (!x || !a || ac < 0 || (ac > 0 && !av))
        return -2;
    auto* arr = (t_attr_offset_array*)a;
    // Values beyond the capacity are dropped without an error: 6 values into an array of 4 store
    // the first 4.
    long n = ac < arr->size ? ac : arr->size;
    if (n < 0)
        n = 0;
    vtype t = type_of(a->type);
    long size = size_of(t);
    if (!size && arr->size > 0)
        attribute_sizeof(a->type);
    char* data = (char*)x + arr->off;
    std::lock_guard<std::mutex> hold(offset_lock(x));
    for (long i = 0; i < n; i++)
        element_write(t, data + i * size, av + i, false);
    // With a count field the old elements stay in place behind the new count and are not read.
    // Without one the rest is zeroed: 2 longs into an array of 4 clear 16 bytes starting at byte
    // 16.
    if (arr->offsetcount)
        store<t_atom_long>((char*)x + arr->offsetcount, n);
    else if (clears_tail(t) && arr->size > n)
        memset(data + n * size, 0, (size_t)((arr->size - n) * size));
    return 0;
}

extern "C" t_kiv_err attribute_method_get(void*, t_attr* a, long* ac, t_atom** av)
{
    if (!a || !ac || !av)
        return -2;
    auto* x = (t_attribute*)a;
    // Held until the elements are copied, because a setter on another thread may free the buffer.
    std::lock_guard<std::mutex> hold(value_lock(x));
    vtype t = type_of(a->type);
    if (x->count && !size_of(t))
        attribute_sizeof(a->type);
    return read_elements(t, x->data, x->count, ac, av);
}

extern "C" t_kiv_err attribute_method_set(void*, t_attr* a, long ac, t_atom* av)
{
    if (!a || ac < 0)
        return -2;
    auto* x = (t_attribute*)a;
    std::lock_guard<std::mutex> hold(value_lock(x));
    // No values, or a null pointer, empties the attribute: the buffer goes and the count becomes
    // 0, so the next read gives no atoms.
    if (ac == 0 || !av) {
        if (x->data)
            sysmem_freeptr(x->data);
        x->data = nullptr;
        x->count = 0;
        return 0;
    }
    vtype t = type_of(a->type);
    long size = attribute_sizeof(a->type);
    // A value with the same count is written into the present buffer, so repeated settings of one
    // length do not allocate.
    if (ac != x->count) {
        if (x->data)
            sysmem_freeptr(x->data);
        x->data = nullptr;
        x->count = 0;
        // The old buffer is already gone at this point, so after -4 the attribute is empty and not
        // at its former value. The count is set once the buffer exists, which keeps the two in
        // step.
        long bytes = buffer_bytes(ac, size);
        if (bytes < 0 || (bytes && !(x->data = sysmem_newptr((unsigned long)bytes))))
            return -4;
        x->count = ac;
    }
    // With an unknown type the size is 0 and data is null; element_write does nothing for that
    // type, so the count alone is recorded.
    for (long i = 0; i < ac; i++)
        element_write(t, x->data + i * size, av + i, false);
    return 0;
}

extern "C" t_kiv_err attribute_threadspecific_method_get(void*, t_attr* a, long* ac, t_atom** av)
{
    if (!a || !ac || !av)
        return -2;
    auto* x = (t_attribute_threadspecific*)a;
    // The number itself is kept in the thread's pointer slot, not a pointer to it. It needs no
    // lock, since each thread reads its own slot.
    auto value = (t_atom_long)(intptr_t)systhread_getspecific(x->key);
    return atom_setformat(ac, av, "x", value);
}

extern "C" t_kiv_err attribute_threadspecific_method_set(void*, t_attr* a, long ac, t_atom* av)
{
    if (!a)
        return -2;
    auto* x = (t_attribute_threadspecific*)a;
    // An empty list stores 0 for the calling thread; values after the first are ignored.
    t_atom_long value = ac > 0 && av ? atom_getlong(av) : 0;
    systhread_setspecific(x->key, (const void*)(intptr_t)value);
    return 0;
}

// ---- filtered reads and writes ----

extern "C" t_kiv_err attr_filterget_wrap(void* x, t_attr* a, long* ac, t_atom** av)
{
    if (!a || !a->filterget || !a->get || !ac || !av)
        return -2;
    t_kiv_err result = ((getter_fn)a->get)(x, a, ac, av);
    // Runs after the getter and changes its atoms in place. The filter's own result is dropped:
    // the caller gets the getter's.
    if (method f = object_getmethod(a->filterget, syms().filter); f && !is_method_false(f))
        ((filter_fn)f)(a->filterget, x, a, *ac, *av);
    return result;
}

extern "C" t_kiv_err attr_filterset_wrap(void* x, t_attr* a, long ac, t_atom* av)
{
    // A null av is accepted when there are no values, so a filtered attribute can still be
    // emptied.
    if (!a || !a->filterset || !a->set || (ac > 0 && !av))
        return -2;
    long n = ac;
    if (n < 0)
        n = 0;
    t_atom onstack[kFilterAtomsMax];
    std::vector<t_atom> onheap;
    if (n > kFilterAtomsMax)
        onheap.resize((size_t)n);
    // The filter may rewrite the values, so it works on a copy and the caller's atoms stay as they
    // were.
    t_atom* copy = n > kFilterAtomsMax ? onheap.data() : onstack;
    if (n)
        memcpy(copy, av, (size_t)n * sizeof(t_atom));
    if (method f = object_getmethod(a->filterset, syms().filter); f && !is_method_false(f))
        ((filter_fn)f)(a->filterset, x, a, n, copy);
    // The count goes to the filter by value, so it can change the values but not how many of them
    // reach the setter.
    return ((setter_fn)a->set)(x, a, n, copy);
}

// ---- the common messages ----

extern "C" t_symbol* attr_getname(t_attr* a) { return a ? a->name : syms().empty; }

extern "C" t_symbol* attr_gettype(t_attr* a) { return a ? a->type : syms().empty; }

// A filtered attribute answers with the wrapper, which runs both the accessor and the filter. Code
// that fetches the method here and calls it itself therefore gets the filtering too, provided it
// passes this same attribute.
extern "C" method attr_getmethod(t_attr* a, t_symbol* sel)
{
    if (!a)
        return nullptr;
    if (sel == syms().get)
        return a->filterget ? (method)attr_filterget_wrap : a->get;
    if (sel == syms().set)
        return a->filterset ? (method)attr_filterset_wrap : a->set;
    return nullptr;
}

extern "C" long attr_getmethodtype(t_attr* a, t_symbol* sel)
{
    if (!a)
        return A_GIMME;
    int shift;
    if (sel == syms().get)
        shift = 16;
    else if (sel == syms().set)
        shift = 24;
    else
        return A_GIMME;
    // The getter's kind lies in bits 16 to 19 of the flags and the setter's in bits 24 to 27.
    // Flags of 0x20000 give 2 for "get", so 66 is answered, and 0 for "set", so A_GIMME is.
    t_atom_long bits = (a->flags >> shift) & 0xF;
    // When several bits are set the last two kinds win over the first two.
    if (bits & 0x8)
        return 68;
    if (bits & 0x2)
        return 66;
    if (bits & 0x4)
        return 67;
    if (bits & 0x1)
        return 65;
    return A_GIMME;
}

// Reports the flag and no more: attr_get does not look at it, so a caller that must respect it has
// to ask first. The same holds for attr_canset and attr_set.
extern "C" long attr_canget(t_attr* a) { return a && !(a->flags & ATTR_FLAG_NOGET) ? 1 : 0; }

extern "C" long attr_canset(t_attr* a) { return a && !(a->flags & ATTR_FLAG_NOSET) ? 1 : 0; }

extern "C" long attr_usercanget(t_attr* a)
{
    // A flag separate from the one attr_canget tests, so the two answers may differ.
    return a && !(a->flags & ATTR_FLAG_USER_NOGET) ? 1 : 0;
}

extern "C" long attr_usercanset(t_attr* a)
{
    return a && !(a->flags & ATTR_FLAG_USER_NOSET) ? 1 : 0;
}

// On 0 the attribute owns the filter and frees it when it is replaced or when the attribute is
// freed.
extern "C" t_kiv_err attr_filterget(t_attr* a, t_object* filter)
{
    return set_filter(a, filter, a ? &a->filterget : nullptr);
}

extern "C" t_kiv_err attr_filterset(t_attr* a, t_object* filter)
{
    return set_filter(a, filter, a ? &a->filterset : nullptr);
}

// The attribute keeps ownership: the caller must not free the answer, and it is gone once the
// filter is replaced.
extern "C" t_object* attr_get_filterset(t_attr* a) { return a ? (t_object*)a->filterset : nullptr; }

extern "C" t_kiv_err attr_get(t_attr* a, void* owner, long* ac, t_atom** av)
{
    if (!a)
        return -2;
    // Goes through attr_getmethod so that a filter is applied. The accessor's own error is not
    // passed on, so a caller learns of a failed read from ac and av, as attr_gettext does.
    if (method m = attr_getmethod(a, syms().get))
        ((getter_fn)m)(owner, a, ac, av);
    return 0;
}

extern "C" t_kiv_err attr_set(t_attr* a, void* owner, long ac, t_atom* av)
{
    if (!a)
        return -2;
    if (method m = attr_getmethod(a, syms().set))
        ((setter_fn)m)(owner, a, ac, av);
    return 0;
}

extern "C" t_kiv_err attr_gettext(t_attr* a, void* owner, long* textsize, char** text,
                                  long itemlimit, long charlimit, long textflags)
{
    if (!a || !owner || !textsize || !text)
        return -1;
    t_symbol* type = a->type;
    long ac = 0;
    t_atom* av = nullptr;
    attr_get(a, owner, &ac, &av);
    const attr_syms& s = syms();
    // Object, pointer and filepath values have no text form here: the function answers 0 and
    // leaves the caller's text and size untouched.
    bool textual = type == s.lng || type == s.int32 || type == s.atom_long || type == s.chr ||
                   type == s.sym || type == s.float32 || type == s.float64 || type == s.atom;
    if (ac <= 0 || !av || !textual) {
        if (av)
            sysmem_freeptr(av);
        return 0;
    }

    // 0 means that no item limit applies. Symbol and atom values keep it at 0, so all their items
    // are written whatever itemlimit says.
    long n = 0;
    if (type != s.sym && type != s.atom && itemlimit > 0)
        n = itemlimit < ac ? itemlimit : ac;
    long valuesize = 0;
    char* value = nullptr;
    if (atom_gettext(n ? n : ac, av, &valuesize, &value, textflags) != 0 || !value) {
        sysmem_freeptr(av);
        return 0;
    }

    bool cut = false;
    long chars = charset_utf8_count(value, nullptr);
    // The limit counts characters, not bytes. It is turned into a byte offset so that the cut
    // cannot fall inside a UTF-8 sequence.
    if (charlimit > 0 && charlimit < chars) {
        long bytes = 0;
        charset_utf8_offset(value, charlimit, &bytes);
        value[bytes] = 0;
        cut = true;
    }
    // Shown when characters or items were left out. With 5 values and an itemlimit of 3, n is 3,
    // the text holds three values, and " ..." follows.
    bool ellipsis = cut || (itemlimit > 0 && n != 0 && ac > itemlimit);
    static const char kEllipsis[] = " ...";

    long len = (long)strlen(value);
    t_kiv_err result = 0;
    // Without a usable buffer one of the exact size is made, and the caller frees it. A buffer the
    // caller brought is filled as far as it goes, and *textsize is then left unchanged.
    if (!*text || *textsize <= 0) {
        // For the text "abc" with an ellipsis this is 3 + 1 + 4 = 8 bytes; the 1 is for the
        // terminator.
        long size = len + 1 + (ellipsis ? (long)sizeof kEllipsis - 1 : 0);
        if (char* fresh = sysmem_newptr((unsigned long)size)) {
            *text = fresh;
            *textsize = size;
        } else {
            result = -4;
        }
    }
    if (!result) {
        // The caller's buffer always ends terminated, however short it is.
        long room = *textsize - 1;
        long copied = len < room ? len : room;
        memcpy(*text, value, (size_t)copied);
        if (ellipsis) {
            long extra = (long)sizeof kEllipsis - 1;
            // The ellipsis gets the room the text left over and may itself be cut. With a buffer
            // of 6, room is 5, so "abc" leaves 2 and the result is "abc .".
            if (extra > room - copied)
                extra = room - copied;
            memcpy(*text + copied, kEllipsis, (size_t)extra);
            copied += extra;
        }
        (*text)[copied] = 0;
    }
    sysmem_freeptr(value);
    sysmem_freeptr(av);
    return result;
}

extern "C" t_kiv_err attr_setname(t_attr* a, t_symbol* name)
{
    if (!a)
        return -2;
    a->name = name ? name : syms().empty;
    return 0;
}

extern "C" t_kiv_err attr_settype(t_attr* a, t_symbol* type)
{
    if (!a)
        return -2;
    type = type_or_atom(type);
    // The other classes have no typed buffer of their own, so the symbol is simply replaced. For
    // the offset classes the owner's field is read as the new type from then on, so it must be
    // wide enough for it.
    if (object_class(a) != s_attribute_class) {
        a->type = type;
        return 0;
    }
    // The value buffer holds elements of the old type's size: one of another
    // size would be read and written past its end, so it starts over at zero.
    auto* x = (t_attribute*)a;
    std::lock_guard<std::mutex> hold(value_lock(x));
    long oldsize = size_of(type_of(a->type));
    long newsize = size_of(type_of(type));
    t_kiv_err err = 0;
    // Types of equal size keep the buffer, and its bits are read anew: a long changed to float64
    // shows the same 8 bytes as a double, not a converted number.
    if (oldsize != newsize && x->count > 0) {
        long bytes = buffer_bytes(x->count, newsize);
        char* fresh = bytes > 0 ? sysmem_newptrclear((unsigned long)bytes) : nullptr;
        // Zero bytes, from an unknown new type, is no failure: the buffer is dropped and the count
        // stays. A size that overflows (-1) and failed memory both end here with the old value
        // intact.
        if (bytes != 0 && !fresh) {
            err = -4;
        } else {
            if (x->data)
                sysmem_freeptr(x->data);
            x->data = fresh;
        }
    }
    // Changed under the lock and only together with the buffer, so the value accessors do not see
    // a type that disagrees with the element size.
    if (!err)
        a->type = type;
    return err;
}

extern "C" t_kiv_err attr_setmethod(t_attr* a, t_symbol* sel, method m)
{
    if (!a)
        return -2;
    // A null method restores the default by asking the attribute's class with "get_default" or
    // "set_default", so one function serves all four classes. A selector other than get or set
    // changes nothing and still answers 0.
    if (sel == syms().get)
        a->get = m ? m : (method)object_method(a, syms().get_default);
    else if (sel == syms().set)
        a->set = m ? m : (method)object_method(a, syms().set_default);
    return 0;
}

extern "C" t_kiv_err attr_setflags(t_attr* a, t_atom_long flags)
{
    if (!a)
        return -2;
    // Replaces the whole word, the kind bits read by attr_getmethodtype included. To change one
    // flag, start from attr_getflags.
    a->flags = flags;
    return 0;
}

extern "C" t_atom_long attr_getflags(t_attr* a) { return a ? a->flags : 0; }

extern "C" t_kiv_err attr_getformat(t_attr* a, void* owner, long* ac, t_atom** av)
{
    if (!a || !ac || !av)
        return -2;
    long n = method_long(a, syms().getsize);
    // For a larger attribute the values present count, not the capacity: an array of size 6
    // holding 3 values gives 3. When the read gives nothing, the size stands and is capped below,
    // so 20 becomes 9.
    if (n > 4) {
        long vc = 0;
        t_atom* vv = nullptr;
        attr_get(a, owner, &vc, &vv);
        if (vc > 0 && vv)
            n = vc;
        if (vv)
            sysmem_freeptr(vv);
    }
    if (n < 1)
        n = 1;
    if (n > 9)
        n = 9;
    char allocated = 0;
    if (t_kiv_err err = atom_alloc_array(n, ac, av, &allocated))
        return err;
    // Numbers the arguments from 1, so three values give $1 $2 $3.
    for (long i = 0; i < n; i++) {
        (*av)[i].type = A_DOLLAR;
        (*av)[i].value.w_long = i + 1;
    }
    *ac = n;
    return 0;
}

// ---- per class ----

extern "C" method attr_offset_get_default(t_attr*) { return (method)attr_offset_get; }
extern "C" method attr_offset_set_default(t_attr*) { return (method)attr_offset_set; }
extern "C" method attr_offset_array_get_default(t_attr*) { return (method)attr_offset_array_get; }
extern "C" method attr_offset_array_set_default(t_attr*) { return (method)attr_offset_array_set; }
extern "C" method attribute_get_default(t_attr*) { return (method)attribute_method_get; }
extern "C" method attribute_set_default(t_attr*) { return (method)attribute_method_set; }
extern "C" method attribute_threadspecific_get_default(t_attr*)
{
    return (method)attribute_threadspecific_method_get;
}
extern "C" method attribute_threadspecific_set_default(t_attr*)
{
    return (method)attribute_threadspecific_method_set;
}

extern "C" t_object* attr_offset_clone(t_attr* a) { return clone_plain(a); }

extern "C" t_object* attr_offset_array_clone(t_attr* a) { return clone_plain(a); }

extern "C" t_object* attribute_clone(t_attr* a)
{
    if (!a)
        return nullptr;
    auto* x = (t_attribute*)a;
    auto* y = (t_attribute*)object_clone_generic((t_object*)a);
    if (!y)
        return nullptr;
    // The byte copy shares the source's buffer and filters; neither may be
    // freed through the clone.
    y->data = nullptr;
    y->attr.filterget = nullptr;
    y->attr.filterset = nullptr;
    bool ok = true;
    {
        // The block ends before the filters are cloned, because that runs other objects' code,
        // which must not happen while a value stripe is held.
        std::lock_guard<std::mutex> hold(value_lock(x));
        long bytes = buffer_bytes(x->count, size_of(type_of(a->type)));
        // Copied even when there is no buffer, so that a clone of an attribute of unknown type
        // reports the same count.
        y->count = x->count;
        if (bytes > 0 && x->data) {
            if ((y->data = sysmem_newptr((unsigned long)bytes)))
                memcpy(y->data, x->data, (size_t)bytes);
            else
                ok = false;
        }
    }
    if (ok)
        ok = clone_filters(a, &y->attr);
    if (!ok) {
        // By now the clone holds only what was made for it, so freeing it leaves the source
        // untouched.
        object_free(y);
        return nullptr;
    }
    return (t_object*)y;
}

extern "C" t_object* attribute_threadspecific_clone(t_attr* a)
{
    if (!a)
        return nullptr;
    auto* y = (t_attribute_threadspecific*)object_clone_generic((t_object*)a);
    if (!y)
        return nullptr;
    // The copied key still belongs to the source. With haskey at 0 a failure below frees the clone
    // without deleting that key.
    y->haskey = 0;
    y->attr.filterget = nullptr;
    y->attr.filterset = nullptr;
    // The clone gets a key of its own, and the values that threads stored under the source's key
    // are not carried over.
    bool ok = systhread_key_create(&y->key, nullptr) == 0;
    if (ok)
        y->haskey = 1;
    if (!ok || !clone_filters(a, &y->attr)) {
        object_free(y);
        return nullptr;
    }
    return (t_object*)y;
}

extern "C" long attr_offset_getsize(t_attr*) { return 1; }

// Installed as "offset" for the array class too, so t_attr_offset_array must keep off at the same
// place as t_attr_offset. The same holds for attr_offset_getoffset.
extern "C" t_kiv_err attr_offset_offset(t_attr* a, long offset)
{
    if (!a)
        return -2;
    ((t_attr_offset*)a)->off = offset;
    return 0;
}

extern "C" long attr_offset_getoffset(t_attr* a) { return a ? ((t_attr_offset*)a)->off : 0; }

extern "C" t_kiv_err attr_offset_array_offsetcount(t_attr* a, long offsetcount)
{
    if (!a)
        return -2;
    ((t_attr_offset_array*)a)->offsetcount = offsetcount;
    return 0;
}

extern "C" long attr_offset_array_getoffsetcount(t_attr* a)
{
    return a ? ((t_attr_offset_array*)a)->offsetcount : 0;
}

// Changes the limit alone and moves nothing in the owner. The accessors rely on it as their bound,
// so it must not exceed the elements the owner has room for.
extern "C" t_kiv_err attr_offset_array_size(t_attr* a, long size)
{
    if (!a)
        return -2;
    ((t_attr_offset_array*)a)->size = size;
    return 0;
}

extern "C" long attr_offset_array_getsize(t_attr* a)
{
    return a ? ((t_attr_offset_array*)a)->size : 0;
}

extern "C" long attribute_getsize(t_attr* a)
{
    if (!a)
        return 0;
    auto* x = (t_attribute*)a;
    // The count changes together with the buffer in the setters, so it is read under the same
    // lock.
    std::lock_guard<std::mutex> hold(value_lock(x));
    return x->count;
}

extern "C" t_kiv_err attribute_setsize(t_attr* a, long count)
{
    if (!a)
        return -2;
    if (count < 0)
        return -2;
    auto* x = (t_attribute*)a;
    std::lock_guard<std::mutex> hold(value_lock(x));
    t_kiv_err err = 0;
    if (count != x->count) {
        long size = attribute_sizeof(a->type);
        long oldbytes = buffer_bytes(x->count, size);
        long bytes = buffer_bytes(count, size);
        char* fresh = nullptr;
        // Zero bytes, from a count of 0 or an unknown type, succeeds with a null buffer.
        if (bytes < 0 || (bytes > 0 && !(fresh = sysmem_newptrclear((unsigned long)bytes)))) {
            // The old value stays whole rather than half resized.
            err = -4;
        } else {
            // Copies the shorter of the two sizes. Growing from 2 to 4 doubles keeps 16 bytes and
            // leaves 16 zeroed; shrinking from 4 to 2 keeps the first 16.
            if (fresh && x->data && oldbytes > 0)
                memcpy(fresh, x->data, (size_t)(oldbytes < bytes ? oldbytes : bytes));
            if (x->data)
                sysmem_freeptr(x->data);
            x->data = fresh;
            x->count = count;
        }
    }
    return err;
}

extern "C" long attribute_threadspecific_getsize(t_attr* a) { return a ? 1 : 0; }

// Accepts "size" without effect, since each thread holds exactly one value.
extern "C" t_kiv_err attribute_threadspecific_setsize(t_attr*, long) { return 0; }

// ---- classes ----

extern "C" void attr_setup_class(t_class* c)
{
    // While the init functions below run this, the class is not yet in its static pointer, so
    // attr_class_method_changed would not take these methods for replacements.
    class_addmethod(c, (method)attr_getname, "getname", A_CANT, 0);
    class_addmethod(c, (method)attr_gettype, "gettype", A_CANT, 0);
    class_addmethod(c, (method)attr_getmethod, "getmethod", A_CANT, 0);
    class_addmethod(c, (method)attr_getmethodtype, "getmethodtype", A_CANT, 0);
    class_addmethod(c, (method)attr_canget, "canget", A_CANT, 0);
    class_addmethod(c, (method)attr_canset, "canset", A_CANT, 0);
    class_addmethod(c, (method)attr_usercanget, "usercanget", A_CANT, 0);
    class_addmethod(c, (method)attr_usercanset, "usercanset", A_CANT, 0);
    class_addmethod(c, (method)attr_filterget, "filterget", A_CANT, 0);
    class_addmethod(c, (method)attr_filterset, "filterset", A_CANT, 0);
    class_addmethod(c, (method)attr_get_filterset, "get_filterset", A_CANT, 0);
    class_addmethod(c, (method)attr_get, "get", A_CANT, 0);
    class_addmethod(c, (method)attr_set, "set", A_CANT, 0);
    class_addmethod(c, (method)attr_gettext, "gettext", A_CANT, 0);
    class_addmethod(c, (method)attr_setname, "setname", A_CANT, 0);
    class_addmethod(c, (method)attr_settype, "settype", A_CANT, 0);
    class_addmethod(c, (method)attr_setmethod, "setmethod", A_CANT, 0);
    class_addmethod(c, (method)attr_setflags, "setflags", A_CANT, 0);
    class_addmethod(c, (method)attr_getflags, "getflags", A_CANT, 0);
    class_addmethod(c, (method)attr_getformat, "getformat", A_CANT, 0);
    class_addmethod(c, (method)method_true, "class_attribute", A_CANT, 0);
}

namespace {

// Makes the class but does not register it: the caller may still add messages of its own first.
// setsize is null for attr_offset, which holds one element and so gets no "size" message.
t_class* attr_class_new(const char* name, method mnew, method mfree, long size, method getdef,
                        method setdef, method clone, method getsize, method setsize)
{
    t_class* c = class_new(name, mnew, mfree, size, nullptr, A_CANT, 0);
    if (!c)
        return nullptr;
    attr_setup_class(c);
    class_addmethod(c, getdef, "get_default", A_CANT, 0);
    class_addmethod(c, setdef, "set_default", A_CANT, 0);
    class_addmethod(c, clone, "object_clone", A_CANT, 0);
    class_addmethod(c, getsize, "getsize", A_CANT, 0);
    if (setsize)
        class_addmethod(c, setsize, "size", A_CANT, 0);
    return c;
}

}  // namespace

extern "C" void attribute_init(void)
{
    // A second call does nothing once the class is registered. After a failure the pointer is
    // still null, so a later call tries again.
    if (s_attribute_class)
        return;
    t_class* c = attr_class_new("attribute", (method)attribute_new, (method)attribute_free,
                                (long)sizeof(t_attribute), (method)attribute_get_default,
                                (method)attribute_set_default, (method)attribute_clone,
                                (method)attribute_getsize, (method)attribute_setsize);
    if (c && class_register(syms().nobox, c) == 0)
        s_attribute_class = c;
}

extern "C" void attribute_threadspecific_init(void)
{
    if (s_attribute_threadspecific_class)
        return;
    t_class* c = attr_class_new(
        "attribute_threadspecific", (method)attribute_threadspecific_new,
        (method)attribute_threadspecific_free, (long)sizeof(t_attribute_threadspecific),
        (method)attribute_threadspecific_get_default, (method)attribute_threadspecific_set_default,
        (method)attribute_threadspecific_clone, (method)attribute_threadspecific_getsize,
        (method)attribute_threadspecific_setsize);
    if (c && class_register(syms().nobox, c) == 0)
        s_attribute_threadspecific_class = c;
}

extern "C" void attr_offset_init(void)
{
    if (s_attr_offset_class)
        return;
    t_class* c = attr_class_new("attr_offset", (method)attr_offset_new, (method)attr_free,
                                (long)sizeof(t_attr_offset), (method)attr_offset_get_default,
                                (method)attr_offset_set_default, (method)attr_offset_clone,
                                (method)attr_offset_getsize, nullptr);
    if (!c)
        return;
    class_addmethod(c, (method)attr_offset_offset, "offset", A_CANT, 0);
    class_addmethod(c, (method)attr_offset_getoffset, "getoffset", A_CANT, 0);
    if (class_register(syms().nobox, c) == 0)
        s_attr_offset_class = c;
}

extern "C" void attr_offset_array_init(void)
{
    if (s_attr_offset_array_class)
        return;
    t_class* c = attr_class_new(
        "attr_offset_array", (method)attr_offset_array_new, (method)attr_free,
        (long)sizeof(t_attr_offset_array), (method)attr_offset_array_get_default,
        (method)attr_offset_array_set_default, (method)attr_offset_array_clone,
        (method)attr_offset_array_getsize, (method)attr_offset_array_size);
    if (!c)
        return;
    // The accessors of attr_offset serve here as well; they depend on off lying at the same place
    // in both structs.
    class_addmethod(c, (method)attr_offset_offset, "offset", A_CANT, 0);
    class_addmethod(c, (method)attr_offset_getoffset, "getoffset", A_CANT, 0);
    class_addmethod(c, (method)attr_offset_array_offsetcount, "offsetcount", A_CANT, 0);
    class_addmethod(c, (method)attr_offset_array_getoffsetcount, "getoffsetcount", A_CANT, 0);
    if (class_register(syms().nobox, c) == 0)
        s_attr_offset_array_class = c;
}

extern "C" void attr_init(void)
{
    attribute_init();
    attribute_threadspecific_init();
    attr_offset_init();
    attr_offset_array_init();
    attr_filter_clip_init();
    attr_filter_proc_init();
    ps_atom_long = gensym("atom_long");
    // Only the first start-up may turn it on: a later one must not undo a
    // replacement made in between.
    static bool started = false;
    if (!started) {
        started = true;
        // Comes after the four class inits. The release pairs with the acquire in
        // attr_answers_directly, so a thread that sees true also sees the class pointers.
        s_attr_classes_own.store(true, std::memory_order_release);
    }
}

namespace {

// Appends the raw bytes of the value. Pointers go in as addresses, so such a record has meaning
// only within the running process.
template <typename T>
void append_word(std::string& out, T v)
{
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

}  // namespace

namespace {

// One of the four attribute classes, whatever their methods are now.
bool attr_is_ours(t_object* o)
{
    // The magic number is tested before the other fields are used, so an object that does not
    // carry it is turned down without its class being looked up.
    if (!o || o->magic != KIV_OBJECT_MAGIC || !o->messlist)
        return false;
    t_class* c = object_class_of(o);
    return c && (c == s_attr_offset_class || c == s_attr_offset_array_class ||
                 c == s_attribute_class || c == s_attribute_threadspecific_class);
}

}  // namespace

// Appends to out the bytes that make up the attribute, so equal records stand for interchangeable
// attributes. When it answers false, out has not been changed.
bool attr_describe_record(t_object* o, std::string& out)
{
    if (!attr_is_ours(o))
        return false;
    t_class* c = object_class_of(o);
    auto* a = (t_attr*)o;
    // Filters are objects with state that the record does not capture, and a thread-specific value
    // differs from thread to thread, so neither can be compared by bytes.
    if (a->filterget || a->filterset || c == s_attribute_threadspecific_class)
        return false;
    // The class comes first and decides which fields follow, so records of two classes differ from
    // the start and their later bytes are not mistaken for one another.
    append_word(out, c);
    append_word(out, a->name);
    append_word(out, a->type);
    append_word(out, a->flags);
    append_word(out, a->get);
    append_word(out, a->set);
    if (c == s_attr_offset_class) {
        append_word(out, ((t_attr_offset*)a)->off);
    } else if (c == s_attr_offset_array_class) {
        auto* arr = (t_attr_offset_array*)a;
        append_word(out, arr->off);
        append_word(out, arr->size);
        append_word(out, arr->offsetcount);
    } else {
        auto* x = (t_attribute*)a;
        std::lock_guard<std::mutex> hold(value_lock(x));
        vtype t = type_of(a->type);
        // Without a buffer the record ends after the count, which still tells an empty attribute
        // from one of unknown type with a count of 1.
        append_word(out, x->count);
        if (!x->data || x->count <= 0)
            return true;
        if (t == vtype::atom) {
            // An atom's padding keeps whatever it held: only its type and
            // word are its value.
            for (long i = 0; i < x->count; i++) {
                t_atom e = load<t_atom>(x->data + i * (long)sizeof(t_atom));
                append_word(out, e.type);
                append_word(out, e.value.w_long);
            }
        } else {
            // The remaining types have no padding, so their bytes are the value. Equality is
            // bitwise: 0.0 and -0.0 give different records.
            out.append(x->data, (size_t)(x->count * size_of(t)));
        }
    }
    return true;
}

bool attr_holds_value(t_object* o)
{
    // An object of another class gets the cautious answer, because nothing is known about where it
    // keeps its value.
    if (!attr_is_ours(o))
        return true;
    t_class* c = object_class_of(o);
    // With a setter of its own an attribute may store the value elsewhere, so only the default
    // setter counts as holding it.
    if (c == s_attribute_class)
        return ((t_attr*)o)->set == (method)attribute_method_set;
    return c == s_attribute_threadspecific_class;
}

// Stricter than attr_holds_value: other classes, thread-specific attributes and those with a set
// filter are all turned down, so a write would simply replace the buffer's contents. A get filter
// does not matter.
bool attr_is_plain_value(t_object* o)
{
    return attr_is_ours(o) && object_class_of(o) == s_attribute_class &&
           ((t_attr*)o)->set == (method)attribute_method_set && !((t_attr*)o)->filterset;
}

// Nonzero means the caller may use attr_getmethod and attr_getflags directly instead of sending
// the messages. One replacement on any of the four classes turns this to 0 for all of them.
extern "C" long attr_answers_directly(t_object* attr)
{
    if (!attr || attr->magic != KIV_OBJECT_MAGIC || !attr->messlist ||
        !s_attr_classes_own.load(std::memory_order_acquire))
        return 0;
    t_class* c = object_class_of(attr);
    return c && (c == s_attr_offset_class || c == s_attr_offset_array_class ||
                 c == s_attribute_class || c == s_attribute_threadspecific_class);
}

// Must be told of a method change on a class for the shortcut in attr_answers_directly to stay
// correct. Once the flag is off there is nothing left to do, and other classes do not concern it.
extern "C" void attr_class_method_changed(t_class* c, t_symbol* sel)
{
    if (!c || !s_attr_classes_own.load(std::memory_order_acquire))
        return;
    if (c != s_attr_offset_class && c != s_attr_offset_array_class && c != s_attribute_class &&
        c != s_attribute_threadspecific_class)
        return;
    static t_symbol* const getmethod = gensym("getmethod");
    static t_symbol* const getflags = gensym("getflags");
    // A null selector stands for a change that could be to any method, so it turns the shortcut
    // off too. A change to "getsize", for example, leaves it on.
    if (!sel || sel == getmethod || sel == getflags)
        s_attr_classes_own.store(false, std::memory_order_release);
}
