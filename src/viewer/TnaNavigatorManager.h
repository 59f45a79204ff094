// The navigation state of one loaded series in its viewport: how many images
// it has, which one is current, the tiles of a page (rows x columns) and the
// images of the current page.
#pragma once

#include <cstdint>
#include <functional>

class TnaNavigatorManagerBasis {
public:
    TnaNavigatorManagerBasis() = default;
    virtual ~TnaNavigatorManagerBasis() = default;
    TnaNavigatorManagerBasis(const TnaNavigatorManagerBasis&) = delete;
    TnaNavigatorManagerBasis& operator=(const TnaNavigatorManagerBasis&) = delete;

    virtual std::int32_t GetMaxTiles() const = 0;
    virtual void SetCount(std::int32_t n) = 0;
    // Index 0, moving forward, a page of 1 x 1.
    virtual void Reset();

    std::int32_t GetCapacity() const { return FCapacity; }
    std::int32_t GetCount() const { return FCount; }
    std::int32_t GetIndex() const { return FIndex; }
    bool IsForward() const { return FForward; }
    std::int32_t GetPageStart() const { return FPageStart; }
    std::int32_t GetPageEnd() const { return FPageEnd; }
    std::int32_t GetRows() const { return FRows; }
    std::int32_t GetColumns() const { return FColumns; }
    std::int32_t GetPageSize() const { return FPageEnd - FPageStart + 1; }
    void SetCapacity(std::int32_t n) { FCapacity = n; }

    bool CanGoFirst() const { return FIndex != 0; }
    bool CanGoPrevious() const { return FIndex > 0; }
    bool CanGoNext() const { return FIndex < FCount - 1; }
    bool CanGoLast() const { return FIndex < FCount - 1; }
    bool CanGoPreviousPage() const { return FPageStart > 0; }
    bool CanGoNextPage() const { return FPageEnd < FCount - 1; }

    // Moves to image i (clamped), recomputes the page and raises the page
    // and index events for what changed.
    void GoTo(std::int32_t i);
    void First() { GoTo(0); }
    void Last() { GoTo(FCount - 1); }
    void Step(std::int32_t n) { GoTo(FIndex + n); }
    void NextPage() { GoTo(FIndex + Tiles()); }
    void PreviousPage() { GoTo(FIndex - Tiles()); }
    // Stores a new matrix and recomputes the page; raises nothing.
    void SetMatrix(std::int32_t rows, std::int32_t columns);
    void UpdatePage();

    std::function<void(std::int32_t index)> OnIndexChanged;
    std::function<void()> OnPageChanged;

protected:
    std::int32_t Tiles() const;

    std::int32_t FCapacity = 0;
    std::int32_t FCount = -1;
    std::int32_t FIndex = 0;
    bool FForward = true;
    std::int32_t FPageStart = -1;
    std::int32_t FPageEnd = -1;
    std::int32_t FRows = -1;
    std::int32_t FColumns = -1;
};

class TnaNavigatorManagerUsual : public TnaNavigatorManagerBasis {
public:
    static constexpr std::int32_t kMaxTiles = 30;
    std::int32_t GetMaxTiles() const override;
    void SetCount(std::int32_t n) override { FCount = n; }
};

// The three reconstructed views (0 axial, 1 sagittal, 2 coronal), paged 2 x 2.
class TnaNavigatorManagerMPR : public TnaNavigatorManagerBasis {
public:
    std::int32_t GetMaxTiles() const override { return 3; }
    void SetCount(std::int32_t) override { FCount = 3; }
    void Reset() override { SetMatrix(2, 2); }
};
