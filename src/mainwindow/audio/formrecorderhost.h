/*
 * Lets the recorder reach the window through an interface: TMainAudio::StartUp obtains one of
 * these from its own host and hands it to TMainRecorder, whose calls then land on the form.
 */
#pragma once
// The recorder's host over the real main window.

#include "recorderhost.h"

class TMainForm;

class TFormRecorderHost : public IRecorderHost {
public:
    explicit TFormRecorderHost(TMainForm &Form) : FForm(Form) {}
    TRecordSetup Setup() override;
    QString VTDir() override;
    TFileServerSettings ServerSettings() override;
    void FreePlayer() override;
    bool LoadIntoPlayer(const QString &File, const QString &Title) override;
    bool MayFreePlayer(TPlayerFreedFor For) override;
    bool PlayerHolds(const QString &File) override;
    void TakeOnServer(const QString &File, const QString &ServerFile, const QString &LocalFile,
                      const TServerOrigin &Written) override;
    void ShowRecording(TRecState State) override;
    void ShowRecorded(qint64 Bytes) override;
    void Report(const QString &Text, bool Box) override;
    void ShowUploaded(const QString &VTDir, const QString &Name) override;

private:
    // Held by reference, not owned: the form must outlive this host, which TMainAudio::Free drops.
    TMainForm &FForm;
};
