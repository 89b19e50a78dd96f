// patcher_find.cpp: finding boxes by class name, text or scripting name in a
// patcher and every patcher inside it. Matches in the patcher itself come
// back as box ids; those further in as counts per subpatcher.

#include <cctype>
#include <cstring>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_services.h"
#include "patcher/textfield_internal.h"

namespace {

constexpr size_t kTextSize = 2048;

// Carries one search through the untyped data pointer of jpatcher_iterate. The box and patcher
// pointers are borrowed: deleting the state frees the two vectors, not the objects in them.
struct FindState {
    t_object* patcher;
    char text[kTextSize];
    long flags;
    std::vector<t_object*> boxes;
    std::vector<std::pair<t_object*, long>> patchers;
};

// Cut to the buffer: a longer candidate is compared by its first bytes only.
void copy_candidate(char* to, const char* from, long flags)
{
    strncpy_zero(to, from ? from : "", (long)kTextSize);
    // The search text and each candidate pass through here with the same flags, so both sides are
    // folded alike. The unsigned char cast keeps tolower defined for bytes above 127.
    if (!(flags & JPATCHER_FIND_CASESENSITIVE))
        for (char* c = to; *c; c++)
            *c = (char)std::tolower((unsigned char)*c);
}

// A sysmem block, as callers free the results with sysmem_freeptr.
t_ptr atoms_new(size_t count) { return sysmem_newptr((unsigned long)(count * sizeof(t_atom))); }

bool matches(const FindState& f, const char* candidate)
{
    char c[kTextSize];
    copy_candidate(c, candidate, f.flags);
    // With WHOLE the text "but" misses "button"; without it strstr finds it there.
    if (f.flags & JPATCHER_FIND_WHOLE)
        return !std::strcmp(c, f.text);
    return std::strstr(c, f.text) != nullptr;
}

const char* box_text(t_object* box)
{
    auto* tf = reinterpret_cast<t_textfield*>(jbox_get_textfield(box));
    return tf ? tf->text : nullptr;
}

}  // namespace

// Answers 0 whether or not the box matched; the results travel in data alone.
extern "C" long jpatcher_find_cb(void* data, t_object* box)
{
    auto* f = static_cast<FindState*>(data);
    t_object* obj = jbox_get_object(box);
    bool found = false;
    // The tests run in turn and stop at the first hit, so a box that matches by both class and
    // text is counted once. With none of the three flags set, nothing matches.
    if (f->flags & JPATCHER_FIND_CLASSNAME)
        found = matches(*f, obj ? object_classname(obj)->name : "");
    if (!found && (f->flags & JPATCHER_FIND_TEXT) && jbox_get_textfield(box))
        found = matches(*f, box_text(box));
    if (!found && (f->flags & JPATCHER_FIND_VARNAME)) {
        t_symbol* name = jbox_get_varname(box);
        found = name && name->name[0] && matches(*f, name->name);
    }
    if (!found)
        return 0;
    // A deeper match counts for the patcher directly holding the box, not for those around it: two
    // matches in B, itself inside A, give B a count of 2 and A nothing.
    t_object* in = jbox_get_patcher(box);
    if (in == f->patcher) {
        f->boxes.push_back(box);
        return 0;
    }
    for (auto& entry : f->patchers)
        if (entry.first == in) {
            entry.second++;
            return 0;
        }
    f->patchers.emplace_back(in, 1);
    return 0;
}

// Answers -1, with the outputs untouched, on a bad argument. Otherwise it answers 0, even when
// nothing was found, so callers must read the counts.
extern "C" long jpatcher_find(t_object* p, const char* text, long flags, long* boxcount,
                              t_atom** boxids, long* patchercount, t_atom** patchers)
{
    if (!jpatcher_is_patcher(p) || !text || !boxcount || !boxids || !patchercount || !patchers)
        return -1;
    *boxcount = 0;
    *boxids = nullptr;
    *patchercount = 0;
    *patchers = nullptr;
    auto* f = new FindState;
    f->patcher = p;
    f->flags = flags;
    copy_candidate(f->text, text, flags);
    // strstr finds an empty string in every candidate, so an empty text would match nearly
    // everything; it ends here with the outputs cleared.
    if (!f->text[0]) {
        delete f;
        return 0;
    }
    jpatcher_iterate(p, jpatcher_find_cb, f,
                     JPATCHER_ITERATE_DESCEND | JPATCHER_ITERATE_SKIPEMPTY |
                         JPATCHER_ITERATE_BOXES,
                     nullptr);
    if (!f->boxes.empty()) {
        auto* ids = reinterpret_cast<t_atom*>(atoms_new(f->boxes.size()));
        // Pointer and count are set together: if the allocation fails, the caller sees null and 0.
        if (ids) {
            for (size_t i = 0; i < f->boxes.size(); i++)
                atom_setsym(ids + i, jbox_get_id(f->boxes[i]));
            *boxids = ids;
            *boxcount = (long)f->boxes.size();
        }
    }
    if (!f->patchers.empty()) {
        // Two atoms per subpatcher, id then count: three subpatchers fill six atoms, while
        // patchercount is 3.
        auto* recs = reinterpret_cast<t_atom*>(atoms_new(f->patchers.size() * 2));
        if (recs) {
            for (size_t i = 0; i < f->patchers.size(); i++) {
                atom_setsym(recs + 2 * i, jpatcher_getpatcherid(f->patchers[i].first));
                atom_setlong(recs + 2 * i + 1, f->patchers[i].second);
            }
            *patchers = recs;
            *patchercount = (long)f->patchers.size();
        }
    }
    delete f;
    return 0;
}
