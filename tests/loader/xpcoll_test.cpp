// xpcoll_test.cpp: open collectives: volume numbers, lookups by name and
// type, entries opened through the file layer, reference counts and the late
// free, temporary folders and the hooks the locator asks.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kiv/kernel.h"
#include "kiv/attr_access.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/clocks.h"
#include "kiv/collectives.h"
#include "kiv/eventcontext.h"
#include "kiv/fileops.h"
#include "kiv/locate.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/paths.h"
#include "kiv/strings.h"
#include "kiv/sysfile.h"
#include "files/paths_internal.h"
#include "files/sysfile_internal.h"
#include "kernel/scheduler_internal.h"
#include "loader/collective_internal.h"
#include "loader/xpcoll_internal.h"
#include "platform/fsref.h"
#include "support/post_capture.h"
#include "support/syslog_capture.h"

namespace {

const t_fourcc kJSON = KIV_FOURCC('J', 'S', 'O', 'N');
const t_fourcc kTEXT = KIV_FOURCC('T', 'E', 'X', 'T');

// The name is a borrowed pointer, so the text behind it must outlive the call to collective_bytes.
// The data is copied and may be empty.
struct Entry {
    const char* name;  // null: no "fnam"
    t_fourcc type;
    uint32_t flags;
    std::string data;
};

// Most significant byte first, whatever the order of the host: 16 comes out as 00 00 00 10. The
// damage done to "sz32" in a later test relies on this order.
void put32(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += (char)((v >> shift) & 0xff);
}

void put_tag(std::string& out, const char* tag) { out.append(tag, 4); }

// The length word counts the whole chunk: four bytes of tag, four of length and four of value make
// 12.
void number_chunk(std::string& out, const char* tag, uint32_t v)
{
    put_tag(out, tag);
    put32(out, 12);
    put32(out, v);
}

// The length again counts the eight bytes of tag and length, then the text with its terminator,
// padded to a multiple of four. "foo.KIVPAT" has 10 characters, so n is 11, pad is 1 and the
// length is 20.
void string_chunk(std::string& out, const char* tag, const char* text)
{
    size_t n = strlen(text) + 1;
    size_t pad = (4 - n % 4) % 4;
    put_tag(out, tag);
    put32(out, (uint32_t)(8 + n + pad));
    out.append(text, n - 1);
    // One zero for the terminator and then the padding. The text was appended without its own
    // terminator, so the two appends add up to n + pad bytes.
    out.append(1 + pad, '\0');
}

// The bytes of a collective holding the entries, laid out by hand so these
// tests stand on the byte layout alone.
std::string collective_bytes(const std::vector<Entry>& entries)
{
    std::string data;
    std::string dir;
    // Entry data starts right behind the header, which is a tag and three numbers of four bytes
    // each. Offsets therefore count from the start of the file, not from the start of the data.
    uint32_t offset = 16;
    for (const Entry& e : entries) {
        std::string sub;
        number_chunk(sub, "type", e.type);
        // A null name leaves the chunk out altogether, which differs from writing an empty name.
        if (e.name)
            string_chunk(sub, "fnam", e.name);
        number_chunk(sub, "sz32", (uint32_t)e.data.size());
        number_chunk(sub, "of32", offset);
        number_chunk(sub, "vers", 0);
        number_chunk(sub, "flag", e.flags);
        number_chunk(sub, "mdat", 0);
        put_tag(dir, "dire");
        // The "dire" length covers its own eight bytes of tag and length as well as the chunks
        // inside it.
        put32(dir, (uint32_t)(8 + sub.size()));
        dir += sub;
        data += e.data;
        offset += (uint32_t)e.data.size();
    }
    // The header can be written only now: its last number is where the directory starts, and
    // offset has reached that point once the data of each entry is counted.
    std::string out;
    put_tag(out, "kv@c");
    put32(out, 16);
    put32(out, 0);
    put32(out, offset);
    out += data;
    put_tag(out, "dlst");
    put32(out, (uint32_t)(8 + dir.size()));
    out += dir;
    return out;
}

// A patcher stand-in: all the locator reads of it is "vol" and "filename".
struct t_probe_patcher {
    t_object p_ob;
    t_atom_long p_vol;
    t_symbol* p_filename;
};

// Built on the first call and kept for the rest of the run, so the class is registered once. The
// two attributes read straight from the struct by offset, which lets a test set the fields
// directly and have the locator see them.
t_class* probe_patcher_class()
{
    static t_class* c = nullptr;
    if (!c) {
        c = class_new("xpcoll_test_patcher", nullptr, nullptr, (long)sizeof(t_probe_patcher),
                      nullptr, 0, 0);
        class_addattr(c, attr_offset_new("vol", gensym("long"), 0, nullptr, nullptr,
                                         (long)offsetof(t_probe_patcher, p_vol)));
        class_addattr(c, attr_offset_new("filename", gensym("symbol"), 0, nullptr, nullptr,
                                         (long)offsetof(t_probe_patcher, p_filename)));
        class_register(gensym("nobox"), c);
    }
    return c;
}

// Empties the folder depth first, because rmdir refuses a folder that still holds something.
// Errors are ignored: a path that is missing or cannot be opened falls through to rmdir.
void remove_tree(const std::string& path)
{
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            // Without this the recursion would re-enter the same folder and climb into its parent.
            if (name == "." || name == "..")
                continue;
            std::string child = path + "/" + name;
            struct stat st;
            // lstat does not follow links, so a link to a folder is unlinked itself and the folder
            // it points to keeps its contents.
            if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                remove_tree(child);
            else
                unlink(child.c_str());
        }
        closedir(d);
    }
    rmdir(path.c_str());
}

// Gives an empty string both for a number the path table does not know and for an entry without a
// native path.
std::string native_path(short path)
{
    t_pathobject* p = path_indexlookup(path);
    return p && fsref_path(&p->p_ref) ? fsref_path(&p->p_ref) : "";
}

// Asks about the name itself, so a link whose target is gone still counts as existing.
bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

class Collectives : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // An array rather than a pointer to a literal, since mkdtemp writes the final name over
        // the X characters.
        char pattern[] = "/tmp/kiv-xpcoll-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        // The private temporary folder lives in the preferences folder: keep
        // it inside the test's own tree.
        mkdir((root_ + "/config").c_str(), 0700);
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may not survive the change. had_config_ keeps an unset variable apart from one
        // set to an empty value, so that the teardown can put back either state.
        const char* old = getenv("XDG_CONFIG_HOME");
        had_config_ = old != nullptr;
        old_config_ = old ? old : "";
        setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        // Runs after the variable is set, so that whatever looks up the preferences folder from
        // here on finds the test's tree. NamedData inherits this setup, so a run of both suites
        // comes through here twice.
        xpcoll_init();
    }
    static void TearDownTestSuite()
    {
        remove_tree(root_);
        if (had_config_)
            setenv("XDG_CONFIG_HOME", old_config_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    // Each test gets a folder named after itself, so files of the same name in two tests do not
    // meet. folder_ is the path number the loader calls take; folder_path_ is the same folder for
    // plain file access.
    void SetUp() override
    {
        folder_path_ = root_ + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        mkdir(folder_path_.c_str(), 0700);
        char leaf[PATH_NAME_SIZE] = "";
        ASSERT_EQ(path_frompathname(folder_path_.c_str(), &folder_, leaf), 0);
    }
    void TearDown() override
    {
        // By volume: a collective the test let go of may be freed already.
        for (const auto& held : owned_)
            if (held.first && xpcoll_fromvolid(held.second) == held.first)
                object_free(held.first);
    }

    // The volume is copied now because c_volume can no longer be read once the collective is
    // freed. A null collective may be passed: it is stored with volume 0 and passed over at the
    // end, so tests can call this before they check the pointer.
    void hold(t_xpcoll* x) { owned_.push_back({x, x ? x->c_volume : (short)0}); }

    void write_file(const char* name, const std::string& bytes)
    {
        std::ofstream(folder_path_ + "/" + name, std::ios::binary) << bytes;
    }

    // Opens without loading and frees it at the end unless the test did.
    t_xpcoll* open(const char* name, const std::vector<Entry>& entries)
    {
        write_file(name, collective_bytes(entries));
        // The collective comes back with a reference count of 0. The first handle closed on one of
        // its entries would therefore free it, unless the test takes a reference of its own first.
        t_xpcoll* x = xpcoll_open(name, folder_, XPCOLL_FILETYPE, 0, 0, nullptr);
        hold(x);
        return x;
    }

    // The length comes from the end of file the handle reports, so for an entry this is the
    // entry's own size. sysfile_read puts the number of bytes it delivered into count, and the
    // result is cut to that, so a short read gives a short string.
    static std::string read_all(t_filehandle fh)
    {
        long length = 0;
        EXPECT_EQ(sysfile_geteof(fh, &length), 0);
        std::string out((size_t)length, '\0');
        long count = length;
        EXPECT_EQ(sysfile_read(fh, &count, &out[0]), 0);
        out.resize((size_t)count);
        return out;
    }

    // Moves the clock time on and runs the main-thread scheduler.
    static void advance(double ms)
    {
        double now = 0;
        scheduler_gettime(nullptr, &now);
        scheduler_settime(nullptr, now + ms);
        scheduler_tickmainthread();
    }

    static std::string root_;
    static std::string old_config_;
    static bool had_config_;
    std::string folder_path_;
    short folder_ = 0;
    // Each collective with the volume it had when opened. The pointer may be stale, so it is used
    // only after the volume still leads to it.
    std::vector<std::pair<t_xpcoll*, short>> owned_;
};

std::string Collectives::root_;
std::string Collectives::old_config_;
bool Collectives::had_config_ = false;

// One entry for each kind of lookup: mixed case, hidden, top level, nameless and low priority. The
// data sizes 2, 2, 7, 7 and 4 put the entries at offsets 16, 18, 20, 27 and 34, and the directory
// at 38. Tests count on the number of entries and on these names, so a change here reaches many of
// them.
const std::vector<Entry> kPatchers = {
    {"foo.KIVPAT", kJSON, 0, "{}"},
    {"secret.txt", kTEXT, XPCENTRY_FLAG_HIDDEN, "xx"},
    {"main.kivpat", kJSON, XPCENTRY_FLAG_TOPLEVEL | XPCENTRY_FLAG_LOADONOPEN, "{\"m\":1}"},
    {nullptr, kTEXT, 0, "unnamed"},
    {"notes.txt", kTEXT, XPCENTRY_FLAG_LOWPRIORITY, "abcd"},
};

TEST_F(Collectives, LookupIgnoresCaseSkipsHiddenEntriesAndFindsTheTopLevelWithoutAName)
{
    t_xpcoll* x = open("lookup.kvf", kPatchers);
    ASSERT_NE(x, nullptr);
    struct Case {
        const char* name;
        t_fourcc type;
        const char* found;  // the entry's own name, or null for none
    };
    // The same name with the wrong type finds nothing. A null name asks for the top-level entry,
    // while an empty name is a name like any other and matches neither that entry nor the nameless
    // one.
    const Case cases[] = {
        {"Foo.kivpat", 0, "foo.KIVPAT"},   {"FOO.KIVPAT", kJSON, "foo.KIVPAT"},
        {"foo.kivpat", kTEXT, nullptr},    {"secret.txt", 0, nullptr},
        {nullptr, 0, "main.kivpat"},       {"unnamed", 0, nullptr},
        {"", 0, nullptr},                  {"NOTES.TXT", kTEXT, "notes.txt"},
    };
    for (const Case& c : cases) {
        t_symbol* name = c.name ? gensym(c.name) : nullptr;
        // Type 0 in the table picks the lookup that takes no type, so both functions run through
        // the same cases.
        t_xpcentry* e = c.type ? xpcoll_gettypenamedentry(x, name, c.type)
                               : xpcoll_getnamedentry(x, name);
        if (!c.found) {
            EXPECT_EQ(e, nullptr) << (c.name ? c.name : "(no name)");
            continue;
        }
        ASSERT_NE(e, nullptr) << (c.name ? c.name : "(no name)");
        EXPECT_STREQ(e->e_name->name, c.found);
    }
    EXPECT_EQ(linklist_getsize(x->c_entries), 5) << "an entry without a name is still listed";
}

TEST_F(Collectives, FileSearchAndTypeAnswerForTheVolumeWithTheTypeListAndLowPriority)
{
    t_xpcoll* x = open("search.kvf", kPatchers);
    ASSERT_NE(x, nullptr);
    short vol = 0;
    t_fourcc type = 0;
    // Starts at a value that is neither answer, so the 0 expected below shows that the call wrote
    // it.
    char low = 5;
    const t_fourcc json[] = {kJSON};
    EXPECT_EQ(xpcoll_filesearch("FOO.kivpat", x->c_volume, &vol, &type, json, 1, &low), 0);
    EXPECT_EQ(vol, x->c_volume);
    EXPECT_EQ(type, kJSON);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(xpcoll_filesearch("notes.txt", 0, &vol, &type, nullptr, 0, &low), 0)
        << "volume 0 searches every open collective";
    EXPECT_EQ(low, 1);
    // The name exists but its type is not in the list, so the search fails just as it does for the
    // hidden entry below.
    EXPECT_EQ(xpcoll_filesearch("notes.txt", x->c_volume, &vol, &type, json, 1, &low), -1);
    EXPECT_EQ(xpcoll_filesearch("secret.txt", x->c_volume, &vol, &type, nullptr, 0, &low), -1);

    t_fileinfo info;
    memset(&info, 0, sizeof info);
    EXPECT_EQ(xpcoll_gettype("notes.txt", x->c_volume, nullptr, 0, &info), 0);
    EXPECT_EQ(info.type, kTEXT);
    EXPECT_EQ(xpcoll_gettype("notes.txt", x->c_volume, json, 1, &info), -1);
    EXPECT_EQ(xpcoll_haslowpriority(x), 1);
}

TEST_F(Collectives, AnEntryOpensThroughThePathLayerAndClosingDropsTheReference)
{
    t_xpcoll* x = open("read.kvf", kPatchers);
    ASSERT_NE(x, nullptr);
    short vol = x->c_volume;
    xpcoll_reference(x);  // the holder that keeps it open, as a patcher would
    t_filehandle fh = nullptr;
    ASSERT_EQ(path_opensysfile("Notes.txt", vol, &fh, READ_PERM), 0);
    // The count goes from 1 for the holder to 2 and 3 with the open handles, and back to 1 when
    // both are closed. Without the holder the last close would free the collective, and the checks
    // of c_refcount after it would read freed memory.
    EXPECT_EQ(x->c_refcount, 2);
    EXPECT_EQ(read_all(fh), "abcd") << "the handle sees the entry's window only";
    t_filehandle other = nullptr;
    ASSERT_EQ(path_opensysfile("main.kivpat", vol, &other, READ_PERM), 0);
    EXPECT_EQ(read_all(other), "{\"m\":1}");
    EXPECT_EQ(x->c_refcount, 3);
    EXPECT_EQ(sysfile_close(other), 0);
    EXPECT_EQ(sysfile_close(fh), 0);
    EXPECT_EQ(x->c_refcount, 1);
    // fh still holds the pointer of the closed handle here, so the null expected next shows that a
    // failed open clears it.
    EXPECT_EQ(path_opensysfile("missing.txt", vol, &fh, READ_PERM), -1);
    EXPECT_EQ(fh, nullptr);
    EXPECT_EQ(x->c_refcount, 1);

    // The last dereference of a collective opened from a file frees it at once.
    xpcoll_dereference(x);
    EXPECT_EQ(xpcoll_fromvolid(vol), nullptr);
}

TEST_F(Collectives, AnEntryWhoseDataRunsPastTheFileDoesNotOpen)
{
    std::string bytes = collective_bytes({{"long.txt", kTEXT, 0, "abcdef"}});
    // The directory claims more data than the file holds.
    size_t sz = bytes.find("sz32");
    ASSERT_NE(sz, std::string::npos);
    // The value follows four bytes of tag and four of length, so this is its most significant
    // byte. The size goes from 6 to 0x7f000006, that is 2,130,706,438 bytes. The directory itself
    // stays well formed, which is why the collective opens and the entry does not.
    bytes[sz + 8] = 0x7f;
    write_file("damaged.kvf", bytes);
    t_xpcoll* x = xpcoll_open("damaged.kvf", folder_, XPCOLL_FILETYPE, 0, 0, nullptr);
    hold(x);
    ASSERT_NE(x, nullptr);
    t_filehandle fh = nullptr;
    EXPECT_EQ(path_opensysfile("long.txt", x->c_volume, &fh, READ_PERM), -1);
    // The failed open must not leave a reference behind, or the collective would never get back to
    // 0.
    EXPECT_EQ(x->c_refcount, 0);
}

TEST_F(Collectives, AVolumeThatIsNoLongerOpenFailsEvenWhenTheNameIsOnDisk)
{
    t_xpcoll* x = open("stale.kvf", kPatchers);
    ASSERT_NE(x, nullptr);
    short vol = x->c_volume;
    // From here on the volume number leads nowhere, and that is also how TearDown knows not to
    // free the collective again.
    object_free(x);
    // A file of the entry's name in the default folder must not stand in.
    write_file("notes.txt", "some other file");
    path_setdefault(folder_, 0);
    char located[PATH_NAME_SIZE] = "notes.txt";
    short where = 0;
    t_fourcc what = 0;
    // Proves that a general search would find the file on disk, so the failures below come from
    // the stale volume and not from a missing file.
    ASSERT_EQ(locatefile_extended(located, &where, &what, nullptr, 0), 0) << "the trap is set";
    EXPECT_EQ(where, folder_);
    t_filehandle fh = nullptr;
    EXPECT_EQ(path_opensysfile("notes.txt", vol, &fh, READ_PERM), -1);
    EXPECT_EQ(fh, nullptr);
    short outvol = 0;
    EXPECT_EQ(xpcoll_filesearch("notes.txt", vol, &outvol, nullptr, nullptr, 0, nullptr), -1);
    t_fileinfo info;
    EXPECT_EQ(xpcoll_gettype("notes.txt", vol, nullptr, 0, &info), -1);
    short folder = 0;
    // Answers 0 for a volume that is gone, against 1 for an open one.
    EXPECT_EQ(xpcoll_instancetempfolder(vol, &folder), 0);
    // The default folder is shared by the whole process, so it is put back for the tests that
    // follow.
    path_setdefault(0, 0);
}

TEST_F(Collectives, VolumesCountOnEvenWhenADirectoryFailsToLoad)
{
    t_xpcoll* first = open("first.kvf", kPatchers);
    ASSERT_NE(first, nullptr);
    EXPECT_GE(first->c_volume, 10);
    std::string bad = collective_bytes(kPatchers);
    // The replacement is as long as the tag, so lengths and offsets stay right and the tag alone
    // is wrong.
    bad.replace(bad.find("dlst"), 4, "junk");
    write_file("bad.kvf", bad);
    PostCapture capture;
    EXPECT_EQ(xpcoll_open("bad.kvf", folder_, XPCOLL_FILETYPE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(xpcoll_open("absent.kvf", folder_, XPCOLL_FILETYPE, 0, 0, nullptr), nullptr);
    ASSERT_EQ(capture.texts(), (std::vector<std::string>{"bad.kvf: error -1 making directory",
                                                        "absent.kvf: error opening file"}));
    t_xpcoll* next = open("next.kvf", kPatchers);
    ASSERT_NE(next, nullptr);
    // The two failed opens use up one number between them: if the first collective has volume 10,
    // this one has 12.
    EXPECT_EQ(next->c_volume, first->c_volume + 2);
}

// The file does exist, so the message comes from the old file type and not from a missing file.
TEST_F(Collectives, AnOldResourceForkCollectiveFailsCleanly)
{
    write_file("old.kvf", "resource data lives in a fork we do not have");
    PostCapture capture;
    EXPECT_EQ(xpcoll_open("old.kvf", folder_, XPCOLL_OLDFILETYPE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{"old.kvf: error opening file"}));
}

TEST_F(Collectives, TheFirstOpenCollectiveAnswersAByNameSearchUnlessItIsSkipped)
{
    t_xpcoll* a = open("a.kvf", kPatchers);
    t_xpcoll* b = open("b.kvf", kPatchers);
    ASSERT_TRUE(a && b);
    // Both collectives hold the name, and the one opened first answers. The search covers every
    // open collective, so this needs earlier tests to have left none behind that holds the same
    // name.
    EXPECT_EQ(xpcoll_fromname(gensym("FOO.kivpat")), a);
    a->c_flags |= 1;
    EXPECT_EQ(xpcoll_fromname(gensym("foo.kivpat")), b);
    // With the skip bit cleared both collectives are searched again, so the null below is due to
    // the entry being hidden in each of them.
    a->c_flags &= ~1L;
    EXPECT_EQ(xpcoll_fromname(gensym("secret.txt")), nullptr);
}

TEST_F(Collectives, EntryFlagsAndNamesChangeByName)
{
    t_xpcoll* x = open("attrs.kvf", kPatchers);
    ASSERT_NE(x, nullptr);
    // 0x11 is the two flags main.kivpat was given, combined.
    EXPECT_EQ(xpcoll_getentryflags(x, gensym("Main.kivpat")), 0x11);
    // Setting replaces the flags rather than adding to them: 0x11 followed by 0x20 reads back as
    // 0x20, not 0x31.
    xpcoll_setentryflags(x, gensym("main.kivpat"), 0x20);
    EXPECT_EQ((long)(intptr_t)object_method(x, gensym("getentryflags"), gensym("main.kivpat")),
              0x20);
    xpcoll_renameentry(x, gensym("MAIN.kivpat"), gensym("Renamed.KIVPAT"));
    EXPECT_EQ(xpcoll_getnamedentry(x, gensym("main.kivpat")), nullptr);
    t_xpcentry* e = xpcoll_getnamedentry(x, gensym("renamed.kivpat"));
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->e_name->name, "Renamed.KIVPAT");
    // A name that is not there and a null collective both read as 0, the same as an entry without
    // flags.
    EXPECT_EQ(xpcoll_getentryflags(x, gensym("nothing")), 0);
    EXPECT_EQ(xpcoll_getentryflags(nullptr, gensym("main.kivpat")), 0);
}

// Names are looked up through an index kept beside the entry list: among
// thousands of entries each name is found, the first of a name in list
// order that is not hidden answers, and the answers follow the list as its
// flags, names and entries change after lookups were made, entries added
// behind the index's back included.
TEST_F(Collectives, LookupsByNameFollowTheListAsItChanges)
{
    std::vector<Entry> entries;
    std::vector<std::string> names;
    for (int i = 0; i < 2000; i++)
        names.push_back("e" + std::to_string(i) + ".kivpat");
    // A second loop, once names has stopped growing: the entries keep pointers into these strings,
    // and growth of the vector could move them.
    for (const std::string& n : names)
        entries.push_back({n.c_str(), kJSON, 0, "{}"});
    // Three entries share one name when case is ignored. The first is hidden, the second and third
    // differ in type, and the spelling of the third shows when it is the one that answered.
    entries.push_back({"dup.kivpat", kTEXT, XPCENTRY_FLAG_HIDDEN, "a"});
    entries.push_back({"dup.kivpat", kJSON, 0, "b"});
    entries.push_back({"DUP.kivpat", kTEXT, 0, "c"});
    t_xpcoll* x = open("index.kvf", entries);
    ASSERT_NE(x, nullptr);
    for (int i = 0; i < 2000; i++) {
        t_xpcentry* e = xpcoll_gettypenamedentry(x, gensym(names[i].c_str()), kJSON);
        ASSERT_NE(e, nullptr) << names[i];
        EXPECT_STREQ(e->e_name->name, names[i].c_str());
    }
    auto found = [&](const char* name, t_fourcc type) -> std::string {
        t_xpcentry* e = type ? xpcoll_gettypenamedentry(x, gensym(name), type)
                             : xpcoll_getnamedentry(x, gensym(name));
        return e ? std::string(e->e_name->name) + "/" + std::to_string(e->e_size) : "none";
    };
    EXPECT_EQ(found("Dup.kivpat", 0), "dup.kivpat/1");
    // The hidden entry has this type but is passed over, and the second is of another type, so the
    // third answers.
    EXPECT_EQ(found("dup.kivpat", kTEXT), "DUP.kivpat/1");
    EXPECT_EQ(found("e1.kivpat", kTEXT), "none");
    // Changes the visible JSON entry, the one the name led to, and not the hidden one ahead of it.
    // The next untyped lookup then falls to the third.
    xpcoll_setentryflags(x, gensym("dup.kivpat"), XPCENTRY_FLAG_HIDDEN);
    EXPECT_EQ(found("dup.kivpat", 0), "DUP.kivpat/1");
    xpcoll_renameentry(x, gensym("e5.kivpat"), gensym("Moved.kivpat"));
    EXPECT_EQ(found("e5.kivpat", 0), "none");
    EXPECT_EQ(found("moved.KIVPAT", kJSON), "Moved.kivpat/2");
    EXPECT_EQ(found("e6.kivpat", 0), "e6.kivpat/2");
    ASSERT_EQ(xpcoll_addentry(x, "Late.kivpat", kJSON, x->c_fh, 16), 0);
    EXPECT_NE(found("late.kivpat", kJSON), "none");
    // Appended straight to the list, so nothing else fills in the fields: the lookup name has to
    // be given in lower case by hand. Its size was never set, hence the "/0" in the answer.
    t_xpcentry* quiet = xpcentry_new(x);
    ASSERT_NE(quiet, nullptr);
    quiet->e_name = gensym("Quiet.txt");
    quiet->e_lookupname = gensym("quiet.txt");
    quiet->e_type = kTEXT;
    linklist_append(x->c_entries, quiet);
    EXPECT_EQ(found("QUIET.TXT", kTEXT), "Quiet.txt/0");
    EXPECT_EQ(found("e1999.kivpat", kJSON), "e1999.kivpat/2");
}

// Named data: one entry in memory, freed 60,000 ms after its last release.
class NamedData : public Collectives {
protected:
    // The handle holds the text without a terminator, so its size is the number of characters. It
    // stays the test's own and is kept in data_ until TearDown.
    t_xpcoll* make(const char* name, const char* text)
    {
        data_ = sysmem_newhandle((long)strlen(text));
        memcpy(*data_, text, strlen(text));
        t_xpcoll* x = xpcoll_fromnameddata(data_, 1, gensym(name));
        hold(x);
        return x;
    }
    void TearDown() override
    {
        // The collective goes first, since it was made from this handle and may still refer to its
        // bytes.
        Collectives::TearDown();
        sysmem_freehandle(data_);
    }
    t_handle data_ = nullptr;
};

TEST_F(NamedData, TheLastReleaseFreesItSixtySecondsLaterAndAReferenceInBetweenCancels)
{
    t_xpcoll* x = make("late.txt", "hello");
    ASSERT_NE(x, nullptr);
    short vol = x->c_volume;
    EXPECT_EQ(x->c_refcount, 0);
    // No data is passed, so nothing new could be made from this call: it has to return the
    // collective already open, and the name matches whatever its case.
    EXPECT_EQ(xpcoll_fromnameddata(nullptr, 0, gensym("LATE.txt")), x)
        << "an open collective holding the name answers";
    xpcoll_reference(x);
    xpcoll_dereference(x);
    // Counted from the first release: at 30,000 ms the free is still pending, and the reference
    // taken then calls it off, so the collective is still there at 90,000. The second release
    // starts a full new wait, which leaves it open after 59,000 ms more and gone after 60,500.
    advance(30000);
    ASSERT_EQ(xpcoll_fromvolid(vol), x) << "not freed at once";
    xpcoll_reference(x);
    advance(60000);
    ASSERT_EQ(xpcoll_fromvolid(vol), x) << "the reference cancelled the free";
    xpcoll_dereference(x);
    advance(59000);
    ASSERT_EQ(xpcoll_fromvolid(vol), x);
    advance(1500);
    EXPECT_EQ(xpcoll_fromvolid(vol), nullptr);
}

TEST_F(NamedData, AnEntryInMemoryIsAViewOfTheCollectivesBytes)
{
    t_xpcoll* x = make("view.txt", "in memory");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->c_folder, XPCOLL_MEMORYFOLDER);
    t_xpcentry* e = xpcoll_getnamedentry(x, gensym("view.txt"));
    ASSERT_NE(e, nullptr);
    t_filehandle fh = nullptr;
    ASSERT_EQ(path_opensysfile("VIEW.TXT", x->c_volume, &fh, READ_PERM), 0);
    // Both sides are addresses, not contents: the entry's first byte must lie e_offset bytes into
    // the collective's own block.
    EXPECT_EQ(*fh->fh_mem, *x->c_fh->fh_mem + e->e_offset) << "no copy of the entry's bytes";
    EXPECT_EQ(read_all(fh), "in memory");
    EXPECT_EQ(x->c_refcount, 1);
    EXPECT_EQ(sysfile_close(fh), 0);
    EXPECT_EQ(x->c_refcount, 0);
    // The count is back to 0, where a collective opened from a file would have been freed at once.
    EXPECT_EQ(xpcoll_fromvolid(x->c_volume), x) << "named data waits for its late free";
}

TEST_F(Collectives, AHandleOfAnotherTypeBecomesOneEntryAndAFailedDirectoryLeavesTheHandle)
{
    const char text[] = "plain text";
    t_handle h = sysmem_newhandle((long)strlen(text));
    memcpy(*h, text, strlen(text));
    t_filehandle fh = nullptr;
    ASSERT_EQ(sysfile_openhandle(h, SYSFILE_FLAG_FREEONCLOSE, &fh), 0);
    // The type is not that of a collective, so the bytes are not parsed. The whole handle becomes
    // one entry under the name given here, 10 bytes long for this text.
    t_xpcoll* x = xpcoll_opensysfile("Only.txt", kTEXT, fh, 0, 0, nullptr);
    hold(x);
    ASSERT_NE(x, nullptr);
    t_xpcentry* e = xpcoll_getnamedentry(x, gensym("only.txt"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->e_flags, XPCENTRY_FLAG_LOADONOPEN);
    EXPECT_EQ(e->e_size, strlen(text));
    t_filehandle entry = nullptr;
    ASSERT_EQ(path_opensysfile("only.txt", x->c_volume, &entry, READ_PERM), 0);
    EXPECT_EQ(read_all(entry), text);
    sysfile_close(entry);  // frees the collective, and with it the handle

    std::string bad = collective_bytes(kPatchers);
    bad.replace(bad.find("dlst"), 4, "junk");
    t_handle junk = sysmem_newhandle((long)bad.size());
    memcpy(*junk, bad.data(), bad.size());
    t_filehandle kept = nullptr;
    // Opened without the free-on-close flag, so closing the handle leaves the memory to the test,
    // which frees it last.
    ASSERT_EQ(sysfile_openhandle(junk, 0, &kept), 0);
    PostCapture capture;
    EXPECT_EQ(xpcoll_opensysfile("junk.kvf", XPCOLL_FILETYPE, kept, 0, 0, nullptr), nullptr);
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{"junk.kvf: error -1 making directory"}));
    long length = 0;
    // Asking for the length shows that the handle is still open after the failure. Had the failed
    // call closed it, the close below would be a second one.
    EXPECT_EQ(sysfile_geteof(kept, &length), 0) << "the caller still has its handle";
    EXPECT_EQ(length, (long)bad.size());
    sysfile_close(kept);
    sysmem_freehandle(junk);
}

TEST_F(Collectives, InstanceFoldersLieInsideTheSharedFolderWhateverTheNameHolds)
{
    short shared = xpcoll_sharedtemppath();
    ASSERT_NE(shared, 0);
    EXPECT_EQ(xpcoll_istemppath(shared), 1);
    std::string kvt = native_path(shared);
    struct stat st;
    ASSERT_EQ(stat((kvt + "/oobo").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 1);

    // Names that would climb out of the folder, start at the root or split into several parts if
    // used as they stand, and one plain name for comparison.
    const char* names[] = {"../../escape.kvf", "/abs/olute.kvf", "a:b\\c.kvf", "..", "plain.kvf"};
    for (const char* name : names) {
        t_handle h = sysmem_newhandleclear(4);
        t_filehandle fh = nullptr;
        ASSERT_EQ(sysfile_openhandle(h, SYSFILE_FLAG_FREEONCLOSE, &fh), 0);
        t_xpcoll* x = xpcoll_opensysfile(name, kTEXT, fh, 0, 0, nullptr);
        ASSERT_NE(x, nullptr) << name;
        ASSERT_NE(x->c_temppath, 0) << name;
        // Taken before the collective is freed, because c_temppath cannot be read afterwards and
        // the check at the end of the loop needs the path.
        std::string folder = native_path(x->c_temppath);
        short parent = 0;
        char leaf[PATH_NAME_SIZE] = "";
        ASSERT_EQ(path_getname(x->c_temppath, leaf, &parent), 0) << name;
        // The parent must be the shared folder itself, so the instance folder lies exactly one
        // level down, whatever separators the name held.
        EXPECT_EQ(parent, shared) << name << " gave " << folder;
        EXPECT_EQ(strpbrk(leaf, "/:\\"), nullptr) << leaf;
        short found = 0;
        EXPECT_EQ(xpcoll_instancetempfolder(x->c_volume, &found), 1);
        EXPECT_EQ(found, x->c_temppath);
        object_free(x);
        EXPECT_FALSE(exists(folder)) << "freeing deletes the instance folder";
    }
}

TEST(CollectiveNames, OnlyPlainNamesAreSafeToWriteOut)
{
    struct Case {
        const char* name;
        long safe;
    };
    // The dot names are refused only as whole names, so "..x" passes. A slash, colon or backslash
    // makes a name unsafe wherever it stands, and empty and null names are refused too.
    const Case cases[] = {
        {"patch.kivpat", 1}, {"..x", 1},     {"", 0},       {".", 0},       {"..", 0},
        {"../x", 0},         {"/abs", 0},    {"a/b", 0},    {"c:d", 0},     {"e\\f", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xpcoll_nameissafe(c.name), c.safe) << c.name;
    EXPECT_EQ(xpcoll_nameissafe(nullptr), 0);
}

TEST_F(Collectives, WhileAPatcherIsBuiltItsCollectiveAloneAnswersAndMayAddASuffix)
{
    t_xpcoll* x = open("build.kvf", {{"foo.kivpat", kJSON, 0, "{}"},
                                      {"low.kivpat", kJSON, XPCENTRY_FLAG_LOWPRIORITY, "{}"}});
    ASSERT_NE(x, nullptr);
    auto* patcher = (t_probe_patcher*)object_alloc(probe_patcher_class());
    patcher->p_vol = x->c_volume;
    patcher->p_filename = gensym("host.kivpat");
    const t_fourcc json[] = {kJSON};
    // The event context carries the patcher, and through its volume the locator learns which
    // collective is being loaded. The patcher must therefore outlive the context, which is why it
    // is freed after the last end.
    eventcontext_begin(10, 0, patcher, nullptr);
    struct Case {
        const char* asked;
        short answer;
        const char* name_after;
    };
    // 0 means found in this collective and 1 means left to the general search. The name is
    // rewritten when a suffix leads to an entry, even for the low-priority one that is then passed
    // on. A name that already matches keeps the spelling it was asked with, and a miss leaves it
    // alone.
    const Case cases[] = {
        {"foo", 0, "foo.kivpat"},
        {"Foo.kivpat", 0, "Foo.kivpat"},
        {"bar", 1, "bar"},
        {"bar.kivpat", 1, "bar.kivpat"},
        {"low", 1, "low.kivpat"},  // a low-priority hit is left to the general search
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, since the call may write a longer name into the buffer:
        // "foo" becomes "foo.kivpat".
        char name[PATH_NAME_SIZE];
        strncpy_zero(name, c.asked, sizeof name);
        short path = 0;
        t_fourcc type = 0;
        EXPECT_EQ(event_locatefile_collectiveload(name, &path, &type, json, 1), c.answer) << c.asked;
        EXPECT_STREQ(name, c.name_after) << c.asked;
        if (c.answer == 0) {
            EXPECT_EQ(path, x->c_volume);
            EXPECT_EQ(type, kJSON);
        }
    }
    eventcontext_end();

    // A patcher without a volume has no collective to search. The call then answers 1 and logs one
    // line that names the patcher by its "filename".
    patcher->p_vol = 0;
    eventcontext_begin(10, 0, patcher, nullptr);
    {
        SyslogCapture log;
        char name[PATH_NAME_SIZE] = "foo";
        short path = 0;
        t_fourcc type = 0;
        EXPECT_EQ(event_locatefile_collectiveload(name, &path, &type, json, 1), 1);
        EXPECT_EQ(log.text(), "bad trigger of collective load for patcher host.kivpat\n");
    }
    eventcontext_end();
    object_free(patcher);

    char name[PATH_NAME_SIZE] = "foo";
    short path = 0;
    t_fourcc type = 0;
    EXPECT_EQ(event_locatefile_collectiveload(name, &path, &type, json, 1), 1)
        << "without a collective being loaded nothing answers here";
}

}  // namespace

TEST_F(Collectives, APatcherHoldsOneReferenceToItsCollectiveUntilItGoes)
{
    t_xpcoll* x = open("held.kvf", kPatchers);
    ASSERT_NE(x, nullptr);
    // The test's own reference keeps the collective open when the patcher goes, so its count can
    // still be read.
    xpcoll_reference(x);
    auto* p = static_cast<t_object*>(
        object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    ASSERT_NE(p, nullptr);
    t_atom a;
    atom_setobj(&a, x);
    object_attr_setvalueof(p, gensym("collective"), 1, &a);
    // Set a second time on purpose: the count stays at 2, one for the test and one for the
    // patcher, so setting the same collective again adds nothing.
    object_attr_setvalueof(p, gensym("collective"), 1, &a);
    EXPECT_EQ(x->c_refcount, 2);
    object_method(p, gensym("frontcoll"), x, (void*)0);
    EXPECT_EQ(x->c_refcount, 2);
    object_free(p);
    EXPECT_EQ(x->c_refcount, 1);
    // The last reference: the count reaches 0, the collective is freed at once, and TearDown finds
    // its volume gone.
    xpcoll_dereference(x);
}
