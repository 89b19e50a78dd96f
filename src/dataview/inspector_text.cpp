// inspector_text.cpp: an attribute's value as text, as the inspector, the cords'
// watchpoint bubbles and the watchpoints window show it.

#include <cstring>

#include "dataview/inspector.h"
#include "kiv/atom_format.h"
#include "kiv/attr_attrs.h"
#include "kiv/object_attributes.h"
#include "object/attributes_internal.h"

namespace {

// Texts always belong to the caller: an empty one too, so every caller frees
// what it got the same way.
char* new_text(const char* from)
{
    const size_t n = std::strlen(from);
    auto* text = (char*)sysmem_newptr((long)n + 1);
    if (text)
        std::memcpy(text, from, n + 1);
    return text;
}

// Editors whose value is one symbol, as typed or chosen (a file's or
// folder's name, a name from a list): shown without quotes, as written back.
bool one_symbol_editor(t_symbol* editor)
{
    const t_jinspector_syms& k = jinspector_syms();
    if (!editor)
        return false;
    return editor == k.text_onesymbol || editor == k.enum_ ||
           std::strstr(editor->name, "file") || std::strstr(editor->name, "patcher");
}

// An attribute that holds nothing gives one empty atom.
bool has_value(long ac, t_atom* av)
{
    return ac > 0 && av && !(ac == 1 && atom_gettype(av) == A_NOTHING);
}

}  // namespace

extern "C" t_kiv_err object_attr_gettext_frozen(t_object* x, t_symbol* attrname, long frozen,
                                                long* length, char** text)
{
    if (!length || !text)
        return -1;
    *length = 0;
    *text = nullptr;
    if (!x || !attrname)
        return -1;
    long ac = 0;
    t_atom* av = nullptr;
    const t_kiv_err got = frozen ? object_attr_getvalueof_frozen(x, attrname, 1, &ac, &av)
                                 : object_attr_getvalueof(x, attrname, &ac, &av);
    const long flags = frozen ? 0x41 : 0x01;
    t_kiv_err result = 0;
    char* out = nullptr;
    long size = 0;
    if (got == 0 && has_value(ac, av)) {
        if (frozen) {
            result = atom_gettext(ac, av, &size, &out, flags);
        } else if (atom_gettype(av) == A_OBJ) {
            static t_symbol* const getattrtext = gensym("getattrtext");
            if (zgetfn(x, getattrtext))
                object_method(x, getattrtext, attrname, av, &size, &out);
            else
                result = atom_gettext(1, av, &size, &out, 0);
        } else {
            long textflags = flags;
            t_object* attr = object_attr_get(x, attrname);
            if (one_symbol_editor(object_attr_geteditortype(x, attrname)))
                textflags |= 0x02;
            if (attr)
                object_method(attr, gensym("gettext"), object_attr_gettarget(x, attrname), &size,
                              &out, nullptr, nullptr, (void*)(t_ptr_int)textflags);
            if (!out) {
                size = 0;
                result = atom_gettext(ac, av, &size, &out, textflags);
            }
        }
    }
    if (av)
        sysmem_freeptr(av);
    if (!out)
        out = new_text("");
    if (!out)
        return -1;
    *text = out;
    *length = (long)std::strlen(out);
    return result;
}

extern "C" t_kiv_err object_attr_gettext(t_object* x, t_symbol* attrname, long* length,
                                         char** text)
{
    return object_attr_gettext_frozen(x, attrname, 0, length, text);
}
