// file_dialogs_test.cpp: the dialogs under the suppression switch, the
// folders remembered per dialog key and their file "kivdialogpaths.txt"
// (read as data), the open panel's patterns and filter, the save panel's
// document types, and the platform facts beside them.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/kiv_internal.h"
#include "files/file_dialogs_internal.h"
#include "files/prefs_home.h"
#include "kiv/fileformats.h"
#include "kiv/jgraphics.h"
#include "kiv/kernel.h"
#include "kiv/memory.h"
#include "kiv/paths.h"
#include "toolkit/dialogs.h"
#include "platform/plist.h"
#include "toolkit/save_name.h"
#include "shell/alerts_testing.h"
#include "shell/menus_internal.h"
#include "shell/jdialog.h"
#include "support/post_capture.h"
#include "support/unprivileged.h"

namespace {

const t_fourcc kMsav = KIV_FOURCC('m', 's', 'a', 'v');
const t_fourcc kMopn = KIV_FOURCC('m', 'o', 'p', 'n');

// Runs m_obj_init() on each call, then answers the object bound to the symbol kiv, the one that
// the lines of kivdialogpaths.txt are addressed to.
t_object* app()
{
    m_obj_init();
    return gensym("kiv")->thing;
}

// Sends the message that a saved line spells out: the key as a symbol, which may be shorter or
// longer than four characters, then the folder's path.
void setdialogpath(const char* key, const std::string& folder)
{
    t_atom a[2];
    atom_setsym(a, gensym(key));
    atom_setsym(a + 1, gensym(folder.c_str()));
    typedmess(app(), gensym("setdialogpath"), 2, a);
}

std::string full_name(short path)
{
    char full[PATH_NAME_SIZE] = "";
    path_topathname(path, "", full);
    return full;
}

// Every test starts with no remembered folders and dialogs shown.
class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // home is a member and so is built before SetUp() runs; fileutils_init() then looks in the
        // new home and finds no file of an earlier test.
        app();
        fileutils_init();
        g_kiv_testing_dialogsuppress = 0;
    }
    void TearDown() override
    {
        // Both settings are global and would reach the next test: a key that no dialog has used
        // stays set.
        g_kiv_testing_dialogsuppress = 0;
        dialog_setkey(0);
    }
    PrefsHome home;
};

}  // namespace

TEST_F(FileDialogs, SuppressedDialogsAnswerAtOnceAndKeepTheKey)
{
    g_kiv_testing_dialogsuppress = 1;
    // The arguments start with recognisable values, so that the checks below can tell one left
    // alone from one cleared.
    char name[512] = "kept.txt";
    short path = 7;
    t_fourcc type = 0;
    EXPECT_EQ(jdialog_getfile(name, &path, &type, nullptr, -1, 0, nullptr, "p"), -1);
    EXPECT_EQ(jdialog_savefile(name, &path, &type, nullptr, 0, 0, "p", 1), -1);
    EXPECT_EQ(jdialog_choosefolder(&path, 0), -1);
    // Points at a literal, so the nullptr expected below must have been written by
    // jdialog_showtext(), which unlike the file dialogs answers 0 when suppressed.
    char* text = (char*)"untouched";
    EXPECT_EQ(jdialog_showtext("prompt", "initial", 0, &text), 0);
    EXPECT_EQ(text, nullptr);
    char user[256] = "u", password[256] = "p";
    EXPECT_EQ(jdialog_getnameandpassword(user, password), 0);
    EXPECT_STREQ(user, "u");
    EXPECT_EQ(getfolder(&path), -1);
    // The file layer's dialogs answer 1 and leave the key for the next one.
    dialog_setkey(kMopn);
    t_fourcc types[1] = {KIV_FOURCC('T', 'E', 'X', 'T')};
    EXPECT_EQ(open_dialog(name, &path, &type, types, 1), 1);
    EXPECT_EQ(saveasdialog_extended(name, &path, &type, types, 1), 1);
    EXPECT_EQ(saveas_dialog(name, &path, nullptr), 1);
    EXPECT_STREQ(name, "kept.txt");
    EXPECT_EQ(path, 7);
    short remembered = 0;
    // -1 means that nothing is remembered for the key: the three suppressed dialogs did not use it
    // up.
    EXPECT_EQ(fileutils_getdialogpath(kMopn, &remembered), -1);
    // Without a toolkit the real dialog cancels, and the key it kept is
    // used and marked not to be saved.
    g_kiv_testing_dialogsuppress = 0;
    // With a toolkit running, open_dialog() could put up a real dialog and wait for a user, so
    // this part runs in its absence.
    if (!juce::MessageManager::getInstanceWithoutCreating()) {
        EXPECT_EQ(open_dialog(name, &path, &type, types, 1), 1);
        // The key set before the suppressed calls was still there for this one, which is why an
        // entry for it now exists.
        EXPECT_EQ(fileutils_getdialogpath(kMopn, &remembered), 0);
    }
}

TEST_F(FileDialogs, AOneLetterKeyIsRememberedPaddedAndWrittenBackAsItself)
{
    const std::string folder = home.tree.folder("songs");
    setdialogpath("a", folder);
    short remembered = 0;
    ASSERT_EQ(fileutils_getdialogpath(KIV_FOURCC('a', ' ', ' ', ' '), &remembered), 0);
    EXPECT_EQ(remembered, posix_folder_id(folder));
    // A longer key keeps its first four characters.
    setdialogpath("kistwrite", folder);
    EXPECT_EQ(fileutils_getdialogpath(KIV_FOURCC('k', 'i', 's', 't'), &remembered), 0);
    fileutils_saveprefs();
    const std::string text = home.read("kivdialogpaths.txt");
    const std::string full = full_name(posix_folder_id(folder));
    // The blanks that fill the key up to four characters are taken off again in the file. The
    // search includes the semicolon, so a folder name cut short or run on would not match.
    EXPECT_NE(text.find("kiv setdialogpath a " + full + ";"), std::string::npos) << text;
    EXPECT_NE(text.find("kiv setdialogpath kist " + full + ";"), std::string::npos) << text;
    // Read back at the next start, the same entries come back.
    fileutils_init();
    EXPECT_EQ(fileutils_getdialogpath(KIV_FOURCC('a', ' ', ' ', ' '), &remembered), 0);
    EXPECT_EQ(remembered, posix_folder_id(folder));
}

TEST_F(FileDialogs, EntriesMarkedNotSavedStayOutOfTheFile)
{
    const std::string folder = home.tree.folder("kept");
    // The last argument decides whether the entry is left out of the file: 0 saves it, while 1 and
    // 5 both keep it out.
    fileutils_savedialogpath(kMopn, posix_folder_id(folder), 0);
    // What a cancelled save dialog of that key leaves.
    fileutils_savedialogpath(kMsav, 0, 1);
    fileutils_savedialogpath(KIV_FOURCC('o', 't', 'x', 't'), posix_folder_id(folder), 5);
    // Starts at 9, so that the 0 expected next must have been written. The entry can be looked up,
    // with folder 0, although it is not saved.
    short remembered = 9;
    EXPECT_EQ(fileutils_getdialogpath(kMsav, &remembered), 0);
    EXPECT_EQ(remembered, 0);
    fileutils_saveprefs();
    const std::string text = home.read("kivdialogpaths.txt");
    EXPECT_NE(text.find("mopn"), std::string::npos) << text;
    EXPECT_EQ(text.find("msav"), std::string::npos) << text;
    EXPECT_EQ(text.find("otxt"), std::string::npos) << text;
}

TEST_F(FileDialogs, TheFileIsReadAsDataKeepingTheGoodLines)
{
    const std::string good = home.tree.folder("good");
    const std::string other = home.tree.folder("other");
    // Five lines: a good one, another message, an empty key, a missing folder and a good one
    // again. The last shows that reading goes on after bad lines. "kiv quit" is skipped as text
    // and not sent to the application, which the check of quitting confirms.
    home.write("kivdialogpaths.txt",
               "kiv setdialogpath mopn " + good + ";\n"
               "kiv quit;\n"
               "kiv setdialogpath \"\" " + good + ";\n"
               "kiv setdialogpath otxt " + home.tree.path("missing") + ";\n"
               "kiv setdialogpath fold " + other + ";\n");
    PostCapture posts;
    fileutils_init();
    short remembered = 0;
    ASSERT_EQ(fileutils_getdialogpath(kMopn, &remembered), 0);
    EXPECT_EQ(remembered, posix_folder_id(good));
    ASSERT_EQ(fileutils_getdialogpath(KIV_FOURCC('f', 'o', 'l', 'd'), &remembered), 0);
    EXPECT_EQ(remembered, posix_folder_id(other));
    EXPECT_EQ(fileutils_getdialogpath(KIV_FOURCC('o', 't', 'x', 't'), &remembered), -1);
    std::string all;
    // Joined into one text, since the test asks that the three messages are there, not in which
    // order or how many posts there were.
    for (const auto& t : posts.texts())
        all += t + "\n";
    EXPECT_NE(all.find("kivdialogpaths.txt: line 2: skipped"), std::string::npos) << all;
    EXPECT_NE(all.find("setdialogpath: no dialog key"), std::string::npos) << all;
    EXPECT_NE(all.find("setdialogpath otxt: no folder " + home.tree.path("missing")),
              std::string::npos)
        << all;
    // The application kept running: quitting was never asked for.
    EXPECT_EQ(((t_kiv*)app())->quitting, 0);
}

TEST_F(FileDialogs, TheKeyIsPublishedByName)
{
    EXPECT_EQ((void*)gensym("dialog_setkey")->thing, (void*)dialog_setkey);
}

TEST_F(FileDialogs, TextsAreOwnedCopies)
{
    std::string prompt = "Save the patcher";
    const char* kept = saveas_promptset(prompt.c_str());
    // If the pointer alone had been kept, this change to the caller's string would show through in
    // kept.
    prompt = "changed";
    EXPECT_STREQ(kept, "Save the patcher");
    EXPECT_EQ(saveas_promptset(nullptr), nullptr);
    EXPECT_STREQ(open_messageset("m"), "m");
    open_messageset(nullptr);
}

// ---- the open panel's patterns and filter ----

TEST(OpenPanel, TypesGiveTheWildcardsOfTheirSuffixes)
{
    // Types made up for this test, so that suffixes registered elsewhere for the usual types do
    // not join the list.
    const t_fourcc txt = KIV_FOURCC('d', 'l', 'g', 'T'), js = KIV_FOURCC('d', 'l', 'g', 'J');
    fileformat_add(gensym(".txt"), gensym("dlgT"), 0, nullptr, nullptr);
    fileformat_add(gensym(".js"), gensym("dlgJ"), 0, nullptr, nullptr);
    t_fourcc types[2] = {txt, js};
    char out[256];
    cocoa_utils_typestopatterns(types, 2, out, sizeof out);
    EXPECT_STREQ(out, "*.txt,*.js");
    EXPECT_EQ(cocoa_utils_patternlist(out), juce::StringArray({"*.txt", "*.js"}));
    cocoa_utils_typestopatterns(types, 0, out, sizeof out);
    EXPECT_STREQ(out, "");
    // Too little room keeps the patterns that fit whole.
    char small[8];
    // "*.txt" needs 6 bytes with its terminating zero. Adding ",*.js" would need 11, more than the
    // 8 there are, so that pattern is left out whole and not cut in the middle.
    cocoa_utils_typestopatterns(types, 2, small, sizeof small);
    EXPECT_STREQ(small, "*.txt");
    // Commas, semicolons and colons all separate patterns; blanks around them are trimmed and
    // empty parts dropped.
    EXPECT_EQ(cocoa_utils_patternlist(" *.a , *.b:*.c;; ;"),
              juce::StringArray({"*.a", "*.b", "*.c"}));
}

TEST(OpenPanel, TheImageTypesShowThePictureFiles)
{
    long count = 0;
    long* types = nullptr;
    char mustfree = 1;
    jgraphics_getfiletypes(nullptr, &count, &types, &mustfree);
    ASSERT_GT(count, 0);
    // The list arrives as longs while the pattern function takes t_fourcc, so it is converted
    // element by element; a cast of the pointer would misread it where the sizes differ.
    std::vector<t_fourcc> list(types, types + count);
    char out[512];
    cocoa_utils_typestopatterns(list.data(), (short)list.size(), out, sizeof out);
    EXPECT_STREQ(out, "*.gif,*.jpg,*.jpeg,*.png,*.svg");
    const juce::StringArray patterns = cocoa_utils_patternlist(out);
    TempTree tree;
    struct Case {
        const char* name;
        bool shown;
    } cases[] = {{"red.png", true}, {"Red.JPG", true}, {"red.jpeg", true}, {"red.gif", true},
                 {"square.svg", true}, {"notes.txt", false}, {"red.bmp", false}};
    for (const auto& c : cases) {
        // The file is made first because the filter also looks at what is on disk, as the next
        // test shows with folders and links. Red.JPG matches in spite of its case.
        tree.file(c.name);
        EXPECT_EQ(cocoa_utils_shouldshow(patterns, juce::File(tree.path(c.name))), c.shown)
            << c.name;
    }
}

TEST(OpenPanel, TheFilterShowsMatchesFoldersAndLinksThatLeadToThem)
{
    TempTree tree;
    tree.file("notes.TXT");
    tree.file("script.js");
    tree.file("image.png");
    tree.folder("sub");
    tree.link("tofolder", tree.path("sub"));
    tree.link("totext", tree.path("notes.TXT"));
    tree.link("toimage", tree.path("image.png"));
    // A link to a link: totext leads on to notes.TXT, and the end of the chain decides. toimage is
    // hidden by the same rule, since its target is a png.
    tree.link("chain", tree.path("totext"));
    // A link whose target does not exist is judged by its own name: dangling.png passes "*.png"
    // below, while dangling matches neither pattern of the list.
    tree.link("dangling.png", tree.path("nothing"));
    tree.link("dangling", tree.path("nothing"));
    const juce::StringArray patterns = {"*.txt", "*.js"};
    struct Case {
        const char* name;
        bool shown;
    } cases[] = {{"notes.TXT", true}, {"script.js", true}, {"image.png", false},
                 {"sub", true},       {"tofolder", true},  {"totext", true},
                 {"toimage", false},  {"chain", true},     {"dangling", false}};
    for (const auto& c : cases)
        EXPECT_EQ(cocoa_utils_shouldshow(patterns, juce::File(tree.path(c.name))), c.shown)
            << c.name;
    // An empty list filters nothing out.
    EXPECT_TRUE(cocoa_utils_shouldshow({}, juce::File(tree.path("image.png"))));
    EXPECT_TRUE(cocoa_utils_shouldshow({"*.png"}, juce::File(tree.path("dangling.png"))));
}

// ---- the save panel's document types ----

class DocumentTypes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two entries share the type JSON, and their order matters: the tests expect the names
        // back in the order of the file.
        tree.file("Info.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                  "<key>CFBundleName</key><string>Kiv</string>"
                  "<key>CFBundleDocumentTypes</key><array>"
                  + entry("Kiv patcher", "kivpat", "JSON") + entry("Kiv help file", "kivhelp", "JSON")
                  + entry("PNG image", "png", "PNG ") + entry("Text file", "txt", "TEXT")
                  + "</array></dict></plist>\n");
        cocoa_utils_setinfoplist(tree.path("Info.plist").c_str());
    }
    // Withdraws the path while the file still exists; tree is destroyed with the fixture, after
    // TearDown().
    void TearDown() override { cocoa_utils_setinfoplist(nullptr); }
    // The parts go into the XML as they are, with no escaping, so they must not contain a left
    // angle bracket or an ampersand.
    static std::string entry(const char* name, const char* ext, const char* os)
    {
        return std::string("<dict><key>CFBundleTypeName</key><string>") + name
               + "</string><key>CFBundleTypeExtensions</key><array><string>" + ext
               + "</string></array><key>CFBundleTypeOSTypes</key><array><string>" + os
               + "</string></array></dict>";
    }
    TempTree tree;
};

TEST_F(DocumentTypes, NamesExtensionsAndTypesComeFromTheBundle)
{
    using Names = std::vector<std::string>;
    const t_fourcc json = KIV_FOURCC('J', 'S', 'O', 'N');
    EXPECT_EQ(cocoa_utils_ostype_to_cfbundletypes(json), (Names{"Kiv patcher", "Kiv help file"}));
    // A type the bundle does not list goes by its own four letters.
    EXPECT_EQ(cocoa_utils_ostype_to_cfbundletypes(KIV_FOURCC('z', 'z', 'z', 'z')), Names{"zzzz"});
    EXPECT_STREQ(cocoa_utils_cfbundletype_extension("Kiv help file"), "kivhelp");
    EXPECT_STREQ(cocoa_utils_cfbundletype_extension("nothing"), "");
    EXPECT_EQ(cocoa_utils_cfbundletype_to_ostype("PNG image"), KIV_FOURCC('P', 'N', 'G', ' '));
    EXPECT_EQ(cocoa_utils_cfbundletype_to_ostype("nothing"), 0u);
    // Text shorter than four characters is filled up with blanks on the right.
    EXPECT_EQ(cocoa_utils_string_to_ostype("ab"), KIV_FOURCC('a', 'b', ' ', ' '));
}

TEST_F(DocumentTypes, ADefaultNameOffersTheTypeOfItsSuffixFirst)
{
    using Names = std::vector<std::string>;
    const t_fourcc json = KIV_FOURCC('J', 'S', 'O', 'N');
    const t_fourcc png = KIV_FOURCC('P', 'N', 'G', ' ');
    const t_fourcc text = KIV_FOURCC('T', 'E', 'X', 'T');
    t_fourcc types[2] = {json, png};
    // json stands for two names and png for one. The name that fits the suffix moves to the front
    // and the others keep their order, so kivhelp puts "Kiv help file" before "Kiv patcher".
    // Without a suffix the order is that of the types, and within a type that of the bundle.
    EXPECT_EQ(cocoa_utils_savetypes(types, 2, "Untitled.kivhelp"),
              (Names{"Kiv help file", "Kiv patcher", "PNG image"}));
    EXPECT_EQ(cocoa_utils_savetypes(types, 2, "Untitled.kivpat"),
              (Names{"Kiv patcher", "Kiv help file", "PNG image"}));
    EXPECT_EQ(cocoa_utils_savetypes(types, 2, "Untitled"),
              (Names{"Kiv patcher", "Kiv help file", "PNG image"}));
    // Plain text alone asks for no type.
    t_fourcc textonly[1] = {text};
    EXPECT_EQ(cocoa_utils_savetypes(textonly, 1, "a.txt"), Names{});
    EXPECT_EQ(cocoa_utils_savetypes(nullptr, 0, "a.txt"), Names{});
}

// ---- platform facts ----

TEST(PlatformFacts, ApplicationSupportIsKivUnderTheDataHome)
{
    TempTree tree;
    const char* old = getenv("XDG_DATA_HOME");
    // Copied, because setenv() may make the pointer from getenv() invalid. Afterwards old just
    // tells set from unset, which an empty copy could not.
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", tree.folder("data").c_str(), 1);
    short path = 0;
    ASSERT_EQ(cocoa_utils_appsupportfolderpath(&path), 0);
    EXPECT_EQ(path, posix_folder_id(tree.path("data/Kiv")));
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(cocoa_utils_getscrollbarpreference(), 0);
}

// The folder is the user's own, made private, or nothing is kept there: a
// folder another user made first in a shared data home could hold links
// under the names the user saves to.
TEST(PlatformFacts, ApplicationSupportIsUsedOnlyWhileItIsTheUsersOwn)
{
    // A row is one state of the folder before the call. lay creates it, given the path of the
    // folder and a second folder, mine, for the link to lead to. fault is the text expected after
    // the folder's path in the post. Rows with needs_root are passed over when the test lacks the
    // rights.
    struct Row {
        const char* what;
        bool needs_root;
        std::function<bool(const std::string& kiv, const std::string& mine)> lay;
        const char* fault;  // null: the folder is used
    };
    const Row rows[] = {
        {"missing: made private", false, [](const std::string&, const std::string&) { return true; },
         nullptr},
        {"the user's own", false,
         [](const std::string& kiv, const std::string&) { return mkdir(kiv.c_str(), 0755) == 0; }, nullptr},
        {"writable by all", false,
         [](const std::string& kiv, const std::string&) {
             // mkdir() takes the umask off the mode it is given, so the open mode is set with
             // chmod(), which does not.
             return mkdir(kiv.c_str(), 0700) == 0 && chmod(kiv.c_str(), 0777) == 0;
         },
         " has mode 0777, which lets other users write it"},
        {"a link", false,
         [](const std::string& kiv, const std::string& mine) { return symlink(mine.c_str(), kiv.c_str()) == 0; },
         " is a link"},
        {"another user's", true,
         [](const std::string& kiv, const std::string&) {
             // Giving a folder away to another user takes root, hence needs_root in this row.
             return mkdir(kiv.c_str(), 0700) == 0 && chown(kiv.c_str(), 65534, 65534) == 0;
         },
         " belongs to another user"},
    };
    const char* old = getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        if (skipped_without_root(r.needs_root, r.what))
            continue;
        // A new tree for each row, so that a folder laid for one is not there for the next.
        TempTree tree;
        const std::string data = tree.folder("data"), mine = tree.folder("mine");
        // Open to all users with the sticky bit set, like a shared temporary folder: others can
        // create entries in it, which is the case the rule about Kiv is meant for.
        chmod(data.c_str(), 01777);
        const std::string kiv = data + "/Kiv";
        ASSERT_TRUE(r.lay(kiv, mine));
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        PostCapture posts;
        short path = 0;
        const short err = cocoa_utils_appsupportfolderpath(&path);
        if (!r.fault) {
            EXPECT_EQ(err, 0);
            EXPECT_EQ(path, posix_folder_id(kiv));
            EXPECT_TRUE(posts.texts().empty());
            struct stat st;
            ASSERT_EQ(lstat(kiv.c_str(), &st), 0);
            // 0022 are the write bits of group and others. The row that made the folder with 0755
            // passes, since 0755 and 0022 have no bit in common.
            EXPECT_EQ(st.st_mode & 0022, 0u);
        } else {
            EXPECT_NE(err, 0);
            // The whole list is compared, so a refusal must give exactly one post.
            EXPECT_EQ(posts.texts(), std::vector<std::string>{kiv + r.fault + ": nothing is kept there"});
        }
    }
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

// A home whose name is not UTF-8 is read through the checked conversion:
// the toolkit's own reading would copy it past the end of its string.
TEST(PlatformFacts, AHomeWhoseNameIsNotUtf8GivesAFolderInsideIt)
{
    TempTree tree;
    const char* oldhome = getenv("HOME");
    const char* olddata = getenv("XDG_DATA_HOME");
    std::string savedhome = oldhome ? oldhome : "", saveddata = olddata ? olddata : "";
    // 0xff cannot occur in UTF-8, and 0xc3 starts a pair that the slash after it does not
    // complete, so both bytes are bad on their own.
    setenv("HOME", (tree.root() + "/home\xff\xc3").c_str(), 1);
    // Without XDG_DATA_HOME the data home falls back to .local/share under HOME, the path this
    // test is about.
    unsetenv("XDG_DATA_HOME");
    short path = 0;
    EXPECT_EQ(cocoa_utils_appsupportfolderpath(&path), 0);
    char name[4096] = "";
    EXPECT_EQ(path_topathname(path, "", name), 0);
    // Each bad byte has become one replacement character, U+FFFD, which is ef bf bd in UTF-8;
    // hence two in a row. The folder's name is therefore not the same bytes as HOME.
    EXPECT_NE(std::string(name).find("/home\xef\xbf\xbd\xef\xbf\xbd/.local/share/Kiv"),
              std::string::npos)
        << name;
    if (oldhome)
        setenv("HOME", savedhome.c_str(), 1);
    else
        unsetenv("HOME");
    if (olddata)
        setenv("XDG_DATA_HOME", saveddata.c_str(), 1);
}

TEST(PlatformFacts, TheEditMenuStatusShowsTheNativeEditFlag)
{
    PostCapture posts;
    cocoa_utils_editmenustatus();
    cocoa_utils_setnativeedit(1);
    cocoa_utils_editmenustatus();
    // Put back to 0, so that the flag does not stay on for later tests.
    cocoa_utils_setnativeedit(0);
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{"menu mode 0", "menu mode 1"}));
}

TEST(DocumentTypesFile, EntriesWithoutNamesAndValuesOfOtherKindsAreLeftOut)
{
    TempTree tree;
    tree.file("Info.plist",
              "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>"
              "<key>Other</key><array><dict><key>CFBundleTypeName</key><string>No</string></dict></array>"
              "<key>CFBundleDocumentTypes</key><array>"
              "<dict><key>CFBundleTypeExtensions</key><array><string>x</string></array></dict>"
              "<dict><key>CFBundleTypeName</key><integer>3</integer></dict>"
              "<dict><key>CFBundleTypeName</key><string>Kept</string>"
              "<key>CFBundleTypeExtensions</key><array><integer>1</integer><string>kpt</string></array>"
              "<key>CFBundleTypeOSTypes</key><array><string>KEPT</string></array></dict>"
              "</array></dict></plist>\n");
    std::vector<PlistDocumentType> types;
    ASSERT_TRUE(plist_documenttypes(tree.path("Info.plist"), &types));
    // One entry is left: the one under Other is not in CFBundleDocumentTypes, the next has no
    // name, and the name of the third is a number. Within the kept entry the integer among the
    // extensions is dropped and the rest stays.
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types[0].name, "Kept");
    EXPECT_EQ(types[0].extensions, std::vector<std::string>{"kpt"});
    EXPECT_EQ(types[0].ostypes, std::vector<std::string>{"KEPT"});
    tree.file("broken.plist", "<plist><dict><key>CFBundleDocumentTypes</key><array>");
    // Arrays and dictionaries left open make the whole file fail, just like a file that is not
    // there.
    EXPECT_FALSE(plist_documenttypes(tree.path("broken.plist"), &types));
    EXPECT_FALSE(plist_documenttypes(tree.path("missing.plist"), &types));
}

// ---- the save panel's name: the automatic extension and replacing ----

TEST(SaveNames, TheSuffixOfTheTypeIsAddedOnlyToANameWithoutOneOfTheTypes)
{
    const t_fourcc collective = KIV_FOURCC('k', 'v', '@', 'c');
    const t_fourcc application = KIV_FOURCC('A', 'P', 'P', 'L');
    const t_fourcc json = KIV_FOURCC('J', 'S', 'O', 'N');
    const t_fourcc nosuffix = KIV_FOURCC('z', 'q', 'z', 'q');
    const std::vector<t_fourcc> build = {collective, application};
    // proposed is the name the caller offered, whose own suffix is accepted in either case of
    // letters. added is what must be appended: "blue.txt" gets ".kivpat", because .txt is neither
    // a suffix of json nor the proposed one, and so becomes blue.txt.kivpat. An empty name gets
    // nothing, nor does a type without a suffix.
    struct Case {
        bool on;
        const char* name;
        t_fourcc type;
        std::vector<t_fourcc> types;
        const char* proposed;
        const char* added;
    } cases[] = {
        {true, "piece", collective, build, "Untitled", ".kvf"},
        {false, "piece", collective, build, "Untitled", ""},
        {true, "piece.kvf", collective, build, "", ""},
        {true, "piece.KVF", collective, build, "", ""},
        // A suffix of another of the types keeps that type.
        {true, "piece.app", collective, build, "", ""},
        {true, "player", application, build, "", ".app"},
        // A dot that starts no suffix of the types is part of the name.
        {true, "piece.v2", collective, build, "", ".kvf"},
        // Of several suffixes the first is added and every one is kept.
        {true, "song", json, {json}, "", ".kivpat"},
        {true, "song.kivhelp", json, {json}, "", ""},
        {true, "song.json", json, {json}, "", ""},
        // The caller's own suffix, unknown to the registry, stays.
        {true, "untitled.kivswatches", json, {json}, "untitled.kivswatches", ""},
        {true, "blue.KIVSWATCHES", json, {json}, "untitled.kivswatches", ""},
        {true, "blue.txt", json, {json}, "untitled.kivswatches", ".kivpat"},
        {true, "notes", nosuffix, {nosuffix}, "", ""},
        {true, "", collective, build, "", ""},
    };
    for (const auto& c : cases) {
        SaveNameRule rule;
        rule.autoextension = c.on;
        rule.type = c.type;
        rule.types = c.types;
        rule.proposed = c.proposed;
        EXPECT_EQ(savename_suffixtoadd(c.name, rule), c.added) << c.name << " on " << c.on;
    }
}

TEST(SaveNames, TheQuestionNamesTheFileAndItsFolderAndOnlyReplaceGoesOn)
{
    TempTree tree;
    const juce::File file(tree.file("piece.kvf"));
    // Drops what earlier tests left, so that the count of 3 and the text at 0 below belong to this
    // test.
    alerts_testing_clear();
    // The answer is queued before the question is asked, so no alert waits for a user. 3 stands
    // for Replace; 1 and 2 both refuse.
    alerts_testing_push(3);
    EXPECT_TRUE(savename_askreplace(file));
    alerts_testing_push(1);
    EXPECT_FALSE(savename_askreplace(file));
    alerts_testing_push(2);
    EXPECT_FALSE(savename_askreplace(file));
    ASSERT_EQ(alerts_testing_count(), 3);
    // The curly quotes are written as UTF-8 bytes. A hex escape runs on over any hex digits behind
    // it, so a file name starting with a digit or with a to f would be drawn into the \x9c; the p
    // of piece ends it. Such a name would need the literal split there.
    EXPECT_EQ(std::string(alerts_testing_text(0)),
              "\xe2\x80\x9cpiece.kvf\xe2\x80\x9d already exists. Do you want to replace it?\n"
              "A file or folder with this name is already in \xe2\x80\x9c"
                  + tree.root()
                  + "\xe2\x80\x9d. Replacing it will overwrite its contents.");
    alerts_testing_clear();
}
