// post.cpp: posting lines to the console. Every function formats into a
// buffer of its own call, at most 2,047 characters, and hands the text to the
// console; the system log gets the lines of cpost and, when asked, mirrors.

#include "kernel/post_internal.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "kernel/atom_text_internal.h"
#include "kernel/post_hooks.h"
#include "kernel/strings_internal.h"
#include "kernel/symbols_internal.h"
#include "kiv/kernel.h"
#include "platform/input_state.h"
#include "platform/syslog.h"

namespace {

constexpr size_t kPostBuffer = 2048;

std::atomic<long> s_post_errorcount{0};

// Tests watch every line; the flag keeps the lock off the path when nobody does.
std::atomic<bool> s_observed{false};
std::mutex s_observer_lock;
t_post_observer s_observer_fn;
void* s_observer_context;

void post_deliver(t_object* obj, long kind, const char* text)
{
    post_hooks::object_poststring(obj, kind, 7, text);
    if (s_observed.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> hold(s_observer_lock);
        if (s_observer_fn)
            s_observer_fn(s_observer_context, obj, kind, text);
    }
}

void object_error_text(t_object* obj, const char* text)
{
    post_deliver(obj, POST_KIND_ERROR, text);
    post_hooks::error_dispatch(obj, text);
    s_post_errorcount.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

#define POST_FORMAT(buffer, format)                        \
    char buffer[kPostBuffer];                              \
    do {                                                   \
        va_list args;                                      \
        va_start(args, format);                            \
        vsnprintf_zero(buffer, sizeof(buffer), format, args); \
        va_end(args);                                      \
    } while (0)

extern "C" void post_setobserver(t_post_observer fn, void* context)
{
    std::lock_guard<std::mutex> hold(s_observer_lock);
    s_observer_fn = fn;
    s_observer_context = context;
    s_observed.store(fn != nullptr, std::memory_order_release);
}

extern "C" KIV_API void post(const char* format, ...)
{
    POST_FORMAT(text, format);
    post_deliver(nullptr, POST_KIND_NORMAL, text);
}

extern "C" KIV_API void object_post(t_object* obj, const char* format, ...)
{
    POST_FORMAT(text, format);
    post_deliver(obj, POST_KIND_NORMAL, text);
}

extern "C" KIV_API void error(const char* format, ...)
{
    POST_FORMAT(text, format);
    object_error_text(nullptr, text);
}

extern "C" KIV_API void object_error(t_object* obj, const char* format, ...)
{
    POST_FORMAT(text, format);
    object_error_text(obj, text);
}

extern "C" KIV_API void object_warn(t_object* obj, const char* format, ...)
{
    POST_FORMAT(text, format);
    post_deliver(obj, POST_KIND_WARNING, text);
}

extern "C" void warn(const char* format, ...)
{
    POST_FORMAT(text, format);
    post_deliver(nullptr, POST_KIND_WARNING, text);
}

extern "C" KIV_API void object_bug(t_object* obj, const char* format, ...)
{
    POST_FORMAT(text, format);
    post_deliver(obj, POST_KIND_BUG, text);
}

extern "C" void bug(const char* format, ...)
{
    POST_FORMAT(text, format);
    post_deliver(nullptr, POST_KIND_BUG, text);
}

extern "C" KIV_API void object_error_obtrusive(t_object* obj, const char* format, ...)
{
    POST_FORMAT(text, format);
    post_error_obtrusive(obj, text);
}

extern "C" t_object* post_error_obtrusive(t_object* obj, const char* text)
{
    t_object* patcher = obj ? post_hooks::jbox_get_patcher(obj) : nullptr;
    if (!patcher && obj) {
        static t_symbol* s_box_key = gensym("#B");
        t_object* box = nullptr;
        if (object_obex_lookup(obj, s_box_key, &box) == 0 && box)
            patcher = post_hooks::jbox_get_patcher(box);
    }
    if (!patcher) {
        object_error_text(obj, text);
        return nullptr;
    }
    post_hooks::jpatcher_error_obtrusive(patcher, obj, text, nullptr, nullptr, nullptr);
    return patcher;
}

extern "C" KIV_API void cpost(const char* format, ...)
{
    POST_FORMAT(text, format);
    cocoa_utils_outputdebugstring(text);
}

extern "C" KIV_API void poststring(const char* text) { post("%s", text); }

extern "C" void postlong(long value) { post("%ld", value); }

extern "C" void postfloat(double value) { post("%f", value); }

extern "C" KIV_API void postatom(const t_atom* a)
{
    char text[kPostBuffer];
    text[0] = 0;
    atom_appendtext(a, text, sizeof(text));
    // The text form ends with the blank that separates atoms.
    size_t n = std::strlen(text);
    if (n > 0 && text[n - 1] == ' ')
        text[n - 1] = 0;
    if (text[0])
        post("%s", text);
}

extern "C" void postatoms(short count, const t_atom* atoms)
{
    for (short i = 0; i < count; ++i)
        postatom(atoms + i);
}

extern "C" KIV_API void xsetpost(void) { post("\n"); }

extern "C" KIV_API void post_displayrecent(void)
{
    bug("post_displayrecent: deprecated and no longer supported");
}

extern "C" KIV_API long errorcount_get(void) { return s_post_errorcount.load(std::memory_order_relaxed); }

extern "C" KIV_API void errorcount_set(long count) { s_post_errorcount.store(count, std::memory_order_relaxed); }

extern "C" KIV_API void post_shownew(void)
{
    // Until the application object and its windows exist there is no active
    // window to ask, so the console comes forward.
    post_hooks::jkivwindow_show();
}

extern "C" KIV_API void post_show(void) { post_shownew(); }

extern "C" KIV_API void post_mayshow(void)
{
    if (post_hooks::kiv_showconsoleatstartup())
        post_shownew();
}

extern "C" KIV_API void post_init(void) {}

extern "C" KIV_API void cpost_init(void) {}

extern "C" KIV_API void stdinletinfo(t_object* obj, void* box, long index, char* out)
{
    if (index != 0 && out)
        *out = 1;
}

extern "C" KIV_API void stdassist(void* obj, void* box, long message, long index, char* dest) {}

extern "C" KIV_API void assist_text(void* obj, void* box, long message, long index, char* dest) {}

extern "C" KIV_API void assist_sprintf(void* obj, void* box, long message, long index, char* dest) {}

extern "C" KIV_API void assist_string(short resource_id, long message, long index, short first_inlet,
                                      short first_outlet, char* dest, ...)
{
    // Assistance texts go into the 512-byte buffers of the assist methods.
    constexpr size_t kAssistBuffer = 512;
    char format[256];
    long number = index + (message == 1 ? first_inlet : first_outlet);
    post_hooks::sysres_getstring(resource_id, number, format);
    format[sizeof(format) - 1] = 0;
    if (!dest)
        return;
    va_list args;
    va_start(args, dest);
    vsnprintf_zero(dest, kAssistBuffer, format, args);
    va_end(args);
}
