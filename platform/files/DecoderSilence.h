// Keeps the decoders' own output off stderr while Qt reads a picture: Qt's image-io warnings
// go to a message handler of ours, and libpng's default error handler, which Qt leaves in
// place, writes "libpng error: ..." straight to file descriptor 2, so that points at
// /dev/null meanwhile. The user gets one line from us instead. Both are the whole process's,
// so decodes on several threads share one silence: the first in turns it on, the last out off.
#pragma once

#include <atomic>
#include <mutex>

#include <QStringList>

class TDecoderSilence {
public:
  TDecoderSilence();
  ~TDecoderSilence();
  TDecoderSilence(const TDecoderSilence&) = delete;
  TDecoderSilence& operator=(const TDecoderSilence&) = delete;

  // libjpeg decodes a truncated file with a grey bottom part and only warns about it.
  bool ReportedTruncation() const;

private:
  // The handler is the whole program's, and the window goes on while a worker thread decodes:
  // only the decoding thread's messages are the decoder's, the others pass on as before.
  static void Collect(QtMsgType type, const QMessageLogContext& context, const QString& message);

  static inline thread_local QStringList* FMessages = nullptr;
  static inline std::atomic<QtMessageHandler> FPrevious = nullptr;
  static inline std::mutex FLock;
  static inline int FActive = 0;  // silences alive
  static inline int FSavedStderr = -1;
  QStringList FCollected;
};
