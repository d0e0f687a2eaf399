/*
 * Lets the user choose a PDF page, scale it from two clicked points and place it in the model. The
 * page view turns clicks into image-pixel points and reports each new one; the dialog enables
 * calibration from that and uses the points with the typed distance to size the record. Edits
 * gather in a working copy: page and size change it at once, while the other fields stay in their
 * widgets until the dialog is accepted. Only a copy that passes validation replaces the caller's
 * record.
 */
#include "app/shell/underlay_dialog.h"
#include "app/dialogs/shell_dialogs.h"

#include "import/pdf/underlay_record.h"
#include "model/document/cad_task.h"
#include "model/records/pdf_underlay_check.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>

namespace ruvo {

namespace {

// One page image at the scene origin, unscaled, so scene coordinates are the
// image's pixels; collects up to two picked points.
class CalibrationView : public QGraphicsView {
public:
    CalibrationView()
    {
        setScene(&scene);
    }
    // The scene is a member and so dies before the QGraphicsView base; detaching it first keeps
    // the base from holding a destroyed scene.
    ~CalibrationView() override
    {
        setScene(nullptr);
    }

    // Shows a page (none when the image is null) and forgets the picked points.
    void loadPage(const QImage& image)
    {
        // Clearing deletes every item in the scene, so the pointers must be reset with it, or the
        // next picks would delete the old markers again. The callback is not run here; the caller
        // has to refresh whatever depends on the points.
        scene.clear();
        pageItem = nullptr;
        segment = nullptr;
        firstMarker = nullptr;
        secondMarker = nullptr;
        points.clear();
        if (image.isNull())
            return;
        pageItem = scene.addPixmap(QPixmap::fromImage(image));
        pageItem->setPos(0, 0);
        scene.setSceneRect(pageItem->boundingRect());
        fitInView(sceneRect(), Qt::KeepAspectRatio);
    }

    QGraphicsScene scene;
    QGraphicsPixmapItem* pageItem = nullptr;
    QGraphicsLineItem* segment = nullptr;
    QGraphicsEllipseItem* firstMarker = nullptr;
    QGraphicsEllipseItem* secondMarker = nullptr;
    QList<QPointF> points;
    std::function<void()> pointsChanged;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Ctrl + left falls through to the base class, whose hand-drag mode pans the view. A plain
        // left press never reaches it, so picking a point cannot start a drag.
        if (event->button() != Qt::LeftButton || (event->modifiers() & Qt::ControlModifier)) {
            QGraphicsView::mousePressEvent(event);
            return;
        }
        if (!pageItem)
            return;
        const QPointF at = mapToScene(event->position().toPoint());
        if (!pageItem->sceneBoundingRect().contains(at))
            return;
        // A third click starts a new pair: deleting the items also takes them out of the scene,
        // and the callback below then sees one point, not three.
        if (points.size() == 2) {
            for (QGraphicsItem* item : {static_cast<QGraphicsItem*>(firstMarker),
                     static_cast<QGraphicsItem*>(secondMarker), static_cast<QGraphicsItem*>(segment)})
                delete item;
            firstMarker = secondMarker = nullptr;
            segment = nullptr;
            points.clear();
        }
        points.append(at);
        // Markers keep their screen size at any zoom.
        auto* marker = scene.addEllipse(-4, -4, 8, 8, QPen(QColor(QStringLiteral("#00BFE8")), 2),
            QBrush(QColor(QStringLiteral("#00BFE8"))));
        marker->setFlag(QGraphicsItem::ItemIgnoresTransformations);
        marker->setPos(at);
        (points.size() == 1 ? firstMarker : secondMarker) = marker;
        if (points.size() == 2) {
            QPen pen(QColor(QStringLiteral("#007FFF")), 2);
            // A cosmetic pen stays 2 pixels wide on screen however far the page is zoomed.
            pen.setCosmetic(true);
            segment = scene.addLine(QLineF(points[0], points[1]), pen);
        }
        if (pointsChanged)
            pointsChanged();
        event->accept();
    }

    void wheelEvent(QWheelEvent* event) override
    {
        const double factor = event->angleDelta().y() > 0 ? 1.2 : 1.0 / 1.2;
        const double next = transform().m11() * factor;
        // The view is never rotated, so m11 is its zoom. A step that would leave the range is
        // dropped whole: at 26, another 1.2 would give 31.2, so the zoom stays at 26.
        if (next > 0.02 && next < 30.0)
            scale(factor, factor);
        event->accept();
    }
};

// Range and decimals must be set before the value: a new box stops at 99.99 and rounds to two
// decimals, which would turn 1234.567 into 99.99.
QDoubleSpinBox* numberBox(const char* name, double minimum, double maximum, double value)
{
    auto* box = new QDoubleSpinBox;
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(minimum, maximum);
    box->setDecimals(3);
    box->setValue(value);
    return box;
}

} // namespace

bool underlayDialog(QWidget* parent, PdfUnderlay& underlay, const QString& path, int pageCount)
{
    // Cancelling, or a validation error at the end, leaves the caller's underlay untouched because
    // only this copy is edited.
    PdfUnderlay working = underlay;
    const QString sourceName = underlay.name;

    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("pdfUnderlayDialog"));
    dialog.setWindowTitle(QStringLiteral("PDF 底圖 · 選頁及校準 / Reference underlay"));
    dialog.resize(900, 760);
    auto* layout = new QVBoxLayout(&dialog);
    auto* help = new QLabel(QStringLiteral(
        "在圖上點兩個已知距離的點 → 輸入實際 mm → 按校準。滾輪放大；Ctrl + 拖曳移動預覽。\n"
        "底圖不會自動變成 CAD 線；請用 Line / Rectangle 跟圖畫。尺寸與底圖會儲存在工程內。"));
    help->setWordWrap(true);
    layout->addWidget(help);
    auto* view = new CalibrationView;
    view->setObjectName(QStringLiteral("pdfCalibrationView"));
    view->setMinimumSize(550, 360);
    view->setDragMode(QGraphicsView::ScrollHandDrag);
    view->setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    layout->addWidget(view, 1);

    auto* form = new QFormLayout;
    auto* pageBox = new QSpinBox;
    pageBox->setObjectName(QStringLiteral("pdfPage"));
    // The current page counts towards the limit, so page 5 is still shown as 5 when the page count
    // passed in is 0, instead of being clamped.
    pageBox->setRange(1, std::max(underlay.page, pageCount));
    pageBox->setValue(underlay.page);
    pageBox->setEnabled(!path.isEmpty());
    form->addRow(QStringLiteral("頁 / Page"), pageBox);
    auto* nameEdit = new QLineEdit(underlay.name);
    form->addRow(QStringLiteral("名稱 / Name"), nameEdit);
    auto* distanceBox = numberBox("pdfKnownDistance", 0.001, 10'000'000.0, 1000.0);
    auto* calibrate = new QPushButton(QStringLiteral("按兩點距離校準 / Calibrate"));
    calibrate->setObjectName(QStringLiteral("pdfCalibrate"));
    auto* distanceRow = new QHBoxLayout;
    distanceRow->addWidget(distanceBox, 1);
    distanceRow->addWidget(calibrate);
    form->addRow(QStringLiteral("已知距離 (mm)"), distanceRow);
    auto* widthBox = numberBox("pdfWidth", 0.01, 10'000'000.0, working.width);
    auto* heightBox = numberBox("pdfHeight", 0.01, 10'000'000.0, working.height);
    // These boxes only display the calibrated size, rounded to three decimals; they are never read
    // back, so the working copy keeps full precision.
    for (QDoubleSpinBox* box : {widthBox, heightBox})
        box->setReadOnly(true);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(widthBox);
    sizeRow->addWidget(heightBox);
    form->addRow(QStringLiteral("校準後寬 × 高 (mm)"), sizeRow);
    auto* planeBox = new QComboBox;
    planeBox->addItems({QStringLiteral("XY · 平面"), QStringLiteral("XZ · 正面"), QStringLiteral("YZ · 側面")});
    planeBox->setCurrentIndex(underlay.plane);
    form->addRow(QStringLiteral("描圖平面"), planeBox);
    auto* xBox = numberBox("pdfX", -10'000'000.0, 10'000'000.0, underlay.origin.x);
    auto* yBox = numberBox("pdfY", -10'000'000.0, 10'000'000.0, underlay.origin.y);
    auto* zBox = numberBox("pdfZ", -10'000'000.0, 10'000'000.0, underlay.origin.z);
    auto* cornerRow = new QHBoxLayout;
    for (QDoubleSpinBox* box : {xBox, yBox, zBox})
        cornerRow->addWidget(box);
    form->addRow(QStringLiteral("左下角 X / Y / Z (mm)"), cornerRow);
    auto* angleBox = numberBox("pdfAngle", -360.0, 360.0, underlay.angle);
    form->addRow(QStringLiteral("旋轉角度 (°)"), angleBox);
    auto* opacityBox = numberBox("pdfOpacity", 0.0, 100.0, underlay.opacity * 100.0);
    form->addRow(QStringLiteral("不透明度 (%)"), opacityBox);
    auto* visibleCheck = new QCheckBox;
    visibleCheck->setChecked(underlay.visible);
    form->addRow(QStringLiteral("顯示底圖"), visibleCheck);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    // Shows the working copy's page and size. Loading forgets the picked points without a
    // callback, so calibration is switched off here by hand.
    const auto loadPage = [&] {
        view->loadPage(underlayImage(working.png));
        widthBox->setValue(working.width);
        heightBox->setValue(working.height);
        calibrate->setEnabled(false);
    };
    view->pointsChanged = [&] { calibrate->setEnabled(view->points.size() == 2); };
    QObject::connect(calibrate, &QPushButton::clicked, &dialog, [&] {
        try {
            // The button is enabled only while two points exist, so both lookups find one. The
            // points stay afterwards, and another distance can be tried on the same pair. Errors
            // are caught because an exception must not escape a slot into Qt's event loop.
            calibrateUnderlay(working, view->points.value(0), view->points.value(1), distanceBox->value());
            widthBox->setValue(working.width);
            heightBox->setValue(working.height);
        } catch (const std::exception& error) {
            showMessage(&dialog, QMessageBox::Warning, QStringLiteral("校準"), QString::fromUtf8(error.what()));
        }
    });
    QObject::connect(pageBox, &QSpinBox::valueChanged, &dialog, [&](int value) {
        try {
            // The box counts pages from 1, the renderer from 0: choosing page 3 renders index 2.
            const int index = value - 1;
            const PdfPage page = cadTask(&dialog, QStringLiteral("讀取 PDF 頁…"),
                [path, index] { return renderPdf(path, index, 3072); });
            PdfUnderlay fresh = underlayFromPage(page, sourceName, index);
            // The new page brings its own size, which discards any earlier calibration, but the id
            // is kept so the record remains the same underlay. Name and placement come from the
            // widgets on acceptance, so replacing the copy does not lose them.
            fresh.id = working.id;
            working = fresh;
            loadPage();
        } catch (const std::exception& error) {
            showMessage(&dialog, QMessageBox::Warning, QStringLiteral("PDF"), QString::fromUtf8(error.what()));
            // Puts the box back on the page still held; without the blocker this would trigger
            // another render.
            const QSignalBlocker blocker(pageBox);
            pageBox->setValue(working.page);
        }
    });

    loadPage();
    // The first fit ran before the layout had given the view its size, so it is repeated once the
    // dialog's event loop runs.
    QTimer::singleShot(0, view, [view] { view->fitInView(view->sceneRect(), Qt::KeepAspectRatio); });
    if (runDialog(dialog) != QDialog::Accepted)
        return false;
    working.name = nameEdit->text();
    working.origin = {xBox->value(), yBox->value(), zBox->value()};
    working.plane = planeBox->currentIndex();
    working.angle = angleBox->value();
    // The box holds percent, the record a fraction: 35 becomes 0.35.
    working.opacity = opacityBox->value() / 100.0;
    working.visible = visibleCheck->isChecked();
    // Throws through to the caller before the assignment below, so invalid values never reach the
    // caller's record.
    validatePdfUnderlay(working);
    underlay = working;
    return true;
}

} // namespace ruvo
