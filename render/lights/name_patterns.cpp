/*
 * Builds the patterns that sort scene items by name, each a local static made on the first call
 * and shared from then on.
 */
#include "render/lights/name_patterns.h"

namespace ruvo {

namespace {

// The Chinese words need decoding as UTF-8, or they would not match.
QRegularExpression words(const char* alternatives)
{
    return QRegularExpression(QString::fromUtf8(alternatives), QRegularExpression::CaseInsensitiveOption);
}

} // namespace

const QRegularExpression& ceilingNamePattern()
{
    static const QRegularExpression pattern = words("ceiling|天花|吊頂|吊顶");
    return pattern;
}

const QRegularExpression& floorNamePattern()
{
    static const QRegularExpression pattern = words("floor|地板|地面|地台|地坪");
    return pattern;
}

const QRegularExpression& fixtureNamePattern()
{
    static const QRegularExpression pattern
        = words("downlight|spotlight|pendant|light fixture|燈位|射燈|筒燈|吊燈|吊灯|射灯|筒灯");
    return pattern;
}

// There are no word boundaries, so "portable" matches through "table"; the light balancing
// therefore tests the box's size as well.
const QRegularExpression& worktopNamePattern()
{
    static const QRegularExpression pattern = words("worktop|counter|desktop|desk|table|island|檯面|枱面|桌面|中島|工作台");
    return pattern;
}

} // namespace ruvo
