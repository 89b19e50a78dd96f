// inspector_fixture.h: what the inspector tests share: user-interface box
// classes and object classes of the tests' own with attributes the cases
// need, a patcher to make boxes in, and inspectors made on chosen objects as
// the inspector windows make them (a box dictionary holding the objects).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dataview/inspector.h"
#include "kiv/attr_attrs.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "object/attributes_internal.h"
#include "object/containers_internal.h"
#include "support/kept_classes.h"
#include "support/queue_drain.h"

namespace insptest {

inline t_symbol* S(const char* s) { return gensym(s); }

inline void meta(t_class* c, const char* name, const char* aa, const char* value)
{
    t_atom a;
    atom_setsym(&a, gensym(value));
    class_attr_addattr_atoms(c, name, aa, "symbol", 0, 1, &a);
}

inline void mark(t_class* c, const char* name, const char* aa, long value = 1)
{
    t_atom a;
    atom_setlong(&a, value);
    class_attr_addattr_atoms(c, name, aa, "long", 0, 1, &a);
}

// ---- a user-interface box: the box is its own object ----

struct t_uibox {
    t_jbox b;
    double level;
    t_jrgba tint;
    char flag;
    char secret;
};

inline void* uibox_new(t_symbol* s, long ac, t_atom* av)
{
    t_dictionary* d = object_dictionaryarg(ac, av);
    t_class* c = class_findbyname(gensym("box"), s);
    if (!d || !c)
        return nullptr;
    auto* x = (t_uibox*)object_alloc(c);
    if (!x)
        return nullptr;
    if (jbox_new(&x->b, 0, ac, av)) {
        object_free(x);
        return nullptr;
    }
    x->b.firstin = (t_object*)x;
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

inline void uibox_free(t_uibox* x) { jbox_free(&x->b); }

// "insp_ui" has a level, a tint, a unique flag and a hidden attribute;
// "insp_ui2" only the flag.
inline void uibox_setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const char* name : {"insp_ui", "insp_ui2"}) {
        const bool full = std::strcmp(name, "insp_ui") == 0;
        t_class* c = test_keepclass(class_new(name, (method)uibox_new, (method)uibox_free,
                                              (long)sizeof(t_uibox), nullptr, A_GIMME, 0));
        c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
        jbox_initclass(c, JBOX_COLOR);
        if (full) {
            class_addattr(c, attr_offset_new("level", S("float64"), 0, nullptr, nullptr,
                                             (long)offsetof(t_uibox, level)));
            meta(c, "level", "label", "Level");
            meta(c, "level", "category", "Value");
            mark(c, "level", "basic");
            class_addattr(c, attr_offset_array_new("tint", S("float64"), 4, 0, nullptr, nullptr,
                                                   0, (long)offsetof(t_uibox, tint)));
            meta(c, "tint", "label", "Tint Color");
            meta(c, "tint", "category", "Appearance");
            meta(c, "tint", "style", "rgba");
            class_addattr(c, attr_offset_new("secret", S("char"), 0, nullptr, nullptr,
                                             (long)offsetof(t_uibox, secret)));
            mark(c, "secret", "invisible");
            meta(c, "secret", "category", "Secrets");
        }
        class_addattr(c, attr_offset_new("flag", S("char"), 0, nullptr, nullptr,
                                         (long)offsetof(t_uibox, flag)));
        meta(c, "flag", "label", "Flag");
        meta(c, "flag", "style", "onoff");
        mark(c, "flag", "unique");
        class_register(gensym("box"), c);
    }
}

// ---- an object held by an object box ----

struct t_thing {
    t_object ob;
    t_atom_long a;
    double b;
    t_symbol* c;
    char d;
    t_atom_long e;
    t_atom_long f;
    char hidden;
};

inline void* thing_new(t_symbol* s, long ac, t_atom* av)
{
    t_class* c = class_findbyname(gensym("box"), s);
    auto* x = c ? (t_thing*)object_alloc(c) : nullptr;
    if (x) {
        x->c = gensym("");
        attr_args_process(x, (short)ac, av);
    }
    return x;
}

// "insp_thing" has a (order 1), b (order 2), c (no order, a label after
// its name's place), d (order -1), e and f (the same label, no order), all
// in the category "Things", and an attribute named as a box attribute
// ("hidden"); "insp_other" only a.
inline void thing_setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const char* name : {"insp_thing", "insp_other"}) {
        const bool full = std::strcmp(name, "insp_thing") == 0;
        t_class* c = test_keepclass(class_new(name, (method)thing_new, nullptr,
                                              (long)sizeof(t_thing), nullptr, A_GIMME, 0));
        auto add = [&](const char* n, const char* type, long offset, const char* label,
                       long order) {
            class_addattr(c, attr_offset_new(n, S(type), 0, nullptr, nullptr, offset));
            meta(c, n, "label", label);
            meta(c, n, "category", "Things");
            if (order)
                mark(c, n, "order", order);
        };
        add("a", "long", (long)offsetof(t_thing, a), "Alpha", 1);
        if (full) {
            add("b", "float64", (long)offsetof(t_thing, b), "Beta", 2);
            add("c", "symbol", (long)offsetof(t_thing, c), "Zulu", 0);
            add("d", "char", (long)offsetof(t_thing, d), "Delta", -1);
            add("e", "long", (long)offsetof(t_thing, e), "Same", 0);
            add("f", "long", (long)offsetof(t_thing, f), "Same", 0);
            add("hidden", "char", (long)offsetof(t_thing, hidden), "Hidden Inside", 0);
        }
        class_register(gensym("box"), c);
    }
}

// ---- objects outside any box, whose attributes carry the box marks a
// Basic case needs ----

struct t_marks {
    t_object ob;
    t_atom_long v[12];
};

// A class of plain attributes: those named in boxattrs are marked as box
// attributes, those in basics as basic.
inline t_class* marks_class(const char* classname, std::vector<const char*> exclusive,
                            std::vector<const char*> boxattrs, std::vector<const char*> basics)
{
    t_class* c = test_keepclass(
        class_new(classname, nullptr, nullptr, (long)sizeof(t_marks), nullptr, 0));
    long slot = 0;
    for (const char* n : exclusive)
        class_addattr(c, attr_offset_new(n, S("long"), 0, nullptr, nullptr,
                                         (long)offsetof(t_marks, v) + 8 * slot++));
    for (const char* n : boxattrs) {
        class_addattr(c, attr_offset_new(n, S("long"), 0, nullptr, nullptr,
                                         (long)offsetof(t_marks, v) + 8 * slot++));
        mark(c, n, "jboxattr");
    }
    for (const char* n : basics)
        mark(c, n, "basic");
    class_register(gensym("nobox"), c);
    return c;
}

// ---- recent attributes ----

inline void controller_nothing(t_object*) {}

// The window that owns an inspector; the inspector records only with one.
inline t_object* controller()
{
    static t_class* c = test_keepclass(test_nobox_class(
        "insp_controller", (long)sizeof(t_object), (method)controller_nothing, "nothing", 0));
    return (t_object*)object_alloc(c);
}

// A recent list, newest first: the box attributes' for no class name.
inline std::vector<std::string> recent(const char* classname = nullptr)
{
    long count = 0;
    t_symbol** names = nullptr;
    jinspector_recentnames(classname ? gensym(classname) : nullptr, &count, &names);
    std::vector<std::string> out;
    for (long i = 0; i < count; i++)
        out.push_back(names[i]->name);
    if (names)
        sysmem_freeptr(names);
    return out;
}

// ---- the patcher and the inspectors ----

class InspectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        jinspector_initclass();
        uibox_setup();
        thing_setup();
        jinspector_recent_clear();
        t_atom a;
        atom_setobj(&a, nullptr);
        patcher = (t_object*)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, &a);
        ASSERT_NE(patcher, nullptr);
    }
    void TearDown() override
    {
        for (auto it = inspectors.rbegin(); it != inspectors.rend(); ++it)
            object_free(*it);
        inspectors.clear();
        if (patcher)
            object_free(patcher);
        drain_queue();
        jinspector_recent_clear();
    }

    // A box of a class that takes a box dictionary.
    t_object* uibox(const char* cls = "insp_ui", const char* extra = "")
    {
        return newobject_sprintf(patcher, "@kivclass %s @patching_rect 10 10 40 40 %s", cls,
                                 extra);
    }
    // An object box holding an object made from its text.
    t_object* objectbox(const char* text)
    {
        t_dictionary* d = dictionary_new();
        dictionary_appendsym(d, gensym("kivclass"), gensym("newobj"));
        dictionary_appendstring(d, gensym("text"), text);
        t_dictionary* w = dictionary_new();
        dictionary_appenddictionary(w, gensym("box"), (t_object*)d);
        t_object* box = newobject_fromdictionary(patcher, w);
        object_free(w);
        return box;
    }
    // An inspector of the objects, made in the patcher as the windows make
    // one: its box dictionary holds the objects, which it does not own.
    t_jinspector* inspect(std::vector<t_object*> objects, t_object* controller = nullptr,
                          const std::function<void(t_dictionary*)>& extra = {})
    {
        std::vector<t_atom> atoms(objects.size());
        for (size_t i = 0; i < objects.size(); i++)
            atom_setobj(&atoms[i], objects[i]);
        t_dictionary* d = dictionary_new();
        dictionary_appendsym(d, gensym("kivclass"), gensym("inspector"));
        dictionary_appendatoms_flags(d, gensym("inspectees"), (long)atoms.size(), atoms.data(),
                                     OBJ_FLAG_REF);
        if (controller)
            dictionary_appendobject_flags(d, gensym("controller"), controller, OBJ_FLAG_REF);
        if (extra)
            extra(d);
        t_dictionary* w = dictionary_new();
        dictionary_appenddictionary(w, gensym("box"), (t_object*)d);
        auto* x = (t_jinspector*)newobject_fromdictionary(patcher, w);
        object_free(w);
        if (x)
            inspectors.push_back((t_object*)x);
        return x;
    }
    void free_inspector(t_jinspector* x)
    {
        inspectors.erase(std::remove(inspectors.begin(), inspectors.end(), (t_object*)x),
                         inspectors.end());
        object_free(x);
    }

    // The rows' names in the order they were first made.
    static std::vector<std::string> row_order(t_jinspector* x)
    {
        std::vector<std::string> names;
        long count = 0;
        t_symbol** keys = nullptr;
        if (x && x->rows)
            hashtab_getkeys_ordered(x->rows, &count, &keys);
        for (long i = 0; i < count; i++)
            names.push_back(keys[i]->name);
        if (keys)
            sysmem_freeptr(keys);
        return names;
    }
    static bool has_row(t_jinspector* x, const char* name)
    {
        return jinspector_row(x, gensym(name)) != nullptr;
    }
    // The shown sections as "title: row row ...", in the view's order.
    static std::vector<std::string> sections(t_jinspector* x)
    {
        std::vector<std::string> out;
        const long n = jdataview_numsections(x->dataview);
        for (long i = 0; i < n; i++) {
            t_jsection* s = jdataview_getnthsection(x->dataview, i);
            const long rows = jdataview_section_getnumrows(x->dataview, s);
            if (!rows)
                continue;
            std::string line = std::string(jdataview_section_getname(x->dataview, s)->name) + ":";
            for (long r = 0; r < rows; r++)
                line += " " + std::string(((t_attreditor*)jdataview_id2row(x->dataview, s, r))
                                              ->name->name);
            out.push_back(line);
        }
        return out;
    }
    // The shown rows' names, in the view's order.
    static std::vector<std::string> shown(t_jinspector* x)
    {
        std::vector<std::string> out;
        const long n = jdataview_numsections(x->dataview);
        for (long i = 0; i < n; i++) {
            t_jsection* s = jdataview_getnthsection(x->dataview, i);
            const long rows = jdataview_section_getnumrows(x->dataview, s);
            for (long r = 0; r < rows; r++)
                out.push_back(((t_attreditor*)jdataview_id2row(x->dataview, s, r))->name->name);
        }
        return out;
    }
    static bool contains(const std::vector<std::string>& v, const char* s)
    {
        return std::find(v.begin(), v.end(), s) != v.end();
    }

    t_object* patcher = nullptr;
    std::vector<t_object*> inspectors;
};

}  // namespace insptest
