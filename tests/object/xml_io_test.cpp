// xml_io_test.cpp: reading XML into the tree, writing it in the plain and
// reference-page layouts, character sets, and outside input that must be
// refused: malformed text, entity expansion, external entities, deep
// nesting, invalid UTF-8 and oversized documents.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "files/temp_tree.h"
#include "kiv/kernel.h"
#include "kiv/xmltree.h"
#include "object/xmltree_internal.h"
#include "support/file_size_limit.h"
#include "support/post_capture.h"

namespace {

t_symbol* sym(const char* s) { return gensym(s); }

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string, not an error.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Owns one document for the length of a test. Its parse passes the length along with the data, so
// the text is measured by its size and not by a terminator.
struct Doc {
    t_xmltree_document* doc =
        (t_xmltree_document*)object_new(gensym("nobox"), gensym("xmltree_document"));
    ~Doc() { object_free(doc); }
    long parse(const std::string& text)
    {
        return xmltree_document_read_frombuffer(doc, text.data(), (long)text.size());
    }
};

// Calls a read or write function the way a message would, with the file name as its single symbol
// atom. The selector is null.
t_kiv_err with_name(t_kiv_err (*fn)(t_xmltree_document*, t_symbol*, long, t_atom*),
                    t_xmltree_document* d, const std::string& file)
{
    t_atom a;
    atom_setsym(&a, gensym(file.c_str()));
    return fn(d, nullptr, 1, &a);
}

// Writes the document to a temporary folder and returns the bytes. The result of the write is not
// checked here, so a failure shows up as an empty string in the caller's comparison.
std::string written(t_xmltree_document* d, bool refpage)
{
    TempTree tree;
    std::string file = tree.path("out.xml");
    with_name(refpage ? xmltree_document_write_refpage : xmltree_document_write, d, file);
    return slurp(file);
}

TEST(XmlFiles, AReferencePageWritesOutAsTheExpectedFiles)
{
    Doc d;
    PostCapture posts;
    EXPECT_EQ(with_name(xmltree_document_read, d.doc, KIV_FIXTURES_DIR "/xml/refpage.xml"), 0);
    EXPECT_TRUE(posts.texts().empty());
    EXPECT_EQ(d.doc->header, 1);
    // Just the last part of the path is kept as the file name.
    EXPECT_STREQ(d.doc->filename->name, "refpage.xml");
    EXPECT_EQ(written(d.doc, false), slurp(KIV_FIXTURES_DIR "/xml/refpage_plain.xml"));
    std::string page = written(d.doc, true);
    EXPECT_EQ(page, slurp(KIV_FIXTURES_DIR "/xml/refpage_refpage.xml"));
    // In the reference-page layout an inline element stays within its line of text instead of
    // getting lines of its own.
    EXPECT_NE(page.find("\t\tsee <b>this</b>, too\n"), std::string::npos);
}

TEST(XmlFiles, AnIsoLatinDeclarationIsKeptAndTheTextConverted)
{
    Doc d;
    EXPECT_EQ(with_name(xmltree_document_read, d.doc, KIV_FIXTURES_DIR "/xml/latin1.xml"), 0);
    EXPECT_EQ(d.doc->header, 1);
    EXPECT_STREQ(d.doc->encoding->name, "iso-8859-1");
    auto* name = d.doc->node.firstchild->firstchild;
    auto* text = (t_xmltree_charnode*)name->firstchild;
    // The tree holds UTF-8, where the accented letter is the two bytes c3 a9. The literal is split
    // because a following "e" would be read as part of the hex escape.
    EXPECT_STREQ(text->text, "Ren\xc3\xa9" "e");
    std::string out = written(d.doc, false);
    // On writing, the letter goes back to the single byte e9 that the kept declaration calls for.
    EXPECT_EQ(out, "<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\n\n"
                   "<names>\n\t<name>\n\t\tRen\xe9" "e\n\t</name>\n</names>\n");

    Doc plain;
    EXPECT_EQ(plain.parse("<?xml version=\"1.0\"?><a/>"), 0);
    // A declaration with nothing but a version leaves header at 0, and the encoding falls back to
    // utf-8.
    EXPECT_EQ(plain.doc->header, 0);
    EXPECT_STREQ(plain.doc->encoding->name, "utf-8");
}

TEST(XmlFiles, CdataAndCommentsThatCouldEndEarlyReadBackClean)
{
    Doc d;
    // The nodes are built by hand, because parsed input could not hold "]]>" in one CDATA section
    // or "--" in a comment.
    t_xmltree_node* root = &xmltree_document_createelement(d.doc, sym("r"))->node;
    xmltree_node_appendchild(&d.doc->node, root);
    xmltree_node_appendchild(root, &xmltree_document_createcdatasection(d.doc, "a]]>b")->node);
    xmltree_node_appendchild(root, &xmltree_document_createcomment(d.doc, "x--y-")->node);
    std::string out = written(d.doc, false);
    Doc back;
    PostCapture posts;
    ASSERT_EQ(back.parse(out), 0) << out;
    EXPECT_TRUE(posts.texts().empty());
    std::string cdata, comment;
    for (t_xmltree_node* c = back.doc->node.firstchild->firstchild; c; c = c->nextsibling) {
        // The pieces are joined because "]]>" cannot stand inside one section: the text may come
        // back as several nodes.
        if (c->type == sym("cdata"))
            cdata += ((t_xmltree_charnode*)c)->text;
        if (c->type == sym("comment"))
            comment = ((t_xmltree_charnode*)c)->text;
    }
    EXPECT_EQ(cdata, "a]]>b");
    // XML forbids "--" inside a comment and a hyphen right before its end, so a blank follows each
    // hyphen: "x--y-" becomes "x- -y- ".
    EXPECT_EQ(comment, "x- -y- ");
}

TEST(XmlFiles, TextInPiecesIsOneNodeAndIsWrittenLineByLine)
{
    Doc d;
    ASSERT_EQ(d.parse("<a><b>  a\n\n   b  </b><c/><t>1 &lt; 2 &amp; x</t><s>.</s></a>"), 0);
    t_xmltree_node* t = d.doc->node.firstchild->firstchild->nextsibling->nextsibling;
    // The entities can make the parser deliver the text in pieces; a first child that is also the
    // last shows they were merged into one node.
    EXPECT_EQ(t->firstchild, t->lastchild);
    EXPECT_STREQ(((t_xmltree_charnode*)t->firstchild)->text, "1 < 2 & x");
    // Each line of text is trimmed and blank lines are dropped, so "  a\n\n   b  " gives the two
    // lines a and b. The characters < and & are escaped again.
    EXPECT_EQ(written(d.doc, false), "<a>\n\t<b>\n\t\ta\n\t\tb\n\t</b>\n\t<c />\n"
                                     "\t<t>\n\t\t1 &lt; 2 &amp; x\n\t</t>\n\t<s>\n\t\t.\n\t</s>\n</a>\n");
    EXPECT_NE(written(d.doc, true).find("\t<s>\n\t\t.\n\t</s>\n"), std::string::npos);
}

struct WritePlace {
    const char* what;
    std::string file;
    bool opens;  // the file is made, whatever becomes of the writing
    bool fails;
};

TEST(XmlFiles, AWriteThatCannotBeDoneIsReportedAsAFailure)
{
    TempTree tree;
    const WritePlace cases[] = {
        {"a writable folder", tree.path("out.xml"), true, false},
        {"a missing folder", tree.path("none/out.xml"), false, true},
        {"a folder in the file's place", tree.folder("taken.xml"), false, true},
        {"a full disk", "/dev/full", true, true},
    };
    Doc d;
    ASSERT_EQ(d.parse("<a><b>text</b></a>"), 0);
    // Both layouts must behave alike; even the message is the same, as it names
    // xmltree_document_write for either.
    for (auto fn : {xmltree_document_write, xmltree_document_write_refpage})
        for (const auto& c : cases) {
            PostCapture posts;
            const t_kiv_err err = with_name(fn, d.doc, c.file);
            EXPECT_EQ(err != 0, c.fails) << c.what << ": " << err;
            std::vector<std::string> said;
            // A message is expected just when the file cannot be opened. "/dev/full" opens and
            // then refuses the data, so that failure is seen in the result alone.
            if (!c.opens)
                said.push_back("xmltree_document_write: could not open file " + c.file);
            EXPECT_EQ(posts.texts(), said) << c.what;
        }
}

// A document cut short by a full disk leaves the old one where it was, and
// nothing beside it.
TEST(XmlFiles, AWriteCutShortKeepsTheOldDocument)
{
    TempTree tree;
    const std::string file = tree.file("doc.xml", "<old />");
    std::string big = "<a>";
    // Each element takes at least 13 bytes, so the document is over 50,000 bytes and must run into
    // the 4096 limit below.
    for (int i = 0; i < 4000; i++)
        big += "<b>text " + std::to_string(i) + "</b>";
    big += "</a>";
    Doc d;
    ASSERT_EQ(d.parse(big.c_str()), 0);
    t_kiv_err err = 0;
    {
        PostCapture posts;
        // The inner block destroys the limit and the capture before the checks run, so they affect
        // nothing but the write.
        FileSizeLimit full(4096);
        err = with_name(xmltree_document_write, d.doc, file);
    }
    EXPECT_NE(err, 0);
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "<old />");
    int entries = 0;
    // Counts files and links, so a partly written file left beside doc.xml would make the count 2.
    for (const auto& e : std::filesystem::directory_iterator(tree.root()))
        entries += e.is_regular_file() || e.is_symlink();
    EXPECT_EQ(entries, 1);
}

TEST(XmlFiles, ThePrintPostsOneLinePerElement)
{
    Doc d;
    ASSERT_EQ(d.parse("<a k=\"v\"><b/>hi</a>"), 0);
    PostCapture posts;
    xmltree_document_print(d.doc);
    // An element with children gets an opening and a closing line, its children are indented by
    // four blanks, and a text node is shown without its content.
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{"<a k=\"v\">", "    <b />", "    <text />",
                                                       "</a>"}));
}

TEST(XmlFiles, TextSlurpGathersTextNodesWithSingleBlanks)
{
    Doc d;
    ASSERT_EQ(d.parse("<a>one \"two\"\n\t three<b/>four</a>"), 0);
    char buffer[64];
    t_xml_textcollector c = {buffer, sizeof buffer, 0};
    linklist_funall(d.doc->node.firstchild->children, (t_itemfn)xml_textslurp, &c);
    // Each run of white space becomes one blank, double quotes become single ones, and a blank
    // separates the text on either side of the empty element.
    EXPECT_STREQ(buffer, "one 'two' three four");
}

std::string deep(long levels)
{
    std::string s;
    for (long i = 0; i < levels; i++)
        s += "<a>";
    for (long i = 0; i < levels; i++)
        s += "</a>";
    return s;
}

TEST(XmlFiles, BadInputIsRefusedWithItsOffsetLineAndReason)
{
    TempTree tree;
    // The file really exists, so a parser that followed the external entity would have something
    // to read and could repeat it in the messages.
    std::string secret = tree.file("secret.txt", "TOP-SECRET-CONTENT");
    // In the amplification case each of four levels repeats the one before it 16 times, so the
    // three uses of v stand for 3 * 65536 = 196608 copies of x from a very short input.
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"malformed", "<a>\n<b></a>", "mismatched tag"},
        {"amplification",
         "<!DOCTYPE a [<!ENTITY x \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\">"
         "<!ENTITY y \"&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;\">"
         "<!ENTITY z \"&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;\">"
         "<!ENTITY w \"&z;&z;&z;&z;&z;&z;&z;&z;&z;&z;&z;&z;&z;&z;&z;&z;\">"
         "<!ENTITY v \"&w;&w;&w;&w;&w;&w;&w;&w;&w;&w;&w;&w;&w;&w;&w;&w;\">]><a>&v;&v;&v;</a>",
         "amplification"},
        {"external entity",
         "<!DOCTYPE a [<!ENTITY e SYSTEM \"file://" + secret + "\">]><a>&e;</a>",
         "external entity e is not read"},
        {"deep", deep(100000), "elements nested deeper than 1024"},
        {"invalid utf-8", "<a>\xc3\x28</a>", "not well-formed"},
    };
    for (const Case& c : cases) {
        Doc d;
        PostCapture posts;
        EXPECT_EQ(d.parse(c.text), -1) << c.name;
        std::vector<std::string> lines = posts.texts();
        // This must be an ASSERT, since both lines are indexed below.
        ASSERT_EQ(lines.size(), 2u) << c.name;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(lines[0].rfind("xmltree_document: error reading buffer at byte offset ", 0), 0u)
            << lines[0];
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << c.name << ": " << lines[0];
        EXPECT_EQ(lines[1].rfind("line (", 0), 0u) << lines[1];
        for (const std::string& l : lines)
            EXPECT_EQ(l.find("TOP-SECRET"), std::string::npos) << l;
    }
}

TEST(XmlFiles, TheErrorNamesTheLineAndShowsIt)
{
    Doc d;
    PostCapture posts;
    // The first two lines take 8 bytes and "</" two more, so offset 10 is the name in the closing
    // tag. The line is shown from there on, as "a>".
    EXPECT_EQ(d.parse("<a>\n<b>\n</a>\n"), -1);
    EXPECT_EQ(posts.texts(),
              (std::vector<std::string>{
                  "xmltree_document: error reading buffer at byte offset 10 / mismatched tag",
                  "line (3): a>"}));
}

TEST(XmlFiles, AnOversizedDocumentIsRefusedBeforeParsing)
{
    Doc d;
    PostCapture posts;
    // One byte over the limit is the smallest size that must be refused.
    std::string big((size_t)kXmlMaxBytes + 1, ' ');
    EXPECT_EQ(d.parse(big), -1);
    ASSERT_FALSE(posts.texts().empty());
    EXPECT_NE(posts.texts()[0].find("document larger than"), std::string::npos);

    TempTree tree;
    std::string path = tree.path("huge.xml");
    {
        std::ofstream out(path, std::ios::binary);
        // Seeking past the end and writing one byte makes a file of kXmlMaxBytes + 17 bytes
        // without producing all its content. The block closes it before it is read.
        out.seekp(kXmlMaxBytes + 16);
        out.put('\n');
    }
    posts.clear();
    EXPECT_EQ(with_name(xmltree_document_read, d.doc, path), -1);
    // A single message, with no offset or line after it, shows that the size was refused before
    // any parsing.
    ASSERT_EQ(posts.texts().size(), 1u);
    EXPECT_NE(posts.texts()[0].find("document larger than"), std::string::npos);
}

}  // namespace
