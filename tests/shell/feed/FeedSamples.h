// Stream feeds in the form the reference headend writes them: CR LF lines, one <server> element
// per address with its bitrate element, then the advertising values.
#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace feedtest {

struct Server {
  QString address;
  int kbps = 0;
};

struct Feed {
  QString listTag = QStringLiteral("adaptiveServers");
  std::vector<Server> servers;
  QString preRoll = QStringLiteral("0");
  QString repeatTimes = QStringLiteral("0");
  QString playFrequency = QStringLiteral("0");
  std::optional<QString> commercial;

  QString document() const {
    QString doc = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<feed>\r\n");
    doc += QStringLiteral("<mediaId>vod-1</mediaId>\r\n<title>Open Skies</title>\r\n");
    doc += QStringLiteral("<isSubscribed>1</isSubscribed>\r\n");
    doc += u'<' + listTag + QStringLiteral(">\r\n");
    for (const auto& s : servers)
      doc += QStringLiteral("<server><rvsUrl>%1</rvsUrl><bitrate value=\"%2\">%2 kbps</bitrate></server>\r\n")
                 .arg(s.address)
                 .arg(s.kbps);
    doc += QStringLiteral("</") + listTag + QStringLiteral(">\r\n");
    doc += QStringLiteral("<preRoll>%1</preRoll>\r\n").arg(preRoll);
    doc += QStringLiteral("<repeatTimes>%1</repeatTimes>\r\n").arg(repeatTimes);
    doc += QStringLiteral("<playFrequency>%1</playFrequency>\r\n").arg(playFrequency);
    if (commercial) doc += QStringLiteral("<commercialRvsUrl>%1</commercialRvsUrl>\r\n").arg(*commercial);
    doc += QStringLiteral("</feed>");
    return doc;
  }
};

// Three bitrates to switch between, as a title with a bitrate ladder gets them.
inline Feed ladderFeed() {
  Feed f;
  f.servers = {{"rvs://127.0.0.1:7139/ladder_1500", 1500},
               {"rvs://127.0.0.1:7139/ladder_800", 800},
               {"rvs://127.0.0.1:7139/ladder_400", 400}};
  return f;
}

}  // namespace feedtest
