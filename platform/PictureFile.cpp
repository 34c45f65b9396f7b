#include "PictureFile.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <vector>

#include <QFile>
#include <QImageReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "BitmapImage.h"
#include "BmpFile.h"
#include "DecoderSilence.h"
#include "InputFile.h"

namespace {

[[noreturn]] void FailOpen(const std::string& path, TFileFault fault,
                           const QList<qint64>& details = {}) {
  throw EPictureError(TFileAction::Open, path, fault, details);
}

[[noreturn]] void FailSave(const std::string& path, TFileFault fault,
                           const QList<qint64>& details = {}) {
  throw EPictureError(TFileAction::Save, path, fault, details);
}

// Refuses a picture whose decoding would take more than the limit, before any pixel memory is
// taken.
void CheckDecodeSize(const std::string& path, qint64 width, qint64 height, double bytesPerPixel) {
  // In floating point: two 31-bit sizes and the bytes a pixel overflow 64-bit integers, and
  // every size near the limit is exact.
  const double bytes = double(width) * double(height) * bytesPerPixel;
  if (bytes <= DecodeLimitBytes) return;
  FailOpen(path, TFileFault::TooLarge, {width, height, qint64(bytes / 1024)});
}

TBitmap ReadBmp(const TInputFile& file, std::span<const std::uint8_t> head) {
  try {
    const TBmpReader reader(head, file.Size());
    // Counted at 4 bytes a pixel, as Qt decodes, so that every format has the same bound.
    CheckDecodeSize(file.Path(), reader.Width(), reader.Height(), 4);
    return reader.Read(
        [&file](std::uint64_t offset, std::span<std::uint8_t> into) { file.ReadAt(offset, into); });
  } catch (const EBmpError& error) {
    FailOpen(file.Path(), error.Fault, error.Details);
  }
}

TBitmap ReadWithQt(TInputFile& file) {
  // Qt's reader refuses decodes above 128 MB by default, too little for a 48-megapixel photo.
  // Its limit is the whole program's: raised once, at the first decode, to ours, which the
  // checks here apply from the header before Qt decodes.
  static const bool limitRaised =
      (QImageReader::setAllocationLimit(int(DecodeLimitBytes / (1 << 20))), true);
  (void)limitRaised;

  const TDecoderSilence silence;
  QImageReader reader(&file.Device());
  // Phone photos are stored sideways with an EXIF orientation; show them as they were taken.
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  if (size.isValid()) {
    // Deep formats (16 bits a channel) take more than 4 bytes a pixel while decoding.
    const int depth = QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
    CheckDecodeSize(file.Path(), size.width(), size.height(), std::max(4, depth / 8));
  }
  const QImage image = reader.read();
  if (image.isNull()) {
    file.CheckUnchanged();
    if (reader.error() == QImageReader::UnsupportedFormatError)
      FailOpen(file.Path(), TFileFault::NotAPicture);
    FailOpen(file.Path(), TFileFault::Damaged);
  }
  file.CheckUnchanged();
  if (silence.ReportedTruncation()) FailOpen(file.Path(), TFileFault::Truncated);
  return FromQImage(image);
}

}  // namespace

TBitmap LoadPicture(const std::string& path) {
  TInputFile file(path);
  try {
    std::vector<std::uint8_t> head(std::size_t(std::min<std::uint64_t>(file.Size(), BmpHeadBytes)));
    file.ReadAt(0, head);
    if (!LooksLikeBmp(head)) return ReadWithQt(file);
    TBitmap bitmap = ReadBmp(file, head);
    file.CheckUnchanged();
    return bitmap;
  } catch (const std::bad_alloc&) {
    FailOpen(path, TFileFault::NoMemory);
  }
}

namespace {

std::string TemporaryName(const std::string& path, int attempt) {
  return path + ".saving-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
}

// The folder part of `path` ("." when it has none) and the name in it.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The file a save writes before it takes the target's name.
struct TNewFile {
  int Descriptor = -1;
  std::string Name;  // empty while it has none
};

// Where the file system allows, the new file has no name until it is complete (O_TMPFILE):
// should the program die meanwhile, nothing is left behind. Elsewhere (FAT) it is a
// temporary name beside the target.
TNewFile CreateNewFile(const std::string& path, const std::string& folder) {
  const int unnamed = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (unnamed >= 0) return {unnamed, {}};
  if (errno != EOPNOTSUPP && errno != EISDIR) FailSave(path, TFileFault::System, {errno});
  for (int attempt = 0;; ++attempt) {
    const std::string name = TemporaryName(path, attempt);
    const int named = open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (named >= 0) return {named, name};
    if (errno != EEXIST || attempt == 100) FailSave(path, TFileFault::System, {errno});
  }
}

// Gives the written file a name beside `path` if it has none, then renames it over `path` in
// one step.
void Publish(const std::string& path, TNewFile& file) {
  const std::string fdPath = "/proc/self/fd/" + std::to_string(file.Descriptor);
  for (int attempt = 0; file.Name.empty(); ++attempt) {
    const std::string name = TemporaryName(path, attempt);
    if (linkat(AT_FDCWD, fdPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
      file.Name = name;
    else if (errno != EEXIST || attempt == 100)
      FailSave(path, TFileFault::System, {errno});
  }
  if (rename(file.Name.c_str(), path.c_str()) != 0) FailSave(path, TFileFault::System, {errno});
  file.Name.clear();
}

}  // namespace

void SavePicture(const TBitmap& bitmap, const std::string& path) {
  if (bitmap.Empty()) FailSave(path, TFileFault::EmptyPicture);
  struct stat existing {};
  const bool exists = stat(path.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) FailSave(path, TFileFault::Folder);
  // Renaming the new file over a device or a pipe would replace it with a plain file.
  if (exists && !S_ISREG(existing.st_mode))
    FailSave(path, TFileFault::NotRegular,
             {qint64(S_ISFIFO(existing.st_mode)   ? TNodeKind::Pipe
                     : S_ISSOCK(existing.st_mode) ? TNodeKind::Socket
                                                  : TNodeKind::Device)});
  const std::string folder = SplitPath(path).first;
  struct stat folderInfo {};
  if (stat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode))
    FailSave(path, TFileFault::NoSuchFolder);

  TNewFile file = CreateNewFile(path, folder);
  try {
    int error = 0;
    {
      QFile device;
      if (!device.open(file.Descriptor, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        error = EIO;
      if (!error) error = WriteBmp(bitmap, device);
    }
    // An existing file keeps its permissions, as an edit in place would.
    if (!error && exists && fchmod(file.Descriptor, existing.st_mode & 07777) != 0) error = errno;
    if (!error && fsync(file.Descriptor) != 0) error = errno;
    if (error) FailSave(path, TFileFault::System, {error});
    Publish(path, file);
  } catch (...) {
    if (!file.Name.empty()) unlink(file.Name.c_str());
    close(file.Descriptor);
    throw;
  }
  close(file.Descriptor);
}
