// audio_plugins_internal.h: the record of "jpluginwrapper", shared by the
// host wrapper (audio_plugins.cpp) and its editor window
// (audio_plugin_editor.cpp).
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/hashtab.h"
#include "params/audio_glue.h"

class PluginWindow;
class WrapperInterface;
struct PresetFormat;

extern "C" {
typedef struct _jpluginwrapper t_jpluginwrapper;
}

extern "C" {

struct _jpluginwrapper {
    t_object ob;
    t_symbol* formatname;
    juce::AudioPluginFormat* format;
    t_object* owner;
    std::atomic<juce::AudioPluginInstance*> instance;
    WrapperInterface* listener;
    t_symbol* title;
    PluginWindow* window;
    juce::AudioProcessorEditor* editor;
    char dirty;
    char acceptsmidi, producesmidi, haseditor, issynth, savesuserpresets;
    char listwindow;
    t_atom_long parametercount, programcount, presetcount;
    t_atom_long uniqueid;
    t_atom_long initialdelay, numinputs, numoutputs;
    double windowrect[4];
    t_hashtab* idtab;
    const PresetFormat* preset;
    std::atomic<bool> inperform;
    // Made by setsamplerateandvectorsize, for perform.
    long blocksize;
    juce::AudioBuffer<float>* buffer;
    juce::AudioBuffer<float>* silence;  // channels lent for those the caller lacks
    std::vector<float*>* lanes;
    juce::MidiBuffer* midi;
};

}  // extern "C"

extern "C" {

// The editor's part of the class: its methods and the windowrect attribute.
void jpluginwrapper_editor_methods(t_class* c);
// Closes the editor window, if one is open.
void pluginwindow_close(t_jpluginwrapper* x);

}  // extern "C"
