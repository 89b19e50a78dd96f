// syslog_capture.cpp: the system-log fixture over the KIV_SYSLOG variable.

#include "support/syslog_capture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

// Points KIV_SYSLOG at a fresh empty temporary file, reads that file by name on demand, and
// restores or unsets the variable at the end.
SyslogCapture::SyslogCapture()
{
    char name[] = "/tmp/kiv_syslog_XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0)
        close(fd);
    path_ = name;
    if (const char* old = std::getenv("KIV_SYSLOG")) {
        had_old_ = true;
        // Copied before the setenv below, which may overwrite or free the storage getenv pointed
        // into.
        old_ = old;
    }
    setenv("KIV_SYSLOG", path_.c_str(), 1);
}

SyslogCapture::~SyslogCapture()
{
    if (had_old_)
        setenv("KIV_SYSLOG", old_.c_str(), 1);
    else
        unsetenv("KIV_SYSLOG");
    std::remove(path_.c_str());
}

std::string SyslogCapture::text() const
{
    std::ifstream in(path_);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}
