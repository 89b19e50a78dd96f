// utf8_text.h: UTF-8 text made into toolkit strings safely. The toolkit
// sizes a string made from a bare pointer by the characters it decodes and
// then copies the bytes as they are, so bytes that are not well-formed UTF-8
// would be written past the string's end; a string holding such bytes does
// the same again when parts of it are copied. Every conversion of text that
// may come from outside (files, messages, the clipboard, the interface file,
// file names) goes through here.
#pragma once

#include <cstddef>

#include <juce_core/juce_core.h>

// The text (null for none) as a toolkit string; each byte that begins no
// well-formed character (a lone continuation byte, a sequence cut short, an
// overlong form, a surrogate, a lead past U+10FFFF) becomes U+FFFD.
juce::String utf8_string(const char* utf8);
// The same of at most length bytes, which need not end in a zero byte; the
// text ends at a zero byte within them, as the toolkit's strings do.
juce::String utf8_string(const char* utf8, size_t length);
// Whether the length bytes are well-formed UTF-8 throughout (a zero byte
// counts as a character).
bool utf8_wellformed(const char* text, size_t length);
