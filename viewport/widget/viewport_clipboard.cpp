// Copy of the selection to the system clipboard as a small project document
// under the program's own format, readable by another running copy.
#include "viewport/widget/viewport.h"

#include "model/document/clipboard_selection.h"
#include "model/document/document.h"
#include "model/document/project_document.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace ruvo {

void Viewport::copySelection()
{
    const ProjectData clip = clipboardProject(document->data(), selection);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(clipboardSelectionFormat), writeProjectJson(clip));
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    if (toolPromptChanged)
        toolPromptChanged(QStringLiteral("Copied %1 selected elements · Ctrl+V to place").arg(selection.items.size()));
}

} // namespace ruvo
