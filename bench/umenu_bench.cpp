// umenu_bench.cpp: the pop-up menu's filling and painting, each against the
// least work that gives the same result, in the same run: `populate` of a
// tree of 5,000 files two folders deep, plain and with a type list, against a
// walk of the same tree with path_openfolder that lists the same names; and
// 1,000 menus whose texts must be fitted, painted warm through a view into an
// image, against drawing the same boxes and their final texts with the
// toolkit's Graphics. The menus come from their bundle, found by name as a
// box finds it. The paint needs a display (make bench runs it under Xvfb).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "kernel/creation_internal.h"
#include "kiv/jgraphics.h"
#include "kiv/kernel.h"
#include "kiv/pathlists.h"
#include "same_run.h"
#include "view/patcher_component.h"
#include "view_patchers.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

const int kRounds = 7;

bool menus_available()
{
    static bool ok = [] {
        if (path_addnamed(PATHLIST_SEARCH, KIV_PLUGINS_DIR, 0, 0))
            return false;
        nametab_add(S("umenu"), S("skoval"), nullptr);
        return true;
    }();
    return ok;
}

t_object* new_patcher(double w, double h)
{
    auto* p = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr);
    t_rect r{0, 0, w, h};
    jpatcher_set_defrect(p, &r);
    return p;
}

// A menu box from attribute settings ("@name value ..."), or null.
t_object* add_menu(t_object* p, const char* id, double x, double y, double w, double h,
                   const std::string& attrs)
{
    t_dictionary* d = dictionary_new();
    long ac = 0;
    t_atom* av = nullptr;
    atom_setparse(&ac, &av, attrs.c_str());
    attr_args_dictionary(d, (short)ac, av);
    if (av)
        sysmem_freeptr(av);
    dictionary_appendsym(d, S("kivclass"), S("umenu"));
    dictionary_appendsym(d, S("id"), S(id));
    t_atom rect[4];
    atom_setfloat(rect, x);
    atom_setfloat(rect + 1, y);
    atom_setfloat(rect + 2, w);
    atom_setfloat(rect + 3, h);
    dictionary_appendatoms(d, S("patching_rect"), 4, rect);
    t_atom a, rv;
    atom_setobj(&a, d);
    atom_setobj(&rv, nullptr);
    jpatcher_newobject(p, S("newobject"), 1, &a, &rv);
    object_free(d);
    t_object* box = (t_object*)atom_getobj(&rv);
    return box && object_classname(box) == S("umenu") ? box : nullptr;
}

// ---- filling ----

// 10 folders of 10 folders of 50 files, under the system's temporary folder.
struct Tree {
    Tree()
    {
        char pattern[] = "/tmp/kivumenuXXXXXX";
        if (!mkdtemp(pattern))
            return;
        root = pattern;
        for (int a = 0; a < 10; a++) {
            std::string top = root + "/d" + std::to_string(a);
            mkdir(top.c_str(), 0755);
            for (int b = 0; b < 10; b++) {
                std::string sub = top + "/s" + std::to_string(b);
                mkdir(sub.c_str(), 0755);
                for (int f = 0; f < 50; f++) {
                    char name[32];
                    snprintf(name, sizeof name, "/f%02d.txt", f);
                    if (FILE* out = fopen((sub + name).c_str(), "w"))
                        fclose(out);
                }
            }
        }
    }
    ~Tree()
    {
        if (!root.empty())
            nftw(root.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS);
    }
    static int remove_one(const char* p, const struct stat*, int, struct FTW*) { return remove(p); }
    std::string root;
};

// The names a menu of the folder lists at that depth, by the folder calls
// alone.
void walk(short folder, const std::string& pathname, const std::string& relative, long level,
          long depth, std::vector<std::string>* names)
{
    t_folderstate* state = path_openfolder(folder);
    if (!state)
        return;
    char name[PATH_NAME_SIZE];
    t_fourcc type = 0;
    while (path_foldernextfile(state, &type, name, 0)) {
        names->push_back(relative + name);
        if (type != KIV_FOURCC('f', 'o', 'l', 'd') || level + 1 > depth)
            continue;
        std::string sub = pathname + name + "/";
        short id = 0;
        char leaf[PATH_NAME_SIZE];
        if (!path_frompathname(sub.c_str(), &id, leaf))
            walk(id, sub, relative + name + "/", level + 1, depth, names);
    }
    path_closefolder(state);
}

void populate_against_walk(benchmark::State& state, const char* types, double limit)
{
    if (!menus_available()) {
        state.SkipWithError("no extensions folder");
        return;
    }
    Tree tree;
    t_object* p = new_patcher(400, 300);
    std::string attrs = "@depth 2";
    if (*types)
        attrs += std::string(" @types ") + types;
    t_object* m = add_menu(p, "menu", 20, 20, 100, 20, attrs);
    if (tree.root.empty() || !m) {
        state.SkipWithError(m ? "no temporary tree" : "no umenu bundle");
        object_free(p);
        return;
    }
    object_attr_setsym(m, S("prefix"), S(tree.root.c_str()));
    std::string prefix = object_attr_getsym(m, S("prefix"))->name;
    short folder = 0;
    char leaf[PATH_NAME_SIZE];
    path_frompathname(prefix.c_str(), &folder, leaf);
    std::vector<std::string> names;
    same_run::Figures f;
    for (auto _ : state) {
        f = same_run::in_turns(
            kRounds,
            [&] { return same_run::timed([&] { typedmess(m, S("populate"), 0, nullptr); }); },
            [&] {
                return same_run::timed([&] {
                    names.clear();
                    walk(folder, prefix, "", 0, 2, &names);
                    benchmark::DoNotOptimize(names.data());
                });
            });
    }
    state.counters["populate_ms"] = f.ours * 1e3;
    state.counters["walk_ms"] = f.reference * 1e3;
    state.counters["ratio"] = f.ratio();
    state.counters["names"] = (double)names.size();
    object_free(p);
    if (names.size() < 5000)
        state.SkipWithError("the walk found fewer than 5,000 names");
    else if (f.ratio() > limit)
        state.SkipWithError("populate takes more than its limit times the folder walk");
}

void BM_Umenu_PopulateAgainstAFolderWalk(benchmark::State& state)
{
    populate_against_walk(state, "", 3.0);
}
BENCHMARK(BM_Umenu_PopulateAgainstAFolderWalk)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Umenu_PopulateWithTypesAgainstAFolderWalk(benchmark::State& state)
{
    populate_against_walk(state, "TEXT", 8.0);
}
BENCHMARK(BM_Umenu_PopulateWithTypesAgainstAFolderWalk)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// ---- painting ----

constexpr int kMenus = 1000, kColumns = 25;
constexpr double kW = 100, kStepX = 110, kStepY = 30;

std::string text_of(int i) { return "Menu item number " + std::to_string(i) + " with a long name"; }

// The text a menu shows of `text` cut from the middle to fit `width`, as the
// measures of the box's font give it: the first of n = N, N - 1, ... code
// points that fits (the texts here are ASCII).
std::string fitted(t_jfont* font, const std::string& text, double width)
{
    long N = (long)text.size();
    for (long n = N; n >= 4; n--) {
        std::string c = text;
        if (n < N) {
            long k = n / 2;
            c = text.substr(0, (size_t)(k - 1)) + ".." + text.substr((size_t)(N - (n - k - 1)));
        }
        double w = 0, h = 0;
        jfont_text_measure(font, c.c_str(), &w, &h);
        if (w < width)
            return c;
    }
    return text.substr(0, 2);
}

struct Place {
    double x, y;
};
Place place(int i) { return {20 + (i % kColumns) * kStepX, 20 + (i / kColumns) * kStepY}; }

void paint_whole(t_object* v)
{
    PatcherComponent* c = patcherview_record(v)->canvas;
    juce::Image image(juce::Image::ARGB, c->getWidth(), c->getHeight(), true);
    juce::Graphics g(image);
    c->paintEntireComponent(g, false);
}

// The same boxes drawn directly: body, frame, the arrow's two triangles and
// the final text.
void paint_direct(const std::vector<std::string>& texts, double h, int width, int height)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::white);
    g.setFont(juce::Font("Liberation Sans", 12.0f, juce::Font::plain));
    for (int i = 0; i < kMenus; i++) {
        Place p = place(i);
        juce::Rectangle<float> r((float)p.x, (float)p.y, (float)kW, (float)h);
        g.setColour(juce::Colours::white);
        g.fillRoundedRectangle(r, 8.0f);
        g.setColour(juce::Colours::grey);
        g.drawRoundedRectangle(r.reduced(1.0f), 8.0f, 2.0f);
        float c = (float)(p.x + kW - h / 2 - 2), m = (float)(p.y + h / 2);
        juce::Path arrow;
        arrow.addTriangle(c - 3, m - 2, c + 3, m - 2, c, m - 6);
        arrow.addTriangle(c - 3, m + 2, c + 3, m + 2, c, m + 6);
        g.setColour(juce::Colours::darkgrey);
        g.fillPath(arrow);
        g.drawText(texts[(size_t)i],
                   juce::Rectangle<float>((float)p.x + 3.8f, (float)p.y,
                                          (float)(kW - h - 2 - 6), (float)h),
                   juce::Justification::centredLeft, true);
    }
}

void BM_Umenu_PaintFittedMenusAgainstDrawingTheirTexts(benchmark::State& state)
{
    if (!viewbench_setup() || !menus_available()) {
        state.SkipWithError("needs a display and the extensions folder");
        return;
    }
    int rows = (kMenus + kColumns - 1) / kColumns;
    int width = (int)(40 + kColumns * kStepX), height = (int)(40 + rows * kStepY);
    t_object* p = new_patcher(width, height);
    std::vector<t_object*> menus;
    for (int i = 0; i < kMenus; i++) {
        Place at = place(i);
        std::string id = "m" + std::to_string(i);
        t_object* m = add_menu(p, id.c_str(), at.x, at.y, kW, 20,
                               "@truncate 2 @items \"" + text_of(i) + "\"");
        if (!m)
            break;
        menus.push_back(m);
    }
    if ((int)menus.size() < kMenus) {
        state.SkipWithError("no umenu bundle");
        object_free(p);
        return;
    }
    t_object* v = viewbench_show(p);
    paint_whole(v);
    // Every round paints every menu: none is kept as an image of its last paint.
    for (t_object* m : menus)
        object_attr_setchar(m, S("useimagebuffer"), 0);
    t_rect r{0, 0, 0, 0};
    jbox_get_patching_rect(menus[0], &r);
    t_jfont* font = jbox_createfont(menus[0]);
    std::vector<std::string> texts;
    for (int i = 0; i < kMenus; i++)
        texts.push_back(fitted(font, text_of(i), kW - r.height - 2 - 6));
    jfont_destroy(font);
    same_run::Figures f;
    for (auto _ : state) {
        paint_whole(v);
        f = same_run::in_turns(
            kRounds, [&] { return same_run::timed([&] { paint_whole(v); }); },
            [&] { return same_run::timed([&] { paint_direct(texts, r.height, width, height); }); });
    }
    state.counters["paint_ms"] = f.ours * 1e3;
    state.counters["direct_ms"] = f.reference * 1e3;
    state.counters["ratio"] = f.ratio();
    object_free(v);
    object_free(p);
    if (f.ratio() > 5.0)
        state.SkipWithError("painting fitted menus takes more than 5 times drawing their texts");
}
BENCHMARK(BM_Umenu_PaintFittedMenusAgainstDrawingTheirTexts)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
