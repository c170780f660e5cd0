/*
 * Lays out resource sections and rewrites PE images with a new one. ResourceUpdater::Load parses
 * an image, copies every leaf's data into resources_ and maps each (type, name, language) key to
 * its position in resources_ through index_. Find, Set and Remove edit that list and keep index_
 * in step with it. Build parses the stored image again and checks that the resource section can be
 * replaced, with at most a trailing .reloc section moving. It then splices in
 * BuildResourceSection's output and patches every header field that holds a moved offset.
 * WriteFile stages Build's bytes and commits them.
 */
#include "platform/pe_resources.h"

#include <algorithm>
#include <cerrno>
#include <map>

#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/staged.h"
#include "platform/text.h"

namespace kyp::pe {

namespace {

bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// a must be nonzero. Example: v 0x1234 with a 0x200 gives 0x1400.
uint64_t AlignUp(uint64_t v, uint64_t a) { return (v + a - 1) / a * a; }

// The key as text for error messages, type/name/language.
std::string Describe(const NameOrOrdinal& type, const NameOrOrdinal& name, uint16_t language) {
  return type.ToString() + "/" + name.ToString() + "/" + std::to_string(language);
}

// The same order as ResourceUpdater::KeyLess, applied to pointers.
bool KeyLess(const Resource* a, const Resource* b) {
  if (int c = CompareResourceNames(a->type, b->type)) return c < 0;
  if (int c = CompareResourceNames(a->name, b->name)) return c < 0;
  return a->language < b->language;
}

}  // namespace

// The output holds the directories, then the name strings, then the 16-byte data entries, then the
// 4-aligned data. Example with one ordinal type holding two ordinal names of one language each:
// the root takes 24 bytes, the type directory is at 24 (32 bytes), and the name directories are at
// 56 and 80. The entries are at 104 and 120, and the data begins at 136.
std::vector<uint8_t> BuildResourceSection(const std::vector<Resource>& resources, uint32_t rva) {
  std::vector<const Resource*> sorted;
  for (const auto& r : resources) sorted.push_back(&r);
  // Sorting puts equal keys next to each other, so the grouping below compares only with the last
  // node; a stable sort keeps duplicates in input order.
  std::stable_sort(sorted.begin(), sorted.end(), KeyLess);

  // The tree: types, their names, their languages (indices into sorted).
  struct NameNode {
    const NameOrOrdinal* id;
    std::vector<size_t> langs;
  };
  struct TypeNode {
    const NameOrOrdinal* id;
    std::vector<NameNode> names;
  };
  std::vector<TypeNode> types;
  for (size_t i = 0; i < sorted.size(); ++i) {
    const Resource& r = *sorted[i];
    if (types.empty() || !SameResourceName(*types.back().id, r.type)) types.push_back({&r.type, {}});
    auto& names = types.back().names;
    if (names.empty() || !SameResourceName(*names.back().id, r.name)) names.push_back({&r.name, {}});
    // The stored index into sorted also selects the data entry and dataAt slot.
    names.back().langs.push_back(i);
  }

  // Directories, breadth first: the root, every type's name directory, every name's language
  // directory.
  uint32_t size = 16 + 8 * static_cast<uint32_t>(types.size());
  // Each directory is a 16-byte header plus 8 bytes per entry; these vectors hold the offsets of
  // the type-level and name-level directories.
  std::vector<uint32_t> typeDir, nameDir;
  for (const auto& t : types) {
    typeDir.push_back(size);
    size += 16 + 8 * static_cast<uint32_t>(t.names.size());
  }
  // The name-level directories are laid out type by type, the same order in which the writing loop
  // advances ni.
  for (const auto& t : types)
    for (const auto& n : t.names) {
      nameDir.push_back(size);
      size += 16 + 8 * static_cast<uint32_t>(n.langs.size());
    }
  // Name strings (u16 length, UTF-16 units), each distinct text once.
  std::map<std::u16string, uint32_t> strings;
  // The map is keyed by text, so a name used in several places is stored once, at the offset where
  // it was first met.
  auto addString = [&](const NameOrOrdinal* id) {
    if (!id->isOrdinal && strings.emplace(id->name, size).second)
      size += 2 + 2 * static_cast<uint32_t>(id->name.size());
  };
  for (const auto& t : types) {
    addString(t.id);
    for (const auto& n : t.names) addString(n.id);
  }
  // The 2-byte string units can leave size at 2 mod 4; the data entries need 4-byte alignment.
  size = static_cast<uint32_t>(AlignUp(size, 4));
  // Offset of the first data entry; entry i describes sorted[i].
  const uint32_t entries = size;
  size += 16 * static_cast<uint32_t>(sorted.size());
  std::vector<uint32_t> dataAt;
  for (const Resource* r : sorted) {
    // out is zero-filled, so the alignment gaps stay zero.
    size = static_cast<uint32_t>(AlignUp(size, 4));
    dataAt.push_back(size);
    size += static_cast<uint32_t>(r->data.size());
  }

  std::vector<uint8_t> out(size, 0);
  uint8_t* p = out.data();
  // Only the named and id entry counts are written; the other directory header fields stay zero.
  auto writeDir = [&](uint32_t at, size_t named, size_t total) {
    PutU16(p + at + 12, static_cast<uint16_t>(named));
    PutU16(p + at + 14, static_cast<uint16_t>(total - named));
  };
  // A named entry holds its string's offset with the high bit set; an id entry holds the ordinal.
  auto nameField = [&](const NameOrOrdinal* id) -> uint32_t {
    return !id->isOrdinal ? (0x80000000u | strings.at(id->name)) : id->ordinal;
  };
  auto countNamed = [](const auto& nodes) {
    return static_cast<size_t>(
        std::count_if(nodes.begin(), nodes.end(), [](const auto& n) { return !n.id->isOrdinal; }));
  };
  for (const auto& [text, at] : strings) {
    PutU16(p + at, static_cast<uint16_t>(text.size()));
    for (size_t k = 0; k < text.size(); ++k) PutU16(p + at + 2 + 2 * k, static_cast<uint16_t>(text[k]));
  }
  writeDir(0, countNamed(types), types.size());
  size_t ni = 0;
  for (size_t t = 0; t < types.size(); ++t) {
    PutU32(p + 16 + 8 * t, nameField(types[t].id));
    // The high bit marks a subdirectory offset; the language level stores data-entry offsets with
    // it clear, which marks a leaf.
    PutU32(p + 16 + 8 * t + 4, 0x80000000u | typeDir[t]);
    const auto& names = types[t].names;
    writeDir(typeDir[t], countNamed(names), names.size());
    for (size_t n = 0; n < names.size(); ++n, ++ni) {
      const uint32_t e = typeDir[t] + 16 + 8 * static_cast<uint32_t>(n);
      PutU32(p + e, nameField(names[n].id));
      PutU32(p + e + 4, 0x80000000u | nameDir[ni]);
      const auto& langs = names[n].langs;
      // Languages are always numeric ids, so no entry is named.
      writeDir(nameDir[ni], 0, langs.size());
      for (size_t l = 0; l < langs.size(); ++l) {
        const size_t i = langs[l];
        const uint32_t le = nameDir[ni] + 16 + 8 * static_cast<uint32_t>(l);
        const uint32_t de = entries + 16 * static_cast<uint32_t>(i);
        PutU32(p + le, sorted[i]->language);
        PutU32(p + le + 4, de);
        // A data entry holds an RVA, not a section offset, so rva must be where the section will
        // be placed.
        PutU32(p + de, rva + dataAt[i]);
        PutU32(p + de + 4, static_cast<uint32_t>(sorted[i]->data.size()));
        PutU32(p + de + 8, sorted[i]->codePage);
        std::copy(sorted[i]->data.begin(), sorted[i]->data.end(), p + dataAt[i]);
      }
    }
  }
  return out;
}

// On any failure loaded_ stays false and image_ and resources_ stay empty; the bytes are kept only
// after every leaf has been copied.
bool ResourceUpdater::Load(std::vector<uint8_t> image, std::string* error) {
  loaded_ = false;
  image_.clear();
  resources_.clear();
  PeImage img;
  std::string why;
  if (!img.Parse(image, &why)) return Fail(error, "not a valid PE image: " + why);
  std::vector<ResourceLeaf> leaves;
  if (!img.ReadResources(&leaves, &why)) return Fail(error, "the resource tree is damaged: " + why);
  std::vector<Resource> list;
  std::map<Key, size_t, KeyLess> index;
  for (const auto& l : leaves) {
    // Each leaf's data is copied, so later edits do not touch image_.
    const uint8_t* d = img.ResourceData(l);
    const std::string key = Describe(l.type, l.name, l.language);
    if (!d) return Fail(error, "the data of resource " + key + " lies outside the file");
    // A duplicate key fails the load instead of losing one of the two leaves.
    if (!index.emplace(Key{l.type, l.name, l.language}, list.size()).second)
      return Fail(error, "resource " + key + " occurs twice");
    list.push_back({l.type, l.name, l.language, l.codePage, std::vector<uint8_t>(d, d + l.size)});
  }
  image_ = std::move(image);
  resources_ = std::move(list);
  index_ = std::move(index);
  loaded_ = true;
  return true;
}

bool ResourceUpdater::KeyLess::operator()(const Key& a, const Key& b) const {
  if (int c = CompareResourceNames(a.type, b.type)) return c < 0;
  if (int c = CompareResourceNames(a.name, b.name)) return c < 0;
  return a.language < b.language;
}

// After an erase, the later positions shift down by one, so the whole index is rebuilt.
void ResourceUpdater::Reindex() {
  index_.clear();
  for (size_t i = 0; i < resources_.size(); ++i)
    index_.emplace(Key{resources_[i].type, resources_[i].name, resources_[i].language}, i);
}

bool ResourceUpdater::LoadFile(const std::string& path, std::string* error) {
  std::vector<uint8_t> bytes;
  try {
    // ReadWholeFile reports failure by throwing; the exception is turned into the error text.
    bytes = ReadWholeFile(path);
  } catch (const CException& e) {
    std::string msg;
    e.GetErrorMessage(msg);
    return Fail(error, msg);
  }
  if (!Load(std::move(bytes), error)) {
    // Load's message is given the path as a prefix.
    if (error) *error = path + ": " + *error;
    return false;
  }
  return true;
}

const Resource* ResourceUpdater::Find(const NameOrOrdinal& type, const NameOrOrdinal& name, uint16_t language) const {
  const auto it = index_.find(Key{type, name, language});
  return it == index_.end() ? nullptr : &resources_[it->second];
}

void ResourceUpdater::Set(const NameOrOrdinal& type, const NameOrOrdinal& name, uint16_t language,
                          std::vector<uint8_t> data) {
  // A new key is indexed at resources_.size(), the slot push_back fills below. For an existing key
  // only the data changes, and its code page and position stay.
  const auto [it, added] = index_.emplace(Key{type, name, language}, resources_.size());
  if (!added) {
    resources_[it->second].data = std::move(data);
    return;
  }
  // New resources get code page 0.
  resources_.push_back({type, name, language, 0, std::move(data)});
}

bool ResourceUpdater::Remove(const NameOrOrdinal& type, const NameOrOrdinal& name, uint16_t language) {
  const auto it = index_.find(Key{type, name, language});
  if (it == index_.end()) return false;
  resources_.erase(resources_.begin() + static_cast<std::ptrdiff_t>(it->second));
  Reindex();
  return true;
}

// image_ is parsed again, so this const method relies on nothing else kept from Load.
bool ResourceUpdater::Build(std::vector<uint8_t>* out, std::string* error) const {
  if (!loaded_) return Fail(error, "no image is loaded");
  PeImage img;
  if (!img.Parse(image_, error)) return false;
  const auto& secs = img.sections();
  const auto& opt = img.optionalHeader();
  const DataDirectory rd = img.Dir(kDirResource);
  if (rd.rva == 0) return Fail(error, "the file has no resource section");
  const int r = img.SectionOfRva(rd.rva);
  // The directory must start a section that has file data, so that the whole section can be
  // replaced.
  if (r < 0 || secs[r].virtualAddress != rd.rva || secs[r].sizeOfRawData == 0)
    return Fail(error, "the resource directory does not begin a section of its own");
  const SectionHeader& rsrc = secs[r];
  const uint64_t oldStart = rsrc.pointerToRawData, oldEnd = oldStart + rsrc.sizeOfRawData;
  const DataDirectory sec = img.Dir(kDirSecurity);
  if (sec.rva || sec.size) return Fail(error, "the file is signed; its signature would no longer match");
  // Any other directory inside the resource section would be overwritten, and one in a later
  // section would move. Base relocations are the only exception, since .reloc is moved below.
  for (int i = 0; i < img.DirectoryCount(); ++i) {
    const DataDirectory d = img.Dir(i);
    if (i == kDirResource || i == kDirSecurity || d.rva == 0) continue;
    const int s = img.SectionOfRva(d.rva);
    if (s == r) return Fail(error, "the resource section also holds data directory " + std::to_string(i));
    if (s > r && i != kDirBaseReloc)
      return Fail(error, "data directory " + std::to_string(i) + " lies in a section behind the resource section");
  }
  // Every earlier section's file data must end at or before the resource section's.
  for (int i = 0; i < r; ++i)
    if (secs[i].sizeOfRawData && uint64_t(secs[i].pointerToRawData) + secs[i].sizeOfRawData > oldStart)
      return Fail(error, "section " + secs[i].name + " lies behind the resource section in the file");
  int reloc = -1;
  for (size_t i = r + 1; i < secs.size(); ++i) {
    // Only one section may follow: .reloc, placed directly after the resource section and last,
    // with no file data or data after the old resource data.
    if (i == size_t(r) + 1 && i + 1 == secs.size() && secs[i].name == ".reloc" &&
        (secs[i].sizeOfRawData == 0 || secs[i].pointerToRawData >= oldEnd)) {
      reloc = static_cast<int>(i);
      continue;
    }
    return Fail(error, "section " + secs[i].name + " follows the resource section and cannot be moved");
  }

  // The new resource section and the shifts it causes.
  uint64_t total = 0;
  // A rough size of the data plus entries, used to refuse early. Names must fit the 16-bit length
  // prefix.
  for (const auto& res : resources_) {
    total += AlignUp(res.data.size(), 4) + 16;
    for (const NameOrOrdinal* id : {&res.type, &res.name})
      if (!id->isOrdinal && id->name.size() > 0xFFFF) return Fail(error, "a resource name is too long");
  }
  if (total > 0x40000000) return Fail(error, "the resources are too large");
  // Each directory counts its entries in 16 bits: types, the names of a type, the languages of a
  // name (the index holds them in tree order).
  {
    // index_ iterates in tree order, so the counters reset where a new type or name begins, and
    // each counts one directory's entries.
    size_t types = 0, names = 0, languages = 0;
    const Key* previous = nullptr;
    for (const auto& [key, at] : index_) {
      if (!previous || !SameResourceName(previous->type, key.type)) {
        ++types;
        names = languages = 0;
      }
      if (!previous || !SameResourceName(previous->type, key.type) || !SameResourceName(previous->name, key.name)) {
        ++names;
        languages = 0;
      }
      ++languages;
      if (types > 0xFFFF || names > 0xFFFF || languages > 0xFFFF) return Fail(error, "too many resources of one kind");
      previous = &key;
    }
  }
  // The section keeps its virtual address; only its sizes change.
  const std::vector<uint8_t> content = BuildResourceSection(resources_, rsrc.virtualAddress);
  const uint64_t newRaw = AlignUp(content.size(), opt.fileAlignment);
  // Example: content 0x1234 with file alignment 0x200 gives newRaw 0x1400; with an old raw size of
  // 0x1000 the shift is 0x400.
  const int64_t fileShift = int64_t(newRaw) - int64_t(rsrc.sizeOfRawData);
  if (image_.size() + fileShift > 0xFFFFFFFFull) return Fail(error, "the result would exceed 4 GB");
  const uint64_t rsrcMemEnd = uint64_t(rsrc.virtualAddress) + content.size();
  uint64_t imageEnd = rsrcMemEnd;
  int64_t vaShift = 0;
  if (reloc >= 0) {
    // .reloc moves to the next section boundary. Example: the resource section at 0x5000 with
    // 0x1234 bytes ends at 0x6234, so .reloc moves to 0x7000; if it was at 0x6000, vaShift is
    // 0x1000.
    const uint64_t va = AlignUp(rsrcMemEnd, opt.sectionAlignment);
    vaShift = int64_t(va) - int64_t(secs[reloc].virtualAddress);
    imageEnd = va + secs[reloc].MemorySize();
  }
  // Leaves room for imageEnd to be rounded up to the section alignment.
  if (imageEnd > 0xFFFFFFFFull - opt.sectionAlignment) return Fail(error, "the image would exceed 4 GB");

  // Debug-directory entries whose data lies behind the resource section move with it.
  std::vector<uint32_t> debugPointers;
  // Only needed when file offsets move. Each 28-byte debug entry holds its data's file pointer at
  // +24, and the positions of pointers behind the old section are collected.
  if (const DataDirectory dd = img.Dir(kDirDebug); dd.rva && fileShift) {
    const auto at = img.RvaToOffset(dd.rva, dd.size);
    if (!at) return Fail(error, "the debug directory lies outside the file");
    const ByteReader in(image_, "PE image");
    for (uint32_t k = 0; k + 28 <= dd.size; k += 28) {
      const uint32_t ptr = in.GetU32At(*at + k + 24);
      if (ptr >= oldStart && ptr < oldEnd) return Fail(error, "debug data lies in the resource section");
      if (ptr >= oldEnd) debugPointers.push_back(*at + k + 24);
    }
  }
  const uint32_t symbols = img.fileHeader().pointerToSymbolTable;
  if (symbols >= oldStart && symbols < oldEnd) return Fail(error, "the symbol table lies in the resource section");

  // The header and earlier sections, then the new content zero-padded to newRaw, then everything
  // from the old section end onward.
  std::vector<uint8_t> o;
  o.reserve(image_.size() + std::max<int64_t>(fileShift, 0));
  o.insert(o.end(), image_.begin(), image_.begin() + oldStart);
  o.insert(o.end(), content.begin(), content.end());
  o.resize(oldStart + newRaw, 0);
  o.insert(o.end(), image_.begin() + oldEnd, image_.end());
  // Moves an old file offset from behind the resource section to its new place.
  auto shifted = [&](uint64_t v) { return static_cast<uint32_t>(int64_t(v) + fileShift); };

  const HeaderOffsets& h = img.offsets();
  uint8_t* p = o.data();
  // Section headers are 40 bytes, with the virtual size at +8 and the raw size at +16; the raw
  // pointer is unchanged because the section keeps its start.
  const uint32_t rh = h.sectionTable + 40 * r;
  PutU32(p + rh + 8, static_cast<uint32_t>(content.size()));
  PutU32(p + rh + 16, static_cast<uint32_t>(newRaw));
  if (reloc >= 0) {
    const uint32_t eh = h.sectionTable + 40 * reloc;
    const SectionHeader& s = secs[reloc];
    // +12 is the virtual address and +20 the raw pointer of the .reloc header.
    PutU32(p + eh + 12, static_cast<uint32_t>(s.virtualAddress + vaShift));
    if (s.sizeOfRawData) PutU32(p + eh + 20, shifted(s.pointerToRawData));
    const DataDirectory br = img.Dir(kDirBaseReloc);
    if (br.rva && img.SectionOfRva(br.rva) == reloc)
      PutU32(p + h.dataDirectories + 8 * kDirBaseReloc, static_cast<uint32_t>(br.rva + vaShift));
  }
  PutU32(p + h.dataDirectories + 8 * kDirResource, rsrc.virtualAddress);
  PutU32(p + h.dataDirectories + 8 * kDirResource + 4, static_cast<uint32_t>(content.size()));
  // Offset 56 of the optional header is SizeOfImage, rounded up to the section alignment.
  PutU32(p + h.optionalHeader + 56, static_cast<uint32_t>(AlignUp(imageEnd, opt.sectionAlignment)));
  if (rsrc.characteristics & kScnCntInitializedData) {
    // SizeOfInitializedData changes by the file shift, clamped to the 32-bit range.
    const int64_t init = int64_t(opt.sizeOfInitializedData) + fileShift;
    PutU32(p + h.optionalHeader + 8, static_cast<uint32_t>(std::clamp<int64_t>(init, 0, 0xFFFFFFFF)));
  }
  // Offset 8 of the file header is PointerToSymbolTable.
  if (symbols >= oldEnd) PutU32(p + h.fileHeader + 8, shifted(symbols));
  // The read uses the output buffer, so the value is the old pointer copied unchanged from image_.
  for (uint32_t at : debugPointers) PutU32(p + at, shifted(GetU32(p + at)));
  PutU32(p + h.checkSum, 0);
  PutU32(p + h.checkSum, ComputeChecksum(p, o.size(), h.checkSum));

  // The result must read back as an image with exactly these resources.
  PeImage check;
  std::vector<ResourceLeaf> leaves;
  std::string why;
  if (!check.Parse(o, &why) || !check.ReadResources(&leaves, &why) || leaves.size() != resources_.size())
    return Fail(error, "the rewritten image does not read back: " + why);
  *out = std::move(o);
  return true;
}

bool ResourceUpdater::WriteFile(const std::string& path, std::string* error) const {
  std::vector<uint8_t> bytes;
  if (!Build(&bytes, error)) return false;
  CStagedFile file;
  try {
    file.Create(path);
    file.file().Write(bytes.data(), bytes.size());
    file.Commit();
  } catch (const CException& e) {
    // On a thrown error the staged file is discarded instead of committed.
    file.Discard();
    std::string msg;
    e.GetErrorMessage(msg);
    return Fail(error, msg);
  }
  return true;
}

}  // namespace kyp::pe
