// kiv_diag.cpp: the application object's diagnostic messages: internal
// tables printed to the console, debugging switches and dialog exercises.
// None of them changes what a patcher computes.

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_services.h"
#include "app/kiv_files.h"
#include "app/kiv_internal.h"
#include "app/standalone.h"
#include "files/fileformats_internal.h"
#include "files/pathlists_internal.h"
#include "files/paths_internal.h"
#include "kernel/memory_internal.h"
#include "kernel/sched_internal.h"
#include "kernel/strings_internal.h"
#include "kernel/symbols_internal.h"
#include "kiv/categories.h"
#include "kiv/classes.h"
#include "kiv/clocks.h"
#include "kiv/dictionary.h"
#include "kiv/fileformats.h"
#include "kiv/fileops.h"
#include "kiv/memory.h"
#include "kiv/midi.h"
#include "kiv/objects.h"
#include "kiv/parameters.h"
#include "kiv/pathlists.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/sched.h"
#include "kiv/special_folders.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "kiv/systhread.h"
#include "kiv/systime.h"
#include "kiv/translation.h"
#include "loader/xpcoll_internal.h"
#include "object/class_properties.h"
#include "object/object_internal.h"
#include "params/parameter_system.h"
#include "params/remote_internal.h"
#include "shell/jdialog.h"
#include "shell/menus_internal.h"

// Runs the diagnostic messages: each handler either posts what a subsystem reports, sets a
// debugging switch, or exercises a dialog or path routine. The switches are globals, so a setting
// lasts until the next message changes it. The larger handlers do work of their own: listing
// installed externals, walking the support folder, timing the allocator and filling a support
// dictionary for the clipboard. The table near the end ties message names to handlers, and
// kiv_diag_messages hands it out.
bool g_kiv_notypeinfo = false;
// Set by the "mempagealign" message, where any nonzero argument means on.
bool g_kiv_mempagealign = false;

namespace {

void kiv_debug(t_kiv*, long on)
{
    // The platform's debugger entry would trap; a line in the log serves.
    cpost("kiv: debugger entry");
    // The flag is set before the confirming line is posted.
    g_kiv_debug = on != 0;
    post(on ? "turning on debugging" : "turning off debugging");
}

void kiv_debugbreak(t_kiv*) { cpost("kiv: debugger entry"); }

void kiv_size(t_kiv*) { post("%lld symbols in memory", (long long)symtab_total()); }

void kiv_counter(t_kiv*) { utils_report(); }

void kiv_reset(t_kiv*) { utils_resetcount(); }

void kiv_goto(t_kiv*, long month, long day, long year)
{
    // Zeroing the whole struct leaves the time of day at midnight, since the message gives only a
    // date.
    t_datetime d{};
    // The message order is month, day, year: "goto 1 31 2024" fills year 2024, month 1, day 31.
    d.year = (int32_t)year;
    d.month = (int32_t)month;
    d.day = (int32_t)day;
    // The seconds are posted in hexadecimal without a 0x prefix.
    post("%llx", (unsigned long long)systime_datetoseconds(&d));
}

void kiv_takedump(t_kiv*) { sched_takedump(); }

void kiv_printqueue(t_kiv*) { sched_printqueue(); }

void kiv_printthreads(t_kiv*) { sched_printthreads(); }

void kiv_setcontext(t_kiv* x, long n) { utils_setcontext(x, n); }

void kiv_usecontext(t_kiv*, long on) { utils_usecontext(on != 0); }

// Returns the state to the sender instead of posting it, unlike most handlers here.
long kiv_within_freeobject(t_kiv*) { return within_freeobject(); }

void kiv_printsymvalue(t_kiv*, t_symbol* s)
{
    // A message without a symbol argument arrives as null and is ignored.
    if (!s)
        return;
    // Prints the bound pointer itself, first in hex and then in decimal, and never follows it, so
    // whatever the symbol is bound to is left alone. A pointer of 0x10 shows as "10 (16)".
    post("%s value %lx (%ld)", s->name, (unsigned long)(uintptr_t)s->thing,
         (long)(intptr_t)s->thing);
}

void kiv_printproperty(t_kiv*, t_symbol* classname, t_symbol* property)
{
    if (!classname || !property)
        return;
    // Classes are looked up only among boxes. An unknown class and a missing property both leave
    // value null, and then nothing is posted.
    t_class* c = class_findbyname(gensym("box"), classname);
    t_symbol* value = c ? class_getproperty(c, property) : nullptr;
    if (value)
        post("property %s of %s is %s", property->name, classname->name, value->name);
}

void kiv_notypeinfo(t_kiv*, long on) { g_kiv_notypeinfo = on != 0; }

void kiv_paths(t_kiv*)
{
    // The startup list is printed by its name, the others from the global path lists. Each heading
    // is posted before its list so that the console output reads in order.
    post("-- startup paths:");
    path_printnamed("kiv-startup");
    post("-- search paths:");
    path_printlist(g_pathlist_search);
    post("-- help paths:");
    path_printlist(g_pathlist_help);
    // Action paths are never set in this edition.
    post("-- action paths:");
    post("-- current default paths:");
    path_printlist(g_pathlist_default);
}

void kiv_formats(t_kiv*) { fileformat_printlist(); }

void kiv_dumpxpcolls(t_kiv*, long on) { xpcoll_setdebug(on != 0); }

void kiv_dumppathcache(t_kiv*) { path_dumppathcache(); }

void kiv_definekind(t_kiv* x, t_symbol* s, long ac, t_atom* av) { filekind_define(x, s, ac, av); }

void kiv_dumpkinds(t_kiv*) { filekind_dump(); }

// The finder routine takes a plain object, hence the cast.
void kiv_findertest(t_kiv* x) { finder_test((t_object*)x); }

void kiv_pathtest(t_kiv* x, t_symbol* name, long n) { path_test(x, name, n); }

void kiv_test2floats(t_kiv*, double a, double b) { post("f1=%f, f2=%f", a, b); }

void kiv_test3floats(t_kiv*, double a, double b, double c)
{
    post("f1=%f, f2=%f, f3=%f", a, b, c);
}

void kiv_test4floats(t_kiv*, double a, double b, double c, double d)
{
    post("f1=%f, f2=%f, f3=%f, f4=%f", a, b, c, d);
}

void kiv_test5floats(t_kiv*, double a, double b, double c, double d, double e)
{
    post("f1=%f, f2=%f, f3=%f, f4=%f, f5=%f", a, b, c, d, e);
}

void kiv_testdialog(t_kiv*, t_symbol* prompt, t_symbol* text)
{
    // Stays null when the dialog hands back no text, which is what the later test relies on.
    char* answer = nullptr;
    // Missing symbols become empty strings, so the dialog is given real text pointers in either
    // case.
    long result = jdialog_showtext(prompt ? prompt->name : "", text ? text->name : "", 0, &answer);
    post("result is %ld", result);
    if (answer) {
        post("and text is %s", answer);
        // The returned text belongs to this handler, and it is released only after it has been
        // posted.
        sysmem_freeptr(answer);
    }
}

// Stores the number as it was sent, not reduced to 0 or 1 as the other switches are.
void kiv_testing_dialogsuppress(t_kiv*, long on) { g_kiv_testing_dialogsuppress = on; }

// Nothing receives what is typed: the dialog only says who asked.
void kiv_nameandpassword(t_kiv*)
{
    jdialog_getnameandpassword_sized(nullptr, 0, nullptr, 0, "A patcher asked for them.");
}

// The flag is atomic, so it can be switched while another thread reads it.
void kiv_debugipc(t_kiv*, long on) { g_kivremote_cpost_enable.store(on != 0); }

void kiv_mempagealign(t_kiv*, long on) { g_kiv_mempagealign = on != 0; }

// The message is accepted and answered with a line, but no memory is touched.
void kiv_mempagetest(t_kiv*) { post("mempagetest: nothing to test"); }

// Only posts; the process keeps running.
void kiv_crash(t_kiv*) { post("crash: not crashing"); }

void kiv_externs(t_kiv*)
{
    post("%s", str_tr("Installed external objects"));
    long count = 0;
    t_symbol** names = nullptr;
    // A nonzero result means the names could not be had. Nothing is freed on this way out.
    if (class_namespace_getclassnames(gensym("box"), &count, &names) || !names)
        return;
    for (long i = 0; i < count; i++) {
        t_class* c = class_findbyname(gensym("box"), names[i]);
        // The path number carries the origin: negative is a folder, positive is a collective, and
        // zero means no file to report, so the class is skipped.
        short path = c ? class_getpath(c) : 0;
        if (!path)
            continue;
        std::string line;
        // Builds folder, slash and class name. A folder of "/ext" and a class "foo" give
        // "/ext/foo"; a folder already ending in a slash gets no second one.
        if (path < 0) {
            char folder[PATH_NAME_SIZE] = "";
            path_topathname(path, "", folder);
            line = folder;
            if (line.empty() || line.back() != '/')
                line += '/';
            line += names[i]->name;
        } else {
            // There is no folder to show for a collective, so the name is followed by a translated
            // note instead.
            line = std::string(names[i]->name) + " (" + str_tr("installed from a collective") + ")";
        }
        post(" %s", line.c_str());
    }
    // Frees the array alone; the symbols it pointed to stay in the symbol table.
    sysmem_freeptr(names);
}

void kiv_midilist(t_kiv*) { sysmidi_listinfo(); }

void kiv_editmenustatus(t_kiv*) { cocoa_utils_editmenustatus(); }

// ---- externals not marked as the maker's own ----

void report_folder(short path, int depth)
{
    // A folder tree that loops back on itself ends somewhere.
    if (depth > 32)
        return;
    // Works depth first: each subfolder is reported in full before the next item of this folder.
    // The top folder has depth 0, so levels 0 to 32 are read.
    std::vector<t_folderitem> items = kiv_folderitems(path);
    t_fourcc externals[16];
    short nexternals = 0;
    // Fills in the file types that count as externals on this system and how many of them there
    // are, which bounds the comparison below.
    typelist_make(externals, TYPELIST_EXTERNALS, &nexternals);
    for (const t_folderitem& it : items) {
        if (it.type == KIV_FOURCC('f', 'o', 'l', 'd')) {
            short sub = 0;
            // path_getpath returns zero on success. A folder that gives no path number is passed
            // over rather than ending the walk.
            if (!path_getpath(path, it.name.c_str(), &sub) && sub)
                report_folder(sub, depth + 1);
            continue;
        }
        bool external = false;
        // One matching type is enough; once external is true, later types cannot clear it.
        for (short i = 0; i < nexternals; i++)
            external = external || externals[i] == it.type;
        if (!external)
            continue;
        // The mark is looked up by the file's name, extension included. A file without the
        // property gives null, which differs from "yes", so it is reported as well.
        t_symbol* marked = classfilename_getproperty(gensym(it.name.c_str()),
                                                     gensym("wbtfactoryexternal"));
        if (marked != gensym("yes"))
            post("%s: non-factory external\n", it.name.c_str());
    }
}

void kiv_reportnonfactoryexternals(t_kiv*)
{
    // With no support folder the path number is 0 and nothing is walked.
    if (short support = path_getsupportpath())
        report_folder(support, 0);
}

// ---- the memory benchmark ----

struct BenchStep {
    // One allocate and free pair: the bytes asked for, and the milliseconds each half took.
    unsigned long size;
    double alloc_ms;
    double free_ms;
};

void membench_passes(void)
{
    // Names the calling thread for the log, because the same passes run both from the message and
    // from a clock.
    const char* thread = systhread_ismainthread() ? "main"
                         : systhread_istimerthread() ? "timer" : "unknown";
    // The poll state is asked for only on the main thread; elsewhere the note stays empty.
    const char* inpoll = systhread_ismainthread() && sched_isinpoll() ? " (isinpoll)" : "";
    const long steps = 10240;
    // Sized before any timing starts, so storing a result never allocates between the measured
    // calls.
    std::vector<BenchStep> record((size_t)steps);
    struct Pass {
        const char* enter;
        unsigned long mod;
        unsigned long add;
        bool small;
    };
    // Sizes run from add up to add + mod - 1. The first pass draws 0 to 32742 bytes, the second
    // 32744 to 65486, the third 1048576 to 2097151 and the last 20971521 to 22020096.
    const Pass passes[] = {
        {"entering getbytes iteration in %s thread%s\n", 32743, 0, true},
        {"entering 1. > getbytes iteration in %s thread%s\n", 32743, 32744, false},
        {"entering 2. > getbytes iteration in %s thread%s\n", 1048576, 1048576, false},
        {"entering 3. > getbytes iteration in %s thread%s\n", 1048576, 20971521, false},
    };
    using clock = std::chrono::steady_clock;
    for (const Pass& pass : passes) {
        cpost(pass.enter, thread, inpoll);
        for (long i = 0; i < steps; i++) {
            // The cast to unsigned comes before the remainder, so a negative random number cannot
            // give a negative size.
            unsigned long size = (unsigned long)rerand() % pass.mod + pass.add;
            // Three readings bracket the two calls, and the middle one ends the allocation time
            // and starts the free time.
            auto t0 = clock::now();
            t_ptr block = sysmem_newptr(size);
            auto t1 = clock::now();
            sysmem_freeptr(block);
            auto t2 = clock::now();
            record[(size_t)i] = {size, std::chrono::duration<double, std::milli>(t1 - t0).count(),
                                 std::chrono::duration<double, std::milli>(t2 - t1).count()};
        }
        // Starting at -1 lets the first step win even if it measured 0 ms, so the size reported
        // with the longest time is a real one.
        BenchStep longest_alloc{0, -1, 0}, longest_free{0, 0, -1};
        double alloc_sum = 0, free_sum = 0, size_sum = 0;
        for (const BenchStep& b : record) {
            if (b.alloc_ms > longest_alloc.alloc_ms)
                longest_alloc = b;
            if (b.free_ms > longest_free.free_ms)
                longest_free = b;
            alloc_sum += b.alloc_ms;
            free_sum += b.free_ms;
            size_sum += (double)b.size;
        }
        // Averages are shown in bytes for the small pass and in megabytes of 1048576 bytes for the
        // rest.
        const double unit = pass.small ? 1.0 : 1048576.0;
        cpost("in %s thread%s; %s; size %s SYSMEM_MAX_GETBYTES: longest alloc %f ms (size %lu), "
              "average alloc %f ms (average size %f %s), longest free %f ms (size %lu), "
              "average free %f ms",
              thread, inpoll, "SYSMEM_ONLY_MALLOC_POOL enabled", pass.small ? "<" : ">",
              longest_alloc.alloc_ms, longest_alloc.size, alloc_sum / steps,
              size_sum / steps / unit, pass.small ? "bytes" : "MB", longest_free.free_ms,
              longest_free.size, free_sum / steps);
    }
}

// Has the shape a deferred call needs; the clock itself travels as the target object.
void membench_freeclock(t_object* clock, t_symbol*, short, t_atom*) { clock_free(clock); }

void membench_tick(void** clockslot)
{
    // Runs when the clock fires. The argument is the heap slot holding the clock, so the tick can
    // find and dispose of its own clock.
    membench_passes();
    // A clock is not freed from inside its own call.
    void* clock = *clockslot;
    // The clock pointer was copied out first, because the slot is gone after this.
    delete clockslot;
    defer_low((t_object*)clock, membench_freeclock, nullptr, 0, nullptr);
}

void kiv_membench(t_kiv*)
{
    // Seeds the generator and throws the first number away before any sizes are drawn.
    rand_setseed(0);
    (void)rerand();
    cpost(g_kiv_overdrive.load() ? "membench: overdrive is on\n" : "membench: overdrive is off\n");
    // The slot must outlive this function, as the clock fires later; membench_tick deletes it.
    auto** slot = new void*(nullptr);
    *slot = clock_new(slot, (method)membench_tick);
    // With no clock to fire, nobody else would delete the slot, so it is deleted here and only the
    // direct run takes place.
    if (*slot)
        clock_fset(*slot, 0);
    else
        delete slot;
    // The second run, on the calling thread; the clock's run was requested before it with zero
    // delay.
    membench_passes();
}

// ---- support information ----

void kiv_copysupportinfotoclipboard(t_kiv* x)
{
    auto* info = (t_dictionary*)gensym("#kiv:supportinfo")->thing;
    // The dictionary is found through a symbol's binding. If none is bound, the clipboard is left
    // alone.
    if (!info)
        return;
    t_object* clip = (t_object*)object_new(gensym("nobox"), gensym("clipboard"));
    if (!clip)
        return;
    // Removes the old entry before adding the new one, so repeated messages refresh the shared
    // dictionary instead of piling up values.
    auto put = [&](const char* key, auto set) {
        dictionary_deleteentry(info, gensym(key));
        set(gensym(key));
    };
    // Taken from the application object at this moment, like the mixer values below; "overdrive"
    // comes from a global instead.
    put("eventinterval", [&](t_symbol* k) { dictionary_appendlong(info, k, x->eventinterval); });
    put("overdrive", [&](t_symbol* k) {
        dictionary_appendsym(info, k, gensym(g_kiv_wantpreempt ? "on" : "off"));
    });
    put("mixerparallel", [&](t_symbol* k) {
        dictionary_appendsym(info, k, gensym(x->mixerparallel ? "on" : "off"));
    });
    put("mixercrossfade", [&](t_symbol* k) { dictionary_appendlong(info, k, x->mixergbitmode); });
    put("mixerlatency", [&](t_symbol* k) { dictionary_appendfloat(info, k, x->mixerlatency); });
    put("mixerramptime", [&](t_symbol* k) { dictionary_appendfloat(info, k, x->mixerramptime); });
    // The files layer keeps no dictionary of installed packages yet.
    put("packages", [&](t_symbol* k) {
        if (t_dictionary* packages = dictionary_new())
            dictionary_appenddictionary(info, k, (t_object*)packages);
    });
    // Sent last, once the entries are in place, because the clipboard object receives the
    // dictionary as it stands now.
    object_method(clip, gensym("fromdictionary"), info);
    object_free(clip);
}

// The casts drop the argument types, so a handler's parameters must fit the atoms its message is
// sent with.
const t_kiv_message s_messages[] = {
    {"debug", (method)kiv_debug},
    {"debugbreak", (method)kiv_debugbreak},
    {"size", (method)kiv_size},
    {"counter", (method)kiv_counter},
    {"reset", (method)kiv_reset},
    {"goto", (method)kiv_goto},
    {"takedump", (method)kiv_takedump},
    {"printqueue", (method)kiv_printqueue},
    {"printthreads", (method)kiv_printthreads},
    {"setcontext", (method)kiv_setcontext},
    {"usecontext", (method)kiv_usecontext},
    {"within_freeobject", (method)kiv_within_freeobject},
    {"printsymvalue", (method)kiv_printsymvalue},
    {"printproperty", (method)kiv_printproperty},
    {"notypeinfo", (method)kiv_notypeinfo},
    {"paths", (method)kiv_paths},
    {"externs", (method)kiv_externs},
    {"formats", (method)kiv_formats},
    {"dumpxpcolls", (method)kiv_dumpxpcolls},
    {"dumppathcache", (method)kiv_dumppathcache},
    {"definekind", (method)kiv_definekind},
    {"dumpkinds", (method)kiv_dumpkinds},
    {"findertest", (method)kiv_findertest},
    {"pathtest", (method)kiv_pathtest},
    {"test2floats", (method)kiv_test2floats},
    {"test3floats", (method)kiv_test3floats},
    {"test4floats", (method)kiv_test4floats},
    {"test5floats", (method)kiv_test5floats},
    {"testdialog", (method)kiv_testdialog},
    {"testing_dialogsuppress", (method)kiv_testing_dialogsuppress},
    {"nameandpassword", (method)kiv_nameandpassword},
    {"debugipc", (method)kiv_debugipc},
    {"mempagealign", (method)kiv_mempagealign},
    {"mempagetest", (method)kiv_mempagetest},
    {"crash", (method)kiv_crash},
    {"midilist", (method)kiv_midilist},
    {"editmenustatus", (method)kiv_editmenustatus},
    {"reportnonfactoryexternals", (method)kiv_reportnonfactoryexternals},
    {"membench", (method)kiv_membench},
    {"copysupportinfotoclipboard", (method)kiv_copysupportinfotoclipboard},
};

}  // namespace

extern "C" const t_kiv_message* kiv_diag_messages(long* count)
{
    // A caller that wants only the table may pass null.
    if (count)
        *count = (long)(sizeof(s_messages) / sizeof(s_messages[0]));
    return s_messages;
}
