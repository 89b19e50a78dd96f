// jdataview_internal.h: the records of the data view, its sections and
// columns, and the functions of the data view that the application uses
// but plug-ins do not see.
#pragma once

#include <unordered_map>
#include <vector>

#include "kiv/jdataview.h"
#include "kiv/jgraphics.h"
#include "kiv/kernel.h"
#include "object/indexmap_internal.h"

class DataViewDisplay;

struct _jsection {
    t_symbol* name;
    char open;
    char headervisible;
    t_indexmap* rows;
    void* associated;  // kept for the maker, never read
    t_jsurface* icon;
};

struct _jcolumn {
    t_object ob;
    t_symbol* name;
    t_jdataview* dataview;
    long id;
    t_atom_long width;
    t_atom_long maxwidth;
    t_atom_long minwidth;
    char autosize;
    t_symbol* label;
    t_symbol* customsort;
    char overridesort;
    t_symbol* custompaint;
    t_symbol* valuemsg;
    t_symbol* beginchangemsg;
    t_symbol* endchangemsg;
    t_symbol* rowcomponentmsg;
    t_symbol* custommenu_setmsg;
    t_symbol* custommenu_resultmsg;
    char sortable;
    t_atom_long initiallysorted;
    t_atom_long sortdirection;
    t_atom_long component;
    char hideable;
    char hidden;
    char numeric;
    char draggable;
    char casesensitive;
    void* reference;
    double indentspacing;
    t_symbol* insertbefore;
    t_symbol* cellcluemsg;
    t_symbol* celltextcolormsg;
    t_symbol* celltextstylemsg;
};

// Where a row stands: its section and its record in the section's map,
// whose index the map keeps current through deletions, moves and sorts;
// and the index it had when last asked.
struct t_jdataview_rowplace {
    t_jsection* section;
    t_indexmap_entry* entry;
    long index;
};

// A row of the type-ahead cache: the first 31 bytes of its text in the
// search column, upper-cased and ended, and the row.
typedef struct _ncentry {
    char text[32];
    void* row;
} t_ncentry;

// What the view keeps in containers of the standard library; main thread
// only.
struct t_jdataview_tables {
    // The components showing the view, in the order they were made; not owned.
    std::vector<DataViewDisplay*> components;
    // Every display made for the view and not deleted yet, listed or let go
    // by its patcher view: all of them hear that the view is freed.
    std::vector<DataViewDisplay*> made;
    // The sections in display order; owned.
    std::vector<t_jsection*> sections;
    // Every row of every section, so that a row is found without asking
    // each section's map, whose table slows as a section grows.
    std::unordered_map<void*, t_jdataview_rowplace> places;
    // The type-ahead cache, in ascending order of text, while a burst of
    // typing lasts.
    bool hastypeahead = false;
    std::vector<t_ncentry> typeahead;
};

struct _jdataview {
    t_object ob;
    t_object* client;
    char clientwatched;  // the view is attached to its client, to hear it go
    t_hashtab* columnsbyname;
    t_hashtab* columnsbyid;
    t_linklist* columns;  // owns them
    long numcolumns;
    double rowheight;
    char autoheight;
    t_jrgba rowcolor1;
    t_jrgba rowcolor2;
    t_jrgba selectcolor;
    t_jrgba bordercolor;
    char hasbordercolor;
    char canselectmultiple;
    char cancopy;
    char canpaste;
    t_atom_long inset;
    char autosizeright;
    char autosizebottom;
    char dragenabled;
    t_symbol* fontname;
    double fontsize;
    t_symbol* columnheadercluemsg;
    char autosizerightcolumn;
    char customselectcolor;
    void* redrawelement;
    double columnheaderheight;
    char drawgrid;
    t_atom_long rowinsettop;
    t_atom_long rowinsetbottom;
    t_atom_long borderthickness;
    char keyfocusable;
    char deletekeyenabled;
    char usegradient;
    char inchange;
    char hscrollshown;
    char vscrollshown;
    char scrollset;
    char overridefocus;
    char usesystemfont;
    t_jcolumn* searchcolumn;
    t_jcolumn* returnkeycolumn;
    char usecharheightfont;
    char paintcellseparator;
    t_jcolumn* pendingsortcolumn;  // chosen while no component showed the view
    t_jdataview_tables* tables;
};

// A cell notification's data: the cell, and for "rowenabled" and
// "cellenabled" 1 to enable or 0 to disable.
typedef struct _jdv_cell {
    t_celldesc desc;
    t_atom_long value;
} t_jdv_cell;

// What a sort hands the client with "sortdata": one record for the whole
// program, valid while a sort runs.
typedef struct _jdv_sortrec {
    t_jcolumn* column;
    char forwards;
    t_object* client;
    t_jdataview* view;
} t_jdv_sortrec;

// The names of the notifications and messages, made once.
struct t_jdataview_syms {
    t_symbol* empty = gensym("");
    t_symbol* nobox = gensym("nobox");
    t_symbol* free_ = gensym("free");
    t_symbol* willfree = gensym("willfree");
    // notifications
    t_symbol* update = gensym("update");
    t_symbol* numrowschanged = gensym("numrowschanged");
    t_symbol* columnadded = gensym("columnadded");
    t_symbol* columnadded_hidden = gensym("columnadded_hidden");
    t_symbol* columndeleted = gensym("columndeleted");
    t_symbol* columnnamechanged = gensym("columnnamechanged");
    t_symbol* columnwidthchanged = gensym("columnwidthchanged");
    t_symbol* columnminmaxchanged = gensym("columnminmaxchanged");
    t_symbol* visibilitychanged = gensym("visibilitychanged");
    t_symbol* hideablechanged = gensym("hideablechanged");
    t_symbol* sortablechanged = gensym("sortablechanged");
    t_symbol* draggablechanged = gensym("draggablechanged");
    t_symbol* rowheightchanged = gensym("rowheightchanged");
    t_symbol* autoheightchanged = gensym("autoheightchanged");
    t_symbol* rowcolorchanged = gensym("rowcolorchanged");
    t_symbol* fontnamechanged = gensym("fontnamechanged");
    t_symbol* fontsizechanged = gensym("fontsizechanged");
    t_symbol* canselectchanged = gensym("canselectchanged");
    t_symbol* cancopychanged = gensym("cancopychanged");
    t_symbol* canpastechanged = gensym("canpastechanged");
    t_symbol* keyfocuschanged = gensym("keyfocuschanged");
    t_symbol* borderchanged = gensym("borderchanged");
    t_symbol* showrow = gensym("showrow");
    t_symbol* selectcell = gensym("selectcell");
    t_symbol* editcell = gensym("editcell");
    t_symbol* onecellchanged = gensym("1cellchanged");
    t_symbol* rowchanged = gensym("rowchanged");
    t_symbol* cellschanged = gensym("cellschanged");
    t_symbol* rowenabled = gensym("rowenabled");
    t_symbol* cellenabled = gensym("cellenabled");
    t_symbol* showallcolumns = gensym("showallcolumns");
    t_symbol* usecharheight = gensym("usecharheight");
    t_symbol* wantfree = gensym("wantfree");
    t_symbol* sortcolumn = gensym("sortcolumn");
    t_symbol* resort = gensym("resort");
    // messages of the view's neighbours
    t_symbol* setcontainedcomponent = gensym("setcontainedcomponent");
    t_symbol* containersizechange = gensym("containersizechange");
    // client messages
    t_symbol* getcelltext = gensym("getcelltext");
    t_symbol* getcelltextlength = gensym("getcelltextlength");
    t_symbol* getcellvalue = gensym("getcellvalue");
    t_symbol* getcellunits = gensym("getcellunits");
    t_symbol* getcellunitsyms = gensym("getcellunitsyms");
    t_symbol* setcellunits = gensym("setcellunits");
    t_symbol* getcellmenu = gensym("getcellmenu");
    t_symbol* getcellicon = gensym("getcellicon");
    t_symbol* getcellcolor = gensym("getcellcolor");
    t_symbol* getrowcolor = gensym("getrowcolor");
    t_symbol* getcelldescription = gensym("getcelldescription");
    t_symbol* getcelleditable = gensym("getcelleditable");
    t_symbol* getcellfiletypes = gensym("getcellfiletypes");
    t_symbol* getcellfilterval = gensym("getcellfilterval");
    t_symbol* getcellindentlevel = gensym("getcellindentlevel");
    t_symbol* getcelltooltip = gensym("getcelltooltip");
    t_symbol* getrowobject = gensym("getrowobject");
    t_symbol* getfonttarget = gensym("getfonttarget");
    t_symbol* sortdata = gensym("sortdata");
    t_symbol* contextualclick = gensym("contextualclick");
    t_symbol* doubleclick = gensym("doubleclick");
    t_symbol* selected = gensym("selected");
    t_symbol* selectedrow = gensym("selectedrow");
    t_symbol* modal = gensym("modal");
    t_symbol* set = gensym("set");
    t_symbol* show = gensym("show");
};
const t_jdataview_syms& jdataview_syms();

// Makes the component of a new display of the view; what a display is and
// who owns it is the maker's.
typedef DataViewDisplay* (*t_jdataview_componentmaker)(t_jdataview* view);
// Sets the maker and answers the one it replaces.
t_jdataview_componentmaker jdataview_setcomponentmaker(t_jdataview_componentmaker maker);

// The display listed for the patcher view (the first one for null).
DataViewDisplay* jdataview_componentforview(t_jdataview* x, t_object* patcherview);

extern "C" {

// ---- class and lifetime ----
void jdataview_initclass(void);
void jdataview_free(t_jdataview* x);
t_object* jdataview_getclient(t_jdataview* x);
// The column class; the view's class set-up makes it.
void jcolumn_initclass(void);
t_jcolumn* jcolumn_new(void);

// ---- sections ----
t_jsection* jdataview_newsection(t_jdataview* x, const char* name, void* associated,
                                 t_jsurface* icon, char open, char headervisible);
long jdataview_numsections(t_jdataview* x);
t_jsection* jdataview_getnthsection(t_jdataview* x, long index);
t_jsection* jdataview_defaultsection(t_jdataview* x);
t_symbol* jdataview_section_getname(t_jdataview* x, t_jsection* section);
t_jsurface* jdataview_section_geticon(t_jdataview* x, t_jsection* section);
long jdataview_section_isopen(t_jdataview* x, t_jsection* section);
long jdataview_section_headervisible(t_jdataview* x, t_jsection* section);
void jdataview_section_setopen(t_jdataview* x, t_jsection* section, long open);
void jdataview_section_setheadervisible(t_jdataview* x, t_jsection* section, long visible);
long jdataview_section_getnumrows(t_jdataview* x, t_jsection* section);
void jdataview_scrolltosection(t_jdataview* x, t_jsection* section);
void jdataview_scrolltotop(t_jdataview* x);

// ---- rows ----
void jdataview_addrowtosection(t_jdataview* x, t_jsection* section, void* row);
void jdataview_addrowstosection(t_jdataview* x, t_jsection* section, long count, void** rows);
void jdataview_deleterowfromsection(t_jdataview* x, t_jsection* section, void* row);
void jdataview_deleterowsfromsection(t_jdataview* x, t_jsection* section, long count,
                                     void** rows);
void jdataview_deleteselectedrows(t_jdataview* x);
void jdataview_deleteselectedrowsforview(t_jdataview* x, t_object* patcherview);
void* jdataview_id2row(t_jdataview* x, t_jsection* section, long index);
void jdataview_celldesc(t_jdataview* x, t_symbol* colname, void* row, t_celldesc* desc);
void** jdataview_getallrows(t_jdataview* x);
void** jdataview_getselectedrows(t_jdataview* x);
void** jdataview_getselectedrowsforview(t_jdataview* x, t_object* patcherview);
long jdataview_selectedrowcount(t_jdataview* x);
long jdataview_selectedrowcountforview(t_jdataview* x, t_object* patcherview);
void jdataview_selectall(t_jdataview* x);
void jdataview_selectnone(t_jdataview* x);
void jdataview_selectallforview(t_jdataview* x, t_object* patcherview);
void jdataview_selectnoneforview(t_jdataview* x, t_object* patcherview);
void jdataview_applytorows(t_jdataview* x, t_symbol* msg, char percolumn, void** rows);
void jdataview_applytoselectedrows(t_jdataview* x, t_symbol* msg, char percolumn);
void jdataview_applytoselectedrowsforview(t_jdataview* x, t_symbol* msg, char percolumn,
                                          t_object* patcherview);
void jdataview_gettextinrows(t_jdataview* x, void** rows, char* separator, char** text);

// ---- cells ----
void jdataview_enablerow(t_jdataview* x, void* row, long enable);
void jdataview_enablecell(t_jdataview* x, t_symbol* colname, void* row, long enable);
// The text editor of the cell the first component edits; nothing without
// one, and the test answers 0.
void jdataview_cellcopy(t_jdataview* x);
void jdataview_cellcut(t_jdataview* x);
void jdataview_cellpaste(t_jdataview* x);
void jdataview_cellclear(t_jdataview* x);
long jdataview_iscelltextselected(t_jdataview* x, char editingonly);

// ---- sorting and type-ahead ----
// Sorts every section by the column of that name, when it is sortable; a
// sort asked while one runs is refused.
void jdataview_sort(t_jdataview* x, t_symbol* colname, long forwards);
// Makes the column every component's sort column in that direction, which
// sorts; without a component the next one made takes it.
void jdataview_sortcolumn(t_jdataview* x, t_symbol* colname, long forwards);
void jdataview_resort(t_jdataview* x);
long jdataview_getsortcolumn(t_jdataview* x);
// Selects the first row whose search-column text the typed text begins best;
// an empty text drops the cache. 0.
long jdataview_keynavigate(t_jdataview* x, const char* text);
// The cache's row for the typed text, or null.
void* jdataview_search(t_jdataview* x, const char* text);

// ---- view settings not in the plug-in interface ----
long jdataview_getheight(t_jdataview* x);
void jdataview_setautoheight(t_jdataview* x, long on);
long jdataview_getautoheight(t_jdataview* x);
double jdataview_getcolumnheaderheight(t_jdataview* x);
void jdataview_getrowcolor1(t_jdataview* x, t_jrgba* color);
void jdataview_getrowcolor2(t_jdataview* x, t_jrgba* color);
void jdataview_getselectcolor(t_jdataview* x, t_jrgba* color);
char jdataview_getcustomselectcolor(t_jdataview* x);
long jdataview_getusegradient(t_jdataview* x);
long jdataview_getbordercolor(t_jdataview* x, t_jrgba* color);
long jdataview_getborderthickness(t_jdataview* x);
long jdataview_getusesystemfont(t_jdataview* x);
void jdataview_setcanselectmultiple(t_jdataview* x, long on);
long jdataview_getcanselectmultiple(t_jdataview* x);
void jdataview_setcancopy(t_jdataview* x, long on);
long jdataview_getcancopy(t_jdataview* x);
void jdataview_setcanpaste(t_jdataview* x, long on);
long jdataview_getcanpaste(t_jdataview* x);
long jdataview_getkeyfocusable(t_jdataview* x);
void jdataview_setoverridefocus(t_jdataview* x, long on);
long jdataview_getoverridefocus(t_jdataview* x);
void jdataview_setenabledeletekey(t_jdataview* x, long on);
long jdataview_getenabledeletekey(t_jdataview* x);
void jdataview_setinset(t_jdataview* x, long inset);
long jdataview_getinset(t_jdataview* x);
void jdataview_setrowinset(t_jdataview* x, long top, long bottom);
void jdataview_getrowinset(t_jdataview* x, long* top, long* bottom);
char jdataview_getdrawgrid(t_jdataview* x);
void jdataview_setpaintcellseparator(t_jdataview* x, char on);
char jdataview_getpaintcellseparator(t_jdataview* x);
long jdataview_getautosizeright(t_jdataview* x);
long jdataview_getautosizebottom(t_jdataview* x);
long jdataview_getautosizerightcolumn(t_jdataview* x);
long jdataview_getdragenabled(t_jdataview* x);
void jdataview_setsearchcolumn(t_jdataview* x, t_jcolumn* column);
t_jcolumn* jdataview_getsearchcolumn(t_jdataview* x);
void jdataview_setreturnkeycolumn(t_jdataview* x, t_jcolumn* column);
t_jcolumn* jdataview_getreturnkeycolumn(t_jdataview* x);
t_symbol* jdataview_getcolumnheadercluemsg(t_jdataview* x);

// ---- container sizing ----
long jdataview_containersize(t_jdataview* x, t_object* box, double* width, double* height,
                             double containerwidth, double containerheight);

// ---- notifications ----
// Every listed component reacts to the notification, then the objects
// attached to the view hear it, once for each component.
void jdataview_notifycomponents(t_jdataview* x, t_symbol* name, void* data);

// ---- columns ----
void jdataview_colname_delete(t_jdataview* x, t_symbol* name);
t_jcolumn* jdataview_id2column(t_jdataview* x, long id);
t_symbol* jdataview_id2colname(t_jdataview* x, long id);
long jdataview_colname2id(t_jdataview* x, t_symbol* name);
long jdataview_column2id(t_jdataview* x, t_jcolumn* column);
long jdataview_colname2index(t_jdataview* x, t_symbol* name);
t_jcolumn* jdataview_addcolumnfromdictionary(t_jdataview* x, t_dictionary* d);
void jdataview_colname_setvisible(t_jdataview* x, t_symbol* name, long visible);
long jdataview_colname_getvisible(t_jdataview* x, t_symbol* name);
// Frees the view's columns (the view's freeing).
void jdataview_freecolumns(t_jdataview* x);

t_symbol* jcolumn_getlabel(t_jcolumn* c);
long jcolumn_getwidth(t_jcolumn* c);
long jcolumn_getminwidth(t_jcolumn* c);
long jcolumn_getmaxwidth(t_jcolumn* c);
long jcolumn_gethideable(t_jcolumn* c);
long jcolumn_getsortable(t_jcolumn* c);
long jcolumn_getdraggable(t_jcolumn* c);
long jcolumn_getnumeric(t_jcolumn* c);
void jcolumn_setcasesensitive(t_jcolumn* c, long on);
long jcolumn_getcasesensitive(t_jcolumn* c);
long jcolumn_getinitiallysorted(t_jcolumn* c);
t_symbol* jcolumn_getcustomsort(t_jcolumn* c);
char jcolumn_getoverridesort(t_jcolumn* c);
t_symbol* jcolumn_getcustompaint(t_jcolumn* c);
t_symbol* jcolumn_getvaluemsg(t_jcolumn* c);
t_symbol* jcolumn_getbeginchangemsg(t_jcolumn* c);
t_symbol* jcolumn_getendchangemsg(t_jcolumn* c);
long jcolumn_getcomponent(t_jcolumn* c);
t_symbol* jcolumn_getrowcomponentmsg(t_jcolumn* c);
void jcolumn_setcustommenu(t_jcolumn* c, t_symbol* menumsg, t_symbol* resultmsg);
t_symbol* jcolumn_getcustommenu_setmsg(t_jcolumn* c);
t_symbol* jcolumn_getcustommenu_resultmsg(t_jcolumn* c);
t_symbol* jcolumn_getcellcluemsg(t_jcolumn* c);
void jcolumn_setcelltextcolormsg(t_jcolumn* c, t_symbol* msg);
t_symbol* jcolumn_getcelltextcolormsg(t_jcolumn* c);
t_symbol* jcolumn_getcelltextstylemsg(t_jcolumn* c);
double jcolumn_getindentspacing(t_jcolumn* c);
void jcolumn_setinsertbefore(t_jcolumn* c, t_symbol* name);
t_symbol* jcolumn_getinsertbefore(t_jcolumn* c);
void jcolumn_setname(t_jcolumn* c, t_symbol* name);
void jcolumn_setdataview(t_jcolumn* c, t_jdataview* view);
long jcolumn_getautosize(t_jcolumn* c);

// ---- the client's messages ----
// The text wrappers clear the buffer, send, and leave a zero-terminated text
// that ends on a whole character; 0 when sent, -1 without row, client or
// column name.
long jdataview_getcelltext(t_jdataview* x, t_symbol* colname, void* row, char* text, long size);
long jdataview_getcelltextlength(t_jdataview* x, t_symbol* colname, void* row, long* length);
// count: the capacity in atoms in, the number answered out (never above it).
long jdataview_getcellvalue(t_jdataview* x, t_symbol* colname, void* row, long* count,
                            t_atom* values);
long jdataview_getcellunits(t_jdataview* x, t_symbol* colname, void* row, char* text, long size);
long jdataview_getcellunitsyms(t_jdataview* x, t_symbol* colname, void* row, long* count,
                               t_atom** units);
long jdataview_setcellunits(t_jdataview* x, t_symbol* colname, void* row, t_symbol* unit);
long jdataview_getcellmenu(t_jdataview* x, t_symbol* colname, void* row, long* count,
                           t_atom* items, char** enabled, long* current);
void jdataview_getcellicon(t_jdataview* x, t_symbol* colname, void* row, t_jsurface** icon);
void jdataview_getcellcolor(t_jdataview* x, t_symbol* colname, void* row, long odd,
                            t_jrgba* color);
void jdataview_getrowcolor(t_jdataview* x, void* row, long odd, t_jrgba* color);
// The buffer's size reaches the client as a fourth argument.
void jdataview_getcelldescription(t_jdataview* x, t_symbol* colname, void* row, char* text,
                                  long size);
long jdataview_getcelleditable(t_jdataview* x, t_symbol* colname, void* row);
void jdataview_getcellfiletypes(t_jdataview* x, t_symbol* colname, void* row, long* count,
                                t_fourcc** types, char* folder);
t_symbol* jdataview_getcellfilterval(t_jdataview* x, t_symbol* colname, void* row);
double jdataview_getcellindent(t_jdataview* x, t_symbol* colname, void* row);
void jdataview_getcelltooltip(t_jdataview* x, t_symbol* colname, void* row, t_rect* cell,
                              char* text, long size);
t_object* jdataview_getrowobject(t_jdataview* x, void* row);
void jdataview_contextualclick(t_jdataview* x, t_symbol* colname, void* row);
void jdataview_doubleclick(t_jdataview* x, t_symbol* colname, void* row);
void jdataview_selected(t_jdataview* x, t_symbol* colname, void* row);
void jdataview_selectedrow(t_jdataview* x, void* row);
void jdataview_setcellvalue(t_jdataview* x, t_symbol* colname, void* row, long count,
                            t_atom* values);
void jdataview_begincellchange(t_jdataview* x, t_symbol* colname, void* row);
void jdataview_endcellchange(t_jdataview* x, t_symbol* colname, void* row);
long jdataview_getcellcomponent(t_jdataview* x, t_symbol* colname, void* row, long* options);
void jdataview_getcolumnmenuforcell(t_jdataview* x, t_symbol* colname, void* row, long* count,
                                    t_atom** items, char** enabled);
void jdataview_cellcolumnmenuresult(t_jdataview* x, t_symbol* colname, void* row, long chosen);
void jdataview_getcelltextcolor(t_jdataview* x, t_symbol* colname, void* row, t_jrgba* color);
void jdataview_getcelltextstyle(t_jdataview* x, t_symbol* colname, void* row, long* style,
                                long* unused);
void jdataview_clientpaintcell(t_jdataview* x, t_symbol* msg, t_object* patcherview,
                               t_symbol* colname, void* row, int width, int height, char selected);
long jdataview_colorbycell(t_jdataview* x);
void jdataview_cellenter(t_jdataview* x, t_symbol* colname, void* row);
void jdataview_cellexit(t_jdataview* x, t_symbol* colname, void* row);
void jdataview_columnheadermouse(t_jdataview* x, t_jcolumn* column, long mode);
void jdataview_updatefontpanelforclient(t_jdataview* x, long show);
void jdataview_entermodalstate(t_jdataview* x, long on);

}  // extern "C"
