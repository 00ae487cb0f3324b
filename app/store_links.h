#pragma once
// The store pages the app may open, in one place. Each identifier is a build
// setting: the values below are example defaults, and a release build passes
// its own with -D (for example -DCM_ANDROID_PACKAGE="\"com.example.crittermath\"").
//
// - CM_APPLE_APP_ID_OPTIONS: this app's Apple store identifier used by the
//   options overlay's rate button.
// - CM_APPLE_APP_ID_EXIT: this app's Apple store identifier used by the exit
//   overlay's rate button (a setting of its own).
// - CM_ANDROID_PACKAGE: this app's package identifier on the Android store.
// - CM_ANDROID_PUBLISHER: the publisher account whose apps the Android store lists.
// - CM_APPLE_DEVELOPER_ID: the maker's developer page on the Apple store.
#include <string>

#ifndef CM_APPLE_APP_ID_OPTIONS
#define CM_APPLE_APP_ID_OPTIONS "0000000001"
#endif
#ifndef CM_APPLE_APP_ID_EXIT
#define CM_APPLE_APP_ID_EXIT "0000000002"
#endif
#ifndef CM_ANDROID_PACKAGE
#define CM_ANDROID_PACKAGE "com.example.crittermath"
#endif
#ifndef CM_ANDROID_PUBLISHER
#define CM_ANDROID_PUBLISHER "Example Kids Studio"
#endif
#ifndef CM_APPLE_DEVELOPER_ID
#define CM_APPLE_DEVELOPER_ID "0000000000"
#endif

namespace cm::store {

inline constexpr const char* kAppleAppIdOptions = CM_APPLE_APP_ID_OPTIONS;
inline constexpr const char* kAppleAppIdExit = CM_APPLE_APP_ID_EXIT;
inline constexpr const char* kAndroidPackage = CM_ANDROID_PACKAGE;
inline constexpr const char* kAndroidPublisher = CM_ANDROID_PUBLISHER;
inline constexpr const char* kAppleDeveloperId = CM_APPLE_DEVELOPER_ID;

// Percent-encodes everything but unreserved characters, so that an identifier
// with spaces or symbols still makes one well-formed query value.
inline std::string urlEncode(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '_' || c == '.' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// This app's page in the Apple store, for the given store identifier.
inline std::string appleAppUrl(const std::string& appId) {
  return "itms-apps://itunes.apple.com/app/id" + urlEncode(appId);
}
// The maker's developer page in the Apple store.
inline std::string appleDeveloperUrl() {
  return std::string("itms-apps://itunes.apple.com/developer/id") + urlEncode(kAppleDeveloperId);
}
// This app's page in the Android store.
inline std::string androidAppUrl() {
  return std::string("market://details?id=") + urlEncode(kAndroidPackage);
}
// The list of the publisher's apps in the Android store.
inline std::string androidPublisherUrl() {
  return std::string("market://search?q=pub:") + urlEncode(kAndroidPublisher);
}

}  // namespace cm::store
