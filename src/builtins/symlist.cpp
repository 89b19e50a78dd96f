// symlist.cpp: the most-recently-used symbol list, singly linked, newest
// first, bounded by the caller's maximum.

#include "builtins/symlist.h"

#include "kiv/memory.h"

// The new node is allocated only after the oldest has gone, so a failed allocation can leave the
// list one item shorter.
extern "C" void symlist_insert(t_symlist** head, t_symbol* item, long maximum)
{
    if (!head)
        return;
    long count = 0;
    // link addresses the pointer leading to the node, so unlinking needs no separate predecessor.
    for (t_symlist **link = head; *link; link = &(*link)->next, count++) {
        t_symlist* node = *link;
        if (node->item != item)
            continue;
        if (link != head) {
            *link = node->next;
            node->next = *head;
            *head = node;
        }
        return;
    }
    // With a maximum of 3, inserting d into a, b, c frees c and gives d, a, b. An empty list has
    // nothing to drop, whatever the maximum.
    if (count && count >= maximum) {
        t_symlist** last = head;
        while ((*last)->next)
            last = &(*last)->next;
        sysmem_freeptr(*last);
        *last = nullptr;
    }
    auto* node = (t_symlist*)sysmem_newptr((long)sizeof(t_symlist));
    if (!node)
        return;
    node->item = item;
    node->next = *head;
    *head = node;
}

extern "C" t_symbol* symlist_get(t_symlist* first, long index)
{
    if (index < 0)
        return nullptr;
    for (; first && index > 0; index--)
        first = first->next;
    return first ? first->item : nullptr;
}
