// subpatcher_tabs.cpp: the tabbed component that takes the canvas's place
// in a patcher window while the patcher has tab entries.

#include "view/subpatcher_tabs.h"

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/linklist.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "patcher/patcher_internal.h"
#include "shell/look_and_feel.h"
#include "toolkit/utf8_text.h"
#include "view/patcher_component.h"
#include "view/window_bars.h"

namespace {

// Keeps one TabData for each entry of the patcher's tab list and shows the canvas of its view as a
// tab's content. updateTabs drives it: it takes the tabs down, marks the data, adds a tab for each
// listed entry, then frees what stayed marked. The canvases belong to their views, so tabs come
// down before views are freed. A change of tab activates the view behind it and gives the focus
// back to where it last was. While busy_ is set, a change of tab activates nothing.
t_symbol* S(const char* s) { return gensym(s); }

// A tab whose text is "?" pops up the tab action menu instead of selecting.
class PatcherTabBarButton : public juce::TabBarButton {
public:
    PatcherTabBarButton(const juce::String& name, juce::TabbedButtonBar& bar)
        : juce::TabBarButton(name, bar), menuTab_(name == "?")
    {
        // Acts on the press, as a menu does, not on the release.
        if (menuTab_)
            setTriggeredOnMouseDown(true);
    }
    void clicked(const juce::ModifierKeys& mods) override
    {
        if (!menuTab_) {
            juce::TabBarButton::clicked(mods);
            return;
        }
        // The base class's clicked is left out, so the press selects nothing by itself. The bar
        // passes this call on to PatcherTabbedComponent::popupMenuClickOnTab.
        owner.popupMenuClickOnTab(getIndex(), getButtonText());
    }

private:
    bool menuTab_;
};

}  // namespace

// The bar's own context menu: the patcher on a tab of its own or not.
struct PatcherTabbedComponent::BarMouse : juce::MouseListener {
    explicit BarMouse(PatcherTabbedComponent* t) : tabs(t) {}
    void mouseDown(const juce::MouseEvent& e) override
    {
        // Acts on the press of the pop-up menu button or its modifier only; other presses on the
        // bar are ignored here.
        if (!e.mods.isPopupMenu() || !tabs->owner_ || !tabs->owner_->patcher)
            return;
        t_object* p = tabs->owner_->patcher;
        bool on = object_attr_getchar(p, S("showrootpatcherontab")) != 0;
        juce::PopupMenu m;
        m.addItem(1, utf8_string(str_tr("Show Root Patcher on Tab")), true, on);
        // The menu is answered after mouseDown has returned, and the tabs may be gone by then; the
        // callback does nothing in that case.
        juce::Component::SafePointer<PatcherTabbedComponent> safe(tabs);
        m.showMenuAsync(juce::PopupMenu::Options(), [safe, p, on](int r) {
            if (r != 1 || !safe)
                return;
            t_atom a;
            // Sets the opposite of the state read when the menu opened, the one its tick showed.
            atom_setlong(&a, on ? 0 : 1);
            // Goes through the patcher's controller where there is one, otherwise straight to the
            // attribute.
            if (t_object* c = jpatcher_get_controller(p))
                jpatchercontroller_setpatcherattr(c, S("showrootpatcherontab"), 1, &a);
            else
                object_attr_setvalueof(p, S("showrootpatcherontab"), 1, &a);
        });
    }
    PatcherTabbedComponent* tabs;
};

TabData::TabData(t_patcherview* o, t_object* e) : owner(o), entry(e), view(nullptr), content(nullptr)
{
    t_object* patcher = object_attr_getobj(entry, S("tabpatcher"));
    // The patcher's own entry borrows the window's existing view; a second view is made only for
    // other patchers. The destructor tells the two apart by the same comparison.
    if (patcher == owner->patcher) {
        view = &owner->ob;
    } else if (patcher) {
        t_atom a[3];
        atom_setobj(a, patcher);
        atom_setsym(a + 1, S("jwind"));
        atom_setobj(a + 2, owner->holder);
        // A view that belongs to the owner's window rather than opening one.
        view = (t_object*)object_new_typed(S("nobox"), S("patcherview"), 3, a);
        if (view)
            object_method(view, S("vis"));
    }
    // The view writes its canvas into c. Without a view c stays null, and dataForContent never
    // matches a null content.
    void* c = nullptr;
    if (view)
        object_method(view, S("patchercomponent"), &c);
    content = static_cast<juce::Component*>(c);
}

TabData::~TabData()
{
    // The owner's own view was only borrowed, so it is not freed here.
    if (view && view != &owner->ob)
        object_free(view);
}

PatcherTabbedComponent::PatcherTabbedComponent(t_patcherview* owner)
    : juce::TabbedComponent(juce::TabbedButtonBar::TabsAtTop), owner_(owner)
{
    setOutline(0);
    holder_ = nullptr;
    object_method(&owner->ob, S("getholder"), &holder_);
    barMouse_ = std::make_unique<BarMouse>(this);
    getTabbedButtonBar().setInterceptsMouseClicks(true, true);
    // With false the listener hears the bar itself but not its child buttons, so a click on a tab
    // does not open this menu.
    getTabbedButtonBar().addMouseListener(barMouse_.get(), false);
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

PatcherTabbedComponent::~PatcherTabbedComponent()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    getTabbedButtonBar().removeMouseListener(barMouse_.get());
    barMouse_.reset();
    // The tabs let go of the canvases before data_ frees the views that own them. The other way
    // round the component would still hold freed content.
    clearTabs();
    data_.clear();
}

TabData* PatcherTabbedComponent::dataForContent(juce::Component* c) const
{
    for (auto& d : data_)
        if (c && d->content == c)
            return d.get();
    return nullptr;
}

// Rebuilds the tabs by mark and sweep: data is marked, the mark is lifted for each entry still
// listed, and the rest is freed. With entries A, B, C becoming A, C, the views of A and C live on
// and only B's goes.
void PatcherTabbedComponent::updateTabs()
{
    t_jpatcher* p = reinterpret_cast<t_jpatcher*>(owner_->patcher);
    if (!p)
        return;
    // Read before clearTabs, which leaves no current tab to ask.
    t_object* current = getCurrentTabPatcherview();
    for (auto& d : data_)
        d->pendingFree = true;
    clearTabs();
    added_ = 0;
    if (p->tabs)
        for (long i = 0; i < linklist_getsize(p->tabs); i++)
            addPatchertabIfNeededElseUpdateName((t_object*)linklist_getindex(p->tabs, i));
    deletePendingFreeOnAllTabData();
    // The old view is only compared by address, as it may have been freed just above. If it has no
    // tab any more, the first tab is selected.
    int index = current ? getIndexForPatcherview(current) : -1;
    setCurrentTabIndex(index >= 0 ? index : 0, true);
}

// A known entry keeps its TabData and so its view. The tab itself is added anew in both cases,
// which is how a changed name comes to show; the caller must have cleared the tabs first.
void PatcherTabbedComponent::addPatchertabIfNeededElseUpdateName(t_object* entry)
{
    t_symbol* name = object_attr_getsym(entry, S("tabname"));
    TabData* d = nullptr;
    for (auto& t : data_)
        if (t->entry == entry)
            d = t.get();
    if (d) {
        d->pendingFree = false;
    } else {
        data_.push_back(std::make_unique<TabData>(owner_, entry));
        d = data_.back().get();
    }
    // The false keeps the tabs from deleting the content, which the view owns. added_ is the
    // insert position, so tabs follow the order of the list.
    addTab(utf8_string(name ? name->name : ""), juce::Colours::white, d->content, false,
           added_);
    resized();
    added_++;
}

t_object* PatcherTabbedComponent::getPatcherviewForTab(int index) const
{
    if (index < 0 || index >= getNumTabs())
        return nullptr;
    TabData* d = dataForContent(getTabContentComponent(index));
    return d ? d->view : nullptr;
}

// A tab without a view gives null, so a null argument could match one; updateTabs tests for null
// before it asks.
int PatcherTabbedComponent::getIndexForPatcherview(t_object* view) const
{
    for (int i = 0; i < getNumTabs(); i++)
        if (getPatcherviewForTab(i) == view)
            return i;
    return -1;
}

void PatcherTabbedComponent::deletePendingFreeOnAllTabData()
{
    // Runs from the end, so an erase shifts only elements already looked at.
    for (size_t i = data_.size(); i-- > 0;)
        if (data_[i]->pendingFree)
            data_.erase(data_.begin() + (long)i);
}

void PatcherTabbedComponent::activateCurrentTabPatcherview()
{
    TabData* d = dataForContent(getCurrentContentComponent());
    // A tab without data or view falls back on the window's own view.
    t_object* v = d && d->view ? d->view : &owner_->ob;
    object_method(v, S("activate"), (void*)1);
    if (t_object* kiv = gensym("kiv")->thing ? (t_object*)gensym("kiv")->thing : nullptr)
        if (object_attr_get(kiv, S("activewindow")))
            object_attr_setobj(kiv, S("activewindow"), holder_);
    if (d)
        if (auto* c = d->lastFocused.getComponent())
            c->grabKeyboardFocus();
}

void PatcherTabbedComponent::currentTabChanged(int, const juce::String&)
{
    // The "?" menu's passing selection activates nothing.
    if (busy_)
        return;
    activateCurrentTabPatcherview();
}

void PatcherTabbedComponent::popupMenuClickOnTab(int index, const juce::String& name)
{
    if (busy_ || name != "?")
        return;
    TabData* d = dataForContent(getTabContentComponent(index));
    auto* button = getTabbedButtonBar().getTabButton(index);
    if (!d || !button)
        return;
    auto b = button->getScreenBounds();
    int previous = getCurrentTabIndex();
    busy_ = true;
    // The bar reports the change through currentTabChanged even with false, which here only stops
    // the change message. That is why busy_ is set first.
    getTabbedButtonBar().setCurrentTabIndex(index, false);
    // Passes the tab's bottom left corner on the screen: a button at y 100 that is 24 high gives
    // 124, so the menu opens below it.
    object_method(&d->owner->ob, S("tabmenu"), (void*)name.toRawUTF8(), (void*)(t_atom_long)b.getX(),
                  (void*)(t_atom_long)(b.getY() + b.getHeight()));
    getTabbedButtonBar().setCurrentTabIndex(previous, false);
    busy_ = false;
}

juce::TabBarButton* PatcherTabbedComponent::createTabButton(const juce::String& name, int)
{
    return new PatcherTabBarButton(name, getTabbedButtonBar());
}

// Hears every focus change on the desktop and keeps those inside the current tab's content. The
// canvas itself does not count, as isParentOf is false for the component itself.
void PatcherTabbedComponent::globalFocusChanged(juce::Component* focused)
{
    auto* content = getCurrentContentComponent();
    if (!focused || !content || !content->isParentOf(focused))
        return;
    if (TabData* d = dataForContent(content))
        d->lastFocused = focused;
}

void PatcherTabbedComponent::paint(juce::Graphics& g)
{
    if (auto* lf = dynamic_cast<KivLookAndFeel*>(&getLookAndFeel())) {
        auto bar = getTabbedButtonBar().getBounds();
        juce::Graphics::ScopedSaveState keep(g);
        // The clip is set before the origin moves, because bar is in this component's coordinates.
        // After the move its position would be added twice.
        g.reduceClipRegion(bar);
        g.setOrigin(bar.getPosition());
        lf->paintBarBackground(g, bar.getWidth(), bar.getHeight(), false,
                               windowbars_isactive(this));
    }
}
