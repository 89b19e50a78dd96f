// param_owner_test.cpp: the owner's side: parameter-capable classes, the
// settings kept from the box dictionary, the value attribute's type choice,
// the mirrors each type shows, the parameter path through hosted patchers,
// and parameter mode switched off and on again.

#include <algorithm>

#include "params/params_fixture.h"
#include "patcher/test_patcher.h"
#include "support/param_host.h"
#include "support/post_capture.h"

namespace {

struct t_valuebox {
    t_object ob;
    double value;
};

t_kiv_err valuebox_get(t_valuebox* x, long* ac, t_atom** av)
{
    char alloc = 0;
    // The caller may hand in its own atoms or none; atom_alloc covers both. When it fails, the
    // function returns before writing through av.
    if (atom_alloc(ac, av, &alloc))
        return -1;
    atom_setfloat(*av, x->value);
    *ac = 1;
    return 0;
}

t_kiv_err valuebox_set(t_valuebox* x, long ac, t_atom* av)
{
    // An empty list leaves the value as it was and still counts as success.
    if (ac > 0 && av)
        x->value = atom_getfloat(av);
    return 0;
}

// A box class with a value and nothing else: the registry makes it
// parameter-capable.
t_class* valuebox_class()
{
    // Later calls return the cached class, so it is not registered twice.
    static t_class* c = nullptr;
    if (c)
        return c;
    // The lambda captures nothing, which lets it become the plain function pointer that class_new
    // needs. It therefore finds its class by name, which works because instances are made after
    // the registration below.
    c = class_new("param_valuebox", (method)(void* (*)(void))[]() -> void* {
        return object_alloc(class_findbyname(gensym("box"), gensym("param_valuebox")));
    }, nullptr, sizeof(t_valuebox), nullptr, 0);
    // Both value methods are added before class_register, since having them is what makes the
    // class parameter-capable.
    class_addmethod(c, (method)valuebox_get, "getvalueof", A_CANT, 0);
    class_addmethod(c, (method)valuebox_set, "setvalueof", A_CANT, 0);
    class_register(gensym("box"), c);
    return c;
}

// Holds a patcher without a box, as a bpatcher-like box does; its index is
// what the test sets.
long s_holder_index = 0;
long holder_getindex(t_object*, t_object*) { return s_holder_index; }
void holder_class()
{
    // The class registry itself is asked, so any number of tests may call this and the class is
    // still made once.
    if (class_findbyname(gensym("box"), gensym("param_holder")))
        return;
    t_class* c = class_new("param_holder", (method)(void* (*)(void))[]() -> void* {
        return object_alloc(class_findbyname(gensym("box"), gensym("param_holder")));
    }, nullptr, sizeof(t_object), nullptr, 0);
    class_addmethod(c, (method)holder_getindex, "getindex", A_CANT, 0);
    class_register(gensym("box"), c);
}

std::vector<std::string> mirrors(t_object* owner)
{
    std::vector<std::string> out;
    long n = 0;
    t_symbol** names = nullptr;
    // An owner without attributes, or a failed query, gives an empty list rather than an error.
    if (object_attr_getnames(owner, &n, &names) || !names)
        return out;
    // The prefix is 11 characters long with both underscores, so the plain parameter_enable
    // attribute is not taken for a mirror.
    for (long i = 0; i < n; i++)
        if (!strncmp(names[i]->name, "_parameter_", 11))
            out.push_back(names[i]->name);
    sysmem_freeptr(names);
    // Sorting makes the result independent of the order in which attributes were added; expected
    // lists have to be alphabetical for the same reason.
    std::sort(out.begin(), out.end());
    return out;
}

class ParamOwner : public ParamsTest {};

TEST_F(ParamOwner, AClassWithAValueBecomesParameterCapable)
{
    t_class* c = valuebox_class();
    EXPECT_NE(class_attr_get(c, gensym("parameter_enable")), nullptr);
    EXPECT_TRUE(c->c_flags & CLASS_FLAG_PARAMETER);
    // The dict class, which this test does not define, has to offer the attribute as well.
    EXPECT_NE(class_attr_get(class_findbyname(gensym("box"), gensym("dict")),
                             gensym("parameter_enable")),
              nullptr);
    t_object* p = load("capable.kivpat",
                       {box_entry("obj-1", "param_valuebox", "\"parameter_longname\" : \"v\""),
                        box_entry("obj-2", "param_valuebox",
                                  "\"parameter_longname\" : \"w\", \"parameter_type\" : 1")});
    ASSERT_NE(p, nullptr);
    // No type is saved for obj-1, so it falls to the blob type, while the saved 1 makes obj-2 an
    // integer.
    EXPECT_EQ(companion(p, "obj-1")->parameter_type.load(), PARAM_TYPE_BLOB);
    EXPECT_EQ(companion(p, "obj-2")->parameter_type.load(), PARAM_TYPE_INT);
    t_object* va = param_value_attribute(owner(p, "obj-1"));
    // The text puts a letter for the atom type before each value: L for an integer, F for a float,
    // S for a symbol. L2 is thus the integer 2.
    EXPECT_EQ(attr_text(va, "parameter_type_enable"), "L2");
}

TEST_F(ParamOwner, ASavedSpeedLimitOfZeroIsMendedInTheBoxDictionaryOnly)
{
    t_atom parsed;
    t_jsonreader* reader = jsonreader_new();
    ASSERT_EQ(jsonreader_parse(reader,
                               "{ \"saved_attribute_attributes\" : { \"valueof\" : { "
                               "\"parameter_speedlim\" : 0, \"parameter_longname\" : \"s\" } } }",
                               &parsed),
              0);
    object_free(reader);
    auto* boxd = (t_dictionary*)atom_getobj(&parsed);
    // A box constructor finds its saved dictionary through this symbol. The old binding is put
    // back straight after the object is made, so that nothing created later reads this dictionary
    // by mistake.
    t_object* bound = gensym("#D")->thing;
    gensym("#D")->thing = (t_object*)boxd;
    auto* x = (t_object*)object_new(gensym("box"), gensym("param_tester"));
    gensym("#D")->thing = bound;
    ASSERT_NE(x, nullptr);
    t_object* saved = nullptr;
    t_object* valueof = nullptr;
    dictionary_getdictionary(boxd, gensym("saved_attribute_attributes"), &saved);
    dictionary_getdictionary((t_dictionary*)saved, gensym("valueof"), &valueof);
    t_atom a;
    ASSERT_EQ(dictionary_getatom((t_dictionary*)valueof, gensym("parameter_speedlim"), &a), 0);
    // The 0 in the box's own dictionary has become the float 1, while the settings the object
    // keeps for itself still hold the integer 0 as saved. The mending must therefore not reach the
    // kept settings.
    EXPECT_EQ(typed_text(1, &a), "F1");
    t_object* kept = nullptr;
    ASSERT_EQ(object_obex_lookup(x, gensym("_parameter_dictionary"), &kept), 0);
    ASSERT_EQ(dictionary_getatom((t_dictionary*)kept, gensym("parameter_speedlim"), &a), 0);
    EXPECT_EQ(typed_text(1, &a), "L0");
    object_free(x);
    // The test parsed this dictionary and frees it, after the object that was built from it.
    object_free(boxd);
}

TEST_F(ParamOwner, TheTypeChoiceDecidesWhichTypesTheValueAttributeTakes)
{
    // With choice 0 a new type is refused and the setting stays 0. Choice 1 admits 1 and 2 but not
    // 3, and choice 2 admits 3 and 4 too.
    const struct {
        long choice;
        long type;
        const char* result;
    } cases[] = {
        {0, 1, "L0"}, {0, 2, "L0"}, {1, 1, "L1"}, {1, 2, "L2"},
        {1, 3, "L0"}, {2, 3, "L3"}, {2, 4, "L4"},
    };
    int n = 0;
    for (const auto& c : cases) {
        t_object* p = load("choice" + std::to_string(n++) + ".kivpat",
                           {box_entry("obj-1", "param_tester", "\"parameter_longname\" : \"t\"")});
        ASSERT_NE(p, nullptr);
        t_object* va = param_value_attribute(owner(p, "obj-1"));
        // The choice has to be set first, because it decides whether the type on the next line is
        // accepted.
        attr_set(va, "parameter_type_enable", std::to_string(c.choice).c_str());
        attr_set(va, "parameter_type", std::to_string(c.type).c_str());
        EXPECT_EQ(attr_text(companion(p, "obj-1"), "parameter_type"), c.result)
            << c.choice << " " << c.type;
        bool mirrored = object_attr_get(owner(p, "obj-1"), gensym("_parameter_type")) != nullptr;
        // The owner gets a type mirror as soon as types may be chosen, even when the particular
        // type was refused, as with choice 1 and type 3.
        EXPECT_EQ(mirrored, c.choice != 0) << c.choice;
    }
}

TEST_F(ParamOwner, EachTypeShowsItsOwnMirrors)
{
    // Type 3 drops the numeric settings such as range, steps and units. Type 4 loses the short
    // name and the invisible flag as well, which leaves four mirrors of the sixteen that type 0
    // shows.
    const struct {
        int type;
        std::vector<std::string> shown;
    } cases[] = {
        {3,
         {"_parameter_initial", "_parameter_initial_enable", "_parameter_invisible",
          "_parameter_longname", "_parameter_order", "_parameter_shortname"}},
        {4, {"_parameter_initial", "_parameter_initial_enable", "_parameter_longname",
             "_parameter_order"}},
        {0,
         {"_parameter_defer", "_parameter_exponent", "_parameter_initial",
          "_parameter_initial_enable", "_parameter_invisible", "_parameter_linknames",
          "_parameter_longname", "_parameter_modmode", "_parameter_modrange", "_parameter_order",
          "_parameter_range", "_parameter_shortname", "_parameter_speedlim", "_parameter_steps",
          "_parameter_units", "_parameter_unitstyle"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        t_object* p = load("mirrors" + std::to_string(n++) + ".kivpat",
                           {box_entry("obj-1", "param_tester",
                                      "\"parameter_longname\" : \"m\", \"parameter_type\" : " +
                                          std::to_string(c.type))});
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(mirrors(owner(p, "obj-1")), c.shown) << c.type;
    }
}

// The attr-attr's value of an attribute of x, as typed text.
std::string attrattr_text(t_object* x, const char* attr, const char* attrattr)
{
    t_object* a = object_attr_get(x, gensym(attr));
    // The marker keeps a missing attribute apart from one whose text is empty.
    return a ? attr_text(a, attrattr) : "<none>";
}

TEST_F(ParamOwner, AlikeParametersShareTheirSettingsAttributesAndEachKeepsItsOwnChanges)
{
    t_object* p = load("alike.kivpat",
                       {box_entry("obj-1", "param_tester", "\"parameter_longname\" : \"a\""),
                        box_entry("obj-2", "param_tester", "\"parameter_longname\" : \"b\""),
                        box_entry("obj-3", "param_tester", "\"parameter_longname\" : \"c\"")});
    ASSERT_NE(p, nullptr);
    t_object* o1 = owner(p, "obj-1");
    t_object* o2 = owner(p, "obj-2");
    t_object* va1 = param_value_attribute(o1);
    t_object* va2 = param_value_attribute(o2);
    ASSERT_NE(va1, nullptr);
    ASSERT_NE(va2, nullptr);
    // Every setting and mirror of two parameters built alike is one object:
    // a parameter costs a few of its own, not hundreds.
    long n = 0;
    t_symbol** names = nullptr;
    ASSERT_EQ(object_attr_getnames(va1, &n, &names), 0);
    long shared = 0;
    for (long i = 0; i < n; i++) {
        // The owner attribute is left out of the comparison because it differs from parameter to
        // parameter.
        if (names[i] == gensym("parameter_owner"))
            continue;
        // Addresses are compared, not contents: equal copies would fail here.
        EXPECT_EQ(object_attr_get(va1, names[i]), object_attr_get(va2, names[i]))
            << names[i]->name;
        shared++;
    }
    sysmem_freeptr(names);
    // Without a lower bound the loop would pass on an empty list and prove nothing.
    EXPECT_GT(shared, 30);
    for (const std::string& m : mirrors(o1))
        EXPECT_EQ(object_attr_get(o1, gensym(m.c_str())), object_attr_get(o2, gensym(m.c_str())))
            << m;

    // What one changes the others do not see: an attr-attr set by hand, and a
    // type (Int, once types may be chosen) that offers fewer modulation
    // modes, on the value attribute and on the owner's mirror.
    t_atom first;
    atom_setsym(&first, gensym("First"));
    // The attribute is shared until now. The change must give va1 a copy of its own, so that va1
    // reads First while the other two still read Order.
    object_attr_attr_setvalueof(va1, gensym("parameter_order"), gensym("label"), 1, &first);
    attr_set(va2, "parameter_type_enable", "1");
    attr_set(va2, "parameter_type", "1");
    EXPECT_EQ(attr_text(companion(p, "obj-2"), "parameter_type"), "L1");
    const char* all = "L1 L1 L1 L1 L1";
    // Integers keep the first and the last of the five modulation modes; the three between are
    // switched off.
    const char* ints = "L1 L0 L0 L0 L1";
    EXPECT_EQ(attrattr_text(va1, "parameter_order", "label"), "SFirst");
    EXPECT_EQ(attrattr_text(va2, "parameter_order", "label"), "SOrder");
    EXPECT_EQ(attrattr_text(va1, "parameter_modmode", "enumenabled"), all);
    EXPECT_EQ(attrattr_text(va2, "parameter_modmode", "enumenabled"), ints);
    EXPECT_EQ(attrattr_text(o1, "_parameter_modmode", "enumenabled"), all);
    EXPECT_EQ(attrattr_text(o2, "_parameter_modmode", "enumenabled"), ints);
    // The third parameter was never changed, so it shows whether a change was written into the
    // shared attribute instead of a copy.
    t_object* o3 = owner(p, "obj-3");
    t_object* va3 = param_value_attribute(o3);
    EXPECT_EQ(attrattr_text(va3, "parameter_order", "label"), "SOrder");
    EXPECT_EQ(attrattr_text(va3, "parameter_modmode", "enumenabled"), all);
    EXPECT_EQ(attrattr_text(o3, "_parameter_modmode", "enumenabled"), all);
}

TEST_F(ParamOwner, TheAutomappingMirrorNeedsTheHostEdition)
{
    ParamHost::bind_navo9(true);
    t_object* p = load("navo9.kivpat", {box_entry("obj-1", "param_tester", kGainSettings)});
    // The binding is already off when the mirrors are read, yet the mapping mirror is expected:
    // the set of mirrors is settled while the box is made, not when it is queried.
    ParamHost::bind_navo9(false);
    ASSERT_NE(p, nullptr);
    auto shown = mirrors(owner(p, "obj-1"));
    EXPECT_NE(std::find(shown.begin(), shown.end(), "_parameter_mapping_index"), shown.end());
    t_object* q = load("plain.kivpat", {box_entry("obj-1", "param_tester", kGainSettings)});
    shown = mirrors(owner(q, "obj-1"));
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "_parameter_mapping_index"), shown.end());
    // A mirror reads and writes the value attribute's setting.
    t_object* o = owner(q, "obj-1");
    attr_set(o, "_parameter_steps", "7");
    EXPECT_EQ(attr_text(companion(q, "obj-1"), "parameter_steps"), "L7");
    EXPECT_EQ(attr_text(o, "_parameter_exponent"), "F2");
}

TEST_F(ParamOwner, APathThroughAHostedPatcherCarriesTheHostsIndex)
{
    holder_class();
    const struct {
        // An index of 0 adds nothing to the holder's name, while any other is appended after a
        // dot, so 3 gives host-1.3 and 1 gives host-1.1.
        long index;
        const char* path;
    } cases[] = {{3, "host-1.3::obj-1"}, {0, "host-1::obj-1"}, {1, "host-1.1::obj-1"}};
    for (const auto& c : cases) {
        s_holder_index = c.index;
        TestPatcher outer;
        // Declared after the outer patcher, the hosted one is destroyed first, while its holder
        // still exists.
        TestPatcher hosted;
        t_object* holder = jbox_get_object(outer.box("host-1", "param_holder"));
        ASSERT_NE(holder, nullptr);
        // The holder is linked before the parameter is made, so the path can be followed from the
        // hosted patcher out to host-1.
        object_method(hosted.obj, gensym("setassoc"), holder);
        t_object* o = jbox_get_object(hosted.box("obj-1", "param_tester"));
        ASSERT_NE(o, nullptr);
        object_attr_setlong(o, gensym("parameter_enable"), 1);
        t_object* va = param_value_attribute(o);
        ASSERT_NE(va, nullptr);
        EXPECT_EQ(attr_text(va, "parameter_path"), std::string("S") + c.path) << c.index;
        // The queue is emptied inside the loop body, while both patchers of this case are still
        // alive.
        drain_queue();
    }
}

TEST_F(ParamOwner, SwitchingParameterModeOffAndOnKeepsTheCompanion)
{
    t_object* p = load("toggle.kivpat", {box_entry("obj-1", "param_tester", kGainSettings)});
    ASSERT_NE(p, nullptr);
    t_object* o = owner(p, "obj-1");
    t_param_object* x = companion(p, "obj-1");
    // Switching off removes what the owner shows, the value attribute and the mirrors, but the
    // companion stays in its table and keeps the name gain reserved.
    object_attr_setlong(o, gensym("parameter_enable"), 0);
    EXPECT_EQ(object_attr_get(o, gensym("valueof")), nullptr);
    EXPECT_TRUE(mirrors(o).empty());
    EXPECT_EQ(x->parameter_bogus.load(), PARAM_MODE_OFF);
    EXPECT_EQ(table_names(p), std::vector<std::string>{"gain"});
    object_attr_setlong(o, gensym("parameter_enable"), 1);
    drain_queue();
    // The same object has to come back. A new companion would also need a new entry, and gain
    // would still be held by the old one.
    EXPECT_EQ(companion(p, "obj-1"), x);
    EXPECT_EQ(x->parameter_bogus.load(), PARAM_ALIVE);
    EXPECT_EQ(longname(p, "obj-1"), "gain");
    EXPECT_EQ(attr_text(param_value_attribute(o), "parameter_exponent"), "F2");
    EXPECT_FALSE(mirrors(o).empty());
}

}  // namespace

namespace {

class ParamOwnerMessages : public ParamsTest {};

TEST_F(ParamOwnerMessages, SettingsAreReadAndSetByName)
{
    t_object* p = load("anything.kivpat", {box_entry("obj-1", "param_tester", kGainSettings)});
    ASSERT_NE(p, nullptr);
    t_object* o = owner(p, "obj-1");
    t_atom a;
    atom_setlong(&a, 4);
    object_parameter_anything(o, gensym("parameter_steps"), 1, &a);
    EXPECT_EQ(companion(p, "obj-1")->parameter_steps.load(), 4);
    // Capturing starts after the setting was changed, so the list holds just the answers to the
    // two get messages.
    PostCapture posts;
    atom_setsym(&a, gensym("parameter_longname"));
    object_parameter_anything(o, gensym("get"), 1, &a);
    atom_setsym(&a, gensym("parameter_steps"));
    object_parameter_anything(o, gensym("get"), 1, &a);
    EXPECT_EQ(posts.texts(),
              (std::vector<std::string>{"parameter_longname: gain", "parameter_steps: 4"}));
}

struct t_automation_client {
    t_object ob;
    std::vector<std::string>* heard;
};

void client_notify(t_automation_client* x, t_symbol*, t_symbol* msg, void*, void*)
{
    if (msg == gensym("param_automate") || msg == gensym("param_modulate"))
        x->heard->push_back(msg->name);
}

TEST_F(ParamOwnerMessages, AutomationClientsHearOnlyOnceCounted)
{
    static t_class* c = [] {
        t_class* k = class_new("param_autoclient", nullptr, nullptr,
                               sizeof(t_automation_client), nullptr, 0);
        class_addmethod(k, (method)client_notify, "notify", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    t_object* p = load("clients.kivpat", {box_entry("obj-1", "param_tester", kGainSettings)});
    ASSERT_NE(p, nullptr);
    t_param_object* x = companion(p, "obj-1");
    std::vector<std::string> heard;
    auto* client = (t_automation_client*)object_alloc(c);
    // The notify method writes through this pointer, so it is set before the client is attached.
    client->heard = &heard;
    object_attach_byptr(client, x);
    // Attached but not yet counted, the client must not hear this one.
    object_method(x, gensym("param_automate"), nullptr);
    object_method(x, gensym("parameter_autoclient_add"));
    object_method(x, gensym("param_automate"), nullptr);
    object_method(x, gensym("param_modulate"), nullptr);
    object_method(x, gensym("parameter_autoclient_remove"));
    // The second removal meets a count of 0 and must leave it there. At -1, a later client would
    // bring it back to 0 and hear nothing.
    object_method(x, gensym("parameter_autoclient_remove"));
    object_method(x, gensym("param_modulate"), nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"param_automate", "param_modulate"}));
    EXPECT_EQ(x->automation_clients, 0);
    // The client is freed while the companion it is attached to and the vector it writes to both
    // still exist.
    object_free(client);
}

}  // namespace
