// alerts.cpp: modal alerts of up to three buttons, as JUCE alert windows
// run in a modal loop of their own.

#include "shell/alerts.h"
#include "shell/alerts_testing.h"

#include <cstdarg>
#include <cstdio>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/pending.h"
#include "shell/native_windows.h"

namespace {

char s_nocancel = 0;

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

}  // namespace

extern "C" short cocoa_utils_advise(void* view, const char* message, const char* explanation,
                                    const char* first, const char* second, const char* third)
{
    if (short queued = 0; alerts_testing_take(message, explanation, &queued)) return queued;
    if (!juce::MessageManager::getInstanceWithoutCreating())
        return 1;
    juce::AlertWindow alert(juce::String::fromUTF8(message ? message : ""),
                            juce::String::fromUTF8(explanation ? explanation : ""),
                            juce::MessageBoxIconType::QuestionIcon, component_of_native(view));
    alert.addButton(juce::String::fromUTF8(first ? first : "OK"), 1,
                    juce::KeyPress(juce::KeyPress::returnKey));
    // The second button cancels: Escape chooses it.
    if (second && *second)
        alert.addButton(juce::String::fromUTF8(second), 3,
                        juce::KeyPress(juce::KeyPress::escapeKey));
    if (third && *third)
        alert.addButton(juce::String::fromUTF8(third), 2);
    int r = alert.runModalLoop();
    return (short)(r == 1 || r == 2 || r == 3 ? r : (second && *second ? 3 : 1));
}

extern "C" KIV_API short wind_advise(t_object* w, const char* format, ...)
{
    char text[2048] = "";
    if (format) {
        va_list ap;
        va_start(ap, format);
        std::vsnprintf(text, sizeof text, format, ap);
        va_end(ap);
    }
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
