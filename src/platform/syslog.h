// syslog.h: the system log. Standard error, or the file named by the
// environment variable KIV_SYSLOG; one line per message, no time stamp.
#pragma once

// Writes the text as one line: a trailing newline is added when missing.
void syslog_write(const char* text);
