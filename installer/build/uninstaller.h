// Uninstaller embedding: the uninstaller program once (block 0x143F) and, for every version with
// an uninstaller, its texts as a data item described by entry 0 of the version's file table
// (CSetupBuilder::WriteUninstaller, defined in uninstaller.cpp).
//
// Texts item (compressed into the data file like file data): block 0x1234 (flag 0) whose body is
// u16 1 (one text group), u16 n, then n times u16 length and the text in code page 936 (text
// group 9 of the version, title macros replaced); then the end block 0x7F7F with length 0.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "installer/build/filedata.h"

namespace kyp {

class CData;
class CDataArray;
class CFile;
class CFileTable;

// Whether any version has an uninstaller file name.
bool HasUninstaller(const CDataArray& project);

// The uninstaller program, prepared for the project: the project's uninstaller icon, the invoker
// level when the project asks to run with the invoker's rights, and its own length behind its
// data marker. Raises cCustomException when resource 503 is missing or holds no data marker.
std::vector<uint8_t> PrepareUninstaller(const CDataArray& project);

// The texts item of a version, uncompressed.
void WriteUninstallerTexts(CFile& out, const CData& version);

// Entry 0 of a version's file table, without data (the caller sets offset and sizes).
FileEntry UninstallerEntry(const CData& version);

// What the uninstaller added to the build.
struct UninstallerSums {
  uint64_t uncompressed = 0;  // the program's length and the texts' lengths
  uint64_t stored = 0;        // the program block (header included) and the stored texts
};

// The uninstaller step on explicit files: block 0x143F into the output when a version has an
// uninstaller of its own (first version in project order with a file name and without the
// add-to-existing option), then for every version with an uninstaller entry 0 of table(v), with
// its texts compressed into the data file unless the version only adds to an existing
// uninstaller. A compression failure raises cCustomException(IDS_COMPRESSION_FAILED).
UninstallerSums WriteUninstallerParts(const CDataArray& project, CFile& output, CFile& dataFile,
                                      const std::function<CFileTable&(size_t)>& table);

}  // namespace kyp
