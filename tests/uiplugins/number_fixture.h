// number_fixture.h: what the number box tests share: messages sent to a box
// as a patch cord sends them, the value and text the box holds, and a
// client that counts the box's "modified" notices.
#pragma once

#include <string>
#include <vector>

#include "kiv/attr_access.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"
#include "patcher/textfield_internal.h"
#include "uiplugins/ui_fixture.h"

struct NumberTest : UiPluginTest {
    // The message in `text` ("int 5", "max", "min <none>"), its first word
    // the selector.
    void send(t_object* box, const char* text)
    {
        long ac = 0;
        t_atom* av = nullptr;
        atom_setparse(&ac, &av, text);
        ASSERT_GT(ac, 0) << text;
        object_method_typed(box, atom_getsym(av), ac - 1, av + 1, nullptr);
        sysmem_freeptr(av);
    }

    // The value as "getvalueof" gives it.
    t_atom value(t_object* box)
    {
        long ac = 0;
        t_atom* av = nullptr;
        object_method(box, gensym("getvalueof"), &ac, &av);
        t_atom a;
        atom_setsym(&a, gensym("<no value>"));
        if (ac == 1 && av)
            a = *av;
        if (av)
            sysmem_freeptr(av);
        return a;
    }
    t_atom_long longvalue(t_object* box)
    {
        t_atom a = value(box);
        return atom_getlong(&a);
    }
    double floatvalue(t_object* box)
    {
        t_atom a = value(box);
        return atom_getfloat(&a);
    }

    // The box's own text of its value.
    std::string text(t_object* box)
    {
        char buffer[256];
        buffer[0] = 0;
        object_method(box, gensym("tostring"), buffer, (void*)256);
        return buffer;
    }

    t_object* field(t_object* box) { return jbox_get_textfield(box); }
    std::string fieldtext(t_object* box)
    {
        const char* t = textfield_getptr((t_textfield*)field(box));
        return t ? t : "";
    }

    // What typing `typed` and confirming it gives, as the text field hands
    // it over.
    void enter(t_object* box, const char* typed)
    {
        object_method(field(box), gensym("settext"), typed);
        object_method(box, gensym("enter"));
    }
};

// A client that counts the "modified" notices of the object it is attached
// to.
struct t_modifiedcounter {
    t_object ob;
    long modified;
};

inline void* modifiedcounter_notify(t_modifiedcounter* x, t_symbol*, t_symbol* msg, void*, void*)
{
    if (msg == gensym("modified"))
        x->modified++;
    return nullptr;
}

inline t_modifiedcounter* modifiedcounter_new(t_object* watched)
{
    static t_class* c = nullptr;
    if (!c) {
        c = class_new("numbertest_counter", nullptr, nullptr, (long)sizeof(t_modifiedcounter),
                      nullptr, 0);
        class_addmethod(c, (method)modifiedcounter_notify, "notify", A_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    auto* x = (t_modifiedcounter*)object_alloc(c);
    if (x)
        object_attach_byptr(x, watched);
    return x;
}

inline void modifiedcounter_free(t_modifiedcounter* x, t_object* watched)
{
    object_detach_byptr(x, watched);
    object_free(x);
}
