// jdatatree.h: a tree view for object classes: a client builds a tree of
// items, each with a name and a data pointer of its own, and hands the view
// functions it calls when an item opens, is clicked or selected and when it
// paints. On screen each patcher view that shows the client's box holds one
// tree component; every item has a tree item component, which owns it.
#pragma once

#include <vector>

#include "kiv/jgraphics.h"
#include "kiv/kernel.h"

class DataTreeComponent;
class DataTreeItemComponent;

extern "C" {

typedef struct _jdatatree t_jdatatree;
typedef struct _jdatatreeitem t_jdatatreeitem;

// The toolkit's font style flags (0 plain, 1 bold, 2 italic, 4 underlined)
// and its justification flags (1 left, 2 right, 4 centred across).
typedef int DATATREEITEM_STYLE;
typedef int DATATREEITEM_ALIGN;

// The client's functions; the first two arguments are always the tree and
// the item.
typedef void (*t_jdatatree_openclose_fn)(t_jdatatree* tree, t_jdatatreeitem* item,
                                         unsigned char open);
typedef void (*t_jdatatree_click_fn)(t_jdatatree* tree, t_jdatatreeitem* item, int x, int y);
typedef void (*t_jdatatree_select_fn)(t_jdatatree* tree, t_jdatatreeitem* item,
                                      unsigned char selected);
// A text to show instead of the name (null keeps the name), which the view
// frees with sysmem_freeptr after drawing; a size above 0 bounds its bytes.
typedef void (*t_jdatatree_gettext_fn)(t_jdatatree* tree, t_jdatatreeitem* item, char** text,
                                       long* size);
typedef void (*t_jdatatree_gettextstyle_fn)(t_jdatatree* tree, t_jdatatreeitem* item,
                                            DATATREEITEM_STYLE* style, DATATREEITEM_ALIGN* align);
typedef void (*t_jdatatree_gettextcolor_fn)(t_jdatatree* tree, t_jdatatreeitem* item,
                                            t_jrgba* color);
// While set, the item draws nothing of its own: the function draws the row
// in a context of the item's width and height, and the context goes after.
typedef void (*t_jdatatree_paint_fn)(t_jdatatree* tree, t_jdatatreeitem* item, t_jgraphics* g,
                                     double width, double height);
typedef void (*t_jdatatree_subitems_fn)(t_jdatatree* tree, t_jdatatreeitem* item,
                                        unsigned char* has);

typedef struct _jdatatree_callbacks {
    t_jdatatree_openclose_fn openclose;
    t_jdatatree_click_fn click;
    t_jdatatree_click_fn dblclick;
    t_jdatatree_select_fn select;
    t_jdatatree_gettext_fn gettext;
    t_jdatatree_gettextstyle_fn gettextstyle;
    t_jdatatree_gettextcolor_fn gettextcolor;
    t_jdatatree_paint_fn paint;
    t_jdatatree_subitems_fn subitems;
} t_jdatatree_callbacks;

struct _jdatatree {
    t_object ob;
    t_object* client;        // not owned
    t_jdatatreeitem* root;   // attached to, not owned
    // The component of the view that showed the tree last, while it lives;
    // the patcher view owns it.
    DataTreeComponent* component;
    t_jdatatree_callbacks callbacks;
    // Every component made for the tree and not yet gone, so that none
    // reaches the tree once it is freed.
    std::vector<DataTreeComponent*>* components;
};

struct _jdatatreeitem {
    t_object ob;
    t_symbol* name;
    void* data;                        // the client's
    DataTreeItemComponent* component;  // owns the item once in a tree
};

t_jdatatree* jdatatree_new(void);
void jdatatree_setclient(t_jdatatree* x, t_object* client);
t_object* jdatatree_getclient(t_jdatatree* x);
t_jdatatreeitem* jdatatree_getrootitem(t_jdatatree* x);
// Nothing until the tree shows in a view.
void jdatatree_setrootitem(t_jdatatree* x, t_jdatatreeitem* item);
void jdatatree_setrootitemvisible(t_jdatatree* x, long visible);
void jdatatree_set_openclose_method(t_jdatatree* x, t_jdatatree_openclose_fn fn);
void jdatatree_set_click_method(t_jdatatree* x, t_jdatatree_click_fn fn);
void jdatatree_set_dblclick_method(t_jdatatree* x, t_jdatatree_click_fn fn);
void jdatatree_set_select_method(t_jdatatree* x, t_jdatatree_select_fn fn);
void jdatatree_set_gettext_method(t_jdatatree* x, t_jdatatree_gettext_fn fn);
void jdatatree_set_gettextstyle_method(t_jdatatree* x, t_jdatatree_gettextstyle_fn fn);
void jdatatree_set_gettextcolor_method(t_jdatatree* x, t_jdatatree_gettextcolor_fn fn);
void jdatatree_set_paint_method(t_jdatatree* x, t_jdatatree_paint_fn fn);
void jdatatree_set_subitems_method(t_jdatatree* x, t_jdatatree_subitems_fn fn);
// The client's box shows the tree in a patcher view: a new component goes
// into the box, its root the item the client's "populate" answers
// (client, tree). `patcherinvis` lets that view's component go.
void jdatatree_patchervis(t_jdatatree* x, t_object* patcherview);
void jdatatree_patcherinvis(t_jdatatree* x, t_object* patcherview);

t_jdatatreeitem* jdatatreeitem_new(t_symbol* name, void* data);
// Index among the parent's children; -1 without a parent or component.
long jdatatreeitem_getindex(t_jdatatreeitem* x);
// Appends, or inserts at the index (-1 appends); nothing when either has no
// component or the child has a place in a tree already.
void jdatatreeitem_addchild(t_jdatatreeitem* parent, t_jdatatreeitem* child);
void jdatatreeitem_addchild_atindex(t_jdatatreeitem* parent, t_jdatatreeitem* child, long index);
// Deletes the child's component, which frees it and everything below it.
void jdatatreeitem_removechild_atindex(t_jdatatreeitem* x, long index);

void jdatatree_initclass(void);

}  // extern "C"
