#include "tools/resc/resfile.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/exceptions.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace kyp::resc {

std::vector<ResEntry> ParseResFile(const uint8_t* data, size_t size, const std::string& sourceName) {
  ResBytesReader r(data, size, sourceName);
  std::vector<ResEntry> out;
  bool first = true;
  while (!r.AtEnd()) {
    const size_t start = r.Pos();
    const uint32_t dataSize = r.ReadU32();
    const uint32_t headerSize = r.ReadU32();
    ResEntry e;
    e.type = r.ReadNameOrOrdinal();
    e.name = r.ReadNameOrOrdinal();
    r.AlignTo(4);
    r.ReadU32();  // data version
    e.memoryFlags = r.ReadU16();
    e.language = r.ReadU16();
    r.ReadU32();  // version
    r.ReadU32();  // characteristics
    if (headerSize < r.Pos() - start) r.Fail("header size too small");
    r.Seek(start);
    r.Skip(headerSize);
    e.data = r.ReadBytes(dataSize);
    r.AlignTo(4);
    const bool empty = e.type.isOrdinal && e.type.ordinal == 0 && dataSize == 0;
    if (first && !empty) r.Fail("not a 32-bit resource file");
    first = false;
    if (!empty) out.push_back(std::move(e));
  }
  if (first) r.Fail("empty file");
  return out;
}

std::vector<ResEntry> ReadResFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw cCustomException("cannot open " + path);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseResFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), path);
}

std::map<uint32_t, std::string> DecodeStringBundle(uint32_t bundleId, const std::vector<uint8_t>& data) {
  ResBytesReader r(data.data(), data.size(), "string table " + std::to_string(bundleId));
  if (bundleId == 0) r.Fail("string bundle id 0");
  std::map<uint32_t, std::string> out;
  for (uint32_t i = 0; i < 16 && !r.AtEnd(); ++i) {
    const uint16_t length = r.ReadU16();
    std::u16string text;
    for (uint16_t k = 0; k < length; ++k) text.push_back(static_cast<char16_t>(r.ReadU16()));
    if (length) out[(bundleId - 1) * 16 + i] = Utf16ToUtf8(text);
  }
  return out;
}

namespace {

std::string Describe(const NameOrOrdinal& n) {
  return n.isOrdinal ? std::to_string(n.ordinal) : "\"" + n.Text() + "\"";
}

void PatchGroupIds(std::vector<uint8_t>& group, const std::map<uint16_t, uint16_t>& renumber,
                   const std::string& where) {
  ResBytesReader r(group.data(), group.size(), where);
  r.Skip(4);
  const uint16_t count = r.ReadU16();
  for (uint16_t i = 0; i < count; ++i) {
    r.Skip(12);
    const size_t at = r.Pos();
    const uint16_t id = r.ReadU16();
    const auto it = renumber.find(id);
    if (it == renumber.end()) r.Fail("refers to missing image " + std::to_string(id));
    group[at] = static_cast<uint8_t>(it->second);
    group[at + 1] = static_cast<uint8_t>(it->second >> 8);
  }
}

}  // namespace

ProgramResources MergeResources(const std::vector<ResFileInput>& files) {
  ProgramResources res;
  std::map<uint32_t, std::string> stringSource;
  std::map<std::pair<uint16_t, uint32_t>, std::string> blobSource;
  uint16_t nextImage[2] = {1, 1};  // cursors, icons

  for (const auto& file : files) {
    // Renumber this file's images first so its groups can be patched.
    std::map<uint16_t, uint16_t> renumber[2];
    for (const auto& e : file.entries) {
      if (!e.type.isOrdinal || !e.name.isOrdinal) continue;
      const int k = e.type.ordinal == rt::Cursor ? 0 : e.type.ordinal == rt::Icon ? 1 : -1;
      if (k < 0) continue;
      if (renumber[k].count(e.name.ordinal))
        throw cCustomException(file.source + ": image " + std::to_string(e.name.ordinal) + " given twice");
      renumber[k][e.name.ordinal] = nextImage[k]++;
    }
    for (const auto& e : file.entries) {
      const std::string where = file.source + ": resource type " + Describe(e.type) + " id " + Describe(e.name);
      if (!e.type.isOrdinal || !e.name.isOrdinal)
        throw cCustomException(where + ": resources must be numbered (type and id)");
      const uint16_t type = e.type.ordinal;
      uint32_t id = e.name.ordinal;
      if (type == rt::String) {
        for (auto& [sid, text] : DecodeStringBundle(id, e.data)) {
          const auto [it, added] = stringSource.emplace(sid, file.source);
          if (!added)
            throw cCustomException("string " + std::to_string(sid) + " is defined twice (" + it->second + ", " +
                                   file.source + ")");
          res.strings[sid] = std::move(text);
        }
        continue;
      }
      std::vector<uint8_t> data = e.data;
      if (type == rt::Cursor) id = renumber[0].at(e.name.ordinal);
      if (type == rt::Icon) id = renumber[1].at(e.name.ordinal);
      if (type == 12 /* group cursor */) PatchGroupIds(data, renumber[0], where);
      if (type == rt::GroupIcon) PatchGroupIds(data, renumber[1], where);
      const auto key = std::make_pair(type, id);
      const auto [it, added] = blobSource.emplace(key, file.source);
      if (!added)
        throw cCustomException("resource type " + std::to_string(type) + " id " + std::to_string(id) +
                               " is defined twice (" + it->second + ", " + file.source + ")");
      res.blobs[key] = std::move(data);
    }
  }
  return res;
}

namespace {

// A C++ string literal of UTF-8 bytes; everything outside printable ASCII as 3-digit octal.
std::string Literal(const std::string& s) {
  std::string out = "\"";
  for (const unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F && c != '?') {  // '?' avoids trigraph look-alikes
      out += static_cast<char>(c);
    } else {
      const char oct[5] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                           static_cast<char>('0' + (c & 7)), 0};
      out += oct;
    }
  }
  return out + "\"";
}

}  // namespace

std::string EmitCpp(const ProgramResources& res, const std::string& programEnum, const std::string& functionName) {
  std::ostringstream o;
  o << "// Generated by kyp_resc from the compiled resource scripts. Do not edit.\n"
    << "#include <cstddef>\n#include <cstdint>\n#include <vector>\n\n"
    << "#include \"platform/resources.h\"\n#include \"resources/registration.h\"\n\n"
    << "namespace {\n\n";
  size_t n = 0;
  for (const auto& [key, bytes] : res.blobs) {
    o << "// type " << key.first << " id " << key.second << "\n";
    o << "const unsigned char kBlob" << n++ << "[] = {";
    if (bytes.empty()) o << "0";
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (i % 24 == 0) o << "\n  ";
      o << static_cast<unsigned>(bytes[i]) << ",";
    }
    o << "\n};\n";
  }
  o << "\nstruct Blob {\n  uint16_t type;\n  uint32_t id;\n  const unsigned char* data;\n  size_t size;\n};\n\n"
    << "const Blob kBlobs[] = {\n";
  n = 0;
  for (const auto& [key, bytes] : res.blobs)
    o << "  {" << key.first << ", " << key.second << ", kBlob" << n++ << ", " << bytes.size() << "},\n";
  o << "  {0, 0, nullptr, 0},\n};\n\n"
    << "struct Str {\n  uint32_t id;\n  const char* text;\n};\n\n"
    << "const Str kStrings[] = {\n";
  for (const auto& [id, text] : res.strings) o << "  {" << id << ", " << Literal(text) << "},\n";
  o << "  {0, nullptr},\n};\n\n}  // namespace\n\n"
    << "void " << functionName << "() {\n"
    << "  auto& reg = kyp::ResourceRegistry::Instance();\n"
    << "  for (const Blob* b = kBlobs; b->data; ++b)\n"
    << "    reg.Add(kyp::Program::" << programEnum
    << ", b->type, b->id, std::vector<uint8_t>(b->data, b->data + b->size));\n"
    << "  for (const Str* s = kStrings; s->text; ++s) reg.AddString(kyp::Program::" << programEnum
    << ", s->id, s->text);\n"
    << "}\n";
  return o.str();
}

}  // namespace kyp::resc
