// window_order.cpp: the order of top-level windows from the window
// manager's stacking list (top first), and the zoom of a window.

#include "shell/window_order.h"

#include "shell/native_windows.h"
#include "shell/toplevel_window.h"

#include <map>
#include <string>

namespace {

// Answers questions about window order by fetching the stacking list anew on each call, and finds
// toolkit windows by the native window of their peer. Native window numbers travel as void* and
// are converted back, not dereferenced. The file paths in this map are the one state kept between
// calls.
std::map<unsigned long, std::string>& proxy_files()
{
    static std::map<unsigned long, std::string> files;
    return files;
}

// Front to back, as the platform lists its windows.
juce::Array<unsigned long> front_to_back()
{
    auto order = kivtk::stackingOrder();
    juce::Array<unsigned long> r;
    // Walked from the end to reverse the list: 3, 5, 9 becomes 9, 5, 3.
    for (int i = order.size(); --i >= 0;)
        r.add(order[i]);
    return r;
}

}  // namespace

extern "C" void* cocoa_utils_topwindow(void)
{
    auto order = front_to_back();
    return order.isEmpty() ? nullptr : (void*)(juce::pointer_sized_uint)order.getFirst();
}

extern "C" void* cocoa_utils_bottomwindow(void)
{
    auto order = front_to_back();
    return order.isEmpty() ? nullptr : (void*)(juce::pointer_sized_uint)order.getLast();
}

extern "C" void* cocoa_utils_nextwindow(void* view)
{
    auto order = front_to_back();
    int i = order.indexOf((unsigned long)(juce::pointer_sized_uint)view);
    if (i < 0 || i + 1 >= order.size())
        return nullptr;
    return (void*)(juce::pointer_sized_uint)order[i + 1];
}

extern "C" void* cocoa_utils_prevwindow(void* view)
{
    auto order = front_to_back();
    int i = order.indexOf((unsigned long)(juce::pointer_sized_uint)view);
    if (i < 0)
        return nullptr;
    // With the order 9, 5, 3 the window before 5 is 9, and before 9 it wraps round to 3.
    return (void*)(juce::pointer_sized_uint)(i == 0 ? order.getLast() : order[i - 1]);
}

extern "C" void cocoa_utils_zoom(void* view)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i) {
        auto* w = dynamic_cast<KivTopLevelWindow*>(desktop.getComponent(i));
        // Desktop components of other kinds fail the cast and are skipped; if no window matches,
        // nothing happens.
        if (w && kivtk::nativeWindow(w->getPeer()) == (unsigned long)(juce::pointer_sized_uint)view) {
            w->setMaximised(!w->isMaximised());
            return;
        }
    }
}

extern "C" void cocoa_utils_setproxyicon(void* view, const char* path)
{
    const auto key = (unsigned long)(juce::pointer_sized_uint)view;
    if (!view)
        return;
    // A null or empty path forgets the window's file.
    if (path && *path)
        proxy_files()[key] = path;
    else
        proxy_files().erase(key);
}

extern "C" const char* cocoa_utils_proxyicon(void* view)
{
    auto it = proxy_files().find((unsigned long)(juce::pointer_sized_uint)view);
    // The pointer belongs to the map's string, so it holds only until that window's path is set
    // again or erased.
    return it == proxy_files().end() ? "" : it->second.c_str();
}

extern "C" void cocoa_utils_miniaturizeall(void)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* w = dynamic_cast<KivTopLevelWindow*>(desktop.getComponent(i)))
            if (w->isVisible())
                w->setMinimised(true);
}
