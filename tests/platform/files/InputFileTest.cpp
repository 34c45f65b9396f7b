// Reading a picture file that is not what it was: a named pipe, socket, device or folder in its
// place, and a file another program shortens or grows while it is read.
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/files/InputFile.h"
#include "platform/files/PictureFile.h"
#include "tests/imaging/Fixtures.h"
#include "tests/platform/files/TestFiles.h"

namespace {

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// A named pipe with no writer blocks a plain open() for ever: the load must not open it. Should
// it block all the same, the test opens the writing end to free it, and fails.
TEST(InputFile, RefusesWhatIsNotARegularFileWithoutOpeningIt) {
  QTemporaryDir dir;
  const std::string fifo = dir.filePath(QStringLiteral("f.bmp")).toStdString();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::string socketPath = dir.filePath(QStringLiteral("s.png")).toStdString();
  const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const std::string link = dir.filePath(QStringLiteral("link.bmp")).toStdString();
  ASSERT_EQ(symlink(fifo.c_str(), link.c_str()), 0);

  const struct {
    std::string Path, Reason;
  } cases[] = {
      {fifo, "not a regular file (a named pipe)"},
      {link, "not a regular file (a named pipe)"},  // symlinks are followed
      {socketPath, "not a regular file (a socket)"},
      {"/dev/zero", "not a regular file (a device)"},
      {"/dev/urandom", "not a regular file (a device)"},
      {dir.path().toStdString(), "it is a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    auto load = std::async(std::launch::async, [&] { return LoadError(c.Path); });
    if (load.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << "the load blocked";
      close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    }
    EXPECT_EQ(load.get(), "Cannot open " + Quoted(c.Path) + ": " + c.Reason);
  }
  close(listening);
}

// A file shortened after its size was taken: the read comes up short, and says so.
TEST(InputFile, AFileShortenedOrTouchedAfterOpeningChangedWhileItWasRead) {
  QTemporaryDir dir;
  const std::string path = dir.filePath(QStringLiteral("p.bmp")).toStdString();
  WriteFileBytes(path, TBytes(1000, 7));
  const std::string changed =
      "Cannot open " + Quoted(path) + ": the file changed while it was read";

  TInputFile file(path);
  std::uint8_t buffer[100];
  ASSERT_NO_THROW(file.ReadAt(900, buffer));
  ASSERT_NO_THROW(file.CheckUnchanged());
  ASSERT_EQ(truncate(path.c_str(), 950), 0);
  try {
    file.ReadAt(900, buffer);
    ADD_FAILURE() << "a short read passed";
  } catch (const EPictureError& error) {
    EXPECT_EQ(error.what(), changed);
  }
  try {
    file.CheckUnchanged();
    ADD_FAILURE() << "a shorter file passed";
  } catch (const EPictureError& error) {
    EXPECT_EQ(error.what(), changed);
  }
}

// Another program shortens and restores a large BMP again and again while it is loaded. With
// the file read through a memory map, the pages past the short end faulted (SIGBUS); now every
// load gives the picture or a clear error.
TEST(InputFile, LoadingAFileThatIsTruncatedMeanwhileNeverCrashes) {
  QTemporaryDir dir;
  const std::string path = dir.filePath(QStringLiteral("big.bmp")).toStdString();
  const TBitmap picture = RandomBitmap(1500, 1000, 3);
  SavePicture(picture, path);
  const off_t fullSize = off_t(ReadFileBytes(path).size());

  std::atomic<bool> done = false;
  std::thread shortener([&] {
    const int descriptor = open(path.c_str(), O_WRONLY);
    while (!done) {
      ftruncate(descriptor, 4000);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
      ftruncate(descriptor, fullSize);  // the lost part reads back as zeros
      std::this_thread::sleep_for(std::chrono::microseconds(700));
    }
    close(descriptor);
  });
  const std::string start = "Cannot open " + Quoted(path) + ": ";
  int changed = 0;
  // Enough loads that one lands in a short spell even on a loaded machine.
  for (int i = 0; i < 2000 && changed < 3; ++i) {
    try {
      const TBitmap loaded = LoadPicture(path);
      EXPECT_EQ(loaded.Width(), picture.Width());
    } catch (const EPictureError& error) {
      const std::string message = error.what();
      EXPECT_TRUE(message == start + "the file changed while it was read" ||
                  message == start + "the file is truncated")
          << message;
      changed += message == start + "the file changed while it was read";
    }
  }
  done = true;
  shortener.join();
  EXPECT_GT(changed, 0);
}

}  // namespace
