// midi_args.cpp: the pieces every MIDI box class shares: reading its
// arguments, finding the host's plug-in interface, checking the ports that
// input messages carry, the channel subscriptions and the port items.

#include <cctype>
#include <cstdio>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "midi/midi_objects.h"

namespace {

// True for an unfilled argument such as "#1": a symbol starting with '#' and a digit. The cast
// keeps isdigit defined for bytes above 127.
bool placeholder(const t_atom* a)
{
    if (atom_gettype(a) != A_SYM && atom_gettype(a) != A_DOLLSYM)
        return false;
    const char* s = atom_getsym(a)->name;
    return s[0] == '#' && isdigit((unsigned char)s[1]);
}

}  // namespace

// Reads an optional port, then up to two integers; arguments after those are ignored. On false,
// out may be partly filled and count is still 0.
bool midi_getargs(const char* classname, bool isinput, long ac, t_atom* av, t_midiargs* out)
{
    *out = t_midiargs{0, 0, 0, 0, 0, 0};
    long i = 0;
    if (ac > 0 && atom_gettype(av) == A_SYM) {
        if (placeholder(av)) {
            // A leading placeholder stands for the port only when two numbers can follow: "#1 #2
            // #3" gives portid 1 and n1 = n2 = 1, while "#1 #2" leaves portid 0 and fills n1 and
            // n2 with 1.
            if (ac >= 3) {
                out->portid = 1;
                i = 1;
            }
        } else {
            out->portid = sysmidi_parseport(atom_getsym(av), isinput, &out->abbrev, &out->found);
            i = 1;
        }
    }
    t_atom_long* slots[2] = {&out->n1, &out->n2};
    long taken = 0;
    for (; i < ac && taken < 2; i++, taken++) {
        if (atom_gettype(av + i) == A_LONG) {
            *slots[taken] = atom_getlong(av + i);
        } else if (placeholder(av + i)) {
            *slots[taken] = 1;
        } else {
            object_error(gensym("#B")->thing, "%s: bad argument", classname);
            return false;
        }
    }
    out->count = taken;
    return true;
}

// Relies on "#P" being bound to a patcher at the time of the call. Null also covers a plug whose
// plugcontext is not 1.
t_object* midi_findplug(void)
{
    t_object* patcher = gensym("#P")->thing;
    t_object* plug = nullptr;
    if (!patcher || object_obex_lookup(patcher, gensym("##pluginterface##"), &plug) || !plug)
        return nullptr;
    return object_attr_getlong(plug, gensym("plugcontext")) == 1 ? plug : nullptr;
}

t_midiport* midi_plugport(t_object* plug, bool isinput)
{
    if (!plug)
        return nullptr;
    return (t_midiport*)object_method(plug, gensym(isinput ? "midiinport" : "midioutport"));
}

// The pointer arrives inside a message, so it is checked against the live ports before it is used
// as one.
t_midiport* midi_liveport(const t_atom* a)
{
    if (atom_gettype(a) != A_OBJ)
        return nullptr;
    void* p = atom_getobj(a);
    return sysmidi_portislive(p) ? (t_midiport*)p : nullptr;
}

// Fills *sched even when null is returned. Keep both values, since midi_unsubscribe needs the same
// pair.
t_through* midi_subscribe(int which, t_object* x, t_object** sched)
{
    const char* name = midichannel_name(which);
    t_through* channel = name ? through_new(gensym(name)) : nullptr;
    *sched = scheduler_fromobject(x);
    if (channel)
        through_add(channel, *sched, x);
    return channel;
}

void midi_unsubscribe(t_through* channel, t_object* sched, t_object* x)
{
    if (!channel)
        return;
    through_rm(channel, sched, x);
    through_detach(channel);
}

void midi_enumerate(long flags, t_midiport* current, bool isinput, long* count, t_symbol*** items)
{
    sysmidi_listportitems(flags, current, isinput ? 1 : 0, count, items);
}

// Cuts the text to kMidiAssistSize, so dest must have that much room.
void midi_assist(char* dest, const char* text)
{
    if (dest)
        snprintf(dest, kMidiAssistSize, "%s", text);
}
