// webview_lines_fuzz.cpp: the bytes a web view program sends its box, read
// as the box reads its socket: cut into bounded lines in pieces of every
// size, each line split, unescaped and checked as a report.

#include <string>

#include "docs/web_instance.h"
#include "docs/webview_lines.h"
#include "fuzz_startup.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte chooses how the rest arrives: as the socket hands over
    // what it holds, in pieces of 1 to 256 bytes.
    if (size == 0)
        return 0;
    const size_t piece = (size_t)data[0] + 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const size_t count = size - 1;
    t_webview_reader reader;
    std::string line;
    for (size_t at = 0; at < count; at += piece) {
        webview_reader_feed(&reader, bytes + at, count - at < piece ? count - at : piece);
        for (;;) {
            const WebviewRead r = webview_reader_next(&reader, &line);
            if (r != WebviewRead::line)
                break;
            t_webreport report;
            webreport_parse(line, &report);
        }
    }
    return 0;
}
