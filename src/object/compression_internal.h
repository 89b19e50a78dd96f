// compression_internal.h: the framed compressed patcher text, used by the
// clipboard, the code editor's paste and signed texts.
#pragma once

#include "kiv/kernel.h"
#include "kiv/compression.h"

extern "C" {

// The framed text of the first length bytes, zero-terminated, in h; 0.
long compression_compressjson(const char* text, int length, t_handle h);
// 0, or -1 when the text holds no begin marker or is damaged (h then keeps
// what it held).
long compression_decompressjson(const char* text, long length, t_handle h);
// 1 when the begin marker occurs in the text.
long compression_istextcompressedjson(const char* text, long length);
// Inflates one whole zlib stream into h with an output ceiling; 0, or -1 for
// a damaged or truncated stream or one inflating past the ceiling.
long compression_inflate_bounded(const char* stream, long size, t_handle h, long ceiling);

}  // extern "C"
