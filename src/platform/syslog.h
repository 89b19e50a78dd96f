// syslog.h: the system log. Standard error, or the file named by the
// environment variable KIV_SYSLOG; one line per message, no time stamp.
#pragma once

// Writes the text as one line: a trailing newline is added when missing,
// and control characters before it are written as escapes (printable.h).
void syslog_write(const char* text);
