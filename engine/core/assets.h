#pragma once
// Asset path resolution. Code names every asset by its logical name
// ("levels/level1.png", "mp3/pop2.mp3", "fredoka", "koala/koala.json");
// the resolver maps it to the built file under the asset root.
#include <filesystem>
#include <string_view>

namespace eng {

// Overrides the asset root (tests, the automation driver).
void setAssetRoot(std::filesystem::path root);

// The folder that holds the built assets. Unless set, it is the value of the
// environment variable CM_ASSETS, or else the folder "assets" beside the
// running executable.
std::filesystem::path assetRoot();

// The built file's path relative to the asset root:
//   "X/Y.png"                 -> X/Y.png
//   "mp3/X.mp3", "mp3/X.wav"  -> mp3/X.ogg   (sounds are built to Ogg Vorbis)
//   "X/Y.jpg", "X/Y.jpeg"     -> X/Y.png     (pictures are built to PNG)
//   "fredoka", "bradbunr"     -> fonts/NAME.ttf
//   anything else             -> the same path
// Returns an empty path for a name that could leave the asset root: empty,
// absolute, with a ".." component, or with a backslash or NUL character.
std::filesystem::path assetRelativePath(std::string_view logical);

// assetRoot() / assetRelativePath(logical), or an empty path if the name is
// rejected.
std::filesystem::path resolveAsset(std::string_view logical);

// True if the name resolves to an existing regular file.
bool assetExists(std::string_view logical);

// Pixels per content unit of the 2x pictures (their logical size is half their
// pixel size) and of text textures.
constexpr float kDensity = 2.f;

// A picture's logical size: its built PNG's pixel size (read from the file's
// header, no renderer needed) over kDensity; {0,0} when it is missing.
struct PictureSize {
  float w = 0, h = 0;
};
PictureSize pictureSize(std::string_view logical);

}  // namespace eng
