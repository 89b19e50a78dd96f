// typed_calls.cpp: typed messages, direct method calls, object creation and
// attribute setting with the atoms built from plain values, value arrays,
// format letters, message text, binbufs or another object's value.
//
// Value arrays are built in a small stack array and on the heap only past it:
// short messages cost no allocation and a deep chain of sends never keeps
// kilobytes of atoms in every frame.

#include <cstring>

#include "kernel/message_text_internal.h"
#include "kiv/atom_format.h"
#include "kiv/kernel.h"
#include "kiv/typed_calls.h"
#include "object/atom_format_internal.h"

namespace {

// Turns values in many forms into a list of atoms and hands it to one of four ends: a message to
// an object, a bare method pointer, a constructor or an attribute setter. Single values take one
// atom on the stack, arrays go through CallAtoms and the other sources through OwnedAtoms.
// Building comes before calling, so a build error returns with the target untouched. The atoms go
// away when the function returns, so a receiver must copy what it wants to keep.
// object_replaceargs() differs: it rewrites its caller's atoms in place.
enum { kStackAtoms = 64 };

// The atoms of one call; a heap block is freed with the record.
struct CallAtoms {
    // Only the first ac entries are ever filled; the rest are left unset, which keeps a short
    // message cheap.
    t_atom local[kStackAtoms];
    t_atom* av = local;
    long ac = 0;
    // Tells the destructor whether av is a block to free or still points at local, which must not
    // be freed.
    bool heap = false;

    CallAtoms() = default;
    // av may point into this very record, so a copy would refer to the other record's local array,
    // or free the same heap block twice.
    CallAtoms(const CallAtoms&) = delete;
    CallAtoms& operator=(const CallAtoms&) = delete;
    ~CallAtoms()
    {
        if (heap)
            sysmem_freeptr(av);
    }
};

// Fills c with one atom per value, using set to store each. An empty or null array is not an
// error: c stays at zero atoms and the message or call goes ahead without arguments.
template <typename T, typename Set>
t_kiv_err build_array(CallAtoms& c, long count, const T* values, Set set)
{
    if (count <= 0 || !values)
        return 0;
    // 64 values still fit in local; the 65th is what moves the whole list to the heap.
    if (count > kStackAtoms) {
        t_atom* block = (t_atom*)sysmem_newptr(sizeof(t_atom) * (unsigned long)count);
        if (!block)
            return -4;
        // The record takes the block only once it is known to exist, so after a failed allocation
        // av still points at local and the destructor frees nothing.
        c.av = block;
        c.heap = true;
    }
    for (long i = 0; i < count; i++)
        set(c.av + i, values[i]);
    // The count is set after the loop, so it covers only atoms that hold a value.
    c.ac = count;
    return 0;
}

// Atoms a producer allocated, freed with the record.
struct OwnedAtoms {
    // Zero and null tell the producer that there is no buffer to fill, so it makes its own block.
    long ac = 0;
    t_atom* av = nullptr;

    OwnedAtoms() = default;
    OwnedAtoms(const OwnedAtoms&) = delete;
    OwnedAtoms& operator=(const OwnedAtoms&) = delete;
    ~OwnedAtoms()
    {
        // Runs on the error paths too, so a block that a producer left behind before failing is
        // also freed.
        if (av)
            sysmem_freeptr(av);
    }
};

// What the atoms are built from, besides plain values and arrays.
t_kiv_err build_format(OwnedAtoms& o, const char* fmt, va_list args)
{
    // The call uses up args: the caller must not read them again and still has to call va_end
    // itself.
    return atom_setformat_va(&o.ac, &o.av, fmt, args);
}

t_kiv_err build_parse(OwnedAtoms& o, const char* text) { return atom_setparse(&o.ac, &o.av, text); }

t_kiv_err build_binbuf(OwnedAtoms& o, void* buf) { return atom_setbinbuf(&o.ac, &o.av, buf); }

t_kiv_err build_objval(OwnedAtoms& o, t_object* owner)
{
    // Checked here because the owner comes straight from the plug-in's call; the error then
    // reaches that caller before its target is involved.
    if (!owner)
        return -2;
    return atom_setobjval(&o.ac, &o.av, owner);
}

t_kiv_err build_attrval(OwnedAtoms& o, t_symbol* attrname, t_object* owner)
{
    // Both are needed: the object to read from and the name of the attribute to read on it.
    if (!owner || !attrname)
        return -2;
    return atom_setattrval(&o.ac, &o.av, attrname, owner);
}

// The one signature that call_typed() can call. The result goes out through rv, and the return
// value is an error code.
typedef t_kiv_err (*typed_method)(void* x, t_symbol* s, long ac, t_atom* av, t_atom* rv);

// Calls m directly, with no lookup by name and no check of its declared arguments. A function of
// any other form must not be passed, because the cast hides the mismatch from the compiler.
t_kiv_err call_typed(method m, void* x, t_symbol* s, long ac, t_atom* av, t_atom* rv)
{
    if (!m)
        return -2;
    // Methods called this way are declared with the atoms-and-return form.
    return ((typed_method)(void (*)(void))m)(x, s, ac, av, rv);
}

// These four makers return the atom by value, so each wrapper can keep it in its own frame and
// pass its address for the length of one call.
t_atom atom_of_long(t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    return a;
}

t_atom atom_of_float(double v)
{
    t_atom a;
    atom_setfloat(&a, v);
    return a;
}

t_atom atom_of_sym(t_symbol* v)
{
    t_atom a;
    atom_setsym(&a, v);
    return a;
}

t_atom atom_of_obj(t_object* v)
{
    t_atom a;
    atom_setobj(&a, v);
    return a;
}

// The setters below give build_array() one common form for each element type. Types without an
// atom kind of their own are widened: bytes to integers, floats to the floating-point atom.
void set_long(t_atom* a, t_atom_long v) { atom_setlong(a, v); }
// The parameter is unsigned, so a byte such as 200 becomes the integer 200 and not a negative
// number.
void set_char(t_atom* a, unsigned char v) { atom_setlong(a, v); }
void set_float(t_atom* a, float v) { atom_setfloat(a, v); }
void set_double(t_atom* a, double v) { atom_setfloat(a, v); }
void set_sym(t_atom* a, t_symbol* v) { atom_setsym(a, v); }
void set_obj(t_atom* a, t_object* v) { atom_setobj(a, v); }

template <typename T, typename Set>
t_kiv_err send_array(void* x, t_symbol* s, long count, const T* values, Set set, t_atom* rv)
{
    // Lives until after the send, as the return expression is evaluated before c is destroyed. The
    // same order protects the atoms in the other wrappers.
    CallAtoms c;
    if (t_kiv_err err = build_array(c, count, values, set))
        return err;
    return object_method_typed(x, s, c.ac, c.av, rv);
}

// The counterpart of send_array() for a method pointer: same building, but the end is call_typed()
// instead of a message looked up by name.
template <typename T, typename Set>
t_kiv_err call_array(method m, void* x, t_symbol* s, long count, const T* values, Set set,
                     t_atom* rv)
{
    // call_typed() makes the same test, but testing here avoids building, and perhaps allocating,
    // a list that nobody would receive.
    if (!m)
        return -2;
    CallAtoms c;
    if (t_kiv_err err = build_array(c, count, values, set))
        return err;
    return call_typed(m, x, s, c.ac, c.av, rv);
}

}  // namespace

// ---- typed messages ----

extern "C" KIV_API t_kiv_err object_method_long(void* x, t_symbol* s, t_atom_long number,
                                                t_atom* rv)
{
    // A list of one atom needs no record and no allocation. The receiver sees an ordinary typed
    // message with a count of 1.
    t_atom a = atom_of_long(number);
    return object_method_typed(x, s, 1, &a, rv);
}

extern "C" KIV_API t_kiv_err object_method_char(void* x, t_symbol* s, unsigned char c, t_atom* rv)
{
    // The character travels as its integer code, so 'A' arrives as 65 and not as a symbol or text.
    t_atom a = atom_of_long(c);
    return object_method_typed(x, s, 1, &a, rv);
}

extern "C" KIV_API t_kiv_err object_method_float(void* x, t_symbol* s, float f, t_atom* rv)
{
    // The float is widened to double on the way, so the receiver gets the float's exact value,
    // which for 0.1f is not the double 0.1.
    t_atom a = atom_of_float(f);
    return object_method_typed(x, s, 1, &a, rv);
}

extern "C" KIV_API t_kiv_err object_method_double(void* x, t_symbol* s, double d, t_atom* rv)
{
    t_atom a = atom_of_float(d);
    return object_method_typed(x, s, 1, &a, rv);
}

extern "C" KIV_API t_kiv_err object_method_sym(void* x, t_symbol* s, t_symbol* sym, t_atom* rv)
{
    t_atom a = atom_of_sym(sym);
    return object_method_typed(x, s, 1, &a, rv);
}

extern "C" KIV_API t_kiv_err object_method_obj(void* x, t_symbol* s, t_object* obj, t_atom* rv)
{
    t_atom a = atom_of_obj(obj);
    return object_method_typed(x, s, 1, &a, rv);
}

extern "C" KIV_API t_kiv_err object_method_long_array(void* x, t_symbol* s, long ac,
                                                      t_atom_long* values, t_atom* rv)
{
    // The count is trusted to match the array, as every value up to it is read. Zero, a negative
    // count or a null array sends s without arguments.
    return send_array(x, s, ac, values, set_long, rv);
}

extern "C" KIV_API t_kiv_err object_method_char_array(void* x, t_symbol* s, long ac,
                                                      unsigned char* values, t_atom* rv)
{
    // Makes one integer atom per byte: the bytes 1, 2 and 255 arrive as three arguments. Nothing
    // here looks for a terminator.
    return send_array(x, s, ac, values, set_char, rv);
}

extern "C" KIV_API t_kiv_err object_method_float_array(void* x, t_symbol* s, long ac,
                                                       float* values, t_atom* rv)
{
    return send_array(x, s, ac, values, set_float, rv);
}

extern "C" KIV_API t_kiv_err object_method_double_array(void* x, t_symbol* s, long ac,
                                                        double* values, t_atom* rv)
{
    return send_array(x, s, ac, values, set_double, rv);
}

extern "C" KIV_API t_kiv_err object_method_sym_array(void* x, t_symbol* s, long ac,
                                                     t_symbol** values, t_atom* rv)
{
    return send_array(x, s, ac, values, set_sym, rv);
}

extern "C" KIV_API t_kiv_err object_method_obj_array(void* x, t_symbol* s, long ac,
                                                     t_object** values, t_atom* rv)
{
    return send_array(x, s, ac, values, set_obj, rv);
}

extern "C" KIV_API t_kiv_err object_method_format(void* x, t_symbol* s, t_atom* rv,
                                                  const char* fmt, ...)
{
    // Declared before the argument list is opened, so its destructor covers both the error return
    // and the normal one.
    OwnedAtoms o;
    va_list args;
    va_start(args, fmt);
    t_kiv_err err = build_format(o, fmt, args);
    // Comes before the error test, so that va_end is reached on both ways out.
    va_end(args);
    if (err)
        return err;
    return object_method_typed(x, s, o.ac, o.av, rv);
}

extern "C" KIV_API t_kiv_err object_method_parse(void* x, t_symbol* s, const char* parsestr,
                                                 t_atom* rv)
{
    OwnedAtoms o;
    // The text is split into atoms first; the message's name is not part of it but comes
    // separately in s.
    if (t_kiv_err err = build_parse(o, parsestr))
        return err;
    return object_method_typed(x, s, o.ac, o.av, rv);
}

extern "C" KIV_API t_kiv_err object_method_binbuf(void* x, t_symbol* s, void* buf, t_atom* rv)
{
    OwnedAtoms o;
    // A failure to read the buffer is returned as it is, and x receives no message.
    if (t_kiv_err err = build_binbuf(o, buf))
        return err;
    return object_method_typed(x, s, o.ac, o.av, rv);
}

extern "C" KIV_API t_kiv_err object_method_objval(void* x, t_symbol* s, t_object* valueowner,
                                                  t_atom* rv)
{
    OwnedAtoms o;
    // The value is read from valueowner in full before x hears anything, so the two may be the
    // same object.
    if (t_kiv_err err = build_objval(o, valueowner))
        return err;
    return object_method_typed(x, s, o.ac, o.av, rv);
}

extern "C" KIV_API t_kiv_err object_method_attrval(void* x, t_symbol* s, t_symbol* attrname,
                                                   t_object* valueowner, t_atom* rv)
{
    OwnedAtoms o;
    // attrname belongs to valueowner. Its value becomes the arguments of s, and no attribute of x
    // is touched by this step.
    if (t_kiv_err err = build_attrval(o, attrname, valueowner))
        return err;
    return object_method_typed(x, s, o.ac, o.av, rv);
}

// ---- direct method calls ----

extern "C" KIV_API t_kiv_err call_method_typed(method m, void* x, t_symbol* s, long ac,
                                               t_atom* av, t_atom* rv)
{
    // Exposes the internal call as it is, for callers that already have their atoms. They keep
    // ownership of av.
    return call_typed(m, x, s, ac, av, rv);
}

extern "C" KIV_API t_kiv_err call_method_long(method m, void* x, t_symbol* s,
                                              t_atom_long number, t_atom* rv)
{
    // The same single atom as in object_method_long(), but m runs directly: s is only passed on to
    // it as a name and selects nothing here.
    t_atom a = atom_of_long(number);
    return call_typed(m, x, s, 1, &a, rv);
}

extern "C" KIV_API t_kiv_err call_method_char(method m, void* x, t_symbol* s, unsigned char c,
                                              t_atom* rv)
{
    t_atom a = atom_of_long(c);
    return call_typed(m, x, s, 1, &a, rv);
}

extern "C" KIV_API t_kiv_err call_method_float(method m, void* x, t_symbol* s, float f,
                                               t_atom* rv)
{
    t_atom a = atom_of_float(f);
    return call_typed(m, x, s, 1, &a, rv);
}

extern "C" KIV_API t_kiv_err call_method_double(method m, void* x, t_symbol* s, double d,
                                                t_atom* rv)
{
    t_atom a = atom_of_float(d);
    return call_typed(m, x, s, 1, &a, rv);
}

extern "C" KIV_API t_kiv_err call_method_sym(method m, void* x, t_symbol* s, t_symbol* sym,
                                             t_atom* rv)
{
    t_atom a = atom_of_sym(sym);
    return call_typed(m, x, s, 1, &a, rv);
}

extern "C" KIV_API t_kiv_err call_method_obj(method m, void* x, t_symbol* s, t_object* obj,
                                             t_atom* rv)
{
    t_atom a = atom_of_obj(obj);
    return call_typed(m, x, s, 1, &a, rv);
}

extern "C" KIV_API t_kiv_err call_method_long_array(method m, void* x, t_symbol* s, long ac,
                                                    t_atom_long* values, t_atom* rv)
{
    // A null m is refused with -2 before the values are looked at, whereas an empty array still
    // calls m, with a count of zero.
    return call_array(m, x, s, ac, values, set_long, rv);
}

extern "C" KIV_API t_kiv_err call_method_char_array(method m, void* x, t_symbol* s, long ac,
                                                    unsigned char* values, t_atom* rv)
{
    return call_array(m, x, s, ac, values, set_char, rv);
}

extern "C" KIV_API t_kiv_err call_method_float_array(method m, void* x, t_symbol* s, long ac,
                                                     float* values, t_atom* rv)
{
    return call_array(m, x, s, ac, values, set_float, rv);
}

extern "C" KIV_API t_kiv_err call_method_double_array(method m, void* x, t_symbol* s, long ac,
                                                      double* values, t_atom* rv)
{
    return call_array(m, x, s, ac, values, set_double, rv);
}

extern "C" KIV_API t_kiv_err call_method_sym_array(method m, void* x, t_symbol* s, long ac,
                                                   t_symbol** values, t_atom* rv)
{
    return call_array(m, x, s, ac, values, set_sym, rv);
}

extern "C" KIV_API t_kiv_err call_method_obj_array(method m, void* x, t_symbol* s, long ac,
                                                   t_object** values, t_atom* rv)
{
    return call_array(m, x, s, ac, values, set_obj, rv);
}

extern "C" KIV_API t_kiv_err call_method_format(method m, void* x, t_symbol* s, t_atom* rv,
                                                const char* fmt, ...)
{
    // Tested before the arguments are read, so a null method neither starts a va_list nor builds
    // atoms.
    if (!m)
        return -2;
    OwnedAtoms o;
    va_list args;
    va_start(args, fmt);
    t_kiv_err err = build_format(o, fmt, args);
    va_end(args);
    if (err)
        return err;
    return call_typed(m, x, s, o.ac, o.av, rv);
}

extern "C" KIV_API t_kiv_err call_method_parse(method m, void* x, t_symbol* s,
                                               const char* parsestr, t_atom* rv)
{
    if (!m)
        return -2;
    OwnedAtoms o;
    // Parse errors and the method's own errors come back through the same return value, so the
    // caller cannot tell from the code alone whether m ran.
    if (t_kiv_err err = build_parse(o, parsestr))
        return err;
    return call_typed(m, x, s, o.ac, o.av, rv);
}

extern "C" KIV_API t_kiv_err call_method_binbuf(method m, void* x, t_symbol* s, void* buf,
                                                t_atom* rv)
{
    if (!m)
        return -2;
    OwnedAtoms o;
    if (t_kiv_err err = build_binbuf(o, buf))
        return err;
    return call_typed(m, x, s, o.ac, o.av, rv);
}

extern "C" KIV_API t_kiv_err call_method_objval(method m, void* x, t_symbol* s,
                                                t_object* valueowner, t_atom* rv)
{
    if (!m)
        return -2;
    OwnedAtoms o;
    // A missing valueowner gives -2, the same code as a missing method.
    if (t_kiv_err err = build_objval(o, valueowner))
        return err;
    return call_typed(m, x, s, o.ac, o.av, rv);
}

extern "C" KIV_API t_kiv_err call_method_attrval(method m, void* x, t_symbol* s,
                                                 t_symbol* attrname, t_object* valueowner,
                                                 t_atom* rv)
{
    if (!m)
        return -2;
    OwnedAtoms o;
    if (t_kiv_err err = build_attrval(o, attrname, valueowner))
        return err;
    // m may change these atoms freely: they are a private list that is dropped on return.
    return call_typed(m, x, s, o.ac, o.av, rv);
}

// ---- making objects ----

extern "C" KIV_API void* object_new_format(t_symbol* name_space, t_symbol* classname,
                                           const char* fmt, ...)
{
    OwnedAtoms o;
    va_list args;
    va_start(args, fmt);
    t_kiv_err err = build_format(o, fmt, args);
    va_end(args);
    // The error code has no way out through an object pointer, so a bad format and a refused
    // constructor both look like null to the caller.
    if (err)
        return nullptr;
    return object_new_typed(name_space, classname, o.ac, o.av);
}

extern "C" KIV_API void* object_new_parse(t_symbol* name_space, t_symbol* classname,
                                          const char* parsestr)
{
    OwnedAtoms o;
    if (build_parse(o, parsestr))
        return nullptr;
    // The atoms are freed right after the constructor returns, so the new object must have copied
    // any arguments it keeps.
    return object_new_typed(name_space, classname, o.ac, o.av);
}

extern "C" KIV_API void* object_new_binbuf(t_symbol* name_space, t_symbol* classname, void* buf)
{
    OwnedAtoms o;
    if (build_binbuf(o, buf))
        return nullptr;
    return object_new_typed(name_space, classname, o.ac, o.av);
}

extern "C" KIV_API void* object_new_objval(t_symbol* name_space, t_symbol* classname,
                                           t_object* valueowner)
{
    OwnedAtoms o;
    // The value of an existing object becomes the constructor's arguments, not a link between the
    // two: later changes of valueowner are not followed here.
    if (build_objval(o, valueowner))
        return nullptr;
    return object_new_typed(name_space, classname, o.ac, o.av);
}

extern "C" KIV_API void* object_new_attrval(t_symbol* name_space, t_symbol* classname,
                                            t_symbol* attrname, t_object* valueowner)
{
    OwnedAtoms o;
    // Without an owner or an attribute name nothing is made and the answer is null.
    if (build_attrval(o, attrname, valueowner))
        return nullptr;
    return object_new_typed(name_space, classname, o.ac, o.av);
}

// ---- setting attributes ----

extern "C" KIV_API t_kiv_err object_attr_setformat(void* x, t_symbol* attrname, const char* fmt,
                                                   ...)
{
    OwnedAtoms o;
    va_list args;
    va_start(args, fmt);
    t_kiv_err err = build_format(o, fmt, args);
    va_end(args);
    if (err)
        return err;
    // The whole list becomes the value of one attribute, so a format that yields three atoms sets
    // three values on attrname and not three attributes.
    return object_attr_setvalueof(x, attrname, o.ac, o.av);
}

extern "C" KIV_API t_kiv_err object_attr_setparse(void* x, t_symbol* attrname,
                                                  const char* parsestr)
{
    OwnedAtoms o;
    // The old value of the attribute stays when the text cannot be parsed, because the setter has
    // not been called yet.
    if (t_kiv_err err = build_parse(o, parsestr))
        return err;
    return object_attr_setvalueof(x, attrname, o.ac, o.av);
}

extern "C" KIV_API t_kiv_err object_attr_setbinbuf(void* x, t_symbol* attrname, void* buf)
{
    OwnedAtoms o;
    if (t_kiv_err err = build_binbuf(o, buf))
        return err;
    return object_attr_setvalueof(x, attrname, o.ac, o.av);
}

extern "C" KIV_API t_kiv_err object_attr_setobjval(void* x, t_symbol* attrname,
                                                   t_object* valueowner)
{
    OwnedAtoms o;
    if (t_kiv_err err = build_objval(o, valueowner))
        return err;
    return object_attr_setvalueof(x, attrname, o.ac, o.av);
}

extern "C" KIV_API t_kiv_err object_attr_setattrval(void* x, t_symbol* attrname,
                                                    t_symbol* valueattrname,
                                                    t_object* valueowner)
{
    OwnedAtoms o;
    // Two names with two owners: valueattrname is read on valueowner, attrname is set on x. As the
    // value is held in o in between, one object can copy one of its attributes to another.
    if (t_kiv_err err = build_attrval(o, valueattrname, valueowner))
        return err;
    return object_attr_setvalueof(x, attrname, o.ac, o.av);
}

// ---- patcher arguments ----

extern "C" KIV_API t_kiv_err object_replaceargs(void* x, long argc, t_atom* argv, char match,
                                                char keepmissing)
{
    // Looked up on the first call and kept, since the function may run for many objects while the
    // names stay the same.
    static t_symbol* const patcher_key = gensym("#P");
    static t_symbol* const arguments = gensym("arguments");
    t_object* patcher = nullptr;
    // An object that is not inside a patcher has no arguments to take, so the call fails with -1
    // and argv is left as it was.
    if (!x || object_obex_lookup(x, patcher_key, &patcher) != 0 || !patcher)
        return -1;
    OwnedAtoms args;
    // A patcher that cannot tell its arguments has none: placeholders then
    // follow the keep-missing rule.
    if (object_attr_getvalueof(patcher, arguments, &args.ac, &args.av) != 0)
        args.ac = 0;
    // Each atom is replaced where it stands, so the count stays the same and the caller's array
    // needs no resizing. A null argv or an argc of zero is a success with nothing to do.
    if (argv)
        for (long i = 0; i < argc; i++)
            atom_replacearg(argv + i, args.ac, args.av, match, keepmissing, 0);
    return 0;
}
