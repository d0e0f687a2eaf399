/*
 * Gives the program its process-wide services: switches, console variables, quality levels, queued
 * tasks, exit requests, time, logging, files and JSON. Most state sits in function-local statics
 * behind small accessors, so each piece is built on first use and no order of static
 * initialisation matters. Only the task list and the remembered JSON reading have a mutex; the
 * rest is plain shared state. Command-line variables pass from FParse::Value through
 * ApplyCommandLine and Register into IConsoleVariable::Set, which settles priorities.
 */
#include "unreal/engine/engine_services.h"

#include "unreal/engine/json_object_reader.h"
#include "platform/atomic_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

#include <chrono>
#include <mutex>
#include <cmath>
#include <cstdio>

namespace {

QStringList& commandLine() {
    static QStringList line;
    return line;
}

// Guards the list behind tasks(); hold it for every access to that list.
std::mutex taskMutex;
std::vector<std::function<void()>>& tasks() {
    static std::vector<std::function<void()>> list;
    return list;
}

FExitRequest& exitRequest() {
    static FExitRequest r;
    return r;
}

std::function<double()>& platformClock() {
    static std::function<double()> c;
    return c;
}

// Strips every leading dash or slash, so "-x", "--x" and "/x" all give "x".
QString switchName(const QString& argument) {
    QString a = argument;
    while (a.startsWith('-') || a.startsWith('/')) a.remove(0, 1);
    return a;
}

}  // namespace

void FCommandLine::Set(const QStringList& arguments) { commandLine() = arguments; }
const QStringList& FCommandLine::Get() { return commandLine(); }

// Matches by prefix, so the caller puts the equals sign into the name: "dpcvars=" against
// "-dpcvars=a=1,b=2" yields "a=1,b=2". The first match wins, and out stays untouched when there is
// none.
bool FParse::Value(const QStringList& line, const QString& name, QString& out) {
    for (const QString& argument : line) {
        const QString a = switchName(argument);
        if (a.startsWith(name, Qt::CaseInsensitive)) {
            out = a.mid(name.size());
            // The length test keeps a lone quote from counting as both the opening and the closing
            // one.
            if (out.size() >= 2 && out.startsWith('"') && out.endsWith('"')) out = out.mid(1, out.size() - 2);
            return true;
        }
    }
    return false;
}

// Stricter than Value: the argument needs a dash and the whole name must agree, so "-log" matches
// "LOG" but "-logfile" does not.
bool FParse::Param(const QStringList& line, const QString& name) {
    for (const QString& argument : line)
        if (argument.startsWith('-') && switchName(argument).compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

void IConsoleVariable::Set(const QString& value, ECVarSetBy by) {
    // Equal priority passes, so among settings of the same rank the latest wins.
    if (int(by) < int(SetBy)) return;
    Value = value;
    SetBy = by;
}

IConsoleManager& IConsoleManager::Get() {
    static IConsoleManager manager;
    return manager;
}

// The pointer survives later registrations, because std::map does not move its nodes, but not a
// Reset.
IConsoleVariable* IConsoleManager::FindConsoleVariable(const QString& name) {
    auto it = Variables.find(name.toLower());
    return it == Variables.end() ? nullptr : &it->second;
}

IConsoleVariable& IConsoleManager::Register(const QString& name, const QString& defaultValue) {
    IConsoleVariable& v = Variables[name.toLower()];
    // The default counts only while nothing has set the variable. A command-line value of 2
    // applied before the owner registers a default of 0 therefore stays 2.
    if (v.SetBy == ECVarSetBy::Constructor) v.Value = defaultValue;
    return v;
}

void IConsoleManager::ApplyCommandLine(const QStringList& line) {
    QString list;
    if (!FParse::Value(line, "dpcvars=", list)) return;
    for (const QString& item : list.split(',', Qt::SkipEmptyParts)) {
        const int eq = item.indexOf('=');
        // Skips items with no equals sign (-1) and items with an empty name (0).
        if (eq <= 0) continue;
        // Registering first creates a variable nobody has declared yet. The split is at the first
        // equals sign, so "a=b=c" sets a to "b=c".
        Register(item.left(eq), {}).Set(item.mid(eq + 1), ECVarSetBy::CommandLine);
    }
}

void IConsoleManager::Reset() { Variables.clear(); }

void FQualityLevels::SetFromSingleQualityLevel(int level) {
    // ResolutionQuality keeps its value; only the group levels change.
    ViewDistance = AntiAliasing = Shadow = GlobalIllumination = Reflection = PostProcess = Texture = Effects =
        Foliage = Shading = Landscape = level;
}

namespace {
FQualityLevels& qualityLevels() {
    static FQualityLevels levels;
    return levels;
}
}  // namespace

// Hands out a copy, so a changed level takes effect only once it goes back through
// SetQualityLevels.
FQualityLevels Scalability::GetQualityLevels() { return qualityLevels(); }
void Scalability::SetQualityLevels(const FQualityLevels& levels) { qualityLevels() = levels; }

void FGameThreadTasks::Post(std::function<void()> task) {
    std::lock_guard lock(taskMutex);
    tasks().push_back(std::move(task));
}

void FGameThreadTasks::RunPending() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(taskMutex);
        // Swapping empties the shared list in one step and keeps the lock short.
        batch.swap(tasks());
    }
    // Runs without the lock, so a task may itself call Post without deadlock. What it posts goes
    // to the new list and waits for the next RunPending.
    for (auto& t : batch) t();
}

std::size_t FGameThreadTasks::PendingCount() {
    std::lock_guard lock(taskMutex);
    return tasks().size();
}

void LogMessage(const char* category, ELogVerbosity verbosity, const QString& message) {
    QString line = message;
    line.replace('\n', ' ');
    // One arg call fills all three places at once, so a "%1" inside the message is printed as it
    // stands.
    const QByteArray text = QString("%1: %2: %3\n")
                                .arg(QLatin1StringView(category), verbosity == ELogVerbosity::Error ? "Error" : "Warning", line)
                                .toUtf8();
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stderr);
    std::fflush(stderr);
}

void FPlatformMisc::RequestExit(bool, int returnCode) {
    // The first request wins: after code 1, a later request with code 0 changes nothing until
    // ResetExit. The request is only recorded here, for others to poll through ExitRequest.
    if (exitRequest().bRequested) return;
    exitRequest() = {true, returnCode};
}
void FPlatformMisc::RequestExitWithStatus(bool force, int status) { RequestExit(force, status); }
FExitRequest FPlatformMisc::ExitRequest() { return exitRequest(); }
void FPlatformMisc::ResetExit() { exitRequest() = {}; }

double FPlatformTime::Seconds() {
    // An empty function given to SetClock brings the steady clock back.
    if (platformClock()) return platformClock()();
    using namespace std::chrono;
    // The steady clock's epoch is arbitrary, so only differences between two readings mean
    // something.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void FPlatformTime::SetClock(std::function<double()> c) { platformClock() = std::move(c); }

bool IPlatformFile::FileExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

bool IPlatformFile::DirectoryExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

bool IPlatformFile::LoadFileToString(QString& out, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    // readAll returns what it got before an error, so this check keeps a partial text from passing
    // as the whole file.
    if (file.error() != QFileDevice::NoError) return false;
    // A byte-order mark names the encoding; UTF-8 otherwise. Bytes that are
    // not valid in it become replacement characters: the text is read all the
    // same, so a file is only ever unreadable for as long as reading fails.
    auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    out = decoder.decode(bytes);
    if (!out.isEmpty() && out.front() == QChar(0xFEFF)) out.remove(0, 1);
    return true;
}

bool IPlatformFile::SaveStringToFile(const QString& text, const QString& path) {
    QString error;
    return ruvo::writeFileAtomically(path, text.toUtf8(), error);
}

bool IPlatformFile::MoveFile(const QString& to, const QString& from) {
    // The target comes first in the parameters but second in rename. On POSIX an existing target
    // is replaced, and a move between file systems fails.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool IPlatformFile::CopyFile(const QString& to, const QString& from) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = source.readAll();
    // Checked before the target is written, so a failed read leaves an existing target as it was.
    if (source.error() != QFileDevice::NoError) return false;
    QString error;
    return ruvo::writeFileAtomically(to, bytes, error);
}

bool IPlatformFile::DeleteFile(const QString& path) { return QFile::remove(path); }

QStringList IPlatformFile::FindFiles(const QString& folder, const QString& wildcard) {
    // Returns bare names sorted by name, without the folder. QDir leaves hidden files out unless
    // asked for them.
    return QDir(folder).entryList({wildcard}, QDir::Files | QDir::Hidden, QDir::Name);
}

namespace {
QString jsonString(const QString& s) {
    // Borrows Qt's escaping: the string is printed as a one-element array and the two brackets are
    // cut off, so ["a"] becomes "a" with its quotes.
    const QByteArray quoted = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(quoted.mid(1, quoted.size() - 2));
}
QString jsonNumber(double v) {
    char buffer[64];
    // Seventeen significant digits let a double read back exactly; 0.1 prints as
    // 0.10000000000000001. The longest result has 24 characters, well within the buffer.
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return QString::fromLatin1(buffer);
}
}  // namespace

FJsonWriter& FJsonWriter::Number(const QString& key, double value) {
    // The flag is never cleared, so one NaN or infinity makes Serialize return nothing however
    // many good fields follow.
    if (!std::isfinite(value)) bFailed = true;
    Fields.emplace_back(key, jsonNumber(value));
    return *this;
}

FJsonWriter& FJsonWriter::Bool(const QString& key, bool value) {
    Fields.emplace_back(key, value ? "true" : "false");
    return *this;
}

FJsonWriter& FJsonWriter::String(const QString& key, const QString& value) {
    Fields.emplace_back(key, jsonString(value));
    return *this;
}

FJsonWriter& FJsonWriter::NumberArray(const QString& key, const std::vector<double>& values) {
    // Elements get two tabs and the closing bracket one, which fits a field directly inside the
    // outer object.
    QString text = "[\r\n";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!std::isfinite(values[i])) bFailed = true;
        text += "\t\t" + jsonNumber(values[i]) + (i + 1 < values.size() ? ",\r\n" : "\r\n");
    }
    Fields.emplace_back(key, text + "\t]");
    return *this;
}

// Field values are already JSON text, so only the keys are quoted here. The comma follows every
// field but the last.
std::optional<QString> FJsonWriter::Serialize() const {
    if (bFailed) return std::nullopt;
    QString out = "{\r\n";
    for (std::size_t i = 0; i < Fields.size(); ++i)
        out += "\t" + jsonString(Fields[i].first) + ": " + Fields[i].second + (i + 1 < Fields.size() ? ",\r\n" : "\r\n");
    return out + "}";
}

std::shared_ptr<QJsonObject> ParseJsonObject(const QString& text) { return ParseJsonObjectUtf8(text.toUtf8()); }

namespace {
// A single slot: Utf8 and Root belong together and change under Mutex. The future is shared so
// that several readers can wait for one result.
struct FParsedJson {
    std::mutex Mutex;
    QByteArray Utf8;
    std::shared_future<std::optional<QJsonObject>> Root;
};
FParsedJson& LastParsedJson() {
    static FParsedJson last;
    return last;
}
}  // namespace

void RememberParsedJson(const QByteArray& utf8, std::shared_future<std::optional<QJsonObject>> root) {
    FParsedJson& last = LastParsedJson();
    std::unique_lock lock(last.Mutex);
    last.Utf8 = utf8;
    // The swap moves the old future into the parameter, which is released after the unlock. Plain
    // assignment could release it under the lock, and a future from std::async blocks there until
    // its work ends.
    std::swap(last.Root, root);
    lock.unlock();
    // A reading still running is waited for here, outside the lock.
}

// Empty bytes never match in ParseJsonObjectUtf8, so this switches the reuse off.
void ForgetParsedJson() { RememberParsedJson({}, {}); }

// Takes the lock only to compare the bytes and copy the future, then waits for the result without
// it. A remembered reading that found no object gives null at once, with no second parse.
std::shared_ptr<QJsonObject> ParseJsonObjectUtf8(const QByteArray& utf8) {
    std::shared_future<std::optional<QJsonObject>> remembered;
    {
        FParsedJson& last = LastParsedJson();
        std::lock_guard lock(last.Mutex);
        // Only the same bytes give the same document.
        if (!last.Utf8.isEmpty() && last.Utf8 == utf8) remembered = last.Root;
    }
    // The copy is shared, not deep.
    if (remembered.valid()) return remembered.get() ? std::make_shared<QJsonObject>(*remembered.get()) : nullptr;
    std::optional<QJsonObject> root = ReadJsonObjectInParts(utf8);
    return root ? std::make_shared<QJsonObject>(std::move(*root)) : nullptr;
}
