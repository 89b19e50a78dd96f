// param_names_test.cpp: companions register under unique long names in their
// top-level patcher: suffixes found by the bisection, cut names, generated
// names, and the scripting name as the name to use.

#include "params/params_fixture.h"
#include "patcher/test_patcher.h"

namespace {

using Names = std::vector<std::string>;

class ParamNames : public ParamsTest {};

TEST_F(ParamNames, ThreeBoxesSavedAsGainTakeGainAndTwoSuffixes)
{
    t_object* p = load("three.kivpat", {box_entry("obj-1", "param_tester", kGainSettings),
                                        box_entry("obj-2", "param_tester", kGainSettings),
                                        box_entry("obj-3", "param_tester", kGainSettings)});
    // A null patcher would break each lookup below, so a failed load ends the test here instead of
    // being counted and passed over.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(longname(p, "obj-1"), "gain");
    EXPECT_EQ(longname(p, "obj-2"), "gain[1]");
    EXPECT_EQ(longname(p, "obj-3"), "gain[2]");
    // The whole list is compared, so a leftover or doubled entry fails the test as surely as a
    // missing one.
    EXPECT_EQ(table_names(p), (Names{"gain", "gain[1]", "gain[2]"}));
    for (const char* id : {"obj-1", "obj-2", "obj-3"})
        EXPECT_TRUE(companion(p, id)->registered.load()) << id;
}

TEST_F(ParamNames, RenamingTheFirstToAHeldNameFindsTheNextFree)
{
    t_object* p = load("rename.kivpat", {box_entry("obj-1", "param_tester", kGainSettings),
                                         box_entry("obj-2", "param_tester", kGainSettings),
                                         box_entry("obj-3", "param_tester", kGainSettings)});
    ASSERT_NE(p, nullptr);
    // The wanted name belongs to obj-3. Its base is gain, and gain, gain[1] and gain[2] are all in
    // the table at this moment, the first of them still under obj-1's old name, so the search goes
    // on to gain[3].
    object_attr_setsym(companion(p, "obj-1"), gensym("parameter_longname"), gensym("gain[2]"));
    // A rename outside loading is finished from the queue. Before this call the table still lists
    // the old name; after it, gain is gone and not handed to another box.
    drain_queue();
    EXPECT_EQ(longname(p, "obj-1"), "gain[3]");
    EXPECT_EQ(table_names(p), (Names{"gain[1]", "gain[2]", "gain[3]"}));
}

struct Wanted {
    const char* name;  // the saved long name of the second box
    const char* registered;
};

TEST_F(ParamNames, ATakenSuffixedNameSearchesFromItsBase)
{
    // In the first three cases both boxes ask for the same name and the second has to move. A
    // suffix is cut before the search: with gain[7] taken the result is gain[1], not gain[8], and
    // not the bare gain although that is free. An unclosed bracket, as in gain[1, is cut the same
    // way. The last case has no clash, so the name stays as saved.
    const Wanted cases[] = {
        {"gain[7]", "gain[1]"},
        {"gain[1", "gain[1]"},
        {"gain", "gain[1]"},
        {"other", "other"},
    };
    int n = 0;
    for (const Wanted& c : cases) {
        std::string second = std::string("\"parameter_longname\" : \"") + c.name + "\"";
        std::string first = std::string("\"parameter_longname\" : \"") + c.name + "\"";
        // The first box holds the wanted name, or gain when it is other.
        if (std::string(c.name) == "other")
            first = "\"parameter_longname\" : \"gain\"";
        // The counter gives each case its own file, taken0 to taken3, so no case loads what an
        // earlier one wrote.
        t_object* p = load("taken" + std::to_string(n++) + ".kivpat",
                           {box_entry("obj-1", "param_tester", first),
                            box_entry("obj-2", "param_tester", second)});
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(longname(p, "obj-2"), c.registered) << c.name;
    }
}

TEST_F(ParamNames, AnEmptyNameTakesTheScriptingName)
{
    // The settings text is empty, so the varname key is the one name this box brings along.
    t_object* p = load("varname.kivpat",
                       {box_entry("obj-1", "param_tester", "", true, "\"varname\" : \"dial1\"")});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(longname(p, "obj-1"), "dial1");
    EXPECT_EQ(std::string(companion(p, "obj-1")->parameter_shortname->name), "dial1");
}

TEST_F(ParamNames, WithoutAScriptingNameTheBoxGetsOneFromItsClass)
{
    t_object* p = load("noname.kivpat", {box_entry("obj-1", "param_tester"),
                                         box_entry("obj-2", "param_tester")});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(longname(p, "obj-1"), "newobj");
    EXPECT_EQ(longname(p, "obj-2"), "newobj[1]");
    // The generated name is written back to the box as its scripting name, suffix included, so box
    // and companion agree on newobj[1].
    EXPECT_EQ(std::string(jbox_get_varname(box(p, "obj-2"))->name), "newobj[1]");
}

}  // namespace

namespace {

// The companions of the patcher's boxes, each box's first object.
class ParamLife : public ParamsTest {
protected:
    t_object* controller(t_object* p) { return jpatcher_get_controller(p); }
    // The controller takes boxes as an array of atoms. Returning the atom by value gives the
    // caller a local whose address serves as an array of one.
    t_atom box_atom(t_object* p, const char* id)
    {
        t_atom a;
        atom_setobj(&a, box(p, id));
        return a;
    }
};

TEST_F(ParamLife, DeletingAndUndoingGivesTheSuccessorTheNameAndTheSettings)
{
    t_object* p = load("undo.kivpat", {box_entry("obj-1", "param_tester", kGainSettings)});
    ASSERT_NE(p, nullptr);
    // This pointer is read again after the box is removed. That works because a registered
    // companion stays in its table when its owner goes; once the undo has been drained its
    // successor has replaced it, and it must not be touched.
    t_param_object* first = companion(p, "obj-1");
    ASSERT_NE(first, nullptr);
    // Settings the file does not hold, so only the dead one can pass them on.
    object_attr_setsym(first, gensym("parameter_assignment_text_midi"), gensym("CC 7"));
    object_attr_setlong(first, gensym("parameter_mapping_index"), 4);
    t_atom b = box_atom(p, "obj-1");
    ASSERT_EQ(jpatchercontroller_removeobjects(controller(p), 1, &b), 0);
    // Removing the box marks the companion as ownerless but leaves its entry, which keeps the name
    // gain reserved for the box that an undo brings back.
    EXPECT_EQ(first->parameter_bogus.load(), PARAM_OWNER_FREED);
    EXPECT_EQ(table_names(p), (std::vector<std::string>{"gain"}));

    ASSERT_EQ(jpatchercontroller_undo(controller(p)), 0);
    // The successor takes over name and settings when it registers, and that happens in the queue,
    // so the checks below have to come after this.
    drain_queue();
    t_param_object* second = companion(p, "obj-1");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(longname(p, "obj-1"), "gain");
    EXPECT_EQ(std::string(second->parameter_assignment_text_midi->name), "CC 7");
    EXPECT_EQ(second->parameter_mapping_index, 4);
    EXPECT_EQ(second->parameter_bogus.load(), PARAM_ALIVE);
    EXPECT_TRUE(second->registered.load());
    EXPECT_EQ(table_names(p), (std::vector<std::string>{"gain"}));
}

TEST_F(ParamLife, AfterAReplaceTheSuccessorTakesOnlyTheName)
{
    t_object* p = load("replace.kivpat", {box_entry("obj-1", "param_tester", kGainSettings)});
    ASSERT_NE(p, nullptr);
    object_attr_setsym(companion(p, "obj-1"), gensym("parameter_assignment_text_midi"),
                       gensym("CC 7"));
    // The template asks for another name and another exponent and says nothing of the assignment
    // text. That tells the sources apart: gain can come from the replaced companion alone, 3.0
    // from the template alone, and an empty text shows that the old CC 7 was not handed on, unlike
    // after an undo.
    std::string replacement = "{ \"boxes\" : [ " +
                              box_entry("obj-9", "param_tester",
                                        "\"parameter_longname\" : \"other\", "
                                        "\"parameter_exponent\" : 3.0") +
                              " ] }";
    t_atom parsed;
    t_jsonreader* reader = jsonreader_new();
    ASSERT_EQ(jsonreader_parse(reader, replacement.c_str(), &parsed), 0);
    // The parsed dictionary outlives its reader, which can go before the template is used.
    object_free(reader);
    auto* template_ = (t_dictionary*)atom_getobj(&parsed);
    t_atom b = box_atom(p, "obj-1");
    ASSERT_EQ(jpatchercontroller_replaceboxes(controller(p), template_, 1, &b, 0), 0);
    // The replace does not take over the template, so the test frees it.
    object_free(template_);
    drain_queue();
    // The new box answers to the id of the box it replaced, not to the obj-9 of the template.
    t_param_object* second = companion(p, "obj-1");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(longname(p, "obj-1"), "gain");
    EXPECT_EQ(second->parameter_exponent.load(), 3.0);
    EXPECT_EQ(std::string(second->parameter_assignment_text_midi->name), "");
    EXPECT_EQ(table_names(p), (std::vector<std::string>{"gain"}));
}

TEST_F(ParamLife, InsideAnAbstractionFileTheParameterIsReadOnly)
{
    // The file has to exist before the outer patcher loads, since the knob box is made from it.
    write("knob.kivpat", patcher_file({box_entry("obj-1", "param_tester", kGainSettings)}));
    t_object* p = load("uses.kivpat", {box_entry("obj-1", "param_tester", kGainSettings),
                                       box_entry("obj-2", "knob", "", false)});
    ASSERT_NE(p, nullptr);
    // The object inside an abstraction's box is itself a patcher, so it can be passed to the
    // lookups that take one.
    t_object* inner = owner(p, "obj-2");
    ASSERT_NE(inner, nullptr);
    t_param_object* top = companion(p, "obj-1");
    t_param_object* nested = companion(inner, "obj-1");
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(top->readonly, 0);
    EXPECT_EQ(nested->readonly, 1);
    // One name table for the whole tree: the two take two names.
    EXPECT_EQ(table_names(p), (std::vector<std::string>{"gain", "gain[1]"}));
    // The nested companion is listed under the top-level patcher, so asking for the inner
    // patcher's own names finds none.
    EXPECT_EQ(table_names(inner), std::vector<std::string>{});
}

TEST_F(ParamLife, ALoadBangAfterARenameOutsideLoadingLeavesItToTheQueue)
{
    t_object* p = load("queued.kivpat", {box_entry("obj-1", "param_tester", kGainSettings)});
    ASSERT_NE(p, nullptr);
    t_param_object* x = companion(p, "obj-1");
    object_attr_setsym(x, gensym("parameter_longname"), gensym("volume"));
    EXPECT_FALSE(x->registered.load());
    // The rename has left the companion unregistered with its registration queued. The load bang
    // must not register it early: the flag stays false and the table keeps gain until the queue
    // runs.
    object_notify(p, gensym("loadbang_parameter"), nullptr);
    EXPECT_FALSE(x->registered.load());
    EXPECT_EQ(table_names(p), (std::vector<std::string>{"gain"}));
    drain_queue();
    EXPECT_TRUE(x->registered.load());
    EXPECT_EQ(table_names(p), (std::vector<std::string>{"volume"}));
}

TEST_F(ParamLife, AFreedCompanionTakesOnlyItsOwnEntry)
{
    t_object* p = load("freed.kivpat", {box_entry("obj-1", "param_tester", kGainSettings),
                                        box_entry("obj-2", "param_tester",
                                                  "\"parameter_longname\" : \"volume\"")});
    ASSERT_NE(p, nullptr);
    // Renamed to a name another holds, and gone before the queue runs.
    object_attr_setsym(companion(p, "obj-1"), gensym("parameter_longname"), gensym("volume"));
    // At this point obj-1 is still entered as gain while its long name already reads volume, which
    // is obj-2's entry. Cleaning up by the name it currently carries would throw out the wrong
    // companion.
    t_atom b = box_atom(p, "obj-1");
    ASSERT_EQ(jpatchercontroller_removeobjects(controller(p), 1, &b), 0);
    drain_queue();
    EXPECT_EQ(table_names(p), (std::vector<std::string>{"gain", "volume"}));
    EXPECT_EQ(longname(p, "obj-2"), "volume");
    t_hashtab* htab = param_nametable(param_object_patcher_to_hashtab_name(p));
    t_object* held = nullptr;
    ASSERT_EQ(hashtab_lookup(htab, gensym("volume"), &held), 0);
    // The list of names alone would not show a swapped holder, so the entry's pointer is compared
    // too.
    EXPECT_EQ(held, (t_object*)companion(p, "obj-2"));
}

TEST_F(ParamLife, TheNameTablesGoWithTheirPatcherWithoutAHubToo)
{
    t_object* p = load("hubless.kivpat", {box_entry("obj-1", "param_tester", kGainSettings),
                                          box_entry("obj-2", "param_tester", kGainSettings)});
    ASSERT_NE(p, nullptr);
    // The symbol is fetched while the patcher lives, because the checks after the unload need it
    // and can no longer ask the patcher.
    t_symbol* name = param_object_patcher_to_hashtab_name(p);
    t_object* hub = parameter_get_hub_for_patcher(p, 0);
    ASSERT_NE(hub, nullptr);
    // The hub is taken out of the patcher's storage before it is freed; otherwise the patcher
    // would keep a pointer to a dead object and meet it again when it is unloaded.
    object_obex_chuck(p, gensym("_parameter_hub"));
    object_free(hub);
    ASSERT_NE(param_nametable(name), nullptr);
    t_atom b;
    atom_setobj(&b, box(p, "obj-2"));
    // This leaves one live and one ownerless companion in the table, so the unload has to deal
    // with both kinds without a hub.
    ASSERT_EQ(jpatchercontroller_removeobjects(controller(p), 1, &b), 0);
    unload(p);
    EXPECT_EQ(object_findregistered(gensym("\"parameter\""), name), nullptr);
    // Symbols outlive patchers, so a pointer left here would refer to a freed table.
    EXPECT_EQ(name->thing, nullptr);
}

TEST_F(ParamLife, TheNameTablesGoWithTheirPatcher)
{
    t_object* p = load("gone.kivpat", {box_entry("obj-1", "param_tester", kGainSettings),
                                       box_entry("obj-2", "param_tester", kGainSettings)});
    ASSERT_NE(p, nullptr);
    t_symbol* name = param_object_patcher_to_hashtab_name(p);
    ASSERT_NE(param_nametable(name), nullptr);
    // A dead one waits in the table for an undo that never comes.
    t_atom b = box_atom(p, "obj-2");
    ASSERT_EQ(jpatchercontroller_removeobjects(controller(p), 1, &b), 0);
    unload(p);
    EXPECT_EQ(object_findregistered(gensym("\"parameter\""), name), nullptr);
    EXPECT_EQ(name->thing, nullptr);
}

}  // namespace

namespace {

class ParamOwnership : public ParamsTest {};

TEST_F(ParamOwnership, ARenameThatSettlesOnItsOwnNameKeepsItRegistered)
{
    t_object* p = load("self.kivpat", {box_entry("obj-1", "param_tester", kGainSettings),
                                       box_entry("obj-2", "param_tester", kGainSettings)});
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(longname(p, "obj-2"), "gain[1]");
    t_param_object* x = companion(p, "obj-2");
    // The name gain belongs to obj-1, so the search starts from that base and arrives at gain[1],
    // the name obj-2 already holds. Old and new entry are then the same one, and removing the old
    // after entering the new would leave the companion without any.
    object_attr_setsym(x, gensym("parameter_longname"), gensym("gain"));
    drain_queue();
    EXPECT_EQ(longname(p, "obj-2"), "gain[1]");
    EXPECT_TRUE(x->registered.load());
    EXPECT_EQ(table_names(p), (std::vector<std::string>{"gain", "gain[1]"}));
}

// Hears whether the object it is attached to goes.
struct t_freeprobe {
    t_object ob;
    long heard;
};

void freeprobe_notify(t_freeprobe* x, t_symbol*, t_symbol* msg, void*, void*)
{
    // Other notifications pass uncounted, so heard is the number of times the watched object was
    // freed.
    if (msg == gensym("free"))
        x->heard++;
}

t_freeprobe* freeprobe_new()
{
    // The static initializer runs once, so the class is registered a single time however many
    // probes the tests make.
    static t_class* c = [] {
        t_class* k = class_new("param_freeprobe", nullptr, nullptr, sizeof(t_freeprobe), nullptr,
                               0);
        class_addmethod(k, (method)freeprobe_notify, "notify", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto* x = (t_freeprobe*)object_alloc(c);
    x->heard = 0;
    return x;
}

TEST_F(ParamOwnership, AnUnregisteredCompanionGoesWithItsOwner)
{
    TestPatcher p;
    t_object* b = p.box("obj-1", "param_tester");
    t_object* o = jbox_get_object(b);
    object_attr_setlong(o, gensym("parameter_enable"), 1);
    t_param_object* x = param_object_of(o);
    ASSERT_NE(x, nullptr);
    // The queue has not been drained since parameter mode was switched on, so the companion exists
    // without a table entry.
    EXPECT_FALSE(x->registered.load());
    t_freeprobe* probe = freeprobe_new();
    object_attach_byptr(probe, x);
    t_atom a;
    atom_setobj(&a, b);
    object_method_typed(p.obj, gensym("remove"), 1, &a, nullptr);
    // No successor could find an unregistered companion, so it is freed with the box at once. The
    // count is read before the queue is drained to prove that the free was not put off.
    EXPECT_EQ(probe->heard, 1);
    object_free(probe);
    drain_queue();
}

TEST_F(ParamOwnership, ARegisteredOneWaitsInItsTableForASuccessor)
{
    t_object* p = load("waits.kivpat", {box_entry("obj-1", "param_tester", kGainSettings)});
    ASSERT_NE(p, nullptr);
    t_param_object* x = companion(p, "obj-1");
    t_freeprobe* probe = freeprobe_new();
    object_attach_byptr(probe, x);
    t_atom a;
    atom_setobj(&a, box(p, "obj-1"));
    jpatchercontroller_removeobjects(jpatcher_get_controller(p), 1, &a);
    EXPECT_EQ(probe->heard, 0);
    // Reading through x is still allowed here, because the probe has just shown that the companion
    // was not freed.
    EXPECT_EQ(x->parameter_bogus.load(), PARAM_OWNER_FREED);
    jpatchercontroller_undo(jpatcher_get_controller(p));
    drain_queue();
    // Taken over: freed once, by the successor's registration.
    EXPECT_EQ(probe->heard, 1);
    // The probe belongs to the test and goes last, after its count is read; x is dangling by now.
    object_free(probe);
}

}  // namespace
