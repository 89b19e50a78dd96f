// narrow_menubar_test.cpp: a window narrower than the application's menu
// bar. The menus that fit show by name and the rest wait behind a last item,
// "»": each menu opens from a click through the X server, those behind the
// last item from its menu, and the bar's items stay inside the window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/juce_interop.h"
#include "kiv/menus.h"
#include "shell/menu_bar.h"
#include "shell/native_menus.h"
#include "windows/window_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

using Texts = std::vector<std::string>;

// The texts of a menu's rows, as the toolkit builds it when it opens.
Texts rows_of(const juce::PopupMenu& menu)
{
    Texts out;
    for (juce::PopupMenu::MenuItemIterator it(menu, false); it.next();)
        if (!it.getItem().isSeparator)
            out.push_back(it.getItem().text.toStdString());
    return out;
}

bool no_menu_showing()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
}

class NarrowMenubar : public ::testing::Test {
protected:
    void SetUp() override
    {
        sysmenu_setbar(application_menu_bar());
        owner_ = stub_owner_new(120, 120, 300, 200);
        owner_->title = S("Narrow patcher");
        object_method(owner_->wind, S("vis"));
        ASSERT_TRUE(pump_until([&] {
            auto* peer = window()->getPeer();
            return peer && peer->isFocused() && window()->isShowing() && window_placed(peer);
        }));
        settle();
    }
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pump_until(no_menu_showing);
        stub_owner_free(owner_);
        sysmenu_clearbar();
    }
    KivTopLevelWindow* window() { return owner_->wind->window; }
    KivMenuBarComponent* bar()
    {
        return dynamic_cast<KivMenuBarComponent*>(window()->getMenuBarComponent());
    }
    stub_owner* owner_ = nullptr;
};

}  // namespace

TEST_F(NarrowMenubar, EveryMenuOfA300PixelWindowOpens)
{
    ASSERT_EQ(window()->getWidth(), 300);
    ASSERT_NE(bar(), nullptr);
    auto* model = dynamic_cast<KivMenuModel*>(bar()->getModel());
    ASSERT_NE(model, nullptr);
    const juce::StringArray names = model->getMenuBarNames();
    const int more = bar()->overflowIndex();
    ASSERT_GT(more, 0) << "seven menus fit in 300 pixels";
    ASSERT_LT(more, names.size());
    // What each menu holds, read before any opens.
    std::vector<Texts> expected;
    for (int i = 0; i < names.size(); ++i)
        expected.push_back(rows_of(model->getMenuForIndex(i, names[i])));
    Texts behind;
    for (int i = more; i < names.size(); ++i)
        behind.push_back(names[i].toStdString());

    // Nothing of the bar reaches past the window's edge; the menus behind
    // the last item take no room.
    for (int i = 0; i < bar()->getNumChildComponents(); ++i) {
        auto b = bar()->getChildComponent(i)->getBounds();
        EXPECT_LE(b.getRight(), bar()->getWidth()) << names[i];
        EXPECT_EQ(b.getWidth() > 0, i <= more) << names[i];
    }

    for (int i = 0; i < more; ++i) {
        SCOPED_TRACE(names[i]);
        if (expected[(size_t)i].empty())
            continue;
        ASSERT_TRUE(pointer_to(bar()->getChildComponent(i), true));
        EXPECT_TRUE(pump_until([&] { return menu_window_showing(expected[(size_t)i]) != nullptr; }));
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE(pump_until(no_menu_showing));
    }

    ASSERT_TRUE(pointer_to(bar()->getChildComponent(more), true));
    juce::Component* last = nullptr;
    ASSERT_TRUE(pump_until([&] { return (last = menu_window_showing(behind)) != nullptr; }))
        << "the last item shows no menu of the menus behind it";
    juce::Component::SafePointer<juce::Component> list(last);
    for (int i = more; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        if (expected[(size_t)i].empty())
            continue;
        ASSERT_NE(list.getComponent(), nullptr);
        juce::Component* row = menu_window_row(list, names[i].toStdString());
        ASSERT_NE(row, nullptr);
        // The toolkit opens a row's submenu once the pointer rests on it.
        ASSERT_TRUE(pointer_to(row));
        EXPECT_TRUE(pump_until([&] { return menu_window_showing(expected[(size_t)i]) != nullptr; }));
        if (i == names.size() - 1) {
            settle();
            auto shot = screen_image();
            auto area = window()->getScreenBounds().withWidth(560).withHeight(360);
            std::string folder = KIV_WINDOW_PICTURES;
            juce::File(folder).createDirectory();
            jgraphics_write_image_to_png(shot.getClippedImage(area),
                                         (folder + "/narrow-menubar.png").c_str());
        }
    }
}
