// kivobject_test.cpp: the application object: its binding, the message index
// with its "undocumented" marks, the attributes and their announcements,
// the support information and the video-family placeholder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/kiv_internal.h"
#include "files/temp_tree.h"
#include "kernel/creation_internal.h"
#include "kernel/dispatch_internal.h"
#include "kiv/kernel.h"
#include "kiv/pathlists.h"
#include "support/patch_fixture.h"

namespace {

using Lines = std::vector<std::string>;

t_object* app()
{
    m_obj_init();
    return gensym("kiv")->thing;
}

t_atom sym_atom(const char* name)
{
    t_atom a;
    atom_setsym(&a, gensym(name));
    return a;
}

void ask(t_object* x, const char* query, const char* receiver)
{
    t_atom a = sym_atom(receiver);
    typedmess(x, gensym(query), 1, &a);
}

TEST(KivObject, EventIntervalQueryReachesAReceiveAsIntTwo)
{
    t_object* kiv = app();
    ASSERT_NE(kiv, nullptr);
    Patch p;
    t_object* r = p.make("receive kivtest_eventinterval");
    ASSERT_NE(r, nullptr);
    p.connect(r, 0, p.probe("out"));
    ask(kiv, "geteventinterval", "kivtest_eventinterval");
    EXPECT_EQ(p.take(), Lines{"out: int 2"});
    EXPECT_EQ(p.console(), Lines{});
}

TEST(KivObject, QueriesNamingNoReceiverDoNothing)
{
    t_object* kiv = app();
    Patch p;
    for (const char* query :
         {"geteventinterval", "getslop", "getpollthrottle", "getqueuethrottle",
          "getsysqelemthrottle", "sendinterval", "getversion", "getsystem", "getarch",
          "getruntime", "checkpreempt", "getrefreshrate", "getmirrortoconsole"})
        ask(kiv, query, "kivtest_nobody_listens");
    EXPECT_EQ(p.console(), Lines{});
}

TEST(KivObject, StartUpBindsTheApplicationObjectAndItsCompanions)
{
    t_object* kiv = app();
    ASSERT_NE(kiv, nullptr);
    EXPECT_EQ(object_classname(kiv), gensym("kiv"));
    EXPECT_EQ((void*)kiv, (void*)kiv_getobject());
    EXPECT_EQ(gensym("#N")->thing, &g_kiv_qnewobj);
    EXPECT_EQ((void*)gensym("g_kiv_newest")->thing, (void*)&g_kiv_newest);
    t_object* placeholder = gensym("brelix")->thing;
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(gensym("brx")->thing, placeholder);
    EXPECT_NE(gensym("name+password")->thing, nullptr);
    // Registered, so others can attach to it.
    t_symbol* ns = nullptr;
    t_symbol* name = nullptr;
    EXPECT_EQ(object_findregisteredbyptr(&ns, &name, kiv), 0);
    EXPECT_EQ(ns, gensym("nobox"));

    // A second start-up makes nothing new.
    m_obj_init();
    EXPECT_EQ(gensym("kiv")->thing, kiv);
    EXPECT_EQ(gensym("brelix")->thing, placeholder);
}

TEST(KivObject, AFurtherObjectHasTheInitialValuesAndIsNotBound)
{
    t_object* kiv = app();
    t_kiv* y = kiv_new();
    ASSERT_NE(y, nullptr);
    EXPECT_NE((t_object*)y, kiv);
    EXPECT_EQ(y->eventinterval, 2);
    EXPECT_EQ(y->fontpanelfontname, gensym("Arial"));
    EXPECT_EQ(y->fontpanelfontsize, 12.f);
    EXPECT_EQ(y->mixerlatency, 30.0);
    EXPECT_EQ(y->mixerramptime, 10.0);
    EXPECT_EQ(y->fontpanelfontcolor[3], 1.0);
    EXPECT_EQ(y->usedynamicdocs, 1);
    EXPECT_EQ(y->openkivzip, 1);
    EXPECT_EQ(y->scrollbarmode, 2);
    EXPECT_EQ(y->isruntime, 1);
    EXPECT_EQ(y->quitting, 0);

    // A `;kiv` line reaches the bound object only.
    t_atom v;
    atom_setlong(&v, 7);
    typedmess(gensym("kiv")->thing, gensym("seteventinterval"), 1, &v);
    EXPECT_EQ(y->eventinterval, 2);
    EXPECT_EQ(object_attr_getlong(kiv, gensym("eventinterval")), 7);
    atom_setlong(&v, 2);
    typedmess(kiv, gensym("seteventinterval"), 1, &v);
    object_free(y);
}

// ---- the message index ----

struct IndexCase {
    const char* name;
    const char* types;   // the argument type codes in order
    int undocumented;    // 1, 0, or -1 for no such attribute
};

std::string types_of(t_messlist* m)
{
    std::string out;
    for (int i = 0; i < 8 && m->argtypes[i]; i++)
        out += (char)('0' + m->argtypes[i]);
    return out;
}

TEST(KivObjectIndex, EveryGroupHasItsArgumentTypesAndDocumentationMark)
{
    app();
    t_class* c = kiv_getclass();
    ASSERT_NE(c, nullptr);
    // 1 long, 2 float, 3 symbol, 5 [int], 7 [symbol], 8 list, 9 private.
    const IndexCase cases[] = {
        {"debug", "5", 0},           {"set", "2", 1},
        {"v2", "", 1},               {"kiv", "8", 1},
        {"goto", "111", 1},          {"preempt", "1", 0},
        {"lockoverdrive", "9", 1},   {"quit", "8", 0},
        {"quitnow", "8", 1},         {"interval", "2", 0},
        {"dumppathcache", "", 0},    {"boxcolor", "11111", 1},
        {"pathtest", "75", 1},       {"geteventinterval", "3", 0},
        {"objectfile", "337", 0},    {"setoption", "8", 1},
        {"getruntime", "3", 0},      {"setkivwindowsize", "1111", 1},
        {"refreshrate", "2", 0},     {"movecursor", "55", 1},
        {"openfile", "335", 0},      {"notify", "9", 1},
        {"setmirrortoconsole", "1", 1}, {"test5floats", "22222", 1},
        {"setdefaultscrollbarwidth", "1", 1}, {"extra", "9", 1},
        {"traceautostep", "1", 1},   {"refreshmenu", "9", 1},
        {"optionsdirty", "", 1},     {"listskinfiles", "9", 1},
        {"db.object_typed", "3", 1}, {"db.enable", "1", 1},
        {"db.flushorphans", "", 1},  {"lookupcommand", "9", 1},
        {"checkpatcherversion", "9", 1}, {"settranslation", "7", 1},
        {"setbadgeforcategory", "33", 1},
        {"dspstatus", "8", -1},      {"sendtonamed", "8", -1},
        {"copysupportinfotoclipboard", "", -1}, {"testing_dialogsuppress", "5", -1},
    };
    t_symbol* undocumented = gensym("undocumented");
    for (const auto& k : cases) {
        t_messlist* m = class_mess(c, gensym(k.name));
        ASSERT_NE(m, nullptr) << k.name;
        EXPECT_EQ(types_of(m), k.types) << k.name;
        t_method_object* mo = class_getmethod_object(c, gensym(k.name));
        ASSERT_NE(mo, nullptr) << k.name;
        if (k.undocumented < 0)
            EXPECT_EQ(object_attr_get(mo, undocumented), nullptr) << k.name;
        else
            EXPECT_EQ(object_attr_getlong(mo, undocumented), k.undocumented) << k.name;
    }
}

TEST(KivObjectIndex, MessagesAreRegisteredInIndexOrder)
{
    app();
    t_class* c = kiv_getclass();
    const char* order[] = {"debug", "set", "dumppathcache", "modifiers", "getruntime",
                           "setkivwindowsize", "debugbreak", "openfile", "setdefaultscrollbarwidth",
                           "newpatcher", "listskinfiles", "db.filter", "db.simpledocsearch",
                           "showdebugger", "setbadgeforcategory", "dspstatus",
                           "testing_dialogsuppress"};
    long last = -1;
    for (const char* name : order) {
        long at = -1;
        for (long i = 0; i < c->c_messcount; i++)
            if (c->c_messlist[i].sel == gensym(name))
                at = i;
        EXPECT_GT(at, last) << name;
        last = at;
    }
}

TEST(KivObjectIndex, EveryBuiltMessageIsInTheIndex)
{
    app();
    long count = 0;
    const t_kiv_message* built = kiv_settings_messages(&count);
    ASSERT_GT(count, 0);
    for (long i = 0; i < count; i++) {
        t_messlist* m = class_mess(kiv_getclass(), gensym(built[i].name));
        ASSERT_NE(m, nullptr) << built[i].name;
        EXPECT_EQ(m->fn, built[i].fn) << built[i].name;
    }
}

TEST(KivObjectIndex, PrivateMessagesCannotBeSentAsMessages)
{
    t_object* kiv = app();
    Patch p;
    t_atom a;
    atom_setlong(&a, 1);
    typedmess(kiv, gensym("lockoverdrive"), 1, &a);
    EXPECT_EQ(g_kiv_lockpreempt, 0);
}

// ---- attributes ----

struct AttrCase {
    const char* name;
    bool user_settable;
    const char* value;  // the initial value as text
};

std::string attr_text(t_object* x, const char* name)
{
    long ac = 0;
    t_atom* av = nullptr;
    if (object_attr_getvalueof(x, gensym(name), &ac, &av))
        return "error";
    std::string out = Patch::atoms_text(ac, av);
    if (av)
        sysmem_freeptr(av);
    return out;
}

TEST(KivObjectAttributes, AllAreInvisibleWithTheirFlagsAndInitialValues)
{
    app();
    t_kiv* y = kiv_new();
    ASSERT_NE(y, nullptr);
    const AttrCase cases[] = {
        {"activewindow", false, ""},
        {"activenonfloatingwindow", false, ""},
        {"fontpanelfontname", false, "Arial"},
        {"fontpanelfontsize", false, "12"},
        {"fontpanelfontface", false, "0"},
        {"fontpanelfontcolor", false, "0 0 0 1"},
        {"quitting", false, "0"},
        {"eventinterval", true, "2"},
        {"mixerlatency", true, "30"},
        {"mixerramptime", true, "10"},
        {"mixerparallel", true, "0"},
        {"mixergbitmode", true, "0"},
        {"usedynamicdocs", true, "1"},
        {"openkivzip", true, "1"},
        {"scrollbarmode", true, "2"},
        {"isruntime", true, "1"},
        {"resolvealias", true, "0"},
    };
    for (const auto& k : cases) {
        t_object* attr = class_attr_get(kiv_getclass(), gensym(k.name));
        ASSERT_NE(attr, nullptr) << k.name;
        EXPECT_EQ(object_attr_getlong(attr, gensym("invisible")), 1) << k.name;
        EXPECT_EQ(object_attr_usercanset(y, gensym(k.name)) != 0, k.user_settable) << k.name;
        if (k.value[0]) {
            EXPECT_EQ(attr_text((t_object*)y, k.name), k.value) << k.name;
        }
    }
    EXPECT_EQ(object_attr_getlong(class_attr_get(kiv_getclass(), gensym("fontpanelfontcolor")),
                                  gensym("paint")),
              1);
    object_free(y);
}

TEST(KivObjectAttributes, ColourTakesMissingAlphaAsOne)
{
    app();
    t_kiv* y = kiv_new();
    t_atom rgb[3];
    atom_setfloat(rgb, 0.5);
    atom_setfloat(rgb + 1, 0.25);
    atom_setlong(rgb + 2, 1);
    object_attr_setvalueof(y, gensym("fontpanelfontcolor"), 3, rgb);
    EXPECT_EQ(attr_text((t_object*)y, "fontpanelfontcolor"), "0.5 0.25 1 1");
    object_free(y);
}

TEST(KivObjectAttributes, ActiveWindowStoresTheObjectOfItsFirstAtom)
{
    app();
    t_kiv* y = kiv_new();
    t_kiv* window = kiv_new();
    t_atom a;
    atom_setobj(&a, window);
    object_attr_setvalueof(y, gensym("activewindow"), 1, &a);
    EXPECT_EQ(y->activewindow, (t_object*)window);
    object_attr_setvalueof(y, gensym("activewindow"), 0, nullptr);
    EXPECT_EQ(y->activewindow, nullptr);
    object_free(window);
    object_free(y);
}

TEST(KivObjectAttributes, ResolveAliasSetsTheProcessSwitch)
{
    app();
    t_kiv* y = kiv_new();
    object_attr_setchar(y, gensym("resolvealias"), 1);
    EXPECT_EQ(g_kiv_resolvealias.load(), 1);
    EXPECT_EQ(y->resolvealias, 1);
    object_attr_setchar(y, gensym("resolvealias"), 0);
    EXPECT_EQ(g_kiv_resolvealias.load(), 0);
    object_free(y);
}

// A client that records the attribute names of the "attr_modified" it hears.
struct Listener {
    t_object ob;
    std::vector<std::string>* heard;
};

void listener_notify(Listener* x, t_symbol*, t_symbol* msg, void*, void* data)
{
    if (msg != gensym("attr_modified") || !data)
        return;
    auto* name = (t_symbol*)object_method(data, gensym("getname"));
    x->heard->push_back(name ? name->name : "?");
}

t_class* listener_class()
{
    static t_class* c = [] {
        t_class* k = class_new("kivtest_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, (method)listener_notify, "notify", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST(KivObjectAttributes, EventIntervalChangesReachAttachedObjects)
{
    t_object* kiv = app();
    std::vector<std::string> heard;
    auto* client = (Listener*)object_alloc(listener_class());
    client->heard = &heard;
    ASSERT_EQ(object_attach_byptr(client, kiv), 0);

    t_atom v;
    atom_setlong(&v, 0);
    typedmess(kiv, gensym("seteventinterval"), 1, &v);  // ignored: nothing announced
    EXPECT_EQ(heard, Lines{});
    atom_setlong(&v, 5);
    typedmess(kiv, gensym("seteventinterval"), 1, &v);
    EXPECT_EQ(heard, Lines{"eventinterval"});
    atom_setlong(&v, 2);
    typedmess(kiv, gensym("seteventinterval"), 1, &v);

    object_detach_byptr(client, kiv);
    object_free(client);
}

// ---- support information ----

TEST(KivObject, SupportInformationIsBoundWithItsFirstEntries)
{
    app();
    auto* d = (t_dictionary*)gensym("#kiv:supportinfo")->thing;
    ASSERT_NE(d, nullptr);
    t_symbol* s = nullptr;
    ASSERT_EQ(dictionary_getsym(d, gensym("platform"), &s), 0);
    EXPECT_EQ(s, gensym("mac"));
    ASSERT_EQ(dictionary_getsym(d, gensym("arch"), &s), 0);
    EXPECT_EQ(s, gensym("x64"));
    const char* text = nullptr;
    ASSERT_EQ(dictionary_getstring(d, gensym("version"), &text), 0);
    EXPECT_EQ(std::string(text).rfind("Beta Version ", 0), 0u) << text;
    EXPECT_TRUE(dictionary_hasentry(d, gensym("osversion")));
    // Once: a second call keeps the same dictionary.
    kiv_initsupportinfo();
    EXPECT_EQ((void*)gensym("#kiv:supportinfo")->thing, (void*)d);
}

// ---- the video-family placeholder ----

// Stands in for the outside library: making a "brx.matrix" binds "brelix" to
// a library object that logs what it gets.
struct FakeLibrary {
    t_object ob;
};

std::vector<std::string>* s_library_log = nullptr;
t_object* s_library = nullptr;
bool s_library_rebinds = true;

void library_anything(FakeLibrary*, t_symbol* s, long ac, t_atom* av)
{
    if (s_library_log)
        s_library_log->push_back(std::string(s->name) + (ac ? " " : "") +
                                 Patch::atoms_text(ac, av));
}

t_class* library_class()
{
    static t_class* c = [] {
        t_class* k = class_new("kivtest_brxlibrary", nullptr, nullptr, sizeof(FakeLibrary),
                               nullptr, 0);
        class_addmethod(k, (method)library_anything, "anything", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

struct FakeMatrix {
    t_object ob;
};

std::vector<std::string>* s_matrix_log = nullptr;

void* matrix_new(t_symbol*, long, t_atom*)
{
    if (s_library_rebinds) {
        if (!s_library)
            s_library = (t_object*)object_alloc(library_class());
        gensym("brelix")->thing = s_library;
    }
    if (s_matrix_log)
        s_matrix_log->push_back("made");
    return object_alloc(class_findbyname(gensym("box"), gensym("brx.matrix")));
}

void matrix_free(FakeMatrix*)
{
    if (s_matrix_log)
        s_matrix_log->push_back("freed");
}

void register_matrix_class()
{
    static bool done = [] {
        t_class* k = class_new("brx.matrix", (method)matrix_new, (method)matrix_free,
                               sizeof(FakeMatrix), nullptr, A_GIMME, 0);
        class_register(gensym("box"), k);
        return true;
    }();
    (void)done;
}

class Placeholder : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        register_matrix_class();
        s_library_log = &library_log;
        s_matrix_log = &matrix_log;
        s_library_rebinds = true;
        saved_brelix = gensym("brelix")->thing;
        placeholder = (t_brelixdummy*)object_alloc(
            class_findbyname(gensym("nobox"), gensym("brelixdummy")));
        ASSERT_NE(placeholder, nullptr);
        placeholder->loaded = 0;
        gensym("brelix")->thing = &placeholder->b_ob;
    }
    void TearDown() override
    {
        gensym("brelix")->thing = saved_brelix;
        object_free(placeholder);
        s_library_log = nullptr;
        s_matrix_log = nullptr;
    }

    // The library's file on the search path: an empty bundle of that name.
    void put_library_on_search_path()
    {
        std::filesystem::create_directories(tree.path("brx.matrix.kvo"));
        ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, tree.root().c_str(), 0, 0), 0);
        on_path = true;
    }
    void take_library_off_search_path()
    {
        if (on_path)
            path_removenamed(0, tree.root().c_str());
        on_path = false;
    }

    void send(const char* sel, long value)
    {
        t_atom a;
        atom_setlong(&a, value);
        typedmess(&placeholder->b_ob, gensym(sel), 1, &a);
    }

    TempTree tree;
    bool on_path = false;
    t_object* saved_brelix = nullptr;
    t_brelixdummy* placeholder = nullptr;
    std::vector<std::string> library_log;
    std::vector<std::string> matrix_log;
};

TEST_F(Placeholder, FirstMessageLoadsTheLibraryAndTheNextGoesStraightToIt)
{
    put_library_on_search_path();
    Patch p;
    send("dim", 4);
    EXPECT_EQ(library_log, Lines{"dim 4"});
    EXPECT_EQ(matrix_log, (Lines{"made", "freed"}));
    EXPECT_EQ(placeholder->loaded, 1);

    // Loaded: forwarded without another instance.
    send("planes", 2);
    EXPECT_EQ(library_log, (Lines{"dim 4", "planes 2"}));
    EXPECT_EQ(matrix_log, (Lines{"made", "freed"}));
    EXPECT_EQ(p.console(), Lines{});
    take_library_off_search_path();
}

TEST_F(Placeholder, LibraryThatDoesNotRebindIsReportedEachTime)
{
    put_library_on_search_path();
    s_library_rebinds = false;
    Patch p;
    send("dim", 4);
    send("dim", 5);
    EXPECT_EQ(library_log, Lines{});
    EXPECT_EQ(matrix_log, (Lines{"made", "freed", "made", "freed"}));
    EXPECT_EQ(placeholder->loaded, 0);
    EXPECT_EQ(p.console(), (Lines{"error : brelixdummy: could not initialize Brelix",
                                  "error : brelixdummy: could not initialize Brelix"}));
    take_library_off_search_path();
}

TEST_F(Placeholder, WithoutTheLibraryOnTheSearchPathNothingHappens)
{
    Patch p;
    send("dim", 4);
    EXPECT_EQ(matrix_log, Lines{});
    EXPECT_EQ(library_log, Lines{});
    EXPECT_EQ(placeholder->loaded, 0);
    EXPECT_EQ(p.console(), Lines{});
}

TEST(KivObject, PlaceholderConstructorHandsOutWhatIsBound)
{
    app();
    EXPECT_EQ(brelixdummy_new(), (void*)gensym("brelix")->thing);
}

}  // namespace
