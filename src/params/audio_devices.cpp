// audio_devices.cpp: the "jaw_typelist" and "jaudiowrapper" classes, through
// which outside objects list the toolkit's audio device types, open one
// device and run their own function as its audio callback; and the "Dummy"
// type, a device without hardware that joins the list when KIV_AUDIO_DUMMY
// names its sample rates ("48000 96000").
//
// The device manager is made on first use, so start-up never touches ALSA.
// Every method runs on the main thread; the audio callback on the device's.

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/classes.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "params/audio_glue.h"

namespace {

// Audio reaches an outside object in two hops: the device thread calls a WrapperCallback, which
// calls the function the owner stored with setiocallback. jaudiowrapper_new picks a type from the
// list device_types() builds once and shares with "jaw_typelist", and makes a default device that
// stays closed. start opens it with the stored rate and block size, so those may be set
// beforehand; on an open device a change goes through wrapper_reopen. createdevice swaps in
// another device, closed until the next start. The dummy device takes the same path and records
// its opens in the two atomics here.
std::atomic<int> s_dummy_opens{0};
// Holds the rate open settled on, not the one asked for: a request of 0 with rates "48000 96000"
// leaves 48000 here.
std::atomic<double> s_dummy_rate{0.0};

// A device that calls back once per block from a thread of its own, paced
// by the block's length at its rate.
class KivDummyAudioDevice : public juce::AudioIODevice, private juce::Thread {
public:
    // The rates come from the device type and are the list offered to callers; open takes the
    // first as its default.
    KivDummyAudioDevice(const juce::String& name, juce::Array<double> rates)
        : juce::AudioIODevice(name, "Dummy"), juce::Thread("Dummy audio device"),
          rates_(std::move(rates))
    {
    }
    // The thread runs on this object's members, so it has to end before they are destroyed.
    ~KivDummyAudioDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return {"Output 1", "Output 2"}; }
    juce::StringArray getInputChannelNames() override { return {"Input 1", "Input 2"}; }
    juce::Array<double> getAvailableSampleRates() override { return rates_; }
    juce::Array<int> getAvailableBufferSizes() override { return {32, 64, 128, 256, 512}; }
    int getDefaultBufferSize() override { return 256; }

    // Takes the requested settings, with 0 or less standing for the device's own choice, and
    // prepares what run needs. It returns an empty string, JUCE's sign of success. The requested
    // rate is not checked against rates_.
    juce::String open(const juce::BigInteger& inputs, const juce::BigInteger& outputs,
                      double rate, int block) override
    {
        // A repeated open first ends the running thread, which would otherwise read the buffers
        // while they are resized.
        close();
        // With rates "48000 96000" a rate of 0 becomes 48000 and a block of 0 becomes 256. The
        // 44100 serves an empty list and keeps run from dividing by zero.
        rate_ = rate > 0 ? rate : (rates_.isEmpty() ? 44100.0 : rates_[0]);
        block_ = block > 0 ? block : getDefaultBufferSize();
        inputs_ = inputs;
        outputs_ = outputs;
        // Each set bit is one wanted channel, and the callback gets them packed: bits 0 and 1 give
        // a count of 2.
        const int nin = inputs.countNumberOfSetBits(), nout = outputs.countNumberOfSetBits();
        // Allocated here, never on the device thread.
        inbuf_.setSize(std::max(1, nin), block_);
        // The buffers keep at least one channel, while the pointer arrays have exactly the wanted
        // count, so a device opened without inputs reports 0 of them.
        outbuf_.setSize(std::max(1, nout), block_);
        // Nothing writes to the input buffer after this, so the callback hears silence on its
        // inputs.
        inbuf_.clear();
        inptrs_.assign((size_t)nin, nullptr);
        outptrs_.assign((size_t)nout, nullptr);
        // The pointers are taken after setSize, which may move the samples.
        for (int c = 0; c < nin; c++)
            inptrs_[(size_t)c] = inbuf_.getReadPointer(c);
        for (int c = 0; c < nout; c++)
            outptrs_[(size_t)c] = outbuf_.getWritePointer(c);
        open_ = true;
        s_dummy_rate = rate_;
        // Counts each pass through open, so a reopen after a rate or size change adds one as well.
        s_dummy_opens++;
        return {};
    }
    void close() override
    {
        // The thread is joined before the device calls itself closed.
        stop();
        open_ = false;
    }
    bool isOpen() override { return open_; }
    void start(juce::AudioIODeviceCallback* callback) override
    {
        // A second start while the thread runs is ignored and keeps the first callback.
        if (!open_ || !callback || isThreadRunning())
            return;
        // Stored before the thread starts, because run uses callback_ without testing it. The
        // callback likewise hears of the start before its first block.
        callback_ = callback;
        callback->audioDeviceAboutToStart(this);
        startThread();
    }
    void stop() override
    {
        // Without a running thread there is nothing to report, so each successful start is matched
        // by at most one audioDeviceStopped.
        if (!isThreadRunning())
            return;
        signalThreadShouldExit();
        // Wakes the thread from the wait between two blocks, so it sees the exit signal at once;
        // stopThread then gives it up to 5000 ms.
        notify();
        stopThread(5000);
        if (callback_)
            callback_->audioDeviceStopped();
        // Cleared after the thread has ended, since run calls through this pointer for every
        // block.
        callback_ = nullptr;
    }
    bool isPlaying() override { return isThreadRunning(); }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return block_; }
    double getCurrentSampleRate() override { return rate_; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return outputs_; }
    juce::BigInteger getActiveInputChannels() const override { return inputs_; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    void run() override
    {
        // The block's length in whole milliseconds: 256 samples at 48000 are 5.33 ms and wait 5. A
        // block of 32 is 0.67 ms, which would truncate to 0, hence the lower bound of 1.
        const int ms = std::max(1, (int)(1000.0 * block_ / rate_));
        while (!threadShouldExit()) {
            callback_->audioDeviceIOCallbackWithContext(
                inptrs_.data(), (int)inptrs_.size(), outptrs_.data(), (int)outptrs_.size(),
                block_, {});
            // A timed wait rather than a sleep, so that the notify in stop can cut it short.
            wait(ms);
        }
    }

    juce::Array<double> rates_;
    double rate_ = 0;
    int block_ = 0;
    bool open_ = false;
    juce::BigInteger inputs_, outputs_;
    juce::AudioBuffer<float> inbuf_, outbuf_;
    // These point into inbuf_ and outbuf_ and are rebuilt at each open, so that the device thread
    // just passes them on.
    std::vector<const float*> inptrs_;
    std::vector<float*> outptrs_;
    juce::AudioIODeviceCallback* callback_ = nullptr;
};

// Offers one device named "Dummy" for both directions at index 0. There is nothing to scan, so the
// list stays the same for the life of the process.
class KivDummyAudioDeviceType : public juce::AudioIODeviceType {
public:
    explicit KivDummyAudioDeviceType(juce::Array<double> rates)
        : juce::AudioIODeviceType("Dummy"), rates_(std::move(rates))
    {
    }
    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool) const override { return {"Dummy"}; }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    int getIndexOfDevice(juce::AudioIODevice* d, bool) const override { return d ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& out, const juce::String& in) override
    {
        // The new device belongs to the caller. The output name wins when both are given, and the
        // name does not affect what is made.
        return new KivDummyAudioDevice(out.isNotEmpty() ? out : in, rates_);
    }

private:
    juce::Array<double> rates_;
};

// names[i] is the name of the manager's type i. jaudiowrapper_new looks a name up in one list and
// takes the type from the other, so both must keep the same order and length.
struct DeviceTypes {
    juce::AudioDeviceManager manager;
    std::vector<t_symbol*> names;
};

// Made on first use, on the main thread.
DeviceTypes& device_types()
{
    // A pointer that is not deleted: wrappers borrow their types from this manager, and gettypes
    // hands out the array of names, so both must last as long as the process.
    static DeviceTypes* types = [] {
        auto* t = new DeviceTypes;
        // Makes the manager build the platform's types first. It does so while its list is empty,
        // so adding the dummy before this would leave the platform's types out.
        t->manager.getAvailableDeviceTypes();
        if (const char* rates = getenv("KIV_AUDIO_DUMMY")) {
            // Spaces and commas both separate, and text that is not a positive number is dropped:
            // "48000, x 96000" gives 48000 and 96000. Without a usable rate no dummy type is
            // added.
            juce::Array<double> list;
            for (const juce::String& r : juce::StringArray::fromTokens(rates, " ,", ""))
                if (r.getDoubleValue() > 0)
                    list.add(r.getDoubleValue());
            if (!list.isEmpty())
                t->manager.addAudioDeviceType(std::make_unique<KivDummyAudioDeviceType>(list));
        }
        // Taken after the dummy has joined, so its name is listed too. Symbols are unique per
        // text, which lets lookups compare pointers.
        for (auto* type : t->manager.getAvailableDeviceTypes())
            t->names.push_back(gensym(type->getTypeName().toRawUTF8()));
        return t;
    }();
    return *types;
}

}  // namespace

extern "C" {

typedef struct _jaudiowrapper t_jaudiowrapper;

}

namespace {

// One object serves two roles: the device calls it for blocks of audio, the device type when its
// list of devices changes. It borrows the wrapper, which must outlive it.
class WrapperCallback : public juce::AudioIODeviceCallback,
                        public juce::AudioIODeviceType::Listener {
public:
    explicit WrapperCallback(t_jaudiowrapper* x) : x_(x) {}
    void audioDeviceIOCallbackWithContext(const float* const* in, int nin, float* const* out,
                                          int nout, int frames,
                                          const juce::AudioIODeviceCallbackContext&) override;
    void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}
    void audioDeviceListChanged() override;

private:
    t_jaudiowrapper* x_;
};

}  // namespace

extern "C" {

// object_alloc provides the memory without running constructors, so jaudiowrapper_new builds the
// atomics in place. The wrapper owns device and callback; type belongs to the shared manager and
// must not be deleted. device may be null after a failed creation, so its users test it.
struct _jaudiowrapper {
    t_object ob;
    t_object* owner;
    juce::AudioIODeviceType* type;
    juce::AudioIODevice* device;
    // Set on the main thread, read on the device's.
    std::atomic<t_jaudiowrapper_io> iocallback;
    std::atomic<t_jaudiowrapper_hardware> hwcallback;
    WrapperCallback* callback;
    // 0 in samplerate or blocksize leaves the choice to the device when it is opened.
    double samplerate;
    long blocksize;
    // The names last given to createdevice, null until then. They are kept to find the current
    // device's index.
    t_symbol* inputname;
    t_symbol* outputname;
};

}  // extern "C"

namespace {

t_class* s_wrapper_class;
t_class* s_typelist_class;

void WrapperCallback::audioDeviceIOCallbackWithContext(const float* const* in, int nin,
                                                       float* const* out, int nout, int frames,
                                                       const juce::AudioIODeviceCallbackContext&)
{
    // The acquire load pairs with the release store in setiocallback. The pointer is read once
    // into fn, so a change between test and call cannot make the call go through null. Without a
    // function the block passes with its outputs untouched here.
    if (t_jaudiowrapper_io fn = x_->iocallback.load(std::memory_order_acquire))
        fn(x_->owner, in, nin, out, nout, frames);
}

void WrapperCallback::audioDeviceListChanged()
{
    if (t_jaudiowrapper_hardware fn = x_->hwcallback.load(std::memory_order_acquire))
        fn(x_->owner);
}

// The old device is gone before the new one is made, so two devices of one wrapper do not hold the
// same hardware at once. createDevice may give null, which is then stored.
void wrapper_makedevice(t_jaudiowrapper* x, const juce::String& out, const juce::String& in)
{
    delete x->device;
    x->device = x->type->createDevice(out, in);
}

// Opens the device with all its channels on and the stored rate and size; an open device is left
// as it is.
void wrapper_open(t_jaudiowrapper* x)
{
    juce::AudioIODevice* d = x->device;
    if (!d || d->isOpen())
        return;
    juce::BigInteger ins, outs;
    // Sets one bit per channel name: two names give bits 0 and 1.
    ins.setRange(0, d->getInputChannelNames().size(), true);
    outs.setRange(0, d->getOutputChannelNames().size(), true);
    d->open(ins, outs, x->samplerate, (int)x->blocksize);  // its error text is not ours to post
}

// Applies a changed rate or block size. A device that is not open needs nothing, as the next start
// opens it with the stored values.
void wrapper_reopen(t_jaudiowrapper* x)
{
    juce::AudioIODevice* d = x->device;
    if (!d || !d->isOpen())
        return;
    // Asked before stop, after which the answer would be no and the device would stay silent.
    const bool playing = d->isPlaying();
    if (playing)
        d->stop();
    d->close();
    wrapper_open(x);
    if (playing)
        d->start(x->callback);
}

// Makes a new block of symbols that the caller gets to keep. It has room for one entry even when
// there are no names, so null means that memory ran out, and a count of 0 with a block means an
// empty list.
t_symbol** symbol_array(const juce::StringArray& names, long* count)
{
    const size_t bytes = sizeof(t_symbol*) * (size_t)std::max(1, names.size());
    auto** out = (t_symbol**)sysmem_newptr((long)bytes);
    if (!out) {
        *count = 0;
        return nullptr;
    }
    for (int i = 0; i < names.size(); i++)
        out[i] = gensym(names[i].toRawUTF8());
    *count = names.size();
    return out;
}

}  // namespace

extern "C" {

// Finds the type, then makes its default device without opening it. An unknown name or an empty
// type list posts an error and gives null, before an object exists.
static void* jaudiowrapper_new(t_object* owner, t_symbol* typename_)
{
    DeviceTypes& types = device_types();
    juce::AudioIODeviceType* type = nullptr;
    const auto& list = types.manager.getAvailableDeviceTypes();
    if (!typename_ || typename_ == gensym("")) {
        type = list.isEmpty() ? nullptr : list[0];
    } else {
        // The search runs to the end, so of two types with one name the later is taken.
        for (size_t i = 0; i < types.names.size(); i++)
            if (types.names[i] == typename_)
                type = list[(int)i];
    }
    if (!type) {
        error("unknown audio device type %s", typename_ ? typename_->name : "");
        return nullptr;
    }
    auto* x = (t_jaudiowrapper*)object_alloc(s_wrapper_class);
    if (!x)
        return nullptr;
    x->owner = owner;
    // Constructed in place, since the memory comes from object_alloc. Both start out null, which
    // the callbacks read as no function set.
    new (&x->iocallback) std::atomic<t_jaudiowrapper_io>(nullptr);
    new (&x->hwcallback) std::atomic<t_jaudiowrapper_hardware>(nullptr);
    x->samplerate = 0;
    x->blocksize = 0;
    x->inputname = x->outputname = nullptr;
    // JUCE wants a scan before device names or default indexes are asked for.
    type->scanForDevices();
    x->type = type;
    const juce::StringArray outs = type->getDeviceNames(false), ins = type->getDeviceNames(true);
    const int oi = type->getDefaultDeviceIndex(false), ii = type->getDefaultDeviceIndex(true);
    // StringArray gives an empty string for an index out of range, so a type without devices
    // passes empty names here instead of reading past the list.
    wrapper_makedevice(x, outs[oi], ins[ii]);
    x->callback = new WrapperCallback(x);
    // The type outlives this wrapper, so the free method has to take the listener off again.
    type->addListener(x->callback);
    return x;
}

static void jaudiowrapper_free(t_jaudiowrapper* x)
{
    // The device goes first because its thread may still be calling x->callback; the listener is
    // then removed, and the callback can be deleted with no one left to call it.
    delete x->device;
    x->device = nullptr;
    if (x->callback) {
        x->type->removeListener(x->callback);
        delete x->callback;
        x->callback = nullptr;
    }
}

static void jaudiowrapper_getsamplerates(t_jaudiowrapper* x, double** rates, long* count)
{
    if (!x->device || !rates || !count)
        return;
    // Without a device the caller's variables stay untouched. Otherwise the list is copied into a
    // new block with room for at least one rate; if that fails, the count is 0 and the copy loop
    // does not run.
    const juce::Array<double> list = x->device->getAvailableSampleRates();
    *rates = (double*)sysmem_newptr((long)(sizeof(double) * (size_t)std::max(1, list.size())));
    *count = *rates ? list.size() : 0;
    for (int i = 0; *rates && i < list.size(); i++)
        (*rates)[i] = list[i];
}

static void jaudiowrapper_getvectorsizes(t_jaudiowrapper* x, long** sizes, long* count)
{
    if (!x->device || !sizes || !count)
        return;
    const juce::Array<int> list = x->device->getAvailableBufferSizes();
    *sizes = (long*)sysmem_newptr((long)(sizeof(long) * (size_t)std::max(1, list.size())));
    *count = *sizes ? list.size() : 0;
    for (int i = 0; *sizes && i < list.size(); i++)
        (*sizes)[i] = list[i];
}

static void jaudiowrapper_getdevicenames(t_jaudiowrapper* x, long output, t_symbol*** names,
                                         long* count)
{
    if (!names || !count)
        return;
    // Rescans so that devices plugged in since are listed. JUCE's flag asks for inputs, the
    // reverse of output: an output of 1 becomes false and gives the output names.
    x->type->scanForDevices();
    *names = symbol_array(x->type->getDeviceNames(output == 0), count);
}

static void jaudiowrapper_getnuminputchannels(t_jaudiowrapper* x, long* count)
{
    if (x->device && count)
        *count = x->device->getInputChannelNames().size();
}

static void jaudiowrapper_getnumoutputchannels(t_jaudiowrapper* x, long* count)
{
    if (x->device && count)
        *count = x->device->getOutputChannelNames().size();
}

static void jaudiowrapper_getinputchannelnames(t_jaudiowrapper* x, t_symbol*** names, long* count)
{
    if (x->device && names && count)
        *names = symbol_array(x->device->getInputChannelNames(), count);
}

static void jaudiowrapper_getoutputchannelnames(t_jaudiowrapper* x, t_symbol*** names,
                                                long* count)
{
    if (x->device && names && count)
        *names = symbol_array(x->device->getOutputChannelNames(), count);
}

static long jaudiowrapper_getdefaultdeviceindex(t_jaudiowrapper* x, long output, long* index)
{
    long i = x->type->getDefaultDeviceIndex(output == 0);
    if (index)
        *index = i;
    return i;
}

// Finds the position of a name in a freshly scanned list. 0 stands for the first device and also
// for no device, no name or a name no longer listed, since indexOf's -1 is raised to 0.
static long wrapper_current_index(t_jaudiowrapper* x, t_symbol* name, bool input, long* index)
{
    long i = 0;
    if (x->device && name) {
        x->type->scanForDevices();
        i = std::max(0, x->type->getDeviceNames(input).indexOf(name->name));
    }
    if (index)
        *index = i;
    return i;
}

static long jaudiowrapper_getcurrentinputdeviceindex(t_jaudiowrapper* x, long* index)
{
    return wrapper_current_index(x, x->inputname, true, index);
}

static long jaudiowrapper_getcurrentoutputdeviceindex(t_jaudiowrapper* x, long* index)
{
    return wrapper_current_index(x, x->outputname, false, index);
}

static void jaudiowrapper_getdefaultvectorsize(t_jaudiowrapper* x, long* size)
{
    if (x->device && size)
        *size = x->device->getDefaultBufferSize();
}

static void jaudiowrapper_getdefaultsamplerate(t_jaudiowrapper* x, double* rate)
{
    if (!x->device || !rate)
        return;
    // Prefers 44100 when the device offers it or lists nothing, else takes the first rate: "48000
    // 96000" gives 48000.
    const juce::Array<double> list = x->device->getAvailableSampleRates();
    *rate = list.contains(44100.0) || list.isEmpty() ? 44100.0 : list[0];
}

static void jaudiowrapper_setsamplerate(t_jaudiowrapper* x, long rate)
{
    // An unchanged rate returns early, which spares a playing device the gap of a reopen.
    if ((double)rate == x->samplerate)
        return;
    x->samplerate = (double)rate;
    wrapper_reopen(x);
}

static void jaudiowrapper_setvectorsize(t_jaudiowrapper* x, long size)
{
    if (size == x->blocksize)
        return;
    x->blocksize = size;
    wrapper_reopen(x);
}

// Replaces the device by one with the given names. The stored rate, size and functions carry over,
// but the new device is neither opened nor started here.
static void jaudiowrapper_createdevice(t_jaudiowrapper* x, t_symbol* input, t_symbol* output)
{
    delete x->device;
    x->device = nullptr;
    cpost("jaudiowrapper_createdevice %s %s\n", input ? input->name : "",
          output ? output->name : "");
    x->inputname = input;
    x->outputname = output;
    // The order turns round: this method takes input then output, the helper output then input.
    wrapper_makedevice(x, output ? output->name : "", input ? input->name : "");
}

static void jaudiowrapper_setiocallback(t_jaudiowrapper* x, t_jaudiowrapper_io fn)
{
    // The release store makes what the owner wrote before this call visible to the device thread
    // that loads fn. A block already under way may still finish with the previous function.
    x->iocallback.store(fn, std::memory_order_release);
}

static void jaudiowrapper_sethardwarecallback(t_jaudiowrapper* x, t_jaudiowrapper_hardware fn)
{
    x->hwcallback.store(fn, std::memory_order_release);
}

static void jaudiowrapper_start(t_jaudiowrapper* x)
{
    if (!x->device)
        return;
    // Does nothing when the device is still open, as after a stop, so the stored settings are
    // applied on a first start.
    wrapper_open(x);
    // The device gets the wrapper's callback, not the owner's function, which can therefore be
    // changed while audio runs.
    x->device->start(x->callback);
}

static void jaudiowrapper_stop(t_jaudiowrapper* x)
{
    // Leaves the device open, so a later start need not open it again.
    if (x->device)
        x->device->stop();
}

static void jaw_typelist_gettypes(t_object*, t_symbol*** names, long* count)
{
    DeviceTypes& types = device_types();
    // Hands out the shared array itself, unlike the name lists of "jaudiowrapper", which are new
    // blocks. The caller must not free or change it.
    if (names)
        *names = types.names.data();
    if (count)
        *count = (long)types.names.size();
}

static void* jaw_typelist_new(void) { return object_alloc(s_typelist_class); }

void jaudiowrapper_initclass(void)
{
    // Set at the very end, so a repeated call from start-up or jaudiowrapper_make registers
    // nothing twice.
    if (s_wrapper_class)
        return;
    t_class* t = class_new("jaw_typelist", (method)jaw_typelist_new, nullptr,
                           (long)sizeof(t_object), nullptr, 0);
    class_addmethod(t, (method)jaw_typelist_gettypes, "gettypes", A_CANT, 0);
    class_register(gensym("nobox"), t);
    s_typelist_class = t;

    t_class* c = class_new("jaudiowrapper", (method)jaudiowrapper_new, (method)jaudiowrapper_free,
                           (long)sizeof(t_jaudiowrapper), nullptr, A_CANT, 0);
    struct entry {
        method fn;
        const char* name;
    };
    // The casts to method drop the parameter lists, so the compiler does not notice when a
    // signature here and its callers part ways.
    const entry methods[] = {
        {(method)jaudiowrapper_getsamplerates, "getsamplerates"},
        {(method)jaudiowrapper_getvectorsizes, "getvectorsizes"},
        {(method)jaudiowrapper_getdevicenames, "getdevicenames"},
        {(method)jaudiowrapper_getnuminputchannels, "getnuminputchannels"},
        {(method)jaudiowrapper_getnumoutputchannels, "getnumoutputchannels"},
        {(method)jaudiowrapper_getinputchannelnames, "getinputchannelnames"},
        {(method)jaudiowrapper_getoutputchannelnames, "getoutputchannelnames"},
        {(method)jaudiowrapper_getdefaultdeviceindex, "getdefaultdeviceindex"},
        {(method)jaudiowrapper_getcurrentinputdeviceindex, "getcurrentinputdeviceindex"},
        {(method)jaudiowrapper_getcurrentoutputdeviceindex, "getcurrentoutputdeviceindex"},
        {(method)jaudiowrapper_getdefaultvectorsize, "getdefaultvectorsize"},
        {(method)jaudiowrapper_getdefaultsamplerate, "getdefaultsamplerate"},
        {(method)jaudiowrapper_setsamplerate, "setsamplerate"},
        {(method)jaudiowrapper_setvectorsize, "setvectorsize"},
        {(method)jaudiowrapper_createdevice, "createdevice"},
        {(method)jaudiowrapper_setiocallback, "setiocallback"},
        {(method)jaudiowrapper_sethardwarecallback, "sethardwarecallback"},
        {(method)jaudiowrapper_start, "start"},
        {(method)jaudiowrapper_stop, "stop"},
    };
    for (const entry& e : methods)
        class_addmethod(c, e.fn, e.name, A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_wrapper_class = c;
}

t_object* jaudiowrapper_make(t_object* owner, t_symbol* type_name)
{
    // Creation goes by class name, so the class must be registered first.
    jaudiowrapper_initclass();
    return (t_object*)object_new(gensym("nobox"), gensym("jaudiowrapper"), owner, type_name);
}

int audio_dummy_opens(void) { return s_dummy_opens.load(); }
double audio_dummy_rate(void) { return s_dummy_rate.load(); }

}  // extern "C"
