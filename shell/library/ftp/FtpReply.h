// Reading the FTP server's replies: the reply code of one arrival, the size of a SIZE reply and the
// data port of a PASV reply.
#pragma once

#include <QString>
#include <optional>

namespace FtpReply {

// Replies shorter than this hold no code.
constexpr int kMinimumReplyLength = 3;

// The code of the last complete reply line ("NNN text") in one arrival of control-connection text,
// split at CR LF; continuation lines ("NNN-text") set no code. 0 when the arrival holds no such
// line: too short, a code line cut in two, or a multi-line reply whose last line is still to come.
int code(const QString& arrival);

// The size of a SIZE reply ("213 12345"): its second blank-separated part as a number of bytes;
// nothing when that is missing, not a number or negative.
std::optional<qint64> size(const QString& arrival);

// The data port of a PASV reply "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)": p1 * 256 + p2.
// Only the port is read: the data connection always goes to the control connection's peer.
std::optional<quint16> passivePort(const QString& arrival);

}  // namespace FtpReply
