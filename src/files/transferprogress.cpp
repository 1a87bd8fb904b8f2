/*
 * Turns the byte counts of a transfer into a speed text and a bar position, kept here and passed
 * on to the view when one is set. WorkBegin, Work and WorkEnd do nothing unless
 * ShowTransferProgress is on; Step and StepsDone ignore that flag and take size and elapsed time
 * from their caller. Work measures from the start that WorkBegin stored, so WorkBegin has to run
 * first.
 */
#include "transferprogress.h"

#include "core/clock.h"
#include "core/texts/texts.h"

#include <cmath>

QString TTransferProgress::SpeedText(qint64 Count, qint64 ElapsedMs) {
    const double secs = double(ElapsedMs) / 1000.0;
    // 3072 bytes in 1500 ms are 3 KB over 1.5 s, so 2.0; no elapsed time gives 0 instead of a
    // division by zero.
    const double speed = secs > 0 ? double(Count) / 1024.0 / secs : 0.0;
    return SpokenNumber(speed, 2);
}

int TTransferProgress::Percent(qint64 Count, qint64 Size) {
    if (Size <= 0)
        return 0;
    // Integer division drops the remainder: 1999 of 2000 bytes stay at 99.
    return int(qBound(qint64(0), Count * 100 / Size, qint64(100)));
}

void TTransferProgress::RunningBar(bool On) {
    FMarquee = On;
    if (FView)
        FView->ShowBar(On || FView->SearchRunning(), On);
}

void TTransferProgress::Step(TWorkMode Mode, qint64 Count, qint64 Size, qint64 ElapsedMs) {
    FLastText = TransLang(Mode == TWorkMode::Read ? QStringLiteral("FTP-DL-Speed-Msg")
                                                  : QStringLiteral("FTP-UL-Speed-Msg"),
                          {SpeedText(Count, ElapsedMs)});
    FMarquee = Size <= 0;
    FLastPos = Size > 0 ? int(std::lround(double(Count) * 1000.0 / double(Size))) : 0;
    if (FView) {
        FView->ShowBar(true, FMarquee);
        FView->SetPanelText(FLastText);
        if (Size > 0)
            FView->SetPosition(FLastPos);
    }
}

void TTransferProgress::StepsDone() {
    FMarquee = false;
    if (FView)
        FView->ShowBar(FView->SearchRunning(), false);
}

void TTransferProgress::WorkBegin(TWorkMode, qint64 CountMax) {
    if (!ShowTransferProgress)
        return;
    // A size set before the transfer wins over CountMax.
    if (TransferSize == 0)
        TransferSize = CountMax;
    if (TransferStartMs == 0)
        TransferStartMs = Clock().MonotonicMs();
    FMarquee = TransferSize <= 0;
    FLastPos = 0;
    if (FView) {
        FView->ShowBar(true, FMarquee);
        FView->SetPosition(0);
    }
}

void TTransferProgress::Work(TWorkMode Mode, qint64 Count) {
    if (!ShowTransferProgress)
        return;
    const QString speed = SpeedText(Count, Clock().MonotonicMs() - TransferStartMs);
    FLastText = TransLang(Mode == TWorkMode::Read ? QStringLiteral("FTP-DL-Speed-Msg")
                                                  : QStringLiteral("FTP-UL-Speed-Msg"),
                          {speed});
    if (TransferSize > 0)
        FLastPos = int(std::lround(double(Count) * 1000.0 / double(TransferSize)));
    if (FView) {
        FView->SetPanelText(FLastText);
        if (TransferSize > 0)
            FView->SetPosition(FLastPos);
        // Event handling may lead back into Work; the flag keeps such a nested call from
        // processing events again.
        if (!FInEvents) {
            FInEvents = true;
            FView->ProcessEvents();
            FInEvents = false;
        }
    }
}

void TTransferProgress::WorkEnd(TWorkMode) {
    if (!ShowTransferProgress)
        return;
    if (TransferSize > 0) {
        FLastPos = 1000;
        if (FView)
            FView->SetPosition(1000);
    }
    // Zero lets the next WorkBegin take its own size and start time.
    TransferSize = 0;
    TransferStartMs = 0;
    FMarquee = false;
    if (FView) {
        FView->ShowBar(FView->SearchRunning(), false);
        FView->AnnounceFocus();
    }
}
