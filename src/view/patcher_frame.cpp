// patcher_frame.cpp: the patcher window's content: its layout, the bar and
// drawer transitions that grow the window around the canvas, keeping the
// window on its monitor, the find bar's scroll, the tabs switch and the
// obtrusive errors of the message bar.

#include "tools/console.h"
#include "view/patcher_frame.h"

#include "kiv/attr_access.h"
#include "kiv/jpatcher.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_services.h"
#include "shell/look_and_feel.h"
#include "toolkit/utf8_text.h"
#include "tools/find_bar.h"
#include "view/patcher_component.h"
#include "view/patcher_toolbar.h"
#include "view/patcherview_window.h"
#include "view/side_drawer.h"
#include "view/subpatcher_tabs.h"

namespace {

// Every window animation here runs for this many milliseconds, through animateWindowTo().
constexpr int kTransitionMs = 200;
// Height taken off the top of the monitor area for a DocumentWindow whose title bar is not native;
// a native one uses the peer's frame size instead.
constexpr int kTitleStrip = 22;

t_symbol* S(const char* s) { return gensym(s); }

}  // namespace

// ---- focus container ----

PatcherFrameComponentFocusContainer::PatcherFrameComponentFocusContainer(
    PatcherFrameComponent* frame)
    : frame_(frame)
{
    // The container covers the whole frame, so it lets clicks through itself while its children
    // still receive theirs.
    setInterceptsMouseClicks(false, true);
    setWantsKeyboardFocus(true);
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

// The Desktop holds a bare pointer to its listeners, so the container must come off that list
// before it goes.
PatcherFrameComponentFocusContainer::~PatcherFrameComponentFocusContainer()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
}

void PatcherFrameComponentFocusContainer::focusGained(FocusChangeType cause)
{
    // Tab past the window's last control comes round to here, the first
    // that takes the keys: on to the first box that takes them, as Tab
    // from the canvas goes, not back to where the Tab was typed.
    if (cause == focusChangedByTabKey && !juce::ModifierKeys::currentModifiers.isShiftDown())
        if (auto* canvas = frame_->getCanvas())
            if (juce::Component* content = canvas->getContent())
                if (auto* first = juce::KeyboardFocusTraverser().getNextComponent(content)) {
                    first->grabKeyboardFocus();
                    return;
                }
    // Shift-Tab and any other cause end here: focus returns to the last child that had it, if it
    // still exists, else to the canvas when that is on screen.
    if (auto* c = lastFocused_.getComponent())
        c->grabKeyboardFocus();
    else if (auto* canvas = frame_->getCanvas(); canvas && canvas->isShowing())
        canvas->grabKeyboardFocus();
}

void PatcherFrameComponentFocusContainer::globalFocusChanged(juce::Component* focused)
{
    // isParentOf() is false for the container itself, so its own brief hold of the focus does not
    // overwrite the remembered child. Focus in the drawer is not remembered either, as the drawer
    // is a child of the frame and not of this container.
    if (focused && isParentOf(focused))
        lastFocused_ = focused;
}

void PatcherFrameComponentFocusContainer::focusOfChildComponentChanged(FocusChangeType)
{
    // This callback also comes when a child loses the focus, so the current holder is looked up;
    // nothing is activated when focus has left the container.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (!focused || !isParentOf(focused))
        return;
    // Clicking into a tab or a bar activates the view it belongs to.
    t_object* v = frame_->getCurrentTabPatcherview();
    // Without tabs there is no current tab view, and the frame's own view is the one to activate.
    if (!v)
        v = &frame_->getView()->ob;
    // A view that is already active is not sent the message again as focus moves among its
    // controls.
    if (!object_attr_getchar(v, S("active")))
        object_method(v, S("activate"), (void*)1);
}

void BookmarksBarComponent::paint(juce::Graphics& g)
{
    if (auto* lf = dynamic_cast<KivLookAndFeel*>(&getLookAndFeel()))
        lf->paintBarBackground(g, getWidth(), getHeight(), false, windowbars_isactive(this));
}

// ---- construction and teardown ----

PatcherFrameComponent::PatcherFrameComponent(t_patcherview* view) : view_(view)
{
    // The frame itself refuses the keyboard; focus_ takes it and passes it on to the canvas or a
    // bar.
    setWantsKeyboardFocus(false);
    focus_ = std::make_unique<PatcherFrameComponentFocusContainer>(this);
    addAndMakeVisible(focus_.get());

    PatcherComponent* canvas = nullptr;
    // The view hands over its canvas by filling the pointer; if it has none, the pointer stays
    // null and the frame is built without it, which is why later code tests canvas_ each time.
    object_method(&view->ob, S("patchercomponent"), &canvas);
    canvas_ = canvas;
    if (canvas)
        focus_->addAndMakeVisible(canvas);

    bookmarks_ = std::make_unique<BookmarksBarComponent>(this);
    focus_->addChildComponent(bookmarks_.get());
    // resized() gives the bookmarks bar its full height even in mid-transition. Lying behind the
    // canvas, it is uncovered gradually as the canvas slides down.
    if (canvas)
        bookmarks_->toBehind(canvas);
    bookmarksOn_ = view->bookmarksbarvisible != 0;
    bookmarks_->setVisible(bookmarksOn_);

    findbar_ = std::make_unique<FindComponent>(true);
    focus_->addChildComponent(findbar_.get());

    toolbar_ = std::make_unique<PatcherToolbarComponent>(view, nullptr);
    // A toolbar without items is dropped and the view's flag cleared with it, so toolbar_ may be
    // null for the life of the frame and each use has to check.
    if (toolbar_->getNumItems() > 0) {
        toolbarOn_ = view->toolbarvisible != 0;
        focus_->addChildComponent(toolbar_.get());
        toolbar_->setVisible(toolbarOn_);
    } else {
        toolbar_.reset();
        toolbarOn_ = false;
        view->toolbarvisible = 0;
    }

    messagebar_ = std::make_unique<MessageBarComponent>();
    messagebar_->addListener(this);
    focus_->addAndMakeVisible(messagebar_.get());
    // Size changes of the message bar and the canvas come back through componentMovedOrResized()
    // and lay the frame out again.
    messagebar_->addComponentListener(this);
    if (canvas)
        canvas->addComponentListener(this);

    statusbar_ = std::make_unique<StatusBarComponent>();
    focus_->addChildComponent(statusbar_.get());
    // The same arrangement as for the bookmarks bar: the toolbar covers the part of the status bar
    // that its transition has not yet revealed.
    if (toolbar_)
        statusbar_->toBehind(toolbar_.get());
    statusOn_ = view->statusbarvisible != 0;
    statusbar_->setVisible(statusOn_);

    sequence_.addChangeListener(this);
}

PatcherFrameComponent::~PatcherFrameComponent()
{
    // The listener comes off before the sequence is cleared, so that stopping an animation cannot
    // call changeListenerCallback() on a frame being torn down.
    sequence_.removeChangeListener(this);
    sequence_.clear();
    messagebar_->removeComponentListener(this);
    messagebar_->removeListener(this);
    if (auto* c = canvas_.getComponent())
        c->removeComponentListener(this);
    if (ownedTabs_) {
        ownedTabs_->removeComponentListener(this);
        ownedTabs_.reset();
    }
    // The drawer's content is another view's frame: it stays.
    drawer_.reset();
    divider_.reset();
    // The view deletes its canvas first; anything left goes with the bars.
    if (auto* c = canvas_.getComponent())
        if (c->getParentComponent() == focus_.get())
            focus_->removeChildComponent(c);
    toolbar_.reset();
    statusbar_.reset();
    findbar_.reset();
    messagebar_.reset();
    bookmarks_.reset();
    focus_.reset();
}

// ---- layout ----

juce::Component* PatcherFrameComponent::window() const
{
    return const_cast<PatcherFrameComponent*>(this)->getTopLevelComponent();
}

juce::Component* PatcherFrameComponent::column() const
{
    // While tabs are up they take the canvas's place in the layout, so all sizing goes by the tabs
    // and the canvas counts only without them.
    if (auto* t = tabs_.getComponent())
        return t;
    return canvas_.getComponent();
}

// From top to bottom the frame holds the bookmarks, message and find bars, the column (tabs or
// canvas), the status bar and the toolbar; the divider and drawer stand to the right at full
// height. Normally the column gets what the rest leave over. In a transition it keeps its size and
// the window moves around it.
void PatcherFrameComponent::resized()
{
    auto* peer = getPeer();
    bool commandSizing = false;
    if (peer && drawerOpen_) {
        // Only our own resizer or border counts as the user sizing: the
        // peer cannot tell a window manager's resize from any other.
        auto src = juce::Desktop::getInstance().getMainMouseSource();
        auto* under = src.getComponentUnderMouse();
        bool sizing = src.isDragging() && under && under->getTopLevelComponent() == window() &&
                      (dynamic_cast<juce::ResizableBorderComponent*>(under) ||
                       dynamic_cast<juce::ResizableCornerComponent*>(under));
        commandSizing = sizing && juce::ModifierKeys::currentModifiers.isCommandDown();
    }
    // closeDrawer() reads this flag to choose the width to go back to. Layouts made by a
    // transition, or by a command-drag that sizes only the drawer, do not set it.
    if (!commandSizing && !transition_)
        relaidSinceDrawer_ = true;

    focus_->setBounds(getLocalBounds());

    bool full = peer && peer->isFullScreen();
    // Only visibility follows full screen; the On flags keep the user's choice, so leaving full
    // screen brings back the bars that were on.
    if (full != fullScreen_) {
        bookmarks_->setVisible(bookmarksOn_ && !full);
        statusbar_->setVisible(statusOn_ && !full);
        if (toolbar_)
            toolbar_->setVisible(toolbarOn_ && !full);
        if (divider_)
            divider_->setVisible(drawerOpen_ && !full);
        if (drawer_)
            drawer_->setVisible(drawerOpen_ && !full);
        fullScreen_ = full;
    }

    int BK = bookmarksOn_ ? bookmarks_->getHeight() : 0;
    int TB = toolbarOn_ && toolbar_ ? toolbar_->getHeight() : 0;
    int FD = isFindVisible() ? FindComponent::kHeight : 0;
    // The message bar brings its own height; this layout only places it and sets its width.
    int MB = messagebar_->getHeight();
    int SB = statusOn_ ? statusbar_->getHeight() : 0;
    int DV = divider_ ? divider_->getWidth() : 0;
    int DR = drawer_ ? drawer_->getWidth() : 0;
    if (full)
        TB = SB = 0;
    juce::Component* U = column();
    int frameH = getHeight();
    int W, H;
    // When fitToMonitor_ is set the window is being cut down to the monitor, so the column must
    // shrink with it and the normal branch applies.
    if (transition_ && !fitToMonitor_ && U) {
        W = U->getWidth();
        H = U->getHeight();
        // The status bar's share is whatever the frame has beyond the other parts. With a column
        // of 400, a toolbar of 30 and no other bars, a frame growing from 430 to 450 gives SB 0,
        // then 10 at 440, then 20, and the toolbar slides down by as much.
        if (statusTransition_)
            SB = frameH - H - TB - FD - BK - MB;
        if (bookmarksTransition_)
            BK = frameH - H - TB - MB - FD - SB;
    } else {
        if (commandSizing && U) {
            // With the command key held the column keeps its width and the drawer takes the
            // difference: a frame 1000 wide with a column of 700 and a divider of 5 leaves the
            // drawer 295.
            W = U->getWidth();
            DR = getWidth() - W - DV;
        } else {
            W = getWidth() - (drawerOpen_ ? DV + DR : 0);
        }
        H = frameH - TB - FD - BK - MB - SB;
    }
    // A window smaller than its bars would give negative sizes.
    W = std::max(0, W);
    H = std::max(0, H);
    messagebar_->setBounds(0, BK, W, MB);
    findbar_->setBounds(0, BK + MB, W, FD);
    if (U)
        U->setBounds(0, BK + MB + FD, W, H);
    if (drawerOpen_ && divider_)
        divider_->setBounds(W, 0, DV, frameH);
    if (drawerOpen_ && drawer_)
        drawer_->setBounds(W + DV, 0, std::max(0, DR), frameH);
    // The bar gets its full height here, not BK, which may be only part of it during a transition;
    // the canvas hides the rest.
    bookmarks_->setBounds(0, 0, W, bookmarks_->getHeight());
    statusbar_->setBounds(0, BK + MB + FD + H, W, statusbar_->getHeight());
    if (toolbar_)
        toolbar_->setBounds(0, BK + MB + FD + H + SB, W, toolbar_->getHeight());
}

// Turns bounds wanted for the canvas into bounds for the frame around it. Only the bookmarks bar
// moves the top: a canvas at y 100, 400 high, with bookmarks of 24 and a toolbar of 30 gives y 76
// and height 454. The message and find bars are left out, since they take their height from the
// canvas and do not grow the window.
juce::Rectangle<int> PatcherFrameComponent::getBoundsForPatcherComponentBounds(
    juce::Rectangle<int> r) const
{
    if (bookmarksOn_ && bookmarks_) {
        int h = bookmarks_->getHeight();
        r.setY(r.getY() - h);
        r.setHeight(r.getHeight() + h);
    }
    if (toolbarOn_ && toolbar_)
        r.setHeight(r.getHeight() + toolbar_->getHeight());
    if (statusOn_ && statusbar_)
        r.setHeight(r.getHeight() + statusbar_->getHeight());
    // Visibility is the test here, so a closing drawer still counts until its animation has ended
    // and it is hidden.
    if (divider_ && divider_->isVisible())
        r.setWidth(r.getWidth() + divider_->getWidth());
    if (drawer_ && drawer_->isVisible())
        r.setWidth(r.getWidth() + drawer_->getWidth());
    return r;
}

void PatcherFrameComponent::componentMovedOrResized(juce::Component& c, bool, bool wasResized)
{
    // Moves alone are ignored. resized() sets the bounds of these same components and so can
    // re-enter through here; this ends because setBounds() with unchanged bounds sends no
    // callback.
    if (wasResized && (&c == messagebar_.get() || &c == canvas_.getComponent() ||
                       &c == tabs_.getComponent()))
        resized();
}

// ---- transitions ----

juce::Rectangle<int> PatcherFrameComponent::transitionTarget()
{
    // Gives the bounds from which a bar change starts. If the window is 510 high on its way to
    // 520, a further bar of 30 must lead to 550, not 540.
    juce::Component* w = window();
    juce::Rectangle<int> target = w->getBounds();
    // ensureWindowIsStillOnMonitor() compares the final position with this one to see which edges
    // the transition pushed outwards.
    windowAtStart_ = w->getScreenBounds();
    // A request during an animation adds to where the window is going.
    if (sequence_.isAnimating())
        target = sequence_.getComponentDestination(w);
    return target;
}

void PatcherFrameComponent::animateWindowTo(juce::Rectangle<int> target)
{
    // Any running step is dropped, so the new target must already include its effect, as
    // transitionTarget() arranges for the bars.
    sequence_.clear();
    sequence_.addAnimationStep(window(), target, 1.0f, kTransitionMs, false, 1.0, 1.0);
    sequence_.startAnimating();
}

void PatcherFrameComponent::setToolbarVisible(bool visible)
{
    if (!toolbar_ || toolbarOn_ == visible)
        return;
    auto target = transitionTarget();
    int h = toolbar_->getHeight();
    // A bar being shown is made visible before the window grows over it; one being hidden stays
    // visible until changeListenerCallback(), so that it does not vanish at the first frame.
    if (visible)
        toolbar_->setVisible(true);
    target.setHeight(target.getHeight() + (visible ? h : -h));
    // Set before the animation starts, because resized() reads it on each step to hold the
    // column's size. The toolbar needs no flag of its own: it lies last, below the column, and the
    // window's bottom edge uncovers or covers it.
    transition_ = true;
    toolbarOn_ = visible;
    animateWindowTo(target);
}

void PatcherFrameComponent::setStatusbarVisible(bool visible)
{
    if (!statusbar_ || statusOn_ == visible)
        return;
    auto target = transitionTarget();
    int h = statusbar_->getHeight();
    if (visible)
        statusbar_->setVisible(true);
    target.setHeight(target.getHeight() + (visible ? h : -h));
    statusOn_ = visible;
    if (isShowing()) {
        transition_ = true;
        // Makes resized() work out the status bar's height from the frame's current height instead
        // of using the full height at once.
        statusTransition_ = true;
        animateWindowTo(target);
    } else {
        // Not on screen: no animation, the frame takes its new size now.
        if (!visible)
            statusbar_->setVisible(false);
        setBounds(target);
    }
}

void PatcherFrameComponent::setBookmarksBarVisible(bool visible)
{
    if (!bookmarks_ || bookmarksOn_ == visible)
        return;
    auto target = transitionTarget();
    int h = bookmarks_->getHeight();
    if (visible)
        bookmarks_->setVisible(true);
    // The top edge moves and the bottom stays, so the canvas keeps its place on screen. With a bar
    // of 24, a window at y 100 and 500 high goes to y 76 and 524 high.
    target.setY(target.getY() + (visible ? -h : h));
    target.setHeight(target.getHeight() + (visible ? h : -h));
    transition_ = true;
    bookmarksTransition_ = true;
    bookmarksOn_ = visible;
    animateWindowTo(target);
}

void PatcherFrameComponent::openDrawer(juce::Component* content)
{
    if (!drawer_) {
        drawer_ = std::make_unique<DrawerComponent>(this);
        // The drawer and divider are children of the frame, not of focus_, which fills the frame;
        // added later, they lie in front of it.
        addChildComponent(drawer_.get());
    }
    if (!divider_) {
        divider_ = std::make_unique<DividerComponent>(drawer_.get());
        addChildComponent(divider_.get());
    }
    drawer_->setContentComponent(content);
    transition_ = true;
    drawerOpen_ = true;
    relaidSinceDrawer_ = false;
    // Only the width is used later, by closeDrawer(), to put an untouched window back to its old
    // size.
    if (auto* c = canvas_.getComponent())
        canvasAtDrawer_ = c->isShowing() ? c->getScreenBounds() : c->getBounds();
    divider_->setVisible(true);
    drawer_->setVisible(true);
    // With transition_ already on, this places the divider and drawer directly to the right of the
    // column, where the growing window then uncovers them.
    resized();
    juce::Component* w = window();
    windowAtStart_ = w->getScreenBounds();
    juce::Component* U = column();
    int uw = U ? U->getWidth() : getWidth();
    auto b = w->getBounds();
    // A column of 600 with a divider of 5 and a drawer of 300 gives a width of 905; the position
    // does not change.
    animateWindowTo({b.getX(), b.getY(), divider_->getWidth() + uw + drawer_->getWidth(),
                     getHeight()});
}

void PatcherFrameComponent::closeDrawer()
{
    if (!drawerOpen_ || !drawer_)
        return;
    juce::Component* w = window();
    auto target = transitionTarget();
    // Untouched since opening, the window goes back; after the user sized
    // it, the canvas keeps the width it has now.
    juce::Component* U = column();
    int uw = relaidSinceDrawer_ && U ? U->getWidth() : canvasAtDrawer_.getWidth();
    target.setWidth(uw);
    (void)w;
    // From here resized() no longer moves the divider and drawer; they stay where they are while
    // the window's edge closes over them, and are hidden when the animation ends.
    drawerOpen_ = false;
    transition_ = true;
    animateWindowTo(target);
}

void PatcherFrameComponent::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // The sequence may also report while it is still moving; the clean-up has to wait for the end.
    if (!transition_ || sequence_.isAnimating())
        return;
    // Cleared before the monitor check below, which may set transition_ and fitToMonitor_ again
    // for a second animation.
    transition_ = fitToMonitor_ = bookmarksTransition_ = statusTransition_ = false;
    // Hiding goes by the present flags, not by which transition has ended, so a bar switched back
    // on in mid-animation stays visible.
    if (!drawerOpen_) {
        if (divider_)
            divider_->setVisible(false);
        if (drawer_)
            drawer_->setVisible(false);
    }
    if (!bookmarksOn_)
        bookmarks_->setVisible(false);
    if (!statusOn_)
        statusbar_->setVisible(false);
    if (toolbar_ && !toolbarOn_)
        toolbar_->setVisible(false);
    ensureWindowIsStillOnMonitor();
    // When the window has to shrink to fit, its own animation lays the frame out, and this
    // callback comes again when that ends.
    if (!fitToMonitor_) {
        resized();
        // The layout just made would count as a resize since the drawer opened, so the flag it may
        // have set is taken back.
        relaidSinceDrawer_ = false;
    }
}

// ---- keeping the window on its monitor ----

void PatcherFrameComponent::getMonitorRectReducedByWindowBorders(juce::Rectangle<int>& r) const
{
    // The monitor is the one that holds the centre of the frame, or the primary one if none does.
    // Without any display the result is an empty rectangle.
    auto s = getScreenBounds();
    juce::Point<int> centre(s.getX() + s.getWidth() / 2, s.getY() + s.getHeight() / 2);
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* d = displays.getDisplayForPoint(centre);
    if (!d)
        d = displays.getPrimaryDisplay();
    r = d ? d->userArea : juce::Rectangle<int>();
    if (auto* dw = dynamic_cast<juce::DocumentWindow*>(window())) {
        // The title strip: the peer's frame where the window manager draws
        // it, ours where the toolkit does.
        int top = kTitleStrip;
        if (dw->isUsingNativeTitleBar()) {
            top = 0;
            if (auto* peer = dw->getPeer())
                if (auto frame = peer->getFrameSizeIfPresent())
                    top = frame->getTop();
        }
        // The top goes down and the height shrinks by the same amount, so the bottom stays: an
        // area at y 0, 1000 high, with a strip of 22 becomes y 22 and 978 high.
        r.setY(r.getY() + top);
        r.setHeight(std::max(0, r.getHeight() - top));
    }
}

void PatcherFrameComponent::ensureWindowIsStillOnMonitor()
{
    juce::Component* w = window();
    if (!w || !w->isOnDesktop())
        return;
    juce::Rectangle<int> T = w->getScreenBounds(), M;
    getMonitorRectReducedByWindowBorders(M);
    juce::Rectangle<int> S0 = windowAtStart_;
    // An edge is corrected only if the transition moved it outwards and it is now past the
    // monitor; a window the user had already put partly outside is left there. On a monitor from 0
    // to 1920, a window 600 wide whose right edge grew to 2000 moves to x 1320.
    if (T.getRight() > S0.getRight() && T.getRight() > M.getRight()) {
        T.setX(M.getRight() - T.getWidth());
        if (T.getX() < M.getX()) {
            // Too wide even when moved: a width of 2000 would start at x -80, so the window takes
            // the monitor's whole width, and fitToMonitor_ lets the column give way.
            T.setX(M.getX());
            T.setWidth(M.getWidth());
            fitToMonitor_ = true;
        }
    }
    if (T.getBottom() > S0.getBottom() && T.getBottom() > M.getBottom()) {
        T.setY(M.getBottom() - T.getHeight());
        if (T.getY() < M.getY()) {
            T.setY(M.getY());
            T.setHeight(M.getHeight());
            fitToMonitor_ = true;
        }
    }
    // The top edge rises when the bookmarks bar opens, or when the bottom correction above has
    // lifted the window.
    if (T.getY() < S0.getY() && T.getY() < M.getY()) {
        T.setY(M.getY());
        if (T.getHeight() > M.getHeight()) {
            T.setHeight(M.getHeight());
            fitToMonitor_ = true;
        }
    }
    // Renewed so that the check after the correcting animation measures from here; its edges have
    // then moved inwards and no further correction follows.
    windowAtStart_ = w->getScreenBounds();
    if (windowAtStart_ != T) {
        transition_ = true;
        animateWindowTo(T);
    }
}

// ---- find bar ----

bool PatcherFrameComponent::isFindVisible() const { return findbar_ && findbar_->isVisible(); }

void PatcherFrameComponent::setFindVisible(bool show, bool selectAllShown)
{
    if (!findbar_)
        return;
    bool was = findbar_->isVisible();
    PatcherComponent* c = canvas_.getComponent();
    // Read before the bar changes, since the new layout resizes the canvas and may shift its
    // scroll position.
    juce::Point<int> pos = c ? c->getViewport()->getViewPosition() : juce::Point<int>();
    findbar_->setSelectAllVisible(selectAllShown);
    findbar_->activateFind(show);
    resized();
    // A call that leaves the bar as it was, such as a repeated find command, must not scroll the
    // canvas.
    if (c && was != findbar_->isVisible()) {
        // The bar pushes the canvas down; scrolling as much keeps the boxes
        // where they were on screen.
        int dy = findbar_->isVisible() ? FindComponent::kHeight : -FindComponent::kHeight;
        // If the bar were 30 high, a view scrolled to y 100 would go to 130 on showing, and back
        // to 100 on hiding.
        c->getViewport()->setViewPosition(pos.x, pos.y + dy);
    }
}

// ---- toolbar ----

void PatcherFrameComponent::toolbarChanged()
{
    if (toolbar_)
        toolbar_->toolbarChanged();
}

void PatcherFrameComponent::invalidateToolbar()
{
    if (toolbar_)
        toolbar_->updateToolbar();
}

void PatcherFrameComponent::updateToolbarTimer()
{
    if (toolbar_)
        toolbar_->updateTimer();
}

// ---- tabs ----

t_object* PatcherFrameComponent::getCurrentTabPatcherview() const
{
    auto* t = tabs_.getComponent();
    return t ? t->getCurrentTabPatcherview() : nullptr;
}

void PatcherFrameComponent::updateTabs()
{
    PatcherComponent* canvas = canvas_.getComponent();
    auto* p = reinterpret_cast<t_jpatcher*>(view_->patcher);
    // The view may have no patcher, and the patcher no tab list; both count as having no tabs.
    bool hasTabs = p && p->tabs && linklist_getsize(p->tabs) > 0;
    if (ownedTabs_ && !hasTabs) {
        // Cleared first, so that column() already falls back to the canvas if a layout is
        // triggered while the tabs are taken down.
        tabs_ = nullptr;
        ownedTabs_->clearTabs();
        focus_->removeChildComponent(ownedTabs_.get());
        if (canvas)
            focus_->addAndMakeVisible(canvas);
        // The listener comes off before the tabs are deleted, and resized() runs only once the
        // canvas is back in focus_, to give it the freed space.
        ownedTabs_->removeComponentListener(this);
        ownedTabs_.reset();
        resized();
        return;
    }
    if (!hasTabs)
        return;
    if (!ownedTabs_) {
        ownedTabs_ = std::make_unique<PatcherTabbedComponent>(view_);
        ownedTabs_->setTabBarDepth(26);
        ownedTabs_->addComponentListener(this);
        if (canvas)
            focus_->removeChildComponent(canvas);
        focus_->addAndMakeVisible(ownedTabs_.get());
        // Set before resized(), which asks column() for the component to lay out.
        tabs_ = ownedTabs_.get();
        resized();
    }
    ownedTabs_->updateTabs();
}

// ---- drawer ----

void PatcherFrameComponent::updateDrawerButtonState(t_symbol* name)
{
    // The drawer is made at its first opening and kept after closing, so there are no buttons to
    // update before that.
    if (drawer_)
        drawer_->getBar()->updateButtonState(name);
}

// ---- obtrusive errors ----

void PatcherFrameComponent::updateObtrusiveErrors()
{
    if (!view_->patcher || !messagebar_)
        return;
    t_object* obj = nullptr;
    t_object* owner = nullptr;
    const char* text = nullptr;
    const char* linktext = nullptr;
    const char* hyperlink = nullptr;
    long param = 0;
    t_symbol* id = nullptr;
    // Only the first error is shown. With none left the locals keep their nulls, and setMessage()
    // is still called below, so the old message is replaced.
    if (jpatcher_obtrusiveerror_count(view_->patcher) > 0)
        jpatcher_get_obtrusiveerror(view_->patcher, 0, &obj, &text, &owner, &param, &linktext,
                                    &hyperlink, &id);
    juce::String title = obj ? utf8_string(object_classname(obj)->name) : "";
    // The console keeps the error too, as it did before windows had a bar:
    // nobody may be at the window (a runtime whose log is all that is read).
    // Once per error, by the view the patcher shows it in.
    juce::String message = utf8_string(text);
    // The comparison needs the bar's previous text, so this must come before setMessage(). It also
    // keeps repeated updates of the same error from posting again.
    if (message.isNotEmpty() && message != messagebar_->getMessage() &&
        jpatcher_getview(view_->patcher, 1 | 2) == &view_->ob)
        object_error(obj, "%s", text);
    messagebar_->setMessage(title, message, utf8_string(linktext), utf8_string(hyperlink), id, {});
}

void PatcherFrameComponent::messageBarClicked(MessageBarComponent*)
{
    if (!view_->patcher || jpatcher_obtrusiveerror_count(view_->patcher) < 1)
        return;
    t_object* obj = nullptr;
    jpatcher_get_obtrusiveerror(view_->patcher, 0, &obj, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr);
    // The error may have no object attached, and then there is nothing to show.
    if (!obj)
        return;
    t_object* patcher = nullptr;
    object_obex_lookup(obj, S("#P"), &patcher);
    if (!patcher)
        return;
    t_object* box = nullptr;
    object_obex_lookup(obj, S("#B"), &box);
    // An error in this window's patcher is shown by its own view; for one in another patcher, such
    // as a subpatcher, object_show() is asked instead. In either case the object itself stands in
    // when it has no box.
    if (patcher == view_->patcher) {
        // Scrolled into view, animated, not persistent.
        if (zgetfn(&view_->ob, S("tinge"))) {
            // One box, no actions; scrolled into view, animated, not kept.
            t_atom target;
            atom_setobj(&target, box ? box : obj);
            object_method(&view_->ob, S("tinge"), (void*)1, &target, nullptr, (void*)1, (void*)1,
                          (void*)0);
        } else {
            t_object* objs[1] = {box ? box : obj};
            object_show_ifvisible(1, objs, nullptr);
        }
    } else {
        t_object* objs[1] = {box ? box : obj};
        object_show(1, objs, nullptr);
    }
}

void PatcherFrameComponent::messageBarClearButtonClicked(MessageBarComponent*)
{
    if (view_->patcher)
        jpatcher_clear_obtrusiveerror(view_->patcher, 0);
}

void PatcherFrameComponent::messageBarLinkButtonClicked(MessageBarComponent*,
                                                        juce::HyperlinkButton* button)
{
    if (!view_->patcher || !button)
        return;
    // The false argument leaves the URL's GET parameters out of the text that is interned.
    jpatcher_obtrusiveerror_linkclicked(
        view_->patcher, (void*)button->getButtonText().toRawUTF8(),
        gensym(button->getURL().toString(false).toRawUTF8()));
}
