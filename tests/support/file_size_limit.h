// file_size_limit.h: makes writes past a size fail for the life of the
// object, as they fail on a full disk (the signal the limit raises is
// ignored meanwhile).
#pragma once

#include <csignal>
#include <memory>
#include <sys/resource.h>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit r = old_;
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_;
    void (*old_handler_)(int);
};

// For a table of cases in which a limit of 0 stands for none.
inline std::unique_ptr<FileSizeLimit> file_size_limit_unless_zero(rlim_t bytes)
{
    return bytes ? std::make_unique<FileSizeLimit>(bytes) : nullptr;
}
