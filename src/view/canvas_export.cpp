// canvas_export.cpp: pictures of a view: a snapshot of the content or a
// rectangle of it at any zoom, a picture of one box at four times its size,
// and a view written out as a PNG file. Every picture leaves the view's
// zoom, scroll position and selections as they were.

#include <cstring>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/filedialogs.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatcher_sets.h"
#include "kiv/juce_interop.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "patcher/patcher_internal.h"
#include "view/canvas_export.h"
#include "view/patcher_component.h"

namespace {

// Paints a view's content or a single box into an image, wraps the image as a surface, and writes
// such a surface to a PNG file. Pictures come from the live components: the zoom is changed, the
// selection cleared, the component painted, and then the state is put back, so an early return in
// between has to restore it as well. It also drops the boxes' cached images once the canvas stops
// showing.
t_symbol* S(const char* s) { return gensym(s); }

// The two selections, kept across a picture without their highlight.
struct SavedSelection {
    // Copies only pointers, so the selected components must outlive the picture. It has to be
    // built before anything is deselected, or there is nothing left to restore.
    explicit SavedSelection(PatcherComponent* c) : canvas(c)
    {
        for (int i = 0; i < c->boxSelection.getNumSelected(); i++)
            boxes.push_back(c->boxSelection.getSelectedItem(i));
        for (int i = 0; i < c->lineSelection.getNumSelected(); i++)
            lines.push_back(c->lineSelection.getSelectedItem(i));
    }
    void restore()
    {
        for (auto* b : boxes)
            canvas->boxSelection.addToSelection(b);
        for (auto* l : lines)
            canvas->lineSelection.addToSelection(l);
    }
    PatcherComponent* canvas;
    std::vector<SelectableComponent*> boxes, lines;
};

t_jsurface* surface_of(juce::Image& image)
{
    // An empty picture becomes a null surface, which callers have to check for.
    if (!image.isValid() || image.getWidth() <= 0 || image.getHeight() <= 0)
        return nullptr;
    return jgraphics_image_surface_create_from_juce_image(image);
}

void set_zoom(t_patcherview* x, double z)
{
    object_attr_setfloat(&x->ob, S("zoomfactor"), z);
}

}  // namespace

juce::Image PatcherComponent::createPatcherSnapshot(const t_rect* rect)
{
    SavedSelection saved(this);
    boxSelection.deselectAll();
    lineSelection.deselectAll();
    juce::Rectangle<int> area(0, 0, content_->getWidth(), content_->getHeight());
    // A null rectangle, or one without width or height, means the whole content.
    if (rect && rect->width > 0 && rect->height > 0) {
        int l = 0, t = 0, r = 0, b = 0;
        canvasToComponentPosition(content_, rect->x, rect->y, &l, &t);
        // Both corners are converted and then subtracted, so the size follows the current zoom:
        // edges at l = 20 and r = 220 give a width of 200.
        canvasToComponentPosition(content_, rect->x + rect->width, rect->y + rect->height, &r, &b);
        area = juce::Rectangle<int>(l, t, r - l, b - t);
    }
    // Set only while the content is painted, so painting code can tell a picture from the screen;
    // it must be cleared before returning.
    snapshot = true;
    juce::Image image;
    // The scale stays 1 because the zoom is already in the content's size. The image is clipped to
    // the content, so a rectangle reaching past the edge gives a smaller picture.
    if (!area.isEmpty())
        image = content_->createComponentSnapshot(area, true, 1.0f);
    snapshot = false;
    saved.restore();
    return image;
}

void PatcherComponent::visibilityChanged()
{
    // `isShowing` also turns false when a parent is hidden, not just this component.
    if (!isShowing())
        stoppedShowing();
}

void PatcherComponent::stoppedShowing()
{
    updateMouseNearParameters(0, nullptr, 0);
    freeCachedImages();
}

void PatcherComponent::freeCachedImages()
{
    // Only boxes with `useimagebuffer` switched on are asked to drop their image.
    for (BoxComponent* bc : boxes_)
        if (object_attr_getlong(bc->getObject(), S("useimagebuffer")))
            bc->dropBufferedImage();
}

t_jsurface* patcherview_dogetimage(t_patcherview* x, t_rect* rect, double zoom)
{
    PatcherComponent* c = x ? x->canvas : nullptr;
    if (!c)
        return nullptr;
    double was = c->getZoomFactor();
    auto pos = c->getViewPositionTarget();
    set_zoom(x, zoom);
    juce::Image image = c->createPatcherSnapshot(rect);
    // The zoom goes back before the scroll position, since that position was read at the old zoom.
    set_zoom(x, was);
    c->getViewport()->setPatcherViewPosition(pos.x, pos.y, 0);
    return surface_of(image);
}

t_jsurface* patcherview_getimage(t_patcherview* x, t_rect* rect)
{
    return patcherview_dogetimage(x, rect, 1.0);
}

t_jsurface* patcherview_getzoomedimage(t_patcherview* x, t_rect* rect, double zoom)
{
    return patcherview_dogetimage(x, rect, zoom);
}

t_jsurface* patcherview_getboximage(t_patcherview* x, t_object* box, t_rect* rect)
{
    PatcherComponent* c = x ? x->canvas : nullptr;
    if (!c)
        return nullptr;
    double was = c->getZoomFactor();
    auto pos = c->getViewPositionTarget();
    // Every exit after the zoom change has to call this, including the one for a box the view does
    // not show.
    auto restore = [&] {
        set_zoom(x, was);
        c->getViewport()->setPatcherViewPosition(pos.x, pos.y, 0);
    };
    set_zoom(x, 4.0);
    BoxComponent* bc = c->boxComponentFromBox(box);
    if (!bc || !rect) {
        restore();
        return nullptr;
    }
    // The picture starts inside the box's margin, and only the size of `rect` counts. With a
    // margin of 3 and a 50 by 20 rectangle, the area is 200 by 80 starting at (12, 12).
    double m = BoxComponent::getMargin();
    juce::Rectangle<int> area(juce::roundToInt(4 * m), juce::roundToInt(4 * m),
                              juce::roundToInt(4 * rect->width),
                              juce::roundToInt(4 * rect->height));
    SavedSelection saved(c);
    c->boxSelection.deselectAll();
    juce::Image image;
    // Not clipped here: the picture keeps its full size even where it reaches past the component.
    if (!area.isEmpty())
        image = bc->createComponentSnapshot(area, false, 1.0f);
    // Only boxes were deselected, so only they are added back; the cord selection was never
    // touched.
    for (auto* b : saved.boxes)
        c->boxSelection.addToSelection(b);
    restore();
    return surface_of(image);
}

extern "C" void patcherview_doexportimage(t_object* view, t_symbol* file, long dpi, t_rect* r)
{
    t_patcherview* x = patcherview_record(view);
    if (!x || !x->patcher)
        return;
    if (dpi <= 0)
        dpi = gensym("kiv")->thing ? (long)preferences_getlong("export_dpi") : 72;
    // Below 72 the zoom would be 0; such a request gets the plain picture.
    if (dpi < 72)
        dpi = 72;
    if (jpatcher_get_count(x->patcher) == 0) {
        post("export image: nothing to do since patcher is empty");
        return;
    }
    // Integer division keeps the zoom whole: 300 gives 4, 144 gives 2 and 100 gives 1. The file is
    // still written with the requested dpi.
    double zoom = (double)(dpi / 72);
    t_rect rect = r ? *r : t_rect{0, 0, 0, 0};
    // Without a usable rectangle the span of the selected boxes is exported. With nothing selected
    // the rectangle stays zero, which the snapshot takes as the whole content. The negated tests
    // also catch NaN.
    if (!(rect.width > 0) || !(rect.height > 0)) {
        rect = t_rect{0, 0, 0, 0};
        long n = 0;
        t_atom* sel = nullptr;
        if (!object_attr_getvalueof(view, S("selectedboxes"), &n, &sel) && n > 0)
            jpatcher_boxspan(x->patcher, view, n, sel, &rect);
        // The attribute call allocates the atoms and the caller frees them, even if the count is
        // 0.
        if (sel)
            sysmem_freeptr(sel);
    }
    t_jsurface* picture = patcherview_dogetimage(x, &rect, zoom);
    if (!picture)
        return;
    char name[512] = {0};
    short path = 0;
    if (file && file->name[0]) {
        std::strncpy(name, file->name, sizeof name - 1);
        char fullname[512];
        // `name` is both the input and the buffer for the resulting file name, so the lookup and
        // the error message work from a copy. Names longer than 511 bytes are cut.
        std::memcpy(fullname, name, sizeof fullname);
        if (path_frompotentialpathname(fullname, &path, name)) {
            error("export image: could not find a folder for %s", fullname);
            jgraphics_surface_destroy(picture);
            return;
        }
    } else {
        // The dialog starts with the patcher's name, or "Untitled", in the patcher's own folder.
        t_symbol* pname = jpatcher_get_name(x->patcher);
        std::snprintf(name, sizeof name, "%s.png", pname && pname->name[0] ? pname->name : "Untitled");
        path = (short)reinterpret_cast<t_jpatcher*>(x->patcher)->path;
        t_fourcc type = KIV_FOURCC('P', 'N', 'G', ' ');
        const t_fourcc types[] = {type};
        dialog_setkey(KIV_FOURCC('e', 'x', 'p', 'i'));
        // Non-zero means the dialog was cancelled: nothing is written or reported, but the picture
        // still has to be released.
        if (saveasdialog_extended(name, &path, &type, types, 1)) {
            jgraphics_surface_destroy(picture);
            return;
        }
    }
    if (jgraphics_image_surface_writepng(picture, name, path, (int)dpi))
        error("export image: could not write %s", name);
    jgraphics_surface_destroy(picture);
}
