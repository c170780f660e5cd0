#include "platform/leftovers.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/resources.h"
#include "platform/text.h"

namespace kyp {

namespace {

// Each program's private folder begins with its own name; a sweep looks at both programs' folders.
constexpr std::string_view kTempPrefixes[] = {"kyp-", "fennick-"};

std::string_view TempPrefix() {
  return kTempPrefixes[ResourceRegistry::Instance().CurrentProgram() == Program::Fennick ? 1 : 0];
}
constexpr size_t kSuffixLength = 6;  // mkdtemp's and the staged file's random part

std::string HostTag() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  uint32_t h = 2166136261u;  // FNV-1a
  for (const char* p = host; *p; ++p) h = (h ^ static_cast<uint8_t>(*p)) * 16777619u;
  return Format("%08x", h);
}

bool AllDigits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

// Entries of a folder whose names start with `prefix` and that are the user's own (not links).
// Only those are looked at: a shared temporary folder can hold thousands of others.
template <typename Visit>
void ForEachOwnEntry(const std::string& folder, std::string_view prefix, bool wantFolder, Visit visit) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.rfind(prefix, 0) != 0) continue;
    struct stat st;
    if (::lstat((folder + name).c_str(), &st) != 0 || st.st_uid != ::geteuid()) continue;
    if (wantFolder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) continue;
    visit(name);
  }
  ::closedir(dir);
}

}  // namespace

const std::string& WriterTag() {
  static const std::string tag = std::to_string(::getpid()) + "-" + HostTag();
  return tag;
}

bool WriterGone(std::string_view tag) {
  static const std::string host = HostTag();
  const size_t dash = tag.find('-');
  if (dash == std::string_view::npos || tag.substr(dash + 1) != host) return false;
  const std::string_view pid = tag.substr(0, dash);
  if (!AllDigits(pid) || pid.size() > 9) return false;
  const long id = std::strtol(std::string(pid).c_str(), nullptr, 10);
  return id > 0 && ::kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH;
}

std::string TempFolderParent() {
  const char* base = std::getenv("TMPDIR");
  std::string folder = base && *base ? base : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

std::string TempFolderTemplate() { return TempFolderParent() + std::string(TempPrefix()) + WriterTag() + "-XXXXXX"; }

void SweepTempFolders() {
  const std::string parent = TempFolderParent();
  for (const std::string_view prefix : kTempPrefixes)
    ForEachOwnEntry(parent, prefix, true, [&](const std::string& name) {
      // <program>-<pid>-<host>-XXXXXX
      if (name.size() < prefix.size() + kSuffixLength + 2) return;
      const size_t end = name.size() - kSuffixLength - 1;
      if (name[end] != '-') return;
      if (!WriterGone(std::string_view(name).substr(prefix.size(), end - prefix.size()))) return;
      std::error_code ec;
      std::filesystem::remove_all(parent + name, ec);
    });
}

namespace {

// What stands for the destination's name in a staged file's name: short enough that the dots,
// the suffix and the longest writer tag (nine digits of a process id, '-', eight of the host)
// still fit in a file name.
constexpr size_t kNameMax = 255;
constexpr size_t kStemMax = kNameMax - (3 + kSuffixLength + 9 + 1 + 8);

std::string StagedStem(const std::string& name) {
  if (name.size() <= kStemMax) return name;
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (const char c : name) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  const std::string hash = Format("~%016llx", static_cast<unsigned long long>(h));
  // The beginning ends between two UTF-8 characters.
  size_t keep = kStemMax - hash.size();
  while (keep > 0 && (static_cast<uint8_t>(name[keep]) & 0xC0) == 0x80) --keep;
  return name.substr(0, keep) + hash;
}

}  // namespace

std::string StagedName(const std::string& name, const std::string& suffix) {
  return "." + StagedStem(name) + "." + suffix + "." + WriterTag();
}

void SweepStagedFiles(const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string("./") : target.substr(0, slash + 1);
  // Whatever output they were for: a build killed on its way to another name left them here too.
  ForEachOwnEntry(folder, ".", false, [&](const std::string& name) {
    // .<stem>.<suffix>.<pid>-<host>
    const size_t tagDot = name.rfind('.');
    if (tagDot == std::string::npos || tagDot < kSuffixLength + 3) return;
    const size_t suffixAt = tagDot - kSuffixLength;
    if (name[suffixAt - 1] != '.') return;
    const std::string_view suffix = std::string_view(name).substr(suffixAt, kSuffixLength);
    if (suffix.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz") != std::string_view::npos) return;
    if (!WriterGone(std::string_view(name).substr(tagDot + 1))) return;
    ::unlink((folder + name).c_str());
  });
}

}  // namespace kyp
