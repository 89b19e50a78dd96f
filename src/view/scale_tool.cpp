// scale_tool.cpp: the scaling tool. Dragging its body moves the boxes;
// dragging a handle scales their positions and sizes (with Command only
// their spacing) about the opposite edge, and the bend points of the cords
// between them with the same factors. Each drag is one undo step.

#include "tools/clue.h"
#include "view/scale_tool.h"

#include <algorithm>
#include <cmath>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatcher_sets.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/jpatchline.h"
#include "kiv/juce_interop.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "patcher/box_internal.h"
#include "toolkit/utf8_text.h"
#include "view/box_moving.h"

namespace {

// Moves or scales the selected boxes from a frame with eight handles. The constructor copies the
// selection and the cords fully connected within it, so one tool works on a fixed set. Measuring
// the span of the boxes fills frameRect, and resized lays out the nine hit rectangles from it. A
// press keeps the frame as startRect, and each drag step computes its result from that start and
// the whole distance since the press, not from the step before. The first drag step begins the
// move, and mouseUp ends it and clears what belongs to one drag.
t_symbol* S(const char* s) { return gensym(s); }

// The thing bound to the symbol is tested first, so without it the preference isn't read and the
// label goes to the clue text.
bool layoutbubbles() { return gensym("kiv")->thing && preferences_getlong("layoutbubbles"); }

// Tells a property that is missing from one stored as 0: only a missing one gives the fallback.
double prop(BoxComponent* bc, const char* name, double otherwise)
{
    const juce::var* v = bc->getProperties().getVarPointer(name);
    return v ? (double)*v : otherwise;
}

}  // namespace

BoxScalingComponent::BoxScalingComponent(PatcherComponent* c, long kind)
    : ZoomableComponent(c->getZoomController()), canvas(c), scaleMode(kind)
{
    setWantsKeyboardFocus(false);
    long n = 0;
    t_atom* atoms = nullptr;
    // A nonzero result means failure. The atoms are copied because the returned array is the
    // caller's to free, which happens below whether or not the call succeeded.
    if (!c->getSelectedBoxes(&n, &atoms) && n)
        boxes.assign(atoms, atoms + n);
    if (atoms)
        sysmem_freeptr(atoms);
    if (!boxes.empty() && c->patcher) {
        long ln = 0;
        t_atom* la = nullptr;
        if (!jpatcher_getfullyconnectedlines(c->patcher, (long)boxes.size(), boxes.data(), &ln,
                                             &la) &&
            ln)
            lines.assign(la, la + ln);
        if (la)
            sysmem_freeptr(la);
    }
}

BoxScalingComponent::~BoxScalingComponent() { removeBubble(); }

// The SafePointer is null if the bubble is already gone, so this may be called repeatedly, with or
// without a bubble.
void BoxScalingComponent::removeBubble()
{
    if (auto* b = bubble.getComponent())
        b->deleteMe();
    bubble = nullptr;
}

// The flag must fall together with the list, or the next drag would find midpointsRead set and an
// empty list, and leave the cords as they are.
void BoxScalingComponent::freeMidpoints()
{
    midpoints.clear();
    midpointsRead = false;
}

void BoxScalingComponent::getBoundsCanvasRelative(double* x, double* y, double* w, double* h)
{
    *x = *y = *w = *h = 0;
    // With nothing to measure the four results stay 0 and frameRect keeps its last value.
    if (boxes.empty() || !canvas->patcher)
        return;
    jpatcher_boxspan(canvas->patcher, canvas->view ? &canvas->view->ob : nullptr,
                     (long)boxes.size(), boxes.data(), &frameRect);
    *x = frameRect.x - margin;
    *y = frameRect.y - margin;
    *w = frameRect.width + 2 * margin;
    *h = frameRect.height + 2 * margin;
    // The label is renewed here because frameRect has just been measured and the text reports its
    // difference from startRect.
    if (dragHandle >= 0 && started)
        updateLabel();
}

void BoxScalingComponent::resized()
{
    // Positions are in canvas units from the frame's top left corner, without the margin, and run
    // clockwise from there. For a frame of 100 by 50 the 8-unit handle 1 starts at x = 50 - 4 =
    // 46, and handle 3 at y = 25 - 4 = 21.
    const float w = (float)frameRect.width, h = (float)frameRect.height;
    const float s = (float)handleSize, half = s / 2;
    const float at[8][2] = {{-half, -half},
                            {w / 2 - half, -half},
                            {w - half, -half},
                            {w - half, std::round(h / 2) - half},
                            {w - half, h - half},
                            {std::round(w / 2) - half, h - half},
                            {-half, h - half},
                            {-half, h / 2 - half}};
    for (int i = 0; i < 8; i++)
        handleRects[i] = juce::Rectangle<float>(at[i][0], at[i][1], s, s);
    handleRects[8] = juce::Rectangle<float>(0, 0, w, h);
}

int BoxScalingComponent::whichSizingRect(int px, int py) const
{
    // Undoes the zoom and then the margin, to match handleRects. At zoom 2, pixel 12 gives 12 / 2
    // - 6 = 0, the frame's own edge. The handles come before the body in the loop because they
    // overlap it; the first match wins.
    double zoom = zc_->getZoomFactor();
    float x = (float)(px / zoom - margin), y = (float)(py / zoom - margin);
    for (int i = 0; i < 9; i++)
        if (handleRects[i].contains(x, y))
            return i;
    return -1;
}

void BoxScalingComponent::mouseMove(const juce::MouseEvent& e)
{
    // Opposite handles share a cursor; the corners 0 and 4 take the default branch.
    switch (whichSizingRect(e.x, e.y)) {
    case 1:
    case 5: setMouseCursor(juce::MouseCursor::UpDownResizeCursor); break;
    case 2:
    case 6: setMouseCursor(juce::MouseCursor::TopRightCornerResizeCursor); break;
    case 3:
    case 7: setMouseCursor(juce::MouseCursor::LeftRightResizeCursor); break;
    case 8: setMouseCursor(juce::MouseCursor::DraggingHandCursor); break;
    default: setMouseCursor(juce::MouseCursor::TopLeftCornerResizeCursor); break;
    }
}

void BoxScalingComponent::mouseExit(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

void BoxScalingComponent::mouseDown(const juce::MouseEvent& e)
{
    // Only the start is noted here. The move begins with the first drag, so a plain click leaves
    // nothing for mouseUp to end.
    dragHandle = whichSizingRect(e.x, e.y);
    startRect = frameRect;
    midpointsSaved = false;
}

void BoxScalingComponent::mouseDrag(const juce::MouseEvent& e)
{
    if (dragHandle < 0 || boxes.empty() || !canvas->patcher)
        return;
    // Becomes null if the tool is deleted during the calls below; it is tested before the bounds
    // are updated.
    juce::Component::SafePointer<BoxScalingComponent> guard(this);
    t_object* p = canvas->patcher;
    t_object* controller = canvas->controller;
    const double zoom = zc_->getZoomFactor();
    if (dragHandle == kSizingBody) {
        spacingOnly = false;
        if (!started) {
            canvas->beginMoveBoxes((long)boxes.size(), boxes.data(), str_tr("Scale"), true);
            started = true;
        }
        // The distance counts from the press, in canvas units: 30 pixels at zoom 2 are 15.
        canvas->moveBoxes(e.getDistanceFromDragStartX() / zoom,
                          e.getDistanceFromDragStartY() / zoom);
        if (guard)
            updateComponentBounds();
        return;
    }
    // Screen points: the tool itself moves while it scales.
    juce::Component* world = canvas->getWorld();
    auto down = world->getLocalPoint(nullptr, e.getMouseDownScreenPosition());
    auto now = world->getLocalPoint(nullptr, e.getScreenPosition());
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    canvas->worldToCanvas(down.x, down.y, &x0, &y0);
    canvas->worldToCanvas(now.x, now.y, &x1, &y1);
    double dx = x1 - x0, dy = y1 - y0;
    long h = dragHandle;
    // Only the edges belonging to the handle follow the pointer; the opposite ones keep their
    // start value and so stay fixed. With x = 100, width 200 and the right edge dragged by 50, l
    // stays 100, r becomes 350 and fx is 1.25.
    double l = startRect.x + (sizingmode_left(h) ? dx : 0);
    double t = startRect.y + (sizingmode_top(h) ? dy : 0);
    double r = startRect.x + startRect.width + (sizingmode_right(h) ? dx : 0);
    double b = startRect.y + startRect.height + (sizingmode_bottom(h) ? dy : 0);
    if (juce::ModifierKeys::currentModifiers.isShiftDown())
        constrainAspectRatio(h, &l, &t, &r, &b, startRect);
    if (!started) {
        canvas->beginMoveBoxes((long)boxes.size(), boxes.data(), str_tr("Scale"), true);
        started = true;
    }
    // Guards the divisions below. The move has already begun by now, so mouseUp still ends it.
    if (startRect.width == 0 || startRect.height == 0)
        return;
    // Steps that skip a box use continue, not return, so the matching finish call after the loop
    // is reached.
    jpatcher_beginbulkupdate(p);
    double fx = (r - l) / startRect.width, fy = (b - t) / startRect.height;
    // Read anew at each drag step, so pressing or releasing Command during a drag switches between
    // scaling and spacing only.
    bool command = juce::ModifierKeys::currentModifiers.isCommandDown();
    t_symbol* kind = S(canvas->getPresentation() ? "presentation_rect" : "patching_rect");
    for (const t_atom& a : boxes) {
        auto* box = (t_object*)atom_getobj(&a);
        BoxComponent* bc = box ? canvas->boxComponentFromBox(box) : nullptr;
        if (!bc)
            continue;
        t_rect now;
        if (jbox_get_rect_for_sym(box, kind, &now))
            continue;
        // The start values are preferred to the current rectangle, which earlier steps have
        // already changed; scaling that again would compound the factors.
        double bx = prop(bc, "start_x", now.x), by = prop(bc, "start_y", now.y);
        double bw = prop(bc, "start_width", now.width), bh = prop(bc, "start_height", now.height);
        double font = prop(bc, "start_fontsize", 0);
        bool growy = jbox_get_growy(box) != 0, growboth = jbox_get_growboth(box) != 0;
        bool spacing = command || jbox_get_nogrow(box);
        spacingOnly = command;
        // A box whose font isn't scaled in this step gets its start size back, since an earlier
        // step of the same drag may have scaled it before Command went down.
        if (spacing || growboth || growy) {
            if (font > 0)
                jbox_set_fontsize(box, font);
        } else if (font == 0) {
            // The font size is saved to the open transaction before the first change to it.
            // Storing it as start_fontsize afterwards keeps later steps from saving an already
            // scaled size.
            if (controller) {
                t_atom one = a;
                jpatchercontroller_saveattr(controller,
                                            jpatchercontroller_toptransaction(controller), 1, &one,
                                            S("fontsize"));
            }
            bc->getProperties().set("start_fontsize", jbox_get_fontsize(box));
        }
        // Scales the offset from the old frame corner and adds the new corner: a box at 150 in a
        // frame starting at 100, with fx 1.25 and l = 100, lands at 50 * 1.25 + 100 = 162.5.
        t_rect nr{(bx - startRect.x) * fx + l, (by - startRect.y) * fy + t, bw, bh};
        if (spacing) {
            if (controller)
                jpatchercontroller_setboxrect(controller, 0, box, kind, &nr);
            continue;
        }
        // For a box of 80 by 20 with fx 1.5 and fy 2 the width is 120. The height is 40 with
        // growboth, 120 with growy (equal to the width), and otherwise 30, keeping the
        // proportions. A box of zero width keeps its height, which avoids dividing by 0.
        nr.width = bw * fx;
        nr.height = growboth ? bh * fy : growy ? nr.width : (bw != 0 ? bh * nr.width / bw : bh);
        jbox_setrect_scalefontsize(reinterpret_cast<t_jbox*>(box), kind, &nr);
    }
    jpatcher_finishbulkupdate(p);
    // Read once per drag, before the loop below first writes them. A cord without bend points
    // still adds an empty entry, so midpoints[i] belongs to lines[i].
    if (!lines.empty() && !midpointsRead) {
        midpointsRead = true;
        for (t_atom& a : lines) {
            long n = 0;
            t_atom* av = nullptr;
            object_attr_getvalueof(atom_getobj(&a), S("midpoints"), &n, &av);
            midpoints.emplace_back(av, av + (av ? n : 0));
            if (av)
                sysmem_freeptr(av);
        }
    }
    for (size_t i = 0; i < lines.size() && i < midpoints.size(); i++) {
        std::vector<t_atom>& m = midpoints[i];
        if (m.size() < 2)
            continue;
        // One save covers all the cords and must come before the first of them is changed.
        if (!midpointsSaved && controller) {
            jpatchercontroller_saveattr(controller, jpatchercontroller_toptransaction(controller),
                                        (long)lines.size(), lines.data(), S("midpoints"));
            midpointsSaved = true;
        }
        std::vector<t_atom> moved(m.size());
        // The atoms are x, y pairs, mapped like the box positions and from the unscaled copy in m.
        for (size_t k = 0; k + 1 < m.size(); k += 2) {
            atom_setfloat(&moved[k], (atom_getfloat(&m[k]) - startRect.x) * fx + l);
            atom_setfloat(&moved[k + 1], (atom_getfloat(&m[k + 1]) - startRect.y) * fy + t);
        }
        object_attr_setvalueof(atom_getobj(&lines[i]), S("midpoints"), (long)moved.size(),
                               moved.data());
    }
    if (guard)
        updateComponentBounds();
}

void BoxScalingComponent::mouseUp(const juce::MouseEvent&)
{
    if (started)
        canvas->endMoveBoxes();
    // With started false and dragHandle at -1, measuring the frame again doesn't bring the label
    // back.
    started = false;
    midpointsSaved = false;
    dragHandle = -1;
    removeBubble();
    freeMidpoints();
}

void BoxScalingComponent::updateLabel()
{
    if (startRect.width == 0 || startRect.height == 0)
        return;
    juce::String text;
    const char* verb;
    const char* title;
    char buf[256];
    if (dragHandle == kSizingBody) {
        // The two escaped bytes are the UTF-8 form of the Greek capital delta.
        std::snprintf(buf, sizeof buf, "\xce\x94x=%.0f \xce\x94y=%.0f", frameRect.x - startRect.x,
                      frameRect.y - startRect.y);
        verb = "move";
        title = "Move Objects";
    } else {
        // Compares the measured frame, not the pointer's rectangle, so boxes that didn't grow
        // affect the figures. From 200 to 250 wide reads 125.0%.
        std::snprintf(buf, sizeof buf, "%s=%.1f%% %s=%.1f%%", str_tr("width"),
                      100 * frameRect.width / startRect.width, str_tr("height"),
                      100 * frameRect.height / startRect.height);
        verb = spacingOnly ? "scale spacing" : "scale";
        title = spacingOnly ? "Scale Object Spacing" : "Scale Objects";
    }
    text = utf8_string(buf);
    if (!layoutbubbles()) {
        jclue_writetext(0, str_tr(title), text.toRawUTF8());
        return;
    }
    // Made on the first label of a drag and reused until removeBubble. Its window ignores clicks
    // and keys, so it takes neither from the patcher.
    if (!bubble) {
        auto* b = new MyBubbleMessageComponent();
        b->setFadeTimes(0, 0);
        b->addToDesktop(juce::ComponentPeer::windowIsTemporary |
                        juce::ComponentPeer::windowIgnoresMouseClicks |
                        juce::ComponentPeer::windowIgnoresKeyPresses);
        bubble = b;
    }
    auto* zc = zc_;
    juce::Component* world = canvas->boxLayer();
    auto tl = world->localPointToGlobal(zc->canvasToWorld(frameRect.x, frameRect.y));
    auto br = world->localPointToGlobal(
        zc->canvasToWorld(frameRect.x + frameRect.width, frameRect.y + frameRect.height));
    // The frame in screen coordinates, widened by 10 on each side.
    juce::Rectangle<int> at(tl.x - 10, tl.y - 10, std::max(0, br.x - tl.x + 20),
                            std::max(0, br.y - tl.y + 20));
    bubble->showAt(at, utf8_string(str_tr(verb)) + ": " + text);
}

void BoxScalingComponent::paint(juce::Graphics& g, const juce::AffineTransform& t)
{
    t_jrgba bg{1, 1, 1, 1};
    if (canvas->patcher)
        jpatcher_get_editing_bgcolor(canvas->patcher, &bg);
    g.setColour(juce_color_from_jrgba(&bg).contrasting(0.75f).withAlpha(0.75f));
    // Handle rectangles count from the frame, while drawing counts from the component, which
    // starts one margin earlier.
    const float shift = (float)(margin - 0.5);
    float width = (float)zc_->getZoomFactor();
    for (const auto& r : handleRects) {
        juce::Path p;
        p.addRectangle(r.translated(shift, shift));
        p.applyTransform(t);
        // The path is already transformed, so the stroke needs the zoom itself: 2 pixels at zoom
        // 2, but still 1 at zoom 0.5.
        g.strokePath(p, juce::PathStrokeType(std::max(1.0f, width)));
    }
}

// ---- the canvas's switch ----

void PatcherComponent::menu_scale()
{
    // The same command switches the tool off again; scaleTool_ owns it, so reset deletes it.
    if (scaleTool_) {
        scaleTool_.reset();
        return;
    }
    auto* tool = new BoxScalingComponent(this, 0);
    scaleTool_.reset(tool);
    editingLayer_->addAndMakeVisible(tool);
    tool->toFront(false);
    tool->updateComponentBounds();
}
