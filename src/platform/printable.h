// printable.h: text with its control characters written as escapes, for
// names put into lines of the console and the system log: a name that holds
// a line feed must not begin a line of its own there.
#pragma once

#include <cstddef>
#include <string>

// The text with each control character (below 0x20, and 0x7F) written as
// "\n", "\r", "\t" or "\xHH"; every other byte as it is.
std::string printable_text(const char* text);
std::string printable_text(const char* text, size_t length);
