// prefs_file_test.cpp: preferences kept in "kivpreferences.kivpref": the
// folder and file made on a first run, the keys written, values restored
// before their owners define them, the forwarded and clamped settings, the
// simple preferences and text preferences read as data.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/kiv_internal.h"
#include "app/prefs_internal.h"
#include "files/prefs_home.h"
#include "kernel/sched_internal.h"
#include "kiv/attr_access.h"
#include "kiv/dictionary.h"
#include "kiv/json.h"
#include "kiv/kernel.h"
#include "support/patch_fixture.h"
#include "support/queue_drain.h"

namespace {

using Lines = std::vector<std::string>;

// The init calls come first because the object is then found through the binding of the symbol
// "kiv". The tests here work on that bound object, so a setting changed in one can be seen by the
// next; several therefore put values back before they end.
t_object* app()
{
    m_obj_init();
    translation_initpreferences();
    return gensym("kiv")->thing;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The mask drops the file type bits: 0100600 becomes 0600. Because st starts zeroed, a path that
// cannot be examined gives 0, which matches none of the modes expected below.
mode_t mode_of(const std::string& path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

// The result lives inside *top, so the caller frees only top and must not use the result
// afterwards. It is null when the file cannot be read or holds no "preferences" dictionary.
t_dictionary* saved_preferences(const std::string& folder, t_dictionary** top)
{
    short path = posix_folder_id(folder);
    *top = nullptr;
    if (dictionary_read("kivpreferences.kivpref", path, top) || !*top)
        return nullptr;
    t_object* sub = nullptr;
    dictionary_getdictionary(*top, gensym("preferences"), &sub);
    return (t_dictionary*)sub;
}

TEST(PreferencesFile, AFirstRunWritesTheApplicationsKeysPrivately)
{
    PrefsHome home;
    app();
    preferences_startup();
    preferences_savenow();
    const std::string folder = home.folder();
    // Owner only: 0700 for the folder and 0600 for the file, with no bits for the group or others.
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(folder + "/kivpreferences.kivpref"), 0600u);

    t_dictionary* top = nullptr;
    t_dictionary* prefs = saved_preferences(folder, &top);
    ASSERT_NE(prefs, nullptr) << read_file(folder + "/kivpreferences.kivpref");
    // The file's top level holds the single entry "preferences"; the keys are one level down.
    EXPECT_EQ(dictionary_getentrycount(top), 1);
    // The application's 52 and the language.
    EXPECT_EQ(dictionary_getentrycount(prefs), 53);
    t_symbol* s = nullptr;
    EXPECT_EQ(dictionary_getsym(prefs, gensym("default_fontname"), &s), 0);
    EXPECT_EQ(s, gensym("Arial"));
    double size = 0;
    EXPECT_EQ(dictionary_getfloat(prefs, gensym("default_fontsize"), &size), 0);
    EXPECT_EQ(size, 12.0);
    t_atom_long dpi = 0;
    EXPECT_EQ(dictionary_getlong(prefs, gensym("export_dpi"), &dpi), 0);
    EXPECT_EQ(dpi, 72);
    EXPECT_EQ(dictionary_getsym(prefs, gensym("twobytesourcemode"), &s), 0);
    EXPECT_EQ(s, gensym("Autodetect"));
    EXPECT_TRUE(dictionary_hasentry(prefs, gensym("translation")));
    object_free(top);
}

// The four planted keys each take a different way: export_dpi belongs to the application, foo to
// nobody, politeautocompletion is obsolete, and late_pref finds its owner only after startup.
TEST(PreferencesFile, UnknownKeysSurviveObsoleteOnesGoAndLateOwnersGetTheirValues)
{
    PrefsHome home;
    t_object* kiv = app();
    const std::string folder = home.folder();
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before preferences_startup() reads it.
    std::ofstream(folder + "/kivpreferences.kivpref")
        << R"({"preferences":{"foo":7,"politeautocompletion":1,"late_pref":5,"export_dpi":150}})";
    preferences_startup();
    EXPECT_EQ(object_attr_getlong(kiv, gensym("export_dpi")), 150);
    // The application has no such attribute, so this key is as ownerless as foo; yet the save
    // below drops it and keeps foo.
    EXPECT_EQ(object_attr_get(kiv, gensym("politeautocompletion")), nullptr);

    // A subsystem that defines its preference after the restore hears the value.
    static t_atom_long heard = 0;
    auto set = [](t_object*, t_object*, long ac, t_atom* av) -> t_kiv_err {
        if (ac > 0)
            heard = atom_getlong(av);
        return 0;
    };
    // The unary plus turns the captureless lambda into a plain function pointer, which can then be
    // cast to method. That is also why heard is static: the lambda uses it without a capture. The
    // setter runs within this call, as the next line checks.
    preferences_define("late_pref", "long", "Late", nullptr, "Test", 0, nullptr, (method)+set, 0);
    EXPECT_EQ(heard, 5);

    preferences_savenow();
    t_dictionary* top = nullptr;
    t_dictionary* prefs = saved_preferences(folder, &top);
    ASSERT_NE(prefs, nullptr);
    t_atom_long foo = 0;
    EXPECT_EQ(dictionary_getlong(prefs, gensym("foo"), &foo), 0);
    EXPECT_EQ(foo, 7);
    EXPECT_FALSE(dictionary_hasentry(prefs, gensym("politeautocompletion")));
    object_free(top);
    t_atom a;
    // A key without an owner can still be fetched by name.
    EXPECT_EQ(preferences_getatomforkey(gensym("foo"), &a), 0);
    EXPECT_EQ(atom_getlong(&a), 7);
    // Back to 72, since the object outlives this test's home folder.
    object_attr_setlong(kiv, gensym("export_dpi"), 72);
}

TEST(PreferencesFile, DamagedFileGivesTheDefaultsAndIsKeptUntilASaveSucceeds)
{
    PrefsHome home;
    t_object* kiv = app();
    const std::string folder = home.folder();
    std::ofstream(folder + "/kivpreferences.kivpref") << R"({"preferences":{"export_dpi":)";
    // With 300 in place beforehand, the 72 seen after startup must have been set by startup and
    // cannot be a leftover.
    object_attr_setlong(kiv, gensym("export_dpi"), 300);
    // Made before startup so that the message startup posts is in its console.
    Patch p;
    preferences_startup();
    EXPECT_EQ(object_attr_getlong(kiv, gensym("export_dpi")), 72);
    // Kept aside under a name of its own, said once, and never written over
    // by the defaults saved in its place.
    std::ifstream kept(folder + "/kivpreferences.kivpref.unreadable");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), R"({"preferences":{"export_dpi":)");
    // Each matching line adds 1, so a message posted twice would give 2 and fail.
    long said = 0;
    for (const std::string& line : p.console())
        said += line.find("kivpreferences.kivpref could not be read: it is kept as "
                          "kivpreferences.kivpref.unreadable and the defaults are used") != std::string::npos;
    EXPECT_EQ(said, 1);
    // This writes a new file under the usual name; the copy put aside must still hold the damaged
    // text.
    preferences_savenow();
    std::ifstream again(folder + "/kivpreferences.kivpref.unreadable");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), R"({"preferences":{"export_dpi":)");
}

// A store's file that is there but cannot be read stays where it is while
// it is only read; the write that would replace it keeps it aside first,
// once, and writes nothing over a file it could not keep aside.
TEST(PreferencesFile, AStoresUnreadableFileIsKeptAsideByTheWriteThatWouldReplaceIt)
{
    PrefsHome home;
    app();
    const std::string folder = home.folder();
    const short path = posix_folder_id(folder);
    home.write("store.json", "{ \"a\" : ");
    t_dictionary* d = nullptr;
    // Reading reports the failure and leaves d null, and the file keeps its name and text.
    EXPECT_NE(prefs_readstore("store.json", path, &d), 0);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(home.read("store.json"), "{ \"a\" : ");
    // Every name it could be kept under is taken.
    home.write("store.json.unreadable", "1");
    // The plain ".unreadable" name counts as the first, so numbering starts at 2 and ends at 999,
    // which makes 999 names in all.
    for (int n = 2; n < 1000; n++)
        home.write("store.json.unreadable." + std::to_string(n), std::to_string(n));
    {
        // Each write has a Patch of its own, so the whole console can be compared with the
        // messages of that one write.
        Patch p;
        EXPECT_NE(prefs_writefile(path, "store.json", "{}", 2), 0);
        EXPECT_EQ(home.read("store.json"), "{ \"a\" : ");
        EXPECT_EQ(p.console(),
                  (Lines{"error : store.json could not be read and could not be kept aside: the "
                         "defaults are used",
                         "error : error -48 writing store.json"}));
    }
    // One name in the middle becomes free, so the next write has to pass the taken names and
    // settle on 500.
    std::remove(home.file("store.json.unreadable.500").c_str());
    {
        Patch p;
        EXPECT_EQ(prefs_writefile(path, "store.json", "{}", 2), 0);
        EXPECT_EQ(home.read("store.json.unreadable.500"), "{ \"a\" : ");
        EXPECT_EQ(home.read("store.json"), "{}");
        EXPECT_EQ(p.console(), (Lines{"error : store.json could not be read: it is kept as "
                                      "store.json.unreadable.500 and the defaults are used"}));
    }
    // store.json now holds "{}", which can be read, so this write replaces it without keeping it
    // aside and without a message.
    Patch p;
    EXPECT_EQ(prefs_writefile(path, "store.json", "{ }", 3), 0);
    EXPECT_EQ(home.read("store.json.unreadable.500"), "{ \"a\" : ");
    EXPECT_EQ(home.read("store.json"), "{ }");
    EXPECT_TRUE(p.console().empty());
}

long g_saved_reports = 0;
// Adds 1 for a report of kind 2 and nothing for other kinds. The count is a global because the
// client is a plain function with no pointer of its own.
void count_saves(long kind, short) { g_saved_reports += kind == 2; }

TEST(PreferencesFile, AFailedWritePostsTheErrorAndTellsNoClientSaved)
{
    PrefsHome home;
    app();
    // A folder where the file should be: no rename can replace it.
    const std::string target = home.folder() + "/kivpreferences.kivpref";
    mkdir(target.c_str(), 0700);
    preferences_startup();
    // Added after startup, with the counter cleared next, so only reports from the save below can
    // count.
    preferences_addclient((method)count_saves);
    g_saved_reports = 0;
    Patch p;
    preferences_savenow();
    // Removed at once, so that the second save below and saves in later tests do not call it.
    preferences_removeclient((method)count_saves);
    EXPECT_EQ(g_saved_reports, 0);
    bool posted = false;
    for (const std::string& line : p.console())
        posted |= line.find("writing kivpreferences.kivpref") != std::string::npos;
    EXPECT_TRUE(posted);
    struct stat st {};
    EXPECT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // With the folder out of the way the same call writes the file, so one failed save does not
    // block the next.
    rmdir(target.c_str());
    preferences_savenow();
    EXPECT_EQ(mode_of(target), 0600u);
}

TEST(ApplicationPreferences, SchedulerValuesAreClampedAndForwarded)
{
    t_object* kiv = app();
    const double interval = systimer_getinterval();
    struct Case {
        const char* name;
        double given;
        double stored;
    };
    // Both settings have a lower limit of 1: 0, -5 and 0.5 are stored as 1, while 3 and 4 pass
    // unchanged.
    const Case cases[] = {
        {"seteventinterval", 0, 1}, {"seteventinterval", -5, 1}, {"seteventinterval", 4, 4},
        {"setinterval", 0.5, 1.0},  {"setinterval", 3, 3},
    };
    for (const Case& c : cases) {
        t_atom a;
        atom_setfloat(&a, c.given);
        object_attr_setvalueof(kiv, gensym(c.name), 1, &a);
        EXPECT_EQ(object_attr_getfloat(kiv, gensym(c.name)), c.stored) << c.name << " " << c.given;
    }
    // This is the value of the last "seteventinterval" row, so reordering the table changes what
    // is expected here.
    EXPECT_EQ(kiv_getobject()->eventinterval, 4);
    object_attr_setlong(kiv, gensym("seteventinterval"), 2);
    systimer_setinterval(interval);
}

TEST(ApplicationPreferences, GridSizeNeedsTwoValuesAndKeepsOnlyThoseAboveOne)
{
    t_object* kiv = app();
    double before[2] = {15, 15};
    // Gives a known start of 15 by 15, whatever an earlier test left.
    object_attr_setdouble_array(kiv, gensym("gridsizedefault"), 2, before);
    double one[1] = {30};
    object_attr_setdouble_array(kiv, gensym("gridsizedefault"), 1, one);
    double two[2] = {0.5, 20};
    // Starts at zero, so a getter that writes nothing cannot pass as 15.
    double got[2] = {0, 0};
    object_attr_getdouble_array(kiv, gensym("gridsizedefault"), 2, got);
    EXPECT_EQ(got[0], 15);
    EXPECT_EQ(got[1], 15);
    // Each value is judged alone: 0.5 is refused and the old 15 stays, while 20 is taken, giving
    // 15 by 20.
    object_attr_setdouble_array(kiv, gensym("gridsizedefault"), 2, two);
    object_attr_getdouble_array(kiv, gensym("gridsizedefault"), 2, got);
    EXPECT_EQ(got[0], 15);
    EXPECT_EQ(got[1], 20);
    object_attr_setdouble_array(kiv, gensym("gridsizedefault"), 2, before);
}

TEST(ApplicationPreferences, OverdriveIsThePreferenceTheSchedulerReads)
{
    t_object* kiv = app();
    object_attr_setchar(kiv, gensym("overdrive"), 1);
    EXPECT_EQ(g_kiv_overdrive.load(), 1);
    object_attr_setchar(kiv, gensym("overdrive"), 0);
    EXPECT_EQ(g_kiv_overdrive.load(), 0);
    object_attr_setchar(kiv, gensym("disableschedstop"), 1);
    EXPECT_EQ(g_kiv_disableschedstop.load(), 1);
    object_attr_setchar(kiv, gensym("disableschedstop"), 0);
    // A label with a blank is one symbol.
    t_object* attr = class_attr_get(kiv_getclass(), gensym("layoutbubbles"));
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(object_attr_getsym(attr, gensym("label")), gensym("Layout Bubbles"));
    EXPECT_EQ(object_attr_getsym(attr, gensym("style")), gensym("onoff"));
}

TEST(ApplicationPreferences, TheConsoleOpensAtStartUpWhileKivatstartupIsOn)
{
    t_object* kiv = app();
    const long was = object_attr_getlong(kiv, gensym("kivatstartup"));
    // Off, on, off: the last step shows that the answer follows the setting back down as well as
    // up.
    for (char on : {0, 1, 0}) {
        object_attr_setchar(kiv, gensym("kivatstartup"), on);
        EXPECT_EQ(kiv_showconsoleatstartup(), on);
    }
    object_attr_setchar(kiv, gensym("kivatstartup"), (char)was);
}

TEST(SimplePreferences, TwoStoresInOneTickWriteTheFileOnce)
{
    PrefsHome home;
    app();
    simpleprefs_init();
    // Runs whatever is already queued, so that no earlier write falls between the two counts.
    drain_queue();
    t_dictionary* d = simpleprefs_dictionary();
    ASSERT_NE(d, nullptr);
    const long before = simpleprefs_writecount();
    dictionary_appendlong(d, gensym("dontshow"), 1);
    dictionary_appendlong(d, gensym("other"), 2);
    drain_queue();
    // Two changes before one drain give one write: before + 1, not before + 2.
    EXPECT_EQ(simpleprefs_writecount(), before + 1);
    EXPECT_EQ(mode_of(home.folder() + "/kivsimplepreferences.json"), 0600u);
    // Initialises again and fetches the dictionary afresh rather than through d, to see the stored
    // 2 come back.
    simpleprefs_init();
    t_atom_long v = 0;
    EXPECT_EQ(dictionary_getlong(simpleprefs_dictionary(), gensym("other"), &v), 0);
    EXPECT_EQ(v, 2);
}

struct t_sink {
    t_object ob;
};
std::vector<std::string> g_sunk;

// Bound to "anything", so the message name arrives in s and its arguments in av; they are recorded
// as one text, such as "setdialogpath TEXT /tmp".
void sink_anything(t_sink*, t_symbol* s, long ac, t_atom* av)
{
    g_sunk.push_back(std::string(s->name) + " " + Patch::atoms_text(ac, av));
}

TEST(TextPreferences, OnlyLinesTheWritersProduceAreDelivered)
{
    PrefsHome home;
    t_object* kiv = app();
    (void)kiv;
    const std::string folder = home.folder();
    // The first line has the right receiver but a message that is not accepted, the second has
    // another receiver, and only the third is delivered.
    std::ofstream(folder + "/kivdialogpaths.txt")
        << "kiv quit;\nfoo bar;\nkiv setdialogpath TEXT /tmp;\n";
    // A receiver that stands where "setdialogpath" goes records what reaches it.
    static t_class* c = nullptr;
    // The class is made once per process, even if the test is run repeatedly.
    if (!c) {
        c = class_new("prefs_textsink", nullptr, nullptr, sizeof(t_sink), nullptr, 0, 0);
        class_addmethod(c, (method)sink_anything, "anything", A_GIMME, 0);
        class_register(gensym("nobox"), c);
    }
    t_object* sink = (t_object*)object_alloc(c);
    t_object* saved = gensym("kiv")->thing;
    // Puts the sink in the application's place for the read. The binding is restored before the
    // sink is freed, so the symbol never points at a freed object.
    gensym("kiv")->thing = sink;
    g_sunk.clear();
    Patch p;
    EXPECT_EQ(textpreferences_read("kivdialogpaths.txt", 0, 0), 0);
    gensym("kiv")->thing = saved;
    object_free(sink);
    EXPECT_EQ(g_sunk, Lines{"setdialogpath TEXT /tmp"});
    EXPECT_EQ(p.console(), (Lines{"warning : kivdialogpaths.txt: line 1: skipped",
                                  "warning : kivdialogpaths.txt: line 2: skipped"}));
    EXPECT_EQ(textpreferences_read("kivdialogpaths.txt", 5, 0), 0);
}

// A settings file never written yet (a fresh home) is no error unless the
// caller asks to hear of it.
TEST(TextPreferences, AMissingFileIsQuietUnlessAComplaintIsAsked)
{
    PrefsHome home;
    app();
    Patch p;
    for (const char* name : {"kivboxcolors.txt", "kivdialogpaths.txt"}) {
        // The result is -1 even when nothing is posted, so a caller can still tell that the file
        // was missing.
        EXPECT_EQ(textpreferences_read(name, 0, 0), -1) << name;
        EXPECT_TRUE(p.console().empty()) << name;
    }
    EXPECT_EQ(textpreferences_read("kivboxcolors.txt", 0, 1), -1);
    Lines heard = p.console();
    // Must stop the test here, since heard[0] is used next.
    ASSERT_FALSE(heard.empty());
    EXPECT_NE(heard[0].find("kivboxcolors.txt: can't open"), std::string::npos) << heard[0];
}

TEST(TextPreferences, LinesWrittenReadBackAsMessagesToKiv)
{
    PrefsHome home;
    app();
    void* b = textpreferences_open();
    // One "s" for each symbol that follows. The writer itself puts "kiv" in front and ";" at the
    // end, as the text compared below shows; its first 26 characters are exactly that message.
    textpreferences_add(b, "sss", gensym("setdialogpath"), gensym("TEXT"), gensym("/x"));
    ASSERT_EQ(textpreferences_close(b, "t.txt", posix_folder_id(home.folder())), 0);
    EXPECT_EQ(read_file(home.folder() + "/t.txt").substr(0, 26), "kiv setdialogpath TEXT /x;");
    EXPECT_EQ(mode_of(home.folder() + "/t.txt"), 0600u);
}

}  // namespace
