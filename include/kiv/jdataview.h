/* jdataview.h: the data view, a sectioned table whose cells a client object
   answers by message, shown by one component in every patcher view that
   shows the box holding it; and its columns. Rows are the client's own
   pointers, never read or freed here. */
#ifndef KIV_JDATAVIEW_H
#define KIV_JDATAVIEW_H

#include "kiv/base.h"
#include "kiv/dictionary.h"
#include "kiv/geometry.h"

KIV_EXTERN_C_BEGIN

typedef struct _jdataview t_jdataview;
typedef struct _jcolumn t_jcolumn;
typedef struct _jsection t_jsection;

/* A cell: the row's index within its section (-1 none), the column's id (-1
   for the whole row) and the section. */
typedef struct _celldesc {
    t_atom_long row;
    t_atom_long column;
    t_jsection* section;
} t_celldesc;

/* ---- the view, its rows and components ---- */

KIV_API t_jdataview* jdataview_new(void);
KIV_API void jdataview_setclient(t_jdataview* x, t_object* client);
/* The plain forms act on the first section; each change of rows is announced
   once to the components. */
KIV_API void jdataview_addrow(t_jdataview* x, void* row);
KIV_API void jdataview_addrows(t_jdataview* x, long count, void** rows);
KIV_API void jdataview_deleterow(t_jdataview* x, void* row);
KIV_API void jdataview_deleterows(t_jdataview* x, long count, void** rows);
/* Empties every section and keeps only the first. */
KIV_API void jdataview_clear(t_jdataview* x);
KIV_API long jdataview_getnumrows(t_jdataview* x);
/* The row's index in its section, stored through section (when given); -1
   and the first section for a row in none. */
KIV_API long jdataview_row2id(t_jdataview* x, void* row, t_jsection** section);
/* From any thread: a null row (or, for a cell, a null or empty column name)
   redraws every cell, once however often it is asked before it runs. */
KIV_API void jdataview_redrawrow(t_jdataview* x, void* row);
KIV_API void jdataview_redrawcell(t_jdataview* x, t_symbol* colname, void* row);
KIV_API void jdataview_selectcell(t_jdataview* x, t_symbol* colname, void* row);
KIV_API void jdataview_selectcellinview(t_jdataview* x, t_object* patcherview, t_symbol* colname,
                                        void* row);
KIV_API void jdataview_forcecellvisible(t_jdataview* x, t_symbol* colname, void* row);
KIV_API void jdataview_showrow(t_jdataview* x, void* row);
/* From any thread: editing starts 300 milliseconds later on the main thread,
   at the cell the row and column then have. */
KIV_API void jdataview_editcell(t_jdataview* x, t_symbol* colname, void* row);
/* The owning box shows the view in a patcher view, or stops showing it. */
KIV_API void jdataview_patchervis(t_jdataview* x, t_object* patcherview, t_object* box);
KIV_API void jdataview_patcherinvis(t_jdataview* x, t_object* patcherview);
/* A box's "containersizechange" method that keeps its right and bottom edges
   (as asked) on its container's; 1. */
KIV_API long jdataview_containersizechange(t_object* box, double* width, double* height,
                                           long right, long bottom, double containerwidth,
                                           double containerheight);

/* ---- scrolling: every component, or the first one's scroll bars ---- */

KIV_API t_kiv_err jdataview_setscrollvisible(t_jdataview* x, long vertical, long horizontal);
KIV_API void jdataview_setvertscrollvalues(t_jdataview* x, double start, double size);
KIV_API void jdataview_sethorizscrollvalues(t_jdataview* x, double start, double size);
/* 0, or -1 with nothing stored when there is no component or scroll bar. */
KIV_API t_kiv_err jdataview_getvertscrollvalues(t_jdataview* x, double* minimum, double* maximum,
                                                double* start, double* size);
KIV_API t_kiv_err jdataview_gethorizscrollvalues(t_jdataview* x, double* minimum,
                                                 double* maximum, double* start, double* size);

/* ---- view settings ---- */

KIV_API void jdataview_setheight(t_jdataview* x, long height);
KIV_API void jdataview_setcolumnheaderheight(t_jdataview* x, double height);
KIV_API void jdataview_setrowcolor1(t_jdataview* x, t_jrgba* color);
KIV_API void jdataview_setrowcolor2(t_jdataview* x, t_jrgba* color);
KIV_API void jdataview_setselectcolor(t_jdataview* x, t_jrgba* color);
KIV_API void jdataview_setcustomselectcolor(t_jdataview* x, char on);
KIV_API void jdataview_setusegradient(t_jdataview* x, long on);
KIV_API void jdataview_setbordercolor(t_jdataview* x, t_jrgba* color);
KIV_API void jdataview_setborderthickness(t_jdataview* x, long thickness);
KIV_API void jdataview_setfontname(t_jdataview* x, t_symbol* name);
KIV_API void jdataview_setfontsize(t_jdataview* x, double size);
KIV_API t_symbol* jdataview_getfontname(t_jdataview* x);
KIV_API double jdataview_getfontsize(t_jdataview* x);
KIV_API void jdataview_setusesystemfont(t_jdataview* x, long on);
KIV_API void jdataview_setusecharheightfont(t_jdataview* x, long on);
KIV_API void jdataview_setkeyfocusable(t_jdataview* x, long on);
KIV_API void jdataview_setdrawgrid(t_jdataview* x, char on);
KIV_API void jdataview_setautosizeright(t_jdataview* x, long on);
KIV_API void jdataview_setautosizebottom(t_jdataview* x, long on);
KIV_API void jdataview_setautosizerightcolumn(t_jdataview* x, long on);
KIV_API void jdataview_setdragenabled(t_jdataview* x, long on);
KIV_API void jdataview_setcolumnheadercluemsg(t_jdataview* x, t_symbol* msg);

/* ---- columns ---- */

/* A new column, in front of the column named before when there is one, else
   last. */
KIV_API t_jcolumn* jdataview_addcolumn(t_jdataview* x, t_symbol* name, t_symbol* before);
KIV_API t_jcolumn* jdataview_addcolumn_hidden(t_jdataview* x, t_symbol* name, t_symbol* before);
KIV_API void jdataview_deletecolumn(t_jdataview* x, t_jcolumn* column);
KIV_API t_jcolumn* jdataview_getnamedcolumn(t_jdataview* x, t_symbol* name);
/* In the first component's header order, else in the order of adding. */
KIV_API t_jcolumn* jdataview_getnthcolumn(t_jdataview* x, long index);
KIV_API long jdataview_getnumcolumns(t_jdataview* x);
/* A new dictionary of the first component's header: each column's name and
   width, 0 for a hidden one. The caller frees it. */
KIV_API void jdataview_savecolumnwidths(t_jdataview* x, t_dictionary** widths);
KIV_API void jdataview_restorecolumnwidths(t_jdataview* x, t_dictionary* widths);

KIV_API long jcolumn_getid(t_jcolumn* c);
KIV_API t_symbol* jcolumn_getname(t_jcolumn* c);
KIV_API void* jcolumn_getreference(t_jcolumn* c);
KIV_API long jcolumn_getvisible(t_jcolumn* c);
KIV_API void jcolumn_setcellcluemsg(t_jcolumn* c, t_symbol* msg);
KIV_API void jcolumn_setcelltextstylemsg(t_jcolumn* c, t_symbol* msg);
KIV_API void jcolumn_setcheckbox(t_jcolumn* c, t_symbol* msg);
KIV_API void jcolumn_setcustompaint(t_jcolumn* c, t_symbol* msg);
KIV_API void jcolumn_setcustomsort(t_jcolumn* c, t_symbol* msg);
KIV_API void jcolumn_setdraggable(t_jcolumn* c, long on);
KIV_API void jcolumn_sethideable(t_jcolumn* c, long on);
KIV_API void jcolumn_setindentspacing(t_jcolumn* c, double spacing);
KIV_API void jcolumn_setinitiallysorted(t_jcolumn* c, long sorted);
KIV_API void jcolumn_setlabel(t_jcolumn* c, t_symbol* label);
KIV_API void jcolumn_setmaxwidth(t_jcolumn* c, long width);
KIV_API void jcolumn_setminwidth(t_jcolumn* c, long width);
KIV_API void jcolumn_setnumeric(t_jcolumn* c, long on);
KIV_API void jcolumn_setoverridesort(t_jcolumn* c, char on);
KIV_API void jcolumn_setreference(t_jcolumn* c, void* reference);
KIV_API void jcolumn_setrowcomponentmsg(t_jcolumn* c, t_symbol* msg);
KIV_API void jcolumn_setsortable(t_jcolumn* c, long on);
KIV_API void jcolumn_setvaluemsg(t_jcolumn* c, t_symbol* value, t_symbol* beginchange,
                                 t_symbol* endchange);
KIV_API void jcolumn_setvisible(t_jcolumn* c, long on);
KIV_API void jcolumn_setwidth(t_jcolumn* c, long width);
/* Announces any name with the column to its view's components. */
KIV_API void jcolumn_update(t_jcolumn* c, t_symbol* msg);

KIV_EXTERN_C_END

#endif
