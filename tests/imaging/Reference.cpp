#include "tests/imaging/Reference.h"

#include <cstdio>
#include <cstdlib>

namespace Ref {

int GrayLevel(int red, int green, int blue) {
  return (red * 9798 + green * 19235 + blue * 3735) >> 15;
}

namespace {

// The source pixel at (x, y): red, green, blue.
int Red(const TBitmap& b, int x, int y) { return b.ScanLine(y)[3 * x + 2]; }
int Green(const TBitmap& b, int x, int y) { return b.ScanLine(y)[3 * x + 1]; }
int Blue(const TBitmap& b, int x, int y) { return b.ScanLine(y)[3 * x + 0]; }
int GrayAt(const TBitmap& b, int x, int y) {
  return GrayLevel(Red(b, x, y), Green(b, x, y), Blue(b, x, y));
}

// The packed result rows: H rows of 3W bytes, filled pixel by pixel, then turned into a bitmap.
struct TPacked {
  int W, H;
  std::vector<std::uint8_t> Buffer;
  TPacked(int w, int h) : W(w), H(h), Buffer(std::size_t(3) * w * h) {}
  void Store(int x, int y, int blue, int green, int red) {
    const std::size_t at = std::size_t(y) * 3 * W + 3 * std::size_t(x);
    Buffer[at] = std::uint8_t(blue);
    Buffer[at + 1] = std::uint8_t(green);
    Buffer[at + 2] = std::uint8_t(red);
  }
  TBitmap Result() const {
    TBitmap result(W, H);
    for (std::size_t i = 0; i < Buffer.size(); ++i) result.Bits()[i] = Buffer[i];
    return result;
  }
};

void Put(TBitmap& surface, int x, int y, int value) {
  if (x < 0 || y < 0 || x >= surface.Width() || y >= surface.Height()) return;
  for (int c = 0; c < 3; ++c) surface.ScanLine(y)[3 * x + c] = std::uint8_t(value);
}

// The border band keeps the source pixel.
void CopyPixel(TPacked& out, const TBitmap& source, int x, int y) {
  out.Store(x, y, Blue(source, x, y), Green(source, x, y), Red(source, x, y));
}

}  // namespace

TBitmap MakeGray(const TBitmap& source) {
  TPacked out(source.Width(), source.Height());
  for (int y = 0; y < source.Height(); ++y)
    for (int x = 0; x < source.Width(); ++x) {
      const int g = GrayAt(source, x, y);
      out.Store(x, y, g, g, g);
    }
  return out.Result();
}

THistogram CountGrayLevels(const TBitmap& bitmap) {
  THistogram histogram;
  for (int i = 0; i < 256; ++i) histogram.Count[i] = 0;
  histogram.Maximum = 0;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      const int g = GrayAt(bitmap, x, y);
      histogram.Count[g] += 1;
      if (histogram.Count[g] > histogram.Maximum) histogram.Maximum = histogram.Count[g];
    }
  return histogram;
}

void Line(TBitmap& surface, int x0, int y0, int x1, int y1) {
  const int ax = std::abs(x1 - x0), ay = std::abs(y1 - y0);
  const int sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1;
  const bool xMajor = ax >= ay;
  const int major = xMajor ? ax : ay, minorDelta = xMajor ? ay : ax;
  int minor = 0, error = 0;  // error = 2 * (t * minorDelta - minor * major)
  for (int t = 0; t < major; ++t) {
    if (xMajor)
      Put(surface, x0 + sx * t, y0 + sy * minor, 0);
    else
      Put(surface, x0 + sx * minor, y0 + sy * t, 0);
    error += 2 * minorDelta;
    if (error >= major) {
      ++minor;
      error -= 2 * major;
    }
  }
}

void Rectangle(TBitmap& surface, int x1, int y1, int x2, int y2) {
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x)
      Put(surface, x, y, x == x1 || x == x2 - 1 || y == y1 || y == y2 - 1 ? 0 : 255);
}

void DrawHistogram(const TBitmap& bitmap, TBitmap& plot) {
  const THistogram histogram = Ref::CountGrayLevels(bitmap);
  const int PW = plot.Width(), PH = plot.Height();
  Rectangle(plot, 0, 0, PW, PH);
  if (histogram.Maximum == 0) return;
  for (int i = 0; i < 256; ++i) {
    const int x = int((i + 0.5) * PW * (1 / 256.0));
    const float ratio = float(histogram.Count[i]) / float(histogram.Maximum);
    const int h = int(PH * double(ratio));
    for (int y = PH - h; y < PH; ++y) Put(plot, x, y, 0);  // the line (x, PH-h) -> (x, PH)
  }
}

TGrayTable EqualizeTable(const TBitmap& source) {
  const THistogram histogram = Ref::CountGrayLevels(source);
  const std::int32_t total = source.Width() * source.Height();
  float cumulative[256];
  int table[256];
  for (int i = 0; i < 256; ++i) {
    cumulative[i] = float(double(histogram.Count[i]) / total);
    if (i > 0) cumulative[i] = cumulative[i - 1] + cumulative[i];
    table[i] = int(double(cumulative[i]) * 255 + 0.5);
  }
  TGrayTable bytes{};
  for (int i = 0; i < 256; ++i) bytes[i] = std::uint8_t(table[i] & 0xFF);
  return bytes;
}

TBitmap Equalize(const TBitmap& source) {
  if (source.Width() * source.Height() == 0) return TBitmap(source.Width(), source.Height());
  return MapThroughTable(source, EqualizeTable(source));
}

TGrayTable StretchTable(int R1, int S1, int R2, int S2) {
  TGrayTable table{};
  int i = 0;
  while (i <= R1) {
    table[i] = std::uint8_t(R1 > 0 ? S1 * i / R1 : 0);
    i += 1;
  }
  while (i <= R2) {
    table[i] = std::uint8_t(S1 + (S2 - S1) * (i - R1) / (R2 - R1));
    i += 1;
  }
  while (i < 256) {
    table[i] = std::uint8_t(i == 255 ? 255 : S2 + (i - R2) * (255 - S2) / (255 - R2));
    i += 1;
  }
  return table;
}

TBitmap MapThroughTable(const TBitmap& source, const TGrayTable& table) {
  TPacked out(source.Width(), source.Height());
  for (int y = 0; y < source.Height(); ++y)
    for (int x = 0; x < source.Width(); ++x) {
      const int v = table[GrayAt(source, x, y)];
      out.Store(x, y, v, v, v);
    }
  return out.Result();
}

std::vector<TLabel> DrawStretchLine(TBitmap& plot, int R1, int S1, int R2, int S2) {
  const int LW = plot.Width(), LH = plot.Height();
  const float sx = LW * (1 / 256.0f), sy = LH * (1 / 256.0f);
  const float p1x = R1 * sx, p1y = LH - S1 * sy, p2x = R2 * sx, p2y = LH - S2 * sy;
  const int x1 = int(p1x), y1 = int(p1y), x2 = int(p2x), y2 = int(p2y);
  Rectangle(plot, 0, 0, LW, LH);
  Line(plot, 0, LH, x1, y1);
  Line(plot, x1, y1, x2, y2);
  Line(plot, x2, y2, LW, 0);
  char first[32], second[32];
  std::snprintf(first, sizeof first, "(%d,%d)", R1, S1);
  std::snprintf(second, sizeof second, "(%d,%d)", R2, S2);
  return {{x1, y1, first}, {x2, y2, second}};
}

template <class Accumulator>
std::optional<TBitmap> Convolve(const TBitmap& source, const TMatrix<int>& M) {
  const int n = M.Size(), h = n / 2, W = source.Width(), H = source.Height();
  Accumulator sum = 0;
  bool negative = false;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      sum += M.At(r, c);
      if (M.At(r, c) < 0) negative = true;
    }
  const Accumulator divisor = negative ? Accumulator(n * n) : sum;
  if (divisor == 0) return std::nullopt;
  TPacked out(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (!(h <= y && y < H - h && h <= x && x < W - h)) {
        CopyPixel(out, source, x, y);
        continue;
      }
      Accumulator red = 0, green = 0, blue = 0;
      for (int k = -h; k <= h; ++k)
        for (int l = -h; l <= h; ++l) {
          const Accumulator w = M.At(h + k, h + l);
          red += w * Red(source, x + l, y + k);
          green += w * Green(source, x + l, y + k);
          blue += w * Blue(source, x + l, y + k);
        }
      out.Store(x, y, int((blue / divisor) & 0xFF), int((green / divisor) & 0xFF),
                int((red / divisor) & 0xFF));
    }
  return out.Result();
}

template std::optional<TBitmap> Convolve<std::int32_t>(const TBitmap&, const TMatrix<int>&);
template std::optional<TBitmap> Convolve<__int128>(const TBitmap&, const TMatrix<int>&);

TBitmap Median(const TBitmap& source, const TMatrix<int>& M) {
  const int n = M.Size(), h = n / 2, W = source.Width(), H = source.Height();
  TPacked out(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (!(h <= y && y < H - h && h <= x && x < W - h)) {
        CopyPixel(out, source, x, y);
        continue;
      }
      std::uint8_t lists[3][100];  // blue, green, red
      int k = 0;
      for (int a = -h; a <= h; ++a)
        for (int b = -h; b <= h; ++b) {
          const int w = M.At(h + a, h + b);
          if (w == 0) continue;
          // The low 8 bits of the 32-bit product, formed without signed overflow.
          const std::uint32_t uw = std::uint32_t(w);
          lists[0][k] = std::uint8_t(uw * std::uint32_t(Blue(source, x + b, y + a)) & 0xFF);
          lists[1][k] = std::uint8_t(uw * std::uint32_t(Green(source, x + b, y + a)) & 0xFF);
          lists[2][k] = std::uint8_t(uw * std::uint32_t(Red(source, x + b, y + a)) & 0xFF);
          k += 1;
        }
      if (k == 0) {
        CopyPixel(out, source, x, y);
        continue;
      }
      for (auto& list : lists)
        for (int m = 0; m <= k - 2; ++m)
          for (int t = k - 1; t >= m + 1; --t)
            if (list[t] < list[t - 1]) std::swap(list[t], list[t - 1]);
      out.Store(x, y, lists[0][k / 2], lists[1][k / 2], lists[2][k / 2]);
    }
  return out.Result();
}

namespace {

// Whether picture line `line` (of `size`) is shown by scaled line `at` (of `scaled`): reduced,
// the lines from floor(at * size / scaled) up to the next scaled line's; magnified, that one.
bool Shows(int at, int line, int size, int scaled) {
  const long long first = (long long)at * size / scaled;
  if (scaled >= size) return line == first;
  return first <= line && line < (long long)(at + 1) * size / scaled;
}

}  // namespace

std::vector<std::uint32_t> ScalePart(const TBitmap& picture, const TScaledPart& part) {
  std::vector<std::uint32_t> out;
  for (int y = part.Top; y < part.Top + part.Height; ++y)
    for (int x = part.Left; x < part.Left + part.Width; ++x) {
      long long red = 0, green = 0, blue = 0, count = 0;
      for (int r = 0; r < picture.Height(); ++r) {
        if (!Shows(y, r, picture.Height(), part.ScaledHeight)) continue;
        for (int c = 0; c < picture.Width(); ++c) {
          if (!Shows(x, c, picture.Width(), part.ScaledWidth)) continue;
          red += Red(picture, c, r), green += Green(picture, c, r), blue += Blue(picture, c, r);
          ++count;
        }
      }
      const auto mean = [count](long long sum) {
        return std::uint32_t((2 * sum + count) / (2 * count));
      };
      out.push_back(0xff000000u | mean(red) << 16 | mean(green) << 8 | mean(blue));
    }
  return out;
}

}  // namespace Ref
