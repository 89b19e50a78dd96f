// box_test.cpp: the box base: construction flags and attributes, the keys a
// box writes to its entry, rectangles, inlet and outlet placement and
// counting, connection order, and the placeholder boxes.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kernel/inlets_internal.h"
#include "object/attr_attrs_internal.h"
#include "object/dictionary_internal.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/textfield_internal.h"
#include "support/kept_classes.h"
#include "support/post_capture.h"
#include "support/queue_drain.h"

namespace {

// Symbols are interned, so two calls with the same text give the same pointer. The tests rely on
// this when they compare symbols with EXPECT_EQ, which compares addresses and not characters.
t_symbol* S(const char* s) { return gensym(s); }

// Appends four numbers under the key, as a saved rectangle holds them.
void append_rect(t_dictionary* d, const char* key, double x, double y, double w, double h)
{
    t_atom r[4];
    atom_setfloat(r, x);
    atom_setfloat(r + 1, y);
    atom_setfloat(r + 2, w);
    atom_setfloat(r + 3, h);
    // The atoms live on this function's stack, so the dictionary has to hold its own copies:
    // callers go on using the entry after r is gone.
    dictionary_appendatoms(d, S(key), 4, r);
}

// A user-interface class of the test's own: the box is its own first
// inlet, it makes `proxies` proxy inlets and `outlets` outlets, and logs the
// ints it receives with its x position.
struct testui {
    // Has to stay the first member, because the code casts freely between testui*, t_jbox* and
    // t_object*.
    t_jbox b;
    // Every proxy of the box is given the address of this one field.
    long proxyid;
    // Held by pointer because object_alloc hands out raw memory and runs no C++ constructor.
    // testui_new creates the vector and testui_free deletes it.
    std::vector<void*>* proxies;  // the class frees its proxies itself
};

// The log testui_int writes to, shared by all boxes so that it shows the order in which they were
// reached. SetUp empties it, and a test that sends ints empties it again just before sending.
std::vector<std::string> g_received;
// A side channel into testui_new: argc and argv carry only the patcher and the dictionary, so
// make() sets this and g_outlets right before it creates a box. They keep their values until the
// next make().
long g_proxies = 0;
long g_outlets = 0;

void testui_int(testui* x, t_atom_long n)
{
    // The cast drops the fraction of x, so a box at 100.2 and one at 100.9 both log "100:1" for
    // the int 1. A test that has to tell such boxes apart must compare pointers.
    g_received.push_back(std::to_string((long)x->b.patching_rect.x) + ":" + std::to_string(n));
}

void* testui_new(t_symbol* s, long argc, t_atom* argv)
{
    // s is the name the object was asked for, so this one constructor serves every class that
    // testui_class registers.
    t_class* c = class_findbyname(S("box"), s);
    testui* x = c ? (testui*)object_alloc(c) : nullptr;
    if (!x)
        return nullptr;
    // The value stored under "testflags" is the flag word itself, cast to pointer size, and not
    // the address of an object.
    long flags = (long)(t_ptr_int)class_extra_lookup(c, S("testflags"));
    if (jbox_new(&x->b, flags, argc, argv)) {
        object_free(x);
        return nullptr;
    }
    // Makes the box the object it shows. With firstin null, jbox_numinlets and jbox_numoutlets
    // both answer 0.
    x->b.firstin = (t_object*)x;
    x->proxies = new std::vector<void*>;
    // Runs from the highest number down to 1: with g_proxies at 2 it makes proxy 2 and then proxy
    // 1. Number 0 is left for the box itself, which JBOX_DRAWFIRSTIN counts as the first inlet.
    for (long i = g_proxies; i > 0; i--)
        x->proxies->push_back(proxy_new(x, i, &x->proxyid));
    for (long i = 0; i < g_outlets; i++)
        outlet_new(x, nullptr);
    // Comes last, when firstin, the proxies and the outlets are in place. The ready bit is among
    // the state bits the flag test expects on a finished box.
    jbox_ready(&x->b);
    return x;
}

// Undoes testui_new: the proxies go first, while the box they were made for still stands, then the
// vector that listed them, and the box base last.
void testui_free(testui* x)
{
    for (void* p : *x->proxies)
        object_free(p);
    delete x->proxies;
    jbox_free(&x->b);
}

// One class per flag word, so that each test sees the flags the class was
// set up with.
t_symbol* testui_class(long flags)
{
    // The flag word is part of the name in decimal, so flags of 0 give "testui_0", which is the
    // class name the saved-entry test expects to read back.
    std::string name = "testui_" + std::to_string(flags);
    t_symbol* sym = S(name.c_str());
    // Registered classes outlive a single test, so a later request for the same flags finds the
    // class already there and must not register it twice.
    if (class_findbyname(S("box"), sym))
        return sym;
    t_class* c = class_new(name.c_str(), (method)testui_new, (method)testui_free,
                           (long)sizeof(testui), nullptr, A_GIMME, 0);
    // The class is set up with the same flag word that testui_new later passes to jbox_new, so the
    // class and its boxes agree.
    jbox_initclass(c, flags);
    class_addmethod(c, (method)testui_int, "int", A_LONG, 0);
    // OBJ_FLAG_DATA marks the value as plain data, so the class does not treat the number as an
    // object.
    class_extra_storeflags(c, S("testflags"), (t_object*)(t_ptr_int)flags, OBJ_FLAG_DATA);
    class_register(S("box"), c);
    return sym;
}

// Gives each test an empty patcher and takes ownership of the boxes made through make(). A box
// that a test creates by another route must either be added to boxes or be freed by the test
// itself, never both.
struct Patcher : ::testing::Test {
    t_object* patcher = nullptr;
    std::vector<t_object*> boxes;

    void SetUp() override
    {
        patcher = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr);
        ASSERT_NE(patcher, nullptr);
        g_received.clear();
        g_proxies = 0;
        g_outlets = 0;
    }

    void TearDown() override
    {
        // Boxes go newest first, and all of them before the patcher that holds them.
        for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
            object_free(*it);
        object_free(patcher);
    }

    // Builds a box of the class for these flags in the fixture's patcher. The arguments are the
    // patcher and, if given, the dictionary, which stays the caller's to free. The constructor may
    // add entries to that dictionary, as some tests check. The result can be null, so tests assert
    // on it before use; a box that was made is freed by TearDown.
    t_jbox* make(long flags, t_dictionary* d = nullptr, long proxies = 0, long outlets = 0)
    {
        g_proxies = proxies;
        g_outlets = outlets;
        t_atom av[2];
        atom_setobj(av, patcher);
        long ac = 1;
        if (d) {
            atom_setobj(av + 1, d);
            ac = 2;
        }
        auto* b = (t_jbox*)object_new_typed(S("box"), testui_class(flags), ac, av);
        if (b)
            boxes.push_back((t_object*)b);
        return b;
    }

    // Makes a box with flags 0 and no proxies, so it has no inlets to count, only the outlets
    // asked for. The dictionary is freed straight away, since the box has taken its rectangle from
    // it by then.
    t_jbox* make_at(double x, double y, double w, double h, long outlets = 0)
    {
        t_dictionary* d = dictionary_new();
        append_rect(d, "patching_rect", x, y, w, h);
        t_jbox* b = make(0, d, 0, outlets);
        object_free(d);
        return b;
    }
};

// Returns the names sorted, so a test can compare against a fixed list without depending on the
// order in which the dictionary holds its keys.
std::vector<std::string> keys_of(t_dictionary* d)
{
    std::vector<std::string> out;
    long n = 0;
    t_symbol** keys = nullptr;
    dictionary_getkeys(d, &n, &keys);
    for (long i = 0; i < n; i++)
        out.push_back(keys[i]->name);
    // Gives back the key array that dictionary_getkeys allocated. The names were copied into
    // strings before this.
    dictionary_freekeys(d, n, keys);
    std::sort(out.begin(), out.end());
    return out;
}

bool has(const std::vector<std::string>& v, const char* k)
{
    return std::find(v.begin(), v.end(), k) != v.end();
}

// Answers four times -1 when the key is missing or does not hold exactly four atoms, so a failed
// read shows up as a mismatch against the rectangles the tests use.
t_rect rect_from(t_dictionary* d, const char* key)
{
    long ac = 0;
    t_atom* av = nullptr;
    t_rect r = {-1, -1, -1, -1};
    if (!dictionary_getatoms(d, S(key), &ac, &av) && ac == 4)
        r = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
             atom_getfloat(av + 3)};
    return r;
}

}  // namespace

// ---- construction and flags ----

TEST_F(Patcher, FlagBitsSetTheirFieldsAndUnusedBitsDoNothing)
{
    t_jbox* plain = make(0x4b);
    // The two flag words differ only in 0x400 and 0x100000, so the byte comparison below shows
    // that these two bits change no field in the range it covers.
    t_jbox* extra = make(0x4b | 0x8 | 0x400 | 0x100000);
    ASSERT_TRUE(plain && extra);
    EXPECT_EQ(plain->drawfirstin, 1);
    EXPECT_EQ(plain->drawframe, 0);
    EXPECT_EQ(plain->growboth, 1);
    EXPECT_EQ(plain->useimagebuffer, 1);
    // Exactly two bits: the box is ready, and it is still waiting for its first paint because
    // nothing has drawn it.
    EXPECT_EQ(plain->boxstate, JBOX_STATE_FIRSTPAINT | JBOX_STATE_READY);
    // Everything from the patcher pointer on but the names matches.
    for (size_t off = offsetof(t_jbox, redrawmode); off < offsetof(t_jbox, annotation); off++)
        EXPECT_EQ(((char*)plain)[off], ((char*)extra)[off]) << off;
}

TEST_F(Patcher, BoxesGetIdsAndAFreshIdWhenTheirsIsTaken)
{
    t_dictionary* d = dictionary_new();
    dictionary_appendsym(d, S("id"), S("obj-7"));
    t_jbox* a = make(0, d);
    // The same dictionary is used again, so this box asks for an id that the first one already
    // holds in this patcher.
    t_jbox* b = make(0, d);
    object_free(d);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->id, S("obj-7"));
    EXPECT_NE(b->id, S("obj-7"));
    // Searching backwards from position 0 can match only at position 0, so this is a test for the
    // prefix "obj-".
    EXPECT_EQ(std::string(b->id->name).rfind("obj-", 0), 0u);
    EXPECT_EQ(jpatcher_getboxfromid(patcher, S("obj-7")), (t_object*)a);
}

TEST_F(Patcher, IgnoreClickFlagFixesTheAttributeAndDisablesAnnotation)
{
    t_jbox* fixed = make(JBOX_IGNORECLICK);
    t_jbox* plain = make(0);
    ASSERT_TRUE(fixed && plain);
    EXPECT_EQ(fixed->ignoreclick, 1);
    EXPECT_EQ(object_attr_attr_getlong((t_object*)fixed, S("annotation"), S("disabled")), 1);
    // The flag does more than set the value: the user can no longer change the attribute on such a
    // box.
    EXPECT_EQ(object_attr_usercanset(fixed, S("ignoreclick")), 0);
    EXPECT_EQ(plain->ignoreclick, 0);
    EXPECT_EQ(object_attr_attr_getlong((t_object*)plain, S("annotation"), S("disabled")), 0);

    // Without the flag the setter works in both directions, and the annotation's disabled state
    // has to follow it each time.
    jbox_setignoreclick(plain, 1);
    EXPECT_EQ(plain->ignoreclick, 1);
    EXPECT_EQ(object_attr_attr_getlong((t_object*)plain, S("annotation"), S("disabled")), 1);
    jbox_setignoreclick(plain, 0);
    EXPECT_EQ(object_attr_attr_getlong((t_object*)plain, S("annotation"), S("disabled")), 0);
}

TEST_F(Patcher, HiddenFollowsHidenewAndStoresZeroOrOne)
{
    ((t_jpatcher*)patcher)->hidenew = 1;
    t_jbox* hiddenbox = make(0);
    ((t_jpatcher*)patcher)->hidenew = 0;
    // hidenew is read while a box is being made. Turning it off here affects this box and leaves
    // the earlier one hidden.
    t_jbox* shown = make(0);
    ASSERT_TRUE(hiddenbox && shown);
    EXPECT_EQ(hiddenbox->hidden, 1);
    EXPECT_EQ(shown->hidden, 0);
    // A value other than 0 or 1 is reduced to a truth value: 7 is stored as 1.
    object_attr_setlong(shown, S("hidden"), 7);
    EXPECT_EQ(shown->hidden, 1);
}

TEST_F(Patcher, RectWithoutPatchingRectBecomesThePatchingRect)
{
    t_dictionary* d = dictionary_new();
    append_rect(d, "rect", 10, 20, 30, 40);
    // Width 0 makes the whole rectangle count as unset. Its x of 5 is dropped too, which is why x
    // is expected to be 0 below.
    append_rect(d, "presentation_rect", 5, 5, 0, 40);
    t_jbox* b = make(0, d);
    ASSERT_NE(b, nullptr);
    // The constructor writes the adopted rectangle back into the caller's dictionary, which is why
    // d is freed only at the end.
    EXPECT_TRUE(dictionary_hasentry(d, S("patching_rect")));
    EXPECT_EQ(b->patching_rect.x, 10);
    EXPECT_EQ(b->patching_rect.height, 40);
    // A presentation rectangle without width stays unset.
    EXPECT_EQ(b->presentation_rect.x, 0);
    EXPECT_EQ(b->presentation_rect.width, 0);
    object_free(d);
}

TEST_F(Patcher, ScriptingNamesAreMadeUnique)
{
    t_jbox* a = make(0);
    t_jbox* b = make(0);
    t_jbox* c = make(0);
    // The first box keeps the plain name, and each later one gets the next free number in
    // brackets: osc, osc[1], osc[2].
    jbox_setname(a, S("osc"));
    jbox_setname(b, S("osc"));
    jbox_setname(c, S("osc"));
    EXPECT_EQ(a->varname, S("osc"));
    EXPECT_EQ(b->varname, S("osc[1]"));
    EXPECT_EQ(c->varname, S("osc[2]"));
}

TEST_F(Patcher, UnderstandsAsksTheObject)
{
    t_jbox* b = make(0);
    ASSERT_NE(b, nullptr);
    t_atom sel, rv;
    atom_setsym(&sel, S("int"));
    // The question goes to the object in firstin, here the box itself, whose class has an "int"
    // method. The answer comes back as a long in rv.
    jbox_understands(b, nullptr, 1, &sel, &rv);
    EXPECT_EQ(atom_getlong(&rv), 1);
    b->firstin = nullptr;
    jbox_understands(b, nullptr, 1, &sel, &rv);
    EXPECT_EQ(atom_getlong(&rv), 0);
    // Put back so that TearDown frees the box in the state its constructor left it.
    b->firstin = (t_object*)b;
}

// ---- the saved entry ----

TEST_F(Patcher, DefaultValuedAttributesAreLeftOutUnlessImprinted)
{
    t_jbox* b = make_at(10, 20, 30, 40, 1);
    ASSERT_NE(b, nullptr);
    t_dictionary* d = dictionary_new();
    jbox_appendtodictionary(b, d);
    std::vector<std::string> keys = keys_of(d);
    // The full list, not just a sample: an attribute written at its default value would add a key
    // and fail the comparison.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "kivclass", "numinlets", "numoutlets",
                                              "outlettype", "patching_rect"}));
    t_symbol* cls = nullptr;
    dictionary_getsym(d, S("kivclass"), &cls);
    EXPECT_EQ(cls, S("testui_0"));
    t_rect r = rect_from(d, "patching_rect");
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.height, 40);
    object_free(d);

    ((t_jpatcher*)patcher)->imprint = 1;
    // The second write goes into an empty dictionary, so the keys found come from the imprinting
    // write alone. The box itself has not changed, so its attributes still stand at their
    // defaults.
    d = dictionary_new();
    jbox_appendtodictionary(b, d);
    keys = keys_of(d);
    for (const char* k : {"hidden", "background", "ignoreclick", "presentation",
                          "presentation_rect"})
        EXPECT_TRUE(has(keys, k)) << k;
    object_free(d);
}

TEST_F(Patcher, ChangedAttributesAndNamesAreWritten)
{
    t_jbox* b = make_at(0, 0, 50, 20);
    ASSERT_NE(b, nullptr);
    object_attr_setlong(b, S("hidden"), 1);
    object_attr_setlong(b, S("background"), 1);
    object_attr_setsym(b, S("hint"), S("a hint"));
    object_attr_setsym(b, S("varname"), S("thing"));
    t_dictionary* d = dictionary_new();
    jbox_appendtodictionary(b, d);
    std::vector<std::string> keys = keys_of(d);
    for (const char* k : {"hidden", "background", "hint", "varname"})
        EXPECT_TRUE(has(keys, k)) << k;
    // Neither of these was set on the box, so no empty entry may appear for them.
    EXPECT_FALSE(has(keys, "annotation"));
    EXPECT_FALSE(has(keys, "prototypename"));
    t_symbol* hint = nullptr;
    dictionary_getsym(d, S("hint"), &hint);
    EXPECT_EQ(hint, S("a hint"));
    object_free(d);
}

TEST_F(Patcher, UserFrozenAttributeIsWrittenWithItsFrozenValueAndListed)
{
    t_jbox* b = make_at(0, 0, 50, 20);
    ASSERT_NE(b, nullptr);
    object_attr_freeze((t_object*)b, S("hidden"), 1);  // frozen at the default 0
    // Changes the live value after the freeze. The entry must hold the frozen 0 and not this 1,
    // which shows that the two are kept apart.
    object_attr_setlong(b, S("hidden"), 1);
    t_dictionary* d = dictionary_new();
    jbox_appendtodictionary(b, d);
    t_atom_long hidden = -1;
    dictionary_getlong(d, S("hidden"), &hidden);
    EXPECT_EQ(hidden, 0);
    long ac = 0;
    t_atom* av = nullptr;
    // The entry also names the attributes the user froze. A box built from it reads this list to
    // freeze them again.
    ASSERT_EQ(dictionary_getatoms(d, S("frozen_box_attributes"), &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getsym(av), S("hidden"));

    // Read back, the attribute is frozen again at what the class gives it.
    t_jbox* again = make(0, d);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(object_attr_attr_getlong((t_object*)again, S("hidden"), S("frozen")), 1);
    object_free(d);
}

TEST_F(Patcher, InstanceAttributesComeBackUnderTheirKey)
{
    t_dictionary* d = dictionary_new();
    t_dictionary* ia = dictionary_new();
    dictionary_appendlong(ia, S("mine"), 42);
    // The outer dictionary owns the inner one from here on, so freeing d is enough.
    dictionary_appenddictionary(d, S("instance_attributes"), (t_object*)ia);
    t_jbox* b = make(0, d);
    object_free(d);
    ASSERT_NE(b, nullptr);
    // The class has no attribute called "mine"; it was created on this one box from the nested
    // dictionary.
    EXPECT_EQ(object_attr_getlong(b, S("mine")), 42);
    t_dictionary* out = dictionary_new();
    jbox_appendtodictionary(b, out);
    t_object* sub = nullptr;
    ASSERT_EQ(dictionary_getdictionary(out, S("instance_attributes"), &sub), 0);
    t_atom_long v = 0;
    dictionary_getlong((t_dictionary*)sub, S("mine"), &v);
    EXPECT_EQ(v, 42);
    // The attribute must go back inside the nested dictionary and not also beside it at the top
    // level.
    EXPECT_FALSE(dictionary_hasentry(out, S("mine")));
    object_free(out);
}

// ---- rectangles ----

TEST_F(Patcher, RectSettersPassThroughSinglePrecision)
{
    t_jbox* b = make_at(0, 0, 50, 20);
    ASSERT_NE(b, nullptr);
    // None of these values has an exact binary form, so rounding to float and back changes them:
    // 0.1 comes back as roughly 0.1000000015. Numbers such as 10 or 0.5 would survive unchanged
    // and prove nothing.
    t_rect r = {0.1, 0.2, 100.3, 40.7};
    EXPECT_EQ(jbox_set_patching_rect((t_object*)b, &r), 0);
    t_rect got;
    EXPECT_EQ(jbox_get_patching_rect((t_object*)b, &got), 0);
    EXPECT_EQ(got.x, (double)0.1f);
    EXPECT_EQ(got.y, (double)0.2f);
    EXPECT_EQ(got.width, (double)100.3f);
    EXPECT_EQ(got.height, (double)40.7f);
    // Guards the test itself: it shows that the value really was rounded and not just passed along
    // as a double.
    EXPECT_NE(got.x, 0.1);

    EXPECT_EQ(jbox_set_rect_for_sym((t_object*)b, S("presentation_rect"), &r), 0);
    EXPECT_EQ(b->presentation_rect.width, (double)100.3f);
    // An unknown rectangle name and a null box are both answered with -1.
    EXPECT_EQ(jbox_get_rect_for_sym((t_object*)b, S("nosuchrect"), &got), -1);
    EXPECT_EQ(jbox_get_patching_rect(nullptr, &got), -1);
}

TEST_F(Patcher, SizeChecksWaitForTheFirstPaintThenApplyTheMinimum)
{
    t_jbox* b = make_at(0, 0, 50, 20);
    ASSERT_NE(b, nullptr);
    jbox_setrect(b, S("patching_rect"), 0, 0, 3, 4);
    // The first-paint bit is still set, so a width of 3 is let through.
    jbox_validaterects(b);
    EXPECT_EQ(b->patching_rect.width, 3);
    // Clearing the bit by hand stands in for a paint. The same call then raises 3 by 4 to the
    // minimum of 10 by 10.
    b->boxstate &= ~JBOX_STATE_FIRSTPAINT;
    jbox_validaterects(b);
    EXPECT_EQ(b->patching_rect.width, 10);
    EXPECT_EQ(b->patching_rect.height, 10);
}

TEST_F(Patcher, PresentationOnCopiesThePatchingRectOffZeroesIt)
{
    t_jbox* b = make_at(5, 6, 70, 30);
    ASSERT_NE(b, nullptr);
    // The box was made without a presentation rectangle, so there is none to keep and the patching
    // rectangle is copied.
    jbox_setpresentation(b, 1);
    EXPECT_EQ(b->presentation_rect.x, 5);
    EXPECT_EQ(b->presentation_rect.width, 70);
    jbox_setpresentation(b, 0);
    EXPECT_EQ(b->presentation_rect.width, 0);
    EXPECT_EQ(b->presentation, 0);
}

// ---- inlets and outlets ----

struct Placement { double width; long count; long n; double x; double w; };

TEST_F(Patcher, InletsArePlacedForTheWidthsOfTheBox)
{
    // x is the left edge, that is the centre less half the width: 9.5 - 4.5 = 5 and 90.5 - 4.5 =
    // 86. With two inlets in a width of 100 the centres lie at 9.5 and 100 - 9.5 = 90.5, so 81
    // apart. Boxes of 12 and 10 are too narrow for that and use the 6 wide inlet.
    const Placement cases[] = {
        {100, 1, 0, 5, 9},   // centre 9.5
        {100, 2, 0, 5, 9},   // 0.85 * 81 / 1.15 is more than 9
        {100, 2, 1, 86, 9},  // centre 90.5
        {12, 1, 0, 3, 6},    // W - 9 = 3
        {10, 1, 0, 1, 6},    // 0.1 W, and 0.8 W = 8 is more than 6
    };
    for (const auto& c : cases) {
        // The box counts as one inlet under this flag, so one proxy fewer than the count is made.
        t_jbox* b = make(JBOX_DRAWFIRSTIN, nullptr, c.count - 1);
        ASSERT_NE(b, nullptr);
        // Written straight into the field, so neither the rounding nor the minimum size of the
        // setters comes between the table and the result.
        b->patching_rect = {0, 0, c.width, 20};
        ASSERT_EQ(jbox_numinlets(b), c.count);
        t_rect r;
        double corner = 0;
        ASSERT_EQ(jbox_ioplacement(b, nullptr, c.n, &r, &corner, 0), 0);
        EXPECT_DOUBLE_EQ(r.x, c.x) << c.width << " " << c.count << " " << c.n;
        EXPECT_DOUBLE_EQ(r.width, c.w) << c.width << " " << c.count << " " << c.n;
        EXPECT_EQ(r.y, 0);
        EXPECT_EQ(r.height, 3);
        EXPECT_EQ(corner, 3);
    }
}

// The kernel's records keep an inlet's offset in a short: a box wide enough
// to place its last inlet past that answers the short's end, not a value
// the conversion leaves undefined.
TEST_F(Patcher, AnInletOffsetPastAShortStopsAtItsEnd)
{
    // At 100 the last inlet starts at 86, which fits. At 100000 its centre is 99990.5 and its left
    // edge 99986, well past the 32767 a short can hold.
    const struct {
        double width;
        short x;
    } cases[] = {{100, 86}, {100000, SHRT_MAX}};
    for (const auto& c : cases) {
        t_jbox* b = make(JBOX_DRAWFIRSTIN, nullptr, 1);
        ASSERT_NE(b, nullptr);
        b->patching_rect = {0, 0, c.width, 20};
        ASSERT_EQ(jbox_numinlets(b), 2);
        EXPECT_EQ(jbox_getioxpos(jbox_getinlet(b, 1)), c.x) << c.width;
    }
}

TEST_F(Patcher, AnIndexPastTheLastInletLeavesTheRectangle)
{
    t_jbox* b = make(JBOX_DRAWFIRSTIN);
    ASSERT_NE(b, nullptr);
    // The -7 values are a marker: if the call fails, they must still be there afterwards.
    t_rect r = {-7, -7, -7, -7};
    // The box has just one inlet, number 0, so 1 is the first index out of range.
    EXPECT_EQ(jbox_ioplacement(b, nullptr, 1, &r, nullptr, 0), -1);
    EXPECT_EQ(r.x, -7);
    EXPECT_EQ(jbox_ioplacement(b, nullptr, 0, nullptr, nullptr, 0), -1);
}

TEST_F(Patcher, OutletsSitAtTheBottomAndWidthCoversTheMostOfEither)
{
    t_jbox* b = make_at(0, 0, 100, 20, 3);
    ASSERT_NE(b, nullptr);
    t_rect r;
    // The last argument of 1 asks for outlets. The bottom edge is at 20 and an outlet is 3 high,
    // so y is 17. The corner pointer may be null when it is not wanted.
    ASSERT_EQ(jbox_ioplacement(b, nullptr, 2, &r, nullptr, 1), 0);
    EXPECT_EQ(r.y, 17);
    EXPECT_DOUBLE_EQ(r.x + r.width / 2, 90.5);
    // 2 * 5 + 3 * 9 + 2 * 4.5
    EXPECT_DOUBLE_EQ(jbox_iowidth(b), 46);
}

TEST_F(Patcher, DrawFirstInCountsTheObjectAsInletZero)
{
    t_jbox* b = make(JBOX_DRAWFIRSTIN, nullptr, 2, 1);
    t_jbox* noleft = make(0, nullptr, 2, 1);
    ASSERT_TRUE(b && noleft);
    EXPECT_EQ(jbox_numinlets(b), 3);
    // Inlet 0 is the box pointer itself and not a proxy. Without the flag, inlet 0 is the first
    // proxy instead.
    EXPECT_EQ(jbox_getinlet(b, 0), (void*)b);
    EXPECT_NE(jbox_getinlet(b, 1), nullptr);
    EXPECT_EQ(jbox_getinlet(b, 3), nullptr);
    EXPECT_EQ(jbox_getinletindex(b, jbox_getinlet(b, 1)), 1);
    EXPECT_EQ(jbox_numinlets(noleft), 2);
    EXPECT_NE(jbox_getinlet(noleft, 0), (void*)noleft);
    EXPECT_EQ(jbox_numoutlets(b), 1);
    // Outlet indexes count from 1, so the first outlet answers 1 and 0 means that the outlet
    // belongs to another box. Inlet indexes count from 0, where 0 is the object itself.
    EXPECT_EQ(jbox_getoutletindex(b, jbox_getoutlet(b, 0)), 1);
    EXPECT_EQ(jbox_getoutletindex(b, jbox_getoutlet(noleft, 0)), 0);
    EXPECT_EQ(object_attr_getlong(b, S("numinlets")), 3);
    EXPECT_EQ(object_attr_getlong(b, S("numoutlets")), 1);

    // A box showing nothing has no inlets and outlets.
    b->firstin = nullptr;
    EXPECT_EQ(jbox_numinlets(b), 0);
    EXPECT_EQ(jbox_numoutlets(b), 0);
    b->firstin = (t_object*)b;
}

TEST_F(Patcher, ABoxCannotConnectToItself)
{
    t_jbox* a = make(JBOX_DRAWFIRSTIN, nullptr, 1, 2);
    t_jbox* b = make(JBOX_DRAWFIRSTIN, nullptr, 1, 2);
    ASSERT_TRUE(a && b);
    // Covers -1 as well as the real inlets and outlets 0 and 1, so the refusal cannot depend on
    // which pair is asked about.
    for (long n = -1; n < 2; n++)
        for (long m = -1; m < 2; m++)
            EXPECT_FALSE(jbox_outletcanconnecttoinlet(a, a, n, m)) << n << " " << m;
    EXPECT_TRUE(jbox_outletcanconnecttoinlet(a, b, 0, 1));
    EXPECT_TRUE(jbox_outletcanconnect(a, b, 1));
    // The box has outlets 0 and 1, so 2 is one past the end. The next check does the same with an
    // inlet far out of range.
    EXPECT_FALSE(jbox_outletcanconnecttoinlet(a, b, 2, 0));
    EXPECT_FALSE(jbox_inletcanconnect(b, a, 5));
}

// A row of the ordering test: where the receiving boxes stand, in the order they are made and
// connected, and the log lines expected once an int is sent.
struct FireOrder { std::vector<std::pair<double, double>> at; std::vector<std::string> order; };

TEST_F(Patcher, ConnectionsFireRightToLeftThenLowerFirst)
{
    // In the first row the boxes are connected at x 200, 50 and 120 but must fire at 200, 120 and
    // 50. In the second row both boxes log 100, so the log cannot tell them apart and the
    // connection list is checked as well.
    const FireOrder cases[] = {
        {{{200, 10}, {50, 10}, {120, 10}}, {"200:1", "120:1", "50:1"}},
        {{{100.2, 10}, {100.9, 40}}, {"100:1", "100:1"}},
    };
    for (const auto& c : cases) {
        t_jbox* src = make_at(0, 0, 50, 20, 1);
        ASSERT_NE(src, nullptr);
        t_outlet* o = (t_outlet*)jbox_getoutlet(src, 0);
        std::vector<t_jbox*> dests;
        for (auto& p : c.at) {
            t_jbox* d = make_at(p.first, p.second, 50, 20);
            dests.push_back(d);
            ASSERT_EQ(outlet_add(o, d), 0);
        }
        // Sorting comes after all connections are added, so the result does not depend on the
        // order in which they were made.
        jbox_sort_outlet(src, o);
        g_received.clear();
        outlet_int(o, 1);
        EXPECT_EQ(g_received, c.order);
        if (c.at.size() == 2) {
            // The lower one (y 40) first: it is the second box made.
            t_dll* first = o->o_connections;
            // The head of the connection list is the receiver that is reached first.
            EXPECT_EQ(first->d_receiver, (void*)dests[1]);
        }
        // Without cords to do it, the connections go before their ends do.
        for (t_jbox* d : dests)
            outlet_rm(o, d);
    }
}

// ---- placeholders ----

TEST_F(Patcher, PlaceholderObjectAcceptsMessagesAndGrowsInlets)
{
    // Created before any object, so that it also catches what the constructors post.
    PostCapture capture;
    t_object* bogus = (t_object*)object_new_typed(S("box"), S("jbogus"), 0, nullptr);
    ASSERT_NE(bogus, nullptr);
    t_jbox* b = make(0);
    ASSERT_NE(b, nullptr);
    // From here the box shows the placeholder, and its inlets and outlets are counted on that
    // object and no longer on the box.
    jbox_setinlet(b, bogus);
    EXPECT_EQ(jbox_numinlets(b), 1);
    // Asking for an index creates all inlets up to it: the count goes from 1 to 4, numbers 0 to 3.
    // Outlets work the same way, so index 2 gives three of them.
    void* in3 = jbogus_makeinlet(b, 3);
    EXPECT_NE(in3, nullptr);
    EXPECT_EQ(jbox_numinlets(b), 4);
    EXPECT_EQ(in3, jbox_getinlet(b, 3));
    void* out2 = jbogus_makeoutlet(b, 2);
    EXPECT_NE(out2, nullptr);
    EXPECT_EQ(jbox_numoutlets(b), 3);

    t_atom a;
    atom_setlong(&a, 5);
    // An int, an unknown word and a bang must all be swallowed without posting an error.
    typedmess(bogus, S("int"), 1, &a);
    typedmess(bogus, S("whatever"), 1, &a);
    typedmess(bogus, S("bang"), 0, nullptr);
    EXPECT_TRUE(capture.lines().empty());

    char help[256];
    jbogus_helpname(bogus, help);
    EXPECT_STREQ(help, "jbogus");

    // The box has to let go of the placeholder before that is freed. TearDown frees the box later,
    // and it would otherwise still point at the dead object.
    jbox_setinlet(b, (t_object*)b);
    object_free(bogus);
}

TEST_F(Patcher, UiPlaceholderKeepsEveryKeyAndWritesItsRealClass)
{
    t_dictionary* d = dictionary_new();
    dictionary_appendsym(d, S("kivclass"), S("fancyslider"));
    dictionary_appendlong(d, S("knobshape"), 3);
    dictionary_appendsym(d, S("style"), S("round"));
    append_rect(d, "patching_rect", 10, 20, 140, 22);
    // Passed alone in the arguments, the dictionary has to carry the patcher itself, under "#P".
    dictionary_appendobject(d, S("#P"), patcher);
    dictionary_appendsym(d, S("realclass"), S("fancyslider"));
    t_atom av;
    atom_setobj(&av, d);
    auto* x = (t_juibogus*)object_new_typed(S("box"), S("juibogus"), 1, &av);
    ASSERT_NE(x, nullptr);
    boxes.push_back((t_object*)x);
    // Set by hand because this test calls the constructor directly. Boxes from
    // jpatcher_makejuibogus already answer 1 to jbox_get_bogus.
    x->b.bogus = 1;
    // Takes the patcher out of the dictionary without freeing it. It has to happen before
    // object_free(d), because the patcher belongs to the fixture.
    dictionary_chuckentry(d, S("#P"));
    object_free(d);

    EXPECT_EQ(x->realclass, S("fancyslider"));
    EXPECT_EQ(x->b.patching_rect.width, 140);
    EXPECT_EQ(x->b.drawframe, 0);
    // A key that is already an attribute is not made again.
    t_object* attr = object_attr_get(x, S("patching_rect"));
    // An attribute made by the placeholder is told by its "bogus" mark. patching_rect has none, so
    // it is still the one from the box class.
    EXPECT_EQ(object_attr_get(attr, S("bogus")), nullptr);

    t_dictionary* out = dictionary_new();
    jbox_appendtodictionary(&x->b, out);
    t_symbol* cls = nullptr;
    dictionary_getsym(out, S("kivclass"), &cls);
    // The entry names the class that was asked for and not the placeholder's own, so a saved
    // patcher still refers to the real object.
    EXPECT_EQ(cls, S("fancyslider"));
    t_atom_long shape = 0;
    EXPECT_EQ(dictionary_getlong(out, S("knobshape"), &shape), 0);
    EXPECT_EQ(shape, 3);
    t_symbol* style = nullptr;
    EXPECT_EQ(dictionary_getsym(out, S("style"), &style), 0);
    EXPECT_EQ(style, S("round"));
    EXPECT_EQ(rect_from(out, "patching_rect").width, 140);
    object_free(out);

    t_symbol* name = nullptr;
    juibogus_postname(x, &name);
    EXPECT_EQ(name, S("fancyslider"));
}

struct LabelFit { double width; double height; long size; };

// Needs no patcher or box, so it runs without the fixture.
TEST(PlaceholderLabel, ShrinksToFitAndGivesUpBelowTen)
{
    // The label is bold Arial; it must fit nine tenths of the box both ways,
    // and a line is as high as the size.
    auto label_width = [](double size) {
        t_jfont* f = jfont_create("Arial", 0, 1, size);
        double w = 0., h = 0.;
        jfont_text_measure(f, "(abc)", &w, &h);
        jfont_destroy(f);
        return w;
    };
    // Finds the expected size by measuring, since glyph widths depend on the font at hand: the
    // largest size from 24 down to 10 whose label is narrower than 45, nine tenths of a 50 wide
    // box.
    long fits_50 = 0;
    for (long size = 24; size >= 10 && !fits_50; size--)
        if (label_width((double)size) < 45.)
            fits_50 = size;
    // These checks guard the table: the 50 wide row has to shrink the label without reaching
    // either end of the range, and at size 10 the label must be wider than 18, nine tenths of 20,
    // for the last row to fit nothing.
    ASSERT_GT(fits_50, 10);
    ASSERT_LT(fits_50, 24);
    ASSERT_GT(label_width(10.), 18.);
    const LabelFit cases[] = {
        {200, 100, 24},
        {50, 100, fits_50},
        {200, 15, 13},   // 13 < 13.5 <= 14
        {20, 100, 0},    // 18 wide fits nothing from size 10 up
    };
    for (const auto& c : cases) {
        t_rect r = {0, 0, c.width, c.height};
        t_jrgba col = {0.6, 0.6, 0.6, 1};
        // No graphics context is passed, so only the returned size is of interest. 10 and 24 are
        // the smallest and largest size to try, and 0 comes back when not even 10 fits.
        EXPECT_EQ(jgraphics_textbox(nullptr, "(abc)", &r, &col, 9, "Arial", 0.1, 10, 24, 0, 1),
                  c.size)
            << c.width << " " << c.height;
    }
}

TEST_F(Patcher, MissingUiClassBecomesAPlaceholderThatSaysSo)
{
    PostCapture capture;
    t_dictionary* d = dictionary_new();
    dictionary_appendsym(d, S("kivclass"), S("fancyslider"));
    dictionary_appendlong(d, S("knobshape"), 3);
    // Here the patcher is an argument of its own, so the dictionary needs no "#P" entry.
    t_object* box = jpatcher_makejuibogus(patcher, S("fancyslider"), d);
    object_free(d);
    ASSERT_NE(box, nullptr);
    boxes.push_back(box);
    EXPECT_EQ(jbox_get_bogus((t_jbox*)box), 1);
    ASSERT_FALSE(capture.lines().empty());
    EXPECT_EQ(capture.lines().back().text, "fancyslider: no such object");
    // Read after the dictionary was freed, so the value comes from an attribute the placeholder
    // made for the unknown key.
    EXPECT_EQ(object_attr_getlong(box, S("knobshape")), 3);
}

// A missing class's entry may hold arrays and dictionaries. The
// placeholder outlives the dictionary it was made from, and the entry it
// writes outlives the placeholder (an undo keeps a removed box's entry):
// each holds copies of its own, so every value reads back whole.
TEST_F(Patcher, APlaceholdersNestedValuesOutliveItsSourceAndItsEntryOutlivesIt)
{
    PostCapture capture;
    t_dictionary* d = dictionary_new();
    dictionary_appendsym(d, S("kivclass"), S("fancyslider"));
    t_atom pair[2];
    atom_setsym(pair, S("obj-1"));
    atom_setlong(pair + 1, 5);
    t_atom curve[2];
    // The array is handed over to the dictionary with the list, so the test does not free it. The
    // list mixes an object and a float on purpose.
    atom_setobj(curve, atomarray_new(2, pair));
    atom_setfloat(curve + 1, 10.5);
    dictionary_appendatoms(d, S("curve"), 2, curve);
    t_dictionary* settings = dictionary_new();
    dictionary_appendlong(settings, S("depth"), 7);
    dictionary_appenddictionary(d, S("settings"), (t_object*)settings);

    t_object* box = jpatcher_makejuibogus(patcher, S("fancyslider"), d);
    object_free(d);
    ASSERT_NE(box, nullptr);
    t_dictionary* entry = dictionary_new();
    jbox_appendtodictionary((t_jbox*)box, entry);
    // This box was never added to boxes, so freeing it here does not clash with TearDown. From now
    // on the entry has to stand on its own.
    object_free(box);

    // Cloning reads through all nested values, and the source is freed right after. What follows
    // therefore reads values that have been copied on from the placeholder's entry.
    t_dictionary* again = dictionary_clone(entry);
    object_free(entry);
    ASSERT_NE(again, nullptr);
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(dictionary_getatoms(again, S("curve"), &ac, &av), 0);
    ASSERT_EQ(ac, 2);
    ASSERT_EQ(atom_gettype(av), A_OBJ);
    long inner_count = 0;
    t_atom* inner = nullptr;
    atomarray_getatoms((t_atomarray*)atom_getobj(av), &inner_count, &inner);
    ASSERT_EQ(inner_count, 2);
    EXPECT_EQ(atom_getsym(inner), S("obj-1"));
    EXPECT_EQ(atom_getlong(inner + 1), 5);
    EXPECT_EQ(atom_getfloat(av + 1), 10.5);
    t_dictionary* kept = nullptr;
    ASSERT_EQ(dictionary_getdictionary(again, S("settings"), (t_object**)&kept), 0);
    t_symbol* cls = nullptr;
    EXPECT_EQ(dictionary_getsym(again, S("kivclass"), &cls), 0);
    EXPECT_EQ(cls, S("fancyslider"));
    t_atom_long depth = 0;
    EXPECT_EQ(dictionary_getlong(kept, S("depth"), &depth), 0);
    EXPECT_EQ(depth, 7);
    object_free(again);
}

// ---- text boxes and #-arguments ----

namespace {

// The attribute may or may not exist on the patcher already, so it is either set or added, and the
// caller need not know which.
void set_arguments(t_object* patcher, long ac, t_atom* av)
{
    if (object_attr_get(patcher, S("arguments")))
        object_attr_setvalueof(patcher, S("arguments"), ac, av);
    else
        object_addattr_atoms(patcher, "arguments", "atom", 0, ac, av);
}

}  // namespace

TEST_F(Patcher, PoundArgumentsAreReplacedAndTheTextAsWrittenIsKept)
{
    // The first atom stands for #0, the instance serial.
    t_atom args[3];
    atom_setlong(args, 1001);
    // After the serial at index 0 the index matches the number in the text: args[1] is #1 and
    // args[2] is #2.
    atom_setlong(args + 1, 30);
    atom_setsym(args + 2, S("second"));
    set_arguments(patcher, 3, args);

    t_dictionary* d = dictionary_new();
    dictionary_appendstring(d, S("text"), "gain #1 #2");
    t_atom r[4];
    atom_setfloat(r, 10);
    // A rectangle entry can hold a #-argument too. Here y is "#1", which becomes 30 in the box and
    // must be written back as the symbol.
    atom_setsym(r + 1, S("#1"));
    atom_setfloat(r + 2, 200);
    atom_setfloat(r + 3, 20);
    dictionary_appendatoms(d, S("patching_rect"), 4, r);
    t_jbox* b = make(JBOX_TEXTFIELD | JBOX_TEXTATOMS, d);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->textatoms, nullptr);
    // "gain #1 #2" has become three atoms: gain, 30 and second. The numbers and symbols keep their
    // types.
    ASSERT_EQ(b->textatoms->a_argc, 3);
    EXPECT_EQ(atom_getlong(&b->textatoms->a_argv[1]), 30);
    EXPECT_EQ(atom_getsym(&b->textatoms->a_argv[2]), S("second"));
    EXPECT_EQ(b->patching_rect.y, 30);
    EXPECT_TRUE(dictionary_hasentry(d, S("replaced_args")));
    object_free(d);

    t_dictionary* out = dictionary_new();
    jbox_appendtodictionary(b, out);
    const char* text = nullptr;
    ASSERT_EQ(dictionary_getstring(out, S("text"), &text), 0);
    EXPECT_STREQ(text, "gain #1 #2");
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(dictionary_getatoms(out, S("patching_rect"), &ac, &av), 0);
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(atom_getsym(av + 1), S("#1"));
    // Freezing by #-argument is not the user's: it is not listed.
    EXPECT_FALSE(dictionary_hasentry(out, S("frozen_box_attributes")));
    EXPECT_FALSE(dictionary_hasentry(out, S("linecount")));

    ((t_jpatcher*)patcher)->save_frozen_text = 0;
    // With save_frozen_text off, the same box writes the text with its arguments filled in, so a
    // fresh dictionary is used and the two entries can be compared.
    t_dictionary* now = dictionary_new();
    jbox_appendtodictionary(b, now);
    ASSERT_EQ(dictionary_getstring(now, S("text"), &text), 0);
    EXPECT_STREQ(text, "gain 30 second");
    object_free(now);
    object_free(out);
}

TEST_F(Patcher, TextFieldBoxShowsItsTextAndDescribesItself)
{
    t_dictionary* d = dictionary_new();
    dictionary_appendstring(d, S("text"), "hello there");
    t_jbox* b = make(JBOX_TEXTFIELD, d);
    object_free(d);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->textfield, nullptr);
    char buf[64];
    // The help name is the first word of the text, so "hello there" gives "hello".
    jbox_get_helpname_for_namespace(b, S("other"), buf, sizeof buf);
    EXPECT_STREQ(buf, "hello");
    t_dictionary* out = dictionary_new();
    jbox_appendtodictionary(b, out);
    const char* text = nullptr;
    ASSERT_EQ(dictionary_getstring(out, S("text"), &text), 0);
    EXPECT_STREQ(text, "hello there");
    object_free(out);
}

// ---- notifications to views ----

namespace {

// A view of the test's own that keeps the box notifications it hears.
struct recview {
    // Carries the two state fields that recview_new_object publishes as attributes, so code that
    // knows just a t_object can ask for them by name.
    t_object ob;
    char locked;
    char presentation;
};

// Shared by all views of this class. A test has to clear it before the step it wants to observe.
std::vector<std::string> g_heard;

void recview_boxnotify(recview*, t_symbol* msg, t_object*) { g_heard.push_back(msg->name); }

t_object* recview_new_object()
{
    // The class is made and registered on the first call, and later calls reuse it.
    static t_class* c = nullptr;
    if (!c) {
        c = class_new("box_test_view", (method)object_alloc, nullptr, (long)sizeof(recview),
                      nullptr, 0);
        class_addmethod(c, (method)recview_boxnotify, "boxnotify", A_CANT, 0);
        class_addattr(c, attr_offset_new("locked", S("char"), 0, nullptr, nullptr,
                                         (long)offsetof(recview, locked)));
        class_addattr(c, attr_offset_new("presentation", S("char"), 0, nullptr, nullptr,
                                         (long)offsetof(recview, presentation)));
        class_register(S("nobox"), c);
    }
    return (t_object*)object_alloc(c);
}

}  // namespace

TEST_F(Patcher, SettingARectToItsValueTellsNobody)
{
    t_jbox* b = make_at(10, 10, 60, 20);
    ASSERT_NE(b, nullptr);
    t_object* view = recview_new_object();
    // Links the view by hand, straight into the patcher's list.
    linklist_append(((t_jpatcher*)patcher)->viewlist, view);
    g_heard.clear();
    jbox_setrect(b, S("patching_rect"), 10, 10, 60, 20);
    EXPECT_TRUE(g_heard.empty());
    // Only x changes, from 10 to 11, and one notification named after the rectangle is expected.
    jbox_setrect(b, S("patching_rect"), 11, 10, 60, 20);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"patching_rect"}));
    g_heard.clear();
    jbox_sethidden(b, 1);
    jbox_setignoreclick(b, 1);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"hidden", "ignoreclick"}));
    // Takes the view off the list without freeing it. This must come before object_free, or the
    // patcher would keep a pointer to a dead view.
    linklist_chuckobject(((t_jpatcher*)patcher)->viewlist, view);
    object_free(view);
}

TEST_F(Patcher, OrderBeforeAndOrderFrontPlaceTheNewBox)
{
    t_linklist* list = ((t_jpatcher*)patcher)->boxlist;
    t_jbox* a = make(0);
    t_jbox* b = make(0);
    ASSERT_TRUE(a && b);
    // New boxes go to the head of the list, the back of the stacking order.
    EXPECT_EQ(linklist_getindex(list, 0), (void*)b);

    t_dictionary* d = dictionary_new();
    // The entry names the box to stand before by its id. The list goes from b, a to b, c, a.
    dictionary_appendsym(d, S("orderbefore"), a->id);
    t_jbox* c = make(0, d);
    object_free(d);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(linklist_objptr2index(list, c) + 1, linklist_objptr2index(list, a));

    d = dictionary_new();
    // Puts the box at the end of the list, which is the front of the stacking order: b, c, a,
    // front. It has no successor, so both ways of asking for the next box give null.
    dictionary_appendlong(d, S("orderfront"), 1);
    t_jbox* front = make(0, d);
    object_free(d);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(linklist_objptr2index(list, front), linklist_getsize(list) - 1);
    EXPECT_EQ(jbox_nextbox(front, 1), nullptr);
    EXPECT_EQ(object_attr_getobj(front, S("nextobject")), nullptr);
}

// Every saved entry construction asks for counts, however many other entries
// the dictionary holds around it.
TEST_F(Patcher, SavedEntriesCountAmongManyOthers)
{
    // Runs the same checks with the entries alone and then among 100 unrelated keys.
    for (long others : {0L, 100L}) {
        t_dictionary* d = dictionary_new();
        for (long i = 0; i < others; i++)
            dictionary_appendlong(d, gensym(("unused_" + std::to_string(i)).c_str()), i);
        append_rect(d, "rect", 1, 2, 30, 40);
        // The position overrides the corner of "rect" and leaves its size alone: 1, 2, 30, 40
        // becomes 7, 9, 30, 40.
        t_atom pos[2];
        atom_setfloat(pos, 7);
        atom_setfloat(pos + 1, 9);
        dictionary_appendatoms(d, S("patching_position"), 2, pos);
        dictionary_appendsym(d, S("hint"), S("a tip"));
        dictionary_appendlong(d, S("hidden"), 1);
        dictionary_appendlong(d, S("linecount"), 3);
        dictionary_appendlong(d, S("orderfront"), 1);
        t_jbox* b = make(0, d);
        ASSERT_NE(b, nullptr) << others;
        EXPECT_TRUE(dictionary_hasentry(d, S("patching_rect"))) << others;
        object_free(d);
        EXPECT_EQ(b->patching_rect.x, 7) << others;
        EXPECT_EQ(b->patching_rect.y, 9) << others;
        EXPECT_EQ(b->patching_rect.width, 30) << others;
        EXPECT_EQ(b->patching_rect.height, 40) << others;
        EXPECT_EQ(object_attr_getsym(b, S("hint")), S("a tip")) << others;
        EXPECT_EQ(b->hidden, 1) << others;
        t_linklist* list = ((t_jpatcher*)patcher)->boxlist;
        EXPECT_EQ(linklist_objptr2index(list, b), linklist_getsize(list) - 1) << others;
        long ac = 0;
        t_atom* av = nullptr;
        ASSERT_EQ(object_attr_getvalueof(b, S("boxtextinfo"), &ac, &av), 0) << others;
        ASSERT_EQ(ac, 3) << others;
        EXPECT_EQ(atom_getlong(av + 1), 3) << others;
        // av went in as null, so the call allocated the atoms and the caller has to free them.
        sysmem_freeptr(av);
    }
}

TEST_F(Patcher, ABoxDictionaryWithoutPatcherMakesNoBox)
{
    PostCapture capture;
    t_dictionary* d = dictionary_new();
    // There is no "#P" entry, so the constructor has no patcher to put the box in.
    dictionary_appendsym(d, S("realclass"), S("fancyslider"));
    t_atom av;
    atom_setobj(&av, d);
    EXPECT_EQ(object_new_typed(S("box"), S("juibogus"), 1, &av), nullptr);
    // A failed construction leaves the dictionary with the caller, as a successful one does.
    object_free(d);
    EXPECT_EQ(capture.texts(),
              (std::vector<std::string>{"no patcher in box dictionary constructor"}));
    // The failure must leave no half-made box behind in the patcher's list.
    EXPECT_EQ(linklist_getsize(((t_jpatcher*)patcher)->boxlist), 0);
}

// A row of the hit test: whether the view is locked, the point in patcher coordinates, and the
// expected part and index. The index is compared for inlets and outlets only.
struct Hit { bool locked; double x; double y; long part; long index; };

TEST_F(Patcher, HitTestingFindsInletsOutletsAndTheBody)
{
    t_jbox* b = make(JBOX_DRAWFIRSTIN, nullptr, 1, 2);
    ASSERT_NE(b, nullptr);
    // With the box at 100, 100 and a width of 100, the inlets cover x 105 to 114 and 186 to 195,
    // and y 100 to 103. Outlets start at y 117, so the point 106, 118 lies inside the first one.
    b->patching_rect = {100, 100, 100, 20};
    auto* view = (recview*)recview_new_object();
    const Hit cases[] = {
        {false, 106, 101, JBOX_HIT_INLET, 0},
        {false, 190, 101, JBOX_HIT_INLET, 1},
        {true, 106, 101, JBOX_HIT_BODY, 0},      // locked: inlets are not tested
        {false, 106, 118, JBOX_HIT_OUTLET, 0},
        {false, 106, 121.5, JBOX_HIT_OUTLET, 0},  // 2 units below the drawn outlet
        {false, 106, 99, JBOX_HIT_NONE, 0},       // not above the drawn inlet
        {false, 150, 110, JBOX_HIT_BODY, 0},
        {false, 250, 110, JBOX_HIT_NONE, 0},
    };
    for (const auto& c : cases) {
        view->locked = c.locked ? 1 : 0;
        long part = -1, index = -1;
        jbox_hittest(b, (t_object*)view, t_pt{c.x, c.y}, &part, &index);
        EXPECT_EQ(part, c.part) << c.x << "," << c.y << " locked " << c.locked;
        if (part == c.part && (part == JBOX_HIT_INLET || part == JBOX_HIT_OUTLET)) {
            EXPECT_EQ(index, c.index) << c.x << "," << c.y;
        }
    }
    object_free(view);
}

namespace {

// Lays the box's text out at the given size and returns the number of lines. needh receives the
// larger of the laid-out and the minimum height, and minw the minimum width; either may be null.
// The box is not resized.
long lines_of(t_jbox* b, double width, double height, double* needh = nullptr,
              double* minw = nullptr)
{
    double w = width, h = height, mw = 0, mh = 0;
    long lines = 0;
    textfield_getlayoutinfo((t_textfield*)b->textfield, 1, &w, &h, &lines, &mw, &mh);
    if (needh)
        *needh = std::max(h, mh);
    if (minw)
        *minw = mw;
    return lines;
}

}  // namespace

TEST_F(Patcher, TextBoxesKeepTheirMinimumWidthAndTheHeightOfTheirText)
{
    t_dictionary* d = dictionary_new();
    dictionary_appendstring(d, S("text"), "alpha beta gamma");
    t_jbox* b = make(JBOX_TEXTFIELD, d);
    object_free(d);
    ASSERT_NE(b, nullptr);
    // Size checks are held back until the first paint, so the bit is cleared to make the setters
    // below apply them.
    b->boxstate &= ~JBOX_STATE_FIRSTPAINT;

    double needh = 0, minw = 0;
    lines_of(b, 1, 20, &needh, &minw);
    jbox_setrect(b, S("patching_rect"), 0, 0, 1, 5);
    EXPECT_EQ(b->patching_rect.width, std::max(minw, 10.0));
    // Measured again at the width the box settled on, because the wrapping and with it the height
    // depend on the width.
    lines_of(b, b->patching_rect.width, 5, &needh);
    EXPECT_EQ(b->patching_rect.height, needh);

    // Narrow enough for three lines, then re-lined to one.
    double w3 = 0;
    // Looks for the smallest whole width from 20 up that gives three lines. It is measured and not
    // written down because it depends on the font, and the check below fails the test if there is
    // none below 400.
    for (double w = 20; w < 400 && !w3; w += 1)
        if (lines_of(b, w, 20) == 3)
            w3 = w;
    ASSERT_GT(w3, 0);
    jbox_setrect(b, S("patching_rect"), 0, 0, w3, 20);
    ASSERT_EQ(lines_of(b, b->patching_rect.width, 20), 3);
    // Asks for one line where there are three, so the box has to grow wider, though not past the
    // limit of 1200.
    jbox_reline(b, S("patching_rect"), 1);
    EXPECT_EQ(lines_of(b, b->patching_rect.width, b->patching_rect.height), 1);
    EXPECT_GT(b->patching_rect.width, w3);
    EXPECT_LE(b->patching_rect.width, 1200);
}

// A row of the re-lining test: the text, the width the box starts from, and the number of lines
// asked for.
struct RelineCase {
    std::string text;
    double width;
    long lines;
};

// The width re-lining settles on is the first that the steps of 2 reach, from
// the box's width (at least its minimum), whose layout has the count asked;
// the box's own width when none before the limits has.
TEST_F(Patcher, RelineTakesTheFirstStepOf2WhoseLayoutHasTheCount)
{
    // One long text with many places to wrap, filled up to at least 600 characters, and one word
    // of 300 letters without a space.
    std::string words, word(300, 'm');
    for (int i = 0; words.size() < 600; i++)
        words += (i % 5 ? "word " : "wider words ");
    const RelineCase cases[] = {
        {"alpha beta gamma", 40, 1},
        {"alpha beta gamma", 40, 2},
        {"alpha beta gamma", 77.3, 1},
        {"alpha beta gamma delta epsilon zeta", 400, 3},
        {"alpha beta gamma delta epsilon zeta", 400, 2},
        {"a b", 300, 10},
        {words, 100, 1},
        {words, 100, 5},
        {words, 1190, 9},
        {word, 50, 1},
        {word, 50, 4},
        {word, 601.5, 20},
        {"first\nsecond\nthird", 200, 1},
    };
    for (const RelineCase& c : cases) {
        t_dictionary* d = dictionary_new();
        dictionary_appendstring(d, S("text"), c.text.c_str());
        t_jbox* b = make(JBOX_TEXTFIELD, d);
        object_free(d);
        ASSERT_NE(b, nullptr);
        b->boxstate &= ~JBOX_STATE_FIRSTPAINT;
        b->patching_rect = t_rect{0, 0, c.width, 20};
        double minw = 0;
        const long now = lines_of(b, c.width, 20, nullptr, &minw);
        // Works out the answer by plain search, to compare with what jbox_reline finds. The start
        // is the box's width, raised to the minimum if it is below it, and it stands if no step
        // matches.
        double expected = std::max(minw, c.width);
        if (now != c.lines) {
            // Too many lines means the box must get wider, too few that it must get narrower. From
            // 77.3 with too many lines the search tries 79.3, 81.3 and so on.
            const double step = now > c.lines ? 2 : -2;
            // Stops at the first match, or once the width falls below the minimum or rises above
            // 1200.
            for (double w = expected + step; !(minw > w || w > 1200); w += step)
                if (lines_of(b, w, 20) == c.lines) {
                    expected = w;
                    break;
                }
        } else {
            // The count is right already, so the box must keep its width exactly as it stands,
            // without being raised to the minimum.
            expected = b->patching_rect.width;
        }
        jbox_reline(b, S("patching_rect"), c.lines);
        EXPECT_EQ(b->patching_rect.width, expected)
            << c.text.substr(0, 30) << " at " << c.width << " to " << c.lines;
    }
}

TEST_F(Patcher, SavedAttributeAttributesAreSetOnTheBoxOnly)
{
    t_dictionary* d = dictionary_new();
    t_dictionary* saa = dictionary_new();
    t_dictionary* hidden = dictionary_new();
    dictionary_appendsym(hidden, S("label"), S("Vanish"));
    // The nesting runs from the box attribute to the attribute of that attribute: hidden, then
    // label. Each dictionary passes to the one it is added to, so freeing d frees all three.
    dictionary_appenddictionary(saa, S("hidden"), (t_object*)hidden);
    dictionary_appenddictionary(d, S("saved_attribute_attributes"), (t_object*)saa);
    t_jbox* b = make(0, d);
    // Has the same flags and so the same class as the first box. It would show the new label if
    // that had been set on the class's attribute.
    t_jbox* other = make(0);
    object_free(d);
    ASSERT_TRUE(b && other);
    EXPECT_NE(object_attr_attr_get((t_object*)b, S("hidden"), S("label")), nullptr);
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(object_attr_attr_getvalueof((t_object*)b, S("hidden"), S("label"), &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getsym(av), S("Vanish"));
    sysmem_freeptr(av);
    // The class's attribute, shared by every other box, keeps its label.
    ac = 0;
    // The previous atoms have been freed, so the pointer is reset to make the call allocate a new
    // block and not reuse the old one.
    av = nullptr;
    ASSERT_EQ(object_attr_attr_getvalueof((t_object*)other, S("hidden"), S("label"), &ac, &av), 0);
    EXPECT_EQ(atom_getsym(av), S("Hide on Lock"));
    sysmem_freeptr(av);
    // The kept copy is gone once the box is ready.
    t_object* kept = nullptr;
    // A result other than 0 means that nothing is stored under the name.
    EXPECT_NE(object_obex_lookup(b, S("saved_attribute_attributes"), &kept), 0);
}

TEST_F(Patcher, BoxPathNamesTheEnclosingBoxes)
{
    t_jbox* b = make(0);
    ASSERT_NE(b, nullptr);
    // The patcher is not held by a box yet, so the path is just the box's own id.
    EXPECT_EQ(jbox_get_boxpath(b), b->id);
    // A subpatcher held by a box of an outer patcher.
    t_object* outer = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr);
    ASSERT_NE(outer, nullptr);
    t_atom av;
    atom_setobj(&av, outer);
    // make() would put the box into the fixture's patcher, so this one is created directly in the
    // outer patcher, and the test has to free it.
    auto* holder = (t_jbox*)object_new_typed(S("box"), testui_class(0), 1, &av);
    ASSERT_NE(holder, nullptr);
    ((t_jpatcher*)patcher)->box = (t_object*)holder;
    std::string want = std::string(holder->id->name) + "::" + b->id->name;
    EXPECT_EQ(std::string(jbox_get_boxpath(b)->name), want);
    ((t_jpatcher*)patcher)->box = nullptr;
    // The link from the inner patcher is cleared before this, so it never points at a freed box.
    // The holder then goes before the patcher it sits in.
    object_free(holder);
    object_free(outer);
}

// ---- views ----

namespace {

// A patcher view as the box code sees one: "visible", and the box
// notifications it hears.
struct noteview {
    // Unlike recview it writes to a log chosen by the test, so two views can share one. The test
    // owns the vector and has to set heard before linking the view, as object_alloc runs no
    // constructor.
    t_object ob;
    long visible;
    std::vector<std::string>* heard;
};

void noteview_boxnotify(noteview* v, t_symbol* msg, t_object*)
{
    if (v->heard && msg)
        v->heard->push_back(msg->name);
}

t_class* noteview_class()
{
    // The static initializer runs once, so the class is set up a single time however often it is
    // asked for.
    static t_class* c = [] {
        t_class* k = test_nobox_class("boxtestnoteview", (long)sizeof(noteview),
                                      (method)noteview_boxnotify, "boxnotify", A_CANT);
        class_addattr(k, attr_offset_new("visible", S("long"), 0, nullptr, nullptr,
                                         (long)offsetof(noteview, visible)));
        return k;
    }();
    return c;
}

}  // namespace

TEST_F(Patcher, BoxNotificationsAndRedrawsFollowTheViewsLinked)
{
    t_jbox* b = make_at(10, 10, 40, 20);
    ASSERT_NE(b, nullptr);
    std::vector<std::string> heard;
    auto* one = (noteview*)object_alloc(noteview_class());
    auto* two = (noteview*)object_alloc(noteview_class());
    one->visible = two->visible = 1;
    one->heard = two->heard = &heard;
    // Sends one notification and returns a copy of what the views heard. The queue is drained
    // first, so a notification that was put off is counted as well.
    auto tell = [&](const char* msg) {
        heard.clear();
        jbox_notifyviews(b, S(msg));
        drain_queue();
        return heard;
    };

    EXPECT_EQ(jpatcher_hasvisibleview(patcher), 0);
    EXPECT_TRUE(tell("first").empty());
    jpatcher_linkview(patcher, &one->ob);
    jpatcher_linkview(patcher, &two->ob);
    EXPECT_EQ(jpatcher_hasvisibleview(patcher), 1);
    // The name appears twice because both views write to the same log, once each.
    EXPECT_EQ(tell("second"), (std::vector<std::string>{"second", "second"}));
    jpatcher_unlinkview(patcher, &one->ob);
    EXPECT_EQ(jpatcher_hasvisibleview(patcher), 1);
    EXPECT_EQ(tell("third"), std::vector<std::string>{"third"});
    two->visible = 0;
    EXPECT_EQ(jpatcher_hasvisibleview(patcher), 0) << "a hidden view asks for no redraw";
    jpatcher_unlinkview(patcher, &two->ob);
    jpatcher_unlinkview(patcher, &two->ob);  // a second unlink finds nothing
    // Made visible again so that the 0 expected next can come only from the view being unlinked
    // and not from it being hidden.
    two->visible = 1;
    EXPECT_EQ(jpatcher_hasvisibleview(patcher), 0);
    EXPECT_TRUE(tell("fourth").empty());
    object_free(one);
    object_free(two);
}
