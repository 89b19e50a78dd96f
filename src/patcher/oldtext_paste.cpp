// oldtext_paste.cpp: evaluating old patcher text into an existing patcher,
// and the filter that keeps text from outside to the receivers old patchers
// name. Old text can address any bound name (";kiv quit" quits), so a paste
// must not evaluate what a patcher would never have held.

#include "patcher/oldtext_internal.h"

#include <algorithm>
#include <unordered_set>

#include "kiv/binbuf.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/loader.h"
#include "kiv/message_text.h"
#include "kiv/pathlists.h"
#include "kiv/post.h"
#include "app/app_services.h"
#include "kernel/dispatch_internal.h"
#include "patcher/patcher_internal.h"

namespace {

// The patchers made while old text is pasted: the text's later "#N vpatcher"
// lines make patchers that only a box of the text may take.
std::vector<t_object*>* s_pasted_patchers = nullptr;

bool allowed_receiver(const t_atom& a)
{
    if (a.type != A_SYM || !a.value.w_sym)
        return false;
    static t_symbol* const names[] = {gensym("#N"), gensym("#P"), gensym("#B"), gensym("#X"),
                                      gensym("#Q")};
    for (t_symbol* s : names)
        if (a.value.w_sym == s)
            return true;
    return false;
}

// "kiv v2" and nothing more: the header the text writer puts first.
bool is_header(const t_atom* atoms, long count)
{
    return count == 2 && atoms[0].type == A_SYM && atoms[0].value.w_sym == gensym("kiv") &&
           atoms[1].type == A_SYM && atoms[1].value.w_sym == gensym("v2");
}

void post_skipped(const t_atom& a)
{
    const char* name = a.type == A_SYM && a.value.w_sym ? a.value.w_sym->name : atom_string(&a);
    post("clipboard: skipped a message to \"%s\"", name ? name : "");
}

// Every box of the patcher and of the patchers under it, with the objects
// they hold.
void collect_held(t_object* patcher, std::unordered_set<t_object*>& held,
                  std::unordered_set<t_object*>& walked, int depth)
{
    // Old text nests patchers only as deep as a file can; a cycle of
    // subpatchers would never end.
    if (!patcher || depth > 256 || !walked.insert(patcher).second)
        return;
    held.insert(patcher);
    for (t_object* box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box)) {
        held.insert(box);
        t_object* obj = jbox_get_object(box);
        if (!obj)
            continue;
        held.insert(obj);
        long index = 0;
        while (t_object* sub = object_subpatcher(obj, &index, nullptr))
            if (jpatcher_is_patcher(sub))
                collect_held(sub, held, walked, depth + 1);
    }
}

}  // namespace

void jpatcher_freeunclaimed(t_object* top, std::vector<t_object*>& products)
{
    // Freeing one object can free others of the list (they leave it as they
    // go), so each round looks again.
    for (;;) {
        // Patchers the text made count as holders too, wherever they ended:
        // a patcher no box took is freed (or kept) by its own accounting,
        // and takes its boxes' objects with it.
        std::unordered_set<t_object*> held, walked;
        collect_held(top, held, walked, 0);
        for (t_object* made : products)
            if (jpatcher_is_patcher(made))
                collect_held(made, held, walked, 0);
        t_object* stray = nullptr;
        for (t_object* made : products)
            if (made != top && !held.count(made) && !jpatcher_is_patcher(made)) {
                stray = made;
                break;
            }
        if (!stray)
            return;
        products.erase(std::remove(products.begin(), products.end(), stray), products.end());
        object_free(stray);
    }
}

long oldtext_filter(long argc, const t_atom* argv, std::vector<t_atom>& out)
{
    long skipped = 0;
    long i = 0;
    while (argv && i < argc) {
        // One statement: up to and with its semicolon; commas stay with
        // the receiver that began it.
        long end = i;
        while (end < argc && argv[end].type != A_SEMI)
            end++;
        long count = end - i;
        bool keep = count == 0 || allowed_receiver(argv[i]) || is_header(argv + i, count);
        if (keep)
            out.insert(out.end(), argv + i, argv + end + (end < argc ? 1 : 0));
        else {
            post_skipped(argv[i]);
            skipped++;
        }
        i = end + 1;
    }
    return skipped;
}

void* oldtext_filterbinbuf(void* b)
{
    void* filtered = binbuf_new();
    if (!filtered || !b)
        return filtered;
    std::vector<t_atom> atoms;
    long t = 0, v = 0;
    t_atom a;
    while (binbuf_getatom(b, &t, &v, &a) == 0 && a.type != A_NOTHING)
        atoms.push_back(a);
    std::vector<t_atom> kept;
    oldtext_filter((long)atoms.size(), atoms.data(), kept);
    // binbuf_append takes a short count.
    for (size_t at = 0; at < kept.size(); at += 4096) {
        size_t n = kept.size() - at < 4096 ? kept.size() - at : 4096;
        binbuf_append(filtered, nullptr, (short)n, kept.data() + at);
    }
    return filtered;
}

extern "C" void jpatcher_notepasted(t_object* patcher, long made)
{
    if (!s_pasted_patchers)
        return;
    if (made) {
        s_pasted_patchers->push_back(patcher);
        return;
    }
    for (auto it = s_pasted_patchers->begin(); it != s_pasted_patchers->end(); ++it)
        if (*it == patcher) {
            s_pasted_patchers->erase(it);
            return;
        }
}

extern "C" KIV_API long jpatcher_pastefrombinbuf(t_object* p, void* binbuf, long bindpo)
{
    auto* x = reinterpret_cast<t_jpatcher*>(p);
    if (!p || !binbuf || !jpatcher_is_patcher(p))
        return 0;
    short olddefault = path_getdefault();
    if (x->path)
        path_setdefault((short)x->path, 0);
    t_atom args[10];
    crosshatch(args);
    gensym("patcher")->thing = p;
    if (x->oldfont)
        x->oldfont->fontnum = 0xFFFF;
    x->oldlinecount = 0;
    t_symbol* bindp = gensym("#P");
    bindp->thing = p;
    t_symbol* po = gensym("#PO");
    if (bindpo)
        po->thing = p;
    std::vector<t_object*> made;
    std::vector<t_object*>* outer = s_pasted_patchers;
    s_pasted_patchers = &made;
    CreatorProductsWatch products;
    binbuf_eval(binbuf, 10, args, nullptr);
    if (bindpo)
        po->thing = nullptr;
    // Patchers the text left open end here; those no box took are strays.
    jpatcher_finishimport(p);
    jpatcher_freeunclaimed(p, products.list.made);
    // Freeing a stray frees what its boxes hold, which leaves the list too.
    for (;;) {
        t_object* stray = nullptr;
        for (t_object* sub : made) {
            auto* s = reinterpret_cast<t_jpatcher*>(sub);
            if (sub != p && !s->box && !s->assoc) {
                stray = sub;
                break;
            }
        }
        if (!stray)
            break;
        jpatcher_notepasted(stray, 0);
        object_free(stray);
    }
    s_pasted_patchers = outer;
    jpatcher_forgetboxpositions(nullptr);
    bindp->thing = nullptr;
    if (x->oldfont)
        x->oldfont->fontnum = 0xFFFF;
    x->oldlinecount = 0;
    if (x->path)
        path_setdefault(olddefault, 0);
    return 0;
}
