// lookup_hooks.h: where a file lookup asks beyond the search path: the open
// collectives (src/loader) and the project of the event being handled
// (src/browser), and the remote server a path sync talks to (src/params).
// Registered by kiv_rooms_connect() (app/room_hooks.cpp) before the start-up
// sequence's first step; see platform/hook_point.h. While nothing is
// registered no collective is open, there is no project and no server, so
// lookups answer from the search path alone.
#pragma once

#include "kiv/kernel.h"
#include "platform/hook_point.h"

struct filehandle;

#define KIV_LOOKUP_HOOKS(F, V)                                                                \
    F(short, xpcoll_filesearch,                                                               \
      (const char* name, short volume, short* outvolume, t_fourcc* type,                      \
       const t_fourcc* typelist, short numtypes, char* lowpriority),                          \
      (name, volume, outvolume, type, typelist, numtypes, lowpriority), 1)                    \
    F(short, xpcoll_fileisresource, (short volume), (volume), 0)                              \
    F(short, xpcoll_filelocation, (short volume, short* path, char* name), (volume, path, name), -1) \
    F(short, xpcoll_instancetempfolder, (short volume, short* path), (volume, path), 0)       \
    F(short, xpcoll_openfile, (const char* name, short volume, struct filehandle* fh, short perm), \
      (name, volume, fh, perm), -1)                                                           \
    F(short, event_locatefile_collectiveload,                                                 \
      (char* name, short* outpath, t_fourcc* outtype, const t_fourcc* typelist, short numtypes), \
      (name, outpath, outtype, typelist, numtypes), 1)                                        \
    F(t_object*, event_getproject, (void), (), nullptr)                                       \
    F(short, project_object_locatefile,                                                       \
      (t_object * project, char* name, short* outpath, t_fourcc* outtype,                     \
       const t_fourcc* typelist, short numtypes, long flags),                                 \
      (project, name, outpath, outtype, typelist, numtypes, flags), 1)                        \
    F(t_symbol*, kivserver_getremoteurl, (void), (), nullptr)                                 \
    F(void*, remote_object_get, (const char* address, t_symbol* name, long bodylength, const char* body), \
      (address, name, bodylength, body), nullptr)                                             \
    F(t_kiv_err, remote_object_method_typed,                                                  \
      (void* handle, t_symbol* s, long ac, t_atom* av, t_atom* rv, long bodylength,           \
       const char* body),                                                                     \
      (handle, s, ac, av, rv, bodylength, body), -1)

KIV_HOOK_POINT(lookup_hooks, KIV_LOOKUP_HOOKS)
