// dataview_sort.cpp: sorting a data view's sections by a column, as text,
// as numbers or by the client's own comparison, the header's sort column of
// each table component, and the type-ahead search that selects the row
// whose text begins as the user types.

#include "dataview/dataview_component.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "dataview/jdataview_internal.h"
#include "kiv/post.h"
#include "view/view_clock.h"

namespace {

// The one sort record; a sort holds it from its start to its end, so sorts
// never nest.
t_jdv_sortrec s_sort = {nullptr, 1, nullptr, nullptr};
bool s_sorting = false;

// Buffers the comparisons ask texts into.
constexpr long kSortText = 512;
// A burst of typing ends after this long without a key.
constexpr double kTypeAheadPause = 1000;

long compare_text(const char* a, const char* b, bool withCase)
{
    return withCase ? std::strcmp(a, b) : strcasecmp(a, b);
}

// The comparisons answer whether the first row may stay before the second.
long textual(void* a, void* b)
{
    char ta[kSortText], tb[kSortText];
    t_symbol* name = s_sort.column->name;
    jdataview_getcelltext(s_sort.view, name, a, ta, sizeof ta);
    jdataview_getcelltext(s_sort.view, name, b, tb, sizeof tb);
    const long c = compare_text(ta, tb, s_sort.column->casesensitive != 0);
    return s_sort.forwards ? c <= 0 : c >= 0;
}

double value_of(void* row)
{
    t_atom value = {};
    long count = 1;
    if (jdataview_getcellvalue(s_sort.view, s_sort.column->name, row, &count, &value) != 0 ||
        count < 1)
        return 0;
    return atom_getfloat(&value);
}

long numeric(void* a, void* b)
{
    const double va = value_of(a), vb = value_of(b);
    return s_sort.forwards ? vb > va : vb <= va;
}

struct SortHeld {
    SortHeld() { s_sorting = true; }
    ~SortHeld()
    {
        s_sorting = false;
        s_sort = {nullptr, 1, nullptr, nullptr};
    }
};

}  // namespace

// ---- the view's sorts ----

extern "C" void jdataview_sort(t_jdataview* x, t_symbol* colname, long forwards)
{
    t_jcolumn* c = jdataview_getnamedcolumn(x, colname);
    if (!c || !c->sortable)
        return;
    if (s_sorting) {
        object_error((t_object*)x, "sort by %s refused: another sort is running", colname->name);
        return;
    }
    SortHeld held;
    s_sort = {c, (char)(forwards ? 1 : 0), x->client, x};
    const t_jdataview_syms& k = jdataview_syms();
    for (t_jsection* s : x->tables->sections) {
        if (c->customsort) {
            method fn = x->client ? zgetfn(x->client, c->customsort) : nullptr;
            if (!fn)
                continue;
            object_method(x->client, k.sortdata, colname, &s_sort);
            // The client may have let the view or the column go meanwhile.
            if (!c->overridesort && x->client)
                indexmap_sort(s->rows, (t_cmpfn)fn);
        } else {
            indexmap_sort(s->rows, c->numeric ? numeric : textual);
        }
    }
    c->sortdirection = forwards ? 1 : 0;
}

extern "C" void jdataview_sortcolumn(t_jdataview* x, t_symbol* colname, long forwards)
{
    t_jcolumn* c = jdataview_getnamedcolumn(x, colname);
    if (!c)
        return;
    c->sortdirection = forwards ? 1 : 0;
    if (x->tables->components.empty()) {
        x->pendingsortcolumn = c;
        return;
    }
    jdataview_notifycomponents(x, jdataview_syms().sortcolumn, c);
}

extern "C" void jdataview_resort(t_jdataview* x)
{
    if (x)
        jdataview_notifycomponents(x, jdataview_syms().resort, nullptr);
}

extern "C" long jdataview_getsortcolumn(t_jdataview* x)
{
    DataViewDisplay* d = jdataview_componentforview(x, nullptr);
    return d ? d->getSortColumn() : 0;
}

// ---- the header's sort column ----

void DataViewComponent::sortOrderChanged(int columnId, bool forwards)
{
    // The header's notice of an order sortColumn has already sorted by.
    if (awaitingHeaderSort) {
        awaitingHeaderSort = false;
        if (columnId == awaitedSort.first && forwards == awaitedSort.second)
            return;
    }
    sortByHeader(columnId, forwards);
}

void DataViewComponent::sortByHeader(int columnId, bool forwards)
{
    t_jdataview* view = dv();
    if (!view)
        return;
    jdataview_sort(view, nameOf(columnId), forwards ? 1 : 0);
    refresh();
}

void DataViewComponent::sortColumn(int columnId, bool forwards)
{
    if (!table)
        return;
    juce::TableHeaderComponent& header = table->getHeader();
    const int before = header.getSortColumnId();
    const bool wasForwards = header.isSortedForwards();
    header.setSortColumnId(columnId, forwards);
    if (before == columnId && wasForwards == forwards)
        header.reSortTable();
    // The header tells its listeners later, from the message loop: the sort
    // asked of the view is done before the call returns, and the header's
    // notice of that order sorts no second time.
    awaitingHeaderSort = true;
    awaitedSort = {columnId, forwards};
    sortByHeader(columnId, forwards);
}

void DataViewComponent::resort()
{
    if (!table)
        return;
    juce::TableHeaderComponent& header = table->getHeader();
    sortColumn(header.getSortColumnId(), header.isSortedForwards());
}

// ---- type-ahead ----

namespace {

void drop_cache(t_jdataview* x)
{
    x->tables->typeahead.clear();
    x->tables->typeahead.shrink_to_fit();
    x->tables->hastypeahead = false;
}

void build_cache(t_jdataview* x)
{
    std::vector<t_ncentry>& entries = x->tables->typeahead;
    entries.clear();
    t_symbol* name = x->searchcolumn->name;
    char text[kSortText];
    for (t_jsection* s : x->tables->sections) {
        if (!s->open)
            continue;
        for (long i = 0, n = indexmap_getsize(s->rows); i < n; i++) {
            void* row = indexmap_datafromindex(s->rows, i);
            jdataview_getcelltext(x, name, row, text, sizeof text);
            t_ncentry e{};
            for (size_t j = 0; j < sizeof e.text - 1 && text[j]; j++)
                e.text[j] = (char)std::toupper((unsigned char)text[j]);
            e.row = row;
            entries.push_back(e);
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const t_ncentry& a, const t_ncentry& b) {
        return std::strcmp(a.text, b.text) < 0;
    });
    x->tables->hastypeahead = true;
}

}  // namespace

extern "C" void* jdataview_search(t_jdataview* x, const char* text)
{
    if (!x || !text || !x->tables->hastypeahead)
        return nullptr;
    const std::vector<t_ncentry>& entries = x->tables->typeahead;
    // Bytes compare as unsigned, as the cache is ordered.
    unsigned char typed[64] = {};
    for (size_t j = 0; j < sizeof typed - 1 && text[j]; j++)
        typed[j] = (unsigned char)std::toupper((unsigned char)text[j]);
    const size_t length = std::strlen((const char*)typed);
    long best = -1;
    size_t bestLength = 0;
    unsigned char previousFirst = 0;
    for (size_t i = 0; i < entries.size(); i++) {
        const auto* entry = (const unsigned char*)entries[i].text;
        bool stop = false;
        for (size_t at = 0; at < length; at++) {
            if (entry[at] == typed[at]) {
                if (at >= bestLength) {
                    best = (long)i;
                    bestLength = at + 1;
                }
                continue;
            }
            // A later entry wins only by matching more: past the best
            // entry's match, nothing later can.
            stop = at < bestLength && best >= 0 && best != (long)i;
            break;
        }
        if (stop)
            break;
        if (best < 0 && i > 0 && previousFirst <= typed[0] && typed[0] <= entry[0]) {
            best = (long)i;
            bestLength = 0;
        }
        previousFirst = entry[0];
    }
    if (best >= 0)
        return entries[(size_t)best].row;
    if (entries.empty())
        return nullptr;
    if (typed[0] <= (unsigned char)entries.front().text[0])
        return entries.front().row;
    if (typed[0] >= (unsigned char)entries.back().text[0])
        return entries.back().row;
    return nullptr;
}

extern "C" long jdataview_keynavigate(t_jdataview* x, const char* text)
{
    if (!x || !x->searchcolumn)
        return 0;
    if (!text || !*text) {
        drop_cache(x);
        return 0;
    }
    if (!x->tables->hastypeahead)
        build_cache(x);
    if (void* row = jdataview_search(x, text)) {
        t_symbol* name = x->searchcolumn->name;
        jdataview_forcecellvisible(x, name, row);
        jdataview_selectcell(x, name, row);
    }
    return 0;
}

bool DataViewComponent::otherKeyPressedInSection(const juce::KeyPress& key, void* section, int)
{
    t_jdataview* view = dv();
    if (!view)
        return false;
    const double now = viewclock_now();
    if (now - lastKeyTime > kTypeAheadPause) {
        typedText.clear();
        jdataview_keynavigate(view, "");
    }
    if (section && key.isKeyCode(juce::KeyPress::spaceKey))
        return true;
    // A key without a printing character types nothing: the navigation
    // keys reach here first, and Escape or Tab, typed, would come before
    // every name and select the first row.
    const juce::juce_wchar c = key.getTextCharacter();
    if (c < 0x20 || c == 0x7f)
        return false;
    typedText += juce::String::charToString(c);
    lastKeyTime = now;
    jdataview_keynavigate(view, typedText.toRawUTF8());
    return false;
}
