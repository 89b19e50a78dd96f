// kiv_boxcolor.cpp: the application object's box colour palette messages,
// which "kivboxcolors.txt" also sends when it is read at start-up.

#include "app/kiv_internal.h"
#include "graphics/box_colors_internal.h"
#include "kiv/atoms.h"
#include "kiv/symbols.h"

namespace {

// Channels come as 0 to 255 and are kept as the high byte of 16 bits; a
// value outside that range, from a damaged file, is held to it.
unsigned short channel(t_atom_long v)
{
    return (unsigned short)((v < 0 ? 0 : v > 255 ? 255 : v) << 8);
}

void kiv_boxcolor(t_kiv*, t_atom_long index, t_atom_long red, t_atom_long green, t_atom_long blue,
                  t_atom_long save)
{
    if (index < 1 || index > 15)
        return;
    const RGBColor c = {channel(red), channel(green), channel(blue)};
    boxcolor_setcolor((long)index, &c, (long)save);
}

void kiv_getboxcolor(t_kiv*, t_atom_long index, t_symbol* receiver)
{
    if (index < 0 || index > 15)
        return;
    RGBColor c = {0, 0, 0};
    box_getcolor(nullptr, (long)index, &c);
    t_atom a[3];
    atom_setlong(a, c.red >> 8);
    atom_setlong(a + 1, c.green >> 8);
    atom_setlong(a + 2, c.blue >> 8);
    kiv_reply(receiver, gensym("list"), 3, a);
}

const t_kiv_message s_messages[] = {
    {"boxcolor", (method)kiv_boxcolor},
    {"getboxcolor", (method)kiv_getboxcolor},
};

}  // namespace

extern "C" const t_kiv_message* kiv_boxcolor_messages(long* count)
{
    if (count)
        *count = (long)(sizeof(s_messages) / sizeof(s_messages[0]));
    return s_messages;
}
