// inspector_cells.cpp: the inspector's answers to its data view about the
// cells of its three columns: texts, values, menus, file types, units,
// colours and indents, the editor of a value cell, the name cell's colour
// and style, clues and the font target.

#include "dataview/inspector.h"

#include <cstring>
#include <string>

#include "graphics/font_panel.h"
#include "kiv/attr_attrs.h"
#include "kiv/filekinds.h"
#include "kiv/jdataview.h"
#include "kiv/translation.h"
#include "kernel/message_text_internal.h"
#include "platform/plist.h"

namespace {

// Answers data view queries by taking an attribute name and object list from the row, asking the
// attribute functions about them, and writing the result to storage the caller passed in. Columns
// and editor kinds are told apart by comparing interned symbol pointers, not strings.
// value_rowcomponent stores the editor symbol in row->filekind and getcellfiletypes reads it
// later, so a file cell's component must be chosen before its types are asked for. The handlers
// have internal linkage and are reached through the message names that jinspector_cells_addmethods
// binds.
struct t_cell_syms {
    t_symbol* enumindex = gensym("enumindex");
    t_symbol* font = gensym("font");
    t_symbol* fontsize = gensym("fontsize");
    t_symbol* onoff = gensym("onoff");
    t_symbol* rgba = gensym("rgba");
    // The trailing underscore is needed because enum is a C++ keyword; the symbol's own text has
    // none.
    t_symbol* enum_ = gensym("enum");
    t_symbol* text_onesymbol = gensym("text_onesymbol");
    t_symbol* text_large = gensym("text_large");
    t_symbol* text_large_stringobject = gensym("text_large_stringobject");
    t_symbol* time = gensym("time");
    t_symbol* filtertext = gensym("filtertext");
    t_symbol* file = gensym("file");
    t_symbol* filefolder = gensym("filefolder");
    t_symbol* nofontpanel = gensym("nofontpanel");
    t_symbol* clearitem = gensym("clearitem");
    t_symbol* filterval = gensym("filterval");
    t_symbol* filetypemessage = gensym("filetypemessage");
    t_symbol* getunitstext = gensym("getunitstext");
    t_symbol* selectedrow = gensym("selectedrow");
    t_symbol* fontface = gensym("fontface");
    t_symbol* getfontview = gensym("getfontview");
    t_symbol* set = gensym("set");
    t_symbol* label = gensym("label");
};

const t_cell_syms& cs()
{
    // A function-local static makes the gensym calls run at the first query, not while the
    // program's globals are being initialised. Later calls return the same pointers.
    static t_cell_syms s;
    return s;
}

// Copies text into a caller's buffer of size bytes, cut on a character.
void put_text(const char* text, char* buffer, long size)
{
    // A size of 0 must stop here: size - 1 below would wrap round to a huge limit, and there is no
    // room even for the terminator.
    if (!buffer || size <= 0)
        return;
    std::string t = text ? text : "";
    // One byte is kept back for the terminating zero. With size 8 at most 7 bytes of text stay and
    // the copy writes at most 8; a two-byte character starting at the seventh byte is dropped
    // whole.
    plist_cut_utf8(&t, (size_t)size - 1);
    std::memcpy(buffer, t.c_str(), t.size() + 1);
}

bool is_column(t_symbol* column, t_symbol* which) { return column == which; }

// Null for a null row, so callers that need an object must test the result, as attrattr_values
// does.
t_object* first_of(t_attreditor* row) { return row ? attreditor_getfirstobject(row) : nullptr; }

// The attribute-attribute's values on the row's first object.
bool attrattr_values(t_attreditor* row, t_symbol* which, long* ac, t_atom** av)
{
    *ac = 0;
    *av = nullptr;
    // On true the caller owns *av, holds at least one atom and must free the array with
    // sysmem_freeptr. On false both outputs are cleared and nothing is left to free.
    t_object* o = first_of(row);
    if (!o || object_attr_attr_getvalueof(o, row->name, which, ac, av) != 0 || *ac <= 0) {
        // An array can be present although the call failed or counted no atoms, so it is released
        // before the pointer is cleared.
        if (*av)
            sysmem_freeptr(*av);
        *ac = 0;
        *av = nullptr;
        return false;
    }
    return true;
}

// Reads the first atom only. A missing attribute-attribute and a stored 0 both give 0, which suits
// on/off flags such as nofontpanel, where the two mean the same.
t_atom_long attrattr_long(t_attreditor* row, t_symbol* which)
{
    long ac = 0;
    t_atom* av = nullptr;
    if (!attrattr_values(row, which, &ac, &av))
        return 0;
    const t_atom_long v = atom_getlong(av);
    sysmem_freeptr(av);
    return v;
}

// The name cell's text: the label, and the frozen value in braces when some
// object of the row's list has it frozen.
std::string name_text(t_attreditor* row)
{
    std::string text = objectlist_attr_getlabel(row->objects, row->name)->name;
    // The whole list decides whether there are braces, but the text inside comes from the first
    // object. A label "Gain" with 0.5 frozen on the first object reads "Gain {0.5}"; if only the
    // second object has it frozen, the cell reads "Gain {}".
    if (!objectlist_attr_anyfrozen(row->objects, row->name))
        return text;
    long length = 0;
    char* frozen = nullptr;
    t_object* first = first_of(row);
    // The first object tells its frozen value; without one the braces stay empty.
    if (first && object_attr_frozen(first, row->name))
        object_attr_gettext_frozen(first, row->name, 1, &length, &frozen);
    text += " {";
    text += frozen ? frozen : "";
    text += "}";
    if (frozen)
        sysmem_freeptr(frozen);
    return text;
}

// getcelltext and getcelltextlength both build on this string, so the length told and the text
// copied agree. A null row or an unknown column gives an empty string.
std::string cell_text(t_attreditor* row, t_symbol* column)
{
    const t_jinspector_syms& k = jinspector_syms();
    if (!row)
        return {};
    if (is_column(column, k.name))
        return name_text(row);
    if (is_column(column, k.value)) {
        long length = 0;
        char* text = nullptr;
        // The value is formatted for the row's whole object list, while getcellvalue reads the
        // first object only. The returned text is owned here, so it is copied and freed before
        // leaving.
        objectlist_attr_gettext(row->objects, row->name, &length, &text);
        std::string out = text ? text : "";
        if (text)
            sysmem_freeptr(text);
        return out;
    }
    // A name that starts with an underscore is masked in the display only; getcellvalue still
    // hands out the real name for this column.
    if (is_column(column, k.attrname))
        return row->name->name[0] == '_' ? std::string(gensym_tr("(hidden)")->name)
                                         : std::string(row->name->name);
    return {};
}

void getcelltext(t_jinspector*, t_symbol* column, t_attreditor* row, char* buffer, long size)
{
    put_text(cell_text(row, column).c_str(), buffer, size);
}

// The length is in bytes, without the terminator and not cut to any buffer. A caller must allow
// one byte more than this for getcelltext to copy the text uncut.
void getcelltextlength(t_jinspector*, t_symbol* column, t_attreditor* row, long* length)
{
    const t_jinspector_syms& k = jinspector_syms();
    if (!length)
        return;
    const bool ours = is_column(column, k.name) || is_column(column, k.value) ||
                      is_column(column, k.attrname);
    *length = ours ? (long)cell_text(row, column).size() : 0;
}

void getcellvalue(t_jinspector*, t_symbol* column, t_attreditor* row, long* count, t_atom* atoms)
{
    const t_jinspector_syms& k = jinspector_syms();
    if (!count)
        return;
    // *count comes in as the room in atoms and goes out as the number written. It is read before
    // it is zeroed, so the early return below reports nothing written.
    const long capacity = *count;
    *count = 0;
    if (!row || !atoms || capacity <= 0)
        return;
    if (is_column(column, k.value)) {
        long ac = 0;
        t_atom* av = nullptr;
        if (object_attr_getvalueof(first_of(row), row->name, &ac, &av) == 0 && av) {
            // With room for 4 atoms and a value of 6, the first four are copied and *count becomes
            // 4; the caller gets no sign that more existed.
            const long n = ac < capacity ? ac : capacity;
            for (long i = 0; i < n; i++)
                atoms[i] = av[i];
            *count = n;
        }
        if (av)
            sysmem_freeptr(av);
    } else if (is_column(column, k.name)) {
        // This is the plain label, without the frozen value in braces that name_text adds for
        // display.
        atom_setsym(atoms, objectlist_attr_getlabel(row->objects, row->name));
        *count = 1;
    } else if (is_column(column, k.attrname)) {
        atom_setsym(atoms, row->name);
        *count = 1;
    }
}

// The label is cut to the buffer the data view gives (2,048 bytes as it
// paints), on a character: copied whole it would run past a long label's end.
void getcelldescription(t_jinspector*, t_symbol*, t_attreditor* row, char* buffer, long size)
{
    if (!row)
        return;
    // Goes through put_text like the cell texts, so a null buffer or a size of 0 is ignored here
    // too.
    put_text(objectlist_attr_getlabel(row->objects, row->name)->name, buffer, size);
}

// Gives up to three answers in one call: the menu items, an enabled flag for each, and the
// position of the current value. Each is skipped when its pointer is null, but count is required.
// For a column other than the value column the outputs are left as they were.
void getcellmenu(t_jinspector*, t_symbol* column, t_attreditor* row, long* count, t_atom* items,
                 char** enabled, long* index)
{
    const t_cell_syms& s = cs();
    if (!is_column(column, jinspector_syms().value) || !row || !count)
        return;
    const long capacity = *count;
    *count = 0;
    long ac = 0;
    t_atom* av = nullptr;
    // The value list is copied into the caller's array up to its capacity, then released, so the
    // caller never owns this list.
    if (items && objectlist_attr_getenumvals(row->objects, row->name, &ac, &av)) {
        const long n = ac < capacity ? ac : capacity;
        for (long i = 0; i < n; i++)
            items[i] = av[i];
        *count = n;
        sysmem_freeptr(av);
    }
    if (enabled) {
        *enabled = nullptr;
        long ec = 0;
        t_atom* ev = nullptr;
        // Flags are asked for only when items were written, and their array is sized by *count,
        // not by ec. With 4 items and an enabled list of 1 0, the flags become 1 0 1 1. The array
        // is not freed here: it passes to the caller.
        if (*count > 0 && objectlist_attr_getenumenabled(row->objects, row->name, &ec, &ev)) {
            // Items past the end of a shorter list stay enabled.
            auto* flags = (char*)sysmem_newptr((unsigned long)*count);
            // If the allocation fails the caller gets a null array, the same answer as when the
            // attribute has no enabled list.
            if (flags)
                for (long i = 0; i < *count; i++)
                    flags[i] = i < ec ? (char)atom_getlong(ev + i) : 1;
            *enabled = flags;
            sysmem_freeptr(ev);
        }
    }
    if (!index)
        return;
    *index = -1;
    long vc = 0;
    t_atom* vv = nullptr;
    t_object* first = first_of(row);
    // The index already holds -1, so leaving here reports that no item is current. An array that
    // came with a failed or empty read is still freed.
    if (!first || object_attr_getvalueof(first, row->name, &vc, &vv) != 0 || vc <= 0 || !vv) {
        if (vv)
            sysmem_freeptr(vv);
        return;
    }
    t_symbol* editor = objectlist_attr_geteditortype(row->objects, row->name);
    // These two editors store the item itself, so its position is searched for: with items 8 10 12
    // and a value of 12 the index is 2. The first equal item wins, and no match leaves -1. An
    // enumindex attribute stores the position already, so its value is taken as it is.
    if (editor == s.enum_ || editor == s.fontsize) {
        if (objectlist_attr_getenumvals(row->objects, row->name, &ac, &av)) {
            for (long i = 0; i < ac && *index < 0; i++)
                if (atom_equal(av + i, vv))
                    *index = i;
            sysmem_freeptr(av);
        }
    } else if (editor == s.enumindex) {
        *index = (long)atom_getlong(vv);
    }
    sysmem_freeptr(vv);
}

// The types come from one of three sources, chosen by row->filekind: a message to the object, a
// single fixed folder type, or the table of file kinds. The release flag carries ownership, and 1
// tells the caller to free *types.
void getcellfiletypes(t_jinspector*, t_symbol*, t_attreditor* row, long* count,
                      t_fourcc** types, char* release)
{
    const t_cell_syms& s = cs();
    if (!count || !types)
        return;
    // Cleared before any source is asked, so a path that allocates nothing cannot leave the caller
    // with a stale request to free.
    if (release)
        *release = 0;
    t_symbol* kind = row ? row->filekind : nullptr;
    if (!kind || kind == jinspector_syms().empty) {
        *count = 0;
    } else if (kind == s.file) {
        long ac = 0;
        t_atom* av = nullptr;
        // For this kind the attribute names a message, and the object that receives it fills
        // count, types and release itself. The atom array can be freed before sending because the
        // symbol is interned and does not live in it.
        if (attrattr_values(row, s.filetypemessage, &ac, &av)) {
            t_symbol* msg = atom_getsym(av);
            sysmem_freeptr(av);
            if (msg && msg != jinspector_syms().empty)
                object_method(first_of(row), msg, count, types, release);
        } else {
            *count = 0;
        }
    } else if (kind == s.filefolder) {
        // Even this one type is allocated, so the caller can treat it like an allocated list from
        // the table. The four characters are packed with the first in the highest byte.
        auto* one = (t_fourcc*)sysmem_newptr(sizeof(t_fourcc));
        if (!one) {
            *count = 0;
            return;
        }
        *one = ((t_fourcc)'f' << 24) | ((t_fourcc)'o' << 16) | ((t_fourcc)'l' << 8) | 'd';
        *types = one;
        *count = 1;
        if (release)
            *release = 1;
    } else {
        // A local flag is used so that a failed or empty lookup can free what it was given before
        // reporting no types. Ownership is passed on only together with a positive count.
        char allocated = 0;
        if (filekind_getfiletypes(kind, count, types, &allocated) != 0 || *count <= 0) {
            if (*types && allocated)
                sysmem_freeptr(*types);
            *types = nullptr;
            *count = 0;
        } else if (release) {
            *release = allocated ? 1 : 0;
        }
    }
}

void getcellunits(t_jinspector*, t_symbol* column, t_attreditor* row, char* buffer, long size)
{
    if (!buffer || size <= 0)
        return;
    // Makes the buffer a valid empty string before anything else, so the caller can read it even
    // for another column or when no units are written.
    buffer[0] = 0;
    // The object itself writes its units text into the buffer. The size is widened to pointer
    // width for the untyped call, since long is narrower than a pointer on 64-bit Windows.
    if (row && is_column(column, jinspector_syms().value))
        object_method(first_of(row), cs().getunitstext, row->name, buffer,
                      (void*)(t_ptr_int)size);
}

void getcellunitsyms(t_jinspector*, t_symbol* column, t_attreditor* row, long* count,
                     t_atom** atoms)
{
    if (!count || !atoms)
        return;
    *count = 0;
    *atoms = nullptr;
    // The array goes to the caller just as the attribute function returns it; nothing is copied or
    // freed here. Other columns keep the empty answer set above.
    if (row && is_column(column, jinspector_syms().value))
        objectlist_attr_getunits(row->objects, row->name, count, atoms);
}

void getcellcolor(t_jinspector* x, t_symbol*, t_attreditor*, long odd, t_jrgba* colour)
{
    // Column and row play no part, so cells asked about with the same odd flag share one colour
    // and the stripe runs unbroken across the columns.
    if (colour)
        *colour = odd ? x->frgba : x->brgba;
}

long getcellindentlevel(t_jinspector* x, t_symbol* column, t_attreditor*)
{
    const t_jinspector_syms& k = jinspector_syms();
    if (is_column(column, k.attrname))
        return 1;
    if (is_column(column, k.name)) {
        // The name column gives up its indent while the attrname column is visible, because that
        // column then carries it. If that column is hidden or missing, or there is no data view,
        // the name column is indented by 1.
        t_jcolumn* c = x->dataview ? jdataview_getnamedcolumn(x->dataview, k.attrname) : nullptr;
        return c && jcolumn_getvisible(c) ? 0 : 1;
    }
    return 0;
}

t_symbol* getcellfilterval(t_jinspector*, t_symbol*, t_attreditor* row)
{
    long ac = 0;
    t_atom* av = nullptr;
    if (!row || !attrattr_values(row, cs().filterval, &ac, &av))
        return nullptr;
    // The type is tested first, so a number stored as filterval gives null instead of being read
    // as a symbol. The symbol stays valid after the array is freed.
    t_symbol* s = atom_gettype(av) == A_SYM ? atom_getsym(av) : nullptr;
    sysmem_freeptr(av);
    return s;
}

// The row is itself an object, so the data view can send it messages directly;
// jinspector_edits_addrowmethods registers handlers that take such a row.
t_object* getrowobject(t_jinspector*, t_attreditor* row) { return (t_object*)row; }

void selected(t_jinspector* x, t_symbol*, t_attreditor* row)
{
    // The row travels as the notification's data, so a listener learns which row was chosen
    // without asking for it.
    object_notify(x, cs().selectedrow, row);
}

void name_rowcomponent(t_jinspector* x, t_symbol*, t_attreditor* row, long* kind, long* options)
{
    if (!kind || !options)
        return;
    // The test looks at the first object of the inspector's own list, not of the row's. For other
    // rows only kind is written, so options keeps whatever the caller put there.
    if (row && object_attr_instanceattr(objectlist_first(x->boxlist), row->name)) {
        *kind = 2;
        *options = 0x0001;
    } else {
        *kind = 0;
    }
}

void name_textcolor(t_jinspector*, t_symbol*, t_attreditor* row, t_jrgba* colour)
{
    if (!row || !colour)
        return;
    // Disabled is tested first, so a row that is both disabled and frozen turns grey; a row that
    // is neither keeps the caller's colour. The divisions use 255.0 to stay in floating point: 57
    // / 255.0 is about 0.224, while 57 / 255 would be 0.
    if (objectlist_attr_disabled(row->objects, row->name))
        *colour = {0.6, 0.6, 0.6, 1};
    else if (objectlist_attr_anyfrozen(row->objects, row->name))
        *colour = {57 / 255.0, 93 / 255.0, 157 / 255.0, 1};
}

void name_textstyle(t_jinspector* x, t_symbol*, t_attreditor* row, long* style, long*)
{
    if (!row || !style || !x->showsaveable)
        return;
    // A style is set only when the attribute passes none of the three tests: saveable on all
    // objects, frozen on any, or a parameter. Passing one of them is enough to keep the caller's
    // style.
    if (!objectlist_attr_allsaveable(row->objects, row->name) &&
        !objectlist_attr_anyfrozen(row->objects, row->name) &&
        !objectlist_attr_isparam(row->objects, row->name))
        *style = 2;
}

void value_rowcomponent(t_jinspector*, t_symbol*, t_attreditor* row, long* kind,
                        long* options)
{
    const t_cell_syms& s = cs();
    if (!kind || !options || !row)
        return;
    t_objectlist* list = row->objects;
    t_symbol* name = row->name;
    t_symbol* editor = objectlist_attr_geteditortype(list, name);
    // A missing editor becomes an empty string so that strstr has something valid to search; such
    // a row then ends in the numeric branch.
    const char* e = editor ? editor->name : "";
    // Branches that set only options keep kind 2.
    long k = 2, o = 0;
    if (!objectlist_attr_usercanset(list, name)) {
        // Settability is tested before the editor type, so an attribute the user cannot set never
        // gets a menu, a colour or a file cell. Its options stay 0 unless the disabled bit is
        // added at the end.
        k = object_attr_instanceattr(objectlist_first(list), name) ? 2 : 0;
    } else if (editor == s.rgba) {
        k = 4;
    } else if (editor == s.onoff) {
        k = 1;
    } else if (editor == s.enum_) {
        // With fewer than two values there is nothing to choose, and the
        // menu cell opens no menu: the value is shown as text instead of as
        // a pop-up that does nothing when clicked.
        long ac = 0;
        t_atom* av = nullptr;
        // Only the number of values matters here, so the array is freed unread; getcellmenu
        // fetches the list again when the menu is built.
        const long values = objectlist_attr_getenumvals(list, name, &ac, &av);
        if (av)
            sysmem_freeptr(av);
        k = values < 2 ? 0 : 5;
        o = values < 2 ? 0 : 0x0008;
    } else if (editor == s.enumindex) {
        k = 5, o = 0x0009;
    } else if (editor == s.font) {
        k = 5, o = 0x000A;
        // The two flags add bits to the font menu's options: with both set, 0x000A becomes 0x003A.
        if (attrattr_long(row, s.nofontpanel))
            o |= 0x0010;
        if (attrattr_long(row, s.clearitem))
            o |= 0x0020;
    } else if (editor == s.fontsize) {
        o = 0x0800;
    } else if (editor == s.text_onesymbol) {
        o = 0x0001;
    } else if (std::strstr(e, "file") || std::strstr(e, "patcher")) {
        o = 0x0019;
        // The match is by substring, so "filefolder" lands here as well as "file". The exact
        // symbol is kept because getcellfiletypes later picks its source by it.
        row->filekind = editor;
    } else if (editor == s.text_large) {
        o = 0x0048;
    } else if (editor == s.text_large_stringobject) {
        o = 0x4448;
    } else if (editor == s.time) {
        o = 0x0080;
    } else if (editor == s.filtertext) {
        o = 0x2000;
    } else {
        // An answer of 1 or 2 adds a bit to the options; any other answer leaves them at 0.
        const long numeric = objectlist_attr_numeric(list, name);
        o = numeric == 1 ? 0x0200 : numeric == 2 ? 0x0100 : 0;
    }
    // Added after the editor's own bits so that it combines with them: a disabled fontsize cell
    // gets 0x0800 | 0x1000 = 0x1800.
    if (objectlist_attr_disabled(list, name))
        o |= 0x1000;
    *kind = k;
    *options = o;
}

void cell_clue(t_jinspector* x, t_symbol*, t_attreditor* row, const char** title,
               const char** text, char* ismessage, char* style)
{
    if (!row || !title || !text)
        return;
    // The defaults are written first and replaced further down when the inspector is set to look
    // clues up by class.
    if (style)
        *style = 0;
    if (ismessage)
        *ismessage = 0;
    *text = gensym_tr("No reference description available")->name;
    long ac = 0;
    t_atom* av = nullptr;
    t_symbol* label = nullptr;
    // Only the first object's label counts. A missing or empty label falls back to the attribute's
    // name, so the title is not left blank.
    if (attrattr_values(row, cs().label, &ac, &av)) {
        label = atom_getsym(av);
        sysmem_freeptr(av);
    }
    *title = (label && label != jinspector_syms().empty ? label : row->name)->name;
    // The class reference data holds no descriptions.
    if (x->cluelookupattr && x->clueclass) {
        *title = x->clueclass->name;
        *text = row->name->name;
        // Title and text now hold the class name and the attribute name instead of readable text,
        // and this flag tells the caller which of the two it got.
        if (ismessage)
            *ismessage = 1;
    }
}

void columnheaderclue(t_jinspector*, t_jcolumn* c, long, const char** title, const char** text,
                      char* ismessage)
{
    const t_jinspector_syms& k = jinspector_syms();
    if (!title || !text)
        return;
    // A null column, or one that is none of the three, still gets a title but a null text, so the
    // caller must test the text.
    t_symbol* column = c ? jcolumn_getname(c) : nullptr;
    *title = "inspector";
    if (ismessage)
        *ismessage = 1;
    *text = column == k.attrname ? "attrnameheader"
            : column == k.name   ? "nameheader"
            : column == k.value  ? "valueheader"
                                 : nullptr;
}

void clientfontname(t_jinspector* x, t_symbol** name)
{
    // The three client font answers speak for the first inspected object only, and leave the
    // caller's value untouched when the list is empty.
    t_object* o = objectlist_first(x->boxlist);
    if (name && o)
        *name = object_attr_getsym(o, jinspector_syms().fontname);
}

void clientfontsize(t_jinspector* x, double* size)
{
    t_object* o = objectlist_first(x->boxlist);
    if (size && o)
        *size = object_attr_getfloat(o, jinspector_syms().fontsize);
}

void clientfontface(t_jinspector* x, long* face)
{
    t_object* o = objectlist_first(x->boxlist);
    if (face && o)
        *face = (long)object_attr_getchar(o, cs().fontface);
}

long getselected(t_jinspector* x, t_attreditor** row)
{
    if (row)
        *row = nullptr;
    void** rows = x->dataview ? jdataview_getselectedrows(x->dataview) : nullptr;
    // The result is 0 when a row is selected and -1 when none is; jinspector_copy relies on this
    // and treats anything but 0 as no selection.
    if (!rows)
        return -1;
    if (row)
        *row = (t_attreditor*)rows[0];
    // Only the array of pointers is released. The row handed out is not the caller's to free.
    sysmem_freeptr(rows);
    return 0;
}

void editattr(t_jinspector* x, t_symbol* name, long)
{
    t_attreditor* row = jinspector_row(x, name);
    // An unknown name or a missing data view makes this a quiet no-op.
    if (row && x->dataview)
        jdataview_editcell(x->dataview, jinspector_syms().value, row);
}

long textselected(t_jinspector* x, long flag)
{
    return x->dataview ? jdataview_iscelltextselected(x->dataview, (char)flag) : 0;
}

void cell_cut(t_jinspector* x)
{
    if (x->dataview)
        jdataview_cellcut(x->dataview);
}

void cell_copy(t_jinspector* x)
{
    if (x->dataview)
        jdataview_cellcopy(x->dataview);
}

void cell_paste(t_jinspector* x)
{
    if (x->dataview)
        jdataview_cellpaste(x->dataview);
}

}  // namespace

extern "C" void jinspector_getfonttarget(t_jinspector* x, long* count, t_atom** atoms,
                                         t_object** view)
{
    if (!count || !atoms)
        return;
    *count = 0;
    *atoms = nullptr;
    if (view)
        *view = nullptr;
    // The caller owns the array built here and must free it, as jinspector_updatefonttarget does.
    objectlist_toatoms(x->boxlist, count, atoms);
    // The controller chooses the view from the list just built, so this must follow the
    // conversion. Without a controller the view stays null.
    if (x->controller && view)
        *view = (t_object*)object_method(x->controller, cs().getfontview, count, atoms);
}

extern "C" void jinspector_updatefonttarget(t_jinspector* x)
{
    long count = 0;
    t_atom* atoms = nullptr;
    t_object* view = nullptr;
    jinspector_getfonttarget(x, &count, &atoms, &view);
    // With no array there is nothing to target, and the font panel keeps the targets it has.
    if (!atoms)
        return;
    fontpanel_settargets(count, atoms, view);
    sysmem_freeptr(atoms);
}

// The cast to method drops the parameter types, so the compiler cannot check a handler against
// what its sender passes. Changing a signature here means changing the senders as well.
extern "C" void jinspector_cells_addmethods(t_class* c)
{
    class_addmethod(c, (method)getcelltext, "getcelltext", A_CANT, 0);
    class_addmethod(c, (method)getcelltextlength, "getcelltextlength", A_CANT, 0);
    class_addmethod(c, (method)getcellvalue, "getcellvalue", A_CANT, 0);
    class_addmethod(c, (method)getcelldescription, "getcelldescription", A_CANT, 0);
    class_addmethod(c, (method)getcellmenu, "getcellmenu", A_CANT, 0);
    class_addmethod(c, (method)getcellfiletypes, "getcellfiletypes", A_CANT, 0);
    class_addmethod(c, (method)getcellunits, "getcellunits", A_CANT, 0);
    class_addmethod(c, (method)getcellunitsyms, "getcellunitsyms", A_CANT, 0);
    class_addmethod(c, (method)getcellcolor, "getcellcolor", A_CANT, 0);
    class_addmethod(c, (method)getcellindentlevel, "getcellindentlevel", A_CANT, 0);
    class_addmethod(c, (method)getcellfilterval, "getcellfilterval", A_CANT, 0);
    class_addmethod(c, (method)getrowobject, "getrowobject", A_CANT, 0);
    class_addmethod(c, (method)selected, "selected", A_CANT, 0);
    class_addmethod(c, (method)name_rowcomponent, "name_rowcomponent", A_CANT, 0);
    class_addmethod(c, (method)name_textcolor, "name_textcolor", A_CANT, 0);
    class_addmethod(c, (method)name_textstyle, "name_textstyle", A_CANT, 0);
    class_addmethod(c, (method)value_rowcomponent, "value_rowcomponent", A_CANT, 0);
    class_addmethod(c, (method)cell_clue, "cell_clue", A_CANT, 0);
    class_addmethod(c, (method)columnheaderclue, "columnheaderclue", A_CANT, 0);
    class_addmethod(c, (method)clientfontname, "clientfontname", A_CANT, 0);
    class_addmethod(c, (method)clientfontsize, "clientfontsize", A_CANT, 0);
    class_addmethod(c, (method)clientfontface, "clientfontface", A_CANT, 0);
    class_addmethod(c, (method)jinspector_getfonttarget, "getfonttarget", A_CANT, 0);
    class_addmethod(c, (method)getselected, "getselected", A_CANT, 0);
    class_addmethod(c, (method)editattr, "editattr", A_CANT, 0);
    class_addmethod(c, (method)textselected, "textselected", A_CANT, 0);
    // These three are bound to names that differ from their functions, so a search for the message
    // name will not find the handler.
    class_addmethod(c, (method)cell_cut, "cut", A_CANT, 0);
    class_addmethod(c, (method)cell_copy, "copy", A_CANT, 0);
    class_addmethod(c, (method)cell_paste, "paste", A_CANT, 0);
}
