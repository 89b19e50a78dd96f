// webview_lines.cpp: escaping, joining and splitting the lines of the web
// view protocol, and reading them from the socket within their bound.

#include "docs/webview_lines.h"

#include <cstring>

#include "files/percent_escapes.h"

namespace {

// Takes an unsigned char so that bytes from 0x80 up, as in UTF-8 text, compare as large values and
// pass unescaped; a signed char would make them negative and escape them.
bool needs_escape(unsigned char c) { return c <= 0x20 || c == '\\' || c == 0x7f; }

}  // namespace

std::string webview_escape(const std::string& field)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(field.size());
    for (unsigned char c : field) {
        if (needs_escape(c)) {
            out += '\\';
            // High digit first: a blank (0x20) is written as \20, a line feed as \0a.
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += (char)c;
        }
    }
    return out;
}

// On false, out keeps the bytes decoded before the bad one, so callers must not use it.
bool webview_unescape(const char* text, size_t length, std::string* out)
{
    out->clear();
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = (unsigned char)text[i];
        if (c != '\\') {
            // An unescaped special byte is no part of a well-formed field.
            if (needs_escape(c))
                return false;
            *out += (char)c;
            continue;
        }
        if (i + 2 >= length)
            return false;
        const int hi = percent_hexvalue(text[i + 1]), lo = percent_hexvalue(text[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        *out += (char)(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// An empty field adds nothing between its blanks, and webview_split reads it back as empty. No
// fields at all give a bare line feed, which webview_split refuses.
std::string webview_line(const std::vector<std::string>& fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i)
            line += ' ';
        line += webview_escape(fields[i]);
    }
    line += '\n';
    return line;
}

bool webview_split(const char* line, size_t length, std::vector<std::string>* fields)
{
    fields->clear();
    if (length == 0)
        return false;
    size_t begin = 0;
    // Runs one step past the last byte, so the end of the line closes the last field as a blank
    // would.
    for (size_t i = 0; i <= length; ++i) {
        if (i < length && line[i] != ' ')
            continue;
        std::string field;
        if (!webview_unescape(line + begin, i - begin, &field))
            return false;
        fields->push_back(std::move(field));
        begin = i + 1;
    }
    return true;
}

void webview_reader_feed(t_webview_reader* r, const char* bytes, size_t count)
{
    if (r->failed || !count)
        return;
    // Drop what was read already before the buffer grows.
    if (r->start > 0 && r->start == r->pending.size()) {
        r->pending.clear();
        r->start = 0;
    } else if (r->start > kWebviewLineMax) {
        // Erasing moves the unread bytes down, so it waits until more than a full line's worth has
        // been read.
        r->pending.erase(0, r->start);
        r->start = 0;
    }
    r->pending.append(bytes, count);
}

WebviewRead webview_reader_next(t_webview_reader* r, std::string* line)
{
    if (r->failed)
        return WebviewRead::toolong;
    const size_t available = r->pending.size() - r->start;
    const char* begin = r->pending.data() + r->start;
    const void* end = std::memchr(begin, '\n', available);
    if (!end) {
        // Exactly kWebviewLineMax bytes may still wait here, since the next byte can be their line
        // feed.
        if (available > kWebviewLineMax) {
            r->failed = true;
            r->pending.clear();
            r->start = 0;
            return WebviewRead::toolong;
        }
        return WebviewRead::none;
    }
    const size_t n = (size_t)((const char*)end - begin);
    // A long line can arrive together with its line feed, so the bound is checked here too.
    if (n > kWebviewLineMax) {
        r->failed = true;
        r->pending.clear();
        r->start = 0;
        return WebviewRead::toolong;
    }
    line->assign(begin, n);
    // Only start moves past the line feed; webview_reader_feed drops the read bytes later.
    r->start += n + 1;
    return WebviewRead::line;
}
