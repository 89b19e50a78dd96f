// sysmidi.cpp: the MIDI system: the one object that knows every MIDI port,
// loads the drivers that own them and answers the "#SM" messages. Device
// work is the drivers'; this file keeps the lists.

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "app/app_services.h"
#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/compat.h"
#include "kiv/dispatch.h"
#include "kiv/fileformats.h"
#include "kiv/fileops.h"
#include "kiv/jpatcher_traverse.h"
#include "kiv/kernel.h"
#include "kiv/loader.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/qelem.h"
#include "kiv/special_folders.h"
#include "kiv/symbols.h"
#include "kiv/systhread.h"
#include "midi/midi_internal.h"
#include "tools/midi_setup.h"
#include "platform/plist.h"

namespace {

// The driver a one-argument createinport goes to, and whose preferences
// fall back to the old shared file.
const char* const kDefaultDriver = "alsamidi";

// Null until sysmidi_init has built the object and its lists; sysmidi_stop leaves it set. Lookups
// find nothing while it is null.
t_sysmidi* s_sysmidi_instance = nullptr;
// Guards the packet ring's positions through sysmidi_critical_enter and sysmidi_critical_exit. The
// port lists are not under it.
t_systhread_mutex s_sysmidi_cr = nullptr;
// The folder whose drivers were accepted, set by sysmidi_loaded; sysmidi_copysupport takes the
// bundles from it.
short s_sysmidi_driverpath = 0;
// Starts at 1 because the lookups that return an id use 0 for "no such port".
t_atom_long s_sysmidi_id = 1;
t_class* s_sysmidi_class = nullptr;

// Every port ever made. Deleted ports stay allocated (their driver cleared),
// because drivers, objects and packets in the ring may still point at them;
// this list lets the objects tell a real port from a forged pointer.
// Never destroyed, so the ports stay reachable to the very end.
std::mutex s_allports_lock;
// Callers hold s_allports_lock while they use the vector: sysmidi_createport to add to it,
// sysmidi_portislive to search it.
std::vector<t_midiport*>& allports()
{
    static auto* ports = new std::vector<t_midiport*>();
    return *ports;
}

// Symbols are compared by pointer. A kind other than this one is taken as output by the setters
// below.
t_symbol* sym_innum() { return gensym("innum"); }

// Any non-zero isinput selects the inputs. Null means there is no MIDI object yet, and callers
// must treat that as an empty list.
t_linklist* portlist(t_atom_long isinput)
{
    if (!s_sysmidi_instance)
        return nullptr;
    return isinput ? s_sysmidi_instance->inports : s_sysmidi_instance->outports;
}

// Can return null, so callers test the result or put an empty symbol in its place.
t_symbol* driver_name(t_object* driver)
{
    return driver ? ((t_mididriver*)driver)->name : nullptr;
}

// Walks one list in order and stops at the first port pred accepts, so with duplicates the
// earliest wins. index is written only on a match, which lets callers preset the value that means
// "not found". A pred that keeps returning false visits the whole list.
template <typename Pred>
t_midiport* findport(t_atom_long isinput, Pred pred, long* index = nullptr)
{
    t_linklist* list = portlist(isinput);
    if (!list)
        return nullptr;
    long n = (long)linklist_getsize(list);
    for (long i = 0; i < n; i++) {
        auto* p = (t_midiport*)linklist_getindex(list, i);
        if (p && pred(p)) {
            if (index)
                *index = i;
            return p;
        }
    }
    return nullptr;
}

bool hasdriver() { return s_sysmidi_instance && linklist_getsize(s_sysmidi_instance->drivers) > 0; }

// Stores the new state first and passes the old one along, so the driver can compare p->enabled
// with the argument. A port whose driver was cleared by deletion is left alone. The driver is told
// even if the state is the same.
void set_enabled(t_midiport* p, bool on)
{
    if (!p || !p->driver)
        return;
    long previous = p->enabled;
    p->enabled = on ? 1 : 0;
    method m = getfn(p->driver, gensym("portenable"));
    ((void (*)(t_object*, t_midiport*, long))m)(p->driver, p, previous);
}

// ---- messages ----

void sysmidi_autosetup(t_sysmidi* x)
{
    for (t_linklist* list : {x->inports, x->outports}) {
        long n = (long)linklist_getsize(list);
        for (long i = 0; i < n; i++) {
            auto* p = (t_midiport*)linklist_getindex(list, i);
            // Letters and channels follow list order: index 2 gets abbreviation 3 and offset 32.
            // From index 26 on there is no letter left, so the abbreviation is 0 while the offset
            // goes on, 416 for index 26.
            p->abbrev = (short)(i < 26 ? i + 1 : 0);
            p->offset = (short)(16 * i);
        }
    }
    // Called once both lists have their new values, so whatever reads them afterwards sees the
    // finished setup.
    midisetup_invalidate();
}

void sysmidi_revert(t_sysmidi*) { post("sysmidi: revert"); }

void sysmidi_systemsetup(t_sysmidi* x)
{
    if (hasdriver())
        linklist_methodall(x->drivers, gensym("setupdialog"));
}

void sysmidi_pclose(t_sysmidi*) {}

void sysmidi_doopen(t_object*, t_symbol*, short, t_atom*) { sysmidi_setup(); }

// The setup window is opened later from the queue, not inside the message that asked for it.
void sysmidi_open(t_sysmidi* x) { defer_low((t_object*)x, sysmidi_doopen, nullptr, 0, nullptr); }

// Shared by "abbrev" and "offset", with abbrev choosing the field. An index outside the list
// changes nothing and posts nothing.
void set_field_index(t_symbol* kind, t_atom_long index, t_atom_long value, bool abbrev)
{
    if (!hasdriver())
        return;
    t_midiport* p = sysmidi_indextoport(index, kind == sym_innum());
    if (!p)
        return;
    if (abbrev)
        p->abbrev = (short)value;
    else
        p->offset = (short)value;
}

// The by-name form, which lines of a settings file use. A line for a port that is not there now is
// dropped silently, so old settings do no harm.
void set_field_name(t_symbol* kind, t_symbol* name, t_atom_long value, bool abbrev)
{
    if (!hasdriver())
        return;
    t_midiport* p = sysmidi_nametoport(name, kind == sym_innum());
    if (!p)
        return;
    if (abbrev)
        p->abbrev = (short)value;
    else
        p->offset = (short)value;
}

void sysmidi_abbrev(t_sysmidi*, t_symbol* kind, t_atom_long i, t_atom_long v) { set_field_index(kind, i, v, true); }
void sysmidi_offset(t_sysmidi*, t_symbol* kind, t_atom_long i, t_atom_long v) { set_field_index(kind, i, v, false); }
void sysmidi_portabbrev(t_sysmidi*, t_symbol* kind, t_symbol* name, t_atom_long v) { set_field_name(kind, name, v, true); }
void sysmidi_portoffset(t_sysmidi*, t_symbol* kind, t_symbol* name, t_atom_long v) { set_field_name(kind, name, v, false); }

// The third argument may be missing and is then 0, so a message with just a name and a state acts
// on an input port.
void sysmidi_portenable(t_sysmidi*, t_symbol* name, t_atom_long on, t_atom_long isoutput)
{
    if (hasdriver())
        set_enabled(sysmidi_nametoport(name, isoutput == 0), on != 0);
}

// Index messages count from 0, and this one reaches inputs only; "outenable" is its counterpart
// for outputs.
void sysmidi_enable(t_sysmidi*, t_atom_long index, t_atom_long on)
{
    if (hasdriver())
        set_enabled(sysmidi_indextoport(index, 1), on != 0);
}

void sysmidi_outenable(t_sysmidi*, t_atom_long index, t_atom_long on)
{
    if (hasdriver())
        set_enabled(sysmidi_indextoport(index, 0), on != 0);
}

void sysmidi_driverselect(t_sysmidi*, t_symbol*) {}

// The port name a create or delete message starts with, or null after
// posting why there is none.
t_symbol* port_name_arg(t_symbol* s, long ac, t_atom* av)
{
    // Tested before av is read, as a message without arguments has no first atom to look at.
    if (ac < 1) {
        error("sysmidi: %s: missing arguments", s->name);
        return nullptr;
    }
    if (atom_gettype(av) != A_SYM) {
        error("sysmidi: %s: bad arguments", s->name);
        return nullptr;
    }
    return atom_getsym(av);
}

// Handles both "createinport" and "createoutport"; the selector s tells which. The port itself is
// made by the driver, and nothing is added to the lists here.
void sysmidi_createport_msg(t_sysmidi* x, t_symbol* s, long ac, t_atom* av)
{
    t_symbol* name = port_name_arg(s, ac, av);
    if (!name)
        return;
    bool isinput = s == gensym("createinport");
    // Names must be unique within one direction only: an input and an output may share one.
    if (sysmidi_nametoport(name, isinput)) {
        error("sysmidi: %s: port %s already exists", s->name, name->name);
        return;
    }
    // A second symbol names the driver; without one, or with a number there, the default driver is
    // asked.
    const char* want = (ac > 1 && atom_gettype(av + 1) == A_SYM) ? atom_getsym(av + 1)->name : kDefaultDriver;
    t_object* driver = nullptr;
    long n = (long)linklist_getsize(x->drivers);
    for (long i = 0; i < n && !driver; i++) {
        auto* d = (t_object*)linklist_getindex(x->drivers, i);
        t_symbol* dn = driver_name(d);
        // Driver names match in any mix of case, unlike port names, and the first match ends the
        // loop.
        if (dn && !strcasecmp(dn->name, want))
            driver = d;
    }
    if (!driver) {
        error("sysmidi: %s: no driver %s", s->name, want);
        return;
    }
    // The driver gets the same selector and the full argument list, the driver name included. One
    // that lacks the method is reported, not called.
    if (method m = zgetfn(driver, s))
        ((void (*)(t_object*, t_symbol*, long, t_atom*))m)(driver, s, ac, av);
    else
        error("sysmidi: %s: %s does not support dynamic port creation", s->name, driver_name(driver)->name);
}

void sysmidi_deleteport_msg(t_sysmidi*, t_symbol* s, long ac, t_atom* av)
{
    t_symbol* name = port_name_arg(s, ac, av);
    if (!name)
        return;
    bool isinput = s == gensym("deleteinport");
    t_midiport* p = sysmidi_nametoport(name, isinput);
    if (!p) {
        error("sysmidi: %s: no port %s", s->name, name->name);
        return;
    }
    // Tests the driver first, since looking up a method needs an object; a null method covers both
    // a port with no driver and a driver that cannot delete.
    method m = p->driver ? zgetfn(p->driver, s) : nullptr;
    if (!m) {
        error("sysmidi: %s: driver doesn't delete ports", s->name);
        return;
    }
    // Starts as a refusal: unless the driver sets a non-zero result, the port stays.
    short result = 0;
    ((void (*)(t_object*, t_midiport*, long, short*))m)(p->driver, p, isinput ? 1 : 0, &result);
    if (result) {
        // The mark tells the sweep which port to take out; it then goes through this one direction
        // and clears the mark when done.
        p->deletemark = 1;
        sysmidi_deletemarked(isinput);
    } else {
        error("sysmidi: %s: port %s cannot be deleted", s->name, name->name);
    }
}

// Offers the message to each loaded driver in turn and passes over those without a method for it.
void sysmidi_driver_deferred(t_object* x, t_symbol* s, short ac, t_atom* av)
{
    auto* sm = (t_sysmidi*)x;
    long n = (long)linklist_getsize(sm->drivers);
    for (long i = 0; i < n; i++) {
        auto* d = (t_object*)linklist_getindex(sm->drivers, i);
        if (method m = zgetfn(d, s))
            ((void (*)(t_object*, t_symbol*, long, t_atom*))m)(d, s, ac, av);
    }
}

void sysmidi_driver(t_sysmidi* x, t_symbol*, long ac, t_atom* av)
{
    // Comes before the argument check, so a bare "driver" message still opens the ports.
    sysmidi_openports();
    if (ac < 1)
        return;
    if (atom_gettype(av) != A_SYM) {
        error("sysmidi_driver: bad message");
        return;
    }
    // The first atom becomes the selector and the rest its arguments: "driver foo 1 2" reaches the
    // drivers as "foo" with 1 and 2.
    defer((t_object*)x, sysmidi_driver_deferred, atom_getsym(av), (short)(ac - 1), av + 1);
}

// Answers with one "infolist" message of seven atoms in fixed order: name, driver name, id,
// abbreviation, offset, enabled, dynamic. Receivers read it by position, so a new value belongs at
// the end.
void portinfo(t_symbol* s, t_symbol* name, t_symbol* receiver, bool isinput)
{
    t_midiport* p = sysmidi_nametoport(name, isinput);
    if (!p) {
        error("sysmidi: %s: no port %s", s->name, name ? name->name : "");
        return;
    }
    // A receiver symbol with no object bound to it gets no answer and no error; a missing port has
    // been reported by then.
    if (!receiver || !receiver->thing)
        return;
    t_symbol* dn = driver_name(p->driver);
    t_atom a[7];
    atom_setsym(a, p->name);
    atom_setsym(a + 1, dn ? dn : gensym(""));
    atom_setlong(a + 2, p->id);
    atom_setlong(a + 3, p->abbrev);
    atom_setlong(a + 4, p->offset);
    atom_setlong(a + 5, p->enabled);
    atom_setlong(a + 6, p->dynamic);
    typedmess(receiver->thing, gensym("infolist"), 7, a);
}

void sysmidi_inportinfo(t_sysmidi*, t_symbol* name, t_symbol* receiver)
{
    portinfo(gensym("inportinfo"), name, receiver, true);
}

void sysmidi_outportinfo(t_sysmidi*, t_symbol* name, t_symbol* receiver)
{
    portinfo(gensym("outportinfo"), name, receiver, false);
}

// Hands out the live list, not a copy, so a caller that changes it changes the system's own ports.
t_linklist* sysmidi_getinports(t_sysmidi* x) { return x->inports; }
t_linklist* sysmidi_getoutports(t_sysmidi* x) { return x->outports; }

void sysmidi_adddriver(t_sysmidi* x, t_symbol*, t_object* driver)
{
    // Runs before the settings are restored, because those find ports by name and a port the
    // driver makes in its setup must exist by then.
    method setup = getfn(driver, gensym("setup"));
    ((void (*)(t_object*, t_sysmidi*))setup)(driver, x);
    // Must come before the restore: the setting messages do nothing while hasdriver() is false, so
    // the first driver would lose its saved settings.
    linklist_append(x->drivers, driver);
    sysmidi_restoreprefs(x, driver);
}

// ---- port deletion ----

long reassign_box(void* data, t_object* thing)
{
    // The pair holds the message to send and the port that went away. Boxes without a method for
    // that message are passed over.
    auto* args = (std::pair<t_symbol*, t_midiport*>*)data;
    if (method m = thing ? zgetfn(thing, args->first) : nullptr)
        ((void (*)(t_object*, t_midiport*))m)(thing, args->second);
    return 0;
}

// The step between the two walks: patcher_eachdo calls it for a patcher, and it passes the same
// data on to that patcher's boxes.
long reassign_patcher(t_object* patcher, void* data)
{
    t_object* result = nullptr;
    jpatcher_iterate(patcher, reassign_box, data, JPATCHER_ITERATE_SKIPEMPTY, &result);
    return 0;
}

// Tells the objects in the patchers that a port is gone, with a separate message for each
// direction. The pair lives on the stack, so it is good only for the length of this call.
void sysmidi_reassignobjects(t_midiport* port, bool isinput)
{
    std::pair<t_symbol*, t_midiport*> args(gensym(isinput ? "inportdeleted" : "outportdeleted"), port);
    patcher_eachdo(reassign_patcher, &args);
}

// Accepts the same two types that sysmidi_init searches for; a change here must be made there as
// well.
bool external_type(t_fourcc type)
{
    return type == KIV_FOURCC('i', 'L', 'a', 'X') || type == KIV_FOURCC('k', 'v', '6', '4');
}

}  // namespace

// ---- start-up and drivers ----

extern "C" t_sysmidi* sysmidi_instance(void) { return s_sysmidi_instance; }

// Loads one bundle and keeps it only if it passes each test: the marker in its plist, an instance
// that can be made, a mididriverinfo method, and the accepted field. A rejected instance is freed
// here; an accepted one goes into the driver list.
extern "C" bool sysmidi_trydriver(const char* filename, short path)
{
    t_sysmidi* x = s_sysmidi_instance;
    if (!x || !filename)
        return false;
    // Only bundles that say they are MIDI drivers are tried: creating any
    // other bundle's class would run code that was never meant to start here.
    t_fsref ref;
    if (path_tofsref(path, "", &ref) || !ref.r_path)
        return false;
    // For "alsamidi.kvo" this is the folder's path followed by
    // "/alsamidi.kvo/Contents/Info.plist". The marker must be there and not empty.
    std::string plist = std::string(ref.r_path) + "/" + filename + "/Contents/Info.plist";
    if (plist_string(plist, "KivMIDIDriver").empty())
        return false;
    t_symbol* di = gensym("#SM_DI");
    loader_setpath(KIV_FOURCC('i', 'L', 'a', 'X'), path);
    // Bound only while the instance is being made, so that the new driver can find the MIDI object
    // through this symbol; cleared right after, whether or not that worked.
    di->thing = &x->ob;
    auto* driver = (t_object*)newinstance(gensym(filename), 0, nullptr);
    di->thing = nullptr;
    if (!driver)
        return false;
    method info = zgetfn(driver, gensym("mididriverinfo"));
    if (!info) {
        object_free(driver);
        return false;
    }
    ((void (*)(t_object*))info)(driver);
    // Read only after mididriverinfo has run, which is the driver's chance to fill in this field.
    if (!((t_mididriver*)driver)->accepted) {
        object_free(driver);
        return false;
    }
    sysmidi_adddriver(x, nullptr, driver);
    return true;
}

// Returns how many drivers were accepted. A folder that cannot be opened gives 0, the same as one
// without drivers, and sysmidi_init treats both alike.
extern "C" long sysmidi_tryfolder(short path)
{
    t_folderstate* folder = path_openfolder(path);
    if (!folder)
        return 0;
    // Names are gathered and the folder closed before the first driver is tried, so no driver code
    // runs while the folder is being read.
    std::vector<std::string> names;
    t_fourcc type = 0;
    char name[PATH_NAME_SIZE];
    while (path_foldernextfile(folder, &type, name, 0))
        if (external_type(type))
            names.push_back(name);
    path_closefolder(folder);
    long accepted = 0;
    for (const std::string& n : names)
        accepted += sysmidi_trydriver(n.c_str(), path) ? 1 : 0;
    return accepted;
}

extern "C" short sysmidi_driverpath(void) { return s_sysmidi_driverpath; }

// Needs the MIDI object to exist. It counts 16 channels for each port, so three inputs give 48;
// ports made later are not counted until it runs again.
extern "C" void sysmidi_loaded(short path)
{
    t_sysmidi* x = s_sysmidi_instance;
    s_sysmidi_driverpath = path;
    x->inchans = (short)(16 * linklist_getsize(x->inports));
    x->outchans = (short)(16 * linklist_getsize(x->outports));
}

namespace {

void sysmidi_copysupport_fn(short path) { sysmidi_copysupport(path); }

}  // namespace

extern "C" void sysmidi_init(void)
{
    // A second call returns here, so the class, the lists and the drivers are set up once.
    if (s_sysmidi_instance)
        return;
    systhread_mutex_new(&s_sysmidi_cr, 0);
    t_class* c = class_new("sysmidi", nullptr, nullptr, (long)sizeof(t_sysmidi), nullptr, 0);
    class_addmethod(c, (method)sysmidi_autosetup, "autosetup", 0);
    class_addmethod(c, (method)sysmidi_revert, "revert", 0);
    class_addmethod(c, (method)sysmidi_systemsetup, "systemsetup", 0);
    class_addmethod(c, (method)sysmidi_pclose, "pclose", A_CANT, 0);
    class_addmethod(c, (method)sysmidi_open, "open", 0);
    class_addmethod(c, (method)sysmidi_abbrev, "abbrev", A_SYM, A_LONG, A_LONG, 0);
    class_addmethod(c, (method)sysmidi_offset, "offset", A_SYM, A_LONG, A_LONG, 0);
    class_addmethod(c, (method)sysmidi_portabbrev, "portabbrev", A_SYM, A_SYM, A_LONG, 0);
    class_addmethod(c, (method)sysmidi_portoffset, "portoffset", A_SYM, A_SYM, A_LONG, 0);
    class_addmethod(c, (method)sysmidi_portenable, "portenable", A_SYM, A_LONG, A_DEFLONG, 0);
    class_addmethod(c, (method)sysmidi_enable, "enable", A_LONG, A_LONG, 0);
    class_addmethod(c, (method)sysmidi_outenable, "outenable", A_LONG, A_LONG, 0);
    class_addmethod(c, (method)sysmidi_driverselect, "driverselect", A_DEFSYM, 0);
    // Both create messages share one function and both delete messages another; they tell the
    // direction from the selector, so these names must stay as the functions compare them.
    class_addmethod(c, (method)sysmidi_createport_msg, "createinport", A_GIMME, 0);
    class_addmethod(c, (method)sysmidi_createport_msg, "createoutport", A_GIMME, 0);
    class_addmethod(c, (method)sysmidi_deleteport_msg, "deleteinport", A_GIMME, 0);
    class_addmethod(c, (method)sysmidi_deleteport_msg, "deleteoutport", A_GIMME, 0);
    class_addmethod(c, (method)sysmidi_driver, "driver", A_GIMME, 0);
    class_addmethod(c, (method)sysmidi_inportinfo, "inportinfo", A_SYM, A_SYM, 0);
    class_addmethod(c, (method)sysmidi_outportinfo, "outportinfo", A_SYM, A_SYM, 0);
    class_addmethod(c, (method)sysmidi_getinports, "getinports", A_CANT, 0);
    class_addmethod(c, (method)sysmidi_getoutports, "getoutports", A_CANT, 0);
    class_addmethod(c, (method)sysmidi_adddriver, "adddriver", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_sysmidi_class = c;

    auto* x = (t_sysmidi*)object_alloc(c);
    if (!x)
        return;
    // One port's worth of channels to begin with; the real figures, or zeros, replace these below.
    x->inchans = 16;
    x->outchans = 16;
    x->drivers = linklist_new();
    x->inports = linklist_new();
    x->outports = linklist_new();
    // The lists refer to their entries without owning them. Ports in particular are plain memory
    // that must outlive their place in a list.
    linklist_flags(x->drivers, OBJ_FLAG_REF);
    linklist_flags(x->inports, OBJ_FLAG_REF);
    linklist_flags(x->outports, OBJ_FLAG_REF);
    x->portsopen = 0;
    x->supportpath = 0;
    x->qcapacity = kMidiRingWrap;
    x->qwrap = kMidiRingWrap;
    x->qread = 0;
    x->qwrite = 0;
    // -1 means no packet is held. 0 would not do, as it is a valid position in the ring.
    x->qhold = -1;
    x->qdropped = 0;
    // The slack past the wrap limit lets a packet that starts just before the limit lie in one
    // piece. sysmidi_enqbigpacket refuses packets larger than the slack, which keeps such a write
    // inside the buffer.
    x->qbuf = (unsigned char*)sysmem_newptrclear(kMidiRingWrap + kMidiRingSlack);
    // Set before any driver is tried: sysmidi_trydriver and sysmidi_createport both give up
    // without the instance, and restored settings are sent to it.
    s_sysmidi_instance = x;
    gensym("#SM")->thing = &x->ob;

    short path = 0;
    long accepted = 0;
    if (path_sysnameinpath("mididrivers", &path) == 0)
        accepted = sysmidi_tryfolder(path);
    // Also reached when the drivers folder exists but none of its bundles was accepted.
    if (!accepted) {
        char name[PATH_NAME_SIZE];
        snprintf(name, sizeof name, "%s", kDefaultDriver);
        t_fourcc types[2] = {KIV_FOURCC('i', 'L', 'a', 'X'), KIV_FOURCC('k', 'v', '6', '4')};
        t_fourcc type = 0;
        path = 0;
        // Finding the default driver gives its folder, and everything in that folder is tried, not
        // just the one file.
        if (locatefile_extended(name, &path, &type, types, 2) == 0)
            accepted = sysmidi_tryfolder(path);
    }
    if (!accepted) {
        // Counted from the empty lists, so objects see no channels at all.
        x->inchans = 0;
        x->outchans = 0;
        error("No midi driver folder or default driver");
        return;
    }
    // path is now whichever of the two folders gave the drivers.
    sysmidi_loaded(path);
    // Reached only with a driver accepted, so a standalone build is never offered this step when
    // there is nothing to copy.
    appbuilder_register("midisupport", (method)sysmidi_copysupport_fn);
}

extern "C" void sysmidi_stop(void)
{
    t_sysmidi* x = s_sysmidi_instance;
    if (!x)
        return;
    // Each driver's settings are written before any driver is told to stop, while its ports and
    // its own state are still in place.
    long n = (long)linklist_getsize(x->drivers);
    for (long i = 0; i < n; i++)
        sysmidi_savedriverprefs((t_object*)linklist_getindex(x->drivers, i), x);
    linklist_methodall(x->drivers, gensym("stop"));
}

// ---- exported for drivers ----

extern "C" KIV_API t_midiport* sysmidi_createport(t_atom_long id, t_atom_long driverref, t_symbol* name,
                                                  t_object* driver, t_atom_long isinput, t_atom_long flags)
{
    t_sysmidi* x = s_sysmidi_instance;
    if (!x)
        return nullptr;
    // The memory starts as zeros, so a new port has no abbreviation and offset 0 until a setup or
    // a settings file says otherwise.
    auto* p = (t_midiport*)sysmem_newptrclear(sizeof(t_midiport));
    if (!p)
        return nullptr;
    // Never null, so code that prints a port can read the name directly.
    p->name = name ? name : gensym("");
    p->driver = driver;
    p->driverref = driverref;
    p->id = id;
    p->enabled = (flags & MIDIPORT_ENABLED) ? 1 : 0;
    p->dynamic = (flags & MIDIPORT_DYNAMIC) ? 1 : 0;
    // Without this flag save_ports leaves the port out of the driver's settings file.
    p->saved = (flags & MIDIPORT_SAVED) ? 1 : 0;
    // "System" until a status byte arrives: data bytes before any status are
    // not taken for note-offs.
    p->parsekind = 7;
    {
        // Entered here before it joins its list, so a port found through the list is already known
        // to sysmidi_portislive.
        std::lock_guard<std::mutex> lock(s_allports_lock);
        allports().push_back(p);
    }
    linklist_append(isinput ? x->inports : x->outports, p);
    return p;
}

extern "C" KIV_API t_atom_long sysmidi_uniqueid(void) { return s_sysmidi_id++; }

extern "C" KIV_API void sysmidi_deletemarked(t_atom_long isinput)
{
    t_linklist* list = portlist(isinput);
    if (!list)
        return;
    for (;;) {
        // Searches from the start each time, because taking a port out moves the ones after it and
        // a kept index would skip some.
        t_midiport* p = findport(isinput, [](t_midiport* q) { return q->deletemark != 0; });
        if (!p)
            break;
        // Out of the list before the objects hear of it, so an object that looks for a new port
        // cannot be given this one again.
        linklist_chuckobject(list, p);
        sysmidi_reassignobjects(p, isinput != 0);
        // Not freed: packets in the ring and objects that missed the notice
        // may still hold it, and a port without a driver sends nothing.
        p->driver = nullptr;
        p->enabled = 0;
        p->deletemark = 0;
    }
}

// The count is taken once before the loop, so fn must not add or remove ports of this direction.
extern "C" KIV_API void sysmidi_iterate(t_midiportfn fn, void* arg, t_atom_long isinput)
{
    t_linklist* list = portlist(isinput);
    if (!list || !fn)
        return;
    long n = (long)linklist_getsize(list);
    for (long i = 0; i < n; i++)
        fn((t_midiport*)linklist_getindex(list, i), arg);
}

extern "C" KIV_API t_atom_long sysmidi_numinports(void)
{
    // Answers 1 without a MIDI object, in step with the 16 channels sysmidi_inchans gives then; a
    // caller that needs real ports checks the instance as well.
    return s_sysmidi_instance ? linklist_getsize(s_sysmidi_instance->inports) : 1;
}

extern "C" KIV_API t_atom_long sysmidi_numoutports(void)
{
    return s_sysmidi_instance ? linklist_getsize(s_sysmidi_instance->outports) : 1;
}

extern "C" KIV_API t_symbol* sysmidi_indextoname(t_atom_long index, t_atom_long isinput)
{
    t_midiport* p = sysmidi_indextoport(index, isinput);
    return p ? p->name : nullptr;
}

extern "C" KIV_API t_midiport* sysmidi_idtoport(t_atom_long id, t_atom_long isinput)
{
    return findport(isinput, [id](t_midiport* p) { return p->id == id; });
}

extern "C" KIV_API t_midiport* sysmidi_data1toport(t_atom_long data1, t_atom_long isinput)
{
    return findport(isinput, [data1](t_midiport* p) { return p->data1 == data1; });
}

// ---- inside the system ----

extern "C" KIV_API void sysmidi_sendbytes(t_midiport* port, t_atom_long count, t_atom_long b1,
                                          t_atom_long b2, t_atom_long b3)
{
    // Bytes for a deleted port end here, as deletion cleared its driver. This is what lets objects
    // keep an old port pointer.
    if (!s_sysmidi_instance || !port || !port->driver)
        return;
    // The function is read from the driver's own structure, not looked up by message; a driver
    // that cannot send leaves it null.
    t_midisendfn fn = ((t_mididriver*)port->driver)->sendfn;
    if (fn)
        fn(port->driver, port, count, b1, b2, b3);
}

extern "C" KIV_API t_atom_long sysmidi_usingdriver(void) { return hasdriver() ? 1 : 0; }
extern "C" KIV_API t_atom_long sysmidi_hasdriver(void) { return hasdriver() ? 1 : 0; }

extern "C" KIV_API void sysmidi_openports(void)
{
    t_sysmidi* x = s_sysmidi_instance;
    if (!x || x->portsopen)
        return;
    // Set before the drivers are called, so a driver that comes back here while opening its ports
    // returns at once.
    x->portsopen = 1;
    linklist_methodall(x->drivers, gensym("openports"));
}

extern "C" KIV_API t_atom_long sysmidi_inchans(void)
{
    // Three cases: 16 with no MIDI object, 0 after a start that found no driver, otherwise the
    // count sysmidi_loaded made.
    return s_sysmidi_instance ? s_sysmidi_instance->inchans : 16;
}

extern "C" KIV_API t_atom_long sysmidi_outchans(void)
{
    return s_sysmidi_instance ? s_sysmidi_instance->outchans : 16;
}

extern "C" KIV_API t_atom_long sysmidi_parseport(t_symbol* name, t_atom_long isinput, short* abbrev,
                                                 short* found)
{
    // Tries the full name, then a single letter, then falls back to the first port. The letter b
    // has code 98, and 98 - 96 = 2 finds the port with abbreviation 2. A port actually named "b"
    // wins over the letter.
    short a = 0, f = 0;
    t_atom_long result = 0;
    if (s_sysmidi_instance) {
        t_midiport* p = name ? sysmidi_nametoport(name, isinput) : nullptr;
        if (p) {
            a = p->abbrev;
            f = 1;
            result = p->id;
        } else if (name && name->name[0] && !name->name[1] &&
                   (p = sysmidi_abbrevtoport((unsigned char)name->name[0] - 96, isinput))) {
            a = (short)((unsigned char)name->name[0] - 96);
            f = 1;
            result = p->id;
        } else {
            // The fallback still returns a usable id but leaves found at 0, so a caller can tell
            // it from a match. With no ports the id is -1.
            t_midiport* first = sysmidi_indextoport(0, isinput);
            result = first ? first->id : -1;
        }
    }
    // Either output may be null if the caller has no use for it.
    if (abbrev)
        *abbrev = a;
    if (found)
        *found = f;
    return result;
}

extern "C" KIV_API t_object* sysmidi_getinstance(void) { return (t_object*)s_sysmidi_instance; }

extern "C" KIV_API void sysmidi_setup(void) { midisetup_show(); }

extern "C" void sysmidi_setportenabled(t_midiport* port, long on) { set_enabled(port, on != 0); }

extern "C" KIV_API void sysmidi_resume(void)
{
    if (s_sysmidi_instance)
        linklist_methodall(s_sysmidi_instance->drivers, gensym("resume"));
}

extern "C" KIV_API void sysmidi_suspend(void)
{
    if (s_sysmidi_instance)
        linklist_methodall(s_sysmidi_instance->drivers, gensym("suspend"));
}

extern "C" KIV_API void sysmidi_critical_enter(void)
{
    // Before sysmidi_init there is no mutex and this does nothing. Each call needs its matching
    // exit on every path out, early returns included.
    if (s_sysmidi_cr)
        systhread_mutex_lock(s_sysmidi_cr);
}

extern "C" KIV_API void sysmidi_critical_exit(void)
{
    if (s_sysmidi_cr)
        systhread_mutex_unlock(s_sysmidi_cr);
}

extern "C" bool sysmidi_portislive(const void* port)
{
    if (!port)
        return false;
    std::lock_guard<std::mutex> lock(s_allports_lock);
    // Compares addresses and reads a port's fields only after a match, so a stray pointer is never
    // followed. A deleted port is found but answers false, since its driver is cleared.
    for (t_midiport* p : allports())
        if (p == port)
            return p->driver != nullptr;
    return false;
}

// ---- lookups ----

extern "C" KIV_API t_midiport* sysmidi_nametoport(t_symbol* name, t_atom_long isinput)
{
    // Compares symbol pointers, so the name must match exactly, case included.
    return findport(isinput, [name](t_midiport* p) { return p->name == name; });
}

extern "C" KIV_API t_atom_long sysmidi_nametoid(t_symbol* name, t_atom_long isinput)
{
    t_midiport* p = sysmidi_nametoport(name, isinput);
    return p ? p->id : 0;
}

extern "C" KIV_API t_symbol* sysmidi_idtoname(t_atom_long id, t_atom_long isinput)
{
    t_midiport* p = sysmidi_idtoport(id, isinput);
    return p ? p->name : nullptr;
}

extern "C" KIV_API t_atom_long sysmidi_idtooffset(t_atom_long id, t_atom_long isinput)
{
    t_midiport* p = sysmidi_idtoport(id, isinput);
    return p ? p->offset : 0;
}

extern "C" KIV_API t_atom_long sysmidi_idtoindex(t_atom_long id, t_atom_long isinput)
{
    long index = 0;
    // 0 means either the first port or no such id; use sysmidi_porttoindex where the two must be
    // told apart.
    return findport(isinput, [id](t_midiport* p) { return p->id == id; }, &index) ? index : 0;
}

extern "C" KIV_API t_midiport* sysmidi_abbrevtoport(t_atom_long abbrev, t_atom_long isinput)
{
    return findport(isinput, [abbrev](t_midiport* p) { return p->abbrev == abbrev; });
}

extern "C" KIV_API t_atom_long sysmidi_abbrevtoid(t_atom_long abbrev, t_atom_long isinput)
{
    t_midiport* p = sysmidi_abbrevtoport(abbrev, isinput);
    return p ? p->id : 0;
}

extern "C" KIV_API t_midiport* sysmidi_offsettoport(t_atom_long offset, t_atom_long isinput)
{
    return findport(isinput, [offset](t_midiport* p) { return p->offset == offset; });
}

extern "C" KIV_API t_atom_long sysmidi_offsettoid(t_atom_long offset, t_atom_long isinput)
{
    t_midiport* p = sysmidi_offsettoport(offset, isinput);
    return p ? p->id : 0;
}

extern "C" KIV_API t_atom_long sysmidi_chantoid(t_atom_long channel, t_atom_long isinput)
{
    // Rounds down to the start of a block of 16: channel 37 becomes 32, and a negative channel
    // becomes 0.
    t_atom_long want = channel < 0 ? 0 : channel & ~(t_atom_long)15;
    t_midiport* best = nullptr;
    t_linklist* list = portlist(isinput);
    long n = list ? (long)linklist_getsize(list) : 0;
    for (long i = 0; i < n; i++) {
        auto* p = (t_midiport*)linklist_getindex(list, i);
        // Takes the highest offset not above the block. With offsets 0, 16 and 48, channel 37 goes
        // to the port at 16. Offsets that are not multiples of 16 are left out, and of two equal
        // offsets the first in the list wins.
        if (p->offset % 16 == 0 && p->offset <= want && (!best || p->offset > best->offset))
            best = p;
    }
    return best ? best->id : 0;
}

extern "C" KIV_API t_atom_long sysmidi_rawport(t_atom_long n, t_atom_long isinput)
{
    // Port number 2 means offset 32, and a port must have exactly that offset; there is no
    // fallback to a lower one as in sysmidi_chantoid.
    return sysmidi_offsettoid(16 * n, isinput);
}

extern "C" KIV_API t_midiport* sysmidi_indextoport(t_atom_long index, t_atom_long isinput)
{
    t_linklist* list = portlist(isinput);
    // The one bounds check behind the index functions: a negative index or one past the end gives
    // null, so callers need only test the result.
    if (!list || index < 0 || index >= linklist_getsize(list))
        return nullptr;
    return (t_midiport*)linklist_getindex(list, (long)index);
}

extern "C" KIV_API t_atom_long sysmidi_indextoid(t_atom_long index, t_atom_long isinput)
{
    t_midiport* p = sysmidi_indextoport(index, isinput);
    return p ? p->id : 0;
}

extern "C" KIV_API t_atom_long sysmidi_porttoindex(t_midiport* port, t_atom_long isinput)
{
    // Stays -1 for a null port or one in the other direction's list, because findport writes the
    // index only on a match.
    long index = -1;
    findport(isinput, [port](t_midiport* p) { return p == port; }, &index);
    return index;
}

extern "C" KIV_API t_atom_long sysmidi_numdriverports(t_object*, t_object* driver, t_atom_long isinput)
{
    t_atom_long count = 0;
    // The test counts and always returns false, so findport never stops early and the returned
    // port is of no use.
    findport(isinput, [&](t_midiport* p) {
        count += p->driver == driver;
        return false;
    });
    return count;
}

extern "C" KIV_API t_midiport* sysmidi_indextodriverport(t_object*, t_object* driver, t_atom_long index,
                                                         t_atom_long isinput)
{
    t_atom_long seen = 0;
    // seen goes up only for this driver's ports, since && stops first at the others. With ports
    // owned by A, B, A, index 1 of driver A is the third port.
    return findport(isinput, [&](t_midiport* p) { return p->driver == driver && seen++ == index; });
}

extern "C" KIV_API t_object* sysmidi_idtodriver(t_object*, t_atom_long id, t_atom_long isinput)
{
    t_midiport* p = sysmidi_idtoport(id, isinput);
    // A deleted port has left the list, so its id gives null here, just like an id that was never
    // used.
    return p ? p->driver : nullptr;
}
