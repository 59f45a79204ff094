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
    if (!ui || !ui->IsVisible()) return;
    std::string current = CurrentImage ? CurrentImage() : std::string();
    if (current.empty() || current != FRowsOf) ui->ClearRows();
    FRowsOf = std::move(current);
    if (OnRequestHeader) OnRequestHeader(this);
}

void TiaInfoInterface::ShowHeaderRows(const QVN_dicom::TanDicomFileObjectInfo& rows)
{
    TanIInfo* ui = Ui();
    if (!ui || !ui->IsVisible()) return;
    // A refused image's file holds another image: its rows are never shown
    // as this image's; the image is answered as one whose file is gone.
    const bool refused = IsImageRefused && IsImageRefused();
    if ((refused || rows.GetRowCount() == 0) && IsImageNotLoaded && IsImageNotLoaded()) {
        ui->ShowImageNotLoaded();
        return;
    }
    // The window makes rows current while it fills its grid; the queue's
    // table stays as it came.
    QVN_dicom::TanDicomFileObjectInfo table;
    if (!refused) table = rows;
    ui->ShowFileInfo(table);
}
