// message_eval.cpp: evaluating message text (messages separated by commas and
// semicolons, each addressed to the object bound to a receiver symbol, with
// dollar arguments put in) and building one message from native values.

#include <climits>
#include <cstring>

#include "kernel/app_hooks.h"
#include "kernel/creation_internal.h"
#include "kernel/dispatch_internal.h"
#include "kernel/message_text_internal.h"
#include "kernel/post_internal.h"
#include "kernel/symbols_internal.h"
#include "kiv/alerts.h"
#include "kiv/kernel.h"

thread_local CreatorProducts* g_kiv_creator_products = nullptr;

namespace {

enum { kEvalStack = 4096, kAevalStack = 257, kInsertAtoms = 32 };

// The two evaluators share their rules; these are where they differ.
enum class Rules { binbuf, atoms };

bool is_separator(const t_atom& a) { return a.type == A_SEMI || a.type == A_COMMA; }

bool names_argument(t_atom_long n, short argc) { return n >= 1 && n < argc; }

const char* text_of(const t_atom& a) { return attostr((unsigned char)a.type, &a.value); }

// Reads the message text one atom at a time, from an array or a binbuf's
// storage through its cursor.
struct ArraySource {
    const t_atom* atoms;
    long count;
    long next = 0;
    bool read(t_atom* out)
    {
        if (next >= count)
            return false;
        *out = atoms[next++];
        return true;
    }
};

struct BinbufSource {
    void* b;
    long types = 0;
    long values = 0;
    bool read(t_atom* out)
    {
        // Separators carry no value: the cursor leaves it as it was.
        out->value.w_long = 0;
        return b && binbuf_getatom(b, &types, &values, out) == 0;
    }
};

// The object an atom names as a receiver, or null after the message.
t_object* receiver_of(const t_atom& a, short argc, const t_atom* argv)
{
    t_symbol* s = nullptr;
    if (a.type == A_SYM && a.value.w_sym) {
        s = a.value.w_sym;
    } else if (a.type == A_DOLLAR) {
        if (!names_argument(a.value.w_long, argc)) {
            error("%s: argument out of range", text_of(a));
            return nullptr;
        }
        const t_atom& arg = argv[a.value.w_long];
        if (arg.type != A_SYM || !arg.value.w_sym) {
            error("%s: not a symbol", atom_string(&arg));
            return nullptr;
        }
        s = arg.value.w_sym;
    } else if (a.type == A_DOLLSYM) {
        s = getdollsym(a.value.w_sym, argc, const_cast<t_atom*>(argv));
        if (!s) {
            error("%s: argument out of range", text_of(a));
            return nullptr;
        }
    } else {
        error("%s: not a symbol", text_of(a));
        return nullptr;
    }
    if (!s->thing)
        error("%s: no such object", s->name);
    return s->thing;
}

// Old patcher text writes numbers it has no value for as #i1 or #f1.
bool placeholder_of(const t_symbol* s, t_atom* out)
{
    const char* t = s ? s->name : nullptr;
    if (!t || t[0] != '#' || t[2] < '1' || t[2] > '9')
        return false;
    if (t[1] == 'i') {
        atom_setlong(out, 0);
        return true;
    }
    if (t[1] == 'f') {
        atom_setfloat(out, 0.0);
        return true;
    }
    return false;
}

// One atom of a message as it is sent; false for an atom that spoils it.
bool message_atom(const t_atom& a, short argc, const t_atom* argv, Rules rules, t_atom* out)
{
    switch (a.type) {
    case A_LONG:
    case A_FLOAT:
        *out = a;
        return true;
    case A_SYM:
        if (rules == Rules::atoms && placeholder_of(a.value.w_sym, out))
            return true;
        *out = a;
        return true;
    case A_DOLLAR: {
        t_atom_long n = a.value.w_long;
        if (names_argument(n, argc)) {
            *out = argv[n];
            return true;
        }
        char name[32];
        if (rules == Rules::atoms) {
            error("\"$\" variable out of range (%ld)", (long)n);
            snprintf_zero(name, sizeof name, "$%ld", (long)n);
        } else {
            error("\"$\" variable out of range");
            snprintf_zero(name, sizeof name, "$%lld", (long long)n);
        }
        atom_setsym(out, gensym(name));
        return true;
    }
    case A_DOLLSYM:
        if (t_symbol* s = getdollsym(a.value.w_sym, argc, const_cast<t_atom*>(argv))) {
            atom_setsym(out, s);
            return true;
        }
        error(rules == Rules::atoms ? "\"$\" symbol variable out of range"
                                    : "\"$\" variable out of range");
        atom_setsym(out, a.value.w_sym ? a.value.w_sym : ps_);
        return true;
    default:
        if (rules == Rules::atoms)
            error("bad argument (%d)", (int)a.type);
        else
            error("%s: bad argument", text_of(a));
        return false;
    }
}

// A number alone is sent as int or float, numbers followed by more as a
// list; a symbol is the selector of the rest.
void* send_message(t_object* receiver, t_atom* atoms, short n)
{
    const t_atom& first = atoms[0];
    if (first.type == A_LONG || first.type == A_FLOAT) {
        if (n == 1)
            return typedmess(receiver, first.type == A_LONG ? ps_int : ps_float, 1, atoms);
        return typedmess(receiver, ps_list, n, atoms);
    }
    if (first.type == A_SYM && first.value.w_sym)
        return typedmess(receiver, first.value.w_sym, (short)(n - 1), atoms + 1);
    error("badly formed message");
    return nullptr;
}

template <typename Source>
void* evaluate(Source& text, short argc, const t_atom* argv, t_object* receiver,
               t_atom* buffer, long capacity, Rules rules)
{
    if (!argv || argc < 0)
        argc = 0;
    // typedmess takes a short count: a longer message cannot be sent whole.
    if (capacity > SHRT_MAX)
        capacity = SHRT_MAX;
    void* result = nullptr;
    t_atom a;
    bool more = text.read(&a);
    while (more && a.type != A_NOTHING) {
        if (a.type == A_COMMA) {
            more = text.read(&a);
            continue;
        }
        if (a.type == A_SEMI) {
            receiver = nullptr;
            more = text.read(&a);
            continue;
        }
        bool spoiled = false;
        if (!receiver) {
            receiver = receiver_of(a, argc, argv);
            spoiled = !receiver;
            more = text.read(&a);
        }
        long n = 0;
        bool overflow = false;
        for (; more && a.type != A_NOTHING && !is_separator(a); more = text.read(&a)) {
            if (spoiled || overflow)
                continue;
            if (n >= capacity) {
                app_hooks::ouchstring_text("Message stack overflow");
                overflow = true;
                continue;
            }
            spoiled = !message_atom(a, argc, argv, rules, &buffer[n]);
            n++;
        }
        if (!spoiled && !overflow && n > 0) {
            result = send_message(receiver, buffer, (short)n);
            if (result && receiver == &g_kiv_qnewobj && g_kiv_creator_products)
                g_kiv_creator_products->made.push_back(static_cast<t_object*>(result));
        }
    }
    return result;
}

}  // namespace

extern "C" void* eval_internal(void* b, short argc, t_atom* argv, t_object* receiver,
                               t_atom* buffer, long capacity)
{
    if (!buffer || capacity <= 0)
        return nullptr;
    BinbufSource text{b};
    return evaluate(text, argc, argv, receiver, buffer, capacity, Rules::binbuf);
}

extern "C" void* eval(void* b, short argc, t_atom* argv, t_object* receiver)
{
    t_atom stack[kEvalStack];
    return eval_internal(b, argc, argv, receiver, stack, kEvalStack);
}

extern "C" void* aeval(long ac, t_atom* av, short argc, t_atom* argv, t_object* receiver)
{
    if (!av || ac <= 0)
        return nullptr;
    // The buffer holds one atom more than the text; only long texts take the
    // heap.
    t_atom stack[kAevalStack];
    t_atom* buffer = stack;
    if (ac + 1 > kAevalStack) {
        buffer = (t_atom*)sysmem_newptr((long)sizeof(t_atom) * (ac + 1));
        if (!buffer)
            return nullptr;
    }
    ArraySource text{av, ac};
    void* result = evaluate(text, argc, argv, receiver, buffer, ac + 1, Rules::atoms);
    if (buffer != stack)
        sysmem_freeptr(buffer);
    return result;
}

extern "C" t_symbol* getdollsym(t_symbol* s, short argc, t_atom* argv)
{
    if (argc <= 0 || !argv || !s || !s->name)
        return nullptr;
    // Only a digit names an argument: any other first character would be
    // taken as a far index into the arguments.
    char d = s->name[0];
    if (d < '0' || d > '9' || d - '0' >= argc)
        return nullptr;
    return gensym_join(atom_string(&argv[d - '0']), s->name + 1);
}

// ---- building a message from native values ----

extern "C" long atoms_fromtypes(const char* types, va_list args, t_atom* out, long max)
{
    long n = 0;
    for (const char* t = types; t && *t && n < max; t++) {
        switch (*t) {
        case 'l':
            atom_setlong(&out[n++], va_arg(args, int));
            break;
        case 'f':
            atom_setfloat(&out[n++], (double)(float)va_arg(args, double));
            break;
        case 's':
            atom_setsym(&out[n++], va_arg(args, t_symbol*));
            break;
        case 'o':
            atom_setobj(&out[n++], va_arg(args, void*));
            break;
        default:
            break;
        }
    }
    return n;
}

extern "C" long binbuf_valistinsert(void* b, const char* types, va_list args)
{
    t_atom atoms[kInsertAtoms];
    long n = atoms_fromtypes(types, args, atoms, kInsertAtoms);
    return binbuf_insert(b, nullptr, (short)n, atoms);
}

extern "C" KIV_API long binbuf_vinsert(void* b, const char* types, ...)
{
    va_list args;
    va_start(args, types);
    long result = binbuf_valistinsert(b, types, args);
    va_end(args);
    return result;
}
