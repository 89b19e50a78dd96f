// preset.cpp: the preset box. It stores the states of the other objects of
// its patcher in numbered slots (each object appends the messages that
// would restore it while "_preset" is bound to a binbuf) and sends them back
// on recall. Slots are saved with the patcher in box ids, written to and read
// from preset files, or handed to a linked storage object.
//
// A slot's data is a run of records [length, object, class name, selector,
// arguments...]. Saved data come from outside, so every walk checks each
// length against the data left and stops at the first record that does not
// fit; nothing is read past the end.

#include "params/preset.h"

#include <cstdarg>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "kernel/inlets_internal.h"
#include "kernel/outlet_send_internal.h"
#include "kiv/atomarray.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/critical.h"
#include "kiv/dictionary.h"
#include "kiv/filedialogs.h"
#include "kiv/fileformats.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/json.h"
#include "kiv/locate.h"
#include "kiv/parameters.h"
#include "kiv/paths.h"
#include "kiv/translation.h"
#include "params/preset_internal.h"

namespace {

// Recursive because a store holds it while the asked objects answer through preset_int, preset_set
// or preset_store, and each of those takes it again on the same thread. Taken through
// preset_binding_lock, which enters the timer region first.
std::recursive_mutex s_binding_lock;
// Set only once the class has been registered. While it is null jpreset_new makes no box, and
// jpreset_initclass may run again.
t_class* s_preset_class = nullptr;
t_class* s_vpreset_class = nullptr;

constexpr long kBoxClassFlags = JBOX_FONTATTR;
constexpr long kBoxFlags = JBOX_DRAWFIRSTIN | JBOX_NOFRAME | JBOX_DRAWINLAST | JBOX_NOEFFECT_8 |
                           JBOX_GROWBOTH | JBOX_PAINTSBACKGROUND;

// Stands where an object could not be found or named: as the class name in converted old records
// and as the box id in saved ones. finish_load turns such an id into a null object without looking
// it up.
t_symbol* sym_invalid() { return gensym("<invalid>"); }

// Slot numbers count from 1, while the vector counts from 0, so slot n sits at index n - 1. Slot 0
// is never a place in the list; store and clear read it as "the current slot".
bool valid_slot_number(t_atom_long n) { return n >= 1 && n <= kPresetMaxSlots; }

// A slot that was never stored holds the single atom 0. The walk stops on it at once, since a
// record's length is at least 4, and recall and vpreset_append take data of fewer than two atoms
// as empty.
PresetSlot fresh_slot()
{
    PresetSlot s;
    s.data.resize(1);
    atom_setlong(&s.data[0], 0);
    return s;
}

// Only lengthens the list: with 3 slots and n = 5 it adds slots 4 and 5, and with n = 2 it does
// nothing. Growing may move the slots, so a PresetSlot pointer or reference taken before this call
// must not be used after it.
void grow(std::vector<PresetSlot>& slots, t_atom_long n)
{
    while ((t_atom_long)slots.size() < n)
        slots.push_back(fresh_slot());
}

// Null for a number outside the list, so callers test the result rather than the number. The
// pointer holds only until the list grows; code that sends messages in between asks again.
PresetSlot* slot_at(t_jpreset* x, t_atom_long n)
{
    if (n < 1 || n > (t_atom_long)x->slots->size())
        return nullptr;
    return &(*x->slots)[(size_t)n - 1];
}

t_object* own_patcher(t_jpreset* x) { return jbox_get_patcher(&x->b.b_ob); }

// ---- objects the records hold ----

void attach_object(t_jpreset* x, t_object* obj)
{
    // One registration for each object however many records name it, so that one detach in
    // detach_all undoes it. The preset box itself is left out.
    if (!obj || obj == &x->b.b_ob || x->attached->count(obj))
        return;
    // A result of 0 means success. Only objects that were really attached enter the set, since
    // detach_all detaches whatever it finds there.
    if (!object_attach_byptr_register(x, obj, gensym("nobox")))
        x->attached->insert(obj);
}

// Records whose second atom is still a box id are passed over, so this has an effect only after
// the ids have been turned into objects.
void attach_records(t_jpreset* x, const std::vector<t_atom>& data)
{
    preset_walk_records(data, [&](size_t at, size_t) {
        if (atom_gettype(&data[at + 1]) == A_OBJ)
            attach_object(x, (t_object*)atom_getobj(&data[at + 1]));
    });
}

// A freed object no longer answers: its records keep their place, holding
// null, and recall skips them.
void forget_object(t_jpreset* x, t_object* obj)
{
    // Called on the object's "free" notice. Taking it out of the set keeps detach_all from
    // detaching a pointer that has gone.
    x->attached->erase(obj);
    for (PresetSlot& s : *x->slots) {
        std::vector<t_atom>& d = s.data;
        // Only the object atom changes. The lengths stay as they were, so a recall that is under
        // way in this slot still finds the next record at the offset it has reached.
        preset_walk_records(d, [&](size_t at, size_t) {
            if (atom_gettype(&d[at + 1]) == A_OBJ && atom_getobj(&d[at + 1]) == obj)
                atom_setobj(&d[at + 1], nullptr);
        });
    }
}

void detach_all(t_jpreset* x)
{
    for (t_object* obj : *x->attached)
        object_detach_byptr(x, obj);
    x->attached->clear();
}

// ---- loading ----

t_object* object_of_box(t_object* box)
{
    if (!box)
        return nullptr;
    if (object_classname(box) == gensym("newobj"))
        return jbox_get_object(box);
    return box;
}

// Old slots: records split by ";", each the box number, three atoms that
// are dropped, the selector and its arguments.
std::vector<t_atom> convert_legacy(t_jpreset* x, const std::vector<t_atom>& in)
{
    // For example 3, a, b, c, int, 64 becomes 5, object, class, int, 64: the box number is
    // replaced by an object and its class, the three middle atoms go, and the length counts
    // itself.
    std::vector<t_atom> out;
    t_object* patcher = own_patcher(x);
    size_t i = 0;
    while (i < in.size()) {
        size_t end = i;
        // The separator may come as a semicolon atom or as the symbol ";", and both end a record.
        // The last record may also end with the data.
        while (end < in.size() && !(atom_gettype(&in[end]) == A_SEMI ||
                                    (atom_gettype(&in[end]) == A_SYM &&
                                     atom_getsym(&in[end]) == gensym(";"))))
            end++;
        // The number, three dropped atoms and a selector at least.
        if (end - i >= 5 && atom_gettype(&in[i]) == A_LONG &&
            atom_gettype(&in[i + 4]) == A_SYM) {
            // The box number is a position in the patcher's list, counted from 0: n = 0 gives the
            // first box and n = 2 takes two steps from it. A number past the end leaves box null.
            t_atom_long n = atom_getlong(&in[i]);
            t_object* box = nullptr;
            if (patcher && n >= 0) {
                box = jpatcher_get_firstobject(patcher);
                for (t_atom_long k = 0; box && k < n; k++)
                    box = jbox_get_nextobject(box);
            }
            t_object* obj = object_of_box(box);
            // end - i atoms less the number, the three dropped ones and the selector. With six
            // atoms there is one argument, and the new length is 1 + 4 = 5.
            size_t args = end - (i + 5);
            t_atom a;
            atom_setlong(&a, (t_atom_long)(args + 4));
            out.push_back(a);
            atom_setobj(&a, obj);
            out.push_back(a);
            // A record whose box was not found is kept, with a null object and the invalid class
            // name. Recall skips it because its object is null.
            atom_setsym(&a, obj ? object_classname(obj) : sym_invalid());
            out.push_back(a);
            out.insert(out.end(), in.begin() + (long)i + 4, in.begin() + (long)end);
        }
        // Steps over the separator. A run too short or of the wrong types has added nothing to out
        // and is dropped here.
        i = end + 1;
    }
    return out;
}

// Turns loaded box numbers or ids into object pointers and attaches to those objects. It waits
// because the boxes a slot names may not exist yet while this box is being made; store, recall,
// save, loadbang and a file read call it first. The pending flags make a repeated call cheap.
void finish_load(t_jpreset* x)
{
    // The flag falls before the work starts, so the conversion runs once. A second pass would take
    // new records for old ones and drop their atoms.
    if (x->legacy_pending) {
        x->legacy_pending = 0;
        for (PresetSlot& s : *x->slots)
            if (s.stored) {
                s.data = convert_legacy(x, s.data);
                attach_records(x, s.data);
            }
        x->reformat_pending = 0;
    } else if (x->reformat_pending) {
        x->reformat_pending = 0;
        t_object* patcher = own_patcher(x);
        for (PresetSlot& s : *x->slots) {
            if (!s.stored)
                continue;
            std::vector<t_atom>& d = s.data;
            preset_walk_records(d, [&](size_t at, size_t) {
                t_atom* a = &d[at + 1];
                // Slots stored here already hold their objects.
                if (atom_gettype(a) == A_OBJ)
                    return;
                // Stays null when the id is the invalid one, when no box has it or when there is
                // no patcher. The record then keeps its place and recall passes over it.
                t_object* obj = nullptr;
                if (atom_gettype(a) == A_SYM && atom_getsym(a) != sym_invalid() && patcher)
                    obj = object_of_box(jpatcher_getboxfromid(patcher, atom_getsym(a)));
                atom_setobj(a, obj);
            });
            attach_records(x, d);
        }
    }
}

// One "preset_data" entry: a dictionary with a slot number and its data.
bool load_entry(t_jpreset* x, const t_atom* entry)
{
    if (atom_gettype(entry) != A_OBJ)
        return false;
    auto* d = (t_dictionary*)atom_getobj(entry);
    if (!d || object_classname(d) != gensym("dictionary"))
        return false;
    t_atom_long n = 0;
    // The dictionary getters return nonzero on failure, so a nonzero result here means that the
    // entry has no usable number.
    if (dictionary_getlong(d, gensym("number"), &n) || !valid_slot_number(n))
        return false;
    long ac = 0;
    t_atom* av = nullptr;
    if (dictionary_getatoms(d, gensym("data"), &ac, &av) || ac <= 0 || !av)
        return false;
    // Saved data are whole records, so they start with a length and hold
    // numbers and symbols only; a lone text or a dictionary is no slot.
    if (ac < 4 || atom_gettype(av) != A_LONG)
        return false;
    for (long i = 0; i < ac; i++)
        if (atom_gettype(av + i) == A_OBJ)
            return false;
    grow(*x->slots, n);
    PresetSlot& s = (*x->slots)[(size_t)n - 1];
    // Replaces the slot's former data rather than adding to it. The object places hold box ids
    // until finish_load runs, which the pending flag asks for.
    s.data.assign(av, av + ac);
    s.stored = 1;
    x->reformat_pending = 1;
    return true;
}

// ---- storing ----

// A binbuf's messages as records: each message's atoms after a length slot
// that counts them with itself. A message too short to name an object, a
// class and a selector is dropped, since it would end every later walk.
void append_binbuf(std::vector<t_atom>& out, void* b)
{
    long typeoffset = 0, valueoffset = 0;
    t_atom a;
    std::vector<t_atom> message;
    auto close = [&]() {
        if (message.size() >= 3) {
            t_atom len;
            atom_setlong(&len, (t_atom_long)message.size() + 1);
            out.push_back(len);
            out.insert(out.end(), message.begin(), message.end());
        }
        message.clear();
    };
    while (binbuf_getatom(b, &typeoffset, &valueoffset, &a) == 0) {
        if (atom_gettype(&a) == A_SEMI)
            close();
        else
            message.push_back(a);
    }
    // The last message may have no semicolon after it. When there is one, the message is empty by
    // now and this adds nothing.
    close();
}

// Collects what the call appends to a fresh binding, then restores the one
// before it.
template <class F>
void collect(t_jpreset* x, t_atom_long n, F call)
{
    void* b = binbuf_new();
    if (!b)
        return;
    t_symbol* bound = gensym("_preset");
    // An object's answer may itself start a store in another preset box. Putting the old binding
    // back lets the outer store go on collecting into its own binbuf.
    t_object* saved = bound->thing;
    bound->thing = (t_object*)b;
    call();
    bound->thing = saved;
    std::vector<t_atom> records;
    // Copied out before the binbuf is freed; the slot receives its own atoms.
    append_binbuf(records, b);
    object_free(b);
    // Found again: an object's answer may have grown the slot list.
    if (PresetSlot* slot = slot_at(x, n)) {
        slot->data.insert(slot->data.end(), records.begin(), records.end());
        attach_records(x, records);
    }
}

// The outlet is read as a list of its connections, so a first element means that at least one cord
// is attached.
bool has_connection(void* outlet) { return outlet && dll_first((t_outlet*)outlet) != nullptr; }

void redraw(t_jpreset* x) { jbox_redraw(&x->b); }

}  // namespace

// ---- the records' walk and the box's actions (shared with the grid) ----

void preset_walk_records(const std::vector<t_atom>& d,
                         const std::function<void(size_t at, size_t length)>& fn)
{
    // A callback can read the atoms at + 1 to at + 3 without a check, because a record reported
    // here has at least 4 atoms inside the data. It may change atoms in place but must not resize
    // the vector or change a length.
    size_t i = 0;
    while (i < d.size()) {
        if (atom_gettype(&d[i]) != A_LONG)
            return;
        t_atom_long length = atom_getlong(&d[i]);
        // The test against 4 comes first, so the cast never sees a negative length, and each step
        // moves on by at least 4. With 9 atoms and a first record of 5, a second length of 5 stops
        // the walk, as only 4 atoms are left.
        if (length < 4 || (t_atom_ulong)length > d.size() - i)
            return;
        fn(i, (size_t)length);
        i += (size_t)length;
    }
}

// Fills slot n from one of three sources: the linked storage object, what is connected to the
// include outlet, or the patcher's own boxes. It replaces what the slot held. The current slot
// stays the same, except as described for 0.
void jpreset_store(t_jpreset* x, t_atom_long n)
{
    PresetBindingHold hold;
    // The unsigned comparison also rejects negative numbers, which become very large. A store
    // during a recall is refused, since it would rewrite the records being sent.
    if ((t_atom_ulong)n > (t_atom_ulong)kPresetMaxSlots || x->recalling)
        return;
    // Comes before the slot is changed. Run later, the conversion could treat the new records as
    // loaded ones.
    finish_load(x);
    // Slot 0 means the current slot, and slot 1 when none is current; slot 1 then becomes the
    // current one.
    if (n == 0) {
        if (x->current == 0)
            x->current = 1;
        n = x->current;
    }
    grow(*x->slots, n);
    (*x->slots)[(size_t)n - 1].data.clear();
    if (x->storage) {
        t_atom a;
        atom_setlong(&a, n);
        object_method_typed(x->storage, gensym("store"), 1, &a, nullptr);
    } else if (has_connection(x->include_outlet)) {
        // One binding serves the whole message: the connected objects answer in turn into the same
        // binbuf, and their answers become one run of records.
        collect(x, n, [&] {
            outlet_anything_exact(x->include_outlet, gensym("preset"), 0, nullptr);
        });
    } else if (t_object* patcher = own_patcher(x)) {
        t_symbol* preset = gensym("preset");
        bool exclude = has_connection(x->exclude_outlet);
        // The objects are gathered first and asked afterwards, since an answer may change the
        // patcher and with it the list of boxes being walked.
        std::vector<t_object*> objects;
        for (t_object* box = jpatcher_get_firstobject(patcher); box;
             box = jbox_get_nextobject(box)) {
            // Objects in plain text boxes are not asked on their own; they take part only when
            // connected to the include outlet.
            if (object_classname(box) == gensym("newobj"))
                continue;
            t_object* obj = jbox_get_object(box);
            // Left out are this box, subpatchers and objects with no "preset" method, which would
            // have nothing to append.
            if (!obj || obj == &x->b.b_ob || jpatcher_is_patcher(obj) || !zgetfn(obj, preset))
                continue;
            // Objects connected to the exclude outlet are passed over. The outlet is looked at
            // only here, so it has no effect once something is connected to the include outlet.
            if (exclude && outlet_connected((t_outlet*)x->exclude_outlet, obj))
                continue;
            objects.push_back(obj);
        }
        for (t_object* obj : objects)
            collect(x, n, [&] { object_method(obj, preset); });
    }
    // The slot may have moved while the objects answered.
    if (PresetSlot* s = slot_at(x, n))
        s->stored = 1;
    redraw(x);
}

// Sends the slot's messages back in the order they were stored, or passes the number on to the
// linked storage object. A number beyond the list does nothing. An empty slot inside the list
// sends nothing but still becomes the current one.
void jpreset_execute(t_jpreset* x, t_atom_long n)
{
    PresetBindingHold hold;
    finish_load(x);
    if (n <= 0 || x->recalling || !slot_at(x, n))
        return;
    if (x->storage) {
        t_atom a;
        atom_setlong(&a, n);
        // A storage object recalls on a plain "int" message, while storing and deleting have
        // selectors of their own.
        object_method_typed(x->storage, gensym("int"), 1, &a, nullptr);
    } else if (slot_at(x, n)->data.size() >= 2) {
        // While this is set, store, clear and a further recall of this box return at once, so a
        // message that comes back to the box cannot loop or change the records under way.
        x->recalling = 1;
        // The data may change under the messages (an object freed nulls its
        // records): each record is read afresh, its arguments copied.
        std::vector<t_atom> args;
        size_t at = 0;
        for (;;) {
            // Looked up again for each record, because a message sent in the last round may have
            // made the list grow and moved the slot.
            PresetSlot* s = slot_at(x, n);
            if (!s)
                break;
            const std::vector<t_atom>& d = s->data;
            if (at >= d.size() || atom_gettype(&d[at]) != A_LONG)
                break;
            t_atom_long length = atom_getlong(&d[at]);
            if (length < 4 || (t_atom_ulong)length > d.size() - at)
                break;
            const t_atom* r = &d[at];
            auto* obj = atom_gettype(r + 1) == A_OBJ ? (t_object*)atom_getobj(r + 1) : nullptr;
            t_symbol* cls = atom_gettype(r + 2) == A_SYM ? atom_getsym(r + 2) : nullptr;
            t_symbol* sel = atom_gettype(r + 3) == A_SYM ? atom_getsym(r + 3) : nullptr;
            // Moves on before the checks, so that the continue below passes to the next record
            // instead of meeting the same one again.
            at += (size_t)length;
            // The stored class name must still match the object's, so a record is not sent to an
            // object of another class.
            if (!obj || !cls || !sel || obj->magic != KIV_OBJECT_MAGIC ||
                object_classname(obj) != cls)
                continue;
            // The record 5, object, class, int, 64 gives the one argument 64. The copy is needed
            // because r points into the slot, whose atoms may move while the object handles the
            // message.
            args.assign(r + 4, r + length);
            object_method_typed(obj, sel, (long)args.size(), args.data(), nullptr);
        }
        x->recalling = 0;
    }
    // Set after the messages: a "slot_modified" notice from the storage object relinks it, which
    // clears the current slot, and setting it here gives the recalled number the last word.
    x->current = n;
    redraw(x);
}

// Takes a slot number, 0 for the current slot or -1 for the whole list.
void jpreset_clear(t_jpreset* x, t_atom_long n)
{
    PresetBindingHold hold;
    // Adding 1 moves the accepted range -1 to kPresetMaxSlots to 0 and up, so one unsigned
    // comparison covers both ends: -1 becomes 0 and passes, -2 becomes -1 and, as unsigned, is far
    // too large.
    if ((t_atom_ulong)(n + 1) > (t_atom_ulong)(kPresetMaxSlots + 1) || x->recalling)
        return;
    if (n == 0) {
        if (x->current == 0)
            x->current = 1;
        n = x->current;
    }
    if (x->storage) {
        t_atom a;
        atom_setlong(&a, n);
        // With a number the storage object gets "delete" and that number; for -1 it gets "delete"
        // with no argument. The local slots are not touched in this branch.
        object_method_typed(x->storage, gensym("delete"), n > 0 ? 1 : 0, &a, nullptr);
    } else if (n <= 0) {
        // The slots stay in the list, emptied and marked as not stored, so the numbers of the
        // others do not shift.
        for (PresetSlot& s : *x->slots) {
            s.data.clear();
            s.stored = 0;
        }
    } else if (PresetSlot* s = slot_at(x, n)) {
        s->data.clear();
        s->stored = 0;
    }
    if (n == x->current || n == -1)
        x->current = 0;
    redraw(x);
}

// Gives 0 for the pressed slot, 1 for the current one, 2 for another stored one and 3 for an empty
// slot or a number outside the list. The order of the tests matters: a slot that is both pressed
// and current gives 0.
long jpreset_getstate(t_jpreset* x, t_atom_long n)
{
    PresetBindingHold hold;
    PresetSlot* s = slot_at(x, n);
    bool stored = s && s->stored;
    if (stored && n == x->pressed)
        return 0;
    // An empty slot shows as pressed only while a store is pending on it; otherwise pressing it
    // leaves it at 3.
    if (!stored && x->store_pending && n != 0 && n == x->pressed)
        return 0;
    if (stored && n == x->current)
        return 1;
    if (stored)
        return 2;
    return 3;
}

// ---- messages ----

namespace {

// Recalls the current slot again. With no current slot the number is 0, which jpreset_execute
// ignores. Unlike an int, it sends nothing out of the recalled outlet.
void jpreset_bang(t_jpreset* x)
{
    PresetBindingHold hold;
    jpreset_execute(x, x->current);
}

void jpreset_int(t_jpreset* x, t_atom_long n)
{
    // An empty slot or a number out of range is ignored altogether: nothing is recalled, the
    // current slot stays and no number goes out.
    if (jpreset_getstate(x, n) == 3)
        return;
    jpreset_execute(x, n);
    // Sent after the recall, so objects downstream see the restored state. This method itself
    // holds no binding lock while they run.
    outlet_int(x->recalled_outlet, n);
}

// Truncated as the kernel converts floats: saturating, NaN gives 0.
void jpreset_float(t_jpreset* x, double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    jpreset_int(x, atom_getlong(&a));
}

// The list's contents are ignored; it acts like a bang.
void jpreset_list(t_jpreset* x, t_symbol*, long, t_atom*)
{
    PresetBindingHold hold;
    jpreset_execute(x, x->current);
}

// No argument, or one that is not a number, gives 0, which store and clear both take as the
// current slot. So "clear" alone empties the current slot, not the whole box.
t_atom_long first_long(long ac, t_atom* av)
{
    return ac > 0 && av && (atom_gettype(av) == A_LONG || atom_gettype(av) == A_FLOAT)
               ? atom_getlong(av)
               : 0;
}

void jpreset_store_msg(t_jpreset* x, t_symbol*, long ac, t_atom* av)
{
    jpreset_store(x, first_long(ac, av));
}

void jpreset_clear_msg(t_jpreset* x, t_symbol*, long ac, t_atom* av)
{
    jpreset_clear(x, first_long(ac, av));
}

void jpreset_clearall(t_jpreset* x) { jpreset_clear(x, -1); }

// Kept as given. read_file uses it as a file type only when it is exactly four characters long,
// and otherwise offers the usual document types.
void jpreset_name(t_jpreset* x, t_symbol* s) { x->file_type = s ? s : gensym(""); }

// ---- preset files ----

t_fourcc json_type() { return KIV_FOURCC('J', 'S', 'O', 'N'); }

// Accepts a name, a slot number, or a number followed by a name: "write 3 a" saves slot 3 alone in
// a, and with no number the stored slots all go in. Without a name a dialog asks for one.
void write_file(t_jpreset* x, t_symbol*, short ac, t_atom* av)
{
    t_atom_long slot = 0;
    t_symbol* name = nullptr;
    if (ac > 0 && atom_gettype(av) == A_LONG) {
        slot = atom_getlong(av);
        if (ac > 1 && atom_gettype(av + 1) == A_SYM)
            name = atom_getsym(av + 1);
    } else if (ac > 0 && atom_gettype(av) == A_SYM) {
        name = atom_getsym(av);
    }
    char file[kPresetNameMax] = "untitled.kivpresets";
    short path = path_getdefault();
    if (name && *name->name) {
        snprintf_zero(file, sizeof file, "%s", name->name);
    } else {
        t_fourcc type = json_type();
        t_fourcc types[1] = {json_type()};
        // Nonzero means that no file was chosen, and nothing is written.
        if (saveasdialog_extended(file, &path, &type, types, 1))
            return;
    }
    t_dictionary* d = dictionary_new();
    if (!d)
        return;
    // Limits jpreset_jsave to the one slot, with 0 for no limit. It must go back to 0 straight
    // after, or the next save of the patcher would keep only that slot.
    x->save_only = slot;
    object_method(x, gensym("jsave"), d);
    x->save_only = 0;
    dictionary_write(d, file, path);
    object_free(d);
}

// Loads the slots that the file holds and leaves the others as they are. A slot number before the
// name is accepted but does not choose a slot.
void read_file(t_jpreset* x, t_symbol*, short ac, t_atom* av)
{
    t_symbol* name = nullptr;
    if (ac > 0 && atom_gettype(av) == A_SYM)
        name = atom_getsym(av);
    else if (ac > 1 && atom_gettype(av) == A_LONG && atom_gettype(av + 1) == A_SYM)
        name = atom_getsym(av + 1);
    t_fourcc types[kPresetMaxTypes];
    short count = 0;
    if (x->file_type && std::strlen(x->file_type->name) == 4) {
        const char* t = x->file_type->name;
        types[0] = KIV_FOURCC(t[0], t[1], t[2], t[3]);
        count = 1;
    } else {
        typelist_make(types, TYPELIST_DOCUMENTS, &count);
    }
    char file[kPresetNameMax] = "";
    short path = 0;
    t_fourcc type = 0;
    if (name && *name->name) {
        snprintf_zero(file, sizeof file, "%s", name->name);
        // Nonzero means not found. On success path and type are filled in, and the type is checked
        // further down.
        if (locatefile_extended(file, &path, &type, types, count)) {
            object_error(&x->b.b_ob, "preset: file %s not found", name->name);
            return;
        }
    } else if (open_dialog(file, &path, &type, types, count)) {
        return;
    }
    if (type != json_type()) {
        object_error(&x->b.b_ob, "importing old preset files not implemented");
        return;
    }
    t_dictionary* d = nullptr;
    if (dictionary_read(file, path, &d) || !d)
        return;
    long n = 0;
    t_atom* entries = nullptr;
    if (!dictionary_getatoms(d, gensym("preset_data"), &n, &entries) && entries) {
        PresetBindingHold hold;
        bool any = false;
        // load_entry stands on the left of the || so that it runs for each entry; the other way
        // round, the first success would skip the rest.
        for (long i = 0; i < n; i++)
            any = load_entry(x, entries + i) || any;
        // The patcher is already complete here, so the ids can be turned into objects right away
        // instead of waiting for the next recall.
        finish_load(x);
        if (any)
            redraw(x);
    }
    // The slots have copied their atoms and hold only numbers and symbols, so nothing in them
    // points into this dictionary.
    object_free(d);
}

// A linked storage object handles its own files and gets the message as it came. Otherwise the
// work goes through defer, since it may open dialogs and read or write files.
void forward_or_defer(t_jpreset* x, t_symbol* s, long ac, t_atom* av, t_deferfn fn)
{
    if (x->storage) {
        object_method_typed(x->storage, s, ac, av, nullptr);
        return;
    }
    // The deferred call counts its arguments in a short, so longer lists are cut at 32767 rather
    // than wrapping to a negative count.
    defer(&x->b.b_ob, fn, s, (short)(ac > 32767 ? 32767 : ac), av);
}

void jpreset_write(t_jpreset* x, t_symbol* s, long ac, t_atom* av)
{
    forward_or_defer(x, s, ac, av, (t_deferfn)write_file);
}

void jpreset_read(t_jpreset* x, t_symbol* s, long ac, t_atom* av)
{
    forward_or_defer(x, s, ac, av, (t_deferfn)read_file);
}

// ---- the storage link ----

void unlink_storage(t_jpreset* x)
{
    PresetBindingHold hold;
    if (x->storage || (x->storage_name && *x->storage_name->name)) {
        if (x->storage_box)
            object_detach_byptr(x, x->storage_box);
        x->storage_box = nullptr;
        x->storage_name = gensym("");
        x->storage = nullptr;
    }
    // Must come after the link is cleared. With storage still set, jpreset_clear would send the
    // storage object a "delete" and erase its presets instead of the local slots.
    jpreset_clear(x, -1);
}

// Finds the storage object by the name of its box and marks the slots it uses as stored, so the
// grid can show them. Their data stay in the storage object. On failure the fields are left alone.
t_kiv_err link_storage(t_jpreset* x, t_symbol* name)
{
    PresetBindingHold hold;
    t_object* patcher = own_patcher(x);
    t_object* box = patcher ? jpatcher_getnamedbox(patcher, name) : nullptr;
    if (!box)
        return -1;
    // Attached to the box, not to the object in it, so later notices are compared with
    // storage_box.
    if (object_attach_byptr_register(x, box, gensym("box")))
        return -1;
    x->storage_box = box;
    x->storage_name = name;
    x->storage = jbox_get_object(box);
    long ac = 0;
    t_atom* av = nullptr;
    // A result of 0 with a list means success. The list then belongs to this code, which frees it
    // after reading the numbers.
    if (x->storage &&
        !(t_kiv_err)(t_ptr_int)object_method(x->storage, gensym("usedslotlist"), &ac, &av) &&
        av) {
        for (long i = 0; i < ac; i++) {
            t_atom_long n = atom_getlong(av + i);
            // Numbers outside the allowed range are skipped, which also bounds how far the list
            // can grow.
            if (!valid_slot_number(n))
                continue;
            grow(*x->slots, n);
            (*x->slots)[(size_t)n - 1].stored = 1;
        }
        sysmem_freeptr(av);
    }
    redraw(x);
    return 0;
}

void apply_storage(t_jpreset* x, t_symbol*, short ac, t_atom* av)
{
    t_symbol* name = ac > 0 && atom_gettype(av) == A_SYM ? atom_getsym(av) : gensym("");
    if (!*name->name) {
        unlink_storage(x);
    } else if (own_patcher(x)) {
        // The old link and its slots go first, so marks from the former storage object do not mix
        // with the new ones. If the new name is not found, the box is left without a link and with
        // empty slots.
        unlink_storage(x);
        link_storage(x, name);
    }
    // The attribute really changes only here, some time after its setter has returned, so the
    // notice is sent from here.
    object_notify(x, gensym("attr_modified"),
                  class_attr_get(s_preset_class, gensym("pattrstorage")));
}

// Puts the change off, since the setter also runs while the box is being made, when the named box
// may not exist yet. A missing or non-symbol value becomes the empty name, which ends the link.
t_kiv_err jpreset_storage_set(t_jpreset* x, t_object*, long ac, t_atom* av)
{
    t_atom a;
    atom_setsym(&a, ac > 0 && av && atom_gettype(av) == A_SYM ? atom_getsym(av) : gensym(""));
    defer_low(&x->b.b_ob, (t_deferfn)apply_storage, nullptr, 1, &a);
    return 0;
}

// ---- saving and loading ----

// Written by jsave only: read as an attribute it holds nothing.
t_kiv_err jpreset_data_get(t_jpreset*, t_object*, long* ac, t_atom**)
{
    if (ac)
        *ac = 0;
    return 0;
}

// Reached from attr_dictionary_process when the box is made, so the entries are only checked and
// copied here. finish_load looks for their boxes later.
t_kiv_err jpreset_data_set(t_jpreset* x, t_object*, long ac, t_atom* av)
{
    PresetBindingHold hold;
    bool any = false;
    for (long i = 0; i < ac && av; i++)
        any = load_entry(x, av + i) || any;
    if (any)
        redraw(x);
    return 0;
}

// The records' objects as the box ids of their boxes. The walk never
// reaches a record that would start at or after the last atom.
void to_save_format(std::vector<t_atom>& d)
{
    preset_walk_records(d, [&](size_t at, size_t) {
        t_atom* a = &d[at + 1];
        auto* obj = atom_gettype(a) == A_OBJ ? (t_object*)atom_getobj(a) : nullptr;
        t_symbol* id = nullptr;
        if (obj && obj->magic == KIV_OBJECT_MAGIC) {
            t_object* box = nullptr;
            // A user interface object is its own box. For other objects the box is looked up under
            // "#B", where a nonzero result means that there is none.
            if (class_is_ui(object_class(obj)))
                box = obj;
            else if (object_obex_lookup(obj, gensym("#B"), &box))
                box = nullptr;
            id = box ? jbox_get_id(box) : nullptr;
        }
        // A freed object, or one whose box has no id, is written with the invalid mark. The record
        // keeps its length and place, and loads again with a null object.
        atom_setsym(a, id && *id->name ? id : sym_invalid());
    });
}

void jpreset_jsave(t_jpreset* x, t_dictionary* d)
{
    if (!d)
        return;
    PresetBindingHold hold;
    // Needed before the save: records still holding box ids have no object in that place, and
    // to_save_format would write them all as invalid.
    finish_load(x);
    // With a link only the storage object's name is saved, since the slot data live there. The
    // name links the box again on loading.
    if (x->storage) {
        dictionary_appendsym(d, gensym("pattrstorage"), x->storage_name);
        return;
    }
    std::vector<t_atom> entries;
    for (size_t i = 0; i < x->slots->size(); i++) {
        const PresetSlot& s = (*x->slots)[i];
        t_atom_long n = (t_atom_long)i + 1;
        // Slots that are empty or not stored are left out, so each entry carries its own number,
        // which load_entry uses to put it back in the right place.
        if (!s.stored || s.data.empty() || (x->save_only && x->save_only != n))
            continue;
        // The ids go into a copy, because the live records must keep their object pointers for the
        // next recall.
        std::vector<t_atom> copy = s.data;
        to_save_format(copy);
        t_dictionary* e = dictionary_new();
        if (!e)
            continue;
        dictionary_appendlong(e, gensym("number"), n);
        dictionary_appendatoms(e, gensym("data"), (long)copy.size(), copy.data());
        t_atom a;
        atom_setobj(&a, e);
        entries.push_back(a);
    }
    if (entries.empty())
        return;
    // The array owns the entries from here on.
    dictionary_appendatoms(d, gensym("preset_data"), (long)entries.size(), entries.data());
}

void jpreset_loadbang(t_jpreset* x)
{
    PresetBindingHold hold;
    finish_load(x);
}

// Turns a plain argument list into box attributes: up to four leading atoms become the rectangle.
// The sizes 8, 4 and 2 differ from the 9, 3 and 3 that jpreset_new sets, so boxes made this way
// keep their own look.
t_kiv_err jpreset_stdargs(t_dictionary* d, t_symbol*, long ac, t_atom* av)
{
    if (!d)
        return 0;
    if (ac > 0 && av)
        dictionary_appendatoms(d, gensym("patching_rect"), ac > 4 ? 4 : ac, av);
    dictionary_appendlong(d, gensym("bubblesize"), 8);
    dictionary_appendlong(d, gensym("margin"), 4);
    dictionary_appendlong(d, gensym("spacing"), 2);
    return 0;
}

void jpreset_assist(t_jpreset*, void*, long kind, long index, char* text)
{
    if (!text)
        return;
    static const char* const outlets[] = {
        "Connect to Objects to Include in a Preset", "Preset Number When Recalled",
        "Connect to Objects to Exclude From a Preset", "Preset Number When Stored"};
    if (kind == 1)
        snprintf_zero(text, 512, "%s", str_tr("Store or Recall Presets"));
    else if (kind == 2 && index >= 0 && index < 4)
        snprintf_zero(text, 512, "%s", str_tr(outlets[index]));
}

t_kiv_err jpreset_notify(t_jpreset* x, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    if (sender == x)
        return (t_kiv_err)(t_ptr_int)jbox_notify(&x->b, s, msg, sender, data);
    // Objects named in records and the storage box both report here. Either may be the sender, and
    // one box may be both, so the two cases are handled one after the other.
    if (msg == gensym("free")) {
        PresetBindingHold hold;
        // The link is dropped without a detach, as the box is going away. The slots keep their
        // stored marks.
        if (sender == x->storage_box) {
            x->storage_box = nullptr;
            x->storage = nullptr;
            x->storage_name = gensym("");
        }
        forget_object(x, (t_object*)sender);
        return 0;
    }
    if (msg == gensym("slot_modified") && x->storage && sender == x->storage_box) {
        // Read first, because unlink_storage empties the name. Linking again then rebuilds the
        // stored marks from the storage object's new list.
        t_symbol* name = x->storage_name;
        unlink_storage(x);
        link_storage(x, name);
    }
    return 0;
}

// ---- construction ----

void* jpreset_new(t_symbol*, long ac, t_atom* av)
{
    t_dictionary* d = object_dictionaryarg(ac, av);
    if (!d || !s_preset_class)
        return nullptr;
    auto* x = (t_jpreset*)object_alloc(s_preset_class);
    if (!x)
        return nullptr;
    // Made before jbox_new, since a failure there frees the object through jpreset_free, and
    // before the attributes are read, since the setter of "preset_data" fills the slots.
    x->slots = new std::vector<PresetSlot>();
    x->attached = new std::set<t_object*>();
    x->embed = 1;
    x->showtrack = 1;
    x->spacing = 3;
    x->bubblesize = 9;
    x->margin = 3;
    x->storage_name = gensym("");
    x->file_type = gensym("");
    if (jbox_new(&x->b, kBoxFlags, ac, av) != 0) {
        object_free(x);
        return nullptr;
    }
    x->b.firstin = &x->b.b_ob;
    // Made right to left, so they stand include, recalled, exclude, stored.
    x->stored_outlet = intout(x);
    x->exclude_outlet = outlet_new(x, nullptr);
    x->recalled_outlet = intout(x);
    x->include_outlet = outlet_new(x, nullptr);
    // The pending flags are cleared before the attributes are processed. Clearing them later would
    // lose the request that load_entry makes, and the ids would never become objects.
    x->legacy_pending = 0;
    x->reformat_pending = 0;
    x->save_only = 0;
    {
        PresetBindingHold hold;
        // An old-format patcher leaves its slot list bound to "#X" for the box that follows it.
        // The class is checked, since the symbol may be bound to something else.
        t_object* list = gensym("#X")->thing;
        if (list && list->magic == KIV_OBJECT_MAGIC && object_class(list) == s_vpreset_class) {
            auto* v = (t_vpreset*)list;
            // The swap hands over the slots without copying them; the list object keeps the empty
            // vector and deletes it when freed. Its free also clears "#X", so the next preset box
            // does not find it.
            x->slots->swap(*v->slots);
            object_free(list);
            x->legacy_pending = 1;
        }
    }
    x->storage = nullptr;
    x->storage_box = nullptr;
    attr_dictionary_process(x, d);
    x->current = 0;
    x->pressed = 0;
    x->hover = 0;
    x->store_pending = 0;
    x->recalling = 0;
    jbox_ready(&x->b);
    return x;
}

void jpreset_free(t_jpreset* x)
{
    // The storage box is detached separately, as it is registered apart from the objects in the
    // attached set.
    if (x->storage_box) {
        object_detach_byptr(x, x->storage_box);
        x->storage_box = nullptr;
        x->storage = nullptr;
    }
    if (x->attached) {
        detach_all(x);
        delete x->attached;
        x->attached = nullptr;
    }
    jbox_free(&x->b);
    delete x->slots;
    x->slots = nullptr;
}

// ---- the old-format slot list ----

void vpreset_append(t_vpreset* x, t_symbol*, long ac, t_atom* av)
{
    if (ac < 2 || !av || atom_gettype(av) != A_LONG)
        return;
    t_atom_long n = atom_getlong(av);
    if (!valid_slot_number(n))
        return;
    grow(*x->slots, n);
    PresetSlot& s = (*x->slots)[(size_t)n - 1];
    s.stored = 1;
    s.legacy_byte = (char)atom_getlong(av + 1);
    if (s.data.size() < 2)
        s.data.assign(av + 2, av + ac);
    else
        s.data.insert(s.data.end(), av + 2, av + ac);
}

void vpreset_free(t_vpreset* x)
{
    // Cleared only if the symbol still points to this list; a newer list may have taken its place.
    if (gensym("#X")->thing == &x->ob)
        gensym("#X")->thing = nullptr;
    delete x->slots;
    x->slots = nullptr;
}

void preset_color(t_class* c, const char* name, long offset, const char* defaultvalue,
                  const char* label, const char* role)
{
    // A colour is four doubles in a row at the offset, set through the shared rgba setter. The
    // role ties its default to a named colour of the theme, and defaultvalue gives the fixed one.
    class_addattr(c, attr_offset_array_new(name, gensym("float64"), 4, 0, nullptr,
                                           (method)jgraphics_attr_setrgba, 0, offset));
    class_attr_addattr_parse(c, name, "paint", "long", 0, "1");
    class_attr_addattr_parse(c, name, "save", "long", 0, "1");
    class_attr_addattr_parse(c, name, "style", "symbol", 0, "rgba");
    class_attr_addattr_parse(c, name, "defaultname", "float64", 0, defaultvalue);
    class_attr_addattr_format(c, name, "label", "symbol", 0, "s", gensym_tr(label));
    class_attr_addattr_format(c, name, "category", "symbol", 0, "s", gensym_tr("Color"));
    class_parameter_register_default_color(c, gensym(name), gensym(role));
}

void preset_int_attr(t_class* c, const char* name, long offset, const char* label, double min)
{
    t_object* attr = attr_offset_new(name, gensym("long"), 0, nullptr, nullptr, offset);
    // The filter has a lower limit and no upper one. So bubblesize never goes below 2, while
    // margin and spacing may be 0.
    if (attr)
        attr_addfilter_clip(attr, min, 0, 1, 0);
    class_addattr(c, attr);
    class_attr_addattr_parse(c, name, "paint", "long", 0, "1");
    class_attr_addattr_parse(c, name, "save", "long", 0, "1");
    class_attr_addattr_format(c, name, "label", "symbol", 0, "s", gensym_tr(label));
    class_attr_addattr_format(c, name, "category", "symbol", 0, "s", gensym_tr("Appearance"));
}

}  // namespace

// ---- the binding ----

// The scheduler holds the global timer region whenever it stores or recalls,
// and a store attaches to the objects it asks, which takes that region; a
// box's free holds it when it tells a preset of the free. So the region is
// taken first here too, on every thread (kernel/critical_internal.h).
extern "C" void preset_binding_lock(void)
{
    critical_enter(nullptr);
    s_binding_lock.lock();
}

extern "C" void preset_binding_unlock(void)
{
    // Released in the reverse of the order in which they were taken. The calls must be paired,
    // which PresetBindingHold is used for throughout this code.
    s_binding_lock.unlock();
    critical_exit(nullptr);
}

// Called by an object answering "preset". It appends object, class name, "int" and n, so recall
// sends the object that int. When nothing is bound to "_preset" no store is under way, and it does
// nothing.
extern "C" void preset_int(t_object* x, long n)
{
    PresetBindingHold hold;
    void* store = gensym("_preset")->thing;
    if (!store || !x)
        return;
    binbuf_vinsert(store, "ossl", x, object_classname(x), gensym("int"), n);
}

// Like preset_int but stored with "set", for objects that should get their value back through that
// message.
extern "C" void preset_set(t_object* x, long n)
{
    PresetBindingHold hold;
    void* store = gensym("_preset")->thing;
    if (!store || !x)
        return;
    binbuf_vinsert(store, "ossl", x, object_classname(x), gensym("set"), n);
}

// The general form: each letter of fmt takes one argument, o for an object, s for a symbol, l for
// a long and f for a double. To be recalled, the message must begin with "oss": object, class name
// and selector.
extern "C" void preset_store(const char* fmt, ...)
{
    PresetBindingHold hold;
    void* store = gensym("_preset")->thing;
    if (!store || !fmt)
        return;
    // A binbuf message holds at most a short's count of atoms.
    std::vector<t_atom> atoms;
    va_list ap;
    va_start(ap, fmt);
    for (const char* f = fmt; *f && atoms.size() < 32767; f++) {
        t_atom a;
        if (*f == 'o')
            atom_setobj(&a, va_arg(ap, void*));
        else if (*f == 's')
            atom_setsym(&a, va_arg(ap, t_symbol*));
        else if (*f == 'l')
            atom_setlong(&a, va_arg(ap, long));
        else if (*f == 'f')
            atom_setfloat(&a, va_arg(ap, double));
        else
            break;
        // An unknown letter ends the reading, because the size of its argument is not known and
        // the ones after it could not be found. The atoms read up to then are still stored.
        atoms.push_back(a);
    }
    va_end(ap);
    if (!atoms.empty())
        binbuf_insert(store, nullptr, (short)atoms.size(), atoms.data());
}

// ---- classes ----

extern "C" void* vpreset_new(long)
{
    if (!s_vpreset_class)
        return nullptr;
    auto* x = (t_vpreset*)object_alloc(s_vpreset_class);
    if (!x)
        return nullptr;
    x->slots = new std::vector<PresetSlot>();
    // Binds the new list to "#X", where the next jpreset_new looks for it. The class must be known
    // by then, so it is made before the preset class.
    gensym("#X")->thing = &x->ob;
    return x;
}

extern "C" void jpreset_initclass(void)
{
    if (s_preset_class)
        return;
    t_class* v = class_new("vpreset", (method)vpreset_new, (method)vpreset_free,
                           (long)sizeof(t_vpreset), nullptr, A_DEFLONG, 0);
    if (!v)
        return;
    class_addmethod(v, (method)vpreset_append, "append", A_GIMME, 0);
    s_vpreset_class = v;

    t_class* c = class_new("preset", (method)jpreset_new, (method)jpreset_free,
                           (long)sizeof(t_jpreset), nullptr, A_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, kBoxClassFlags);
    class_addmethod(c, (method)jpreset_bang, "bang", 0);
    class_addmethod(c, (method)jpreset_int, "int", A_LONG, 0);
    class_addmethod(c, (method)jpreset_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)jpreset_list, "list", A_GIMME, 0);
    class_addmethod(c, (method)jpreset_store_msg, "store", A_GIMME, 0);
    class_addmethod(c, (method)jpreset_clear_msg, "clear", A_GIMME, 0);
    class_addmethod(c, (method)jpreset_clearall, "clearall", 0);
    class_addmethod(c, (method)jpreset_read, "read", A_GIMME, 0);
    class_addmethod(c, (method)jpreset_write, "write", A_GIMME, 0);
    class_addmethod(c, (method)jpreset_name, "name", A_DEFSYM, 0);
    class_addmethod(c, (method)jpreset_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)jpreset_jsave, "jsave", A_CANT, 0);
    class_addmethod(c, (method)jpreset_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)jpreset_loadbang, "loadbang", A_CANT, 0);
    class_addmethod(c, (method)jpreset_stdargs, "stdargs", A_CANT, 0);
    jpreset_grid_addmethods(c);

    class_addattr(c, attr_offset_new("embed", gensym("char"), 0, nullptr, nullptr,
                                     offsetof(t_jpreset, embed)));
    class_attr_addattr_parse(c, "embed", "save", "long", 0, "1");
    class_attr_addattr_parse(c, "embed", "style", "symbol", 0, "onoff");
    class_attr_addattr_format(c, "embed", "label", "symbol", 0, "s",
                              gensym_tr("Save Preset in Patcher"));
    class_attr_addattr_format(c, "embed", "category", "symbol", 0, "s", gensym_tr("Behavior"));
    class_attr_addattr_parse(c, "embed", "basic", "long", 0, "1");
    class_attr_addattr_parse(c, "embed", "default", "char", 0, "1");

    // The stored value is the name symbol itself. Setting it goes through the deferred setter, so
    // reading it back straight away still gives the old name.
    class_addattr(c, attr_offset_new("pattrstorage", gensym("symbol"), 0, nullptr,
                                     (method)jpreset_storage_set,
                                     offsetof(t_jpreset, storage_name)));
    // Carries the saved slots into the box when it is made. Saving does not go through this
    // attribute but through jpreset_jsave, so its getter reports nothing.
    class_addattr(c, attr_offset_new("preset_data", gensym("atom"), ATTR_FLAG_USER_NOSET,
                                     (method)jpreset_data_get, (method)jpreset_data_set, 0));
    class_attr_addattr_parse(c, "preset_data", "invisible", "long", 0, "1");

    class_addattr(c, attr_offset_new("showtrack", gensym("char"), 0, nullptr, nullptr,
                                     offsetof(t_jpreset, showtrack)));
    class_attr_addattr_parse(c, "showtrack", "save", "long", 0, "1");
    class_attr_addattr_parse(c, "showtrack", "style", "symbol", 0, "onoff");
    class_attr_addattr_format(c, "showtrack", "label", "symbol", 0, "s",
                              gensym_tr("Show Preset Number"));
    class_attr_addattr_format(c, "showtrack", "category", "symbol", 0, "s",
                              gensym_tr("Appearance"));
    class_attr_addattr_parse(c, "showtrack", "default", "char", 0, "1");
    preset_int_attr(c, "bubblesize", offsetof(t_jpreset, bubblesize), "Bubble Size", 2);
    class_attr_addattr_parse(c, "bubblesize", "default", "long", 0, "9");
    preset_int_attr(c, "margin", offsetof(t_jpreset, margin), "Margin", 0);
    class_attr_addattr_parse(c, "margin", "default", "long", 0, "3");
    preset_int_attr(c, "spacing", offsetof(t_jpreset, spacing), "Bubble Spacing", 0);
    class_attr_addattr_parse(c, "spacing", "default", "long", 0, "3");

    preset_color(c, "bgcolor", offsetof(t_jpreset, bgcolor), ".94 .94 .94 1.",
                 "Background Color", "surface_bg");
    class_attr_addattr_parse(c, "bgcolor", "basic", "long", 0, "1");
    preset_color(c, "bordercolor", offsetof(t_jpreset, bordercolor), "0.5 0.5 0.5 1.",
                 "Border Color", "control_bg");
    preset_color(c, "textcolor", offsetof(t_jpreset, textcolor), "0.5 0.5 0.5 1.",
                 "Text Color", "control_text_bg");
    preset_color(c, "circlecolor", offsetof(t_jpreset, circlecolor), "0.2 0.2 0.2 0.8",
                 "Circle Color", "surface_bg");
    preset_color(c, "emptycolor", offsetof(t_jpreset, emptycolor), ".83 .83 .83 1.",
                 "Empty Preset Location Color", "control_bg");
    preset_color(c, "stored1", offsetof(t_jpreset, stored1), ".8 .8 .8 1.",
                 "Stored Preset Color 1", "contrast_frame");
    preset_color(c, "stored2", offsetof(t_jpreset, stored2), ".41 .41 .41 1.",
                 "Stored Preset Color 2", "contrast_frame");
    preset_color(c, "active1", offsetof(t_jpreset, active1), ".79 .83 1. 1.",
                 "Active Preset Color 1", "control_selection");
    preset_color(c, "active2", offsetof(t_jpreset, active2), ".55 .568 .82 1.",
                 "Active Preset Color 2", "control_selection");
    preset_color(c, "clicked1", offsetof(t_jpreset, clicked1), ".68 .937 .658 1.",
                 "Clicked Preset Color 1", "value_bar");
    preset_color(c, "clicked2", offsetof(t_jpreset, clicked2), ".576 .733 .514 1.",
                 "Clicked Preset Color 2", "value_bar");

    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 100. 40.");
    class_attr_addattr_parse(c, "fontname", "default", "symbol", 0, "Arial");
    class_attr_addattr_parse(c, "fontsize", "default", "float64", 0, "11.");
    class_attr_addattr_parse(c, "fontface", "default", "long", 0, "1");

    // Ties the extension that write_file suggests to the JSON type, the only one read_file
    // accepts.
    fileformat_add(gensym(".kivpresets"), gensym("JSON"), 0, gensym("Kiv presets"),
                   gensym("presets"));
    if (class_register(gensym("box"), c) != 0)
        return;
    // Set last, so that jpreset_new works only with a class that has its methods and attributes in
    // place and is registered.
    s_preset_class = c;
}
