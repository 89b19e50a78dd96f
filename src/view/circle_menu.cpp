// circle_menu.cpp: the circle menu of a box. The ring lives in the canvas's
// editing overlay and follows the box; its caption is a borderless desktop
// window painted by a small owner object, beside a second one that paints
// nothing. Pop-ups are modal, so while one is open a timer on the view clock
// follows the mouse over the ring and switches to the menu of the segment it
// enters.

#include "view/circle_menu.h"

#include <cmath>
#include <cstring>

#include "kiv/atoms.h"
#include "kiv/memory.h"
#include "kiv/dictionary.h"
#include "kiv/classes.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/juce_interop.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "graphics/input_codes.h"
#include "patcher/box_drag.h"
#include "patcher/box_internal.h"
#include "toolkit/utf8_text.h"
#include "shell/menus_internal.h"
#include "view/inspector_button.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

constexpr double kPi = 3.14159265358979323846;
constexpr int kTrackPeriod = 50;
constexpr int kCaptionHeight = 18;
// Gap left between a pop-up and the edge of the display when placePopup has to push it back in.
constexpr int kMargin = 5;
// Command flag bit 9: the command's item is a section header.
constexpr long kHeaderFlag = 0x200;
// Enumerated items carry bit 30 and their index from bit 16; the index must
// stay below bit 14 of it so the two never meet.
constexpr int kEnumeratedBit = 1 << 30;
constexpr long kMaxEnumerated = (1 << 14) - 1;

bool is_enumerated(int id) { return (id & kEnumeratedBit) != 0; }
// Undoes the packing of addEnumeratedItems: bit 30 lands on bit 14 after the shift and is masked
// off. Index 3 of item 7 is packed as (3 << 16) + 7 with bit 30 set; the shift gives 0x4003 and
// the mask leaves 3. The item's own id stays in the low 16 bits. An ordinary id below 65536 yields
// index 0.
int index_of(int id) { return (id >> 16) & ~(1 << 14); }

const juce::uint8 kColours[6][3] = {{213, 230, 78}, {106, 209, 255}, {213, 230, 78},
                                    {185, 165, 248}, {222, 222, 222}, {255, 146, 46}};
// Indices into kColours, one for each slice of the logo, so the logo's order of colours is
// independent of the ring's.
const int kLogoColours[6] = {4, 4, 4, 1, 5, 0};

char pref_char(const char* name)
{
    // Without the application object there are no preferences: all off.
    return gensym("kiv")->thing ? preferences_getchar(name) : 0;
}

// The owner objects of the caption window: `paint` draws the caption.
struct t_circletrack_owner {
    // Must stay the first member: the object allocated from the class is handed around as a
    // t_object and cast back to this struct in the methods.
    t_object ob;
    // Not owned. The menu creates its owners and frees them in its destructor, after the windows
    // that use them.
    CircleMenuComponent* menu;
    // 0 for the caption's owner, 1 for the second window's; owner_paint draws only for 0.
    long index;
};

t_class* s_ownerclass = nullptr;

void owner_paint(t_circletrack_owner* x, t_jdesktopui* dui)
{
    if (x->menu && x->index == 0)
        x->menu->paintCaption(jdesktopui_get_jgraphics(dui));
}

void owner_track(t_circletrack_owner* x)
{
    if (x->menu)
        x->menu->track();
}

t_object* owner_new(CircleMenuComponent* menu, long index)
{
    // The class is registered on first use and shared by the owners of every ring, so the pointer
    // is kept for the life of the program. Both methods are A_CANT because they take raw pointers
    // and cannot be called with atoms.
    if (!s_ownerclass) {
        t_class* c = class_new("circletrack_dui_owner", nullptr, nullptr,
                               (long)sizeof(t_circletrack_owner), nullptr, 0);
        class_addmethod(c, (method)owner_paint, "paint", A_CANT, 0);
        class_addmethod(c, (method)owner_track, "track", A_CANT, 0);
        class_register(S("nobox"), c);
        s_ownerclass = c;
    }
    auto* x = (t_circletrack_owner*)object_alloc(s_ownerclass);
    if (x) {
        x->menu = menu;
        x->index = index;
    }
    return &x->ob;
}

t_jfont* caption_font() { return jfont_create("Arial", 0, 1, 12.5); }

}  // namespace

// ---- geometry ----

juce::Colour CircleMenuComponent::segmentColour(int segment)
{
    // The double modulo keeps the index in 0 to 5 for negative input too: segment -1, the value
    // for no highlight, becomes 5 and not a read before the table.
    const juce::uint8* c = kColours[((segment % 6) + 6) % 6];
    return juce::Colour(c[0], c[1], c[2]);
}

int CircleMenuComponent::getDiameter() const { return pref_char("bigwheel") ? 44 : 34; }
int CircleMenuComponent::getThickness() const { return pref_char("bigwheel") ? 10 : 8; }

// Tests the strip at the left edge of the box that brings up the ring: the middle half of the
// height, and a fifth of the width but at most 8 units. A box at 0, 0 of 100 by 20 answers for x
// from 0 up to 8 and y from 5 up to 15; one 30 wide stops at x 6. Boxes less than 8 high have no
// such strip.
bool CircleMenuComponent::isPointOverButton(BoxComponent* box, double x, double y)
{
    double bx = 0, by = 0, bw = 0, bh = 0;
    box->getBoundsCanvasRelative(&bx, &by, &bw, &bh);
    if (bh < 8)
        return false;
    return x >= bx && x < bx + std::min(8.0, 0.2 * bw) && y >= by + 0.25 * bh &&
           y < by + bh - 0.25 * bh;
}

// Numbers the six 60 degree segments clockwise from the top, so 0 is the upper right. atan2 gets
// dx first, which measures the angle from straight down and counterclockwise on screen;
// subtracting from 5 turns the direction round. In a 36 by 36 ring the point 30, 8 gives dx 12 and
// dy -10, an angle of about 2.27, then k = 5 and segment 0. Straight up gives k = 6, which the
// modulo wraps to 0, hence segment 5.
int CircleMenuComponent::segmentAt(double x, double y, double width, double height)
{
    double dx = std::trunc(x - width / 2);
    double dy = std::trunc(y - height / 2);
    int k = (int)std::floor((std::atan2(dx, dy) + kPi) / (kPi / 3));
    return 5 - (((k % 6) + 6) % 6);
}

juce::Point<double> CircleMenuComponent::getEdgePoint(int segment, double fraction, double w,
                                                      double h)
{
    // Clockwise from the top, matching segmentAt. Segment 1 with fraction 0.5 is 90 degrees, the
    // middle of the right edge; fraction 0 is the border with the segment before.
    double a = (segment + fraction) * kPi / 3;
    return {w / 2 + (w / 2) * std::sin(a), h / 2 - (h / 2) * std::cos(a)};
}

// First lets the pop-up grow away from the ring at the anchor, then corrects it if it leaves the
// display. Example: ring at 10, 100 of 36 by 36, segment 4, anchor 10, 118, pop-up 200 by 300,
// display 1440 by 900 at the origin. The start is -190, -32; the left edge is crossed, so x
// becomes 5. Above the ring would be y -200, so it goes below, at y 136, and movePointer is set.
CircleMenuComponent::Placement CircleMenuComponent::placePopup(int segment,
                                                                juce::Rectangle<int> ring,
                                                                juce::Point<int> anchor, int w,
                                                                int h,
                                                                juce::Rectangle<int> display)
{
    Placement p;
    int ax = anchor.x, ay = anchor.y;
    switch (segment) {
    case 0: p.x = ax; p.y = ay - h; break;
    case 1: p.x = ax; p.y = ay - h / 2; break;
    case 2: p.x = ax; p.y = ay; break;
    case 3: p.x = ax - w; p.y = ay; break;
    case 4: p.x = ax - w; p.y = ay - h / 2; break;
    default: p.x = ax - w; p.y = ay - h; break;
    }
    int ringMidY = ring.getCentreY(), ringMidX = ring.getCentreX();
    // Once x has been forced, the pop-up could cover the ring, so it is moved wholly above or
    // below it, on the side it already leaned to. If that side lacks room it takes the other,
    // limited by the display, where it may overlap the ring.
    auto vertical = [&](bool pointer) {
        if (p.y < ringMidY) {
            p.y = ring.getY() - h;
            if (p.y < display.getY()) {
                p.y = std::min(ring.getBottom(), display.getBottom() - h);
                p.movePointer = pointer;
            }
        } else {
            p.y = ring.getBottom();
            if (p.y + h > display.getBottom())
                p.y = std::max(ring.getY() - h, display.getY() + kMargin);
        }
    };
    if (p.x < display.getX()) {
        p.x = display.getX() + kMargin;
        vertical(true);
    } else if (p.x + w > display.getRight()) {
        p.x = display.getRight() - (w + kMargin);
        // Only a pop-up pushed back from the left edge asks for the pointer to be moved; here the
        // flag is left alone.
        vertical(false);
    } else if (p.y + h > display.getBottom() || p.y < display.getY()) {
        p.y = p.y + h > display.getBottom() ? display.getBottom() - (h + kMargin)
                                            : display.getY() + kMargin;
        // Here x was fine and y was forced, so the ring is cleared sideways: to the right if the
        // pop-up began in the right half of the ring, otherwise to the left, with the opposite
        // side as fallback.
        if (p.x >= ringMidX) {
            p.x = ring.getRight();
            if (p.x + w > display.getRight())
                p.x = std::max(ring.getX() - w, display.getX() + kMargin);
        } else {
            p.x = ring.getX() - w;
            if (p.x < display.getX())
                p.x = ring.getRight();
        }
    }
    return p;
}

void CircleMenuComponent::paintLogoCircle(juce::Graphics& g, float size, bool darker)
{
    for (int i = 0; i < 6; i++) {
        juce::Path pie;
        float a = (float)(i * kPi / 3);
        pie.addPieSegment(0, 0, size, size, a, a + (float)(kPi / 3), 0.33f);
        juce::Colour c = segmentColour(kLogoColours[i]);
        g.setColour(darker ? c.darker(0.2f) : c);
        g.fillPath(pie);
    }
}

// ---- life ----

CircleMenuComponent::CircleMenuComponent(BoxComponent* box)
    : ZoomableComponent(box->getZoomController()), box_(box), canvas_(box->canvas())
{
    // The box is followed through its listener list, so the destructor has to take the ring off
    // again if the box still exists.
    box->addComponentListener(this);
    captionOwner_ = owner_new(this, 0);
    secondOwner_ = owner_new(this, 1);
    t_dictionary* d = jmenu_interface_getdictionary();
    t_dictionary* entry = nullptr;
    // dictionary_getdictionary returns zero on success. The ring builds and owns its own menu bar,
    // under a unique symbol, from the entry that the box's bar name selects. If the dictionary or
    // the entry is missing no bar is built, and menuOf then answers null for each segment.
    if (d && !dictionary_getdictionary(d, S("menubar"), (t_object**)&entry) && entry)
        bar_ = jmenubar_fromdictionary(entry, symbol_unique(),
                                       jbox_wonderwheel_barname(box->box())->name);
}

CircleMenuComponent::~CircleMenuComponent()
{
    stopTimer();
    freeEnumerations();
    // box_ is looked up afresh here and elsewhere because the box can be deleted before the ring.
    if (BoxComponent* b = box_.getComponent())
        b->removeComponentListener(this);
    // Windows go before the owners they were created with, since a window that still paints would
    // call into a freed owner.
    if (caption_)
        jdesktopui_destroy(caption_);
    if (second_)
        jdesktopui_destroy(second_);
    if (captionOwner_)
        object_free(captionOwner_);
    if (secondOwner_)
        object_free(secondOwner_);
    if (bar_)
        object_free(bar_);
}

void CircleMenuComponent::getBoundsCanvasRelative(double* x, double* y, double* w, double* h)
{
    double bx = 0, by = 0, bw = 0, bh = 0;
    if (BoxComponent* b = box_.getComponent())
        b->getBoundsCanvasRelative(&bx, &by, &bw, &bh);
    // Dividing by the zoom gives a size in canvas units that shrinks as the canvas is enlarged: a
    // diameter of 34 at zoom 2 takes (34 + 2) / 2 = 18 units. The ring's right edge lies one and a
    // half box margins inside the box, the rest of it to the left, centred on the box's height.
    double side = (getDiameter() + 2) / zc_->getZoomFactor();
    *w = *h = side;
    *x = bx + 1.5 * BoxComponent::getMargin() - side;
    *y = by + bh / 2 - side / 2;
}

void CircleMenuComponent::componentMovedOrResized(juce::Component&, bool, bool)
{
    updateComponentBounds();
}

// The segment number is the position of the menu in the bar. A highlight of -1, a missing bar or a
// bar with fewer than six menus gives null, which callers take as an empty segment.
t_jmenu* CircleMenuComponent::menuOf(int segment) const
{
    if (!bar_ || !bar_->menus || segment < 0 || segment >= (int)bar_->menus->size())
        return nullptr;
    return (*bar_->menus)[(size_t)segment];
}

t_jmenuitem* CircleMenuComponent::itemOf(int id) const
{
    // Searches the menu of the highlighted segment, not of a given one, so highlighted must still
    // name the segment whose pop-up produced the id. Comparing the low 16 bits lets an enumerated
    // id find the item it was expanded from.
    t_jmenu* m = menuOf(highlighted);
    if (m && m->items)
        for (t_jmenuitem* it : *m->items)
            if (it->kind != jmenuitem_separator && (int)it->id == (id & 0xffff))
                return it;
    return nullptr;
}

// ---- mouse ----

void CircleMenuComponent::handleMove(juce::Point<int> p, bool leftButton)
{
    int seg = segmentAt(p.x, p.y, getWidth(), getHeight());
    double dx = p.x - getWidth() / 2.0, dy = p.y - getHeight() / 2.0;
    // Within 3 pixels of the centre the angle jumps with the smallest move, so the highlight holds
    // there: an offset of 2, 2 gives 8 and is ignored, 3, 0 gives 9 and counts.
    bool away = dx * dx + dy * dy >= 9;
    // The second case finishes a switch between menus. While a pop-up was open, entering another
    // segment only closed it and set switching; once depth is back to 0 the next move comes here,
    // even in the same segment, and opens the new menu without a click.
    if ((seg != highlighted && away) || (switching && depth == 0)) {
        highlighted = seg;
        segmentAction(leftButton || switching);
        repaint();
    }
}

void CircleMenuComponent::mouseMove(const juce::MouseEvent& e)
{
    handleMove(e.getPosition(), e.mods.isLeftButtonDown());
}

void CircleMenuComponent::mouseDrag(const juce::MouseEvent& e)
{
    // During a drag JUCE keeps sending events to the component where the button went down, so
    // positions outside the ring have to be filtered out.
    if (getLocalBounds().contains(e.getPosition()))
        handleMove(e.getPosition(), e.mods.isLeftButtonDown());
}

void CircleMenuComponent::mouseDown(const juce::MouseEvent& e)
{
    int seg = segmentAt(e.x, e.y, getWidth(), getHeight());
    if (BoxComponent* b = box_.getComponent()) {
        // Done before the pop-up opens, so its commands find this box as the sole selection.
        canvas_->boxSelection.selectOnly(b);
    }
    if (seg != highlighted) {
        highlighted = seg;
        repaint();
    }
    // With a pop-up already open the argument does not matter: segmentAction then closes it
    // instead of opening another.
    segmentAction(depth == 0);
}

void CircleMenuComponent::mouseUp(const juce::MouseEvent&)
{
    // Once no pop-up is open or about to follow, releasing the button hides the ring, because
    // paint draws nothing without hover or depth.
    if (depth == 0 && !switching) {
        hover = false;
        repaint();
    }
}

void CircleMenuComponent::mouseEnter(const juce::MouseEvent&)
{
    mouseInside = hover = true;
    repaint();
}

void CircleMenuComponent::mouseExit(const juce::MouseEvent&)
{
    // While a pop-up is open the highlight must survive, since itemOf uses it to resolve the
    // chosen item. Only the exit is noted; segmentAction hides the ring when the pop-up returns.
    if (depth > 0) {
        mouseInside = false;
        return;
    }
    hideCaption();
    hover = false;
    highlighted = -1;
    switching = false;
    repaint();
    mouseInside = false;
}

// ---- segments, pop-ups and the caption ----

void CircleMenuComponent::hideCaption()
{
    // The window is hidden and kept for the next caption; the destructor destroys it.
    if (caption_ && captionShown_)
        jdesktopui_setvisible(caption_, 0);
    captionShown_ = false;
}

// Creates the windows on first need and reuses them after that. The ring's rectangle is only a
// starting size; segmentAction sets the caption's real one before showing it.
void CircleMenuComponent::makeWindows(juce::Rectangle<int> ring)
{
    t_rect r{(double)ring.getX(), (double)ring.getY(), (double)ring.getWidth(),
             (double)ring.getHeight()};
    if (!caption_)
        caption_ = jdesktopui_new(captionOwner_, 0, r);
    if (!second_)
        second_ = jdesktopui_new(secondOwner_, 0, r);
}

// The text for both the caption and the header of the pop-up: the menu's label, or its id if the
// label is missing or empty. An empty result means there is no caption to show.
juce::String CircleMenuComponent::captionTitle() const
{
    t_jmenu* m = menuOf(highlighted);
    if (!m || m->id == S("emptymenu"))
        return {};
    t_symbol* title = m->label && m->label->name[0] ? m->label : m->id;
    return utf8_string(title ? title->name : "");
}

// Either opens the menu of the highlighted segment or shows its caption. It can be entered again
// while showPopup blocks, through mouse events or track; the first branch handles that case by
// asking the open pop-up to close, once, and leaving the rest to handleMove after the outer call
// has unwound.
void CircleMenuComponent::segmentAction(bool openPopup)
{
    if (depth > 0 && popup_) {
        if (!switching) {
            jpopupmenu_closeall();
            switching = true;
        }
        return;
    }
    t_object* view = canvas_->view ? &canvas_->view->ob : nullptr;
    juce::Rectangle<int> ring = getScreenBounds();
    if (openPopup) {
        hideCaption();
        // Remembered so that item tracking goes to the view the pop-up was opened on.
        trackedView_ = view;
        if (t_jpopupmenu* p = makePopup()) {
            // Timer and depth must be set before showPopup, which does not return until the pop-up
            // closes. Clearing switching here lets the next segment change close this pop-up in
            // turn; if no pop-up could be made it stays set and a later move tries again.
            startTimer(kTrackPeriod);
            depth++;
            switching = false;
            // The ring may go while the pop-up is modal only through the
            // canvas, which asks `canDelete` first.
            showPopup(p);
            stopTimer();
            depth--;
            jpopupmenu_destroy(p);
            // Must follow the destroy, as segmentAction takes a set popup_ for one that is open.
            popup_ = nullptr;
        }
        // The mouse left while the pop-up was open, when mouseExit or track could only note it, so
        // the hiding is done now.
        if (!mouseInside) {
            hover = false;
            repaint();
        }
        return;
    }
    juce::String title = captionTitle();
    if (title.isEmpty()) {
        hideCaption();
        return;
    }
    double width = 100;
    if (t_jfont* f = caption_font()) {
        double tw = 0, th = 0;
        jfont_text_measure(f, title.toRawUTF8(), &tw, &th);
        // The 8 extra units leave room around the text, which paintCaption starts at 4. A text 52
        // wide gives 60, and under a ring at x 100 of width 36 the caption starts at 100 + 18 - 30
        // = 88.
        width = tw + 8;
        jfont_destroy(f);
    }
    t_rect r{(double)(ring.getX() + ring.getWidth() / 2 - (int)width / 2),
             (double)(ring.getBottom() + 3), (double)(int)width, (double)kCaptionHeight};
    makeWindows(ring);
    if (caption_) {
        jdesktopui_setrect(caption_, r);
        jdesktopui_setvisible(caption_, 1);
        jdesktopui_redraw(caption_);
        captionShown_ = true;
    }
}

// Builds the pop-up for the highlighted segment and works out its place, but does not show it.
// Null means there is nothing to open; otherwise popup_ is set and the caller must destroy the
// result.
t_jpopupmenu* CircleMenuComponent::makePopup()
{
    t_jmenu* m = menuOf(highlighted);
    BoxComponent* b = box_.getComponent();
    if (!m || !b || m->id == S("emptymenu") || !m->items)
        return nullptr;
    t_object* view = canvas_->view ? &canvas_->view->ob : nullptr;
    t_jpopupmenu* p = jpopupmenu_create();
    if (!p)
        return nullptr;
    jpopupmenu_setstandardstyle(p, 1, 0, 0);
    t_jrgba colour = jrgba_from_juce_color(segmentColour(highlighted));
    jpopupmenu_setheadercolor(p, &colour);
    jpopupmenu_addheader(p, captionTitle().toRawUTF8());
    t_object* boxobj = b->getObject();
    // Leaves the box on the view under "menu" before any command is queried, so that it can be
    // looked up there while the items are built.
    if (view)
        object_obex_store(view, S("menu"), boxobj);
    // Texts and data belong to one pop-up: ids repeat between menus, so entries left from the last
    // one would be matched to the wrong items.
    itemTexts_.clear();
    freeEnumerations();
    int added = 0;
    for (size_t i = 0; i < m->items->size(); i++) {
        t_jmenuitem* item = (*m->items)[i];
        if (item->kind == jmenuitem_separator) {
            jpopupmenu_addseperator(p);
            continue;
        }
        t_jcommand* cmd = item->command;
        if (!cmd) {
            cpost("item without a command index %d\n", (int)i);
            continue;
        }
        if (cmd->enummsg && cmd->enummsg != S("")) {
            added += addEnumeratedItems(p, item, view, boxobj);
            continue;
        }
        // Cleared before jcommand_getenable because that call may leave a name for the item on the
        // view, which is read back below. Without the reset an item that sets no name would show
        // the previous one's.
        if (view)
            object_obex_store(view, S("getname"), nullptr);
        long enabled = jcommand_getenable(cmd, view);
        long check = 0;
        jmenuitem_getcheck(item, &check);
        if (cmd->flags & kHeaderFlag) {
            jpopupmenu_addheader(p, cmd->label ? cmd->label->name : "");
            continue;
        }
        t_symbol* dynamic = nullptr;
        if (view)
            object_obex_lookupsym(view, S("getname"), &dynamic);
        t_symbol* text = dynamic && dynamic->name[0] ? dynamic : cmd->label;
        const char* t = text ? text->name : "";
        jpopupmenu_additem(p, (int)item->id, t, nullptr, check, enabled == 0, nullptr);
        // Kept by id because popupAction sends the text along with the command, and the text may
        // be the dynamic name and not the label.
        itemTexts_[(int)item->id] = utf8_string(t);
        added++;
    }
    // Headers and separators are not counted, so a menu made only of those opens nothing.
    if (!added) {
        freeEnumerations();
        jpopupmenu_destroy(p);
        return nullptr;
    }
    // The size has to be known before placing. The anchor is the middle of the segment's outer
    // edge, and it also decides which display limits the pop-up.
    jpopupmenu_estimatesize(p, &popupWidth, &popupHeight);
    juce::Rectangle<int> ring = getScreenBounds();
    juce::Point<double> edge = getEdgePoint(highlighted, 0.5, ring.getWidth(), ring.getHeight());
    juce::Point<int> anchor((int)(ring.getX() + edge.x), (int)(ring.getY() + edge.y));
    t_rect display{0, 0, 0, 0};
    jmonitor_getdisplayrect_forpoint(0, t_pt{(double)anchor.x, (double)anchor.y}, &display);
    popupPlace = placePopup(highlighted, ring, anchor, popupWidth, popupHeight,
                            juce::Rectangle<int>((int)display.x, (int)display.y,
                                                 (int)display.width, (int)display.height));
    popup_ = p;
    return p;
}

// Expands one command into a list supplied by the view, which fills in the count, the arrays and a
// data pointer through the arguments. Returns how many selectable entries were added, which can be
// zero.
int CircleMenuComponent::addEnumeratedItems(t_jpopupmenu* p, t_jmenuitem* item, t_object* view,
                                            t_object* boxobj)
{
    if (!view)
        return 0;
    t_jcommand* cmd = item->command;
    long count = 0, keeps = 0;
    t_symbol** names = nullptr;
    t_jsurface** images = nullptr;
    void* data = nullptr;
    object_method(view, cmd->enummsg, boxobj, &count, &names, &images, &data, &keeps);
    if (data) {
        // A second item of the same command hands in data of its own.
        auto old = enumData_.find(cmd);
        if (old != enumData_.end() && old->second != data)
            sysmem_freeptr(old->second);
        // enumData_ takes ownership. The data has to outlive this call because itemHighlight and
        // popupAction hand it back to the view; freeEnumerations releases it.
        enumData_[cmd] = data;
    }
    int added = 0;
    // A separator still uses up its index, so the index sent back later is the position in the
    // view's own array.
    for (long i = 0; names && i < count && i <= kMaxEnumerated; i++) {
        const char* name = names[i] ? names[i]->name : "";
        if (!std::strcmp(name, "-")) {
            jpopupmenu_addseperator(p);
            continue;
        }
        // A leading "!" marks a checked entry and is not part of the text: "!Large" is shown, and
        // later sent, as "Large" with a check mark.
        bool checked = name[0] == '!';
        const char* text = checked ? name + 1 : name;
        // The item's id must fit in 16 bits, or the sum would spill into the index and index_of
        // and itemOf would both go astray.
        int id = (int)(i << 16) + (int)item->id;
        id |= kEnumeratedBit;
        jpopupmenu_additem(p, id, text, nullptr, checked, 0, images ? images[i] : nullptr);
        itemTexts_[id] = utf8_string(text);
        added++;
    }
    // With keeps at zero the arrays were given away and are freed here. The images are walked up
    // to count, not up to the index limit above, so those of entries that were not added are
    // released too.
    if (!keeps) {
        if (images) {
            for (long i = 0; i < count; i++)
                if (images[i])
                    jgraphics_surface_destroy(images[i]);
            sysmem_freeptr(images);
        }
        if (names)
            sysmem_freeptr(names);
    }
    return added;
}

void CircleMenuComponent::freeEnumerations()
{
    for (auto& e : enumData_)
        if (e.second)
            sysmem_freeptr(e.second);
    enumData_.clear();
}

// Plain function for the pop-up's callback; data is the menu that showPopup registered.
void CircleMenuComponent::itemHighlighted(void* data, const char*, int id, int f1, int f2,
                                          int f3, void* component)
{
    if (auto* self = static_cast<CircleMenuComponent*>(data))
        self->itemHighlight(id, f1, f2, f3, component);
}

// Reports the item under the mouse to the view while the pop-up is open. An id of zero or less
// ends the tracking.
void CircleMenuComponent::itemHighlight(int id, int f1, int f2, int f3, void* component)
{
    t_object* view = trackedView_;
    BoxComponent* b = box_.getComponent();
    t_object* boxobj = b ? b->getObject() : nullptr;
    if (id <= 0) {
        // trackedItem_ is only ever set for enumerated items, so the closing message, with null
        // data, is sent only if the view was told of one before.
        if (trackedItem_ && trackedCommand_ && view)
            object_method(view, S("enumitemtrack"), trackedCommand_->enummsg, boxobj, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr);
        trackedItem_ = 0;
        trackedCommand_ = nullptr;
        return;
    }
    if (!is_enumerated(id)) {
        jmenu_showcmdclue(id);
        return;
    }
    t_jmenuitem* item = itemOf(id);
    if (!item || !item->command || !view)
        return;
    auto data = enumData_.find(item->command);
    // The integers are widened to pointer size because object_method passes its arguments as
    // pointers.
    object_method(view, S("enumitemtrack"), item->command->enummsg, boxobj,
                  data != enumData_.end() ? data->second : nullptr,
                  (void*)(t_ptr_int)index_of(id), (void*)(t_ptr_int)f1, (void*)(t_ptr_int)f2,
                  (void*)(t_ptr_int)f3, component);
    trackedItem_ = id;
    trackedCommand_ = item->command;
}

// Runs the pop-up modally, and the order afterwards matters: the callback is removed, tracking is
// ended, the command is carried out, and only then is the enumeration data freed, since the
// command receives it.
void CircleMenuComponent::showPopup(t_jpopupmenu* p)
{
    jpopupmenu_setitemcallback(&CircleMenuComponent::itemHighlighted, this);
    int chosen =
        jpopupmenu_popup(p, t_pt{(double)popupPlace.x, (double)popupPlace.y}, 0);
    jpopupmenu_setitemcallback(nullptr, nullptr);
    itemHighlight(0, 0, 0, 0, nullptr);
    if (chosen)
        popupAction(chosen);
    freeEnumerations();
}

// Carries out the chosen item. Commands aimed at the application object are handled there; the
// others go to the view as a message with the index, the shown text, the box and the enumeration
// data.
void CircleMenuComponent::popupAction(int id)
{
    int index = index_of(id);
    int low = id & 0xffff;
    t_jmenuitem* item = itemOf(id);
    if (!item || !item->command) {
        cpost("no menu item found %d %d\n", low, index);
        return;
    }
    t_jcommand* cmd = item->command;
    auto found = itemTexts_.find(id);
    t_symbol* text = gensym(found != itemTexts_.end() ? found->second.toRawUTF8() : "");
    t_object* kiv = (t_object*)gensym("kiv")->thing;
    if (cmd->target == S("kiv") && kiv) {
        if (cmd->flags & 1) {
            long check = 0;
            jmenuitem_getcheck(item, &check);
            t_atom a;
            // Commands with flag 1 are toggles and get the opposite of the present check: a
            // checked item sends 0, an unchecked one 1.
            atom_setlong(&a, check ? 0 : 1);
            object_method_typed(kiv, cmd->message, 1, &a, nullptr);
        }
        if (!(cmd->flags & 2))
            object_method(kiv, S("optionsdirty"));
        return;
    }
    t_object* view = canvas_->view ? &canvas_->view->ob : nullptr;
    BoxComponent* b = box_.getComponent();
    if (!view)
        return;
    auto data = enumData_.find(cmd);
    t_atom av[4];
    // The message has the same four atoms for both kinds of item: an ordinary one sends index 0
    // and null data.
    atom_setlong(av, index);
    atom_setsym(av + 1, text);
    atom_setobj(av + 2, b ? b->getObject() : nullptr);
    atom_setobj(av + 3, data != enumData_.end() ? (t_object*)data->second : nullptr);
    object_method_typed(view, cmd->message, 4, av, nullptr);
}

// Stands in for the mouse events that may not reach the ring while a pop-up is modal: it finds the
// component under the mouse and feeds handleMove itself, with the button state read in real time
// as there is no event to take it from.
void CircleMenuComponent::track()
{
    juce::Point<int> mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().toInt();
    juce::Component* under = juce::Desktop::getInstance().findComponentAt(mouse);
    if (under == this) {
        if (!mouseInside) {
            mouseInside = hover = true;
            repaint();
        }
        handleMove(getLocalPoint(nullptr, mouse),
                   juce::ModifierKeys::getCurrentModifiersRealtime().isLeftButtonDown());
        // The flag is cleared so the pointer is moved once per placement. A pop-up 200 wide at 5,
        // 136 puts it at 105, 146, just inside the top of the menu.
        if (popupPlace.movePointer) {
            jmouse_setposition_global(popupPlace.x + popupWidth / 2, popupPlace.y + 10);
            popupPlace.movePointer = false;
        }
    } else if (mouseInside) {
        // The exit of a ring whose pop-up is open only notes it.
        mouseInside = false;
    }
}

// ---- painting ----

void CircleMenuComponent::paint(juce::Graphics& g)
{
    if (!hover && depth == 0)
        return;
    int w = getWidth(), h = getHeight();
    float t = (float)getThickness();
    // The arcs depend on the size alone, so they are rebuilt only when it changes. JUCE measures
    // arc angles clockwise from the top, as getEdgePoint does, so arc k covers segment k.
    if (w != arcsWidth_ || h != arcsHeight_) {
        float radius = w / 2.0f - t / 2;
        for (int k = 0; k < 6; k++) {
            arcs_[k].clear();
            arcs_[k].addCentredArc(w / 2.0f, h / 2.0f, radius, radius, 0, (float)(k * kPi / 3),
                                   (float)((k + 1) * kPi / 3), true);
        }
        arcsWidth_ = w;
        arcsHeight_ = h;
    }
    g.setColour(juce::Colour(128, 128, 128).withAlpha(0.6f));
    // The insets put the line's centre so that, for w 36 and t 8, the grey ring covers radii 8 to
    // 16. The highlighted arc is centred on 14 and two units thicker, so it stands out past the
    // rim.
    g.drawEllipse(t / 2 + 2, t / 2 + 2, w - 4 - t, h - 4 - t, t);
    if (highlighted >= 0 && highlighted < 6) {
        g.setColour(segmentColour(highlighted));
        g.strokePath(arcs_[highlighted], juce::PathStrokeType(t + 2));
    }
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    for (int k = 0; k < 6; k++) {
        // Line k lies at the start of segment k, so a highlighted segment is bounded by its own
        // line and the next; 5 wraps to 0. Those two run to the full radius like the thicker arc,
        // the others stop 2 short, at the rim of the grey ring.
        bool bounding = highlighted >= 0 && (k == highlighted || k == (highlighted + 1) % 6);
        juce::Point<double> outer = getEdgePoint(k, 0, w, h);
        double inner = bounding ? 0 : 2.0;
        double cx = w / 2.0, cy = h / 2.0;
        double ratioOut = bounding ? 1.0 : (w / 2.0 - inner) / (w / 2.0);
        double ratioIn = (w / 2.0 - t - 4) / (w / 2.0);
        g.drawLine((float)(cx + (outer.x - cx) * ratioIn), (float)(cy + (outer.y - cy) * ratioIn),
                   (float)(cx + (outer.x - cx) * ratioOut), (float)(cy + (outer.y - cy) * ratioOut),
                   1.0f);
    }
}

void CircleMenuComponent::paintCaption(t_jgraphics* g)
{
    // The title and colour are derived from the current highlight at each paint, so the window has
    // to be redrawn when the highlight changes, as segmentAction does.
    juce::String title = captionTitle();
    if (!g || title.isEmpty() || !caption_)
        return;
    t_rect r{0, 0, 0, 0};
    jdesktopui_getrect(caption_, &r);
    jgraphics_rectangle_rounded(g, 0, 0, r.width, r.height, 8, 8);
    jgraphics_set_source_rgba(g, 0.4, 0.4, 0.4, 1);
    jgraphics_fill(g);
    t_jfont* f = caption_font();
    t_jtextlayout* layout = jtextlayout_create();
    if (f && layout) {
        t_jrgba colour = jrgba_from_juce_color(segmentColour(highlighted));
        jtextlayout_settextcolor(layout, &colour);
        jtextlayout_set(layout, title.toRawUTF8(), f, 4, 0, r.width - 4, r.height, 33, 3);
        jtextlayout_draw(layout, g);
    }
    // Either creation may fail alone, so each is released by its own test.
    if (layout)
        jtextlayout_destroy(layout);
    if (f)
        jfont_destroy(f);
}

// ---- the canvas's side ----

CircleMenuComponent* PatcherComponent::getCircleMenu() const
{
    // The cast is unchecked, so circleMenuAid must hold nothing but a CircleMenuComponent.
    return static_cast<CircleMenuComponent*>(circleMenuAid.get());
}

void PatcherComponent::showCircleMenuFor(BoxComponent* box)
{
    if (CircleMenuComponent* m = getCircleMenu()) {
        if (m->getBox() == box)
            return;
        // Resetting the aid deletes the old ring, which must not happen while its showPopup is
        // still on the stack; the request is dropped instead.
        if (!m->canDelete())
            return;
    }
    auto* m = new CircleMenuComponent(box);
    circleMenuAid.reset(m);
    editingOverlayLayer()->addAndMakeVisible(m);
    m->updateComponentBounds();
    // The ring and the inspector button are not shown together.
    inspectorButtonAid.reset();
    // The ring takes the mouse at once, not at the next real move.
    if (!gesture().mouseIsDown)
        juce::Desktop::getInstance().getMainMouseSource().triggerFakeMove();
}

// Decides on a mouse event over a box whether to bring up one of its aids, and returns whether a
// ring or an inspector button is present afterwards.
bool circlemenu_offer(PatcherComponent* c, BoxComponent* box, long code, const juce::MouseEvent& e)
{
    long mods = kiv_modifiers_from_juce_modifier_keys(e.mods, 0);
    t_jbox* b = box->box();
    t_object* obj = jbox_get_object(&b->b_ob);
    // A box qualifies by having an inlet or by answering yes to "dragtarget". The method is looked
    // up before it is called, so objects without it simply do not qualify.
    bool accepts = jbox_numinlets(b) > 0 || (obj && zgetfn(obj, S("dragtarget")) &&
                                             object_method(obj, S("dragtarget")));
    BoxComponent* edit = c->getCurrentEditBox();
    bool editingNewobj = edit == box && object_classname(box->getObject()) == S("newobj");
    double x = 0, y = 0;
    juce::Point<float> w = e.getEventRelativeTo(c->getWorld()).position;
    c->worldToCanvas(w.x, w.y, &x, &y);
    long selected = 0;
    t_atom* atoms = nullptr;
    // Only the count is wanted, but the call also hands over an array that has to be freed.
    c->getSelectedBoxes(&selected, &atoms);
    if (atoms)
        sysmem_freeptr(atoms);
    // Offered only outside presentation, with no command, shift or option key held, over the box's
    // strip and with at most one box selected. A "newobj" box whose text is being edited is left
    // out.
    bool offer = accepts && !c->getPresentation() && !editingNewobj && code == 1 &&
                 !(mods & (kivmod_command | kivmod_shift | kivmod_option)) &&
                 CircleMenuComponent::isPointOverButton(box, x, y) && selected < 2;
    if (!offer) {
        c->freeInspectorButtonIfSafe();
        return false;
    }
    if (pref_char("buttonfirst")) {
        // With this preference on, the inspector button takes the ring's place as the first aid
        // offered.
        c->showInspectorButtonFor(box);
    } else if (!c->getCircleMenu() && c->patcher && jpatcher_is_box_namespace(c->patcher)) {
        c->showCircleMenuFor(box);
    }
    return c->getCircleMenu() || c->getInspectorButton();
}

void circlemenu_removeaids(PatcherComponent* c) { c->freeInspectorButtonIfSafe(); }
