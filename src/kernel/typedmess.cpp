// typedmess.cpp: how a message reaches a method: finding the entry of the
// receiver's class (or an attribute accessor, or anything), converting the
// atoms to the types the entry declares, and calling it with those values.
// The plain getters that call a method directly live here too.

#include <climits>
#include <cmath>
#include <cstring>

#include "kernel/creation_internal.h"
#include "kernel/dispatch_internal.h"
#include "kernel/post_internal.h"
#include "kernel/symbols_internal.h"
#include "kiv/kernel.h"
#include "object/object_internal.h"

#if !defined(__x86_64__)
#error "the call thunks below rely on the x86-64 System V calling convention"
#endif

thread_local t_object* g_kiv_newest = nullptr;

namespace {

struct DispatchSymbols {
    t_symbol* usercanget = gensym("usercanget");
    t_symbol* usercanset = gensym("usercanset");
};

const DispatchSymbols& syms()
{
    static const DispatchSymbols s;
    return s;
}

bool object_valid(const t_object* x) { return x && x->magic == KIV_OBJECT_MAGIC; }

const char* name_of(const t_symbol* s) { return s && s->name ? s->name : "(null)"; }

unsigned char type_code(const t_messlist* m, int i) { return (unsigned char)m->argtypes[i]; }

bool is_creator(const t_object* x) { return x == &g_kiv_qnewobj; }

// Truncates toward zero; a value outside the long range saturates and NaN
// gives 0, where a plain conversion would be undefined.
t_atom_long long_of_float(double f)
{
    if (std::isnan(f))
        return 0;
    if (f >= 9223372036854775807.0)
        return LLONG_MAX;
    if (f <= -9223372036854775808.0)
        return LLONG_MIN;
    return (t_atom_long)f;
}

// Symbols written "#" and a digit are the placeholders of old patcher text;
// numbers declared for them read as zero.
bool is_placeholder(const t_symbol* s) { return s && s->name && s->name[0] == '#'; }

// One atom against one declared code (1 to 7); false for a bad argument.
bool convert_atom(unsigned char code, const t_atom* in, t_atom* out)
{
    switch (code) {
    case A_ARG_LONG:
    case A_DEFLONG:
        switch (in->type) {
        case A_LONG:
            atom_setlong(out, in->value.w_long);
            return true;
        case A_FLOAT:
            atom_setlong(out, long_of_float(in->value.w_float));
            return true;
        case A_SYM:
            if (!is_placeholder(in->value.w_sym))
                return false;
            atom_setlong(out, 0);
            return true;
        default:
            return false;
        }
    case A_ARG_FLOAT:
    case A_DEFFLOAT:
        switch (in->type) {
        case A_LONG:
            atom_setfloat(out, (double)in->value.w_long);
            return true;
        case A_FLOAT:
            atom_setfloat(out, in->value.w_float);
            return true;
        case A_SYM:
            if (!is_placeholder(in->value.w_sym))
                return false;
            atom_setfloat(out, 0.0);
            return true;
        default:
            return false;
        }
    case A_ARG_SYM:
    case A_DEFSYM:
        if (in->type != A_SYM)
            return false;
        atom_setsym(out, in->value.w_sym);
        return true;
    case A_ARG_OBJ:
        if (in->type == A_OBJ) {
            atom_setobj(out, in->value.w_obj);
            return true;
        }
        if (in->type == A_SYM && in->value.w_sym) {
            t_symbol* s = in->value.w_sym;
            if (!s->thing) {
                error("%s: no such object", name_of(s));
                return false;
            }
            if (!object_valid(s->thing)) {
                bug("%s: garbage object", name_of(s));
                return false;
            }
            atom_setobj(out, s->thing);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// ---- the call thunks ----
//
// Under the System V x86-64 convention integer-class arguments take rdi, rsi,
// rdx, rcx, r8, r9 in order and doubles take xmm0 to xmm7 in order, each
// sequence counted on its own. So a callee declared (x, long, double, long)
// reads exactly the registers that a call of (x, long, long, double) fills:
// only the order within each class matters. With at most four atoms every
// argument, the object included, fits in registers, and one shape (four
// integer words, then four doubles) serves every combination: a callee
// never reads the registers it does not declare. From five atoms on the
// words spill to the stack, where integers and doubles would interleave in
// declaration order; the shape for those passes integer words only, which
// is why no float may be among them.

typedef void* (*t_regs_obj)(void*, t_atom_long, t_atom_long, t_atom_long, t_atom_long, double,
                            double, double, double);
typedef void* (*t_regs)(t_atom_long, t_atom_long, t_atom_long, t_atom_long, double, double,
                        double, double);
typedef void* (*t_words_obj)(void*, t_atom_long, t_atom_long, t_atom_long, t_atom_long,
                             t_atom_long, t_atom_long, t_atom_long, t_atom_long);
typedef void* (*t_words)(t_atom_long, t_atom_long, t_atom_long, t_atom_long, t_atom_long,
                         t_atom_long, t_atom_long, t_atom_long);
typedef void* (*t_only_obj)(void*);
typedef void* (*t_nothing)(void);

template <typename F>
F as(method fn)
{
    return (F)(void (*)(void))fn;
}

enum { kRegisterAtoms = 4, kWordAtoms = 8 };

// The argument words of the atoms, split by register class.
struct CallWords {
    t_atom_long ints[kWordAtoms] = {};
    double floats[kRegisterAtoms] = {};
    int nfloat = 0;
};

// Fills the words; false, with the error posted, when the combination of
// atoms cannot be passed.
bool call_words_of(t_symbol* s, short ac, const t_atom* av, CallWords* w)
{
    unsigned long long code = 0, scale = 1;
    int nfloat = 0;
    for (short k = 0; k < ac; k++, scale *= 16) {
        bool isfloat = av[k].type == A_FLOAT;
        code += (isfloat ? 2 : 1) * scale;
        nfloat += isfloat;
    }
    if (ac > kWordAtoms || (ac > kRegisterAtoms && nfloat > 0)) {
        error("%s: %lld: unknown argument combination", name_of(s), (long long)code);
        return false;
    }
    int nint = 0;
    for (short k = 0; k < ac; k++) {
        if (av[k].type == A_FLOAT)
            w->floats[w->nfloat++] = av[k].value.w_float;
        else
            w->ints[nint++] = av[k].value.w_long;
    }
    return true;
}

}  // namespace

// ---- lookup ----

extern "C" t_messlist* typedmess_lookup(t_object* x, t_symbol* s, long strict)
{
    if (!object_valid(x)) {
        bug("typedmess: %s: corrupt object", name_of(s));
        return nullptr;
    }
    t_class* c = object_class(x);
    if (t_messlist* m = class_fastmess(c, s)) {
        if (type_code(m, 0) == A_CANT)
            if (t_messlist* wrapper = class_typedwrapper_get(c, s))
                return wrapper;
        return m;
    }

    bool refused = false;
    if (c && !(c->c_flags & CLASS_FLAG_NOATTRIBUTES)) {
        void* attr = nullptr;
        long get = 0;
        if (object_attr_method(x, s, &attr, &get) && attr) {
            if (get && object_method(attr, syms().usercanget))
                return &g_mess_attr_getdump;
            if (!get && object_method(attr, syms().usercanset))
                return &g_mess_attr_set;
            // A refused attribute still lets anything take the message.
            refused = true;
        }
    }
    if (strict && !refused) {
        object_error(x, "doesn't understand \"%s\"", name_of(s));
        return nullptr;
    }
    if (t_messlist* any = class_fastmess(c, ps_anything))
        return any;
    object_error(x, "doesn't understand \"%s\"", name_of(s));
    return nullptr;
}

extern "C" t_messlist* getml(t_object* x, t_symbol* s)
{
    if (!object_valid(x) || !x->messlist)
        return nullptr;
    for (t_messlist* m = x->messlist; m->sel; m++)
        if (m->sel == s)
            return m;
    return nullptr;
}

// ---- conversion ----

extern "C" long typedmess_checkandconverttypes(const t_messlist* m, short ac, const t_atom* av,
                                               short* outac, t_atom* out)
{
    if (!av || ac < 0)
        ac = 0;
    short n = 0;
    long result = TYPEDMESS_CONVERTED;
    for (;; n++) {
        // The eighth type byte always ends the list, so the output never
        // holds more than seven atoms whatever the entry says.
        unsigned char code = n < TYPEDMESS_MAX_CONVERTED ? type_code(m, n) : (unsigned char)A_END;
        if (n < ac) {
            if (code == A_END) {
                result = TYPEDMESS_EXTRA_ARGUMENTS;
                break;
            }
            if (code > A_DEFSYM) {
                bug("unknown message argument type");
                result = TYPEDMESS_BAD_ARGUMENTS;
                break;
            }
            if (!convert_atom(code, &av[n], &out[n])) {
                result = TYPEDMESS_BAD_ARGUMENTS;
                break;
            }
            continue;
        }
        if (code == A_END)
            break;
        if (code == A_DEFLONG)
            atom_setlong(&out[n], 0);
        else if (code == A_DEFFLOAT)
            atom_setfloat(&out[n], 0.0);
        else if (code == A_DEFSYM)
            atom_setsym(&out[n], ps_);
        else {
            result = TYPEDMESS_MISSING_ARGUMENTS;
            break;
        }
    }
    out[n].type = A_NOTHING;
    out[n].value.w_long = 0;
    if (outac)
        *outac = n;
    return result;
}

// ---- calling ----

extern "C" void* funcall(method fn, t_symbol* s, short ac, const t_atom* av)
{
    if (!av || ac <= 0)
        return as<t_nothing>(fn)();
    CallWords w;
    if (!call_words_of(s, ac, av, &w))
        return nullptr;
    const t_atom_long* i = w.ints;
    const double* f = w.floats;
    if (ac <= kRegisterAtoms)
        return as<t_regs>(fn)(i[0], i[1], i[2], i[3], f[0], f[1], f[2], f[3]);
    return as<t_words>(fn)(i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7]);
}

extern "C" void* ob_funcall(method fn, t_object* x, t_symbol* s, short ac, const t_atom* av)
{
    if (!av || ac <= 0)
        return as<t_only_obj>(fn)(x);
    CallWords w;
    if (!call_words_of(s, ac, av, &w))
        return nullptr;
    const t_atom_long* i = w.ints;
    const double* f = w.floats;
    if (ac <= kRegisterAtoms)
        return as<t_regs_obj>(fn)(x, i[0], i[1], i[2], i[3], f[0], f[1], f[2], f[3]);
    return as<t_words_obj>(fn)(x, i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7]);
}

extern "C" void* typedmess_fun(t_object* x, t_messlist* m, t_symbol* s, short ac, t_atom* av)
{
    if (!m || !m->fn)
        return nullptr;
    if (!av || ac < 0)
        ac = 0;
    bool creator = is_creator(x);
    if (type_code(m, 0) == A_GIMME) {
        if (creator) {
            typedef void* (*t_creator_gimme)(t_symbol*, long, t_atom*);
            void* made = as<t_creator_gimme>(m->fn)(s, ac, av);
            g_kiv_newest = (t_object*)made;
            return made;
        }
        typedef void* (*t_gimme)(t_object*, t_symbol*, long, t_atom*);
        return as<t_gimme>(m->fn)(x, s, ac, av);
    }

    t_atom converted[TYPEDMESS_MAX_CONVERTED + 1];
    short n = 0;
    switch (typedmess_checkandconverttypes(m, ac, av, &n, converted)) {
    case TYPEDMESS_MISSING_ARGUMENTS:
        object_error(x, "missing arguments for message \"%s\"", name_of(s));
        return nullptr;
    case TYPEDMESS_BAD_ARGUMENTS:
        object_error(x, "bad arguments for message \"%s\"", name_of(s));
        return nullptr;
    case TYPEDMESS_EXTRA_ARGUMENTS: {
        t_class* c = object_class(x);
        warn("%s: extra arguments for message \"%s\"", name_of(c ? c->c_sym : nullptr),
             name_of(s));
        break;
    }
    default:
        break;
    }
    if (creator) {
        void* made = funcall(m->fn, s, n, converted);
        g_kiv_newest = (t_object*)made;
        return made;
    }
    return ob_funcall(m->fn, x, s, n, converted);
}

extern "C" KIV_API void* typedmess(t_object* x, t_symbol* s, short ac, t_atom* av)
{
    t_messlist* m = typedmess_lookup(x, s, 0);
    return m ? typedmess_fun(x, m, s, ac, av) : nullptr;
}

// ---- plain getters ----

namespace {

// Null when the class has no such method; posts the corrupt-object bug,
// naming the getter, and answers nullfn for an invalid object.
method method_of(t_object* x, t_symbol* s, const char* getter)
{
    if (!object_valid(x)) {
        bug("%s (%s): corrupt object", getter, name_of(s));
        return (method)nullfn;
    }
    t_messlist* m = class_fastmess(object_class(x), s);
    return m ? m->fn : nullptr;
}

}  // namespace

extern "C" KIV_API void* nullfn(void) { return nullptr; }

extern "C" KIV_API method getfn(t_object* x, t_symbol* s)
{
    if (method fn = method_of(x, s, "getfn"))
        return fn;
    object_error(x, "doesn't understand \"%s\"", name_of(s));
    return (method)nullfn;
}

extern "C" KIV_API method egetfn(t_object* x, t_symbol* s)
{
    method fn = method_of(x, s, "egetfn");
    return fn ? fn : (method)nullfn;
}

extern "C" KIV_API method zgetfn(t_object* x, t_symbol* s)
{
    return method_of(x, s, "zgetfn");
}
