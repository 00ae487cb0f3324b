#pragma once
// Device services: what the device reports and the few outward actions it offers.
#include <functional>
#include <string>
#include <vector>

namespace eng {

struct Device {
  std::string platform = "Linux";     // e.g. "Android", "iPhone OS", "Linux"
  std::string environment = "device"; // "simulator" in the development build
  std::string language = "en-US";     // the device's language preference
  bool headless = false;
  std::vector<std::string> openedUrls;  // every openURL request, for tests
  std::function<void()> onExit;         // ends the app's main loop

  void openURL(const std::string& url);
  void exitApp();
  void setKeepAwake(bool on);
  void setStatusBarHidden(bool hidden);
  // Android's immersive mode (system bars hidden); a no-op elsewhere.
  void setImmersive(bool on);
  bool keepAwake = false, statusBarHidden = false, immersive = false;
};

Device& device();

// The preferred language of the desktop (e.g. "fr-FR"), from SDL's locale list.
std::string systemLanguage();

}  // namespace eng
