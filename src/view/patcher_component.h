// patcher_component.h: the canvas that shows a patcher (PatcherComponent),
// its fixed tree of viewport, content, world and layers, the zoom controller
// that places everything with canvas coordinates, the selections, the
// listener interface, and the box and cord components.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <unordered_map>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "view/patcherview.h"
#include "view/cord_editing.h"
#include "view/drag_recipient.h"
#include "view/view_animator.h"
#include "view/view_clock.h"

class PatcherComponent;
class BoxComponent;
class PatchlineComponent;
class TextfieldComponent;
class ToolbarCaptionComponent;
class PaletteTargetComponent;
class InspectorButtonComponent;
class CircleMenuComponent;

// Zoom factor and the transforms between canvas and world coordinates. The
// world origin sits at 32768 on each axis, so negative canvas positions keep
// positive pixel positions.
class ZoomController {
public:
    ZoomController(juce::Component* owner, juce::Component* world);
    void ZoomTo(double z);
    void notifyZoom(juce::Component* c);
    double getZoomFactor() const { return zoom_; }
    const juce::AffineTransform& forward() const { return forward_; }
    // World pixels from canvas units: scaled, then rounded to the nearest pixel.
    juce::Point<int> canvasToWorld(double x, double y) const;
    void worldToCanvas(double wx, double wy, double* x, double* y) const;
    void componentPositionToCanvas(juce::Component* c, int x, int y, double* cx,
                                   double* cy) const;
    void canvasToComponentPosition(juce::Component* c, double cx, double cy, int* x,
                                   int* y) const;
    juce::Component* world() const { return world_; }
    int originX() const { return 32768; }
    int originY() const { return 32768; }
    // Placements are animated for this many milliseconds; 0 places at once.
    int animationTime = 0;
    ViewAnimator& animator() { return animator_; }

private:
    juce::Component* owner_;
    juce::Component* world_;
    double zoom_ = 1.0;
    juce::AffineTransform forward_;
    juce::AffineTransform inverse_;
    ViewAnimator animator_;
};

// Anything with canvas coordinates that must follow the zoom.
class ZoomableComponent : public juce::Component {
public:
    explicit ZoomableComponent(ZoomController* zc);
    virtual void paint(juce::Graphics&, const juce::AffineTransform&) {}
    virtual void paintOverChildren(juce::Graphics&, const juce::AffineTransform&) {}
    virtual void getBoundsCanvasRelative(double* x, double* y, double* w, double* h) = 0;
    void paint(juce::Graphics& g) override { paint(g, zc_->forward()); }
    void paintOverChildren(juce::Graphics& g) override { paintOverChildren(g, zc_->forward()); }
    void updateComponentBounds();
    ZoomController* getZoomController() const { return zc_; }

protected:
    // Called once a constructor has set its properties: leaves them in no
    // more room than they take.
    void trimProperties();
    ZoomController* zc_;
};

class SelectableComponent : public ZoomableComponent {
public:
    using ZoomableComponent::ZoomableComponent;
    virtual t_object* getObject() = 0;
    virtual t_symbol* getType() = 0;
    virtual bool canSelect() { return true; }
    virtual void selectionStatusChanged(bool) {}
    bool isSelected() const { return (bool)getProperties()["selected"]; }
};

class SelectedComponentSet : public juce::SelectedItemSet<SelectableComponent*> {
public:
    explicit SelectedComponentSet(PatcherComponent* owner) : owner_(owner) {}
    void itemSelected(SelectableComponent* c) override;
    void itemDeselected(SelectableComponent* c) override;
    t_kiv_err getSelectedObjects(long* count, t_atom** atoms, long leading, long trailing);
    t_kiv_err setSelectedObjects(long count, t_atom* atoms);
    void updateSelectionForView();
    void updateComponent(SelectableComponent* c);

private:
    void notifySelectionChanged(SelectableComponent* c);
    PatcherComponent* owner_;
};

// What the canvas reports of the pointer and of the editing gestures. Every
// operation does nothing unless a listener overrides it.
class PatcherComponentListener {
public:
    virtual ~PatcherComponentListener() = default;
    virtual void freeingPatcherComponent(PatcherComponent*) {}
    virtual void mouseEnterOutletArea(PatcherComponent*) {}
    virtual void mouseExitOutletArea(PatcherComponent*) {}
    virtual void mouseEnterInletArea(PatcherComponent*) {}
    virtual void mouseExitInletArea(PatcherComponent*) {}
    virtual void mouseConnectBegin(PatcherComponent*) {}
    virtual void mouseConnectEnd(PatcherComponent*) {}
    virtual void mouseEnterBox(PatcherComponent*) {}
    virtual void mouseExitBox(PatcherComponent*) {}
    virtual void mouseMoveOverBox(PatcherComponent*) {}
    virtual void mouseDownOverBox(PatcherComponent*) {}
    virtual void mouseDragOnBox(PatcherComponent*) {}
    virtual void mouseUpOverBox(PatcherComponent*) {}
    virtual void mouseEnterLine(PatcherComponent*) {}
    virtual void mouseMoveOverLine(PatcherComponent*) {}
    virtual void mouseDownOverLine(PatcherComponent*) {}
    virtual void mouseUpOverLine(PatcherComponent*) {}
    virtual void mouseExitLine(PatcherComponent*) {}
    virtual void mouseEnterLineLocked(PatcherComponent*) {}
    virtual void mouseExitLineLocked(PatcherComponent*) {}
    virtual void moveBoxBegin(PatcherComponent*, bool) {}
    virtual void movedBox(PatcherComponent*) {}
    virtual void moveBoxEnd(PatcherComponent*) {}
    virtual void sizeBoxBegin(PatcherComponent*, bool) {}
    virtual void sizedBox(PatcherComponent*) {}
    virtual void sizeBoxEnd(PatcherComponent*) {}
    virtual void freeingLine(PatcherComponent*, PatchlineComponent*) {}
};

class PatcherLayerComponent : public juce::Component {
public:
    explicit PatcherLayerComponent(PatcherComponent* owner) : owner_(owner) {}
    PatcherComponent* owner() const { return owner_; }

private:
    PatcherComponent* owner_;
};

class PatcherWorldComponent : public juce::Component {};

class PatcherContentComponent : public juce::Component {
public:
    explicit PatcherContentComponent(PatcherComponent* owner) : owner_(owner)
    {
        setWantsKeyboardFocus(true);
        setFocusContainerType(FocusContainerType::focusContainer);
    }
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    // Events on empty canvas belong to the canvas.
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void focusGained(FocusChangeType) override {}
    void focusLost(FocusChangeType) override {}
    // Keys go to the canvas (canvas_keys.cpp).
    bool keyPressed(const juce::KeyPress& key) override;
    bool keyStateChanged(bool isKeyDown) override;
    std::unique_ptr<juce::ComponentTraverser> createFocusTraverser() override;

    // The grid tile and what it was made for; remade only when one changes.
    void makeGridBrushImageCurrent();
    juce::Image gridImage;
    double gridSpacingX = 0, gridSpacingY = 0;
    double gridRemainderX = 0, gridRemainderY = 0;
    juce::Colour gridColour;
    bool gridLines = false;

private:
    PatcherComponent* owner_;
};

// Scrolls the content; an animated scroll steps on the view clock. JUCE's
// own setViewPosition is not virtual, so the animated forms have names of
// their own.
class PatcherViewport : public juce::Viewport, private ViewTimer {
public:
    explicit PatcherViewport(PatcherComponent* owner) : owner_(owner)
    {
        setWantsKeyboardFocus(false);
    }
    void visibleAreaChanged(const juce::Rectangle<int>&) override;
    void scrollBarMoved(juce::ScrollBar* bar, double start) override;
    void paint(juce::Graphics& g) override;
    // Over `ms` milliseconds on 33 ms steps; 0 scrolls at once and ends a
    // running animation.
    void setPatcherViewPosition(int x, int y, int ms);
    // While animating only the target moves; otherwise scrolls at once.
    void setPatcherViewPosition(int x, int y);
    int getPatcherViewPositionX() const;
    int getPatcherViewPositionY() const;
    bool isAnimating() const { return endTime_ != 0; }
    void constrainVisibleArea();
    void setConstrainViewPosition(bool on) { constrain = on; }
    bool constrain = true;
    static constexpr int kAnimationPeriod = 33;

private:
    void timerCallback() override;
    void stopAnimation();
    PatcherComponent* owner_;
    double endTime_ = 0;
    int targetX_ = 0, targetY_ = 0;
};

// A green highlight over a canvas rectangle that fades and deletes itself.
class TingeComponent : public ZoomableComponent, private ViewTimer {
public:
    TingeComponent(PatcherComponent* canvas, const t_rect& rect);
    ~TingeComponent() override;
    void getBoundsCanvasRelative(double* x, double* y, double* w, double* h) override;
    void paint(juce::Graphics& g) override;
    void startFading(int firstMs);
    void fade();
    double alpha = 0.5;
    bool fading = false;

private:
    void timerCallback() override;
    PatcherComponent* canvas_;
    t_rect rect_;
};

// Covers a disabled canvas and takes every click; follows its size.
class PatcherComponentDisableScreen : public juce::Component, private juce::ComponentListener {
public:
    explicit PatcherComponentDisableScreen(PatcherComponent* canvas);
    ~PatcherComponentDisableScreen() override;
    void paint(juce::Graphics& g) override;

private:
    void componentMovedOrResized(juce::Component& c, bool moved, bool resized) override;
    juce::Component* canvas_;
};

// The canvas's gesture state between mouse down, drag and up.
struct CanvasGesture {
    // What the pointer is near: compared as one triple.
    long nearCode = 0;
    juce::Component* nearComponent = nullptr;
    long nearIndex = 0;
    long hitCode = 0, hitIndex = 0, previousHitCode = 0;
    juce::Component* clickedItem = nullptr;
    // The box the mouse went down on, whoever takes the gesture.
    juce::Component* downBox = nullptr;
    juce::ModifierKeys downModifiers;
    juce::Point<int> downPoint, lastPoint;  // world pixels
    bool lockedAtDown = false;
    bool mouseIsDown = false;
    bool selectionChanged = false;
    bool beginEdit = false;
    bool shiftAdded = false;
    bool duplicated = false;
    bool connectOnDrag = false;
    bool transaction = false;
    bool moving = false;
    bool sizing = false;
    // Open-rectangle sizing.
    bool sizeRight = false, sizeBottom = false, deviceWidthMode = false;
    t_rect openRectAtDown{0, 0, 0, 0};
    // Rubber band, in world pixels.
    bool rubberBand = false;
    juce::Rectangle<int> band;
    PatchlineComponent* draggedLine = nullptr;
    long draggedSegment = -1;
    bool segmented = false;
};

// A drop target for files from the desktop and for the application's own
// drags (canvas_drops.cpp).
class PatcherComponent : public juce::Component,
                         public juce::FileDragAndDropTarget,
                         public DragRecipient {
public:
    PatcherComponent(t_object* patcher, t_patcherview* view);
    ~PatcherComponent() override;

    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragMove(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;
    void itemDropped(const SourceDetails& details) override;
    t_object* getDragReceiver() override { return patcher; }
    t_object* getDragReference() override { return view ? &view->ob : nullptr; }

    t_object* patcher;
    t_patcherview* view;
    t_object* controller = nullptr;

    PatcherViewport* getViewport() const { return viewport_; }
    ZoomController* getZoomController() const { return zoom_.get(); }
    double getZoomFactor() const { return zoom_->getZoomFactor(); }
    bool getLocked() const;
    bool getPresentation() const;
    PatcherContentComponent* getContent() const { return content_; }
    PatcherWorldComponent* getWorld() const { return world_; }
    PatcherLayerComponent* boxLayer() const { return boxLayer_; }
    PatcherLayerComponent* backgroundBoxLayer() const { return bgBoxLayer_; }
    PatcherLayerComponent* lineLayer() const { return lineLayer_; }
    PatcherLayerComponent* editingOverlayLayer() const { return editingLayer_; }
    PatcherLayerComponent* patchingOverlayLayer() const { return patchingLayer_; }

    BoxComponent* boxComponentFromBox(t_object* box) const;
    PatchlineComponent* lineComponentFromLine(t_object* line) const;
    const std::vector<BoxComponent*>& boxComponents() const { return boxes_; }
    const std::vector<PatchlineComponent*>& lineComponents() const { return lines_; }
    PatcherComponent* getTopLevelPatcherComponent();

    void worldToCanvas(double wx, double wy, double* x, double* y) const
    {
        zoom_->worldToCanvas(wx, wy, x, y);
    }
    void componentPositionToCanvas(juce::Component* c, int x, int y, double* cx, double* cy) const
    {
        zoom_->componentPositionToCanvas(c, x, y, cx, cy);
    }
    void canvasToComponentPosition(juce::Component* c, double cx, double cy, int* x, int* y) const
    {
        zoom_->canvasToComponentPosition(c, cx, cy, x, y);
    }

    // ---- listeners ----
    void addPatcherComponentListener(PatcherComponentListener* l);
    void removePatcherComponentListener(PatcherComponentListener* l);
    template <typename F> void callListeners(F f)
    {
        // Last registered first; a copy, as a listener may go while told.
        auto copy = listeners_;
        for (size_t i = copy.size(); i-- > 0;)
            f(copy[i]);
    }

    // ---- selection ----
    SelectedComponentSet boxSelection{this};
    SelectedComponentSet lineSelection{this};
    t_kiv_err getSelectedBoxes(long* count, t_atom** atoms, long leading = 0, long trailing = 0)
    {
        return boxSelection.getSelectedObjects(count, atoms, leading, trailing);
    }
    t_kiv_err getSelectedLines(long* count, t_atom** atoms)
    {
        return lineSelection.getSelectedObjects(count, atoms, 0, 0);
    }
    void notifySelectionChanged(t_symbol* type);
    juce::Colour getBoxSelectionColour() const;
    // Rubber band: the boxes (and cords) touched by `rect`, all of them when
    // null; `toggle` inverts against the selection at the drag's start.
    void selectWithin(bool boxes, bool lines, const juce::Rectangle<int>* rect, bool toggle);
    long getColorOfSelection(t_jrgba* colour);

    // ---- keys (canvas_keys.cpp) ----
    bool keyPressedFromContentComponent(const juce::KeyPress& key);
    void keyStateChangedFromContentComponent();
    // Calls the object's `key` or `keyup` method; whether it took the key.
    bool sendKeyMessageToObject(t_object* o, const juce::KeyPress& key, t_symbol* selector,
                                bool repeat);
    // The help key, and a key typed on the one selected box that opens its
    // text; whether the key was used.
    bool keyEditsSelection(const juce::KeyPress& key);
    // The application's key command for the key, run at the mouse.
    bool runKeyCommand(const juce::KeyPress& key);

    // ---- editing commands (canvas_commands.cpp) ----
    void menu_cut();
    void menu_copy(bool compressed);
    void menu_paste();
    void menu_clear();
    void menu_dup();
    void menu_reference();
    void deleteSelection();
    // The span the last duplicate copied: a further duplicate keeps the step
    // between sources and copies. Emptied by any selection change.
    t_rect dupMemory{0, 0, 0, 0};
    // In a locked canvas, the box component holding keyboard focus.
    BoxComponent* getFocusedBox() const;

    // ---- bounds and visibility ----
    void doUpdateBounds();
    void setBoundsPending();
    void updateVisibilityOfContent(bool animate, bool updateBounds);
    void initBoundsAndVisibility();
    void ZoomTo(double factor);
    void scrollViewportTo(const t_pt* point, bool animate);
    void scrollViewportToShow(const t_rect* rect, bool animate);
    void scrollSelectedObjectsIntoView(bool animate);
    // The viewport's position, the animation's target while one runs.
    juce::Point<int> getViewPositionTarget() const;
    bool boundsFrozen = false;
    // While the view announces the patcher's boxes in list order it knows
    // each one's successor: the list's own lookup costs a walk per box.
    t_object* nextHintFor = nullptr;
    t_object* nextHint = nullptr;

    // ---- model notifications ----
    void boxnotify_newobject(t_object* box);
    void boxnotify_free(t_object* box);
    void boxnotify_zorder(t_object* box);
    void boxnotify_background(t_object* box);
    void boxnotify_rect(t_object* box);
    void boxnotify_presentation_rect(t_object* box);
    void boxnotify_presentation(t_object* box);
    void boxnotify_hidden(t_object* box);
    void boxnotify_ignoreclick(t_object* box);
    void boxnotify_canhilite(t_object* box);
    void boxnotify_redraw(t_object* box);
    void boxnotify_redrawcontents(t_object* box);
    void boxnotify_color(t_object* box);
    void boxnotify_annotation(t_object* box);
    void boxnotify_inletoutlet(t_object* box);
    void boxnotify_outline(t_object* box);
    void boxnotify_opaque(t_object* box);
    void boxnotify_useimagebuffer(t_object* box);
    void boxnotify_textchanged(t_object* box);
    // Text settings, the focus request and the notifications that change
    // nothing here (canvas_model_notifications.cpp).
    void boxnotify_textmargins(t_object* box);
    void boxnotify_textsetting(t_object* box, void (BoxComponent::*notify)());
    void boxnotify_grabfocus(t_object* box);
    void boxnotify_fontchanged(t_object*) {}
    void boxnotify_showcaption(t_object* box);
    void boxnotify_hidecaption(t_object* box);
    void patchernotify_rect() {}
    void patchernotify_free() {}
    void linenotify_newobject(t_object* line);
    void linenotify_free(t_object* line);
    void linenotify_hidden(t_object* line);
    void linenotify_linechanged(t_object* line);
    void linenotify_color(t_object* line);
    void patchernotify_bgcolor();
    void patchernotify_bglocked();
    void patcherviewnotify_activate(bool active);
    void patcherviewnotify_presentation();
    void patcherviewnotify_viewspan();

    // ---- mouse routing ----
    // Box forms: true when the event belongs to the box's object.
    bool mouseDown(const juce::MouseEvent& e, BoxComponent* box, long code, long index,
                   bool fromBox);
    bool mouseDrag(const juce::MouseEvent& e, BoxComponent* box);
    bool mouseUp(const juce::MouseEvent& e, BoxComponent* box);
    bool mouseMove(const juce::MouseEvent& e, BoxComponent* box);
    bool mouseEnter(const juce::MouseEvent& e, BoxComponent* box);
    bool mouseExit(const juce::MouseEvent& e, BoxComponent* box);
    bool mouseDoubleClick(const juce::MouseEvent& e, BoxComponent* box);
    bool mouseWheelMove(const juce::MouseEvent& e, BoxComponent* box);
    using juce::Component::mouseWheelMove;
    // Canvas forms.
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent&) override {}

    void updateMouseNearParameters(long code, juce::Component* component, long index);
    void canSizeOpenRect(juce::Point<int> world, bool* right, bool* bottom, bool* deviceWidth);
    void setCurrentUseBox(BoxComponent* box);
    BoxComponent* getCurrentUseBox() const { return useBox_.getComponent(); }
    bool getUnlockedInteraction() const { return view && view->unlockedinteraction; }
    void setUnlockedInteraction(bool on);
    PatchlineComponent* getMouseNearLine() const;
    PatchlineComponent* getPatchLineForMouseEvent(const juce::MouseEvent& e, long* segment);
    void setDragAndDropActive(bool on);
    bool getDragAndDropActive() const { return dragAndDropActive_; }
    // Cords being drawn by mouse (cord_editing.cpp).
    bool hasPendingLines() const { return !cordEdit.pending.empty(); }
    // A clicked box freed mid-gesture: its mouse up comes first.
    void boxGoingDuringGesture(BoxComponent* box);
    const CanvasGesture& gesture() const { return gesture_; }

    // ---- overlays ----
    void setPatcherDisabled(bool disabled);
    bool isPatcherDisabled() const { return disableScreen_ != nullptr; }
    TingeComponent* tinge(const t_rect* rect, bool scrollToShow, bool animate, bool persistent);
    static void fadeTinge(TingeComponent* t);
    TingeComponent* transientTinge = nullptr;

    // ---- painting and pictures ----
    juce::Image createPatcherSnapshot(const t_rect* rect);
    void freeCachedImages();
    // No longer showing: the mouse is near nothing and cached images go.
    // The toolkit tells only the canvas's own visibility, so hiding the
    // view calls this too.
    void visibilityChanged() override;
    void stoppedShowing();
    bool snapshot = false;

    // ---- component overrides ----
    void resized() override;
    void paint(juce::Graphics& g) override;
    void lookAndFeelChanged() override;

    // Process-wide canvas settings (preferences of the application object).
    static juce::Colour s_boxSelectionColour;
    static juce::Colour s_boxActiveSelectionColour;
    static juce::Colour s_assistanceBackgroundColour;
    static juce::Colour s_assistanceTextColour;
    static long s_boxfadetime;
    static long s_scrollanimatetime;

private:
    std::unique_ptr<ZoomController> zoom_;
    PatcherViewport* viewport_ = nullptr;
    PatcherContentComponent* content_ = nullptr;
    PatcherWorldComponent* world_ = nullptr;
    PatcherLayerComponent* bgBoxLayer_ = nullptr;
    PatcherLayerComponent* boxLayer_ = nullptr;
    PatcherLayerComponent* lineLayer_ = nullptr;
    PatcherLayerComponent* editingLayer_ = nullptr;
    PatcherLayerComponent* patchingLayer_ = nullptr;
    PatcherLayerComponent* presentationLayer_ = nullptr;
    std::unordered_map<t_object*, BoxComponent*> boxmap_;
    std::unordered_map<t_object*, PatchlineComponent*> linemap_;
    std::vector<BoxComponent*> boxes_;
    std::vector<PatchlineComponent*> lines_;
    std::vector<PatcherComponentListener*> listeners_;
    void* boundsq_ = nullptr;
    CanvasGesture gesture_;
    juce::Component::SafePointer<BoxComponent> useBox_;
    bool dragAndDropActive_ = false;
    std::unique_ptr<PatcherComponentDisableScreen> disableScreen_;
    // Where the gesture's point is, in world pixels.
    juce::Point<int> worldPoint(const juce::MouseEvent& e) const;
    void endGesture(BoxComponent* box);
    void finishGestureOf(BoxComponent* box);

public:
    // ---- moving and sizing boxes, their handles and the scaling tool
    // (box_moving.cpp, snapping.cpp, sizing_handles.cpp, scale_tool.cpp) ----
    void beginMoveBoxes(long count, t_atom* boxes, const char* verb, bool mouseDriven);
    void beginMoveSelectedBoxes(bool mouseDriven);
    void moveBoxes(double dx, double dy);
    void endMoveBoxes();
    void beginSizeBoxes(long count, t_atom* boxes, bool mouseDriven, long mode);
    void beginSizeSelectedBoxes(bool mouseDriven, long mode);
    void sizeBoxes(double dx, double dy);
    void endSizeBoxes();
    void finishMoveOrSizeObjects();
    // The boxes of the running move or size, as getSelectedObjects gives them.
    t_kiv_err getCurrentBoxes(long* count, t_atom** atoms);
    // A box freed during the operation leaves an empty entry.
    const std::vector<juce::Component::SafePointer<BoxComponent>>& currentBoxes() const
    {
        return currentBoxes_;
    }
    bool isMovingBoxes() const { return gesture_.moving; }
    bool isSizingBoxes() const { return gesture_.sizing; }
    long getSizingMode() const { return sizingMode_; }
    // The view scrolls while a drag is outside it, on the view clock.
    void handleDragAutoScroll(const juce::MouseEvent& e);
    void menu_scale();
    juce::Component* getScaleTool() const { return scaleTool_.get(); }
    juce::Component* getBoxSizingTool() const { return boxSizingTool_.get(); }
    void setBoxSizingTool(juce::Component* tool);
    void removeBoxSizingTool(juce::Component* tool);
    // Drops the hover sizing handle and the scaling tool.
    void removeMoveAndSizeAids(bool scaleToo);
    // Everything of the above, when the canvas goes.
    void freeMoveAndSizeAids();

private:
    std::vector<juce::Component::SafePointer<BoxComponent>> currentBoxes_;
    long sizingMode_ = 9;
    bool firstMove_ = false;
    bool boundsAtEnd_ = false;
    std::unique_ptr<juce::Component> scaleTool_;
    std::unique_ptr<juce::Component> boxSizingTool_;
    std::unique_ptr<ViewCallbackTimer> autoScrollTimer_;

public:
    // ---- the palette target, the inspector button and the circle menu
    // (inspector_button.cpp, circle_menu.cpp) ----
    void showTarget(long x, long y);
    void hideTarget();
    PaletteTargetComponent* getPaletteTarget() const;
    void showCircleMenuFor(BoxComponent* box);
    void showInspectorButtonFor(BoxComponent* box);
    // Deletes the inspector button, and the circle menu unless a pop-up of
    // it is open.
    void freeInspectorButtonIfSafe();
    // A box going takes its button and ring with it, when that is safe.
    void freeAidsOfBox(BoxComponent* box);
    CircleMenuComponent* getCircleMenu() const;
    InspectorButtonComponent* getInspectorButton() const;
    // Held as plain components so that this header needs none of theirs.
    std::unique_ptr<juce::Component> paletteTargetAid, inspectorButtonAid, circleMenuAid;

    // ---- cord making, cord handles and the cord deleter (cord_editing.*,
    // cord_handles.*) ----
    CordEditState cordEdit;
    // The cord gestures change the gesture state too.
    CanvasGesture& gestureState() { return gesture_; }

    // ---- box text editing (canvas_text_editing.cpp) ----
    // The box whose text is being edited here, or none; at most one a window.
    BoxComponent* getCurrentEditBox() const { return editBox_.getComponent(); }
    void setCurrentEditBox(BoxComponent* box);
    // Deselects everything, opens the box's text and, given text, puts it in
    // place of the old. Nothing for a box without a component here.
    void beginEditBox(t_object* box, const char* text);
    // Ends the editing; the component of the box it leaves (which may be a
    // new one made from the text), or none.
    BoxComponent* endEditBox();
    void setEditBoxCaretPosition(long position);
    void setEditBoxHighlightedRegion(long start, long end);
    // A mouse down on the canvas or on another box ends the window's editing.
    void endEditingForClickOn(BoxComponent* clicked);

private:
    juce::Component::SafePointer<BoxComponent> editBox_;
    // In a window's top-level canvas: the canvas (maybe an embedded one)
    // holding the window's edit box.
    juce::Component::SafePointer<PatcherComponent> editCanvas_;
};

// The canvas listeners every canvas starts with. Each goes with its canvas.
void patchercomponent_addstandardlisteners(PatcherComponent* canvas);

// Box text editing (canvas_text_editing.cpp): the view's edit box messages;
// a click's editing, which the debugger's trace loop holds off; Option-click
// help.
void patcherview_addtexteditingmessages(t_class* c);
bool boxcomponent_beginclickedit(BoxComponent* box);
void boxcomponent_openhelp(BoxComponent* box);

// The view's messages for the canvas's overlays (canvas_overlays.cpp).
extern "C" {
long patcherview_disableui(t_patcherview* x, long flag);
void patcherview_dragactive(t_patcherview* x, long flag);
void patcherview_fadetinge(t_patcherview* x, TingeComponent* t);
// Tinges the listed boxes (count, box atoms, action atoms or null, then the
// scroll, animate and persistent flags); the tinge when persistent.
void* patcherview_tinge(t_patcherview* x, long n, t_atom* boxes, t_atom* actions, long scroll,
                        long animate, long persistent);
}

class BoxComponent : public SelectableComponent,
                     public juce::TooltipClient,
                     public juce::FileDragAndDropTarget,
                     public DragRecipient {
public:
    BoxComponent(PatcherComponent* canvas, t_object* box);
    ~BoxComponent() override;

    void paint(juce::Graphics& g, const juce::AffineTransform& t) override;
    void paintOverChildren(juce::Graphics& g, const juce::AffineTransform& t) override;
    void getBoundsCanvasRelative(double* x, double* y, double* w, double* h) override;
    t_object* getObject() override { return box_; }
    t_symbol* getType() override { return gensym("box"); }
    // The application's drags talk to the box, in its canvas's view.
    t_object* getDragReceiver() override { return box_; }
    t_object* getDragReference() override;
    bool canSelect() override;
    juce::String getTooltip() override;
    bool hitTest(int x, int y) override;
    void resized() override;
    // Buffers the box in an image when it asks to be and the image is no
    // larger than the screens; the image counts in the budget all cached
    // box images share (box_image_cache.h).
    void updateBuffering();
    // Drops the buffered image, to be made again at the next paint.
    void dropBufferedImage();
    // Whether the component has still to take the rect its box was given
    // during a paint.
    bool boundsPending() const { return laterBounds_.isUpdatePending(); }
    // Held while the component or its buffered image paints: a change of
    // the box's rect meanwhile (its first paint fits the box to its text)
    // reaches the component once the paint is over, since resizing may free
    // the image the toolkit is painting through.
    class Painting {
    public:
        explicit Painting(BoxComponent& b) : box_(b) { box_.painting_++; }
        ~Painting() { box_.painting_--; }
        Painting(const Painting&) = delete;
        Painting& operator=(const Painting&) = delete;

    private:
        BoxComponent& box_;
    };

    // Mouse, keys and focus: the canvas decides, the object hears.
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override;
    bool keyPressed(const juce::KeyPress& key) override;
    bool keyStateChanged(bool isKeyDown) override;
    void focusLost(FocusChangeType cause) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    bool keyPressedFilter(juce::KeyPress& key);
    // The point of a mouse message: canvas units from the box's top-left.
    t_pt messagePoint(const juce::MouseEvent& e);
    long sendMouseMessage(const juce::MouseEvent& e, t_symbol* selector);
    bool mouseDownSent() const { return mouseDownSent_; }
    static double getMargin();
    // The box's listener and movement watcher, made once it is on its canvas.
    void attachEventCompanions();
    // Tells the object its box moved on screen, when it asks to know.
    void notify_screenrect();
    juce::Component* getCapturedChild() const { return captured_.getComponent(); }

    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragMove(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;
    bool fileDropHighlight = false;

    void notify_locked(bool locked);
    void notify_canhilite(bool locked);
    void notify_rect() { placeFromBox(); }
    void notify_presentation_rect();
    void notify_presentation();
    void repaintCanvasInset(double inset);

    t_object* getLayer(t_symbol* name, bool create);
    long removeLayer(t_symbol* name);
    long invalidateLayer(t_symbol* name);
    void invalidateAllLayers();
    void invalidateFrame();

    // Text settings of the box, passed to its text field component
    // (box_component.cpp); nothing when the box has none.
    void notify_textmargins();
    void notify_editonclick();
    void notify_wantstab();
    void notify_wantsreturn();
    void notify_autoscroll();
    void notify_useellipsis();
    void notify_wordwrap();
    void notify_readonly();
    void notify_textcolor();
    void notify_textchanged();
    TextfieldComponent* getTextfieldComponent() const { return textfield_; }
    // Milliseconds the object asks its hint to wait; 0 leaves the tooltip
    // window's own delay.
    int getDelayBeforeTipAppears();
    juce::MouseCursor getMouseCursor() override;
    void moved() override;
    void showAnnotation();
    // The one caption bubble shared by every box: shown below the rectangle
    // (x, y, width, height) from this component's top-left on screen; 0 for
    // a size stands for the component's own.
    void showCaption(const juce::String& text, int x, int y, int width, int height);
    static void hideCaption();
    static ToolbarCaptionComponent* currentCaption();
    void clearAnnotation();
    bool annotationShown() const { return annotationShown_; }
    long help() { return 0; }

    void setContainedComponent(juce::Component* c);
    juce::Component* getContainedComponent() const { return contained_.get(); }

    static void setSpecialHitTestMode(bool on) { s_specialHitTestMode = on; }
    static bool s_specialHitTestMode;
    // Box components ask the canvas before handing a mouse event on.
    PatcherComponent* canvas() const { return canvas_; }
    t_jbox* box() const { return reinterpret_cast<t_jbox*>(box_); }

private:
    struct FrameCache {
        t_jrgba color{0, 0, 0, 0};
        float width = -1;
        float corner = -1;
    };
    void paintFrame(t_jgraphics* g, const t_jboxdrawparams& params, double width, double height);
    void invalidateBGIfChanged(const t_jboxdrawparams& params);
    void invalidateFrameIfChanged(const t_jboxdrawparams& params);
    void applyTextInfo();
    void paintClipped(juce::Graphics& gr, t_jgraphics* g, method m);
    t_jgraphics* makeContext(juce::Graphics& g, const juce::AffineTransform& t, double grow,
                             double* u);

    void placeContained();
    // The bounds from the box's rect now, or once the paint under way is over.
    void placeFromBox();

    // Places the component from its box's rect when its message comes.
    struct LaterBounds : juce::AsyncUpdater {
        explicit LaterBounds(BoxComponent& b) : owner(b) {}
        void handleAsyncUpdate() override { owner.updateComponentBounds(); }
        BoxComponent& owner;
    };

    PatcherComponent* canvas_;
    t_object* box_;
    TextfieldComponent* textfield_ = nullptr;  // a child, deleted with the others
    bool annotationShown_ = false;
    std::unique_ptr<juce::Component> contained_;
    bool containedClicks_ = true, containedChildClicks_ = true;
    std::map<t_symbol*, t_object*> layers_;
    FrameCache bgCache_, frameCache_;
    t_jpath* selectionPath_ = nullptr;
    double selectionKey_[4] = {-1, -1, -1, -1};
    // Gesture state of the object's own mouse handling.
    bool mouseDownSent_ = false;
    bool focusTold_ = false;
    juce::Point<int> downScreen_;
    juce::MouseCursor savedCursor_;
    juce::MouseCursor childCursor_;
    SafePointer<juce::Component> captured_;
    std::unique_ptr<juce::MouseListener> mouseListener_;
    std::unique_ptr<juce::ComponentMovementWatcher> movementWatcher_;
    int painting_ = 0;
    LaterBounds laterBounds_{*this};
    void focusGainedHandling();
    void focusLostHandling();

public:
    // ---- box text editing (canvas_text_editing.cpp) ----
    // Opens the text for editing, typing `key` into it when given; false
    // when the box has no text to edit here.
    bool beginEdit(const juce::KeyPress* key = nullptr);
    void endEdit();
    // Offers completions for the text being edited now (unlocked only).
    void showAutocompletion();
    // The object hears the text as it is typed; box text is fitted to it.
    void textfieldComponentNotifyTextChanged(const char* text);
    void textfieldComponentNotifyTextChangedFromMenuCommand();
};

// The side of the square a cord must touch to be hit, in pixels.
int patchline_tolerance(double zoom);

class PatchlineComponent : public SelectableComponent, public juce::ChangeBroadcaster {
public:
    PatchlineComponent(PatcherComponent* canvas, t_object* line);
    ~PatchlineComponent() override;
    void paint(juce::Graphics& g, const juce::AffineTransform& t) override;
    void getBoundsCanvasRelative(double* x, double* y, double* w, double* h) override;
    t_object* getObject() override { return line_; }
    t_symbol* getType() override { return gensym("patchline"); }
    bool hitTest(int x, int y, long* segment);
    using juce::Component::hitTest;
    bool intersects(juce::Rectangle<int> r, long* segment);
    void getLongestSegmentCanvasRelative(double* x1, double* y1, double* x2, double* y2);
    void setMouseIsOver(bool over);
    bool getMouseIsOver() const { return mouseOver_; }
    void noShadow() { setComponentEffect(nullptr); }
    void notify_linechanged();
    // The cord's badge and message animation are not built.
    void updateBadge() {}

private:
    PatcherComponent* canvas_;
    t_object* line_;
    bool mouseOver_ = false;
    std::unique_ptr<juce::DropShadowEffect> shadow_;
};
