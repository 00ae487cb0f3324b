/*
 * Turns the device's language preference into an index for the translation lists by looking for
 * two-letter codes anywhere in the string.
 */
#include "app/language.h"

#include <array>
#include <utility>

#include "engine/core/device.h"
#include "engine/core/log.h"

namespace cm {

int languageIndex(const std::string& pref) {
  static const std::array<std::pair<const char*, const char*>, 7> tests = {{
      {"es", "ES"}, {"en", "EN"}, {"fr", "FR"}, {"it", "IT"}, {"pt", "PT"}, {"ru", "RU"}, {"de", "DE"},
  }};
  int index = 2;
  // The loop runs to the end without a break: "fr-DE" sets 3 and then 7, so German is returned.
  for (size_t i = 0; i < tests.size(); ++i) {
    if (pref.find(tests[i].first) != std::string::npos || pref.find(tests[i].second) != std::string::npos)
      index = static_cast<int>(i) + 1;
  }
  return index;
}

int deviceLanguageIndex() {
  const std::string& pref = eng::device().language;
  int index = languageIndex(pref);
  eng::log(pref);
  eng::log("IDIOMA=", index);
  return index;
}

}  // namespace cm
