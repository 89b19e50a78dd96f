// dataview_cells_fixture.h: what the cell tests share: a client whose cells
// of one column "c" hold atoms and menus and which notes every message it
// is told as a line ("begin 1", "set 1 0.5 0.25 0 1", "end 1", "selected 1"),
// a view of it shown headless or in a window, the cells of its rows, and a
// reader and chooser of the pop-up menus the cells show.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dataview/cell_component.h"
#include "dataview/dataview_view_fixture.h"
#include "kiv/atom_format.h"
#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "support/kept_classes.h"
#include "support/queue_drain.h"
#include "windows/window_fixture.h"

// Atoms of numbers and words: numbers with a point are floats.
inline std::vector<t_atom> atoms_of(std::initializer_list<const char*> words)
{
    std::vector<t_atom> out;
    for (const char* w : words) {
        t_atom a;
        char* end = nullptr;
        const double n = std::strtod(w, &end);
        if (end && *end == 0 && end != w)
            std::string(w).find('.') == std::string::npos ? atom_setlong(&a, (t_atom_long)n)
                                                          : atom_setfloat(&a, n);
        else
            atom_setsym(&a, gensym(w));
        out.push_back(a);
    }
    return out;
}

// Atoms as the client notes them: words, integers and floats as written.
inline std::string words_of(long count, const t_atom* atoms)
{
    std::string line;
    for (long i = 0; i < count; i++) {
        char word[64];
        if (atom_gettype(atoms + i) == A_FLOAT)
            snprintf(word, sizeof word, "%g", (double)atom_getfloat(atoms + i));
        else if (atom_gettype(atoms + i) == A_LONG)
            snprintf(word, sizeof word, "%lld", (long long)atom_getlong(atoms + i));
        else
            snprintf(word, sizeof word, "%s", atom_getsym(atoms + i)->name);
        line += (i ? " " : "") + std::string(*word ? word : "''");
    }
    return line;
}

struct CellScript {
    // The kind and options of every row's cell, unless the row has its own.
    long kind = 0;
    long options = 0;
    std::map<long, std::pair<long, long>> rowKinds;
    // Each row's values; a row without them answers nothing.
    std::map<long, std::vector<t_atom>> values;
    // Answered as the count, beyond the capacity, when not -1.
    long claimedCount = -1;
    struct Menu {
        std::vector<std::string> items;
        std::vector<char> enabled;  // empty: no flags answered
        long checked = -1;
    };
    std::map<long, Menu> menus;
    // Every message told, one line each.
    std::vector<std::string> told;
    // Runs after each line is noted: a test's way of deleting things while
    // the view talks to the client.
    std::function<void(const std::string&)> hearing;
    // Keeps the menu atoms the client hands out.
    std::vector<t_atom> menuAtoms;
};

namespace cellsfixture {

struct t_cellclient {
    t_object ob;
    CellScript* script;
};

inline void tell(t_cellclient* x, const std::string& line)
{
    x->script->told.push_back(line);
    if (x->script->hearing)
        x->script->hearing(line);
}

inline long number(void* row) { return (long)(t_ptr_int)row; }

inline void getcellvalue(t_cellclient* x, t_symbol*, void* row, long* count, t_atom* values)
{
    auto it = x->script->values.find(number(row));
    if (it == x->script->values.end())
        return;
    const long n = std::min<long>(*count, (long)it->second.size());
    for (long i = 0; i < n; i++)
        values[i] = it->second[(size_t)i];
    *count = x->script->claimedCount >= 0 ? x->script->claimedCount : n;
}

inline void setvalue(t_cellclient* x, t_symbol*, void* row, long count, t_atom* values)
{
    x->script->values[number(row)].assign(values, values + count);
    tell(x, "set " + std::to_string(number(row)) + " " + words_of(count, values));
}

inline void getcellmenu(t_cellclient* x, t_symbol*, void* row, long* count, t_atom* items,
                        char** enabled, long* checked)
{
    auto it = x->script->menus.find(number(row));
    if (it == x->script->menus.end())
        return;
    const CellScript::Menu& m = it->second;
    const long n = std::min<long>(*count, (long)m.items.size());
    for (long i = 0; i < n; i++)
        atom_setsym(items + i, gensym(m.items[(size_t)i].c_str()));
    *count = x->script->claimedCount >= 0 ? x->script->claimedCount : n;
    if (!m.enabled.empty()) {
        *enabled = (char*)sysmem_newptr((long)m.enabled.size());
        for (size_t i = 0; i < m.enabled.size(); i++)
            (*enabled)[i] = m.enabled[i];
    }
    *checked = m.checked;
}

inline void rowcomp(t_cellclient* x, t_symbol*, void* row, long* kind, long* options)
{
    auto own = x->script->rowKinds.find(number(row));
    *kind = own != x->script->rowKinds.end() ? own->second.first : x->script->kind;
    *options = own != x->script->rowKinds.end() ? own->second.second : x->script->options;
}

inline void getcelltext(t_cellclient*, t_symbol*, void* row, char* text, long size)
{
    snprintf(text, (size_t)size, "text %ld", number(row));
}

template <int N>
inline void told_cell(t_cellclient* x, t_symbol*, void* row)
{
    static const char* const what[] = {"begin", "end", "selected"};
    tell(x, what[N] + std::string(" ") + std::to_string(number(row)));
}

inline void cellclue(t_cellclient* x, t_symbol*, void* row, const char**, const char**, char*,
                     char*)
{
    tell(x, "clue " + std::to_string(number(row)));
}

inline void getfonttarget(t_cellclient* x, long*, t_atom**, t_object**)
{
    tell(x, "fonttarget");
}

inline t_class* client_class()
{
    static t_class* c = [] {
        t_class* k = test_keepclass(class_new("dvcells_client", nullptr, nullptr,
                                              (long)sizeof(t_cellclient), nullptr, 0));
        class_addmethod(k, (method)getcellvalue, "getcellvalue", A_CANT, 0);
        class_addmethod(k, (method)setvalue, "setvalue", A_CANT, 0);
        class_addmethod(k, (method)getcellmenu, "getcellmenu", A_CANT, 0);
        class_addmethod(k, (method)rowcomp, "rowcomp", A_CANT, 0);
        class_addmethod(k, (method)getcelltext, "getcelltext", A_CANT, 0);
        class_addmethod(k, (method)told_cell<0>, "beginchange", A_CANT, 0);
        class_addmethod(k, (method)told_cell<1>, "endchange", A_CANT, 0);
        class_addmethod(k, (method)told_cell<2>, "selected", A_CANT, 0);
        class_addmethod(k, (method)getfonttarget, "getfonttarget", A_CANT, 0);
        class_addmethod(k, (method)cellclue, "cellclue", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

}  // namespace cellsfixture

// Runs the messages posted so far: a marker posted now runs after them.
inline bool flush_messages()
{
    auto ran = std::make_shared<bool>(false);
    juce::MessageManager::callAsync([ran] { *ran = true; });
    return pump_until([ran] { return *ran; });
}

// A data view of one column "c", 120 wide, whose cells the script makes, in
// the default section of rows 1, 2 and 3.
struct CellView {
    CellView()
    {
        auto* x = (cellsfixture::t_cellclient*)object_alloc(cellsfixture::client_class());
        x->script = &script;
        client = (t_object*)x;
        view = jdataview_new();
        jdataview_setclient(view, client);
        column = jdataview_addcolumn(view, gensym("c"), nullptr);
        jcolumn_setlabel(column, gensym("c"));
        jcolumn_setmaxwidth(column, 1000);
        jcolumn_setwidth(column, 120);
        jcolumn_setrowcomponentmsg(column, gensym("rowcomp"));
        jcolumn_setvaluemsg(column, gensym("setvalue"), gensym("beginchange"),
                            gensym("endchange"));
        section = jdataview_defaultsection(view);
        for (long n = 1; n <= 3; n++)
            jdataview_addrowtosection(view, section, ref(n));
    }
    ~CellView()
    {
        if (view)
            object_free(view);
        if (client)
            object_free(client);
    }
    CellView(const CellView&) = delete;
    CellView& operator=(const CellView&) = delete;

    int columnId() const { return (int)jcolumn_getid(column); }
    // The lines told since the last call.
    std::vector<std::string> heard()
    {
        std::vector<std::string> lines;
        lines.swap(script.told);
        return lines;
    }

    // The lines told that begin with the word, left to be heard.
    std::vector<std::string> toldOf(const std::string& word) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : script.told)
            if (line.compare(0, word.size(), word) == 0)
                lines.push_back(line);
        return lines;
    }

    CellScript script;
    t_object* client = nullptr;
    t_jdataview* view = nullptr;
    t_jcolumn* column = nullptr;
    t_jsection* section = nullptr;
};

// The cell of a row, as its class, or null.
template <class T>
T* cell_of(DataViewComponent* c, CellView& v, int row)
{
    return c ? dynamic_cast<T*>(c->getSectionCellComponent(v.section, v.columnId(), row))
             : nullptr;
}

// Components of the view shown headless, in patcher views of their own.
struct CellsHeadless : ::testing::Test {
    void SetUp() override { drain_queue(); }
    void TearDown() override
    {
        shown.clear();
        cells.reset();
        for (t_object* pv : patcherviews)
            object_free(pv);
        drain_queue();
        // Widgets of cells deleted inside their own notices go on the
        // message loop: run it, so none outlives the test.
        EXPECT_TRUE(flush_messages());
    }
    DataViewComponent* show(int width = 240, int height = 120)
    {
        t_object* pv = p.view();
        patcherviews.push_back(pv);
        jdataview_patchervis(cells->view, pv, nullptr);
        auto* c = dynamic_cast<DataViewComponent*>(jdataview_componentforview(cells->view, pv));
        if (!c)
            return nullptr;
        shown.emplace_back(c);
        c->setBounds(0, 0, width, height);
        c->updateContent();
        return c;
    }
    juce::Image picture(juce::Component* c)
    {
        juce::Image image(juce::Image::ARGB, c->getWidth(), c->getHeight(), true);
        juce::Graphics g(image);
        c->paintEntireComponent(g, false);
        return image;
    }

    ViewPatcher p;
    std::unique_ptr<CellView> cells = std::make_unique<CellView>();
    std::vector<t_object*> patcherviews;
    std::vector<std::unique_ptr<DataViewComponent>> shown;
};

// The view shown in a box of a patcher window, driven through its peer.
struct CellsShown : ShownList {
    ~CellsShown() override { cells.reset(); }
    DataViewComponent* showInWindow()
    {
        p.box("list", 10, 10, 300, 240, juce::Colours::white);
        openView(false);
        if (::testing::Test::HasFatalFailure())
            return nullptr;
        jdataview_patchervis(cells->view, view, p.byid("list"));
        auto* c = dynamic_cast<DataViewComponent*>(jdataview_componentforview(cells->view, view));
        if (!c || !pump_until([&] { return c->isShowing(); }))
            return nullptr;
        c->updateContent();
        return c;
    }
    // A point of a row's cell, from its left and top, in the component.
    juce::Point<int> inCell(DataViewComponent* c, int row, int dx, int dy)
    {
        const juce::Rectangle<int> r =
            c->getTable()->getSectionCellPosition(cells->section, cells->columnId(), row, true);
        return c->getLocalPoint(c->getTable(), r.getPosition()) + juce::Point<int>(dx, dy);
    }
    std::unique_ptr<CellView> cells = std::make_unique<CellView>();
};

// A row of a shown menu: "-" a separator, "(text)" a disabled item,
// "*text" a ticked one, else its text.
inline std::vector<std::string> menu_rows(juce::Component* menu)
{
    std::vector<std::string> rows;
    for (juce::Component* child : menu->getChildren()) {
        auto* h = child->getAccessibilityHandler();
        if (!h)
            continue;
        const std::string title = h->getTitle().toStdString();
        if (title.empty())
            rows.push_back("-");
        else if (h->getRole() != juce::AccessibilityRole::menuItem)
            rows.push_back("(" + title + ")");
        else if (h->getCurrentState().isChecked())
            rows.push_back("*" + title);
        else
            rows.push_back(title);
    }
    return rows;
}

// Reads the first menu that shows, then chooses the item of that text, or
// dismisses the menu when there is none; `during` runs first, inside the
// menu's loop.
struct MenuAnswer : MenuWatcher<MenuAnswer> {
    std::string choose;
    std::function<void()> during;
    std::vector<std::string> rows;
    juce::Rectangle<int> bounds;
    juce::Image image;
    bool shown = false;
    void act(juce::Component* menu)
    {
        shown = true;
        rows = menu_rows(menu);
        bounds = menu->getScreenBounds();
        image = menu->createComponentSnapshot(menu->getLocalBounds());
        juce::Component::SafePointer<juce::Component> still(menu);
        if (during)
            during();
        // What `during` took away may have put the menu away with it.
        if (!still)
            return;
        for (juce::Component* child : menu->getChildren())
            if (auto* h = child->getAccessibilityHandler())
                if (h->getTitle().toStdString() == choose &&
                    h->getActions().invoke(juce::AccessibilityActionType::press))
                    return;
        menu->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    }
};

// The component with the menu it showed drawn over it where it stood, in
// a margin round both, for a person to judge the menu's place.
inline juce::Image with_menu(juce::Component* c, const MenuAnswer& menu)
{
    const juce::Rectangle<int> mine = c->getScreenBounds();
    const juce::Rectangle<int> all = mine.getUnion(menu.bounds).expanded(10);
    juce::Image image(juce::Image::ARGB, all.getWidth(), all.getHeight(), true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::darkgrey);
    g.drawImageAt(c->createComponentSnapshot(c->getLocalBounds()), mine.getX() - all.getX(),
                  mine.getY() - all.getY());
    if (menu.image.isValid())
        g.drawImageAt(menu.image, menu.bounds.getX() - all.getX(), menu.bounds.getY() - all.getY());
    return image;
}

// Answers the next menu: choose `item`, "" to dismiss it.
inline std::shared_ptr<MenuAnswer> answer_menu(const std::string& item,
                                               std::function<void()> during = {})
{
    auto a = std::make_shared<MenuAnswer>();
    a->choose = item;
    a->during = std::move(during);
    a->post();
    return a;
}
