// webview_lines.h: the lines a web view box and its kiv-webview program
// exchange over their socket. A line is a word and its fields, separated by
// single blanks and ended by a line feed; in a field every control byte,
// blank, backslash and DEL is written as a backslash and two hex digits, so
// a field can hold any bytes and no line holds a blank or line feed of its
// own. Lines are bounded: a reader refuses a longer one rather than growing.
//
// Both sides build this file: it needs the standard library only, as the
// program links nothing of ours.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The longest line, line feed excluded. Fields are cut or dropped by their
// writer to stay within it (URLs at 4,096 bytes escape to at most 12,288).
constexpr size_t kWebviewLineMax = 16384;

// The field with its special bytes escaped.
std::string webview_escape(const std::string& field);
// The field's bytes; false for a backslash not followed by two hex digits.
bool webview_unescape(const char* text, size_t length, std::string* out);
// The fields escaped, joined by blanks and ended by a line feed.
std::string webview_line(const std::vector<std::string>& fields);
// The fields of a line (without its line feed); false when one cannot be
// unescaped or the line is empty.
bool webview_split(const char* line, size_t length, std::vector<std::string>* fields);

// Lines out of a stream of bytes as they arrive.
struct t_webview_reader {
    std::string pending;
    size_t start = 0;  // where the next line begins in pending
    bool failed = false;
};
enum class WebviewRead { none, line, toolong };
// Adds bytes read from the socket.
void webview_reader_feed(t_webview_reader* r, const char* bytes, size_t count);
// The next whole line (without its line feed): line; none while no line
// feed has come; toolong, for good, once more than kWebviewLineMax bytes
// came without one.
WebviewRead webview_reader_next(t_webview_reader* r, std::string* line);
