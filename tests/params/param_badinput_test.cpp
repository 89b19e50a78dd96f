// param_badinput_test.cpp: saved settings and messages that are wrong in
// type, size or value (strings where numbers belong, thousands of items,
// infinite or NaN numbers, huge and hostile texts) are refused or cut, and
// nothing that is not a finite number reaches an owner.

#include <cmath>

#include "params/params_fixture.h"
#include "patcher/test_patcher.h"

namespace {

// The settings are a piece of JSON placed inside the box's entry, and the text is what the one
// named attribute should read afterwards.
struct Saved {
    std::string settings;
    const char* attr;
    std::string text;
};

// Writes a JSON list of n different texts: many("e", 3) gives [ "e0", "e1", "e2" ].
std::string many(const char* item, int n)
{
    std::string out = "[ ";
    for (int i = 0; i < n; i++)
        out += std::string(i ? ", " : "") + "\"" + item + std::to_string(i) + "\"";
    return out + " ]";
}

class ParamBadInput : public ParamsTest {
protected:
    // The settings follow the long name after a comma, so they must be at least one JSON pair,
    // without a comma at the end.
    t_object* load_one(const std::string& settings)
    {
        return load("bad" + std::to_string(n_++) + ".kivpat",
                    {box_entry("obj-1", "param_tester",
                               "\"parameter_longname\" : \"bad\", " + settings)});
    }
    int n_ = 0;
};

TEST_F(ParamBadInput, SavedSettingsOfTheWrongKindAreRefusedOrCut)
{
    const std::string huge(100000, 'x');
    // A value of the wrong kind is dropped and the default stays: "abc" leaves the minimum at 0
    // while the 50 beside it is taken. 1e999 is too large for a double and counts as infinite, so
    // it is dropped too. A finite number out of range is moved to the nearest bound: unit style 99
    // becomes 10 and modulation mode 1e18 becomes 4. Of 5000 texts 256 are kept, so the last index
    // is 255.
    const Saved cases[] = {
        {"\"parameter_type\" : 2, \"parameter_enum\" : " + many("e", 5000), "parameter_mmax",
         "L255"},
        {"\"parameter_mmin\" : \"abc\", \"parameter_mmax\" : 50.0", "parameter_range", "F0 F50"},
        {"\"parameter_type\" : \"1\"", "parameter_type", "L0"},
        {"\"parameter_mmax\" : 1e999", "parameter_mmax", "F127"},
        {"\"parameter_mmin\" : -1e999", "parameter_mmin", "F0"},
        {"\"parameter_exponent\" : 1e999", "parameter_exponent", "F1"},
        {"\"parameter_modmin\" : 1e999", "parameter_modmin", "F0"},
        {"\"parameter_speedlim\" : -20.0", "parameter_speedlim", "F0"},
        {"\"parameter_initial_enable\" : 1, \"parameter_initial\" : 1e999", "parameter_initial",
         ""},
        {"\"parameter_order\" : \"first\"", "parameter_order", "L0"},
        {"\"parameter_unitstyle\" : 99", "parameter_unitstyle", "L10"},
        {"\"parameter_invisible\" : -3", "parameter_invisible", "L0"},
        {"\"parameter_modmode\" : 1e18", "parameter_modmode", "L4"},
    };
    for (const Saved& c : cases) {
        t_object* p = load_one(c.settings);
        ASSERT_NE(p, nullptr) << c.settings.substr(0, 80);
        // Only the start of the settings is printed, since the list of 5000 texts would swamp the
        // message.
        EXPECT_EQ(attr_text(companion(p, "obj-1"), c.attr), c.text) << c.settings.substr(0, 80);
    }
    // Steps far past any range still step within it.
    t_object* stepped = load_one("\"parameter_range\" : [ 0, 100 ], \"parameter_mmax\" : 100.0, "
                                 "\"parameter_steps\" : 1e30");
    ASSERT_NE(stepped, nullptr);
    // The exact result is left open; what matters is that a step count this large does not push
    // the value out of 0 to 100.
    double v = param_object_clip_and_step(companion(stepped, "obj-1"), 33.3);
    EXPECT_TRUE(v >= 0 && v <= 100) << v;
    // A name or units text far too long is cut to its bound.
    t_object* p = load_one("\"parameter_shortname\" : \"" + huge + "\", \"parameter_units\" : \"" +
                           huge + "\"");
    ASSERT_NE(p, nullptr);
    // The two bounds differ by one: a short name keeps 4095 characters and units keep 4096.
    EXPECT_EQ(strlen(companion(p, "obj-1")->parameter_shortname->name), 4095u);
    EXPECT_EQ(strlen(companion(p, "obj-1")->parameter_units->name), 4096u);
}

TEST_F(ParamBadInput, HostileUnitsMakeNoFormatAndStillShowTheValue)
{
    // Declared outside the condition so that the folder, when it is needed, stays in use until the
    // test ends.
    std::unique_ptr<SearchFolder> extensions;
    if (binary_serves_as_libkiv())
        extensions = std::make_unique<SearchFolder>(KIV_PLUGINS_DIR);
    // Units may contain a printf pattern such as "%d dB". These would write to memory, read
    // arguments that were not given or ask for an enormous width if they were passed on as a
    // format.
    const char* hostile[] = {"%n%n%n%n", "%999999999d", "%.*f", "%2$s %1$s", "%ls", "%hhn",
                             "%c", "%"};
    for (const char* units : hostile) {
        t_object* p = load_one(std::string("\"parameter_type\" : 1, \"parameter_unitstyle\" : 9, "
                                           "\"parameter_units\" : \"") +
                               units + "\"");
        ASSERT_NE(p, nullptr) << units;
        char buf[256] = "";
        t_param_object* x = companion(p, "obj-1");
        ASSERT_EQ(param_object_parameter_valuetostring(x, buf, sizeof buf, 7), 0) << units;
        // Units that cannot serve as a format are shown as plain text after the value, so "%c"
        // gives "7 %c".
        EXPECT_EQ(std::string(buf), std::string("7 ") + units) << units;
    }
}

struct Message {
    const char* attr;
    double value;
};

TEST_F(ParamBadInput, NoNonFiniteNumberReachesTheOwner)
{
    t_object* sched = scheduler_new();
    scheduler_settime(sched, 1000);
    {
        // The inner block makes the patcher go away before the scheduler it was given is freed.
        TestPatcher p;
        object_obex_store(p.obj, gensym("#S"), sched);
        t_object* o = jbox_get_object(p.box("obj-1", "param_tester"));
        object_attr_setlong(o, gensym("parameter_enable"), 1);
        t_param_object* x = param_object_of(o);
        attr_set(x, "parameter_type", "0");
        attr_set(x, "parameter_range", "0 100");
        drain_queue();
        t_atom a;
        atom_setfloat(&a, 40);
        // A valid value of 40, inside 0 to 100, is what the owner must still show after each bad
        // message.
        object_attr_setvalueof(o, gensym("valueof"), 1, &a);
        const Message messages[] = {
            {"valueof", NAN},           {"valueof", INFINITY},       {"parameter_lval", NAN},
            {"parameter_mval", -INFINITY}, {"parameter_mmin", NAN},  {"parameter_mmax", NAN},
            {"parameter_exponent", NAN}, {"parameter_lmin", NAN},    {"parameter_lmax", INFINITY},
            {"parameter_automation_value", NAN}, {"parameter_modulation_value", NAN},
            {"parameter_speedlim", NAN}, {"_parameter_exponent", NAN},
        };
        for (const Message& m : messages) {
            atom_setfloat(&a, m.value);
            // The first letter picks the receiver: valueof and _parameter_exponent go to the box,
            // and names that start with parameter_ go to the companion.
            object_attr_setvalueof(m.attr[0] == 'v' || m.attr[0] == '_' ? o : (t_object*)x,
                                   gensym(m.attr), 1, &a);
            // A bad number might be stored first and passed on only at the next tick, so a tick is
            // run before the owner is read.
            param_object_tick(x, 1, 2000);
            EXPECT_EQ(attr_text(o, "valueof"), "F40") << m.attr;
        }
        for (double d : {(double)NAN, (double)INFINITY}) {
            double distance = d, real = d;
            // Both ways of setting the value, chosen by 0 or 1, must refuse with -1, whichever of
            // the two numbers they use.
            EXPECT_EQ(object_parameter_value_set(o, 0, &distance, &real, 1), -1);
            EXPECT_EQ(object_parameter_value_set(o, 1, &distance, &real, 1), -1);
        }
        EXPECT_EQ(attr_text(o, "valueof"), "F40");
        EXPECT_EQ(attr_text(x, "parameter_range"), "F0 F100");
        EXPECT_EQ(attr_text(x, "parameter_exponent"), "F1");
        // The conversions have no way to refuse, so for NaN they must still give a finite number.
        EXPECT_TRUE(std::isfinite(param_object_distance2real(x, NAN)));
        EXPECT_TRUE(std::isfinite(param_object_linear2real(x, NAN)));
    }
    // Runs what the patcher left in the queue while the scheduler still exists.
    drain_queue();
    object_free(sched);
}

}  // namespace
