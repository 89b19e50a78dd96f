// patcher_internal.h: the patcher record and the patcher's functions used
// inside the library (box base, object box, loader, views). The plug-in
// interface part is in kiv/jpatcher.h.
#pragma once

#include <vector>


#include <cstdint>

#include "kiv/kernel.h"
#include "kiv/hashtab.h"
#include "kiv/linklist.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"

extern "C" {

// The old-format default font of a patcher.
typedef struct _jpatcher_oldfont {
    t_symbol* fontname;
    uint16_t fontnum;  // 0xFFFF: none
    double fontsize;
} t_jpatcher_oldfont;

typedef struct _jpatcher {
    t_object ob;
    void* obex;
    t_linklist* boxlist;
    t_linklist* linelist;
    t_linklist* viewlist;
    t_object* box;
    long loadbangserial;
    t_object* nextloadbang;
    t_rect defrect;
    t_symbol* title;
    t_symbol* name;
    t_symbol* filename;
    long path;
    long nextboxid;
    t_jrgba bgcolor;
    t_object* controller;
    void* redrawqelem;
    struct boxid_index* namedboxes;  // scripting name to box; grows with the patcher
    t_dictionary* namechanges;
    t_linklist* newobjects;
    t_object* enclosingpatcher;
    t_object* enclosingbox;
    t_object* lastbox;
    t_jpatcher_oldfont* oldfont;
    t_object* lastline;
    long hidenew;
    long oldlinecount;
    double pasteoffset[2];
    t_object* vismessages;
    char freeing;
    char locked;
    char noedit;
    char abstraction;
    char cansave;
    char bglocked;
    char compiled;
    char freed;
    t_object* assoc;
    double gridsize[2];
    double scale;
    double fontscale;
    double inlettargetwidth;
    double inletscaleratio;
    double iodrawparam;  // read by the patcher view
    t_jrgba locked_iocolor;
    t_jrgba unlocked_iocolor;
    double boxdrawdefaults[7];  // the box drawing parameters' numbers start from these
    t_jrgba boxbordercolor;
    t_jrgba boxfillcolor;
    int32_t boxanimatetime;
    char presentation;
    char freebangdone;
    char windowexec[2];
    char enablehscroll;
    char enablevscroll;
    char openinpresentation;
    char toolbarvisible;
    t_symbol* toolbarid;
    t_symbol* default_fontname;
    double default_fontsize;
    int32_t default_fontface;
    t_symbol* globalpatchername;
    t_symbol* patcherid;
    t_object* collective;
    t_linklist* pvars;
    t_symbol* defaultfocusbox;
    t_jrgba editing_bgcolor;
    t_jrgba default_plcolor;
    char allowmod;
    char dragging;
    char gridonopen;
    char gridsnaponopen;
    char imprint;
    char importing;
    char oldformat;
    char savingdefault;
    char visited;
    char save_frozen_text;
    char linesuspended;
    double inletinset;
    t_jrgba default_sigplcolor;
    t_jrgba default_matrixplcolor;
    t_symbol* importedfilename;
    t_linklist* obtrusiveerrors;
    t_object* savingview;
    t_jrgba edit_framecolor;
    t_rect openrect;
    t_linklist* boxlisteners;
    long fileversion;
    long tempmark;
    t_object* dspchain;
    t_linklist* dependencies;
    t_object* dependencylist;
    char dependencystale;  // the own list changed since the list was walked
    double zoomfactor;
    double devicewidth;
    double deviceheight;
    t_object* filewatcher;
    t_symbol* classnamespace;
    t_linklist* tabs;
    char showrootpatcherontab;
    t_object* tab;
    void* mixerqelem;
    char lockededit;
    char statusbarvisible;
    char cordoutline;
    long viewparam;          // read by the patcher view
    double viewparams[7];    // read by the patcher view
    double cordcontrast;
    double cordpathparam;
    double cordoutlinewidth;
    double cordstrokewidth;
    t_object* project;
    char embeddedproject;
    char showcpuusage;
    t_symbol* savetoolbarid;
    t_symbol* readonlytoolbarid;
    t_symbol* description;
    t_symbol* digest;
    t_symbol* tags;
    t_object* saver;
    short relativepath;
    char ishelpfile;
    char loading;
    // Beyond the record as the documents give it:
    struct boxid_index* boxids; // box id to box: lookups by id during a load stay linear
    char outletsdisabled;     // read from the scheduler thread: atomic access only
    long patchercount_serial; // reserved
    long lineunlinks;         // cords taken out of linelist so far
    struct boxname_hints* namehints; // per name, the first "[n]" that may be free
} t_jpatcher;

// Bits of `loading`.
enum { JPATCHER_LOADING = 1, JPATCHER_LOADING_TLP = 16, JPATCHER_LOADING_TLP_KNOWN = 32 };

// ---- the class (patcher.cpp) ----
// Registers the "nobox" class `jpatcher` and what the patcher code needs at
// start-up (its symbols, the factory class); idempotent.
void jpatcher_initclass(void);
t_class* jpatcher_class(void);
// True when x is a patcher (an instance of `jpatcher`).
long jpatcher_is_patcher(t_object* x);
// Binds "##nextobexprototype##" to the object, the prototype of the next patcher made.
void jpatcher_setobexprototype(t_object* prototype);
// The global default grid.
void jpatcher_getdefaultgridsize(double* x, double* y);
void jpatcher_setdefaultgridsize(double x, double y);
// "#P" → patcher, "#B" → null, for the next construction; returns the patcher's old
// bindings restored by jpatcher_pop (the dictionary and empty forms do it themselves).
void jpatcher_pop(t_jpatcher* x, long show);
// The old-text messages of the patcher class: box creators, cords, fonts.
void jpatcher_registerinternals(t_class* c);
// Ends every patcher of old text that its text left unfinished (no "pop"),
// innermost first, until "#P" is outer again; the outermost one so ended, or
// null when none was.
t_object* jpatcher_finishimport(t_object* outer);
// Frees what old text's messages to the creator made (products, which the
// freeing takes out of the list) when it is no patcher and neither a box nor
// a box's object in top, in a patcher the text made, or in the patchers under
// those: text can make an object that no box takes. Patchers are left to
// their own accounting.
void jpatcher_freeunclaimed(t_object* top, std::vector<t_object*>& products);
// The patcher's "dependency" and "updatedependencies" (patcher_dependencies.cpp).
void jpatcher_adddependencymethods(t_class* c);
KIV_API t_kiv_err jpatcher_savedependencies(t_object* p, t_dictionary* d);
KIV_API t_kiv_err jpatcher_restoredependencies(t_object* p, t_dictionary* d);
// The collective the patcher holds one reference to (patcher_links.cpp).
KIV_API void jpatcher_setcoll(t_object* p, t_object* collective);
KIV_API void jpatcher_setproject(t_object* p, t_object* project);
KIV_API void jpatcher_freecoll(t_object* p);
// The file name, else the title (patcher_files.cpp).
KIV_API t_symbol* jpatcher_getfilename(t_object* p);
// The patcher's "script" message (patcher_script.cpp).
void jpatcher_addscriptmethods(t_class* c);
// Forgets the box positions old text's cords were found by (null: any).
void jpatcher_forgetboxpositions(t_object* p);
// Keeps track of patchers made (1) and freed (0) while old text is pasted.
void jpatcher_notepasted(t_object* patcher, long made);
// The "setfont" word of the patcher's "window" message.
void jpatcher_window_setfont(t_jpatcher* x, long ac, t_atom* av);
// Sends "window flags FLAG" and "window exec": the flag and its word go as
// two atoms, since one symbol "flags float" is no flag at all.
void jpatcher_window_flag(t_object* p, t_symbol* flag);
// The views that own a window of their own (patcher_windows.cpp).
KIV_API long jpatcher_getnumwindowviews(t_object* p);
// The patcher's "view" message (patcher_windows.cpp): a message to the view
// a leading index picks, or to every view.
void* jpatcher_view(t_object* p, t_symbol* s, long ac, t_atom* av);

// ---- the dictionary (patcher_dictionary.cpp) ----
t_kiv_err jpatcher_appendobjtoatomarray(t_object* obj, t_atom* array, long* count, long capacity,
                                        t_symbol* key);
// The outermost patcher of the save in progress, or null.
t_object* jpatcher_saving(void);

// ---- patch cords (patcher_lines.cpp, patchline_*.cpp, patcher_notify.cpp) ----
// The cord record. While it is plugged in, the kernel connection from the
// source object's outlet to the destination's inlet exists.
typedef struct _jpatchline {
    t_object ob;
    t_object* patcher;
    t_object* box1;      // source box; null until known
    long outletnum;
    t_object* box2;      // destination box; null for a pending cord
    long inletnum;
    void* outlet;        // kernel outlet while plugged in
    union {
        void* inlet;     // kernel inlet (or the object itself) while plugged in
        void* receiver;  // the same field under the name older callers use
    };
    long wiretapflags;   // remembered so that a re-plugged cord watches again
    long wiretapid;
    t_object* wiretap;
    // The midpoints (the record's trail): x, y pairs in patcher coordinates.
    long nummidpoints;
    long midpointcapacity;
    double* midpoints;
    void* path;
    double pathcurvature;
    long pathcurved;
    double bounds[4];
    void* paintmethod;
    long tempmark;
    void* routestate;
    t_jrgba color;
    char disabled;
    char connected;
    char straightstart;
    char straightend;
    char hidden;
    char pulsate;
    char owncolor;
    char probing;
    char editactive;
    double straightthresh;
    t_symbol* defpaintmethod;
} t_jpatchline;

// Registers the "nobox" class "jpatchline" and the patcher's cord messages; idempotent.
void jpatchline_initclass(void);
// (patcher, line dictionary) as two object atoms, or (patcher, box, outlet, box, inlet).
void* jpatchline_new(t_symbol* s, long argc, t_atom* argv);
void jpatchline_free(t_jpatchline* l);
void jpatchline_appendtodictionary(t_jpatchline* l, t_dictionary* d);
long jpatchline_completeconnection(t_jpatchline* l, t_object* box, long number);
// Frees every cord of the patcher that starts or ends at the box.
void jpatcher_freelinesofbox(t_jpatcher* x, t_object* box);
// Adds the patcher's cord messages ("disconnect", "newpatchline", "restorelines",
// "linefromobjects", "freelinesconnectedto") to its class.
void jpatcher_addlinemethods(t_class* c);
// The per-cord update after a box moved or changed its inlets and outlets.
void jpatchline_updateifconnected_func(t_jpatchline* l, t_object* changedbox);
long jpatcher_findline(t_jpatchline* l, t_atom* ends);
long jpatcher_findpatchline(t_jpatchline* l, t_object* box1, long outletnum, t_object* box2,
                            long inletnum);
void jpatcher_freelineifattached(t_jpatchline* l, t_symbol* s, long argc, t_atom* argv);
void jpatcher_dolinenotify(t_jpatcher* x, t_symbol* s, long argc, t_atom* argv);
void jpatcher_dopatchernotify(t_jpatcher* x, t_symbol* s, long argc, t_atom* argv);
void jpatcher_doredraw(t_jpatcher* x, t_symbol* s, long argc, t_atom* argv);
void jpatcher_notifyview_fun(t_object* view, t_symbol* msg);
void jpatcher_redrawqfn(t_jpatcher* x);
t_kiv_err jpatcher_newpatchline(t_jpatcher* x, t_symbol* s, long argc, t_atom* argv, t_atom* rv);
t_kiv_err jpatcher_restorelines(t_jpatcher* x, long argc, t_atom* argv);

// ---- pop-up menus shown by the model (patcher_popup.cpp) ----
// One entry of a pop-up menu; a separator shows no text.
struct t_patcher_menuitem {
    const char* text;
    char enabled;
    char separator;
};
// How a menu looks: a font and four colours (text, background, highlighted
// text, highlight), or the application's standard dark style when standard
// is set.
struct t_patcher_menustyle {
    t_symbol* fontname;
    double fontsize;
    t_jrgba text, background, hightext, highlight;
    long standard;
};
// Shows the menu at (x, y) on the screen and answers the chosen item's
// number from 1, or 0 when none was chosen.
long patcher_popupmenu_show(const t_patcher_menuitem* items, long count,
                            const t_patcher_menustyle* style, int x, int y);
// How the menus layer shows them, installed when menus start.
typedef long (*t_patcher_popupfn)(const t_patcher_menuitem* items, long count,
                                  const t_patcher_menustyle* style, int x, int y);
void patcher_setpopupfn(t_patcher_popupfn fn);
t_patcher_popupfn patcher_getpopupfn(void);

// ---- messages and notifications (patcher_messages.cpp) ----
void jpatcher_doboxnotify(t_jpatcher* x, t_symbol* s, long argc, t_atom* argv);
void jpatcher_addmethods(t_class* c);
void jpatcher_loadbang(t_jpatcher* x);

// ---- naming (patcher_naming.cpp) ----
// Keeps the id-to-box index current. jpatcher_linkbox indexes a box under the
// id it has then and jpatcher_unlinkbox drops it; a box whose id changes
// after linking is registered again under the new one.
void jpatcher_registerboxid(t_object* p, t_object* box, t_symbol* id);
void jpatcher_unregisterboxid(t_object* p, t_object* box, t_symbol* id);
// The named-box table: a box's scripting name goes in, or comes out when it
// still names that box; freeing drops the table with the patcher.
void jpatcher_namedbox_store(t_jpatcher* x, t_symbol* name, t_object* box);
void jpatcher_namedbox_remove(t_jpatcher* x, t_symbol* name, t_object* box);
bool jpatcher_namedboxes_new(t_jpatcher* x);
void jpatcher_namedboxes_free(t_jpatcher* x);
void jpatcher_naming_init(void);
void jpatcher_quittask(void);
t_kiv_err jpatcher_attrsetglobalpatchername(t_jpatcher* x, void* attr, long argc, t_atom* argv);
// Every patcher by its id, in a table that grows with their count.
extern struct boxid_index* s_patcherid_to_patcher;
extern t_hashtab* g_globalpatchernames;

// ---- symbol set and utilities (patcher_syms.cpp) ----
void jpatcher_syms_init(void);
void atom_copy(long count, t_atom* src, t_atom* dst);
method my_object_getmethod(void* obj, t_symbol* s);
t_object* atom_getobjclass(t_atom* a, t_class* c);
t_kiv_err atom_arg_getobjclass(t_object** x, long idx, long argc, t_atom* argv, t_class* c);
void postdictionary(t_object* d);
void postargs(long argc, t_atom* argv);

// ---- class factories and domain records (classfactory.cpp) ----
typedef t_object* (*t_jpatcher_creator)(t_symbol* name_space, t_symbol* classname, long argc,
                                        t_atom* argv, t_symbol* name_space2);
typedef struct _jpatcher_classfactory {
    t_object ob;
    t_symbol* name_space;
    t_jpatcher_creator creator;
} t_jpatcher_classfactory;

typedef struct _patcherdomain_info {
    t_object ob;
    void* data;
    t_symbol* name;
    t_symbol* extension;
    t_fourcc filetype;
} t_patcherdomain_info;

void jpatcher_classfactory_initclass(void);
t_object* jpatcher_classfactory_new(t_symbol* name_space, t_jpatcher_creator creator);
t_object* jpatcher_classfactory_anything(t_jpatcher_classfactory* x, t_symbol* s, long argc,
                                         t_atom* argv);
void patcherdomain_info_initclass(void);
t_object* patcherdomain_info_new(t_symbol* name, t_symbol* type, void* data);
t_object* patcherdomain_info_lookup(t_symbol* name);

}  // extern "C"

// Walks a box or cord list an item a step, for callers that send messages
// to the items: stepping by item costs one step while the list stays as it is
// (an index walk costs the whole prefix every time), and a method that frees
// items, its own or others, never leaves the walk holding a freed one: when
// the current item is gone, the walk goes on from the place it had. Items
// added during the walk are not reached: it takes as many steps as the list
// had items.
class ListWalk {
public:
    explicit ListWalk(t_linklist* list)
        : list_(list),
          item_(list ? linklist_getindex(list, 0) : nullptr),
          steps_(list ? (long)linklist_getsize(list) : 0)
    {
    }

    struct iterator {
        ListWalk* walk;
        t_object* operator*() const { return static_cast<t_object*>(walk->item_); }
        iterator& operator++()
        {
            walk->next();
            return *this;
        }
        bool operator!=(const iterator&) const { return walk->item_ != nullptr; }
    };
    iterator begin() { return {this}; }
    iterator end() { return {this}; }

    void next()
    {
        if (--steps_ <= 0) {
            item_ = nullptr;
            return;
        }
        void* after = nullptr;
        linklist_next(list_, item_, &after);
        t_llelem* tail = list_->tail;
        if (!after && !(tail && tail->thing == item_)) {
            item_ = linklist_getindex(list_, index_);  // its successor took its place
            return;
        }
        index_++;
        item_ = after;
    }

private:
    t_linklist* list_;
    void* item_;
    long steps_;
    long index_ = 0;
};
