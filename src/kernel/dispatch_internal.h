// dispatch_internal.h: the typed lookup and call, and the evaluation of
// message text, as the kernel and the object system use them beyond the
// plug-in interface.
#pragma once

#include <cstdarg>
#include <vector>

#include "kiv/kernel.h"

extern "C" {

// The newest object made by text: every message to the creator object
// stores its result here. One record per thread, so a construction on
// another thread (a remote server's worker, the scheduler) never takes the
// place of the one a box is reading back; a free clears it on the freeing
// thread only.
extern thread_local t_object* g_kiv_newest;

// The entry to call for a selector, or null. Strict lookups do not fall back
// on the class's anything method when no attribute answers.
t_messlist* typedmess_lookup(t_object* x, t_symbol* s, long strict);
// Calls an entry, converting the atoms to its argument types.
void* typedmess_fun(t_object* x, t_messlist* m, t_symbol* s, short ac, t_atom* av);

enum {
    TYPEDMESS_CONVERTED = 0,
    TYPEDMESS_BAD_ARGUMENTS = -1,
    TYPEDMESS_EXTRA_ARGUMENTS = -2,
    TYPEDMESS_MISSING_ARGUMENTS = -3
};
// Converts the atoms to the entry's declared types into out, which has room
// for TYPEDMESS_MAX_CONVERTED + 1 atoms: the converted ones and a type-0 atom
// after them. Returns one of the codes above; with extra arguments the
// converted atoms stay usable.
#define TYPEDMESS_MAX_CONVERTED 7
long typedmess_checkandconverttypes(const t_messlist* m, short ac, const t_atom* av,
                                    short* outac, t_atom* out);

// The entry of a selector by a plain scan of the object's message list.
t_messlist* getml(t_object* x, t_symbol* s);

// Call a method with the values of converted atoms as separate arguments;
// ob_funcall passes the object first. Null, with an error, for a combination
// of atoms that cannot be passed.
void* funcall(method fn, t_symbol* s, short ac, const t_atom* av);
void* ob_funcall(method fn, t_object* x, t_symbol* s, short ac, const t_atom* av);

// Evaluates a binbuf's message text with the arguments (entry 0 the dollar-
// zero value, then $1, $2 ...), starting with the receiver (may be null).
// The result of the last message sent.
void* eval(void* b, short argc, t_atom* argv, t_object* receiver);
// The same with the caller's message buffer of capacity atoms.
void* eval_internal(void* b, short argc, t_atom* argv, t_object* receiver, t_atom* buffer,
                    long capacity);
// Evaluates an atom array as message text.
void* aeval(long ac, t_atom* av, short argc, t_atom* argv, t_object* receiver);
// The word of a dollar-symbol atom (its symbol holds the text after "$") with
// its argument put in, or null when the digit names no argument.
t_symbol* getdollsym(t_symbol* s, short argc, t_atom* argv);

// binbuf_vinsert with an argument list.
long binbuf_valistinsert(void* b, const char* types, va_list args);
// The atoms binbuf_valistinsert appends: at most max of them; the count.
long atoms_fromtypes(const char* types, va_list args, t_atom* out, long max);

}  // extern "C"

// While a load or a paste evaluates old text, what its messages to the
// creator ("#N ...") make is listed here, and leaves the list when freed.
// Text can make an object that no box then takes, and nobody else would
// free it: the load frees what is left over (jpatcher_freeunclaimed). Loads
// nest (a box's text loads a file), so each list knows the one outside it.
// The lists are the loading thread's own: a load on another thread (a remote
// server's worker) lists what it makes apart, and a free walks only its own
// thread's lists, as what a load makes stays with that thread until the
// load is done.
struct CreatorProducts {
    std::vector<t_object*> made;
    CreatorProducts* outer = nullptr;
};
extern thread_local CreatorProducts* g_kiv_creator_products;

// Lists the creator's products for as long as it lives.
struct CreatorProductsWatch {
    CreatorProducts list;
    CreatorProductsWatch()
    {
        list.outer = g_kiv_creator_products;
        g_kiv_creator_products = &list;
    }
    ~CreatorProductsWatch() { g_kiv_creator_products = list.outer; }
    CreatorProductsWatch(const CreatorProductsWatch&) = delete;
    CreatorProductsWatch& operator=(const CreatorProductsWatch&) = delete;
};
