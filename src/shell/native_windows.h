// native_windows.h: what the system adds to JUCE on the side of native
// windows under X11: floating and HUD panels, the modified mark, the
// maximised state, lowering behind all windows, transparency to clicks, the
// display scale and snapshots at a scale.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kivtk {

// A floating (or HUD) window is a utility window kept above the others;
// set before the window is first mapped.
void setFloatingStyle(juce::ComponentPeer* peer, bool floating);
// The unsaved-changes mark: "*" before the title.
void setModified(juce::ComponentPeer* peer, bool modified);
bool isModified(juce::ComponentPeer* peer);
// The title with the mark the peer carries.
void setTitleWithMark(juce::ComponentPeer* peer, const juce::String& title);
void toBack(juce::ComponentPeer* peer);
// Every size hint the toolkit writes states the gravity below (installed
// once, beside the event tap).
void stateGravityInHints();
// Asks the window manager to map the window where it is. JUCE writes the
// size limits over the position hint whenever the window is configured, and
// a window mapped without one is placed by the manager instead. With
// clientArea the manager puts the window's client area at that place (static
// gravity), so a window shown for the first time opens exactly where the
// toolkit holds it, and keeps doing so until the manager has framed it;
// otherwise the frame's corner goes there, as for every move the toolkit asks
// once it knows the frame.
void keepPositionOnMap(juce::ComponentPeer* peer, juce::Rectangle<int> bounds,
                       bool clientArea = false);
// Asks, once the window's map has been requested, for its position again.
// The hint alone can lose: a configure event the toolkit handles between the
// map and the manager's reading of it writes the hint over, and the manager
// then places the window by its own rules. The manager takes requests in the
// order they were made, so this one reaches it after the map.
void askPositionAfterMap(juce::ComponentPeer* peer, juce::Point<int> position);
// Positions are the frame's corner again from here on (the window is hidden,
// or goes away).
void placeByFrameFromNowOn(juce::ComponentPeer* peer);
// Openbox lets a window go where its last move asked, read by the gravity
// of that request: asked now for the frame's corner (the window staying
// where it is), it lets the window go there, and a window shown again with
// the toolkit's frame is framed there, its content back in place.
void releaseAtFrameCorner(juce::ComponentPeer* peer, juce::Point<int> position);
// Whether the window waits for its manager to frame it at its client area.
bool isPlacedByClientArea(juce::ComponentPeer* peer);
// Called for every event before the toolkit handles it (type, window, and the
// new parent of a reparenting or the atom of a property change): the event
// from which the toolkit learns a window's frame turns its positions back
// into the frame's corner first, as the toolkit then asks for them.
void noteWindowEvent(int type, unsigned long window, unsigned long detail);
// Whether the window manager has shown the window (it is viewable).
bool isShown(juce::ComponentPeer* peer);
void setWindowIsTransparentToHitTest(juce::ComponentPeer* peer, bool transparent);
bool isWindowTransparentToHitTest(juce::ComponentPeer* peer);
// Tells the window manager of the maximised state.
void setPeerMaximised(juce::ComponentPeer* peer, bool maximised);
// The menu bar a window shows at its top on Linux, where there is no global
// bar, adds to the window: what the system calls the window's rectangle is
// the area below it. The bar's height (0 without one), that area in screen
// coordinates, and the peer bounds that give that area.
int menuBarHeight(const juce::Component& window);
juce::Rectangle<int> areaBelowMenuBar(juce::ComponentPeer* peer);
juce::Rectangle<int> boundsAroundAreaBelowMenuBar(juce::ComponentPeer* peer,
                                                  juce::Rectangle<int> area);
// The X window of a peer, 0 without one.
unsigned long nativeWindow(juce::ComponentPeer* peer);
// The frame the window manager put around the window; empty before mapping.
juce::BorderSize<int> frameOf(juce::ComponentPeer* peer);

float getDisplayDeviceScaleFactor(juce::ComponentPeer* peer);
float getDisplayScaleFactor(juce::Component& c);
// The area (cut to the component when asked) painted into a new image whose
// sides are the area's sides, at least 1 each, times the scale, truncated.
juce::Image createComponentSnapshot(juce::Component& c, juce::Rectangle<int> area,
                                    bool clipToBounds, float scale);

// The stacking order of the window manager, bottom first: its
// _NET_CLIENT_LIST_STACKING, else JUCE's order of desktop components.
juce::Array<unsigned long> stackingOrder();

}  // namespace kivtk
