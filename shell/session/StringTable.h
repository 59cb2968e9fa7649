// The shell's fixed texts in English (base 200) and Korean (base 300), chosen by the login page.
#pragma once

#include <QString>

namespace StringTable {

constexpr qint16 kEnglishBase = 200;
constexpr qint16 kKoreanBase = 300;

// The language base every form reads its texts with; set when the login page loads.
qint16 languageBase();
void setLanguageBase(qint16 base);
// 300 when language is exactly "kr", otherwise 200.
qint16 baseForLanguage(const QString& language);

// Entry number (base + n); empty for a number the table does not hold.
QString text(int number);
// Text n of the current language.
inline QString tr(int n) { return text(languageBase() + n); }

}  // namespace StringTable
