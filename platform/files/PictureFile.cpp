#include "platform/files/PictureFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <ranges>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "imaging/Gray.h"
#include "imaging/PointKernels.h"
#include "imaging/RowBands.h"
#include "platform/files/BmpFile.h"
#include "platform/files/Codecs.h"
#include "platform/files/DecodeCost.h"
#include "platform/files/InputFile.h"
#include "platform/files/ProcessMemory.h"

namespace {

[[noreturn]] void FailOpen(const std::string& path, TFileFault fault,
                           const TFaultDetails& details = {}) {
  throw EPictureError(TFileAction::Open, path, fault, details);
}

[[noreturn]] void FailSave(const std::string& path, TFileFault fault,
                           const TFaultDetails& details = {}) {
  throw EPictureError(TFileAction::Save, path, fault, details);
}

TBitmap ReadBmp(const TInputFile& file, std::span<const std::uint8_t> head) {
  try {
    const TBmpReader reader(head, file.Size());
    // Counted at 4 bytes a pixel, as the other formats' decoders are.
    CheckDecodeBytes(file.Path(), reader.Width(), reader.Height(),
                     4 * double(reader.Width()) * double(reader.Height()));
    return reader.Read(
        [&file](std::uint64_t offset, std::span<std::uint8_t> into) { file.ReadAt(offset, into); });
  } catch (const EBmpError& error) {
    FailOpen(file.Path(), error.Fault, error.Details);
  }
}

bool StartsWith(std::span<const std::uint8_t> head, std::string_view magic) {
  return head.size() >= magic.size() &&
         std::equal(magic.begin(), magic.end(), head.begin(),
                    [](char m, std::uint8_t h) { return std::uint8_t(m) == h; });
}

// The decoder of the format the file's signature names; none for another format.
using TDecoder = TLoadedPicture (*)(const TInputFile& file);
TDecoder DecoderOf(std::span<const std::uint8_t> head) {
  using namespace std::string_view_literals;
  if (StartsWith(head, "\xff\xd8"sv)) return DecodeJpeg;
  if (StartsWith(head, "\x89PNG\r\n\x1a\n"sv)) return DecodePng;
  if (StartsWith(head, "II*\0"sv) || StartsWith(head, "MM\0*"sv)) return DecodeTiff;
  if (StartsWith(head, "RIFF"sv) && head.size() >= 12 && StartsWith(head.subspan(8), "WEBP"sv))
    return DecodeWebp;
  if (StartsWith(head, "GIF87a"sv) || StartsWith(head, "GIF89a"sv)) return DecodeGif;
  if (head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6' &&
      std::isspace(head[2]))
    return DecodePnm;
  return nullptr;
}

// Reads `file`, a regular file.
TLoadedPicture Load(TInputFile& file, TOtherFormatReader other) {
  try {
    std::vector<std::uint8_t> head(std::size_t(std::min<std::uint64_t>(file.Size(), BmpHeadBytes)));
    file.ReadAt(0, head);
    if (LooksLikeBmp(head)) {
      TLoadedPicture loaded{ReadBmp(file, head), {}};
      file.CheckUnchanged();
      return loaded;
    }
    // The headers' own claims first: the decoders would take the memory before they find
    // out.
    if (const std::optional<TDecodeCost> cost = HeaderDecodeCost(file, head))
      CheckDecodeBytes(file.Path(), cost->Width, cost->Height, cost->Bytes);
    if (const TDecoder decoder = DecoderOf(head)) {
      TLoadedPicture loaded = decoder(file);
      if (loaded.Bitmap.Empty()) FailOpen(file.Path(), TFileFault::Damaged);
      return loaded;
    }
    if (!other) FailOpen(file.Path(), TFileFault::NotAPicture);
    return {other(file), {}};
  } catch (const std::bad_alloc&) {
    FailOpen(file.Path(), TFileFault::NoMemory);
  }
}

}  // namespace

void CheckDecodeBytes(const std::string& path, std::int64_t width, std::int64_t height,
                      double bytes) {
  if (bytes <= DecodeLimitBytes) return;
  // In KiB, kept within 64 bits for the claims of 40-bit sizes.
  FailOpen(path, TFileFault::TooLarge,
           {width, height, std::int64_t(std::min(bytes / 1024, 0x1p62))});
}

TLoadedPicture ReadPicture(const std::string& path, TOtherFormatReader other) {
  TInputFile file(path);
  return Load(file, other);
}

TBitmap LoadPicture(const std::string& path) { return ReadPicture(path).Bitmap; }

TLoadedPicture ReadPictureFromStandardInput() {
  const std::string name = "-";
  // Copied into a file in memory first: the readers want a regular file they can seek in.
  const int memory = memfd_create("standard input", MFD_CLOEXEC);
  if (memory < 0) FailOpen(name, TFileFault::System, {errno});
  // No more than the largest file a picture within the limit comes in, nor than half the
  // memory the process may take: decoding it takes as much again.
  const std::int64_t limit =
      std::min<std::int64_t>(StandardInputLimitBytes, MemoryTheProcessMayTake() / 2);
  std::int64_t total = 0;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0 && errno == EINTR) continue;
    total += got;
    if (got > 0 && total > limit) {
      close(memory);
      FailOpen(name, TFileFault::StandardInputTooLarge, {limit / 1'000'000});
    }
    if (got < 0 || write(memory, buffer, std::size_t(got)) != got) {
      const int error = errno;
      close(memory);
      FailOpen(name, TFileFault::System, {error});
    }
  }
  TInputFile file(memory, name);
  return Load(file, nullptr);
}

std::vector<TLossNote> LossNotes(const TPictureInfo& info) {
  std::vector<TLossNote> notes;
  if (info.Deep) notes.push_back({"reduced to 8 bits", "已降为每通道 8 位"});
  if (info.Alpha)
    notes.push_back({"alpha dropped: the colour under transparent pixels is used",
                     "已去掉透明度：透明像素显示其下保存的颜色"});
  return notes;
}

TPictureSize PictureSize(const std::string& path) {
  try {
    TInputFile file(path);
    std::vector<std::uint8_t> head(std::size_t(std::min<std::uint64_t>(file.Size(), BmpHeadBytes)));
    file.ReadAt(0, head);
    if (LooksLikeBmp(head)) {
      const TBmpReader reader(head, file.Size());
      return {reader.Width(), reader.Height()};
    }
    if (DecoderOf(head) == DecodePng && head.size() >= 24) {
      const auto be32 = [&](std::size_t at) {
        return std::int64_t(head[at]) << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3];
      };
      return {be32(16), be32(20)};
    }
    const std::optional<TDecodeCost> cost = HeaderDecodeCost(file, head);
    return cost ? TPictureSize{cost->Width, cost->Height} : TPictureSize{};
  } catch (const EPictureError&) {
    return {};  // the load says why
  } catch (const EBmpError&) {
    return {};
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

// The folder part of `path` ("." when it has none) and the name in it.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// A short name in `path`'s folder: a suffix to the target's own name would make a name of the
// longest legal length too long.
std::string TemporaryName(const std::string& path, int attempt) {
  return SplitPath(path).first + "/.dipdesk-" + std::to_string(getpid()) + "-" +
         std::to_string(attempt) + ".tmp";
}

// The file a save writes before it takes the target's name.
struct TNewFile {
  int Descriptor = -1;
  std::string Name;  // empty while it has none
};

// Where the file system allows, the new file has no name until it is complete (O_TMPFILE):
// should the program die meanwhile, nothing is left behind. Elsewhere (FAT) it is a
// temporary name beside the target.
// `path` is the name the user gave, for messages; `target` the one written (SaveTarget).
TNewFile CreateNewFile(const std::string& path, const std::string& target,
                       const std::string& folder) {
  const int unnamed = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (unnamed >= 0) return {unnamed, {}};
  if (errno != EOPNOTSUPP && errno != EISDIR) FailSave(path, TFileFault::System, {errno});
  for (int attempt = 0;; ++attempt) {
    const std::string name = TemporaryName(target, attempt);
    const int named = open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (named >= 0) return {named, name};
    if (errno != EEXIST || attempt == 100) FailSave(path, TFileFault::System, {errno});
  }
}

// Gives the written file a name beside `target` if it has none, then renames it over `target`
// in one step.
void Publish(const std::string& path, const std::string& target, TNewFile& file) {
  const std::string fdPath = "/proc/self/fd/" + std::to_string(file.Descriptor);
  for (int attempt = 0; file.Name.empty(); ++attempt) {
    const std::string name = TemporaryName(target, attempt);
    if (linkat(AT_FDCWD, fdPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
      file.Name = name;
    else if (errno != EEXIST || attempt == 100)
      FailSave(path, TFileFault::System, {errno});
  }
  if (rename(file.Name.c_str(), target.c_str()) != 0) FailSave(path, TFileFault::System, {errno});
  file.Name.clear();
}

// What goes into a file beside its pixels: a colour profile only where it describes the
// file's colours, a grey one for a grey file and an RGB one for a colour file.
TPictureInfo KeptFor(const TPictureInfo& kept, bool grey) {
  TPictureInfo fitting = kept;
  if (kept.Icc.size() < 20 || kept.Icc.compare(16, 4, grey ? "GRAY" : "RGB ") != 0)
    fitting.Icc.clear();
  return fitting;
}

// The name a save of `path` writes: `path` itself, or for a symbolic link the file it points
// to, after every link in the chain. Renaming the new file over the link would replace the
// link by a plain file and leave the file it points to as it was.
std::string SaveTarget(const std::string& path) {
  std::string target = path;
  for (int links = 0;; ++links) {
    struct stat info = {};
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
    if (links == 40) FailSave(path, TFileFault::System, {ELOOP});  // the kernel's own limit
    std::string to(PATH_MAX, '\0');                                // a link's text is shorter
    const ssize_t length = readlink(target.c_str(), to.data(), to.size());
    if (length < 0) FailSave(path, TFileFault::System, {errno});
    to.resize(std::size_t(length));
    const std::string& folder = SplitPath(target).first;
    target = to.starts_with('/') || folder == "." ? to : folder + "/" + to;
  }
}

// The bitmap's rows through `encoder`, a grey one's first channel alone.
TEncoded EncodedRows(const TBitmap& bitmap, bool grey, TRowEncoder& encoder) {
  std::vector<std::uint8_t> greyRow(grey ? std::size_t(bitmap.Width()) : 0);
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* row = bitmap.ScanLine(y);
    if (grey) {
      for (std::size_t x = 0; x < greyRow.size(); ++x) greyRow[x] = row[3 * x];
      row = greyRow.data();
    }
    encoder.Row(row);
  }
  return encoder.Finish();
}

TEncoded Encoded(const TBitmap& bitmap, const TPictureEncoding& encoding,
                 const TPictureInfo& picture) {
  // A grey picture (every pixel R = G = B, as after gray) is written as a grey file, the
  // same pixels read back from a third of the data. A PPM file stays a pixmap.
  const bool grey = encoding.Format != TPictureFormat::Ppm &&
                    encoding.Format != TPictureFormat::Webp && IsGrayBitmap(bitmap);
  const TPictureInfo kept = KeptFor(picture, grey);
  switch (encoding.Format) {
    case TPictureFormat::Png:
      return EncodedRows(
          bitmap, grey,
          *PngRowEncoder(bitmap.Width(), bitmap.Height(), grey, encoding.PngCompression, kept));
    case TPictureFormat::Tiff: return EncodeTiff(bitmap, grey, kept);
    case TPictureFormat::Webp: return EncodeWebp(bitmap, kept);
    case TPictureFormat::Ppm: return EncodePpm(bitmap);
    case TPictureFormat::Jpeg:
      return EncodedRows(
          bitmap, grey,
          *JpegRowEncoder(bitmap.Width(), bitmap.Height(), grey, encoding.JpegQuality, kept));
    case TPictureFormat::Bmp: break;
  }
  return {};
}

// Returns the errno of what failed, 0 when all was written.
int WritePicture(const TBitmap& bitmap, int descriptor, const TPictureEncoding& encoding,
                 const TPictureInfo& kept) {
  if (encoding.Format == TPictureFormat::Bmp) return WriteBmp(bitmap, descriptor);
  try {
    const TEncoded encoded = Encoded(bitmap, encoding, kept);
    return WriteBytes(descriptor, encoded.data(), encoded.size());
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}

}  // namespace

namespace {

// Writes a new file beside `path` (or the file a link there points to, SaveTarget) through
// `write`, which writes to the descriptor it is given and returns the errno of what failed or
// 0, and renames it over that name once complete.
void SaveThrough(const std::string& path, const std::function<int(int descriptor)>& write) {
  const std::string target = SaveTarget(path);
  struct stat existing = {};
  const bool exists = stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) FailSave(path, TFileFault::Folder);
  // Renaming the new file over a device or a pipe would replace it with a plain file.
  if (exists && !S_ISREG(existing.st_mode))
    FailSave(path, TFileFault::NotRegular, {std::int64_t(NodeKindOf(existing.st_mode))});
  const std::string folder = SplitPath(target).first;
  struct stat folderInfo = {};
  if (stat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode))
    FailSave(path, target == path ? TFileFault::NoSuchFolder : TFileFault::NoSuchLinkFolder);

  TNewFile file = CreateNewFile(path, target, folder);
  try {
    int error = write(file.Descriptor);
    // An existing file keeps its permissions, as an edit in place would.
    if (!error && exists && fchmod(file.Descriptor, existing.st_mode & 07777) != 0) error = errno;
    if (!error && fsync(file.Descriptor) != 0) error = errno;
    if (error) FailSave(path, TFileFault::System, {error});
    Publish(path, target, file);
  } catch (...) {
    if (!file.Name.empty()) unlink(file.Name.c_str());
    close(file.Descriptor);
    throw;
  }
  close(file.Descriptor);
}

}  // namespace

void SavePicture(const TBitmap& bitmap, const std::string& path, const TPictureEncoding& encoding,
                 const TPictureInfo& kept) {
  if (bitmap.Empty()) FailSave(path, TFileFault::EmptyPicture);
  SaveThrough(path,
              [&](int descriptor) { return WritePicture(bitmap, descriptor, encoding, kept); });
}

namespace {

// The result rows of a stream into an encoder opened for them. A grey picture is written as a
// grey file (Encoded), so colour rows that are all grey so far are kept as grey levels, one
// byte a pixel, and go to a colour encoder only when a row that is not grey comes.
class TStreamedOutput {
public:
  TStreamedOutput(int width, int height, bool grey, const TPictureEncoding& encoding,
                  const TPictureInfo& kept)
      : FWidth(std::size_t(width)), FHeight(height), FEncoding(encoding), FKept(kept) {
    if (grey) FEncoder = Open(true);
  }

  void Row(const std::uint8_t* row) {
    if (FEncoder) return FEncoder->Row(row);
    if (IsGrayRun(row, FWidth)) {
      for (std::size_t x = 0; x < FWidth; ++x) FLevels.push_back(row[3 * x]);
      return;
    }
    FEncoder = Open(false);
    std::vector<std::uint8_t> grey(3 * FWidth);
    for (std::size_t at = 0; at < FLevels.size(); at += FWidth) {
      std::copy_n(FLevels.begin() + std::ptrdiff_t(at), FWidth, grey.begin());
      ExpandGrayLevels(grey.data(), FWidth, SameGrayLevels);
      FEncoder->Row(grey.data());
    }
    FLevels = {};
    FEncoder->Row(row);
  }

  TEncoded Finish() {
    if (!FEncoder) {
      FEncoder = Open(true);
      for (std::size_t at = 0; at < FLevels.size(); at += FWidth)
        FEncoder->Row(FLevels.data() + at);
    }
    return FEncoder->Finish();
  }

private:
  std::unique_ptr<TRowEncoder> Open(bool grey) {
    const TPictureInfo kept = KeptFor(FKept, grey);
    const int width = int(FWidth);
    return FEncoding.Format == TPictureFormat::Jpeg
               ? JpegRowEncoder(width, FHeight, grey, FEncoding.JpegQuality, kept)
               : PngRowEncoder(width, FHeight, grey, FEncoding.PngCompression, kept);
  }

  const std::size_t FWidth;
  const int FHeight;
  const TPictureEncoding FEncoding;
  const TPictureInfo FKept;
  std::unique_ptr<TRowEncoder> FEncoder;
  std::vector<std::uint8_t> FLevels;  // the rows so far, while they are all grey
};

}  // namespace

int StreamedRowsAhead(std::int64_t width, std::int64_t rowsAtOnce) {
  const std::int64_t most = 2 * StreamedRunPixels / std::max<std::int64_t>(width, 1) + 16;
  return int(std::max<std::int64_t>(64, std::min(2 * rowsAtOnce + 16, most)));
}

namespace {

// make(take) gives a picture's `height` rows in order to `take`; each of them goes to `each`.
// Decoding and the steps take about as long as the encoder, so where the operations may use
// more than one thread `make` runs on a thread of its own, up to `ringRows` rows ahead of
// `each`, the rows copied across a block at a time. What either side throws ends both and
// is thrown here, a throw of `make` once the rows before it have gone to `each`.
void RelayRows(int height, int ringRows, std::size_t rowBytes,
               const std::function<void(const TRowTaker& take)>& make, const TRowTaker& each) {
  if (ThreadCount() == 1 || height <= ringRows) return make(each);
  constexpr int BlockRows = 16;
  // Kept from picture to picture on each thread; `make`'s thread writes it through `ring`.
  thread_local std::vector<std::uint8_t> ringKept;
  ringKept.resize(std::size_t(ringRows) * rowBytes);
  std::uint8_t* const ring = ringKept.data();
  const auto row = [=](int y) { return ring + std::size_t(y % ringRows) * rowBytes; };
  std::mutex lock;
  std::condition_variable changed;
  int made = 0, used = 0;  // rows, a whole number of blocks until the last
  bool stop = false, done = false;
  std::exception_ptr failure;
  struct TStopped {};  // ends `make` once `each` has ended
  const auto maker = [&] {
    int next = 0;
    try {
      make([&](const std::uint8_t* from) {
        if (next % BlockRows == 0) {
          std::unique_lock<std::mutex> held(lock);
          changed.wait(held, [&] { return stop || next + BlockRows - used <= ringRows; });
          if (stop) throw TStopped();
        }
        std::memcpy(row(next++), from, rowBytes);
        if (next % BlockRows != 0 && next != height) return;
        const std::lock_guard<std::mutex> held(lock);
        made = next;
        changed.notify_all();
      });
    } catch (...) {
      const std::lock_guard<std::mutex> held(lock);
      failure = std::current_exception();
    }
    const std::lock_guard<std::mutex> held(lock);
    done = true;
    changed.notify_all();
  };
  std::thread thread;
  try {
    thread = std::thread(maker);
  } catch (const std::system_error&) {  // no thread to spare
    return make(each);
  }
  // Stops `make` however `each` ends, a throw included.
  const auto finish = [&] {
    {
      const std::lock_guard<std::mutex> held(lock);
      stop = true;
    }
    changed.notify_all();
    thread.join();
  };
  try {
    for (int first = 0; first < height; first += BlockRows) {
      const int end = std::min(first + BlockRows, height);
      {
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [&] { return made >= end || done; });
        if (made < end) std::rethrow_exception(failure);  // `make` gives every row unless it throws
      }
      for (int y = first; y < end; ++y) each(row(y));
      const std::lock_guard<std::mutex> held(lock);
      used = end;
      changed.notify_all();
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

}  // namespace

std::optional<TPictureInfo> StreamPicture(const std::string& in, const std::string& out,
                                          const TPictureEncoding& encoding, TRowSteps& steps,
                                          bool strip) {
  if (encoding.Format != TPictureFormat::Jpeg && encoding.Format != TPictureFormat::Png)
    return std::nullopt;
  try {
    TInputFile file(in);
    std::vector<std::uint8_t> head(std::size_t(std::min<std::uint64_t>(file.Size(), BmpHeadBytes)));
    file.ReadAt(0, head);
    const TDecoder format = DecoderOf(head);
    if (format != DecodeJpeg && format != DecodePng) return std::nullopt;
    if (const std::optional<TDecodeCost> cost = HeaderDecodeCost(file, head))
      CheckDecodeBytes(file.Path(), cost->Width, cost->Height, cost->Bytes);
    std::unique_ptr<TRowDecoder> decoder;
    if (format == DecodeJpeg) {
      auto jpeg = std::make_unique<TJpegRows>(file);
      if (jpeg->Orientation() != 1) return std::nullopt;
      decoder = std::move(jpeg);
    } else {
      auto png = std::make_unique<TPngRows>(file);
      if (png->Interlaced()) return std::nullopt;
      decoder = std::move(png);
    }
    TRowDecoder& rows = *decoder;
    const int width = rows.Width(), height = rows.Height();
    TRowTaker give;  // where the steps' rows go, set by RelayRows
    const bool greyIn = rows.Grey();
    const bool grey =
        steps.Start(width, height, greyIn, [&give](const std::uint8_t* row) { give(row); });
    TStreamedOutput output(width, height, grey, encoding, strip ? TPictureInfo() : rows.Info());
    // The decoded row and its grey levels, kept from picture to picture on each thread.
    thread_local std::vector<std::uint8_t> rowKept;
    rowKept.resize(4 * std::size_t(width));
    std::uint8_t* const bgr = rowKept.data();
    std::uint8_t* const levels = bgr + 3 * std::size_t(width);
    const auto decode = [&](const TRowTaker& take) {
      give = take;
      for (int y = 0; y < height; ++y) {
        rows.Read(bgr);
        if (!greyIn) {
          steps.Row(bgr);
          continue;
        }
        // R = G = B, whose grey level is that value
        MapGrayToLevels(bgr, levels, std::size_t(width), SameGrayLevels);
        steps.Row(levels);
      }
      steps.Finish();
    };
    RelayRows(height, StreamedRowsAhead(width, steps.RowsAtOnce()),
              (grey ? 1 : 3) * std::size_t(width), decode,
              [&output](const std::uint8_t* row) { output.Row(row); });
    const std::string exifBefore = rows.Info().Exif;
    rows.Finish();
    // An EXIF block after a PNG's pixels came too late for the result's header: the whole
    // picture then makes it.
    if (!strip && rows.Info().Exif != exifBefore) return std::nullopt;
    const TEncoded encoded = output.Finish();
    SaveThrough(out, [&encoded](int descriptor) {
      return WriteBytes(descriptor, encoded.data(), encoded.size());
    });
    return rows.Info();
  } catch (const std::bad_alloc&) {
    FailOpen(in, TFileFault::NoMemory);
  }
}

void SaveFileBytes(const std::string& path, std::string_view bytes) {
  SaveThrough(
      path, [bytes](int descriptor) { return WriteBytes(descriptor, bytes.data(), bytes.size()); });
}

void WritePictureToStandardOutput(const TBitmap& bitmap, const TPictureEncoding& encoding,
                                  const TPictureInfo& kept) {
  const std::string name = "-";
  if (bitmap.Empty()) FailSave(name, TFileFault::EmptyPicture);
  if (const int error = WritePicture(bitmap, STDOUT_FILENO, encoding, kept))
    FailSave(name, TFileFault::System, {error});
}
