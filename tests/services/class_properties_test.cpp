// class_properties_test.cpp: properties that bundles declare in their
// property lists, read once per file, and the version check of externals
// that ship with the application.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/temp_tree.h"
#include "kiv/kernel.h"
#include "kiv/pathlists.h"
#include "object/class_properties.h"
#include "platform/plist.h"
#include "support/post_capture.h"

namespace {

// Bundles are written into a temporary tree, looked up by file name and folder id, and the answers
// compared with the property list's text. This function builds the list, make_bundle puts it where
// the lookup expects it, and value makes a symbol printable. Several tests rewrite a list after
// the first lookup, to show that a table is kept for the file and shared by its classes. Because
// of that caching, the tests that look properties up use bundle names of their own. Others go
// directly to the parser for cutting of long text and packing of versions, or compare bundle
// versions with the application's.
std::string plist(const std::string& version, const std::string& properties)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "<key>CFBundleExecutable</key><string>x</string>\n"
           "<key>CFBundleVersion</key><string>" + version + "</string>\n"
           "<key>WbtObjectProperties</key>\n<dict>\n" + properties + "</dict>\n"
           "<key>After</key><string>later</string>\n</dict>\n</plist>\n";
}

// A bundle NAME.kvo with that property list in a folder of the test's own.
std::string make_bundle(const TempTree& tree, const std::string& name, const std::string& text)
{
    // The folders are made from the outside in, before the file that goes into them.
    tree.folder(name + ".kvo");
    tree.folder(name + ".kvo/Contents");
    return tree.file(name + ".kvo/Contents/Info.plist", text);
}


// A null symbol becomes text, so a missing property can be compared and printed like any other
// answer.
std::string value(t_symbol* s) { return s ? s->name : "(null)"; }

TEST(ClassProperties, ABundleAnswersItsPropertiesAndIsReadOnce)
{
    TempTree tree;
    std::string info = make_bundle(
        tree, "xprops",
        plist("6.1.8", "<key>wbtexcludefromcollectives</key><string>yes</string>\n"
                       "<key>flag</key><true/>\n<key>colour</key><string>blue</string>\n"));
    short path = posix_folder_id(tree.root());
    ASSERT_NE(path, 0);
    t_symbol* file = gensym("xprops.kvo");
    EXPECT_EQ(value(classfilename_getproperty_forfile(file, path, gensym("wbtexcludefromcollectives"))), "yes");
    EXPECT_EQ(value(classfilename_getproperty_forfile(file, path, gensym("colour"))), "blue");
    // Only string values count as properties: flag is a boolean element and so has no answer.
    EXPECT_EQ(value(classfilename_getproperty_forfile(file, path, gensym("flag"))), "(null)");
    // After is a string too, but it sits in the outer dictionary, past the end of the properties.
    EXPECT_EQ(value(classfilename_getproperty_forfile(file, path, gensym("After"))), "(null)");
    // A changed file is not read again.
    tree.file("xprops.kvo/Contents/Info.plist", plist("6.1.8", "<key>colour</key><string>red</string>\n"));
    EXPECT_EQ(value(classfilename_getproperty_forfile(file, path, gensym("colour"))), "blue");
    (void)info;
}

TEST(ClassProperties, ABundleWithoutPropertiesAnswersNullAndIsNotReadAgain)
{
    TempTree tree;
    tree.folder("xbare.kvo");
    tree.folder("xbare.kvo/Contents");
    // This list has a version but no WbtObjectProperties key, so the first lookup finds nothing.
    tree.file("xbare.kvo/Contents/Info.plist",
              "<plist><dict><key>CFBundleVersion</key><string>1.0</string></dict></plist>");
    short path = posix_folder_id(tree.root());
    t_symbol* file = gensym("xbare.kvo");
    EXPECT_EQ(classfilename_getproperty_forfile(file, path, gensym("colour")), nullptr);
    // The property now exists on disk, yet the lookup below must still give null: the empty
    // outcome is remembered as well.
    make_bundle(tree, "xbare", plist("6.1.8", "<key>colour</key><string>red</string>\n"));
    EXPECT_EQ(classfilename_getproperty_forfile(file, path, gensym("colour")), nullptr);
    EXPECT_EQ(classfilename_getproperty_forfile(gensym("xnowhere.kvo"), 0, gensym("colour")), nullptr);
}

TEST(ClassProperties, LongKeysAndValuesAreCutOnACharacterBoundary)
{
    TempTree tree;
    std::string key(254, 'k');
    // The key is 254 + 2 = 256 bytes. Cutting at 255 would leave half a letter, so the whole
    // letter goes and 254 bytes remain.
    key += "\xc3\xa9";  // a two-byte letter across byte 255
    std::string val(510, 'v');
    // The same for the value: 510 + 2 = 512 bytes, with the letter on bytes 511 and 512, is cut
    // back to 510.
    val += "\xc3\xa9";
    std::string info = make_bundle(tree, "xlong", plist("1", "<key>" + key + "</key><string>" + val + "</string>\n"));
    std::vector<std::pair<std::string, std::string>> entries;
    ASSERT_TRUE(plist_stringdictionary(info, "WbtObjectProperties", &entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].first, std::string(254, 'k'));
    EXPECT_EQ(entries[0].second, std::string(510, 'v'));
}

TEST(ClassProperties, BundleVersionsPackIntoByteAndNibbles)
{
    struct Case {
        const char* text;
        uint32_t number;
    };
    // The first number takes the top byte and the next two a nibble each: 6.1.8 gives 6 << 24 | 1
    // << 20 | 8 << 16 = 0x06180000. A missing third number counts as 0. A part too large for its
    // place, such as 256 or 16, a fourth part or stray text makes the whole version 0.
    const Case cases[] = {
        {"6.1.8", 0x06180000}, {"6.2", 0x06200000}, {"255.15.15", 0xFFFF0000},
        {"256.0.0", 0},        {"6.16.0", 0},       {"6.1.16", 0},
        {"6.1.8.1", 0},        {"6.1b", 0},         {"", 0},
        {".1", 0},
    };
    TempTree tree;
    for (const Case& c : cases) {
        // The same path is rewritten for each case, so plist_bundleversion has to read the file
        // afresh every time.
        std::string info = tree.file("Info.plist", plist(c.text, ""));
        EXPECT_EQ(plist_bundleversion(info), c.number) << c.text;
    }
}

TEST(ClassProperties, FactoryExternalsAreCheckedAgainstTheApplicationsVersion)
{
    struct Case {
        const char* name;
        const char* version;
        const char* factory;
        short result;
        const char* report;
    };
    // The results follow from an application version of 6.1.8, which the reports also spell out;
    // both have to change with it. xnotfactory is older too, but without a yes for
    // wbtfactoryexternal it is not compared.
    const Case cases[] = {
        {"xsame", "6.1.8", "yes", 0, nullptr},
        {"xnewer", "6.2.0", "yes", 1,
         "You are using a newer version of 'xnewer' (6.2.0) than was shipped with Kiv 6.1.8."},
        {"xolder", "6.1.7", "yes", -1,
         "You are using an older version of 'xolder' (6.1.7) than was shipped with Kiv 6.1.8."},
        {"xnotfactory", "6.1.7", "no", 0, nullptr},
    };
    TempTree tree;
    short path = posix_folder_id(tree.root());
    for (const Case& c : cases) {
        make_bundle(tree, c.name,
                    plist(c.version, std::string("<key>wbtfactoryexternal</key><string>") + c.factory +
                                         "</string>\n"));
        // A capture for each case keeps the line counts below from including an earlier bundle's
        // posts.
        PostCapture posts;
        std::string file = std::string(c.name) + ".kvo";
        EXPECT_EQ(classfilename_verify_version(file.c_str(), path, c.name, 1), c.result) << c.name;
        if (c.report) {
            // This has to stop the test on a wrong count, since the next lines index into the
            // posts.
            ASSERT_EQ(posts.lines().size(), 2u) << c.name;
            EXPECT_EQ(posts.lines()[0].text, c.report);
            EXPECT_EQ(posts.lines()[0].kind, 3);
            EXPECT_EQ(posts.lines()[1].text, "Please verify your installation and your search paths.");
        } else {
            EXPECT_TRUE(posts.lines().empty()) << c.name;
        }
    }
    PostCapture quiet;
    // With the last argument 0 the verdict stays -1 but nothing is posted. The bundle is the one
    // the loop left in the tree.
    EXPECT_EQ(classfilename_verify_version("xolder.kvo", path, "xolder", 0), -1);
    EXPECT_TRUE(quiet.lines().empty());
    // With folder id 0 the bundle is not found, and that counts as no difference rather than as an
    // older version.
    EXPECT_EQ(classfilename_verify_version("xolder.kvo", 0, "xolder", 1), 0);
}

TEST(ClassProperties, ClassesOfOneFileShareItsTable)
{
    TempTree tree;
    make_bundle(tree, "xshared", plist("6.1.8", "<key>colour</key><string>green</string>\n"));
    short path = posix_folder_id(tree.root());
    t_class* one = class_new("xshared_one", nullptr, nullptr, (long)sizeof(t_object), nullptr, 0);
    t_class* two = class_new("xshared_two", nullptr, nullptr, (long)sizeof(t_object), nullptr, 0);
    for (t_class* c : {one, two}) {
        // File name and folder together lead a class to its bundle, so both are set before the
        // first property is asked for.
        c->c_filename = gensym("xshared.kvo");
        class_setpath(c, path);
    }
    EXPECT_EQ(value(class_getproperty(one, gensym("colour"))), "green");
    // The rewrite falls between the two lookups: if the second class read the file itself, it
    // would answer red.
    make_bundle(tree, "xshared", plist("6.1.8", "<key>colour</key><string>red</string>\n"));
    EXPECT_EQ(value(class_getproperty(two, gensym("colour"))), "green");
    class_free(one);
    class_free(two);
}

}  // namespace
