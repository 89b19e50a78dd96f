// json_fuzz.cpp: JSON text through the reader into dictionaries and arrays,
// with and without a length, the error description, and the result written
// back by the writer.

#include <string>

#include "fuzz_startup.h"
#include "kiv/objects.h"
#include "object/json_internal.h"

namespace {

t_jsonreader* s_reader;

void fuzz_writeback(t_atom* a)
{
    t_jsonwriter* w = jsonwriter_new();
    if (!w)
        return;
    if (a->type == A_OBJ && a->value.w_obj) {
        if (object_classname(a->value.w_obj) == gensym("dictionary"))
            jsonwriter_writedictionary(w, a->value.w_obj);
        else if (object_classname(a->value.w_obj) == gensym("atomarray"))
            jsonwriter_writeatomarray(w, a->value.w_obj);
    } else {
        jsonwriter_writeatom(w, a);
    }
    object_free(w);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_startup();
    // One reader for the run, as a loader keeps one: its reuse lists must
    // come through any parse clean.
    s_reader = jsonreader_new();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The text with a length is not terminated, so a read past it is caught;
    // the terminated form stops at the first zero byte.
    std::string text(reinterpret_cast<const char*>(data), size);
    const bool with_length = data[0] & 1;
    t_atom a;
    atom_setlong(&a, 0);
    long rc = with_length
        ? jsonreader_parse_len(s_reader, reinterpret_cast<const char*>(data), (t_atom_long)size, &a)
        : jsonreader_parse(s_reader, text.c_str(), &a);
    if (rc == 0) {
        fuzz_writeback(&a);
        if (a.type == A_OBJ && a.value.w_obj)
            object_free(a.value.w_obj);
    } else {
        char why[JSON_ERRORSTRING_SIZE];
        jsonreader_errorstring(s_reader, text.c_str(), why);
    }
    return 0;
}
