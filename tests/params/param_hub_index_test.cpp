// param_hub_index_test.cpp: the hub's gathering, sorting and dense indexes,
// the host's questions by index, remotes, file references, focus, device
// state, ticks of queued changes and the "parameters" entry of the patcher
// file.

#include "params/hub_calls.h"
#include "params/params_fixture.h"
#include "patcher/test_patcher.h"
#include "support/param_host.h"

namespace {

class HubIndex : public ParamsTest {
protected:
    // Four parameters whose box order differs from their index order. The three without a type get
    // indexes 0 to 2, and "blob", of type 3, gets none.
    t_object* four(const std::string& name)
    {
        return load(name,
                    // "B" sorts before "a" byte by byte, after it ignoring case.
                    {box_entry("obj-1", "param_tester",
                               "\"parameter_longname\" : \"c\", \"parameter_order\" : 2"),
                     box_entry("obj-2", "param_tester",
                               "\"parameter_longname\" : \"a\", \"parameter_order\" : 1"),
                     box_entry("obj-3", "param_tester",
                               "\"parameter_longname\" : \"B\", \"parameter_order\" : 1"),
                     box_entry("obj-4", "param_tester",
                               "\"parameter_longname\" : \"blob\", \"parameter_type\" : 3")});
    }
    // Gathers a new collection and then makes it the current one. The tests read parameter_index
    // after both steps, since an index changes at the swap. The flag goes to "gather" as it is.
    static void gather_swap(t_param_hub* hub, long flag = 0)
    {
        hub_call(hub, "gather", flag);
        hub_call(hub, "swap");
    }
    static t_atom_long count(t_param_hub* hub)
    {
        // Starts at -2 because -1 is an answer the hub itself gives, so an untouched result can be
        // told from a refused one.
        t_atom_long n = -2;
        hub_call(hub, "getparamcount", &n);
        return n;
    }
};

TEST_F(HubIndex, IndexesFollowOrderThenName)
{
    t_object* p = four("four.kivpat");
    ASSERT_NE(p, nullptr);
    t_param_hub* hub = hub_of_patcher(p);
    gather_swap(hub);
    EXPECT_EQ(count(hub), 3);
    // Order comes first: "B" and "a" have order 1 and go before "c" with order 2. Between those
    // two the bytes decide, 66 for "B" against 97 for "a".
    const struct {
        const char* id;
        long index;
    } cases[] = {{"obj-3", 0}, {"obj-2", 1}, {"obj-1", 2}, {"obj-4", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(companion(p, c.id)->parameter_index.load(), c.index) << c.id;
    const char* name = nullptr;
    EXPECT_EQ(hub_call(hub, "getparamname", (t_atom_long)1, &name), 0);
    EXPECT_STREQ(name, "a");
}

TEST_F(HubIndex, OnlyAutomatedAndStoredValuesAreIndexed)
{
    // Only "auto" is left with an index: two of the others are marked invisible (1 and 2), and the
    // last two have types 3 and 4.
    t_object* p = load(
        "kinds.kivpat",
        {box_entry("obj-1", "param_tester", "\"parameter_longname\" : \"auto\""),
         box_entry("obj-2", "param_tester",
                   "\"parameter_longname\" : \"stored\", \"parameter_invisible\" : 1"),
         box_entry("obj-3", "param_tester",
                   "\"parameter_longname\" : \"hidden\", \"parameter_invisible\" : 2"),
         box_entry("obj-4", "param_tester",
                   "\"parameter_longname\" : \"blob\", \"parameter_type\" : 3"),
         box_entry("obj-5", "param_tester",
                   "\"parameter_longname\" : \"file\", \"parameter_type\" : 4")});
    ASSERT_NE(p, nullptr);
    t_param_hub* hub = hub_of_patcher(p);
    gather_swap(hub);
    EXPECT_EQ(count(hub), 1);
    for (const char* id : {"obj-2", "obj-3", "obj-4", "obj-5"})
        EXPECT_EQ(companion(p, id)->parameter_index.load(), -1) << id;
    // File parameters are counted in a list of their own, so "file" is found at place 0 there
    // although its parameter_index is -1.
    t_atom_long files = -2;
    hub_call(hub, "getfilerefcount", &files);
    EXPECT_EQ(files, 1);
    const char* name = nullptr;
    hub_call(hub, "getfilerefname", (t_atom_long)0, &name);
    EXPECT_STREQ(name, "file");
    // One past the end. The name still points at "file" from the call before, so the empty text
    // shows that the hub clears it.
    hub_call(hub, "getfilerefname", (t_atom_long)1, &name);
    EXPECT_STREQ(name, "");
}

TEST_F(HubIndex, AParameterMadeStoredOnlyLosesItsIndexAtTheNextSwap)
{
    t_object* p = four("stored.kivpat");
    t_param_hub* hub = hub_of_patcher(p);
    gather_swap(hub);
    ASSERT_EQ(companion(p, "obj-1")->parameter_index.load(), 2);
    // Sets the companion's attribute directly. Its index of 2 was the last one, so the other two
    // parameters keep 0 and 1 and the count falls to 2.
    object_attr_setlong(companion(p, "obj-1"), gensym("parameter_invisible"), 1);
    gather_swap(hub);
    EXPECT_EQ(companion(p, "obj-1")->parameter_index.load(), -1);
    EXPECT_EQ(count(hub), 2);
}

TEST_F(HubIndex, AnUpdateLeavesOutNewTopLevelParametersOnly)
{
    TestPatcher p;
    t_object* top = jbox_get_object(p.box("obj-1", "param_tester"));
    // A "p" box holds a patcher of its own. The inner box can reuse the id "obj-1" because ids
    // need to differ only within one patcher.
    t_object* sub = jbox_get_object(p.box("obj-2", "p"));
    t_object* inner = jbox_get_object(make_box(sub, "obj-1", "param_tester"));
    for (t_object* o : {top, inner})
        object_attr_setlong(o, gensym("parameter_enable"), 1);
    drain_queue();
    t_param_hub* hub = hub_of_patcher(p.obj);
    ASSERT_NE(hub, nullptr);
    // Takes the place of the explicit gather and swap used elsewhere. The inner parameter is
    // counted and gets index 0, while the new one at the top level stays at -1.
    object_notify(p.obj, gensym("pupdate"), nullptr);
    EXPECT_EQ(count(hub), 1);
    // The place counted for the subpatcher's parameter is its own.
    EXPECT_EQ(param_object_of(inner)->parameter_index.load(), 0);
    EXPECT_EQ(param_object_of(top)->parameter_index.load(), -1);
}

TEST_F(HubIndex, TheCountGathersFirstOnlyWithoutACollection)
{
    TestPatcher p;
    t_object* o = jbox_get_object(p.box("obj-1", "param_tester"));
    object_attr_setlong(o, gensym("parameter_enable"), 1);
    drain_queue();
    // Added as it registered, never gathered.
    EXPECT_EQ(count(hub_of_patcher(p.obj)), -1);
    TestPatcher q;
    auto* fresh = (t_param_hub*)parameter_get_hub_for_patcher(q.obj, 1);
    // This patcher has no parameters, so nothing has registered with its hub. The question itself
    // makes the hub gather, which gives 0 and not the -1 seen above.
    EXPECT_EQ(count(fresh), 0);
    EXPECT_EQ(hub_call<long>(fresh, "has_gathered"), 1);
}

TEST_F(HubIndex, BadIndexesAnswerMinusOneWithOutsCleared)
{
    t_object* p = four("bad.kivpat");
    t_param_hub* hub = hub_of_patcher(p);
    gather_swap(hub);
    // With three indexed parameters the valid range is 0 to 2, so 3 is the first index past the
    // end. INT64_MIN is included because it cannot be negated, and a check built on that would
    // overflow.
    const t_atom_long indexes[] = {-1, 3, 1000000000, INT64_MIN};
    for (t_atom_long i : indexes) {
        // Each out value starts as something other than its cleared form, so the checks show that
        // the hub wrote to it and did not merely refuse.
        const char* text = "x";
        EXPECT_EQ(hub_call(hub, "getparamname", i, &text), -1) << i;
        EXPECT_STREQ(text, "") << i;
        text = "x";
        EXPECT_EQ(hub_call(hub, "getparamvaluestring", i, &text, 0.5), -1) << i;
        EXPECT_STREQ(text, "") << i;
        // Cleared to -1 and not to 0, since 0 is itself a parameter type.
        int32_t type = 7;
        EXPECT_EQ(hub_call(hub, "getparamtype", i, &type), -1) << i;
        EXPECT_EQ(type, -1) << i;
        float lo = 5, hi = 5;
        EXPECT_EQ(hub_call(hub, "getparamvaluerange", i, &lo, &hi), -1) << i;
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, 0);
        float v = 5;
        int32_t flag = 5;
        EXPECT_EQ(hub_call(hub, "getparamdefault", i, &v, &flag), -1) << i;
        EXPECT_EQ(v, 0);
    }
}

TEST_F(HubIndex, QueriesAnswerFromTheIndexedParameter)
{
    t_object* p = load("query.kivpat",
                       {box_entry("obj-1", "param_tester", kGainSettings),
                        box_entry("obj-2", "param_tester",
                                  "\"parameter_longname\" : \"mode\", \"parameter_type\" : 2, "
                                  "\"parameter_enum\" : [ \"x\", \"y\", \"z\" ]")});
    t_param_hub* hub = hub_of_patcher(p);
    gather_swap(hub);
    // The indexes are read from the companions, so the questions below do not depend on how the
    // two names sort.
    t_atom_long gain = companion(p, "obj-1")->parameter_index.load();
    t_atom_long mode = companion(p, "obj-2")->parameter_index.load();
    float lo = -1, hi = -1;
    hub_call(hub, "getparamvaluerange", gain, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    // An enum's range is that of its positions: three entries give 0 to 2.
    hub_call(hub, "getparamvaluerange", mode, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 2);
    int32_t type = -1;
    hub_call(hub, "getparamtype", mode, &type);
    EXPECT_EQ(type, 2);
    const char* text = nullptr;
    // The value 1.0 is a position counted from 0, so it names the second entry, "y".
    hub_call(hub, "getparamvaluestring", mode, &text, 1.0);
    EXPECT_STREQ(text, "y");
    t_param_object* found = nullptr;
    hub_call(hub, "getnamedparameter", gensym("gain"), &found);
    EXPECT_EQ(found, companion(p, "obj-1"));
    // An unknown name sets the result to null. Otherwise found would still hold the companion from
    // the question before.
    hub_call(hub, "getnamedparameter", gensym("none"), &found);
    EXPECT_EQ(found, nullptr);
}

TEST_F(HubIndex, MappingIndexesFillTheirWindow)
{
    t_object* p = load("mapping.kivpat",
                       {box_entry("obj-1", "param_tester",
                                  "\"parameter_longname\" : \"a\", "
                                  "\"parameter_mapping_index\" : 11"),
                        box_entry("obj-2", "param_tester",
                                  "\"parameter_longname\" : \"b\", "
                                  "\"parameter_mapping_index\" : 20")});
    t_param_hub* hub = hub_of_patcher(p);
    gather_swap(hub);
    t_atom_long a = companion(p, "obj-1")->parameter_index.load();
    // An unindexed "a" would have -1, the same as the filler below, and the window check could
    // then pass without proving anything.
    ASSERT_GE(a, 0);
    int32_t out[4] = {7, 7, 7, 7};
    // The window covers the numbers 10 to 13. Mapping number 11 falls on place 1, which gets the
    // parameter's index, and 20 lies outside. The other places take the filler -1, so none of the
    // 7s may remain.
    hub_call(hub, "getautomappingindices", (t_atom_long)10, (t_atom_long)4, (int32_t)-1, out);
    EXPECT_EQ(std::vector<int32_t>(out, out + 4), (std::vector<int32_t>{-1, (int32_t)a, -1, -1}));
    // A window reaching past the largest number never overflows.
    int32_t far[2] = {7, 7};
    // INT64_MAX - 1 plus 2 is one more than 64 bits can hold, so the end of the window cannot be
    // found by a plain sum.
    hub_call(hub, "getautomappingindices", (t_atom_long)INT64_MAX - 1, (t_atom_long)2,
             (int32_t)-1, far);
    EXPECT_EQ(far[0], -1);
    t_atom_long most = -1;
    hub_call(hub, "getmaxautomappingindex", &most);
    // The largest mapping number in use, not the number of mapped parameters or an index.
    EXPECT_EQ(most, 20);
}

TEST_F(HubIndex, FocusGoesToTheHostAsAnIndexOrASelection)
{
    TestPatcher p;
    ParamHost host(p.obj);
    t_object* o = jbox_get_object(p.box("obj-1", "param_tester"));
    t_object* q = jbox_get_object(p.box("obj-2", "param_tester"));
    object_attr_setlong(o, gensym("parameter_enable"), 1);
    object_attr_setlong(q, gensym("parameter_enable"), 1);
    drain_queue();
    t_param_hub* hub = hub_of_patcher(p.obj);
    gather_swap(hub);
    t_param_object* x = param_object_of(o);
    t_param_object* y = param_object_of(q);
    // Set by hand to make a parameter without an index. The host cannot be told of it by number
    // and hears "deviceselected" instead.
    y->parameter_index = -1;
    // Taking the log also empties it, so the check further down sees just what the focus calls
    // sent.
    host.state().take();
    hub_call(hub, "wantsfocus", x);
    EXPECT_EQ(x->parameter_focus, 1);
    // Focus belongs to one parameter at a time: giving it to y takes it from x.
    hub_call(hub, "wantsfocus", y);
    EXPECT_EQ(x->parameter_focus, 0);
    EXPECT_EQ(hub->selected, y);
    hub_call(hub, "unselectdevice");
    EXPECT_EQ(y->parameter_focus, 0);
    // Three calls but two messages: "unselectdevice" clears the focus of y without telling the
    // host.
    EXPECT_EQ(host.state().take(),
              (std::vector<std::string>{"focus " + std::to_string(x->parameter_index.load()),
                                        "deviceselected"}));
    // A click on no box at all still reaches the host as a selection.
    hub_call(hub, "boxclicked", (t_object*)nullptr);
    EXPECT_EQ(host.state().take(), (std::vector<std::string>{"deviceselected"}));
}

TEST_F(HubIndex, DeviceStateChangesReachTheParameters)
{
    TestPatcher p;
    ParamHost host(p.obj);
    t_object* o = jbox_get_object(p.box("obj-1", "param_tester"));
    object_attr_setlong(o, gensym("parameter_enable"), 1);
    drain_queue();
    t_param_hub* hub = hub_of_patcher(p.obj);
    gather_swap(hub);
    // The first number is a set of bits and the second says whether to set or clear them: 6 sets
    // bits 4 and 2, and clearing 2 then leaves 4.
    hub_call(hub, "devicestate", (uint32_t)6, 1L);
    EXPECT_EQ(hub->device_state, 6u);
    hub_call(hub, "devicestate", (uint32_t)2, 0L);
    EXPECT_EQ(hub->device_state, 4u);
    host.state().device_state = 9;
    // Asks the host and keeps its answer, so 9 replaces the 4 the hub had worked out for itself.
    EXPECT_EQ(hub_call<t_atom_long>(hub, "getdevicestate"), 9);
    EXPECT_EQ(hub->device_state, 9u);
}

TEST_F(HubIndex, RemotesAreKeptInTheirOrderAndToldTheirPlace)
{
    ParamHost::register_remote();
    TestPatcher p;
    t_object* r1 = jbox_get_object(p.box("obj-1", "navo.remote~"));
    t_object* r2 = jbox_get_object(p.box("obj-2", "navo.remote~"));
    ASSERT_NE(r1, nullptr);
    // The numbers have a gap and run against the order of the boxes. The remotes are sorted by
    // them and then numbered densely, so 1 and 5 become places 0 and 1.
    ParamHost::set_lastindex(r1, 5);
    ParamHost::set_lastindex(r2, 1);
    // Fetched after the numbers are set, since the places told to the remotes have to follow them.
    auto* hub = (t_param_hub*)parameter_get_hub_for_patcher(p.obj, 1);
    t_atom_long n = -1;
    hub_call(hub, "getremotecount", &n);
    EXPECT_EQ(n, 2);
    // Reading a remote's log empties it, which is why the later checks on r1 see a single entry.
    EXPECT_EQ(ParamHost::remote_log(r2), (std::vector<std::string>{"index 0"}));
    EXPECT_EQ(ParamHost::remote_log(r1), (std::vector<std::string>{"index 1"}));
    t_atom_long at = -2;
    hub_call(hub, "getremoteindex", gensym("obj-1"), &at);
    EXPECT_EQ(at, 1);
    hub_call(hub, "getremoteindex", gensym("obj-9"), &at);
    EXPECT_EQ(at, -1);
    hub_call(hub, "resendremotes");
    EXPECT_EQ(ParamHost::remote_log(r1), (std::vector<std::string>{"relink"}));
    // A remote that goes leaves its place empty.
    t_atom b;
    atom_setobj(&b, jpatcher_getboxfromid(p.obj, gensym("obj-2")));
    jpatchercontroller_removeobjects(jpatcher_get_controller(p.obj), 1, &b);
    drain_queue();
    // Place 0 belonged to r2. It becomes null and the list is not closed up, so code that walks
    // the remotes has to step over empty places, as "resendremotes" does next.
    EXPECT_EQ(hub->current->remotes[0], nullptr);
    hub_call(hub, "resendremotes");
    EXPECT_EQ(ParamHost::remote_log(r1), (std::vector<std::string>{"relink"}));
}

TEST_F(HubIndex, ATickRunsEachQueuedChangeOnceAndRampsGoOn)
{
    TestPatcher p;
    t_object* o = jbox_get_object(p.box("obj-1", "param_tester"));
    object_attr_setlong(o, gensym("parameter_enable"), 1);
    drain_queue();
    t_param_hub* hub = hub_of_patcher(p.obj);
    gather_swap(hub);
    // With nothing queued a tick answers 0 and makes no list, so pending_changes stays null.
    EXPECT_EQ(hub_call(hub, "tick"), 0);
    EXPECT_EQ(hub->pending_changes, nullptr);
    t_param_object* x = param_object_of(o);
    // A rate that is not zero, with plenty remaining, keeps the ramp unfinished after one tick.
    x->automation_rate = 0.001;
    x->automation_remaining = 100.0;
    // The same parameter is queued twice on purpose: the list holds it once, so a tick does not
    // run its change twice.
    param_hub_schedule_param_change(hub, x);
    param_hub_schedule_param_change(hub, x);
    ASSERT_EQ(linklist_getsize(hub->pending_changes), 1);
    hub_call(hub, "tick");
    // Still ramping: queued again for the next tick, in a new list.
    ASSERT_NE(hub->pending_changes, nullptr);
    EXPECT_EQ(linklist_getsize(hub->pending_changes), 1);
    // Stops the ramp. The entry left by the last tick is run once more and not queued again, which
    // leaves no list.
    x->automation_rate = 0.0;
    hub_call(hub, "tick");
    EXPECT_EQ(hub->pending_changes, nullptr);
}

// ---- the patcher file ----

TEST_F(HubIndex, ASavedPatcherKeepsItsNamesInBoxPathOrder)
{
    // Two boxes ask for the same name. "obj-2" comes first in the file and keeps "gain", so
    // "obj-1" becomes "gain[1]".
    t_object* p = load("names.kivpat",
                       {box_entry("obj-2", "param_tester", kGainSettings),
                        box_entry("obj-1", "param_tester", kGainSettings),
                        box_entry("obj-10", "param_tester",
                                  "\"parameter_longname\" : \"pan\", \"parameter_order\" : 3")});
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(longname(p, "obj-1"), "gain[1]");
    t_dictionary* d = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(p, d), 0);
    t_dictionary* pd = nullptr;
    t_dictionary* names = nullptr;
    // The names lie two levels down, in "parameters" within "patcher". Both inner dictionaries
    // belong to d and must not be freed separately.
    ASSERT_EQ(dictionary_getdictionary(d, gensym("patcher"), (t_object**)&pd), 0);
    ASSERT_EQ(dictionary_getdictionary(pd, gensym("parameters"), (t_object**)&names), 0);
    long n = 0;
    t_symbol** keys = nullptr;
    dictionary_getkeys_ordered(names, &n, &keys);
    std::vector<std::string> entries;
    for (long i = 0; i < n; i++) {
        long ac = 0;
        t_atom* av = nullptr;
        dictionary_getatoms(names, keys[i], &ac, &av);
        // Copied into strings here, because the keys and atoms are gone once the dictionary is
        // freed.
        entries.push_back(std::string(keys[i]->name) + " " + typed_text(ac, av));
    }
    dictionary_freekeys(names, n, keys);
    object_free(d);
    // Paths sort as text, not by number: "obj-10" goes before "obj-2" because "1" is less than
    // "2". Each entry holds the long name, the short name and the order.
    EXPECT_EQ(entries, (std::vector<std::string>{"obj-1 Sgain[1] Sgain[1] L0",
                                                 "obj-10 Span Span L3", "obj-2 Sgain Sgain L0"}));
    t_object* again = resave(p, "names2.kivpat");
    ASSERT_NE(again, nullptr);
    // Both boxes still ask for "gain", so this shows that each gets back the name saved for it.
    EXPECT_EQ(longname(again, "obj-1"), "gain[1]");
    EXPECT_EQ(longname(again, "obj-2"), "gain");
}

TEST_F(HubIndex, ALoadedEntryNamesABoxAtItsPathOnce)
{
    // The box's own settings and the entry disagree: the entry's "level" wins over the box's name,
    // and its third value becomes the order.
    write("entry.kivpat",
          "{ \"patcher\" : { \"fileversion\" : 1, \"classnamespace\" : \"box\", \"rect\" : [ 0.0, "
          "0.0, 200.0, 200.0 ], \"boxes\" : [ " +
              box_entry("obj-1", "param_tester", kGainSettings) +
              " ], \"lines\" : [ ], \"parameters\" : { \"obj-1\" : [ \"level\", \"lvl\", 2 ] } } "
              "}\n");
    auto* p = (t_object*)fileload("entry.kivpat", path_);
    ASSERT_NE(p, nullptr);
    loaded_.push_back(p);
    EXPECT_EQ(longname(p, "obj-1"), "level");
    EXPECT_EQ(companion(p, "obj-1")->parameter_order, 2);
    t_param_hub* hub = hub_of_patcher(p);
    ASSERT_NE(hub->names_dictionary, nullptr);
    // An entry is removed once a box has used it, so a box made later at the same path does not
    // take the old name.
    EXPECT_FALSE(dictionary_hasentry(hub->names_dictionary, gensym("obj-1")));
}

}  // namespace
