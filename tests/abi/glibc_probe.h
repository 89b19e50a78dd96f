// glibc_probe.h: the probe library's two calls.
#pragma once

extern "C" {
unsigned int glibcprobe_error(void);
long long glibcprobe_monotonic_ns(void);
}
