// toolwindow_conflicts_test.cpp: the Conflicts window of a patcher loaded
// from a collective: its rows of conflicting entries, the version texts, the
// action menu and the choices it writes, the colours of unresolved rows,
// double-clicks, the console list, and a collective replaced under it.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dataview/dataview_cells_fixture.h"
#include "files/file_platform.h"
#include "files/temp_tree.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/fileinfo.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/systime.h"
#include "loader/collective_internal.h"
#include "loader/collective_merge.h"
#include "loader/loader_bundles.h"
#include "loader/toolwindow_fixture.h"
#include "loader/xpcoll_internal.h"
#include "shell/jwind.h"
#include "shell/menus_internal.h"
#include "support/post_capture.h"
#include "view/patcher_toolbar.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

extern "C" {
KIV_API t_object* jpatcher_windowalreadyopen(const char* filename, short path);
}

namespace {

// Symbols are interned, so two calls with one name give the same pointer; button_enabled below
// relies on this when it compares names with ==.
t_symbol* S(const char* s) { return gensym(s); }

using Texts = std::vector<std::string>;

// The type decides how a version reads: text and JSON entries show a size after the date, an
// external shows its date alone, as the first test pins.
constexpr t_fourcc kText = KIV_FOURCC('T', 'E', 'X', 'T');
constexpr t_fourcc kJSON = KIV_FOURCC('J', 'S', 'O', 'N');
constexpr t_fourcc kExternal = KIV_FOURCC('i', 'L', 'a', 'X');

// 14 November 2023, 22:13:20 UTC, in the file layer's count.
const int64_t kWhen = file_platform_datefromunix(1700000000);

// The space belongs to each mark. Device labels take the first in front and disk labels the second
// behind, and since expected texts are compared byte for byte, a lost space fails them.
const char* kLeft = "\xE2\x86\x90 ";
const char* kRight = " \xE2\x86\x92";

// One entry to write into a collective. The date is held in 64 bits like the file layer's, but the
// writer takes 32, so collective() and infostr() narrow it alike.
struct Stored {
    std::string name;
    std::string bytes;
    t_fourcc type;
    int64_t date;
};

// Collective files go in one folder and the files they are compared with in another. A test writes
// its disk files first, then calls collective(), which ends by comparing; a disk file written
// later would miss that comparison.
class ConflictsWindow : public ToolWindowTest {
protected:
    void SetUp() override
    {
        ToolWindowTest::SetUp();
        tree_.folder("coll");
        tree_.folder("disk");
        coll_ = posix_folder_id(tree_.path("coll"));
        disk_ = posix_folder_id(tree_.path("disk"));
        // Zero means there is no such folder. A fatal failure in SetUp keeps the test body from
        // running, so no test works with a missing folder id.
        ASSERT_TRUE(coll_ && disk_);
    }
    void TearDown() override
    {
        // This runs before the loop so that collectives owned by a patcher can go with it. The
        // list holds volume numbers, not pointers, so one already gone looks up as null and is not
        // freed twice.
        ToolWindowTest::TearDown();
        // Collectives no patcher took are the test's to free.
        for (short volume : volumes_)
            if (t_xpcoll* x = xpcoll_fromvolid(volume))
                object_free(x);
        // Let go here, while the inherited tree_ and its folders still exist.
        search_disk_.reset();
    }

    // A disk file dated in the file layer's count.
    void disk(const std::string& name, const std::string& bytes, int64_t date)
    {
        tree_.file("disk/" + name, bytes);
        // Writing stamps a file with the current time, so the date is set explicitly afterwards. A
        // failure marks the test as failed but leaves only this helper, because ASSERT just
        // returns from the function it stands in.
        ASSERT_EQ(path_setfilemoddate(name.c_str(), disk_, date), 0) << name;
    }
    // A collective file of these entries, opened and compared with the disk.
    t_xpcoll* collective(const char* file, const std::vector<Stored>& entries)
    {
        // This object only writes. The file is finished, the writer freed, and the same file
        // opened again for reading, so the pointer returned is another object.
        t_xpcoll* w = nullptr;
        EXPECT_EQ(xpcoll_beginwrite(file, coll_, &w), 0);
        // EXPECT does not stop the function, and ASSERT cannot be used in one that returns a
        // value, so null is checked by hand.
        if (!w)
            return nullptr;
        for (const Stored& s : entries) {
            // At least one byte is asked for, so an entry with no bytes still gets a handle to
            // copy into. The resize below then sets the true length: an empty entry goes from 1 to
            // 0, while "one!" stays at 4.
            t_handle h = sysmem_newhandle((long)std::max<size_t>(s.bytes.size(), 1));
            std::copy(s.bytes.begin(), s.bytes.end(), *h);
            sysmem_resizehandle(h, (long)s.bytes.size());
            EXPECT_NE(xpcoll_addhandle(w, h, s.name.c_str(), s.type, 0, 0, 0, (uint32_t)s.date),
                      nullptr)
                << s.name;
            // The handle remains this function's to free after it was added, and a failed EXPECT
            // above does not skip this line.
            sysmem_freehandle(h);
        }
        EXPECT_EQ(xpcoll_endwrite(w), 0);
        freeobject(reinterpret_cast<t_object*>(w));
        // On the search path again, so the path cache knows the disk files.
        search_disk_.reset();
        // The old registration is dropped first on purpose: assigning straight over it would
        // construct the new one and only then destroy the old.
        search_disk_ = std::make_unique<OnSearchPath>(tree_.path("disk"));
        t_xpcoll* x = xpcoll_open(file, coll_, XPCOLL_FILETYPE, 0, 0, nullptr);
        if (!x)
            return nullptr;
        // Noted before anything else can fail, so that TearDown finds the collective even if no
        // patcher takes it.
        volumes_.push_back(x->c_volume);
        // The comparison needs the disk folder on the search path, so it comes after the
        // registration above. It also picks a first action for each conflict, the device copy, so
        // fresh rows are already resolved.
        xpcoll_initmerge(x, 0);
        return x;
    }
    // A patcher loaded from the collective, as far as its window cares.
    t_object* patcher_of(t_xpcoll* x, const char* name = "Untitled")
    {
        t_object* p = patcher({}, name);
        // With a null collective the attribute is left unset, which is how a test gets a patcher
        // without one. Once set, the patcher owns the collective.
        if (p && x)
            object_attr_setobj(p, S("collective"), (t_object*)x);
        return p;
    }
    t_tooleditor* open(t_object* p)
    {
        // The message makes the window or keeps the one that is open; the editor is then looked up
        // under its key on the patcher, so null means that no window came.
        typedmess(p, S("resolveconflicts"), 0, nullptr);
        return editor(p, "resolveconflicts_editor");
    }
    // Three conflicts with an entry like its disk file among them.
    t_xpcoll* three_conflicts()
    {
        disk("one.txt", "one", kWhen);
        disk("same.txt", "same", kWhen);
        disk("two.txt", "two", kWhen);
        disk("three.txt", "three", kWhen);
        // Rows follow this order. "one.txt" differs in date and size (4 bytes against 3), while
        // the next two conflicts have equal sizes and differ by date alone: 60 seconds older and
        // an hour newer on the device. "same.txt" matches in both and gets no row.
        return collective("dev.kvf", {{"one.txt", "one!", kText, kWhen + 60},
                                      {"same.txt", "same", kText, kWhen},
                                      {"two.txt", "two", kText, kWhen - 60},
                                      {"three.txt", "three", kText, kWhen + 3600}});
    }
    // The item of the action menu chosen for a row, as the menu cell
    // writes it.
    static void choose(t_tooleditor* x, long row, long item)
    {
        // Items count from 0 and are not the stored merge actions: item 0, no action, stores 0;
        // item 1, the device copy, stores 2; item 2, the disk copy, stores 3.
        t_atom a;
        atom_setlong(&a, item);
        jdataview_setcellvalue(table(x), S("action"), row_ref(row), 1, &a);
    }
    static Texts menu(t_tooleditor* x, long row, std::vector<char>* enabled = nullptr)
    {
        t_atom items[8];
        // In and out: on entry the room in the array, on return the number of items, which is 0
        // for a row without a conflict.
        long count = 8;
        char* flags = nullptr;
        jdataview_getcellmenu(table(x), S("action"), row_ref(row), &count, items, &flags,
                              nullptr);
        Texts texts;
        for (long i = 0; i < count; i++)
            texts.push_back(atom_getsym(items + i)->name);
        // Without flags the caller's vector is left as it was, so a test passes an empty one and
        // compares the whole of it.
        if (enabled && flags)
            enabled->assign(flags, flags + count);
        // The flags are allocated by the call and belong to the caller, so they are freed once
        // copied.
        if (flags)
            sysmem_freeptr(flags);
        return texts;
    }
    static long value(t_tooleditor* x, long row)
    {
        t_atom a[4] = {};
        long count = 4;
        jdataview_getcellvalue(table(x), S("action"), row_ref(row), &count, a);
        // A row without a conflict gives no value. That comes back as -1, which no menu item uses,
        // so it can't be mistaken for item 0.
        return count == 1 ? (long)atom_getlong(a) : -1;
    }
    static t_jrgba text_colour(t_tooleditor* x, long row)
    {
        // Zeroed first, so a cell that sets no colour reads as black and not as leftover memory.
        t_jrgba c{};
        jdataview_getcelltextcolor(table(x), S("action"), row_ref(row), &c);
        return c;
    }
    static long text_style(t_tooleditor* x, long row)
    {
        long style = 0, unused = 0;
        jdataview_getcelltextstyle(table(x), S("action"), row_ref(row), &style, &unused);
        // 1 is the bold of an unresolved row and 0 is plain text.
        return style;
    }
    static t_jwind* wind_of(t_tooleditor* x)
    {
        t_object* view = window_view(x);
        // The window is reached through the record of the editor's view. Without a view there is
        // no record to read, so the answer is null.
        return view ? (t_jwind*)rec(view)->holder : nullptr;
    }

    short coll_ = 0;
    short disk_ = 0;
    // Held as a pointer so that each collective() call can take the folder off the search path and
    // put it back within one test.
    std::unique_ptr<OnSearchPath> search_disk_;
    std::vector<short> volumes_;
};

// The date as the formatter writes it for 14 November 2023, 22:13:20 UTC.
std::string when_text()
{
    t_datetime d{2023, 11, 14, 22, 13, 20, 0};
    char text[256];
    // The expected date goes through the same formatter as the tested code, so these tests check
    // how a version is put together and not how a date is spelled.
    sysdateformat_formatdatetime(&d, 0x10, 0, text, sizeof text);
    return text;
}

std::string infostr(t_fourcc type, int64_t when, uint32_t size)
{
    char text[512];
    resolveconflicts_infostr(type, (uint32_t)when, size, text, sizeof text);
    return text;
}

// One size and the text expected after the date; an empty text means that no size is shown.
struct SizeText {
    t_fourcc type;
    uint32_t size;
    const char* after;
};

TEST(ConflictVersions, AVersionIsItsDateAndASizeInBytesKilobytesOrMegabytes)
{
    // Each unit starts exactly at its power of 1024 and the division drops the remainder: 1048575
    // / 1024 is 1023.99, shown as 1023 KB, and 0xFFFFFFFF falls one byte short of 4096 MB, so it
    // shows 4095. An external shows no size, whatever it is given.
    const SizeText cases[] = {
        {kText, 0, " - 0 bytes"},
        {kText, 1023, " - 1023 bytes"},
        {kText, 1024, " - 1 KB"},
        {kText, 1048575, " - 1023 KB"},
        {kText, 1048576, " - 1 MB"},
        {kJSON, 0xFFFFFFFFu, " - 4095 MB"},
        {kExternal, 1048576, ""},
        {kExternal, 0, ""},
    };
    for (const SizeText& c : cases)
        EXPECT_EQ(infostr(c.type, kWhen, c.size), when_text() + c.after) << c.size;
}

// ---- the table ----

TEST_F(ConflictsWindow, RowsAreTheConflictingEntriesWithBothVersions)
{
    t_object* p = patcher_of(three_conflicts());
    t_tooleditor* x = open(p);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(column(x, "name"), (Texts{"one.txt", "two.txt", "three.txt"}));
    // The last argument is the byte length of the entry's text: "one!" is 4, "two" is 3 and
    // "three" is 5.
    EXPECT_EQ(column(x, "device"),
              (Texts{infostr(kText, kWhen + 60, 4), infostr(kText, kWhen - 60, 3),
                     infostr(kText, kWhen + 3600, 5)}));
    EXPECT_EQ(column(x, "disk"), (Texts{infostr(kText, kWhen, 3), infostr(kText, kWhen, 3),
                                        infostr(kText, kWhen, 5)}));
    // The comparison chose the device copies.
    EXPECT_EQ(column(x, "action"), (Texts(3, std::string(kLeft) + "Use Device Version")));
    long options = 0;
    EXPECT_EQ(jdataview_getcellcomponent(table(x), S("action"), row_ref(1), &options), 5);
    EXPECT_EQ(options, 5);
}

// The dates of both copies and the word that the menu should give each of them.
struct MenuCase {
    const char* name;
    int64_t device;
    int64_t disk;
    const char* deviceage;
    const char* diskage;
};

TEST_F(ConflictsWindow, TheActionMenuTellsWhichCopyIsNewer)
{
    const MenuCase cases[] = {
        {"devicenewer.txt", kWhen + 10, kWhen, "Newer", "Older"},
        {"disknewer.txt", kWhen, kWhen + 10, "Older", "Newer"},
        // Of one date and two sizes: neither is newer.
        {"sametime.txt", kWhen, kWhen, "Older", "Older"},
    };
    std::vector<Stored> stored;
    for (const MenuCase& c : cases) {
        // The two texts differ in length, 9 bytes against 6, so even the pair with equal dates is
        // a conflict and gets a row.
        disk(c.name, "disk copy", c.disk);
        stored.push_back({c.name, "device", kText, c.device});
    }
    t_object* p = patcher_of(collective("ages.kvf", stored));
    t_tooleditor* x = open(p);
    ASSERT_EQ(rows(x), 3);
    for (long r = 1; r <= 3; r++) {
        // Rows count from 1 and the cases from 0. The name check below makes sure that the pair
        // belongs together before the menu is judged.
        const MenuCase& c = cases[r - 1];
        ASSERT_EQ(cell(x, "name", r), c.name);
        std::vector<char> enabled;
        EXPECT_EQ(menu(x, r, &enabled),
                  (Texts{"No Action",
                         std::string(kLeft) + "Use (" + c.deviceage + ") Device Version",
                         std::string("Use (") + c.diskage + ") Disk Version" + kRight}))
            << c.name;
        EXPECT_EQ(enabled, (std::vector<char>{1, 1, 1})) << c.name;
    }
}

TEST_F(ConflictsWindow, UnresolvedRowsReadChooseInBoldRedAndAChoiceSetsTheEntrysAction)
{
    t_xpcoll* coll = three_conflicts();
    t_object* p = patcher_of(coll);
    t_tooleditor* x = open(p);
    ASSERT_EQ(rows(x), 3);
    // The comparison has already chosen the device copies, so each choice has to be taken back
    // before the rows count as unresolved.
    for (long r = 1; r <= 3; r++)
        choose(x, r, 0);
    EXPECT_EQ(xpcoll_numunresolvedconflicts(coll), 3);
    choose(x, 2, 2);
    struct Row {
        const char* action;
        long value;
        bool red;
    };
    const Row want[] = {
        {"Choose...", 0, true},
        {"Use Disk Version \xE2\x86\x92", 2, false},
        {"Choose...", 0, true},
    };
    for (long r = 1; r <= 3; r++) {
        const Row& w = want[r - 1];
        EXPECT_EQ(cell(x, "action", r), w.action) << r;
        EXPECT_EQ(value(x, r), w.value) << r;
        const t_jrgba c = text_colour(x, r);
        // Red has to be pure here, since this reads the colour the cell asks for; the painted
        // pixels have a looser test of their own.
        EXPECT_EQ(c.red == 1 && c.green == 0 && c.blue == 0, w.red) << r;
        EXPECT_EQ(text_style(x, r), w.red ? 1 : 0) << r;
    }
    EXPECT_EQ(xpcentry_mergeaction(xpcoll_getnamedentry(coll, S("two.txt"))), 3);
    EXPECT_EQ(xpcoll_numunresolvedconflicts(coll), 2);
    choose(x, 2, 1);
    EXPECT_EQ(cell(x, "action", 2), std::string(kLeft) + "Use Device Version");
    EXPECT_EQ(value(x, 2), 1);
    // Items the menu has not change anything.
    for (long item : {3L, -1L, 1000L})
        choose(x, 2, item);
    // Still 2, the device action stored by item 1 above, so none of the three unknown items was
    // clamped to a known one or stored.
    EXPECT_EQ(xpcentry_mergeaction(xpcoll_getnamedentry(coll, S("two.txt"))), 2);
    choose(x, 2, 0);
    EXPECT_EQ(cell(x, "action", 2), "Choose...");
    EXPECT_TRUE(xpcentry_isunresolvedconflict(xpcoll_getnamedentry(coll, S("two.txt"))));
    EXPECT_EQ(xpcoll_numunresolvedconflicts(coll), 3);
}

TEST_F(ConflictsWindow, ListConflictsPostsEachConflictAndNothingWithoutOne)
{
    t_object* p = patcher_of(three_conflicts());
    t_tooleditor* x = open(p);
    {
        // The block ends this capture before the second one below is made.
        PostCapture posts;
        command(x, "listconflicts");
        EXPECT_EQ(posts.texts(),
                  (Texts{"conflict 1: one.txt: device (" + infostr(kText, kWhen + 60, 4) +
                             "), disk (" + infostr(kText, kWhen, 3) + ")",
                         "conflict 2: two.txt: device (" + infostr(kText, kWhen - 60, 3) +
                             "), disk (" + infostr(kText, kWhen, 3) + ")",
                         "conflict 3: three.txt: device (" + infostr(kText, kWhen + 3600, 5) +
                             "), disk (" + infostr(kText, kWhen, 5) + ")"}));
    }
    disk("quiet.txt", "quiet", kWhen);
    // The bytes and date equal those of the disk file, so the comparison finds nothing and the
    // command has nothing to post.
    t_object* calm = patcher_of(collective("calm.kvf", {{"quiet.txt", "quiet", kText, kWhen}}));
    t_tooleditor* y = open(calm);
    EXPECT_EQ(rows(y), 0);
    PostCapture posts;
    command(y, "listconflicts");
    EXPECT_TRUE(posts.texts().empty());
}

TEST_F(ConflictsWindow, APatcherWithoutACollectiveShowsNoRows)
{
    t_object* p = patcher_of(nullptr);
    t_tooleditor* x = open(p);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(rows(x), 0);
    PostCapture posts;
    for (const char* c : {"listconflicts", "refreshconflicts", "revealinfinder"})
        command(x, c);
    EXPECT_TRUE(posts.texts().empty());
    EXPECT_TRUE(revealed().empty());
}

TEST_F(ConflictsWindow, ARowWithoutAConflictShowsNothingAndTakesNoChoiceOrDoubleClick)
{
    t_xpcoll* coll = three_conflicts();
    t_object* p = patcher_of(coll);
    t_tooleditor* x = open(p);
    ASSERT_EQ(rows(x), 3);
    // One row just past the last, one far past it, and a negative one.
    for (long row : {4L, 100L, -1L}) {
        for (const char* c : {"name", "device", "action", "disk"})
            EXPECT_EQ(cell(x, c, row), "") << c << " " << row;
        choose(x, row, 2);
        EXPECT_TRUE(menu(x, row).empty());
        EXPECT_EQ(value(x, row), -1);
        EXPECT_EQ(text_style(x, row), 0);
        for (const char* c : {"device", "disk"})
            jdataview_doubleclick(table(x), S(c), row_ref(row));
    }
    // Item 2 was chosen on each of the missing rows, so a count of zero shows that none of those
    // choices reached a real entry.
    EXPECT_EQ(xpcoll_nummergeactionusedisk(coll), 0);
}

// Entry names come from the collective file: one that would reach another
// folder is shown, and never opened or revealed.
TEST_F(ConflictsWindow, AnEntryNamedLikeAPathIsNeverOpenedOrRevealed)
{
    tree_.folder("disk/sub");
    disk("sub/inner.kivpat", patcher_text({"kivprobe inner"}), kWhen);
    t_xpcoll* coll = collective("paths.kvf", {{"sub/inner.kivpat", "x", kJSON, kWhen + 60}});
    ASSERT_NE(coll, nullptr);
    t_xpcentry* e = xpcoll_getnamedentry(coll, S("sub/inner.kivpat"));
    if (!e)
        GTEST_SKIP() << "the collective writer keeps no such name";
    // As a comparison could have found it, the disk copy one folder down.
    e->e_diskpath = disk_;
    // Both copies are 1 byte long, so the conflict rests on the date alone: the entry is 60
    // seconds newer.
    e->e_diskmoddate = (uint32_t)kWhen;
    e->e_disksize = 1;
    // The fields above were set directly, so the collective must be told to count its conflicts
    // again before the window asks for its rows.
    xpcoll_dirtynumconflicts(coll);
    t_object* p = patcher_of(coll);
    t_tooleditor* x = open(p);
    ASSERT_EQ(rows(x), 1);
    EXPECT_EQ(cell(x, "name", 1), "sub/inner.kivpat");
    for (const char* c : {"device", "disk"})
        jdataview_doubleclick(table(x), S(c), row_ref(1));
    // The disk file holds a probe box, so loading it would have left a record here.
    EXPECT_TRUE(probes_made().empty());
    ASSERT_NE(shown_table(x), nullptr);
    // Reveal needs a selected row; without this, the empty list below would prove nothing about
    // the name.
    select(x, 1);
    command(x, "revealinfinder");
    EXPECT_TRUE(revealed().empty());
}

TEST_F(ConflictsWindow, RevealHandsTheFirstSelectedConflictsDiskFileToTheWorkspace)
{
    t_object* p = patcher_of(three_conflicts());
    t_tooleditor* x = open(p);
    ASSERT_NE(shown_table(x), nullptr);
    // Only reveal depends on a selection. The other two commands work on the whole collective and
    // are enabled from the start.
    EXPECT_EQ(enabled(x, "revealinfinder"), 0);
    EXPECT_EQ(enabled(x, "listconflicts"), 1);
    EXPECT_EQ(enabled(x, "refreshconflicts"), 1);
    select(x, 3);
    EXPECT_EQ(enabled(x, "revealinfinder"), 1);
    command(x, "revealinfinder");
    EXPECT_EQ(revealed(), (std::vector<std::pair<short, std::string>>{{disk_, "three.txt"}}));
}

TEST_F(ConflictsWindow, DoubleClicksOpenTheDeviceOrTheDiskCopyOfAPatcher)
{
    // The copies share a file name, so each carries a probe box whose argument tells which of them
    // was loaded.
    const std::string device = patcher_text({"kivprobe device"});
    const std::string ondisk = patcher_text({"kivprobe disk"});
    disk("song.kivpat", ondisk, kWhen);
    t_xpcoll* coll = collective("songs.kvf", {{"song.kivpat", device, kJSON, kWhen + 60}});
    t_object* p = patcher_of(coll);
    t_tooleditor* x = open(p);
    ASSERT_EQ(rows(x), 1);
    for (const char* c : {"name", "action"})
        jdataview_doubleclick(table(x), S(c), row_ref(1));
    EXPECT_EQ(jpatcher_windowalreadyopen("song.kivpat", 0), nullptr);
    jdataview_doubleclick(table(x), S("disk"), row_ref(1));
    t_object* fromdisk = jpatcher_windowalreadyopen("song.kivpat", disk_);
    ASSERT_NE(fromdisk, nullptr);
    // Handed to the fixture to be freed, since a double-click opened it and not patcher().
    made_.push_back(fromdisk);
    jdataview_doubleclick(table(x), S("device"), row_ref(1));
    t_object* fromdevice = jpatcher_windowalreadyopen("song.kivpat", coll->c_volume);
    ASSERT_NE(fromdevice, nullptr);
    // If both lookups gave one patcher, listing it twice would free it twice; the comparison of
    // the probes below still reports the mistake.
    if (fromdevice != fromdisk)
        made_.push_back(fromdevice);
    // The probes are kept in the order they were made, so this checks which copy each double-click
    // loaded as well as that it loaded once.
    Texts made;
    for (const ProbeMade& m : probes_made())
        made.push_back(m.args.empty() ? "" : m.args[0]);
    EXPECT_EQ(made, (Texts{"disk", "device"}));
}

// ---- the window ----

TEST_F(ConflictsWindow, OpensAtItsDefaultPlaceTitledWithTheQuotedName)
{
    t_object* p = patcher_of(three_conflicts(), "my patch");
    t_tooleditor* x = open(p);
    ASSERT_NE(x, nullptr);
    juce::Component* window = window_of(x);
    ASSERT_NE(window, nullptr);
    t_rect r{};
    ASSERT_EQ(jpatcher_get_rect(x->window, &r), 0);
    EXPECT_EQ((std::vector<double>{r.x, r.y, r.width, r.height}),
              (std::vector<double>{200, 100, 660, 380}));
    // The rectangle describes the canvas and not the frame around it, so the canvas itself has to
    // sit at 200, 100 on the screen.
    EXPECT_EQ(rec(window_view(x))->canvas->getScreenPosition(), juce::Point<int>(200, 100));
    EXPECT_TRUE(
        pump_until([&] { return window_manager_title(window) == "\"my patch\" Conflicts"; }))
        << window_manager_title(window);
    // A second "resolveconflicts" keeps the one window.
    typedmess(p, S("resolveconflicts"), 0, nullptr);
    EXPECT_EQ(editor(p, "resolveconflicts_editor"), x);
    // Closed, it keeps its place for the next opening.
    t_rect moved{260, 140, 600, 320};
    ASSERT_EQ(jpatcher_set_rect(x->window, &moved), 0);
    ASSERT_EQ(jwind_close(wind_of(x)), 0);
    // The editor goes some time after the close, so events are pumped until the patcher no longer
    // lists it; opening earlier could find the old one.
    ASSERT_TRUE(pump_until([&] { return editor(p, "resolveconflicts_editor") == nullptr; }));
    x = open(p);
    ASSERT_EQ(jpatcher_get_rect(x->window, &r), 0);
    EXPECT_EQ((std::vector<double>{r.x, r.y, r.width, r.height}),
              (std::vector<double>{260, 140, 600, 320}));
    // Freeing the patcher takes the window with it.
    juce::Component::SafePointer<juce::Component> shown = window_of(x);
    release(p);
    EXPECT_TRUE(pump_until([&] { return shown.getComponent() == nullptr; }));
}

// Red pixels of the action cells' text.
long red_pixels(const juce::Image& image, juce::Rectangle<int> cell)
{
    long count = 0;
    for (int y = cell.getY(); y < cell.getBottom(); y++)
        for (int x = cell.getX(); x < cell.getRight(); x++) {
            juce::Colour c = image.getPixelAt(x, y);
            // The bounds leave room for smoothed text: pure red counts, but an edge pixel half
            // blended with white, about (255, 128, 128), does not, as its green is over 90.
            if (c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 90)
                count++;
        }
    return count;
}

TEST_F(ConflictsWindow, UnresolvedActionCellsPaintTheirTextRed)
{
    t_object* p = patcher_of(three_conflicts(), "my patch");
    t_tooleditor* x = open(p);
    for (long r = 1; r <= 3; r++)
        choose(x, r, 0);
    choose(x, 2, 2);
    DataViewComponent* c = shown_table(x);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(window_of(x), nullptr);
    settle();
    viewtest_save_picture(screen_image(), "conflicts-window.png");
    const juce::Image image = picture(c);
    viewtest_save_picture(image, "conflicts-table.png");
    for (long r = 1; r <= 3; r++) {
        const long red = red_pixels(image, cell_bounds(x, c, "action", r));
        // Rows 1 and 3 were left unresolved. They need more than 10 red pixels, so a stray one is
        // no pass, while the resolved row may have none at all.
        if (r == 2)
            EXPECT_EQ(red, 0) << r;
        else
            EXPECT_GT(red, 10) << r;
    }
}

// The action cell's own menu, opened by a click on the cell and answered
// from inside its loop.
TEST_F(ConflictsWindow, TheActionCellsMenuSetsTheEntrysActionAndTheRowIsRedrawnOnScreen)
{
    t_xpcoll* coll = three_conflicts();
    t_object* p = patcher_of(coll, "my patch");
    t_tooleditor* x = open(p);
    DataViewComponent* c = shown_table(x);
    ASSERT_NE(c, nullptr);
    auto* top = dynamic_cast<juce::TopLevelWindow*>(window_of(x));
    ASSERT_NE(top, nullptr);
    // The toolkit's menu puts itself away when no window of the application
    // has the focus, so each menu opens only once the manager has made the
    // window active: at first, and again after the menu before hands it back.
    top->toFront(true);
    auto active = [&] { return pump_until([&] { return top->isActiveWindow(); }); };
    const std::string device = std::string(kLeft) + "Use (Newer) Device Version";
    const std::string olderdevice = std::string(kLeft) + "Use (Older) Device Version";
    const std::string disk = std::string("Use (Older) Disk Version") + kRight;
    const std::string newerdisk = std::string("Use (Newer) Disk Version") + kRight;
    // Two was older on the device than on the disk.
    const Texts menus[] = {{"No Action", device, disk},
                           {"No Action", olderdevice, newerdisk},
                           {"No Action", device, disk}};
    // The action cell's red pixels as the screen shows it.
    auto red_on_screen = [&](long row) {
        // The cell's bounds are relative to the table, so they are moved by the table's place on
        // the screen before the screen picture is read.
        const juce::Rectangle<int> cell = cell_bounds(x, c, "action", row);
        const juce::Rectangle<int> on_screen = cell + c->getScreenPosition();
        return red_pixels(screen_image(), on_screen);
    };
    struct Step {
        long row;
        const char* item;
        Texts actions;
        long merge;  // the second entry's merge action after the step
        std::vector<bool> red;
    };
    const std::string usedevice = std::string(kLeft) + "Use Device Version";
    const std::string usedisk = std::string("Use Disk Version") + kRight;
    // The steps build on each other. All rows start on the device copy, so the second entry keeps
    // action 2 until the third step clears it to 0; the fourth stores 3 for the disk copy and the
    // last clears it again.
    const Step steps[] = {
        {1, "No Action", {"Choose...", usedevice, usedevice}, 2, {true, false, false}},
        {3, "No Action", {"Choose...", usedevice, "Choose..."}, 2, {true, false, true}},
        {2, "No Action", {"Choose...", "Choose...", "Choose..."}, 0, {true, true, true}},
        {2, newerdisk.c_str(), {"Choose...", usedisk, "Choose..."}, 3, {true, false, true}},
        {2, "No Action", {"Choose...", "Choose...", "Choose..."}, 0, {true, true, true}},
    };
    for (const Step& k : steps) {
        SCOPED_TRACE(std::to_string(k.row) + " " + k.item);
        ASSERT_TRUE(active());
        // Set up before the click, because the click returns only after the menu's own loop has
        // ended.
        auto answer = answer_menu(k.item);
        click(x, c, cell_bounds(x, c, "action", k.row).getCentre());
        answer->done = true;
        ASSERT_TRUE(answer->shown);
        // The labels depend on the dates alone, so a row offers the same three items whatever was
        // chosen for it before.
        EXPECT_EQ(answer->rows, menus[k.row - 1]);
        EXPECT_EQ(column(x, "action"), k.actions);
        t_xpcentry* two = xpcoll_getnamedentry(coll, S("two.txt"));
        EXPECT_EQ(xpcentry_mergeaction(two), k.merge);
        EXPECT_EQ(xpcentry_isunresolvedconflict(two), k.merge == 0);
        // Each row shows its state once the screen has caught up, with no
        // other paint asked for.
        EXPECT_TRUE(pump_until([&] {
            for (long r = 1; r <= 3; r++)
                if ((red_on_screen(r) > 10) != k.red[(size_t)r - 1])
                    return false;
            return true;
        }));
    }
    // The disk item chosen on the second row, as the user sees it: the
    // picture waits for the third row too, which the menu covered.
    ASSERT_TRUE(active());
    // The last step left the second row unresolved, so this choice turns it from red to plain and
    // leaves two conflicts open.
    auto answer = answer_menu(newerdisk);
    click(x, c, cell_bounds(x, c, "action", 2).getCentre());
    answer->done = true;
    ASSERT_TRUE(pump_until([&] {
        return red_on_screen(2) == 0 && red_on_screen(1) > 10 && red_on_screen(3) > 10;
    }));
    viewtest_save_picture(screen_image(), "conflicts-window-live-cells.png");
    EXPECT_EQ(xpcoll_numunresolvedconflicts(coll), 2);
}

// Whether the toolbar button of the command shows enabled; false without one.
bool button_enabled(juce::Component* window, const char* command)
{
    // A std::function, because the lambda calls itself by name to search the children, depth
    // first.
    std::function<bool(juce::Component*)> find = [&](juce::Component* c) {
        if (auto* b = dynamic_cast<PatcherToolbarItemComponent*>(c))
            if (b->getItem() && b->getItem()->name == S(command))
                return b->isEnabled();
        for (juce::Component* child : c->getChildren())
            if (find(child))
                return true;
        return false;
    };
    return window && find(window);
}

// The buttons ask the window's view, which answers for the editor.
TEST_F(ConflictsWindow, TheToolbarsButtonsAreEnabledAsTheEditorEnablesTheirCommands)
{
    t_object* p = patcher_of(three_conflicts());
    t_tooleditor* x = open(p);
    ASSERT_NE(shown_table(x), nullptr);
    juce::Component* window = window_of(x);
    ASSERT_NE(window, nullptr);
    auto* top = dynamic_cast<juce::TopLevelWindow*>(window);
    ASSERT_NE(top, nullptr);
    window->toFront(true);
    ASSERT_TRUE(pump_until([&] { return top->isActiveWindow(); }));
    // Waits for the two enabled buttons first, so that the check of the disabled one reads a
    // toolbar that has already been updated.
    EXPECT_TRUE(pump_until([&] {
        return button_enabled(window, "listconflicts") &&
               button_enabled(window, "refreshconflicts");
    }));
    EXPECT_FALSE(button_enabled(window, "revealinfinder"));
    select(x, 3);
    // This also shows that the button exists: the false result above would be the same without
    // one.
    EXPECT_TRUE(pump_until([&] { return button_enabled(window, "revealinfinder"); }));
}

// ---- a collective going under the window ----

TEST_F(ConflictsWindow, TheTableReadsTheCollectiveThePatcherHoldsNow)
{
    disk("a1.txt", "a", kWhen);
    disk("a2.txt", "a", kWhen);
    disk("b1.txt", "b", kWhen);
    t_xpcoll* first = collective("first.kvf", {{"a1.txt", "aa", kText, kWhen + 1},
                                               {"a2.txt", "aa", kText, kWhen + 1}});
    t_xpcoll* second = collective("second.kvf", {{"b1.txt", "bb", kText, kWhen + 1}});
    // Copied now, because the first collective is freed when the patcher takes the second, and its
    // pointer can't be read after that.
    const short firstvolume = first->c_volume;
    t_object* p = patcher_of(first);
    t_tooleditor* x = open(p);
    DataViewComponent* c = shown_table(x);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(rows(x), 2);
    // The patcher lets go of the first, which goes.
    object_attr_setobj(p, S("collective"), (t_object*)second);
    EXPECT_EQ(xpcoll_fromvolid(firstvolume), nullptr);
    // Paints the table between the swap and the refresh, while it still counts two rows but the
    // new collective has one conflict.
    picture(c);
    // The row count is old but the cells read the new collective, so the second row finds no
    // conflict and is empty. The refresh below brings the count down to one.
    EXPECT_EQ(column(x, "name"), (Texts{"b1.txt", ""}));
    command(x, "refreshconflicts");
    EXPECT_EQ(column(x, "name"), (Texts{"b1.txt"}));
}

}  // namespace
