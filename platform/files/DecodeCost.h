// What decoding a picture will take, read from the file's own headers before Qt decodes it,
// for the formats whose decoders hold more than the picture or whose size Qt's reader refuses
// to report: JPEG (a progressive one keeps every coefficient, 2 bytes each), GIF (the whole
// logical screen, and a frame beside it), WebP (a lossless one decodes into a picture of its
// own first, an animated one onto a canvas), TIFF (a tile beside the picture), PNM and TGA.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

class TInputFile;

struct TDecodeCost {
  std::int64_t Width = 0, Height = 0;  // the picture as its header declares it
  double Bytes = 0;                    // the most the decoder holds at once
};

// Throws EPictureError for a JPEG with more than JpegScanLimit scans, with less data than one
// bit for each of its blocks (the least a Huffman-coded JPEG needs), or whose scans decode
// more than JpegScanBlockLimit blocks in all. Its markers are read as libjpeg reads them.
// Nothing for another
// format or a header it cannot read: the decoder says what is wrong with it.
std::optional<TDecodeCost> HeaderDecodeCost(const TInputFile& file,
                                            std::span<const std::uint8_t> head);
