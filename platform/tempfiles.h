// Temporary files: the program's private temporary folder and the files made in it.
#pragma once

#include <string>

#include "platform/file.h"

namespace kyp {

// The program's private temporary folder (mode 0700, created on first use, removed with its
// content when the program exits). Ends with '/'.
const std::string& TempFolder();
// Creates a new empty file named prefix + unique digits + ".tmp" in the private folder (the
// GetTempFileName of this system). Returns false when it cannot be made (errno kept).
bool MakeTempFileName(const std::string& prefix, std::string& path);
// Opens a scratch file (one from MakeTempFileName), by default emptied for reading and writing
// (flags as CFile's). Its errors name the folder that holds it, the private folder: the user
// knows neither the file nor its name.
void OpenScratchFile(CFile& file, const std::string& path, unsigned flags = CFile::modeCreate | CFile::modeReadWrite);
// Removes a file when it exists; never raises.
void RemoveFileQuietly(const std::string& path);
// Removes the private temporary folder with its content now (it is made again when asked for).
void RemoveTempFolder();

}  // namespace kyp
