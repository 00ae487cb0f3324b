// The app's display name and version, shown in logs.
namespace cm {
const char* kAppName = "Critter Math Park";
const char* kAppVersion = "0.1.0";
}  // namespace cm
