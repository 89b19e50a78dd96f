// web_component.cpp: a web view box's component in one patcher view. The
// program's plug is embedded in an XEmbed host window, which the toolkit
// keeps over the component; the host is a child of the component only
// while the component shows, as a host left mapped would cover the box's
// panel in an unlocked patcher.

// The display the toolkit opened is read through its X11 declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "docs/web_component.h"

#include <cstring>

#include "docs/jweb.h"
#include "docs/web_instance.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/registry.h"

namespace {

bool have_display()
{
    auto* xws = juce::XWindowSystem::getInstanceWithoutCreating();
    return xws && xws->getDisplay();
}

}  // namespace

MyWebComponent::MyWebComponent(t_jweb* b, t_object* v, juce::Component* viewComponent)
    : juce::ComponentMovementWatcher(viewComponent ? viewComponent : this), box(b), view(v)
{
    setOpaque(false);
    if (have_display()) {
        embed = std::make_unique<juce::XEmbedComponent>(true, false);
        delegate = NewKivWebInstance(embed->getHostWindowID(), box);
    }
    if (!delegate) {
        error("error loading instance of cocoa bundle");
    } else {
        SetTitleCallback(delegate, jweb_titlecallback);
        SetResourceCallback(delegate, jweb_resourcecallback);
        SetHistoryCallback(delegate, jweb_historycallback);
        SetErrorCallback(delegate, jweb_errorcallback);
        SetKivUrlCallback(delegate, jweb_kivurlcallback);
        SetEndedCallback(delegate, jweb_endedcallback);
    }
    object_attach_byptr(box, view);
}

MyWebComponent::~MyWebComponent()
{
    if (box)
        object_detach_byptr(box, view);
    FreeKivWebInstance(delegate);
    delegate = nullptr;
    if (embed)
        removeChildComponent(embed.get());
    embed.reset();
    if (lastSearchText)
        sysmem_freeptr(lastSearchText);
}

void MyWebComponent::forgetBox()
{
    if (box)
        object_detach_byptr(box, view);
    box = nullptr;
    FreeKivWebInstance(delegate);
    delegate = nullptr;
}

void MyWebComponent::navigate(t_symbol* url)
{
    webinstance_navigate(delegate, url ? url->name : "");
}

void MyWebComponent::reload() { webinstance_reload(delegate); }

// A text other than the last one looked for is a new search, and becomes
// the last.
void MyWebComponent::lastSearch(const char* text, bool* isnew)
{
    *isnew = !lastSearchText || std::strcmp(lastSearchText, text) != 0;
    if (!*isnew)
        return;
    if (lastSearchText)
        sysmem_freeptr(lastSearchText);
    const size_t n = std::strlen(text);
    lastSearchText = (char*)sysmem_newptr((long)n + 1);
    if (lastSearchText)
        std::memcpy(lastSearchText, text, n + 1);
}

void MyWebComponent::searchNext(const char* text)
{
    if (!text)
        return;
    bool isnew = false;
    lastSearch(text, &isnew);
    SearchForward(delegate, text, isnew);
}

void MyWebComponent::searchPrev(const char* text)
{
    if (!text)
        return;
    bool isnew = false;
    lastSearch(text, &isnew);
    SearchBackward(delegate, text, isnew);
}

void MyWebComponent::resized()
{
    if (embed)
        embed->setBounds(getLocalBounds());
}

void MyWebComponent::visibilityChanged()
{
    if (!embed)
        return;
    if (isVisible() && embed->getParentComponent() != this) {
        addAndMakeVisible(embed.get());
        embed->setBounds(getLocalBounds());
    } else if (!isVisible() && embed->getParentComponent() == this) {
        removeChildComponent(embed.get());
    }
}

void MyWebComponent::paint(juce::Graphics&) {}
