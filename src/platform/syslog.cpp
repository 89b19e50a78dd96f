// syslog.cpp: the system log. Each message is one write(2) so lines from
// several threads never interleave; the file is opened per message because
// messages are rare and tests point KIV_SYSLOG at a new file between runs.
// A message is one line: a control character inside it (a line feed in a
// file name) is written as an escape, so no text can begin a line of its own.

#include "platform/syslog.h"

#include "platform/printable.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

void syslog_write(const char* text)
{
    size_t length = text ? strlen(text) : 0;
    if (length > 0 && text[length - 1] == '\n')
        length--;
    std::string line = printable_text(text, length);
    line.push_back('\n');

    const char* path = std::getenv("KIV_SYSLOG");
    int fd = 2;
    bool opened = false;
    if (path && *path) {
        int f = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (f >= 0) {
            fd = f;
            opened = true;
        }
    }
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n <= 0)
            break;
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (opened)
        ::close(fd);
}
