// refpage_reader_test.cpp: reference pages read into class-info
// dictionaries, the texts taken from their elements, edits merged over a
// generated page, and pages that must not be read at all.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docs/refpage.h"
#include "docs/refpage_fixture.h"
#include "kiv/kernel.h"
#include "object/dictionary_internal.h"
#include "support/post_capture.h"

namespace {

// The one fixture folder for the whole file. The search path is set up from it, and helpers that
// open a fixture directly build the full name as this folder, a slash and the file name.
const std::string kFolder = refpage_fixtures();

// The value under a path of keys ("attributes/shown/digest") as text:
// "<absent>" when a key is missing, "<dictionary>" for a dictionary.
std::string value_at(t_dictionary* d, const std::string& path)
{
    // The part of the path still to be walked. For "attributes/shown/digest" the turns look up
    // "attributes", then "shown", then "digest"; the last has no slash after it, so its value is
    // turned into text and returned.
    std::string rest = path;
    while (d) {
        size_t slash = rest.find('/');
        // When no slash is left, substr(0, npos) takes the whole remainder, so the last key needs
        // no case of its own.
        t_symbol* key = gensym(rest.substr(0, slash).c_str());
        // Tested at each level, so a key missing anywhere along the path reads "<absent>". An
        // entry that exists but can't be entered reads "<not a dictionary>", which keeps the two
        // failures apart in a test's output.
        if (!dictionary_hasentry(d, key))
            return "<absent>";
        if (slash == std::string::npos) {
            if (dictionary_entryisdictionary(d, key))
                return "<dictionary>";
            long ac = 0;
            t_atom* av = nullptr;
            dictionary_getatoms(d, key, &ac, &av);
            // Strings are answered before the loop over the atoms, because that loop takes an
            // object atom to be an atom array. They also come back whole, whatever their length.
            const char* str = nullptr;
            if (dictionary_entryisstring(d, key) &&
                dictionary_getstring(d, key, &str) == 0 && str)
                return str;
            std::string out;
            for (long i = 0; i < ac; i++) {
                // A piece holds 255 characters and its terminator; snprintf cuts what is longer,
                // so a long symbol or list of names is compared by its beginning only.
                char piece[256];
                // Long, symbol and object atoms have a form of their own. Another type, a float
                // for instance, prints as "?" and so can't match an expected number.
                if (av[i].type == A_LONG)
                    snprintf(piece, sizeof piece, "%lld", (long long)av[i].value.w_long);
                else if (av[i].type == A_SYM)
                    snprintf(piece, sizeof piece, "%s", av[i].value.w_sym->name);
                else if (av[i].type == A_OBJ) {
                    // An array of module names.
                    long n = 0;
                    t_atom* items = nullptr;
                    atomarray_getatoms((t_atomarray*)av[i].value.w_obj, &n, &items);
                    std::string list;
                    // Names inside an array are joined by "|", while separate atoms are joined by
                    // a blank: an array of "core" and "extras" would read "core|extras", two
                    // symbol atoms "core extras".
                    for (long j = 0; j < n; j++)
                        list += (j ? "|" : "") + std::string(atom_getsym(items + j)->name);
                    snprintf(piece, sizeof piece, "%s", list.c_str());
                } else
                    snprintf(piece, sizeof piece, "?");
                out += (i ? " " : "") + std::string(piece);
            }
            return out;
        }
        t_dictionary* sub = nullptr;
        // A nonzero result or a null dictionary ends the walk, so d is never null after a step
        // down. Nothing is released on the way; callers free only the page's top dictionary.
        if (dictionary_getdictionary(d, key, (t_object**)&sub) || !sub)
            return "<not a dictionary>";
        d = sub;
        rest = rest.substr(slash + 1);
    }
    // Reached only when the caller passed a null dictionary, since the loop otherwise ends by
    // returning.
    return "<no page>";
}

// Lists the keys of one dictionary in the order it gives them. An empty path means d itself;
// otherwise the path is a single key and isn't split at slashes as in value_at. An entry that
// can't be had as a dictionary gives an empty vector.
std::vector<std::string> keys_of(t_dictionary* d, const std::string& path)
{
    t_dictionary* sub = d;
    if (!path.empty() && dictionary_getdictionary(d, gensym(path.c_str()), (t_object**)&sub))
        return {};
    std::vector<std::string> out;
    long n = 0;
    t_symbol** keys = nullptr;
    // The ordered variant matters to the sorting test, which compares whole sequences and would
    // say nothing about order if the keys came in some other arrangement.
    dictionary_getkeys_ordered(sub, &n, &keys);
    for (long i = 0; i < n; i++)
        out.push_back(keys[i]->name);
    // The names have been copied into strings by now, so the key array can go before the result is
    // returned.
    dictionary_freekeys(sub, n, keys);
    return out;
}

// Puts the fixture folder on the search path for the length of one test, so that a page can be
// asked for by class name alone. The tests of the other two suites read buffers or name their
// files in full and do without it.
class RefpageReading : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a folder that can't be
        // added is reported once here and not as a row of missing pages.
        ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, kFolder.c_str(), 0, 0), 0);
    }
    void TearDown() override { path_removenamed(0, kFolder.c_str()); }
};

// One look-up: the class whose page is read, a path for value_at and the text it must give. The
// merge test reuses the type with an empty page, as it already holds its dictionary.
struct PageValue {
    const char* page;
    const char* path;
    const char* expected;
};

TEST_F(RefpageReading, PagesGiveTheirClassInfo)
{
    // Rows expecting "<absent>" guard against too much being read. "boxonly" must be missing from
    // probe but present under jbox, and "methods/bang" of brx.probe must exist as a dictionary
    // although it has no digest. In "set", the arguments run from 0 to 3 across the group, so key
    // 4 must not exist.
    const PageValue cases[] = {
        {"probe", "wbtobject", "probe"},
        {"probe", "module", "core extras"},
        {"probe", "category", "Data"},
        // The placeholder is no text at all.
        {"probe", "digest", "<absent>"},
        // A comma after a blank takes the blank's place; a line break and the
        // indentation after it become one space.
        {"probe", "description", "Commas stay,after words and lines join. metro ticks."},
        {"probe", "description_xml",
         "<description>Commas stay ,after words and lines join. <o>metro</o> ticks."
         "</description> "},
        {"probe", "objargs/OBJARG_NAME", "<absent>"},
        {"probe", "objargs/rate/type", "unknown"},
        {"probe", "objargs/rate/optional", "1"},
        {"probe", "objargs/rate/fullname", "rate"},
        {"probe", "objargs/rate/digest", "how often"},
        {"probe", "methods/set/inlet", "0"},
        {"probe", "methods/set/digest", "sets the value"},
        // Arguments of a group are numbered on from the ones before it.
        {"probe", "methods/set/args/0/name", "first"},
        {"probe", "methods/set/args/1/type", "float"},
        {"probe", "methods/set/args/2/name", "third"},
        {"probe", "methods/set/args/2/optional", "1"},
        {"probe", "methods/set/args/3/name", "fourth"},
        {"probe", "methods/set/args/4", "<absent>"},
        {"probe", "attributes/hidden", "<absent>"},
        {"probe", "attributes/boxonly", "<absent>"},
        {"probe", "attributes/shown/digest", "listed"},
        {"probe", "attributes/shown/style", "onoff"},
        {"probe", "attributes/shown/get", "1"},
        {"probe", "attributes/shown/set", "0"},
        {"probe", "attributes/shown/type", "float"},
        {"probe", "seealsos/metro", "0"},
        {"jbox", "attributes/boxonly/digest", "only for boxes"},
        // The family's shared pages document what a page only names.
        {"brx.probe", "methods/outputmatrix/digest", "Output the matrix"},
        {"brx.probe", "methods/bang", "<dictionary>"},
        {"brx.probe", "methods/bang/digest", "<absent>"},
        {"brx.probe", "attributes/out2_planecount/digest", "Planes of a matrix"},
        {"brx.probe", "attributes/adapt/digest", "Adapt to the input"},
        {"brx.probe", "attributes/unfiled/digest", "<absent>"},
    };
    for (const auto& c : cases) {
        // The page is read again for each row and the caller owns the dictionary it gets, hence
        // the object_free at the end of each turn.
        t_dictionary* d = object_refpage_getdictionary(gensym(c.page));
        // A page that doesn't load ends the test, while a wrong value is only recorded and the
        // later rows still run.
        ASSERT_NE(d, nullptr) << c.page;
        EXPECT_EQ(value_at(d, c.path), c.expected) << c.page << " " << c.path;
        object_free(d);
    }
}

TEST_F(RefpageReading, SharedEntriesAreSortedByName)
{
    t_dictionary* d = object_refpage_getdictionary(gensym("brx.probe"));
    ASSERT_NE(d, nullptr);
    // Comparing whole vectors checks the order and also that no further key slipped in. "bang" and
    // "unfiled", which have no digest, still take their places in the sorting.
    EXPECT_EQ(keys_of(d, "methods"), (std::vector<std::string>{"bang", "outputmatrix"}));
    EXPECT_EQ(keys_of(d, "attributes"),
              (std::vector<std::string>{"adapt", "out2_planecount", "unfiled"}));
    object_free(d);
}

TEST_F(RefpageReading, MissingPagesAndPagesWithoutRootGiveNothing)
{
    PostCapture posts;
    EXPECT_EQ(object_refpage_getdictionary(gensym("nosuchclass")), nullptr);
    // Well-formed XML, so it is the root's name, not a parse error, that leaves nothing to read.
    const char other[] = "<?xml version=\"1.0\"?><notapage name=\"x\" />";
    // sizeof counts the literal's terminating zero; one less passes the mark-up alone.
    EXPECT_EQ(object_refpage_getdictionary_frombuffer(other, (long)sizeof other - 1), nullptr);
}

// The text is a std::string because the cases are built at run time: read from a file, joined with
// a path or generated.
struct BadPage {
    const char* what;
    std::string text;
};

// nested(2) gives a wbtobject holding <p><p></p></p>. Each tag is closed, so the page is
// well-formed at any depth and only the depth can be the reason to refuse it.
std::string nested(long depth)
{
    std::string s = "<wbtobject name=\"deep\">";
    for (long i = 0; i < depth; i++)
        s += "<p>";
    for (long i = 0; i < depth; i++)
        s += "</p>";
    return s + "</wbtobject>";
}

TEST_F(RefpageReading, PagesThatMustNotBeReadGiveAnErrorAndNothing)
{
    // Names the fixture page of probe, so that an entity which did get resolved would have real
    // content to bring into the digest.
    const std::string local = kFolder + "/probe.kivref.xml";
    // The nested page has 100000 levels at seven bytes each, about 700 KB. In the last row the
    // byte C3 opens a two-byte UTF-8 sequence, but 28 is no continuation byte, so the sequence is
    // broken although the rest of the page is well-formed.
    const BadPage cases[] = {
        {"a document type", file_text(kFolder + "/doctype.kivref.xml")},
        {"an external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE wbtobject [<!ENTITY local SYSTEM \"file://" + local +
             "\">]><wbtobject name=\"x\"><digest>&local;</digest></wbtobject>"},
        {"deep nesting", nested(100000)},
        {"invalid UTF-8", "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                          "<wbtobject name=\"x\"><digest>bad \xC3\x28 byte</digest></wbtobject>"},
    };
    for (const auto& c : cases) {
        // A fresh capture in each turn makes texts()[0] the first message of this case and not one
        // left by the case before.
        PostCapture posts;
        t_dictionary* d =
            object_refpage_getdictionary_frombuffer(c.text.data(), (long)c.text.size());
        EXPECT_EQ(d, nullptr) << c.what;
        // The check above doesn't stop the test, so a dictionary that came back against
        // expectation is still released.
        if (d)
            object_free(d);
        // Must be fatal: the next check indexes the first message, which an empty list doesn't
        // have.
        ASSERT_FALSE(posts.texts().empty()) << c.what;
        EXPECT_NE(posts.texts()[0].find("error reading buffer"), std::string::npos)
            << c.what << ": " << posts.texts()[0];
    }
    // From a file on the search path too.
    PostCapture posts;
    // The same document type as in the first row, now found by class name. Here the first message
    // has to give the reason itself, not just say that reading failed.
    EXPECT_EQ(object_refpage_getdictionary(gensym("doctype")), nullptr);
    ASSERT_FALSE(posts.texts().empty());
    EXPECT_NE(posts.texts()[0].find("document type declarations are not read"),
              std::string::npos)
        << posts.texts()[0];
}

// One element, how its text is asked for and the result. With raw 0 tags are dropped and entities
// come out as characters; with raw 1 the element is written back with its tags, attributes and
// escapes.
struct TextCase {
    const char* element;  // mark-up of one element
    long raw;
    const char* expected;  // null: no text
};

TEST(RefpageText, ElementsGiveTheirPlainOrMarkupText)
{
    // The placeholder anywhere in the text counts as no text, even between other words and with
    // raw set. In "a\t\tb ,c" the two tabs shrink to one blank and the blank before the comma
    // goes, giving "a b,c". Each <p> adds two line breaks, the last one included. In mark-up form
    // a blank follows each closing or self-closed tag, and comments vanish.
    const TextCase cases[] = {
        {"<digest>TEXT_HERE</digest>", 0, nullptr},
        {"<digest>   </digest>", 0, nullptr},
        {"<digest>a TEXT_HERE b</digest>", 1, nullptr},
        {"<description>one<br/>two</description>", 0, "one\ntwo"},
        {"<description><p>first</p><p>second</p></description>", 0, "first\n\nsecond\n\n"},
        {"<description>a\t\tb ,c</description>", 0, "a b,c"},
        {"<description>see <o>metro</o></description>", 0, "see metro"},
        {"<description />", 1, nullptr},
        {"<description>  a &amp; b &lt; c  </description>", 1,
         "<description>a &amp; b &lt; c </description> "},
        {"<description>x<br/></description>", 1, "<description>x<br /> </description> "},
        {"<description>x<!-- a note -->y</description>", 1, "<description>xy</description> "},
        // A quote in a value would end it early and let the page add
        // attributes or elements of its own.
        {"<description><link type=\"refpage\" name=\"a&quot; onclick=&quot;x\">t</link>"
         "</description>",
         1,
         "<description><link type=\"refpage\" name=\"a&quot; onclick=&quot;x\">t</link> "
         "</description> "},
        {"<description><b title=\"&lt;i&gt;&amp;\">t</b></description>", 1,
         "<description><b title=\"&lt;i&gt;&amp;\">t</b> </description> "},
    };
    for (const auto& c : cases) {
        t_xmltree_document* doc = new_document();
        ASSERT_EQ(xmltree_document_read_frombuffer(doc, c.element, (long)strlen(c.element)), 0)
            << c.element;
        // The fragment is parsed as a whole document, so the element under test is the first child
        // of the document node.
        auto* e = (t_xmltree_element*)doc->node.firstchild;
        // Starts at a value no real length can have, so a length that was never set fails the size
        // check below.
        long length = -1;
        char* text = object_refpage_xmltree_text_fromelement(e, &length, c.raw);
        if (!c.expected) {
            EXPECT_EQ(text, nullptr) << c.element;
        } else {
            ASSERT_NE(text, nullptr) << c.element;
            EXPECT_STREQ(text, c.expected) << c.element;
            // The block is as large as the length pass bounds it.
            EXPECT_GE(length, (long)strlen(text) + 1) << c.element;
        }
        // The text is a block of its own that the caller frees with sysmem_freeptr, not
        // object_free. Rows without text come here with null.
        sysmem_freeptr(text);
        object_free(doc);
    }
}

TEST(RefpageText, MarkupTextReadsBackAsTheSameMarkup)
{
    // The title stands in single quotes and contains double ones, while the writer puts values in
    // double quotes. The inner quotes must therefore be escaped, or the text written first
    // couldn't be parsed again.
    const char page[] =
        "<description>Less &lt; more &amp; <b title='say \"hi\" &amp; &lt;go&gt;'>bold</b>"
        "</description>";
    t_xmltree_document* doc = new_document();
    ASSERT_EQ(xmltree_document_read_frombuffer(doc, page, (long)sizeof page - 1), 0);
    long length = 0;
    char* once = object_refpage_xmltree_text_fromelement(
        (t_xmltree_element*)doc->node.firstchild, &length, 1);
    ASSERT_NE(once, nullptr);
    t_xmltree_document* again = new_document();
    ASSERT_EQ(xmltree_document_read_frombuffer(again, once, (long)strlen(once)), 0) << once;
    auto* d = again->node.firstchild;
    ASSERT_NE(d, nullptr);
    // The text "Less < more & " is the first child and <b> its next sibling. Had an escape been
    // lost, the tree would have another shape here.
    ASSERT_EQ(d->firstchild->nextsibling->name, gensym("b")) << once;
    // Exactly one attribute: a title cut short at its inner quote would leave the rest of the
    // value to be read as something else.
    EXPECT_EQ(linklist_getsize(d->firstchild->nextsibling->attributes), 1);
    char* twice = object_refpage_xmltree_text_fromelement((t_xmltree_element*)d, &length, 1);
    // Writing, reading and writing again must change nothing, the blanks after the closing tags
    // included.
    EXPECT_STREQ(once, twice);
    sysmem_freeptr(once);
    sysmem_freeptr(twice);
    object_free(again);
    object_free(doc);
}

TEST(RefpageText, SearchTextSkipsListsAndTakesTheTitle)
{
    // The expected texts follow from this page: the empty title gives way to the name "probe", the
    // line break, tab and blank in the digest become one blank, the inlet list is left out, and
    // the method's name and digest are taken.
    const char page[] =
        "<wbtobject name=\"probe\" title=\"\"><digest>Counts\n\t things</digest>"
        "<inletlist><inlet id=\"0\"><digest>hidden</digest></inlet></inletlist>"
        "<methodlist><method name=\"bang\"><digest>once</digest></method></methodlist>"
        "</wbtobject>";
    t_xmltree_document* doc = new_document();
    ASSERT_EQ(xmltree_document_read_frombuffer(doc, page, (long)sizeof page - 1), 0);
    // Both start as null and are filled in by the call; the test owns the two blocks and frees
    // them at the end.
    char* buffer = nullptr;
    char* title = nullptr;
    long end = object_refpage_text_from_node(&doc->node, &buffer, 0, &title, 1);
    ASSERT_NE(buffer, nullptr);
    EXPECT_STREQ(buffer, "probe Counts things bang once");
    // The returned end is the offset of the terminator, 29 for "probe Counts things bang once",
    // and is where the next append starts.
    EXPECT_EQ(end, (long)strlen(buffer));
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title, "probe");
    // Text past the first block grows the buffer.
    std::string longer(3000, 'x');
    // The buffer goes in by address because growing may move it; older copies of the pointer must
    // not be used afterwards.
    end = object_refpage_text_from_node_append(&buffer, end, longer.c_str(), (long)longer.size());
    EXPECT_EQ(end, (long)strlen(buffer));
    // Only the last 3000 characters are compared, so the test leaves open whether something
    // separates them from the earlier text.
    EXPECT_EQ(std::string(buffer).substr(end - 3000), longer);
    sysmem_freeptr(buffer);
    sysmem_freeptr(title);
    object_free(doc);
}

// ---- merging ----

t_xmltree_document* read_fixture(const char* name)
{
    // The document is returned even when reading fails: the fatal ASSERT macros return without a
    // value and can't be used in this function. The caller frees the result.
    t_xmltree_document* doc = new_document();
    std::string text = file_text(kFolder + "/" + name);
    EXPECT_EQ(object_refpage_read_frombuffer(doc, text.data(), (long)text.size()), 0) << name;
    return doc;
}

TEST(RefpageMerge, EditsMergeOverAGeneratedPageAsTheGoldenFileShows)
{
    // The first document receives the merge and the second supplies the edits. Both stay with the
    // test and are freed separately, so the merged page must not go on sharing nodes with the
    // edits.
    t_xmltree_document* g = read_fixture("merge_generated.xml");
    t_xmltree_document* e = read_fixture("merge_edits_ref.xml");
    ASSERT_EQ(object_refpage_merge(g, e), 0);
    expect_golden(written(g), "merge_golden.kivref.xml");
    object_free(g);
    object_free(e);
}

TEST(RefpageMerge, AttributeDigestsAreTakenOnlyOverThePlaceholder)
{
    t_xmltree_document* g = read_fixture("merge_generated.xml");
    t_xmltree_document* e = read_fixture("merge_edits_ref.xml");
    ASSERT_EQ(object_refpage_merge(g, e), 0);
    // Built straight from the merged document in memory, so neither a file nor the search path is
    // involved.
    t_dictionary* d = object_refpage_dictionary_fromdocument(g);
    ASSERT_NE(d, nullptr);
    // "placeholder" takes the edited digest, as its generated one was never filled in. "labelled"
    // keeps the digest that came from the class and takes just the description from the edits.
    const PageValue cases[] = {
        {"", "attributes/placeholder/digest", "Written by hand"},
        {"", "attributes/labelled/digest", "Label from the class"},
        {"", "attributes/labelled/description", "Only this part is taken."},
        {"", "methods/bang/digest", "Fire once"},
        {"", "methods/list/digest", "Several values"},
        {"", "digest", "Probes merging"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(value_at(d, c.path), c.expected) << c.path;
    object_free(d);
    object_free(g);
    object_free(e);
}

TEST(RefpageMerge, ClonesKeepTextsAttributesAndOrder)
{
    // Holds the kinds of node a clone has to carry over: comment, element, text and CDATA, with
    // two attributes on the root, one of them containing a blank.
    const char page[] =
        "<a x=\"1 2\" y=\"w\"><!--note--><b>text</b><![CDATA[raw <c>]]></a>";
    t_xmltree_document* doc = new_document();
    ASSERT_EQ(xmltree_document_read_frombuffer(doc, page, (long)sizeof page - 1), 0);
    t_xmltree_document* other = new_document();
    t_xmltree_node* copy = object_refpage_xmltree_clone(other, doc->node.firstchild);
    ASSERT_NE(copy, nullptr);
    // The clone comes back unattached. Once appended it is part of the other document, and the
    // test frees that document without freeing the copy on its own.
    xmltree_node_appendchild(&other->node, copy);
    long length = 0;
    char* a = object_refpage_xmltree_text_fromelement(
        (t_xmltree_element*)doc->node.firstchild, &length, 1);
    char* b = object_refpage_xmltree_text_fromelement((t_xmltree_element*)copy, &length, 1);
    EXPECT_STREQ(a, b);
    // The mark-up text leaves comments out, so equal texts wouldn't reveal a lost comment. The
    // types of the first and last child show that it survived, and that the order did.
    EXPECT_EQ(copy->firstchild->type, gensym("comment"));
    EXPECT_EQ(copy->lastchild->type, gensym("cdata"));
    EXPECT_EQ(object_refpage_xmltree_clone(other, nullptr), nullptr);
    sysmem_freeptr(a);
    sysmem_freeptr(b);
    object_free(other);
    object_free(doc);
}

}  // namespace
