// jinlet_test.cpp: inlet and outlet boxes: what they wire in a patcher and in
// a subpatcher box, their numbers, comments, assistance and removal.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "patcher/box_internal.h"
#include "patcher/jinlet_internal.h"
#include "patcher/patcher_internal.h"
#include "support/patch_fixture.h"
#include "support/post_capture.h"
#include "object/json_internal.h"
#include "patcher/messagebox_internal.h"

extern "C" {
// C linkage carries no parameter types, so the linker will not notice if these declarations drift
// from the definitions. Change both together.
long jinlet_stdargs(t_dictionary* d, t_symbol* s, long argc, t_atom* argv);
long joutlet_stdargs(t_dictionary* d, t_symbol* s, long argc, t_atom* argv);
}

namespace {

t_symbol* S(const char* s) { return gensym(s); }

t_dictionary* rect_entry(const char* kivclass, double x, double y, double w, double h)
{
    t_dictionary* d = dictionary_new();
    dictionary_appendsym(d, S("kivclass"), S(kivclass));
    t_atom r[4];
    atom_setfloat(r, x);
    atom_setfloat(r + 1, y);
    atom_setfloat(r + 2, w);
    atom_setfloat(r + 3, h);
    dictionary_appendatoms(d, S("patching_rect"), 4, r);
    return d;
}

// The inner "patcher" dictionary of a patcher file's text; the caller frees
// the returned file dictionary.
t_dictionary* parse(const std::string& text)
{
    t_jsonreader* r = jsonreader_new();
    t_atom result;
    atom_setobj(&result, nullptr);
    jsonreader_parse(r, text.c_str(), &result);
    object_free(r);
    return (t_dictionary*)atom_getobj(&result);
}

// more is pasted in right after the rectangle, so it must start with a comma and be valid JSON.
// snprintf cuts the text off at 511 characters, which would leave the braces open; the nested
// patcher of the adder test already takes about 480, so a longer one needs a larger buffer.
std::string box(const char* id, const char* kivclass, double x, double y, const char* more = "")
{
    char buf[512];
    snprintf(buf, sizeof buf,
             "{\"box\":{\"id\":\"%s\",\"kivclass\":\"%s\",\"patching_rect\":[%g,%g,40,25]%s}}",
             id, kivclass, x, y, more);
    return buf;
}

std::string line(const char* from, long outlet, const char* to, long inlet)
{
    char buf[256];
    snprintf(buf, sizeof buf,
             "{\"patchline\":{\"source\":[\"%s\",%ld],\"destination\":[\"%s\",%ld]}}", from,
             outlet, to, inlet);
    return buf;
}

// Patchers made by make_patcher and load are kept in patchers_ and freed after the test, newest
// first. A test that frees a box itself must do so while the patcher of that box still lives.
class IoBox : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (auto it = patchers_.rbegin(); it != patchers_.rend(); ++it)
            object_free(*it);
    }

    t_object* make_patcher()
    {
        t_dictionary* d = dictionary_new();
        t_atom a;
        atom_setobj(&a, d);
        auto* p = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), 1, &a);
        object_free(d);
        if (p)
            patchers_.push_back(p);
        return p;
    }

    // Makes a box as the patcher's paste does: "#P" names the patcher.
    static t_jbox* make(t_object* patcher, const char* kivclass, t_dictionary* d)
    {
        // make takes over d and frees it once the box is built. The patcher goes in as a reference
        // only, so that freeing d does not free the patcher along with it.
        dictionary_appendobject_flags(d, S("#P"), patcher, OBJ_FLAG_REF);
        t_atom a;
        atom_setobj(&a, d);
        auto* made = (t_jbox*)object_new_typed(S("box"), S(kivclass), 1, &a);
        object_free(d);
        return made;
    }
    static t_jbox* make_io(t_object* patcher, const char* kivclass, double x, double width = 25)
    {
        return make(patcher, kivclass, rect_entry(kivclass, x, 10, width, width));
    }
    static t_jbox* make_obj(t_object* patcher, const char* text, double x = 10, double y = 10)
    {
        t_dictionary* d = rect_entry("newobj", x, y, 60, 22);
        dictionary_appendstring(d, S("text"), text);
        return make(patcher, "newobj", d);
    }
    static t_object* sub_of(t_jbox* b) { return b ? b->firstin : nullptr; }

    // The class decides which struct the box is cast to. Anything that is not an inlet is treated
    // as an outlet, so pass only these two kinds.
    static std::string label_of(t_jbox* b)
    {
        char buf[32];
        if (object_classname(b) == S("inlet"))
            jinlet_label((t_jinlet*)b, buf, sizeof buf);
        else
            joutlet_label((t_joutlet*)b, buf, sizeof buf);
        return buf;
    }

    // A patcher made from "boxes" and "lines" texts, as a patcher file's.
    t_object* load(const std::string& boxes, const std::string& lines)
    {
        // inner belongs to file, so file may be freed only after the patcher has been made from
        // it, and inner is not freed by itself.
        t_dictionary* file =
            parse("{\"patcher\":{\"boxes\":[" + boxes + "],\"lines\":[" + lines + "]}}");
        if (!file)
            return nullptr;
        t_object* inner = nullptr;
        dictionary_getdictionary(file, S("patcher"), &inner);
        t_atom a;
        atom_setobj(&a, inner);
        auto* p = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), 1, &a);
        object_free(file);
        if (p)
            patchers_.push_back(p);
        return p;
    }

    // Console rows as the console shows them: "name: text".
    std::vector<std::string> posts() const
    {
        std::vector<std::string> out;
        for (const PostedLine& line : capture_.lines())
            out.push_back(line.consolename + ": " + line.text);
        return out;
    }

    PostCapture capture_;
    std::vector<t_object*> patchers_;
};

TEST_F(IoBox, InATopLevelPatcherTheBoxesAddAnInletAndAnOutletToThePatcher)
{
    t_object* p = make_patcher();
    ASSERT_NE(p, nullptr);
    long inlets = inlet_count(p), outlets = outlet_count(p);
    t_jbox* in = make_io(p, "inlet", 10);
    t_jbox* out = make_io(p, "outlet", 50);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(inlet_count(p), inlets + 1);
    EXPECT_EQ(outlet_count(p), outlets + 1);
    // The inlet box has one outlet and no inlet; the outlet box the reverse.
    EXPECT_EQ(jbox_numinlets(in), 0);
    EXPECT_EQ(jbox_numoutlets(in), 1);
    EXPECT_EQ(jbox_numinlets(out), 1);
    EXPECT_EQ(jbox_numoutlets(out), 0);
    // In a top-level patcher there is no enclosing box to number the inlets, so the labels are the
    // letters and the index is 0. In a subpatcher both start from 1.
    EXPECT_EQ(label_of(in), "i");
    EXPECT_EQ(label_of(out), "o");
    EXPECT_EQ(jinlet_getindex((t_jinlet*)in), 0);

    void* io = nullptr;
    EXPECT_EQ(jinlet_get_inlet(in, &io), 0);
    EXPECT_NE(io, nullptr);
    EXPECT_EQ(joutlet_get_outlet(out, &io), 0);
    EXPECT_NE(io, nullptr);

    object_free(in);
    object_free(out);
    EXPECT_EQ(inlet_count(p), inlets);
    EXPECT_EQ(outlet_count(p), outlets);
}

TEST_F(IoBox, ASubpatcherPassesMessagesInThroughItsInletAndOutThroughItsOutlet)
{
    std::string inner = ",\"text\":\"p adder\",\"patcher\":{\"boxes\":[" +
                        box("obj-1", "inlet", 10, 10) + "," +
                        box("obj-2", "newobj", 10, 50, ",\"text\":\"+ 10\"") + "," +
                        box("obj-3", "outlet", 10, 90) + "],\"lines\":[" +
                        line("obj-1", 0, "obj-2", 0) + "," + line("obj-2", 0, "obj-3", 0) + "]}";
    t_object* p = load(box("obj-1", "newobj", 10, 10, ",\"text\":\"i 5\"") + "," +
                           box("obj-2", "newobj", 10, 50, inner.c_str()) + "," +
                           box("obj-3", "newobj", 10, 90, ",\"text\":\"print r\""),
                       line("obj-1", 0, "obj-2", 0) + "," + line("obj-2", 0, "obj-3", 0));
    ASSERT_NE(p, nullptr);
    auto* sub = (t_jbox*)jpatcher_getboxfromid(p, S("obj-2"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(jbox_numinlets(sub), 1);
    EXPECT_EQ(jbox_numoutlets(sub), 1);
    auto* start = (t_jbox*)jpatcher_getboxfromid(p, S("obj-1"));
    ASSERT_NE(start, nullptr);
    capture_.clear();
    // The bang makes "i 5" send 5 into the subpatcher's inlet; inside, "+ 10" turns it into 15,
    // which leaves by the outlet and reaches "print r". Posts made while loading were cleared just
    // before, so one row is expected.
    typedmess(start->firstin, S("bang"), 0, nullptr);
    EXPECT_EQ(posts(), (std::vector<std::string>{"r: 15"}));

    // Inside, the boxes show their numbers in the enclosing box.
    t_object* inside = sub->firstin;
    // Ids are looked up per patcher: obj-1 in here is the inlet box, while obj-1 in the outer
    // patcher is "i 5".
    auto* in = (t_jbox*)jpatcher_getboxfromid(inside, S("obj-1"));
    auto* out = (t_jbox*)jpatcher_getboxfromid(inside, S("obj-3"));
    EXPECT_EQ(label_of(in), "1");
    EXPECT_EQ(label_of(out), "1");
}

// Inlet boxes at x 100, 10 and 50, made in that order, with a probe on each.
class SubpatcherInlets : public IoBox {
protected:
    // The boxes are made in a different order from the one they lie in, so numbering by creation
    // cannot pass for numbering by position. By x, obj-2 at 10 is number 1, obj-3 at 50 is number
    // 2 and obj-1 at 100 is number 3.
    void SetUp() override
    {
        std::string inner = ",\"text\":\"p three\",\"patcher\":{\"boxes\":[" +
                            box("obj-1", "inlet", 100, 10) + "," + box("obj-2", "inlet", 10, 10) +
                            "," + box("obj-3", "inlet", 50, 10) + "],\"lines\":[]}";
        // The cord's inlet number counts from 0, so 1 is the second inlet, the one that belongs to
        // obj-3. The deletion test relies on this.
        top_ = load(box("obj-1", "newobj", 10, 10, ",\"text\":\"i 1\"") + "," +
                        box("obj-2", "newobj", 10, 50, inner.c_str()),
                    line("obj-1", 0, "obj-2", 1));
        ASSERT_NE(top_, nullptr);
        outer_ = (t_jbox*)jpatcher_getboxfromid(top_, S("obj-2"));
        ASSERT_NE(outer_, nullptr);
        inside_ = outer_->firstin;
        // Each probe carries the id of the inlet box it listens to, so the recorded text shows
        // which box a message came through.
        for (const char* id : {"obj-1", "obj-2", "obj-3"}) {
            auto* b = (t_jbox*)jpatcher_getboxfromid(inside_, S(id));
            ASSERT_NE(b, nullptr);
            t_object* probe = patch_->probe(id);
            patch_->connect((t_object*)b, 0, probe);
        }
    }

    // The probes' wires go before the boxes they hang on.
    void TearDown() override
    {
        patch_.reset();
        // Overriding TearDown replaces the base version, so without this call the patchers would
        // not be freed.
        IoBox::TearDown();
    }

    // The probe that hears inlet n of the enclosing box.
    std::string heard_at(long n)
    {
        // Taking the record first drops what earlier calls left. Two messages are sent, an int
        // without a value and then 7, but only the last thing heard is returned, so a normal
        // answer is like "obj-2: int 7". n counts from 0, while index_of counts from 1.
        patch_->take();
        auto* in = (t_object*)jbox_getinlet(outer_, n);
        if (!in)
            return "(none)";
        typedmess(in, S("int"), 0, nullptr);
        t_atom a;
        atom_setlong(&a, 7);
        typedmess(in, S("int"), 1, &a);
        std::vector<std::string> got = patch_->take();
        return got.empty() ? "(nothing)" : got.back();
    }
    long index_of(const char* id)
    {
        return jinlet_getindex((t_jinlet*)jpatcher_getboxfromid(inside_, S(id)));
    }

    std::unique_ptr<Patch> patch_holder_ = std::make_unique<Patch>();
    // This is a second name for the holder, not a second owner: the reset in TearDown empties the
    // holder itself, and its destructor then has nothing left to free.
    std::unique_ptr<Patch>& patch_ = patch_holder_;
    // These three are borrowed. The top patcher is freed through patchers_, and the box and the
    // patcher inside it are not freed separately.
    t_object* top_ = nullptr;
    t_jbox* outer_ = nullptr;
    t_object* inside_ = nullptr;
};

TEST_F(SubpatcherInlets, TheEnclosingBoxOrdersItsInletsByTheInletBoxesPositions)
{
    ASSERT_EQ(jbox_numinlets(outer_), 3);
    EXPECT_EQ(index_of("obj-2"), 1);
    EXPECT_EQ(index_of("obj-3"), 2);
    EXPECT_EQ(index_of("obj-1"), 3);
    EXPECT_EQ(heard_at(0), "obj-2: int 7");
    EXPECT_EQ(heard_at(1), "obj-3: int 7");
    EXPECT_EQ(heard_at(2), "obj-1: int 7");
}

TEST_F(SubpatcherInlets, MovingAnInletBoxMovesTheEnclosingBoxsInlet)
{
    auto* leftmost = (t_jbox*)jpatcher_getboxfromid(inside_, S("obj-2"));
    // With obj-2 moved from x 10 to 200 the boxes lie at 50, 100 and 200, which numbers obj-3,
    // obj-1 and obj-2 as 1, 2 and 3. The probe wires are not touched, so obj-2's probe now answers
    // at the last inlet.
    jbox_setrect(leftmost, S("patching_rect"), 200, 10, 25, 25);
    EXPECT_EQ(index_of("obj-3"), 1);
    EXPECT_EQ(index_of("obj-1"), 2);
    EXPECT_EQ(index_of("obj-2"), 3);
    EXPECT_EQ(heard_at(2), "obj-2: int 7");
}

TEST_F(SubpatcherInlets, DeletingAnInletBoxTakesTheInletAndItsCordsAway)
{
    t_jpatcher* top = (t_jpatcher*)top_;
    ASSERT_EQ(linklist_getsize(top->linelist), 1) << "the cord into inlet 1";
    t_object* inlet_box = jpatcher_getboxfromid(inside_, S("obj-3"));
    // Freeing the middle box removes the second outer inlet and the cord that ended there. The
    // inlets after it move up: obj-1 goes from number 3 to 2 and is now heard at 1.
    object_free(inlet_box);
    // The probe's wire hung on the box that is now gone, so the Patch has to drop it before
    // TearDown resets it.
    patch_->forget(inlet_box);
    EXPECT_EQ(jbox_numinlets(outer_), 2);
    EXPECT_EQ(linklist_getsize(top->linelist), 0);
    EXPECT_EQ(index_of("obj-2"), 1);
    EXPECT_EQ(index_of("obj-1"), 2);
    EXPECT_EQ(heard_at(1), "obj-1: int 7");
    // The source of the freed cord sends into nothing now.
    auto* start = (t_jbox*)jpatcher_getboxfromid(top_, S("obj-1"));
    typedmess(start->firstin, S("bang"), 0, nullptr);
    EXPECT_EQ(patch_->take(), std::vector<std::string>{});
}

TEST_F(IoBox, CommentsGiveTheAssistanceTextAndAreAlwaysSaved)
{
    t_object* p = make_patcher();
    struct Case {
        const char* kivclass;
        const char* comment;  // null: none set
        const char* assist;
        const char* saved;
    };
    const Case cases[] = {
        {"inlet", nullptr, "Outputs Incoming Messages to Patcher", ""},
        {"outlet", nullptr, "Sends Messages Out Patcher's Outlet", ""},
        {"inlet", "left operand", "\"left operand\"", "left operand"},
        {"outlet", "sum", "\"sum\"", "sum"},
    };
    for (const Case& c : cases) {
        t_dictionary* d = rect_entry(c.kivclass, 10, 10, 25, 25);
        if (c.comment)
            dictionary_appendsym(d, S("comment"), S(c.comment));
        t_jbox* b = make(p, c.kivclass, d);
        ASSERT_NE(b, nullptr);
        char text[512] = "";
        object_method(b, S("assist"), nullptr, (void*)1, (void*)0, text);
        EXPECT_STREQ(text, c.assist) << c.kivclass;
        EXPECT_EQ(object_attr_getsym(b, S("comment")), S(c.comment ? c.comment : ""));
        t_dictionary* saved = dictionary_new();
        // The key must be present even for the two cases that set no comment, which is why its
        // lookup is asserted before the text is compared.
        object_method(b, S("jsave"), saved);
        const char* s = nullptr;
        ASSERT_EQ(dictionary_getstring(saved, S("comment"), &s), 0) << c.kivclass;
        EXPECT_STREQ(s, c.saved);
        object_free(saved);
        object_free(b);
    }
}

TEST_F(IoBox, ACommentThatIsNoSymbolIsEmptyAndNarrowTilesShowNoLabel)
{
    t_object* p = make_patcher();
    t_jbox* b = make_io(p, "inlet", 10);
    t_atom a;
    atom_setlong(&a, 5);
    object_attr_setvalueof(b, S("comment"), 1, &a);
    EXPECT_EQ(object_attr_getsym(b, S("comment")), S(""));
    // Label display starts at 14 units: a 13 by 13 tile gives no text, a 14 by 14 tile gives "i".
    jbox_setrect(b, S("patching_rect"), 10, 10, 13, 13);
    EXPECT_EQ(label_of(b), "");
    jbox_setrect(b, S("patching_rect"), 10, 10, 14, 14);
    EXPECT_EQ(label_of(b), "i");
    object_free(b);
}

// Old text gives x, y and size; a "comlet" line before it leaves the
// comment, taken by the next inlet or outlet only.
TEST(OldInletText, ConvertersFillTheBoxDictionary)
{
    using conv = long (*)(t_dictionary*, t_symbol*, long, t_atom*);
    struct Case {
        conv fn;
        const char* word;
        long ac;
        bool comlet;
        t_atom_long rect[4];
        const char* comment;
    };
    // The arguments are x, y and one size used for both width and height: 30, 40, 15 gives 30, 40,
    // 15, 15. What is not passed becomes 0, so one argument gives 30, 0, 0, 0. The order of the
    // rows matters: the second follows one with a comlet and expects no comment, which shows that
    // the first conversion used it up.
    const Case cases[] = {
        {jinlet_stdargs, "inlet", 3, true, {30, 40, 15, 15}, "left input"},
        {joutlet_stdargs, "outlet", 3, false, {30, 40, 15, 15}, nullptr},
        {joutlet_stdargs, "outlet", 1, true, {30, 0, 0, 0}, "left input"},
        {jinlet_stdargs, "inlet", 0, false, {0, 0, 0, 0}, nullptr},
    };
    for (const Case& c : cases) {
        // The words are joined with a space into "left input" and kept outside the dictionary
        // until the next conversion picks them up, so this call has to come before c.fn.
        if (c.comlet) {
            t_atom words[2];
            atom_setsym(words, gensym("left"));
            atom_setsym(words + 1, gensym("input"));
            comlet_new(gensym("comlet"), 2, words);
        }
        // av is filled completely whatever c.ac says. A converter that read past its count would
        // show up in the third row, as y would be 40 and not 0.
        t_atom av[3];
        atom_setlong(av, 30);
        atom_setlong(av + 1, 40);
        atom_setlong(av + 2, 15);
        t_dictionary* d = dictionary_new();
        EXPECT_EQ(c.fn(d, gensym(c.word), c.ac, av), 0);
        long n = 0;
        t_atom* r = nullptr;
        ASSERT_EQ(dictionary_getatoms(d, gensym("patching_rect"), &n, &r), 0);
        ASSERT_EQ(n, 4);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(atom_getlong(r + i), c.rect[i]) << c.word << " " << c.ac << " " << i;
        t_symbol* comment = nullptr;
        dictionary_getsym(d, gensym("comment"), &comment);
        if (c.comment) {
            EXPECT_STREQ(comment ? comment->name : "", c.comment);
        } else {
            EXPECT_EQ(comment, nullptr);
        }
        object_free(d);
    }
}

}  // namespace
