#pragma once
// Reading and writing a file's tags through the playout API.

#include "tagblob.h"
#include "tagvalues.h"

#include "backend/backendintf.h"

// Refusal (when given): the playout system's own words when it answered
// with something else than the file's tags ("Error: file not found"), else
// empty.
bool TagAPI_ReadBlob(const QString &ADrivePath, TTagBlob *Blob, bool Local, QString *Refusal = nullptr);
bool TagAPI_Read(const QString &ADrivePath, QStringList *Vals, bool Local, QString *Refusal = nullptr);
// AReason: "size" (too long, nothing sent), "net" (no answer), "err", empty on success.
// Refusal: the playout system's own words when it refused the write in them.
bool TagAPI_WriteBlob(const QString &ADrivePath, const TTagBlob *Blob, QString &AReason, bool Local,
                      QString *Refusal = nullptr);

class TRadioBOSSTags : public ITagControl {
public:
    bool Read(const QString &ADrivePath, QStringList *Vals, TTarget ATarget) override;
    bool ReadBlob(const QString &ADrivePath, TTagBlob *Blob, TTarget ATarget) override;
    bool WriteBlob(const QString &ADrivePath, const TTagBlob *Blob, QString &AReason, TTarget ATarget) override;
    QString Value(const QStringList *Vals, const QString &AColumn) override;
    bool Has(const QStringList *Vals, const QString &AColumn) override;
    bool Unavailable(const QStringList *Vals, const QString &AColumn) override;
    QString AttrOf(const QString &AColumn) override;
    bool ToFloat(const QString &S, double &V) override;
    QString FromFloat(double V, const QString &ASample) override;
    QString LastRefusal() const override;
};

// Hands the scheduler, song-request and tag controls to the backend; called
// once at program start.
void RegisterRadioBOSSControls();
