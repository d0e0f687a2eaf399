#pragma once

#include <QSet>
#include <QString>

#include <gp_Trsf.hxx>

#include <array>

namespace ruvo {

// The plane that cuts a target object and its contents, in the target's frame.
struct SectionSettings {
    bool enabled = false;
    int axis = 1; // the target's local X, Y or Z
    double offset = 300.0;
    bool flipped = false;
    QString targetId;
};

// The section cut and the frame built for its target.
struct ViewportSectionState {
    SectionSettings section;
    qint64 sectionFrameRevision = 0;
    QString sectionFrameTarget;
    bool sectionFrameBuilt = false;
    QSet<QString> sectionMembers;
    gp_Trsf sectionTransform;
    gp_Trsf sectionInverse;
    std::array<double, 6> sectionBounds{};
};

} // namespace ruvo
