// userhistory.cpp: the user history, named lists of what the user entered,
// newest first. The file is read at the first use in a run and written at
// shutdown only when the history was used, so a run that never touches it
// leaves the file as it was.

#include "files/userhistory_internal.h"

#include <cstring>
#include <vector>

#include "files/prefs_hooks.h"
#include "kernel/app_hooks.h"
#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/hashtab.h"
#include "kiv/json.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "kiv/systime.h"
#include "object/containers_internal.h"

namespace {

const char* const k_historyfile = "userhistory.kivpref";

// Maps a list name to its list. Null until userhistory_init() has run and again after
// userhistory_forget(), so the helpers that store into it may only be reached after
// userhistory_init() has made it.
t_hashtab* s_userhistory_classtab = nullptr;
t_class* s_historyentry_class = nullptr;
// Tells that the file was tried, not that it was read: it is set before the reading starts, so a
// missing or unreadable file is not tried again at every use.
bool s_userhistory_restored = false;

t_symbol* empty_symbol() { return gensym(""); }

// A null kind or othertext becomes the empty symbol, but a null text is not replaced. The callers
// here make sure of the text first, because userhistory_searchtext() reads its name without a
// check.
void* historyentry_new(t_symbol* text, t_symbol* kind, t_symbol* othertext, t_atom_long date)
{
    if (!s_historyentry_class)
        return nullptr;
    auto* x = (t_historyentry*)object_alloc(s_historyentry_class);
    if (!x)
        return nullptr;
    x->text = text;
    x->kind = kind ? kind : empty_symbol();
    x->othertext = othertext ? othertext : empty_symbol();
    x->date = date;
    return x;
}

// The class outlives userhistory_forget(), which is why a second call must return early instead of
// registering it again. The pointer is set last, so it is never left naming a class that was not
// registered.
void historyentry_initclass()
{
    if (s_historyentry_class)
        return;
    t_class* c = class_new("historyentry", (method)historyentry_new, nullptr,
                           (long)sizeof(t_historyentry), nullptr, A_CANT, 0);
    if (!c)
        return;
    class_register(gensym("nobox"), c);
    s_historyentry_class = c;
}

// The list of that name, or null.
t_linklist* userhistory_lookup(t_symbol* listname)
{
    t_object* list = nullptr;
    if (!s_userhistory_classtab || !listname ||
        hashtab_lookup(s_userhistory_classtab, listname, &list))
        return nullptr;
    return (t_linklist*)list;
}

// The list of that name, made and entered when missing.
t_linklist* userhistory_new(t_symbol* listname)
{
    if (t_linklist* list = userhistory_lookup(listname))
        return list;
    t_linklist* list = linklist_new();
    if (list)
        hashtab_store(s_userhistory_classtab, listname, (t_object*)list);
    return list;
}

// A walk from the front, so the cost grows with the list. With at most one entry per text, the
// first hit is the only one.
t_historyentry* userhistory_find(t_linklist* list, t_symbol* text)
{
    for (long i = 0, n = (long)linklist_getsize(list); i < n; i++) {
        auto* e = (t_historyentry*)linklist_getindex(list, i);
        if (e && userhistory_matchtext(e, text))
            return e;
    }
    return nullptr;
}

// The entry must not be in a list yet: userhistory_add() has already taken out the old entry of
// that text and passes a new one. This function takes the entry over and frees it when the
// insertion fails, so the caller must not touch it afterwards.
void userhistory_movetofront(t_linklist* list, t_historyentry* e)
{
    if (linklist_insertindex(list, e, 0) < 0)
        object_free(e);
}

// An empty search text is found in every string, so it matches every entry; userhistory_search()
// relies on that when it turns a null text into "".
bool userhistory_searchtext(const t_historyentry* e, const char* text)
{
    return std::strstr(e->text->name, text) != nullptr;
}

// An entry of the file: its dictionary must hold a symbol "text" and "kind"
// and an integer "date"; anything else is skipped.
t_historyentry* userhistory_entryfromatom(const t_atom* a)
{
    if (atom_gettype(a) != A_OBJ)
        return nullptr;
    auto* o = (t_object*)atom_getobj(a);
    if (!o || !object_classname_compare(o, gensym("dictionary")))
        return nullptr;
    auto* d = (t_dictionary*)o;
    t_symbol* text = nullptr;
    t_symbol* kind = nullptr;
    t_symbol* othertext = nullptr;
    t_atom date;
    // The date is fetched as a plain atom so that its type can be tested: a date stored as a float
    // or a symbol rejects the entry instead of being converted.
    if (dictionary_getsym(d, gensym("text"), &text) ||
        dictionary_getsym(d, gensym("kind"), &kind) ||
        dictionary_getatom(d, gensym("date"), &date) || atom_gettype(&date) != A_LONG)
        return nullptr;
    // Optional, because historyentry_todictionary() leaves the key out when there is no other
    // text.
    if (dictionary_getsym(d, gensym("othertext"), &othertext))
        othertext = empty_symbol();
    return (t_historyentry*)historyentry_new(text, kind, othertext, atom_getlong(&date));
}

// Fills the table from the file, one list per key. It runs from userhistory_init() once the table
// and the class exist, since it needs both. Every early return leaves an empty history that can
// still be added to.
void userhistory_restore()
{
    short path = 0;
    if (prefs_hooks::preferences_path("", 0, &path))
        return;
    t_dictionary* d = nullptr;
    // A missing or unreadable file is an empty history; one that is there
    // is kept aside by the save that would replace it.
    if (prefs_hooks::prefs_readstore(k_historyfile, path, &d) || !d)
        return;
    long nkeys = 0;
    t_symbol** keys = nullptr;
    long skipped = 0, taken = 0;
    if (dictionary_getkeys_ordered(d, &nkeys, &keys) == 0) {
        for (long k = 0; k < nkeys; k++) {
            long ac = 0;
            t_atom* av = nullptr;
            // A key without atoms is passed over and not counted as skipped, so it cannot make the
            // file count as unreadable.
            if (dictionary_getatoms(d, keys[k], &ac, &av) || ac < 1 || !av)
                continue;
            t_linklist* list = nullptr;
            for (long i = 0; i < ac; i++) {
                t_historyentry* e = userhistory_entryfromatom(av + i);
                if (!e) {
                    skipped++;
                    continue;
                }
                // Made at the first usable entry, so a key with nothing but bad entries leaves no
                // empty list in the table.
                if (!list)
                    list = userhistory_new(keys[k]);
                // The newest copy of a text comes first; a later one would
                // break the one-entry-per-text rule that adding relies on.
                if (!list || userhistory_find(list, e->text)) {
                    object_free(e);
                    continue;
                }
                // Appending keeps the order of the file, which is newest first; inserting at the
                // front would reverse the list on each run.
                if (linklist_append(list, e) < 0)
                    object_free(e);
                else
                    taken++;
            }
        }
        dictionary_freekeys(d, nkeys, keys);
    }
    // Only now, because the atoms walked above belong to this dictionary.
    object_free(d);
    // Entries that are all of another form: no history file.
    prefs_hooks::prefs_setunreadable(k_historyfile, path, skipped && !taken);
    // With 3 entries skipped and 5 taken, the file still counts as readable and the message says
    // 3. With 3 skipped and none taken it is marked unreadable. An empty dictionary gives 0 and 0,
    // so neither happens.
    if (skipped)
        error("%s: entries without a text, a kind and a date were skipped (%ld)", k_historyfile,
              skipped);
}

// Adding and searching both start here. When the table or the class could not be made it returns
// false with the restored flag still clear, so the next use tries again and the file is not lost
// from view.
bool userhistory_init()
{
    if (!s_userhistory_classtab)
        s_userhistory_classtab = hashtab_new(0);
    historyentry_initclass();
    if (!s_userhistory_classtab || !s_historyentry_class)
        return false;
    if (!s_userhistory_restored) {
        s_userhistory_restored = true;
        userhistory_restore();
    }
    return true;
}

// The counterpart of userhistory_entryfromatom(): the key names and the integer type of the date
// must match what is read there, or saved entries are skipped in the next run. Null when no
// dictionary could be made; the entry is then left out of the file.
t_dictionary* historyentry_todictionary(const t_historyentry* e)
{
    t_dictionary* d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_appendsym(d, gensym("kind"), e->kind);
    if (e->othertext && e->othertext != empty_symbol())
        dictionary_appendsym(d, gensym("othertext"), e->othertext);
    dictionary_appendlong(d, gensym("date"), e->date);
    dictionary_appendsym(d, gensym("text"), e->text);
    return d;
}

void historyentry_appendtodictionary(t_linklist* list, std::vector<t_atom>& atoms)
{
    for (long i = 0, n = (long)linklist_getsize(list); i < n; i++) {
        auto* e = (t_historyentry*)linklist_getindex(list, i);
        if (!e)
            continue;
        if (t_dictionary* d = historyentry_todictionary(e)) {
            t_atom a;
            atom_setobj(&a, d);
            atoms.push_back(a);
        }
    }
}

}  // namespace

// Compares pointers, not characters. That is enough because gensym() gives one symbol per
// spelling, and it makes "Dial" and "dial" different texts. A null entry matches nothing.
extern "C" long userhistory_matchtext(t_historyentry* x, t_symbol* text)
{
    return x && x->text == text;
}

extern "C" void userhistory_add(t_symbol* listname, t_symbol* text, t_symbol* kind,
                                t_symbol* othertext)
{
    if (!listname || !text || !userhistory_init())
        return;
    t_linklist* list = userhistory_new(listname);
    if (!list)
        return;
    // The old entry goes before the new one is made, which keeps one entry per text. With the list
    // b, a, adding a removes the last entry and puts a new one first: a, b. Its kind and other
    // text are replaced too, not merged.
    if (t_historyentry* old = userhistory_find(list, text))
        linklist_deleteobject(list, old);
    auto* e = (t_historyentry*)historyentry_new(text, kind, othertext,
                                                (t_atom_long)app_hooks::systime_seconds());
    if (e)
        userhistory_movetofront(list, e);
}

extern "C" void userhistory_search(t_symbol* listname, const char* text, long* count,
                                   t_symbol*** texts, t_symbol*** kinds)
{
    if (!userhistory_init())
        return;
    t_linklist* list = userhistory_lookup(listname);
    if (!list)
        return;
    // Collected first, so that both arrays can be made in their exact size.
    std::vector<t_historyentry*> found;
    for (long i = 0, n = (long)linklist_getsize(list); i < n; i++) {
        auto* e = (t_historyentry*)linklist_getindex(list, i);
        if (e && userhistory_searchtext(e, text ? text : ""))
            found.push_back(e);
    }
    // Set before the test for no matches: the caller then gets a count of 0 while texts and kinds
    // keep their old values, so the count has to be looked at first.
    if (count)
        *count = 0;
    if (found.empty())
        return;
    auto size = (unsigned long)(found.size() * sizeof(t_symbol*));
    auto* t = (t_symbol**)sysmem_newptr(size);
    auto* k = (t_symbol**)sysmem_newptr(size);
    if (!t || !k || !count || !texts || !kinds) {
        sysmem_freeptr(t);
        sysmem_freeptr(k);
        return;
    }
    // The arrays run in parallel, kinds[i] belonging to texts[i]. They hold the symbols
    // themselves, so the caller frees the two arrays and nothing inside them.
    for (size_t i = 0; i < found.size(); i++) {
        t[i] = found[i]->text;
        k[i] = found[i]->kind;
    }
    *count = (long)found.size();
    *texts = t;
    *kinds = k;
}

extern "C" void userhistory_save(void)
{
    // A null table means the history was not used. An empty one has nothing worth writing, and
    // returning here keeps a file from which no entry could be read from being replaced by an
    // empty one.
    if (!s_userhistory_classtab || hashtab_getsize(s_userhistory_classtab) == 0)
        return;
    short path = 0;
    if (prefs_hooks::preferences_path("", 1, &path))
        return;
    t_dictionary* d = dictionary_new();
    if (!d)
        return;
    // The lists in the order they were made (read from the file, then
    // added), so the file keeps its order from run to run.
    long nkeys = 0;
    t_symbol** keys = nullptr;
    if (hashtab_getkeys_ordered(s_userhistory_classtab, &nkeys, &keys) == 0) {
        for (long k = 0; k < nkeys; k++) {
            t_linklist* list = userhistory_lookup(keys[k]);
            if (!list)
                continue;
            std::vector<t_atom> atoms;
            historyentry_appendtodictionary(list, atoms);
            dictionary_appendatoms(d, keys[k], (long)atoms.size(), atoms.data());
        }
        sysmem_freeptr(keys);
    }
    // Privately, as every settings file.
    prefs_hooks::prefs_writedictionary(d, k_historyfile, path);
    object_free(d);
}

// Writes nothing, so what should be kept must be saved before. Both resets are needed: without the
// null pointer userhistory_init() would go on with a freed table, and without the cleared flag the
// new table would stay empty instead of being read from the file.
extern "C" void userhistory_forget(void)
{
    if (s_userhistory_classtab)
        object_free(s_userhistory_classtab);
    s_userhistory_classtab = nullptr;
    s_userhistory_restored = false;
}
