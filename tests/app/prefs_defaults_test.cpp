// prefs_defaults_test.cpp: Object Defaults reaching the boxes still at the
// old value, the user's file written only for a change and without values
// equal to their definition, skins, the per-patcher store, prototype lists
// and the folder walk behind the Extras menu.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/kiv_internal.h"
#include "app/prefs_internal.h"
#include "files/prefs_home.h"
#include "kiv/attr_access.h"
#include "kiv/dictionary.h"
#include "kiv/fileformats.h"
#include "kiv/hashtab.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/json.h"
#include "kiv/atomarray.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/post.h"
#include "support/post_capture.h"
#include "kiv/kernel.h"
#include "kiv/pathlists.h"
#include "../patcher/test_patcher.h"
#include "shell/native_menus.h"
#include "support/patch_fixture.h"

namespace {

// A menu and a command for fills to put their items into.
struct TestMenu {
    TestMenu()
    {
        // The menu and the command are both owned by this struct and freed in its destructor, so
        // it has to outlive whatever fills the menu.
        menu = (t_jmenu*)jmenu_new(gensym("prefstest"), gensym("Test"), nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, 0, 0, nullptr);
        command = jcommand_new(gensym("prefstest_item"), gensym("Item"), nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr,
                               nullptr, nullptr, nullptr, 0, nullptr);
    }
    ~TestMenu()
    {
        object_free(menu);
        object_free(command);
    }
    // The texts of every row, submenus' rows after their holder.
    std::vector<std::string> texts() const { return rows_of(menu->native); }
    // Walks the rows depth first, calling itself for each submenu, so the texts of nested rows
    // come directly after the row that holds them.
    static std::vector<std::string> rows_of(t_jm* native)
    {
        std::vector<std::string> out;
        // Rows are numbered from 1, so the count itself is still a valid row.
        for (long r = 1; r <= jm_itemcount(native); r++) {
            char text[512] = "";
            jm_gettext(native, r, text);
            out.push_back(text);
            if (t_jm* row = jm_row(native, r))
                if (row->submenu)
                    for (auto& t : rows_of(row->submenu))
                        out.push_back(t);
        }
        return out;
    }
    t_jmenu* menu = nullptr;
    t_jcommand* command = nullptr;
};

}  // namespace

namespace {

// Any failure of stat counts as not existing, not only an absent file.
bool exists(const std::string& p)
{
    struct stat st {};
    return stat(p.c_str(), &st) == 0;
}

void colour(t_object* x, const char* attr, double* out)
{
    object_attr_getdouble_array(x, gensym(attr), 4, out);
}

// Sets the default as an attribute of the shared defaults object, named by class and attribute
// joined with an underscore. The fourth component is always 1, so the tests vary only the first
// three.
void set_default(const char* name, double r, double g, double b)
{
    t_atom a[4];
    atom_setfloat(a, r);
    atom_setfloat(a + 1, g);
    atom_setfloat(a + 2, b);
    atom_setfloat(a + 3, 1);
    object_attr_setvalueof(defaults_getinstance(), gensym(name), 4, a);
}

// Both boxes start at the default. One is then set to red, so when the default turns green the
// first box has to follow and the second has to stay red.
TEST(ObjectDefaults, ANewDefaultReachesOnlyBoxesStillAtTheOldOne)
{
    ASSERT_NE(defaults_getinstance(), nullptr);
    TestPatcher p;
    t_object* same = p.box("obj-1", "t b");
    t_object* changed = p.box("obj-2", "t b");
    ASSERT_NE(same, nullptr);
    ASSERT_NE(changed, nullptr);
    double red[4] = {1, 0, 0, 1};
    object_attr_setdouble_array(changed, gensym("bgcolor"), 4, red);

    set_default("newobj_bgcolor", 0, 1, 0);
    double got[4];
    colour(same, "bgcolor", got);
    EXPECT_EQ(got[1], 1);
    EXPECT_EQ(got[0], 0);
    colour(changed, "bgcolor", got);
    EXPECT_EQ(got[0], 1);
    EXPECT_EQ(got[1], 0);
    // The comparison is made against the new default: the box that followed it equals it, the red
    // one does not.
    EXPECT_TRUE(defaults_comparevalue(same, gensym("bgcolor")));
    EXPECT_FALSE(defaults_comparevalue(changed, gensym("bgcolor")));
    // The defaults object is shared by the whole process, so the colour goes back to white for the
    // tests that follow.
    set_default("newobj_bgcolor", 1, 1, 1);
}

TEST(ObjectDefaults, TheUserFileIsWrittenForAChangeAndLeavesDefinitionValuesOut)
{
    PrefsHome home;
    // Reset, start-up and shutdown together stand for one run of the application. This first run
    // changes nothing, so its shutdown must not create a file.
    defaults_reset_forrun();
    defaults_startup();
    defaults_shutdown();
    EXPECT_FALSE(exists(home.folder() + "/defaults.kivdefaults"));

    defaults_reset_forrun();
    defaults_startup();
    set_default("newobj_bgcolor", 0.25, 0.5, 0.75);
    set_default("newobj_textcolor", 0, 0, 0);  // its definition value
    defaults_shutdown();
    t_dictionary* d = nullptr;
    // The file is read back as a dictionary, and the stored values sit one level down under
    // "defaults". Black text was set but equals its definition, so only the background may be
    // there.
    ASSERT_EQ(dictionary_read("defaults.kivdefaults", posix_folder_id(home.folder()), &d), 0);
    t_object* sub = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, gensym("defaults"), &sub), 0);
    EXPECT_TRUE(dictionary_hasentry((t_dictionary*)sub, gensym("newobj_bgcolor")));
    EXPECT_FALSE(dictionary_hasentry((t_dictionary*)sub, gensym("newobj_textcolor")));
    // Only the outer dictionary is freed; the one under "defaults" is part of it.
    object_free(d);

    // The next run restores the change.
    set_default("newobj_bgcolor", 1, 1, 1);
    // The colour was set to white just before, so the 0.25 checked below can only have come from
    // the file.
    defaults_reset_forrun();
    defaults_startup();
    t_atom a;
    ASSERT_EQ(defaults_getatom(defaults_getinstance(), gensym("newobj"), gensym("bgcolor"), &a), 0);
    long ac = 0;
    t_atom* av = nullptr;
    // A colour is handed out as a single atom that holds an atom array, so it has to be unpacked
    // before its four components can be read.
    atomarray_getatoms((t_atomarray*)atom_getobj(&a), &ac, &av);
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(atom_getfloat(av), 0.25);
    set_default("newobj_bgcolor", 1, 1, 1);
    defaults_reset_forrun();
}

// The joined names are kept between asks: a pair asked after thousands of
// others, and the old name of a class, still find their own default.
TEST(ObjectDefaults, EachClassAndAttributeFindsItsOwnDefaultAmongMany)
{
    PrefsHome home;
    defaults_reset_forrun();
    defaults_startup();
    t_object* d = defaults_getinstance();
    // Answers false when no default is found or when the value does not have four atoms. It stores
    // the first component, or -1 for an empty value.
    auto first_of = [&](const char* cls, const char* attr, t_atom_float* out) {
        t_atom a;
        if (defaults_getatom(d, gensym(cls), gensym(attr), &a))
            return false;
        long ac = 0;
        t_atom* av = nullptr;
        atomarray_getatoms((t_atomarray*)atom_getobj(&a), &ac, &av);
        *out = ac > 0 ? atom_getfloat(av) : -1.0;
        return ac == 4;
    };
    set_default("newobj_bgcolor", 0.125, 0.5, 0.75);
    t_atom_float bg = 0, bg_old_name = 0;
    ASSERT_TRUE(first_of("newobj", "bgcolor", &bg));
    EXPECT_EQ(bg, 0.125);
    // Each round asks for a new attribute name under one of 37 class names, so all 4000 pairs
    // differ and none has a default. Each must answer -1 and must not pick up a neighbour's value.
    for (int i = 0; i < 4000; i++) {
        t_atom a;
        std::string cls = "prefs_cls" + std::to_string(i % 37);
        std::string attr = "attr" + std::to_string(i);
        EXPECT_EQ(defaults_getatom(d, gensym(cls.c_str()), gensym(attr.c_str()), &a), -1);
    }
    ASSERT_TRUE(first_of("newobj", "bgcolor", &bg));
    EXPECT_EQ(bg, 0.125);
    // "newex" is the old class name and has to lead to the default stored under "newobj_bgcolor".
    ASSERT_TRUE(first_of("newex", "bgcolor", &bg_old_name));
    EXPECT_EQ(bg_old_name, 0.125);
    // A name already joined is taken as it is.
    ASSERT_TRUE(first_of("newobj", "newobj_bgcolor", &bg));
    EXPECT_EQ(bg, 0.125);
    set_default("newobj_bgcolor", 1, 1, 1);
    defaults_reset_forrun();
}

TEST(ObjectDefaults, ADamagedUserFileLeavesTheDefinitions)
{
    PrefsHome home;
    // The text breaks off in the middle of a key, so it cannot be parsed as JSON.
    std::ofstream(home.folder() + "/defaults.kivdefaults") << "{\"defaults\":{\"newobj_bgc";
    defaults_reset_forrun();
    defaults_startup();
    // Reading the damaged file must not count as a change, and the definition's value still has to
    // be found below.
    EXPECT_FALSE(defaults_isdirty());
    t_atom a;
    ASSERT_EQ(defaults_getatom(defaults_getinstance(), gensym("newobj"), gensym("bgcolor"), &a), 0);
    defaults_reset_forrun();
}

TEST(ObjectDefaults, PatcherStoreFindsTheNearestThenTheGlobalValue)
{
    TestPatcher top;
    t_object* inner = top.box("obj-1", "p sub");
    ASSERT_NE(inner, nullptr);
    t_object* subpatcher = jpatcher_subpatcherfrombox(inner);
    ASSERT_NE(subpatcher, nullptr);
    t_atom v[2], g;
    atom_setlong(v, 3);
    atom_setlong(v + 1, 4);
    atom_setlong(&g, 9);
    // The object pointer -1 is the key for the global store, used when no patcher on the way up
    // has a value.
    patcher_setdefault((t_object*)-1, gensym("prefs_gridish"), 1, &g);
    t_atom out[2];
    long n = 0;
    // Neither the subpatcher nor the patcher around it has a value yet, so the lookup ends at the
    // global 9.
    ASSERT_EQ(patcher_getdefault(subpatcher, gensym("prefs_gridish"), 2, &n, out), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(atom_getlong(out), 9);
    // The enclosing patcher now has the pair 3 and 4, which is nearer to the subpatcher than the
    // global value and hides it.
    patcher_setdefault(top.obj, gensym("prefs_gridish"), 2, v);
    ASSERT_EQ(patcher_getdefault(subpatcher, gensym("prefs_gridish"), 2, &n, out), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(atom_getlong(out + 1), 4);
    // The capacity bounds the copy.
    ASSERT_EQ(patcher_getdefault(subpatcher, gensym("prefs_gridish"), 1, &n, out), 0);
    EXPECT_EQ(n, 1);
    // The first removal finds the value and returns 0; the second has nothing left to remove and
    // returns -1.
    EXPECT_EQ(patcher_removedefault(top.obj, gensym("prefs_gridish")), 0);
    EXPECT_EQ(patcher_removedefault(top.obj, gensym("prefs_gridish")), -1);
    patcher_removedefault((t_object*)-1, gensym("prefs_gridish"));
    // With the patcher's and the global value both gone, the lookup fails with -1.
    EXPECT_EQ(patcher_getdefault(subpatcher, gensym("prefs_gridish"), 2, &n, out), -1);
}

TEST(ObjectDefaults, SkinsKeepEveryValueAndLoadOnlyBareNames)
{
    TempTree tree;
    const std::string settings = tree.folder("default-settings");
    // Skins are saved to and loaded from a folder found on the search path, so the temporary one
    // is added before the first message and removed at the end.
    path_addpath(posix_folder_id(settings), 0, -1);
    t_object* defs = defaults_getinstance();
    defaults_reset_forrun();
    object_method(defs, gensym("saveskinas"), gensym("plain"));
    const std::string skin = settings + "/plain.kivdefaults";
    ASSERT_TRUE(exists(skin));
    std::ifstream in(skin);
    std::stringstream text;
    text << in.rdbuf();
    // Values equal to their definitions are kept in a skin.
    EXPECT_NE(text.str().find("newobj_textcolor"), std::string::npos);

    // Overwrites the saved skin with a colour that differs from the current white, so a load that
    // took effect can be told from one that was refused.
    std::ofstream(skin) << R"({"defaults":{"newobj_bgcolor":[0.1,0.2,0.3,1.0]}})";
    // The name contains a folder step and must be refused, so the colour read next is still 1. The
    // same skin loads when it is named plainly.
    object_method(defs, gensym("loadskin"), gensym("../plain"));
    t_atom a;
    defaults_getatom(defs, gensym("newobj"), gensym("bgcolor"), &a);
    long ac = 0;
    t_atom* av = nullptr;
    atomarray_getatoms((t_atomarray*)atom_getobj(&a), &ac, &av);
    EXPECT_EQ(atom_getfloat(av), 1);
    object_method(defs, gensym("loadskin"), gensym("plain"));
    defaults_getatom(defs, gensym("newobj"), gensym("bgcolor"), &a);
    atomarray_getatoms((t_atomarray*)atom_getobj(&a), &ac, &av);
    EXPECT_FLOAT_EQ((float)atom_getfloat(av), 0.1f);
    // `kiv` lists the skins for the menu that loads them.
    m_obj_init();
    {
        // The block ends the menu's life before the test goes on. One skin was saved into the
        // folder, so the list has one row.
        TestMenu m;
        object_method(gensym("kiv")->thing, gensym("listskinfiles"), m.menu, m.command);
        EXPECT_EQ(m.texts().size(), 1u);
    }
    // Returns to the definitions, which undoes the loaded skin: the first component goes from 0.1
    // back to 1.
    object_method(defs, gensym("defaultdefaults"));
    defaults_getatom(defs, gensym("newobj"), gensym("bgcolor"), &a);
    atomarray_getatoms((t_atomarray*)atom_getobj(&a), &ac, &av);
    EXPECT_EQ(atom_getfloat(av), 1);
    path_removepath(posix_folder_id(settings));
    defaults_reset_forrun();
}

// ---- dumping a class, a patcher's own defaults ----

struct Tinted {
    t_object ob;
    // The attributes reach these members by their offsets, so the C types have to agree with the
    // "float32" and "long" named when the attributes are added.
    float tint;
    float shade;
    long plain;
};

void* tinted_new(void)
{
    return object_alloc(class_findbyname(gensym("nobox"), gensym("defs_tinted")));
}

// A class with two defaulted attributes and one without a default name.
t_class* tinted_class(void)
{
    // Two tests use the class, and the pointer is kept so that it is built and registered only
    // once in a process.
    static t_class* c = nullptr;
    if (c)
        return c;
    c = class_new("defs_tinted", (method)tinted_new, nullptr, (long)sizeof(Tinted), nullptr, 0);
    class_addattr(c, attr_offset_new("tint", gensym("float32"), 0, nullptr, nullptr,
                                     (long)offsetof(Tinted, tint)));
    // It is this "defaultname" entry that makes the attribute a defaulted one; "plain" gets none
    // and is expected to be left out of the dump. The default is then known as "defs_tinted_tint".
    class_attr_addattr_parse(c, "tint", "defaultname", "float32", 0, "0.5");
    class_attr_addattr_parse(c, "tint", "label", "symbol", 0, "Tint");
    class_addattr(c, attr_offset_new("shade", gensym("float32"), 0, nullptr, nullptr,
                                     (long)offsetof(Tinted, shade)));
    class_attr_addattr_parse(c, "shade", "defaultname", "float32", 0, "0.25");
    class_addattr(c, attr_offset_new("plain", gensym("long"), 0, nullptr, nullptr,
                                     (long)offsetof(Tinted, plain)));
    class_register(gensym("nobox"), c);
    return c;
}

TEST(ObjectDefaults, DumpClassWritesTheDefinitionsOfDefaultedAttributesOnly)
{
    // The class has to be registered before the dump, which finds it by name.
    tinted_class();
    TempTree tree;
    const std::string folder = tree.folder("default-definitions");
    // The dump is written to a folder found on the search path; the file is named after the class.
    path_addpath(posix_folder_id(folder), 0, -1);
    defaults_reset_forrun();
    t_object* defs = defaults_getinstance();
    t_atom args[2];
    atom_setsym(args, gensym("defs_tinted"));
    atom_setsym(args + 1, gensym("nobox"));
    object_method_typed(defs, gensym("dumpclass"), 2, args, nullptr);
    t_dictionary* d = nullptr;
    ASSERT_EQ(dictionary_read("defs_tinted.kivdefines", posix_folder_id(folder), &d), 0);
    long n = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, gensym("definitions"), &n, &av), 0);
    // Two of the three attributes are listed.
    ASSERT_EQ(n, 2);
    std::vector<std::string> attrs;
    for (long i = 0; i < n; i++) {
        auto* e = (t_dictionary*)atom_getobj(av + i);
        t_symbol *cls = nullptr, *attr = nullptr;
        dictionary_getsym(e, gensym("class"), &cls);
        dictionary_getsym(e, gensym("attr"), &attr);
        EXPECT_EQ(cls, gensym("defs_tinted"));
        ASSERT_NE(attr, nullptr);
        attrs.push_back(attr->name);
        double value = 0;
        dictionary_getfloat(e, gensym("default"), &value);
        // Each entry carries the definition's value, 0.5 for "tint" and 0.25 for "shade". Only
        // "tint" was given a label, so only its entry may have one.
        EXPECT_EQ(value, attr == gensym("tint") ? 0.5 : 0.25);
        EXPECT_EQ(dictionary_hasentry(e, gensym("label")), attr == gensym("tint"));
    }
    // In the order the class added them, the same in every run.
    EXPECT_EQ(attrs, (std::vector<std::string>{"tint", "shade"}));
    std::sort(attrs.begin(), attrs.end());
    EXPECT_EQ(attrs, (std::vector<std::string>{"shade", "tint"}));
    object_free(d);

    {
        PostCapture posts;
        atom_setsym(args, gensym("defs_nosuchclass"));
        // Only the class name is passed, without the namespace. An unknown class is reported with
        // one console line.
        object_method_typed(defs, gensym("dumpclass"), 1, args, nullptr);
        EXPECT_EQ(posts.texts(),
                  std::vector<std::string>{"defaults dump: unknown class defs_nosuchclass"});
    }
    // "defaults" itself has no attribute with a default name.
    atom_setsym(args, gensym("defaults"));
    object_method_typed(defs, gensym("dumpclass"), 2, args, nullptr);
    // A class without any defaulted attribute must not leave an empty definitions file behind.
    EXPECT_FALSE(exists(folder + "/defaults.kivdefines"));
    path_removepath(posix_folder_id(folder));
    defaults_reset_forrun();
}

TEST(ObjectDefaults, APatchersDefaultsCopyTheNamedDefaultAndOverrideThePrototype)
{
    t_class* c = tinted_class();
    t_object* global = defaults_getinstance();
    // A defaults object of its own, as a patcher would hold, separate from the shared one. It has
    // a value only for names that were copied in or set.
    auto* own = (t_object*)object_new(gensym("nobox"), gensym("defaults"));
    ASSERT_NE(own, nullptr);
    t_symbol* colour = gensym("newobj_bgcolor");
    object_method(own, gensym("initnameddefault"), colour);
    ASSERT_NE(object_attr_get(own, colour), nullptr);
    double got[4] = {0, 0, 0, 0}, before[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(global, colour, 4, before);
    object_attr_getdouble_array(own, colour, 4, got);
    EXPECT_EQ(got[0], before[0]);
    // A several-atom value is the copy's own: changing it leaves the global one.
    double blue[4] = {0, 0, 1, 1};
    // The first component tells the two apart: blue writes 0 there, while the white default has 1.
    // A shared atom array would let that 0 reach the global object.
    object_attr_setdouble_array(own, colour, 4, blue);
    object_attr_getdouble_array(global, colour, 4, got);
    EXPECT_EQ(got[2], before[2]);
    EXPECT_EQ(got[0], before[0]);
    // An unknown name adds nothing.
    object_method(own, gensym("initnameddefault"), gensym("newobj_nosuchdefault"));
    EXPECT_EQ(object_attr_get(own, gensym("newobj_nosuchdefault")), nullptr);

    // The name has to be added to the patcher's defaults before it can be given a value there.
    object_method(own, gensym("initnameddefault"), gensym("defs_tinted_tint"));
    t_atom v;
    atom_setfloat(&v, 0.75);
    object_attr_setvalueof(own, gensym("defs_tinted_tint"), 1, &v);
    // The result mixes two sources: "tint" comes from the patcher's own 0.75, and "shade", which
    // was never copied, from its definition of 0.25. The caller owns the dictionary and frees it.
    auto* made = (t_dictionary*)object_method(own, gensym("createoverridenprototype"), c);
    ASSERT_NE(made, nullptr);
    double tint = 0, shade = 0;
    dictionary_getfloat(made, gensym("tint"), &tint);
    dictionary_getfloat(made, gensym("shade"), &shade);
    EXPECT_EQ(tint, 0.75);
    EXPECT_EQ(shade, 0.25);
    object_free(made);
    // The class keeps its own value.
    dictionary_getfloat(dictionary_prototypefromclass(c), gensym("tint"), &tint);
    EXPECT_EQ(tint, 0.5);
    // A null class gives a null result and no dictionary to free.
    EXPECT_EQ(object_method(own, gensym("createoverridenprototype"), nullptr), nullptr);
    object_free(own);
}

// ---- prototypes ----

TEST(Prototypes, PackagesSharingANameListOnePrototypeReadFromTheFirst)
{
    TempTree tree;
    tree.folder("a");
    tree.folder("a/panel");
    tree.file("a/panel/round.kivproto", R"({"box":{"from":"a"}})");
    tree.file("a/panel/old.txt", "#P old;");
    tree.file("a/panel/old.kivproto", R"({"box":{"from":"new"}})");
    tree.folder("b");
    tree.folder("b/panel");
    tree.file("b/panel/round.kivproto", R"({"box":{"from":"b"}})");
    tree.folder("b/empty");
    tree.file("b/empty/notes.xyz", "x");
    // The order of the folders decides which package wins: both have a "round" prototype for
    // "panel", and the one from "a" has to be used.
    short folders[2] = {posix_folder_id(tree.path("a")), posix_folder_id(tree.path("b"))};
    prototype_initfrom(folders, 2);

    // Four candidate files make two prototypes, as the two named "round" count once and so do the
    // two named "old". A class folder with only files of an unknown type counts as having none.
    EXPECT_EQ(prototype_count(gensym("panel")), 2);
    EXPECT_EQ(prototype_count(gensym("empty")), 0);
    short path = 0;
    long ac = 0;
    t_atom* av = nullptr;
    EXPECT_EQ(prototype_getlist(gensym("empty"), &path, &ac, &av), -1);
    t_dictionary* d = nullptr;
    // The dictionary is read from the file for the caller, who frees it. Its "from" entry shows
    // which package it came from.
    prototype_getdictionary(gensym("panel"), gensym("round"), &d);
    ASSERT_NE(d, nullptr);
    t_object* box = nullptr;
    dictionary_getdictionary(d, gensym("box"), &box);
    t_symbol* from = nullptr;
    dictionary_getsym((t_dictionary*)box, gensym("from"), &from);
    EXPECT_EQ(from, gensym("a"));
    object_free(d);
    // Without a class the name is searched for among all of them.
    prototype_getdictionary(nullptr, gensym("old"), &d);
    ASSERT_NE(d, nullptr);  // the ".kivproto" file won over the old-format one
    object_free(d);
    // The prototype list is shared by the process and refers to folders of this temporary tree, so
    // it is emptied before the tree goes.
    prototype_reset();
}

TEST(Prototypes, WithNoFolderEveryQueryAnswersNone)
{
    prototype_initfrom(nullptr, 0);
    EXPECT_EQ(prototype_count(gensym("panel")), 0);
    EXPECT_EQ(prototype_contains(gensym("panel"), gensym("round")), 0);
    t_dictionary* d = nullptr;
    EXPECT_EQ(prototype_getdictionary(nullptr, gensym("round"), &d), -1);
    // A failed lookup leaves the caller's pointer null, so there is nothing to free.
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(prototype_getpath(gensym("panel"), 1), 0);
    prototype_reset();
}

// ---- the folder walk behind the Extras menu ----

long only_patchers(t_fourcc, const char* name, short) { return strstr(name, ".kivpat") ? 0 : 1; }

TEST(ExtrasWalk, OnlyPatchersAreListedWithoutTheirSuffix)
{
    TempTree tree;
    tree.folder("extras");
    tree.folder("extras/more");
    tree.file("extras/tool.kivpat", R"({"patcher":{}})");
    tree.file("extras/readme.txt", "x");
    tree.file("extras/data.json", "{}");
    tree.file("extras/more/deep.kivpat", R"({"patcher":{}})");
    ASSERT_NE(posix_folder_id(tree.path("extras")), 0);
    t_hashtab* table = hashtab_new(0);
    TestMenu m;
    // The filter keeps a file by returning 0 and skips it by returning 1. The walk fills the menu
    // and the table together, and the table later leads from a file name to its folder.
    jmenu_enumerate_path((t_object*)m.menu, (t_object*)m.command,
                         posix_folder_id(tree.path("extras")), 1 | 2, (method)only_patchers,
                         TYPELIST_DOCUMENTS, table);
    // Of four files only "tool" and "deep" pass the filter. The menu shows them without their
    // suffix, but the table is asked with the full file name.
    EXPECT_EQ(hashtab_getsize(table), 2);
    std::vector<std::string> texts = m.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "tool"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "deep"), texts.end());
    t_fourcc type = 0;
    char name[PATH_NAME_SIZE];
    short path = 0;
    EXPECT_EQ(jmenu_enumerate_getfilebyname(table, gensym("tool.kivpat"), &type, name, &path,
                                            nullptr),
              0);
    // The folder returned is the one that holds the file, here the top of the walk.
    EXPECT_EQ(path, posix_folder_id(tree.path("extras")));
    EXPECT_EQ(jmenu_enumerate_getfilebyname(table, gensym("readme.txt"), &type, name, &path,
                                            nullptr),
              -1);
    // A file from a nested folder is found in the same table, so one lookup covers the whole walk.
    EXPECT_EQ(jmenu_enumerate_getfilebyname(table, gensym("deep.kivpat"), &type, name, &path,
                                            nullptr),
              0);
    // The table belongs to the caller and is freed here; the menu and its command go with the
    // TestMenu at the end of the test.
    object_free(table);
}

}  // namespace
