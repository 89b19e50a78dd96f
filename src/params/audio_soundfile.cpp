// audio_soundfile.cpp: the "jsoundfile" class through which audio externals
// read, write and play sound files with the toolkit's audio formats, without
// linking the toolkit themselves. Methods are direct calls.
//
// Threads: playsamples runs on the caller's audio thread and neither locks
// nor allocates here; the transport reads ahead on the toolkit's shared
// background thread. Everything else runs on the main thread.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>


#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "files/fileref_internal.h"
#include "files/sndfile_internal.h"
#include "kiv/kernel.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/fileops.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/registry.h"
#include "kiv/sysfile.h"
#include "params/audio_glue.h"
#include "params/audio_rawformat.h"
#include "params/audio_reversible.h"

namespace {

constexpr t_fourcc kFLAC = KIV_FOURCC('F', 'L', 'A', 'C');
constexpr t_fourcc kWAVE = KIV_FOURCC('W', 'A', 'V', 'E');
constexpr t_fourcc kAIFF = KIV_FOURCC('A', 'I', 'F', 'F');
constexpr t_fourcc kDATA = KIV_FOURCC('D', 'A', 'T', 'A');
constexpr t_fourcc kUnknown = KIV_FOURCC('?', '?', '?', '?');

// The transport's read-ahead thread, shared by every object and started on
// first playback, so that start-up starts no thread.
juce::TimeSliceThread& soundfile_reading_thread()
{
    static juce::TimeSliceThread* thread = [] {
        auto* t = new juce::TimeSliceThread("jsoundfile read-ahead");
        t->startThread();
        return t;
    }();
    return *thread;
}

}  // namespace

struct SoundFileState {
    juce::AudioFormatManager formats;
    std::unique_ptr<juce::File> file;
    juce::MemoryBlock data;
    std::unique_ptr<juce::AudioFormatReader> reader;
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    std::unique_ptr<ReversibleAudioSource> reversible;
    std::unique_ptr<juce::AudioTransportSource> transport;
    std::unique_ptr<juce::ResamplingAudioSource> resampler;
    juce::AudioBuffer<float> playback;
    int renderStart = 0;
    int renderLength = 0;
    int playbackChannels = 0;
    int chainBlockSize = 0;
    // The resampler divides by its buffer's size until it is prepared.
    std::atomic<bool> prepared{false};
    // readfloats' words and channel pointers.
    std::vector<int> scratch;
    std::vector<int*> lanes;
};

extern "C" {

typedef struct _jsoundfile {
    t_object ob;
    // Set on the main thread, read on the audio thread.
    std::atomic<t_object*> notify_object;
    std::atomic<t_jsoundfile_notify> notify_fn;
    SoundFileState* state;
    long samplerate;
    long blocksize;
    double prepared_rate;
    t_fourcc format;
    long sustainloopmode, sustainloopstart, sustainloopend;
    long releaseloopmode, releaseloopstart, releaseloopend;
    long basepitch, detune, lowpitch, highpitch, lowvelocity, highvelocity, gain;
    unsigned char* markers;  // the host-order 'MARK' copy of the open AIFF file
    unsigned char* instrument;
    std::atomic<bool> playing;
    char forcefloat;
} t_jsoundfile;

}  // extern "C"

namespace {

t_class* s_soundfile_class;

void soundfile_release_chain(t_jsoundfile* x)
{
    SoundFileState& s = *x->state;
    s.prepared = false;
    if (s.transport)
        s.transport->setSource(nullptr);
    s.resampler.reset();
    s.transport.reset();
    s.reversible.reset();
    s.readerSource.reset();
}

void soundfile_prepare(t_jsoundfile* x)
{
    SoundFileState& s = *x->state;
    if (!s.resampler || x->blocksize <= 0)
        return;
    s.resampler->prepareToPlay((int)x->blocksize, x->prepared_rate);
    s.prepared = true;
}

// The instrument chunk's values, as the AIFF standard lays them out.
void soundfile_take_instrument(t_jsoundfile* x, const unsigned char* inst)
{
    auto s16 = [inst](int at) {
        int16_t v;
        memcpy(&v, inst + at, 2);
        return (long)v;
    };
    x->basepitch = inst[8];
    x->detune = (signed char)inst[9];
    x->lowpitch = inst[10];
    x->highpitch = inst[11];
    x->lowvelocity = inst[12];
    x->highvelocity = inst[13];
    x->gain = s16(14);
    x->sustainloopmode = s16(16);
    x->sustainloopstart = s16(18);
    x->sustainloopend = s16(20);
    // The file layer's copy turns the fields up to the sustain loop into
    // host order; the release loop stays as stored, big-endian.
    auto be16 = [inst](int at) { return (long)(int16_t)((inst[at] << 8) | inst[at + 1]); };
    x->releaseloopmode = be16(22);
    x->releaseloopstart = be16(24);
    x->releaseloopend = be16(26);
}

// The file layer's AIFF reader gives bounded, host-order copies of the
// chunks; the toolkit's reader keeps none.
void soundfile_read_aiff_chunks(t_jsoundfile* x, t_filehandle fh)
{
    t_sndfileinfo info = {};
    aiff_getinfo(fh, &info, nullptr);
    if (info.instrument) {
        soundfile_take_instrument(x, (const unsigned char*)info.instrument);
        x->instrument = (unsigned char*)info.instrument;
    }
    x->markers = (unsigned char*)info.markers;
}

bool soundfile_word_is_float(t_jsoundfile* x)
{
    return x->forcefloat || x->state->reader->usesFloatingPointData;
}

float soundfile_word_value(int32_t word, bool isfloat)
{
    if (isfloat) {
        float f;
        memcpy(&f, &word, 4);
        return f;
    }
    return (float)((double)word * (1.0 / 2147483648.0));
}

// Clamped first: scaling a value past 1 by the largest integer wraps.
int32_t soundfile_scaled(float v)
{
    if (!(v > -1.0f))
        v = std::isnan(v) ? 0.0f : -1.0f;
    else if (v > 1.0f)
        v = 1.0f;
    return (int32_t)((double)v * 2147483647.0);
}

int32_t soundfile_floatbits(float v)
{
    int32_t w;
    memcpy(&w, &v, 4);
    return w;
}

const char* const kStreamError =
    "jsoundfile_writefloats: could not create output stream. check permissions of output "
    "directory.";

// AIFF-C with 'fl32' samples: the file layer's header, then big-endian floats.
bool soundfile_write_aiff_float(juce::OutputStream& out, const float* values, long frames,
                                long channels, long rate)
{
    unsigned char header[72] = {};
    t_filehandle fh = nullptr;
    if (sysfile_openptrsize((t_ptr)header, (long)sizeof header, SYSFILE_FLAG_WRITABLE |
                                                                   SYSFILE_FLAG_LEAVE, &fh))
        return false;
    const long datasize = frames * channels * 4;
    short err = sf_aiff_writeheader(fh, datasize, channels, 4, rate,
                                    KIV_FOURCC('F', 'L', '3', '2'));
    long length = 0;
    sysfile_getpos(fh, &length);
    sysfile_close(fh);
    // The compressed form's header gives 16 bits whatever the samples are;
    // readers take a float's 32 from it.
    header[38] = 0;
    header[39] = 32;
    if (err || !out.write(header, (size_t)length))
        return false;
    unsigned char block[4096];
    size_t fill = 0;
    for (long i = 0; i < frames * channels; i++) {
        uint32_t w = (uint32_t)soundfile_floatbits(values[i]);
        block[fill++] = (unsigned char)(w >> 24);
        block[fill++] = (unsigned char)(w >> 16);
        block[fill++] = (unsigned char)(w >> 8);
        block[fill++] = (unsigned char)w;
        if (fill == sizeof block) {
            if (!out.write(block, fill))
                return false;
            fill = 0;
        }
    }
    return fill == 0 || out.write(block, fill);
}

}  // namespace

extern "C" {

static void* jsoundfile_new(void)
{
    auto* x = (t_jsoundfile*)object_alloc(s_soundfile_class);
    if (!x)
        return nullptr;
    new (&x->playing) std::atomic<bool>(false);
    new (&x->notify_object) std::atomic<t_object*>(nullptr);
    new (&x->notify_fn) std::atomic<t_jsoundfile_notify>(nullptr);
    x->state = new SoundFileState;
    x->state->formats.registerBasicFormats();
    x->state->formats.registerFormat(new KivRawAudioFormat, false);
    x->format = kFLAC;
    return x;
}

static void jsoundfile_close(t_jsoundfile* x)
{
    SoundFileState& s = *x->state;
    soundfile_release_chain(x);
    s.reader.reset();
    s.file.reset();
    s.playback.setSize(0, 0);
    s.renderStart = s.renderLength = 0;
    s.playbackChannels = 0;
    s.chainBlockSize = 0;
    sysmem_freeptr(x->markers);
    x->markers = nullptr;
    sysmem_freeptr(x->instrument);
    x->instrument = nullptr;
    s.data.reset();
    std::vector<int>().swap(s.scratch);
}

static void jsoundfile_free(t_jsoundfile* x)
{
    jsoundfile_close(x);
    delete x->state;
    x->state = nullptr;
}

// Everything after the reader is made, for both ways in: the playback chain
// and the format's own values. fh reads the file's bytes for the AIFF chunks.
static void soundfile_opened(t_jsoundfile* x, juce::int64 size, long channels, long blocksize,
                             t_filehandle fh)
{
    SoundFileState& s = *x->state;
    if (blocksize > 0) {
        s.readerSource = std::make_unique<juce::AudioFormatReaderSource>(s.reader.get(), false);
        s.reversible = std::make_unique<ReversibleAudioSource>(s.readerSource.get());
        s.transport = std::make_unique<juce::AudioTransportSource>();
        s.transport->setSource(s.reversible.get(), (int)blocksize, &soundfile_reading_thread(),
                               0.0, 2);
        s.resampler = std::make_unique<juce::ResamplingAudioSource>(s.transport.get(), false, 2);
        s.playbackChannels = (int)std::max(1L, channels);
        s.chainBlockSize = (int)blocksize;
        s.playback.setSize(s.playbackChannels, (int)blocksize);
        s.playback.clear();
        s.renderStart = s.renderLength = 0;
        s.transport->setPosition(0.0);
        soundfile_prepare(x);
    }
    const juce::String kind = s.reader->getFormatName();
    if (kind == "FLAC file")
        x->format = kFLAC;
    else if (kind == "WAV file")
        x->format = kWAVE;
    else if (kind == "AIFF file") {
        x->format = kAIFF;
        if (fh)
            soundfile_read_aiff_chunks(x, fh);
    } else if (kind == kiv_raw_format_name) {
        x->format = kDATA;
        s.reader->lengthInSamples = size / 4;
    } else
        x->format = kUnknown;
}

// The largest frame read: 4,096 bytes (512 channels of 64 bits), inside the
// 5,760-byte buffer the toolkit's readers copy through.
static const uint64_t kSoundFileLargestFrame = 4096;

// A reader whose header gives no channels, or a count that reads as
// negative, is no reader: the toolkit's read indexes the caller's channels
// from that count, before the first one. Nor is one of a sample size no
// format has, or of frames larger than the few kilobytes the toolkit's
// readers copy through: their read loop takes whole frames from that buffer
// and, with none fitting, never ends.
static juce::AudioFormatReader* soundfile_usable(juce::AudioFormatReader* r)
{
    const unsigned bits = r ? r->bitsPerSample : 0;
    const bool known = bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == 64;
    if (r && ((int)r->numChannels < 1 || !known ||
              (uint64_t)r->numChannels * (bits / 8) > kSoundFileLargestFrame)) {
        delete r;
        return nullptr;
    }
    return r;
}

// An AIFF file whose comments chunk counts more than it holds would keep the
// toolkit's reader building comments from nothing for seconds, and one whose
// instrument or category chunk (or a WAVE file's instrument, sampler, cue or
// broadcast chunk) claims more than the file holds would have it allocate
// that size; a file that could not be opened to check may be either.
bool jsoundfile_readable(t_filehandle fh, const char* name)
{
    if (!fh)
        return false;
    bool ok = aiff_checkmetadata(fh, name) == 0;
    sysfile_setpos(fh, SYSFILE_FROMSTART, 0);
    ok = ok && wave_checkmetadata(fh, name) == 0;
    sysfile_setpos(fh, SYSFILE_FROMSTART, 0);
    return ok;
}

// The data is the whole file, already in the object's memory block; name
// is for the console error of a damaged header (null: "sound file").
static long soundfile_open_data(t_jsoundfile* x, long channels, long blocksize, const char* name)
{
    SoundFileState& s = *x->state;
    t_filehandle fh = nullptr;
    if (sysfile_openptrsize((t_ptr)s.data.getData(), (long)s.data.getSize(), SYSFILE_FLAG_LEAVE,
                            &fh))
        fh = nullptr;
    if (jsoundfile_readable(fh, name)) {
        auto in = std::make_unique<juce::MemoryInputStream>(s.data, false);
        s.reader.reset(soundfile_usable(s.formats.createReaderFor(std::move(in))));
    }
    if (!s.reader) {
        if (fh)
            sysfile_close(fh);
        jsoundfile_close(x);
        return -1;
    }
    soundfile_opened(x, (juce::int64)s.data.getSize(), channels, blocksize, fh);
    if (fh)
        sysfile_close(fh);
    return 0;
}

static long jsoundfile_open(t_jsoundfile* x, short folder, const char* name, long channels,
                            long blocksize)
{
    SoundFileState& s = *x->state;
    jsoundfile_close(x);
    if (!name)
        return -1;
    if (folder >= 0) {
        t_filehandle fh = nullptr;
        if (short err = path_opensysfile(name, folder, &fh, READ_PERM))
            return err;
        long length = 0;
        sysfile_geteof(fh, &length);
        s.data.setSize((size_t)std::max(0L, length));
        long count = length;
        t_kiv_err err = length > 0 ? sysfile_read(fh, &count, s.data.getData()) : 0;
        sysfile_close(fh);
        if (err || count != length) {
            s.data.reset();
            return err ? (long)err : -1;
        }
        return soundfile_open_data(x, channels, blocksize, name);
    }
    char pathname[PATH_NAME_SIZE] = "", full[PATH_NAME_SIZE] = "";
    // The native form (kind 5): the system path of the boot volume.
    if (path_topotentialname(folder, name, pathname, 0) || path_nameconform(pathname, full, 1, 5))
        return -1;
    s.file = std::make_unique<juce::File>(juce::String::fromUTF8(full));
    t_filehandle fh = nullptr;
    if (path_opensysfile(name, folder, &fh, READ_PERM))
        fh = nullptr;
    if (jsoundfile_readable(fh, name))
        s.reader.reset(soundfile_usable(s.formats.createReaderFor(*s.file)));
    // The file object stays without a reader: it names where writefloats
    // writes, which is how a caller makes a new file.
    if (!s.reader) {
        if (fh)
            sysfile_close(fh);
        return -1;
    }
    soundfile_opened(x, s.file->getSize(), channels, blocksize, fh);
    if (fh)
        sysfile_close(fh);
    return 0;
}

long jsoundfile_open_bytes(t_object* ob, const void* bytes, size_t size, long channels,
                           long blocksize)
{
    auto* x = (t_jsoundfile*)ob;
    if (!x || object_classname(ob) != gensym("jsoundfile"))
        return -1;
    jsoundfile_close(x);
    x->state->data.replaceAll(bytes, size);
    return soundfile_open_data(x, channels, blocksize, nullptr);
}

static void jsoundfile_readfloats(t_jsoundfile* x, float* dest, long first, long count,
                                  long channels)
{
    SoundFileState& s = *x->state;
    if (!s.reader || !dest || count <= 0 || channels <= 0)
        return;
    const int n = (int)s.reader->numChannels;
    const bool isfloat = soundfile_word_is_float(x);
    const bool mixdown = n >= 2 && channels == 1;
    const int asked = mixdown ? n : (int)channels;
    // Kept between calls: fresh pages for every block cost more than the read.
    const size_t words = (size_t)asked * (size_t)count;
    if (s.scratch.size() < words)
        s.scratch.resize(words);
    s.lanes.assign((size_t)asked + 1, nullptr);
    for (int c = 0; c < asked; c++)
        s.lanes[(size_t)c] = s.scratch.data() + (size_t)c * (size_t)count;
    if (!s.reader->read(s.lanes.data(), asked, first, (int)count, true)) {
        cpost("jsoundfile fail\n");
        return;
    }
    int* const* lanes = s.lanes.data();
    if (mixdown) {
        for (long k = 0; k < count; k++) {
            double sum = 0;
            for (int c = 0; c < n; c++)
                sum += soundfile_word_value(lanes[c][k], isfloat);
            dest[k] = (float)(sum / n);
        }
    } else if (channels == 1 && isfloat) {
        memcpy(dest, lanes[0], (size_t)count * sizeof(float));
    } else {
        for (int c = 0; c < asked; c++) {
            const int* lane = lanes[c];
            for (long k = 0; k < count; k++)
                dest[k * channels + c] = soundfile_word_value(lane[k], isfloat);
        }
    }
}

static long jsoundfile_writefloats(t_jsoundfile* x, const float* values, long frames,
                                   long channels, long bits, long floatflag)
{
    SoundFileState& s = *x->state;
    if (frames <= 0 || channels <= 0 || !values || !s.file)
        return -1;
    if (bits == 0)
        bits = 24;
    // Made in memory, then written whole beside the old file and renamed
    // over it, so that a failure leaves the old file whole (and its mode, and
    // a link of that name).
    juce::MemoryBlock made;
    auto out = std::make_unique<juce::MemoryOutputStream>(made, false);
    const juce::StringPairArray nometadata;
    bool wrote;
    if (x->format == kAIFF && floatflag) {
        wrote = soundfile_write_aiff_float(*out, values, frames, channels, x->samplerate);
        out.reset();
    } else {
        std::unique_ptr<juce::AudioFormatWriter> writer;
        const double rate = (double)x->samplerate;
        const unsigned ch = (unsigned)channels;
        if (x->format == kAIFF)
            writer.reset(juce::AiffAudioFormat().createWriterFor(out.get(), rate, ch, (int)bits,
                                                                  nometadata, 0));
        else if (x->format == kWAVE)
            writer.reset(juce::WavAudioFormat().createWriterFor(out.get(), rate, ch, (int)bits,
                                                                 nometadata, 0));
        else if (x->format == kFLAC)
            writer.reset(juce::FlacAudioFormat().createWriterFor(out.get(), rate, ch, (int)bits,
                                                                  nometadata, 0));
        else
            writer.reset(KivRawAudioFormat().createWriterFor(out.get(), rate, ch, (int)bits,
                                                              nometadata, 0, floatflag != 0));
        if (!writer) {
            error("jsoundfile_writefloats: bogus format specified");
            return -1;
        }
        out.release();  // the writer owns it now
        // The toolkit's 32-bit WAV writer takes float bits only; its other
        // writers take integers whatever the flag says.
        const bool floatwords =
            bits == 32 && (x->format == kWAVE || (floatflag && x->format != kFLAC));
        juce::HeapBlock<int32_t> words((size_t)frames * (size_t)channels);
        juce::HeapBlock<const int*> lanes((size_t)channels + 1);
        for (long c = 0; c < channels; c++) {
            int32_t* lane = words.get() + (size_t)c * (size_t)frames;
            for (long k = 0; k < frames; k++) {
                float v = values[k * channels + c];
                lane[k] = floatwords ? soundfile_floatbits(v) : soundfile_scaled(v);
            }
            lanes[c] = lane;
        }
        lanes[channels] = nullptr;
        wrote = writer->write(lanes.get(), (int)frames);
        writer.reset();  // completes the file
    }
    if (!wrote || file_replacecontent(s.file->getFullPathName().toRawUTF8(), made.getData(), made.getSize(),
                                      0666) != 0) {
        error("%s", kStreamError);
        return -1;
    }
    return 0;
}

static long jsoundfile_sr(t_jsoundfile* x, double rate)
{
    x->samplerate = (long)rate;
    return x->samplerate;
}

static long jsoundfile_getsr(t_jsoundfile* x)
{
    return x->state->reader ? (long)x->state->reader->sampleRate : 0;
}

static void jsoundfile_format(t_jsoundfile* x, t_fourcc code) { x->format = code; }
static long jsoundfile_getformat(t_jsoundfile* x) { return (long)x->format; }

static long jsoundfile_getchannelcount(t_jsoundfile* x)
{
    return x->state->reader ? (long)x->state->reader->numChannels : 0;
}

static long jsoundfile_getlength(t_jsoundfile* x)
{
    return x->state->reader ? (long)x->state->reader->lengthInSamples : 0;
}

#define JSOUNDFILE_GETTER(field) \
    static long jsoundfile_get##field(t_jsoundfile* x) { return x->field; }
JSOUNDFILE_GETTER(sustainloopmode)
JSOUNDFILE_GETTER(sustainloopstart)
JSOUNDFILE_GETTER(sustainloopend)
JSOUNDFILE_GETTER(releaseloopmode)
JSOUNDFILE_GETTER(releaseloopstart)
JSOUNDFILE_GETTER(releaseloopend)
JSOUNDFILE_GETTER(basepitch)
JSOUNDFILE_GETTER(detune)
JSOUNDFILE_GETTER(lowpitch)
JSOUNDFILE_GETTER(highpitch)
JSOUNDFILE_GETTER(lowvelocity)
JSOUNDFILE_GETTER(highvelocity)
JSOUNDFILE_GETTER(gain)
#undef JSOUNDFILE_GETTER

// Walks only inside the copy: counts and name lengths may claim more than
// the chunk holds.
static long jsoundfile_searchmarkers(t_jsoundfile* x, long id)
{
    const unsigned char* m = x->markers;
    if (!m)
        return 0;
    uint32_t body;
    memcpy(&body, m + 4, 4);
    const int64_t end = (int64_t)body + 8;
    if (end < 10)
        return 0;
    uint16_t count;
    memcpy(&count, m + 8, 2);
    int64_t p = 10;
    for (uint16_t i = 0; i < count && p + 7 <= end; i++) {
        int16_t mid;
        uint32_t pos;
        memcpy(&mid, m + p, 2);
        memcpy(&pos, m + p + 2, 4);
        if (mid == (int16_t)id)
            return (long)pos;
        unsigned char namelen = m[p + 6];
        p += 7 + namelen + ((namelen & 1) ? 0 : 1);
    }
    return 0;
}

static void jsoundfile_start(t_jsoundfile* x)
{
    SoundFileState& s = *x->state;
    if (!s.transport)
        return;
    s.transport->setPosition(0.0);
    s.transport->start();
    x->playing = true;
}

static void jsoundfile_stop(t_jsoundfile* x)
{
    if (x->state->transport)
        x->state->transport->stop();
}

static void jsoundfile_resume(t_jsoundfile* x)
{
    if (x->state->transport) {
        x->state->transport->start();
        x->playing = true;
    }
}

static void jsoundfile_loop(t_jsoundfile* x, long on)
{
    SoundFileState& s = *x->state;
    if (s.transport)
        s.transport->setLooping(on != 0);
    if (s.readerSource)
        s.readerSource->setLooping(on != 0);
}

static void jsoundfile_speed(t_jsoundfile* x, const double* ratio)
{
    SoundFileState& s = *x->state;
    if (!ratio || !s.resampler || !s.reversible)
        return;
    s.reversible->forward = *ratio >= 0;
    s.resampler->setResamplingRatio(std::fabs(*ratio));
}

static void jsoundfile_preparetoplay(t_jsoundfile* x, long blocksize, const double* rate)
{
    x->blocksize = blocksize;
    x->prepared_rate = rate ? *rate : 0.0;
    x->samplerate = (long)x->prepared_rate;
    soundfile_prepare(x);
}

static void jsoundfile_playsamples(t_jsoundfile* x, long channels, long frames, double** outs)
{
    SoundFileState& s = *x->state;
    if (!outs || channels <= 0 || frames <= 0)
        return;
    if (!s.resampler || !s.prepared) {
        for (long c = 0; c < channels; c++)
            if (outs[c])
                std::fill(outs[c], outs[c] + frames, 0.0);
        return;
    }
    const int capacity = s.playback.getNumSamples();
    // Larger counts than the buffer holds go in buffer-sized pieces.
    for (long done = 0; done < frames;) {
        const int n = (int)std::min<long>(frames - done, capacity);
        if (s.renderStart + n > capacity)
            s.renderStart = 0;
        s.renderLength = n;
        s.resampler->getNextAudioBlock(
            juce::AudioSourceChannelInfo(&s.playback, s.renderStart, s.renderLength));
        for (long c = 0; c < channels; c++) {
            if (!outs[c])
                continue;
            double* out = outs[c] + done;
            // A caller with more channels than the buffer gets silence there.
            if (c < s.playback.getNumChannels()) {
                const float* in = s.playback.getReadPointer((int)c, s.renderStart);
                for (int k = 0; k < n; k++)
                    out[k] = in[k];
            } else
                std::fill(out, out + n, 0.0);
        }
        s.renderStart += n;
        if (s.renderStart + n > capacity)
            s.renderStart = 0;
        done += n;
    }
    if (!s.transport->isPlaying() && x->playing.exchange(false))
        if (t_jsoundfile_notify fn = x->notify_fn.load())
            fn(x->notify_object.load());
}

static void jsoundfile_setcallback(t_jsoundfile* x, t_object* obj, t_jsoundfile_notify fn)
{
    x->notify_object.store(obj);
    x->notify_fn.store(fn);
}

void jsoundfile_initclass(void)
{
    if (s_soundfile_class)
        return;
    t_class* c = class_new("jsoundfile", (method)jsoundfile_new, (method)jsoundfile_free,
                           (long)sizeof(t_jsoundfile), nullptr, 0);
    if (!c)
        return;
    struct entry {
        method fn;
        const char* name;
    };
    const entry methods[] = {
        {(method)jsoundfile_open, "open"},
        {(method)jsoundfile_close, "close"},
        {(method)jsoundfile_readfloats, "readfloats"},
        {(method)jsoundfile_writefloats, "writefloats"},
        {(method)jsoundfile_sr, "sr"},
        {(method)jsoundfile_getsr, "getsr"},
        {(method)jsoundfile_format, "format"},
        {(method)jsoundfile_getformat, "getformat"},
        {(method)jsoundfile_getchannelcount, "getchannelcount"},
        {(method)jsoundfile_getlength, "getlength"},
        {(method)jsoundfile_getsustainloopmode, "getsustainloopmode"},
        {(method)jsoundfile_getsustainloopstart, "getsustainloopstart"},
        {(method)jsoundfile_getsustainloopend, "getsustainloopend"},
        {(method)jsoundfile_getreleaseloopmode, "getreleaseloopmode"},
        {(method)jsoundfile_getreleaseloopstart, "getreleaseloopstart"},
        {(method)jsoundfile_getreleaseloopend, "getreleaseloopend"},
        {(method)jsoundfile_getbasepitch, "getbasepitch"},
        {(method)jsoundfile_getdetune, "getdetune"},
        {(method)jsoundfile_getlowpitch, "getlowpitch"},
        {(method)jsoundfile_gethighpitch, "gethighpitch"},
        {(method)jsoundfile_getlowvelocity, "getlowvelocity"},
        {(method)jsoundfile_gethighvelocity, "gethighvelocity"},
        {(method)jsoundfile_getgain, "getgain"},
        {(method)jsoundfile_searchmarkers, "searchmarkers"},
        {(method)jsoundfile_start, "start"},
        {(method)jsoundfile_stop, "stop"},
        {(method)jsoundfile_stop, "pause"},
        {(method)jsoundfile_resume, "resume"},
        {(method)jsoundfile_loop, "loop"},
        {(method)jsoundfile_speed, "speed"},
        {(method)jsoundfile_preparetoplay, "preparetoplay"},
        {(method)jsoundfile_playsamples, "playsamples"},
        {(method)jsoundfile_setcallback, "setcallback"},
    };
    for (const entry& e : methods)
        class_addmethod(c, e.fn, e.name, A_CANT, 0);
    class_addattr(c, attr_offset_new("forcefloat", gensym("char"), 0, nullptr, nullptr,
                                     (long)offsetof(t_jsoundfile, forcefloat)));
    class_register(gensym("nobox"), c);
    s_soundfile_class = c;
}

}  // extern "C"
