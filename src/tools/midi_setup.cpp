// midi_setup.cpp: the MIDI Setup window: a locked patcher with one table box
// listing every input and then every output port the MIDI system knows,
// where a port is switched on or off and given its letter and channel
// offset. The settings go straight into the port records.

#include <cstdio>
#include <cstring>
#include <vector>

#include "dataview/jdataview_internal.h"
#include "dataview/viewer_box.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/dispatch.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/midi.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "midi/midi_internal.h"
#include "tools/midi_setup.h"
#include "tools/tool_panel.h"

namespace {

// Shows one table row for a MIDI port and writes the user's edits straight into that port's
// record. midisetup_show registers the classes, has setup_new build a patcher holding the viewer
// box, and brings it to the front; viewer_new makes the data view, its columns and the rows. The
// data view then calls back by message name for text, values, menus and colours, and the setvalue
// methods change the port and redraw its row. The window is shared through s_setup, which is
// cleared when its patcher is freed, while s_rect carries its place over to the next one.
t_symbol* S(const char* s) { return gensym(s); }

// The driver's flags word: the port record's first reserved word.
constexpr long kItalicFlag = 4;
// Item 0 stands for no letter and items 1 to 26 for a to z, so an item's index is the abbrev value
// itself.
constexpr long kAbbrevItems = 27;
// Items are steps of 16, so the 20 items cover the offsets 0 to 304.
constexpr long kOffsetItems = 20;

// One table row. The port is borrowed: a row refers to the record, is never its owner, and so must
// not outlive it. The viewer that made the row frees it.
struct t_devdisplay {
    t_object ob;
    t_midiport* port;
    t_object* box;
    char kind;    // 1 input, 0 output
    // Read from the port's flags once, when the row is made; a later change of the flag does not
    // reach an existing row.
    char italic;
};

// The t_jbox has to stay the first member, because the code casts between this struct, t_jbox and
// t_object. The struct owns dv and rows, while inports and outports are borrowed from the MIDI
// system.
struct t_deviceviewer {
    t_jbox box;
    t_jdataview* dv;
    std::vector<t_devdisplay*>* rows;
    t_object* sysmidi;
    t_linklist* inports;
    t_linklist* outports;
    t_jrgba instripe1;
    t_jrgba instripe2;
    t_jrgba outstripe1;
    t_jrgba outstripe2;
    t_jrgba frgba2;
    double rowheight;
};

// The object behind the window. It listens to the patcher, so that closing the window from outside
// also ends this object.
struct t_midisetup {
    t_object ob;
    t_object* box;
    t_object* patcher;
};

t_class* s_display_class = nullptr;
t_class* s_viewer_class = nullptr;
t_class* s_setup_class = nullptr;
t_midisetup* s_setup = nullptr;
t_deviceviewer* s_newest = nullptr;
// Left, top, width and height for the next window. setup_notify overwrites them as a window goes.
double s_rect[4] = {100, 100, 420, 260};

// Symbols are unique per string, so a column is recognised by comparing pointers with these
// instead of comparing text.
struct Names {
    t_symbol* kind = gensym("kind");
    t_symbol* enable = gensym("enable");
    t_symbol* name = gensym("name");
    t_symbol* abbrev = gensym("abbrev");
    t_symbol* offset = gensym("offset");
};

const Names& names()
{
    // Built on the first call, which midisetup_initclass makes, and not during static
    // initialisation.
    static const Names n;
    return n;
}

t_devdisplay* as_display(void* row) { return (t_devdisplay*)row; }

// ---- the table's client ----

void viewer_getcelltext(t_deviceviewer*, t_symbol* colname, void* row, char* text, long size)
{
    if (!text || size <= 0 || !row)
        return;
    // Cleared first, so a column that has no text here, such as the enable column, leaves an empty
    // string.
    text[0] = 0;
    t_devdisplay* d = as_display(row);
    const Names& n = names();
    if (colname == n.kind) {
        snprintf_zero(text, (size_t)size, "%s", str_tr(d->kind ? "input" : "output"));
    } else if (colname == n.name) {
        snprintf_zero(text, (size_t)size, "%s", d->port->name ? d->port->name->name : "");
    } else if (colname == n.abbrev) {
        // Letters count from 1: abbrev 1 gives "a" and 3 gives "c", while 0 or a value above 26
        // gives "-".
        const short a = d->port->abbrev;
        if (a >= 1 && a <= 26)
            snprintf_zero(text, (size_t)size, "%c", 'a' + a - 1);
        else
            snprintf_zero(text, (size_t)size, "-");
    } else if (colname == n.offset) {
        // The cell shows the real offset, for example 32, whereas getcellvalue reports the menu
        // item, 2.
        snprintf_zero(text, (size_t)size, "%d", (int)d->port->offset);
    }
}

// On entry count is the room in values, on return the number written. For the kind and name
// columns it is left as it came, with nothing written.
void viewer_getcellvalue(t_deviceviewer*, t_symbol* colname, void* row, long* count,
                         t_atom* values)
{
    if (!count || !values || *count < 1 || !row)
        return;
    t_devdisplay* d = as_display(row);
    const Names& n = names();
    // The offset menu works in item numbers, so the stored offset is divided back: 48 becomes item
    // 3. viewer_offset_setvalue does the reverse.
    if (colname == n.offset)
        atom_setlong(values, d->port->offset / 16);
    else if (colname == n.abbrev)
        atom_setlong(values, d->port->abbrev);
    else if (colname == n.enable)
        atom_setlong(values, d->port->enabled ? 1 : 0);
    else
        return;
    *count = 1;
}

void viewer_getcellmenu(t_deviceviewer*, t_symbol* colname, void* row, long* count,
                        t_atom* items, char** enabled, long*)
{
    if (!count || !row)
        return;
    // The incoming count is the capacity of items, so it is saved before the same variable becomes
    // the result. Columns without a menu then report 0 items.
    const long capacity = *count;
    *count = 0;
    if (enabled)
        *enabled = nullptr;  // every item enabled
    const Names& n = names();
    if (!items)
        return;
    if (colname == n.abbrev) {
        // The position in the menu is what comes back to viewer_abbrev_setvalue: 0 is "_", 1 is
        // "a", 26 is "z". Reordering the items would store wrong letters.
        for (long i = 0; i < kAbbrevItems && i < capacity; i++) {
            char letter[2] = {i ? (char)('a' + i - 1) : '_', 0};
            atom_setsym(items + i, S(letter));
            *count = i + 1;
        }
    } else if (colname == n.offset) {
        // The items are the offsets themselves, 0, 16, 32 and so on, cut short when the caller has
        // less room than 20.
        for (long i = 0; i < kOffsetItems && i < capacity; i++) {
            atom_setlong(items + i, i * 16);
            *count = i + 1;
        }
    }
}

void viewer_checkbox(t_deviceviewer*, t_symbol*, void*, long* kind, long* options)
{
    if (kind)
        *kind = 1;
    if (options)
        *options = 0;
}

// Shared by the abbrev and offset columns, which are both edited by picking a menu item.
void viewer_menu(t_deviceviewer*, t_symbol*, void*, long* kind, long* options)
{
    if (kind)
        *kind = 5;
    if (options)
        *options = 9;
}

// An empty or null list reads as 0, which the setters below take as off, no letter or offset 0.
long first_value(long count, t_atom* values)
{
    return count > 0 && values ? (long)atom_getlong(values) : 0;
}

// Unlike the two setters that follow, this one leaves the record's enabled field to
// sysmidi_setportenabled.
void viewer_enable_setvalue(t_deviceviewer* x, t_symbol*, void* row, long count, t_atom* values)
{
    if (!row)
        return;
    // The driver hears of it, as when a patch switches the port.
    sysmidi_setportenabled(as_display(row)->port, first_value(count, values) != 0);
    jdataview_redrawrow(x->dv, row);
}

void viewer_abbrev_setvalue(t_deviceviewer* x, t_symbol*, void* row, long count, t_atom* values)
{
    const long item = first_value(count, values);
    // Checked before the cast to short, so an item outside the menu leaves the port as it was and
    // causes no redraw.
    if (!row || item < 0 || item >= kAbbrevItems)
        return;
    as_display(row)->port->abbrev = (short)item;
    jdataview_redrawrow(x->dv, row);
}

void viewer_offset_setvalue(t_deviceviewer* x, t_symbol*, void* row, long count, t_atom* values)
{
    const long item = first_value(count, values);
    if (!row || item < 0 || item >= kOffsetItems)
        return;
    // Turns the menu item back into an offset: item 2 is stored as 32, and the highest, 19, as
    // 304.
    as_display(row)->port->offset = (short)(item * 16);
    jdataview_redrawrow(x->dv, row);
}

void viewer_getrowcolor(t_deviceviewer* x, void* row, long odd, t_jrgba* color)
{
    if (!color)
        return;
    // Inputs and outputs have a pair of stripes each, so the two groups stand apart in one table.
    // A null row gets the output colours.
    const bool input = row && as_display(row)->kind;
    if (input)
        *color = odd ? x->instripe2 : x->instripe1;
    else
        *color = odd ? x->outstripe2 : x->outstripe1;
}

void viewer_textstyle(t_deviceviewer*, t_symbol*, void* row, long* style, long*)
{
    // Writes only for an italic row; otherwise the style keeps the value the caller put there.
    if (style && row && as_display(row)->italic)
        *style = 2;
}

// The row pointers given to the data view are the t_devdisplay objects themselves, so no lookup is
// needed.
void* viewer_getrowobject(t_deviceviewer*, void* row) { return row; }

// ---- rows ----

void* display_notify(t_devdisplay*, t_symbol*, t_symbol*, void*, void*) { return nullptr; }

t_devdisplay* display_new(t_deviceviewer* x, t_midiport* port, char kind)
{
    auto* d = (t_devdisplay*)object_alloc(s_display_class);
    if (!d)
        return nullptr;
    d->port = port;
    d->box = (t_object*)x;
    d->kind = kind;
    d->italic = (port->reserved[0] & kItalicFlag) ? 1 : 0;
    // A unique symbol gives the row a name of its own, so rows do not collide in the shared
    // "nobox" namespace.
    object_register(S("nobox"), symbol_unique(), d);
    return d;
}

void add_ports(t_deviceviewer* x, t_linklist* list, char kind)
{
    // A null list counts as empty. The size is read once, so the list must not change while the
    // rows are being made.
    for (long i = 0, n = list ? (long)linklist_getsize(list) : 0; i < n; i++) {
        auto* port = (t_midiport*)linklist_getindex(list, i);
        if (!port)
            continue;
        // The row goes into two places: rows, which decides who frees it, and the data view, which
        // displays it. A row that cannot be made is passed over and the rest still appear.
        if (t_devdisplay* d = display_new(x, port, kind)) {
            x->rows->push_back(d);
            jdataview_addrow(x->dv, d);
        }
    }
}

// ---- the box ----

void add_column(t_deviceviewer* x, t_symbol* name, const char* label, long width, long minimum,
                long maximum, bool hideable)
{
    t_jcolumn* c = jdataview_addcolumn(x->dv, name, nullptr);
    if (!c)
        return;
    jcolumn_setlabel(c, S(str_tr(label)));
    jcolumn_setwidth(c, width);
    jcolumn_setminwidth(c, minimum);
    jcolumn_setmaxwidth(c, maximum);
    jcolumn_sethideable(c, hideable ? 1 : 0);
    // The enable column is a checkbox without text, so it needs no text style.
    if (name != names().enable)
        jcolumn_setcelltextstylemsg(c, S("textstyle"));
}

void* viewer_notify(t_deviceviewer* x, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    return jbox_notify(&x->box, s, msg, sender, data);
}

// Also runs on a viewer that viewer_new gave up halfway, so dv and rows may still be null here.
void viewer_free(t_deviceviewer* x)
{
    if (s_newest == x)
        s_newest = nullptr;
    jbox_free(&x->box);
    // The data view goes before the rows, because it holds pointers to them and could otherwise
    // reach freed objects.
    if (x->dv)
        object_free(x->dv);
    x->dv = nullptr;
    if (x->rows) {
        for (t_devdisplay* d : *x->rows)
            object_free(d);
        delete x->rows;
        x->rows = nullptr;
    }
}

void set_colour(t_jrgba& c, double r, double g, double b, double a)
{
    c.red = r;
    c.green = g;
    c.blue = b;
    c.alpha = a;
}

void* viewer_new(t_symbol*, long argc, t_atom* argv)
{
    t_dictionary* d = object_dictionaryarg(argc, argv);
    // Without a dictionary, or before the class is registered, nothing is allocated and the answer
    // is null.
    auto* x = d && s_viewer_class ? (t_deviceviewer*)object_alloc(s_viewer_class) : nullptr;
    if (!x)
        return nullptr;
    // The defaults are set before attr_dictionary_process, so that values in the dictionary can
    // replace them.
    set_colour(x->instripe1, .96, .97, .835, 1);
    set_colour(x->instripe2, 0.99, 0.99, 0.878, 1);
    set_colour(x->outstripe1, .90, .95, .937, 1);
    set_colour(x->outstripe2, .933, 1, 1, 1);
    set_colour(x->frgba2, 0.65, 0.67, 0.75, 1);
    x->rowheight = 18;
    // The pointers get defined values before jbox_new, since a failure there frees the object and
    // viewer_free tests them.
    x->dv = nullptr;
    x->rows = new std::vector<t_devdisplay*>;
    x->sysmidi = sysmidi_getinstance();
    x->inports = x->outports = nullptr;
    if (jbox_new(&x->box, 71, argc, argv) != 0) {
        object_free(x);
        return nullptr;
    }
    x->box.firstin = (t_object*)x;
    // Has to come before the data view is set up, which reads the row height, font and colours
    // from the attributes.
    attr_dictionary_process(x, d);
    x->dv = jdataview_new();
    if (!x->dv) {
        object_free(x);
        return nullptr;
    }
    jdataview_setclient(x->dv, (t_object*)x);
    jdataview_setautosizeright(x->dv, 1);
    jdataview_setautosizebottom(x->dv, 1);
    jdataview_setheight(x->dv, (long)x->rowheight);
    if (t_symbol* font = jbox_get_fontname((t_object*)x))
        jdataview_setfontname(x->dv, font);
    jdataview_setfontsize(x->dv, jbox_get_fontsize((t_object*)x));
    // The view has one pair of row colours, here the input stripes; viewer_getrowcolor picks the
    // pair row by row.
    jdataview_setrowcolor1(x->dv, &x->instripe1);
    jdataview_setrowcolor2(x->dv, &x->instripe2);
    jdataview_setselectcolor(x->dv, &x->frgba2);
    jdataview_setdragenabled(x->dv, 0);
    const Names& n = names();
    add_column(x, n.kind, "Type", 50, 40, 80, false);
    add_column(x, n.enable, "On", 29, 21, 50, false);
    // add_column returns nothing, so the column is fetched by name; the test covers one that could
    // not be added.
    if (t_jcolumn* c = jdataview_getnamedcolumn(x->dv, n.enable)) {
        // The message names given to the columns must match the strings registered in
        // midisetup_initclass, or the cell cannot be drawn or edited.
        jcolumn_setrowcomponentmsg(c, S("enable_rowcomponent"));
        jcolumn_setvaluemsg(c, S("enable_setvalue"), nullptr, nullptr);
    }
    add_column(x, n.name, "Name", 180, 50, 280, true);
    add_column(x, n.abbrev, "Abbrev", 60, 30, 140, true);
    if (t_jcolumn* c = jdataview_getnamedcolumn(x->dv, n.abbrev)) {
        jcolumn_setrowcomponentmsg(c, S("abbrev_rowcomponent"));
        jcolumn_setvaluemsg(c, S("abbrev_setvalue"), nullptr, nullptr);
    }
    add_column(x, n.offset, "Offset", 60, 30, 100, false);
    if (t_jcolumn* c = jdataview_getnamedcolumn(x->dv, n.offset)) {
        jcolumn_setrowcomponentmsg(c, S("offset_rowcomponent"));
        jcolumn_setvaluemsg(c, S("offset_setvalue"), nullptr, nullptr);
    }
    // Without a MIDI system both lists stay null and the table simply has no rows.
    if (x->sysmidi) {
        x->inports = (t_linklist*)object_method(x->sysmidi, S("getinports"));
        x->outports = (t_linklist*)object_method(x->sysmidi, S("getoutports"));
    }
    // The order of these two calls puts the inputs above the outputs.
    add_ports(x, x->inports, 1);
    add_ports(x, x->outports, 0);
    s_newest = x;
    jbox_ready(&x->box);
    return x;
}

// ---- the window ----


void* setup_notify(t_midisetup* x, t_symbol*, t_symbol* msg, void* sender, void*)
{
    if (msg != S("free") || sender != x->patcher)
        return nullptr;
    // The next window opens where this one was.
    if (t_object* view = jpatcher_get_firstview(x->patcher)) {
        t_rect r{};
        // The remembered place changes only when the view could report its rectangle.
        if (patcherview_get_rect(view, &r) == 0) {
            s_rect[0] = r.x, s_rect[1] = r.y, s_rect[2] = r.width, s_rect[3] = r.height;
        }
    }
    // The viewer box goes with the patcher, after this: it must not tell a
    // freed window that it goes.
    if (x->box)
        object_detach_byptr(x, x->box);
    // The patcher is already being freed. Clearing the pointer before object_free keeps setup_free
    // from freeing it a second time.
    object_detach_byptr(x, x->patcher);
    x->patcher = nullptr;
    x->box = nullptr;
    // With this cleared, the next midisetup_show builds a new window instead of using the dead
    // one.
    if (s_setup == x)
        s_setup = nullptr;
    object_free(x);
    return nullptr;
}

// The opposite direction to setup_notify: here this object goes first and takes the patcher along.
// It detaches before freeing the patcher, so that the patcher's "free" does not come back to an
// object half gone.
void setup_free(t_midisetup* x)
{
    if (s_setup == x)
        s_setup = nullptr;
    if (t_object* p = x->patcher) {
        object_detach_byptr(x, p);
        x->patcher = nullptr;
        object_free(p);
    }
}

t_midisetup* setup_new()
{
    auto* x = (t_midisetup*)object_alloc(s_setup_class);
    if (!x)
        return nullptr;
    // setup_free runs if the patcher cannot be made, and must then find null here.
    x->box = x->patcher = nullptr;
    object_register(S("nobox"), symbol_unique(), x);
    x->patcher = toolpanel_newpatcher(str_tr("MIDI Setup"), s_rect);
    if (!x->patcher) {
        object_free(x);
        return nullptr;
    }
    toolpanel_attach(&x->ob, x->patcher);
    x->box = toolpanel_addviewer(x->patcher, "deviceviewer", 14);
    // The window stays usable as an object without its box, so a missing box is not a failure; the
    // other methods test for it.
    if (x->box)
        object_attach_byptr(&x->ob, x->box);
    return x;
}


}  // namespace

extern "C" void midisetup_initclass(void)
{
    // s_setup_class is set last, so this test passes over the work only once the three classes are
    // registered. viewer_new and display_new need the earlier ones.
    if (s_setup_class)
        return;
    names();
    t_class* c = class_new("devdisplay", nullptr, nullptr, (long)sizeof(t_devdisplay), nullptr,
                           0, 0);
    if (!c)
        return;
    class_addmethod(c, (method)display_notify, "notify", A_CANT, 0);
    if (class_register(S("nobox"), c) != 0)
        return;
    s_display_class = c;

    c = class_new("deviceviewer", (method)viewer_new, (method)viewer_free,
                  (long)sizeof(t_deviceviewer), nullptr, A_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_COLOR | JBOX_FONTATTR);
    class_addmethod(c, (method)viewer_notify, "notify", A_CANT, 0);
    viewerbox_addmethods<t_deviceviewer, &t_deviceviewer::dv>(c);
    // From here on, the strings are the messages through which the data view and its columns reach
    // the callbacks above.
    class_addmethod(c, (method)viewer_getcelltext, "getcelltext", A_CANT, 0);
    class_addmethod(c, (method)viewer_getcellvalue, "getcellvalue", A_CANT, 0);
    class_addmethod(c, (method)viewer_getcellmenu, "getcellmenu", A_CANT, 0);
    class_addmethod(c, (method)viewer_checkbox, "enable_rowcomponent", A_CANT, 0);
    class_addmethod(c, (method)viewer_menu, "abbrev_rowcomponent", A_CANT, 0);
    class_addmethod(c, (method)viewer_menu, "offset_rowcomponent", A_CANT, 0);
    class_addmethod(c, (method)viewer_enable_setvalue, "enable_setvalue", A_CANT, 0);
    class_addmethod(c, (method)viewer_abbrev_setvalue, "abbrev_setvalue", A_CANT, 0);
    class_addmethod(c, (method)viewer_offset_setvalue, "offset_setvalue", A_CANT, 0);
    class_addmethod(c, (method)viewer_getrowcolor, "getrowcolor", A_CANT, 0);
    class_addmethod(c, (method)viewer_textstyle, "textstyle", A_CANT, 0);
    class_addmethod(c, (method)viewer_getrowobject, "getrowobject", A_CANT, 0);
    // The data view can be read as an attribute but not set, since the viewer owns it.
    class_addattr(c, attr_offset_new("dv", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                     nullptr, nullptr, (long)offsetof(t_deviceviewer, dv)));
    // The default colours here repeat those in viewer_new, as does the row height of 18 below; a
    // change to one needs the same change in the other.
    toolpanel_addcolour(c, "instripe1", (long)offsetof(t_deviceviewer, instripe1),
                        ".96 .97 .835 1.", true);
    toolpanel_addcolour(c, "instripe2", (long)offsetof(t_deviceviewer, instripe2),
                        "0.99 0.99 0.878 1.", true);
    toolpanel_addcolour(c, "outstripe1", (long)offsetof(t_deviceviewer, outstripe1),
                        ".90 .95 .937 1.", true);
    toolpanel_addcolour(c, "outstripe2", (long)offsetof(t_deviceviewer, outstripe2),
                        ".933 1. 1. 1.", true);
    toolpanel_addcolour(c, "frgba2", (long)offsetof(t_deviceviewer, frgba2),
                        "0.65 0.67 0.75 1.", true);
    class_addattr(c, attr_offset_new("rowheight", S("float64"), 0, nullptr, nullptr,
                                     (long)offsetof(t_deviceviewer, rowheight)));
    class_attr_addattr_parse(c, "rowheight", "default", "atom", 0, "18");
    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 200. 200.");
    if (class_register(S("box"), c) != 0)
        return;
    s_viewer_class = c;

    c = class_new("midisetup", nullptr, (method)setup_free, (long)sizeof(t_midisetup), nullptr, 0,
                  0);
    if (!c)
        return;
    class_addmethod(c, (method)setup_notify, "notify", A_CANT, 0);
    if (class_register(S("nobox"), c) != 0)
        return;
    s_setup_class = c;
}

extern "C" void midisetup_show(void)
{
    // Calling this each time is cheap, as it returns at once when the classes exist.
    midisetup_initclass();
    if (!s_setup_class)
        return;
    if (!s_setup)
        s_setup = setup_new();
    if (!s_setup || !s_setup->patcher)
        return;
    // Our patcher's "front" raises a shown window only: a new one is shown
    // first.
    if (!jpatcher_get_firstview(s_setup->patcher))
        object_method(s_setup->patcher, S("vis"));
    object_method(s_setup->patcher, S("front"));
}

extern "C" void midisetup_invalidate(void)
{
    if (s_setup && s_setup->box)
        jbox_redraw((t_jbox*)s_setup->box);
    // The cast relies on setup_new having made the box as a "deviceviewer". Its dv is tested
    // before use.
    if (s_setup && s_setup->box && ((t_deviceviewer*)s_setup->box)->dv)
        jdataview_redrawrow(((t_deviceviewer*)s_setup->box)->dv, nullptr);
}

extern "C" t_object* midisetup_getpatcher(void) { return s_setup ? s_setup->patcher : nullptr; }

extern "C" t_object* midisetup_getviewer(void) { return s_setup ? s_setup->box : nullptr; }
