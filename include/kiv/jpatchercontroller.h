/* jpatchercontroller.h: the editing controller of a patcher. Every user edit
   goes through it: it opens a transaction, records the messages that would
   reverse the edit, makes the change and closes the transaction, which lands
   on the patcher's undo stack. Boxes are named by atoms holding a box, a box
   moniker or a box id symbol; cords by atoms holding a cord or a cord
   moniker. Groups are command groups of the undo records. */
#ifndef KIV_JPATCHERCONTROLLER_H
#define KIV_JPATCHERCONTROLLER_H
#include "kiv/base.h"
#include "kiv/dictionary.h"
#include "kiv/geometry.h"
// Callers work in one of two ways: they call an edit, which takes boxes or cords as a count plus
// an atom array, or they build a step by hand from the begin, save and end calls. A save call has
// to come before the change it covers, since afterwards the old value is no longer there to be
// read. C linkage rules out overloading, so variants of an edit differ by name and argument order.
// Many of those arguments share a type, and the compiler will not notice a swap.
KIV_EXTERN_C_BEGIN

/* ---- transactions ---- */
KIV_API t_kiv_err jpatchercontroller_begintransaction(t_object* c, const char* name);
// Takes a symbol where the plain begin takes a C string, so a literal has to be turned into a
// symbol first.
KIV_API t_kiv_err jpatchercontroller_begintransaction_localized(t_object* c, t_symbol* key);
KIV_API t_kiv_err jpatchercontroller_begintransaction_command(t_object* c, t_symbol* command);
// Both names are symbols, menu first and command second; exchanging them still compiles.
KIV_API t_kiv_err jpatchercontroller_begintransaction_submenu_command(t_object* c, t_symbol* menu,
                                                                      t_symbol* command);
// Every path out of a hand-built edit, early returns included, has to reach this or the cancel
// call, or the transaction opened by the begin stays open.
KIV_API t_kiv_err jpatchercontroller_endtransaction(t_object* c);
KIV_API t_kiv_err jpatchercontroller_canceltransaction(t_object* c);
// The caller supplies the group here, and poptransaction hands a group back. Pushes and pops have
// to balance, otherwise a later top or pop meets a group belonging to another level.
KIV_API t_kiv_err jpatchercontroller_pushtransaction(t_object* c, t_object* group);
KIV_API t_object* jpatchercontroller_poptransaction(t_object* c);
KIV_API t_object* jpatchercontroller_toptransaction(t_object* c);
KIV_API long jpatchercontroller_toptransactioncount(t_object* c);

/* ---- undo ---- */
KIV_API t_kiv_err jpatchercontroller_undo(t_object* c);
KIV_API t_kiv_err jpatchercontroller_redo(t_object* c);
KIV_API long jpatchercontroller_canundo(t_object* c);
KIV_API long jpatchercontroller_canredo(t_object* c);
// The name comes back as const text: copy it before changing it, for instance when building a menu
// label.
KIV_API const char* jpatchercontroller_topundoname(t_object* c);
KIV_API const char* jpatchercontroller_topredoname(t_object* c);
KIV_API long jpatchercontroller_topserialnumber(t_object* c);
KIV_API void jpatchercontroller_copyjundo(t_object* c);

/* ---- settings and lookups ---- */
KIV_API void jpatchercontroller_setpatcherview(t_object* c, t_object* view);
KIV_API void jpatchercontroller_setautoeditnextbox(t_object* c);
KIV_API void jpatchercontroller_setkeepnewobjects(t_object* c, long flag);
KIV_API void jpatchercontroller_setprotoname(t_object* c, t_symbol* name);
KIV_API void jpatchercontroller_setposition(t_object* c, double x, double y);
KIV_API long jpatchercontroller_disableoffset(t_object* c, long flag);
// Resolves a single atom, not a set; for an array, call it once per element with the address of
// that element.
KIV_API t_object* jpatchercontroller_boxfromatom(t_object* c, t_atom* a);
// The inverse of objectformoniker, though the types do not mirror each other: the moniker leaves
// here as a dictionary pointer and goes back in as an object pointer, so a round trip needs a
// cast.
KIV_API t_dictionary* jpatchercontroller_monikerforobject(t_object* c, t_object* thing);
KIV_API t_object* jpatchercontroller_objectformoniker(t_object* c, t_object* thing);

/* ---- recording reverse commands into a group ---- */
KIV_API t_kiv_err jpatchercontroller_saveattr(t_object* c, t_object* group, long count,
                                              t_atom* boxes, t_symbol* attr);
// Takes no count or atoms because the attribute belongs to the patcher itself; saveattr is the
// form for boxes.
KIV_API t_kiv_err jpatchercontroller_savepatcherattr(t_object* c, t_object* group,
                                                     t_symbol* attr);
// The target is given by symbol, not by pointer. The target's name comes before the attribute, and
// both have the same type.
KIV_API t_kiv_err jpatchercontroller_saveglobalattr(t_object* c, t_object* group, t_symbol* name,
                                                    t_symbol* attr);
// These atoms stand for cords. Box sets use the same atom type, so passing one here is not caught
// at compile time.
KIV_API t_kiv_err jpatchercontroller_savelines(t_object* c, t_object* group, long count,
                                               t_atom* lines);
// One atom and no count: to save the text of several boxes, call it for each of them.
KIV_API t_kiv_err jpatchercontroller_savetext(t_object* c, t_object* group, t_atom* box);
KIV_API t_kiv_err jpatchercontroller_savezorders(t_object* c, t_object* group, long count,
                                                 t_atom* boxes);
KIV_API t_kiv_err jpatchercontroller_saveboxes(t_object* c, t_object* group, long count,
                                               t_atom* boxes);
// The rectangle attribute is chosen by the caller and comes before the count; savebothboxrects has
// no such argument.
KIV_API t_kiv_err jpatchercontroller_dosaveboxrects(t_object* c, t_object* group,
                                                    t_symbol* rectattr, long count,
                                                    t_atom* boxes);
KIV_API t_kiv_err jpatchercontroller_saveboxrect(t_object* c, t_object* group, long count,
                                                 t_atom* atoms);
KIV_API t_kiv_err jpatchercontroller_savebothboxrects(t_object* c, t_object* group, long count,
                                                      t_atom* boxes);
// Has no group argument, unlike dosaveboxrects; the rectangle attribute takes the second place
// instead.
KIV_API t_kiv_err jpatchercontroller_saveboxrects(t_object* c, t_symbol* rectattr, long count,
                                                  t_atom* boxes);
// Also takes no group, and its atoms are cords, while savelines expects the group explicitly.
KIV_API t_kiv_err jpatchercontroller_savelinemidpoints(t_object* c, long count, t_atom* lines);
KIV_API t_kiv_err jpatchercontroller_checkdebugstack(t_object* c, long count, t_atom* boxes,
                                                     const char* name);

/* ---- edits ---- */
KIV_API t_kiv_err jpatchercontroller_setattr(t_object* c, long count, t_atom* boxes,
                                             t_symbol* attr, long valuecount, t_atom* values);
KIV_API t_kiv_err jpatchercontroller_setpatcherattr(t_object* c, t_symbol* attr, long count,
                                                    t_atom* values);
KIV_API t_kiv_err jpatchercontroller_setglobalattr(t_object* c, t_symbol* name, t_symbol* attr,
                                                   long count, t_atom* values);
KIV_API t_kiv_err jpatchercontroller_removeobjects(t_object* c, long count, t_atom* boxes);
// The atoms hold dictionaries describing boxes, not existing boxes. Flags and count are
// neighbouring longs, flags first.
KIV_API t_kiv_err jpatchercontroller_newobjects(t_object* c, long flags, long count,
                                                t_atom* dictionaries);
KIV_API t_kiv_err jpatchercontroller_newlines(t_object* c, long count, t_atom* dictionaries);
KIV_API t_kiv_err jpatchercontroller_removelines(t_object* c, long count, t_atom* lines);
// Only the box and inlet of one end are passed; there is no argument for the source box or outlet.
// The answer is a plain long, not an error code.
KIV_API long jpatchercontroller_completeconnection(t_object* c, t_object* line, t_object* box,
                                                   long inlet);
// This and the five stacking edits after it return nothing, so a caller cannot learn from them
// that a move was refused. The patcher messages of the same names do return an error code.
KIV_API void jpatchercontroller_bringtofront(t_object* c, long count, t_atom* boxes);
KIV_API void jpatchercontroller_sendtoback(t_object* c, long count, t_atom* boxes);
KIV_API void jpatchercontroller_bringforward(t_object* c, long count, t_atom* boxes);
KIV_API void jpatchercontroller_sendbackward(t_object* c, long count, t_atom* boxes);
KIV_API void jpatchercontroller_includebg(t_object* c, long count, t_atom* boxes);
KIV_API void jpatchercontroller_excludebg(t_object* c, long count, t_atom* boxes);
KIV_API t_kiv_err jpatchercontroller_hideobjects(t_object* c, long count, t_atom* boxes);
KIV_API t_kiv_err jpatchercontroller_showobjects(t_object* c, long count, t_atom* boxes);
KIV_API t_kiv_err jpatchercontroller_ignoreclick(t_object* c, long count, t_atom* boxes);
KIV_API t_kiv_err jpatchercontroller_respondtoclick(t_object* c, long count, t_atom* boxes);
KIV_API t_kiv_err jpatchercontroller_addtopresentation(t_object* c, long count, t_atom* boxes);
KIV_API t_kiv_err jpatchercontroller_removefrompresentation(t_object* c, long count,
                                                            t_atom* boxes);
// Works on one box, given as an object and not as an atom. The save flag comes before the box, and
// the rectangle is passed by address.
KIV_API t_kiv_err jpatchercontroller_setboxrect(t_object* c, long save, t_object* box,
                                                t_symbol* rectattr, t_rect* r);
/* Arrange edits, each one undo step; fewer boxes than they need do nothing. */
KIV_API t_kiv_err jpatchercontroller_alignboxes(t_object* c, t_symbol* rectattr, long count,
                                                t_atom* boxes);
KIV_API t_kiv_err jpatchercontroller_alignboxes_specific(t_object* c, t_symbol* rectattr,
                                                         t_symbol* mode, long count,
                                                         t_atom* boxes);
KIV_API t_kiv_err jpatchercontroller_distribute(t_object* c, t_symbol* rectattr,
                                                t_symbol* direction, long count, t_atom* boxes);
// The second argument is unused but must still be supplied, so that the count and boxes keep their
// places.
KIV_API t_kiv_err jpatchercontroller_alignconnections(t_object* c, void* unused, long count,
                                                      t_atom* boxes);
// Here the boxes come before the rectangle attribute, the reverse of the align and distribute
// calls. The two doubles are offsets, not a destination.
KIV_API t_kiv_err jpatchercontroller_moveboxes(t_object* c, long count, t_atom* boxes,
                                               t_symbol* rectattr, double dx, double dy);
KIV_API t_kiv_err jpatchercontroller_sizeboxes(t_object* c, long count, t_atom* boxes,
                                               t_symbol* rectattr, double dw, double dh);
KIV_API t_kiv_err jpatchercontroller_fixwidth(t_object* c, t_object* view, long count,
                                              t_atom* boxes);
// Takes one box and no controller, and reports nothing; fixwidth is the form that goes through the
// controller and takes a set.
KIV_API void jpatchercontroller_dofixwidth(t_object* box, t_object* view);
KIV_API t_kiv_err jpatchercontroller_alignlines(t_object* c, long count, t_atom* lines);
KIV_API t_kiv_err jpatchercontroller_route(t_object* c, long count, t_atom* lines);
KIV_API t_kiv_err jpatchercontroller_removesegments(t_object* c, long count, t_atom* lines);
// Sets every attribute of the boxes that has a default and differs from it
// back to the default, in one undo step; the last default lookup's result.
KIV_API t_kiv_err jpatchercontroller_setdefaults(t_object* c, long count, t_atom* boxes);
// Names one cord by object and one segment by number, whereas removesegments takes cord atoms and
// no segment number.
KIV_API t_kiv_err jpatchercontroller_removesegment(t_object* c, t_object* line, long segment);
// The save flag and the segment number are adjacent longs, save first. In movelines the save flag
// comes directly after the controller.
KIV_API t_kiv_err jpatchercontroller_movesegment(t_object* c, t_object* line, long save,
                                                 long segment, double dx, double dy);
KIV_API t_kiv_err jpatchercontroller_movelines(t_object* c, long save, long count, t_atom* lines,
                                               double dx, double dy);
KIV_API t_kiv_err jpatchercontroller_beginentertext(t_object* c, t_atom* box);
// The text carries no length, so it must be zero-terminated. The box is one atom, as in
// beginentertext.
KIV_API t_kiv_err jpatchercontroller_entertext(t_object* c, t_atom* box, long fixwidth,
                                               const char* text);

/* ---- new boxes, copy and paste ---- */
KIV_API t_kiv_err jpatchercontroller_processnewobjects(t_object* c, t_object* group,
                                                       t_object* view, long flags);
KIV_API void jpatchercontroller_movetoavoidcollision(t_object* c, long count, t_atom* boxes,
                                                     t_object* view);
// Takes a position, where moveboxes takes offsets, and returns nothing.
KIV_API void jpatchercontroller_assignboxposition(t_object* c, long count, t_atom* boxes,
                                                  t_symbol* rectattr, double x, double y);
// Returns the object itself, so the pointer is the only result a caller can test; newobjects
// returns an error code instead.
KIV_API t_object* jpatchercontroller_createobject(t_object* c, t_dictionary* box, long flags);
// The dictionary comes back through the last argument, in the type that pastefromdictionary
// accepts.
KIV_API t_kiv_err jpatchercontroller_copytodictionary(t_object* c, long count, t_atom* boxes,
                                                      t_dictionary** d);
// Has no output argument, so a caller that needs the copied data in hand uses copytodictionary.
KIV_API t_kiv_err jpatchercontroller_copyboxes(t_object* c, long count, t_atom* boxes,
                                               long compressed);
KIV_API void jpatchercontroller_cutboxes(t_object* c, long count, t_atom* boxes);
KIV_API t_kiv_err jpatchercontroller_paste(t_object* c);
KIV_API t_kiv_err jpatchercontroller_pasteat(t_object* c, double x, double y);
// The content is passed in directly, whereas paste and pasteat have no argument for it.
KIV_API t_kiv_err jpatchercontroller_pastefromdictionary(t_object* c, t_dictionary* d,
                                                         long flags);
// The header and flags arguments are both longs, header first.
KIV_API t_kiv_err jpatchercontroller_pastefrombinbuf(t_object* c, void* binbuf, long header,
                                                     long flags);
KIV_API t_kiv_err jpatchercontroller_duplicateboxes(t_object* c, long count, t_atom* boxes);
KIV_API t_kiv_err jpatchercontroller_replaceboxes(t_object* c, t_dictionary* d, long count,
                                                  t_atom* boxes, long flags);
KIV_API t_kiv_err jpatchercontroller_pastereplaceboxes(t_object* c, long count, t_atom* boxes);
// The argument after the name is ignored but still has to be passed ahead of the coordinates.
KIV_API t_object* jpatchercontroller_pastefileat(t_object* c, t_symbol* name, long ignored,
                                                 double x, double y);
// Pastes the file at (0, 0) into every subpatcher of obj (a box or an
// object), each through its own controller; c is not used.
KIV_API t_object* jpatchercontroller_pastefileintoobject(t_object* c, t_object* obj,
                                                         t_symbol* name, long ignored);
// Parallel to replaceboxes, with a file name symbol in place of the dictionary; the flags come
// last in both.
KIV_API t_kiv_err jpatchercontroller_replaceboxeswithfile(t_object* c, t_symbol* name, long count,
                                                          t_atom* boxes, long flags);
// Applies to one box, given as an object; a set needs one call per box.
KIV_API t_kiv_err jpatchercontroller_applyboxprototype(t_object* c, t_object* box,
                                                       t_symbol* prototype, long flags);

/* ---- old patcher text evaluated into an existing patcher; 0 ---- */
KIV_API long jpatcher_pastefrombinbuf(t_object* p, void* binbuf, long bindpo);

KIV_EXTERN_C_END
#endif /* KIV_JPATCHERCONTROLLER_H */
