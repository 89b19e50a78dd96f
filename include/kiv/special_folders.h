/* special_folders.h: folders known by role rather than by name (the user's
   home, Desktop and Documents, the process's private temporary folder,
   support folders found by name along the search list) and temporary copies
   of files that are deleted when the application quits. Folder getters give
   0 when the folder cannot be found or made. */
#ifndef KIV_SPECIAL_FOLDERS_H
#define KIV_SPECIAL_FOLDERS_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

KIV_API short path_getappresourcespath(short* out);
KIV_API short path_desktopfolder(void);
KIV_API short path_userfolder(void);
KIV_API short path_userdocfolder(void);
KIV_API short path_userkivfolder(void);
/* Private to this process (mode 0700); never shared with another instance. */
KIV_API short path_tempfolder(void);
/* name receives at most 256 bytes. */
KIV_API short path_tempfilename(const char* suffix, char* name, short* path);
KIV_API short path_copytotempfile(short path, char* name, short* outpath, char* outname);
KIV_API void path_appendtempfile(short path, const char* name);
KIV_API void path_deletetempfiles(void);
KIV_API short path_sysnameinpath(const char* name, short* path);
KIV_API void path_printnamed(const char* name);
KIV_API void path_sendapppath(t_symbol* receiver);

KIV_EXTERN_C_END

#endif
