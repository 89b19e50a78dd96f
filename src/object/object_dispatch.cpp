// object_dispatch.cpp: sending a message to an object by selector, with word
// arguments (untyped) or atoms (typed), through the class stack, and what an
// object can tell about its class.

#include <climits>
#include <cstring>
#include <mutex>

#include "kernel/dispatch_internal.h"
#include "kernel/patcher_hooks.h"
#include "kernel/symbols_internal.h"
#include "kernel/va_words.h"
#include "kiv/kernel.h"
#include "object/attr_attrs_internal.h"
#include "object/attr_internal.h"
#include "object/attributes_internal.h"
#include "object/object_internal.h"

namespace {

// Symbols the dispatcher compares with; interned on first use so that a call
// costs a pointer compare, not a hash.
struct DispatchSymbols {
    t_symbol* free_ = gensym("free");
    t_symbol* decorator = gensym("decorator");
    t_symbol* getvalueof = gensym("getvalueof");
    t_symbol* attr_modified = gensym("attr_modified");
    t_symbol* class_stack = gensym("class_stack");
    t_symbol* poundB = gensym("#B");
};

// The static is built on the first call, not when the library loads, so the gensym calls wait
// until something is dispatched. C++ runs that construction once even when two threads arrive
// together.
const DispatchSymbols& syms()
{
    static const DispatchSymbols s;
    return s;
}

// The step through void (*)(void) is the usual form for converting between unrelated function
// types. The result must be cast back to the function's real shape, or called through
// object_call_words, before use.
template <typename F>
method as_method(F fn)
{
    return (method)(void (*)(void))fn;
}

bool is_method_false(method m) { return m == as_method(method_false); }

// Fills the unused words with null, so a callee that declares more parameters than the caller
// supplies reads nulls, not leftover register contents.
void* call_words(method fn, void* x, void* w1 = nullptr, void* w2 = nullptr,
                 void* w3 = nullptr, void* w4 = nullptr)
{
    void* const words[8] = {w1, w2, w3, w4, nullptr, nullptr, nullptr, nullptr};
    return object_call_words(fn, x, words);
}

// The decorator entry is searched like any method; "free" never reaches it.
t_messlist* class_decorator(t_class* c) { return class_fastmess(c, syms().decorator); }

// Typed methods take their atom count as a short. A count of 40000 becomes 32767 here, where a
// bare cast would wrap it to -25536; a negative count becomes 0.
short clamp_short(long n) { return (short)(n < 0 ? 0 : n > SHRT_MAX ? SHRT_MAX : n); }

// The name goes through "%s" so that a percent sign in it is printed and not read as a format.
void post_sym_deferred(t_object* x, t_symbol* s, short, t_atom*) { object_post(x, "%s", s->name); }

void error_sym_deferred(t_object* x, t_symbol* s, short, t_atom*)
{
    object_error(x, "%s", s->name);
}

// A before-or-equal comparison keeps equal names in their order.
long symbol_before_or_equal(void* a, void* b)
{
    return strcmp(((t_symbol*)a)->name, ((t_symbol*)b)->name) <= 0;
}

}  // namespace

// Arguments travel as pointer-sized words, so a method that declares a float or double parameter
// can't be reached this way. The result is read as a pointer whatever fn returns; for a void
// method it means nothing.
extern "C" void* object_call_words(method fn, void* x, void* const words[8])
{
    typedef void* (*t_wordfn)(void*, void*, void*, void*, void*, void*, void*, void*, void*);
    return ((t_wordfn)(void (*)(void))fn)(x, words[0], words[1], words[2], words[3], words[4],
                                          words[5], words[6], words[7]);
}

// ---- untyped dispatch ----

extern "C" KIV_API void* object_method(void* x, t_symbol* s, ...)
{
    // The call carries no argument count, so a full eight words are asked for and the callee's own
    // signature decides how many of them matter.
    void* w[8];
    va_list ap;
    va_start(ap, s);
    va_words(ap, w, sizeof w / sizeof *w);
    va_end(ap);
    return object_method_imp(x, s, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

// The kind of the class picks the route. For CLASS_KIND_OBEX the order is method, attribute
// accessor, decorator, then the built-in getvalueof; the first that answers ends the search. Other
// kinds use their message list and may pass the message on to an object they hold. Null comes back
// both when nothing answers and when a method returns null, so callers can't tell the two apart.
extern "C" KIV_API void* object_method_imp(void* x, void* sym, void* p1, void* p2, void* p3,
                                           void* p4, void* p5, void* p6, void* p7, void* p8)
{
    t_symbol* s = (t_symbol*)sym;
    if (!s) {
        object_warn(nullptr, "trying to call NULL method");
        return nullptr;
    }
    void* const words[8] = {p1, p2, p3, p4, p5, p6, p7, p8};
    t_object* ob = (t_object*)x;
    while (ob) {
        // A null object and one without a message list both end at the warning below the loop.
        if (!ob->messlist)
            break;
        t_class* c = messlist_class(ob->messlist);
        t_atom_long kind = messlist_kind(ob->messlist);

        if (kind == CLASS_KIND_OBEX) {
            t_messlist* m = class_mess(c, s);
            if (m && m->fn)
                return object_call_words(m->fn, ob, words);

            // Attributes are tried after methods, so a method wins over an accessor of the same
            // name.
            void* attr = nullptr;
            long get = 0;
            if (method am = object_attr_method(ob, s, &attr, &get)) {
                // An attribute method takes (object, attribute, ...) and never
                // more than a count and a vector after them, so the eighth
                // word has no place to go.
                void* const attrwords[8] = {attr, p1, p2, p3, p4, p5, p6, p7};
                void* result = object_call_words(am, ob, attrwords);
                // Setting through an accessor is announced once the accessor has run, so listeners
                // read the new value. A get changes nothing and stays silent.
                if (!get)
                    object_notify(ob, syms().attr_modified, attr);
                return result;
            }

            if (t_messlist* dec = class_decorator(c)) {
                // The decorator is given the selector alone and names the object that should take
                // the message. That object then gets the original words through a fresh dispatch,
                // so it may have a decorator of its own.
                t_object* target = (t_object*)call_words(dec->fn, ob, s);
                // An object that decorates itself would recurse until the
                // stack runs out.
                if (!target || target == ob)
                    return nullptr;
                return object_method_imp(target, s, p1, p2, p3, p4, p5, p6, p7, p8);
            }

            // Reached when the class has no method, attribute or decorator for getvalueof. p1 and
            // p2 are the addresses of the count and of the atom pointer; an object of class foo
            // answers with the single symbol "object (foo)". The error code travels back as a
            // word.
            if (s == syms().getvalueof && p1) {
                if (p2)
                    return (void*)(t_ptr_int)object_getvalueof_default(ob, (long*)p1, (t_atom**)p2);
                return nullptr;
            }
            return nullptr;
        }

        // The bound flag is tested before the function table is read. Without a bound entry the
        // object is treated like the remaining kinds below.
        if (kind == CLASS_KIND_BRX && g_obex_brx_bound.load() && g_obex_brx.object_method) {
            // The family's entry takes the selector first, so the message's
            // words shift by one.
            void* const brxwords[8] = {s, p1, p2, p3, p4, p5, p6, p7};
            return object_call_words(g_obex_brx.object_method, ob, brxwords);
        }

        // Freeing goes to freeobject before the message list is searched. The return must follow
        // at once, because ob is gone.
        if (s == syms().free_) {
            freeobject(ob);
            return nullptr;
        }
        if (method fn = zgetfn(ob, s))
            return object_call_words(fn, ob, words);

        // A box for which isnewex holds hands an unanswered message to the object inside it, and
        // the loop starts again with that object's own kind. The test against ob stops a box that
        // holds itself from looping forever.
        t_object* held = patcher_hooks::isnewex(ob) ? patcher_hooks::jbox_get_object(ob) : nullptr;
        if (!held || held == ob)
            return nullptr;
        ob = held;
    }
    object_warn(nullptr, "method %s called on invalid object", s->name);
    return nullptr;
}

// For a null object or a CLASS_KIND_OBEX class, "not found" is method_false and not null, so test
// the result against method_false before calling it. Decorators are not asked, so a message that
// object_method would forward can still be reported as missing here.
extern "C" KIV_API method object_getmethod(void* x, t_symbol* s)
{
    t_object* ob = (t_object*)x;
    if (!ob || !ob->messlist)
        return as_method(method_false);
    t_class* c = messlist_class(ob->messlist);
    t_atom_long kind = messlist_kind(ob->messlist);
    if (kind == CLASS_KIND_OBEX) {
        // class_method can itself answer method_false, so both that and null must lead on to the
        // attribute lookup.
        method m = class_method(c, s);
        if (m && !is_method_false(m))
            return m;
        void* attr = nullptr;
        long get = 0;
        if (method am = object_attr_method(ob, s, &attr, &get))
            return am;
        return as_method(method_false);
    }
    if (kind == CLASS_KIND_BRX && g_obex_brx_bound.load() && g_obex_brx.object_getmethod)
        return (method)call_words(g_obex_brx.object_getmethod, ob, s);
    if (s == syms().free_)
        return as_method(freeobject);
    return zgetfn(ob, s);
}

// Tells which object would run the message: x itself, unless its class has a decorator and neither
// an attribute nor a method of x answers. The decorator's answer is passed on as it is, null
// included.
extern "C" KIV_API void* object_method_direct_getobject(t_object* x, t_symbol* sym)
{
    if (!x || !x->messlist || messlist_kind(x->messlist) != CLASS_KIND_OBEX)
        return x;
    t_class* c = messlist_class(x->messlist);
    t_messlist* dec = class_decorator(c);
    if (!dec)
        return x;
    void* attr = nullptr;
    long get = 0;
    if (object_attr_method(x, sym, &attr, &get))
        return x;
    t_messlist* own = class_mess(c, sym);
    if (own && own->fn)
        return x;
    return call_words(dec->fn, x, sym);
}

// Meant for callers that call the function themselves, so the refusals here return nullfn, which
// can be called, and not null. When a decorator is involved the function belongs to the
// decorator's target, which object_method_direct_getobject returns.
extern "C" KIV_API method object_method_direct_getmethod(t_object* x, t_symbol* sym)
{
    if (!sym) {
        object_warn(nullptr, "trying to call NULL method");
        return as_method(nullfn);
    }
    if (!x || !x->messlist) {
        object_warn(nullptr, "method %s called on invalid object", sym->name);
        return as_method(nullfn);
    }
    if (messlist_kind(x->messlist) != CLASS_KIND_OBEX)
        return egetfn(x, sym);

    t_class* c = messlist_class(x->messlist);
    t_messlist* m = class_mess(c, sym);
    if (m && m->fn)
        return m->fn;
    void* attr = nullptr;
    long get = 0;
    // An accessor expects the attribute as an extra word after the object. A caller holding the
    // bare function would not know to pass it, so the accessor is refused.
    if (object_attr_method(x, sym, &attr, &get)) {
        object_warn(nullptr, "not allowed to get attr method %s with object_method_get",
                    sym->name);
        return as_method(nullfn);
    }
    if (t_messlist* dec = class_decorator(c)) {
        t_object* target = (t_object*)call_words(dec->fn, x, sym);
        return target && target != x ? egetfn(target, sym) : as_method(nullfn);
    }
    // object_method answers this selector from its own fallback and not from a class entry, so
    // there is no method to hand out.
    if (sym == syms().getvalueof)
        object_warn(nullptr, "not allowed to get getvalueof method %s with object_method_get",
                    sym->name);
    return as_method(nullfn);
}

// ---- typed dispatch ----

extern "C" KIV_API t_kiv_err object_method_typed(void* x, t_symbol* s, long ac, t_atom* av,
                                                 t_atom* rv)
{
    if (!av || ac < 0)
        ac = 0;
    // Without a selector the atoms name the message. The atoms "set 5" become selector set with
    // one argument, 5; the atoms "1 2 3" go to ps_list with all three kept.
    if (!s && ac > 0) {
        if (atom_gettype(av) == A_SYM && av->value.w_sym) {
            s = av->value.w_sym;
            ac--;
            av++;
        } else {
            s = ps_list;
        }
    }
    if (!s) {
        // Nothing names the message: the lookups below would read through
        // the null selector.
        if (rv) {
            rv->type = A_NOTHING;
            rv->value.w_long = 0;
        }
        object_warn(nullptr, "trying to call NULL method");
        return -1;
    }
    t_object* ob = (t_object*)x;
    if (!ob || !ob->messlist) {
        object_warn(nullptr, "method %s called on invalid object", s->name);
        return -1;
    }
    return object_method_typedfun(ob, typedmess_lookup(ob, s, 0), s, ac, av, rv);
}

// Returns -1 when the method is absent or can't take atoms, and 0 once a method has been called,
// except that an A_GIMMEBACK method's own error code is passed through. Only such a method is
// given rv; after the others it still holds A_NOTHING.
extern "C" KIV_API t_kiv_err object_method_typedfun(void* x, t_messlist* m, t_symbol* s,
                                                    long ac, t_atom* av, t_atom* rv)
{
    if (rv) {
        rv->type = A_NOTHING;
        rv->value.w_long = 0;
    }
    if (!m || !m->fn)
        return -1;
    if (!av || ac < 0)
        ac = 0;
    // The first argument type decides how the method is called. It is read as unsigned so that
    // codes above 127 don't turn negative in the comparisons.
    unsigned char type = (unsigned char)m->argtypes[0];
    if (type == A_GIMME || (type >= 65 && type <= 68)) {
        // The count is widened to a full word because the callee takes it from a pointer-sized
        // argument. It is not clamped, unlike the count for typedmess_fun.
        call_words(m->fn, x, s, (void*)(t_ptr_int)ac, av);
        return 0;
    }
    // A_CANT marks a method with plain C arguments that atoms can't supply, so calling it from
    // here would give it the wrong parameters.
    if (type == A_CANT)
        return -1;
    if (type == A_GIMMEBACK) {
        if (!rv)
            return -1;
        return (t_kiv_err)(t_ptr_int)call_words(m->fn, x, s, (void*)(t_ptr_int)ac, av, rv);
    }
    typedmess_fun((t_object*)x, m, s, clamp_short(ac), av);
    return 0;
}

// ---- through the class stack ----

extern "C" void object_class_stack_set(t_object* x, t_class* c)
{
    // Threads run their own chains of super calls on one object, so the
    // attribute keeps one value per thread. The lock keeps two first calls
    // from adding it twice, which would free the one the other is using;
    // later calls find it without taking the lock.
    static std::mutex adding;
    if (!object_attr_get(x, syms().class_stack)) {
        std::lock_guard<std::mutex> hold(adding);
        if (!object_attr_get(x, syms().class_stack)) {
            t_object* attr = attribute_threadspecific_new("class_stack", gensym("long"), 0,
                                                          nullptr, nullptr);
            // If the attribute can't be added, it still belongs to this function and is freed
            // here; the class is then not recorded.
            if (!attr || object_addattr(x, attr)) {
                if (attr)
                    object_free(attr);
                return;
            }
        }
    }
    object_attr_setlong(x, syms().class_stack, (t_atom_long)(t_ptr_int)c);
}

extern "C" KIV_API void* object_this_method(void* x, t_symbol* s, ...)
{
    void* w[8];
    va_list ap;
    va_start(ap, s);
    va_words(ap, w, sizeof w / sizeof *w);
    va_end(ap);
    return object_this_method_imp(x, s, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

// Looks the method up from the class whose code is running on this thread, as recorded by
// object_super_method_imp, and not from the object's own class. Attributes and decorators play no
// part.
extern "C" KIV_API void* object_this_method_imp(void* x, void* sym, void* p1, void* p2, void* p3,
                                                void* p4, void* p5, void* p6, void* p7, void* p8)
{
    t_symbol* s = (t_symbol*)sym;
    t_object* ob = (t_object*)x;
    if (!s) {
        object_warn(nullptr, "trying to call NULL method");
        return nullptr;
    }
    if (!ob || !ob->messlist) {
        object_warn(nullptr, "method %s called on invalid object", s->name);
        return nullptr;
    }
    // Zero means that no super call is in progress, so the search starts at the object's own
    // class.
    t_class* c = (t_class*)(t_ptr_int)object_attr_getlong(ob, syms().class_stack);
    if (!c)
        c = object_class(ob);
    t_method_object* mo = class_getmethod_object(c, s);
    if (!mo || !mo->messlist.fn) {
        object_error(ob, "object_this_method: no method for %s", s->name);
        return nullptr;
    }
    void* const words[8] = {p1, p2, p3, p4, p5, p6, p7, p8};
    return object_call_words(mo->messlist.fn, ob, words);
}

extern "C" KIV_API void* object_super_method(void* x, t_symbol* s, ...)
{
    void* w[8];
    va_list ap;
    va_start(ap, s);
    va_words(ap, w, sizeof w / sizeof *w);
    va_end(ap);
    return object_super_method_imp(x, s, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

// Take class C over B over A. The first super call on a C object finds nothing recorded, starts at
// C and runs B's method with B recorded. A super call inside that method finds B and runs A's
// method with A recorded. On return B is put back, and then null.
extern "C" KIV_API void* object_super_method_imp(void* x, void* sym, void* p1, void* p2,
                                                 void* p3, void* p4, void* p5, void* p6,
                                                 void* p7, void* p8)
{
    t_symbol* s = (t_symbol*)sym;
    t_object* ob = (t_object*)x;
    if (!s) {
        object_warn(nullptr, "trying to call NULL method");
        return nullptr;
    }
    if (!ob || !ob->messlist) {
        object_warn(nullptr, "method %s called on invalid object", s->name);
        return nullptr;
    }
    t_class* running = (t_class*)(t_ptr_int)object_attr_getlong(ob, syms().class_stack);
    t_class* base = running ? running : object_class(ob);
    t_class* super = base ? base->c_superclass : nullptr;
    t_method_object* mo = super ? class_getmethod_object(super, s) : nullptr;
    if (!mo || !mo->messlist.fn) {
        object_error(ob, "object_super_method: no super class or method for %s", s->name);
        return nullptr;
    }
    void* const words[8] = {p1, p2, p3, p4, p5, p6, p7, p8};
    // Must come before the call. Otherwise a super call made inside the method would start from
    // the same class again, find the same method and recurse without end.
    object_class_stack_set(ob, super);
    void* result = object_call_words(mo->messlist.fn, ob, words);
    // Puts back what was there before, null for the outermost call. This touches the object after
    // the method returns, so the method must leave it alive.
    object_class_stack_set(ob, running);
    return result;
}

// The first atom is the selector for the object's box and the rest are its arguments: "hidden 1"
// sends hidden with the one atom 1. An absent box or a first atom that is no usable name gives -1.
extern "C" t_kiv_err object_sendbox(t_object* x, t_symbol*, long ac, t_atom* av)
{
    if (ac < 1 || !av || atom_gettype(av) != A_SYM || !av->value.w_sym ||
        !av->value.w_sym->name[0])
        return -1;
    t_object* box = nullptr;
    object_obex_lookup(x, syms().poundB, &box);
    if (!box)
        return -1;
    return object_method_typed(box, av->value.w_sym, ac - 1, av + 1, nullptr);
}

// ---- the class of an object ----

extern "C" KIV_API t_class* object_class(void* x) { return object_class_of(x); }

// Answers ps_ where there is no class or no name, so callers can read the symbol without a null
// check.
extern "C" KIV_API t_symbol* object_classname(void* x)
{
    t_class* c = object_class_of(x);
    return c && c->c_sym ? c->c_sym : ps_;
}

// Symbols are interned, so equal names are the same pointer and no string compare is needed. A
// null name matches nothing.
extern "C" KIV_API long object_classname_compare(void* x, t_symbol* name)
{
    return name && object_classname(x) == name ? 1 : 0;
}

extern "C" KIV_API t_symbol* object_namespace(t_object* x)
{
    t_class* c = object_class(x);
    t_symbol* ns = c ? class_namespace(c) : nullptr;
    return ns ? ns : ps_;
}

extern "C" KIV_API void object_zero(void*) {}

// ---- posting for an object from any thread ----

extern "C" KIV_API void post_sym(void* x, t_symbol* s)
{
    // The text travels as a symbol, so the deferred call needs no copy of a string that the caller
    // might release first.
    if (s)
        defer_medium((t_object*)x, post_sym_deferred, s, 0, nullptr);
}

extern "C" KIV_API void error_sym(void* x, t_symbol* s)
{
    if (s)
        defer_medium((t_object*)x, error_sym_deferred, s, 0, nullptr);
}

// Sorts in place by byte order, so capitals come before small letters: b, a, B becomes B, a, b. An
// empty array counts as success, even with a null pointer.
extern "C" KIV_API t_kiv_err symbolarray_sort(long ac, t_symbol** av)
{
    if (ac <= 0)
        return 0;
    if (!av)
        return -1;
    // A name is needed to place every entry; refuse before changing anything.
    for (long i = 0; i < ac; i++)
        if (!av[i] || !av[i]->name)
            return -1;
    t_linklist* list = linklist_new();
    if (!list)
        return -1;
    // The list must treat its entries as plain data, since symbols are not objects that it could
    // notify or free.
    linklist_flags(list, OBJ_FLAG_DATA);
    for (long i = 0; i < ac; i++)
        linklist_append(list, av[i]);
    linklist_sort(list, symbol_before_or_equal);
    linklist_makearray(list, (void**)av, ac);
    // Chucking releases the list but not its entries, which are the symbols now standing in av.
    linklist_chuck(list);
    return 0;
}
