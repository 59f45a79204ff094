#pragma once
// The cine adapter of a viewport: plays the series' images one after the
// other on its own timer. Declaration only; the playback lives with the
// other tool adapters.

#include "viewer/adapters/TiaToolsInterface.h"

class TnaCinematorInterface : public TiaToolsInterface {
public:
    bool IsPlaying() const { return FPlaying; }

protected:
    bool FPlaying = false;
};
