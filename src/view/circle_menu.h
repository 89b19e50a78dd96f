// circle_menu.h: the ring of six coloured segments at a box's left edge in
// an unlocked view. Each segment stands for one menu of the box's bar in the
// interface definition; hovering one names it in a caption under the ring,
// clicking opens it as a pop-up beside the segment, and the commands of its
// items run with the box as their subject.
//
// A command with an enumeration selector lists items the view gives: the
// view is sent that selector with (box, long* count, t_symbol*** names,
// t_jsurface*** images, void** data, long* keeps). Each name is an item ("-"
// a separator, a leading "!" a check mark), an image may stand beside it
// (the images array may stay null), and `data` goes back to the view with
// the chosen item. Unless the view sets `keeps`, the menu frees the two
// arrays (sysmem_freeptr) and destroys the images; it frees `data`
// (sysmem_freeptr) when the pop-up closes.
#pragma once

#include <map>

#include "kiv/jdesktopui.h"
#include "kiv/jpopupmenu.h"
#include "view/patcher_component.h"

struct t_jmenubar;
struct t_jmenu;
struct t_jmenuitem;
struct t_jcommand;

class CircleMenuComponent : public ZoomableComponent,
                            private juce::ComponentListener,
                            private ViewTimer {
public:
    explicit CircleMenuComponent(BoxComponent* box);
    ~CircleMenuComponent() override;

    // Whether the canvas point lies on the box's button strip, where the
    // ring is offered.
    static bool isPointOverButton(BoxComponent* box, double x, double y);
    // Six pie segments in the logo colours, 20 % darker when asked.
    static void paintLogoCircle(juce::Graphics& g, float size, bool darker);
    // The segment under a point of a ring of that size, in its pixels.
    static int segmentAt(double x, double y, double width, double height);
    // A point on the ring's outer edge: segment and fraction across it.
    static juce::Point<double> getEdgePoint(int segment, double fraction, double width,
                                            double height);
    // Where a pop-up of size (w, h) for the segment goes, its anchor the
    // middle of the segment's outer arc, kept 5 pixels inside the display;
    // `movePointer` says the pointer must follow it onto the pop-up.
    struct Placement {
        int x = 0, y = 0;
        bool movePointer = false;
    };
    static Placement placePopup(int segment, juce::Rectangle<int> ring, juce::Point<int> anchor,
                                int w, int h, juce::Rectangle<int> display);
    static juce::Colour segmentColour(int segment);

    int getDiameter() const;
    int getThickness() const;
    // The canvas removes the ring only while no pop-up of it is open.
    bool canDelete() const { return depth == 0; }
    BoxComponent* getBox() const { return box_.getComponent(); }

    void getBoundsCanvasRelative(double* x, double* y, double* w, double* h) override;
    void paint(juce::Graphics& g) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    // The pop-up of the highlighted segment, or null: none without a bar,
    // a menu or an item, or for a menu named `emptymenu`.
    t_jpopupmenu* makePopup();
    // Runs the chosen item's command with the box as its subject.
    void popupAction(int id);
    // One step of following the mouse while a pop-up is open.
    void track();
    // Draws the caption into the caption window's context.
    void paintCaption(t_jgraphics* g);
    juce::String captionTitle() const;
    // The caption window, made on first use; null before.
    t_jdesktopui* getCaption() const { return caption_; }
    // The second desktop window, made with the caption; it paints nothing.
    t_jdesktopui* getSecondWindow() const { return second_; }
    // One step of the pop-up's item highlight: an id of 0 for none.
    void itemHighlight(int id, int f1, int f2, int f3, void* component);
    bool isCaptionVisible() const { return captionShown_; }

    int highlighted = -1;
    bool hover = false;
    bool mouseInside = false;
    int depth = 0;
    bool switching = false;
    Placement popupPlace;
    int popupWidth = 0, popupHeight = 0;

private:
    void componentMovedOrResized(juce::Component& c, bool moved, bool resized) override;
    void timerCallback() override { track(); }
    void handleMove(juce::Point<int> p, bool leftButton);
    void segmentAction(bool openPopup);
    void showPopup(t_jpopupmenu* popup);
    void hideCaption();
    void makeWindows(juce::Rectangle<int> ring);
    t_jmenu* menuOf(int segment) const;
    t_jmenuitem* itemOf(int id) const;
    int addEnumeratedItems(t_jpopupmenu* p, t_jmenuitem* item, t_object* view, t_object* boxobj);
    void freeEnumerations();
    static void itemHighlighted(void* data, const char* text, int id, int, int, int, void*);

    juce::Component::SafePointer<BoxComponent> box_;
    PatcherComponent* canvas_;
    t_jmenubar* bar_ = nullptr;
    t_object* captionOwner_ = nullptr;
    t_jdesktopui* caption_ = nullptr;
    t_object* secondOwner_ = nullptr;
    t_jdesktopui* second_ = nullptr;
    bool captionShown_ = false;
    t_object* trackedView_ = nullptr;
    t_jpopupmenu* popup_ = nullptr;
    // The texts of the items added, by id: the pop-up's own are not read back.
    std::map<int, juce::String> itemTexts_;
    // The enumerator data of each enumerating command of the open pop-up.
    std::map<t_jcommand*, void*> enumData_;
    // The enumerated item the view was last told of, 0 for none.
    int trackedItem_ = 0;
    t_jcommand* trackedCommand_ = nullptr;
    juce::Path arcs_[6];
    int arcsWidth_ = -1, arcsHeight_ = -1;
};

// The circle menu's part in the canvas's mouse move over a box: shows the
// ring (or the inspector button) while the pointer is over the box's
// button strip and removes it otherwise; whether one is kept.
bool circlemenu_offer(PatcherComponent* canvas, BoxComponent* box, long code,
                      const juce::MouseEvent& e);
// Removes the inspector button, and the ring unless its pop-up is open.
void circlemenu_removeaids(PatcherComponent* canvas);
