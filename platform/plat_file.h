// Files and folders. Paths here are full native (UTF-8) paths; game names are
// turned into them by the resolver in plat_path.h first.
#pragma once
#include <string>
#include <vector>

#include "plat_types.h"

bool PlatFileExists(const std::string& path);       // a regular file
bool PlatFolderExists(const std::string& path);
bool PlatFolderWritable(const std::string& path);

// Reads at most maxBytes of the file; false when it cannot be opened or read.
bool PlatReadFile(const std::string& path, std::vector<u8>& out, size_t maxBytes = static_cast<size_t>(-1));
// Reads size bytes from offset on (fewer when the file ends first); false when
// it cannot be opened.
bool PlatReadFileAt(const std::string& path, u64 offset, size_t size, std::vector<u8>& out);

// An open file for reading parts of it (pack members, animation frames).
struct PlatFileHandle {
    int Fd = -1;
};
bool PlatOpenRead(const std::string& path, PlatFileHandle& out);
void PlatClose(PlatFileHandle& file);
// The file's size; false when it is not an open regular file.
bool PlatFileSize(const PlatFileHandle& file, u64& size);
// Reads exactly size bytes at offset; false on a short read.
bool PlatReadAt(const PlatFileHandle& file, u64 offset, void* out, size_t size);

// A log file written at its end only: created afresh (an existing file is
// emptied), then appended to. PlatFileSize and PlatClose take it too.
bool PlatCreateAppend(const std::string& path, PlatFileHandle& out);
// Writes the bytes at the end of the file; false when not all were written.
bool PlatAppend(const PlatFileHandle& file, const void* data, size_t size);
// Copies a regular file over another (replacing it); false on any failure.
bool PlatCopyFile(const std::string& from, const std::string& to);

// Writes the whole file safely: a temporary file in the same folder, flushed
// to disk (unless sync is false), renamed over the target and the folder
// synced. The old file stays intact unless every byte of the new one was
// written; a failed write leaves no temporary file.
bool PlatWriteFileSafe(const std::string& path, const void* data, size_t size, bool sync = true);
// Removes the temporary files that writes of PlatWriteFileSafe interrupted by
// a crash left in a folder (its own files only, not its subfolders').
void PlatRemoveSafeWriteLeftovers(const std::string& folder);
// A test hook: called with the target after the new bytes are written and
// before they replace it (null: none).
extern void (*PlatBeforeReplaceHook)(const std::string& target);

// Removes a regular file (never a folder); false when nothing was removed.
bool PlatDeleteFile(const std::string& path);

// Creates a folder and any missing parents; true when it exists afterwards.
bool PlatCreateFolders(const std::string& path);
