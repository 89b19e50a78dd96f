// inspector_recent_test.cpp: the attributes recorded as changed lately, per
// box and per class, the Recent view, and the preferences file they are
// kept in, read as outside input.

#include "dataview/inspector_fixture.h"

#include <sys/stat.h>

#include "files/temp_tree.h"
#include "kiv/json.h"

using namespace insptest;

namespace {

using Names = std::vector<std::string>;

// Writes the attribute's current value back to the box, so its value stays the same and the set
// call alone counts as the change to be recorded. The ASSERT leaves just this helper on an unknown
// name; the calling test goes on.
void change(t_object* box, const char* name)
{
    t_object* attr = object_attr_get(box, gensym(name));
    ASSERT_NE(attr, nullptr) << name;
    long ac = 0;
    t_atom* av = nullptr;
    object_attr_getvalueof(box, gensym(name), &ac, &av);
    object_attr_setvalueof(box, gensym(name), ac, av);
    // The getter was given no buffer (count 0, null pointer), so the atoms it hands back are freed
    // here.
    if (av)
        sysmem_freeptr(av);
}

}  // namespace

// Each case plays its changes in order and compares both lists, the one for box attributes and the
// one for "insp_ui". In the five-attribute case "patching_rect" comes first and is gone at the
// end: the box list holds four names and the oldest falls off.
TEST_F(InspectorTest, ChangedAttributesAreRecordedNewestFirstWhileAControllerShowsThem)
{
    struct Case {
        const char* what;
        bool controlled;
        std::vector<const char*> changes;
        Names boxattrs;
        Names ownattrs;
    };
    const Case cases[] = {
        {"one attribute five times", true, {"hint", "hint", "hint", "hint", "hint"}, {"hint"}, {}},
        {"five attributes", true,
         {"patching_rect", "hint", "hidden", "background", "ignoreclick"},
         {"ignoreclick", "background", "hidden", "hint"}, {}},
        {"an attribute seen again moves to the front", true,
         {"hint", "hidden", "hint"}, {"hint", "hidden"}, {}},
        {"the class's own attribute", true, {"level", "tint", "level"}, {}, {"level", "tint"}},
        {"a hidden attribute", true, {"secret"}, {}, {}},
        {"no controller", false, {"hint", "level"}, {}, {}},
    };
    t_object* owner = controller();
    for (const Case& k : cases) {
        // The lists outlive the inspectors, so without this a case would start with the names the
        // one before it recorded.
        jinspector_recent_clear();
        t_object* box = uibox();
        t_jinspector* x = inspect({box}, k.controlled ? owner : nullptr);
        ASSERT_NE(x, nullptr) << k.what;
        for (const char* name : k.changes)
            change(box, name);
        EXPECT_EQ(recent(), k.boxattrs) << k.what;
        EXPECT_EQ(recent("insp_ui"), k.ownattrs) << k.what;
        // Freed inside the loop so that no inspector with a controller is still listening when the
        // case without one runs. It must also go before the owner, which its dictionary merely
        // refers to.
        free_inspector(x);
    }
    object_free(owner);
}

// The three changes land in two lists: "hint" and "patching_rect" among the box attributes,
// "level" under "insp_ui". The view draws on both and leaves out the rectangle.
TEST_F(InspectorTest, TheRecentViewShowsRecentRowsButNeverThePatchingRectangle)
{
    t_object* owner = controller();
    t_object* box = uibox();
    t_jinspector* x = inspect({box}, owner);
    for (const char* name : {"patching_rect", "hint", "level"})
        change(box, name);
    // Shows that the rectangle really was recorded, so its absence below is the view's choice and
    // not a gap in the list.
    ASSERT_EQ(recent(), (Names{"hint", "patching_rect"}));
    jinspector_selectview(x, JINSPECTOR_VIEW_RECENT);
    Names rows = shown(x);
    // Sorted because the test settles which rows are shown, not their order.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (Names{"hint", "level"}));
    free_inspector(x);
    object_free(owner);
}

// Phase 1 of the preferences call loads the file and phase 2 writes it. The order of names within
// a list and the order of the lists both have to survive.
TEST_F(InspectorTest, TheRecentFileRoundTripsItsListsPrivately)
{
    TempTree tree;
    tree.file("inspector_recent.kivpref",
              "{ \"jboxattr\": [ \"a\", \"b\", \"c\" ], \"toggle\": [ \"d\", \"e\" ], "
              "\"number\": [ \"z\" ] }");
    const short folder = posix_folder_id(tree.root());
    jinspector_preferences(1, folder);
    EXPECT_EQ(recent(), (Names{"a", "b", "c"}));
    EXPECT_EQ(recent("toggle"), (Names{"d", "e"}));
    EXPECT_EQ(recent("number"), (Names{"z"}));
    // Other phases do nothing.
    jinspector_preferences(3, folder);
    EXPECT_EQ(recent(), (Names{"a", "b", "c"}));

    // With the old file gone, whatever is read back below must have been written by phase 2.
    std::remove(tree.path("inspector_recent.kivpref").c_str());
    jinspector_preferences(2, folder);
    t_dictionary* d = nullptr;
    ASSERT_EQ(dictionary_read("inspector_recent.kivpref", folder, &d), 0);
    long count = 0;
    t_symbol** keys = nullptr;
    dictionary_getkeys_ordered(d, &count, &keys);
    Names written;
    for (long i = 0; i < count; i++) {
        long ac = 0;
        t_atom* av = nullptr;
        // These atoms are used while the dictionary is alive and are not freed here, unlike the
        // key array.
        dictionary_getatoms(d, keys[i], &ac, &av);
        std::string line = keys[i]->name;
        for (long j = 0; j < ac; j++)
            line += std::string(" ") + atom_getsym(av + j)->name;
        written.push_back(line);
    }
    if (keys)
        sysmem_freeptr(keys);
    object_free(d);
    EXPECT_EQ(written, (Names{"jboxattr a b c", "toggle d e", "number z"}));
    struct stat st;
    ASSERT_EQ(stat(tree.path("inspector_recent.kivpref").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Loading caps a list at four names for box attributes and ten for a class, keeping the first ones
// in file order. One bad value spoils its own list, not its neighbours: "number" loses even its
// valid "a" because of the 3, while "flonum" still loads. Repeats take up no place, so a, a, b, a,
// c, d, e gives a, b, c, d.
TEST_F(InspectorTest, ARecentFileFromOutsideLoadsOnlyTheNamesThatFit)
{
    std::string many = "[ ";
    for (int i = 0; i < 10000; i++)
        many += std::string(i ? ", " : "") + "\"n" + std::to_string(i) + "\"";
    many += " ]";
    struct Case {
        const char* what;
        std::string text;
        Names boxattrs;
        std::vector<std::pair<const char*, Names>> classes;
    };
    const Case cases[] = {
        {"not a dictionary", "{ \"jboxattr\": [ \"a\", ", {}, {{"toggle", {}}}},
        {"an empty file", "", {}, {}},
        {"values that are not lists of names",
         "{ \"jboxattr\": 5, \"toggle\": { \"x\": 1 }, \"number\": [ \"a\", 3 ], "
         "\"flonum\": [ \"p\", \"q\" ], \"panel\": [ ], \"umenu\": [ [ \"r\" ] ] }",
         {},
         {{"toggle", {}}, {"number", {}}, {"flonum", {"p", "q"}}, {"panel", {}}, {"umenu", {}}}},
        {"ten thousand names", "{ \"jboxattr\": " + many + ", \"big\": " + many + " }",
         {"n0", "n1", "n2", "n3"},
         {{"big", {"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9"}}}},
        {"repeated names", "{ \"jboxattr\": [ \"a\", \"a\", \"b\", \"a\", \"c\", \"d\", \"e\" ] }",
         {"a", "b", "c", "d"}, {}},
    };
    for (const Case& k : cases) {
        // Needed for the cases that expect empty lists, as a load that finds nothing usable might
        // otherwise leave earlier names in view.
        jinspector_recent_clear();
        TempTree tree;
        tree.file("inspector_recent.kivpref", k.text);
        jinspector_loadrecent(posix_folder_id(tree.root()));
        EXPECT_EQ(recent(), k.boxattrs) << k.what;
        for (const auto& c : k.classes)
            EXPECT_EQ(recent(c.first), c.second) << k.what << ": " << c.first;
    }
}

// A folder without the file is different from an empty file: nothing is loaded, and the name
// recorded before the call is still there after it.
TEST_F(InspectorTest, AMissingRecentFileLeavesTheListsAsTheyAre)
{
    t_object* owner = controller();
    t_object* box = uibox();
    t_jinspector* x = inspect({box}, owner);
    change(box, "hint");
    TempTree tree;
    jinspector_loadrecent(posix_folder_id(tree.root()));
    EXPECT_EQ(recent(), (Names{"hint"}));
    free_inspector(x);
    object_free(owner);
}
