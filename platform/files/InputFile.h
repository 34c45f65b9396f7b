// A picture file opened for reading. Only a regular file is opened (symlinks followed): a
// named pipe, socket, device or folder is refused from its metadata, before any open() that
// could block. The file is read with pread(), never through a memory
// map: a map's pages past a new end fault (SIGBUS) when another program shortens the file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <sys/stat.h>

class TInputFile {
public:
  // `path` is the file name's bytes. Throws EPictureError.
  explicit TInputFile(const std::string& path);
  // Takes over `descriptor`, open for reading; `path` names it in messages. Throws
  // EPictureError, having closed the descriptor.
  TInputFile(int descriptor, const std::string& path);
  ~TInputFile();
  TInputFile(const TInputFile&) = delete;
  TInputFile& operator=(const TInputFile&) = delete;

  const std::string& Path() const { return FPath; }
  std::uint64_t Size() const { return std::uint64_t(FStart.st_size); }

  // Exactly into.size() bytes from `offset`; a file now shorter than that "changed while it
  // was read" (EPictureError).
  void ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) const;

  // For the readers that read from a descriptor of their own (a dup()).
  int Descriptor() const { return FDescriptor; }

  // Throws "the file changed while it was read" when its size or time differ from the start.
  void CheckUnchanged() const;

private:
  std::string FPath;
  int FDescriptor = -1;
  struct stat FStart = {};
};

// A program started with descriptor 0, 1 or 2 closed opens its first files there: a picture
// written to standard output, or a line to stderr, would go into them (a decoder silenced by
// pointing 2 elsewhere took the input away). Opens /dev/null on whichever of them is closed;
// main() calls it first.
void OpenClosedStandardDescriptors();
