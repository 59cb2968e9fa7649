// kelvo-rvsd: the reference RVS streaming server, serving media files on demand and as live channels.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "headend/rvsd/MediaSource.h"
#include "headend/rvsd/RvsListener.h"
#include "headend/rvsd/RvsSession.h"
#include "headend/rvsd/ServerOptions.h"
#include "headend/rvsd/TitleCatalogue.h"

using namespace kelvo::rvsd;

namespace {

// Prints the message after the program name and gives exit status 1, used for every start-up
// failure once the options are parsed.
int fail(const std::string& message) {
  std::fprintf(stderr, "kelvo-rvsd: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  ServerOptions options;
  std::string error;
  if (!parseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    if (!error.empty()) std::fprintf(stderr, "kelvo-rvsd: %s\n", error.c_str());
    std::fputs(usageText(), error.empty() ? stdout : stderr);
    // Exit status 0 after help, 2 for a bad command line.
    return error.empty() ? 0 : 2;
  }
  av_log_set_level(AV_LOG_ERROR);

  struct stat root {};
  // The root and each live file are checked before listening, so a bad setup stops start-up
  // instead of failing each viewer later.
  if (::stat(options.root.c_str(), &root) != 0) return fail("root folder '" + options.root + "' does not exist");
  if (!S_ISDIR(root.st_mode)) return fail("root '" + options.root + "' is not a folder");
  if (::access(options.root.c_str(), R_OK | X_OK) != 0) return fail("root folder '" + options.root + "' is not readable");
  for (const auto& [name, file] : options.live) {
    if (::access(file.c_str(), R_OK) != 0) return fail("cannot read '" + file + "' for live channel " + name);
    // Opening each live file once here turns a file MediaSource cannot serve into a start-up
    // error; the result is only tested.
    if (!MediaSource::open(file, error)) return fail("cannot serve '" + file + "' for live channel " + name + ": " + error);
  }

  ::signal(SIGPIPE, SIG_IGN);
  RvsListener listener;
  if (!listener.listen(options.bind, options.port, error)) return fail(error);
  // Printed and flushed at once so a process reading stdout learns the address, including the port
  // picked when --port is 0.
  std::printf("kelvo-rvsd listening on %s\n", listener.boundAddress().c_str());
  std::fflush(stdout);

  // Shared by every connection and never changed after start-up.
  static const TitleCatalogue catalogue(options.root, options.live);
  for (;;) {
    std::string peer;
    const int fd = listener.accept(peer);
    if (fd < 0) return fail("accepting connections failed");
    // One thread per viewer: a slow, silent or broken client holds up nobody else.
    std::thread([fd, peer, rate = options.rateKbps] {
      // The catalogue is a static local, so the detached thread reaches it without capturing it
      // and it lives as long as the process.
      RvsSession session(fd, peer, catalogue, rate);
      session.run();
    }).detach();
  }
}
