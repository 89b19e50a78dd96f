// collective_fuzz.cpp: a collective file (header, data, the directory's
// chunks) opened from memory: the directory read, each entry opened and its
// bytes read, and every entry looked up by name.

#include <vector>

#include "fuzz_startup.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "kiv/sysfile.h"
#include "loader/collective_internal.h"
#include "loader/xpcoll_internal.h"

namespace {

void fuzz_readentries(t_xpcoll* x)
{
    long count = (long)linklist_getsize(x->c_entries);
    for (long i = 0; i < count; i++) {
        auto* e = (t_xpcentry*)linklist_getindex(x->c_entries, i);
        if (!e)
            continue;
        if (e->e_name)
            xpcoll_getnamedentry(x, e->e_name);
        t_filehandle fh = nullptr;
        if (xpcoll_openentry(x, e, &fh) || !fh)
            continue;
        long eof = 0;
        if (sysfile_geteof(fh, &eof) == 0 && eof > 0 && eof <= (1 << 20)) {
            std::vector<char> bytes((size_t)eof);
            long n = eof;
            sysfile_read(fh, &n, bytes.data());
        }
        sysfile_close(fh);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    t_handle h = fuzz_handle(data, size);
    if (!h)
        return 0;
    t_filehandle fh = nullptr;
    // The collective closes the file handle and, with it, the data.
    if (sysfile_openhandle(h, SYSFILE_FLAG_FREEONCLOSE, &fh)) {
        sysmem_freehandle(h);
        return 0;
    }
    t_xpcoll* x = xpcoll_new(gensym("fuzz.kvf"), XPCOLL_MEMORYFOLDER, fh, xpcoll_newvolid());
    if (!x) {
        sysfile_close(fh);
        return 0;
    }
    // Held as an opener holds it: each entry opened references it in turn.
    xpcoll_reference(x);
    if (xpcoll_loaddirectory(x) == 0)
        fuzz_readentries(x);
    xpcoll_dereference(x);
    return 0;
}
