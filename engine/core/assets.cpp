#include "engine/core/assets.h"

#include <SDL.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>

namespace eng {
namespace fs = std::filesystem;

namespace {

std::mutex gRootMutex;
std::optional<fs::path> gRoot;

fs::path defaultRoot() {
  if (const char* env = std::getenv("CM_ASSETS"); env && *env) return fs::path(env);
  fs::path base;
  if (char* b = SDL_GetBasePath()) {
    base = fs::path(b);
    SDL_free(b);
  } else {
    std::error_code ec;
    base = fs::current_path(ec);
  }
  return base / "assets";
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// A logical name is a relative path of plain components: no root, no "..",
// and no characters that another platform would read as a separator or that
// would cut the name short in a C API.
bool isSafeName(std::string_view name) {
  if (name.empty()) return false;
  if (name.find('\\') != std::string_view::npos) return false;
  if (name.find('\0') != std::string_view::npos) return false;
  fs::path p{std::string(name)};
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
  for (const auto& part : p) {
    if (part == "..") return false;
  }
  // A name that is only "." components names the root itself, not a file.
  return p.lexically_normal() != fs::path(".");
}

}  // namespace

void setAssetRoot(fs::path root) {
  std::lock_guard lock(gRootMutex);
  gRoot = std::move(root);
}

fs::path assetRoot() {
  std::lock_guard lock(gRootMutex);
  if (!gRoot) gRoot = defaultRoot();
  return *gRoot;
}

fs::path assetRelativePath(std::string_view logical) {
  if (!isSafeName(logical)) return {};
  if (logical == "fredoka" || logical == "bradbunr") {
    return fs::path("fonts") / (std::string(logical) + ".ttf");
  }
  fs::path p = fs::path(std::string(logical)).lexically_normal();
  if (endsWith(logical, ".mp3") || endsWith(logical, ".wav")) p.replace_extension(".ogg");
  // Pictures are all built as PNG, whatever format their logical name says.
  if (endsWith(logical, ".jpg") || endsWith(logical, ".jpeg")) p.replace_extension(".png");
  return p;
}

fs::path resolveAsset(std::string_view logical) {
  fs::path rel = assetRelativePath(logical);
  if (rel.empty()) return {};
  return assetRoot() / rel;
}

bool assetExists(std::string_view logical) {
  fs::path p = resolveAsset(logical);
  if (p.empty()) return false;
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

PictureSize pictureSize(std::string_view logical) {
  static std::unordered_map<std::string, PictureSize> cache;
  const std::string key(logical);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  PictureSize r;
  auto path = resolveAsset(logical);
  if (!path.empty()) {
    std::ifstream f(path, std::ios::binary);
    unsigned char hdr[24];
    if (f.read(reinterpret_cast<char*>(hdr), 24) && hdr[1] == 'P' && hdr[2] == 'N' && hdr[3] == 'G') {
      auto be = [&](int o) { return (hdr[o] << 24) | (hdr[o + 1] << 16) | (hdr[o + 2] << 8) | hdr[o + 3]; };
      r = {be(16) / kDensity, be(20) / kDensity};
    }
  }
  if (r.w > 0) cache[key] = r;  // a missing image may be built later
  return r;
}

}  // namespace eng
