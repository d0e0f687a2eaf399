#pragma once

#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

namespace ruvo {

// The written render images: (view name, file path) in the order written.
using RenderImageList = QList<QPair<QString, QString>>;

// The batch file for the view at 0-based `index`: "NN - name.png" in
// `folder`, the number at least two digits, characters a file name cannot
// hold replaced by "_", the name cut to 96 characters and, on whole
// characters, short enough that the file name with a copy number stays
// within 255 bytes of UTF-8; " (2)", " (3)"…
// added while a file of that name exists.
QString renderBatchFilePath(const QString& folder, int index, const QString& viewName);

// Writes `image` as a PNG carrying "Software", "ViewName" and the render keys
// the image itself carries, all at once or not at all. With `replace` false
// an existing file is never touched. False with the file's and the writer's
// reasons.
bool writeRenderImagePng(const QImage& image, const QString& viewName, const QString& path, bool replace,
    QString& fileError, QString& writerError);

} // namespace ruvo
