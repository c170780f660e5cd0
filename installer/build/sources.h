// Source file collection: every distinct file of every version once, in installation order, a
// library ahead of the programs and libraries that import it and the common runtime libraries
// first.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/sourceinput.h"

namespace kyp {

class CDataArray;

// The runtime libraries installed first, in this order.
extern const std::array<const char*, 19> kSystemRuntimeNames;
// kernel32.dll, user32.dll and gdi32.dll (case ignored): never dependencies.
bool IsCoreSystemLibrary(std::string_view name);

// The host path of a file item: the source folder (a host path) and the item's relative name
// (backslashes).
std::string SourcePath(std::string_view sourceDir, std::string_view relativeName);

// A file name without folder, then the names of the libraries it depends on.
using DependencyList = std::vector<std::string>;

// The dependency list of a file item: [base] + for a type library the control and library of the
// same name, for other executables the libraries it imports (core libraries left out). A file
// that is not a PE file, or whose headers do not hold up, has no imports.
DependencyList FileDependencies(std::string_view relativeName, const std::string& path);

// The order list: the runtime names, then every library named as a dependency, each after the
// libraries it depends on. Libraries that depend on each other in a cycle keep the order in
// which the lists name them.
std::vector<std::string> DependencyOrder(const std::vector<DependencyList>& lists);

// Moves the files named by the order list (a name, or a relative name ending in "\" + name, case
// ignored) to the front of the list, in the order list's order; the others keep the remaining
// positions.
void PlaceInOrder(std::vector<std::string>& files, const std::vector<std::string>& order);

// What one lookup of a source file found (symbolic links followed).
struct SourceStat {
  bool found = false;    // the path names something
  bool regular = false;  // a regular file, `size` bytes long
  uint64_t size = 0;
  uint64_t device = 0, inode = 0;
  FileStamp stamp;  // identity, size and times as found
};

// Looks the files up in order, on up to `threads` threads when there are many.
std::vector<SourceStat> StatSources(const std::vector<std::string>& paths, unsigned threads);

// Collects the source files of items given one by one in project order.
class CSourceCollector {
 public:
  // outputPath: the installer being built; a source that is this file is never collected.
  explicit CSourceCollector(std::string outputPath);

  // One file item: its source folder, relative name and destination kind; `known`, when not
  // null, is what a lookup of its source file found.
  void Add(std::string_view sourceDir, const std::string& relativeName, int32_t destKind,
           const SourceStat* known = nullptr);

  // The distinct relative names in installation order.
  std::vector<std::string> Finish() const;

  const std::vector<DependencyList>& dependencyLists() const { return lists_; }

 private:
  bool IsOutput(const std::string& path, const SourceStat* known) const;
  void AddDependencies(DependencyList deps);

  std::string output_;
  std::string outputAbsolute_;
  // The output's device and inode when it exists: one lookup per source tells it apart.
  bool outputExists_ = false;
  uint64_t outputDevice_ = 0, outputInode_ = 0;
  std::vector<std::string> files_;
  std::unordered_set<std::string> seen_;
  std::vector<DependencyList> lists_;
};

// Every distinct file of the project (relative names, case ignored), for every version in project
// order, every file group in source-folder order and every item in group order, in installation
// order. The installer itself (the project's output) is never collected, nor kernel32.dll,
// user32.dll or gdi32.dll installed into the System folder. `known`, when not null, holds a
// lookup of every item's source file in that order.
std::vector<std::string> CollectSourceFiles(const CDataArray& project, const std::vector<SourceStat>* known = nullptr);

}  // namespace kyp
