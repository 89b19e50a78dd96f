// console_queue.cpp: the path of a posted line to a console row. Any thread
// posts into a ring of 10,000 lines under one mutex; the main thread takes
// them out at most every 200 ms and joins fragments into rows. Lines posted
// before the console exists wait in a list of their own.

#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "app/kiv_internal.h"
#include "app/prefs_internal.h"
#include "kernel/msg_stack_internal.h"
#include "kernel/post_internal.h"
#include "kernel/qelem_internal.h"
#include "kiv/attr_access.h"
#include "kiv/clocks.h"
#include "kiv/dispatch.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/qelem.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "platform/syslog.h"
#include "tools/console_internal.h"

namespace {

// The pre-console list keeps its first lines, as many as the ring holds,
// and counts the rest, so a long run before the console opens cannot grow
// without limit and still says what it lost.
struct t_prepost {
    t_prepost* next;
    t_object* obj;
    long kind;
    long flags;
    char* text;
};

std::mutex s_prepost_lock;
t_prepost* s_prepost_head = nullptr;
t_prepost* s_prepost_tail = nullptr;
long s_prepost_count = 0;
long s_prepost_dropped = 0;
// Written under s_prepost_lock; posting threads read it there or atomically.
std::atomic<t_jkivwindow*> s_console{nullptr};

// Objects named by waiting lines, with their number of lines, so that
// freeing one clears it from them without scanning the ring each time.
// Guarded by s_waiting_lock, which is taken inside the ring's mutex.
std::mutex s_waiting_lock;
std::unordered_map<t_object*, long> s_waiting;
std::atomic<long> s_waiting_total{0};

void waiting_add(t_object* obj)
{
    if (!obj)
        return;
    std::lock_guard<std::mutex> hold(s_waiting_lock);
    s_waiting[obj]++;
    s_waiting_total.fetch_add(1, std::memory_order_relaxed);
}

void waiting_remove(t_object* obj)
{
    if (!obj)
        return;
    std::lock_guard<std::mutex> hold(s_waiting_lock);
    auto it = s_waiting.find(obj);
    if (it == s_waiting.end())
        return;
    if (--it->second == 0)
        s_waiting.erase(it);
    s_waiting_total.fetch_sub(1, std::memory_order_relaxed);
}

// A copy of the text with one final newline cut; null without memory.
char* copy_line(const char* text, bool cutnewline)
{
    size_t n = text ? std::strlen(text) : 0;
    if (cutnewline && n > 0 && text[n - 1] == '\n')
        n--;
    auto* copy = (char*)sysmem_newptr((long)n + 1);
    if (!copy)
        return nullptr;
    if (n)
        std::memcpy(copy, text, n);
    copy[n] = 0;
    return copy;
}

void mirror(const char* text)
{
    // Every line, shown or dropped, reaches the system log while the mirror
    // is on, so a runtime started from a terminal shows what was posted.
    if (g_kiv_mirrortoconsole.load(std::memory_order_relaxed))
        syslog_write(text ? text : "");
}

// Lines dropped from the ring, and the overflow report once it has drained.
void report_overflow(t_object* obj, long dropped)
{
    char format[256];
    snprintf_zero(format, sizeof format, "%s: %%ld lines dropped.",
                  tr_format("Too many lines (more than %ld) were posted to the Kiv Window at once; "
                         "output truncated"));
    char text[512];
    snprintf_zero(text, sizeof text, format, kConsoleRingSize, dropped);
    // Shown in the object's patcher, the report is a console row as well:
    // the console is where someone reading the lines looks for the gap. A
    // shown view posts it itself.
    if (t_object* patcher = post_error_obtrusive(obj, text))
        if (!jpatcher_get_firstview(patcher))
            object_poststring(obj, 1, 7, text);
}

void jkivwindow_enqueue(t_jkivwindow* x, t_object* obj, t_symbol* name, long kind, long flags,
                        char* text)
{
    // The text was copied before the lock: the lock only guards the slots.
    std::unique_lock<std::mutex> hold(*x->lock);
    if (x->overflow || x->count >= x->ringsize) {
        x->overflow = true;
        x->dropped++;
        hold.unlock();
        sysmem_freeptr(text);
        return;
    }
    t_jkivwindow_entry& e = x->ring[x->writepos];
    e.obj = obj;
    e.name = name;
    e.text = text;
    e.kind = (signed char)kind;
    e.flags = (unsigned char)flags;
    x->writepos = (x->writepos + 1) % x->ringsize;
    x->count++;
    waiting_add(obj);
}

// Takes the oldest line into e; false when none waits.
bool jkivwindow_dequeue(t_jkivwindow* x, t_jkivwindow_entry& e)
{
    std::unique_lock<std::mutex> hold(*x->lock);
    if (x->count == 0)
        return false;
    t_jkivwindow_entry& slot = x->ring[x->readpos];
    e = slot;
    waiting_remove(slot.obj);
    slot = t_jkivwindow_entry{};
    x->readpos = (x->readpos + 1) % x->ringsize;
    x->count--;
    if (x->count == 0 && x->overflow) {
        x->overflow = false;
        const long dropped = x->dropped;
        x->dropped = 0;
        hold.unlock();
        // The report posts, which enqueues again.
        report_overflow(e.obj, dropped);
    }
    return true;
}

void request_refresh(t_jkivwindow* x)
{
    if (msg_debug_tracing()) {
        sysqelem_set((t_sysqelem*)x->sysqelem);
        return;
    }
    const double now = kiv_clock_gettime();
    const double next = x->nextrefresh.load(std::memory_order_relaxed);
    if (now >= next) {
        qelem_set(x->qelem);
        x->nextrefresh.store(now + kConsoleRefreshInterval, std::memory_order_relaxed);
    } else if (!x->clockpending.exchange(true, std::memory_order_relaxed)) {
        clock_fdelay(x->clock, next - now);
    }
}

void jkivwindow_tick(t_jkivwindow* x)
{
    x->nextrefresh.store(kiv_clock_gettime() + kConsoleRefreshInterval,
                         std::memory_order_relaxed);
    qelem_set(x->qelem);
}

void jkivwindow_qtask(t_jkivwindow* x) { jkivwindow_qfn(x); }

void jkivwindow_systask(void* arg, void*) { jkivwindow_qfn((t_jkivwindow*)arg); }

void buffer_reset(t_jkivwindow* x)
{
    x->linebuffer[0] = 0;
    x->bufferobj = nullptr;
    x->bufferkind = 0;
    x->buffername = gensym("");
}

void buffer_emit(t_jkivwindow* x, bool keeprow)
{
    if (x->currentrow) {
        kivviewer_appendtorow(x->client, x->currentrow, x->linebuffer);
        if (!keeprow)
            x->currentrow = nullptr;
    } else {
        t_postrow* row =
            kivviewer_addrow(x->client, x->bufferobj, x->buffername, x->linebuffer, x->bufferkind);
        if (keeprow)
            x->currentrow = row;
    }
    x->linebuffer[0] = 0;
}

void buffer_append(t_jkivwindow* x, const char* text)
{
    const size_t room = kConsoleLineBuffer - 1;
    size_t used = std::strlen(x->linebuffer);
    if (used && used < room)
        x->linebuffer[used++] = ' ';
    const size_t n = text ? std::strlen(text) : 0;
    const size_t fit = used < room ? console_utf8fit(text, n, room - used) : 0;
    if (fit)
        std::memcpy(x->linebuffer + used, text, fit);
    x->linebuffer[used + fit] = 0;
}

void take_line(t_jkivwindow* x, t_jkivwindow_entry& e)
{
    const unsigned flags = e.flags;
    if ((flags & 1) || ((flags & 8) && e.obj != x->bufferobj)) {
        if (x->linebuffer[0])
            buffer_emit(x, false);
        else
            x->currentrow = nullptr;
        buffer_reset(x);
    }
    if (flags & 2) {
        buffer_append(x, e.text);
        x->bufferobj = e.obj;
        x->bufferkind = e.kind;
        x->buffername = e.name ? e.name : gensym("");
    }
    sysmem_freeptr(e.text);
    e.text = nullptr;
    if ((flags & 4) && x->linebuffer[0])
        buffer_emit(x, true);
}

}  // namespace

size_t console_utf8fit(const char* text, size_t length, size_t limit)
{
    if (!text || length <= limit)
        return text ? length : 0;
    // Step back over continuation bytes to the start of the cut character.
    size_t n = limit;
    while (n > 0 && ((unsigned char)text[n] & 0xC0) == 0x80)
        n--;
    return n;
}

t_jkivwindow* jkivwindow_current(void) { return s_console.load(std::memory_order_acquire); }

t_symbol* postrow_refname(t_object* obj)
{
    static t_symbol* const empty = gensym("");
    static t_symbol* const postname = gensym("postname");
    if (!obj || obj->magic != KIV_OBJECT_MAGIC)
        return empty;
    if (zgetfn(obj, postname)) {
        // Every "postname" answers through its argument.
        t_symbol* name = nullptr;
        object_method(obj, postname, &name);
        if (name && name != empty)
            return name;
    }
    return object_classname(obj);
}

namespace {

// Appends a line to the pre-console list: true when the list took it (or
// dropped it as past its limit), false when the console exists by now and
// the line belongs in its ring.
bool prepost_new(t_object* obj, long kind, long flags, const char* text)
{
    char* copy = copy_line(text, false);
    auto* node = copy ? (t_prepost*)sysmem_newptr((long)sizeof(t_prepost)) : nullptr;
    if (!node) {
        sysmem_freeptr(copy);
        return true;
    }
    *node = t_prepost{nullptr, obj, kind, flags, copy};
    std::unique_lock<std::mutex> hold(s_prepost_lock);
    bool console = s_console.load(std::memory_order_acquire) != nullptr;
    if (console || s_prepost_count >= kConsoleRingSize) {
        if (!console)
            s_prepost_dropped++;
        hold.unlock();
        sysmem_freeptr(node);
        sysmem_freeptr(copy);
        return !console;
    }
    if (s_prepost_tail)
        s_prepost_tail->next = node;
    else
        s_prepost_head = node;
    s_prepost_tail = node;
    s_prepost_count++;
    waiting_add(obj);
    return true;
}

// Hands the pre-console list to the new console's ring, each line taking
// its post name now. The list drains while its lock is held and the console
// becomes visible to posting threads inside it, so that every line goes
// either to the list before the drain or to the ring after it.
void prepost_empty(t_jkivwindow* x)
{
    std::lock_guard<std::mutex> hold(s_prepost_lock);
    for (t_prepost* p = s_prepost_head; p;) {
        t_prepost* next = p->next;
        waiting_remove(p->obj);
        jkivwindow_enqueue(x, p->obj, postrow_refname(p->obj), p->kind, p->flags, p->text);
        sysmem_freeptr(p);
        p = next;
    }
    s_prepost_head = s_prepost_tail = nullptr;
    s_prepost_count = 0;
    if (s_prepost_dropped) {
        // What the list could not keep counts as dropped from the ring: its
        // overflow report follows the last line kept.
        std::lock_guard<std::mutex> ring(*x->lock);
        x->overflow = true;
        x->dropped += s_prepost_dropped;
        s_prepost_dropped = 0;
    }
    s_console.store(x, std::memory_order_release);
    qelem_set(x->qelem);
}

}  // namespace

long jkivwindow_queue_init(t_jkivwindow* x)
{
    x->lock = new std::mutex;
    x->ringsize = kConsoleRingSize;
    x->ring = (t_jkivwindow_entry*)sysmem_newptrclear((long)sizeof(t_jkivwindow_entry) *
                                                      kConsoleRingSize);
    x->linebuffer = (char*)sysmem_newptrclear((long)kConsoleLineBuffer);
    if (!x->ring || !x->linebuffer)
        return -1;
    x->readpos = x->writepos = x->count = 0;
    x->overflow = false;
    x->dropped = 0;
    x->currentrow = nullptr;
    buffer_reset(x);
    x->qelem = qelem_new(x, (t_qelemfn)jkivwindow_qtask);
    x->sysqelem = sysqelem_new(x, jkivwindow_systask, nullptr, nullptr);
    x->clock = clock_new(x, (method)jkivwindow_tick);
    x->nextrefresh.store(0, std::memory_order_relaxed);
    x->clockpending.store(false, std::memory_order_relaxed);
    if (!x->qelem || !x->sysqelem || !x->clock)
        return -1;

    prepost_empty(x);
    return 0;
}

void jkivwindow_queue_free(t_jkivwindow* x)
{
    if (s_console.load() == x) {
        std::lock_guard<std::mutex> hold(s_prepost_lock);
        s_console.store(nullptr, std::memory_order_release);
    }
    if (x->clock)
        object_free(x->clock);
    if (x->qelem)
        qelem_free(x->qelem);
    if (x->sysqelem)
        object_free(x->sysqelem);
    x->clock = x->qelem = x->sysqelem = nullptr;
    if (x->ring && x->lock) {
        std::lock_guard<std::mutex> hold(*x->lock);
        for (long i = 0; i < x->count; i++) {
            t_jkivwindow_entry& e = x->ring[(x->readpos + i) % x->ringsize];
            waiting_remove(e.obj);
            sysmem_freeptr(e.text);
        }
        x->count = 0;
    }
    sysmem_freeptr(x->ring);
    sysmem_freeptr(x->linebuffer);
    x->ring = nullptr;
    x->linebuffer = nullptr;
    delete x->lock;
    x->lock = nullptr;
}

void jkivwindow_qfn(t_jkivwindow* x)
{
    if (!x || !x->ring)
        return;
    bool emptied = false;
    for (long taken = 0; taken < kConsoleRingSize; taken++) {
        t_jkivwindow_entry e;
        if (!jkivwindow_dequeue(x, e)) {
            emptied = true;
            break;
        }
        take_line(x, e);
    }
    kivviewer_flushrows(x->client, true);
    kivviewer_limitrows(x->client, kConsoleRowLimit);
    if (emptied)
        x->clockpending.store(false, std::memory_order_relaxed);
    else
        qelem_set(x->qelem);
}

extern "C" KIV_API void object_poststring(t_object* obj, long kind, long flags, const char* text)
{
    mirror(text);
    // Until the console exists lines wait in the pre-console list; when it is
    // made meanwhile, the line goes to its ring after all.
    if (!s_console.load(std::memory_order_acquire) && prepost_new(obj, kind, flags, text))
        return;
    if (t_jkivwindow* x = s_console.load(std::memory_order_acquire)) {
        // The name is asked on the posting thread, while the object lives.
        t_symbol* name = postrow_refname(obj);
        if (char* copy = copy_line(text, true)) {
            jkivwindow_enqueue(x, obj, name, kind, flags, copy);
            request_refresh(x);
        }
    }
}

extern "C" KIV_API void post_getpos(short* x, short* y)
{
    if (x)
        *x = 0;
    if (y)
        *y = 0;
}

extern "C" void console_forgetobject(t_object* obj)
{
    if (s_waiting_total.load(std::memory_order_relaxed) > 0) {
        bool waiting;
        {
            std::lock_guard<std::mutex> hold(s_waiting_lock);
            waiting = s_waiting.count(obj) > 0;
        }
        if (waiting) {
            {
                std::lock_guard<std::mutex> hold(s_prepost_lock);
                for (t_prepost* p = s_prepost_head; p; p = p->next)
                    if (p->obj == obj) {
                        p->obj = nullptr;
                        waiting_remove(obj);
                    }
            }
            if (t_jkivwindow* x = s_console.load(std::memory_order_acquire)) {
                std::lock_guard<std::mutex> hold(*x->lock);
                for (long i = 0; i < x->count; i++) {
                    t_jkivwindow_entry& e = x->ring[(x->readpos + i) % x->ringsize];
                    if (e.obj == obj) {
                        e.obj = nullptr;
                        waiting_remove(obj);
                    }
                }
            }
        }
    }
    postrow_forgetobject(obj);
}

extern "C" long jkivwindow_droppedcount(void)
{
    long n;
    {
        std::lock_guard<std::mutex> hold(s_prepost_lock);
        n = s_prepost_dropped;
    }
    if (t_jkivwindow* x = s_console.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> hold(*x->lock);
        n += x->dropped;
    }
    return n;
}
