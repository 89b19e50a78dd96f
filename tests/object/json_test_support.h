// json_test_support.h: helpers shared by the JSON tests: parse a text, write
// a value, and describe what the reader made as one short text, so whole
// results compare in a table.
#pragma once

#include <cstdio>
#include <string>

#include "kiv/atomarray.h"
#include "kiv/dictionary.h"
#include "kiv/kernel.h"
#include "kiv/string_object.h"
#include "object/atomarray_internal.h"
#include "object/dictionary_internal.h"
#include "object/json_internal.h"
#include "object/string_object_internal.h"

std::string json_describe(const t_atom& a);

inline void json_describe_entry(t_dictionary_entry* e, void* arg)
{
    auto* out = static_cast<std::string*>(arg);
    if (out->back() != '{')
        *out += ", ";
    *out += e->de_key->name;
    *out += ':';
    *out += json_describe(e->de_value);
}

// L long, F float, S symbol, "..." string object, {k:v} dictionary, [a b]
// atom array; the message language's ; , $1 and $sym forms as themselves.
inline std::string json_describe(const t_atom& a)
{
    char buf[64];
    switch (a.type) {
    case A_NOTHING: return "nothing";
    case A_LONG: snprintf(buf, sizeof buf, "L%lld", (long long)a.value.w_long); return buf;
    case A_FLOAT: snprintf(buf, sizeof buf, "F%g", a.value.w_float); return buf;
    case A_SYM: return std::string("S") + a.value.w_sym->name;
    case A_SEMI: return ";";
    case A_COMMA: return ",";
    case A_DOLLAR: snprintf(buf, sizeof buf, "$%lld", (long long)a.value.w_long); return buf;
    case A_DOLLSYM: return std::string("$S") + a.value.w_sym->name;
    case A_OBJ: {
        t_object* o = a.value.w_obj;
        if (object_class(o) == g_string_class)
            return std::string("\"") + string_getptr(reinterpret_cast<t_string*>(o)) + "\"";
        if (object_class(o) == g_dictionary_class) {
            std::string out = "{";
            dictionary_funall(reinterpret_cast<t_dictionary*>(o), (method)json_describe_entry,
                              &out);
            return out + "}";
        }
        if (object_class(o) == g_atomarray_class) {
            long ac = 0;
            t_atom* av = nullptr;
            atomarray_getatoms(reinterpret_cast<t_atomarray*>(o), &ac, &av);
            std::string out = "[";
            for (long i = 0; i < ac; i++)
                out += (i ? " " : "") + json_describe(av[i]);
            return out + "]";
        }
        return std::string("(") + object_classname(o)->name + ")";
    }
    default: return "?";
    }
}

// A reader for the test's lifetime.
struct JsonReader {
    t_jsonreader* reader = jsonreader_new();
    ~JsonReader() { object_free(reader); }

    // The parse result, and in *out the description of the value (freed) or
    // of the error.
    long parse(const std::string& text, std::string* out, bool with_length = false)
    {
        t_atom a;
        a.type = A_NOTHING;
        a.value.w_long = 0;
        long rc = with_length ? jsonreader_parse_len(reader, text.data(),
                                                     (t_atom_long)text.size(), &a)
                              : jsonreader_parse(reader, text.c_str(), &a);
        if (rc == 0) {
            *out = json_describe(a);
            if (a.type == A_OBJ)
                object_free(a.value.w_obj);
        } else {
            char err[JSON_ERRORSTRING_SIZE];
            jsonreader_errorstring(reader, text.c_str(), err);
            *out = err;
        }
        return rc;
    }
};

// The writer's output for one atom, or for a dictionary.
inline std::string json_write_atom(const t_atom* a, long* rc = nullptr)
{
    t_jsonwriter* w = jsonwriter_new();
    long r = jsonwriter_writeatom(w, a);
    if (rc)
        *rc = r;
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    std::string out(*h);
    object_free(w);
    return out;
}

inline std::string json_write_dictionary(t_dictionary* d)
{
    t_jsonwriter* w = jsonwriter_new();
    jsonwriter_writedictionary(w, reinterpret_cast<t_object*>(d));
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    std::string out(*h);
    object_free(w);
    return out;
}
