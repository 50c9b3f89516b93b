// File names and safe replacement of files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The part after the last "." of the file-name part is replaced by ext
// (which carries its own "."); a name without extension gets ext appended.
std::string ChangeFileExt(const std::string& path, const std::string& ext);

bool FileExists(const std::string& path);

// Every byte of a regular file; empty when it cannot be opened or read, or
// is no regular file (a folder, a named pipe, a device).
std::optional<std::string> ReadWholeFile(const std::string& path);
// text without the UTF-8 byte-order mark some editors and spreadsheets put
// before it.
std::string_view WithoutByteOrderMark(std::string_view text);
// Why path cannot be read as a file ("is a named pipe, not a file", or the
// system's reason, or that its reading fails).
std::string NotAFileReason(const std::string& path);

// Writes bytes beside path under a temporary name and renames it over path,
// so that on any failure an existing file is left untouched. A target that
// exists but may not be written (read-only, a folder) is refused. Returns
// false and fills error on failure. With syncToDisk the contents are on
// the disk before the rename (for the user's own data; results that a run
// can make again need not wait for the disk).
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error,
                         bool syncToDisk = false);

// Files that belong together (path, bytes), replaced together or not at
// all: every one written under a temporary name first, then all renamed.
// On failure error says which file failed and which were kept as they were.
bool WriteFilesTogether(const std::vector<std::pair<std::string, std::string>>& files,
                        std::string* error);
