// oldtext_internal.h: old patcher text that comes from outside (the
// clipboard, the "save" atoms of object boxes) is evaluated only where it
// names the receivers old patchers use.
#pragma once

#include <vector>

#include "kiv/kernel.h"

// The messages of the atoms addressed to "#N", "#P", "#B", "#X" or "#Q",
// and the header "kiv v2", into out; every other message is dropped with
// `clipboard: skipped a message to "NAME"`. The number of messages dropped.
long oldtext_filter(long argc, const t_atom* argv, std::vector<t_atom>& out);

// The binbuf's messages filtered as above into a new binbuf; null when no
// binbuf can be made.
void* oldtext_filterbinbuf(void* binbuf);
