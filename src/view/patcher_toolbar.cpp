// patcher_toolbar.cpp: the window's toolbar: its items from the interface
// file's toolbar definition, their states refreshed from the commands while
// the window is active, and the dials dragged vertically.

#include "tools/clue.h"
#include "view/patcher_toolbar.h"

#include <cstring>

#include "kiv/attr_access.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/locate.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"
#include "toolkit/utf8_text.h"
#include "shell/look_and_feel.h"
#include "shell/menus_internal.h"
#include "view/patcher_frame.h"
#include "view/patcherview_window.h"
#include "view/subpatcher_tabs.h"
#include "view/window_bars.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

constexpr size_t kPathChars = 2048;

// Translates the three reserved item names into the toolkit's built-in ids, which are negative:
// separator -1, spacer -2, flexible spacer -3. Zero means an ordinary item or no name, so callers
// can test the result as a flag.
int special_id(t_symbol* name)
{
    if (!name)
        return 0;
    if (!std::strcmp(name->name, "-"))
        return juce::ToolbarItemFactory::separatorBarId;
    if (!std::strcmp(name->name, " "))
        return juce::ToolbarItemFactory::spacerId;
    if (!std::strcmp(name->name, "--"))
        return juce::ToolbarItemFactory::flexibleSpacerId;
    return 0;
}

void append_item(t_jtoolbaritem* item, PatcherToolbarItemFactory* f) { f->items.push_back(item); }

// Returns null on failure at any step: no icon name, file not found, path not convertible, or a
// file that holds no readable image. The item constructor relies on that null to switch to a text
// button.
std::unique_ptr<juce::Drawable> drawable_for_icon(t_symbol* icon)
{
    if (!icon || !*icon->name)
        return nullptr;
    // The search takes a writable buffer, so it gets a copy and the symbol's own text stays
    // untouched. Names longer than 2047 characters are cut.
    char name[kPathChars];
    std::snprintf(name, sizeof name, "%s", icon->name);
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0))
        return nullptr;
    char full[kPathChars], conformed[kPathChars];
    if (path_topathname(path, name, full) || path_nameconform(full, conformed, 1, 2))
        return nullptr;
    return juce::Drawable::createFromImageFile(juce::File(utf8_string(conformed)));
}

// False as well for a null component or one that is not yet inside a top-level window, as happens
// while a toolbar is being built.
bool window_active(const juce::Component* c)
{
    auto* w = c ? c->findParentComponentOfClass<juce::TopLevelWindow>() : nullptr;
    return w && w->isActiveWindow();
}

}  // namespace

// ---- factory ----

PatcherToolbarItemFactory::PatcherToolbarItemFactory(PatcherToolbarComponent* toolbar,
                                                     t_patcherview* view, t_symbol* id)
    : toolbar_(toolbar), view_(view)
{
    // The item list is collected once, here. A null or unknown id leaves it empty, giving a
    // toolbar without items; a changed definition is picked up only by building a new factory, as
    // toolbarChanged() does.
    if (t_jtoolbar* t = id ? jtoolbar_lookup(id) : nullptr)
        jtoolbar_funall(t, (method)append_item, this);
}

// An ordinary item's id is its index plus one, since the toolkit reserves zero. A definition of
// open, "-", save gives 1, -1, 3: the separator still uses up an index, which lets createItem() go
// straight back from id to entry.
void PatcherToolbarItemFactory::getDefaultItemSet(juce::Array<int>& ids)
{
    for (size_t i = 0; i < items.size(); i++) {
        int special = items[i] ? special_id(items[i]->name) : 0;
        ids.add(special ? special : (int)i + 1);
    }
}

void PatcherToolbarItemFactory::getAllToolbarItemIds(juce::Array<int>& ids)
{
    // Special ids may occur many times in a toolbar but are listed once here. The index -special -
    // 1 maps -1, -2, -3 to 0, 1, 2, and the loop below turns it back.
    bool seen[3] = {false, false, false};
    for (size_t i = 0; i < items.size(); i++) {
        int special = items[i] ? special_id(items[i]->name) : 0;
        if (special)
            seen[-special - 1] = true;
        else
            ids.add((int)i + 1);
    }
    for (int k = 0; k < 3; k++)
        if (seen[k])
            ids.add(-(k + 1));
}

juce::ToolbarItemComponent* PatcherToolbarItemFactory::createItem(int itemId)
{
    // Rejects ids outside the list and empty entries; the toolkit then adds nothing for that id.
    // Separators and spacers don't arrive here, because the toolkit builds those itself. The
    // caller owns the returned component.
    if (itemId - 1 < 0 || itemId - 1 >= (int)items.size() || !items[(size_t)itemId - 1])
        return nullptr;
    return new PatcherToolbarItemComponent(itemId, items[(size_t)itemId - 1], view_);
}

void PatcherToolbarItemFactory::updateToolbar()
{
    // With tabs, the commands are asked about the patcher in the current tab; without a frame or a
    // current tab, about the view itself.
    t_object* target = &view_->ob;
    if (auto* f = patcherview_frame(view_))
        if (t_object* tab = f->getCurrentTabPatcherview())
            target = tab;
    // Items look disabled while the window is inactive, unless the mouse is over the toolbar,
    // where they show their real state so that they can be used directly.
    bool open = toolbar_->isWindowActive() || toolbar_->isMouseInsideToolbar();
    for (int i = 0; i < toolbar_->getNumItems(); i++) {
        // The cast gives null for separators and spacers, which have no status to refresh.
        auto* c = dynamic_cast<PatcherToolbarItemComponent*>(toolbar_->getItemComponent(i));
        if (!c || !c->getItem())
            continue;
        long checked = 0, enabled = 1;
        jtoolbaritem_getstatus(c->getItem(), target, &checked, &enabled);
        c->setEnabled(open && enabled);
        c->setState(checked);
        // Must follow setState(), because the caption depends on the toggle state just set.
        c->updateCaption();
    }
}

// ---- caption bubble ----

ToolbarCaptionComponent::ToolbarCaptionComponent(const juce::String& text, bool enabled,
                                                 bool statusBarShown)
    : text_(text), font_(windowbars_fontname(), 14.f, juce::Font::bold), enabled_(enabled),
      statusBarShown_(statusBarShown)
{
    setAlwaysOnTop(true);
}

ToolbarCaptionComponent::~ToolbarCaptionComponent() { setVisible(false); }

void ToolbarCaptionComponent::showBelow(juce::Component* c)
{
    if (!c)
        return;
    auto p = c->getScreenPosition();
    int h = c->getHeight();
    // Measures down to the toolbar's lower edge instead of the item's, so the bubble clears the
    // whole bar. In a 26 high toolbar, an item at y 2 gets 26 - 2 + 3 = 27.
    if (auto* parent = c->getParentComponent())
        h = parent->getHeight() - c->getY() + 3;
    showBelowGlobalRect(p.x, p.y, c->getWidth(), h);
}

void ToolbarCaptionComponent::showBelowGlobalRect(int x, int y, int w, int h)
{
    anchor_ = {x, y, w, h};
    // Placed before it goes on the desktop, so the window opens at its final position.
    updatePosition();
    setVisible(true);
    // Temporary, and deaf to clicks and keys: the item under it keeps them.
    addToDesktop(juce::ComponentPeer::windowIsTemporary |
                 juce::ComponentPeer::windowIgnoresMouseClicks |
                 juce::ComponentPeer::windowIgnoresKeyPresses);
}

void ToolbarCaptionComponent::getShowBelowLocation(int& x, int& y, int& w, int& h) const
{
    x = anchor_.getX();
    y = anchor_.getY();
    w = anchor_.getWidth();
    h = anchor_.getHeight();
}

void ToolbarCaptionComponent::setText(const juce::String& text)
{
    if (text == text_)
        return;
    // The width depends on the text, so the bounds are worked out again before the repaint.
    text_ = text;
    updatePosition();
    repaint();
}

// Centres the bubble under the anchor and keeps it inside the display's usable area. For an anchor
// at 100, 50 sized 24 by 26 and text 60 wide, the centre is 112, so x = 82 and y = 78; the bubble
// is 65 wide and, with a 14 high font, 18 high.
void ToolbarCaptionComponent::updatePosition()
{
    int sw = (int)font_.getStringWidthFloat(text_);
    int fh = juce::roundToInt(font_.getHeight());
    int cx = anchor_.getX() + anchor_.getWidth() / 2;
    // Looks up the display a little below the anchor, where the bubble is about to appear, so the
    // right screen is used when several are stacked.
    juce::Point<int> probe(cx, anchor_.getY() + anchor_.getHeight() + anchor_.getHeight() / 2 + 2);
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* d = displays.getDisplayForPoint(probe);
    if (!d)
        d = displays.getPrimaryDisplay();
    // If no display is known at all, this huge area practically switches off the limits at the
    // right and bottom.
    juce::Rectangle<int> m = d ? d->userArea : juce::Rectangle<int>(0, 0, 100000, 100000);
    int x = cx - sw / 2;
    if (x < m.getX())
        x = m.getX();
    else if (x + sw + 5 > m.getRight())
        x = m.getRight() - sw - 5;
    int y = anchor_.getBottom() + 2;
    if (y < m.getY())
        y = m.getY();
    else if (y + fh + 4 > m.getBottom())
        // Above the item, and above the status bar when it shows.
        y = anchor_.getY() - (fh + 4) - (statusBarShown_ ? 22 : 2);
    setBounds(x, y, sw + 5, fh + 4);
}

void ToolbarCaptionComponent::paint(juce::Graphics& g)
{
    g.setColour(enabled_ ? juce::Colours::black.withAlpha(0.75f)
                         : juce::Colours::grey.withAlpha(0.82f));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 4.f);
    g.setColour(juce::Colours::white);
    g.setFont(font_);
    g.drawText(text_, getLocalBounds(), juce::Justification::centred, false);
}

// ---- item ----

PatcherToolbarItemComponent::PatcherToolbarItemComponent(int id, t_jtoolbaritem* item,
                                                         t_patcherview* view)
    : juce::ToolbarItemComponent(id, {}, true), item_(item), view_(view)
{
    setLookAndFeel(&KivLookAndFeel::shared());
    command_ = item->command;
    t_symbol *icon = nullptr, *downicon = nullptr;
    if (command_) {
        popsUp_ = (command_->flags & 0x40) != 0;
        icon = command_->icon;
        downicon = command_->downicon;
    } else if (item->menu) {
        icon = item->menu->icon;
        downicon = item->menu->downicon;
        // A menu item reacts to the press, not the release, so its menu opens at once.
        setTriggeredOnMouseDown(true);
        popsUp_ = true;
    }
    normal_ = drawable_for_icon(icon);
    if (!normal_) {
        // Without a picture the button shows words: the command's label,
        // which the user reads in its menu items too, before its name.
        auto text = std::make_unique<juce::DrawableText>();
        // An icon that is named but can't be loaded shows its name as text. The command's label
        // comes next, then the item's own name, then an empty string.
        t_symbol* label = command_ ? command_->label : nullptr;
        juce::String s = utf8_string(icon && *icon->name     ? icon->name
                                     : label && *label->name ? label->name
                                     : item->name            ? item->name->name
                                                             : "");
        juce::Font f(juce::Font::getDefaultSansSerifFontName(), 12.f, juce::Font::plain);
        text->setText(s);
        text->setFont(f, true);
        text->setColour(juce::Colours::darkslategrey);
        // A positive textWidth_ also tells getToolbarItemSizes() that this is a text button. Even
        // empty text gives 0 + 4 = 4.
        textWidth_ = (int)std::ceil(f.getStringWidthFloat(s)) + 4;
        text->setBoundingBox(juce::Parallelogram<float>(
            juce::Rectangle<float>(0.f, 0.f, (float)textWidth_, f.getHeight())));
        text->setJustification(juce::Justification::centred);
        normal_ = std::move(text);
    }
    down_ = drawable_for_icon(downicon);
    // Kind 2 is a dial that can be dragged. Kind 3 is painted as a knob too, but its mouse events
    // go to the ordinary button code. If both flags are set, kind 2 wins.
    if (command_ && (command_->flags & 0x80))
        kind_ = 2;
    else if (command_ && (command_->flags & 0x100))
        kind_ = 3;
}

PatcherToolbarItemComponent::~PatcherToolbarItemComponent()
{
    // The bubble is a desktop window of its own, so it is closed before the item it belongs to
    // goes away.
    caption_.reset();
    setLookAndFeel(nullptr);
}

bool PatcherToolbarItemComponent::getToolbarItemSizes(int depth, bool, int& preferred, int& min,
                                                      int& max)
{
    // Equal preferred, minimum and maximum sizes keep the toolbar from stretching or squeezing the
    // item. Picture buttons are as wide as the toolbar is deep.
    preferred = min = max = textWidth_ > 0 ? textWidth_ : depth;
    return true;
}

void PatcherToolbarItemComponent::setState(t_atom_long value)
{
    if (kind_ == 1) {
        // Sending a notification would count as a click and run the command, so a mere status
        // refresh must stay silent.
        setToggleState(value != 0, juce::dontSendNotification);
        return;
    }
    // The refresh runs repeatedly, so a knob is repainted only when its value has really changed.
    if (value != value_) {
        value_ = value;
        repaint();
    }
}

void PatcherToolbarItemComponent::paintButtonArea(juce::Graphics& g, int w, int h, bool over,
                                                  bool down)
{
    juce::Rectangle<float> area(2.f, 2.f, (float)(w - 4), (float)(h - 4));
    // Shared by the enabled and disabled paths below. It works in the item's own coordinates, so
    // any other drawing target must shift its origin to match.
    auto picture = [&](juce::Graphics& pg, juce::Rectangle<float> r) {
        if (kind_ == 1) {
            // The down picture is optional; without one a toggled button keeps its normal picture.
            juce::Drawable* d = getToggleState() && down_ ? down_.get() : normal_.get();
            if (d)
                d->drawWithin(pg, r, juce::RectanglePlacement::centred, 1.f);
            return;
        }
        // A knob: 270 degrees from down-left through the top to down-right.
        juce::Colour grey(59, 59, 59);
        pg.setColour(juce::Colours::white);
        pg.fillEllipse(r);
        pg.setColour(grey);
        pg.drawEllipse(r, 2.f);
        float cx = w / 2.f, cy = h / 2.f;
        juce::Path p;
        p.addEllipse(cx - 2, cy - 2, 4, 4);
        // The pointer is drawn straight down from the centre and then turned clockwise.
        p.addRectangle(w / 2.f - 1, cy, 2, h / 2.f - 2);
        // The span is 270 degrees and the start 45 degrees, in radians. Value 0 gives 45 degrees,
        // pointing down-left; half of max_ gives 180, straight up; max_ gives 315, down-right.
        // max_ must not be zero.
        float angle = (float)((double)value_ / (double)max_ * 4.712389 + 0.7853982);
        p.applyTransform(juce::AffineTransform::rotation(angle, cx, cy));
        pg.fillPath(p);
    };
    if (isEnabled()) {
        picture(g, area);
    } else {
        // A disabled item is drawn into an image first and faded as a whole, so overlapping shapes
        // don't show through each other. The image is at least 1 by 1, even for a tiny item.
        juce::Image img(juce::Image::ARGB, std::max(1, w - 4), std::max(1, h - 4), true);
        {
            juce::Graphics ig(img);
            // The image begins at the item's point 2, 2; this shift lets the same drawing code
            // land correctly, and drawing the image at 2, 2 undoes it.
            ig.setOrigin(-2, -2);
            picture(ig, area);
        }
        img.multiplyAllAlphas(0.3f);
        g.drawImageAt(img, 2, 2);
    }
    if (over && down && isEnabled()) {
        g.setColour(juce::Colours::black.withAlpha(0.3f));
        g.fillRoundedRectangle(area, 4.f);
    }
}

juce::String PatcherToolbarItemComponent::getCaption() const
{
    bool toggled = getToggleState();
    t_symbol *label = nullptr, *caption = nullptr, *downcaption = nullptr;
    if (command_) {
        label = command_->label;
        caption = command_->caption;
        downcaption = command_->downcaption;
    } else if (item_ && item_->menu) {
        label = item_->menu->label;
        caption = item_->menu->caption;
        downcaption = item_->menu->downcaption;
    }
    // A toggled item uses its down caption, otherwise its caption. If the chosen one is missing or
    // empty the label stands in, so a toggled item without a down caption shows the label, not the
    // normal caption.
    t_symbol* chosen = toggled ? downcaption : caption;
    if (chosen && *chosen->name)
        label = chosen;
    return utf8_string(label ? label->name : "");
}

void PatcherToolbarItemComponent::createCaptionComponent()
{
    // Closes the old bubble first, so two are not on screen together. The new one keeps the
    // enabled look it is created with; later refreshes change only its text.
    caption_.reset();
    caption_ = std::make_unique<ToolbarCaptionComponent>(getCaption(), isEnabled(),
                                                         view_->statusbarvisible != 0);
    caption_->showBelow(this);
}

void PatcherToolbarItemComponent::updateCaption()
{
    // The bubble exists only while the mouse is over the item, so for the others a refresh does
    // nothing here.
    if (caption_)
        caption_->setText(getCaption());
}

void PatcherToolbarItemComponent::mouseEnter(const juce::MouseEvent& e)
{
    juce::ToolbarItemComponent::mouseEnter(e);
    createCaptionComponent();
    if (command_)
        jcommand_showclue(command_, getCaption().toRawUTF8());
    else
        jclue_writemessage("commands", item_ && item_->name ? item_->name->name : "");
}

void PatcherToolbarItemComponent::mouseExit(const juce::MouseEvent& e)
{
    juce::ToolbarItemComponent::mouseExit(e);
    caption_.reset();
    jclue_clear();
}

void PatcherToolbarItemComponent::visibilityChanged()
{
    juce::ToolbarItemComponent::visibilityChanged();
    // An item hidden under the mouse may get no exit event, which would leave its bubble on the
    // desktop.
    caption_.reset();
}

void PatcherToolbarItemComponent::clicked()
{
    if (!item_)
        return;
    t_object* w = patcherview_getwind(view_);
    // The item's lower left corner on the screen, passed along with the click.
    auto p = localPointToGlobal(juce::Point<int>(0, getHeight()));
    // The menu would open under the bubble.
    if (popsUp_)
        caption_.reset();
    // Handling the click may rebuild the toolbar and delete this item. After the two calls below,
    // go through self and touch no member directly.
    juce::Component::SafePointer<PatcherToolbarItemComponent> self(this);
    object_method(&view_->ob, S("toolbarclick"), item_);
    jtoolbaritem_processclick(item_, w, 1, p.x, p.y);
    if (self)
        if (auto* t = dynamic_cast<PatcherToolbarComponent*>(self->getToolbar()))
            t->updateToolbar();
}

void PatcherToolbarItemComponent::mouseDown(const juce::MouseEvent& e)
{
    // Kept in screen coordinates to put the pointer back on release, while last_ is local and
    // serves to measure each drag step.
    press_ = e.getScreenPosition();
    last_ = e.getPosition();
    // A dial skips the button's own press handling, so dragging it does not end in clicked(). The
    // pointer is hidden for the length of the drag.
    if (kind_ == 2)
        setMouseCursor(juce::MouseCursor::NoCursor);
    else
        juce::ToolbarItemComponent::mouseDown(e);
}

void PatcherToolbarItemComponent::mouseDrag(const juce::MouseEvent& e)
{
    if (kind_ != 2) {
        juce::ToolbarItemComponent::mouseDrag(e);
        return;
    }
    long checked = 0, enabled = 1;
    jtoolbaritem_getstatus(item_, &view_->ob, &checked, &enabled);
    if (!enabled)
        return;
    // Dragging up raises the value, as y grows downwards: moving from y 10 to y 7 adds 3. The
    // result stays between 0 and max_.
    value_ = juce::jlimit<t_atom_long>(0, max_, value_ + (last_.y - e.y));
    repaint();
    last_ = e.getPosition();
    dialValueChanged();
}

void PatcherToolbarItemComponent::mouseUp(const juce::MouseEvent& e)
{
    if (kind_ != 2) {
        juce::ToolbarItemComponent::mouseUp(e);
        return;
    }
    setMouseCursor(juce::MouseCursor::NormalCursor);
    // Returns the pointer to where the press began, so it reappears on the dial however far it was
    // dragged.
    juce::Desktop::setMousePosition(press_);
}

void PatcherToolbarItemComponent::dialValueChanged()
{
    if (!item_ || !command_)
        return;
    // Stored before the click is processed, so whatever handles the click can already read the new
    // value.
    command_->state = (long)value_;
    jtoolbaritem_processclick(item_, patcherview_getwind(view_), 0, 0, 0);
    updateCaption();
}

// ---- toolbar ----

struct PatcherToolbarComponent::MouseWatch : juce::MouseListener {
    explicit MouseWatch(PatcherToolbarComponent* t) : toolbar(t) {}
    void mouseEnter(const juce::MouseEvent&) override { toolbar->setIsMouseInside(true); }
    void mouseExit(const juce::MouseEvent&) override { toolbar->setIsMouseInside(false); }
    PatcherToolbarComponent* toolbar;
};

PatcherToolbarComponent::PatcherToolbarComponent(t_patcherview* view, t_symbol* id)
    : view_(view), id_(id ? id : view->toolbarid)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(true);
    setLookAndFeel(&KivLookAndFeel::shared());
    // Setting the size calls resized() before init() has run, which is why resized() makes a
    // factory if there is none. init() then reuses it.
    setBounds(0, 0, 1000, 26);
    setStyle(juce::Toolbar::iconsOnly);
    init();
    mouse_ = std::make_unique<MouseWatch>(this);
    addMouseListener(mouse_.get(), true);
}

PatcherToolbarComponent::~PatcherToolbarComponent()
{
    stopTimer();
    // The listener must be removed before it is deleted, and the items are cleared while the
    // factory and this class are still whole.
    removeMouseListener(mouse_.get());
    mouse_.reset();
    clear();
    factory_.reset();
    setLookAndFeel(nullptr);
}

void PatcherToolbarComponent::init()
{
    if (!factory_)
        factory_ = std::make_unique<PatcherToolbarItemFactory>(this, view_, id_);
    // Adding the items also lays out the toolbar, which runs resized() and a refresh, so factory_
    // has to be set before this call.
    addDefaultItems(*factory_);
    for (int i = 0; i < getNumItems(); i++)
        if (auto* c = getItemComponent(i)) {
            c->setWantsKeyboardFocus(false);
            c->setMouseClickGrabsKeyboardFocus(true);
        }
}

void PatcherToolbarComponent::toolbarChanged()
{
    clear();
    // The old factory holds the list of the old definition, so it is dropped along with the items.
    // The new id comes from the view, replacing any id passed to the constructor.
    factory_.reset();
    id_ = view_->toolbarid;
    init();
    updateToolbar();
}

void PatcherToolbarComponent::updateToolbar()
{
    if (factory_)
        factory_->updateToolbar();
}

// Refreshes run on a timer only while the toolbar is visible, its window active and no transaction
// is open. When the window goes inactive, one last refresh greys the items before the timer stops;
// during a transaction the timer stops without a refresh.
void PatcherToolbarComponent::updateTimer()
{
    t_object* controller = view_->patcher ? jpatcher_get_controller(view_->patcher) : nullptr;
    // Checks that the controller has the method before calling it; a non-null answer means a
    // transaction is open.
    bool transaction =
        controller && zgetfn(controller, S("toptransaction")) &&
        object_method(controller, S("toptransaction")) != nullptr;
    if (isVisible() && isWindowActive() && !transaction) {
        startTimer(kRefreshMs);
    } else {
        if (!transaction)
            updateToolbar();
        stopTimer();
    }
}

void PatcherToolbarComponent::setIsMouseInside(bool inside)
{
    if (inside == mouseInside_)
        return;
    // Set before the refresh, which reads it to decide whether items in an inactive window look
    // enabled.
    mouseInside_ = inside;
    updateTimer();
    updateToolbar();
    repaint();
}

bool PatcherToolbarComponent::isWindowActive() const { return window_active(this); }

PatcherToolbarItemComponent* PatcherToolbarComponent::getToolbarItemComponent(t_symbol* name) const
{
    for (int i = 0; i < getNumItems(); i++)
        if (auto* c = dynamic_cast<PatcherToolbarItemComponent*>(getItemComponent(i)))
            if (c->getItem() && c->getItem()->name == name)
                return c;
    return nullptr;
}

void PatcherToolbarComponent::getToolbarItemScreenBounds(t_symbol* name, t_rect* out) const
{
    if (!out)
        return;
    *out = t_rect{0, 0, 0, 0};
    if (auto* c = getToolbarItemComponent(name)) {
        auto b = c->getScreenBounds();
        *out = t_rect{(double)b.getX(), (double)b.getY(), (double)b.getWidth(),
                      (double)b.getHeight()};
    }
}

void PatcherToolbarComponent::visibilityChanged() { updateTimer(); }

juce::Button* PatcherToolbarComponent::getOverflowButton() const
{
    for (juce::Component* c : getChildren())
        if (auto* b = dynamic_cast<juce::Button*>(c))
            if (!dynamic_cast<juce::ToolbarItemComponent*>(c))
                return b;
    return nullptr;
}

void PatcherToolbarComponent::lookAndFeelChanged()
{
    // The toolkit makes the overflow button again for each look; its menu
    // opens after the click returns, so our look learns from the button
    // that it draws a menu in a toolbar.
    juce::Toolbar::lookAndFeelChanged();
    if (juce::Button* b = getOverflowButton())
        kivlnf_set_menu_in_toolbar(*b, dynamic_cast<KivLookAndFeel*>(&getLookAndFeel()) != nullptr);
}

void PatcherToolbarComponent::paint(juce::Graphics& g)
{
    bool active = isWindowActive();
    // A change of window activity is noticed here, on the next repaint. The new state is recorded
    // first, because the refresh can repaint items and would otherwise find the same change again.
    if (active != wasActive_) {
        wasActive_ = active;
        updateTimer();
        updateToolbar();
    }
    juce::Toolbar::paint(g);
}

void PatcherToolbarComponent::resized()
{
    if (!factory_)
        factory_ = std::make_unique<PatcherToolbarItemFactory>(this, view_, id_);
    updateToolbar();
    juce::Toolbar::resized();
}
