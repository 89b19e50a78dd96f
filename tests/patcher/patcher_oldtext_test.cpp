// patcher_oldtext_test.cpp: old patcher text evaluated into a patcher: cord
// colours, hidden cords and midpoints, the window size answered without a
// view, fonts of old boxes, and old text pasted from the clipboard.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kiv/kernel.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/binbuf.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "graphics/font_numbers.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_syms.h"
#include "patcher/test_patcher.h"
#include "toolkit/systemclip.h"
#include "support/post_capture.h"
#include "support/queue_drain.h"

namespace {

// Evaluates old text into the patcher, as a paste does.
void paste_text(t_object* p, const std::string& text)
{
    void* b = binbuf_new();
    t_handle h = sysmem_newhandle((long)text.size());
    std::copy(text.begin(), text.end(), *h);
    binbuf_text(b, h, (long)text.size());
    sysmem_freehandle(h);
    jpatcher_pastefrombinbuf(p, b, 1);
    freeobject(static_cast<t_object*>(b));
}

t_jpatchline* newest_cord(t_object* p)
{
    return static_cast<t_jpatchline*>(
        linklist_getindex(reinterpret_cast<t_jpatcher*>(p)->linelist, 0));
}

std::vector<double> midpoints(t_jpatchline* l)
{
    long ac = 0;
    t_atom* av = nullptr;
    std::vector<double> out;
    if (!object_attr_getvalueof(l, ps_midpoints, &ac, &av))
        for (long i = 0; i < ac; i++)
            out.push_back(atom_getfloat(av + i));
    sysmem_freeptr(av);
    return out;
}

const char* const kTwoBoxes = "#P newex 10 10 50 196617 t b;\n#P newex 10 40 50 196617 t b;\n";

}  // namespace

TEST(OldText, ConnectColoursHidesAndFastensCords)
{
    TestPatcher p;
    paste_text(p.obj, std::string(kTwoBoxes) + "#P connect 0 0 1 0 -1;\n");
    t_jpatchline* hidden = newest_cord(p.obj);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->hidden, 1);
    EXPECT_DOUBLE_EQ(hidden->color.red, p->default_plcolor.red);

    TestPatcher q;
    paste_text(q.obj, std::string(kTwoBoxes) + "#P connect 0 0 1 0 3;\n");
    t_jpatchline* coloured = newest_cord(q.obj);
    ASSERT_NE(coloured, nullptr);
    EXPECT_EQ(coloured->hidden, 0);
    EXPECT_NEAR(coloured->color.red, 204 / 255.0, 1e-6);
    EXPECT_NEAR(coloured->color.green, 156 / 255.0, 1e-6);
    EXPECT_NEAR(coloured->color.blue, 97 / 255.0, 1e-6);

    TestPatcher f;
    paste_text(f.obj, std::string(kTwoBoxes) + "#P fasten 1 0 0 0 100 200 100 250 7;\n");
    ASSERT_NE(newest_cord(f.obj), nullptr);
    EXPECT_EQ(midpoints(newest_cord(f.obj)), std::vector<double>({100, 200, 100, 250}));
    // The same cord again is not made twice.
    paste_text(f.obj, "#P connect 1 0 0 0;\n");
    EXPECT_EQ(linklist_getsize(f->linelist), 1);
}

TEST(OldText, HiddenNewexIsHiddenAndTheFlagComesBack)
{
    TestPatcher p;
    paste_text(p.obj, "#P hidden newex 10 10 50 196617 t b;\n#P user com 1 2 3;\n"
                      "#P vpicture 5 5 20 20;\n");
    auto* first = static_cast<t_jbox*>(linklist_getindex(p->boxlist, 2));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->hidden, 1);
    EXPECT_EQ(p->hidenew, 0);
    EXPECT_EQ(linklist_getsize(p->boxlist), 3);
}

TEST(OldText, WindowGetsizeWithoutAViewAnswersTheRectangle)
{
    TestPatcher p;
    p->defrect = {10, 20, 300, 400};
    PostCapture posts;
    paste_text(p.obj, "#P newex 10 10 50 196617 thispatcher;\n#P newex 10 40 50 196617 print;\n"
                      "#P connect 1 0 0 0;\n");
    auto* tp = static_cast<t_jbox*>(linklist_getindex(p->boxlist, 1));
    ASSERT_NE(tp, nullptr);
    t_atom a;
    atom_setsym(&a, gensym("getsize"));
    typedmess(jbox_get_object(reinterpret_cast<t_object*>(tp)), gensym("window"), 1, &a);
    drain_queue();
    EXPECT_EQ(posts.texts(), std::vector<std::string>{"window size 10 20 310 420"});
}

TEST(OldText, BoxFontsFollowThePatcherFontTable)
{
    fontinfo_init();
    TestPatcher p;
    double size = 7;
    t_symbol* name = nullptr;
    // Without a table: the font of the number, which comes back.
    jpatcher_clearsetfont(p.obj);
    EXPECT_EQ(jpatcher_getboxfont(p.obj, 3, &size, &name), 3);
    EXPECT_STREQ(name->name, "Geneva");
    EXPECT_EQ(size, 7);
    paste_text(p.obj, "#P window setfont \"Times New Roman\" 9.;\n"
                      "#P newex 10 10 50 196617 t b;\n");
    // The paste clears the table after the text; set it again to look.
    t_atom a[3];
    atom_setsym(a, gensym("setfont"));
    atom_setsym(a + 1, gensym("Courier New"));
    atom_setfloat(a + 2, 10);
    typedmess(p.obj, gensym("window"), 3, a);
    EXPECT_EQ(jpatcher_getboxfont(p.obj, 3, &size, &name), 0);
    EXPECT_STREQ(name->name, "Courier New");
    EXPECT_EQ(size, 10);
    auto* b = static_cast<t_jbox*>(linklist_getindex(p->boxlist, 0));
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->fontname->name, "Times New Roman");
    EXPECT_EQ(b->fontsize, 9);
}

TEST(OldText, ClipboardPasteBuildsAtTheOffsetAndOneUndoRemovesIt)
{
    long was = systemclip_usememory(1);
    {
        TestPatcher p;
        std::string text = std::string("kiv v2;\r#N vpatcher 0 0 300 300;\r") + kTwoBoxes +
                           "#P connect 1 0 0 0;\r#P pop;\r";
        systemclip_puttext(text.data(), (long)text.size());
        ASSERT_EQ(jpatchercontroller_paste(p->controller), 0);
        ASSERT_EQ(linklist_getsize(p->boxlist), 2);
        EXPECT_EQ(linklist_getsize(p->linelist), 1);
        t_rect r;
        jbox_getrect(static_cast<t_jbox*>(linklist_getindex(p->boxlist, 1)), ps_patching_rect, &r);
        // A first paste steps 15 away from where the text puts its boxes.
        EXPECT_EQ(r.x, 25);
        EXPECT_EQ(r.y, 25);
        ASSERT_EQ(jpatchercontroller_undo(p->controller), 0);
        EXPECT_EQ(linklist_getsize(p->boxlist), 0);
        EXPECT_EQ(linklist_getsize(p->linelist), 0);
    }
    systemclip_usememory(was);
    drain_queue();
}

// "#P user" names any class of the name space, and most are objects that
// go in object boxes, not boxes: such an object was made, written to as a
// box and held by nothing (the fuzzer saw the triggers leak). Each gives a
// placeholder box instead, as an unknown class does.
TEST(OldText, UserWordsNamingNoBoxClassGivePlaceholders)
{
    TestPatcher p;
    PostCapture posts;
    paste_text(p.obj, "#P user t 10 20 40 196617;\n#P user + 60 20 40 196617;\n"
                      "#P hidden user t 110 20 40 196617;\n#P newex 10 40 50 196617 t b;\n");
    ASSERT_EQ(linklist_getsize(p->boxlist), 4);
    for (long i = 0; i < 4; i++) {
        auto* b = static_cast<t_object*>(linklist_getindex(p->boxlist, i));
        EXPECT_TRUE(class_is_ui(object_class(b))) << i;
        EXPECT_EQ(jbox_get_bogus((t_jbox*)b), i > 0) << i;
    }
    EXPECT_TRUE(class_is_ui(object_class(p->lastbox)));
    const std::vector<std::string> errors = {"t: no such object", "+: no such object",
                                             "t: no such object"};
    EXPECT_EQ(posts.texts(), errors);
}

// "#N" makes an object for the next "#P newobj" to take; one that no box
// takes belonged to nobody and stayed bound for the rest of the run.
TEST(OldText, ObjectsNoBoxTookAreFreedAfterThePaste)
{
    TestPatcher p;
    paste_text(p.obj, "#N r oldtext_stray1;\n#N r oldtext_taken;\n"
                      "#P newobj 10 10 50 196617 r oldtext_taken;\n"
                      "#N vpatcher 10 10 200 200;\n#N r oldtext_inner;\n"
                      "#P newobj 10 10 50 196617 r oldtext_inner;\n#N r oldtext_stray2;\n"
                      "#P pop;\n#P newex 10 40 50 196617 p sub;\n#N r oldtext_stray3;\n");
    EXPECT_EQ(gensym("oldtext_stray1")->thing, nullptr);
    EXPECT_EQ(gensym("oldtext_stray2")->thing, nullptr);
    EXPECT_EQ(gensym("oldtext_stray3")->thing, nullptr);
    EXPECT_NE(gensym("oldtext_taken")->thing, nullptr);
    EXPECT_NE(gensym("oldtext_inner")->thing, nullptr);
    EXPECT_EQ(linklist_getsize(p->boxlist), 2);

    // A box of a patcher that no box took goes with that patcher, not before.
    TestPatcher q;
    paste_text(q.obj, "#N vpatcher 0 0 100 100;\n#N vpatcher 5 5 50 50;\n"
                      "#P newex 1 1 40 196617 t b;\n#P pop;\n#P newex 1 1 40 196617 p sub;\n"
                      "#N vpatcher 1 1 2 2;\n#P pop;\n#P connect 9 0 a 0;\n#P user;\n"
                      "#P pop;\n#P pop;\n");

    // A box whose text is "vpatcher" is handed the patcher the paste goes
    // into; holding the patcher it lies in, each would free the other.
    TestPatcher r;
    paste_text(r.obj, "#P newex 3 0 1 1 vpatcher 0 0 1 1;\n");
    ASSERT_EQ(linklist_getsize(r->boxlist), 1);
    EXPECT_NE(jbox_get_object(static_cast<t_object*>(linklist_getindex(r->boxlist, 0))), r.obj);
}
