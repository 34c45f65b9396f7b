#include "platform/files/PictureFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <ranges>
#include <vector>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "imaging/Gray.h"
#include "platform/files/BitmapImage.h"
#include "platform/files/BmpFile.h"
#include "platform/files/DecodeCost.h"
#include "platform/files/DecoderSilence.h"
#include "platform/files/InputFile.h"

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
// taken. In floating point: two 31-bit sizes and the bytes a pixel overflow 64-bit integers,
// and every size near the limit is exact.
void CheckDecodeBytes(const std::string& path, qint64 width, qint64 height, double bytes) {
  if (bytes <= DecodeLimitBytes) return;
  FailOpen(path, TFileFault::TooLarge, {width, height, qint64(bytes / 1024)});
}

TBitmap ReadBmp(const TInputFile& file, std::span<const std::uint8_t> head) {
  try {
    const TBmpReader reader(head, file.Size());
    // Counted at 4 bytes a pixel, as Qt decodes, so that every format has the same bound.
    CheckDecodeBytes(file.Path(), reader.Width(), reader.Height(),
                     4 * double(reader.Width()) * double(reader.Height()));
    return reader.Read(
        [&file](std::uint64_t offset, std::span<std::uint8_t> into) { file.ReadAt(offset, into); });
  } catch (const EBmpError& error) {
    FailOpen(file.Path(), error.Fault, error.Details);
  }
}

// An empty image of `size` and `format` on 2 MiB pages, for Qt's reader to decode into (it
// fills an image of the right size and format it is given instead of making its own). A 12 MP
// photo's 48 MB then costs 24 page faults instead of 12,000, which with a picture on every core
// (dipdesk-cli -j) were a third of the time. A null image when the picture is small.
QImage HugePageImage(QSize size, QImage::Format format) {
  constexpr std::size_t Huge = std::size_t(2) << 20;
  const int depth = QImage::toPixelFormat(format).bitsPerPixel();
  if (format == QImage::Format_Invalid || depth == 0) return QImage();
  const qsizetype bpl = ((qsizetype(size.width()) * depth + 31) / 32) * 4;
  const std::size_t bytes = std::size_t(bpl) * std::size_t(size.height());
  if (bytes < Huge) return QImage();
  const std::size_t rounded = (bytes + Huge - 1) / Huge * Huge;
  void* bits = std::aligned_alloc(Huge, rounded);
  if (!bits) return QImage();
  madvise(bits, rounded, MADV_HUGEPAGE);
  return QImage(
      static_cast<uchar*>(bits), size.width(), size.height(), bpl, format,
      [](void* p) { std::free(p); }, bits);
}

// The decoded picture; the reader is gone by then, so the image is nobody else's.
QImage DecodeWithQt(TInputFile& file, std::span<const std::uint8_t> head) {
  // Qt's reader refuses decodes above 128 MB by default, too little for a 48-megapixel photo.
  // Its limit is the whole program's: raised once, at the first decode, to ours, which the
  // checks here apply from the header before Qt decodes.
  static const bool limitRaised =
      (QImageReader::setAllocationLimit(int(DecodeLimitBytes / (1 << 20))), true);
  (void)limitRaised;

  if (const std::optional<TDecodeCost> cost = HeaderDecodeCost(file, head))
    CheckDecodeBytes(file.Path(), cost->Width, cost->Height, cost->Bytes);
  const TDecoderSilence silence;
  QImageReader reader(&file.Device());
  // Phone photos are stored sideways with an EXIF orientation; show them as they were taken.
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  if (size.isValid()) {
    // Deep formats (16 bits a channel) take more than 4 bytes a pixel while decoding.
    const int depth = QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
    CheckDecodeBytes(file.Path(), size.width(), size.height(),
                     double(size.width()) * double(size.height()) * std::max(4, depth / 8));
  }
  QImage image = size.isValid() ? HugePageImage(size, reader.imageFormat()) : QImage();
  if (!reader.read(&image) || image.isNull()) {
    file.CheckUnchanged();
    if (reader.error() == QImageReader::UnsupportedFormatError)
      FailOpen(file.Path(), TFileFault::NotAPicture);
    FailOpen(file.Path(), TFileFault::Damaged);
  }
  file.CheckUnchanged();
  if (silence.ReportedTruncation()) FailOpen(file.Path(), TFileFault::Truncated);
  return image;
}

// Reads `file`, a regular file.
TBitmap Load(TInputFile& file) {
  try {
    std::vector<std::uint8_t> head(std::size_t(std::min<std::uint64_t>(file.Size(), BmpHeadBytes)));
    file.ReadAt(0, head);
    if (!LooksLikeBmp(head)) return FromQImage(DecodeWithQt(file, head));
    TBitmap bitmap = ReadBmp(file, head);
    file.CheckUnchanged();
    return bitmap;
  } catch (const std::bad_alloc&) {
    FailOpen(file.Path(), TFileFault::NoMemory);
  }
}

}  // namespace

TBitmap LoadPicture(const std::string& path) {
  TInputFile file(path);
  return Load(file);
}

TBitmap LoadPictureFromStandardInput() {
  const std::string name = "-";
  // Copied into a file in memory first: the readers want a regular file they can seek in.
  const int memory = memfd_create("standard input", MFD_CLOEXEC);
  if (memory < 0) FailOpen(name, TFileFault::System, {errno});
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || write(memory, buffer, std::size_t(got)) != got) {
      const int error = errno;
      close(memory);
      FailOpen(name, TFileFault::System, {error});
    }
  }
  lseek(memory, 0, SEEK_SET);  // where Qt's readers start
  TInputFile file(memory, name);
  return Load(file);
}

std::int64_t PicturePixelCount(const std::string& path) {
  try {
    TInputFile file(path);
    const TDecoderSilence silence;
    const QSize size = QImageReader(&file.Device()).size();
    return size.isValid() ? std::int64_t(size.width()) * size.height() : 0;
  } catch (const EPictureError&) {
    return 0;  // the load says why
  }
}

std::optional<TPictureFormat> PictureFormatOfName(std::string_view name) {
  static constexpr struct {
    std::string_view Name;
    TPictureFormat Format;
  } names[] = {
      {"bmp", TPictureFormat::Bmp},   {"png", TPictureFormat::Png},   {"tif", TPictureFormat::Tiff},
      {"tiff", TPictureFormat::Tiff}, {"webp", TPictureFormat::Webp}, {"ppm", TPictureFormat::Ppm},
      {"jpg", TPictureFormat::Jpeg},  {"jpeg", TPictureFormat::Jpeg},
  };
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  for (const auto& entry : names)
    if (std::ranges::equal(name, entry.Name, {}, lower)) return entry.Format;
  return {};
}

TPictureEncoding WindowSaveEncoding(std::string_view path, std::string_view filterFormat) {
  const auto windowFormat = [](std::string_view name) -> std::optional<TPictureFormat> {
    const std::optional<TPictureFormat> format = PictureFormatOfName(name);
    if (format == TPictureFormat::Bmp || format == TPictureFormat::Ppm) return {};
    return format;
  };
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  const std::optional<TPictureFormat> byName =
      dot == std::string_view::npos ? std::nullopt : windowFormat(name.substr(dot + 1));
  if (byName) return {*byName};
  // bmp, and ppm, which the window does not write, stay BMP whatever filter is chosen.
  if (dot != std::string_view::npos && PictureFormatOfName(name.substr(dot + 1)))
    return {TPictureFormat::Bmp};
  return {windowFormat(filterFormat).value_or(TPictureFormat::Bmp)};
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

// What Qt's writer gets: a grey picture (every pixel R = G = B, as after gray) as an 8-bit grey
// image, so PNG, TIFF and JPEG files are grey ones, the same pixels read back from a third of
// the data (a grey JPEG encodes in half the time); anything else as a view of our bytes. A PPM
// file stays a pixmap (grey would make it a PGM).
QImage ImageToWrite(const TBitmap& bitmap, TPictureFormat format) {
  if (format == TPictureFormat::Ppm || !IsGrayBitmap(bitmap)) return WrapAsQImage(bitmap);
  QImage grey(bitmap.Width(), bitmap.Height(), QImage::Format_Grayscale8);
  if (grey.isNull()) throw std::bad_alloc();
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* from = bitmap.ScanLine(y);
    uchar* to = grey.scanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) to[x] = from[3 * x];
  }
  return grey;
}

// Qt's writers take the picture and encode it in memory; the file is then written with
// WriteBmp's checks, which Qt's writers lack (a short write passes as done). Returns the errno
// of what failed, 0 when all was written.
int WriteWithQt(const TBitmap& bitmap, QFileDevice& file, const TPictureEncoding& encoding) {
  static constexpr const char* qtNames[] = {"bmp", "png", "tiff", "webp", "ppm", "jpeg"};
  const QImage image = ImageToWrite(bitmap, encoding.Format);
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, qtNames[int(encoding.Format)]);
  if (encoding.Format == TPictureFormat::Jpeg) writer.setQuality(encoding.JpegQuality);
  if (encoding.Format == TPictureFormat::Webp) writer.setQuality(100);  // 100 is lossless
  if (!writer.write(image)) return writer.error() == QImageWriter::DeviceError ? EIO : ENOMEM;
  return WriteBytes(file, encoded.constData(), encoded.size());
}

int WritePicture(const TBitmap& bitmap, QFileDevice& file, const TPictureEncoding& encoding) {
  return encoding.Format == TPictureFormat::Bmp ? WriteBmp(bitmap, file)
                                                : WriteWithQt(bitmap, file, encoding);
}

}  // namespace

void SavePicture(const TBitmap& bitmap, const std::string& path, const TPictureEncoding& encoding) {
  if (bitmap.Empty()) FailSave(path, TFileFault::EmptyPicture);
  struct stat existing {};
  const bool exists = stat(path.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) FailSave(path, TFileFault::Folder);
  // Renaming the new file over a device or a pipe would replace it with a plain file.
  if (exists && !S_ISREG(existing.st_mode))
    FailSave(path, TFileFault::NotRegular, {qint64(NodeKindOf(existing.st_mode))});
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
      if (!error) error = WritePicture(bitmap, device, encoding);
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

void WritePictureToStandardOutput(const TBitmap& bitmap, const TPictureEncoding& encoding) {
  const std::string name = "-";
  if (bitmap.Empty()) FailSave(name, TFileFault::EmptyPicture);
  QFile out;
  int error = out.open(STDOUT_FILENO, QIODevice::WriteOnly, QFileDevice::DontCloseHandle) ? 0 : EIO;
  if (!error) error = WritePicture(bitmap, out, encoding);
  if (error) FailSave(name, TFileFault::System, {error});
}
