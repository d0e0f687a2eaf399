#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <vector>

namespace ruvo {

struct DrawingDimension;

// View kinds of a drawing: 0 Top, 1 Front, 2 Right, 3 Section, 4 Left, 5 Back, 6 Iso, 7 Custom.
enum DrawingViewKind : int {
    DrawingTop = 0,
    DrawingFront = 1,
    DrawingRight = 2,
    DrawingSection = 3,
    DrawingLeft = 4,
    DrawingBack = 5,
    DrawingIso = 6,
    DrawingCustom = 7,
};

// Electrical plan category of a drawing: 0 none, 1 power plan, 2 lighting plan.
enum ElectricalPlan : int {
    ElectricalPlanNone = 0,
    ElectricalPlanPower = 1,
    ElectricalPlanLighting = 2,
};

struct DrawingNote {
    QString id;
    QString text;
    QString objectId;
    double x = 0.0;
    double y = 0.0;

    bool operator==(const DrawingNote&) const = default;
};

struct DrawingSymbol {
    QString id;
    int kind = 0; // an electrical point kind, 0 to 25
    bool existing = false;
    double x = 0.0;
    double y = 0.0;
    double size = 100.0;
    double rotation = 0.0;

    bool operator==(const DrawingSymbol&) const = default;
};

// User override of one generated dimension of a drawing.
struct DimensionPresentation {
    double offset = 40.0;
    double textHeight = 14.0;
    double x = 0.0;
    double y = 0.0;
    QString color = QStringLiteral("#597e86");
    bool visible = true;
    bool deleted = false;

    bool operator==(const DimensionPresentation&) const = default;
};

struct DrawingView {
    QString id;
    QString name;
    QString sourceProjectId;
    QList<QString> sources;
    int type = DrawingTop;
    QString frameGroupId;
    bool faceColors = false;
    bool interior = false;
    QList<QString> excludedIds;
    double azimuth = 45.0;
    double elevation = 35.264389682754654;
    QList<QString> phases{QStringLiteral("Existing"), QStringLiteral("New Construction")};
    bool hiddenLines = true;
    bool dimensions = false;
    bool include3DDimensions = false;
    QMap<QString, QList<QString>> autoDimensions;
    double scale = 20.0;
    int electricalPlan = ElectricalPlanNone;
    double electricalSymbolScale = 1.0;
    QMap<QString, DimensionPresentation> dimensionEdits;
    double sectionDepth = 300.0;
    int sectionAxis = 1;
    bool sectionReverse = false;
    QByteArray generatedSignature;
    std::uint64_t lastGeneratedRevision = 0;
    std::vector<DrawingNote> notes;
    std::vector<DrawingSymbol> symbols;

    // Throws std::runtime_error with the message of the first fault.
    void validate() const;

    // The stored override of a dimension key, else the default presentation.
    DimensionPresentation dimensionPresentation(const QString& key) const;
    // Whether the dimension's presentation is switched off or deleted.
    bool isDimensionHidden(const DrawingDimension& dimension) const;

    bool operator==(const DrawingView&) const = default;
};

QJsonObject drawingViewToJson(const DrawingView& view);
// Reads one view and validates it; throws std::runtime_error on the first fault.
DrawingView drawingViewFromJson(const QJsonObject& object);

// Whether an electrical point kind is shown in a drawing of the given plan category.
bool symbolInPlan(int plan, int kind);

} // namespace ruvo
