// jdrag.cpp: the kernel side of drag and drop: a drag with its items and the
// drop actions its current target offers, the drop that runs one action,
// boxes created at the drop point through the editing controller, inquiries
// of what an object accepts, and the cached drags of colours.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/kernel.h"
#include "kiv/atom_format.h"
#include "kiv/atoms.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/fileformats.h"
#include "kiv/hashtab.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "kernel/strings_internal.h"
#include "patcher/patcher_internal.h"
#include "toolkit/utf8_text.h"
#include "tools/clue.h"
#include "view/jdrag_internal.h"
#include "view/drag_recipient.h"

namespace {

// Null until the init functions below run; a non-null class pointer is also their sign that the
// work is done.
t_class* s_jdrag_class = nullptr;
t_class* s_dragitem_class = nullptr;
t_class* s_dropaction_class = nullptr;
t_class* s_colordrag_class = nullptr;
t_hashtab* s_colordrags = nullptr;
// Negative reads the real Option key; 0 and above force it up or down. Set by jdrag_setoptiondown.
long s_option = -1;

// Shared result buffers: a returned string lasts until the next call that writes the same buffer.
// Callers here copy it into a std::string or a symbol before going on.
char s_itemname[2048];
char s_description[256];

// The drags that exist now, which lets jdrag_fromstring test an address without reading it. The
// set is never deleted, so a drag freed late in the program's exit can still take itself out.
std::unordered_set<t_jdrag*>& live_drags()
{
    static auto* set = new std::unordered_set<t_jdrag*>();
    return *set;
}

// A colour as a drag source. It owns the drag whose single item points back at it, and key is both
// its name and its entry in s_colordrags.
struct t_colordrag {
    t_object ob;
    t_symbol* dragrole;
    double color[4];
    t_symbol* key;
    t_jdrag* drag;
};

// A plain cast with no check, so it is for pointers already known to be drags; text goes through
// jdrag_fromstring instead.
t_jdrag* as_drag(t_object* o) { return reinterpret_cast<t_jdrag*>(o); }

t_dragitem* item_at(t_jdrag* x, long index)
{
    if (!x || !x->items || index < 0)
        return nullptr;
    return static_cast<t_dragitem*>(linklist_getindex(x->items, index));
}

// The source writes its name through the pointer. One without a getname method, or a null source,
// gives null, which callers turn into an empty name.
t_symbol* name_of(t_object* source)
{
    t_symbol* name = nullptr;
    if (source && zgetfn(source, gensym("getname")))
        object_method(source, gensym("getname"), &name);
    return name;
}

t_symbol* role_of(t_object* source)
{
    return source ? object_attr_getsym(source, gensym("dragrole")) : nullptr;
}

bool option_down()
{
    // A forced state wins. Otherwise the key is read as it is now, not as it was at the last mouse
    // event, and counts as up when the toolkit has no message manager.
    if (s_option >= 0)
        return s_option != 0;
    return juce::MessageManager::getInstanceWithoutCreating() &&
           juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown();
}

// The description is the action's own copy. Receiver, argument and owner are borrowed and stay
// untouched.
void dropaction_free(t_dropaction* a)
{
    if (a->description)
        sysmem_freeptr(a->description);
    a->description = nullptr;
}

// An item owns neither its source nor the second pointer, so freeing a drag leaves its sources
// alive. For a colour drag this also keeps the loop between source and drag from freeing twice.
void dragitem_noop(t_dragitem*) {}

long method_matchdragrole(t_jdrag* x, t_symbol* role, long flag)
{
    return jdrag_matchdragrole(&x->ob, role, flag);
}

t_object* method_getobject(t_jdrag* x, long index) { return jdrag_getobject(&x->ob, index); }

void method_setglobalcoords(t_jdrag* x, long gx, long gy)
{
    x->globalx = (int32_t)gx;
    x->globaly = (int32_t)gy;
}

// A text with the item's name put in place of one "%s": names may hold "%",
// so the description is never used as a format.
std::string with_name(const char* description, const char* name)
{
    // One replacement and no second pass: "Open %s" with the name "50%s" becomes "Open 50%s", the
    // name's own "%s" left alone.
    std::string d = description ? description : "";
    size_t at = d.find("%s");
    if (at != std::string::npos)
        d.replace(at, 2, name ? name : "");
    return d;
}

// The conversions of a format, in order ("%s%s" for two texts).
std::string conversions(const char* f)
{
    // "%%" counts as a conversion and yields "%", so "%s at 5%%" gives "s%". A lone "%" at the end
    // is ignored.
    std::string out;
    for (const char* p = f; *p; p++)
        if (*p == '%' && p[1]) {
            out += p[1];
            p++;
        }
    return out;
}

// A translated two-text message filled in by hand: a translation whose
// conversions differ from the original's falls back to the original, and
// the texts never pass through a format. Cut to 2,047 characters.
std::string fill2(const char* original, const char* a, const char* b)
{
    // The order of conversions is compared as well as their number, since the texts are put in by
    // position. A message with a single "%s" uses a and ignores b.
    const char* t = str_tr(original);
    if (!t || conversions(t) != conversions(original))
        t = original;
    std::string out;
    int n = 0;
    for (const char* p = t; *p; p++) {
        if (*p == '%' && p[1] == 's') {
            out += n++ == 0 ? a : b;
            p++;
        } else if (*p == '%' && p[1] == '%') {
            out += '%';
            p++;
        } else {
            out += *p;
        }
    }
    if (out.size() > 2047)
        out.resize(2047);
    return out;
}

void colordrag_free(t_colordrag* c)
{
    // The entry leaves the table first, so no later lookup can return a colour that is being
    // freed.
    if (s_colordrags && c->key)
        hashtab_chuckkey(s_colordrags, c->key);
    if (c->drag)
        object_free(c->drag);
    c->drag = nullptr;
}

void colordrag_getname(t_colordrag* c, t_symbol** name)
{
    if (name)
        *name = c->key;
}

void colordrag_initclass()
{
    // The table is made together with the class, so jdrag_color_tostring can use it as soon as
    // this returns.
    if (s_colordrag_class)
        return;
    t_class* c = class_new("colordrag", nullptr, (method)colordrag_free,
                           (long)sizeof(t_colordrag), nullptr, 0);
    class_addattr(c, attr_offset_new("dragrole", gensym("symbol"), 0, nullptr, nullptr,
                                     (long)offsetof(t_colordrag, dragrole)));
    // Four doubles read straight from the struct at the offset of color, with writes going through
    // the colour setter.
    t_object* color = attr_offset_array_new("color", gensym("float64"), 4, 0, nullptr,
                                            (method)jgraphics_attr_setrgba, 0,
                                            (long)offsetof(t_colordrag, color));
    class_addattr(c, color);
    class_attr_addattr_parse(c, "color", "paint", "long", 0, "1");
    class_addmethod(c, (method)colordrag_getname, "getname", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_colordrag_class = c;
    s_colordrags = hashtab_new(0);
    // The table refers to its colours without owning them; colordrag_free removes the entry
    // itself.
    hashtab_flags(s_colordrags, OBJ_FLAG_REF);
}

}  // namespace

extern "C" void jdrag_initclass(void)
{
    // Safe to call repeatedly: jdrag_new does so each time, so drags can be made without a
    // separate setup step.
    if (s_jdrag_class)
        return;
    t_class* c = class_new("jdrag", nullptr, (method)jdrag_free, (long)sizeof(t_jdrag), nullptr, 0);
    // These methods are called from C with exact argument types and cannot be reached by a typed
    // message.
    class_addmethod(c, (method)method_setglobalcoords, "setglobalcoords", A_CANT, 0);
    class_addmethod(c, (method)method_matchdragrole, "matchdragrole", A_CANT, 0);
    class_addmethod(c, (method)method_getobject, "getobject", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_jdrag_class = c;
    // The two helper classes are not registered by name; their objects are made here through the
    // class pointers alone.
    s_dropaction_class = class_new("dropaction", nullptr, (method)dropaction_free,
                                   (long)sizeof(t_dropaction), nullptr, 0);
    s_dragitem_class = class_new("dragitem", nullptr, (method)dragitem_noop,
                                 (long)sizeof(t_dragitem), nullptr, 0);
}

extern "C" t_jdrag* jdrag_new(void)
{
    jdrag_initclass();
    auto* x = static_cast<t_jdrag*>(object_alloc(s_jdrag_class));
    if (!x)
        return nullptr;
    x->items = linklist_new();
    x->actions = linklist_new();
    x->globalx = x->globaly = x->locationx = x->locationy = 0;
    x->selectdropped = 0;
    x->anchorbox = nullptr;
    // Null means an ordinary drag. jdrag_inquire sets a list here, which switches matchdragrole
    // and the add functions from offering actions to recording what would be accepted.
    x->inquiry = nullptr;
    x->inquirydone = 0;
    // From here the drag's text form resolves; jdrag_free takes it out again.
    live_drags().insert(x);
    return x;
}

// The free method: the kernel calls it when the drag is freed.
extern "C" void jdrag_free(t_jdrag* x)
{
    if (!x)
        return;
    // Taken out before anything is released, so a text that still names this drag is refused from
    // now on. The inquiry list is not freed here because jdrag_inquire hands it to its caller.
    live_drags().erase(x);
    if (x->items)
        object_free(x->items);
    if (x->actions)
        object_free(x->actions);
    x->items = x->actions = nullptr;
}

// The source is borrowed and must outlive the drag or at least every use of this item.
extern "C" void jdrag_addsource(t_jdrag* x, t_object* source, void* second)
{
    if (!x || !x->items)
        return;
    auto* item = static_cast<t_dragitem*>(object_alloc(s_dragitem_class));
    if (!item)
        return;
    item->source = source;
    item->second = second;
    linklist_append(x->items, item);
}

// The address as text, which is how a drag travels in the toolkit's drag description.
// jdrag_fromstring is the way back.
extern "C" const char* jdrag_tostring(t_jdrag* x)
{
    snprintf(s_description, sizeof s_description, "%p", (void*)x);
    return s_description;
}

extern "C" t_jdrag* jdrag_fromstring(const char* text)
{
    if (!text || !*text)
        return nullptr;
    void* p = nullptr;
    char rest = 0;
    // The extra character catches trailing text: a bare pointer converts one value, while a
    // pointer followed by a letter converts two and is refused.
    if (sscanf(text, "%p%c", &p, &rest) != 1)
        return nullptr;
    auto* x = static_cast<t_jdrag*>(p);
    // Only a drag that exists now: the address is looked up before it is read.
    if (!live_drags().count(x))
        return nullptr;
    if (x->ob.magic != KIV_OBJECT_MAGIC || object_classname(&x->ob) != gensym("jdrag"))
        return nullptr;
    return x;
}

// Run before each new question to a target, so the actions offered by the previous target, or by
// an earlier question, do not pile up.
extern "C" void jdrag_clearactions(t_jdrag* x)
{
    if (!x)
        return;
    if (x->actions)
        object_free(x->actions);
    x->actions = linklist_new();
}

// The drop point set by jdrag_process_drop, rounded to whole units. Either output may be null, and
// a null drag gives 0, 0.
extern "C" KIV_API void jdrag_getlocation(t_object* drag, t_object*, double* x, double* y)
{
    t_jdrag* d = as_drag(drag);
    if (x)
        *x = d ? d->locationx : 0;
    if (y)
        *y = d ? d->locationy : 0;
}

// Holds for one creation: jdrag_createobject places the next box above this one and then clears
// it.
extern "C" KIV_API void jdrag_setboxlocation(t_object* drag, t_object* box)
{
    if (t_jdrag* d = as_drag(drag))
        d->anchorbox = box;
}

extern "C" KIV_API t_object* jdrag_getobject(t_object* drag, long index)
{
    t_dragitem* item = item_at(as_drag(drag), index);
    return item ? item->source : nullptr;
}

extern "C" KIV_API const char* jdrag_getitemstring(t_object* drag, long index, long quote,
                                                   long escape)
{
    // Emptied first, so a missing item or name returns "" and not the text of an earlier call.
    s_itemname[0] = 0;
    t_dragitem* item = item_at(as_drag(drag), index);
    t_symbol* name = item ? name_of(item->source) : nullptr;
    if (!name)
        return s_itemname;
    if (quote) {
        // Quoting at most adds the quotes and escapes: a name near the buffer's
        // size is cut before it is quoted.
        char cut[900];
        snprintf(cut, sizeof cut, "%s", name->name);
        quotestring_copy(cut, s_itemname, escape);
    } else {
        snprintf(s_itemname, sizeof s_itemname, "%s", name->name);
    }
    return s_itemname;
}

// Bit 0 of flag means any item may match; without it all of them must. With a colour and a file in
// the drag, asking for the file role gives 1 with the bit and 0 without it. An empty drag matches
// nothing.
extern "C" KIV_API long jdrag_matchdragrole(t_object* drag, t_symbol* role, long flag)
{
    t_jdrag* d = as_drag(drag);
    if (!d || !role)
        return 0;
    // In an inquiry the role is noted and the answer is yes, so that the object goes on to call
    // jdrag_add, which fills in the message left empty here.
    if (d->inquiry) {
        auto* r = reinterpret_cast<t_draginquiry*>(sysmem_newptr(sizeof(t_draginquiry)));
        if (r) {
            r->role = role;
            r->message = gensym("");
            linklist_append(d->inquiry, r);
        }
        return 1;
    }
    long n = d->items ? (long)linklist_getsize(d->items) : 0;
    if (n == 0)
        return 0;
    for (long i = 0; i < n; i++) {
        bool match = role_of(item_at(d, i)->source) == role;
        if (match && (flag & 1))
            return 1;
        if (!match && !(flag & 1))
            return 0;
    }
    // Reached when no item settled the answer: none matched for "any", or none failed for "all".
    return (flag & 1) ? 0 : 1;
}

extern "C" KIV_API void jdrag_add(t_object* drag, t_object* receiver, t_symbol* selector,
                                  const char* description, void* arg)
{
    t_jdrag* d = as_drag(drag);
    if (!d || !selector)
        return;
    // The selector goes to the roles noted since the last add. Two matches followed by an add of
    // "read" give records 0 and 1 that message and move inquirydone to 2; a second add without a
    // new match changes nothing.
    if (d->inquiry) {
        long n = (long)linklist_getsize(d->inquiry);
        for (long i = d->inquirydone; i < n; i++)
            static_cast<t_draginquiry*>(linklist_getindex(d->inquiry, i))->message = selector;
        d->inquirydone = (int32_t)n;
        return;
    }
    auto* a = static_cast<t_dropaction*>(object_alloc(s_dropaction_class));
    if (!a)
        return;
    a->owner = d;
    size_t len = description ? strlen(description) : 0;
    // Copied, because callers such as jdrag_box_add pass the text of a local string.
    a->description = sysmem_newptr((long)len + 1);
    if (a->description) {
        memcpy(a->description, description ? description : "", len);
        a->description[len] = 0;
    }
    a->selector = selector;
    a->receiver = receiver;
    a->arg = arg;
    // Order matters: the first action is the default and the second is the one Option picks.
    linklist_append(d->actions, a);
}

// Offers up to two actions: reading the item into the box, and in an unlocked patcher also
// connecting a new message box to it. With the file "a" and the message "read", the second text is
// "Connect a message box containing read a to this object".
extern "C" KIV_API void jdrag_box_add(t_object* drag, t_object* box, t_symbol* msg)
{
    if (!drag || !box || !msg)
        return;
    t_jdrag* d = as_drag(drag);
    // An inquiry wants the message itself, not the internal drag_jbox_message selector that would
    // carry it at a drop.
    if (d->inquiry) {
        jdrag_add(drag, box, msg, "", msg);
        return;
    }
    std::string name = jdrag_getitemstring(drag, 0, 0, 0);
    std::string text =
        fill2("Read %s into this object (using message %s)", name.c_str(), msg->name);
    jdrag_add(drag, box, gensym("drag_jbox_message"), text.c_str(), msg);
    t_object* p = jbox_get_patcher(box);
    if (p && !jpatcher_get_locked(p)) {
        text = fill2("Connect a message box containing %s %s to this object", msg->name,
                     name.c_str());
        jdrag_add(drag, box, gensym("drag_jbox_connect"), text.c_str(), msg);
    }
}

// Like jdrag_box_add, but for the object inside an object box.
extern "C" KIV_API void jdrag_object_add(t_object* drag, t_object* obj, t_symbol* msg)
{
    if (!drag || !obj || !msg)
        return;
    t_jdrag* d = as_drag(drag);
    if (d->inquiry) {
        jdrag_add(drag, obj, msg, "", msg);
        return;
    }
    std::string name = jdrag_getitemstring(drag, 0, 0, 0);
    std::string text = fill2("Read %s into this object", name.c_str(), "");
    jdrag_add(drag, obj, gensym("drag_newobj_message"), text.c_str(), msg);
    t_object* box = nullptr;
    // The box is looked up from the object. Without one there is no patcher to connect in, and
    // reading is the single action.
    object_obex_lookup(obj, gensym("#B"), &box);
    t_object* p = box ? jbox_get_patcher(box) : nullptr;
    if (p && !jpatcher_get_locked(p)) {
        text = fill2("Connect a message box containing %s %s to this object", msg->name,
                     name.c_str());
        jdrag_add(drag, box, gensym("drag_jbox_connect"), text.c_str(), msg);
    }
}

// The caller gets an allocated atom array to free. Both outputs are reset first, so no items or no
// memory leaves 0 and null.
extern "C" void jdrag_attribute_getnames(t_jdrag* x, long* count, t_atom** names)
{
    if (!count || !names)
        return;
    *count = 0;
    *names = nullptr;
    long n = x && x->items ? (long)linklist_getsize(x->items) : 0;
    if (!n)
        return;
    auto* a = reinterpret_cast<t_atom*>(sysmem_newptr(sizeof(t_atom) * (size_t)n));
    if (!a)
        return;
    for (long i = 0; i < n; i++) {
        t_symbol* name = name_of(item_at(x, i)->source);
        // A nameless item still takes its slot as an empty symbol, so positions match the item
        // indexes.
        atom_setsym(a + i, name ? name : gensym(""));
    }
    *count = n;
    *names = a;
}

extern "C" t_symbol* jdrag_getitemsymbol(t_jdrag* x, long index)
{
    t_dragitem* item = item_at(x, index);
    t_symbol* name = item ? name_of(item->source) : nullptr;
    if (!name)
        return gensym("");
    // Drops the folders, so "/one/two" gives "two" and a name without a slash stays whole. The
    // suffix is then stripped against the document types.
    const char* base = strrchr(name->name, '/');
    char text[2048];
    snprintf(text, sizeof text, "%s", base ? base + 1 : name->name);
    t_fourcc types[64];
    short count = 0;
    typelist_make(types, TYPELIST_DOCUMENTS, &count);
    fileformat_stripsuffix(text, types, count);
    return gensym(text);
}

// Asks an object what it accepts without a real drag. An object with getfilesquery fills the list
// itself; otherwise an empty drag in inquiry mode is shown to its acceptsdrag_unlocked. The result
// is nonzero only if getfilesquery returned so, hence callers should look at the list, which they
// free with jdrag_freeinquirylist.
extern "C" long jdrag_inquire(t_object* obj, t_linklist** list)
{
    if (list)
        *list = nullptr;
    if (!obj || !list)
        return 0;
    if (zgetfn(obj, gensym("getfilesquery"))) {
        // The method fills a list of inquiry records, as an inquiry drag
        // would; it was once handed the out argument itself.
        t_linklist* l = linklist_new();
        if (!l)
            return 0;
        // The records are plain memory, not objects, so the list must not treat them as objects to
        // free.
        linklist_flags(l, OBJ_FLAG_DATA);
        long r = (long)(t_ptr_int)object_method(obj, gensym("getfilesquery"), l);
        // On this path an empty list is given back as null; the inquiry drag below can return a
        // list with no records.
        if (linklist_getsize(l) > 0)
            *list = l;
        else
            linklist_chuck(l);
        return r;
    }
    if (!zgetfn(obj, gensym("acceptsdrag_unlocked")))
        return 0;
    t_jdrag* d = jdrag_new();
    if (!d)
        return 0;
    d->inquiry = linklist_new();
    linklist_flags(d->inquiry, OBJ_FLAG_DATA);
    object_method(obj, gensym("acceptsdrag_unlocked"), d, nullptr);
    *list = d->inquiry;
    // The caller holds the list now, so it is detached before the temporary drag is freed.
    d->inquiry = nullptr;
    object_free(d);
    return 0;
}

extern "C" void jdrag_freeinquirylist(t_linklist* list)
{
    if (!list)
        return;
    // The records go first, then the list that holds the only pointers to them.
    for (long i = 0, n = (long)linklist_getsize(list); i < n; i++)
        sysmem_freeptr(linklist_getindex(list, i));
    linklist_chuck(list);
}

extern "C" void jdrag_setoptiondown(long down) { s_option = down; }

// Chooses one action and sends its selector to the receiver once per item. One action runs
// directly, two let Option pick the second, and more than two open a menu at the global point.
extern "C" void jdrag_process_drop(t_jdrag* x, t_object* receiver, t_object* view, t_symbol*,
                                   double px, double py)
{
    if (!x || !receiver)
        return;
    x->locationx = (int32_t)std::lround(px);
    x->locationy = (int32_t)std::lround(py);
    long n = x->actions ? (long)linklist_getsize(x->actions) : 0;
    long chosen = 0;
    if (n >= 2 && option_down())
        chosen = 1;
    if (n > 2) {
        t_dragitem* first = item_at(x, 0);
        t_symbol* name = first ? name_of(first->source) : nullptr;
        std::vector<std::string> texts;
        std::vector<t_patcher_menuitem> items;
        for (long i = 0; i < n; i++) {
            auto* a = static_cast<t_dropaction*>(linklist_getindex(x->actions, i));
            texts.push_back(with_name(a->description, name ? name->name : ""));
        }
        // A separate pass, because the menu items point into the strings: adding to texts while
        // they did could move the strings and leave the pointers dangling.
        for (const std::string& t : texts)
            items.push_back({t.c_str(), 1, 0});
        t_patcher_menustyle style = {};
        style.fontsize = 12;
        style.standard = 1;
        // The menu counts from 1. A result of 0 becomes -1, fails the range check below, and the
        // drop does nothing.
        chosen = patcher_popupmenu_show(items.data(), n, &style, x->globalx, x->globaly) - 1;
    }
    auto* action = chosen >= 0 && chosen < n
                       ? static_cast<t_dropaction*>(linklist_getindex(x->actions, chosen))
                       : nullptr;
    if (!action)
        return;
    for (long i = 0, items = (long)linklist_getsize(x->items); i < items; i++) {
        // Set to 1 before each item, then the first source may change it; jdrag_createobject reads
        // it when the action makes a box.
        x->selectdropped = 1;
        if (t_dragitem* first = item_at(x, 0))
            if (first->source && zgetfn(first->source, gensym("selectdropped")))
                object_method(first->source, gensym("selectdropped"), &x->selectdropped);
        // The index tells the receiver which item this message is for, and the argument is the one
        // given to jdrag_add.
        object_method(receiver, action->selector, x, (void*)(t_ptr_int)i, view, action->arg);
    }
}

// Takes over the dictionary: it is freed on the early exits and must not be used by the caller
// afterwards.
extern "C" KIV_API t_object* jdrag_createobject(t_object* drag, t_object* view, t_dictionary* d,
                                                long index)
{
    t_jdrag* x = as_drag(drag);
    if (!d)
        return nullptr;
    if (!x || !view) {
        object_free(d);
        return nullptr;
    }
    // The drop point, unless an anchor box is set. An anchor at 100, 200 in the view puts the new
    // box at 100, 160, 40 units above it.
    double px = x->locationx, py = x->locationy;
    long flags = 1;
    if (x->anchorbox) {
        t_rect r = {0, 0, 0, 0};
        jbox_get_rect_for_view(x->anchorbox, view, &r);
        px = r.x;
        py = r.y - 40;
        // Cleared at once, so a later creation from the same drag uses the drop point again.
        x->anchorbox = nullptr;
        flags |= 0x20;
    }
    t_atom pos[2];
    atom_setfloat(pos, px);
    atom_setfloat(pos + 1, py);
    dictionary_appendatoms(d, gensym("patching_position"), 2, pos);
    t_object* p = patcherview_get_patcher(view);
    t_object* c = p ? jpatcher_get_controller(p) : nullptr;
    if (!c) {
        object_free(d);
        return nullptr;
    }
    // The controller is tied to the view just for this creation and released right after, whether
    // or not a box was made.
    jpatchercontroller_setpatcherview(c, view);
    t_object* made = jpatchercontroller_createobject(c, d, flags | (x->selectdropped ? 0x10 : 0));
    jpatchercontroller_setpatcherview(c, nullptr);
    // A box made without a patching_rect comes out at the origin whatever
    // its patching_position said: place it where the drop was.
    if (made && object_attr_get(made, gensym("patching_position"))) {
        t_pt at = {0, 0};
        jbox_get_patching_position(made, &at);
        if (at.x != px || at.y != py) {
            t_pt want = {px, py};
            jbox_set_patching_position(made, &want);
        }
    }
    // The item's source learns of the new box last, once its position is final.
    if (made)
        if (t_dragitem* item = item_at(x, index))
            if (item->source && zgetfn(item->source, gensym("dragobjectcreated")))
                object_method(item->source, gensym("dragobjectcreated"), made);
    return made;
}

extern "C" KIV_API t_object* jdrag_createmessage(t_object* drag, t_object* view,
                                                 t_symbol* selector, long ac, t_atom* av)
{
    if (!selector)
        return nullptr;
    t_dictionary* d = dictionary_sprintf("@kivclass message");
    if (!d)
        return nullptr;
    // The box text is the selector followed by the arguments: "read" with the atom 5 becomes "read
    // 5". If the atoms cannot be turned into text, the selector stands alone.
    std::string text = selector->name;
    if (ac > 0 && av) {
        long size = 0;
        char* atoms = nullptr;
        if (!atom_gettext(ac, av, &size, &atoms, 64) && atoms) {
            text += " ";
            text += atoms;
        }
        if (atoms)
            sysmem_freeptr(atoms);
    }
    dictionary_appendstring(d, gensym("text"), text.c_str());
    // Item 0 is the one whose source is told about the box, whichever item the caller is handling.
    return jdrag_createobject(drag, view, d, 0);
}

extern "C" KIV_API t_object* jdrag_createnewobj(t_object* drag, t_object* view,
                                                const char* classname, const char* args)
{
    t_dictionary* d = dictionary_sprintf("@kivclass newobj");
    if (!d)
        return nullptr;
    char text[2048];
    // A missing class name or argument text counts as empty, and the whole is cut to 2,047
    // characters.
    snprintf(text, sizeof text, "%s %s", classname ? classname : "", args ? args : "");
    dictionary_appendstring(d, gensym("text"), text);
    return jdrag_createobject(drag, view, d, 0);
}

// Returns a drag text for a colour, making the drag on first use and reusing it after that. It
// stays alive between calls, so the text keeps resolving.
extern "C" t_symbol* jdrag_color_tostring(double red, double green, double blue, double alpha)
{
    colordrag_initclass();
    jdrag_initclass();
    juce::Colour k = juce::Colour::fromFloatRGBA((float)red, (float)green, (float)blue,
                                                 (float)alpha);
    char key[32];
    // The key has 8 bits per channel, opaque red being "ffff0000". Colours that round to the same
    // key share one drag, which keeps the exact values of the first.
    snprintf(key, sizeof key, "%x", (unsigned)k.getARGB());
    t_symbol* ks = gensym(key);
    t_object* found = nullptr;
    // A nonzero lookup result means the key is not in the table.
    if (hashtab_lookup(s_colordrags, ks, &found) || !found) {
        auto* c = static_cast<t_colordrag*>(object_alloc(s_colordrag_class));
        if (!c)
            return gensym("");
        c->dragrole = gensym("color");
        c->color[0] = red;
        c->color[1] = green;
        c->color[2] = blue;
        c->color[3] = alpha;
        c->key = ks;
        c->drag = jdrag_new();
        jdrag_addsource(c->drag, &c->ob, nullptr);
        hashtab_store(s_colordrags, ks, &c->ob);
        found = &c->ob;
    }
    return gensym(jdrag_tostring(reinterpret_cast<t_colordrag*>(found)->drag));
}

// ---- the target side ----

namespace {

// The drag messages that carry a point take it as two doubles, which the
// untyped sender cannot pass.
void send_at(t_object* receiver, const char* name, t_jdrag* x, t_object* reference,
             juce::Component* source, double px, double py)
{
    typedef void (*fn_t)(t_object*, t_jdrag*, t_object*, void*, double, double);
    // A receiver without this method is skipped. The cast gives the call its true signature, so
    // the two doubles arrive as doubles.
    if (method fn = receiver ? zgetfn(receiver, gensym(name)) : nullptr)
        ((fn_t)fn)(receiver, x, reference, source, px, py);
}

}  // namespace

// The start of each drag event. The receiver is fetched once and kept, while the reference is
// fetched anew each time. Null, for no receiver or a text that names no live drag, makes the
// callers skip the drag.
t_jdrag* DragRecipient::getDrag(const juce::var& description)
{
    if (!receiver_)
        receiver_ = getDragReceiver();
    if (!receiver_)
        return nullptr;
    reference_ = getDragReference();
    juce::String text = description.toString();
    return jdrag_fromstring(text.toRawUTF8());
}

bool DragRecipient::isInterestedInDragSource(const SourceDetails& details)
{
    t_jdrag* x = getDrag(details.description);
    if (!x || !zgetfn(receiver_, gensym("acceptsdrag")))
        return false;
    // The receiver's acceptsdrag fills the list again through the add functions, so it must start
    // empty.
    jdrag_clearactions(x);
    return object_method(receiver_, gensym("acceptsdrag"), x, reference_) != nullptr;
}

void DragRecipient::itemDragEnter(const SourceDetails& details)
{
    if (t_jdrag* x = getDrag(details.description))
        send_at(receiver_, "dragenter", x, reference_, details.sourceComponent.get(),
                details.localPosition.x, details.localPosition.y);
}

void DragRecipient::dragHint(t_jdrag* x, t_object* receiver, bool option, juce::String& title,
                             juce::String& text)
{
    long n = x && x->actions ? (long)linklist_getsize(x->actions) : 0;
    long chosen = 0;
    text = {};
    // With exactly two actions Option shows the second description; with one it changes nothing.
    if (option && n == 2)
        chosen = 1;
    if (option && n > 2) {
        text = utf8_string(str_tr("Multiple actions possible, menu will appear when item dropped"));
    } else if (auto* a = n > chosen ? static_cast<t_dropaction*>(linklist_getindex(x->actions,
                                                                                   chosen))
                                    : nullptr) {
        text = utf8_string(a->description);
    }
    t_dragitem* first = item_at(x, 0);
    // A source without a dragrole is called "item" in the title.
    t_symbol* role = first ? role_of(first->source) : nullptr;
    if (!role || !role->name[0])
        role = gensym("item");
    t_symbol* cls = receiver ? object_classname(receiver) : gensym("");
    // The title names what the user sees: "patcher" for a patcher, and for an object box the class
    // of the object inside it.
    if (cls == gensym("jpatcher"))
        cls = gensym("patcher");
    else if (cls == gensym("newobj"))
        if (t_object* inside = jbox_get_object(receiver))
            cls = object_classname(inside);
    std::string t = fill2("Drag %s to %s", role->name, cls ? cls->name : "");
    if (t.size() > 255)
        t.resize(255);
    title = utf8_string(t.c_str());
}

void DragRecipient::itemDragMove(const SourceDetails& details)
{
    t_jdrag* x = getDrag(details.description);
    // No offered action means there is nothing to announce, so neither the message nor the hint is
    // sent.
    if (!x || !x->actions || !linklist_getsize(x->actions))
        return;
    send_at(receiver_, "dragmove", x, reference_, details.sourceComponent.get(),
            details.localPosition.x, details.localPosition.y);
    juce::String title, text;
    // Option is read on each move, so the hint changes with the key as the pointer travels.
    dragHint(x, receiver_, option_down(), title, text);
    jclue_writetext(0, title.toRawUTF8(), text.toRawUTF8());
}

void DragRecipient::itemDragExit(const SourceDetails& details)
{
    if (t_jdrag* x = getDrag(details.description))
        object_method(receiver_, gensym("dragexit"), x, reference_,
                      details.sourceComponent.get());
    // Cleared even when the drag no longer resolves, so a hint cannot outlast it.
    jclue_writetext(0, "", "");
}

void DragRecipient::itemDropped(const SourceDetails& details)
{
    t_jdrag* x = getDrag(details.description);
    if (!x)
        return;
    // The screen point is stored before the drop is sent, because the menu of jdrag_process_drop
    // opens there.
    if (recipient_) {
        auto screen = recipient_->localPointToGlobal(details.localPosition);
        x->globalx = screen.x;
        x->globaly = screen.y;
    }
    sendDrop(x, details);
}

void DragRecipient::sendDrop(t_jdrag* x, const SourceDetails& details)
{
    // The receiver's own dragdrop method decides what follows; the point is in the component's
    // coordinates, not the screen's.
    send_at(receiver_, "dragdrop", x, reference_, details.sourceComponent.get(),
            details.localPosition.x, details.localPosition.y);
}
