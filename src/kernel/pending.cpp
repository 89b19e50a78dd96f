// pending.cpp: stands in for the scheduler, queues, inlets and outlets until
// they are built, doing the least the built modules rely on.

#include "kernel/pending.h"

#include <chrono>

#include "kernel/inlets_internal.h"

// ---- binbuf ----
// No binbuf holds anything yet: every cursor is at the end, nothing is kept.

extern "C" short binbuf_getatom(void*, long*, long*, t_atom*) { return 1; }

extern "C" long binbuf_insert(void*, t_symbol*, short, t_atom*) { return -1; }

// ---- message text: the text of one atom ----

#include <cstdio>
#include <cstring>

namespace {

const char* atom_text_of(unsigned char type, const void* value, bool evaluator)
{
    static thread_local char text[2][32768];
    char* out = text[evaluator ? 1 : 0];
    union word w;
    if (value)
        std::memcpy(&w, value, sizeof w);
    else
        w.w_long = 0;
    switch (type) {
    case A_NOTHING:
        return "(end)";
    case A_LONG:
        std::snprintf(out, sizeof text[0], "%lld", (long long)w.w_long);
        return out;
    case A_FLOAT:
        if (evaluator)
            return "?";
        std::snprintf(out, sizeof text[0], "%.2f", w.w_float);
        return out;
    case A_SYM:
        std::snprintf(out, sizeof text[0], "%s", w.w_sym ? w.w_sym->name : "");
        return out;
    case A_OBJ:
        if (!w.w_obj && !evaluator)
            return "NULL";
        std::snprintf(out, sizeof text[0], "%s", object_classname(w.w_obj)->name);
        return out;
    case A_SEMI:
        return ";";
    case A_COMMA:
        return ",";
    case A_DOLLAR:
        std::snprintf(out, sizeof text[0], "$%lld", (long long)w.w_long);
        return out;
    case A_DOLLSYM:
        std::snprintf(out, sizeof text[0], "$%s", w.w_sym ? w.w_sym->name : "");
        return out;
    default:
        return "?";
    }
}

}  // namespace

extern "C" const char* atom_string(const t_atom* a)
{
    return a ? atom_text_of((unsigned char)a->type, &a->value, false) : "(end)";
}

extern "C" const char* attostr(unsigned char type, const void* value)
{
    return atom_text_of(type, value, true);
}

// ---- message text: atom arrays for callers ----
extern "C" t_max_err atom_alloc_array(long count, long* capacity, t_atom** array, char* allocated)
{
    if (!capacity || !array)
        return -1;
    if (*capacity && *array) {
        if (allocated)
            *allocated = 0;
        if (*capacity < count)
            return -1;
        *capacity = count;
        return 0;
    }
    *capacity = 0;
    *array = (t_atom*)sysmem_newptr((unsigned long)(count > 0 ? count : 1) * sizeof(t_atom));
    if (!*array)
        return -4;
    if (allocated)
        *allocated = 1;
    *capacity = count;
    return 0;
}

