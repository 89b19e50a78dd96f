// startup_sequence_test.cpp: the start-up sequence as a process runs it,
// from a bundle of its own: every step announced in order, the language
// line, the application's name from the bundle and the audio engine's
// absence on the console.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A bundle Order.app whose executable is the start-up program, with an
// empty Frameworks folder: no audio engine to load.
class StartupSequence : public ::testing::Test {
protected:
    void SetUp() override
    {
        char made[] = "/tmp/kiv-startup-XXXXXX";
        ASSERT_NE(mkdtemp(made), nullptr);
        root_ = made;
        std::string contents = root_ + "/Order.app/Contents";
        for (const std::string& d : {root_ + "/Order.app", contents, contents + "/Linux",
                                     contents + "/Frameworks", contents + "/Resources"})
            ASSERT_EQ(mkdir(d.c_str(), 0755), 0) << d;
        std::ofstream(contents + "/Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
               "<key>CFBundleExecutable</key><string>Orderly</string>\n</dict></plist>\n";
        exe_ = contents + "/Linux/runtime";
        std::ifstream src(KIV_STARTUP_RUN, std::ios::binary);
        std::ofstream dst(exe_, std::ios::binary);
        dst << src.rdbuf();
        dst.close();
        ASSERT_EQ(chmod(exe_.c_str(), 0755), 0);
        syslog_ = root_ + "/syslog.txt";
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + root_ + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    // Runs the program; its standard output, and its exit status in *status.
    std::string run(int* status)
    {
        std::string cmd = "KIV_SYSLOG='" + syslog_ + "' '" + exe_ + "' 2>/dev/null";
        FILE* p = popen(cmd.c_str(), "r");
        std::string out;
        if (!p)
            return out;
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        *status = pclose(p);
        return out;
    }
    std::string root_, exe_, syslog_;
};

TEST_F(StartupSequence, AnnouncesEveryStepInOrderAndFinishes)
{
    int status = -1;
    std::vector<std::string> out = lines_of(run(&status));
    EXPECT_EQ(status, 0);

    // Standalone mode is off and the clue window is not asked for, so
    // single_open and showclue are not announced; path_init names its own.
    const std::vector<std::string> steps = {
        "path_getappfileref", "machoglue_init", "sysinfo_acquire", "systhread_init",
        "mess_init", "utils_init", "defer_init", "obex_init", "charset_init",
        "filepreferences_initclass", "jsonreader_initclass", "jsonwriter_initclass",
        "msg_stack_init", "obj2_init", "sysinfo_getappname", "fileformat_init", "path_init",
        "path_getplugpaths", "path_getapppaths", "translation_init", "m_obj_init",
        "preferences_preload", "path_initprefs", "translation_initpaths", "simpleprefs_init",
        "get_kivversion", "xpcoll_init", "fontinfo_init", "fontmap_init", "kivpcre_init",
        "eventcontext_startup", "eventcontext_begin", "sched_init", "fileutils_init",
        "boxcolor_init", "jpatcher_api_init",
        // jpatcher_api_init announces its own steps.
        "jpatcher_syms_init", "jgraphics_init", "mgraphics_initclass", "jpatcher_initclass",
        "patcherview_initclass", "jwind_initclass", "jpatchline_initclass",
        "jpatchercontroller_initclass", "jundo_initclass", "jsoundfile_initclass", "localize_init",
        "jnewobj_initclass", "textfield_initclass", "jinlet_initclass", "joutlet_initclass",
        "clipboard_initclass", "jkivwindow_initclass", "jweb_initclass", "jglbox_initclass",
        "qd_initclass", "jbpatcher_initclass", "jpatcherholder_initclass",
        "jpopupholder_initclass", "jgraphics_tester_initclass", "jdatatest_initclass",
        "indexmap_initclass", "jdataview_initclass", "jdatatree_initclass", "jinspector_initclass",
        "jdrag_initclass", "wiretap_initclass", "jbogus_initclass", "jclue_initclass",
        "docwindow_initclass", "refbarwindow_initclass", "jed_initclass",
        "drawercontroller_initclass", "jpreset_initclass", "boxlayer_initclass",
        "navowind_initclass", "dependencylist_initclass", "dependency_initclass",
        "objectpalette_definepreferences", "objdata_init", "explorer_initclass",
        "details_initclass", "obc_initclass", "iconpalette_initclass", "querykind_initclass",
        "querylist_initclass", "refbar_initclass", "rolodex_initclass", "projectview_initclass",
        "jpluginwrapper_initclass", "jaudiowrapper_initclass", "colorpanel_initclass",
        "markup_initclass", "dictionaryview_initclass", "helpover_initclass",
        "jpatcher_registerfileformats",
        "preferences_startup", "onecopy_init",
        "key_initclass", "keyup_initclass", "itm_initclass", "startup_load(init)",
        "sched_midiinit", "ad_load", "path_buildcache", "startup_load(extensions)",
        "defaults_startup", "sched_start", "sysmenu_init", "interface_init", "prototype_init5",
        "post_init", "bitwrap_init", "internals_initclass", "globalsymbol_initclass",
        "path_setdefault", "kernel_init", "pathcache_new", "kivupdatechecker_init",
        "translation_getpreferredlanguage", "eventreporter_init", "eventcontext_end",
    };
    std::vector<std::string> log = lines_of(read_file(syslog_));
    std::vector<std::string> announced;
    const std::string prefix = "startup call: ";
    for (size_t i = 0; i < log.size(); i++) {
        if (log[i].compare(0, prefix.size(), prefix) != 0)
            continue;
        announced.push_back(log[i].substr(prefix.size()));
        if (announced.back() == "translation_getpreferredlanguage") {
            ASSERT_LT(i + 1, log.size());
            EXPECT_EQ(log[i + 1], "code: en, name English");
        }
    }
    EXPECT_EQ(announced, steps);

    auto has = [&](const std::string& line) {
        for (const auto& l : out)
            if (l == line)
                return true;
        return false;
    };
    EXPECT_TRUE(has("appname: Orderly"));
    EXPECT_TRUE(has("console: unable to create bundle for audio lib!"));
    EXPECT_TRUE(has("startup: 0"));
}

TEST_F(StartupSequence, LoadsTheAudioEngineFromThePrivateFrameworks)
{
    std::string framework = root_ + "/Order.app/Contents/Frameworks/KivAudioAPI.framework";
    ASSERT_EQ(symlink(KIV_AUDIO_FRAMEWORK, framework.c_str()), 0);
    int status = -1;
    std::vector<std::string> out = lines_of(run(&status));
    EXPECT_EQ(status, 0);
    // The engine's z_sysinit does nothing visible: found and called, start-up
    // posts none of its four complaints.
    for (const auto& line : out)
        EXPECT_EQ(line.find("audio lib"), std::string::npos) << line;
    EXPECT_NE(std::find(out.begin(), out.end(), "startup: 0"), out.end());
}

}  // namespace

namespace {

mode_t startup_mode_of(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

}  // namespace

TEST_F(StartupSequence, AFirstRunLeavesAPrivatePreferencesFolderAndFile)
{
    const std::string config = root_ + "/config";
    ASSERT_EQ(mkdir(config.c_str(), 0755), 0);
    std::string cmd = "XDG_CONFIG_HOME='" + config + "' KIV_SYSLOG='" + syslog_ + "' '" + exe_ +
                      "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string folder = config + "/Kiv";
    EXPECT_EQ(startup_mode_of(folder), 0700u);
    EXPECT_EQ(startup_mode_of(folder + "/kivpreferences.kivpref"), 0600u);
    // No default changed: no Object Defaults file.
    EXPECT_EQ(startup_mode_of(folder + "/defaults.kivdefaults"), 0u);
    const std::string text = read_file(folder + "/kivpreferences.kivpref");
    for (const char* key : {"\"default_fontname\" : \"Arial\"", "\"default_fontsize\" : 12.0",
                            "\"export_dpi\" : 72", "\"twobytesourcemode\" : \"Autodetect\"",
                            "\"translation\" : \"English (en)\"", "\"patchline_curved\" : 1"})
        EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
    size_t keys = 0;
    for (size_t at = text.find("\n\t\t\""); at != std::string::npos;
         at = text.find("\n\t\t\"", at + 1))
        keys++;
    // The inspector windows' four ("inspector_showattrs", "inspector_tab",
    // "inspectorwindow_rect", and the Preferences window's
    // "preferenceswindow_rect") among them.
    for (const char* key : {"\"inspector_showattrs\"", "\"inspector_tab\"",
                            "\"inspectorwindow_rect\"", "\"preferenceswindow_rect\""})
        EXPECT_NE(text.find(key), std::string::npos) << key;
    // The tool windows' nine: the console's rectangle and font, the clue
    // window's rectangle, start-up flag and three colours, the watchpoints
    // window's rectangle.
    for (const char* key : {"\"kivwindow_rect\"", "\"kivwindow_fontname\"",
                            "\"kivwindow_fontsize\"", "\"cluewindow_rect\"",
                            "\"cluewindow_startup\"", "\"cluewindow_bgcolor\"",
                            "\"cluewindow_textcolor\"", "\"cluewindow_anncolor\"",
                            "\"tapwindow_rect\""})
        EXPECT_NE(text.find(key), std::string::npos) << key;
    // The Object Explorer's nine.
    for (const char* key : {"\"explorer_rect\"", "\"explorer_startup\"",
                            "\"explorer_iconwidth\"", "\"explorer_iconheight\"",
                            "\"explorer_tab\"", "\"explorer_createobjectbox\"",
                            "\"explorer_hideaftercreate\"", "\"explorer_movebelowtarget\"",
                            "\"explorer_listexamples\""})
        EXPECT_NE(text.find(key), std::string::npos) << key;
    // The side drawer's two options and its width.
    for (const char* key : {"\"newpatchershowsdrawer\" : 1", "\"helppatchershowsdrawer\" : 1",
                            "\"drawerwidth\" : 400"})
        EXPECT_NE(text.find(key), std::string::npos) << key;
    // The text editor's font and size.
    for (const char* key : {"\"jed_fontname\" : \"Lucida Grande\"", "\"jed_fontsize\" : 12.0"})
        EXPECT_NE(text.find(key), std::string::npos) << key;
    // The documentation window's five rectangles and its online address.
    for (const char* key : {"\"docwindow_docrect\"", "\"docwindow_tocrect\"",
                            "\"docwindow_tutrect\"", "\"docwindow_refrect\"",
                            "\"docwindow_searchrect\"", "\"docwindow_onlinebase\" : \"\""})
        EXPECT_NE(text.find(key), std::string::npos) << key;
    EXPECT_EQ(keys, 88u) << text;
}

namespace {

struct UnreadableSettings {
    const char* name;     // in the preferences folder
    std::string damaged;  // what it holds before the run
    const char* saved;    // a piece of what the run writes in its place
};

size_t count_lines(const std::vector<std::string>& lines, const std::string& text)
{
    return (size_t)std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(text) != std::string::npos;
    });
}

}  // namespace

// Each store's file damaged, or of another form, before a session that uses
// every store: the run starts from the defaults, and the write that would
// have replaced each file keeps it aside under the name the preferences use,
// says so once, and puts a new file in its place. A second run reads those.
TEST_F(StartupSequence, SettingsFilesThatCannotBeReadAreKeptAsideNotOverwritten)
{
    const UnreadableSettings cases[] = {
        {"userhistory.kivpref", "{ \"newobj\" : [ { \"text\" : ", "\"metro\""},
        {"userhistory.kivpref", "{ \"newobj\" : \"metro\" }", "\"metro\""},
        {"inspector_recent.kivpref", std::string("\x00\xff{", 3), "{"},
        {"inspector_recent.kivpref", "{ \"jboxattr\" : 5 }", "{"},
        {"recentfonts.kivfonts", "{ \"Arial\" : ", "{"},
        {"favoritefonts.kivfonts", "not a list", "{"},
        {"swatches.kivswatches", "{ \"colours\" : [ ] }", "\"swatches\""},
        {"midi@kivloop.txt", "#SM portoffset innum;\nnot a setting;\n",
         "kiv midi driverselect"},
        {"recentitems.txt", "kiv quit;\n", "session.kivpat"},
    };
    const std::string config = root_ + "/config";
    const std::string folder = config + "/Kiv";
    const std::string document = root_ + "/session.kivpat";
    std::ofstream(document) << "{}\n";
    // The loopback MIDI driver, with one pair of ports, in the driver folder
    // beside the application.
    ASSERT_EQ(mkdir((root_ + "/mididrivers").c_str(), 0755), 0);
    ASSERT_EQ(std::system(("cp -R '" KIV_TEST_APP_DIR "/mididrivers/kivloop.kvo' '" + root_ +
                           "/mididrivers/'").c_str()),
              0);
    auto session = [&](const std::string& out) {
        std::string cmd = "KIV_MIDI_LOOPBACK=1 XDG_CONFIG_HOME='" + config + "' KIV_SYSLOG='" +
                          syslog_ + "' '" + exe_ + "' settings '" + document + "' >'" + out +
                          "' 2>&1";
        std::remove(syslog_.c_str());
        return std::system(cmd.c_str());
    };
    for (const UnreadableSettings& c : cases) {
        SCOPED_TRACE(c.name + (": " + c.damaged));
        ASSERT_EQ(std::system(("rm -rf '" + config + "' && mkdir -p '" + folder + "'").c_str()), 0);
        std::ofstream(folder + "/" + c.name, std::ios::binary) << c.damaged;
        const std::string out = root_ + "/out.txt";
        ASSERT_EQ(session(out), 0) << read_file(out);
        const std::string aside = std::string(c.name) + ".unreadable";
        EXPECT_EQ(read_file(folder + "/" + aside), c.damaged) << read_file(out);
        const std::string saved = read_file(folder + "/" + c.name);
        EXPECT_NE(saved, c.damaged);
        EXPECT_NE(saved.find(c.saved), std::string::npos) << saved;
        EXPECT_EQ(startup_mode_of(folder + "/" + c.name), 0600u);
        const std::string said = std::string(c.name) + " could not be read: it is kept as " +
                                 aside + " and the defaults are used";
        EXPECT_EQ(count_lines(lines_of(read_file(syslog_)), said), 1u) << read_file(syslog_);
        EXPECT_EQ(count_lines(lines_of(read_file(out)), "console: " + said), 1u)
            << read_file(out);

        ASSERT_EQ(session(out), 0) << read_file(out);
        EXPECT_EQ(read_file(syslog_).find("could not be read"), std::string::npos)
            << read_file(syslog_);
        EXPECT_EQ(startup_mode_of(folder + "/" + aside + ".2"), 0u);
    }
}
