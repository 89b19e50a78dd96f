// class_properties.cpp: properties of the classes in external bundles, read
// once per file from the bundle's property list ("WbtObjectProperties"), and
// the version check of the externals that ship with the application.

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kiv/kernel.h"
#include "kernel/post_internal.h"
#include "object/class_properties.h"
#include "platform/fsref.h"
#include "platform/plist.h"

namespace {

// File name symbol -> its property table; tables stay for the process's
// life, also empty ones, so an unreadable file is not read again.
t_hashtab* s_property_hashtabs = nullptr;

// The application's own version, 6.1.8, as bundle versions are compared.
constexpr long kAppMajor = 6, kAppMinor = 1, kAppBugfix = 8;
// Minor and bugfix get four bits each: 6 * 256 + 1 * 16 + 8 = 1560. Packed versions then compare
// as plain integers as long as minor and bugfix stay below 16.
constexpr long kAppVersion = kAppMajor * 256 + kAppMinor * 16 + kAppBugfix;

// A bundle is a folder on disk, so a name that resolves to a plain file is turned down. The folder
// string is written only on success.
bool bundle_folder(const char* filename, short path, std::string* folder)
{
    t_fsref ref = {};
    if (path_tofsref(path, filename, &ref) || !fsref_isvalid(&ref) || !fsref_isfolder(&ref) ||
        !fsref_path(&ref))
        return false;
    *folder = fsref_path(&ref);
    return true;
}

}  // namespace

extern "C" t_symbol* class_getproperty(t_class* c, t_symbol* property)
{
    if (!c || !c->c_filename || !property)
        return nullptr;
    // class_getpath gives 0 for a class with no recorded folder, and the file is then looked up on
    // the search path.
    return classfilename_getproperty_forfile(c->c_filename, class_getpath(c), property);
}

extern "C" t_symbol* classfilename_getproperty(t_symbol* filename, t_symbol* property)
{
    return classfilename_getproperty_forfile(filename, 0, property);
}

extern "C" t_symbol* classfilename_getproperty_forfile(t_symbol* filename, short path,
                                                       t_symbol* property)
{
    if (!filename || !property)
        return nullptr;
    if (!s_property_hashtabs && !(s_property_hashtabs = hashtab_new(59)))
        return nullptr;
    t_object* found = nullptr;
    t_hashtab* table = nullptr;
    // The tables are keyed by file name alone, so path counts only on the first request for a
    // name; later requests use the table made then.
    if (!hashtab_lookup(s_property_hashtabs, filename, &found) && found) {
        table = (t_hashtab*)found;
    } else {
        if (!(table = hashtab_new(59)))
            return nullptr;
        // Filed before the read, whose result is ignored: after a failed read, lookups simply find
        // no value and give null.
        hashtab_store(s_property_hashtabs, filename, (t_object*)table);
        classfilename_readproperties(filename, path, table);
    }
    t_symbol* value = nullptr;
    if (hashtab_lookupsym(table, property, &value))
        return nullptr;
    return value;
}

extern "C" long classfilename_readproperties(t_symbol* filename, short path, t_hashtab* table)
{
    if (!filename || !table)
        return -1;
    char name[512];
    // Copied because the search gets a writable buffer, while the symbol's own text is shared by
    // everything that uses the symbol.
    strncpy_zero(name, filename->name, sizeof name);
    if (path == 0) {
        t_fourcc types[128];
        short count = 0;
        typelist_make(types, 2, &count);
        t_fourcc type = 0;
        // The search also fills in path, which classfilename_doreadproperties needs to be nonzero.
        if (locatefile_extended(name, &path, &type, types, count))
            return -1;
    }
    return classfilename_doreadproperties(name, path, table);
}

extern "C" long classfilename_doreadproperties(const char* filename, short path, t_hashtab* table)
{
    std::string folder;
    if (!filename || !table || path == 0 || !bundle_folder(filename, path, &folder))
        return -1;
    std::vector<std::pair<std::string, std::string>> entries;
    if (!plist_stringdictionary(folder + "/Contents/Info.plist", "WbtObjectProperties", &entries))
        return -1;
    for (const auto& e : entries)
        hashtab_storesym(table, gensym(e.first.c_str()), gensym(e.second.c_str()));
    return 0;
}

extern "C" t_cfbundle* classfilename_loadbundle(const char* filename, short path)
{
    std::string folder;
    if (!filename || !bundle_folder(filename, path, &folder))
        return nullptr;
    return cfbundle_create(folder.c_str());
}

// A step that cannot be completed, from a missing property to a bundle that does not open, counts
// as nothing to report and gives 0.
extern "C" short classfilename_verify_version(const char* filename, short path,
                                              const char* classname, long report)
{
    if (!filename || path == 0)
        return 0;
    t_symbol* factory =
        classfilename_getproperty_forfile(gensym(filename), path, gensym("wbtfactoryexternal"));
    // The value must be exactly "yes"; another spelling or case counts as unmarked.
    if (!factory || strcmp(factory->name, "yes") != 0)
        return 0;
    t_cfbundle* bundle = classfilename_loadbundle(filename, path);
    if (!bundle)
        return 0;
    uint32_t number =
        plist_bundleversion(std::string(cfbundle_folder(bundle)) + "/Contents/Info.plist");
    // The property list path is built from the bundle's folder, so the bundle is released only
    // after the version has been read.
    cfbundle_release(bundle);
    // Major is the top byte, minor and bugfix are the next two groups of four bits. 0x06180000
    // gives 6, 1 and 8, packed as 1560, the application's own version; 0x06170000 gives 1559 and
    // counts as older.
    const long major = (long)(number >> 24);
    const long minor = (long)((number >> 20) & 0xF);
    const long bugfix = (long)((number >> 16) & 0xF);
    const long version = major * 256 + minor * 16 + bugfix;
    if (version == kAppVersion)
        return 0;
    const bool newer = version > kAppVersion;
    // The report flag governs only the messages; the returned value is the same without it.
    if (report) {
        bug("You are using %s version of '%s' (%ld.%ld.%ld) than was shipped with Kiv %ld.%ld.%ld.",
            newer ? "a newer" : "an older", classname ? classname : "", major, minor, bugfix,
            kAppMajor, kAppMinor, kAppBugfix);
        bug("Please verify your installation and your search paths.");
    }
    return newer ? 1 : -1;
}
