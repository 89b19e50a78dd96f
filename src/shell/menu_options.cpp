// menu_options.cpp: the `kiv` message "setoption", which old text preference
// files send, and the switches it sets that others read.

#include "shell/menu_options.h"

#include <atomic>
#include <cstring>

#include "files/locate_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/pathlists.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/symbols.h"

namespace {

// Loading runs on the main thread, but the switches are read wherever a
// patcher loads.
long s_noloadbangdisable = 0;
std::atomic<long> s_cantclosetoplevelpatchers{0};

}  // namespace

extern "C" {

// Returns the address of the switch itself, not a copy, so a caller holding it sees later changes
// and can write the switch without calling again.
long* noloadbangdisable_set(long value)
{
    s_noloadbangdisable = value;
    return &s_noloadbangdisable;
}

long noloadbangdisable_get(void) { return s_noloadbangdisable; }
long kiv_getnoloadbangdisable(void) { return s_noloadbangdisable; }
long kiv_getcantclosetoplevelpatchers(void) { return s_cantclosetoplevelpatchers.load(); }
// No copy is kept here: the locate code owns this state, and "searchformissingfiles" below changes
// it.
long kiv_getcollectiveownfilesonly(void) { return locate_getcollectiveexclusive(); }

void menu_setoption(t_object* kiv, t_symbol*, long ac, t_atom* av)
{
    // Two atoms are needed because av + 1 is read below, and the first must be a symbol before its
    // name is followed.
    if (ac < 2 || !av || atom_gettype(av) != A_SYM)
        return;
    const char* name = atom_getsym(av)->name;
    const t_atom_long value = atom_getlong(av + 1);
    if (!std::strcmp(name, "cantclosetoplevelpatchers")) {
        s_cantclosetoplevelpatchers = (long)value;
    } else if (!std::strcmp(name, "usesearchpath")) {
        // Zero does nothing here; it does not take back a path added by an earlier message.
        if (value)
            path_addpath(path_getapppath(), 1, 0);
    } else if (!std::strcmp(name, "noloadbangdisable")) {
        noloadbangdisable_set((long)value);
    } else if (!std::strcmp(name, "searchformissingfiles")) {
        // The sense is inverted: 1 sets exclusive to 0, and 0 sets it to 1.
        locate_setcollectiveexclusive(!value);
    } else if (!std::strcmp(name, "overdrive")) {
        if (kiv)
            object_attr_setchar(kiv, gensym("overdrive"), (char)value);
    } else if (!std::strcmp(name, "kivwindowvisible")) {
        if (kiv) {
            object_attr_setchar(kiv, gensym("kivatstartup"), (char)value);
            // The attribute is read back, so what it holds decides, not the raw value: 256, for
            // one, is cut to 0 by the char cast.
            if (object_attr_getlong(kiv, gensym("kivatstartup")))
                post_mayshow();
        }
    } else if (!std::strcmp(name, "allwindowsactive")) {
        if (kiv)
            object_attr_setchar(kiv, gensym("allwindowsactive"), (char)value);
    }
}

}  // extern "C"
