// param_interface_test.cpp: what parameter-enabled classes ask by number
// and by text, notifications turned into info records, the focus, and the
// host device's part of the box context menu, help texts and selection.

#include "params/hub_calls.h"
#include "params/params_fixture.h"
#include "patcher/box_drag.h"
#include "patcher/test_patcher.h"
#include "support/param_host.h"
#include "support/post_capture.h"

namespace {

class ParamInterface : public ParamsTest {
protected:
    // Makes an enabled param_tester whose long name equals its box id, and returns the box object,
    // not the companion. The first drain completes registration before the rename, and the second
    // settles what the rename queued.
    static t_object* parameter(TestPatcher& p, const char* id)
    {
        t_object* o = jbox_get_object(p.box(id, "param_tester"));
        object_attr_setlong(o, gensym("parameter_enable"), 1);
        drain_queue();
        attr_set(param_object_of(o), "parameter_longname", id);
        drain_queue();
        return o;
    }
    // Gather must come before swap. After both, a visible parameter has an index, which the menu,
    // selection and automation checks below depend on.
    static void gather_swap(t_object* patcher)
    {
        t_param_hub* hub = hub_of_patcher(patcher);
        hub_call(hub, "gather", 0L);
        hub_call(hub, "swap");
    }
    // A failed call reads \"-1\", which cannot be mistaken for a value because an integer -1 would
    // read \"L-1\". The atoms belong to the caller, so they are freed here whenever any were
    // handed out.
    static std::string info_text(t_object* o, long index)
    {
        long ac = 0;
        t_atom* av = nullptr;
        t_kiv_err err = object_parameter_getinfo(o, index, &ac, &av);
        std::string out = err ? "-1" : typed_text(ac, av);
        if (av)
            sysmem_freeptr(av);
        return out;
    }
};

TEST_F(ParamInterface, SettingsReadByNumber)
{
    TestPatcher p;
    t_object* o = parameter(p, "level");
    // The numbering has gaps: 19 lies between numbers that answer and is still refused, as are 38
    // and -1. Number 4 is the long name and 35 the device's state.
    const struct {
        long index;
        const char* text;
    } cases[] = {{4, "Slevel"}, {1, "L0"}, {19, "-1"}, {38, "-1"}, {-1, "-1"}, {35, "L0"}};
    for (const auto& c : cases)
        EXPECT_EQ(info_text(o, c.index), c.text) << c.index;
    long ac = 0;
    // A missing place for the atoms is an error even for a number that can be read.
    EXPECT_EQ(object_parameter_getinfo(o, 4, &ac, nullptr), -1);
    // Without a hub the device's state is not known.
    auto* lone = (t_object*)object_new_typed(gensym("box"), gensym("param_tester"), 0, nullptr);
    object_attr_setlong(lone, gensym("parameter_enable"), 1);
    EXPECT_EQ(info_text(lone, 35), "-1");
    // This box was made outside any patcher, so the test has to free it.
    object_free(lone);
    drain_queue();
}

TEST_F(ParamInterface, SettingsWrittenByNumber)
{
    TestPatcher p;
    t_object* o = parameter(p, "level");
    t_atom a;
    atom_setlong(&a, 1);
    EXPECT_EQ(object_parameter_setinfo(o, 22, 1, &a), 0);
    // Writing 22 succeeds and yet it reads back as 0, so a return of 0 means that the write was
    // accepted, not that the value can be read again.
    EXPECT_EQ(info_text(o, 22), "L0");
    // The device's state can be read by number but not written.
    EXPECT_EQ(object_parameter_setinfo(o, 35, 1, &a), -1);
    EXPECT_EQ(object_parameter_setinfo(o, 19, 1, &a), -1);
    // A write without atoms is refused, although the same number accepts one atom just below.
    EXPECT_EQ(object_parameter_setinfo(o, 4, 0, &a), -1);
    atom_setsym(&a, gensym("volume"));
    EXPECT_EQ(object_parameter_setinfo(o, 4, 1, &a), 0);
    drain_queue();
    EXPECT_EQ(info_text(o, 4), "Svolume");
    // Once the box is no longer a parameter, reading, writing, text conversion and focus all give
    // -1.
    object_attr_setlong(o, gensym("parameter_enable"), 0);
    EXPECT_EQ(object_parameter_setinfo(o, 4, 1, &a), -1);
    EXPECT_EQ(info_text(o, 4), "-1");
    char* text = nullptr;
    double v = 0;
    EXPECT_EQ(object_parameter_string_get(o, &text, 1.0), -1);
    EXPECT_EQ(object_parameter_stringtovalue(o, &v, "3"), -1);
    EXPECT_EQ(object_parameter_wants_focus(o), -1);
    // This translation needs no object, so it still works after the parameter was turned off.
    EXPECT_EQ(object_parameter_type2symbol(19), gensym(""));
    EXPECT_EQ(object_parameter_type2symbol(37), gensym("parameter_mapping_index"));
}

TEST_F(ParamInterface, NotificationsBecomeInfoRecords)
{
    TestPatcher p;
    t_object* o = parameter(p, "level");
    t_param_object* x = param_object_of(o);
    // The result is 1 for an attribute that has a number, even if there are no atoms to report, as
    // with the initial value. Of these attributes only the long name marks the patcher dirty.
    const struct {
        const char* attr;
        int32_t index;
        const char* atoms;
        char dirty;
    } cases[] = {
        {"parameter_longname", 4, "Slevel", 1},
        {"parameter_automation_state", 25, "L0", 0},
        {"parameter_focus", 22, "L0", 0},
        {"parameter_initial", 13, "", 0},  // the initial value is off
        {"parameter_bogus", -1, "", 0},
    };
    for (const auto& c : cases) {
        // Clears the dirty flag for each row, so that the long name's row does not leak into the
        // next ones.
        object_method(p.obj, gensym("clean"));
        // Starting from 7 and 7 shows that both fields are written even when nothing matches: the
        // unknown attribute must leave index -1 and count 0.
        t_param_info info = {7, 7, nullptr};
        long result = object_parameter_notify(o, gensym("x"), gensym("attr_modified"), x,
                                              object_attr_get(x, gensym(c.attr)), &info);
        EXPECT_EQ(result, c.index >= 0 ? 1 : 0) << c.attr;
        EXPECT_EQ(info.index, c.index) << c.attr;
        EXPECT_EQ(typed_text((long)info.count, info.atoms), c.atoms) << c.attr;
        EXPECT_EQ(object_attr_getlong(p.obj, gensym("dirty")), c.dirty) << c.attr;
        if (info.atoms)
            sysmem_freeptr(info.atoms);
    }
    t_param_info info = {7, 7, nullptr};
    // The new state travels in the data pointer itself as an integer: 6 comes out as the atom L6
    // under number 35.
    EXPECT_EQ(object_parameter_notify(o, gensym("x"), gensym("devicestatechanged"), x,
                                      (void*)(t_ptr_int)6, &info),
              1);
    EXPECT_EQ(info.index, 35);
    EXPECT_EQ(typed_text((long)info.count, info.atoms), "L6");
    sysmem_freeptr(info.atoms);
    // Only a companion's notifications count.
    EXPECT_EQ(object_parameter_notify(o, gensym("x"), gensym("devicestatechanged"), p.obj,
                                      nullptr, &info),
              0);
    EXPECT_EQ(info.index, -1);
    // Without a record to fill the call gives 0 instead of failing.
    EXPECT_EQ(object_parameter_notify(o, gensym("x"), gensym("attr_modified"), x, nullptr,
                                      nullptr),
              0);
}

TEST_F(ParamInterface, TheHostsMenuItemsLeadTheBoxMenu)
{
    TestPatcher p;
    ParamHost host(p.obj);
    host.state().menu_items = {"Map", "Show Automation", "Clear"};
    t_object* o = parameter(p, "level");
    // Without an index the box would get no host items, as the end of this test shows.
    gather_swap(p.obj);
    t_atom_long index = param_object_of(o)->parameter_index.load();
    ASSERT_GE(index, 0);
    auto* b = (t_jbox*)jpatcher_getboxfromid(p.obj, gensym("level"));
    std::vector<t_box_menuitem> items;
    long paramcount = 0;
    jbox_contextmenuitems(b, &items, &paramcount);
    EXPECT_EQ(paramcount, 3);
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[2].text, gensym("Clear"));
    host.state().take();
    // Menu choices count from 1 and the host's actions from 0, so choice 3 arrives as action 2,
    // \"Clear\". paramcount tells how many leading items belong to the host.
    jbox_contextmenuchoice(b, 3, paramcount);
    EXPECT_EQ(host.state().take(),
              (std::vector<std::string>{"contextmenu_action " + std::to_string(index) + " 2"}));
    // Not automated: no items.
    param_object_of(o)->parameter_index = -1;
    jbox_contextmenuitems(b, &items, &paramcount);
    EXPECT_EQ(paramcount, 0);
}

TEST_F(ParamInterface, HelpTextsAndSelectionGoToTheHost)
{
    TestPatcher p;
    ParamHost host(p.obj);
    t_object* o = parameter(p, "level");
    // No kernel exists yet, so this call has nowhere to send its text and must simply return.
    object_parameter_clue_writetext(nullptr, "a", "b");
    {
        ParamHostKernel kernel;
        object_parameter_clue_writetext("on", "Level", "The level");
        // A null first argument asks for the help to be cleared, and the two texts are then
        // ignored.
        object_parameter_clue_writetext(nullptr, "a", "b");
        EXPECT_EQ(kernel.take(),
                  (std::vector<std::string>{"showhelptext Level The level", "clearhelptext"}));
    }
    // Taking empties the host's log, so the next comparison sees only the selection calls.
    host.state().take();
    object_parameter_box_selected(jpatcher_getboxfromid(p.obj, gensym("level")));
    object_parameter_box_selected(nullptr);
    // One entry for two calls: the box without an index selects the device, and null does nothing.
    EXPECT_EQ(host.state().take(), (std::vector<std::string>{"deviceselected"}));
    gather_swap(p.obj);
    ASSERT_EQ(object_parameter_is_automated(o), 1);
    object_parameter_box_selected(jpatcher_getboxfromid(p.obj, gensym("level")));
    // With an index the same selection no longer sends deviceselected, or anything else, to the
    // host.
    EXPECT_TRUE(host.state().take().empty());
    EXPECT_EQ(object_parameter_wants_focus(o), 0);
    EXPECT_EQ(host.state().take(), (std::vector<std::string>{"focus 0"}));
    PostCapture posts;
    object_parameter_getnames(o);
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{"name 0: level"}));
}

TEST_F(ParamInterface, BothHostDeviceClassesTakeGestures)
{
    // Each class gets a fresh patcher and host, so a gesture count of 1 cannot be left over from
    // the pass before.
    for (const char* cls : {"tobra_device", "navoowner"}) {
        TestPatcher p;
        ParamHost host(p.obj, cls);
        object_parameter_navo_gesture_begin(host.device());
        drain_queue();
        EXPECT_EQ(host.state().gestures, 1) << cls;
    }
}

}  // namespace
