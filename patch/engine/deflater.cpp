/*
 * Compresses a byte stream by LZ77 matching over a 64 KiB sliding window, using hash chains and
 * lazy evaluation, followed by Huffman coding per block. State owns the window, the symbol buffers
 * and the trees. Run allocates it, opens the buffered output, then calls InitBlock, LmInit and
 * Deflate in that order. Deflate records literals and matches through Tally until a block should
 * end, and FlushBlock then picks the shortest of a stored, fixed-tree or dynamic-tree encoding.
 * Block headers are 4 bits, with 8 added on the last block, and the result is the number of bits
 * written.
 */
#include "patch/engine/deflater.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "platform/bytes.h"
#include "platform/exceptions.h"

namespace kyp::fennick {

namespace {

// Matching parameters (maximum effort).
constexpr unsigned kWSize = 0x8000;  // history
// prev is indexed by position modulo 32 KiB through this mask.
constexpr unsigned kWMask = kWSize - 1;
// The buffer holds two histories. FillWindow slides the upper half down once strStart passes
// 32,768 plus kMaxDist.
constexpr unsigned kWindowSize = 2 * kWSize;  // buffer
constexpr unsigned kMinMatch = 3;
constexpr unsigned kMaxMatch = 258;
constexpr unsigned kMinLookahead = kMaxMatch + kMinMatch + 1;  // 262
// LongestMatch stops its chain walk at strStart minus this distance, and Deflate starts a search
// only when the chain head lies within it.
constexpr unsigned kMaxDist = kWSize - kMinLookahead;          // 32,506
constexpr unsigned kHashBits = 13;
constexpr unsigned kHashSize = 1u << kHashBits;
constexpr unsigned kHashMask = kHashSize - 1;
// With a shift of 5, a byte leaves the 13-bit hash after three updates, so the hash depends on
// exactly the last three bytes.
constexpr unsigned kHashShift = (kHashBits + kMinMatch - 1) / kMinMatch;  // 5
// A search follows at most 4,096 links, and only a quarter of that when the previous match is
// already 32 long. A search stops at a 258-byte match. A 3-byte match farther back than 4,096 is
// dropped.
constexpr unsigned kMaxChain = 4096;
constexpr unsigned kGoodMatch = 32;
constexpr unsigned kMaxLazy = 258;
constexpr unsigned kNiceMatch = 258;
constexpr unsigned kTooFar = 4096;
// Bytes readable past the buffer by the match comparisons (zero-filled, never data).
constexpr unsigned kWindowSpare = kMaxMatch + 16 + 8;

// Symbol buffers of one block.
constexpr unsigned kLitBufSize = 0x2000;
constexpr unsigned kDistBufSize = 0x2000;

// Trees.
constexpr int kMaxBits = 15;
// Code-length codes are limited to 7 bits, because their lengths are sent in 3-bit fields.
constexpr int kMaxBlBits = 7;
constexpr int kLengthCodes = 29;
constexpr int kLiterals = 256;
constexpr int kEndBlock = 256;
constexpr int kLCodes = kLiterals + 1 + kLengthCodes;  // 286
constexpr int kDCodes = 30;
constexpr int kBlCodes = 19;
// Enough slots for the leaves and internal nodes of the largest tree, with the heap indexed from
// 1.
constexpr int kHeapSize = 2 * kLCodes + 1;
// Code-length symbol 16 repeats the previous length 3 to 6 times. Symbols 17 and 18 repeat zero 3
// to 10 and 11 to 138 times.
constexpr int kRep3_6 = 16, kRepZ3_10 = 17, kRepZ11_138 = 18;

// Block header values (4 bits; +8 on the last block).
constexpr unsigned kFixedBlock = 5, kDynamicBlock = 6, kStoredBlock = 7, kLastBlock = 8;

// Extra bits per length code. The last code, which is length 258, has none.
constexpr int kExtraLBits[kLengthCodes] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kExtraDBits[kDCodes] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                      6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr int kExtraBlBits[kBlCodes] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
// Transmission order of the code-length code lengths.
constexpr uint8_t kBlOrder[kBlCodes] = {18, 17, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// freq is filled while the block is tallied. dad links a node to its parent, so GenBitLen can give
// it the parent's length plus 1. code and len hold the final code.
struct TreeNode {
  uint32_t freq = 0;
  uint16_t code = 0;
  uint16_t dad = 0;
  uint16_t len = 0;
};

// elems is the alphabet size, extraBase the first symbol that carries extra bits, maxLength the
// code-length limit, and maxCode the highest symbol in use after BuildTree.
struct TreeDesc {
  TreeNode* dynTree;
  const TreeNode* staticTree;
  const int* extraBits;
  int extraBase;
  int elems;
  int maxLength;
  int maxCode;
};

// Tables shared by every compression, computed once.
struct StaticTables {
  uint8_t lengthCode[kMaxMatch - kMinMatch + 1];
  int baseLength[kLengthCodes];
  // Distances below 256 index entries 0 to 255 directly. Larger ones use entry 256 plus the
  // distance shifted right by 7.
  uint8_t distCode[512];
  int baseDist[kDCodes];
  // Two more entries for symbols 286 and 287, which get fixed lengths but are never sent.
  TreeNode staticLTree[kLCodes + 2];
  TreeNode staticDTree[kDCodes];

  // Reverses the low len bits. For example, code 0b110 with len 3 gives 0b011.
  static unsigned Reverse(unsigned code, int len) {
    unsigned res = 0;
    do {
      res |= code & 1;
      code >>= 1;
      res <<= 1;
    } while (--len > 0);
    return res >> 1;
  }

  StaticTables() {
    int length = 0;
    // Each length code covers 2^extra lengths from its base. For example, code 8 has one extra bit
    // and covers offsets 8 and 9, which are lengths 11 and 12.
    for (int code = 0; code < kLengthCodes - 1; ++code) {
      baseLength[code] = length;
      for (int n = 0; n < (1 << kExtraLBits[code]); ++n) lengthCode[length++] = static_cast<uint8_t>(code);
    }
    // Length 258 is coded by its own code 285; it overwrites the last entry above.
    lengthCode[length - 1] = static_cast<uint8_t>(kLengthCodes - 1);
    baseLength[kLengthCodes - 1] = kMaxMatch - kMinMatch;
    int dist = 0;
    for (int code = 0; code < 16; ++code) {
      baseDist[code] = dist;
      for (int n = 0; n < (1 << kExtraDBits[code]); ++n) distCode[dist++] = static_cast<uint8_t>(code);
    }
    // The first 16 codes cover distances 0 to 255. From there the table counts in units of 128, so
    // dist becomes 2 here.
    dist >>= 7;
    for (int code = 16; code < kDCodes; ++code) {
      baseDist[code] = dist << 7;
      for (int n = 0; n < (1 << (kExtraDBits[code] - 7)); ++n) distCode[256 + dist++] = static_cast<uint8_t>(code);
    }
    int blCount[kMaxBits + 1] = {};
    // Fixed literal/length lengths: 8 bits for 0 to 143, 9 for 144 to 255, 7 for 256 to 279, and 8
    // for 280 to 287.
    int n = 0;
    while (n <= 143) staticLTree[n++].len = 8, ++blCount[8];
    while (n <= 255) staticLTree[n++].len = 9, ++blCount[9];
    while (n <= 279) staticLTree[n++].len = 7, ++blCount[7];
    while (n <= 287) staticLTree[n++].len = 8, ++blCount[8];
    GenCodes(staticLTree, kLCodes + 1, blCount);
    // Each fixed distance code is 5 bits and is the symbol itself, stored bit-reversed.
    for (n = 0; n < kDCodes; ++n) {
      staticDTree[n].len = 5;
      staticDTree[n].code = static_cast<uint16_t>(Reverse(static_cast<unsigned>(n), 5));
    }
  }

  // Canonical codes by increasing length and symbol, stored bit-reversed for LSB-first output.
  static void GenCodes(TreeNode* tree, int maxCode, const int* blCount) {
    unsigned nextCode[kMaxBits + 1];
    unsigned code = 0;
    // The first code of each length is the previous first code plus the count of the previous
    // length, shifted left by 1.
    for (int bits = 1; bits <= kMaxBits; ++bits) {
      code = (code + static_cast<unsigned>(blCount[bits - 1])) << 1;
      nextCode[bits] = code;
    }
    for (int n = 0; n <= maxCode; ++n) {
      const int len = tree[n].len;
      if (len == 0) continue;
      tree[n].code = static_cast<uint16_t>(Reverse(nextCode[len]++, len));
    }
  }

  // For example, distance 999 reads distCode[256 + 7], which is code 19. Its base of 768 leaves
  // 231 for the 8 extra bits.
  unsigned DCode(unsigned dist) const { return dist < 256 ? distCode[dist] : distCode[256 + (dist >> 7)]; }
};

const StaticTables& Tables() {
  // A function-local static, built on first use and initialised only once.
  static const StaticTables tables;
  return tables;
}

[[noreturn]] void CompressFailure() { throw cCustomException(IDS_COMPRESS_ERROR); }

// The number of upcoming COutBuffer::Open calls that are to fail, shared by every buffer.
int g_failOpens = 0;

}  // namespace

// ---------------------------------------------------------------------------------------------

COutBuffer::~COutBuffer() = default;

// Each failing Open makes Run throw the compression error.
void COutBuffer::FailNextOpens(int count) { g_failOpens = count; }

bool COutBuffer::Open(CFile* out) {
  out_ = out;
  used_ = 0;
  if (g_failOpens > 0) {
    --g_failOpens;
    return false;
  }
  // With nothrow, a failed allocation returns false instead of throwing. Run turns that into the
  // compression error.
  buf_.reset(new (std::nothrow) uint8_t[kSize]);
  if (!buf_) return false;
  std::memset(buf_.get(), 0, kSize);
  return true;
}

void COutBuffer::Write(const uint8_t* data, size_t n) {
  while (n > 0) {
    // A full buffer is flushed only when more data arrives, or on Close.
    if (used_ == kSize) Flush();
    const size_t k = std::min(n, kSize - used_);
    std::memcpy(buf_.get() + used_, data, k);
    used_ += k;
    data += k;
    n -= k;
  }
}

void COutBuffer::Flush() {
  if (used_ == 0) return;
  const size_t n = used_;
  // used_ is cleared before the write, so a throwing write leaves nothing for a later Close to
  // write again.
  used_ = 0;
  out_->Write(buf_.get(), n);
}

void COutBuffer::Close() {
  // buf_ is null after a failed Open, so Close then writes nothing.
  if (buf_) Flush();
  buf_.reset();
}

// ---------------------------------------------------------------------------------------------

struct CDeflater::State {
  const StaticTables& t = Tables();
  CFile* in = nullptr;
  // Points at the deflater's progress_. It is called after each read with the running byte count.
  const ProgressFn* progress = nullptr;
  uint64_t bytesRead = 0;

  // Window, hash heads and chain links.
  std::unique_ptr<uint8_t[]> window;
  // head holds the latest window position for each hash. prev links each position to the previous
  // one with the same hash. Zero means no entry, so position 0 is never offered as a match.
  std::unique_ptr<uint16_t[]> head;
  std::unique_ptr<uint16_t[]> prev;

  // insH is the running hash; strStart the current position; matchStart the start of
  // LongestMatch's best match; lookahead the bytes read but not yet coded; prevLength the match
  // length at the previous position.
  unsigned insH = 0;
  unsigned strStart = 0;
  unsigned matchStart = 0;
  unsigned lookahead = 0;
  unsigned prevLength = 0;
  // Goes negative once a slide moves the block's start out of the window, and the block can then
  // no longer be stored.
  int64_t blockStart = 0;
  bool eofile = false;

  // Symbols of the current block.
  std::unique_ptr<uint8_t[]> lBuf;
  // lBuf holds a literal or a match length minus 3 for each symbol. dBuf holds the distance minus
  // 1 of each match. flagBuf holds one bit per symbol (1 for a match), packed eight to a byte.
  std::unique_ptr<uint16_t[]> dBuf;
  std::unique_ptr<uint8_t[]> flagBuf;
  unsigned lastLit = 0, lastDist = 0, lastFlags = 0;
  uint8_t flags = 0, flagBit = 1;

  // Trees.
  TreeNode dynLTree[kHeapSize];
  TreeNode dynDTree[2 * kDCodes + 1];
  TreeNode blTree[2 * kBlCodes + 1];
  // Literal/length symbols from 257 on carry extra bits. The distance and code-length trees count
  // extras from symbol 0.
  TreeDesc lDesc{dynLTree, nullptr, kExtraLBits, kLiterals + 1, kLCodes, kMaxBits, 0};
  TreeDesc dDesc{dynDTree, nullptr, kExtraDBits, 0, kDCodes, kMaxBits, 0};
  TreeDesc blDesc{blTree, nullptr, kExtraBlBits, 0, kBlCodes, kMaxBlBits, 0};
  int blCount[kMaxBits + 1] = {};
  // Symbols waiting are heap[1..heapLen]. Finished nodes fill the same array downward from
  // heapMax.
  int heap[2 * kLCodes + 1] = {};
  int heapLen = 0, heapMax = 0;
  uint8_t depth[2 * kLCodes + 1] = {};
  // The block's bit cost with the dynamic trees and with the fixed trees.
  uint64_t optLen = 0, staticLen = 0;

  // Output bits.
  COutBuffer out;
  // Pending bits, filled least significant bit first.
  uint32_t biBuf = 0;
  int biValid = 0;
  uint64_t bitsWritten = 0;

  State() {
    lDesc.staticTree = t.staticLTree;
    dDesc.staticTree = t.staticDTree;
  }

  void Allocate() {
    // The window is followed by kWindowSpare zero bytes, so MatchLength's 8-byte reads stay inside
    // the allocation.
    window.reset(new uint8_t[kWindowSize + kWindowSpare]());
    head.reset(new uint16_t[kHashSize]());
    prev.reset(new uint16_t[kWSize]());
    lBuf.reset(new uint8_t[kLitBufSize]());
    dBuf.reset(new uint16_t[kDistBufSize]());
    flagBuf.reset(new uint8_t[kLitBufSize / 8]());
  }

  // ---- bits ----
  void SendBits(unsigned value, int length) {
    // New bits go above those pending, and each 16 collected leave as two bytes, low byte first.
    // For example, 5 pending bits plus 13 new make 18, so two bytes are written and 2 bits remain.
    biBuf |= value << biValid;
    biValid += length;
    bitsWritten += static_cast<uint64_t>(length);
    while (biValid >= 16) {
      out.WriteByte(static_cast<uint8_t>(biBuf));
      out.WriteByte(static_cast<uint8_t>(biBuf >> 8));
      biBuf >>= 16;
      biValid -= 16;
    }
  }
  void SendCode(int c, const TreeNode* tree) { SendBits(tree[c].code, tree[c].len); }
  void Windup() {
    // The last partial byte is padded with zeros, and bitsWritten is rounded up to match.
    if (biValid > 8) {
      out.WriteByte(static_cast<uint8_t>(biBuf));
      out.WriteByte(static_cast<uint8_t>(biBuf >> 8));
    } else if (biValid > 0) {
      out.WriteByte(static_cast<uint8_t>(biBuf));
    }
    bitsWritten = (bitsWritten + 7) & ~uint64_t{7};
    biBuf = 0;
    biValid = 0;
  }

  // ---- input ----
  unsigned ReadBuf(uint8_t* buf, unsigned size) {
    const size_t n = in->Read(buf, size);
    bytesRead += n;
    if (progress && *progress) (*progress)(bytesRead);
    return static_cast<unsigned>(n);
  }

  void FillWindow() {
    // The free space after the lookahead.
    unsigned more = kWindowSize - lookahead - strStart;
    // Slides everything down by 32 KiB and shifts every hash head and chain link by the same
    // amount. Links that would fall below 0 become 0, the no-entry value.
    if (strStart >= kWSize + kMaxDist) {
      std::memcpy(window.get(), window.get() + kWSize, kWSize);
      matchStart -= kWSize;
      strStart -= kWSize;
      blockStart -= kWSize;
      for (unsigned n = 0; n < kHashSize; ++n)
        head[n] = static_cast<uint16_t>(head[n] >= kWSize ? head[n] - kWSize : 0);
      for (unsigned n = 0; n < kWSize; ++n) prev[n] = static_cast<uint16_t>(prev[n] >= kWSize ? prev[n] - kWSize : 0);
      more += kWSize;
    }
    if (!eofile && more > 0) {
      const unsigned n = ReadBuf(window.get() + strStart + lookahead, more);
      // A zero-byte read marks the end of input. Deflate calls this until the lookahead reaches
      // 262 or the input ends.
      if (n == 0) eofile = true;
      else lookahead += n;
    }
  }

  void UpdateHash(uint8_t c) { insH = ((insH << kHashShift) ^ c) & kHashMask; }
  // Feeds the third byte into the hash, the first two having gone in before. Adds s to its chain
  // and returns the previous head, which is either a candidate or 0.
  unsigned InsertString(unsigned s) {
    UpdateHash(window[s + kMinMatch - 1]);
    const unsigned matchHead = head[insH];
    prev[s & kWMask] = static_cast<uint16_t>(matchHead);
    head[insH] = static_cast<uint16_t>(s);
    return matchHead;
  }

  void LmInit() {
    strStart = 0;
    blockStart = 0;
    // Only the lower half is read at first. FillWindow then tops the window up to the minimum
    // lookahead.
    lookahead = ReadBuf(window.get(), kWSize);
    if (lookahead == 0) {
      eofile = true;
      return;
    }
    eofile = false;
    while (lookahead < kMinLookahead && !eofile) FillWindow();
    insH = 0;
    // Primes the hash with the first two bytes, so that InsertString(0) adds the third.
    for (unsigned j = 0; j < kMinMatch - 1; ++j) UpdateHash(window[j]);
  }

  // Bytes equal from the start of both strings, at most 258; the first two are known equal.
  // Compares eight bytes at a time; the window's spare bytes keep the reads inside it.
  static unsigned MatchLength(const uint8_t* scan, const uint8_t* match) {
    unsigned len = 2;
    if constexpr (std::endian::native == std::endian::little) {
      while (len < kMaxMatch) {
        uint64_t a, b;
        std::memcpy(&a, scan + len, 8);
        std::memcpy(&b, match + len, 8);
        if (const uint64_t x = a ^ b) {
          // The lowest set bit of the XOR is the first differing bit. On a little-endian load,
          // that bit divided by 8 is the byte index. For example, bytes differing first at byte 3
          // set a bit from 24 to 31, which adds 3.
          len += static_cast<unsigned>(std::countr_zero(x)) / 8;
          // Clamped, because an 8-byte step can pass 258.
          return std::min(len, kMaxMatch);
        }
        len += 8;
      }
      return kMaxMatch;
    } else {
      while (len < kMaxMatch && scan[len] == match[len]) ++len;
      return len;
    }
  }

  static uint16_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }

  // Walks the hash chain for the longest match at the scan position. A candidate is compared
  // only when it agrees with the best match so far in its last two bytes and in its first two.
  unsigned LongestMatch(unsigned curMatch) {
    unsigned chainLength = kMaxChain;
    const uint8_t* win = window.get();
    const uint8_t* scan = win + strStart;
    unsigned bestLen = prevLength;
    // Chain positions at or below limit are too far back, and the walk stops there.
    const unsigned limit = strStart > kMaxDist ? strStart - kMaxDist : 0;
    const uint16_t scanStart = Load16(scan);
    // The two bytes ending at the best length so far. A longer candidate must match them.
    uint16_t scanEnd = Load16(scan + bestLen - 1);
    if (prevLength >= kGoodMatch) chainLength >>= 2;
    do {
      const uint8_t* match = win + curMatch;
      // continue jumps to the loop condition, so the chain still advances.
      if (Load16(match + bestLen - 1) != scanEnd || Load16(match) != scanStart) continue;
      const unsigned len = MatchLength(scan, match);
      if (len > bestLen) {
        matchStart = curMatch;
        bestLen = len;
        if (len >= kNiceMatch) break;
        scanEnd = Load16(scan + bestLen - 1);
      }
    } while ((curMatch = prev[curMatch & kWMask]) > limit && --chainLength != 0);
    return bestLen;
  }

  // ---- trees ----
  void InitBlock() {
    for (int n = 0; n < kLCodes; ++n) dynLTree[n].freq = 0;
    for (int n = 0; n < kDCodes; ++n) dynDTree[n].freq = 0;
    for (int n = 0; n < kBlCodes; ++n) blTree[n].freq = 0;
    // The end-of-block code is sent once per block, so its frequency starts at 1.
    dynLTree[kEndBlock].freq = 1;
    optLen = staticLen = 0;
    lastLit = lastDist = lastFlags = 0;
    flags = 0;
    flagBit = 1;
  }

  static bool Smaller(const TreeNode* tree, int n, int m, const uint8_t* depth) {
    // Equal frequencies favour the shallower subtree, which keeps the tree flatter.
    return tree[n].freq < tree[m].freq || (tree[n].freq == tree[m].freq && depth[n] <= depth[m]);
  }

  // Sifts heap[k] down a min-heap ordered by frequency.
  void PqDownHeap(const TreeNode* tree, int k) {
    const int v = heap[k];
    int j = k << 1;
    while (j <= heapLen) {
      if (j < heapLen && Smaller(tree, heap[j + 1], heap[j], depth)) ++j;
      if (Smaller(tree, v, heap[j], depth)) break;
      heap[k] = heap[j];
      k = j;
      j <<= 1;
    }
    heap[k] = v;
  }

  // Gives each leaf a code length capped at maxLength. It adds freq times (length plus extra bits)
  // to optLen, and the same using the fixed lengths to staticLen.
  void GenBitLen(TreeDesc& desc) {
    TreeNode* tree = desc.dynTree;
    const TreeNode* stree = desc.staticTree;
    for (int bits = 0; bits <= kMaxBits; ++bits) blCount[bits] = 0;
    // Parents sit at lower heap indices than their children, so walking upward from the root meets
    // each parent first.
    tree[heap[heapMax]].len = 0;  // root
    int overflow = 0;
    int h;
    for (h = heapMax + 1; h < kHeapSize; ++h) {
      const int n = heap[h];
      int bits = tree[tree[n].dad].len + 1;
      if (bits > desc.maxLength) bits = desc.maxLength, ++overflow;
      tree[n].len = static_cast<uint16_t>(bits);
      if (n > desc.maxCode) continue;  // not a leaf
      ++blCount[bits];
      int xbits = 0;
      if (n >= desc.extraBase) xbits = desc.extraBits[n - desc.extraBase];
      const uint64_t f = tree[n].freq;
      optLen += f * static_cast<uint64_t>(bits + xbits);
      if (stree) staticLen += f * static_cast<uint64_t>(stree[n].len + xbits);
    }
    if (overflow == 0) return;
    // Move leaves up from the deepest level until the lengths fit.
    do {
      int bits = desc.maxLength - 1;
      while (blCount[bits] == 0) --bits;
      --blCount[bits];
      blCount[bits + 1] += 2;
      --blCount[desc.maxLength];
      overflow -= 2;
    } while (overflow > 0);
    // Lengths are handed out again from the highest heap index, where the least frequent leaves
    // sit. The longest lengths go to them first, and optLen follows each change.
    h = kHeapSize;
    for (int bits = desc.maxLength; bits != 0; --bits) {
      int n = blCount[bits];
      while (n != 0) {
        const int m = heap[--h];
        if (m > desc.maxCode) continue;
        if (tree[m].len != bits) {
          optLen = static_cast<uint64_t>(static_cast<int64_t>(optLen) + (static_cast<int64_t>(bits) - tree[m].len) *
                                                                            static_cast<int64_t>(tree[m].freq));
          tree[m].len = static_cast<uint16_t>(bits);
        }
        --n;
      }
    }
  }

  void BuildTree(TreeDesc& desc) {
    TreeNode* tree = desc.dynTree;
    const TreeNode* stree = desc.staticTree;
    const int elems = desc.elems;
    int maxCode = -1;
    heapLen = 0;
    heapMax = kHeapSize;
    for (int n = 0; n < elems; ++n) {
      if (tree[n].freq != 0) {
        heap[++heapLen] = maxCode = n;
        depth[n] = 0;
      } else {
        tree[n].len = 0;
      }
    }
    // At least two codes of non-zero frequency, so that every tree has codes of length >= 1.
    while (heapLen < 2) {
      // Adds a dummy symbol of frequency 1. With no distances at all, symbols 0 and 1 are added.
      // Lowering optLen and staticLen offsets part of what GenBitLen will charge for it.
      const int node = heap[++heapLen] = (maxCode < 2 ? ++maxCode : 0);
      tree[node].freq = 1;
      depth[node] = 0;
      --optLen;
      if (stree) staticLen -= stree[node].len;
    }
    desc.maxCode = maxCode;
    for (int n = heapLen / 2; n >= 1; --n) PqDownHeap(tree, n);
    int node = elems;
    // Takes the two least frequent nodes and stores both below heapMax. It then pushes their
    // parent, numbered upward from elems, back onto the heap.
    do {
      const int n = heap[1];
      heap[1] = heap[heapLen--];
      PqDownHeap(tree, 1);
      const int m = heap[1];
      heap[--heapMax] = n;
      heap[--heapMax] = m;
      tree[node].freq = tree[n].freq + tree[m].freq;
      depth[node] = static_cast<uint8_t>(std::max(depth[n], depth[m]) + 1);
      tree[n].dad = tree[m].dad = static_cast<uint16_t>(node);
      heap[1] = node++;
      PqDownHeap(tree, 1);
    } while (heapLen >= 2);
    heap[--heapMax] = heap[1];
    GenBitLen(desc);
    // Codes are given only to symbols up to maxCode.
    StaticTables::GenCodes(tree, maxCode, blCount);
  }

  void ScanTree(TreeNode* tree, int maxCode) {
    int prevlen = -1;
    int nextlen = tree[0].len;
    int count = 0;
    int maxCount = 7, minCount = 4;
    if (nextlen == 0) maxCount = 138, minCount = 3;
    // A sentinel length after the last code ends every run there. SendTree relies on it being
    // present.
    tree[maxCode + 1].len = 0xFFFF;  // guard
    for (int n = 0; n <= maxCode; ++n) {
      const int curlen = nextlen;
      nextlen = tree[n + 1].len;
      if (++count < maxCount && curlen == nextlen) continue;
      // Runs below the minimum are counted as plain lengths. Longer nonzero runs use one explicit
      // length and then 16. Zero runs use 17 or 18.
      if (count < minCount) {
        blTree[curlen].freq += static_cast<uint32_t>(count);
      } else if (curlen != 0) {
        if (curlen != prevlen) ++blTree[curlen].freq;
        ++blTree[kRep3_6].freq;
      } else if (count <= 10) {
        ++blTree[kRepZ3_10].freq;
      } else {
        ++blTree[kRepZ11_138].freq;
      }
      count = 0;
      prevlen = curlen;
      // Limits for the next run: a zero run may reach 138. A run repeating a length just sent may
      // reach 6. Otherwise the limit is 7, with at least 4 needed to use a repeat.
      if (nextlen == 0) maxCount = 138, minCount = 3;
      else if (curlen == nextlen) maxCount = 6, minCount = 3;
      else maxCount = 7, minCount = 4;
    }
  }

  // Sends the same runs that ScanTree counted, so every code used has a code in blTree.
  void SendTree(const TreeNode* tree, int maxCode) {
    int prevlen = -1;
    int nextlen = tree[0].len;
    int count = 0;
    int maxCount = 7, minCount = 4;
    if (nextlen == 0) maxCount = 138, minCount = 3;
    for (int n = 0; n <= maxCode; ++n) {
      const int curlen = nextlen;
      nextlen = tree[n + 1].len;
      if (++count < maxCount && curlen == nextlen) continue;
      if (count < minCount) {
        do SendCode(curlen, blTree);
        while (--count != 0);
      } else if (curlen != 0) {
        if (curlen != prevlen) {
          SendCode(curlen, blTree);
          --count;
        }
        SendCode(kRep3_6, blTree);
        // For example, 5 repeats of a length send 16, then 5 minus 3 = 2 in two bits.
        SendBits(static_cast<unsigned>(count - 3), 2);
      } else if (count <= 10) {
        SendCode(kRepZ3_10, blTree);
        SendBits(static_cast<unsigned>(count - 3), 3);
      } else {
        SendCode(kRepZ11_138, blTree);
        SendBits(static_cast<unsigned>(count - 11), 7);
      }
      count = 0;
      prevlen = curlen;
      if (nextlen == 0) maxCount = 138, minCount = 3;
      else if (curlen == nextlen) maxCount = 6, minCount = 3;
      else maxCount = 7, minCount = 4;
    }
  }

  int BuildBlTree() {
    ScanTree(dynLTree, lDesc.maxCode);
    ScanTree(dynDTree, dDesc.maxCode);
    BuildTree(blDesc);
    int maxBlIndex;
    for (maxBlIndex = kBlCodes - 1; maxBlIndex >= 3; --maxBlIndex)
      if (blTree[kBlOrder[maxBlIndex]].len != 0) break;
    // Header cost: 3 bits for each code-length length, plus the 5-, 5- and 4-bit count fields.
    optLen += 3 * static_cast<uint64_t>(maxBlIndex + 1) + 5 + 5 + 4;
    return maxBlIndex;
  }

  void SendAllTrees(int lcodes, int dcodes, int blcodes) {
    // Counts are sent as offsets: literal/length count minus 257, distance count minus 1,
    // code-length count minus 4.
    SendBits(static_cast<unsigned>(lcodes - 257), 5);
    SendBits(static_cast<unsigned>(dcodes - 1), 5);
    SendBits(static_cast<unsigned>(blcodes - 4), 4);
    for (int rank = 0; rank < blcodes; ++rank) SendBits(blTree[kBlOrder[rank]].len, 3);
    SendTree(dynLTree, lcodes - 1);
    SendTree(dynDTree, dcodes - 1);
  }

  void CompressBlock(const TreeNode* ltree, const TreeNode* dtree) {
    unsigned lx = 0, dx = 0, fx = 0;
    uint8_t flag = 0;
    if (lastLit != 0) {
      do {
        // A new flag byte is read every eight symbols. Its low bit tells whether the symbol is a
        // literal (0) or a match (1).
        if ((lx & 7) == 0) flag = flagBuf[fx++];
        unsigned lc = lBuf[lx++];
        if ((flag & 1) == 0) {
          SendCode(static_cast<int>(lc), ltree);
        } else {
          // For example, length 11 is stored as 8, so its length code is 8, sent as symbol 265
          // with one extra bit of 0.
          unsigned code = t.lengthCode[lc];
          SendCode(static_cast<int>(code) + kLiterals + 1, ltree);
          int extra = kExtraLBits[code];
          if (extra != 0) SendBits(lc - static_cast<unsigned>(t.baseLength[code]), extra);
          unsigned dist = dBuf[dx++];
          code = t.DCode(dist);
          SendCode(static_cast<int>(code), dtree);
          extra = kExtraDBits[code];
          if (extra != 0) SendBits(dist - static_cast<unsigned>(t.baseDist[code]), extra);
        }
        flag >>= 1;
      } while (lx < lastLit);
    }
    SendCode(kEndBlock, ltree);
  }

  // Records a literal (dist 0) or a match; returns true when the block should end.
  bool Tally(unsigned dist, unsigned lc) {
    lBuf[lastLit++] = static_cast<uint8_t>(lc);
    if (dist == 0) {
      ++dynLTree[lc].freq;
    } else {
      // Distances are stored minus 1, so distance 1 becomes 0.
      --dist;
      ++dynLTree[t.lengthCode[lc] + kLiterals + 1].freq;
      ++dynDTree[t.DCode(dist)].freq;
      dBuf[lastDist++] = static_cast<uint16_t>(dist);
      flags |= flagBit;
    }
    flagBit = static_cast<uint8_t>(flagBit << 1);
    if ((lastLit & 7) == 0) {
      flagBuf[lastFlags++] = flags;
      flags = 0;
      flagBit = 1;
    }
    // Every 4,096 symbols the block may end early. This happens when fewer than half are matches
    // and a rough estimate of the coded size is below half the input it covers.
    if ((lastLit & 0xFFF) == 0) {
      uint64_t outLength = static_cast<uint64_t>(lastLit) * 8;
      const uint64_t inLength = static_cast<uint64_t>(static_cast<int64_t>(strStart) - blockStart);
      for (int dcode = 0; dcode < kDCodes; ++dcode)
        outLength += static_cast<uint64_t>(dynDTree[dcode].freq) * static_cast<uint64_t>(5 + kExtraDBits[dcode]);
      outLength >>= 3;
      if (lastDist < lastLit / 2 && outLength < inLength / 2) return true;
    }
    // Otherwise the block ends when the symbol buffer reaches 8,191 entries or the distance buffer
    // is full.
    return lastLit == kLitBufSize - 1 || lastDist == kDistBufSize;
  }

  void FlushBlock(bool eof) {
    // A stored block needs the block's bytes still in the window. Once blockStart is below 0 they
    // are gone.
    const uint8_t* buf = blockStart >= 0 ? window.get() + blockStart : nullptr;
    const uint64_t storedLen = static_cast<uint64_t>(static_cast<int64_t>(strStart) - blockStart);
    // Keeps the partly filled flag byte for CompressBlock.
    flagBuf[lastFlags] = flags;
    BuildTree(lDesc);
    BuildTree(dDesc);
    const int maxBlIndex = BuildBlTree();
    uint64_t optLenB = (optLen + 10) >> 3;
    const uint64_t staticLenB = (staticLen + 10) >> 3;
    // The fixed trees win ties with the dynamic ones.
    if (staticLenB <= optLenB) optLenB = staticLenB;
    const unsigned last = eof ? kLastBlock : 0;
    // Stored only when its bytes plus the 2-byte length are no more than the coded size.
    if (storedLen + 2 <= optLenB && buf != nullptr) {
      // A symbol codes in at most 6 bytes and a block holds fewer than 8,192 symbols, so a
      // block cheaper stored than coded is always shorter than 65,536 bytes.
      if (storedLen > 0xFFFF) CompressFailure();
      SendBits(kStoredBlock + last, 4);
      // The length and the stored bytes start on a byte boundary.
      Windup();
      uint8_t len[2];
      PutU16(len, static_cast<uint16_t>(storedLen));
      out.Write(len, 2);
      out.Write(buf, static_cast<size_t>(storedLen));
      bitsWritten += (storedLen + 2) * 8;
    } else if (staticLenB == optLenB) {
      SendBits(kFixedBlock + last, 4);
      CompressBlock(t.staticLTree, t.staticDTree);
    } else {
      SendBits(kDynamicBlock + last, 4);
      SendAllTrees(lDesc.maxCode + 1, dDesc.maxCode + 1, maxBlIndex + 1);
      CompressBlock(dynLTree, dynDTree);
    }
    // Frequencies and symbol buffers start afresh for the next block.
    InitBlock();
    // After the last block, the final partial byte is written.
    if (eof) Windup();
  }

  // LZ77 with lazy evaluation.
  void Deflate() {
    unsigned hashHead = 0;
    unsigned matchLength = kMinMatch - 1;
    bool matchAvailable = false;
    prevLength = kMinMatch - 1;
    while (lookahead != 0) {
      hashHead = InsertString(strStart);
      prevLength = matchLength;
      const unsigned prevMatch = matchStart;
      matchLength = kMinMatch - 1;
      // Searches only when the chain head is within reach and the previous match is shorter than
      // 258.
      if (hashHead != 0 && prevLength < kMaxLazy && strStart - hashHead <= kMaxDist) {
        matchLength = LongestMatch(hashHead);
        // Near the end of input, a match cannot run past the bytes already read.
        if (matchLength > lookahead) matchLength = lookahead;
        if (matchLength == kMinMatch && strStart - matchStart > kTooFar) --matchLength;
      }
      // The previous position's match is taken when the current one is not longer. For example,
      // with previous 5 and current 5, the 5-byte match starting at strStart minus 1 is emitted.
      if (prevLength >= kMinMatch && matchLength <= prevLength) {
        const bool flush = Tally(strStart - 1 - prevMatch, prevLength - kMinMatch);
        // The match began at strStart minus 1, so coding resumes at strStart minus 1 plus
        // prevLength. Every skipped position is still inserted into the hash chains.
        lookahead -= prevLength - 1;
        prevLength -= 2;
        do {
          ++strStart;
          InsertString(strStart);
        } while (--prevLength != 0);
        matchAvailable = false;
        matchLength = kMinMatch - 1;
        ++strStart;
        if (flush) {
          FlushBlock(false);
          // The next block starts at the first position not yet coded.
          blockStart = strStart;
        }
      } else if (matchAvailable) {
        // The current match is longer, so the byte before it goes out as a literal and the choice
        // moves on.
        if (Tally(0, window[strStart - 1])) {
          FlushBlock(false);
          blockStart = strStart;
        }
        ++strStart;
        --lookahead;
      } else {
        // The first position of a possible match: nothing is emitted until the next position has
        // been tried.
        matchAvailable = true;
        ++strStart;
        --lookahead;
      }
      while (lookahead < kMinLookahead && !eofile) FillWindow();
    }
    // A byte still held back is emitted before the last block.
    if (matchAvailable) Tally(0, window[strStart - 1]);
    FlushBlock(true);
  }
};

CDeflater::CDeflater() = default;
CDeflater::~CDeflater() = default;

uint64_t CDeflater::Compress(CFile& out, const void* data, size_t length) {
  CMemFile in(data, length);
  return Run(out, in);
}

uint64_t CDeflater::Compress(CFile& out, CFile& in) { return Run(out, in); }

uint64_t CDeflater::Run(CFile& out, CFile& in) {
  std::unique_ptr<State> s;
  try {
    // Allocation failures while building State become the compression error.
    s = std::make_unique<State>();
    s->Allocate();
  } catch (const std::bad_alloc&) {
    CompressFailure();
  }
  if (!s->out.Open(&out)) CompressFailure();
  s->in = &in;
  s->progress = &progress_;
  // InitBlock runs before matching, so the first Tally finds cleared frequencies.
  s->InitBlock();
  s->LmInit();
  s->Deflate();
  // Writes the bytes still held in the output buffer.
  s->out.Close();
  // Includes stored bytes, and is a whole number of bytes after the final Windup.
  return s->bitsWritten;
}

}  // namespace kyp::fennick
