// quickref.cpp: the box quick reference: the headed lists of a box's
// attributes and messages that the inlet menu and the circle menu show, their
// hover texts, and the box a chosen entry makes above the box, connected to
// it.

#include "dataview/quickref.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/prefs_internal.h"
#include "docs/refpage.h"
#include "kiv/atom_format.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/categories.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatcher_sets.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/object_attributes.h"
#include "kiv/locate.h"
#include "kiv/paths.h"
#include "kiv/registry.h"
#include "kiv/strings.h"
#include "kiv/translation.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "tools/clue.h"

namespace {

// Lists an object's attributes and messages as text entries, shows them in a menu and makes a
// connected box from the one chosen. The listing functions append to parallel arrays of entries
// and icons; the menu builder keeps these in a record with the index where each section starts,
// and a row's id is its index plus 1. Hover and choice both read that record, so it has to outlive
// the popup. An entry leads back to its attribute or message only through the first word of its
// text. As the box or view can be freed while the popup runs, a watch object decides whether the
// choice may still be used.
t_symbol* S(const char* s) { return gensym(s); }

// The size comes from the type alone, as sizeof does not evaluate the null pointer. It is a size
// in bytes, so it equals the number of slots only while a slot is one byte.
constexpr int kMaxArgs = (int)sizeof(((t_messlist*)nullptr)->argtypes);

// The attribute's own attribute, or null when it has none.
t_object* attrattr(t_object* attr, const char* which)
{
    return attr ? object_attr_get(attr, S(which)) : nullptr;
}

t_symbol* attrattr_sym(t_object* attr, const char* which)
{
    return attrattr(attr, which) ? object_attr_getsym(attr, S(which)) : nullptr;
}

// A missing attribute reads as 0, so a flag that was never declared counts as off.
t_atom_long attrattr_long(t_object* attr, const char* which)
{
    return attrattr(attr, which) ? object_attr_getlong(attr, S(which)) : 0;
}

// Storage types of different widths share one word, so "char" and "long" both read "int". A type
// not listed keeps its own name, and a null type gives an empty text.
const char* type_word(t_symbol* type)
{
    const char* t = type ? type->name : "";
    if (!strcmp(t, "char") || !strcmp(t, "long") || !strcmp(t, "int32") ||
        !strcmp(t, "atom_long"))
        return "int";
    if (!strcmp(t, "float32") || !strcmp(t, "float64") || !strcmp(t, "atom_float"))
        return "float";
    return t;
}

// The two images are loaded on first use and kept in the statics for good. The caller gets a
// reference of its own to release, or null when the image could not be loaded.
t_jsurface* checkbox_image(bool on)
{
    static t_jsurface* images[2] = {nullptr, nullptr};
    static bool tried[2] = {false, false};
    const int i = on ? 1 : 0;
    if (!tried[i]) {
        // Set before the lookup, so that a missing file is searched for once and not again for
        // each attribute.
        tried[i] = true;
        short path = 0;
        char name[PATH_NAME_SIZE];
        strncpy_zero(name, on ? "oncheckbox.png" : "offcheckbox.png", sizeof name);
        if (locatefile_extended(name, &path, nullptr, nullptr, 0) == 0)
            images[i] = jgraphics_image_surface_create_referenced(name, path);
    }
    // Without this extra reference, the first entry to release its icon would free the image the
    // static still points to.
    if (images[i])
        jgraphics_surface_reference(images[i]);
    return images[i];
}

// Takes over the caller's reference to the icon: it is stored beside the text, or destroyed when
// the list is full or no icon array was given. Callers therefore never release an icon after this
// call.
void add_entry(long* count, t_symbol** entries, t_jsurface** icons, t_symbol* text,
               t_jsurface* icon)
{
    if (*count >= QUICKREF_MAXENTRIES) {
        if (icon)
            jgraphics_surface_destroy(icon);
        return;
    }
    entries[*count] = text;
    if (icons)
        icons[*count] = icon;
    else if (icon)
        jgraphics_surface_destroy(icon);
    (*count)++;
}

// Appends after *count, so several lists can share the arrays. The bits read here: 0x1 admits
// attributes that can't be set, 0x2 puts an empty separator entry before the heading, 0x4 goes on
// to gettext, 0x8 admits box attributes, 0x10 adds the heading, 0x80 gives icons, and 0x100 adds
// type and size.
void list_attributes(t_object* x, long flags, long* count, t_symbol** entries,
                     t_jsurface** icons, const std::string& indent)
{
    long n = 0;
    t_symbol** names = nullptr;
    if (object_attr_getnames(x, &n, &names) != 0 || !names)
        return;
    std::vector<t_symbol*> sorted;
    for (long i = 0; i < n; i++)
        sorted.push_back(names[i]);
    sysmem_freeptr(names);
    std::sort(sorted.begin(), sorted.end(),
              [](t_symbol* a, t_symbol* b) { return strcmp(a->name, b->name) < 0; });
    if (sorted.empty())
        return;
    const long start = *count;
    if (flags & 0x10) {
        if (flags & 0x2)
            add_entry(count, entries, icons, S(""), nullptr);
        add_entry(count, entries, icons, S("Attributes:"), nullptr);
    }
    // With 0x12 set and *count at 0, start is 0, the separator and heading take slots 0 and 1, and
    // this is 2. If the loop adds nothing, *count is still 2 and goes back to 0.
    const long heading = *count;
    for (t_symbol* name : sorted) {
        t_object* a = object_attr_get(x, name);
        if (!a)
            continue;
        t_symbol* style = attrattr_sym(a, "style");
        const bool canget = object_attr_usercanget(x, name) != 0;
        const bool canset = object_attr_usercanset(x, name) != 0;
        const bool hidden = attrattr_long(a, "invisible") || attrattr_long(a, "hidefromquickref");
        const bool boxattr = attrattr_long(a, "jboxattr") != 0;
        if (hidden || (!canset && !(flags & 0x1)) || (boxattr && !(flags & 0x8)))
            continue;
        std::string text = indent + name->name;
        t_jsurface* icon = nullptr;
        // An entry with an icon shows its value as a picture, so its text gets neither type nor
        // value, even with 0x100 set.
        const bool iconic =
            (flags & 0x80) && style &&
            (style == S("rgb") || style == S("rgba") || style == S("onoff"));
        if (iconic) {
            if (style == S("onoff")) {
                icon = checkbox_image(object_attr_getlong(x, name) != 0);
            } else {
                // Opaque black stays when the value can't be read or has fewer than three atoms.
                // With exactly three, the alpha is 1.
                t_jrgba c{0, 0, 0, 1};
                long ac = 0;
                t_atom* av = nullptr;
                if (object_attr_getvalueof(x, name, &ac, &av) == 0 && ac >= 3) {
                    c.red = atom_getfloat(av);
                    c.green = atom_getfloat(av + 1);
                    c.blue = atom_getfloat(av + 2);
                    c.alpha = ac >= 4 ? atom_getfloat(av + 3) : 1;
                }
                // Freed outside the test above, so an array with too few atoms is released as
                // well.
                if (av)
                    sysmem_freeptr(av);
                icon = jbox_quickref_makecoloricon(&c);
            }
        } else {
            t_symbol* type = (t_symbol*)object_method(a, S("gettype"));
            const long size = (long)(t_ptr_int)object_method(a, S("getsize"));
            if (flags & 0x100) {
                text += std::string(" [") + type_word(type);
                // A float of size 1 reads " [float]" and one of size 4 reads " [float array[4]]";
                // the last bracket closes the one opened before the type.
                text += size < 2 ? "]" : " array[" + std::to_string(size) + "]]";
            }
            if (canget) {
                long textsize = 0;
                char* value = nullptr;
                object_method(a, S("gettext"), x, &textsize, &value, (void*)4, (void*)32,
                              (void*)(t_ptr_int)((flags & 0x4) ? 1 : 0));
                if (value && value[0]) {
                    // The same value 3 is written " (val = 3)" beside a type and " (3)" without
                    // one.
                    text += (flags & 0x100) ? " (val = " : " (";
                    text += value;
                    // For an enumindex attribute the number alone says little, so the matching
                    // name is added: value 2 with "Left" at index 2 of enumvals reads "2: Left".
                    if ((type == S("long") || type == S("char")) && style == S("enumindex")) {
                        long ec = 0;
                        t_atom* ev = nullptr;
                        object_attr_attr_getvalueof(x, name, S("enumvals"), &ec, &ev);
                        const t_atom_long v = object_attr_getlong(x, name);
                        // The value is used directly as an index into enumvals, so one outside the
                        // array must stop here; the entry then shows just the number.
                        if (v >= 0 && v < ec) {
                            long ts = 0;
                            char* et = nullptr;
                            atom_gettext(1, ev + v, &ts, &et, 0);
                            if (et) {
                                text += std::string(": ") + et;
                                sysmem_freeptr(et);
                            }
                        }
                        if (ev)
                            sysmem_freeptr(ev);
                    }
                    text += ")";
                }
                if (value)
                    sysmem_freeptr(value);
            }
        }
        if (!canget || !canset)
            text += canset ? " (set)" : " (get)";
        add_entry(count, entries, icons, gensym(text.c_str()), icon);
    }
    // A heading with nothing under it is dropped with its separator.
    if ((flags & 0x10) && *count == heading) {
        for (long i = start; i < *count; i++)
            if (icons && icons[i])
                jgraphics_surface_destroy(icons[i]);
        *count = start;
    }
}

// Optional arguments carry their default in brackets. A code without a word gives null, and
// list_messages then writes nothing for that argument.
const char* argtype_word(long code)
{
    switch (code) {
    case A_LONG: return "int";
    case A_FLOAT: return "float";
    case A_SYM:
    case A_DEFSYM: return "symbol";
    case A_DEFLONG: return "int [0]";
    case A_DEFFLOAT: return "float [0.0]";
    case A_GIMME: return "variable";
    default: return nullptr;
    }
}

// Lets object_refpage_messlist choose from the class's messages, turns each into a line of text,
// then sorts the lines. Unlike list_attributes, it keeps its heading when no message follows, so a
// headed list still marks where the attributes end.
void list_messages(t_object* x, long flags, long* count, t_symbol** entries, t_jsurface** icons,
                   const std::string& indent)
{
    t_class* c = object_class(x);
    std::vector<std::string> items;
    t_linklist* selected = nullptr;
    if (c && c->c_messlist)
        object_refpage_messlist(c, x, c->c_messlist, (long)c->c_messcount, &selected, 9);
    for (long i = 0, n = selected ? (long)linklist_getsize(selected) : 0; i < n; i++) {
        auto* m = (t_messlist*)linklist_getindex(selected, i);
        if (!m || !m->sel)
            continue;
        std::string text = indent + m->sel->name + " ";
        std::vector<const char*> words;
        // A zero code ends the arguments early; a message that fills each slot has no zero, so the
        // array's size has to stop the loop too.
        for (int t = 0; t < kMaxArgs && m->argtypes[t]; t++)
            words.push_back(argtype_word(m->argtypes[t]));
        // A message foo taking A_LONG and A_DEFFLOAT reads "foo [int, float [0.0]]". Without
        // arguments only the name and its trailing space remain.
        if (!words.empty()) {
            text += "[";
            for (size_t w = 0; w < words.size(); w++) {
                if (words[w])
                    text += words[w];
                if (words[w] && w + 1 < words.size())
                    text += ", ";
            }
            text += "]";
        }
        items.push_back(text);
    }
    if (selected)
        linklist_chuck(selected);
    // Separator and heading may need two slots, so both are skipped when fewer than two are free.
    if ((flags & 0x10) && *count < QUICKREF_MAXENTRIES - 1) {
        if (flags & 0x2)
            add_entry(count, entries, icons, S(""), nullptr);
        add_entry(count, entries, icons, S("Messages:"), nullptr);
    }
    std::sort(items.begin(), items.end());
    for (const std::string& item : items)
        add_entry(count, entries, icons, gensym(item.c_str()), nullptr);
}

// The first word of an entry's text.
t_symbol* first_word(t_symbol* text)
{
    if (!text)
        return S("");
    const char* s = text->name;
    // Headed lists indent their entries by four spaces. Skipping them makes "    bgcolor (1 0 0)"
    // give "bgcolor", while a text of spaces alone gives the empty symbol.
    while (*s == ' ')
        s++;
    const char* e = s;
    while (*e && *e != ' ')
        e++;
    return gensym(std::string(s, e).c_str());
}

// Goes by the final colon alone, so a translated heading must end in one too, or the menu would
// offer it as a row to choose.
bool is_heading(t_symbol* s)
{
    const size_t n = s ? strlen(s->name) : 0;
    return n > 0 && s->name[n - 1] == ':';
}

// Falls back to the box when it holds no separate object. The result then equals the box, which is
// how the menu builder knows to list one part instead of two.
t_object* object_of(t_object* box)
{
    t_object* o = box ? jbox_get_object(box) : nullptr;
    return o ? o : box;
}

void menu_style(t_jpopupmenu* m)
{
    const t_jrgba text{61 / 255., 53 / 255., 53 / 255., 1};
    const t_jrgba background{244 / 255., 251 / 255., 215 / 255., 1};
    const t_jrgba hilited{216 / 255., 221 / 255., 192 / 255., 1};
    t_jrgba grey{0.5, 0.5, 0.5, 1};
    jpopupmenu_setcolors(m, text, background, text, hilited);
    jpopupmenu_setheadercolor(m, &grey);
    t_object* kiv = S("kiv")->thing;
    // Arial stands in when there is no kiv object, no font name or an empty one.
    t_symbol* font = kiv ? object_attr_getsym(kiv, S("system_fontname")) : nullptr;
    if (t_jfont* f = jfont_create(font && font->name[0] ? font->name : "Arial", 0, 1, 11.5)) {
        jpopupmenu_setfont(m, f);
        jfont_destroy(f);
    }
}

// The frozen value's text of an attribute entry, or empty.
std::string frozen_text(t_object* x, t_symbol* name)
{
    long ac = 0;
    t_atom* av = nullptr;
    std::string out;
    if (object_attr_getvalueof_frozen(x, name, 1, &ac, &av) == 0 && ac > 0 && av) {
        long ts = 0;
        char* text = nullptr;
        // Only the first four atoms are written: a frozen colour shows whole, while a long list
        // can't stretch the row.
        atom_gettext(ac < 4 ? ac : 4, av, &ts, &text, 0x40);
        if (text) {
            out = text;
            sysmem_freeptr(text);
        }
    }
    if (av)
        sysmem_freeptr(av);
    return out;
}

// Runs inside the popup's loop for the row under the pointer. Shows the attribute's label as a
// clue and clears the clue for everything else, so that no text from an earlier row lingers.
void hover(void* userdata, const char* text, int id, int, int, int, void*)
{
    auto* r = (t_quickref_record*)userdata;
    t_symbol* w = first_word(gensym(text ? text : ""));
    // The box in the record turns null once watch_notify hears that it was freed, so this has to
    // be tested on each call.
    if (!r || !r->box || w == S("") || id < 1) {
        jclue_clear();
        return;
    }
    const long i = id - 1;
    // A section's attributes run from its heading up to its messages heading. For a section that
    // isn't there, QUICKREF_ABSENT must be larger than any index, or its rows would match here.
    const bool attribute = (i >= r->objectattributes && i < r->objectmessages) ||
                           (i >= r->boxattributes && i < r->boxmessages);
    // Rows before boxcount come from the box and later ones from its object, so the same word may
    // have to be looked up in a different place.
    t_object* holder = i >= r->boxcount ? object_of(r->box) : r->box;
    t_symbol* label = nullptr;
    if (attribute)
        if (t_object* a = object_attr_get(holder, w))
            label = attrattr_sym(a, "label");
    // The class reference data is empty here: a label is all there is.
    if (label && label->name[0])
        jclue_writetext(0, w->name, label->name);
    else
        jclue_clear();
}

}  // namespace

// The caller owns the surface and must destroy it; in the lists add_entry takes it over. A null
// colour gives the 12 by 12 image without anything drawn on it.
extern "C" t_jsurface* jbox_quickref_makecoloricon(t_jrgba* c)
{
    t_jsurface* s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 12, 12);
    if (!s || !c)
        return s;
    t_jgraphics* g = jgraphics_create(s);
    if (!g)
        return s;
    if (c->alpha >= 1) {
        jgraphics_rectangle(g, 0, 0, 12, 12);
        jgraphics_set_source_jrgba(g, c);
        jgraphics_fill(g);
    } else {
        // The upper-left half opaque, the lower-right as transparent as the
        // colour: the icon shows both the colour and its alpha.
        t_jrgba opaque = *c;
        opaque.alpha = 1;
        jgraphics_move_to(g, 0, 0);
        jgraphics_line_to(g, 12, 0);
        jgraphics_line_to(g, 0, 12);
        jgraphics_close_path(g);
        jgraphics_set_source_jrgba(g, &opaque);
        jgraphics_fill(g);
        jgraphics_move_to(g, 12, 0);
        jgraphics_line_to(g, 12, 12);
        jgraphics_line_to(g, 0, 12);
        jgraphics_close_path(g);
        jgraphics_set_source_jrgba(g, c);
        jgraphics_fill(g);
    }
    jgraphics_destroy(g);
    return s;
}

// Appends at *count without resetting it, so the caller must set it first. With 0x40 alone only
// attributes are listed, and with 0x60 the messages follow them; without 0x40 messages are listed
// whatever 0x20 says. The icon array may be null.
extern "C" void object_obex_quickref_extended(t_object* x, long flags, long* count,
                                              t_symbol** entries, t_jsurface** icons)
{
    if (!x || !count || !entries)
        return;
    const std::string indent = (flags & 0x10) ? "    " : "";
    if (flags & 0x40)
        list_attributes(x, flags, count, entries, icons, indent);
    if (!(flags & 0x40) || (flags & 0x20))
        list_messages(x, flags, count, entries, icons, indent);
}

namespace {

// Collects into full-size local arrays, then gives the caller copies of just n slots. The caller
// frees both arrays and releases each icon. *icons is written only when something was listed, so
// count has to be looked at first.
void enumerate(t_object* box, long flags, long* count, t_symbol*** names, t_jsurface*** icons)
{
    *count = 0;
    if (names)
        *names = nullptr;
    // Without an inlet a made box would have nothing to connect to, so nothing is listed.
    if (!box || inlet_count(box) < 1)
        return;
    std::vector<t_symbol*> entries(QUICKREF_MAXENTRIES);
    std::vector<t_jsurface*> images(QUICKREF_MAXENTRIES, nullptr);
    long n = 0;
    object_obex_quickref_extended(object_of(box), flags, &n, entries.data(), images.data());
    *count = n;
    if (names && n > 0) {
        *names = (t_symbol**)sysmem_newptr(n * (long)sizeof(t_symbol*));
        std::copy(entries.begin(), entries.begin() + n, *names);
    }
    if (icons && n > 0) {
        *icons = (t_jsurface**)sysmem_newptrclear(n * (long)sizeof(t_jsurface*));
        std::copy(images.begin(), images.begin() + n, *icons);
    } else {
        // Nobody takes the images when the caller asked for none, so their references are dropped
        // here.
        for (long i = 0; i < n; i++)
            if (images[(size_t)i])
                jgraphics_surface_destroy(images[(size_t)i]);
    }
}

}  // namespace

extern "C" void jbox_quickref_enumerate_attributes(t_object* box, long* count, t_symbol*** names,
                                                   t_jsurface*** icons)
{
    // 0xC4 is 0x80 + 0x40 + 0x4: attributes alone, with icons, but no heading, indent or type.
    // Without 0x1 and 0x8, attributes that can't be set and box attributes stay out.
    enumerate(box, 0xC4, count, names, icons);
}

extern "C" void jbox_quickref_enumerate_messages(t_object* box, long* count, t_symbol*** names,
                                                 t_jsurface***)
{
    // 0x24 lacks 0x40, so only messages are listed. They have no icons, and the caller's icon
    // argument is left untouched.
    enumerate(box, 0x24, count, names, nullptr);
}

extern "C" void jbox_quickref_trackitem(t_object* box, t_symbol* text, t_symbol* section, void*)
{
    t_symbol* w = first_word(text);
    if (!box || w == S("")) {
        jclue_clear();
        return;
    }
    t_symbol* label = nullptr;
    if (section == S("attributes")) {
        // The object's attribute wins over one of the same name on the box, the order
        // jbox_quickref_makeobject follows as well.
        t_object* a = object_attr_get(object_of(box), w);
        if (!a)
            a = object_attr_get(box, w);
        label = attrattr_sym(a, "label");
    }
    if (label && label->name[0])
        jclue_writetext(0, w->name, label->name);
    else
        jclue_clear();
}

extern "C" void jbox_quickref_action(t_object* box, t_object* view, t_symbol* item)
{
    t_symbol* w = first_word(item);
    if (w != S(""))
        jbox_quickref_makeobject(box, view, 0, w);
}

// Releases the icons but not the record, which stays its owner's to free. Cleared slots and a zero
// total make a second call harmless.
extern "C" void quickref_record_clear(t_quickref_record* r)
{
    if (!r)
        return;
    for (long i = 0; i < r->total; i++)
        if (r->icons[i]) {
            jgraphics_surface_destroy(r->icons[i]);
            r->icons[i] = nullptr;
        }
    r->total = 0;
}

// Fills the record from the start and returns the menu, which the caller destroys. The record must
// stay alive as long as the menu is shown. One that still holds icons has to go through
// quickref_record_clear first, as its icon slots are overwritten here without being released.
extern "C" t_jpopupmenu* quickref_inletmenu_build(t_object* box, long flags, long inlet,
                                                  t_quickref_record* r)
{
    if (!box || !r)
        return nullptr;
    r->box = box;
    r->total = 0;
    r->boxcount = 0;
    r->boxmessages = r->objectmessages = r->boxattributes = r->objectattributes =
        QUICKREF_ABSENT;
    std::fill(r->icons, r->icons + QUICKREF_MAXENTRIES, nullptr);
    t_object* o = object_of(box);
    const bool own = o == box;
    // The menu's flag bits are not those of the lists: 1 becomes 0x8 and 2 becomes 0x1. Flags of 3
    // therefore list the box with 0x174 | 0x9, which is 0x17D.
    const long extra = ((flags & 1) ? 0x8 : 0) | ((flags & 2) ? 0x1 : 0);
    // Finds the headings by their exact text and notes their index, so the search must come before
    // the box's headings are renamed. Attributes and messages can't be taken for headings, as
    // their entries are indented.
    auto headings = [&](long from, long* attrs, long* messages, bool boxpart) {
        for (long i = from; i < r->total; i++) {
            if (r->entries[i] == S("Attributes:")) {
                *attrs = i;
                if (boxpart)
                    r->entries[i] = gensym_tr("Box Attributes:");
            } else if (r->entries[i] == S("Messages:")) {
                *messages = i;
                if (boxpart)
                    r->entries[i] = gensym_tr("Box Messages:");
            }
        }
    };
    if (own || (flags & 1)) {
        object_obex_quickref_extended(box, 0x174 | extra, &r->total, r->entries, r->icons);
        if (own)
            headings(0, &r->objectattributes, &r->objectmessages, false);
        else
            headings(0, &r->boxattributes, &r->boxmessages, true);
    }
    // A box that is its own object gets 0, so all its rows count as the object's; object_of gives
    // the same box for them anyway.
    r->boxcount = own ? 0 : r->total;
    if (!own) {
        const long from = r->total;
        // Box attributes belong to the box's own part, so 0x8 is left out here even when the
        // menu's flag 1 is set.
        object_obex_quickref_extended(o, 0x174 | ((flags & 2) ? 0x1 : 0), &r->total,
                                      r->entries, r->icons);
        headings(from, &r->objectattributes, &r->objectmessages, false);
    }
    t_jpopupmenu* m = jpopupmenu_create();
    menu_style(m);
    t_jrgba frozen{57 / 255., 93 / 255., 157 / 255., 1};
    for (long i = 0; i < r->total; i++) {
        t_symbol* e = r->entries[i];
        if (is_heading(e)) {
            jpopupmenu_addheader(m, e->name);
            continue;
        }
        if (e == S("")) {
            jpopupmenu_addseperator(m);
            continue;
        }
        t_symbol* w = first_word(e);
        const bool boxpart = i < r->boxcount;
        const long attrs = boxpart ? r->boxattributes : r->objectattributes;
        const long messages = boxpart ? r->boxmessages : r->objectmessages;
        // The frozen value is added to this copy only. The record keeps the plain entry, from
        // which the choice is read back.
        std::string text = e->name;
        bool isfrozen = false;
        // Both ends are left out, as they are headings: with attributes at 0 and messages at 5,
        // only rows 1 to 4 are asked for a frozen value.
        if (i > attrs && i < messages) {
            const std::string f = frozen_text(boxpart ? box : o, w);
            if (!f.empty()) {
                text += " {" + f + "}";
                isfrozen = true;
            }
        }
        // Headings use up an index without getting an id: with one at index 0, the first row has
        // id 2. This keeps id - 1 a direct index into the record.
        jpopupmenu_additem(m, (int)i + 1, text.c_str(), isfrozen ? &frozen : nullptr, 0, 0,
                           r->icons[i]);
    }
    jpopupmenu_addheader(m, gensym_tr("Actions:")->name);
    t_symbol* name = jbox_getdescription((t_jbox*)box);
    if (name && name->name[0]) {
        char text[512];
        snprintf_tr(text, sizeof text, "Open %s Help File", name->name);
        // The actions follow the last entry: with a total of 40 their ids are 41 to 44.
        // quickref_inletmenu_act has to test for the same offsets.
        jpopupmenu_additem(m, (int)r->total + 1, text, nullptr, 0, 0, nullptr);
        snprintf_tr(text, sizeof text, "Open %s Reference", name->name);
        jpopupmenu_additem(m, (int)r->total + 2, text, nullptr, 0, 0, nullptr);
        snprintf_tr(text, sizeof text, "Search for %s in File Browser", name->name);
        jpopupmenu_additem(m, (int)r->total + 3, text, nullptr, 0, 0, nullptr);
        jpopupmenu_additem(m, (int)r->total + 4, str_tr("Send Message..."), nullptr, 0, 0,
                           nullptr);
    }
    return m;
}

extern "C" void quickref_inletmenu_act(t_quickref_record* r, t_object* view, long inlet,
                                       int chosen)
{
    // An id below 1 means there is no row to act on, and would also index before the entries.
    if (!r || !r->box || chosen < 1)
        return;
    t_object* box = r->box;
    if (chosen <= r->total) {
        t_symbol* w = first_word(r->entries[chosen - 1]);
        if (w != S(""))
            jbox_quickref_makeobject(box, view, inlet, w);
    } else if (chosen == r->total + 1) {
        object_method(box, S("help"));
    } else if (chosen == r->total + 2) {
        object_method(box, S("reference"));
    } else if (chosen == r->total + 3) {
        if (t_object* kiv = S("kiv")->thing) {
            std::string query = std::string("ezquery name contains ") +
                                object_classname(object_of(box))->name;
            // The query contains spaces, so it is made one symbol and travels as a single atom
            // after its "@default_query" name.
            t_atom a[2];
            atom_setsym(a, S("@default_query"));
            atom_setsym(a + 1, gensym(query.c_str()));
            typedmess(kiv, S("newfilebrowser"), 2, a);
        }
    } else if (chosen == r->total + 4 && view) {
        object_method(view, S("sendboxmsg"), box);
    }
}

namespace {

// Hears whether the box or the view went while the menu's loop ran: the
// choice is then dropped instead of reaching freed objects.
struct t_quickref_watch {
    // Has to stay first, as the struct is allocated and passed around as an object.
    t_object ob;
    t_object* watched[2];
    t_quickref_record* record;  // its box is forgotten with the box, for the hover text
    char gone;
};

t_class* s_watch_class = nullptr;

t_kiv_err watch_notify(t_quickref_watch* x, t_symbol*, t_symbol* msg, void* sender, void*)
{
    if (msg != S("free"))
        return 0;
    for (t_object*& w : x->watched)
        if (w && w == sender) {
            // Only the box is forgotten in the record. When the view goes, hover texts still work,
            // but the choice is dropped all the same.
            if (x->record && x->record->box == w)
                x->record->box = nullptr;
            object_detach_byptr(x, w);
            // Cleared after detaching, so that watch_free doesn't detach from a freed object.
            w = nullptr;
            x->gone = 1;
        }
    return 0;
}

// Detaches from whatever is still alive; watch_notify has already cleared the slots of objects
// that went.
void watch_free(t_quickref_watch* x)
{
    for (t_object* w : x->watched)
        if (w)
            object_detach_byptr(x, w);
}

t_quickref_watch* watch_new(t_object* box, t_object* view, t_quickref_record* record)
{
    if (!s_watch_class) {
        t_class* c = class_new("quickref_watch", nullptr, (method)watch_free,
                               (long)sizeof(t_quickref_watch), nullptr, 0);
        class_addmethod(c, (method)watch_notify, "notify", A_CANT, 0);
        class_register(S("nobox"), c);
        s_watch_class = c;
    }
    auto* x = (t_quickref_watch*)object_alloc(s_watch_class);
    if (!x)
        return nullptr;
    // May be null: jbox_objectlist_show has no record for the watch to update.
    x->record = record;
    t_object* watched[2] = {box, view};
    for (int i = 0; i < 2; i++) {
        x->watched[i] = watched[i];
        // A slot whose attachment failed is cleared, so watch_free won't detach what was never
        // attached.
        if (watched[i] && object_attach_byptr_register(x, watched[i], S("nobox")) != 0)
            x->watched[i] = nullptr;
    }
    return x;
}

}  // namespace

extern "C" void jbox_quickref_show(t_object* box, t_object* view, long flags, long inlet)
{
    auto* r = (t_quickref_record*)sysmem_newptrclear((long)sizeof(t_quickref_record));
    if (!r)
        return;
    t_jpopupmenu* m = quickref_inletmenu_build(box, flags, inlet, r);
    if (!m) {
        sysmem_freeptr(r);
        return;
    }
    // Has to exist before the popup opens, since the box or view can go during its loop.
    t_quickref_watch* watch = watch_new(box, view, r);
    jpopupmenu_setitemcallback(hover, r);
    const int chosen = jpopupmenu_popup_abovebox(m, box, view, 0, 0);
    // The callback is set without naming a menu, so it must be taken back before the record it
    // points to is freed.
    jpopupmenu_setitemcallback(nullptr, nullptr);
    jclue_clear();
    jpopupmenu_destroy(m);
    // Without a watch there is no telling whether box and view still exist, so that counts as gone
    // too. The flag is read before the watch is freed.
    const bool gone = !watch || watch->gone;
    if (watch)
        object_free(watch);
    if (!gone)
        quickref_inletmenu_act(r, view, inlet, chosen);
    // Comes last: the choice is looked up in the record's entries, and the menu that was given its
    // icons has been destroyed by now.
    quickref_record_clear(r);
    sysmem_freeptr(r);
}

namespace {

// The message box's text with arguments for a message that takes k of them.
std::string dollars(long k)
{
    std::string s;
    // At most five are written: 2 gives "$1 $2", 8 stops at "$5" and 0 gives an empty text.
    for (long i = 1; i <= (k > 5 ? 5 : k); i++)
        s += (i > 1 ? " $" : "$") + std::to_string(i);
    return s;
}

}  // namespace

// Tries the word as bang, int or float, then as an attribute of the object, then of the box, and
// last as a message, so an attribute hides a message of the same name. Returns the new box, or
// null when there is no patcher or nothing was made.
extern "C" t_object* jbox_quickref_makeobject(t_object* box, t_object* view, long inlet,
                                              t_symbol* w)
{
    if (!box || !w)
        return nullptr;
    t_object* patcher = jbox_get_patcher(box);
    if (!patcher)
        return nullptr;
    t_rect r{0, 0, 0, 0};
    jbox_get_rect_for_view(box, view, &r);
    double x = r.x;
    if (inlet > 0) {
        t_rect io{0, 0, 0, 0};
        if (jbox_ioplacement((t_jbox*)box, view, inlet, &io, nullptr, 0) == 0) {
            const double inset = ((t_jpatcher*)patcher)->inletinset;
            // Lines the new box up with the inlet but never starts left of the old one: with the
            // box at 100, the inlet at 40 and an inset of 5, x is 135. Inlet 0 keeps the box's
            // left edge.
            x = std::max(r.x, r.x + io.x - inset);
        }
    }
    const double y = r.y - 30;
    t_object* o = object_of(box);
    t_dictionary* d = dictionary_new();
    t_atom pos[2];
    atom_setfloat(pos, x);
    atom_setfloat(pos + 1, y);
    bool edited = false;
    std::string message;
    if (w == S("bang") || w == S("int") || w == S("float")) {
        dictionary_appendsym(d, S("kivclass"),
                             S(w == S("bang") ? "button" : w == S("int") ? "number" : "flonum"));
    } else if (t_object* a = object_attr_get(o, w) ? object_attr_get(o, w)
                                                     : object_attr_get(box, w)) {
        // True only when the object lacks the attribute, as the box is asked second.
        const bool boxattr = !object_attr_get(o, w);
        long ac = 0;
        t_atom* av = nullptr;
        object_method(a, S("getformat"), boxattr ? box : o, &ac, &av);
        // Stands when the attribute gives no format of its own.
        std::string format = "$1";
        if (ac > 0 && av) {
            long ts = 0;
            char* text = nullptr;
            atom_gettext(ac, av, &ts, &text, 0);
            if (text) {
                format = text;
                sysmem_freeptr(text);
            }
        }
        if (av)
            sysmem_freeptr(av);
        t_symbol* msgname = attrattr_sym(a, "msgattrname");
        if (!msgname || !msgname->name[0])
            msgname = w;
        // A box attribute named hidden with the default format gives "sendbox hidden $1". For an
        // attrui this text isn't stored in the dictionary; it only sets the caret and highlight
        // below.
        message = std::string(boxattr ? "sendbox " : "") + msgname->name + " " + format;
        dictionary_appendsym(d, S("kivclass"), S("attrui"));
        dictionary_appendsym(d, S("attr"), msgname);
        edited = true;
    } else {
        t_messlist* found = nullptr;
        t_class* c = object_class(o);
        for (long i = 0; c && c->c_messlist && i < (long)c->c_messcount; i++)
            if (c->c_messlist[i].sel == w) {
                found = &c->c_messlist[i];
                break;
            }
        long k = 0;
        while (found && k < kMaxArgs && found->argtypes[k])
            k++;
        // "anything" is no name to send, so it is left out: with one argument the text becomes "
        // $1".
        const std::string name = w == S("anything") ? "" : w->name;
        if (found && k == 0) {
            message = name;
        } else {
            // A word missing from the class's messages is taken to have one argument, so foo gives
            // "foo $1". Text with placeholders is opened for editing, while a message without
            // arguments is ready as it is.
            message = name + " " + dollars(found ? k : 1);
            edited = true;
        }
        dictionary_appendsym(d, S("kivclass"), S("message"));
        // Set directly, so the text stays one value whatever it holds.
        dictionary_appendstring(d, S("text"), message.c_str());
    }
    dictionary_appendatoms(d, S("patching_position"), 2, pos);
    t_dictionary* wrap = dictionary_new();
    dictionary_appenddictionary(wrap, S("box"), (t_object*)d);
    t_object* made = nullptr;
    if (t_object* ctl = jpatcher_get_controller(patcher)) {
        // The view and the keep setting are in force only around this one creation; both are put
        // back below, so they don't carry over to later ones.
        jpatchercontroller_setpatcherview(ctl, view);
        jpatchercontroller_setkeepnewobjects(ctl, 1);
        t_atom a;
        atom_setobj(&a, wrap);
        jpatchercontroller_newobjects(ctl, edited ? 32 : 48, 1, &a);
        long n = 0;
        t_atom* made_atoms = nullptr;
        // Zero means success here. Just one dictionary was passed, so the first atom is the new
        // box.
        if (!jpatcher_getnewobjects(patcher, &n, &made_atoms) && n > 0 && made_atoms)
            made = (t_object*)atom_getobj(made_atoms);
        if (made_atoms)
            sysmem_freeptr(made_atoms);
        jpatchercontroller_setkeepnewobjects(ctl, 0);
        jpatcher_endlognewobjects(patcher);
        jpatchercontroller_setpatcherview(ctl, nullptr);
    } else {
        made = newobject_fromdictionary(patcher, wrap);
    }
    // The inner dictionary was handed to this one, so it isn't freed separately.
    object_free(wrap);
    if (!made)
        return nullptr;
    jpatcher_connectobj(patcher, made, 0, box, inlet, 0, 0, 0);
    if (edited && view) {
        object_method(view, S("begineditbox"), made);
        object_method(view, S("seteditboxcaretposition"), (void*)(t_ptr_int)message.size());
        // In "set $1 $2" the match is at 3 and the region starts at 4, on the first dollar sign,
        // so typing can begin at the placeholder.
        const size_t dollar = message.find(" $");
        if (dollar != std::string::npos)
            object_method(view, S("seteditboxhighlightedregion"), (void*)(t_ptr_int)(dollar + 1),
                          (void*)(t_ptr_int)-1);
    }
    return made;
}

extern "C" void jbox_objectlist_show(t_object* box, t_object* view)
{
    long n = 0;
    t_symbol** categories = nullptr;
    finder_getcategories(&n, &categories);
    if (n <= 0 || !categories) {
        if (categories)
            sysmem_freeptr(categories);
        return;
    }
    t_jpopupmenu* m = jpopupmenu_create();
    menu_style(m);
    std::vector<std::vector<t_symbol*>> classes((size_t)n);
    std::vector<t_jpopupmenu*> subs;
    for (long c = 0; c < n; c++) {
        long k = 0;
        t_symbol** names = nullptr;
        finder_getclasses(categories[c], &k, &names);
        t_jpopupmenu* sub = jpopupmenu_create();
        menu_style(sub);
        // Each category has a block of 200 ids. Stopping at 199 classes keeps j + 1 below 200, so
        // an id can't run into the next category's block.
        for (long j = 0; j < k && j < 199; j++) {
            // Kept because the names array is freed before the popup opens, while the choice has
            // to be looked up after it.
            classes[(size_t)c].push_back(names[j]);
            jpopupmenu_additem(sub, (int)(c * 200 + j + 1), names[j]->name, nullptr, 0, 0,
                               nullptr);
        }
        if (names)
            sysmem_freeptr(names);
        jpopupmenu_addsubmenu(m, categories[c]->name, sub, 0);
        subs.push_back(sub);
    }
    t_quickref_watch* watch = watch_new(box, view, nullptr);
    const int chosen = jpopupmenu_popup_abovebox(m, box, view, -60, 0);
    jclue_clear();
    jpopupmenu_destroy(m);
    // The submenus are destroyed one by one after the popup, which needs them while it runs.
    for (t_jpopupmenu* sub : subs)
        jpopupmenu_destroy(sub);
    const bool gone = !watch || watch->gone;
    if (watch)
        object_free(watch);
    if (chosen > 0 && !gone) {
        // Undoes the numbering: id 403 is category 2, class 2, both counted from 0. A multiple of
        // 200 gives j = -1 and is refused below.
        const long c = chosen / 200, j = chosen % 200 - 1;
        if (c < n && j >= 0 && j < (long)classes[(size_t)c].size() && view)
            object_method(view, S("insertboxtext"), box, classes[(size_t)c][(size_t)j]);
    }
    sysmem_freeptr(categories);
}
