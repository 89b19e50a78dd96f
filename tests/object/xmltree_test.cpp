// xmltree_test.cpp: the XML tree's operations: children and their links,
// attributes of elements, values as atoms and text, and the text of
// character nodes with offsets held to the text.

#include <gtest/gtest.h>

#include <string>

#include "kiv/kernel.h"
#include "kiv/xmltree.h"

namespace {

// Builds small XML trees through the library's C calls, edits them and reads the links, attributes
// and text back. Each test has its own document, so no nodes are shared between tests.
// Table-driven tests run one edit per row and print the row when a check fails. Strings and atom
// arrays that the library allocates are freed here with sysmem_freeptr, and lists of found nodes
// with linklist_chuck.
t_symbol* sym(const char* s) { return gensym(s); }

// The document is freed when the test's scope ends, after the object_free calls in the body, so
// nodes freed there still have a living document.
struct Doc {
    t_xmltree_document* doc =
        (t_xmltree_document*)object_new(gensym("nobox"), gensym("xmltree_document"));
    ~Doc() { object_free(doc); }
    // Returns the address of the node inside the new element. Tests cast it back to
    // t_xmltree_element*, which holds only while node is that struct's first member.
    t_xmltree_node* element(const char* tag)
    {
        return &xmltree_document_createelement(doc, sym(tag))->node;
    }
};

// Missing text reads as "", so this cannot tell a node without text from an emptied one.
std::string text_of(t_xmltree_charnode* c) { return c->text ? std::string(c->text) : ""; }

TEST(XmlTree, RemovingTheMiddleChildLinksItsNeighbours)
{
    Doc d;
    ASSERT_NE(d.doc, nullptr);
    t_xmltree_node* root = d.element("root");
    xmltree_node_appendchild(&d.doc->node, root);
    t_xmltree_node* a = d.element("a");
    t_xmltree_node* b = d.element("b");
    t_xmltree_node* c = d.element("c");
    xmltree_node_appendchild(root, a);
    xmltree_node_appendchild(root, c);
    // Going in before c, b has to relink both sides, turning a, c into a, b, c.
    xmltree_node_insertbefore(root, b, c);
    EXPECT_EQ(a->nextsibling, b);
    EXPECT_EQ(b->nextsibling, c);
    EXPECT_EQ(c->previoussibling, b);
    EXPECT_EQ(root->ownerdocument, &d.doc->node);
    EXPECT_EQ(b->ownerdocument, &d.doc->node);
    EXPECT_EQ(xmltree_node_removechild(root, b), 0);
    EXPECT_EQ(a->nextsibling, c);
    EXPECT_EQ(c->previoussibling, a);
    EXPECT_EQ(root->firstchild, a);
    EXPECT_EQ(root->lastchild, c);

    t_xmltree_node* z = d.element("z");
    // The new node comes first and the one it replaces second. Since a was the first child,
    // firstchild has to move to z as well.
    EXPECT_EQ(xmltree_node_replacechild(root, z, a), 0);
    EXPECT_EQ(root->firstchild, z);
    EXPECT_EQ(z->nextsibling, c);
    EXPECT_EQ(c->previoussibling, z);

    EXPECT_EQ(xmltree_node_removeallchildren(root), 0);
    EXPECT_EQ(root->firstchild, nullptr);
    EXPECT_EQ(root->lastchild, nullptr);
    EXPECT_EQ(xmltree_node_haschildnodes(root), 0);
    // c was detached by removeallchildren, so it is no longer a child of root and the call answers
    // -1.
    EXPECT_EQ(xmltree_node_removechild(root, c), -1);
}

// The list starts as x=1, y=2. Setting a second x drops the old one and appends the new one,
// giving y=2, x=9: still two entries, with the new node at index 1.
TEST(XmlTree, SettingAnAttributeNodeOfATakenNameLeavesTheNewOneLast)
{
    Doc d;
    auto* e = (t_xmltree_element*)d.element("e");
    xmltree_element_setattribute_long(e, sym("x"), 1);
    xmltree_element_setattribute_long(e, sym("y"), 2);
    t_xmltree_attribute* again = xmltree_document_createattribute(d.doc, sym("x"));
    xmltree_node_nodevalue_long(&again->node, 9);
    EXPECT_EQ(xmltree_element_setattributenode(e, again), 0);
    ASSERT_EQ(linklist_getsize(e->node.attributes), 2);
    EXPECT_EQ(linklist_getindex(e->node.attributes, 1), again);
    EXPECT_EQ(xmltree_element_getattribute_long(e, sym("x")), 9);
    EXPECT_EQ(xmltree_element_removeattribute(e, sym("nope")), -1);
    // e was never appended to the document, so the test frees it itself.
    object_free(e);
}

// One row: whether x is there beforehand, whether the call passes a name or null, and the code it
// must return.
struct AttributeSet {
    const char* what;
    bool present;  // the element has the attribute before
    bool named;
    t_kiv_err result;
};

TEST(XmlTree, SettingAnAttributeSaysWhetherItWasSet)
{
    const AttributeSet cases[] = {
        {"a new attribute", false, true, 0},
        {"an attribute the element has", true, true, 0},
        {"no name", false, false, -1},
    };
    for (const auto& c : cases) {
        Doc d;
        auto* e = (t_xmltree_element*)d.element("e");
        // Here x starts as the single long 1, so the later call must replace one value with two
        // atoms.
        if (c.present)
            xmltree_element_setattribute_long(e, sym("x"), 1);
        t_atom av[2];
        atom_setlong(av, 7);
        atom_setsym(av + 1, sym("y"));
        EXPECT_EQ(xmltree_element_setattribute(e, c.named ? sym("x") : nullptr, 2, av), c.result)
            << c.what;
        // An element without attributes may have no list at all, which counts as zero.
        const long held = e->node.attributes ? (long)linklist_getsize(e->node.attributes) : 0;
        // The row with x already present also expects 1: the value is replaced, not added as a
        // second x.
        EXPECT_EQ(held, c.named || c.present ? 1 : 0) << c.what;
        if (c.named) {
            long ac = 0;
            t_atom* out = nullptr;
            ASSERT_EQ(xmltree_element_getattribute(e, sym("x"), &ac, &out), 0) << c.what;
            ASSERT_EQ(ac, 2) << c.what;
            EXPECT_EQ(atom_getlong(out), 7) << c.what;
            EXPECT_EQ(atom_getsym(out + 1), sym("y")) << c.what;
            sysmem_freeptr(out);
        }
        object_free(e);
    }
    EXPECT_EQ(xmltree_element_setattribute(nullptr, sym("x"), 0, nullptr), -1);
}

// The search includes the element it starts from, ahead of its descendants. No match gives null
// instead of an empty list, so a caller must check before asking for the size.
TEST(XmlTree, ElementsByTagStartWithTheNodeItselfAndAreNullWhenNone)
{
    Doc d;
    t_xmltree_node* root = d.element("item");
    xmltree_node_appendchild(&d.doc->node, root);
    t_xmltree_node* inner = d.element("item");
    xmltree_node_appendchild(root, inner);
    EXPECT_EQ(xmltree_element_getelementsbytagname((t_xmltree_element*)root, sym("none")), nullptr);
    t_linklist* found = xmltree_element_getelementsbytagname((t_xmltree_element*)root, sym("item"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(linklist_getsize(found), 2);
    EXPECT_EQ(linklist_getindex(found, 0), root);
    EXPECT_EQ(linklist_getindex(found, 1), inner);
    // The entries are the tree's own nodes, still linked under the document; only the list is the
    // caller's to give up.
    linklist_chuck(found);
}

// Deletions use count and ignore text; insertions use text and ignore count.
struct Edit {
    const char* start;
    int op;  // 0 delete, 1 insert
    long offset;
    long count;
    const char* text;
    const char* after;
};

// An offset is moved to the nearest end before the count applies. Deleting 2 at -5 from "abc"
// therefore starts at 0 and removes "ab", while offset 99 becomes 3, where a deletion finds
// nothing and an insertion appends. Deleting 5 at 8 from ten characters removes the last two, and
// a negative count removes none.
TEST(XmlTree, CharacterEditsStayInsideTheText)
{
    const Edit edits[] = {
        {"abcdefghij", 0, 2, 3, nullptr, "abfghij"},
        {"abcdefghij", 0, 8, 5, nullptr, "abcdefgh"},
        {"abc", 1, 2, 0, "XY", "abXYc"},
        // Offsets and counts past either end are held to the text.
        {"abc", 0, -5, 2, nullptr, "c"},
        {"abc", 0, 1, -4, nullptr, "abc"},
        {"abc", 0, 99, 5, nullptr, "abc"},
        {"abc", 1, 99, 0, "Z", "abcZ"},
        {"abc", 1, -3, 0, "Z", "Zabc"},
    };
    Doc d;
    for (const Edit& e : edits) {
        t_xmltree_text* t = xmltree_document_createtextnode(d.doc, e.start);
        if (e.op == 0)
            xmltree_charnode_deletedata(t, e.offset, e.count);
        else
            xmltree_charnode_insertdata(t, e.offset, e.text);
        EXPECT_EQ(text_of(t), e.after) << e.start << " " << e.offset << " " << e.count;
        // The stored length must follow each edit, including those that change nothing.
        EXPECT_EQ(t->length, (long)strlen(e.after));
        object_free(t);
    }
    t_xmltree_text* t = xmltree_document_createtextnode(d.doc, "hello");
    // Offset -2 becomes 0 and the count 100 shrinks to 5, so the whole text comes back in memory
    // the caller frees.
    char* s = xmltree_charnode_substringdata(t, -2, 100);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "hello");
    sysmem_freeptr(s);
    // A count of zero still returns an allocated empty string; null is the answer for a node that
    // has no text.
    s = xmltree_charnode_substringdata(t, 1, 0);
    EXPECT_STREQ(s, "");
    sysmem_freeptr(s);
    object_free(t);
    t_xmltree_text* empty = xmltree_document_createtextnode(d.doc, nullptr);
    EXPECT_EQ(xmltree_charnode_substringdata(empty, 0, 3), nullptr);
    object_free(empty);
}

TEST(XmlTree, ValuesAsTextAndAsAtoms)
{
    Doc d;
    t_xmltree_node* n = d.element("v");
    t_atom av[3];
    atom_setlong(av, 1);
    atom_setfloat(av + 1, 2.5);
    atom_setsym(av + 2, sym("x"));
    xmltree_node_nodevalue(n, nullptr, 3, av);
    long size = 0;
    // A null pointer leaves the allocation to the call; the test then frees the string.
    char* text = nullptr;
    xmltree_node_getnodevalasstring(n, &size, &text);
    EXPECT_STREQ(text, "1 2.5 x");
    sysmem_freeptr(text);

    xmltree_node_nodevalue_float(n, 2.0);
    text = nullptr;
    xmltree_node_getnodevalasstring(n, &size, &text);
    // A whole float keeps its decimal point, which sets it apart from the long 2.
    EXPECT_STREQ(text, "2.");
    sysmem_freeptr(text);

    // The string is parsed into atoms: "3 4" becomes two longs, not one symbol.
    xmltree_node_setnodevalasstring(n, "3 4");
    long ac = 0;
    t_atom* out = nullptr;
    xmltree_node_getnodevalue(n, nullptr, &ac, &out);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(out[0].type, A_LONG);
    EXPECT_EQ(out[0].value.w_long, 3);
    EXPECT_EQ(out[1].value.w_long, 4);
    sysmem_freeptr(out);

    // A caller's buffer is filled no further than its size.
    char small[4];
    // A non-null pointer with a size makes the call write into that buffer. "3 4" and its
    // terminator take exactly the four bytes.
    char* into = small;
    size = sizeof small;
    xmltree_node_getnodevalasstring(n, &size, &into);
    EXPECT_STREQ(small, "3 4");
    EXPECT_EQ(size, 4);
    t_atom_long longs[1];
    // The result is the number of values the node holds, 2, even though the array has room for
    // one.
    EXPECT_EQ(xmltree_node_getnodevalue_long_array(n, 1, longs), 2);
    EXPECT_EQ(longs[0], 3);
    object_free(n);
}

}  // namespace
