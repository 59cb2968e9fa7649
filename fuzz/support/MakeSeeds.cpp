// Writes the fuzz targets' seed corpora from the project's own fixtures: the headend's test
// configurations give the documents it serves (movie lists, stream feeds, version documents) and the
// stream addresses in them, the wire format's own writer gives the RVS streams, and the rest are the
// lines and notices the programs exchange.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "headend/auth/MovieList.h"
#include "headend/config/HeadendConfig.h"
#include "headend/web/Feeds.h"
#include "headend/web/StreamCipher.h"
#include "headend/web/VersionDocument.h"
#include "rvs/RVSAInfoPacket.h"
#include "rvs/RVSOInfoPacket.h"
#include "rvs/RVSPacket.h"
#include "rvs/RVSVInfoPacket.h"
#include "winmsg/Endpoint.h"
#include "winmsg/Messages.h"
#include "winmsg/ViewerContract.h"

namespace fs = std::filesystem;
using namespace ServerCore;
using namespace ServerCore::RVSInfoPackets;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each add writes one binary file at root/target/name, creating folders as needed; a file of the
// same name is replaced, and a failed write throws runtime_error, which main turns into exit
// status 1.
class SeedWriter {
 public:
  explicit SeedWriter(fs::path root) : root_(std::move(root)) {}
  // Files are named by target and number, so a second run writes the same corpus again.
  void add(const std::string& target, const std::string& name, const Bytes& bytes) {
    const fs::path folder = root_ / target;
    // Existing folders are accepted; a folder that cannot be created throws filesystem_error, also
    // a std::exception that main catches.
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that failed to open leaves the stream failed and the write does nothing, so this one
    // check covers both an unopened file and a short write.
    if (!out) throw std::runtime_error("cannot write " + (folder / name).string());
    // Counted only after the check passes, so written() matches the files actually produced.
    ++written_;
  }
  // The characters are copied as bytes with no terminator, so "ab" becomes a two-byte seed.
  void add(const std::string& target, const std::string& name, const std::string& text) {
    add(target, name, Bytes(text.begin(), text.end()));
  }
  int written() const { return written_; }

 private:
  fs::path root_;
  int written_ = 0;
};

// Serialises the packet into an in-memory sink and returns the collected bytes, so every RVS seed
// is exactly what the packet writer emits.
Bytes written(RVSPacket& packet) {
  RVSBufferSink sink;
  packet.write(sink);
  return sink.bytes();
}

// Wraps one command in a packet, giving the outer packet and the command the same sequence number;
// the callback appends the command's values in order, e.g. kOpen with the single text
// "/channel_18".
Bytes command(int sequence, int code, const std::function<void(RVSValueList&)>& values) {
  RVSPacket packet;
  packet.setSequence(sequence);
  auto c = std::make_unique<RVSPacketC>();
  c->setSequence(sequence);
  c->setCode(code);
  values(c->values());
  // The packet takes ownership of the command, so c must not be used after this.
  packet.setCommand(std::move(c));
  return written(packet);
}

// What the server sends first: programme, video and audio information.
Bytes streamInformation(double duration) {
  // An information packet with programme, video and audio parts; the large seed passes a duration
  // of -1.0 for its live programme.
  RVSPacket packet;
  auto info = std::make_unique<RVSPacketO>();
  auto programme = std::make_unique<RVSOInfoPacket>();
  programme->setDuration(duration);
  info->setProgramme(std::move(programme));
  auto video = std::make_unique<RVSVInfoPacket>();
  video->setTimeBase(1, 90000);
  video->setIntegers(1280, 720);
  video->setDecoderTimeBase(1, 25);
  video->setRational5(1, 1);
  video->setBitsPerSample(8);
  video->setBFrameDelay(2);
  // The bytes are passed as an opaque configuration blob together with their size.
  const std::uint8_t config[] = {0, 0, 0, 1, 0x67, 0x42, 0, 0x1e, 0, 0, 0, 1, 0x68, 0xce, 0x3c, 0x80};
  video->setConfig(config, sizeof config);
  info->setVideo(std::move(video));
  auto audio = std::make_unique<RVSAInfoPacket>(true);
  audio->setTimeBase(1, 48000);
  audio->setSampleRate(48000);
  audio->setBitsPerSample(16);
  const std::uint8_t audioConfig[] = {0x11, 0x90};
  audio->setConfig(audioConfig, sizeof audioConfig);
  info->setAudio(std::move(audio));
  packet.setInfo(std::move(info));
  return written(packet);
}

// One video or audio unit of length bytes at the given timestamp, chosen by the video flag.
Bytes mediaUnit(bool video, std::uint32_t timestamp, int length) {
  RVSPacket packet;
  auto unit = std::make_unique<RVSPacketBaseMultimedia>();
  Bytes payload(static_cast<std::size_t>(length));
  // i * 31 cut to a byte gives a varying payload: 0, 31, 62, ..., 248, then 279 wraps to 23 at
  // byte 9.
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 31);
  unit->setPayload(payload.data(), length);
  unit->setTimestamp(timestamp);
  if (video) {
    packet.setVideo(std::move(unit));
  } else {
    packet.setAudio(std::move(unit));
  }
  return written(packet);
}

// An information packet whose only content is the end-of-stream flag.
Bytes endOfStream() {
  RVSPacket packet;
  auto info = std::make_unique<RVSPacketO>();
  info->setEndOfStream(true);
  packet.setInfo(std::move(info));
  return written(packet);
}

// Concatenates the parts in list order; an empty list gives an empty result.
Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Targets that cut their input into pieces take the piece size from the first byte.
Bytes withPieceByte(std::uint8_t piece, const Bytes& bytes) { return join({{piece}, bytes}); }
// The piece size follows the first byte modulo 64 plus one: 63 gives 64-byte pieces, 2 gives
// 3-byte pieces, 5 gives 6-byte pieces.
Bytes withPieceByte(std::uint8_t piece, const std::string& text) { return withPieceByte(piece, Bytes(text.begin(), text.end())); }

// The same command and stream bytes go to three targets: rvs_packet gets a leading piece byte,
// while rvs_receiver and rvsd_session get the bare wire bytes.
void rvsSeeds(SeedWriter& out) {
  // Sequence numbers 1 to 5 rise in the order the commands are later joined.
  const Bytes open = command(1, RVSPacketC::kOpen, [](RVSValueList& v) { v.addText("/channel_18"); });
  const Bytes openAt = command(2, RVSPacketC::kOpen, [](RVSValueList& v) {
    v.addText("/clip_small");
    v.addDouble(2.5);
  });
  const Bytes seek = command(3, RVSPacketC::kSeek, [](RVSValueList& v) { v.addDouble(4.0); });
  const Bytes forward = command(4, RVSPacketC::kFastForward, [](RVSValueList& v) {
    v.addByte16(8);
    v.addDouble(1.0);
  });
  const Bytes rewind = command(5, RVSPacketC::kRewind, [](RVSValueList& v) {
    v.addByte16(4);
    v.addDouble(6.0);
  });
  // Programme information for 3600 seconds, a 300-byte video unit and a 40-byte audio unit at time
  // 0, a 120-byte video unit at 3600, then the end of the stream.
  const Bytes stream = join({streamInformation(3600.0), mediaUnit(true, 0, 300), mediaUnit(false, 0, 40),
                             mediaUnit(true, 3600, 120), endOfStream()});
  // Units crossing the receiver's 8 KiB reads, and a live programme.
  const Bytes large = join({streamInformation(-1.0), mediaUnit(true, 0, 9000), mediaUnit(false, 10, 500),
                            mediaUnit(true, 3600, 7000), endOfStream()});

  // Piece byte 63 delivers the five commands in 64-byte pieces.
  out.add("rvs_packet", "commands", withPieceByte(63, join({open, openAt, seek, forward, rewind})));
  out.add("rvs_packet", "stream", withPieceByte(63, stream));
  // Same stream as above, but piece byte 2 gives the 3-byte pieces the name promises.
  out.add("rvs_packet", "stream-in-3-byte-pieces", withPieceByte(2, stream));
  out.add("rvs_receiver", "stream", stream);
  out.add("rvs_receiver", "live-large-units", large);
  out.add("rvsd_session", "open", open);
  out.add("rvsd_session", "open-at-then-trick-play", join({openAt, seek, forward, rewind}));
  // A third open with its own path, again at sequence 1 since it starts a fresh session.
  out.add("rvsd_session", "open-live", command(1, RVSPacketC::kOpen, [](RVSValueList& v) { v.addText("/live"); }));
}

// For each test configuration, every user yields a movie list and a sign-in form, every item
// yields stream addresses and, if it has streams, a feed and a channel form, and each file yields
// a version document; the raw configuration files and a hand-built version document follow.
void headendSeeds(SeedWriter& out, const fs::path& source) {
  // Fixed loopback addresses fed to every builder below; rvsServer is also the first base for the
  // stream addresses.
  const headend::ServiceAddresses addresses{"http://127.0.0.1:8081/", "rvs://127.0.0.1:7139/"};
  int feeds = 0;
  int lists = 0;
  int streamAddresses = 0;
  for (const char* file : {"tests/data/headend/test.conf", "tests/data/feed/feed.conf"}) {
    const headend::HeadendConfig config = headend::loadConfig(source / file);
    for (const headend::UserSpec& user : config.users) {
      headend::Account account;
      account.provider = user.provider;
      account.user = user.id;
      account.enabled = user.enabled;
      // "0" stays when no provider matches the user's provider; with several matches, the last one
      // wins.
      account.secureToken = "0";
      for (const headend::ProviderSpec& p : config.providers) {
        if (p.name == user.provider) account.secureToken = p.secureToken;
      }
      // The counters run across both files, so file names stay unique between them.
      ++lists;
      // The piece byte is lists * 17 cut to a byte: list 1 gets 17, giving 18-byte pieces; list 16
      // gets 272, cut to 16, giving 17-byte pieces.
      out.add("movie_list", "list-" + std::to_string(lists),
              withPieceByte(static_cast<std::uint8_t>(lists * 17), headend::buildMovieList(account, addresses, "guide")));
      // Every field is URL-encoded, so ids or passwords holding '&' or '=' stay one field each.
      out.add("headend_form", "sign-in-" + std::to_string(lists),
              "ispID=" + headend::urlEncode(user.provider) + "&username=" + headend::urlEncode(user.id) +
                  "&password=" + headend::urlEncode(user.password) + "&medialibraryid=vod-1&charge=2");
    }
    for (const headend::ItemSpec& item : config.items) {
      // The guide's stream addresses, each with another size of the target's small fields.
      for (const std::string& base : {addresses.rvsServer, std::string("rvs://[::1]:7139/")}) {
        for (const headend::StreamSpec& stream : item.streams) {
          ++streamAddresses;
          // The running count both names the file and, cut to a byte, becomes the piece byte, so
          // the third address starts with byte 3.
          out.add("viewer_address", "guide-" + std::to_string(streamAddresses),
                  withPieceByte(static_cast<std::uint8_t>(streamAddresses), headend::rvsAddress(base, stream.path)));
        }
      }
      // Items without streams still gave their (zero) addresses above, but get no feed and no
      // channel form.
      if (item.streams.empty()) continue;
      // Same lookup as for users: "0" unless a provider of the item's name exists, the last match
      // winning.
      std::string token = "0";
      for (const headend::ProviderSpec& p : config.providers) {
        if (p.name == item.provider) token = p.secureToken;
      }
      headend::FeedContext context;
      context.rvsBase = addresses.rvsServer;
      // Encryption is on exactly when the token is not "0", which includes a provider that holds a
      // real token.
      context.encryptServers = token != "0";
      context.keyText = headend::addressKeyText(config.addressPassphrase, token);
      // The pre-increment numbers stored items from 1 and also names the feed file.
      const std::string feed = headend::streamFeed(headend::StoredItem{++feeds, item}, context, "1");
      // The target's first byte says whether the session holds the secure token.
      out.add("guide_feed", "feed-" + std::to_string(feeds), withPieceByte(context.encryptServers ? 1 : 0, feed));
      out.add("headend_form", "channel-" + std::to_string(feeds),
              "userID=" + headend::urlEncode(item.provider) + "&sID=u%2B1&filter=true&channelid=" +
                  headend::urlEncode(item.id));
    }
    // Named by file stem, "test" and "feed", so the two files' documents do not overwrite each
    // other.
    out.add("version_document", fs::path(file).stem().string(),
            headend::versionDocument(config.version, "1.0.0"));
  }
  // The configuration files themselves, the demo's among them.
  for (const char* file : {"tests/data/headend/test.conf", "tests/data/feed/feed.conf", "headend/demo.conf"}) {
    // Reads the whole file as bytes.
    std::ifstream in(source / file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A failed open sets failbit, so a missing configuration stops the run here rather than
    // writing an empty seed.
    if (!in.eof() && in.fail()) throw std::runtime_error("cannot read " + (source / file).string());
    // Named by parent folder and stem: "headend-test", "feed-feed" and "headend-demo".
    out.add("headend_config", fs::path(file).parent_path().filename().string() + "-" + fs::path(file).stem().string(), text);
  }
  // A required update with a download address and notes holding a newline, which the
  // configurations do not supply.
  headend::VersionSpec required;
  required.latest = "9.1";
  required.required = true;
  required.downloadUrl = "http://127.0.0.1/kelvo.deb";
  required.notes = "Line one\nLine two";
  out.add("version_document", "version-required", headend::versionDocument(required, "1.0"));
}

void textSeeds(SeedWriter& out, const fs::path& source) {
  // FTP control connections as a server answers a download: greeting, login, SIZE, PASV, transfer.
  out.add("ftp_replies", "download", withPieceByte(5,
      std::string("220-Welcome\r\n220-to the delivery server\r\n220 Ready\r\n331 Password required\r\n"
                  "230 Logged in\r\n200 Type set to I\r\n213 1048576\r\n"
                  "227 Entering Passive Mode (127,0,0,1,195,80)\r\n350 Restarting at 4096\r\n"
                  "150 Opening data connection\r\n226 Transfer complete\r\n221 Goodbye\r\n")));
  // Piece byte 63 gives 64-byte pieces; these replies end lines with a bare newline and include a
  // SIZE reply with padded spaces and a passive-mode reply with five numbers.
  out.add("ftp_replies", "refusals", withPieceByte(63,
      std::string("220 Ready\n530 Login incorrect.\n550 No such file\n421 Timeout\n213  42 \n227 (1,2,3,4,5)\n")));

  // A standing-by viewer's arguments, as the shell writes them.
  out.add("standby_input", "arguments", std::string("rvs://127.0.0.1:7139/channel_18\n12\n34\n0\n\n"));
  // A bracketed IPv6 address and a filled fifth line, where the first seed leaves it empty.
  out.add("standby_input", "on-demand", std::string("rvs://[::1]:7139/movie_1\n5\n6\n120\nsdl\n\n"));

  // zelto.ini as the demo writes it, the cookie file and player.ini.
  out.add("settings_ini", "zelto",
          std::string("ZeltoAuthServer.URL=127.0.0.1:8080\r\nZeltoPlayer.path=/tmp/cache/\r\n"
                      "ZeltoPlayer.deliveryServer=127.0.0.1\r\nZeltoPlayer.deliveryPort=2121\r\n"
                      "ZeltoPlayer.deliveryAccount=kelvo\r\nZeltoPlayer.deliveryPassword=kelvo\r\n"
                      "ZeltoPlayer.playPauseMappedKey=80.5\r\nZeltoplayer.language=kr\r\n"));
  // The cookie file carries a section header and a quoted value, unlike zelto.ini.
  out.add("settings_ini", "cookie", std::string("[KELVO-PLAYER]\nUSER LOGIN = \"alice\"\nDISTRIBUTOR=acme\n"));
  out.add("settings_ini", "player",
          std::string("[Volume]\nlevel=40\nmuted=false\n[Playback]\nbitrateBackUp=true\ntimeshift=true\n"
                      "timeshiftSeconds=600\ntimeshiftMegabytes=512\ntimeshiftMemoryMegabytes=0\n"));

  // Every message the shell posts to the viewer, then the ones the viewer posts back.
  Bytes messages;
  // Each message is written as a length byte equal to kWireSize, followed by the encoded datagram.
  auto post = [&messages](winmsg::MessageId id, std::int64_t w, std::int64_t l) {
    unsigned char wire[winmsg::kWireSize];
    winmsg::encode({id, w, l}, wire);
    messages.push_back(winmsg::kWireSize);  // the target's length byte before each datagram
    messages.insert(messages.end(), wire, wire + winmsg::kWireSize);
  };
  post(winmsg::WM_VIEWER_SEEK, 120, 0);
  post(winmsg::WM_VIEWER_FAST_FORWARD, 0, 0);
  post(winmsg::WM_VIEWER_REWIND, 0, 0);
  post(winmsg::WM_VIEWER_PLAY, 0, 0);
  // The volume's lParam combines two flags with a bitwise or.
  post(winmsg::WM_VIEWER_VOLUME, 55, winmsg::kVolumeMuted | winmsg::kVolumeShow);
  post(winmsg::WM_VIEWER_CHANNEL_DIGITS, 7, 2);
  post(winmsg::WM_VIEWER_STATISTICS, 1, 0);
  post(winmsg::WM_VIEWER_PAUSE, 0, 0);
  post(winmsg::WM_VIEWER_TIMESHIFT_STEP, -10, 0);
  post(winmsg::WM_VIEWER_LIVE, 0, 0);
  // Recording is turned on with a value, then off, so both states are in the seed.
  post(winmsg::WM_VIEWER_RECORD, 1, 42);
  post(winmsg::WM_VIEWER_RECORD, 0, 0);
  post(winmsg::WM_KEYUP, winmsg::VK_F, 0);
  post(winmsg::WM_VIEWER_DURATION, 3600, 0);
  post(winmsg::WM_CLOSE, 0, 0);
  // A seek placed after WM_CLOSE keeps input arriving after a close.
  post(winmsg::WM_VIEWER_SEEK, 1, 0);
  out.add("winmsg_commands", "every-command", messages);
  // A short, an empty and a long datagram around a message: only the message is read.
  out.add("winmsg_commands", "odd-sizes",
          join({{23}, Bytes(23, 0x07), {0}, Bytes(messages.begin(), messages.begin() + 25), {25}, Bytes(25, 0x10)}));

  // The stream addresses the openssl command line encrypted for the feed tests, as feed documents.
  std::ifstream ciphers(source / "tests/data/feed/address-cipher.txt");
  std::string line;
  int n = 0;
  // A missing cipher file makes getline fail at once: no cipher seeds and no error, unlike the
  // configurations.
  while (std::getline(ciphers, line)) {
    // Blank lines and lines starting with '#' are skipped.
    if (line.empty() || line[0] == '#') continue;
    // Takes the text after the last tab; a line with no tab gives npos, and npos + 1 wraps to 0,
    // so the whole line is used.
    const std::string cipher = line.substr(line.rfind('\t') + 1);
    // First byte 0: these feeds are read as a session without the secure token, the same address
    // filling both URL fields.
    out.add("guide_feed", "cipher-" + std::to_string(++n),
            withPieceByte(0, "<feed><rvsServers><server><rvsUrl>" + cipher +
                                 "</rvsUrl><bitrate value=\"800\">800</bitrate></server></rvsServers>"
                                 "<commercialRvsUrl>" + cipher + "</commercialRvsUrl></feed>"));
  }
}

// The address forms the parser's tests use, bracketed hosts, cut fields and refusals among them.
void addressSeeds(SeedWriter& out) {
  // n is raised before use, so the first four addresses get sizes[1] = 0, sizes[2] = 1, sizes[3] =
  // 16 and sizes[0] = 10, and the cycle repeats over all fourteen.
  int n = 0;
  for (const char* address : {"rvs://media.example:7139/live/one", "rvs://[::1]:7139/x", "rvs://[fe80::2]/x",
                              "rvs://[::1]", "rvs://[::1]x/y", "rvs://host:/x", "rvs://host:12ab/x",
                              "rvs://host:99999999999999999999/x", "rvs://host:80", "rvs:/host", "rvs:", "rvsho",
                              "abcdefghijkl://h/p", "rvs://h:1/a:b/[c]"}) {
    // The first byte sizes the small fields: 10 is the viewer's scheme field, 0 and 1 the edges.
    const std::uint8_t sizes[] = {10, 0, 1, 16};
    ++n;
    out.add("viewer_address", "test-" + std::to_string(n), withPieceByte(sizes[n % 4], std::string(address)));
  }
}

// A playback session as the notices target reads it: a set-up byte, then steps, each a step byte and
// its operands. The numbers below are the target's own encoding.
class NoticeScript {
 public:
  // The set-up byte is always the first byte; the steps are appended after it in call order.
  explicit NoticeScript(std::uint8_t setup) : bytes_{setup} {}
  // Step bytes: verbs by their number, and any byte from kNotice up a notice.
  enum Verb : std::uint8_t {
    // These are the step numbers; kNotice is followed by an index into notice()'s table, not by
    // the message id.
    kPlay = 0, kPause = 2, kResume = 3, kStop = 6, kStep = 8, kBackToLive = 10, kRecord = 12, kViewerEnds = 23,
    kTurn = 25, kAdvertisementTimer = 26, kClosePopups = 27, kNotice = 30
  };
  NoticeScript& verb(Verb v) {
    bytes_.push_back(v);
    return *this;
  }
  // A programme: bit 0 a live channel, bits 1-2 the servers (1 to 3), 3 adaptive, 4 looping, 5 advertisements,
  // 6 a pre-roll; never resumed at a position.
  NoticeScript& play(std::uint8_t programme) {
    // The trailing 0 is the resume operand, always zero here.
    bytes_.insert(bytes_.end(), {kPlay, programme, 0});
    return *this;
  }
  // The step's seconds are written in value()'s variable-length form.
  NoticeScript& step(std::int64_t seconds) {
    bytes_.push_back(kStep);
    value(seconds);
    return *this;
  }
  // Writes kNotice, the id's position in kOrder, then w and l; e.g. WM_VIEWER_DURATION with 1800
  // is 30, 2, 0x40, 0x08, 0x07 (1800 is 0x708), then 8 for l = 0.
  NoticeScript& notice(winmsg::MessageId id, std::int64_t w = 0, std::int64_t l = 0) {
    static const winmsg::MessageId kOrder[] = {
        winmsg::WM_VIEWER_STARTED,  winmsg::WM_VIEWER_ACTIVE,          winmsg::WM_VIEWER_DURATION,
        winmsg::WM_VIEWER_POSITION, winmsg::WM_VIEWER_FINISHED,        winmsg::WM_VIEWER_STREAM_ENDED,
        winmsg::WM_VIEWER_BANDWIDTH, winmsg::WM_VIEWER_TIMESHIFT,      winmsg::WM_VIEWER_TIMESHIFT_CLOCK,
        winmsg::WM_VIEWER_TIMESHIFT_MEMORY_ONLY, winmsg::WM_VIEWER_RECORDING};
    std::uint8_t which = 0;
    while (kOrder[which] != id) ++which;
    bytes_.insert(bytes_.end(), {kNotice, which});
    value(w);
    value(l);
    return *this;
  }
  // The viewer announces its message window.
  NoticeScript& started() {
    // Index 0 is WM_VIEWER_STARTED; 0xc0 is a lead byte that value() never writes, and the 8 is
    // lParam 0 in value()'s one-byte form (0 + 8).
    bytes_.insert(bytes_.end(), {kNotice, 0, 0xc0, 8});  // wParam: the window token, lParam: 0
    return *this;
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  // Three forms: -8 to 55 as one byte v + 8 (30 becomes 38); 56 to 65535 as 0x40 and two bytes,
  // low byte first (60000 gives 0x40, 0x60, 0xEA); anything else as 0x80 and eight bytes.
  void value(std::int64_t v) {
    if (v >= -8 && v < 56) {
      bytes_.push_back(static_cast<std::uint8_t>(v + 8));
    } else if (v >= 0 && v < 65536) {
      bytes_.insert(bytes_.end(), {0x40, static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
    } else {
      bytes_.push_back(0x80);
      // Eight bytes, low byte first, of the two's-complement value: step(-10) writes 0xf6 followed
      // by seven 0xff.
      for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
    }
  }
  Bytes bytes_;
};

// Programme bits follow play()'s layout: 0 is a title, 1 a live channel, 4 | 8 an adaptive title,
// 32 | 64 advertisements with a pre-roll, 1 | 16 a looping channel.
void noticeSeeds(SeedWriter& out) {
  // RecordingState values travel as the notice's wParam.
  const auto recording = [](winmsg::RecordingState s) { return static_cast<std::int64_t>(s); };
  out.add("viewer_notices", "title-paused-and-finished",
          NoticeScript(0).play(0).started().notice(winmsg::WM_VIEWER_ACTIVE, 1)
              .notice(winmsg::WM_VIEWER_DURATION, 1800).notice(winmsg::WM_VIEWER_POSITION, 75)
              .verb(NoticeScript::kPause).verb(NoticeScript::kResume).started()
              .notice(winmsg::WM_VIEWER_DURATION, 1800).notice(winmsg::WM_VIEWER_POSITION, 1800)
              .notice(winmsg::WM_VIEWER_FINISHED).bytes());
  // A live channel with timeshift, a step back of 10 seconds, a finished recording, then a second
  // recording refused with ENOSPC as its lParam.
  out.add("viewer_notices", "channel-store-and-recording",
          NoticeScript(0).play(1).started().notice(winmsg::WM_VIEWER_ACTIVE, 1)
              .notice(winmsg::WM_VIEWER_TIMESHIFT, 2000, 60000).notice(winmsg::WM_VIEWER_TIMESHIFT_CLOCK, 0, 30000)
              .verb(NoticeScript::kRecord).notice(winmsg::WM_VIEWER_RECORDING, recording(winmsg::RecordingState::Recording), 500)
              .step(-10).verb(NoticeScript::kPause).verb(NoticeScript::kResume).verb(NoticeScript::kBackToLive)
              .notice(winmsg::WM_VIEWER_RECORDING, recording(winmsg::RecordingState::Finished), 1500)
              .verb(NoticeScript::kRecord)
              .notice(winmsg::WM_VIEWER_RECORDING, recording(winmsg::RecordingState::Refused), ENOSPC)
              .notice(winmsg::WM_VIEWER_TIMESHIFT_MEMORY_ONLY).verb(NoticeScript::kStop).bytes());
  // Three servers switched between; pop-ups held until closed; the stream breaks and comes back.
  out.add("viewer_notices", "adaptive-title-breaks",
          NoticeScript(1 | 4).play(4 | 8).started().notice(winmsg::WM_VIEWER_ACTIVE, 1)
              .notice(winmsg::WM_VIEWER_DURATION, 600).notice(winmsg::WM_VIEWER_POSITION, 30)
              .notice(winmsg::WM_VIEWER_BANDWIDTH, 1).notice(winmsg::WM_VIEWER_BANDWIDTH, 1)
              .verb(NoticeScript::kClosePopups).verb(NoticeScript::kTurn).started()
              .notice(winmsg::WM_VIEWER_STREAM_ENDED).verb(NoticeScript::kTurn).started()
              .notice(winmsg::WM_VIEWER_ACTIVE, 1).verb(NoticeScript::kViewerEnds).verb(NoticeScript::kTurn).bytes());
  // started() appears again after each finished stream, so each new viewer announces its window
  // before its notices.
  out.add("viewer_notices", "pre-roll-then-title",
          NoticeScript(0).play(32 | 64).started().verb(NoticeScript::kAdvertisementTimer).started()
              .notice(winmsg::WM_VIEWER_DURATION, 30).notice(winmsg::WM_VIEWER_FINISHED).started()
              .notice(winmsg::WM_VIEWER_DURATION, 1200).notice(winmsg::WM_VIEWER_POSITION, 5).bytes());
  out.add("viewer_notices", "looping-channel",
          NoticeScript(0x50).play(1 | 16).started().notice(winmsg::WM_VIEWER_DURATION, 3600).started()
              .notice(winmsg::WM_VIEWER_DURATION, 3600).notice(winmsg::WM_VIEWER_FINISHED).started()
              .notice(winmsg::WM_VIEWER_DURATION, 3600).bytes());
}

}  // namespace

// argv[1] is the source folder the fixtures are read from; argv[2] is where the corpus is written.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <source folder> <corpus folder>\n", argv[0]);
    // Exit status 2 means wrong usage; no files have been written at this point.
    return 2;
  }
  try {
    SeedWriter out(argv[2]);
    // The generators run in this order; seeds written before a throw stay on disk.
    rvsSeeds(out);
    headendSeeds(out, argv[1]);
    textSeeds(out, argv[1]);
    addressSeeds(out);
    noticeSeeds(out);
    std::printf("%d seeds written to %s\n", out.written(), argv[2]);
  } catch (const std::exception& e) {
    // Any failure (a write, a configuration load or a read) ends the run with status 1 after
    // printing its message.
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
