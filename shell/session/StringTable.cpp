// The shell's fixed texts in English (base 200) and Korean (base 300), chosen by the login page.
#include "shell/session/StringTable.h"

namespace StringTable {

namespace {

// The current base starts as English; setLanguageBase changes it and tr reads it.
qint16 g_base = kEnglishBase;

// The position in the table is the number: entry n is base + n, and both tables keep the same
// order, so n picks the same message in each language.
const char* const kEnglish[] = {
    "Rental Cost:", "Rental Period:", "Do you want to continue", "OK", "Cancel", "Userid", "Userpassword",
    "Provider", "Guide", "Enter", "Exit", "Save the password", "No user id?", "forgot password?", "loading",
    "Not enough tokens. Please purchase tokens",
};
const char* const kKorean[] = {
    "시청비용", "시청기간", "계속할까요?", "확인", "취소", "로그인 ID", "암호", "서비스사업자", "프로그램 가이드",
    "들어가기", "나가기", "암호저장", "ID가 없읍니다?", "암호를 잊었읍니까?", "로딩중", "토큰이 부족합니다.",
};
constexpr int kEntries = int(std::size(kEnglish));
// Both tables must stay the same length, so the single kEntries bounds both.
static_assert(std::size(kKorean) == std::size(kEnglish));

}  // namespace

qint16 languageBase() { return g_base; }
void setLanguageBase(qint16 base) { g_base = base; }
qint16 baseForLanguage(const QString& language) {
  return language == QLatin1String("kr") ? kKoreanBase : kEnglishBase;
}

// With 16 entries, 203 gives kEnglish[3] "OK" and 303 gives "확인", while 216 and 199 give an empty
// string.
QString text(int number) {
  if (number >= kEnglishBase && number < kEnglishBase + kEntries)
    return QString::fromUtf8(kEnglish[number - kEnglishBase]);
  if (number >= kKoreanBase && number < kKoreanBase + kEntries) return QString::fromUtf8(kKorean[number - kKoreanBase]);
  return {};
}

}  // namespace StringTable
