// snapping.cpp: snapping, alignment guides and the move and size label. The
// canvas's sizing listener hears every step of a move or a resize: in a
// mouse gesture it shifts the boxes so that an edge, a centre or a cord
// lines up within 5 units; a keyboard step only finds exact alignments and
// shows them, since the boxes go where the keys put them.

#include "tools/clue.h"
#include "view/snapping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatcher_sets.h"
#include "kiv/jpatcher_stacking.h"
#include "kiv/jpatchline.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "app/prefs_internal.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_snap.h"
#include "toolkit/utf8_text.h"
#include "view/box_moving.h"
#include "view/patcherview_geometry.h"
#include "view/view_animator.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

t_atom_long pref_long(const char* name)
{
    // Without the application object there are no preferences: all off.
    return gensym("kiv")->thing ? preferences_getlong(name) : 0;
}

t_object* view_of(PatcherComponent* c) { return c->view ? &c->view->ob : nullptr; }

t_rect rect_of(PatcherComponent* c, t_object* box)
{
    t_rect r{0, 0, 0, 0};
    jbox_get_rect_for_view(box, view_of(c), &r);
    return r;
}

// Edge codes for jpatcher_snappointtoobject. kHCentre goes with the tests whose x is used,
// kVCentre with those whose y is used.
enum { kLeft = 1, kTop = 2, kRight = 3, kBottom = 4, kVCentre = 5, kHCentre = 6 };

// The label's format, translated when the translation converts the same
// values; the English one otherwise.
juce::String format(const char* english, ...) __attribute__((format(printf, 1, 2)));
juce::String format(const char* english, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, english);
    const char* fmt = str_tr(english);
    // The arguments were passed to suit the English format. A translation with other conversions
    // would make vsnprintf read them as the wrong types, so it is dropped.
    if (!fmt || !translation_formatsmatch(english, fmt))
        fmt = english;
    // Text that does not fit the buffer is cut off, still with its closing null.
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return utf8_string(buf);
}

bool system_font_has_delta()
{
    t_symbol* font = gensym("kiv")->thing ? preferences_getsym("system_fontname") : nullptr;
    const char* family = font && font->name[0] ? font->name : "Arial";
    // 0x394 is the Greek capital delta, the character that the labels spell in UTF-8 as \xce\x94.
    return jgraphics_fontname_hasglyph(family, 0x394) != 0;
}

// Falls back from the description attribute to the class name of the box's object, and to an empty
// string when there is no object.
juce::String description_of(t_object* box)
{
    t_symbol* d = object_attr_getsym(box, S("description"));
    if (!d || !d->name[0]) {
        t_object* o = jbox_get_object(box);
        d = o ? object_classname(o) : nullptr;
    }
    return utf8_string(d ? d->name : "");
}

// The boxes of the running operation with their span.
struct Current {
    long count = 0;
    t_atom* atoms = nullptr;
    t_rect span{0, 0, 0, 0};
    explicit Current(PatcherComponent* c)
    {
        // A nonzero result means failure and is treated as no boxes. The callers test count before
        // they use atoms or span.
        if (c->getCurrentBoxes(&count, &atoms))
            count = 0;
        if (count && c->patcher)
            jpatcher_boxspan(c->patcher, view_of(c), count, atoms, &span);
    }
    // The atom array belongs to this object, so pointers into it are good only while the Current
    // lives.
    ~Current()
    {
        if (atoms)
            sysmem_freeptr(atoms);
    }
    // A copy would free the same array a second time.
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;
};

double start_prop(BoxComponent* bc, const char* name)
{
    // A missing component or property counts as 0, so the label's difference is then the full
    // coordinate.
    return bc ? (double)bc->getProperties().getWithDefault(name, 0.0) : 0.0;
}

}  // namespace

// ---- guides ----

AlignmentGuideComponent::AlignmentGuideComponent(PatcherComponent* canvas, t_pt s, t_pt e)
    : ZoomableComponent(canvas->getZoomController()), start(s), end(e)
{
    // Guides lie above the boxes under the pointer, so they must let clicks through to them.
    setInterceptsMouseClicks(false, false);
    canvas->editingOverlayLayer()->addAndMakeVisible(this);
    updateComponentBounds();
}

void AlignmentGuideComponent::getBoundsCanvasRelative(double* x, double* y, double* w, double* h)
{
    *x = std::min(start.x, end.x);
    *y = std::min(start.y, end.y);
    *w = std::fabs(start.x - end.x);
    *h = std::fabs(start.y - end.y);
    // A guide is a straight line, so one of its extents is zero. From (50, 10) to (50, 90) the
    // width 0 becomes 1 and the height stays 80, which gives the component an area to paint.
    if (*w <= 0)
        *w = 1;
    if (*h <= 0)
        *h = 1;
}

void AlignmentGuideComponent::paint(juce::Graphics& g, const juce::AffineTransform&)
{
    g.fillAll(juce::Colours::mediumblue.withAlpha(0.6f));
}

// Lists the boxes within 10 units of the given one, which is itself among them if it has any area.
// The caller frees the array with sysmem_freeptr; on failure or with nothing found the count is 0
// and the pointer null.
void snapping_getnearboxes(t_object* patcher, bool presentation, t_object* box, long* count,
                           t_atom** boxes)
{
    *count = 0;
    *boxes = nullptr;
    t_rect r{0, 0, 0, 0};
    t_symbol* kind = S(presentation ? "presentation_rect" : "patching_rect");
    if (!patcher || jbox_get_rect_for_sym(box, kind, &r))
        return;
    // A box from x 100 to 150 reaches from 90 to 160. The comparisons are strict, so a neighbour
    // that ends exactly at 90 is not near.
    double x0 = r.x - 10, y0 = r.y - 10, x1 = r.x + r.width + 10, y1 = r.y + r.height + 10;
    std::vector<t_object*> found;
    long all = 0;
    t_atom* every = nullptr;
    if (jpatcher_getboxes(patcher, &all, &every))
        all = 0;
    for (long i = 0; i < all; i++) {
        auto* b = (t_object*)atom_getobj(every + i);
        t_rect o;
        // A box without a rectangle of this kind has no place in this view and is passed over.
        if (jbox_get_rect_for_sym(b, kind, &o))
            continue;
        if (o.x < x1 && x0 < o.x + o.width && o.y < y1 && y0 < o.y + o.height)
            found.push_back(b);
    }
    if (every)
        sysmem_freeptr(every);
    if (found.empty())
        return;
    *boxes = (t_atom*)sysmem_newptr((long)(found.size() * sizeof(t_atom)));
    // The count is still 0 here, so a failed allocation looks the same as no near boxes.
    if (!*boxes)
        return;
    for (size_t i = 0; i < found.size(); i++)
        atom_setobj(*boxes + i, found[i]);
    *count = (long)found.size();
}

// ---- the listener ----

SizingPatcherComponentListener::~SizingPatcherComponentListener()
{
    // The bubble is held by a pointer that clears itself, so one that has already gone is not
    // deleted twice.
    if (auto* b = bubble.getComponent())
        b->deleteMe();
    freeAlignmentGuides(false);
    stopTimer();
}

void SizingPatcherComponentListener::freeAlignmentGuides(bool fade)
{
    for (AlignmentGuideComponent** slot : {&horizontalGuide, &verticalGuide}) {
        AlignmentGuideComponent* g = *slot;
        if (!g)
            continue;
        // The fade is started first because it needs a component that still exists. The slot is
        // cleared after the delete, so a further call finds nothing to free.
        if (fade)
            ViewAnimator::shared().fadeOut(g, (int)PatcherComponent::s_boxfadetime);
        delete g;
        *slot = nullptr;
    }
}

void SizingPatcherComponentListener::makeAssistanceComponent()
{
    // An earlier bubble is dropped first, since the pointer below would otherwise lose track of
    // it.
    freeAssistanceComponent();
    auto* b = new MyBubbleMessageComponent();
    b->setFadeTimes(0, 0);
    // The bubble is a window of its own near the pointer. It must take neither clicks nor keys, or
    // it would disturb the gesture it describes.
    b->addToDesktop(juce::ComponentPeer::windowIsTemporary |
                    juce::ComponentPeer::windowIgnoresMouseClicks |
                    juce::ComponentPeer::windowIgnoresKeyPresses);
    bubble = b;
}

void SizingPatcherComponentListener::freeAssistanceComponent()
{
    if (auto* b = bubble.getComponent())
        b->deleteMe();
    bubble = nullptr;
}

// Does nothing without a bubble. The span is in canvas units and goes through world pixels to
// screen pixels, because the bubble is on the desktop.
void SizingPatcherComponentListener::showAt(PatcherComponent* c, const t_rect& span,
                                            const juce::String& text)
{
    auto* b = bubble.getComponent();
    if (!b)
        return;
    auto* zc = c->getZoomController();
    juce::Point<int> tl = zc->canvasToWorld(span.x, span.y);
    juce::Point<int> br = zc->canvasToWorld(span.x + span.width, span.y + span.height);
    juce::Component* world = c->boxLayer();
    tl = world->localPointToGlobal(tl);
    br = world->localPointToGlobal(br);
    // Ten pixels are added on every side: a span from 200 to 300 on screen gives a left edge of
    // 190 and a width of 120.
    juce::Rectangle<int> r(tl.x - 10, tl.y - 10, std::max(0, br.x - tl.x + 20),
                           std::max(0, br.y - tl.y + 20));
    b->showAt(r, text);
}

void SizingPatcherComponentListener::begin(bool driven)
{
    // A keyboard step may have left its guides up with the timer running. Both are cleared, so the
    // old timer cannot fire into the new operation.
    stopTimer();
    freeAlignmentGuides(false);
    mouseDriven = driven;
    if (pref_long("layoutbubbles"))
        makeAssistanceComponent();
}

void SizingPatcherComponentListener::end()
{
    if (pref_long("layoutbubbles"))
        freeAssistanceComponent();
    else
        jclue_clear();
    // A mouse gesture fades its guides as soon as it ends. A keyboard step is over at once, so its
    // guides stay up while the timer runs and can be seen.
    if (mouseDriven)
        freeAlignmentGuides(true);
    else
        startTimer(guideLingerTime);
}

void SizingPatcherComponentListener::moveBoxBegin(PatcherComponent*, bool driven) { begin(driven); }
void SizingPatcherComponentListener::sizeBoxBegin(PatcherComponent*, bool driven) { begin(driven); }
void SizingPatcherComponentListener::moveBoxEnd(PatcherComponent*) { end(); }
void SizingPatcherComponentListener::sizeBoxEnd(PatcherComponent*) { end(); }

// Flags 1, 2, 4 and 8 free the left, top, right and bottom edge, and 16 means a move of the whole
// box. Snapping is worked out for ref alone, and the resulting shift is then applied to all the
// given boxes, so they keep their arrangement.
void SizingPatcherComponentListener::snapBoxes(PatcherComponent* c, long count, t_atom* boxes,
                                               t_object* ref, long flags)
{
    if (!count || !boxes || !ref || !c->view || !c->patcher)
        return;
    t_object* p = c->patcher;
    t_object* v = view_of(c);
    bool grid = c->view->gridsnap != 0, objects = c->view->snaptoobjects != 0;
    bool presentation = c->getPresentation();
    freeAlignmentGuides(false);
    const double distance = mouseDriven ? 5.0 : 0.0;
    // The command key turns snapping round for this step: with either kind on, both go off; with
    // both off, snapping to objects comes on.
    if (juce::ModifierKeys::currentModifiers.isCommandDown()) {
        bool either = grid || objects;
        grid = false;
        objects = !either;
    }
    if (!grid && !objects)
        return;
    // The rectangle before the snap. The shifts further down are measured from it, so it must stay
    // unchanged while x, y, right and bottom move.
    const t_rect r = rect_of(c, ref);
    double x = r.x, y = r.y, right = r.x + r.width, bottom = r.y + r.height;
    double cx = r.x + r.width / 2, cy = r.y + r.height / 2;
    const bool move = (flags & 16) != 0;

    // The tests against all boxes only count those in sight: the list is
    // made once per step, not once per test.
    std::vector<t_atom> visible;
    {
        t_rect seen{0, 0, 0, 0};
        patcherview_getvisiblecanvasrect(c->view, &seen);
        t_symbol* kind = S(presentation ? "presentation_rect" : "patching_rect");
        long all = 0;
        t_atom* every = nullptr;
        if (jpatcher_getboxes(p, &all, &every))
            all = 0;
        for (long i = 0; i < all; i++) {
            t_rect o;
            if (!jbox_get_rect_for_sym((t_object*)atom_getobj(every + i), kind, &o) &&
                o.x < seen.x + seen.width && seen.x < o.x + o.width &&
                o.y < seen.y + seen.height && seen.y < o.y + o.height)
                visible.push_back(every[i]);
        }
        if (every)
            sysmem_freeptr(every);
    }
    long nearCount = 0;
    t_atom* nearBoxes = nullptr;
    bool nearDone = false;
    auto near_list = [&]() {
        if (!nearDone) {
            // Made at the first test that needs it and then kept for this step, since finding near
            // boxes goes through the whole patcher.
            snapping_getnearboxes(p, presentation, ref, &nearCount, &nearBoxes);
            nearDone = true;
        }
    };
    // Against every box (none given), or against the near ones.
    auto test = [&](double* px, double* py, long edge, bool nearOnly) -> t_object* {
        long n = (long)visible.size();
        t_atom* list = visible.data();
        if (n == 0)
            return (t_object*)nullptr;
        if (nearOnly) {
            // If no box is near, the test goes on with the visible list.
            near_list();
            if (nearCount) {
                n = nearCount;
                list = nearBoxes;
            }
        }
        // The boxes being moved are passed along with the list. A hit writes the snapped point
        // through px and py and returns the partner, null meaning no hit.
        return jpatcher_snappointtoobject(p, v, px, py, n, list, distance, count, boxes, edge);
    };

    bool cordHit = false;
    bool cordDestination = false;
    double thisX = 0, thisY = 0, otherX = 0, otherY = 0;
    t_object* xPartner = nullptr;
    t_object* yPartner = nullptr;
    double gx = 0, gy = 0;
    if (objects) {
        // Cords are tried before edges, and only in the patching view. n stays -1 if none can be
        // straightened.
        if (!presentation) {
            long n = -1, isDest = 0;
            jpatcher_snapobjecttoconnection(p, ref, count, boxes, move ? 0 : 1, &n, distance,
                                            &thisX, &thisY, &isDest, &otherX, &otherY);
            if (n >= 0) {
                double d = otherX - thisX;
                cordDestination = isDest != 0;
                if (move) {
                    x += d;
                    cordHit = true;
                } else if (n != 0) {
                    // Inlets and outlets are spread evenly between the box's edges, so moving
                    // number n by d takes a larger shift of the right edge. With 4 outlets, n = 1
                    // and d = 3, the edge moves 3 * 3 / 1 = 9. Number 0 sits at the left edge,
                    // which the width does not affect, and would divide by zero. This count hides
                    // the parameter of the same name.
                    auto* jb = reinterpret_cast<t_jbox*>(ref);
                    long count = cordDestination ? jbox_numinlets(jb) : jbox_numoutlets(jb);
                    right += d * (double)(count - 1) / (double)n;
                    cordHit = true;
                }
            }
        }
        // A straightened cord has already settled x, so the horizontal tests are skipped. Only one
        // of cordHit and xPartner can therefore be set, and verticalGuide is assigned at most
        // once.
        if (!cordHit) {
            double tx = x, ty = y;
            // The first hit wins: like edges and centres against the visible boxes, then facing
            // edges against the near ones. tx and ty are set afresh before each test because they
            // carry its point in and its result out.
            if ((flags & 1) && (xPartner = test(&tx, &ty, kLeft, false))) {
                x = tx;
                gx = x;
            } else if ((flags & 1) &&
                       (tx = cx, ty = cy, xPartner = test(&tx, &ty, kHCentre, false))) {
                gx = tx;
                // x takes over the centre's shift: in a move with cx = 120 and a hit at 123, x
                // rises by 3.
                x += tx - cx;
            } else if ((tx = right, ty = bottom, xPartner = test(&tx, &ty, kRight, false))) {
                gx = tx;
                // In a move the right edge's shift has to go into x, since right is put back
                // further down. In a resize the edge moves by itself.
                if (move)
                    x += tx - right;
                else
                    right = tx;
            } else if ((near_list(), nearCount > 0) &&
                       (tx = x, ty = y, xPartner = test(&tx, &ty, kRight, true))) {
                x = tx;
                gx = x;
            } else if ((tx = right, ty = bottom, xPartner = test(&tx, &ty, kLeft, true))) {
                gx = tx;
                if (move)
                    x += tx - right;
                else
                    right = tx;
            }
        }
        // The vertical tests mirror the horizontal ones. They run after a cord hit too, since a
        // cord fixes only x.
        double tx = x, ty = y;
        if ((flags & 2) && (yPartner = test(&tx, &ty, kTop, false))) {
            y = ty;
            gy = y;
        } else if ((flags & 2) && (tx = cx, ty = cy, yPartner = test(&tx, &ty, kVCentre, false))) {
            gy = ty;
            y += ty - cy;
        } else if ((tx = right, ty = bottom, yPartner = test(&tx, &ty, kBottom, false))) {
            gy = ty;
            if (move)
                y += ty - bottom;
            else
                bottom = ty;
        } else if ((near_list(), nearCount > 0) &&
                   (tx = x, ty = y, yPartner = test(&tx, &ty, kBottom, true))) {
            y = ty;
            gy = y;
        } else if ((tx = right, ty = bottom, yPartner = test(&tx, &ty, kTop, true))) {
            gy = ty;
            if (move)
                y += ty - bottom;
            else
                bottom = ty;
        }
    }
    if (nearBoxes)
        sysmem_freeptr(nearBoxes);
    // The grid takes just the axis on which no object or cord was hit, so it cannot pull a box out
    // of an alignment.
    if (grid) {
        if (!xPartner && !cordHit) {
            jpatcher_snappointtogrid(p, &x, nullptr);
            jpatcher_snappointtogrid(p, &right, nullptr);
        }
        if (!yPartner) {
            jpatcher_snappointtogrid(p, nullptr, &y);
            jpatcher_snappointtogrid(p, nullptr, &bottom);
        }
    }
    // Edges that the gesture does not hold go back to where they were, whatever the tests or the
    // grid did to them.
    if (!(flags & 1))
        x = r.x;
    if (!(flags & 2))
        y = r.y;
    if (!(flags & 4))
        right = r.x + r.width;
    if (!(flags & 8))
        bottom = r.y + r.height;
    double dx = x - r.x, dy = y - r.y;
    double dRight = right - (r.x + r.width), dBottom = bottom - (r.y + r.height);
    // Both sides shift alike in a move, so the width and height changes below come out as 0.
    if (move) {
        dRight = dx;
        dBottom = dy;
    }
    // Dragging the left edge 5 units outwards gives dx = -5 and dRight = 0, so the width grows by
    // 5.
    double dWidth = dRight - dx, dHeight = dBottom - dy;

    if (cordHit) {
        double y1 = thisY + dy, y2 = otherY;
        double top = cordDestination ? y2 : y1, bot = cordDestination ? y1 : y2;
        double span = std::fabs(thisY - y2);
        // Keeps the guide off both ends of the cord. From a span of 14 the inset is 4; a span of
        // 10 gives 2 and leaves 6 units to draw; at 6 or less it is 0.
        double inset = span >= 14 ? 4 : std::max(0.0, (span - 6) / 2);
        top += inset;
        bot -= inset;
        // With the inlet above the outlet the ends are reversed, and no guide is made.
        if (bot > top)
            verticalGuide = new AlignmentGuideComponent(c, t_pt{otherX + 4, top},
                                                        t_pt{otherX + 4, bot});
    }
    if (xPartner) {
        t_rect q = rect_of(c, xPartner);
        // The boxes have not been moved yet, so dx, dy and the size changes are added by hand. The
        // guide then covers the partner and the reference box at its snapped place.
        double top = std::min(q.y, r.y + dy);
        double bot = std::max(q.y + q.height, r.y + dy + r.height + dHeight);
        verticalGuide = new AlignmentGuideComponent(c, t_pt{gx, top}, t_pt{gx, bot});
    }
    if (yPartner) {
        t_rect q = rect_of(c, yPartner);
        double left = std::min(q.x, r.x + dx);
        double rgt = std::max(q.x + q.width, r.x + dx + r.width + dWidth);
        horizontalGuide = new AlignmentGuideComponent(c, t_pt{left, gy}, t_pt{rgt, gy});
    }

    // A keyboard step ends here with its guides shown and the boxes untouched. A mouse step
    // without a shift ends here too and spares the update.
    if (!mouseDriven || (dx == 0 && dy == 0 && dWidth == 0 && dHeight == 0))
        return;
    // One bulk update: the cords follow once, not once per box.
    jpatcher_beginbulkupdate(p);
    for (long i = 0; i < count; i++) {
        t_object* box = atom_gettype(boxes + i) == A_OBJ ? (t_object*)atom_getobj(boxes + i)
                                                         : nullptr;
        if (!box)
            continue;
        t_rect b = rect_of(c, box);
        b.x += dx;
        b.y += dy;
        // A box that cannot grow still takes dx and dy from above; only its size stays.
        if (!jbox_get_nogrow(box)) {
            if (jbox_get_growboth(box)) {
                b.width += dWidth;
                b.height += dHeight;
            } else if (jbox_get_growy(box)) {
                // Width and height stay in proportion, led by the larger change. An 80 by 40 box
                // has ratio 2; with dWidth 10 and dHeight 2 it becomes 90 by 45. The changes are
                // compared in whole units, and on a tie the height leads. A height of 0 takes
                // ratio 1 to avoid a division by zero.
                double ratio = b.height != 0 ? b.width / b.height : 1;
                if (std::labs((long)dWidth) > std::labs((long)dHeight)) {
                    b.width += dWidth;
                    b.height = ratio != 0 ? b.width / ratio : b.height;
                } else {
                    b.height += dHeight;
                    b.width = b.height * ratio;
                }
            } else {
                // This box sizes in width alone, so dHeight is dropped.
                b.width += dWidth;
            }
        }
        jbox_set_rect_for_view(box, v, &b);
    }
    // Closes the bulk update begun above. The loop has no early exit, so the two calls stay
    // paired.
    jpatcher_finishbulkupdate(p);
}

void SizingPatcherComponentListener::movedBox(PatcherComponent* c)
{
    Current cur(c);
    if (!cur.count)
        return;
    t_object* ref = nullptr;
    if (mouseDriven) {
        auto* over = dynamic_cast<BoxComponent*>(c->gesture().nearComponent);
        if (!over)
            return;
        // The box under the gesture is the reference if it is among the selected ones. Otherwise
        // the moving box nearest to the span's top-left corner stands in for it.
        if (over->isSelected())
            ref = over->getObject();
        else
            jpatcher_nearestbox(c->patcher, view_of(c), cur.count, cur.atoms, &ref, cur.span.x,
                                cur.span.y);
    } else {
        // A keyboard step has no box under the pointer, so the first of the list is used.
        ref = (t_object*)atom_getobj(cur.atoms);
    }
    if (!ref)
        return;
    // 19 is 16 + 2 + 1: a move in which x and y are both free.
    snapBoxes(c, cur.count, cur.atoms, ref, 19);
    if (!mouseDriven)
        return;
    BoxComponent* rc = c->boxComponentFromBox(ref);
    // Read after the snap, so the label tells where the box really went: from a start_x of 100 to
    // 117 it shows 17.
    t_rect r = rect_of(c, ref);
    int dx = (int)(r.x - start_prop(rc, "start_x"));
    int dy = (int)(r.y - start_prop(rc, "start_y"));
    bool delta = system_font_has_delta();
    juce::String text;
    // With the delta glyph the short form serves one box or many. The plain letters are for a font
    // without it, and there a single box also gets its name and position.
    if (delta)
        text = format("\xce\x94x: %d \xce\x94y: %d", dx, dy);
    else if (cur.count > 1)
        text = format("dx: %d dy: %d", dx, dy);
    else
        text = format("%s: dx: %d dy: %d, x: %d y: %d", description_of(ref).toRawUTF8(), dx,
                      dy, (int)r.x, (int)r.y);
    // The label's span is read after the snap.
    Current after(c);
    if (pref_long("layoutbubbles") && bubble)
        showAt(c, after.span, text);
    else
        jclue_writetext(0, str_tr(cur.count > 1 ? "Move Objects" : "Move Object"),
                        text.toRawUTF8());
}

void SizingPatcherComponentListener::sizedBox(PatcherComponent* c)
{
    Current cur(c);
    if (!cur.count)
        return;
    auto* over = dynamic_cast<BoxComponent*>(c->gesture().nearComponent);
    if (!over)
        return;
    long mode = c->getSizingMode();
    // The handle's mode decides which edges may move: the bottom-right corner gives 4 + 8 = 12.
    // Without flag 16, snapBoxes treats the edges separately and the size can change.
    long flags = (sizingmode_left(mode) ? 1 : 0) | (sizingmode_top(mode) ? 2 : 0) |
                 (sizingmode_right(mode) ? 4 : 0) | (sizingmode_bottom(mode) ? 8 : 0);
    snapBoxes(c, cur.count, cur.atoms, over->getObject(), flags);
    // Snapping used the box under the gesture, but the label's numbers come from the first box of
    // the list.
    auto* first = (t_object*)atom_getobj(cur.atoms);
    BoxComponent* fc = c->boxComponentFromBox(first);
    t_rect r = rect_of(c, first);
    int dw = (int)(r.width - start_prop(fc, "start_width"));
    int dh = (int)(r.height - start_prop(fc, "start_height"));
    juce::String text;
    // Several boxes show the change alone. One box adds its name and size, and the height change
    // is given only if it grows freely in both directions.
    if (cur.count > 1)
        text = format("\xce\x94w: %d \xce\x94h: %d", dw, dh);
    else if (jbox_get_growboth(first))
        text = format("%s: \xce\x94w: %d \xce\x94h: %d, w: %d h: %d",
                      description_of(first).toRawUTF8(), dw, dh, (int)r.width, (int)r.height);
    else
        text = format("%s: \xce\x94w: %d, w: %d h: %d", description_of(first).toRawUTF8(), dw,
                      (int)r.width, (int)r.height);
    if (!mouseDriven)
        return;
    // The boxes may have been resized by the snap, so the span is fetched again to place the label
    // around their new outline.
    Current after(c);
    if (pref_long("layoutbubbles") && bubble)
        showAt(c, after.span, text);
    else
        jclue_writetext(0, str_tr(cur.count > 1 ? "Size Objects" : "Size Object"),
                        text.toRawUTF8());
}
