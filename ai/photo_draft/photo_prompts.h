#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace ruvo {

// The modelling brief of a photo draft's first stage.
struct PhotoDraftBrief {
    QString scope;
    QString modellingPrompt;
    QStringList checkpoints;

    friend bool operator==(const PhotoDraftBrief&, const PhotoDraftBrief&) = default;
};

// Overall dimensions entered by the user, mm; 0 leaves the axis to the AI.
struct PhotoDraftDimensions {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Largest brief answer that is read at all.
inline constexpr qsizetype modellingBriefLimit = 524'288;

// "X %1 · Y %2 · Z %3 mm", two decimals each.
QString dimensionsText(double x, double y, double z);

// The brief's modelling prompt, then its checkpoints as a bulleted list.
QString modellingBriefText(const PhotoDraftBrief& brief);

// The default modelling prompt of the interface language.
QString photoDraftDefaultPrompt(bool english);

// The dimension sentence, or an empty string when no dimension is given.
QString measuredDimensionsText(const PhotoDraftDimensions& dimensions);

QString photoBriefPrompt(const QString& userPrompt, const PhotoDraftDimensions& dimensions);
QString photoPlanPrompt(const QString& userPrompt, const PhotoDraftDimensions& dimensions, const QString& correction,
                        const std::optional<PhotoDraftBrief>& brief);

// The line before the previous plan in a correction prompt.
QString previousPlanNote();

// A stage-one answer, when it is a complete brief; anything else is none.
std::optional<PhotoDraftBrief> parseModellingBrief(const QByteArray& text);

} // namespace ruvo
