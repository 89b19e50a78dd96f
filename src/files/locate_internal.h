// locate_internal.h: the locator's building blocks and its two process-wide
// switches, for the modules of the files subsystem and the application object.
#pragma once

#include "kiv/locate.h"

extern "C" {

// locatefile_extended_flags flags.
enum {
    LOCATE_NOCOLLECTIVES = 1,   // do not search open collectives
    LOCATE_SUPPORTMODE = 2      // search the support list instead of the disk
};

// Published as "__locatefile_extended_flags__".
short locatefile_extended_flags(char* name, short* outpath, t_fourcc* outtype,
                                const t_fourcc* typelist, short numtypes, long flags);
// The standard search that both entry points end in.
short locatefile_extended_flags_internal(char* name, short* outpath, t_fourcc* outtype,
                                         const t_fourcc* typelist, short numtypes, long flags);

// Only for names with a separator: 0 with the folder in outpath and the
// file's own name in the buffer, else -1.
short path_searchpathname(char* name, short* outpath, t_fourcc* outtype, const t_fourcc* typelist,
                          t_fourcc creator, short numtypes);
short path_findfile(char* name, short path, short* resolvedpath, t_fourcc* outtype,
                    const t_fourcc* typelist, t_fourcc creator, short numtypes,
                    short resolvealiases);
short path_searchfilelist(struct pathlink* list, char* name, short* outpath, t_fourcc* outtype,
                          const t_fourcc* typelist, t_fourcc creator, short numtypes,
                          short resolvealiases);
// Suffix attempts on one list / in the open collectives: 0 found, 1 not.
short path_pathlistextendedsearch(struct pathlink* list, char* name, short* outpath,
                                  t_fourcc* outtype, const t_fourcc* typelist, short numtypes);
short path_xpcollextendedsearch(char* name, short* outpath, t_fourcc* outtype,
                                const t_fourcc* typelist, short numtypes, char* lowpriority);

// Collective-exclusive mode: on when the option "searchformissingfiles" is 0.
void locate_setcollectiveexclusive(long on);
long locate_getcollectiveexclusive(void);
// The `kiv` message "useslowbutcompletesearching": walk the search list
// folder by folder after the fast cache; off by default.
void locate_setslowbutcomplete(long on);
long locate_getslowbutcomplete(void);

}  // extern "C"

#include <cstring>

#include "kiv/fileformats.h"
#include "kiv/paths.h"
#include "kiv/strings.h"

// Calls attempt with the name followed by each substitutable suffix of each
// listed type, at most FILEFORMAT_MAXSUFFIXES a type, until one answers 0;
// the name then holds that trial and the answer is 0, else -1.
template <typename Try>
short locate_each_suffix(char* name, const t_fourcc* typelist, short numtypes, Try attempt)
{
    const size_t length = std::strlen(name);
    for (short i = 0; i < numtypes; i++) {
        t_symbol* suffixes[FILEFORMAT_MAXSUFFIXES];
        short count = 0;
        fileformat_typetosuffix(typelist[i], suffixes, &count);
        for (short k = 0; k < count && k < FILEFORMAT_MAXSUFFIXES; k++) {
            if (!fileformat_subok(suffixes[k]))
                continue;
            const size_t more = std::strlen(suffixes[k]->name);
            if (length + more >= PATH_NAME_SIZE)
                continue;
            char trial[PATH_NAME_SIZE];
            std::memcpy(trial, name, length);
            std::memcpy(trial + length, suffixes[k]->name, more + 1);
            if (attempt(trial) == 0) {
                strncpy_zero(name, trial, PATH_NAME_SIZE);
                return 0;
            }
        }
    }
    return -1;
}
