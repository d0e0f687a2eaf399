// Automatic dimensions of a picked object: the dialog previews the whole view
// with the request and stores the request on the view; the dimensions are
// made again at every generation, so they follow the model.
#include "drawings/workspace/drawing_workspace.h"

#include "drawings/workspace/failure_text.h"

#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <map>
#include <stdexcept>

namespace ruvo {

// Works on a copy of the view until the dialog is accepted, so cancelling stores nothing. Preview
// and result both read the same controls through selectedKinds, which keeps what is stored equal
// to what was last requested on screen.
void DrawingWorkspace::autoDimensionDialog(const QString& sourceId, const QStringList& edgeTokens)
{
    const DrawingView* current = currentView();
    if (!current || !currentDocument)
        throw std::runtime_error("請先建立並更新圖紙。");
    // Copied because each preview starts from this state while the dialog runs its own event loop.
    const DrawingView view = *current;
    const std::vector<Entity>& objects = document.data().objects;

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("autoDimensionDialog"));
    dialog.setWindowTitle(QStringLiteral("Auto Dimension · 預覽後確認"));
    dialog.resize(900, 650);
    auto* layout = new QVBoxLayout(&dialog);

    // Created without a parent, like the other widgets here; adding them to the dialog's layout
    // makes the dialog their owner.
    auto* sources = new QComboBox;
    sources->setObjectName(QStringLiteral("dimensionSource"));
    // Lists the picked object, then its parents upwards, stopping at the root or at an id that is
    // not found.
    for (QString id = sourceId; !id.isEmpty();) {
        const Entity* entity = findEntity(objects, id);
        if (!entity)
            break;
        sources->addItem(entity->name, entity->id);
        id = entity->parentId;
    }
    // Preselects the last entry, the outermost parent found. An empty list gives index -1, meaning
    // no selection.
    sources->setCurrentIndex(sources->count() - 1);
    layout->addWidget(sources);

    struct Kind {
        const char* key;
        const char* text;
        bool checked;
        bool enabled;
    };
    const int type = view.type;
    // A kind is enabled only where the view can show it: side views have no width, a top view has
    // no height. Disabled boxes start unchecked and cannot be toggled, so they never enter the
    // request.
    const Kind kinds[] = {
        {"overall", "Overall", true, true},
        {"width", "Width", false, type != DrawingRight && type != DrawingLeft},
        {"height", "Height", false, type != DrawingTop},
        {"depth", "Depth", false, type == DrawingTop || type == DrawingRight || type == DrawingLeft},
        {"internal", "Internal", false, true},
        {"thickness", "Panel Thickness", false, true},
        {"holes", "Hole Spacing", false, true},
        {"horizontal", "Horizontal", false, true},
        {"vertical", "Vertical", false, true},
        {"aligned", "Aligned", false, true},
        {"selected", "Selected Edges", false, !edgeTokens.isEmpty()},
    };
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    // Ordered by key, not by position in the row, so the request lists its kinds alphabetically
    // whatever order they were ticked in.
    std::map<QString, QCheckBox*> boxes;
    for (const Kind& kind : kinds) {
        auto* box = new QCheckBox(QString::fromLatin1(kind.text));
        box->setObjectName(QStringLiteral("autoDim_") + QString::fromLatin1(kind.key));
        box->setChecked(kind.checked);
        box->setEnabled(kind.enabled);
        row->addWidget(box);
        boxes.emplace(QString::fromLatin1(kind.key), box);
    }

    auto* previewScene = new QGraphicsScene(&dialog);
    auto* preview = new DrawingCanvas(previewScene);
    preview->setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    preview->setBackgroundBrush(QColor(QStringLiteral("#f5f3ed")));
    layout->addWidget(preview, 1);
    auto* summary = new QLabel;
    summary->setWordWrap(true);
    layout->addWidget(summary);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);

    const auto selectedKinds = [&] {
        QStringList selected;
        for (const auto& [key, box] : boxes) {
            if (!box->isChecked())
                continue;
            // This box stands for the picked edges, so their tokens go in instead of its key.
            // Overall and Selected Edges with tokens t1 and t2 give overall, t1, t2.
            if (key == QStringLiteral("selected"))
                selected.append(edgeTokens);
            else
                selected.append(key);
        }
        return selected;
    };
    // Captures the controls by reference, which works because they live until exec() has returned.
    const auto refreshAutoDimensionPreview = [&] {
        const QString failure = failureText([&] {
            const QStringList selected = selectedKinds();
            DrawingView request = view;
            // Replaces the request for this source only; requests for other sources stay in the
            // copy and show in the preview too.
            request.autoDimensions[sources->currentData().toString()] = selected;
            const DrawingDocument drawing = projectDrawing(this, document.data(), request);
            renderDocument(previewScene, preview, drawing, {}, {});
            summary->setText(QStringLiteral("%1 dimensions · mm\n").arg(drawing.dimensions.size())
                             + drawing.warnings.join(QStringLiteral("\n")));
            // Counts the dimensions of the whole drawing, including those requested for other
            // sources.
            ok->setEnabled(!selected.isEmpty() && !drawing.dimensions.empty());
        });
        if (!failure.isEmpty())
            summary->setText(failure);
    };
    for (const auto& [key, box] : boxes)
        connect(box, &QCheckBox::toggled, &dialog, refreshAutoDimensionPreview);
    connect(sources, &QComboBox::currentIndexChanged, &dialog, refreshAutoDimensionPreview);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    // Needed once by hand, because the initial ticks and the source were set before the signals
    // were connected.
    refreshAutoDimensionPreview();
    // The scene rectangle holds the drawing's margin too; fitting only the items would leave scroll bars.
    QTimer::singleShot(0, &dialog, [&] { preview->fitInView(previewScene->sceneRect(), Qt::KeepAspectRatio); });
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Reads the controls again after acceptance; autoDimension checks the source and the kinds
    // before storing them.
    autoDimension(sources->currentData().toString(), selectedKinds());
}

void DrawingWorkspace::autoDimension(const QString& sourceId, const QStringList& kinds)
{
    // An empty list of kinds is refused, so this method cannot be used to clear a request.
    if (!currentView() || !findEntity(document.data().objects, sourceId) || kinds.isEmpty())
        throw std::runtime_error("Select a valid drawing object and dimension types");
    // Assigning replaces the source's earlier kinds instead of adding to them: width after overall
    // leaves only width. The lambda refers to the parameters, so it has to run before this method
    // returns.
    commitReprojected(QStringLiteral("Auto Dimension"),
                      [&](DrawingView& view) { view.autoDimensions[sourceId] = kinds; }, true);
}

void DrawingWorkspace::setInclude3DDimensions(bool on)
{
    // Without a current view this does nothing, whereas autoDimension throws.
    if (!currentView())
        return;
    commitReprojected(QStringLiteral("Include 3D Dimensions"),
                      [on](DrawingView& view) { view.include3DDimensions = on; }, false);
}

} // namespace ruvo
