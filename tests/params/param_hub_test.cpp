// param_hub_test.cpp: the hub of a top-level patcher: made with its name
// tables, removing the hubs of subpatchers, collecting companions as they
// register, answering the registering companion, writing automation records
// into the host's buffer, and the questions other objects ask of a
// parameter and of the calling thread.

#include "params/params_fixture.h"
#include "patcher/test_patcher.h"
#include "support/param_host.h"
#include "support/post_capture.h"
#include "support/syslog_capture.h"

namespace {

// Passing 0 only looks the hub up and gives null when the patcher has none, while 1 makes it on
// demand. Tests that dereference the result need a hub to exist already, from an explicit call
// with 1 or from a parameter having registered.
t_param_hub* hub_of(t_object* patcher)
{
    return (t_param_hub*)parameter_get_hub_for_patcher(patcher, 0);
}

class ParamHub : public ParamsTest {};

TEST_F(ParamHub, RecordsCarryTheIndexTheValueAndTheHostsTime)
{
    TestPatcher p;
    // The host has to be published before the hub is made, because the hub looks for its interface
    // only while it is being made.
    ParamHost host(p.obj);
    host.state().schedtime = 1234.5;
    auto* hub = (t_param_hub*)parameter_get_hub_for_patcher(p.obj, 1);
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(param_hub_write_param_automation(hub, 3, 0.25f), 0);
    // With the host's audio buffer gone a record is still written and 0 returned, but its time is
    // 0 instead of the 1234.5 that the schedtime above would give.
    host.state().has_audiobuffer = false;
    // The index goes into the record as given, with no check against the hub's members: this
    // patcher has no parameter at all, let alone one numbered 999999.
    EXPECT_EQ(param_hub_write_param_automation(hub, 999999, 1.0f), 0);
    ASSERT_EQ(host.state().records.size(), 2u);
    const ParamHostRecord& r = host.state().records[0];
    // 1234.5 and 0.25 have exact binary forms, so plain equality is enough here and no tolerance
    // is needed.
    EXPECT_EQ(r.time, 1234.5);
    EXPECT_EQ(r.index, 3);
    EXPECT_EQ(r.value, 0.25f);
    EXPECT_EQ(r.reserved[0], 0);
    EXPECT_EQ(r.reserved[1], 0);
    EXPECT_EQ(host.state().records[1].time, 0);
    EXPECT_EQ(host.state().records[1].index, 999999);
}

TEST_F(ParamHub, AFullBufferLosesTheRecordAndSaysSo)
{
    TestPatcher p;
    ParamHost host(p.obj);
    auto* hub = (t_param_hub*)parameter_get_hub_for_patcher(p.obj, 1);
    host.state().full = true;
    // The capture begins after the hub exists, so the comparison of the whole text below sees just
    // what the write logs, down to its closing newline.
    SyslogCapture log;
    // The caller learns of the loss through -1, and the record is dropped rather than kept for a
    // later try, so the host's list stays empty.
    EXPECT_EQ(param_hub_write_param_automation(hub, 1, 0.5f), -1);
    EXPECT_TRUE(host.state().records.empty());
    EXPECT_EQ(log.text(), "create_param_automation: parambuffer is full!\n");
}

TEST_F(ParamHub, WithoutAHostInterfaceNothingIsWritten)
{
    TestPatcher p;
    auto* hub = (t_param_hub*)parameter_get_hub_for_patcher(p.obj, 1);
    ASSERT_NE(hub, nullptr);
    // Published after the hub was made: the hub never looks again.
    ParamHost host(p.obj);
    EXPECT_EQ(param_hub_write_param_automation(hub, 1, 0.5f), -1);
    EXPECT_TRUE(host.state().records.empty());
}

// A registered parameter without an index is refused even though a host is present. Registration
// alone gives no index, and nothing in this test gathers.
TEST_F(ParamHub, AnUnindexedParameterWritesNoRecord)
{
    TestPatcher p;
    ParamHost host(p.obj);
    t_object* o = jbox_get_object(p.box("obj-1", "param_tester"));
    object_attr_setlong(o, gensym("parameter_enable"), 1);
    drain_queue();
    t_param_object* x = param_object_of(o);
    // Guards the meaning of the -1 below: it must come from the missing index, not from a
    // companion that never finished registering.
    ASSERT_TRUE(x->registered.load());
    EXPECT_EQ(param_hub_create_param_automation(hub_of(p.obj), x), -1);
    EXPECT_TRUE(host.state().records.empty());
}

// The host dies at the inner brace while the patcher and its hub live on. The hub has to drop both
// host pointers at that moment, or the later write would go through freed objects.
TEST_F(ParamHub, TheHostGoingFirstLeavesTheHubWithoutIt)
{
    TestPatcher p;
    t_param_hub* hub = nullptr;
    {
        ParamHost host(p.obj);
        hub = (t_param_hub*)parameter_get_hub_for_patcher(p.obj, 1);
        EXPECT_NE(hub->host_interface, nullptr);
        EXPECT_NE(hub->host_device, nullptr);
    }
    EXPECT_EQ(hub->host_interface, nullptr);
    EXPECT_EQ(hub->host_device, nullptr);
    // Writing after the host has gone gives the same -1 as never having had a host.
    EXPECT_EQ(param_hub_write_param_automation(hub, 1, 0.5f), -1);
}

// The subpatcher's hub is made first and works on its own. Making one for the top-level patcher
// then causes its removal, name table included, once the queue has run.
TEST_F(ParamHub, OnlyTheTopLevelPatcherKeepsAHub)
{
    TestPatcher p;
    t_object* sub = jbox_get_object(p.box("obj-1", "p"));
    ASSERT_NE(sub, nullptr);
    t_object* subhub = parameter_get_hub_for_patcher(sub, 1);
    ASSERT_NE(subhub, nullptr);
    // The table's symbol is taken while the subpatcher's hub still exists, so that the same symbol
    // can be checked after the removal.
    t_symbol* subtable = param_object_patcher_to_hashtab_name(sub);
    EXPECT_NE(param_nametable(subtable), nullptr);
    ASSERT_NE(parameter_get_hub_for_patcher(p.obj, 1), nullptr);
    // From here on subhub may point to a freed hub, so the checks below ask the patcher again
    // instead of using the old pointer.
    drain_queue();
    EXPECT_EQ(parameter_get_hub_for_patcher(sub, 0), nullptr);
    EXPECT_EQ(param_nametable(subtable), nullptr);
    // The symbol itself outlives the table, so its thing must be cleared too; otherwise a lookup
    // by name would reach freed memory.
    EXPECT_EQ(subtable->thing, nullptr);
    EXPECT_NE(parameter_get_hub_for_patcher(p.obj, 0), nullptr);
}

// During loading the top-level hub leaves its cleanup alone, and subpatchers keep their hubs until
// the patcher announces the start of its load bang.
TEST_F(ParamHub, AHubMadeWhileLoadingCleansUpAtTheLoadBang)
{
    TestPatcher p;
    t_object* sub = jbox_get_object(p.box("obj-1", "p"));
    // Both hubs are made inside this context, which is what makes them count as loading. The
    // matching end must come before the notification so that the thread's contexts stay balanced.
    eventcontext_begin(class_loading, variant_construction, nullptr, nullptr);
    parameter_get_hub_for_patcher(sub, 1);
    auto* top = (t_param_hub*)parameter_get_hub_for_patcher(p.obj, 1);
    eventcontext_end();
    // Zero shows that no cleanup was queued, in contrast to a top-level hub made outside loading,
    // whose cleanup runs from the queue.
    EXPECT_EQ(top->highlander_pending, 0);
    EXPECT_NE(parameter_get_hub_for_patcher(sub, 0), nullptr);
    // The queue is not drained between this notification and the check, so the subpatcher's hub
    // has to be removed within the notification itself.
    object_notify(p.obj, gensym("loadbang_start"), nullptr);
    EXPECT_EQ(parameter_get_hub_for_patcher(sub, 0), nullptr);
}

// Members are sorted by parameter_order whatever their place in the file. The two boxes with order
// 1 come before \"b\" with order 2, and \"a\" precedes \"c\" although its box is listed last.
TEST_F(ParamHub, RegisteringCompanionsJoinTheCollectionInOrder)
{
    t_object* p = load("orders.kivpat",
                       {box_entry("obj-1", "param_tester",
                                  "\"parameter_longname\" : \"b\", \"parameter_order\" : 2"),
                        box_entry("obj-2", "param_tester",
                                  "\"parameter_longname\" : \"c\", \"parameter_order\" : 1"),
                        box_entry("obj-3", "param_tester",
                                  "\"parameter_longname\" : \"a\", \"parameter_order\" : 1")});
    ASSERT_NE(p, nullptr);
    t_param_hub* hub = hub_of(p);
    ASSERT_NE(hub, nullptr);
    ASSERT_NE(hub->current, nullptr);
    std::vector<std::string> names;
    for (long i = 0; i < (long)linklist_getsize(hub->current->parameters); i++)
        names.push_back(((t_param_object*)linklist_getindex(hub->current->parameters, i))
                            ->parameter_longname->name);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "c", "b"}));
    // Added, never gathered.
    EXPECT_EQ(object_method((t_object*)hub, gensym("has_gathered")), nullptr);
    // The hub answers with the scheduler of its patcher, so timing follows that patcher's own
    // scheduler where it has one.
    EXPECT_EQ((t_object*)object_method((t_object*)hub, gensym("getscheduler")),
              scheduler_fromobject(p));
    PostCapture posts;
    param_hub_print(hub);
    // After the heading each line is the position, the long name and the order in parentheses. The
    // trailing space belongs to the expected text.
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{"==================Kiv List", "0: a (1) ",
                                                       "1: c (1) ", "2: b (2) "}));
}

// Traces a name through removal: obj-2 asks for \"a\", which obj-1 holds, and becomes \"a[1]\".
// After its box is removed, obj-3 asks for \"a\" and can take \"a[1]\", since the dead holder is
// freed during the search.
TEST_F(ParamHub, AFreedMemberLeavesTheCollection)
{
    t_object* p = load("member.kivpat",
                       {box_entry("obj-1", "param_tester", "\"parameter_longname\" : \"a\""),
                        box_entry("obj-2", "param_tester", "\"parameter_longname\" : \"a\""),
                        box_entry("obj-3", "param_tester", "\"parameter_longname\" : \"b\"")});
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(longname(p, "obj-2"), "a[1]");
    t_param_hub* hub = hub_of(p);
    t_atom b;
    atom_setobj(&b, box(p, "obj-2"));
    jpatchercontroller_removeobjects(jpatcher_get_controller(p), 1, &b);
    // The search for a free name meets the dead one and frees it.
    object_attr_setsym(companion(p, "obj-3"), gensym("parameter_longname"), gensym("a"));
    drain_queue();
    EXPECT_EQ(longname(p, "obj-3"), "a[1]");
    t_param_object* live[] = {companion(p, "obj-1"), companion(p, "obj-3")};
    t_linklist* members = hub->current->parameters;
    ASSERT_EQ(linklist_getsize(members), 2);
    // Either order is accepted. The members are only compared as pointers and not dereferenced, so
    // a stale entry would fail the check instead of being read.
    for (long i = 0; i < 2; i++) {
        void* m = linklist_getindex(members, i);
        EXPECT_TRUE(m == live[0] || m == live[1]) << i;
    }
}

// What the hub answers a box at the path asking for its names, as text.
std::string names_for(t_param_hub* hub, t_symbol* path)
{
    auto* a = (t_atomarray*)object_method((t_object*)hub, gensym("getnamesforboxpath"), path);
    if (!a)
        return "<none>";
    long ac = 0;
    t_atom* av = nullptr;
    atomarray_getatoms(a, &ac, &av);
    std::string answer = typed_text(ac, av);
    object_free(a);
    return answer;
}

// The hub keeps a removed box's member until it is pruned; a box made again
// at that path asks for its names, and only that path's member answers.
TEST_F(ParamHub, ARemovedBoxLeavesItsNamesForItsPath)
{
    t_object* p = load("left.kivpat",
                       {box_entry("obj-1", "param_tester",
                                  "\"parameter_longname\" : \"a\", \"parameter_order\" : 3"),
                        box_entry("obj-2", "param_tester",
                                  "\"parameter_longname\" : \"b\", \"parameter_order\" : 5")});
    ASSERT_NE(p, nullptr);
    t_param_hub* hub = hub_of(p);
    // The companions are fetched while their boxes can still be found by id. They are read again
    // after the removal, which works only because the hub keeps them until they are pruned.
    t_param_object* gone[] = {companion(p, "obj-1"), companion(p, "obj-2")};
    for (const char* id : {"obj-1", "obj-2"}) {
        t_atom b;
        atom_setobj(&b, box(p, id));
        jpatchercontroller_removeobjects(jpatcher_get_controller(p), 1, &b);
    }
    drain_queue();
    // An answer holds the long name, the short name and the order, with S marking a symbol and L
    // an integer. No short name was set here, so the long name appears twice.
    const struct {
        t_symbol* path;
        const char* answer;
    } cases[] = {{gone[0]->last_boxpath, "Sa Sa L3"},
                 {gone[1]->last_boxpath, "Sb Sb L5"},
                 {gensym("obj-3"), "<none>"}};
    for (const auto& c : cases) {
        // A null path has to stop the test here, because the failure message below reads the
        // symbol's name.
        ASSERT_NE(c.path, nullptr);
        EXPECT_EQ(names_for(hub, c.path), c.answer) << c.path->name;
    }
}

// Each saved entry is used up by its first answer, so the rows depend on their order: obj-1 gives
// its three atoms once and then nothing. An entry may also be a single symbol, as for obj-2.
TEST_F(ParamHub, SavedNamesAnswerOnceForTheirBoxPath)
{
    TestPatcher p;
    auto* hub = (t_param_hub*)parameter_get_hub_for_patcher(p.obj, 1);
    hub->names_dictionary = dictionary_new();
    t_atom names[3];
    atom_setsym(names, gensym("level"));
    atom_setsym(names + 1, gensym("lvl"));
    atom_setlong(names + 2, 4);
    dictionary_appendatoms(hub->names_dictionary, gensym("obj-1"), 3, names);
    dictionary_appendsym(hub->names_dictionary, gensym("obj-2"), gensym("solo"));
    const struct {
        const char* path;
        const char* answer;
    } cases[] = {{"obj-1", "Slevel Slvl L4"}, {"obj-1", "<none>"}, {"obj-2", "Ssolo"},
                 {"obj-2", "<none>"}, {"obj-3", "<none>"}};
    for (const auto& c : cases) {
        EXPECT_EQ(names_for(hub, gensym(c.path)), c.answer) << c.path;
    }
}

TEST_F(ParamHub, ANewBoxTakesTheNamesSavedForItsPath)
{
    TestPatcher p;
    auto* hub = (t_param_hub*)parameter_get_hub_for_patcher(p.obj, 1);
    // The dictionary must be in place before the box becomes a parameter, since the new companion
    // looks up its names while it is being set up.
    hub->names_dictionary = dictionary_new();
    t_atom names[3];
    atom_setsym(names, gensym("level"));
    atom_setsym(names + 1, gensym("lvl"));
    atom_setlong(names + 2, 4);
    dictionary_appendatoms(hub->names_dictionary, gensym("obj-1"), 3, names);
    t_object* o = jbox_get_object(p.box("obj-1", "param_tester"));
    object_attr_setlong(o, gensym("parameter_enable"), 1);
    drain_queue();
    t_param_object* x = param_object_of(o);
    EXPECT_EQ(std::string(x->parameter_longname->name), "level");
    EXPECT_EQ(std::string(x->parameter_shortname->name), "lvl");
    // The third saved atom is the order, so a box made again gets back its place in the sorted
    // list as well as its names.
    EXPECT_EQ(x->parameter_order, 4);
}

// ---- questions about a parameter ----

TEST_F(ParamHub, OnlyIndexedShownValuesAreAutomated)
{
    // Index 0 counts as a valid index and -1 as none. The last two rows show that an index is not
    // enough: type 3 and an invisible parameter stay unautomated even at index 0.
    const struct {
        const char* settings;
        long index;
        long automated;
    } cases[] = {
        {"\"parameter_type\" : 0", -1, 0},
        {"\"parameter_type\" : 0", 0, 1},
        {"\"parameter_type\" : 2", 3, 1},
        {"\"parameter_type\" : 3", 0, 0},
        {"\"parameter_type\" : 0, \"parameter_invisible\" : 1", 0, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The counter gives each case its own file name, automated0.kivpat, automated1.kivpat and
        // so on, so that no case loads another's patcher.
        t_object* p = load("automated" + std::to_string(n++) + ".kivpat",
                           {box_entry("obj-1", "param_tester",
                                      std::string("\"parameter_longname\" : \"q\", ") +
                                          c.settings)});
        ASSERT_NE(p, nullptr);
        // The index is set by hand because nothing gathers here, which lets the table pair any
        // index with any type.
        companion(p, "obj-1")->parameter_index = c.index;
        t_object* o = owner(p, "obj-1");
        EXPECT_EQ(object_parameter_is_automated(o), c.automated) << c.settings << " " << c.index;
        EXPECT_EQ(object_parameter_is_parameter(o), 1);
        EXPECT_EQ(object_parameter_is_initialized(o), 1);
        EXPECT_EQ(object_parameter_is_plugged(o), 0);
    }
    EXPECT_EQ(object_parameter_is_initialized(nullptr), 0);
}

// Setting contexts nest, and only the top one is asked. While other's context is open, x reads 0
// although its own is still open underneath.
TEST_F(ParamHub, TheSettingStateIsTheInnermostContextsOnly)
{
    TestPatcher p;
    t_object* o = jbox_get_object(p.box("obj-1", "param_tester"));
    object_attr_setlong(o, gensym("parameter_enable"), 1);
    t_param_object* x = param_object_of(o);
    t_object* other_owner = jbox_get_object(p.box("obj-2", "param_tester"));
    object_attr_setlong(other_owner, gensym("parameter_enable"), 1);
    t_param_object* other = param_object_of(other_owner);
    EXPECT_EQ(param_get_setting_state(x), 0);
    const long states[] = {1, 2, 3};
    for (long s : states) {
        param_begin_setting_state(x, s);
        EXPECT_EQ(param_get_setting_state(x), s);
        param_begin_setting_state(other, 1);
        EXPECT_EQ(param_get_setting_state(x), 0);
        EXPECT_EQ(param_get_setting_state(other), 1);
        // Two contexts were opened in this pass, so two are closed; one left over would change
        // what the next pass reads.
        param_end_setting_state();
        param_end_setting_state();
    }
    // A restore is opened through the same call but is not a setting state, so x still reads 0
    // inside it.
    param_begin_setting_state(x, PARAM_VARIANT_RESTORE);
    EXPECT_EQ(param_get_setting_state(x), 0);
    param_end_setting_state();
    // Lets whatever the two enables queued run while the patcher still exists.
    drain_queue();
}

TEST_F(ParamHub, TheCallingThreadsContextsAnswerLoadingAndPresetRestores)
{
    TestPatcher p;
    ParamHost host(p.obj);
    EXPECT_EQ(object_parameter_isloading(), 0);
    eventcontext_begin(class_loading, variant_construction, nullptr, nullptr);
    eventcontext_begin(PARAM_CONTEXT_KIND, PARAM_VARIANT_ENDRESTOREPRESET, nullptr, host.device());
    // A mouse context on top must not hide the two below it: both questions search through the
    // outer contexts, unlike the setting state, which looks at the innermost alone.
    eventcontext_begin(class_ui, variant_mouse, nullptr, nullptr);
    EXPECT_EQ(object_parameter_isloading(), 1);
    EXPECT_EQ(object_parameter_is_in_endrestorepreset(host.device()), 1);
    // The preset context was opened for the device, so the same question about another object gets
    // 0 even while it is open.
    EXPECT_EQ(object_parameter_is_in_endrestorepreset(host.interface_object()), 0);
    eventcontext_end();
    eventcontext_end();
    eventcontext_end();
    EXPECT_EQ(object_parameter_is_in_endrestorepreset(host.device()), 0);
    // Only the host's own device classes take gestures.
    object_parameter_navo_gesture_begin(host.interface_object());
    object_parameter_navo_gesture_begin(nullptr);
    object_parameter_navo_gesture_begin(host.device());
    // Three calls but one gesture: the interface object and null are ignored without an error.
    EXPECT_EQ(host.state().gestures, 1);
    EXPECT_EQ(param_host_is_navo9(), 0);
    ParamHost::bind_navo9(true);
    EXPECT_EQ(param_host_is_navo9(), 1);
    // The binding is made on the class and not on this host, so it is put back for the tests that
    // follow.
    ParamHost::bind_navo9(false);
}

TEST_F(ParamHub, TheDeviceAnswersTheAutomationStateAndTheLearningColour)
{
    TestPatcher p;
    ParamHost host(p.obj);
    host.state().parameter_states[2] = 5;
    host.state().learning_color = 3;
    t_object* o = jbox_get_object(p.box("obj-1", "param_tester"));
    object_attr_setlong(o, gensym("parameter_enable"), 1);
    t_param_object* x = param_object_of(o);
    // The device is asked by parameter index, so index 2 selects the 5 stored in parameter_states
    // above.
    x->parameter_index = 2;
    param_object_get_automation_state(x);
    EXPECT_EQ(x->parameter_automation_state.load(), 5);
    // When the device's answer is not an integer, the state falls back to 0 rather than keeping
    // the 5 from the earlier call.
    host.state().state_is_integer = false;
    param_object_get_automation_state(x);
    EXPECT_EQ(x->parameter_automation_state.load(), 0);
    EXPECT_EQ(attr_text(x, "parameter_learning_mode"), "L3");
    drain_queue();
}

}  // namespace
