#include "filesearch.h"

#include "mainwindow/shell/bilder.h"
#include "core/log.h"
#include "core/endjobs.h"
#include "core/netpool.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/bgsession.h"
#include "files/searchwalk.h"
#include "mainwindow/shell/mainstate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTreeWidget>
#include <exception>

namespace {
const QString Unit = QStringLiteral("FTPFunctions");
constexpr TPanelKind kKinds[8] = {TPanelKind::FTP,  TPanelKind::Song,   TPanelKind::VT,    TPanelKind::Jingle,
                                  TPanelKind::Drop, TPanelKind::Opener, TPanelKind::Promo, TPanelKind::Cont};

QString RoutineOf(int Mode) {
    if (Mode == fmSFTP)
        return QStringLiteral("FTPFileSearch(SFTP)");
    if (Mode == fmLocal)
        return QStringLiteral("FTPFileSearch(Local)");
    return QStringLiteral("FTPFileSearch");
}

// Runs Fn on the main thread with the search object, unless it is gone by then.
void PostTo(const QPointer<TFileSearch> &Self, std::function<void(TFileSearch &)> Fn) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [Self, Fn = std::move(Fn)] {
            if (Self)
                Fn(*Self);
        },
        Qt::QueuedConnection);
}
} // namespace

void InsertSearchRow(QTreeWidget *List, const TSearchHit &Hit, bool WithSizeAndTime) {
    if (!List)
        return;
    int at = List->topLevelItemCount();
    while (at > 0 && CompareRowNames(List->topLevelItem(at - 1)->text(0), Hit.FileName) > 0)
        --at;
    auto *it = new QTreeWidgetItem();
    it->setText(0, Hit.FileName);
    SetRowImage(it, Hit.ImgIdx);
    if (WithSizeAndTime) {
        it->setText(1, Hit.SizeStr);
        it->setText(2, Hit.DateStr);
        it->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        it->setText(3, Hit.DirPath);
    } else {
        // The one sub-item: the hit's own server folder.
        it->setText(1, Hit.DirPath);
    }
    List->insertTopLevelItem(at, it);
}

TFileSearch::TFileSearch(IFileSearchHost &Host, const TFileSearchWidgets &Widgets, QObject *Parent)
    : QObject(Parent), FHost(Host), FW(Widgets) {
    setObjectName(QStringLiteral("FileSearch"));
}

TFileSearch::~TFileSearch() {
    if (FCancel)
        FCancel->store(true);
    if (FRunning)
        ::SearchRunning = false;
}

void TFileSearch::SetHitGateForTests(std::function<void(quint64)> Gate) {
    FHitGate = Gate ? std::make_shared<std::function<void(quint64)>>(std::move(Gate)) : nullptr;
}

TPanelKind TFileSearch::KindOf(const QTreeWidget *List) const {
    for (int i = 0; i < 8; ++i)
        if (FW.Lists[i] == List)
            return kKinds[i];
    return TPanelKind::Other;
}

void TFileSearch::Begin(QTreeWidget *List, const QString &Search) {
    if (FCancel)
        FCancel->store(true); // an older worker still on its way stops at its next check
    FCancel = std::make_shared<std::atomic<bool>>(false);
    ++FGen;
    FRunning = true;
    ::SearchRunning = true;
    FList = List;
    FStoppedAt.clear();
    FSkipped.clear();
    FConnFailed = false;
    FHost.ListTakenBySearch(List);
    List->clear();
    QWidget *was = QApplication::focusWidget();
    if (FW.SearchEdit)
        FW.SearchEdit->setEnabled(false);
    // Where the presenter started it (the field hands its focus on when it
    // is disabled): the end moves the focus to the hits only from there.
    FClaim = TFocusClaim{FW.SearchEdit, List, was, QApplication::focusWidget()};
    if (QProgressBar *b = FW.ProgressBar) {
        b->setRange(0, 0); // marquee
        b->setVisible(true);
        b->repaint();
    }
    StatusAdd(TransLang(QStringLiteral("PCS-Song-Srch-Beg"), {Search}), false);
}

void TFileSearch::FTPFileSearch(const QString &Dir, QTreeWidget *List, const QString &Search, bool SubSearch) {
    // Someone cleared SearchRunning (Esc) and the worker has not ended yet:
    // that search is over.
    if (FRunning && !::SearchRunning)
        Cancel();
    if (!List || FRunning)
        return;
    Begin(List, Search);
    // The main session connects first (aside): in SFTP mode a host key that
    // is not known yet is asked about there; the worker's own session would
    // refuse it. A local folder is walked on the worker as well: it may sit
    // on a network mount that hangs. The walk starts once the connect
    // answered, unless the search was given up or another one began meanwhile.
    const quint64 gen = FGen;
    const TPanelKind panel = KindOf(List);
    const QPointer<TFileSearch> self(this);
    FHost.FTPConnectThen([self, gen, Dir, panel, Search, SubSearch](bool) {
        if (self && self->Current(gen))
            self->WalkRemote(gen, Dir, panel, Search, SubSearch);
    });
}

void TFileSearch::WalkRemote(quint64 gen, const QString &Dir, TPanelKind panel, const QString &Search,
                             bool SubSearch) {
    const TFileServerSettings settings = FHost.BgSettings();
    const std::shared_ptr<std::atomic<bool>> cancel = FCancel;
    const std::shared_ptr<std::function<void(quint64)>> gate = FHitGate;
    const QPointer<TFileSearch> self(this);
    TEndJobs::StartShort([=] {
        TBgSession bg;
        const bool opened = BgOpen(bg, settings);
        if (opened) {
            TSearchWalk w;
            w.Mode = settings.Mode;
            w.Panel = panel;
            w.Pattern = Search;
            w.Recursive = SubSearch;
            w.Running = [cancel] { return !cancel->load() && ::SearchRunning.load() && !NetAborting(); };
            w.ShowDir = [self, gen](const QString &D) {
                PostTo(self, [gen, D](TFileSearch &F) { F.ShowSearchDir(gen, D); });
            };
            w.Hit = [self, gen, gate](const TSearchHit &H) {
                if (gate && *gate)
                    (*gate)(gen);
                PostTo(self, [gen, H](TFileSearch &F) { F.InsertSearchHit(gen, H); });
            };
            w.DirFailed = [self, gen](const QString &D, bool Stopped) {
                PostTo(self, [gen, D, Stopped](TFileSearch &F) { F.DirFailed(gen, D, Stopped); });
            };
            try {
                SearchWalk(*bg.Session, Dir, w);
            } catch (const std::exception &e) {
                WriteLog(false, Unit, RoutineOf(settings.Mode), QString::fromLocal8Bit(e.what()),
                         QStringLiteral("Dir: ") + Dir + QStringLiteral(" | Search: ") + Search);
            }
        }
        BgClose(bg);
        PostTo(self, [gen, opened](TFileSearch &F) {
            ++F.FWorkersEnded;
            if (!opened && F.Current(gen))
                F.FConnFailed = true;
            F.FinishSearch(gen);
        });
    });
}

void TFileSearch::ShowSearchDir(quint64 Gen, const QString &DirPath) {
    if (Current(Gen) && ::SearchRunning)
        StatusSink().SetPanelText(DirPath); // shown, not spoken
}

void TFileSearch::InsertSearchHit(quint64 Gen, const TSearchHit &Hit) {
    // Hits of a cancelled or older search are dropped.
    if (!Current(Gen) || !::SearchRunning)
        return;
    InsertSearchRow(FList, Hit, KindOf(FList) == TPanelKind::FTP);
}

void TFileSearch::DirFailed(quint64 Gen, const QString &Dir, bool Stopped) {
    if (!Current(Gen))
        return;
    if (Stopped)
        FStoppedAt = Dir;
    else
        FSkipped.append(Dir);
}

void TFileSearch::FinishSearch(quint64 Gen) {
    if (Current(Gen))
        Finish();
}

void TFileSearch::Cancel() {
    if (!FRunning)
        return;
    Finish();
}

void TFileSearch::Finish() {
    if (FCancel)
        FCancel->store(true);
    QTreeWidget *list = FList;
    const int n = list ? list->topLevelItemCount() : 0;
    if (QProgressBar *b = FW.ProgressBar) {
        b->setVisible(false);
        b->setRange(0, 1000);
    }
    if (FW.SearchEdit)
        FW.SearchEdit->setEnabled(true);
    if (list)
        list->setToolTip(
            TrCount(n, QStringLiteral("PCS-Song-SLst-Hnt"), {n, int(list->selectedItems().size())}));
    StatusAdd(TransLang(QStringLiteral("PCS-Song-Srch-End"), {n}), true);
    // A search that could not look everywhere says so.
    if (FConnFailed)
        StatusAdd(Tr(QStringLiteral("PCS-Song-Srch-Conn-Err")), true);
    if (!FStoppedAt.isEmpty())
        StatusAdd(TransLang(QStringLiteral("PCS-Song-Srch-Dir-Stop"), {FStoppedAt}), true);
    if (!FSkipped.isEmpty())
        StatusAdd(TrCount(int(FSkipped.size()), QStringLiteral("PCS-Song-Srch-Dir-Skip"),
                          {int(FSkipped.size()), FSkipped.first()}),
                  true);
    if (n == 0 && FW.SearchBar && !FW.SearchBar->isHidden() && FW.SearchEdit)
        FClaim.MoveTo(FW.SearchEdit);
    else if (list)
        FClaim.MoveTo(list);
    FRunning = false;
    ::SearchRunning = false;
}
