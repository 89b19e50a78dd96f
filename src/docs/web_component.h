// web_component.h: the component a web view box gives each patcher view.
// It holds the window its kiv-webview program shows the page in (an XEmbed
// host) and the instance that talks to the program; hiding it takes the
// window off the screen and keeps the page.
#pragma once

#include <memory>

#include <juce_gui_extra/juce_gui_extra.h>

#include "kiv/base.h"

struct _jweb;
struct KivWeb;

class MyWebComponent : public juce::Component, public juce::ComponentMovementWatcher {
public:
    MyWebComponent(struct _jweb* box, t_object* view, juce::Component* viewComponent);
    ~MyWebComponent() override;

    void navigate(t_symbol* url);
    void reload();
    void searchNext(const char* text);
    void searchPrev(const char* text);
    // The box is going first: the component reports to it no more.
    void forgetBox();

    KivWeb* getDelegate() const { return delegate; }
    t_object* getView() const { return view; }

    void resized() override;
    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;

    // The view's moves need nothing of the page: the embedding follows the
    // component itself.
    void componentMovedOrResized(bool, bool) override {}
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override {}
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

private:
    void lastSearch(const char* text, bool* isnew);

    struct _jweb* box;
    t_object* view;
    char* lastSearchText = nullptr;
    KivWeb* delegate = nullptr;
    // The host window of the program's plug; in the component only while
    // it shows, so that hiding it unmaps the window.
    std::unique_ptr<juce::XEmbedComponent> embed;
};
