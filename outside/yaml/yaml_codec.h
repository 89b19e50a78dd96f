// yaml_codec.h: dictionaries to and from YAML text, the heart of the "yaml"
// class, kept apart from it so the fuzz target drives it directly.
#pragma once

#include <cstddef>
#include <string>

#include "kiv/base.h"

struct _dictionary;

// Bounds on outside YAML: the text's size, the nesting depth, and the nodes
// made (aliases count each time they are expanded).
constexpr size_t kYamlMaxBytes = 64u * 1024 * 1024;
constexpr long kYamlMaxDepth = 512;
constexpr long kYamlMaxNodes = 1000000;

// Reads the first document, which must be a mapping. 0 with a new
// dictionary in *out; otherwise a negative code and one error posted
// against poster naming the source, the line and the reason.
long yaml_codec_read(const char* text, size_t length, const char* source, t_object* poster,
                     struct _dictionary** out);

// Writes the dictionary as one YAML document. 0, or -1 (nothing written)
// when the emitter fails.
long yaml_codec_write(struct _dictionary* d, std::string* out);
