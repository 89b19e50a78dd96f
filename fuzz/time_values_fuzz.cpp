// time_values_fuzz.cpp: time values as patchers give them (message text
// turned into atoms) through the parser under every flag the attributes
// use, into a time object, and back out in every unit. The first byte picks
// the flags and the time signature; the rest is the text.

#include <cstring>
#include <string>

#include "fuzz_startup.h"
#include "kernel/transport_internal.h"
#include "kiv/atom_format.h"
#include "kiv/kernel.h"

namespace {

// ob comes first because the pointer object_alloc returns is used as a t_object*; obex is the slot
// whose offset owner_class registers with the class.
struct FuzzOwner {
    t_object ob;
    void* obex;
};

// Makes nothing: instances come straight from object_alloc in the fuzz entry, so this only fills
// the constructor argument of class_new.
void* fuzz_owner_new(void) { return nullptr; }

t_class* owner_class()
{
    // The static's initialiser runs once, on the first call, so the class is registered a single
    // time and later inputs reuse it.
    static t_class* c = [] {
        t_class* k = class_new("fuzz_time_owner", (method)fuzz_owner_new, (method)nullptr,
                               sizeof(FuzzOwner), 0L, 0);
        class_obexoffset_set(k, offsetof(FuzzOwner, obex));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

const char* const kUnits[] = {"ms", "hz", "hh:mm:ss", "samples", "ticks",
                              "bbu", "bars.beats.units", "notevalues"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    t_itm* x = itm_getglobal();
    if (!x)
        return 0;
    uint8_t pick = data[0];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // The parser gets a C string and would stop at the first zero byte, so such an input is
    // dropped rather than tried as its prefix.
    if (text.find('\0') != std::string::npos)
        return 0;
    long ac = 0;
    t_atom* av = nullptr;
    if (atom_setparse(&ac, &av, text.c_str()) || !av)
        return 0;

    // Bits 0 and 1 index this table and bits 2 to 5 each switch one flag: a first byte of 13
    // (binary 1101) gives 6/8 with the location and ticks-only flags.
    static const t_atom_long signatures[][2] = {{4, 4}, {6, 8}, {7, 8}, {3, 2}};
    const t_atom_long* sig = signatures[pick & 3];
    itm_settimesignature(x, sig[0], sig[1]);
    t_atom_long flags = ((pick >> 2) & 1 ? TIME_FLAGS_LOCATION : 0) |
                        ((pick >> 3) & 1 ? TIME_FLAGS_TICKSONLY : 0) |
                        ((pick >> 4) & 1 ? TIME_FLAGS_FIXEDONLY : 0) |
                        ((pick >> 5) & 1 ? TIME_FLAGS_POSITIVE : 0);
    double ticks = 0, ms = 0;
    t_symbol* unit = nullptr;
    t_itm_bbu bbu = {0, 0, 0};
    char given = 0;
    itm_parse(x, ac, av, flags, &ticks, &ms, &unit, &bbu, &given);

    t_object* owner = (t_object*)object_alloc(owner_class());
    t_timeobject* t = owner ? time_new(owner, gensym("value"), nullptr,
                                       (long)flags | TIME_FLAGS_USECLOCK)
                            : nullptr;
    if (t) {
        time_setvalue(t, nullptr, ac, av);
        // Text that starts with a symbol is also tried with that symbol as the name and the rest
        // as arguments; a lone symbol leaves a count of 0.
        if (av[0].type == A_SYM)
            time_setvalue(t, av[0].value.w_sym, ac - 1, av + 1);
        time_getms(t);
        double phase = 0, slope = 0, at = 0;
        time_getphase(t, &phase, &slope, &at);
        time_updatetimesignature(t);
        time_stop(t);
    }
    for (const char* u : kUnits) {
        for (t_atom_long f : {(t_atom_long)0, (t_atom_long)TIME_FLAGS_LOCATION,
                              (t_atom_long)TIME_FLAGS_NOUNITS}) {
            long n = 0;
            t_atom* out = nullptr;
            // Values come from the time object when there is one, otherwise from the direct parse
            // above.
            itm_format(x, f, gensym(u), &n, &out, t ? t->ms : ms, t ? t->ticks : ticks);
            if (out)
                sysmem_freeptr(out);
        }
    }
    t_atom_long bars = 0, beats = 0;
    double units = 0, back = 0;
    itm_tickstobarbeatunits_timesig(sig[0], sig[1], &bars, &beats, &units, 1, ticks);
    itm_barbeatunitstoticks_timesig(sig[0], sig[1], bbu.bars, bbu.beats, (double)bbu.units, &back, 1);
    itm_barbeatunitstoticks(x, bbu.bars, bbu.beats, (double)bbu.units, &back, 1);

    // The time object goes first, since it was made on the owner.
    if (t)
        object_free(t);
    if (owner)
        object_free(owner);
    sysmem_freeptr(av);
    // The global time object outlives this input, so 4/4 is put back; the early returns all come
    // before the signature is changed.
    itm_settimesignature(x, 4, 4);
    return 0;
}
