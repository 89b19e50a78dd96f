// dataview_view_bench.cpp: the data view's table component and its sorts, each
// against its plain counterpart in the same run:
// - a frame and then 100 scroll steps down a view of 10,000 rows by 5
//   columns, painted whole into an image, against the toolkit's plain table
//   list box painting the same texts over the same rows; the client
//   messages of a run are counted (needs a display: make bench runs it
//   under Xvfb);
// - a textual and a numeric sort of 10,000 rows against std::stable_sort of
//   the same rows calling the same client functions;
// - the first type-ahead key on 10,000 rows, which builds and sorts the
//   search entries, against building and sorting the entries directly.
//
// Where the time goes: every cell the component paints asks the client for
// its text through the view (the column's name and the row by hash, the
// text by message), its text colour and style, and every row its colour;
// the toolkit draws the text in both. A sort asks two texts or values per
// comparison on both sides; the view's sort is the index map's merge sort,
// which also moves each row's record.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "dataview/dataview_component.h"
#include "dataview/jdataview_internal.h"
#include "kiv/classes.h"
#include "same_run.h"
#include "toolkit/utf8_text.h"
#include "view_patchers.h"

namespace {

constexpr long kRows = 10000;
constexpr int kColumns = 5;
constexpr int kWidth = 600, kHeight = 400;
constexpr int kSteps = 100;
constexpr int kRounds = 7;

// The client: texts "<row>:<column>", values the row's number, and a count
// of the messages it answered.
struct t_benchclient {
    t_object ob;
    long messages;
};

long row_number(void* row) { return (long)(t_ptr_int)row; }

void client_getcelltext(t_benchclient* x, t_symbol* col, void* row, char* text, long size)
{
    x->messages++;
    // A scrambled number, so that a sort has work to do.
    snprintf(text, (size_t)size, "%ld:%s", (row_number(row) * 7919) % kRows, col->name);
}

void client_getcellvalue(t_benchclient* x, t_symbol*, void* row, long* count, t_atom* values)
{
    x->messages++;
    if (*count < 1)
        return;
    atom_setlong(values, (row_number(row) * 7919) % kRows);
    *count = 1;
}

t_class* client_class()
{
    static t_class* c = [] {
        t_class* k = class_new("dvbench_client", nullptr, nullptr, (long)sizeof(t_benchclient),
                               nullptr, 0);
        class_addmethod(k, (method)client_getcelltext, "getcelltext", A_CANT, 0);
        class_addmethod(k, (method)client_getcellvalue, "getcellvalue", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

t_symbol* column_name(int i)
{
    static t_symbol* names[kColumns] = {gensym("alpha"), gensym("beta"), gensym("gamma"),
                                        gensym("delta"), gensym("epsilon")};
    return names[i];
}

// A view of kRows rows and kColumns columns of 110 pixels.
struct BenchView {
    BenchView()
    {
        client = (t_benchclient*)object_alloc(client_class());
        view = jdataview_new();
        jdataview_setclient(view, (t_object*)client);
        for (int i = 0; i < kColumns; i++) {
            t_jcolumn* c = jdataview_addcolumn(view, column_name(i), nullptr);
            jcolumn_setmaxwidth(c, 200);
            jcolumn_setwidth(c, 110);
        }
        for (long r = 1; r <= kRows; r++)
            rows.push_back((void*)(t_ptr_int)r);
        jdataview_addrows(view, kRows, rows.data());
    }
    ~BenchView()
    {
        object_free(view);
        object_free(client);
    }
    // The rows back in their first order.
    void reset()
    {
        jdataview_clear(view);
        jdataview_addrows(view, kRows, rows.data());
    }
    t_benchclient* client;
    t_jdataview* view;
    std::vector<void*> rows;
};

// ---- a frame and scroll steps ----

// The same texts over the same rows, the same stripes and grid lines.
struct PlainModel : juce::TableListBoxModel {
    explicit PlainModel(t_benchclient* c) : client(c) {}
    int getNumRows() override { return (int)kRows; }
    void paintRowBackground(juce::Graphics& g, int row, int, int, bool) override
    {
        g.fillAll(row % 2 ? juce::Colour::greyLevel(0.95f) : juce::Colours::white);
    }
    void paintCell(juce::Graphics& g, int row, int column, int width, int height, bool) override
    {
        char text[2048];
        client_getcelltext(client, column_name(column - 1), (void*)(t_ptr_int)(row + 1), text,
                           sizeof text);
        g.setColour(juce::Colours::black);
        g.setFont(font);
        g.drawText(utf8_string(text), 4, 0, width - 4, height,
                   juce::Justification::centredLeft, true);
        g.setColour(juce::Colours::black.withAlpha(0.2f));
        g.fillRect(width - 1, 0, 1, height);
    }
    t_benchclient* client;
    juce::Font font{14.f};
};

double frames(juce::Component& painted, juce::TableListBox& table, juce::Image& image)
{
    return same_run::timed([&] {
        table.setVerticalPosition(0.0);
        for (int step = 0; step <= kSteps; step++) {
            if (step > 0)
                table.setVerticalPosition((double)step / kSteps);
            juce::Graphics g(image);
            painted.paintEntireComponent(g, false);
        }
    });
}

void BM_DataViewFramesAndScrollSteps(benchmark::State& state)
{
    if (!viewbench_setup()) {
        state.SkipWithError("needs a display");
        return;
    }
    BenchView bench;
    jdataview_patchervis(bench.view, nullptr, nullptr);
    std::unique_ptr<DataViewComponent> ours(
        dynamic_cast<DataViewComponent*>(jdataview_componentforview(bench.view, nullptr)));
    if (!ours) {
        state.SkipWithError("no component");
        return;
    }
    ours->setBounds(0, 0, kWidth, kHeight);
    PlainModel model(bench.client);
    juce::TableListBox plain("plain", &model);
    for (int i = 0; i < kColumns; i++)
        plain.getHeader().addColumn(column_name(i)->name, i + 1, 110);
    plain.setRowHeight(18);
    plain.setBounds(0, 0, kWidth, kHeight);
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    long oursMessages = 0, plainMessages = 0;
    same_run::Figures figures;
    for (auto _ : state)
        figures = same_run::in_turns(
            kRounds,
            [&] {
                const long before = bench.client->messages;
                const double t = frames(*ours, *ours->getTable(), image);
                oursMessages = bench.client->messages - before;
                return t;
            },
            [&] {
                const long before = bench.client->messages;
                const double t = frames(plain, plain, image);
                plainMessages = bench.client->messages - before;
                return t;
            });
    state.counters["dataview_ms"] = figures.ours * 1e3;
    state.counters["plain_ms"] = figures.reference * 1e3;
    state.counters["ratio"] = figures.ratio();
    state.counters["dataview_messages"] = (double)oursMessages;
    state.counters["plain_messages"] = (double)plainMessages;
    ours.reset();
    if (figures.ratio() > 3.0)
        state.SkipWithError("the data view paints more than three times as slowly as a plain table");
}
BENCHMARK(BM_DataViewFramesAndScrollSteps)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- sorts ----

void BM_DataViewSorts(benchmark::State& state)
{
    const bool numeric = state.range(0) != 0;
    BenchView bench;
    t_jcolumn* c = jdataview_getnamedcolumn(bench.view, column_name(1));
    jcolumn_setnumeric(c, numeric ? 1 : 0);
    t_symbol* name = column_name(1);
    t_jdataview* view = bench.view;
    auto textual = [view, name](void* a, void* b) {
        char ta[512], tb[512];
        jdataview_getcelltext(view, name, a, ta, sizeof ta);
        jdataview_getcelltext(view, name, b, tb, sizeof tb);
        return strcasecmp(ta, tb) < 0;
    };
    auto value = [view, name](void* r) {
        t_atom a = {};
        long count = 1;
        jdataview_getcellvalue(view, name, r, &count, &a);
        return count > 0 ? atom_getfloat(&a) : 0.0;
    };
    auto byvalue = [&value](void* a, void* b) { return value(a) < value(b); };
    long oursMessages = 0, stableMessages = 0;
    same_run::Figures figures;
    for (auto _ : state)
        figures = same_run::in_turns(
            kRounds,
            [&] {
                bench.reset();
                const long before = bench.client->messages;
                const double t = same_run::timed([&] { jdataview_sort(view, name, 1); });
                oursMessages = bench.client->messages - before;
                return t;
            },
            [&] {
                std::vector<void*> rows = bench.rows;
                const long before = bench.client->messages;
                const double t = same_run::timed([&] {
                    if (numeric)
                        std::stable_sort(rows.begin(), rows.end(), byvalue);
                    else
                        std::stable_sort(rows.begin(), rows.end(), textual);
                });
                stableMessages = bench.client->messages - before;
                return t;
            });
    state.counters["dataview_ms"] = figures.ours * 1e3;
    state.counters["stable_sort_ms"] = figures.reference * 1e3;
    state.counters["dataview_messages"] = (double)oursMessages;
    state.counters["stable_sort_messages"] = (double)stableMessages;
    state.counters["ratio"] = figures.ratio();
    if (figures.ratio() > 2.0)
        state.SkipWithError("the data view sorts more than twice as slowly as std::stable_sort");
}
BENCHMARK(BM_DataViewSorts)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- the first type-ahead key ----

void BM_DataViewFirstTypeAheadKey(benchmark::State& state)
{
    BenchView bench;
    t_jdataview* view = bench.view;
    t_symbol* name = column_name(0);
    jdataview_setsearchcolumn(view, jdataview_getnamedcolumn(view, name));
    same_run::Figures figures;
    for (auto _ : state)
        figures = same_run::in_turns(
            kRounds,
            [&] {
                jdataview_keynavigate(view, "");
                return same_run::timed([&] { jdataview_keynavigate(view, "5"); });
            },
            [&] {
                return same_run::timed([&] {
                    std::vector<t_ncentry> entries;
                    char text[512];
                    for (void* row : bench.rows) {
                        jdataview_getcelltext(view, name, row, text, sizeof text);
                        t_ncentry e{};
                        for (size_t j = 0; j < sizeof e.text - 1 && text[j]; j++)
                            e.text[j] = (char)std::toupper((unsigned char)text[j]);
                        e.row = row;
                        entries.push_back(e);
                    }
                    std::sort(entries.begin(), entries.end(),
                              [](const t_ncentry& a, const t_ncentry& b) {
                                  return std::strcmp(a.text, b.text) < 0;
                              });
                    benchmark::DoNotOptimize(entries.data());
                });
            });
    jdataview_keynavigate(view, "");
    state.counters["dataview_ms"] = figures.ours * 1e3;
    state.counters["direct_ms"] = figures.reference * 1e3;
    state.counters["ratio"] = figures.ratio();
    if (figures.ratio() > 2.0)
        state.SkipWithError("the first key takes more than twice building the entries directly");
}
BENCHMARK(BM_DataViewFirstTypeAheadKey)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
