#include "platform/files/QtReaders.h"

#include <algorithm>

#include <QFile>
#include <QImageReader>

#include <unistd.h>

#include "platform/files/BitmapImage.h"
#include "platform/files/Codecs.h"
#include "platform/files/DecoderSilence.h"
#include "platform/files/InputFile.h"

namespace {

// Qt's readers take a QFile's name suffix as their first guess at the format, as for a file
// they open themselves; a QFile opened on a descriptor has no name of its own. Without the
// guess a reader loads every image plugin to ask each in turn.
class TNamedFile : public QFile {
public:
  QString fileName() const override { return Name; }
  QString Name;
};

[[noreturn]] void Fail(const TInputFile& file, TFileFault fault) {
  file.CheckUnchanged();
  throw EPictureError(TFileAction::Open, file.Path(), fault);
}

TBitmap ReadWithQt(const TInputFile& file) {
  // Qt's reader refuses decodes above 128 MB by default; its limit is the whole program's,
  // raised once to ours, which the checks here apply before Qt decodes.
  static const bool limitRaised =
      (QImageReader::setAllocationLimit(int(DecodeLimitBytes / (1 << 20))), true);
  (void)limitRaised;
  TNamedFile device;
  device.Name = QFile::decodeName(QByteArray::fromStdString(file.Path()));
  // Its own descriptor, from the start: pread() leaves the shared offset where it was.
  const int descriptor = dup(file.Descriptor());
  if (descriptor < 0 || lseek(descriptor, 0, SEEK_SET) != 0 ||
      !device.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    if (descriptor >= 0) close(descriptor);
    Fail(file, TFileFault::System);
  }
  const TDecoderSilence silence;
  QImageReader reader(&device);
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  if (size.isValid()) {
    // Deep formats (16 bits a channel) take more than 4 bytes a pixel while decoding.
    const int depth = QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
    CheckDecodeBytes(file.Path(), size.width(), size.height(),
                     double(size.width()) * double(size.height()) * std::max(4, depth / 8));
  }
  QImage image;
  if (!reader.read(&image) || image.isNull())
    Fail(file, reader.error() == QImageReader::UnsupportedFormatError ? TFileFault::NotAPicture
                                                                      : TFileFault::Damaged);
  file.CheckUnchanged();
  return FromQImage(std::move(image));
}

}  // namespace

TLoadedPicture ReadAnyPicture(const std::string& path) { return ReadPicture(path, ReadWithQt); }
