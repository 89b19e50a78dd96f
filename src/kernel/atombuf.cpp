// atombuf.cpp: the counted atom block that holds an object box's text, its
// conversions to and from message text, argument substitution, evaluation
// and the copy that survives being saved.

#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/atombuf_internal.h"
#include "kernel/binbuf_internal.h"
#include "kernel/dispatch_internal.h"
#include "kernel/message_text_internal.h"
#include "kernel/post_internal.h"
#include "kiv/binbuf.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"

namespace {

// Texts are read in batches of this many atoms.
constexpr long kBatch = TEXT_SCRATCH_ATOMS;
// Evaluation passes at most this many caller arguments after argument 0.
constexpr long kMaxEvalArgs = 19;

size_t block_size(long count)
{
    long room = count > 0 ? count : 1;
    return sizeof(t_atom_long) + sizeof(t_atom) * static_cast<size_t>(room);
}

t_atombuf* block_new(long count)
{
    if (count < 0)
        count = 0;
    auto* x = reinterpret_cast<t_atombuf*>(sysmem_newptrclear(block_size(count)));
    if (x)
        x->a_argc = count;
    return x;
}

void convert_symbol(t_atom* a)
{
    if (a->type != A_SYM || !a->value.w_sym)
        return;
    const char* name = a->value.w_sym->name;
    if (name[0] == '$') {
        dollarprocess(name, a);
    } else if (name[0] == ';' || name[0] == ',') {
        a->type = name[0] == ';' ? A_SEMI : A_COMMA;
        a->value.w_long = 0;
    } else {
        unslash(&a->value.w_sym);
    }
}

// A block of the first atoms then the second, the new ones converted; the
// old block freed. Leaves *x as it was when memory runs out.
void combine(t_atombuf** x, const t_atom* first, long nfirst, const t_atom* second, long nsecond,
             long convertfrom, long convertcount)
{
    if (!x)
        return;
    if (nfirst < 0)
        nfirst = 0;
    if (nsecond < 0)
        nsecond = 0;
    t_atombuf* made = block_new(nfirst + nsecond);
    if (!made)
        return;
    if (nfirst && first)
        std::memcpy(made->a_argv, first, sizeof(t_atom) * static_cast<size_t>(nfirst));
    if (nsecond && second)
        std::memcpy(made->a_argv + nfirst, second, sizeof(t_atom) * static_cast<size_t>(nsecond));
    if (convertcount > 0)
        atombuf_set(made, convertfrom, convertcount);
    if (*x)
        atombuf_free(*x);
    *x = made;
}

// The escaped name, or the name itself when it needs no escape.
const char* escaped(const char* name, long flags, char* buffer)
{
    if (slash_flags(buffer, name, flags))
        return buffer;
    std::snprintf(buffer, READATOM_BUFSIZE, "%s", name);
    return buffer;
}

}  // namespace

extern "C" KIV_API t_atombuf* atombuf_new(long argc, t_atom* argv)
{
    t_atombuf* x = block_new(argc);
    if (x && argv && x->a_argc > 0)
        std::memcpy(x->a_argv, argv, sizeof(t_atom) * static_cast<size_t>(x->a_argc));
    return x;
}

extern "C" KIV_API void atombuf_free(t_atombuf* x)
{
    if (x)
        sysmem_freeptr(x);
}

extern "C" KIV_API short atombuf_count(t_atombuf* x)
{
    return x ? static_cast<short>(x->a_argc) : 0;
}

extern "C" KIV_API short atombuf_next(t_atombuf* x, long* index, t_atom* out)
{
    if (!x || !index || *index < 0 || *index >= x->a_argc)
        return 1;
    if (out)
        *out = x->a_argv[*index];
    (*index)++;
    return 0;
}

extern "C" KIV_API short atombuf_firstatom(t_atombuf* x, t_atom* out)
{
    if (!x || x->a_argc <= 0)
        return 1;
    if (out)
        *out = x->a_argv[0];
    return 0;
}

extern "C" KIV_API void atombuf_subst(t_atombuf* x, t_atom* a, long index)
{
    if (x && a && index >= 0 && index < x->a_argc)
        x->a_argv[index] = *a;
}

extern "C" KIV_API long atombuf_misc(t_atombuf* x)
{
    if (!x || x->a_argc <= 0)
        return 0;
    long bits = 0;
    const t_atom& first = x->a_argv[0];
    if (first.type == A_SYM && (first.value.w_sym == gensym("patcher") || first.value.w_sym == gensym("p")))
        bits |= 1;
    for (long i = 0; i + 1 < x->a_argc; i++) {
        if (x->a_argv[i].type == A_SEMI || x->a_argv[i].type == A_COMMA) {
            bits |= 2;
            break;
        }
    }
    return bits;
}

extern "C" KIV_API void atombuf_set(t_atombuf* x, long index, long count)
{
    if (!x)
        return;
    if (index == 0 && count == 0)
        count = static_cast<long>(x->a_argc);
    if (index < 0)
        index = 0;
    long end = index + count;
    if (end > x->a_argc)
        end = static_cast<long>(x->a_argc);
    for (long i = index; i < end; i++)
        convert_symbol(&x->a_argv[i]);
}

extern "C" KIV_API void atombuf_append(t_atombuf** x, t_symbol*, long argc, t_atom* argv)
{
    if (!x)
        return;
    long old = *x ? static_cast<long>((*x)->a_argc) : 0;
    combine(x, *x ? (*x)->a_argv : nullptr, old, argv, argc, old, argc);
}

extern "C" KIV_API void atombuf_prepend(t_atombuf** x, t_symbol*, long argc, t_atom* argv)
{
    if (!x)
        return;
    long old = *x ? static_cast<long>((*x)->a_argc) : 0;
    combine(x, argv, argc, *x ? (*x)->a_argv : nullptr, old, 0, argc);
}

extern "C" KIV_API void atombuf_replace(t_atombuf** x, t_symbol*, long argc, t_atom* argv)
{
    combine(x, argv, argc, nullptr, 0, 0, argc);
}

extern "C" void atombuf_text_flags(t_atombuf** x, char** text, long size, long flags)
{
    if (!x)
        return;
    if (*x)
        atombuf_free(*x);
    *x = nullptr;
    // Every box of a load reads its text: the thread's own buffers spare
    // the allocator two large blocks each time.
    char* token = text_scratch(TEXT_SCRATCH_READ_TOKEN);
    auto* batch = text_scratch_atoms();
    // Every batch is kept: a long text stays whole rather than keeping
    // only its last batch of atoms. The block's room doubles as it fills,
    // so a text of millions of atoms is copied a few times, not once for
    // every batch.
    t_atombuf* made = nullptr;
    long room = 0;
    long count = 0;
    long pos = 0;
    bool more = token && batch && text && *text;
    while (more) {
        long n = 0;
        while (n < kBatch && readatom_flags(token, text, &pos, size, &batch[n], static_cast<int>(flags)))
            n++;
        more = n == kBatch;
        if (n == 0)
            break;
        if (count + n > room) {
            // A text of one batch, as nearly every box's is, gets its block
            // at its size; a longer one doubles its room as it grows.
            long want = room ? 2 * room : more ? 2 * kBatch : n;
            while (want < count + n)
                want *= 2;
            t_atombuf* grown = block_new(want);
            if (!grown)
                break;  // out of memory: keep what was read so far
            if (made) {
                std::memcpy(grown->a_argv, made->a_argv, sizeof(t_atom) * static_cast<size_t>(count));
                atombuf_free(made);
            }
            made = grown;
            room = want;
        }
        std::memcpy(made->a_argv + count, batch, sizeof(t_atom) * static_cast<size_t>(n));
        count += n;
    }
    if (made) {
        made->a_argc = count;
        // The spare room goes back: boxes keep their text as long as they live.
        if (room > count)
            if (auto* fitted = reinterpret_cast<t_atombuf*>(sysmem_resizeptr(made, block_size(count))))
                made = fitted;
    }
    *x = made ? made : block_new(0);
}

extern "C" KIV_API void atombuf_text(t_atombuf** x, char** text, long size)
{
    atombuf_text_flags(x, text, size, 0);
}

extern "C" short atombuf_totext_flags(t_atombuf* x, char** text, long* size, long flags)
{
    if (!text) {
        if (size)
            *size = 0;
        return 1;
    }
    long count = x ? static_cast<long>(x->a_argc) : 0;
    auto fail = [&]() -> short {
        sysmem_resizehandle(text, 1);
        if (size)
            *size = 0;
        return 1;
    };
    if (sysmem_resizehandle(text, count * 4) != 0)
        return fail();
    t_message_writer w;
    for (long i = 0; i < count; i++)
        message_writer_add(&w, &x->a_argv[i], flags);
    const std::string& out = w.out;
    long length = static_cast<long>(out.size());
    if (sysmem_handlesize(text) < length && sysmem_resizehandle(text, length) != 0)
        return fail();
    if (length)
        std::memcpy(*text, out.data(), out.size());
    if (sysmem_handlesize(text) != length && sysmem_resizehandle(text, length) != 0)
        return fail();
    if (size)
        *size = length;
    return 0;
}

extern "C" KIV_API short atombuf_totext(t_atombuf* x, char** text, long* size)
{
    return atombuf_totext_flags(x, text, size, 0);
}

extern "C" KIV_API void* atombuf_eval(t_atombuf* x, long ac, t_atom* av, t_object* receiver)
{
    if (!x || x->a_argc <= 0)
        return nullptr;
    if (ac <= 0 || !av)
        return aeval(static_cast<long>(x->a_argc), x->a_argv, 0, nullptr, receiver);
    if (ac > kMaxEvalArgs)
        ac = kMaxEvalArgs;
    // Argument 0 is a long 0 so that the caller's first atom is "$1".
    t_atom args[kMaxEvalArgs + 1];
    atom_setlong(&args[0], 0);
    std::memcpy(args + 1, av, sizeof(t_atom) * static_cast<size_t>(ac));
    return aeval(static_cast<long>(x->a_argc), x->a_argv, static_cast<short>(ac + 1), args, receiver);
}

extern "C" short atombuf_replaceargs(t_atombuf* x, long argc, t_atom* argv, char lead, char keepmissing)
{
    if (!x)
        return 0;
    short changed = 0;
    for (long i = 0; i < x->a_argc; i++)
        if (atom_replacearg(&x->a_argv[i], argc, argv, lead, keepmissing, 0))
            changed = 1;
    return changed;
}

extern "C" KIV_API short atombuf_replacepoundargs(t_atombuf* x, long argc, t_atom* argv)
{
    return atombuf_replaceargs(x, argc, argv, '#', 0);
}

extern "C" KIV_API void atombuf_save(t_atombuf* x, t_atom* out, long count)
{
    if (!x || !out)
        return;
    if (count > x->a_argc)
        count = static_cast<long>(x->a_argc);
    for (long i = 0; i < count; i++) {
        const t_atom& a = x->a_argv[i];
        // Escaping at most doubles a name; the buffer lives on the heap.
        std::string scratch(a.type == A_SYM || a.type == A_DOLLSYM
                                ? 2 * std::strlen(a.value.w_sym ? a.value.w_sym->name : "") + 32
                                : 32,
                            '\0');
        char* buf = &scratch[0];
        switch (a.type) {
        case A_LONG:
        case A_FLOAT:
            out[i] = a;
            break;
        case A_SYM:
            out[i] = a;
            if (a.value.w_sym && slash(buf, a.value.w_sym->name))
                atom_setsym(&out[i], gensym(buf));
            break;
        case A_SEMI:
            atom_setsym(&out[i], gensym(";"));
            break;
        case A_COMMA:
            atom_setsym(&out[i], gensym(","));
            break;
        case A_DOLLAR:
            std::snprintf(buf, scratch.size(), "$%lld", static_cast<long long>(a.value.w_long));
            atom_setsym(&out[i], gensym(buf));
            break;
        case A_DOLLSYM: {
            std::string text = "$";
            text += escaped(a.value.w_sym ? a.value.w_sym->name : "", 0, buf);
            atom_setsym(&out[i], gensym(text.c_str()));
            break;
        }
        default:
            break;  // objects do not survive saving; the slot stays as it was
        }
    }
}

extern "C" t_atombuf* atombuf_frombinbuf(void* b, long typeoffset, long valueoffset, long skip)
{
    auto* bb = static_cast<t_binbuf*>(b);
    if (!bb)
        return nullptr;
    long most = bb->b_count - (skip > 0 ? skip : 0);
    if (most < 0)
        most = 0;
    t_atombuf* x = block_new(most);
    if (!x)
        return nullptr;
    long n = 0;
    t_atom a;
    while (n < most && binbuf_getatom(bb, &typeoffset, &valueoffset, &a) == 0)
        x->a_argv[n++] = a;
    x->a_argc = n;
    return x;
}

extern "C" long atombuf_gethandle(long argc, t_atom* argv, t_handle* h, long* count, t_symbol* s)
{
    if (!argv || argc <= 0 || argv[0].type != A_SYM || argv[0].value.w_sym != s)
        return 1;
    long n = 0;
    while (n < argc - 1 && argv[n + 1].type == A_LONG)
        n++;
    if (n < argc - 1)
        warn("extra baggage after %s", s ? s->name : "");
    t_handle made = sysmem_newhandle(static_cast<long>(sizeof(t_atom_long)) * n);
    if (!made)
        return -1;
    auto* values = reinterpret_cast<t_atom_long*>(*made);
    for (long i = 0; i < n; i++)
        values[i] = argv[i + 1].value.w_long;
    if (h)
        *h = made;
    else
        sysmem_freehandle(made);
    if (count)
        *count = n;
    return 0;
}
