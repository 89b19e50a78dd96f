// refbar_window_test.cpp: the reference sidebar box in a shown patcher:
// categories from a handed dictionary, filtering, rows counted over the
// items that pass, the selection it publishes, and related-page kinds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/kiv_internal.h"
#include "docs/refbar.h"
#include "files/filedb_internal.h"
#include "kiv/db.h"
#include "kiv/pathlists.h"
#include "support/bundle_host.h"
#include "kiv/attr_access.h"
#include "kiv/dictionary.h"
#include "kiv/objects.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

// Category "b" first, then "a", as an operator list names them.
t_dictionary* operators()
{
    // Lengths on either side of the filter's limit of 63 bytes: 63 x's fill it exactly, and 62 y's
    // leave one byte, too little for a two-byte character.
    const std::string longname(63, 'x'), accented(62, 'y');
    // A vector of pairs keeps "b" ahead of "a", where a sorted map would swap them. A null digest
    // means the entry gets no digest key at all.
    const std::vector<std::pair<const char*, std::vector<std::pair<std::string, const char*>>>>
        categories = {
            {"b",
             {{"bang", "Fire once"},
              {"clock", "TEXT HERE"},
              {"beat", nullptr},
              {"bend", "Pitch"},
              {"sync", "bangs on the beat"}}},
            {"a", {{"abs", "Magnitude"}, {longname, nullptr}, {accented, nullptr}}},
        };
    t_dictionary* d = dictionary_new();
    for (const auto& c : categories) {
        t_dictionary* items = dictionary_new();
        for (const auto& item : c.second) {
            t_dictionary* entry = dictionary_new();
            if (item.second)
                dictionary_appendsym(entry, gensym("digest"), gensym(item.second));
            // The inner dictionaries are handed to the outer one as they are built; the caller
            // frees only the outer one.
            dictionary_appenddictionary(items, gensym(item.first.c_str()), (t_object*)entry);
        }
        dictionary_appenddictionary(d, gensym(c.first), (t_object*)items);
    }
    return d;
}

// Starts each test with the box on screen and all items showing, so a test needs to send only the
// filter it is about.
struct RefbarView : ShownViewTest {
    void SetUp() override
    {
        refbar_initclass();
        box = viewtest_makebox(p.obj, viewtest_boxdict("refbar", "r", 0, 0, 250, 400));
        ASSERT_NE(box, nullptr);
        openView(false);
        // After this wait component() and model() can be used without a null check, as the tests
        // do.
        ASSERT_TRUE(pump_until([&] {
            refbarComponent* c = component();
            return c && c->isShowing();
        }));
        t_dictionary* d = operators();
        // The dictionary is freed straight after the call, so everything the tests read later must
        // be the box's own.
        object_method(box, gensym("dictionary_categories"), d);
        object_free(d);
        // Every name starts with the empty string, so this marks all items.
        filter("perform_filter_startswith", "");
    }
    refbarComponent* component()
    {
        auto* x = (t_refbar*)box;
        // Two things can be null here: the holder in the box, and the component that the holder
        // refers to.
        return x->component ? x->component->getComponent() : nullptr;
    }
    refbar* model() { return component()->getModel(); }
    // The message name picks the kind of match, and the text travels as one symbol, blanks
    // included.
    void filter(const char* how, const std::string& text)
    {
        t_atom a;
        atom_setsym(&a, gensym(text.c_str()));
        object_method_typed(box, gensym(how), 1, &a, nullptr);
    }
    // The names of the rows a category shows, in order.
    std::string rows(int section)
    {
        // The section is an opaque handle, used only to ask the model about its rows. The names
        // are joined with single blanks, so an empty result means that no row is shown.
        void* s = model()->getSectionAtIndex(section);
        std::string out;
        for (int r = 0; r < model()->getNumRowsForSection(s); r++) {
            juce::Image icon;
            juce::String text, detail;
            model()->getSectionItem(s, r, icon, text, detail);
            out += (out.empty() ? "" : " ") + text.toStdString();
        }
        return out;
    }
    t_object* box = nullptr;
};

TEST_F(RefbarView, CategoriesComeInTheDictionarysOrderAsObjects)
{
    // The call fills in the count and an array of keys. The array is the caller's to free, the
    // symbols in it are not.
    long n = 0;
    t_symbol** keys = nullptr;
    object_method(box, gensym("getcategories"), &n, &keys);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(keys[0]->name, "b");
    EXPECT_STREQ(keys[1]->name, "a");
    sysmem_freeptr(keys);
    EXPECT_EQ(model()->getSectionHeaderName(model()->getSectionAtIndex(0)), "b");
    auto* x = (t_refbar*)box;
    // Walks each category's full item list and not the shown rows, so the check does not depend on
    // a filter.
    for (long i = 0; i < x->categorycount; i++)
        for (long j = 0; j < (long)linklist_getsize(x->categories[i]->items); j++)
            EXPECT_EQ(((t_objectinfo*)linklist_getindex(x->categories[i]->items, j))->kind,
                      gensym("object"));
}

struct FilterCase {
    const char* what;
    const char* how;
    std::string text;
    const char* b;  // rows shown under b, then under a
    std::string a;
};

TEST_F(RefbarView, FiltersMarkTheItemsThatPass)
{
    const std::string x63(63, 'x'), y62(62, 'y');
    // 100 x's cut to 63 equal the long name; uncut they would be longer than any name and match
    // nothing. In the last case 62 y's and a two-byte character make 64 bytes, one too many, so
    // the whole character goes and the 62 y's remain.
    const FilterCase cases[] = {
        {"everything", "perform_filter_startswith", "", "bang clock beat bend sync",
         "abs " + x63 + " " + y62},
        // Only the digest of sync holds it.
        {"containing", "perform_filter_contains", "beat", "beat sync", ""},
        {"starting", "perform_filter_startswith", "beat", "beat", ""},
        {"case matters", "perform_filter_contains", "Fire", "bang", ""},
        {"100 characters act as 63", "perform_filter_startswith", std::string(100, 'x'), "", x63},
        // Cut before a character that would not fit whole.
        {"a character is never split", "perform_filter_startswith",
         y62 + "\xC3\xA9" + std::string(40, 'z'), "", y62},
    };
    for (const auto& c : cases) {
        // Each filter works on the whole list and not on what the last one left: "Fire" finds bang
        // although the case before showed only beat.
        filter(c.how, c.text);
        EXPECT_EQ(rows(0), c.b) << c.what;
        EXPECT_EQ(rows(1), c.a) << c.what;
        // A category with nothing marked shows no header.
        EXPECT_EQ(model()->isSectionHeaderVisible(model()->getSectionAtIndex(1)), !c.a.empty())
            << c.what;
    }
}

TEST_F(RefbarView, TheThirdShownRowIsTheThirdMarkedItem)
{
    // With "b" the rows begin bang, beat, bend, because clock drops out. Row 2 is therefore bend,
    // whereas item 2 of the unfiltered list is beat.
    filter("perform_filter_startswith", "b");
    void* s = model()->getSectionAtIndex(0);
    model()->selectedRowsChangedInSection(s, 2);
    EXPECT_EQ(object_attr_getsym(box, gensym("selectedname")), gensym("bend"));
    long ac = 0;
    t_atom* av = nullptr;
    // The selection comes back as category and name, in an array allocated by the call and freed
    // below.
    object_attr_getvalueof(box, gensym("selecteditem"), &ac, &av);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getsym(av), gensym("b"));
    EXPECT_EQ(atom_getsym(av + 1), gensym("bend"));
    sysmem_freeptr(av);
}

TEST_F(RefbarView, PlaceholderDigestsShowNoSecondText)
{
    void* s = model()->getSectionAtIndex(0);
    juce::Image icon;
    juce::String text, detail;
    // Row 1 is clock, whose digest is the placeholder "TEXT HERE". Row 0, with a real digest,
    // shows that the second text is otherwise filled in.
    model()->getSectionItem(s, 1, icon, text, detail);
    EXPECT_EQ(text, "clock");
    EXPECT_EQ(detail, "");
    model()->getSectionItem(s, 0, icon, text, detail);
    EXPECT_EQ(detail, "Fire once");
    // Saved to be looked at; no pixel of it is checked.
    juce::Image picture = component()->createComponentSnapshot(component()->getLocalBounds());
    viewtest_save_picture(picture, "refbar-operators.png");
}

struct RelatedCase {
    const char* name;
    const char* kind;
};

TEST(RefbarRelated, RelatedPagesGetTheirKinds)
{
    refbar_initclass();
    const RelatedCase cases[] = {
        // Decided by the name alone, with no database asked.
        {"first_chapter", "tutorial"},
        // No file database in this process: no kind, so it cannot be opened.
        {"metro", ""},
    };
    for (const auto& c : cases) {
        t_dictionary* seealsos = dictionary_new();
        // The page's name is the key; the value is just 0.
        dictionary_appendlong(seealsos, gensym(c.name), 0);
        long n = 0;
        t_objectinfo** items = nullptr;
        // Both the array and the items in it are the caller's to free.
        objectinfo_getseealsos(seealsos, &n, &items);
        ASSERT_EQ(n, 1) << c.name;
        EXPECT_EQ(items[0]->name, gensym(c.name));
        // An item without a kind still has a symbol there, the empty one, so its name can be read
        // without a null check.
        EXPECT_STREQ(items[0]->kind->name, c.kind) << c.name;
        object_free(items[0]);
        sysmem_freeptr(items);
        object_free(seealsos);
    }
}

// With the file database on and a fixture vignette filed in it.
TEST(RefbarRelated, TheFileDatabaseNamesAVignette)
{
    if (!binary_serves_as_libkiv())
        GTEST_SKIP() << "this test binary cannot host the sqlite bundle";
    refbar_initclass();
    // The order counts: the search path and the flag are set before the cache is made, and the
    // wait comes before its database handle is used.
    ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, KIV_PLUGINS_DIR, 0, 0), 0);
    g_kiv_enabledatabase = true;
    pathcache_new();
    pathcache_test_wait();
    ASSERT_NE(pathcache_db(), nullptr);
    // The role has to be there first, because the next statement selects its role_id; without that
    // row it would insert nothing.
    pathcache_sql(nullptr, "INSERT INTO roles (rolename) VALUES ('vignette')", {});
    pathcache_sql(nullptr,
                  "INSERT INTO objects (name, role_id_ext) SELECT ?, role_id FROM roles WHERE "
                  "rolename = 'vignette'",
                  {"refbar_intro"});
    // A name that is not filed is an "object" when there is a database to ask, whereas the test
    // above, with none, gets no kind.
    const RelatedCase cases[] = {{"refbar_intro", "vignette"}, {"metro_unfiled", "object"}};
    for (const auto& c : cases) {
        auto* item = objectinfo_new();
        // The lookup goes by this name, so it is set before the call.
        item->name = gensym(c.name);
        objectinfo_getseealso_docinfo(item);
        EXPECT_STREQ(item->kind->name, c.kind) << c.name;
        object_free(item);
    }
    // The flag, the cache and the search path are shared by the whole process, so they are put
    // back for the tests that follow.
    pathcache_test_close();
    g_kiv_enabledatabase = false;
    path_removenamed(0, KIV_PLUGINS_DIR);
}

}  // namespace
