#include "platform/files/DecoderSilence.h"

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

TDecoderSilence::TDecoderSilence() {
  FMessages = &FCollected;
  const std::lock_guard<std::mutex> lock(FLock);
  if (FActive++ > 0) return;
  FPrevious = qInstallMessageHandler(Collect);
  std::fflush(stderr);
  FSavedStderr = dup(STDERR_FILENO);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (FSavedStderr >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  if (null >= 0) close(null);
}

TDecoderSilence::~TDecoderSilence() {
  {
    const std::lock_guard<std::mutex> lock(FLock);
    if (--FActive == 0) {
      if (FSavedStderr >= 0) {
        dup2(FSavedStderr, STDERR_FILENO);
        close(FSavedStderr);
      }
      qInstallMessageHandler(FPrevious);
    }
  }
  FMessages = nullptr;
}

bool TDecoderSilence::ReportedTruncation() const {
  return std::any_of(FCollected.begin(), FCollected.end(), [](const QString& message) {
    return message.contains(QLatin1String("premature end"), Qt::CaseInsensitive);
  });
}

void TDecoderSilence::Collect(QtMsgType type, const QMessageLogContext& context,
                              const QString& message) {
  if (FMessages)
    FMessages->append(message);
  else
    FPrevious.load()(type, context, message);
}
