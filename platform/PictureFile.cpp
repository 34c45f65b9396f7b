#include "PictureFile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <new>
#include <span>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

#include "BitmapImage.h"
#include "BmpFile.h"

namespace {

// Qt's reader refuses decodes above 128 MB by default, too little for a 48-megapixel photo.
constexpr int DecodeLimitMegabytes = 1024;
constexpr qint64 DecodeLimitBytes = qint64(DecodeLimitMegabytes) * 1024 * 1024;
// Set once at start-up, before any thread: the limit is the whole program's, and the GUI
// thread's own decodes (icons) read it while a worker thread reads a picture.
[[maybe_unused]] const bool DecodeLimitSet =
    (QImageReader::setAllocationLimit(DecodeLimitMegabytes), true);

[[noreturn]] void Fail(const char* action, const QString& path, const QString& reason) {
  throw EPictureError(QStringLiteral("Cannot %1 \"%2\": %3")
                          .arg(QLatin1String(action), QDir::toNativeSeparators(path), reason)
                          .toStdString());
}

// Qt's texts start with a capital ("Permission denied"); ours continue a sentence.
QString Reason(const QString& errorString) {
  return errorString.isEmpty() ? errorString : errorString.front().toLower() + errorString.mid(1);
}

// Refuses a picture whose decoded pixels would pass the limit, before they are allocated.
void CheckDecodeSize(const QString& path, qint64 width, qint64 height, int bytesPerPixel) {
  // In floating point: two 31-bit sizes and the bytes a pixel overflow 64-bit integers, and
  // every size near the limit is exact.
  const double bytes = double(width) * double(height) * bytesPerPixel;
  if (bytes <= double(DecodeLimitBytes)) return;
  Fail("open", path,
       QStringLiteral("the picture is %1 x %2 pixels, %3 GiB to decode; the limit is 1 GiB")
           .arg(width)
           .arg(height)
           .arg(bytes / (1 << 30), 0, 'f', 1));
}

// Keeps the decoders' own output off stderr while Qt reads a picture: Qt's image-io warnings
// go to a message handler of ours, and libpng's default error handler, which Qt leaves in
// place, writes "libpng error: ..." straight to file descriptor 2, so that points at
// /dev/null meanwhile. The user gets one line from us instead.
class TDecoderSilence {
public:
  TDecoderSilence() {
    FMessages = &FCollected;
    FPrevious = qInstallMessageHandler(Collect);
    std::fflush(stderr);
    FSavedStderr = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (FSavedStderr >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~TDecoderSilence() {
    if (FSavedStderr >= 0) {
      dup2(FSavedStderr, STDERR_FILENO);
      close(FSavedStderr);
    }
    qInstallMessageHandler(FPrevious);
    FMessages = nullptr;
  }
  TDecoderSilence(const TDecoderSilence&) = delete;
  TDecoderSilence& operator=(const TDecoderSilence&) = delete;

  // libjpeg decodes a truncated file with a grey bottom part and only warns about it.
  bool ReportedTruncation() const {
    return std::any_of(FCollected.begin(), FCollected.end(), [](const QString& message) {
      return message.contains(QLatin1String("premature end"), Qt::CaseInsensitive);
    });
  }

private:
  // The handler is the whole program's, and the window goes on while a worker thread decodes:
  // only the decoding thread's messages are the decoder's, the others pass on as before.
  static void Collect(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (FMessages) FMessages->append(message);
    else FPrevious.load()(type, context, message);
  }

  static inline thread_local QStringList* FMessages = nullptr;
  static inline std::atomic<QtMessageHandler> FPrevious = nullptr;
  QStringList FCollected;
  int FSavedStderr = -1;
};

TBitmap ReadBmp(const QString& path, std::span<const std::uint8_t> file) {
  try {
    const TBmpReader reader(file);
    CheckDecodeSize(path, reader.Width(), reader.Height(), 4);
    return reader.Read();
  } catch (const EBmpError& error) {
    Fail("open", path, QString::fromUtf8(error.what()));
  }
}

TBitmap ReadWithQt(const QString& path, QFile& file) {
  const TDecoderSilence silence;
  QImageReader reader(&file);
  const QSize size = reader.size();
  if (size.isValid()) {
    // Deep formats (16 bits a channel) take more than 4 bytes a pixel while decoding.
    const int depth = QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
    CheckDecodeSize(path, size.width(), size.height(), std::max(4, depth / 8));
  }
  const QImage image = reader.read();
  if (image.isNull()) {
    if (reader.error() == QImageReader::UnsupportedFormatError)
      Fail("open", path, QStringLiteral("not a picture file in a format this program reads"));
    Fail("open", path, QStringLiteral("the picture data is damaged or truncated"));
  }
  if (silence.ReportedTruncation()) Fail("open", path, QStringLiteral("the file is truncated"));
  return FromQImage(image);
}

}  // namespace

TBitmap LoadPicture(const std::string& path) {
  const QString name = QString::fromStdString(path);
  const QFileInfo info(name);
  if (!info.exists()) Fail("open", name, QStringLiteral("no such file"));
  if (info.isDir()) Fail("open", name, QStringLiteral("it is a folder"));
  // Opening it ourselves gives the real reason ("permission denied"); Qt's reader would say
  // "File not found" for any file it cannot open.
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) Fail("open", name, Reason(file.errorString()));
  if (file.size() == 0) Fail("open", name, QStringLiteral("the file is empty"));

  try {
    char signature[2] = {};
    if (file.peek(signature, 2) == 2 &&
        LooksLikeBmp({reinterpret_cast<const std::uint8_t*>(signature), 2})) {
      const uchar* bytes = file.map(0, file.size());
      if (!bytes) Fail("open", name, Reason(file.errorString()));
      return ReadBmp(name, {bytes, std::size_t(file.size())});
    }
    return ReadWithQt(name, file);
  } catch (const std::bad_alloc&) {
    Fail("open", name, QStringLiteral("not enough memory for the picture"));
  }
}

void SavePicture(const TBitmap& bitmap, const std::string& path) {
  const QString name = QString::fromStdString(path);
  if (bitmap.Empty()) Fail("save", name, QStringLiteral("the picture is empty"));
  const QFileInfo info(name);
  if (info.isDir()) Fail("save", name, QStringLiteral("it is a folder"));
  // Renaming the temporary file over a device or a pipe would replace it with a plain file.
  if (info.exists() && !info.isFile()) Fail("save", name, QStringLiteral("not a regular file"));
  if (!info.dir().exists()) Fail("save", name, QStringLiteral("no such folder"));

  // QSaveFile writes beside the target and renames over it only on commit(). commit() can
  // report success after a failed final write, so WriteBmp checks every write and the flush.
  QSaveFile file(name);
  if (!file.open(QIODevice::WriteOnly)) Fail("save", name, Reason(file.errorString()));
  if (const QString error = WriteBmp(bitmap, file); !error.isEmpty()) {
    file.cancelWriting();
    Fail("save", name, Reason(error));
  }
  if (!file.commit()) Fail("save", name, Reason(file.errorString()));
}
