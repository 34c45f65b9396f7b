#include "platform/files/DecoderSilence.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

TDecoderSilence::TDecoderSilence() {
  FDecoding = true;
  const std::lock_guard<std::mutex> lock(FLock);
  if (FActive++ > 0) return;
  FPrevious = qInstallMessageHandler(Handle);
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
  FDecoding = false;
}

void TDecoderSilence::Handle(QtMsgType type, const QMessageLogContext& context,
                             const QString& message) {
  if (!FDecoding) FPrevious.load()(type, context, message);
}
