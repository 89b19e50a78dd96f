// open_documents_test.cpp: documents opened by name, by drop and from start-up
// folders.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/attr_access.h"
#include "kiv/loader.h"
#include "loader/loader_internal.h"
#include "loader/patcher_probe.h"
#include "object/object_internal.h"
#include "support/bundle_host.h"
#include "support/post_capture.h"

namespace {

using OpenDocuments = PatcherFolder;

// Both the full file name and the bare name without its suffix must open the document. An unknown
// name gives null from stringload and from nameload alike.
TEST_F(OpenDocuments, NamesAreFoundOnTheSearchPath)
{
    fixture("probe.kivpat");
    research();
    EXPECT_NE(keep(stringload("probe.kivpat")), nullptr);
    EXPECT_NE(keep(stringload("probe")), nullptr);
    EXPECT_EQ(stringload("nosuchdocument"), nullptr);
    EXPECT_EQ(nameload("nosuchdocument", 0, nullptr, 1), nullptr);
    // Two successful opens make two probes, so the failed lookups made nothing.
    EXPECT_EQ(probes_made().size(), 2u);
}

// The probe's box text holds placeholders, and its recorded args show what they were filled with:
// args[0] is the serial, args[1] the first argument passed.
TEST_F(OpenDocuments, NameloadGivesTheArgumentsAndAFreshSerial)
{
    fixture("probeargs.kivpat");
    research();
    t_atom five;
    atom_setlong(&five, 5);
    ASSERT_NE(keep(nameload("probeargs", 1, &five, 0)), nullptr);
    ASSERT_NE(keep(nameload("probeargs", 1, &five, 0)), nullptr);
    // An ASSERT, because the lines below index both entries.
    ASSERT_EQ(probes_made().size(), 2u);
    EXPECT_EQ(probes_made()[0].args[1], "5");
    EXPECT_NE(probes_made()[0].args[0], probes_made()[1].args[0]);
}

// Both files are opened with the same type code and the same flags, so only the name can decide
// the mark.
TEST_F(OpenDocuments, HelpFileOpenedVisiblyIsMarkedWhateverTheSuffixCase)
{
    write("Thing.KIVHELP", patcher_text({}));
    write("thing.kivpat", patcher_text({}));
    const t_fourcc json = KIV_FOURCC('J', 'S', 'O', 'N');
    void* help = keep(nameload_unique_internal("Thing.KIVHELP", path_, json, 0, nullptr, 1, 0));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(object_attr_getchar(help, gensym("ishelpfile")), 1);
    void* plain = keep(nameload_unique_internal("thing.kivpat", path_, json, 0, nullptr, 1, 0));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(object_attr_getchar(plain, gensym("ishelpfile")), 0);
    // Only patcher and collective types are opened.
    EXPECT_EQ(nameload_unique_internal("thing.kivpat", path_, KIV_FOURCC('g', 'D', 'S', 'P'), 0,
                                       nullptr, 1, 0),
              nullptr);
}

TEST_F(OpenDocuments, DropsAreHandledByKind)
{
    fixture("probe.kivpat");
    write("notes.txt", "just some words;\n");
    // The explicit length 5 is needed: the literal has a zero byte in third place, and without the
    // length the string would end after two bytes.
    write("data.bin", std::string("\x01\x02\x00\xff\xfe", 5));
    // Captures from before the first drop, so the last check covers all four: the two that return
    // 0 must post nothing either.
    PostCapture posts;
    EXPECT_EQ(dropload("probe.kivpat", path_), 1);
    EXPECT_EQ(probes_made().size(), 1u);
    // Text that is no patcher goes to the `opened` objects and counts as handled.
    EXPECT_EQ(dropload("notes.txt", path_), 1);
    EXPECT_EQ(dropload("data.bin", path_), 0);
    EXPECT_EQ(dropload("absent.kivpat", path_), 0);
    EXPECT_TRUE(posts.texts().empty());
}

// A document the user asked for that cannot be read is told to the
// application once; one that opens, or goes to the editor, is not.
TEST_F(OpenDocuments, AnAskedForDocumentThatCannotBeReadIsTold)
{
    // Static, so that the handler's lambda can reach it without a capture. It keeps its value
    // between runs in one process, hence the reset on the next line.
    static int told;
    told = 0;
    loader_setopenfailedhandler([] { told++; });
    fixture("probe.kivpat");
    write("cut.kivpat", "{ \"patcher\" : ");
    write("notes.txt", "just some words;\n");
    PostCapture posts;
    // The result is 1 although the file is cut short: the drop counts as handled, and the failure
    // shows only through the handler.
    EXPECT_EQ(dropload("cut.kivpat", path_), 1);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(dropload("probe.kivpat", path_), 1);
    EXPECT_EQ(dropload("notes.txt", path_), 1);
    EXPECT_EQ(told, 1);
    // The menu route must tell as well, which takes the count from 1 to 2.
    menuload_file("cut.kivpat", path_, 0);
    EXPECT_EQ(told, 2);
    // The handler outlives the test unless it is cleared. The checks above are EXPECTs, which
    // carry on after a failure, so this line is still reached.
    loader_setopenfailedhandler(nullptr);
}

TEST_F(OpenDocuments, DroppedExternalLoadsItsClass)
{
    // Skipping returns from the test here, before a bundle is copied or dropped.
    if (!binary_serves_as_libkiv())
        GTEST_SKIP() << "this binary cannot host bundles";
    ASSERT_FALSE(copy_test_bundle(tree_, "foo").empty());
    EXPECT_EQ(dropload("foo.kvo", path_), 1);
    EXPECT_NE(class_getifloaded(gensym("box"), gensym("foo")), nullptr);
}

TEST_F(OpenDocuments, StartupFileLoadsWithCommentLinesBoundToTheApplication)
{
    fixture("probe.kivpat");
    AppBinding app;
    // The earlier binding is saved and compared, not assumed null, so the test holds whatever was
    // bound before it.
    t_object* before = gensym("//")->thing;
    EXPECT_EQ(startupfile("probe.kivpat", path_, KIV_FOURCC('J', 'S', 'O', 'N')), 1);
    ASSERT_EQ(probes_made().size(), 1u);
    // The probe noted the binding when it was made, which shows that the application was bound
    // during the load and not just around it.
    EXPECT_EQ(probes_made()[0].comment_binding, app.object());
    EXPECT_EQ(gensym("//")->thing, before);
    EXPECT_EQ(startupfile("absent.kivpat", path_, KIV_FOURCC('J', 'S', 'O', 'N')), 0);
    // The binding must also be as before when the file is missing and startupfile gives 0.
    EXPECT_EQ(gensym("//")->thing, before);
}

}  // namespace
