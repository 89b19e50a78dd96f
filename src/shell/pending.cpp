// pending.cpp: stands in for the application shell until it is built.

#include "shell/pending.h"

#include "platform/syslog.h"

extern "C" void cocoa_utils_outputdebugstring(const char* text) { syslog_write(text); }
