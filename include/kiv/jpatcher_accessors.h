/* jpatcher_accessors.h: the flat accessor interface over patchers, boxes,
   cords and patcher views that plug-ins call by name: attribute get and set
   functions, rectangles, points, sizes and colours, the box colour palettes,
   dictionary entries of points, rectangles and colours, box strings and help
   entry points. Setters pass their
   numbers through single precision, as the files keep them; numeric getters
   answer -1 and leave their outputs when the attribute holds another number
   of values. */
#ifndef KIV_JPATCHER_ACCESSORS_H
#define KIV_JPATCHER_ACCESSORS_H

#include "kiv/base.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"

KIV_EXTERN_C_BEGIN

/* ---- symbol attributes: none when unset ---- */
KIV_API t_symbol* jbox_get_varname(t_object* box);
KIV_API t_kiv_err jbox_set_varname(t_object* box, t_symbol* s);
KIV_API t_symbol* jbox_get_hint(t_object* box);
KIV_API t_kiv_err jbox_set_hint(t_object* box, t_symbol* s);
KIV_API t_symbol* jbox_get_fontname(t_object* box);
KIV_API t_kiv_err jbox_set_fontname(t_object* box, t_symbol* s);
KIV_API t_symbol* jbox_get_id(t_object* box);
KIV_API t_symbol* jbox_get_kivclass(t_object* box);
KIV_API t_symbol* jpatcher_get_title(t_object* p);
KIV_API t_kiv_err jpatcher_set_title(t_object* p, t_symbol* s);
KIV_API t_symbol* jpatcher_get_parentclass(t_object* p);
KIV_API t_symbol* jpatcher_get_kivclass(t_object* p);
KIV_API t_symbol* jpatcher_get_filename(t_object* p);
KIV_API t_symbol* jpatcher_get_filepath(t_object* p);
KIV_API t_symbol* jpatcher_get_name(t_object* p);

/* ---- char attributes: the set functions take the low 8 bits ---- */
KIV_API char patcherview_get_presentation(t_object* view);
KIV_API t_kiv_err patcherview_set_presentation(t_object* view, char c);
KIV_API char patcherview_get_locked(t_object* view);
KIV_API t_kiv_err patcherview_set_locked(t_object* view, char c);
KIV_API char patcherview_get_visible(t_object* view);
KIV_API t_kiv_err patcherview_set_visible(t_object* view, char c);
KIV_API char jpatchline_get_straightend(t_object* l);
KIV_API t_kiv_err jpatchline_set_straightend(t_object* l, char c);
KIV_API char jpatchline_get_straightstart(t_object* l);
KIV_API t_kiv_err jpatchline_set_straightstart(t_object* l, char c);
KIV_API char jpatchline_get_hidden(t_object* l);
KIV_API t_kiv_err jpatchline_set_hidden(t_object* l, char c);
KIV_API char jpatchline_get_pending(t_object* l);
KIV_API char jbox_get_presentation(t_object* box);
KIV_API t_kiv_err jbox_set_presentation(t_object* box, char c);
KIV_API char jbox_get_mousedragdelta(t_object* box);
KIV_API t_kiv_err jbox_set_mousedragdelta(t_object* box, char c);
KIV_API char jbox_get_outline(t_object* box);
KIV_API t_kiv_err jbox_set_outline(t_object* box, char c);
KIV_API char jbox_get_ignoreclick(t_object* box);
KIV_API t_kiv_err jbox_set_ignoreclick(t_object* box, char c);
KIV_API char jbox_get_background(t_object* box);
KIV_API t_kiv_err jbox_set_background(t_object* box, char c);
KIV_API char jbox_get_hinttrack(t_object* box);
KIV_API t_kiv_err jbox_set_hinttrack(t_object* box, char c);
KIV_API char jbox_get_hidden(t_object* box);
KIV_API t_kiv_err jbox_set_hidden(t_object* box, char c);
KIV_API char jbox_get_drawinlast(t_object* box);
KIV_API char jbox_get_nogrow(t_object* box);
KIV_API char jbox_get_growboth(t_object* box);
KIV_API char jbox_get_growy(t_object* box);
KIV_API char jbox_get_drawfirstin(t_object* box);
KIV_API char jbox_get_canhilite(t_object* box);
KIV_API char jpatcher_get_imprint(t_object* p);
KIV_API t_kiv_err jpatcher_set_imprint(t_object* p, char c);
KIV_API char jpatcher_get_fghidden(t_object* p);
KIV_API t_kiv_err jpatcher_set_fghidden(t_object* p, char c);
KIV_API char jpatcher_get_bghidden(t_object* p);
KIV_API t_kiv_err jpatcher_set_bghidden(t_object* p, char c);
KIV_API char jpatcher_get_bglocked(t_object* p);
KIV_API t_kiv_err jpatcher_set_bglocked(t_object* p, char c);
KIV_API char jpatcher_get_dirty(t_object* p);
KIV_API t_kiv_err jpatcher_set_dirty(t_object* p, char c);
KIV_API char jpatcher_get_presentation(t_object* p);
KIV_API t_kiv_err jpatcher_set_presentation(t_object* p, char c);
KIV_API char jpatcher_get_locked(t_object* p);
KIV_API t_kiv_err jpatcher_set_locked(t_object* p, char c);
KIV_API char jpatcher_get_cansave(t_object* p);
KIV_API char jpatcher_get_noedit(t_object* p);
KIV_API char jpatcher_get_fileversion(t_object* p);

/* ---- object attributes: none when unset ---- */
KIV_API t_object* patcherview_get_topview(t_object* view);
KIV_API t_object* patcherview_get_patcher(t_object* view);
KIV_API t_object* patcherview_get_nextview(t_object* view);
KIV_API t_object* jpatchline_get_wiretap(t_object* l);
KIV_API t_object* jpatchline_get_nextline(t_object* l);
KIV_API t_object* jpatchline_get_box1(t_object* l);
KIV_API t_object* jpatchline_get_box2(t_object* l);
KIV_API t_object* jbox_get_textfield(t_object* box);
KIV_API t_object* jbox_get_prevobject(t_object* box);
KIV_API t_object* jbox_get_nextobject(t_object* box);
KIV_API t_object* jpatcher_get_controller(t_object* p);
KIV_API t_object* jpatcher_get_firstview(t_object* p);
KIV_API t_object* jpatcher_get_firstline(t_object* p);
KIV_API t_object* jpatcher_get_lastobject(t_object* p);
KIV_API t_object* jpatcher_get_firstobject(t_object* p);
KIV_API t_object* jpatcher_get_collective(t_object* p);
KIV_API t_object* jpatcher_get_box(t_object* p);

/* ---- float and long attributes ---- */
KIV_API double patcherview_get_zoomfactor(t_object* view);
KIV_API t_kiv_err patcherview_set_zoomfactor(t_object* view, double z);
KIV_API double jpatchline_get_straightthresh(t_object* l);
KIV_API t_kiv_err jpatchline_set_straightthresh(t_object* l, double d);
KIV_API double jbox_get_fontsize(t_object* box);
KIV_API t_kiv_err jbox_set_fontsize(t_object* box, double d);
KIV_API t_atom_long jpatchline_get_inletnum(t_object* l);
KIV_API t_atom_long jpatchline_get_outletnum(t_object* l);
KIV_API t_atom_long jpatchline_get_nummidpoints(t_object* l);
KIV_API t_atom_long jpatcher_get_count(t_object* p);
/* A watchpoint's "id" and "flags"; no watchpoint reads 0. */
KIV_API long wiretap_get_id(t_object* wiretap);
KIV_API long wiretap_get_flags(t_object* wiretap);
KIV_API t_kiv_err wiretap_set_flags(t_object* wiretap, long flags);

/* ---- rectangles ---- */
KIV_API t_kiv_err object_attr_get_rect(t_object* o, t_symbol* name, t_rect* r);
KIV_API t_kiv_err object_attr_set_rect(t_object* o, t_symbol* name, t_rect* r);
KIV_API t_kiv_err patcherview_get_rect(t_object* view, t_rect* r);
KIV_API t_kiv_err patcherview_set_rect(t_object* view, t_rect* r);
KIV_API t_kiv_err jpatcher_get_rect(t_object* p, t_rect* r);
KIV_API t_kiv_err jpatcher_set_rect(t_object* p, t_rect* r);
KIV_API t_kiv_err jpatcher_get_defrect(t_object* p, t_rect* r);
KIV_API t_kiv_err jpatcher_set_defrect(t_object* p, t_rect* r);
/* The drawing context of the box the view is painting, null outside a paint
   or for no view; painting code of the view sets it, null detaching it. */
KIV_API struct _jgraphics* patcherview_get_jgraphics(t_object* view);
KIV_API t_kiv_err patcherview_set_jgraphics(t_object* view, struct _jgraphics* g);
/* "presentation_rect" in a presentation view, else "patching_rect". */
KIV_API t_kiv_err jbox_get_rect_for_view(t_object* box, t_object* view, t_rect* r);
KIV_API t_kiv_err jbox_set_rect_for_view(t_object* box, t_object* view, t_rect* r);

/* ---- points, sizes and pairs ---- */
KIV_API t_kiv_err object_attr_getpt(t_object* o, t_symbol* name, t_pt* pt);
KIV_API t_kiv_err object_attr_setpt(t_object* o, t_symbol* name, t_pt* pt);
KIV_API t_kiv_err object_attr_getsize(t_object* o, t_symbol* name, t_size* size);
KIV_API t_kiv_err object_attr_setsize(t_object* o, t_symbol* name, t_size* size);
KIV_API t_kiv_err jpatcher_get_gridsize(t_object* p, double* x, double* y);
KIV_API t_kiv_err jpatcher_set_gridsize(t_object* p, double x, double y);
KIV_API t_kiv_err jpatchline_get_startpoint(t_object* l, double* x, double* y);
KIV_API t_kiv_err jpatchline_get_endpoint(t_object* l, double* x, double* y);
KIV_API t_kiv_err jbox_get_presentation_size(t_object* box, t_size* size);
KIV_API t_kiv_err jbox_set_presentation_size(t_object* box, t_size* size);
KIV_API t_kiv_err jbox_get_patching_size(t_object* box, t_size* size);
KIV_API t_kiv_err jbox_set_patching_size(t_object* box, t_size* size);
KIV_API t_kiv_err jbox_get_presentation_position(t_object* box, t_pt* pos);
KIV_API t_kiv_err jbox_set_presentation_position(t_object* box, t_pt* pos);
KIV_API t_kiv_err jbox_get_patching_position(t_object* box, t_pt* pos);
KIV_API t_kiv_err jbox_set_patching_position(t_object* box, t_pt* pos);
/* The presentation attribute first, then, when that succeeded, the patching one. */
KIV_API t_kiv_err jbox_set_size(t_object* box, t_size* size);
KIV_API t_kiv_err jbox_set_position(t_object* box, t_pt* pos);

/* ---- colours ---- */
KIV_API t_kiv_err object_attr_getcolor(t_object* o, t_symbol* name, t_jrgba* c);
KIV_API t_kiv_err object_attr_setcolor(t_object* o, t_symbol* name, t_jrgba* c);
KIV_API t_kiv_err jpatchline_get_color(t_object* l, t_jrgba* c);
KIV_API t_kiv_err jpatchline_set_color(t_object* l, t_jrgba* c);
KIV_API t_kiv_err jbox_get_color(t_object* box, t_jrgba* c);
KIV_API t_kiv_err jbox_set_color(t_object* box, t_jrgba* c);
KIV_API t_kiv_err jpatcher_get_bgcolor(t_object* p, t_jrgba* c);
KIV_API t_kiv_err jpatcher_set_bgcolor(t_object* p, t_jrgba* c);
KIV_API t_kiv_err jpatcher_get_editing_bgcolor(t_object* p, t_jrgba* c);
/* Getter and setter of colour attributes stored as four doubles. */
KIV_API t_kiv_err jrgba_attr_get(t_jrgba* c, long* argc, t_atom** argv);
KIV_API t_kiv_err jrgba_attr_set(t_jrgba* c, long argc, t_atom* argv);
KIV_API void jrgbatoatoms(t_jrgba* c, t_atom* atoms);
/* Missing red, green or blue are 0, a missing alpha 1. */
KIV_API void atomstojrgba(long argc, t_atom* argv, t_jrgba* c);
/* Box colour 1 to 16; any other index gives white. */
KIV_API void set_jrgba_from_boxcolor_index(long index, t_jrgba* c);
/* The index 0 to 15 of the colour in the box colour preferences, or -1. */
KIV_API long get_boxcolor_index_from_jrgba(t_jrgba* c);
/* Entry 0 to 47 of the old fixed palette; another index leaves the colour. */
KIV_API void set_jrgba_from_palette_index(long index, t_jrgba* c);

/* ---- dictionary entries ---- */
KIV_API t_kiv_err dictionary_appendtpt(t_dictionary* d, t_symbol* key, t_pt* pt);
KIV_API t_kiv_err dictionary_appendtrect(t_dictionary* d, t_symbol* key, t_rect* r);
KIV_API t_kiv_err dictionary_appendjrgba(t_dictionary* d, t_symbol* key, t_jrgba* c);
KIV_API t_kiv_err dictionary_gettpt(t_dictionary* d, t_symbol* key, t_pt* pt);
KIV_API t_kiv_err dictionary_gettrect(t_dictionary* d, t_symbol* key, t_rect* r);
KIV_API t_kiv_err dictionary_getdefjrgba(t_dictionary* d, t_symbol* key, t_jrgba* c,
                                         t_jrgba* defcolor);

/* ---- box strings and questions ---- */
/* The text, or an empty one. */
KIV_API const char* jbox_get_hintstring(t_object* box);
KIV_API void jbox_set_hintstring(t_object* box, const char* text);
KIV_API const char* jbox_get_annotation(t_object* box);
KIV_API void jbox_set_annotation(t_object* box, const char* text);
KIV_API t_symbol* jbox_get_prototypename(t_object* box);
KIV_API void jbox_set_prototypename(t_object* box, t_symbol* name);
KIV_API t_object* jbox_get_dragtarget(t_object* box, long locked);
KIV_API t_object* jbox_get_autocompletion(t_object* box);
KIV_API long jbox_get_understanding(t_object* box, t_symbol* selector);

/* ---- patchers and views ---- */
KIV_API long jpatcher_is_patcher(t_object* o);
KIV_API long jpatcher_is_box_namespace(t_object* p);
KIV_API long jpatcher_get_currentfileversion(void);
KIV_API void patcherview_canvas_to_screen(t_object* view, double cx, double cy, double* sx,
                                          double* sy);

/* ---- help and reference pages: this edition opens none ---- */
KIV_API void openhelp(const char* name);
KIV_API void openrefpage(const char* name);
KIV_API void openrefbar(const char* argument);
KIV_API void object_openhelp(t_object* o);
KIV_API void object_openrefpage(t_object* o);
KIV_API void object_openquery(t_object* o);
KIV_API void object_getrefpagefilename(t_object* o, char* name);
KIV_API void classname_openhelp(t_symbol* classname);
KIV_API void classname_openrefpage(t_symbol* classname);
/* Asks the application object for a file browser looking for the class. */
KIV_API void classname_openquery(t_symbol* classname);

KIV_EXTERN_C_END

#endif /* KIV_JPATCHER_ACCESSORS_H */
