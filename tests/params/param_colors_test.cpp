// param_colors_test.cpp: the colour roles: built-in colours until the host
// sends a table, the host's colours after it, the named defaults the table
// sets, and the role list's two lookups.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "kiv/atomarray.h"
#include "kiv/attr_access.h"
#include "kiv/dictionary.h"
#include "kiv/geometry.h"
#include "kiv/kernel.h"
#include "kiv/parameters.h"
#include "params/parameter_system.h"
#include "params/preset.h"
#include "support/syslog_capture.h"

namespace {

// Instance layout of the class registered below. The object header comes first, and fg holds four
// doubles because the attribute is declared as a float64 array of 4 at this offset.
struct t_rolebox {
    t_object ob;
    double fg[4];
};

t_object* roles() { return param_global_getinstance(); }

// Sends the host's table: each role with its four values.
void send_colors(std::initializer_list<std::pair<const char*, t_jrgba>> entries)
{
    // The dictionary belongs to this helper: it is filled, passed along for the length of the call
    // and freed straight after. Roles that are not listed are not mentioned to the receiver at
    // all, which the missing-role test relies on.
    t_dictionary* d = dictionary_new();
    for (const auto& e : entries) {
        t_atom av[4];
        atom_setfloat(av, e.second.red);
        atom_setfloat(av + 1, e.second.green);
        atom_setfloat(av + 2, e.second.blue);
        atom_setfloat(av + 3, e.second.alpha);
        dictionary_appendatoms(d, gensym(e.first), 4, av);
    }
    object_method(roles(), gensym("colors_changed"), d);
    object_free(d);
}

// A named default of the private defaults object as four numbers, or
// nothing when it has none.
std::vector<double> named_default(const char* name)
{
    // An empty result stands for no defaults object, a failed read or no atoms, so callers assert
    // a size of 4 before they index into it.
    auto* defaults = (t_object*)object_method(roles(), gensym("getdefaults"));
    std::vector<double> out;
    long ac = 0;
    t_atom* av = nullptr;
    if (!defaults || object_attr_getvalueof(defaults, gensym(name), &ac, &av) || !av)
        return out;
    // One atom holding an atom array, or the values themselves.
    if (ac == 1 && atom_gettype(av) == A_OBJ) {
        // The values are read out of the atom array in place and copied as doubles. The array
        // itself is not freed here; what gets freed below is the block of atoms that pointed to
        // it.
        long n = 0;
        t_atom* v = nullptr;
        atomarray_getatoms((t_atomarray*)atom_getobj(av), &n, &v);
        for (long i = 0; i < n; i++)
            out.push_back(atom_getfloat(v + i));
    } else {
        for (long i = 0; i < ac; i++)
            out.push_back(atom_getfloat(av + i));
    }
    // The attribute read allocated av because it was passed in as null, so it is released once the
    // numbers are copied.
    sysmem_freeptr(av);
    return out;
}

t_jrgba role_color(const char* role, t_kiv_err* err)
{
    // The fill of -7 is outside the 0 to 1 range of a colour, so a component the lookup leaves
    // alone can be told from one it sets to 0 or 1.
    t_jrgba c = {-7, -7, -7, -7};
    *err = object_parameter_color_get(nullptr, gensym(role), &c);
    return c;
}

}  // namespace

// The role tests share one singleton: each test that sends a table puts the
// roles it used back to their built-in colours.
class ColorRoles : public ::testing::Test {
protected:
    // The headless start-up leaves the preset class out.
    void SetUp() override { jpreset_initclass(); }
    // Restores through the same message a host would send, so the numbers here must equal the
    // built-in ones. The first test expects value_arc to read 0.94902, 0.376471, 0, 1, and it gets
    // that in whatever order the tests run because of this step.
    void TearDown() override
    {
        send_colors({{"value_arc", {0.94902, 0.376471, 0, 1}},
                     {"surface_bg", {0.666667, 0.698039, 0.717647, 1}},
                     {"control_bg", {0.572549, 0.615686, 0.658824, 1}},
                     {"control_fg", {0, 0.019608, 0.078431, 1}},
                     {"control_text_bg", {0.909804, 0.909804, 0.909804, 1}},
                     {"contrast_frame", {0.27451, 0.32549, 0.4, 1}},
                     {"control_selection", {0.917647, 0.94902, 0.054902, 1}},
                     {"value_bar", {0.94902, 0.756863, 0.309804, 1}},
                     {"control_fg_on", {0, 0, 0, 1}}});
    }
};

TEST_F(ColorRoles, ARoleReadsItsBuiltInColourThenTheHosts)
{
    // Starts from a value that is neither success (0) nor the failure code (-1), so the check
    // proves that the error was really written.
    t_kiv_err err = -9;
    t_jrgba c = role_color("value_arc", &err);
    EXPECT_EQ(err, 0);
    EXPECT_DOUBLE_EQ(c.red, 0.94902);
    EXPECT_DOUBLE_EQ(c.green, 0.376471);
    EXPECT_DOUBLE_EQ(c.blue, 0);
    EXPECT_DOUBLE_EQ(c.alpha, 1);

    send_colors({{"value_arc", {1, 0, 0, 1}}});
    c = role_color("value_arc", &err);
    EXPECT_EQ(err, 0);
    EXPECT_DOUBLE_EQ(c.red, 1);
    EXPECT_DOUBLE_EQ(c.green, 0);
    EXPECT_DOUBLE_EQ(c.blue, 0);
    EXPECT_DOUBLE_EQ(c.alpha, 1);
}

// A failed lookup still writes alpha 1 and leaves the other three components as the caller had
// them, so callers cannot count on their colour being untouched, nor on it being filled in.
TEST_F(ColorRoles, AnUnknownRoleFailsAndSetsOnlyTheAlpha)
{
    t_kiv_err err = 0;
    t_jrgba c = role_color("no_such_role", &err);
    EXPECT_EQ(err, -1);
    EXPECT_DOUBLE_EQ(c.alpha, 1);
    EXPECT_DOUBLE_EQ(c.red, -7);
    EXPECT_DOUBLE_EQ(c.green, -7);
    EXPECT_DOUBLE_EQ(c.blue, -7);
}

TEST_F(ColorRoles, TheRoleListAnswersBothWays)
{
    struct Case {
        long index;
        const char* role;  // null: no role
    };
    // The last valid index is 23, so 24 is the first one past the end, and -1 covers the range
    // below zero. Both give a null symbol.
    const Case cases[] = {{0, "surface_bg"}, {22, "selection"}, {23, "led_bg"},
                          {24, nullptr},     {-1, nullptr}};
    for (const Case& k : cases) {
        // The index travels as a pointer-sized argument, so it is widened to t_ptr_int before the
        // cast; the reverse lookup below undoes this on its result, which keeps -1 negative.
        auto* s = (t_symbol*)object_method(roles(), gensym("index_to_colorname"),
                                           (void*)(t_ptr_int)k.index);
        if (k.role)
            EXPECT_EQ(s, gensym(k.role)) << k.index;
        else
            EXPECT_EQ(s, nullptr) << k.index;
    }
    // Index 0 is a real role, surface_bg, so an unknown name has to come back as -1 rather than as
    // 0.
    auto index = [](const char* role) {
        return (long)(t_ptr_int)object_method(roles(), gensym("colorname_to_index"),
                                              gensym(role));
    };
    EXPECT_EQ(index("selection"), 22);
    EXPECT_EQ(index("surface_bg"), 0);
    EXPECT_EQ(index("nothing_like_it"), -1);
}

TEST_F(ColorRoles, TheHostsTableBecomesTheRegisteredClassesDefaults)
{
    // The colours are unlike the built-in ones, so a default that was not updated shows up as a
    // wrong red.
    send_colors({{"surface_bg", {0.1, 0.2, 0.3, 1}},
                 {"control_bg", {0.4, 0.5, 0.6, 1}},
                 {"control_fg", {0.7, 0.8, 0.9, 1}},
                 {"control_text_bg", {0.2, 0.2, 0.2, 1}},
                 {"contrast_frame", {0.3, 0.3, 0.3, 1}},
                 {"control_selection", {0.4, 0.4, 0.4, 1}},
                 {"value_bar", {0.5, 0.5, 0.5, 1}}});
    struct Case {
        const char* name;
        double red;
    };
    // One role can feed several defaults: the red of 0.1 sent for surface_bg is expected in
    // preset_bgcolor and in both jpatcher backgrounds. The preset names need the class that SetUp
    // initialises.
    const Case cases[] = {
        {"preset_bgcolor", 0.1},  {"jpatcher_bgcolor", 0.1}, {"jpatcher_editing_bgcolor", 0.1},
        {"newobj_color", 0.4},    {"newobj_textcolor", 0.7}, {"newobj_bgcolor", 0.2},
        {"preset_emptycolor", 0.4}, {"preset_stored1", 0.3}, {"preset_clicked2", 0.5},
    };
    for (const Case& k : cases) {
        std::vector<double> v = named_default(k.name);
        ASSERT_EQ(v.size(), 4u) << k.name;
        EXPECT_DOUBLE_EQ(v[0], k.red) << k.name;
    }
}

TEST_F(ColorRoles, ATableWithoutARegisteredRoleLogsItAndLeavesThatDefault)
{
    // A class made just for this test, so that its colour attribute can be tied to a role the
    // table lacks without touching the defaults of the real classes.
    t_class* c = class_new("colorrolemissing", nullptr, nullptr, (long)sizeof(t_rolebox), nullptr,
                           A_GIMME, 0);
    class_addattr(c, attr_offset_array_new("fgcolor", gensym("float64"), 4, 0, nullptr, nullptr,
                                           0, offsetof(t_rolebox, fg)));
    // Gives the attribute a default of its own before the role is tied to it. The defaults object
    // later knows it by class and attribute name joined, as colorrolemissing_fgcolor.
    class_attr_addattr_parse(c, "fgcolor", "defaultname", "float64", 0, "0.1 0.2 0.3 1.");
    class_register(gensym("box"), c);
    // The table keeps every role a host ever sent: take this one out, as
    // for a host that never sent it.
    auto* table = (t_hashtab*)gensym("navo_current_colors")->thing;
    ASSERT_NE(table, nullptr);
    t_object* kept = nullptr;
    // A lookup result of 0 means found. The key is taken out before its memory is freed, so the
    // table does not keep a pointer to a freed block; the entry is a plain memory block, hence
    // sysmem_freeptr and not object_free.
    if (!hashtab_lookup(table, gensym("macro_title"), &kept) && kept) {
        hashtab_chuckkey(table, gensym("macro_title"));
        sysmem_freeptr(kept);
    }
    class_parameter_register_default_color(c, gensym("fgcolor"), gensym("macro_title"));
    // A role outside the list still gets its default made, and the table
    // passes it by.
    class_parameter_register_default_color(c, gensym("fgcolor"), gensym("made_up_role"));
    // A copy of the numbers as they stand before the table arrives, to compare with afterwards.
    std::vector<double> before = named_default("colorrolemissing_fgcolor");
    ASSERT_EQ(before.size(), 4u);

    // The capture starts after the registrations, so the text searched below comes from the table
    // sent next.
    SyslogCapture log;
    // This table names neither of the two roles tied to fgcolor. The listed role macro_title must
    // be logged as missing, while made_up_role, which is not in the list, must not appear.
    send_colors({{"value_arc", {1, 1, 1, 1}}});
    EXPECT_NE(log.text().find("missing colorname in ColorsChanged(): macro_title"),
              std::string::npos)
        << log.text();
    EXPECT_EQ(log.text().find("made_up_role"), std::string::npos) << log.text();
    EXPECT_EQ(named_default("colorrolemissing_fgcolor"), before);

    // Once the role does arrive, the same default follows it: green goes to 0.8, which shows that
    // the earlier miss did not break the link.
    send_colors({{"macro_title", {0.9, 0.8, 0.7, 1}}});
    std::vector<double> v = named_default("colorrolemissing_fgcolor");
    ASSERT_EQ(v.size(), 4u);
    EXPECT_DOUBLE_EQ(v[1], 0.8);
}

TEST_F(ColorRoles, AnEntryThatIsNoColourReadsOpaqueBlack)
{
    t_dictionary* d = dictionary_new();
    // A symbol stands where four numbers belong. The entry is still accepted, so the lookup
    // succeeds with 0, 0, 0, 1 and neither fails nor keeps the former colour.
    dictionary_appendsym(d, gensym("value_arc"), gensym("red"));
    object_method(roles(), gensym("colors_changed"), d);
    object_free(d);
    t_kiv_err err = -9;
    t_jrgba c = role_color("value_arc", &err);
    EXPECT_EQ(err, 0);
    EXPECT_DOUBLE_EQ(c.red, 0);
    EXPECT_DOUBLE_EQ(c.green, 0);
    EXPECT_DOUBLE_EQ(c.blue, 0);
    EXPECT_DOUBLE_EQ(c.alpha, 1);
}
