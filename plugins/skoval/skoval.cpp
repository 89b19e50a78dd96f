// skoval.cpp: the bundle of the pop-up menu box `umenu`: its registration,
// the items and their texts, every message, the outputs, the attributes, the
// conversion of old boxes and the value it gives presets and parameters.
// Filling from a folder lives in umenu_fill.cpp; painting, the pop-up and
// the mouse in umenu_paint.cpp.

#include "umenu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "commonsyms.h"
#include "jpatcher_syms.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/translation.h"
#include "uiclass.h"

// Keeps the item list, the selected index and the toggle state of a menu box, and turns messages,
// attributes and old box arguments into changes of them. Atoms become items through umenu_item_new
// and item_set, where umenu_itemtext derives the text and the disabled flag; selecting by text
// runs the wanted atoms through the same function and compares. The list, its count, the selection
// and the toggle state are guarded by x->lock, and selecting code releases it before it notifies,
// sends to the outlets and redraws. umenu_items_changed announces an edited list, "modified" a
// changed value. make_symbols must have run before the first item or box is made.
UmenuSymbols umenu_syms;

namespace {

// Set when the class has registered successfully; while it is null, umenu_new makes no boxes.
t_class* s_umenu_class = nullptr;
// Items are allocated straight from this class pointer, so object_free on an item runs item_free.
t_class* s_ubuitem_class = nullptr;

constexpr long kInitFlags = 0x142000;
constexpr long kNewFlags = 0x1010D;

// gensym returns the same pointer for the same string, which is why symbols are compared by
// pointer throughout.
t_symbol* sym(const char* s) { return gensym(s); }

// ---- texts ----

// Appends what fits before the terminator of a buffer of `size` bytes;
// false when not all of it did.
bool text_put(char* buf, long size, long* len, const char* s, long n)
{
    // One byte stays reserved for the terminator, so with size 8 and 5 bytes used at most 2 more
    // go in. The cut falls on a UTF-8 character boundary.
    long k = umenu_utf8_fit(s, n, size - 1 - *len);
    memcpy(buf + *len, s, (size_t)k);
    *len += k;
    buf[*len] = 0;
    return k == n;
}

// Single precision, six decimals, trailing zeros gone but the point kept.
void float_text(char* buf, long size, double f)
{
    // Going through float hides digits that single precision does not hold. 1.5 prints as
    // "1.500000" and ends as "1.5"; 2 prints as "2.000000" and ends as "2.", which still reads as
    // a float.
    snprintf(buf, (size_t)size, "%f", (double)(float)f);
    // Infinity and NaN print without a point and stay as they are; the loop below relies on the
    // point to stop it.
    if (!strchr(buf, '.'))
        return;
    long n = (long)strlen(buf);
    while (n > 0 && buf[n - 1] == '0')
        buf[--n] = 0;
}

// Free method of the item class, also used by item_set to drop old contents. It resets the
// pointers and the count, so an item can be refilled or freed again afterwards. The flags are left
// alone.
void item_free(t_ubuitem* it)
{
    if (it->count && it->atoms)
        sysmem_freeptr(it->atoms);
    if (it->text)
        sysmem_freeptr(it->text);
    it->atoms = nullptr;
    it->text = nullptr;
    it->count = 0;
}

void* ubuitem_new(t_symbol*, long, t_atom*) { return object_alloc(s_ubuitem_class); }

// Gives the item these atoms and their text; false (item unchanged) when
// memory runs out.
bool item_set(t_ubuitem* it, long ac, t_atom* av, long import)
{
    t_atom escaped;
    // With import on, a lone "-" is stored as the escaped dash. umenu_itemtext then gives it the
    // text "-" and leaves it enabled, where a plain "-" would become a disabled separator.
    if (import && ac == 1 && av[0].type == A_SYM && av[0].value.w_sym == umenu_syms.dash) {
        atom_setsym(&escaped, umenu_syms.escapeddash);
        // The local atom is copied into the item further down, so pointing at it is fine until the
        // function returns.
        av = &escaped;
    }
    char text[kItemTextSize];
    char disabled = 0;
    umenu_itemtext(ac, av, text, &disabled);
    size_t n = strlen(text);
    // Both copies are made before the old contents are touched. That is what lets a failed
    // allocation leave the item unchanged.
    auto* copy = (char*)sysmem_newptr((unsigned long)n + 1);
    t_atom* atoms = nullptr;
    // An item without atoms is valid: it keeps a null atom pointer, a count of 0 and an empty
    // text.
    if (ac > 0)
        atoms = (t_atom*)sysmem_newptr((unsigned long)ac * sizeof(t_atom));
    if (!copy || (ac > 0 && !atoms)) {
        if (copy)
            sysmem_freeptr(copy);
        if (atoms)
            sysmem_freeptr(atoms);
        return false;
    }
    memcpy(copy, text, n + 1);
    if (ac > 0)
        memcpy(atoms, av, (size_t)ac * sizeof(t_atom));
    item_free(it);
    it->atoms = atoms;
    it->count = ac;
    it->text = copy;
    // The disabled flag follows the new text, so an earlier enableitem on this item is overridden;
    // the check mark stays as it was.
    it->disabled = disabled;
    return true;
}

// ---- edits under the lock ----

void add_locked(t_umenu* x, t_ubuitem* it)
{
    // The caller holds x->lock. List and nitems must change together, because umenu_item_at checks
    // the range against nitems and umenu_items_get sizes its array with it.
    linklist_append(x->items, it);
    x->nitems++;
}

// Adds an item at the end; false when it could not be made.
bool umenu_add(t_umenu* x, long ac, t_atom* av)
{
    // The item is built before the lock is taken, so formatting and allocation do not hold up
    // other threads. No notification is sent from here; callers decide on that.
    t_ubuitem* it = umenu_item_new(ac, av, x->import);
    if (!it)
        return false;
    UmenuLock lock(x);
    add_locked(x, it);
    return true;
}

// Empties the list, which frees the items, and puts the selection back to 0 in the same locked
// block. The notification follows after the lock is released, as its receivers can read the items
// back.
void umenu_clear(t_umenu* x)
{
    {
        UmenuLock lock(x);
        linklist_clear(x->items);
        x->nitems = 0;
        x->current = 0;
    }
    umenu_items_changed(x);
}

// Tells clients of the object's value that it has changed; they can then read it through
// umenu_getvalueof.
void notify_modified(t_umenu* x) { object_notify(x, umenu_syms.modified, nullptr); }

// Selects the first item whose stored text equals the text of the atoms.
void select_text(t_umenu* x, long ac, t_atom* av, bool output, bool notify)
{
    char text[kItemTextSize];
    char disabled = 0;
    // The atoms get the same formatting as stored items, so the float 1.5 finds an item made from
    // 1.5 as well as one made from the symbol "1.5".
    umenu_itemtext(ac, av, text, &disabled);
    bool found = false;
    {
        UmenuLock lock(x);
        t_atom_long i = 0;
        for (t_llelem* e = x->items->head; e; e = e->next, i++)
            if (!strcmp(((t_ubuitem*)e->thing)->text, text)) {
                // Duplicates resolve to the lowest index. The disabled flag is not looked at, so a
                // disabled item can be selected by its text.
                x->current = i;
                found = true;
                break;
            }
    }
    // An unknown text leaves the selection alone, with no message, notification or redraw.
    if (!found)
        return;
    if (notify)
        notify_modified(x);
    // umenu_output reads the selection again under its own lock, which is why current has to be
    // set before this call.
    if (output)
        umenu_output(x);
    jbox_redraw(&x->b);
}

// `int` without the "modified" notification when `notify` is off.
void choose(t_umenu* x, t_atom_long index, bool notify)
{
    bool enabled = false;
    {
        UmenuLock lock(x);
        t_ubuitem* it = umenu_item_at(x, index);
        if (!it)
            return;
        x->current = index;
        // The flag is copied while locked, since the item may be freed by another thread once the
        // lock is gone.
        enabled = !it->disabled;
    }
    if (!enabled)
        return;
    if (notify)
        notify_modified(x);
    umenu_output(x);
    jbox_redraw(&x->b);
}

// `next` (step 1) and `prev` (step -1).
void step(t_umenu* x, long dir)
{
    bool found = false;
    {
        UmenuLock lock(x);
        t_atom_long n = x->nitems, i = x->current;
        // At most n tries, so the last one is the current item itself: if it is the sole enabled
        // item, it is selected and sent again. With an empty list or all items disabled nothing
        // happens.
        for (t_atom_long k = 0; k < n && !found; k++) {
            i += dir;
            // Wraps at both ends. With 4 items and current 3, `next` reaches 4 and goes to 0; from
            // 0, `prev` reaches -1 and goes to 3.
            if (i >= n || i < 0)
                i = dir > 0 ? 0 : n - 1;
            t_ubuitem* it = umenu_item_at(x, i);
            if (it && !it->disabled) {
                x->current = i;
                found = true;
            }
        }
    }
    if (!found)
        return;
    notify_modified(x);
    umenu_output(x);
    jbox_redraw(&x->b);
}

// Sets, clears or flips one flag of an item: no state or -1 flips.
void item_flag(t_umenu* x, long ac, t_atom* av, bool check)
{
    if (ac < 1 || !av)
        return;
    // A missing state is treated as -1, so "checkitem 2" and "checkitem 2 -1" both flip the mark
    // of item 2.
    t_atom_long state = ac > 1 ? atom_getlong(av + 1) : -1;
    UmenuLock lock(x);
    t_ubuitem* it = umenu_item_at(x, atom_getlong(av));
    if (!it)
        return;
    // The two flags have opposite senses: a nonzero state sets `checked`, while it clears
    // `disabled`, because the message is enableitem. "enableitem 2 0" therefore sets disabled to
    // 1.
    if (check)
        it->checked = state == -1 ? !it->checked : state != 0;
    else
        it->disabled = state == -1 ? !it->disabled : state == 0;
}

// Ascending order for qsort. The values are compared rather than subtracted, because the
// difference of two t_atom_long values may not fit the int result.
int compare_index(const void* a, const void* b)
{
    t_atom_long x = *(const t_atom_long*)a, y = *(const t_atom_long*)b;
    return x < y ? -1 : x > y;
}

// Enabling of the attributes that depend on the mode and the arrow switches.
void update_enabling(t_umenu* x)
{
    t_object* o = &x->b.b_ob;
    object_attr_setdisabled(o, umenu_syms.labelclick, x->mode != kModeLabel);
    if (x->mode == kModeScrolling || x->mode == kModeLabel) {
        for (t_symbol* s : {umenu_syms.arrow, umenu_syms.arrowframe, umenu_syms.arrowlink,
                            umenu_syms.arrowcolor, umenu_syms.arrowbgcolor})
            object_attr_setdisabled(o, s, 1);
        return;
    }
    object_attr_setdisabled(o, umenu_syms.arrow, 0);
    object_attr_setdisabled(o, umenu_syms.arrowlink, 0);
    // Linked arrows take their colours from elsewhere, so the two arrow colours can be edited only
    // with arrowlink off.
    object_attr_setdisabled(o, umenu_syms.arrowcolor, x->arrowlink != 0);
    object_attr_setdisabled(o, umenu_syms.arrowbgcolor, x->arrowlink != 0);
    // The frame switch is greyed only when both arrowlink and arrow are off.
    object_attr_setdisabled(o, umenu_syms.arrowframe, !x->arrowlink && !x->arrow);
}

// ---- messages ----

void umenu_bang(t_umenu* x) { umenu_output(x); }
void umenu_int(t_umenu* x, t_atom_long n) { choose(x, n, true); }
// The cast drops the fraction toward zero: 2.9 chooses item 2 and -0.5 chooses item 0.
void umenu_float(t_umenu* x, double f) { choose(x, (t_atom_long)f, true); }

// Selects without output: a leading number is taken as an index, a leading symbol makes the whole
// message a text to look for. So "set 2 apples" selects item 2, while "set two apples" looks for
// the text "two apples".
void umenu_set(t_umenu* x, t_symbol*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return;
    if (av[0].type == A_LONG || av[0].type == A_FLOAT)
        umenu_setindex(x, atom_getlong(av));
    else if (av[0].type == A_SYM)
        select_text(x, ac, av, false, true);
}

void umenu_symbol(t_umenu* x, t_symbol*, long ac, t_atom* av)
{
    select_text(x, ac, av, true, true);
}

void umenu_setsymbol(t_umenu* x, t_symbol*, long ac, t_atom* av)
{
    select_text(x, ac, av, false, true);
}

void umenu_next(t_umenu* x) { step(x, 1); }
void umenu_prev(t_umenu* x) { step(x, -1); }

void umenu_append(t_umenu* x, t_symbol*, long ac, t_atom* av)
{
    if (!umenu_add(x, ac, av)) {
        object_error(&x->b.b_ob, "could not allocate memory for new item");
        return;
    }
    umenu_items_changed(x);
}

// Adds like `append`, but without an error message on failure and without announcing the changed
// list.
void umenu_addmsg(t_umenu* x, t_symbol*, long ac, t_atom* av) { umenu_add(x, ac, av); }

void umenu_insert(t_umenu* x, t_symbol*, long ac, t_atom* av)
{
    if (ac < 2 || !av) {
        object_error(&x->b.b_ob, "missing argument for message insert");
        return;
    }
    // The first atom is the position, the rest the item. Import is passed as 0, so a lone "-"
    // inserted here is a separator even in an imported box.
    t_ubuitem* it = umenu_item_new(ac - 1, av + 1, 0);
    if (!it) {
        object_error(&x->b.b_ob, "could not allocate memory for new item");
        return;
    }
    t_atom_long index = atom_getlong(av);
    {
        UmenuLock lock(x);
        // Positions past the end append and negative ones go to the front, so the insert always
        // finds a place. The test uses the count from inside the lock, as other threads may have
        // changed the list since the message came.
        if (index >= x->nitems)
            linklist_append(x->items, it);
        else
            linklist_insertindex(x->items, it, index < 0 ? 0 : (long)index);
        x->nitems++;
    }
    umenu_items_changed(x);
}

// Deletes several items at once; the given indices all refer to the list as it was before the
// message.
void umenu_delete(t_umenu* x, t_symbol*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return;
    {
        UmenuLock lock(x);
        if (x->nitems == 0)
            return;
    }
    auto* indices = (t_atom_long*)sysmem_newptr((unsigned long)ac * sizeof(t_atom_long));
    if (!indices)
        return;
    for (long i = 0; i < ac; i++)
        indices[i] = atom_getlong(av + i);
    // Sorted so that deletion can run from the highest index down. Removing an item shifts just
    // the ones behind it, so the lower indices still to come keep their meaning.
    qsort(indices, (size_t)ac, sizeof(t_atom_long), compare_index);
    {
        UmenuLock lock(x);
        // nitems is tested again, since the lock was released after the first check and another
        // thread may have emptied the list.
        for (long i = ac - 1; i >= 0 && x->nitems > 0; i--) {
            t_atom_long d = indices[i];
            // Equal indices are neighbours after sorting. Without this skip "delete 2 2" would
            // also remove the item that moved up into place 2.
            if (i < ac - 1 && d == indices[i + 1])
                continue;
            if (d < 0 || d >= x->nitems)
                continue;
            linklist_deleteindex(x->items, (long)d);
            x->nitems--;
            // Keeps the selection on the same item when one before it goes; when the selected item
            // itself goes, the one before it is selected. With current 3 and "delete 1 3",
            // removing 3 makes it 2 and removing 1 makes it 1, the former item 2. It stops at 0.
            if (x->current != 0 && x->current >= d)
                x->current--;
        }
    }
    sysmem_freeptr(indices);
    notify_modified(x);
    umenu_items_changed(x);
}

void umenu_clearmsg(t_umenu* x) { umenu_clear(x); }

void umenu_setitem(t_umenu* x, t_symbol*, long ac, t_atom* av)
{
    if (ac < 2 || !av)
        return;
    {
        UmenuLock lock(x);
        t_ubuitem* it = umenu_item_at(x, atom_getlong(av));
        // On a bad index or lack of memory the item stays as it was and the change is not
        // announced.
        if (!it || !item_set(it, ac - 1, av + 1, 0))
            return;
    }
    umenu_items_changed(x);
}

void umenu_checkitem(t_umenu* x, t_symbol*, long ac, t_atom* av) { item_flag(x, ac, av, true); }
void umenu_enableitem(t_umenu* x, t_symbol*, long ac, t_atom* av) { item_flag(x, ac, av, false); }

void umenu_clearchecks(t_umenu* x)
{
    UmenuLock lock(x);
    for (t_llelem* e = x->items->head; e; e = e->next)
        ((t_ubuitem*)e->thing)->checked = 0;
}

// Selects the first checked item without output. The lock is released between the search and
// umenu_setindex, which checks the index again itself.
void umenu_showchecked(t_umenu* x)
{
    t_atom_long found = -1;
    {
        UmenuLock lock(x);
        t_atom_long i = 0;
        for (t_llelem* e = x->items->head; e && found < 0; e = e->next, i++)
            if (((t_ubuitem*)e->thing)->checked)
                found = i;
    }
    if (found >= 0)
        umenu_setindex(x, found);
}

void umenu_count(t_umenu* x)
{
    t_atom_long n;
    {
        UmenuLock lock(x);
        // Copied under the lock so that the outlet can be called without holding it.
        n = x->nitems;
    }
    umenu_dump(x, umenu_syms.count, n);
}

void umenu_mode(t_umenu* x, t_atom_long n)
{
    // This message takes the stored numbering, kModeNormal to kModeToggle, which is one higher
    // than that of the menumode attribute. Other numbers are ignored.
    if (n < kModeNormal || n > kModeToggle)
        return;
    x->mode = (unsigned char)n;
    jbox_redraw(&x->b);
}

// Works in toggle mode alone. An argument sets the state, with any nonzero number counting as 1;
// without one the state flips. It is then sent out, unlike with `settoggle`.
void umenu_togglemsg(t_umenu* x, t_symbol*, long ac, t_atom* av)
{
    if (x->mode != kModeToggle)
        return;
    long state;
    {
        UmenuLock lock(x);
        state = ac > 0 && av ? (atom_getlong(av) != 0) : !x->togglestate;
    }
    umenu_toggle_apply(x, state, true, true);
}

void umenu_settoggle(t_umenu* x, t_symbol*, long ac, t_atom* av)
{
    if (x->mode != kModeToggle)
        return;
    long state;
    {
        UmenuLock lock(x);
        state = ac > 0 && av ? (atom_getlong(av) != 0) : !x->togglestate;
    }
    umenu_toggle_apply(x, state, false, true);
}

void umenu_gettoggle(t_umenu* x)
{
    if (x->mode != kModeToggle)
        return;
    long state;
    {
        UmenuLock lock(x);
        state = x->togglestate;
    }
    umenu_dump(x, umenu_syms.toggle, state);
}

void umenu_color(t_umenu* x, t_atom_long n)
{
    t_jrgba c{0, 0, 0, 1};
    // Numbers above 15 count as 15 and the table index is one higher: 3 reads entry 4, 20 reads
    // entry 16. Zero and negative numbers leave the opaque black set above.
    if (n >= 1)
        set_jrgba_from_boxcolor_index((long)(n < 15 ? n : 15) + 1, &c);
    t_atom a[4];
    jrgba_to_atoms(&c, a);
    // Set through the attribute rather than the field, so that the attribute's own handling and
    // notifications run.
    object_attr_setvalueof(&x->b.b_ob, umenu_syms.textcolor, 4, a);
}

// Maps an integer 0 to 255 to the range 0 to 1 and clips the rest: 51 gives 0.2, 300 gives 1, -5
// gives 0.
double channel(t_atom* av, long i)
{
    double v = (double)atom_getlong(av + i) / 255.;
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

void umenu_setrgb(t_umenu* x, t_symbol*, long ac, t_atom* av)
{
    if (ac < 6 || !av)
        return;
    // Triple k starts at atom 3k, so triple 2 reads atoms 6, 7 and 8. Callers must make sure the
    // message is that long. Alpha is always set to 1.
    auto triple = [&](long k, t_jrgba* c) {
        jrgba_set(c, channel(av, 3 * k), channel(av, 3 * k + 1), channel(av, 3 * k + 2), 1);
    };
    triple(0, &x->textcolor);
    if (ac == 21) {
        triple(1, &x->bgcolor);
        return;
    }
    triple(0, &x->textcolor2);
    triple(1, &x->bgcolor);
    triple(1, &x->hltcolor);
    // Further colours are read for these exact lengths. With 12 atoms triple 2 goes to bgcolor2
    // and triple 3 to framecolor; with 10, just the first two triples are used.
    if (ac == 9 || ac == 12 || ac == 15 || ac == 18)
        triple(2, &x->bgcolor2);
    if (ac == 12 || ac == 15 || ac == 18)
        triple(3, &x->framecolor);
    if (ac == 15 || ac == 18)
        triple(4, &x->togcolor);
    if (ac == 18)
        triple(5, &x->discolor);
}

void umenu_preset(t_umenu* x)
{
    t_atom_long current;
    {
        UmenuLock lock(x);
        current = x->current;
    }
    preset_int(&x->b.b_ob, (long)current);
}

// Gives the value as one atom, the index or with pattrmode the item's text, followed in toggle
// mode by the state. umenu_setvalueof reads the same layout back.
t_kiv_err umenu_getvalueof(t_umenu* x, long* ac, t_atom** av)
{
    if (!ac || !av)
        return 0;
    bool toggle = x->mode == kModeToggle;
    if (!*ac || !*av) {
        char alloc = 0;
        // When the caller brings no array, one is allocated with room for the toggle state if the
        // mode has one.
        if (atom_alloc_array(toggle ? 2 : 1, ac, av, &alloc))
            return -4;
    }
    UmenuLock lock(x);
    if (x->pattrmode) {
        t_ubuitem* it = umenu_item_at(x, x->current);
        // gensym keeps its own copy of the text, so the result outlives the item. With nothing
        // selected the value is the empty symbol.
        atom_setsym(*av, it ? gensym(it->text) : umenu_syms.empty);
    } else {
        atom_setlong(*av, x->current);
    }
    // A caller's own array may hold a single atom; then the toggle state is left out instead of
    // written past its end.
    if (toggle && *ac >= 2) {
        atom_setlong(*av + 1, x->togglestate);
        *ac = 2;
    } else {
        *ac = 1;
    }
    return 0;
}

t_kiv_err umenu_setvalueof(t_umenu* x, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    long n = ac;
    long state = -1;
    // In toggle mode a closing integer after at least one other atom is the toggle state. "3 1"
    // chooses item 3 and state 1; with pattrmode "two words 1" looks for the text "two words" and
    // sets state 1.
    if (x->mode == kModeToggle && ac > 1 && av[ac - 1].type == A_LONG) {
        state = atom_getlong(av + ac - 1) != 0;
        n = ac - 1;
    }
    // Both ways output but pass notify as false, so a value set from outside is not reported back
    // as a fresh change.
    if (x->pattrmode)
        select_text(x, n, av, true, false);
    else
        choose(x, atom_getlong(av), false);
    if (state != -1)
        umenu_toggle_apply(x, state, true, false);
    return 0;
}

// Outlet numbers count from the left: 0 is idxout, 1 msgout, 2 dumpout. Other numbers leave the
// text buffer untouched.
void umenu_assist(t_umenu*, void*, long kind, long index, char* text)
{
    if (!text)
        return;
    const char* s = nullptr;
    if (kind == 1 && index == 0)
        s = "Messages in";
    else if (kind == 2 && index == 0)
        s = "Item Number Chosen";
    else if (kind == 2 && index == 1)
        s = "Menu Item Text Evaluated as a Message";
    else if (kind == 2 && index == 2)
        s = "Dumpout";
    if (s)
        snprintf(text, 512, "%s", str_tr(s));
}

void* umenu_notify(t_umenu* x, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    // Only the box's own attribute changes matter here; `data` is then the attribute object, which
    // is asked for its name.
    if (sender == x && msg == umenu_syms.attr_modified && data) {
        auto* name = (t_symbol*)object_method((t_object*)data, umenu_syms.getname);
        // The check image depends on text colour and font, so it is rebuilt when one of them
        // changes, provided a check character is set.
        if ((name == umenu_syms.textcolor || name == umenu_syms.fontname ||
             name == umenu_syms.fontsize) && x->checkchar)
            umenu_checkimage_update(x);
        if (name == umenu_syms.bgcolor || name == umenu_syms.togcolor) {
            // The image buffer is used when both colours are fully opaque, or when the system can
            // antialias text on a transparent background.
            char opaque = (x->bgcolor.alpha >= 1 && x->togcolor.alpha >= 1) ||
                          jgraphics_system_canantialiastexttotransparentbg();
            // Only a change reaches the views, which this may be called off.
            if (x->b.useimagebuffer != opaque)
                object_attr_setchar(&x->b.b_ob, umenu_syms.useimagebuffer, opaque);
        }
    }
    return uiclass_notify(&x->b, s, msg, sender, data, umenu_syms.textcolor);
}

// ---- old boxes ----

t_kiv_err umenu_stdargs(t_dictionary* d, t_symbol* s, long ac, t_atom* av)
{
    if (!d || ac < 4 || !av)
        return 0;
    uiclass_set_patching_rect(d, (double)atom_getlong(av), (double)atom_getlong(av + 1),
                              (double)atom_getlong(av + 2), 0);
    t_atom_long v = atom_getlong(av + 3);
    bool own = s == umenu_syms.umenu;
    t_atom_long autosize = 1;
    double size = 0;
    // The font number sits in the upper 16 bits in both box kinds; the lower bits differ.
    long fontnum = (long)((v >> 16) & 0xFFFF);
    if (own) {
        // Bit 0 is autosize and bits 2 to 15 are the font size. For example 65585 is 65536 + 48 +
        // 1: font number 1, size 12, autosize on.
        autosize = v & 1;
        size = (double)((v >> 2) & 0x3FFF);
        if (size == 0 && fontnum == 0) {
            size = fontinfo_getsize(9);
            fontnum = 1;
        }
    } else {
        // Here the lower 16 bits are an index that fontinfo_getsize turns into a size, not the
        // size itself.
        size = fontinfo_getsize((long)(v & 0xFFFF));
    }
    t_object* patcher = nullptr;
    dictionary_getobject(d, sym("#P"), &patcher);
    t_symbol* fontname = nullptr;
    // Size goes in as a starting value and may be changed by the call; the name stays null without
    // a patcher, which selects Arial below.
    if (patcher)
        jpatcher_getboxfont(patcher, (short)fontnum, &size, &fontname);
    dictionary_appendsym(d, umenu_syms.fontname, fontname ? fontname : sym("Arial"));
    dictionary_appendfloat(d, umenu_syms.fontsize, size);

    t_atom_long m = 0;
    bool ancient = false;
    if (ac > 4 && av[4].type == A_LONG) {
        m = atom_getlong(av + 4);
    } else if (ac > 4) {
        // A fifth argument that is not an integer starts the menu items themselves. They are
        // parked in the dictionary until umenu_new can add them to a finished box.
        dictionary_appendatoms(d, umenu_syms.ancient, ac - 4, av + 4);
        ancient = true;
    }
    t_atom_long menumode, arrow, align, labelclick = 0;
    if (own) {
        // The old number is one higher than the attribute's: 1 to 4 become 0 to 3.
        menumode = m - 1;
        arrow = 1;
        align = 0;
        if (ac >= 8 && !ancient)
            labelclick = atom_getlong(av + 7);
    } else {
        // The other old box kind knows two states: nonzero becomes 3, Toggle, and zero becomes 0,
        // Normal.
        menumode = m ? 3 : 0;
        arrow = ac > 5 ? atom_getlong(av + 5) : 1;
        if (ac > 6)
            autosize = atom_getlong(av + 6);
        align = ac > 7 ? atom_getlong(av + 7) : 0;
        align = align < 0 ? 0 : align > 2 ? 2 : align;
        // umenu_new copies this entry to x->import, which makes item_set escape lone dashes.
        dictionary_appendlong(d, umenu_syms.ubumenu_import, 1);
    }
    dictionary_appendlong(d, umenu_syms.labelclick, labelclick);
    dictionary_appendlong(d, sym("autosize"), autosize);
    dictionary_appendlong(d, umenu_syms.arrow, arrow);
    dictionary_appendlong(d, umenu_syms.arrowlink, 1);
    dictionary_appendlong(d, sym("align"), align);
    dictionary_appendlong(d, sym("menumode"), menumode);
    return 0;
}

// ---- attributes ----

t_kiv_err long_get(t_atom_long v, long* ac, t_atom** av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc))
        return -4;
    atom_setlong(*av, v);
    return 0;
}

t_kiv_err umenu_menumode_get(t_umenu* x, t_object*, long* ac, t_atom** av)
{
    // The attribute counts from 0 as its list of names does, the field from 1, so Toggle is 3 here
    // and 4 in x->mode.
    return long_get((t_atom_long)x->mode - 1, ac, av);
}

t_kiv_err umenu_menumode_set(t_umenu* x, t_object*, long ac, t_atom* av)
{
    if (ac > 0 && av) {
        t_atom_long v = atom_getlong(av);
        // Values outside the four modes keep the mode: an old box's "ancient"
        // items give -1 here, which names none.
        if (v >= 0 && v <= 3)
            x->mode = (unsigned char)(v + 1);
    }
    update_enabling(x);
    return 0;
}

t_kiv_err umenu_arrowflag_set(t_umenu* x, t_object* attr, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    // One setter serves three attributes and finds its field by the attribute's name. A new switch
    // that uses it needs its own branch, or its value would be dropped.
    auto* name = (t_symbol*)object_method(attr, umenu_syms.getname);
    char v = (char)atom_getlong(av);
    if (name == umenu_syms.arrow)
        x->arrow = v;
    else if (name == umenu_syms.arrowframe)
        x->arrowframe = v;
    else if (name == umenu_syms.arrowlink)
        x->arrowlink = v;
    update_enabling(x);
    jbox_redraw(&x->b);
    return 0;
}

t_kiv_err umenu_pattrmode_set(t_umenu* x, t_object*, long ac, t_atom* av)
{
    x->pattrmode = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    // Switching between index and text changes what umenu_getvalueof returns, although the
    // selection is the same.
    notify_modified(x);
    return 0;
}

// Writes the items as one flat list with comma atoms between them, the form umenu_items_set splits
// again. The lock is held throughout, so the count and the copy see the same list.
t_kiv_err umenu_items_get(t_umenu* x, t_object*, long* ac, t_atom** av)
{
    UmenuLock lock(x);
    long atoms = 0;
    for (t_llelem* e = x->items->head; e; e = e->next)
        atoms += (long)((t_ubuitem*)e->thing)->count;
    char alloc = 0;
    if (atoms == 0) {
        if (atom_alloc(ac, av, &alloc))
            return -4;
        // A list without a single atom is written as this marker, which the setter recognises and
        // turns back into an empty list.
        atom_setsym(*av, umenu_syms.empty_items);
        return 0;
    }
    // One comma goes between two neighbours: items "a" and "b c" need 3 atoms + 2 items - 1 = 4
    // places.
    long total = atoms + (long)x->nitems - 1;
    if (atom_alloc_array(total, ac, av, &alloc))
        return -4;
    long k = 0;
    for (t_llelem* e = x->items->head; e; e = e->next) {
        auto* it = (t_ubuitem*)e->thing;
        if (e != x->items->head) {
            (*av)[k].type = A_COMMA;
            (*av)[k].value.w_long = 0;
            k++;
        }
        if (it->count)
            memcpy(*av + k, it->atoms, (size_t)it->count * sizeof(t_atom));
        k += (long)it->count;
    }
    return 0;
}

t_kiv_err umenu_items_set(t_umenu* x, t_object*, long ac, t_atom* av)
{
    // The old items go first, so the attribute replaces the list and does not extend it. An empty
    // value thus clears the menu.
    umenu_clear(x);
    if (!av || ac < 1)
        return 0;
    if (ac == 1 && av[0].type == A_SYM && av[0].value.w_sym == umenu_syms.empty_items)
        return 0;
    long start = 0;
    // Runs one step past the last atom so that the final item is closed without a comma. For "a ,
    // b c" the comma at 1 adds atom 0, and i = 4 adds the two atoms from 2 on.
    for (long i = 0; i <= ac; i++) {
        bool end = i == ac;
        if (!end && av[i].type != A_COMMA)
            continue;
        // A comma directly after another makes an empty item, but nothing is added for an empty
        // rest after the last comma.
        if (!end || i > start)
            umenu_add(x, i - start, av + start);
        start = i + 1;
    }
    return 0;
}

t_kiv_err umenu_activename_get(t_umenu* x, t_object*, long* ac, t_atom** av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc))
        return -4;
    UmenuLock lock(x);
    t_ubuitem* it = umenu_item_at(x, x->current);
    atom_setsym(*av, it ? gensym(it->text) : umenu_syms.empty);
    return 0;
}

t_kiv_err umenu_activeindex_get(t_umenu* x, t_object*, long* ac, t_atom** av)
{
    t_atom_long v;
    {
        UmenuLock lock(x);
        // -1 reports that nothing is selected, as in an empty menu, where current is still 0.
        v = umenu_item_at(x, x->current) ? x->current : -1;
    }
    return long_get(v, ac, av);
}

// The pop-up's highlight and background colours are always opaque.
t_kiv_err umenu_opaque_set(t_umenu* x, t_object* attr, long ac, t_atom* av)
{
    if (ac < 3 || !av)
        return 0;
    auto* name = (t_symbol*)object_method(attr, umenu_syms.getname);
    t_jrgba* c = name == sym("hltcolor") ? &x->hltcolor : &x->bgcolor2;
    // A fourth value, the alpha, is ignored and 1 stored in its place. With fewer than three
    // values the colour stays as it is.
    jrgba_set(c, atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), 1);
    return 0;
}

// ---- attribute declarations ----

void aa_parse(t_class* c, const char* attr, const char* aa, const char* type, const char* text)
{
    class_attr_addattr_parse(c, attr, aa, type, 0, text);
}

void label(t_class* c, const char* attr, const char* text, const char* category)
{
    class_attr_addattr_format(c, attr, "label", "symbol", 0, "s", gensym_tr(text));
    if (category)
        class_attr_addattr_format(c, attr, "category", "symbol", 0, "s", gensym_tr(category));
}

void enumvals(t_class* c, const char* attr, std::initializer_list<const char*> names)
{
    // Room for eight names; a longer list needs a larger array here.
    t_atom v[8];
    long n = 0;
    for (const char* s : names)
        atom_setsym(&v[n++], gensym_tr(s));
    class_attr_addattr_atoms(c, attr, "enumvals", "atom", 0, n, v);
}

void add_attr(t_class* c, t_object* a, const char* style, bool save, bool paint)
{
    if (!a)
        return;
    // The attribute has to belong to the class before the calls below can find it by name. A null
    // attribute, from a failed allocation, is skipped above.
    class_addattr(c, a);
    auto* name = (t_symbol*)object_method(a, sym("getname"));
    if (style)
        aa_parse(c, name->name, "style", "symbol", style);
    if (save)
        aa_parse(c, name->name, "save", "long", "1");
    if (paint)
        aa_parse(c, name->name, "paint", "long", "1");
}

t_object* offset_attr(const char* name, const char* type, long offset, method get = nullptr,
                      method set = nullptr, long flags = 0)
{
    return attr_offset_new(name, sym(type), flags, get, set, offset);
}

void color_attr(t_class* c, const char* name, long offset, const char* text, const char* value,
                const char* role)
{
    uiclass_attr_rgba(c, name, offset, text, value);
    // With a role the colour's default is tied to that named theme colour; discolor passes none
    // and keeps its plain value.
    if (role)
        class_parameter_register_default_color(c, sym(name), sym(role));
}

#define UOFF(field) ((long)offsetof(t_umenu, field))

void umenu_addattributes(t_class* c)
{
    aa_parse(c, "patching_rect", "default", "float64", "0. 0. 100. 16.");

    umenu_fill_addattributes(c);

    add_attr(c, offset_attr("arrow", "char", UOFF(arrow), nullptr, (method)umenu_arrowflag_set),
             "onoff", true, true);
    add_attr(c, offset_attr("arrowframe", "char", UOFF(arrowframe), nullptr,
                            (method)umenu_arrowflag_set),
             "onoff", true, true);
    add_attr(c, offset_attr("arrowlink", "char", UOFF(arrowlink), nullptr,
                            (method)umenu_arrowflag_set),
             "onoff", true, true);
    label(c, "arrow", "Draw Arrow", "Appearance");
    label(c, "arrowframe", "Draw Arrow Frame", "Appearance");
    label(c, "arrowlink", "Link Arrow Colors", "Appearance");
    // Numbers the three switches 1 to 3 within their category. The parser takes text, hence the
    // formatting into a small buffer.
    long order = 1;
    for (const char* name : {"arrow", "arrowframe", "arrowlink"}) {
        aa_parse(c, name, "defaultname", "long", "1");
        char text[8];
        snprintf(text, sizeof text, "%ld", order++);
        aa_parse(c, name, "order", "long", text);
    }

    add_attr(c, offset_attr("menumode", "char", UOFF(mode), (method)umenu_menumode_get,
                            (method)umenu_menumode_set),
             "enumindex", true, true);
    label(c, "menumode", "Menu Mode", "Mode");
    // The order of the names is the attribute's numbering, and mode checks in the getter, the
    // setter and umenu_stdargs depend on it.
    enumvals(c, "menumode", {"Normal", "Scrolling", "Label", "Toggle"});
    aa_parse(c, "menumode", "order", "long", "1");
    aa_parse(c, "menumode", "basic", "long", "1");
    aa_parse(c, "menumode", "default", "char", "0");

    add_attr(c, offset_attr("labelclick", "char", UOFF(labelclick)), "onoff", true, true);
    label(c, "labelclick", "Click on Label", "Mode");
    aa_parse(c, "labelclick", "order", "long", "2");
    aa_parse(c, "labelclick", "default", "char", "0");

    add_attr(c, offset_attr("pattrmode", "char", UOFF(pattrmode), nullptr,
                            (method)umenu_pattrmode_set),
             "onoff", true, false);
    label(c, "pattrmode", "Store Item Text as Value", "Items");
    aa_parse(c, "pattrmode", "default", "char", "0");

    t_object* rounded = offset_attr("rounded", "char", UOFF(rounded));
    // Clips values to 0 to 20 before they reach the field.
    if (rounded)
        attr_addfilter_clip(rounded, 0, 20, 1, 1);
    add_attr(c, rounded, nullptr, true, true);
    label(c, "rounded", "Round-ness of Box Corners", "Appearance");
    aa_parse(c, "rounded", "default", "char", "8");

    // No field lies behind this attribute: the getter and setter work on the list, so the offset
    // is 0. 32767 is the highest number of atoms it accepts.
    add_attr(c, attr_offset_array_new("items", sym("atom"), 32767, 0, (method)umenu_items_get,
                                      (method)umenu_items_set, 0, 0),
             "text_large", true, true);
    label(c, "items", "Menu Items", "Items");
    aa_parse(c, "items", "basic", "long", "1");

    umenu_fill_addshowdotfiles(c);

    const long readonly = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET;
    // The value is computed in the getter, so the offset is meaningless, and the flags refuse
    // setting it from code and by the user.
    add_attr(c, offset_attr("activename", "symbol", 0, (method)umenu_activename_get, nullptr,
                            readonly),
             nullptr, false, false);
    aa_parse(c, "activename", "invisible", "long", "1");
    add_attr(c, offset_attr("activeindex", "long", 0, (method)umenu_activeindex_get, nullptr,
                            readonly),
             nullptr, false, false);
    aa_parse(c, "activeindex", "invisible", "long", "1");

    uiclass_hide_color(c);

    // Until class_sticky_clear below, attributes added to the class get the category Color by
    // themselves. An attribute for another category must be declared outside this stretch.
    t_object* category =
        attribute_new_format("category", sym("symbol"), 0, "s", gensym_tr("Color"));
    // On success the class keeps the category object; on failure it is still ours and is freed.
    if (category && class_sticky(c, sym("sticky_attr"), sym("category"), category))
        object_free(category);
    color_attr(c, "textcolor", UOFF(textcolor), "Text Color", "0.15 0.15 0.15 1.", "control_fg_on");
    aa_parse(c, "textcolor", "basic", "long", "1");
    uiclass_attr_rgb_alias(c, "frgb", "textcolor");
    color_attr(c, "textcolor2", UOFF(textcolor2), "Popup Text Color", "0.15 0.15 0.15 1.",
               "control_fg_on");
    color_attr(c, "bgcolor", UOFF(bgcolor), "Background Color", "1. 1. 1. 1.", "control_text_bg");
    aa_parse(c, "bgcolor", "basic", "long", "1");
    uiclass_attr_rgb_alias(c, "brgb", "bgcolor");
    color_attr(c, "bgcolor2", UOFF(bgcolor2), "Popup Background Color", "1. 1. 1. 1.",
               "control_text_bg");
    // Replaces the setter that color_attr installed, so it has to come after that call, when
    // class_attr_get can find the attribute.
    object_method(class_attr_get(c, sym("bgcolor2")), sym("setmethod"), sym("set"),
                  (method)umenu_opaque_set);
    color_attr(c, "arrowcolor", UOFF(arrowcolor), "Arrow Color", "0.22 0.22 0.22 1.",
               "control_bg");
    color_attr(c, "arrowbgcolor", UOFF(arrowbgcolor), "Arrow Background Color",
               "0.86 0.86 0.86 1.", "control_text_bg");
    color_attr(c, "framecolor", UOFF(framecolor), "Frame Color", "0.5 0.5 0.5 1.", "control_bg");
    uiclass_attr_rgb_alias(c, "rgb2", "framecolor");
    color_attr(c, "togcolor", UOFF(togcolor), "Toggle Color", "0.55 0.55 0.55 1.", "control_bg");
    uiclass_attr_rgb_alias(c, "rgb3", "togcolor");
    color_attr(c, "hltcolor", UOFF(hltcolor), "Hilight Color", "0.92 0.92 0.92 1.",
               "control_selection");
    object_method(class_attr_get(c, sym("hltcolor")), sym("setmethod"), sym("set"),
                  (method)umenu_opaque_set);
    uiclass_attr_rgb_alias(c, "rgb1", "hltcolor");
    color_attr(c, "discolor", UOFF(discolor), "Disabled Item Color", "0.43 0.43 0.43 1.", nullptr);
    uiclass_attr_rgb_alias(c, "rgb4", "discolor");
    class_sticky_clear(c, sym("sticky_attr"), sym("category"));

    add_attr(c, offset_attr("underline", "char", UOFF(underline)), "onoff", true, true);
    label(c, "underline", "Underline", "Text");
    aa_parse(c, "underline", "default", "char", "0");

    add_attr(c, offset_attr("align", "long", UOFF(align)), "enumindex", true, true);
    label(c, "align", "Alignment", "Text");
    enumvals(c, "align", {"Left", "Center", "Right"});
    aa_parse(c, "align", "default", "long", "0");

    t_object* truncate = offset_attr("truncate", "long", UOFF(truncate));
    // Keeps the value within 0 to 2, matching the three names listed below.
    if (truncate)
        attr_addfilter_clip(truncate, 0, 2, 1, 1);
    add_attr(c, truncate, "enumindex", true, true);
    label(c, "truncate", "Text Truncation", "Text");
    enumvals(c, "truncate", {"Truncation full words", "Truncate from the right",
                             "Truncate from the middle"});
    aa_parse(c, "truncate", "default", "long", "1");

    add_attr(c, offset_attr("annotation_name", "symbol", UOFF(annotation_name)), nullptr, false,
             false);
    aa_parse(c, "annotation_name", "invisible", "long", "1");
}

// ---- life cycle ----

void* umenu_new(t_symbol*, long argc, t_atom* argv)
{
    t_dictionary* d = object_dictionaryarg(argc, argv);
    if (!d || !s_umenu_class)
        return nullptr;
    auto* x = (t_umenu*)object_alloc(s_umenu_class);
    if (!x)
        return nullptr;
    // Defaults are set before the dictionary is read, so an attribute the dictionary lacks keeps
    // the value given here.
    jrgba_set(&x->textcolor, 0.15, 0.15, 0.15, 1);
    x->textcolor2 = x->textcolor;
    jrgba_set(&x->bgcolor, 1, 1, 1, 1);
    x->bgcolor2 = x->bgcolor;
    jrgba_set(&x->arrowcolor, 0.22, 0.22, 0.22, 1);
    jrgba_set(&x->arrowbgcolor, 0.86, 0.86, 0.86, 1);
    jrgba_set(&x->framecolor, 0.5, 0.5, 0.5, 1);
    jrgba_set(&x->togcolor, 0.55, 0.55, 0.55, 1);
    jrgba_set(&x->hltcolor, 0.92, 0.92, 0.92, 1);
    jrgba_set(&x->discolor, 0.43, 0.43, 0.43, 1);
    x->mode = kModeNormal;
    x->arrow = x->arrowframe = x->arrowlink = 1;
    x->rounded = 8;
    x->truncate = 1;
    x->prefix = umenu_syms.empty;
    x->annotation_name = umenu_syms.empty;
    // List and lock must exist before attr_dictionary_process, because the setter of `items`
    // clears and fills the list under the lock.
    x->items = linklist_new();
    if (x->items)
        linklist_readonly(x->items, 1);
    // The mutex is recursive: a thread that holds it may take it again through a nested call.
    if (!x->items || systhread_mutex_new(&x->lock, SYSTHREAD_MUTEX_RECURSIVE) ||
        jbox_new(&x->b, kNewFlags, argc, argv)) {
        object_free(x);
        return nullptr;
    }
    x->b.firstin = &x->b.b_ob;
    // Outlets are created from right to left, so the index outlet, made last, is the leftmost one.
    // The numbers in umenu_assist rely on this order.
    x->dumpout = outlet_new(x, nullptr);
    x->msgout = outlet_new(x, nullptr);
    x->idxout = intout(x);
    // Read before the attributes, because umenu_add looks at x->import for each item restored from
    // the dictionary.
    t_atom_long import = 0;
    if (!dictionary_getlong(d, umenu_syms.ubumenu_import, &import))
        x->import = import;
    long nancient = 0;
    t_atom* ancient = nullptr;
    t_atom* held = nullptr;
    if (!dictionary_getatoms(d, umenu_syms.ancient, &nancient, &ancient) && nancient > 0 &&
        ancient) {
        // dictionary_getatoms hands out memory that belongs to the dictionary, so the atoms are
        // copied before the entry is deleted.
        held = (t_atom*)sysmem_newptr((unsigned long)nancient * sizeof(t_atom));
        if (held)
            memcpy(held, ancient, (size_t)nancient * sizeof(t_atom));
        dictionary_deleteentry(d, umenu_syms.ancient);
    }
    attr_dictionary_process(x, d);
    // The arrow and mode setters do this too, but they may not have run if the dictionary lacks
    // their attributes.
    update_enabling(x);
    jbox_ready(&x->b);
    // The old patcher text after an old menu box speaks to it as "#X".
    umenu_syms.pound_x->thing = &x->b.b_ob;
    if (held) {
        long start = 0;
        for (long i = 0; i <= nancient; i++) {
            bool end = i == nancient;
            // Old item text may carry its commas as comma atoms or as the symbol ","; both
            // separate items.
            bool comma = !end && (held[i].type == A_COMMA || (held[i].type == A_SYM &&
                                                             held[i].value.w_sym == umenu_syms.comma));
            if (!end && !comma)
                continue;
            // Empty stretches between commas are dropped here, unlike in umenu_items_set. "One , ,
            // Two" gives two items.
            if (i > start)
                umenu_append(x, nullptr, i - start, held + start);
            start = i + 1;
        }
        sysmem_freeptr(held);
    }
    return x;
}

// Also runs for a box whose construction failed, so the list and the lock are tested before they
// are freed.
void umenu_free(t_umenu* x)
{
    // Only a binding that is still ours goes: a later old menu may hold it.
    if (umenu_syms.pound_x->thing == &x->b.b_ob)
        umenu_syms.pound_x->thing = nullptr;
    umenu_paint_free(x);
    jbox_free(&x->b);
    if (x->items)
        object_free(x->items);
    if (x->lock)
        systhread_mutex_free(x->lock);
}

// Fills the shared table once. Names here must match the attribute and message names used at
// registration, since setters and umenu_notify compare against these pointers.
void make_symbols()
{
    UmenuSymbols& s = umenu_syms;
    s.empty = sym("");
    s.items = sym("items");
    s.modified = sym("modified");
    s.attr_modified = sym("attr_modified");
    s.getname = sym("getname");
    s.bang = sym("bang");
    s.count = sym("count");
    s.populate = sym("populate");
    s.toggle = sym("toggle");
    s.list = sym("list");
    s.dash = sym("-");
    s.separator = sym("<separator>");
    // In C source this is a backslash followed by a minus, the stored form of a dash that is an
    // ordinary item.
    s.escapeddash = sym("\\-");
    s.none = sym("<none>");
    s.empty_items = sym("<empty>");
    s.fold_role = sym("folder");
    s.prefix_autopopulate = sym("prefix_autopopulate");
    s.comma = sym(",");
    s.textcolor = sym("textcolor");
    s.fontname = sym("fontname");
    s.fontsize = sym("fontsize");
    s.bgcolor = sym("bgcolor");
    s.togcolor = sym("togcolor");
    s.useimagebuffer = sym("useimagebuffer");
    s.labelclick = sym("labelclick");
    s.arrow = sym("arrow");
    s.arrowframe = sym("arrowframe");
    s.arrowlink = sym("arrowlink");
    s.arrowcolor = sym("arrowcolor");
    s.arrowbgcolor = sym("arrowbgcolor");
    s.pound_x = sym("#X");
    s.ancient = sym("ancient");
    s.ubumenu_import = sym("ubumenu_import");
    s.umenu = sym("umenu");
}

void umenu_initclass()
{
    // Gives menu items an object class of their own, with item_free as its free method.
    s_ubuitem_class = class_new("ubuitem", (method)ubuitem_new, (method)item_free,
                                (long)sizeof(t_ubuitem), nullptr, A_GIMME, 0);

    t_class* c = class_new("umenu", (method)umenu_new, (method)umenu_free, (long)sizeof(t_umenu),
                           nullptr, A_GIMME, 0);
    // Boxes are created from a dictionary, which umenu_new requires as its argument.
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, kInitFlags);

    class_addmethod(c, (method)umenu_bang, "bang", 0);
    class_addmethod(c, (method)umenu_int, "int", A_LONG, 0);
    class_addmethod(c, (method)umenu_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)umenu_insert, "insert", A_GIMME, 0);
    class_addmethod(c, (method)umenu_append, "append", A_GIMME, 0);
    class_addmethod(c, (method)umenu_addmsg, "add", A_GIMME, 0);
    uiclass_mark_method(c, "add", "undocumented");
    class_addmethod(c, (method)umenu_addmsg, "add_item", A_GIMME, 0);
    uiclass_mark_method(c, "add_item", "undocumented");
    class_addmethod(c, (method)umenu_delete, "delete", A_GIMME, 0);
    class_addmethod(c, (method)umenu_clearmsg, "clear", 0);
    class_addmethod(c, (method)umenu_set, "set", A_GIMME, 0);
    class_addmethod(c, (method)umenu_setitem, "setitem", A_GIMME, 0);
    class_addmethod(c, (method)umenu_symbol, "symbol", A_GIMME, 0);
    class_addmethod(c, (method)umenu_setsymbol, "setsymbol", A_GIMME, 0);
    class_addmethod(c, (method)umenu_next, "next", 0);
    class_addmethod(c, (method)umenu_prev, "prev", 0);
    class_addmethod(c, (method)umenu_checkitem, "checkitem", A_GIMME, 0);
    class_addmethod(c, (method)umenu_clearchecks, "clearchecks", 0);
    class_addmethod(c, (method)umenu_showchecked, "showchecked", 0);
    class_addmethod(c, (method)umenu_enableitem, "enableitem", A_GIMME, 0);
    class_addmethod(c, (method)umenu_count, "count", 0);
    class_addmethod(c, (method)umenu_mode, "mode", A_LONG, 0);
    class_addmethod(c, (method)umenu_togglemsg, "toggle", A_GIMME, 0);
    class_addmethod(c, (method)umenu_settoggle, "settoggle", A_GIMME, 0);
    class_addmethod(c, (method)umenu_gettoggle, "gettoggle", 0);
    class_addmethod(c, (method)umenu_color, "color", A_LONG, 0);
    uiclass_mark_method(c, "color", "undocumented");
    class_addmethod(c, (method)umenu_setrgb, "setrgb", A_GIMME, 0);
    class_addmethod(c, (method)umenu_preset, "preset", 0);
    // A_CANT marks methods that are called from C code with their own argument lists and cannot be
    // reached by a message from a patcher.
    class_addmethod(c, (method)umenu_stdargs, "stdargs", A_CANT, 0);
    class_addmethod(c, (method)umenu_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)umenu_getvalueof, "getvalueof", A_CANT, 0);
    class_addmethod(c, (method)umenu_setvalueof, "setvalueof", A_CANT, 0);
    umenu_fill_addmethods(c);
    umenu_paint_addmethods(c);

    umenu_addattributes(c);
    class_addmethod(c, (method)umenu_assist, "assist", A_CANT, 0);
    if (class_register(sym("box"), c) == 0)
        s_umenu_class = c;
}

}  // namespace

// ---- shared with the other sources ----

long umenu_utf8_fit(const char* s, long n, long room)
{
    if (n <= room)
        return n;
    long k = room < 0 ? 0 : room;
    // Bytes of the form 10xxxxxx continue a character. For "aé", bytes 61 C3 A9, and room 2, s[2]
    // is A9, so k drops to 1 where the lead byte C3 stands, and just "a" is kept. Reading s[k] is
    // within the text because n is larger than room.
    while (k > 0 && ((unsigned char)s[k] & 0xC0) == 0x80)
        k--;
    return k;
}

// Derives an item's text and disabled flag from its atoms. The caller's buffer must hold
// kItemTextSize bytes; longer text is cut at a character boundary.
void umenu_itemtext(long ac, t_atom* av, char* text, char* disabled)
{
    text[0] = 0;
    *disabled = 0;
    if (ac == 1 && av && av[0].type == A_SYM) {
        t_symbol* s = av[0].value.w_sym;
        // A lone dash or "<separator>" is a dividing line: empty text and disabled. Among other
        // atoms, as in "- 5", the dash is plain text.
        if (s == umenu_syms.dash || s == umenu_syms.separator) {
            *disabled = 1;
            return;
        }
        if (s == umenu_syms.escapeddash) {
            strcpy(text, "-");
            return;
        }
    }
    long len = 0;
    bool any = false;
    for (long i = 0; i < ac && av; i++) {
        char number[400];
        const char* s = number;
        // -1 means not yet measured; symbols set the length themselves, already limited to the
        // buffer.
        long n = -1;
        switch (av[i].type) {
        case A_LONG: snprintf(number, sizeof number, "%lld", av[i].value.w_long); break;
        case A_FLOAT: float_text(number, sizeof number, av[i].value.w_float); break;
        case A_SYM:
            s = av[i].value.w_sym ? av[i].value.w_sym->name : "";
            n = umenu_utf8_fit(s, (long)strlen(s), kItemTextSize - 1);
            break;
        case A_OBJ: {
            t_symbol* cls = av[i].value.w_obj ? object_classname(av[i].value.w_obj) : nullptr;
            s = cls ? cls->name : "";
            break;
        }
        case A_DOLLAR: snprintf(number, sizeof number, "$%lld", av[i].value.w_long); break;
        // Other atom types, commas among them, add neither text nor a space.
        default: continue;
        }
        if (n < 0)
            n = (long)strlen(s);
        // Atoms are joined by single spaces, with none before the first. Once something no longer
        // fits, the remaining atoms are skipped.
        if (any && !text_put(text, kItemTextSize, &len, " ", 1))
            break;
        any = true;
        if (!text_put(text, kItemTextSize, &len, s, n))
            break;
    }
    // Text fully in parentheses, such as "(Fruit)", marks a heading that cannot be chosen.
    // umenu_displaytext strips the parentheses for display.
    if (len >= 2 && text[0] == '(' && text[len - 1] == ')')
        *disabled = 1;
}

t_ubuitem* umenu_item_new(long ac, t_atom* av, long import)
{
    auto* it = (t_ubuitem*)object_alloc(s_ubuitem_class);
    if (!it)
        return nullptr;
    // A null array or a negative count is treated as no atoms, which gives an empty item. The
    // caller owns the result until it is put into a list.
    if (!item_set(it, ac > 0 && av ? ac : 0, av, import)) {
        object_free(it);
        return nullptr;
    }
    return it;
}

// The caller must hold x->lock, and may use the returned item only as long as it does, since an
// edit can free it. Returns null for an index out of range; the cost grows with the index.
t_ubuitem* umenu_item_at(t_umenu* x, t_atom_long index)
{
    if (index < 0 || index >= x->nitems)
        return nullptr;
    t_atom_long i = 0;
    for (t_llelem* e = x->items->head; e; e = e->next, i++)
        if (i == index)
            return (t_ubuitem*)e->thing;
    return nullptr;
}

// Returns a pointer into `text`, not a copy, and the shown part does not end in a terminator, so
// callers must use the length.
const char* umenu_displaytext(const char* text, long* length)
{
    long n = (long)strlen(text);
    if (n >= 2 && text[0] == '(' && text[n - 1] == ')') {
        *length = n - 2;
        // "(Fruit)" has 7 bytes and shows as the 5 bytes "Fruit".
        return text + 1;
    }
    if (n >= 4 && text[0] == '<' && text[1] == '(' && text[n - 2] == ')' && text[n - 1] == '>') {
        *length = n - 2;
        // "<(x)>" shows as "(x)". As the text does not start with a parenthesis, the item stays
        // enabled, so this form gives a selectable item with visible parentheses.
        return text + 1;
    }
    *length = n;
    return text;
}

void umenu_choose(t_umenu* x, t_atom_long index) { choose(x, index, true); }

// Selects without output and accepts disabled items; an index out of range changes nothing.
void umenu_setindex(t_umenu* x, t_atom_long index)
{
    {
        UmenuLock lock(x);
        if (!umenu_item_at(x, index))
            return;
        x->current = index;
    }
    notify_modified(x);
    jbox_redraw(&x->b);
}

// Stores the state as 0 or 1, then optionally notifies and outputs. The lock covers just the
// store, because the outlets can lead straight back into this box.
void umenu_toggle_apply(t_umenu* x, long state, bool outputs, bool notify)
{
    {
        UmenuLock lock(x);
        x->togglestate = state ? 1 : 0;
    }
    if (notify)
        notify_modified(x);
    if (outputs) {
        // The toggle state leaves before the item and its index, keeping to the right-to-left
        // order of the outlets.
        umenu_dump(x, umenu_syms.toggle, state ? 1 : 0);
        umenu_output(x);
    }
    jbox_redraw(&x->b);
}

void umenu_dump(t_umenu* x, t_symbol* s, t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    outlet_anything(x->dumpout, s, 1, &a);
}

void umenu_items_changed(t_umenu* x)
{
    // Sends the `items` attribute object as data, from which receivers such as umenu_notify ask
    // the name. Call it without holding the lock.
    object_notify(x, umenu_syms.attr_modified, object_attr_get(&x->b.b_ob, umenu_syms.items));
}

t_jfont* umenu_font(t_umenu* x)
{
    t_object* box = &x->b.b_ob;
    t_symbol* name = jbox_get_fontname(box);
    // Makes a new font from the box's present settings on each call; the caller has to destroy it.
    return jfont_create(name ? name->name : "Arial", jbox_get_font_slant(box),
                        jbox_get_font_weight(box), jbox_get_fontsize(box));
}

// Sends the current item as a message, then its index, then notifies with "bang". The notification
// goes out even when nothing is selected.
void umenu_output(t_umenu* x)
{
    // The atoms are copied under the lock and sent after it is released: a connected object may
    // delete this very item while the message is on its way. Up to 8 atoms fit here, longer items
    // go to the heap.
    t_atom local[8];
    t_atom* atoms = local;
    long ac = 0;
    bool have = false;
    t_atom_long index = 0;
    t_symbol* prefix;
    t_atom_long prefixmode;
    {
        UmenuLock lock(x);
        if (t_ubuitem* it = umenu_item_at(x, x->current)) {
            have = true;
            index = x->current;
            ac = (long)it->count;
            // Outlet calls take the count as a short, whose highest value is 32767.
            if (ac > 32767)
                ac = 32767;
            if (ac > 8)
                atoms = (t_atom*)sysmem_newptr((unsigned long)ac * sizeof(t_atom));
            // Without memory for the copy the item counts as having no atoms; the index is still
            // sent.
            if (!atoms)
                ac = 0, atoms = local;
            if (ac)
                memcpy(atoms, it->atoms, (size_t)ac * sizeof(t_atom));
        }
        prefix = x->prefix;
        prefixmode = x->prefix_mode;
    }
    if (have) {
        if (prefix && prefix->name[0] && prefixmode != kPrefixIgnore) {
            if (prefixmode == kPrefixPrepend) {
                // The prefix becomes the message name and the item its arguments: prefix "open"
                // with item "kick 2" sends "open kick 2".
                outlet_anything(x->msgout, prefix, (short)ac, atoms);
            } else if (ac > 0) {
                char joined[kJoinSize];
                long len = 0;
                joined[0] = 0;
                // Large enough for the longest double in "%f" form: 309 digits, sign, point and 6
                // decimals make 317 characters.
                char number[400];
                const char* first = nullptr;
                if (atoms[0].type == A_SYM)
                    first = atoms[0].value.w_sym->name;
                else if (atoms[0].type == A_LONG)
                    snprintf(number, sizeof number, "%lld", atoms[0].value.w_long), first = number;
                else if (atoms[0].type == A_FLOAT)
                    snprintf(number, sizeof number, "%f", atoms[0].value.w_float), first = number;
                // The prefix is joined to the first atom without a space: "drums/" and item "kick
                // 2" send "drums/kick" with the argument 2. The first atom is added only if the
                // whole prefix fitted.
                if (first && text_put(joined, kJoinSize, &len, prefix->name,
                                      (long)strlen(prefix->name)))
                    text_put(joined, kJoinSize, &len, first, (long)strlen(first));
                else if (!first)
                    joined[0] = 0;
                outlet_anything(x->msgout, gensym(joined), (short)(ac - 1), atoms + 1);
            }
        } else if (ac == 1 && atoms[0].type == A_SYM) {
            t_symbol* s = atoms[0].value.w_sym;
            // The escaped dash leaves as a plain "-", so the receiver sees what the menu shows.
            outlet_anything(x->msgout, s == umenu_syms.escapeddash ? umenu_syms.dash : s, 0,
                            nullptr);
        } else if (ac == 1 && atoms[0].type == A_LONG) {
            outlet_int(x->msgout, atoms[0].value.w_long);
        } else if (ac == 1 && atoms[0].type == A_FLOAT) {
            outlet_float(x->msgout, atoms[0].value.w_float);
        } else if (ac > 1 && (atoms[0].type == A_LONG || atoms[0].type == A_FLOAT)) {
            // A message that starts with a number must go out as a list, whereas one that starts
            // with a symbol uses it as the message name.
            outlet_list(x->msgout, umenu_syms.list, (short)ac, atoms);
        } else if (ac > 1 && atoms[0].type == A_SYM) {
            outlet_anything(x->msgout, atoms[0].value.w_sym, (short)(ac - 1), atoms + 1);
        }
        // The index comes last, so objects on the right-hand outlets have already received the
        // item when it arrives.
        outlet_int(x->idxout, index);
    }
    if (atoms != local)
        sysmem_freeptr(atoms);
    object_notify(x, umenu_syms.bang, nullptr);
}

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    // The shared symbol tables of the libraries are filled first, before the class registration
    // that may use them.
    common_symbols_init();
    jpatcher_syms_init();
    umenu_initclass();
    make_symbols();
    return 0;
}
