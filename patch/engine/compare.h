// Comparison of the new version's files with the old versions' files: the settings' file list
// becomes one entry per file of either side, marked added, removed or common, keeping what the
// previous list said of each file that stays on its side.
#pragma once

#include <string>

#include "patch/engine/patchdata.h"

namespace kyp::fennick {

// Scans `newDir` and every old-version folder of the settings (subfolders when the settings
// include them) and replaces the settings' file list; `newDir` becomes the settings' new-version
// folder. Removed entries come first (the last one found first), then the new version's files in
// scan order. False, with the settings untouched, when a scan is cancelled with Esc, the new
// folder does not exist or a folder of either side cannot be read (each is said). A missing
// old-version folder is said (message 2013) and counts as empty. Names a Windows machine cannot
// take go to the settings' nameFindings; those the comparison before did not find are said in
// one message, except, with `buildSaysStops` (a run without a person, whose build names them),
// the ones a build stops on.
bool CompareVersions(CPatchData& settings, const std::string& newDir, bool buildSaysStops = false);

// How `zone` lies in the file `name` (relative, Windows separators) of the new version and of
// each old version in order: one line per folder, the path, ": " and the outcome.
std::string ZoneCheckReport(CExcludedZone zone, const CPatchData& settings, const std::string& name);

}  // namespace kyp::fennick
