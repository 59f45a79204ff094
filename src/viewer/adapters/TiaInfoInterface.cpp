#include "viewer/adapters/TiaInfoInterface.h"

#include "dicom/files/TanDicomFileObjectInfo.h"
#include "viewer/ui/TanOrvenixUserInterface.h"

TanIInfo* TiaInfoInterface::Ui() const { return FUserInterface ? FUserInterface->GetInfo() : nullptr; }

void TiaInfoInterface::SetCanvasManager(TabCanvasManagerBasis*) {}

void TiaInfoInterface::Activate(bool on)
{
    TanIInfo* ui = Ui();
    if (!ui) return;
    ui->OnRefresh.Clear();
    if (on) FLife.Bind(ui->OnRefresh, [this] { RequestInfo(); });
}

void TiaInfoInterface::RequestInfo()
{
    TanIInfo* ui = Ui();
    if (ui && ui->IsVisible() && OnRequestHeader) OnRequestHeader(this);
}

std::vector<std::string> TiaInfoInterface::RowTexts(const QVN_dicom::TanDicomFileObjectInfo& rows)
{
    // Rows are walked on a copy: making a row current changes the listing.
    QVN_dicom::TanDicomFileObjectInfo walk = rows;
    std::vector<std::string> texts;
    texts.reserve(std::size_t(walk.GetRowCount()));
    for (int i = 0; i < walk.GetRowCount(); ++i) {
        walk.SetRow(i);
        texts.push_back(walk.GetTag() + '\t' + walk.GetName() + '\t' + walk.GetValue());
    }
    return texts;
}

void TiaInfoInterface::ShowHeaderRows(const QVN_dicom::TanDicomFileObjectInfo& rows)
{
    TanIInfo* ui = Ui();
    if (ui && ui->IsVisible()) ui->ShowFileInfo(RowTexts(rows));
}
