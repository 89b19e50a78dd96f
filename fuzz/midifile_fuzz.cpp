// midifile_fuzz.cpp: MIDI files and the text form of sequences, as `seq` and
// `follow` read them from outside. Input that starts like a MIDI file goes to
// the MIDI file reader (and again as the header-less form); anything else is
// parsed as message text and read as a text sequence. What was read is
// written back both ways, and the store is freed.

#include <cstring>

#include "builtins/midiseq.h"
#include "fuzz_startup.h"
#include "kiv/kernel.h"

namespace {

void write_back(const t_msstore* s)
{
    size_t size = 0;
    if (unsigned char* bytes = midifile_write(s, &size)) {
        t_msstore again;
        msstore_init(&again);
        char err[128];
        midifile_read(&again, bytes, size, false, err, sizeof err);
        msstore_clear(&again);
        sysmem_freeptr(bytes);
    }
    if (void* text = midiseq_writetextbinbuf(s))
        freeobject((t_object*)text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char err[128];
    t_msstore s;
    msstore_init(&s);
    if (size >= 2 && !memcmp(data, "MT", 2)) {
        if (midifile_read(&s, data, size, false, err, sizeof err) == 0)
            write_back(&s);
        msstore_clear(&s);
        if (midifile_read(&s, data, size, true, err, sizeof err) == 0)
            write_back(&s);
        msstore_clear(&s);
        return 0;
    }
    void* b = binbuf_new();
    t_handle h = fuzz_handle(data, size);
    if (b && h) {
        binbuf_text(b, h, (long)size);
        if (midiseq_readtextbinbuf(&s, b, err, sizeof err) == 0)
            write_back(&s);
    }
    msstore_clear(&s);
    if (h)
        sysmem_freehandle(h);
    if (b)
        freeobject((t_object*)b);
    return 0;
}
