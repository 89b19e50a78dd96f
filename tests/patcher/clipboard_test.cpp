// clipboard_test.cpp: the clipboard object over the clipboard in memory:
// type tests, object counts, old text, and copy and paste of boxes through
// the editing controller, with bad clipboard text.

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/app_services.h"
#include "kernel/binbuf_internal.h"
#include "kiv/binbuf.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/memory.h"
#include "object/compression_internal.h"
#include "patcher/clipboard_internal.h"
#include "patcher/controller_internal.h"
#include "patcher/patcher_sets_support.h"
#include "support/post_capture.h"
#include "support/queue_drain.h"
#include "toolkit/systemclip.h"

namespace {

using Strings = std::vector<std::string>;

// Text goes into a clipboard held in memory and comes back out through the calls under test. Some
// cases check how bare text is classified, counted or converted. Others run it through a patcher's
// controller as a copy, paste, duplicate or undo, then compare box ids, positions, cords and undo
// state. The fixture turns the memory clipboard on before a test and puts the earlier mode back
// afterwards. Probe objects bound to symbols record messages that get through a paste, and
// captured posts show what was reported.
void put(const std::string& text) { systemclip_puttext(text.data(), (long)text.size()); }

// The string is built from the reported size, not up to a terminator, and only when the call
// returns 0. A failed read therefore looks the same as an empty clipboard: both give an empty
// string.
std::string clip_text()
{
    t_handle h = sysmem_newhandle(0);
    long size = 0;
    std::string out;
    if (!systemclip_gettext(&size, h))
        out.assign(*h, (size_t)size);
    sysmem_freehandle(h);
    return out;
}

// The search moves on by one character, not by the length of the word, so overlapping matches
// count too: "aa" is found twice in "aaa".
size_t count_of(const std::string& text, const std::string& word)
{
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        n++;
    return n;
}

class Clipboard : public ::testing::Test {
protected:
    // The call returns the mode that was in force, which TearDown needs to put it back.
    void SetUp() override { was_ = systemclip_usememory(1); }
    void TearDown() override
    {
        // The old mode comes back before the queue is drained, so work still queued at this point
        // runs with the memory clipboard no longer forced on.
        systemclip_usememory(was_);
        drain_queue();
    }
    long was_ = 0;
};

// The expected value is a sum of bits. In the cases below, 1 goes with any text that is not empty,
// 2 with old-style messages, 4 with a top-level "boxes" key and 16 with "attributes" when there is
// no "boxes".
struct TypeCase {
    const char* text;
    long types;
};

TEST_F(Clipboard, TypesFollowTheText)
{
    t_handle compressed = sysmem_newhandle(0);
    const char json[] = "{ \"boxes\" : [ ] }";
    ASSERT_EQ(compression_compressjson(json, (int)strlen(json), compressed), 0);
    // Words in front of the packed JSON check that it is recognised away from the start of the
    // text. The string takes its own copy, so the handle can be freed on the next line.
    const std::string packed = std::string("some words first\n") + *compressed;
    sysmem_freehandle(compressed);
    // Leading blanks and line breaks must not matter. With both keys present "boxes" wins, giving
    // 5 and not 21. The word "boxes" on its own or inside an array is plain text, because it has
    // to be a key of the outer dictionary. The packed row points into the string above, which must
    // stay alive through the loop.
    const TypeCase cases[] = {
        {"  \n{ \"boxes\" : [ ] }", 1 | 4},
        {"{ \"attributes\" : { } }", 1 | 16},
        {"{ \"attributes\" : { }, \"boxes\" : [ ] }", 1 | 4},
        {"\n\n#N vpatcher 10 10 200 200;", 1 | 2},
        {"kiv v2;\r#P newex 1 1 1 1 + 1;", 1 | 2},
        {"#P connect 0 0 1 0;", 1 | 2},
        {"boxes", 1},
        {"[ \"boxes\" ]", 1},
        {packed.c_str(), 1 | 4},
        {"", 0},
    };
    for (const TypeCase& c : cases) {
        put(c.text);
        EXPECT_EQ(jclipboard_datatypes(), c.types) << c.text;
    }
}

// For old-style text the expected count follows the messages, not the boxes. A copycount header is
// capped by the messages present: 5 with two messages gives 2, while 1 with three messages gives
// 1. Without a header the result is one less than the messages, so three newex lines give 2. JSON
// counts the entries of "boxes", and text that does not parse gives 0.
struct CountCase {
    const char* text;
    long count;
};

TEST_F(Clipboard, ObjectCountsOfCopiedText)
{
    const CountCase cases[] = {
        {"#P window clipboard copycount 5;\r#P newex 1 1 1 1 + 1;", 2},
        {"#P window clipboard copycount 1;\r#P newex 1 1 1 1 + 1;\r#P newex 1 1 1 1 + 1;", 1},
        {"#P newex 1 1 1 1 + 1;\r#P connect 0 0 1 0;", 1},
        {"#P newex 1 1 1 1 + 1;\r#P newex 1 1 1 1 + 2;\r#P newex 1 1 1 1 + 3;", 2},
        {"{ \"boxes\" : [ { \"box\" : { \"id\" : \"obj-1\" } } ] }", 1},
        {"{ \"boxes\" : [ { \"box\" : { } }, { \"box\" : { } } ] }", 2},
        {"{ \"boxes\" : [ { \"box\" : { \"unclosed\" ", 0},
        {"plain words", 0},
    };
    // One clipboard object serves all the rows, so a count remembered from the previous text would
    // show up as a wrong result.
    t_clipboard* clip = clipboard_new();
    for (const CountCase& c : cases) {
        put(c.text);
        EXPECT_EQ(clipboard_objectcount(clip), c.count) << c.text;
    }
    object_free(clip);
}

// The copied text is what stands between the copytext keyword and a later #E. Surrounding quotes
// and the blank before #E are dropped, and the semicolon after #E is optional. If either the
// keyword or the end is absent, nothing is delivered.
TEST_F(Clipboard, CopyTextNeedsTheKeywordAndALaterEnd)
{
    t_clipboard* clip = clipboard_new();
    const struct {
        const char* text;
        const char* copied;
    } cases[] = {
        {"#P window clipboard copytext \"some text\" #E;", "some text"},
        {"#P window clipboard copytext plain words #E", "plain words"},
        {"#P newex 1 1 1 1 + 1; #E", nullptr},
        {"#P window clipboard copytext no end", nullptr},
    };
    for (const auto& c : cases) {
        put(c.text);
        // A new empty handle for each row makes a size of 0 mean that this call wrote nothing, not
        // that an older result was left over.
        t_handle h = sysmem_newhandle(0);
        clipboard_getcopytext(clip, h);
        if (c.copied)
            EXPECT_STREQ(*h, c.copied) << c.text;
        else
            EXPECT_EQ(sysmem_handlesize(h), 0) << c.text;
        sysmem_freehandle(h);
    }
    object_free(clip);
}

// Turns a binbuf back into text so that a conversion can be compared as one string, with message
// ends shown as a semicolon and a carriage return.
std::string binbuf_text_of(void* b)
{
    t_handle h = sysmem_newhandle(0);
    long size = 0;
    binbuf_totext(b, h, &size);
    std::string out(*h, (size_t)size);
    sysmem_freehandle(h);
    return out;
}

TEST_F(Clipboard, BareOldTextGetsAWholePatcherAroundIt)
{
    t_clipboard* clip = clipboard_new();
    put("#P newex 10 10 50 196617 + 1;");
    void* b = binbuf_new();
    // Starts at the opposite of the expected answer, so the 0 checked below has to be written by
    // the call.
    long header = 1;
    ASSERT_EQ(clipboard_tobinbuf(clip, b, &header), 0);
    EXPECT_EQ(header, 0);
    EXPECT_EQ(binbuf_text_of(b),
              "kiv v2;\r#N vpatcher 100 100 700 500;\r#P newex 10 10 50 196617 + 1;\r#P pop;\r");

    put("kiv v2;\r#P newex 10 10 50 196617 + 1;");
    header = 1;
    // The binbuf still holds the first conversion. The expected text has only the second one, so
    // converting must replace the contents and not append to them. Text that brings its own header
    // line is passed through without a patcher around it.
    ASSERT_EQ(clipboard_tobinbuf(clip, b, &header), 0);
    EXPECT_EQ(header, 1);
    EXPECT_EQ(binbuf_text_of(b), "kiv v2;\r#P newex 10 10 50 196617 + 1;\r");
    freeobject(static_cast<t_object*>(b));

    // Setting image data is refused with -1, and the refusal must leave the text already on the
    // clipboard as it was.
    EXPECT_EQ(clipboard_setdata(clip, 5, CLIPBOARD_IMAGE, "image"), -1);
    EXPECT_EQ(clip_text(), "kiv v2;\r#P newex 10 10 50 196617 + 1;");
    object_free(clip);
}

// A stand-in for the application object that keeps what it is sent.
struct t_probe {
    // Has to be the first member, since the object functions handle a probe through a pointer to
    // its t_object header.
    t_object ob;
};
// Shared by all probes and never emptied by the handler, so a test clears it before it sends
// anything.
Strings g_probe_heard;
// Keeps the message name and drops the arguments: "kiv v2" is recorded as "v2".
void probe_anything(t_probe*, t_symbol* s, long, t_atom*) { g_probe_heard.push_back(s->name); }

// The class is made on the first call and kept in the static, so the two tests that use it can run
// in one process without registering it twice. Its "anything" method takes messages of any name.
t_class* probe_class()
{
    static t_class* c = nullptr;
    if (!c) {
        c = class_new("clipboard_test_probe", nullptr, nullptr, sizeof(t_probe), nullptr, 0);
        class_addmethod(c, (method)probe_anything, "anything", A_GIMME, 0);
        class_register(gensym("nobox"), c);
    }
    return c;
}

TEST_F(Clipboard, OldTextReachesOnlyThePatcherReceivers)
{
    t_object* probe = static_cast<t_object*>(object_alloc(probe_class()));
    t_symbol* kiv = gensym("kiv");
    // A symbol's thing is the object that messages addressed to that name reach. The real one is
    // kept here so that it can be put back once the paste is over.
    t_object* realkiv = kiv->thing;
    kiv->thing = probe;
    g_probe_heard.clear();

    SetPatcher p;
    // Three kinds of message in one text: the header, which may reach the application object; a
    // "kiv quit" in the middle, which must be skipped with a post; and #P messages, which go to
    // the patcher.
    put("kiv v2;\r#P brgb 255 0 0;\rkiv quit;\r#P window setfont Arial 12;\r");
    PostCapture posts;
    EXPECT_EQ(jpatchercontroller_paste(p->controller), 0);
    // The symbol is pointed back before the probe is freed, so it never refers to a dead object.
    kiv->thing = realkiv;
    object_free(probe);

    // The header goes to the application object; nothing else does.
    EXPECT_EQ(g_probe_heard, Strings{"v2"});
    EXPECT_EQ(posts.texts(), Strings{"clipboard: skipped a message to \"kiv\""});
    // The colour shows that skipping one message does not stop the rest from working: 255 in the
    // old text becomes 1.0 in the patcher.
    EXPECT_DOUBLE_EQ(p->bgcolor.red, 1.0);
    EXPECT_DOUBLE_EQ(p->bgcolor.green, 0.0);
}

TEST_F(Clipboard, SavedAtomsOfObjectBoxesReachOnlyThePatcherReceivers)
{
    t_symbol* name = gensym("clipboard_test_receiver");
    t_object* probe = static_cast<t_object*>(object_alloc(probe_class()));
    name->thing = probe;
    g_probe_heard.clear();
    SetPatcher p;
    t_dictionary* d = dictionary_new();
    dictionary_appendsym(d, gensym("kivclass"), gensym("newobj"));
    dictionary_appendstring(d, gensym("text"), "+ 1");
    // The three atoms spell one saved message, "clipboard_test_receiver hello;", where the A_SEMI
    // atom marks its end. The receiver is a live object, so an empty record proves the message was
    // held back and not merely lost for want of a target.
    t_atom save[3];
    atom_setsym(save, name);
    atom_setsym(save + 1, gensym("hello"));
    save[2].type = A_SEMI;
    save[2].value.w_long = 0;
    dictionary_appendatoms(d, gensym("save2"), 3, save);
    PostCapture posts;
    t_atom a, rv;
    atom_setobj(&a, d);
    jpatcher_newobject(p.obj, gensym("newobject"), 1, &a, &rv);
    object_free(d);
    // Unbound first and freed second, for the same reason as in the paste test above.
    name->thing = nullptr;
    object_free(probe);
    EXPECT_TRUE(g_probe_heard.empty());
    EXPECT_EQ(posts.texts(), Strings{"clipboard: skipped a message to \"clipboard_test_receiver\""});
}

// A→B→C as obj-1 to obj-3, placed in view.
struct Chain : SetPatcher {
    // The ids and positions made here are what the tests count from: new boxes start at obj-4, and
    // offsets are measured from (10, 10). Draining the queue at the end lets pending work from
    // building the patcher finish before a test acts.
    Chain()
    {
        box("obj-1", "+ 1", 10, 10);
        box("obj-2", "+ 1", 10, 50);
        box("obj-3", "+ 1", 10, 90);
        line("obj-1", 0, "obj-2", 0);
        line("obj-2", 0, "obj-3", 0);
        drain_queue();
    }
    t_object* controller() const { return (*this)->controller; }
    // Taking only the first two boxes leaves one cord wholly inside the selection and one that
    // crosses its edge.
    std::vector<t_atom> ab() const { return atoms_of({byid("obj-1"), byid("obj-2")}); }
    long boxes() const { return (long)linklist_getsize((*this)->boxlist); }
    double x(const char* id) const { return jbox(id)->patching_rect.x; }
    double y(const char* id) const { return jbox(id)->patching_rect.y; }
};

TEST_F(Clipboard, CopyingBoxesPutsPatcherJson)
{
    Chain p;
    std::vector<t_atom> ab = p.ab();
    ASSERT_EQ(jpatchercontroller_copyboxes(p.controller(), 2, ab.data(), 0), 0);
    const std::string text = clip_text();
    EXPECT_NE(text.find("\"boxes\""), std::string::npos);
    // The chain has two cords, but just the one with both ends among the copied boxes goes along.
    EXPECT_EQ(count_of(text, "\"patchline\""), 1u);
    EXPECT_NE(text.find("\"appversion\""), std::string::npos);
    EXPECT_EQ(jclipboard_datatypes(), 5);
    // Copying changes nothing in the patcher, so it must not leave an undo step.
    EXPECT_EQ(jpatchercontroller_canundo(p.controller()), 0);

    // The compressed copy reads back as the same dictionary.
    ASSERT_EQ(jpatchercontroller_copyboxes(p.controller(), 2, ab.data(), 1), 0);
    EXPECT_TRUE(compression_istextcompressedjson(clip_text().c_str(), (long)clip_text().size()));
    EXPECT_EQ(jclipboard_datatypes(), 5);
    t_clipboard* clip = clipboard_new();
    t_dictionary* d = nullptr;
    ASSERT_EQ(clipboard_todictionary(clip, &d), 0);
    // The dictionary read from the compressed text is written back as plain text, which must match
    // the first copy character for character. The test then frees the dictionary itself.
    clipboard_fromdictionary(clip, d);
    EXPECT_EQ(clip_text(), text);
    object_free(d);
    object_free(clip);
}

TEST_F(Clipboard, PastesStepAwayFromTheCopyUntilTheNextCopy)
{
    Chain p;
    RecordingView view(p.obj);
    std::vector<t_atom> ab = p.ab();
    jpatchercontroller_copyboxes(p.controller(), 2, ab.data(), 0);

    ASSERT_EQ(jpatchercontroller_paste(p.controller()), 0);
    ASSERT_NE(p.byid("obj-4"), nullptr);
    ASSERT_NE(p.byid("obj-5"), nullptr);
    // A paste lands 15 to the right of and below the copied place: 10 + 15 = 25. The second box
    // keeps its distance of 40 from the first, so it goes from 50 to 65.
    EXPECT_EQ(p.x("obj-4"), 25);
    EXPECT_EQ(p.y("obj-4"), 25);
    EXPECT_EQ(p.y("obj-5"), 65);
    bool joined = false;
    // The order of cords in the list is not assumed. The walk looks through all of them for one
    // that runs from the first new box to the second.
    for (void* l = linklist_getindex(p->linelist, 0); l;) {
        auto* pl = static_cast<t_jpatchline*>(l);
        joined |= pl->box1 == p.byid("obj-4") && pl->box2 == p.byid("obj-5");
        void* next = nullptr;
        linklist_next(p->linelist, l, &next);
        l = next;
    }
    EXPECT_TRUE(joined);
    EXPECT_EQ(view.selection(), (Strings{"obj-4", "obj-5"}));
    // An empty name, as opposed to a null one, is what the undo step of a paste reports.
    EXPECT_STREQ(jpatchercontroller_topundoname(p.controller()), "");

    jpatchercontroller_paste(p.controller());
    EXPECT_EQ(p.x("obj-6"), 40);
    jpatchercontroller_paste(p.controller());
    // Each paste makes two boxes, so the third begins at obj-8, and its offset has grown to three
    // steps: 10 + 3 * 15 = 55.
    EXPECT_EQ(p.x("obj-8"), 55);
    EXPECT_EQ(p.y("obj-8"), 55);

    jpatchercontroller_copyboxes(p.controller(), 2, ab.data(), 0);
    jpatchercontroller_paste(p.controller());
    // Copying again sets the steps back to the start, so the fourth paste is at 25 and not at 70.
    EXPECT_EQ(p.x("obj-10"), 25);

    // Undo takes the last paste away, boxes and cord.
    const long before = p.boxes();
    jpatchercontroller_undo(p.controller());
    EXPECT_EQ(p.boxes(), before - 2);
    EXPECT_EQ(p.byid("obj-10"), nullptr);
    // Counted after the undo, so the redo has to bring back exactly one cord along with the two
    // boxes, under their old ids and at their old places.
    const long cords = (long)linklist_getsize(p->linelist);
    jpatchercontroller_redo(p.controller());
    EXPECT_EQ(p.boxes(), before);
    EXPECT_EQ(p.x("obj-10"), 25);
    EXPECT_EQ((long)linklist_getsize(p->linelist), cords + 1);
}

TEST_F(Clipboard, APasteOutOfSightIsBroughtIntoTheVisibleCanvas)
{
    Chain p;
    RecordingView view(p.obj);
    // The copied boxes lie near (10, 10), well outside this area, so the usual step of 15 would
    // put the paste where it cannot be seen.
    view.v->visible = {500, 400, 300, 300};
    std::vector<t_atom> ab = p.ab();
    jpatchercontroller_copyboxes(p.controller(), 2, ab.data(), 0);
    jpatchercontroller_paste(p.controller());
    // The group is placed 15 inside the corner of the visible area: 500 + 15 and 400 + 15. The
    // spacing of 40 is kept, so the second box is at 455.
    EXPECT_EQ(p.x("obj-4"), 515);
    EXPECT_EQ(p.y("obj-4"), 415);
    EXPECT_EQ(p.y("obj-5"), 455);
    const Strings& heard = view.heard();
    // The view is asked to show the bounds of the whole paste. Boxes are 60 by 22, so the height
    // runs from 415 to 455 + 22 = 477, which is 62.
    EXPECT_NE(std::find(heard.begin(), heard.end(), "scroll 515 415 60 62"), heard.end());
}

TEST_F(Clipboard, DuplicatesLandFifteenAwayAndUndo)
{
    Chain p;
    RecordingView view(p.obj);
    std::vector<t_atom> ab = p.ab();
    ASSERT_EQ(jpatchercontroller_duplicateboxes(p.controller(), 2, ab.data()), 0);
    EXPECT_EQ(p.x("obj-4"), 25);
    EXPECT_EQ(p.y("obj-4"), 25);
    EXPECT_EQ(p.y("obj-5"), 65);
    // Duplicating must leave the paste steps alone, or the next paste would land too far away.
    EXPECT_EQ(p->pasteoffset[0], 0);
    jpatchercontroller_undo(p.controller());
    EXPECT_EQ(p.boxes(), 3);
}

TEST_F(Clipboard, CollisionAvoidanceMovesRightOnlyAndNotFar)
{
    SetPatcher p;
    p.box("obj-1", "+ 1", 100, 100);  // 60 by 22
    p.box("obj-2", "+ 1", 120, 100);
    // Clearing obj-2 alone would put the moved box at 120 + 60 + 3 = 183. This box covers 175 to
    // 235 and overlaps it in height, so a second move is needed.
    p.box("obj-3", "+ 1", 175, 110);
    t_atom moving;
    // The box is named by its id and not by its object, so the same atom also works for the second
    // patcher below.
    atom_setsym(&moving, gensym("obj-1"));
    jpatchercontroller_movetoavoidcollision(p->controller, 1, &moving, nullptr);
    // Past obj-2, then past obj-3, which the move would have met: 3 clear.
    EXPECT_EQ(p.jbox("obj-1")->patching_rect.x, 175 + 60 + 3);
    EXPECT_EQ(p.jbox("obj-1")->patching_rect.y, 100);

    SetPatcher wide;
    wide.box("obj-1", "+ 1", 100, 100);
    wide.box("obj-2", "+ 1", 120, 100);
    // This box reaches from 120 to 720, so getting past it would take a move to 723. That is too
    // far, and the box then stays at 100 instead of going part of the way.
    t_rect r = {120, 100, 600, 22};
    jbox_set_patching_rect(wide.byid("obj-2"), &r);
    jpatchercontroller_movetoavoidcollision(wide->controller, 1, &moving, nullptr);
    EXPECT_EQ(wide.jbox("obj-1")->patching_rect.x, 100);
}

TEST_F(Clipboard, BadClipboardTextChangesNothing)
{
    // All three rows make the paste return -1, but just the broken JSON is reported. A dictionary
    // with nothing to paste and an empty clipboard stay silent.
    const struct {
        const char* text;
        Strings posted;
    } cases[] = {
        {"{ \"boxes\" : [ { \"box\" : ", {"clipboard JSON conversion"}},
        {"{ \"something\" : 1 }", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        Chain p;
        put(c.text);
        // Capturing starts after the patcher is built, so posts from building it cannot be
        // mistaken for posts from the paste.
        PostCapture posts;
        EXPECT_EQ(jpatchercontroller_paste(p.controller()), -1) << c.text;
        EXPECT_EQ(p.boxes(), 3);
        EXPECT_EQ(jpatchercontroller_canundo(p.controller()), 0);
        Strings texts = posts.texts();
        if (c.posted.empty()) {
            EXPECT_TRUE(texts.empty()) << c.text;
        } else {
            // The size is asserted first because both entries are read next. The second post is
            // checked for being there, not for its wording.
            ASSERT_EQ(texts.size(), 2u) << c.text;
            EXPECT_EQ(texts[0], c.posted[0]);
            EXPECT_FALSE(texts[1].empty());
        }
    }
}

// ---- pasting a file into the subpatchers of an object ----

// A patcher file of two joined boxes whose span starts at (30, 40), removed
// with the test. CTest runs the tests that use it at once, each in a process
// of its own, so each writes a file of its own name: a shared one is cut
// short under another test's read.
struct TwoBoxFile {
    TwoBoxFile()
        : path(std::string(::testing::TempDir()) + "clipboard_two_boxes_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
               std::to_string(getpid()) + ".kivpat")
    {
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before a test can open it.
        std::ofstream(path) << R"({ "patcher" : { "boxes" : [
        { "box" : { "id" : "obj-1", "kivclass" : "newobj", "text" : "+ 1",
                    "patching_rect" : [ 30, 40, 60, 22 ] } },
        { "box" : { "id" : "obj-2", "kivclass" : "newobj", "text" : "+ 2",
                    "patching_rect" : [ 50, 90, 60, 22 ] } } ],
      "lines" : [ { "patchline" : { "source" : [ "obj-1", 0 ],
                                    "destination" : [ "obj-2", 0 ] } } ] } })";
    }
    ~TwoBoxFile() { unlink(path.c_str()); }
    t_symbol* name() const { return gensym(path.c_str()); }
    const std::string path;
};

// Counts the boxes of this one patcher. Boxes inside its subpatchers are not included, which lets
// the tests tell the outer patcher from the inner one.
long box_count(t_object* patcher)
{
    return (long)linklist_getsize(reinterpret_cast<t_jpatcher*>(patcher)->boxlist);
}

TEST_F(Clipboard, AFileIsPastedAtTheOriginOfEverySubpatcher)
{
    const TwoBoxFile two;
    t_symbol* file = two.name();
    SetPatcher p;
    t_object* holder = p.box("obj-1", "p inner", 200, 200);
    t_object* inner = jpatcher_subpatcherfrombox(holder);
    ASSERT_NE(inner, nullptr);
    // The subpatcher has its own controller with its own undo history, and the paste is expected
    // to be recorded there.
    t_object* ic = jpatcher_get_controller(inner);
    RecordingView view(inner);
    // The box's one subpatcher, however the enumeration asks: the patcher
    // it holds answers itself for any index.
    for (t_object* target : {holder, inner}) {
        // The index carries the state of the enumeration between calls. The second call has to
        // return null, or a caller looping over subpatchers would meet the same one again.
        long index = 0;
        EXPECT_EQ(object_subpatcher(target, &index, nullptr), inner);
        EXPECT_EQ(object_subpatcher(target, &index, nullptr), nullptr);
    }

    // Through the box or through the patcher it holds, with a controller
    // that is not the subpatcher's.
    for (t_object* target : {holder, inner}) {
        jpatchercontroller_pastefileintoobject(p->controller, target, file, 0);
        ASSERT_EQ(box_count(inner), 2);
        auto* a = reinterpret_cast<t_jbox*>(jpatcher_getboxfromid(inner, gensym("obj-1")));
        auto* b = reinterpret_cast<t_jbox*>(jpatcher_getboxfromid(inner, gensym("obj-2")));
        ASSERT_TRUE(a && b);
        // The whole group is shifted by its top left corner, (30, 40). The first box comes to (0,
        // 0) and the second to (50 - 30, 90 - 40) = (20, 50).
        EXPECT_EQ(a->patching_rect.x, 0);
        EXPECT_EQ(a->patching_rect.y, 0);
        EXPECT_EQ(b->patching_rect.x, 20);
        EXPECT_EQ(b->patching_rect.y, 50);
        EXPECT_EQ(linklist_getsize(reinterpret_cast<t_jpatcher*>(inner)->linelist), 1);
        EXPECT_EQ(reinterpret_cast<t_jpatcher*>(inner)->pasteoffset[0], 0);
        // The controller passed in belongs to the outer patcher, yet nothing may be recorded on
        // it, because the boxes were added to the inner one.
        EXPECT_EQ(jpatchercontroller_canundo(p->controller), 0);
        EXPECT_EQ(box_count(p.obj), 1);

        // One step takes the whole paste away.
        ASSERT_NE(jpatchercontroller_canundo(ic), 0);
        // Besides checking the undo, this empties the subpatcher for the second target, which
        // expects two boxes and the ids obj-1 and obj-2 again.
        jpatchercontroller_undo(ic);
        EXPECT_EQ(box_count(inner), 0);
        EXPECT_EQ(jpatchercontroller_canundo(ic), 0);
    }
}

TEST_F(Clipboard, PastingAFileIntoAnObjectWithoutSubpatchersOrAFileThatIsNotThereChangesNothing)
{
    const TwoBoxFile two;
    t_symbol* file = two.name();
    t_symbol* missing =
        gensym((std::string(::testing::TempDir()) + "clipboard_no_such_file.kivpat").c_str());
    SetPatcher p;
    t_object* plain = p.box("obj-1", "+ 1", 10, 10);
    t_object* holder = p.box("obj-2", "p inner", 200, 200);
    t_object* inner = jpatcher_subpatcherfrombox(holder);
    ASSERT_NE(inner, nullptr);
    // The first two rows offer a good file to an object that holds no subpatcher, once as the box
    // and once as the object inside it. The other two offer a name that cannot be loaded to a box
    // that does hold one.
    const struct {
        t_object* target;
        t_symbol* name;
    } cases[] = {
        {plain, file},
        {jbox_get_object(plain), file},
        {holder, missing},
        {holder, gensym("")},
    };
    for (const auto& c : cases) {
        jpatchercontroller_pastefileintoobject(p->controller, c.target, c.name, 0);
        EXPECT_EQ(box_count(p.obj), 2) << c.name->name;
        EXPECT_EQ(box_count(inner), 0) << c.name->name;
        EXPECT_EQ(jpatchercontroller_canundo(p->controller), 0) << c.name->name;
        // Both histories are checked, since a paste into the holder would be recorded on the inner
        // controller and not on the outer one.
        EXPECT_EQ(jpatchercontroller_canundo(jpatcher_get_controller(inner)), 0) << c.name->name;
    }
}

}  // namespace
