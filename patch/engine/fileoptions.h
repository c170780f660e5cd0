// The four per-file options of a compared file and their values: what the patch applier does
// with the file on the user's machine. Each option has a value type of its own, so a value goes
// only with its option.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kyp::fennick::fileopt {

// In the order stored in settings files and patches.
enum class Option : uint8_t {
  kLookIn,     // where the patch looks for the installed file
  kIfMissing,  // what it does when the file is not installed
  kIfUnknown,  // what it does when the installed version is unknown
  kIfRemoved,  // what it does with an installed file that only old versions have
};
inline constexpr size_t kCount = 4;
inline constexpr std::array<Option, kCount> kOptions{Option::kLookIn, Option::kIfMissing, Option::kIfUnknown,
                                                     Option::kIfRemoved};
constexpr size_t Index(Option option) { return static_cast<size_t>(option); }

// A file keeps whatever number its settings file holds, named here or not.
enum class LookIn : int32_t {
  kInstallDir,
  kWindowsDir,
  kSystemDir,
  kOtherDir,  // shown as "F"; no editor offers it
};

enum class IfMissing : int32_t { kIgnore, kInstall, kFatal };

enum class IfUnknown : int32_t {
  kFatal,
  kIgnore,
  kAskOriginals,  // ask for the folder of the unpatched files (the media subdirectory)
  kInstall,       // install the new file
};

enum class IfRemoved : int32_t { kKeep, kDelete };

// What a value type says of its option: which option it is, how many values it has (the
// editors offer the first kOffered of them), a new file's value, and the letter the file list
// shows for each value.
template <class V>
struct Traits;

template <>
struct Traits<LookIn> {
  static constexpr Option kOption = Option::kLookIn;
  static constexpr int32_t kValues = 4;
  static constexpr int32_t kOffered = 3;
  static constexpr LookIn kDefault = LookIn::kInstallDir;
  static constexpr std::string_view kLetters = "nWSF";
};

template <>
struct Traits<IfMissing> {
  static constexpr Option kOption = Option::kIfMissing;
  static constexpr int32_t kValues = 3;
  static constexpr int32_t kOffered = kValues;
  static constexpr IfMissing kDefault = IfMissing::kIgnore;
  static constexpr std::string_view kLetters = "iNE";
};

template <>
struct Traits<IfUnknown> {
  static constexpr Option kOption = Option::kIfUnknown;
  static constexpr int32_t kValues = 4;
  static constexpr int32_t kOffered = kValues;
  static constexpr IfUnknown kDefault = IfUnknown::kFatal;
  static constexpr std::string_view kLetters = "eIa ";
};

template <>
struct Traits<IfRemoved> {
  static constexpr Option kOption = Option::kIfRemoved;
  static constexpr int32_t kValues = 2;
  static constexpr int32_t kOffered = kValues;
  static constexpr IfRemoved kDefault = IfRemoved::kDelete;
  static constexpr std::string_view kLetters = "Kr";
};

template <class V>
concept Value = requires {
  Traits<V>::kOption;
};

template <Value V>
constexpr int32_t Raw(V value) {
  return static_cast<int32_t>(value);
}

// The same facts by option, for code that walks every option.
struct Facts {
  int32_t values;            // how many values the option has
  int32_t offered;           // how many of them, from the first, the editors offer
  int32_t fallback;          // a new file's value
  std::string_view letters;  // one per value
};

template <Value V>
constexpr Facts FactsOf() {
  using T = Traits<V>;
  static_assert(T::kLetters.size() == static_cast<size_t>(T::kValues) && T::kOffered <= T::kValues);
  return {T::kValues, T::kOffered, Raw(T::kDefault), T::kLetters};
}

inline constexpr std::array<Facts, kCount> kFacts{FactsOf<LookIn>(), FactsOf<IfMissing>(), FactsOf<IfUnknown>(),
                                                  FactsOf<IfRemoved>()};
static_assert(Index(Traits<LookIn>::kOption) == 0 && Index(Traits<IfMissing>::kOption) == 1 &&
              Index(Traits<IfUnknown>::kOption) == 2 && Index(Traits<IfRemoved>::kOption) == 3);

constexpr const Facts& FactsOf(Option option) { return kFacts[Index(option)]; }

// The file list's letter of a value; a blank for a number without one.
constexpr char Letter(Option option, int32_t value) {
  const Facts& facts = FactsOf(option);
  return value >= 0 && value < facts.values ? facts.letters[static_cast<size_t>(value)] : ' ';
}

// One number per option, reached by option or, typed, by value type.
struct Values {
  std::array<int32_t, kCount> at{};

  constexpr int32_t& operator[](Option option) { return at[Index(option)]; }
  constexpr int32_t operator[](Option option) const { return at[Index(option)]; }
  template <Value V>
  constexpr V Get() const {
    return static_cast<V>((*this)[Traits<V>::kOption]);
  }
  template <Value V>
  constexpr void Set(V value) {
    (*this)[Traits<V>::kOption] = Raw(value);
  }
  bool operator==(const Values&) const = default;

  static constexpr Values Filled(int32_t value) {
    Values v;
    v.at.fill(value);
    return v;
  }
};

// A new file's options.
constexpr Values Defaults() {
  Values v;
  for (Option o : kOptions) v[o] = FactsOf(o).fallback;
  return v;
}

}  // namespace kyp::fennick::fileopt
