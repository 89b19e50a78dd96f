// dictionary_text.cpp: dictionaries to and from text: @-argument text, box
// text, JSON blobs, new boxes made from dictionaries, and the dump.

#include "object/dictionary_internal.h"

#include <cstdio>
#include <cstring>

#include "kernel/strings_internal.h"
#include "kiv/atom_format.h"
#include "kiv/atomarray.h"
#include "kiv/attr_access.h"
#include "object/json_internal.h"

namespace {

// Size of the stack buffers in which dictionary_vsprintf and dictionary_fromboxtext build their
// text before it is parsed. Text that does not fit is cut rather than refused.
constexpr size_t kTextBytes = 4096;

// Takes over box whatever happens: a failing path frees it, and otherwise it goes with the
// wrapper. A null box passes through as null, so callers can hand in the result of a dictionary
// builder without checking it first.
t_object* new_box(t_object* patcher, t_dictionary* box)
{
    if (!box)
        return nullptr;
    t_dictionary* wrapper = dictionary_new();
    if (!wrapper) {
        object_free(box);
        return nullptr;
    }
    static t_symbol* const boxkey = gensym("box");
    // Once the append succeeds the wrapper owns box, and freeing the wrapper further down releases
    // both. Until then they are separate, so the failing branch has to free each of them.
    if (dictionary_appenddictionary(wrapper, boxkey, (t_object*)box)) {
        object_free(box);
        object_free(wrapper);
        return nullptr;
    }
    t_object* made = newobject_fromdictionary(patcher, wrapper);
    object_free(wrapper);
    return made;
}

// ---- the dump ----

void dump_line(long log, const char* format, ...) KIV_FORMAT(2, 3);

void dump_line(long log, const char* format, ...)
{
    // A line longer than this buffer is cut. cpost needs the newline written out, while post is
    // called without one.
    char line[2048];
    va_list ap;
    va_start(ap, format);
    vsnprintf_zero(line, sizeof line, format, ap);
    va_end(ap);
    if (log)
        cpost("%s\n", line);
    else
        post("%s", line);
}

void dump_dictionary(t_dictionary* d, long recurse, long log);

void dump_atomarray(t_object* aa, long recurse, long log)
{
    long ac = 0;
    t_atom* av = nullptr;
    atomarray_getatoms((t_atomarray*)aa, &ac, &av);
    dump_line(log, "-> atomarray (%ld items)", ac);
    for (long i = 0; i < ac; i++) {
        dump_line(log, "%ld: %s", i, atom_string(av + i));
        // Only dictionaries among the items are opened. An atomarray inside an atomarray shows as
        // its own item line and is not entered. There is no test of recurse here because
        // dump_entry comes this way only when it is set.
        if (atomisdictionary(av + i)) {
            dump_line(log, "--begin--");
            dump_dictionary((t_dictionary*)av[i].value.w_obj, recurse, log);
            dump_line(log, "--end--");
        }
    }
}

struct DumpWalk {
    long recurse;
    long log;
};

// Callback for dictionary_funall, run once per entry. arg points to the DumpWalk on the stack of
// dump_dictionary, so it must not be kept after the walk.
void dump_entry(void* item, void* arg)
{
    auto* e = (t_dictionary_entry*)item;
    auto* walk = (DumpWalk*)arg;
    dump_line(walk->log, "key: %s, type %ld, value %s", e->de_key->name, (long)e->de_value.type,
              atom_string(&e->de_value));
    if (!walk->recurse)
        return;
    if (atomisdictionary(&e->de_value)) {
        dump_line(walk->log, "--begin--");
        dump_dictionary((t_dictionary*)e->de_value.value.w_obj, walk->recurse, walk->log);
        dump_line(walk->log, "--end--");
    } else if (atomisatomarray(&e->de_value)) {
        dump_atomarray(e->de_value.value.w_obj, walk->recurse, walk->log);
    }
}

void dump_dictionary(t_dictionary* d, long recurse, long log)
{
    DumpWalk walk = {recurse, log};
    dictionary_funall(d, (method)dump_entry, &walk);
}

}  // namespace

// ---- @-argument text ----

extern "C" t_dictionary* dictionary_fromtext(const char* text)
{
    t_dictionary* d = dictionary_new();
    if (!d)
        return nullptr;
    long ac = 0;
    t_atom* av = nullptr;
    atom_setparse(&ac, &av, text);
    // The count is passed as a short: 40000 atoms cast without the clamp would become -25536, so
    // atoms past 32767 are dropped instead. Text that gives no atoms skips this step and yields an
    // empty dictionary, not null.
    if (ac > 0 && av)
        attr_args_dictionary(d, (short)(ac > 32767 ? 32767 : ac), av);
    if (av)
        sysmem_freeptr(av);
    return d;
}

extern "C" t_dictionary* dictionary_vsprintf(const char* fmt, va_list args)
{
    char text[kTextBytes];
    vsnprintf_zero(text, sizeof text, fmt ? fmt : "", args);
    return dictionary_fromtext(text);
}

extern "C" KIV_API t_dictionary* dictionary_sprintf(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    t_dictionary* d = dictionary_vsprintf(fmt, ap);
    va_end(ap);
    return d;
}

extern "C" t_dictionary* dictionary_fromboxtext(const char* boxtext)
{
    if (!boxtext)
        boxtext = "";
    char text[kTextBytes];
    // Such text already names its class and arguments: newobj @text "abc" becomes @kivclass newobj
    // @text "abc". Any other text is taken as the contents of a newobj box and has to be quoted.
    if (!strncmp(boxtext, "newobj", 6)) {
        snprintf(text, sizeof text, "@kivclass %s", boxtext);
        return dictionary_fromtext(text);
    }
    // The box text becomes one quoted word; the closing quote and the
    // terminator always fit after the 4,094 bytes.
    const size_t limit = kTextBytes - 2;
    // n starts at 24, the length of this prefix, which leaves 4070 bytes for the box text together
    // with the backslashes added to it.
    size_t n = (size_t)snprintf(text, sizeof text, "@kivclass newobj @text \"");
    for (const char* p = boxtext; *p; p++) {
        // A quote is counted with its backslash, so the cut at the limit cannot fall between the
        // two. A lone added backslash would escape the closing quote.
        size_t need = *p == '"' ? 2 : 1;
        if (n + need > limit)
            break;
        if (*p == '"')
            text[n++] = '\\';
        text[n++] = *p;
    }
    text[n++] = '"';
    text[n] = 0;
    return dictionary_fromtext(text);
}

// ---- new boxes ----

extern "C" KIV_API t_object* newobject_fromdictionary(t_object* patcher, t_dictionary* d)
{
    if (!patcher || !d)
        return nullptr;
    static t_symbol* const newobject = gensym("newobject");
    t_atom arg;
    atom_setobj(&arg, d);
    t_atom result;
    // Preset to a null object, so a method that reports success without setting a result makes
    // this function return null instead of reading an unset atom.
    atom_setobj(&result, nullptr);
    if (object_method_typed(patcher, newobject, 1, &arg, &result))
        return nullptr;
    return result.type == A_OBJ ? result.value.w_obj : nullptr;
}

extern "C" KIV_API t_object* newobject_sprintf(t_object* patcher, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    t_dictionary* box = dictionary_vsprintf(fmt, ap);
    va_end(ap);
    return new_box(patcher, box);
}

extern "C" t_object* newobject_fromboxtext(t_object* patcher, const char* boxtext)
{
    return new_box(patcher, dictionary_fromboxtext(boxtext));
}

// ---- JSON ----

extern "C" t_kiv_err dictionary_serializeblob(t_dictionary* d, t_handle* out)
{
    if (!d || !out)
        return -1;
    t_jsonwriter* writer = jsonwriter_new();
    if (!writer)
        return -1;
    jsonwriter_writedictionary(writer, (t_object*)d);
    t_handle h = nullptr;
    jsonwriter_getoutput(writer, &h);
    // The handle must be detached before the writer is freed, since from here on it belongs to the
    // caller through *out.
    jsonwriter_detachoutput(writer, 1);
    object_free(writer);
    *out = h;
    return h ? 0 : -1;
}

// The length is ignored, so text must end with a terminator. On a parse error d keeps its old
// contents.
extern "C" t_kiv_err dictionary_deserializeblob(t_dictionary* d, long, const char* text)
{
    if (!d || !text)
        return -1;
    t_jsonreader* reader = jsonreader_new();
    if (!reader)
        return -1;
    t_atom result;
    atom_setobj(&result, nullptr);
    t_kiv_err err = jsonreader_parse(reader, text, &result);
    object_free(reader);
    if (err)
        return err;
    if (atomisdictionary(&result)) {
        // Trade containers: this dictionary takes the reader's (read-only)
        // ones and the parsed one leaves with the old contents.
        auto* parsed = (t_dictionary*)result.value.w_obj;
        // The table and the list must change hands together: the table only points at entries
        // which the list owns, so swapping just one would leave keys leading to entries that die
        // with parsed. Entry pointers taken from d before this call are no longer valid after it.
        t_hashtab* entries = d->d_entries;
        t_linklist* order = d->d_order;
        d->d_entries = parsed->d_entries;
        d->d_order = parsed->d_order;
        parsed->d_entries = entries;
        parsed->d_order = order;
        object_free(parsed);
    } else if (result.type == A_OBJ && result.value.w_obj) {
        // JSON whose top level is some other object leaves d as it was. The object is freed here
        // because nothing else holds it, and the return value is still 0.
        object_free(result.value.w_obj);
    }
    return err;
}

extern "C" t_dictionary* dictionary_fromjson(const char* text)
{
    if (!text)
        return nullptr;
    t_jsonreader* reader = jsonreader_new();
    if (!reader)
        return nullptr;
    t_atom result;
    atom_setobj(&result, nullptr);
    t_kiv_err err = jsonreader_parse(reader, text, &result);
    object_free(reader);
    if (err)
        return nullptr;
    // The parsed dictionary passes to the caller, who has to free it. Null stands for missing
    // text, a parse error and a top level that is not a dictionary alike.
    if (atomisdictionary(&result))
        return (t_dictionary*)result.value.w_obj;
    if (result.type == A_OBJ && result.value.w_obj)
        object_free(result.value.w_obj);
    return nullptr;
}

// ---- the dump ----

extern "C" KIV_API void dictionary_dump(t_dictionary* d, long recurse, long log)
{
    if (d)
        dump_dictionary(d, recurse, log);
}
