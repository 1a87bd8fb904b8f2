#pragma once
// The device chooser of a location: the present monitors and audio outputs
// as a check list; the ticked ones become the location's fingerprint.

#include <QDialog>
#include <QStringList>

class QListWidget;
class QListWidgetItem;

// Index of the first entry equal to Text (ASCII case ignored), -1 when none.
int IndexOfText(const QStringList &List, const QString &Text);

// The lines of the chooser without widgets.
struct TLeadLines {
    QStringList Texts; // what each line shows
    QList<bool> Ticked;
    // Captions are used only when there is one per device. With no
    // pre-ticked entries every device starts ticked.
    static TLeadLines Build(const QStringList &Devices, const QStringList &Captions, const QStringList &PreChecked);
};

class TLeadForm : public QDialog {
public:
    TLeadForm(const QString &ACaption, const QString &APrompt, const QString &ANoneMsg, const QStringList &ADevices,
              const QStringList &ACaptions, const QStringList &APreChecked, QWidget *Parent = nullptr);
    // The ticked device entries in list order.
    QStringList Chosen() const;
    QListWidget *List() const { return FList; }

    // OK with nothing ticked keeps the dialog open and warns.
    void done(int Result) override;

private:
    void SpeakLine(QListWidgetItem *Item);

    QListWidget *FList = nullptr;
    QStringList FValues;
    QString FNoneMsg;
};

// Shows the chooser modally; true with the ticked entries when closed with OK.
bool ChooseDevices(const QString &ACaption, const QString &APrompt, const QString &ANoneMsg,
                   const QStringList &ADevices, const QStringList &ACaptions, const QStringList &APreChecked,
                   QStringList &AChosen, QWidget *Parent = nullptr);
