#include "platform/services/Guard.h"

#include <new>
#include <stdexcept>
#include <system_error>

#include "platform/files/FileErrors.h"
#include "platform/services/Dialogs.h"
#include "platform/services/StrToInt.h"

namespace {

// The window speaks Chinese: an exception of ours says it in Chinese, a library's gets a
// Chinese sentence with its own English text after it in brackets.
QString ChineseText() {
  try {
    throw;
  } catch (const EPictureError& e) {
    return QString::fromStdString(e.Chinese());  // what() is for the batch tool
  } catch (const EConvertError& e) {
    return QString::fromUtf8(e.what());
  } catch (const std::bad_alloc&) {
    return QStringLiteral("内存不足，操作没有完成");
  } catch (const std::system_error& e) {
    if (e.code().category() == std::generic_category() ||
        e.code().category() == std::system_category())
      return QStringLiteral("操作没有完成：%1")
          .arg(QString::fromStdString(SystemErrorChinese(e.code().value())));
    return QStringLiteral("操作没有完成（%1）").arg(QString::fromUtf8(e.what()));
  } catch (const std::exception& e) {
    return QStringLiteral("程序出错，操作没有完成（%1）").arg(QString::fromUtf8(e.what()));
  } catch (...) {
    return QStringLiteral("程序出错，操作没有完成");
  }
}

}  // namespace

void ShowCurrentException() noexcept {
  try {
    Dialogs().ShowError(ChineseText());
  } catch (...) {
    // The error display itself failed; there is nobody left to tell.
  }
}
