// json_files_test.cpp: dictionaries to and from JSON files.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "kiv/json.h"
#include "kiv/paths.h"
#include "object/json_test_support.h"
#include "support/post_capture.h"
#include "support/syslog_capture.h"

namespace {

// Reads in binary so that comparisons see the exact bytes. A file that cannot be opened gives an
// empty string, not an error.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void spill(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A folder of the test's own, removed with what it holds.
class JsonFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this has to be an array that can
        // be changed.
        char tmpl[] = "/tmp/kiv_json_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override
    {
        // Gives the owner full access to the folder again, without which the files in it could not
        // be removed. They must go first, since rmdir takes only an empty folder.
        chmod(dir_.c_str(), 0700);
        for (const std::string& name : names())
            unlink((dir_ + "/" + name).c_str());
        rmdir(dir_.c_str());
    }
    std::string path(const char* name) const { return dir_ + "/" + name; }
    // A file of the folder as the file functions take it: a path ID and a
    // name, or a plain path with path ID 0 where the folder has no ID.
    struct Where {
        short path = 0;
        std::string name;
    };
    static Where where(const std::string& full)
    {
        Where w;
        char leaf[2048] = {0};
        short path = 0;
        // The split counts only if it also left a file name; otherwise the full path is used with
        // ID 0, and error texts then contain that full path.
        if (path_frompotentialpathname(full.c_str(), &path, leaf) == 0 && leaf[0]) {
            w.path = path;
            w.name = leaf;
        } else {
            w.name = full;
        }
        return w;
    }
    long read(const std::string& full, t_dictionary** d)
    {
        Where w = where(full);
        return dictionary_read(w.name.c_str(), w.path, d);
    }
    long write(t_dictionary* d, const std::string& full)
    {
        Where w = where(full);
        return dictionary_write(d, w.name.c_str(), w.path);
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        if (DIR* d = opendir(dir_.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.')
                    out.push_back(e->d_name);
            closedir(d);
        }
        return out;
    }
    std::string dir_;
};

TEST_F(JsonFiles, APatcherReadAndWrittenComesOutByteForByte)
{
    const std::string fixture = std::string(KIV_FIXTURES_DIR) + "/json/patcher.json";
    t_dictionary* d = nullptr;
    ASSERT_EQ(read(fixture, &d), 0);
    ASSERT_NE(d, nullptr);
    t_object* patcher = nullptr;
    EXPECT_EQ(dictionary_getdictionary(d, gensym("patcher"), &patcher), 0);

    const std::string out = path("copy.json");
    EXPECT_EQ(write(d, out), 0);
    EXPECT_EQ(slurp(out), slurp(fixture));
    object_free(d);
    // Nothing left behind but the file itself.
    EXPECT_EQ(names(), std::vector<std::string>{"copy.json"});
}

TEST_F(JsonFiles, WritingReplacesTheOldFileThroughAPlainPath)
{
    const std::string out = path("d.json");
    // Longer than the new text, so bytes left over from the old file would show in the comparison.
    spill(out, std::string(100, 'x'));
    t_dictionary* d = dictionary_new();
    dictionary_appendlong(d, gensym("a"), 1);
    EXPECT_EQ(dictionary_write(d, out.c_str(), 0), 0);
    EXPECT_EQ(slurp(out), "{\n\t\"a\" : 1\n}\n");
    EXPECT_EQ(names(), std::vector<std::string>{"d.json"});
    object_free(d);
    // The old dictionary was freed just above; d is reused for a new one that the read creates.
    ASSERT_EQ(dictionary_read(out.c_str(), 0, &d), 0);
    t_atom a;
    atom_setobj(&a, d);
    EXPECT_EQ(json_describe(a), "{a:L1}");
    object_free(d);
}

TEST_F(JsonFiles, AFileThatCannotBeCreatedIsReported)
{
    t_dictionary* d = dictionary_new();
    dictionary_appendlong(d, gensym("a"), 1);
    // The parent folders do not exist, so the file cannot be created whatever the user's rights.
    const std::string missing = path("no/such/folder.json");
    {
        PostCapture posts;
        long err = write(d, missing);
        EXPECT_NE(err, 0);
        ASSERT_EQ(posts.lines().size(), 1u);
        EXPECT_EQ(posts.lines()[0].kind, 1);
        // The posted text uses the name as it was passed to the write, so the expected one is
        // built through the same split.
        EXPECT_EQ(posts.lines()[0].text,
                  "error " + std::to_string(err) + " writing " + where(missing).name);
    }
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(write(nullptr, path("x.json")), -1);
    object_free(d);
}

TEST_F(JsonFiles, AReadOnlyFileIsReportedAndKept)
{
    const std::string locked = path("locked.json");
    spill(locked, "old");
    chmod(locked.c_str(), 0444);
    // A user such as root may write in spite of the mode, and then there would be no refusal to
    // test.
    if (access(locked.c_str(), W_OK) == 0)
        GTEST_SKIP() << "running as a user that writes read-only files";
    t_dictionary* d = dictionary_new();
    dictionary_appendlong(d, gensym("a"), 1);
    {
        PostCapture posts;
        // The folder itself can be written, so replacing the file by a rename would go through.
        // The refusal has to come from the mode of the old file.
        EXPECT_EQ(write(d, locked), -5000);
        ASSERT_EQ(posts.texts().size(), 1u);
        EXPECT_EQ(posts.texts()[0], "error -5000 writing " + where(locked).name);
    }
    EXPECT_EQ(slurp(locked), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"locked.json"});
    object_free(d);
}

TEST_F(JsonFiles, ReadingNeedsAnOutPointerAndAFile)
{
    // An invalid address that is not null, to show that a failed read sets the caller's pointer to
    // null. It must not be used before that.
    t_dictionary* d = reinterpret_cast<t_dictionary*>(1);
    EXPECT_EQ(read(path("x.json"), nullptr), -1);
    EXPECT_EQ(read(path("absent.json"), &d), -43);
    EXPECT_EQ(d, nullptr);
}

TEST_F(JsonFiles, AByteOrderMarkIsDropped)
{
    const std::string in = path("bom.json");
    // The first three bytes are the UTF-8 byte order mark, which the JSON text itself does not
    // allow for.
    spill(in, "\xEF\xBB\xBF{\"a\":[1,2]}");
    t_dictionary* d = nullptr;
    ASSERT_EQ(read(in, &d), 0);
    t_atom a;
    atom_setobj(&a, d);
    EXPECT_EQ(json_describe(a), "{a:[L1 L2]}");
    object_free(d);
}

TEST_F(JsonFiles, AParseErrorNamesFileLineAndCharacterButNotTheContent)
{
    const std::string in = path("bad.json");
    // The colon is missing on the third line, where the 1 is the sixth character counting the tab.
    // The reported position is one past it, so 7.
    spill(in, "{\n\t\"secret\" : \"hunter2\",\n\t\"b\" 1\n}\n");
    t_dictionary* d = nullptr;
    SyslogCapture log;
    PostCapture posts;
    EXPECT_EQ(read(in, &d), -1);
    EXPECT_EQ(d, nullptr);
    ASSERT_EQ(posts.lines().size(), 1u);
    EXPECT_EQ(posts.lines()[0].kind, 1);
    EXPECT_EQ(posts.lines()[0].text, "dictionary_read: error in " + where(in).name +
                                         ": ':' character expected after key: line=3, char=7");
    // The log puts the description on a line of its own, while the posted message is a single
    // line. Both leave out the excerpt of the text, which could show values from the file.
    EXPECT_EQ(log.text(), "dictionary_read error in " + where(in).name +
                              ":\n':' character expected after key: line=3, char=7\n\n");
    EXPECT_EQ(log.text().find("hunter2"), std::string::npos);
}

TEST_F(JsonFiles, AFileHoldingAnArrayGivesNoDictionary)
{
    const std::string in = path("array.json");
    spill(in, "[1, {\"a\":2}]");
    t_dictionary* d = nullptr;
    PostCapture posts;
    // The text is valid JSON, so there is no parse error to report: the read fails because the
    // outermost value is an array, and the caller gets null.
    EXPECT_EQ(read(in, &d), -1);
    EXPECT_EQ(d, nullptr);
    ASSERT_EQ(posts.texts().size(), 1u);
    EXPECT_EQ(posts.texts()[0], "dictionary_read: " + where(in).name + " holds no dictionary");
}

}  // namespace
