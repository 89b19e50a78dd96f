// patcher_control.cpp: box classes that act on patchers and the application:
// `thispatcher` (messages to its own patcher), `pcontrol` (opening, closing,
// loading and enabling other patchers), `key` and `keyup` (the keyboard) and
// `opened` (files the application was asked to open).

#include <cstdio>
#include <cstring>
#include <mutex>

#include "kiv/jpatcher_accessors.h"
#include "builtins/patcher_control.h"
#include "kernel/old_classes_internal.h"

// Requests that act on patchers are mostly queued here rather than carried out on arrival: the
// message method packs its arguments, and a second function does the work when the queue reaches
// it. thispatcher and pcontrol remember the patcher bound to `#P` when they are created. key and
// keyup objects are fed through shared outlets that key_sendshared drives, and opened objects sit
// on a linked list that opened_load walks. The initclass functions must run before the first three
// kinds of box are made, while opened builds its class with its first box.
void* g_thispatcher_out = nullptr;
// Within these functions both pointers are written only by thispatcher_forward, which sets them
// for the length of one delivery and then puts the earlier values back.
void* g_thispatcher_out2 = nullptr;

namespace {

constexpr size_t kAssistSize = 512;
constexpr long kAssistInlet = 1;

void assist_put(char* dest, const char* text)
{
    if (dest)
        snprintf(dest, kAssistSize, "%s", text);
}

// Null when nothing is bound to `#P`. The constructors store the result unchecked, so users of the
// stored patcher have to allow for null.
t_object* building_patcher() { return static_cast<t_object*>(gensym("#P")->thing); }

// ---- thispatcher ----

struct t_thispatcher {
    t_object ob;
    t_object* patcher;
    void* info_outlet;
    void* path_outlet;
    // When set, thispatcher_save also writes the window's state into the script.
    char save_window;
};

t_class* s_thispatcher_class = nullptr;

// The symbol that saved script lines use to address the newest thispatcher. The constructor binds
// it and `end` or the destructor releases it.
t_symbol* sym_q() { static t_symbol* s = gensym("#Q"); return s; }

void thispatcher_forward(t_object* o, t_symbol* s, short ac, t_atom* av)
{
    // The cast back is valid because ob is the first member of the struct.
    auto* x = reinterpret_cast<t_thispatcher*>(o);
    if (!x->patcher || !s)
        return;
    // A patcher method may send another thispatcher's message meanwhile.
    void* out = g_thispatcher_out;
    void* out2 = g_thispatcher_out2;
    g_thispatcher_out = x->info_outlet;
    g_thispatcher_out2 = x->path_outlet;
    typedmess(x->patcher, s, ac, av);
    // Restoring rather than clearing makes nesting work: if A's message triggers B's, B puts A's
    // outlets back, and A's later replies still leave by A.
    g_thispatcher_out = out;
    g_thispatcher_out2 = out2;
}

void thispatcher_anything(t_thispatcher* x, t_symbol* s, long ac, t_atom* av)
{
    // The deferred functions take a 16-bit count, so 40000 atoms are cut to 32767.
    short n = (short)(ac > 32767 ? 32767 : ac);
    // Window changes read from the object's own saved script apply at once.
    bool own_script = sym_q()->thing == &x->ob;
    // These four go through defer_low, except `window` while the object's own script is being
    // read; all other messages use defer_medium.
    bool low = (s == gensym("window") && !own_script) || s == gensym("replace") ||
               s == gensym("patcher") || s == gensym("wclose");
    if (low)
        defer_low(&x->ob, thispatcher_forward, s, n, av);
    else
        defer_medium(&x->ob, thispatcher_forward, s, n, av);
}

void thispatcher_savewindow(t_thispatcher* x, t_atom_long flag) { x->save_window = flag != 0; }

// Unbinds only if this object still holds the name. If a newer thispatcher has taken it over, that
// binding is left alone.
void thispatcher_end(t_thispatcher* x)
{
    if (sym_q()->thing == &x->ob)
        sym_q()->thing = nullptr;
}

// The order of the lines matters when the script is read back. The first recreates the object,
// whose constructor binds `#Q`; the lines after it reach the object through that name; `end` comes
// last because it removes the binding.
void thispatcher_save(t_thispatcher* x, void* b)
{
    binbuf_vinsert(b, "ss", gensym("#N"), gensym("thispatcher"));
    if (x->save_window) {
        // The patcher writes its own window lines and is given `#Q` as the name to address them
        // to.
        if (x->patcher)
            object_method(x->patcher, gensym("savewindow"), b, sym_q());
        // Reading this line back turns save_window on again, so the setting survives repeated
        // saving.
        binbuf_vinsert(b, "ssl", sym_q(), gensym("savewindow"), (t_atom_long)1);
    }
    binbuf_vinsert(b, "ss", sym_q(), gensym("end"));
}

void thispatcher_assist(t_thispatcher*, void*, long message, long index, char* dest)
{
    if (message == kAssistInlet)
        assist_put(dest, " Messages (write,dispose,etc.) to Send to Patcher");
    else
        assist_put(dest, index == 0 ? " Output From window info Messages"
                                    : " Pathname If patcher Is a File");
}

// A binding left behind would direct later `#Q` lines to freed memory.
void thispatcher_free(t_thispatcher* x)
{
    // Made from box text, no script line ever unbinds it.
    thispatcher_end(x);
}

void* thispatcher_new()
{
    auto* x = static_cast<t_thispatcher*>(object_alloc(s_thispatcher_class));
    if (!x)
        return nullptr;
    x->patcher = building_patcher();
    // Outlets are made right to left, so the info outlet, made last, is index 0 as
    // thispatcher_assist describes it.
    x->path_outlet = outlet_new(x, nullptr);
    x->info_outlet = outlet_new(x, nullptr);
    // Replaces any earlier binding, so from here until `end` script lines go to this object.
    sym_q()->thing = &x->ob;
    return x;
}

// ---- pcontrol ----

struct t_pcontrol {
    t_object ob;
    void* outlet;
    t_object* patcher;
};

t_class* s_pcontrol_class = nullptr;

// Gives the class name that accompanies each message sent to the controlled patcher, with a
// fallback for a box made while no patcher was bound.
t_symbol* patcher_classname(t_pcontrol* x)
{
    return x->patcher ? object_classname(x->patcher) : gensym("jpatcher");
}

void pcontrol_doload(t_object* o, t_symbol* s, short ac, t_atom* av)
{
    (void)o;
    // The first atom must be a symbol naming the file; anything else is dropped silently.
    if (ac < 1 || atom_gettype(av) != A_SYM)
        return;
    // The message name selects both flags: `load` gives visible 1 and reuse 0, `shroud` gives 0
    // and 0, `loadunique` gives 1 and 1.
    short visible = s == gensym("shroud") ? 0 : 1;
    short reuse = s == gensym("loadunique") ? 1 : 0;
    // The atoms after the file name are passed on as arguments, hence the count less one.
    nameload_unique(atom_getsym(av)->name, (short)(ac - 1), av + 1, visible, reuse);
}

void pcontrol_load(t_pcontrol* x, t_symbol* s, long ac, t_atom* av)
{
    // The selector travels with the deferred call because pcontrol_doload needs it to tell its
    // three messages apart.
    defer_low(&x->ob, pcontrol_doload, s, (short)(ac > 32767 ? 32767 : ac), av);
}

void pcontrol_doopenclose(t_object* o, t_symbol* s, short, t_atom*)
{
    auto* x = reinterpret_cast<t_pcontrol*>(o);
    // `open` is translated to a double click and everything else to a window close.
    t_symbol* msg = s == gensym("open") ? gensym("dblclick") : gensym("wclose");
    outlet_msg(static_cast<struct outlet*>(x->outlet), patcher_classname(x), msg, nullptr, nullptr);
}

void pcontrol_openclose(t_pcontrol* x, t_symbol* s)
{
    defer_low(&x->ob, pcontrol_doopenclose, s, 0, nullptr);
}

void pcontrol_open(t_pcontrol* x) { pcontrol_openclose(x, gensym("open")); }

void pcontrol_close(t_pcontrol* x) { pcontrol_openclose(x, gensym("close")); }

void pcontrol_doenable(t_object* o, t_symbol*, short ac, t_atom* av)
{
    auto* x = reinterpret_cast<t_pcontrol*>(o);
    t_atom pair[2];
    // Missing numbers count as 0, so `enable 1` sends the pair 1 0.
    atom_setlong(pair, ac > 0 ? atom_getlong(av) : 0);
    atom_setlong(pair + 1, ac > 1 ? atom_getlong(av + 1) : 0);
    outlet_msg(static_cast<struct outlet*>(x->outlet), patcher_classname(x), gensym("setrock"),
               (void*)(t_ptr_int)2, pair);
}

void pcontrol_enable(t_pcontrol* x, t_atom_long on, t_atom_long deep)
{
    t_atom pair[2];
    atom_setlong(pair, on);
    atom_setlong(pair + 1, deep);
    // Both numbers are packed into atoms because a deferred function receives only a symbol and an
    // atom list.
    defer_low(&x->ob, pcontrol_doenable, nullptr, 2, pair);
}

void pcontrol_dohelp(t_object*, t_symbol* s, short, t_atom*)
{
    if (s && s->name[0])
        classname_openhelp(s);
}

// The class name travels in the slot normally used for the message name, so no atoms are needed.
void pcontrol_help(t_pcontrol* x, t_symbol* s) { defer_low(&x->ob, pcontrol_dohelp, s, 0, nullptr); }

void pcontrol_assist(t_pcontrol*, void*, long message, long, char* dest)
{
    assist_put(dest, message == kAssistInlet ? " Control Message to Send to Patcher Window"
                                             : " Connect to Inlet of Patcher to be Controlled");
}

void* pcontrol_new()
{
    auto* x = static_cast<t_pcontrol*>(object_alloc(s_pcontrol_class));
    if (!x)
        return nullptr;
    x->patcher = building_patcher();
    x->outlet = outlet_new(x, nullptr);
    return x;
}

// ---- key and keyup ----

constexpr int kKeyOutlets = 4;

struct t_key {
    t_object ob;
    void* outlets[kKeyOutlets];  // 0 the leftmost
    // 0 for key and 1 for keyup. It also serves as the first index into s_shared, so no other
    // value is allowed.
    long up;
};

t_class* s_key_class = nullptr;
t_class* s_keyup_class = nullptr;

// The shared outlets belong to no object and live as long as the
// application; every key object hangs its own outlets on them.
void* s_shared[2][kKeyOutlets];

void* key_new_common(t_class* c, long up)
{
    auto* x = static_cast<t_key*>(object_alloc(c));
    if (!x)
        return nullptr;
    x->up = up;
    // The first object of each kind creates all four shared outlets, so testing the first slot is
    // enough for the set.
    if (!s_shared[up][0])
        for (auto& o : s_shared[up])
            o = outlet_new(nullptr, "int");
    // Made right to left, which puts outlets[0] leftmost.
    for (int k = kKeyOutlets - 1; k >= 0; k--)
        x->outlets[k] = intout(x);
    // Hooks each of the object's outlets to its shared counterpart, so one number sent on a shared
    // outlet reaches all objects of that kind.
    for (int k = 0; k < kKeyOutlets; k++)
        outlet_add(static_cast<struct outlet*>(s_shared[up][k]), x->outlets[k]);
    return x;
}

void* key_new() { return key_new_common(s_key_class, 0); }

void* keyup_new() { return key_new_common(s_keyup_class, 1); }

// The shared outlets outlive the object, so it must be detached from them; otherwise the next key
// would be sent to an outlet that is gone.
void key_free(t_key* x)
{
    for (int k = 0; k < kKeyOutlets; k++)
        if (s_shared[x->up][k])
            outlet_rm(static_cast<struct outlet*>(s_shared[x->up][k]), x->outlets[k]);
}

void key_assist(t_key* x, void*, long message, long index, char* dest)
{
    if (message == kAssistInlet || index < 0 || index >= kKeyOutlets)
        return;
    // Same order as the slots filled in key_sendshared: character, keycode, modifiers, independent
    // code.
    static const char* const what[kKeyOutlets] = {
        "ASCII Code", "Platform-Specific Keyboard Code", "Modifier Keys",
        "Platform-Independent Keyboard Code"};
    if (dest)
        snprintf(dest, kAssistSize, "%s of Key %s", what[index], x->up ? "Released" : "Pressed");
}

long key_keyboard(t_key*) { return 1; }

t_class* key_class(const char* name, method maker)
{
    t_class* c = class_new(name, maker, (method)key_free, (long)sizeof(t_key), nullptr, 0);
    class_addmethod(c, (method)key_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)key_keyboard, "(keyboard)", A_CANT, 0);
    // These objects have no inlet; their values come in only through the shared outlets.
    c->c_noinlet = 1;
    class_register(gensym("box"), c);
    return c;
}

// ---- opened ----

struct t_opened {
    t_object ob;
    // Lets opened_load request a report that opened_report sends later.
    void* report_qelem;
    t_symbol* pathname;
    t_symbol* filename;
    t_symbol* type;
    void* path_outlet;
    void* file_outlet;
    void* type_outlet;
    // The file type this object accepts, or kAnyType for all. The `type` symbol above instead
    // holds the type of the file last taken.
    uint32_t type_code;
    t_symbol* patcher_name;
    t_opened* next;
};

t_messlist* s_opened_class = nullptr;
t_opened* s_opened_list = nullptr;

// Marks an object with no type filter; opened_load compares against it.
constexpr uint32_t kAnyType = KIV_FOURCC('-', '-', '-', '-');

// New objects go to the head, so opened_load visits the newest first.
void opened_link(t_opened* x)
{
    x->next = s_opened_list;
    s_opened_list = x;
}

void opened_unlink(t_opened* x)
{
    // Walking the links themselves rather than the objects means removing the head needs no
    // special case. An object not on the list changes nothing.
    for (t_opened** p = &s_opened_list; *p; p = &(*p)->next)
        if (*p == x) {
            *p = x->next;
            return;
        }
}

void send_symbol(void* outlet, t_symbol* s)
{
    t_atom a;
    atom_setsym(&a, s);
    // Sent as the argument of a `symbol` message, so a file name cannot be mistaken for a message
    // of its own.
    outlet_anything(outlet, gensym("symbol"), 1, &a);
}

// Sends right to left, so the pathname comes last, when type and filename have already been
// delivered.
void opened_bang(t_opened* x)
{
    send_symbol(x->type_outlet, x->type);
    send_symbol(x->file_outlet, x->filename);
    send_symbol(x->path_outlet, x->pathname);
}

void opened_report(void* arg) { opened_bang(static_cast<t_opened*>(arg)); }

void opened_assist(t_opened*, void*, long message, long index, char* dest)
{
    static const char* const outs[3] = {" Pathname", " Filename", " Four-character Type Code"};
    if (message == kAssistInlet)
        assist_put(dest, " bang Reports Opened Filename and Type");
    else if (index >= 0 && index < 3)
        assist_put(dest, outs[index]);
}

void opened_free(t_opened* x)
{
    // Unlinking comes first so that opened_load can no longer find the object, and freeing the
    // qelem keeps a pending report from running on it afterwards.
    opened_unlink(x);
    if (x->report_qelem)
        qelem_free(x->report_qelem);
    x->report_qelem = nullptr;
}

void c_opened(void*)
{
    c_new(gensym("opened"), (method)opened_free, (long)sizeof(t_opened), 0, 0);
    c_addmess((method)opened_bang, gensym("bang"), A_NOTHING);
    c_addmess((method)opened_assist, gensym("assist"), A_CANT, 0);
}

t_opened* opened_alloc()
{
    // The first box builds the class; two building it at once would
    // register two records under one name.
    static std::once_flag built;
    t_opened* x = nullptr;
    std::call_once(built, [&x] { x = (t_opened*)box_obj_new(&s_opened_class, (method)c_opened); });
    // The very first call already has its object from inside call_once. Later calls arrive here
    // with null and make their own, as does a first call whose attempt failed.
    if (!x)
        x = (t_opened*)box_obj_new(&s_opened_class, (method)c_opened);
    return x;
}

uint32_t type_from_text(const char* text)
{
    // Short text is padded with spaces and long text is cut: `abc` becomes `abc` plus a space, and
    // `TEXTURE` becomes `TEXT`.
    char c[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; i < 4 && text[i]; i++)
        c[i] = text[i];
    return KIV_FOURCC(c[0], c[1], c[2], c[3]);
}

}  // namespace

extern "C" void* opened_new(t_symbol* type, t_symbol* patchername)
{
    t_opened* x = opened_alloc();
    if (!x)
        return nullptr;
    t_symbol* empty = gensym("");
    // All three are set to a real symbol, so a bang before any file has been opened still sends
    // valid atoms.
    x->pathname = x->filename = x->type = empty;
    // A missing or blank type argument means every type is accepted.
    x->type_code = (type && type->name[0]) ? type_from_text(type->name) : kAnyType;
    x->patcher_name = patchername ? patchername : empty;
    x->report_qelem = qelem_new(x, (t_qelemfn)opened_report);
    x->type_outlet = outlet_new(x, nullptr);
    x->file_outlet = outlet_new(x, nullptr);
    x->path_outlet = outlet_new(x, nullptr);
    // Linked last, because opened_load uses patcher_name and the qelem of whatever it finds on the
    // list.
    opened_link(x);
    return x;
}

// Offers one file to every opened object and returns 1 if at least one accepted its type,
// otherwise 0.
extern "C" short opened_load(const char* filename, short path, t_fourcc type)
{
    if (!filename)
        return 0;
    short took = 0;
    for (t_opened* x = s_opened_list; x; x = x->next) {
        if (x->type_code != type && x->type_code != kAnyType)
            continue;
        took = 1;
        char full[4096];
        full[0] = 0;
        // If no full pathname can be formed, the plain filename is reported in its place.
        if (path_topathname(path, filename, full) != 0)
            snprintf(full, sizeof(full), "%s", filename);
        // Splits the code into characters, highest byte first, so 0x54455854 becomes `TEXT`.
        char typetext[5] = {(char)(type >> 24), (char)(type >> 16), (char)(type >> 8), (char)type, 0};
        x->filename = gensym(filename);
        x->pathname = gensym(full);
        x->type = gensym(typetext);
        if (x->patcher_name->name[0]) {
            char name[4096];
            // The lookup works on a private copy, since a symbol's text is shared by everyone
            // holding it.
            snprintf(name, sizeof(name), "%s", x->patcher_name->name);
            const t_fourcc types[2] = {KIV_FOURCC('k', 'i', 'v', 'b'), KIV_FOURCC('T', 'E', 'X', 'T')};
            short found_path = 0;
            t_fourcc found_type = 0;
            // A nonzero result means the patcher was not found. The error is posted, but the
            // object still reports the file below.
            if (locatefile_extended(name, &found_path, &found_type, types, 2) != 0) {
                error("can't open %s", x->patcher_name->name);
            } else if (auto* p = static_cast<t_object*>(fileload(name, found_path))) {
                typedmess(p, gensym("front"), 0, nullptr);
            }
        }
        // Nothing is sent from here: the outlets fire when the qelem runs opened_report, which
        // reads the symbols stored above.
        qelem_set(x->report_qelem);
    }
    return took;
}

extern "C" void key_sendshared(long up, long character, long keycode, long modifiers,
                               long independent)
{
    void** shared = s_shared[up ? 1 : 0];
    // Until the first object of this kind exists there are no shared outlets, and the key is
    // dropped.
    if (!shared[0])
        return;
    // Right to left, as every object sends.
    outlet_int(shared[3], independent);
    outlet_int(shared[2], modifiers);
    outlet_int(shared[1], keycode);
    outlet_int(shared[0], character);
}

// Returns null for an index outside 0 to 3, and also before the first object of that kind has been
// made.
extern "C" void* key_sharedoutlet(long up, long index)
{
    if (index < 0 || index >= kKeyOutlets)
        return nullptr;
    return s_shared[up ? 1 : 0][index];
}

extern "C" void thispatcher_initclass(void)
{
    t_class* c = class_new("thispatcher", (method)thispatcher_new, (method)thispatcher_free,
                           (long)sizeof(t_thispatcher), nullptr, 0);
    class_addmethod(c, (method)thispatcher_anything, "anything", A_GIMME, 0);
    class_addmethod(c, (method)thispatcher_savewindow, "savewindow", A_LONG, 0);
    class_addmethod(c, (method)thispatcher_end, "end", 0);
    class_addmethod(c, (method)thispatcher_save, "save", A_CANT, 0);
    class_addmethod(c, (method)thispatcher_assist, "assist", A_CANT, 0);
    class_register(gensym("box"), c);
    s_thispatcher_class = c;
    // Plug-ins find the reply outlets through these symbols' object slots.
    gensym("g_thispatcher_out")->thing = reinterpret_cast<t_object*>(&g_thispatcher_out);
    gensym("g_thispatcher_out2")->thing = reinterpret_cast<t_object*>(&g_thispatcher_out2);
}

extern "C" void pcontrol_initclass(void)
{
    // No free function is given, as pcontrol allocates nothing beyond its outlet.
    t_class* c = class_new("pcontrol", (method)pcontrol_new, nullptr, (long)sizeof(t_pcontrol),
                           nullptr, 0);
    class_addmethod(c, (method)pcontrol_load, "load", A_GIMME, 0);
    class_addmethod(c, (method)pcontrol_load, "shroud", A_GIMME, 0);
    class_addmethod(c, (method)pcontrol_load, "loadunique", A_GIMME, 0);
    class_addmethod(c, (method)pcontrol_open, "open", 0);
    class_addmethod(c, (method)pcontrol_close, "close", 0);
    // The second number is optional and arrives as 0 when left out.
    class_addmethod(c, (method)pcontrol_enable, "enable", A_LONG, A_DEFLONG, 0);
    class_addmethod(c, (method)pcontrol_help, "help", A_SYM, 0);
    class_addmethod(c, (method)pcontrol_assist, "assist", A_CANT, 0);
    class_register(gensym("box"), c);
    s_pcontrol_class = c;
}

extern "C" void key_initclass(void) { s_key_class = key_class("key", (method)key_new); }

extern "C" void keyup_initclass(void) { s_keyup_class = key_class("keyup", (method)keyup_new); }
