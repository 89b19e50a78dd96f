// kivobject_boxcolor_test.cpp: the box colour palette through the
// application object: setting and saving entries, asking for them, reading
// "kivboxcolors.txt" as data, and the fixed palette's bounds.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/kiv_internal.h"
#include "files/prefs_home.h"
#include "graphics/box_colors_internal.h"
#include "graphics/graphics_init.h"
#include "kiv/kernel.h"
#include "support/atom_builders.h"
#include "support/patch_fixture.h"
#include "support/post_capture.h"

namespace {

using Lines = std::vector<std::string>;

// Exercises the sixteen-entry box palette through messages to the application object and through
// direct calls, then checks the colours box_getcolor reads back and the text of kivboxcolors.txt.
// The palette is shared by the whole process, so the fixture copies it before each test and
// restores it after. Tests that save or read the file create a PrefsHome first and look in its
// folder. Messages and file lines give channels as 0 to 255, and a value set that way lands in the
// high byte of a 16-bit channel: 255 reads back as 0xFF00.
t_object* app()
{
    m_obj_init();
    return gensym("kiv")->thing;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Puts the palette back as it was, whatever a test changed.
class BoxColors : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (long i = 0; i < 16; i++)
            box_getcolor(nullptr, i, &saved_[i]);
    }
    void TearDown() override
    {
        // Entry 0 is left out because it cannot be set. The last argument of 0 keeps the restore
        // from rewriting the file.
        for (long i = 1; i < 16; i++)
            boxcolor_setcolor(i, &saved_[i], 0);
    }
    static RGBColor entry(long i)
    {
        // box_getcolor leaves c alone for an index outside 0 to 15, so the caller would then see
        // this start value and not a stray colour.
        RGBColor c = {1, 2, 3};
        box_getcolor(nullptr, i, &c);
        return c;
    }
    static void boxcolor(t_object* kiv, long index, long r, long g, long b, long save)
    {
        t_atom a[5] = {L(index), L(r), L(g), L(b), L(save)};
        typedmess(kiv, gensym("boxcolor"), 5, a);
    }
    RGBColor saved_[16];
};

bool same(const RGBColor& a, const RGBColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

}  // namespace

TEST_F(BoxColors, SettingAnEntryWithSaveRewritesTheFile)
{
    PrefsHome home;
    t_object* kiv = app();
    boxcolor(kiv, 3, 255, 0, 0, 1);
    EXPECT_TRUE(same(entry(3), RGBColor{0xFF00, 0, 0}));
    const std::string text = read_file(home.folder() + "/kivboxcolors.txt");
    // The file holds each entry, changed or not, and ends each line's arguments with 0, so reading
    // it back asks for no save. Entry 0 is written too, its 0xAAAA channels as 170.
    EXPECT_NE(text.find("kiv boxcolor 3 255 0 0 0;"), std::string::npos) << text;
    EXPECT_NE(text.find("kiv boxcolor 0 170 170 170 0;"), std::string::npos) << text;
    EXPECT_NE(text.find("kiv boxcolor 15 255 138 215 0;"), std::string::npos) << text;
    size_t lines = 0;
    for (char ch : text)
        lines += ch == ';';
    EXPECT_EQ(lines, 16u);
    // Reading it back sets the same palette and writes nothing.
    boxcolor_setcolor(3, &saved_[3], 0);
    // Entry 3 was just put back to its old colour without saving, so the red seen next can only
    // come from the file.
    boxcolor_init();
    EXPECT_TRUE(same(entry(3), RGBColor{0xFF00, 0, 0}));
}

TEST_F(BoxColors, IndexesOutsideOneToFifteenChangeNothing)
{
    PrefsHome home;
    t_object* kiv = app();
    for (long index : {0L, 16L, -1L, 1000000L})
        boxcolor(kiv, index, 1, 2, 3, 1);
    for (long i = 0; i < 16; i++)
        EXPECT_TRUE(same(entry(i), saved_[i])) << i;
    // Each message above asked to save, so the absent file shows that a refused index stops the
    // save as well as the colour.
    EXPECT_FALSE(std::ifstream(home.folder() + "/kivboxcolors.txt").good());
    RGBColor c = {7, 7, 7};
    boxcolor_setcolor(0, &c, 0);
    EXPECT_TRUE(same(entry(0), RGBColor{0xAAAA, 0xAAAA, 0xAAAA}));
}

TEST_F(BoxColors, GetboxcolorAnswersAListOfEightBitChannelsForZeroToFifteen)
{
    t_object* kiv = app();
    Patch p;
    t_object* r = p.make("receive kivtest_boxcolor");
    ASSERT_NE(r, nullptr);
    p.connect(r, 0, p.probe("out"));
    for (long index : {1L, 0L, 16L, -1L}) {
        t_atom a[2] = {L(index), S("kivtest_boxcolor")};
        typedmess(kiv, gensym("getboxcolor"), 2, a);
    }
    // Four requests give two answers, in request order: 16 and -1 send nothing, while 0 can be
    // read although it cannot be set.
    EXPECT_EQ(p.take(), (Lines{"out: list 204 156 97", "out: list 170 170 170"}));
}

TEST_F(BoxColors, TheFileIsReadAsDataAndWildLinesRunNothing)
{
    PrefsHome home;
    app();
    const std::string file = home.folder() + "/kivboxcolors.txt";
    const std::string wild = "kiv quit;\n"
                             "kiv boxcolor 99 1 2 3 1;\n"
                             "kiv boxcolor -4 1 2 3 1;\n"
                             "kiv boxcolor 2 300 -5 7 0;\n"
                             "kiv boxcolor 4 10 20 30 0;\n"
                             "kiv openfile x.kivpat;\n"
                             "kivboxcolor 5 1 1 1 0;\n";
    std::ofstream(file) << wild;
    Patch p;
    boxcolor_init();
    EXPECT_EQ(p.console(), (Lines{"warning : kivboxcolors.txt: line 1: skipped",
                                  "warning : kivboxcolors.txt: line 6: skipped",
                                  "warning : kivboxcolors.txt: line 7: skipped"}));
    // Channels outside 0..255 are held to it.
    EXPECT_TRUE(same(entry(2), RGBColor{0xFF00, 0, 0x0700}));
    EXPECT_TRUE(same(entry(4), RGBColor{0x0A00, 0x1400, 0x1E00}));
    EXPECT_TRUE(same(entry(5), saved_[5]));
    EXPECT_EQ(read_file(file), wild);  // no line asked to save a good index
}

TEST_F(BoxColors, PaletteIndexesAreCheckedAndTheBoxPaletteSaysItIsUnfinished)
{
    // The same c goes through all six refused calls, so a write by either function would show in
    // the comparison.
    RGBColor c = {1, 2, 3};
    for (long index : {-1L, 48L, -100000L}) {
        palette_getcolor(nullptr, index, &c);
        patcher_getcolor(nullptr, index, &c);
    }
    EXPECT_TRUE(same(c, RGBColor{1, 2, 3}));
    patcher_getcolor(nullptr, 0, &c);
    EXPECT_TRUE(same(c, RGBColor{0xFFFF, 0xFFFF, 0xFFFF}));
    palette_getcolor(nullptr, 47, &c);
    EXPECT_TRUE(same(c, RGBColor{0x5EB3, 0xCDDD, 0xCDDD}));
    // Capturing starts here, so the two lines expected below belong to the two box_getcolor calls
    // with bad indexes.
    PostCapture posts;
    c = {1, 2, 3};
    box_getcolor(nullptr, -1, &c);
    box_getcolor(nullptr, 16, &c);
    EXPECT_TRUE(same(c, RGBColor{1, 2, 3}));
    EXPECT_EQ(posts.texts(), (Lines{"box_getcolor: we need a simple way to do this.",
                                    "box_getcolor: we need a simple way to do this."}));
    // Only a colour equal to an entry has an index; { 1, 1, 1 } matches none and gives -1.
    RGBColor first = entry(1), none = {1, 1, 1};
    EXPECT_EQ(boxcolor_rgb2index(&first), 1);
    EXPECT_EQ(boxcolor_rgb2index(&none), -1);
}
