// multigraph_internal.h: the graph classes' start-up and the bookkeeping of
// a graph's source and sink lists.
#pragma once

#include "kiv/multigraph.h"

extern "C" {

// Makes the classes "graph", "multinode", "multiedge" and
// "multigraph_scheduler" in "nobox"; later calls do nothing.
void multigraph_init(void);
// Brings the sources and sinks lists up to date for a node whose degrees
// were those of before; the number of sources plus sinks.
long multigraph_updatefast(t_multigraph* g, t_multinode* n, const t_multinode* before);
// The same, deciding by whether the lists hold the node.
long multigraph_update(t_multigraph* g, t_multinode* n);

}  // extern "C"
