#pragma once
// A back reference from a show port's canvas binding to the show port, held
// from the show port's construction to its destruction.

class TiaShowPortBasis;

class TnaCanvasFixation {
public:
    explicit TnaCanvasFixation(TiaShowPortBasis* showPort) : FShowPortRef(showPort) {}
    ~TnaCanvasFixation() { FShowPortRef = nullptr; }
    TnaCanvasFixation(const TnaCanvasFixation&) = delete;
    TnaCanvasFixation& operator=(const TnaCanvasFixation&) = delete;

    TiaShowPortBasis* GetShowPort() const { return FShowPortRef; }

private:
    TiaShowPortBasis* FShowPortRef = nullptr;
};
