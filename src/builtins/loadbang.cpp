// loadbang.cpp: the load-bang queue. Completed patchers are pushed at its
// head; at the end of the outermost load the chain is reversed and sent, so
// patchers get `loadbang` in the order they were completed, which puts every
// subpatcher before the patcher that holds it. The queue lives on the main
// thread only.

#include "builtins/loadbang_internal.h"

#include "app/app_services.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_traverse.h"

namespace {

t_object* s_head = nullptr;
bool s_sending = false;

// The rest of a chain being sent. A patcher freed by a bang of an earlier
// one must leave it too, or the loop would reach a freed patcher; nested
// sends (a bang that loads a patcher) stack their chains.
struct t_sending_chain {
    t_object* rest;
    t_sending_chain* outer;
};
t_sending_chain* s_chains = nullptr;

t_symbol* sym_getnext() { static t_symbol* s = gensym("getnextloadbang"); return s; }
t_symbol* sym_setnext() { static t_symbol* s = gensym("setnextloadbang"); return s; }

// The links are the patcher's own, reached only through its messages.
t_object* next_of(t_object* p)
{
    t_object* next = nullptr;
    if (method m = zgetfn(p, sym_getnext()))
        next = reinterpret_cast<t_object* (*)(t_object*)>(m)(p);
    return next;
}

void set_next(t_object* p, t_object* next)
{
    if (method m = zgetfn(p, sym_setnext()))
        reinterpret_cast<void (*)(t_object*, t_object*)>(m)(p, next);
}

long doloadbang_fn(t_object* patcher, void*) { return jpatcher_doloadbang(patcher); }

}  // namespace

extern "C" KIV_API void loadbang_queueobject(t_object* patcher)
{
    if (!patcher)
        return;
    set_next(patcher, s_head);
    s_head = patcher;
}

namespace {

bool unlink_from(t_object*& head, t_object* patcher)
{
    if (!head)
        return false;
    if (head == patcher) {
        head = next_of(patcher);
        return true;
    }
    for (t_object* prev = head; prev;) {
        t_object* next = next_of(prev);
        if (next == patcher) {
            set_next(prev, next_of(patcher));
            return true;
        }
        prev = next;
    }
    return false;
}

}  // namespace

extern "C" void loadbang_deleteobject(t_object* patcher)
{
    if (!patcher)
        return;
    if (unlink_from(s_head, patcher))
        return;
    for (t_sending_chain* c = s_chains; c; c = c->outer)
        if (unlink_from(c->rest, patcher))
            return;
}

extern "C" void loadbang_clearqueue(void)
{
    // The chain being sent must survive a load started by one of its bangs.
    if (s_sending)
        return;
    if (kiv_debugsetting())
        post("loadbang_clearqueue");
    s_head = nullptr;
}

extern "C" KIV_API void loadbang_dequeue(void)
{
    t_object* chain = s_head;
    s_head = nullptr;
    t_object* prev = nullptr;
    while (chain) {
        t_object* next = next_of(chain);
        set_next(chain, prev);
        prev = chain;
        chain = next;
    }
    bool was_sending = s_sending;
    s_sending = true;
    if (kiv_debugsetting())
        post("loadbang_dequeue...");
    // The next patcher is taken before the bangs run, so a patcher that
    // frees itself is never read again; later ones freed meanwhile leave
    // the rest of the chain through loadbang_deleteobject.
    t_sending_chain chain_record = {prev, s_chains};
    s_chains = &chain_record;
    while (t_object* p = chain_record.rest) {
        chain_record.rest = next_of(p);
        jpatcher_doloadbang(p);
    }
    s_chains = chain_record.outer;
    s_sending = was_sending;
}

extern "C" long loadbang_issending(void) { return s_sending ? 1 : 0; }

extern "C" void loadbang_patcher(t_object* patcher)
{
    if (!patcher)
        return;
    long result = 0;
    jpatcher_traverse_flags(patcher, doloadbang_fn, nullptr, &result, JPATCHER_TRAVERSE_POSTORDER);
}

extern "C" long jpatcher_doloadbang(t_object* patcher)
{
    typedmess(patcher, gensym("loadbang"), 0, nullptr);
    typedmess(patcher, gensym("clean"), 0, nullptr);
    return 0;
}
