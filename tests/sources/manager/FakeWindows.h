// Stand-ins for the windows the source manager drives: a patient-list window
// that notes every call and keeps each tab's merged replies, a logon window
// over a settings file, a question box, and a timer fired by hand.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/IniFile.h"
#include "platform/PlatformTimer.h"
#include "records/patients/TabFiltersContainer.h"
#include "records/patients/TabPatientList.h"
#include "records/runtime/TabRequestIds.h"
#include "sources/windows/TiaLogonWindow.h"
#include "sources/windows/TiaPatientListWindow.h"
#include "sources/windows/TiaQuestionBox.h"

namespace managertest {

// Records what the source manager asks of its windows and lets a test act as the user, without a
// real display or clock. The factories give each window to the caller and keep a way in: a raw
// pointer to the last patient-list window, or the script its logon windows share. A new tab draws
// a request id, its query leaves through OnQuery with that id, and the reply is matched by the
// same id. Tests therefore need the manager, which owns the window, alive while they read it.
struct FakeTab {
    std::string creator;
    std::string caption;
    std::string hint;
    std::uint32_t clientId = 0;
    std::uint32_t requestId = 0;
    std::string user;
    std::string password;
    std::vector<std::unique_ptr<TabPatientContainerNode>> patients;  // every reply, as given
    int replies = 0;
};

// Only some overrides write to the call log: messages and list notices go to their own vectors,
// while replies and path searches leave no entry.
class FakePatientListWindow : public TiaPatientListWindow {
public:
    // Opening a tab may reallocate this vector and closing one shifts the later ones, so a
    // reference to a tab holds only until then. Keep the request id to find a tab again.
    std::vector<FakeTab> tabs;
    std::vector<std::string> calls;
    std::vector<std::string> messages;
    bool visible = false;

    void Show() override { visible = true; calls.push_back("Show"); }
    void Hide() override { visible = false; calls.push_back("Hide"); }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    // Every list notice as "request id: text".
    std::vector<std::string> listNotices;
    void ShowListNotice(std::uint32_t requestId, const std::string& text) override
    {
        listNotices.push_back(std::to_string(requestId) + ": " + text);
    }

    // Every creation override ends here, with a label that goes both into the tab and into the
    // call log. Tests also call it directly to open a tab on a client they registered themselves.
    void Add(const char* creator, const std::string& caption, const std::string& hint, std::uint32_t client,
             const std::string& user = {}, const std::string& password = {})
    {
        FakeTab tab;
        tab.creator = creator;
        tab.caption = caption;
        tab.hint = hint;
        tab.clientId = client;
        // The id is drawn per tab, not per client, so two tabs on one client still get separate
        // replies.
        tab.requestId = TabRequestIds::Next();
        tab.user = user;
        tab.password = password;
        tabs.push_back(std::move(tab));
        calls.push_back(creator);
    }
    void CreateOrveNixCurrentLocalTab(const std::string& c, const std::string& h, std::uint32_t id) override
    {
        Add("CurrentLocal", c, h, id);
    }
    void CreateOrveNixCDTab(const std::string& c, const std::string& h, std::uint32_t id) override
    {
        Add("CD", c, h, id);
    }
    void CreateOrveNixLocalDBTab(const std::string& c, const std::string& h, std::uint32_t id) override
    {
        Add("LocalDB", c, h, id);
    }
    void CreateOrveNixRemoteDBTab(const std::string& c, const std::string& h, std::uint32_t id) override
    {
        Add("RemoteDB", c, h, id);
    }
    void CreateWCOrveNixCDTab(const std::string& c, const std::string& h, std::uint32_t id) override
    {
        Add("WCCD", c, h, id);
    }
    void CreateWCRemoteDBTab(const std::string& c, const std::string& h, std::uint32_t id, const std::string& user,
                             const std::string& password) override
    {
        Add("WCRemoteDB", c, h, id, user, password);
    }
    void CreateWCLocalDBTab(const std::string& c, const std::string& h, std::uint32_t id) override
    {
        Add("WCLocalDB", c, h, id);
    }

    // Every tab queries.
    std::int32_t DefaultLoading() override
    {
        calls.push_back("DefaultLoading");
        // The loop walks the vector itself, so an OnQuery handler must not open or close tabs
        // before it returns.
        for (const FakeTab& tab : tabs) QueryTab(tab);
        return static_cast<std::int32_t>(tabs.size());
    }
    void QueryTab(const FakeTab& tab)
    {
        // Every study since 1900.
        TabFiltersContainer filter("01/01/1900");
        filter.Reset();
        if (OnQuery) OnQuery(tab.requestId, filter, tab.clientId);
    }
    void SetParametersForButtons(const std::string& text) override { calls.push_back("Parameters " + text); }
    std::int32_t AddPatientList(std::uint32_t requestId, const TabPatientList& list) override
    {
        for (FakeTab& tab : tabs)
            if (tab.requestId == requestId) {
                // Counted even when the list is empty, so a test can wait for the answer of a
                // source without patients.
                ++tab.replies;
                // Cloned because the list stays the caller's. Replies add up: two replies of one
                // patient each leave two nodes here, not one.
                for (const auto& patient : list.FPatients) tab.patients.push_back(patient->Clone());
            }
        return static_cast<std::int32_t>(tabs.size());
    }
    // As the list frame: every series of the tab's first patient, viewport 1.
    void SendFirstPatientToView(std::uint32_t requestId, const TabPatientList&) override
    {
        calls.push_back("SendFirstPatientToView");
        for (FakeTab& tab : tabs)
            if (tab.requestId == requestId && !tab.patients.empty()) {
                // The series come from the stored clones, not from the list passed in, so
                // AddPatientList must have run for this id first; otherwise only the call is
                // noted.
                if (OnSendToView) OnSendToView(SeriesOf(tab), 1, false);
                return;
            }
    }
    // The hint must match exactly, a trailing slash included. The wider signed result keeps -1
    // apart from every 32-bit client id.
    std::int64_t SearchByPath(const std::string& path) const override
    {
        for (const FakeTab& tab : tabs)
            if (tab.hint == path) return tab.clientId;
        return -1;
    }
    // The argument is a client id, not a position. If two tabs share the client, only the first
    // goes.
    void DeleteByIndex(std::uint32_t clientId) override
    {
        calls.push_back("DeleteByIndex");
        for (auto it = tabs.begin(); it != tabs.end(); ++it)
            if (it->clientId == clientId) {
                tabs.erase(it);
                return;
            }
    }
    void Refresh() override
    {
        calls.push_back("Refresh");
        // Queries the last tab alone, which is the new one just after a creation. After a deletion
        // it is whichever tab is now last, and that one queries again.
        if (!tabs.empty()) QueryTab(tabs.back());
    }
    bool SendFirstSeriesToView() override
    {
        calls.push_back("SendFirstSeriesToView");
        if (tabs.empty() || tabs.front().patients.empty()) return false;
        SeriesList series = SeriesOf(tabs.front());
        // Cuts the first patient's series to one: a patient with three sends only the first.
        series.resize(1);
        if (OnSendToView) OnSendToView(series, 1, false);
        return true;
    }

    // The pointers are borrowed from the tab's clones and die with the tab, so clone a series that
    // must outlive it. An index past the last patient throws.
    static SeriesList SeriesOf(const FakeTab& tab, std::size_t patient = 0)
    {
        SeriesList series;
        for (const auto& study : tab.patients.at(patient)->FStudies)
            for (const auto& s : study->FSeriesList) series.push_back(s.get());
        return series;
    }
    // Compares whole entries, so a "Parameters ..." call is found only with its full text.
    int Count(const std::string& call) const
    {
        int n = 0;
        for (const std::string& c : calls) n += c == call;
        return n;
    }
};

class FakeWindowFactory : public TiaPatientListWindowFactory {
public:
    // Borrowed, and replaced at each creation; it dangles once the window's owner is gone.
    FakePatientListWindow* last = nullptr;
    std::unique_ptr<TiaPatientListWindow> CreatePatientListWindow() override
    {
        auto window = std::make_unique<FakePatientListWindow>();
        last = window.get();
        return window;
    }
};

// Reads nothing but the presence of the settings file (in any case of its
// name), as the real window refuses to show without it; answers with the result it is given.
struct LogonScript {
    std::string folder;
    // The tests use 1 for an accepted logon, 2 for a cancelled one and 7 for attempts used up.
    std::int32_t result = 1;
    std::string ownIP = "127.0.0.1";
    std::string serverIP = "127.0.0.1";
    std::uint16_t port = 1024;
    std::string user = "doctor";
    std::string password = "pw-kept-in-memory";
    int created = 0;
    int shown = 0;
};

class FakeLogonWindow : public TiaLogonWindow {
public:
    explicit FakeLogonWindow(LogonScript& script) : FScript(script) {}
    std::string ReadSettings() override
    {
        // An empty answer means the settings were found. Their contents play no part: a test can
        // write Port=1 there and still connect through the port in the script.
        return std::filesystem::exists(platform::IniFile::FindInFolder(FScript.folder, "QVNQRClient.ini"))
                   ? std::string()
                   : "Can not file QVNQRClient.ini";
    }
    std::int32_t RunLogon() override
    {
        ++FScript.shown;
        return FScript.result;
    }
    std::string GetOwnIPAddress() const override { return FScript.ownIP; }
    std::string GetIPAddress() const override { return FScript.serverIP; }
    std::string GetHost() const override { return std::string(); }
    std::uint16_t GetPort() const override { return FScript.port; }
    std::string GetUser() const override { return FScript.user; }
    std::string GetPassword() const override { return FScript.password; }

private:
    // A reference, so counts reach the test and later changes to the script are seen. The factory
    // holding the script must outlive the window.
    LogonScript& FScript;
};

class FakeLogonFactory : public TiaLogonWindowFactory {
public:
    LogonScript script;
    std::unique_ptr<TiaLogonWindow> CreateLogonWindow() override
    {
        ++script.created;
        return std::make_unique<FakeLogonWindow>(script);
    }
};

class FakeQuestionBox : public TiaQuestionBox {
public:
    struct Question {
        std::string message, ok, cancel;
    };
    std::vector<Question> asked;
    std::int32_t Ask(const std::string& message, const std::string& ok, const std::string& cancel) override
    {
        asked.push_back({message, ok, cancel});
        // Answers at once with 1, so code that asks goes on without waiting.
        return 1;
    }
};

// A timer that runs only when the test fires it.
class HandTimer : public platform::PlatformTimer {
public:
    void SetInterval(int ms) override { FInterval = ms; }
    int Interval() const override { return FInterval; }
    void SetSingleShot(bool s) override { FSingle = s; }
    bool IsSingleShot() const override { return FSingle; }
    void SetHandler(Handler h) override { FHandler = std::move(h); }
    void Start() override { FActive = true; }
    void Stop() override { FActive = false; }
    bool IsActive() const override { return FActive; }
    // Runs the handler inside the call, so its effects can be checked as soon as this returns. A
    // stopped timer does nothing, and a single-shot one stays active, since that flag is only
    // stored.
    void Fire()
    {
        if (FActive && FHandler) FHandler();
    }

private:
    int FInterval = 0;
    bool FSingle = false;
    bool FActive = false;
    Handler FHandler;
};

}  // namespace managertest
