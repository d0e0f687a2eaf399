/*
 * Composes the text shown over the viewport from plain values, without reading or changing any
 * view state. Callers pass in numbers, names and flags, and an empty string means there is nothing
 * to show.
 */
#include "viewport/widget/overlay_texts.h"

namespace ruvo {

QString walkReadoutText(bool collision, double eyeZ, double fieldOfView)
{
    const QString mode = collision ? QStringLiteral("碰撞及樓梯") : QStringLiteral("自由漫遊 · PgUp/PgDn 升降");
    // The numbers use fixed notation with 0 and 1 decimals, so an eye height of 1600.4 and a field
    // of 60 read 1600 mm and 60.0°.
    return QStringLiteral("%1 · 視點 Z %2 mm · 視野 %3° · 點門開關 · 拖動轉頭 · W/A/S/D 行走 · Shift 加速 · Esc 返回")
        .arg(mode)
        .arg(eyeZ, 0, 'f', 0)
        .arg(fieldOfView, 0, 'f', 1);
}

QString sectionLabelText(int axis, double offset)
{
    static const char* const letters[] = {"X", "Y", "Z"};
    // An axis outside 0 to 2 falls back to X, which keeps the array access in range.
    const QString letter = QLatin1String(letters[axis >= 0 && axis < 3 ? axis : 0]);
    return QStringLiteral("SECTION · %1 = %2 mm · 拖動設定滑桿移動剖切面").arg(letter).arg(offset, 0, 'f', 1);
}

QString statusLineText(bool perspective, const QString& selectionDescription,
                       const std::optional<QString>& editingGroupName)
{
    const QString projection = perspective ? QStringLiteral("Perspective") : QStringLiteral("Parallel");
    // Only a missing name drops this part; a present but empty one still shows the prefix.
    const QString editing = editingGroupName ? QStringLiteral(" · Editing ") + *editingGroupName : QString();
    // Passing all the strings in one call replaces the markers in a single pass, so a "%1" inside
    // a group name stays as typed.
    return QStringLiteral("%1 · mm · %2%3").arg(projection, selectionDescription, editing);
}

QString tabCycleSuffix(int index, int count)
{
    // One candidate leaves nothing to cycle through, and returning here also keeps a count of 0
    // out of the modulo below.
    if (count < 2)
        return {};
    // The zero-based index wraps round and is shown from one: index 4 of 3 candidates reads 2/3.
    return QStringLiteral(" · Tab %1/%2").arg(index % count + 1).arg(count);
}

QString pickKindName(int kind)
{
    switch (kind) {
    case 1: return QStringLiteral("Face / 面");
    case 2: return QStringLiteral("Edge / 邊");
    case 3: return QStringLiteral("Vertex / 頂點");
    default: return QStringLiteral("Object / 物件");
    }
}

QString valueReadoutText(double value, const QString& unit)
{
    return QStringLiteral("%1 %2").arg(QString::number(value, 'f', 3), unit);
}

QString toolPromptText(const ToolPromptState& state)
{
    // The case numbers are values of the Tool enum: 35 RestoreFillets, 8 Fillet, 21 Trim and 22
    // Extend. They must change together with it; other tools get no prompt.
    switch (state.tool) {
    case 35:
        return QStringLiteral("還原直角 · 已選 %1 項 · 逐一點選圓弧或圓角面 · Enter 套用").arg(state.selectionCount);
    case 8: {
        const QString action = state.hasFirstPoint ? QStringLiteral("移動預覽 · 點擊或 Enter 確定 · Shift 增減邊")
                                                   : QStringLiteral("Shift＋點選增減邊 · 點已選邊預覽，或輸入 R20 按 Enter");
        // The radius appears only during a preview, with its own separator, so leaving it out
        // leaves no stray dot.
        const QString radius = state.previewing ? QStringLiteral("R%1 · ").arg(state.liveValue, 0, 'f', 2) : QString();
        return QStringLiteral("圓角 · 已選 %1 條邊 · %2%3").arg(state.selectedEdgeCount).arg(radius).arg(action);
    }
    case 21:
        return state.hasBoundary ? QStringLiteral("② 點要剪走的一段 · Esc 重選界線") : QStringLiteral("① 點選要停在的界線");
    case 22:
        return state.hasBoundary ? QStringLiteral("② 點要拉長的線，靠近要延伸的一端 · Esc 重選界線")
                                 : QStringLiteral("① 點選要停在的界線");
    default:
        return {};
    }
}

QString clippedToolMessage(const QString& message)
{
    // The limit counts UTF-16 units, so a Chinese character in the basic plane counts as one, like
    // a Latin letter.
    return message.size() <= 130 ? message : message.left(130);
}

} // namespace ruvo
