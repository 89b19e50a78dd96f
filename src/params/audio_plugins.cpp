// audio_plugins.cpp: the "jpluginwrapper" class, through which outside
// objects host one plug-in with the toolkit's hosting classes: audio and
// MIDI blocks, parameters, programs, preset files, a play head fed by the
// owner's time record, and the plug-in's editor in a window of its own.
//
// On Linux the toolkit hosts VST3 only; "VST" and "VST3" name it. The format
// manager is made on first use, so start-up never scans plug-in folders.
//
// Threads: perform runs on the owner's audio thread and neither locks nor
// allocates here (its buffers are made by setsamplerateandvectorsize); every
// other method runs on the main thread.

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "app/prefs_internal.h"
#include "kiv/kernel.h"
#include "kiv/attr_access.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/fileops.h"
#include "kiv/hashtab.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/registry.h"
#include "kiv/sysfile.h"
#include "kiv/translation.h"
#include "params/audio_glue.h"
#include "params/audio_plugins_internal.h"

// One per known plug-in format.
struct PresetFormat {
    const char* name;
    // Set when the format has a file type for whole banks besides the one for programs;
    // presetfiletypes then reports two types instead of one.
    bool banks;
    const char* bankext;
    const char* programext;
    t_fourcc banktype;
    t_fourcc programtype;
};

namespace {


// find refers to the VST row as entry 0, so it has to stay first.
const PresetFormat kPresetFormats[] = {
    {"VST", true, "fxb", "fxp", KIV_FOURCC('A', 'F', 'x', 'B'), KIV_FOURCC('A', 'F', 'x', 'P')},
    {"AudioUnit", false, "", "aupreset", 0, KIV_FOURCC('A', 'U', 'p', 's')},
};

// The format the name gives (case ignored): "VST" and "VST3" both the
// toolkit's VST3 format, with the VST preset record.
struct PluginFormats {
    // One manager for both finding a format and making instances from it.
    juce::AudioPluginFormatManager manager;
    PluginFormats() { manager.addDefaultFormats(); }

    juce::AudioPluginFormat* find(const char* name, const PresetFormat** preset)
    {
        juce::String n(name);
        // Both names lead to the VST3 format. For other names, or when the toolkit was built
        // without VST3, the result is null and *preset is left as it was.
        if (n.equalsIgnoreCase("VST") || n.equalsIgnoreCase("VST3")) {
            for (auto* f : manager.getFormats())
                if (f->getName().equalsIgnoreCase("VST3")) {
                    *preset = &kPresetFormats[0];
                    return f;
                }
        }
        return nullptr;
    }
};

PluginFormats& plugin_formats()
{
    // Not deleted, because wrappers keep pointers to its formats in x->format.
    static PluginFormats* formats = new PluginFormats;
    return *formats;
}

}  // namespace

// The instance's listener and play head, for the owner.
class WrapperInterface : public juce::AudioProcessorListener, public juce::AudioPlayHead {
public:
    // The owner is borrowed and may be null; the methods then do nothing or report no position.
    explicit WrapperInterface(t_object* owner) : owner_(owner) {}
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override;
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    juce::Optional<PositionInfo> getPosition() const override;

private:
    t_object* owner_;
};


namespace {

t_class* s_plugin_class;

}  // namespace

void WrapperInterface::audioProcessorParameterChanged(juce::AudioProcessor*, int index,
                                                      float value)
{
    // Passes a change on to the owner's "parameterchanged" method if it has one. Values set
    // through jpluginwrapper_setparameter come back this way too, so an owner hears its own
    // changes.
    if (!owner_)
        return;
    // The untyped method is cast to the exact signature it is called with. The owner's function
    // must take a real float, not a double.
    if (method m = zgetfn(owner_, gensym("parameterchanged")))
        ((void (*)(t_object*, long, float))(void (*)(void))m)(owner_, (long)index, value);
}

// The owner's time record, at the byte positions it is read at.
constexpr int kTimePosition = 24, kTimeNumerator = 32, kTimeDenominator = 40, kTimeBarOffset = 72,
              kTimeFlags = 96, kTimeTempo = 120;
// Bits saying which fields of the record hold good: flags of 26 (16 + 8 + 2) mean playing, with
// tempo and position but no time signature.
constexpr int kTimePositionValid = 2, kTimeSignatureValid = 4, kTimeTempoValid = 8,
              kTimePlaying = 16;

// Asks the owner for its time record and turns it into JUCE's form. Without an owner, a
// "timeupdate" method or a record the result is empty, which tells the plug-in that no position is
// known.
juce::Optional<juce::AudioPlayHead::PositionInfo> WrapperInterface::getPosition() const
{
    if (!owner_)
        return {};
    method m = zgetfn(owner_, gensym("timeupdate"));
    if (!m)
        return {};
    // The owner points this at its own record, which is read here and not freed. It must reach at
    // least 128 bytes, the end of the tempo at 120.
    const unsigned char* record = nullptr;
    ((void (*)(t_object*, const unsigned char**))(void (*)(void))m)(owner_, &record);
    if (!record)
        return {};
    // Copied bytewise, so the record needs no particular alignment.
    auto f64 = [record](int at) {
        double v;
        memcpy(&v, record + at, 8);
        return v;
    };
    auto i32 = [record](int at) {
        int32_t v;
        memcpy(&v, record + at, 4);
        return v;
    };
    const int32_t flags = i32(kTimeFlags);
    PositionInfo info;
    // The record's sample and second times are not read, so both are reported as 0; a plug-in
    // follows the beat position instead.
    info.setTimeInSamples(0);
    info.setTimeInSeconds(0.0);
    info.setEditOriginTime(0.0);
    if (flags & kTimeTempoValid)
        info.setBpm(f64(kTimeTempo));
    if (flags & kTimeSignatureValid)
        info.setTimeSignature(TimeSignature{i32(kTimeNumerator), i32(kTimeDenominator)});
    if (flags & kTimePositionValid) {
        info.setPpqPosition(f64(kTimePosition));
        // The bar offset counts back from the position: at 10.5 quarter notes with an offset of
        // 2.5 the bar began at 8.
        info.setPpqPositionOfLastBarStart(f64(kTimePosition) - f64(kTimeBarOffset));
    }
    info.setIsPlaying((flags & kTimePlaying) != 0);
    info.setIsRecording(false);
    return info;
}

namespace {

// Unused arguments stay empty strings, which printf-style formats ignore. The format may take up
// to three strings, and longer results are cut to 1023 characters.
void wrapper_error(const char* format, const char* a, const char* b = "", const char* c = "")
{
    char text[1024];
    snprintf(text, sizeof text, tr_format(format), a, b, c);
    // Posted through "%s", so a percent sign in a file name is not taken for a format.
    error("%s", text);
}

void wrapper_no_program_state(t_jpluginwrapper* x)
{
    object_error((t_object*)x, "%s: the %s plug-in format keeps no program state",
                 x->title ? x->title->name : "", x->formatname ? x->formatname->name : "");
}

// Also returns a wrapper to its unprepared state: perform tests for a null buffer and then does
// nothing. It must not run while a block does.
void wrapper_release_buffers(t_jpluginwrapper* x)
{
    delete x->buffer;
    delete x->silence;
    // Deletes the array of pointers, not the samples they point at, which belong to the caller or
    // to silence.
    delete x->lanes;
    delete x->midi;
    x->buffer = x->silence = nullptr;
    x->lanes = nullptr;
    x->midi = nullptr;
    x->blocksize = 0;
}

}  // namespace

extern "C" {

static void jpluginwrapper_free(t_jpluginwrapper* x)
{
    // Nulled before the flag is looked at, while perform raises the flag before it loads the
    // instance. So either perform sees null and leaves, or the loop below sees the flag and waits.
    juce::AudioPluginInstance* instance = x->instance.exchange(nullptr);
    // A block already running finishes before the instance goes.
    while (x->inperform.load())
        std::this_thread::yield();
    // The editor refers to the instance and has to go first.
    pluginwindow_close(x);
    if (instance) {
        // The instance holds plain pointers to the listener as its listener and play head. Both
        // are withdrawn before it is deleted, and the listener itself goes after it.
        if (x->listener)
            instance->removeListener(x->listener);
        instance->setPlayHead(nullptr);
        delete instance;
    }
    delete x->listener;
    x->listener = nullptr;
    wrapper_release_buffers(x);
    if (x->idtab)
        object_free(x->idtab);
    x->idtab = nullptr;
}

// Runs from format to file to description to instance, and allocates the object after all of these
// have succeeded. A failure on the way returns null with nothing left to undo.
t_object* jpluginwrapper_new(t_symbol* formatname, const char* filename, short folder,
                             t_object* owner, const char* identifier, t_atom_long uniqueid)
{
    jpluginwrapper_initclass();
    if (!juce::MessageManager::getInstanceWithoutCreating())
        return nullptr;  // the toolkit's hosting needs its message thread
    const PresetFormat* preset = nullptr;
    juce::AudioPluginFormat* format =
        plugin_formats().find(formatname ? formatname->name : "", &preset);
    if (!format) {
        object_error(owner, tr_format("%s: not a valid plug-in format"),
                     formatname ? formatname->name : "");
        return nullptr;
    }
    const char* fname = filename ? filename : "";
    char pathname[PATH_NAME_SIZE] = "", full[PATH_NAME_SIZE] = "";
    juce::File file;
    // Both path calls return 0 on success. If either fails, file stays the empty File, which the
    // next test reports as not found.
    if (!path_topotentialname(folder, fname, pathname, 0) &&
        !path_nameconform(pathname, full, 1, 5))
        file = juce::File(juce::String::fromUTF8(full));
    if (file == juce::File() || !file.exists()) {
        wrapper_error("%s: plugin file not found", fname);
        return nullptr;
    }
    juce::OwnedArray<juce::PluginDescription> found;
    // An identifier replaces the file's path as the thing the format looks up, and becomes the
    // title as well. The file must exist all the same.
    const bool hasid = identifier && *identifier;
    format->findAllTypesForFile(found, hasid ? juce::String::fromUTF8(identifier)
                                             : file.getFullPathName());
    if (found.isEmpty()) {
        wrapper_error("%s: no format %s exists", fname, formatname->name);
        return nullptr;
    }
    // The first plug-in is the fallback, also for a unique id that matches none. Ids are compared
    // as int with both the present and the older id of each description.
    const juce::PluginDescription* chosen = found[0];
    if (uniqueid)
        for (auto* d : found)
            if (d->uniqueId == (int)uniqueid || d->deprecatedUid == (int)uniqueid)
                chosen = d;
    juce::String message;
    // 44100 and 512 are just starting values; setsamplerateandvectorsize prepares the instance
    // with the real ones.
    std::unique_ptr<juce::AudioPluginInstance> instance =
        plugin_formats().manager.createPluginInstance(*chosen, 44100.0, 512, message);
    if (!instance) {
        wrapper_error("%s (format %s): failed to instantiate, error: %s", fname,
                      formatname->name, message.toRawUTF8());
        return nullptr;
    }
    // Until release below, the unique_ptr owns the instance, so returning here deletes it.
    auto* x = (t_jpluginwrapper*)object_alloc(s_plugin_class);
    if (!x)
        return nullptr;
    // object_alloc runs no constructors, so the atomics are built in place. The instance stays
    // null while the fields are being filled.
    new (&x->instance) std::atomic<juce::AudioPluginInstance*>(nullptr);
    new (&x->inperform) std::atomic<bool>(false);
    x->formatname = formatname;
    x->format = format;
    x->owner = owner;
    x->preset = preset;
    x->title = gensym(hasid ? identifier : fname);
    x->dirty = 0;
    x->listwindow = 1;
    // A file with several plug-ins gets a table from plug-in name to unique id, which getidtab
    // hands out so that a caller can choose one.
    if (found.size() > 1) {
        x->idtab = hashtab_new(0);
        for (auto* d : found)
            hashtab_storelong(x->idtab, gensym(d->name.toRawUTF8()), (t_atom_long)d->uniqueId);
    }
    x->listener = new WrapperInterface(owner);
    instance->addListener(x->listener);
    instance->setPlayHead(x->listener);
    // These are taken once, at creation; the attributes of the same names show them without asking
    // the instance again.
    x->producesmidi = instance->producesMidi();
    x->haseditor = instance->hasEditor();
    x->issynth = found[0]->isInstrument;
    x->parametercount = instance->getParameters().size();
    x->programcount = instance->getNumPrograms();
    x->savesuserpresets = 0;  // the toolkit's instances keep no user presets
    // Ownership passes to the wrapper, and from this store on its methods find an instance to work
    // on.
    x->instance = instance.release();
    object_register(gensym("nobox"), symbol_unique(), x);
    return (t_object*)x;
}

// Must come before the first perform, and again whenever rate or size changes. It leaves
// everything as it was for a size of 0 or less, without an instance, or when it finds a block
// running.
static void jpluginwrapper_setsamplerateandvectorsize(t_jpluginwrapper* x, long rate, long size)
{
    juce::AudioPluginInstance* in = x->instance.load();
    if (!in || size <= 0 || x->inperform.load())
        return;
    // Ends the preparation before this one, so the instance is not prepared twice in a row.
    in->releaseResources();
    in->prepareToPlay((double)rate, (int)size);
    wrapper_release_buffers(x);
    // JUCE uses one set of channels for input and output, so the larger count is enough: 2 in and
    // 6 out need 6.
    const int channels = std::max(in->getTotalNumInputChannels(), in->getTotalNumOutputChannels());
    x->buffer = new juce::AudioBuffer<float>();
    // At least one channel even for a plug-in with none, because perform takes a remainder by this
    // count.
    x->silence = new juce::AudioBuffer<float>(std::max(1, channels), (int)size);
    // Room for any caller's channels up to the toolkit's preallocated count.
    x->lanes = new std::vector<float*>((size_t)std::max(channels, 32), nullptr);
    x->midi = new juce::MidiBuffer();
    // Reserved now so that ordinary amounts of MIDI need no allocation on the audio thread.
    x->midi->ensureSize(4096);
    x->blocksize = size;
}

// Processes in place: the caller's channels hold the input and receive the output. Input events
// are copied out before midiout is written, so both arguments may be the same buffer.
static void jpluginwrapper_perform(t_jpluginwrapper* x, float** channels, long count,
                                   long frames, t_midieventbuf* midiin, t_midieventbuf* midiout)
{
    // Raised before the instance is loaded; the other order would let jpluginwrapper_free delete
    // it in between.
    x->inperform.store(true);
    juce::AudioPluginInstance* in = x->instance.load();
    // Nothing before setsamplerateandvectorsize: the instance is unprepared
    // and there are no buffers.
    if (!in || !x->buffer || !channels || count < 0 || frames <= 0) {
        // Every way out has to lower the flag, or jpluginwrapper_free would wait forever.
        x->inperform.store(false);
        return;
    }
    // The toolkit's VST3 host reads every channel of the plug-in's buses:
    // those the caller lacks are lent, silent.
    const int needed = std::max(in->getTotalNumInputChannels(), in->getTotalNumOutputChannels());
    // Covers what the caller brings and what the plug-in needs, within the prepared pointers. With
    // 2 channels given and 4 needed, 4 lanes go in, two of them lent. With 40 given and room for
    // 32, the last 8 are left alone.
    const int lanes = std::min((int)x->lanes->size(), std::max((int)count, needed));
    juce::MidiBuffer& midi = *x->midi;
    midi.clear();
    if (midiin)
        for (long i = 0; i < (long)midiin->count && i < (long)midiin->capacity; i++) {
            const unsigned char* e = midieventbuf_event(midiin, i);
            // Program change (0xC0) and channel pressure (0xD0) are two bytes long, and masking
            // with 0xE0 turns both into 0xC0. A note-on, 0x90, masks to 0x80 and takes three. All
            // events land on sample 0.
            midi.addEvent(e, (e[0] & 0xE0) == 0xC0 ? 2 : 3, 0);
        }
    // Turns true at the first event that comes out, when midiout is emptied once. Later pieces add
    // to it, and without output events it keeps its old content.
    bool out = false;
    // Longer counts than the prepared size go in pieces; events go in with
    // the first and come out of every piece.
    for (long done = 0; done < frames;) {
        // With 1000 frames and a prepared size of 512 the pieces are 512 and 488.
        const int n = (int)std::min(frames - done, x->blocksize);
        for (int c = 0; c < lanes; c++) {
            if (c < count) {
                (*x->lanes)[(size_t)c] = channels[c] + done;
            } else {
                float* lent = x->silence->getWritePointer(c % x->silence->getNumChannels());
                // Silenced again for each piece, since the plug-in may have written output into
                // the lent channel.
                std::fill(lent, lent + n, 0.0f);
                (*x->lanes)[(size_t)c] = lent;
            }
        }
        // Refers to the lanes without copying samples.
        x->buffer->setDataToReferTo(x->lanes->data(), lanes, n);
        in->processBlock(*x->buffer, midi);
        if (midiout && !midi.isEmpty()) {
            if (!out)
                midiout->count = 0;
            out = true;
            for (const auto meta : midi) {
                // A full buffer drops the remaining events.
                if (midiout->count >= midiout->capacity)
                    break;
                unsigned char* e = midieventbuf_event(midiout, (long)midiout->count++);
                // Slots have four bytes: shorter messages are padded with 0 and longer ones, such
                // as system exclusive, keep their first three bytes.
                e[0] = meta.numBytes > 0 ? meta.data[0] : 0;
                e[1] = meta.numBytes > 1 ? meta.data[1] : 0;
                e[2] = meta.numBytes > 2 ? meta.data[2] : 0;
                e[3] = 0;
            }
        }
        // Keeps this piece's events from being fed into the next one.
        midi.clear();
        done += n;
    }
    x->inperform.store(false);
}

static t_kiv_err jpluginwrapper_updatecommand(t_jpluginwrapper*, t_symbol*) { return 0; }
static void jpluginwrapper_setpower(t_jpluginwrapper*, long) {}

static void jpluginwrapper_getidtab(t_jpluginwrapper* x, t_hashtab** out)
{
    if (out)
        *out = x->idtab;
}

// The one place that checks a parameter index: null without an instance or outside 0 to count - 1.
// The callers turn null into no action, 0.0 or a null name.
static juce::AudioProcessorParameter* wrapper_parameter(t_jpluginwrapper* x, long index)
{
    juce::AudioPluginInstance* in = x->instance.load();
    if (!in || index < 0 || index >= in->getParameters().size())
        return nullptr;
    return in->getParameters()[(int)index];
}

static void jpluginwrapper_setparameter(t_jpluginwrapper* x, long index, double value)
{
    if (auto* p = wrapper_parameter(x, index))
        p->setValueNotifyingHost((float)value);
}

static void jpluginwrapper_getparameter(t_jpluginwrapper* x, long index, double* value)
{
    if (!value)
        return;
    auto* p = wrapper_parameter(x, index);
    *value = p ? (double)p->getValue() : 0.0;
}

static void jpluginwrapper_getparametername(t_jpluginwrapper* x, long index, const char** name)
{
    if (!name)
        return;
    // The text goes through gensym because the juce::String dies with this statement, while a
    // symbol's name stays valid for the caller.
    auto* p = wrapper_parameter(x, index);
    *name = p ? gensym(p->getName(256).toRawUTF8())->name : nullptr;
}

static long jpluginwrapper_getparameterindex(t_jpluginwrapper* x, t_symbol* name)
{
    juce::AudioPluginInstance* in = x->instance.load();
    if (!in || !name)
        return -1;
    const auto& params = in->getParameters();
    // An exact, case-sensitive comparison. The first of several parameters with one name wins, and
    // -1 means none.
    for (int i = 0; i < params.size(); i++)
        if (params[i]->getName(1024) == juce::String::fromUTF8(name->name))
            return i;
    return -1;
}

static void jpluginwrapper_setprogram(t_jpluginwrapper* x, long index)
{
    if (juce::AudioPluginInstance* in = x->instance.load())
        in->setCurrentProgram((int)index);
}

static void jpluginwrapper_getprogramname(t_jpluginwrapper* x, long index, const char** name)
{
    if (!name)
        return;
    juce::AudioPluginInstance* in = x->instance.load();
    *name = in ? gensym(in->getProgramName((int)index).toRawUTF8())->name : nullptr;
}

// The toolkit's VST3 instances rename no programs: say so rather than seem
// to have done it.
static void jpluginwrapper_setprogramname(t_jpluginwrapper* x, t_symbol* name)
{
    juce::AudioPluginInstance* in = x->instance.load();
    if (!in || !name)
        return;
    // Renames the current program, then reads the name back, as changeProgramName gives no result
    // to test.
    const int current = in->getCurrentProgram();
    in->changeProgramName(current, juce::String::fromUTF8(name->name));
    if (in->getProgramName(current) != juce::String::fromUTF8(name->name))
        wrapper_no_program_state(x);
}

static void jpluginwrapper_getpresetname(t_jpluginwrapper*, long, const char** name)
{
    if (name)
        *name = nullptr;  // no user presets
}

static void jpluginwrapper_setlatency(t_jpluginwrapper* x, long samples)
{
    // Changes the latency the instance reports, which the "initialdelay" attribute then shows.
    if (juce::AudioPluginInstance* in = x->instance.load())
        in->setLatencySamples((int)samples);
}

static void jpluginwrapper_savepresetfile(t_jpluginwrapper* x, const char* name, short folder,
                                          long bank)
{
    juce::AudioPluginInstance* in = x->instance.load();
    if (!in || !name)
        return;
    // A nonzero bank saves the whole state, 0 the current program alone. The state is gathered in
    // memory first, so an empty one is noticed before a file is touched.
    juce::MemoryBlock state;
    if (bank)
        in->getStateInformation(state);
    else
        in->getCurrentProgramStateInformation(state);
    if (state.isEmpty()) {
        // No bytes is no preset: writing nothing would look like success.
        wrapper_no_program_state(x);
        return;
    }
    // Written whole beside the file and renamed over it: a shorter state
    // leaves no old tail, a failed write the old file.
    if (short err = path_replacefilecontent(name, folder, (const char*)state.getData(), (long)state.getSize(),
                                            x->preset->banktype))
        object_error((t_object*)x, "%s: could not write preset file (error %d)", name, (int)err);
}

static void jpluginwrapper_loadpresetfile(t_jpluginwrapper* x, const char* name, short folder,
                                          long bank)
{
    juce::AudioPluginInstance* in = x->instance.load();
    if (!in || !name)
        return;
    t_filehandle fh = nullptr;
    if (path_opensysfile(name, folder, &fh, READ_PERM))
        return;
    long length = 0;
    sysfile_geteof(fh, &length);
    juce::MemoryBlock data((size_t)std::max(0L, length));
    // sysfile_read takes the wanted count and gives back what it read. A short read is refused
    // below, so that the plug-in is not handed part of a state.
    long count = length;
    t_kiv_err err = length > 0 ? sysfile_read(fh, &count, data.getData()) : 0;
    // Closed before the result is judged, so the early return leaves no handle open.
    sysfile_close(fh);
    if (err || count != length)
        return;
    if (bank)
        in->setStateInformation(data.getData(), (int)data.getSize());
    else
        in->setCurrentProgramStateInformation(data.getData(), (int)data.getSize());
}

// Lists the program type first and the bank type second: for VST "fxp", then "fxb", with a count
// of 2. The caller's arrays need room for two entries; either may be null.
static void jpluginwrapper_presetfiletypes(t_jpluginwrapper* x, t_fourcc* types,
                                           const char** extensions, long* count)
{
    if (!count)
        return;
    *count = 0;
    const PresetFormat* p = x->preset;
    if (!p)
        return;
    if (types)
        types[0] = p->programtype;
    if (extensions)
        extensions[0] = p->programext;
    *count = 1;
    if (p->banks) {
        if (types)
            types[1] = p->banktype;
        if (extensions)
            extensions[1] = p->bankext;
        *count = 2;
    }
}

static long jpluginwrapper_canclose(t_jpluginwrapper*) { return 1; }

// Makes a getter that asks the live instance, where expr may use in. It fills the caller's atom or
// a new one, and gives 0 when there is no instance.
#define WRAPPER_GETTER(name, expr)                                                      \
    static t_kiv_err jpluginwrapper_get##name(t_jpluginwrapper* x, void*, long* ac,       \
                                              t_atom** av)                                \
    {                                                                                     \
        juce::AudioPluginInstance* in = x->instance.load();                               \
        if (!*ac || !*av) {                                                               \
            *av = (t_atom*)sysmem_newptr(sizeof(t_atom));                                 \
            if (!*av)                                                                     \
                return -1;                                                                \
        }                                                                                 \
        *ac = 1;                                                                          \
        atom_setlong(*av, in ? (t_atom_long)(expr) : 0);                                  \
        return 0;                                                                         \
    }
WRAPPER_GETTER(acceptsmidi, in->acceptsMidi())
WRAPPER_GETTER(presetcount, 0)
WRAPPER_GETTER(initialdelay, in->getLatencySamples())
WRAPPER_GETTER(numinputs, in->getTotalNumInputChannels())
WRAPPER_GETTER(numoutputs, in->getTotalNumOutputChannels())
#undef WRAPPER_GETTER

// Creation by name: the arguments of jpluginwrapper_new, the folder id and
// unique id in pointer-sized slots.
static void* jpluginwrapper_make(t_symbol* formatname, const char* filename, long folder,
                                 t_object* owner, const char* identifier, t_atom_long uniqueid)
{
    return jpluginwrapper_new(formatname, filename, (short)folder, owner, identifier, uniqueid);
}

void jpluginwrapper_initclass(void)
{
    // s_plugin_class is set as the last step, so later calls, such as the one in each
    // jpluginwrapper_new, return at once.
    if (s_plugin_class)
        return;
    t_class* c = class_new("jpluginwrapper", (method)jpluginwrapper_make,
                           (method)jpluginwrapper_free, (long)sizeof(t_jpluginwrapper), nullptr,
                           A_CANT, 0);
    struct entry {
        method fn;
        const char* name;
    };
    // The casts drop the parameter lists, so a changed signature here must be changed at its
    // callers by hand.
    const entry methods[] = {
        {(method)jpluginwrapper_setsamplerateandvectorsize, "setsamplerateandvectorsize"},
        {(method)jpluginwrapper_perform, "perform"},
        {(method)jpluginwrapper_updatecommand, "updatecommand"},
        {(method)jpluginwrapper_setpower, "setpower"},
        {(method)jpluginwrapper_getidtab, "getidtab"},
        {(method)jpluginwrapper_setparameter, "setparameter"},
        {(method)jpluginwrapper_getparameter, "getparameter"},
        {(method)jpluginwrapper_getparametername, "getparametername"},
        {(method)jpluginwrapper_getparameterindex, "getparameterindex"},
        {(method)jpluginwrapper_setprogram, "setprogram"},
        {(method)jpluginwrapper_getprogramname, "getprogramname"},
        {(method)jpluginwrapper_setprogramname, "setprogramname"},
        {(method)jpluginwrapper_getpresetname, "getpresetname"},
        {(method)jpluginwrapper_setlatency, "setlatency"},
        {(method)jpluginwrapper_savepresetfile, "savepresetfile"},
        {(method)jpluginwrapper_loadpresetfile, "loadpresetfile"},
        {(method)jpluginwrapper_presetfiletypes, "presetfiletypes"},
        {(method)jpluginwrapper_canclose, "canclose"},
    };
    for (const entry& e : methods)
        class_addmethod(c, e.fn, e.name, A_CANT, 0);
    jpluginwrapper_editor_methods(c);
    const long ro = ATTR_FLAG_USER_NOSET;
    auto off = [](size_t o) { return (long)o; };
    // These three have no accessors of their own and use the struct's fields directly, without the
    // read-only flag of those below.
    class_addattr(c, attr_offset_new("title", gensym("symbol"), 0, nullptr, nullptr,
                                     off(offsetof(t_jpluginwrapper, title))));
    class_addattr(c, attr_offset_new("dirty", gensym("char"), 0, nullptr, nullptr,
                                     off(offsetof(t_jpluginwrapper, dirty))));
    class_addattr(c, attr_offset_new("listwindow", gensym("char"), 0, nullptr, nullptr,
                                     off(offsetof(t_jpluginwrapper, listwindow))));
    class_addattr(c, attr_offset_new("acceptsmidi", gensym("char"), ro,
                                     (method)jpluginwrapper_getacceptsmidi, nullptr,
                                     off(offsetof(t_jpluginwrapper, acceptsmidi))));
    struct plain {
        const char* name;
        const char* type;
        size_t offset;
    };
    const plain plains[] = {
        {"producesmidi", "char", offsetof(t_jpluginwrapper, producesmidi)},
        {"haseditor", "char", offsetof(t_jpluginwrapper, haseditor)},
        {"issynth", "char", offsetof(t_jpluginwrapper, issynth)},
        {"savesuserpresets", "char", offsetof(t_jpluginwrapper, savesuserpresets)},
        {"parametercount", "long", offsetof(t_jpluginwrapper, parametercount)},
        {"programcount", "long", offsetof(t_jpluginwrapper, programcount)},
        {"uniqueid", "long", offsetof(t_jpluginwrapper, uniqueid)},
    };
    for (const plain& p : plains)
        class_addattr(c, attr_offset_new(p.name, gensym(p.type), ro, nullptr, nullptr,
                                         off(p.offset)));
    struct computed {
        const char* name;
        method get;
        size_t offset;
    };
    // Answered by the getters made above, so they follow the instance: a latency set later shows
    // up here, whereas the plain ones keep their stored value.
    const computed computeds[] = {
        {"presetcount", (method)jpluginwrapper_getpresetcount,
         offsetof(t_jpluginwrapper, presetcount)},
        {"initialdelay", (method)jpluginwrapper_getinitialdelay,
         offsetof(t_jpluginwrapper, initialdelay)},
        {"numinputs", (method)jpluginwrapper_getnuminputs, offsetof(t_jpluginwrapper, numinputs)},
        {"numoutputs", (method)jpluginwrapper_getnumoutputs,
         offsetof(t_jpluginwrapper, numoutputs)},
    };
    for (const computed& p : computeds)
        class_addattr(c, attr_offset_new(p.name, gensym("long"), ro, p.get, nullptr,
                                         off(p.offset)));
    class_register(gensym("nobox"), c);
    s_plugin_class = c;
}

// The MIDI event buffer of perform.
t_midieventbuf* midieventbuf_new(long capacity)
{
    if (capacity < 0)
        return nullptr;
    // 24 is the header of 16 bytes plus the 8 spare ones, so 256 events take 24 + 1024 = 1048
    // bytes. Cleared memory makes the count start at 0.
    auto* b = (t_midieventbuf*)sysmem_newptrclear((long)(24 + 4 * (size_t)capacity));
    if (b)
        b->capacity = capacity;
    return b;
}
void midieventbuf_free(t_midieventbuf* b) { sysmem_freeptr(b); }
void midieventbuf_clear(t_midieventbuf* b)
{
    if (b)
        b->count = 0;
}
long midieventbuf_isempty(t_midieventbuf* b) { return !b || b->count <= 0; }
long midieventbuf_append(t_midieventbuf* b, unsigned char status, unsigned char d1,
                         unsigned char d2, unsigned char d3)
{
    // Refuses the event and leaves the buffer as it is. A null buffer gives the same -1 as a full
    // one.
    if (!b || b->count >= b->capacity)
        return -1;
    unsigned char* e = midieventbuf_event(b, (long)b->count++);
    e[0] = status;
    e[1] = d1;
    e[2] = d2;
    e[3] = d3;
    return 0;
}
unsigned char* midieventbuf_nth(t_midieventbuf* b, long index)
{
    // Bounded by the events held, not by the capacity, so unused slots are not handed out. The
    // pointer goes into the buffer itself.
    return b && index >= 0 && index < b->count ? midieventbuf_event(b, index) : nullptr;
}
long midieventbuf_getnext(t_midieventbuf* b, long* index, unsigned char** event)
{
    // The caller starts with *index at 0 and calls until -1. With two events held, the calls
    // return 0, 0 and -1, and the index ends at 2.
    if (!b || !index || *index < 0 || *index >= b->count)
        return -1;
    if (event)
        *event = midieventbuf_event(b, *index);
    (*index)++;
    return 0;
}
void midieventbuf_copy(t_midieventbuf* src, t_midieventbuf* dst, long clearsource)
{
    if (!src || !dst)
        return;
    // Copies from the start as many events as dst can hold: 10 events into a capacity of 4 leave
    // the first 4.
    const int64_t n = std::min(src->count, dst->capacity);
    if (n > 0)
        memcpy(midieventbuf_event(dst, 0), midieventbuf_event(src, 0), (size_t)(4 * n));
    // What dst held before is replaced, not added to, even when src is empty.
    dst->count = n;
    // Empties the whole source, so events that did not fit are gone too.
    if (clearsource)
        src->count = 0;
}

}  // extern "C"
