// The pad window's part of the host: opening and closing it, answering its
// events, fetching sound files from the main window's source lists, keeping
// its place, and switching the current set by show name (also for the JSON
// API), and running the settings and management dialogs for its buttons.
#include "launchpadhost.h"

#include "core/log.h"
#include "core/settings/monitors.h"
#include "core/settings/standortini.h"
#include "core/texts/texts.h"
#include "launchpadhostenv.h"
#include "backend/backendtypes.h"
#include "pads/padengine.h"
#include "pads/padtexts.h"
#include "pads/ui/launchpadpadform.h"
#include "pads/ui/paddialogopeners.h"
#include "platform/appdirs.h"
#include "platform/processes.h"
#include "platform/audio/audioengine.h"
#include "widgets/programend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QPointer>
#include <QCoreApplication>
#include <atomic>

namespace {

const QString Sec = QStringLiteral("Launchpad");
const QString Unit = QStringLiteral("LaunchpadHost");

// Each fetch for a pad has a folder "<pid>-<n>" of its own in here.
QString FetchRoot(const QString &TempDir) { return TempDir + QStringLiteral("/pad"); }

} // namespace

void TLaunchpadHost::ClearStaleFetchFolders(const QString &TempDir) {
    if (TempDir.isEmpty())
        return;
    // A program that ended mid-fetch left its folder; another instance's
    // folders are its own.
    const QDir Root(FetchRoot(TempDir));
    for (const QString &Name : Root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        bool Ok = false;
        const qint64 Pid = Name.section(QLatin1Char('-'), 0, 0).toLongLong(&Ok);
        if (!Ok || Name.section(QLatin1Char('-'), 1).isEmpty())
            continue;
        if (Pid == QCoreApplication::applicationPid() || Processes::Running(Pid))
            continue;
        if (!QDir(Root.filePath(Name)).removeRecursively())
            WriteLog(false, Unit, QStringLiteral("ClearStaleFetchFolders"), QStringLiteral("not removed"),
                     Root.filePath(Name));
    }
}

void TLaunchpadHost::ToggleWindow() {
    if (FForm) {
        // Its close event saves the place and lets the host forget it.
        FForm->close();
        return;
    }
    if (!FPlayer) {
        Announce(TextOr(QStringLiteral("Lp-set.none"),
                        QStringLiteral("Die Pads spielen nicht in Kalvora (Wiedergabe der Pads in den Einstellungen)")));
        return;
    }
    auto *Form = new TLaunchpadPadForm(nullptr, FStore.get(), FPlayer.get());
    Form->setAttribute(Qt::WA_DeleteOnClose);
    FForm = Form;
    Form->SetWindowSlot(FSlot);
    FSlot->Current = Form;
    FSlot->Taking = true;
    BindWindow(Form);
    TStandortIni *Ini = FEnv->MainIni();
    Form->SetFollowLevel(Ini->ReadBool(Sec, QStringLiteral("ReiterFolgt"), true));
    Form->SetFullScreenDevice(ReadFullScreenMonitor(*Ini, Sec));
    Form->SetExclusivePreview(FPlayer->ExclusivePreview());
    Form->SetOccupiedFirst(Ini->ReadBool(Sec, QStringLiteral("BelegteZuerst"), true));
    const QString Place = Ini->ReadString(Sec, QStringLiteral("Fenster"), QString());
    Form->ApplyPlacementText(Place);
    const QRect G = Form->geometry();
    WriteLog(true, Unit, QStringLiteral("ToggleWindow"),
             QStringLiteral("place from ini: ") + Place + QStringLiteral(" -> window at ") +
                 QString::asprintf("%d,%d %dx%d", G.x(), G.y(), G.width(), G.height()));
    Form->SetPreviewOutput(FPlayer->OutputMode() == poPreview);
    if (const TLevelSet *Set = CurrentSet())
        Form->ChooseSet(Set->Id);
    if (FLastView)
        Form->ApplyView(*FLastView);
    if (FProfile && !FProfile->PadNoteName(1, 1).isEmpty()) {
        QStringList Names;
        for (int R = 1; R <= 8; ++R)
            for (int C = 1; C <= 8; ++C)
                Names << FProfile->PadNoteName(R, C);
        Form->SetNoteNames(Names);
    }
    Form->show();
    Form->raise();
    Form->activateWindow();
    // Fetches of the window it replaces that came meanwhile.
    FSlot->TakeParked(*Form);
}

void TLaunchpadHost::BindWindow(TLaunchpadPadForm *AForm) {
    QPointer<TLaunchpadPadForm> Form = AForm;
    AForm->OnPress = [this, Form](TPadPage *APage, int ARow, int ACol, bool APreview) {
        TPadDef D;
        if (!FPlayer || !APage || !APage->Find(ARow, ACol, D))
            return;
        const TPadResult R = FPlayer->PadDown(FStore->PadSpec(APage, D), APreview);
        if (Form)
            Form->ReportResult(APage, ARow, ACol, R);
        RefreshLamps();
    };
    AForm->OnAnnounce = [this](const QString &AText) { Announce(AText); };
    AForm->OnEdited = [this](TPadPage *) { RefreshLamps(); };
    AForm->OnSetChosen = [this](const QString &ASetId) {
        for (int I = 0; I < FStore->Sets().size(); ++I)
            if (FStore->Sets()[I].Id.compare(ASetId, Qt::CaseInsensitive) == 0) {
                SetCurrentSet(I);
                FEnv->MainIni()->WriteString(Sec, QStringLiteral("Satz"), FStore->Sets()[I].Id);
                FLevel = 1;
                RefreshLamps();
                return;
            }
    };
    AForm->OnShowChosen = [this](const QString &AShow) {
        QString Canonical;
        SwitchToShow(AShow, Canonical);
    };
    AForm->OnOutputToggle = [this]() {
        if (!FPlayer)
            return;
        const bool Preview = FPlayer->OutputMode() != poPreview;
        FPlayer->SetOutputMode(Preview ? poPreview : poLive);
        WindowPreviewOutput(Preview);
        if (FInput)
            FInput->SetPreviewMode(Preview);
        ShowLogo();
        RefreshLamps();
        Announce(Preview ? TextOr(QStringLiteral("Lp-previewon"), QStringLiteral("Vorhoeren an"))
                         : TextOr(QStringLiteral("Lp-previewoff"), QStringLiteral("Vorhoeren aus, Pads spielen live")));
    };
    AForm->OnFollowChanged = [this, Form]() {
        if (!Form)
            return;
        TStandortIni *Ini = FEnv->MainIni();
        Ini->WriteBool(Sec, QStringLiteral("ReiterFolgt"), Form->FollowLevel());
        Ini->WriteBool(Sec, QStringLiteral("VorhoerenExklusiv"), Form->ExclusivePreview());
        Ini->WriteBool(Sec, QStringLiteral("BelegteZuerst"), Form->OccupiedFirst());
        if (FPlayer)
            FPlayer->SetExclusivePreview(Form->ExclusivePreview());
    };
    AForm->OnSourceCheck = [this](QObject *ASource) { return FEnv->IsSourceList(ASource); };
    AForm->OnSourceFetch = [this](QObject *ASource, TPadFetch &AFetch) {
        QString Origin, Kind;
        if (!FEnv->SourceEntry(ASource, Origin, Kind))
            return false;
        const ILaunchpadHostEnv::TDownload Download = FEnv->SourceDownloader();
        const QString Dir = AppDirs::KalvoraTempDir();
        // The server's name becomes a local file name: a plain name only.
        const QString Name = Origin.section(QLatin1Char('/'), -1);
        if (!Download || Dir.isEmpty() || !IsBareFileName(Name))
            return false;
        // Each fetch has a folder of its own, gone once the file is in the
        // store: two fetches at once never take each other's file.
        static std::atomic<quint64> Fetches{0};
        const QString Folder = FetchRoot(Dir) + QLatin1Char('/') +
                               QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') +
                               QString::number(++Fetches);
        AFetch = TPadFetch{Folder + QLatin1Char('/') + Name, Origin, Kind,
                           [Download, Origin, Folder](const QString &APath) {
                               QDir().mkpath(Folder);
                               return Download(Origin, APath);
                           },
                           [Folder] { QDir(Folder).removeRecursively(); }};
        return true;
    };
    AForm->OnSettings = [this]() { FormSettings(); };
    AForm->OnManage = [this]() { FormManage(); };
    AForm->OnClosed = [this, Form]() {
        if (Form && FForm == Form) {
            SaveWindowPlace();
            FLastView = std::make_shared<TPadWindowView>(Form->View());
            FForm = nullptr;
            // Closed by the presenter: a fetch on its way is dropped (said).
            FSlot->Taking = false;
            FSlot->DropParked();
            // Closed by an end that is then refused: it comes back where it was.
            const std::shared_ptr<bool> Alive = FAlive;
            const TPadWindowView View = *FLastView;
            ReopenIfProgramEndRefused(this, [this, Alive, View] {
                if (*Alive)
                    ReopenWindow(View);
            });
        }
    };
}

void TLaunchpadHost::FormSettings() {
    TStandortIni *Ini = FEnv->MainIni();
    TIniFile *Servers = FEnv->ServersIni();
    if (!Ini || !Servers)
        return;
    QString Server = FEnv->ProfileSection();
    if (Server.startsWith(QLatin1String("Server:")))
        Server = Server.mid(7);
    if (FForm)
        FWindowRect = FForm->geometry();
    // 0: the second playout kind is off; 1: it is on, RadioBOSS plays; 2: it plays.
    const int VariantMode = !ExperimentalBackendOn(Ini->FileName()) ? 0 : ActiveKind() == bkRadioBOSS ? 1 : 2;
    const std::shared_ptr<bool> Alive = FAlive;
    const TPadSettingsRun Run = RunPadSettings(*Ini, *Servers, Server, FProfile ? FProfile->Threshold() : 1, FRoot,
                                               OutputDeviceNames(AudioEngine()), VariantMode, FWindowRect);
    if (!*Alive || !Run.Ok)
        return;
    // At once: what the running device and input take without a rebuild.
    if (FProfile)
        FProfile->SetThreshold(qBound(1, Run.S.Threshold, 127));
    FFadeoutMs = Run.S.FadeMs;
    if (FInput)
        FInput->SetTapMs(quint32(qMax(1, Run.S.TapMs)));
    const bool WasOpen = FForm != nullptr;
    const TPadWindowView View = FForm ? FForm->View() : TPadWindowView();
    const bool DeviceChanged = Run.DeviceChanged();
    // The rest after the window's event has returned: the window is freed there.
    QMetaObject::invokeMethod(
        this,
        [this, Alive, WasOpen, View, DeviceChanged] {
            if (!*Alive)
                return;
            if (DeviceChanged)
                RebuildDevice();
            ServerChanged();
            // No window opens again while the program ends; it comes back
            // when the end is refused.
            if (WasOpen)
                ReopenUnlessEnding(View);
        },
        Qt::QueuedConnection);
}

void TLaunchpadHost::FormManage() {
    const std::shared_ptr<bool> Alive = FAlive;
    QMetaObject::invokeMethod(
        this,
        [this, Alive] {
            if (!*Alive || !FStore)
                return;
            const bool WasOpen = FForm != nullptr;
            const TPadWindowView View = FForm ? FForm->View() : TPadWindowView();
            if (FForm) {
                SaveWindowPlace();
                CloseWindow();
            }
            const QString SetId = CurrentSet() ? CurrentSet()->Id : QString();
            const bool Changed = RunPadManage(FStore, FWindowRect);
            if (!*Alive)
                return;
            if (Changed) {
                if (FPlayer)
                    FPlayer->StopAll(0);
                int Index = FStore->Sets().isEmpty() ? -1 : 0;
                for (int I = 0; I < FStore->Sets().size(); ++I)
                    if (FStore->Sets()[I].Id.compare(SetId, Qt::CaseInsensitive) == 0) {
                        Index = I;
                        break;
                    }
                SetCurrentSet(Index);
                FEnv->MainIni()->WriteString(Sec, QStringLiteral("Satz"), Index >= 0 ? FStore->Sets()[Index].Id : QString());
                FLevel = 1;
                // The player takes the new groups.
                ServerChanged();
            }
            // No window opens again while the program ends; it comes back
            // when the end is refused.
            if (WasOpen)
                ReopenUnlessEnding(View);
        },
        Qt::QueuedConnection);
}

void TLaunchpadHost::ReopenUnlessEnding(const TPadWindowView &AView) {
    if (!ProgramEnding()) {
        ReopenWindow(AView);
        return;
    }
    const std::shared_ptr<bool> Alive = FAlive;
    WhenProgramEndRefused(this, [this, Alive, AView] {
        if (*Alive)
            ReopenWindow(AView);
    });
}

void TLaunchpadHost::ReopenWindow(const TPadWindowView &AView) {
    if (FForm)
        return;
    FLastView = std::make_shared<TPadWindowView>(AView);
    ToggleWindow();
}

void TLaunchpadHost::SaveWindowPlace() {
    if (!FForm)
        return;
    const bool Visible = FForm->isVisible();
    if (Visible)
        FWindowRect = FForm->geometry();
    const QString Text = FForm->PlacementText();
    const QRect G = FForm->geometry();
    WriteLog(true, Unit, QStringLiteral("SaveWindowPlace"),
             QStringLiteral("visible=") + (Visible ? QStringLiteral("True") : QStringLiteral("False")) +
                 QStringLiteral(" bounds=") +
                 QString::asprintf("%d,%d,%d,%d", G.left(), G.top(), G.x() + G.width(), G.y() + G.height()) +
                 QStringLiteral(" text=") + Text);
    if (!Text.isEmpty())
        FEnv->MainIni()->WriteString(Sec, QStringLiteral("Fenster"), Text);
}

void TLaunchpadHost::CloseWindow() {
    TLaunchpadPadForm *Form = FForm;
    FForm = nullptr;
    if (!Form)
        return;
    // Its close event must not save the place a second time, and it goes at
    // once: the host may free the player next, which its refresh reads.
    Form->OnClosed = nullptr;
    Form->close();
    delete Form;
}

void TLaunchpadHost::WindowLevelChosen(int ALevel) {
    if (FForm)
        FForm->LevelChosen(ALevel);
}

void TLaunchpadHost::WindowPreviewOutput(bool APreview) {
    if (FForm)
        FForm->SetPreviewOutput(APreview);
}

QString TLaunchpadHost::CurrentShowName() const {
    const TLevelSet *Set = CurrentSet();
    return Set ? Set->Show.trimmed() : QString();
}

bool TLaunchpadHost::SwitchToShow(const QString &AShow, QString &ACanonical) {
    if (!FStore)
        return false;
    const int Index = FStore->FirstSetOfShow(AShow);
    if (Index < 0 || Index >= FStore->Sets().size())
        return false;
    ACanonical = FStore->Sets()[Index].Show.trimmed();
    if (Index == FSetIndex && CurrentShowName().compare(ACanonical, Qt::CaseInsensitive) == 0)
        return true;
    SetCurrentSet(Index);
    FEnv->MainIni()->WriteString(Sec, QStringLiteral("Satz"), FStore->Sets()[Index].Id);
    FLevel = 1;
    if (DeviceReady()) {
        ShowPads();
        ShowLevelKeys();
    }
    RefreshLamps();
    if (FForm)
        FForm->ChooseSet(FStore->Sets()[Index].Id);
    Announce(QStringLiteral("%1 %2").arg(TextOr(QStringLiteral("Lp-show"), QStringLiteral("Sendung")), ACanonical));
    WriteLog(true, Unit, QStringLiteral("SwitchToShow"), ACanonical);
    return true;
}
