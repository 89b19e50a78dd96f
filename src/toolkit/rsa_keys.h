// rsa_keys.h: RSA keys applied to byte values, and dictionaries signed as
// compressed patcher text. The application object offers the two dictionary
// functions; keys always come from the caller.
#pragma once

#include "kiv/kernel.h"

extern "C" {

// The key (the toolkit's key text) applied to the bytes read as an unsigned
// integer, least significant byte first: the result's bytes in a new block
// one byte longer, zero-filled, and their count. 0, or -1 (block null,
// length 0) for a null argument, malformed key text or a value of 0.
long rsakey_apply(const char* key, const char* bytes, long count, char** block, long* length);
// A key pair of bits bits, its texts in new blocks: 0, or -1.
long rsakey_createkeypair(char** publickey, char** privatekey, long bits);

// The dictionary's JSON signed with the key, as compressed patcher text in a
// new handle: 0, or a non-zero code.
long jcrypto_dictionarytosignedtext(const char* key, t_dictionary* d, t_handle* text);
// Checks a signed text against the key and gives its dictionary (the caller
// owns it): 0, or a non-zero code. A valid signature over JSON that holds no
// dictionary answers 0 and stores none.
long jcrypto_signedtexttodictionary(const char* key, const char* text, long length,
                                    t_dictionary** d);

}  // extern "C"
