/* jpatcher.h: the patcher, the document object that owns the boxes and cords
   of one patch: construction from a patcher dictionary, writing it back,
   notifications to its views, files, box ids and names, and the class
   factories of patcher name spaces. */
#ifndef KIV_JPATCHER_H
#define KIV_JPATCHER_H

#include "kiv/base.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"

KIV_EXTERN_C_BEGIN

/* ---- construction, defaults, settings (patcher.cpp) ---- */
KIV_API void* jpatcher_new(t_symbol* s, long argc, t_atom* argv);
KIV_API void jpatcher_free(t_object* p);
KIV_API void jpatcher_initdefaults(t_object* p);
KIV_API void jpatcher_setbgcolor(t_object* p, t_jrgba* color);
KIV_API void jpatcher_setopenrect(t_object* p, double x, double y, double w, double h);
KIV_API void jpatcher_setbglocked(t_object* p, char flag);
KIV_API void jpatcher_setbglock(t_object* p, char flag);
KIV_API void jpatcher_setname(t_object* p, t_symbol* name);
KIV_API void jpatcher_settitle(t_object* p, t_symbol* title);
KIV_API void jpatcher_setgridsize(t_object* p, double x, double y);
KIV_API t_kiv_err jpatcher_setrect(t_object* p, double x, double y, double w, double h);
KIV_API t_kiv_err jpatcher_getrect(t_object* p, t_rect* r);
KIV_API double jpatcher_getzoomfactor(t_object* p);
KIV_API void jpatcher_get_boguscolor(t_jrgba* color);
KIV_API void jpatcher_linkbox(t_object* p, t_object* box);
KIV_API void jpatcher_linkline(t_object* p, t_object* line);
/* Takes the box out of the box list, the id index and the named-box table. */
KIV_API void jpatcher_unlinkbox(t_object* p, t_object* box);
KIV_API void jpatcher_unlinkline(t_object* p, t_object* line);
KIV_API t_symbol* jpatcher_get_default_fontname(t_object* p);
KIV_API double jpatcher_get_default_fontsize(t_object* p);
KIV_API long jpatcher_get_default_fontface(t_object* p);
KIV_API long jpatcher_containedwithin(t_object* p, t_symbol* classname, long nearestonly);
KIV_API t_object* jpatcher_getview(t_object* p, long flags);
KIV_API long jpatcher_is_tlp_loading(t_object* p);
KIV_API void jpatcher_setabstraction(t_object* p, long flag);
/* The outermost patcher up the chain of holding boxes. */
KIV_API t_object* jpatcher_get_toppatcher(t_object* p);
KIV_API t_object* jpatcher_get_parentpatcher(t_object* p);
/* Set while a stack overflow has stopped the patcher's outlets. */
KIV_API char jpatcher_get_outletsdisabled(t_object* p);
KIV_API void jpatcher_set_outletsdisabled(t_object* p, char flag);

/* ---- the patcher dictionary (patcher_dictionary.cpp) ---- */
KIV_API t_kiv_err jpatcher_appendtodictionary(t_object* p, t_dictionary* d);
KIV_API t_kiv_err jpatcher_doappendboxestodictionary(t_object* p, t_dictionary* d, long markedonly);
KIV_API t_kiv_err jpatcher_appendboxestodictionary(t_object* p, t_dictionary* d, long argc,
                                                   t_atom* argv);
KIV_API t_kiv_err jpatcher_doappendlinestodictionary(t_object* p, t_dictionary* d, long markedonly);
KIV_API t_kiv_err jpatcher_appendlinestodictionary(t_object* p, t_dictionary* d, long argc,
                                                   t_atom* argv);
KIV_API t_kiv_err jpatcher_linestodictionaries(t_object* p, long argc, t_atom* argv,
                                               t_atom** result);
KIV_API t_kiv_err jpatcher_appendappversiontodictionary(t_dictionary* d);
KIV_API long jpatcher_sortdictionary(t_dictionary* d);
KIV_API long jpatcher_sortnameddictionary(t_dictionary* d, t_symbol* key);
KIV_API t_kiv_err jpatcher_fromdictionary(t_object* p, t_dictionary* d);
KIV_API void* jpatcher_pastefromdictionary(t_object* p, t_dictionary* d);
KIV_API t_kiv_err jpatcher_newobject(t_object* p, t_symbol* s, long argc, t_atom* argv,
                                     t_atom* rv);
KIV_API t_object* jpatcher_makejuibogus(t_object* p, t_symbol* classname, t_dictionary* d);

/* ---- the patcher's text (patcher_text.cpp) ---- */
/* A new handle of the patcher's JSON text, as its file would hold it, in
   *(t_handle*)handle: 0, or an error with no handle. */
KIV_API long jpatcher_savetohandle(t_object* p, void* handle);

/* ---- notifications, files, saving (patcher_messages.cpp) ---- */
KIV_API void jpatcher_boxnotify(t_object* p, t_object* box, t_symbol* msg);
KIV_API void jpatcher_patchernotify(t_object* p, t_symbol* msg);
KIV_API void jpatcher_updatedirty(t_object* p);
KIV_API void jpatcher_filename(t_object* p, const char* name, short path);
KIV_API t_symbol* jpatcher_getfiletype(t_object* p);
KIV_API t_fourcc jpatcher_filetype(t_object* p);
KIV_API t_kiv_err jpatcher_saveto(t_object* p, t_object* view, const char* name, short path,
                                  long flags);
KIV_API void jpatcher_appendvismessage(t_object* p, t_symbol* s, long argc, t_atom* argv);
KIV_API t_object* jpatcher_vis_imp(t_object* p, long moveintodisplay);

/* ---- box ids, scripting names, patcher ids, monikers (patcher_naming.cpp) ---- */
KIV_API t_symbol* jpatcher_newobjid(t_object* p);
KIV_API t_object* jpatcher_getboxfromid(t_object* p, t_symbol* id);
KIV_API long jpatcher_findboxfromid(t_object* box, t_symbol* id);
KIV_API t_object* jpatcher_getnamedbox(t_object* p, t_symbol* name);
KIV_API t_kiv_err jpatcher_getboxnames(t_object* p, long* count, t_symbol*** names);
KIV_API t_symbol* jpatcher_uniqueboxname(t_object* p, t_symbol* name);
KIV_API void jpatcher_forceboxname(t_object* p, t_object* box, t_symbol* name);
KIV_API void jpatcher_deleteboxname(t_object* p, t_object* box);
KIV_API void jpatcher_boxnotify_varname_set(t_object* p, t_object* box);
KIV_API t_kiv_err jpatcher_beginlognamechanges(t_object* p);
KIV_API t_kiv_err jpatcher_endlognamechanges(t_object* p);
KIV_API t_kiv_err jpatcher_appendnamechange(t_object* p, t_symbol* requested, t_symbol* given);
KIV_API t_symbol* jpatcher_getnamechange(t_object* p, t_symbol* requested);
KIV_API t_symbol* jpatcher_getpatcherid(t_object* p);
/* ---- old patcher text (oldtext_import.cpp) ---- */
/* A box from old creator arguments: the box, a placeholder, or null. */
KIV_API t_object* jpatcher_newinstance(t_object* p, t_symbol* s, long ac, t_atom* av);
/* Old object box arguments x, y, width, font, text into a box dictionary. */
KIV_API long jnewobj_stdargs(t_dictionary* d, t_symbol* s, long ac, t_atom* av);
/* Boxes as objects or list positions (0 the newest), outlet, inlet [, colour]. */
KIV_API long jpatcher_connect(t_object* p, t_symbol* s, long ac, t_atom* av);
KIV_API long jpatcher_connectobj(t_object* p, t_object* src, long outlet, t_object* dst,
                                 long inlet, long ignored, long color, long hidden);
KIV_API long jpatcher_fasten(t_object* p, t_symbol* s, long ac, t_atom* av);
KIV_API void jpatcher_lcolor(t_object* p, long n);
KIV_API void jpatcher_noclick(t_object* p);
KIV_API void jpatcher_hidden(t_object* p, t_symbol* s, long ac, t_atom* av);
/* The font name (and size) of an old box font number under the patcher's
   old font table; the number itself when there is no table, else 0. */
KIV_API long jpatcher_getboxfont(t_object* p, short fontnum, double* size, t_symbol** name);
KIV_API void jpatcher_clearsetfont(t_object* p);

/* ---- scripting (patcher_script.cpp) ---- */
/* 1 when there are at least n atoms and the first n have the n type codes. */
KIV_API long jpatcher_script_validate_args(long ac, t_atom* av, long n, ...);
/* A message made from atoms: a leading symbol is the selector, numbers go as
   int, float or list. */
KIV_API void jpatcher_sendmessage(t_object* target, long ac, t_atom* av);
KIV_API void jpatcher_sendbox(t_object* p, t_object* box, long ac, t_atom* av);
KIV_API void jpatcher_sendobj(t_object* p, t_object* box, long ac, t_atom* av);
KIV_API t_object* jpatcher_frompatcherid(t_symbol* id);
KIV_API t_symbol* jpatcher_newpatcherid(void);
KIV_API t_symbol* jpatcher_uniqueglobalpatchername(t_object* p, t_symbol* name);
KIV_API t_object* jpatcher_boxfromatom(t_object* p, t_atom* a);
KIV_API t_object* jpatcher_getjboxfromobj(t_object* p, t_object* obj);
KIV_API t_dictionary* jpatcher_monikerforobject(t_object* p, t_object* thing);
KIV_API t_object* jpatcher_objectformoniker(t_object* p, t_object* thing);
KIV_API t_object* jpatcher_subpatcherfrombox(t_object* box);
/* Name paths ("a::b", ":global::x", "voices.3::y") and box-id paths. */
KIV_API t_object* jpatcher_resolvebox(t_object* p, t_symbol* path, t_symbol** attr);
KIV_API t_object* jpatcher_resolvebox_ex(t_object* p, t_symbol* path, t_symbol** attr,
                                         t_object** patcher);
KIV_API t_object* jpatcher_resolveobj(t_object* p, t_symbol* path, t_symbol** attr);
KIV_API t_object* jpatcher_resolvebox_symarray(t_object* p, t_symbol** names, t_symbol** attr);
KIV_API t_object* jpatcher_resolvebox_symarray_ex(t_object* p, t_symbol** names, t_symbol** attr,
                                                  t_object** patcher);
KIV_API t_object* jpatcher_resolvepatcher(t_object* p, t_symbol* path);
KIV_API t_object* jpatcher_resolvebox_boxpath(t_object* p, t_symbol* path);
KIV_API t_object* jpatcher_resolveobj_boxpath(t_object* p, t_symbol* path);
KIV_API t_object* jpatcher_resolvebox_boxpath_symarray(t_object* p, t_symbol** ids);
KIV_API t_object* jpatcher_getnamedbox_ex(t_object* p, t_symbol* name, t_object** subpatcher);
KIV_API t_object* jpatcher_getboxfromid_ex(t_object* p, t_symbol* id, t_object** subpatcher);
KIV_API void jpatcher_namepath_symarray_free(t_symbol** names);
KIV_API t_object* jpatcher_findnamedsubpatcher(t_object* p, t_symbol* name, long flags);
/* Matching tests for list searches: 1 on a match. */
KIV_API long jpatcher_findbox(t_object* box, t_object* obj);
KIV_API long jpatcher_findnamedpatcher(t_object* patcher, t_symbol* name);
KIV_API long jpatcher_findnamedextern(t_object* obj, t_symbol* classname);
/* Names the most recently readied box (old patcher text's "objectname"). */
KIV_API void jpatcher_objectname(t_object* p, t_symbol* name);
KIV_API void jpatcher_deferredboxnamecrap(t_object* p, t_object* box);

/* ---- messages: boxes, class updates, prototypes, files (patcher_messages.cpp) ---- */
/* Offsets the x, y (movebox) or the width, height (sizebox) of the named rect of the box. */
KIV_API void jpatcher_movebox(t_object* ignored, t_object* box, t_symbol* rectname, double dx,
                              double dy);
KIV_API void jpatcher_sizebox(t_object* ignored, t_object* box, t_symbol* rectname, double dw,
                              double dh);
/* Runs the class update with the argument on every patcher. */
KIV_API void jpatcher_dopupdate(t_symbol* argument);
/* The prototype the patcher's "defaults" object overrides for the class, cached; or null. */
KIV_API t_dictionary* jpatcher_getoverriddenprototype(t_object* p, t_symbol* classname);
/* A new untitled, unlocked patcher, shown; or null. */
KIV_API t_object* jpatcher_newdefault(void);
/* Looks the patcher's file up on the search path: 1 when it is found in a
   folder other than oldpath (the patcher is then told "filechanged"), else 0. */
KIV_API long jpatcher_resolvepath(t_object* p, short oldpath);
/* Writes "<name>.kivproto" in the folder holding the box: the file error or 0. */
KIV_API long jpatcher_writeprototype(t_object* p, t_object* box, t_object* image, const char* name,
                                     short path);

/* ---- class factories (classfactory.cpp) ---- */
KIV_API t_object* jpatcher_getclassfactory(t_object* p);

KIV_EXTERN_C_END

#endif /* KIV_JPATCHER_H */
