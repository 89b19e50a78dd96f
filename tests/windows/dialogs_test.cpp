// dialogs_test.cpp: the file, folder and name-and-password dialogs on a
// real display, driven by keys typed with xdotool from the dialog's own
// modal loop, with pictures of them kept under the build folder.

#include "windows/window_fixture.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <sys/stat.h>

#include "app/kiv_internal.h"
#include "browser/project.h"
#include "browser/project_device.h"
#include "browser/project_organize.h"
#include "files/file_dialogs_internal.h"
#include "files/prefs_home.h"
#include "kiv/dictionary.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"
#include "loader/collective_bytes.h"
#include "loader/collective_internal.h"
#include "shell/jdialog.h"
#include "support/bundle_host.h"
#include "support/post_capture.h"
#include "support/syslog_capture.h"
#include "toolkit/dialogs.h"

juce::Component* jdialog_nameandpassword_component(const char* name, const char* password,
                                                   const char* note);

namespace {

juce::Component* modal() { return juce::Component::getCurrentlyModalComponent(); }

void save_png(const juce::Image& image, const std::string& name)
{
    juce::File pictures(KIV_WINDOW_PICTURES);
    pictures.createDirectory();
    juce::File file = pictures.getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream(image, out);
}

// Steps run one after the other from the message loop, which the dialog's
// modal loop keeps running; a step answers false to be tried again. The
// window manager is left to finish with the windows of earlier dialogs
// first: it moves the focus on from a window as it lets it go, and done
// late, that would take the focus from the new dialog's field.
class Script : private juce::Timer {
public:
    explicit Script(std::vector<std::function<bool()>> steps) : steps_(std::move(steps))
    {
        EXPECT_TRUE(pump_until(window_manager_caught_up));
        started_ = juce::Time::getMillisecondCounter();
        startTimer(40);
    }
    ~Script() override { stopTimer(); }
    bool finished() const { return at_ == steps_.size(); }
    // Whether the steps have all run, once the loop has had the chance to
    // see what the dialog's closing completed.
    bool finishes()
    {
        return pump_until([this] { return finished(); }, 5000);
    }

private:
    // A step that never comes true, or keys that never arrive, would leave
    // the dialog's modal loop running for good: until the dialog the steps
    // drove has gone, past the limit it is dismissed and the test fails
    // where it stalled instead of hanging the run.
    static constexpr juce::uint32 kLimitMs = 30000;

    void timerCallback() override
    {
        while (at_ < steps_.size() && steps_[at_]())
            at_++;
        if (finished() && !ranAll_) {
            ranAll_ = true;
            driven_ = modal();
        }
        if (finished() && (!driven_ || !driven_->isCurrentlyModal())) {
            stopTimer();
        } else if (juce::Time::getMillisecondCounter() - started_ > kLimitMs) {
            stopTimer();
            juce::Component* focus = juce::Component::getCurrentlyFocusedComponent();
            juce::String where = finished()
                                     ? juce::String("dialog still up after the last step")
                                     : "dialog script stalled at step " + juce::String((int)at_);
            ADD_FAILURE() << where << "; focused: "
                          << (focus ? juce::String(typeid(*focus).name()) + " \"" + focus->getName() +
                                          (server_focus_on(focus) ? "\" (server too)" : "\" (not the server's)")
                                    : juce::String("none"));
            if (auto* m = juce::ModalComponentManager::getInstance()->getModalComponent(0))
                m->exitModalState(0);
        }
    }
    std::vector<std::function<bool()>> steps_;
    size_t at_ = 0;
    juce::uint32 started_ = 0;
    // The dialog up when the last step ran, which the script waits out.
    bool ranAll_ = false;
    juce::Component::SafePointer<juce::Component> driven_;
};

template <typename T>
T* find_child(juce::Component* in, const std::function<bool(T*)>& wanted)
{
    if (!in)
        return nullptr;
    for (auto* c : in->getChildren()) {
        if (auto* t = dynamic_cast<T*>(c); t && wanted(t))
            return t;
        if (T* deeper = find_child<T>(c, wanted))
            return deeper;
    }
    return nullptr;
}

// The editor once the server sends it the keys too. The window manager may
// hold the focus back from a window mapped while another had it: the
// dialog's window asks for it again, as the toolkit does when it comes to
// the front.
juce::TextEditor* with_server_focus(juce::TextEditor* e)
{
    if (!e)
        return nullptr;
    if (server_focus_on(e))
        return e;
    if (auto* peer = e->getPeer())
        peer->grabFocus();
    return nullptr;
}

juce::TextEditor* focused_editor(const char* name)
{
    auto* e = dynamic_cast<juce::TextEditor*>(juce::Component::getCurrentlyFocusedComponent());
    return e && e->getName() == name ? with_server_focus(e) : nullptr;
}

juce::TextEditor* focused_any_editor()
{
    return with_server_focus(
        dynamic_cast<juce::TextEditor*>(juce::Component::getCurrentlyFocusedComponent()));
}

std::function<bool()> keys(const std::string& args)
{
    return [args] {
        run_command("xdotool " + args);
        return true;
    };
}

// Keys that must be seen to arrive before the script goes on: sent once the
// dialog's window has the server's focus and the window manager has
// finished with the windows before (right after another dialog closes it
// may still be moving the focus), then waited for.
std::function<bool()> keys_until(const std::string& args, std::function<bool()> arrived)
{
    auto sent = std::make_shared<bool>(false);
    return [args, arrived, sent] {
        if (!*sent) {
            juce::Component* m = modal();
            if (!m || !server_focus_on(m) || !window_manager_caught_up())
                return false;
            run_command("xdotool " + args);
            *sent = true;
        }
        return arrived();
    };
}


// The key that ends the dialog, waited for until the dialog has gone.
std::function<bool()> closing_keys(const std::string& args)
{
    return keys_until(args, [] { return modal() == nullptr; });
}

juce::TextEditor* editor_named(const char* name)
{
    return find_child<juce::TextEditor>(modal(), [name](juce::TextEditor* e) {
        return e->getName() == name;
    });
}

bool editor_holds(const char* name, const char* text)
{
    auto* e = editor_named(name);
    return e && e->getText() == text;
}

juce::Image dialog_picture()
{
    juce::Component* top = modal() ? modal()->getTopLevelComponent() : nullptr;
    juce::Image screen = screen_image();
    if (!top)
        return screen;
    auto area = top->getScreenBounds().expanded(30, 40).getIntersection(
        screen.getBounds());
    return screen.getClippedImage(area);
}

bool contains(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

std::string posted(const PostCapture& posts)
{
    std::string all;
    for (const auto& t : posts.texts())
        all += t + "\n";
    return all;
}

}  // namespace

// ---- name and password ----

TEST(Dialogs, ThePasswordFieldDrawsTheSameForAnyTextAndTheButtonsSitInPlace)
{
    std::unique_ptr<juce::Component> abc(jdialog_nameandpassword_component("abc", "abc", nullptr));
    std::unique_ptr<juce::Component> xyz(jdialog_nameandpassword_component("xyz", "xyz", nullptr));
    ASSERT_EQ(abc->getBounds(), juce::Rectangle<int>(0, 0, 430, 220));
    const juce::Rectangle<int> password(180, 105, 230, 25), name(180, 75, 230, 25);
    juce::Image a = abc->createComponentSnapshot(abc->getLocalBounds(), true, 1.0f);
    juce::Image b = xyz->createComponentSnapshot(xyz->getLocalBounds(), true, 1.0f);
    auto same = [&](const juce::Rectangle<int>& r) {
        for (int y = r.getY(); y < r.getBottom(); y++)
            for (int x = r.getX(); x < r.getRight(); x++)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return false;
        return true;
    };
    EXPECT_TRUE(same(password));
    // The name field shows its text, so the pictures are not blank.
    EXPECT_FALSE(same(name));
    auto button = [&](const char* text) {
        return find_child<juce::TextButton>(abc.get(), [text](juce::TextButton* t) {
            return t->getButtonText() == text;
        });
    };
    ASSERT_NE(button("Connect"), nullptr);
    EXPECT_EQ(button("Connect")->getBounds(), juce::Rectangle<int>(330, 180, 79, 23));
    ASSERT_NE(button("Cancel"), nullptr);
    EXPECT_EQ(button("Cancel")->getBounds(), juce::Rectangle<int>(237, 180, 79, 23));
    // Nothing offers to keep the credentials.
    EXPECT_EQ(find_child<juce::ToggleButton>(abc.get(), [](juce::ToggleButton*) { return true; }),
              nullptr);
}

TEST(Dialogs, ReturnInThePasswordFieldConfirmsAndNothingIsLogged)
{
    SyslogCapture syslog;
    PostCapture posts;
    char name[256] = "", password[256] = "";
    Script script({[] { return focused_editor("name") != nullptr; }, keys("type --delay 30 abc"),
                   [] { return editor_holds("name", "abc"); }, keys("key Tab"),
                   [] { return focused_editor("password") != nullptr; },
                   keys("type --delay 30 xyz"),
                   [] { return editor_named("password")->getTotalNumChars() == 3; },
                   closing_keys("key Return")});
    EXPECT_EQ(jdialog_getnameandpassword_sized(name, sizeof name, password, sizeof password,
                                               nullptr),
              1);
    EXPECT_TRUE(script.finishes());
    EXPECT_STREQ(name, "abc");
    EXPECT_STREQ(password, "xyz");
    const std::string all = posted(posts) + syslog.text();
    EXPECT_FALSE(contains(all, "abc")) << all;
    EXPECT_FALSE(contains(all, "xyz")) << all;
}

TEST(Dialogs, TheExportedCallCutsOnACharacterBoundaryAndEscapeCancels)
{
    // 254 bytes, then a two-byte character that does not fit in 255.
    char name[256] = "", password[256] = "";
    juce::Image shot;
    Script first({[] { return focused_editor("name") != nullptr; },
                  [] {
                      focused_editor("name")->setText(
                          juce::String(std::string(254, 'n')) + juce::String::fromUTF8("\xc3\xa9"));
                      focused_editor("name")->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
                      return true;
                  }});
    EXPECT_EQ(jdialog_getnameandpassword(name, password), 1);
    EXPECT_EQ(std::string(name), std::string(254, 'n'));

    char kept[256] = "kept", secret[256] = "";
    // The first dialog has just closed: a typed letter shows that keys reach
    // the name field before the Tab that leaves it is sent. The cancel below
    // keeps the name as it was whatever the field holds.
    Script second({[] { return focused_editor("name") != nullptr; },
                   keys_until("type z", [] {
                       auto* e = editor_named("name");
                       return e && e->getText().endsWithChar('z');
                   }),
                   keys("key Tab"),
                   [] { return focused_editor("password") != nullptr; },
                   keys("type --delay 30 secret"),
                   [] { return editor_named("password")->getTotalNumChars() == 6; },
                   [&shot] {
                       juce::Thread::sleep(100);
                       shot = dialog_picture();
                       // Posted to the field itself: a picture reads the X
                       // connection, and an X key after it could sit unread.
                       focused_editor("password")->keyPressed(
                           juce::KeyPress(juce::KeyPress::escapeKey));
                       return true;
                   }});
    EXPECT_EQ(jdialog_getnameandpassword(kept, secret), 0);
    EXPECT_STREQ(kept, "kept");
    EXPECT_STREQ(secret, "");
    ASSERT_TRUE(shot.isValid());
    save_png(shot, "dialogs-name-and-password.png");
}

// ---- file dialogs ----

class FileDialogWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        fileutils_init();
        g_kiv_testing_dialogsuppress = 0;
        folder_ = tree_.folder("docs");
        tree_.file("docs/notes.txt");
        tree_.file("docs/picture.png");
        tree_.folder("docs/sub");
        tree_.link("docs/linked.txt", tree_.path("docs/notes.txt"));
        char leaf[PATH_NAME_SIZE];
        ASSERT_EQ(path_frompathname(folder_.c_str(), &folderid_, leaf), 0);
    }
    void TearDown() override
    {
        g_kiv_testing_dialogsuppress = 0;
        dialog_setkey(0);
    }
    PrefsHome home_;
    TempTree tree_;
    std::string folder_;
    short folderid_ = 0;
};

TEST_F(FileDialogWindows, TheOpenDialogShowsTheTypesFilesAndTakesATypedName)
{
    const t_fourcc text = KIV_FOURCC('T', 'E', 'X', 'T');
    t_fourcc types[1] = {text};
    char name[512] = "";
    short path = 0;
    t_fourcc type = 0;
    Script script({[] { return dynamic_cast<juce::FileChooserDialogBox*>(modal()) != nullptr; },
                   [] { return focused_any_editor() != nullptr; },
                   keys("type --delay 20 notes.txt"),
                   [] {
                       auto* e = dynamic_cast<juce::TextEditor*>(
                           juce::Component::getCurrentlyFocusedComponent());
                       return e && e->getText() == "notes.txt";
                   },
                   closing_keys("key Return")});
    // The key's remembered folder is where the dialog starts.
    const t_fourcc mopn = KIV_FOURCC('m', 'o', 'p', 'n');
    fileutils_savedialogpath(mopn, folderid_, 1);
    dialog_setkey(mopn);
    ASSERT_EQ(open_promptset("Open a text"), std::string("Open a text"));
    EXPECT_EQ(open_dialog(name, &path, &type, types, 1), 0);
    open_promptset(nullptr);
    EXPECT_TRUE(script.finishes());
    EXPECT_STREQ(name, "notes.txt");
    EXPECT_EQ(path, folderid_);
    EXPECT_EQ(type, text);
    // A choice clears the not-saved mark.
    fileutils_saveprefs();
    EXPECT_TRUE(contains(home_.read("kivdialogpaths.txt"), "kiv setdialogpath mopn"));
}

TEST_F(FileDialogWindows, ThePictureOfTheOpenDialogListsOnlyTextFilesAndFolders)
{
    const t_fourcc text = KIV_FOURCC('T', 'E', 'X', 'T');
    t_fourcc types[1] = {text};
    juce::Image shot;
    Script script({[] { return dynamic_cast<juce::FileChooserDialogBox*>(modal()) != nullptr; },
                   [&shot] {
                       auto* list = find_child<juce::FileListComponent>(
                           modal(), [](juce::FileListComponent*) { return true; });
                       auto* browser = find_child<juce::FileBrowserComponent>(
                           modal(), [](juce::FileBrowserComponent*) { return true; });
                       if (!list || !browser || static_cast<juce::ListBox*>(list)->getModel()->getNumRows() < 3)
                           return false;
                       juce::Thread::sleep(200);
                       shot = dialog_picture();
                       modal()->exitModalState(0);
                       return true;
                   }});
    char name[512] = "";
    short path = 0;
    EXPECT_EQ(jdialog_getfile(name, &path, nullptr, types, 1, folderid_, nullptr, "Open a text"),
              -1);
    EXPECT_TRUE(script.finishes());
    ASSERT_TRUE(shot.isValid());
    save_png(shot, "dialogs-open-file.png");
}

TEST_F(FileDialogWindows, EachPanelIsFramedAndNamedByTheWindowManager)
{
    const t_fourcc text = KIV_FOURCC('T', 'E', 'X', 'T');
    struct Case {
        const char* title;
        std::function<void()> show;
    };
    const Case cases[] = {
        {"Open a text",
         [&] {
             t_fourcc types[1] = {text};
             char name[512] = "";
             short path = 0;
             jdialog_getfile(name, &path, nullptr, types, 1, folderid_, nullptr, "Open a text");
         }},
        {"Open",
         [&] {
             char name[512] = "";
             short path = 0;
             jdialog_getfile(name, &path, nullptr, nullptr, -1, folderid_, nullptr, nullptr);
         }},
        {"Save",
         [&] {
             t_fourcc types[1] = {text};
             char name[512] = "song.txt";
             short path = 0;
             t_fourcc type = text;
             saveasdialog_extended(name, &path, &type, types, 1);
         }},
        {"Choose a Folder",
         [&] {
             short chosen = 0;
             getfolder(&chosen);
         }},
    };
    for (const auto& c : cases) {
        // Once the manager has taken the panel on, it names it: read what it
        // shows then, and the frame it put around it.
        std::string title;
        juce::BorderSize<int> frame;
        Script script({[&] {
            auto* box = dynamic_cast<juce::FileChooserDialogBox*>(modal());
            if (!box || !box->getPeer() || !box->getPeer()->getFrameSizeIfPresent() ||
                window_manager_title(box).empty())
                return false;
            title = window_manager_title(box);
            frame = *box->getPeer()->getFrameSizeIfPresent();
            box->exitModalState(0);
            return true;
        }});
        c.show();
        EXPECT_TRUE(script.finishes()) << c.title;
        EXPECT_EQ(title, c.title);
        EXPECT_GT(frame.getTop(), 0) << c.title;
    }
}

TEST_F(FileDialogWindows, ACancelledKeyedSaveIsNotWrittenAndAKeySetBeforeASuppressedDialogStays)
{
    const t_fourcc msav = KIV_FOURCC('m', 's', 'a', 'v');
    const t_fourcc text = KIV_FOURCC('T', 'E', 'X', 'T');
    t_fourcc types[1] = {text};
    // First a remembered folder that would be written.
    fileutils_savedialogpath(msav, folderid_, 0);
    char name[512] = "song.txt";
    short path = 0;
    t_fourcc type = text;
    dialog_setkey(msav);
    g_kiv_testing_dialogsuppress = 1;
    EXPECT_EQ(saveasdialog_extended(name, &path, &type, types, 1), 1);
    g_kiv_testing_dialogsuppress = 0;
    Script script({[] { return dynamic_cast<juce::FileChooserDialogBox*>(modal()) != nullptr; },
                   [] { return focused_any_editor() != nullptr; },
                   closing_keys("key Escape")});
    saveasdialog_pathset(folderid_, 1);
    EXPECT_EQ(saveasdialog_extended(name, &path, &type, types, 1), 1);
    EXPECT_TRUE(script.finishes());
    short remembered = -1;
    ASSERT_EQ(fileutils_getdialogpath(msav, &remembered), 0);
    EXPECT_EQ(remembered, 0);
    fileutils_saveprefs();
    EXPECT_FALSE(contains(home_.read("kivdialogpaths.txt"), "msav"));
}

TEST_F(FileDialogWindows, AConfirmedSaveRemembersItsFolderAndTheTypeOfTheName)
{
    tree_.file("Info.plist",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleDocumentTypes</key><array>"
               "<dict><key>CFBundleTypeName</key><string>Kiv patcher</string>"
               "<key>CFBundleTypeExtensions</key><array><string>kivpat</string></array>"
               "<key>CFBundleTypeOSTypes</key><array><string>JSON</string></array></dict>"
               "<dict><key>CFBundleTypeName</key><string>Kiv help file</string>"
               "<key>CFBundleTypeExtensions</key><array><string>kivhelp</string></array>"
               "<key>CFBundleTypeOSTypes</key><array><string>JSON</string></array></dict>"
               "</array></dict></plist>\n");
    cocoa_utils_setinfoplist(tree_.path("Info.plist").c_str());
    const t_fourcc msav = KIV_FOURCC('m', 's', 'a', 'v');
    const t_fourcc json = KIV_FOURCC('J', 'S', 'O', 'N');
    t_fourcc types[1] = {json};
    char name[512] = "Untitled.kivhelp";
    short path = 0;
    t_fourcc type = json;
    Script script({[] { return dynamic_cast<juce::FileChooserDialogBox*>(modal()) != nullptr; },
                   [] {
                       auto* e = focused_any_editor();
                       return e && e->getText() == "Untitled.kivhelp";
                   },
                   keys("key ctrl+a"), keys("type --delay 20 saved.kivhelp"),
                   [] {
                       auto* e = dynamic_cast<juce::TextEditor*>(
                           juce::Component::getCurrentlyFocusedComponent());
                       return e && e->getText() == "saved.kivhelp";
                   },
                   closing_keys("key Return")});
    dialog_setkey(msav);
    saveasdialog_pathset(folderid_, 1);
    EXPECT_EQ(saveasdialog_extended(name, &path, &type, types, 1), 0);
    cocoa_utils_setinfoplist(nullptr);
    EXPECT_TRUE(script.finishes());
    EXPECT_STREQ(name, "saved.kivhelp");
    EXPECT_EQ(path, folderid_);
    EXPECT_EQ(type, json);
    short remembered = 0;
    ASSERT_EQ(fileutils_getdialogpath(msav, &remembered), 0);
    EXPECT_EQ(remembered, folderid_);
    fileutils_saveprefs();
    EXPECT_TRUE(contains(home_.read("kivdialogpaths.txt"), "kiv setdialogpath msav"));
}

// A new project asks for its name in the save dialog, which starts in the
// default projects folder, and is made in a folder of that name there.
TEST_F(FileDialogWindows, ANewProjectIsMadeUnderTheNameTypedInTheSaveDialog)
{
    short projects = project_setdefaultpath(folderid_, 0);
    ASSERT_NE(projects, 0);
    Script script({[] { return dynamic_cast<juce::FileChooserDialogBox*>(modal()) != nullptr; },
                   [] {
                       auto* e = focused_any_editor();
                       return e && e->getText() == "New Project";
                   },
                   keys("key ctrl+a"), keys("type --delay 20 Song"),
                   [] {
                       auto* e = dynamic_cast<juce::TextEditor*>(
                           juce::Component::getCurrentlyFocusedComponent());
                       return e && e->getText() == "Song";
                   },
                   closing_keys("key Return")});
    t_project* p = project_newfrommenu();
    EXPECT_TRUE(script.finishes());
    project_defaultpaths_forget();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->name, gensym("Song"));
    char leaf[PATH_NAME_SIZE];
    short song = 0;
    ASSERT_EQ(path_frompathname(tree_.path("docs/Projects/Song").c_str(), &song, leaf), 0);
    EXPECT_EQ(project_getprojectfolder(p), song);
    EXPECT_EQ(project_load("Song.kivproj", song), &p->ob) << "it is one of the loaded projects";
    project_unload(p);
    object_free(p);
}

TEST_F(FileDialogWindows, ChoosingAFolderRemembersItForTheNextOne)
{
    Script script({[] { return dynamic_cast<juce::FileChooserDialogBox*>(modal()) != nullptr; },
                   [] { return focused_any_editor() != nullptr; },
                   keys("type --delay 20 sub"),
                   [] {
                       auto* e = dynamic_cast<juce::TextEditor*>(
                           juce::Component::getCurrentlyFocusedComponent());
                       return e && e->getText() == "sub";
                   },
                   closing_keys("key Return")});
    fileutils_savedialogpath(KIV_FOURCC('f', 'o', 'l', 'd'), folderid_, 0);
    short chosen = 0;
    EXPECT_EQ(getfolder(&chosen), 0);
    EXPECT_TRUE(script.finishes());
    char leaf[PATH_NAME_SIZE];
    short sub = 0;
    ASSERT_EQ(path_frompathname(tree_.path("docs/sub").c_str(), &sub, leaf), 0);
    EXPECT_EQ(chosen, sub);
    short remembered = 0;
    ASSERT_EQ(fileutils_getdialogpath(KIV_FOURCC('f', 'o', 'l', 'd'), &remembered), 0);
    EXPECT_EQ(remembered, sub);
}

TEST(Dialogs, TheApplicationsDialogSaysAPatcherAsked)
{
    std::string title;
    Script script({[] { return focused_editor("name") != nullptr; },
                   [&title] {
                       if (auto* l = find_child<juce::Label>(modal(), [](juce::Label* l) {
                               return l->getText().startsWith("enter name and password");
                           }))
                           title = l->getText().toStdString();
                       return true;
                   },
                   closing_keys("key Escape")});
    m_obj_init();
    ASSERT_NE(gensym("kiv")->thing, nullptr);
    typedmess(gensym("kiv")->thing, gensym("nameandpassword"), 0, nullptr);
    EXPECT_TRUE(script.finishes());
    EXPECT_EQ(title, "enter name and password\nA patcher asked for them.");
}

// The watcher that gives a dialog's field the focus once it shows goes with
// the field: a dialog closed before its first look, and the program ended
// straight after, leaves nothing behind (the sanitizer build's leak check
// at exit sees a watcher left).
TEST(Dialogs, AFieldFreedBeforeItShowsTakesItsFocusWatcherWithIt)
{
    auto field = std::make_unique<juce::TextEditor>("name");
    cocoa_utils_focuswhenshown(field.get());
    // Gone before the watcher's first look, and the process ends before it.
    field.reset();
}

// Keys typed as a dialog shows, before its field has the focus, reach the
// field instead of the window, which would drop them; Escape is left to the
// window.
TEST(Dialogs, KeysTypedBeforeTheFieldHasTheFocusReachIt)
{
    juce::Component window;
    juce::TextEditor field("name");
    window.setBounds(100, 100, 300, 80);
    field.setBounds(10, 10, 200, 24);
    field.setText("Untitled");
    window.addAndMakeVisible(field);
    cocoa_utils_focuswhenshown(&field);
    window.addToDesktop(0);
    window.setVisible(true);
    auto* peer = window.getPeer();
    ASSERT_NE(peer, nullptr);
    ASSERT_FALSE(field.hasKeyboardFocus(false));
    // Escape first, while the field surely has no focus (the first editing
    // key gives it the focus, where a window manager lets it).
    EXPECT_FALSE(peer->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey)));
    for (const juce::KeyPress& key : {juce::KeyPress('a', juce::ModifierKeys::ctrlModifier, 0),
                                      juce::KeyPress('x', {}, 'x'), juce::KeyPress('y', {}, 'y')})
        peer->handleKeyPress(key);
    EXPECT_EQ(field.getText(), "xy");
}

// ---- the text dialog ----

TEST(Dialogs, TheTextDialogSelectsItsTextAndReturnConfirmsWhatWasTyped)
{
    char* text = nullptr;
    Script script({[] { return focused_editor("text") != nullptr; },
                   [] { return focused_editor("text")->getHighlightedText() == "initial"; },
                   keys("type --delay 20 typed"), [] { return editor_holds("text", "typed"); },
                   closing_keys("key Return")});
    EXPECT_EQ(jdialog_showtext("Name the preset", "initial", 0, &text), 1);
    EXPECT_TRUE(script.finishes());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "typed");
    sysmem_freeptr(text);

    // Straight after the first dialog, as above: Escape again until the
    // dialog has gone.
    Script cancel({[] { return focused_editor("text") != nullptr; },
                   keys_until("key Escape", [] { return modal() == nullptr; })});
    text = (char*)"untouched";
    EXPECT_EQ(jdialog_showtext("Name the preset", "initial", 0, &text), 0);
    EXPECT_EQ(text, nullptr);
}

TEST_F(FileDialogWindows, AStartFolderWithoutForceNeedsTheApplicationsSwitch)
{
    const t_fourcc text = KIV_FOURCC('T', 'E', 'X', 'T');
    t_fourcc types[1] = {text};
    auto root_then_cancel = [](std::string* root) {
        return std::vector<std::function<bool()>>{
            [] { return dynamic_cast<juce::FileChooserDialogBox*>(modal()) != nullptr; },
            [root] {
                auto* browser = find_child<juce::FileBrowserComponent>(
                    modal(), [](juce::FileBrowserComponent*) { return true; });
                if (!browser)
                    return false;
                *root = browser->getRoot().getFullPathName().toStdString();
                modal()->exitModalState(0);
                return true;
            }};
    };
    char name[512] = "a.txt";
    short path = 0;
    t_fourcc type = text;
    std::string root;
    g_kiv_setdlgtofilepath = false;
    {
        Script script(root_then_cancel(&root));
        saveasdialog_pathset(folderid_, 0);
        EXPECT_EQ(saveasdialog_extended(name, &path, &type, types, 1), 1);
        EXPECT_TRUE(script.finishes());
    }
    EXPECT_NE(root, folder_);
    g_kiv_setdlgtofilepath = true;
    {
        Script script(root_then_cancel(&root));
        saveasdialog_pathset(folderid_, 0);
        EXPECT_EQ(saveasdialog_extended(name, &path, &type, types, 1), 1);
        EXPECT_TRUE(script.finishes());
    }
    g_kiv_setdlgtofilepath = false;
    EXPECT_EQ(root, folder_);
}

// A save dialog with a key starts in the folder the key remembers (the last
// one saved into, kept in "kivdialogpaths.txt") unless a folder is pending;
// with neither it starts at home. It once started at home always.
TEST_F(FileDialogWindows, ASaveStartsWhereItsKeyLastSavedUnlessAFolderIsPending)
{
    const t_fourcc msav = KIV_FOURCC('m', 's', 'a', 'v');
    const t_fourcc text = KIV_FOURCC('T', 'E', 'X', 'T');
    t_fourcc types[1] = {text};
    const std::string sub = tree_.path("docs/sub");
    short subid = 0;
    char leaf[PATH_NAME_SIZE];
    ASSERT_EQ(path_frompathname(sub.c_str(), &subid, leaf), 0);
    struct Case {
        bool keyed;
        short remembered;  // 0: none remembered
        short pending;     // 0: none pending
        std::string root;
    };
    const std::string home = juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                                 .getFullPathName().toStdString();
    const Case cases[] = {
        {true, folderid_, 0, folder_},
        {true, folderid_, subid, sub},
        {false, folderid_, 0, home},
        {true, 0, 0, home},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        fileutils_init();
        if (c.remembered)
            fileutils_savedialogpath(msav, c.remembered, 0);
        if (c.keyed)
            dialog_setkey(msav);
        if (c.pending)
            saveasdialog_pathset(c.pending, 1);
        std::string root;
        Script script({[] { return dynamic_cast<juce::FileChooserDialogBox*>(modal()) != nullptr; },
                       [&root] {
                           auto* browser = find_child<juce::FileBrowserComponent>(
                               modal(), [](juce::FileBrowserComponent*) { return true; });
                           if (!browser)
                               return false;
                           root = browser->getRoot().getFullPathName().toStdString();
                           modal()->exitModalState(0);
                           return true;
                       }});
        char name[512] = "a.txt";
        short path = 0;
        t_fourcc type = text;
        EXPECT_EQ(saveasdialog_extended(name, &path, &type, types, 1), 1);
        EXPECT_TRUE(script.finishes());
        EXPECT_EQ(root, c.root);
    }
}

// ---- the automatic extension and the question before replacing ----

namespace {

const t_fourcc kCollective = KIV_FOURCC('k', 'v', '@', 'c');
const t_fourcc kApplication = KIV_FOURCC('A', 'P', 'P', 'L');
const t_fourcc kJson = KIV_FOURCC('J', 'S', 'O', 'N');
const t_fourcc kText = KIV_FOURCC('T', 'E', 'X', 'T');

juce::TextEditor* save_name_box()
{
    auto* browser = find_child<juce::FileBrowserComponent>(
        dynamic_cast<juce::FileChooserDialogBox*>(modal()),
        [](juce::FileBrowserComponent*) { return true; });
    if (!browser)
        return nullptr;
    for (auto* c : browser->getChildren())
        if (auto* e = dynamic_cast<juce::TextEditor*>(c); e && e->isShowing())
            return e;
    return nullptr;
}

// The name typed into the save box and Return pressed there.
std::function<bool()> enter_name(const char* text)
{
    return [text] {
        auto* e = save_name_box();
        if (!e)
            return false;
        e->setText(text, true);
        e->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        return true;
    };
}

// Once the question shows: its text kept, a picture taken when asked for,
// the named button pressed.
std::function<bool()> answer(const char* button, std::vector<std::string>* asked,
                             juce::Image* shot = nullptr)
{
    return [button, asked, shot] {
        auto* alert = dynamic_cast<juce::AlertWindow*>(modal());
        if (!alert || !alert->isShowing())
            return false;
        auto* pressed = find_child<juce::TextButton>(alert, [button](juce::TextButton* b) {
            return b->getButtonText() == button;
        });
        if (!pressed)
            return false;
        if (shot) {
            juce::Thread::sleep(200);
            *shot = dialog_picture();
        }
        asked->push_back(alert->getName().toStdString());
        pressed->triggerClick();
        return true;
    };
}

// The save box back on top, still holding the name that was typed.
std::function<bool()> back_in_box(const char* typed)
{
    return [typed] {
        auto* e = save_name_box();
        return e && e->getText() == typed;
    };
}

}  // namespace

class SaveNameWindows : public FileDialogWindows {
protected:
    void SetUp() override
    {
        FileDialogWindows::SetUp();
        tree_.file("Info.plist",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                   "<key>CFBundleDocumentTypes</key><array>"
                   + entry("Kiv patcher", "kivpat", "JSON")
                   + entry("Kiv help file", "kivhelp", "JSON")
                   + entry("Collective", "kvf", "kv@c") + entry("Application", "app", "APPL")
                   + "</array></dict></plist>\n");
        cocoa_utils_setinfoplist(tree_.path("Info.plist").c_str());
    }
    void TearDown() override
    {
        cocoa_utils_setinfoplist(nullptr);
        saveas_autoextension(1);
        FileDialogWindows::TearDown();
    }
    static std::string entry(const char* name, const char* ext, const char* os)
    {
        return std::string("<dict><key>CFBundleTypeName</key><string>") + name
               + "</string><key>CFBundleTypeExtensions</key><array><string>" + ext
               + "</string></array><key>CFBundleTypeOSTypes</key><array><string>" + os
               + "</string></array></dict>";
    }
    // A save dialog in the test's folder over the types, driven by the
    // steps; 0 and the name chosen, or 1.
    short save(const std::vector<t_fourcc>& types, std::vector<std::function<bool()>> steps,
               char* name, t_fourcc* type)
    {
        Script script(std::move(steps));
        short path = 0;
        saveasdialog_pathset(folderid_, 1);
        short r = saveasdialog_extended(name, &path, type, types.data(), (short)types.size());
        EXPECT_TRUE(script.finished()) << name;
        if (r == 0) {
            EXPECT_EQ(path, folderid_) << name;
        }
        return r;
    }
};

TEST_F(SaveNameWindows, TheSuffixOfTheTypeIsAddedWhenTheFlagIsOnAndTheNameHasNone)
{
    const std::vector<t_fourcc> build = {kCollective, kApplication};
    struct Case {
        char flag;
        std::vector<t_fourcc> types;
        const char* typed;
        const char* saved;
        t_fourcc type;
    } cases[] = {
        {1, build, "piece", "piece.kvf", kCollective},
        {1, build, "player.app", "player.app", kApplication},
        {1, build, "piece.v2", "piece.v2.kvf", kCollective},
        {0, build, "piece", "piece", kCollective},
        {1, {kJson}, "song", "song.kivpat", kJson},
        {1, {kJson}, "song.kivhelp", "song.kivhelp", kJson},
        {1, {kJson}, "song.json", "song.json", kJson},
        {1, {kText}, "notes2", "notes2.txt", kText},
    };
    for (const auto& c : cases) {
        saveas_autoextension(c.flag);
        char name[512] = "Untitled";
        t_fourcc type = 0;
        EXPECT_EQ(save(c.types, {enter_name(c.typed)}, name, &type), 0) << c.typed;
        EXPECT_STREQ(name, c.saved) << c.typed << " flag " << (int)c.flag;
        EXPECT_EQ(type, c.type) << c.typed;
    }
    // The flag stays as it was set: on again for every later dialog.
    saveas_autoextension(1);
    char name[512] = "Untitled";
    t_fourcc type = 0;
    EXPECT_EQ(save(build, {enter_name("again")}, name, &type), 0);
    EXPECT_STREQ(name, "again.kvf");
}

TEST_F(SaveNameWindows, ANameThatExistsIsAskedAboutOnceAndReplaceReturnsIt)
{
    tree_.file("docs/piece.kvf", "old");
    tree_.file("docs/lone", "old");
    struct Case {
        char flag;
        const char* typed;
        const char* saved;
        std::vector<std::string> asked;
    } cases[] = {
        // The name with its suffix is the one asked about.
        {1, "piece", "piece.kvf",
         {"\xe2\x80\x9cpiece.kvf\xe2\x80\x9d already exists. Do you want to replace it?"}},
        // A typed name that exists, with or without the flag, is asked
        // about by this question alone, not by the toolkit's too.
        {1, "piece.kvf", "piece.kvf",
         {"\xe2\x80\x9cpiece.kvf\xe2\x80\x9d already exists. Do you want to replace it?"}},
        {0, "lone", "lone",
         {"\xe2\x80\x9clone\xe2\x80\x9d already exists. Do you want to replace it?"}},
        // What the typed name names is not replaced: nothing to ask.
        {1, "lone", "lone.kvf", {}},
    };
    for (const auto& c : cases) {
        saveas_autoextension(c.flag);
        std::vector<std::string> asked;
        std::vector<std::function<bool()>> steps = {enter_name(c.typed)};
        if (!c.asked.empty())
            steps.push_back(answer("Replace", &asked));
        char name[512] = "Untitled";
        t_fourcc type = 0;
        EXPECT_EQ(save({kCollective, kApplication}, steps, name, &type), 0) << c.typed;
        EXPECT_STREQ(name, c.saved) << c.typed;
        EXPECT_EQ(asked, c.asked) << c.typed;
    }
    // The dialog only chooses the name: the files are as they were.
    std::ifstream in(tree_.path("docs/piece.kvf"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "old");
}

TEST_F(SaveNameWindows, CancelInTheQuestionGoesBackToTheDialogWithTheNameAsTyped)
{
    tree_.file("docs/piece.kvf", "old");
    std::vector<std::string> asked;
    juce::Image shot;
    char name[512] = "Untitled";
    t_fourcc type = 0;
    EXPECT_EQ(save({kCollective, kApplication},
                   {enter_name("piece"), answer("Cancel", &asked, &shot), back_in_box("piece"),
                    enter_name("fresh")},
                   name, &type),
              0);
    EXPECT_STREQ(name, "fresh.kvf");
    EXPECT_EQ(type, kCollective);
    EXPECT_EQ(asked, std::vector<std::string>{"\xe2\x80\x9cpiece.kvf\xe2\x80\x9d already exists. "
                                              "Do you want to replace it?"});
    ASSERT_TRUE(shot.isValid());
    save_png(shot, "dialogs-replace-question.png");
    // Escape in the question cancels it too; Escape in the box then
    // cancels the save.
    asked.clear();
    strcpy(name, "Untitled");
    EXPECT_EQ(save({kCollective, kApplication},
                   {enter_name("piece"),
                    [&asked] {
                        auto* alert = dynamic_cast<juce::AlertWindow*>(modal());
                        if (!alert || !alert->isShowing())
                            return false;
                        asked.push_back(alert->getName().toStdString());
                        static_cast<juce::Component*>(alert)->keyPressed(
                            juce::KeyPress(juce::KeyPress::escapeKey));
                        return true;
                    },
                    back_in_box("piece"),
                    [] {
                        save_name_box()->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
                        return true;
                    }},
                   name, &type),
              1);
    EXPECT_STREQ(name, "Untitled");
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(FileDialogWindows, ASnapshotIsSavedUnderTheNameItsDialogSuggests)
{
    kivzlib_setextensionsfolder(KIV_TEST_APP_DIR "/extensions");
    REQUIRE_ZIP_CLASS();
    tree_.folder("Song");
    tree_.file("Song/notes.txt", "notes");
    short song = 0;
    char leaf[PATH_NAME_SIZE];
    ASSERT_EQ(path_frompathname(tree_.path("Song").c_str(), &song, leaf), 0);
    auto* x = (t_project*)object_new(gensym("nobox"), gensym("project"), gensym("Song"),
                                     (long)song, 1L);
    ASSERT_NE(x, nullptr);
    t_dictionary* d = project_serialize(x, nullptr);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(dictionary_write(d, "Song.kivproj", song), 0);
    object_free(d);
    std::string suggested;
    Script script({[] { return dynamic_cast<juce::FileChooserDialogBox*>(modal()) != nullptr; },
                   [&] {
                       auto* e = focused_any_editor();
                       if (!e || !e->getText().startsWith("Song_"))
                           return false;
                       suggested = e->getText().toStdString();
                       return true;
                   },
                   closing_keys("key Return")});
    saveasdialog_pathset(folderid_, 1);
    EXPECT_EQ(project_consolidate(x, 1, 1), 0);
    EXPECT_TRUE(script.finishes());
    object_free(x);
    kivzlib_setextensionsfolder(nullptr);
    // "Song_YYYYMMDD_HHMMSS.kivzip"
    ASSERT_EQ(suggested.size(), std::string("Song_20261229_195300.kivzip").size()) << suggested;
    for (size_t i = 5; i < 20; i++)
        EXPECT_TRUE(i == 13 ? suggested[i] == '_' : isdigit((unsigned char)suggested[i]) != 0)
            << suggested;
    EXPECT_EQ(suggested.substr(20), ".kivzip");
    struct stat st;
    EXPECT_EQ(stat((folder_ + "/" + suggested).c_str(), &st), 0) << suggested;
}
