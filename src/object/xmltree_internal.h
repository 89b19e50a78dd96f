// xmltree_internal.h: what the XML reader and writer share with the tree
// beyond the plug-in interface.
#pragma once

#include "kiv/kernel.h"
#include "kiv/xmltree.h"

// Bounds on outside XML: the bytes of one document and the depth of its
// elements. Deeper trees would make every walk over them recurse as deep.
constexpr long kXmlMaxBytes = 64L * 1024 * 1024;
constexpr long kXmlMaxDepth = 1024;

t_symbol* ps_xml_document();

// Appends a piece of known length to a character node.
t_kiv_err xmltree_charnode_appendbytes(t_xmltree_charnode* x, const char* s, long n);
t_linklist* xmltree_element_getchildrenbytagname(t_xmltree_element* x, t_symbol* tag);

// What a collector of text nodes' text holds (xml_textslurp).
struct t_xml_textcollector {
    char* text;
    long capacity;
    long used;
};

extern "C" {
void xmltree_document_createprocessinginstruction(t_xmltree_document* x, t_symbol* target,
                                                  t_symbol* data);
t_kiv_err xmltree_document_write_refpage(t_xmltree_document* x, t_symbol* s, long ac,
                                         t_atom* av);
void xmltree_node_write_refpage(t_xmltree_node* x, t_filehandle fh, long depth);
// New blocks with the four entities converted (or back), the new length
// stored; null when nothing needed it.
char* xmltree_convert_entities(const char* text, long* length);
char* xmltree_unconvert_entities(const char* text, long* length);
// While set (per thread), a document type declaration stops a read with an
// error: formats that never carry one refuse it rather than read around it.
void xmltree_read_refusedoctype(long refuse);
// For linklist_funall over nodes: gathers the text of text nodes.
long xml_textslurp(t_xmltree_node* x, t_xml_textcollector* collector);
}  // extern "C"
