// attr_access_test_support.h: what the attribute access, attr-attr and
// command tests share: a class with attributes of each kind, a client that
// records what it hears, and atoms as text.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "object/object_test_support.h"
#include "support/kept_classes.h"

struct Target {
    t_object ob;
    t_hashtab* obex;
    t_atom_long count;
    double level;
    t_symbol* mode;
    t_object* thing;
    t_atom_long secret;
    t_atom_long nodict;
    std::vector<std::string>* sets;  // "name: values" per call of a recording setter
};

inline std::string atoms_text(long ac, const t_atom* av)
{
    std::string text;
    for (long i = 0; i < ac; i++) {
        if (i)
            text += " ";
        switch (atom_gettype(av + i)) {
        case A_LONG:
            text += std::to_string(atom_getlong(av + i));
            break;
        case A_FLOAT: {
            char number[64];
            snprintf(number, sizeof number, "%g", atom_getfloat(av + i));
            text += number;
            break;
        }
        case A_SYM:
            text += av[i].value.w_sym ? std::string("'") + av[i].value.w_sym->name + "'"
                                      : std::string("null");
            break;
        case A_OBJ:
            text += "obj";
            break;
        default:
            text += "?";
        }
    }
    return text;
}

// The value as object_attr_getvalueof hands it out; "error" when it fails.
inline std::string value_text(void* x, const char* name)
{
    long ac = 0;
    t_atom* av = nullptr;
    if (object_attr_getvalueof(x, gensym(name), &ac, &av))
        return "error";
    std::string text = atoms_text(ac, av);
    if (av)
        sysmem_freeptr(av);
    return text;
}

inline t_kiv_err target_record(Target* x, t_object* attr, long ac, t_atom* av)
{
    auto* name = (t_symbol*)object_method(attr, gensym("getname"));
    x->sets->push_back(std::string(name->name) + ":" + (ac ? " " : "") + atoms_text(ac, av));
    return 0;
}

// "size" and "color" record what their setters receive; the rest keep their
// values in the object or, for "list" and "names", in the attribute.
inline t_class* make_target_class(const char* stem)
{
    t_class* c = class_new(unique_name(stem).c_str(), nullptr, nullptr, sizeof(Target),
                           nullptr, 0);
    class_obexoffset_set(c, offsetof(Target, obex));
    auto offset = [](const char* name, const char* type, long flags, long off) {
        return (t_object*)attr_offset_new(name, gensym(type), flags, nullptr, nullptr, off);
    };
    class_addattr(c, offset("count", "long", 0, offsetof(Target, count)));
    class_addattr(c, offset("level", "float64", 0, offsetof(Target, level)));
    class_addattr(c, offset("mode", "symbol", 0, offsetof(Target, mode)));
    class_addattr(c, offset("thing", "object", 0, offsetof(Target, thing)));
    class_addattr(c, offset("secret", "long", 0x200, offsetof(Target, secret)));
    class_addattr(c, offset("nodict", "long", 0x10000000, offsetof(Target, nodict)));
    class_addattr(c, attribute_new("size", gensym("long"), 0, nullptr, M(target_record)));
    class_addattr(c, attribute_new("color", gensym("symbol"), 0, nullptr, M(target_record)));
    class_addattr(c, attribute_new("list", gensym("long"), 0, nullptr, nullptr));
    class_addattr(c, attribute_new("names", gensym("symbol"), 0, nullptr, nullptr));
    class_register(gensym("nobox"), c);
    return c;
}

// A fresh object of a fresh class, so values held by class attributes never
// leak from one test into the next.
struct TargetFixture {
    std::vector<std::string> sets;
    t_class* c = nullptr;
    Target* x = nullptr;

    explicit TargetFixture(const char* stem = "attr_target")
    {
        c = make_target_class(stem);
        x = (Target*)object_alloc(c);
        x->sets = &sets;
    }
    ~TargetFixture() { object_free(x); }
    TargetFixture(const TargetFixture&) = delete;
    TargetFixture& operator=(const TargetFixture&) = delete;

    Target* another()
    {
        auto* y = (Target*)object_alloc(c);
        y->sets = &sets;
        return y;
    }
};

// ---- a client attached to an object, recording what it is told ----

struct Heard {
    t_symbol* msg;
    void* sender;
    void* data;
};

struct Listener {
    t_object ob;
    std::vector<Heard>* heard;
};

inline void listener_notify(Listener* x, t_symbol*, t_symbol* msg, void* sender, void* data)
{
    x->heard->push_back({msg, sender, data});
}

inline t_class* listener_class()
{
    static t_class* c = test_nobox_class("attr_access_listener", sizeof(Listener),
                                         M(listener_notify), "notify", A_CANT);
    return c;
}

struct ListenerFixture {
    std::vector<Heard> heard;
    Listener* client = nullptr;
    void* watched = nullptr;

    explicit ListenerFixture(void* x) : watched(x)
    {
        client = (Listener*)object_alloc(listener_class());
        client->heard = &heard;
        object_attach_byptr_register(client, x, gensym("nobox"));
    }
    ~ListenerFixture()
    {
        object_detach_byptr(client, watched);
        object_free(client);
    }
    ListenerFixture(const ListenerFixture&) = delete;
    ListenerFixture& operator=(const ListenerFixture&) = delete;

    long count(const char* msg) const
    {
        long n = 0;
        for (const Heard& h : heard)
            n += h.msg == gensym(msg);
        return n;
    }
};
