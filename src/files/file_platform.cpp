// file_platform.cpp: the system's errors as the file layer's codes, dates
// since 1904, and matching names on disk ignoring case so that patchers made
// on a case-insensitive disk still find their files.

#include "files/file_platform.h"

#include <cerrno>
#include <cstring>
#include <climits>
#include <string>
#include <vector>

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include "files/folder_names.h"
#include "kiv/memory.h"
#include "object/charset_internal.h"

namespace {

bool is_ascii(const char* s)
{
    for (; *s; s++)
        if ((unsigned char)*s >= 0x80)
            return false;
    return true;
}

// Composed UTF-16 units of a UTF-8 text; empty when the text is not UTF-8,
// so such a name only ever matches byte for byte.
std::u16string composed_units(const char* text)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = 0;
    u_strFromUTF8(nullptr, 0, &n, text, -1, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return {};
    std::u16string units((size_t)n, u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8((UChar*)units.data(), n, nullptr, text, -1, &status);
    if (U_FAILURE(status))
        return {};
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status))
        return units;
    int32_t m = unorm2_normalize(nfc, (const UChar*)units.data(), n, nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return units;
    std::u16string out((size_t)m, u'\0');
    status = U_ZERO_ERROR;
    unorm2_normalize(nfc, (const UChar*)units.data(), n, (UChar*)out.data(), m, &status);
    return U_FAILURE(status) ? units : out;
}

}  // namespace

extern "C" short file_platform_errcode(int err)
{
    switch (err) {
    case 0: return 0;
    case ENOENT:
    case ENOTDIR:
    case ELOOP: return FILE_ERR_NOTFOUND;
    case EACCES:
    case EPERM:
    case EROFS: return FILE_ERR_READONLY;
    case EEXIST: return FILE_ERR_EXISTS;
    case EBUSY:
    case ETXTBSY:
    case ENOTEMPTY: return FILE_ERR_BUSY;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return FILE_ERR_DISKFULL;
    case EMFILE:
    case ENFILE: return FILE_ERR_TOOMANYOPEN;
    case ENAMETOOLONG: return FILE_ERR_BADNAME;
    case EINVAL: return FILE_ERR_PARAM;
    case EBADF: return FILE_ERR_BADREF;
    case ENOMEM: return FILE_ERR_MEMORY;
    case EISDIR: return FILE_ERR_NOTAFILE;
    case EXDEV: return FILE_ERR_DIFFVOLUME;
    case ESPIPE:
    case EOVERFLOW: return FILE_ERR_POSITION;
    default: return FILE_ERR_IO;
    }
}

extern "C" const char* file_platform_errtext(short code)
{
    switch (code) {
    case FILE_ERR_IO: return "the disk could not be read or written";
    case FILE_ERR_BADNAME: return "the name is too long";
    case FILE_ERR_EOF: return "the file ends early";
    case FILE_ERR_POSITION: return "the file cannot be read at that position";
    case FILE_ERR_TOOMANYOPEN: return "too many files are open";
    case FILE_ERR_NOTFOUND: return "no such file or folder";
    case FILE_ERR_BUSY: return "the file is in use";
    case FILE_ERR_EXISTS: return "the file exists already";
    case FILE_ERR_PARAM: return "the name is not valid";
    case FILE_ERR_BADREF: return "the file is not open";
    case FILE_ERR_DISKFULL: return "the disk is full";
    case FILE_ERR_MEMORY: return "out of memory";
    case FILE_ERR_NOTAFILE: return "is a folder";
    case FILE_ERR_DIFFVOLUME: return "the places are on different disks";
    case FILE_ERR_READONLY: return "permission denied";
    default: return nullptr;
    }
}

// Dates come from files and project texts too: one past the range stops at
// its end instead of wrapping round.
extern "C" int64_t file_platform_datefromunix(int64_t unixseconds)
{
    int64_t date;
    if (__builtin_add_overflow(unixseconds, (int64_t)FILE_PLATFORM_EPOCH_OFFSET, &date))
        return INT64_MAX;
    return date;
}

extern "C" int64_t file_platform_unixfromdate(int64_t date)
{
    int64_t unixseconds;
    if (__builtin_sub_overflow(date, (int64_t)FILE_PLATFORM_EPOCH_OFFSET, &unixseconds))
        return INT64_MIN;
    return unixseconds;
}

extern "C" void file_platform_localdate(int64_t date, struct tm* out)
{
    if (!out)
        return;
    *out = tm{};
    time_t t = (time_t)file_platform_unixfromdate(date);
    if (!localtime_r(&t, out))
        *out = tm{};
}

extern "C" int64_t file_platform_datefromtimespec(const struct timespec* ts)
{
    return ts ? file_platform_datefromunix((int64_t)ts->tv_sec) : 0;
}

extern "C" long file_platform_namecompare(const char* a, const char* b)
{
    if (!a || !b)
        return -1;
    if (strcmp(a, b) == 0)
        return 0;
    if (is_ascii(a) && is_ascii(b))
        return strcasecmp(a, b) == 0 ? 1 : -1;
    std::u16string ua = composed_units(a), ub = composed_units(b);
    if (ua.empty() || ub.empty())
        return -1;
    UErrorCode status = U_ZERO_ERROR;
    int32_t r = u_strCaseCompare((const UChar*)ua.data(), (int32_t)ua.size(), (const UChar*)ub.data(),
                                 (int32_t)ub.size(), U_FOLD_CASE_DEFAULT, &status);
    return U_SUCCESS(status) && r == 0 ? 1 : -1;
}

std::string file_platform_namekey(const char* name)
{
    if (!name)
        return {};
    std::string key = name;
    if (is_ascii(name)) {
        // strcasecmp's equality, which is ICU's folding on this range.
        for (char& c : key)
            if (c >= 'A' && c <= 'Z')
                c = (char)(c - 'A' + 'a');
        return key;
    }
    std::u16string units = composed_units(name);
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = units.empty() ? 0
                              : u_strFoldCase(nullptr, 0, (const UChar*)units.data(),
                                              (int32_t)units.size(), U_FOLD_CASE_DEFAULT, &status);
    if (units.empty() || (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)))
        // 0xFF begins no UTF-8 text, so this key meets no other name's.
        return "\xff" + key;
    std::u16string folded((size_t)n, u'\0');
    status = U_ZERO_ERROR;
    u_strFoldCase((UChar*)folded.data(), n, (const UChar*)units.data(), (int32_t)units.size(),
                  U_FOLD_CASE_DEFAULT, &status);
    int32_t bytes = 0;
    UErrorCode size_status = U_ZERO_ERROR;
    u_strToUTF8(nullptr, 0, &bytes, (const UChar*)folded.data(), n, &size_status);
    if (U_FAILURE(status) || (size_status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(size_status)))
        return "\xff" + key;
    std::string out((size_t)bytes, '\0');
    size_status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), bytes, nullptr, (const UChar*)folded.data(), n, &size_status);
    return U_FAILURE(size_status) ? "\xff" + key : out;
}

// Composition goes through the character-set module, so names compare the
// same here as everywhere else in the system.
extern "C" short file_platform_composed(const char* text, char* out, long size)
{
    if (!text || !out || size <= 0)
        return -1;
    out[0] = 0;
    char* composed = nullptr;
    long composed_size = 0;
    // Not UTF-8, or plain ASCII: passed on as the disk spells it.
    bool made = kivstring_conform(text, (long)strlen(text), &composed, &composed_size) && composed;
    const char* result = made ? composed : text;
    size_t n = strlen(result);
    short err = (long)n < size ? 0 : -1;
    if (!err)
        memcpy(out, result, n + 1);
    if (made)
        sysmem_freeptr(composed);
    return err;
}

extern "C" short file_platform_findname(const char* folderpath, const char* name, char* found,
                                        long size)
{
    if (!folderpath || !name || !*name || !found || size <= 0)
        return FILE_ERR_PARAM;
    found[0] = 0;
    // The folder's names that equal this one ignoring case, from the names
    // kept of it, in the order the folder lists them.
    std::vector<std::string> names;
    if (short err = folder_names_matching(folderpath, file_platform_namekey(name), &names))
        return err;
    // Equal in composed form counts as exact: the disk may hold the
    // decomposed spelling of a name typed composed.
    std::string want(PATH_MAX, '\0'), disk(PATH_MAX, '\0');
    bool want_ok = file_platform_composed(name, want.data(), PATH_MAX) == 0;
    std::string exact, caseless;
    bool have_exact = false, have_caseless = false;
    for (const std::string& d : names) {
        long c = file_platform_namecompare(name, d.c_str());
        if (c < 0)
            continue;
        if (c == 0) {
            exact = d;
            have_exact = true;
            break;
        }
        if (!have_exact && want_ok && file_platform_composed(d.c_str(), disk.data(), PATH_MAX) == 0 &&
            strcmp(want.c_str(), disk.c_str()) == 0) {
            exact = d;
            have_exact = true;
        } else if (!have_caseless || strcmp(d.c_str(), caseless.c_str()) < 0) {
            caseless = d;
            have_caseless = true;
        }
    }
    if (!have_exact && !have_caseless)
        return FILE_ERR_NOTFOUND;
    const std::string& pick = have_exact ? exact : caseless;
    if ((long)pick.size() >= size)
        return FILE_ERR_BADNAME;
    memcpy(found, pick.c_str(), pick.size() + 1);
    return 0;
}
