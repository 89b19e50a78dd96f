// canvas_drops.h: what the canvas does with drops: files dragged from the
// desktop go to its view as messages, items of the application's drags go
// to its patcher, and boxes moved over boxes that would take them get
// badges. The canvas's toolkit callbacks call these.
#pragma once

#include "view/drag_recipient.h"
#include "view/patcher_component.h"

// Sends a file-drag message (isinterestedinfiledrag, dragenter, dragmove,
// dragexit, catchels) to the view's method of that name with the count, one
// symbol per path and the point; true when it answered non-zero.
bool canvasdrops_send(t_object* view, t_symbol* selector, const juce::StringArray& files, int x,
                      int y);
// The canvas's file-drag callbacks. Exit and "interested" take the pointer
// from the desktop; a drop is always followed by the exit.
bool canvasdrops_isinterested(PatcherComponent* canvas, const juce::StringArray& files);
void canvasdrops_enter(PatcherComponent* canvas, const juce::StringArray& files, int x, int y);
void canvasdrops_move(PatcherComponent* canvas, const juce::StringArray& files, int x, int y);
void canvasdrops_exit(PatcherComponent* canvas, const juce::StringArray& files);
void canvasdrops_dropped(PatcherComponent* canvas, const juce::StringArray& files, int x, int y);
// The drop as above, for a given view and the component the exit's pointer
// is read against.
void canvasdrops_droppedto(t_object* view, juce::Component* canvas,
                           const juce::StringArray& files, int x, int y);

// An item of the application's drags dropped at (x, y) of the canvas:
// told its desktop point, then dropped at canvas coordinates.
void canvasdrops_itemdropped(PatcherComponent* canvas, DragRecipient* recipient,
                             const juce::DragAndDropTarget::SourceDetails& details);

// Renews the badges of a move or size step over the current boxes of the
// operation; `finishing` at its end removes them all. Nothing while no such
// operation runs (unless finishing).
void canvasdrops_updatefeedback(PatcherComponent* canvas, const std::vector<t_object*>& current,
                                bool operationRunning, bool finishing);
// The boxes that carry a badge because a moved box accepts them.
const std::vector<t_object*>& canvasdrops_hitlist();
