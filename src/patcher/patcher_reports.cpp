// patcher_reports.cpp: queries that serve one client each: moving the focus
// from box to box with the arrow keys, the boxes nearest below a box, box
// dictionaries of a patcher file for the object palette, the description of
// a subpatcher in find results, and the list of files a patcher uses.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/prefs_internal.h"
#include "kiv/atomarray.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/kernel.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "object/class_properties.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_services.h"
#include "patcher/textfield_internal.h"

namespace {

// Pairs the type check with the cast, so callers handle "not a patcher" and "no patcher" with one
// null test.
t_jpatcher* as_patcher(t_object* p)
{
    return jpatcher_is_patcher(p) ? reinterpret_cast<t_jpatcher*>(p) : nullptr;
}

// With a view the rectangle is the one that view shows; with a null view it is the patching
// rectangle. Both boxes of a comparison must be read with the same view, or their coordinates do
// not match.
t_rect rect_of(t_object* box, t_object* view)
{
    t_rect r{};
    if (view)
        jbox_get_rect_for_view(box, view, &r);
    else
        jbox_get_patching_rect(box, &r);
    return r;
}

// One axis of the arrow-key search: the distance along the direction, and
// across it 0 for a candidate overlapping the reference's span.
struct Distances {
    double along;
    double across;
};

bool overlaps(double lo, double hi, double c0, double c1)
{
    return (c0 >= lo && c0 <= hi) || (c1 >= lo && c1 <= hi) || (c0 <= lo && c1 >= hi);
}

// Directions are 1 up, 2 down, 3 left and 4 right. A positive "along" means the candidate reaches
// past the reference's edge on that side; the caller drops zero and negative values.
Distances distances(long direction, const t_rect& ref, const t_rect& c)
{
    double L = ref.x, T = ref.y, R = ref.x + ref.width, B = ref.y + ref.height;
    double x0 = c.x, y0 = c.y, x1 = c.x + c.width, y1 = c.y + c.height;
    Distances d{0, 0};
    switch (direction) {
    // The gap between facing edges is used first; if it is negative the boxes share some of the
    // axis, and the candidate's far edge is measured instead. Going up from a top edge at 100, a
    // box at 40..60 gives 40, one at 90..110 gives -10 and then 10, and one at 120..140 gives -20,
    // which the caller drops.
    case 1: d.along = T - y1 < 0 ? T - y0 : T - y1; break;
    case 2: d.along = y0 - B < 0 ? y1 - B : y0 - B; break;
    case 3: d.along = L - x1 < 0 ? L - x0 : L - x1; break;
    case 4: d.along = x0 - R < 0 ? x1 - R : x0 - R; break;
    }
    // Up and down compare horizontal spans, left and right compare vertical ones. Without overlap
    // the value is the difference of the left or top edges, not the gap between the boxes.
    if (direction <= 2)
        d.across = overlaps(L, R, x0, x1) ? 0 : std::fabs(L - x0);
    else
        d.across = overlaps(T, B, y0, y1) ? 0 : std::fabs(T - y0);
    return d;
}

const char* textfield_text(t_object* box)
{
    auto* tf = reinterpret_cast<t_textfield*>(jbox_get_textfield(box));
    return tf ? tf->text : nullptr;
}

// Folds a null symbol and one with no characters into null, so a single test covers both.
t_symbol* nonempty(t_symbol* s) { return s && s->name[0] ? s : nullptr; }

// ---- the file list ----

struct FileEntry {
    t_object* obj;
    bool patcher;
    // Together with the patcher flag this is also the key by which listed() finds duplicates.
    std::string name;     // sort key: the patcher's name or the class name
    std::string display;  // empty: none
    std::string path;
};

// Patchers and classes are looked up separately, so a patcher and a class that share a name can
// both appear in the list.
bool listed(const std::vector<FileEntry>& list, bool patcher, const std::string& name)
{
    for (const auto& e : list)
        if (e.patcher == patcher && e.name == name)
            return true;
    return false;
}

// A patcher needs both a path and a file name to be listed. Duplicates are judged by name alone,
// so an abstraction used ten times gives one line.
void offer_patcher(std::vector<FileEntry>& list, t_object* obj)
{
    t_jpatcher* p = as_patcher(obj);
    if (!p || !p->path || !nonempty(p->filename))
        return;
    std::string name = p->name ? p->name->name : "";
    if (listed(list, true, name))
        return;
    FileEntry e{obj, true, name, "", ""};
    if (t_symbol* s = nonempty(p->filename))
        e.display = s->name;
    else if (t_symbol* t = nonempty(p->title))
        e.display = t->name;
    else if (t_symbol* i = nonempty(p->importedfilename))
        e.display = i->name;
    char full[PATH_NAME_SIZE] = "";
    path_toabsolutesystempath((short)p->path, p->filename->name, full);
    e.path = full;
    list.push_back(e);
}

// Objects whose class has no path are left out. The first object met of a class stands for that
// class, and its pointer is kept so that post_entry can look at the class's methods.
void offer_object(std::vector<FileEntry>& list, t_object* obj)
{
    t_class* c = object_class(obj);
    if (!c || !class_getpath(c))
        return;
    std::string name = object_classname(obj)->name;
    if (listed(list, false, name))
        return;
    FileEntry e{obj, false, name, name + ".kvo", ""};
    char full[PATH_NAME_SIZE] = "";
    path_toabsolutesystempath(class_getpath(c), "", full);
    e.path = full;
    list.push_back(e);
    // An object that holds patchers offers them as files too.
    t_object* sub = nullptr;
    // The method is looked up before it is called, so an object without "subpatcher" is not sent
    // the message. The index rises from 0 until the object answers null, which is what ends the
    // loop.
    for (long i = 0; zgetfn(obj, gensym("subpatcher")) &&
                     (sub = static_cast<t_object*>(
                          object_method(obj, gensym("subpatcher"), (void*)i, nullptr)));
         i++)
        offer_patcher(list, sub);
}

long collect_file(void* data, t_object* thing)
{
    auto& list = *static_cast<std::vector<FileEntry>*>(data);
    if (!thing)
        return 0;
    if (as_patcher(thing))
        offer_patcher(list, thing);
    else
        offer_object(list, thing);
    return 0;
}

// A class can answer to a name with the stubs method_false or method_true. Those count here as not
// having the method, so finding an entry is not enough.
bool has_real_method(t_class* c, const char* name)
{
    method m = class_method(c, gensym(name));
    return m && m != (method)method_false && m != (method)method_true;
}

}  // namespace

// ---- arrow keys ----

extern "C" t_object* jpatcher_findnextbox(t_object* p, t_object* view, t_object* box,
                                          long direction, long count, t_atom* boxes,
                                          t_object** result)
{
    // Cleared before the arguments are checked, so the caller reads null after an early return
    // too.
    if (result)
        *result = nullptr;
    t_jpatcher* x = as_patcher(p);
    if (!x || !box || direction < 1 || direction > 4)
        return nullptr;
    // Given atoms replace the patcher's own box list as the candidates. Atoms that are not objects
    // are skipped, and if none remain the search finds nothing rather than falling back to the box
    // list.
    std::vector<t_object*> set;
    if (boxes && count > 0) {
        for (long i = 0; i < count; i++)
            if (atom_gettype(boxes + i) == A_OBJ)
                set.push_back(static_cast<t_object*>(atom_getobj(boxes + i)));
    } else {
        for (t_object* b : ListWalk(x->boxlist))
            set.push_back(b);
    }
    const t_rect ref = rect_of(box, view);
    t_object* best = nullptr;
    Distances bd{0, 0};
    for (t_object* c : set) {
        if (!c || c == box)
            continue;
        Distances d = distances(direction, ref, rect_of(c, view));
        if (d.along <= 0)
            continue;
        // Overlap is compared before distance: going down, a box 200 below that overlaps beats one
        // 20 below but off to the side. Between two of the same kind the smaller "along" wins, and
        // on a tie the later candidate does. How large "across" is does not matter, just whether
        // it is zero.
        bool take;
        if (!best)
            take = true;
        else if ((d.across == 0) != (bd.across == 0))
            take = d.across == 0;  // an overlapping box beats one beside
        else
            take = d.along <= bd.along;
        if (take) {
            best = c;
            bd = d;
        }
    }
    if (result)
        *result = best;
    return best;
}

// ---- neighbours below ----

extern "C" void jpatcher_getneighbors(t_object* p, t_object* box, long flags,
                                      long maximum, t_symbol** exclude, long* count,
                                      t_object** boxes)
{
    // The caller's array must have room for "maximum" entries. The count is zeroed first, so an
    // early return reports no neighbours.
    if (count)
        *count = 0;
    t_jpatcher* x = as_patcher(p);
    if (!x || !box || maximum < 1 || !count || !boxes)
        return;
    t_rect r{};
    jbox_get_patching_rect(box, &r);
    // Distance runs from the bottom centre of the reference to the top centre of a candidate, as
    // horizontal plus vertical difference. A reference at 100,50 sized 40 by 20 gives the point
    // 120,70; a candidate at 130,100 that is 60 wide has its top centre at 160,100, so d is 40 +
    // 30 = 70.
    const double px = r.x + r.width / 2, py = r.y + r.height;
    std::vector<double> dist;
    long n = 0;
    for (t_object* c : ListWalk(x->boxlist)) {
        if (c == box)
            continue;
        // A box without a first inlet is passed over unless bit 0 of the flags is set.
        if (!(flags & 1) && !jbox_getinlet(reinterpret_cast<t_jbox*>(c), 0))
            continue;
        t_object* obj = jbox_get_object(c);
        bool excluded = false;
        // The exclusion list ends at a null pointer or an empty symbol. Symbols are unique per
        // name, so comparing pointers compares class names.
        for (t_symbol** e = exclude; e && *e && (*e)->name[0] && obj; e++)
            if (object_classname(obj) == *e)
                excluded = true;
        if (excluded)
            continue;
        t_rect cr{};
        jbox_get_patching_rect(c, &cr);
        double d = std::fabs(cr.x + cr.width / 2 - px) + std::fabs(cr.y - py);
        if (n < maximum) {
            boxes[n++] = c;
            dist.push_back(d);
            continue;
        }
        // Once the array is full, a new box replaces the farthest kept one that is farther than
        // itself. With a maximum of 2 and distances 30 and 80 kept, 50 replaces 80, and a later 90
        // is dropped. The result holds the nearest boxes but is not sorted; dist must stay
        // parallel to boxes.
        long worst = -1;
        for (long i = 0; i < n; i++)
            if (dist[(size_t)i] > d && (worst < 0 || dist[(size_t)i] > dist[(size_t)worst]))
                worst = i;
        if (worst >= 0) {
            boxes[worst] = c;
            dist[(size_t)worst] = d;
        }
    }
    *count = n;
}

// ---- box dictionaries of a patcher file ----

extern "C" long jpatcher_dictionary_query(t_dictionary* d, void*, t_symbol** required,
                                          t_symbol** optional, long* count,
                                          t_atom** dictionaries)
{
    if (count)
        *count = 0;
    if (dictionaries)
        *dictionaries = nullptr;
    t_object* patcher = nullptr;
    t_object* boxes = nullptr;
    // A missing "patcher" or "boxes" entry returns -1, while a file in which no box matches
    // returns 0 with a count of 0.
    if (!d || dictionary_getdictionary(d, gensym("patcher"), &patcher) || !patcher ||
        dictionary_getatomarray((t_dictionary*)patcher, gensym("boxes"), &boxes) || !boxes)
        return -1;
    long ac = 0;
    t_atom* av = nullptr;
    atomarray_getatoms((t_atomarray*)boxes, &ac, &av);
    std::vector<t_dictionary*> found;
    for (long i = 0; i < ac; i++) {
        auto* element = static_cast<t_object*>(atom_getobj(av + i));
        // The type test comes first in the condition, so the pointer read above is not followed
        // unless the atom holds an object.
        if (atom_gettype(av + i) != A_OBJ || !element ||
            object_classname(element) != gensym("dictionary"))
            continue;
        t_object* b = nullptr;
        if (dictionary_getdictionary((t_dictionary*)element, gensym("box"), &b) || !b)
            continue;
        auto* bd = (t_dictionary*)b;
        t_object* ia = nullptr;
        dictionary_getdictionary(bd, gensym("instance_attributes"), &ia);
        auto* iad = (t_dictionary*)ia;
        // Each required key may sit in the box itself or in its instance attributes. A null list
        // asks for nothing, so every box dictionary passes.
        bool ok = true;
        for (t_symbol** k = required; k && *k && ok; k++)
            ok = dictionary_hasentry(bd, *k) || (iad && dictionary_hasentry(iad, *k));
        if (!ok)
            continue;
        t_dictionary* out = dictionary_new();
        if (!out)
            continue;
        // The box's own value is copied first and an instance attribute of the same name then
        // replaces it, so the order of the two copies decides which one wins. Keys go over one at
        // a time as a null-ended list of one.
        for (t_symbol** keys : {required, optional})
            for (t_symbol** k = keys; k && *k; k++) {
                t_symbol* one[2] = {*k, nullptr};
                if (dictionary_hasentry(bd, *k))
                    dictionary_copyentries(bd, out, one);
                if (iad && dictionary_hasentry(iad, *k)) {
                    dictionary_deleteentry(out, *k);
                    dictionary_copyentries(iad, out, one);
                }
            }
        found.push_back(out);
    }
    if (found.empty())
        return 0;
    const unsigned long bytes = (unsigned long)(found.size() * sizeof(t_atom));
    auto* result = reinterpret_cast<t_atom*>(sysmem_newptr(bytes));
    // With no memory or nowhere to put the result, the dictionaries made so far are freed here,
    // since nobody else holds them. Otherwise the caller takes over both the atom array and the
    // dictionaries in it.
    if (!result || !dictionaries) {
        for (t_dictionary* f : found)
            object_free(f);
        if (result)
            sysmem_freeptr(result);
        return 0;
    }
    for (size_t i = 0; i < found.size(); i++)
        atom_setobj(result + i, found[i]);
    *dictionaries = result;
    if (count)
        *count = (long)found.size();
    return 0;
}

// ---- description for find results ----

extern "C" void jpatcher_getdescription(t_object* p, char* text, long size)
{
    if (!text || size < 1)
        return;
    // Emptied before the checks, so a top-level patcher, which has no box, gives an empty
    // description.
    text[0] = 0;
    t_jpatcher* x = as_patcher(p);
    if (!x || !x->box)
        return;
    t_symbol* cls = object_classname(x->box);
    t_symbol* file = nonempty(x->filename);
    std::string d;
    // A "newobj" box with a file name gives "abstraction voice.kiv"; without one, box text "p
    // voice 4" gives "subpatcher voice 4", the first word being dropped. A box of another class
    // gives its class name followed by the file name.
    if (cls == gensym("newobj")) {
        if (file) {
            d = std::string("abstraction ") + file->name;
        } else {
            d = "subpatcher ";
            const char* t = textfield_text(x->box);
            const char* space = t ? std::strchr(t, ' ') : nullptr;
            if (space && space[1])
                d += space + 1;
        }
    } else {
        d = std::string(cls ? cls->name : "") + " " + (file ? file->name : "");
    }
    strncpy_zero(text, d.c_str(), size);
}

// ---- the file list ----

extern "C" long jpatcher_checkunique(t_object* list, t_object* obj)
{
    auto* l = reinterpret_cast<t_linklist*>(list);
    if (!l || !obj)
        return 0;
    // Objects are compared by class name, not by identity, so one object per class is enough to
    // make the next one a duplicate. A missing list or object also returns 0.
    t_symbol* cls = object_classname(obj);
    for (t_object* o : ListWalk(l))
        if (object_classname(o) == cls)
            return 0;
    return 1;
}

// Adds the object if its class has a path, neither property is "yes" and no object of that class
// is in the list yet. Called on one object after another, it leaves one representative per class.
extern "C" void jpatcher_unique3rdpartyexternslist(t_object* list, t_object* obj)
{
    t_class* c = obj ? object_class(obj) : nullptr;
    if (!list || !c || !class_getpath(c))
        return;
    t_symbol* yes = gensym("yes");
    if (class_getproperty(c, gensym("wbtfactoryexternal")) == yes ||
        class_getproperty(c, gensym("wbtexcludefromcollectives")) == yes)
        return;
    if (jpatcher_checkunique(list, obj))
        linklist_append(reinterpret_cast<t_linklist*>(list), obj);
}

namespace {

// One line of the file list: the label part padded to the longest display
// name plus 19, then the path.
void post_entry(const FileEntry* e, t_object* ed, long longest)
{
    std::string line;
    if (!e->display.empty()) {
        if (e->patcher) {
            line = str_tr("Abstraction    ");
        } else {
            t_class* c = object_class(e->obj);
            // "dsp64" is tested before "dsp", so a class that has both gets the first label.
            line = has_real_method(c, "dsp64") ? str_tr("Ruv64 Object   ")
                   : has_real_method(c, "dsp") ? str_tr("Ruv32 Object   ")
                                               : str_tr("Kiv Object     ");
        }
        line += e->display;
    }
    // The untranslated labels are 15 characters long, so 19 leaves four spaces after the longest
    // name. With a longest name of 12 the path starts after 31 bytes. An entry without a display
    // name gets padding alone, which keeps the paths aligned.
    const size_t width = (size_t)(longest + 19);
    if (line.size() < width)
        line.append(width - line.size(), ' ');
    line += e->path;
    line += '\n';
    char buffer[2048];
    strncpy_zero(buffer, line.c_str(), sizeof(buffer));
    object_method(ed, gensym("inserttext"), buffer, gensym("utf-8"));
}

}  // namespace

// Opens a text window, gathers the entries by walking the patcher and its subpatchers, sorts them
// and writes one line for each. Collecting has to finish before writing starts, because the column
// width depends on the longest name.
extern "C" void jpatcher_listfiles(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return;
    auto* ed = static_cast<t_object*>(object_new(gensym("nobox"), gensym("jed"), nullptr, (void*)0));
    if (!ed)
        return;
    const char* name = x->name ? x->name->name : "";
    char line[2048];
    snprintf(line, sizeof(line), tr_format("File List (%s)"), name);
    object_attr_setsym(ed, gensym("title"), gensym(line));
    snprintf(line, sizeof(line), tr_format("Externals and subpatcher files for %s:\n"), name);
    object_method(ed, gensym("inserttext"), line, gensym("utf-8"));

    std::vector<FileEntry> entries;
    jpatcher_iterate(p, collect_file, &entries,
                     JPATCHER_ITERATE_DESCEND | JPATCHER_ITERATE_SKIPEMPTY, nullptr);
    // Patchers come before classes, and within each group names follow byte order, so capitals
    // sort ahead of small letters.
    std::stable_sort(entries.begin(), entries.end(), [](const FileEntry& a, const FileEntry& b) {
        if (a.patcher != b.patcher)
            return a.patcher;
        return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    long longest = 0;
    for (const auto& e : entries)
        longest = std::max(longest, (long)e.display.size());
    for (const auto& e : entries)
        post_entry(&e, ed, longest);
    // Set after the last insertion, so the finished report does not count as unsaved text.
    object_attr_setlong(ed, gensym("dirty"), 0);
}
