// atom_text.cpp: the plain text form of one atom, as posted and appended to
// texts: "%ld" for a long, "%f" for a float, the name of a symbol, the class
// name of an object, "$n" for dollar arguments. Numbers are C-locale.

#include "kernel/atom_text_internal.h"

#include <cstdio>
#include <cstring>

#include "kernel/strings_internal.h"
#include "object/pending.h"

namespace {

// Appends nothing at all for separators and untyped atoms.
bool atom_text(const t_atom* a, char* out, size_t size)
{
    if (!a)
        return false;
    switch (a->type) {
    case A_LONG:
        snprintf_zero(out, size, "%lld ", static_cast<long long>(a->value.w_long));
        return true;
    case A_FLOAT:
        snprintf_zero(out, size, "%f ", a->value.w_float);
        return true;
    case A_SYM:
        snprintf_zero(out, size, "%s ", a->value.w_sym ? a->value.w_sym->name : "");
        return true;
    case A_OBJ:
        snprintf_zero(out, size, "%s ", object_classname(a->value.w_obj)->name);
        return true;
    case A_DOLLAR:
        snprintf_zero(out, size, "$%lld ", static_cast<long long>(a->value.w_long));
        return true;
    case A_DOLLSYM:
        snprintf_zero(out, size, "$%s ", a->value.w_sym ? a->value.w_sym->name : "");
        return true;
    default:
        return false;
    }
}

}  // namespace

extern "C" void atom_appendtext(const t_atom* a, char* dest, size_t size)
{
    size_t used = std::strlen(dest);
    if (used + 1 >= size)
        return;
    atom_text(a, dest + used, size - used);
}

extern "C" KIV_API void appendatom(const t_atom* a, char* dest)
{
    // The caller guarantees room for the text; a symbol name is at most
    // 32,767 characters.
    thread_local char text[32800];
    if (atom_text(a, text, sizeof(text)))
        std::strcat(dest, text);
}
