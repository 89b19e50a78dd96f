// inlet_menu_test.cpp: the menu a click on an inlet opens: the rows it
// lists for a box, in order, and the actions after them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dataview/pending.h"
#include "kiv/object_attributes.h"
#include "kiv/symbols.h"
#include "view/view_fixture.h"

namespace {

struct Row {
    bool header;
    int id;
    std::string text;
};

std::vector<Row> rows_of(t_jpopupmenu* m)
{
    std::vector<Row> rows;
    auto* menu = (juce::PopupMenu*)jpopupmenu_getjucemenu(m);
    for (juce::PopupMenu::MenuItemIterator it(*menu); it.next();) {
        const auto& item = it.getItem();
        rows.push_back({item.isSectionHeader, item.itemID, item.text.toStdString()});
    }
    return rows;
}

TEST(InletMenu, ListsSettableAttributesSortedThenTheActions)
{
    ViewPatcher p;
    t_object* box = p.box("a", 100, 100, 80, 30, juce::Colours::orange);
    long total = -1;
    t_jpopupmenu* m = quickref_inletmenu_build(box, 0, 1, &total);
    ASSERT_NE(m, nullptr);
    std::vector<Row> rows = rows_of(m);
    ASSERT_GT(total, 0);
    ASSERT_EQ(rows.size(), (size_t)total + 4);
    EXPECT_TRUE(rows[0].header);
    EXPECT_EQ(rows[0].text, "Attributes:");
    for (long i = 1; i <= total; i++) {
        EXPECT_FALSE(rows[i].header);
        EXPECT_EQ(rows[i].id, i);
        EXPECT_TRUE(object_attr_usercanset(box, gensym(rows[i].text.c_str()))) << rows[i].text;
        if (i > 1) {
            EXPECT_LT(std::strcmp(rows[i - 1].text.c_str(), rows[i].text.c_str()), 0);
        }
    }
    EXPECT_TRUE(rows[total + 1].header);
    EXPECT_EQ(rows[total + 1].text, "Actions:");
    EXPECT_EQ(rows[total + 2].text, "Open viewtestbox Help File");
    EXPECT_EQ(rows[total + 2].id, total + 1);
    EXPECT_EQ(rows[total + 3].text, "Open viewtestbox Reference");
    EXPECT_EQ(rows[total + 3].id, total + 2);
    jpopupmenu_destroy(m);

    // With Option the attributes that can only be read join them.
    long all = -1;
    m = quickref_inletmenu_build(box, 3, 1, &all);
    EXPECT_GE(all, total);
    jpopupmenu_destroy(m);
}

TEST(InletMenu, ABoxWithoutAnObjectGetsNoMenu)
{
    long total = -1;
    EXPECT_EQ(quickref_inletmenu_build(nullptr, 0, 0, &total), nullptr);
    EXPECT_EQ(total, 0);
}

}  // namespace
