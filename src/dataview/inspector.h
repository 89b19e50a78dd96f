// inspector.h: the attribute inspector: a box that lists, in its data view,
// the attributes common to the objects it inspects. Its records (the object
// list, one row per attribute, the box itself and its category records),
// the attribute queries its rows are chosen and shown by, the recent
// attributes, the views with their filters and the row order.
#pragma once

#include <mutex>

#include "dataview/jdataview_internal.h"
#include "kiv/jbox.h"
#include "kiv/kernel.h"

// A category pop-up running over an inspector: freeing the inspector during
// its modal loop marks it gone.
struct t_jinspector_popupmark {
    bool gone = false;
    t_jinspector_popupmark* outer = nullptr;
};

// What the inspector keeps beside its record.
struct t_jinspector_state {
    // The scheduler thread looks rows up to redraw their cells while the
    // main thread adds, removes and shows them: the row table's membership,
    // the rows' shown bytes and the data view are changed under this lock.
    std::mutex rowlock;
    t_jinspector_popupmark* marks = nullptr;
};

extern "C" {

// A counted array of inspected objects; the objects are not owned.
typedef struct _objectlist {
    t_object ob;
    t_atom_long count;
    t_object** objects;  // null when the count is 0
} t_objectlist;

struct _jinspector;

// One row: an attribute that every object of its list has.
typedef struct _attreditor {
    t_object ob;
    t_object* attribute;  // of the first object of the list, when the row was made
    struct _jinspector* inspector;
    t_objectlist* objects;  // the inspector's box list or inner-object list; not owned
    t_symbol* name;
    t_symbol* dragrole;
    t_atom* revertvalues;  // owned
    t_symbol* filekind;
    t_atom_long revertcount;
    char hasdefault;
    char shown;        // passes the current view; written under the row lock
    char objectlevel;  // edits the boxes' held objects
    char boxattr;
    char basic;
} t_attreditor;

// One category: its section in the current view.
typedef struct _jinspector_category {
    t_jsection* section;
    char marked;
    int32_t itemid;
} t_jinspector_category;

typedef struct _jinspector {
    t_jbox box;
    t_jrgba brgba;   // row colour 1
    t_jrgba frgba;   // row colour 2
    t_jrgba frgba2;  // selection colour
    t_jdataview* dataview;
    t_objectlist* boxlist;
    t_objectlist* innerlist;
    t_hashtab* rows;  // attribute name -> row; owns the rows
    double name_width, name_minwidth, name_maxwidth;
    double attrname_width, attrname_minwidth, attrname_maxwidth;
    double value_width, value_minwidth, value_maxwidth;
    double rowheight;
    char autosize;
    char boxtarget;
    char attrvisible;
    char cluelookupattr;
    char showsaveable;
    t_atom_long untitled;
    t_symbol* clueclass;
    char objtype;
    char modal;
    int32_t top_inset;
    int32_t bottom_inset;
    char savelasttab;
    char inchange;
    t_object* controller;
    t_object* changelistener;
    t_symbol* selectedcategory;
    t_hashtab* categories;  // category -> record; the records are the inspector's
    t_symbol* filtertext;
    uint32_t lastpopuptime;
    // The data view's record of the sort that runs, remembered for the row
    // comparison.
    t_jdv_sortrec* sortrecord;
    struct t_jinspector_state* state;
} t_jinspector;

// An object holding one symbol: the tab name kept in an object's obex.
typedef struct _symobj {
    t_object ob;
    t_symbol* sym;
} t_symobj;

// A view's filter: whether the row passes.
typedef long (*t_jinspector_filter)(t_attreditor* row);

enum {
    JINSPECTOR_VIEW_BASIC = 0,
    JINSPECTOR_VIEW_COMMON = 1,
    JINSPECTOR_VIEW_RECENT = 2,
    JINSPECTOR_VIEW_ALL = 3,
    JINSPECTOR_VIEW_CATEGORY = 4
};

// ---- object lists (inspector_objects.cpp) ----
void objectlist_initclass(void);
t_objectlist* objectlist_new(t_atom_long count, t_object** objects);
// Only object atoms name what is inspected: any other atom is left out.
t_objectlist* objectlist_new_fromatoms(long count, t_atom* atoms);
t_objectlist* objectlist_fromboxobjectlist(t_objectlist* list);
long objectlist_same(t_objectlist* a, t_objectlist* b);
long objectlist_atom_sameobjects(t_objectlist* list, long count, t_atom* atoms);
long objectlist_matchlist(t_objectlist* list, long count, t_object** objects);
long objectlist_sameclass(t_objectlist* list);
t_symbol* objectlist_classname(t_objectlist* list);
long objectlist_contains(t_objectlist* list, t_object* x);
void objectlist_remove(t_objectlist* list, t_object* x);
void objectlist_toatoms(t_objectlist* list, long* count, t_atom** atoms);
void objectlist_attach(t_objectlist* list, t_object* client);
void objectlist_detach(t_objectlist* list, t_object* client);
void objectlist_notify(t_objectlist* list, t_symbol* msg, void* data);
void objectlist_redraw(t_objectlist* list);
t_object* objectlist_first(t_objectlist* list);

long objectlist_attr_allbasic(t_objectlist* list, t_symbol* name);
long objectlist_attr_alljboxattr(t_objectlist* list, t_symbol* name);
long objectlist_attr_allsaveable(t_objectlist* list, t_symbol* name);
long objectlist_attr_anyfrozen(t_objectlist* list, t_symbol* name);
long objectlist_attr_anyfrozen_deviating(t_objectlist* list, t_symbol* name);
long objectlist_attr_hasnameddefault_deviating(t_objectlist* list, t_symbol* name);
void objectlist_freeze(t_objectlist* list, t_symbol* name, long freeze);
void objectlist_attr_settofrozenvalue(t_objectlist* list, t_symbol* name);
void objectlist_attr_setunits(t_objectlist* list, t_symbol* name, t_symbol* unit);
void objectlist_deleteattr(t_objectlist* list, t_symbol* name);
t_symbol* objectlist_objectname(t_objectlist* list);
// The first object's answers.
long objectlist_attr_usercanset(t_objectlist* list, t_symbol* name);
long objectlist_attr_canfreeze(t_objectlist* list, t_symbol* name);
char objectlist_attr_getchar(t_objectlist* list, t_symbol* name);
t_symbol* objectlist_attr_getsym(t_objectlist* list, t_symbol* name);
double objectlist_attr_getfloat(t_objectlist* list, t_symbol* name);
t_symbol* objectlist_attr_getlabel(t_objectlist* list, t_symbol* name);
t_symbol* objectlist_attr_geteditortype(t_objectlist* list, t_symbol* name);
long objectlist_attr_isparam(t_objectlist* list, t_symbol* name);
long objectlist_attr_numeric(t_objectlist* list, t_symbol* name);
long objectlist_attr_disabled(t_objectlist* list, t_symbol* name);
// The first object's "enumvals", "enumenabled" and "units" values (new atoms
// the caller frees; the count, 0 for none) and its value's text (always new).
long objectlist_attr_getenumvals(t_objectlist* list, t_symbol* name, long* ac, t_atom** av);
long objectlist_attr_getenumenabled(t_objectlist* list, t_symbol* name, long* ac, t_atom** av);
long objectlist_attr_getunits(t_objectlist* list, t_symbol* name, long* ac, t_atom** av);
t_kiv_err objectlist_attr_gettext(t_objectlist* list, t_symbol* name, long* length,
                                  char** text);

// ---- one object's attribute (inspector_objects.cpp) ----
long object_attr_inspectable(t_object* x, t_symbol* name);
long object_attr_unique(t_object* x, t_symbol* name);
long object_attr_hasdefault(t_object* x, t_symbol* name);
long object_attr_saveable(t_object* x, t_symbol* name);
long object_attr_basic(t_object* x, t_symbol* name);
long object_attr_jboxattr(t_object* x, t_symbol* name);
long object_attr_instanceattr(t_object* x, t_symbol* name);
long object_attr_frozen(t_object* x, t_symbol* name);
t_symbol* object_attr_getlabel(t_object* x, t_symbol* name);
long object_attr_isparam(t_object* x, t_symbol* name);
long object_attr_params_purgeable(t_object* x, t_symbol* name);
long object_attr_numeric(t_object* x, t_symbol* name);
// The symbol that chooses the value cell, or null without a "style".
t_symbol* object_attr_geteditortype(t_object* x, t_symbol* name);
t_symbol* jinspector_classname(t_object* x);
t_symbol* jinspector_objectname(t_object* box);

// ---- rows (inspector.cpp) ----
t_attreditor* attreditor_new(t_jinspector* x, t_objectlist* list, t_symbol* name, long shown,
                             long objectlevel);
t_object* attreditor_getfirstobject(t_attreditor* row);
t_symbol* attreditor_getname(t_attreditor* row);
void attreditor_getrevertvalues(t_attreditor* row, long* count, t_atom** values);
t_symbol* attreditor_category(t_attreditor* row);
// The row of that name, or null.
t_attreditor* jinspector_row(t_jinspector* x, t_symbol* name);

// ---- cells (inspector_cells.cpp) ----
void jinspector_cells_addmethods(t_class* c);
// The box list as new object atoms (the caller frees them) and the view the
// font panel edits them in, as the controller answers it.
void jinspector_getfonttarget(t_jinspector* x, long* count, t_atom** atoms, t_object** view);
// Hands the font target to the font panel.
void jinspector_updatefonttarget(t_jinspector* x);

// ---- edits (inspector_edits.cpp) ----
void jinspector_edits_addmethods(t_class* c);
void jinspector_edits_addrowmethods(t_class* c);
// Each object of the list that has the attribute, in order, marked as an
// event of its top patcher: a patcher through its controller (undoable).
t_kiv_err objectlist_attr_setvalueof(t_objectlist* list, t_symbol* name, long ac, t_atom* av);
// The controller's undoable "setattr" of the list's objects.
t_kiv_err objectlist_setattr(t_objectlist* list, t_symbol* name, t_object* controller, long ac,
                             t_atom* av);
// A new instance attribute on each object; the first object's.
t_object* objectlist_addattr(t_objectlist* list, t_symbol* name, t_symbol* type, long flags,
                             long ac, t_atom* av);
// The attribute from a pasted dictionary on every object, in one undoable step.
void objectlist_apply(t_objectlist* list, t_symbol* name, t_dictionary* attributes);
void jinspector_copy(t_jinspector* x);
void jinspector_tool_default(t_jinspector* x, t_symbol* tool, t_attreditor* row);
void jinspector_tool_settonamedvalue(t_jinspector* x, t_symbol* tool, t_attreditor* row);
void jinspector_tool_settofrozenvalue(t_jinspector* x, t_symbol* tool, t_attreditor* row);
void jinspector_tool_revert(t_jinspector* x, t_symbol* tool, t_attreditor* row);
void jinspector_tool_addinstance(t_jinspector* x);
void jinspector_tool_removeinstance(t_jinspector* x, t_symbol* tool, t_attreditor* row);

// ---- the box (inspector.cpp) ----
// The row leaves the data view and the row table, which frees it.
void jinspector_droprow(t_jinspector* x, t_attreditor* row);
// The row is kept under its new name.
void jinspector_renamerow(t_jinspector* x, t_attreditor* row, t_symbol* name);
void jinspector_initclass(void);
void jinspector_initialize(t_jinspector* x);
void jinspector_analyzeattributes(t_jinspector* x);
void jinspector_makedataview(t_jinspector* x);
void jinspector_show(t_jinspector* x);
void jinspector_setfiltertext(t_jinspector* x, t_symbol* text);

// ---- recent attributes (inspector_recent.cpp) ----
void jinspector_recent_init(void);
void jinspector_addrecent(t_jinspector* x, t_object* o, t_symbol* name, long boxattr);
long jinspector_isrecent(t_jinspector* x, t_object* o, t_symbol* name, long boxattr);
void jinspector_preferences(long phase, short folder);
void jinspector_loadrecent(short folder);
void jinspector_saverecent(short folder);
// The names of a list, newest first (the box-attribute list for null), for
// the tests and the windows.
void jinspector_recentnames(t_symbol* classname, long* count, t_symbol*** names);
// Empties every list, for tests that start again.
void jinspector_recent_clear(void);

// ---- views, categories and order (inspector_views.cpp) ----
void jinspector_views_init(void);
t_symbol* jinspector_viewname(t_jinspector* x, long index);
void jinspector_selectview(t_jinspector* x, long index);
void jinspector_selectcategory(t_jinspector* x, t_symbol* name);
void jinspector_sortdata(t_jinspector* x, t_symbol* column, t_jdv_sortrec* record);
long jinspector_name_sort(void* a, void* b);
void jinspector_collectcategories(t_jinspector* x);
void jinspector_freecategories(t_jinspector* x);
void jinspector_tabdrag(t_jinspector* x, t_object* tabbox, t_symbol* tabname, double xoffset);
void objectlist_savetabpreference(t_objectlist* list, t_symbol* tabname);
// The tab remembered for a class, or null.
t_symbol* jinspector_classtab(t_symbol* classname);
// Forgets every class's tab, for tests that start again.
void jinspector_classtabs_clear(void);
t_jsurface* jinspector_svgicon_getcached(t_symbol* name);
void jinspector_attreditor_filterandmark(t_jinspector* x, t_attreditor* row,
                                         t_jinspector_filter filter);
long jinspector_basic_filter(t_attreditor* row);
long jinspector_common_filter(t_attreditor* row);
long jinspector_color_filter(t_attreditor* row);
long jinspector_recent_filter(t_attreditor* row);
long jinspector_all_filter(t_attreditor* row);
long jinspector_category_filter(t_attreditor* row);

// The controller's forced selection check, once the inspector windows
// define it.
void inspectorcontroller_forcecheckselection(t_object* controller) __attribute__((weak));

}  // extern "C"

// The names the inspector compares against, made at class set-up.
struct t_jinspector_syms {
    t_symbol* empty = gensym("");
    t_symbol* box = gensym("box");
    t_symbol* nobox = gensym("nobox");
    t_symbol* jpatcher = gensym("jpatcher");
    t_symbol* attr_modified = gensym("attr_modified");
    t_symbol* attr_setdisabled = gensym("attr_setdisabled");
    t_symbol* attr_setinvisible = gensym("attr_setinvisible");
    t_symbol* free_ = gensym("free");
    t_symbol* getname = gensym("getname");
    t_symbol* gettype = gensym("gettype");
    t_symbol* getsize = gensym("getsize");
    t_symbol* fontname = gensym("fontname");
    t_symbol* fontsize = gensym("fontsize");
    t_symbol* default_fontsize = gensym("default_fontsize");
    t_symbol* parameter_enable = gensym("parameter_enable");
    t_symbol* varname = gensym("varname");
    t_symbol* hidden = gensym("hidden");
    t_symbol* annotation = gensym("annotation");
    t_symbol* color = gensym("color");
    t_symbol* ignoreclick = gensym("ignoreclick");
    t_symbol* hint = gensym("hint");
    t_symbol* patching_rect = gensym("patching_rect");
    t_symbol* editactive = gensym("editactive");
    t_symbol* inspector_customize = gensym("inspector_customize");
    t_symbol* inspectees = gensym("inspectees");
    t_symbol* inspector_tab = gensym("inspector_tab");
    t_symbol* helpname = gensym("helpname");
    t_symbol* attribute = gensym("attribute");
    t_symbol* attrname = gensym("attrname");
    t_symbol* name = gensym("name");
    t_symbol* value = gensym("value");
    t_symbol* getcommontabname = gensym("getcommontabname");
    t_symbol* getcommontabfiltermethod = gensym("getcommontabfiltermethod");
    t_symbol* setunitsym = gensym("setunitsym");
    // attribute-attributes
    t_symbol* alias = gensym("alias");
    t_symbol* invisible = gensym("invisible");
    t_symbol* dynamicattr = gensym("dynamicattr");
    t_symbol* unique = gensym("unique");
    t_symbol* defaultname = gensym("defaultname");
    t_symbol* save = gensym("save");
    t_symbol* selfsave = gensym("selfsave");
    t_symbol* basic = gensym("basic");
    t_symbol* jboxattr = gensym("jboxattr");
    t_symbol* instanceattr = gensym("instanceattr");
    t_symbol* frozen = gensym("frozen");
    t_symbol* nofreeze = gensym("nofreeze");
    t_symbol* label = gensym("label");
    t_symbol* category = gensym("category");
    t_symbol* style = gensym("style");
    t_symbol* order = gensym("order");
    t_symbol* Parameter = gensym("Parameter");
    // types and styles
    t_symbol* enum_ = gensym("enum");
    t_symbol* rgba = gensym("rgba");
    t_symbol* text = gensym("text");
    t_symbol* flonum = gensym("flonum");
    t_symbol* number = gensym("number");
    t_symbol* text_onesymbol = gensym("text_onesymbol");
    t_symbol* atom = gensym("atom");
    t_symbol* symbol = gensym("symbol");
    t_symbol* char_ = gensym("char");
    t_symbol* long_ = gensym("long");
    t_symbol* float32 = gensym("float32");
    t_symbol* float64 = gensym("float64");
    t_symbol* atom_long = gensym("atom_long");
    t_symbol* atom_float = gensym("atom_float");
    // views, translated at class set-up
    t_symbol* basicview = nullptr;
    t_symbol* recentview = nullptr;
    t_symbol* allview = nullptr;
    t_symbol* layout = nullptr;
    t_symbol* common = nullptr;
    t_symbol* colorview = nullptr;
    t_symbol* uncategorized = nullptr;
    t_symbol* multipleobjects = nullptr;
};
t_jinspector_syms& jinspector_syms();
