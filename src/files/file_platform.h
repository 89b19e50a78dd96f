// file_platform.h: the one place where the system's errors, dates and name
// matching meet the file layer's conventions.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

extern "C" {

// Codes callers test; every errno passes through file_platform_errcode.
enum {
    FILE_ERR_IO = -36,          // any failure without a closer code
    FILE_ERR_BADNAME = -37,
    FILE_ERR_EOF = -39,
    FILE_ERR_POSITION = -40,
    FILE_ERR_TOOMANYOPEN = -42,
    FILE_ERR_NOTFOUND = -43,
    FILE_ERR_BUSY = -47,        // also a folder that is not empty
    FILE_ERR_EXISTS = -48,
    FILE_ERR_PARAM = -50,
    FILE_ERR_BADREF = -51,
    FILE_ERR_DISKFULL = -34,
    FILE_ERR_MEMORY = -108,
    FILE_ERR_NOTAFILE = -1302,
    FILE_ERR_DIFFVOLUME = -1303,
    FILE_ERR_READONLY = -5000
};

// The file layer's code for an errno value (0 for 0).
short file_platform_errcode(int err);
// What a code of the file layer means, in words a user reads beside it
// ("permission denied"); null for a code of no file failure.
const char* file_platform_errtext(short code);

// Seconds between 1 January 1904 and 1 January 1970.
enum : int64_t { FILE_PLATFORM_EPOCH_OFFSET = 2082844800LL };
// Unix seconds to seconds since 1904 and back; fractions are dropped.
int64_t file_platform_datefromunix(int64_t unixseconds);
int64_t file_platform_unixfromdate(int64_t date);
int64_t file_platform_datefromtimespec(const struct timespec* ts);
// A date of the file layer (counted from UTC) as the local calendar shows
// that instant, daylight saving included; all fields 0 when it cannot be had.
void file_platform_localdate(int64_t date, struct tm* out);

// Finds the name in the folder as the disk spells it: an exact (composed)
// match first, else the first match ignoring case in name order. 0 with the
// disk's spelling in found (size bytes), -43 when none, -37 when it does not
// fit, else the folder's error.
short file_platform_findname(const char* folderpath, const char* name, char* found, long size);
// 0 when the names are equal byte for byte, 1 when equal in composed form
// ignoring case, -1 otherwise.
long file_platform_namecompare(const char* a, const char* b);
// The text in composed form, bounded by size: 0, or -1 when it does not fit.
short file_platform_composed(const char* text, char* out, long size);

}  // extern "C"

// The form in which names that file_platform_namecompare finds equal are
// equal byte for byte (composed, case folded), for keeping a folder's names
// in a set. A name that is not UTF-8 stands for itself alone.
std::string file_platform_namekey(const char* name);
