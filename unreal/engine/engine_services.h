#pragma once

#include "unreal/engine/engine_objects.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The program's command line, read by the engine's parser: switches start
// with a dash, names compare without regard to case.
class FCommandLine {
public:
    static void Set(const QStringList& arguments);
    static const QStringList& Get();
};

struct FParse {
    // Value after "Name=" (quotes removed); false when the switch is absent.
    static bool Value(const QStringList& line, const QString& name, QString& out);
    static bool Param(const QStringList& line, const QString& name);
};

// Console variables with the engine's set-by priorities: a value set at a
// lower priority never replaces one set at a higher.
enum class ECVarSetBy { Constructor = 0, Scalability = 1, ProjectSetting = 2, SystemSettingsIni = 3, DeviceProfile = 4,
                        CommandLine = 5, Console = 6 };

class IConsoleVariable {
public:
    QString Value;
    ECVarSetBy SetBy = ECVarSetBy::Constructor;
    int GetInt() const { return Value.toInt(); }
    float GetFloat() const { return Value.toFloat(); }
    QString GetString() const { return Value; }
    void Set(const QString& value, ECVarSetBy by);
};

class IConsoleManager {
public:
    static IConsoleManager& Get();
    IConsoleVariable* FindConsoleVariable(const QString& name);
    IConsoleVariable& Register(const QString& name, const QString& defaultValue);
    // "-dpcvars=a=1,b=2" on the command line sets variables at command-line priority.
    void ApplyCommandLine(const QStringList& line);
    void Reset();

private:
    std::map<QString, IConsoleVariable> Variables;  // lower-case names
};

// Scalability groups, each 0 (low) to 4 (cinematic), and the resolution quality.
struct FQualityLevels {
    int ViewDistance = 3, AntiAliasing = 3, Shadow = 3, GlobalIllumination = 3, Reflection = 3, PostProcess = 3,
        Texture = 3, Effects = 3, Foliage = 3, Shading = 3, Landscape = 3;
    float ResolutionQuality = 100.0f;
    void SetFromSingleQualityLevel(int level);
};
namespace Scalability {
FQualityLevels GetQualityLevels();
void SetQualityLevels(const FQualityLevels& levels);
}  // namespace Scalability

// Work posted to the one game thread from any thread; run at the start of each frame.
class FGameThreadTasks {
public:
    static void Post(std::function<void()> task);
    static void RunPending();
    static std::size_t PendingCount();
};

// Exit requests of the program.
struct FExitRequest {
    bool bRequested = false;
    int ReturnCode = 0;
};
class FPlatformMisc {
public:
    static void RequestExit(bool force, int returnCode = 0);
    static void RequestExitWithStatus(bool force, int status);
    static FExitRequest ExitRequest();
    static void ResetExit();
};

// The engine's log: one line a message on the standard error, named by its
// category and verbosity as the game's console shows them ("LogVarno:
// Error: ..."); the lines of a message are joined by blanks.
enum class ELogVerbosity { Warning, Error };
void LogMessage(const char* category, ELogVerbosity verbosity, const QString& message);

// Seconds on the platform clock; tests and the engine loop may advance a fake one.
class FPlatformTime {
public:
    static double Seconds();
    static void SetClock(std::function<double()> clock);
};

// The platform file manager of the engine.
class IPlatformFile {
public:
    static bool FileExists(const QString& path);
    static bool DirectoryExists(const QString& path);
    // False only when the file cannot be read; undecodable bytes become U+FFFD.
    static bool LoadFileToString(QString& out, const QString& path);
    static bool SaveStringToFile(const QString& text, const QString& path);
    static bool MoveFile(const QString& to, const QString& from);
    static bool CopyFile(const QString& to, const QString& from);
    static bool DeleteFile(const QString& path);
    // Plain files (not folders) matching a wildcard in one folder.
    static QStringList FindFiles(const QString& folder, const QString& wildcard);
};

// The engine's JSON writer: keys in insertion order, tabs and CR LF, numbers
// as printf "%.17g".
class FJsonWriter {
public:
    FJsonWriter& Number(const QString& key, double value);
    FJsonWriter& Bool(const QString& key, bool value);
    FJsonWriter& String(const QString& key, const QString& value);
    FJsonWriter& NumberArray(const QString& key, const std::vector<double>& values);
    // Empty when a number is not finite (the engine's writer cannot serialise it).
    std::optional<QString> Serialize() const;

private:
    std::vector<std::pair<QString, QString>> Fields;
    bool bFailed = false;
};

// The engine's JSON reader: an object or nothing.
std::shared_ptr<QJsonObject> ParseJsonObject(const QString& text);
// The same over UTF-8 bytes. The scene importer hands its reading of a GLB
// JSON chunk to RememberParsedJson, so that a later read of the very same
// bytes waits for that reading instead of parsing them again.
std::shared_ptr<QJsonObject> ParseJsonObjectUtf8(const QByteArray& utf8);
void RememberParsedJson(const QByteArray& utf8, std::shared_future<std::optional<QJsonObject>> root);
void ForgetParsedJson();

// Packaged content loaded by path ("/Game/VarnoMaterials/Opaque.Opaque").
class FContent {
public:
    static std::shared_ptr<UObject> LoadObject(const QString& path);
    template <class T>
    static std::shared_ptr<T> Load(const QString& path) {
        return std::dynamic_pointer_cast<T>(LoadObject(path));
    }
};
