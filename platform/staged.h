// Files written beside their destination and put in its place once complete.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/file.h"

namespace kyp {

// A file that replaces its destination only once it is complete. It is written under a new name
// in the destination's folder (so that the final rename is atomic) and renamed over the
// destination by Commit; until then an earlier file at the destination stays as it was, and
// Discard, the destructor and a failed Commit remove only the new file. The new file gets the
// earlier file's permissions, owner and group. A destination that is a symbolic link is replaced
// at the end of its chain of links, which stay (a dangling link makes its target); one that is
// not a regular file (a device, a pipe) is written directly. Every error names the destination,
// never the new file's name.
class CStagedFile {
 public:
  CStagedFile() = default;
  ~CStagedFile() { Discard(); }
  CStagedFile(const CStagedFile&) = delete;
  CStagedFile& operator=(const CStagedFile&) = delete;

  // Makes the new file, open for reading and writing. A destination that cannot be opened for
  // writing or has no write permission bit (read-only, for root too), a folder, or a folder where
  // no file can be made raises the file exception for the destination, a folder that does not
  // exist the one for that folder; nothing is made then.
  void Create(const std::string& destination);
  // The new file; its GetFilePath() is the destination.
  CFile& file() { return file_; }
  const std::string& destination() const { return destination_; }
  // The file being written (the new name), empty before Create.
  std::string path() const { return staged_.empty() ? destination_ : staged_; }
  // Made and neither committed nor discarded.
  bool pending() const { return state_ == State::pending; }
  bool committed() const { return state_ == State::committed; }
  // Closes the new file, raising write errors; it stays pending.
  void Close();
  // Closes the new file and puts it in place of the destination; nothing unless pending. A
  // failure raises the file exception, with the new file removed and the destination unchanged.
  void Commit();
  // Closes and removes the new file; never raises. Nothing unless pending.
  void Discard();
  // Removes the committed file when the destination is still that very file (nothing else was
  // put there since); never raises.
  void RemoveCommitted();

 private:
  enum class State { none, pending, committed };
  CFile file_;
  std::string destination_;  // as given
  std::string target_;       // what the rename replaces (a link's target)
  std::string staged_;       // the new file; empty when the destination is written directly
  int mode_ = -1;            // the earlier file's permissions, -1 when there was none
  uid_t owner_ = 0;          // and its owner and group
  gid_t group_ = 0;
  uint64_t device_ = 0, inode_ = 0;  // the committed file
  State state_ = State::none;
};

// Writes `size` bytes as the whole content of a user's file through a CStagedFile: raises its
// file exception, with an earlier file left as it was.
void SaveWholeFile(const std::string& path, const void* data, size_t size);
inline void SaveWholeFile(const std::string& path, const std::string& bytes) {
  SaveWholeFile(path, bytes.data(), bytes.size());
}

}  // namespace kyp
