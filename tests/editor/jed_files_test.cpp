// jed_files_test.cpp: text files opened in editor windows and saved from
// them: encodings, line breaks, files that are no text, files too large,
// and saving that leaves the old file whole when it fails.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "editor/editor_fixture.h"
#include "files/fileref_internal.h"
#include "kiv/attr_access.h"
#include "kiv/binbuf.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "tools/syntax_tokenisers.h"
#include "kiv/symbols.h"
#include "shell/jdialog.h"
#include "support/post_capture.h"

namespace {

// Opens files of known bytes in editors, saves them back, and checks the text, the dirty flag, the
// bytes on disk and the messages posted. write_bytes and the fixture's read use binary streams, so
// encodings and line breaks are compared byte for byte. ReplaceFails and DialogsSuppressed hold a
// global test switch for the length of a scope, and PostCapture gathers the posts made while it
// lives. The last tests set, insert, normalize and read text in editors that have no file.
void write_bytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The old file must survive any failed step of saving; tests run as root,
// so the steps are made to fail.
struct ReplaceFails {
    explicit ReplaceFails(int step) { g_kiv_testing_replacefail = step; }
    // Set back even when a failed ASSERT leaves the scope early, so no later save inherits the
    // failure.
    ~ReplaceFails() { g_kiv_testing_replacefail = 0; }
};

int entries(const std::string& folder)
{
    int n = 0;
    // A folder that cannot be opened counts as 0 entries.
    if (DIR* d = opendir(folder.c_str())) {
        // The sum adds 1 for each name that is neither of the two dot entries: a folder with just
        // keep.txt gives 1, and a temporary file left behind would make it 2.
        while (struct dirent* e = readdir(d))
            n += strcmp(e->d_name, ".") && strcmp(e->d_name, "..");
        closedir(d);
    }
    return n;
}

struct DialogsSuppressed {
    DialogsSuppressed() : was(g_kiv_testing_dialogsuppress) { g_kiv_testing_dialogsuppress = 1; }
    // Puts back the value found, not 0, so one scope may sit inside another.
    ~DialogsSuppressed() { g_kiv_testing_dialogsuppress = was; }
    long was;
};

}  // namespace

using JedFiles = EditorTest;

TEST_F(JedFiles, FilesOpenAsTheirTextWithLineFeedsOnly)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // The lone byte 8e is no valid UTF-8, so it is read as Mac Roman, where it is an e with an
    // acute accent, c3 a9 in UTF-8. The UTF-16 case opens with the little-endian mark ff fe and is
    // given its length, 6, since its bytes hold NULs that would otherwise end the string.
    const Case cases[] = {
        {"crlf.txt", "one\r\ntwo\r\n", "one\ntwo\n"},
        {"cr.txt", "one\rtwo", "one\ntwo"},
        {"roman.txt", "\x8e", "\xc3\xa9"},
        {"utf8.txt", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"utf16.txt", std::string("\xff\xfeh\0i\0", 6), "hi"},
        {"empty.txt", "", ""},
    };
    for (const auto& c : cases) {
        write_bytes(tree.path(c.name), c.bytes);
        t_jed* x = open(c.name);
        ASSERT_TRUE(x) << c.name;
        EXPECT_EQ(text(x).toStdString(), c.text) << c.name;
        EXPECT_EQ(std::string(x->filename->name), c.name);
        EXPECT_EQ(x->path, folder);
        // Turning breaks into line feeds while reading is no edit, so even the CR LF file opens
        // clean.
        EXPECT_EQ(x->dirty, 0) << c.name;
    }
}

TEST_F(JedFiles, FilesThatAreNoTextOpenUntitledAndSaveAsksForAName)
{
    void* b = binbuf_new();
    t_atom a[2];
    atom_setsym(a, gensym("hello"));
    atom_setlong(a + 1, 3);
    binbuf_insert(b, nullptr, 2, a);
    ASSERT_EQ(binbuf_write(b, "patch.kvb", folder, 1), 0);
    object_free(b);
    // The length is given so that all ten bytes, NULs included, reach the file.
    write_bytes(tree.path("nul.txt"), std::string("ab\0\0\0\x01\x02\0cd", 10));
    for (const char* name : {"patch.kvb", "nul.txt"}) {
        const std::string before = read(name);
        t_jed* x = open(name);
        ASSERT_TRUE(x) << name;
        EXPECT_EQ(std::string(x->filename->name), "") << name;
        // rfind from position 0 asks whether the title starts with the word; whatever follows it
        // is left open.
        EXPECT_EQ(std::string(x->title->name).rfind("Untitled", 0), 0u) << x->title->name;
        DialogsSuppressed quiet;
        // With no file name the save has to ask for one, and with dialogs suppressed none is
        // given, so the file must keep its bytes.
        object_method(x->wind, gensym("save"));
        EXPECT_EQ(read(name), before) << name;
    }
}

TEST_F(JedFiles, FilesPastTheLimitOrGoneAreRefusedWithTheirMessage)
{
    {
        std::ofstream big(tree.path("big.txt"), std::ios::binary);
        // One byte written at the limit makes the file JED_MAXFILESIZE + 1 bytes long, the
        // smallest size that is too large. The block closes it before the editor looks.
        big.seekp(JED_MAXFILESIZE);
        big.put('x');
    }
    PostCapture posts;
    EXPECT_EQ(open("big.txt"), nullptr);
    EXPECT_EQ(open("gone.txt"), nullptr);
    // The code of a file that cannot be opened comes with its cause in words.
    ASSERT_EQ(posts.texts().size(), 3u);
    EXPECT_EQ(posts.texts()[0], "big.txt: too large to open as text (over 64 MiB)");
    EXPECT_EQ(posts.texts()[1].rfind("gone.txt: can't open, error ", 0), 0u) << posts.texts()[1];
    EXPECT_EQ(posts.texts()[2], "gone.txt: no such file or folder");
}

TEST_F(JedFiles, SavingWritesUtf8WithLineFeedsAndNoMark)
{
    t_jed* x = make();
    settext(x, "a\r\nb\rc\n\xc3\xa9");
    EXPECT_EQ(text(x).toStdString(), "a\r\nb\rc\n\xc3\xa9");
    ed(x).insertTextAtCaret("z");
    EXPECT_EQ(x->dirty, 1);
    EXPECT_EQ(jed_saveto(x, "out.txt", folder, 0), 0);
    // After settext the caret is at the start, so z lands before a. The document keeps its CR LF
    // and lone CR, and they become line feeds only on the way to disk.
    EXPECT_EQ(read("out.txt"), "za\nb\nc\n\xc3\xa9");
    EXPECT_EQ(x->dirty, 0);
    EXPECT_EQ(std::string(x->title->name), "out.txt");
}

// Saving writes UTF-8 with LF line ends whatever the file held; where that
// changes the file's bytes, the save says so, once.
TEST_F(JedFiles, SavingAFileWhoseBytesItChangesSaysSoOnce)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string said;  // empty: nothing
    };
    // The e9 of latin.txt is no valid UTF-8 here, so it too is read as Mac Roman, and the message
    // names that encoding. crlf.txt and cr.txt are valid UTF-8, so only their breaks are named,
    // and plain.txt would be written back unchanged.
    const Case cases[] = {
        {"latin.txt", "caf\xe9\r\n", "latin.txt: saved as UTF-8 with LF line ends; it was read as Mac Roman with CR LF line ends"},
        {"roman.txt", "caf\x8e\n", "roman.txt: saved as UTF-8 with LF line ends; it was read as Mac Roman"},
        {"crlf.txt", "one\r\ntwo", "crlf.txt: saved as UTF-8 with LF line ends; it was read with CR LF line ends"},
        {"cr.txt", "one\rtwo", "cr.txt: saved as UTF-8 with LF line ends; it was read with CR line ends"},
        {"plain.txt", "caf\xc3\xa9\n", ""},
    };
    for (const auto& c : cases) {
        write_bytes(tree.path(c.name), c.bytes);
        t_jed* x = open(c.name);
        ASSERT_TRUE(x) << c.name;
        {
            PostCapture posts;
            ASSERT_EQ(jed_saveto(x, c.name, folder, 0), 0) << c.name;
            EXPECT_EQ(posts.texts(), c.said.empty() ? std::vector<std::string>{}
                                                    : std::vector<std::string>{c.said})
                << c.name;
        }
        // The first save left the file as UTF-8 with line feeds, so the second has no change to
        // report.
        PostCapture again;
        ASSERT_EQ(jed_saveto(x, c.name, folder, 0), 0) << c.name;
        EXPECT_TRUE(again.texts().empty()) << c.name;
    }
}

TEST_F(JedFiles, SavingAsJavaScriptSwitchesTheColouring)
{
    t_jed* x = make();
    settext(x, "var a = 1;");
    EXPECT_EQ(x->editor->getTokeniser(), nullptr);
    ASSERT_EQ(jed_saveto(x, "code.js", folder, 0), 0);
    // Text without a file name has no tokeniser. Saving under a .js name attaches the JavaScript
    // one, which must neither alter the text nor make it dirty.
    EXPECT_NE(dynamic_cast<JSCodeTokeniser*>(x->editor->getTokeniser()), nullptr);
    EXPECT_EQ(text(x).toStdString(), "var a = 1;");
    EXPECT_EQ(x->dirty, 0);
}

TEST_F(JedFiles, AFailedSaveLeavesTheOldFileWholeAndTheTextDirty)
{
    for (int step : {1, 2}) {
        // Written anew in each round, so both failing steps start from the same old file.
        tree.file("keep.txt", "old content\n");
        chmod(tree.path("keep.txt").c_str(), 0640);
        t_jed* x = make();
        settext(x, "new");
        ed(x).insertTextAtCaret("!");
        PostCapture posts;
        {
            ReplaceFails fail(step);
            EXPECT_EQ(jed_saveto(x, "keep.txt", folder, 0), -1) << step;
        }
        EXPECT_EQ(read("keep.txt"), "old content\n") << step;
        // The flag must stay up after a failure, or the unsaved text would pass for saved.
        EXPECT_EQ(x->dirty, 1) << step;
        ASSERT_EQ(posts.texts().size(), 1u);
        EXPECT_EQ(posts.texts()[0].rfind("keep.txt: error ", 0), 0u) << posts.texts()[0];
        // Nothing is left beside the file.
        EXPECT_EQ(entries(tree.root()), 1) << step;
    }
}

TEST_F(JedFiles, SavingThroughALinkKeepsTheLinkAndTheFilesMode)
{
    tree.file("real.txt", "old");
    // A new file commonly gets 0644, under umask 022, so 0640 shows whether the old mode was
    // carried over.
    chmod(tree.path("real.txt").c_str(), 0640);
    tree.link("link.txt", tree.path("real.txt"));
    t_jed* x = make();
    settext(x, "new");
    ASSERT_EQ(jed_saveto(x, "link.txt", folder, 0), 0);
    struct stat st;
    // lstat looks at the link itself, so it would show link.txt replaced by a plain file; the stat
    // below follows the link to real.txt.
    ASSERT_EQ(lstat(tree.path("link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read("real.txt"), "new");
    ASSERT_EQ(stat(tree.path("real.txt").c_str(), &st), 0);
    // The mask drops the file-type bits and leaves the permissions to compare.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(JedFiles, AnOwnerThatSavesGetsTheTextAndNoFileIsWritten)
{
    t_recordingowner* o = recordingowner_new(false, true);
    t_jed* x = make((t_object*)o);
    settext(x, "a\r\nb");
    ed(x).insertTextAtCaret("x");
    // recordingowner_new sets edsaveanswer to 1; with that answer from the owner, jed_saveto
    // writes no file, returns 0 and leaves the text clean.
    EXPECT_EQ(jed_saveto(x, "owned.txt", folder, 0), 0);
    // The owner gets the text as the document holds it, CR LF included, unlike a file the editor
    // writes.
    EXPECT_EQ(*o->savedtext, "xa\r\nb");
    EXPECT_EQ(access(tree.path("owned.txt").c_str(), F_OK), -1);
    EXPECT_EQ(x->dirty, 0);
    // The editor goes before its owner, which has a handler for edclose and must still be there to
    // hear it. made is then cleared so that the fixture does not free the editor again.
    object_free(x);
    made.clear();
    recordingowner_free(o);
}

TEST_F(JedFiles, TextMessagesKeepBreaksCleanOrDirtyAsTheyShould)
{
    t_jed* x = make();
    EXPECT_EQ(jed_settext(x, "a\r\nb", nullptr), 0);
    EXPECT_EQ(x->dirty, 0);
    // Setting the text is a fresh start and not an edit, so there is nothing to undo and the text
    // is clean.
    EXPECT_FALSE(x->editor->getDocument().getUndoManager().canUndo());
    ed(x).moveCaretToEnd(false);
    EXPECT_EQ((long)(t_atom_long)object_method(x, gensym("inserttext"), "!", gensym("utf-8")), 0);
    EXPECT_EQ(x->dirty, 1);
    EXPECT_TRUE(x->editor->getDocument().getUndoManager().canUndo());
    EXPECT_EQ(text(x).toStdString(), "a\r\nb!");
    ed(x).undo();
    EXPECT_EQ(text(x).toStdString(), "a\r\nb");
    // Undoing the only edit brings back the text as it was set, and with it the clean state.
    EXPECT_EQ(x->dirty, 0);
    // Invalid UTF-8 without an encoding reads as Mac Roman.
    EXPECT_EQ(jed_settext(x, "\x8e", nullptr), 0);
    EXPECT_EQ(text(x).toStdString(), "\xc3\xa9");
    EXPECT_EQ(jed_settext(x, nullptr, nullptr), -1);
}

TEST_F(JedFiles, NormalizingTurnsEveryBreakIntoALineFeed)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // A CR LF pair is one break: CR, CR LF, LF in the fourth case gives three line feeds, not
    // four.
    const Case cases[] = {
        {"a\r\nb\rc\nd", "a\nb\nc\nd"}, {"a\r\nb", "a\nb"}, {"x", "x"},
        {"\r\r\n\n", "\n\n\n"},         {"", ""},
    };
    t_jed* x = make();
    for (const auto& c : cases) {
        settext(x, c.in);
        object_method(x, gensym("normalize"));
        EXPECT_EQ(text(x).toStdString(), c.out) << c.in;
        // An ordinary edit: it can be undone and the text is dirty.
        if (std::string(c.in) != c.out) {
            EXPECT_EQ(x->dirty, 1) << c.in;
            // A single undo must bring back all the old breaks, so normalizing is one undo step
            // however many it changes.
            ed(x).undo();
            EXPECT_EQ(text(x).toStdString(), c.in);
        }
    }
}

TEST_F(JedFiles, GettingTextHandsOutACopyEndedByANul)
{
    t_jed* x = make();
    for (const char* t : {"", "abc\n\xc3\xa9"}) {
        settext(x, t);
        char* out = nullptr;
        ASSERT_EQ((long)(t_atom_long)object_method(x, gensym("gettext"), &out), 0);
        // The size counts the ending NUL: abc, a line feed and a two-byte letter are 6 bytes, so
        // 7, and empty text still gives a block of 1. The block belongs to the caller, who frees
        // it.
        EXPECT_EQ(sysmem_ptrsize(out), (long)strlen(t) + 1);
        EXPECT_STREQ(out, t);
        sysmem_freeptr(out);
    }
    // With nowhere to put the copy, the message answers -1.
    EXPECT_EQ((long)(t_atom_long)object_method(x, gensym("gettext"), nullptr), -1);
}
