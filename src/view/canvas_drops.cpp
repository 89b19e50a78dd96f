// canvas_drops.cpp: file drops and item drops on the canvas, and the
// drag-over badges of boxes moved over boxes that would take them.

#include "view/canvas_drops.h"

#include <algorithm>

#include "kiv/atoms.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "view/drag_badge.h"
#include "view/jdrag_internal.h"

namespace {

// Turns the toolkit's drag callbacks into messages for the view, hands dropped items to their
// recipient, and keeps badges on boxes during a move or size step. File callbacks end in one
// sender that packs the paths as symbol atoms and calls the view's method by name; a missing view
// or method reads as "not handled". The badge step makes two passes: which boxes accept the moved
// ones, then which boxes the moved ones accept. The second result stays in one list shared by all
// canvases, and the next step compares against it to remove stale badges.
std::vector<t_object*>& hitlist()
{
    // Allocated once and never deleted, so the list stays usable while other static objects are
    // destroyed at exit.
    static auto* v = new std::vector<t_object*>();
    return *v;
}

// Caps how many moved boxes are tried as acceptors in one step. Boxes past the cap can still get a
// badge themselves, since the first pass visits them all.
const size_t kRemembered = 256;

juce::Point<int> mouse_on(juce::Component* c)
{
    // A null source component means the point is in screen coordinates.
    return c->getLocalPoint(nullptr, juce::Desktop::getMousePosition());
}

t_object* view_of(PatcherComponent* canvas)
{
    return canvas && canvas->view ? &canvas->view->ob : nullptr;
}

// The object that answers "testdragoverfeedback" for a box: the box or what
// it holds.
t_object* feedback_object(t_object* box)
{
    if (zgetfn(box, gensym("testdragoverfeedback")))
        return box;
    t_object* o = jbox_get_object(box);
    return o && zgetfn(o, gensym("testdragoverfeedback")) ? o : nullptr;
}

// Any non-null answer counts as yes; a box without a feedback object accepts nothing.
bool accepts(t_object* box, t_object* other)
{
    t_object* f = feedback_object(box);
    return f && object_method(f, gensym("testdragoverfeedback"), other) != nullptr;
}

juce::Rectangle<double> mode_rect(PatcherComponent* canvas, t_object* box)
{
    t_rect r{0, 0, 0, 0};
    jbox_get_rect_for_view(box, view_of(canvas), &r);
    return {r.x, r.y, r.width, r.height};
}

// Boxes of the canvas whose mode rectangle meets the box's.
std::vector<t_object*> touching(PatcherComponent* canvas, t_object* box)
{
    std::vector<t_object*> out;
    auto r = mode_rect(canvas, box);
    for (BoxComponent* bc : canvas->boxComponents()) {
        t_object* b = bc->getObject();
        auto o = mode_rect(canvas, b);
        // Rectangles that share only an edge do not meet: x 0 to 100 and x 100 to 200 stay apart.
        // The box itself is listed even when its rectangle is empty, so the caller has to skip it.
        if (r.intersects(o) || (b == box))
            out.push_back(b);
    }
    return out;
}

// A box carries one badge at a time. An existing one only has its bounds renewed and `feedback` is
// ignored, so the first acceptor found decides whose badge is shown.
void badge_for(PatcherComponent* canvas, t_object* box, t_object* feedback)
{
    if (auto* badge = dragbadge_find(canvas, box)) {
        badge->updateComponentBounds();
        return;
    }
    if (BoxComponent* bc = canvas->boxComponentFromBox(box))
        dragbadge_add(canvas, bc, feedback);
}

void drop_badge(PatcherComponent* canvas, t_object* box)
{
    delete dragbadge_find(canvas, box);
}

}  // namespace

bool canvasdrops_send(t_object* view, t_symbol* selector, const juce::StringArray& files, int x,
                      int y)
{
    if (!view || !selector)
        return false;
    method fn = object_method_direct_getmethod(view, selector);
    if (!fn)
        return false;
    long n = files.size();
    // With no files the method gets a count of 0 and a null array.
    t_atom* atoms = n ? (t_atom*)sysmem_newptr((long)sizeof(t_atom) * n) : nullptr;
    if (n && !atoms)
        return false;
    for (long i = 0; i < n; i++)
        atom_setsym(atoms + i, gensym(files[(int)i].toRawUTF8()));
    // The point travels as doubles, so the method is called through a pointer of its exact type; a
    // view method answering these messages must have this signature.
    typedef long (*fn_t)(t_object*, long, t_atom*, double, double);
    long r = ((fn_t)fn)(view, n, atoms, (double)x, (double)y);
    // The array lives only for the call; a method that needs the paths later has to copy the
    // atoms.
    if (atoms)
        sysmem_freeptr(atoms);
    return r != 0;
}

bool canvasdrops_isinterested(PatcherComponent* canvas, const juce::StringArray& files)
{
    auto p = mouse_on(canvas);
    return canvasdrops_send(view_of(canvas), gensym("isinterestedinfiledrag"), files, p.x, p.y);
}

void canvasdrops_enter(PatcherComponent* canvas, const juce::StringArray& files, int x, int y)
{
    canvasdrops_send(view_of(canvas), gensym("dragenter"), files, x, y);
}

void canvasdrops_move(PatcherComponent* canvas, const juce::StringArray& files, int x, int y)
{
    canvasdrops_send(view_of(canvas), gensym("dragmove"), files, x, y);
}

void canvasdrops_exit(PatcherComponent* canvas, const juce::StringArray& files)
{
    auto p = mouse_on(canvas);
    canvasdrops_send(view_of(canvas), gensym("dragexit"), files, p.x, p.y);
}

void canvasdrops_droppedto(t_object* view, juce::Component* canvas,
                           const juce::StringArray& files, int x, int y)
{
    // The answer is ignored, so the exit follows a refused drop too. Both the view and the canvas
    // are used again after this call and must survive it.
    canvasdrops_send(view, gensym("catchels"), files, x, y);
    auto p = mouse_on(canvas);
    canvasdrops_send(view, gensym("dragexit"), files, p.x, p.y);
}

void canvasdrops_dropped(PatcherComponent* canvas, const juce::StringArray& files, int x, int y)
{
    canvasdrops_droppedto(view_of(canvas), canvas, files, x, y);
}

void canvasdrops_itemdropped(PatcherComponent* canvas, DragRecipient* recipient,
                             const juce::DragAndDropTarget::SourceDetails& details)
{
    if (!canvas || !recipient)
        return;
    // The drop point goes from canvas component to screen to world component to canvas
    // coordinates, so zoom and scrolling are accounted for.
    auto screen = canvas->localPointToGlobal(details.localPosition);
    auto world = canvas->getZoomController()->world()->getLocalPoint(nullptr, screen);
    double cx = 0, cy = 0;
    canvas->worldToCanvas(world.x, world.y, &cx, &cy);
    t_jdrag* x = recipient->getDrag(details.description);
    if (!x)
        return;
    // Sent before the drop, so the drag knows its desktop point by the time the recipient handles
    // it. The integers are widened to pointer size for the untyped call.
    object_method(&x->ob, gensym("setglobalcoords"), (void*)(t_ptr_int)screen.x,
                  (void*)(t_ptr_int)screen.y);
    // Rounds to the nearest whole point, halves away from zero: 10.5 becomes 11 and -10.5 becomes
    // -11.
    juce::DragAndDropTarget::SourceDetails atCanvas(
        details.description, details.sourceComponent.get(),
        juce::Point<int>((int)std::lround(cx), (int)std::lround(cy)));
    recipient->sendDrop(x, atCanvas);
}

void canvasdrops_updatefeedback(PatcherComponent* canvas, const std::vector<t_object*>& current,
                                bool operationRunning, bool finishing)
{
    // Finishing goes ahead even when the operation is already marked as ended; otherwise existing
    // badges and the hit list stay untouched.
    if (!canvas || (!finishing && !operationRunning))
        return;
    // Only boxes that answer the feedback test take part: their rectangles
    // are read once per step, not once per moved box.
    std::vector<std::pair<t_object*, juce::Rectangle<double>>> responders;
    for (BoxComponent* bc : canvas->boxComponents())
        if (feedback_object(bc->getObject()))
            responders.emplace_back(bc->getObject(), mode_rect(canvas, bc->getObject()));
    std::vector<t_object*> remembered;
    for (t_object* p : current) {
        bool accepted = false;
        // Without responders nothing compares against the rectangle, so it is not read.
        auto r = responders.empty() ? juce::Rectangle<double>() : mode_rect(canvas, p);
        for (auto& [b, o] : responders) {
            if (b != p && !r.intersects(o))
                continue;
            // A moved box that is itself a responder is kept for the second pass, where it plays
            // the acceptor.
            if (b == p) {
                if (remembered.size() < kRemembered)
                    remembered.push_back(p);
                continue;
            }
            if (accepts(b, p)) {
                accepted = true;
                if (!finishing)
                    badge_for(canvas, p, feedback_object(b));
            }
        }
        // A moved box that left its acceptor loses its badge here; the second pass may give it one
        // again if another moved box accepts it.
        if (finishing || !accepted)
            drop_badge(canvas, p);
    }
    std::vector<t_object*> hits;
    if (!finishing)
        for (t_object* m : remembered)
            for (t_object* o : touching(canvas, m)) {
                // `touching` lists the moved box as well, and a box is never asked about itself.
                if (o == m || !accepts(m, o))
                    continue;
                badge_for(canvas, o, feedback_object(m));
                // Two moved boxes may accept the same box; it is listed once.
                if (std::find(hits.begin(), hits.end(), o) == hits.end())
                    hits.push_back(o);
            }
    // Boxes hit in the previous step but not in this one lose their badge. Those now being moved
    // are left out, as the first pass already settled theirs.
    for (t_object* old : hitlist())
        if (std::find(hits.begin(), hits.end(), old) == hits.end() &&
            std::find(current.begin(), current.end(), old) == current.end())
            drop_badge(canvas, old);
    // When finishing, `hits` is empty and this clears the list. The layer's children are then
    // walked from last to first, because deleting a component removes it from its parent and
    // shifts the later ones. Children that are not badges cast to null and stay.
    hitlist() = hits;
    // The end of the operation leaves no badge at all, whatever boxes it
    // ended with: the layer does not delete its children.
    if (finishing)
        if (juce::Component* layer = canvas->patchingOverlayLayer())
            for (int i = layer->getNumChildComponents(); i-- > 0;)
                delete dynamic_cast<DragoverFeedbackBadgeComponent*>(layer->getChildComponent(i));
}

// This is the live list, not a copy: the next feedback step changes what the reference shows.
const std::vector<t_object*>& canvasdrops_hitlist() { return hitlist(); }

// ---- the canvas's and the box's toolkit callbacks ----

bool PatcherComponent::isInterestedInFileDrag(const juce::StringArray& files)
{
    return canvasdrops_isinterested(this, files);
}

void PatcherComponent::fileDragEnter(const juce::StringArray& files, int x, int y)
{
    canvasdrops_enter(this, files, x, y);
}

void PatcherComponent::fileDragMove(const juce::StringArray& files, int x, int y)
{
    canvasdrops_move(this, files, x, y);
}

void PatcherComponent::fileDragExit(const juce::StringArray& files)
{
    canvasdrops_exit(this, files);
}

void PatcherComponent::filesDropped(const juce::StringArray& files, int x, int y)
{
    canvasdrops_dropped(this, files, x, y);
}

void PatcherComponent::itemDropped(const SourceDetails& details)
{
    // The canvas is both the surface that gives the coordinates and the recipient of the drop.
    canvasdrops_itemdropped(this, this, details);
}

t_object* BoxComponent::getDragReference()
{
    return canvas_ && canvas_->view ? &canvas_->view->ob : nullptr;
}
