// The toolkit application class: the command line, the stored command line,
// the focus report and the application menu's texts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/sysinfo.h"
#include "shell/jwind.h"
#include "shell/kiv_application.h"
#include "shell/kiv_application_state.h"
#include "shell/menus_internal.h"
#include "support/patch_fixture.h"
#include "support/syslog_capture.h"

namespace fs = std::filesystem;

namespace {

// Serves only as a non-null creation function for the toolkit's check. The fixture makes the
// application itself.
juce::JUCEApplicationBase* no_application() { return nullptr; }

// One KivApplication, as the toolkit's runner would make it, without
// running the start-up sequence.
class KivApplicationTest : public ::testing::Test {
protected:
    KivApplicationTest()
    {
        // The toolkit checks that an application is made by its runner.
        juce::JUCEApplicationBase::createInstance = &no_application;
        app_ = std::make_unique<KivApplication>();
    }
    // The application goes first, while the creation function is still set and the toolkit is
    // still initialised.
    ~KivApplicationTest() override
    {
        app_.reset();
        juce::JUCEApplicationBase::createInstance = nullptr;
    }

    // Declared before app_, so it is constructed earlier and destroyed later than the application.
    juce::ScopedJuceInitialiser_GUI gui_;
    std::unique_ptr<KivApplication> app_;
};

// A patcher whose loadbang sends "opened" to "shelltest_opened", copied into
// a fresh folder whose name holds a blank, under a name that holds one too.
class CommandLine : public KivApplicationTest {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/kivshell_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        root_ = folder;
        fs::create_directory(root_ / "with blank");
        // The receiver passes on what the opened patcher's loadbang sends, and the probe records
        // it as "out: opened". That is how the tests see that a document really opened.
        t_object* r = patch_.make("receive shelltest_opened");
        patch_.connect(r, 0, patch_.probe("out"));
    }
    void TearDown() override { fs::remove_all(root_); }

    // "$FILE" in an argument stands for the copied patcher's path.
    juce::StringArray args(std::vector<std::string> words) const
    {
        // The words were taken by value, so they can be edited here. The first "$FILE" in each is
        // replaced, five characters long, and quotes or blanks around it stay.
        juce::StringArray out;
        for (auto& w : words) {
            if (auto at = w.find("$FILE"); at != std::string::npos)
                w.replace(at, 5, file_);
            out.add(juce::String::fromUTF8(w.c_str()));
        }
        return out;
    }

    fs::path root_;
    // Must be set before args() is called, since its value at that moment goes into the arguments.
    std::string file_;
    Patch patch_;
};

// The field opens also decides how often the welcome must be cancelled, and logged is the whole
// expected log, so an empty string means that nothing may be written.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> words;
    bool opens;
    const char* logged;
};

TEST_F(CommandLine, OpensTheDocumentsItNames)
{
    const CommandLineCase cases[] = {
        {"quoted path with blanks, surrounded by spaces", {"  \"$FILE\"  "}, true, ""},
        {"hyphen arguments are skipped", {"-psn_0_12345", "-NSDocumentRevisionsDebugMode", "$FILE"},
         true, ""},
        {"/sms stops everything after it", {"/sms", "7400", "$FILE"}, false, ""},
        {"an unresolvable argument is logged and the next one still opens",
         {"/no/such/folder/x.kivpat", "$FILE"}, true,
         "Kiv: unable to open /no/such/folder/x.kivpat\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens its own copy: an open patcher is only brought
        // to front when named again.
        file_ = (root_ / "with blank" / ("opened " + std::to_string(++n) + ".kivpat")).string();
        fs::copy_file(std::string(KIV_FIXTURES_DIR) + "/shell/opened.kivpat", file_);
        // The count keeps growing over the process, so each case compares the difference and not
        // the total.
        long cancelled = kiv_cancelwelcome_count();
        // Made before the command line is processed, so that messages written during the call are
        // caught.
        SyslogCapture log;
        app_->processCommandLine(args(c.words));
        EXPECT_EQ(patch_.take(),
                  c.opens ? std::vector<std::string>{"out: opened"} : std::vector<std::string>{});
        // One cancel is expected per opened document, not per argument: the last case names two
        // paths, opens one and must count 1.
        EXPECT_EQ(kiv_cancelwelcome_count() - cancelled, c.opens ? 1 : 0);
        EXPECT_EQ(log.text(), c.logged);
    }
}

// A name typed in a terminal is relative to the shell's folder.
TEST_F(CommandLine, ARelativeNameOpensFromTheCurrentFolder)
{
    file_ = (root_ / "with blank" / "relative.kivpat").string();
    fs::copy_file(std::string(KIV_FIXTURES_DIR) + "/shell/opened.kivpat", file_);
    // The current folder belongs to the whole process. It is put back right after the call, before
    // the check, so a failure cannot leave it changed.
    fs::path before = fs::current_path();
    fs::current_path(root_);
    // The blank needs no quotes here, because the name arrives as a single argument.
    app_->processCommandLine(juce::StringArray{"with blank/relative.kivpat"});
    fs::current_path(before);
    EXPECT_EQ(patch_.take(), std::vector<std::string>{"out: opened"});
}

TEST_F(KivApplicationTest, KeepsTheArgumentsJoinedByBlanks)
{
    // The pointer itself is compared: an empty argument list must leave the stored text in place,
    // not replace it with an empty one.
    char* before = g_kivapp_commandline;
    KivApplication::storeCommandLine({});
    EXPECT_EQ(g_kivapp_commandline, before);  // nothing to keep

    KivApplication::storeCommandLine(
        juce::StringArray{"/sms", "7400", "a b.kivpat", juce::String::fromUTF8("\xc3\xa9t\xc3\xa9")});
    ASSERT_NE(g_kivapp_commandline, nullptr);
    // The arguments are joined without quotes, so "a b.kivpat" can no longer be told from two
    // words. Characters outside ASCII come through as the same UTF-8 bytes.
    EXPECT_STREQ(g_kivapp_commandline, "/sms 7400 a b.kivpat \xc3\xa9t\xc3\xa9");
}

// The application's hooks are plain function pointers and can carry no state, so the pretended
// foreground and the counters live outside the test.
bool s_foreground = true;
bool test_foreground() { return s_foreground; }
// Index 0 counts reports of going to the background, index 1 of coming to the front. They are not
// reset between tests, so each test subtracts its starting values.
long s_processactive_reports[2];
void count_processactive(long flag) { s_processactive_reports[flag ? 1 : 0]++; }
long jwind_processactive_reports(long flag) { return s_processactive_reports[flag ? 1 : 0]; }

TEST_F(KivApplicationTest, ReportsEachChangeOfForegroundOnce)
{
    KivApplication::foregroundQuery = &test_foreground;
    KivApplication::processActiveReport = &count_processactive;
    long active = jwind_processactive_reports(1);
    long inactive = jwind_processactive_reports(0);
    // Gives the reports since the start of the test as background, then foreground.
    auto reports = [&] {
        return std::vector<long>{jwind_processactive_reports(0) - inactive,
                                 jwind_processactive_reports(1) - active};
    };

    // These calls give no report but still matter: the application must have seen itself in front
    // once before losing the front counts as a change.
    for (bool fg : {true, true}) {
        s_foreground = fg;
        app_->globalFocusChanged(nullptr);
    }
    EXPECT_EQ(reports(), (std::vector<long>{0, 0}));  // it starts in the foreground
    // Three focus changes with the same answer must give a single report, for the first.
    for (bool fg : {false, false, false}) {
        s_foreground = fg;
        app_->globalFocusChanged(nullptr);
    }
    EXPECT_TRUE(app_->isInBackground());
    EXPECT_EQ(reports(), (std::vector<long>{1, 0}));
    for (bool fg : {true, true}) {
        s_foreground = fg;
        app_->globalFocusChanged(nullptr);
    }
    EXPECT_FALSE(app_->isInBackground());
    EXPECT_EQ(reports(), (std::vector<long>{1, 1}));
    // The hooks are static and outlive this application object, so the real functions are put back
    // for later tests.
    KivApplication::foregroundQuery = &juce::Process::isForegroundProcess;
    KivApplication::processActiveReport = &jwind_notifyprocessactive;
}

// Before the process first has the front, focus changes (the first menu
// opened after start-up) are no going to the background, and take no menu down.
TEST_F(KivApplicationTest, AProcessNeverInTheFrontHasNotGoneToTheBackground)
{
    KivApplication::foregroundQuery = &test_foreground;
    KivApplication::processActiveReport = &count_processactive;
    long inactive = jwind_processactive_reports(0);
    s_foreground = false;
    for (int i = 0; i < 3; i++)
        app_->globalFocusChanged(nullptr);
    EXPECT_FALSE(app_->isInBackground());
    EXPECT_EQ(jwind_processactive_reports(0) - inactive, 0);
    // One call in front is enough: the next one in the background is then reported, unlike the
    // three before.
    s_foreground = true;
    app_->globalFocusChanged(nullptr);
    s_foreground = false;
    app_->globalFocusChanged(nullptr);
    EXPECT_TRUE(app_->isInBackground());
    EXPECT_EQ(jwind_processactive_reports(0) - inactive, 1);
    KivApplication::foregroundQuery = &juce::Process::isForegroundProcess;
    KivApplication::processActiveReport = &jwind_notifyprocessactive;
}

TEST_F(KivApplicationTest, MenuTextsCarryTheApplicationName)
{
    // Holds the whole name buffer, so that copying it back restores it exactly, whatever its
    // length.
    char saved[sizeof g_kiv_appname];
    std::memcpy(saved, g_kiv_appname, sizeof saved);
    std::strcpy(g_kiv_appname, "runtime");
    EXPECT_EQ(app_->getQuitApplicationMenuItem(), "Quit runtime");
    EXPECT_EQ(app_->getHideApplicationMenuItem(), "Hide runtime");
    EXPECT_EQ(app_->getHideOthersMenuItem(), "Hide Others");
    EXPECT_EQ(app_->getShowAllMenuItem(), "Show All");
    EXPECT_EQ(app_->getServicesMenuItem(), "Services");
    // An empty name must fall back to "Kiv".
    g_kiv_appname[0] = 0;
    EXPECT_EQ(app_->getApplicationName(), "Kiv");
    // Restored before the assertion below, which would leave the test early on failure.
    std::memcpy(g_kiv_appname, saved, sizeof saved);

    juce::StringArray version;
    // Splits at each dot, with no quote characters. A version like "1.2" gives two parts and
    // passes, while "1.2.3" would give three and fail.
    version.addTokens(app_->getApplicationVersion(), ".", "");
    ASSERT_EQ(version.size(), 2) << app_->getApplicationVersion();
    EXPECT_TRUE(version[0].containsOnly("0123456789") && version[1].containsOnly("0123456789"));
    EXPECT_TRUE(app_->moreThanOneInstanceAllowed());
}

}  // namespace
