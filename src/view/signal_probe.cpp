// signal_probe.cpp: the probe bubble of signal cords. The cord answers the
// probe messages; this keeps the bubble, its meter and the 100 ms refresh.

#include "view/signal_probe.h"

#include <cmath>
#include <cstdio>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/jpatchline.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "toolkit/utf8_text.h"

namespace {

// Ticks since the text was last renewed, one count for all canvases.
int s_ticks = 0;

// Room for one answer. The count goes in as this capacity and is read afterwards as the number of
// atoms filled.
const long kProbeAtoms = 16;

long s_enabled_override = -1;

}  // namespace

PatchlineComponent* (*SignalProbePatcherComponentListener::s_mouseNearLine)(PatcherComponent*) =
    nullptr;

int signalprobe_litsegments(double level, int segments)
{
    // The floor of 0.000001, or -120 dB, keeps a level of 0 out of the logarithm.
    double db = 20.0 * std::log10(std::max(level, 0.000001));
    // With 12 segments, level 1 gives 13, limited to 12; level 0.5, about -6.02 dB, gives floor(13
    // - 2.007) = 10; silence gives -27, limited to 0.
    int lit = (int)std::floor(segments + 0.5 + db / 3.0 + 0.5);
    return juce::jlimit(0, segments, lit);
}

void signalprobe_readvalue(long count, const t_atom* atoms, juce::String& text, double& level)
{
    text = {};
    level = 0;
    // A numeric first atom is shown alone, 0.5 as "0.5000". Otherwise the whole list becomes text,
    // cut to 64 characters.
    if (count >= 1 && atoms &&
        (atom_gettype(atoms) == A_LONG || atom_gettype(atoms) == A_FLOAT)) {
        char buf[64];
        snprintf(buf, sizeof buf, "%.4f", (double)atom_getfloat(atoms));
        text = buf;
    } else if (count >= 1 && atoms) {
        long size = 0;
        char* out = nullptr;
        if (!atom_gettext(count, const_cast<t_atom*>(atoms), &size, &out, 0) && out) {
            juce::String all = utf8_string(out);
            text = all.substring(0, 64);
        }
        if (out)
            sysmem_freeptr(out);
    }
    // The level counts only as a float in the second atom; with another type there the meter stays
    // at 0.
    if (count >= 2 && atoms && atom_gettype(atoms + 1) == A_FLOAT)
        level = atom_getfloat(atoms + 1);
}

void signalprobe_test_setenabled(long on) { s_enabled_override = on; }

bool signalprobe_enabled()
{
    if (s_enabled_override >= 0)
        return s_enabled_override != 0;
    return preferences_getlong("probeenable") != 0;
}

void SignalBubbleMessageComponent::paintExtraContent(juce::Graphics& g)
{
    int W = getContentArea().getWidth();
    int tw = 0, T = 0;
    getContentSize(tw, T);
    int lit = signalprobe_litsegments(level, segments);
    // One slot more than there are segments, for the overload mark, with 7 pixels free on each
    // side. A content width of 144 gives (144 - 14) / 13 = 10 per slot; the integer division
    // leaves a remainder at the right.
    int f = (W - 14) / (segments + 1);
    auto at = [&](int i) {
        return juce::Rectangle<int>((int)std::lround(i * (double)f) + 7, T + 7,
                                    (int)std::lround(f - 1.0), 5)
            .translated(getContentArea().getX(), getContentArea().getY());
    };
    for (int i = 0; i < lit; i++) {
        // Of 12 segments, 0 to 5 are green, 6 to 8 yellow and 9 to 11 orange.
        if (i >= segments - 3)
            g.setColour(juce::Colour(255, 153, 0));
        else if (i >= segments - 6)
            g.setColour(juce::Colour(214, 214, 0));
        else
            g.setColour(juce::Colour(0, 153, 0));
        g.fillRect(at(i));
    }
    // Full scale or above also lights the extra slot, which the lit count can't reach.
    if (level >= 1) {
        g.setColour(juce::Colour(255, 0, 0));
        g.fillRect(at(segments));
    }
}

SignalProbePatcherComponentListener::~SignalProbePatcherComponentListener()
{
    // The timer stops first, so no tick follows while the bubble goes.
    stopTimer();
    if (auto* b = bubble.getComponent())
        delete b;
}

void SignalProbePatcherComponentListener::mouseEnterLine(PatcherComponent* canvas)
{
    PatchlineComponent* line = s_mouseNearLine ? s_mouseNearLine(canvas) : nullptr;
    if (!line || !line->getObject())
        return;
    probe(line, line->getObject(),
          jpatchline_istype((struct _jpatchline*)line->getObject(), gensym("signal")) != 0,
          juce::Desktop::getMousePosition());
}

void SignalProbePatcherComponentListener::probe(juce::Component* cordComponent, t_object* cord,
                                                bool signal, juce::Point<int> screen)
{
    if (!cord || !signalprobe_enabled())
        return;
    // Preset to -1, so a cord that doesn't fill it in counts as not probed.
    long number = -1;
    object_method(cord, gensym("startprobe"), &number);
    if (number == -1)
        return;
    t_atom atoms[kProbeAtoms];
    long count = kProbeAtoms;
    object_method(cord, gensym("getprobevalue"), (void*)(t_ptr_int)number, &count, atoms);
    // A probe that shows nothing is ended here: nobody else knows it runs.
    if (count <= 0 || !signal) {
        object_method(cord, gensym("endprobe"));
        return;
    }
    // Ends the previous probe, so there is one cord, one bubble and one timer at a time. A cord
    // turned down above leaves the earlier probe running.
    stop();
    probedCord = cordComponent;
    cordObject_ = cord;
    juce::String text;
    double level = 0;
    signalprobe_readvalue(count, atoms, text, level);
    auto* b = new SignalBubbleMessageComponent();
    b->setFadeTimes(250, 250);
    b->setRound(8);
    b->setMargins(12, 8, 10);
    b->setMinimumWidth(53);
    b->level = level;
    b->addToDesktop(juce::ComponentPeer::windowIsTemporary |
                    juce::ComponentPeer::windowIgnoresMouseClicks |
                    juce::ComponentPeer::windowIgnoresKeyPresses);
    bubble = b;
    // The bubble is placed against a 32 by 32 square centred on the pointer.
    b->showAt(screen.x, screen.y, juce::Rectangle<int>(32, 32).withCentre(screen), text);
    s_ticks = 0;
    startTimer(100);
}

void SignalProbePatcherComponentListener::stop()
{
    // Harmless when nothing is probed. The cord is told before its pointer is cleared, as the
    // message needs it.
    stopTimer();
    if (cordObject_)
        object_method(cordObject_, gensym("endprobe"));
    if (auto* b = bubble.getComponent())
        b->deleteMe();
    bubble = nullptr;
    probedCord = nullptr;
    cordObject_ = nullptr;
}

void SignalProbePatcherComponentListener::mouseExitLine(PatcherComponent*) { stop(); }

void SignalProbePatcherComponentListener::freeingLine(PatcherComponent*, PatchlineComponent* line)
{
    // Drops the pointers to a cord that is going away, so the timer doesn't ask it for another
    // value. Other cords leave the probe alone.
    if (line && (juce::Component*)line == probedCord)
        stop();
}

void SignalProbePatcherComponentListener::getProbeValue(juce::String& text, double& level)
{
    text = {};
    level = 0;
    if (!cordObject_)
        return;
    t_atom atoms[kProbeAtoms];
    long count = kProbeAtoms;
    object_method(cordObject_, gensym("getprobevalue"), (void*)0, &count, atoms);
    signalprobe_readvalue(count, atoms, text, level);
}

void SignalProbePatcherComponentListener::timerCallback()
{
    juce::String text;
    double level = 0;
    getProbeValue(text, level);
    auto* b = bubble.getComponent();
    if (!b)
        return;
    // The text changes on every third tick, about every 300 ms, so that it can be read; the meter
    // follows every 100 ms.
    if (++s_ticks > 2) {
        b->setText(text);
        s_ticks = 0;
    }
    b->level = level;
    b->repaint();
}

void signalprobe_attach(PatcherComponent* canvas)
{
    if (canvas)
        canvas->addPatcherComponentListener(new SignalProbePatcherComponentListener(canvas));
}
