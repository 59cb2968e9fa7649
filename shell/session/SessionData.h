// The accepted movie list kept whole as text; values are looked up by attribute name.
#pragma once

#include <QString>

class SessionData {
 public:
  void append(const QString& chunk) { text_ += chunk; }
  void clear() { text_.clear(); }
  const QString& text() const { return text_; }
  qsizetype size() const { return text_.size(); }

  // Value of ` item="..."` (first occurrence, exact case); empty when absent, empty or unterminated.
  QString getXMLAttributes(const QString& item) const;

 private:
  QString text_;
};
