// midi_prefs.cpp: the edges of the MIDI system: each driver's settings file,
// the port lists the MIDI objects' menus are made from, the port listing,
// and the copy of the drivers into a standalone.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/prefs_internal.h"
#include "kiv/atoms.h"
#include "kiv/binbuf.h"
#include "kiv/creation.h"
#include "kiv/dispatch.h"
#include "kiv/fileops.h"
#include "kiv/jgraphics.h"
#include "kiv/memory.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "midi/midi_internal.h"

namespace {

// Turns a driver's port settings into a text file of messages and plays that file back later. On
// saving, save_ports and then the driver itself add messages to one binbuf, and lines_text makes
// the text that is written. On restoring, read_file gives each line to deliver, which checks its
// shape before sending it on, so a message added on one side needs its match on the other. The
// menu functions share one list from sysmidi_portmenu, whose item numbers start at 1. The rest
// posts the ports and copies driver bundles.
const char* const kAllDevices = "All Devices by Channel";
const char* const kSharedPrefs = "kivmidiprefs.txt";
const char* const kDefaultDriver = "alsamidi";

// While this is null, portdialog_item answers 0, which sysmidi_portdialog treats as nothing
// chosen.
t_midipopupfn s_popupfn = nullptr;

// A null driver or an unset name gives the empty symbol, so callers here can read ->name without a
// check of their own.
t_symbol* driver_name(t_object* driver)
{
    t_symbol* s = driver ? ((t_mididriver*)driver)->name : nullptr;
    return s ? s : gensym("");
}

// Adds the messages for one direction of one driver's ports; the save calls it once for inputs and
// once for outputs. Ports of other drivers and ports without the saved mark are passed over.
void save_ports(void* b, t_sysmidi* x, t_object* driver, bool isinput)
{
    t_symbol* sm = gensym("#SM");
    t_symbol* kind = gensym(isinput ? "innum" : "outnum");
    t_linklist* list = isinput ? x->inports : x->outports;
    long n = (long)linklist_getsize(list);
    for (long i = 0; i < n; i++) {
        auto* p = (t_midiport*)linklist_getindex(list, i);
        if (!p || p->driver != driver || !p->saved)
            continue;
        if (p->dynamic)
            binbuf_vinsert(b, "ssss", sm, gensym("createport"), kind, p->name);
        // Settings are keyed by port name, not by list position, so they still reach the right
        // port when the ports come up in another order.
        binbuf_vinsert(b, "ssssl", sm, gensym("portabbrev"), kind, p->name, (long)p->abbrev);
        binbuf_vinsert(b, "ssssl", sm, gensym("portoffset"), kind, p->name, (long)p->offset);
        // This message carries no innum or outnum. The last number gives the direction instead, 0
        // for input and 1 for output, as sysmidi_portenable reads it.
        binbuf_vinsert(b, "sssll", sm, gensym("portenable"), p->name, (long)p->enabled, isinput ? 0L : 1L);
    }
}

// Null means the atom is not a symbol, and deliver relies on that as its type check.
t_symbol* name_of(const t_atom* a)
{
    if (atom_gettype(a) == A_SYM || atom_gettype(a) == A_DOLLSYM)
        return atom_getsym(a);
    return nullptr;
}

bool is_long(const t_atom* a) { return atom_gettype(a) == A_LONG; }

// One line of a driver's file: only what the writer above produces, with
// the right types, runs; anything else is skipped with a warning, so a
// settings file can never send messages of its own choosing. Whether the
// line was taken; an empty one is neither taken nor skipped.
bool deliver(const char* filename, long line, std::vector<t_atom>& msg, t_object* driver)
{
    if (msg.empty())
        return false;
    long ac = (long)msg.size();
    t_atom* av = msg.data();
    t_symbol* receiver = name_of(av);
    t_symbol* selector = ac > 1 ? name_of(av + 1) : nullptr;
    // Null until sysmidi_init has made the object; every line is then skipped, since there is
    // nobody to send it to.
    t_object* sm = (t_object*)sysmidi_instance();
    bool ok = false;
    if (receiver && selector && sm) {
        const char* r = receiver->name;
        const char* sel = selector->name;
        if (!strcmp(r, "kiv") && !strcmp(sel, "midi")) {
            // The first line names the driver choice, which has no effect.
            ok = ac >= 3 && name_of(av + 2) == gensym("driverselect") && ac <= 4;
        } else if (!strcmp(r, "#SM")) {
            // A missing or non-symbol third atom leaves kind null, which matches neither
            // direction, so kindok is false.
            t_symbol* kind = ac > 2 ? name_of(av + 2) : nullptr;
            bool kindok = kind == gensym("innum") || kind == gensym("outnum");
            if (!strcmp(sel, "portabbrev") || !strcmp(sel, "portoffset")) {
                // The shape is receiver, selector, kind, name, number. For "#SM portoffset innum X
                // 16" the three atoms from av + 2 go on: innum, X and 16.
                if (ac == 5 && kindok && name_of(av + 3) && is_long(av + 4)) {
                    typedmess(sm, selector, 3, av + 2);
                    ok = true;
                }
            } else if (!strcmp(sel, "portenable")) {
                // The direction may be left out: with four atoms the method gets two arguments and
                // its third defaults to 0, meaning an input. With five, ac - 2 passes name, state
                // and direction.
                if ((ac == 4 || ac == 5) && name_of(av + 2) && is_long(av + 3) && (ac == 4 || is_long(av + 4))) {
                    typedmess(sm, selector, (short)(ac - 2), av + 2);
                    ok = true;
                }
            } else if (!strcmp(sel, "createport")) {
                // Written for dynamic ports, but nothing recreates them.
                ok = ac == 4 && kindok && name_of(av + 3);
            }
        } else if (!strcmp(r, "#MD") && driver) {
            // A non-null selector means ac is at least 2, so the count passed here cannot be
            // negative; a bare "#MD name" line sends no arguments.
            typedmess(driver, selector, (short)(ac - 2), av + 2);
            ok = true;
        }
    }
    if (!ok)
        object_warn(nullptr, "%s: line %ld: skipped", filename, line);
    return ok;
}

// 0 when the file was there and was read. A driver's own file that is there
// but holds none of its lines is kept aside by the save that would replace
// it; the older shared file is never written, so it stays as it is.
short read_file(const char* name, short folder, t_object* driver, bool own)
{
    // A missing file is no error: the ports keep what the driver gave them.
    if (!prefs_hasfile(name, folder))
        return -1;
    // The callback captures nothing, so what it needs and what it counts travel through its void
    // pointer.
    struct Reading {
        const char* name;
        t_object* driver;
        long taken, skipped;
    } reading{name, driver, 0, 0};
    auto each = [](void* arg, long line, std::vector<t_atom>& msg) {
        auto* r = static_cast<Reading*>(arg);
        // Noted before the call because deliver also returns false for an empty line, which must
        // not count as skipped.
        const bool empty = msg.empty();
        if (deliver(r->name, line, msg, r->driver))
            r->taken++;
        else if (!empty)
            r->skipped++;
    };
    const bool read = prefs_readmessages(name, folder, 64, each, &reading) == 0;
    // Three lines skipped and none taken marks the file; three skipped and one taken does not, and
    // neither does an empty file that was read.
    if (own)
        prefs_setunreadable(name, folder, !read || (reading.skipped && !reading.taken));
    return read ? 0 : -1;
}

// The text of a message list, one message a line, so that people can read
// and edit the file.
std::string lines_text(void* b)
{
    std::string text;
    std::vector<t_atom> msg;
    long typeoffset = 0, valueoffset = 0;
    t_atom a;
    // Writes the atoms gathered so far as one line, by way of a temporary binbuf that holds just
    // that message.
    auto flush = [&] {
        if (msg.empty())
            return;
        void* one = binbuf_new();
        if (!one)
            return;
        binbuf_insert(one, nullptr, (short)msg.size(), msg.data());
        t_handle h = sysmem_newhandle(0);
        long size = 0;
        if (h && !binbuf_totext(one, h, &size)) {
            std::string line(*h, (size_t)size);
            // Whatever spacing or line end the conversion leaves is cut off, so the newline added
            // below is the only one.
            while (!line.empty() && (line.back() == ' ' || line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            text += line + "\n";
        }
        if (h)
            sysmem_freehandle(h);
        object_free(one);
        msg.clear();
    };
    // A non-zero result ends the walk; the two offsets keep the place in the binbuf between calls.
    while (!binbuf_getatom(b, &typeoffset, &valueoffset, &a)) {
        if (atom_gettype(&a) == A_SEMI) {
            flush();
        } else {
            msg.push_back(a);
        }
    }
    // Catches a last message with no semicolon atom after it; otherwise msg is empty and this does
    // nothing.
    flush();
    return text;
}

// Opens the popup shifted by 12 for each row, so that its place follows the current port. With the
// mouse at my and port index 3, y is my - 36 without the all-devices entry and my - 48 with it.
// With no current port, y is my + 12 or my.
long portdialog_item(const t_midiportmenu& menu, long isinput, long flags, t_midiport** port)
{
    int mx = 0, my = 0;
    jmouse_getposition_global(&mx, &my);
    long index = *port ? sysmidi_porttoindex(*port, isinput) : -1;
    bool all = !(flags & 1);
    long y = my;
    if (!all)
        y = index >= 0 ? my - 12 * index : my + 12;
    else if (index >= 0)
        y = my - 12 * (index + 1);
    return s_popupfn ? s_popupfn(&menu, mx - 50, y) : 0;
}

}  // namespace

extern "C" void sysmidi_driverprefname(t_object* driver, char* name)
{
    snprintf(name, 256, "midi@%s.txt", driver_name(driver)->name);
}

extern "C" void sysmidi_savedriverprefs(t_object* driver, t_sysmidi* x)
{
    if (!driver || !x)
        return;
    short folder = 0;
    // A non-zero result means there is no folder to write to, so nothing is saved.
    if (preferences_path("", 1, &folder))
        return;
    void* b = binbuf_new();
    if (!b)
        return;
    binbuf_vinsert(b, "ssss", gensym("kiv"), gensym("midi"), gensym("driverselect"), gensym(""));
    save_ports(b, x, driver, true);
    save_ports(b, x, driver, false);
    // The driver adds its own settings after the port lines, in the same binbuf. It is handed
    // "#MD" because that is the receiver deliver routes back to the driver.
    method m = getfn(driver, gensym("saveprefs"));
    ((void (*)(t_object*, t_symbol*, void*))m)(driver, gensym("#MD"), b);
    char name[256];
    sysmidi_driverprefname(driver, name);
    std::string text = lines_text(b);
    // The text is a copy of its own by now, so the binbuf can go before the file is written.
    object_free(b);
    prefs_writefile(folder, name, text.data(), text.size());
}

extern "C" void sysmidi_restoreprefs(t_sysmidi*, t_object* driver)
{
    short folder = 0;
    if (!driver || preferences_path("", 1, &folder))
        return;
    char name[256];
    sysmidi_driverprefname(driver, name);
    t_symbol* md = gensym("#MD");
    // "#MD" stands for this driver only while its file is read; the earlier binding is put back at
    // the end.
    t_object* was = md->thing;
    md->thing = driver;
    // The shared file is a fallback: it is read only when the driver's own file is missing or
    // cannot be read, and only for the default driver.
    if (read_file(name, folder, driver, true) && !strcmp(driver_name(driver)->name, kDefaultDriver))
        read_file(kSharedPrefs, folder, driver, false);
    md->thing = was;
}

// ---- port lists and menus ----

bool sysmidi_portmenu(long isinput, long flags, t_midiport* current, t_midiportmenu* out)
{
    long n = (long)(isinput ? sysmidi_numinports() : sysmidi_numoutports());
    // The instance needs its own test because the port counts answer 1, not 0, when there is none.
    if (!sysmidi_instance() || n <= 0)
        return false;
    out->items.clear();
    // Bit 0 of flags leaves out the all-devices entry and its separator.
    bool all = !(flags & 1);
    if (all) {
        out->items.push_back(gensym(kAllDevices));
        out->items.push_back(gensym("-"));
    }
    // Item numbers start at 1, so the first port is item 3 after the two extra entries and item 1
    // without them.
    out->firstport = (long)out->items.size() + 1;
    for (long i = 0; i < n; i++)
        out->items.push_back(sysmidi_indextoname(i, isinput));
    long index = current ? sysmidi_porttoindex(current, isinput) : -1;
    // Port index 2 is item 5 with the extra entries and item 3 without. No port, or one not in
    // this list, checks item 1.
    out->checked = index >= 0 ? out->firstport + index : 1;
    return true;
}

void sysmidi_setpopupfn(t_midipopupfn fn) { s_popupfn = fn; }

t_midipopupfn sysmidi_getpopupfn(void) { return s_popupfn; }

// Returns 1 when a choice was made, with *port null for all devices. On 0 the caller's port is
// left as it was.
extern "C" long sysmidi_portdialog(long isinput, long flags, t_midiport** port)
{
    t_midiportmenu menu;
    if (!port || !sysmidi_portmenu(isinput, flags, *port, &menu))
        return 0;
    long item = portdialog_item(menu, isinput, flags, port);
    if (item <= 0 || item > (long)menu.items.size())
        return 0;
    // Only possible with the extra entries: without them firstport is 1 and item is at least 1.
    // Past this branch, item 5 with firstport 3 means port index 2.
    if (item < menu.firstport) {
        if (item != 1)
            return 0;  // the separator
        *port = nullptr;
        return 1;
    }
    *port = sysmidi_indextoport(item - menu.firstport, isinput);
    return 1;
}

extern "C" KIV_API long sysmidi_inputdialog(t_symbol*, long flags, t_midiport** port)
{
    return sysmidi_portdialog(1, flags, port);
}

extern "C" KIV_API long sysmidi_outputdialog(t_symbol*, long flags, t_midiport** port)
{
    return sysmidi_portdialog(0, flags, port);
}

// Returns a newly allocated array that nothing here keeps, so it is the caller's to free. The
// count includes the "-" in slot 0, which makes a menu's item number its index in the array.
extern "C" KIV_API t_symbol** sysmidi_listportitems(long flags, t_midiport* current, long isinput, long* count,
                                                    t_symbol*** items)
{
    // Cleared first, so a caller that looks only at these sees an empty list after an early
    // return.
    if (count)
        *count = 0;
    if (items)
        *items = nullptr;
    t_midiportmenu menu;
    if (!sysmidi_portmenu(isinput, flags, current, &menu))
        return nullptr;
    size_t n = menu.items.size() + 1;
    auto** list = (t_symbol**)sysmem_newptrclear((unsigned long)(n * sizeof(t_symbol*)));
    if (!list)
        return nullptr;
    list[0] = gensym("-");
    for (size_t i = 0; i < menu.items.size(); i++) {
        t_symbol* s = menu.items[i];
        // Only the all-devices entry is translated; port names are shown as the drivers gave them.
        if (s == gensym(kAllDevices))
            s = gensym_tr(kAllDevices);
        // checked counts from 1 and i from 0. The mark goes on after the translation, so it lands
        // in front of the text that is shown.
        if ((long)i + 1 == menu.checked) {
            std::string marked = std::string("!") + s->name;
            s = gensym(marked.c_str());
        }
        list[i + 1] = s;
    }
    if (count)
        *count = (long)n;
    if (items)
        *items = list;
    return list;
}

extern "C" KIV_API void sysmidi_listinfo(void)
{
    for (int isinput = 1; isinput >= 0; isinput--) {
        post(isinput ? "input ports" : "output ports");
        long n = (long)(isinput ? sysmidi_numinports() : sysmidi_numoutports());
        for (long i = 0; i < n; i++) {
            t_midiport* p = sysmidi_indextoport(i, isinput);
            if (!p)
                continue;
            // Abbreviations 1 to 26 print as a to z, so 3 is c; any other value prints as a dash.
            char letter = p->abbrev >= 1 && p->abbrev <= 26 ? (char)('a' + p->abbrev - 1) : '-';
            post(" %ld -- %s (%s) %c %ld %ld %ld", i + 1, p->name->name, driver_name(p->driver)->name, letter,
                 (long)p->driverref, (long)p->id, (long)p->offset);
        }
    }
}

// ---- standalone support ----

extern "C" void sysmidi_copysupport(short path)
{
    t_sysmidi* x = sysmidi_instance();
    if (!x) {
        post("sysmidi_copysupport: sysmidi not initialized.");
        return;
    }
    short dest = 0;
    if (path_createfolder(path, "mididrivers", &dest))
        return;
    // Kept in the MIDI object once the folder exists, before any driver is copied.
    x->supportpath = dest;
    short from = sysmidi_driverpath();
    long n = (long)linklist_getsize(x->drivers);
    for (long i = 0; i < n; i++) {
        auto* d = (t_object*)linklist_getindex(x->drivers, i);
        char file[512];
        nametab_filename(file, object_classname(d));
        // Cuts the file name at its last dot so that ".kvo" is not added twice; a dot in first
        // place is kept, since cutting there would leave nothing.
        char* dot = strrchr(file, '.');
        if (dot && dot != file)
            *dot = 0;
        std::string bundle = std::string(file) + ".kvo";
        short folder = 0;
        // A driver with no bundle in the folder the drivers came from is passed over silently;
        // only a copy that fails is posted, and the loop goes on with the next.
        if (path_getpath(from, bundle.c_str(), &folder))
            continue;
        short copied = 0;
        if (path_copyfolder(folder, dest, bundle.c_str(), 1, &copied))
            post("sysmidi_copysupport: unable to copy midi driver %s.", bundle.c_str());
    }
}
