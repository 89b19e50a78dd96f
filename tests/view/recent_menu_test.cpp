// recent_menu_test.cpp: the File menu's Open Recent items in a real window,
// built from the application's interface file: the submenu lists the files
// used last, newest first, and the item chosen from the open menu opens its
// patcher in a window of its own. A picture of the open submenu is kept.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/kiv_internal.h"
#include "files/prefs_home.h"
#include "files/recent_internal.h"
#include "kiv/juce_interop.h"
#include "kiv/menus.h"
#include "kiv/paths.h"
#include "loader/loader_internal.h"
#include "shell/native_menus.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

using Lines = std::vector<std::string>;

t_symbol* S(const char* s) { return gensym(s); }


const char kPatcher[] = R"({ "patcher" : { "fileversion" : 1, "classnamespace" : "box",
    "rect" : [ 160.0, 140.0, 300.0, 200.0 ], "boxes" : [ ], "lines" : [ ] } })";

// The rows of the File menu's Open Recent submenu, as the toolkit gets them.
Lines recent_rows(KivMenuModel* model)
{
    Lines out;
    int file = model->getMenuBarNames().indexOf("File");
    juce::PopupMenu menu = model->getMenuForIndex(file, "File");
    for (juce::PopupMenu::MenuItemIterator it(menu, false); it.next();) {
        const auto& item = it.getItem();
        if (item.text != "Open Recent")
            continue;
        if (item.subMenu)
            for (juce::PopupMenu::MenuItemIterator sub(*item.subMenu, false); sub.next();)
                out.push_back(sub.getItem().text.toStdString());
    }
    return out;
}

// Walks the open File menu as a user does once it shows: down to Open
// Recent, right into its submenu, a picture, and return on its first row.
struct ChooseFirstRecent : juce::Timer {
    ChooseFirstRecent() { startTimer(100); }
    void timerCallback() override
    {
        auto* menu = juce::Component::getCurrentlyModalComponent();
        if (!menu)
            return;
        if (step == 0) {
            // New Text, Open..., Open as Text..., Open Recent.
            for (int i = 0; i < 4; i++)
                menu->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
            menu->keyPressed(juce::KeyPress(juce::KeyPress::rightKey));
            file_menu = menu;
            step = 1;
        } else if (step == 1 && menu != file_menu) {
            // The submenu is modal over the File menu; let it paint first.
            step = 2;
        } else if (step == 2) {
            shot = screen_image();
            menu->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
            step = 3;
            stopTimer();
        }
    }
    int step = 0;
    juce::Component* file_menu = nullptr;
    juce::Image shot;
};

class RecentMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        viewtest_setup();
        recent_forget();
        sysmenu_setbar(application_menu_bar());
        folder_ = posix_folder_id(home_.tree.root());
        owner_ = stub_owner_new(120, 120, 520, 320);
        owner_->title = S("Beta patcher");
        object_method(owner_->wind, S("vis"));
        ASSERT_TRUE(pump_until([&] {
            auto* peer = owner_->wind->window->getPeer();
            return peer && peer->isFocused() && owner_->wind->window->isShowing();
        }));
        settle();
    }
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        settle(50);
        stub_owner_free(owner_);
        sysmenu_clearbar();
        recent_forget();
    }
    KivMenuModel* model()
    {
        auto* bar = dynamic_cast<juce::MenuBarComponent*>(owner_->wind->window->getMenuBarComponent());
        return bar ? dynamic_cast<KivMenuModel*>(bar->getModel()) : nullptr;
    }
    // A patcher file of the tree, used as opening or saving it would.
    void use(const std::string& name)
    {
        home_.tree.file(name, kPatcher);
        ASSERT_EQ(recent_add(name.c_str(), folder_, KIV_FOURCC('J', 'S', 'O', 'N'), 0), 0);
    }

    PrefsHome home_;
    short folder_ = 0;
    stub_owner* owner_ = nullptr;
};

TEST_F(RecentMenu, TheChosenItemOpensItsPatcherAndComesFirst)
{
    const std::string chosen = "my \"first\" patch.kivpat";
    use(chosen);
    use("other patch.kivpat");
    use(chosen);
    ASSERT_NE(model(), nullptr);
    EXPECT_EQ(recent_rows(model()), (Lines{chosen, "other patch.kivpat"}));
    ASSERT_EQ(loader_findtoplevelwindow(chosen.c_str(), folder_), nullptr);

    // A use since the menu was built shows at the next opening.
    use("other patch.kivpat");
    EXPECT_EQ(recent_rows(model()), (Lines{"other patch.kivpat", chosen}));
    use(chosen);

    ChooseFirstRecent choosing;
    auto* bar = dynamic_cast<juce::MenuBarComponent*>(owner_->wind->window->getMenuBarComponent());
    bar->showMenu(model()->getMenuBarNames().indexOf("File"));
    t_object* opened = nullptr;
    EXPECT_TRUE(pump_until([&] {
        opened = loader_findtoplevelwindow(chosen.c_str(), folder_);
        return opened != nullptr;
    }));
    if (choosing.shot.isValid()) {
        std::string pictures = KIV_WINDOW_PICTURES;
        juce::File(pictures).createDirectory();
        auto area = owner_->wind->window->getScreenBounds().withSize(520, 260);
        jgraphics_write_image_to_png(choosing.shot.getClippedImage(area),
                                     (pictures + "/recent-menu.png").c_str());
    }
    ASSERT_NE(opened, nullptr) << "the chosen item opened nothing";
    t_object* view = object_attr_getobj(opened, S("firstview"));
    ASSERT_NE(view, nullptr);
    auto* wind = (t_jwind*)object_method(view, S("getwind"));
    ASSERT_NE(wind, nullptr);
    EXPECT_TRUE(pump_until([&] { return wind->window && wind->window->isShowing(); }));
    EXPECT_EQ(recent_rows(model()), (Lines{chosen, "other patch.kivpat"}));
    object_free(opened);
}

}  // namespace
