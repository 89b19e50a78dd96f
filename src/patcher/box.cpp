// box.cpp: the box base: construction from the box dictionary, readiness,
// teardown, notification, redraw requests, the box messages and the small
// accessors every box class shares.

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "app/app_services.h"
#include "kernel/atombuf_internal.h"
#include "kernel/creation_internal.h"
#include "kernel/dispatch_internal.h"
#include "kernel/inlets_internal.h"
#include "kernel/scheduler_internal.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/kernel.h"
#include "object/attr_internal.h"
#include "object/dictionary_internal.h"
#include "object/object_internal.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/textfield_internal.h"
#include "view/patcherview.h"

namespace {

// A literal's symbol, interned once where it is named: symbols are never
// freed, and making one box names some forty of them.
#define S(literal) ([]() -> t_symbol* { static t_symbol* const s = gensym(literal); return s; }())

// Gives the box's untyped patcher pointer its record type. The result is null for a null box and
// also for a box whose patcher is not set, so callers that read through it check b->patcher first
// or run after jbox_new has stored it.
t_jpatcher* P(t_jbox* b) { return b ? (t_jpatcher*)b->patcher : nullptr; }

// Plain main-thread counters, reported to the debugging window.
long s_instances = 0;
long s_bytes = 0;

// Returns a copy with its terminator, so "abc" takes 4 bytes, or null when the allocation fails.
// The caller frees it with sysmem_freeptr.
char* copy_text(const char* text)
{
    size_t n = strlen(text);
    char* s = (char*)sysmem_newptr((unsigned long)n + 1);
    if (s)
        memcpy(s, text, n + 1);
    return s;
}

}  // namespace

// The patcher's #-arguments as the replacers read them: "#N" takes atom N, the
// first atom standing for #0 (the loader puts the instance serial there).
// None without arguments; the caller frees the atoms.
extern "C" void jbox_patcher_poundargs(t_object* patcher, long* ac, t_atom** av)
{
    *ac = 0;
    *av = nullptr;
    if (!patcher || !object_attr_get(patcher, S("arguments")))
        return;
    // A failed read and an empty list end the same way: an array handed back regardless is freed
    // here, so a zero count always comes with a null pointer and callers can test the count alone.
    if (object_attr_getvalueof(patcher, S("arguments"), ac, av) || *ac <= 0) {
        if (*av)
            sysmem_freeptr(*av);
        *ac = 0;
        *av = nullptr;
    }
}

namespace {

// Accepts null, so a caller can pass on an array pointer that was never filled in.
void free_atoms(t_atom* av)
{
    if (av)
        sysmem_freeptr(av);
}

// Step 5 of construction: replace #-arguments in every saved value but the
// text, remembering the values as written.
void replace_dictionary_args(t_jbox* b, t_dictionary* d, long pac, t_atom* pav)
{
    long numkeys = 0;
    t_symbol** keys = nullptr;
    // The keys are taken as a separate array before the loop because the loop itself can add
    // "replaced_args" to the same dictionary.
    if (dictionary_getkeys_ordered(d, &numkeys, &keys))
        return;
    t_dictionary* replaced = nullptr;
    for (long i = 0; i < numkeys; i++) {
        t_symbol* key = keys[i];
        // The text is left alone here because jbox_new replaces its #-arguments on the parsed
        // atoms and keeps the written form through keep_frozen_text.
        if (key == S("text"))
            continue;
        long oc = 0;
        t_atom* ov = nullptr;
        // A result of 1 means the entry was changed, with oc and ov then holding the value as
        // written. With the arguments 1001 and 440, a saved "#1" becomes 440 in the dictionary
        // while ov still holds "#1".
        if (dictionary_replaceargs(d, key, pac, pav, '#', 0, &oc, &ov) == 1) {
            // The record is made at the first replacement, so a dictionary without #-arguments
            // gains no "replaced_args" entry.
            if (!replaced) {
                replaced = dictionary_new();
                dictionary_appenddictionary(d, S("replaced_args"), (t_object*)replaced);
            }
            dictionary_appendatoms(replaced, key, oc, ov);
            // Keys that are not attributes of this box are still recorded in "replaced_args", but
            // there is no attribute to carry the freeze marks.
            if (object_attr_get(b, key)) {
                t_atom one;
                atom_setlong(&one, 1);
                object_attr_addattr_atoms((t_object*)b, key->name, "frozen", "char", 0, 1, &one);
                object_attr_addattr_atoms((t_object*)b, key->name, "autofrozen", "char", 0, 1,
                                          &one);
                object_attr_addattr_atoms((t_object*)b, key->name, "freezevalue", "atom", 0, oc,
                                          ov);
            }
        }
        free_atoms(ov);
    }
    dictionary_freekeys(d, numkeys, keys);
}


// A "frozen_text" instance attribute holding a string object of the text.
void keep_frozen_text(t_jbox* b, const char* text)
{
    // The string object is made first and belongs to this function until the attribute holds it.
    // From then on jbox_free is what releases it, finding it through frozen_text_object.
    t_object* str = (t_object*)object_new(S("nobox"), S("string"), text);
    if (!str)
        return;
    t_object* attr = attribute_new("frozen_text", S("object"), 0x300, nullptr, nullptr);
    // A nonzero result from object_addattr means the attribute was not taken over, so both it and
    // the string are released here and the box simply has no frozen text.
    if (!attr || object_addattr(b, attr)) {
        if (attr)
            object_free(attr);
        object_free(str);
        return;
    }
    t_atom a;
    atom_setobj(&a, str);
    object_attr_setvalueof(b, S("frozen_text"), 1, &a);
    t_atom one;
    atom_setlong(&one, 1);
    object_attr_addattr_atoms((t_object*)b, "frozen_text", "invisible", "long", 0, 1, &one);
}

// Null means no text was frozen for this box. The attribute is looked up first because most boxes
// never get one from keep_frozen_text.
t_object* frozen_text_object(t_jbox* b)
{
    if (!object_attr_get(b, S("frozen_text")))
        return nullptr;
    return object_attr_getobj(b, S("frozen_text"));
}

// Null for anything that is not a patcher and for a patcher with no box around it.
// jpatcher_hasvisibleview ends its climb on null, while jbox_get_boxpath goes on to ask for an
// associated object.
t_jbox* enclosing_box_of(t_object* patcher)
{
    if (!patcher || !jpatcher_is_patcher(patcher))
        return nullptr;
    return (t_jbox*)((t_jpatcher*)patcher)->box;
}


// The keys of a box dictionary, read in one walk. Most names construction
// asks for are absent from a saved box, and each miss would walk all of the
// dictionary's entries; a key not listed here is known to be absent. A
// dictionary with more keys than fit is looked up as it is.
struct BoxKeys {
    t_symbol* keys[48];
    long count = 0;
    bool complete = true;

    // The 49th key is dropped and clears complete for good, after which maybe() answers true for
    // every name and the dictionary is asked directly.
    void add(t_symbol* key)
    {
        if (count < (long)(sizeof keys / sizeof keys[0]))
            keys[count++] = key;
        else
            complete = false;
    }
    // False is a firm answer, true only means the dictionary must be asked. Comparing pointers is
    // enough because symbols are interned. An entry put into the dictionary after the keys were
    // read has to be added here too, or it would be reported as absent.
    bool maybe(t_symbol* key) const
    {
        if (!complete)
            return true;
        for (long i = 0; i < count; i++)
            if (keys[i] == key)
                return true;
        return false;
    }
};

void boxkeys_add_entry(t_dictionary_entry* e, void* arg)
{
    static_cast<BoxKeys*>(arg)->add(dictionary_entry_getkey(e));
}

void boxkeys_read(BoxKeys& k, t_dictionary* d)
{
    dictionary_funall(d, (method)boxkeys_add_entry, &k);
}

// Sets a box attribute from the dictionary's value, else from the class
// prototype's (the caller has it at hand), as dictionary_getattribute does.
// A name the keys know to be absent goes straight to the prototype.
void apply(t_dictionary* d, const BoxKeys* k, t_dictionary* prototype, t_jbox* b,
                 t_symbol* s)
{
    // Most of the names are in neither, and then the attribute need not be
    // looked up at all.
    if (k && !k->maybe(s) && !(prototype && dictionary_hasentry(prototype, s)))
        return;
    // Reached when either source may have the name. A box class without such an attribute is
    // passed over silently.
    t_object* attr = object_attr_get(b, s);
    if (!attr)
        return;
    // The dictionary is tried first and the prototype only if that fails, since a zero result
    // means found. With hidden 1 saved and hidden 0 in the prototype, 1 is set. If neither has a
    // value, the attribute keeps what jbox_new gave it.
    long ac = 0;
    t_atom* av = nullptr;
    if (((!k || k->maybe(s)) && !dictionary_getatoms(d, s, &ac, &av)) ||
        (prototype && !dictionary_getatoms(prototype, s, &ac, &av)))
        object_attr_setvalueof_found(b, attr, s, ac, av);
}
}  // namespace

// ---- construction ----

extern "C" KIV_API t_kiv_err jbox_new(t_jbox* b, long flags, long argc, t_atom* argv)
{
    if (!b)
        return -1;
    // Put back near the end, so objects made during construction, such as the text field, do not
    // remain recorded as the newest one.
    t_object* newest = g_kiv_newest;

    // Clears from the patcher member to the end of t_jbox. The object header before it stays, as
    // do the fields a box class keeps beyond sizeof(t_jbox). It also makes b->patcher null until
    // the arguments are accepted, which jbox_free uses to recognise a construction that failed.
    memset((char*)b + offsetof(t_jbox, patcher), 0, sizeof(t_jbox) - offsetof(t_jbox, patcher));

    t_class* c = object_class(b);
    t_dictionary* d = nullptr;
    t_object* patcher = nullptr;
    // There are two calling forms. Classes with this flag pass a dictionary that carries the
    // patcher under "#P"; others pass the patcher as the first atom, with an optional dictionary
    // after it.
    if (c->c_flags & CLASS_FLAG_NEWDICTIONARY) {
        d = argc > 0 ? object_dictionaryarg(argc, argv) : nullptr;
        if (!d || dictionary_getobject(d, S("#P"), &patcher) || !patcher) {
            object_error((t_object*)b, "no patcher in box dictionary constructor");
            return -1;
        }
    } else {
        patcher = argc > 0 && atom_gettype(argv) == A_OBJ ? (t_object*)atom_getobj(argv) : nullptr;
        if (!patcher) {
            object_error((t_object*)b, "no patcher in box dictionary constructor");
            return -1;
        }
        if (argc >= 2)
            d = object_dictionaryarg(argc - 1, argv + 1);
        // d then is the class prototype itself. The code below compares d with prototype wherever
        // a saved value must be told from a class default.
        if (!d)
            d = dictionary_prototypefromclass(c);
    }
    // Everything below reads the patcher's record.
    if (!jpatcher_is_patcher(patcher)) {
        object_error((t_object*)b, "no patcher in box dictionary constructor");
        return -1;
    }

    // The box is stored as its own "#B". jbox_get_boxpath looks up that key to get from an object
    // to its box, and this makes the lookup work on the box as well.
    object_obex_store(b, S("#B"), (t_object*)b);
    // No error return follows this point, so a non-null patcher means the box gets counted below,
    // and jbox_free subtracts only such boxes.
    b->patcher = patcher;
    t_jpatcher* p = P(b);
    b->varname = S("");
    // The patcher's defaults go in before the dictionary is read, so that a saved or class value
    // can replace them.
    b->fontname = p->default_fontname ? p->default_fontname : S("");
    b->fontsize = p->default_fontsize;
    b->fontface = (char)p->default_fontface;
    b->color.red = b->color.green = b->color.blue = b->color.alpha = 1;
    b->hidden = p->hidenew ? 1 : 0;
    // A class that has a "nextfocus" attribute gets this even when the flag is not passed.
    b->canhilite = (flags & JBOX_CANHILITE) || class_attr_get(c, S("nextfocus")) ? 1 : 0;
    b->background = (flags & JBOX_BACKGROUND) ? 1 : 0;
    b->ignoreclick = (flags & JBOX_IGNORECLICK) ? 1 : 0;
    b->drawfirstin = (flags & JBOX_DRAWFIRSTIN) ? 1 : 0;
    b->drawframe = (flags & JBOX_NOFRAME) ? 0 : 1;
    b->growy = (flags & JBOX_GROWY) ? 1 : 0;
    b->growboth = (flags & JBOX_GROWBOTH) ? 1 : 0;
    b->nogrow = (flags & JBOX_NOGROW) ? 1 : 0;
    b->drawinlast = (flags & JBOX_DRAWINLAST) ? 1 : 0;
    b->mousedragdelta = (flags & JBOX_MOUSEDRAGDELTA) ? 1 : 0;
    b->drawiolocked = (flags & JBOX_DRAWIOLOCKED) ? 1 : 0;
    b->paintsbackground = (flags & JBOX_PAINTSBACKGROUND) ? 1 : 0;
    b->inspectbox = (flags & JBOX_INSPECTBOX) ? 1 : 0;
    b->useimagebuffer = 1;
    b->prototypename = S("");
    b->boxstate = JBOX_STATE_FIRSTPAINT;
    if (flags & JBOX_TEXTATOMS)
        b->textatoms = atombuf_new(0, nullptr);

    const char* text = nullptr;
    t_jbox* orderbefore = nullptr;
    t_atom_long orderfront = 0;
    t_symbol* givenid = nullptr;
    t_dictionary* prototype = dictionary_prototypefromclass(c);

    if (d) {
        long pac = 0;
        t_atom* pav = nullptr;
        // One set of arguments serves both the text and the other entries, and is freed once after
        // both are done.
        jbox_patcher_poundargs(patcher, &pac, &pav);

        // A nonzero result is a miss. The text is then looked for in the nested "textfield"
        // dictionary, and stays null if that has none either.
        if (dictionary_getstring(d, S("text"), &text)) {
            text = nullptr;
            t_object* tf = nullptr;
            if (!dictionary_getdictionary(d, S("textfield"), &tf) && tf)
                if (dictionary_getstring((t_dictionary*)tf, S("text"), &text))
                    text = nullptr;
        }
        if (text && b->textatoms) {
            t_symbol* cls = nullptr;
            long tflags = 0;
            // The same flag value is used in jbox_updatetextfield_lock when the atoms are turned
            // back into text. The two have to stay equal, or a box's text would be read under one
            // set of rules and written under another.
            if (!dictionary_getsym(d, S("kivclass"), &cls) && cls == S("newobj")) {
                b->newobjclass = 1;
                tflags = 3;
            }
            // The converter gets the address of the pointer, so it works on a private copy and the
            // pointer is tested again before it is freed. The dictionary's own text remains as
            // written for keep_frozen_text below.
            char* copy = copy_text(text);
            if (copy) {
                atombuf_text_flags(&b->textatoms, &copy, (long)strlen(text), tflags);
                if (copy)
                    sysmem_freeptr(copy);
            }
            if (pac && atombuf_replacepoundargs(b->textatoms, pac, pav))
                keep_frozen_text(b, text);
        }
        if (pac)
            replace_dictionary_args(b, d, pac, pav);
        free_atoms(pav);
        // Read only after replace_dictionary_args, which may have added an entry. From here on,
        // each entry this function puts into d is also added to keys, otherwise apply() would skip
        // it.
        BoxKeys keys;
        boxkeys_read(keys, d);

        // maybe() alone can say yes for an absent key when the list overflowed, so hasentry
        // decides. Without a patching rectangle, a plain "rect" stands in, the dictionary's own
        // before the prototype's, and is stored under the patching name.
        if (!keys.maybe(S("patching_rect")) || !dictionary_hasentry(d, S("patching_rect"))) {
            long ac = 0;
            t_atom* av = nullptr;
            if ((keys.maybe(S("rect")) && !dictionary_getatoms(d, S("rect"), &ac, &av)) ||
                (prototype && !dictionary_getatoms(prototype, S("rect"), &ac, &av))) {
                dictionary_appendatoms(d, S("patching_rect"), ac, av);
                keys.add(S("patching_rect"));
            }
        }

        // The rectangle goes first and the position second, so that a position given on its own
        // overrides the rectangle's origin.
        apply(d, &keys, prototype, b, S("patching_rect"));
        apply(d, &keys, prototype, b, S("patching_position"));
        if (d != prototype && keys.maybe(S("patching_position")) &&
            dictionary_hasentry(d, S("patching_position"))) {
            // The rectangle is applied again with the dictionary's other
            // entries, a class default among them: it must keep a position
            // given on its own, or the box lands at the default's origin.
            t_rect r;
            // For example, a default of 0 0 100 20 with a saved position of 40 60 reads back as 40
            // 60 100 20, and that is what the dictionary carries from here on.
            jbox_getrect(b, S("patching_rect"), &r);
            t_atom ra[4];
            atom_setfloat(ra, r.x);
            atom_setfloat(ra + 1, r.y);
            atom_setfloat(ra + 2, r.width);
            atom_setfloat(ra + 3, r.height);
            dictionary_appendatoms(d, S("patching_rect"), 4, ra);
            if (!keys.maybe(S("patching_rect")))
                keys.add(S("patching_rect"));
        }
        apply(d, &keys, prototype, b, S("presentation"));
        {
            // The rectangle is set only with at least four atoms and a positive width and height,
            // so 10 10 0 20 is ignored. The prototype is consulted only when the dictionary has no
            // such entry, not when its entry has an unusable size.
            long ac = 0;
            t_atom* av = nullptr;
            if (((keys.maybe(S("presentation_rect")) &&
                  !dictionary_getatoms(d, S("presentation_rect"), &ac, &av)) ||
                 (prototype && !dictionary_getatoms(prototype, S("presentation_rect"), &ac, &av))) &&
                ac >= 4 && atom_getfloat(av + 2) > 0 && atom_getfloat(av + 3) > 0)
                jbox_setrect_fromatoms(b, S("presentation_rect"), ac, av);
        }
        static t_symbol* const looks[] = {S("presentation_position"), S("hint"), S("hidden"),
                                          S("fontname"),  S("fontface"), S("fontsize"),
                                          S("color"),     S("varname")};
        for (t_symbol* n : looks) {
            // The class default must not unhide what the patcher hides now;
            // only a saved value does.
            if (p->hidenew && n == S("hidden") &&
                (d == prototype || !keys.maybe(S("hidden")) ||
                 !dictionary_hasentry(d, S("hidden"))))
                continue;
            apply(d, &keys, prototype, b, n);
        }

        // A missing id leaves null, which makes a new one be drawn further down.
        if (dictionary_getsym(d, S("id"), &givenid))
            givenid = nullptr;
        static t_symbol* const manners[] = {S("background"), S("ignoreclick"), S("boxalpha"),
                                            S("annotation"), S("hinttrack")};
        for (t_symbol* n : manners)
            apply(d, &keys, prototype, b, n);

        t_symbol* proto = nullptr;
        if (keys.maybe(S("prototypename")) && !dictionary_getsym(d, S("prototypename"), &proto) &&
            proto)
            b->prototypename = proto;

        t_symbol* before = nullptr;
        if (keys.maybe(S("orderbefore")) && !dictionary_getsym(d, S("orderbefore"), &before) &&
            before)
            orderbefore = (t_jbox*)jpatcher_getboxfromid(patcher, before);
        // Takes the default without a lookup when the key is known to be absent.
        auto deflong = [&](t_symbol* key, t_atom_long* value, t_atom_long def) {
            if (keys.maybe(key))
                dictionary_getdeflong(d, key, value, def);
            else
                *value = def;
        };
        t_atom_long fixwidth = 0, linecount = 1, plinecount = 1;
        deflong(S("orderfront"), &orderfront, 0);
        deflong(S("fixwidth"), &fixwidth, 0);
        deflong(S("linecount"), &linecount, 1);
        deflong(S("presentation_linecount"), &plinecount, 1);
        apply(d, &keys, prototype, b, S("nextfocus"));
        apply(d, &keys, prototype, b, S("prevfocus"));

        t_atom info[3];
        // The three values travel together in one attribute, in this order: fixed width, line
        // count, presentation line count. A box that saved none of them gets 0 1 1.
        atom_setlong(info, fixwidth);
        atom_setlong(info + 1, linecount);
        atom_setlong(info + 2, plinecount);
        if (t_object* attr = attribute_new("boxtextinfo", S("long"), 0x300, nullptr, nullptr)) {
            // Nonzero means the attribute was not adopted by the box, so it is still this
            // function's to free.
            if (object_addattr(b, attr))
                object_free(attr);
            else
                object_attr_setvalueof(b, S("boxtextinfo"), 3, info);
        }
    }

    // A saved id is kept only if no box of this patcher has it. Pasting a box "obj-3" beside an
    // existing "obj-3" gives the newcomer a new id, and the change is reported to the patcher. The
    // box is not linked yet, so the lookup cannot find the box itself.
    if (!givenid || jpatcher_getboxfromid(patcher, givenid)) {
        b->id = jpatcher_newobjid(patcher);
        if (givenid)
            jpatcher_appendnamechange(patcher, givenid, b->id);
    } else {
        b->id = givenid;
    }

    if (d) {
        jbox_getinstanceattributes(b, d);
        jbox_markfrozenattributes(b, d);
        jbox_cacheattrattributes(b, d);
    }

    if (flags & JBOX_TEXTFIELD) {
        t_atom a;
        atom_setobj(&a, (t_object*)b);
        b->textfield = (t_object*)object_new_typed(S("nobox"), S("textfield"), 1, &a);
        // The key list has gone out of scope, so null makes apply() ask the dictionary itself.
        if (d)
            apply(d, nullptr, prototype, b, S("textjustification"));
        // When there are text atoms the field is filled from them, because they have their
        // #-arguments replaced already. The text as saved is used only for classes that keep no
        // atoms.
        if (b->textatoms)
            jbox_updatetextfield_lock(b, 0, nullptr);
        else if (text && *text)
            jbox_settext(b, text);
        if (d)
            apply(d, nullptr, prototype, b, S("textcolor"));
    }

    // Linking waits until the id is settled and comes before any reordering, which moves a box
    // already in the list.
    jpatcher_linkbox(patcher, (t_object*)b);
    // A box to stand before takes precedence over a request for the front.
    if (orderbefore && orderbefore != b)
        linklist_movebeforeobjptr(p->boxlist, b, orderbefore);
    else if (orderfront) {
        // The front of the stacking order is the end of the box list; a
        // background box goes only to the front of the background boxes.
        linklist_chuckobject(p->boxlist, b);
        // The box is out of the list while the others are counted, so bg is the number of other
        // background boxes. With three of them followed by five ordinary boxes it goes in at index
        // 3, just between the groups. This relies on background boxes standing first in the list.
        if (b->background) {
            long n = (long)linklist_getsize(p->boxlist), bg = 0;
            for (long i = 0; i < n; i++) {
                t_jbox* o = (t_jbox*)linklist_getindex(p->boxlist, i);
                if (o && o->background)
                    bg++;
            }
            linklist_insertindex(p->boxlist, b, bg);
        } else {
            linklist_append(p->boxlist, b);
        }
    }

    g_kiv_newest = newest;

    t_symbol* cls = c->c_sym;
    // Boxes of these three classes are not registered and not attached to themselves.
    if (cls != S("newobj") && cls != S("message") && cls != S("comment")) {
        object_register(S("box"), symbol_unique(), b);
        // Attached to itself, the box receives its own notifications in jbox_notify, which ignores
        // every other sender.
        if (c->c_flags & CLASS_FLAG_NEWDICTIONARY)
            object_attach_byptr(b, b);
    }

    s_instances++;
    kivdebug_setformat(S("jbox_instances"), "x", s_instances);
    if (kiv_debugsetting()) {
        s_bytes += (long)c->c_size;
        kivdebug_setformat(S("jbox_bytecount"), "x", s_bytes);
    }
    return 0;
}

// Completes what jbox_new began. Pending attributes, inlets and outlets and the text field are
// dealt with before the views hear of the new box. The ready bit goes on last, so anything run by
// that notification still sees the box as not ready.
extern "C" KIV_API void jbox_ready(t_jbox* b)
{
    if (!b)
        return;
    jbox_process_frozen_pendingattrs(b);
    jbox_getattrattributes(b);
    jbox_io(b);
    if (b->textfield)
        textfield_setready(b->textfield, 1);
    object_obex_autostimulate_set(b, 1);
    jbox_notifyviews(b, S("newobject"));
    // The symbol's thing serves as a global slot for the latest box. jbox_free empties it if it
    // still points to the box being freed.
    S("g_kiv_newest_box")->thing = (t_object*)b;
    b->boxstate |= JBOX_STATE_READY;
}

// Also accepts a box whose jbox_new failed: its patcher is null, so the views, the list and the
// counters are left out. Pointers are cleared as they are freed, so later steps find null instead
// of a dead object.
extern "C" KIV_API void jbox_free(t_jbox* b)
{
    if (!b)
        return;
    // Its outlets may wait to be sorted, and go with it.
    jbox_sort_flush();
    // The views are told before the unlinking, while the box is still in the patcher's list. The
    // message travels through b->patcher, so that has to stay set until here.
    if (b->patcher) {
        jbox_notifyviews(b, S("free"));
        jpatcher_unlinkbox(b->patcher, (t_object*)b);
    }
    if (S("g_kiv_newest_box")->thing == (t_object*)b)
        S("g_kiv_newest_box")->thing = nullptr;
    // The attribute goes before the string it points to, so it never holds a freed object. The
    // pointer is fetched first because it cannot be reached once the attribute is gone.
    if (t_object* str = frozen_text_object(b)) {
        object_deleteattr(b, S("frozen_text"));
        object_free(str);
    }
    if (b->textfield) {
        object_free(b->textfield);
        b->textfield = nullptr;
    }
    if (b->textatoms) {
        atombuf_free(b->textatoms);
        b->textatoms = nullptr;
    }
    if (b->annotation) {
        sysmem_freeptr(b->annotation);
        b->annotation = nullptr;
    }
    if (b->hint) {
        sysmem_freeptr(b->hint);
        b->hint = nullptr;
    }
    jbox_forget_io(b);
    // A box whose construction failed was never counted.
    if (!b->patcher)
        return;
    // Cleared last, after which jbox_notifyviews, jbox_redraw and the other calls that need a
    // patcher do nothing for this box.
    b->patcher = nullptr;
    s_instances--;
    kivdebug_setformat(S("jbox_instances"), "x", s_instances);
    if (kiv_debugsetting()) {
        t_class* c = object_class(b);
        s_bytes -= c ? (long)c->c_size : 0;
        kivdebug_setformat(S("jbox_bytecount"), "x", s_bytes);
    }
}

extern "C" KIV_API void* jbox_notify(t_jbox* b, t_symbol* s, t_symbol* msg, void* sender,
                                     void* data)
{
    (void)s;
    if (!b || sender != b)
        return nullptr;
    if (msg == S("attr_modified")) {
        t_object* attr = (t_object*)data;
        // For a modified attribute, data is the attribute object. Only one that carries a nonzero
        // "paint" of its own causes a redraw, so other attributes can change without any drawing.
        if (attr && object_attr_get(attr, S("paint")) && object_attr_getlong(attr, S("paint")))
            jbox_redraw(b);
    } else if (msg == S("free")) {
        jbox_notifyviews(b, S("free"));
    }
    return nullptr;
}

// The one route from a box to its views. It is silent before the patcher is stored and after
// jbox_free has cleared it.
extern "C" void jbox_notifyviews(t_jbox* b, t_symbol* msg)
{
    if (b && b->patcher)
        jpatcher_boxnotify(b->patcher, (t_object*)b, msg);
}

// ---- redraw ----

extern "C" long jpatcher_hasvisibleview(t_object* patcher)
{
    // Climbs out of nested bpatchers to the patcher that holds them, and examines that one's
    // views, since their content is drawn inside it. With a bpatcher inside a bpatcher that takes
    // two steps. Any other kind of enclosing box stops the climb, and the patcher's own views
    // decide.
    t_object* p = patcher;
    while (t_jbox* box = enclosing_box_of(p)) {
        if (object_classname(box) != S("bpatcher"))
            break;
        p = box->patcher;
    }
    if (!p || !jpatcher_is_patcher(p))
        return 0;
    t_linklist* views = ((t_jpatcher*)p)->viewlist;
    if (!views)
        return 0;
    long n = (long)linklist_getsize(views);
    for (long i = 0; i < n; i++)
        if (patcherview_isvisible((t_object*)linklist_getindex(views, i)))
            return 1;
    return 0;
}

// Draws nothing itself. It notes the mode and sets the patcher's qelem, so several requests made
// before the queue runs are served by one pass. Without a visible view the mode is still noted,
// but nothing is scheduled.
extern "C" void jbox_redraw_imp(t_jbox* b, long mode)
{
    if (!b)
        return;
    b->redrawmode = (char)mode;
    if (b->patcher && jpatcher_hasvisibleview(b->patcher))
        if (void* q = P(b)->redrawqelem)
            qelem_set(q);
}

extern "C" KIV_API void jbox_redraw(t_jbox* b) { jbox_redraw_imp(b, 2); }
extern "C" KIV_API void jbox_redrawcontents(t_jbox* b) { jbox_redraw_imp(b, 1); }

extern "C" void jbox_redrawifpeer(t_jbox* b, t_symbol* classname)
{
    if (b && object_classname(b) == classname)
        jbox_redraw(b);
}

// Asks for a redraw of the other boxes of the same class in this patcher, leaving out b itself. A
// patcher that is being freed is left alone. The length can be read once because a redraw request
// does not change the list.
extern "C" void jbox_redrawpeers(t_jbox* b)
{
    if (!b || !b->patcher || P(b)->freeing || !P(b)->boxlist)
        return;
    t_symbol* cls = object_classname(b);
    t_linklist* list = P(b)->boxlist;
    long n = (long)linklist_getsize(list);
    for (long i = 0; i < n; i++) {
        t_jbox* other = (t_jbox*)linklist_getindex(list, i);
        if (other && other != b)
            jbox_redrawifpeer(other, cls);
    }
}

// ---- text ----

extern "C" void jbox_settext(t_jbox* b, const char* text)
{
    // Changes the field only and leaves textatoms as they are. Null counts as empty text. The
    // opposite direction, from atoms to field, is jbox_updatetextfield_lock.
    if (!b || !b->textfield)
        return;
    textfield_settext((t_textfield*)b->textfield, text ? text : "");
    if (b->useimagebuffer)
        jbox_redraw(b);
}

// Rebuilds the field's text from the atoms. With lock zero the atoms are read without protection,
// so the caller must be sure nothing changes them meanwhile. Otherwise the given mutex is used, or
// the timer critical region of the box's scheduler when there is none. The lock covers the
// conversion only and is released before the field is touched.
extern "C" void jbox_updatetextfield_lock(t_jbox* b, long lock, void* mutex)
{
    if (!b || !b->textatoms)
        return;
    t_handle h = sysmem_newhandle(0);
    if (!h)
        return;
    long size = 0;
    long flags = b->newobjclass ? 3 : 0;
    if (lock) {
        if (mutex) {
            systhread_mutex_lock((t_systhread_mutex)mutex);
            atombuf_totext_flags(b->textatoms, h, &size, flags);
            systhread_mutex_unlock((t_systhread_mutex)mutex);
        } else {
            t_object* sched = scheduler_fromobject((t_object*)b);
            t_critical region = sched ? scheduler_get_timer_critical(sched) : KIV_CRITICAL_DEFAULT;
            critical_enter(region);
            atombuf_totext_flags(b->textatoms, h, &size, flags);
            critical_exit(region);
        }
    } else {
        atombuf_totext_flags(b->textatoms, h, &size, flags);
    }
    // The converter's handle holds exactly the text; terminate a copy.
    std::string s(*h ? *h : "", *h ? (size_t)size : 0);
    size_t nul = s.find('\0');
    if (nul != std::string::npos)
        s.resize(nul);
    // The string holds its own copy by now, so the handle can go before the field is set.
    sysmem_freehandle(h);
    jbox_settext(b, s.c_str());
}

extern "C" KIV_API void jbox_updatetextfield(t_jbox* b) { jbox_updatetextfield_lock(b, 0, nullptr); }

extern "C" KIV_API void jbox_updatetextfield_safe(t_jbox* b, long lock)
{
    jbox_updatetextfield_lock(b, lock, nullptr);
}

extern "C" KIV_API void jbox_updatetextfield_lockmutex(t_jbox* b, void* mutex)
{
    jbox_updatetextfield_lock(b, 1, mutex);
}

// ---- messages ----

extern "C" t_kiv_err jbox_message(t_jbox* b, t_symbol* s, long argc, t_atom* argv)
{
    (void)s;
    // The first argument is the message name and the rest are its arguments, so "set 5 7" sends
    // set with the two atoms 5 and 7. Without a leading symbol the error is returned and nothing
    // is sent.
    t_symbol* sel = nullptr;
    if (t_kiv_err err = atom_arg_getsym(&sel, 0, argc, argv))
        return err;
    if (!b || !b->firstin)
        return 0;
    typedmess(b->firstin, sel, (short)(argc - 1), argv + 1);
    return 0;
}

extern "C" void jbox_help(t_jbox* b, t_symbol*, long, t_atom*)
{
    object_openhelp(jbox_getobject(b));
}

extern "C" void jbox_reference(t_jbox* b, t_symbol*, long, t_atom*)
{
    object_openrefpage(jbox_getobject(b));
}

extern "C" void jbox_openquery(t_jbox* b, t_symbol*, long, t_atom*)
{
    object_openquery(jbox_getobject(b));
}

// The answer goes into rv, null when there is none, and the return code is 0 either way. Without
// arguments the index is 0. A box that is its own object is excluded, so the request is not sent
// back to the box it came from.
extern "C" t_kiv_err jbox_subpatcher(t_jbox* b, t_symbol*, long argc, t_atom* argv, t_atom* rv)
{
    t_object* sub = nullptr;
    if (b && b->firstin && b->firstin != (t_object*)b) {
        long index = argc > 0 ? (long)atom_getlong(argv) : 0;
        if (method m = zgetfn(b->firstin, S("subpatcher")))
            sub = (t_object*)((void* (*)(t_object*, long, void*))m)(b->firstin, index, nullptr);
    }
    if (rv)
        atom_setobj(rv, sub);
    return 0;
}

// Puts 1 or 0 into rv. A box with no object, or an argument that is not a symbol, counts as not
// understood and is no error.
extern "C" t_kiv_err jbox_understands(t_jbox* b, t_symbol*, long argc, t_atom* argv, t_atom* rv)
{
    long yes = 0;
    if (b && b->firstin && argc > 0 && argv && atom_gettype(argv) == A_SYM)
        yes = zgetfn(b->firstin, atom_getsym(argv)) ? 1 : 0;
    if (rv)
        atom_setlong(rv, yes);
    return 0;
}

extern "C" void jbox_bpupdate(t_jbox* b, void* arg)
{
    if (b && b->firstin)
        if (method m = zgetfn(b->firstin, S("pupdate")))
            ((void (*)(t_object*, void*))m)(b->firstin, arg);
}

extern "C" void jbox_dump(t_jbox* b)
{
    if (!b)
        return;
    post("jbox: varname=[%s] kivclass=[%s] background=[%d]", b->varname ? b->varname->name : "",
         jbox_getclassname(b)->name, (int)b->background);
}

// ---- accessors ----

extern "C" t_object* jbox_getobject(t_jbox* b)
{
    // The object inside the box, or the box itself when it holds none. Callers can therefore treat
    // both kinds alike, and get null only for a null box.
    if (!b)
        return nullptr;
    return b->firstin ? b->firstin : (t_object*)b;
}

// Never returns null, which is why callers such as jbox_dump read the name without a test.
extern "C" t_symbol* jbox_getclassname(t_jbox* b)
{
    t_object* o = jbox_getobject(b);
    t_symbol* s = o ? object_classname(o) : nullptr;
    return s ? s : S("");
}

extern "C" t_symbol* jbox_getclassfilename(t_jbox* b)
{
    t_object* o = jbox_getobject(b);
    t_class* c = o ? object_class(o) : nullptr;
    return c && c->c_filename ? c->c_filename : S("");
}

extern "C" long jbox_get_bogus(t_jbox* b) { return b ? b->bogus : 0; }

extern "C" void jbox_get_boguscolor(t_jbox* b, t_jrgba* color)
{
    (void)b;
    if (color)
        jpatcher_get_boguscolor(color);
}

extern "C" t_symbol* jbox_getdescription(t_jbox* b)
{
    if (!b)
        return S("");
    t_object* o = jbox_getobject(b);
    t_symbol* name = jbox_getclassname(b);
    // When the class name stands for more than one object, a narrower name is sought. A helpname
    // method is preferred, and the first atom of the text is tried only if the object has no such
    // method. The text "foo 12" gives foo, while "12 foo" leaves the class name because its first
    // atom is not a symbol.
    if (nametab_objectcount(name->name) > 1) {
        char buf[256] = "";
        if (method m = zgetfn(o, S("helpname"))) {
            ((void (*)(t_object*, char*))m)(o, buf);
            if (buf[0])
                name = gensym(buf);
        } else if (b->textatoms && atombuf_count(b->textatoms) > 0) {
            t_atom first;
            if (!atombuf_firstatom(b->textatoms, &first) && atom_gettype(&first) == A_SYM)
                name = atom_getsym(&first);
        }
    }
    if (name == S("jpatcher") && jpatcher_is_patcher(o)) {
        t_jpatcher* p = (t_jpatcher*)o;
        std::string d = object_classname(b) == S("bpatcher") ? "bpatcher - " : "patcher - ";
        // A file name wins over the patcher's own name. A patcher with the file name synth is
        // described as "patcher - synth", or "bpatcher - synth" when shown in a bpatcher.
        t_symbol* fn = p->filename && p->filename != S("") ? p->filename : p->name;
        d += fn ? fn->name : "";
        return gensym(d.c_str());
    }
    if (name == S("jbogus")) {
        char buf[256] = "";
        // The buffer starts empty, so an object without the method, or one that writes nothing,
        // falls back to the class name.
        if (method m = zgetfn(o, S("helpname")))
            ((void (*)(t_object*, char*))m)(o, buf);
        return gensym(buf[0] ? buf : "jbogus");
    }
    return name;
}

extern "C" void jbox_get_helpname_for_namespace(t_jbox* b, t_symbol* name_space, char* buf,
                                                long size)
{
    if (!b || !buf || size <= 0)
        return;
    buf[0] = 0;
    t_object* o = jbox_getobject(b);
    auto copy = [&](const char* s, size_t n) {
        // Cuts to size - 1 characters to leave room for the terminator: with size 8, "metronome"
        // becomes "metrono". The buffer was emptied before this, so it ends up terminated even if
        // no name is found.
        size_t m = n < (size_t)size - 1 ? n : (size_t)size - 1;
        memcpy(buf, s, m);
        buf[m] = 0;
    };
    if (name_space == S("box")) {
        t_symbol* cls = object_classname(o);
        // A patcher that answers helpname supplies the name itself. Other objects, and patchers
        // without the method, go by the box's description attribute.
        if (cls == S("jpatcher")) {
            if (method m = zgetfn(o, S("helpname"))) {
                char tmp[256] = "";
                ((void (*)(t_object*, char*))m)(o, tmp);
                copy(tmp, strlen(tmp));
                return;
            }
        }
        t_symbol* d = object_attr_getsym(b, S("description"));
        if (d)
            copy(d->name, strlen(d->name));
        return;
    }
    if (b->textfield) {
        const char* text = textfield_getptr((t_textfield*)b->textfield);
        if (!text)
            text = "";
        // Outside the box namespace the first word of the text is the name, so "metro 500" gives
        // "metro". Text that starts with a blank gives an empty name.
        size_t n = strcspn(text, " \t\r\n");
        copy(text, n);
        return;
    }
    t_symbol* cls = object_classname(o);
    if (cls)
        copy(cls->name, strlen(cls->name));
}

extern "C" void jbox_swapme(t_jbox* b, t_object* newobject)
{
    if (!b || !newobject || !b->patcher)
        return;
    t_atom av[2];
    atom_setobj(av, newobject);
    atom_setobj(av + 1, (t_object*)b);
    typedmess(b->patcher, S("replace"), 2, av);
}

extern "C" KIV_API void jbox_grabfocus(t_jbox* b)
{
    if (b && b->patcher) {
        t_atom a;
        atom_setobj(&a, (t_object*)b);
        typedmess(b->patcher, S("grabfocus"), 1, &a);
    }
}

extern "C" KIV_API void jbox_hide_caption(t_jbox* b) { jbox_notifyviews(b, S("hidecaption")); }
extern "C" KIV_API void jbox_show_caption(t_jbox* b) { jbox_notifyviews(b, S("showcaption")); }

extern "C" t_symbol* jbox_uniqueboxname(t_jbox* b)
{
    if (!b || !b->patcher)
        return S("");
    return jpatcher_uniqueboxname(b->patcher, jbox_getclassname(b));
}

// True only for a newobj box that has a text field with no characters at all. A field holding just
// a space is not empty.
extern "C" long jbox_is_empty_newobj(t_jbox* b)
{
    if (!b || object_classname(b) != S("newobj") || !b->textfield)
        return 0;
    const char* text = textfield_getptr((t_textfield*)b->textfield);
    return !text || !*text;
}

// Keeps names unique within the patcher by numbering a name that is taken. A null name means no
// name, and the empty name skips the search because any number of boxes may be unnamed.
extern "C" void jbox_setname(t_jbox* b, t_symbol* name)
{
    if (!b)
        return;
    if (!name)
        name = S("");
    if (name == b->varname)
        return;
    t_symbol* candidate = name;
    if (name != S("") && b->patcher) {
        long n = 1;
        // If "gain" is taken, "gain[1]" is tried, then "gain[2]", since the old number is cut off
        // before the next is added. A requested "gain[5]" that is taken starts over at "gain[1]".
        // If the search arrives at a name this box already holds, the box keeps it and nobody is
        // notified.
        while (t_object* holder = jpatcher_getnamedbox(b->patcher, candidate)) {
            if (holder == (t_object*)b)
                return;
            std::string text = candidate->name;
            size_t open = text.rfind('[');
            if (open != std::string::npos && !text.empty() && text.back() == ']')
                text.resize(open);
            char num[32];
            snprintf(num, sizeof num, "[%ld]", n++);
            candidate = gensym((text + num).c_str());
        }
        // Reported so that the patcher knows the requested name ended up as another one.
        if (candidate != name)
            jpatcher_appendnamechange(b->patcher, name, candidate);
    }
    // The unset message goes out while varname still holds the old name, and the set message once
    // the new one is in place, so a receiver can read the name concerned from the box both times.
    if (b->varname && b->varname != S(""))
        jbox_notifyviews(b, S("varname_unset"));
    b->varname = candidate;
    jbox_notifyviews(b, S("varname_set"));
}

extern "C" void jbox_setignoreclick(t_jbox* b, long value)
{
    if (!b)
        return;
    long old = b->ignoreclick;
    b->ignoreclick = (char)value;
    jbox_notifyviews(b, S("ignoreclick"));
    // The annotation's "disabled" mark follows the value. It is left out when the value was zero
    // and stays zero, so a box that never ignored clicks does not gain the mark. Going from 1 to 0
    // does update it.
    if (old || value) {
        t_atom a;
        atom_setlong(&a, value);
        if (object_attr_attr_get((t_object*)b, S("annotation"), S("disabled")))
            object_attr_attr_setvalueof((t_object*)b, S("annotation"), S("disabled"), 1, &a);
        else
            object_attr_addattr_atoms((t_object*)b, "annotation", "disabled", "long", 0, 1, &a);
    }
}

extern "C" void jbox_sethidden(t_jbox* b, long value)
{
    if (!b)
        return;
    b->hidden = value ? 1 : 0;
    jbox_notifyviews(b, S("hidden"));
}

extern "C" void jbox_setopaque(t_jbox* b, long value)
{
    if (!b)
        return;
    b->opaque = value ? 1 : 0;
    jbox_notifyviews(b, S("opaque"));
}

extern "C" void jbox_setuseimagebuffer(t_jbox* b, long value)
{
    if (!b)
        return;
    b->useimagebuffer = value ? 1 : 0;
    jbox_notifyviews(b, S("useimagebuffer"));
}

namespace {

// The old name is removed first, so an empty or missing argument clears the entry. focus_get reads
// a missing entry as the empty symbol.
t_kiv_err focus_set(t_jbox* b, const char* key, long argc, t_atom* argv)
{
    if (!b)
        return -1;
    object_obex_chuck(b, gensym(key));
    t_symbol* s = argc > 0 && argv ? atom_getsym(argv) : S("");
    if (s && s != S(""))
        object_obex_storesym(b, gensym(key), s);
    return 0;
}

t_kiv_err focus_get(t_jbox* b, const char* key, long* argc, t_atom** argv)
{
    if (!b || !argc || !argv)
        return -1;
    t_symbol* s = nullptr;
    if (object_obex_lookupsym(b, gensym(key), &s) || !s)
        s = S("");
    // An array with room for one atom is reused. Otherwise count and pointer are both reset, which
    // asks atom_alloc_array for a new one that the caller must free.
    if (*argc < 1 || !*argv) {
        *argc = 0;
        *argv = nullptr;
    }
    if (t_kiv_err err = atom_alloc_array(1, argc, argv, nullptr))
        return err;
    *argc = 1;
    atom_setsym(*argv, s);
    return 0;
}

}  // namespace

extern "C" t_kiv_err jbox_attrsetnextfocus(t_jbox* b, t_object*, long argc, t_atom* argv)
{
    return focus_set(b, "nextfocus", argc, argv);
}

extern "C" t_kiv_err jbox_attrsetprevfocus(t_jbox* b, t_object*, long argc, t_atom* argv)
{
    return focus_set(b, "prevfocus", argc, argv);
}

extern "C" t_kiv_err jbox_attrgetnextfocus(t_jbox* b, t_object*, long* argc, t_atom** argv)
{
    return focus_get(b, "nextfocus", argc, argv);
}

extern "C" t_kiv_err jbox_attrgetprevfocus(t_jbox* b, t_object*, long* argc, t_atom** argv)
{
    return focus_get(b, "prevfocus", argc, argv);
}

// Follows the order of the box list, which is the stacking order. A dir of 0 counts as forward.
extern "C" t_object* jbox_nextbox(t_jbox* b, long dir)
{
    if (!b || !b->patcher || !P(b)->boxlist)
        return nullptr;
    void* other = nullptr;
    if (dir >= 0)
        linklist_next(P(b)->boxlist, b, &other);
    else
        linklist_prev(P(b)->boxlist, b, &other);
    return (t_object*)other;
}

extern "C" double jbox_jinlet_x(t_jbox* b)
{
    t_object* owner = nullptr;
    // The first inlet may be the object itself and not an inlet record. It is compared before the
    // cast, because reading i_owner from an object would yield unrelated memory. With no inlet or
    // no box for the owner the result is 0.
    if (void* in = jbox_getinlet(b, 0))
        owner = in == (void*)b->firstin ? b->firstin : ((t_inlet*)in)->i_owner;
    t_jbox* box = owner ? (t_jbox*)jpatcher_getjboxfromobj(b->patcher, owner) : nullptr;
    return box ? box->patching_rect.x : 0;
}

extern "C" double jbox_joutlet_x(t_jbox* b)
{
    t_object* owner = nullptr;
    if (void* out = jbox_getoutlet(b, 0))
        owner = ((t_outlet*)out)->o_owner;
    t_jbox* box = owner ? (t_jbox*)jpatcher_getjboxfromobj(b->patcher, owner) : nullptr;
    return box ? box->patching_rect.x : 0;
}

extern "C" long jbox_isinlet(t_object* x) { return x && object_classname(x) == S("inlet"); }

// ---- the box path ----

extern "C" KIV_API t_symbol* jbox_get_boxpath(t_jbox* b)
{
    if (!b || !b->id)
        return S("");
    const long kMaxLevels = 1023;
    const size_t kMaxChars = 2047;
    std::string path = b->id->name;
    t_object* patcher = b->patcher;
    for (long level = 0; patcher && level < kMaxLevels; level++) {
        // The path grows from the inside out: a box "obj-5" in the patcher of a box "obj-2" gives
        // "obj-2::obj-5".
        t_jbox* outer = enclosing_box_of(patcher);
        std::string part;
        if (outer) {
            part = outer->id ? outer->id->name : "";
        } else {
            // A patcher with no box around it may still belong to an object that loaded it, and
            // the climb goes on from that object's box. If there is none, this is the outermost
            // level.
            t_object* assoc = (t_object*)object_method(patcher, S("getassoc"));
            t_object* box = nullptr;
            if (!assoc || object_obex_lookup(assoc, S("#B"), &box) || !box)
                break;
            outer = (t_jbox*)box;
            part = outer->id ? outer->id->name : "";
            // An object that holds several patchers tells which one this is, and the index is
            // added to its id: index 3 in "obj-7" gives "obj-7.3". An index of 0, or no getindex
            // method, adds nothing.
            long n = 0;
            if (t_object* obj = jbox_getobject(outer))
                if (zgetfn(obj, S("getindex")))
                    n = (long)(t_ptr_int)object_method(obj, S("getindex"), patcher);
            if (n > 0)
                part += "." + std::to_string(n);
        }
        // Longer paths are cut at the outermost levels that fit.
        if (part.size() + 2 + path.size() > kMaxChars)
            break;
        // The limit counts the two colons: a part of 10 characters still fits before a path of
        // 2035, but not before one of 2036. The inner end of the path is what survives a cut.
        path = part + "::" + path;
        patcher = outer->patcher;
    }
    return gensym(path.c_str());
}
