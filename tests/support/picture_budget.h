// picture_budget.h: the budget of decoded pictures set for one test and put
// back after it, and a file's change time moved on as a later save moves it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "graphics/image_cache.h"

struct PictureBudget {
    explicit PictureBudget(long long bytes) : old(image_budget_test_set(bytes)) {}
    ~PictureBudget() { image_budget_test_set(old); }
    PictureBudget(const PictureBudget&) = delete;
    PictureBudget& operator=(const PictureBudget&) = delete;
    long long old;
};

// Ten seconds on: two writes close together may share one change time.
inline bool touch_later(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    struct timespec times[2] = {{0, UTIME_OMIT}, {st.st_mtim.tv_sec + 10, st.st_mtim.tv_nsec}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}
