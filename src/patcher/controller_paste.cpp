// controller_paste.cpp: new boxes made by the editing controller, and the
// copy, cut, paste, duplicate and replace edits built on them. Every
// creation ends in one place that records the boxes for undo, places them,
// selects them and, when asked, opens one for typing.

#include "patcher/controller_internal.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_services.h"
#include "app/prefs_internal.h"
#include "kiv/binbuf.h"
#include "kiv/dictionary.h"
#include "kiv/fileformats.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatcher_sets.h"
#include "kiv/jpatcher_stacking.h"
#include "kiv/json.h"
#include "kiv/locate.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/strings.h"
#include "kiv/translation.h"
#include "patcher/clipboard_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_syms.h"

namespace {

typedef t_jpatchercontroller t_ctl;

// Interned symbols are unique per string, so the code below can compare classes and message names
// by pointer.
t_symbol* S(const char* s) { return gensym(s); }

t_object* self(t_ctl* x) { return &x->ob; }

// Callers evaluate this after they begin a transaction and before they end it, so the group they
// get is the one that should hold the new undo record.
t_object* top(t_ctl* x) { return jpatchercontroller_toptransaction(self(x)); }

t_jpatcher* patcher_of(t_ctl* x) { return reinterpret_cast<t_jpatcher*>(x->patcher); }

// Handlers report the same error twice, through the atom for message callers and as the return
// value for C callers; rv may be null.
t_kiv_err done(t_atom* rv, t_kiv_err err)
{
    if (rv)
        atom_setlong(rv, err);
    return err;
}

// A null box gives a null class, which matches none of the three, so the answer is false.
bool types_text(t_object* box)
{
    t_symbol* cls = box ? object_classname(box) : nullptr;
    return cls == S("newobj") || cls == S("message") || cls == S("comment");
}

// The comparisons are strict, so rectangles that merely share an edge do not meet: with a spanning
// 0 to 10 and b starting at 10, the test 10 < 10 fails.
bool meets(const t_rect& a, const t_rect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// The offset lives on the patcher, not on the controller. processnewobjects reads it back for flag
// 0x4, so it has to stay set until that call is over.
void set_pasteoffset(t_ctl* x, double dx, double dy)
{
    patcher_of(x)->pasteoffset[0] = dx;
    patcher_of(x)->pasteoffset[1] = dy;
}

}  // namespace

extern "C" {

// ---- new-object processing ----

KIV_API t_kiv_err jpatchercontroller_processnewobjects(t_object* c, t_object* group,
                                                       t_object* view, long flags)
{
    // The flags choose the steps: 0x1 bring to front, 0x2 scroll to the boxes, 0x4 move to the
    // paste offset, 0x8 fix widths, 0x10 select, 0x20 avoid collisions, 0x40 move into the visible
    // area, 0x80 apply the pending prototype name, 0x100 assign the controller's position. They
    // run in the order of the code, not of the bits, and several may apply to one call.
    t_ctl* x = jpatchercontroller_record(c);
    if (!x)
        return -1;
    long count = 0;
    t_atom* boxes = nullptr;
    // The patcher's log of new objects must be open, so callers run this between
    // jpatcher_beginlognewobjects and jpatcher_endlognewobjects. The early exit also drops a
    // pending auto-edit request, which would otherwise carry over to some later creation.
    if (!patcher_of(x)->newobjects || jpatcher_getnewobjects(x->patcher, &count, &boxes)) {
        x->autoeditnextbox = 0;
        return -1;
    }
    bool replaying = jpatchercontroller_replaying(x) != 0;
    // Typing starts only for a single new box of a text class. This is worked out while the array
    // still holds box objects, before the monikers replace them.
    bool edit = x->autoeditnextbox && count == 1 &&
                types_text(static_cast<t_object*>(atom_getobj(boxes)));

    if (view && count > 0) {
        // Boxes created while the view is in presentation get the presentation attribute as well.
        // While replaying, the attribute is left as it is.
        if (object_attr_getlong(view, S("presentation")) && !replaying) {
            t_atom v = long_atom(-1);
            jpatchercontroller_setattr(c, count, boxes, S("presentation"), 1, &v);
        }
        // A box about to be opened for typing is not selected first, and neither is anything in a
        // locked view.
        if ((flags & 0x10) && !object_attr_getlong(view, S("locked")) && !edit)
            object_attr_setvalueof(view, S("selectedboxes"), count, boxes);
    }
    if ((flags & 0x1) && !replaying && count > 0)
        jpatcher_bringtofront(x->patcher, S("bringtofront"), count, boxes);

    // The set queries below take box objects; the record takes monikers.
    std::vector<t_atom> objects(boxes, boxes + count);
    // The result stays -1 unless a group is given and the undo record is pushed, even when the
    // boxes themselves are processed normally.
    t_kiv_err result = -1;
    // The undo of a creation is a removal, so the record is a "removeobjects" message naming the
    // new boxes. They are turned into monikers in place, which is why the copy in objects had to
    // be taken first.
    if (group) {
        for (long i = 0; i < count; i++)
            atom_setobj(boxes + i, jpatcher_monikerforobject(
                                       x->patcher, static_cast<t_object*>(atom_getobj(boxes + i))));
        // The command owns the monikers; the array keeps pointing at them
        // while the group lives, which covers the rest of this call.
        result = jpatchercontroller_pushcommand(group, nullptr, S("removeobjects"), count, boxes);
    }
    // With a group given, boxes now holds monikers, so this step and the placing steps below work
    // from the copy in objects.
    if (flags & 0x8)
        for (long i = 0; i < count; i++)
            jpatchercontroller_dofixwidth(jpatcher_boxfromatom(x->patcher, &objects[(size_t)i]), nullptr);
    // The prototype name serves one creation: it is cleared once applied, so the next boxes do not
    // inherit it. Without flag 0x80 it stays pending.
    if ((flags & 0x80) && x->protoname) {
        for (long i = 0; i < count; i++)
            if (t_object* box = jpatcher_boxfromatom(x->patcher, &objects[(size_t)i]))
                jbox_set_prototypename(box, x->protoname);
        x->protoname = nullptr;
    }
    // A replay scrolls to the boxes even when the caller did not ask for it.
    bool scroll = (flags & 0x2) || replaying;
    if (view && count > 0 && ((flags & (0x40 | 0x100 | 0x4)) || scroll)) {
        t_symbol* rectattr = jpatchercontroller_rectattr(view);
        t_rect span = {0, 0, 0, 0};
        jpatcher_boxspan(x->patcher, view, count, objects.data(), &span);
        if (flags & 0x40) {
            t_rect visible = {0, 0, 0, 0};
            object_method(view, S("getvisiblecanvasrect"), &visible);
            // Repeated pastes walk down and to the right. When either coordinate gets within 50 of
            // the far edge, both restart at 15: with a visible area from 0 to 400, an x offset of
            // 360 exceeds 350 and resets the pair.
            if (x->runningoffset[0] > visible.x + visible.width - 50 ||
                x->runningoffset[1] > visible.y + visible.height - 50)
                x->runningoffset[0] = x->runningoffset[1] = 15;
            // Boxes already partly in view stay where they are. Otherwise their corner goes to the
            // visible corner plus the running offset: visible.x 1000, span.x 100 and offset 15
            // give dx 915, so the boxes land at 1015. The span is shifted along because the steps
            // below measure from it.
            if (!meets(span, visible)) {
                double dx = visible.x - span.x + x->runningoffset[0];
                double dy = visible.y - span.y + x->runningoffset[1];
                jpatchercontroller_moveboxes(c, count, objects.data(), rectattr, dx, dy);
                span.x += dx;
                span.y += dy;
            }
        }
        // Subtracting the span's corner makes the paste offset an absolute position for the
        // group's top left, whatever the boxes' stored coordinates were. Their distances from each
        // other are kept.
        if (flags & 0x4) {
            double dx = patcher_of(x)->pasteoffset[0] - span.x;
            double dy = patcher_of(x)->pasteoffset[1] - span.y;
            jpatchercontroller_moveboxes(c, count, objects.data(), rectattr, dx, dy);
            span.x += dx;
            span.y += dy;
        }
        if (scroll)
            object_method(view, S("scrollviewtoshow"), &span, (void*)1);
        if (flags & 0x100)
            jpatchercontroller_assignboxposition(c, count, objects.data(), rectattr, x->position[0],
                                                 x->position[1]);
    }
    // This runs after the other moves, so the collision test sees the boxes where they would
    // finally stand.
    if ((flags & 0x20) && count > 0)
        jpatchercontroller_movetoavoidcollision(c, count, objects.data(), view);
    if (edit && view)
        object_method(view, S("begineditbox"), atom_getobj(boxes));
    if (boxes)
        sysmem_freeptr(boxes);
    // The request holds for one round of processing, whether or not a box was opened.
    x->autoeditnextbox = 0;
    return result;
}

// Shifts the boxes as one group to the right until a margin of 3 around them is clear. For boxes
// spanning 100 to 150 the probe covers 97 to 153; a neighbour spanning 120 to 200 pushes the probe
// to 200, a shift of 103, and the boxes end at 203, which is 3 past the neighbour.
KIV_API void jpatchercontroller_movetoavoidcollision(t_object* c, long count, t_atom* boxes,
                                                     t_object* view)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x || !boxes || count <= 0)
        return;
    // Without a view there is no display mode to ask, so the patching rectangle is used.
    t_symbol* rectattr = view ? jpatchercontroller_rectattr(view) : ps_patching_rect;
    // The set queries take box objects.
    std::vector<t_atom> moving;
    for (long i = 0; i < count; i++)
        if (t_object* box = jpatcher_boxfromatom(x->patcher, boxes + i))
            moving.push_back(obj_atom(box));
    if (moving.empty())
        return;
    t_rect span = {0, 0, 0, 0};
    if (jpatcher_boxspan(x->patcher, view, (long)moving.size(), moving.data(), &span))
        return;
    const t_rect grown = {span.x - 3, span.y - 3, span.width + 6, span.height + 6};
    long total = 0;
    t_atom* others = nullptr;
    if (jpatcher_getboxes(x->patcher, &total, &others) || total == 0) {
        if (others)
            sysmem_freeptr(others);
        return;
    }
    // The moving boxes are taken out of the candidates, or the group would collide with itself in
    // its starting place.
    jpatcher_excludeboxes(x->patcher, (long)moving.size(), moving.data(), &total, others);
    t_rect probe = grown;
    double shift = 0;
    std::vector<t_atom> found;
    while (total > 0) {
        // The query narrows the list it is given, so each round starts again from the full set of
        // other boxes; the moved probe may meet boxes that an earlier round did not.
        found.assign(others, others + total);
        long n = (long)found.size();
        jpatcher_rectintersectsboxrect(x->patcher, probe, rectattr, &n, found.data());
        if (n == 0)
            break;
        t_rect hit = {0, 0, 0, 0};
        jpatcher_boxspan(x->patcher, view, n, found.data(), &hit);
        double right = hit.x + hit.width;
        // Boxes met only move the probe right, so each round passes them.
        if (right <= probe.x)
            break;
        probe.x = right;
        shift = probe.x - grown.x;
        // If a free place is more than 500 away, the search is dropped and the boxes stay where
        // they were placed, rather than landing far from where the user expects them.
        if (shift > 500) {
            shift = 0;
            break;
        }
    }
    sysmem_freeptr(others);
    // The shift was measured between two positions of the padded probe, so it applies unchanged to
    // the boxes themselves.
    if (shift != 0)
        jpatchercontroller_moveboxes(c, (long)moving.size(), moving.data(), rectattr, shift, 0);
}

KIV_API void jpatchercontroller_assignboxposition(t_object* c, long count, t_atom* boxes,
                                                  t_symbol* rectattr, double px, double py)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x || !boxes || !rectattr)
        return;
    // Each box gets the same top left corner and keeps its size, so several boxes end up stacked
    // on one point. Atoms that give no box, and boxes without a rectangle under rectattr, are
    // skipped.
    for (long i = 0; i < count; i++) {
        t_object* box = jpatcher_boxfromatom(x->patcher, boxes + i);
        t_rect r;
        if (!box || jbox_get_rect_for_sym(box, rectattr, &r))
            continue;
        r.x = px;
        r.y = py;
        jbox_set_rect_for_sym(box, rectattr, &r);
    }
}

KIV_API t_object* jpatchercontroller_createobject(t_object* c, t_dictionary* box, long flags)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x || !box)
        return nullptr;
    t_dictionary* wrap = dictionary_new();
    if (!wrap)
        return nullptr;
    dictionary_appenddictionary(wrap, ps_box, reinterpret_cast<t_object*>(box));
    // The result is read from the log of new objects after jpatchercontroller_newobjects returns,
    // so the flag is raised around that call and the log is ended here instead. Ending it before
    // the read would lose the box.
    x->keepnewobjects = 1;
    t_atom a = obj_atom(wrap);
    jpatchercontroller_newobjects(c, flags, 1, &a);
    t_object* made = nullptr;
    // Only the first logged box is returned, and null when nothing was created.
    if (patcher_of(x)->newobjects && linklist_getsize(patcher_of(x)->newobjects) > 0)
        made = static_cast<t_object*>(linklist_getindex(patcher_of(x)->newobjects, 0));
    x->keepnewobjects = 0;
    jpatcher_endlognewobjects(x->patcher);
    object_free(wrap);
    return made;
}

// ---- copy ----

KIV_API t_kiv_err jpatchercontroller_copytodictionary(t_object* c, long count, t_atom* boxes,
                                                      t_dictionary** d)
{
    // On bad arguments *d is left untouched, so callers start it at null. Once the dictionary is
    // allocated it belongs to the caller even when an error is returned, and the callers here free
    // it on both paths.
    t_ctl* x = jpatchercontroller_record(c);
    if (!x || !d || count <= 0 || !boxes)
        return -1;
    *d = dictionary_new();
    if (!*d)
        return -1;
    t_kiv_err err = jpatcher_appendboxestodictionary(x->patcher, *d, count, boxes);
    // Having no lines to copy is not an error: err then keeps the result of appending the boxes.
    // The lines are skipped if the boxes failed.
    long linecount = 0;
    t_atom* lines = nullptr;
    if (!err && !jpatcher_getfullyconnectedlines(x->patcher, count, boxes, &linecount, &lines) &&
        linecount > 0)
        err = jpatcher_appendlinestodictionary(x->patcher, *d, linecount, lines);
    if (lines)
        sysmem_freeptr(lines);
    return err;
}

t_kiv_err jpatchercontroller_copy_imp(t_jpatchercontroller* x, t_symbol* s, long ac, t_atom* av,
                                      t_atom* rv)
{
    // A copy restarts the paste cascade: paste adds 15 before it places anything, so the first
    // paste after a copy uses 15, 15 and the second 30, 30.
    x->runningoffset[0] = x->runningoffset[1] = 0;
    t_dictionary* d = nullptr;
    t_kiv_err err = jpatchercontroller_copytodictionary(self(x), ac, av, &d);
    if (err) {
        if (d)
            object_free(d);
        return done(rv, err);
    }
    jpatcher_appendappversiontodictionary(d);
    if (t_clipboard* clip = clipboard_new()) {
        // One handler serves both messages, and the message name alone picks the compressed form.
        if (s == S("copycompressed"))
            err = clipboard_fromdictionary_compress(clip, d, 1);
        else
            err = clipboard_fromdictionary(clip, d);
        object_free(clip);
    }
    object_free(d);
    return done(rv, err ? err : 0);
}

KIV_API t_kiv_err jpatchercontroller_copyboxes(t_object* c, long count, t_atom* boxes,
                                               long compressed)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x)
        return -1;
    t_atom rv;
    return jpatchercontroller_copy_imp(x, S(compressed ? "copycompressed" : "copy"), count, boxes,
                                       &rv);
}

t_kiv_err jpatchercontroller_cut_imp(t_jpatchercontroller* x, t_symbol*, long ac, t_atom* av,
                                     t_atom* rv)
{
    // The removal happens inside a transaction named "cut", so it is undone under that name as one
    // step. The copy only fills the clipboard and resets the running offset.
    jpatchercontroller_begintransaction_command(self(x), S("cut"));
    t_atom ignored;
    jpatchercontroller_copy_imp(x, S("copy"), ac, av, &ignored);
    jpatchercontroller_removeobjects(self(x), ac, av);
    return done(rv, jpatchercontroller_endtransaction(self(x)));
}

KIV_API void jpatchercontroller_cutboxes(t_object* c, long count, t_atom* boxes)
{
    if (t_ctl* x = jpatchercontroller_record(c)) {
        t_atom rv;
        jpatchercontroller_cut_imp(x, S("cut"), count, boxes, &rv);
    }
}

// ---- paste ----

KIV_API t_kiv_err jpatchercontroller_pastefromdictionary(t_object* c, t_dictionary* d, long flags)
{
    // The order matters here: the transaction is opened first so that top(x) finds its group, and
    // the log stays open across the paste and the processing, because processnewobjects learns
    // from it which boxes are new.
    t_ctl* x = jpatchercontroller_record(c);
    if (!x || !d)
        return -1;
    jpatchercontroller_begintransaction(c, "pastefromdictionary");
    // When disableoffset is set, the caller has already stored its own paste offset, which must be
    // neither overwritten here nor cleared below.
    if (!x->disableoffset)
        set_pasteoffset(x, x->runningoffset[0], x->runningoffset[1]);
    jpatcher_beginlognewobjects(x->patcher);
    jpatcher_pastefromdictionary(x->patcher, d);
    jpatchercontroller_processnewobjects(c, top(x), x->view, flags);
    jpatcher_endlognewobjects(x->patcher);
    jpatchercontroller_endtransaction(c);
    if (!x->disableoffset)
        set_pasteoffset(x, 0, 0);
    return 0;
}

KIV_API t_kiv_err jpatchercontroller_pastefrombinbuf(t_object* c, void* binbuf, long header,
                                                     long flags)
{
    // Follows the same sequence as the dictionary paste, with the same rules for the offset, the
    // transaction and the log.
    t_ctl* x = jpatchercontroller_record(c);
    if (!x || !binbuf)
        return -1;
    jpatchercontroller_begintransaction(c, "pastefrombinbuf");
    if (!x->disableoffset)
        set_pasteoffset(x, x->runningoffset[0], x->runningoffset[1]);
    jpatcher_beginlognewobjects(x->patcher);
    jpatcher_pastefrombinbuf(x->patcher, binbuf, header);
    jpatchercontroller_processnewobjects(c, top(x), x->view, flags);
    jpatcher_endlognewobjects(x->patcher);
    jpatchercontroller_endtransaction(c);
    if (!x->disableoffset)
        set_pasteoffset(x, 0, 0);
    return 0;
}

t_kiv_err jpatchercontroller_paste_imp(t_jpatchercontroller* x, t_symbol*, long ac, t_atom* av,
                                       t_atom* rv)
{
    // Flags are optional: a missing or non-integer first atom counts as 0, which asks for no
    // selecting, moving or scrolling.
    long flags = ac > 0 && av && atom_gettype(av) == A_LONG ? (long)atom_getlong(av) : 0;
    jpatchercontroller_begintransaction_command(self(x), S("paste"));
    t_clipboard* clip = clipboard_new();
    // Each exit after the transaction was begun has to end it, or later edits would be collected
    // in it.
    if (!clip) {
        jpatchercontroller_endtransaction(self(x));
        return done(rv, -1);
    }
    // The offset advances before the paste reads it, so even the first paste after a copy is set
    // off from the originals.
    x->runningoffset[0] += 15;
    x->runningoffset[1] += 15;
    t_kiv_err result = -1;
    // JSON is preferred when the clipboard has both forms. With neither, the result stays -1. The
    // transaction that the inner paste opens is nested in the "paste" one.
    if (clipboard_hasdatatype(clip, CLIPBOARD_JSON)) {
        t_dictionary* d = nullptr;
        result = clipboard_todictionary(clip, &d);
        if (!result && d)
            jpatchercontroller_pastefromdictionary(self(x), d, flags);
        if (d)
            object_free(d);
    } else if (clipboard_hasdatatype(clip, CLIPBOARD_OLDTEXT)) {
        void* b = binbuf_new();
        long header = 0;
        result = b ? clipboard_tobinbuf(clip, b, &header) : -1;
        if (!result)
            jpatchercontroller_pastefrombinbuf(self(x), b, header, flags);
        if (b)
            freeobject(static_cast<t_object*>(b));
    }
    object_free(clip);
    jpatchercontroller_endtransaction(self(x));
    return done(rv, result);
}

KIV_API t_kiv_err jpatchercontroller_paste(t_object* c)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x)
        return -1;
    // 83 is 0x40 + 0x10 + 0x2 + 0x1: move into view if needed, select, scroll and bring to front.
    t_atom flags = long_atom(83), rv;
    return jpatchercontroller_paste_imp(x, S("paste"), 1, &flags, &rv);
}

KIV_API t_kiv_err jpatchercontroller_pasteat(t_object* c, double px, double py)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x)
        return -1;
    // The earlier flag is saved and put back, so a caller that had already turned the offset off
    // finds it unchanged.
    char was = x->disableoffset;
    set_pasteoffset(x, px, py);
    x->disableoffset = 1;
    // 23 is 0x10 + 0x4 + 0x2 + 0x1. Here 0x4 takes the place of 0x40, so the group's corner goes
    // exactly to px, py.
    t_atom flags = long_atom(23), rv;
    t_kiv_err err = jpatchercontroller_paste_imp(x, S("paste"), 1, &flags, &rv);
    x->disableoffset = was;
    set_pasteoffset(x, 0, 0);
    return err;
}

// ---- duplicate and replace ----

t_kiv_err jpatchercontroller_duplicate_imp(t_jpatchercontroller* x, t_symbol*, long ac,
                                           t_atom* av, t_atom* rv)
{
    // Duplicating passes through a private dictionary, so the clipboard and the running offset
    // keep their contents.
    jpatchercontroller_begintransaction_command(self(x), S("dup"));
    t_dictionary* d = nullptr;
    t_kiv_err err = jpatchercontroller_copytodictionary(self(x), ac, av, &d);
    if (!err && d) {
        char was = x->disableoffset;
        x->disableoffset = 1;
        // The fixed step of 15, 15 applies only if no outer caller had set its own offset. 17 is
        // 0x10 + 0x1, select and bring to front, without 0x4, so processnewobjects does not treat
        // the offset as a position.
        if (!was)
            set_pasteoffset(x, 15, 15);
        err = jpatchercontroller_pastefromdictionary(self(x), d, 17);
        set_pasteoffset(x, 0, 0);
        x->disableoffset = was;
    }
    if (d)
        object_free(d);
    jpatchercontroller_endtransaction(self(x));
    return done(rv, err);
}

KIV_API t_kiv_err jpatchercontroller_duplicateboxes(t_object* c, long count, t_atom* boxes)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x)
        return -1;
    t_atom rv;
    return jpatchercontroller_duplicate_imp(x, S("duplicate"), count, boxes, &rv);
}

t_kiv_err jpatchercontroller_replace_imp(t_jpatchercontroller* x, t_symbol*, long ac, t_atom* av,
                                         t_atom* rv)
{
    if (ac < 1 || !av)
        return done(rv, -1);
    // The message takes optional flags, then the replacement, then the boxes to replace. After the
    // flags are stripped, at least two atoms must remain: the replacement and one box.
    long flags = 0;
    if (atom_gettype(av) == A_LONG) {
        flags = (long)atom_getlong(av);
        ac--;
        av++;
    }
    if (ac < 2)
        return done(rv, -1);
    jpatchercontroller_begintransaction_localized(self(x), S("replace"));
    // The old boxes are saved into the undo group while they still exist; if that fails, nothing
    // is replaced.
    t_kiv_err err = jpatchercontroller_saveboxes(self(x), top(x), ac - 1, av + 1);
    if (!err) {
        jpatcher_beginlognewobjects(x->patcher);
        err = object_method_typed(x->patcher, S("replace"), ac, av, nullptr);
        jpatchercontroller_processnewobjects(self(x), top(x), x->view, flags);
        jpatcher_endlognewobjects(x->patcher);
    }
    jpatchercontroller_endtransaction(self(x));
    return done(rv, err);
}

KIV_API t_kiv_err jpatchercontroller_replaceboxes(t_object* c, t_dictionary* d, long count,
                                                  t_atom* boxes, long flags)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x || !d)
        return -1;
    // Builds the argument list the handler expects, with the flags always first. An empty box list
    // leaves just the dictionary after the flags, and the handler then returns -1.
    std::vector<t_atom> atoms{long_atom(flags), obj_atom(d)};
    if (boxes && count > 0)
        atoms.insert(atoms.end(), boxes, boxes + count);
    t_atom rv;
    return jpatchercontroller_replace_imp(x, S("replace"), (long)atoms.size(), atoms.data(), &rv);
}

t_kiv_err jpatchercontroller_pastereplace_imp(t_jpatchercontroller* x, t_symbol*, long ac,
                                              t_atom* av, t_atom* rv)
{
    jpatchercontroller_begintransaction_command(self(x), S("pastereplace"));
    t_clipboard* clip = clipboard_new();
    if (!clip) {
        jpatchercontroller_endtransaction(self(x));
        return done(rv, -1);
    }
    t_dictionary* d = nullptr;
    t_kiv_err err = clipboard_todictionary(clip, &d);
    // 18 is 0x10 + 0x2, select and scroll. The replace opens its own transaction inside this one,
    // and the dictionary is freed only after the replace has used it.
    if (!err && d)
        err = jpatchercontroller_replaceboxes(self(x), d, ac, av, 18);
    if (d)
        object_free(d);
    object_free(clip);
    jpatchercontroller_endtransaction(self(x));
    return done(rv, err);
}

KIV_API t_kiv_err jpatchercontroller_pastereplaceboxes(t_object* c, long count, t_atom* boxes)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x)
        return -1;
    t_atom rv;
    return jpatchercontroller_pastereplace_imp(x, S("pastereplace"), count, boxes, &rv);
}

// Returns 0 when the prototype was applied, so that callers can tell.
KIV_API t_kiv_err jpatchercontroller_applyboxprototype(t_object* c, t_object* box,
                                                       t_symbol* prototype, long flags)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x || !box || !prototype)
        return -1;
    // Prototypes are looked up by the class of the object inside the box; a box without one is
    // looked up by its own class.
    t_object* obj = jbox_get_object(box);
    t_symbol* cls = obj ? object_classname(obj) : object_classname(box);
    t_dictionary* d = nullptr;
    // A prototype may be stored as a dictionary or as a binbuf. The binbuf form is pasted into a
    // temporary patcher without a box of its own, and its first box is written out as a
    // dictionary, so both forms go through the same replace below.
    if (prototype_getdictionary(cls, prototype, &d) || !d) {
        void* b = nullptr;
        if (prototype_getbinbuf(cls, prototype, &b) || !b)
            return -1;
        t_object* temp = static_cast<t_object*>(
            object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        if (temp) {
            jpatcher_pastefrombinbuf(temp, b, 0);
            t_object* first = static_cast<t_object*>(
                linklist_getindex(reinterpret_cast<t_jpatcher*>(temp)->boxlist, 0));
            if (first) {
                d = dictionary_new();
                t_atom a = obj_atom(first);
                jpatcher_appendboxestodictionary(temp, d, 1, &a);
            }
            object_free(temp);
        }
        freeobject(static_cast<t_object*>(b));
        // The binbuf held no box, so there is nothing to apply.
        if (!d)
            return -1;
    }
    const char* key = nullptr;
    localize_lookupstring(S("transactions"), S("applyprototype"), &key);
    char name[256];
    // The undo step is named after the localized label and the prototype, as in "label (name)". A
    // missing label becomes an empty string, and snprintf cuts the result to fit the buffer.
    snprintf(name, sizeof name, "%s (%s)", key ? key : "", prototype->name);
    jpatchercontroller_begintransaction(c, name);
    t_atom a = obj_atom(box);
    t_kiv_err err = jpatchercontroller_replaceboxes(c, d, 1, &a, flags);
    jpatchercontroller_endtransaction(c);
    object_free(d);
    return err;
}

// ---- files ----

}  // extern "C"

namespace {

// Reads a document found by name: a 'JSON' file gives its "patcher"
// dictionary (the caller frees *whole), any other a binbuf.
bool read_document(t_symbol* name, t_dictionary** whole, t_dictionary** patcher, void** binbuf)
{
    *whole = nullptr;
    *patcher = nullptr;
    *binbuf = nullptr;
    // False means that the name was empty or no file was found. True can still come with no
    // content, when the file was found but not readable, so callers test patcher and binbuf. The
    // patcher dictionary lies inside whole: whole must outlive its use, and only whole is freed.
    if (!name || !name->name[0])
        return false;
    t_fourcc types[128];
    short count = 0;
    typelist_make(types, 1, &count);
    char text[512];
    // The lookup gets a local buffer, so the symbol's own characters are never handed over for
    // writing.
    strncpy_zero(text, name->name, sizeof text);
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(text, &path, &type, types, count))
        return false;
    if (type == KIV_FOURCC('J', 'S', 'O', 'N')) {
        if (dictionary_read(text, path, whole) || !*whole)
            return true;
        t_object* inner = nullptr;
        if (!dictionary_getdictionary(*whole, gensym("patcher"), &inner) && inner)
            *patcher = reinterpret_cast<t_dictionary*>(inner);
        return true;
    }
    void* b = binbuf_new();
    // A nonzero result means the read failed; the half-filled binbuf is dropped so that callers
    // see null.
    if (b && binbuf_read(b, text, path, type == KIV_FOURCC('k', 'i', 'v', 'b') ? 1 : 0)) {
        freeobject(static_cast<t_object*>(b));
        b = nullptr;
    }
    *binbuf = b;
    return true;
}

}  // namespace

extern "C" {

KIV_API t_object* jpatchercontroller_pastefileat(t_object* c, t_symbol* name, long, double px,
                                                 double py)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x)
        return nullptr;
    char was = x->disableoffset;
    // Places the content as pasteat does, with the offset fixed at px, py and the 0x4 bit in 23.
    // The paste methods open the transaction themselves, so a name that finds no file adds no undo
    // step.
    set_pasteoffset(x, px, py);
    x->disableoffset = 1;
    t_dictionary* whole = nullptr;
    t_dictionary* patcher = nullptr;
    void* b = nullptr;
    if (read_document(name, &whole, &patcher, &b)) {
        if (patcher)
            jpatchercontroller_pastefromdictionary(c, patcher, 23);
        else if (b)
            jpatchercontroller_pastefrombinbuf(c, b, 1, 23);
    }
    if (whole)
        object_free(whole);
    if (b)
        freeobject(static_cast<t_object*>(b));
    x->disableoffset = was;
    set_pasteoffset(x, 0, 0);
    return nullptr;
}

// Each subpatcher is edited through its own controller, so each keeps its
// own undo step; the caller's controller belongs to the outer patcher.
KIV_API t_object* jpatchercontroller_pastefileintoobject(t_object*, t_object* obj, t_symbol* name,
                                                         long)
{
    if (!obj)
        return nullptr;
    // A box's subpatchers are its object's: a box forwards the index to an
    // object that may ignore it, and the enumeration would not end.
    if (class_is_ui(object_class(obj)))
        if (t_object* held = jbox_get_object(obj))
            obj = held;
    // object_subpatcher keeps its place in index between calls, so it is set once and not touched
    // in the loop.
    long index = 0;
    while (t_object* sub = object_subpatcher(obj, &index, nullptr)) {
        if (jpatcher_is_patcher(sub))
            jpatchercontroller_pastefileat(jpatcher_get_controller(sub), name, 0, 0, 0);
    }
    return nullptr;
}

KIV_API t_kiv_err jpatchercontroller_replaceboxeswithfile(t_object* c, t_symbol* name, long count,
                                                          t_atom* boxes, long flags)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x)
        return -1;
    t_dictionary* whole = nullptr;
    t_dictionary* patcher = nullptr;
    void* b = nullptr;
    if (!read_document(name, &whole, &patcher, &b))
        return 0;
    // The two formats take different routes. A dictionary goes through the replace message; a
    // binbuf is pasted first and the old boxes are removed after it, with one transaction around
    // both so that a single undo reverses the exchange.
    if (patcher) {
        jpatchercontroller_replaceboxes(c, patcher, count, boxes, flags);
    } else if (b) {
        jpatchercontroller_begintransaction(c, "replaceboxeswithfile");
        jpatchercontroller_pastefrombinbuf(c, b, 1, flags);
        jpatchercontroller_removeobjects(c, count, boxes);
        jpatchercontroller_endtransaction(c);
    }
    if (whole)
        object_free(whole);
    if (b)
        freeobject(static_cast<t_object*>(b));
    return 0;
}

}  // extern "C"
