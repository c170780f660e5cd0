/*
 * Collects the distinct source files of a project and puts them in installation order. Add takes
 * items one by one, skips the installer being built, records a DependencyList for each executable
 * that imports something, and keeps each relative name once. Finish builds an order list with
 * DependencyOrder and moves the matching files to the front with PlaceInOrder. StatSources looks
 * the source files up on several threads, so each item needs only one lookup.
 */
#include "installer/build/sources.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "common/threads.h"
#include "installer/model/fileitem.h"
#include "installer/model/project.h"
#include "platform/pe_exefile.h"
#include "platform/text.h"

namespace kyp {

// The fixed head of every order list; DependencyOrder takes its size as the count of leading names
// that never join the dependency graph.
const std::array<const char*, 19> kSystemRuntimeNames = {
    "MSVCRT.DLL",  "MSVCRT10.DLL", "MSVCRT20.DLL", "MSVCRT40.DLL", "MSVCR70.DLL",  "MSVCIRT.DLL",  "MSVCPRT.DLL",
    "MSVCP50.DLL", "MSVCP60.DLL",  "MSVCP70.DLL",  "OLEAUT32.DLL", "OLEPRO32.DLL", "STDOLE32.TLB", "STDOLE2.TLB",
    "STDOLE.TLB",  "ASYCFILT.DLL", "MFC40.DLL",    "MFC42.DLL",    "MFC70.DLL"};

namespace {

// Extensions whose files are looked at for dependencies.
constexpr std::array<std::string_view, 6> kExecutableExtensions = {".dll", ".ocx", ".exe", ".obj", ".tlb", ".bin"};

// The case-folded key of every set and map here, so names that differ only in case count as one.
std::string Key(std::string_view name) { return ToLowerText(name); }

bool Holds(const DependencyList& list, std::string_view name) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& n) { return EqualsNoCase(n, name); });
}

// The order list as first made: the runtime names, then the dependencies of each list after one
// exchange pass over the lists.
std::vector<std::string> FirstOrder(std::vector<DependencyList> lists) {
  // One pass from the second list on: list e trades places with the first earlier list that names
  // e's base as a dependency. E.g. [a.exe, b.dll], [b.dll, c.dll] become [b.dll, c.dll], [a.exe,
  // b.dll].
  for (size_t e = 1; e < lists.size(); ++e) {
    const std::string k = lists[e][0];
    for (size_t f = 0; f < e; ++f) {
      if (std::any_of(lists[f].begin() + 1, lists[f].end(), [&](const std::string& n) { return EqualsNoCase(n, k); })) {
        std::swap(lists[e], lists[f]);
        break;
      }
    }
  }
  // Only dependency names (index 1 on) join, each once with case ignored, so a name equal to a
  // runtime name keeps its runtime place. With the lists above the tail is c.dll, b.dll.
  std::vector<std::string> order(kSystemRuntimeNames.begin(), kSystemRuntimeNames.end());
  std::unordered_set<std::string> held;
  for (const auto& n : order) held.insert(Key(n));
  for (const auto& list : lists)
    for (size_t i = 1; i < list.size(); ++i)
      if (held.insert(Key(list[i])).second) order.push_back(list[i]);
  return order;
}

}  // namespace

bool IsCoreSystemLibrary(std::string_view name) {
  return EqualsNoCase(name, "kernel32.dll") || EqualsNoCase(name, "user32.dll") || EqualsNoCase(name, "gdi32.dll");
}

std::string SourcePath(std::string_view sourceDir, std::string_view relativeName) {
  std::string rel(relativeName);
  std::replace(rel.begin(), rel.end(), '\\', '/');
  return hostpath::Join(sourceDir, rel);
}

DependencyList FileDependencies(std::string_view relativeName, const std::string& path) {
  const std::string base = winpath::FileName(relativeName);
  DependencyList deps{base};
  // A type library is not read: foo.tlb gives [foo.tlb, foo.ocx, foo.dll].
  if (EndsWithNoCase(base, ".tlb")) {
    const std::string stem = base.substr(0, base.size() - 4);
    deps.push_back(stem + ".ocx");
    deps.push_back(stem + ".dll");
    return deps;
  }
  CPeFile file;
  if (file.Open(path)) file.GetImportedDlls(deps, true);
  return deps;
}

std::vector<std::string> DependencyOrder(const std::vector<DependencyList>& lists) {
  const std::vector<std::string> first = FirstOrder(lists);
  const size_t fixed = kSystemRuntimeNames.size();
  // The graph's nodes are the names after the runtime head, numbered by their place in the first
  // order.
  const size_t n = first.size() - fixed;

  // The graph over the libraries after the runtime names: node i needs node j.
  std::unordered_map<std::string, size_t> index;
  for (size_t i = 0; i < n; ++i) index.emplace(Key(first[fixed + i]), i);
  std::vector<std::vector<size_t>> needs(n);
  for (const auto& list : lists) {
    // A list whose own file is never named as a dependency has no node and adds no edges;
    // self-references are dropped.
    const auto self = index.find(Key(list[0]));
    if (self == index.end()) continue;
    for (size_t d = 1; d < list.size(); ++d) {
      const auto dep = index.find(Key(list[d]));
      if (dep != index.end() && dep->second != self->second) needs[self->second].push_back(dep->second);
    }
  }

  // Strongly connected components (the cycles), Tarjan's algorithm.
  std::vector<int> component(n, -1), low(n, 0), number(n, -1);
  std::vector<size_t> stack;
  std::vector<bool> onStack(n, false);
  int counter = 0, components = 0;
  // number is the visit order and low the smallest number reachable through the stack; a node
  // whose low equals its number closes a component, which is popped off the stack down to it.
  std::function<void(size_t)> connect = [&](size_t v) {
    number[v] = low[v] = counter++;
    stack.push_back(v);
    onStack[v] = true;
    for (size_t w : needs[v]) {
      if (number[w] < 0) {
        connect(w);
        low[v] = std::min(low[v], low[w]);
      } else if (onStack[w]) {
        low[v] = std::min(low[v], number[w]);
      }
    }
    if (low[v] == number[v]) {
      size_t w;
      do {
        w = stack.back();
        stack.pop_back();
        onStack[w] = false;
        component[w] = components;
      } while (w != v);
      ++components;
    }
  };
  for (size_t v = 0; v < n; ++v)
    if (number[v] < 0) connect(v);

  // Members of each component in first order.
  std::vector<std::vector<size_t>> members(components);
  for (size_t v = 0; v < n; ++v) members[component[v]].push_back(v);

  // Each cycle goes out as a whole, its members in first order, after every library outside it
  // that one of its members needs. Without cycles, an order that already puts every library
  // after what it needs is kept as it is.
  std::vector<std::string> order(first.begin(), first.begin() + fixed);
  std::vector<int> state(components, 0);  // 0 waiting, 1 in progress, 2 placed
  // Depth-first over components: a component goes out after every other component its members
  // need, then all its members together. E.g. c.dll needing d.dll, with first order c, d: place(c)
  // places d first, giving d, c.
  std::function<void(size_t)> place = [&](size_t v) {
    const int c = component[v];
    if (state[c] != 0) return;
    state[c] = 1;
    for (size_t m : members[c])
      for (size_t w : needs[m])
        if (component[w] != c) place(w);
    state[c] = 2;
    for (size_t m : members[c]) order.push_back(first[fixed + m]);
  };
  for (size_t v = 0; v < n; ++v) place(v);
  return order;
}

// p is the next front slot; each order name claims the first file from p on that is that name or
// ends in a backslash plus it, swapping it into slot p. E.g. files [a.exe, sub\b.dll] and order
// [b.dll] give [sub\b.dll, a.exe].
void PlaceInOrder(std::vector<std::string>& files, const std::vector<std::string>& order) {
  size_t p = 0;
  for (const auto& name : order) {
    const std::string tail = "\\" + name;
    for (size_t j = p; j < files.size(); ++j) {
      if (EqualsNoCase(files[j], name) || EndsWithNoCase(files[j], tail)) {
        if (j != p) std::swap(files[j], files[p]);
        ++p;
        break;
      }
    }
  }
}

// An empty output path excludes nothing; otherwise the absolute path is kept, and device and inode
// when the file exists.
CSourceCollector::CSourceCollector(std::string outputPath) : output_(std::move(outputPath)) {
  if (output_.empty()) return;
  outputAbsolute_ = hostpath::Absolute(output_);
  struct stat sb;
  if (::stat(output_.c_str(), &sb) == 0) {
    outputExists_ = true;
    outputDevice_ = static_cast<uint64_t>(sb.st_dev);
    outputInode_ = static_cast<uint64_t>(sb.st_ino);
  }
}

namespace {

SourceStat StatSource(const std::string& path) {
  SourceStat s;
  struct stat sb;
  if (::stat(path.c_str(), &sb) != 0) return s;
  s.found = true;
  s.regular = S_ISREG(sb.st_mode);
  s.size = s.regular ? static_cast<uint64_t>(sb.st_size) : 0;
  s.device = static_cast<uint64_t>(sb.st_dev);
  s.inode = static_cast<uint64_t>(sb.st_ino);
  s.stamp = FileStampOf(sb);
  return s;
}

}  // namespace

// E.g. 5000 paths and 8 threads: ceil(5000 / 2048) = 3 parts, [0, 1666), [1666, 3333), [3333,
// 5000). No paths gives n = 0 and nothing runs. Each part writes only its own indices, so stats
// stays in path order.
std::vector<SourceStat> StatSources(const std::vector<std::string>& paths, unsigned threads) {
  std::vector<SourceStat> stats(paths.size());
  // A thread is worth starting for a few thousand lookups.
  constexpr size_t kPerThread = 2048;
  const size_t n = std::min<size_t>(std::max(threads, 1u), (paths.size() + kPerThread - 1) / kPerThread);
  auto run = [&](size_t part) {
    const size_t from = paths.size() * part / n, to = paths.size() * (part + 1) / n;
    for (size_t i = from; i < to; ++i) stats[i] = StatSource(paths[i]);
  };
  std::vector<std::thread> helpers;
  for (size_t part = 1; part < n; ++part) {
    std::thread helper;
    if (StartThread(helper, [&run, part] { run(part); })) helpers.push_back(std::move(helper));
    else run(part);  // no thread to spare: this one looks them up
  }
  if (n > 0) run(0);
  for (std::thread& t : helpers) t.join();
  return stats;
}

bool CSourceCollector::IsOutput(const std::string& path, const SourceStat* known) const {
  if (output_.empty()) return false;
  // An existing output is the same file by any name or link; one that does not exist yet can
  // only be named.
  if (outputExists_) {
    // A known lookup saves a second stat of the same path.
    const SourceStat s = known ? *known : StatSource(path);
    return s.found && s.device == outputDevice_ && s.inode == outputInode_;
  }
  return hostpath::Absolute(path) == outputAbsolute_;
}

void CSourceCollector::AddDependencies(DependencyList deps) {
  for (auto& list : lists_) {
    // Lists merge by base name with case ignored: the first list keeps its spelling and gains only
    // names it lacks.
    if (!EqualsNoCase(list[0], deps[0])) continue;
    for (size_t i = 1; i < deps.size(); ++i)
      if (!Holds(list, deps[i])) list.push_back(deps[i]);
    return;
  }
  lists_.push_back(std::move(deps));
}

void CSourceCollector::Add(std::string_view sourceDir, const std::string& relativeName, int32_t destKind,
                           const SourceStat* known) {
  const std::string full = SourcePath(sourceDir, relativeName);
  if (IsOutput(full, known)) return;
  if (std::any_of(kExecutableExtensions.begin(), kExecutableExtensions.end(),
                  [&](std::string_view ext) { return EndsWithNoCase(relativeName, ext); })) {
    const std::string base = winpath::FileName(relativeName);
    // A core library going into the System folder is dropped outright, neither its imports nor its
    // name recorded.
    if (destKind == destkind::kSystem && IsCoreSystemLibrary(base)) return;
    DependencyList deps = FileDependencies(relativeName, full);
    if (deps.size() > 1) AddDependencies(std::move(deps));
  }
  // The first spelling seen of a name is the one returned.
  if (seen_.insert(Key(relativeName)).second) files_.push_back(relativeName);
}

std::vector<std::string> CSourceCollector::Finish() const {
  std::vector<std::string> files = files_;
  PlaceInOrder(files, DependencyOrder(lists_));
  return files;
}

std::vector<std::string> CollectSourceFiles(const CDataArray& project, const std::vector<SourceStat>* known) {
  CSourceCollector collector(project.outputPath);
  size_t k = 0;
  for (const CData& version : project.versions)
    for (size_t g = 0; g < version.fileGroups.size(); ++g)
      for (const CFileItem& item : version.fileGroups[g].items) {
        // k walks the items in the same nested order as known; items beyond a shorter known are
        // looked up inside Add.
        const SourceStat* stat = known && k < known->size() ? &(*known)[k] : nullptr;
        ++k;
        collector.Add(version.GetSourceDir(g), item.name, item.destKind, stat);
      }
  return collector.Finish();
}

}  // namespace kyp
