// listbox_toolkit.h: the toolkit's list box and table list box with the
// model calls JUCE 7 does not make: the model hears the navigation keys
// before the list does and every key the list leaves, may have all keys
// ignored, paints behind the rows, and (for tables) hears the pointer enter,
// move in and leave each cell.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KivListBoxModel : public juce::ListBoxModel {
public:
    // Offered each navigation key (arrows up and down, home, end, page up
    // and down) before the list handles it, and every key the list leaves;
    // true when the key was used.
    virtual bool otherKeyPressed(const juce::KeyPress& key, int lastRowSelected);
    // True makes the list ignore every key, so they go on to its parents.
    virtual bool ignoreAllKeyPresses();
    // Paints behind the rows, over the list's background colour.
    virtual void paintBackground(juce::Graphics& g, int x, int y, int width, int height);
};

class KivListBox : public juce::ListBox {
public:
    explicit KivListBox(const juce::String& name = {}, KivListBoxModel* model = nullptr);

    bool keyPressed(const juce::KeyPress& key) override;
    bool keyStateChanged(bool isKeyDown) override;
    void paint(juce::Graphics& g) override;
    void colourChanged() override;

private:
    KivListBoxModel* extendedModel() const;
};

class KivTableListBoxModel : public juce::TableListBoxModel {
public:
    // As in KivListBoxModel.
    virtual bool otherKeyPressed(const juce::KeyPress& key, int lastRowSelected);
    virtual bool ignoreAllKeyPresses();
    virtual void paintBackground(juce::Graphics& g, int x, int y, int width, int height);
    // The pointer over the cells, the event relative to the table: it
    // entered a cell, moved within it, left it. A cell left is told before
    // the next one entered; an entry is not followed by a move to the same
    // point.
    virtual void mouseEnteredCell(int row, int columnId, const juce::MouseEvent& e);
    virtual void mouseExitedCell(int row, int columnId, const juce::MouseEvent& e);
    virtual void mouseMovedInCell(int row, int columnId, const juce::MouseEvent& e);
};

class KivTableListBox : public juce::TableListBox {
public:
    explicit KivTableListBox(const juce::String& name = {}, KivTableListBoxModel* model = nullptr);
    ~KivTableListBox() override;

    bool keyPressed(const juce::KeyPress& key) override;
    bool keyStateChanged(bool isKeyDown) override;
    void paint(juce::Graphics& g) override;
    void colourChanged() override;

private:
    // The cell at a point of the table: false over the column header, the
    // scroll bars, past the last row or beside the columns.
    bool cellAt(juce::Point<int> position, int& row, int& columnId) const;

    // Hears the pointer over the table and everything in it (rows, cell
    // components), as JUCE 7 tells the table nothing of cells.
    struct CellWatcher : juce::MouseListener {
        explicit CellWatcher(KivTableListBox& t) : table(t) {}
        void mouseEnter(const juce::MouseEvent& e) override;
        void mouseMove(const juce::MouseEvent& e) override;
        void mouseExit(const juce::MouseEvent& e) override;
        KivTableListBox& table;
    };
    enum class Pointer { entered, moved, left };

    KivTableListBoxModel* extendedModel() const;
    void pointerEvent(const juce::MouseEvent& e, Pointer what);

    CellWatcher watcher{*this};
    // The cell under the pointer as last told, and where in the table.
    int hoverRow = -1;
    int hoverColumn = 0;
    juce::Point<int> hoverAt;
};
