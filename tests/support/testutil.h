// Small helpers shared by the C++ tests: a private scratch folder and running the independent
// Python readers.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/tempfiles.h"

namespace kyptest {

// The names in the program's private temporary folder: what a run left there is the difference
// between two listings.
inline std::set<std::string> PrivateTempNames() {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(kyp::TempFolder()))
    names.insert(e.path().filename().string());
  return names;
}

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchDir {
 public:
  ScratchDir() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("kyptest_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The folder with a trailing '/'.
  std::string str() const { return path_.string() + "/"; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file-size limit on the process while the object lives: a write past `bytes` into any file
// fails with EFBIG (SIGXFSZ is ignored meanwhile).
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &kept_);
    rlimit low = kept_;
    low.rlim_cur = bytes;
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &low) != 0) std::abort();
  }
  ~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &kept_);
    ::signal(SIGXFSZ, oldHandler_);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  rlimit kept_{};
  sighandler_t oldHandler_ = SIG_DFL;
};

// The message of the exception `run` raises; empty when it raises none.
template <typename Run>
std::string ErrorMessage(Run run) {
  try {
    run();
  } catch (const kyp::CException& e) {
    std::string message;
    e.GetErrorMessage(message);
    return message;
  }
  return {};
}

// Quotes one argument for /bin/sh.
inline std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out.push_back(c);
  }
  return out + "'";
}

// Runs tests/readers/<script> with the arguments; returns the exit status and fills `output`
// with what it printed (stdout and stderr).
inline int RunReader(const std::string& script, const std::vector<std::string>& args, std::string* output = nullptr) {
  std::string cmd = ShellQuote(KYP_PYTHON) + " " + ShellQuote(std::string(KYP_SOURCE_DIR) + "/tests/readers/" + script);
  for (const auto& a : args) cmd += " " + ShellQuote(a);
  cmd += " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return -1;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = ::pclose(p);
  if (output) *output = out;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `body` as another user: with the effective user and group 65534 when the tests run as root
// (so that file permissions bite), as it is otherwise. The folders given are open to everyone
// meanwhile and get their permissions back afterwards.
inline void AsUnprivilegedUser(const std::vector<std::string>& openFolders, const std::function<void()>& body) {
  namespace fs = std::filesystem;
  std::vector<fs::perms> kept;
  for (const auto& f : openFolders) {
    kept.push_back(fs::status(f).permissions());
    fs::permissions(f, fs::perms::all);
  }
  const bool root = ::geteuid() == 0;
  if (root && (::setegid(65534) != 0 || ::seteuid(65534) != 0)) std::abort();
  body();
  if (root && (::seteuid(0) != 0 || ::setegid(0) != 0)) std::abort();
  for (size_t i = 0; i < openFolders.size(); ++i) fs::permissions(openFolders[i], kept[i]);
}

// A runner for test runs (the launcher's runner command): it notes each program it is given and
// then stays running, as a Windows program would, until Stop.
class StayingRunner {
 public:
  explicit StayingRunner(const std::string& folder) : script_(folder + "/runner.sh"), log_(folder + "/runner.log") {
    std::ofstream(script_) << "#!/bin/sh\necho \"$$ $1\" >> '" << log_ << "'\nexec sleep 60\n";
    std::filesystem::permissions(script_, std::filesystem::perms::owner_all);
  }
  ~StayingRunner() { Stop(); }
  const std::string& command() const { return script_; }
  // The programs given so far, as noted, once `count` have been noted (waits up to 30 s for them:
  // a loaded machine can take seconds to start a shell).
  // Runners that run at the same time note theirs in either order.
  std::vector<std::string> Programs(size_t count) const {
    std::vector<std::string> programs;
    for (int i = 0; i < 3000; ++i) {
      programs.clear();
      std::ifstream in(log_);
      for (std::string line; std::getline(in, line);) programs.push_back(line.substr(line.find(' ') + 1));
      if (programs.size() >= count) break;
      ::usleep(10000);
    }
    return programs;
  }
  // Ends every runner started so far.
  void Stop() const {
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) ::kill(std::stoi(line), SIGKILL);
  }

 private:
  std::string script_, log_;
};

}  // namespace kyptest
