// What the tour saw, written out as one HTML page: the figures first, then each step in order.
#include "tour/TourReport.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

namespace {

// Every text from the tour goes through this, including the image path inside the quoted
// attributes, so a step line holding < or & or a quote shows as written instead of breaking the
// page.
QString esc(const QString& text) { return text.toHtmlEscaped(); }

}  // namespace

void TourReport::shown(const QString& title, const QString& line, const QString& image) {
  steps_.append({title, line, image, {}});
}

// The empty image is what marks a step as not shown, both here and when the page is written.
void TourReport::notShown(const QString& title, const QString& line, const QString& why) {
  steps_.append({title, line, {}, why});
}

void TourReport::figure(const QString& name, const QString& value, const QString& note) {
  figures_.append({name, value, note});
}

// A step counts by its empty image, so a shown() call given an empty path is listed here too.
QStringList TourReport::notShownTitles() const {
  QStringList titles;
  for (const Step& s : steps_)
    if (s.image.isEmpty()) titles << s.title;
  return titles;
}

QString TourReport::html() const {
  QString out;
  out += QStringLiteral(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>Kelvo Player: the tour</title>\n<style>\n"
      "body { font-family: 'Liberation Sans', Arial, sans-serif; margin: 2em auto; max-width: 1100px;"
      " color: #1c2433; background: #f4f6fa; }\n"
      "h1 { font-size: 1.6em; } h2 { font-size: 1.15em; margin: 0 0 .3em; }\n"
      "table { border-collapse: collapse; margin-bottom: 2em; background: white; }\n"
      "td, th { border: 1px solid #cfd6e4; padding: .35em .7em; text-align: left; vertical-align: top; }\n"
      "td.v { text-align: right; white-space: nowrap; font-variant-numeric: tabular-nums; }\n"
      "section { background: white; border: 1px solid #cfd6e4; border-radius: 6px; padding: 1em;"
      " margin-bottom: 1.5em; }\n"
      "section img { width: 100%; border: 1px solid #8d99b0; }\n"
      "p.missing { color: #8a3b00; font-weight: bold; }\n"
      "</style>\n</head>\n<body>\n<h1>Kelvo Player: the tour</h1>\n");
  // The date is when html() runs, not when the steps were taken: each write stamps the page anew.
  out += QStringLiteral(
             "<p>The player signed in to the reference headend on loopback, under a virtual display, %1."
             " Each step is a screenshot of the whole screen.</p>\n")
             .arg(esc(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"))));
  // With no figures recorded the whole table is left out, heading included.
  if (!figures_.isEmpty()) {
    out +=
        QStringLiteral("<h2>Measured on the way</h2>\n<table>\n<tr><th>figure</th><th>value</th><th>how</th></tr>\n");
    for (const Figure& f : figures_)
      out += QStringLiteral("<tr><td>%1</td><td class=\"v\">%2</td><td>%3</td></tr>\n")
                 .arg(esc(f.name), esc(f.value), esc(f.note));
    out += QStringLiteral("</table>\n");
  }
  // Sections are numbered from 1 in the order the steps were added, and the number doubles as the
  // anchor: the third step becomes "step-3".
  int n = 0;
  for (const Step& s : steps_) {
    out += QStringLiteral("<section id=\"step-%1\">\n<h2>%1. %2</h2>\n").arg(++n).arg(esc(s.title));
    if (s.image.isEmpty()) {
      // A step without a screenshot shows why first, then its line.
      out += QStringLiteral("<p class=\"missing\">Not shown: %1</p>\n<p>%2</p>\n").arg(esc(s.why), esc(s.line));
    } else {
      // The screenshot links to itself, so a click opens it at full size.
      out += QStringLiteral("<p>%1</p>\n<a href=\"%2\"><img src=\"%2\" alt=\"%3\"></a>\n")
                 .arg(esc(s.line), esc(s.image), esc(s.title));
    }
    out += QStringLiteral("</section>\n");
  }
  out += QStringLiteral("</body>\n</html>\n");
  return out;
}

// QSaveFile writes into a temporary file and puts it at `path` only on commit, so a page that
// fails to open, write or commit leaves any earlier page at `path` as it was; a failed write makes
// commit() return false.
bool TourReport::write(const QString& path) const {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(html().toUtf8());
  return f.commit();
}
