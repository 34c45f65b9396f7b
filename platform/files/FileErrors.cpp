#include "platform/files/FileErrors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

#include <sys/stat.h>

#include "imaging/ShellEscape.h"
#include "platform/files/PrintableName.h"

namespace {

struct TFaultText {
  const char* English;
  const char* Chinese;
};

// Indexed by TFileFault. %1, %2, ... are the details.
constexpr TFaultText FaultTexts[] = {
    {"no such file", "文件不存在"},
    {"no such folder", "文件夹不存在"},
    {"it is a link into a folder that does not exist", "这是一个符号链接，它指向的文件夹不存在"},
    {"it is a folder", "这是一个文件夹"},
    {"not a regular file (%1)", "不是普通文件（%1）"},
    {"the file is empty", "文件是空的"},
    {"%1", "%1"},
    {"the picture is %1 x %2 pixels, %3 GiB to decode; the limit is %4 GiB",
     "图片有 %1 x %2 像素，解码需要 %3 GiB，超过了 %4 GiB 的上限"},
    {"the GIF file has a frame of %1 x %2 pixels on a screen of %3 x %4, %5 GiB to decode; the "
     "limit is %6 GiB",
     "这个 GIF 文件在 %3 x %4 的画布上有 %1 x %2 像素的帧，解码需要 %5 GiB，超过了 %6 GiB 的上限"},
    {"the JPEG file has %1 scans; the limit is %2",
     "这个 JPEG 文件有 %1 次扫描，超过了 %2 次的上限"},
    {"the picture claims %1 x %2 pixels, more than its %3 bytes of data can hold",
     "图片声称有 %1 x %2 像素，它的 %3 字节数据装不下"},
    {"the JPEG file's %1 scans decode %2 million blocks; the limit is %3 million",
     "这个 JPEG 文件的 %1 次扫描要解码 %2 百万个块，超过了 %3 百万个的上限"},
    {"standard input is larger than %1 MB", "标准输入超过了 %1 MB"},
    {"not a picture file in a format this program reads", "不是本程序能读取的图片文件"},
    {"the picture data is damaged or truncated", "图片数据已损坏或不完整"},
    {"the file is truncated", "文件不完整"},
    {"the file changed while it was read", "读取时文件被改动了"},
    {"not enough memory for the picture", "内存不足，无法读取图片"},
    {"the picture is empty", "图片是空的"},
    {"the BMP header is damaged: it gives a size of %1 x %2 pixels",
     "BMP 文件头已损坏：其中的大小为 %1 x %2 像素"},
    {"unsupported BMP variant (%1 bits a pixel, compression %2)",
     "不支持这种 BMP 文件（每像素 %1 位，压缩方式 %2）"},
    {"unsupported BMP header of %1 bytes", "不支持 %1 字节的 BMP 文件头"},
};
static_assert(std::size(FaultTexts) == std::size_t(TFileFault::BmpHeaderSize) + 1);

const TFaultText NodeTexts[] = {
    {"a named pipe", "命名管道"},
    {"a socket", "套接字"},
    {"a device", "设备"},
};

// Every error the calls on picture files can give (open, read, mmap, write, fsync, link,
// rename, chmod, stat and readlink, on local, network and removable file systems).
const struct {
  int Errno;
  const char* Chinese;
} SystemTexts[] = {
    {EACCES, "没有访问权限"},
    {EPERM, "没有访问权限"},
    {ENOSPC, "磁盘已满"},
    {EDQUOT, "超出了磁盘配额"},
    {EROFS, "文件系统是只读的"},
    {EFBIG, "文件超过了大小上限"},
    {EIO, "读写设备出错"},
    {ENAMETOOLONG, "文件名太长"},
    {ELOOP, "符号链接太多"},
    {ENOTDIR, "路径中有一段不是文件夹"},
    {ENOENT, "文件或文件夹不存在"},
    {EEXIST, "文件已存在"},
    {EISDIR, "这是一个文件夹"},
    {EBUSY, "文件或设备正忙"},
    {ETXTBSY, "文件正在被执行，不能写入"},
    {EMFILE, "本程序打开的文件太多"},
    {ENFILE, "系统打开的文件太多"},
    {ENOMEM, "内存不足"},
    {EAGAIN, "资源暂时不可用，请稍后再试"},
    {EINTR, "操作被中断"},
    {EINVAL, "文件系统不支持这个操作"},
    {EOPNOTSUPP, "文件系统不支持这个操作"},
    {ENOSYS, "系统不支持这个操作"},
    {EXDEV, "不能跨文件系统移动文件"},
    {EMLINK, "文件的链接太多"},
    {ENOTEMPTY, "文件夹不是空的"},
    {ENXIO, "设备不存在或没有连接"},
    {ENODEV, "设备不存在"},
    {ENOMEDIUM, "设备中没有介质"},
    {EOVERFLOW, "文件太大，无法处理"},
    {ESPIPE, "不能在管道中定位"},
    {EPIPE, "管道已断开"},
    {EBADF, "文件描述符无效"},
    {EFAULT, "内存地址无效"},
    {ESTALE, "网络文件已失效，请重新打开"},
    {ENOTCONN, "文件系统的连接已断开"},
    {ECONNRESET, "网络连接被重置"},
    {ETIMEDOUT, "操作超时"},
    {EHOSTDOWN, "文件所在的主机已关闭"},
    {EHOSTUNREACH, "无法连接文件所在的主机"},
    {ENOLCK, "没有可用的文件锁"},
    {EDEADLK, "文件锁会造成死锁"},
    {EUCLEAN, "文件系统已损坏，需要修复"},
    {EBADMSG, "文件数据已损坏"},
    {ENODATA, "没有数据"},
    {ENOKEY, "缺少解密文件所需的密钥"},
    {ECANCELED, "操作被取消"},
};

// strerror's text continues our sentence: "Permission denied" becomes "permission denied".
std::string SystemEnglish(int error) {
  std::string text = std::strerror(error);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = char(text[0] - 'A' + 'a');
  return text;
}

// `text` with %1, %2, ... replaced by `values`.
std::string WithValues(std::string_view text, const std::vector<std::string>& values) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t n = i + 1 < text.size() ? std::size_t(text[i + 1] - '1') : values.size();
    if (text[i] == '%' && n < values.size()) {
      out += values[n];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// With `decimals` digits after the point; with as many as it needs when that is negative.
std::string Fixed(double value, int decimals) {
  char text[64];
  if (decimals < 0)
    std::snprintf(text, sizeof text, "%g", value);
  else
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Filled(std::string_view text, TFileFault fault, const TFaultDetails& details,
                   bool chinese) {
  const auto detail = [&details](std::size_t i) { return i < details.size() ? details[i] : 0; };
  switch (fault) {
    case TFileFault::NotRegular: {
      const TFaultText& node = NodeTexts[detail(0)];
      return WithValues(text, {chinese ? node.Chinese : node.English});
    }
    case TFileFault::System: {
      const int error = int(detail(0));
      return WithValues(text, {chinese ? SystemErrorChinese(error) : SystemEnglish(error)});
    }
    case TFileFault::TooLarge:
      return WithValues(text, {std::to_string(detail(0)), std::to_string(detail(1)),
                               Fixed(double(detail(2)) / (1 << 20), 1),  // given in KiB
                               Fixed(DecodeLimitBytes / (1 << 30), 0)});
    case TFileFault::TooLargeFrame:
      return WithValues(text, {std::to_string(detail(0)), std::to_string(detail(1)),
                               std::to_string(detail(2)), std::to_string(detail(3)),
                               Fixed(double(detail(4)) / (1 << 20), 1),  // given in KiB
                               Fixed(DecodeLimitBytes / (1 << 30), 0)});
    case TFileFault::TooManyScans:
      return WithValues(text, {std::to_string(detail(0)), std::to_string(JpegScanLimit)});
    case TFileFault::TooManyScanBlocks:
      return WithValues(text, {std::to_string(detail(0)), std::to_string(detail(1)),
                               Fixed(JpegScanBlockLimit / 1e6, -1)});
    default: {
      std::vector<std::string> values;
      for (const std::int64_t value : details) values.push_back(std::to_string(value));
      return WithValues(text, values);
    }
  }
}

}  // namespace

std::string SystemErrorChinese(int error) {
  for (const auto& entry : SystemTexts)
    if (entry.Errno == error) return entry.Chinese;
  return "系统错误，错误号 " + std::to_string(error) + "（" + SystemEnglish(error) + "）";
}

TNodeKind NodeKindOf(unsigned mode) {
  return S_ISFIFO(mode) ? TNodeKind::Pipe : S_ISSOCK(mode) ? TNodeKind::Socket : TNodeKind::Device;
}

EPictureError::EPictureError(TFileAction action, const std::string& path, TFileFault fault,
                             const TFaultDetails& details)
    : std::runtime_error(
          std::string(action == TFileAction::Open ? "Cannot open " : "Cannot save ") +
          ShellEscaped(path) + ": " +
          Filled(FaultTexts[int(fault)].English, fault, details, false)),
      FFault(fault),
      FChinese(std::string(action == TFileAction::Open ? "无法打开" : "无法保存") + "“" +
               PrintableName(path) + "”：" +
               Filled(FaultTexts[int(fault)].Chinese, fault, details, true)) {}
