// yaml.cpp: the outside class "yaml" (name space "nobox"): reads and writes
// dictionaries as YAML files for the dict object's bridge, through its
// methods "dictionary_yamlread" (file name, path ID, out dictionary) and
// "dictionary_yamlwrite" (dictionary, file name, path ID). The mapping
// between the two is stated in yaml_codec.cpp.

#include <cstring>
#include <string>

#include "kiv/bundle.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/locate.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "kiv/sysfile.h"
#include "yaml_codec.h"

namespace {

t_class* s_yaml_class = nullptr;

struct t_yaml {
    t_object ob;
};

constexpr t_fourcc kYamlType = ('Y' << 24) | ('A' << 16) | ('M' << 8) | 'L';

// A path name under path 0 stands for its own folder.
const char* resolve(const char* name, short* path, char* leaf)
{
    short found = 0;
    if (*path == 0 && path_namehasseparators(name, nullptr) &&
        path_frompotentialpathname(name, &found, leaf) == 0 && leaf[0]) {
        *path = found;
        return leaf;
    }
    return name;
}

void* yaml_new(void) { return object_alloc(s_yaml_class); }

long yaml_read(t_yaml* x, const char* filename, long pathword, t_dictionary** d)
{
    if (!d || !filename)
        return -1;
    *d = nullptr;
    short path = (short)pathword;
    char leaf[2048];
    const char* name = resolve(filename, &path, leaf);
    t_filehandle fh = nullptr;
    if (short err = path_opensysfile(name, path, &fh, READ_PERM))
        return err;
    long size = 0;
    sysfile_geteof(fh, &size);
    if (size < 0 || (size_t)size > kYamlMaxBytes) {
        sysfile_close(fh);
        object_error(&x->ob, "yaml: %s: line 1: larger than %zu bytes", filename, kYamlMaxBytes);
        return -2;
    }
    std::string text((size_t)size, '\0');
    long count = size;
    t_kiv_err err = size ? sysfile_read(fh, &count, &text[0]) : 0;
    sysfile_close(fh);
    if (err || count != size) {
        object_error(&x->ob, "yaml: %s: cannot be read", filename);
        return err ? err : -1;
    }
    return yaml_codec_read(text.data(), text.size(), filename, &x->ob, d);
}

long yaml_write(t_yaml* x, t_dictionary* d, const char* filename, long pathword)
{
    if (!d || !filename || !*filename)
        return -1;
    std::string text;
    if (long err = yaml_codec_write(d, &text)) {
        object_error(&x->ob, "yaml: %s: cannot be written", filename);
        return err;
    }
    short path = (short)pathword;
    char leaf[2048];
    const char* name = resolve(filename, &path, leaf);
    // Replaced whole: a write that fails leaves the old file as it was.
    if (short err = path_replacefilecontent(name, path, text.data(), (long)text.size(), kYamlType)) {
        object_error(&x->ob, "yaml: %s: cannot be written, error %d", filename, (int)err);
        return err;
    }
    return 0;
}

}  // namespace

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    if (s_yaml_class)
        return 0;
    t_class* c = class_new("yaml", (method)yaml_new, nullptr, (long)sizeof(t_yaml), nullptr, 0, 0);
    if (!c)
        return -1;
    class_addmethod(c, (method)yaml_read, "dictionary_yamlread", A_CANT, 0);
    class_addmethod(c, (method)yaml_write, "dictionary_yamlwrite", A_CANT, 0);
    if (class_register(gensym("nobox"), c))
        return -1;
    s_yaml_class = c;
    return 0;
}
