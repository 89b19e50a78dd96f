// pending.cpp: stands in for attribute access, attributes of attributes,
// dictionaries and the string object until they are built. Long values set on
// objects are kept per thread, and no dictionary can be made.

#include "object/pending.h"

#include <map>
#include <utility>

#include "kernel/symbols_internal.h"








extern "C" t_max_err object_addattr_parse(t_object*, const char*, const char*, long,
                                          const char*)
{
    return -1;
}

extern "C" t_max_err object_addattr_format(t_object*, const char*, const char*, long,
                                           const char*, ...)
{
    return -1;
}



extern "C" t_symbol* attr_style_get(t_object*) { return nullptr; }

namespace {

// Until attributes exist, long values set on objects are kept per thread, as
// the thread-specific "class_stack" of super calls needs. A value set back to
// 0 is forgotten, so a freed object leaves nothing behind once its calls end.
std::map<std::pair<void*, t_symbol*>, t_atom_long>& pending_long_values()
{
    thread_local std::map<std::pair<void*, t_symbol*>, t_atom_long> values;
    return values;
}

}  // namespace

extern "C" t_max_err object_attr_setlong(void* x, t_symbol* s, t_atom_long value)
{
    if (!x || !s)
        return -2;
    if (value)
        pending_long_values()[{x, s}] = value;
    else
        pending_long_values().erase({x, s});
    return 0;
}

extern "C" t_atom_long object_attr_getlong(void* x, t_symbol* s)
{
    auto& values = pending_long_values();
    auto found = values.find({x, s});
    return found == values.end() ? 0 : found->second;
}


extern "C" long attr_args_offset(short ac, t_atom* av)
{
    for (short i = 0; i < ac; i++)
        if (av[i].type == A_SYM && av[i].value.w_sym->name[0] == '@')
            return i;
    return ac;
}

extern "C" void attr_args_dictionary(struct _dictionary*, short, t_atom*) {}



extern "C" struct _dictionary* dictionary_clone(struct _dictionary*) { return nullptr; }

extern "C" struct _dictionary* dictionary_new(void) { return nullptr; }

extern "C" t_max_err dictionary_copyunique_defaults(struct _dictionary*, struct _dictionary*)
{
    return -1;
}

extern "C" t_max_err dictionary_appendobject_flags(struct _dictionary*, t_symbol*, t_object*,
                                                   long)
{
    return -1;
}

extern "C" const char* string_getptr(void*) { return ""; }

// ---- atom utilities, dictionaries of attribute values (attribute dispatch) ----
#include <cstdlib>

// Words split at blanks: integers, then floats, else symbols. Enough for
// lists of names and numbers until the message-text reader is used here.
extern "C" t_max_err atom_setparse(long* ac, t_atom** av, const char* parsestr)
{
    if (!ac || !av)
        return -2;
    bool supplied = *ac > 0 && *av;
    long capacity = supplied ? *ac : 0;
    long n = 0;
    for (const char* p = parsestr; p && *p;) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
            p++;
        if (!*p)
            break;
        while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
            p++;
        n++;
    }
    if (!supplied) {
        *av = n ? (t_atom*)sysmem_newptr(sizeof(t_atom) * n) : nullptr;
        if (n && !*av) {
            *ac = 0;
            return 0;
        }
        capacity = n;
    }
    long written = 0;
    for (const char* p = parsestr; p && *p && written < capacity;) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
            p++;
        if (!*p)
            break;
        char word[2048];
        size_t len = 0;
        while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') {
            if (len + 1 < sizeof word)
                word[len++] = *p;
            p++;
        }
        word[len] = 0;
        char* end = nullptr;
        long long l = strtoll(word, &end, 10);
        if (end != word && !*end) {
            atom_setlong(*av + written++, l);
            continue;
        }
        double d = strtod(word, &end);
        if (end != word && !*end)
            atom_setfloat(*av + written++, d);
        else
            atom_setsym(*av + written++, gensym(word));
    }
    *ac = written;
    return 0;
}

extern "C" struct _dictionary* dictionary_prototypefromclass(t_class*) { return nullptr; }

extern "C" t_max_err dictionary_appendattribute(struct _dictionary*, t_symbol*, t_symbol*,
                                                t_object*)
{
    return -1;
}

// ---- formatted atoms and atom text; UTF-8 counting (attributes) ----
#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

#include "kernel/pending.h"
#include "kernel/strings_internal.h"

// Only the single-value letters c l x d f s z o; any other letter is skipped.
extern "C" t_max_err atom_setformat(long* ac, t_atom** av, const char* fmt, ...)
{
    if (!ac || !av)
        return -2;
    bool caller = *ac > 0 && *av;
    long capacity = caller ? *ac : 2048;
    t_atom local[64];
    t_atom* out = caller ? *av : local;
    if (!caller && capacity > 64)
        capacity = 64;
    long n = 0;
    va_list ap;
    va_start(ap, fmt);
    for (const char* p = fmt; p && *p && n < capacity; p++) {
        switch (*p) {
        case 'c':
        case 'l':
            atom_setlong(out + n++, va_arg(ap, int));
            break;
        case 'x':
            atom_setlong(out + n++, va_arg(ap, t_atom_long));
            break;
        case 'd':
        case 'f':
            atom_setfloat(out + n++, va_arg(ap, double));
            break;
        case 's':
            atom_setsym(out + n++, va_arg(ap, t_symbol*));
            break;
        case 'z': {
            const char* text = va_arg(ap, const char*);
            atom_setsym(out + n++, gensym(text ? text : "<NULL>"));
            break;
        }
        case 'o':
            atom_setobj(out + n++, va_arg(ap, void*));
            break;
        default:
            break;
        }
    }
    va_end(ap);
    if (!caller && n) {
        *av = (t_atom*)sysmem_newptr((unsigned long)n * sizeof(t_atom));
        if (!*av) {
            *ac = n;
            return -4;
        }
        memcpy(*av, local, (size_t)n * sizeof(t_atom));
    }
    *ac = n;
    return 0;
}

// Blank-separated plain texts; the flags are not looked at.
extern "C" t_max_err atom_gettext(long ac, t_atom* av, long* textsize, char** text, long)
{
    if (!textsize || !text)
        return -1;
    std::string out;
    if (ac < 0 || (ac && !av))
        return -1;
    for (long i = 0; i < ac; i++) {
        char item[512];
        switch (av[i].type) {
        case A_LONG:
            snprintf(item, sizeof item, "%lld", (long long)av[i].value.w_long);
            break;
        case A_FLOAT:
            snprintf(item, sizeof item, "%f", av[i].value.w_float);
            truncate_zeros(item);
            break;
        case A_SYM:
            snprintf(item, sizeof item, "%s", av[i].value.w_sym ? av[i].value.w_sym->name
                                                               : "<unknown>");
            break;
        default:
            snprintf(item, sizeof item, "%s", atom_string(av + i));
            break;
        }
        if (i)
            out += ' ';
        out += item;
    }
    if (*text && *textsize > 0) {
        size_t copied = std::min(out.size(), (size_t)*textsize - 1);
        memcpy(*text, out.data(), copied);
        (*text)[copied] = 0;
        return 0;
    }
    *text = sysmem_newptr((unsigned long)out.size() + 1);
    if (!*text) {
        *textsize = 0;
        return -1;
    }
    memcpy(*text, out.c_str(), out.size() + 1);
    *textsize = (long)out.size() + 1;
    return 0;
}
// string object: none can be made until the string class exists.
extern "C" void* string_new(const char*) { return nullptr; }
