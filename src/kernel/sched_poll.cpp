// sched_poll.cpp: the poll of the global scheduler (every-time clocks, due
// clocks and MIDI packets, bounded by the throttle, kept on time by the slop),
// the tunables, stopping by Command-period and its resume, suspend and resume
// notices and the hooks published for the audio engine and the MIDI system.

#include "kernel/sched_internal.h"

#include <cmath>

#include "kernel/app_hooks.h"
#include "kernel/compat_internal.h"
#include "kernel/midi_hooks.h"
#include "kernel/qelem_internal.h"
#include "kernel/scheduler_internal.h"
#include "kernel/systhread_internal.h"
#include "kiv/alerts.h"
#include "kiv/critical.h"
#include "kiv/outlets.h"
#include "kiv/post.h"

namespace {

std::atomic<t_atom_long> s_pollthrottle{20};
std::atomic<t_atom_long> s_queuethrottle{10};
std::atomic<double> s_slop{25.0};

std::atomic<long> s_stopped{0};
std::atomic<long> s_cancelignored{0};
std::atomic<short> s_inalert{0};
std::atomic<long> s_suspended{0};
std::atomic<long> s_inpoll{0};
std::atomic<long> s_inqueue{0};
std::atomic<long> s_queuedisable{0};

// The user stores an outlet here; its address is published under "##suspend##".
void* s_suspend_outlet = nullptr;

double s_time_dummy = 0.0;
t_takeover s_takeover;

void global_settime(t_scheduler* g, double t) { g->s_time.store(t); }

double global_gettime(t_scheduler* g) { return g->s_time.load(); }

// Takes the head clock when it is due, under the clock region; the caller
// runs it outside the region.
t_clock* take_due_clock(t_scheduler* g)
{
    critical_enter(g->s_clock_critical);
    t_clock* c = g->s_clocks;
    if (c) {
        double now = global_gettime(g);
        if (now >= c->c_keytime) {
            if (s_slop.load(std::memory_order_relaxed) > now - c->c_keytime)
                global_settime(g, c->c_time);
            c->c_list = nullptr;
            g->s_clocks = c->c_next;
        } else {
            c = nullptr;
        }
    }
    critical_exit(g->s_clock_critical);
    return c;
}

void drop_global_clocks(void)
{
    if (g_global_scheduler)
        scheduler_dropclocks((t_object*)g_global_scheduler);
}

void suspend_notify(t_object*, t_symbol*, short ac, t_atom* av)
{
    void* o = s_suspend_outlet;
    if (o && ac > 0)
        outlet_int(o, atom_getlong(av));
}

void suspend_queue_notice(t_atom_long value)
{
    t_atom a;
    atom_setlong(&a, value);
    defer_low(nullptr, suspend_notify, nullptr, 1, &a);
}

void resetcancel_call(t_object*, t_symbol*, short, t_atom*) { sched_resetcancel(); }

void publish(const char* name, void* thing) { gensym(name)->thing = (t_object*)thing; }

}  // namespace

// ---- tunables ----

extern "C" KIV_API void sched_setpollthrottle(t_atom_long n, t_atom_long* old)
{
    if (old)
        *old = s_pollthrottle.load();
    if (n != -1)
        s_pollthrottle.store(n);
}

extern "C" KIV_API void sched_setqueuethrottle(t_atom_long n, t_atom_long* old)
{
    if (old)
        *old = s_queuethrottle.load();
    if (n != -1)
        s_queuethrottle.store(n);
}

extern "C" t_atom_long sched_getpollthrottle(void) { return s_pollthrottle.load(); }

extern "C" t_atom_long sched_getqueuethrottle(void) { return s_queuethrottle.load(); }

extern "C" double sched_getslop(void) { return s_slop.load(); }

extern "C" void sched_setslop(double* old, double value)
{
    if (old)
        *old = s_slop.load();
    if (value != -1.0)
        s_slop.store(value);
}

extern "C" long sched_isstopped(void) { return s_stopped.load(); }

extern "C" long sched_disablequeue(long value) { return s_queuedisable.exchange(value); }

extern "C" long sched_getdisablequeue(void) { return s_queuedisable.load(); }

extern "C" void sched_setinqueue(long value) { s_inqueue.store(value); }

extern "C" t_takeover* sched_gettakeover(void) { return &s_takeover; }

// ---- the poll ----

extern "C" void sched_takepoll(short flag, double* now)
{
    t_scheduler* g = g_global_scheduler;
    if (!g || !now)
        return;
    if (s_stopped.load()) {
        drop_global_clocks();
        return;
    }
    t_atom_long throttle = s_pollthrottle.load();
    if (flag == 0)
        systhread_timerstacksetup();
    if (critical_tryenter(g->s_timer_critical))
        return;

    double polltime = *now;
    global_settime(g, polltime);
    sched_pollbegins();
    evnum_incr();
    s_inpoll.store(1);
    bool midi = midi_hooks::sysmidi_usingdriver() != 0;

    // Every-time clocks are walked without a region; read the link first, as
    // the clock may unset itself.
    for (t_clock* c = g->s_everytime; c;) {
        t_clock* next = c->c_next;
        clock_execute(c);
        c = next;
    }

    bool found = false;
    for (t_atom_long pass = 0; pass < throttle; pass++) {
        found = false;
        global_settime(g, polltime);
        if (midi) {
            t_midiport* port = nullptr;
            unsigned char* bytes = nullptr;
            double stamp = 0.0;
            long length = 0;
            if (midi_hooks::sysmidi_rcvpacket(&port, &bytes, &stamp, &length) == 0) {
                found = true;
                if (polltime - stamp > 1000.0)
                    stamp = polltime;
                sched_midipacket_scheduler(port, bytes, length, nullptr, stamp);
                global_settime(g, polltime);
            }
        }
        if (t_clock* c = take_due_clock(g)) {
            found = true;
            clock_execute(c);
        }
        if (!found)
            break;
    }
    // The throttle left packets or clocks waiting: the next tick polls again.
    if (found)
        sched_pollfull();

    global_settime(g, polltime);
    s_inpoll.store(0);
    critical_exit(g->s_timer_critical);
}

extern "C" void sched_poll(short flag)
{
    double now = systimer_gettimertime();
    sched_takepoll(flag, &now);
}

extern "C" KIV_API short sched_isinpoll(void)
{
    if (scheduler_any_threads_possible())
        return systhread_istimerthread();
    return s_inpoll.load() ? 1 : 0;
}

extern "C" KIV_API short sched_isinqueue(void)
{
    return s_inqueue.load() ? systhread_ismainthread() : 0;
}

extern "C" KIV_API short isr(void) { return systhread_istimerthread(); }

extern "C" KIV_API short isr_set(short)
{
    post("isr_set: not supported!");
    return 0;
}

extern "C" KIV_API short inisr_set(short)
{
    post("inisr_set: not supported!");
    return 0;
}

// ---- MIDI packets ----

extern "C" void sched_midipacket_scheduler(void* x, unsigned char* bytes, long length,
                                           t_object* sched, double time)
{
    t_midiport* port = (t_midiport*)x;
    // Without bytes there is no status byte to read; a deleted port's
    // packets still in the ring have no one left to hear them.
    if (!port || !bytes || length <= 0 || !port->driver)
        return;
    if (!sched)
        sched = (t_object*)g_global_scheduler;
    port->pktbytes = bytes;
    port->pktlen = length;
    unsigned char status = bytes[0];
    evnum_incr();
    scheduler_settime(sched, time);
    if (status >= 0xF8) {
        midi_hooks::midiin_sendinput(1, sched, port, port, bytes, 1);
        return;
    }
    midi_hooks::midiin_sendinput(2, sched, port, port, bytes, length);
    unsigned char* pos = bytes;
    if (status & 0x80) {
        port->parsekind = (status >> 4) & 7;
        port->parsechan = (status & 15) + port->offset;
        if (status == 0xF0 || status == 0xF7) {
            port->insysex = 1;
        } else {
            // Any other status ends a system exclusive that lost its end.
            port->insysex = 0;
            pos++;
        }
    }
    midi_hooks::stdin_sendinput(sched, port, port, pos);
    if (port->insysex) {
        midi_hooks::midiin_sendinput(3, sched, port, port, bytes, length);
        for (unsigned char* p = pos; p < bytes + length; p++) {
            if (*p == 0xF7) {
                port->insysex = 0;
                break;
            }
        }
    }
}

extern "C" void sched_midipacket(void* port, unsigned char* bytes, long length, double time)
{
    sched_midipacket_scheduler(port, bytes, length, nullptr, time);
}

// ---- stop, resume, Command-period ----

extern "C" void sched_stop(void)
{
    s_stopped.store(1);
    drop_global_clocks();
}

extern "C" void sched_restart(void) { s_stopped.store(0); }

extern "C" void sched_cmdperiod_check(short keys_down)
{
    if (!keys_down || s_suspended.load() || s_cancelignored.load() ||
        app_hooks::g_kiv_disableschedstop().load())
        return;
    app_hooks::ouchstring_text("Choose Resume to restart the scheduler.");
    sched_stop();
}

// The keys are asked of the X server, a round trip that cost more than the
// rest of an idle tick together (it ran 500 times a second). Held down, as a
// stop asks, the keys stay down for many times this interval, so asking
// every 20 ms still stops the scheduler within one interval of the press.
constexpr double kCmdPeriodInterval = 20.0;

extern "C" void sched_cmdperiodtest(void)
{
    // Main thread only: the low queue's service asks.
    static double s_lastasked = -kCmdPeriodInterval;
    double now = systimer_gettime();
    if (now >= s_lastasked && now - s_lastasked < kCmdPeriodInterval)
        return;
    s_lastasked = now;
    sched_cmdperiod_check(app_hooks::CmdPeriodDown());
}

extern "C" short sched_ignorecancel(short flag)
{
    short previous = s_inalert.load();
    if (flag)
        s_cancelignored.store(1);
    else
        schedule_delay(nullptr, resetcancel_call, 1000, nullptr, 0, nullptr);
    s_inalert.store(flag != 0);
    return previous;
}

extern "C" void sched_resetcancel(void) { s_cancelignored.store(0); }

// ---- suspend and resume ----

extern "C" KIV_API void sched_suspend(void)
{
    if (app_hooks::kiv_debugsetting())
        post("sched_suspend");
    s_suspended.store(1);
    suspend_queue_notice(0);
}

extern "C" KIV_API void sched_resume(void)
{
    if (app_hooks::kiv_debugsetting())
        post("sched_resume");
    s_suspended.store(0);
    suspend_queue_notice(1);
}

// ---- start-up and shutdown ----

extern "C" void sched_init(void)
{
    s_takeover.action = systimer_takeaction;
    s_takeover.set_takeover = sched_set_takeover;
    s_takeover.samples_per_ms = 44.1;
    s_takeover.ms_per_sample = 1.0 / 44.1;
    s_takeover.samples_per_ms2 = 44.1;
    s_takeover.ms_per_sample2 = 1.0 / 44.1;
    s_takeover.time_dummy = &s_time_dummy;
    s_takeover.reserved = 0;
    // The flag is a byte the application owns; std::atomic<char> is laid out as one.
    s_takeover.overdrive = reinterpret_cast<char*>(&app_hooks::g_kiv_overdrive());

    publish("##suspend##", &s_suspend_outlet);
    publish("##_initialenable_##", (void*)(intptr_t)1);
    publish("sched_start", (void*)systimer_start);
    publish("__takeover", &s_takeover);
    publish("sched_midipacket_scheduler", (void*)sched_midipacket_scheduler);
    publish("sched_disablequeue", (void*)sched_disablequeue);
    sysqelem_initclass();
}

extern "C" void sched_midiinit(void)
{
    app_hooks::sysabout_text("Initializing MIDI");
    midi_hooks::sysmidi_init();
}

extern "C" void sched_start(void) { systimer_start(); }

extern "C" void sched_close(void)
{
    systimer_stop();
    midi_hooks::sysmidi_stop();
}

// ---- diagnostics ----

extern "C" void sched_takedump(void)
{
    t_scheduler* g = g_global_scheduler;
    if (!g)
        return;
    critical_enter(g->s_clock_critical);
    post("time %.4f", global_gettime(g));
    long n = 1;
    for (t_clock* c = g->s_clocks; c; c = c->c_next)
        post("%3ld: t %8.2f %8.2f %5ld", n++, c->c_keytime, c->c_time, (long)c->c_spare);
    critical_exit(g->s_clock_critical);
}

extern "C" void sched_printthreads(void) {}
