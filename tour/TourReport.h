// What the tour saw: its steps in order (a screenshot and a line each, or why a step is not shown)
// and the figures measured on the way, written out as one HTML page.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TourReport {
 public:
  struct Step {
    QString title;
    QString line;   // what the screenshot shows
    QString image;  // relative to the page; empty when the step is not shown
    QString why;    // why it is not shown
  };
  struct Figure {
    QString name;
    QString value;
    QString note;
  };

  void shown(const QString& title, const QString& line, const QString& image);
  void notShown(const QString& title, const QString& line, const QString& why);
  void figure(const QString& name, const QString& value, const QString& note = {});

  const QList<Step>& steps() const { return steps_; }
  const QList<Figure>& figures() const { return figures_; }
  QStringList notShownTitles() const;

  QString html() const;
  bool write(const QString& path) const;

 private:
  QList<Step> steps_;
  QList<Figure> figures_;
};
