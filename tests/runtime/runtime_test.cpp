// runtime_test.cpp: the application from the outside. Each case starts the
// real runtime from the application folder on a patcher, lets it run its
// toolkit loop until the patcher quits it, and reads its system log.

#include <gtest/gtest.h>

#include <algorithm>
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
    "boxcolor_init", "jpatcher_api_init", "preferences_startup", "onecopy_init",
    "key_initclass", "keyup_initclass", "itm_initclass", "startup_load(init)", "sched_midiinit",
    "ad_load", "path_buildcache", "startup_load(extensions)", "defaults_startup", "sched_start",
    "sysmenu_init", "interface_init", "prototype_init5", "post_init", "bitwrap_init",
    "internals_initclass", "globalsymbol_initclass", "single_open", "path_setdefault",
    "kernel_init", "showclue", "pathcache_new", "kivupdatechecker_init",
    "translation_getpreferredlanguage", "eventreporter_init", "eventcontext_end",
};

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

TEST(Runtime, TheExamplePrintsItsLinesAndQuits)
{
    RuntimeRun run = runtime_run({std::string(KIV_EXAMPLES_DIR) + "/hello.kivpat"});
    expect_clean_exit(run);
    expect_in_order(runtime_lines(run.syslog),
                    {"Kiv is running", "6 * 7 = 42", "route and select found colour 3",
                     "the tick comes every 2 ms"},
                    run);
}

TEST(Runtime, AnArgumentThatDoesNotResolveIsLoggedAndTheNextStillOpens)
{
    const std::string missing = "/no/such/kiv/folder/missing.kivpat";
    RuntimeRun run = runtime_run({missing, fixture("quit.kivpat")});
    expect_clean_exit(run);
    EXPECT_GE(find_line(runtime_lines(run.syslog), "Kiv: unable to open " + missing), 0)
        << describe(run);
}

}  // namespace
