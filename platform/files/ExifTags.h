// The EXIF a TIFF file and an EXIF block (TPictureInfo::Exif) share: the first directory's
// descriptive tags and Orientation, and the Exif and GPS directories it points to. A TIFF
// input's become a block, a block's go into a TIFF output. Values are copied as stored, never
// interpreted, so nothing is rounded; what cannot be read within the structure is dropped
// entry by entry, and no pointer is followed beyond these two directories (no loops).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

struct TExifEntry {
  std::uint16_t Tag = 0;
  std::uint16_t Type = 0;  // TIFF's field type: 1 (BYTE) to 12 (DOUBLE)
  std::uint32_t Count = 0;
  std::string Value;  // Count values, big-endian

  bool operator==(const TExifEntry&) const = default;
};

// Each list by tag, one entry a tag.
struct TExifTags {
  std::vector<TExifEntry> Image;  // ImageDescription, Make, Model, Software, DateTime, Artist,
                                  // HostComputer, Copyright (ASCII) and Orientation (SHORT)
  std::vector<TExifEntry> Exif;   // all but its pointer to the interoperability directory
  std::vector<TExifEntry> Gps;

  bool operator==(const TExifTags&) const = default;
};

// Reads into.size() bytes from `offset`, which lie within the structure.
using TStructureReader = std::function<void(std::uint64_t offset, std::span<std::uint8_t> into)>;

// The tags of a TIFF structure of `size` bytes from its header on: a TIFF file, or a block.
// Nothing for a BigTIFF. Their entries and values take at most 65000 bytes, so that the block
// they make fits a JPEG's APP1 segment; entries past that are dropped.
TExifTags ReadExifTags(std::uint64_t size, const TStructureReader& read);
TExifTags ReadExifTags(const std::string& block);

// The tags as a big-endian block; empty when they hold nothing beside an Orientation.
std::string ExifBlock(const TExifTags& tags);

// The Exif and GPS directories as they lie at `at` (even) in a TIFF file of the byte order
// given, and where each of them begins (0 for none); nothing past 4 GiB.
struct TExifDirectories {
  std::string Bytes;
  std::uint32_t ExifAt = 0;
  std::uint32_t GpsAt = 0;
};
TExifDirectories ExifDirectoriesAt(const TExifTags& tags, std::uint64_t at, bool bigEndian);
