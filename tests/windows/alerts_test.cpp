// Alerts on the display, answered by posted key presses and clicks as a
// person would; the queue tests answer from; the warning handed over from
// another thread; and quitting with a dirty window.

#include "windows/window_fixture.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "app/kiv_internal.h"
#include "kernel/qelem_internal.h"
#include "kiv/alerts.h"
#include "shell/alerts.h"
#include "shell/alerts_testing.h"
#include "shell/fake_kiv.h"
#include "shell/kiv_application.h"
#include "shell/windows_quit.h"

namespace {

juce::AlertWindow* current_alert()
{
    return dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
}

juce::Button* button_of(juce::AlertWindow* alert, const std::string& label)
{
    for (auto* child : alert->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*>(child))
            if (b->getButtonText() == juce::String(label))
                return b;
    return nullptr;
}

// A person in front of the screen: once an alert is up and takes what the
// person gives it, presses keys (xdotool names) or clicks a button by its
// label, through the X server, once. `during` runs first, while the alert
// shows.
class Person : private juce::Timer {
public:
    Person(std::string keys, std::string click = {}, std::function<void()> during = {})
        : keys_(std::move(keys)), click_(std::move(click)), during_(std::move(during))
    {
        startTimer(20);
    }
    ~Person() override { stopTimer(); }
    const std::vector<std::string>& seen() const { return seen_; }

private:
    // An alert that never takes the keys or the click would leave its modal
    // loop running for good: past the limit the person dismisses it, so the
    // test fails instead of waiting for good.
    static constexpr juce::uint32 kLimitMs = 30000;

    void timerCallback() override
    {
        juce::AlertWindow* alert = current_alert();
        if (!alert)
            return;
        if (juce::Time::getMillisecondCounter() - started_ > kLimitMs) {
            stopTimer();
            ADD_FAILURE() << "the alert was still up after " << kLimitMs << " ms";
            alert->exitModalState(0);
            return;
        }
        if (acted_)
            return;
        // The toolkit can count a window focused before the window manager
        // has handed it the keys, which would then go elsewhere; a click
        // goes where the server has the button.
        juce::Button* b = click_.empty() ? nullptr : button_of(alert, click_);
        auto* peer = alert->getPeer();
        if (!click_.empty() && !b) {
            stopTimer();
            ADD_FAILURE() << "no button " << click_;
            alert->exitModalState(0);
            return;
        }
        if (!alert->isShowing())
            return;
        if (!saw_) {
            saw_ = true;
            seen_.push_back(alert->getName().toStdString());
            if (during_)
                during_();
            return;
        }
        const bool ready = peer && peer->isFocused() &&
                           (b ? takes_clicks(b) : server_focus_on(alert));
        if (!ready) {
            if (!peer || !peer->isFocused())
                alert->toFront(true);
            return;
        }
        acted_ = true;
        if (b) {
            auto p = b->getScreenBounds().getCentre();
            run_command("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) +
                        " click 1");
        } else {
            run_command("xdotool key --clearmodifiers " + keys_);
        }
    }

    std::string keys_, click_;
    std::function<void()> during_;
    bool saw_ = false, acted_ = false;
    juce::uint32 started_ = juce::Time::getMillisecondCounter();
    std::vector<std::string> seen_;
};

struct PressCase {
    const char* first;
    const char* second;
    const char* third;
    const char* keys;
    const char* click;
    short answer;
};

// Leaves no queued answer behind for the next test, whatever fails.
struct QueuedAnswers {
    QueuedAnswers() { alerts_testing_clear(); }
    ~QueuedAnswers() { alerts_testing_clear(); }
};

// A picture kept for a person to look at.
void save_picture(const juce::Image& image, const char* name)
{
    juce::File pictures(KIV_WINDOW_PICTURES);
    pictures.createDirectory();
    juce::File file = pictures.getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    juce::PNGImageFormat().writeImageToStream(image, out);
}

// The main thread's queue, as the application's tick services it.
bool shown(long count)
{
    return pump_until([&] {
        sched_dequeue();
        return alerts_testing_count() == count;
    });
}

}  // namespace

TEST(Alerts, PostedKeysAndClicksAnswerByTheButtonsOrder)
{
    const PressCase cases[] = {
        {"OK", nullptr, nullptr, "Return", "", 1},
        {"OK", nullptr, nullptr, "Escape", "", 1},
        {"Replace", nullptr, "Keep Both", "", "Keep Both", 2},
        {"Replace", nullptr, "Cancel", "Escape", "", 2},
        {"Replace", nullptr, "Cancel", "Return", "", 1},
        {"Save", "Cancel", "Don't Save", "Escape", "", 3},
        {"Save", "Cancel", "Don't Save", "", "Don't Save", 2},
        {"Yes", "No", "Cancel", "", "No", 3},
    };
    for (const PressCase& c : cases) {
        Person person(c.keys, c.click);
        short answer = advise_explain("Replace \"notes.txt\"?", "A file of that name exists.",
                                      c.first, c.second, c.third);
        EXPECT_EQ(answer, c.answer) << c.first << " / " << (c.second ? c.second : "-") << " / "
                                    << (c.third ? c.third : "-") << ": " << c.keys << c.click;
        EXPECT_EQ(person.seen(), (std::vector<std::string>{"Replace \"notes.txt\"?"}));
    }
}

TEST(Alerts, WithoutAMessageNothingShowsAndTheAnswerIs0)
{
    EXPECT_EQ(advise_explain(nullptr, "explanation", "OK", nullptr, "Cancel"), 0);
    EXPECT_EQ(wind_advise_explain(nullptr, nullptr, "explanation", "OK", nullptr, nullptr), 0);
    EXPECT_EQ(current_alert(), nullptr);
}

TEST(Alerts, AThreeButtonAlertAsItShows)
{
    juce::Image shot;
    Person person("Return", "", [&] {
        settle(200);
        shot = screen_image();
    });
    EXPECT_EQ(advise_explain("Do you want to save the changes to \"synth.kivpat\"?",
                             "Your changes will be lost if you don't save them.", "Save",
                             "Cancel", "Don't Save"),
              1);
    ASSERT_TRUE(shot.isValid());
    save_picture(shot, "alert-three-buttons.png");
}

namespace {

// How a button of an alert is drawn on the screen: ringed in the focus
// colour at its left edge, and filled blue beside it when it is the one
// Return presses.
struct ButtonLook {
    bool ringed, blue;
    bool operator==(const ButtonLook& o) const { return ringed == o.ringed && blue == o.blue; }
};

ButtonLook look_of(juce::Button* b)
{
    // Two pixels read from the server: a whole screen each time would keep
    // the message loop from the keys on a busy machine.
    const juce::Rectangle<int> r = b->getScreenBounds();
    const juce::Colour edge = screen_pixel(r.getX() + 1, r.getCentreY());
    const juce::Colour fill = screen_pixel(r.getX() + 5, r.getCentreY());
    return {edge.getBlue() > edge.getRed() + 80, fill.getBlue() > fill.getRed() + 40};
}

// Drives the save question as a person at the keys: once the server hands
// the alert the keys and its buttons look as expected, presses the step's
// key, and so on; the last key answers. A busy machine can take a second or
// more to deliver a key: each step waits for its own look, never for time.
class KeyWalk : private juce::Timer {
public:
    struct Step {
        const char* focused;            // the button that has the keys
        std::vector<ButtonLook> looks;  // Save, Cancel, Don't Save
        const char* key;                // pressed once they look so
    };
    explicit KeyWalk(std::vector<Step> steps) : steps_(std::move(steps)) { startTimer(50); }
    ~KeyWalk() override { stopTimer(); }
    std::string failure;
    juce::Image picture;

private:
    static constexpr juce::uint32 kLimitMs = 30000;
    void timerCallback() override
    {
        if (juce::AlertWindow* alert = current_alert())
            look_and_press(alert);
        // Asking the server reads the events that came before its answers
        // into Xlib's queue, where the toolkit would look only once the
        // socket next turns readable: a key among them would wait for good.
        ::Display* d = juce::XWindowSystem::getInstance()->getDisplay();
        if (XEventsQueued(d, QueuedAlready) > 0)
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(ConnectionNumber(d));
    }
    void look_and_press(juce::AlertWindow* alert)
    {
        const bool keys = alert->isShowing() && server_focus_on(alert);
        std::vector<ButtonLook> looks;
        juce::Button* focused =
            next_ < steps_.size() ? button_of(alert, steps_[next_].focused) : nullptr;
        if (keys && focused && focused->hasKeyboardFocus(false)) {
            for (const char* label : {"Save", "Cancel", "Don't Save"})
                if (juce::Button* b = button_of(alert, label))
                    looks.push_back(look_of(b));
            if (looks == steps_[next_].looks) {
                if (next_ == 0)
                    picture = screen_image().getClippedImage(alert->getScreenBounds().expanded(4));
                run_command(std::string("xdotool key --clearmodifiers ") + steps_[next_].key);
                next_++;
                return;
            }
        }
        if (juce::Time::getMillisecondCounter() - started_ > kLimitMs) {
            auto* holder = dynamic_cast<juce::Button*>(juce::Component::getCurrentlyFocusedComponent());
            std::ostringstream why;
            why << "at step " << next_ << " the keys are "
                << (holder ? "on " + holder->getButtonText().toStdString() : std::string("on no button"))
                << (keys ? "" : ", not with the alert") << "; looks (ringed, blue):";
            for (const ButtonLook& l : looks)
                why << " " << l.ringed << l.blue;
            failure = why.str();
            stopTimer();
            alert->exitModalState(0);
        }
    }
    std::vector<Step> steps_;
    size_t next_ = 0;
    juce::uint32 started_ = juce::Time::getMillisecondCounter();
};

}  // namespace

// The save question shows which button has the keys (a ring) and which one
// Return presses (blue): at first Save, then, a Tab on, Cancel, and so on.
// Tab, Tab, Return answered Don't Save with nothing on the screen to tell.
TEST(Alerts, TheSaveQuestionShowsWhereTheKeysAreAndWhatReturnPresses)
{
    // The look the application makes the default once it has started.
    struct ApplicationLook {
        ApplicationLook() { juce::LookAndFeel::setDefaultLookAndFeel(&KivApplication::lookAndFeel()); }
        ~ApplicationLook() { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); }
    } look;
    const ButtonLook on{true, true}, plain{false, false};
    KeyWalk walk({{"Save", {on, plain, plain}, "Tab"},
                  {"Cancel", {plain, on, plain}, "Tab"},
                  {"Don't Save", {plain, plain, on}, "Return"}});
    EXPECT_EQ(wind_advise(nullptr, "Save changes to %s before closing?", "notes.txt"), 2)
        << walk.failure;
    EXPECT_EQ(walk.failure, "");
    if (walk.picture.isValid())
        save_picture(walk.picture, "save-question-focus.png");
}

TEST(Alerts, QueuedAnswersAnswerWithoutShowingAndKeepTheTexts)
{
    QueuedAnswers queue;
    alerts_testing_push(2);
    alerts_testing_push(3);
    EXPECT_EQ(advise_explain("First", "Why", "OK", nullptr, "Other"), 2);
    EXPECT_EQ(wind_advise(nullptr, "Save changes to %s before closing?", "a.kivpat"), 3);
    EXPECT_EQ(alerts_testing_count(), 2);
    EXPECT_STREQ(alerts_testing_text(0), "First\nWhy");
    EXPECT_STREQ(alerts_testing_text(1), "Save changes to a.kivpat before closing?\n");
    EXPECT_EQ(alerts_testing_text(2), nullptr);
    EXPECT_EQ(alerts_testing_text(-1), nullptr);
    // Without a message nothing is asked, so no answer is taken.
    alerts_testing_push(1);
    EXPECT_EQ(advise_explain(nullptr, "Why", "OK", nullptr, nullptr), 0);
    EXPECT_EQ(alerts_testing_count(), 2);
    alerts_testing_clear();
    EXPECT_EQ(alerts_testing_count(), 0);
    EXPECT_EQ(alerts_testing_text(0), nullptr);
}

TEST(Alerts, WarningsFromAnotherThreadShowOnTheMainThreadTheFirstOnly)
{
    QueuedAnswers queue;
    alerts_testing_push(1);
    alerts_testing_push(1);
    std::thread other([] {
        ouchstring("first warning %d", 1);
        ouchstring("second warning %d", 2);
    });
    other.join();
    // Nothing shows off the main thread.
    EXPECT_EQ(alerts_testing_count(), 0);
    ASSERT_TRUE(shown(1));
    EXPECT_STREQ(alerts_testing_text(0), "first warning 1\n");
    // The buffer is free again: the next warning goes through.
    std::thread later([] { ouchstring("third warning"); });
    later.join();
    ASSERT_TRUE(shown(2));
    EXPECT_STREQ(alerts_testing_text(1), "third warning\n");
}

TEST(Alerts, OffTheMainThreadAnAlertShowsNothingAndCountsAsCancelled)
{
    QueuedAnswers queue;
    short save = 0, yes = 0;
    std::thread other([&] {
        save = wind_advise(nullptr, "Save changes to %s before closing?", "a.kivpat");
        yes = advise("Replace %s?", "a.txt");
    });
    other.join();
    EXPECT_EQ(save, 3);  // Cancel
    EXPECT_EQ(yes, 2);   // Cancel
    EXPECT_EQ(current_alert(), nullptr);
}

// ---- quitting ----

namespace {

struct quit_app {
    t_object ob;
};
std::vector<long> s_quits;

long quit_app_quit(quit_app*, short really)
{
    s_quits.push_back(really);
    return 0;
}

class Quitting : public ::testing::Test {
protected:
    void SetUp() override
    {
        static t_class* c = nullptr;
        if (!c) {
            c = class_new("alerttest_app", nullptr, nullptr, (long)sizeof(quit_app), nullptr, 0);
            class_addmethod(c, (method)quit_app_quit, "quit", A_CANT, 0);
            class_register(gensym("nobox"), c);
        }
        app_ = (t_object*)object_alloc(c);
        old_app_ = gensym("kivapplication")->thing;
        gensym("kivapplication")->thing = app_;
        s_quits.clear();
        g_kiv_quitting = 0;
        alerts_testing_clear();
        owner_ = stub_owner_new(40, 60, 300, 200);
        owner_->filename = gensym("song.kivpat");
        owner_->dirty = 1;
        object_method(owner_->wind, gensym("vis"));
    }
    void TearDown() override
    {
        stub_owner_free(owner_);
        gensym("kivapplication")->thing = old_app_;
        object_free(app_);
        g_kiv_quitting = 0;
    }

    FakeKiv kiv_{2};
    t_object* app_ = nullptr;
    t_object* old_app_ = nullptr;
    stub_owner* owner_ = nullptr;
};

}  // namespace

TEST_F(Quitting, CancelKeepsRunningAndASecondRequestMeanwhileIsIgnored)
{
    char quitting_during = -1;
    Person person("Escape", "", [&] {
        quitting_during = kiv_.quitting();
        wind_quit();  // asked again while the question is open
    });
    wind_quit();
    EXPECT_EQ(person.seen(),
              (std::vector<std::string>{"Save changes to song.kivpat before closing?"}));
    EXPECT_EQ(quitting_during, 1);
    EXPECT_EQ(kiv_.quitting(), 0);
    EXPECT_TRUE(s_quits.empty());
    EXPECT_EQ(g_kiv_quitting, 0);
    EXPECT_NE(owner_->wind, nullptr);
    EXPECT_EQ(owner_->dirty, 1);
}

TEST_F(Quitting, DontSaveClosesWithoutSavingAndQuits)
{
    Person person("", "Don't Save");
    wind_quit();
    EXPECT_EQ(person.seen().size(), 1u);
    EXPECT_EQ(owner_->wind, nullptr);
    EXPECT_EQ(owner_->saves, 0);
    EXPECT_EQ(s_quits, (std::vector<long>{1}));
    EXPECT_EQ(g_kiv_quitting, 1);
    EXPECT_EQ(kiv_.quitting(), 1);
}
