// platform_glue_test.cpp: pop-up menus made from toolkit menus, shown and
// answered by position and command, and the window calls beside them.

#include "windows/window_fixture.h"

#include "shell/native_popup.h"
#include "shell/window_order.h"

namespace {

// Presses the keys in the open menu once it shows, from the message loop.
struct KeysWhenShown : juce::Timer {
    // The timer runs from construction, so the object must exist before the call that opens the
    // menu. It ticks every 50 ms, and its base class stops it on destruction.
    explicit KeysWhenShown(std::vector<int> k) : keys(std::move(k)) { startTimer(50); }
    void timerCallback() override
    {
        auto* menu = juce::Component::getCurrentlyModalComponent();
        // Ticks before a modal component exists do nothing and the next one looks again. Once the
        // keys are sent, the flag keeps later ticks from sending them twice.
        if (!menu || done)
            return;
        // Set before the keys go out, since a key can close the menu.
        done = true;
        for (int key : keys)
            menu->keyPressed(juce::KeyPress(key));
    }
    std::vector<int> keys;
    bool done = false;
};

}  // namespace

TEST(PlatformPopup, ConvertingCutsTextsAtEndAndKeepsTheMenusShape)
{
    juce::PopupMenu sub;
    // The marker is in capitals here and in small letters below: both spellings must cut the text,
    // in submenus too.
    sub.addItem(21, "Inner<END>hidden");
    juce::PopupMenu menu;
    menu.addSectionHeader("Header<end>x");
    menu.addItem(juce::PopupMenu::Item("Open<end>extra").setID(5).setTicked(true));
    menu.addSeparator();
    menu.addItem(juce::PopupMenu::Item("Off").setID(6).setEnabled(false));
    // The submenu's own row carries ID 7, which must survive the conversion along with its items.
    menu.addSubMenu("More<end>", sub, true, nullptr, false, 7);
    std::unique_ptr<juce::PopupMenu> native(cocoa_utils_convert_juce_to_nsmenu(menu));
    struct Row {
        std::string text;
        int id;
        bool enabled, ticked, separator, header, submenu;
    };
    // Plain copies of each row, so the checks below don't depend on where the iterator stands.
    std::vector<Row> rows;
    for (juce::PopupMenu::MenuItemIterator it(*native); it.next();) {
        const auto& i = it.getItem();
        rows.push_back({i.text.toStdString(), i.itemID, i.isEnabled, i.isTicked, i.isSeparator,
                        i.isSectionHeader, i.subMenu != nullptr});
        EXPECT_TRUE(i.shortcutKeyDescription.isEmpty());
    }
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].text, "Header");
    EXPECT_FALSE(rows[0].enabled);
    EXPECT_EQ(rows[1].text, "Open");
    EXPECT_EQ(rows[1].id, 5);
    EXPECT_TRUE(rows[1].ticked);
    EXPECT_TRUE(rows[2].separator);
    EXPECT_FALSE(rows[3].enabled);
    EXPECT_EQ(rows[4].text, "More");
    EXPECT_EQ(rows[4].id, 7);
    ASSERT_TRUE(rows[4].submenu);
    juce::PopupMenu::MenuItemIterator inner(*native);
    // An iterator starts before the first item, so five steps land on the fifth row, the submenu.
    for (int i = 0; i < 5; i++)
        inner.next();
    juce::PopupMenu::MenuItemIterator subrows(*inner.getItem().subMenu);
    ASSERT_TRUE(subrows.next());
    EXPECT_EQ(subrows.getItem().text, "Inner");
}

TEST(PlatformPopup, AChoiceAnswersItsPositionAndCommandAndEscapeAnswersNothing)
{
    juce::PopupMenu menu;
    menu.addItem(11, "First");
    menu.addSeparator();
    menu.addItem(12, "Second");
    std::unique_ptr<juce::PopupMenu> native(cocoa_utils_convert_juce_to_nsmenu(menu));
    // A menu stays up only while the application is in front.
    stub_owner* owner = stub_owner_new(120, 120, 420, 260);
    object_method(owner->wind, gensym("vis"));
    ASSERT_TRUE(pump_until([&] {
        auto* peer = owner->wind->window->getPeer();
        return peer && peer->isFocused() && owner->wind->window->isShowing();
    }));
    owner->component->grabKeyboardFocus();
    run_command("xdotool mousemove 300 300");
    settle(100);
    // Neither value is a possible answer here, so one left unwritten would show.
    long position = -1, command = -1;
    {
        // The first Down highlights "First", the second passes over the separator to "Second", and
        // Return picks it.
        KeysWhenShown keys({juce::KeyPress::downKey, juce::KeyPress::downKey,
                            juce::KeyPress::returnKey});
        cocoa_utils_popup(native.get(), nullptr, 0, 0, &position, &command, 0);
        EXPECT_TRUE(keys.done);
    }
    EXPECT_EQ(command, 12);
    // Positions count from zero and include the separator: "First" is 0, the separator 1, "Second"
    // 2.
    EXPECT_EQ(position, 2);
    {
        KeysWhenShown keys({juce::KeyPress::escapeKey});
        cocoa_utils_popup(native.get(), nullptr, 0, 0, &position, &command, 0);
        EXPECT_TRUE(keys.done);
    }
    // Both variables still held 12 and 2 from the choice before, so the zeros were written by this
    // call. Position 0 is also that of the first row; only command 0 tells a cancelled menu from a
    // choice.
    EXPECT_EQ(command, 0);
    EXPECT_EQ(position, 0);
    stub_owner_free(owner);
}

TEST(PlatformWindows, AProxyFileIsKeptAndMinimisingTakesEveryWindow)
{
    stub_owner* a = stub_owner_new(40, 40, 200, 150);
    stub_owner* b = stub_owner_new(300, 40, 200, 150);
    object_method(a->wind, gensym("vis"));
    object_method(b->wind, gensym("vis"));
    ASSERT_TRUE(pump_until([&] { return a->wind->window->isShowing() && b->wind->window->isShowing(); }));
    void* view = a->wind->window->getPeer()->getNativeHandle();
    cocoa_utils_setproxyicon(view, "/tmp/song.kivpat");
    EXPECT_STREQ(cocoa_utils_proxyicon(view), "/tmp/song.kivpat");
    cocoa_utils_setproxyicon(view, nullptr);
    // A null path clears the entry, which then reads back as an empty string, not as null.
    EXPECT_STREQ(cocoa_utils_proxyicon(view), "");
    cocoa_utils_miniaturizeall();
    // The minimised state may arrive only after the call returns, so it is polled while messages
    // are handled.
    EXPECT_TRUE(pump_until([&] {
        return a->wind->window->isMinimised() && b->wind->window->isMinimised();
    }));
    stub_owner_free(a);
    stub_owner_free(b);
}
