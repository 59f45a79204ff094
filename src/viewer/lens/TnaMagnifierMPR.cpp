#include "viewer/lens/TnaMagnifierMPR.h"

#include <algorithm>

float TnaMagnifierMPR::Aspect() const
{
    // Spacings a hundred times apart are not a plane anyone reads: such an
    // aspect (or none) is kept within [0.1, 10].
    const float a = View().aspect;
    if (!(a > 0.0f)) return 1.0f;
    return std::clamp(a, 0.1f, 10.0f);
}
