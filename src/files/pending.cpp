// pending.cpp: stands in for the file-type registry and the search path until
// they are built. Only the bundle suffix is known, and nothing is ever found.

#include "files/pending.h"

#include <cstring>

namespace {

const t_fourcc k_external_types[] = {KIV_FOURCC('i', 'L', 'a', 'X'), KIV_FOURCC('k', 'v', '6', '4')};

bool types_include_externals(const t_fourcc* types, short count)
{
    for (short i = 0; i < count; i++)
        for (t_fourcc t : k_external_types)
            if (types[i] == t)
                return true;
    return false;
}

}  // namespace

extern "C" void typelist_make(t_fourcc* types, long kind, short* count)
{
    short n = 0;
    if (kind & 2)
        for (t_fourcc t : k_external_types)
            types[n++] = t;
    if (count)
        *count = n;
}

extern "C" void fileformat_stripsuffix(char* name, const t_fourcc* types, short count)
{
    if (!name || !types_include_externals(types, count))
        return;
    size_t len = strlen(name);
    if (len > 4 && strcmp(name + len - 4, ".kvo") == 0)
        name[len - 4] = 0;
}

extern "C" short locatefile_extended(char*, short* outvol, t_fourcc*, const t_fourcc*, short)
{
    if (outvol)
        *outvol = 0;
    return 1;
}

// ---- default path and temporary resource file (compatibility entry points) ----
extern "C" short path_getdefault(void) { return 0; }

extern "C" short path_tempresfile(void) { return 0; }

// ---- file handles (path ID 0: plain POSIX paths) ----
#include "kiv/memory.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

struct _filestruct {
    int fd;
};

namespace {

std::string files_posixname(const char* name)
{
    if (strncmp(name, "root:", 5) == 0)
        name += 5;
    return name;
}

short files_errcode(int e)
{
    switch (e) {
    case ENOENT:
    case ENOTDIR: return -43;
    case EACCES:
    case EROFS:
    case EPERM: return -5000;
    default: return -36;
    }
}

}  // namespace

extern "C" short path_opensysfile(const char* name, short path, t_filehandle* fh, short perm)
{
    if (!name || !fh || path != 0)
        return -43;
    int flags = perm == WRITE_PERM ? O_WRONLY : perm == READWRITE_PERM ? O_RDWR : O_RDONLY;
    int fd = open(files_posixname(name).c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return files_errcode(errno);
    *fh = new _filestruct{fd};
    return 0;
}

extern "C" short path_createsysfile(const char* name, short path, t_fourcc, t_filehandle* fh)
{
    if (!name || !fh || path != 0)
        return -43;
    int fd = open(files_posixname(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return files_errcode(errno);
    *fh = new _filestruct{fd};
    return 0;
}

extern "C" short path_deletefile(const char* name, short path)
{
    if (!name || path != 0)
        return -43;
    return unlink(files_posixname(name).c_str()) == 0 ? 0 : files_errcode(errno);
}

extern "C" short path_namehasseparators(const char* name, char* sep)
{
    if (!name)
        return 0;
    for (const char* p = name; *p; p++)
        if (*p == '/' || *p == ':' || *p == '\\') {
            if (sep)
                *sep = *p;
            return 1;
        }
    return strncmp(name, "./", 2) == 0;
}

extern "C" void path_setexistingfile(const char*, short) {}

extern "C" short path_topathname(short path, const char* name, char* out)
{
    if (!name || !out || path != 0)
        return -43;
    std::string p = files_posixname(name);
    if (p.size() >= 2048)
        return -43;
    strcpy(out, p.c_str());
    return 0;
}

extern "C" t_max_err sysfile_read(t_filehandle fh, long* count, void* buf)
{
    if (!fh || !count || *count < 0)
        return -50;
    long want = *count, got = 0;
    while (got < want) {
        ssize_t n = read(fh->fd, (char*)buf + got, want - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *count = got;
            return files_errcode(errno);
        }
        if (n == 0)
            break;
        got += n;
    }
    *count = got;
    return got < want ? -39 : 0;
}

extern "C" t_max_err sysfile_write(t_filehandle fh, long* count, const void* data)
{
    if (!fh || !count || *count < 0)
        return -50;
    long want = *count, put = 0;
    while (put < want) {
        ssize_t n = write(fh->fd, (const char*)data + put, want - put);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *count = put;
            return n < 0 ? files_errcode(errno) : -36;
        }
        put += n;
    }
    *count = put;
    return 0;
}

extern "C" t_max_err sysfile_close(t_filehandle fh)
{
    if (!fh)
        return -50;
    int r = close(fh->fd);
    delete fh;
    return r == 0 ? 0 : -36;
}

extern "C" t_max_err sysfile_geteof(t_filehandle fh, long* length)
{
    struct stat st;
    if (!fh || !length || fstat(fh->fd, &st) != 0)
        return -50;
    *length = (long)st.st_size;
    return 0;
}

extern "C" t_max_err sysfile_seteof(t_filehandle fh, long length)
{
    if (!fh || length < 0)
        return -50;
    return ftruncate(fh->fd, length) == 0 ? 0 : files_errcode(errno);
}

extern "C" t_max_err sysfile_getpos(t_filehandle fh, long* pos)
{
    if (!fh || !pos)
        return -50;
    off_t p = lseek(fh->fd, 0, SEEK_CUR);
    if (p < 0)
        return -36;
    *pos = (long)p;
    return 0;
}

extern "C" t_max_err sysfile_setpos(t_filehandle fh, long mode, long pos)
{
    if (!fh)
        return -50;
    int whence = mode == SYSFILE_FROMLEOF ? SEEK_END : mode == SYSFILE_FROMMARK || mode == SYSFILE_ATMARK ? SEEK_CUR : SEEK_SET;
    return lseek(fh->fd, pos, whence) < 0 ? -40 : 0;
}

extern "C" t_max_err sysfile_readtohandle(t_filehandle fh, char*** h)
{
    long len = 0;
    if (!h || sysfile_geteof(fh, &len) || sysfile_setpos(fh, SYSFILE_FROMSTART, 0))
        return -50;
    t_handle data = sysmem_newhandle(len);
    if (!data)
        return -108;
    long n = len;
    t_max_err err = sysfile_read(fh, &n, *data);
    if (err && n != len) {
        sysmem_freehandle(data);
        return err;
    }
    *h = data;
    return 0;
}

extern "C" t_max_err sysfile_readtextfile(t_filehandle fh, t_handle h, long maxlen, long)
{
    long len = 0;
    if (!h || sysfile_geteof(fh, &len) || sysfile_setpos(fh, SYSFILE_FROMSTART, 0))
        return -50;
    if (maxlen > 0 && len > maxlen)
        len = maxlen;
    if (sysmem_resizehandle(h, len + 1))
        return -108;
    long n = len;
    t_max_err err = sysfile_read(fh, &n, *h);
    if (err && n != len)
        return err;
    long skip = (n >= 3 && (unsigned char)(*h)[0] == 0xEF && (unsigned char)(*h)[1] == 0xBB &&
                 (unsigned char)(*h)[2] == 0xBF) ? 3 : 0;
    memmove(*h, *h + skip, n - skip);
    (*h)[n - skip] = 0;
    sysmem_resizehandle(h, n - skip + 1);
    return 0;
}

extern "C" t_max_err sysfile_writetextfile(t_filehandle fh, t_handle h, long)
{
    if (!fh || !h)
        return -50;
    long size = sysmem_handlesize(h);
    std::string out;
    out.reserve(size);
    for (long i = 0; i < size; i++) {
        char c = (*h)[i];
        if (c == 0)
            break;
        if (c == '\r') {
            out += '\n';
            if (i + 1 < size && (*h)[i + 1] == '\n')
                i++;
        } else {
            out += c;
        }
    }
    long n = (long)out.size();
    if (t_max_err err = sysfile_write(fh, &n, out.data()))
        return err;
    long pos = 0;
    if (sysfile_getpos(fh, &pos))
        return -36;
    return sysfile_seteof(fh, pos);
}
