#pragma once
// The language of the translated texts, from the device's language preference.
// Every screen that shows translated texts keeps them as lists of seven strings
// in the order of this index.
#include <array>
#include <string>

namespace cm {

// The language index of a language preference: 1 Spanish, 2 English, 3 French,
// 4 Italian, 5 Portuguese, 6 Russian, 7 German. Starts at 2 and tests, in that
// order, whether the string contains "es"/"ES", "en"/"EN", "fr"/"FR", "it"/"IT",
// "pt"/"PT", "ru"/"RU", "de"/"DE"; the last test that matches wins.
int languageIndex(const std::string& preference);
// The index of the device's preference; logs the preference and "IDIOMA=".
int deviceLanguageIndex();
// The entry of a list of seven translations for a language index (English for
// an index out of 1..7).
template <class T>
const T& inLanguage(const std::array<T, 7>& list, int index) {
  return list[index >= 1 && index <= 7 ? index - 1 : 1];
}

}  // namespace cm
