// Rewrites the resources of a PE image: read the resource tree, replace, add or remove entries,
// and write the image back with a rebuilt resource section.
//
// The new tree is written in canonical order (named entries first, sorted without regard to case,
// then ids ascending; languages ascending) in the standard layout: all directories with their
// entries (breadth first), the name strings, the data entries, then the data, each item aligned to
// 4 bytes. The section grows or shrinks in place when it is the last section; a ".reloc" section
// right behind it is moved behind the new resource section (its header and the base-relocation
// directory follow it). Size of image, size of initialized data, the resource directory and the
// checksum are updated.
//
// Data behind the last section (overlay, such as a COFF symbol table or appended data) is kept
// unchanged behind the new last section; the symbol-table pointer and debug-directory file
// pointers into it are moved with it.
//
// What cannot be done safely leaves the image untouched and is reported by a false result and an
// error text (nothing here throws): no resource section, a resource directory that does not start
// its section, other data directories inside the resource section, any section other than .reloc
// behind it, a signed file (its certificate table lies in the overlay and would no longer match),
// a damaged resource tree.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/pe.h"

namespace kyp::pe {

struct Resource {
  NameOrOrdinal type;
  NameOrOrdinal name;
  uint16_t language = 0;
  uint32_t codePage = 0;
  std::vector<uint8_t> data;
};

class ResourceUpdater {
 public:
  // Takes a PE image and reads its resources (an image without resources has none).
  bool Load(std::vector<uint8_t> image, std::string* error = nullptr);
  // Reads the file, then as Load; a file error is reported as its message.
  bool LoadFile(const std::string& path, std::string* error = nullptr);

  // The resources in the order of the tree read (then in the order added).
  const std::vector<Resource>& resources() const { return resources_; }
  // Find and Set take logarithmic time (an index by type, name and language), so setting n
  // resources is never quadratic; Remove takes linear time.
  const Resource* Find(const NameOrOrdinal& type, const NameOrOrdinal& name, uint16_t language) const;

  // Replaces the data of the entry with this type, name and language, or adds the entry.
  void Set(const NameOrOrdinal& type, const NameOrOrdinal& name, uint16_t language, std::vector<uint8_t> data);
  // Removes the entry; false when there is none.
  bool Remove(const NameOrOrdinal& type, const NameOrOrdinal& name, uint16_t language);

  // The image with the resources written back. False with an error text (and *out untouched)
  // when that cannot be done safely.
  bool Build(std::vector<uint8_t>* out, std::string* error = nullptr) const;
  // Builds, then replaces the file in one go (CStagedFile: a new file beside it, with its
  // permissions, renamed over it). On failure the file is unchanged.
  bool WriteFile(const std::string& path, std::string* error = nullptr) const;

 private:
  struct Key {
    NameOrOrdinal type, name;
    uint16_t language;
  };
  struct KeyLess {
    bool operator()(const Key& a, const Key& b) const;
  };
  void Reindex();

  bool loaded_ = false;
  std::vector<uint8_t> image_;
  std::vector<Resource> resources_;
  std::map<Key, size_t, KeyLess> index_;  // key -> position in resources_
};

// The content of a resource section holding the resources, placed at the given RVA, in the
// canonical order and layout. Entries with the same type, name and language must not repeat.
std::vector<uint8_t> BuildResourceSection(const std::vector<Resource>& resources, uint32_t rva);

}  // namespace kyp::pe
