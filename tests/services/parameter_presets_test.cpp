// parameter_presets_test.cpp: what the user-interface classes ask of the
// parameter and preset system: preset records appended only while a preset
// is being stored, and colour roles tied to attributes whose object default
// is published.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/preferences.h"
#include "kiv/parameters.h"
#include "params/parameter_system.h"

namespace {

std::string contents(void* b)
{
    std::string out;
    long t = 0, v = 0;
    t_atom a;
    while (binbuf_getatom(b, &t, &v, &a) == 0) {
        if (!out.empty())
            out += " ";
        if (atom_gettype(&a) == A_OBJ)
            out += "<obj>";
        else
            out += atom_string(&a);
    }
    return out;
}

// Binds a store to "_preset" for the life of the fixture, as a preset does
// while it stores.
struct PresetStore {
    PresetStore() : b(binbuf_new()) { gensym("_preset")->thing = (t_object*)b; }
    ~PresetStore()
    {
        gensym("_preset")->thing = nullptr;
        object_free(b);
    }
    void* b;
};

struct t_colortest {
    t_object ob;
    double fg[4];
};

}  // namespace

TEST(PresetRecords, AppendOnlyWhileAPresetIsStored)
{
    t_object* x = (t_object*)binbuf_new();
    ASSERT_NE(x, nullptr);
    // Nothing bound: nothing happens and nothing breaks.
    preset_int(x, 5);
    preset_store("osl", x, gensym("int"), 3L);

    PresetStore store;
    preset_int(x, 7);
    preset_store("ossl", x, gensym("binbuf"), gensym("int"), -2L);
    // A letter outside the format ends the record.
    preset_store("sxl", gensym("only"), 9L);
    preset_store("", x);
    EXPECT_EQ(contents(store.b), "<obj> binbuf int 7 ; <obj> binbuf int -2 ; only ;");
    object_free(x);
}

TEST(ColorRoles, RecordThePairAndPublishTheAttributesDefault)
{
    t_class* c = class_new("colorroletest", nullptr, nullptr, (long)sizeof(t_colortest), nullptr,
                           A_GIMME, 0);
    class_addattr(c, attr_offset_array_new("fgcolor", gensym("float64"), 4, 0, nullptr, nullptr,
                                           0, offsetof(t_colortest, fg)));
    class_attr_addattr_parse(c, "fgcolor", "defaultname", "float64", 0, "0.1 0.2 0.3 1.");
    class_register(gensym("box"), c);

    class_parameter_register_default_color(c, gensym("fgcolor"), gensym("control_fg"));
    EXPECT_EQ(class_parameter_default_color_role(c, gensym("fgcolor")), gensym("control_fg"));
    EXPECT_EQ(class_parameter_default_color_role(c, gensym("bgcolor")), nullptr);
    // Registering again moves the attribute to the new role.
    class_parameter_register_default_color(c, gensym("fgcolor"), gensym("control_fg_on"));
    EXPECT_EQ(class_parameter_default_color_role(c, gensym("fgcolor")), gensym("control_fg_on"));

    // No role has a colour yet, so the published default keeps its value.
    t_atom a;
    ASSERT_EQ(defaults_getatom(defaults_getinstance(), gensym("colorroletest"),
                               gensym("fgcolor"), &a), 0);
    long ac = 0;
    t_atom* av = nullptr;
    atomarray_getatoms((t_atomarray*)atom_getobj(&a), &ac, &av);
    ASSERT_EQ(ac, 4);
    EXPECT_DOUBLE_EQ(atom_getfloat(av + 2), 0.3);

    // Missing arguments do nothing.
    class_parameter_register_default_color(nullptr, gensym("fgcolor"), gensym("control_fg"));
    class_parameter_register_default_color(c, nullptr, gensym("control_fg"));
}

// Every user-interface class ties its colours to roles before it registers,
// while its prototype holds no values yet.
TEST(ColorRoles, TiedBeforeTheClassRegistersPublishTheAttributesOwnValue)
{
    struct Case {
        const char* attr;
        const char* kind;
        const char* value;
        double green;
    };
    const Case cases[] = {
        {"fgcolor", "defaultname", "0.1 0.2 0.3 1.", 0.2},
        {"bgcolor", "default", "0.4 0.5 0.6 1.", 0.5},
    };
    t_class* c = class_new("colorroleearly", nullptr, nullptr, (long)sizeof(t_colortest), nullptr,
                           A_GIMME, 0);
    for (const Case& k : cases) {
        class_addattr(c, attr_offset_array_new(k.attr, gensym("float64"), 4, 0, nullptr, nullptr,
                                               0, offsetof(t_colortest, fg)));
        class_attr_addattr_parse(c, k.attr, k.kind, "float64", 0, k.value);
        class_parameter_register_default_color(c, gensym(k.attr), gensym("control_fg"));
    }
    class_register(gensym("box"), c);

    for (const Case& k : cases) {
        t_atom a;
        ASSERT_EQ(defaults_getatom(defaults_getinstance(), gensym("colorroleearly"),
                                   gensym(k.attr), &a), 0)
            << k.attr;
        ASSERT_EQ(atom_gettype(&a), A_OBJ) << k.attr;
        long ac = 0;
        t_atom* av = nullptr;
        atomarray_getatoms((t_atomarray*)atom_getobj(&a), &ac, &av);
        ASSERT_EQ(ac, 4) << k.attr;
        EXPECT_DOUBLE_EQ(atom_getfloat(av + 1), k.green) << k.attr;
    }
}
