// patcher_files_test.cpp: a patcher's file name, window title, file suffix
// and the order test of dictionary keys.

#include <string>

#include <gtest/gtest.h>

#include "kiv/kernel.h"
#include "kiv/attr_access.h"
#include "kiv/jpatcher_accessors.h"
#include "patcher/patcher_internal.h"
#include "patcher/test_patcher.h"

extern "C" {
// Declared by hand with C linkage. The linker does not compare parameter types, so these lines
// must be kept in step with the definitions.
void jpatcher_extension(t_object* p, char* buffer, long size);
t_symbol* jpatcher_get_windowtitle(t_object* p, long* fromtitle);
long jpatcher_string_cmpfn(const char* a, const char* b);
}

TEST(PatcherFiles, AnUnsavedPatcherIsNamedByItsTitle)
{
    TestPatcher p;
    // With neither file nor title the result is an empty symbol, not null.
    EXPECT_STREQ(jpatcher_getfilename(p.obj)->name, "");
    jpatcher_settitle(p.obj, gensym("t"));
    EXPECT_STREQ(object_attr_getsym(p.obj, gensym("filename"))->name, "t");
    long fromtitle = 0;
    EXPECT_STREQ(jpatcher_get_windowtitle(p.obj, &fromtitle)->name, "t");
    EXPECT_EQ(fromtitle, 1);
    // Once a file name is set it wins over the title.
    p->filename = gensym("saved.kivpat");
    EXPECT_STREQ(object_attr_getsym(p.obj, gensym("filename"))->name, "saved.kivpat");
    p->filename = nullptr;
}

TEST(PatcherFiles, ExtensionNeedsRoomForItsTerminator)
{
    // ".kivpat" has 7 characters and needs 8 bytes with its terminator. In 7 bytes the buffer is
    // emptied rather than given a cut suffix.
    char seven[7] = "xxxxxx";
    jpatcher_extension(nullptr, seven, sizeof seven);
    EXPECT_STREQ(seven, "");
    char eight[8] = "";
    jpatcher_extension(nullptr, eight, sizeof eight);
    EXPECT_STREQ(eight, ".kivpat");
}

TEST(PatcherFiles, StringOrderPutsPrefixesFirst)
{
    struct Case {
        const char* a;
        const char* b;
        // 1 when a may stand before b, equal strings included; this is not the sign strcmp
        // returns.
        long inorder;
    };
    const Case cases[] = {
        {"obj-1", "obj-2", 1}, {"obj-2", "obj-1", 0}, {"obj", "obj-1", 1},
        {"obj-1", "obj", 0},   {"same", "same", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jpatcher_string_cmpfn(c.a, c.b), c.inorder) << c.a << " " << c.b;
}
