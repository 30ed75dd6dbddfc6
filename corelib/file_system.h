#pragma once

#include <cstdio>

#include "corelib/export.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"

// File access by UTF-8 path names: the runtime's file streams, questions about paths, folder
// listings, and creating, moving, copying and removing files and folders.
namespace qm::fs {

// ---- streams ----

// The mode is passed on ("rb", "wb", "w+b", ...); Fopen's stream is close-on-exec, so child
// processes never inherit it. Both record the outcome in the last-error record under "Fopen" or
// "Freopen".
QM_API FILE* Fopen(const String& path, const String& mode);
QM_API FILE* Freopen(const String& path, const String& mode, FILE* stream);
QM_API int Fclose(FILE* stream);
QM_API int Fflush(FILE* stream);
QM_API int64 Fread(void* buffer, int64 elementSize, int64 count, FILE* stream);
QM_API int64 Fwrite(const void* buffer, int64 elementSize, int64 count, FILE* stream);
QM_API int Fseek(FILE* stream, int64 offset, int origin);
QM_API int64 Ftell(FILE* stream);
// Removes a file (never a folder).
QM_API bool Fremove(const String& path);
// 0 on success; an existing file at the new path is replaced atomically.
QM_API int Frename(const String& oldPath, const String& newPath);

// ---- paths ----

QM_API bool exists(const String& path);
QM_API bool isDir(const String& path);
// Any existing entry that is not a folder.
QM_API bool isFile(const String& path);

// The sub-folders (or the files) of `folder`, joined to the folder as given and sorted by name;
// no descent into sub-folders. `extensions` keeps the files whose extension matches an entry,
// with or without its dot and in any letter case; each matching entry adds the file once; an
// empty list keeps every file.
QM_API StringVector listDirs(const String& folder);
QM_API StringVector listFiles(const String& folder, const StringVector& extensions);

// Creates the folder and its missing parents; true when the folder exists afterwards.
QM_API bool mkDir(const String& path);
// Removes an empty folder; true when no folder is left at the path.
QM_API bool rmDir(const String& path);
// True when no file is left at the path; a folder is left alone.
QM_API bool rmFile(const String& path);
// Puts the source file at the destination, replacing an existing file there atomically. No
// other file is touched; on failure the destination stays as it was.
QM_API bool moveFile(const String& source, const String& destination);
// Copies the source file's content to the destination, which is replaced only once the whole
// copy exists.
QM_API bool copyFile(const String& source, const String& destination);

}  // namespace qm::fs
