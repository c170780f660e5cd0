// The four per-file options of a compared file (CFileItem::GetOption and SetOption, by index) and
// their values: what the patch applier does with the file on the user's machine.
#pragma once

namespace kyp::fennick::fileopt {

enum Option : int {
  kLookIn = 0,     // where the patch looks for the installed file
  kIfMissing = 1,  // what it does when the file is not installed
  kIfUnknown = 2,  // what it does when the installed version is unknown
  kIfRemoved = 3,  // what it does with an installed file that only old versions have
};
constexpr int kCount = 4;

enum LookIn : int {
  kInstallDir = 0,
  kWindowsDir = 1,
  kSystemDir = 2,
  kOtherDir = 3,  // shown as "F"; no editor offers it
};

enum IfMissing : int {
  kMissingIgnore = 0,
  kMissingInstall = 1,
  kMissingFatal = 2,
};

enum IfUnknown : int {
  kUnknownFatal = 0,
  kUnknownIgnore = 1,
  kUnknownAskOriginals = 2,  // ask for the folder of the unpatched files (the media subdirectory)
  kUnknownInstall = 3,       // install the new file
};

enum IfRemoved : int {
  kRemovedKeep = 0,
  kRemovedDelete = 1,
};

}  // namespace kyp::fennick::fileopt
