// pending.cpp: stands in for the application shell until it is built.

#include "shell/pending.h"

#include "platform/syslog.h"

extern "C" void cocoa_utils_outputdebugstring(const char* text) { syslog_write(text); }

// ---- alerts ----

#include <cstdarg>
#include <cstdio>

extern "C" void ouchstring(const char* format, ...)
{
    char text[2048];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    syslog_write(text);
}
