// Leftovers of programs that were killed. The private temporary folder and the staged files carry
// their writer's tag in their names: its process id and a tag of its host. A later run removes
// those whose writer no longer runs: only names this code makes, only the user's own, never one
// of a process that is alive or of another host.
#pragma once

#include <string>
#include <string_view>

namespace kyp {

// This process's tag: "<process id>-<host tag>", the host tag eight hexadecimal digits.
const std::string& WriterTag();
// Whether a writer tag names a process of this host that has ended. False for anything that is
// not such a tag.
bool WriterGone(std::string_view tag);

// The folder that holds the private temporary folders: $TMPDIR, else /tmp. Ends with '/'.
std::string TempFolderParent();
// The name of this process's private temporary folder before mkdtemp fills in its "XXXXXX":
// "<program>-<writer tag>-XXXXXX", the program the current one of the resource registry.
std::string TempFolderTemplate();
// Removes the private temporary folders of the user's ended processes (of either program). Run
// at start.
void SweepTempFolders();

// The name of a staged file for `name`, with the random `suffix`: "." + stem + "." + suffix + "."
// + the writer tag, where the stem is `name` itself, or for a name too long to leave room for the
// rest within a file name's 255 bytes, its beginning (cut between characters) + "~" + a hash of
// the whole name.
std::string StagedName(const std::string& name, const std::string& suffix);
// Removes the staged files that the user's ended processes of this host left in the folder of
// `target` (a path), of whatever destination.
void SweepStagedFiles(const std::string& target);

}  // namespace kyp
