// dict_object.cpp: the box class "dict", which holds one named dictionary
// and lets a patch query and edit it, read and write it as JSON or YAML,
// exchange it with kist collections and edit it as text; and the nobox class
// "dictwrap", the same operations with the answer returned.

#include <cstring>
#include <string>

#include "kiv/atomarray.h"
#include "kiv/compat.h"
#include "kiv/dictionary.h"
#include "kiv/fileformats.h"
#include "kiv/json.h"
#include "kiv/jwind.h"
#include "kiv/kernel.h"
#include "kiv/registry.h"
#include "object/dictionary_internal.h"
#include "object/dictobj_internal.h"
#include "object/json_internal.h"
#include "object/object_hooks.h"

namespace {

t_class* s_dictobj_class = nullptr;
t_class* s_dictwrap_class = nullptr;
// Holds the boxes and the wrappers alike, by reference; setvalue walks it to tell the other
// objects that share a name.
t_linklist* s_all_dictobj_instances = nullptr;

constexpr t_fourcc kJson = KIV_FOURCC('J', 'S', 'O', 'N');
constexpr t_fourcc kYaml = KIV_FOURCC('Y', 'A', 'M', 'L');
constexpr size_t kNameBytes = 2048;

t_symbol* sym(const char* s) { return gensym(s); }

bool is_dictionary(t_object* o) { return o && object_classname(o) == sym("dictionary"); }

// What a collection's shared data answers: the number of its rows, each
// handed to fn, or -1 when the collection has another name.
t_atom_long kist_eachrow(t_object* k, t_symbol* name, t_kist_rowfn fn, void* arg)
{
    return (t_atom_long)object_method(k, sym("eachrow"), name, (void*)fn, arg);
}

// Turns an atom into the text of a key: the long 5 gives 5, the float 0.5 gives 0.5. %g keeps six
// significant digits, so 1234567.0 reads 1.23457e+06. Other types, and a symbol atom without a
// symbol, give an empty text.
std::string atom_text(const t_atom* a)
{
    if (a->type == A_SYM && a->value.w_sym)
        return a->value.w_sym->name;
    char text[64];
    if (a->type == A_LONG)
        snprintf_zero(text, sizeof text, "%lld", (long long)a->value.w_long);
    else if (a->type == A_FLOAT)
        snprintf_zero(text, sizeof text, "%g", a->value.w_float);
    else
        text[0] = 0;
    return text;
}

t_symbol* key_symbol(const t_atom* a) { return gensym(atom_text(a).c_str()); }

void notify_modified(t_object* o)
{
    if (o)
        object_notify(o, sym("modified"), nullptr);
}

// The dictionary may be shared by several objects, so its own listeners and those attached to this
// object are told separately.
void notify_both(t_dictobj* x)
{
    notify_modified((t_object*)x->dictionary);
    notify_modified((t_object*)x);
}

// Names the system made: u and nine digits.
bool unique_name(const char* s)
{
    if (strlen(s) != 10 || s[0] != 'u')
        return false;
    for (int i = 1; i < 10; i++)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

// The suffix decides the type when none is asked for; a name without a
// known one becomes a JSON file.
void file_rule(char* name, t_fourcc* type)
{
    const char* dot = strrchr(name, '.');
    const char* suffix = dot ? dot : "";
    bool json = !strcmp(suffix, ".json");
    bool yaml = !strcmp(suffix, ".yaml") || !strcmp(suffix, ".yml");
    size_t len = strlen(name);
    auto append = [&](const char* s) {
        if (len + strlen(s) < kNameBytes)
            strcat(name, s);
    };
    if (*type == kJson) {
        if (!json)
            append(".json");
    } else if (*type == kYaml) {
        if (!yaml)
            append(".yaml");
    } else if (*type == 0) {
        if (yaml) {
            *type = kYaml;
        } else {
            if (!json)
                append(".json");
            *type = kJson;
        }
    }
}

// The first symbol serves as the message name and the others as its arguments: keys a, b, c leave
// as the message a with two arguments. An empty list sends nothing, since there would be no name
// to send.
void send_symbols(void* out, long n, t_symbol** syms)
{
    if (n < 1 || !out)
        return;
    auto* av = (t_atom*)sysmem_newptr(n * (long)sizeof(t_atom));
    if (!av)
        return;
    for (long i = 0; i < n; i++)
        atom_setsym(av + i, syms[i]);
    outlet_anything(out, syms[0], (short)(n - 1), av + 1);
    sysmem_freeptr(av);
}

// Every name registered in "dictionary", sorted; the system's own names only
// when asked for. Freed with sysmem_freeptr.
long registered_names(long all, t_symbol*** out)
{
    long n = 0;
    t_symbol** names = nullptr;
    *out = nullptr;
    if (object_register_getnames(sym("dictionary"), &n, &names) || !names)
        return 0;
    long kept = 0;
    // Filters in place: kept never runs ahead of i, so no name is overwritten before it has been
    // looked at. The caller must go by the returned count, because leftover pointers remain behind
    // it.
    for (long i = 0; i < n; i++)
        if (all || !unique_name(names[i]->name))
            names[kept++] = names[i];
    if (kept > 1)
        symbolarray_sort(kept, names);
    *out = names;
    return kept;
}

// ---- reading, writing and copying ----

void dictobj_doread(t_dictobj* x, t_symbol* s, short, t_atom*)
{
    char name[kNameBytes] = "";
    short path = 0;
    t_fourcc type = 0;
    if (s && s->name[0]) {
        snprintf_zero(name, sizeof name, "%s", s->name);
        file_rule(name, &type);
        if (locatefile_extended(name, &path, &type, nullptr, 0)) {
            object_error((t_object*)x, "file not found: %s", s->name);
            return;
        }
    } else if (open_dialog(name, &path, &type, nullptr, 0)) {
        return;
    }
    t_dictionary* d = nullptr;
    long err = type == kYaml ? dictionary_read_yaml(name, path, &d) : dictionary_read(name, path, &d);
    if (err == 0 && d) {
        dictionary_clone_to_existing(d, x->dictionary);
        object_free(d);
        notify_both(x);
    } else {
        if (d)
            object_free(d);
        object_error((t_object*)x, "cannot read dictionary: %ld", err ? err : -1L);
    }
}

// Answers the writer's code, or -1 when the dialog is cancelled. file_rule runs after either
// branch: a given name gets its type from the suffix, and a name from the dialog gets the suffix
// of the type chosen there.
long dictobj_dowrite(t_dictobj* x, t_symbol* s)
{
    char name[kNameBytes] = "";
    short path = 0;
    t_fourcc type = 0;
    if (s && s->name[0]) {
        snprintf_zero(name, sizeof name, "%s", s->name);
    } else {
        saveas_promptset("Export as file...");
        const t_fourcc types[] = {kJson, kYaml};
        if (saveasdialog_extended(name, &path, &type, types, 2))
            return -1;
    }
    file_rule(name, &type);
    return type == kYaml ? dictionary_write_yaml(x->dictionary, name, path)
                         : dictionary_write(x->dictionary, name, path);
}

void dictobj_dowrite_deferred(t_dictobj* x, t_symbol* s, short, t_atom*) { dictobj_dowrite(x, s); }

// Copies the named dictionary into this one; false when the name is this
// object's own.
bool copy_named(t_dictobj* x, t_symbol* name)
{
    t_dictionary* src = dictobj_findregistered_retain(name);
    if (!src)
        return true;
    bool self = src == x->dictionary;
    if (self)
        object_warn((t_object*)x, "cannot clone dictionary '%s' to itself.", name->name);
    else
        dictionary_clone_to_existing(src, x->dictionary);
    object_release((t_object*)src);
    return !self;
}

// A patch passes a dictionary on as the word dictionary and its name, not as contents. A dictwrap
// is given no outlets, so this does nothing for it.
void send_name(t_dictobj* x)
{
    if (!x->outlets[0])
        return;
    t_atom a;
    atom_setsym(&a, x->name);
    outlet_anything(x->outlets[0], sym("dictionary"), 1, &a);
}

// ---- setting values ----

// 0 when stored, else -1 (after the message that says why).
long setvalue(t_dictobj* x, long ac, t_atom* av, long create)
{
    if (!x->dictionary || ac < 1 || !av)
        return -1;
    t_dictionary* target = nullptr;
    t_symbol* key = nullptr;
    int index = 0;
    bool hasindex = false, bad = false;
    if (dictobj_key_parse_checked((t_object*)x, x->dictionary, av, create, &target, &key, &index,
                                  &hasindex, &bad))
        return -1;
    if (hasindex && ac != 2) {
        object_error((t_object*)x, "wrong number of values for setting array member %s",
                     atom_text(av).c_str());
        return -1;
    }
    if (ac == 1) {
        dictionary_appendsym(target, key, sym(""));
    } else if (ac == 2 && !hasindex) {
        const t_atom* v = av + 1;
        switch (v->type) {
        case A_LONG:
        case A_FLOAT:
        case A_SYM:
            dictionary_appendatom(target, key, v);
            break;
        case A_OBJ: {
            // Wrappers and dictionaries are stored as clones, so later edits to the original do
            // not reach this entry and the two can be freed independently.
            t_object* o = v->value.w_obj;
            if (o && object_classname(o) == sym("dictwrap")) {
                auto* w = (t_dictobj*)o;
                if (w->dictionary)
                    dictionary_appenddictionary(target, key,
                                                (t_object*)dictionary_clone(w->dictionary));
            } else if (is_dictionary(o)) {
                dictionary_appenddictionary(target, key,
                                            (t_object*)dictionary_clone((t_dictionary*)o));
            } else {
                // Someone else's object: kept by reference, never freed here.
                dictionary_appendobject_flags(target, key, o, OBJ_FLAG_REF);
            }
            break;
        }
        default:
            object_error((t_object*)x, "can't set key with this data type");
            return -1;
        }
    } else if (ac == 2) {
        // The new value is written through vals, so this relies on dictionary_getatoms giving the
        // entry's own storage. Indexes count from 0: with three values, 2 is the last accepted and
        // 3 is an error.
        long n = 0;
        t_atom* vals = nullptr;
        if (dictionary_getatoms(target, key, &n, &vals) || n < 1 || !vals)
            return -1;
        // An index read from the text is checked against the values before
        // anything is written: a negative or huge one must never reach them.
        if (bad || index < 0 || index >= n) {
            object_error((t_object*)x, "index out of range for key %s", atom_text(av).c_str());
            return -1;
        }
        if (vals[index].type == A_OBJ || av[1].type == A_OBJ) {
            // An object in place of an atom would leave its owner unclear.
            object_error((t_object*)x, "can't set key with this data type");
            return -1;
        }
        vals[index] = av[1];
    } else {
        // If no dictionary has that name, the two words are stored as an ordinary list.
        t_dictionary* other = nullptr;
        if (av[1].type == A_SYM && av[1].value.w_sym == sym("dictionary") && av[2].type == A_SYM)
            other = dictobj_findregistered_retain(av[2].value.w_sym);
        if (other) {
            dictionary_appenddictionary(target, key, (t_object*)dictionary_clone(other));
            object_release((t_object*)other);
        } else {
            dictionary_appendatoms(target, key, ac - 1, av + 1);
        }
    }
    // A change in a nested dictionary is also a change of the outer one, so both are told.
    notify_modified((t_object*)target);
    if (target != x->dictionary)
        notify_modified((t_object*)x->dictionary);
    if (s_all_dictobj_instances) {
        for (long i = 0, n = (long)linklist_getsize(s_all_dictobj_instances); i < n; i++) {
            auto* other = (t_dictobj*)linklist_getindex(s_all_dictobj_instances, i);
            if (other && other->name == x->name)
                notify_modified((t_object*)other);
        }
    }
    return 0;
}

// An entry that is already an atomarray grows in place. Another entry, say 1 2, is rebuilt as an
// array before 3 is added, giving 1 2 3. In these two cases the key is taken as written, without
// the parsing that setvalue does. A missing key goes to setvalue, which sends its own notices.
long appendvalue(t_dictobj* x, long ac, t_atom* av)
{
    if (!x->dictionary || ac < 1 || !av || av[0].type != A_SYM)
        return -1;
    t_symbol* key = av[0].value.w_sym;
    t_object* array = nullptr;
    long n = 0;
    t_atom* vals = nullptr;
    if (dictionary_entryisatomarray(x->dictionary, key) &&
        dictionary_getatomarray(x->dictionary, key, &array) == 0 && array) {
        atomarray_appendatoms((t_atomarray*)array, ac - 1, av + 1);
    } else if (dictionary_getatoms(x->dictionary, key, &n, &vals) == 0 && n > 0) {
        t_atomarray* made = atomarray_new(n, vals);
        if (!made)
            return -1;
        // The array takes over what the entry held, an object value too.
        atomarray_flags(made, ATOMARRAY_FLAG_FREECHILDREN);
        atomarray_appendatoms(made, ac - 1, av + 1);
        // The entry is chucked and not deleted, because a delete would free an object value that
        // the new array has just taken over.
        dictionary_chuckentry(x->dictionary, key);
        dictionary_appendatomarray(x->dictionary, key, (t_object*)made);
    } else {
        return setvalue(x, ac, av, 0);
    }
    notify_both(x);
    return 0;
}

// ---- kist collections ----

// The collection bound to the name, read only through what its shared data
// answers ("eachrow"): the kist bundle keeps its elements in a record of its
// own. Null after the error that says why.
t_object* kist_find(t_dictobj* x, t_symbol* name)
{
    t_object* bound = name ? name->thing : nullptr;
    if (!bound) {
        object_error((t_object*)x, "%s is not an object reference", name ? name->name : "");
        return nullptr;
    }
    // The order matters: the magic number shows that the pointer is an object before a method is
    // looked up in it, and eachrow must exist before it is called. Without a row function the call
    // serves as a test: an empty collection answers 0 and is accepted, a collection of another
    // name answers -1.
    if (bound->magic != KIV_OBJECT_MAGIC || !zgetfn(bound, sym("eachrow")) ||
        kist_eachrow(bound, name, nullptr, nullptr) < 0) {
        object_error((t_object*)x, "%s is not a valid kist reference", name->name);
        return nullptr;
    }
    return bound;
}

// Receives one row, with the dictionary in arg. The symbol key is preferred to the index when both
// flags are set, and a row with neither is skipped.
void pull_row(void* arg, t_atom_long count, short flags, t_atom_long index, t_symbol* s,
              const t_atom* atoms)
{
    auto* d = (t_dictionary*)arg;
    t_symbol* key = nullptr;
    if (flags & KIST_ROW_SYM) {
        key = s;
    } else if (flags & KIST_ROW_INDEX) {
        // The whole 64-bit key: cut to 32 bits, two rows could share one.
        char text[32];
        snprintf_zero(text, sizeof text, "%lld", (long long)index);
        key = gensym(text);
    }
    if (!key)
        return;
    // Deleting first makes a row replace an entry of the same key.
    dictionary_deleteentry(d, key);
    // An object in a row is the collection's (or whoever stored it): the
    // dictionary keeps it by reference and never frees it.
    dictionary_appendatoms_flags(d, key, (long)count, const_cast<t_atom*>(atoms), OBJ_FLAG_REF);
}

// Merges: keys the collection does not have stay in the dictionary.
void dictobj_dopull(t_dictobj* x, t_symbol* s, short, t_atom*)
{
    t_object* k = kist_find(x, s);
    if (!k || !x->dictionary)
        return;
    kist_eachrow(k, s, pull_row, x->dictionary);
    notify_both(x);
}

void dictobj_dopush(t_dictobj* x, t_symbol* s, short, t_atom*)
{
    // A kist made under a name nothing holds would keep the rows only until
    // it is freed here.
    if (!kist_find(x, s))
        return;
    t_atom args[2];
    atom_setsym(args, s);
    atom_setlong(args + 1, 1);
    // Rows are not written into the collection directly; they go as store messages to a kist of
    // the same name, made here and freed at the end.
    auto* k = (t_object*)object_new_typed(sym("box"), sym("kist"), 2, args);
    if (!k)
        return;
    long nkeys = 0;
    t_symbol** keys = nullptr;
    if (x->dictionary && dictionary_getkeys_ordered(x->dictionary, &nkeys, &keys) == 0 && keys) {
        for (long i = 0; i < nkeys; i++) {
            long n = 0;
            t_atom* vals = nullptr;
            if (dictionary_getatoms(x->dictionary, keys[i], &n, &vals) || n < 1)
                continue;
            // One atom for the key and at most two per value, since a named nested dictionary
            // becomes the word dictionary and its name: three values need up to 7 atoms.
            auto* msg = (t_atom*)sysmem_newptr((2 * n + 1) * (long)sizeof(t_atom));
            // Leaves the loop and not the function, so the key list and the temporary kist are
            // still freed.
            if (!msg)
                break;
            long m = 0;
            atom_setsym(msg + m++, keys[i]);
            for (long j = 0; j < n; j++) {
                t_symbol* name = vals[j].type == A_OBJ && is_dictionary(vals[j].value.w_obj)
                                     ? dictobj_namefromptr((t_dictionary*)vals[j].value.w_obj)
                                     : nullptr;
                if (name && name->name[0]) {
                    atom_setsym(msg + m++, sym("dictionary"));
                    atom_setsym(msg + m++, name);
                } else {
                    msg[m++] = vals[j];
                }
            }
            object_method_typed(k, sym("store"), m, msg, nullptr);
            sysmem_freeptr(msg);
        }
        dictionary_freekeys(x->dictionary, nkeys, keys);
    }
    object_free(k);
}

// ---- the dict messages ----

void dict_bang(t_dictobj* x) { send_name(x); }

// Only the left inlet, number 0, passes the name on; the right one copies without sending, which
// lets a patch load this object without triggering what follows it.
void dict_dictionary(t_dictobj* x, t_symbol* s)
{
    copy_named(x, s);
    if (proxy_getinlet((t_object*)x) == 0)
        send_name(x);
    notify_both(x);
}

void dict_clone(t_dictobj* x, t_symbol* s) { copy_named(x, s); }

void dict_clear(t_dictobj* x)
{
    if (!x->dictionary)
        return;
    dictionary_clear(x->dictionary);
    notify_both(x);
}

void dict_get(t_dictobj* x, t_symbol*, long ac, t_atom* av)
{
    if (!x->dictionary || ac < 1)
        return;
    t_symbol* key = key_symbol(av);
    long n = 0;
    t_atom* vals = nullptr;
    char err[2048] = "";
    dictionary_get_ex(x->dictionary, key, &n, &vals, err);
    if (err[0])
        object_error((t_object*)x, "%s", err);
    if (n > 0 && vals)
        dictobj_outlet_values(x->outlets[1], key, n, vals);
    else
        object_error((t_object*)x, "index out of range for key %s", key->name);
}

// A key that parses but has no entry reports 0, while one that cannot be parsed sends nothing. The
// answer carries the key as the patch wrote it, not the key the parser found.
void dict_getsize(t_dictobj* x, t_symbol*, long ac, t_atom* av)
{
    if (!x->dictionary || ac < 1)
        return;
    t_dictionary* target = nullptr;
    t_symbol* key = nullptr;
    int index = 0;
    if (dictobj_key_parse((t_object*)x, x->dictionary, av, 0, &target, &key, &index))
        return;
    long n = 0;
    t_atom* vals = nullptr;
    if (dictionary_getatoms(target, key, &n, &vals))
        n = 0;
    t_atom a;
    atom_setlong(&a, n);
    outlet_anything(x->outlets[1], key_symbol(av), 1, &a);
}

// Asking about a missing key is no mistake, so the parser is silenced for the call. The old
// setting is put back instead of false, which keeps an outer caller's silence intact.
// dictionary_hasentry runs only after a good parse, when target is set.
long contains(t_dictobj* x, long ac, t_atom* av)
{
    if (!x->dictionary || ac < 1)
        return 0;
    t_dictionary* target = nullptr;
    t_symbol* key = nullptr;
    bool was = g_dictobj_silent;
    g_dictobj_silent = true;
    t_kiv_err err = dictobj_key_parse((t_object*)x, x->dictionary, av, 0, &target, &key, nullptr);
    g_dictobj_silent = was;
    return err == 0 && dictionary_hasentry(target, key) ? 1 : 0;
}

void dict_contains(t_dictobj* x, t_symbol*, long ac, t_atom* av)
{
    if (ac < 1)
        return;
    outlet_int(x->outlets[2], contains(x, ac, av));
}

long removekey(t_dictobj* x, long ac, t_atom* av)
{
    if (!x->dictionary || ac < 1)
        return -1;
    t_dictionary* target = nullptr;
    t_symbol* key = nullptr;
    int index = 0;
    if (dictobj_key_parse((t_object*)x, x->dictionary, av, 0, &target, &key, &index))
        return -1;
    if (dictionary_deleteentry(target, key)) {
        object_error((t_object*)x, "failed to remove key named '%s'", atom_text(av).c_str());
        return -1;
    }
    notify_modified((t_object*)x->dictionary);
    return 0;
}

void dict_remove(t_dictobj* x, t_symbol*, long ac, t_atom* av) { removekey(x, ac, av); }

void dict_set(t_dictobj* x, t_symbol*, long ac, t_atom* av) { setvalue(x, ac, av, 0); }
void dict_replace(t_dictobj* x, t_symbol*, long ac, t_atom* av) { setvalue(x, ac, av, 1); }
void dict_append(t_dictobj* x, t_symbol*, long ac, t_atom* av) { appendvalue(x, ac, av); }

void dict_getkeys(t_dictobj* x, long sort)
{
    if (!x->dictionary)
        return;
    long n = 0;
    t_symbol** keys = nullptr;
    if (dictionary_getkeys_ordered(x->dictionary, &n, &keys) || !keys)
        return;
    if (sort && n > 1)
        symbolarray_sort(n, keys);
    send_symbols(x->outlets[2], n, keys);
    dictionary_freekeys(x->dictionary, n, keys);
}

void dict_getnames(t_dictobj* x, long all)
{
    t_symbol** names = nullptr;
    long n = registered_names(all, &names);
    send_symbols(x->outlets[3], n, names);
    sysmem_freeptr(names);
}

// File work may open a dialog, so it is queued for the main thread instead of running inside the
// message. A patch cannot count on the new contents right after sending read.
void dict_read(t_dictobj* x, t_symbol* s)
{
    defer_medium((t_object*)x, (t_deferfn)dictobj_doread, s, 0, nullptr);
}

void dict_write(t_dictobj* x, t_symbol* s)
{
    defer_medium((t_object*)x, (t_deferfn)dictobj_dowrite_deferred, s, 0, nullptr);
}

void dict_pull(t_dictobj* x, t_symbol* s) { defer((t_object*)x, (t_deferfn)dictobj_dopull, s, 0, nullptr); }
void dict_push(t_dictobj* x, t_symbol* s) { defer((t_object*)x, (t_deferfn)dictobj_dopush, s, 0, nullptr); }

// An object has at most one editor: a second edit request shows the existing window, with the text
// as the user left it. A new window gets the dictionary as JSON, and dict_okclose parses it back
// when the window is about to close.
void dict_edit(t_dictobj* x)
{
    if (x->editor) {
        object_attr_setchar(x->editor, sym("visible"), 1);
        return;
    }
    if (!class_findbyname(sym("nobox"), sym("jed")))
        return;
    t_handle text = nullptr;
    t_jsonwriter* writer = jsonwriter_new();
    if (writer && x->dictionary) {
        jsonwriter_writedictionary(writer, (t_object*)x->dictionary);
        jsonwriter_getoutput(writer, &text);
    }
    x->editor = (t_object*)object_new(sym("nobox"), sym("jed"), x, (void*)0);
    if (x->editor) {
        object_attr_setsym(x->editor, sym("title"), sym("Dictionary Editor"));
        object_attr_setchar(x->editor, sym("scratch"), 1);
        if (text && *text && **text)
            object_method(x->editor, sym("settext"), *text, sym("utf-8"));
    }
    if (writer)
        object_free(writer);
}

// The text is parsed into a separate dictionary, so broken JSON leaves x->dictionary untouched.
// *result 3 lets the window go, after a good parse or when the user discards the changes; 4 keeps
// it open for corrections. Empty text changes neither the dictionary nor *result.
void dict_okclose(t_dictobj* x, const char*, short* result)
{
    if (!x->editor || !result)
        return;
    // The editor hands out its text as a new block of its own, through one
    // out pointer.
    char* text = nullptr;
    object_method(x->editor, sym("gettext"), &text);
    if (!text || !*text) {
        if (text)
            sysmem_freeptr(text);
        return;
    }
    t_dictionary* parsed = nullptr;
    char* error = (char*)sysmem_newptrclear(4096);
    t_kiv_err err = dictobj_dictionaryfromstring(&parsed, text, 1, error);
    if (!err && parsed) {
        *result = 3;
        dictionary_clone_to_existing(parsed, x->dictionary);
    } else {
        auto* wind = (t_object*)object_attr_getobj(x->editor, sym("wind"));
        short choice = object_hooks::wind_advise_explain(wind, "Cannot Parse JSON: Please Fix The Errors",
                                           error ? error : "", "Stop and Fix Problem",
                                           "Discard Changes and Continue", nullptr);
        // The second of two buttons answers 3, as a cancel button does.
        if (choice != 1) {
            *result = 3;
            object_error((t_object*)x, "unable to parse dictionary from the editor window");
        } else {
            *result = 4;
        }
    }
    if (parsed)
        object_free(parsed);
    sysmem_freeptr(error);
    sysmem_freeptr(text);
}

// The pointer must be cleared here. Otherwise dict_edit would message a window that is gone, and
// dictobj_free would free it a second time.
void dict_edclose(t_dictobj* x, char**, long)
{
    x->editor = nullptr;
    object_notify((t_object*)x, sym("editor_closed"), x->name);
    notify_both(x);
}

t_kiv_err dict_getsyntax(t_dictobj*, t_symbol** out)
{
    static t_symbol* const js = gensym(".js");
    if (out)
        *out = js;
    return (t_kiv_err)(intptr_t)js;
}

// With embed on, a copy of the contents is saved with the box under data, the key from which
// dictobj_new restores them.
void dict_appendtodictionary(t_dictobj* x, t_dictionary* box)
{
    if (!x->embed || !box || !x->dictionary)
        return;
    if (t_dictionary* copy = dictionary_clone(x->dictionary))
        dictionary_appenddictionary(box, sym("data"), (t_object*)copy);
}

void dict_assist(t_dictobj*, void*, long m, long a, char* s)
{
    static const char* const inlets[] = {"dictionary input clones and sends, bang sends",
                                         "dictionary input clones but does not send"};
    static const char* const outlets[] = {
        "dictionary", "value for an invidual key in response to the 'get' message",
        "list of keys in response to 'getkeys' message",
        "list of dictionaries in response to 'getnames' message"};
    if (m == 1 && a >= 0 && a < 2)
        strcpy(s, inlets[a]);
    else if (m == 2 && a >= 0 && a < 4)
        strcpy(s, outlets[a]);
}

// Uses the caller's atom when there is one, else allocates one that the caller then has to free.
// The atom holds the live dictionary without an added reference, not a copy.
t_kiv_err dict_getvalueof(t_dictobj* x, long* ac, t_atom** av)
{
    if (!ac || !av)
        return -2;
    if (*ac < 1 || !*av) {
        *av = (t_atom*)sysmem_newptr(sizeof(t_atom));
        if (!*av)
            return -4;
    }
    *ac = 1;
    atom_setobj(*av, (t_object*)x->dictionary);
    return 0;
}

// Contents are copied so that this object keeps its registered dictionary. dict_getvalueof hands
// out that very dictionary, so it can come back here, and copying it onto itself is skipped. A
// value of another kind is ignored with 0.
t_kiv_err dict_setvalueof(t_dictobj* x, long ac, t_atom* av)
{
    if (ac < 1 || !av || av[0].type != A_OBJ || !is_dictionary(av[0].value.w_obj))
        return 0;
    if ((t_dictionary*)av[0].value.w_obj != x->dictionary)
        dictionary_clone_to_existing((t_dictionary*)av[0].value.w_obj, x->dictionary);
    send_name(x);
    return 0;
}

// ---- the name ----

t_kiv_err dictobj_name_set(t_dictobj* x, void*, long ac, t_atom* av)
{
    t_symbol* name = ac > 0 && av && av[0].type == A_SYM ? av[0].value.w_sym : sym("");
    if (!name->name[0])
        name = symbol_unique();
    if (name == x->name)
        return 0;
    t_dictionary* d = dictobj_findregistered_retain(name);
    if (!d) {
        t_dictionary* made = dictionary_new();
        if (!made)
            return -4;
        d = dictobj_register(made, &name);
        if (!d)
            return -1;
    }
    // Both fields are set before the old dictionary is released, because that release may be the
    // last and x must not point at it then.
    t_dictionary* old = x->dictionary;
    x->name = name;
    x->dictionary = d;
    if (old)
        object_release((t_object*)old);
    return 0;
}

// ---- the dictwrap methods ----

t_kiv_err wrap_clear(t_dictobj* x, t_symbol*, long, t_atom*, t_atom*)
{
    dict_clear(x);
    return 0;
}

t_kiv_err wrap_remove(t_dictobj* x, t_symbol*, long ac, t_atom* av, t_atom*)
{
    removekey(x, ac, av);
    return 0;
}

t_kiv_err wrap_clone(t_dictobj* x, t_symbol*, long ac, t_atom* av, t_atom*)
{
    if (ac > 0 && av[0].type == A_SYM)
        copy_named(x, av[0].value.w_sym);
    return 0;
}

// One plain value comes back as it is, several as an atomarray, and a nested dictionary as a new
// dictwrap holding a copy, so edits to the answer do not reach this dictionary. A failure answers
// -1 before rv is written.
t_kiv_err wrap_get(t_dictobj* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    if (!x->dictionary || ac < 1 || !rv)
        return -1;
    t_dictionary* target = nullptr;
    t_symbol* key = nullptr;
    int index = -1;
    bool hasindex = false, bad = false;
    if (dictobj_key_parse_checked((t_object*)x, x->dictionary, av, 0, &target, &key, &index,
                                  &hasindex, &bad))
        return -1;
    long n = 0;
    t_atom* vals = nullptr;
    if (dictionary_getatoms(target, key, &n, &vals) || n < 1 || !vals)
        return -1;
    // For values 10 20 30 and index 1, vals moves on by one and n becomes 1, so the rest treats 20
    // as a single value.
    if (hasindex) {
        if (bad || index < 0 || index >= n)
            return -1;
        vals += index;
        n = 1;
    }
    if (n == 1) {
        if (vals[0].type == A_OBJ && is_dictionary(vals[0].value.w_obj)) {
            auto* w = (t_dictobj*)object_new(sym("nobox"), sym("dictwrap"));
            if (!w)
                return -1;
            dictionary_clone_to_existing((t_dictionary*)vals[0].value.w_obj, w->dictionary);
            atom_setobj(rv, (t_object*)w);
        } else {
            *rv = vals[0];
            dictobj_atom_safety(rv);
        }
        return 0;
    }
    t_atomarray* array = atomarray_new(n, vals);
    if (!array)
        return -1;
    atom_setobj(rv, (t_object*)array);
    return 0;
}

t_kiv_err wrap_set(t_dictobj* x, t_symbol*, long ac, t_atom* av, t_atom*)
{
    if (!x->dictionary)
        return -1;
    setvalue(x, ac, av, 0);
    return 0;
}

t_kiv_err wrap_replace(t_dictobj* x, t_symbol*, long ac, t_atom* av, t_atom*)
{
    if (!x->dictionary)
        return -1;
    setvalue(x, ac, av, 1);
    return 0;
}

t_kiv_err wrap_append(t_dictobj* x, t_symbol*, long ac, t_atom* av, t_atom*)
{
    if (!x->dictionary)
        return -1;
    appendvalue(x, ac, av);
    return 0;
}

// Builds the atomarray answer. n may be 0: one atom is then allocated so that the size asked for
// is not zero, and the array comes out empty. The temporary atoms can go as soon as the array has
// its copy.
t_kiv_err symbols_result(long n, t_symbol** syms, t_atom* rv)
{
    auto* av = (t_atom*)sysmem_newptr((n ? n : 1) * (long)sizeof(t_atom));
    if (!av)
        return -1;
    for (long i = 0; i < n; i++)
        atom_setsym(av + i, syms[i]);
    t_atomarray* array = atomarray_new(n, av);
    sysmem_freeptr(av);
    if (!array)
        return -1;
    atom_setobj(rv, (t_object*)array);
    return 0;
}

t_kiv_err wrap_getkeys(t_dictobj* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    if (!x->dictionary || !rv)
        return -1;
    long n = 0;
    t_symbol** keys = nullptr;
    // An empty dictionary is a success with rv untouched, unlike wrap_getnames, which answers an
    // empty array when there are no names.
    if (dictionary_getkeys_ordered(x->dictionary, &n, &keys) || !keys || n < 1) {
        if (keys)
            dictionary_freekeys(x->dictionary, n, keys);
        return 0;
    }
    if (ac > 0 && atom_getlong(av) && n > 1)
        symbolarray_sort(n, keys);
    t_kiv_err err = symbols_result(n, keys, rv);
    dictionary_freekeys(x->dictionary, n, keys);
    return err;
}

t_kiv_err wrap_contains(t_dictobj* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    if (!x->dictionary || !rv)
        return -1;
    atom_setlong(rv, contains(x, ac, av));
    return 0;
}

t_kiv_err wrap_getnames(t_dictobj* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    if (!x->dictionary || !rv)
        return -1;
    t_symbol** names = nullptr;
    long n = registered_names(ac > 0 ? atom_getlong(av) : 0, &names);
    t_kiv_err err = symbols_result(n, names, rv);
    sysmem_freeptr(names);
    return err;
}

// An empty name makes the read and write functions open their dialogs.
t_symbol* first_name(long ac, t_atom* av)
{
    return ac > 0 && av && av[0].type == A_SYM ? av[0].value.w_sym : sym("");
}

// Reads at once, unlike the box's read message, so the contents are there when the call returns.
t_kiv_err wrap_import(t_dictobj* x, t_symbol*, long ac, t_atom* av, t_atom*)
{
    dictobj_doread(x, first_name(ac, av), 0, nullptr);
    return 0;
}

t_kiv_err wrap_export(t_dictobj* x, t_symbol*, long ac, t_atom* av, t_atom*)
{
    dictobj_dowrite(x, first_name(ac, av));
    return 0;
}

t_kiv_err wrap_pull(t_dictobj* x, t_symbol*, long ac, t_atom* av, t_atom*)
{
    dictobj_dopull(x, first_name(ac, av), 0, nullptr);
    return 0;
}

t_kiv_err wrap_push(t_dictobj* x, t_symbol*, long ac, t_atom* av, t_atom*)
{
    dictobj_dopush(x, first_name(ac, av), 0, nullptr);
    return 0;
}

// ---- life ----

void* dictobj_new(t_symbol* s, long ac, t_atom* av)
{
    long lead = attr_args_offset((int)ac, av);
    bool wrap = s == sym("dictwrap");
    auto* x = (t_dictobj*)object_alloc(wrap ? s_dictwrap_class : s_dictobj_class);
    if (!x)
        return nullptr;
    if (!wrap) {
        // Outlets are made from right to left, because each new one is placed to the left of those
        // before.
        x->outlets[3] = outlet_new(x, nullptr);
        x->outlets[2] = outlet_new(x, nullptr);
        x->outlets[1] = outlet_new(x, nullptr);
        x->outlets[0] = outlet_new(x, "dictionary");
        x->proxy = proxy_new(x, 1, &x->inletnum);
    }
    t_symbol* name = nullptr;
    t_symbol* file = nullptr;
    if (lead >= 1)
        name = av[0].type == A_SYM ? av[0].value.w_sym : sym("");
    if (lead >= 2)
        file = key_symbol(av + 1);
    // Attributes go first: after dict foo @name bar, x->name is already bar and foo is not used.
    // If no attribute set a name, one is set next, so that the dictionary exists before data is
    // copied into it.
    attr_args_process(x, (short)ac, av);
    if (!x->name) {
        t_atom a;
        atom_setsym(&a, name ? name : sym(""));
        dictobj_name_set(x, nullptr, 1, &a);
    }
    // While a patcher loads, #D is bound to the box's saved dictionary. Its data entry is what
    // dict_appendtodictionary wrote; when nothing is bound there is nothing to restore.
    t_object* box = sym("#D")->thing;
    t_object* data = nullptr;
    if (box && is_dictionary(box) && x->dictionary &&
        dictionary_getdictionary((t_dictionary*)box, sym("data"), &data) == 0 && is_dictionary(data))
        dictionary_clone_to_existing((t_dictionary*)data, x->dictionary);
    // Deferred, so the file arrives after the embedded data and replaces it.
    if (file)
        defer_medium((t_object*)x, (t_deferfn)dictobj_doread, file, 0, nullptr);
    if (s_all_dictobj_instances)
        linklist_append(s_all_dictobj_instances, x);
    return x;
}

// Leaves the list first, so that setvalue in another object no longer reaches it. The editor goes
// before the dictionary, which the closing methods dict_okclose and dict_edclose use. The
// dictionary is released, not freed, since objects with the same name may still hold it.
void dictobj_free(t_dictobj* x)
{
    if (s_all_dictobj_instances)
        linklist_chuckobject(s_all_dictobj_instances, x);
    if (x->editor) {
        t_object* ed = x->editor;
        object_free(ed);
        x->editor = nullptr;
    }
    if (x->proxy)
        object_free(x->proxy);
    if (x->dictionary)
        object_release((t_object*)x->dictionary);
    x->dictionary = nullptr;
}

// The null getter means the field is read directly; writing goes through dictobj_name_set, because
// a plain store would leave the old dictionary under the new name.
void add_name_attr(t_class* c)
{
    class_addattr(c, attr_offset_new("name", sym("symbol"), 0, nullptr, (method)dictobj_name_set,
                                     offsetof(t_dictobj, name)));
    t_atom a;
    atom_setsym(&a, sym("Name"));
    class_attr_addattr_atoms(c, "name", "label", "symbol", 0, 1, &a);
    atom_setsym(&a, sym("Dictionary"));
    class_attr_addattr_atoms(c, "name", "category", "symbol", 0, 1, &a);
    class_attr_addattr_parse(c, "name", "basic", "long", 0, "1");
}

}  // namespace

extern "C" void dictobj_initclass(void)
{
    // s_dictobj_class is set only after registration, so a second call returns here and adds
    // nothing twice.
    if (s_dictobj_class)
        return;
    s_all_dictobj_instances = linklist_new();
    if (s_all_dictobj_instances)
        linklist_flags(s_all_dictobj_instances, OBJ_FLAG_REF);

    t_class* c = class_new("dict", (method)dictobj_new, (method)dictobj_free, sizeof(t_dictobj),
                           nullptr, A_GIMME, 0);
    class_addmethod(c, (method)dict_bang, "bang", 0);
    class_addmethod(c, (method)dict_dictionary, "dictionary", A_SYM, 0);
    class_addmethod(c, (method)dict_clone, "clone", A_SYM, 0);
    class_addmethod(c, (method)dict_clear, "clear", 0);
    class_addmethod(c, (method)dict_get, "get", A_GIMME, 0);
    class_addmethod(c, (method)dict_getsize, "getsize", A_GIMME, 0);
    class_addmethod(c, (method)dict_set, "set", A_GIMME, 0);
    class_addmethod(c, (method)dict_replace, "replace", A_GIMME, 0);
    class_addmethod(c, (method)dict_append, "append", A_GIMME, 0);
    class_addmethod(c, (method)dict_remove, "remove", A_GIMME, 0);
    class_addmethod(c, (method)dict_contains, "contains", A_GIMME, 0);
    // A_DEFLONG and A_DEFSYM make the argument optional, giving 0 or an empty symbol. An empty
    // file name is what opens the dialog in read and write.
    class_addmethod(c, (method)dict_getkeys, "getkeys", A_DEFLONG, 0);
    class_addmethod(c, (method)dict_getnames, "getnames", A_DEFLONG, 0);
    class_addmethod(c, (method)dict_read, "read", A_DEFSYM, 0);
    class_addmethod(c, (method)dict_read, "import", A_DEFSYM, 0);
    class_addmethod(c, (method)dict_write, "write", A_DEFSYM, 0);
    class_addmethod(c, (method)dict_write, "export", A_DEFSYM, 0);
    class_addmethod(c, (method)dict_pull, "pull_from_kist", A_SYM, 0);
    class_addmethod(c, (method)dict_push, "push_to_kist", A_SYM, 0);
    class_addmethod(c, (method)dict_edit, "edit", 0);
    // A_CANT messages come from the system and cannot be sent from a patch.
    class_addmethod(c, (method)dict_edit, "dblclick", A_CANT, 0);
    class_addmethod(c, (method)dict_appendtodictionary, "appendtodictionary", A_CANT, 0);
    class_addmethod(c, (method)dict_edclose, "edclose", A_CANT, 0);
    class_addmethod(c, (method)dict_okclose, "okclose", A_CANT, 0);
    class_addmethod(c, (method)dict_getsyntax, "getsyntax", A_CANT, 0);
    class_addmethod(c, (method)dict_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)dict_getvalueof, "getvalueof", A_CANT, 0);
    class_addmethod(c, (method)dict_setvalueof, "setvalueof", A_CANT, 0);
    add_name_attr(c);
    class_addattr(c, attr_offset_new("embed", sym("char"), 0, nullptr, nullptr,
                                     offsetof(t_dictobj, embed)));
    t_atom a;
    atom_setsym(&a, sym("Embed"));
    class_attr_addattr_atoms(c, "embed", "label", "symbol", 0, 1, &a);
    atom_setsym(&a, sym("Storage"));
    class_attr_addattr_atoms(c, "embed", "category", "symbol", 0, 1, &a);
    class_attr_addattr_parse(c, "embed", "style", "symbol", 0, "onoff");
    class_attr_addattr_parse(c, "embed", "basic", "long", 0, "1");
    class_attr_addattr_parse(c, "embed", "save", "long", 0, "1");
    class_register(sym("box"), c);
    s_dictobj_class = c;

    c = class_new("dictwrap", (method)dictobj_new, (method)dictobj_free, sizeof(t_dictobj),
                  nullptr, A_GIMME, 0);
    c->c_flags |= 0x2;
    struct Entry {
        const char* name;
        method fn;
    };
    const Entry wraps[] = {
        {"clear", (method)wrap_clear},       {"remove", (method)wrap_remove},
        {"clone", (method)wrap_clone},       {"get", (method)wrap_get},
        {"set", (method)wrap_set},           {"replace", (method)wrap_replace},
        {"append", (method)wrap_append},     {"getkeys", (method)wrap_getkeys},
        {"contains", (method)wrap_contains}, {"getnames", (method)wrap_getnames},
        {"import_json", (method)wrap_import}, {"export_json", (method)wrap_export},
        {"pull_from_kist", (method)wrap_pull}, {"push_to_kist", (method)wrap_push},
    };
    // A_GIMMEBACK gives the functions the extra atom for their answer, which the wrap_ signatures
    // expect.
    for (const Entry& e : wraps)
        class_addmethod(c, e.fn, e.name, A_GIMMEBACK, 0);
    add_name_attr(c);
    class_register(sym("nobox"), c);
    s_dictwrap_class = c;

    // Locating a file reports its type by suffix, which is how read tells
    // YAML from JSON.
    fileformat_add(sym(".yaml"), sym("YAML"), 0, nullptr, nullptr);
    fileformat_add(sym(".yml"), sym("YAML"), 0, nullptr, nullptr);
}
