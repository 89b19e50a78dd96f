// menubar_windows_test.cpp: a menubar box's own bar in real windows, built
// from the application's interface file: its menus and shortcuts, items
// chosen from the bar and by key, the File redirects, items appended to the
// bar showing, item states, the replaced bar given back to every window, two
// boxes switched on in turn, and the Console row of the shared Window menu.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/kiv_internal.h"
#include "app/sysinfo.h"
#include "kernel/qelem_internal.h"
#include "kiv/juce_interop.h"
#include "kiv/paths.h"
#include "shell/menus_internal.h"
#include "shell/native_menus.h"
#include "windows/window_fixture.h"

namespace {

using Log = std::vector<std::string>;

t_symbol* S(const char* s) { return gensym(s); }

// Hangs on one outlet and logs "out<index>: int <n>".
struct mbtest_probe {
    t_object ob;
    long index;
    Log* log;
};

void probe_int(mbtest_probe* x, t_atom_long n)
{
    x->log->push_back("out" + std::to_string(x->index) + ": int " + std::to_string((long long)n));
}

t_class* probe_class()
{
    static t_class* c = [] {
        t_class* k = class_new("mbtest_probe", nullptr, nullptr, (long)sizeof(mbtest_probe), nullptr, 0);
        class_addmethod(k, (method)probe_int, "int", A_LONG, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}


// A message as text: a leading number is an int, other words that read as
// whole numbers are ints, the rest symbols.
void send(t_object* x, const std::string& text)
{
    std::vector<t_atom> atoms;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(start, end - start);
        start = end + 1;
        if (word.empty())
            continue;
        t_atom a;
        bool number = word.find_first_not_of("-0123456789") == std::string::npos && word != "-";
        if (number)
            atom_setlong(&a, std::stoll(word));
        else
            atom_setsym(&a, S(word.c_str()));
        atoms.push_back(a);
    }
    if (atoms.empty())
        return;
    if (atom_gettype(&atoms[0]) == A_LONG)
        typedmess(x, S("int"), 1, atoms.data());
    else
        typedmess(x, atom_getsym(&atoms[0]), (short)(atoms.size() - 1), atoms.data() + 1);
}

struct Row {
    std::string text;
    std::string keys;
    bool enabled;
    bool ticked;
    int id;
    bool operator==(const Row& o) const
    {
        return text == o.text && keys == o.keys && enabled == o.enabled && ticked == o.ticked;
    }
};

std::ostream& operator<<(std::ostream& out, const Row& r)
{
    return out << "{" << r.text << " [" << r.keys << "]" << (r.enabled ? "" : " disabled")
               << (r.ticked ? " ticked" : "") << "}";
}

juce::MenuBarComponent* bar_of(stub_owner* o)
{
    return dynamic_cast<juce::MenuBarComponent*>(o->wind->window->getMenuBarComponent());
}

// The model a window's bar shows, or null.
void* shown(stub_owner* o)
{
    auto* bar = bar_of(o);
    return bar ? dynamic_cast<KivMenuModel*>(bar->getModel()) : nullptr;
}

int menu_index(void* model, const char* title)
{
    return ((KivMenuModel*)model)->getMenuBarNames().indexOf(juce::String::fromUTF8(title));
}

// The rows of a menu of the bar as the toolkit gets them when it opens.
std::vector<Row> rows(void* model, const char* title)
{
    std::vector<Row> out;
    auto* m = (KivMenuModel*)model;
    int index = menu_index(model, title);
    if (!m || index < 0)
        return out;
    juce::PopupMenu menu = m->getMenuForIndex(index, title);
    for (juce::PopupMenu::MenuItemIterator it(menu, false); it.next();) {
        const auto& item = it.getItem();
        if (item.isSeparator)
            out.push_back({"-", "", true, false, 0});
        else
            out.push_back({item.text.toStdString(), item.shortcutKeyDescription.toStdString(),
                           item.isEnabled, item.isTicked, item.itemID});
    }
    return out;
}

// The row's identifier in that menu of the bar, 0 when it is not there.
int row_id(void* model, const char* title, const char* text)
{
    for (const Row& r : rows(model, title))
        if (r.text == text)
            return r.id;
    return 0;
}

bool any_menu_showing()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
}

void save_png(const juce::Image& image, const std::string& name)
{
    std::string folder = KIV_WINDOW_PICTURES;
    juce::File(folder).createDirectory();
    jgraphics_write_image_to_png(image, (folder + "/" + name).c_str());
}

class MenubarWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        sysmenu_setbar(application_menu_bar());
        owner_ = stub_owner_new(120, 120, 520, 320);
        owner_->title = S("Beta patcher");
        owner_->log = &owner_log_;
        object_method(owner_->wind, S("vis"));
        ASSERT_TRUE(pump_until([&] {
            auto* peer = owner_->wind->window->getPeer();
            return peer && peer->isFocused() && owner_->wind->window->isShowing();
        }));
        owner_->component->grabKeyboardFocus();
        owner_->component->addKeyListener(&seen_);
        settle();
    }
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        settle(50);
        // Freed boxes give back the bar they replaced.
        for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it)
            object_free(*it);
        EXPECT_EQ(sysmenu_getbar(), application_menu_bar());
        for (t_object* p : probes_)
            object_free(p);
        owner_->component->removeKeyListener(&seen_);
        owner_->log = nullptr;
        stub_owner_free(owner_);
        sysmenu_clearbar();
    }

    // A menubar box with that many menus, a probe on every outlet, and its
    // script sent line by line.
    t_object* make(long menus, const std::vector<std::string>& script)
    {
        t_atom a;
        atom_setlong(&a, menus);
        auto* mb = (t_object*)object_new_typed(S("box"), S("menubar"), 1, &a);
        EXPECT_NE(mb, nullptr);
        if (!mb)
            return nullptr;
        boxes_.push_back(mb);
        for (long i = 0; i < outlet_count(mb); i++) {
            auto* p = (mbtest_probe*)object_alloc(probe_class());
            p->index = i;
            p->log = &log_;
            probes_.push_back((t_object*)p);
            EXPECT_EQ(outlet_add(outlet_nth(mb, i), p), 0);
        }
        for (const std::string& line : script)
            send(mb, line);
        return mb;
    }
    void release(t_object* mb)
    {
        boxes_.erase(std::remove(boxes_.begin(), boxes_.end(), mb), boxes_.end());
        object_free(mb);
    }
    // The row chosen as the toolkit reports a choice from the bar.
    void choose(const char* title, const char* text)
    {
        void* model = shown(owner_);
        ASSERT_NE(model, nullptr);
        int id = row_id(model, title, text);
        ASSERT_NE(id, 0) << title << " / " << text;
        ((KivMenuModel*)model)->menuItemSelected(id, menu_index(model, title));
    }
    // Waits until the owner's window is the active one again: a bar put on
    // or taken off may leave no window active until the window manager
    // gives the focus back, and commands for the front window need it.
    void wait_active()
    {
        ASSERT_TRUE(pump_until([&] { return interface_gettopwindow() == (t_object*)owner_->wind; }));
    }
    // Types keys with xdotool; waits until they reach the window.
    void type(const std::string& keys)
    {
        int before = seen_.count;
        ASSERT_EQ(run_command("xdotool key " + keys), 0) << keys;
        EXPECT_TRUE(pump_until([&] { return seen_.count > before; })) << keys;
    }
    Log take()
    {
        Log out;
        out.swap(log_);
        return out;
    }

    struct KeySeen : juce::KeyListener {
        int count = 0;
        bool keyPressed(const juce::KeyPress&, juce::Component*) override
        {
            count++;
            return false;
        }
    } seen_;
    stub_owner* owner_ = nullptr;
    Log owner_log_;
    Log log_;
    std::vector<t_object*> boxes_;
    std::vector<t_object*> probes_;
};

const std::vector<std::string> kTools = {
    "about About My Patch", "menutitle 5 Tools", "item 5 1 Go/G", "item 5 2 (Stop", "end",
};

// Presses down and return in the menu once it shows, after a picture of the
// screen: the first enabled row is chosen.
struct PictureThenChoose : juce::Timer {
    PictureThenChoose() { startTimer(300); }
    void timerCallback() override
    {
        auto* menu = juce::Component::getCurrentlyModalComponent();
        if (menu && !done) {
            done = true;
            shot = screen_image();
            menu->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
            menu->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        }
    }
    bool done = false;
    juce::Image shot;
};

TEST_F(MenubarWindows, ACustomMenuShowsItsItemsAndAChosenItemLeavesItsOutlet)
{
    t_object* mb = make(6, kTools);
    send(mb, "1");
    void* model = shown(owner_);
    ASSERT_NE(model, nullptr);
    EXPECT_NE(model, application_menu_bar());
    juce::String app = g_kiv_appname[0] ? g_kiv_appname : "Kiv";
    EXPECT_EQ(((KivMenuModel*)model)->getMenuBarNames(),
              (juce::StringArray{app, "File", "Edit", "Tools", "Window", "Help"}));
    EXPECT_EQ(rows(model, "Tools"), (std::vector<Row>{{"Go", "Ctrl+G", true, false, 0},
                                                      {"Stop", "", false, false, 0}}));
    ASSERT_FALSE(rows(model, app.toRawUTF8()).empty());
    EXPECT_EQ(rows(model, app.toRawUTF8())[0].text, "About My Patch");

    // Chosen from the open menu: down and return take Go, passing nothing.
    PictureThenChoose picking;
    bar_of(owner_)->showMenu(menu_index(model, "Tools"));
    ASSERT_TRUE(pump_until([&] { return picking.done; }));
    EXPECT_TRUE(pump_until([&] { return !log_.empty(); }));
    EXPECT_EQ(take(), (Log{"out4: int 1"}));
    if (picking.shot.isValid()) {
        auto w = owner_->wind->window->getScreenBounds();
        save_png(picking.shot.getClippedImage(w), "menubar-custom-bar.png");
    }
    EXPECT_TRUE(pump_until([] { return !any_menu_showing(); }));

    // Its shortcut, typed in the window.
    type("ctrl+g");
    EXPECT_TRUE(pump_until([&] { return !log_.empty(); }, 5000));
    EXPECT_EQ(take(), (Log{"out4: int 1"}));
    // The About item outputs 1 from the first outlet.
    choose(app.toRawUTF8(), "About My Patch");
    EXPECT_EQ(take(), (Log{"out0: int 1"}));
}

TEST_F(MenubarWindows, SaveAndSaveAsGoToTheFileOutletOrElseToTheFrontDocument)
{
    t_object* mb = make(4, {"about x", "saveas 7", "end"});
    send(mb, "1");
    choose("File", "Save As...");
    choose("File", "Save");
    EXPECT_EQ(take(), (Log{"out1: int 7", "out1: int 6"}));
    EXPECT_TRUE(owner_log_.empty());
    release(mb);

    make(4, {"about x", "end"});
    send(boxes_.back(), "1");
    wait_active();
    choose("File", "Save");
    choose("File", "Save As...");
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(owner_log_, (Log{"windsave", "windsaveas"}));
}

TEST_F(MenubarWindows, AnItemAppendedToTheBarShowingShowsAtOnceAndStaysThroughAReinstall)
{
    t_object* mb = make(6, kTools);
    send(mb, "1");
    send(mb, "append 5 3 Later/L");
    void* model = shown(owner_);
    const std::vector<Row> want = {{"Go", "Ctrl+G", true, false, 0},
                                   {"Stop", "", false, false, 0},
                                   {"Later", "Ctrl+L", true, false, 0}};
    EXPECT_EQ(rows(model, "Tools"), want);
    choose("Tools", "Later");
    EXPECT_EQ(take(), (Log{"out4: int 3"}));
    type("ctrl+l");
    EXPECT_TRUE(pump_until([&] { return !log_.empty(); }, 5000));
    EXPECT_EQ(take(), (Log{"out4: int 3"}));
    // Switched off and on, the bar is built again with the item in its place.
    send(mb, "0");
    send(mb, "1");
    EXPECT_EQ(rows(shown(owner_), "Tools"), want);
    choose("Tools", "Later");
    EXPECT_EQ(take(), (Log{"out4: int 3"}));
}

TEST_F(MenubarWindows, ItemStatesReachTheBuiltRows)
{
    t_object* mb = make(6, kTools);
    send(mb, "1");
    send(mb, "enableitem 5 2 1");
    send(mb, "checkitem 5 1 1");
    send(mb, "checkitem 1 1 1");   // 1 is File here
    send(mb, "enableitem 2 2 0");  // and 2 Edit
    send(mb, "enableitem 4 1 0");  // the Window menu is no menu of the box's
    wait_active();
    void* model = shown(owner_);
    EXPECT_EQ(rows(model, "Tools"), (std::vector<Row>{{"Go", "Ctrl+G", true, true, 0},
                                                      {"Stop", "", true, false, 0}}));
    auto file = rows(model, "File");
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file[0].text, "New");
    EXPECT_TRUE(file[0].ticked);
    auto edit = rows(model, "Edit");
    ASSERT_GE(edit.size(), 2u);
    EXPECT_EQ(edit[1].text, "Redo");
    EXPECT_FALSE(edit[1].enabled);
    EXPECT_TRUE(rows(model, "Window")[0].enabled);
}

TEST_F(MenubarWindows, SwitchedOffOrFreedEveryWindowGetsItsBarBack)
{
    stub_owner* other = stub_owner_new(300, 200, 300, 200);
    other->title = S("Alpha patcher");
    object_method(other->wind, S("vis"));
    settle(200);
    t_object* mb = make(6, kTools);
    send(mb, "1");
    send(mb, "1");  // installed once: the bar stays the same
    void* custom = shown(owner_);
    EXPECT_NE(custom, application_menu_bar());
    EXPECT_EQ(shown(other), custom);
    send(mb, "0");
    EXPECT_EQ(shown(owner_), application_menu_bar());
    EXPECT_EQ(shown(other), application_menu_bar());
    EXPECT_EQ(menu_index(shown(owner_), "Tools"), -1);
    EXPECT_NE(menu_index(shown(owner_), "Options"), -1);
    // The application menu's way back, taken from the low-priority queue.
    send(mb, "1");
    juce::String app = g_kiv_appname[0] ? g_kiv_appname : "Kiv";
    choose(app.toRawUTF8(), "Back to Kiv Menus");
    sched_dequeue();
    EXPECT_EQ(shown(owner_), application_menu_bar());
    EXPECT_EQ(shown(other), application_menu_bar());
    send(mb, "1");
    EXPECT_NE(shown(other), application_menu_bar());
    release(mb);
    EXPECT_EQ(shown(owner_), application_menu_bar());
    EXPECT_EQ(shown(other), application_menu_bar());
    stub_owner_free(other);
}

TEST_F(MenubarWindows, TheNextBoxsBarShowsOnlyItsOwnFileItems)
{
    t_object* first = make(4, {"about x", "file 1 Export", "end"});
    t_object* second = make(4, {"about y", "file 2 Print", "end"});
    auto texts = [&] {
        std::vector<std::string> out;
        for (const Row& r : rows(shown(owner_), "File"))
            out.push_back(r.text);
        return out;
    };
    const std::vector<std::string> standard = {"New", "Open...", "-", "Close", "Save",
                                               "Save As..."};
    send(first, "1");
    auto with = standard;
    with.push_back("Export");
    EXPECT_EQ(texts(), with);
    send(first, "0");
    send(second, "1");
    with.back() = "Print";
    EXPECT_EQ(texts(), with);
    choose("File", "Print");
    EXPECT_EQ(take(), (Log{"out1: int 2"}));
}

TEST_F(MenubarWindows, ARowOfTheWindowMenuLeavesTheFourthOutlet)
{
    t_object* mb = make(4, {"about x", "end"});
    send(mb, "1");
    auto* menu = (t_jmenu*)jmenu_lookup(S("windowmenu"));
    ASSERT_NE(menu, nullptr);
    jmenu_command_invalidate(S("window"), nullptr, nullptr);
    t_jmenuitem* entry = nullptr;
    for (t_jmenuitem* item : *menu->items) {
        char text[512] = "";
        if (item->kind == jmenuitem_separator || !item->menu)
            continue;
        jm_gettext(menu->native, item->index, text);
        if (std::string(text) == "Beta patcher")
            entry = item;
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(jmenu_process(entry->id, (t_object*)owner_->wind), 0);
    EXPECT_EQ(take(), (Log{"out3: int " + std::to_string(entry->index)}));
}

// The application's own Window commands that tell the box (Bring All to
// Front among them) do so with the row they were chosen by: they come with
// their item's id alone.
TEST_F(MenubarWindows, TheApplicationsWindowCommandsTellTheBoxTheirRow)
{
    t_object* mb = make(4, {"about x", "end"});
    send(mb, "1");
    auto* menu = (t_jmenu*)jmenu_lookup(S("windowmenu"));
    ASSERT_NE(menu, nullptr);
    for (const char* wanted : {"Bring All to Front"}) {
        t_jmenuitem* entry = nullptr;
        for (t_jmenuitem* item : *menu->items) {
            char text[512] = "";
            if (item->kind == jmenuitem_separator || !item->menu)
                continue;
            jm_gettext(menu->native, item->index, text);
            if (std::string(text) == wanted)
                entry = item;
        }
        ASSERT_NE(entry, nullptr) << wanted;
        EXPECT_EQ(jmenu_process(entry->id, (t_object*)owner_->wind), 0) << wanted;
        EXPECT_EQ(take(), (Log{"out3: int " + std::to_string(entry->index)})) << wanted;
    }
}

// Sets the application's `kivinwmenu` switch, and puts it back on at the
// end of the test however that ends.
struct ConsoleInWindowMenu {
    explicit ConsoleInWindowMenu(long on) { set(on); }
    ~ConsoleInWindowMenu() { set(1); }
    static void set(long on)
    {
        t_atom a;
        atom_setlong(&a, on);
        typedmess(S("kiv")->thing, S("kivinwmenu"), 1, &a);
    }
};

// The command the shown bar's key mappings run for a key.
struct InvokedCommands : juce::ApplicationCommandManagerListener {
    explicit InvokedCommands(void* model)
        : manager(((KivMenuModel*)model)->commandManager())
    {
        if (manager)
            manager->addListener(this);
    }
    ~InvokedCommands() override
    {
        if (manager)
            manager->removeListener(this);
    }
    using Invocation = juce::ApplicationCommandTarget::InvocationInfo;
    void applicationCommandInvoked(const Invocation& info) override
    {
        ids.push_back(info.commandID);
    }
    void applicationCommandListChanged() override {}
    juce::ApplicationCommandManager* manager;
    std::vector<int> ids;
};

// Opens a menu of the bar, takes a picture of the screen once it shows and
// closes it.
struct PictureThenClose : juce::Timer {
    PictureThenClose() { startTimer(300); }
    void timerCallback() override
    {
        auto* menu = juce::Component::getCurrentlyModalComponent();
        if (menu && !done) {
            done = true;
            shot = screen_image();
            menu->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
        }
    }
    bool done = false;
    juce::Image shot;
};

// The Window menu is the application's own, shared by every bar: a bar
// built while the switch is off leaves the Console row out for its time
// only; the application's bar, and bars built with the switch on, have the
// row in its place with its key.
TEST_F(MenubarWindows, TheConsoleRowIsLeftOutOnlyOfBarsBuiltWhileTheApplicationSaysSo)
{
    // The rows of the front window's commands are enabled while the owner's
    // window is active, which a bar put on or taken off may leave it not
    // for a while: each read waits for it to be active again.
    auto window_rows = [&] {
        wait_active();
        return rows(shown(owner_), "Window");
    };
    auto without_console = [](std::vector<Row> r) {
        auto console = [](const Row& x) { return x.text == "Console"; };
        r.erase(std::remove_if(r.begin(), r.end(), console), r.end());
        return r;
    };
    auto picture = [&](const char* name) {
        PictureThenClose taking;
        bar_of(owner_)->showMenu(menu_index(shown(owner_), "Window"));
        ASSERT_TRUE(pump_until([&] { return taking.done; }));
        EXPECT_TRUE(pump_until([] { return !any_menu_showing(); }));
        if (taking.shot.isValid())
            save_png(taking.shot.getClippedImage(owner_->wind->window->getScreenBounds()), name);
    };
    const std::vector<Row> standard = window_rows();
    ASSERT_NE(standard, without_console(standard));
    t_object* mb = make(4, {"about x", "end"});
    send(mb, "1");
    const std::vector<Row> whole = window_rows();
    ASSERT_NE(whole, without_console(whole));
    send(mb, "0");
    {
        ConsoleInWindowMenu off(0);
        send(mb, "1");
        EXPECT_EQ(window_rows(), without_console(whole));
        picture("menubar-window-menu-console-left-out.png");
        send(mb, "0");
        EXPECT_EQ(shown(owner_), application_menu_bar());
        EXPECT_EQ(window_rows(), standard);

        // Its key runs the row's command again in the application's bar.
        {
            InvokedCommands invoked(shown(owner_));
            ASSERT_NE(invoked.manager, nullptr);
            type("F2");
            EXPECT_TRUE(pump_until([&] { return !invoked.ids.empty(); }, 5000));
            EXPECT_EQ(invoked.ids, (std::vector<int>{row_id(shown(owner_), "Window", "Console")}));
        }

        picture("menubar-window-menu-after-custom-bar.png");

        // Built again while the switch is off, the row is left out again.
        send(mb, "1");
        EXPECT_EQ(window_rows(), without_console(whole));
        send(mb, "0");
    }
    // With the switch on, a new build shows the row, and its key works there.
    send(mb, "1");
    EXPECT_EQ(window_rows(), whole);
    InvokedCommands invoked(shown(owner_));
    ASSERT_NE(invoked.manager, nullptr);
    type("F2");
    EXPECT_TRUE(pump_until([&] { return !invoked.ids.empty(); }, 5000));
    EXPECT_EQ(invoked.ids, (std::vector<int>{row_id(shown(owner_), "Window", "Console")}));
}

// Each bar that came down, replaced by another box's or by the standard
// bar, took its keys off the window with it: a key typed then runs the
// command of the bar showing, and only that.
TEST_F(MenubarWindows, AKeyTypedAfterBarsCameDownRunsOnlyTheShowingBarsCommand)
{
    t_object* first = make(4, {"about x", "end"});
    t_object* second = make(4, {"about y", "end"});
    send(first, "1");
    send(second, "1");
    send(second, "0");
    ASSERT_EQ(shown(owner_), application_menu_bar());
    InvokedCommands invoked(shown(owner_));
    ASSERT_NE(invoked.manager, nullptr);
    type("F2");
    EXPECT_TRUE(pump_until([&] { return !invoked.ids.empty(); }, 5000));
    EXPECT_EQ(invoked.ids, (std::vector<int>{row_id(shown(owner_), "Window", "Console")}));
}

const std::vector<std::string> kFirst = {
    "about About Patch A", "file 1 Export", "menutitle 5 Tools", "item 5 1 Go", "end",
};
const std::vector<std::string> kSecond = {
    "about About Patch B", "menutitle 5 Mixer", "item 5 1 Mute", "end",
};

// Box A shows its bar, then box B its own, which replaces A's: A is
// switched off. B's bar then has only B's rows and only B hears it, and
// whichever box goes next, switched off or freed, leaves the other's state
// true: after B the standard bar shows and A can switch on again; after A,
// B's bar stays.
TEST_F(MenubarWindows, OfTwoBoxesSwitchedOnTheLastOwnsTheBarUntilEitherGoes)
{
    juce::String app = g_kiv_appname[0] ? g_kiv_appname : "Kiv";
    auto file_texts = [&] {
        std::vector<std::string> out;
        for (const Row& r : rows(shown(owner_), "File"))
            out.push_back(r.text);
        return out;
    };
    const std::vector<std::string> standard_file = {"New", "Open...", "-", "Close", "Save",
                                                    "Save As..."};
    struct Case { bool second_goes; bool freed; } cases[] = {
        {true, false}, {true, true}, {false, false}, {false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.second_goes ? "B" : "A") + (c.freed ? " freed" : " off"));
        t_object* a = make(6, kFirst);
        t_object* b = make(6, kSecond);
        send(a, "1");
        send(b, "1");
        EXPECT_NE(menu_index(shown(owner_), "Mixer"), -1);
        EXPECT_EQ(menu_index(shown(owner_), "Tools"), -1);
        EXPECT_EQ(file_texts(), standard_file);
        choose(app.toRawUTF8(), "About Patch B");
        EXPECT_EQ(take(), (Log{"out0: int 1"}));

        t_object* gone = c.second_goes ? b : a;
        t_object* stays = c.second_goes ? a : b;
        if (c.freed)
            release(gone);
        else
            send(gone, "0");
        if (c.second_goes) {
            EXPECT_EQ(shown(owner_), application_menu_bar());
            send(a, "1");
            EXPECT_NE(menu_index(shown(owner_), "Tools"), -1);
            auto with = standard_file;
            with.push_back("Export");
            EXPECT_EQ(file_texts(), with);
            choose("Tools", "Go");
        } else {
            EXPECT_NE(menu_index(shown(owner_), "Mixer"), -1);
            choose("Mixer", "Mute");
        }
        EXPECT_EQ(take(), (Log{"out4: int 1"}));
        send(stays, "0");
        EXPECT_EQ(shown(owner_), application_menu_bar());
        if (!c.freed)
            release(gone);
        release(stays);
    }
}

}  // namespace
