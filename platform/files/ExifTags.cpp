#include "platform/files/ExifTags.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

namespace {

constexpr std::uint16_t OrientationTag = 0x0112;
constexpr std::uint16_t ExifPointer = 0x8769, GpsPointer = 0x8825, InteropPointer = 0xa005;
constexpr std::uint16_t AsciiType = 2, ShortType = 3, LongType = 4, IfdType = 13;

// ImageDescription, Make, Model, Software, DateTime, Artist, HostComputer, Copyright.
constexpr std::uint16_t DescriptiveTags[] = {0x010e, 0x010f, 0x0110, 0x0131,
                                             0x0132, 0x013b, 0x013c, 0x8298};

// A value's bytes by field type, and the unit whose bytes the byte order reverses (a RATIONAL
// is two LONGs). Type 13, IFD, is an offset: followed from the first directory, never kept.
struct TTypeSize {
  std::uint8_t Value, Unit;
};
constexpr TTypeSize TypeSizes[] = {{0, 0}, {1, 1}, {1, 1}, {2, 2}, {4, 4}, {8, 4}, {1, 1},
                                   {1, 1}, {2, 2}, {4, 4}, {8, 4}, {4, 4}, {8, 8}, {4, 4}};

// For the entries and their values: what a JPEG's APP1 segment holds (65533 bytes, "Exif\0\0"
// and the block's header and directory counts among them), with room to spare.
constexpr std::uint64_t KeptBytesLimit = 65000;

bool KeptInFirstDirectory(const TExifEntry& entry) {
  if (entry.Tag == ExifPointer || entry.Tag == GpsPointer)
    return (entry.Type == LongType || entry.Type == IfdType) && entry.Count == 1;
  if (entry.Tag == OrientationTag) return entry.Type == ShortType && entry.Count == 1;
  return entry.Type == AsciiType &&
         std::find(std::begin(DescriptiveTags), std::end(DescriptiveTags), entry.Tag) !=
             std::end(DescriptiveTags);
}

// An offset into the structure points nowhere once the directory has moved.
bool KeptInSubdirectory(const TExifEntry& entry) {
  return entry.Type != IfdType && entry.Tag != InteropPointer && entry.Tag != ExifPointer &&
         entry.Tag != GpsPointer;
}

// Big-endian to little-endian and back.
std::string Swapped(std::string value, std::size_t unit) {
  for (std::size_t at = 0; at + unit <= value.size(); at += unit)
    std::reverse(value.begin() + std::ptrdiff_t(at), value.begin() + std::ptrdiff_t(at + unit));
  return value;
}

std::uint32_t BigEndian32(const std::string& value) {
  std::uint32_t number = 0;
  for (const char byte : value) number = number << 8 | std::uint8_t(byte);
  return number;
}

class TStructure {
public:
  TStructure(std::uint64_t size, const TStructureReader& read) : FSize(size), FRead(read) {}

  // The first directory's offset; 0 when the header is not a classic TIFF one.
  std::uint32_t FirstDirectory() {
    std::uint8_t header[8];
    if (FSize < sizeof header) return 0;
    FRead(0, header);
    FBig = std::memcmp(header, "MM\0*", 4) == 0;
    if (!FBig && std::memcmp(header, "II*\0", 4) != 0) return 0;
    return U32(header + 4);
  }

  // The entries of the directory at `at` that `keep` takes (seeing all but the value), each
  // whose value lies within the structure and the bytes left to keep.
  std::vector<TExifEntry> Directory(std::uint64_t at, bool (*keep)(const TExifEntry&)) {
    std::vector<TExifEntry> entries;
    if (at < 8 || at > FSize - 2) return entries;
    std::uint8_t count[2];
    FRead(at, count);
    std::vector<std::uint8_t> raw(12 * std::min<std::uint64_t>(U16(count), (FSize - at - 2) / 12));
    FRead(at + 2, raw);
    for (const std::uint8_t* field = raw.data(); field != raw.data() + raw.size(); field += 12) {
      TExifEntry entry{
          std::uint16_t(U16(field)), std::uint16_t(U16(field + 2)), U32(field + 4), {}};
      if (entry.Type == 0 || entry.Type >= std::size(TypeSizes) || entry.Count == 0 || !keep(entry))
        continue;
      const TTypeSize size = TypeSizes[entry.Type];
      const std::uint64_t bytes = std::uint64_t(entry.Count) * size.Value;
      const std::uint64_t cost = 12 + (bytes > 4 ? bytes + bytes % 2 : 0);
      const std::uint64_t offset = bytes > 4 ? U32(field + 8) : 0;
      if (cost > FBudget || (bytes > 4 && (offset > FSize || bytes > FSize - offset))) continue;
      entry.Value.resize(std::size_t(bytes));
      const std::span value(reinterpret_cast<std::uint8_t*>(entry.Value.data()),
                            entry.Value.size());
      if (bytes > 4)
        FRead(offset, value);
      else
        std::copy_n(field + 8, value.size(), value.begin());
      if (!FBig) entry.Value = Swapped(std::move(entry.Value), size.Unit);
      FBudget -= cost;
      entries.push_back(std::move(entry));
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TExifEntry& a, const TExifEntry& b) { return a.Tag < b.Tag; });
    entries.erase(
        std::unique(entries.begin(), entries.end(),
                    [](const TExifEntry& a, const TExifEntry& b) { return a.Tag == b.Tag; }),
        entries.end());
    return entries;
  }

private:
  std::uint32_t U16(const std::uint8_t* at) const {
    return FBig ? std::uint32_t(at[0]) << 8 | at[1] : std::uint32_t(at[1]) << 8 | at[0];
  }
  std::uint32_t U32(const std::uint8_t* at) const {
    return FBig ? U16(at) << 16 | U16(at + 2) : U16(at + 2) << 16 | U16(at);
  }

  std::uint64_t FSize;
  const TStructureReader& FRead;
  bool FBig = false;
  std::uint64_t FBudget = KeptBytesLimit;
};

std::uint32_t DirectoryBytes(const std::vector<TExifEntry>& entries) {
  std::size_t bytes = 2 + 12 * entries.size() + 4;
  for (const TExifEntry& entry : entries)
    if (entry.Value.size() > 4) bytes += entry.Value.size() + entry.Value.size() % 2;
  return std::uint32_t(bytes);
}

// Appends the directory, which lies at `base` + out.size() in its file, with the values that do
// not fit their entries after it.
void AppendDirectory(std::string& out, std::uint32_t base, const std::vector<TExifEntry>& entries,
                     bool bigEndian) {
  const auto put = [&](std::uint32_t number, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char(number >> 8 * (bigEndian ? bytes - 1 - i : i));
  };
  const std::uint32_t valuesAt = base + std::uint32_t(out.size() + 2 + 12 * entries.size() + 4);
  std::string values;
  put(std::uint32_t(entries.size()), 2);
  for (const TExifEntry& entry : entries) {
    put(entry.Tag, 2);
    put(entry.Type, 2);
    put(entry.Count, 4);
    const std::string value =
        bigEndian ? entry.Value : Swapped(entry.Value, TypeSizes[entry.Type].Unit);
    if (value.size() <= 4) {
      out += value + std::string(4 - value.size(), '\0');
    } else {
      put(valuesAt + std::uint32_t(values.size()), 4);
      values += value;
      if (values.size() % 2) values += '\0';
    }
  }
  put(0, 4);  // no next directory
  out += values;
}

std::string BigEndianLong(std::uint32_t number) {
  return {char(number >> 24), char(number >> 16), char(number >> 8), char(number)};
}

}  // namespace

TExifTags ReadExifTags(std::uint64_t size, const TStructureReader& read) {
  TStructure structure(size, read);
  TExifTags tags;
  const std::uint32_t first = structure.FirstDirectory();
  if (first == 0) return tags;
  std::uint32_t exifAt = 0, gpsAt = 0;
  for (TExifEntry& entry : structure.Directory(first, KeptInFirstDirectory)) {
    if (entry.Tag == ExifPointer)
      exifAt = BigEndian32(entry.Value);
    else if (entry.Tag == GpsPointer)
      gpsAt = BigEndian32(entry.Value);
    else
      tags.Image.push_back(std::move(entry));
  }
  if (exifAt != 0) tags.Exif = structure.Directory(exifAt, KeptInSubdirectory);
  if (gpsAt != 0) tags.Gps = structure.Directory(gpsAt, KeptInSubdirectory);
  return tags;
}

TExifTags ReadExifTags(const std::string& block) {
  return ReadExifTags(block.size(), [&block](std::uint64_t offset, std::span<std::uint8_t> into) {
    std::copy_n(block.begin() + std::ptrdiff_t(offset), into.size(), into.begin());
  });
}

std::string ExifBlock(const TExifTags& tags) {
  const bool orientation =
      std::any_of(tags.Image.begin(), tags.Image.end(),
                  [](const TExifEntry& entry) { return entry.Tag == OrientationTag; });
  if (tags.Image.size() == (orientation ? 1 : 0) && tags.Exif.empty() && tags.Gps.empty())
    return {};
  // The descriptive tags all come before the pointers.
  std::vector<TExifEntry> first = tags.Image;
  if (!tags.Exif.empty()) first.push_back({ExifPointer, LongType, 1, {}});
  if (!tags.Gps.empty()) first.push_back({GpsPointer, LongType, 1, {}});
  std::uint32_t next = 8 + DirectoryBytes(first);
  for (std::size_t i = tags.Image.size(); i < first.size(); ++i) {
    TExifEntry& entry = first[i];
    entry.Value = BigEndianLong(next);
    next += DirectoryBytes(entry.Tag == ExifPointer ? tags.Exif : tags.Gps);
  }
  std::string block("MM\0*\0\0\0\x08", 8);
  AppendDirectory(block, 0, first, true);
  if (!tags.Exif.empty()) AppendDirectory(block, 0, tags.Exif, true);
  if (!tags.Gps.empty()) AppendDirectory(block, 0, tags.Gps, true);
  return block;
}

TExifDirectories ExifDirectoriesAt(const TExifTags& tags, std::uint64_t at, bool bigEndian) {
  TExifDirectories laid;
  const auto base = std::uint32_t(at);
  if (!tags.Exif.empty()) {
    laid.ExifAt = base;
    AppendDirectory(laid.Bytes, base, tags.Exif, bigEndian);
  }
  if (!tags.Gps.empty()) {
    laid.GpsAt = base + std::uint32_t(laid.Bytes.size());
    AppendDirectory(laid.Bytes, base, tags.Gps, bigEndian);
  }
  // Offsets past 4 GiB do not fit a classic TIFF's fields.
  if (at + laid.Bytes.size() > std::numeric_limits<std::uint32_t>::max()) return {};
  return laid;
}
