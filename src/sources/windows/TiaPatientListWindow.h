// The patient-list window with its tab frame as the source manager sees it:
// one tab per source, the tabs' queries and user actions as events, the
// replies handed back by request id. The windows implement it; the source
// manager owns one for its whole life.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sources/windows/TabSeriesListEvents.h"

class TabEditContainer;
class TabFiltersContainer;
class TabPatientList;
class TabSeriesContainerNode;

class TiaPatientListWindow : public TabSeriesListEvents {
public:
    virtual ~TiaPatientListWindow() = default;

    // The window.
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // A plain message box over the window (modal; texts in UTF-8).
    virtual void ShowMessage(const std::string& text) = 0;

    // A text (lines joined by "\n", already translated) shown in the list's
    // place while the window has no tab; an empty text shows none.
    virtual void ShowNotice(const std::string&) {}
    // A text (as for ShowNotice) shown in the place of the list of every tab
    // of the request id, until that tab queries again.
    virtual void ShowListNotice(std::uint32_t /*requestId*/, const std::string& /*text*/) {}

    // Tab creators: caption (already translated), hint (the source's path,
    // empty for a remote archive) and the client id of the source. The
    // product's four give button kind 0, the "WC" ones kinds 1 (CD),
    // 2 (remote archive) and 3 (local database).
    virtual void CreateOrveNixCurrentLocalTab(const std::string& caption, const std::string& hint,
                                              std::uint32_t clientId) = 0;
    virtual void CreateOrveNixCDTab(const std::string& caption, const std::string& hint, std::uint32_t clientId) = 0;
    virtual void CreateOrveNixLocalDBTab(const std::string& caption, const std::string& hint,
                                         std::uint32_t clientId) = 0;
    virtual void CreateOrveNixRemoteDBTab(const std::string& caption, const std::string& hint,
                                          std::uint32_t clientId) = 0;
    virtual void CreateWCOrveNixCDTab(const std::string& caption, const std::string& hint, std::uint32_t clientId) = 0;
    virtual void CreateWCRemoteDBTab(const std::string& caption, const std::string& hint, std::uint32_t clientId,
                                     const std::string& userName, const std::string& password) = 0;
    virtual void CreateWCLocalDBTab(const std::string& caption, const std::string& hint, std::uint32_t clientId) = 0;

    // First tab active, every tab's first query started from its own
    // one-shot timer; returns the number of tabs.
    virtual std::int32_t DefaultLoading() = 0;
    // The viewer-slot state text, passed to every tab's list frame.
    virtual void SetParametersForButtons(const std::string& text) = 0;
    // Hands a query reply to every tab whose request id matches (each merges
    // it into its own list; the caller keeps the reply); returns the number
    // of tabs.
    virtual std::int32_t AddPatientList(std::uint32_t requestId, const TabPatientList& list) = 0;
    // The first tab of the request id selects every series of the list's
    // single patient and views them.
    virtual void SendFirstPatientToView(std::uint32_t requestId, const TabPatientList& list) = 0;
    // Client id of the first tab whose hint equals the path, else -1.
    virtual std::int64_t SearchByPath(const std::string& path) const = 0;
    // Removes the first tab of the client id (its manager first); nothing
    // when none matches.
    virtual void DeleteByIndex(std::uint32_t clientId) = 0;
    // The active tab queries again (nothing without tabs).
    virtual void Refresh() = 0;
    // The first tab's list frame selects its first series row and views it in
    // viewport 1; false when there is no such row.
    virtual bool SendFirstSeriesToView() { return false; }
    // Why the first tab's list offers nothing to view once its query has
    // been answered (no series, or only series without images, their files
    // named), or that there is no tab; "" while it may still offer a series.
    virtual std::string WhyFirstListViewsNothing() const { return std::string(); }

    // The tab frame's events (with the series events of the base); the
    // source manager binds them all.
    std::function<void(std::uint32_t requestId, const TabFiltersContainer& filters, std::uint32_t clientId)> OnQuery;
    std::function<void()> OnClose;
};

// Makes the one patient-list window of a source manager.
class TiaPatientListWindowFactory {
public:
    virtual ~TiaPatientListWindowFactory() = default;
    virtual std::unique_ptr<TiaPatientListWindow> CreatePatientListWindow() = 0;
};
