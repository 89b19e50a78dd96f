// find_bar_test.cpp: the find bar tells its master what the user did, and
// lays its field out by the room its buttons leave.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/classes.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "tools/find_bar.h"
#include "windows/window_fixture.h"

namespace {

// Checks FindComponent through a master object that writes down the messages it hears. master_new
// registers the master's class once and ties each object to a log that belongs to the test, and
// the m_ handlers add their message names to it. act_all calls the bar's callbacks directly, with
// no mouse or keyboard, so the log shows what reached the master and in what order. The layout and
// enablement tests need no master and look at the bar's parts themselves.
struct t_findmaster {
    t_object ob;
    std::vector<std::string>* heard;
};

t_class* s_master = nullptr;

void heard(t_findmaster* x, const char* what) { x->heard->push_back(what); }
void m_text(t_findmaster* x) { heard(x, "findtextchanged"); }
void m_return(t_findmaster* x) { heard(x, "findreturnkeypressed"); }
void m_done(t_findmaster* x) { heard(x, "finddoneclicked"); }
void m_next(t_findmaster* x) { heard(x, "findnextclicked"); }
void m_prev(t_findmaster* x) { heard(x, "findprevclicked"); }
void m_all(t_findmaster* x) { heard(x, "findselectallclicked"); }
void m_r1(t_findmaster* x, double, double) { heard(x, "findresults1clicked"); }
void m_r2(t_findmaster* x, double, double) { heard(x, "findresults2clicked"); }

t_findmaster* master_new(std::vector<std::string>* log)
{
    // The class is made on first use and kept for later tests, so its name is registered only
    // once.
    if (!s_master) {
        s_master = class_new("findtestmaster", nullptr, nullptr, (long)sizeof(t_findmaster),
                             nullptr, 0, 0);
        class_addmethod(s_master, (method)m_text, "findtextchanged", A_CANT, 0);
        class_addmethod(s_master, (method)m_return, "findreturnkeypressed", A_CANT, 0);
        class_addmethod(s_master, (method)m_done, "finddoneclicked", A_CANT, 0);
        class_addmethod(s_master, (method)m_next, "findnextclicked", A_CANT, 0);
        class_addmethod(s_master, (method)m_prev, "findprevclicked", A_CANT, 0);
        class_addmethod(s_master, (method)m_all, "findselectallclicked", A_CANT, 0);
        class_addmethod(s_master, (method)m_r1, "findresults1clicked", A_CANT, 0);
        class_addmethod(s_master, (method)m_r2, "findresults2clicked", A_CANT, 0);
        class_register(gensym("nobox"), s_master);
    }
    auto* x = (t_findmaster*)object_alloc(s_master);
    // Only the pointer is kept, so the log must outlive the master.
    x->heard = log;
    return x;
}

// Everything a user can do to the bar, in order.
void act_all(FindComponent& bar)
{
    bar.buttonClicked(&bar.doneButton());
    bar.buttonClicked(&bar.nextButton());
    bar.buttonClicked(&bar.prevButton());
    bar.buttonClicked(&bar.selectAllButton());
    bar.textEditorReturnKeyPressed(bar.field());
    bar.textEditorEscapeKeyPressed(bar.field());
    bar.textEditorFocusLost(bar.field());
    bar.resultLabelPressed(bar.result1Label());
    bar.resultLabelPressed(bar.result2Label());
}

}  // namespace

TEST(FindBar, ActionsReachTheMasterAndNothingWithoutOne)
{
    std::vector<std::string> log;
    t_findmaster* m = master_new(&log);
    FindComponent bar(true);
    EXPECT_EQ(bar.getFindFlags(), 0xFFFFu);
    // With no master set, the same actions must run through quietly and leave the log empty.
    act_all(bar);
    EXPECT_TRUE(log.empty());
    bar.setFindMaster((t_object*)m);
    act_all(bar);
    // Nine actions give eight messages: Escape counts as Done, hence the second finddoneclicked,
    // and losing the focus tells the master nothing.
    const std::vector<std::string> expected = {
        "finddoneclicked",     "findnextclicked",     "findprevclicked",
        "findselectallclicked", "findreturnkeypressed", "finddoneclicked",
        "findresults1clicked", "findresults2clicked"};
    EXPECT_EQ(log, expected);
    object_free(m);
}

TEST(FindBar, SettingTheTextIsSilentAndTypingIsHeard)
{
    std::vector<std::string> log;
    t_findmaster* m = master_new(&log);
    FindComponent bar(false);
    bar.setFindMaster((t_object*)m);
    bar.setFindText("abc");
    EXPECT_EQ(bar.getFindText(), "abc");
    // Typing is told from the message loop; a set text would have come first.
    bar.field().insertTextAtCaret("d");
    ASSERT_TRUE(pump_until([&] { return !log.empty(); }));
    EXPECT_EQ(log, std::vector<std::string>{"findtextchanged"});
    // Shown and hidden again, the bar keeps its text, the set abc and the typed d.
    bar.activateFind(true);
    bar.activateFind(false);
    EXPECT_FALSE(bar.isVisible());
    EXPECT_EQ(bar.getFindText(), "abcd");
    object_free(m);
}

TEST(FindBar, TheFieldTakesAThirdOfTheRoomWithinItsBounds)
{
    struct Case {
        int room, width;
    };
    // A third is a whole-number division held between 100 and 250: 728 / 3 gives 242, 753 / 3
    // gives 251 and is cut to 250, 752 / 3 gives 250 as it is, and 299 / 3 gives 99 and is raised
    // to 100.
    const Case cases[] = {{728, 242}, {828, 250}, {128, 100}, {753, 250}, {752, 250},
                          {300, 100}, {299, 100}, {301, 100}, {0, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(FindComponent::fieldWidthFor(c.room), c.width) << c.room;
    for (int width : {400, 1000, 1100}) {
        FindComponent bar(true);
        bar.setSize(width, FindComponent::kHeight);
        const int buttons = bar.selectAllButton().getWidth() + bar.prevButton().getWidth() +
                            bar.nextButton().getWidth() + bar.doneButton().getWidth();
        // The room is the bar's width less 32 and the four buttons. If the buttons took 240
        // together, a bar 1000 wide would leave 728 and a field of 242.
        EXPECT_EQ(bar.field().getWidth(), FindComponent::fieldWidthFor(width - 32 - buttons));
        // The right-hand parts are chained from the bar's edge: Done ends 4 short of it, the field
        // 4 before Done, and Next 4 before the field.
        EXPECT_EQ(bar.doneButton().getRight(), width - 4);
        EXPECT_EQ(bar.field().getRight(), bar.doneButton().getX() - 4);
        EXPECT_EQ(bar.nextButton().getRight(), bar.field().getX() - 4);
        // Hidden, Select All keeps its room: the field does not grow.
        const int field = bar.field().getWidth();
        bar.setSelectAllVisible(false);
        // Laid out again by hand, since an unchanged width would prove nothing if no layout had
        // run after the button went.
        bar.resized();
        EXPECT_EQ(bar.field().getWidth(), field);
        // Hiding takes the button out of the bar and showing puts it back, so the parent tells the
        // state.
        EXPECT_EQ(bar.selectAllButton().getParentComponent(), nullptr);
        bar.setSelectAllVisible(true);
        EXPECT_EQ(bar.selectAllButton().getParentComponent(), &bar);
    }
}

TEST(FindBar, EnablementLeavesDoneAlone)
{
    FindComponent bar(true);
    bar.setFindEnablement(false);
    EXPECT_FALSE(bar.nextButton().isEnabled());
    EXPECT_FALSE(bar.prevButton().isEnabled());
    EXPECT_FALSE(bar.selectAllButton().isEnabled());
    // The switch covers the three searching buttons; Done stays usable, so the bar can still be
    // dismissed.
    EXPECT_TRUE(bar.doneButton().isEnabled());
    bar.setSize(600, FindComponent::kHeight);
    bar.setFindResult1Text("3 found");
    EXPECT_EQ(bar.result1Label().getHeight(), FindComponent::kHeight - 4);
    // The first label is as wide as its text plus its own height plus 6, and the second starts 4
    // beyond that width. A text 50 wide in a label 24 high would give 80, and the second label
    // would start at 84.
    EXPECT_EQ(bar.result1Label().getWidth(),
              bar.result1Label().getFont().getStringWidth("3 found") + bar.result1Label().getHeight() + 6);
    EXPECT_EQ(bar.result2Label().getX(), bar.result1Label().getWidth() + 4);
}
