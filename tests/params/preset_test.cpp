// preset_test.cpp: the preset box: storing and recalling slots, which
// objects a store asks, saving and reloading with box ids, preset files,
// old-format slot lists, the storage link, and saved data that is damaged.

#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/json.h"
#include "params/params_fixture.h"
#include "params/preset_fixture.h"
#include "support/post_capture.h"

namespace {

using Lines = std::vector<std::string>;

// Adds to the parameter fixture the preset classes, a clean log and shortcuts to the boxes by id.
// The usual course of a test is open, set, send a store, set other values, send a recall, then
// compare value() and take().
class Preset : public ParamsTest {
protected:
    // The base makes the folder and the search path first; the classes must be registered before
    // the test opens a file that names them. The lists outlive a test, so they are emptied here
    // too.
    void SetUp() override
    {
        ParamsTest::SetUp();
        presettest_setup();
        presettest_log().clear();
        presettest_storage_used().clear();
    }
    void TearDown() override
    {
        // The base frees the patchers and drains the queue, which may still reach the boxes, so
        // the lists are cleared after it.
        ParamsTest::TearDown();
        presettest_log().clear();
        presettest_storage_used().clear();
    }

    // Opens the file and hands the patcher to loaded_, which frees it with the test. Draining the
    // queue finishes the work put off at load, and clearing the log afterwards leaves a test with
    // nothing but the lines its own messages cause.
    t_object* open(const std::string& name, const std::vector<std::string>& boxes,
                   const std::vector<std::string>& cords = {})
    {
        write(name, presettest_patcher(boxes, cords));
        auto* p = (t_object*)fileload(name.c_str(), path_);
        if (p)
            loaded_.push_back(p);
        drain_queue();
        presettest_log().clear();
        return p;
    }

    static t_jpreset* preset(t_object* p, const char* id = "pre")
    {
        return preset_of(box(p, id));
    }
    // A missing box reads as -999, a value these tests do not store, so the comparison fails
    // instead of crashing.
    static t_atom_long value(t_object* p, const char* id)
    {
        t_object* b = box(p, id);
        return b ? testbox(b)->value : -999;
    }
    // Writes the fields directly, without testbox_int, so nothing is logged. The box must exist;
    // with no tag given the old one stays.
    static void set(t_object* p, const char* id, t_atom_long v, const char* tag = nullptr)
    {
        testbox(box(p, id))->value = v;
        if (tag)
            testbox(box(p, id))->tag = gensym(tag);
    }
    // The slot list also has entries for the empty numbers below the highest one, so its size is
    // no count of what is stored. With slot 3 alone loaded the size is 3 and this gives 1.
    static long stored_slots(t_jpreset* x)
    {
        long n = 0;
        for (const PresetSlot& s : *x->slots)
            n += s.stored ? 1 : 0;
        return n;
    }
    // Copies and empties the log, so the next call returns just what came after this one.
    static Lines take()
    {
        Lines out = presettest_log();
        presettest_log().clear();
        return out;
    }
    // A file that cannot be opened gives an empty text, which then fails the searches made in it.
    std::string file_text(const std::string& name)
    {
        std::ifstream in(tree_.root() + "/" + name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // A preset and two state boxes, outlets 1 and 3 logged by "rec" and "sto".
    t_object* two_boxes(const std::string& name)
    {
        return open(name,
                    {presettest_box("a", 10, 10), presettest_box("b", 40, 10),
                     presettest_preset("pre"), presettest_logbox("rec", 10, 300),
                     presettest_logbox("sto", 40, 300)},
                    {presettest_cord("pre", 1, "rec"), presettest_cord("pre", 3, "sto")});
    }
};

TEST_F(Preset, StoreZeroOnANewBoxUsesSlotOneAndMakesItCurrent)
{
    t_object* p = two_boxes("zero.kivpat");
    ASSERT_NE(p, nullptr);
    t_jpreset* x = preset(p);
    ASSERT_NE(x, nullptr);
    // Number 0 leaves the choice of slot to the preset, and with nothing stored that is slot 1.
    presettest_send(&x->b.b_ob, "store 0");
    EXPECT_EQ(x->current, 1);
    ASSERT_EQ(x->slots->size(), 1u);
    // Slot n sits at index n - 1.
    EXPECT_TRUE((*x->slots)[0].stored);
}

TEST_F(Preset, SlotNumbersOutsideTheRangeStoreNothing)
{
    t_object* p = two_boxes("range.kivpat");
    ASSERT_NE(p, nullptr);
    t_jpreset* x = preset(p);
    // One above the highest number, a negative one and a huge one: each must leave the list empty
    // and the current slot at 0.
    for (const char* message : {"store 2049", "store -1", "store 1000000000"}) {
        presettest_send(&x->b.b_ob, message);
        EXPECT_EQ(x->slots->size(), 0u) << message;
        EXPECT_EQ(x->current, 0) << message;
    }
    // The highest number is accepted. The list grows to all 2048 entries although just the last
    // one is stored.
    presettest_send(&x->b.b_ob, "store 2048");
    EXPECT_EQ(x->slots->size(), 2048u);
}

TEST_F(Preset, ARecallRestoresTheBoxesAndSendsTheNumber)
{
    t_object* p = two_boxes("recall.kivpat");
    ASSERT_NE(p, nullptr);
    t_jpreset* x = preset(p);
    set(p, "a", 5, "five");
    set(p, "b", 6);
    presettest_send(&x->b.b_ob, "store 1");
    set(p, "a", 50, "fifty");
    set(p, "b", 60);
    // Drops whatever the store sent, so the log below belongs to the recall.
    take();
    presettest_send(&x->b.b_ob, "int 1");
    EXPECT_EQ(value(p, "a"), 5);
    EXPECT_EQ(testbox(box(p, "a"))->tag, gensym("five"));
    EXPECT_EQ(value(p, "b"), 6);
    Lines log = take();
    ASSERT_FALSE(log.empty());
    // The number must be the last line: it leaves outlet 1 after the boxes have their values back.
    EXPECT_EQ(log.back(), "rec 1");
    EXPECT_EQ(x->current, 1);
}

TEST_F(Preset, AnEmptySlotOutputsNothingAndBangRecallsTheCurrentOne)
{
    t_object* p = two_boxes("empty.kivpat");
    ASSERT_NE(p, nullptr);
    t_jpreset* x = preset(p);
    set(p, "a", 7);
    presettest_send(&x->b.b_ob, "store 2");
    // Makes slot 2 the current one, which the bang further down depends on.
    presettest_send(&x->b.b_ob, "int 2");
    set(p, "a", 70);
    take();
    // Slot 3 was not stored: no box changes, no number goes out, and slot 2 remains current, as
    // the bang then shows by bringing back 7 and not 70.
    presettest_send(&x->b.b_ob, "int 3");
    EXPECT_EQ(take(), Lines{});
    EXPECT_EQ(value(p, "a"), 70);
    presettest_send(&x->b.b_ob, "bang");
    EXPECT_EQ(value(p, "a"), 7);
    // A float counts as its whole part.
    set(p, "a", 71);
    presettest_send(&x->b.b_ob, "2.9");
    EXPECT_EQ(value(p, "a"), 7);
}

// Which boxes a store asks: those on outlet 0 when it has cords, else every
// box of the level but object boxes, patchers and those on outlet 2.
TEST_F(Preset, AStoreAsksTheIncludedBoxesOnly)
{
    struct Case {
        const char* name;
        std::vector<std::string> cords;
        Lines restored;  // the boxes a recall puts back
    };
    // The third column follows from the cords. With none, all three state boxes are asked; a cord
    // from outlet 0 to "b" narrows the store to "b"; one from outlet 2 to "c" takes just "c" out.
    // In the last case the single cord on outlet 0 leads to the pack, so no state box is asked.
    const Case cases[] = {
        {"all", {}, {"a", "b", "c"}},
        {"include", {presettest_cord("pre", 0, "b")}, {"b"}},
        {"exclude", {presettest_cord("pre", 2, "c")}, {"a", "b"}},
        // An object box is left out of the walk, but a cord includes it.
        {"objectbox", {presettest_cord("pre", 0, "pk")}, {}},
    };
    for (const Case& k : cases) {
        t_object* p = open(std::string(k.name) + ".kivpat",
                           {presettest_box("a", 10, 10), presettest_box("b", 40, 10),
                            presettest_box("c", 70, 10), presettest_preset("pre"),
                            presettest_objectbox("pk", "pack 1 2")},
                           k.cords);
        ASSERT_NE(p, nullptr) << k.name;
        t_jpreset* x = preset(p);
        // The boxes hold 1 at the store and 2 before the recall, so a box that reads 1 afterwards
        // was in the slot.
        for (const char* id : {"a", "b", "c"})
            set(p, id, 1);
        presettest_send(&x->b.b_ob, "store 1");
        for (const char* id : {"a", "b", "c"})
            set(p, id, 2);
        presettest_send(&x->b.b_ob, "1");
        Lines restored;
        for (const char* id : {"a", "b", "c"})
            if (value(p, id) == 1)
                restored.push_back(id);
        EXPECT_EQ(restored, k.restored) << k.name;
        // The pack's record is in the slot only when the cord includes it.
        bool pack = false;
        // The record names the object inside the box, not the box, so the held object is what must
        // be compared.
        t_object* packobj = jbox_get_object(box(p, "pk"));
        const std::vector<t_atom>& d = (*x->slots)[0].data;
        // The walk passes the index of a record's first atom, its length; the object follows at
        // index at + 1.
        preset_walk_records(d, [&](size_t at, size_t) {
            pack = pack ||
                   (atom_gettype(&d[at + 1]) == A_OBJ && atom_getobj(&d[at + 1]) == packobj);
        });
        EXPECT_EQ(pack, std::string(k.name) == "objectbox") << k.name;
        // Frees this case's patcher before the next one is opened, and takes it off loaded_ so
        // that TearDown does not free it again.
        unload(p);
    }
}

TEST_F(Preset, ABoxFreedAfterTheStoreIsSkippedOnRecall)
{
    t_object* p = two_boxes("freed.kivpat");
    ASSERT_NE(p, nullptr);
    t_jpreset* x = preset(p);
    set(p, "a", 3);
    set(p, "b", 4);
    presettest_send(&x->b.b_ob, "store 1");
    t_atom id;
    atom_setsym(&id, gensym("a"));
    ASSERT_EQ(box(p, "a") != nullptr, true);
    // The slot still has the records of "a" at this point. The recall has to pass over them
    // without touching the freed box and still reach those of "b".
    object_free(box(p, "a"));
    ASSERT_EQ(box(p, "a"), nullptr);
    set(p, "b", 40);
    presettest_send(&x->b.b_ob, "1");
    EXPECT_EQ(value(p, "b"), 4);
}

TEST_F(Preset, ASavedPatcherMapsItsSlotsAtLoadbangAndSkipsADeletedBox)
{
    t_object* p = two_boxes("saved.kivpat");
    ASSERT_NE(p, nullptr);
    t_jpreset* x = preset(p);
    set(p, "a", 11);
    set(p, "b", 12);
    // Slots 1 to 3 stay empty, which lets the check below show that they are left out of the saved
    // array.
    presettest_send(&x->b.b_ob, "store 4");

    t_dictionary* d = dictionary_new();
    // Asks the preset alone to save, into a dictionary of the test's own, so the entry can be read
    // before a file is involved.
    object_method(&x->b.b_ob, gensym("jsave"), d);
    long n = 0;
    t_atom* entries = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, gensym("preset_data"), &n, &entries), 0);
    ASSERT_EQ(n, 1);
    auto* entry = (t_dictionary*)atom_getobj(entries);
    t_atom_long number = 0;
    dictionary_getlong(entry, gensym("number"), &number);
    EXPECT_EQ(number, 4);
    long dc = 0;
    t_atom* dv = nullptr;
    ASSERT_EQ(dictionary_getatoms(entry, gensym("data"), &dc, &dv), 0);
    // Box ids in place of the objects; the data runs to its last record.
    std::vector<t_atom> data(dv, dv + dc);
    Lines ids;
    size_t end = 0;
    // In saved data the atom after the length is a box id, a symbol, where the live slot has an
    // object. end finishes at the close of the last record, so equality with the size proves there
    // are no stray atoms.
    preset_walk_records(data, [&](size_t at, size_t len) {
        ids.push_back(atom_getsym(&data[at + 1])->name);
        end = at + len;
    });
    EXPECT_EQ(end, data.size());
    // Each box appears twice, for its int and its tag record, and "b", listed after "a" in the
    // file, comes first.
    EXPECT_EQ(ids, (Lines{"b", "b", "a", "a"}));
    object_free(d);

    t_object* again = resave(p, "saved2.kivpat");
    ASSERT_NE(again, nullptr);
    // resave does not drain the queue as open does, and the ids are turned back into objects by
    // work that waits there.
    drain_queue();
    t_jpreset* y = preset(again);
    ASSERT_NE(y, nullptr);
    EXPECT_FALSE(y->reformat_pending);
    // The box goes after its id was mapped, so the reloaded slot now refers to an object that is
    // gone; "b" must still get its 12 back.
    object_free(box(again, "a"));
    set(again, "b", 0);
    presettest_send(&y->b.b_ob, "4");
    EXPECT_EQ(value(again, "b"), 12);
}

TEST_F(Preset, WritingOneSlotAndReadingItBackAddsOnlyThatSlot)
{
    t_object* p = two_boxes("files.kivpat");
    ASSERT_NE(p, nullptr);
    t_jpreset* x = preset(p);
    set(p, "a", 21);
    presettest_send(&x->b.b_ob, "store 1");
    set(p, "a", 22);
    presettest_send(&x->b.b_ob, "store 2");
    // The file lies in the test's folder, which is on the search path, so the read below finds it
    // by name alone.
    std::string file = tree_.root() + "/two.kivpresets";
    presettest_send(&x->b.b_ob, "write 2 " + file);
    // The file is looked at only after the queue has run, since the write may be carried out from
    // there.
    drain_queue();
    std::string text = file_text("two.kivpresets");
    EXPECT_NE(text.find("preset_data"), std::string::npos) << text;
    EXPECT_NE(text.find("\"number\" : 2"), std::string::npos) << text;
    // Slot 1 is stored as well but was not asked for, so its number must not appear in the file.
    EXPECT_EQ(text.find("\"number\" : 1"), std::string::npos) << text;

    // Slot 1 changes here; the file brings slot 2 and leaves slot 1 alone.
    set(p, "a", 23);
    presettest_send(&x->b.b_ob, "store 1");
    // With slot 2 cleared, the 22 recalled later can come from nowhere but the file.
    presettest_send(&x->b.b_ob, "clear 2");
    PostCapture posts;
    presettest_send(&x->b.b_ob, "read two.kivpresets");
    drain_queue();
    // A read that succeeds posts nothing.
    EXPECT_EQ(posts.texts(), Lines{});
    set(p, "a", 0);
    // Slot 2 gives the 22 from the file, slot 1 the 23 stored after the write. A read that
    // replaced the whole list would have lost the 23.
    presettest_send(&x->b.b_ob, "2");
    EXPECT_EQ(value(p, "a"), 22);
    presettest_send(&x->b.b_ob, "1");
    EXPECT_EQ(value(p, "a"), 23);

    // A file that is not found must be reported by name; the same capture is still listening.
    presettest_send(&x->b.b_ob, "read nowhere.kivpresets");
    drain_queue();
    bool said = false;
    for (const std::string& line : posts.texts())
        said = said || line.find("preset: file nowhere.kivpresets not found") != std::string::npos;
    EXPECT_TRUE(said);
}

TEST_F(Preset, AnOldFormatListRecallsItsBoxAfterConversion)
{
    t_object* p = open("old.kivpat", {});
    ASSERT_NE(p, nullptr);
    // Box 1 is the state box once the preset (box 0, the newest) is made.
    std::string text =
        "#P user presettestbox 10 10 20 0;\n"
        "#N vpreset 2;\n"
        "#X append 1 0 1 0 0 0 int 9 \\; 1 0 0 0 tag nine \\;;\n"
        "#X append 2 0 1 0 0 0 int 8 \\;;\n"
        "#P preset 60 10 100 40;\n";
    // The text is copied into a handle without a closing zero, so its length is passed along. In
    // the string the escaped semicolons end the records within a line, the bare ones end the
    // lines.
    void* b = binbuf_new();
    t_handle h = sysmem_newhandle((long)text.size());
    std::copy(text.begin(), text.end(), *h);
    binbuf_text(b, h, (long)text.size());
    sysmem_freehandle(h);
    jpatcher_pastefrombinbuf(p, b, 1);
    freeobject((t_object*)b);
    drain_queue();
    // The symbol is bound to the collecting object while the lines run; once the preset has taken
    // the list, that binding must be gone.
    EXPECT_EQ(gensym("#X")->thing, nullptr);
    // The pasted boxes have no ids known to the test, so they are found by their order: the
    // preset, made last, is first, and the state box follows it.
    t_object* pre = jpatcher_get_firstobject(p);
    ASSERT_NE(pre, nullptr);
    ASSERT_EQ(object_classname(pre), gensym("preset"));
    t_object* state = jbox_get_nextobject(pre);
    ASSERT_NE(state, nullptr);
    testbox(state)->value = 0;
    presettest_send(pre, "1");
    // Slot 1 has two records for the same box, and both must arrive: int 9 and tag nine. Slot 2
    // holds just int 8.
    EXPECT_EQ(testbox(state)->value, 9);
    EXPECT_EQ(testbox(state)->tag, gensym("nine"));
    presettest_send(pre, "2");
    EXPECT_EQ(testbox(state)->value, 8);
}

TEST_F(Preset, AListNoPresetTakesDoesNotOutliveItsLoad)
{
    t_object* p = open("stray.kivpat", {});
    ASSERT_NE(p, nullptr);
    // The same kind of list as above, but with no preset line after it to take it over.
    std::string text = "#N vpreset 2;\n#X append 1 0 1 0 0 0 int 9 \\;;\n";
    void* b = binbuf_new();
    t_handle h = sysmem_newhandle((long)text.size());
    std::copy(text.begin(), text.end(), *h);
    binbuf_text(b, h, (long)text.size());
    sysmem_freehandle(h);
    jpatcher_pastefrombinbuf(p, b, 1);
    freeobject((t_object*)b);
    // Checked without draining the queue: the binding must be gone when the paste returns, or a
    // later load could run into this list.
    EXPECT_EQ(gensym("#X")->thing, nullptr);
}

TEST_F(Preset, LinkingAStorageClearsTheSlotsAndMarksItsOwn)
{
    t_object* p = open("linked.kivpat",
                       {presettest_box("a", 10, 10), presettest_preset("pre"),
                        presettest_objectbox("st", "pattrstorage", "\"varname\" : \"keeper\"")});
    ASSERT_NE(p, nullptr);
    t_jpreset* x = preset(p);
    set(p, "a", 1);
    // Two slots of the preset's own, stored so that the link has something to clear.
    presettest_send(&x->b.b_ob, "store 1");
    presettest_send(&x->b.b_ob, "store 2");
    // The storage reports four numbers, of which 0 and 99999 lie outside 1 to 2048 and must be
    // dropped.
    presettest_storage_used() = {3, 5, 0, 99999};
    presettest_storage_name(3) = "chorus";
    object_attr_setsym(x, gensym("pattrstorage"), gensym("keeper"));
    // The link is looked for from the queue, so the storage pointer is checked after draining it.
    drain_queue();
    ASSERT_NE(x->storage, nullptr);
    Lines stored;
    for (size_t i = 0; i < x->slots->size(); i++)
        if ((*x->slots)[i].stored)
            stored.push_back(std::to_string(i + 1));
    // Slots 3 and 5 are marked from the storage's answer, while 1 and 2, stored before the link,
    // are gone.
    EXPECT_EQ(stored, (Lines{"3", "5"}));

    // Stores and recalls go to the storage.
    take();
    presettest_send(&x->b.b_ob, "store 3");
    presettest_send(&x->b.b_ob, "int 3");
    presettest_send(&x->b.b_ob, "clear 3");
    // The comparison is exact: "clear" reaches the storage as "delete", and no line from box "a"
    // appears, so the recall was left to the storage.
    EXPECT_EQ(take(), (Lines{"storage store 3", "storage int 3", "storage delete 3"}));

    object_attr_setsym(x, gensym("pattrstorage"), gensym(""));
    drain_queue();
    EXPECT_EQ(x->storage, nullptr);
    // Unlinking drops the storage's marks and does not bring back slots 1 and 2.
    EXPECT_EQ(stored_slots(x), 0);

    // A name that names no box leaves the box unlinked.
    object_attr_setsym(x, gensym("pattrstorage"), gensym("nobody"));
    drain_queue();
    EXPECT_EQ(x->storage, nullptr);
}

// Saved data come from outside: entries that make no sense are skipped,
// the rest loads, and nothing large is made for a huge slot number.
TEST_F(Preset, DamagedSavedDataIsSkippedAndTheRestLoads)
{
    struct Case {
        const char* entry;
        bool loads;
    };
    // Each bad entry breaks one thing: the first three a number outside 1 to 2048, the next two
    // data that is no list of atoms, the last two an entry that is no dictionary. The good entry
    // stands at the end, so a load that gave up at the first bad one would miss it.
    const Case cases[] = {
        {"{ \"number\" : 1000000000, \"data\" : [ 5, \"a\", \"presettestbox\", \"int\", 1 ] }",
         false},
        {"{ \"number\" : -5, \"data\" : [ 5, \"a\", \"presettestbox\", \"int\", 1 ] }", false},
        {"{ \"number\" : 0, \"data\" : [ 5, \"a\", \"presettestbox\", \"int\", 1 ] }", false},
        {"{ \"number\" : 2, \"data\" : \"not atoms\" }", false},
        {"{ \"number\" : 2, \"data\" : { \"a\" : 1 } }", false},
        {"\"a string\"", false},
        {"17", false},
        {"{ \"number\" : 3, \"data\" : [ 5, \"a\", \"presettestbox\", \"int\", 31 ] }", true},
    };
    std::string array;
    for (const Case& k : cases)
        array += std::string(array.empty() ? "" : ", ") + k.entry;
    t_object* p = open("damaged.kivpat",
                       {presettest_box("a", 10, 10),
                        presettest_preset("pre", "\"preset_data\" : [ " + array + " ]")});
    ASSERT_NE(p, nullptr);
    t_jpreset* x = preset(p);
    ASSERT_NE(x, nullptr);
    // The size follows the highest slot loaded, 3, which shows that the entry numbered 1000000000
    // did not enlarge the list.
    EXPECT_EQ(x->slots->size(), 3u);
    EXPECT_EQ(stored_slots(x), 1);
    presettest_send(&x->b.b_ob, "3");
    EXPECT_EQ(value(p, "a"), 31);
}

// A record whose length is too small or runs past the end stops the walk of
// its slot; the records before it are recalled, nothing is read after it.
TEST_F(Preset, ARecordThatDoesNotFitEndsItsSlot)
{
    struct Case {
        const char* name;
        const char* tail;  // after one good record setting 41
    };
    // The good record takes atoms 0 to 4, so each tail starts at 5. A length of 0 would not move
    // the walk on, and 2 is too short for object, class and message. A length of 9 would end at 14
    // with 10 atoms there, and the lone 7 at 12 with 6 there; "x" is no length at all.
    const Case cases[] = {
        {"length0", ", 0, \"a\", \"presettestbox\", \"int\", 42"},
        {"length2", ", 2, \"a\", \"presettestbox\", \"int\", 42"},
        {"pastend", ", 9, \"a\", \"presettestbox\", \"int\", 42"},
        {"notanumber", ", \"x\", \"a\", \"presettestbox\", \"int\", 42"},
        {"trailing", ", 7"},
    };
    for (const Case& k : cases) {
        std::string entry = std::string("{ \"number\" : 1, \"data\" : [ 5, \"a\", "
                                        "\"presettestbox\", \"int\", 41") +
                            k.tail + " ] }";
        t_object* p = open(std::string(k.name) + ".kivpat",
                           {presettest_box("a", 10, 10),
                            presettest_preset("pre", "\"preset_data\" : [ " + entry + " ]")});
        ASSERT_NE(p, nullptr) << k.name;
        t_jpreset* x = preset(p);
        take();
        presettest_send(&x->b.b_ob, "1");
        EXPECT_EQ(value(p, "a"), 41) << k.name;
        // A single line means the good record was sent once and nothing from the tail, whose 42
        // would have shown up as a second line.
        EXPECT_EQ(take(), (Lines{"a int 41"})) << k.name;
        // Saving again writes what was read, up to where the walk stopped.
        t_dictionary* d = dictionary_new();
        // The result is not compared; the point is that saving copes with a slot whose tail was
        // cut off.
        object_method(&x->b.b_ob, gensym("jsave"), d);
        object_free(d);
        unload(p);
    }
}

TEST_F(Preset, TheRecordsAStoreWritesAreExactlyItsMessages)
{
    t_object* p = open("exact.kivpat", {presettest_box("a", 10, 10), presettest_preset("pre")});
    ASSERT_NE(p, nullptr);
    t_jpreset* x = preset(p);
    set(p, "a", 5, "t");
    presettest_send(&x->b.b_ob, "store 1");
    const std::vector<t_atom>& d = (*x->slots)[0].data;
    // [5 a presettestbox int 5] [5 a presettestbox tag t], no atom after.
    ASSERT_EQ(d.size(), 10u);
    // Index 0 and 5 hold the lengths, 3 and 8 the message names, so the second record starts right
    // where the first one ends.
    EXPECT_EQ(atom_getlong(&d[0]), 5);
    EXPECT_EQ(atom_getsym(&d[3]), gensym("int"));
    EXPECT_EQ(atom_getlong(&d[5]), 5);
    EXPECT_EQ(atom_getsym(&d[8]), gensym("tag"));
}

}  // namespace

namespace {

// "ossf" and the like: a float in a record keeps its value.
TEST_F(Preset, AFloatRecordKeepsItsValue)
{
    void* b = binbuf_new();
    // preset_store and preset_set are given no target: they write to the binbuf bound to this
    // symbol. The old binding is kept and put back, as the symbol is shared by the whole process.
    t_symbol* bound = gensym("_preset");
    t_object* saved = bound->thing;
    bound->thing = (t_object*)b;
    // The binbuf also serves as the object the records are about, which spares the test a patcher.
    t_object* x = (t_object*)b;
    preset_store("ossf", x, gensym("binbuf"), gensym("float"), 2.5);
    preset_set(x, 4);
    bound->thing = saved;
    long to = 0, vo = 0;
    t_atom a;
    std::vector<t_atom> got;
    // The two positions start at 0 and are moved on by each call, until a nonzero result marks the
    // end.
    while (binbuf_getatom(b, &to, &vo, &a) == 0)
        got.push_back(a);
    object_free(b);
    // Five atoms for each of the two records. There is no length in front here, unlike in a slot:
    // the object comes first, the message name is at index 2 and its argument at 3, so the second
    // record has "set" at 7 and 4 at 8.
    ASSERT_EQ(got.size(), 10u);
    EXPECT_EQ(atom_gettype(&got[3]), A_FLOAT);
    EXPECT_DOUBLE_EQ(atom_getfloat(&got[3]), 2.5);
    EXPECT_EQ(atom_getsym(&got[7]), gensym("set"));
    EXPECT_EQ(atom_getlong(&got[8]), 4);
}

}  // namespace

namespace {

// Stores may run on the scheduler thread while another runs on the main
// one: each binding of "_preset" is exclusive, so no store collects another
// box's records.
TEST_F(Preset, StoresOnTwoThreadsCollectOnlyTheirOwnRecords)
{
    t_object* p[2];
    for (int i = 0; i < 2; i++) {
        // Both patchers are opened before the second thread starts. The cord on outlet 0 limits
        // each store to the box "a" of its own patcher.
        p[i] = open("thread" + std::to_string(i) + ".kivpat",
                    {presettest_box("a", 10, 10), presettest_preset("pre")},
                    {presettest_cord("pre", 0, "a")});
        ASSERT_NE(p[i], nullptr);
    }
    // One counter for each thread, so neither writes what the other does; they are read after the
    // join.
    long foreign[2] = {0, 0};
    auto run = [&](int i) {
        t_jpreset* x = preset(p[i]);
        t_object* own = box(p[i], "a");
        for (int round = 0; round < 2000; round++) {
            jpreset_store(x, 1);
            // Taken after the store and released at the end of the round, so the slot is read
            // while the binding is held and the next store can bind again.
            PresetBindingHold hold;
            const std::vector<t_atom>& d = (*x->slots)[0].data;
            preset_walk_records(d, [&](size_t at, size_t) {
                if (atom_getobj(&d[at + 1]) != own)
                    foreign[i]++;
            });
            // A store of one state box gives two records of five atoms. Any other size means that
            // records were lost or came in from the other store.
            if (d.size() != 10)
                foreign[i]++;
        }
    };
    // Patcher 1 runs on the new thread and patcher 0 on this one. The lambda refers to locals of
    // the test, so the join has to come before they go out of scope.
    std::thread other(run, 1);
    run(0);
    other.join();
    EXPECT_EQ(foreign[0], 0);
    EXPECT_EQ(foreign[1], 0);
}

}  // namespace
