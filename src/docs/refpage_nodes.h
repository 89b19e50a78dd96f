// refpage_nodes.h: the node lookups the page reader, merger and generator
// share.
#pragma once

#include <string>

#include "kiv/xmltree.h"

namespace refnode {

bool is_element(const t_xmltree_node* n);
// The attribute's value as text, "" when it is absent (and `present` false).
std::string attr_text(t_xmltree_node* e, t_symbol* name, bool* present = nullptr);
// The first element of that name at or below n, in document order. Pages
// are at most 1,024 levels deep, so the recursion is bounded.
t_xmltree_node* first_named(t_xmltree_node* n, t_symbol* tag);
// The first child element of n of that name.
t_xmltree_node* first_child_named(t_xmltree_node* n, t_symbol* tag);

}  // namespace refnode
