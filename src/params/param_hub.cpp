// param_hub.cpp: the hub of a top-level patcher: made with the patcher's
// name tables and taking them away with it, keeping hubs to top-level
// patchers, collecting companions as they register, gathering them into a
// sorted collection with dense host indexes, the host's questions by index,
// focus and device state, the queued changes its ticks run, and the
// patcher file's "parameters" entry. The hub holds only references:
// companions belong to their name table or their owner, and a member's
// "free" takes it out of the hub's collections, so nothing the hub keeps is
// ever read after it is freed. Every method runs under the hub's lock.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kernel/scheduler_internal.h"
#include "kiv/atomarray.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_traverse.h"
#include "params/params_internal.h"

// Beside a collection's list: each member's elements in it (one, unless a
// name table handed the member over twice) and the name each member is
// filed under. Every change the hub makes to the list goes through here too,
// so that adding, finding and taking out a member walks nothing.
struct ParamMemberIndex {
    // Element pointers belong to the collection's current list. An element removed or a list
    // replaced without updating this map would leave index_take_out chucking an element that is
    // gone.
    std::unordered_map<void*, std::vector<t_llelem*>> elems;
    // The name as it was at filing time. A member's longname can change before the hub hears of
    // it, so this entry, not the member, says which set in named it sits in.
    std::unordered_map<void*, t_symbol*> filed;
    // Several members can go by one name, hence a set. The set has no order, so first_in_list goes
    // back to the list when more than one matches.
    std::unordered_map<t_symbol*, std::unordered_set<void*>> named;
    // Members whose owner went, among which a new box looks for its path.
    std::unordered_set<void*> left;
};

namespace {

const ParamSyms& S() { return param_syms(); }

// Null until param_hub_initclass has finished. It serves as the guard against registering twice
// and as the class that param_hub_of compares with.
t_class* s_hub_class = nullptr;

// Folds a null object, a missing key and a failed lookup into one null answer, because
// object_obex_lookup reports failure with a nonzero result.
t_object* obex_object(void* x, t_symbol* key)
{
    t_object* value = nullptr;
    if (!x || object_obex_lookup(x, key, &value))
        return nullptr;
    return value;
}

// Counts of -1 mean "not gathered yet", which differs from a gathered 0. param_hub_has_gathered
// and gathered_count rely on that difference, while loops running from 0 up to the count do
// nothing in both cases.
void collection_init(t_param_collection* c)
{
    std::memset(c, 0, sizeof *c);
    c->automatable_count = -1;
    c->remote_count = -1;
    c->fileref_count = -1;
}

// Compares the class pointer exactly. Values read from tables and senders of notifications are put
// through this before they are cast to t_param_object.
bool is_param_object(void* o) { return o && object_class((t_object*)o) == param_object_class(); }

// Detaches from the collection's members that the other collection does not
// hold too; they stay in it.
void collection_release_members(t_param_hub* hub, t_param_collection* c)
{
    // The other side is picked by address, not through hub->current, so this works on either
    // collection, whichever of them is in use.
    t_param_collection* other = c == &hub->collection_a ? &hub->collection_b : &hub->collection_a;
    std::unordered_set<void*> kept;
    // The hub has one attachment per member, shared by both collections. Between gather and swap a
    // member usually sits in both, so detaching while releasing one would lose the "free" message
    // that the other still needs to drop its pointer.
    if (other->attached) {
        for (void* item : param_list_items(other->parameters))
            kept.insert(item);
        for (t_atom_long i = 0; other->remotes && i < other->remote_count; i++)
            kept.insert(other->remotes[i]);
    }
    for (void* item : param_list_items(c->parameters))
        if (void* p = item; p)
            if (!kept.count(p))
                object_detach_byptr(hub, p);
    for (t_atom_long i = 0; c->remotes && i < c->remote_count; i++)
        if (c->remotes[i] && !kept.count(c->remotes[i]))
            object_detach_byptr(hub, c->remotes[i]);
    // swap releases the old members first and calls collection_release later. The cleared flag
    // keeps that second call from detaching them again.
    c->attached = 0;
}

// Detaches from the collection's members and frees what it holds (never the
// members themselves).
void collection_release(t_param_hub* hub, t_param_collection* c)
{
    // Detaching reads the list and the remotes array, so it has to come before either of them is
    // freed.
    if (c->attached)
        collection_release_members(hub, c);
    if (c->parameters)
        object_free(c->parameters);
    if (c->automatable)
        sysmem_freeptr(c->automatable);
    if (c->remotes)
        sysmem_freeptr(c->remotes);
    if (c->filerefs)
        hashtab_chuck(c->filerefs);
    if (c->fileref_list)
        object_free(c->fileref_list);
    delete c->index;
    // Pointers go back to null and counts to -1, so releasing an already empty collection does
    // nothing. gather depends on this when it clears the idle collection before filling it.
    collection_init(c);
}

// The reference flag makes the list leave its items alone when it is freed. Returns null when no
// list could be made, which callers test for.
t_linklist* reference_list()
{
    t_linklist* l = linklist_new();
    if (l)
        linklist_flags(l, OBJ_FLAG_REF);
    return l;
}

// Works from the filed name, so it finds the right set even after a rename. A set that becomes
// empty is erased, so that named does not pile up names nobody uses.
void index_unname(ParamMemberIndex* ix, void* m)
{
    auto f = ix->filed.find(m);
    if (f == ix->filed.end())
        return;
    auto n = ix->named.find(f->second);
    if (n != ix->named.end()) {
        n->second.erase(m);
        if (n->second.empty())
            ix->named.erase(n);
    }
    ix->filed.erase(f);
}

// Moves a member to its present name, and does nothing if it is filed there already. A member
// filed under "gain" and since renamed "level" leaves the "gain" set, enters the "level" set, and
// its filed entry becomes "level".
void index_name(ParamMemberIndex* ix, t_param_object* m)
{
    auto f = ix->filed.find(m);
    if (f != ix->filed.end() && f->second == m->parameter_longname)
        return;
    index_unname(ix, m);
    ix->filed.emplace(m, m->parameter_longname);
    ix->named[m->parameter_longname].insert(m);
}

// parameter_bogus is a graded state: this threshold and everything above it count as a departed
// owner, so the test is an ordering and not an equality.
bool owner_went(t_param_object* m) { return m->parameter_bogus.load() >= PARAM_OWNER_FREED; }

// Appends to the member's elements instead of setting them, so a member that stands in the list
// twice has both elements on record and both can be taken out later.
void index_file(ParamMemberIndex* ix, t_param_object* m, t_llelem* e)
{
    ix->elems[m].push_back(e);
    index_name(ix, m);
    if (owner_went(m))
        ix->left.insert(m);
}

// Files every member again from the list itself, once it was made or
// replaced whole.
void index_rebuild(t_param_collection* c)
{
    // The old index goes first, since its element pointers may belong to a list that no longer
    // exists. The new one costs one walk over the list.
    delete c->index;
    c->index = nullptr;
    if (!c->parameters)
        return;
    c->index = new ParamMemberIndex;
    for (t_llelem* e = c->parameters->head; e; e = e->next)
        if (e->thing)
            index_file(c->index, (t_param_object*)e->thing, e);
}

// Builds the index on first use. The answer is null only when the collection has no list, which is
// why add_parameter can use it unchecked once it has made sure of the list.
ParamMemberIndex* index_of(t_param_collection* c)
{
    if (!c->index && c->parameters)
        index_rebuild(c);
    return c->index;
}

bool index_holds(t_param_collection* c, void* m)
{
    ParamMemberIndex* ix = index_of(c);
    return ix && ix->elems.count(m);
}

// Takes each of the member's elements out of the list.
void index_take_out(t_param_collection* c, void* m)
{
    ParamMemberIndex* ix = index_of(c);
    if (!ix)
        return;
    auto it = ix->elems.find(m);
    if (it == ix->elems.end())
        return;
    // The elements are unlinked by pointer, without a search. The index entry holding those
    // pointers is erased only after the loop that reads them.
    for (t_llelem* e : it->second)
        linklist_chuckptr(c->parameters, e);
    ix->elems.erase(it);
    index_unname(ix, m);
    ix->left.erase(m);
}

// Of a few members, the one the list holds first.
void* first_in_list(t_param_collection* c, const std::vector<void*>& few)
{
    // With no candidate or a single one there is nothing to order, so the walk over the list is
    // kept for names or paths that several members share.
    if (few.size() <= 1)
        return few.empty() ? nullptr : few.front();
    for (t_llelem* e = c->parameters->head; e; e = e->next)
        if (std::find(few.begin(), few.end(), e->thing) != few.end())
            return e->thing;
    return nullptr;
}

// The first member in the list's order that goes by the name. A member
// renamed since it was filed is filed again when it is met.
t_param_object* index_named(t_param_collection* c, t_symbol* name)
{
    ParamMemberIndex* ix = index_of(c);
    if (!ix)
        return nullptr;
    auto n = ix->named.find(name);
    if (n == ix->named.end())
        return nullptr;
    // Matches and renamed members are set aside first. Filing a member again erases it from the
    // very set being walked, and may erase the set itself, so index_name must wait until this loop
    // is over and n is not used after it.
    std::vector<void*> found;
    std::vector<t_param_object*> renamed;
    for (void* item : n->second) {
        auto* m = (t_param_object*)item;
        if (m->parameter_longname == name)
            found.push_back(m);
        else
            renamed.push_back(m);
    }
    for (t_param_object* m : renamed)
        index_name(ix, m);
    return (t_param_object*)first_in_list(c, found);
}

// The first member in the list's order whose box at the path went away.
t_param_object* index_left_at(t_param_collection* c, t_symbol* path)
{
    ParamMemberIndex* ix = index_of(c);
    if (!ix)
        return nullptr;
    std::vector<void*> found;
    // Members enter this set when their owner goes but are not removed if that state changes back,
    // so the state is tested again here along with the path.
    for (void* item : ix->left) {
        auto* m = (t_param_object*)item;
        if (m->last_boxpath == path && owner_went(m))
            found.push_back(m);
    }
    return (t_param_object*)first_in_list(c, found);
}

// Search argument for linklist_findfirst: match answers nonzero for an item whose order is equal
// to or above the wanted one.
struct OrderAtLeast {
    t_atom_long order;
    static long match(void* item, void* arg)
    {
        return ((t_param_object*)item)->parameter_order >= ((OrderAtLeast*)arg)->order;
    }
};

// A member that goes takes its places in the collections with it.
void forget_member(t_param_hub* hub, t_param_object* x)
{
    // Both collections are cleaned, because between gather and swap a member can be in the one in
    // use and in the one waiting.
    for (t_param_collection* c : {&hub->collection_a, &hub->collection_b}) {
        // The list answers 0 for each one taken out and -1 when none is left.
        index_take_out(c, x);
        // The slot is emptied, not closed up. Positions in this array are the indexes the host
        // uses, so moving later members down would make their parameter_index and the host's
        // numbers disagree.
        for (t_atom_long i = 0; c->automatable && i < c->automatable_count; i++)
            if (c->automatable[i] == x)
                c->automatable[i] = nullptr;
        // The table is keyed by name, and another member may hold that name by now. The entry is
        // removed only if it really points to the member that goes.
        t_object* file = nullptr;
        if (c->filerefs && !hashtab_lookup(c->filerefs, x->parameter_longname, &file) &&
            file == (t_object*)x)
            hashtab_chuckkey(c->filerefs, x->parameter_longname);
        if (c->fileref_list) {
            while (linklist_chuckobject(c->fileref_list, x) == 0) {
            }
            c->fileref_count = (t_atom_long)linklist_getsize(c->fileref_list);
        }
    }
    // A walk that calls out to members compares this counter with the value it started from. Once
    // it has moved, param_hub_devicestate checks each remaining item before touching it.
    hub->forgotten++;
    if (hub->selected == x)
        hub->selected = nullptr;
    // A tick under way skips the records of a member that went meanwhile.
    for (void* item : param_list_items(hub->ticking))
        if (auto* record = (t_param_object**)item; record && *record == x)
            *record = nullptr;
    if (hub->pending_changes) {
        // Records are plain memory holding the companion first.
        for (long i = (long)linklist_getsize(hub->pending_changes) - 1; i >= 0; i--) {
            auto* record = (t_param_object**)linklist_getindex(hub->pending_changes, i);
            if (record && *record == x)
                linklist_deleteindex(hub->pending_changes, i);
        }
    }
}

// Slots are emptied in place for the same reason as in the automatable array: swap has told each
// remote its position, and the others must keep theirs.
void forget_remote(t_param_hub* hub, t_object* remote)
{
    for (t_param_collection* c : {&hub->collection_a, &hub->collection_b})
        for (t_atom_long i = 0; c->remotes && i < c->remote_count; i++)
            if (c->remotes[i] == remote)
                c->remotes[i] = nullptr;
}

void add_parameter(t_param_hub* hub, t_param_object* x)
{
    // Members may register before anything was gathered. They go into collection_a, whose counts
    // stay at -1, so the hub still reports that it has not gathered.
    if (!hub->current)
        hub->current = &hub->collection_a;
    t_param_collection* c = hub->current;
    // If no list can be made the member is neither added nor attached, so no half-registered state
    // is left.
    if (!c->parameters && !(c->parameters = reference_list()))
        return;
    // Its members are attached as they come.
    c->attached = 1;
    ParamMemberIndex* ix = index_of(c);
    if (ix->elems.count(x)) {
        // Registering again comes with a new name.
        index_name(ix, x);
        object_attach_byptr(hub, x);
        return;
    }
    // A member of the same name takes over the old one's place in the list and its host slot. If
    // the old one stood at automatable[3], the new one gets parameter_index 3 and the host's
    // numbering is undisturbed.
    if (t_param_object* old = index_named(c, x->parameter_longname)) {
        // The message only reports that the old member's owner is still there; the replacement
        // goes ahead either way.
        if (old->parameter_bogus.load() < PARAM_OWNER_FREED)
            object_error((t_object*)old,
                         "attempting to replace a non-bogus object in param_hub_add_parameter!");
        linklist_substitute(c->parameters, old, x);
        // The element may have been swapped for a fresh one.
        index_rebuild(c);
        object_attach_byptr(hub, x);
        for (t_atom_long i = 0; c->automatable && i < c->automatable_count; i++)
            if (c->automatable[i] == old) {
                c->automatable[i] = x;
                x->parameter_index = i;
            }
        return;
    }
    // Before the first member not ordered before it: members alike in order
    // come first, so the walk usually stops at once.
    OrderAtLeast at{x->parameter_order};
    void* before = nullptr;
    linklist_findfirst(c->parameters, &before, OrderAtLeast::match, &at);
    t_llelem* e = nullptr;
    if (before)
        e = linklist_insertbeforeobjptr(c->parameters, x, before);
    else if (linklist_append(c->parameters, x) >= 0)
        e = c->parameters->tail;
    // Filed only when an element was really made, so the index does not name a member that the
    // list lacks.
    if (e)
        index_file(ix, x, e);
    object_attach_byptr(hub, x);
}

// ---- order, gathering and swapping ----

long parameter_before(void* a, void* b)
{
    auto* x = (t_param_object*)a;
    auto* y = (t_param_object*)b;
    if (x->parameter_order != y->parameter_order)
        return x->parameter_order < y->parameter_order;
    return std::strcmp(x->parameter_longname->name, y->parameter_longname->name) <= 0;
}

// Sort key for the remotes in gather; a null remote counts as 0.
t_atom_long remote_lastindex(t_object* remote)
{
    return remote ? object_attr_getlong(remote, gensym("lastindex")) : 0;
}

t_object* owner_patcher(t_object* o) { return o ? obex_object(o, S().pound_p) : nullptr; }

// Before anything is current this answers collection_a, so a first gather with no registered
// members fills that one and the first swap puts it in use.
t_param_collection* other_collection(t_param_hub* hub)
{
    return hub->current == &hub->collection_a ? &hub->collection_b : &hub->collection_a;
}

// Null once the patcher has gone. The table's name is formatted from the patcher on each call, so
// this is not free to call in frequent paths.
t_hashtab* hub_nametable(t_param_hub* hub)
{
    return hub->patcher ? param_nametable(param_object_patcher_to_hashtab_name(hub->patcher))
                        : nullptr;
}

// The class is checked before the cast, since what the patcher keeps under that key could be some
// other object.
t_hashtab* remote_table(t_param_hub* hub)
{
    t_object* t = obex_object(hub->patcher, gensym("_remote_hash"));
    return t && object_classname(t) == gensym("hashtab") ? (t_hashtab*)t : nullptr;
}

// Takes the dead companions out of the collection and the name table,
// whose removal frees them.
void prune(t_param_hub* hub)
{
    t_hashtab* htab = hub_nametable(hub);
    long n = 0;
    t_symbol** keys = nullptr;
    // The keys come as a separate array, so entries can be taken out of the table during the loop.
    // The array is the caller's to free.
    if (!htab || hashtab_getkeys(htab, &n, &keys) || !keys)
        return;
    for (long i = 0; i < n; i++) {
        t_object* value = nullptr;
        if (hashtab_lookup(htab, keys[i], &value) || !is_param_object(value))
            continue;
        auto* x = (t_param_object*)value;
        if (x->parameter_bogus.load() < PARAM_OWNER_FREED)
            continue;
        // The collections let go first, while the member can still be read: forget_member needs
        // its longname to find it in the file table.
        forget_member(hub, x);
        object_detach_byptr(hub, x);
        // Looked up before table_name is emptied below. The reverse table is keyed by the
        // companion's own address, passed in the type of a symbol.
        t_hashtab* rtab = param_reversetable(x->table_name);
        hashtab_chuckkey(htab, keys[i]);
        if (rtab)
            hashtab_chuckkey(rtab, (t_symbol*)x);
        // The companion is out of both tables now, so its table name is emptied to match before it
        // is handed on to be freed.
        x->table_name = S().empty;
        param_object_free_dead(x);
    }
    sysmem_freeptr(keys);
}

// In a gathering made with the flag, a member that has no index yet and whose owner sits directly
// in the top patcher gets none this time. One that already had an index keeps taking part, as does
// one whose owner lies in a subpatcher.
bool left_out(t_param_hub* hub, t_param_collection* c, t_param_object* m)
{
    return c->left_out_new && m->parameter_index.load() == -1 &&
           owner_patcher(m->owner) == hub->patcher;
}

// Fills the idle collection and leaves the current one answering questions until swap. Dead
// companions are pruned first, so that they are not copied from the name table into the new list.
void gather(t_param_hub* hub, long flag)
{
    // Only the low byte of the flag counts: 0x101 acts as 1 and 0x100 as 0.
    flag &= 0xff;
    prune(hub);
    t_param_collection* n = other_collection(hub);
    t_param_collection* cur = hub->current;
    // A second gathering without a swap starts again.
    collection_release(hub, n);
    if (t_hashtab* htab = hub_nametable(hub))
        if ((n->parameters = reference_list())) {
            // The table fills the list in its own order, so the list is sorted next and its index
            // is built from the sorted result.
            object_method(htab, gensym("tolinklist"), n->parameters);
            linklist_sort(n->parameters, parameter_before);
            index_rebuild(n);
        }
    // Attached from the start, so that a member freed before the swap leaves
    // this collection too.
    for (void* item : param_list_items(n->parameters))
        if (void* m = item; m)
            object_attach_byptr(hub, m);
    n->attached = 1;
    n->automatable_count = 0;
    // Kept in the collection so that swap, which may come much later, applies the same left_out
    // test as the count made here.
    n->left_out_new = flag ? 1 : 0;
    // Counts what will get an index. swap allocates its array from this number and repeats the
    // test when it fills it.
    for (void* item : param_list_items(n->parameters)) {
        auto* m = (t_param_object*)item;
        if (m && param_is_automatable(m) && !left_out(hub, n, m))
            n->automatable_count++;
    }
    n->remote_count = 0;
    t_hashtab* rh = remote_table(hub);
    std::vector<t_object*> remotes;
    // Appends the remotes of the patcher's table to the vector. With outside_only it skips those
    // standing directly in the top patcher.
    auto every_remote = [&](bool outside_only) {
        long count = 0;
        t_symbol** keys = nullptr;
        if (!rh || hashtab_getkeys(rh, &count, &keys) || !keys)
            return;
        for (long i = 0; i < count; i++) {
            t_object* r = nullptr;
            if (hashtab_lookup(rh, keys[i], &r) || !r)
                continue;
            if (!outside_only || owner_patcher(r) != hub->patcher)
                remotes.push_back(r);
        }
        sysmem_freeptr(keys);
    };
    // With the flag, remotes directly in the top patcher are taken over from the current
    // collection, so one newly added there waits for a gathering without the flag. Remotes in
    // other patchers are read afresh from the table.
    if (flag && cur && cur->remotes) {
        for (t_atom_long i = 0; i < cur->remote_count; i++)
            if (cur->remotes[i] && owner_patcher(cur->remotes[i]) == hub->patcher)
                remotes.push_back(cur->remotes[i]);
        every_remote(true);
    } else if (rh) {
        every_remote(false);
    }
    if (!remotes.empty()) {
        // The sort is stable, so remotes with an equal last index keep the order in which they
        // were collected.
        std::stable_sort(remotes.begin(), remotes.end(), [](t_object* a, t_object* b) {
            return remote_lastindex(a) < remote_lastindex(b);
        });
        n->remotes = (t_object**)sysmem_newptrclear(sizeof(t_object*) * remotes.size());
        // When the array cannot be allocated the count stays 0 and nothing is attached, so array
        // and count agree.
        if (n->remotes) {
            std::copy(remotes.begin(), remotes.end(), n->remotes);
            n->remote_count = (t_atom_long)remotes.size();
            for (t_object* r : remotes)
                object_attach_byptr_register(hub, r, S().nobox);
        }
    }
    n->fileref_count = 0;
    // File references cover only file-type members that are fully alive; an inactive one is left
    // out.
    std::vector<t_param_object*> files;
    for (void* item : param_list_items(n->parameters)) {
        auto* m = (t_param_object*)item;
        if (m && m->parameter_type.load() == PARAM_TYPE_FILE &&
            m->parameter_bogus.load() == PARAM_ALIVE)
            files.push_back(m);
    }
    n->fileref_count = (t_atom_long)files.size();
    if (!files.empty() && (n->filerefs = hashtab_new(0))) {
        hashtab_flags(n->filerefs, OBJ_FLAG_REF);
        for (t_param_object* m : files)
            hashtab_store(n->filerefs, m->parameter_longname, (t_object*)m);
        // The list is drawn from the table, so the positions param_hub_getfilerefname answers by
        // follow the table's order and not the sorted order of the members.
        if ((n->fileref_list = reference_list()))
            object_method(n->filerefs, gensym("tolinklist"), n->fileref_list);
    }
}

// Gives param_hub_gather_automation_state the signature that defer_low calls.
void gather_state_later(t_param_hub* hub, t_symbol*, short, t_atom*)
{
    param_hub_gather_automation_state(hub);
}

// Puts the gathered collection in use and numbers its members densely from 0 in list order, then
// lets the old one go. It expects gather to have filled the idle collection.
void swap(t_param_hub* hub)
{
    t_param_collection* n = other_collection(hub);
    t_param_collection* o = hub->current;
    if (n->automatable_count > 0)
        n->automatable = (t_param_object**)sysmem_newptrclear(sizeof(t_param_object*) *
                                                              (size_t)n->automatable_count);
    t_atom_long filled = 0;
    for (void* item : param_list_items(n->parameters)) {
        auto* m = (t_param_object*)item;
        if (!m)
            continue;
        // In a sorted list of volume, a file parameter and pan, volume gets 0, the file gets -1
        // and pan gets 1. The check against the count guards the array, because a member may have
        // become automatable since gather counted.
        if (param_is_automatable(m) && !left_out(hub, n, m) && n->automatable &&
            filled < n->automatable_count) {
            m->parameter_index = filled;
            n->automatable[filled++] = m;
        } else {
            m->parameter_index = -1;
        }
    }
    // The new collection is already attached, so members found in both keep their attachment and
    // only those missing from the new one are detached.
    if (o && o->attached)
        collection_release_members(hub, o);
    // Changed before the remotes are told their positions, so a remote that asks the hub something
    // in return is answered from the new collection.
    hub->current = n;
    // Each remote is told its position in the array. An empty slot is skipped but still uses up
    // its number.
    for (t_atom_long i = 0; n->remotes && i < n->remote_count; i++)
        if (t_object* r = n->remotes[i])
            object_method(r, gensym("index"), (void*)(t_ptr_int)i);
    if (o)
        collection_release(hub, o);
    // Asking the device for each parameter's state is put off to the low-priority queue, so the
    // device is not called from inside the swap.
    if (hub->host_device)
        defer_low((t_object*)hub, (t_deferfn)gather_state_later, nullptr, 0, nullptr);
}

long collect_subhubs(t_object* patcher, void* data)
{
    // Picks only patchers that have a parent and a hub of their own; the top patcher has no parent
    // and so is passed over.
    if (jpatcher_get_parentpatcher(patcher) && obex_object(patcher, S().parameter_hub))
        ((std::vector<t_object*>*)data)->push_back(patcher);
    return 0;
}

// Leaves one hub per patcher tree. It acts only for a hub on a top-level patcher, and there
// removes the hubs and name tables of the patchers below.
void highlander(t_param_hub* hub, t_symbol*, short, t_atom*)
{
    // Cleared even when nothing is done after it, so that a later loadbang_start is free to run
    // this again.
    hub->highlander_pending = 0;
    t_object* p = hub->patcher;
    if (!p || jpatcher_get_toppatcher(p) != p)
        return;
    // The patchers are collected first and changed afterwards, so no hub is freed while the
    // traversal is still under way.
    std::vector<t_object*> subs;
    long result = 0;
    jpatcher_traverse(p, collect_subhubs, &subs, &result);
    for (t_object* sub : subs) {
        t_object* subhub = obex_object(sub, S().parameter_hub);
        param_nametable_remove(sub);
        // Taken out of the patcher before it is freed, so a lookup made during the hub's "free"
        // does not find it.
        object_obex_chuck(sub, S().parameter_hub);
        if (subhub)
            object_free(subhub);
    }
}

// ---- methods ----

void* param_hub_new(t_object* patcher)
{
    auto* hub = (t_param_hub*)object_alloc(s_hub_class);
    if (!hub)
        return nullptr;
    // Both collections must be initialised before anything can notify the hub: zeroed counts would
    // read as "gathered and empty".
    collection_init(&hub->collection_a);
    collection_init(&hub->collection_b);
    hub->forgotten = 0;
    hub->ticking = nullptr;
    critical_new(&hub->lock);
    hub->clock_region = patcher ? scheduler_get_clock_critical(scheduler_fromobject(patcher))
                                : nullptr;
    hub->patcher = patcher;
    if (patcher)
        object_attach_byptr_register(hub, patcher, S().nobox);
    t_object* iface = obex_object(patcher, S().pluginterface);
    if (iface && object_attr_getlong(iface, S().plugcontext) == 1) {
        hub->host_interface = iface;
        hub->host_device = obex_object(patcher, S().plugdevice);
        // The host's objects may go first: their "free" clears the hub's hold.
        object_attach_byptr_register(hub, iface, S().nobox);
        if (hub->host_device)
            object_attach_byptr_register(hub, hub->host_device, S().nobox);
    }
    // Attaching to the name table is what brings the entry-added and entry-removed messages that
    // param_hub_notify turns into members.
    if (t_hashtab* htab = param_nametable(param_object_patcher_to_hashtab_name(patcher)))
        object_attach_byptr(hub, htab);
    // While something is loading no clean-up is queued and highlander_pending stays unset. The
    // loadbang_start message then runs highlander once the patcher's contents are there.
    for (t_eventcontext* c = eventcontext_get(); c; c = c->previous)
        if (c->kind == class_loading)
            return hub;
    hub->highlander_pending = 1;
    defer_low((t_object*)hub, (t_deferfn)highlander, nullptr, 0, nullptr);
    return hub;
}

// Releases in an order that keeps callbacks harmless: each pointer is detached or cleared around
// the freeing of what it names, the collections go while the hub can still detach, and the lock
// goes last.
void param_hub_free(t_param_hub* hub)
{
    // Waits for a host call under way; the host may not call a hub it let go.
    critical_enter(hub->lock);
    critical_exit(hub->lock);
    if (hub->window) {
        t_object* w = hub->window;
        // Cleared and detached before the window is freed, so the window's own "free" does not
        // come back to a hub still pointing at it.
        hub->window = nullptr;
        object_detach_byptr(hub, w);
        object_free(w);
    }
    if (hub->patcher) {
        object_detach_byptr(hub, hub->patcher);
        hub->patcher = nullptr;
    }
    for (t_object** host : {&hub->host_interface, &hub->host_device})
        if (*host) {
            object_detach_byptr(hub, *host);
            *host = nullptr;
        }
    // With no current collection, index lookups made from here on find nothing instead of a
    // collection that is being taken apart.
    hub->current = nullptr;
    collection_release(hub, &hub->collection_a);
    collection_release(hub, &hub->collection_b);
    for (t_hashtab** t : {&hub->restore_table, &hub->applying_table})
        if (*t) {
            object_free(*t);
            *t = nullptr;
        }
    for (void** b : {&hub->blob_out, &hub->blob_pending})
        if (*b) {
            sysmem_freeptr(*b);
            *b = nullptr;
        }
    if (hub->names_dictionary) {
        object_free(hub->names_dictionary);
        hub->names_dictionary = nullptr;
    }
    // The list was flagged as holding memory when it was made, so freeing it frees its records but
    // not the companions they point to.
    if (hub->pending_changes) {
        object_free(hub->pending_changes);
        hub->pending_changes = nullptr;
    }
    critical_free(hub->lock);
    hub->lock = nullptr;
}

void modified(t_param_hub* hub, t_param_object* x, t_object* attr);

// Sorts what the hub is attached to by message first and sender second: name table entries,
// attribute changes of members, patcher updates, load start, and finally "free", where the hub
// drops its pointer to whatever is going.
void param_hub_notify(t_param_hub* hub, t_symbol*, t_symbol* msg, void* sender, void* data)
{
    if (!msg)
        return;
    ParamHubLock lock(hub);
    if (msg == S().hashtab_entry_new || msg == S().hashtab_entry_free) {
        // Found by the patcher's name, formatted and looked up: only these
        // messages need it, and every attribute change of every member
        // passes here.
        t_hashtab* htab = hub_nametable(hub);
        if (!htab || sender != htab)
            return;
        // The message carries only the key, so the companion is read from the table. For a removal
        // this works while the entry is still in the table; otherwise the message is ignored.
        t_object* value = nullptr;
        if (hashtab_lookup(htab, (t_symbol*)data, &value) || !is_param_object(value))
            return;
        auto* x = (t_param_object*)value;
        if (msg == S().hashtab_entry_new) {
            add_parameter(hub, x);
            object_notify(hub, S().param_add, x);
        } else {
            // A member stays attached while the hub holds it, so its "free"
            // always takes it out; a dead one leaving the table goes now.
            if (param_object_is_dead(x)) {
                object_detach_byptr(hub, x);
                forget_member(hub, x);
            }
            object_notify(hub, S().param_remove, x);
        }
        return;
    }
    if (msg == S().attr_modified && is_param_object(sender)) {
        modified(hub, (t_param_object*)sender, (t_object*)data);
        return;
    }
    if (msg == gensym("pupdate")) {
        if (sender == hub->patcher) {
            // Without a host device the hub swaps at once. With one, the new collection waits
            // until the host asks for the swap, so its indexes do not change unannounced.
            gather(hub, 1);
            if (!hub->host_device)
                swap(hub);
        }
        return;
    }
    if (msg == S().loadbang_start) {
        // When a deferred highlander is still queued it will do the work, so it is not run twice.
        if (sender == hub->patcher && !hub->highlander_pending)
            highlander(hub, nullptr, 0, nullptr);
        return;
    }
    if (msg != S().free_ || !sender)
        return;
    if (sender == hub->patcher) {
        // The top-level test needs the patcher, so it is made before the pointer is cleared. The
        // same holds for the name table, whose name is derived from the patcher.
        t_object* p = hub->patcher;
        if (jpatcher_get_toppatcher(p) == p)
            hub->owner_freed = 1;
        object_detach_byptr(hub, p);
        param_nametable_remove(p);
        hub->patcher = nullptr;
    } else if (sender == hub->host_interface || sender == hub->host_device) {
        object_detach_byptr(hub, sender);
        // Two separate tests, since one object could serve as both interface and device, and then
        // both pointers must be cleared.
        if (sender == hub->host_interface)
            hub->host_interface = nullptr;
        if (sender == hub->host_device)
            hub->host_device = nullptr;
    } else if (sender == hub->window) {
        object_detach_byptr(hub, sender);
        hub->window = nullptr;
    } else if (is_param_object(sender)) {
        // Taken out of the collections before listeners hear of the removal, so a listener that
        // asks the hub no longer finds the member.
        object_detach_byptr(hub, sender);
        forget_member(hub, (t_param_object*)sender);
        object_notify(hub, S().param_remove, sender);
    } else if (object_classname((t_object*)sender) == gensym("navo.remote~")) {
        object_detach_byptr(hub, sender);
        forget_remote(hub, (t_object*)sender);
    }
}

// Runs deferred on the device itself, with a signature that defer expects. The reply is not used.
void send_blob_changed(t_object* device, t_symbol*, short, t_atom*)
{
    t_atom rv;
    atom_setlong(&rv, 0);
    object_method_typed(device, gensym("blob_changed"), 0, nullptr, &rv);
}

// Keeps the hub's bookkeeping in step with a member's attribute change, passes value changes on to
// the host, and then tells the hub's own listeners.
void modified(t_param_hub* hub, t_param_object* x, t_object* attr)
{
    t_symbol* name = attr ? (t_symbol*)object_method(attr, S().getname) : nullptr;
    if (!name)
        return;
    if (name == gensym("parameter_order") && hub->current && hub->current->parameters)
        linklist_sort(hub->current->parameters, parameter_before);
    // A new name files the member again in whichever collections hold it, and a departed owner
    // adds it to the set searched by box path. Without this, lookups by name or path would miss
    // it.
    if (name == gensym("parameter_longname") || name == gensym("parameter_bogus"))
        for (t_param_collection* c : {&hub->collection_a, &hub->collection_b})
            if (index_holds(c, x)) {
                index_name(c->index, x);
                if (owner_went(x))
                    c->index->left.insert(x);
            }
    // A value that changes while setting_count is above zero is not written back to the host as
    // automation.
    if (name == gensym("parameter_lval") && x->setting_count.load() == 0)
        param_hub_create_param_automation(hub, x);
    // Stored values have no host index, so the device is told that its blob changed. This is
    // skipped while a restore is under way, while the member does not notify, and while a blob is
    // being set.
    if (param_is_stored_value(x) && (name == gensym("parameter_lval") || name == S().valueof) &&
        !hub->restore_table && x->notify_change.load()) {
        t_object* device = nullptr;
        object_parameter_getplugdevice((t_object*)x, &device);
        if (device && !hub->in_setblob)
            defer(device, (t_deferfn)send_blob_changed, nullptr, 0, nullptr);
    }
    // The record lives on the stack, so listeners may read it only during the notification.
    void* record[3] = {x, name, attr};
    object_notify(hub, gensym("param_modify"), record);
}

t_object* param_hub_getscheduler(t_param_hub* hub)
{
    return hub->patcher ? scheduler_fromobject(hub->patcher) : nullptr;
}

// Tests the count and not just the collection: members that registered early create a current
// collection whose count is still -1.
long param_hub_has_gathered(t_param_hub* hub)
{
    ParamHubLock lock(hub);
    return hub->current && hub->current->automatable_count >= 0 ? 1 : 0;
}

t_atomarray* names_array(long ac, t_atom* av)
{
    t_atomarray* a = atomarray_new(ac, av);
    return a;
}


// Finds the names for a box from two sources: the entry read from the patcher file, which is used
// up by this call, and failing that a member whose own box at the same path has gone.
t_atomarray* param_hub_getnamesforboxpath(t_param_hub* hub, t_symbol* path)
{
    ParamHubLock lock(hub);
    if (!path)
        return nullptr;
    if (hub->names_dictionary && dictionary_hasentry(hub->names_dictionary, path)) {
        long ac = 0;
        t_atom* av = nullptr;
        t_atomarray* out = nullptr;
        if (!dictionary_getatoms(hub->names_dictionary, path, &ac, &av) && ac >= 1 && av) {
            // Only names and an order travel this way.
            std::vector<t_atom> kept;
            for (long i = 0; i < ac && i < 3; i++)
                if (av[i].type != A_OBJ)
                    kept.push_back(av[i]);
            if (!kept.empty())
                out = names_array((long)kept.size(), kept.data());
        }
        // Deleted only after its atoms were copied, as they are read from the entry. An entry that
        // held nothing usable is dropped too, and the search goes on with the members.
        dictionary_deleteentry(hub->names_dictionary, path);
        if (out)
            return out;
    }
    t_param_collection* c = hub->current;
    if (t_param_object* m = c ? index_left_at(c, path) : nullptr) {
        // The same three atoms, in the same order, as param_hub_appendtodictionary writes: long
        // name, short name, order.
        t_atom a[3];
        atom_setsym(a, m->parameter_longname);
        atom_setsym(a + 1, m->parameter_shortname);
        atom_setlong(a + 2, m->parameter_order);
        return names_array(3, a);
    }
    return nullptr;
}

void param_hub_substitute_curdata(t_param_hub* hub, t_param_object* old, t_param_object* x)
{
    ParamHubLock lock(hub);
    t_hashtab* htab = param_nametable(param_object_patcher_to_hashtab_name(hub->patcher));
    t_param_collection* c = hub->current;
    if (!c)
        return;
    if (htab) {
        t_linklist* list = reference_list();
        if (list) {
            object_method(htab, gensym("tolinklist"), list);
            if (c->parameters)
                object_free(c->parameters);
            c->parameters = list;
            // The list was replaced whole, so the element pointers of the old index are worthless
            // and it is built again.
            index_rebuild(c);
        }
    }
    // The new companion inherits the old one's slot, so the host goes on addressing the parameter
    // by the same index.
    for (t_atom_long i = 0; c->automatable && i < c->automatable_count; i++)
        if (c->automatable[i] == old) {
            c->automatable[i] = x;
            x->parameter_index = i;
        }
}

t_kiv_err param_hub_automappingindexexists(t_param_hub* hub, t_atom_long index, long* result)
{
    if (!result)
        return 0;
    *result = 0;
    ParamHubLock lock(hub);
    t_param_collection* c = hub->current;
    // Looks at every member of the list, including those without a host index.
    for (void* item : param_list_items(c ? c->parameters : nullptr)) {
        auto* m = (t_param_object*)item;
        if (m && m->parameter_mapping_index == index) {
            *result = 1;
            break;
        }
    }
    return 0;
}

// Word shown by param_hub_print; a member in neither of the two states gets an empty string.
const char* state_word(t_param_object* m)
{
    int32_t b = m->parameter_bogus.load();
    return b >= PARAM_OWNER_FREED ? "bogus" : b == PARAM_MODE_OFF ? "inactive" : "";
}

// ---- the host's questions ----

t_kiv_err param_hub_gather(t_param_hub* hub, long flag)
{
    ParamHubLock lock(hub);
    gather(hub, flag);
    return 0;
}

t_kiv_err param_hub_swap(t_param_hub* hub)
{
    ParamHubLock lock(hub);
    swap(hub);
    return 0;
}

t_kiv_err param_hub_setsr(t_param_hub* hub, double sr)
{
    ParamHubLock lock(hub);
    hub->sample_rate = (float)sr;
    // At 48000 the result is 1 / 48, about 0.0208 ms for each sample. A rate of 0 gives 0 instead
    // of a division by zero.
    hub->ms_per_sample = sr != 0 ? 1.0 / (sr / 1000.0) : 0.0;
    return 0;
}

t_kiv_err param_hub_getparamcount(t_param_hub* hub, t_atom_long* count)
{
    if (!count)
        return 0;
    ParamHubLock lock(hub);
    // Gathers only when there is no collection at all. Where members have registered but nothing
    // was gathered, the answer is -1.
    if (!hub->current) {
        gather(hub, 0);
        swap(hub);
    }
    *count = hub->current ? hub->current->automatable_count : -1;
    return 0;
}

// The text queries hand out symbol names, which live as long as the program.
t_kiv_err text_query(t_param_hub* hub, t_atom_long index, const char** out, bool shortname)
{
    if (out)
        *out = "";
    ParamHubLock lock(hub);
    t_param_object* x = param_hub_lookup(hub, index);
    if (!x)
        return -1;
    if (out) {
        t_symbol* s = shortname ? x->parameter_shortname : x->parameter_longname;
        *out = s ? s->name : "";
    }
    return 0;
}

t_kiv_err param_hub_getparamname(t_param_hub* hub, t_atom_long index, const char** out)
{
    return text_query(hub, index, out, false);
}

t_kiv_err param_hub_getparamshortname(t_param_hub* hub, t_atom_long index, const char** out)
{
    return text_query(hub, index, out, true);
}

// An unknown index gives type -1 as well as the error result.
t_kiv_err param_hub_getparamtype(t_param_hub* hub, t_atom_long index, int32_t* type)
{
    ParamHubLock lock(hub);
    t_param_object* x = param_hub_lookup(hub, index);
    if (type)
        *type = x ? x->parameter_type.load() : -1;
    return x ? 0 : -1;
}

t_kiv_err param_hub_getparamvaluerange(t_param_hub* hub, t_atom_long index, float* lo,
                                       float* hi)
{
    if (lo)
        *lo = 0;
    if (hi)
        *hi = 0;
    ParamHubLock lock(hub);
    t_param_object* x = param_hub_lookup(hub, index);
    if (!x)
        return -1;
    // An enumeration ranges over its item numbers: with 5 items the range is 0 to 4. Other types
    // report their own minimum and maximum.
    bool enumerated = x->parameter_type.load() == PARAM_TYPE_ENUM;
    if (lo)
        *lo = enumerated ? 0.0f : (float)x->parameter_mmin.load();
    if (hi)
        *hi = enumerated ? (float)(x->enum_count.load() - 1) : (float)x->parameter_mmax.load();
    return 0;
}

t_kiv_err param_hub_getparammodmode(t_param_hub* hub, t_atom_long index, int32_t* mode)
{
    if (mode)
        *mode = 0;
    ParamHubLock lock(hub);
    t_param_object* x = param_hub_lookup(hub, index);
    if (!x)
        return -1;
    // A float parameter reports its mode as it is. An integer one reports it only when it is 4,
    // and every other combination is reported as 0.
    int32_t m = x->parameter_modmode.load();
    int32_t type = x->parameter_type.load();
    if (mode)
        *mode = type == PARAM_TYPE_FLOAT ? m : type == PARAM_TYPE_INT && m == 4 ? 4 : 0;
    return 0;
}

t_kiv_err param_hub_getparammodrange(t_param_hub* hub, t_atom_long index, float* lo, float* hi)
{
    if (lo)
        *lo = 0;
    if (hi)
        *hi = 0;
    ParamHubLock lock(hub);
    t_param_object* x = param_hub_lookup(hub, index);
    if (!x)
        return -1;
    if (lo)
        *lo = (float)x->parameter_modmin;
    if (hi)
        *hi = (float)x->parameter_modmax;
    return 0;
}

// The initial value is a real value and is made linear; the linear value
// already is, and converting it again would bend it twice.
t_kiv_err param_hub_getparamdefault(t_param_hub* hub, t_atom_long index, float* value,
                                    int32_t* flag)
{
    if (value)
        *value = 0;
    if (flag)
        *flag = 0;
    ParamHubLock lock(hub);
    t_param_object* x = param_hub_lookup(hub, index);
    if (!x)
        return -1;
    // Starts from the linear value with flag 1. An enabled initial value replaces the flag, but
    // replaces the value only if its first atom is a number; otherwise the linear value stands.
    double v = x->parameter_lval.load();
    int32_t f = 1;
    if (x->parameter_initial_enable) {
        f = x->parameter_initial_enable;
        long ac = 0;
        t_atom* av = nullptr;
        if (x->initial_value && !atomarray_getatoms((t_atomarray*)x->initial_value, &ac, &av) &&
            ac > 0 && (av->type == A_LONG || av->type == A_FLOAT))
            v = param_object_real2linear(x, atom_getfloat(av));
    }
    if (value)
        *value = (float)v;
    if (flag)
        *flag = f;
    return 0;
}

t_kiv_err param_hub_getparamvalue(t_param_hub* hub, t_atom_long index, float* value)
{
    ParamHubLock lock(hub);
    t_param_object* x = param_hub_lookup(hub, index);
    if (!x)
        return -1;
    // When the companion has no owner the output is left as the caller set it, and the call still
    // succeeds.
    if (value && x->owner)
        *value = (float)x->parameter_automation_value.load();
    return 0;
}

t_kiv_err param_hub_getparamvaluestring(t_param_hub* hub, t_atom_long index, const char** out,
                                        double value)
{
    if (out)
        *out = "";
    ParamHubLock lock(hub);
    t_param_object* x = param_hub_lookup(hub, index);
    if (!x)
        return -1;
    // A value that is infinite or not a number gives an empty text with a success result, so it
    // does not reach the formatter.
    if (!out || !std::isfinite(value))
        return 0;
    // The formatted text is a buffer to be freed here. Making a symbol of it gives the caller a
    // name that outlives the buffer.
    char* text = nullptr;
    param_object_parameter_string_get(x, &text, value);
    if (text) {
        *out = gensym(text)->name;
        sysmem_freeptr(text);
    }
    return 0;
}

t_kiv_err param_hub_getstringparamvalue(t_param_hub* hub, t_atom_long index, float* value,
                                        const char* text)
{
    if (value)
        *value = 0;
    ParamHubLock lock(hub);
    t_param_object* x = param_hub_lookup(hub, index);
    if (!x)
        return -1;
    if (value && text)
        *value = (float)param_object_parameter_value_get(x, text);
    return 0;
}

t_kiv_err param_hub_getnamedparameter(t_param_hub* hub, t_symbol* name, t_param_object** out)
{
    if (!out)
        return 0;
    *out = nullptr;
    ParamHubLock lock(hub);
    t_param_collection* c = hub->current;
    // Walks the list rather than using the name index, because the first automatable match is
    // wanted. Finding none is no error: the result is 0 and the output null.
    for (void* item : param_list_items(c ? c->parameters : nullptr)) {
        auto* m = (t_param_object*)item;
        if (m && param_is_automatable(m) && m->parameter_longname == name) {
            *out = m;
            break;
        }
    }
    return 0;
}

// ---- device state ----

t_kiv_err param_hub_devicestate(t_param_hub* hub, uint32_t bits, long on)
{
    ParamHubLock lock(hub);
    // From state 5, switching bit 4 off gives 1 and members are told. From state 5, switching bit
    // 4 on gives 5 again, and the call returns without a message.
    uint32_t state = on ? hub->device_state | bits : hub->device_state & ~bits;
    if (state == hub->device_state)
        return 0;
    hub->device_state = state;
    t_param_collection* c = hub->current;
    // A member that is notified may cause others to be freed. While the counter is unchanged no
    // check is needed; after it moves, each item is looked up in the hub before it is used.
    long seen = hub->forgotten;
    for (void* item : param_list_items(c ? c->parameters : nullptr))
        if (seen == hub->forgotten || param_hub_holds(hub, (t_param_object*)item))
            object_notify(item, gensym("devicestatechanged"), (void*)(t_ptr_uint)state);
    return 0;
}

t_atom_long param_hub_getdevicestate(t_param_hub* hub)
{
    ParamHubLock lock(hub);
    if (hub->host_device) {
        t_atom rv;
        // Preset with the remembered state, so a device that does not answer leaves it as it was.
        // An answer of a type other than integer is ignored.
        atom_setlong(&rv, hub->device_state);
        object_method_typed(hub->host_device, gensym("getdevicestate"), 0, nullptr, &rv);
        if (rv.type == A_LONG)
            hub->device_state = (uint32_t)atom_getlong(&rv);
    }
    return (t_atom_long)hub->device_state;
}

// ---- mapping indexes ----

t_kiv_err param_hub_getmaxautomappingindex(t_param_hub* hub, t_atom_long* out)
{
    if (!out)
        return 0;
    ParamHubLock lock(hub);
    // Starting from 0 means that an empty hub, or one with only negative mapping indexes, answers
    // 0.
    t_atom_long most = 0;
    t_param_collection* c = hub->current;
    for (void* item : param_list_items(c ? c->parameters : nullptr))
        if (auto* m = (t_param_object*)item)
            most = std::max(most, m->parameter_mapping_index);
    *out = most;
    return 0;
}

t_kiv_err param_hub_getautomappingindices(t_param_hub* hub, t_atom_long first, t_atom_long count,
                                          int32_t fill, int32_t* out)
{
    if (!out || count <= 0)
        return 0;
    // Every place is filled before the lookup, so mapping indexes nobody uses hold the caller's
    // fill value.
    for (t_atom_long i = 0; i < count; i++)
        out[i] = fill;
    ParamHubLock lock(hub);
    t_param_collection* c = hub->current;
    for (void* item : param_list_items(c ? c->parameters : nullptr)) {
        auto* m = (t_param_object*)item;
        if (!m)
            continue;
        // With first 10 and count 4, a member mapped at 12 is written to out[2] and one mapped at
        // 14 is left out. A mapped member without a host index writes -1, and of two members with
        // the same mapping the later in the list wins.
        t_atom_long at = m->parameter_mapping_index;
        // Compared as a difference: first + count may not fit.
        if (at >= first && at - first < count)
            out[at - first] = (int32_t)m->parameter_index.load();
    }
    return 0;
}

// ---- remotes and file references ----

// A count of the current collection, gathered and swapped first when it
// never was.
t_atom_long gathered_count(t_param_hub* hub, t_atom_long t_param_collection::*field)
{
    if (!hub->current || hub->current->*field < 0) {
        gather(hub, 0);
        swap(hub);
    }
    t_atom_long n = hub->current ? hub->current->*field : 0;
    return n < 0 ? 0 : n;
}

t_kiv_err param_hub_getremotecount(t_param_hub* hub, t_atom_long* out)
{
    ParamHubLock lock(hub);
    t_atom_long n = gathered_count(hub, &t_param_collection::remote_count);
    if (out)
        *out = n;
    return 0;
}

t_kiv_err param_hub_getremoteindex(t_param_hub* hub, t_symbol* path, t_atom_long* out)
{
    if (!out)
        return 0;
    *out = -1;
    ParamHubLock lock(hub);
    // The path is resolved to an object first and compared by pointer. A path that leads nowhere,
    // or to something that is not a gathered remote, leaves the answer at -1.
    t_object* o = hub->patcher && path ? jpatcher_resolveobj_boxpath(hub->patcher, path) : nullptr;
    t_param_collection* c = hub->current;
    for (t_atom_long i = 0; o && c && c->remotes && i < c->remote_count; i++)
        if (c->remotes[i] == o) {
            *out = i;
            break;
        }
    return 0;
}

t_kiv_err param_hub_resendremotes(t_param_hub* hub)
{
    ParamHubLock lock(hub);
    t_param_collection* c = hub->current;
    for (t_atom_long i = 0; c && c->remotes && i < c->remote_count; i++)
        if (c->remotes[i])
            object_method(c->remotes[i], gensym("relink"));
    return 0;
}

t_kiv_err param_hub_getfilerefcount(t_param_hub* hub, t_atom_long* out)
{
    ParamHubLock lock(hub);
    t_atom_long n = gathered_count(hub, &t_param_collection::fileref_count);
    if (out)
        *out = n;
    return 0;
}

t_kiv_err param_hub_getfilerefname(t_param_hub* hub, t_atom_long index, const char** out)
{
    if (!out)
        return 0;
    *out = "";
    ParamHubLock lock(hub);
    t_param_collection* c = hub->current;
    // The output is already an empty string here, so an index out of range is answered with that
    // and a success result.
    if (!c || !c->fileref_list || index < 0 || index >= c->fileref_count)
        return 0;
    if (auto* m = (t_param_object*)linklist_getindex(c->fileref_list, (long)index))
        *out = m->parameter_longname->name;
    return 0;
}

// ---- focus ----

void clear_selection(t_param_hub* hub)
{
    // The hub's pointer is cleared before the attribute is touched, so whoever reacts to the
    // change already finds nothing selected.
    t_param_object* x = hub->selected;
    hub->selected = nullptr;
    if (x && x->parameter_focus) {
        // The attribute is read-only to users; the hub sets it directly.
        x->parameter_focus = 0;
        object_attr_touch(x, gensym("parameter_focus"));
    }
}

t_kiv_err param_hub_unselectdevice(t_param_hub* hub)
{
    ParamHubLock lock(hub);
    clear_selection(hub);
    return 0;
}

t_kiv_err param_hub_wantsfocus(t_param_hub* hub, t_param_object* x)
{
    ParamHubLock lock(hub);
    clear_selection(hub);
    // Something that is not a companion is treated like null: the old selection is cleared and the
    // device as a whole is reported as selected.
    if (x && !is_param_object(x))
        x = nullptr;
    if (x) {
        x->parameter_focus = 1;
        object_attr_touch(x, gensym("parameter_focus"));
        hub->selected = x;
    }
    if (hub->host_device) {
        // A parameter without a host index cannot be named to the device, so it too is reported as
        // the device being selected.
        t_atom_long index = x ? x->parameter_index.load() : -1;
        if (index >= 0)
            object_method(hub->host_device, gensym("focus"), (void*)(t_ptr_int)index);
        else
            object_method(hub->host_device, gensym("deviceselected"));
    }
    return 0;
}

t_kiv_err param_hub_boxclicked(t_param_hub* hub, t_object* box)
{
    ParamHubLock lock(hub);
    t_object* o = box ? jbox_get_object(box) : nullptr;
    if (o) {
        // A user interface object that handles focus itself and is a parameter ends the call here:
        // the selection stays as it is and the device is told nothing.
        bool ui = (object_class(o)->c_flags & CLASS_FLAG_UIOBJECT) != 0;
        method focusgained = zgetfn(o, gensym("focusgained"));
        if (ui && focusgained && object_parameter_is_parameter(o))
            return 0;
        clear_selection(hub);
        t_object* patcher = owner_patcher(o);
        t_object* view = patcher ? jpatcher_get_firstview(patcher) : nullptr;
        // The patcher's view is selected only when the clicked object has no focus handler of its
        // own.
        if (!focusgained && view)
            object_method(view, gensym("select"));
    } else {
        clear_selection(hub);
    }
    if (hub->host_device)
        object_method(hub->host_device, gensym("deviceselected"));
    return 0;
}

// ---- ticks ----

struct PendingChange {
    // Must stay the first field: forget_member reads a record through a pointer to its start and
    // clears it there when the companion goes.
    t_param_object* parameter;
    // The companion's setting at the time the change was queued, put in force again while its tick
    // runs.
    char no_notify;
};

// Records still queued have no null companion, since forget_member deletes them outright and
// clears only those of a tick under way. The comparison can therefore read both sides unchecked.
long pending_before(void* a, void* b)
{
    return parameter_before(((PendingChange*)a)->parameter, ((PendingChange*)b)->parameter);
}

t_kiv_err param_hub_tick(t_param_hub* hub)
{
    ParamHubLock lock(hub);
    t_param_collection* c = hub->current;
    if (!c || c->automatable_count == 0 || !hub->pending_changes ||
        linklist_getsize(hub->pending_changes) < 1)
        return 0;
    t_linklist* list = hub->pending_changes;
    // The list is taken from the hub before it is run. Changes queued during the tick start a new
    // list and wait for the next one; added to this list, a parameter with a running ramp could
    // keep the loop going.
    hub->pending_changes = nullptr;
    linklist_sort(list, pending_before);
    bool have_time = false;
    double now = 0;
    // Makes the records reachable for forget_member, which clears the companion in them if it is
    // freed in the middle of this loop.
    hub->ticking = list;
    for (void* item : param_list_items(list)) {
        auto* r = (PendingChange*)item;
        if (!r || !r->parameter)
            continue;
        t_param_object* x = r->parameter;
        char saved = x->no_notify.load();
        x->no_notify = r->no_notify;
        // The time is read once, from the first companion that runs, so all changes of one tick
        // share it.
        if (!have_time) {
            now = param_object_now(x);
            have_time = true;
        }
        param_object_tick(x, 0, now);
        // The owner may have taken it away.
        if (!r->parameter)
            continue;
        // A parameter still moving is queued for the next tick. This comes before no_notify is put
        // back, because the new record copies the value in force now; the other order would lose
        // the setting the change was queued with.
        if (x->automation_rate.load() != 0 || x->modulation_rate.load() != 0)
            param_hub_schedule_param_change(hub, x);
        x->no_notify = saved;
    }
    hub->ticking = nullptr;
    object_free(list);
    return 0;
}

// ---- names in the patcher file ----

t_kiv_err param_hub_appendtodictionary(t_param_hub* hub, t_dictionary* d)
{
    if (!d || object_classname((t_object*)d) != gensym("dictionary"))
        return -1;
    ParamHubLock lock(hub);
    t_hashtab* htab = hub_nametable(hub);
    long n = 0;
    t_symbol** keys = nullptr;
    if (htab && !hashtab_getkeys(htab, &n, &keys) && keys && n > 0) {
        // In box-path order: the table's own order follows symbol addresses
        // and would change the file from one run to the next.
        std::vector<std::pair<t_symbol*, t_param_object*>> entries;
        for (long i = 0; i < n; i++) {
            t_object* value = nullptr;
            if (hashtab_lookup(htab, keys[i], &value) || !is_param_object(value))
                continue;
            auto* x = (t_param_object*)value;
            // Only parameters whose owner is present and has a value attribute, and whose box has
            // a path, are written: the path is the key they are found by on reading.
            if (!x->owner || !param_value_attribute(x->owner))
                continue;
            t_symbol* path = object_parameter_path(x->owner);
            if (path && path != S().empty)
                entries.emplace_back(path, x);
        }
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return std::strcmp(a.first->name, b.first->name) < 0;
        });
        if (t_dictionary* names = dictionary_new()) {
            for (const auto& e : entries) {
                t_param_object* x = e.second;
                t_atom a[3];
                atom_setsym(a, x->parameter_longname);
                atom_setsym(a + 1, x->parameter_shortname);
                atom_setlong(a + 2, x->parameter_order);
                dictionary_appendatoms(names, e.first, 3, a);
                // Members with a host index count as saved now. Those without one keep their dirty
                // mark.
                if (x->parameter_index.load() >= 0)
                    x->parameter_dirty = 0;
            }
            dictionary_appenddictionary(d, gensym("parameters"), (t_object*)names);
        }
    }
    if (keys)
        sysmem_freeptr(keys);
    // Without a host the save also renumbers, and with flag 0, so members left out of earlier
    // flagged gatherings get their index here.
    if (!hub->host_device) {
        gather(hub, 0);
        swap(hub);
    }
    return 0;
}

// Replaces whatever names were waiting from an earlier read. Something that is not a dictionary
// just clears them and returns null.
t_dictionary* param_hub_restorefromdictionary(t_param_hub* hub, t_dictionary* d)
{
    ParamHubLock lock(hub);
    if (hub->names_dictionary) {
        object_free(hub->names_dictionary);
        hub->names_dictionary = nullptr;
    }
    if (!d || object_classname((t_object*)d) != gensym("dictionary"))
        return nullptr;
    // The hub works on its own copy, because param_hub_getnamesforboxpath deletes entries as boxes
    // claim them. The returned dictionary stays the hub's.
    if ((hub->names_dictionary = dictionary_new()))
        dictionary_clone_to_existing(d, hub->names_dictionary);
    return hub->names_dictionary;
}

}  // namespace

extern "C" long param_object_before(void* a, void* b) { return parameter_before(a, b); }

// An entry under the hub's key that is of another class gives null, so callers need no check
// before using the result.
extern "C" t_param_hub* param_hub_of(t_object* toppatcher)
{
    t_object* hub = obex_object(toppatcher, S().parameter_hub);
    return hub && object_class(hub) == s_hub_class ? (t_param_hub*)hub : nullptr;
}

// The comparison relies on the numeric order of the type constants: whatever is at or below the
// enumeration type can be automated. It must also be alive and have visibility 0.
extern "C" bool param_is_automatable(t_param_object* x)
{
    return x && x->parameter_type.load() <= PARAM_TYPE_ENUM &&
           x->parameter_bogus.load() == PARAM_ALIVE && x->parameter_invisible.load() == 0;
}

extern "C" bool param_is_stored_value(t_param_object* x)
{
    if (!x)
        return false;
    int32_t type = x->parameter_type.load();
    char visibility = x->parameter_invisible.load();
    // An ordinary type counts as stored at visibility 1, where param_is_automatable refuses it. A
    // blob counts as stored at 0 or 1 and only 2 excludes it.
    return (type <= PARAM_TYPE_ENUM && visibility == 1) ||
           (type == PARAM_TYPE_BLOB && visibility != 2);
}

// Asks the current collection only, not one that is gathered and waiting for its swap. The pointer
// is looked up but not read, so it may be one whose companion has gone.
extern "C" bool param_hub_holds(t_param_hub* hub, t_param_object* x)
{
    t_param_collection* c = hub ? hub->current : nullptr;
    return x && c && index_holds(c, x);
}

// Takes no lock, so the caller must hold it for as long as it uses the result. Null also comes
// back for an index within range when that slot was emptied by a member that went.
extern "C" t_param_object* param_hub_lookup(t_param_hub* hub, t_atom_long index)
{
    t_param_collection* c = hub ? hub->current : nullptr;
    if (index < 0 || !c || !c->automatable || index >= c->automatable_count)
        return nullptr;
    return c->automatable[index];
}

namespace {

long pending_is(void* record, void* x) { return ((PendingChange*)record)->parameter == x; }

}  // namespace

extern "C" void param_hub_schedule_param_change(t_param_hub* hub, t_param_object* x)
{
    if (!hub || !x)
        return;
    // param_hub_tick calls this while it holds the lock itself, so the lock has to allow being
    // entered again by the same thread.
    ParamHubLock lock(hub);
    if (!hub->pending_changes) {
        if (!(hub->pending_changes = linklist_new()))
            return;
        // Marks the items as plain memory, so deleting a record or the whole list frees the
        // records without treating them as objects.
        linklist_flags(hub->pending_changes, OBJ_FLAG_MEMORY);
    }
    void* found = nullptr;
    linklist_findfirst(hub->pending_changes, &found, pending_is, x);
    // One record for each companion is enough, since the tick reads its state when it runs. The
    // first record's no_notify is the one that holds.
    if (found)
        return;
    auto* r = (PendingChange*)sysmem_newptrclear(sizeof(PendingChange));
    if (!r)
        return;
    r->parameter = x;
    r->no_notify = x->no_notify.load();
    linklist_append(hub->pending_changes, r);
}

extern "C" long param_hub_is_restoring(t_param_hub* hub)
{
    return hub && hub->restore_table ? 1 : 0;
}

extern "C" void param_hub_print(t_param_hub* hub)
{
    if (!hub)
        return;
    ParamHubLock lock(hub);
    t_param_collection* c = hub->current;
    if (c && c->parameters) {
        post("==================Kiv List");
        long i = 0;
        for (void* item : param_list_items(c->parameters)) {
            auto* m = (t_param_object*)item;
            if (m)
                post("%ld: %s (%lld) %s", i, m->parameter_longname->name,
                     (long long)m->parameter_order, state_word(m));
            // Counted for empty items too, so the printed numbers are positions in the list.
            i++;
        }
    }
    if (c && c->automatable) {
        post("==================Tob Table");
        for (t_atom_long i = 0; i < c->automatable_count; i++) {
            t_param_object* m = c->automatable[i];
            if (m)
                post("%ld: %s (%lld) %s", (long)i, m->parameter_longname->name,
                     (long long)m->parameter_order, state_word(m));
            else
                post("%ld: MISSING or NOGOOD!", (long)i);
        }
    }
}

// ---- automation records ----

namespace {

// The layout is fixed by the reader: 8 bytes of time and 8 of index put the value at offset 16,
// value and reserved fill up to 24, and the last two fields bring it to 40. Changing a field
// breaks the assertions below.
struct AutomationRecord {
    double time;
    int64_t index;
    float value;
    uint32_t reserved;
    int64_t reserved2[2];
};
static_assert(sizeof(AutomationRecord) == 40, "the host's record is 40 bytes");
static_assert(offsetof(AutomationRecord, value) == 16, "the value follows the index");

}  // namespace

extern "C" t_kiv_err param_hub_write_param_automation(t_param_hub* hub, t_atom_long index,
                                                      float value)
{
    if (!hub || !hub->host_interface)
        return -1;
    auto* buffer = (t_object*)object_method(hub->host_interface, S().automationoutput);
    if (!buffer)
        return -1;
    // Stays 0 when the interface offers no audio buffer to ask for the scheduler's time.
    double time = 0;
    if (auto* audio = (t_object*)object_method(hub->host_interface, S().audiobuffer))
        object_method(audio, S().server_getschedtime, &time);
    AutomationRecord record;
    // Clears the reserved fields as well, so that no leftover stack contents are passed on to the
    // host.
    std::memset(&record, 0, sizeof record);
    record.time = time;
    record.index = index;
    record.value = value;
    // A zero answer means that the record was not taken. It is dropped with a console message and
    // not tried again.
    if (!object_method(buffer, S().write, (void*)1, (void*)1, &record)) {
        cpost("create_param_automation: parambuffer is full!\n");
        return -1;
    }
    return 0;
}

extern "C" t_kiv_err param_hub_create_param_automation(t_param_hub* hub, t_param_object* x)
{
    if (!hub || !x || !hub->host_interface)
        return -1;
    t_param_collection* c = hub->current;
    t_atom_long index = x->parameter_index.load();
    // The index is checked against the table in use, so a parameter without an index, or one
    // numbered beyond the table, writes nothing.
    if (index < 0 || !c || !c->automatable || index >= c->automatable_count)
        return -1;
    return param_hub_write_param_automation(hub, index,
                                            (float)x->parameter_automation_value.load());
}

extern "C" void param_hub_gather_automation_state(t_param_hub* hub)
{
    if (!hub)
        return;
    ParamHubLock lock(hub);
    t_param_collection* c = hub->current;
    // The device is found through the owner of the first automatable member, so nothing is read if
    // that slot is empty or its owner has gone.
    if (!c || c->automatable_count <= 0 || !c->automatable || !c->automatable[0] ||
        !c->automatable[0]->owner)
        return;
    t_object* device = nullptr;
    object_parameter_getplugdevice(c->automatable[0]->owner, &device);
    if (!device)
        return;
    // The device is called on each round and may cause a swap, which frees this collection's
    // table. The condition is therefore tested again before every access.
    for (t_atom_long i = 0; i < c->automatable_count && hub->current == c; i++) {
        t_param_object* x = c->automatable[i];
        if (!x)
            continue;
        t_atom arg, rv;
        atom_setlong(&arg, x->parameter_index.load());
        atom_setlong(&rv, 0);
        // Marked as holding nothing, so that a device which leaves the reply alone is told apart
        // from one that answers, and the state becomes 0.
        rv.type = A_NOTHING;
        object_method_typed(device, S().getparameterstate, 1, &arg, &rv);
        // The device may have taken the parameter away.
        if (hub->current != c || c->automatable[i] != x)
            break;
        x->parameter_automation_state = rv.type == A_LONG ? (int32_t)atom_getlong(&rv) : 0;
    }
}

extern "C" void param_hub_initclass(void)
{
    if (s_hub_class)
        return;
    t_class* c = class_new("param_hub", (method)param_hub_new, (method)param_hub_free,
                           (long)sizeof(t_param_hub), nullptr, A_CANT, 0);
    if (!c)
        return;
    class_obexoffset_set(c, (long)offsetof(t_param_hub, obex));
    // A_CANT methods are called from code with unchecked arguments, so each signature has to match
    // what its callers pass.
    class_addmethod(c, (method)param_hub_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)param_hub_getscheduler, "getscheduler", A_CANT, 0);
    class_addmethod(c, (method)param_hub_has_gathered, "has_gathered", A_CANT, 0);
    class_addmethod(c, (method)param_hub_getnamesforboxpath, "getnamesforboxpath", A_CANT, 0);
    class_addmethod(c, (method)param_hub_substitute_curdata, "substitute_curdata", A_CANT, 0);
    class_addmethod(c, (method)param_hub_automappingindexexists, "automappingindexexists",
                    A_CANT, 0);
    const struct {
        method fn;
        const char* name;
    } methods[] = {
        {(method)param_hub_gather, "gather"},
        {(method)param_hub_swap, "swap"},
        {(method)param_hub_setsr, "setsr"},
        {(method)param_hub_getparamcount, "getparamcount"},
        {(method)param_hub_getparamname, "getparamname"},
        {(method)param_hub_getparamshortname, "getparamshortname"},
        {(method)param_hub_getparamtype, "getparamtype"},
        {(method)param_hub_getparamvaluerange, "getparamvaluerange"},
        {(method)param_hub_getparammodmode, "getparammodmode"},
        {(method)param_hub_getparammodrange, "getparammodrange"},
        {(method)param_hub_getparamdefault, "getparamdefault"},
        {(method)param_hub_getparamvalue, "getparamvalue"},
        {(method)param_hub_getparamvaluestring, "getparamvaluestring"},
        {(method)param_hub_getstringparamvalue, "getstringparamvalue"},
        {(method)param_hub_getnamedparameter, "getnamedparameter"},
        {(method)param_hub_devicestate, "devicestate"},
        {(method)param_hub_getdevicestate, "getdevicestate"},
        {(method)param_hub_getmaxautomappingindex, "getmaxautomappingindex"},
        {(method)param_hub_getautomappingindices, "getautomappingindices"},
        {(method)param_hub_getremotecount, "getremotecount"},
        {(method)param_hub_getremoteindex, "getremoteindex"},
        {(method)param_hub_resendremotes, "resendremotes"},
        {(method)param_hub_getfilerefcount, "getfilerefcount"},
        {(method)param_hub_getfilerefname, "getfilerefname"},
        {(method)param_hub_unselectdevice, "unselectdevice"},
        {(method)param_hub_wantsfocus, "wantsfocus"},
        {(method)param_hub_boxclicked, "boxclicked"},
        {(method)param_hub_tick, "tick"},
        {(method)param_hub_appendtodictionary, "appendtodictionary"},
        {(method)param_hub_restorefromdictionary, "restorefromdictionary"},
        {(method)param_hub_show_window, "show_window"},
    };
    for (const auto& m : methods)
        class_addmethod(c, m.fn, m.name, A_CANT, 0);
    param_hub_restore_addmethods(c);
    param_hub_automation_addmethods(c);
    class_register(S().nobox, c);
    // Set only after the class is registered. A failed class_new leaves it null, so a later call
    // tries again.
    s_hub_class = c;
    param_hub_window_initclass();
}
