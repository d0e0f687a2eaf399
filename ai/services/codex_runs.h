#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

namespace ruvo {

// The kind of an exec run: it picks the model setting and image generation.
enum CodexPurpose : int { ModellingPlan = 0, RenderPolish = 1, SceneAnalysis = 2 };

// Verdict of "login status".
enum CodexLoginStatus : int { SignedInWithChatGpt = 0, SignedOut = 1, SignedInOtherwise = 2, Inconclusive = 3 };

// Bounds of what a run may hand back.
inline constexpr qsizetype codexEventLineLimit = 131072;
inline constexpr qsizetype codexStatusOutputLimit = 4096;
inline constexpr qsizetype codexDiagnosticsLimit = 8192;
inline constexpr qsizetype codexAgentMessageLimit = 8192;
inline constexpr qint64 codexGeneratedImageBytes = 32 * 1024 * 1024;
inline constexpr qint64 codexGeneratedImagePixels = 20000000;
inline constexpr int codexReferenceImageSide = 3072;

// The fixed arguments of an exec run, then "--model" and the configured model
// of the purpose when it is a valid id.
QStringList codexExecArguments(int purpose);

// The sign-in verdict from the output of "login status"; `cleanExit` when the
// process ended normally with code 0.
int parseCodexLoginStatus(bool cleanExit, const QByteArray& output);

// What a run's output tells: its JSON-lines event stream, split and bounded,
// and the error text. Agent output is never trusted: overlong lines are
// dropped whole, every text is capped.
struct CodexExecReader {
    QString threadId;
    QString lastAgentMessage;
    QByteArray diagnostics;
    bool turnCompleted = false;
    QByteArray outputBuffer;
    bool discardingLine = false;

    void clear() { *this = CodexExecReader{}; }
    // New bytes of an exec run's standard output.
    void readOutput(const QByteArray& bytes);
    // A last line without newline, once the process has finished.
    void finishOutput();
    // New bytes of a sign-in check's output: only the last 4096 are kept.
    void readStatusOutput(const QByteArray& bytes);
    // New error output.
    void readError(const QByteArray& bytes);
    // One event line.
    void handleExecEvent(const QByteArray& line);
};

// Appends to `buffer`, keeping only its last `limit` bytes.
void appendBounded(QByteArray& buffer, const QByteArray& bytes, qsizetype limit);

// The newest usable PNG that the run of `threadId` generated under
// `codexHome`/generated_images, or a null image: the lookup stays inside that
// folder, follows no link and refuses oversized files and images.
QImage findGeneratedImage(const QString& codexHome, const QString& threadId);

// Writes `image` as the JPEG "reference.jpg" in `folder`: sRGB, at most 3072
// pixels a side, transparent parts white.
bool writeReferenceImage(const QImage& image, const QString& folder);

// A reference image file as the user means it: turned by its orientation tag
// and read at most `side` pixels a side; null when it cannot be read.
QImage readReferenceImage(const QString& path, int side);

} // namespace ruvo
