// param_attrs_test.cpp: the companion's attribute setters and getters (type
// and range rules, the Int span, enumerations, visibility, modulation,
// names, initial values, automapping) and a box whose every saved setting
// reads back unchanged after saving and loading.

#include "params/params_fixture.h"
#include "support/post_capture.h"

namespace {

// One setter call. The value is written as text and may stand for several atoms: "10 1000" gives a
// range its two ends, and "low 9" is a symbol and a number.
struct Set {
    const char* attr;
    const char* value;
};

// The expected reading, in the form attr_text returns: each atom is led by a letter for its kind,
// L for an integer, F for a float and S for a symbol. "Sa Sb Sc" is three symbols, while "S%d
// dots" is a single one with a space in it.
struct Read {
    const char* attr;
    const char* text;
};

// The sets are applied in order to one new companion and the reads are checked afterwards. The
// types are 0 Float, 1 Int, 2 Enum, 3 Blob and 4 File.
struct SetterCase {
    const char* name;
    int type;
    std::vector<Set> sets;
    std::vector<Read> reads;
};

class ParamAttrs : public ParamsTest {
protected:
    // Loads a new patcher with a single box for each call, so no setting carries over from one
    // case to the next. The long name is p each time. Gives null when the patcher does not load.
    t_param_object* fresh(int type)
    {
        std::string settings = "\"parameter_longname\" : \"p\", \"parameter_type\" : " +
                               std::to_string(type);
        t_object* p = load("attrs" + std::to_string(n_++) + ".kivpat",
                           {box_entry("obj-1", "param_tester", settings)});
        return p ? companion(p, "obj-1") : nullptr;
    }
    // Numbers the files within one test (attrs0.kivpat, attrs1.kivpat), so that no two loads share
    // a name. It starts at 0 again in each test, since each gets its own fixture object.
    int n_ = 0;
};

// An Int may span at most 255 steps, counted from the minimum: 10 to 1000 becomes 10 to 265. A
// single end that would widen the span is not taken, so a maximum of 500 stays 265 and a minimum
// of 0 stays 10. Both ends given together are judged as a new pair: going from 500 700 to 0 100
// must work, although 0 is more than 255 below the old maximum.
TEST_F(ParamAttrs, SettersFollowTheirRules)
{
    // Input is either refused, leaving the old value, or brought to the nearest allowed one. A
    // single atom or a symbol in a range leaves 0 to 127 as it was, and a float order leaves 0;
    // but visibility 5 becomes 2, steps of -4 become 0 and type 9 becomes 4. An Enum's maximum is
    // its last index, so three texts give 2.
    const SetterCase cases[] = {
        {"an Int range is held to 255 steps", 1,
         {{"parameter_range", "10 1000"}},
         {{"parameter_mmin", "F10"}, {"parameter_mmax", "F265"}, {"parameter_range", "L10 L265"}}},
        {"then a larger maximum stays 265", 1,
         {{"parameter_range", "10 1000"}, {"parameter_mmax", "500"}},
         {{"parameter_mmax", "F265"}}},
        {"then a lower minimum stays 10", 1,
         {{"parameter_range", "10 1000"}, {"parameter_mmin", "0"}},
         {{"parameter_mmin", "F10"}}},
        {"an Int range far from the old one", 1,
         {{"parameter_range", "500 700"}, {"parameter_range", "0 100"}},
         {{"parameter_range", "L0 L100"}}},
        {"a Float range in either order", 0,
         {{"parameter_range", "5 1"}},
         {{"parameter_mmin", "F1"}, {"parameter_mmax", "F5"}, {"parameter_lmax", "F5"}}},
        {"one atom changes nothing", 0,
         {{"parameter_range", "3"}},
         {{"parameter_range", "F0 F127"}}},
        {"a symbol among the two changes nothing", 1,
         {{"parameter_range", "low 9"}},
         {{"parameter_range", "L0 L127"}}},
        {"an Enum reads its texts", 2,
         {{"parameter_enum", "a b c"}},
         {{"parameter_mmin", "L0"}, {"parameter_mmax", "L2"}, {"parameter_range", "Sa Sb Sc"},
          {"parameter_lmin", "F0"}, {"parameter_lmax", "F2"}}},
        {"an Enum's range sets its texts", 2,
         {{"parameter_range", "x 2 y"}},
         {{"parameter_enum", "Sx S2 Sy"}, {"parameter_mmax", "L2"}}},
        {"a Blob is always stored", 3,
         {{"parameter_invisible", "0"}},
         {{"parameter_invisible", "L1"}}},
        {"a Blob can be hidden", 3,
         {{"parameter_invisible", "2"}},
         {{"parameter_invisible", "L2"}}},
        {"visibility above 2 is 2", 0,
         {{"parameter_invisible", "5"}},
         {{"parameter_invisible", "L2"}}},
        {"an Int takes no bipolar modulation", 1,
         {{"parameter_modmode", "2"}},
         {{"parameter_modmode", "L0"}}},
        {"an Int takes absolute modulation", 1,
         {{"parameter_modmode", "4"}},
         {{"parameter_modmode", "L4"}}},
        {"an Enum takes no modulation", 2,
         {{"parameter_modmode", "4"}},
         {{"parameter_modmode", "L0"}}},
        {"unipolar modulation starts at 1", 0,
         {{"parameter_modmode", "1"}},
         {{"parameter_modmode", "L1"}, {"parameter_modulation_value", "F1"}}},
        {"a modulation range in either order", 0,
         {{"parameter_modrange", "9 -3"}},
         {{"parameter_modmin", "F-3"}, {"parameter_modmax", "F9"}}},
        {"a Float's initial value is its first atom", 0,
         {{"parameter_initial", "3 4 5"}},
         {{"parameter_initial", "L3"}}},
        {"a Blob's initial value is all of them", 3,
         {{"parameter_initial", "3 4 5"}},
         {{"parameter_initial", "L3 L4 L5"}}},
        {"a float order is refused", 0,
         {{"parameter_order", "2.5"}},
         {{"parameter_order", "L0"}}},
        {"steps below 0 are 0", 0,
         {{"parameter_steps", "-4"}},
         {{"parameter_steps", "L0"}}},
        {"unit styles are 0 to 10", 0,
         {{"parameter_unitstyle", "12"}},
         {{"parameter_unitstyle", "L10"}}},
        {"units are one text", 0,
         {{"parameter_units", "%d dots"}},
         {{"parameter_units", "S%d dots"}}},
        {"types above 4 are File", 0,
         {{"parameter_type", "9"}},
         {{"parameter_type", "L4"}}},
        {"types below 0 are Float", 1,
         {{"parameter_type", "-2"}},
         {{"parameter_type", "L0"}}},
        {"a File takes a symbol path", 4,
         {{"parameter_fileref_path", "7"}, {"parameter_fileref_path", "/tmp/a.wav"}},
         {{"parameter_fileref_path", "S/tmp/a.wav"}}},
    };
    for (const SetterCase& c : cases) {
        // Each case starts from defaults, which is why the cases named "then" repeat the range set
        // by the one before.
        t_param_object* x = fresh(c.type);
        ASSERT_NE(x, nullptr) << c.name;
        for (const Set& s : c.sets)
            attr_set(x, s.attr, s.value);
        // These checks do not stop the loop, so one run reports each wrong reading with the name
        // of its case.
        for (const Read& r : c.reads)
            EXPECT_EQ(attr_text(x, r.attr), r.text) << c.name << ": " << r.attr;
    }
}

TEST_F(ParamAttrs, AnEmptyLongNameKeepsTheNameAndRegistersAgain)
{
    t_param_object* x = fresh(0);
    ASSERT_NE(x, nullptr);
    // Without this the later check could pass on a companion that had never been registered.
    ASSERT_TRUE(x->registered.load());
    attr_set(x, "parameter_longname", "");
    EXPECT_EQ(attr_text(x, "parameter_longname"), "Sp");
    // Setting the name takes the registration away at once, and the new one waits in the queue.
    // This has to be read before drain_queue runs, or the gap would not be seen.
    EXPECT_FALSE(x->registered.load());
    drain_queue();
    EXPECT_TRUE(x->registered.load());
}

TEST_F(ParamAttrs, AutomappingIndexesAreIntegersAndUsedOnesAreReported)
{
    // Both boxes are in one patcher, and neither has a mapping index to begin with, so the clash
    // below comes only from the two calls in this test.
    t_object* p = load("mapping.kivpat",
                       {box_entry("obj-1", "param_tester", "\"parameter_longname\" : \"a\""),
                        box_entry("obj-2", "param_tester", "\"parameter_longname\" : \"b\"")});
    ASSERT_NE(p, nullptr);
    t_param_object* a = companion(p, "obj-1");
    t_param_object* b = companion(p, "obj-2");
    ASSERT_EQ(attr_set(a, "parameter_mapping_index", "3"), 0);
    t_atom f;
    // The atom is made by hand to be sure that it is a float. It is refused with -1 and the index
    // stays 3; it is not cut to 2.
    atom_setfloat(&f, 2.5);
    EXPECT_EQ(object_attr_setvalueof(a, gensym("parameter_mapping_index"), 1, &f), -1);
    EXPECT_EQ(a->parameter_mapping_index, 3);
    // Capturing starts only after the first box has its index, so the single expected message can
    // come only from the second.
    PostCapture posts;
    EXPECT_EQ(attr_set(b, "parameter_mapping_index", "3"), 0);
    // An index already in use is reported but still taken, so both boxes end up with 3.
    EXPECT_EQ(b->parameter_mapping_index, 3);
    EXPECT_EQ(posts.texts(), std::vector<std::string>{"Automapping index exists."});
}

// Every saved setting of the value attribute, with a value that is not its
// default.
const Set kSaved[] = {
    {"parameter_order", "3"},
    {"parameter_linknames", "1"},
    {"parameter_longname", "level"},
    {"parameter_shortname", "lvl"},
    {"parameter_type", "1"},
    {"parameter_mmin", "-20"},
    {"parameter_mmax", "200"},
    {"parameter_modmode", "4"},
    {"parameter_modmin", "-4"},
    {"parameter_modmax", "9"},
    {"parameter_initial_enable", "1"},
    {"parameter_initial", "17"},
    {"parameter_unitstyle", "9"},
    {"parameter_units", "%d dB"},
    {"parameter_exponent", "2.5"},
    {"parameter_steps", "11"},
    {"parameter_speedlim", "40"},
    {"parameter_defer", "1"},
    {"parameter_info", "loudness"},
    {"parameter_invisible", "1"},
    {"parameter_annotation_name", "Level"},
    {"parameter_mapping_index", "6"},
};

// Every type may be chosen, and every saved setting is given its value
// above.
void set_every_saved_setting(t_object* va)
{
    // This comes first because the type is among the settings below. The values also fit one
    // another: as an Int, -20 to 200 spans 220 steps, within the 255 allowed, and modulation mode
    // 4 is one that an Int accepts.
    attr_set(va, "parameter_type_enable", "2");
    for (const Set& s : kSaved)
        attr_set(va, s.attr, s.value);
}

TEST_F(ParamAttrs, ABoxSavedAndLoadedReadsEverySettingBack)
{
    t_object* p = load("saved.kivpat", {box_entry("obj-1", "param_tester", kGainSettings)});
    ASSERT_NE(p, nullptr);
    // The settings are put on the owner's value attribute here, not on the companion as in the
    // tests above, because that attribute is what gets saved with the box.
    t_object* va = param_value_attribute(owner(p, "obj-1"));
    ASSERT_NE(va, nullptr);
    set_every_saved_setting(va);
    // Setting the long name leaves a registration waiting in the queue, so the queue is run before
    // anything is read or saved.
    drain_queue();
    std::vector<std::string> before;
    // The attribute's name goes in front of its text so that a failed comparison of the two lists
    // shows which setting differs.
    for (const Set& s : kSaved)
        before.push_back(std::string(s.attr) + " " + attr_text(va, s.attr));

    t_object* again = resave(p, "saved_again.kivpat");
    ASSERT_NE(again, nullptr);
    t_object* va2 = param_value_attribute(owner(again, "obj-1"));
    ASSERT_NE(va2, nullptr);
    std::vector<std::string> after;
    for (const Set& s : kSaved)
        after.push_back(std::string(s.attr) + " " + attr_text(va2, s.attr));
    EXPECT_EQ(after, before);
    // The other patcher's name table: the same name there.
    EXPECT_EQ(longname(again, "obj-1"), "level");
}

// A box's entry as the file holds it.
std::string saved_text(t_object* b)
{
    t_dictionary* entry = dictionary_new();
    object_method(b, gensym("appendtodictionary"), entry);
    t_jsonwriter* w = jsonwriter_new();
    jsonwriter_writedictionary(w, (t_object*)entry);
    t_handle h = nullptr;
    std::string text = !jsonwriter_getoutput(w, &h) && h && *h ? *h : "<none>";
    object_free(w);
    object_free(entry);
    return text;
}

TEST_F(ParamAttrs, EachBoxSavesOnlyItsOwnSettingsAndSavesTheSameAgain)
{
    // Boxes built alike share their settings' attributes until one changes:
    // what one box changed is saved with it alone, and the other saves as it
    // does where the first is left as it was.
    const std::vector<std::string> boxes = {
        box_entry("obj-1", "param_tester", "\"parameter_longname\" : \"o\""),
        box_entry("obj-2", "param_tester", kGainSettings)};
    // This patcher is built from the same boxes and never changed, so its second box shows what an
    // untouched one saves.
    t_object* kept = load("kept.kivpat", boxes);
    ASSERT_NE(kept, nullptr);
    const std::string untouched = saved_text(box(kept, "obj-2"));
    t_object* p = load("pair.kivpat", boxes);
    ASSERT_NE(p, nullptr);
    t_object* va = param_value_attribute(owner(p, "obj-1"));
    ASSERT_NE(va, nullptr);
    set_every_saved_setting(va);
    t_atom label;
    atom_setsym(&label, gensym("Loudness"));
    // The label belongs to the long name attribute itself, not to the box, so it is set one level
    // deeper. This covers changes to an attribute's own attributes as well as to its value.
    object_attr_attr_setvalueof(va, gensym("parameter_longname"), gensym("label"), 1, &label);
    drain_queue();
    const std::string changed = saved_text(box(p, "obj-1"));
    // The second box was built after the same pattern but never touched. If a change to the first
    // reached attributes they share, its text would differ here.
    EXPECT_EQ(saved_text(box(p, "obj-2")), untouched);
    EXPECT_NE(changed, untouched);
    // Shows that a changed setting is really written out, so the comparison after loading is not
    // between texts that both lack it.
    EXPECT_NE(changed.find("\"parameter_unitstyle\""), std::string::npos) << changed;

    t_object* again = resave(p, "pair_again.kivpat");
    ASSERT_NE(again, nullptr);
    // Saving, loading and saving again must give exactly the same text, for the changed box and
    // for the untouched one.
    EXPECT_EQ(saved_text(box(again, "obj-1")), changed);
    EXPECT_EQ(saved_text(box(again, "obj-2")), untouched);
}

TEST_F(ParamAttrs, ParameterModeOffSavesNoParameterSettings)
{
    // The last argument turns parameter mode off for this box.
    t_object* p = load("off.kivpat", {box_entry("obj-1", "param_tester", "", false)});
    ASSERT_NE(p, nullptr);
    t_dictionary* d = dictionary_new();
    t_dictionary* entry = dictionary_new();
    object_method(box(p, "obj-1"), gensym("appendtodictionary"), entry);
    EXPECT_FALSE(dictionary_hasentry(entry, gensym("saved_object_attributes")));
    EXPECT_FALSE(dictionary_hasentry(entry, gensym("saved_attribute_attributes")));
    object_free(entry);
    object_free(d);
    // With the mode off the box has no companion at all, so code that asks for one has to expect
    // null.
    EXPECT_EQ(companion(p, "obj-1"), nullptr);
}

}  // namespace
