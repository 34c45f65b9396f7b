// What can go wrong with a picture file, and the one table of what the program says about it:
// one English line for dipdesk-cli (what()) and the same in Chinese for the window.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

enum class TFileAction { Open, Save };

// The numbers that fill a fault's text.
using TFaultDetails = std::vector<std::int64_t>;

enum class TFileFault {
  NoSuchFile,
  NoSuchFolder,
  NoSuchLinkFolder,  // a symbolic link points into a folder that does not exist
  Folder,
  NotRegular,  // detail: what it is instead (TNodeKind)
  Empty,
  System,                 // detail: errno
  TooLarge,               // details: width, height, bytes to decode
  TooLargeFrame,          // details: the frame's width and height, the screen's, bytes to decode
  TooManyScans,           // detail: the number of scans
  TooLittleData,          // details: width, height, bytes of data
  TooManyScanBlocks,      // details: the number of scans, millions of blocks they decode
  StandardInputTooLarge,  // detail: the limit in MB
  NotAPicture,
  Damaged,
  Truncated,
  Changed,
  NoMemory,
  EmptyPicture,
  BmpHeader,      // details: width, height as the header gives them
  BmpVariant,     // details: bits a pixel, compression
  BmpHeaderSize,  // detail: the header's size
};

// What a path names when it is not a regular file.
enum class TNodeKind { Pipe, Socket, Device };
// The kind of a node that is neither a regular file nor a folder, from its stat() mode.
TNodeKind NodeKindOf(unsigned mode);

// What the window says of an errno, in Chinese (UTF-8); the system's English text follows in
// brackets only for an error no call on files gives.
std::string SystemErrorChinese(int error);

// The most a picture may take to decode, the most scans a JPEG may have and the most blocks
// its scans may decode together (the README says why).
constexpr double DecodeLimitBytes = 1024.0 * 1024 * 1024;
constexpr int JpegScanLimit = 100;
constexpr double JpegScanBlockLimit = 24e6;
// The most of standard input read: the largest file a picture within DecodeLimitBytes comes
// in (uncompressed, with room for its headers and notes).
constexpr std::int64_t StandardInputLimitBytes = 1100'000'000;

// A picture file that cannot be read or written. what() is one line in English, in UTF-8, that
// names the file (quoted by ShellEscaped) and says what is wrong; Chinese() says the same for
// the window.
class EPictureError : public std::runtime_error {
public:
  // `path` is the file name's bytes as the file system has them. `details` fill the fault's
  // text (see TFileFault).
  EPictureError(TFileAction action, const std::string& path, TFileFault fault,
                const TFaultDetails& details = {});

  TFileFault Fault() const { return FFault; }
  const std::string& Chinese() const { return FChinese; }  // UTF-8

private:
  TFileFault FFault;
  std::string FChinese;
};
