// runtime_test.cpp: the application from the outside. Each case starts the
// real runtime from the application folder on a patcher, lets it run its
// toolkit loop until the patcher or a signal quits it, and reads its system
// log.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/runtime_process.h"

namespace {

// The steps start-up announces, in the order it runs them.
const std::vector<std::string> kStartupSteps = {
    "path_getappfileref", "machoglue_init", "sysinfo_acquire", "systhread_init", "mess_init",
    "utils_init", "defer_init", "obex_init", "charset_init", "filepreferences_initclass",
    "jsonreader_initclass", "jsonwriter_initclass", "msg_stack_init", "obj2_init",
    "sysinfo_getappname", "fileformat_init", "path_init", "translation_init", "m_obj_init",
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
    "qd_initclass", "jbpatcher_initclass", "jpatcherholder_initclass", "jpopupholder_initclass",
    "jgraphics_tester_initclass", "jdatatest_initclass", "indexmap_initclass",
    "jdataview_initclass", "jdatatree_initclass", "jinspector_initclass", "jdrag_initclass",
    "wiretap_initclass", "jbogus_initclass", "jclue_initclass", "docwindow_initclass",
    "refbarwindow_initclass", "jed_initclass", "drawercontroller_initclass", "jpreset_initclass",
    "boxlayer_initclass", "navowind_initclass", "dependencylist_initclass", "dependency_initclass",
    "objectpalette_definepreferences", "objdata_init", "explorer_initclass", "details_initclass",
    "obc_initclass", "iconpalette_initclass", "querykind_initclass", "querylist_initclass",
    "refbar_initclass", "rolodex_initclass", "projectview_initclass", "jpluginwrapper_initclass",
    "jaudiowrapper_initclass", "colorpanel_initclass", "markup_initclass",
    "dictionaryview_initclass", "helpover_initclass", "jpatcher_registerfileformats",
    "preferences_startup", "onecopy_init",
    "key_initclass", "keyup_initclass", "itm_initclass", "startup_load(init)", "sched_midiinit",
    "ad_load", "path_buildcache", "startup_load(extensions)", "defaults_startup", "sched_start",
    "sysmenu_init", "interface_init", "prototype_init5", "post_init", "bitwrap_init",
    "internals_initclass", "globalsymbol_initclass", "single_open", "path_setdefault",
    "kernel_init", "showclue", "pathcache_new", "kivupdatechecker_init",
    "translation_getpreferredlanguage", "eventreporter_init", "eventcontext_end",
};

// What the runaway loop of runaway.kivpat logs, mirrored from the console:
// from then on its `;kiv quit` cannot get out.
const std::string kOverflowLine =
    "stack overflow -- outlets are disabled until this message is cleared";

// What the quitprobe box of the patchers beside it posts from the shutdown's
// quit tasks (tests/runtime/bundles/quitprobe_bundle.cpp).
const std::string kQuitTasksLine = "quitprobe: the quit tasks ran";
const std::string kHangLine = "quitprobe: the shutdown hangs";

std::string probe_patcher(const char* name) { return std::string(KIV_RUNTIME_PROBE_DIR) + "/" + name; }

// Announced only in standalone mode, or when the clue window asks to be shown.
bool is_conditional(const std::string& step) { return step == "single_open" || step == "showclue"; }

const std::string kStepPrefix = "startup call: ";

std::string fixture(const char* name) { return std::string(KIV_RUNTIME_FIXTURES) + "/" + name; }

// Where in the lines `wanted` first appears at or after `from`, or -1.
long find_line(const std::vector<std::string>& lines, const std::string& wanted, long from = 0)
{
    for (long i = from; i < (long)lines.size(); i++)
        if (lines[i] == wanted)
            return i;
    return -1;
}

// Describes a run that went wrong, for the failure message.
std::string describe(const RuntimeRun& run)
{
    return "exit " + std::to_string(run.exit_code) + ", signal " + std::to_string(run.signal) +
           (run.timed_out ? ", killed after the time limit" : "") + "\n--- output:\n" + run.output +
           "\n--- system log:\n" + run.syslog;
}

// The run ended by itself and successfully, as quitting through `kiv` does.
void expect_clean_exit(const RuntimeRun& run)
{
    ASSERT_TRUE(run.started) << "could not spawn " << KIV_RUNTIME_PATH;
    EXPECT_FALSE(run.timed_out) << describe(run);
    EXPECT_EQ(run.exit_code, 0) << describe(run);
}

// Expects every wanted line, in this order, with anything in between.
void expect_in_order(const std::vector<std::string>& lines, const std::vector<std::string>& wanted,
                     const RuntimeRun& run)
{
    long at = 0;
    for (const auto& w : wanted) {
        long found = find_line(lines, w, at);
        ASSERT_GE(found, 0) << "\"" << w << "\" missing or out of order\n" << describe(run);
        at = found + 1;
    }
}

TEST(Runtime, StartsUpInOrderAnswersAPatcherAndQuits)
{
    RuntimeRun run = runtime_run({fixture("eventinterval.kivpat")});
    expect_clean_exit(run);
    const auto lines = runtime_lines(run.syslog);

    // Sub-steps log their own names in between; only the table's names count.
    std::vector<std::string> logged;
    long last_step = -1;
    for (long i = 0; i < (long)lines.size(); i++) {
        if (lines[i].rfind(kStepPrefix, 0) != 0)
            continue;
        last_step = i;
        std::string name = lines[i].substr(kStepPrefix.size());
        if (std::find(kStartupSteps.begin(), kStartupSteps.end(), name) != kStartupSteps.end())
            logged.push_back(name);
    }
    std::vector<std::string> expected;
    for (const auto& step : kStartupSteps)
        if (!is_conditional(step) ||
            std::find(logged.begin(), logged.end(), step) != logged.end())
            expected.push_back(step);
    EXPECT_EQ(logged, expected) << describe(run);
    EXPECT_EQ(std::find(logged.begin(), logged.end(), "single_open"), logged.end())
        << "not a standalone, yet its collective was opened";

    // The patcher opens after start-up, and its reply arrives through `receive`.
    ASSERT_GE(last_step, 0) << describe(run);
    EXPECT_GT(find_line(lines, "ival 2"), last_step) << describe(run);
}

// The pixels of a picture file, read with ImageMagick: one row of `width`
// pixels from (x, y), each as "r,g,b"; empty when it cannot be read.
std::vector<std::string> picture_row(const std::string& file, int x, int y, int width)
{
    std::string command = "convert '" + file + "' -crop " + std::to_string(width) + "x1+" +
                          std::to_string(x) + "+" + std::to_string(y) +
                          " -depth 8 txt:- 2>/dev/null";
    std::vector<std::string> pixels;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return pixels;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        const char* open = std::strchr(line, '(');
        const char* close = open ? std::strchr(open, ')') : nullptr;
        if (line[0] != '#' && open && close)
            pixels.emplace_back(open + 1, close);
    }
    pclose(pipe);
    return pixels;
}

bool all_white(const std::vector<std::string>& row)
{
    return !row.empty() && std::all_of(row.begin(), row.end(),
                                       [](const std::string& p) { return p == "255,255,255"; });
}

// The canvas starts below the menu bar: its first white row, or -1.
int canvas_top(const std::string& picture)
{
    for (int y = 0; y < 80; y++)
        if (all_white(picture_row(picture, 5, y, 1)))
            return y;
    return -1;
}

// The example shows its patcher in a window on a display of its own, prints
// its lines, and the run ends with the window, closed through the window
// manager as a user closes it.
TEST(Runtime, TheExampleShowsItsPatcherPrintsItsLinesAndQuitsWithItsWindow)
{
    char folder[] = "/tmp/kiv-hello-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string picture = std::string(folder) + "/hello.png";
    RuntimeOptions options;
    options.launcher = {std::string(KIV_SCRIPTS_DIR) + "/show", picture, "hello"};
    RuntimeProcess process =
        runtime_start({std::string(KIV_EXAMPLES_DIR) + "/hello.kivpat"}, options);
    RuntimeRun run = runtime_finish(process, 120);
    expect_clean_exit(run);
    expect_in_order(runtime_lines(run.syslog),
                    {"Kiv is running", "6 * 7 = 42", "route and select found colour 3",
                     "the tick comes every 2 ms"},
                    run);
    const int top = canvas_top(picture);
    ASSERT_GE(top, 0) << "no canvas in " << picture;
    // Canvas points of the file: blank places show the background, the
    // left edges of "loadbang" (20, 40, 60, 22) and "print hello"
    // (200, 400, 80, 22) show their frames, and the cord from the
    // loadbang's outlet runs down to the trigger at y 80.
    EXPECT_TRUE(all_white(picture_row(picture, 650, top + 400, 5)));
    EXPECT_TRUE(all_white(picture_row(picture, 300, top + 350, 5)));
    EXPECT_FALSE(all_white(picture_row(picture, 17, top + 51, 8)));
    EXPECT_FALSE(all_white(picture_row(picture, 197, top + 411, 8)));
    EXPECT_FALSE(all_white(picture_row(picture, 17, top + 71, 14)));
    std::remove(picture.c_str());
    rmdir(folder);
}

// The second example shows its controls on their panel, each painted by its
// own class, and the run ends with the window as the first example's does.
TEST(Runtime, TheControlsExampleShowsItsBoxesOnTheirPanel)
{
    char folder[] = "/tmp/kiv-controls-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string picture = std::string(folder) + "/controls.png";
    RuntimeOptions options;
    options.launcher = {std::string(KIV_SCRIPTS_DIR) + "/show", picture, "controls"};
    RuntimeProcess process =
        runtime_start({std::string(KIV_EXAMPLES_DIR) + "/controls.kivpat"}, options);
    RuntimeRun run = runtime_finish(process, 120);
    expect_clean_exit(run);
    const int top = canvas_top(picture);
    ASSERT_GE(top, 0) << "no canvas in " << picture << "\n" << describe(run);
    // Canvas points of the file: the panel (10, 50, 740, 160) fills its
    // blank places with one colour that is not the canvas's, and the text
    // button (630, 90, 100, 22) fills its own with another.
    const std::vector<std::string> panel = picture_row(picture, 700, top + 150, 1);
    ASSERT_EQ(panel.size(), 1u) << picture;
    EXPECT_NE(panel[0], "255,255,255");
    EXPECT_EQ(picture_row(picture, 450, top + 150, 1), panel);
    EXPECT_EQ(picture_row(picture, 60, top + 200, 1), panel);
    const std::vector<std::string> button = picture_row(picture, 645, top + 101, 1);
    ASSERT_EQ(button.size(), 1u);
    EXPECT_NE(button, panel);
    EXPECT_NE(button[0], "255,255,255");
    // Below the panel the canvas shows again.
    EXPECT_TRUE(all_white(picture_row(picture, 400, top + 230, 5)));
    const std::string kept = "mkdir -p '" + std::string(KIV_RUNTIME_PICTURES) + "' && cp '" +
                             picture + "' '" + KIV_RUNTIME_PICTURES + "/controls.png'";
    EXPECT_EQ(std::system(kept.c_str()), 0);
    const std::string remove = std::string("rm -rf '") + folder + "'";
    EXPECT_EQ(std::system(remove.c_str()), 0);
}

// A project file on the command line opens the project, which opens its
// top-level patcher in a window of its own. The project is copied first, so
// the run never writes beside the sources.
TEST(Runtime, AProjectFileOpensItsTopLevelPatcherInAWindow)
{
    char folder[] = "/tmp/kiv-song-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string copy = "cp -R '" + std::string(KIV_PROJECT_FIXTURES) + "/Song' '" +
                             folder + "/Song'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    const std::string picture = std::string(folder) + "/main.png";
    RuntimeOptions options;
    options.launcher = {std::string(KIV_SCRIPTS_DIR) + "/show", picture, "main"};
    RuntimeProcess process = runtime_start({std::string(folder) + "/Song/Song.kivproj"}, options);
    RuntimeRun run = runtime_finish(process, 120);
    expect_clean_exit(run);
    const int top = canvas_top(picture);
    ASSERT_GE(top, 0) << "no canvas in " << picture << "\n" << describe(run);
    // Canvas points of main.kivpat: blank places show the background; the
    // left edges of "loadbang" (40, 60, 60, 22), "p sub" (240, 60, 50, 22)
    // and "print song" (40, 140, 80, 22) show their frames.
    EXPECT_TRUE(all_white(picture_row(picture, 600, top + 200, 5)));
    EXPECT_TRUE(all_white(picture_row(picture, 150, top + 100, 5)));
    EXPECT_FALSE(all_white(picture_row(picture, 37, top + 71, 8)));
    EXPECT_FALSE(all_white(picture_row(picture, 237, top + 71, 8)));
    EXPECT_FALSE(all_white(picture_row(picture, 37, top + 151, 8)));
    // The picture stays for a person to look at.
    const std::string kept = "mkdir -p '" + std::string(KIV_RUNTIME_PICTURES) + "' && cp '" +
                             picture + "' '" + KIV_RUNTIME_PICTURES + "/project_main.png'";
    EXPECT_EQ(std::system(kept.c_str()), 0);
    const std::string remove = std::string("rm -rf '") + folder + "'";
    EXPECT_EQ(std::system(remove.c_str()), 0);
}

// The box "ovk.group 3" finds the list processor's bundle through the
// names the application's init folder declares.
TEST(Runtime, AModeNameFindsTheListProcessorThroughItsInitDeclarations)
{
    RuntimeRun run = runtime_run({fixture("ovkgroup.kivpat")});
    expect_clean_exit(run);
    expect_in_order(runtime_lines(run.syslog), {"1 2 3", "4 5 6"}, run);
}

TEST(Runtime, AnArgumentThatDoesNotResolveIsLoggedAndTheNextStillOpens)
{
    const std::string missing = "/no/such/kiv/folder/missing.kivpat";
    RuntimeRun run = runtime_run({missing, fixture("quit.kivpat")});
    expect_clean_exit(run);
    EXPECT_GE(find_line(runtime_lines(run.syslog), "Kiv: unable to open " + missing), 0)
        << describe(run);
}

// Arguments need not be UTF-8. The toolkit would copy such an argument past
// the end of the string it makes (the sanitizer build sees it); each byte
// that begins no character reads as U+FFFD.
TEST(Runtime, AnArgumentThatIsNotUtf8ReadsWithReplacementCharacters)
{
    RuntimeRun run = runtime_run({"/no/such/kiv/folder/caf\xE9 \x80 patcher.kivpat",
                                  fixture("quit.kivpat")});
    expect_clean_exit(run);
    const std::string shown =
        "/no/such/kiv/folder/caf\xEF\xBF\xBD \xEF\xBF\xBD patcher.kivpat";
    EXPECT_GE(find_line(runtime_lines(run.syslog), "Kiv: unable to open " + shown), 0)
        << describe(run);
}

std::string read_text(const std::string& file)
{
    std::FILE* f = std::fopen(file.c_str(), "rb");
    std::string text;
    if (!f)
        return "<missing>";
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        text.append(buffer, n);
    std::fclose(f);
    return text;
}

// A patcher opened in one run is a recent file of the next: the first run
// writes it to the preferences folder, the second reads it back and sends
// it. Its name holds quotes and blanks.
TEST(Runtime, ARecentFileOfOneRunIsTheNextRunsToo)
{
    const std::string root = runtime_make_root();
    ASSERT_FALSE(root.empty());
    char folder[] = "/tmp/kiv-recent-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string opened = std::string(folder) + "/say \"hi\" now.kivpat";
    {
        std::FILE* out = std::fopen(opened.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        const std::string text = read_text(fixture("quit.kivpat"));
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    RuntimeOptions options;
    options.root = root;
    RuntimeProcess first = runtime_start({opened}, options);
    RuntimeRun run = runtime_finish(first);
    expect_clean_exit(run);
    const std::string line = "kiv recentfile JSON \"root:" + std::string(folder) +
                             "/say \\\"hi\\\" now.kivpat\" ";
    const std::string written = read_text(runtime_preferences_file(root, "recentitems.txt"));
    EXPECT_EQ(written.rfind(line, 0), 0u) << written << describe(run);

    RuntimeProcess second = runtime_start({fixture("recentlist.kivpat")}, options);
    run = runtime_finish(second);
    expect_clean_exit(run);
    // The print box's line is the message: the path name, as its selector.
    const auto lines = runtime_lines(run.syslog);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.rfind("root:" + opened, 0) == 0;
    })) << written << describe(run);
    runtime_remove_root(root);
    std::remove(opened.c_str());
    rmdir(folder);
}

// A settings file that cannot be read is kept aside, under a name of its
// own beside it, and said once; the run starts from the defaults and saves
// them at quit in its place, never over it. A second run reads those.
TEST(Runtime, ASettingsFileThatCannotBeReadIsKeptAsideNotOverwrittenAtQuit)
{
    const std::string root = runtime_make_root();
    ASSERT_FALSE(root.empty());
    const std::string prefs = runtime_preferences_file(root, "kivpreferences.kivpref");
    const std::string simple = runtime_preferences_file(root, "kivsimplepreferences.json");
    const std::string folder = prefs.substr(0, prefs.rfind('/'));
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "' && chmod 700 '" + folder + "'").c_str()), 0);
    const std::string broken = "{\n\t\"preferences\" : {\n\t\t\"bigwheel\" : 1,\n\t}\n}\n";
    auto put = [](const std::string& path, const std::string& text) {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    };
    put(prefs, broken);
    put(prefs + ".unreadable", "an earlier one");
    put(simple, "{ \"a\" : ");
    RuntimeOptions options;
    options.root = root;
    RuntimeProcess first = runtime_start({fixture("quit.kivpat")}, options);
    RuntimeRun run = runtime_finish(first);
    expect_clean_exit(run);
    EXPECT_EQ(read_text(prefs + ".unreadable"), "an earlier one");
    EXPECT_EQ(read_text(prefs + ".unreadable.2"), broken) << describe(run);
    EXPECT_EQ(read_text(simple + ".unreadable"), "{ \"a\" : ") << describe(run);
    const std::string saved = read_text(prefs);
    EXPECT_NE(saved, broken);
    EXPECT_NE(saved.find("\"preferences\""), std::string::npos) << saved;
    const auto lines = runtime_lines(run.syslog);
    const std::string said = "kivpreferences.kivpref could not be read: it is kept as "
                             "kivpreferences.kivpref.unreadable.2 and the defaults are used";
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.find(said) != std::string::npos; }),
              1)
        << describe(run);

    RuntimeProcess second = runtime_start({fixture("quit.kivpat")}, options);
    run = runtime_finish(second);
    expect_clean_exit(run);
    EXPECT_EQ(run.syslog.find("could not be read"), std::string::npos) << describe(run);
    EXPECT_EQ(read_text(prefs + ".unreadable.3"), "<missing>");
    runtime_remove_root(root);
}

unsigned long long signal_bit(int sig) { return 1ull << (sig - 1); }

// Starts the runtime on a runaway loop and waits until its outlets are
// disabled, so nothing but a signal can end it.
pid_t start_stuck(RuntimeProcess& process, const char* patcher = "runaway.kivpat",
                  const RuntimeOptions& options = {})
{
    process = runtime_start({probe_patcher(patcher)}, options);
    if (process.pid < 0 || !runtime_wait_for_line(process, kOverflowLine))
        return -1;
    return runtime_pid(process);
}

// Sends the signal and waits for the runtime to end; it must quit cleanly,
// through its shutdown, after the loop ran away.
void expect_quit_by(int sig, RuntimeProcess& process, pid_t pid)
{
    ASSERT_EQ(kill(pid, sig), 0) << strsignal(sig);
    RuntimeRun run = runtime_finish(process);
    expect_clean_exit(run);
    const auto lines = runtime_lines(run.syslog);
    long overflow = find_line(lines, kOverflowLine);
    ASSERT_GE(overflow, 0) << describe(run);
    EXPECT_GT(find_line(lines, kQuitTasksLine, overflow), overflow)
        << strsignal(sig) << "\n" << describe(run);
}

TEST(RuntimeSignals, AQuitSignalRunsTheShutdownThoughTheOutletsAreDisabled)
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        RuntimeProcess process;
        pid_t pid = start_stuck(process);
        if (pid < 0) {
            ADD_FAILURE() << describe(runtime_finish(process));
            continue;
        }
        expect_quit_by(sig, process, pid);
    }
}

TEST(RuntimeSignals, AHangupIgnoredByTheLauncherStaysIgnored)
{
    // nohup leaves SIGHUP ignored for the session's end; the other two are
    // still the runtime's quit requests.
    RuntimeOptions options;
    options.launcher = {"nohup"};
    RuntimeProcess process;
    pid_t pid = start_stuck(process, "runaway.kivpat", options);
    ASSERT_GT(pid, 0) << describe(runtime_finish(process));
    unsigned long long ignored = runtime_signal_mask(pid, "SigIgn");
    unsigned long long caught = runtime_signal_mask(pid, "SigCgt");
    EXPECT_TRUE(ignored & signal_bit(SIGHUP));
    EXPECT_TRUE(caught & signal_bit(SIGTERM));
    EXPECT_TRUE(caught & signal_bit(SIGINT));
    expect_quit_by(SIGTERM, process, pid);
}

struct SignalPair {
    int first;
    int second;
};

TEST(RuntimeSignals, ASecondSignalEndsAShutdownThatHangs)
{
    // The quitprobe of runaway_hang.kivpat makes the shutdown's quit tasks
    // hang; once it says so, the first signal has been taken.
    const SignalPair cases[] = {{SIGTERM, SIGTERM}, {SIGINT, SIGINT}, {SIGHUP, SIGTERM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.first)) + " then " + strsignal(c.second));
        RuntimeProcess process;
        pid_t pid = start_stuck(process, "runaway_hang.kivpat");
        bool hangs = false;
        if (pid > 0) {
            EXPECT_EQ(kill(pid, c.first), 0);
            hangs = runtime_wait_for_line(process, kHangLine);
            EXPECT_EQ(kill(pid, c.second), 0);
        }
        RuntimeRun run = runtime_finish(process);
        ASSERT_GT(pid, 0) << "the loop did not run away\n" << describe(run);
        EXPECT_TRUE(hangs) << describe(run);
        EXPECT_FALSE(run.timed_out) << describe(run);
        EXPECT_EQ(run.signal, c.second) << describe(run);
    }
}

TEST(RuntimeSignals, AStandardErrorWhoseReaderHasGoneDoesNotEndTheRuntime)
{
    // Every line of the system log then fails with EPIPE; the patcher still
    // quits the runtime.
    int log[2];
    ASSERT_EQ(pipe2(log, O_CLOEXEC), 0);
    close(log[0]);
    RuntimeOptions options;
    options.stderr_fd = log[1];
    RuntimeProcess process = runtime_start({fixture("quit.kivpat")}, options);
    close(log[1]);
    expect_clean_exit(runtime_finish(process));
}

}  // namespace
