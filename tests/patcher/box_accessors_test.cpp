// box_accessors_test.cpp: the exported accessors: single precision through
// the setters, getters of wrongly sized attributes, the box colour palettes
// and the old fixed palette, dictionary points and rectangles, box strings
// and questions, the patcher library's start-up, its file format and the
// help and query entry points.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/box_colors.h"
#include "kiv/jpatcher_accessors.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_classes.h"
#include "patcher/test_patcher.h"
#include "support/syslog_capture.h"

namespace {

// Symbols are interned: gensym returns the same pointer for the same text, so the tests compare
// symbols by address with EXPECT_EQ.
t_symbol* S(const char* s) { return gensym(s); }

// ---- a box class whose presentation rectangle cannot be set ----

struct t_stubborn {
    t_jbox b;
};

// A setter that stores nothing and returns -1, so whoever sets the attribute sees an error.
t_kiv_err refuse(t_object*, t_object*, long, t_atom*) { return -1; }

// The patcher arrives as the single atom in argv and is handed on to jbox_new. A nonzero result
// from jbox_new counts as failure: the half-built object is freed and null goes back to the
// caller. The test of x comes first, so jbox_new is not reached when the allocation gave null.
void* stubborn_new(t_symbol*, long argc, t_atom* argv)
{
    auto* x = (t_stubborn*)object_alloc(class_findbyname(S("box"), S("g35stubborn")));
    if (!x || jbox_new(&x->b, 0, argc, argv)) {
        if (x)
            object_free(x);
        return nullptr;
    }
    // The box has no separate inner object, so firstin points back at the box itself. It is filled
    // in before jbox_ready is called.
    x->b.firstin = (t_object*)x;
    jbox_ready(&x->b);
    return x;
}

void stubborn_free(t_stubborn* x) { jbox_free(&x->b); }

// The class is registered on the first call only; later calls find it by name and go straight to
// making a box. The test that asks for the box also frees it.
t_object* stubborn_box(t_object* patcher)
{
    if (!class_findbyname(S("box"), S("g35stubborn"))) {
        t_class* c = class_new("g35stubborn", (method)stubborn_new, (method)stubborn_free,
                               sizeof(t_stubborn), nullptr, A_GIMME, 0);
        jbox_initclass(c, 0);
        // The attribute must exist before its setter can be replaced, so this follows
        // jbox_initclass. Only presentation_rect refuses values; the patching rectangle keeps its
        // usual setter, which lets a test tell the two apart.
        object_method(class_attr_get(c, S("presentation_rect")), S("setmethod"), S("set"),
                      (method)refuse);
        class_register(S("box"), c);
    }
    t_atom a;
    atom_setobj(&a, patcher);
    return (t_object*)object_new_typed(S("box"), S("g35stubborn"), 1, &a);
}

// ---- an application object of the test's own ----

struct t_fakekiv {
    // The object header has to stay the first member, because the struct is passed around as a
    // t_object. The list is held by pointer because object_alloc runs no C++ constructor, so a
    // std::vector placed here directly would never be constructed. FakeKiv owns the list.
    t_object ob;
    std::vector<std::string>* heard;
};

// Writes one message as a single line, its name and arguments joined by bars: fileformat with
// .json and JSON becomes "fileformat|.json|JSON". Arguments are read as symbols, so a number would
// not be recorded by its value.
void fakekiv_anything(t_fakekiv* x, t_symbol* s, long ac, t_atom* av)
{
    std::string line = s->name;
    for (long i = 0; i < ac; i++)
        line += std::string("|") + atom_getsym(av + i)->name;
    x->heard->push_back(line);
}

// Binds an object recording "fileformat" and "newfilebrowser" to `kiv` for
// the fixture's lifetime.
struct FakeKiv {
    FakeKiv()
    {
        // Kept for the whole process, so a second FakeKiv in a later test reuses the class instead
        // of registering the name again.
        static t_class* c = nullptr;
        if (!c) {
            // There is no constructor or destructor method, so instances come straight from
            // object_alloc and the fields are filled in by hand below.
            c = class_new("g35fakekiv", nullptr, nullptr, sizeof(t_fakekiv), nullptr, 0);
            class_addmethod(c, (method)fakekiv_anything, "fileformat", A_GIMME, 0);
            class_addmethod(c, (method)fakekiv_anything, "newfilebrowser", A_GIMME, 0);
            class_register(S("nobox"), c);
        }
        x = (t_fakekiv*)object_alloc(c);
        x->heard = &heard;
        // The earlier binding, which may be null, is remembered so that the destructor can put it
        // back.
        old = S("kiv")->thing;
        S("kiv")->thing = &x->ob;
    }
    // The symbol is rebound before the object is freed, so that it never points at freed memory.
    // Tests that run later see the binding they would have had without this fixture.
    ~FakeKiv()
    {
        S("kiv")->thing = old;
        object_free(x);
    }
    t_fakekiv* x;
    t_object* old;
    std::vector<std::string> heard;
};

// Indexes 0, 1 and 17 all give opaque white. Index 6 gives the colour that the reverse lookup in
// the next test reports as 5, and 16 gives the one it reports as 15, so the two directions do not
// share a numbering.
TEST(BoxAccessors, BoxColourIndexesGiveThePaletteEntryAndWhiteOutsideIt)
{
    struct Case {
        long index;
        double red, green, blue;
    };
    const Case cases[] = {
        {0, 1, 1, 1},
        {1, 1, 1, 1},
        {6, 1, 227 / 255.0, 23 / 255.0},
        {16, 1, 138 / 255.0, 215 / 255.0},
        {17, 1, 1, 1},
    };
    for (const Case& c : cases) {
        // Starts transparent black, so that even the white cases prove that all four channels were
        // written.
        t_jrgba colour = {0, 0, 0, 0};
        set_jrgba_from_boxcolor_index(c.index, &colour);
        EXPECT_EQ(colour.red, c.red) << c.index;
        // The comparison is exact, and the expected values are fractions of 255. The 16-bit form
        // of the same green, 0xE3D6 / 65535, is about 0.8900, while 227 / 255 is about 0.8902, so
        // the two are not interchangeable here.
        EXPECT_EQ(colour.green, c.green) << c.index;
        EXPECT_EQ(colour.blue, c.blue) << c.index;
        EXPECT_EQ(colour.alpha, 1) << c.index;
    }
}

TEST(BoxAccessors, TheBoxColourPreferencesFindTheirEntriesByExactChannels)
{
    // The built-in entries, 16-bit red, green and blue.
    const unsigned short entries[16][3] = {
        {0xAAAA, 0xAAAA, 0xAAAA}, {0xCCCC, 0x9C28, 0x6147}, {0xFFFF, 0xBD6F, 0x9C28},
        {0xCCCC, 0x8CCC, 0x8CCC}, {0xFFFF, 0x9C28, 0x9C28}, {0xFFFF, 0xE3D6, 0x170A},
        {0x28F5, 0xCCCC, 0x8CCC}, {0x4A3D, 0x9C28, 0x6147}, {0x6147, 0x9C28, 0x9C28},
        {0x9C28, 0xB332, 0xFFFF}, {0xC28E, 0xB5C1, 0xCF5B}, {0x9999, 0x9999, 0xFFFF},
        {0x6666, 0x6666, 0xCCCC}, {0x9999, 0x6666, 0x9999}, {0xFFFF, 0x5C28, 0xAE13},
        {0xFFFF, 0x8A3C, 0xD709},
    };
    for (long i = 0; i < 16; i++) {
        RGBColor c = {entries[i][0], entries[i][1], entries[i][2]};
        EXPECT_EQ(boxcolor_rgb2index(&c), i);
        // The same entry as fractions of 65535: 0xAAAA is 43690 and becomes about 0.6667. The
        // lookup has to get back to the exact 16-bit channels to find it.
        t_jrgba j = {c.red / 65535.0, c.green / 65535.0, c.blue / 65535.0, 1};
        EXPECT_EQ(get_boxcolor_index_from_jrgba(&j), i);
    }
    RGBColor none = {1, 2, 3};
    EXPECT_EQ(boxcolor_rgb2index(&none), -1);
    // White is not an entry, so the lookup gives -1 for it, even though
    // set_jrgba_from_boxcolor_index hands out white for an index outside the palette.
    t_jrgba white = {1, 1, 1, 1};
    EXPECT_EQ(get_boxcolor_index_from_jrgba(&white), -1);
}

TEST(BoxAccessors, TheFixedPaletteHasItsFortyEightEntriesAndNoMore)
{
    // Pairs of a decimal index and twelve hex digits, four each for red, green and blue.
    const char* table =
        "0 FFFFFFFFFFFF 1 000000000000 2 CE009C006300 3 FFFF66663333 4 2900CC008D00 "
        "5 0000BBBB0000 6 31009C006300 7 333366666666 8 9999FFFFFFFF 9 00009999FFFF "
        "10 00000000DDDD 11 333300009999 12 C300B600D100 13 99999999FFFF 14 66666666CCCC "
        "15 333333336666 16 FFFF5D00D700 17 999900006666 18 999966669999 19 FFFFFFFFCCCC "
        "20 EEEEEEEEEEEE 21 DDDDDDDDDDDD 22 CCCCCCCCCCCC 23 BBBBBBBBBBBB 24 AAAAAAAAAAAA "
        "25 888888888888 26 777777777777 27 555555555555 28 444444444444 29 222222222222 "
        "30 111111111111 31 FFFFBE009D00 32 FFFFE5001800 33 DDDD00000000 34 FFFF99999999 "
        "35 9C00B500FFFF 36 FFFF8B00D700 37 63009C009C00 38 CE008E008E00 39 70001C694D6B "
        "40 80003F6E394F 41 76578DDD6C79 42 534F59002AB8 43 558686539000 44 D0008F2226B0 "
        "45 8E006DBFCDDD 46 BDDDA37CB0C9 47 5EB3CDDDCDDD";
    std::istringstream in(table);
    long index;
    std::string hex;
    long seen = 0;
    while (in >> index >> hex) {
        unsigned red = 0, green = 0, blue = 0;
        // Each %4x takes at most four digits, so CE009C006300 splits into CE00, 9C00 and 6300.
        std::sscanf(hex.c_str(), "%4x%4x%4x", &red, &green, &blue);
        RGBColor c = {0, 0, 0};
        palette_getcolor(nullptr, index, &c);
        EXPECT_EQ(c.red, red) << index;
        EXPECT_EQ(c.green, green) << index;
        EXPECT_EQ(c.blue, blue) << index;
        t_jrgba j = {0, 0, 0, 0};
        set_jrgba_from_palette_index(index, &j);
        EXPECT_EQ(j.red, red / 65535.0) << index;
        EXPECT_EQ(j.alpha, 1) << index;
        seen++;
    }
    // The loop ends quietly at the first pair it cannot read, so the count is what shows that the
    // whole table was checked.
    EXPECT_EQ(seen, 48);
    // The valid range is 0 to 47, and -1 and 48 lie just past its ends. Both functions leave the
    // output as it was, unlike the box colour index, which turns to white.
    for (long outside : {-1L, 48L, 55L}) {
        t_jrgba j = {0.5, 0.5, 0.5, 0.5};
        set_jrgba_from_palette_index(outside, &j);
        EXPECT_EQ(j.red, 0.5) << outside;
        EXPECT_EQ(j.alpha, 0.5) << outside;
        RGBColor c = {7, 7, 7};
        palette_getcolor(nullptr, outside, &c);
        EXPECT_EQ(c.red, 7) << outside;
    }
}

TEST(BoxAccessors, SettersPassNumbersThroughSinglePrecision)
{
    TestPatcher p;
    t_object* box = p.box("obj-1", "+ 1", 10, 10);
    t_jrgba c = {0.1, 0.2, 0.3, 1};
    ASSERT_EQ(jbox_set_color(box, &c), 0);
    t_jrgba back = {0, 0, 0, 0};
    ASSERT_EQ(jbox_get_color(box, &back), 0);
    // 0.1 has no exact binary form. Narrowed to float and widened again it becomes this value,
    // which differs from the double 0.1. The literal and the cast below pin the same number in two
    // ways.
    EXPECT_EQ(back.red, 0.10000000149011612);
    EXPECT_EQ(back.red, (double)0.1f);
    t_rect r = {0.1, 20, 30, 40};
    ASSERT_EQ(jbox_set_patching_rect(box, &r), 0);
    // Reads the field directly, so the rounding is shown to happen when the value is stored and
    // not merely in a getter.
    EXPECT_EQ(reinterpret_cast<t_jbox*>(box)->patching_rect.x, (double)0.1f);
    t_pt pos = {12.3, 4};
    ASSERT_EQ(jbox_set_patching_position(box, &pos), 0);
    t_pt read = {0, 0};
    ASSERT_EQ(jbox_get_patching_position(box, &read), 0);
    EXPECT_EQ(read.x, (double)12.3f);
    ASSERT_EQ(jpatcher_set_gridsize(p.obj, 7.7, 9), 0);
    double gx = 0, gy = 0;
    ASSERT_EQ(jpatcher_get_gridsize(p.obj, &gx, &gy), 0);
    EXPECT_EQ(gx, (double)7.7f);
    // 9 fits a float exactly and comes back unchanged, while 7.7 above does not.
    EXPECT_EQ(gy, 9);
}

TEST(BoxAccessors, GettersOfAWronglySizedAttributeFailAndLeaveTheirOutputs)
{
    TestPatcher p;
    t_object* box = p.box("obj-1", "+ 1", 10, 10);
    t_rect r = {1, 2, 3, 4};
    // A position holds two numbers and a rectangle needs four, so the getter refuses instead of
    // filling half of r.
    EXPECT_EQ(object_attr_get_rect(box, S("patching_position"), &r), -1);
    // 1 + 2 + 3 + 4 is still 10 when no field has been touched.
    EXPECT_EQ(r.x + r.y + r.width + r.height, 10);
    t_jrgba c = {1, 2, 3, 4};
    EXPECT_EQ(object_attr_getcolor(box, S("patching_position"), &c), -1);
    EXPECT_EQ(c.alpha, 4);
    t_pt pt = {5, 6};
    // The mismatch is refused in the other direction too: four stored numbers are not cut down to
    // a point.
    EXPECT_EQ(object_attr_getpt(box, S("patching_rect"), &pt), -1);
    EXPECT_EQ(pt.x, 5);
    t_size size = {7, 8};
    EXPECT_EQ(object_attr_getsize(box, S("nosuchattribute"), &size), -1);
    EXPECT_EQ(size.height, 8);
    // The matching getter does overwrite the same variable, whose width goes from 7 to 60.
    EXPECT_EQ(jbox_get_patching_size(box, &size), 0);
    EXPECT_EQ(size.width, 60);
    EXPECT_EQ(object_attr_get_rect(nullptr, S("patching_rect"), &r), -1);
}

TEST(BoxAccessors, SetRectLeavesThePatchingRectWhenThePresentationRectIsRefused)
{
    TestPatcher p;
    t_object* box = stubborn_box(p.obj);
    ASSERT_NE(box, nullptr);
    t_rect before = {0, 0, 0, 0};
    ASSERT_EQ(jbox_get_patching_rect(box, &before), 0);
    t_rect r = {50, 60, 70, 80};
    // The call covers both rectangles, and refuse makes the presentation half fail. If the
    // patching half had been stored anyway, the box would sit at 50, 60 in one mode while keeping
    // its old place in the other.
    EXPECT_NE(jbox_set_rect(box, &r), 0);
    t_rect after = {0, 0, 0, 0};
    ASSERT_EQ(jbox_get_patching_rect(box, &after), 0);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.width, before.width);
    object_free(box);
}

TEST(BoxAccessors, RectanglesAndColoursForTheViewAndInDictionaries)
{
    t_dictionary* d = dictionary_new();
    t_rect r = {1, 2, 3, 4};
    t_pt pt = {5, 6};
    t_jrgba c = {0.5, 0.25, 0.125, 1};
    ASSERT_EQ(dictionary_appendtrect(d, S("r"), &r), 0);
    ASSERT_EQ(dictionary_appendtpt(d, S("p"), &pt), 0);
    ASSERT_EQ(dictionary_appendjrgba(d, S("c"), &c), 0);
    // Three integers, 0, 1 and 2: too few for a rectangle, more than a point needs, and enough for
    // a colour without alpha.
    t_atom three[3];
    for (int i = 0; i < 3; i++)
        atom_setlong(three + i, i);
    dictionary_appendatoms(d, S("three"), 3, three);

    t_rect rr = {9, 9, 9, 9};
    EXPECT_EQ(dictionary_gettrect(d, S("three"), &rr), -1);
    EXPECT_EQ(rr.x, 9);
    ASSERT_EQ(dictionary_gettrect(d, S("r"), &rr), 0);
    EXPECT_EQ(rr.height, 4);
    EXPECT_NE(dictionary_gettrect(d, S("absent"), &rr), 0);
    t_pt pp = {0, 0};
    // A point takes the first two atoms and ignores the rest, so x is 0 and y is 1.
    ASSERT_EQ(dictionary_gettpt(d, S("three"), &pp), 0);
    EXPECT_EQ(pp.y, 1);
    t_jrgba def = {0.9, 0.9, 0.9, 0.9};
    t_jrgba got = {0, 0, 0, 0};
    ASSERT_EQ(dictionary_getdefjrgba(d, S("c"), &got, &def), 0);
    EXPECT_EQ(got.green, 0.25);
    // An absent key is not an error here: the default is copied to the output and the call still
    // returns 0.
    ASSERT_EQ(dictionary_getdefjrgba(d, S("absent"), &got, &def), 0);
    EXPECT_EQ(got.red, 0.9);
    // Red, green and blue become 0, 1 and 2. The default's alpha of 0.9 is not mixed in, since the
    // default stands in only for a whole missing entry.
    ASSERT_EQ(dictionary_getdefjrgba(d, S("three"), &got, &def), 0);
    EXPECT_EQ(got.green, 1);
    EXPECT_EQ(got.alpha, 1) << "a missing alpha is 1";
    object_free(d);

    // With a null pointer and a zero count the getter allocates the atoms itself, and the caller
    // must release them with sysmem_freeptr.
    t_atom* av = nullptr;
    long ac = 0;
    ASSERT_EQ(jrgba_attr_get(&c, &ac, &av), 0);
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(atom_getfloat(av + 2), 0.125);
    t_jrgba set = {0, 0, 0, 0};
    // Unlike the dictionary getter, this setter insists on all four channels and does not fill in
    // a missing alpha.
    EXPECT_EQ(jrgba_attr_set(&set, 3, av), -1);
    EXPECT_EQ(jrgba_attr_set(&set, 4, av), 0);
    EXPECT_EQ(set.red, 0.5);
    sysmem_freeptr(av);
}

TEST(BoxAccessors, TheRectForAViewFollowsItsPresentationMode)
{
    TestPatcher p;
    t_object* box = p.box("obj-1", "+ 1", 10, 10);
    // The two rectangles start at 100 and 10, so x alone tells which one was returned.
    t_rect pres = {100, 100, 50, 20};
    jbox_set_presentation(box, 1);
    ASSERT_EQ(jbox_set_presentation_rect(box, &pres), 0);
    TestPatcher view;  // a patcher answers "presentation" as a view does
    t_rect r;
    ASSERT_EQ(jbox_get_rect_for_view(box, view.obj, &r), 0);
    EXPECT_EQ(r.x, 10);
    // Only the view's mode changes; the patcher that owns the box keeps its own, so the answer
    // must come from the view passed in.
    jpatcher_set_presentation(view.obj, 1);
    ASSERT_EQ(jbox_get_rect_for_view(box, view.obj, &r), 0);
    EXPECT_EQ(r.x, 100);
    // Without a view the patching rectangle is used.
    ASSERT_EQ(jbox_get_rect_for_view(box, nullptr, &r), 0);
    EXPECT_EQ(r.x, 10);
}

TEST(BoxAccessors, BoxStringsAndQuestions)
{
    TestPatcher p;
    t_object* box = p.box("obj-1", "+ 1", 10, 10);
    // An unset hint reads as an empty string, not as null.
    EXPECT_STREQ(jbox_get_hintstring(box), "");
    jbox_set_hintstring(box, "adds one");
    EXPECT_STREQ(jbox_get_hintstring(box), "adds one");
    EXPECT_EQ(jbox_get_hint(box), S("adds one"));
    jbox_set_annotation(box, "note");
    EXPECT_STREQ(jbox_get_annotation(box), "note");
    jbox_set_prototypename(box, S("proto"));
    EXPECT_EQ(jbox_get_prototypename(box), S("proto"));
    EXPECT_EQ(jbox_get_understanding(box, S("int")), 1);
    EXPECT_EQ(jbox_get_understanding(box, S("nosuchmessage")), 0);
    // For this box the autocompletion target is the box itself, whereas the drag target below is
    // the object inside it.
    EXPECT_EQ(jbox_get_autocompletion(box), box);
    EXPECT_EQ(jbox_get_dragtarget(box, 1), jbox_get_object(box));
    EXPECT_EQ(jbox_get_id(box), S("obj-1"));
    EXPECT_EQ(jbox_get_kivclass(box), S("+"));
    EXPECT_EQ(jbox_get_patcher(box), p.obj);
}

TEST(PatcherAccessors, NameSpacesAndPatcherTests)
{
    TestPatcher p;
    t_object* box = p.box("obj-1", "+ 1");
    EXPECT_EQ(jpatcher_is_patcher(p.obj), 1);
    EXPECT_EQ(jpatcher_is_patcher(box), 0);
    EXPECT_EQ(jpatcher_is_box_namespace(p.obj), 1);
    EXPECT_EQ(jpatcher_is_box_namespace(box), 1) << "no name space at all";
    object_method(p.obj, S("setclassnamespace"), S("other"));
    EXPECT_EQ(jpatcher_is_box_namespace(p.obj), 0);
    EXPECT_EQ(jpatcher_get_currentfileversion(), 1);
    EXPECT_EQ(jpatcher_get_fileversion(p.obj), 1);
    EXPECT_EQ(jpatcher_get_kivclass(p.obj), S("jpatcher"));
    EXPECT_EQ(jpatcher_get_count(p.obj), 1);
    EXPECT_EQ(jpatcher_get_firstobject(p.obj), box);
    EXPECT_EQ(wiretap_get_id(nullptr), 0);
    EXPECT_EQ(wiretap_get_flags(nullptr), 0);
}

// The step list can only be seen on the first jpatcher_api_init of the process, because a second
// call logs nothing. An earlier call in the same test program would leave the list empty.
TEST(PatcherLibrary, StartUpAnnouncesItsStepsOnceAndASecondCallDoesNothing)
{
    // Looked up before start-up and compared by pointer afterwards, so replacing the existing
    // class would be noticed.
    t_class* patcher = class_findbyname(S("nobox"), S("jpatcher"));
    std::string first;
    {
        SyslogCapture log;
        jpatcher_api_init();
        first = log.text();
    }
    std::vector<std::string> steps;
    std::istringstream lines(first);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("startup call: ", 0) == 0)
            steps.push_back(line.substr(14));
    // This must be an ASSERT, since the lines below index the vector directly.
    ASSERT_EQ(steps.size(), 60u);
    EXPECT_EQ(steps.front(), "jpatcher_syms_init");
    EXPECT_EQ(steps[3], "jpatcher_initclass");
    EXPECT_EQ(steps[31], "jbogus_initclass");
    EXPECT_EQ(steps.back(), "jpatcher_registerfileformats");
    EXPECT_EQ(class_findbyname(S("nobox"), S("jpatcher")), patcher) << "registered once";
    EXPECT_NE(class_findbyname(S("box"), S("message")), nullptr);
    EXPECT_NE(class_findbyname(S("box"), S("comment")), nullptr);

    SyslogCapture again;
    jpatcher_api_init();
    EXPECT_EQ(again.text(), "");
}

TEST(PatcherLibrary, JsonFilesAreRegisteredThroughTheApplicationObject)
{
    jpatcher_registerfileformats();  // nothing to tell without one
    FakeKiv kiv;
    jpatcher_registerfileformats();
    EXPECT_EQ(kiv.heard, std::vector<std::string>{"fileformat|.json|JSON"});
}

TEST(HelpEntries, TheQueryTakesTheClassNameAsItIs)
{
    classname_openquery(S("counter"));  // no application object: nothing
    FakeKiv kiv;
    classname_openquery(S("counter"));
    // The quote, the space and the @ must arrive unescaped within the one symbol and must not be
    // split off as a new attribute.
    classname_openquery(S("odd\" @name"));
    EXPECT_EQ(kiv.heard, (std::vector<std::string>{
                             "newfilebrowser|@default_query|ezquery text contains counter",
                             "newfilebrowser|@default_query|ezquery text contains odd\" @name"}));
    char name[32] = "kept";
    object_getrefpagefilename(nullptr, name);
    EXPECT_STREQ(name, "kept");
    // No result is checked from here on; the calls only have to return. The recorded messages were
    // compared earlier, so anything these send is not examined.
    object_openhelp(nullptr);
    classname_openhelp(S("counter"));
    classname_openrefpage(S("jpatcher"));
}

}  // namespace
