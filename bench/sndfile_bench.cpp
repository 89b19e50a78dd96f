// sndfile_bench.cpp: reading the header of a sparse 2 GB WAVE beside reading
// its first 4 KB (one pread on an open descriptor; open, pread and close;
// and the file layer's own open and read), which shows that no sample data
// is read; and 64 MB read
// through the asynchronous worker in 1 MB requests beside a direct pread
// loop that drops the pages it read as the worker's uncached reads do.
// Each benchmark times both sides in the same iterations and reports their
// ratio as a counter.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "files/sndfile_internal.h"
#include "kiv/asyncfile.h"
#include "kiv/fileops.h"
#include "kiv/paths.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct BenchFolder {
    std::string root;
    short id = 0;
    BenchFolder()
    {
        char pattern[] = "/tmp/kivsndbenchXXXXXX";
        root = mkdtemp(pattern);
        char name[PATH_NAME_SIZE];
        path_frompathname(root.c_str(), &id, name);
    }
    ~BenchFolder()
    {
        std::string cmd = "rm -rf '" + root + "'";
        if (system(cmd.c_str()) != 0)
            return;
    }
    std::string path(const char* name) const { return root + "/" + name; }
};

void BM_SndfileInfo_Sparse2GB(benchmark::State& state)
{
    BenchFolder folder;
    const long datasize = 2147483000L;
    t_filehandle fh = nullptr;
    path_createsysfile("big.wav", folder.id, 0, &fh);
    sndfile_writeheader(fh, KIV_FOURCC('W', 'A', 'V', 'E'), datasize, 2, 2, 44100, KIV_FOURCC('N', 'O', 'N', 'E'));
    sysfile_seteof(fh, 48 + datasize);
    sysfile_close(fh);
    int fd = open(folder.path("big.wav").c_str(), O_RDONLY);
    char buf[4096];
    double info_time = 0, pread_time = 0, open_pread_time = 0, layer_time = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        t_sndfileinfo info{};
        long err = sndfile_info("big.wav", folder.id, KIV_FOURCC('W', 'A', 'V', 'E'), &info);
        info_time += seconds_since(t0);
        if (err || info.datasize != datasize)
            state.SkipWithError("header not read");
        t0 = Clock::now();
        benchmark::DoNotOptimize(pread(fd, buf, sizeof buf, 0));
        pread_time += seconds_since(t0);
        t0 = Clock::now();
        int other = open(folder.path("big.wav").c_str(), O_RDONLY);
        benchmark::DoNotOptimize(pread(other, buf, sizeof buf, 0));
        close(other);
        open_pread_time += seconds_since(t0);
        // The same 4 KB through the file layer's own open, which resolves the
        // name through the path table first.
        t0 = Clock::now();
        t_filehandle layer = nullptr;
        path_opensysfile("big.wav", folder.id, &layer, READ_PERM);
        long count = sizeof buf;
        sysfile_read(layer, &count, buf);
        sysfile_close(layer);
        layer_time += seconds_since(t0);
    }
    close(fd);
    double n = (double)state.iterations();
    state.counters["info_us"] = info_time / n * 1e6;
    state.counters["pread_us"] = pread_time / n * 1e6;
    state.counters["open_pread_close_us"] = open_pread_time / n * 1e6;
    state.counters["ratio_to_pread"] = info_time / pread_time;
    state.counters["ratio_to_open_pread_close"] = info_time / open_pread_time;
    state.counters["ratio_to_layer_open_read"] = info_time / layer_time;
}
BENCHMARK(BM_SndfileInfo_Sparse2GB)->Iterations(20000);

void BM_AsyncRead_64MB(benchmark::State& state)
{
    constexpr long kMB = 1 << 20;
    constexpr long kRequests = 64;
    BenchFolder folder;
    {
        std::vector<char> block((size_t)kMB, 'k');
        int fd = open(folder.path("data.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (long i = 0; i < kRequests; i++)
            if (write(fd, block.data(), (size_t)kMB) != kMB)
                state.SkipWithError("could not write the file");
        fsync(fd);
        close(fd);
    }
    std::vector<char> buffer((size_t)(kMB * kRequests));
    std::vector<t_asyncfile_params> params((size_t)kRequests);
    t_asyncfile* file = nullptr;
    if (asyncfile_create("data.bin", folder.id, READ_PERM, 0, &file, 0))
        state.SkipWithError("could not open the file");
    int fd = open(folder.path("data.bin").c_str(), O_RDONLY);
    double async_time = 0, pread_time = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (long i = 0; i < kRequests; i++) {
            t_asyncfile_params& p = params[(size_t)i];
            p = t_asyncfile_params{};
            p.file = file;
            p.requested = (uint64_t)kMB;
            p.buffer = buffer.data() + i * kMB;
            p.position = i * kMB;
            // The worker keeps the order: the last one done means all are.
            p.flags = i == kRequests - 1 ? ASYNCFILE_FLAG_WAIT : 0;
            asyncfile_read(&p);
        }
        async_time += seconds_since(t0);
        if (params.back().done != (uint64_t)kMB)
            state.SkipWithError("short read");
        t0 = Clock::now();
        for (long i = 0; i < kRequests; i++) {
            benchmark::DoNotOptimize(pread(fd, buffer.data() + i * kMB, (size_t)kMB, i * kMB));
            posix_fadvise(fd, i * kMB, kMB, POSIX_FADV_DONTNEED);
        }
        pread_time += seconds_since(t0);
    }
    close(fd);
    asyncfile_close(file);
    double bytes = (double)state.iterations() * (double)(kMB * kRequests);
    state.counters["async_MBps"] = bytes / async_time / kMB;
    state.counters["pread_MBps"] = bytes / pread_time / kMB;
    state.counters["throughput_ratio"] = pread_time / async_time;
}
BENCHMARK(BM_AsyncRead_64MB)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
