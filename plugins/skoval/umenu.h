// umenu.h: the pop-up menu's record and what its three sources share: the
// item model and output (skoval.cpp), filling from a folder (umenu_fill.cpp),
// and painting, the pop-up and the mouse (umenu_paint.cpp).
#pragma once

#include "kiv/kernel.h"
#include "kiv/jpopupmenu.h"

// Byte sizes of the texts, terminator included: an item's text, the joined
// selector of a Concatenate output, and the text a paint draws.
enum { kItemTextSize = 1024, kJoinSize = 512, kPaintTextSize = 512 };
// Folder and entry path names are built in buffers of this size; a name
// that does not fit is left out rather than cut.
enum { kFolderNameSize = 1024 };
enum { kMaxTypes = 64 };

enum { kModeNormal = 1, kModeScrolling = 2, kModeLabel = 3, kModeToggle = 4 };
enum { kPrefixConcatenate = 0, kPrefixPrepend = 1, kPrefixIgnore = 2 };

typedef struct _ubuitem {
    t_object ob;
    t_atom* atoms;
    t_atom_long count;
    char* text;
    char checked;
    char disabled;
} t_ubuitem;

// Set by the free method while a pop-up of the menu is open: the call that
// showed it finds the menu gone when the pop-up returns.
typedef struct _umenu_mark {
    long gone;
    struct _umenu_mark* outer;
} t_umenu_mark;

typedef struct _umenu {
    t_jbox b;
    void* msgout;
    void* idxout;
    void* dumpout;
    t_linklist* items;
    t_atom_long nitems;
    t_atom_long current;
    double scrollremainder;
    t_jrgba bgcolor;
    t_jrgba bgcolor2;
    t_jrgba textcolor;
    t_jrgba textcolor2;
    t_jrgba framecolor;
    t_jrgba arrowcolor;
    t_jrgba arrowbgcolor;
    t_jrgba hltcolor;
    t_jrgba discolor;
    t_jrgba togcolor;
    unsigned char mode;
    char labelclick;
    char togglestate;
    char arrow;
    char arrowframe;
    char arrowlink;
    char rounded;
    t_atom_long truncate;
    t_symbol* prefix;
    t_atom_long prefix_mode;
    char autopopulate;
    t_fourcc types[kMaxTypes];
    t_atom_long ntypes;
    short prefixpath;
    t_atom_long depth;
    t_atom_long align;
    char pattrmode;
    char underline;
    char showdotfiles;
    t_symbol* annotation_name;
    t_atom_long checkchar;
    t_jsurface* checkimage;
    t_atom_long import;
    // Messages may come on the scheduler thread while the main thread
    // paints or shows the pop-up: the item list, the current index and the
    // toggle state are read and written under this lock, which is never
    // held while the menu sends or notifies.
    t_systhread_mutex lock;
    t_umenu_mark* marks;
} t_umenu;

struct UmenuLock {
    explicit UmenuLock(t_umenu* m) : x(m) { systhread_mutex_lock(x->lock); }
    ~UmenuLock() { systhread_mutex_unlock(x->lock); }
    UmenuLock(const UmenuLock&) = delete;
    UmenuLock& operator=(const UmenuLock&) = delete;
    t_umenu* x;
};

// The bundle's own symbols, made after the class.
struct UmenuSymbols {
    t_symbol* empty;
    t_symbol* items;
    t_symbol* modified;
    t_symbol* attr_modified;
    t_symbol* getname;
    t_symbol* bang;
    t_symbol* count;
    t_symbol* populate;
    t_symbol* toggle;
    t_symbol* list;
    t_symbol* dash;
    t_symbol* separator;
    t_symbol* escapeddash;
    t_symbol* none;
    t_symbol* empty_items;
    t_symbol* fold_role;
    t_symbol* prefix_autopopulate;
    t_symbol* comma;
    t_symbol* textcolor;
    t_symbol* fontname;
    t_symbol* fontsize;
    t_symbol* bgcolor;
    t_symbol* togcolor;
    t_symbol* useimagebuffer;
    t_symbol* labelclick;
    t_symbol* arrow;
    t_symbol* arrowframe;
    t_symbol* arrowlink;
    t_symbol* arrowcolor;
    t_symbol* arrowbgcolor;
    t_symbol* pound_x;
    t_symbol* ancient;
    t_symbol* ubumenu_import;
    t_symbol* umenu;
};
extern UmenuSymbols umenu_syms;

// ---- items (skoval.cpp) ----

// The longest part of n bytes that fits `room` bytes and ends on a code
// point, so no multi-byte sequence is ever cut.
long umenu_utf8_fit(const char* s, long n, long room);

// Builds an item's text from its atoms: at most kItemTextSize bytes with the
// terminator, cut on a code point. Sets the disabled flag the text implies.
void umenu_itemtext(long ac, t_atom* av, char* text, char* disabled);
// A new item from the atoms, null when memory runs out. With `import` a lone
// "-" stands for an escaped dash, as old menus meant it.
t_ubuitem* umenu_item_new(long ac, t_atom* av, long import);
// The item at an index (unlocked; the caller holds the lock), null when none.
t_ubuitem* umenu_item_at(t_umenu* x, t_atom_long index);
// What the box and the pop-up show of a stored text.
const char* umenu_displaytext(const char* text, long* length);
// Selects the item at the index as `int` does: current, "modified", output
// and repaint when it is enabled.
void umenu_choose(t_umenu* x, t_atom_long index);
// Sends the current item; then the "bang" notification.
void umenu_output(t_umenu* x);
// Selects the index without output ("modified" and repaint when it exists).
void umenu_setindex(t_umenu* x, t_atom_long index);
// `toggle`'s work: "modified", the dump reply, the output and the repaint
// (the two outputs only with `outputs`; "modified" only with `notify`).
void umenu_toggle_apply(t_umenu* x, long state, bool outputs, bool notify);
// A reply out of the dump outlet: the selector and one number.
void umenu_dump(t_umenu* x, t_symbol* s, t_atom_long v);
// The "attr_modified" notification of `items`; its paint flag repaints.
void umenu_items_changed(t_umenu* x);
// The box font (name, size, weight, slant), to be destroyed by the caller.
t_jfont* umenu_font(t_umenu* x);

// ---- filling (umenu_fill.cpp) ----

// The messages, then the attributes: those before the arrow switches, and
// `showdotfiles`, which comes after the items.
void umenu_fill_addmethods(t_class* c);
void umenu_fill_addattributes(t_class* c);
void umenu_fill_addshowdotfiles(t_class* c);
void umenu_populate(t_umenu* x);
// The prefix folder of the prefix as it stands, the separator appended when
// it names one.
void umenu_prefix_foldertest(t_umenu* x);

// ---- painting, the pop-up and the mouse (umenu_paint.cpp) ----

void umenu_paint_addmethods(t_class* c);
// Renders the check character again (on the main thread).
void umenu_checkimage_update(t_umenu* x);
// Releases the pop-up marks and the check image of a menu being freed.
void umenu_paint_free(t_umenu* x);
