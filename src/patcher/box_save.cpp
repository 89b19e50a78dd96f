// box_save.cpp: writing a box's entry of the patcher dictionary and reading
// back what the entry holds beyond plain attributes: frozen attributes,
// instance attributes and saved attribute-attributes.

#include <cstring>
#include <string>
#include <vector>

#include "kernel/atombuf_internal.h"
#include "kernel/message_text_internal.h"
#include "kiv/jbox.h"
#include "kiv/kernel.h"
#include "kiv/preferences.h"
#include "kiv/string_object.h"
#include "object/attributes_internal.h"
#include "object/containers_internal.h"
#include "object/dictionary_internal.h"
#include "patcher/box_internal.h"
#include "patcher/literal_symbols.h"
#include "patcher/patcher_internal.h"
#include "patcher/textfield_internal.h"

namespace {

// Turns a box into a dictionary entry and brings the harder parts of that entry back. Writing
// starts in jbox_appendtodictionary, which puts in the class, text and line counts, lets
// jbox_appendattributes add the attributes, and ends with the class's own "jsave" method. Reading
// frozen attributes and attribute-attributes takes two steps: jbox_markfrozenattributes and
// jbox_cacheattrattributes park what the entry holds in the box's obex, then
// jbox_process_frozen_pendingattrs and jbox_getattrattributes apply it and clear it. The second
// step does nothing if the first parked nothing.
t_symbol* S(const char* s) { return gensym(s); }

t_jpatcher* P(t_jbox* b) { return b ? (t_jpatcher*)b->patcher : nullptr; }

// A missing attribute and a missing flag both read as 0, so callers can test marks such as "save"
// or "frozen" without checking first that they exist.
long attr_long(t_object* attr, const char* key)
{
    if (!attr || !object_attr_get(attr, S(key)))
        return 0;
    return (long)object_attr_getlong(attr, S(key));
}

// The names of an attribute table's entries in the order they were added
// (the class's own order), never the slots' order, which follows the
// symbols' addresses and would change the saved bytes from run to run.
std::vector<t_symbol*> table_keys(t_hashtab* table)
{
    std::vector<t_symbol*> out;
    long n = 0;
    t_symbol** keys = nullptr;
    // The call returns 0 on success. The keys are copied so that the array can be freed here; a
    // null table gives an empty list.
    if (table && !hashtab_getkeys_ordered(table, &n, &keys) && keys) {
        out.assign(keys, keys + n);
        sysmem_freeptr(keys);
    }
    return out;
}

// The attributes added to this box alone, apart from those of its class. Null when the box has
// none, which table_keys accepts.
t_hashtab* instance_table(t_jbox* b)
{
    t_object* table = nullptr;
    if (object_obex_lookup(b, KIV_SYM("attributes"), &table))
        return nullptr;
    return (t_hashtab*)table;
}

// The default and frozen rules shared by every pass of the attribute writer.
// Class attributes are chosen by "save"; the instance passes choose theirs
// by mark and pass `chosen`.
void write_attribute(t_jbox* b, t_dictionary* d, t_symbol* name, t_object* attr, bool imprint,
                     std::vector<t_symbol*>* userfrozen, bool chosen = false)
{
    long frozen = attr_long(attr, "frozen");
    long autofrozen = attr_long(attr, "autofrozen");
    long save = chosen || attr_long(attr, "save");
    // Frozen is enough by itself: a frozen attribute is written even when its class does not mark
    // it "save".
    if (!frozen && !save)
        return;
    // A value equal to its default is left out, except when it is frozen or the patcher's imprint
    // is on. With frozen 0, save 1 and imprint off, a default value is skipped; with frozen 1 the
    // same value is written.
    if (!frozen && !imprint && jbox_isdefaultattribute((t_object*)b, name))
        return;
    dictionary_appendattribute_frozen(d, name, name, frozen, (t_object*)b);
    // Autofrozen attributes are written as frozen but not listed, so "frozen_box_attributes" names
    // only the others. A null list means that the caller keeps no such record.
    if (frozen && !autofrozen && userfrozen)
        userfrozen->push_back(name);
}

// A placeholder's value that holds arrays or dictionaries goes into the
// entry as copies the entry owns, so the entry stays whole when the box is
// freed before it (an undo keeps a removed box's entry). False when the
// value holds no objects, or they cannot be copied: it is written as usual.
bool append_copied_value(t_jbox* b, t_dictionary* d, t_symbol* name)
{
    long ac = 0;
    t_atom* av = nullptr;
    // The getter can succeed with no atoms, so any array it gave is freed on this way out too.
    if (object_attr_getvalueof((t_object*)b, name, &ac, &av) || ac <= 0 || !av) {
        if (av)
            sysmem_freeptr(av);
        return false;
    }
    t_atomarray* copy = placeholder_copyvalue(ac, av);
    sysmem_freeptr(av);
    if (!copy)
        return false;
    long n = 0;
    t_atom* copied = nullptr;
    atomarray_getatoms(copy, &n, &copied);
    t_kiv_err err;
    // The number of copied atoms decides the shape: one atom is unwrapped from the array, two or
    // more are stored as the array itself.
    if (n == 1) {
        // A lone dictionary or array is the entry's value itself.
        t_atom one = copied[0];
        // The object in `one` must outlive the array that carried it, so the array's flags are
        // cleared before it is freed.
        atomarray_flags(copy, 0);
        object_free(copy);
        err = dictionary_appendatom_flags(d, name, &one, 0);
        // A failed append leaves the copy with this function, which must free it. The caller then
        // gets false and writes the attribute the usual way.
        if (err)
            object_free(one.value.w_obj);
    } else {
        err = dictionary_appendobject_flags(d, name, (t_object*)copy, 0);
        if (err)
            object_free(copy);
    }
    return err == 0;
}

// The text of the atoms as the box shows it.
std::string atoms_text(t_jbox* b)
{
    std::string s;
    t_handle h = sysmem_newhandle(0);
    if (!h)
        return s;
    long size = 0;
    atombuf_totext_flags(b->textatoms, h, &size, b->newobjclass ? 3 : 0);
    if (*h && size > 0)
        s.assign(*h, (size_t)size);
    sysmem_freehandle(h);
    // Cut at the first zero byte, so that a terminator counted in the size does not become part of
    // the text. Four bytes holding "abc" and a zero give a string of length 3.
    size_t nul = s.find('\0');
    if (nul != std::string::npos)
        s.resize(nul);
    return s;
}

// The number of lines the text takes when laid out in the given size, which need not be the size
// the box has now. The callers check beforehand that the box has a text field.
long lines_at(t_jbox* b, double width, double height)
{
    // Layout takes the size by pointer, so it works on local copies; the measured width and height
    // are not used.
    double w = width, h = height, mw = 0, mh = 0;
    long lines = 0;
    textfield_getlayoutinfo((t_textfield*)b->textfield, 1, &w, &h, &lines, &mw, &mh);
    return lines;
}

}  // namespace

// ---- writing ----

extern "C" void jbox_appendtodictionary(t_jbox* b, t_dictionary* d)
{
    if (!b || !d)
        return;
    t_symbol* cls = object_classname(b);
    // A box that stands in for another class is saved under that class's name: a "realclass" that
    // is set and not empty wins over the name of the object's own class.
    if (object_attr_get(b, KIV_SYM("realclass"))) {
        t_symbol* real = object_attr_getsym(b, KIV_SYM("realclass"));
        if (real && real != KIV_SYM(""))
            cls = real;
    }
    dictionary_appendsym(d, KIV_SYM("kivclass"), cls);

    // These four are written whenever they are set, without the "save" and default rules that
    // write_attribute applies.
    if (b->hint)
        dictionary_appendattribute(d, KIV_SYM("hint"), KIV_SYM("hint"), (t_object*)b);
    if (b->annotation)
        dictionary_appendattribute(d, KIV_SYM("annotation"), KIV_SYM("annotation"), (t_object*)b);
    if (b->varname && b->varname != KIV_SYM(""))
        dictionary_appendattribute(d, KIV_SYM("varname"), KIV_SYM("varname"), (t_object*)b);
    if (b->prototypename && b->prototypename != KIV_SYM(""))
        dictionary_appendattribute(d, KIV_SYM("prototypename"), KIV_SYM("prototypename"), (t_object*)b);

    // The atoms take precedence over the text field, whose own text is used further down only for
    // a box without atoms.
    if (b->textatoms) {
        t_object* frozen = object_attr_get(b, KIV_SYM("frozen_text"))
                               ? object_attr_getobj(b, KIV_SYM("frozen_text"))
                               : nullptr;
        // Frozen text is written even when it is empty, while the live text is left out if empty.
        if (frozen && b->patcher && P(b)->save_frozen_text) {
            const char* t = string_getptr((t_string*)frozen);
            dictionary_appendstring(d, KIV_SYM("text"), t ? t : "");
        } else {
            std::string t = atoms_text(b);
            if (!t.empty())
                dictionary_appendstring(d, KIV_SYM("text"), t.c_str());
        }
    }
    // With dontsave set, neither the field's text nor the line counts are written, but text that
    // came from the atoms above stays in the entry.
    if (b->textfield && !((t_textfield*)b->textfield)->dontsave) {
        if (!b->textatoms) {
            const char* t = textfield_getptr((t_textfield*)b->textfield);
            if (t && *t)
                dictionary_appendstring(d, KIV_SYM("text"), t);
        }
        long lines = lines_at(b, b->patching_rect.width, b->patching_rect.height);
        // Only counts above 1 are stored, so an entry without "linecount" did not measure more
        // than one line. The presentation count follows the same rule, and is measured only if
        // that rectangle has a width and a height.
        if (lines > 1)
            dictionary_appendlong(d, KIV_SYM("linecount"), lines);
        if (b->presentation_rect.width > 0 && b->presentation_rect.height > 0) {
            long plines = lines_at(b, b->presentation_rect.width, b->presentation_rect.height);
            if (plines > 1)
                dictionary_appendlong(d, KIV_SYM("presentation_linecount"), plines);
        }
    }

    jbox_appendattributes(b, d);

    // Runs last, so that the class's method finds the common part of the entry already there and
    // can add to it or change it.
    if (method jsave = zgetfn((t_object*)b, KIV_SYM("jsave")))
        ((void (*)(t_jbox*, t_dictionary*))jsave)(b, d);
}

extern "C" void jbox_appendattributes(t_jbox* b, t_dictionary* d)
{
    if (!b || !d)
        return;
    bool imprint = b->patcher && P(b)->imprint;
    // Filled by the class pass and the bogus pass, then written as one list once both are done.
    std::vector<t_symbol*> userfrozen;

    t_class* c = object_class(b);
    for (t_symbol* name : table_keys(c->c_attributes)) {
        t_object* attr = object_attr_get(b, name);
        write_attribute(b, d, name, attr, imprint, &userfrozen);
    }

    t_hashtab* inst = instance_table(b);
    std::vector<t_symbol*> names = table_keys(inst);
    std::vector<t_symbol*> instanceattrs;
    // The marked names are collected first, so that the "instance_attributes" dictionary is made
    // only when it will be needed. The mark is the one that jbox_getinstanceattributes sets on
    // reading.
    for (t_symbol* name : names) {
        t_object* attr = nullptr;
        if (!hashtab_lookup(inst, name, &attr) && attr_long(attr, "instanceattr"))
            instanceattrs.push_back(name);
    }
    if (!instanceattrs.empty()) {
        t_dictionary* sub = dictionary_new_readonly();
        if (sub) {
            for (t_symbol* name : instanceattrs) {
                t_object* attr = nullptr;
                hashtab_lookup(inst, name, &attr);
                // The names go into the sub-dictionary, not the entry itself, and no frozen list
                // is passed: a frozen instance attribute is not named in "frozen_box_attributes".
                write_attribute(b, sub, name, attr, imprint, nullptr, true);
            }
            dictionary_appenddictionary(d, KIV_SYM("instance_attributes"), (t_object*)sub);
        }
    }

    if (b->bogus) {
        for (t_symbol* name : names) {
            t_object* attr = nullptr;
            if (hashtab_lookup(inst, name, &attr) || !attr_long(attr, "bogus"))
                continue;
            // append_copied_value stores its value with flags 0 and so cannot record that it is
            // frozen; frozen attributes go straight to write_attribute. The others go there only
            // when there was nothing to copy or the copy failed.
            if (attr_long(attr, "frozen") || !append_copied_value(b, d, name))
                write_attribute(b, d, name, attr, imprint, &userfrozen, true);
        }
    }

    // The names are stored as symbols in one list, which jbox_markfrozenattributes reads back.
    if (!userfrozen.empty()) {
        std::vector<t_atom> av(userfrozen.size());
        for (size_t i = 0; i < userfrozen.size(); i++)
            atom_setsym(&av[i], userfrozen[i]);
        dictionary_appendatoms(d, KIV_SYM("frozen_box_attributes"), (long)av.size(), av.data());
    }

    jbox_appendparameters(b, d);
    jbox_appendattrattributes(b, d);
}

// Returns 1 if the current value equals the default, else 0. An attribute with "defaultname" is
// judged by defaults_comparevalue, one with only "default" atom by atom. Without either the answer
// is 0, so write_attribute keeps the value.
extern "C" long jbox_isdefaultattribute(t_object* x, t_symbol* name)
{
    t_object* attr = x && name ? object_attr_get(x, name) : nullptr;
    if (!attr)
        return 0;
    if (object_attr_get(attr, KIV_SYM("defaultname")))
        return defaults_comparevalue(x, name) ? 1 : 0;
    if (!object_attr_get(attr, KIV_SYM("default")))
        return 0;
    long dc = 0, vc = 0;
    t_atom *dv = nullptr, *vv = nullptr;
    long same = 0;
    // Lengths must match before any atom is compared: a default of 0 0 1 against a value of 0 0
    // gives 3 and 2 atoms, hence 0. Both arrays are freed below, also when only one of the two
    // calls succeeded.
    if (!object_attr_getvalueof(attr, KIV_SYM("default"), &dc, &dv) &&
        !object_attr_getvalueof(x, name, &vc, &vv) && dc == vc) {
        same = 1;
        for (long i = 0; i < dc && same; i++)
            if (!atom_equal(dv + i, vv + i))
                same = 0;
    }
    if (dv)
        sysmem_freeptr(dv);
    if (vv)
        sysmem_freeptr(vv);
    return same;
}

// Takes out of `d` the entries whose saved value equals the default of the attribute of that name
// on `x`. Keys that `x` has no attribute for stay.
extern "C" void jbox_removedefaultattributes(t_object* x, t_dictionary* d)
{
    if (!x || !d)
        return;
    long n = 0;
    t_symbol** keys = nullptr;
    // The loop walks this separate array of keys, so entries can be deleted from the dictionary on
    // the way.
    if (dictionary_getkeys(d, &n, &keys))
        return;
    for (long i = 0; i < n; i++) {
        t_symbol* key = keys[i];
        if (dictionary_entryisdictionary(d, key)) {
            t_object* attr = object_attr_get(x, key);
            t_object* sub = nullptr;
            if (attr && !dictionary_getdictionary(d, key, &sub) && sub) {
                // An attribute is itself an object with attributes, so a nested dictionary is
                // handled by the same function with the attribute in the place of `x`. If that
                // leaves the nested dictionary empty, its entry goes as well.
                jbox_removedefaultattributes(attr, (t_dictionary*)sub);
                if (dictionary_getentrycount((t_dictionary*)sub) == 0)
                    dictionary_deleteentry(d, key);
            }
        } else if (object_attr_get(x, key)) {
            // Judge the saved value, which may differ from the current one.
            long dc = 0, vc = 0;
            t_atom *dv = nullptr, *vv = nullptr;
            t_object* attr = object_attr_get(x, key);
            bool same = false;
            if (object_attr_get(attr, KIV_SYM("default")) &&
                !object_attr_getvalueof(attr, KIV_SYM("default"), &dc, &dv) &&
                !dictionary_getatoms(d, key, &vc, &vv) && dc == vc) {
                same = true;
                for (long j = 0; j < dc && same; j++)
                    if (!atom_equal(dv + j, vv + j))
                        same = false;
            }
            // Only the default's atoms are freed; those from dictionary_getatoms are left to the
            // dictionary.
            if (dv)
                sysmem_freeptr(dv);
            if (same)
                dictionary_deleteentry(d, key);
        }
    }
    dictionary_freekeys(d, n, keys);
}

extern "C" void jbox_appendparameters(t_jbox* b, t_dictionary* d)
{
    if (!b || !d)
        return;
    // "valueof" depends on its "save" mark alone: unlike in write_attribute, a value equal to its
    // default is still written.
    t_object* attr = object_attr_get(b, KIV_SYM("valueof"));
    if (attr && attr_long(attr, "save"))
        dictionary_appendattribute(d, KIV_SYM("valueof"), KIV_SYM("valueof"), (t_object*)b);
}

extern "C" void jbox_appendobjectattributes(t_object* x, t_dictionary* d, t_symbol* selector,
                                            long frozen, t_symbol* key)
{
    (void)selector;
    if (!x || !d || !key)
        return;
    dictionary_appendattribute_frozen(d, key, key, frozen, x);
}

extern "C" void jbox_appendattrattributes(t_jbox* b, t_dictionary* d)
{
    if (!b || !d)
        return;
    t_dictionary* saved = dictionary_new_readonly();
    if (!saved)
        return;
    std::vector<t_symbol*> names = table_keys(object_class(b)->c_attributes);
    // Names the class also has are passed over, so an attribute that the box holds in its own
    // version is listed once.
    for (t_symbol* name : table_keys(instance_table(b)))
        if (!class_attr_get(object_class(b), name))
            names.push_back(name);
    for (t_symbol* name : names) {
        t_object* attr = object_attr_get(b, name);
        // Two marks are needed: "attr_attr_save" on the attribute, and "save" on each of its
        // attributes that is to be kept.
        if (!attr || !attr_long(attr, "attr_attr_save"))
            continue;
        t_dictionary* sub = dictionary_new_readonly();
        if (!sub)
            continue;
        long n = 0;
        t_symbol** aanames = nullptr;
        if (!object_attr_getnames_ordered(attr, &n, &aanames) && aanames) {
            for (long i = 0; i < n; i++) {
                t_object* aa = object_attr_get(attr, aanames[i]);
                if (aa && attr_long(aa, "save"))
                    jbox_appendobjectattributes(attr, sub, nullptr, 0, aanames[i]);
            }
            sysmem_freeptr(aanames);
        }
        // The sub-dictionary is added even if nothing went into it; the removal of defaults below
        // drops the empty ones.
        dictionary_appenddictionary(saved, name, (t_object*)sub);
    }
    // Defaults are removed after collecting. If the sole saved item is one attribute-attribute
    // with value 1 and default 1, it is deleted, its sub-dictionary is then empty and deleted too,
    // and `saved` ends with no entries, so it is freed instead of written.
    jbox_removedefaultattributes((t_object*)b, saved);
    if (dictionary_getentrycount(saved) > 0)
        dictionary_appenddictionary(d, KIV_SYM("saved_attribute_attributes"), (t_object*)saved);
    else
        object_free(saved);
}

// ---- reading ----

extern "C" void jbox_getinstanceattributes(t_jbox* b, t_dictionary* d)
{
    t_object* sub = nullptr;
    if (!b || !d || dictionary_getdictionary(d, KIV_SYM("instance_attributes"), &sub) || !sub)
        return;
    t_dictionary* ia = (t_dictionary*)sub;
    long n = 0;
    t_symbol** keys = nullptr;
    // Made in the entry's order, they are written back in it.
    if (dictionary_getkeys_ordered(ia, &n, &keys))
        return;
    for (long i = 0; i < n; i++) {
        long ac = 0;
        t_atom* av = nullptr;
        // An entry that gives no atoms is skipped, and no attribute is made for it.
        if (dictionary_getatoms(ia, keys[i], &ac, &av) || ac <= 0)
            continue;
        t_object* attr = attribute_new_atoms(keys[i]->name, KIV_SYM("atom"), 0x300, ac, av);
        if (!attr)
            continue;
        // Nonzero means that the box did not take the attribute, so it still belongs to this
        // function and is freed.
        if (object_addattr(b, attr)) {
            object_free(attr);
            continue;
        }
        // Without this mark jbox_appendattributes would not put the attribute in
        // "instance_attributes" at the next save.
        t_atom one;
        atom_setlong(&one, 1);
        object_attr_addattr_atoms((t_object*)b, keys[i]->name, "instanceattr", "long", 0, 1,
                                  &one);
        // The value is set through the box, once the attribute belongs to it.
        object_attr_setvalueof(b, keys[i], ac, av);
    }
    dictionary_freekeys(ia, n, keys);
}

// Only notes the name; nothing is frozen until jbox_process_frozen_pendingattrs runs. The list is
// made at the first name and kept in the box's obex.
extern "C" void jbox_markattributefrozen(t_jbox* b, t_symbol* name)
{
    if (!b || !name)
        return;
    t_object* list = nullptr;
    if (object_obex_lookup(b, KIV_SYM("frozen_pendingattrs"), &list) || !list) {
        list = (t_object*)linklist_new();
        if (!list)
            return;
        // The names are symbols: the list must not free them.
        linklist_flags((t_linklist*)list, OBJ_FLAG_REF);
        object_obex_store(b, KIV_SYM("frozen_pendingattrs"), list);
    }
    linklist_append((t_linklist*)list, name);
}

extern "C" void jbox_markfrozenattributes(t_jbox* b, t_dictionary* d)
{
    if (!b || !d)
        return;
    long ac = 0;
    t_atom* av = nullptr;
    if (dictionary_getatoms(d, KIV_SYM("frozen_box_attributes"), &ac, &av))
        return;
    // A name may come as a symbol or as a string object; atoms of other types are ignored.
    for (long i = 0; i < ac; i++) {
        t_symbol* name = nullptr;
        if (atom_gettype(av + i) == A_SYM)
            name = atom_getsym(av + i);
        else if (atom_gettype(av + i) == A_OBJ && atom_getobj(av + i) &&
                 object_classname(atom_getobj(av + i)) == KIV_SYM("string"))
            name = S(string_getptr((t_string*)atom_getobj(av + i)));
        if (name)
            jbox_markattributefrozen(b, name);
    }
}

extern "C" void jbox_process_frozen_pendingattrs(t_jbox* b)
{
    t_object* list = nullptr;
    if (!b || object_obex_lookup(b, KIV_SYM("frozen_pendingattrs"), &list) || !list)
        return;
    long n = (long)linklist_getsize((t_linklist*)list);
    for (long i = 0; i < n; i++) {
        t_symbol* name = (t_symbol*)linklist_getindex((t_linklist*)list, i);
        // A name that the box has no attribute for is dropped without notice.
        if (!name || !object_attr_get(b, name))
            continue;
        long ac = 0;
        t_atom* av = nullptr;
        // The value the attribute has at this moment becomes its "freezevalue", so the box's
        // attributes must be set before this function runs.
        bool hasvalue = !object_attr_getvalueof(b, name, &ac, &av) && ac > 0;
        t_atom one;
        atom_setlong(&one, 1);
        // A mark that exists is set, otherwise it is added. A name listed twice therefore does no
        // harm: the first round adds "frozen", the second sets it to 1 again.
        if (object_attr_attr_get((t_object*)b, name, KIV_SYM("frozen")))
            object_attr_attr_setvalueof((t_object*)b, name, KIV_SYM("frozen"), 1, &one);
        else
            object_attr_addattr_atoms((t_object*)b, name->name, "frozen", "char", 0, 1, &one);
        if (hasvalue) {
            if (object_attr_attr_get((t_object*)b, name, KIV_SYM("freezevalue")))
                object_attr_attr_setvalueof((t_object*)b, name, KIV_SYM("freezevalue"), ac, av);
            else
                object_attr_addattr_atoms((t_object*)b, name->name, "freezevalue", "atom", 0, ac,
                                          av);
        }
        if (av)
            sysmem_freeptr(av);
    }
    // Taken out of the obex before it is freed, so the box does not keep a pointer to a freed list
    // and a second call finds nothing to do.
    object_obex_chuck(b, KIV_SYM("frozen_pendingattrs"));
    object_free(list);
}

extern "C" void jbox_cacheattrattributes(t_jbox* b, t_dictionary* d)
{
    t_object* saved = nullptr;
    if (!b || !d || dictionary_getdictionary(d, KIV_SYM("saved_attribute_attributes"), &saved) || !saved)
        return;
    // The arguments are put in below and the result outlives this call, so the work is done on a
    // clone and the caller's dictionary stays as it was.
    t_dictionary* clone = (t_dictionary*)object_clone(saved);
    if (!clone)
        return;
    t_object* valueof = nullptr;
    // Only the "valueof" part has its '#' arguments replaced, with those of the patcher the box is
    // in, and only if there are any.
    if (!dictionary_getdictionary(clone, KIV_SYM("valueof"), &valueof) && valueof && b->patcher) {
        long pac = 0;
        t_atom* pav = nullptr;
        jbox_patcher_poundargs(b->patcher, &pac, &pav);
        if (pac > 0) {
            long n = 0;
            t_symbol** keys = nullptr;
            if (!dictionary_getkeys((t_dictionary*)valueof, &n, &keys)) {
                for (long i = 0; i < n; i++) {
                    long oc = 0;
                    t_atom* ov = nullptr;
                    dictionary_replaceargs((t_dictionary*)valueof, keys[i], pac, pav, '#', 0, &oc,
                                           &ov);
                    if (ov)
                        sysmem_freeptr(ov);
                }
                dictionary_freekeys((t_dictionary*)valueof, n, keys);
            }
        }
        if (pav)
            sysmem_freeptr(pav);
    }
    // Kept here until jbox_getattrattributes applies it, as the attributes it describes may not be
    // there yet.
    object_obex_store(b, KIV_SYM("saved_attribute_attributes"), (t_object*)clone);
}

extern "C" void jbox_getattrattributes(t_jbox* b)
{
    t_object* kept = nullptr;
    if (!b || object_obex_lookup(b, KIV_SYM("saved_attribute_attributes"), &kept) || !kept)
        return;
    t_dictionary* saved = (t_dictionary*)kept;
    long n = 0;
    t_symbol** keys = nullptr;
    if (!dictionary_getkeys_ordered(saved, &n, &keys)) {
        for (long i = 0; i < n; i++) {
            t_object* sub = nullptr;
            if (dictionary_getdictionary(saved, keys[i], &sub) || !sub)
                continue;
            // The attribute is made local to the box before it is changed; otherwise the saved
            // settings would land on the class's attribute, which other boxes share. A nonzero
            // result skips the attribute.
            if (!object_attr_get(b, keys[i]) || object_attr_enforcelocal((t_object*)b, keys[i]))
                continue;
            // Looked up again, because the box may now have an attribute of its own in place of
            // the class's.
            t_object* attr = object_attr_get(b, keys[i]);
            long m = 0;
            t_symbol** aakeys = nullptr;
            if (dictionary_getkeys_ordered((t_dictionary*)sub, &m, &aakeys))
                continue;
            for (long j = 0; j < m; j++)
                dictionary_getattribute((t_dictionary*)sub, aakeys[j], aakeys[j], attr);
            dictionary_freekeys((t_dictionary*)sub, m, aakeys);
        }
        dictionary_freekeys(saved, n, keys);
    }
    // Reached even if the keys could not be read, so the clone is used once and then freed.
    object_obex_chuck(b, KIV_SYM("saved_attribute_attributes"));
    object_free(saved);
}
