// Keeps the decoders' own output off stderr while Qt reads a picture (the formats only its
// readers cover, QtReaders.h): Qt's image-io warnings go to a message handler of ours, and
// what a plugin's library writes straight to file descriptor 2 (an ICO's PNG through
// libpng's default error handler) goes to /dev/null meanwhile. The user gets one line from us
// instead. Both are the whole process's, so decodes on several threads share one silence: the first
// in turns it on, the last out off.
#pragma once

#include <atomic>
#include <mutex>

#include <QtGlobal>

class TDecoderSilence {
public:
  TDecoderSilence();
  ~TDecoderSilence();
  TDecoderSilence(const TDecoderSilence&) = delete;
  TDecoderSilence& operator=(const TDecoderSilence&) = delete;

private:
  // The handler is the whole program's, and the window goes on while a worker thread decodes:
  // only the decoding thread's messages are the decoder's, the others pass on as before.
  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

  static inline thread_local bool FDecoding = false;
  static inline std::atomic<QtMessageHandler> FPrevious = nullptr;
  static inline std::mutex FLock;
  static inline int FActive = 0;  // silences alive
  static inline int FSavedStderr = -1;
};
