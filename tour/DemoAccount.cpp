// The subscriber account the demo signs in with: the first [user] of the headend's configuration.
#include "tour/DemoAccount.h"

#include <QFile>
#include <QStringList>

// Reads line by line; section headers switch inUser, and only keys inside the first [user] section
// are kept. For example, "[user]", "id = a", "[user]", "id = b" gives user "a". A key repeated in
// that section overwrites its earlier value.
DemoAccount DemoAccount::fromConfig(const QString& text) {
  DemoAccount account;
  bool inUser = false;
  for (const QString& raw : text.split(u'\n')) {
    const QString line = raw.trimmed();
    if (line.startsWith(u'[')) {
      if (inUser) break;  // only the first account
      inUser = line == QLatin1String("[user]");
      continue;
    }
    const qsizetype eq = line.indexOf(u'=');
    // Skips comments, lines without '=' and lines outside the section; because the split is at the
    // first '=', a value may itself contain '='.
    if (!inUser || line.startsWith(u'#') || eq < 0) continue;
    const QString key = line.left(eq).trimmed();
    const QString value = line.mid(eq + 1).trimmed();
    if (key == QLatin1String("provider")) account.provider = value;
    if (key == QLatin1String("id")) account.user = value;
    if (key == QLatin1String("password")) account.password = value;
  }
  return account;
}

DemoAccount DemoAccount::fromConfigFile(const QString& path) {
  QFile f(path);
  // An unreadable file gives an empty account, which isComplete reports as incomplete.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return fromConfig(QString::fromUtf8(f.readAll()));
}
