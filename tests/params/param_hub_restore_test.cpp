// param_hub_restore_test.cpp: the host's save and restore through the hub:
// the state as JSON and as a dictionary, the restore that applies at its
// end, stored values as a blob, the remotes' indexes and File parameters.

#include <cstring>

#include "params/hub_calls.h"
#include "params/params_fixture.h"
#include "patcher/test_patcher.h"
#include "support/param_host.h"
#include "support/syslog_capture.h"

namespace {

class HubRestore : public ParamsTest {
protected:
    // A parameter box of the patcher, its companion set from "name=value"
    // settings in order.
    static t_object* parameter(TestPatcher& p, const char* id,
                               std::vector<std::pair<const char*, const char*>> settings)
    {
        // The queue has to drain after enabling, before the companion is set up through
        // param_object_of.
        t_object* o = jbox_get_object(p.box(id, "param_tester"));
        object_attr_setlong(o, gensym("parameter_enable"), 1);
        drain_queue();
        for (const auto& s : settings)
            attr_set(param_object_of(o), s.first, s.second);
        // A new name registers again.
        drain_queue();
        return o;
    }
    static void gather_swap(t_param_hub* hub)
    {
        hub_call(hub, "gather", 0L);
        hub_call(hub, "swap");
    }
    // Gives the value with a letter for the kind of each atom: "F40" is a float, "L7" an integer
    // and "Sthree" a symbol.
    static std::string value_of(t_object* o) { return attr_text(o, "valueof"); }
    static std::string table_entry(t_param_hub* hub, const char* name)
    {
        t_object* a = nullptr;
        if (!hub->restore_table || hashtab_lookup(hub->restore_table, gensym(name), &a) || !a)
            return "<none>";
        long ac = 0;
        t_atom* av = nullptr;
        atomarray_getatoms((t_atomarray*)a, &ac, &av);
        return typed_text(ac, av);
    }
};

TEST_F(HubRestore, AJsonStateComesBackAtTheRestoresEndWithOneBlobChange)
{
    TestPatcher p;
    ParamHost host(p.obj);
    t_object* gain = parameter(p, "obj-1", {{"parameter_longname", "gain"},
                                            {"parameter_mmax", "100"}});
    t_object* blob = parameter(p, "obj-2", {{"parameter_longname", "data"},
                                            {"parameter_type", "3"}});
    t_param_hub* hub = hub_of_patcher(p.obj);
    gather_swap(hub);
    double real = 40;
    object_parameter_value_set(gain, PARAM_VALUE_REAL, nullptr, &real, 1);
    attr_set(blob, "valueof", "1 2 three");
    // Has to start null: the hub makes the handle itself and refuses one already set. The text is
    // copied out before the handle is freed.
    t_handle h = nullptr;
    ASSERT_EQ(hub_call(hub, "saveparamstojson", &h), 0);
    ASSERT_NE(h, nullptr);
    std::string text = *h;
    sysmem_freehandle(h);
    // Both values move away from the saved ones, so a restore that did nothing would fail the
    // checks below.
    real = 70;
    object_parameter_value_set(gain, PARAM_VALUE_REAL, nullptr, &real, 1);
    attr_set(blob, "valueof", "9");
    // Changes still queued from the setup are let through and their messages dropped, so the log
    // then holds what the restore sends.
    drain_queue();
    host.state().take();
    ASSERT_EQ(hub_call(hub, "restoreparamsfromjson", text.c_str()), 0);
    drain_queue();
    EXPECT_EQ(value_of(gain), "F40");
    EXPECT_EQ(value_of(blob), "L1 L2 Sthree");
    // A single message for the whole restore, although two parameters were restored.
    EXPECT_EQ(host.state().take(), (std::vector<std::string>{"blob_changed"}));
    // A preset's restore tells the host nothing.
    hub_call(hub, "beginrestore", (t_dictionary*)nullptr);
    hub_call(hub, "endrestorepreset");
    drain_queue();
    EXPECT_TRUE(host.state().take().empty());
}

TEST_F(HubRestore, ValuesArrivingDuringARestoreWaitForItsEnd)
{
    TestPatcher p;
    t_object* level = parameter(p, "obj-1", {{"parameter_longname", "level"},
                                             {"parameter_type", "1"},
                                             {"parameter_mmax", "10"}});
    t_param_hub* hub = hub_of_patcher(p.obj);
    gather_swap(hub);
    t_param_object* x = param_object_of(level);
    t_dictionary* d = dictionary_new();
    dictionary_appendfloat(d, gensym("level"), 0.5);
    hub_call(hub, "beginrestore", (t_dictionary*)nullptr);
    // 12 is above the parameter's maximum of 10, so the table gets 10. The automation value stays
    // 0, because nothing is applied until the restore ends.
    hub_call(hub, "setautomationvalue", x->parameter_index.load(), 12.0, 0.0, 0.0, 0.0);
    EXPECT_EQ(table_entry(hub, "level"), "F10");
    EXPECT_EQ(x->parameter_automation_value.load(), 0);
    // Refused while restoring.
    hub_call(hub, "setmodulationvalue", x->parameter_index.load(), 1.0, 0.0, 0.0, 0.0);
    EXPECT_EQ(x->modulation_rate.load(), 0);
    hub_call(hub, "endrestore");
    EXPECT_EQ(value_of(level), "F10");
    object_free(d);
}

TEST_F(HubRestore, StoredIntegersRoundHalfAwayFromZero)
{
    TestPatcher p;
    // parameter_invisible 1 makes "pick" a stored value, the kind a blob carries.
    parameter(p, "obj-1", {{"parameter_longname", "pick"},
                           {"parameter_type", "2"},
                           {"parameter_enum", "a b c d"},
                           {"parameter_invisible", "1"}});
    t_param_hub* hub = hub_of_patcher(p.obj);
    gather_swap(hub);
    // 2.6 becomes 3 and -2.6 becomes -3, so rounding goes by distance and not always upwards. The
    // -3 is kept although the enum's positions run from 0 to 3. 1e300 fits no integer, and text or
    // another name gives nothing to store, so those leave no entry.
    const struct {
        const char* blob;
        const char* stored;
    } cases[] = {{"{ \"pick\" : [ 2.6 ] }", "L3"},
                 {"{ \"pick\" : [ -2.6 ] }", "L-3"},
                 {"{ \"pick\" : [ 2.4 ] }", "L2"},
                 {"{ \"pick\" : [ 1e300 ] }", "<none>"},
                 {"{ \"pick\" : \"text\" }", "<none>"},
                 {"{ \"other\" : [ 1 ] }", "<none>"}};
    for (const auto& c : cases) {
        hub_call(hub, "beginrestore", (t_dictionary*)nullptr);
        // What beginrestore kept is replaced, or stays when skipped.
        hashtab_clear(hub->restore_table);
        hub_call(hub, "setblob", c.blob, (t_atom_long)std::strlen(c.blob));
        EXPECT_EQ(table_entry(hub, "pick"), c.stored) << c.blob;
        // Drops the table without applying it, so each case starts from the same state.
        hub_call(hub, "endrestorepreset_invalid");
        EXPECT_EQ(hub->restore_table, nullptr);
    }
}

TEST_F(HubRestore, BlobsOutAndIn)
{
    TestPatcher p;
    t_object* data = parameter(p, "obj-1", {{"parameter_longname", "data"},
                                            {"parameter_type", "3"}});
    t_param_hub* hub = hub_of_patcher(p.obj);
    gather_swap(hub);
    attr_set(data, "valueof", "4 5");
    void* bytes = nullptr;
    t_atom_long length = 0;
    ASSERT_EQ(hub_call(hub, "getblob", &bytes, &length), 0);
    // Built from the pointer and the length, and copied at once because the next "getblob"
    // replaces the block. The test does not free it.
    std::string out((const char*)bytes, (size_t)length);
    EXPECT_NE(out.find("\"data\""), std::string::npos);
    // Each block lives until the next.
    ASSERT_EQ(hub_call(hub, "getblob", &bytes, &length), 0);
    std::string in = "{ \"data\" : [ 7 ] }";
    // Not ended: read within its length only.
    std::vector<char> unended(in.begin(), in.end());
    hub_call(hub, "setblob", (const char*)unended.data(), (t_atom_long)unended.size());
    EXPECT_EQ(value_of(data), "L7");
    // With a restore open the blob goes to the table, so the parameter still reads 7 until
    // "endrestore" turns it into 8.
    hub_call(hub, "beginrestore", (t_dictionary*)nullptr);
    std::string later = "{ \"data\" : [ 8 ] }";
    hub_call(hub, "setblob", later.c_str(), (t_atom_long)later.size());
    EXPECT_EQ(value_of(data), "L7");
    ASSERT_EQ(hub_call(hub, "getblob", &bytes, &length), 0);
    // During the restore "getblob" hands back the pending bytes exactly as they came, and not the
    // value the parameter still has.
    EXPECT_EQ(std::string((const char*)bytes, (size_t)length), later);
    hub_call(hub, "endrestore");
    EXPECT_EQ(value_of(data), "L8");
    // Empty and missing bytes change nothing.
    EXPECT_EQ(hub_call(hub, "setblob", later.c_str(), (t_atom_long)0), 0);
    EXPECT_EQ(hub_call(hub, "setblob", (const char*)nullptr, (t_atom_long)5), 0);
    EXPECT_EQ(value_of(data), "L8");
}

TEST_F(HubRestore, WithoutStoredValuesThereIsNoBlob)
{
    TestPatcher p;
    parameter(p, "obj-1", {{"parameter_longname", "gain"}});
    t_param_hub* hub = hub_of_patcher(p.obj);
    gather_swap(hub);
    // Both results start with values that are not empty, so the checks show that the hub clears
    // them when it answers -1.
    void* bytes = (void*)1;
    t_atom_long length = 5;
    EXPECT_EQ(hub_call(hub, "getblob", &bytes, &length), -1);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(length, 0);
}

TEST_F(HubRestore, JsonFormsRefuseWhatTheyCannotUse)
{
    TestPatcher p;
    parameter(p, "obj-1", {{"parameter_longname", "gain"}});
    t_param_hub* hub = hub_of_patcher(p.obj);
    gather_swap(hub);
    t_handle set = sysmem_newhandle(4);
    // h is compared with set afterwards: a refused call must not replace the handle, which still
    // belongs to the test and is freed by it.
    t_handle h = set;
    EXPECT_EQ(hub_call(hub, "saveparamstojson", &h), -1);
    EXPECT_EQ(h, set);
    sysmem_freehandle(set);
    EXPECT_EQ(hub_call(hub, "saveparamstojson", (t_handle*)nullptr), -1);
    // An array, plain words, a text that stops early, an empty text and unclosed braces: none of
    // them gives a dictionary.
    const char* texts[] = {"[ 1, 2 ]", "not json", "{ \"gain\" : ", "", "{{{{"};
    for (const char* t : texts) {
        EXPECT_EQ(hub_call(hub, "restoreparamsfromjson", t), -1) << t;
        EXPECT_EQ(hub_call(hub, "restoreremotesfromjson", t), -1) << t;
    }
    EXPECT_EQ(hub_call(hub, "restoreparamsfromjson", (const char*)nullptr), -1);
    // An object of another class where a dictionary belongs.
    t_atomarray* other = atomarray_new(0, nullptr);
    for (const char* m : {"restoreparamsfromdictionary", "restoreremotesfromdictionary",
                          "saveparamstodictionary", "saveremotestodictionary"}) {
        EXPECT_EQ(hub_call(hub, m, (t_dictionary*)other), -1) << m;
        EXPECT_EQ(hub_call(hub, m, (t_dictionary*)nullptr), -1) << m;
    }
    object_free(other);
    // None of the refused calls has left a restore open behind it.
    EXPECT_EQ(hub->restore_table, nullptr);
}

TEST_F(HubRestore, RestoresOutOfTurnSaySo)
{
    TestPatcher p;
    t_param_hub* hub = (t_param_hub*)parameter_get_hub_for_patcher(p.obj, 1);
    SyslogCapture log;
    // No restore is open yet, which gives the first of the two expected messages.
    hub_call(hub, "endrestore");
    hub_call(hub, "beginrestore", (t_dictionary*)nullptr);
    // Opened inside an open restore, which gives the second message. The restores are not counted:
    // the single "endrestore" that follows closes both without complaint.
    hub_call(hub, "beginrestore", (t_dictionary*)nullptr);
    hub_call(hub, "endrestore");
    EXPECT_EQ(log.text(), "param hub restore -- end restore called without begin: THIS IS BAD\n"
                          "param hub restore -- recursive restore: THIS IS BAD\n");
}

TEST_F(HubRestore, RemotesSaveAndRestoreTheirIndexes)
{
    ParamHost::register_remote();
    TestPatcher p;
    t_object* r1 = jbox_get_object(p.box("obj-1", "navo.remote~"));
    t_object* r2 = jbox_get_object(p.box("obj-2", "navo.remote~"));
    // With 3 and 4 the remotes stand in box order at first, r1 before r2, and the restore below
    // turns that around.
    ParamHost::set_lastindex(r1, 3);
    ParamHost::set_lastindex(r2, 4);
    auto* hub = (t_param_hub*)parameter_get_hub_for_patcher(p.obj, 1);
    gather_swap(hub);
    t_handle h = nullptr;
    ASSERT_EQ(hub_call(hub, "saveremotestojson", &h), 0);
    std::string text = *h;
    sysmem_freehandle(h);
    EXPECT_NE(text.find("\"obj-1\" : 3"), std::string::npos) << text;
    // Reading a log empties it, so the messages from the setup do not count below.
    ParamHost::remote_log(r1);
    ParamHost::remote_log(r2);
    // Set after the save, to an index the restored text does not mention.
    ParamHost::set_lastindex(r1, 9);
    // Names r2 and an id that no box has, and leaves out r1.
    ASSERT_EQ(hub_call(hub, "restoreremotesfromjson", "{ \"obj-2\" : 6, \"obj-8\" : 1 }"), 0);
    // Both remotes are first reset to -1. r2 then gets its restored 6, and last come the dense
    // places: r2 with its index goes to 0, and r1 without one goes behind it to 1.
    EXPECT_EQ(ParamHost::remote_log(r1), (std::vector<std::string>{"index -1", "index 1"}));
    EXPECT_EQ(ParamHost::remote_log(r2),
              (std::vector<std::string>{"index -1", "index 6", "index 0"}));
}

TEST_F(HubRestore, FileReferencesReachTheOwnerAndTheHost)
{
    TestPatcher p;
    ParamHost host(p.obj);
    t_object* file = parameter(p, "obj-1", {{"parameter_longname", "sample"},
                                            {"parameter_type", "4"}});
    t_param_hub* hub = hub_of_patcher(p.obj);
    gather_swap(hub);
    t_param_object* x = param_object_of(file);
    // Of the three texts after the name, the last one, the full path, is what the companion keeps
    // and what its box gets as its value.
    hub_call(hub, "openfileref", "sample", "a.wav", "/data", "/data/a.wav");
    EXPECT_EQ(std::string(x->parameter_fileref_path->name), "/data/a.wav");
    EXPECT_EQ(value_of(file), "S/data/a.wav");
    // A missing name and an unknown name are both passed over, so the path from the first call
    // stays.
    hub_call(hub, "openfileref", (const char*)nullptr, "x", "y", "z");
    hub_call(hub, "openfileref", "other", "x", "y", "z");
    EXPECT_EQ(std::string(x->parameter_fileref_path->name), "/data/a.wav");
    t_dictionary* d = dictionary_new();
    hub_call(hub, "saveparamstodictionary", d);
    t_dictionary* refs = nullptr;
    // File paths are saved in a dictionary of their own under "fileref". It belongs to d and goes
    // when d is freed.
    ASSERT_EQ(dictionary_getdictionary(d, gensym("fileref"), (t_object**)&refs), 0);
    t_symbol* saved = nullptr;
    dictionary_getsym(refs, gensym("sample"), &saved);
    EXPECT_EQ(saved, gensym("/data/a.wav"));
    // Clearing leaves the empty symbol and not null. The dictionary still holds the path, so the
    // restore after it has something to bring back.
    hub_call(hub, "clearfileref", "sample");
    EXPECT_EQ(x->parameter_fileref_path, gensym(""));
    hub_call(hub, "restoreparamsfromdictionary", d);
    EXPECT_EQ(value_of(file), "S/data/a.wav");
    object_free(d);
    // Empties the log, so what the earlier calls may have told the host is not counted.
    host.state().take();
    param_hub_fileref_changed(hub, gensym("sample"), gensym("/b.wav"));
    // No parameter has this name, so it adds no message: the host hears of two changes, not three.
    param_hub_fileref_changed(hub, gensym("none"), gensym("/b.wav"));
    // The companion's own path setting tells the host too.
    attr_set(x, "parameter_fileref_path", "/c.wav");
    EXPECT_EQ(host.state().take(), (std::vector<std::string>{"fileref_changed sample /b.wav",
                                                             "fileref_changed sample /c.wav"}));
}

}  // namespace

namespace {

TEST_F(HubRestore, AFileParameterThatGoesLeavesTheFileReferences)
{
    TestPatcher p;
    t_object* file = parameter(p, "obj-1", {{"parameter_longname", "sample"},
                                            {"parameter_type", "4"}});
    ASSERT_NE(file, nullptr);
    t_param_hub* hub = hub_of_patcher(p.obj);
    gather_swap(hub);
    t_atom_long count = -1;
    hub_call(hub, "getfilerefcount", &count);
    ASSERT_EQ(count, 1);
    // Removes the parameter's box through the patcher's controller while the hub stays alive and
    // still has its collection.
    t_atom b;
    atom_setobj(&b, jpatcher_getboxfromid(p.obj, gensym("obj-1")));
    jpatchercontroller_removeobjects(jpatcher_get_controller(p.obj), 1, &b);
    drain_queue();
    hub_call(hub, "gather", 0L);
    // Asked after a gather without a swap: the file parameter must be gone from the count already.
    hub_call(hub, "getfilerefcount", &count);
    EXPECT_EQ(count, 0);
    const char* name = nullptr;
    // With no file parameters left even place 0 is past the end, and the name comes back as empty
    // text.
    hub_call(hub, "getfilerefname", (t_atom_long)0, &name);
    EXPECT_STREQ(name, "");
    // Names the parameter that has gone. There is no result to compare: the call has to find
    // nothing and return, without touching the freed companion.
    hub_call(hub, "openfileref", "sample", "a", "b", "c");
}

}  // namespace
