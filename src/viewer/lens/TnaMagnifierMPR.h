#pragma once
// The lens over a reconstructed plane: the plane's rows are stretched by the
// view's aspect (the ratio of the two pixel spacings), so the source window
// is GetWindowSide columns by GetWindowRows rows and the rows (columns when
// the view is turned a quarter) are stepped by the aspect too. Monochrome
// planes only.

#include "viewer/lens/TnaMagnifier.h"

class TnaMagnifierMPR : public TnaMagnifier {
public:
    using TnaMagnifier::TnaMagnifier;

protected:
    float Aspect() const override;
    bool ShowsColour() const override { return false; }
};
