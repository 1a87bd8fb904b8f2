/*
 * Starts a pad's fetch of a song while the file server is silent and checks that its late answer
 * does no harm once the main window is gone. Lay puts the song on the server first, since Begin
 * waits for it in the file list. Begin calls the caller's Hold, starts the fetch and runs Then;
 * Check calls Release and looks for late messages and windows. FBegun links the two: Check does
 * nothing unless the fetch was seen running.
 */
#include "endwork_pad.h"

#include "core/endjobs.h"
#include "core/netpool.h"
#include "pads/ui/launchpadpadform.h"
#include "support/demostation.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <sstream>

namespace {
const QString PadSong = QStringLiteral("Pad.mp3");

TLaunchpadPadForm *PadWindow() {
    for (QWidget *W : QApplication::topLevelWidgets())
        if (auto *F = qobject_cast<TLaunchpadPadForm *>(W); F && F->isVisible())
            return F;
    return nullptr;
}

// Class names of the visible top-level windows. Check expects none, so the main window must have
// closed before.
QStringList Shown() {
    QStringList out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            out << QString::fromLatin1(w->metaObject()->className());
    return out;
}
} // namespace

void TEndPadWork::Lay(const QString &Folder) {
    if (!FOn)
        return;
    QFile f(Folder + QLatin1Char('/') + PadSong);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << f.fileName().toStdString();
    // The length 4 is given because the last byte is zero, where a plain C string would end.
    // Repeated 20000 times it makes a file of 80000 bytes.
    f.write(QByteArray("\xFF\xFB\x90\x00", 4).repeated(20000));
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                     QFileDevice::WriteOther);
}

void TEndPadWork::Draw(std::mt19937 &Rng) { FOn = Rng() % 2 == 0; }

std::string TEndPadWork::Describe() const {
    std::ostringstream s;
    s << "pad fetch " << FOn;
    return s.str();
}

void TEndPadWork::Begin(TDemoStation &Demo, const std::function<void()> &Hold, const std::function<void()> &Then) {
    if (!FOn) {
        Then();
        return;
    }
    QTreeWidget *files = Demo.Form().ListFTP;
    ASSERT_TRUE(Demo.WaitFor([&] { return !files->findItems(PadSong, Qt::MatchExactly).isEmpty(); }))
        << TDemoStation::Rows(files).join('|').toStdString();
    QTreeWidgetItem *row = files->findItems(PadSong, Qt::MatchExactly).first();
    files->clearSelection();
    files->setCurrentItem(row);
    row->setSelected(true);
    Demo.Form().activateWindow();
    Demo.Key(&Demo.Form(), Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(Demo.WaitFor([] { return PadWindow() != nullptr; }, 10000)) << "the pad key opens no window";
    TLaunchpadPadForm *pads = PadWindow();
    pads->SetEditMode(true);
    pads->SelectPad(3, 3);
    // Other end jobs may be running already, so the fetch is recognised by the count rising above
    // this one.
    const int before = EndJobsRunning();
    // Silence comes before the click; otherwise the fetch could be over before it is counted.
    Hold();
    pads->SourceButton()->click();
    ASSERT_TRUE(Demo.WaitFor([&] { return EndJobsRunning() > before; }, 10000)) << "the fetch is not one of the end's jobs";
    // Set before Then, which may bring the end. If an ASSERT above fails, Then does not run and
    // Check skips the work.
    FBegun = true;
    Then();
}

void TEndPadWork::Check(TDemoStation &Demo, const std::function<void()> &Release) {
    if (!FOn || !FBegun)
        return;
    // Only what is said after this point is judged; earlier messages are allowed.
    const qsizetype said = Demo.Queued().size();
    Release();
    ASSERT_TRUE(Demo.WaitFor([] { return TNetPool::Active() == 0; })) << "the network work did not end";
    // The pool being idle does not mean its results were delivered. Posted events are run here so
    // that a late message or window shows up before the checks.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(Demo.Queued().mid(said).join('|').toStdString(), std::string()) << "said after the end";
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join('|').toStdString();
}
