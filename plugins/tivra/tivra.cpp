// tivra.cpp: shows and changes one setting of the outside audio engine (its
// first argument picks which): the left outlet feeds a pop-up menu with its
// items and the current index, the right one sends the plain value. The
// engine's values are read from its state record at every bang; commands
// go to the engine object bound to "dsp".

#include "kiv/kernel.h"
#include "kiv/translation.h"
#include "kiv_audio_state.h"

#include <cmath>
#include <initializer_list>
#include <cstdio>
#include <cstring>

namespace {

// The order must match k_modes: tivra_new finds the argument's position in that table and stores
// it as the mode. M_COUNT is the table's size and also the result when nothing matched.
enum Mode {
    M_CPU, M_IOVS, M_SR, M_SIGVS, M_DRIVER, M_OPTION, M_INFO, M_SWITCH, M_TAKEOVER, M_INPUT,
    M_OUTPUT, M_OPTIONNAME, M_CPULIMIT, M_OPTIMIZE, M_NUMINPUTS, M_NUMOUTPUTS, M_OVERDRIVE,
    M_TIMECODE, M_LATENCY, M_CONTROLFP, M_COUNT
};

const char* const k_modes[M_COUNT] = {
    "cpu", "iovs", "sr", "sigvs", "driver", "option", "info", "switch", "takeover", "input",
    "output", "optionname", "cpulimit", "optimize", "numinputs", "numoutputs", "overdrive",
    "timecode", "latency", "controlfp"};

typedef struct _tivra {
    t_object ob;
    t_symbol* mode_sym;
    long mode;
    // Which option or channel the box stands for, counted from 1. Modes that need no number hold
    // 0.
    long number;
    // Links the boxes into one list that starts at s_head.
    struct _tivra* next;
    void* right;
    void* left;
    // When set, command1 and command2 wrap what they send in an "override" message.
    char override_flag;
    // Made for the cpulimit mode only and null in the others.
    void* clock;
    // On/off state last shown by the switch mode, or -1 when the next tivra_update must show it
    // whatever it is.
    long lastdsp;
} t_tivra;

t_class* s_class = nullptr;
t_tivra* s_head = nullptr;
// Null until the framework has handed out its record. engine() tests it, so code that has a
// non-null engine may read the record without testing again.
t_kivaudio_state* s_state = nullptr;
long (*s_getdspstate)(void) = nullptr;

t_symbol* S(const char* s) { return gensym(s); }

// The engine counts only as the object of its own class bound to "dsp".
t_object* engine()
{
    t_object* e = S("dsp")->thing;
    if (!e || !s_state || object_classname(e) != S(KIVAUDIO_ENGINE_CLASS))
        return nullptr;
    return e;
}

// With a driver the values in use are the driver's; without one the engine's defaults are shown.
long cur_iovs() { return s_state->driver ? s_state->driver_iovs : s_state->default_iovs; }
long cur_sigvs() { return s_state->driver ? s_state->driver_sigvs : s_state->default_sigvs; }
double cur_sr() { return s_state->driver ? s_state->driver_sr : s_state->default_sr; }

// Counts come from a record this code does not own, so they are kept within the array they index:
// -1 becomes 0, and a count above cap becomes cap.
long clamp_count(long n, long cap) { return n < 0 ? 0 : n > cap ? cap : n; }

void out_set(t_tivra* x, long n)
{
    t_atom a;
    atom_setlong(&a, n);
    outlet_anything(x->left, S("set"), 1, &a);
}

void out_right_and_set(t_tivra* x, long n)
{
    // The right outlet goes first, so whatever listens there has the value before the menu is set.
    outlet_int(x->right, n);
    out_set(x, n);
}

// A value missing from the list gives 0, the same as the first item, so callers cannot tell the
// two apart.
long index_of(const long* list, long n, long value)
{
    for (long i = 0; i < n; i++)
        if (list[i] == value)
            return i;
    return 0;
}

long sr_index()
{
    long n = clamp_count(s_state->nsr, KIVAUDIO_CHOICES);
    // Both rates are compared as whole numbers, which is also how tivra_reset lists them, so a
    // fraction does not prevent a match.
    for (long i = 0; i < n; i++)
        if ((long)s_state->sr_choices[i] == (long)cur_sr())
            return i;
    return 0;
}

// A driver without subdrivers has one menu position of its own; otherwise the positions belong to
// its subdrivers, and an unknown current subdriver falls back on the first. 0, the result when no
// driver matches, is the "None" item.
long driver_index()
{
    long n = clamp_count(s_state->ndrivers, KIVAUDIO_DRIVERS);
    for (long i = 0; i < n; i++) {
        const t_kivaudio_driver& d = s_state->drivers[i];
        if (std::strcmp(d.name, s_state->curdriver) != 0)
            continue;
        long nsub = clamp_count(d.nsub, KIVAUDIO_SUBDRIVERS);
        if (!nsub)
            return d.menuindex;
        for (long j = 0; j < nsub; j++)
            if (std::strcmp(d.sub[j].name, s_state->cursubdriver) == 0)
                return d.sub[j].menuindex;
        return d.sub[0].menuindex;
    }
    return 0;
}

char takeover_active()
{
    t_object* rec = S("__takeover")->thing;
    if (!rec)
        return 0;
    // The record's pointer to its active flag (offset 72).
    char* flag = nullptr;
    // Copies the pointer out byte by byte, which asks nothing of the record's type or alignment. A
    // missing record or a null pointer counts as not active.
    std::memcpy(&flag, (char*)rec + 72, sizeof flag);
    return flag ? *flag : 0;
}

// ---- commands ----

void command1(t_tivra* x, const char* name, long value)
{
    t_object* e = engine();
    if (!e)
        return;
    // Under override the setting's name travels as the first argument, so iovs with 256 goes out
    // as "override iovs 256". Otherwise the engine's method of that name is looked up and called
    // directly, and nothing happens if there is none.
    if (x->override_flag) {
        t_atom a[2];
        atom_setsym(a, S(name));
        atom_setlong(a + 1, value);
        typedmess(e, S("override"), 2, a);
        return;
    }
    if (method m = zgetfn(e, S(name)))
        m(e, value);
}

void command2(t_tivra* x, const char* name, long a1, long a2)
{
    t_object* e = engine();
    if (!e)
        return;
    // Same two ways as in command1, with two numbers: channel 1 mapped to 3 goes out as "override
    // inremap 1 3".
    if (x->override_flag) {
        t_atom a[3];
        atom_setsym(a, S(name));
        atom_setlong(a + 1, a1);
        atom_setlong(a + 2, a2);
        typedmess(e, S("override"), 3, a);
        return;
    }
    if (method m = zgetfn(e, S(name)))
        m(e, a1, a2);
}

void setdriver(t_object* e, const char* driver, const char* sub)
{
    t_atom a[2];
    atom_setsym(a, S(driver));
    atom_setsym(a + 1, S(sub));
    typedmess(e, S("setdriver"), 2, a);
}

void tivra_command(t_tivra* x, long n)
{
    t_object* e = engine();
    if (!e)
        return;
    // n is a position in the menu that tivra_reset built. For iovs, sr and sigvs it is turned into
    // the value at that position, and a position outside the list is ignored.
    switch (x->mode) {
    case M_IOVS:
        if (n >= 0 && n < clamp_count(s_state->niovs, KIVAUDIO_CHOICES))
            command1(x, "iovs", s_state->iovs_choices[n]);
        break;
    case M_SR:
        if (n >= 0 && n < clamp_count(s_state->nsr, KIVAUDIO_CHOICES))
            command1(x, "sr", (long)s_state->sr_choices[n]);
        break;
    case M_SIGVS:
        if (n >= 0 && n < clamp_count(s_state->nsigvs, KIVAUDIO_CHOICES))
            command1(x, "sigvs", s_state->sigvs_choices[n]);
        break;
    case M_DRIVER: {
        // Position 0 is the "None" item, which is sent as two empty names.
        if (n == 0) {
            setdriver(e, "", "");
            break;
        }
        long nd = clamp_count(s_state->ndrivers, KIVAUDIO_DRIVERS);
        for (long i = 0; i < nd; i++) {
            const t_kivaudio_driver& d = s_state->drivers[i];
            long nsub = clamp_count(d.nsub, KIVAUDIO_SUBDRIVERS);
            // A driver's own position counts only when it has no subdrivers, the same rule that
            // driver_index and the menu follow. With subdrivers, the position picks the driver and
            // the subdriver together.
            if (!nsub && d.menuindex == n) {
                setdriver(e, d.name, "");
                return;
            }
            for (long j = 0; j < nsub; j++)
                if (d.sub[j].menuindex == n) {
                    setdriver(e, d.name, d.sub[j].name);
                    return;
                }
        }
        break;
    }
    case M_OPTION: {
        // Options are numbered from 1 but stored from 0, hence o - 1 below. The engine is sent the
        // value's position in the list, not its text.
        long o = x->number;
        if (o < 1 || o > clamp_count(s_state->noptions, KIVAUDIO_OPTIONS))
            break;
        if (n < 0 || n >= clamp_count(s_state->options[o - 1].nvalues, KIVAUDIO_VALUES))
            break;
        t_atom a[2];
        atom_setlong(a, o);
        atom_setlong(a + 1, n);
        typedmess(e, S("setoption"), 2, a);
        break;
    }
    case M_SWITCH:
        if (n) {
            // The method is called through a plain pointer, so the argument must be given at full
            // width, as 0L and not 0.
            if (method m = zgetfn(e, S("start")))
                m(e, 0L);
        } else if (method m = zgetfn(e, S("stop"))) {
            m(e);
        }
        break;
    case M_TAKEOVER: command1(x, "takeover", n != 0); break;
    case M_INPUT:
        // The upper bound is included because 0 is "Off" and channels count from 1: with 8 inputs,
        // 0 to 8 are accepted.
        if (n >= 0 && n <= clamp_count(s_state->ninputs, KIVAUDIO_CHANNELS))
            command2(x, "inremap", x->number, n);
        break;
    case M_OUTPUT:
        if (n >= 0 && n <= clamp_count(s_state->noutputs, KIVAUDIO_CHANNELS))
            command2(x, "outremap", x->number, n);
        break;
    // Sent as a whole percentage; tivra_bang multiplies the stored fraction by 100 to show it on
    // the same scale.
    case M_CPULIMIT: command1(x, "cpulimit", n); break;
    case M_OPTIMIZE: command1(x, "optimize", n != 0); break;
    // This setting belongs to the object bound to "kiv", not to the engine, though the test at the
    // top still requires an engine.
    case M_OVERDRIVE: {
        t_atom a;
        atom_setlong(&a, n != 0);
        if (t_object* kiv = S("kiv")->thing)
            typedmess(kiv, S("preempt"), 1, &a);
        break;
    }
    case M_TIMECODE: command1(x, "timecode", n != 0); break;
    default: break;
    }
}

// ---- showing ----

void tivra_bang(t_tivra* x)
{
    // Without an engine nothing is sent at all, not even zeros.
    if (!engine())
        return;
    t_kivaudio_state* st = s_state;
    switch (x->mode) {
    case M_CPU: {
        double load = 0.0;
        if (st->cpuraw != 0.0 && !std::isnan(st->cpuraw) && st->driver) {
            load = st->cpuraw * st->cpuscale;
            // Written as a negated comparison so that a NaN, which fails every comparison, also
            // ends up as 0.
            if (!(load > 0.0))
                load = 0.0;
            if (load > 1.0)
                load = 1.0;
        }
        // Written back to the shared record as a fraction from 0 to 1; the outlet gets a truncated
        // percentage, so 0.375 is sent as 37.
        st->cpuload = load;
        outlet_int(x->left, (t_atom_long)(load * 100.0));
        break;
    }
    case M_IOVS:
        outlet_int(x->right, cur_iovs());
        out_set(x, index_of(st->iovs_choices, clamp_count(st->niovs, KIVAUDIO_CHOICES), cur_iovs()));
        break;
    case M_SR:
        outlet_int(x->right, (t_atom_long)cur_sr());
        out_set(x, sr_index());
        break;
    case M_SIGVS:
        outlet_int(x->right, cur_sigvs());
        out_set(x, index_of(st->sigvs_choices, clamp_count(st->nsigvs, KIVAUDIO_CHOICES), cur_sigvs()));
        break;
    case M_DRIVER: out_set(x, driver_index()); break;
    case M_OPTION: {
        // The engine's method fills this in through the pointer; it stays 0 if there is no such
        // method.
        long value = 0;
        if (t_object* e = engine())
            if (method m = zgetfn(e, S("xgetoption")))
                m(e, x->number, &value);
        out_right_and_set(x, value);
        break;
    }
    case M_INFO:
        outlet_int(x->right, st->info[0]);
        outlet_int(x->left, st->info[1]);
        break;
    case M_SWITCH: {
        long state = s_getdspstate ? s_getdspstate() : 0;
        // Remembered before anything is sent, so a tivra_update set off by the notification or the
        // outlets finds the state already shown and does not repeat it.
        x->lastdsp = state;
        object_notify(x, S("dspstate_changed"), (void*)(t_ptr_int)state);
        out_right_and_set(x, state);
        break;
    }
    case M_TAKEOVER: out_right_and_set(x, takeover_active() ? st->takeover : 0); break;
    case M_INPUT:
    case M_OUTPUT: {
        long v = 0;
        long ch = x->number;
        // The maps count channels from 0 while the menu keeps 0 for "Off", so an entry of 2 is
        // shown as 3 and one of -1 as 0. Without a driver, or with a channel number outside the
        // map, 0 is shown.
        if (st->driver && ch >= 1 && ch <= KIVAUDIO_CHANNELS)
            v = (x->mode == M_INPUT ? st->inmap[ch - 1] : st->outmap[ch - 1]) + 1;
        out_right_and_set(x, v);
        break;
    }
    case M_CPULIMIT: out_set(x, (long)(st->cpulimit * 100.0)); break;
    case M_OPTIMIZE: out_right_and_set(x, st->optimize); break;
    case M_NUMINPUTS: out_right_and_set(x, st->driver_inputs); break;
    case M_NUMOUTPUTS: out_right_and_set(x, st->driver_outputs); break;
    case M_OVERDRIVE: out_right_and_set(x, takeover_active()); break;
    case M_TIMECODE: {
        // The engine's record, or 1.0 and zeros without one.
        struct Timecode {
            // The record found through the symbol is read by casting it to this struct, so the
            // order and widths of these fields must match the record's.
            double rate;
            t_atom_long fields[5];
            int32_t last;
        } builtin = {1.0, {0, 0, 0, 0, 0}, 0};
        auto* rec = (Timecode*)S("__#tivrc__")->thing;
        if (!rec)
            rec = &builtin;
        // One float for the rate, five whole numbers and the last field make up the seven atoms.
        t_atom a[7];
        atom_setfloat(a, rec->rate);
        for (int i = 0; i < 5; i++)
            atom_setlong(a + 1 + i, rec->fields[i]);
        atom_setlong(a + 6, rec->last);
        outlet_list(x->left, S("list"), 7, a);
        break;
    }
    case M_LATENCY: {
        // Both stay 0 without a driver or when it lacks the method. The output latency goes to the
        // right outlet first, then the input latency to the left.
        long in = 0, out = 0;
        if (st->driver)
            if (method m = zgetfn((t_object*)st->driver, S("latency")))
                m(st->driver, &in, &out);
        outlet_int(x->right, out);
        outlet_int(x->left, in);
        break;
    }
    default: break;
    }
}

void append_sym(t_tivra* x, const char* s)
{
    t_atom a;
    atom_setsym(&a, S(s));
    outlet_anything(x->left, S("append"), 1, &a);
}

void append_long(t_tivra* x, long n)
{
    t_atom a;
    atom_setlong(&a, n);
    outlet_anything(x->left, S("append"), 1, &a);
}

// Makes one item out of two atoms, either a driver with its subdriver or a channel number with its
// name.
void append_pair(t_tivra* x, t_atom* a) { outlet_anything(x->left, S("append"), 2, a); }

void tivra_reset(t_tivra* x)
{
    // Forgets the state shown, because the rebuilt menu needs its index again even if the engine
    // has not been switched meanwhile.
    if (x->mode == M_SWITCH)
        x->lastdsp = -1;
    if (!engine()) {
        // With no engine the old items are removed so that none can be chosen. The cpu and info
        // modes send plain numbers and have no menu to empty.
        if (x->mode != M_CPU && x->mode != M_INFO)
            outlet_anything(x->left, S("clear"), 0, nullptr);
        return;
    }
    t_kivaudio_state* st = s_state;
    auto clear = [x] { outlet_anything(x->left, S("clear"), 0, nullptr); };
    switch (x->mode) {
    case M_IOVS:
        clear();
        for (long i = 0; i < clamp_count(st->niovs, KIVAUDIO_CHOICES); i++)
            append_long(x, st->iovs_choices[i]);
        break;
    case M_SR:
        clear();
        for (long i = 0; i < clamp_count(st->nsr, KIVAUDIO_CHOICES); i++)
            append_long(x, (long)st->sr_choices[i]);
        break;
    case M_SIGVS:
        clear();
        for (long i = 0; i < clamp_count(st->nsigvs, KIVAUDIO_CHOICES); i++)
            append_long(x, st->sigvs_choices[i]);
        break;
    case M_DRIVER:
        clear();
        // The items must come out in the order that the record's menuindex fields count, with
        // "None" at 0, because tivra_command and driver_index translate by those fields and not by
        // counting items.
        append_sym(x, str_tr("None"));
        for (long i = 0; i < clamp_count(st->ndrivers, KIVAUDIO_DRIVERS); i++) {
            const t_kivaudio_driver& d = st->drivers[i];
            long nsub = clamp_count(d.nsub, KIVAUDIO_SUBDRIVERS);
            if (!nsub)
                append_sym(x, d.name);
            for (long j = 0; j < nsub; j++) {
                t_atom a[2];
                atom_setsym(a, S(d.name));
                atom_setsym(a + 1, S(d.sub[j].name));
                append_pair(x, a);
            }
        }
        break;
    case M_OPTION:
    case M_OPTIONNAME: {
        clear();
        long o = x->number;
        // The menu has been cleared by now, so an option number the engine does not have leaves it
        // empty.
        if (o < 1 || o > clamp_count(st->noptions, KIVAUDIO_OPTIONS))
            break;
        const t_kivaudio_option& opt = st->options[o - 1];
        if (x->mode == M_OPTIONNAME) {
            append_sym(x, opt.name);
            break;
        }
        for (long i = 0; i < clamp_count(opt.nvalues, KIVAUDIO_VALUES); i++)
            append_sym(x, opt.values[i]);
        break;
    }
    case M_SWITCH:
    case M_TAKEOVER:
    case M_OPTIMIZE:
    case M_OVERDRIVE:
        clear();
        // "Off" comes first so that the item's position, 0 or 1, is itself the value to send.
        append_sym(x, str_tr("Off"));
        append_sym(x, str_tr("On"));
        break;
    case M_INPUT:
    case M_OUTPUT: {
        clear();
        // "Off" takes position 0, which puts channel i + 1 at position i + 1, the number
        // tivra_command passes on.
        append_sym(x, str_tr("Off"));
        bool in = x->mode == M_INPUT;
        long n = clamp_count(in ? st->ninputs : st->noutputs, KIVAUDIO_CHANNELS);
        for (long i = 0; i < n; i++) {
            t_atom a[2];
            atom_setlong(a, i + 1);
            atom_setsym(a + 1, S(in ? st->innames[i] : st->outnames[i]));
            append_pair(x, a);
        }
        break;
    }
    default: break;
    }
}

void tivra_update(t_tivra* x)
{
    // Only the switch mode can tell that nothing has changed; the others show their value again on
    // each update.
    if (x->mode == M_SWITCH) {
        long state = s_getdspstate ? s_getdspstate() : 0;
        if (state == x->lastdsp)
            return;
    }
    tivra_bang(x);
}

void tivra_loadbang(t_tivra* x)
{
    // The items must be in the menu before the bang sets the current one.
    tivra_reset(x);
    tivra_bang(x);
}

void tivra_set(t_tivra* x, t_atom_long n)
{
    if ((x->mode != M_INPUT && x->mode != M_OUTPUT) || !engine())
        return;
    // Moves the box to another channel, which must be one the engine has at present. The menu is
    // then rebuilt and the new channel's mapping shown.
    long channels = x->mode == M_INPUT ? s_state->ninputs : s_state->noutputs;
    if (n < 1 || n > channels)
        return;
    x->number = (long)n;
    tivra_reset(x);
    tivra_bang(x);
}

void tivra_int(t_tivra* x, t_atom_long n)
{
    if (n < -2147483647L || n > 2147483647L)
        return;
    tivra_command(x, (long)n);
}

void tivra_float(t_tivra* x, double f)
{
    // NaN is not equal to itself, which the first test uses. All three tests come before the
    // conversion, which is undefined for values that do not fit. Within the range the fraction is
    // dropped: 2.9 acts as 2.
    if (!(f == f) || f > 2147483647.0 || f < -2147483647.0)
        return;
    tivra_int(x, (t_atom_long)f);
}

void tivra_in1(t_tivra* x, t_atom_long n)
{
    if (n < -2147483647L || n > 2147483647L)
        return;
    // The right inlet takes the value itself where the left takes a menu position: in sr mode
    // 44100 is sent on as a rate, not looked up as an item. Modes that only show something ignore
    // the number, and the rest treat it as the left inlet would.
    switch (x->mode) {
    case M_IOVS: command1(x, "iovs", (long)n); break;
    case M_SR: command1(x, "sr", (long)n); break;
    case M_SIGVS: command1(x, "sigvs", (long)n); break;
    case M_INFO:
    case M_OPTIONNAME:
    case M_NUMINPUTS:
    case M_NUMOUTPUTS:
    case M_CPU:
    case M_LATENCY:
    case M_CONTROLFP: break;
    default: tivra_command(x, (long)n); break;
    }
}

void tivra_override(t_tivra* x, t_atom_long n) { x->override_flag = n != 0; }

// Lets whoever has the head of the list walk through the boxes without knowing the struct.
t_tivra* tivra_next(t_tivra* x) { return x->next; }

void tivra_tick(t_tivra* x) { outlet_bang(x->right); }

void tivra_overlimit(t_tivra* x)
{
    // The clock sends the bang from tivra_tick instead of from within the caller's own call.
    if (x->mode == M_CPULIMIT && engine() && x->clock)
        clock_delay(x->clock, 0);
}

void tivra_nothing(t_tivra*) {}
void tivra_nothing_sym(t_tivra*, t_symbol*) {}
void tivra_nothing_long(t_tivra*, t_atom_long) {}

void tivra_assist(t_tivra*, void*, long kind, long index, char* text)
{
    if (!text)
        return;
    const char* s = nullptr;
    if (kind == 1)
        s = index == 0 ? "(int) Menu Index Commands" : index == 1 ? "(int) Value Commands" : nullptr;
    else if (kind == 2)
        s = index == 0 ? "Sets Menu and Menu Index State" : index == 1 ? "Value State" : nullptr;
    if (s)
        std::snprintf(text, 512, "%s", str_tr(s));
}

void* tivra_new(t_symbol*, long ac, t_atom* av)
{
    if (ac < 1 || !av || av[0].type != A_SYM) {
        object_error(nullptr, "tivra: bad/missing arguments");
        return nullptr;
    }
    t_symbol* mode = av[0].value.w_sym;
    long m = 0;
    // gensym returns the same pointer for equal names, so comparing pointers is enough.
    while (m < M_COUNT && mode != S(k_modes[m]))
        m++;
    if (m == M_COUNT) {
        object_error(nullptr, "tivra: bad argument %s", mode->name);
        return nullptr;
    }
    long number = 0;
    // These modes refer to one option or channel and need its number. The range is not tested
    // here, as the engine may have no such list yet; tivra_bang and tivra_reset check it before
    // they index with it.
    if (m == M_OPTION || m == M_INPUT || m == M_OUTPUT || m == M_OPTIONNAME) {
        if (ac < 2 || av[1].type != A_LONG) {
            object_error(nullptr, "tivra: number argument required");
            return nullptr;
        }
        number = (long)av[1].value.w_long;
    }
    auto* x = (t_tivra*)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->mode_sym = mode;
    x->mode = m;
    x->number = number;
    x->override_flag = 0;
    x->lastdsp = -1;
    intin(x, 1);
    // Outlets are added from right to left, so the one made last is the leftmost.
    x->right = intout(x);
    x->left = outlet_new(x, nullptr);
    x->clock = m == M_CPULIMIT ? clock_new(x, (method)tivra_tick) : nullptr;
    x->next = s_head;
    s_head = x;
    return x;
}

void tivra_free(t_tivra* x)
{
    // The clock goes first, so that it cannot fire for a box that is being freed.
    if (x->clock)
        freeobject((t_object*)x->clock);
    // Walks the links themselves and not the boxes, so removing the head needs no special case. A
    // box left in the list would have others follow a pointer into freed memory.
    for (t_tivra** p = &s_head; *p; p = &(*p)->next)
        if (*p == x) {
            *p = x->next;
            break;
        }
}

}  // namespace

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    t_class* c = class_new("tivra", (method)tivra_new, (method)tivra_free, (long)sizeof(t_tivra), nullptr,
                           A_GIMME, 0);
    class_addmethod(c, (method)tivra_next, "next", A_CANT, 0);
    class_addmethod(c, (method)tivra_reset, "reset", A_CANT, 0);
    class_addmethod(c, (method)tivra_overlimit, "overlimit", A_CANT, 0);
    class_addmethod(c, (method)tivra_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)tivra_update, "update", 0);
    class_addmethod(c, (method)tivra_bang, "bang", 0);
    class_addmethod(c, (method)tivra_loadbang, "loadbang", 0);
    class_addmethod(c, (method)tivra_override, "override", A_LONG, 0);
    class_addmethod(c, (method)tivra_set, "set", A_LONG, 0);
    class_addmethod(c, (method)tivra_int, "int", A_LONG, 0);
    class_addmethod(c, (method)tivra_in1, "in1", A_LONG, 0);
    class_addmethod(c, (method)tivra_float, "float", A_FLOAT, 0);
    // These do nothing; their method entries say so to the documentation.
    t_symbol* sticky = gensym("sticky_method");
    t_symbol* undocumented = gensym("undocumented");
    if (t_object* a = attribute_new_parse("undocumented", gensym("long"), 0, "1"))
        if (class_sticky(c, sticky, undocumented, a))
            object_free(a);
    class_addmethod(c, (method)tivra_nothing, "clear", 0);
    class_addmethod(c, (method)tivra_nothing, "default", 0);
    class_addmethod(c, (method)tivra_nothing_sym, "rc", A_SYM, 0);
    class_addmethod(c, (method)tivra_nothing_long, "pc", A_LONG, 0);
    class_sticky_clear(c, sticky, undocumented);

    // The engine's framework: the copy start-up loaded. Without it the
    // class still works, as with no engine.
    if (void* fw = kivaudio_framework_open((const void*)&tivra_new)) {
        auto sysinit = (long (*)(long))dlsym(fw, "z_sysinit");
        s_getdspstate = (long (*)(void))dlsym(fw, "sys_getdspstate");
        auto getstate = (t_kivaudio_getstate_fn)dlsym(fw, "kivaudio_getstate");
        s_state = getstate ? getstate() : nullptr;
        if (sysinit)
            sysinit(0);
    }
    // Publishes the address of the head variable, not its current value, so it stays right as
    // boxes come and go. The cast only fits it into the symbol; what it points to is not an
    // object.
    S("##tivra_head##")->thing = (t_object*)&s_head;
    for (const char* m : k_modes)
        S(m);
    for (const char* s : {"kiv", "dsp", "set", "", "clear", "append", "None", "Off", "override",
                          "__#tivrc__", "list", "##controlfp_info##"})
        S(s);
    t_kiv_err err = class_register(gensym("box"), c);
    if (err)
        return (int)err;
    // Set only after registration succeeded; tivra_new allocates its boxes from this class.
    s_class = c;
    return 0;
}
