/*
 * Runs the performance dialog: worker, cache and undo limits, presets that fill them in, and a
 * status area showing live figures beside what the current entries would give. PerformanceDialog
 * holds the widget pointers, machine figures and last CPU sample that the helpers and signal
 * handlers share. An edit, a preset or the one-second timer leads to refreshPerformanceStatus,
 * which reads the widgets and changes no settings. On OK the values are stored and synced before
 * the undo limit is refreshed and the host applies them.
 */
#include "app/settings/performance_dialog.h"

#include "app/settings/settings_host.h"
#include "geometry/exact/exact_validation.h"
#include "model/document/document.h"
#include "model/records/performance_log.h"
#include "platform/process_cpu.h"
#include "platform/process_memory.h"
#include "platform/system_memory.h"
#include "viewport/display/geometry_pool.h"
#include "viewport/display/preview_renderer.h"
#include "viewport/widget/performance_report.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QFormLayout>
#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

// Milliseconds since the first call, which starts the clock. Just the difference between two
// results is of use, and changes to the system time do not disturb it.
double monotonicMilliseconds()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// A negative reading is replaced by 0 so that it cannot enter the CPU percentage as a negative
// time.
double cpuSeconds()
{
    const double seconds = processCpuSeconds();
    return seconds < 0.0 ? 0.0 : seconds;
}

// Keeps 0, which stands for automatic, and lifts other values to at least 64 MiB: 10 is stored as
// 64, 200 stays 200.
int storedBudget(int value)
{
    return value == 0 ? 0 : std::max(value, 64);
}

// A missing key or a value that is not a number gives 0, so a report without some entry still
// produces a complete status text.
double number(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toDouble(0.0);
}

} // namespace

// The pool's and the hidden cache's own rules, so the figures show what applying gives.
int resolvedWorkerCount(int threads, int processors)
{
    return geometryThreadCount(threads, processors);
}

int resolvedHiddenBudgetMiB(bool retain, int hiddenMiB, std::uint64_t totalMemory)
{
    return static_cast<int>(hiddenCacheMiB(retain, hiddenMiB, totalMemory));
}

// Picks the hidden cache size for the largest preset: one eighth of the RAM, at most 4096 MiB. An
// unknown total, given as 0, yields 512.
int presetHiddenCacheMiB(std::uint64_t totalMemory)
{
    if (totalMemory == 0)
        return 512;
    // Counts in units of 16 MiB, of which 32 GiB has 2048, so totals of at least one unit more
    // take the fixed size. Exactly 32 GiB goes through the division below and also comes to 4096.
    if ((totalMemory >> 24) >= 2049)
        return 4096;
    // Dividing bytes by 8 MiB gives an eighth of the total, already in MiB: 8 GiB becomes 1024.
    // Totals under 1 GiB count as 1 GiB and give 128. The mask below then makes the result even,
    // so 1025 turns into 1024.
    const std::uint64_t mib = std::max<std::uint64_t>(totalMemory, 1ull << 30) / (8ull << 20);
    return static_cast<int>(std::min<std::uint64_t>(mib & ~std::uint64_t(1), 65536));
}

// Creates a spin box and adds it to the form as a labelled row. Qt shows the special text in place
// of the minimum, so automatic rows need a minimum of 0, the value read as automatic elsewhere.
// The range is set before the value so that large stored numbers are not cut to the default limit
// of 99.
QSpinBox* addSettingsSpinRow(const SettingsHost& host, QFormLayout* form, const char* objectName, const QString& label,
    int minimum, int maximum, int value, bool automatic)
{
    auto* box = new QSpinBox;
    box->setObjectName(QString::fromUtf8(objectName));
    box->setRange(minimum, maximum);
    if (automatic)
        box->setSpecialValueText(host.text("自動", "Automatic"));
    box->setValue(value);
    form->addRow(label, box);
    return box;
}

// Rewrites the three status labels from the widgets and the live counters. It also replaces the
// CPU sample, so each call reports the usage since the previous call, whether that came from the
// timer or from an edit.
void refreshPerformanceStatus(PerformanceDialog& d)
{
    const SettingsHost& host = *d.host;
    const double now = monotonicMilliseconds();
    const double cpu = cpuSeconds();
    const double elapsed = now - d.lastMilliseconds;
    // CPU seconds over elapsed milliseconds, as a percentage of one core: 0.5 s of CPU time in
    // 1000 ms is 0.5 * 100000 / 1000 = 50. Two busy cores give 200. Two calls at the same instant
    // give 0 instead of a division by zero.
    const double cpuPercent = elapsed > 0.0 ? (cpu - d.lastCpuSeconds) * 100000.0 / elapsed : 0.0;
    d.lastMilliseconds = now;
    d.lastCpuSeconds = cpu;

    const std::int64_t resident = processMemory().residentBytes;
    const QString ram = d.totalMemory == 0 ? host.text("未知", "Unknown")
                                           : QString::number(static_cast<double>(d.totalMemory) / double(1ull << 30), 'f', 1);
    const QString process = resident < 0 ? QStringLiteral("-1")
                                         : QString::number(static_cast<double>(resident) / double(1 << 20), 'f', 0);
    // Each arg call fills the lowest placeholder number still left, so the calls must follow the
    // numbering, and both translations need the same set of placeholders.
    d.hardware->setText(host.text("CPU：%1 個邏輯處理器 · RAM：%2 GiB · 程式：%3 MiB\nCPU 用量：%4%（100% 代表一個核心）",
                            "CPU: %1 logical processors · RAM: %2 GiB · Process: %3 MiB\nCPU: %4% (100% = one core)")
                            .arg(d.processors)
                            .arg(ram, process)
                            .arg(cpuPercent, 0, 'f', 1));

    const int workers = resolvedWorkerCount(d.threads->value(), d.processors);
    // Automatic queues two objects per worker: 4 workers give a batch of 8.
    const int window = d.queueWindow->value() > 0 ? d.queueWindow->value() : 2 * workers;
    const int hidden = resolvedHiddenBudgetMiB(d.retain->isChecked(), d.hiddenMiB->value(), d.totalMemory);
    // Follows the same floor as storedBudget, so the text shows what OK would store: 30 counts as
    // 64. Automatic is shown as 64 too.
    const int exact = d.exactMiB->value() > 0 ? std::max(d.exactMiB->value(), 64) : 64;
    const std::uint64_t objects = host.hiddenCacheObjects ? host.hiddenCacheObjects() : 0;
    const std::uint64_t bytes = host.hiddenCacheBytes ? host.hiddenCacheBytes() : 0;
    const QJsonObject cache = exactValidationCacheReport();
    const QJsonObject pool = geometryPoolStatus();
    // The first four figures are worked out from the entries in the dialog; the rest are current
    // readings. The exact cache budget therefore appears twice and may differ until the settings
    // are applied. The job count is the smaller of workers and batch, as a batch of 2 cannot keep
    // 8 workers busy.
    d.resourceStatus->setText(
        host.text("套用後：最多 %1 個獨立工作 · 每批 %2 件\n隱藏快取預算 %3 MiB · 精確快取預算 %4 MiB\n現有隱藏快取：%5 件／%6 MiB\n"
                  "精確快取：已用 %7／已套用上限 %8 MiB · 命中 %9／未命中 %10／釋放 %11\n並行工作：現時 %12 · 實際峰值 %13 · 已完成 %14",
            "On apply: up to %1 independent jobs · %2 objects/batch\nHidden cache budget %3 MiB · Exact cache budget %4 MiB\n"
            "Hidden cache: %5 objects / %6 MiB\nExact cache: used %7 / applied budget %8 MiB · hits %9 / misses %10 / "
            "evictions %11\nParallel jobs: active %12 · observed peak %13 · completed %14")
            .arg(std::min(workers, window))
            .arg(window)
            .arg(hidden)
            .arg(exact)
            .arg(objects)
            .arg(static_cast<double>(bytes) / double(1 << 20), 0, 'f', 1)
            .arg(number(cache, "used_bytes") / double(1 << 20), 0, 'f', 2)
            .arg(number(cache, "budget_bytes") / double(1 << 20), 0, 'f', 0)
            .arg(number(cache, "hits"), 0, 'f', 0)
            .arg(number(cache, "misses"), 0, 'f', 0)
            .arg(number(cache, "evictions"), 0, 'f', 0)
            .arg(pool.value(QStringLiteral("active_workers")).toInt())
            .arg(pool.value(QStringLiteral("peak_workers")).toInt())
            .arg(number(pool, "completed_jobs"), 0, 'f', 0));

    const QJsonObject info = host.graphicsInfo ? host.graphicsInfo() : QJsonObject();
    // The fallback covers a missing key only; an entry that is present but empty is shown as
    // empty.
    const auto infoText = [&](const char* key, const QString& fallback) {
        const QJsonValue v = info.value(QLatin1String(key));
        return v.isUndefined() ? fallback : v.toVariant().toString();
    };
    // A missing level in the report turns into an empty object, so the count reads as 0 and the
    // hint below appears instead of a frame time.
    const QJsonObject gpu = performanceReport(PerformanceLog::instance())
                                .value(QStringLiteral("timings")).toObject()
                                .value(QStringLiteral("render_gpu")).toObject();
    const QString frameTime = number(gpu, "count") > 0
        ? QString::number(number(gpu, "window_mean_ms"), 'f', 2) + QStringLiteral(" ms")
        : host.text("請開啟效能資料；或硬件不支援", "Enable overlay, or hardware unsupported");
    const bool software = info.value(QStringLiteral("software_renderer_suspected")).toBool();
    const QString last = software
        ? host.text("偵測到軟件渲染：請檢查顯示卡驅動及 Windows 圖形偏好。",
              "Software rendering detected: check the graphics driver and Windows graphics preference.")
        : host.text("GPU 負責畫面；精確 CAD 運算由 CPU 處理。", "GPU renders the viewport; exact CAD operations run on the CPU.");
    d.graphicsStatus->setText(host.text("3D GPU：%1\n驅動：%2 · Context：%3 · %4\nGPU 畫面時間：%5（不是使用率）\n%6",
                                  "3D GPU: %1\nDriver: %2 · Context: %3 · %4\nGPU frame time: %5 (not utilization)\n%6")
                                  .arg(infoText("gl_renderer", host.text("未知", "Unknown")),
                                      infoText("gl_vendor", host.text("未知", "Unknown")),
                                      infoText("gl_context_version", QString()),
                                      infoText("graphics_acceleration", QStringLiteral("unknown")), frameTime, last));
    // The empty style matters as well: it removes the warning colour when software rendering is no
    // longer reported.
    d.graphicsStatus->setStyleSheet(software ? QStringLiteral("color: #e1a343") : QString());
}

// Fills the widgets from a preset without storing anything. Index 0 is Custom and has no values of
// its own, so it and indexes outside the list leave the entries as they are.
void applyResourcePreset(PerformanceDialog& d, int index)
{
    if (index <= 0 || index > 3)
        return;
    const int p = d.processors;
    // These start values are the balanced preset, index 2, which has no branch below. Zeros mean
    // automatic. The other presets override just what differs, so a change here can reach them
    // too: index 3 leaves the batch size at its start value.
    int threads = 0, window = 0, idle = 30, hidden = 0, exact = 0, undo = 100;
    if (index == 1) {
        threads = p < 2 ? 1 : 2;
        window = 2;
        idle = 5;
        hidden = 64;
        undo = 30;
    } else if (index == 3) {
        // Leaves two processors free but keeps at least one worker: 16 processors give 14, 2 give
        // 1, and 128 are counted as 64 and give 62.
        threads = std::min(std::max(p, 3), 64) - 2;
        idle = 120;
        hidden = presetHiddenCacheMiB(d.totalMemory);
        exact = 512;
        undo = 200;
    }
    d.threads->setValue(threads);
    d.queueWindow->setValue(window);
    d.idleSeconds->setValue(idle);
    d.retain->setChecked(true);
    d.hiddenMiB->setValue(hidden);
    d.exactMiB->setValue(exact);
    d.undoSteps->setValue(undo);
    // The setters above fire the handler that switches the preset to Custom, so the chosen index
    // has to be put back after them.
    const QSignalBlocker block(d.preset);
    d.preset->setCurrentIndex(index);
    refreshPerformanceStatus(d);
}

// Builds the widgets from the stored settings, connects them, runs the dialog and stores the
// entries on OK. Connections that react to edits are made after the fields are filled, so loading
// does not count as an edit.
void showPerformanceSettings(SettingsHost& host)
{
    QSettings settings;
    PerformanceDialog d;
    d.host = &host;
    // At least 1, because this number also limits the range of the worker box and feeds the worker
    // calculation.
    d.processors = std::max(1, host.logicalProcessors ? host.logicalProcessors() : QThread::idealThreadCount());
    d.totalMemory = host.totalMemoryBytes ? host.totalMemoryBytes() : totalPhysicalMemoryBytes();

    // Declared after d and so destroyed before it: connections that use the dialog as their
    // context end while the d they refer to still exists.
    QDialog dialog(host.window);
    d.dialog = &dialog;
    dialog.setObjectName(QStringLiteral("performanceSettingsDialog"));
    dialog.setWindowTitle(host.text("效能／CPU／RAM／GPU", "Performance / CPU / RAM / GPU"));
    dialog.resize(700, 720);
    auto* outer = new QVBoxLayout(&dialog);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    d.hardware = new QLabel;
    d.hardware->setObjectName(QStringLiteral("performanceHardware"));
    d.hardware->setWordWrap(true);
    layout->addWidget(d.hardware);

    auto* form = new QFormLayout;
    layout->addLayout(form);
    d.preset = new QComboBox;
    d.preset->setObjectName(QStringLiteral("resourcePreset"));
    d.preset->addItems({host.text("自訂", "Custom"), host.text("省記憶體", "Save memory"),
        host.text("平衡（預設）", "Balanced (default)"), host.text("較多快取及並行運算", "More cache and parallel work")});
    form->addRow(host.text("快速設定", "Preset"), d.preset);
    // The upper limit follows this machine: with 8 processors the box runs from 0 to 8, and a
    // stored 32 opens as 8.
    d.threads = addSettingsSpinRow(host, form, "geometryThreads", host.text("運算線程上限", "Geometry workers"), 0,
        std::min(64, d.processors), settings.value(QStringLiteral("performance/geometryThreads"), 0).toInt(), true);
    d.queueWindow = addSettingsSpinRow(host, form, "geometryQueueWindow",
        host.text("每批待處理物件上限", "Queued objects per batch"), 0, 256,
        settings.value(QStringLiteral("performance/geometryQueueWindow"), 0).toInt(), true);
    d.idleSeconds = new QSpinBox;
    d.idleSeconds->setObjectName(QStringLiteral("geometryWorkerIdleSeconds"));
    d.idleSeconds->setRange(5, 300);
    d.idleSeconds->setSuffix(host.text(" 秒", " s"));
    // The range is already set, so a stored value of 2 opens as 5.
    d.idleSeconds->setValue(settings.value(QStringLiteral("performance/workerIdleSeconds"), 30).toInt());
    form->addRow(host.text("閒置線程釋放時間", "Idle worker release"), d.idleSeconds);
    d.retain = new QCheckBox(host.text("保留隱藏物件快取，方便再次顯示", "Retain hidden geometry for faster redisplay"));
    d.retain->setObjectName(QStringLiteral("retainHiddenGeometry"));
    d.retain->setChecked(settings.value(QStringLiteral("performance/retainHiddenGeometry"), true).toBool());
    form->addRow(d.retain);

    // Without keyboard tracking the box reports a number once it has been entered in full.
    // Otherwise typing 4096 would pass 4, 40 and 409 to the paired GiB box and the status text on
    // the way.
    const auto mibBox = [&](QSpinBox* box) {
        box->setSuffix(QStringLiteral(" MiB"));
        box->setSingleStep(64);
        box->setKeyboardTracking(false);
    };
    const auto gibBox = [&](const char* name, double maximum, const QString& special, double value) {
        auto* box = new QDoubleSpinBox;
        box->setObjectName(QString::fromUtf8(name));
        box->setDecimals(3);
        box->setRange(0, maximum);
        box->setSpecialValueText(special);
        box->setSuffix(QStringLiteral(" GiB"));
        box->setSingleStep(1);
        box->setKeyboardTracking(false);
        box->setValue(value);
        return box;
    };
    d.hiddenMiB = addSettingsSpinRow(host, form, "hiddenCacheMiB",
        host.text("隱藏幾何快取 RAM 預算", "Hidden geometry cache RAM budget"), 0, 65536,
        settings.value(QStringLiteral("performance/hiddenCacheMiB"), 0).toInt(), true);
    mibBox(d.hiddenMiB);
    d.hiddenMiB->setMinimumWidth(QFontMetrics(d.hiddenMiB->font()).horizontalAdvance(QStringLiteral("65536 MiB")) + 60);
    // Starts from the MiB box and not from the store, so it shows the value after range limits:
    // 1536 MiB opens as 1.5.
    d.hiddenGiB = gibBox("hiddenCacheGiB", 64, host.text("自動", "Automatic"), d.hiddenMiB->value() / 1024.0);
    form->addRow(host.text("以 GB 輸入（16 GiB = 16384 MiB）", "Enter GB (16 GiB = 16384 MiB)"), d.hiddenGiB);
    d.exactMiB = addSettingsSpinRow(host, form, "exactValidationCacheMiB",
        host.text("精確幾何驗證快取 RAM 預算", "Exact geometry validation cache budget"), 0, 16384,
        settings.value(QStringLiteral("performance/exactValidationCacheMiB"), 0).toInt(), true);
    mibBox(d.exactMiB);
    d.exactGiB = gibBox("exactValidationCacheGiB", 16, host.text("自動（64 MiB）", "Automatic (64 MiB)"),
        d.exactMiB->value() / 1024.0);
    form->addRow(host.text("精確快取以 GB 輸入", "Exact cache in GB"), d.exactGiB);
    d.undoSteps = new QSpinBox;
    d.undoSteps->setObjectName(QStringLiteral("undoSteps"));
    d.undoSteps->setRange(10, 1000);
    // The dialog shows the settings as stored now, like its other fields.
    refreshUndoStepLimit();
    d.undoSteps->setValue(undoStepLimit());
    form->addRow(host.text("Undo 保留步數", "Undo steps"), d.undoSteps);

    const auto retainToggled = [&d](bool on) {
        d.hiddenMiB->setEnabled(on);
        d.hiddenGiB->setEnabled(on);
    };
    // Sets the first state by hand, since the connection on the next line reports later toggles
    // only.
    retainToggled(d.retain->isChecked());
    QObject::connect(d.retain, &QCheckBox::toggled, &dialog, retainToggled);
    for (auto [mib, gib] : {std::pair{d.hiddenMiB, d.hiddenGiB}, std::pair{d.exactMiB, d.exactGiB}}) {
        // Init-captures: clang 14, which builds the sanitizer tests, cannot capture a binding.
        QObject::connect(mib, &QSpinBox::valueChanged, &dialog, [gib = gib](int value) {
            // Blocked so that the rounded GiB figure does not come back and alter the MiB value.
            // 64 MiB is 0.0625 GiB, which three decimals cannot hold, and converting the rounded
            // number back would no longer give 64.
            const QSignalBlocker block(gib);
            gib->setValue(value / 1024.0);
        });
        // This direction is not blocked: the MiB box holds the value that is stored, and its
        // change has to reach the status text. An entry of 0.3 GiB is 307.2 MiB and becomes 307,
        // after which the GiB box is set again from 307.
        QObject::connect(gib, &QDoubleSpinBox::valueChanged, &dialog,
            [mib = mib](double value) { mib->setValue(static_cast<int>(std::lround(value * 1024.0))); });
    }

    auto* explanation = new QLabel(host.text(
        "精確幾何快取重用完全相同且已通過驗證的幾何，供畫圖及編輯使用；隱藏快取則加快物件再次顯示。兩者按需要使用 RAM，超額時釋放舊快取，並非整個程式的 RAM 上限。\n"
        "CPU 並行度取決於可獨立運算的工作數；單一相連幾何仍可能串行處理。GPU 負責 3D 畫面及拖動預覽，精確 CAD 幾何由 CPU 處理。GPU 畫面時間需開啟下方效能資料；未取得利用率時不會顯示虛構百分比。",
        "The exact cache reuses identical, validated geometry during drawing and editing; the hidden cache speeds "
        "redisplay. Both use RAM on demand and evict older entries. Neither is a whole-process RAM limit.\nCPU "
        "concurrency depends on independent jobs; connected geometry may still require serial work. The GPU renders "
        "the 3D view and transform previews; exact CAD geometry runs on the CPU. Enable the overlay to measure GPU "
        "frame time. Unavailable GPU utilization is not reported as a fabricated percentage."));
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    d.resourceStatus = new QLabel;
    d.resourceStatus->setObjectName(QStringLiteral("performanceResourceStatus"));
    d.resourceStatus->setWordWrap(true);
    layout->addWidget(d.resourceStatus);
    d.graphicsStatus = new QLabel;
    d.graphicsStatus->setObjectName(QStringLiteral("performanceGraphicsStatus"));
    d.graphicsStatus->setWordWrap(true);
    layout->addWidget(d.graphicsStatus);
    // Gives the first refresh an earlier sample to subtract from; the percentage is the change
    // between two samples.
    d.lastMilliseconds = monotonicMilliseconds();
    d.lastCpuSeconds = cpuSeconds();

    // An edit by hand no longer matches a preset, so the combo box goes back to Custom before the
    // figures are recalculated.
    const auto valueChanged = [&d] {
        {
            const QSignalBlocker block(d.preset);
            d.preset->setCurrentIndex(0);
        }
        refreshPerformanceStatus(d);
    };
    // The GiB boxes are left out because their edits arrive here through the MiB boxes they set.
    for (QSpinBox* box : {d.threads, d.queueWindow, d.idleSeconds, d.hiddenMiB, d.exactMiB, d.undoSteps})
        QObject::connect(box, &QSpinBox::valueChanged, &dialog, valueChanged);
    QObject::connect(d.retain, &QCheckBox::toggled, &dialog, valueChanged);
    // activated comes from a choice by the user and not from setCurrentIndex, so the resets to
    // Custom in the code do not apply a preset.
    QObject::connect(d.preset, &QComboBox::activated, &dialog, [&d](int index) { applyResourcePreset(d, index); });

    d.overlay = new QCheckBox(host.text("顯示效能資料（FPS、延遲、記憶體）", "Show performance overlay (FPS, latency, memory)"));
    d.overlay->setObjectName(QStringLiteral("performanceOverlaySetting"));
    d.overlay->setChecked(host.performanceOverlay && host.performanceOverlay());
    layout->addWidget(d.overlay);
    auto* clear = new QPushButton(host.text("立即釋放閒置幾何快取", "Release unused geometry cache now"));
    clear->setObjectName(QStringLiteral("clearGeometryCache"));
    layout->addWidget(clear);
    // Takes effect at once, and Cancel does not bring the released entries back. The refresh shows
    // the new cache figures without waiting for the timer.
    QObject::connect(clear, &QPushButton::clicked, &dialog, [&d, &host] {
        if (host.clearDisplayCache)
            host.clearDisplayCache();
        clearExactValidationCache(false);
        refreshPerformanceStatus(d);
    });
    layout->addStretch(1);

    // CPU use, memory and job counts change without any widget changing, so they are polled once a
    // second. The timer belongs to the dialog and is deleted with it.
    auto* timer = new QTimer(&dialog);
    timer->setInterval(1000);
    QObject::connect(timer, &QTimer::timeout, &dialog, [&d] { refreshPerformanceStatus(d); });
    timer->start();
    // Fills the labels before the dialog appears; the timer's first tick is a second away.
    refreshPerformanceStatus(d);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults);
    // Uses the balanced preset and turns the overlay off, in the widgets alone. The overlay needs
    // its own line because presets do not cover it.
    QObject::connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, &dialog, [&d] {
        applyResourcePreset(d, 2);
        d.overlay->setChecked(false);
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    outer->addWidget(buttons);

    const bool accepted = host.exec(dialog);
    timer->stop();
    if (!accepted)
        return;
    // Automatic is stored as 0 and not as the number worked out for the status text, so it is
    // resolved again on the machine that later reads it.
    settings.setValue(QStringLiteral("performance/geometryThreads"), d.threads->value());
    settings.setValue(QStringLiteral("performance/geometryQueueWindow"), d.queueWindow->value());
    settings.setValue(QStringLiteral("performance/workerIdleSeconds"), d.idleSeconds->value());
    settings.setValue(QStringLiteral("performance/retainHiddenGeometry"), d.retain->isChecked());
    // The boxes allow entries from 1 to 63, which are raised to 64 here; the status text has
    // already counted the exact budget that way.
    settings.setValue(QStringLiteral("performance/hiddenCacheMiB"), storedBudget(d.hiddenMiB->value()));
    settings.setValue(QStringLiteral("performance/exactValidationCacheMiB"), storedBudget(d.exactMiB->value()));
    settings.setValue(QStringLiteral("performance/undoSteps"), d.undoSteps->value());
    // Has to come before the two calls below, which are there to bring the new values into use.
    settings.sync();
    refreshUndoStepLimit();
    if (host.applyResourceSettings)
        host.applyResourceSettings();
    const bool overlay = d.overlay->isChecked();
    // A host with this callback is handed the choice directly; otherwise the choice is written to
    // the store here.
    if (host.setPerformanceOverlay)
        host.setPerformanceOverlay(overlay);
    else
        settings.setValue(QStringLiteral("performance/overlay"), overlay);
    if (host.window)
        for (QAction* action : commandActions(host.window, QStringLiteral("Developer Performance Overlay"))) {
            // Brings the check mark of the matching commands in line with the dialog. Blocking
            // their signals keeps the change from running the command a second time.
            const QSignalBlocker block(action);
            action->setChecked(overlay);
        }
}

} // namespace ruvo
