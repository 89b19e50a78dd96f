// signal_probe.h: with probing on, resting the pointer on a signal cord
// shows its current value and a level meter in a bubble.
#pragma once

#include "view/bubble_message.h"
#include "view/patcher_component.h"

// Segments lit for a level: one per 3 dB below full scale, 0 .. segments.
int signalprobe_litsegments(double level, int segments);
// The value to show and the meter's level from what the cord answered.
void signalprobe_readvalue(long count, const t_atom* atoms, juce::String& text, double& level);

class SignalBubbleMessageComponent : public MyBubbleMessageComponent {
public:
    void paintExtraContent(juce::Graphics& g) override;
    double level = 0;
    int segments = 12;
};

class SignalProbePatcherComponentListener : public PatcherComponentListener, public ViewTimer {
public:
    explicit SignalProbePatcherComponentListener(PatcherComponent*) {}
    ~SignalProbePatcherComponentListener() override;

    void mouseEnterLine(PatcherComponent* canvas) override;
    void mouseEnterLineLocked(PatcherComponent* canvas) override { mouseEnterLine(canvas); }
    void mouseExitLine(PatcherComponent* canvas) override;
    void mouseExitLineLocked(PatcherComponent* canvas) override { mouseExitLine(canvas); }
    void freeingLine(PatcherComponent* canvas, PatchlineComponent* line) override;
    void freeingPatcherComponent(PatcherComponent*) override { delete this; }
    void timerCallback() override;

    // Probes the cord shown by `cordComponent` (object `cord`) with the
    // pointer at `screen`: what entering a cord does once the canvas knows
    // which cord is under the pointer.
    void probe(juce::Component* cordComponent, t_object* cord, bool signal,
               juce::Point<int> screen);
    void getProbeValue(juce::String& text, double& level);

    SignalBubbleMessageComponent* getBubble() const { return bubble.getComponent(); }
    juce::Component* getProbedCord() const { return probedCord; }

    // The canvas's cord under the pointer, supplied by the canvas's mouse
    // routing; without it entering a cord probes nothing.
    static PatchlineComponent* (*s_mouseNearLine)(PatcherComponent* canvas);

private:
    void stop();
    juce::Component::SafePointer<SignalBubbleMessageComponent> bubble;
    juce::Component* probedCord = nullptr;
    t_object* cordObject_ = nullptr;
};

// Makes the canvas's probe listener and registers it; the listener deletes
// itself with the canvas.
void signalprobe_attach(PatcherComponent* canvas);
// Whether probing is switched on (the "probeenable" preference).
bool signalprobe_enabled();
// Test only: 0 or 1 stand for the preference, -1 follows it again. No
// message, attribute or file reaches this.
void signalprobe_test_setenabled(long on);
