// Replies of two remote archives merged in one source tab: the source
// manager with the program's own windows (offscreen), the real logon window
// and remote-archive client, and two fake archives, separate processes on
// loopback addresses of their own. The tab's list is compared with the
// catalogs merged and sorted by merge_catalogs.py, written from the merge
// and sort rules alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "FakeArchive.h"
#include "QueryFixture.h"
#include "platform/gui/PlatformPageControl.h"
#include "records/runtime/TabExistsCD.h"
#include "sources/manager/TabSourceDicomFileManager.h"
#include "support/RunCommand.h"
#include "ui/query/dialogs/TDialogBoxForm.h"
#include "ui/query/logon/TfmLogonTelmora.h"
#include "ui/sourcelist/TSourceDicomFileUIForm.h"
#include "support/OnScreen.h"

namespace {

namespace fs = std::filesystem;

const char* const kPassword = "Merlin7";

using testsupport::PumpUntil;

using testsupport::Pump;

// A loopback address of this test program's own, so that programs run side
// by side do not meet on one port.
std::string Loopback(int salt)
{
    return "127.0." + std::to_string(10 + salt) + "." + std::to_string(2 + ::getpid() % 250);
}

struct Folder {
    fs::path path;
    explicit Folder(const std::string& tag)
    {
        path = fs::temp_directory_path() / ("app_remote_" + tag + "_" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// A patient of a catalog: ID, name, one study (UID, modality list) and its
// series (number, UID, modality).
struct SeriesRow {
    const char* number;
    const char* uid;
    const char* modality;
};
QJsonObject Patient(const char* id, const char* name, const char* study, const char* modalities,
                    const std::vector<SeriesRow>& series)
{
    QJsonArray rows;
    for (const SeriesRow& s : series)
        rows.append(QJsonObject{{"images", 3},
                                {"texts", QJsonArray{s.number, s.uid, "01/02/2020", "10:00:00", s.modality,
                                                     "series " + QString(s.number), "", ""}},
                                {"folder", QString(s.uid) + "/"},
                                {"status", 1}});
    const QJsonObject studyObject{
        {"texts", QJsonArray{"ST" + QString(study), study, "01/02/2020", "10:00:00", modalities, "ACC", "", "", ""}},
        {"series", rows}};
    return QJsonObject{{"texts", QJsonArray{id, name, "03/04/1950", "O", ""}}, {"studies", QJsonArray{studyObject}}};
}

std::string Catalog(const QJsonArray& patients)
{
    return QJsonDocument(QJsonObject{{"patients", patients}}).toJson(QJsonDocument::Compact).toStdString();
}

// The tab's list in the catalog's form.
QJsonArray Shown(const TabPatientList& list)
{
    auto texts = [](const auto& container) {
        QJsonArray out;
        for (std::int32_t i = 0; i < container.GetCount(); ++i)
            out.append(QString::fromStdString(container.GetField(i)));
        return out;
    };
    QJsonArray patients;
    for (const auto& p : list.FPatients) {
        QJsonArray studies;
        for (const auto& s : p->FStudies) {
            QJsonArray series;
            for (const auto& x : s->FSeriesList)
                series.append(QJsonObject{{"images", x->FImageCount},
                                          {"texts", texts(*x)},
                                          {"folder", QString::fromStdString(x->FFolder)},
                                          {"status", x->FLocationStatus}});
            studies.append(QJsonObject{{"texts", texts(*s)}, {"series", series}});
        }
        patients.append(QJsonObject{{"texts", texts(*p)}, {"studies", studies}});
    }
    return patients;
}

// The catalogs merged in the given order by the Python oracle.
QJsonArray Merged(const QJsonArray& lists, bool checkOrder)
{
    const fs::path file = fs::temp_directory_path() / ("app_remote_lists_" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << QJsonDocument(lists).toJson().toStdString();
    const testsupport::CommandResult r = testsupport::RunCommand(std::string("/usr/bin/python3 ") + MERGE_CATALOGS +
                                                                 (checkOrder ? " --check-order " : " ") + file.string());
    fs::remove(file);
    EXPECT_EQ(r.status, 0) << r.output;
    return QJsonDocument::fromJson(QByteArray::fromStdString(r.output)).array();
}

std::string Text(const QJsonArray& a) { return QJsonDocument(a).toJson(QJsonDocument::Indented).toStdString(); }

// A reply message the fake sends on its own: a patient list to the client's
// port with the given return block.
std::string PatientListMessage(std::uint16_t port, const QString& block, const std::string& host,
                               const QJsonArray& patients)
{
    std::string route;
    {
        unsigned a = 0, b = 0, c = 0, d = 0;
        std::sscanf(host.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d);
        char hex[9];
        std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", a, b, c, d);
        route = hex;
    }
    const QJsonObject fields{{"block", block}, {"route", QString::fromStdString(route)}, {"patients", patients}};
    const QJsonObject command{{"cmd", "send"}, {"port", port}, {"type", 212}, {"fields", fields}};
    return QJsonDocument(command).toJson(QJsonDocument::Compact).toStdString();
}

// The return block of a received query with its first 4 bytes (the wire
// id, little endian) replaced.
QString WithId(const QString& block, std::uint32_t id)
{
    char hex[9];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", id & 0xFF, (id >> 8) & 0xFF, (id >> 16) & 0xFF, id >> 24);
    return QString(hex) + block.mid(8);
}

std::uint32_t IdOf(const QString& block)
{
    const QByteArray bytes = QByteArray::fromHex(block.left(8).toLatin1());
    std::uint32_t id = 0;
    for (int i = 3; i >= 0; --i) id = (id << 8) | static_cast<unsigned char>(bytes[i]);
    return id;
}

std::uint16_t PortOf(const QString& block)
{
    const QByteArray bytes = QByteArray::fromHex(block.mid(8, 4).toLatin1());
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[0]) | static_cast<unsigned char>(bytes[1]) << 8);
}

TEST(RemoteMerge, TwoArchivesOneTabOneListEachAndRepliesOfNoQueryDropped)
{
    const QJsonArray listA{Patient("ID1", "DOE^JOHN", "1.2.1", "MR,CT", {{"10", "1.2.1.10", "MR"}, {"2", "1.2.1.2", "MR"}}),
                           Patient("ID2", "ADAMS^ANN", "1.2.2", "CT", {{"1", "1.2.2.1", "CT"}})};
    const QJsonArray listB{Patient("ID1", "DOE^JOHN", "1.2.1", "MR,CT", {{"1", "1.2.1.1", "CT"}, {"2", "1.2.1.2", "MR"}}),
                           Patient("ID3", "BROWN^BOB", "1.2.3", "MR", {{"3", "1.2.3.3", "MR"}})};
    // Sent later under the same query by an archive that has answered: a
    // new patient, a new series of a known study, a known series again.
    const QJsonArray listC{Patient("ID4", "ABBOT^AL", "1.2.4", "US", {{"1", "1.2.4.1", "US"}}),
                           Patient("ID1", "DOE^JOHN", "1.2.1", "MR,CT", {{"5", "1.2.1.5", "SR"}, {"10", "1.2.1.10", "MR"}})};
    // Never to be shown: replies that answer no query of the tab.
    const QJsonArray listX{Patient("ID9", "AARON^X", "9.9.9", "CT", {{"1", "9.9.9.1", "CT"}})};

    const std::string hostA = Loopback(0), hostB = Loopback(1);
    FakeArchive a("normal", Catalog(listA), {"--host=" + hostA});
    FakeArchive b("normal", Catalog(listB), {"--host=" + hostB, "--port=" + std::to_string(a.Port())});

    Folder folder("merge");
    querytest::WriteAll(folder.path / "QVNQRClient.ini",
                        "[Qvnqrclient]\nIPAddress=" + hostA + "\nOwnIPAddress=127.0.0.1\nPort=" +
                            std::to_string(a.Port()) + "\nUser=doctor\n[Passwords]\nLogon1=" +
                            querytest::PythonHash("MERLIN7") + "\n");
    // A CD with one image: a second tab with a query of its own.
    Folder cd("merge_cd");
    fs::copy(std::string(ORVENIX_TESTDATA) + "/files/pydicom__test_files_CT_small.dcm", cd.path / "IM000001");
    const auto built = testsupport::RunCommand(std::string(ORVENIX_BINARY_DIR) + "/tools/fileset build '" +
                                               cd.path.string() + "'");
    ASSERT_EQ(built.status, 0) << built.output;

    TabSourceManagerParts parts;
    parts.patientListWindows = std::make_shared<TSourceDicomFileUIFactory>();
    parts.logonWindows = std::make_shared<TabLogonWindows>(folder.path.string());
    parts.questionBox = std::make_shared<TabQuestionBoxes>();
    parts.folder = folder.path.string();
    parts.cdWatcher = [] { return std::unique_ptr<TabExistsCD>(); };
    TabSourceDicomFileManager manager(parts);

    // The logon window, answered as the user would.
    QTimer typist;
    typist.setInterval(50);
    QObject::connect(&typist, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->objectName() == "LogonTelmora") {
                typist.stop();
                QWidget* edit = top->findChild<QWidget*>("edPassword");
                ASSERT_NE(edit, nullptr);
                querytest::TypeText(edit, kPassword);
                querytest::TypeKey(edit, Qt::Key_Return);
            }
    });
    typist.start();
    EXPECT_EQ(manager.Initialization("OrveNix"), "");
    typist.stop();
    TPreselectFrame& frame = dynamic_cast<TSourceDicomFileUIForm&>(manager.GetWindow()).GetFrame();
    ASSERT_EQ(frame.TabCount(), 1);
    ASSERT_EQ(frame.FPageControl->PageCaption(0), "Remote DB");
    // The logon names one archive; the second joins the list the remote
    // client reads, as a configuration of two archives would.
    const_cast<std::vector<std::string>&>(manager.GetServers()).push_back(hostB);
    manager.OnMediaChanged(true, cd.path.string() + "/");
    ASSERT_EQ(frame.TabCount(), 2);
    TabPatientListManager* remote = frame.Manager(0);
    TabPatientListManager* other = frame.Manager(1);

    manager.DefaultLoading();
    const QJsonObject queryA = a.WaitFor("received"), queryB = b.WaitFor("received");
    ASSERT_EQ(queryA.value("fields").toObject().value("block").toString().size(), 20);
    const QString block = queryA.value("fields").toObject().value("block").toString();
    // One query, a wire id of its own for each archive, one return address.
    const QString blockB = queryB.value("fields").toObject().value("block").toString();
    ASSERT_EQ(blockB.size(), 20);
    EXPECT_NE(IdOf(blockB), IdOf(block));
    EXPECT_EQ(blockB.mid(8), block.mid(8));
    ASSERT_FALSE(a.WaitFor("sent").isEmpty());
    ASSERT_FALSE(b.WaitFor("sent").isEmpty());

    const QJsonArray first = Merged(QJsonArray{listA, listB}, true);
    ASSERT_EQ(first.size(), 3);
    EXPECT_TRUE(PumpUntil([&] { return Shown(remote->GetPatientList()) == first; }))
        << "shown:\n" << Text(Shown(remote->GetPatientList())) << "expected:\n" << Text(first);
    ASSERT_TRUE(PumpUntil([&] { return !other->GetPatientList().FPatients.empty(); }));
    const QJsonArray otherList = Shown(other->GetPatientList());

    // A second reply of an archive to the same query is dropped: a query
    // takes one list from each archive it went to.
    const std::uint16_t clientPort = PortOf(block);
    a.Command(PatientListMessage(clientPort, block, hostA, listC));
    ASSERT_FALSE(a.WaitFor("sent").isEmpty());
    Pump(300);
    EXPECT_EQ(Shown(remote->GetPatientList()), first);

    // Replies carrying the other tab's request id, or a wire id that was
    // never sent, change no tab.
    const struct {
        const char* what;
        std::uint32_t id;
    } strays[] = {{"the other tab's id", other->GetRequestId()},
                  {"the remote tab's own request id", remote->GetRequestId()},
                  {"a forged wire id", IdOf(block) ^ 0x5A5A5A5Au}};
    for (const auto& stray : strays) {
        SCOPED_TRACE(stray.what);
        if (stray.id == IdOf(block)) continue;
        b.Command(PatientListMessage(clientPort, WithId(block, stray.id), hostB, listX));
        ASSERT_FALSE(b.WaitFor("sent|send_failed").isEmpty());
        EXPECT_EQ(b.Count("send_failed"), 0);
        Pump(300);
        EXPECT_EQ(Shown(remote->GetPatientList()), first);
        EXPECT_EQ(Shown(other->GetPatientList()), otherList);
    }
    // The query's ids again from the other archive, which has answered too
    // (its own and the first archive's), are dropped as well.
    for (const QString& answered : {blockB, block}) {
        b.Command(PatientListMessage(clientPort, answered, hostB, listX));
        ASSERT_FALSE(b.WaitFor("sent|send_failed").isEmpty());
        Pump(300);
        EXPECT_EQ(Shown(remote->GetPatientList()), first);
    }
    // A new query of the tab (its list cleared) takes one list of each
    // archive again.
    const auto filters = remote->GetFilter().Clone();
    remote->Query(*filters);
    EXPECT_TRUE(remote->GetPatientList().FPatients.empty());
    const QJsonObject againA = a.WaitFor("received"), againB = b.WaitFor("received");
    ASSERT_FALSE(againA.isEmpty());
    ASSERT_FALSE(againB.isEmpty());
    EXPECT_TRUE(PumpUntil([&] { return Shown(remote->GetPatientList()) == first; }))
        << "shown:\n" << Text(Shown(remote->GetPatientList())) << "expected:\n" << Text(first);
    // The password went to the archives (its length) and nowhere in their output.
    EXPECT_EQ(queryA.value("fields").toObject().value("password_length").toInt(), int(std::string(kPassword).size()));
    a.Poll();
    b.Poll();
    EXPECT_EQ(a.Output().find(kPassword), std::string::npos);
    EXPECT_EQ(b.Output().find(kPassword), std::string::npos);
}

}  // namespace
