// toolwindow_fixture.cpp: the tool windows' shared fixture.

#include "loader/toolwindow_fixture.h"

#include <algorithm>

#include "dataview/dataview_view_fixture.h"
#include "files/fileformats_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/fileformats.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/loader.h"
#include "kiv/objects.h"
#include "loader/dependencies_internal.h"
#include "loader/xpcoll_internal.h"
#include "support/kept_classes.h"
#include "support/queue_drain.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// Event times go on from test to test: the toolkit remembers the last click,
// and a click at the same time and place would count as its second.
juce::int64 s_event_time = 0;

// Stands in for the application's own handler and only notes the call. The path number is narrowed
// to a short, and a null name is kept as an empty text.
void workspace_revealinfinder(t_object*, long path, const char* name)
{
    revealed().emplace_back((short)path, name ? name : "");
}

void* workspace_new() { return object_alloc(class_findbyname(S("nobox"), S("workspace"))); }

void register_workspace()
{
    // The class is registered once for the whole run, as the static keeps the result. Later tests
    // just check that it succeeded.
    static bool done = [] {
        t_class* c = test_keepclass(class_new("workspace", (method)workspace_new, nullptr,
                                              (long)sizeof(t_object), nullptr, 0, 0));
        class_addmethod(c, (method)workspace_revealinfinder, "revealinfinder", A_CANT, 0);
        return class_register(S("nobox"), c) == 0;
    }();
    EXPECT_TRUE(done);
}

}  // namespace

// One list shared by the whole run, made on first use. SetUp empties it, so a test sees its own
// calls alone.
std::vector<std::pair<short, std::string>>& revealed()
{
    static std::vector<std::pair<short, std::string>> calls;
    return calls;
}

void ToolWindowTest::SetUp()
{
    // The folder fixture comes first, then the classes the windows need, before any patcher is
    // made.
    PatcherFolder::SetUp();
    viewtest_setup();
    // The toolbars the windows name come from the interface file.
    application_menu_bar();
    fileformat_init();
    dependencylist_initclass();
    xpcoll_init();
    register_workspace();
    revealed().clear();
}

void ToolWindowTest::TearDown()
{
    // release() takes the patcher off made_, so the loop ends; the newest goes first. The queue is
    // drained afterwards, so work that freeing them put off runs before the folder fixture ends.
    while (!made_.empty())
        release(made_.back());
    drain_queue();
    PatcherFolder::TearDown();
}

t_object* ToolWindowTest::patcher(const std::vector<std::string>& boxes, const char* name)
{
    std::string text = patcher_text(boxes);
    t_object* p = lowload_jpatcher_frombuffer(text.c_str(), (long)text.size());
    // A text that cannot be read gives null, and nothing is recorded for it.
    if (!p)
        return nullptr;
    jpatcher_setname(p, S(name));
    made_.push_back(p);
    return p;
}

void ToolWindowTest::release(t_object* p)
{
    // A patcher that is not on the list is left alone, so a second release of the same one does
    // nothing. This compares pointers and does not read the patcher.
    auto at = std::find(made_.begin(), made_.end(), p);
    if (at == made_.end())
        return;
    made_.erase(at);
    // The views the test made go first, as their owners free them.
    for (auto v = views_.begin(); v != views_.end();) {
        if (v->first == p) {
            object_free(v->second);
            // erase gives the next place, so the loop steps forward by itself only when nothing
            // was removed.
            v = views_.erase(v);
        } else {
            ++v;
        }
    }
    object_free(p);
}

t_object* ToolWindowTest::view_of(t_object* p)
{
    t_atom a[2];
    atom_setobj(a, p);
    atom_setsym(a + 1, S(""));
    auto* view = (t_object*)object_new_typed(S("nobox"), S("patcherview"), 2, a);
    // Kept together with its patcher, so that release() can free it first.
    if (view)
        views_.emplace_back(p, view);
    return view;
}

t_tooleditor* ToolWindowTest::editor(t_object* p, const char* key)
{
    t_object* found = nullptr;
    // The lookup gives 0 when it finds the key, so any other result means there is no editor.
    if (!p || object_obex_lookup(p, S(key), &found))
        return nullptr;
    return (t_tooleditor*)found;
}

t_object* ToolWindowTest::window_view(t_tooleditor* x)
{
    return x && x->window ? jpatcher_get_firstview(x->window) : nullptr;
}

DataViewComponent* ToolWindowTest::shown_table(t_tooleditor* x)
{
    t_object* view = window_view(x);
    if (!view || !x->viewer)
        return nullptr;
    DataViewComponent* c = nullptr;
    // The table's component may not exist at once, so it is looked up anew in each turn. Null
    // comes back if it never shows.
    pump_until([&] {
        c = component_in(view, x->viewer);
        return c && c->isShowing();
    });
    return c && c->isShowing() ? c : nullptr;
}

std::string ToolWindowTest::cell(t_tooleditor* x, const char* column, long row)
{
    char text[2048];
    jdataview_getcelltext(table(x), S(column), row_ref(row), text, (long)sizeof text);
    return text;
}

std::vector<std::string> ToolWindowTest::column(t_tooleditor* x, const char* name)
{
    std::vector<std::string> texts;
    // Rows count from 1 to n, both included.
    for (long r = 1, n = rows(x); r <= n; r++)
        texts.push_back(cell(x, name, r));
    return texts;
}

void ToolWindowTest::select(t_tooleditor* x, long row)
{
    jdataview_selectcell(table(x), S("name"), row_ref(row));
}

void ToolWindowTest::command(t_tooleditor* x, const char* name)
{
    t_atom rv;
    atom_setlong(&rv, 0);
    // The command goes to the window's view, as a menu or toolbar would send it. Its result is
    // ignored.
    object_method_typed(window_view(x), S(name), 0, nullptr, &rv);
}

long ToolWindowTest::enabled(t_tooleditor* x, const char* name)
{
    // The answer comes back as a pointer-sized value that holds a number, hence the cast through
    // an integer of that size.
    return (long)(t_ptr_int)object_method(window_view(x), S("updatecommand"), S(name));
}

juce::Component* ToolWindowTest::window_of(t_tooleditor* x)
{
    t_object* view = window_view(x);
    if (!view)
        return nullptr;
    PatcherComponent* canvas = rec(view)->canvas;
    // Two waits: first for the canvas to show in a native window, then for the window manager to
    // place it. Positions read before that could still change. If either runs out, the result is
    // null.
    if (!pump_until([&] { return canvas && canvas->isShowing() && canvas->getPeer(); }))
        return nullptr;
    if (!pump_until([&] { return window_placed(canvas->getPeer()); }))
        return nullptr;
    return canvas->getTopLevelComponent();
}

juce::Image ToolWindowTest::picture(DataViewComponent* c)
{
    return c->createComponentSnapshot(c->getLocalBounds(), true, 1.f);
}

juce::Rectangle<int> ToolWindowTest::cell_bounds(t_tooleditor* x, DataViewComponent* c,
                                                 const char* column, long row)
{
    t_jdataview* v = table(x);
    t_jsection* section = nullptr;
    const long index = jdataview_row2id(v, row_ref(row), &section);
    const int id = (int)jdataview_colname2id(v, S(column));
    // The position is relative to the inner table, so it is moved into the component's own
    // coordinates, which click() expects. The size stays as it is.
    juce::Rectangle<int> r = c->getTable()->getSectionCellPosition(section, id, (int)index, true);
    r.setPosition(c->getLocalPoint(c->getTable(), r.getPosition()));
    return r;
}

void ToolWindowTest::click(t_tooleditor* x, DataViewComponent* c, juce::Point<int> at)
{
    t_object* view = window_view(x);
    juce::ComponentPeer* peer = view ? rec(view)->canvas->getPeer() : nullptr;
    ASSERT_NE(peer, nullptr);
    // The native window takes positions relative to its own component, not to the table.
    const juce::Point<float> pos = peer->getComponent().getLocalPoint(c, at).toFloat();
    // A move, a press and a release at the same place.
    for (int buttons : {0, (int)juce::ModifierKeys::leftButtonModifier, 0}) {
        // The toolkit takes the keys from the shared state and the buttons
        // from the event.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys().withFlags(buttons);
        s_event_time += 50;
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, pos,
                               juce::ModifierKeys().withFlags(buttons),
                               juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation, s_event_time);
    }
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    // The long step keeps the next click from counting as the second half of a double-click.
    s_event_time += 1000;
}
