// menus_bench.cpp: opening a 200-item menu of the bar (each item asks its
// receiver whether it is enabled, then the toolkit menu is built) beside
// building that toolkit menu directly; and filling a Window menu of 100
// windows beside sorting 100 titles and adding 100 items.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/kiv_internal.h"
#include "kiv/attr_access.h"
#include "kiv/attributes.h"
#include "kiv/object_attributes.h"
#include "same_run.h"
#include "shell/menu_commands.h"
#include "shell/native_menus.h"

namespace {

// Times the two ways a menu gets its items, from commands and from open windows, each in turns
// with the bare toolkit work. Small classes registered here stand in for the application: a
// receiver bound to a symbol, which the commands name, and window owners whose state is published
// as attributes. Both classes are made once per process, on first use. Each benchmark sets up its
// objects outside the timed passes, runs both sides through same_run, and marks itself failed when
// ours takes more than 5 times the reference.
constexpr int kItems = 200;
constexpr int kWindows = 100;

t_symbol* S(const char* s) { return gensym(s); }

// The receiver of the menu's commands: every command is enabled.
struct Answerer {
    t_object ob;
};

// The answer goes back through the pointer, not as a return value. Such a pointer argument can't
// come from an ordinary typed message, hence A_CANT where the method is added.
void answer_update(Answerer*, t_symbol*, long* answer) { *answer = 1; }

t_object* answerer()
{
    // A static's initialiser runs once, so repeated calls neither register the class again nor
    // make a second receiver.
    static t_object* x = [] {
        t_class* c = class_new("menubench_receiver", nullptr, nullptr, (long)sizeof(Answerer),
                               nullptr, 0);
        class_addmethod(c, (method)answer_update, "updatecommand", A_CANT, 0);
        class_register(S("nobox"), c);
        auto* o = (t_object*)object_alloc(c);
        // Commands name their receiver by symbol, so the object has to be bound to that symbol
        // before a menu asks whether its items are enabled.
        S("menubench_receiver")->thing = o;
        return o;
    }();
    return x;
}

// A window owner as the Window menu reads it: a title, listed and visible.
struct Owner {
    // Has to stay the first field, because an Owner is passed around as a t_object pointer.
    t_object ob;
    t_symbol* title;
    char listwindow;
    char visible;
};

t_class* owner_class()
{
    static t_class* c = [] {
        t_class* k = class_new("menubench_owner", nullptr, nullptr, (long)sizeof(Owner), nullptr, 0);
        // Each attribute reads its field straight from the object at this offset, so the type
        // named here must agree with the field's: a symbol pointer for the title, one byte for
        // each flag.
        class_addattr(k, attr_offset_new("title", S("symbol"), 0, nullptr, nullptr,
                                         (long)offsetof(Owner, title)));
        class_addattr(k, attr_offset_new("listwindow", S("char"), 0, nullptr, nullptr,
                                         (long)offsetof(Owner, listwindow)));
        class_addattr(k, attr_offset_new("visible", S("char"), 0, nullptr, nullptr,
                                         (long)offsetof(Owner, visible)));
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// Spreads the labels out of order without repeats: 0, 1, 2 give 0, 919, 838. As 7919 shares no
// factor with 1000, no number recurs within the first 1,000 items.
std::string label(int i) { return "Item number " + std::to_string((i * 7919) % 1000); }

void BM_OpenA200ItemMenu(benchmark::State& state)
{
    m_obj_init();
    // Called for its effect: the receiver must exist before the menu is opened.
    answerer();
    std::vector<t_atom> names(kItems);
    for (int i = 0; i < kItems; i++) {
        std::string message = "menubench_" + std::to_string(i);
        jcommand_new(S(message.c_str()), S(label(i).c_str()), S("menubench_receiver"), nullptr,
                     nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr,
                     nullptr, 0, nullptr);
        atom_setsym(&names[(size_t)i], S(message.c_str()));
    }
    auto* menu = (t_jmenu*)jmenu_new(S("menubench_menu"), S("Bench"), nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, 0, kItems, names.data());
    KivMenuModel model;
    model.menus.push_back(menu->native);
    model.addItemsWithCommands(menu->native);
    same_run::Figures f;
    for (auto _ : state) {
        f = same_run::in_turns(
            15,
            [&] {
                return same_run::timed([&] {
                    juce::PopupMenu m = model.getMenuForIndex(0, "Bench");
                    benchmark::DoNotOptimize(m.getNumItems());
                });
            },
            [&] {
                return same_run::timed([&] {
                    juce::PopupMenu m;
                    for (int i = 0; i < kItems; i++)
                        m.addItem(4353 + i, label(i), true, false);
                    // The copy is timed as well, so the reference pays for building the item list
                    // and for duplicating it once.
                    juce::PopupMenu copy = m;
                    benchmark::DoNotOptimize(copy.getNumItems());
                });
            });
    }
    state.counters["ours_us"] = f.ours * 1e6;
    state.counters["direct_us"] = f.reference * 1e6;
    state.counters["ratio"] = f.ratio();
    // SkipWithError marks the run as failed but does not leave the function, so the menu is still
    // freed below.
    if (f.ratio() > 5.0)
        state.SkipWithError("opening the menu takes more than 5 times building it directly");
    object_free(menu);
}
BENCHMARK(BM_OpenA200ItemMenu)->Iterations(1)->Unit(benchmark::kMicrosecond);

void BM_AWindowMenuOf100Windows(benchmark::State& state)
{
    m_obj_init();
    std::vector<t_object*> owners;
    for (int i = 0; i < kWindows; i++) {
        auto* o = (Owner*)object_alloc(owner_class());
        // 37 and 100 share no factor, so the titles use each number from 0 to 99 once, out of
        // order: 0, 37, 74, 11. Both sides therefore have real sorting to do.
        o->title = S(("Patcher " + std::to_string((i * 37) % kWindows)).c_str());
        o->listwindow = o->visible = 1;
        owners.push_back((t_object*)o);
    }
    // Made with no items: the timed passes fill it, and they all fill this same menu.
    auto* menu = (t_jmenu*)jmenu_new(S("menubench_windows"), S("Window"), nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr);
    t_jcommand* cmd = jcommand_new(S("menubench_window"), S("Windows"), S("kiv"), nullptr,
                                   nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, 0, nullptr);
    same_run::Figures f;
    for (auto _ : state) {
        f = same_run::in_turns(
            15,
            [&] {
                return same_run::timed([&] {
                    interface_listwindows_of((t_object*)menu, (t_object*)cmd, kWindows,
                                             owners.data());
                    benchmark::DoNotOptimize(menu->items->size());
                });
            },
            [&] {
                return same_run::timed([&] {
                    std::vector<std::string> titles;
                    // Titles are read straight from the struct and sorted as plain bytes, which
                    // puts "Patcher 10" before "Patcher 2".
                    for (t_object* o : owners)
                        titles.push_back(((Owner*)o)->title->name);
                    std::sort(titles.begin(), titles.end());
                    juce::PopupMenu m;
                    int id = 4353;
                    for (const auto& t : titles)
                        m.addItem(id++, t);
                    benchmark::DoNotOptimize(m.getNumItems());
                });
            });
    }
    // Every owner is listed and visible, so all 100 must appear. Since the passes share one menu,
    // this also catches a fill that adds to the previous list instead of replacing it.
    if ((int)menu->items->size() != kWindows)
        state.SkipWithError("the Window menu does not list every window");
    state.counters["ours_us"] = f.ours * 1e6;
    state.counters["direct_us"] = f.reference * 1e6;
    state.counters["ratio"] = f.ratio();
    if (f.ratio() > 5.0)
        state.SkipWithError("the Window menu takes more than 5 times sorting and adding");
    // The menu goes first, while the command and the owners it was filled from still exist.
    object_free(menu);
    object_free(cmd);
    for (t_object* o : owners)
        object_free(o);
}
BENCHMARK(BM_AWindowMenuOf100Windows)->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace
