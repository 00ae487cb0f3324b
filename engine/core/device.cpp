/*
 * Records each outward request on the shared Device and hands some of them on to SDL, which
 * headless suppresses. systemLanguage stands apart: it keeps no state and only reads SDL's locale
 * list.
 */
#include "engine/core/device.h"

#include <SDL2/SDL.h>

#include "engine/core/log.h"

namespace eng {

Device& device() {
  static Device d;
  return d;
}

void Device::openURL(const std::string& url) {
  openedUrls.push_back(url);
  log("openURL ", url);
  // Only http(s) and store links leave the app; never hand other schemes to the system.
  bool allowed = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0 ||
                 url.rfind("market://", 0) == 0 || url.rfind("itms-apps://", 0) == 0;
  if (!headless && allowed) SDL_OpenURL(url.c_str());
}

void Device::exitApp() {
  log("exit");
  if (onExit) onExit();
}

void Device::setKeepAwake(bool on) {
  keepAwake = on;
  if (headless) return;
  if (on) SDL_DisableScreenSaver();
  else SDL_EnableScreenSaver();
}

void Device::setStatusBarHidden(bool hidden) { statusBarHidden = hidden; }

void Device::setImmersive(bool on) { immersive = on; }

std::string systemLanguage() {
  SDL_Locale* loc = SDL_GetPreferredLocales();
  std::string out = "en-US";
  // SDL ends the list with an entry whose language is null, so an empty list keeps "en-US". "fr"
  // with "FR" gives "fr-FR", and without a country just "fr".
  if (loc && loc[0].language) {
    out = loc[0].language;
    if (loc[0].country) out += std::string("-") + loc[0].country;
  }
  SDL_free(loc);
  return out;
}

}  // namespace eng
