// Bytes -> picture loading -> every imaging operation on the loaded bitmap, each compared with
// its plain reference (tests/imaging/Reference.h), and a TIFF of it with what the file held
// beside its pixels. The input's tail gives the template and the stretch break points; the rest
// is the picture file.
#include <cstdint>
#include <string>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include "imaging/Convolve.h"
#include "imaging/Equalize.h"
#include "imaging/Gray.h"
#include "imaging/Histogram.h"
#include "imaging/Median.h"
#include "imaging/Stretch.h"
#include "platform/files/Codecs.h"
#include "platform/files/PictureFile.h"
#include "platform/files/QtReaders.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/imaging/Reference.h"

namespace {

// Operations run on pictures up to this many pixels; larger ones are only loaded, which keeps
// each input fast enough for the fuzzer to try many.
constexpr std::int64_t OperationPixels = 32 * 32;

struct TScratch {
  int File = memfd_create("picture", 0);  // the input as a file, without touching a disk
  std::string FilePath = "/proc/self/fd/" + std::to_string(File);
  QTemporaryDir Folder;  // where results are saved and read back
  std::string SavedPath = Folder.filePath(QStringLiteral("saved.bmp")).toStdString();
  std::string TiffPath = Folder.filePath(QStringLiteral("saved.tif")).toStdString();
};

TScratch* Scratch = nullptr;

void CheckOperations(const TBitmap& source, FuzzedDataProvider& input) {
  const TMatrix<int> matrix = ConsumeTemplate(input);
  const int r1 = input.ConsumeIntegral<std::uint8_t>(), s1 = input.ConsumeIntegral<std::uint8_t>();
  const int r2 = input.ConsumeIntegral<std::uint8_t>(), s2 = input.ConsumeIntegral<std::uint8_t>();

  Expect(MakeGrayBitmap(source) == Ref::MakeGray(source), "grey conversion");
  TBitmap plot(HistogramPlotWidth, HistogramPlotHeight), expectedPlot = plot;
  DrawHistogram(source, plot);
  Ref::DrawHistogram(source, expectedPlot);
  Expect(plot == expectedPlot, "histogram plot");
  Expect(EqualizeBitmap(source) == Ref::Equalize(source), "equalisation");

  const TGrayTable table = BuildStretchTable(r1, s1, r2, s2);
  Expect(table == Ref::StretchTable(r1, s1, r2, s2), "stretch table");
  Expect(StretchBitmap(source, table) == Ref::MapThroughTable(source, table), "stretch");
  TBitmap line(StretchPlotWidth, StretchPlotHeight), expectedLine = line;
  DrawStretchLine(line, r1, s1, r2, s2, [](TBitmap&, int, int, std::string_view) {});
  Ref::DrawStretchLine(expectedLine, r1, s1, r2, s2);
  Expect(line == expectedLine, "stretch plot");

  const std::optional<TBitmap> convolved = ConvolveBitmap(source, matrix);
  const std::optional<TBitmap> expected = Ref::Convolve<__int128>(source, matrix);
  Expect(convolved.has_value() == expected.has_value() && (!convolved || *convolved == *expected),
         "weighted-average filter");
  Expect(MedianBitmap(source, matrix) == Ref::Median(source, matrix), "median filter");
}

// The EXIF and profile go into a TIFF without touching its pixels, but for the turn the EXIF
// asks for; the EXIF read back from it goes into a TIFF again unchanged.
void CheckKeptInTiff(const TBitmap& source, const TPictureInfo& info) {
  SavePicture(source, Scratch->TiffPath, {.Format = TPictureFormat::Tiff}, info);
  const TLoadedPicture saved = ReadPicture(Scratch->TiffPath);
  Expect(saved.Bitmap == Oriented(source, ExifOrientation(info.Exif)),
         "a TIFF keeps the pixels beside the EXIF");
  SavePicture(saved.Bitmap, Scratch->TiffPath, {.Format = TPictureFormat::Tiff}, saved.Info);
  Expect(ReadPicture(Scratch->TiffPath).Info.Exif == saved.Info.Exif,
         "a TIFF's EXIF goes into a TIFF unchanged");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Qt's image plugins need an application object; a core one needs no display.
  static QCoreApplication application(*argc, *argv);
  Scratch = new TScratch;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The last bytes are the operations' parameters, the rest is the picture file, so a seed is
  // a picture file with a tail of parameter bytes.
  const std::size_t parameterBytes = std::min<std::size_t>(size, 128);
  const std::vector<std::uint8_t> file(data, data + size - parameterBytes);
  FuzzedDataProvider tail(data + size - parameterBytes, parameterBytes);

  if (ftruncate(Scratch->File, 0) != 0 ||
      pwrite(Scratch->File, file.data(), file.size(), 0) != ssize_t(file.size()))
    std::abort();
  TLoadedPicture loaded;
  try {
    loaded = ReadAnyPicture(Scratch->FilePath);  // the window reads every format
  } catch (const EPictureError& error) {
    Expect(*error.what() != 0, "a load error has a message");
    return 0;
  }
  const TBitmap& source = loaded.Bitmap;
  Expect(!source.Empty(), "a loaded picture has pixels");
  if (std::int64_t(source.Width()) * source.Height() > OperationPixels) return 0;

  CheckOperations(source, tail);
  SavePicture(source, Scratch->SavedPath);
  Expect(LoadPicture(Scratch->SavedPath) == source, "a saved picture loads back unchanged");
  CheckKeptInTiff(source, loaded.Info);
  return 0;
}
