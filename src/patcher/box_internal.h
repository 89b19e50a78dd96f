// box_internal.h: the box base's functions used inside the library (the
// patcher, the object box, the views): geometry, inlets and outlets, saving,
// placeholders. The plug-in interface part is in kiv/jbox.h.
#pragma once

#include <vector>

#include "kiv/kernel.h"
#include "kiv/jbox.h"
#include "kiv/jpatchline.h"

struct inlet;
struct outlet;

extern "C" {

// ---- the base (box.cpp) ----
void jbox_redraw_imp(t_jbox* b, long mode);
// Sends a box notification to the views of the box's patcher.
void jbox_notifyviews(t_jbox* b, t_symbol* msg);
void jbox_redrawpeers(t_jbox* b);
// Redraws the box when its class is the given class name.
void jbox_redrawifpeer(t_jbox* b, t_symbol* classname);
long jpatcher_hasvisibleview(t_object* patcher);
void jbox_settext(t_jbox* b, const char* text);
// The patcher's #-arguments, "#N" reading atom N (atom 0 is #0); no atoms
// without arguments. The caller frees the atoms.
void jbox_patcher_poundargs(t_object* patcher, long* ac, t_atom** av);
void jbox_updatetextfield_lock(t_jbox* b, long lock, void* mutex);

t_kiv_err jbox_message(t_jbox* b, t_symbol* s, long argc, t_atom* argv);
void jbox_help(t_jbox* b, t_symbol* s, long argc, t_atom* argv);
void jbox_reference(t_jbox* b, t_symbol* s, long argc, t_atom* argv);
void jbox_openquery(t_jbox* b, t_symbol* s, long argc, t_atom* argv);
t_kiv_err jbox_subpatcher(t_jbox* b, t_symbol* s, long argc, t_atom* argv, t_atom* rv);
t_kiv_err jbox_understands(t_jbox* b, t_symbol* s, long argc, t_atom* argv, t_atom* rv);
void jbox_bpupdate(t_jbox* b, void* arg);
void jbox_dump(t_jbox* b);

t_object* jbox_getobject(t_jbox* b);
t_symbol* jbox_getclassname(t_jbox* b);
t_symbol* jbox_getclassfilename(t_jbox* b);
long jbox_get_bogus(t_jbox* b);
void jbox_get_boguscolor(t_jbox* b, t_jrgba* color);
t_symbol* jbox_getdescription(t_jbox* b);
void jbox_get_helpname_for_namespace(t_jbox* b, t_symbol* name_space, char* buf, long size);
void jbox_swapme(t_jbox* b, t_object* newobject);
t_symbol* jbox_uniqueboxname(t_jbox* b);
long jbox_is_empty_newobj(t_jbox* b);
void jbox_setname(t_jbox* b, t_symbol* name);
void jbox_setignoreclick(t_jbox* b, long value);
void jbox_sethidden(t_jbox* b, long value);
void jbox_setopaque(t_jbox* b, long value);
void jbox_setuseimagebuffer(t_jbox* b, long value);
t_kiv_err jbox_attrsetnextfocus(t_jbox* b, t_object* attr, long argc, t_atom* argv);
t_kiv_err jbox_attrsetprevfocus(t_jbox* b, t_object* attr, long argc, t_atom* argv);
t_kiv_err jbox_attrgetnextfocus(t_jbox* b, t_object* attr, long* argc, t_atom** argv);
t_kiv_err jbox_attrgetprevfocus(t_jbox* b, t_object* attr, long* argc, t_atom** argv);
// The box after (dir 1) or before (dir -1) this one in the patcher's box list.
t_object* jbox_nextbox(t_jbox* b, long dir);
double jbox_jinlet_x(t_jbox* b);
double jbox_joutlet_x(t_jbox* b);
long jbox_isinlet(t_object* x);

// ---- fonts, colours and justification (box_fonts.cpp) ----
void jbox_updatefont(t_jbox* b, t_symbol* name, long face, double size);
void jbox_setfontname(t_jbox* b, t_symbol* name);
void jbox_setfontface(t_jbox* b, long face);
// Converts sizes of old text and binary patchers before the font change.
void jbox_setfontsize(t_jbox* b, double size);
void jbox_fontchanged(t_jbox* b);
// The old-format font: a size and a system font number, stored as they are.
void jbox_bfont(t_jbox* b, long size, long number);
void jbox_settextjustification(t_jbox* b, long value);
void jbox_setcolor(t_jbox* b, const t_jrgba* c);
// One palette index, three or four components; two or none are refused.
t_kiv_err jbox_attrsetcolor(t_jbox* b, t_object* attr, long ac, t_atom* av);
// A face named by a symbol or given as an integer; -1 for other atoms.
long jbox_fontface_fromatom(const t_atom* a, long* face);

// ---- geometry (box_geometry.cpp) ----
void jbox_getrect(t_jbox* b, t_symbol* name, t_rect* r);
void jbox_setrect(t_jbox* b, t_symbol* name, double x, double y, double width, double height);
void jbox_setrect_fromatoms(t_jbox* b, t_symbol* name, long argc, t_atom* argv);
t_kiv_err jbox_attrsetpatching_rect(t_jbox* b, t_object* attr, long argc, t_atom* argv);
t_kiv_err jbox_attrsetpresentation_rect(t_jbox* b, t_object* attr, long argc, t_atom* argv);
void jbox_checksize(t_jbox* b, t_symbol* name, t_rect* r);
void jbox_setpresentation(t_jbox* b, long on);
long jbox_hiddenforview(t_jbox* b, t_object* view);
long jbox_intersectspt(t_jbox* b, t_symbol* name, t_pt pt);
long jbox_intersectsrect(t_jbox* b, t_symbol* name, t_rect r);
t_symbol* jbox_whichviewrect(t_jbox* b, long argc, t_atom* argv, t_object** view);
long jbox_getdrawparams(t_jbox* b, t_object* view, t_jboxdrawparams* params);
long jbox_ioplacement(t_jbox* b, t_object* view, long n, t_rect* r, double* corner, long outlet);
double jbox_iowidth(t_jbox* b);
void jbox_updateinletoutletxpos(t_jbox* b);
void jbox_hittest(t_jbox* b, t_object* view, t_pt pt, long* part, long* index);
void jbox_reline(t_jbox* b, t_symbol* name, long lines);
void jbox_bfixwidth(t_jbox* b, t_symbol* s, long argc, t_atom* argv);
void jbox_fontfixwidth(t_jbox* b, t_symbol* name, long lines, double ratio);
void jbox_measuretext(t_jbox* b, t_symbol* name, long* lines, double* ratio);
void jbox_setrect_scalefontsize(t_jbox* b, t_symbol* name, t_rect* r);
void jbox_set_to_defaultsize(t_jbox* b, t_symbol* s, long argc, t_atom* argv);

// Hit-test part codes.
enum { JBOX_HIT_NONE = 0, JBOX_HIT_BODY = 1, JBOX_HIT_INLET = 2, JBOX_HIT_OUTLET = 3 };

// ---- inlets, outlets and cords (box_io.cpp) ----
// Lets go of the held object's lists the box mirrors.
void jbox_forget_io(t_jbox* b);
// The x offset of an inlet or outlet within its box, in whole units.
short jbox_getioxpos(void* io);
void jbox_io(t_jbox* b);
void jbox_iosetup(t_jbox* b, t_object* x);
void jbox_setinlet(t_jbox* b, t_object* x);
long jbox_numinlets(t_jbox* b);
long jbox_numoutlets(t_jbox* b);
long jbox_getinletindex(t_jbox* b, void* inlet);
long jbox_getoutletindex(t_jbox* b, void* outlet);
t_kiv_err jinlet_get_inlet(t_jbox* b, void** inlet);
t_kiv_err joutlet_get_outlet(t_jbox* b, void** outlet);
void jbox_inlet(t_jbox* b, void* inlet);
void jbox_outlet(t_jbox* b, void* outlet);
void jbox_moveinlet(t_jbox* b, void* inlet);
void jbox_moveoutlet(t_jbox* b, void* outlet);
void jbox_dynlet_begin(t_jbox* b);
void jbox_dynlet_update(t_jbox* b);
void jbox_dynlet_end(t_jbox* b);
long jbox_outletcanconnecttoinlet(t_jbox* src, t_jbox* dst, long outletnum, long inletnum);
long jbox_outletcanconnect(t_jbox* src, t_jbox* dst, long outletnum);
long jbox_inletcanconnect(t_jbox* dst, t_jbox* src, long inletnum);
// Sorts the outlet's connections; 1 when that changed their order.
long jbox_sort_outlet(t_jbox* b, void* outlet);
void jbox_inlet_loc(void* dest, double* x, double* y);
long jbox_compare_inlets(void* a, void* b);
// outlet_gets2 (the message type of an outlet): kiv/jpatchline.h

// ---- saving and restoring attributes (box_save.cpp) ----
void jbox_appendtodictionary(t_jbox* b, t_dictionary* d);
void jbox_appendattributes(t_jbox* b, t_dictionary* d);
long jbox_isdefaultattribute(t_object* x, t_symbol* name);
void jbox_removedefaultattributes(t_object* x, t_dictionary* d);
void jbox_appendparameters(t_jbox* b, t_dictionary* d);
void jbox_appendattrattributes(t_jbox* b, t_dictionary* d);
void jbox_appendobjectattributes(t_object* x, t_dictionary* d, t_symbol* selector, long frozen,
                                 t_symbol* key);
void jbox_getinstanceattributes(t_jbox* b, t_dictionary* d);
void jbox_markfrozenattributes(t_jbox* b, t_dictionary* d);
void jbox_markattributefrozen(t_jbox* b, t_symbol* name);
void jbox_cacheattrattributes(t_jbox* b, t_dictionary* d);
void jbox_process_frozen_pendingattrs(t_jbox* b);
void jbox_getattrattributes(t_jbox* b);

// ---- placeholders (jbogus.cpp) ----
typedef struct _juibogus {
    t_jbox b;
    t_symbol* realclass;
} t_juibogus;

void jbogus_initclass(void);
void* jbogus_new(void);
void jbogus_donothing(t_object* x);
void jbogus_helpname(t_object* x, char* buf);
void* juibogus_new(t_symbol* s, long argc, t_atom* argv);
void juibogus_free(t_juibogus* x);
void juibogus_paint(t_juibogus* x, t_object* view);
void juibogus_postname(t_juibogus* x, t_symbol** name);
void juibogus_helpname(t_juibogus* x, char* buf);
void* jbogus_makeinlet(t_jbox* b, long n);
void* jbogus_makeoutlet(t_jbox* b, long n);
void object_addattrs_fromdictionary(t_object* x, t_dictionary* d);
// A copy of a placeholder's value whose arrays and dictionaries are copies
// too, owned by the array; null when the atoms hold no objects or one of
// them cannot be copied.
extern "C" t_atomarray* placeholder_copyvalue(long ac, t_atom* av);
// Draws the text at the largest size from largest down to smallest that fits
// the rectangle less the inset; answers that size, 0 when none fits.
long jgraphics_textbox(struct _jgraphics* g, const char* text, t_rect* r, const t_jrgba* color,
                       long justification, const char* fontname, double inset, double smallest,
                       double largest, long slant, long weight);

}  // extern "C"

// ---- the firing order of an outlet (outlet_order.cpp) ----
// Where a connection's destination lies (jbox_inlet_loc).
struct io_loc {
    double x, y;
};
// > 0 when a lies further left than b: at different whole-number x the
// difference of x, else of y, each truncated towards zero.
long jbox_compare_locs(const io_loc& a, const io_loc& b);
// The order that the insertion sort of jbox_sort_outlet gives connections
// at these places, listed as they are: the indexes, first to last.
std::vector<long> jbox_insertion_order(const std::vector<io_loc>& locs);
// At whole-number places the comparison is an order, by x, then y: sorting
// once after many cords gives what sorting after each gave. Between other
// places it need not.
bool jbox_loc_whole(const io_loc& l);

// While a patcher's cords are made from its file, an outlet is sorted once
// at the end instead of after every cord, where that gives the same order.
// Brackets nest; the outermost end sorts what waits.
void jbox_sort_begin(void);
void jbox_sort_end(void);
// Called before a cord from the outlet to the receiver is connected: true
// when its sort may wait for the end of the bracket, false when the caller
// sorts after connecting, as outside a bracket.
bool jbox_sort_later(void* outlet, void* receiver);
// Sorts what waits now: a box is about to move, change its inlets or go,
// and the cords so far were sorted with the places as they are.
void jbox_sort_flush(void);
// Counts the changes of boxes' rectangles and inlets and outlets, which move
// the places connections are sorted by.
long jbox_geometry_serial(void);
void jbox_geometry_moved(void);
