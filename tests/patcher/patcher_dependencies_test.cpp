// patcher_dependencies_test.cpp: the files a patcher names as dependencies:
// matching by name and type, the "dependencies" key of its file, and the
// "dependency" message, whose edits undo.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kiv/kernel.h"
#include "kiv/atoms.h"
#include "kiv/dictionary.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/objects.h"
#include "patcher/patcher_internal.h"
#include "patcher/test_patcher.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"
#include "support/queue_drain.h"

extern "C" {
// Answers 0 when an entry is added and -1 when the patcher is null or an entry of that name with a
// matching type is already listed.
long jpatcher_adddependency(t_object* p, t_symbol* name, t_fourcc type);
long jpatcher_getnumdependencies(t_object* p);
// An index past the end answers -1 and still writes null and 0 through the two pointers, so check
// the result before using the name.
long jpatcher_getdependencyat(t_object* p, long index, t_symbol** name, t_fourcc* type);
long jpatcher_removedependency(t_object* p, t_symbol* name, t_fourcc type);
}

namespace {

constexpr t_fourcc kText = KIV_FOURCC('T', 'E', 'X', 'T');
constexpr t_fourcc kJson = KIV_FOURCC('J', 'S', 'O', 'N');

// Takes the vector by value, so a braced list can be passed straight in and typedmess gets a
// writable array.
void dependency(t_object* p, std::vector<t_atom> atoms)
{
    typedmess(p, gensym("dependency"), (short)atoms.size(), atoms.data());
}

}  // namespace

TEST(PatcherDependencies, NameAndTypeMatchWithTypeZeroMatchingAny)
{
    TestPatcher p;
    t_symbol* foo = gensym("foo.txt");
    EXPECT_EQ(jpatcher_adddependency(p.obj, foo, kText), 0);
    EXPECT_EQ(jpatcher_adddependency(p.obj, foo, kText), -1);
    // Type 0 matches the TEXT entry already listed, so nothing is added. JSON on the next line
    // differs from TEXT, so it becomes a second entry and the count is 2.
    EXPECT_EQ(jpatcher_adddependency(p.obj, foo, 0), -1);
    EXPECT_EQ(jpatcher_adddependency(p.obj, foo, kJson), 0);
    EXPECT_EQ(jpatcher_getnumdependencies(p.obj), 2);
    EXPECT_EQ(jpatcher_adddependency(nullptr, foo, kText), -1);
    // Both start out set, so the null and 0 below show that the failing call wrote them.
    t_symbol* name = gensym("x");
    t_fourcc type = 1;
    EXPECT_EQ(jpatcher_getdependencyat(p.obj, 5, &name, &type), -1);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(type, 0u);
    // "remove" takes the first entry of the name whatever its type.
    dependency(p.obj, {S("remove"), S("foo.txt")});
    // The TEXT entry was added first and is the one taken out, which leaves JSON at index 0.
    ASSERT_EQ(jpatcher_getnumdependencies(p.obj), 1);
    jpatcher_getdependencyat(p.obj, 0, &name, &type);
    EXPECT_EQ(type, kJson);
}

TEST(PatcherDependencies, TheFileKeyRoundTripsAndItsAbsenceClearsTheList)
{
    TestPatcher p;
    jpatcher_adddependency(p.obj, gensym("a.txt"), kText);
    jpatcher_adddependency(p.obj, gensym("media"), KIV_FOURCC('f', 'o', 'l', 'd'));
    t_dictionary* d = dictionary_new();
    ASSERT_EQ(jpatcher_savedependencies(p.obj, d), 0);
    TestPatcher q;
    ASSERT_EQ(jpatcher_restoredependencies(q.obj, d), 0);
    ASSERT_EQ(jpatcher_getnumdependencies(q.obj), 2);
    t_symbol* name = nullptr;
    t_fourcc type = 0;
    jpatcher_getdependencyat(q.obj, 1, &name, &type);
    EXPECT_STREQ(name->name, "media");
    EXPECT_EQ(type, KIV_FOURCC('f', 'o', 'l', 'd'));
    object_free(d);
    t_dictionary* empty = dictionary_new();
    // The call reports an error yet still empties the list. q holds two entries at this point, so
    // a call that merely failed would leave 2.
    EXPECT_NE(jpatcher_restoredependencies(q.obj, empty), 0);
    EXPECT_EQ(jpatcher_getnumdependencies(q.obj), 0);
    object_free(empty);
}

TEST(PatcherDependencies, MessageEditsUndo)
{
    TestPatcher p;
    t_object* c = p->controller;
    // An unknown word adds no entry: the count after the real add is 1, and a single undo brings
    // it to 0.
    dependency(p.obj, {S("dependency_typo")});
    dependency(p.obj, {S("add"), S("foo.txt")});
    EXPECT_EQ(jpatcher_getnumdependencies(p.obj), 1);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(jpatcher_getnumdependencies(p.obj), 0);
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(jpatcher_getnumdependencies(p.obj), 1);

    dependency(p.obj, {S("addfolder"), S("media")});
    // Clearing is one undo step however many entries it drops: a single undo brings both foo.txt
    // and media back.
    dependency(p.obj, {S("clear")});
    EXPECT_EQ(jpatcher_getnumdependencies(p.obj), 0);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(jpatcher_getnumdependencies(p.obj), 2);

    dependency(p.obj, {S("removeat"), L(0)});
    EXPECT_EQ(jpatcher_getnumdependencies(p.obj), 1);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(jpatcher_getnumdependencies(p.obj), 2);

    // Capture starts only here, so what the earlier messages may have posted does not shift the
    // indices below.
    PostCapture posts;
    dependency(p.obj, {S("dump")});
    dependency(p.obj, {S("dumpall")});
    dependency(p.obj, {S("build")});
    const std::vector<std::string> texts = posts.texts();
    // "dumpall" walks the full list: the two listed names, neither found.
    ASSERT_EQ(texts.size(), 16u);
    // "dump" fills indices 0 to 2 and the "dumpall" total is at 3. Each entry then takes six
    // posts: media has 4 to 9 and foo.txt 10 to 15, which makes 16.
    EXPECT_EQ(texts[0], "patcher dependencies:");
    EXPECT_EQ(texts[3], "dependencies: 2 total\n");
    EXPECT_EQ(texts[4], "  name=media\n");
    EXPECT_EQ(texts[5], "    type=" + std::to_string((long long)KIV_FOURCC('f', 'o', 'l', 'd')) + "\n");
    EXPECT_EQ(texts[6], "    flags=DEPENDENCY_FLAG_EXPLICIT");
    EXPECT_EQ(texts[8], "    diskfilesize=0\n");
    EXPECT_EQ(texts[9], "    sources=[]\n");
    EXPECT_EQ(texts[10], "  name=foo.txt\n");
    // Work left on the queue runs now, while the patcher is still alive; p is destroyed when the
    // test returns.
    drain_queue();
}
