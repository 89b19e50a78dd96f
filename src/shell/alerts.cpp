// alerts.cpp: modal alerts of up to three buttons, as JUCE alert windows
// modal to the whole application (no sheets), and the short alerts built on
// them. Buttons answer 1, 3, 2 in the order given.

#include "shell/alerts.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/post.h"
#include "kiv/qelem.h"
#include "kiv/systhread.h"
#include "kiv/translation.h"
#include "platform/syslog.h"
#include "shell/alerts_testing.h"
#include "toolkit/utf8_text.h"

namespace {

char s_nocancel = 0;

// The warning handed from another thread to the main thread: one at a time,
// a second one before the first is shown is dropped.
struct Deferred {
    std::mutex lock;
    char text[256] = "";
};

Deferred& deferred()
{
    static Deferred d;
    return d;
}

juce::Component* component_of_native(void* view)
{
    if (!view)
        return nullptr;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent(i))
            if (c->getPeer() && c->getPeer()->getNativeHandle() == view)
                return c;
    return nullptr;
}

bool given(const char* label) { return label && *label; }

bool is_cancel(const char* label)
{
    return given(label) && (strcmp(label, "Cancel") == 0 || strcmp(label, str_tr("Cancel")) == 0);
}

// What Escape answers: the button labelled Cancel; with a single button,
// that button; else the second, else the third, so Escape never takes the
// first, which is the one that acts.
short escape_answer(const char* first, const char* second, const char* third)
{
    if (is_cancel(first))
        return 1;
    if (is_cancel(second))
        return 3;
    if (is_cancel(third))
        return 2;
    if (given(second))
        return 3;
    if (given(third))
        return 2;
    return 1;
}

void show_deferred(t_object*, t_symbol*, short, t_atom*)
{
    Deferred& d = deferred();
    char text[256];
    {
        std::lock_guard<std::mutex> hold(d.lock);
        memcpy(text, d.text, sizeof text);
    }
    // The buffer stays taken while the alert shows, so warnings from other
    // threads meanwhile are dropped, not queued behind it.
    ouchstring("%s", text);
    std::lock_guard<std::mutex> hold(d.lock);
    d.text[0] = 0;
}

void vformat(char* text, size_t size, const char* format, va_list ap)
{
    text[0] = 0;
    if (format)
        std::vsnprintf(text, size, format, ap);
}

}  // namespace

extern "C" short cocoa_utils_advise(void* view, const char* message, const char* explanation,
                                    const char* first, const char* second, const char* third)
{
    if (short answer = alerts_testing_take(message, explanation))
        return answer;
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (!mm || !mm->isThisTheMessageThread()) {
        // No toolkit (headless runs): the texts go to the system log and the
        // first button answers. Off its thread no window can be made: the
        // texts are logged and the alert counts as cancelled.
        syslog_write(message ? message : "");
        if (given(explanation))
            syslog_write(explanation);
        return mm ? escape_answer(first, second, third) : 1;
    }
    // The window only places the alert: it is modal to the whole
    // application, as every other alert.
    juce::AlertWindow alert(utf8_string(message), utf8_string(explanation),
                            juce::MessageBoxIconType::QuestionIcon, component_of_native(view));
    const short escape = escape_answer(first, second, third);
    // Return presses the button that has the keys, the first one until Tab
    // moves them. Were Return also the first button's shortcut, both would
    // take the one key, and which answered hung on how long it was held.
    auto add = [&](const char* label, int answer) {
        juce::KeyPress key = escape == answer ? juce::KeyPress(juce::KeyPress::escapeKey)
                                              : juce::KeyPress();
        alert.addButton(utf8_string(label), answer, key);
    };
    add(given(first) ? first : str_tr("OK"), 1);
    if (given(second))
        add(second, 3);
    if (given(third))
        add(third, 2);
    alert.setEscapeKeyCancels(true);
    int r = alert.runModalLoop();
    // 0: the loop ended without a button (closed, or Escape) and counts as
    // the cancelling button.
    return (short)(r == 1 || r == 2 || r == 3 ? r : escape);
}

extern "C" KIV_API void ouchstring(const char* format, ...)
{
    char text[256];
    va_list ap;
    va_start(ap, format);
    vformat(text, sizeof text, format, ap);
    va_end(ap);
    if (!juce::MessageManager::getInstanceWithoutCreating() || systhread_ismainthread()) {
        cocoa_utils_advise(nullptr, text, nullptr, str_tr("OK"), nullptr, nullptr);
        return;
    }
    Deferred& d = deferred();
    {
        std::lock_guard<std::mutex> hold(d.lock);
        if (d.text[0])
            return;
        // An empty message still takes the buffer until it is shown.
        snprintf(d.text, sizeof d.text, "%s", text[0] ? text : " ");
    }
    defer(nullptr, (t_deferfn)show_deferred, nullptr, 0, nullptr);
}

extern "C" KIV_API short advise(const char* format, ...)
{
    char text[256];
    va_list ap;
    va_start(ap, format);
    vformat(text, sizeof text, format, ap);
    va_end(ap);
    return cocoa_utils_advise(nullptr, text, nullptr, str_tr("Yes"), str_tr("No"),
                              str_tr("Cancel"));
}

extern "C" KIV_API short advise_explain(const char* message, const char* explanation,
                                        const char* first, const char* second, const char* third)
{
    if (!message)
        return 0;
    return cocoa_utils_advise(nullptr, message, explanation, first, second, third);
}

extern "C" KIV_API short wind_advise(t_object* w, const char* format, ...)
{
    char text[2048];
    va_list ap;
    va_start(ap, format);
    vformat(text, sizeof text, format, ap);
    va_end(ap);
    void* view = w ? object_method(w, gensym("getsyswind")) : nullptr;
    return cocoa_utils_advise(view, text, nullptr, str_tr("Save"), str_tr("Cancel"),
                              str_tr("Don't Save"));
}

extern "C" KIV_API short wind_advise_explain(t_object* w, const char* message,
                                             const char* explanation, const char* first,
                                             const char* second, const char* third)
{
    if (!message)
        return 0;
    void* view = w ? object_method(w, gensym("getsyswind")) : nullptr;
    return cocoa_utils_advise(view, message, explanation, first, second, third);
}

extern "C" KIV_API char* wind_nocancel(void)
{
    s_nocancel = 1;
    return &s_nocancel;
}

extern "C" void wind_nocancel_clear(void) { s_nocancel = 0; }

extern "C" void readerror(const char* path) { error("%s: read failed", path ? path : ""); }

extern "C" void memouch(void) { ouchstring("%s", str_tr("Out of memory")); }

extern "C" void memloadouch(const char* path)
{
    const char* p = path ? path : "";
    std::vector<char> text(strlen(p) + 64);
    sprintf_tr(text.data(), "Not enough memory to open %s", p);
    ouchstring("%s", text.data());
}

extern "C" void memwriteouch(const char* path)
{
    const char* p = path ? path : "";
    std::vector<char> text(strlen(p) + 64);
    sprintf_tr(text.data(), "Not enough memory to write %s", p);
    ouchstring("%s", text.data());
}

extern "C" void stackouch(void)
{
    // The kernel keeps no record of the object that overflowed, and its
    // outlets come back when the in-patcher error is dismissed: the plain
    // alert is all that is left to do.
    ouchstring("%s", str_tr("Stack overflow. Choose Resume to restart the scheduler"));
}
