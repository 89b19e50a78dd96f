// listbox_fixture.cpp: the test models and the shown list.

#include "dataview/listbox_fixture.h"

#include "kiv/symbols.h"
#include "windows/window_fixture.h"

namespace {

// Joins the parts with single spaces, so "selected", section "a" and row 3 give "selected a 3".
// heardOf relies on the space that follows the leading word.
std::string row_note(const char* what, const std::string& section, int row)
{
    return std::string(what) + " " + section + " " + std::to_string(row);
}

std::string cell_note(const char* what, const std::string& section, int row, int column)
{
    return row_note(what, section, row) + " " + std::to_string(column);
}

}  // namespace

// Returns, in logged order, the lines that begin with word as a whole word: "selected a" finds
// "selected a 3" but not "selected ab 3". A line equal to word also counts.
std::vector<std::string> TestSections::heardOf(const std::string& word) const
{
    std::vector<std::string> lines;
    for (const auto& line : heard)
        if (line.compare(0, word.size(), word) == 0 &&
            (line.size() == word.size() || line[word.size()] == ' '))
            lines.push_back(line);
    return lines;
}

// Compares key codes only, so modifiers don't show in the name: shift with the up key is still
// "up".
std::string key_name(const juce::KeyPress& key)
{
    if (key.isKeyCode(juce::KeyPress::upKey))
        return "up";
    if (key.isKeyCode(juce::KeyPress::downKey))
        return "down";
    if (key.isKeyCode(juce::KeyPress::homeKey))
        return "home";
    if (key.isKeyCode(juce::KeyPress::endKey))
        return "end";
    if (key.isKeyCode(juce::KeyPress::pageUpKey))
        return "pageup";
    if (key.isKeyCode(juce::KeyPress::pageDownKey))
        return "pagedown";
    if (key.isKeyCode(juce::KeyPress::deleteKey))
        return "delete";
    if (key.isKeyCode(juce::KeyPress::returnKey))
        return "return";
    // Other keys are named by their text character. A KeyPress built from a key code alone carries
    // none and gives an empty name.
    return juce::String::charToString(key.getTextCharacter()).toStdString();
}

// Section "a", row 3, column 2 gives "a 3.2"; paintSectionCell draws exactly this text.
juce::String cell_text(const std::string& section, int row, int columnId)
{
    return juce::String(section) + " " + juce::String(row) + "." + juce::String(columnId);
}

// ---- the list model ----

void TestListModel::sectionSetOpen(void* s, bool open)
{
    at(s)->open = open;
    note(std::string("setopen ") + nameOf(s) + (open ? " 1" : " 0"));
}

void TestListModel::sectionSetShowsAll(void* s, bool all)
{
    at(s)->showsAll = all;
    note(std::string("setshowsall ") + nameOf(s) + (all ? " 1" : " 0"));
}

void TestListModel::getSectionItem(void* s, int row, juce::Image& icon, juce::String& text,
                                   juce::String& detail)
{
    // All three outputs are references, so icon and detail are cleared too; otherwise the caller
    // would keep whatever they held before.
    icon = juce::Image();
    text = juce::String(nameOf(s)) + " " + juce::String(row);
    detail = {};
}

void TestListModel::sectionItemClicked(void* s, int row, const juce::MouseEvent&)
{
    note(row_note("itemclicked", nameOf(s), row));
}

void TestListModel::sectionItemDoubleClicked(void* s, int row, const juce::MouseEvent&)
{
    note(row_note("itemdoubleclicked", nameOf(s), row));
}

void TestListModel::selectedRowsChangedInSection(void* s, int row)
{
    note(row_note("selected", nameOf(s), row));
}

void TestListModel::drawMoreOrLess(void* s, juce::Graphics& g, int width, int height)
{
    // Logged on each draw, so the number of these lines depends on how often the list repaints.
    // The base class still does the drawing.
    note("moreorless " + nameOf(s) + " " + getSectionHeaderShowMoreText(s).toStdString());
    HierarchicalListBoxModel::drawMoreOrLess(s, g, width, height);
}

juce::Component* TestListModel::refreshComponentForSectionRow(void* s, int row, bool,
                                                              juce::Component* existing)
{
    // Each item of the section named "components" carries one.
    if (nameOf(s) != "components") {
        // The component passed in is this method's to reuse or delete. Other sections carry none,
        // so it goes here; deleting null does nothing.
        delete existing;
        return nullptr;
    }
    if (!existing) {
        existing = new juce::Component();
        // Lets clicks fall through to the row beneath, so that the item still receives them.
        existing->setInterceptsMouseClicks(false, false);
    }
    // Set on reuse as well, since the component may have served another row before.
    existing->setName("item " + juce::String(row));
    return existing;
}

// Logs the key whatever the answer, for example "key up 3"; useOtherKeys lets a test choose what
// the list is told.
bool TestListModel::otherKeyPressed(const juce::KeyPress& key, int lastRowSelected)
{
    note("key " + key_name(key) + " " + std::to_string(lastRowSelected));
    return useOtherKeys;
}

// Range ends are exclusive: rows 0, 1, 2 and 5 of section "a" give "a 0-3 5-6". An empty set gives
// the name alone.
juce::String TestListModel::getSectionDragSourceDescription(void* s,
                                                            const juce::SparseSet<int>& rows)
{
    juce::String text(nameOf(s));
    for (int i = 0; i < rows.getNumRanges(); i++)
        text << " " << rows.getRange(i).getStart() << "-" << rows.getRange(i).getEnd();
    return text;
}

// ---- the table model ----

void TestTableModel::sectionSetOpen(void* s, bool open)
{
    at(s)->open = open;
    note(std::string("setopen ") + nameOf(s) + (open ? " 1" : " 0"));
}

void TestTableModel::sectionSetShowsAll(void* s, bool all)
{
    at(s)->showsAll = all;
    note(std::string("setshowsall ") + nameOf(s) + (all ? " 1" : " 0"));
}

void TestTableModel::paintSectionCell(juce::Graphics& g, void* s, int row, int columnId,
                                      int width, int height, bool)
{
    g.setColour(juce::Colours::black);
    g.setFont(15.f);
    // Leaves 4 pixels free on either side, so a cell 100 wide has 92 for text; longer text ends in
    // an ellipsis.
    g.drawText(cell_text(nameOf(s), row, columnId), 4, 0, width - 8, height,
               juce::Justification::centredLeft, true);
}

void TestTableModel::paintSectionRowBackground(juce::Graphics& g, void* s, int row, int, int,
                                               bool selected)
{
    g.fillAll(getSectionItemBackgroundColour(s, row, selected));
}

juce::Component* TestTableModel::refreshComponentForSectionCell(void* s, int row, int columnId,
                                                                bool, juce::Component* existing)
{
    // Records what the table offered for reuse, null included, then hands it back unchanged. No
    // component is created or deleted here, and the recorded pointers keep nothing alive, so use
    // them for comparison.
    existingSeen.push_back(existing);
    note(cell_note("refresh", nameOf(s), row, columnId));
    return existing;
}

void TestTableModel::sectionCellClicked(void* s, int row, int columnId, const juce::MouseEvent&)
{
    note(cell_note("cellclicked", nameOf(s), row, columnId));
}

void TestTableModel::mouseEnteredSectionCell(void* s, int row, int columnId,
                                             const juce::MouseEvent&)
{
    note(cell_note("entered", nameOf(s), row, columnId));
}

void TestTableModel::mouseExitedSectionCell(void* s, int row, int columnId,
                                            const juce::MouseEvent&)
{
    note(cell_note("exited", nameOf(s), row, columnId));
}

void TestTableModel::mouseMovedInSectionCell(void* s, int row, int columnId,
                                             const juce::MouseEvent&)
{
    note(cell_note("moved", nameOf(s), row, columnId));
}

void TestTableModel::paintBackground(juce::Graphics& g, int x, int y, int width, int height)
{
    note("background " + std::to_string(x) + " " + std::to_string(y) + " " +
         std::to_string(width) + " " + std::to_string(height));
    g.setColour(background);
    g.fillRect(x, y, width, height);
}

void TestTableModel::returnKeyPressedInSection(void* s, int row)
{
    note(row_note("return", nameOf(s), row));
}

void TestTableModel::deleteKeyPressedInSection(void* s, int row)
{
    note(row_note("delete", nameOf(s), row));
}

bool TestTableModel::otherKeyPressedInSection(const juce::KeyPress& key, void* s, int row)
{
    // The temporary string lasts until the whole statement ends, so its c_str() stays valid inside
    // row_note. The line reads "key up a 3", with the section that the list model's key line
    // lacks.
    note(row_note(("key " + key_name(key)).c_str(), nameOf(s), row));
    return useOtherKeys;
}

bool TestTableModel::keyPressedWhenNothingSelected(const juce::KeyPress& key)
{
    note("nothingselected " + key_name(key));
    return useOtherKeys;
}

void TestTableModel::selectedRowsChangedInSection(void* s, int row)
{
    note(row_note("selected", nameOf(s), row));
}

int TestTableModel::getColumnAutoSizeWidthForSection(void* s, int columnId)
{
    // Makes the width traceable to its section and column: 5 items and column 2 give 52. Column
    // ids below 10 keep the two parts distinct.
    return at(s)->items * 10 + columnId;
}

// ---- the shown list ----

ShownList::~ShownList()
{
    // The view deletes the list, which may ask its model as it goes.
    if (view)
        object_free(view);
    // Cleared so that destructors running after this body don't find a pointer to the freed
    // object.
    view = nullptr;
}

void ShownList::show(juce::Component* list)
{
    p.box("list", 10, 10, 300, 240, juce::Colours::white);
    openView(false);
    // A fatal assertion inside openView returns only from openView, so the failure has to be
    // checked before view is used.
    ASSERT_FALSE(HasFatalFailure());
    object_method(view, gensym("setcontainedcomponent"), p.byid("list"), list);
    ASSERT_TRUE(pump_until([&] { return list->isShowing(); }));
    // Tests give coordinates within the list, so it must fill the 300 by 240 box exactly.
    ASSERT_EQ(list->getLocalBounds(), juce::Rectangle<int>(0, 0, 300, 240));
}

// Converts a point local to c into the coordinates of the window's top component, which the mouse
// events use.
juce::Point<float> ShownList::on(juce::Component* c, int x, int y)
{
    return peer()->getComponent().getLocalPoint(c, juce::Point<int>(x, y)).toFloat();
}

void ShownList::click(juce::Component* c, int x, int y)
{
    const juce::Point<float> at = on(c, x, y);
    // Brings the pointer to the spot with no button down before the press and release.
    mouse(at, {}, 0);
    mouse(at, {}, juce::ModifierKeys::leftButtonModifier);
    mouse(at, {}, 0);
    // Moves time on so that the next click isn't taken as the second half of a double click.
    time += 1000;
}

void ShownList::doubleClick(juce::Component* c, int x, int y)
{
    const juce::Point<float> at = on(c, x, y);
    mouse(at, {}, 0);
    mouse(at, {}, juce::ModifierKeys::leftButtonModifier);
    mouse(at, {}, 0);
    // The second press comes at the same point, before time is moved on, so the two count as one
    // double click.
    mouse(at, {}, juce::ModifierKeys::leftButtonModifier);
    mouse(at, {}, 0);
    time += 1000;
}

void ShownList::hover(juce::Component* c, int x, int y) { mouse(on(c, x, y), {}, 0); }

void ShownList::press(juce::Component* list, const juce::KeyPress& key)
{
    // Focus on a child of the list is enough and is left where it is.
    if (!list->hasKeyboardFocus(true)) {
        list->grabKeyboardFocus();
        // Waits for focus because the key goes to the window, which passes it to the focused
        // component. If focus never comes, the key isn't sent.
        ASSERT_TRUE(pump_until([&] { return list->hasKeyboardFocus(true); }));
    }
    peer()->handleKeyPress(key);
}
