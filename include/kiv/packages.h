/* packages.h: package folders. A package is a folder inside a package root
   (the application's "packages" folder, the user's Documents/Kiv/Packages and
   the folders that the application's "packages.txt" names, 16 roots at
   most); it brings externals, patchers, help files and other content in
   folders of standard names. Main thread only. */
#ifndef KIV_PACKAGES_H
#define KIV_PACKAGES_H

#include "kiv/base.h"
#include "kiv/dictionary.h"
#include "kiv/linklist.h"

KIV_EXTERN_C_BEGIN

/* One file found by packages_getsubpathcontents. */
typedef struct package_file {
    t_symbol* pf_name;     /* the file name with its suffix */
    t_symbol* pf_basename; /* the file name without its suffix */
    short pf_path;         /* the folder it lies in */
} t_package_file;

/* A new list of every package's folder of that name ("." for the package
   folders themselves), roots in table order and packages in folder order.
   Items are path IDs held as plain integers (read them as
   (short)(t_ptr_int)item); the list does not own them. A negative path is
   put first; a positive one puts first the support folder of that name when
   there is one. The caller frees the list with object_free. */
KIV_API t_linklist* packages_createsubpathlist(const char* name, short path);

/* The files with the suffix (dot included, compared exactly) in the
   packages' folders of that name, path as for packages_createsubpathlist.
   *names (when asked for) gets a new dictionary from base name to a
   t_package_file, sorted by first letter; the first file of a base name
   wins. The records are sysmem blocks the dictionary does not own: free
   each with sysmem_freeptr before freeing the dictionary. *subpathlist
   (when asked for) gets the folder list. 0. */
KIV_API short packages_getsubpathcontents(const char* subfoldername, const char* suffix, short path,
                                          t_linklist** subpathlist, t_dictionary** names);

/* The package folder of that name (matched exactly), or 0. */
KIV_API short packages_getpackagepath(const char* packagename);

KIV_EXTERN_C_END

#endif
