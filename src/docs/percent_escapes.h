// percent_escapes.h: hex digits and percent escapes as the web view box, its
// kiv-webview program and the documentation search read and write them.
//
// The program builds this file too: it needs the standard library only.
#pragma once

#include <string>

// The value of a hex digit of either case, -1 for any other character.
int percent_hexvalue(char c);
// The text with every byte but ASCII letters, digits and the characters of
// plain written as "%" and two upper-case hex digits.
std::string percent_escape(const std::string& text, const char* plain);
