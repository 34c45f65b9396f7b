#include "bench/OffscreenPlatform.h"

#include <QString>
#include <QtGlobal>

namespace {

QtMessageHandler StandardMessages = nullptr;

void DropOffscreenNotices(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.startsWith(QStringLiteral("This plugin does not support"))) return;
  StandardMessages(type, context, text);
}

}  // namespace

void UseOffscreenPlatform() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  StandardMessages = qInstallMessageHandler(DropOffscreenNotices);
}
