// jdataview_client.cpp: the data view's two conversations: notifications to
// its displays and, through them, to the objects attached to it; and the
// messages that ask its client for the content of cells and tell it what the
// user did. Every out-argument is preset here, so a client answers only what
// it needs, and whatever a client writes into a buffer or a count is cut to
// what the caller gave.

#include "dataview/jdataview_internal.h"

#include <cstring>

#include "dataview/jdataview_display.h"
#include "graphics/font_panel.h"
#include "tools/clue.h"

namespace {

// Asked only when there is someone to ask about something.
bool ready(t_jdataview* x, t_symbol* colname, void* row)
{
    // A null row or column name means there is no cell to ask about. The callers rely on this one
    // test to reject it before a message reaches the client.
    return x && x->client && row && colname;
}

// Whether the client's class has the message, and it is not the shared
// method that answers false.
bool implements(t_jdataview* x, t_symbol* msg)
{
    // A null message counts as not implemented, so the optional messages kept on a column, such as
    // celltextcolormsg, can be passed here while still unset.
    if (!x || !x->client || !msg)
        return false;
    method m = zgetfn(x->client, msg);
    return m && m != (method)method_false;
}

// object_method takes its arguments as pointer-sized words, and a plain long can be narrower than
// that. Integers are widened here before they are handed over.
void* as_word(t_atom_long n) { return (void*)(t_ptr_int)n; }

// The buffer, as a client left it, becomes a zero-terminated text that ends
// on a whole character: a client may fill it to its last byte, and a text
// cut to fit may end inside a character.
void finish_text(char* text, long size)
{
    // Needs a size of at least 1, which the callers check. With size 4 and the bytes 61 62 C3 A9
    // in the buffer, the last byte becomes 0 and C3 is left without its second byte. The walk
    // below stops on C3, which announces two bytes where only one remains, and the text is cut to
    // 61 62.
    text[size - 1] = 0;
    size_t n = std::strlen(text);
    if (!n)
        return;
    size_t lead = n - 1;
    // Steps back over UTF-8 continuation bytes to the byte that starts the last character. Three
    // steps at most are taken, since a character has no more than four bytes.
    while (lead > 0 && n - lead < 4 && ((unsigned char)text[lead] & 0xC0) == 0x80)
        lead--;
    unsigned char c = (unsigned char)text[lead];
    // The start byte tells how long the character should be. A length of 0 means the walk found no
    // start byte, so the text is not well-formed UTF-8 and is left as it stands.
    size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (length && n - lead < length)
        text[lead] = 0;
}

// The shared path for messages that fill a text buffer. It returns -1 only when there is no buffer
// or no cell to ask about. A client that writes nothing still gives 0, with an empty text.
long ask_text(t_jdataview* x, t_symbol* msg, t_symbol* colname, void* row, char* text,
              long size)
{
    if (!text || size <= 0)
        return -1;
    // Cleared before the readiness test, so a caller that ignores the result still reads an empty
    // text and not what the buffer held before.
    text[0] = 0;
    if (!ready(x, colname, row))
        return -1;
    object_method(x->client, msg, colname, row, text, as_word(size));
    finish_text(text, size);
    return 0;
}

// With a capacity of 8, a reported 12 becomes 8 and a reported -3 becomes 0, so a caller can loop
// over the count without passing the end of its array.
void clamp_count(long* count, long capacity)
{
    if (*count < 0)
        *count = 0;
    else if (*count > capacity)
        *count = capacity;
}

// The style applies to the text form only; a message clue drops it.
void show_clue(const char* title, const char* text, char ismessage, char style)
{
    if (ismessage)
        jclue_writemessage(title, text);
    else
        jclue_writetext(style, title, text);
}

}  // namespace

// ---- notifications ----

void DataViewDisplay::notify(t_symbol* name, void* data)
{
    // The view is kept in a local because handleNotification may change view_. The display itself
    // has to live through its own reaction, as view_ is read again afterwards.
    t_jdataview* view = view_;
    if (!view || !name)
        return;
    handleNotification(view, name, data);
    // The view may have gone while the display reacted.
    if (view_ == view)
        object_notify(view, name, data);
}

extern "C" void jdataview_notifycomponents(t_jdataview* x, t_symbol* name, void* data)
{
    if (!x || !x->tables || !name)
        return;
    // By index: a display may leave the list while it reacts.
    auto& list = x->tables->components;
    // The size is read again on each pass, so a list that shrank during a reaction is not indexed
    // past its end.
    for (size_t i = 0; i < list.size(); i++)
        list[i]->notify(name, data);
}

// ---- cell contents ----

extern "C" long jdataview_getcelltext(t_jdataview* x, t_symbol* colname, void* row, char* text,
                                      long size)
{
    return ask_text(x, jdataview_syms().getcelltext, colname, row, text, size);
}

// Returns -1 when the client has no such method, so a caller can tell an unknown length from a
// real length of 0. In both cases the length, if given, has been set.
extern "C" long jdataview_getcelltextlength(t_jdataview* x, t_symbol* colname, void* row,
                                            long* length)
{
    if (length)
        *length = 0;
    t_symbol* msg = jdataview_syms().getcelltextlength;
    if (!ready(x, colname, row) || !length || !implements(x, msg))
        return -1;
    object_method(x->client, msg, colname, row, length);
    return 0;
}

extern "C" long jdataview_getcellvalue(t_jdataview* x, t_symbol* colname, void* row, long* count,
                                       t_atom* values)
{
    if (!ready(x, colname, row) || !count || !values)
        return -1;
    // The count works both ways: going in it is the number of slots in values, coming out the
    // number the client filled. The capacity must be saved before the call overwrites it.
    long capacity = *count;
    object_method(x->client, jdataview_syms().getcellvalue, colname, row, count, values);
    clamp_count(count, capacity);
    return 0;
}

extern "C" long jdataview_getcellunits(t_jdataview* x, t_symbol* colname, void* row, char* text,
                                       long size)
{
    return ask_text(x, jdataview_syms().getcellunits, colname, row, text, size);
}

// Here the client supplies the array itself, so there is no capacity to cut the count to. A count
// without an array is dropped: 5 with a null units pointer becomes 0.
extern "C" long jdataview_getcellunitsyms(t_jdataview* x, t_symbol* colname, void* row,
                                          long* count, t_atom** units)
{
    if (count)
        *count = 0;
    if (units)
        *units = nullptr;
    if (!ready(x, colname, row) || !count || !units)
        return -1;
    object_method(x->client, jdataview_syms().getcellunitsyms, colname, row, count, units);
    if (*count < 0 || !*units)
        *count = 0;
    return 0;
}

extern "C" long jdataview_setcellunits(t_jdataview* x, t_symbol* colname, void* row,
                                       t_symbol* unit)
{
    // Only the cell is tested; the unit goes to the client as given, null included.
    if (!ready(x, colname, row))
        return -1;
    object_method(x->client, jdataview_syms().setcellunits, colname, row, unit);
    return 0;
}

extern "C" long jdataview_getcellmenu(t_jdataview* x, t_symbol* colname, void* row, long* count,
                                      t_atom* items, char** enabled, long* current)
{
    if (enabled)
        *enabled = nullptr;
    if (current)
        *current = -1;
    if (!count)
        return -1;
    long capacity = *count;
    const t_jdataview_syms& k = jdataview_syms();
    // Two outcomes share this branch. A valid cell whose client offers no menu gives 0 with an
    // empty count, while a missing cell gives -1. A null items array is treated like a missing
    // menu.
    if (!ready(x, colname, row) || !items || !implements(x, k.getcellmenu)) {
        *count = 0;
        return ready(x, colname, row) ? 0 : -1;
    }
    object_method(x->client, k.getcellmenu, colname, row, count, items, enabled, current);
    clamp_count(count, capacity);
    return 0;
}

extern "C" void jdataview_getcellicon(t_jdataview* x, t_symbol* colname, void* row,
                                      t_jsurface** icon)
{
    if (!icon)
        return;
    *icon = nullptr;
    if (ready(x, colname, row))
        object_method(x->client, jdataview_syms().getcellicon, colname, row, icon);
}

extern "C" void jdataview_getcellcolor(t_jdataview* x, t_symbol* colname, void* row, long odd,
                                       t_jrgba* color)
{
    // The colour is not preset: whatever the caller put there stands unless the client writes over
    // it, so callers should start with their default. The odd flag is reduced to 0 or 1 for the
    // client.
    if (color && ready(x, colname, row))
        object_method(x->client, jdataview_syms().getcellcolor, colname, row, as_word(odd ? 1 : 0),
                      color);
}

extern "C" void jdataview_getrowcolor(t_jdataview* x, void* row, long odd, t_jrgba* color)
{
    if (!x || !color)
        return;
    const t_jdataview_syms& k = jdataview_syms();
    // Without a row, or without a client method for it, the view's own two alternating colours are
    // used. The colour is therefore set whenever there is a view and a place to put it.
    if (row && implements(x, k.getrowcolor))
        object_method(x->client, k.getrowcolor, row, as_word(odd ? 1 : 0), color);
    else
        *color = odd ? x->rowcolor2 : x->rowcolor1;
}

extern "C" void jdataview_getcelldescription(t_jdataview* x, t_symbol* colname, void* row,
                                             char* text, long size)
{
    ask_text(x, jdataview_syms().getcelldescription, colname, row, text, size);
}

extern "C" long jdataview_getcelleditable(t_jdataview* x, t_symbol* colname, void* row)
{
    const t_jdataview_syms& k = jdataview_syms();
    // A cell counts as editable unless the client says otherwise, and that includes a call with no
    // client or no row.
    if (!ready(x, colname, row) || !implements(x, k.getcelleditable))
        return 1;
    // Called through a typed pointer so that the answer comes back as a long, not as the
    // pointer-sized result of object_method. The lookup cannot give null here, since implements
    // has just found the method.
    typedef long (*editablefn)(t_object*, t_symbol*, void*);
    return ((editablefn)zgetfn(x->client, k.getcelleditable))(x->client, colname, row);
}

extern "C" void jdataview_getcellfiletypes(t_jdataview* x, t_symbol* colname, void* row,
                                           long* count, t_fourcc** types, char* folder)
{
    if (!count || !types)
        return;
    *count = 0;
    *types = nullptr;
    // The folder is optional and goes to the client even when null. Clearing its first byte is
    // enough to make it an empty text.
    if (folder)
        *folder = 0;
    if (ready(x, colname, row))
        object_method(x->client, jdataview_syms().getcellfiletypes, colname, row, count, types,
                      folder);
    if (*count < 0 || !*types)
        *count = 0;
}

extern "C" t_symbol* jdataview_getcellfilterval(t_jdataview* x, t_symbol* colname, void* row)
{
    if (!ready(x, colname, row))
        return nullptr;
    return (t_symbol*)object_method(x->client, jdataview_syms().getcellfilterval, colname, row);
}

extern "C" double jdataview_getcellindent(t_jdataview* x, t_symbol* colname, void* row)
{
    t_jcolumn* c = jdataview_getnamedcolumn(x, colname);
    // A column with no spacing never asks its client for a level, as the product would be 0
    // anyway.
    if (!c || c->indentspacing == 0 || !ready(x, colname, row))
        return 0;
    // The level arrives in the pointer-sized return value and is turned back into a signed
    // integer. Level 3 with a spacing of 12 gives an indent of 36.
    t_atom_long level = (t_atom_long)(t_ptr_int)object_method(
        x->client, jdataview_syms().getcellindentlevel, colname, row);
    return (double)level * c->indentspacing;
}

// Follows the same steps as ask_text, but also passes the cell's rectangle, which ask_text has no
// place for.
extern "C" void jdataview_getcelltooltip(t_jdataview* x, t_symbol* colname, void* row,
                                         t_rect* cell, char* text, long size)
{
    if (!text || size <= 0)
        return;
    text[0] = 0;
    if (!ready(x, colname, row))
        return;
    object_method(x->client, jdataview_syms().getcelltooltip, colname, row, cell, text,
                  as_word(size));
    finish_text(text, size);
}

extern "C" t_object* jdataview_getrowobject(t_jdataview* x, void* row)
{
    // Tested by hand because ready() also asks for a column name, and this question concerns a
    // whole row.
    if (!x || !x->client || !row)
        return nullptr;
    return (t_object*)object_method(x->client, jdataview_syms().getrowobject, row);
}

// ---- what the user did ----

namespace {

// These messages are optional: a client without the method is simply not told.
void tell_client(t_jdataview* x, t_symbol* msg, t_symbol* colname, void* row)
{
    if (ready(x, colname, row) && implements(x, msg))
        object_method(x->client, msg, colname, row);
}

}  // namespace

extern "C" void jdataview_contextualclick(t_jdataview* x, t_symbol* colname, void* row)
{
    tell_client(x, jdataview_syms().contextualclick, colname, row);
}

extern "C" void jdataview_doubleclick(t_jdataview* x, t_symbol* colname, void* row)
{
    tell_client(x, jdataview_syms().doubleclick, colname, row);
}

extern "C" void jdataview_selected(t_jdataview* x, t_symbol* colname, void* row)
{
    tell_client(x, jdataview_syms().selected, colname, row);
}

extern "C" void jdataview_selectedrow(t_jdataview* x, void* row)
{
    const t_jdataview_syms& k = jdataview_syms();
    if (x && x->client && row && implements(x, k.selectedrow))
        object_method(x->client, k.selectedrow, row);
}

extern "C" void jdataview_setcellvalue(t_jdataview* x, t_symbol* colname, void* row, long count,
                                       t_atom* values)
{
    t_jcolumn* c = jdataview_getnamedcolumn(x, colname);
    // The message belongs to the column, so a column without a valuemsg drops the change without a
    // word to the client.
    if (c && c->valuemsg && ready(x, colname, row))
        object_method(x->client, c->valuemsg, colname, row, as_word(count), values);
}

// Marks the view as in a change even when the column has no message for it, so each begin needs a
// jdataview_endcellchange on a known column to clear the mark.
extern "C" void jdataview_begincellchange(t_jdataview* x, t_symbol* colname, void* row)
{
    t_jcolumn* c = jdataview_getnamedcolumn(x, colname);
    if (!c)
        return;
    // Marked first: the client may free the view as it hears of the change,
    // which its displays then hear of, and nothing is touched after.
    x->inchange = 1;
    if (c->beginchangemsg && ready(x, colname, row))
        object_method(x->client, c->beginchangemsg, colname, row);
}

extern "C" void jdataview_endcellchange(t_jdataview* x, t_symbol* colname, void* row)
{
    t_jcolumn* c = jdataview_getnamedcolumn(x, colname);
    if (!c)
        return;
    // Cleared before the client is told, so the client's method already sees the view outside the
    // change. The view is not null here, because a column was found in it.
    x->inchange = 0;
    if (c->endchangemsg && ready(x, colname, row))
        object_method(x->client, c->endchangemsg, colname, row);
}

extern "C" long jdataview_getcellcomponent(t_jdataview* x, t_symbol* colname, void* row,
                                           long* options)
{
    if (options)
        *options = 0;
    t_jcolumn* c = jdataview_getnamedcolumn(x, colname);
    if (!c)
        return 0;
    // Without a per-row message all cells of the column share its fixed kind, and the options stay
    // 0.
    if (!c->rowcomponentmsg)
        return (long)(int32_t)c->component;
    // Kind 0 is the answer when the client gives none. The spare variable gives the client
    // somewhere to write when the caller wants no options.
    long kind = 0, ignored = 0;
    if (ready(x, colname, row))
        object_method(x->client, c->rowcomponentmsg, colname, row, &kind,
                      options ? options : &ignored);
    return kind;
}

extern "C" void jdataview_getcolumnmenuforcell(t_jdataview* x, t_symbol* colname, void* row,
                                               long* count, t_atom** items, char** enabled)
{
    // All three out-arguments are required here, unlike in jdataview_getcellmenu, because the
    // client supplies the arrays and the caller has to receive them.
    if (!count || !items || !enabled)
        return;
    *count = 0;
    *items = nullptr;
    *enabled = nullptr;
    t_jcolumn* c = jdataview_getnamedcolumn(x, colname);
    if (c && c->custommenu_setmsg && ready(x, colname, row))
        object_method(x->client, c->custommenu_setmsg, colname, row, count, items, enabled);
    if (*count < 0 || !*items)
        *count = 0;
}

extern "C" void jdataview_cellcolumnmenuresult(t_jdataview* x, t_symbol* colname, void* row,
                                               long chosen)
{
    t_jcolumn* c = jdataview_getnamedcolumn(x, colname);
    if (c && c->custommenu_resultmsg && ready(x, colname, row))
        object_method(x->client, c->custommenu_resultmsg, colname, row, as_word(chosen));
}

extern "C" void jdataview_getcelltextcolor(t_jdataview* x, t_symbol* colname, void* row,
                                           t_jrgba* color)
{
    // The default set below is opaque black, and it stands when the column is unknown or the
    // client does not implement the column's colour message.
    if (!color)
        return;
    *color = {0, 0, 0, 1};
    t_jcolumn* c = jdataview_getnamedcolumn(x, colname);
    if (c && ready(x, colname, row) && implements(x, c->celltextcolormsg))
        object_method(x->client, c->celltextcolormsg, colname, row, color);
}

extern "C" void jdataview_getcelltextstyle(t_jdataview* x, t_symbol* colname, void* row,
                                           long* style, long* unused)
{
    long ignored = 0;
    if (!style)
        return;
    *style = 0;
    // Pointed at a local when the caller passes null, so the client can write both values without
    // testing.
    if (!unused)
        unused = &ignored;
    *unused = 0;
    t_jcolumn* c = jdataview_getnamedcolumn(x, colname);
    if (c && ready(x, colname, row) && implements(x, c->celltextstylemsg))
        object_method(x->client, c->celltextstylemsg, colname, row, style, unused);
}

// The component names a paint message; the one called is the column's.
extern "C" void jdataview_clientpaintcell(t_jdataview* x, t_symbol*, t_object* patcherview,
                                          t_symbol* colname, void* row, int width, int height,
                                          char selected)
{
    if (!ready(x, colname, row))
        return;
    t_jcolumn* c = jdataview_getnamedcolumn(x, colname);
    method m = c && c->custompaint ? zgetfn(x->client, c->custompaint) : nullptr;
    if (!m)
        return;
    // The sizes travel as doubles, which object_method cannot carry as pointer-sized words. The
    // method is therefore called through its real signature, and a client's paint method must
    // match it exactly.
    typedef void (*paintfn)(t_object*, t_object*, t_symbol*, void*, long, double, double);
    ((paintfn)m)(x->client, patcherview, colname, row, (long)selected, (double)width,
                 (double)height);
}

extern "C" long jdataview_colorbycell(t_jdataview* x)
{
    // Answers for the client as a whole, not for one cell. A null view or a view without a client
    // gives 0.
    return implements(x, jdataview_syms().getcellcolor) ? 1 : 0;
}

// ---- clues ----

extern "C" void jdataview_cellenter(t_jdataview* x, t_symbol* colname, void* row)
{
    t_jcolumn* c = jdataview_getnamedcolumn(x, colname);
    if (!c || !c->cellcluemsg || !ready(x, colname, row))
        return;
    // Both start as null, so a client that has nothing to say leaves them alone and no clue is
    // shown.
    const char* title = nullptr;
    const char* text = nullptr;
    char ismessage = 0, style = 0;
    object_method(x->client, c->cellcluemsg, colname, row, &title, &text, &ismessage, &style);
    if (title && text)
        show_clue(title, text, ismessage, style);
}

extern "C" void jdataview_cellexit(t_jdataview*, t_symbol*, void*) { jclue_clear(); }

extern "C" void jdataview_columnheadermouse(t_jdataview* x, t_jcolumn* column, long mode)
{
    // Mode 2 clears the clue, and so does a call without a view or column.
    if (!x || mode == 2 || !column) {
        jclue_clear();
        return;
    }
    const char* title = nullptr;
    const char* text = nullptr;
    char ismessage = 0;
    if (x->client && x->columnheadercluemsg)
        object_method(x->client, x->columnheadercluemsg, column, as_word(mode), &title, &text,
                      &ismessage);
    // Three outcomes: a title with a text is shown, a title alone shows nothing, and no title at
    // all brings up the general column header clue. A client can thus silence the default by
    // giving only a title.
    if (title && text)
        show_clue(title, text, ismessage, 0);
    else if (!title)
        jclue_writemessage("jdataview", "columnheader");
}

// ---- the font panel and modal editors ----

extern "C" void jdataview_updatefontpanelforclient(t_jdataview* x, long show)
{
    if (!x || !x->client)
        return;
    const t_jdataview_syms& k = jdataview_syms();
    long count = 0;
    t_atom* targets = nullptr;
    t_object* patcherview = nullptr;
    object_method(x->client, k.getfonttarget, &count, &targets, &patcherview);
    // The panel receives its targets before it is shown, so it does not appear with those of an
    // earlier call.
    if (count > 0 && targets) {
        t_object* panel = (t_object*)fontpanel_getinstance();
        object_method(panel, k.set, as_word(count), targets, patcherview);
        if (show)
            object_method(panel, k.show);
    }
    // The client hands over the array, and it is freed here even when the count was 0 and the
    // panel was not touched. It must come from the sysmem allocator.
    if (targets)
        sysmem_freeptr(targets);
}

extern "C" void jdataview_entermodalstate(t_jdataview* x, long on)
{
    if (x && x->client)
        object_attr_setchar(x->client, jdataview_syms().modal, on ? 1 : 0);
}
