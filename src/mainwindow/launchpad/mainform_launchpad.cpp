// The Launchpad host's view of the main window.
#include "mainform_launchpad.h"

#include "core/entrykinds.h"
#include "mainwindow/shell/bilder.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "pads/host/launchpadhostenv.h"
#include "pads/padservices.h"
#include "widgets/focusannounce.h"

#include <QTreeWidget>
#include <memory>

namespace {
// Columns of the on-air list: caption, folder, cast title, start, position.
constexpr int ColFolder = 1;
constexpr int ColIndex = 4;

class TMainLaunchpadEnv : public ILaunchpadHostEnv {
public:
    explicit TMainLaunchpadEnv(TMainForm &F) : FForm(F) {}

    TStandortIni *MainIni() override { return FForm.IniDatei; }
    TIniFile *ServersIni() override { return FForm.ServersIni; }
    QString ProfileSection() override { return FForm.ProfileSection(); }
    int OnAirPos() override { return ::OnAirPos; }
    QString PlayState() override { return ::PlayState; }
    int RefreshTicks() override { return ::RefreshTicks; }
    void SetRefreshTicks(int Ticks) override { ::RefreshTicks = Ticks; }
    bool PlaybackAnswered() override { return ::PlaybackAnswered.load(); }
    bool HeaderShown() override {
        return FForm.PnlTop && FForm.PnlTop->isVisible() && FForm.PnlTopTitles && FForm.PnlTopTitles->isVisible();
    }
    bool StopFollowsPlaying() override {
        QTreeWidget *L = FForm.OnAirList;
        if (!L || ::OnAirPos <= 0)
            return false;
        const QString Want = QString::number(::OnAirPos + 1);
        for (int i = 0; i < L->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *It = L->topLevelItem(i);
            if (It->text(ColIndex).trimmed() != Want)
                continue;
            if (RowImage(It) != ImgCommand)
                return false;
            QString Text = It->text(ColFolder) + It->text(0);
            if (Text.endsWith(QLatin1String(".command"), Qt::CaseInsensitive))
                Text.chop(8);
            return Text.trimmed().compare(QLatin1String("stop"), Qt::CaseInsensitive) == 0;
        }
        return false;
    }
    void RefreshOnAirList() override { FForm.OnAir_RefreshList(FForm.OnAirList, OnAirLocal); }
    void InsertStopEntry(int Position) override {
        TMainForm *F = &FForm;
        FForm.BOSS_InsCommand(Position, QStringLiteral("stop"), OnAirLocal,
                              [F](bool) { F->OnAir_RefreshList(F->OnAirList, OnAirLocal); });
    }
    void MoveMark(int Dir, bool Speak) override { FForm.MoveMark(Dir, Speak); }
    void SpeakPending() override { FForm.SpeakPending(); }
    bool MarkedPlayCommand(QString &Cmd) override { return FForm.MarkedPlayCommand(Cmd); }
    void FieldEnter(QObject *Control, const QString &Description) override {
        auto *W = qobject_cast<QWidget *>(Control);
        if (!W)
            return;
        // The description stands in the hint while it is said.
        const QString Old = W->toolTip();
        W->setToolTip(Description);
        struct TRestore {
            QWidget *W;
            QString Old;
            ~TRestore() { W->setToolTip(Old); }
        } Restore{W, Old};
        FormFieldEnter(W);
    }

private:
    TMainForm &FForm;
};

std::unique_ptr<TMainLaunchpadEnv> gEnv;
} // namespace

void InstallLaunchpadHost(TMainForm &Form) {
    gEnv = std::make_unique<TMainLaunchpadEnv>(Form);
    SetLaunchpadHostEnv(gEnv.get());
}
