/*
 * Registers itself as the status sink for its lifetime and records spoken texts in order, keeping
 * only the latest panel text.
 */
#pragma once
// What the watcher and the dialogs said (status line and speech).

#include "core/texts/status.h"

#include <QStringList>

class TSaid : public IStatusSink {
public:
    TSaid() { SetStatusSink(this); }
    // Sets null, not the sink before it, so lifetimes must not overlap.
    ~TSaid() override { SetStatusSink(nullptr); }
    QString PanelText() const override { return FText; }
    void SetPanelText(const QString &Text) override { FText = Text; }
    bool SpeechToggleOn() const override { return true; }
    bool SpeechExists() const override { return true; }
    void Speak(const QString &Text, bool) override { Spoken << Text; }
    bool OnAirLocal() const override { return false; }
    // Grows until a test clears it.
    QStringList Spoken;

private:
    QString FText;
};
