/*
 * Tells whether the kept package has localizer images; without a package, false.
 */
#include "viewer/main/TnaIdleLocolizer.h"

#include "viewer/TnaDicomPackage.h"

bool TnaIdleLocolizer::HasLocalizerImages()
{
    auto* usual = dynamic_cast<TnaDicomPackageUsual*>(FPackage);
    return usual && usual->GetLocalizerCount() > 0;
}
