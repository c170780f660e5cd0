#include "patch/engine/patchbuilder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "common/carriedprogram.h"
#include "common/fileutil.h"
#include "common/fileversion.h"
#include "patch/engine/blockwriter.h"
#include "patch/engine/deflater.h"
#include "patch/engine/patchdelta.h"
#include "platform/bytes.h"
#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/system.h"
#include "platform/text.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

namespace {

constexpr size_t kWholeCopyPiece = 8192;
constexpr size_t kSecondCopyPiece = 1024;

uint32_t Checked32(uint64_t v, const std::string& what) {
  if (v > 0xFFFFFFFFu) throw cCustomException(ReplaceFirstPercentS(ResString(IDS_FILE_OVER_4GB), what));
  return static_cast<uint32_t>(v);
}

void CopyPieces(CFile& out, CFile& in, uint64_t n, size_t piece) {
  std::vector<uint8_t> buf(piece);
  while (n > 0) {
    const size_t k = static_cast<size_t>(std::min<uint64_t>(n, piece));
    in.ReadExact(buf.data(), k);
    out.Write(buf.data(), k);
    n -= k;
  }
}

uint64_t GetU64(const uint8_t* p) { return GetU32(p) | (static_cast<uint64_t>(GetU32(p + 4)) << 32); }

// The report row texts with their "%d" widened to 64 bits.
std::string FormatCount(uint32_t id, uint64_t value) {
  std::string f = ResString(id);
  const size_t at = f.find("%d");
  if (at == std::string::npos) return f;
  return f.substr(0, at) + std::to_string(value) + f.substr(at + 2);
}

const std::vector<uint8_t>* Resource(uint32_t id) {
  return ResourceRegistry::Instance().Find(Program::Fennick, rt::RcData, id);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::string VolumeName(const std::string& outputPath, int number) {
  return hostpath::StripExtension(outputPath) + Format(".D%2.2d", number);
}

std::string ResolveNoCase(const std::string& folder, const std::string& name) {
  std::string path = hostpath::WithSlash(folder);
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('\\', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    const bool last = end == name.size();
    std::string chosen = part;
    struct stat st;
    if (!part.empty() && ::lstat((path + part).c_str(), &st) != 0) {
      if (DIR* d = ::opendir(path.empty() ? "." : path.c_str())) {
        std::vector<std::string> matches;
        while (const dirent* e = ::readdir(d))
          if (EqualsNoCase(e->d_name, part)) matches.emplace_back(e->d_name);
        ::closedir(d);
        std::sort(matches.begin(), matches.end());
        if (!matches.empty()) chosen = matches.front();
      }
    }
    path += chosen;
    if (last) break;
    path += '/';
    start = end + 1;
  }
  return path;
}

// ---------------------------------------------------------------------------------------------

struct CPatchBuilder::Work {
  std::string outputPath;
  // The patch and its volumes are written as new files and put in place when complete; until
  // then an earlier patch stays as it was.
  CStagedFile output;
  std::vector<std::unique_ptr<CStagedFile>> volumes;
  std::string dataPath, wholePath, secondPath, scratch[3];
  std::unique_ptr<CFile> data;
  ByteWriter table;
  CDeltaEncoder encoder;
  uint64_t wholeLength = 0;

  ~Work() {
    output.Discard();
    for (auto& volume : volumes) volume->Discard();
    if (data) data->Abort();
    for (const std::string* p : {&dataPath, &wholePath, &secondPath, &scratch[0], &scratch[1], &scratch[2]})
      if (!p->empty()) RemoveFileQuietly(*p);
  }
};

CPatchBuilder::CPatchBuilder() = default;
CPatchBuilder::~CPatchBuilder() = default;

void CPatchBuilder::ProgressCallback(uint64_t done, void* context) {
  static_cast<CPatchBuilder*>(context)->OnProgress(done);
}

void CPatchBuilder::Pump() {
  // A termination signal stops an unattended build as a cancel does, without asking.
  if (TerminationRequested()) throw CUserException();
  IHost& host = Host();
  if (!host.PumpMessages()) {
    host.PostQuit(1);
    throw CUserException();
  }
  if (host.IsEscapeDown() || cancelRequest_) {
    const int answer = MessageBoxId(IDS_ASK_STOP, mb::YESNO | mb::ICONQUESTION);
    cancelRequest_ = false;
    if (answer == IDYES) throw CUserException();
  }
}

void CPatchBuilder::OnProgress(uint64_t done) {
  if (currentSize_ == 0) return;
  const uint64_t range = progressHigh_ > progressLow_ ? static_cast<uint64_t>(progressHigh_ - progressLow_) : 0;
  const uint64_t part = static_cast<uint64_t>(static_cast<unsigned __int128>(std::min(done, currentSize_)) * range /
                                              currentSize_);
  const int pos = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(progressLow_) + part, 10000));
  if (pos == progressPos_) return;
  progressPos_ = pos;
  Host().SetProgress(pos, FormatProgress(pos));
  Pump();
}

void CPatchBuilder::ReserveTemp(std::string& path) {
  if (!MakeTempFileName("tmp", path)) {
    const int err = errno;
    path.clear();
    CFileException::ThrowErrno(err ? err : EIO, TempFolder() + "tmp.tmp");
  }
}

std::vector<uint8_t> CPatchBuilder::LoadStub(bool forTest) {
  const std::vector<uint8_t>* res = Resource(IDR_APPLIER);
  if (!res) throw cCustomException(ResString(IDS_NO_APPLIER));
  std::vector<uint8_t> stub = *res;
  if (!settings_->icon.empty()) ReplaceStubIcon(stub, settings_->icon);
  if (forTest || (settings_->flags & CPatchData::kFlagAsInvoker)) LowerManifestLevel(stub);
  const uint8_t* m = FindTaggedMarker(stub.data(), stub.size(), kInstallerMarkerTag);
  if (m && static_cast<size_t>(m - stub.data()) + 10 <= stub.size())
    PutU32(stub.data() + (m - stub.data()) + 6, Checked32(stub.size(), "stub"));
  key_ = kDefaultKeyValue;
  if (const uint8_t* k = FindTaggedMarker(stub.data(), stub.size(), kKeyMarkerTag);
      k && static_cast<size_t>(k - stub.data()) + 10 <= stub.size())
    key_ = GetU32(k + 6);
  UpdateImageChecksum(stub);
  return stub;
}

void CPatchBuilder::WriteWizard(CFile& out, bool& dialogsWritten) {
  const std::vector<uint8_t>* dialogs = Resource(settings_->wizardBitmap.empty() ? IDR_APPLIER_DIALOGS : IDR_APPLIER_DIALOGS_BMP);
  dialogsWritten = false;
  if (dialogs) {
    CBlockWriter(out).WriteBlock(PB_DIALOGS, dialogs->data(), dialogs->size(), CBlockWriter::kPrecompressed);
    dialogsWritten = true;
  }
}

void CPatchBuilder::CompressWhole(const std::string& newPath, uint64_t size, int low, int high) {
  CFile in;
  in.OpenOrThrow(newPath, CFile::modeRead | CFile::shareDenyNone);
  CFile out;
  out.OpenOrThrow(work_->wholePath, CFile::modeCreate | CFile::modeWrite);
  progressLow_ = low;
  progressHigh_ = high;
  currentSize_ = size;
  CDeflater deflater;
  deflater.SetProgress([this](uint64_t done) { OnProgress(done); });
  deflater.Compress(out, in);
  currentSize_ = 0;
  work_->wholeLength = out.GetLength();
  out.Close();
  if (in.GetLength() != size) CFileException::ThrowErrno(EIO, newPath);
}

// ---------------------------------------------------------------------------------------------

void CPatchBuilder::Build(CPatchData& settings, IBuildReport* report) {
  settings_ = &settings;
  report_ = report;
  progressLow_ = 0;
  progressHigh_ = 10000;
  progressPos_ = -1;
  entries_ = 0;
  totalSize_ = totalPacked_ = patchSize_ = 0;
  volumes_ = 0;
  succeeded_ = false;
  cancelRequest_ = false;
  IHost& host = Host();
  host.ShowProgress(true);
  host.SetProgress(0, FormatProgress(0));
  work_ = std::make_unique<Work>();
  try {
    Run(settings);
    succeeded_ = entries_ > 0;
  } catch (const CUserException&) {
  } catch (const CException& e) {
    std::string msg;
    if (e.GetErrorMessage(msg)) host.MessageBox(msg, mb::OK | mb::ICONWARNING);
  } catch (const std::exception&) {
  }
  // Whatever this build made and did not put in place goes with the working data.
  work_.reset();
  host.ShowProgress(false);
}

void CPatchBuilder::Run(CPatchData& settings) {
  Work& w = *work_;
  ReserveTemp(w.dataPath);
  w.outputPath = settings.outputFile;
  w.output.Create(w.outputPath);
  CFile& out = w.output.file();
  w.data = std::make_unique<CFile>();
  w.data->OpenOrThrow(w.dataPath, CFile::modeCreate | CFile::modeReadWrite);
  ReserveTemp(w.wholePath);
  for (auto& s : w.scratch) ReserveTemp(s);
  ReserveTemp(w.secondPath);
  w.encoder.SetScratchPaths(w.scratch[0], w.scratch[1], w.scratch[2]);

  w.table = ByteWriter();
  w.table.U32(0);

  std::vector<uint8_t> stub;
  {
    WaitCursor wait;
    stub = LoadStub(false);
    out.Write(stub.data(), stub.size());
  }
  if (stub.empty()) return;

  bool dialogs = false;
  WriteWizard(out, dialogs);
  if (dialogs && !settings.installDir.empty()) {
    const std::string t = ToCp936(settings.installDir);
    key_ = PatchChecksum(t.data(), t.size(), key_);
  }
  if (dialogs) settings.WriteWizardBlocks(out);

  for (auto& dir : settings.oldDirs) dir = hostpath::WithSlash(dir);

  uint64_t total = 0;
  for (const auto& item : settings.files) total += GetFileLength(ResolveNoCase(settings.newDir, item.name));
  if (dialogs && settings.windowStyle != 0 && !settings.backgroundTitle.empty()) {
    const std::string t = ToCp936(settings.backgroundTitle);
    key_ = PatchChecksum(t.data(), t.size(), key_);
  }

  uint64_t done = 0;
  for (size_t i = 0; i < settings.files.size(); ++i) {
    const uint64_t size = GetFileLength(ResolveNoCase(settings.newDir, settings.files[i].name));
    ProcessFile(i, done, total);
    done += size;
  }

  w.table.PutU32At(0, entries_);
  CBlockWriter(out).WriteBlock(PB_FILE_TABLE, w.table.bytes().data(), w.table.size());
  WriteDataArea(w.output, w.data, w.dataPath, w.outputPath, w.volumes);
  w.output.Close();

  if (entries_ == 0) {
    w.output.Discard();
    MessageBoxId(IDS_NO_PATCH_WRITTEN, mb::OK | mb::ICONINFORMATION);
    return;
  }
  // Complete: the volumes, then the patch, take the place of earlier ones.
  for (auto& volume : w.volumes) volume->Commit();
  w.output.Commit();
  if (report_) {
    report_->AddLine("");
    report_->AddLine(ResString(IDS_RESULTS));
    report_->AddLine(FormatCount(IDS_FILE_COUNT, settings.files.size()));
    report_->AddLine(FormatCount(IDS_TOTAL_SIZE, totalSize_));
    report_->AddLine(FormatCount(IDS_TOTAL_PACKED, totalPacked_));
    report_->AddLine(FormatCount(IDS_PATCH_SIZE, patchSize_));
  }
}

void CPatchBuilder::ProcessFile(size_t index, uint64_t done, uint64_t total) {
  Work& w = *work_;
  CPatchData& s = *settings_;
  Pump();
  WaitCursor wait;

  CFileItem item = s.files[index];
  const std::string newPath = ResolveNoCase(s.newDir, item.name);
  const uint64_t size = GetFileLength(newPath);
  int low = 0, high = 0;
  if (total > 0) {
    low = static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 10000.0);
    high = static_cast<int>(static_cast<double>(done + size) / static_cast<double>(total) * 10000.0);
  }
  Host().SetProgress(low, FormatProgress(low));
  if (report_) report_->AddLine(item.name);
  auto row = [this](uint32_t id, uint64_t a, uint64_t b) {
    if (report_) report_->SetLineSizes(id, a, b);
  };

  if (item.removed) {
    if (item.GetOption(3) == 1) {
      item.SetOption(2, 1);
      WriteFileEntry(w.table, item, 0, 0, 0, {}, nullptr, nullptr);
      ++entries_;
      row(IDS_ACTION_DELETE, 0, 0);
    } else {
      row(IDS_ACTION_NONE, 0, 0);
    }
    return;
  }
  if (item.GetOption(3) == 1) item.SetOption(3, 0);
  Checked32(size, newPath);  // refused before anything is read

  const size_t nOld = s.oldDirs.size();
  struct Slot {
    VersionRecord r;
    bool present = false;
    size_t dir = 0;
  };
  std::vector<Slot> slots(std::max<size_t>(nOld, 1));
  for (size_t i = 0; i < slots.size(); ++i) slots[i].dir = i;
  std::vector<std::string> oldPaths(nOld);
  for (size_t i = 0; i < nOld; ++i) oldPaths[i] = ResolveNoCase(s.oldDirs[i], item.name);
  const bool hasZones = !item.zones.empty();
  auto sum = [&](const std::string& path, uint32_t& c, uint64_t& l) {
    return hasZones ? ComputeFileChecksumMasked(path, c, l, item.zones) : ComputePatchFileChecksum(path, c, l);
  };

  size_t distinct = 0;
  bool whole = false;
  uint32_t newSum = 0;
  uint64_t newLen = 0;
  if (!sum(newPath, newSum, newLen)) {
    // The new version's file cannot be read: the patch cannot carry it.
    row(IDS_ACTION_NOT_FOUND, 0, 0);
    CFileException::ThrowErrno(errno ? errno : ENOENT, newPath);
  }
  const uint32_t newSize = Checked32(newLen, newPath);
  if (item.added) {
    item.SetOption(1, 1);
    slots[0].present = true;
    distinct = 1;
  } else {
    for (size_t i = 0; i < nOld; ++i) {
      uint32_t c;
      uint64_t l;
      if (sum(oldPaths[i], c, l)) {
        slots[i].present = true;
        slots[i].r.checksum = c;
        slots[i].r.size = Checked32(l, oldPaths[i]);
      } else {
        item.SetOption(1, 1);
      }
    }
    for (size_t i = 0; i + 1 < nOld; ++i) {
      if (!slots[i].present) continue;
      for (size_t j = i + 1; j < nOld; ++j) {
        if (!slots[j].present || slots[j].r.size != slots[i].r.size || slots[j].r.checksum != slots[i].r.checksum)
          continue;
        if (FilesEqualMasked(oldPaths[i], oldPaths[j], item.zones))
          slots[j].present = false;
        else
          whole = true;
      }
    }
    for (size_t j = 0; j < nOld; ++j) {
      if (!slots[j].present) continue;
      if (slots[j].r.size != newSize || slots[j].r.checksum != newSum) {
        ++distinct;
      } else if (FilesEqualMasked(oldPaths[j], newPath, item.zones)) {
        slots[j].present = false;
      } else {
        whole = true;
        ++distinct;
      }
    }
  }
  if (item.GetOption(1) == 1 || item.GetOption(2) == 3) whole = true;
  if (distinct == 0 && !whole) {
    row(IDS_ACTION_NONE, 0, 0);
    return;
  }

  w.wholeLength = 0;
  if (whole) CompressWhole(newPath, size, low, high);
  uint64_t W = w.wholeLength;

  // The applier compares the installed file's version with these when it asks for the folder of
  // the unpatched files of a Windows or system file.
  std::optional<FileVersionInfo> version;
  if (item.GetOption(2) == 2 && (item.GetOption(0) == 1 || item.GetOption(0) == 2)) {
    std::array<uint8_t, 20> v;
    if (GetFileVersionData(newPath, v) & kVersionHasFixed)
      version = FileVersionInfo{GetU32(v.data()), GetU32(v.data() + 4), GetU32(v.data() + 8), GetU32(v.data() + 12)};
  }
  std::optional<FileTimes> times;
  if (std::array<uint8_t, 24> t; GetFileTimes(newPath, t))
    times = FileTimes{GetU64(t.data()), GetU64(t.data() + 8), GetU64(t.data() + 16)};

  if (distinct == 0) {
    slots[0].present = true;
    slots[0].r.checksum = newSum;
    slots[0].r.size = newSize;
  }
  std::vector<Slot> kept;
  for (auto& slot : slots)
    if (slot.present) {
      slot.r.checksum ^= key_;
      kept.push_back(slot);
    }
  const size_t d = kept.size();

  totalSize_ += size;
  CFile& data = *w.data;
  const uint64_t p0 = data.GetPosition();
  uint64_t packed = 0;
  uint16_t flags = 0;
  for (size_t k = 0; k < d; ++k) {
    const int lowK = low + static_cast<int>(static_cast<int64_t>(high - low) * static_cast<int64_t>(k) /
                                            static_cast<int64_t>(d));
    int highK = low + static_cast<int>(static_cast<int64_t>(high - low) * static_cast<int64_t>(k + 1) /
                                       static_cast<int64_t>(d));
    const int keptBack = highK != lowK ? (highK - lowK) / 10 : 0;
    if (whole) {
      flags = static_cast<uint16_t>((flags | kEntryWhole) & ~kEntryDelta);
      if (k == 0) {
        kept[0].r.offset = Checked32(data.GetPosition(), "data");
        kept[0].r.length = Checked32(W, newPath);
        CFile in;
        in.OpenOrThrow(w.wholePath, CFile::modeRead);
        CopyPieces(data, in, W, kWholeCopyPiece);
      } else {
        kept[k].r.offset = kept[0].r.offset;
        kept[k].r.length = kept[0].r.length;
      }
      packed = W;
      continue;
    }
    highK -= keptBack;
    const uint64_t offset = data.GetPosition();
    const std::string& oldPath = oldPaths[kept[k].dir];
    w.encoder.Encode(data, newPath, oldPath, item.zones, 1, true, lowK, highK);
    if (w.encoder.Status() != CDeltaEncoder::kDone) {
      // A file vanished or became unreadable since it was compared: the patch would be wrong.
      row(IDS_ACTION_NOT_FOUND, 0, 0);
      CFileException::ThrowErrno(ENOENT, w.encoder.Status() == CDeltaEncoder::kNewMissing ? newPath : oldPath);
    }
    uint64_t length = w.encoder.TotalWritten();
    if (!(s.flags & CPatchData::kFlagFastest) && length > size / 10) {
      CFile second;
      second.OpenOrThrow(w.secondPath, CFile::modeCreate | CFile::modeReadWrite);
      w.encoder.Encode(second, newPath, oldPath, item.zones, 4, true, lowK, highK);
      const uint64_t l2 = w.encoder.TotalWritten();
      if (w.encoder.Status() == CDeltaEncoder::kDone && l2 > 0 && l2 < length) {
        data.SetLength(offset);
        data.Seek(static_cast<int64_t>(offset), CFile::begin);
        second.SeekToBegin();
        CopyPieces(data, second, l2, kSecondCopyPiece);
        length = l2;
      }
    }
    lastDeltaSize_ = length;
    kept[k].r.offset = Checked32(offset, "data");
    kept[k].r.length = Checked32(length, newPath);
    packed += length;
    bool toWhole = false;
    if (W != 0 && W < packed) {
      toWhole = true;
    } else if (W == 0 && packed > size / 10) {
      CompressWhole(newPath, size, highK, highK + keptBack);
      W = w.wholeLength;
      toWhole = W != 0 && W < packed;
    }
    if (toWhole) {
      data.SetLength(p0);
      data.Seek(static_cast<int64_t>(p0), CFile::begin);
      whole = true;
      packed = 0;
      k = static_cast<size_t>(-1);  // restart with the first slot
      continue;
    }
    flags = static_cast<uint16_t>((flags | kEntryDelta) & ~kEntryWhole);
  }
  if (d != nOld) flags |= kEntryFewerVersions;
  std::vector<VersionRecord> records;
  for (const auto& slot : kept) records.push_back(slot.r);
  WriteFileEntry(w.table, item, newSum, newSize, flags, records, version ? &*version : nullptr,
                 times ? &*times : nullptr);
  ++entries_;
  row(item.added ? IDS_ACTION_ADD : IDS_ACTION_UPDATE, size, packed);
  totalPacked_ += packed;
}

// ---------------------------------------------------------------------------------------------

void CPatchBuilder::WriteFileEntry(ByteWriter& table, const CFileItem& item, uint32_t newChecksum,
                                   uint32_t newSize, uint16_t flags, const std::vector<VersionRecord>& versions,
                                   const FileVersionInfo* versionInfo, const FileTimes* times) {
  const bool deleting = item.removed && item.GetOption(3) == 1;
  ByteWriter zones;
  const size_t zoneCount = deleting ? 0 : item.zones.AppendRecords(zones);
  if (versionInfo) flags |= kEntryVersionInfo;
  if (times) flags |= kEntryTimes;
  const std::string name = ToCp936(item.name);
  const std::string media = ToCp936(item.mediaSubdir);
  const size_t v = deleting ? 0 : versions.size();
  ByteWriter e;
  e.U32(0);  // the entry's size, filled in at the end
  for (int i = 0; i < 4; ++i) e.U8(static_cast<uint8_t>(item.GetOption(i)));
  e.U16(flags);
  e.U32(newSize);
  e.U32(newChecksum);
  e.U16(static_cast<uint16_t>(v));
  e.U16(0);
  const size_t posVersions = e.size();
  e.U16(0);
  e.U16(0);
  const size_t posZones = e.size();
  e.U16(0);
  e.U16(static_cast<uint16_t>(zoneCount));
  if (versionInfo) {
    e.U32(versionInfo->fileHigh);
    e.U32(versionInfo->fileLow);
    e.U32(versionInfo->productHigh);
    e.U32(versionInfo->productLow);
  }
  if (times) {
    e.U64(times->creation);
    e.U64(times->lastAccess);
    e.U64(times->lastWrite);
  }
  e.Bytes(name);
  e.U8(0);
  e.Bytes(media);
  e.U8(0);
  if (v > 0) e.PutU16At(posVersions, static_cast<uint16_t>(e.size()));
  for (size_t i = 0; i < v; ++i) {
    e.U32(versions[i].checksum);
    e.U32(versions[i].size);
    e.U32(versions[i].offset);
    e.U32(versions[i].length);
  }
  if (zoneCount > 0) {
    e.PutU16At(posZones, static_cast<uint16_t>(e.size()));
    e.Bytes(zones.bytes());
  }
  if (e.size() > 0xFFFF) throw cCustomException(ReplaceFirstPercentS(ResString(IDS_FILE_ENTRY_TOO_LONG), item.name));
  e.PutU32At(0, static_cast<uint32_t>(e.size()));
  table.Bytes(e.bytes());
}

}  // namespace kyp::fennick
