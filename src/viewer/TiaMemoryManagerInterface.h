// The memory managers' view of one loaded series: a primary list of images
// (the ones paged through) and a secondary list (shown alongside), each with
// the range that must be in memory now and the direction of movement.
#pragma once

#include <cstdint>
#include <vector>

class TnaAvailableDicomObjectBasis;
class TnaDicomPackageUsual;
class TnaDicomPackageMPR;

using TnaObjectList = std::vector<TnaAvailableDicomObjectBasis*>;

class TiaMemoryManagerInterface {
public:
    virtual ~TiaMemoryManagerInterface() = default;
    virtual const TnaObjectList& GetPrimaryList() const = 0;
    virtual std::int32_t GetPrimaryFirst() const = 0;
    virtual std::int32_t GetPrimaryLast() const = 0;
    virtual bool IsPrimaryForward() const = 0;
    virtual void SetPrimaryCapacity(std::int32_t n) = 0;
    virtual const TnaObjectList& GetSecondaryList() const = 0;
    virtual std::int32_t GetSecondaryFirst() const = 0;
    virtual std::int32_t GetSecondaryLast() const = 0;
    virtual bool IsSecondaryForward() const = 0;
    virtual std::int32_t GetSecondaryKeepCount() const = 0;
};

class TiaMemoryManagerInterfaceUsual : public TiaMemoryManagerInterface {
public:
    explicit TiaMemoryManagerInterfaceUsual(TnaDicomPackageUsual* package) : FPackage(package) {}
    const TnaObjectList& GetPrimaryList() const override;
    std::int32_t GetPrimaryFirst() const override;
    std::int32_t GetPrimaryLast() const override;
    bool IsPrimaryForward() const override;
    void SetPrimaryCapacity(std::int32_t n) override;
    const TnaObjectList& GetSecondaryList() const override;
    std::int32_t GetSecondaryFirst() const override;
    std::int32_t GetSecondaryLast() const override { return GetSecondaryFirst(); }
    bool IsSecondaryForward() const override { return true; }
    std::int32_t GetSecondaryKeepCount() const override { return 1; }

private:
    TnaDicomPackageUsual* FPackage;
};
