#pragma once
// A voice for tests: keeps what the status routines said and would speak,
// and hands the panel text on to the sink it replaced (the main window's).

#include "core/texts/status.h"

#include <QStringList>

class TRecordingSink : public IStatusSink {
public:
    TRecordingSink() : FPrev(&StatusSink()) { SetStatusSink(this); }
    ~TRecordingSink() override { SetStatusSink(FPrev == this ? nullptr : FPrev); }
    QString PanelText() const override { return FPrev->PanelText(); }
    void SetPanelText(const QString &Text) override { FPrev->SetPanelText(Text); }
    bool SpeechToggleOn() const override { return true; }
    bool SpeechExists() const override { return true; }
    void Speak(const QString &Text, bool) override { Spoken << Text; }
    bool OnAirLocal() const override { return false; }
    bool Said(const QString &Text) const { return Spoken.contains(Text); }
    QStringList Spoken;

private:
    IStatusSink *FPrev;
};
