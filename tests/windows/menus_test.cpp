// menus_test.cpp: the menu bar of real windows built from a small interface
// file, shortcuts typed with xdotool, the Window menu, pop-up menus shown and
// dismissed, and pictures of them kept under the build folder.

#include <gtest/gtest.h>

#include "midi/midi_internal.h"
#include "patcher/patcher_internal.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/kiv_internal.h"
#include "app/sysinfo.h"
#include "kiv/jpopupmenu.h"
#include "kiv/juce_interop.h"
#include "kiv/menus.h"
#include "kiv/paths.h"
#include "shell/look_and_feel.h"
#include "shell/native_menus.h"
#include "shell/popup_menus.h"
#include "support/post_capture.h"
#include "windows/window_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// The receiver of the test file's commands: records each message and answers
// "updatecommand" from its table (no entry: enabled).
struct menutest_receiver {
    t_object ob;
    std::vector<std::string>* calls;
    std::map<std::string, long>* enabled;
};

void receiver_anything(menutest_receiver* x, t_symbol* s, long ac, t_atom* av)
{
    std::string call = s->name;
    for (long i = 0; i < ac; i++)
        call += " " + std::to_string((long)atom_getlong(av + i));
    x->calls->push_back(call);
}

void receiver_update(menutest_receiver* x, t_symbol* message, long* answer)
{
    auto it = x->enabled->find(message->name);
    *answer = it == x->enabled->end() ? 1 : it->second;
}

menutest_receiver* receiver()
{
    static menutest_receiver* r = [] {
        t_class* c = class_new("menutest_receiver", nullptr, nullptr,
                               (long)sizeof(menutest_receiver), nullptr, 0);
        class_addmethod(c, (method)receiver_anything, "anything", A_GIMME, 0);
        class_addmethod(c, (method)receiver_update, "updatecommand", A_CANT, 0);
        class_register(S("nobox"), c);
        auto* x = (menutest_receiver*)object_alloc(c);
        x->calls = new std::vector<std::string>;
        x->enabled = new std::map<std::string, long>;
        S("menutest_receiver")->thing = (t_object*)x;
        return x;
    }();
    return r;
}

// The test file, loaded once and installed as the bar of every window.
void load_interface()
{
    // The bar the file built; taking it off (TearDown) leaves no bar current.
    static void* bar = [] {
        // The application object answers the Window menu and knows the front window.
        m_obj_init();
        receiver();
        short path = 0;
        std::string folder = std::string(KIV_FIXTURES_DIR) + "/menus";
        char name[] = "menutest.json";
        EXPECT_EQ(path_frompathname(folder.c_str(), &path, nullptr), 0);
        EXPECT_EQ(jmenu_interface_fromfile(name, path), 0);
        return sysmenu_getbar();
    }();
    // Installed for each test and taken off after it: the other window
    // tests look at windows without a bar.
    sysmenu_setbar(bar);
    jmenu_startup();
}

bool any_menu_showing()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
}

std::string pictures() { return KIV_WINDOW_PICTURES; }

void save_png(const juce::Image& image, const std::string& name)
{
    juce::File(pictures()).createDirectory();
    jgraphics_write_image_to_png(image, (pictures() + "/" + name).c_str());
}

class Menus : public ::testing::Test {
protected:
    void SetUp() override
    {
        load_interface();
        receiver()->calls->clear();
        receiver()->enabled->clear();
        owner_ = stub_owner_new(120, 120, 420, 260);
        owner_->title = S("Beta patcher");
        object_method(owner_->wind, S("vis"));
        ASSERT_TRUE(pump_until([&] {
            auto* peer = window()->getPeer();
            return peer && peer->isFocused() && window()->isShowing();
        }));
        owner_->component->grabKeyboardFocus();
        owner_->component->addKeyListener(&seen_);
        settle();
    }
    void TearDown() override
    {
        owner_->component->removeKeyListener(&seen_);
        juce::PopupMenu::dismissAllActiveMenus();
        settle(50);
        stub_owner_free(owner_);
        sysmenu_clearbar();
    }

    KivTopLevelWindow* window() { return owner_->wind->window; }
    juce::MenuBarComponent* bar()
    {
        return dynamic_cast<juce::MenuBarComponent*>(window()->getMenuBarComponent());
    }
    // Waits for the key to arrive before anything reads the connection: a
    // sync would take its events off the socket JUCE's loop watches.
    void type(const std::string& keys)
    {
        int before = seen_.count;
        ASSERT_EQ(run_command("xdotool key " + keys), 0) << keys;
        EXPECT_TRUE(pump_until([&] { return seen_.count > before; })) << keys;
    }
    // The window's area on the screen, its menu bar included.
    juce::Rectangle<int> area() { return window()->getScreenBounds(); }

    // Counts the keys that reach the owner's area; it leaves them to the
    // window's shortcut listeners.
    struct KeySeen : juce::KeyListener {
        int count = 0;
        bool keyPressed(const juce::KeyPress&, juce::Component*) override
        {
            count++;
            return false;
        }
    } seen_;
    stub_owner* owner_ = nullptr;
};

TEST_F(Menus, EveryWindowShowsTheBarAboveTheOwnersArea)
{
    ASSERT_NE(bar(), nullptr);
    EXPECT_EQ(bar()->getY(), 0);
    EXPECT_GT(bar()->getHeight(), 0);
    EXPECT_EQ(owner_->component->getY(), bar()->getBottom());
    auto* model = dynamic_cast<KivMenuModel*>(bar()->getModel());
    ASSERT_NE(model, nullptr);
    // The application menu leads, titled with the application's name.
    juce::String app = g_kiv_appname[0] ? g_kiv_appname : "Kiv";
    juce::StringArray names{app, juce::String("File"), juce::String("Window")};
    EXPECT_EQ(model->getMenuBarNames(), names);
    // Hiding the menu bar hides it in every window; the owner gets the room.
    cocoa_utils_showmenubar(0);
    EXPECT_EQ(window()->getMenuBarComponent(), nullptr);
    EXPECT_EQ(owner_->component->getY(), 0);
    cocoa_utils_showmenubar(1);
    EXPECT_NE(window()->getMenuBarComponent(), nullptr);
}

TEST_F(Menus, TheOpenFileMenuIsKeptAsAPicture)
{
    (*receiver()->enabled)["menutest_disabled"] = 0;
    bar()->showMenu(1);
    ASSERT_TRUE(pump_until([] { return any_menu_showing(); }));
    settle(300);
    auto shot = screen_image();
    auto w = area();
    save_png(shot.getClippedImage(juce::Rectangle<int>(w.getX(), w.getY(), w.getWidth(), w.getHeight())),
             "menus-file-menu.png");
    // The disabled item was updated before the menu opened.
    auto* item = jmenuitem_fromid(((t_jcommand*)jcommand_lookup(S("menutest_disabled")))->id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->enabled, 0);
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE(pump_until([] { return !any_menu_showing(); }));
}

// A row clicked through the fixture the moment its menu shows is chosen:
// the click waits until the menu takes a release, which the toolkit ignores
// for a while after making the menu's window.
TEST_F(Menus, ARowClickedAsSoonAsItsMenuShowsIsChosen)
{
    juce::PopupMenu menu;
    menu.addItem(1, "First");
    menu.addItem(2, "Second");
    // The answer may come after the test, from the menu TearDown puts away.
    auto chosen = std::make_shared<int>(-1);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(owner_->component),
                       [chosen](int result) { *chosen = result; });
    juce::Component* shown = nullptr;
    ASSERT_TRUE(pump_until([&] {
        return (shown = menu_window_showing({"First", "Second"})) != nullptr;
    }));
    ASSERT_TRUE(pointer_to(menu_window_row(shown, "Second"), true));
    EXPECT_TRUE(pump_until([&] { return *chosen >= 0; })) << "the click was not taken";
    EXPECT_EQ(*chosen, 2);
}

TEST_F(Menus, AShortcutRunsItsCommandOnlyWhileEnabled)
{
    auto* save = (t_jcommand*)jcommand_lookup(S("menutest_save"));
    ASSERT_NE(save, nullptr);
    const std::string call = "menutest_save " + std::to_string((long)save->id);
    type("ctrl+shift+s");
    EXPECT_TRUE(pump_until([] { return !receiver()->calls->empty(); }, 5000));
    EXPECT_EQ(*receiver()->calls, std::vector<std::string>{call});
    // Disabled: the key is updated as an opening would and runs nothing.
    receiver()->calls->clear();
    (*receiver()->enabled)["menutest_save"] = 0;
    type("ctrl+shift+s");
    // The window's listeners ran as the key arrived.
    EXPECT_TRUE(receiver()->calls->empty());
    // Without shift it is another command.
    type("ctrl+n");
    EXPECT_TRUE(pump_until([] { return !receiver()->calls->empty(); }, 5000));
    ASSERT_EQ(receiver()->calls->size(), 1u);
    EXPECT_EQ((*receiver()->calls)[0].substr(0, 12), "menutest_new");
}

// The file's one-character shortcuts "," and ";" (the JSON reader makes
// each a separator atom) are read as the keys they name: the application
// menu shows them, and typed they run their commands.
TEST_F(Menus, PunctuationShortcutsShowInTheMenuAndRunTheirCommands)
{
    struct Case {
        const char* command;
        const char* keys;
        const char* shown;
    };
    const Case cases[] = {
        {"menutest_prefs", "ctrl+comma", "Ctrl+,"},
        {"menutest_semi", "ctrl+semicolon", "Ctrl+;"},
    };
    auto* model = dynamic_cast<KivMenuModel*>(bar()->getModel());
    ASSERT_NE(model, nullptr);
    const juce::PopupMenu app = model->getMenuForIndex(0, model->getMenuBarNames()[0]);
    for (const Case& c : cases) {
        auto* cmd = (t_jcommand*)jcommand_lookup(S(c.command));
        ASSERT_NE(cmd, nullptr) << c.command;
        std::string shown;
        for (juce::PopupMenu::MenuItemIterator it(app, false); it.next();)
            if (it.getItem().itemID == (int)cmd->id)
                shown = it.getItem().shortcutKeyDescription.toStdString();
        EXPECT_EQ(shown, c.shown) << c.command;
        receiver()->calls->clear();
        type(c.keys);
        EXPECT_TRUE(pump_until([] { return !receiver()->calls->empty(); }, 5000)) << c.keys;
        EXPECT_EQ(*receiver()->calls,
                  std::vector<std::string>{std::string(c.command) + " " + std::to_string((long)cmd->id)})
            << c.keys;
    }
}

TEST_F(Menus, TheWindowMenuListsWindowsByTitle)
{
    stub_owner* other = stub_owner_new(200, 200, 300, 200);
    other->title = S("Alpha patcher");
    stub_owner* hidden = stub_owner_new(220, 220, 300, 200);
    hidden->title = S("Hidden");
    hidden->listwindow = 0;
    object_method(other->wind, S("vis"));
    settle(200);
    auto* menu = (t_jmenu*)jmenu_lookup(S("windowmenu"));
    ASSERT_NE(menu, nullptr);
    jmenu_command_invalidate(S("window"), nullptr, nullptr);
    std::vector<std::string> rows;
    for (long r = 1; r <= jm_itemcount(menu->native); r++) {
        char text[512];
        jm_gettext(menu->native, r, text);
        rows.push_back(text);
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"Minimize", "", "Alpha patcher", "Beta patcher"}));
    // Choosing an entry brings its window forward.
    t_jmenuitem* alpha = (*menu->items)[2];
    EXPECT_EQ(jmenu_process(alpha->id, (t_object*)owner_->wind), 0);
    EXPECT_TRUE(pump_until([&] { return other->wind->window->isActiveWindow(); }));
    stub_owner_free(hidden);
    stub_owner_free(other);
}

// ---- pop-up menus ----

// Presses Escape in the open menu once it shows, from the message loop. The
// key goes to the menu itself: a picture of the screen reads the X
// connection, and an X key sent after it could sit unread in Xlib's queue.
struct EscapeWhenShown : juce::Timer {
    EscapeWhenShown() { startTimer(50); }
    void timerCallback() override
    {
        auto* menu = juce::Component::getCurrentlyModalComponent();
        if (menu && !done) {
            done = true;
            if (shot)
                *shot = screen_image();
            menu->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
        }
    }
    bool done = false;
    juce::Image* shot = nullptr;
};

struct stub_view {
    t_object ob;
    t_jwind* wind;
};

t_jwind* view_getwind(stub_view* v) { return v->wind; }

stub_view* view_of(t_jwind* w)
{
    static t_class* c = [] {
        t_class* k = class_new("menutest_view", nullptr, nullptr, (long)sizeof(stub_view), nullptr, 0);
        class_addmethod(k, (method)view_getwind, "getwind", A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto* v = (stub_view*)object_alloc(c);
    v->wind = w;
    return v;
}

TEST_F(Menus, TheSymbolPopupGreysParenthesisedWordsAndAnswersMinusOneOnEscape)
{
    t_symbol* items[] = {S("first"), S("-"), S("(greyed"), S("last")};
    stub_view* view = view_of(owner_->wind);
    EscapeWhenShown escape;
    juce::Image shot;
    escape.shot = &shot;
    auto where = area().getCentre();
    run_command("xdotool mousemove " + std::to_string(where.x) + " " + std::to_string(where.y));
    settle(100);
    EXPECT_EQ(jmenu_proxy_popup(4, items, (t_object*)view, 0, 0), -1);
    EXPECT_TRUE(escape.done);
    if (shot.isValid())
        save_png(shot.getClippedImage(juce::Rectangle<int>(where.x - 20, where.y - 20, 260, 160)),
                 "menus-proxy-popup.png");
    // The menu and its command were made for the pop-up only.
    EXPECT_EQ(jmenu_lookup(S("proxypop")), nullptr);
    EXPECT_EQ(jcommand_lookup(S("invoke")), nullptr);
    // A view without a window gets nothing.
    view->wind = nullptr;
    EXPECT_EQ(jmenu_proxy_popup(4, items, (t_object*)view, 0, 0), -1);
    object_free(view);
}

TEST_F(Menus, AParenthesisedWordIsADisabledRowShowingTheWord)
{
    // The rows the proxy makes, seen through an ordinary enumerated menu.
    auto* menu = (t_jmenu*)jmenu_new(S("menutest_proxyrows"), S("rows"), nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr);
    auto* cmd = (t_object*)jcommand_lookup(S("menutest_new"));
    jmenu_addenum3((t_object*)menu, cmd, "greyed", nullptr, 0);
    t_jm* row = jm_row(menu->native, 1);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->title->name, "greyed");
    EXPECT_EQ(row->enabled, 0);
    object_free(menu);
}

TEST_F(Menus, ADismissedPopupAnswersZeroAndIsKeptAsAPicture)
{
    t_jpopupmenu* m = jpopupmenu_create();
    jpopupmenu_addheader(m, "Arrange");
    jpopupmenu_additem(m, 1, "Bring to Front", nullptr, 0, 0, nullptr);
    jpopupmenu_additem(m, 2, "Send to Back", nullptr, 1, 0, nullptr);
    jpopupmenu_addseperator(m);
    jpopupmenu_additem(m, 3, "Disabled Item", nullptr, 0, 1, nullptr);
    t_jpopupmenu* sub = jpopupmenu_create();
    jpopupmenu_additem(sub, 4, "Left", nullptr, 0, 0, nullptr);
    jpopupmenu_addsubmenu(m, "Align", sub, 0);
    jpopupmenu_destroy(sub);
    EscapeWhenShown escape;
    juce::Image shot;
    escape.shot = &shot;
    auto p = area().getCentre();
    EXPECT_EQ(jpopupmenu_popup(m, t_pt{(double)p.x, (double)p.y}, 0), 0);
    EXPECT_TRUE(escape.done);
    if (shot.isValid())
        save_png(shot.getClippedImage(juce::Rectangle<int>(p.x - 10, p.y - 10, 260, 200)),
                 "menus-popup.png");
    jpopupmenu_destroy(m);
}

// Picks with the keys once the menu shows: down twice passes the separator.
struct ChooseWhenShown : juce::Timer {
    ChooseWhenShown() { startTimer(50); }
    void timerCallback() override
    {
        auto* menu = juce::Component::getCurrentlyModalComponent();
        if (menu && !done) {
            done = true;
            menu->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
            menu->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
            menu->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        }
    }
    bool done = false;
};

TEST_F(Menus, MidiPortListsShowAsAPopupOnceMenusStart)
{
    jmenu_startup();
    t_midipopupfn show = sysmidi_getpopupfn();
    ASSERT_NE(show, nullptr);
    t_midiportmenu ports;
    ports.items = {S("All Devices by Channel"), S("-"), S("loopA"), S("loopB")};
    ports.checked = 4;
    ports.firstport = 3;
    auto p = area().getCentre();
    ChooseWhenShown choose;
    EXPECT_EQ(show(&ports, p.x, p.y), 3);
    EXPECT_TRUE(choose.done);
    EscapeWhenShown escape;
    EXPECT_EQ(show(&ports, p.x, p.y), 0);
    EXPECT_TRUE(escape.done);
}

TEST_F(Menus, ThePatcherModelsMenusShowOnceMenusStart)
{
    jmenu_startup();
    t_patcher_popupfn show = patcher_getpopupfn();
    ASSERT_NE(show, nullptr);
    const t_patcher_menuitem items[] = {
        {"Open", 1, 0}, {"", 0, 1}, {"Unavailable", 0, 0}, {"Help", 1, 0}};
    t_patcher_menustyle dark = {};
    dark.standard = 1;
    dark.fontsize = 12;
    auto p = area().getCentre();
    ChooseWhenShown choose;
    // Down twice passes the separator and the disabled item.
    EXPECT_EQ(patcher_popupmenu_show(items, 4, &dark, p.x, p.y), 4);
    EXPECT_TRUE(choose.done);
    t_patcher_menustyle own = {gensym("Arial"), 11, {0, 0, 0, 1}, {1, 1, 1, 1}, {1, 1, 1, 1},
                               {0, 0, 1, 1}, 0};
    EscapeWhenShown escape;
    EXPECT_EQ(patcher_popupmenu_show(items, 4, &own, p.x, p.y), 0);
    EXPECT_TRUE(escape.done);
}

TEST_F(Menus, AStyleOtherThanOneWarnsAndLeavesTheMenuPlain)
{
    PostCapture posts;
    t_jpopupmenu* m = jpopupmenu_create();
    jpopupmenu_setstandardstyle(m, 2, 0, 0);
    ASSERT_EQ(posts.lines().size(), 1u);
    EXPECT_EQ(posts.lines()[0].text, "no menu style 2 defined");
    jpopupmenu_destroy(m);
}

TEST(PopupLook, TheDarkStyleHighlightsInALighterGrey)
{
    t_jpopupmenu* m = jpopupmenu_create();
    jpopupmenu_setstandardstyle(m, 1, 0, 0);
    jpopupmenu_additem(m, 1, "One", nullptr, 0, 0, nullptr);
    jpopupmenu_additem(m, 2, "Two", nullptr, 0, 0, nullptr);
    KivLookAndFeel* look = jpopupmenu_look(m);
    ASSERT_NE(look, nullptr);
    const int w = 120, h = 22;
    juce::Image image(juce::Image::ARGB, w, 2 * h, true);
    {
        juce::Graphics g(image);
        look->drawPopupMenuBackground(g, w, 2 * h);
        look->drawPopupMenuItem(g, {0, 0, w, h}, false, true, true, false, false, "One", "", nullptr,
                                nullptr);
        g.setOrigin(0, h);
        look->drawPopupMenuItem(g, {0, 0, w, h}, false, true, false, false, false, "Two", "",
                                nullptr, nullptr);
    }
    save_png(image, "menus-dark-style.png");
    // Under the highlighted item's top the gradient starts at 0.4; the rest
    // is the 0.3 background (away from the text).
    auto grey = [&](int x, int y) { return image.getPixelAt(x, y).getRed(); };
    EXPECT_NEAR(grey(w - 6, 2), 0.4 * 255, 4);
    EXPECT_NEAR(grey(w - 6, h + h / 2), 0.3 * 255, 2);
    jpopupmenu_destroy(m);
}

TEST(PopupPlaces, AboveABoxShiftedTwiceByTheOffset)
{
    // A box at (100, 80), 50 by 20, in a view whose canvas is the screen.
    t_class* c = class_new("menutest_box", nullptr, nullptr, (long)sizeof(t_object) + 64, nullptr, 0);
    t_object* a = attr_offset_array_new("patching_rect", S("float64"), 4, 0, nullptr, nullptr, 0,
                                        (long)sizeof(t_object));
    class_addattr(c, a);
    class_register(S("nobox"), c);
    t_object* box = (t_object*)object_alloc(c);
    double* r = (double*)((char*)box + sizeof(t_object));
    r[0] = 100;
    r[1] = 80;
    r[2] = 50;
    r[3] = 20;
    auto area = jpopupmenu_abovebox_area(box, nullptr, -60);
    EXPECT_EQ(area.getX(), 100 - 120);
    EXPECT_EQ(area.getY(), 80);
    EXPECT_EQ(area.getWidth(), 50);
    object_free(box);
}

}  // namespace
