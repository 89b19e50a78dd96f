// syslog_capture.h: points the system log at a file of the test's own for the
// fixture's lifetime, so tests read exactly what was logged.
#pragma once

#include <string>

class SyslogCapture {
public:
    SyslogCapture();
    ~SyslogCapture();
    SyslogCapture(const SyslogCapture&) = delete;
    SyslogCapture& operator=(const SyslogCapture&) = delete;

    // Everything logged since the capture began.
    std::string text() const;

private:
    std::string path_;
    std::string old_;
    bool had_old_ = false;
};
