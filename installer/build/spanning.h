// The data section of an installer and how it is split: part files of a set size, one separate
// part file, or disk by disk onto removable media; and the download packages of files the
// installer fetches from a web address.
//
// Data section of the installer and of every part file: u32 n, then n data bytes. The data
// sections in part order concatenate to the build's data file; data offsets of file entries count
// in that concatenation. Part files are named like the installer with ".D01", ".D02", ... in
// place of the file name's extension. A download package "<n>.bin" in the download folder holds
// the compressed data of one file entry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/staged.h"

namespace kyp {

class CDataArray;

// The name of part file `part` (1, 2, ...): the extension of the output's file name (not of a
// folder) replaced by ".D%2.2d", or that text appended when the file name has none.
std::string PartFileName(const std::string& outputPath, int part);

// Deletes the part files of an earlier build that follow part `last` (.D<last+1>, .D<last+2>, ...
// as long as they exist), so a completed build is not followed by parts it did not write.
void DeleteLaterParts(const std::string& outputPath, int last);

// Whether the path lies on a removable or CD-ROM drive.
bool OnRemovableMedia(const std::string& path);

// Copies the data file into the data section(s) at the output's position. The installer size
// grows by 4 for every count written. Returns the number of part files written. Part files are
// made as new files (appended to `parts`) and left for the build to put in place; only when a
// removable disk is full is the file on it (the installer or a part) put in place at once, before
// the next disk is asked for. A refused disk prompt raises CUserException (an installer put on
// the first disk is withdrawn then); file errors raise CFileException.
int WriteSpannedData(const CDataArray& project, CStagedFile& output, const std::string& dataPath,
                     uint64_t& installerSize, std::vector<std::unique_ptr<CStagedFile>>& parts);

// Creates the download folder when missing. Errors are ignored (making the first package
// reports them).
void CreateDownloadFolder(const CDataArray& project);
// Creates the download folder when missing and deletes the packages of an earlier build in it:
// files whose name is a non-empty run of digits followed by ".bin", except the packages 1 to
// `kept` of this build. Nothing else is touched. Errors are ignored.
void DeleteDownloadPackages(const CDataArray& project, int kept = 0);
// The package file `number` of the folder (a host path).
std::string DownloadPackageName(const std::string& folder, int number);
// The next package's path; `next` grows by 1.
std::string NextDownloadPackageName(const CDataArray& project, int& next);

}  // namespace kyp
