// percent_escapes.h: hex digits and percent escapes as file URLs, the web
// view box, its kiv-webview program and the documentation search read and
// write them.
//
// The program builds this file too: it needs the standard library only.
#pragma once

#include <string>

// The value of a hex digit of either case, -1 for any other character.
int percent_hexvalue(char c);
// The text with every byte but ASCII letters, digits and the characters of
// plain written as "%" and two upper-case hex digits.
std::string percent_escape(const std::string& text, const char* plain);

// What RFC 3986 allows in a URL's path besides letters and digits: the
// application's one spelling of a file's path in a URL (path_tourl), which
// the web view's trust compares.
constexpr const char* kPercentPathPlain = "-._~/!$&'()*+,;=:@";
