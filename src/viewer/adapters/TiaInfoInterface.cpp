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
    if (on) ui->OnRefresh = FLife.Guard([this] { RequestInfo(); });
}

void TiaInfoInterface::RequestInfo()
{
    TanIInfo* ui = Ui();
    if (ui && ui->IsVisible() && OnRequestHeader) OnRequestHeader(this);
}

void TiaInfoInterface::ShowHeaderRows(const QVN_dicom::TanDicomFileObjectInfo& rows)
{
    TanIInfo* ui = Ui();
    if (!ui || !ui->IsVisible()) return;
    // The window makes rows current while it fills its grid; the queue's
    // table stays as it came.
    if (rows.GetRowCount() == 0 && IsImageNotLoaded && IsImageNotLoaded()) {
        ui->ShowImageNotLoaded();
        return;
    }
    QVN_dicom::TanDicomFileObjectInfo table = rows;
    ui->ShowFileInfo(table);
}
