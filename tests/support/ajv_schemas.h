#pragma once

// Checks documents against the schemas varno generates with Ajv, a validator
// no one here wrote, in the strict mode structured outputs need. A test
// binary gets the script and Ajv's modules through varno_test_ajv().

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <stdexcept>
#include <string>
#include <vector>

namespace varno_test {

struct AjvCase {
    QString name;   // file-name safe
    QString schema; // a key of the schema map
    QJsonObject document;
};

namespace detail {

inline void writeJson(const QString& path, const QJsonObject& object)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson(QJsonDocument::Compact)) < 0)
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace detail

// Whether Ajv accepts each case, by case name. Throws when a schema does not
// compile in strict mode or node fails.
inline QMap<QString, bool> ajvVerdicts(const QMap<QString, QJsonObject>& schemas, const std::vector<AjvCase>& cases)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        throw std::runtime_error("no temporary folder");
    for (auto it = schemas.constBegin(); it != schemas.constEnd(); ++it)
        detail::writeJson(folder.filePath(it.key() + QStringLiteral(".schema.json")), it.value());
    for (const AjvCase& c : cases)
        detail::writeJson(folder.filePath(c.name + QStringLiteral(".case.json")),
                          QJsonObject{{QStringLiteral("kind"), c.schema}, {QStringLiteral("document"), c.document}});
    QProcess node;
    node.start(QStringLiteral("node"), {QStringLiteral(VARNO_AJV_SCRIPT), QStringLiteral(VARNO_AJV_MODULES), folder.path()});
    if (!node.waitForFinished(60000) || node.exitStatus() != QProcess::NormalExit || node.exitCode() != 0)
        throw std::runtime_error("Ajv failed: " + node.readAllStandardError().toStdString());
    QMap<QString, bool> verdicts;
    for (const QByteArray& line : node.readAllStandardOutput().split('\n')) {
        const qsizetype colon = line.indexOf(": ");
        if (colon > 0)
            verdicts.insert(QString::fromUtf8(line.left(colon)), line.mid(colon + 2) == "valid");
    }
    return verdicts;
}

} // namespace varno_test
